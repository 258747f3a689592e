// The official receipt (UPO) of a sending.
#include <cstdlib>
#include <cwctype>
#include <vector>

#include "morfalon/file_tools.h"
#include "platform/base/text_util.h"
#include "platform/com/comdef.h"
#include "platform/mfc/filedlg.h"
#include "platform/mfc/mfc.h"
#include "platform/mfc/oledate.h"
#include "printing/printouts.h"
#include "sending/sending.h"
#include "sending/sending_files.h"
#include "statement/temp_xml_file.h"
#include "statement/xml_document.h"

namespace {

// A leading decimal integer: blanks and a sign allowed, 0 without a digit.
long LeadingNumber(const wchar_t* text) {
  if (!text) return 0;
  while (std::iswspace(*text)) ++text;
  bool negative = false;
  if (*text == L'+' || *text == L'-') negative = *text++ == L'-';
  long value = 0;
  for (; *text >= L'0' && *text <= L'9'; ++text) {
    if (value < 100000000) value = value * 10 + (*text - L'0');
  }
  return negative ? -value : value;
}

std::string NodeText(IXMLDOMNode* node) {
  CComBSTR text;
  // A text that cannot be read is empty, which the receipt's reader refuses as an unreadable receipt.
  (void)node->get_text(&text);
  return _com_util::ToUtf8(text.m_str ? text.m_str : L"");
}

// Outside receipts are loaded as every outside document: nothing external, the layer's size cap.
[[nodiscard]] HRESULT LoadBytes(const _variant_t& bytes, CComPtr<IXMLDOMDocument2>& doc) {
  HRESULT hr = StatementXml::NewDocument(doc, false);
  if (FAILED(hr)) return hr;
  VARIANT_BOOL ok = VARIANT_FALSE;
  hr = doc->load(bytes, &ok);
  return SUCCEEDED(hr) && ok ? S_OK : E_FAIL;
}

// A document digest as the gateway writes it: SHA-256 in hexadecimal, read in either case; empty when the
// text is none.
std::string Sha256HexOf(const std::string& text) {
  std::string hex = Trim(text);
  if (hex.size() != 64) return {};
  for (char& c : hex) {
    if (c >= 'A' && c <= 'F') c = char(c - 'A' + 'a');
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return {};
  }
  return hex;
}

// The document digests a receipt names: every SkrotDokumentu below its Potwierdzenie, by local name.
[[nodiscard]] HRESULT ReadUpoDigests(IXMLDOMDocument2* document, std::vector<std::string>& digests) {
  CComPtr<IXMLDOMNode> root;
  CComPtr<IXMLDOMNodeList> nodes;
  HRESULT hr = document->selectSingleNode(CComBSTR(L"//*[local-name()='Potwierdzenie']"), &root);
  if (FAILED(hr) || !root) return FAILED(hr) ? hr : E_POINTER;
  if (FAILED(hr = root->selectNodes(CComBSTR(L".//*[local-name()='SkrotDokumentu']"), &nodes))) return hr;
  long count = 0;
  if (nodes && FAILED(hr = nodes->get_length(&count))) return hr;
  for (long i = 0; i < count; ++i) {
    CComPtr<IXMLDOMNode> node;
    if (FAILED(hr = nodes->get_item(i, &node))) return hr;
    if (node) digests.push_back(NodeText(node));
  }
  return S_OK;
}

}  // namespace

HRESULT CCoSprawozdanieWysylka::StoredSignedDigest(IEsfSendingStatus* status, std::wstring& digest) {
  CTempXmlFile stored;
  CComBSTR made;
  HRESULT hr = stored.m_bOwned ? ExportFieldToFile(L"sfw_XMLPodpisany", stored.m_strFileName) : E_FAIL;
  if (SUCCEEDED(hr)) hr = status->PackageDigest(CComBSTR(_com_util::FromUtf8(stored.m_strFileName).c_str()), &made);
  if (FAILED(hr)) return hr;
  digest = made.m_str ? std::wstring(made.m_str, made.Length()) : L"";
  return S_OK;
}

bool CCoSprawozdanieWysylka::SentUnder(const std::string& number) {
  _variant_t sent;
  return !number.empty() && number == GetReferenceNumber() && SUCCEEDED(GetFieldVariant(L"sfw_WyslanyData", &sent)) &&
         sent.vt == VT_DATE;
}

HRESULT CCoSprawozdanieWysylka::CheckUpoDigest(IXMLDOMDocument2* document, const std::string& number,
                                               std::string& text) {
  std::vector<std::string> named;
  HRESULT hr = ReadUpoDigests(document, named);
  if (FAILED(hr)) {
    text = "Błąd odczytu skrótu dokumentu z poświadczenia odbioru.";
    return hr;
  }
  // A receipt that names no document is known by its number alone: only the number this statement's own
  // sending got, never one typed in or taken from a receipt, which may be another filing's.
  if (named.empty()) {
    if (SentUnder(number)) return S_OK;
    text = "Poświadczenie odbioru nie wskazuje dokumentu, a tego sprawozdania nie wysłano pod numerem referencyjnym" +
           (number.size() > 64 ? std::string(" z poświadczenia.") : " " + number + ".");
    return E_FAIL;
  }
  for (std::string& digest : named) {
    digest = Sha256HexOf(digest);
    if (digest.empty()) {
      text = "Skrót dokumentu w poświadczeniu odbioru nie jest skrótem SHA-256.";
      return E_FAIL;
    }
  }
  if (!HasFieldData(L"sfw_XMLPodpisany")) {
    text =
        "Poświadczenie odbioru dotyczy podpisanego e-Sprawozdania, a dla tego sprawozdania nie zapisano "
        "podpisanego pliku.";
    return E_FAIL;
  }
  CComPtr<IEsfConnector> connector;
  CComPtr<IEsfSendingStatus> status;
  std::wstring stored;
  hr = CreateConnector(connector, this);
  if (SUCCEEDED(hr)) hr = connector->QueryInterface(IID_IEsfSendingStatus, reinterpret_cast<void**>(&status));
  if (SUCCEEDED(hr)) hr = StoredSignedDigest(status, stored);
  if (FAILED(hr)) {
    text = FailureText("Nie udało się obliczyć skrótu podpisanego e-Sprawozdania.");
    return hr;
  }
  for (const std::string& digest : named) {
    if (_com_util::FromUtf8(digest) != stored) {
      text =
          "Poświadczenie odbioru dotyczy innego dokumentu niż podpisane e-Sprawozdanie zapisane dla tego "
          "sprawozdania.";
      return E_FAIL;
    }
  }
  return S_OK;
}

HRESULT CCoSprawozdanieWysylka::StoreFetchedUpo(const std::wstring& xml, const std::wstring& number,
                                                std::string& text) {
  CComPtr<IXMLDOMDocument2> doc;
  HRESULT hr = StatementXml::NewDocument(doc, false);
  if (FAILED(hr)) return hr;
  std::string why;
  if (!StatementXml::LoadText(doc, xml, why)) return E_FAIL;
  std::string receiptNo, code;
  if (FAILED(ReadUpoIdentifiers(doc, receiptNo, code)) || receiptNo.empty()) {
    text = "Błąd odczytu poświadczenia odbioru.";
    return E_FAIL;
  }
  const std::string asked = _com_util::ToUtf8(number);
  if (receiptNo != asked) {
    // A number is short: a longer text is named no number.
    text = "Poświadczenie odbioru dotyczy innego numeru referencyjnego" +
           (receiptNo.size() > 64 ? std::string(".") : " (" + receiptNo + ").");
    return E_FAIL;
  }
  if (FAILED(hr = CheckUpoDigest(doc, asked, text))) return hr;
  // A receipt held is replaced only by a stronger one: one that names the signed file over one that does not.
  if (HasFieldData(L"sfw_Upo")) {
    std::vector<std::string> named;
    if (FAILED(ReadUpoDigests(doc, named)) || named.empty()) {
      text = HeldUpoText(asked);
      return S_FALSE;
    }
  }
  if (FAILED(hr = StoreUpoDocument(doc, 0))) return hr;
  // A note in the log: the step's own answer is the one returned.
  (void)WriteLogText("Pobrano poświadczenie odbioru dla numeru referencyjnego " + asked + ".");
  return S_OK;
}

HRESULT CCoSprawozdanieWysylka::FetchUpo(std::string& text) {
  BeginAction();
  // A sending stored with its number alone gets its archive first, stored with the receipt.
  if (const HRESULT hr = TakeKeptArchive(text); FAILED(hr)) return hr;
  return FetchUpoCore(text);
}

HRESULT CCoSprawozdanieWysylka::FetchUpoCore(std::string& text) {
  CWaitCursor wait;
  ProgressEnd done{this};
  return VktComCall([&]() -> HRESULT {
    std::wstring number;
    HRESULT hr = GetFieldStringW(L"sfw_NrReferencyjny", &number);
    if (FAILED(hr)) return hr;
    if (number.empty()) {
      text = "Brak numeru referencyjnego.";
      return S_FALSE;
    }
    // A receipt held that names the signed file is the strongest there is: nothing fetched would replace it
    // (another fetch of the same receipt meanwhile stored it).
    if (HeldUpoNamesDocument(_com_util::ToUtf8(number))) {
      text = HeldUpoText(_com_util::ToUtf8(number));
      return S_FALSE;
    }
    CComPtr<IEsfConnector> connector;
    hr = CreateConnector(connector, this);
    if (FAILED(hr)) return hr;
    EsfUPOResponse answer{nullptr, nullptr, nullptr};
    hr = connector->GetUPO(CComBSTR(number.c_str()), &answer);
    CComBSTR status, description, upo;
    status.Attach(answer.bstrStatus);
    description.Attach(answer.bstrDescription);
    upo.Attach(answer.bstrUPO);
    if (FAILED(hr)) {
      text = FailureText("Pobranie UPO nie powiodło się.");
      return hr;
    }
    const long code = LeadingNumber(status.m_str);
    if (code == 200) {
      // Taken only when it acknowledges this statement's sending: what it names is checked first.
      if (upo.Length() > 0) return StoreFetchedUpo(std::wstring(upo.m_str, upo.Length()), number, text);
    } else if (code >= 400) {
      // A receipt held is the filing's proof: a later request's failure (a gateway that lost its records
      // answers an unknown number) takes nothing back. Nor is the filing rejected by an answer about the
      // request itself: the gateway failing or busy, the request too slow or one too many.
      if (HasFieldData(L"sfw_Upo")) {
        text = FailureText("Pobranie UPO nie powiodło się.") + "\nZapisane poświadczenie odbioru zostało zachowane.";
        return hr;
      }
      if (code >= 500 || code == 408 || code == 429) {
        text = FailureText("Pobranie UPO nie powiodło się.");
        return hr;
      }
      HRESULT stored = SetField(L"sfw_Status", _variant_t(LONG(esfRejected)));
      if (FAILED(stored)) return stored;
    }
    return hr;
  });
}

bool CCoSprawozdanieWysylka::HeldUpoNamesDocument(const std::string& number) {
  if (!HasFieldData(L"sfw_Upo")) return false;
  _variant_t bytes;
  CComPtr<IXMLDOMDocument2> doc;
  std::string held, code;
  std::vector<std::string> named;
  // A receipt held that cannot be read names nothing this fetch could be weighed against.
  return SUCCEEDED(GetFieldVariant(L"sfw_Upo", &bytes)) && SUCCEEDED(LoadBytes(bytes, doc)) &&
         SUCCEEDED(ReadUpoIdentifiers(doc, held, code)) && held == number && SUCCEEDED(ReadUpoDigests(doc, named)) &&
         !named.empty();
}

std::string CCoSprawozdanieWysylka::HeldUpoText(const std::string& number) {
  return "Poświadczenie odbioru dla numeru referencyjnego " + number + " jest już zapisane.";
}

HRESULT CCoSprawozdanieWysylka::StoreUpoText(const std::wstring& xml) {
  CComPtr<IXMLDOMDocument2> doc;
  HRESULT hr = StatementXml::NewDocument(doc, false);
  if (FAILED(hr)) return hr;
  std::string why;
  if (!StatementXml::LoadText(doc, xml, why)) return E_FAIL;
  return StoreUpoDocument(doc, 0);
}

HRESULT CCoSprawozdanieWysylka::StoreUpoDocument(IXMLDOMDocument2* document, LONG source) {
  // The document's own bytes, in its own encoding, as it saves itself.
  CTempXmlFile file;
  if (!file.m_bOwned) return E_FAIL;
  HRESULT hr = document->save(_variant_t(_com_util::FromUtf8(file.m_strFileName).c_str()));
  if (FAILED(hr)) return hr;
  if (FAILED(hr = StoreFile(L"sfw_Upo", file.m_strFileName, kMaxReceiptBytes))) return hr;
  if (FAILED(hr = SetField(L"sfw_UpoData", _variant_t(DATE(COleDateTime::GetCurrentTime()), VT_DATE)))) return hr;
  if (FAILED(hr = SetField(L"sfw_UpoZrodlo", _variant_t(source)))) return hr;
  if (FAILED(hr = SetField(L"sfw_Status", _variant_t(LONG(esfReceipt))))) return hr;
  return S_OK;
}

HRESULT CCoSprawozdanieWysylka::ReadUpoIdentifiers(IXMLDOMDocument2* document, std::string& referenceNo,
                                                   std::string& formCode) {
  CComPtr<IXMLDOMNode> root, number, code;
  HRESULT hr = document->selectSingleNode(CComBSTR(L"//*[local-name()='Potwierdzenie']"), &root);
  if (FAILED(hr)) return hr;
  if (!root) return E_POINTER;
  hr = root->selectSingleNode(CComBSTR(L".//*[local-name()='NumerReferencyjny']"), &number);
  if (SUCCEEDED(hr)) hr = root->selectSingleNode(CComBSTR(L".//*[local-name()='KodFormularza']"), &code);
  if (FAILED(hr)) return hr;
  if (!number || !code) return E_POINTER;
  referenceNo = NodeText(number);
  formCode = NodeText(code);
  return S_OK;
}

HRESULT CCoSprawozdanieWysylka::ShowUpo() {
  if (!HasFieldData(L"sfw_Upo")) return S_FALSE;
  _variant_t bytes;
  HRESULT hr = GetFieldVariant(L"sfw_Upo", &bytes);
  if (FAILED(hr)) return hr;
  CComPtr<IXMLDOMDocument2> doc;
  if (FAILED(LoadBytes(bytes, doc))) return E_FAIL;
  CComPtr<IVktInstance> instance;
  try {
    instance = GetInstance();
  } catch (const _com_error&) {
    // Without the program's instance nobody can show the receipt: it stays stored, as it was.
  }
  if (instance) {
    _variant_t context(static_cast<IDispatch*>(doc.p));
    // What the host makes of the receipt is the host's: the stored receipt is as it was whatever it answers.
    (void)instance->ShowInfoObject(_variant_t(LONG(93)), context, 2);
  }
  return S_OK;
}

HRESULT CCoSprawozdanieWysylka::ExportUpo(std::string& text) {
  if (!HasFieldData(L"sfw_Upo")) return S_FALSE;
  std::string chosen;
  std::string why;
  const HRESULT hr =
      SaveFieldAs(L"sfw_Upo", "xml", "UPO_" + GetStatementName(), "Plik XML (*.xml)|*.xml||", chosen, &why);
  if (hr == S_FALSE) return S_FALSE;
  if (FAILED(hr)) {
    text = SaveFailureText("Nie udało się zapisać potwierdzenia odbioru.", chosen, why);
    return hr;
  }
  text = "Wyeksportowano dane poświadczenia odbioru do pliku " + FileTools::FileNameFromPath(chosen);
  // A note in the log: the step's own answer is the one returned.
  (void)WriteLogText(text);
  return S_OK;
}

HRESULT CCoSprawozdanieWysylka::ImportUpo(std::string& text) {
  // A sending recorded as on its way is settled with the gateway first, its number and package stored, so that
  // the receipt is weighed against the filing as its send would have stored it.
  if (const HRESULT hr = SettleRecordedSending(text, SettleFor::kReceipt); FAILED(hr)) return hr;
  text.clear();
  BeginAction();
  if (HasFieldData(L"sfw_Upo") &&
      AfxMessageBox("Jest już zapisane poświadczenie odbioru.\nImport zastąpi istniejące poświadczenie.\nCzy "
                    "kontynuować import poświadczenia?",
                    MB_YESNO) != IDYES)
    return S_FALSE;
  CFileDialog dialog(TRUE, "xml", nullptr, 0x800006, "Plik XML (*.xml)|*.xml||");
  if (dialog.DoModal() != IDOK) return S_FALSE;
  const std::string chosen = dialog.GetPathName().str();
  const std::string name = FileTools::FileNameFromPath(chosen);
  return VktComCall([&]() -> HRESULT {
    _variant_t bytes;
    CComPtr<IXMLDOMDocument2> doc;
    if (FAILED(ReadFileToSafeArray(chosen, kMaxReceiptBytes, bytes)) || FAILED(LoadBytes(bytes, doc))) {
      text = "Błąd pliku z poświadczeniem odbioru.";
      return E_FAIL;
    }
    std::string number, code;
    HRESULT hr = ReadUpoIdentifiers(doc, number, code);
    if (FAILED(hr) || number.empty() || code.empty()) {
      text = "Błąd odczytu z pliku poświadczenia odbioru.";
      return FAILED(hr) ? hr : E_FAIL;
    }
    if (code != GetKodSprawozdania()) {
      text = "Kod formularza jest niezgodny z kodem sprawozdania.";
      return E_FAIL;
    }
    const std::string stored = GetReferenceNumber();
    if (!stored.empty() && stored != number) {
      text = "Numer referencyjny importowanego poświadczenia jest różny od numeru wpisanego.";
      return E_FAIL;
    }
    if (FAILED(hr = CheckUpoDigest(doc, number, text))) return hr;
    // The question asked before the file was chosen could not weigh it: a receipt that names the signed file
    // is not given up for one that names none, on this road as on the fetch's.
    std::vector<std::string> named;
    if (HeldUpoNamesDocument(number) && (FAILED(ReadUpoDigests(doc, named)) || named.empty())) {
      text = HeldUpoText(number) +
             " Zapisane poświadczenie wskazuje podpisane e-Sprawozdanie, a importowane nie "
             "wskazuje dokumentu.";
      return S_FALSE;
    }
    hr = StoreUpoDocument(doc, 1);
    if (FAILED(hr)) {
      text = "Dane poświadczenia odbioru nie zostały zaimportowane";
      return hr;
    }
    text = "Zaimportowano dane poświadczenia odbioru z pliku " + name;
    // A note in the log: the step's own answer is the one returned.
    (void)WriteLogText(text);
    if (stored.empty()) {
      hr = SetField(L"sfw_NrReferencyjny", _variant_t(_com_util::FromUtf8(number).c_str()));
      if (FAILED(hr)) return hr;
      // A note in the log: the step's own answer is the one returned.
      (void)WriteLogText("Wprowadzono nr referencyjny z importowanego poświadczenia: " + number);
    }
    return S_OK;
  });
}
