/*
 * Turns an object's description of its data sets into SQL and recordsets. ReadSets comes first: it
 * refuses descriptors whose names are not plain identifiers, because SelectFrom, StoredKeys and
 * DeleteKeys paste those names into their statements, while key values are bound as parameters.
 * For reading, SelectFrom gives the query, OpenClient runs it and FillPieces completes the values
 * kept in pieces. For deleting, DeleteBelow walks down the tree of sets, finding child rows with
 * StoredKeys before DeleteKeys removes them. Failures leave as _com_error exceptions, and no state
 * is kept between calls.
 */
#include "host/data/object_sets.h"

#include <cwctype>

#include "host/data/sql_util.h"
#include "interfaces/stored_parts.h"
#include "platform/com/comdef.h"
#include "platform/com/variant_util.h"

namespace esf::host::sets {
// Takes ASCII letters, digits and underscores, with no digit in front: kh_Id passes, while 2x,
// a.b, an empty text and null do not.
bool IsIdentifier(const wchar_t* text) {
  if (!text || !*text) return false;
  if (!(std::iswalpha(*text) || *text == L'_')) return false;
  // Starts at the first character again, because iswalpha may accept a letter above 0x7F there.
  for (const wchar_t* p = text; *p; ++p)
    if (!(std::iswalnum(*p) || *p == L'_') || *p > 0x7F) return false;
  return true;
}

namespace {

// A lone * or names between commas, spaces around them allowed. An empty name fails, so "a, b"
// passes, but "a,,b" and "a," do not.
bool IsColumnList(const wchar_t* text) {
  if (!text || !*text) return false;
  std::wstring list(text);
  if (list == L"*") return true;
  size_t start = 0;
  for (;;) {
    size_t comma = list.find(L',', start);
    std::wstring name = list.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start);
    name.erase(0, name.find_first_not_of(L' '));
    name.erase(name.find_last_not_of(L' ') + 1);
    if (!IsIdentifier(name.c_str())) return false;
    if (comma == std::wstring::npos) return true;
    start = comma + 1;
  }
}

bool SameName(const std::wstring& a, const wchar_t* b) {
  const std::wstring other(b);
  if (a.size() != other.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(other[i])) return false;
  return true;
}

// The names of a column list, blanks trimmed.
std::vector<std::wstring> ColumnNames(const wchar_t* text) {
  // Checks nothing itself: text must not be null and should have passed IsColumnList.
  std::vector<std::wstring> names;
  const std::wstring list(text);
  size_t start = 0;
  for (;;) {
    const size_t comma = list.find(L',', start);
    std::wstring name = list.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start);
    name.erase(0, name.find_first_not_of(L' '));
    name.erase(name.find_last_not_of(L' ') + 1);
    names.push_back(std::move(name));
    if (comma == std::wstring::npos) return names;
    start = comma + 1;
  }
}

}  // namespace

// The result points at the shared layout constant, so callers do not free it.
const AdoPiecedColumn* PiecedColumn(const VKT_RECORDSET_DESC& d) {
  const AdoPiecedColumn& layout = kStoredPartPieces;
  if (!d.szTable || !SameName(d.szTable, layout.table) || !d.szColumns) return nullptr;
  if (std::wstring(d.szColumns) == L"*") return &layout;
  for (const std::wstring& name : ColumnNames(d.szColumns))
    if (SameName(name, layout.column)) return &layout;
  return nullptr;
}

std::wstring SelectFrom(const VKT_RECORDSET_DESC& d) {
  const AdoPiecedColumn* pieced = PiecedColumn(d);
  if (!pieced) return L"SELECT " + std::wstring(d.szColumns) + L" FROM " + d.szTable;
  const std::wstring first = std::wstring(pieced->pieces) + L"." + pieced->data + L" AS " + pieced->column;
  std::wstring columns;
  if (std::wstring(d.szColumns) == L"*") {
    columns = std::wstring(d.szTable) + L".*, " + first;
  } else {
    // The pieced column is replaced where it stands, which keeps the described order of columns.
    for (const std::wstring& name : ColumnNames(d.szColumns))
      columns += (columns.empty() ? L"" : L", ") + (SameName(name, pieced->column) ? first : name);
  }
  // The test for piece 0 belongs to the join, not to a WHERE: a row without pieces still comes,
  // with null as its value.
  return L"SELECT " + columns + L" FROM " + d.szTable + L" LEFT JOIN " + pieced->pieces + L" ON " + pieced->owner +
         L" = " + d.szTable + L"." + pieced->key + L" AND " + pieced->number + L" = 0";
}

void FillPieces(_Connection* cn, const VKT_RECORDSET_DESC& d, _Recordset* rs) {
  const AdoPiecedColumn* pieced = PiecedColumn(d);
  if (!pieced || !HasRows(rs)) return;
  // True for a value that the first piece alone does not complete. Pieces 0, 1, 2 give 1; a single
  // piece 0 gives 0, and that row is skipped; a single piece numbered 3 gives 1 and goes on to
  // AdoReadPieces.
  const std::wstring more = L"SELECT COUNT(*) > 1 OR MAX(" + std::wstring(pieced->number) + L") <> 0 FROM " +
                            pieced->pieces + L" WHERE " + pieced->owner + L" = ?";
  for (rs->MoveFirst(); !rs->GetadoEOF(); rs->MoveNext()) {
    // The key is read from the row itself, so the set's columns must include it.
    const _variant_t key = rs->GetCollect(_variant_t(pieced->key));
    if (VariantIsNull(key) || VariantToLong(QueryValue(cn, more, {key})) == 0) continue;
    _variant_t value;
    AdoCheck(AdoReadPieces(cn, *pieced, VariantToLongChecked(key), &value), cn, IID__Connection);
    rs->PutCollect(_variant_t(pieced->column), value);
    rs->Update();
  }
  rs->MoveFirst();
}

// Does not return. The error information is set before the throw, so that the exception can carry
// the text.
void Raise(HRESULT hr, const wchar_t* text) {
  ComSetErrorInfo(hr, text, IID_IVktDataFactory);
  _com_issue_error(hr);
}

std::vector<SetInfo> ReadSets(IVktDataSetup* object) {
  LONG count = 0;
  AdoCheck(object->GetDescriptorCount(&count), nullptr, IID_IVktDataSetup);
  if (count <= 0) Raise(E_FAIL, L"The object describes no data sets.");
  std::vector<SetInfo> sets(static_cast<size_t>(count));
  for (LONG i = 0; i < count; ++i) {
    AdoCheck(object->GetDescriptor(i, &sets[size_t(i)].desc), nullptr, IID_IVktDataSetup);
    const VKT_RECORDSET_DESC* d = sets[size_t(i)].desc;
    if (!d || !IsIdentifier(d->szTable) || !IsIdentifier(d->szKeyColumn) || !IsColumnList(d->szColumns))
      Raise(E_INVALIDARG, L"A data set of the object has an invalid description.");
    // Set 0 is the main set and has no parent to check. With three sets, the parent of set 2 must
    // be 0 or 1.
    if (i > 0 && (d->nParent < 0 || d->nParent >= count || d->nParent == i || !IsIdentifier(d->szLinkColumn)))
      Raise(E_INVALIDARG, L"A data set of the object has an invalid description.");
    LONG loaded = 0;
    AdoCheck(object->IsRecordsetLoaded(i, &loaded), nullptr, IID_IVktDataSetup);
    sets[size_t(i)].loaded = loaded != 0;
  }
  return sets;
}

std::wstring Placeholders(size_t n) {
  std::wstring text;
  for (size_t i = 0; i < n; ++i) text += i ? L", ?" : L"?";
  return text;
}

std::vector<_variant_t> AsParams(const std::vector<LONG>& keys) {
  std::vector<_variant_t> values;
  values.reserve(keys.size());
  for (LONG k : keys) values.emplace_back(k);
  return values;
}

// With nLinkInSet 1 the child's table holds the parent's key in the link column. Otherwise the
// parent's table holds the child's key there, so the parent rows must still be stored when this
// runs.
std::vector<LONG> StoredKeys(_Connection* cn, const VKT_RECORDSET_DESC& d, const VKT_RECORDSET_DESC& parent,
                             const std::vector<LONG>& parentKeys) {
  std::vector<LONG> keys;
  if (parentKeys.empty()) return keys;
  std::wstring sql;
  if (d.nLinkInSet == 1)
    sql = L"SELECT " + std::wstring(d.szKeyColumn) + L" FROM " + d.szTable + L" WHERE " + d.szLinkColumn + L" IN (" +
          Placeholders(parentKeys.size()) + L")";
  else
    sql = L"SELECT " + std::wstring(d.szKeyColumn) + L" FROM " + d.szTable + L" WHERE " + d.szKeyColumn +
          L" IN (SELECT " + d.szLinkColumn + L" FROM " + parent.szTable + L" WHERE " + parent.szKeyColumn + L" IN (" +
          Placeholders(parentKeys.size()) + L"))";
  _RecordsetPtr rs = QueryRecords(cn, sql, AsParams(parentKeys));
  if (rs->GetState() != adStateOpen) return keys;
  for (; !rs->GetadoEOF(); rs->MoveNext()) {
    _variant_t v = rs->GetCollect(_variant_t(0));
    if (!VariantIsNull(v)) keys.push_back(VariantToLongChecked(v));
  }
  return keys;
}

void DeleteKeys(_Connection* cn, const VKT_RECORDSET_DESC& d, const std::vector<LONG>& keys) {
  // Without keys the IN list would be empty, so no statement is run.
  if (keys.empty()) return;
  ExecuteSql(cn,
             L"DELETE FROM " + std::wstring(d.szTable) + L" WHERE " + d.szKeyColumn + L" IN (" +
                 Placeholders(keys.size()) + L")",
             AsParams(keys));
}

// The given rows themselves stay; removing them is left to the caller. For sets 0, 1 below 0 and 2
// below 1, a call for set 0 deletes rows of 2, then of 1.
void DeleteBelow(_Connection* cn, const std::vector<SetInfo>& sets, LONG set, const std::vector<LONG>& keys) {
  if (keys.empty()) return;
  const LONG kind = sets[size_t(set)].desc->nKind;
  // The kind decides about the rows below a set, not about its own: rows of another kind are
  // deleted as children, but what hangs on them stays.
  if (set != 0 && kind != VKT_SET_DETAIL && kind != VKT_SET_DEPENDENT) return;
  for (size_t c = 1; c < sets.size(); ++c) {
    const VKT_RECORDSET_DESC& cd = *sets[c].desc;
    if (cd.nParent != set || LONG(c) == set) continue;
    // Keys are collected and the deeper sets cleared before these rows go, because the deeper rows
    // may be found through link values stored in them.
    const std::vector<LONG> childKeys = StoredKeys(cn, cd, *sets[size_t(set)].desc, keys);
    DeleteBelow(cn, sets, LONG(c), childKeys);
    DeleteKeys(cn, cd, childKeys);
  }
}

_RecordsetPtr OpenClient(_Connection* cn, const std::wstring& sql, const std::vector<_variant_t>& values,
                         LockTypeEnum lock) {
  _CommandPtr command = AdoBoundCommand(cn, sql, values);
  _RecordsetPtr rs;
  AdoCheck(rs.CreateInstance(CLSID_AdoRecordset), nullptr, IID__Recordset);
  // A recordset can be disconnected only with a client-side cursor, and the location has to be set
  // before Open.
  rs->PutCursorLocation(adUseClient);
  // The command already carries the connection and the bound values, so no connection is passed
  // here.
  rs->Open(_variant_t(static_cast<IDispatch*>(command.GetInterfacePtr())), vtMissing, adOpenStatic, lock,
           adCmdUnspecified);
  rs->PutRefActiveConnection(nullptr);
  return rs;
}

_RecordsetPtr CopyOf(_Recordset* rows) {
  _Recordset* copy = nullptr;
  AdoCheck(AdoCopyRows(rows, &copy), rows, IID__Recordset);
  _RecordsetPtr held(copy);
  // The smart pointer took a reference of its own; this gives back the one from AdoCopyRows.
  copy->Release();
  return held;
}

_RecordsetPtr Rows(_Recordset* rs) {
  // A pending edit is completed first, so that the walk meets its values. The clone shares the
  // rows but has its own cursor.
  if (rs->GetEditMode() != adEditNone) rs->Update();
  return rs->Clone();
}

// Both ends are tested because a cursor that has walked past the last row is also at EOF.
bool HasRows(_Recordset* rs) { return !(rs->GetBOF() && rs->GetadoEOF()); }

_RecordsetPtr ObjectRecordset(IVktDataSet* data, LONG set) {
  IDispatch* dispatch = nullptr;
  AdoCheck(data->GetRecordset(set, &dispatch), nullptr, IID_IVktDataSet);
  // The conversion asks for the recordset interface and takes its own reference, so the one from
  // GetRecordset is released. A null dispatch leaves rs empty and is raised below.
  _RecordsetPtr rs(dispatch);
  if (dispatch) dispatch->Release();
  if (!rs) Raise(E_POINTER, L"The object holds no recordset for a data set.");
  return rs;
}

}  // namespace esf::host::sets
