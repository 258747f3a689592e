#include "connector/connector.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "connector/core/files.h"
#include "connector/core/gateway_protocol.h"
#include "connector/core/key_pairs.h"
#include "connector/core/xml_signature.h"
#include "connector/prompts.h"
#include "connector/settings.h"
#include "connector/transport.h"
#include "platform/base/clock.h"
#include "platform/base/fault_point.h"
#include "platform/base/whole_file.h"
#include "platform/mfc/ui_driver.h"

namespace esf::connector {
namespace {

// A signature that does not hold, or a signed file that is not the statement's.
constexpr HRESULT NTE_BAD_SIGNATURE = HR(0x80090006);
constexpr size_t kMaxAttachmentBytes = kMaxEsfAttachmentBytes;
constexpr size_t kMaxSignedBytes = size_t(kMaxSignedXmlKB) * 1024;

BSTR NewBstr(const std::string& text) { return SysAllocString(_com_util::FromUtf8(text).c_str()); }

// "reason: description." with one full stop whatever the description ends with.
std::string WithDescription(const std::string& reason, const std::string& description) {
  std::string text = description.empty() ? reason : reason + ": " + description;
  return text.back() == '.' ? text : text + ".";
}

// The gateway's address without a trailing slash; false with a reason when it is not set or not https.
[[nodiscard]] bool GatewayAddress(std::string* address, std::string* error) {
  *address = Setting(kGatewayUrl);
  if (address->empty()) {
    *error = "Nie wskazano adresu bramki (ustawienie GatewayUrl).";
    return false;
  }
  if (address->rfind("https://", 0) != 0) {
    *error = "Adres bramki musi zaczynać się od https://: " + *address;
    return false;
  }
  while (!address->empty() && address->back() == '/') address->pop_back();
  return true;
}

// The signers the connector trusts; a signer outside them is told to the person, not refused.
SignerTrust Signers() {
  SignerTrust trust;
  trust.authoritiesFile = Setting(kSignerCaFile);
  return trust;
}

// The signatures whose signers are not trusted, named for the log ("" when there are none).
std::string Untrusted(const std::vector<SignatureDetails>& signatures) {
  std::string names;
  for (size_t i = 0; i < signatures.size(); ++i) {
    if (!signatures[i].trusted) names += (names.empty() ? "" : ", ") + SignatureLabel(signatures[i], i);
  }
  return names;
}

class CSignatureInfo : public CComObjectRootEx<CComSingleThreadModel>,
                       public IEsfSignatureInfo,
                       public IEsfSignatureTrust,
                       public IEsfSignatureProblem,
                       public IEsfSignatureDistrust,
                       public IEsfSignatureStanding,
                       public IEsfSignatureLapse {
 public:
  BEGIN_COM_MAP(CSignatureInfo)
  COM_INTERFACE_ENTRY(IEsfSignatureInfo)
  COM_INTERFACE_ENTRY(IEsfSignatureTrust)
  COM_INTERFACE_ENTRY(IEsfSignatureProblem)
  COM_INTERFACE_ENTRY(IEsfSignatureDistrust)
  COM_INTERFACE_ENTRY(IEsfSignatureStanding)
  COM_INTERFACE_ENTRY(IEsfSignatureLapse)
  END_COM_MAP()

  [[nodiscard]] HRESULT get_SignatureId(BSTR* id) override { return Out(details_.id, id); }
  [[nodiscard]] HRESULT get_SimpleName(BSTR* name) override { return Out(details_.signerName, name); }
  [[nodiscard]] HRESULT get_SigningTime(DATE* time) override {
    if (!time) return E_POINTER;
    *time = details_.signingTime;
    return S_OK;
  }
  [[nodiscard]] HRESULT get_Trusted(VARIANT_BOOL* trusted) override {
    if (!trusted) return E_POINTER;
    *trusted = details_.trusted ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  [[nodiscard]] HRESULT get_Problem(BSTR* problem) override { return Out(details_.problem, problem); }
  [[nodiscard]] HRESULT get_Distrust(BSTR* reason) override {
    return Out(details_.trusted ? std::string() : details_.distrust, reason);
  }
  [[nodiscard]] HRESULT get_CounterSigns(BSTR* signature) override { return Out(details_.counterSigns, signature); }
  [[nodiscard]] HRESULT get_Lapse(BSTR* lapse) override { return Out(details_.lapse, lapse); }
  [[nodiscard]] HRESULT get_ValidTo(BSTR* date) override { return Out(details_.validTo, date); }
  [[nodiscard]] HRESULT get_Checked(VARIANT_BOOL* checked) override {
    if (!checked) return E_POINTER;
    *checked = details_.checked ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }

  SignatureDetails details_;

 private:
  [[nodiscard]] static HRESULT Out(const std::string& text, BSTR* out) {
    if (!out) return E_POINTER;
    *out = NewBstr(text);
    return *out ? S_OK : E_OUTOFMEMORY;
  }
};

}  // namespace

void CCoEsfConnector::FinalRelease() { WipePin(); }

void CCoEsfConnector::WipePin() {
  if (!pin_.empty()) OPENSSL_cleanse(pin_.data(), pin_.size());
  pin_.clear();
  hasPin_ = false;
}

HRESULT CCoEsfConnector::Fail(HRESULT hr, const std::string& reason, const std::string& detail) {
  // The caller shows the log's last line to the person: the detail comes before it.
  if (!detail.empty()) Log(detail);
  Log(reason);
  return ComSetErrorInfo(hr, _com_util::FromUtf8(reason).c_str(), IID_IEsfConnector,
                         detail.empty() ? nullptr : _com_util::FromUtf8(detail).c_str());
}

void CCoEsfConnector::Log(const std::string& text) {
  if (!log_) return;
  CComBSTR line(_com_util::FromUtf8(text).c_str());
  // The caller's log is where the connector reports: a line it refuses has nowhere further to go, and the
  // operation it describes goes on.
  (void)log_->WriteLog(line);
}

void CCoEsfConnector::ShowOperation(const std::string& text) {
  lastPercent_ = -1;
  if (!log_) return;
  CComBSTR line(_com_util::FromUtf8(text).c_str());
  // Progress shown to the person: what the caller's window cannot show leaves the operation to go on unseen.
  (void)log_->ShowOperation(line);
  (void)log_->BeginProgress(100);
}

void CCoEsfConnector::Progress(double share) {
  const long percent = std::lround(std::clamp(share, 0.0, 1.0) * 100);
  if (!log_ || percent == lastPercent_) return;
  lastPercent_ = percent;
  (void)log_->SetProgress(percent);  // as ShowOperation: progress unseen, the operation goes on
}

bool CCoEsfConnector::PasswordFor(const std::string& file, bool retry, std::string* password) {
  // A PIN given with the certificate is tried once; a person is asked after that.
  if (hasPin_ && !retry) {
    *password = pin_;
    return true;
  }
  return AskKeyPassword(file, retry, password);
}

HRESULT CCoEsfConnector::SetCertificate(BSTR certHash, BSTR certPin) {
  return ComBoundary(IID_IEsfConnector, [&] {
    WipePin();
    certificate_ = _com_util::BstrToUtf8(certHash);
    hasPin_ = certPin != nullptr;
    if (hasPin_) pin_ = _com_util::BstrToUtf8(certPin);
    chosen_ = ChosenKey();
    // Without a choice made in this process, the folder's first file of the certificate is used.
    (void)TakeChosenKey(Setting(kCertificateFolder), certificate_, &chosen_);
    return S_OK;
  });
}

HRESULT CCoEsfConnector::SetLog(IJpkConnectorLog* log) {
  log_ = log;
  return S_OK;
}

HRESULT CCoEsfConnector::Sign(const std::function<bool(const KeyPair&, std::string*)>& sign) {
  return ComBoundary(IID_IEsfConnector, [&] {
    if (certificate_.empty()) return Fail(E_INVALIDARG, "Nie wybrano certyfikatu do podpisu.");
    const std::string folder = Setting(kCertificateFolder);
    if (folder.empty()) return Fail(E_FAIL, "Nie wskazano folderu certyfikatów (ustawienie CertificateFolder).");
    ShowOperation("Podpisywanie e-Sprawozdania...");
    KeyPair pair;
    std::string error;
    const PasswordPrompt prompt = [this](const std::string& file, bool retry, std::string* password) {
      return PasswordFor(file, retry, password);
    };
    // The pair the chooser opened with its password, else the file chosen, else the folder's file of the
    // certificate, asking for the password now.
    bool found = true;
    if (chosen_.pair.key) {
      pair = std::move(chosen_.pair);
    } else if (!chosen_.file.empty()) {
      found = OpenKeyPair(folder, chosen_.file, prompt, &pair, &error);
      if (found && Thumbprint(pair.certificate.get()) != certificate_) {
        found = false;
        error = "Plik " + chosen_.file + " nie zawiera już wybranego certyfikatu; wybierz certyfikat ponownie.";
      }
    } else {
      found = FindKeyPair(folder, certificate_, prompt, &pair, &error);
    }
    WipePin();
    if (!found) return Fail(E_FAIL, error);
    // A signer the readers' authorities do not vouch for signs only when the person says so: the gateway
    // refuses what such a signer signed.
    if (const std::string distrust = SignerDistrust(pair, Signers(), EsfNow()); !distrust.empty()) {
      const std::string signer = CommonName(X509_get_subject_name(pair.certificate.get()));
      const std::string why = "podpis certyfikatem " + signer +
                              " nie byłby zaufany dla odbiorcy ufającego wystawcom z ustawienia SignerCaFile, bo " +
                              distrust;
      if (UiMessageBox(
              "Uwaga: " + why + " Bramka odrzuci e-Sprawozdanie wysłane z takim podpisem. Czy mimo to podpisać?",
              "Podpis e-Sprawozdania", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
        return Fail(E_ABORT, "Nie podpisano e-Sprawozdania: " + why);
    }
    Progress(0.3);
    if (!sign(pair, &error)) return Fail(E_FAIL, error, TakeXmlSecFailure());
    Progress(1);
    Log("Podpisano e-Sprawozdanie certyfikatem: " + CommonName(X509_get_subject_name(pair.certificate.get())) + ".");
    return S_OK;
  });
}

HRESULT CCoEsfConnector::SignFile(BSTR path) {
  return Sign([&](const KeyPair& pair, std::string* error) {
    return SignXmlFile(_com_util::BstrToUtf8(path), pair, EsfNow(), error);
  });
}

HRESULT CCoEsfConnector::ListSignatures(const std::function<bool(std::vector<SignatureDetails>*, std::string*)>& read,
                                        SAFEARRAY** signatures) {
  if (!signatures) return E_POINTER;
  *signatures = nullptr;
  return ComBoundary(IID_IEsfConnector, [&] {
    std::vector<SignatureDetails> found;
    std::string error;
    if (!read(&found, &error)) return Fail(E_FAIL, error, TakeXmlSecFailure());
    SAFEARRAY* array = SafeArrayCreateVector(VT_UNKNOWN, 0, ULONG(found.size()));
    if (!array) return Fail(E_OUTOFMEMORY, "Brak pamięci.");
    for (LONG i = 0; i < LONG(found.size()); ++i) {
      CComObject<CSignatureInfo>* item = nullptr;
      HRESULT hr = CComObject<CSignatureInfo>::CreateInstance(&item);
      if (SUCCEEDED(hr)) {
        item->details_ = found[size_t(i)];
        CComPtr<IUnknown> unknown(item->GetUnknown());
        hr = SafeArrayPutElement(array, &i, unknown.p);
      }
      if (FAILED(hr)) {
        SafeArrayDestroy(array);
        return Fail(hr, "Nie udało się odczytać podpisów.");
      }
    }
    *signatures = array;
    return S_OK;
  });
}

HRESULT CCoEsfConnector::SignatureInfo(BSTR path, SAFEARRAY** signatures) {
  return ListSignatures(
      [&](std::vector<SignatureDetails>* found, std::string* error) {
        return ReadSignatures(_com_util::BstrToUtf8(path), Signers(), found, error);
      },
      signatures);
}

HRESULT CCoEsfConnector::Validate(const std::function<bool(std::vector<SignatureDetails>*, std::string*)>& validate) {
  return ComBoundary(IID_IEsfConnector, [&] {
    ShowOperation("Weryfikacja podpisów e-Sprawozdania...");
    std::string error;
    std::vector<SignatureDetails> signatures;
    if (!validate(&signatures, &error)) return Fail(NTE_BAD_SIGNATURE, error, TakeXmlSecFailure());
    Progress(1);
    // A signature that holds but whose signer nobody vouches for says nothing of who signed.
    const std::string untrusted = Untrusted(signatures);
    Log(untrusted.empty()
            ? "Podpisy e-Sprawozdania są prawidłowe."
            : "Podpisy obejmują treść e-Sprawozdania, ale wystawca certyfikatu nie jest zaufany: " + untrusted + ".");
    return S_OK;
  });
}

HRESULT CCoEsfConnector::ValidateSigned(BSTR pathSigned, BSTR pathUnsigned) {
  return Validate([&](std::vector<SignatureDetails>* signatures, std::string* error) {
    return ValidateSignedFile(_com_util::BstrToUtf8(pathSigned), _com_util::BstrToUtf8(pathUnsigned), Signers(),
                              signatures, error);
  });
}

HRESULT CCoEsfConnector::AddAttachment(long type, BSTR path) {
  return ComBoundary(IID_IEsfConnector, [&] {
    const std::string file = _com_util::BstrToUtf8(path);
    if (type < 1 || type > 11)
      return Fail(E_INVALIDARG, "Nieznany typ dokumentu dodatkowego " + std::to_string(type) + ": " + file + ".");
    PackageDocument document;
    document.type = type;
    document.name = BaseName(file);
    if (const int rc = ReadWholeFile(file, kMaxAttachmentBytes, &document.bytes); rc != 0)
      return Fail(E_FAIL,
                  "Nie można dołączyć dokumentu " + file + ". " + WholeFileReadFailure(file, rc, kMaxAttachmentBytes));
    attachments_.push_back(std::move(document));
    return S_OK;
  });
}

HRESULT CCoEsfConnector::SendFile(BSTR pathSigned, BSTR pathUnsigned, BSTR* packagePath, BSTR* referenceNo) {
  if (!referenceNo || !packagePath) return E_POINTER;
  *referenceNo = nullptr;
  return ComBoundary(IID_IEsfConnector, [&] {
    std::string zip;
    const HRESULT hr = Pack(pathSigned, pathUnsigned, _com_util::BstrToUtf8(*packagePath), &zip);
    return FAILED(hr) ? hr : Post(zip, referenceNo);
  });
}

HRESULT CCoEsfConnector::WritePackage(BSTR pathSigned, BSTR pathUnsigned, BSTR packagePath) {
  return ComBoundary(IID_IEsfSendingStatus, [&] {
    std::string zip;
    return Pack(pathSigned, pathUnsigned, _com_util::BstrToUtf8(packagePath), &zip);
  });
}

HRESULT CCoEsfConnector::SendPackage(BSTR packagePath, BSTR* referenceNo) {
  if (!referenceNo) return E_POINTER;
  *referenceNo = nullptr;
  return ComBoundary(IID_IEsfSendingStatus, [&] {
    const std::string packageFile = _com_util::BstrToUtf8(packagePath);
    std::string zip;
    if (const int rc = ReadWholeFile(packageFile, kMaxPackageBytes, &zip); rc != 0)
      return Fail(E_FAIL, WholeFileReadFailure(packageFile, rc, kMaxPackageBytes));
    return Post(zip, referenceNo);
  });
}

HRESULT CCoEsfConnector::Pack(BSTR pathSigned, BSTR pathUnsigned, const std::string& packageFile, std::string* zip) {
  std::string gateway, error;
  if (!GatewayAddress(&gateway, &error)) return Fail(E_FAIL, error);
  ShowOperation("Sprawdzanie podpisanego e-Sprawozdania...");
  // Only a signed form of the statement as it now stands is sent; whom to trust is the gateway's call.
  std::vector<SignatureDetails> signatures;
  if (!ValidateSignedFile(_com_util::BstrToUtf8(pathSigned), _com_util::BstrToUtf8(pathUnsigned), Signers(),
                          &signatures, &error))
    return Fail(NTE_BAD_SIGNATURE, error, TakeXmlSecFailure());
  Package package;
  const std::string signedFile = _com_util::BstrToUtf8(pathSigned);
  if (const int rc = ReadWholeFile(signedFile, kMaxSignedBytes, &package.statement); rc != 0)
    return Fail(E_FAIL, WholeFileReadFailure(signedFile, rc, kMaxSignedBytes));
  package.attachments = attachments_;
  if (!connector::WritePackage(package, zip, &error)) return Fail(E_FAIL, error);
  if (const int rc = WriteWholeFile(packageFile, *zip, 0600, true); rc != 0)
    return Fail(E_FAIL, WholeFileWriteFailure(packageFile, rc));
  return S_OK;
}

HRESULT CCoEsfConnector::Post(const std::string& zip, BSTR* referenceNo) {
  std::string gateway, error;
  if (!GatewayAddress(&gateway, &error)) return Fail(E_FAIL, error);
  ShowOperation("Wysyłanie e-Sprawozdania...");
  HttpsResponse response;
  if (!HttpsRequest(
          gateway + kSendPath, &zip, "application/zip", Setting(kCaFile), [this](double s) { Progress(s); }, &response,
          &error))
    return Fail(E_FAIL, error);
  // The gateway holds the package now; the sender has not heard so yet.
  EsfFaultPoint("send:taken");
  GatewayAnswer answer;
  const bool understood = ReadAnswer(response.body, &answer);
  if (response.status != 201 && response.status != 200) {
    return Fail(E_FAIL, WithDescription("Bramka odrzuciła wysyłkę (kod " + std::to_string(response.status) + ")",
                                        understood ? answer.description : std::string()));
  }
  if (!understood || !IsReferenceNumber(answer.reference))
    return Fail(E_FAIL, "Bramka nie podała poprawnego numeru referencyjnego.");
  attachments_.clear();
  // A statement filed before is answered with its number: this package went only when it is the one filed
  // then (a sender that died before it heard the answer sends the same again).
  bool filedBefore = false;
  filedBefore_ = 0;
  if (response.status == 200) {
    Package sent;
    filedBefore = !ReadPackage(zip, &sent, &error, false) || sent.manifestDigest != answer.package;
    // This very package, filed before: its sending is the first one's, at the time the gateway filed it.
    if (!filedBefore) filedBefore_ = FiledLocalTime(answer.filed);
  }
  *referenceNo = NewBstr(answer.reference);
  if (!*referenceNo) return E_OUTOFMEMORY;
  if (filedBefore) return S_FALSE;
  Log("Wysłano e-Sprawozdanie. Numer referencyjny: " + answer.reference);
  return S_OK;
}

HRESULT CCoEsfConnector::GetUPO(BSTR referenceNo, EsfUPOResponse* response) {
  if (!response) return E_POINTER;
  *response = EsfUPOResponse{nullptr, nullptr, nullptr};
  return ComBoundary(IID_IEsfConnector, [&] {
    std::string gateway, error;
    if (!GatewayAddress(&gateway, &error)) return Fail(E_FAIL, error);
    const std::string reference = _com_util::BstrToUtf8(referenceNo);
    if (!IsReferenceNumber(reference)) return Fail(E_INVALIDARG, "Niepoprawny numer referencyjny: " + reference);
    ShowOperation("Pobieranie poświadczenia odbioru...");
    HttpsResponse http;
    if (!HttpsRequest(
            gateway + kReceiptPath + reference, nullptr, "", Setting(kCaFile), [this](double s) { Progress(s); }, &http,
            &error))
      return Fail(E_FAIL, error);
    std::string receipt, description;
    if (http.status == 200) {
      ReceiptIds ids;
      if (!ReadReceipt(http.body, &ids, &error)) return Fail(E_FAIL, error);
      if (ids.reference != reference)
        return Fail(E_FAIL, "Poświadczenie odbioru dotyczy innego numeru referencyjnego (" + ids.reference + ").");
      // Taken or not by the module, which judges what it acknowledges: its log says which.
      receipt = http.body;
    } else {
      GatewayAnswer answer;
      if (ReadAnswer(http.body, &answer)) description = answer.description;
      Log(WithDescription("Bramka nie wydała poświadczenia odbioru (kod " + std::to_string(http.status) + ")",
                          description));
    }
    response->bstrStatus = NewBstr(std::to_string(http.status));
    response->bstrDescription = NewBstr(description);
    response->bstrUPO = NewBstr(receipt);
    return S_OK;
  });
}

HRESULT CCoEsfConnector::PackageDigest(BSTR pathSigned, BSTR* digest) {
  if (!digest) return E_POINTER;
  *digest = nullptr;
  return ComBoundary(IID_IEsfSendingStatus, [&] {
    std::string statement;
    const std::string signedFile = _com_util::BstrToUtf8(pathSigned);
    if (const int rc = ReadWholeFile(signedFile, kMaxSignedBytes, &statement); rc != 0)
      return Fail(E_FAIL, WholeFileReadFailure(signedFile, rc, kMaxSignedBytes));
    const std::string hex = Sha256Hex(statement);
    if (hex.empty()) return Fail(E_FAIL, "Nie można obliczyć skrótu pliku " + signedFile + ".");
    *digest = NewBstr(hex);
    return *digest ? S_OK : E_OUTOFMEMORY;
  });
}

HRESULT CCoEsfConnector::AskStatus(BSTR digest, GatewayAnswer* answer) {
  std::string gateway, error;
  if (!GatewayAddress(&gateway, &error)) return Fail(E_FAIL, error);
  const std::string wanted = _com_util::BstrToUtf8(digest);
  if (!IsPackageDigest(wanted)) return Fail(E_INVALIDARG, "Niepoprawny skrót wysyłki: " + wanted);
  ShowOperation("Sprawdzanie, czy bramka przyjęła wcześniejszą wysyłkę...");
  HttpsResponse http;
  if (!HttpsRequest(
          gateway + kStatusPath + wanted, nullptr, "", Setting(kCaFile), [this](double s) { Progress(s); }, &http,
          &error))
    return Fail(E_FAIL, error);
  if (http.status == 404) return S_FALSE;
  const bool understood = ReadAnswer(http.body, answer);
  if (http.status != 200)
    return Fail(E_FAIL,
                WithDescription("Bramka nie odpowiedziała o stan wysyłki (kod " + std::to_string(http.status) + ")",
                                understood ? answer->description : std::string()));
  if (!understood || !IsReferenceNumber(answer->reference))
    return Fail(E_FAIL, "Bramka nie podała poprawnego numeru referencyjnego.");
  return S_OK;
}

HRESULT CCoEsfConnector::FindSending(BSTR digest, BSTR* referenceNo) {
  if (!referenceNo) return E_POINTER;
  *referenceNo = nullptr;
  return ComBoundary(IID_IEsfSendingStatus, [&] {
    GatewayAnswer answer;
    const HRESULT hr = AskStatus(digest, &answer);
    if (hr != S_OK) return hr;
    *referenceNo = NewBstr(answer.reference);
    return *referenceNo ? S_OK : E_OUTOFMEMORY;
  });
}

HRESULT CCoEsfConnector::FindFiledPackage(BSTR digest, VARIANT package, BSTR* referenceNo, DATE* filed) {
  if (!referenceNo || !filed) return E_POINTER;
  *referenceNo = nullptr;
  *filed = 0;
  const BYTE* bytes = nullptr;
  size_t size = 0;
  if (package.vt != VT_EMPTY &&
      (package.vt != (VT_ARRAY | VT_UI1) || FAILED(ReadByteArrayVariant(&package, &bytes, &size))))
    return E_INVALIDARG;
  return ComBoundary(IID_IEsfFiledPackage, [&] {
    GatewayAnswer answer;
    HRESULT hr = AskStatus(digest, &answer);
    if (hr != S_OK) return hr;
    // The package given went only when it is the one filed: a package the gateway does not name is not known to
    // be it.
    bool same = true;
    if (package.vt != VT_EMPTY) {
      Package kept;
      std::string error;
      same = ReadPackage(std::string(reinterpret_cast<const char*>(bytes), size), &kept, &error, false) &&
             !answer.package.empty() && kept.manifestDigest == answer.package;
    }
    *referenceNo = NewBstr(answer.reference);
    if (!*referenceNo) return E_OUTOFMEMORY;
    if (!same) return S_FALSE;
    *filed = FiledLocalTime(answer.filed);
    return S_OK;
  });
}

HRESULT CCoEsfConnector::FiledBefore(DATE* filed) {
  if (!filed) return E_POINTER;
  *filed = filedBefore_;
  return filedBefore_ != 0 ? S_OK : S_FALSE;
}

// ---- IEsfSignedData -------------------------------------------------------------------------------
namespace {

// The bytes of a VT_ARRAY | VT_UI1 variant, viewed in place.
bool BytesOf(const VARIANT* data, std::string_view* bytes) {
  const BYTE* start = nullptr;
  size_t size = 0;
  if (!data || data->vt != (VT_ARRAY | VT_UI1) || FAILED(ReadByteArrayVariant(data, &start, &size))) return false;
  *bytes = std::string_view(reinterpret_cast<const char*>(start), size);
  return true;
}

// A byte array written a run at a time into room for the bytes expected, grown when they are more (a block of
// megabytes is moved by the system, not copied) and cut to what was written when it is handed on.
class GrowingBytes {
 public:
  explicit GrowingBytes(size_t expected) : expected_(expected) {}
  GrowingBytes(const GrowingBytes&) = delete;
  GrowingBytes& operator=(const GrowingBytes&) = delete;
  ~GrowingBytes() {
    if (array_) (void)SafeArrayDestroy(array_);  // nothing to tell of bytes no one takes
  }

  [[nodiscard]] bool Append(std::string_view run) {
    if (run.size() > room_ - used_) {
      const size_t room = std::max({used_ + run.size(), expected_, room_ + room_ / 4});
      if (room > std::numeric_limits<ULONG>::max()) return false;
      SAFEARRAYBOUND bound{ULONG(room), 0};
      if (!array_ ? !(array_ = SafeArrayCreateVector(VT_UI1, 0, bound.cElements))
                  : FAILED(SafeArrayRedim(array_, &bound)))
        return false;
      room_ = room;
    }
    void* bytes = nullptr;
    if (FAILED(SafeArrayAccessData(array_, &bytes))) return false;
    std::memcpy(static_cast<char*>(bytes) + used_, run.data(), run.size());
    (void)SafeArrayUnaccessData(array_);  // locked just above: it cannot fail
    used_ += run.size();
    return true;
  }

  // The bytes written, into out (which holds nothing that needs freeing).
  [[nodiscard]] bool HandOn(VARIANT* out) {
    SAFEARRAYBOUND bound{ULONG(used_), 0};
    if (!array_ && !(array_ = SafeArrayCreateVector(VT_UI1, 0, 0))) return false;
    if (used_ < room_ && FAILED(SafeArrayRedim(array_, &bound))) return false;
    out->vt = VT_ARRAY | VT_UI1;
    out->parray = std::exchange(array_, nullptr);
    return true;
  }

 private:
  size_t expected_, used_ = 0, room_ = 0;
  SAFEARRAY* array_ = nullptr;
};

}  // namespace

HRESULT CCoEsfConnector::SignData(VARIANT* data) {
  std::string_view given;
  if (!BytesOf(data, &given)) return E_INVALIDARG;
  // The given bytes go once they are parsed, and the signed ones are written straight into the array that
  // takes their place: a statement of megabytes is held beside as few copies of itself as can be. A signature
  // adds a few kilobytes. A failed signing may leave data empty.
  GrowingBytes made(given.size() + 64 * 1024);
  const auto read = [&] { VariantClear(data); };
  const auto write = [&](std::string_view run) { return made.Append(run); };
  // The dialog lists the signatures of what was signed next: they are found as the signing ends.
  const SignerTrust trust = Signers();
  return Sign([&](const KeyPair& pair, std::string* error) {
    if (!SignXmlBytes(given, read, write, pair, EsfNow(), error, &trust)) return false;
    if (made.HandOn(data)) return true;
    *error = "Nie udało się zapisać podpisanego dokumentu.";
    return false;
  });
}

HRESULT CCoEsfConnector::SignatureInfoOfData(VARIANT data, SAFEARRAY** signatures) {
  std::string_view bytes;
  if (!BytesOf(&data, &bytes)) return E_INVALIDARG;
  return ListSignatures([&](std::vector<SignatureDetails>* found,
                            std::string* error) { return ReadSignaturesOf(bytes, Signers(), found, error); },
                        signatures);
}

HRESULT CCoEsfConnector::ValidateSignedData(VARIANT data, VARIANT statement) {
  std::string_view bytes, unsignedBytes;
  if (!BytesOf(&data, &bytes) || !BytesOf(&statement, &unsignedBytes)) return E_INVALIDARG;
  return Validate([&](std::vector<SignatureDetails>* signatures, std::string* error) {
    return ValidateSignedBytes(bytes, unsignedBytes, Signers(), signatures, error);
  });
}

}  // namespace esf::connector
