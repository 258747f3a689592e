// Sending the signed statement, its reference number and package.
#include <cassert>

#include "morfalon/file_tools.h"
#include "platform/base/fault_point.h"
#include "platform/com/comdef.h"
#include "platform/mfc/filedlg.h"
#include "platform/mfc/mfc.h"
#include "platform/mfc/oledate.h"
#include "printing/printouts.h"
#include "sending/sending.h"
#include "sending/sending_dlgs.h"
#include "sending/sending_files.h"
#include "statement/temp_xml_file.h"

CTempZipFile::CTempZipFile() { m_bOwned = CreateOwnTempFile(".zip", m_strFileName); }

CTempZipFile::~CTempZipFile() {
  if (m_bOwned && !m_strFileName.empty()) unlink(m_strFileName.c_str());
}

[[nodiscard]] HRESULT CreateDocumentsRecordset(_RecordsetPtr& rs) {
  return CreateMemoryRecordset(
      rs, {{L"Id", adInteger, 0}, {L"Typ", adInteger, 0}, {L"TypOpis", adVarChar, 260}, {L"Plik", adVarChar, 260}});
}

HRESULT CCoSprawozdanieWysylka::GetDocumentsRecordset(_RecordsetPtr& rs) {
  HRESULT hr = S_OK;
  if (!documents_) hr = CreateDocumentsRecordset(documents_);
  rs = documents_;
  return hr;
}

HRESULT CCoSprawozdanieWysylka::Send(std::string& text, CWnd* parent) {
  BeginAction();
  ProgressEnd done{this};
  return VktComCall([&]() -> HRESULT {
    // A send that died after recording its package: the gateway is asked first, so that the statement
    // is not filed twice.
    std::string pending;
    const HRESULT read = GetFieldString(L"sfw_SkrotWysylki", &pending);
    if (FAILED(read)) return read;  // unread, a recorded package could be sent a second time
    if (!pending.empty() && !HasFieldData(L"sfw_NrReferencyjny")) {
      const HRESULT resumed = ResumeSending(_com_util::FromUtf8(pending), text);
      if (resumed != S_FALSE) return resumed;
    }
    _RecordsetPtr documents;
    HRESULT hr = GetDocumentsRecordset(documents);
    if (FAILED(hr)) return hr;
    CSprawozdanieWyslijDlg choice(parent);
    choice.m_rsDocuments = documents;
    if (choice.DoModal() != IDOK) return S_FALSE;
    std::wstring certificate;
    hr = ChooseCertificate(certificate, text);
    if (FAILED(hr)) return hr;
    CWaitCursor wait;
    CTempXmlFile signedFile, unsignedFile;
    hr = signedFile.m_bOwned ? ExportFieldToFile(L"sfw_XMLPodpisany", signedFile.m_strFileName) : E_FAIL;
    if (FAILED(hr)) {
      text = "Nie udało się zapisać pliku e-Sprawozdania.";
      return hr;
    }
    hr = GenerateTempStatement(unsignedFile, text);
    if (FAILED(hr)) return hr;
    CComPtr<IEsfConnector> connector;
    hr = CreateConnector(connector, this, &certificate);
    if (FAILED(hr)) {
      text = FailureText("Wysyłanie e-Sprawozdania nie powiodło się.");
      return hr;
    }
    if (documents->GetRecordCount() > 0) {
      for (documents->MoveFirst(); !documents->GetadoEOF(); documents->MoveNext()) {
        const _variant_t type = documents->GetCollect(_variant_t(L"Typ"));
        const _variant_t path = documents->GetCollect(_variant_t(L"Plik"));
        const std::wstring file = path.vt == VT_BSTR && path.bstrVal ? path.bstrVal : L"";
        // A document the connector cannot take would go missing from the sending unnoticed.
        hr = connector->AddAttachment(type.vt == VT_I4 ? type.lVal : 0, CComBSTR(file.c_str()));
        if (FAILED(hr)) {
          text = "Nie udało się dołączyć do wysyłki dokumentu " + _com_util::ToUtf8(file) + ".";
          // A note in the log: the step's own answer is the one returned.
          (void)WriteLogText(text);
          return hr;
        }
      }
    }
    CTempZipFile package;
    if (!package.m_bOwned) {
      text = "Nie udało się zapisać pliku e-Sprawozdania.";
      return E_FAIL;
    }
    // The package's digest is stored before it goes: a send that dies after the gateway took it leaves
    // what the next send asks the gateway about.
    const CComBSTR signedPath(_com_util::FromUtf8(signedFile.m_strFileName).c_str());
    CComPtr<IEsfSendingStatus> status;
    CComBSTR digest;
    hr = connector->QueryInterface(IID_IEsfSendingStatus, reinterpret_cast<void**>(&status));
    if (SUCCEEDED(hr)) hr = status->PackageDigest(signedPath, &digest);
    if (SUCCEEDED(hr)) hr = SetField(L"sfw_SkrotWysylki", _variant_t(digest.m_str ? digest.m_str : L""));
    if (SUCCEEDED(hr)) hr = SaveAndReopen();
    if (FAILED(hr)) {
      text = FailureText("Nie udało się zapisać danych wysyłki.");
      return hr;
    }
    EsfFaultPoint("send:recorded");
    // The reopened row is the one whose signed statement was exported above: what goes is what is kept.
    assert(HasFieldData(L"sfw_XMLPodpisany"));
    CComBSTR referenceNo;
    CComBSTR packagePath(_com_util::FromUtf8(package.m_strFileName).c_str());
    hr = connector->SendFile(signedPath, CComBSTR(_com_util::FromUtf8(unsignedFile.m_strFileName).c_str()),
                             &packagePath.m_str, &referenceNo);
    if (FAILED(hr)) {
      text = FailureText("Wysyłanie e-Sprawozdania nie powiodło się.");
      return hr;
    }
    EsfFaultPoint("send:answered");
    const std::wstring number = referenceNo.m_str ? std::wstring(referenceNo.m_str, referenceNo.Length()) : L"";
    // The sending has reached the gateway: its number goes to the log first, so that it is not lost
    // when it cannot be stored.
    // A note in the log: the step's own answer is the one returned.
    (void)WriteLogText("Numer referencyjny wysyłki: " + _com_util::ToUtf8(number));
    const HRESULT stored = StoreSendResult(number);
    hr = StoreArchive(package.m_strFileName);
    if (FAILED(stored)) {
      text = "Nie udało się zapisać numeru referencyjnego " + _com_util::ToUtf8(number) + ".";
      // A note in the log: the step's own answer is the one returned.
      (void)WriteLogText(text);
      return stored;
    }
    if (FAILED(hr)) return hr;
    return FetchUpoCore(text);
  });
}

HRESULT CCoSprawozdanieWysylka::StoreSendResult(const std::wstring& referenceNo) {
  HRESULT hr = SetField(L"sfw_NrReferencyjny", _variant_t(referenceNo.c_str()));
  if (SUCCEEDED(hr)) hr = SetField(L"sfw_WyslanyData", _variant_t(DATE(COleDateTime::GetCurrentTime()), VT_DATE));
  if (SUCCEEDED(hr)) hr = SetField(L"sfw_Status", _variant_t(LONG(esfSent)));
  // The package's answer is stored with it: nothing is on its way any more.
  if (SUCCEEDED(hr)) hr = SetFieldNull(L"sfw_SkrotWysylki");
  return FAILED(hr) ? hr : S_OK;
}

HRESULT CCoSprawozdanieWysylka::ResumeSending(const std::wstring& digest, std::string& text) {
  CComPtr<IEsfConnector> connector;
  HRESULT hr = CreateConnector(connector, this);
  if (FAILED(hr)) return hr;
  CComPtr<IEsfSendingStatus> status;
  hr = connector->QueryInterface(IID_IEsfSendingStatus, reinterpret_cast<void**>(&status));
  CComBSTR referenceNo;
  if (SUCCEEDED(hr)) hr = status->FindSending(CComBSTR(digest.c_str()), &referenceNo);
  if (FAILED(hr)) {
    text = FailureText("Nie udało się sprawdzić, czy bramka przyjęła wcześniejszą wysyłkę e-Sprawozdania.");
    return hr;
  }
  if (hr == S_FALSE) {
    // A note in the log: the step's own answer is the one returned.
    (void)WriteLogText("Bramka nie przyjęła wcześniejszej wysyłki e-Sprawozdania.");
    return S_FALSE;
  }
  const std::wstring number = referenceNo.m_str ? std::wstring(referenceNo.m_str, referenceNo.Length()) : L"";
  // A note in the log: the step's own answer is the one returned.
  (void)WriteLogText("Bramka przyjęła wcześniejszą wysyłkę. Numer referencyjny wysyłki: " + _com_util::ToUtf8(number));
  hr = StoreSendResult(number);
  if (FAILED(hr)) {
    text = "Nie udało się zapisać numeru referencyjnego " + _com_util::ToUtf8(number) + ".";
    // A note in the log: the step's own answer is the one returned.
    (void)WriteLogText(text);
    return hr;
  }
  return FetchUpoCore(text);
}

HRESULT CCoSprawozdanieWysylka::StoreArchive(const std::string& path) { return StoreFile(L"sfw_PaczkaZip", path); }

HRESULT CCoSprawozdanieWysylka::EnterReferenceNumber(std::string& text, CWnd* parent) {
  const std::string stored = GetReferenceNumber();
  CSprawozdanieNrRefDlg dialog(parent);
  dialog.m_strNumer = stored.c_str();
  if (dialog.DoModal() != IDOK) return S_FALSE;
  const std::string number = dialog.m_strNumer.str();
  if (number == stored) return S_FALSE;
  HRESULT hr = S_OK;
  if (HasFieldData(L"sfw_Upo")) {
    if (AfxMessageBox("Pobrano już poświadczenie odbioru.\nZmiana numeru referencyjnego usunie istniejące "
                      "poświadczenie.\nCzy zapisać nowy numer referencyjny?",
                      MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
      return S_FALSE;
    if (FAILED(hr = SetFieldNull(L"sfw_Upo"))) return hr;
    if (FAILED(hr = WriteLogText("Usunięto poświadczenie odbioru."))) return hr;
    const LONG status = HasFieldData(L"sfw_PaczkaZip")      ? esfSent
                        : HasFieldData(L"sfw_XMLPodpisany") ? esfSigned
                                                            : esfNotSigned;
    if (FAILED(hr = SetField(L"sfw_Status", _variant_t(status)))) return hr;
  }
  if (FAILED(hr = SetField(L"sfw_NrReferencyjny", _variant_t(_com_util::FromUtf8(number).c_str())))) return hr;
  text = "Wprowadzono nr referencyjny: " + number;
  hr = WriteLogText(text);
  return FAILED(hr) ? hr : S_OK;
}

HRESULT CCoSprawozdanieWysylka::DeleteSendingData() {
  if (AfxMessageBox("Czy na pewno chcesz usunąć numer referencyjny, potwierdzenie odbioru i archiwum wysyłki?",
                    MB_YESNO) != IDYES)
    return S_FALSE;
  HRESULT hr = SetField(L"sfw_Status", _variant_t(LONG(HasFieldData(L"sfw_XMLPodpisany") ? esfSigned : esfNotSigned)));
  if (FAILED(hr)) return hr;
  if (HasFieldData(L"sfw_NrReferencyjny")) {
    if (FAILED(hr = SetField(L"sfw_NrReferencyjny", _variant_t(L"")))) return hr;
    if (FAILED(hr = WriteLogText("Usunięto numer referencyjny."))) return hr;
  }
  if (FAILED(hr = SetFieldNull(L"sfw_WyslanyData"))) return hr;
  if (HasFieldData(L"sfw_Upo")) {
    if (FAILED(hr = SetFieldNull(L"sfw_Upo"))) return hr;
    if (FAILED(hr = WriteLogText("Usunięto poświadczenie odbioru."))) return hr;
  }
  if (FAILED(hr = SetFieldNull(L"sfw_UpoData"))) return hr;
  if (FAILED(hr = SetFieldNull(L"sfw_UpoZrodlo"))) return hr;
  if (HasFieldData(L"sfw_PaczkaZip")) {
    if (FAILED(hr = SetFieldNull(L"sfw_PaczkaZip"))) return hr;
    if (FAILED(hr = WriteLogText("Usunięto archiwum wysyłki."))) return hr;
  }
  return S_OK;
}

HRESULT CCoSprawozdanieWysylka::ExportArchive(std::string& text) {
  if (!HasFieldData(L"sfw_PaczkaZip")) {
    text = "Nie ma zapisanego archiwum wysyłki.";
    return S_FALSE;
  }
  std::string chosen;
  const HRESULT hr =
      SaveFieldAs(L"sfw_PaczkaZip", "zip", "eSPR_" + GetStatementName(), "Plik ZIP (*.zip)|*.zip||", chosen);
  if (hr == S_FALSE) return S_FALSE;
  if (FAILED(hr)) {
    text = SaveFailureText("Nie udało się zapisać archiwum wysyłki.", chosen);
    return hr;
  }
  text = "Wyeksportowano archiwum wysyłki do pliku " + FileTools::FileNameFromPath(chosen);
  // A note in the log: the step's own answer is the one returned.
  (void)WriteLogText(text);
  return S_OK;
}
