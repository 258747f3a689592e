// Sending the signed statement, its reference number and package.
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <chrono>
#include <cstdio>
#include <thread>

#include "framework/objects/object_lock.h"
#include "framework/objects/owner_connection.h"
#include "framework/objects/pel_message.h"
#include "morfalon/file_tools.h"
#include "platform/base/fault_point.h"
#include "platform/base/held_folder.h"
#include "platform/com/comdef.h"
#include "platform/mfc/filedlg.h"
#include "platform/mfc/mfc.h"
#include "platform/mfc/oledate.h"
#include "printing/printouts.h"
#include "sending/sending.h"
#include "sending/sending_dlgs.h"
#include "sending/sending_files.h"
#include "statement/stored_checks.h"
#include "statement/temp_xml_file.h"

CTempZipFile::CTempZipFile() { m_bOwned = CreateOwnTempFile(".zip", m_strFileName); }

namespace {

// The files of one sending lie, once its package is recorded, in a folder of the run's own named by the
// package's digest, held while the run lives: a send beside it (another copy of the database on this
// workstation) keeps to its own, and a run killed after that leaves them where the next send of the statement
// looks, which takes the package the gateway may hold from there and removes them.
std::string SendingFolderPrefix(const std::wstring& digest) { return "esf_wysylka_" + _com_util::ToUtf8(digest) + "_"; }
constexpr const char* kSignedName = "/podpisany.xml";
constexpr const char* kUnsignedName = "/niepodpisany.xml";
constexpr const char* kPackageName = "/paczka.zip";

// Moves a temporary file of the sending into the sending's folder.
template <class TempFile>
[[nodiscard]] bool MoveToSendingName(TempFile& file, const std::string& name) {
  if (!file.m_bOwned || std::rename(file.m_strFileName.c_str(), name.c_str()) != 0) return false;
  file.m_strFileName = name;
  return true;
}

void RemoveSendingFiles(const std::wstring& digest) {
  // What the runs of the package that ended left: gone or not, the next send makes its own.
  RemoveEndedFolders(OwnTempFolder(), SendingFolderPrefix(digest));
}

// The package a run of the digest that ended left, when it is a file of this user's own (another's could have
// been put in its place in a shared temporary folder); the newest of several; empty when there is none.
std::string LeftPackage(const std::wstring& digest) {
  for (const std::string& folder : EndedFolders(OwnTempFolder(), SendingFolderPrefix(digest))) {
    const std::string path = folder + kPackageName;
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid()) return path;
  }
  return "";
}

}  // namespace

CTempZipFile::~CTempZipFile() { RemoveOwnTempFile(m_bOwned ? m_strFileName : std::string()); }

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
    std::string why;
    hr = signedFile.m_bOwned ? ExportFieldToFile(L"sfw_XMLPodpisany", signedFile.m_strFileName, &why) : E_FAIL;
    if (FAILED(hr)) {
      text = SaveFailureText("Nie udało się zapisać pliku e-Sprawozdania.", signedFile.m_strFileName, why);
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
    // The package and its digest are stored before it goes: a send that dies after the gateway took it
    // leaves what the next send asks the gateway about, on whichever workstation it runs, and its files under
    // that digest's names.
    CComPtr<IEsfSendingStatus> status;
    CComBSTR digest;
    HeldFolder sendingFiles;
    hr = connector->QueryInterface(IID_IEsfSendingStatus, reinterpret_cast<void**>(&status));
    if (SUCCEEDED(hr))
      hr = status->PackageDigest(CComBSTR(_com_util::FromUtf8(signedFile.m_strFileName).c_str()), &digest);
    const std::wstring recorded = digest.m_str ? std::wstring(digest.m_str, digest.Length()) : L"";
    if (SUCCEEDED(hr)) {
      if (!sendingFiles.Make(OwnTempFolder(), SendingFolderPrefix(recorded)) ||
          !MoveToSendingName(signedFile, sendingFiles.Path() + kSignedName) ||
          !MoveToSendingName(unsignedFile, sendingFiles.Path() + kUnsignedName) ||
          !MoveToSendingName(package, sendingFiles.Path() + kPackageName)) {
        text = "Nie udało się zapisać pliku e-Sprawozdania.";
        return E_FAIL;
      }
      hr = status->WritePackage(CComBSTR(_com_util::FromUtf8(signedFile.m_strFileName).c_str()),
                                CComBSTR(_com_util::FromUtf8(unsignedFile.m_strFileName).c_str()),
                                CComBSTR(_com_util::FromUtf8(package.m_strFileName).c_str()));
      if (FAILED(hr)) {
        text = FailureText("Wysyłanie e-Sprawozdania nie powiodło się.");
        return hr;
      }
      hr = StoreFile(L"sfw_PaczkaWysylana", package.m_strFileName, kMaxArchiveBytes);
    }
    if (SUCCEEDED(hr)) hr = SetField(L"sfw_SkrotWysylki", _variant_t(recorded.c_str()));
    if (SUCCEEDED(hr)) hr = SaveAndReopen();
    if (FAILED(hr)) {
      text = FailureText("Nie udało się zapisać danych wysyłki.");
      return hr;
    }
    EsfFaultPoint("send:recorded");
    // The reopened row is the one whose signed statement was exported above: what goes is what is kept.
    assert(HasFieldData(L"sfw_XMLPodpisany"));
    // Held here past its lease, the sending may have been settled by another meanwhile (the gateway asked, and
    // the signed statement freed to change): a package no longer recorded as on its way does not go.
    LONG statement = 0;
    hr = GetFieldLong(L"sfw_IdNaglowka", &statement);
    _ConnectionPtr connection = VktOwnerConnection(owner_);
    if (FAILED(hr) || !connection) {
      text = "e-Sprawozdanie nie zostało wysłane: dane jego wysyłki zmienił w tym czasie inny użytkownik.";
      return FAILED(hr) ? hr : E_FAIL;
    }
    if (!StoredRecordedSending(connection, statement, recorded)) {
      const std::wstring finished = StoredReferenceNumber(connection, statement);
      text = finished.empty()
                 ? "e-Sprawozdanie nie zostało wysłane: dane jego wysyłki zmienił w tym czasie inny użytkownik."
                 : "e-Sprawozdanie nie zostało wysłane: jego wysyłkę dokończył w tym czasie inny proces. Numer "
                   "referencyjny wysyłki: " +
                       _com_util::ToUtf8(finished) + ".";
      return E_FAIL;
    }
    CComBSTR referenceNo;
    // From here on the gateway may hold the package, whether or not its answer arrives: it stays stored (and
    // its file for the next send on this workstation) until the sending is stored with it.
    package.m_bOwned = false;
    hr = status->SendPackage(CComBSTR(_com_util::FromUtf8(package.m_strFileName).c_str()), &referenceNo);
    if (FAILED(hr)) {
      // Unanswered, the package is left for the next send of the statement, in the folder this run lets go.
      sendingFiles.Keep();
      text = FailureText("Wysyłanie e-Sprawozdania nie powiodło się.");
      return hr;
    }
    EsfFaultPoint("send:answered");
    const std::wstring number = referenceNo.m_str ? std::wstring(referenceNo.m_str, referenceNo.Length()) : L"";
    if (hr == S_FALSE) return StoreFiledBefore(number, recorded, text);
    // This very package filed before (sent again after "Usuń dane wysyłki"): it was sent when the gateway filed
    // it, as its receipt says. A connector that does not tell leaves the time of this answer.
    DATE filedAt = 0;
    if (CComQIPtr<IEsfFiledPackage> filed(connector); filed && filed->FiledBefore(&filedAt) != S_OK) filedAt = 0;
    // The sending has reached the gateway: its number goes to the log first, so that it is not lost
    // when it cannot be stored.
    // A note in the log: the step's own answer is the one returned.
    (void)WriteLogText("Numer referencyjny wysyłki: " + _com_util::ToUtf8(number));
    const HRESULT stored = StoreSendResult(number, filedAt);
    hr = StoreArchive(package.m_strFileName);
    // Until the sending is stored whole, the package that went waits in its folder for the next run of the
    // statement on this workstation: the next send or receipt request takes it as the archive.
    if (FAILED(stored)) {
      sendingFiles.Keep();
      text = "Nie udało się zapisać numeru referencyjnego " + _com_util::ToUtf8(number) + ".";
      // A note in the log: the step's own answer is the one returned.
      (void)WriteLogText(text);
      return stored;
    }
    if (FAILED(hr)) {
      sendingFiles.Keep();
      return hr;
    }
    hr = FetchUpoCore(text);
    const HRESULT kept = KeepAnsweredSending(number, recorded, text);
    if (FAILED(kept)) sendingFiles.Keep();
    return FAILED(kept) ? kept : hr;
  });
}

HRESULT CCoSprawozdanieWysylka::KeepAnsweredSending(const std::wstring& number, const std::wstring& digest,
                                                    std::string& text) {
  // Another's write transaction holds the database for a while: the save is tried again, within this sending's
  // lease less two renewals that the wait may have kept from being written. Any other failure is tried once more
  // (one that passes), before the number is kept alone.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kLockLeaseSeconds - 2 * kLockRenewSeconds);
  const auto store = [&](std::string& why) {
    for (bool again = true;;) {
      const HRESULT hr = StoreSentPackage(digest, why);
      if (SUCCEEDED(hr)) return hr;
      if (hr != VKT_E_DBBUSY && hr != DB_E_ABORTLIMITREACHED) {
        if (!again) return hr;
        again = false;
        continue;
      }
      if (std::chrono::steady_clock::now() >= until) return hr;
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
  };
  std::string why;
  HRESULT hr = store(why);
  if (SUCCEEDED(hr)) return hr;
  // The database takes no more now (a file-size limit, the wait over): the number is kept, with the package's
  // digest, so that the statement shows as sent; the package waits in its file on this workstation, and with the
  // receipt for the next receipt request, which takes it as the archive.
  const std::string n = _com_util::ToUtf8(number);
  if (SUCCEEDED(hr = SetField(L"sfw_SkrotWysylki", _variant_t(digest.c_str()))) &&
      SUCCEEDED(hr = SetFieldNull(L"sfw_PaczkaZip")) && SUCCEEDED(hr = SetFieldNull(L"sfw_Upo")) &&
      SUCCEEDED(hr = SetFieldNull(L"sfw_UpoData")) && SUCCEEDED(hr = SetFieldNull(L"sfw_UpoZrodlo")) &&
      SUCCEEDED(hr = SetField(L"sfw_Status", _variant_t(LONG(esfSent)))))
    hr = SaveAndReopen();
  if (FAILED(hr)) {
    text = "Bramka przyjęła e-Sprawozdanie pod numerem referencyjnym " + n +
           ", ale baza danych nie przyjęła teraz danych wysyłki: następna wysyłka zapisze ten numer bez ponownego "
           "wysyłania.";
    return hr;
  }
  text = "Bramka przyjęła e-Sprawozdanie pod numerem referencyjnym " + n +
         ". Baza danych przyjęła teraz tylko ten numer: archiwum wysyłki zostanie zapisane przy pobraniu "
         "poświadczenia odbioru.";
  // A note in the log: the step's own answer is the one returned.
  (void)WriteLogText(text);
  return E_FAIL;
}

HRESULT CCoSprawozdanieWysylka::TakeKeptArchive(std::string& text) {
  // Only the package this statement's own sending sent, kept with its number when the archive could not be: in
  // the database, or in its file on this workstation.
  std::string pending;
  HRESULT hr = GetFieldString(L"sfw_SkrotWysylki", &pending);
  if (FAILED(hr)) return hr;
  if (pending.empty() || HasFieldData(L"sfw_PaczkaZip") || !SentUnder(GetReferenceNumber())) return S_FALSE;
  const std::wstring digest = _com_util::FromUtf8(pending);
  _variant_t went;
  if (HasFieldData(L"sfw_PaczkaWysylana")) {
    hr = GetFieldVariant(L"sfw_PaczkaWysylana", &went);
  } else {
    const std::string left = LeftPackage(digest);
    hr = left.empty() ? S_FALSE : ReadFileToSafeArray(left, kMaxArchiveBytes, went);
  }
  if (hr != S_OK) return hr;
  if (SUCCEEDED(hr)) hr = SetField(L"sfw_PaczkaZip", went);
  if (SUCCEEDED(hr) && HasFieldData(L"sfw_PaczkaWysylana")) hr = SetFieldNull(L"sfw_PaczkaWysylana");
  if (SUCCEEDED(hr)) hr = SetFieldNull(L"sfw_SkrotWysylki");
  if (SUCCEEDED(hr)) hr = StoreSentPackage(digest, text);
  return FAILED(hr) ? hr : S_OK;
}

HRESULT CCoSprawozdanieWysylka::StoreSendResult(const std::wstring& referenceNo, DATE sent) {
  HRESULT hr = SetField(L"sfw_NrReferencyjny", _variant_t(referenceNo.c_str()));
  if (SUCCEEDED(hr))
    hr = SetField(L"sfw_WyslanyData", _variant_t(sent != 0 ? sent : DATE(COleDateTime::GetCurrentTime()), VT_DATE));
  if (SUCCEEDED(hr)) hr = SetField(L"sfw_Status", _variant_t(LONG(esfSent)));
  // The package's answer is stored with it: nothing is on its way any more.
  if (SUCCEEDED(hr)) hr = SetFieldNull(L"sfw_SkrotWysylki");
  if (SUCCEEDED(hr) && HasFieldData(L"sfw_PaczkaWysylana")) hr = SetFieldNull(L"sfw_PaczkaWysylana");
  return FAILED(hr) ? hr : S_OK;
}

HRESULT CCoSprawozdanieWysylka::StoreFiledBefore(const std::wstring& number, const std::wstring& digest,
                                                 std::string& text) {
  const std::string n = _com_util::ToUtf8(number);
  // The gateway files a signed statement once: its number is the statement's, so that it is not sent again,
  // but the package just made is not what was filed under it, and the day it was filed is not known here.
  HRESULT hr = SetField(L"sfw_NrReferencyjny", _variant_t(number.c_str()));
  if (SUCCEEDED(hr)) hr = SetField(L"sfw_Status", _variant_t(LONG(esfSent)));
  if (SUCCEEDED(hr)) hr = SetFieldNull(L"sfw_SkrotWysylki");
  if (SUCCEEDED(hr) && HasFieldData(L"sfw_PaczkaWysylana")) hr = SetFieldNull(L"sfw_PaczkaWysylana");
  if (FAILED(hr)) {
    text = "Nie udało się zapisać numeru referencyjnego " + n + ".";
    // A note in the log: the step's own answer is the one returned.
    (void)WriteLogText(text);
    return hr;
  }
  text = "Bramka przyjęła już to podpisane e-Sprawozdanie pod numerem referencyjnym " + n +
         ", wysłane wcześniej z innymi dokumentami. Dokumenty wybrane teraz nie zostały wysłane, a archiwum "
         "tamtej wysyłki nie jest zapisane.";
  // A note in the log: the step's own answer is the one returned.
  (void)WriteLogText(text);
  hr = StoreSentPackage(digest, text);
  return FAILED(hr) ? hr : E_FAIL;
}

HRESULT CCoSprawozdanieWysylka::ResumeSending(const std::wstring& digest, std::string& text) {
  CComPtr<IEsfConnector> connector;
  HRESULT hr = CreateConnector(connector, this);
  if (FAILED(hr)) return hr;
  CComPtr<IEsfSendingStatus> status;
  hr = connector->QueryInterface(IID_IEsfSendingStatus, reinterpret_cast<void**>(&status));
  // The recorded package is the statement's only while it was made of the signed file stored now: one
  // signed again since (its signatures removed, the statement changed and signed anew) is another.
  std::wstring current;
  if (SUCCEEDED(hr)) hr = StoredSignedDigest(status, current);
  // The package it sent, as a sending stores it: the one stored before it went or, recorded without it, the
  // file the run that sent it left on this workstation.
  _variant_t kept;
  if (SUCCEEDED(hr) && HasFieldData(L"sfw_PaczkaWysylana"))
    hr = GetFieldVariant(L"sfw_PaczkaWysylana", &kept);  // unread, it would go with the record the number replaces
  if (SUCCEEDED(hr) && kept.vt == VT_EMPTY) {
    const std::string left = LeftPackage(digest);
    // A left file that cannot be read is no package kept: the number is taken without an archive.
    if (!left.empty() && FAILED(ReadFileToSafeArray(left, kMaxArchiveBytes, kept))) kept.Clear();
  }
  // Which package the gateway filed, and when: only the one filed is kept as the sending's archive. A connector
  // that cannot tell answers by the statement's digest alone, its package taken as the one filed.
  CComQIPtr<IEsfFiledPackage> filings(connector);
  CComBSTR referenceNo;
  DATE filedAt = 0;
  if (SUCCEEDED(hr))
    hr = filings ? filings->FindFiledPackage(CComBSTR(digest.c_str()), kept, &referenceNo, &filedAt)
                 : status->FindSending(CComBSTR(digest.c_str()), &referenceNo);
  if (FAILED(hr)) {
    text = FailureText("Nie udało się sprawdzić, czy bramka przyjęła wcześniejszą wysyłkę e-Sprawozdania.");
    return hr;
  }
  const std::wstring number = referenceNo.m_str ? std::wstring(referenceNo.m_str, referenceNo.Length()) : L"";
  const bool same = digest == current;
  if (number.empty() || !same) {
    // A note in the log: the step's own answer is the one returned.
    (void)WriteLogText(number.empty()
                           ? "Bramka nie przyjęła wcześniejszej wysyłki e-Sprawozdania."
                           : "Bramka przyjęła wcześniejszą wysyłkę e-Sprawozdania podpisanego przed jego "
                             "ostatnią zmianą. Numer referencyjny tamtej wysyłki: " +
                                 _com_util::ToUtf8(number) + ". Wysyłane jest e-Sprawozdanie w obecnej postaci.");
    RemoveSendingFiles(digest);
    return S_FALSE;
  }
  // Filed with another package (sent before with other documents): the one recorded never went.
  if (hr == S_FALSE) return StoreFiledBefore(number, digest, text);
  // A note in the log: the step's own answer is the one returned.
  (void)WriteLogText("Bramka przyjęła wcześniejszą wysyłkę. Numer referencyjny wysyłki: " + _com_util::ToUtf8(number));
  hr = StoreSendResult(number, filedAt);
  if (FAILED(hr)) {
    text = "Nie udało się zapisać numeru referencyjnego " + _com_util::ToUtf8(number) + ".";
    // A note in the log: the step's own answer is the one returned.
    (void)WriteLogText(text);
    return hr;
  }
  if (kept.vt != VT_EMPTY && FAILED(hr = SetField(L"sfw_PaczkaZip", kept))) return hr;
  if (kept.vt == VT_EMPTY) {
    // The number is stored all the same, so that the statement is not filed twice; the sending is not
    // whole without what went.
    text =
        "Nie zachowało się archiwum wcześniejszej wysyłki. Numer referencyjny wysyłki: " + _com_util::ToUtf8(number) +
        ".";
    // A note in the log: the step's own answer is the one returned.
    (void)WriteLogText(text);
    hr = StoreSentPackage(digest, text);
    return FAILED(hr) ? hr : E_FAIL;
  }
  hr = StoreSentPackage(digest, text);
  if (FAILED(hr)) return hr;
  return FetchUpoCore(text);
}

HRESULT CCoSprawozdanieWysylka::SettleRecordedSending(std::string& text, SettleFor what) {
  BeginAction();
  std::string pending;
  HRESULT hr = GetFieldString(L"sfw_SkrotWysylki", &pending);
  if (FAILED(hr)) return hr;  // unread, a package the gateway holds could be signed over
  if (pending.empty() || HasFieldData(L"sfw_NrReferencyjny")) return S_OK;
  ProgressEnd done{this};
  const std::wstring digest = _com_util::FromUtf8(pending);
  std::string said;
  hr = ResumeSending(digest, said);
  if (hr == S_FALSE) {
    // Nothing of it went: the record goes with its files, and the signed statement is free to change.
    hr = SetFieldNull(L"sfw_SkrotWysylki");
    if (SUCCEEDED(hr) && HasFieldData(L"sfw_PaczkaWysylana")) hr = SetFieldNull(L"sfw_PaczkaWysylana");
    if (SUCCEEDED(hr)) hr = StoreSentPackage(digest, text);
    return FAILED(hr) ? hr : S_OK;
  }
  // The gateway filed it (its filing is the statement's sending now) or cannot be asked: what it holds, or may
  // hold, stays as it went.
  const std::string number = GetReferenceNumber();
  if (number.empty()) {
    static const char* const kWaits[] = {
        " Podpisanego e-Sprawozdania nie można zmienić, dopóki nie wiadomo, czy bramka je przyjęła.",
        " Numeru referencyjnego nie można wpisać, dopóki nie wiadomo, czy bramka przyjęła wysłane e-Sprawozdanie.",
        (" Poświadczenia odbioru nie można zaimportować, dopóki nie wiadomo, czy bramka przyjęła wysłane "
         "e-Sprawozdanie.")};
    text = (said.empty() ? std::string("Nie udało się sprawdzić, czy bramka przyjęła wcześniejszą wysyłkę.") : said) +
           kWaits[int(what)];
    return FAILED(hr) ? hr : E_FAIL;
  }
  // A number or receipt taken now is weighed against the filing found; what ResumeSending said of its archive
  // or receipt is in the log.
  if (what != SettleFor::kSignatures) return S_OK;
  text = "e-Sprawozdanie zostało wysłane wcześniej pod numerem referencyjnym " + number +
         ": jego podpisów nie można już zmienić." + (said.empty() ? std::string() : "\n" + said);
  return FAILED(hr) ? hr : E_FAIL;
}

HRESULT CCoSprawozdanieWysylka::StoreSentPackage(const std::wstring& digest, std::string& text) {
  const HRESULT hr = SaveAndReopen();
  if (FAILED(hr)) {
    text = FailureText("Nie udało się zapisać danych wysyłki.");
    return hr;
  }
  // Stored with its sending: the files of the package are needed no more.
  RemoveSendingFiles(digest);
  return S_OK;
}

HRESULT CCoSprawozdanieWysylka::StoreArchive(const std::string& path) {
  return StoreFile(L"sfw_PaczkaZip", path, kMaxArchiveBytes);
}

HRESULT CCoSprawozdanieWysylka::EnterReferenceNumber(std::string& text, CWnd* parent) {
  // A sending recorded as on its way is settled with the gateway before a number is typed over it: the number
  // the gateway filed it under is the statement's.
  const bool recorded = HasRecordedSending();
  HRESULT hr = SettleRecordedSending(text, SettleFor::kNumber);
  if (FAILED(hr)) return hr;
  text.clear();
  const std::string stored = GetReferenceNumber();
  CSprawozdanieNrRefDlg dialog(parent);
  dialog.m_strNumer = stored.c_str();
  // The number the gateway just gave for the package recorded as on its way is the one its filing stands under: no
  // other is typed over it.
  if (recorded && !stored.empty()) dialog.m_strNumerBramki = stored.c_str();
  if (dialog.DoModal() != IDOK) return S_FALSE;
  const std::string number = dialog.m_strNumer.str();
  if (number == stored) return S_FALSE;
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
  // The sending's date is of the number the sending stored: a number typed in place of it is no sending's.
  if (FAILED(hr = SetFieldNull(L"sfw_WyslanyData"))) return hr;
  text = "Wprowadzono nr referencyjny: " + number;
  hr = WriteLogText(text);
  return FAILED(hr) ? hr : S_OK;
}

HRESULT CCoSprawozdanieWysylka::DeleteSendingData() {
  // A statement filed under a number may be signed anew once its sending data are gone, and sent again it is filed
  // a second time: the question names the filing that stands.
  const std::string number = GetReferenceNumber();
  const std::string filed = number.empty() ? std::string()
                                           : "e-Sprawozdanie zostało złożone pod numerem referencyjnym " + number +
                                                 ". Po usunięciu danych wysyłki i zmianie podpisów wysłane ponownie "
                                                 "zostanie złożone drugi raz.\n";
  if (AfxMessageBox(
          (filed + "Czy na pewno chcesz usunąć numer referencyjny, potwierdzenie odbioru i archiwum wysyłki?").c_str(),
          MB_YESNO | (filed.empty() ? 0 : MB_ICONWARNING)) != IDYES)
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
  std::string chosen, why;
  const HRESULT hr =
      SaveFieldAs(L"sfw_PaczkaZip", "zip", "eSPR_" + GetStatementName(), "Plik ZIP (*.zip)|*.zip||", chosen, &why);
  if (hr == S_FALSE) return S_FALSE;
  if (FAILED(hr)) {
    text = SaveFailureText("Nie udało się zapisać archiwum wysyłki.", chosen, why);
    return hr;
  }
  text = "Wyeksportowano archiwum wysyłki do pliku " + FileTools::FileNameFromPath(chosen);
  // A note in the log: the step's own answer is the one returned.
  (void)WriteLogText(text);
  return S_OK;
}
