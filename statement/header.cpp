/*
 * Implements the header object of a financial statement: its rules for creating, copying, editing,
 * deleting and approving, and the ways its XML document leaves it. Export, signing data, file
 * writing and approval all go through BuildDocument, which takes the parts from the object's
 * loaded rows or straight from the database. Approval validates that document and keeps a digest
 * of it in the header row; Eksportuj and SprawdzDane skip the schemas while the digest matches. An
 * exported file stays provisional until Save succeeds, and OnEndEdit otherwise deletes it.
 */
#include "statement/header.h"

#include <filesystem>

#include "framework/objects/error_info.h"
#include "framework/objects/object_lock.h"
#include "morfalon/file_tools.h"
#include "morfalon/rt_instance.h"
#include "platform/ado/ado_bound.h"
#include "platform/base/clock.h"
#include "platform/base/text_util.h"
#include "platform/com/comdef.h"
#include "platform/com/variant_util.h"
#include "platform/mfc/filedlg.h"
#include "platform/mfc/mfc.h"
#include "platform/msxml/msxml.h"
#include "statement/document_digest.h"
#include "statement/element.h"
#include "statement/header_dlg.h"
#include "statement/header_print.h"
#include "statement/lock_date.h"
#include "statement/owner_connection.h"
#include "statement/row_fields.h"
#include "statement/statement_problem.h"
#include "statement/statement_xml.h"
#include "statement/stored_checks.h"
#include "statement/stored_xml.h"
#include "statement/xml_helpers.h"
#include "statement/xml_tree_io.h"

namespace {

const char kLockedText[] = "Dokument jest z okresu zablokowanego, nie można go edytować.";
const char kApprovedText[] = "Dokument jest zatwierdzony, nie można go edytować.";
const char kWarningTitle[] = "Ostrzeżenie";
// The digest of the document the approval validated, as the signed jobs generate it (its last line ended).
const wchar_t kApprovedDigest[] = L"sfn_SkrotZatwierdzony";
constexpr LONG kWarningIcon = 48;

// Sets the error information of a refusal the user must be told about and answers code.
[[nodiscard]] HRESULT Refuse(HRESULT code, const std::string& text) {
  return ReportErrorText(CLSID_CoSprawozdanieFinHeader, IID_ISprawozdanieFinHeader, code, _com_util::FromUtf8(text));
}

}  // namespace

// The position in this array is the set number used throughout: GetRecordset(0) is the header row,
// GetRecordset(1) its elements, linked by sfe_IdNaglowka. ElementRows and BuildDocument take table
// and column names from entry 1, whereas the SQL in OnRecordsDeleted and OnBeginEdit spells them
// out and must be changed along with it.
VKT_RECORDSET_DESC CCoSprawozdanieFinHeader::kSets[2] = {
    {0, VKT_SET_MAIN, 0, L"Header", L"es_SprawozdanieFinNaglowek", L"sfn_Id", L"", L"*", L"", 0, 0},
    {1, VKT_SET_DETAIL, 0, L"Element", L"es_SprawozdanieFinElement", L"sfe_Id", L"sfe_IdNaglowka", L"*", L"", 0, 1},
};

CCoSprawozdanieFinHeader::CCoSprawozdanieFinHeader() {
  // Setters of the object's own fields: each takes any value.
  (void)SetObjectType(ESF_OBJECT_TYPE_HEADER);
  (void)SetRightIds(5301, 5302, 5303, 5304, 0);
  (void)SetDescriptors(kSets, 2);
}

// Queries made here use the owner's connection, so during a save or delete they see the rows
// already changed by it.
_ConnectionPtr CCoSprawozdanieFinHeader::HostConnection() { return OwnerConnection(owner_); }

// ---- framework hooks -----------------------------------------------------------------------------
std::string CCoSprawozdanieFinHeader::GetDeleteQuestion() {
  try {
    _RecordsetPtr elements = GetSetRecordset(1);
    // BOF and EOF both true mean an empty recordset: a statement without elements gets the general
    // question.
    if (elements && !(elements->GetBOF() && elements->GetadoEOF()))
      return "Usunięcie e-Sprawozdania spowoduje usunięcie wygenerowanych elementów. Czy kontynuować?";
  } catch (const _com_error&) {
    // Without the elements the general question is asked; the deletion reads them again and reports.
  }
  return std::string();
}

// The dialog works on this object directly and is modal, so the object must stay alive until
// DoModal returns.
LONG CCoSprawozdanieFinHeader::ShowDialog(HWND parent) {
  CSprawozdanieFinHeaderDlg dialog(this, CWnd::FromHandle(parent));
  return LONG(dialog.DoModal());
}

// Sets the starting values of a new header, with the year and period taken from the host's current
// fiscal year. If there is no instance, or it does not offer IHostFiscalYear, there is no period
// to start from and the call fails. The context is not used.
HRESULT CCoSprawozdanieFinHeader::InitNewRecord(VARIANT /*context*/) {
  return VktComCall([&]() -> HRESULT {
    const CComPtr<IVktInstance> instance = GetInstance();
    if (!instance) return E_FAIL;
    CComPtr<IHostFiscalYear> year;
    if (FAILED(instance->QueryInterface(IID_IHostFiscalYear, reinterpret_cast<void**>(&year))) || !year) return E_FAIL;
    LONG yearId = 0;
    HRESULT hr = year->GetCurrentYearId(&yearId);
    if (FAILED(hr)) return hr;
    DATE first = 0, last = 0;
    hr = year->GetCurrentYearDates(&first, &last);
    if (FAILED(hr)) return hr;
    // A VT_NULL variant writes a database NULL; a default _variant_t would be VT_EMPTY.
    _variant_t null;
    null.vt = VT_NULL;
    const std::pair<const wchar_t*, _variant_t> values[] = {
        {L"sfn_Typ", _variant_t(LONG(0))},
        {L"sfn_Wariant", _variant_t(LONG(0))},
        {L"sfn_WersjaTechniczna", _variant_t(LONG(0))},
        {L"sfn_WersjaSchemy", _variant_t(L"")},
        {L"sfn_Nazwa", _variant_t(L"")},
        {L"sfn_IdRoku", _variant_t(yearId)},
        {L"sfn_OkresOd", _variant_t(first, VT_DATE)},
        {L"sfn_OkresDo", _variant_t(last, VT_DATE)},
        {L"sfn_DataZatwierdzenia", null},
        {L"sfn_Zatwierdzony", _variant_t(false)},
        {L"sfn_Wyeksportowany", _variant_t(false)},
        {L"sfn_Importowany", _variant_t(false)},
        {L"sfn_WybraneRodzaje", _variant_t(LONG(0))},
        {L"sfn_MiejsceSkladania", _variant_t(LONG(0))},
    };
    for (const auto& v : values) {
      hr = SetFieldValue(v.first, v.second);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  });
}

// Compares the chosen structure version with the one valid today and asks for consent when they
// differ. S_OK means go on, E_FAIL means the person did not answer Yes. An unknown version, or a
// day on which no version is valid, gives nothing to compare and passes without a question.
HRESULT CCoSprawozdanieFinHeader::CheckVersionDate(LONG versionId) {
  const XmlDefWersja* chosen = nullptr;
  const XmlDefWersja* current = nullptr;
  const DATE today = EsfToday();
  for (const XmlDefWersja& v : XmlDefWersje()) {
    if (v.m_nKey == versionId) chosen = &v;
    // If the validity ranges of two versions overlap, the later one in the list counts as current.
    if (v.IsValidOn(today)) current = &v;
  }
  if (!chosen || !current || chosen->m_nKey == current->m_nKey) return S_OK;
  // Keys are taken to grow with newer versions. With key 3 chosen and key 5 current, the question
  // names the day version 5 became valid; with 5 chosen and 3 current, it names the end of version
  // 3's validity.
  const bool older = chosen->m_nKey < current->m_nKey;
  const std::string limit =
      COleDateTime(older ? current->m_dtValidFrom : current->m_dtValidTo).Format("%d.%m.%Y").str();
  const std::string question = std::string("UWAGA! Dla e-Sprawozdań finansowych sporządzonych ") +
                               (older ? "od dnia " : "przed dniem ") + limit + " roku obowiązują struktury w wersji " +
                               current->m_strName + ". Czy kontynuować sporządzenie e-Sprawozdania na wersji " +
                               chosen->m_strName + "?";
  // No is the default button, so pressing Enter without reading does not accept an unsuitable
  // version.
  return AfxMessageBox(question.c_str(), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES ? S_OK : E_FAIL;
}

// Requires a name that no other statement has. Both sides are reduced by NameKey and compared here
// rather than in SQL, so two names that differ only in what NameKey removes count as the same.
// Each refusal is also put on the error list against the name's control.
HRESULT CCoSprawozdanieFinHeader::CheckName() {
  _variant_t value;
  HRESULT hr = GetFieldVariant(L"sfn_Nazwa", &value);
  if (FAILED(hr)) return hr;
  // A null name gives an empty key and is refused just like a name NameKey reduces to nothing.
  const std::wstring key =
      value.vt == VT_BSTR ? NameKey(std::wstring_view(value.bstrVal, SysStringLen(value.bstrVal))) : std::wstring();
  if (key.empty()) {
    AddError(ESF_HEADER_PAGE, ESF_IDC_NAZWA, "Należy podać nazwę.", E_FAIL);
    return E_FAIL;
  }
  LONG self = 0;
  // A new record has no id yet, so self stays 0 and the query compares the name with the rows of
  // all other ids; an existing record leaves its own row out.
  if (editState_ != VKT_EDIT_NEW && FAILED(hr = GetFieldLong(L"sfn_Id", &self))) return hr;
  bool taken = false;
  hr = VktComCall([&]() -> HRESULT {
    // Names stored before keep their form: each is read as a person reads it.
    _RecordsetPtr names = AdoBoundQuery(
        HostConnection(), L"SELECT sfn_Nazwa FROM es_SprawozdanieFinNaglowek WHERE sfn_Id <> ?", {_variant_t(self)});
    // Stops at the first match, since one is enough to refuse the name.
    for (; !taken && !names->GetadoEOF(); names->MoveNext()) {
      const _variant_t other = names->GetCollect(_variant_t(L"sfn_Nazwa"));
      taken = other.vt == VT_BSTR && NameKey(std::wstring_view(other.bstrVal, SysStringLen(other.bstrVal))) == key;
    }
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  if (!taken) return S_OK;
  AddError(ESF_HEADER_PAGE, ESF_IDC_NAZWA, "Proszę podać unikatową nazwę pliku!", E_FAIL);
  return E_FAIL;
}

// Collects the errors of a save attempt. The name and the three required fields are all checked,
// so the person sees their problems together, and the first failure becomes the result. Failures
// to read a field and a refused version question return at once.
HRESULT CCoSprawozdanieFinHeader::ValidateObject() {
  HRESULT result = S_OK;
  // Keeps only the first failure; later ones still leave their entries on the error list.
  auto keep = [&result](HRESULT hr) {
    if (FAILED(hr) && result == S_OK) result = hr;
  };
  keep(CheckName());
  keep(RequireValue(L"sfn_Typ", ESF_HEADER_PAGE, ESF_IDC_TYP, "Należy podać typ.", 0, E_FAIL));
  keep(RequireValue(L"sfn_IdRoku", ESF_HEADER_PAGE, ESF_IDC_OKRES, "Należy wybrać okres.", 0, E_FAIL));
  keep(RequireValue(L"sfn_WersjaTechniczna", ESF_HEADER_PAGE, ESF_IDC_WERSJA, "Należy podać wersję.", 0, E_FAIL));

  bool approved = false;
  LONG version = 0;
  HRESULT hr = GetFieldBool(L"sfn_Zatwierdzony", &approved);
  if (SUCCEEDED(hr)) hr = GetFieldLong(L"sfn_WersjaTechniczna", &version);
  if (FAILED(hr)) return hr;
  // Asked only when the statement is first saved; editing an existing one does not repeat the
  // question.
  if (editState_ == VKT_EDIT_NEW && FAILED(CheckVersionDate(version))) {
    // The person's own answer, said as theirs: nothing failed.
    AddError(ESF_HEADER_PAGE, -1,
             imported_ ? "Import przerwano: na pytanie, czy kontynuować na tej wersji struktur, odpowiedziano „Nie”. "
                         "Plik nie został zaimportowany."
                       : "Nie zapisano e-Sprawozdania: na pytanie, czy kontynuować na tej wersji struktur, "
                         "odpowiedziano „Nie”.",
             E_FAIL);
    return E_FAIL;
  }
  // An unapproved statement must not have a dispatch under way, because what was signed or sent is
  // the approved document. OnRecordsWritten checks this again after the write.
  if (!approved) {
    LONG status = 0;
    hr = GetDispatchStatus(&status);
    if (FAILED(hr)) return hr;
    if (status != 0) {
      // Without an entry the dialog would refuse OK and say nothing.
      AddError(ESF_HEADER_PAGE, -1,
               "Nie można zapisać niezatwierdzonego e-Sprawozdania, które zostało już podpisane lub wysłane.",
               ESF_E_DISPATCH_STARTED);
      // Replaces an earlier failure, so the caller gets the dispatch code even if, say, the name
      // was refused too.
      result = ESF_E_DISPATCH_STARTED;
    }
  }
  return result;
}

// Copies a statement and then turns the copy into an unapproved draft: the approval date, approval
// flag, digest and export mark are reset, the name is changed and each element loses its own
// approval. The base call must come first, as it fills the rows changed here.
HRESULT CCoSprawozdanieFinHeader::NewFromSource(IVktDataFactory* owner, VARIANT sourceId) {
  VKT_MANAGE_STATE();
  // Set before the base call, so code run within that call can already tell a copy from an
  // ordinary new record.
  copy_ = true;
  HRESULT hr = CComVktObject::NewFromSource(owner, sourceId);
  if (FAILED(hr)) return hr;
  return VktComCall([&]() -> HRESULT {
    _variant_t null;
    null.vt = VT_NULL;
    HRESULT r = SetFieldValue(L"sfn_DataZatwierdzenia", null);
    if (SUCCEEDED(r)) r = SetFieldValue(L"sfn_Zatwierdzony", _variant_t(false));
    // A database of the layout before has no digest to drop.
    if (SUCCEEDED(r)) (void)SetFieldValue(kApprovedDigest, null);
    if (SUCCEEDED(r)) r = SetFieldValue(L"sfn_Wyeksportowany", _variant_t(false));
    std::wstring name;
    if (SUCCEEDED(r)) r = GetFieldStringW(L"sfn_Nazwa", &name);
    if (FAILED(r)) return r;
    // Leaves room for the three characters of the suffix: a name of 50 characters is cut to 47 and
    // ends as 50 again, while one of 10 becomes 13.
    if (name.size() > 47) name.resize(47);
    r = SetFieldText(L"sfn_Nazwa", name + L"(1)");
    if (FAILED(r)) return r;
    _RecordsetPtr elements = GetRecordset(1);
    // MoveFirst fails on an empty recordset, so a source without elements skips the loop.
    if (elements && !(elements->GetBOF() && elements->GetadoEOF())) {
      for (elements->MoveFirst(); !elements->GetadoEOF(); elements->MoveNext())
        elements->PutCollect(_variant_t(L"sfe_Zatwierdzony"), _variant_t(false));
    }
    return S_OK;
  });
}

// Answers S_OK when editing may start, S_FALSE with a message set through SetInfo when a rule
// forbids it, and a failure code when the state could not be read. The period lock is checked
// before the approval, so a statement that is both locked and approved is reported as locked.
HRESULT CCoSprawozdanieFinHeader::CanEdit() {
  VKT_MANAGE_STATE();
  return VktComCall([&]() -> HRESULT {
    COleDateTime periodEnd;
    HRESULT hr = GetFieldDate(L"sfn_OkresDo", &periodEnd);
    if (FAILED(hr)) return hr;
    const CComPtr<IVktInstance> instance = GetInstance();
    hr = CheckLockDate(instance, ESF_LOCK_DATE_CONTEXT, periodEnd);
    if (hr == ESF_E_PERIOD_LOCKED) {
      SetInfo(kWarningTitle, kLockedText, kWarningIcon);
      return S_FALSE;
    }
    // A lock date that cannot be read is a failure, not a locked period.
    if (FAILED(hr)) return hr;
    bool approved = false;
    const HRESULT read = GetFieldBool(L"sfn_Zatwierdzony", &approved);
    if (FAILED(read)) return read;
    if (approved) {
      SetInfo(kWarningTitle, kApprovedText, kWarningIcon);
      return S_FALSE;
    }
    return hr;
  });
}

// Applies the same two rules as CanEdit, but answers a refusal with an error code instead of
// S_FALSE and a message. The code for a locked period comes straight from CheckLockDate.
HRESULT CCoSprawozdanieFinHeader::CanDelete() {
  VKT_MANAGE_STATE();
  return VktComCall([&]() -> HRESULT {
    COleDateTime periodEnd;
    HRESULT hr = GetFieldDate(L"sfn_OkresDo", &periodEnd);
    if (FAILED(hr)) return hr;
    const CComPtr<IVktInstance> instance = GetInstance();
    hr = CheckLockDate(instance, ESF_LOCK_DATE_CONTEXT, periodEnd);
    if (FAILED(hr)) return hr;
    VARIANT_BOOL approved = VARIANT_FALSE;
    hr = get_StatusZatwierdzenia(&approved);
    if (FAILED(hr)) return hr;
    return approved != VARIANT_FALSE ? ESF_E_HEADER_APPROVED : S_OK;
  });
}

// Removes what hangs on the header: first its element rows, then its dispatches. The header's id
// is still read from the object's own field, although its record has just been deleted.
HRESULT CCoSprawozdanieFinHeader::OnRecordsDeleted() {
  VKT_MANAGE_STATE();
  HRESULT hr = CComVktObject::OnRecordsDeleted();
  if (FAILED(hr)) return hr;
  return VktComCall([&]() -> HRESULT {
    LONG id = 0;
    HRESULT r = GetFieldLong(L"sfn_Id", &id);
    if (FAILED(r)) return r;
    // On the delete's own connection: a delete that fails later takes the elements back with it.
    _ConnectionPtr connection = HostConnection();
    if (!connection) return E_POINTER;
    // The id is bound as a parameter, and adExecuteNoRecords tells ADO that the command returns no
    // rows.
    AdoBoundCommand(connection, L"DELETE FROM es_SprawozdanieFinElement WHERE sfe_IdNaglowka = ?", {_variant_t(id)})
        ->Execute(nullptr, nullptr, LONG(adCmdText) | LONG(adExecuteNoRecords));
    return DeleteDispatches();
  });
}

// Checks the name and the dispatch status once more after the rows are written. ValidateObject
// looked before the write, and another user may have saved the same name or started a dispatch in
// between. A failure returned here reports the conflict that the earlier check could not see.
HRESULT CCoSprawozdanieFinHeader::OnRecordsWritten() {
  VKT_MANAGE_STATE();
  HRESULT hr = CComVktObject::OnRecordsWritten();
  if (FAILED(hr)) return hr;
  return VktComCall([&]() -> HRESULT {
    LONG id = 0;
    bool approved = false;
    _variant_t name;
    HRESULT r = GetFieldLong(L"sfn_Id", &id);
    if (SUCCEEDED(r)) r = GetFieldBool(L"sfn_Zatwierdzony", &approved);
    if (SUCCEEDED(r)) r = GetFieldVariant(L"sfn_Nazwa", &name);
    if (FAILED(r)) return r;
    _ConnectionPtr connection = HostConnection();
    if (!connection) return E_POINTER;
    // The own id goes along so that the row just written does not count as a duplicate of itself;
    // an empty name is not looked up.
    if (name.vt == VT_BSTR && name.bstrVal && *name.bstrVal &&
        StatementNameTaken(connection, std::wstring(name.bstrVal, SysStringLen(name.bstrVal)), id))
      return ESF_E_NAME_TAKEN;
    // A dispatch is allowed once the statement is approved, so its status matters only for an
    // unapproved one.
    if (approved) return S_OK;
    LONG status = 0;
    r = GetDispatchStatus(&status);
    if (FAILED(r)) return r;
    return status != 0 ? ESF_E_DISPATCH_STARTED : S_OK;
  });
}

// ---- ISprawozdanieFinHeader ----------------------------------------------------------------------
HRESULT CCoSprawozdanieFinHeader::BuildDocument(CCoSprawozdanieFinHeader* header, const DocumentWriter& build) {
  if (!header) return E_POINTER;
  return VktComCall([&]() -> HRESULT {
    _RecordsetPtr row = header->GetRecordset(0);
    if (!row) return E_POINTER;
    _RecordsetPtr stored = header->StoredElementRows();
    if (!stored) {
      _RecordsetPtr elements = header->GetRecordset(1);
      return elements ? build(row, elements, nullptr) : E_POINTER;
    }
    const _ConnectionPtr connection = header->HostConnection();
    // The lambda refers to the local connection, so the writer may use the reader only during this
    // call and must not keep it.
    return build(row, stored, [&](_Recordset* rows, std::string& text) -> HRESULT {
      long key = 0;
      const HRESULT hr = RowFields::GetLong(rows, kSets[1].szKeyColumn, key);
      if (FAILED(hr)) return hr;
      return ReadStoredXml(connection, key, text);
    });
  });
}

// This form gives the text without a final line end, and the VARIANT form below gives it with one.
// That is why digests of this text are taken over {xml, "\n"} and digests of the bytes over {xml}
// alone. A non-null approvalDate stands in for a date not yet stored in the row.
HRESULT CCoSprawozdanieFinHeader::BuildXml(const DATE* approvalDate, CCoSprawozdanieFinHeader* header,
                                           std::string& xml) {
  return BuildDocument(header, [&](_Recordset* row, _Recordset* elements, const PartReader& readPart) {
    return StatementXml::BuildXml(approvalDate, row, elements, xml, nullptr, readPart);
  });
}

HRESULT CCoSprawozdanieFinHeader::BuildXml(const DATE* approvalDate, CCoSprawozdanieFinHeader* header, VARIANT* bytes) {
  return BuildDocument(header, [&](_Recordset* row, _Recordset* elements, const PartReader& readPart) {
    return StatementXml::BuildXmlLine(approvalDate, row, elements, bytes, nullptr, readPart);
  });
}

// The stored element rows of a statement whose object has not read them, read as the object would read
// them but for the caller alone and without their parts: held by the object, the parts (megabytes each)
// would stay in memory through the validation and the save that follow. Null when the object's own rows
// count.
_RecordsetPtr CCoSprawozdanieFinHeader::StoredElementRows() {
  LONG loaded = 0, id = 0;
  // The object's own rows count when the record is new, when set 1 is already loaded or when there
  // is no valid id. A failure to find this out also leads back to the object's rows.
  if (editState_ == VKT_EDIT_NEW || FAILED(IsRecordsetLoaded(1, &loaded)) || loaded ||
      FAILED(GetFieldLong(L"sfn_Id", &id)) || id <= 0)
    return nullptr;
  const VKT_RECORDSET_DESC& d = kSets[1];
  // The XML column is left out on purpose: readers such as ReadPartText notice its absence and
  // fetch the text by sfe_Id.
  return ElementRows(std::wstring(d.szKeyColumn) + L", sfe_Rodzaj, sfe_IdWersja",
                     std::wstring(d.szLinkColumn) + L" = ?", id);
}

// Gives callers the element rows from whichever place counts, without making the object load its
// parts. Read the text of a row with ReadPartText, which copes with both kinds of row.
_RecordsetPtr CCoSprawozdanieFinHeader::PartRows() {
  _RecordsetPtr rows = StoredElementRows();
  return rows ? rows : GetRecordset(1);
}

// Reads the XML of the part on the current row. Rows loaded by the object carry the XML column and
// are read directly; rows from StoredElementRows lack it, so the text is fetched from the database
// by the row's key.
HRESULT CCoSprawozdanieFinHeader::ReadPartText(_Recordset* rows, std::string& text) {
  if (!rows) return E_POINTER;
  return VktComCall([&]() -> HRESULT {
    const FieldsPtr fields = rows->GetFields();
    // Looking for the column by name avoids the error ADO raises when a missing field is asked
    // for.
    for (LONG i = 0, n = fields->GetCount(); i < n; ++i)
      if (std::wstring(fields->GetItem(i)->GetName()) == kStoredXmlColumn)
        return ReadStoredXml(rows, kStoredXmlColumn, text);
    long key = 0;
    const HRESULT hr = RowFields::GetLong(rows, kSets[1].szKeyColumn, key);
    return FAILED(hr) ? hr : ReadStoredXml(HostConnection(), key, text);
  });
}

// The definition belonging to the header's type and version. Null if either field cannot be read,
// so callers must test it before use.
const XmlDefSprawozdanie* CCoSprawozdanieFinHeader::OwnDefinition() {
  LONG kind = 0, version = 0;
  if (FAILED(GetFieldLong(L"sfn_Typ", &kind)) || FAILED(GetFieldLong(L"sfn_WersjaTechniczna", &version)))
    return nullptr;
  return FindDefinition(int32_t(kind), int32_t(version));
}

// Tells whether the document made of these pieces, joined in order, is the very one the approval
// validated. It is true only for an approved statement with a digest equal to the new one. Any
// failure on the way answers false, which merely makes the caller validate against the schemas.
bool CCoSprawozdanieFinHeader::ApprovalValidated(std::initializer_list<std::string_view> pieces) {
  bool approved = false;
  std::string kept, digest;
  return SUCCEEDED(GetFieldBool(L"sfn_Zatwierdzony", &approved)) && approved &&
         SUCCEEDED(GetFieldString(kApprovedDigest, &kept)) && kept.size() == 64 && DocumentDigest(pieces, digest) &&
         digest == kept;
}

// Answers false only when the filing place is 0 and the introduction's KRS field is missing or
// blank. Where the rule does not apply or cannot be checked, the answer is true and the later
// validation decides. Database errors can leave it as exceptions, so call it inside VktComCall.
bool CCoSprawozdanieFinHeader::HasKrsNumberForFilingPlace() {
  // The KRS number's field of a 1-2 introduction: its edit on the identification page.
  constexpr int32_t kIdentPage = 26260, kKrsEdit = 7055;
  LONG place = -1, id = 0;
  if (FAILED(GetFieldLong(L"sfn_MiejsceSkladania", &place)) || place != 0 || FAILED(GetFieldLong(L"sfn_Id", &id)))
    return true;
  _RecordsetPtr rows = ElementRows(L"sfe_Id, sfe_IdWersja", L"sfe_Rodzaj = 0 AND sfe_IdNaglowka = ?", id);
  if (rows->GetadoEOF()) return true;  // no introduction: the schemas say what is missing
  const XmlDefTypElementu* type = GetElementType(VariantToLongOr(rows->GetCollect(_variant_t(L"sfe_IdWersja")), 0));
  if (!type) return true;
  const std::vector<XmlDef>& defs = type->Root();
  // The size of the list serves as "not found", since no index can have that value.
  size_t krs = defs.size();
  for (size_t i = 0; i < defs.size(); ++i)
    if (defs[i].m_nPageId == kIdentPage && defs[i].m_nControlId == kKrsEdit) krs = i;
  if (krs == defs.size()) return true;  // 1-0E: the identifier's kind is checked by its window
  // The field's path: the nearest node before it at each lower level.
  std::vector<std::wstring> steps{defs[krs].m_strElement};
  // Walks backwards from the field to its ancestors. For a field at level 3, steps holds one name,
  // so the nearest node at level 2 is taken; then it holds two, so level 1 is next. The result
  // runs from level 1 down to the field, and a node at level 0 ends the walk.
  for (size_t i = krs; i-- > 0 && defs[i].m_nLevel >= 1;)
    if (defs[i].m_nLevel == defs[krs].m_nLevel - int32_t(steps.size()))
      steps.insert(steps.begin(), defs[i].m_strElement);
  std::string stored;
  if (FAILED(ReadStoredXml(HostConnection(), VariantToLongOr(rows->GetCollect(_variant_t(L"sfe_Id")), 0), stored)))
    return true;  // what cannot be read is the approval's own failure to report
  // Parsed where it was read, its long texts left there: an introduction of megabytes (a name of them, even)
  // is neither widened nor copied for the one field.
  wptree tree;
  // The large texts are views into stored, so stored must stay unchanged and alive until the last
  // line has read them.
  LargeTexts large;
  std::string why;
  if (!ParseXmlInPlace(stored, tree, large, why)) return true;
  const XmlDefSprawozdanie* def = OwnDefinition();
  XmlPrefixMap prefixes;
  // The definition's element names are translated to the prefixes found in this document, as the
  // tree is searched by full name.
  if (def) BuildPrefixMap(def->Prefiksy(), prefixes, tree);
  const wptree* at = &tree;
  for (const std::wstring& step : steps) {
    const std::wstring name = ReplacePrefixes(prefixes, step);
    auto it = at->find(name);
    // An absent element at any step means that the number was never entered.
    if (it == at->not_found()) return false;
    at = &it->second;
  }
  // A large text is trimmed as a view in place; an ordinary one is taken from the node. Blanks
  // alone count as empty in both cases.
  if (const std::string_view* text = LargeText(at->data(), large)) return !Trim(*text).empty();
  return !Trim(std::wstring_view(at->data())).empty();
}

// Runs a query on the element table, ordered by key, and returns a read-only recordset. Columns
// and condition become part of the SQL text as they stand, and condition must hold exactly one
// question mark, to which value is bound.
_RecordsetPtr CCoSprawozdanieFinHeader::ElementRows(const std::wstring& columns, const std::wstring& condition,
                                                    LONG value) {
  const VKT_RECORDSET_DESC& d = kSets[1];
  _CommandPtr command = AdoBoundCommand(
      HostConnection(),
      L"SELECT " + columns + L" FROM " + d.szTable + L" WHERE " + condition + L" ORDER BY " + d.szKeyColumn,
      {_variant_t(value)});
  _RecordsetPtr rows;
  AdoCheck(rows.CreateInstance(CLSID_AdoRecordset), nullptr, IID__Recordset);
  // The cursor location has to be chosen before Open. With a client cursor the rows are held
  // locally, so the caller can run further queries on the connection while walking through them.
  rows->PutCursorLocation(adUseClient);
  // The command already carries its connection, so the connection argument must stay missing; ADO
  // refuses both together.
  rows->Open(_variant_t(static_cast<IDispatch*>(command.GetInterfacePtr())), vtMissing, adOpenStatic, adLockReadOnly,
             adCmdUnspecified);
  return rows;
}

// The variant for callers without a definition: the header row itself is given to the validation
// instead.
HRESULT CCoSprawozdanieFinHeader::ValidateXml(CCoSprawozdanieFinHeader* header, std::string_view xml,
                                              std::string& errorText) {
  if (!header) return E_POINTER;
  return VktComCall([&]() -> HRESULT {
    _RecordsetPtr row = header->GetRecordset(0);
    if (!row) return E_POINTER;
    return StatementXml::ValidateXml(row, xml, errorText);
  });
}

// Builds the document, makes sure it is still valid and writes it to a file. The path written is
// kept in exportedFile_, because the export counts only once the header row with its mark has been
// saved.
HRESULT CCoSprawozdanieFinHeader::Eksportuj() {
  VKT_MANAGE_STATE();
  return VktComCall([&]() -> HRESULT {
    _RecordsetPtr row = GetRecordset(0);
    if (!row) return E_POINTER;
    // The parts are read from their rows as the document takes them, not loaded into the object first.
    std::string xml;
    HRESULT hr = BuildXml(nullptr, this, xml);
    if (FAILED(hr)) return hr;
    // What is written is what the approval checked: a document the stored rows no longer make whole (a part's
    // XML lost) is refused, not written as a file the schemas refuse.
    const XmlDefSprawozdanie* def = OwnDefinition();
    // The schema check is skipped when the digest proves this is the approved text. The line end
    // is added because the approval's digest includes it.
    if (def && !ApprovalValidated({xml, "\n"})) {
      std::string why;
      long line = 0, column = 0;
      hr = StatementXml::ValidateXml(*def, xml, why, &line, &column);
      if (hr == ESF_E_XML_INVALID)
        return Refuse(ESF_E_XML_INVALID,
                      "Nie można wyeksportować e-Sprawozdania, którego dokument nie jest zgodny ze "
                      "schematem.\nBłąd walidacji xml'a:\n" +
                          DescribeStatementProblem(*def, xml, why, line, column));
      if (FAILED(hr)) return hr;
    }
    // The text is moved, not copied, so xml must not be used after this line.
    return StatementXml::Eksportuj(row, std::move(xml), nullptr, &exportedFile_);
  });
}

// Once the save succeeds the exported file is final, and forgetting its path keeps OnEndEdit from
// deleting it. Any result other than S_OK leaves the path in place.
HRESULT CCoSprawozdanieFinHeader::Save() {
  const HRESULT hr = CComVktObject::Save();
  if (hr == S_OK) exportedFile_.clear();
  return hr;
}

// Refuses to open the header while someone else holds a lock on something belonging to it: one of
// its elements, one of its dispatches or a part being computed. The first lock found is named in
// the error together with its holder.
HRESULT CCoSprawozdanieFinHeader::OnBeginEdit() {
  // The sending object's type (sending/sending.h, a layer above).
  constexpr LONG kSendingType = 449;
  LONG id = 0;
  HRESULT hr = GetFieldLong(L"sfn_Id", &id);
  if (FAILED(hr)) return hr;
  CVktLockRow row;
  bool found = false;
  // Six values fill the six question marks in order, a type and an id for each of the three cases.
  // The last case matches only header locks with a nonzero obextra, which mark a part being
  // computed; a plain lock on the header has 0 there and is not looked for here.
  hr = FindOthersLock(
      owner_,
      L"(obtype = ? AND obextra = 0 AND obid IN (SELECT sfe_Id FROM es_SprawozdanieFinElement WHERE "
      L"sfe_IdNaglowka = ?)) OR (obtype = ? AND obextra = 0 AND obid IN (SELECT sfw_Id FROM "
      L"es_WysylkaElektroniczna WHERE sfw_IdNaglowka = ?)) OR (obtype = ? AND obid = ? AND obextra <> 0)",
      {_variant_t(ESF_OBJECT_TYPE_ELEMENT), _variant_t(id), _variant_t(kSendingType), _variant_t(id),
       _variant_t(ESF_OBJECT_TYPE_HEADER), _variant_t(id)},
      &row, &found);
  if (FAILED(hr)) return ReportDbError(GetCLSID(), IID_IVktItem, hr, "Błąd odczytu z bazy danych.");
  if (!found) return S_OK;
  std::string what;
  if (row.type == ESF_OBJECT_TYPE_ELEMENT) {
    // Starts at -1 because 0 is a real part, the introduction.
    LONG kind = -1;
    try {
      _RecordsetPtr part = ElementRows(L"sfe_Rodzaj", L"sfe_Id = ?", row.id);
      if (!part->GetadoEOF()) kind = VariantToLongOr(part->GetCollect(0L), -1);
    } catch (const _com_error&) {
      // The part's name only adds to the refusal, which stands without it.
    }
    what = kind >= 0 ? "Element " + GetPartName(kind) + " tego e-Sprawozdania jest zablokowany. "
                     : "Element tego e-Sprawozdania jest zablokowany. ";
  } else if (row.type == kSendingType) {
    what = "Wysyłka tego e-Sprawozdania jest zablokowana. ";
  } else {
    // The lock stores the part's number plus one, so that part 0 differs from a plain lock: an
    // extra of 3 means part 2.
    what = "Element " + GetPartName(row.extra - 1) + " tego e-Sprawozdania jest właśnie wyliczany. ";
  }
  return ReportError(GetCLSID(), IID_IVktItem, HR(0x80040F19), what + DescribeLockHolder(row.holder));
}

// Runs when the edit closes, saved or not. A path still in exportedFile_ means that no successful
// Save followed the export.
HRESULT CCoSprawozdanieFinHeader::OnEndEdit() {
  // An export whose mark was not stored is no export: the file it wrote goes with it.
  if (!exportedFile_.empty()) {
    std::error_code ignored;  // a file that cannot be removed is no reason to keep the edit open
    std::filesystem::remove(_com_util::ToUtf8(exportedFile_), ignored);
    exportedFile_.clear();
  }
  return S_OK;
}

// Checks a finished document, given as bytes, against the approval's digest and then the schemas.
// The reason is filled only for ESF_E_XML_INVALID and belongs to the caller, who frees it; for
// other failures it stays null.
HRESULT CCoSprawozdanieFinHeader::SprawdzDane(VARIANT* bytes, BSTR* reason) {
  VKT_MANAGE_STATE();
  if (!bytes || !reason) return E_POINTER;
  *reason = nullptr;
  return VktComCall([&]() -> HRESULT {
    const BYTE* data = nullptr;
    size_t size = 0;
    HRESULT hr = ReadByteArrayVariant(bytes, &data, &size);
    if (FAILED(hr)) return hr;
    // A view of the caller's array, not a copy: bytes must not change while the check runs.
    const std::string_view xml(reinterpret_cast<const char*>(data), size);
    // No line end is added here, because the bytes from GenerujDane already end with one.
    if (ApprovalValidated({xml})) return S_OK;
    std::string errorText;
    // Named as the approval names it: the part, the element and why.
    const XmlDefSprawozdanie* def = OwnDefinition();
    long line = 0, column = 0;
    hr = def ? StatementXml::ValidateXml(*def, xml, errorText, &line, &column) : ValidateXml(this, xml, errorText);
    if (hr == ESF_E_XML_INVALID && def) errorText = DescribeStatementProblem(*def, xml, errorText, line, column);
    if (hr == ESF_E_XML_INVALID) *reason = SysAllocString(_com_util::FromUtf8(errorText).c_str());
    return hr;
  });
}

HRESULT CCoSprawozdanieFinHeader::GenerujDane(VARIANT* bytes) {
  VKT_MANAGE_STATE();
  if (!bytes) return E_POINTER;
  return VktComCall([&]() -> HRESULT {
    // As the export: the parts are read from their rows as the document takes them. The text built is
    // handed on as it is: its one reader (the signer, the check of a signed file) parses it anyway, and a
    // parse and save here would only double that work. It ends its last line as the file written does.
    VARIANT made;
    // Built in a local first, so a failure leaves the caller's variant untouched. On success its
    // old content is cleared and ownership of the new array passes to it by plain assignment. The
    // caller must therefore pass an initialised variant.
    VariantInit(&made);
    const HRESULT hr = BuildXml(nullptr, this, &made);
    if (FAILED(hr)) return hr;
    VariantClear(bytes);
    *bytes = made;
    return S_OK;
  });
}

// Writes the document to the path given. Unlike Eksportuj it makes no schema check and does not
// record the path, so OnEndEdit leaves the file alone.
HRESULT CCoSprawozdanieFinHeader::GenerujPlik(BSTR bstrPath) {
  VKT_MANAGE_STATE();
  if (!bstrPath) return E_INVALIDARG;
  return VktComCall([&]() -> HRESULT {
    // As the export: the parts are read from their rows as the document takes them.
    std::string xml;
    const HRESULT hr = BuildXml(nullptr, this, xml);
    if (FAILED(hr)) return hr;
    return StatementXml::GenerujPlik(std::move(xml), std::wstring(bstrPath, SysStringLen(bstrPath)));
  });
}

// Fills the header and element rows from a file. New element rows are added through AddDetailRow,
// so that the object creates them itself as rows of set 1.
HRESULT CCoSprawozdanieFinHeader::Importuj() {
  VKT_MANAGE_STATE();
  return VktComCall([&]() -> HRESULT {
    _RecordsetPtr row = GetRecordset(0);
    _RecordsetPtr elements = GetRecordset(1);
    if (!row || !elements) return E_POINTER;
    StatementXml::ImportHooks hooks;
    hooks.addElementRow = [this](_Recordset*) { return AddDetailRow(1); };
    const HRESULT hr = StatementXml::Importuj(row, elements, hooks);
    // Only S_OK counts as an import. The flag later selects the wording ValidateObject uses when
    // the version question is answered No.
    if (hr == S_OK) imported_ = true;
    return hr;
  });
}

HRESULT CCoSprawozdanieFinHeader::get_StatusZatwierdzenia(VARIANT_BOOL* pVal) {
  VKT_MANAGE_STATE();
  if (!pVal) return E_INVALIDARG;
  bool approved = false;
  const HRESULT hr = GetFieldBool(L"sfn_Zatwierdzony", &approved);
  if (FAILED(hr)) return hr;
  *pVal = approved ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// Approves the statement or withdraws its approval. Both change only the fields of the object;
// they reach the database with the next save. Approving runs in a fixed order: ask for the date,
// check the KRS number, build, validate, then set the fields, so a refusal at any step leaves the
// statement unapproved.
HRESULT CCoSprawozdanieFinHeader::put_StatusZatwierdzenia(VARIANT_BOOL newVal) {
  VKT_MANAGE_STATE();
  return VktComCall([&]() -> HRESULT {
    if (newVal == VARIANT_FALSE) {
      LONG status = 0;
      HRESULT hr = GetDispatchStatus(&status);
      if (FAILED(hr)) return hr;
      // A statement already signed or sent must stay approved, or its dispatch would belong to a
      // draft.
      if (status != 0) return ESF_E_DISPATCH_STARTED;
      hr = SetFieldValue(L"sfn_Zatwierdzony", _variant_t(false));
      if (FAILED(hr)) return hr;
      _variant_t null;
      null.vt = VT_NULL;
      // A database of the layout before has no digest to drop; its save says whether it can be written.
      (void)SetFieldValue(kApprovedDigest, null);
      return S_OK;
    }

    CDataZatwierdzeniaDlg dialog;
    _variant_t stored;
    HRESULT hr = GetFieldVariant(L"sfn_DataZatwierdzenia", &stored);
    if (FAILED(hr)) return hr;
    // A date kept from an earlier approval is offered again; withdrawing the approval does not
    // erase it.
    if (!VariantIsNull(stored)) {
      _variant_t asDate;
      if (SUCCEEDED(VariantChangeType(&asDate, &stored, 0, VT_DATE))) dialog.m_dtData = COleDateTime(asDate.date);
    }
    for (auto [column, bound] :
         {std::pair{L"sfn_OkresOd", &dialog.m_dtPeriodFrom}, std::pair{L"sfn_OkresDo", &dialog.m_dtPeriodTo}}) {
      _variant_t day;
      // Converts the variant in place, which VariantChangeType allows. A bound that is null or
      // cannot be converted keeps the dialog's default.
      if (SUCCEEDED(GetFieldVariant(column, &day)) && !VariantIsNull(day) &&
          SUCCEEDED(VariantChangeType(&day, &day, 0, VT_DATE)))
        *bound = COleDateTime(day.date);
    }
    if (dialog.DoModal() != IDOK) return ESF_E_APPROVAL_CANCELLED;
    const DATE date = dialog.m_dtData;

    if (!HasKrsNumberForFilingPlace())
      return Refuse(ESF_E_XML_INVALID,
                    "Dla wybranego miejsca składania e-Sprawozdania należy wypełnić numer KRS "
                    "(Wprowadzenie, \"Dane identyfikujące\").");
    std::string xml;
    // The date is passed in because the row does not hold it yet; it is stored only after the
    // validation.
    hr = BuildXml(&date, this, xml);
    if (FAILED(hr)) return hr;
    std::string why;
    const XmlDefSprawozdanie* def = OwnDefinition();
    long line = 0, column = 0;
    // Without a definition the row-based check is used, and the problem keeps the validator's own
    // wording.
    hr = def ? StatementXml::ValidateXml(*def, xml, why, &line, &column) : ValidateXml(this, xml, why);
    // Said in the person's terms: the part, the element and why.
    if (hr == ESF_E_XML_INVALID && def) why = DescribeStatementProblem(*def, xml, why, line, column);
    if (hr == ESF_E_XML_INVALID) {
      std::string note;
      const std::string question = "Błąd walidacji xml'a:\n" + why +
                                   "\n\nCzy zapisać niepoprawne e-sprawozdanie finansowe na dysku w celu dalszej "
                                   "analizy?";
      // Saving the invalid file is only an offer for analysis; whatever the answer, the approval
      // ends below with ESF_E_XML_INVALID.
      if (AfxMessageBox(question.c_str(), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES) {
        std::wstring name;
        hr = GetFieldStringW(L"sfn_Nazwa", &name);
        if (FAILED(hr)) return hr;
        // Asks before replacing a file, as the export does.
        CFileDialog save(FALSE, "xml", FileTools::ClearFileName(_com_util::ToUtf8(name)).c_str(),
                         OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_OVERWRITEPROMPT, "Pliki typu XML (*.xml)|*.xml||");
        if (save.DoModal() == IDOK) {
          CComPtr<IXMLDOMDocument2> document;
          VARIANT_BOOL loaded = VARIANT_FALSE;
          HRESULT saved = CreateDOMDocument60(&document);
          // Loading is made synchronous so that loaded is final when the call returns. Validation
          // on parse is turned off because the document is known to break its schema and still has
          // to be saved.
          if (SUCCEEDED(saved)) saved = document->put_async(VARIANT_FALSE);
          if (SUCCEEDED(saved)) saved = document->put_validateOnParse(VARIANT_FALSE);
          if (SUCCEEDED(saved)) saved = document->put_resolveExternals(VARIANT_FALSE);
          if (SUCCEEDED(saved)) saved = LoadXmlBytes(document, xml.data(), xml.size(), &loaded);
          if (SUCCEEDED(saved) && loaded) {
            CComVariant destination(CComBSTR(save.GetPathName().GetString()));
            saved = document->save(destination);
          }
          // Loading can fail without an error code, so loaded is tested too. A cancelled file
          // dialog adds no note.
          if (FAILED(saved) || !loaded) note = "\nNie zapisano pliku " + save.GetPathName().str() + ".";
        }
      }
      return Refuse(ESF_E_XML_INVALID, "Błąd walidacji xml'a:\n" + why + note);
    }
    if (FAILED(hr)) return hr;
    hr = SetFieldValue(L"sfn_DataZatwierdzenia", _variant_t(date, VT_DATE));
    if (SUCCEEDED(hr)) hr = SetFieldValue(L"sfn_Zatwierdzony", _variant_t(true));
    if (FAILED(hr)) return hr;
    // The verdict kept for the document as the signed jobs and the export generate it: their last line ended.
    // Without a digest (no libcrypto, a database of the layout before) they check it against its schemas.
    std::string digest;
    _variant_t kept;
    // The line end brings this text to the form that GenerujDane hands out. If no digest can be
    // made, a null replaces any older one, which could belong to a different document.
    if (DocumentDigest({xml, "\n"}, digest))
      kept = _variant_t(digest.c_str());
    else
      kept.vt = VT_NULL;
    (void)SetFieldValue(kApprovedDigest, kept);
    return S_OK;
  });
}

HRESULT CCoSprawozdanieFinHeader::get_Nazwa(BSTR* pVal) {
  VKT_MANAGE_STATE();
  if (!pVal) return E_INVALIDARG;
  return GetFieldBstr(L"sfn_Nazwa", pVal);
}

HRESULT CCoSprawozdanieFinHeader::get_Typ(LONG* pVal) {
  VKT_MANAGE_STATE();
  if (!pVal) return E_INVALIDARG;
  return GetFieldLong(L"sfn_Typ", pVal);
}

HRESULT CCoSprawozdanieFinHeader::get_OkresOd(VARIANT* pVal) {
  VKT_MANAGE_STATE();
  if (!pVal) return E_INVALIDARG;
  // The caller's variant is treated as uninitialised: it is overwritten, not cleared, so a value
  // held there before would leak.
  VariantInit(pVal);
  return GetFieldVariant(L"sfn_OkresOd", pVal);
}

HRESULT CCoSprawozdanieFinHeader::get_OkresDo(VARIANT* pVal) {
  VKT_MANAGE_STATE();
  if (!pVal) return E_INVALIDARG;
  VariantInit(pVal);
  return GetFieldVariant(L"sfn_OkresDo", pVal);
}

// Looks up the statement code in the definition of the header's type and version. The output is
// null on every failure, and on success the caller owns the string.
HRESULT CCoSprawozdanieFinHeader::get_KodSprawozdania(BSTR* pVal) {
  VKT_MANAGE_STATE();
  if (!pVal) return E_INVALIDARG;
  *pVal = nullptr;
  LONG kind = 0, version = 0;
  HRESULT hr = GetFieldLong(L"sfn_Typ", &kind);
  if (SUCCEEDED(hr)) hr = GetFieldLong(L"sfn_WersjaTechniczna", &version);
  if (FAILED(hr)) return hr;
  const XmlDefSprawozdanie* definition = FindDefinition(kind, version);
  if (!definition) return E_FAIL;
  const std::wstring& code = definition->m_strKodSprawozdania;
  *pVal = SysAllocStringLen(code.data(), UINT(code.size()));
  // SysAllocStringLen reports lack of memory only by returning null.
  return *pVal ? S_OK : E_OUTOFMEMORY;
}

HRESULT CCoSprawozdanieFinHeader::get_HeaderId(VARIANT* pVal) {
  VKT_MANAGE_STATE();
  if (!pVal) return E_INVALIDARG;
  VariantInit(pVal);
  return GetFieldVariant(L"sfn_Id", pVal);
}

// Printing is supplied from outside through InstalledHeaderPrintouts. When nothing is installed,
// the person gets a message and the caller gets E_NOTIMPL.
HRESULT CCoSprawozdanieFinHeader::DrukujNaglowek() {
  VKT_MANAGE_STATE();
  const HeaderPrintouts* printouts = InstalledHeaderPrintouts();
  if (!printouts) return Refuse(E_NOTIMPL, "Drukowanie e-Sprawozdań nie jest dostępne w tej wersji programu.");
  return printouts->header(*this);
}

// Passes its arguments on unchecked; their meaning and limits are set by the installed printout.
HRESULT CCoSprawozdanieFinHeader::DrukujElement(LONG lTyp, LONG bZbiorczy, LONG lKopie, LONG lTypWydruku,
                                                LONG lIdWydruku, BSTR strDrukarka, DATE dtDataNaWydruku) {
  VKT_MANAGE_STATE();
  const HeaderPrintouts* printouts = InstalledHeaderPrintouts();
  if (!printouts) return Refuse(E_NOTIMPL, "Drukowanie e-Sprawozdań nie jest dostępne w tej wersji programu.");
  return printouts->element(*this, lTyp, bZbiorczy, lKopie, lTypWydruku, lIdWydruku, strDrukarka, dtDataNaWydruku);
}
