// The sending object among the statement objects, with stand-ins for its outside classes registered as
// class objects: a connector that signs by appending a marked comment, checks, packs and answers the
// receipt as the test says, and a certificate chooser with its sink.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/comdef.h"
#include "sending/sending.h"
#include "sending/sending_dlgs.h"
#include "tests/com_fake.h"
#include "tests/statement/header_fixture.h"

namespace sending_test {

using stmt_test::ReadFile;
using stmt_test::WriteFile;

// A null BSTR reads as an empty string, so callers can compare and concatenate the result without
// a null check of their own.
inline std::string Utf8(BSTR text) { return text ? _com_util::ToUtf8(text) : std::string(); }

// One signature as SignatureInfo reports it, fixed at construction. The getters give out freshly
// allocated BSTRs, which the caller frees by the usual COM rule for out parameters.
class Signature : public CComHandout<IEsfSignatureInfo, IEsfSignatureTrust> {
 public:
  Signature(std::wstring id, std::wstring name, DATE time, bool trusted)
      : id_(std::move(id)), name_(std::move(name)), time_(time), trusted_(trusted) {}
  [[nodiscard]] HRESULT get_SignatureId(BSTR* id) override { return (*id = SysAllocString(id_.c_str()), S_OK); }
  [[nodiscard]] HRESULT get_SimpleName(BSTR* name) override { return (*name = SysAllocString(name_.c_str()), S_OK); }
  [[nodiscard]] HRESULT get_SigningTime(DATE* time) override { return (*time = time_, S_OK); }
  [[nodiscard]] HRESULT get_Trusted(VARIANT_BOOL* trusted) override {
    return (*trusted = trusted_ ? VARIANT_TRUE : VARIANT_FALSE, S_OK);
  }

 private:
  std::wstring id_, name_;
  DATE time_;
  bool trusted_;
};

// Signs by appending "<!--SIG:certificate-->" lines; a signed file is a signed form of a statement when
// it is that statement with such lines added.
class FakeConnector : public esf_test::ComFake<IEsfConnector, IEsfSendingStatus> {
 public:
  // The leading newline is part of the mark: ValidateSigned erases from it through "-->", which
  // gives back the unsigned bytes exactly. Signing "<a/>" as Anna gives "<a/>", a newline and
  // "<!--SIG:Anna-->".
  static constexpr char kMark[] = "\n<!--SIG:";

  // The certificate is stored before the refusal is looked at, so after a refused call SignFile
  // would still sign with the new name. The second argument is ignored.
  [[nodiscard]] HRESULT SetCertificate(BSTR hash, BSTR) override {
    calls.push_back("SetCertificate " + Utf8(hash));
    certificate = Utf8(hash);
    return certificateRefusal.empty() ? S_OK : Fail(certificateRefusal);
  }
  // Keeps the bare pointer without a reference of its own, so the sink must outlive its use here
  // or be replaced by another SetLog. With null the later calls write no log lines.
  [[nodiscard]] HRESULT SetLog(IJpkConnectorLog* sink) override {
    calls.push_back("SetLog");
    log = sink;
    return S_OK;
  }
  // The path, mode and content are recorded before a scripted failure returns, so a test can
  // examine what was offered for signing even when signing fails; the file is then left as it was.
  [[nodiscard]] HRESULT SignFile(BSTR path) override {
    calls.push_back("SignFile");
    const std::string file = Utf8(path);
    signPath = file;
    struct stat st {};
    // Keeps the permission bits alone: a regular file of mode 0100600 reads as 0600. A file that
    // cannot be examined gives 0.
    signMode = stat(file.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
    signedInput = ReadFile(file);
    if (!signFailure.empty()) return Fail(signFailure);
    if (log) {
      EXPECT_EQ(S_OK, log->ShowOperation(CComBSTR(L"Podpisywanie...")));
    }
    // Rewrites the same path with the earlier content kept in front, so signing a file twice
    // leaves two marks in the order of signing.
    WriteFile(file, signedInput + kMark + certificate + "-->");
    return S_OK;
  }
  // Reports the marks in file order. A file without marks gives an empty array and S_OK, not a
  // failure.
  [[nodiscard]] HRESULT SignatureInfo(BSTR path, SAFEARRAY** out) override {
    calls.push_back("SignatureInfo");
    const std::string content = ReadFile(Utf8(path));
    std::vector<std::string> signers;
    for (size_t at = content.find(kMark); at != std::string::npos; at = content.find(kMark, at + 1)) {
      const size_t from = at + std::strlen(kMark);
      // The name runs from the end of the mark to the next "-->". With "<a/>" signed by Anna the
      // mark is at 4 and is 9 characters long, so the name starts at 13, "-->" is at 17 and the
      // length is 4.
      signers.push_back(content.substr(from, content.find("-->", from) - from));
    }
    *out = SafeArrayCreateVector(VT_UNKNOWN, 0, ULONG(signers.size()));
    for (LONG i = 0; i < LONG(signers.size()); ++i) {
      const std::string& signer = signers[size_t(i)];
      // Ids count up from S0 and each signing time is one day after the previous one, as a DATE
      // counts in days, so several signatures can be told apart. A signer is trusted unless listed
      // in untrusted.
      auto* item = new Signature(L"S" + std::to_wstring(i), _com_util::FromUtf8(signer), 45300.5 + i,
                                 std::find(untrusted.begin(), untrusted.end(), signer) == untrusted.end());
      // SafeArrayPutElement takes an untyped pointer, so the compiler converts nothing: the cast
      // has to pick one of the two interfaces to hand over a proper IUnknown pointer.
      EXPECT_EQ(S_OK, SafeArrayPutElement(*out, &i, static_cast<IEsfSignatureInfo*>(item)));
      // The array took its own reference when the element was put; dropping the creator's leaves
      // the array as owner, and destroying it frees the signature.
      item->Release();
    }
    return S_OK;
  }
  // Removes every mark and compares the rest byte for byte with the unsigned file. Any difference
  // besides added marks, even in white space, is refused with a log line.
  [[nodiscard]] HRESULT ValidateSigned(BSTR pathSigned, BSTR pathUnsigned) override {
    calls.push_back("ValidateSigned");
    std::string content = ReadFile(Utf8(pathSigned));
    // Each pass removes one whole mark, so the search can start from the beginning again. For the
    // mark at 4 with "-->" at 17 it erases 17 + 3 - 4 = 16 characters: 9 of mark, 4 of name, 3 of
    // ending.
    for (size_t at; (at = content.find(kMark)) != std::string::npos;)
      content.erase(at, content.find("-->", at) + 3 - at);
    if (content != ReadFile(Utf8(pathUnsigned))) return Fail("Podpisany plik nie odpowiada sprawozdaniu.");
    return S_OK;
  }
  // A path containing "nieczytelny" is the scripted unreadable attachment. It fails with a plain
  // E_FAIL and no log line, and the call is recorded either way.
  [[nodiscard]] HRESULT AddAttachment(long type, BSTR path) override {
    calls.push_back("AddAttachment " + std::to_string(type) + " " + Utf8(path));
    return Utf8(path).find("nieczytelny") != std::string::npos ? E_FAIL : S_OK;
  }
  // Packs, then sends, and leaves those two entries in calls rather than one of its own. The
  // package path is read from *package, so the caller must set it beforehand.
  [[nodiscard]] HRESULT SendFile(BSTR pathSigned, BSTR pathUnsigned, BSTR* package, BSTR* referenceNo) override {
    const HRESULT hr = WritePackage(pathSigned, pathUnsigned, *package);
    return FAILED(hr) ? hr : SendPackage(*package, referenceNo);
  }
  // Answers from upoStatus and upoText whatever number is asked about; the number shows only in
  // calls. The description stays null.
  [[nodiscard]] HRESULT GetUPO(BSTR referenceNo, EsfUPOResponse* response) override {
    calls.push_back("GetUPO " + Utf8(referenceNo));
    response->bstrStatus = SysAllocString(_com_util::FromUtf8(upoStatus).c_str());
    response->bstrDescription = nullptr;
    response->bstrUPO = SysAllocString(_com_util::FromUtf8(upoText).c_str());
    return S_OK;
  }

  // A digest of the file's bytes in the form of a SHA-256 (64 hexadecimal digits): enough to tell files apart.
  static std::string Digest(const std::string& bytes) {
    std::string hex;
    for (char salt : std::string("abcd")) {
      // Sixteen digits and the terminator. The zero padding matters: without it a hash with
      // leading zeros would shorten the digest. Four salts of 16 digits each make the 64.
      char part[17];
      std::snprintf(part, sizeof part, "%016zx", std::hash<std::string>()(salt + bytes));
      hex += part;
    }
    return hex;
  }
  // Hashes the file as it stands at the call, so a further signature changes the digest. This call
  // leaves no entry in calls.
  [[nodiscard]] HRESULT PackageDigest(BSTR pathSigned, BSTR* digest) override {
    *digest = SysAllocString(_com_util::FromUtf8(Digest(ReadFile(Utf8(pathSigned)))).c_str());
    return S_OK;
  }
  // The gateway's answer about a recorded package: the number it holds for it, none, or a failure.
  [[nodiscard]] HRESULT FindSending(BSTR digest, BSTR* referenceNo) override {
    calls.push_back("FindSending " + Utf8(digest));
    *referenceNo = nullptr;
    // A scripted failure wins over a known number. The unknown package is answered with S_FALSE,
    // which is a success code: FAILED does not catch it, and the null number is what goes with it.
    if (!findFailure.empty()) return Fail(findFailure);
    if (known.empty()) return S_FALSE;
    *referenceNo = SysAllocString(_com_util::FromUtf8(known).c_str());
    return S_OK;
  }

  // Keeps the contents of both files as they were at packing, so a test can compare them even if
  // the files are later changed or deleted.
  [[nodiscard]] HRESULT WritePackage(BSTR pathSigned, BSTR pathUnsigned, BSTR package) override {
    calls.push_back("WritePackage");
    sentSigned = ReadFile(Utf8(pathSigned));
    sentUnsigned = ReadFile(Utf8(pathUnsigned));
    packagePath = Utf8(package);
    WriteFile(packagePath, "PK\x03\x04 paczka");
    return S_OK;
  }
  [[nodiscard]] HRESULT SendPackage(BSTR package, BSTR* referenceNo) override {
    calls.push_back("SendPackage");
    // The package sent must be the one last written; sending without a WritePackage before it
    // fails this check unless the path is empty.
    EXPECT_EQ(packagePath, Utf8(package));
    if (!sendFailure.empty()) return Fail(sendFailure);
    if (log) {
      EXPECT_EQ(S_OK, log->BeginProgress(3));
    }
    *referenceNo = SysAllocString(_com_util::FromUtf8(reference).c_str());
    return S_OK;
  }

  // Writes the reason to the log and fails, as the connector does.
  HRESULT Fail(const std::string& why) {
    // "-" exists because callers take an empty reason to mean success: it makes them fail while no
    // line is written.
    if (log && !why.empty() && why != "-") {
      EXPECT_EQ(S_OK, log->WriteLog(CComBSTR(_com_util::FromUtf8(why).c_str())));
    }
    return E_FAIL;
  }

  IJpkConnectorLog* log = nullptr;
  std::vector<std::string> untrusted;  // certificates whose signers SignatureInfo does not vouch for
  unsigned signMode = 0;
  std::string signPath, certificate, signedInput, sentSigned, sentUnsigned, packagePath;
  std::string signFailure, sendFailure, findFailure;  // "-": fail without a log line
  std::string certificateRefusal;                     // SetCertificate fails with this log line
  std::string known;  // the reference number FindSending answers; empty: the package is unknown
  std::string reference = "REF-2021-0001";
  std::string upoStatus = "200", upoText;
  // Method names in call order, some followed by their arguments, so tests can check the sequence
  // as well as the values.
  std::vector<std::string> calls;
};

// The certificate is chosen through the direct method WybierzCertyfikat. The IDispatch methods and
// reserved slots answer E_NOTIMPL, so late-bound calls fail.
class FakeChooser
    : public esf_test::ComFake<IWyborCertyfikatu, CComAlso<IDispatch, IWyborCertyfikatu>, ISupportErrorInfo> {
 public:
  [[nodiscard]] HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  [[nodiscard]] HRESULT Reserved7() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT Reserved8() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT Reserved9() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT Reserved10() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT Reserved11() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT Reserved12() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT Reserved13() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT Reserved14() override { return E_NOTIMPL; }
  // The count rises before a refusal is considered, so refused choices are counted too.
  [[nodiscard]] HRESULT WybierzCertyfikat(BSTR* id, BSTR* second) override {
    ++choices;
    *second = nullptr;
    if (!refusal.empty()) {
      *id = nullptr;
      // The reason travels as COM error information beside the E_ABORT, not in the out parameters.
      // InterfaceSupportsErrorInfo answers S_OK so that callers may rely on it.
      ComSetErrorInfo(E_ABORT, _com_util::FromUtf8(refusal).c_str(), IID_IWyborCertyfikatu);
      return E_ABORT;
    }
    *id = SysAllocString(_com_util::FromUtf8(answer).c_str());
    return S_OK;
  }
  [[nodiscard]] HRESULT InterfaceSupportsErrorInfo(REFIID) override { return S_OK; }

  std::string answer = "Anna Kowalska", refusal;
  int choices = 0;
};

class FakeSink : public esf_test::ComFake<IWyborCertyfikatuSink> {};

// Every CreateInstance hands out the same member object. A test can therefore script it beforehand
// and read it afterwards, but its state also carries over from one creation to the next, and it
// must not be used once the factory is gone.
template <class T>
class Factory : public esf_test::StaticClassFactory {
 public:
  [[nodiscard]] HRESULT CreateInstance(IUnknown*, REFIID riid, void** ppv) override {
    ++created;
    return object.QueryInterface(riid, ppv);
  }
  T object;
  int created = 0;
};

// The sending object and the stand-ins of its outside classes, registered as class objects until Revoke.
class SendingClasses {
 public:
  // The sending class comes from its real factory, the other three from the members here.
  // Registration keeps pointers to those members, so Revoke has to run before this object is
  // destroyed.
  void Register() {
    CComPtr<IUnknown> factory;
    ASSERT_EQ(S_OK, DllGetClassObject(CLSID_CoSprawozdanieWysylka, IID_IUnknown, reinterpret_cast<void**>(&factory)));
    Register(CLSID_CoSprawozdanieWysylka, factory);
    Register(CLSID_CoEsfConnector, &connector);
    Register(CLSID_CoWyborCertyfikatu, &chooser);
    Register(CLSID_CoWyborCertyfikatuSink, &sink);
  }
  // Clearing the cookies makes a second call do nothing.
  void Revoke() {
    for (DWORD cookie : cookies_) CoRevokeClassObject(cookie);
    cookies_.clear();
  }

  Factory<FakeConnector> connector;
  Factory<FakeChooser> chooser;
  Factory<FakeSink> sink;

 private:
  void Register(REFCLSID clsid, IUnknown* factory) {
    DWORD cookie = 0;
    // A failed ASSERT returns from this helper alone; the remaining classes are still registered.
    ASSERT_EQ(S_OK, CoRegisterClassObject(clsid, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie));
    cookies_.push_back(cookie);
  }
  std::vector<DWORD> cookies_;
};

class SendingTest : public stmt_test::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    // A sending's files are named by its package's digest, the same for every test of the example: the tests
    // that run at once each keep theirs in a temporary folder of their own, as workstations do.
    const char* was = std::getenv("TMPDIR");
    // Copied at once, since setenv may invalidate the pointer getenv returned. An unset variable
    // is kept apart from an empty one, so TearDown can restore either.
    tmpdirWas_ = was ? std::optional<std::string>(was) : std::nullopt;
    const std::filesystem::path tmp = dir_ / "tmp";
    std::filesystem::create_directories(tmp);
    setenv("TMPDIR", tmp.c_str(), 1);
    RevokeFakeDispatch();
    classes_.Register();
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the classes go first and the base, whose folder TMPDIR pointed
    // into, goes last.
    classes_.Revoke();
    if (tmpdirWas_)
      setenv("TMPDIR", tmpdirWas_->c_str(), 1);
    else
      unsetenv("TMPDIR");
    StatementTest::TearDown();
  }

  // The example imported and approved through its header, as a statement is before it is signed.
  LONG ApprovedExample(const std::string& fileName = "Sprawozdanie 2020.xml") {
    const LONG id = ImportExample(fileName);
    HeaderRef h = LoadHeader(id);
    EXPECT_EQ(S_OK, h.item->BeginEdit());
    // The dialog's answer is scripted first, so that it is in place when the approval status is
    // set.
    driver_.OnDialog(CDataZatwierdzeniaDlg::IDD).Ok();
    EXPECT_EQ(S_OK, h.Api()->put_StatusZatwierdzenia(VARIANT_TRUE));
    EXPECT_EQ(S_OK, h.item->Validate());
    EXPECT_EQ(S_OK, h.item->Save());
    EXPECT_EQ(S_OK, h.item->EndEdit());
    return id;
  }
  // A header row stored approved, for the tests that sign rows made directly.
  LONG ApprovedHeader(const std::wstring& name) { return InsertHeader(name, 1, 2, EsfDate(2020, 12, 31), true); }

  FakeConnector& Connector() { return classes_.connector.object; }
  FakeChooser& Chooser() { return classes_.chooser.object; }

  // Holds the reference to a sending and reaches its class behind the interface. The static casts
  // check nothing: they hold because Create asks for this very class.
  struct SendingRef {
    CComPtr<IVktItem> item;
    CCoSprawozdanieWysylka* operator->() const { return static_cast<CCoSprawozdanieWysylka*>(item.p); }
    CCoSprawozdanieWysylka* get() const { return static_cast<CCoSprawozdanieWysylka*>(item.p); }
    ISprawozdanieWysylka* Api() const { return static_cast<ISprawozdanieWysylka*>(get()); }
  };
  // Goes through COM, so the classes must be registered. A failure is reported but does not stop
  // the test, and the reference comes back empty.
  SendingRef Create() {
    SendingRef s;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_CoSprawozdanieWysylka, nullptr, CLSCTX_ALL, IID_IVktItem,
                                     reinterpret_cast<void**>(&s.item)));
    return s;
  }
  // A new sending row for the header, begun for editing as the list's commands leave it.
  SendingRef NewSending(LONG header) {
    SendingRef s = Create();
    EXPECT_EQ(S_OK, s.item->New(Owner(), esf_test::V(header)));
    return s;
  }
  SendingRef LoadSending(LONG id) {
    SendingRef s = Create();
    EXPECT_EQ(S_OK, s.item->Load(Owner(), esf_test::V(id)));
    return s;
  }
  // The id of the header's sending row (0 without one).
  LONG SendingId(LONG header) {
    const _variant_t v = esf::host::QueryValue(
        Plain(), L"SELECT sfw_Id FROM es_WysylkaElektroniczna WHERE sfw_IdNaglowka = ?", {_variant_t(header)});
    return v.vt == VT_NULL || v.vt == VT_EMPTY ? 0 : esf::host::VariantToLong(v);
  }
  _variant_t Column(LONG header, const std::wstring& column) {
    // A column name cannot be a bound parameter, so it is spliced into the text; the header id is
    // bound.
    return esf::host::QueryValue(
        Plain(), L"SELECT " + column + L" FROM es_WysylkaElektroniczna WHERE sfw_IdNaglowka = ?", {_variant_t(header)});
  }
  LONG Status(LONG header) { return esf::host::VariantToLong(Column(header, L"sfw_Status")); }
  std::string Bytes(LONG header, const std::wstring& column) {
    const _variant_t v = Column(header, column);
    const BYTE* data = nullptr;
    size_t size = 0;
    // Null, another type and a failed read all give an empty string, which a test cannot tell from
    // an empty value.
    if (v.vt != (VT_ARRAY | VT_UI1) || FAILED(ReadByteArrayVariant(&v, &data, &size))) return std::string();
    return std::string(reinterpret_cast<const char*>(data), size);
  }
  std::vector<std::string> Log(LONG header) {
    std::vector<std::string> lines;
    _RecordsetPtr rs = Plain()->Execute(
        (L"SELECT sfwl_Opis FROM es_WysylkaElektronicznaLog JOIN es_WysylkaElektroniczna ON sfwl_IdWysylki = sfw_Id "
         L"WHERE sfw_IdNaglowka = " +
         std::to_wstring(header) + L" ORDER BY sfwl_Id")
            .c_str());
    // Without a recordset the list is empty; a Null description still takes its place as an empty
    // line.
    for (; rs && !rs->GetadoEOF(); rs->MoveNext()) {
      const _variant_t v = rs->GetCollect(_variant_t(0L));
      lines.push_back(v.vt == VT_BSTR ? _com_util::ToUtf8(v.bstrVal) : std::string());
    }
    return lines;
  }
  std::string KodSprawozdania(LONG header) {
    CComBSTR kod;
    EXPECT_EQ(S_OK, LoadHeader(header).Api()->get_KodSprawozdania(&kod));
    return _com_util::ToUtf8(kod.m_str);
  }
  // A receipt of the number and form code; with the digests, SkrotDokumentu elements naming them.
  std::string Receipt(const std::string& number, const std::string& kod, const std::vector<std::string>& digests = {}) {
    // The values are inserted without XML escaping, so they must hold no markup characters unless
    // a test wants a malformed receipt.
    std::string named;
    for (const std::string& digest : digests) named += "<SkrotDokumentu>" + digest + "</SkrotDokumentu>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Potwierdzenie xmlns=\"urn:upo\"><NumerReferencyjny>" + number +
           "</NumerReferencyjny><KodFormularza>" + kod + "</KodFormularza>" + named + "</Potwierdzenie>";
  }
  std::string Path(const std::string& name) { return (dir_ / name).string(); }
  // The streamed front() is evaluated only when the check fails, that is, when there is an error
  // to show.
  void ExpectNoScriptErrors() { EXPECT_TRUE(driver_.errors.empty()) << driver_.errors.front(); }
  // The tip shown last at a control of a dialog ("" when none).
  std::string TipText(int controlId) {
    const UiTip* tip = driver_.TipAt(controlId);
    return tip ? tip->text : std::string();
  }

  SendingClasses classes_;
  std::optional<std::string> tmpdirWas_;
  // A shorthand into classes_, declared after it so that it binds to a member already constructed.
  Factory<FakeConnector>& connector_ = classes_.connector;
};

}  // namespace sending_test
