/*
 * Implements one part of a statement as a business object: making it, loading it, and deciding
 * whether it may be edited, deleted or saved. InitNewRecord resolves the element type, locks the
 * part's kind, fills the fields and has SetSource keep the recordset for the dialog; OnAfterLoad
 * resolves the type of a stored row instead. ShowDialog and SetSource depend on elementType_, so
 * one of those two must have set it first. The guards read the period end from the header's row in
 * the database and the approval from the element's own field.
 */
#include "statement/element.h"

#include "framework/objects/error_info.h"
#include "framework/objects/owner_connection.h"
#include "framework/objects/sql_scalar.h"
#include "morfalon/rt_instance.h"
#include "platform/ado/ado_bound.h"
#include "platform/com/comdef.h"
#include "platform/com/dispatch.h"
#include "platform/com/variant_util.h"
#include "statement/header.h"
#include "statement/lock_date.h"
#include "statement/owner_connection.h"
#include "statement/stored_checks.h"
#include "statement/stored_xml.h"

namespace {

const char kLockedText[] = "Dokument jest z okresu zablokowanego, nie można go edytować.";
const char kApprovedText[] = "Dokument jest zatwierdzony, nie można go edytować.";
constexpr LONG kWarningIcon = 48;

// The company data for an introduction of schema 1-0E: the NIP only for a unit identified by NIP,
// the (empty) KRS only for one identified by KRS.
const wchar_t kCompanyData10E[] =
    L"SELECT CASE WHEN sfn_MiejsceSkladania = 1 THEN REPLACE(REPLACE(RTRIM(LTRIM(adrNIP.adr_NIP)), '-', ''),' ','') "
    L"ELSE NULL END AS adr_NIP, CASE WHEN sfn_MiejsceSkladania = 0 THEN '' ELSE NULL END as Krs, "
    L"adrNIP.adr_NazwaPelna, adrADR.adr_Ulica, adrADR.adr_NrDomu, adrADR.adr_NrLokalu, adrADR.adr_Kod, "
    L"adrADR.adr_Miejscowosc, gm_Nazwa, gm_Powiat, woj_Nazwa, adrADR.adr_Poczta, sfn_OkresOd, sfn_OkresDo, "
    L"0 AS IdXmlDef, 0 AS Level FROM adr__Ewid AS adrNIP LEFT JOIN sl_Panstwo ON pa_Id = adrNIP.adr_IdPanstwo "
    L"LEFT JOIN adr__Ewid AS adrADR ON adrNIP.adr_Id = adrADR.adr_Id AND pa_KodPanstwaUE = 'PL' "
    L"LEFT JOIN sl_Wojewodztwo ON adrADR.adr_IdWojewodztwo = woj_Id LEFT JOIN sl_Gmina ON gm_Id = "
    L"adrADR.adr_IdGminy LEFT JOIN es_SprawozdanieFinNaglowek ON sfn_Id = ? "
    L"WHERE adrNIP.adr_TypAdresu = 8 AND adrNIP.adr_IdObiektu = 1";
// From schema 1-2 on the NIP is always given.
const wchar_t kCompanyData[] =
    L"SELECT REPLACE(REPLACE(RTRIM(LTRIM(adrNIP.adr_NIP)), '-', ''),' ','') AS adr_NIP, "
    L"CASE WHEN sfn_MiejsceSkladania = 0 THEN '' ELSE NULL END as Krs, "
    L"adrNIP.adr_NazwaPelna, adrADR.adr_Ulica, adrADR.adr_NrDomu, adrADR.adr_NrLokalu, adrADR.adr_Kod, "
    L"adrADR.adr_Miejscowosc, gm_Nazwa, gm_Powiat, woj_Nazwa, adrADR.adr_Poczta, sfn_OkresOd, sfn_OkresDo, "
    L"0 AS IdXmlDef, 0 AS Level FROM adr__Ewid AS adrNIP LEFT JOIN sl_Panstwo ON pa_Id = adrNIP.adr_IdPanstwo "
    L"LEFT JOIN adr__Ewid AS adrADR ON adrNIP.adr_Id = adrADR.adr_Id AND pa_KodPanstwaUE = 'PL' "
    L"LEFT JOIN sl_Wojewodztwo ON adrADR.adr_IdWojewodztwo = woj_Id LEFT JOIN sl_Gmina ON gm_Id = "
    L"adrADR.adr_IdGminy LEFT JOIN es_SprawozdanieFinNaglowek ON sfn_Id = ? "
    L"WHERE adrNIP.adr_TypAdresu = 8 AND adrNIP.adr_IdObiektu = 1";

[[nodiscard]] HRESULT Refuse(HRESULT code, const char* text) {
  return ReportErrorText(CLSID_CoSprawozdanieFinElement, IID_IVktItemView, code, _com_util::FromUtf8(text));
}

}  // namespace

VKT_RECORDSET_DESC CCoSprawozdanieFinElement::kSets[1] = {
    {0, VKT_SET_MAIN, 0, L"Eleme", L"es_SprawozdanieFinElement", L"sfe_Id", L"", L"*", L"", 0, 0},
};

// Lists the fields that OnAfterLoad, the guards, the approval accessors and OnRecordsWritten use,
// so an element loaded without its XML still passes through all of them. A field newly used there
// must be added here too.
VKT_RECORDSET_DESC CCoSprawozdanieFinElement::kSetsWithoutXml[1] = {
    {0, VKT_SET_MAIN, 0, L"Eleme", L"es_SprawozdanieFinElement", L"sfe_Id", L"",
     L"sfe_Id, sfe_IdNaglowka, sfe_IdWersja, sfe_Rodzaj, sfe_Zatwierdzony, sfe_IdSprawozdania", L"", 0, 0},
};

CCoSprawozdanieFinElement::CCoSprawozdanieFinElement() {
  // Setters of the object's own fields: each takes any value.
  (void)SetObjectType(ESF_OBJECT_TYPE_ELEMENT);
  (void)SetRightIds(5308, 5309, 5310, 5311, 0);
  (void)SetDescriptors(kSets, 1);
}

_ConnectionPtr CCoSprawozdanieFinElement::HostConnection() { return OwnerConnection(owner_); }

namespace {
// One handler serves the whole process; while it is null, ShowDialog raises E_NOTIMPL.
CCoSprawozdanieFinElement::DialogFn g_dialog = nullptr;
}  // namespace

void CCoSprawozdanieFinElement::SetDialog(DialogFn dialog) { g_dialog = dialog; }

// At any log level other than 0 the full set chosen by the constructor stays in place.
void CCoSprawozdanieFinElement::LeaveXmlUnread(IVktInstance* instance) {
  // Setters of the object's own fields: each takes any value.
  if (ChangeLogLevel(instance) == 0) (void)SetDescriptors(kSetsWithoutXml, 1);
}

LONG CCoSprawozdanieFinElement::ShowDialog(HWND parent) {
  // Tested before the handler runs, so a dialog can rely on ElementType() not being null. Failures
  // are raised, not returned, because the LONG result carries the dialog's own answer.
  if (!elementType_) {
    _com_issue_error(Refuse(E_INVALIDARG, "Nieznany typ elementu e-Sprawozdania."));
  }
  if (g_dialog) return g_dialog(this, parent);
  _com_issue_error(Refuse(E_NOTIMPL, "Okno elementu e-Sprawozdania nie jest dostępne w tej wersji programu."));
  return 0;
}

HRESULT CCoSprawozdanieFinElement::InitNewRecord(VARIANT context) {
  if (context.vt != VT_UNKNOWN || !context.punkVal) return E_INVALIDARG;
  return VktComCall([&]() -> HRESULT {
    CComPtr<ISprawozdanieFinElementParam> param;
    HRESULT hr = context.punkVal->QueryInterface(IID_ISprawozdanieFinElementParam, reinterpret_cast<void**>(&param));
    // An object of another class is a wrong argument; any other failure of the query is raised and
    // so keeps its own code.
    if (hr == E_NOINTERFACE) return E_INVALIDARG;
    if (FAILED(hr)) _com_issue_error(hr);
    if (!param) return E_INVALIDARG;

    LONG header = 0;
    AdoCheck(param->get_IdNaglowka(&header), param, IID_ISprawozdanieFinElementParam);
    hr = SetFieldValue(L"sfe_IdNaglowka", _variant_t(header));
    if (FAILED(hr)) return hr;

    LONG typeIndex = -1;
    AdoCheck(param->get_IdWersja(&typeIndex), param, IID_ISprawozdanieFinElementParam);
    elementType_ = ::GetElementType(typeIndex);
    if (!elementType_) return E_INVALIDARG;

    const LONG kind = LONG(elementType_->m_nPart);
    const std::string what = "Element " + GetPartName(kind) + " tego e-Sprawozdania jest właśnie wyliczany. ";
    // The extra key is the part number plus 1: part 0 locks with 1, part 4 with 5. Key 0 is
    // thereby left to the lock on the whole statement, which RefuseWhileStatementHeld looks for.
    // The lock is taken before any figures are read, so two users do not compute the same kind at
    // once.
    hr = computing_.LockFromFactory(owner_, ESF_OBJECT_TYPE_HEADER, header, kind + 1);
    // A resource limit such as a timeout is told as a database error. Of the other failures, only
    // 0x80040F19, the code this class also gives for a held statement, has the name of the part
    // put before the lock's message.
    if (hr == DB_E_ABORTLIMITREACHED) return ReportDbError(GetCLSID(), IID_IVktItem, hr, computing_.GetMessage());
    if (FAILED(hr))
      return ReportError(GetCLSID(), IID_IVktItem, hr,
                         hr == HR(0x80040F19) ? what + computing_.GetMessage() : computing_.GetMessage());
    // Checked only once the kind's lock is held. If the check came first, another user could begin
    // editing the statement between the check and the lock, and neither side would see the other.
    hr = RefuseWhileStatementHeld(header);
    if (FAILED(hr)) {
      // Its refusal is what the caller gets; a release that fails is said by the lock itself.
      (void)computing_.Unlock();
      return hr;
    }

    _variant_t source;
    AdoCheck(param->get_IdZrodla(&source), param, IID_ISprawozdanieFinElementParam);
    hr = SetFieldValue(L"sfe_IdWersja", _variant_t(typeIndex));
    if (SUCCEEDED(hr)) hr = SetFieldValue(L"sfe_Rodzaj", _variant_t(LONG(elementType_->m_nPart)));
    if (SUCCEEDED(hr)) hr = SetFieldValue(L"sfe_Zatwierdzony", _variant_t(false));
    if (SUCCEEDED(hr)) hr = SetFieldValue(L"sfe_IdSprawozdania", source);
    if (FAILED(hr)) return hr;

    // A raw pointer, because SetSource takes over this reference; a smart pointer here would
    // release it a second time.
    IDispatch* given = nullptr;
    AdoCheck(param->get_Zrodlo(&given), param, IID_ISprawozdanieFinElementParam);
    // A source that cannot be had (the company data unreadable) is a failure, not an empty element.
    return SetSource(given, this);
  });
}

HRESULT CCoSprawozdanieFinElement::SetSource(IDispatch* given, CCoSprawozdanieFinElement* element) {
  CComPtr<IDispatch> taken;
  // Attach takes the caller's reference without adding one, so it is released on every return, the
  // early ones below included.
  taken.Attach(given);
  if (!element) return E_POINTER;
  const XmlDefTypElementu* type = element->elementType_;
  if (!type) return E_FAIL;
  // Cleared before the part is examined, so a failure below does not leave an earlier source
  // behind. Part 5, and parts 1 to 4 given no source, succeed with Source() null.
  element->source_ = nullptr;
  switch (type->m_nPart) {
    case 0: {
      _RecordsetPtr company;
      const HRESULT hr = QueryCompanyData(element, company);
      if (FAILED(hr)) return hr;
      element->source_ = company;
      return S_OK;
    }
    case 1:
    case 2:
    case 3:
    case 4: {
      if (!taken) return S_OK;
      _RecordsetPtr figures;
      const HRESULT hr = figures.QueryFrom(taken);
      if (FAILED(hr)) return hr;
      element->source_ = figures;
      return S_OK;
    }
    case 5:
      return S_OK;
    default:
      return E_FAIL;
  }
}

// Chooses the query by the header's schema version: a value of 1 takes the 1-0E form, and anything
// else, a null included, takes the later one. For sfn_MiejsceSkladania = 0, for example, both give
// an empty Krs, but adr_NIP is NULL in the 1-0E form and filled in the later one.
HRESULT CCoSprawozdanieFinElement::QueryCompanyData(CCoSprawozdanieFinElement* element, _RecordsetPtr& rs) {
  rs = nullptr;
  if (!element) return E_POINTER;
  LONG header = 0;
  HRESULT hr = element->GetFieldLong(L"sfe_IdNaglowka", &header);
  if (FAILED(hr)) return hr;
  return VktComCall([&]() -> HRESULT {
    CSqlScalarCommand version;
    version.Init(element->HostConnection(), adInteger, 4);
    version.AddInputParameter(adInteger, 4, _variant_t(header));
    const _variant_t schema =
        version.Execute(L"SELECT ?=sfn_WersjaTechniczna FROM es_SprawozdanieFinNaglowek WHERE sfn_Id = ?");
    const bool v10E = schema.vt == VT_I4 && schema.lVal == 1;

    _ConnectionPtr connection = VktRequireConnection(S_OK, CRtInstance::GetConnectionSelect());
    // The header is joined with LEFT JOIN, so a header that is not stored still yields the
    // company's row, with null period dates. An empty result therefore means that the address
    // record of type 8 for object 1 is absent.
    rs = AdoBoundQuery(connection, v10E ? kCompanyData10E : kCompanyData, {_variant_t(header)});
    // Without the company's record the introduction has no unit to name: said so, not a recordset's "no
    // current record" once the window reads it.
    if (rs->GetBOF() && rs->GetadoEOF()) {
      // Dropped so that the caller does not receive an empty recordset along with the failure.
      rs = nullptr;
      return Refuse(E_FAIL,
                    "Nie można wyliczyć Wprowadzenia: w danych programu brak danych firmy (nazwy, NIP-u i adresu "
                    "jednostki). Wprowadź dane firmy i wylicz element ponownie.");
    }
    return S_OK;
  });
}

HRESULT CCoSprawozdanieFinElement::OnAfterLoad(VARIANT /*id*/) {
  LONG typeIndex = -1;
  const HRESULT hr = GetFieldLong(L"sfe_IdWersja", &typeIndex);
  if (FAILED(hr)) return hr;
  // sfe_IdWersja holds the index InitNewRecord passed to GetElementType, not a schema version. An
  // index without a type gives E_FAIL, because the dialog and SetSource cannot work without one.
  elementType_ = ::GetElementType(typeIndex);
  return elementType_ ? S_OK : E_FAIL;
}

HRESULT CCoSprawozdanieFinElement::OnBeginEdit() {
  LONG header = 0;
  const HRESULT hr = GetFieldLong(L"sfe_IdNaglowka", &header);
  return FAILED(hr) ? hr : RefuseWhileStatementHeld(header);
}

// Looks for another holder's lock on the header with extra key 0, which stands for the whole
// statement. Locks on single kinds have keys from 1 up and do not match: a colleague computing
// part 2 (key 3) does not stop an edit of part 4.
HRESULT CCoSprawozdanieFinElement::RefuseWhileStatementHeld(LONG header) {
  CVktLockRow row;
  bool found = false;
  const HRESULT hr = FindOthersLock(owner_, L"obtype = ? AND obid = ? AND obextra = 0",
                                    {_variant_t(ESF_OBJECT_TYPE_HEADER), _variant_t(header)}, &row, &found);
  // Locks that cannot be read refuse the change instead of counting as no lock.
  if (FAILED(hr)) return ReportDbError(GetCLSID(), IID_IVktItem, hr, "Błąd odczytu z bazy danych.");
  if (!found) return S_OK;
  return ReportError(GetCLSID(), IID_IVktItem, HR(0x80040F19),
                     "e-Sprawozdanie tego elementu jest zablokowane. " + DescribeLockHolder(row.holder));
}

// Runs the base class's step first, then checks the rows just written against the rest of the
// database. The element's own id goes into the second check so that its own row can be told from
// another part of the same kind.
HRESULT CCoSprawozdanieFinElement::OnRecordsWritten() {
  VKT_MANAGE_STATE();
  HRESULT hr = CComVktObject::OnRecordsWritten();
  if (FAILED(hr)) return hr;
  LONG header = 0, kind = 0, id = 0;
  hr = GetFieldLong(L"sfe_IdNaglowka", &header);
  if (SUCCEEDED(hr)) hr = GetFieldLong(L"sfe_Rodzaj", &kind);
  if (SUCCEEDED(hr)) hr = GetFieldLong(L"sfe_Id", &id);
  if (FAILED(hr)) return hr;
  return VktComCall([&]() -> HRESULT {
    _ConnectionPtr connection = HostConnection();
    if (!connection) return E_POINTER;
    // The statement deleted, or the part computed by another user, since this part was read or computed: the
    // save reports the concurrent change.
    return StatementStored(connection, header) && !OtherPartOfKindStored(connection, header, kind, id) ? S_OK
                                                                                                       : HR(0x80040E38);
  });
}

// Reads the date from the database by the header's id, as the element has no such field. A value
// that is not a VT_DATE, such as a null, gives E_FAIL and leaves *end untouched; CanEdit and
// CanDelete then fail as well.
HRESULT CCoSprawozdanieFinElement::ReadPeriodEnd(DATE* end) {
  LONG header = 0;
  HRESULT hr = GetFieldLong(L"sfe_IdNaglowka", &header);
  if (FAILED(hr)) return hr;
  return VktComCall([&]() -> HRESULT {
    CSqlScalarCommand query;
    query.Init(HostConnection(), adDate, -1);
    query.AddInputParameter(adInteger, 4, _variant_t(header));
    const _variant_t value = query.Execute(L"SELECT ?=sfn_OkresDo FROM es_SprawozdanieFinNaglowek WHERE sfn_Id = ?");
    if (value.vt != VT_DATE) return E_FAIL;
    *end = value.date;
    return S_OK;
  });
}

// The stored XML is examined only after the base load has failed, so a normal load pays for no
// extra query. The original error is replaced only when ReadStoredXml finds damage and the part's
// name can be read.
HRESULT CCoSprawozdanieFinElement::Load(IVktDataFactory* owner, VARIANT id) {
  const HRESULT hr = CComVktObject::Load(owner, id);
  if (SUCCEEDED(hr)) return hr;
  // Named as its printout and the export name it, not as a database that failed.
  try {
    const _ConnectionPtr connection = HostConnection();
    const LONG element = VariantToLongOr(_variant_t(id), 0);
    std::string text;
    // An id that does not convert to a number becomes 0 and ends here with the load's own error,
    // as do a null connection and XML that is not found damaged.
    if (!connection || element <= 0 || ReadStoredXml(connection, element, text) != ESF_E_STORED_XML_DAMAGED) return hr;
    CSqlScalarCommand query;
    query.Init(connection, adInteger, 4);
    query.AddInputParameter(adInteger, 4, _variant_t(element));
    const _variant_t part = query.Execute(L"SELECT ?=sfe_Rodzaj FROM es_SprawozdanieFinElement WHERE sfe_Id = ?");
    if (part.vt != VT_I4) return hr;
    return ReportErrorText(
        GetCLSID(), IID_IVktItem, ESF_E_STORED_XML_DAMAGED,
        _com_util::FromUtf8("Zapisany XML elementu \"" + GetPartName(part.lVal) + "\" jest uszkodzony."));
  } catch (const _com_error&) {
    return hr;  // the part cannot be named: the load's own reason stands
  }
}

// Answers S_FALSE with a message for the user when the period is locked or the element approved,
// and a failure code when either could not be determined. The period is tested first, so an
// approved element in a locked period shows the period's message.
HRESULT CCoSprawozdanieFinElement::CanEdit() {
  VKT_MANAGE_STATE();
  DATE end = 0;
  HRESULT hr = ReadPeriodEnd(&end);
  if (FAILED(hr)) return hr;
  const CComPtr<IVktInstance> instance = GetInstance();
  hr = CheckLockDate(instance, ESF_LOCK_DATE_CONTEXT, end);
  if (hr == ESF_E_PERIOD_LOCKED) {
    SetInfo("Ostrzeżenie", kLockedText, kWarningIcon);
    return S_FALSE;
  }
  // A lock date that cannot be read is a failure, not a locked period.
  if (FAILED(hr)) return hr;
  VARIANT_BOOL approved = VARIANT_FALSE;
  hr = get_StatusZatwierdzenia(&approved);
  if (FAILED(hr)) return hr;
  if (approved != VARIANT_FALSE) {
    SetInfo("", kApprovedText, kWarningIcon);
    SetWarningTitle();
    return S_FALSE;
  }
  return S_OK;
}

// Makes the same tests as CanEdit in the same order, but refuses with error codes and sets no
// message: a locked period comes back as the code from CheckLockDate, an approval as
// ESF_E_ELEMENT_APPROVED.
HRESULT CCoSprawozdanieFinElement::CanDelete() {
  VKT_MANAGE_STATE();
  DATE end = 0;
  HRESULT hr = ReadPeriodEnd(&end);
  if (FAILED(hr)) return hr;
  const CComPtr<IVktInstance> instance = GetInstance();
  hr = CheckLockDate(instance, ESF_LOCK_DATE_CONTEXT, end);
  if (FAILED(hr)) return hr;
  VARIANT_BOOL approved = VARIANT_FALSE;
  hr = get_StatusZatwierdzenia(&approved);
  if (FAILED(hr)) return hr;
  return approved != VARIANT_FALSE ? ESF_E_ELEMENT_APPROVED : S_OK;
}

// Writes *pVal only on success, so callers must look at the result before the value.
HRESULT CCoSprawozdanieFinElement::get_StatusZatwierdzenia(VARIANT_BOOL* pVal) {
  VKT_MANAGE_STATE();
  if (!pVal) return E_INVALIDARG;
  bool approved = false;
  const HRESULT hr = GetFieldBool(L"sfe_Zatwierdzony", &approved);
  if (FAILED(hr)) return hr;
  *pVal = approved ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CCoSprawozdanieFinElement::put_StatusZatwierdzenia(VARIANT_BOOL newVal) {
  VKT_MANAGE_STATE();
  // Compared with VARIANT_FALSE, not VARIANT_TRUE: the latter is -1, and a caller passing 1 must
  // also store true. No period or lock is checked here.
  return SetFieldValue(L"sfe_Zatwierdzony", _variant_t(newVal != VARIANT_FALSE));
}
