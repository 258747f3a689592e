// The element-kinds list and the small queries about a header: its definition, its elements of a part,
// the status of its electronic dispatch and the removal of that dispatch.
#include "statement/element_lists.h"

#include <cwchar>

#include "framework/objects/error_info.h"
#include "framework/objects/owner_connection.h"
#include "framework/objects/sql_scalar.h"
#include "morfalon/rt_instance.h"
#include "platform/ado/ado_bound.h"
#include "platform/com/comdef.h"
#include "platform/com/runtime.h"
#include "platform/com/variant_util.h"
#include "statement/header.h"

namespace {

// One column of the header's electronic dispatch row.
_variant_t DispatchScalar(IUnknown* connection, const std::wstring& column, LONG headerId) {
  // The column name is joined into the SQL text, so it must be a constant from the code; only the
  // header's id is bound as a parameter. Callers read a result that is not an integer as no
  // dispatch.
  CSqlScalarCommand query;
  query.Init(connection, adInteger, 4);
  query.AddInputParameter(adInteger, 4, _variant_t(headerId));
  return query.Execute(L"SELECT ?=" + column + L" FROM es_WysylkaElektroniczna WHERE sfw_IdNaglowka=?");
}

// BOF and EOF are both true only for an empty recordset. The state is tested before them because
// ADO raises an error when they are read on a closed one.
bool HasRows(_Recordset* rs) { return rs && rs->GetState() == adStateOpen && !(rs->GetBOF() && rs->GetadoEOF()); }

// Marks the list row of the type's part as computed by one element.
void FillKindRow(_Recordset* list, const XmlDefTypElementu& type, const _variant_t& elementId,
                 const _variant_t& approved, const _variant_t& sourceName) {
  // Part 3 gives "Rodzaj = 3". Even the longest number, 20 characters after the 9 of the prefix,
  // fits in 32 with the terminator.
  wchar_t criterion[32];
  std::swprintf(criterion, 32, L"Rodzaj = %ld", static_cast<long>(type.m_nPart));
  // Find searches onward from the current row, so each search starts at the top; otherwise a part
  // standing before the last one marked would be missed. A part that is not in the list leaves no
  // current row, and the first PutCollect then raises.
  list->MoveFirst();
  list->Find(criterion);
  list->PutCollect(_variant_t(L"Wyliczony"), _variant_t(true));
  list->PutCollect(_variant_t(L"NazwaTypu"), _variant_t(_com_util::FromUtf8(type.m_strName).c_str()));
  list->PutCollect(_variant_t(L"IdElementu"), elementId);
  _variant_t flag(false);
  // A null approval counts as not approved. A value that cannot be converted raises an error, so
  // that it is not shown as unapproved.
  if (!VariantIsNull(approved)) {
    const HRESULT hr = VariantChangeType(&flag, &approved, 0, VT_BOOL);
    if (FAILED(hr)) _com_issue_error(hr);
  }
  list->PutCollect(_variant_t(L"Zatwierdzony"), flag);
  list->PutCollect(_variant_t(L"Zrodlo"), sourceName);
  list->Update();
}

}  // namespace

// Builds the list in memory, one row for each part of the definition, all marked as not computed.
// LoadElementKinds and LoadElementList then mark the computed ones through FillKindRow, which
// finds its row by the Rodzaj written here.
HRESULT CCoSprawozdanieFinHeader::CreateElementKindsRs(LONG kind, LONG version, LONG mask, _RecordsetPtr& rs) {
  rs = nullptr;
  return VktComCall([&]() -> HRESULT {
    _RecordsetPtr list;
    AdoCheck(list.CreateInstance(CLSID_AdoRecordset), nullptr, IID__Recordset);
    list->PutCursorLocation(adUseClient);
    // ADO accepts new fields only while the recordset is closed, so all the columns are appended
    // before Open.
    FieldsPtr fields = list->GetFields();
    const LONG attributes = LONG(adFldUpdatable) | LONG(adFldMayBeNull);
    fields->Append(L"Wybrany", adBoolean, -1, attributes);
    fields->Append(L"Obowiazkowy", adBoolean, -1, attributes);
    fields->Append(L"Wyliczony", adBoolean, -1, attributes);
    fields->Append(L"Zatwierdzony", adBoolean, -1, attributes);
    fields->Append(L"Rodzaj", adInteger, -1, attributes);
    fields->Append(L"NazwaTypu", adVarChar, 255, attributes);
    fields->Append(L"Zrodlo", adVarChar, 50, attributes);
    fields->Append(L"IdElementu", adInteger, -1, attributes);
    // Opened with no source and no connection, so its rows and updates stay in memory.
    list->Open(vtMissing, vtMissing, adOpenStatic, adLockBatchOptimistic, adCmdUnspecified);
    // Handed out before the checks below: a statement whose kind or version is not yet set gets
    // S_OK and an empty list that already has its columns. An unknown definition gives E_FAIL with
    // the same empty list in rs.
    rs = list;
    if (kind <= 0 || version <= 0) return S_OK;
    const XmlDefSprawozdanie* definition = FindDefinition(kind, version);
    if (!definition) return E_FAIL;
    for (const XmlDefCzesc& part : definition->m_parts) {
      // Bit n of the mask stands for part n: mask 10 (binary 1010) chooses parts 1 and 3 and no
      // others, not even mandatory ones. Mask 0 counts as no choice made, and the mandatory parts
      // are then chosen.
      const bool chosen = mask != 0 ? (mask & (1L << part.m_nPart)) != 0 : part.m_bMandatory;
      list->AddNew();
      list->PutCollect(_variant_t(L"Wybrany"), _variant_t(chosen));
      list->PutCollect(_variant_t(L"Obowiazkowy"), _variant_t(part.m_bMandatory));
      list->PutCollect(_variant_t(L"Wyliczony"), _variant_t(false));
      list->PutCollect(_variant_t(L"Zatwierdzony"), _variant_t(false));
      list->PutCollect(_variant_t(L"Rodzaj"), _variant_t(LONG(part.m_nPart)));
      list->PutCollect(_variant_t(L"NazwaTypu"), _variant_t(L""));
      list->PutCollect(_variant_t(L"Zrodlo"), _variant_t(L""));
      list->Update();
    }
    // Adding rows leaves the last one current; the caller gets the list at its first row.
    if (HasRows(list)) list->MoveFirst();
    return S_OK;
  });
}

// Takes the elements from the header object's own recordset 1, whereas LoadElementList queries the
// database for a header known only by its id.
HRESULT CCoSprawozdanieFinHeader::LoadElementKinds(_RecordsetPtr& rs) {
  LONG kind = 0, version = 0, mask = 0;
  HRESULT hr = GetFieldLong(L"sfn_Typ", &kind);
  if (SUCCEEDED(hr)) hr = GetFieldLong(L"sfn_WersjaTechniczna", &version);
  if (SUCCEEDED(hr)) hr = GetFieldLong(L"sfn_WybraneRodzaje", &mask);
  if (FAILED(hr)) return hr;
  hr = CreateElementKindsRs(kind, version, mask, rs);
  if (FAILED(hr)) return hr;
  // With no rows there is nothing to mark, and the search in FillKindRow would fail on an empty
  // list.
  if (!HasRows(rs)) return S_OK;
  return VktComCall([&]() -> HRESULT {
    _RecordsetPtr elements = GetRecordset(1);
    if (!HasRows(elements)) return S_OK;
    for (elements->MoveFirst(); !elements->GetadoEOF(); elements->MoveNext()) {
      const _variant_t id = elements->GetCollect(_variant_t(L"sfe_Id"));
      const _variant_t typeIndex = elements->GetCollect(_variant_t(L"sfe_IdWersja"));
      const _variant_t approved = elements->GetCollect(_variant_t(L"sfe_Zatwierdzony"));
      const _variant_t source = elements->GetCollect(_variant_t(L"sfe_IdSprawozdania"));
      // Stays null for an element with no source statement. For the others the name is fetched
      // with one query each.
      _variant_t sourceName;
      sourceName.vt = VT_NULL;
      if (IsIntegerType(source.vt)) {
        CSqlScalarCommand query;
        query.Init(HostConnection(), adVarChar, 50);
        query.AddInputParameter(adInteger, 4, _variant_t(VariantToLongChecked(source)));
        sourceName = query.Execute(L"SELECT ?=sf_Nazwa FROM sf_Sprawozdanie WHERE sf_Id=?");
      }
      const XmlDefTypElementu* type =
          VariantIsNull(typeIndex) ? nullptr : GetElementType(VariantToLongChecked(typeIndex));
      // An element whose type is null or unknown fails the whole call; skipping it would show its
      // part as not computed. Rows marked before it stay marked in rs.
      if (!type) return E_FAIL;
      FillKindRow(rs, *type, id, approved, sourceName);
    }
    return S_OK;
  });
}

// Kind, version and mask are taken from the caller and not compared with the header's row. They
// must belong to that header, since an element of a part outside the chosen definition finds no
// row to mark.
HRESULT CCoSprawozdanieFinHeader::LoadElementList(LONG headerId, LONG kind, LONG version, LONG mask,
                                                  _RecordsetPtr& rs) {
  HRESULT hr = CreateElementKindsRs(kind, version, mask, rs);
  if (FAILED(hr)) return hr;
  return VktComCall([&]() -> HRESULT {
    _ConnectionPtr connection = VktRequireConnection(S_OK, CRtInstance::GetConnectionSelect());
    // The LEFT JOIN keeps elements that have no source statement; their sf_Nazwa is null and goes
    // into Zrodlo as it is. One query brings all the names.
    _RecordsetPtr found = AdoBoundQuery(connection,
                                        L"SELECT sfe_Id, sfe_IdWersja, sfe_Zatwierdzony, sf_Nazwa FROM "
                                        L"es_SprawozdanieFinElement LEFT JOIN sf_Sprawozdanie ON sfe_idSprawozdania = "
                                        L"sf_id WHERE sfe_IdNaglowka = ? ",
                                        {_variant_t(headerId)});
    if (!HasRows(found)) return S_OK;
    for (found->MoveFirst(); !found->GetadoEOF(); found->MoveNext()) {
      const _variant_t typeIndex = found->GetCollect(_variant_t(L"sfe_IdWersja"));
      const XmlDefTypElementu* type =
          VariantIsNull(typeIndex) ? nullptr : GetElementType(VariantToLongChecked(typeIndex));
      if (!type) return E_FAIL;
      FillKindRow(rs, *type, found->GetCollect(_variant_t(L"sfe_Id")),
                  found->GetCollect(_variant_t(L"sfe_Zatwierdzony")), found->GetCollect(_variant_t(L"sf_Nazwa")));
    }
    return S_OK;
  });
}

// Null means that the header is not stored or that its kind and version have no definition. There
// is no VktComCall here, so errors leave as exceptions and the caller must be ready to catch them.
const XmlDefSprawozdanie* CCoSprawozdanieFinHeader::GetTypeAndVersion(LONG headerId) {
  // A read that fails raises, to be told by the caller: never taken for a statement of no definition.
  _ConnectionPtr connection = VktRequireConnection(S_OK, CRtInstance::GetConnectionSelect());
  _RecordsetPtr row = AdoBoundQuery(connection,
                                    L"SELECT sfn_Typ, sfn_WersjaTechniczna FROM es_SprawozdanieFinNaglowek WHERE "
                                    L"sfn_Id = ?",
                                    {_variant_t(headerId)});
  if (!HasRows(row)) return nullptr;
  row->MoveFirst();
  return FindDefinition(VariantToLongChecked(row->GetCollect(_variant_t(L"sfn_Typ"))),
                        VariantToLongChecked(row->GetCollect(_variant_t(L"sfn_WersjaTechniczna"))));
}

// *has is false on every failure too, so the result code must be read before it.
HRESULT CCoSprawozdanieFinHeader::HasElementOfPart(LONG headerId, LONG part, bool* has) {
  if (!has) return E_POINTER;
  *has = false;
  return VktComCall([&]() -> HRESULT {
    CComPtr<IUnknown> connection = CRtInstance::GetConnection();
    if (!connection)
      return ReportErrorText(CLSID_CoSprawozdanieFinHeader, IID_IVktItem, E_FAIL, L"Brak połączenia z bazą danych.");
    CSqlScalarCommand query;
    query.Init(connection, adInteger, 4);
    query.AddInputParameter(adInteger, 4, _variant_t(headerId));
    query.AddInputParameter(adInteger, 4, _variant_t(part));
    const _variant_t count =
        query.Execute(L"SELECT ?=COUNT(1) FROM es_SprawozdanieFinElement WHERE sfe_IdNaglowka = ? AND sfe_Rodzaj = ?");
    // COUNT gives a number even when no row matches, so any other type means the query brought no
    // answer and must not pass for "no such part".
    if (!IsIntegerType(count.vt)) _com_issue_error(E_UNEXPECTED);
    *has = VariantToLongChecked(count) != 0;
    return S_OK;
  });
}

HRESULT CCoSprawozdanieFinHeader::GetDispatchStatus(LONG* status) {
  if (!status) return E_POINTER;
  *status = 0;
  // A header not yet saved can have no dispatch row, so the query is skipped. Status 0 is likewise
  // the answer when the row is absent or its status is null.
  if (editState_ == VKT_EDIT_NEW) return S_OK;
  LONG id = 0;
  HRESULT hr = GetFieldLong(L"sfn_Id", &id);
  if (FAILED(hr)) return hr;
  return VktComCall([&]() -> HRESULT {
    const _variant_t value = DispatchScalar(HostConnection(), L"sfw_Status", id);
    *status = IsIntegerType(value.vt) ? VariantToLongChecked(value) : 0;
    return S_OK;
  });
}

// Deletes through the dispatch's own business object instead of an SQL statement, so that object's
// Load and Delete do the work. A header without a dispatch is a success, so callers need not check
// for one first.
HRESULT CCoSprawozdanieFinHeader::DeleteDispatches() {
  LONG id = 0;
  HRESULT hr = GetFieldLong(L"sfn_Id", &id);
  if (FAILED(hr)) return hr;
  return VktComCall([&]() -> HRESULT {
    const _variant_t dispatch = DispatchScalar(HostConnection(), L"sfw_Id", id);
    if (!IsIntegerType(dispatch.vt)) return S_OK;
    CComPtr<IVktItem> item;
    HRESULT r = CoCreateInstance(CLSID_CoSprawozdanieWysylka, nullptr, CLSCTX_ALL, IID_IVktItem,
                                 reinterpret_cast<void**>(&item));
    if (FAILED(r)) return r;
    if (!item) return E_POINTER;
    // The dispatch goes inside the header's own transaction.
    r = item->SetUseTransaction(0);
    if (FAILED(r)) return r;
    // A VT_I4 variant owns no memory, so key needs no VariantClear on any of the returns below.
    VARIANT key;
    VariantInit(&key);
    key.vt = VT_I4;
    key.lVal = VariantToLongChecked(dispatch);
    // A dispatch that cannot be loaded or deleted fails the header's delete, which then rolls back.
    r = item->Load(owner_, key);
    if (FAILED(r)) return r;
    return item->Delete(owner_, key);
  });
}
