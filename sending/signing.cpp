// Signing and the signatures of the stored statement.
#include <cassert>
#include <cstring>

#include "framework/dialogs/object_dlg.h"
#include "morfalon/file_tools.h"
#include "morfalon/vkt_messages.h"
#include "platform/base/large_block.h"
#include "platform/com/comdef.h"
#include "platform/mfc/filedlg.h"
#include "platform/mfc/mfc.h"
#include "printing/printouts.h"
#include "sending/sending.h"
#include "sending/sending_dlgs.h"
#include "sending/sending_files.h"
#include "statement/temp_xml_file.h"
#include "statement/xml_document.h"

// Zaufany: "Tak" when the signer's certificate chains to an authority the connector is told to trust,
// "Nie" otherwise: a signature by an unknown signer tells nothing of who signed. Wazny: "Tak" when the
// signature and what it references hold and its signer's certificate is fit and was valid at the signing
// time it states, whoever signed it, with the certificate's end when it has ended since; "" when nothing in
// it can check it (no certificate). The two are told apart: a valid signature of an unknown signer and a
// broken one of a trusted signer are different faults.
// Uwagi: why it is not valid and why its signer is not trusted, each when it is not, and that its certificate
// ended after it was signed. Uplyw (not shown): that last remark alone.
[[nodiscard]] HRESULT CreateSignaturesRecordset(_RecordsetPtr& rs) {
  return CreateMemoryRecordset(rs, {{L"Id", adInteger, 0},
                                    {L"SignatureId", adVarChar, 260},
                                    {L"SimpleName", adVarChar, 260},
                                    {L"SigningTime", adDate, 0},
                                    {L"Zaufany", adVarChar, 3},
                                    {L"Wazny", adVarChar, 40},
                                    {L"Uwagi", adVarChar, 800},
                                    {L"Uplyw", adVarChar, 400}});
}

namespace {

// The signers of the recordset that the connector does not trust, one per line with why ("" when none).
std::string UntrustedSigners(const _RecordsetPtr& rs) {
  std::string names;
  if (!rs || rs->GetRecordCount() < 1) return names;
  for (rs->MoveFirst(); !rs->GetadoEOF(); rs->MoveNext()) {
    if (std::wstring(_bstr_t(rs->GetCollect(_variant_t(L"Zaufany")))) == L"Tak") continue;
    const std::string why = _com_util::ToUtf8(std::wstring(_bstr_t(rs->GetCollect(_variant_t(L"Uwagi")))));
    names += "\n" + _com_util::ToUtf8(std::wstring(_bstr_t(rs->GetCollect(_variant_t(L"SimpleName"))))) +
             (why.empty() ? std::string() : ": " + why);
  }
  return names;
}

// The signatures of the recordset whose certificates ended after they were signed, one line each with what
// that means ("" when there are none).
std::string LapsedSignatures(const _RecordsetPtr& rs) {
  std::string lines;
  if (!rs || rs->GetRecordCount() < 1) return lines;
  for (rs->MoveFirst(); !rs->GetadoEOF(); rs->MoveNext()) {
    const std::wstring lapse(_bstr_t(rs->GetCollect(_variant_t(L"Uplyw"))));
    if (lapse.empty()) continue;
    const std::wstring id(_bstr_t(rs->GetCollect(_variant_t(L"SignatureId"))));
    const std::wstring name(_bstr_t(rs->GetCollect(_variant_t(L"SimpleName"))));
    lines += (lines.empty() ? "" : "\n") + _com_util::ToUtf8(L"Podpis " + id + L" (" + name + L") " + lapse);
  }
  return lines;
}

// A text cut to what a column of the signatures recordset holds, its end marked.
std::wstring Fitted(const std::wstring& text, size_t size) {
  return text.size() <= size ? text : text.substr(0, size - 1) + L"…";
}

}  // namespace

HRESULT CCoSprawozdanieWysylka::ChooseCertificate(std::wstring& certificate, std::string& text) {
  CComPtr<IWyborCertyfikatu> chooser;
  HRESULT hr = CreateRunningObject(CLSID_CoWyborCertyfikatu, IID_IWyborCertyfikatu, reinterpret_cast<void**>(&chooser));
  if (FAILED(hr)) return hr;
  CComPtr<IWyborCertyfikatuSink> sink;
  hr = CreateRunningObject(CLSID_CoWyborCertyfikatuSink, IID_IWyborCertyfikatuSink, reinterpret_cast<void**>(&sink));
  if (FAILED(hr)) return hr;
  CVktSinkAdvise advise(chooser, sink, IID_IWyborCertyfikatuEvents);
  CComBSTR id, second;
  {
    CWaitCursor wait;
    hr = chooser->WybierzCertyfikat(&id, &second);
  }
  certificate = id.m_str ? std::wstring(id.m_str, id.Length()) : std::wstring();
  if (FAILED(hr)) text = CGetErrorInfo(hr, chooser, IID_IWyborCertyfikatu).Description().str();
  return hr;
}

HRESULT CCoSprawozdanieWysylka::StoreSignedFile(const std::string& path) {
  _variant_t bytes;
  const HRESULT hr = ReadFileToSafeArray(path, kMaxImportFileBytes, bytes);
  return FAILED(hr) ? hr : StoreSignedBytes(bytes);
}

HRESULT CCoSprawozdanieWysylka::StoreSignedBytes(const _variant_t& bytes) {
  // A statement is signed, or its signed document taken in, only before it is sent: what went stays as it went.
  assert(!IsSent());
  HRESULT hr = SetFieldValue(L"sfw_XMLPodpisany", bytes);
  if (FAILED(hr)) return hr;
  hr = SetField(L"sfw_Status", _variant_t(LONG(esfSigned)));
  return FAILED(hr) ? hr : S_OK;
}

HRESULT CCoSprawozdanieWysylka::Sign(std::string& text) {
  BeginAction();
  CWaitCursor wait;
  ProgressEnd done{this};
  return VktComCall([&]() -> HRESULT {
    // A signed statement recorded as on its way is what the gateway may hold: it is not signed over unsettled.
    HRESULT hr = SettleRecordedSending(text);
    if (FAILED(hr)) return hr;
    if (FAILED(hr = RefuseChangeOfSent(text))) return hr;
    // A signed statement gets one more signature; an unsigned one is made afresh, and checked before a key is
    // asked for.
    _variant_t bytes;
    if (HasFieldData(L"sfw_XMLPodpisany")) {
      hr = GetFieldVariant(L"sfw_XMLPodpisany", &bytes);
      if (SUCCEEDED(hr) && bytes.vt != (VT_ARRAY | VT_UI1)) hr = E_FAIL;
      if (FAILED(hr)) text = "Nie udało się wygenerować pliku e-Sprawozdania.";
    } else {
      hr = GenerateStatement(bytes, text);
      // Only a statement its form's schemas take is signed: one whose stored parts no longer make it whole
      // (a part's XML lost) would be signed as it stands and refused where it is sent.
      if (SUCCEEDED(hr)) {
        StatementXml::TransientSchemaSets transient;
        hr = CheckStatementSchemas(bytes, text);
      }
    }
    if (FAILED(hr)) return hr;
    std::wstring certificate;
    hr = ChooseCertificate(certificate, text);
    if (FAILED(hr)) return hr;
    CComPtr<IEsfConnector> connector;
    hr = CreateConnector(connector, this, &certificate);
    if (FAILED(hr)) {
      text = FailureText("e-Sprawozdanie nie zostało podpisane.");
      return hr;
    }
    // The statement goes to the connector as bytes where it takes them, and those it signs are stored; one
    // that takes files only signs an owner-only file of its own.
    CComPtr<IEsfSignedData> data;
    CTempXmlFile file;
    if (SUCCEEDED(connector->QueryInterface(IID_IEsfSignedData, reinterpret_cast<void**>(&data)))) {
      hr = data->SignData(&bytes);
    } else {
      if (FAILED(hr = file.m_bOwned ? WriteVariantToFile(bytes, file.m_strFileName) : E_FAIL)) {
        text = "Nie udało się wygenerować pliku e-Sprawozdania.";
        return hr;
      }
      hr = connector->SignFile(CComBSTR(_com_util::FromUtf8(file.m_strFileName).c_str()));
    }
    if (FAILED(hr)) {
      text = FailureText("e-Sprawozdanie nie zostało podpisane.");
      return hr;
    }
    return data ? StoreSignedBytes(bytes) : StoreSignedFile(file.m_strFileName);
  });
}

HRESULT CCoSprawozdanieWysylka::ReadSignatures(_RecordsetPtr& rs, const std::string& path, const _variant_t* bytes) {
  HRESULT hr = CreateSignaturesRecordset(rs);
  if (FAILED(hr)) return hr;
  CComPtr<IEsfConnector> connector;
  hr = CreateConnector(connector, this);
  if (FAILED(hr)) return hr;
  SAFEARRAY* items = nullptr;
  CComPtr<IEsfSignedData> data;
  if (bytes && SUCCEEDED(connector->QueryInterface(IID_IEsfSignedData, reinterpret_cast<void**>(&data)))) {
    hr = data->SignatureInfoOfData(*bytes, &items);
  } else {
    // A connector that takes files only gets the bytes in a file of their own.
    CTempXmlFile copy;
    std::string file = path;
    if (bytes) {
      hr = copy.m_bOwned ? WriteVariantToFile(*bytes, copy.m_strFileName) : E_FAIL;
      if (FAILED(hr)) return hr;
      file = copy.m_strFileName;
    }
    hr = connector->SignatureInfo(CComBSTR(_com_util::FromUtf8(file).c_str()), &items);
  }
  if (FAILED(hr) || !items) return hr;
  const HRESULT result = hr;
  hr = VktComCall([&]() -> HRESULT {
    for (const SignatureItem& item : TakeSignatureItems(items)) {
      rs->AddNew();
      rs->PutCollect(_variant_t(L"Id"), _variant_t(item.index));
      // An Id longer than a signature may have is shown by its start, beside the reason it is refused.
      rs->PutCollect(_variant_t(L"SignatureId"), _variant_t(Fitted(item.id, 260).c_str()));
      // A counter-signature is shown as one, beside the signature whose value it signs.
      const std::wstring name =
          item.counterSigns.empty() ? item.name : item.name + L" – kontrasygnata podpisu " + item.counterSigns;
      rs->PutCollect(_variant_t(L"SimpleName"), _variant_t(name.substr(0, 260).c_str()));
      // A signature that gives no signing time has none to show.
      _variant_t time;
      if (item.time != 0)
        time = _variant_t(item.time, VT_DATE);
      else
        time.vt = VT_NULL;
      rs->PutCollect(_variant_t(L"SigningTime"), time);
      // A broken signature may still be by a trusted signer: the connector then gives no distrust.
      const bool trusted = item.trusted || (!item.problem.empty() && item.distrust.empty());
      rs->PutCollect(_variant_t(L"Zaufany"), _variant_t(trusted ? L"Tak" : L"Nie"));
      // One that nothing can check is neither valid nor invalid: its remark says why.
      // Valid at the signing time it states, its certificate ended since: the end is named.
      const std::wstring lapse = item.problem.empty() ? item.lapse : std::wstring();
      const std::wstring valid = !item.checked           ? L""
                                 : !item.problem.empty() ? L"Nie"
                                 : lapse.empty()         ? L"Tak"
                                                         : L"Tak (certyfikat ważny do " + item.validTo + L")";
      rs->PutCollect(_variant_t(L"Wazny"), _variant_t(Fitted(valid, 40).c_str()));
      const std::wstring validity = item.problem.empty() ? lapse : item.problem;
      const std::wstring remark = validity.empty() || item.distrust.empty()
                                      ? validity + item.distrust
                                      : L"Ważność: " + validity + L" Zaufanie: " + item.distrust;
      rs->PutCollect(_variant_t(L"Uwagi"), _variant_t(remark.substr(0, 800).c_str()));
      rs->PutCollect(_variant_t(L"Uplyw"), _variant_t(Fitted(lapse, 400).c_str()));
      rs->Update();
    }
    return S_OK;
  });
  return FAILED(hr) ? hr : result;
}

HRESULT CCoSprawozdanieWysylka::ReloadSignatures() {
  CWaitCursor wait;
  HRESULT hr = CreateSignaturesRecordset(signatures_);
  if (FAILED(hr)) return hr;
  if (!HasFieldData(L"sfw_XMLPodpisany")) return S_FALSE;
  _variant_t bytes;
  hr = GetFieldVariant(L"sfw_XMLPodpisany", &bytes);
  if (FAILED(hr)) return hr;
  if (bytes.vt != (VT_ARRAY | VT_UI1)) return E_FAIL;
  return ReadSignatures(signatures_, std::string(), &bytes);
}

HRESULT CCoSprawozdanieWysylka::GetSignaturesRecordset(_RecordsetPtr& rs, bool reload) {
  HRESULT hr = S_OK;
  if (reload)
    hr = ReloadSignatures();
  else if (!signatures_)
    hr = CreateSignaturesRecordset(signatures_);
  rs = signatures_;
  return hr;
}

HRESULT CCoSprawozdanieWysylka::ImportSigned(std::string& text) {
  BeginAction();
  // A signed statement recorded as on its way is what the gateway may hold: it is not replaced unsettled.
  if (const HRESULT hr = SettleRecordedSending(text); FAILED(hr)) return hr;
  if (const HRESULT hr = RefuseChangeOfSent(text); FAILED(hr)) return hr;
  if (HasFieldData(L"sfw_XMLPodpisany") &&
      AfxMessageBox("Sprawozdanie jest już podpisane. Import zastąpi podpisane dane. Czy chcesz kontynuować?",
                    MB_YESNO) != IDYES)
    return S_FALSE;
  CFileDialog dialog(TRUE, "xml", nullptr, 0x800006, "Plik XML (*.xml)|*.xml|Plik XAdES (*.XAdES)|*.XAdES||");
  if (dialog.DoModal() != IDOK) return S_FALSE;
  const std::string chosen = dialog.GetPathName().str();
  CWaitCursor wait;
  ProgressEnd done{this};
  return VktComCall([&]() -> HRESULT {
    // The file is read once: the bytes whose signatures are listed and checked are those stored, whatever
    // happens to the file meanwhile. A signed file is a statement with its signatures: the import's cap
    // and words hold.
    _variant_t bytes;
    int cause = 0;
    HRESULT hr = ReadFileToSafeArray(chosen, kMaxImportFileBytes, bytes, &cause);
    if (FAILED(hr)) return cause != 0 ? StatementXml::ImportFileFailure(chosen, cause, &text) : hr;
    // Its text is taken as the import takes a statement's: UTF-8, and read so whatever it declares.
    const BYTE* content = nullptr;
    size_t size = 0;
    hr = ReadByteArrayVariant(&bytes, &content, &size);
    if (FAILED(hr)) return hr;
    hr = StatementXml::CheckImportEncoding(chosen, std::string_view(reinterpret_cast<const char*>(content), size),
                                           &text);
    if (FAILED(hr)) return hr;
    // The signed file must sign the statement as it stands, and the statement satisfy its form's schemas
    // (the file less its signatures says what the statement says). The approval's digest vouches for the
    // statement it validated, so that only one changed since (or approved without a digest) compiles them.
    _variant_t statement;
    const auto makeStatement = [&]() -> HRESULT {
      HRESULT made = GenerateStatement(statement, text);
      if (SUCCEEDED(made)) {
        StatementXml::TransientSchemaSets transient;
        made = CheckStatementSchemas(statement, text);
      }
      return made;
    };
    // The very signed document stored already: taking it again would change nothing, and that is the reason,
    // unless the statement no longer holds.
    if (HasFieldData(L"sfw_XMLPodpisany")) {
      _variant_t held;
      const BYTE* heldContent = nullptr;
      size_t heldSize = 0;
      if (SUCCEEDED(GetFieldVariant(L"sfw_XMLPodpisany", &held)) &&
          SUCCEEDED(ReadByteArrayVariant(&held, &heldContent, &heldSize)) && heldSize == size &&
          (size == 0 || std::memcmp(heldContent, content, size) == 0)) {
        if (FAILED(hr = makeStatement())) return hr;
        text = "Plik " + FileTools::FileNameFromPath(chosen) +
               " jest tym samym podpisanym e-Sprawozdaniem, które jest już zapisane: nie ma czego importować.";
        return S_FALSE;
      }
    }
    _RecordsetPtr found;
    hr = ReadSignatures(found, chosen, &bytes);
    if (FAILED(hr)) {
      text = FailureText("Nie udało się odczytać podpisów z wybranego pliku.");
      return hr;
    }
    if (!found || found->GetRecordCount() < 1) {
      text = "Wybrany plik nie zawiera podpisów.";
      return S_FALSE;
    }
    // The statement is made once, after the signatures' reading has freed the file's tree, whose pages go back
    // first: held across that reading, its megabytes would lie beside both the file and its tree.
    GiveBackFreedPages();
    if (FAILED(hr = makeStatement())) return hr;
    CSprawozdaniePodpisImportDlg confirm;
    confirm.m_rsSignatures = found;
    confirm.m_strFileName = FileTools::FileNameFromPath(chosen);
    if (confirm.DoModal() != IDOK) return S_FALSE;
    CComPtr<IEsfConnector> connector;
    hr = CreateConnector(connector, this);
    if (FAILED(hr)) return hr;
    CComPtr<IEsfSignedData> data;
    if (SUCCEEDED(connector->QueryInterface(IID_IEsfSignedData, reinterpret_cast<void**>(&data)))) {
      hr = data->ValidateSignedData(bytes, statement);
    } else {
      // A connector that takes files only checks copies of its own.
      CTempXmlFile copy, unsigned_;
      hr = copy.m_bOwned && unsigned_.m_bOwned ? WriteVariantToFile(bytes, copy.m_strFileName) : E_FAIL;
      if (SUCCEEDED(hr)) hr = WriteVariantToFile(statement, unsigned_.m_strFileName);
      if (SUCCEEDED(hr))
        hr = connector->ValidateSigned(CComBSTR(_com_util::FromUtf8(copy.m_strFileName).c_str()),
                                       CComBSTR(_com_util::FromUtf8(unsigned_.m_strFileName).c_str()));
    }
    statement.Clear();
    // Signatures that hold but whose signers nobody vouches for are taken only by a person who knows it.
    const std::string untrusted = SUCCEEDED(hr) ? UntrustedSigners(found) : std::string();
    if (!untrusted.empty() &&
        AfxMessageBox(("Podpisy obejmują treść e-Sprawozdania, ale ich certyfikatów nie potwierdzają zaufani "
                       "wystawcy, więc nie wiadomo, kto je złożył:" +
                       untrusted + "\n\nCzy mimo to zaimportować plik?")
                          .c_str(),
                      MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
      return S_FALSE;
    if (SUCCEEDED(hr)) hr = StoreSignedBytes(bytes);
    if (FAILED(hr)) {
      text = FailureText("Nie udało się zaimportować pliku e-Sprawozdania.");
      return hr;
    }
    // Taken on the signing time its signer states: the person hears that its certificate has ended since.
    if (const std::string lapsed = LapsedSignatures(found); !lapsed.empty())
      AfxMessageBox(lapsed.c_str(), MB_OK | MB_ICONINFORMATION);
    return S_OK;
  });
}

std::string CCoSprawozdanieWysylka::DeleteSignaturesRefusal() {
  // Nothing to remove is said, not passed over in silence.
  if (!HasFieldData(L"sfw_XMLPodpisany")) return "Nie ma podpisanych danych sprawozdania.";
  if (HasFieldData(L"sfw_NrReferencyjny") || HasFieldData(L"sfw_PaczkaZip"))
    return "Sprawozdanie zostało wysłane: podpisów nie można usunąć.";
  return std::string();
}

HRESULT CCoSprawozdanieWysylka::RefuseChangeOfSent(std::string& text) {
  if (!IsSent()) return S_OK;
  const std::string number = GetReferenceNumber();
  text = "e-Sprawozdanie zostało wysłane" + (number.empty() ? std::string() : " pod numerem referencyjnym " + number) +
         ": jego podpisów nie można już zmienić.";
  return E_FAIL;
}

bool CCoSprawozdanieWysylka::HasRecordedSending() {
  return HasFieldData(L"sfw_SkrotWysylki") && !HasFieldData(L"sfw_NrReferencyjny");
}

HRESULT CCoSprawozdanieWysylka::DeleteSignatures() {
  if (!HasFieldData(L"sfw_XMLPodpisany")) return ESF_E_NO_SIGNED_DATA;
  // A sending recorded as on its way is settled first (SettleRecordedSending): until then the gateway may hold it.
  if (!DeleteSignaturesRefusal().empty() || HasRecordedSending()) return E_FAIL;
  if (AfxMessageBox("Czy na pewno chcesz usunąć podpisane dane?", MB_YESNO) != IDYES) return S_FALSE;
  HRESULT hr = SetField(L"sfw_Status", _variant_t(LONG(esfNotSigned)));
  if (SUCCEEDED(hr)) hr = SetFieldNull(L"sfw_XMLPodpisany");
  return FAILED(hr) ? hr : S_OK;
}

HRESULT CCoSprawozdanieWysylka::ExportSigned(std::string& text) {
  if (!HasFieldData(L"sfw_XMLPodpisany")) {
    text = "Nie ma podpisanych danych sprawozdania.";
    return ESF_E_NO_SIGNED_DATA;
  }
  std::string chosen;
  std::string why;
  const HRESULT hr =
      SaveFieldAs(L"sfw_XMLPodpisany", "xml", GetStatementName(), "Plik XML (*.xml)|*.xml||", chosen, &why);
  if (hr == S_FALSE) return S_FALSE;
  if (FAILED(hr)) {
    text = SaveFailureText("Nie udało się zapisać podpisanego sprawozdania.", chosen, why);
    return ESF_E_SIGNED_NOT_WRITTEN;
  }
  text = "Wyeksportowano podpisane sprawozdanie do pliku " + FileTools::FileNameFromPath(chosen);
  return S_OK;
}
