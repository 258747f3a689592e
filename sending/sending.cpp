/*
 * Holds the electronic sending of one statement as a main row plus log rows, and supplies the
 * dialogs, status texts and file steps around it. Creating or loading the row takes two snapshots:
 * the state shown to others and the statement's approval. The first decides after a save whether a
 * change is announced, the second whether a signed document may be stored. Statement data is not
 * kept here but read through a header object loaded on demand. Work done by a connector reports
 * back through the log and progress methods, which reach a window only while the sending dialog is
 * open.
 */
#include "sending/sending.h"

#include <fcntl.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <fstream>
#include <functional>
#include <iterator>
#include <string_view>

#include "framework/objects/owner_connection.h"
#include "morfalon/file_tools.h"
#include "morfalon/vkt_messages.h"
#include "platform/ado/ado.h"
#include "platform/com/comdef.h"
#include "platform/com/variant_util.h"
#include "platform/mfc/filedlg.h"
#include "platform/mfc/mfc.h"
#include "platform/mfc/oledate.h"
#include "printing/printouts.h"
#include "sending/sending_dlgs.h"
#include "sending/sending_files.h"
#include "statement/header.h"
#include "statement/stored_checks.h"
#include "statement/temp_xml_file.h"

namespace {

// Shared by the sent date and the receipt date so that both read alike; "godz." is copied
// literally into the text.
const char kDateTimeFormat[] = "%d-%m-%Y godz. %H:%M:%S";

}  // namespace

// The positions matter: GetRecordset(0) is the sending row, while 1 is the log in GetRecordset,
// AddDetailRowEx and ClearRecordset. Log rows belong to their sending through sfwl_IdWysylki. The
// array length is repeated in the constructor's SetDescriptors call, so a new set has to change
// both.
VKT_RECORDSET_DESC CCoSprawozdanieWysylka::kSets[2] = {
    {0, VKT_SET_MAIN, 0, L"Wysylka", L"es_WysylkaElektroniczna", L"sfw_Id", L"", L"*", L"", 0, 0},
    {1, VKT_SET_DETAIL, 0, L"WysylkaLog", L"es_WysylkaElektronicznaLog", L"sfwl_Id", L"sfwl_IdWysylki", L"*", L"", 0,
     1},
};

CCoSprawozdanieWysylka::CCoSprawozdanieWysylka() {
  // Setters of the object's own fields: each takes any value.
  (void)SetObjectType(ESF_OBJECT_TYPE_SENDING);
  (void)SetDescriptors(kSets, 2);
  // A save is announced as its statement's change, and only when it changed what the statement's row shows
  // (OnSaveCommitted): a save that stored nothing new (a refused import, the log alone) is no change.
  (void)SuppressRefresh();
}

CCoSprawozdanieWysylka::~CCoSprawozdanieWysylka() = default;

// ---- framework hooks -----------------------------------------------------------------------------
HRESULT CCoSprawozdanieWysylka::CanShowDialog(LONG /*mode*/) {
  // The right asked for depends on signingMode_, so Podpis has to set the flag before the dialog
  // is requested; without it the right to send is checked.
  return VktComCall([&]() -> HRESULT {
    return CheckRightId(GetInstance(), signingMode_ ? ESF_RIGHT_SIGN : ESF_RIGHT_SEND, &IID_IVktItemView);
  });
}

// Picks the signing or the sending dialog by signingMode_. Only the sending dialog is remembered
// in window_, so log rows written during signing are stored without a window refresh.
LONG CCoSprawozdanieWysylka::ShowDialog(HWND parent) {
  if (signingMode_) {
    // The flag serves one opening: it is cleared before the modal loop, so a dialog opened on this
    // object from inside it is taken as a sending one.
    signingMode_ = false;
    CSprawozdaniePodpisDlg dialog(this, CWnd::FromHandle(parent));
    return LONG(dialog.DoModal());
  }
  CSprawozdanieWysylkaDlg dialog(this, CWnd::FromHandle(parent));
  window_ = &dialog;
  const LONG answer = LONG(dialog.DoModal());
  // The dialog lives on this stack frame, so the pointer must not outlast the modal loop; the log
  // and progress methods test it for null.
  window_ = nullptr;
  return answer;
}

// The context is the statement's id and must be a VT_I4; any other type is refused before a field
// is touched. The empty reference number stored here counts as no data in HasFieldData, so a new
// row is not taken as sent.
HRESULT CCoSprawozdanieWysylka::InitNewRecord(VARIANT context) {
  if (context.vt != VT_I4) return E_INVALIDARG;
  return VktComCall([&]() -> HRESULT {
    HRESULT hr = SetFieldValue(L"sfw_IdNaglowka", context);
    if (SUCCEEDED(hr)) hr = SetField(L"sfw_NrReferencyjny", _variant_t(L""));
    if (SUCCEEDED(hr)) hr = SetField(L"sfw_Status", _variant_t(LONG(esfNotSigned)));
    if (FAILED(hr)) return hr;
    // Taken after the starting values are set, so that saving the untouched new row is not
    // announced as a change.
    announced_ = ShownState();
    return ReadApproval();
  });
}

HRESULT CCoSprawozdanieWysylka::OnAfterLoad(VARIANT /*id*/) {
  return VktComCall([&]() -> HRESULT {
    // The loaded row is the baseline: OnSaveCommitted announces only what differs from it.
    announced_ = ShownState();
    return ReadApproval();
  });
}

// Remembers the approval the statement has now, for OnRecordsWritten to compare with the one
// stored at save time. It has to run whenever a row is created or loaded, or a signed document
// would be weighed against an outdated approval.
HRESULT CCoSprawozdanieWysylka::ReadApproval() {
  LONG statement = 0;
  const HRESULT hr = GetFieldLong(L"sfw_IdNaglowka", &statement);
  if (FAILED(hr)) return hr;
  _ConnectionPtr connection = VktOwnerConnection(owner_);
  if (!connection) return E_POINTER;
  approvalRead_ = StoredApproval(connection, statement);
  return S_OK;
}

// Last check of a save, made after the base class has done its part: a failure returned here
// refuses what was written. It reads the database again rather than trusting what this object
// loaded.
HRESULT CCoSprawozdanieWysylka::OnRecordsWritten() {
  VKT_MANAGE_STATE();
  HRESULT hr = CComVktObject::OnRecordsWritten();
  if (FAILED(hr)) return hr;
  LONG statement = 0;
  hr = GetFieldLong(L"sfw_IdNaglowka", &statement);
  if (FAILED(hr)) return hr;
  return VktComCall([&]() -> HRESULT {
    _ConnectionPtr connection = VktOwnerConnection(owner_);
    if (!connection) return E_POINTER;
    // Another user's sending of the statement was stored since this one was made; or the statement was
    // withdrawn (or deleted, or approved anew) since it was read: a signature stored now would sign
    // another statement than the one stored.
    if (StoredSendingCount(connection, statement) != 1) return HR(0x80040E38);
    // The status written says what the row holds: a signed or sent statement its signed document, none before
    // it is signed, a received one its receipt.
    assert(StatusAgreesWithRow());
    // Only a row with a signed document depends on the approval; an unsigned one may be saved
    // after the approval has changed.
    if (HasFieldData(L"sfw_XMLPodpisany")) {
      const std::wstring approval = StoredApproval(connection, statement);
      // The empty case is tested apart: a statement unapproved both at load and now would give two
      // equal empty texts and pass the comparison.
      if (approval.empty() || approval != approvalRead_) return HR(0x80040E38);
    }
    return S_OK;
  });
}

// Any one sign is enough. A row still marked esfSigned but holding a reference number counts as
// sent, because the number alone proves it.
bool CCoSprawozdanieWysylka::IsSent() {
  LONG status = esfNotSigned;
  // Unread, the status is "not sent"; the package, when kept, says so all the same.
  (void)GetFieldLong(L"sfw_Status", &status);
  return HasFieldData(L"sfw_PaczkaZip") || HasFieldData(L"sfw_NrReferencyjny") || status >= esfSent;
}

// Its call in OnRecordsWritten stands inside an assert, which NDEBUG removes, so it must stay free
// of side effects. An unread or unknown status counts as disagreement.
bool CCoSprawozdanieWysylka::StatusAgreesWithRow() {
  LONG status = -1;
  if (FAILED(GetFieldLong(L"sfw_Status", &status))) return false;
  const bool isSigned = HasFieldData(L"sfw_XMLPodpisany");
  switch (status) {
    case esfNotSigned:
      return !isSigned;
    case esfSigned:
    case esfSent:
      return isSigned;
    case esfReceipt:
      return HasFieldData(L"sfw_Upo");
    // A rejected sending makes no promise about the signed document or the receipt, so any
    // contents agree with it.
    case esfRejected:
      return true;
    default:
      return false;
  }
}

HRESULT CCoSprawozdanieWysylka::OnSaveCommitted() {
  VKT_MANAGE_STATE();
  return VktComCall([&]() -> HRESULT {
    const std::string now = ShownState();
    if (now == announced_) return S_OK;
    // Updated before the notice goes out, so one change is announced once, even if the notice
    // fails; the next save is compared with this state.
    announced_ = now;
    LONG statement = 0;
    const HRESULT hr = GetFieldLong(L"sfw_IdNaglowka", &statement);
    if (FAILED(hr)) return hr;
    const CComPtr<IVktInstance> instance = GetInstance();
    // The change is stored; a list that misses the notice shows it at its next refresh.
    if (instance) (void)instance->RefreshAllServices(CLSID_CoSprawozdanieFinHeader, rhtPostEdit, _variant_t(statement));
    return S_OK;
  });
}

// Builds a text for comparing two moments of the row, one part per column, each ended by a bar:
// status 2 with number ABC begins "2|ABC|". Documents enter as size and hash, which avoids keeping
// copies of them. The hash is std::hash, so the text is good only within the running program and
// must not be stored.
std::string CCoSprawozdanieWysylka::ShownState() {
  std::string state;
  for (const wchar_t* column : {L"sfw_Status", L"sfw_NrReferencyjny", L"sfw_XMLPodpisany", L"sfw_Upo"}) {
    _variant_t value;
    // One unreadable column empties the whole text rather than leaving a partial state that looks
    // like a real one.
    if (FAILED(GetFieldVariant(column, &value))) return std::string();
    const BYTE* data = nullptr;
    size_t size = 0;
    // Bytes are tried first; other values are turned into text. A value that is neither adds just
    // its bar, which keeps the later columns in their places.
    if (SUCCEEDED(ReadByteArrayVariant(&value, &data, &size)))
      state +=
          std::to_string(size) + "#" +
          std::to_string(std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(data), size)));
    else if (SUCCEEDED(VariantChangeType(&value, &value, 0, VT_BSTR)))
      state += _com_util::ToUtf8(value.bstrVal ? value.bstrVal : L"");
    state += '|';
  }
  return state;
}

// ---- ISprawozdanieWysylka ------------------------------------------------------------------------
HRESULT CCoSprawozdanieWysylka::Podpis(IVktWnd* pWnd, IVktInstance* pInstance) {
  VKT_MANAGE_STATE();
  signingMode_ = true;
  const HRESULT hr = EditInDialog(pWnd, pInstance);
  // Needed besides the reset in ShowDialog: when the dialog is never reached, for example because
  // the right is refused, the flag would otherwise turn the next opening into a signing.
  signingMode_ = false;
  return hr;
}

HRESULT CCoSprawozdanieWysylka::Eksportuj() {
  VKT_MANAGE_STATE();
  std::string text;
  const HRESULT hr = ExportSigned(text);
  // The caller reports the failure from the error information: without it the report has no words.
  if (FAILED(hr) && !text.empty())
    return ComSetErrorInfo(hr, _com_util::FromUtf8(text).c_str(), IID_ISprawozdanieWysylka);
  return hr;
}

// ---- the log sink --------------------------------------------------------------------------------
HRESULT CCoSprawozdanieWysylka::WriteLog(BSTR text) {
  VKT_MANAGE_STATE();
  return WriteLogText(_com_util::ToUtf8(text));
}

// Stores one log row per line of the text, all with the same time. "a\r\nb\n\nc" gives four rows:
// "a", "b", an empty one and "c"; a line end at the very end adds no row, and an empty text adds
// none at all.
HRESULT CCoSprawozdanieWysylka::WriteLogText(const std::string& text) {
  return VktComCall([&]() -> HRESULT {
    const DATE now = COleDateTime::GetCurrentTime();
    _RecordsetPtr log = GetRecordset(1);
    // Keeps the whole text, uncut and with its line breaks, for FailureText. An empty text leaves
    // the previous one in place.
    if (!text.empty()) lastLog_ = text;
    std::wstring rest = _com_util::FromUtf8(text);
    while (!rest.empty()) {
      std::wstring line;
      const size_t lf = rest.find(L'\n');
      if (lf == std::wstring::npos) {
        line.swap(rest);
      } else {
        // Only the CR of a CR LF pair goes with the line end; a bare LF keeps the line whole.
        line = rest.substr(0, lf > 0 && rest[lf - 1] == L'\r' ? lf - 1 : lf);
        // Removing the line before its row is added is what ends the loop even when adding fails.
        rest.erase(0, lf + 1);
      }
      VARIANT id;
      VariantInit(&id);
      const HRESULT hr = AddDetailRowEx(1, &id);
      VariantClear(&id);
      // A line that gets no row is dropped and the next one tried; the log does not fail the
      // operation it describes.
      if (FAILED(hr)) continue;
      // The recordset may not have existed before the first row was added, so it is asked for
      // again. The writes below go to its current row, which must be the one just added.
      if (!log) log = GetRecordset(1);
      log->PutCollect(_variant_t(L"sfwl_Data"), _variant_t(now, VT_DATE));
      log->PutCollect(_variant_t(L"sfwl_Opis"), _variant_t(line.substr(0, 1000).c_str()));
    }
    if (window_) window_->RefreshLog();
    return S_OK;
  });
}

HRESULT CCoSprawozdanieWysylka::ShowOperation(BSTR text) {
  VKT_MANAGE_STATE();
  // Without an open sending dialog this and the progress methods do nothing and still succeed, so
  // the same operation can run with or without a window.
  if (window_) window_->ShowOperation(_com_util::ToUtf8(text));
  return S_OK;
}

HRESULT CCoSprawozdanieWysylka::BeginProgress(long count) {
  VKT_MANAGE_STATE();
  if (window_) window_->BeginProgress(count);
  return S_OK;
}

HRESULT CCoSprawozdanieWysylka::SetProgress(long position) {
  VKT_MANAGE_STATE();
  if (window_) window_->SetProgressPos(position);
  return S_OK;
}

void CCoSprawozdanieWysylka::HideProgress() {
  if (window_) window_->HideProgress();
}

// Prefers the last text logged to the caller's general one. CreateConnector makes this object the
// connector's log, so a reason the connector logs through WriteLog becomes the message shown.
std::string CCoSprawozdanieWysylka::FailureText(const char* defaultText) const {
  return lastLog_.empty() ? std::string(defaultText) : lastLog_;
}

// ---- support operations --------------------------------------------------------------------------
HRESULT CCoSprawozdanieWysylka::SaveAndReopen() {
  HRESULT hr = Save();
  if (FAILED(hr)) return hr;
  return BeginEdit();
}

// Tells a filled column from an empty one for texts, documents and plain values alike. Null, an
// empty string and a zero-length byte array all count as no data.
bool CCoSprawozdanieWysylka::HasFieldData(const wchar_t* column) {
  try {
    _RecordsetPtr row = GetRecordset(0);
    if (!row || row->GetBOF() || row->GetadoEOF()) return false;
    FieldPtr field = row->GetFields()->GetItem(_variant_t(column));
    const _variant_t value = field->GetValue();
    if (value.vt == VT_NULL || value.vt == VT_EMPTY) return false;
    if (value.vt == VT_BSTR) return SysStringLen(value.bstrVal) > 0;
    if (value.vt == (VT_ARRAY | VT_UI1)) {
      const BYTE* data = nullptr;
      size_t size = 0;
      return SUCCEEDED(ReadByteArrayVariant(&value, &data, &size)) && size > 0;
    }
    // For other types the size decides, not the value: a number that is 0 still counts as data.
    return field->GetActualSize() > 0;
  } catch (const _com_error&) {
    // The row is the one loaded, held in memory: only a column the sending row does not have can fail,
    // and a column it does not have holds no data.
    return false;
  }
}

// Creates and loads a new header object on each call, so the answer reflects the statement as
// stored at that moment, at the price of a load. The caller's pointer holds its own reference.
HRESULT CCoSprawozdanieWysylka::LoadHeader(CComPtr<ISprawozdanieFinHeader>& header) {
  return VktComCall([&]() -> HRESULT {
    LONG id = 0;
    HRESULT hr = GetFieldLong(L"sfw_IdNaglowka", &id);
    if (FAILED(hr)) return hr;
    CComPtr<IVktItem> item;
    hr = CoCreateInstance(CLSID_CoSprawozdanieFinHeader, nullptr, CLSCTX_ALL, IID_IVktItem,
                          reinterpret_cast<void**>(&item));
    if (FAILED(hr)) return hr;
    if (!item) return E_POINTER;
    hr = item->Load(GetDataFactory(), _variant_t(id));
    if (FAILED(hr)) return hr;
    return item->QueryInterface(IID_ISprawozdanieFinHeader, reinterpret_cast<void**>(&header));
  });
}

HRESULT CCoSprawozdanieWysylka::LoadHeaderInfo() {
  CComPtr<ISprawozdanieFinHeader> header;
  HRESULT hr = LoadHeader(header);
  if (FAILED(hr)) return hr;
  CComBSTR name;
  LONG kind = 0;
  _variant_t from, to;
  if (FAILED(hr = header->get_Nazwa(&name)) || FAILED(hr = header->get_Typ(&kind)) ||
      FAILED(hr = header->get_OkresOd(&from)) || FAILED(hr = header->get_OkresDo(&to)))
    return hr;
  // The members change only once all four values are read, so a failure leaves the earlier set
  // whole instead of mixing two readings.
  name_ = _com_util::ToUtf8(name.m_str ? name.m_str : L"");
  kind_ = kind;
  periodFrom_ = from;
  periodTo_ = to;
  return S_OK;
}

// The name is read once and then kept; while it is empty each call loads the header again.
std::string CCoSprawozdanieWysylka::GetStatementName() {
  if (name_.empty()) (void)LoadHeaderInfo();  // an unread header has no name: the window shows none
  return name_;
}

// Reloads the header each time, unlike the name, and thereby refreshes the kept name too. A date
// that cannot be converted leaves its side of the dash empty.
std::string CCoSprawozdanieWysylka::GetPeriodText() {
  if (FAILED(LoadHeaderInfo())) return std::string();
  auto day = [](const _variant_t& v) {
    _variant_t date;
    if (FAILED(VariantChangeType(&date, &v, 0, VT_DATE))) return std::string();
    return COleDateTime(date.date).Format("%d-%m-%Y").str();
  };
  return day(periodFrom_) + " - " + day(periodTo_);
}

// The flag, not the text, marks the code as read, so an empty code is also kept. After a failure
// nothing is marked and the next call tries again; ImportUpo then finds no match, since it refuses
// an empty code in the receipt.
std::string CCoSprawozdanieWysylka::GetKodSprawozdania() {
  if (kodRead_) return kod_;
  CComPtr<ISprawozdanieFinHeader> header;
  CComBSTR kod;
  if (SUCCEEDED(LoadHeader(header)) && SUCCEEDED(header->get_KodSprawozdania(&kod))) {
    kod_ = _com_util::ToUtf8(kod.m_str ? kod.m_str : L"");
    kodRead_ = true;
  }
  return kod_;
}

std::string CCoSprawozdanieWysylka::StatusText(LONG status) {
  switch (status) {
    case esfNotSigned:
      return "niepodpisane";
    case esfSigned:
      return "podpisane";
    case esfSent:
      return "wysłane bez potwierdzenia";
    case esfReceipt:
      return "poświadczenie odbioru";
    case esfRejected:
      return "odrzucone";
    default:
      return std::string();
  }
}

std::string CCoSprawozdanieWysylka::GetStatusText() {
  // Starts at a value outside the known statuses, so that a field left unset gives no text instead
  // of a wrong one.
  LONG status = -1;
  if (FAILED(GetFieldLong(L"sfw_Status", &status))) return std::string();
  return StatusText(status);
}

std::string CCoSprawozdanieWysylka::GetReferenceNumber() {
  std::string number;
  (void)GetFieldString(L"sfw_NrReferencyjny", &number);  // unread, the statement has no number to show
  return number;
}

std::string CCoSprawozdanieWysylka::GetSentDateText() {
  _variant_t value;
  if (FAILED(GetFieldVariant(L"sfw_WyslanyData", &value)) || value.vt != VT_DATE) return std::string();
  return COleDateTime(value.date).Format(kDateTimeFormat).str();
}

std::string CCoSprawozdanieWysylka::GetUpoText() {
  if (!HasFieldData(L"sfw_Upo")) return std::string();
  std::string text;
  _variant_t source, date;
  // The values are those StoreUpoDocument writes: 0 for a fetched receipt, 1 for one imported from
  // a file. With any other source only the date is shown.
  if (SUCCEEDED(GetFieldVariant(L"sfw_UpoZrodlo", &source)) && source.vt == VT_I4)
    text = source.lVal == 0 ? "odebrane " : source.lVal == 1 ? "zaimportowane " : "";
  if (SUCCEEDED(GetFieldVariant(L"sfw_UpoData", &date)) && date.vt == VT_DATE)
    text += COleDateTime(date.date).Format(kDateTimeFormat).str();
  return text;
}

HRESULT CCoSprawozdanieWysylka::GenerateXmlFile(const std::string& path) {
  // Progress shown to the person: one that cannot be shown leaves the operation to go on unseen.
  (void)ShowOperation(CComBSTR(L"Generowanie pliku e-Sprawozdania..."));
  CComPtr<ISprawozdanieFinHeader> header;
  const HRESULT hr = LoadHeader(header);
  if (FAILED(hr)) return hr;
  return header->GenerujPlik(CComBSTR(_com_util::FromUtf8(path).c_str()));
}

// Produces the statement in memory, where GenerateXmlFile writes it to a path. The text is set
// only on failure, so the caller's text survives a success.
HRESULT CCoSprawozdanieWysylka::GenerateStatement(_variant_t& bytes, std::string& text) {
  // Progress shown to the person: one that cannot be shown leaves the operation to go on unseen.
  (void)ShowOperation(CComBSTR(L"Generowanie pliku e-Sprawozdania..."));
  CComPtr<ISprawozdanieFinHeader> header;
  HRESULT hr = LoadHeader(header);
  CComPtr<ISprawozdanieFinDane> data;
  if (SUCCEEDED(hr)) hr = header->QueryInterface(IID_ISprawozdanieFinDane, reinterpret_cast<void**>(&data));
  if (SUCCEEDED(hr)) hr = data->GenerujDane(&bytes);
  if (FAILED(hr)) text = "Nie udało się wygenerować pliku e-Sprawozdania.";
  return hr;
}

// The header's data interface does the checking and may give a reason, which is added to the
// message after a colon; without one the message ends with a full stop.
HRESULT CCoSprawozdanieWysylka::CheckStatementSchemas(_variant_t& bytes, std::string& text) {
  CComPtr<ISprawozdanieFinHeader> header;
  HRESULT hr = LoadHeader(header);
  CComPtr<ISprawozdanieFinDane> data;
  if (SUCCEEDED(hr)) hr = header->QueryInterface(IID_ISprawozdanieFinDane, reinterpret_cast<void**>(&data));
  CComBSTR reason;
  if (SUCCEEDED(hr)) hr = data->SprawdzDane(&bytes, &reason);
  if (FAILED(hr))
    text = "e-Sprawozdanie nie jest zgodne ze schematem swojego formularza" +
           (reason ? ": " + _com_util::ToUtf8(std::wstring(reason.m_str, reason.Length())) : std::string("."));
  return hr;
}

// A temporary file that could not be obtained is reported like a failed generation, but with no
// reason, since no call was made that could have left one.
HRESULT CCoSprawozdanieWysylka::GenerateTempStatement(const CTempXmlFile& file, std::string& text) {
  const HRESULT hr = file.m_bOwned ? GenerateXmlFile(file.m_strFileName) : E_FAIL;
  if (FAILED(hr)) {
    // Why the file could not be written (a full disk) is said with it.
    const std::string why = file.m_bOwned ? CGetErrorInfo(hr, nullptr, IID_NULL).Description().str() : std::string();
    // The reason is added only when it begins with the words about a file that cannot be written.
    // The test is on the wording itself, so changing that message where it is made would silently
    // drop it here.
    text = "Nie udało się wygenerować pliku e-Sprawozdania." +
           (why.rfind("Nie można zapisać pliku", 0) == 0 ? "\n" + why : std::string());
  }
  return hr;
}

// The log is not empty afterwards: it holds the line saying that it was cleared. Declining returns
// S_FALSE and changes nothing.
HRESULT CCoSprawozdanieWysylka::DeleteLog() {
  if (AfxMessageBox("Czy na pewno usunąć wszystkie opisy operacji \nzwiązanych z wysyłką elektroniczną?",
                    MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
    return S_FALSE;
  HRESULT hr = ClearRecordset(1);
  if (FAILED(hr)) return hr;
  hr = WriteLogText("Usunięto wszystkie opisy operacji związanych z wysyłką elektroniczną.");
  return FAILED(hr) ? hr : S_OK;
}

// ---- files ---------------------------------------------------------------------------------------
HRESULT CCoSprawozdanieWysylka::StoreFile(const wchar_t* column, const std::string& path, size_t maxBytes) {
  _variant_t bytes;
  HRESULT hr = ReadFileToSafeArray(path, maxBytes, bytes);
  // The field is set only after a complete read, so a missing or unreadable file leaves the stored
  // document as it was.
  if (FAILED(hr)) return hr;
  return SetFieldValue(column, bytes);
}

HRESULT CCoSprawozdanieWysylka::ExportFieldToFile(const wchar_t* column, const std::string& path, std::string* why) {
  _variant_t value;
  const HRESULT hr = GetFieldVariant(column, &value);
  return FAILED(hr) ? hr : WriteVariantToFile(value, path, why);
}

HRESULT CCoSprawozdanieWysylka::SaveFieldAs(const wchar_t* column, const char* ext, const std::string& name,
                                            const char* filter, std::string& chosen, std::string* why) {
  // The proposed name is built from the statement's own name in ExportUpo, so it passes through
  // ClearFileName before the dialog gets it.
  CFileDialog dialog(FALSE, ext, FileTools::ClearFileName(name).c_str(), 0x800006, filter);
  if (dialog.DoModal() != IDOK) return S_FALSE;
  // Set before the write, so that the caller can name the file in its message when the write
  // fails; after a cancelled dialog it stays untouched.
  chosen = dialog.GetPathName().str();
  return ExportFieldToFile(column, chosen, why);
}

// Builds an ADO recordset that lives in memory alone, with the given columns and no connection
// behind it. The caller's recordset is replaced only when the new one is open.
[[nodiscard]] HRESULT CreateMemoryRecordset(_RecordsetPtr& rs, std::initializer_list<MemoryField> fields) {
  return VktComCall([&]() -> HRESULT {
    _RecordsetPtr created;
    HRESULT hr = created.CreateInstance(CLSID_AdoRecordset);
    if (FAILED(hr)) return hr;
    // A recordset without a connection needs the client cursor, and its columns must be appended
    // before Open, as ADO does not accept new ones on an open recordset.
    created->PutCursorLocation(adUseClient);
    FieldsPtr columns = created->GetFields();
    for (const MemoryField& field : fields) columns->Append(field.name, field.type, field.size, adFldUnspecified);
    created->Open(_variant_t(), _variant_t(), adOpenStatic, adLockOptimistic, adCmdUnknown);
    // The old recordset is closed only now, so a failure while building the new one leaves the
    // caller with a usable one.
    if (rs && rs->GetState() == adStateOpen) rs->Close();
    rs = created;
    return S_OK;
  });
}

// Sets up a connector in fixed order: the certificate, if one is given, then the log that receives
// its messages. A null certificate skips that step, as the receipt operations do.
[[nodiscard]] HRESULT CreateConnector(CComPtr<IEsfConnector>& connector, IJpkConnectorLog* log,
                                      const std::wstring* certificate) {
  // What the connector is made for (signing, reading or checking signatures of a statement of megabytes)
  // takes its tree and copies: the pages the connections keep of what they read make room for them first.
  AdoReleaseCachedPages();
  HRESULT hr = CreateRunningObject(CLSID_CoEsfConnector, IID_IEsfConnector, reinterpret_cast<void**>(&connector));
  if (SUCCEEDED(hr) && certificate) hr = connector->SetCertificate(CComBSTR(certificate->c_str()), nullptr);
  if (SUCCEEDED(hr)) hr = connector->SetLog(log);
  // A connector that is only partly set up is let go, so on failure the caller holds none and
  // cannot use one without its certificate or log.
  if (FAILED(hr)) connector.Release();
  return hr;
}
