// Storing an object's data sets: a new object or an edited one, in one unit with the caller's
// transaction, and putting back what the store changed in the object when that transaction rolls back.
#include <algorithm>
#include <cstring>
#include <cwctype>
#include <deque>
#include <map>
#include <set>

#include "host/data/data_factory.h"
#include "host/data/object_sets.h"
#include "host/data/sql_util.h"
#include "platform/atl/atlbase.h"
#include "platform/com/comdef.h"
#include "platform/com/variant_util.h"

namespace esf::host {
using namespace sets;

namespace {

// A value of this size or more is worth work to keep from being copied or read again.
constexpr size_t kLargeValue = 64 * 1024;

// The sets in an order where every set comes after the set it hangs on.
std::vector<LONG> ParentFirstOrder(const std::vector<SetInfo>& sets) {
  std::vector<LONG> order{0};
  std::vector<bool> placed(sets.size(), false);
  placed[0] = true;
  for (size_t i = 0; i < order.size(); ++i)
    for (size_t c = 1; c < sets.size(); ++c)
      if (!placed[c] && sets[c].desc->nParent == order[i]) {
        placed[c] = true;
        order.push_back(LONG(c));
      }
  return order;  // a set that hangs on nothing reachable is left out: it cannot belong to the object
}

bool EqualNames(const std::wstring& a, const wchar_t* b) {
  const std::wstring other(b ? b : L"");
  if (a.size() != other.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(other[i])) return false;
  return true;
}

// The object's aux recordset of a set holds the set's rows as the database holds them, apart from
// the rows the object edits: the change log records an edit or a delete from it.
void PutStoredCopy(IVktDataSetup* object, LONG set, _Connection* cn, const VKT_RECORDSET_DESC& d,
                   const std::wstring& sql, const std::vector<_variant_t>& values) {
  // Rows whose parts are read whole from their pieces take them as a change of their own.
  _RecordsetPtr aux = OpenClient(cn, sql, values, PiecedColumn(d) ? adLockBatchOptimistic : adLockReadOnly);
  FillPieces(cn, d, aux);
  AdoCheck(object->PutAuxRecordset(set, aux), nullptr, IID_IVktDataSetup);
}

// Keys of the object's stored rows, set by set, from the main row's key down the sets in order.
std::vector<std::vector<LONG>> StoredTree(_Connection* cn, const std::vector<SetInfo>& sets,
                                          const std::vector<LONG>& order, LONG id) {
  std::vector<std::vector<LONG>> stored(sets.size());
  stored[0].push_back(id);
  for (size_t i = 1; i < order.size(); ++i) {
    const LONG s = order[i];
    const LONG parent = sets[size_t(s)].desc->nParent;
    stored[size_t(s)] = StoredKeys(cn, *sets[size_t(s)].desc, *sets[size_t(parent)].desc, stored[size_t(parent)]);
  }
  return stored;
}

// Puts the stored rows of a set into the object's aux recordset (a set the object has not loaded gets
// both recordsets when it is opened).
void PutStoredRows(IVktDataSetup* object, _Connection* cn, const VKT_RECORDSET_DESC& d, LONG set,
                   const std::vector<LONG>& stored) {
  std::wstring sql = SelectFrom(d);
  sql += stored.empty() ? std::wstring(L" WHERE 1 = 0")
                        : L" WHERE " + std::wstring(d.szKeyColumn) + L" IN (" + Placeholders(stored.size()) + L")";
  sql += L" ORDER BY " + std::wstring(d.szKeyColumn);
  PutStoredCopy(object, set, cn, d, sql, AsParams(stored));
}

// The object's copy of a set's stored rows by key; empty when it has none.
std::map<LONG, _variant_t> StoredCopyRows(IVktDataSetup* object, LONG set, const wchar_t* keyColumn,
                                          _RecordsetPtr& copy) {
  std::map<LONG, _variant_t> rows;
  IDispatch* dispatch = nullptr;
  if (FAILED(object->GetAuxRecordset(set, &dispatch)) || !dispatch) return rows;
  _RecordsetPtr held(dispatch);
  dispatch->Release();
  if (!held || held->GetState() != adStateOpen || !HasRows(held)) return rows;
  copy = held->Clone();  // the object's own cursor stays where it is
  for (copy->MoveFirst(); !copy->GetadoEOF(); copy->MoveNext()) {
    _variant_t key = copy->GetCollect(_variant_t(keyColumn));
    if (!VariantIsNull(key)) rows[VariantToLongChecked(key)] = copy->GetBookmark();
  }
  return rows;
}

// Whether a value equals the stored copy's value of the column (of the same type).
bool SameStoredValue(_Recordset* copy, const std::wstring& column, const VARIANT& value) {
  Field* field = nullptr;
  if (FAILED(copy->GetFields()->get_Item(_variant_t(column.c_str()), &field)) || !field) return false;
  _variant_t held;
  const HRESULT hr = field->get_Value(&held);
  field->Release();
  if (FAILED(hr)) return false;
  if (value.vt != (VT_ARRAY | VT_UI1)) return held == value;
  const BYTE *data = nullptr, *stored = nullptr;
  size_t size = 0, storedSize = 0;
  if (FAILED(ReadByteArrayVariant(&value, &data, &size)) || FAILED(ReadByteArrayVariant(&held, &stored, &storedSize)))
    return false;
  return size == storedSize && (!size || data == stored || std::memcmp(data, stored, size) == 0);
}

// Whether the object's stored copy of a set that holds a large value is still what the table holds:
// the same rows, each with the same values of the same storage class, compared in the database (the
// large values a piece at a time) so that they are not read into memory once more. Any doubt answers
// false (the set is read again).
bool StoredCopyIsCurrent(IVktDataSetup* object, _Connection* cn, const VKT_RECORDSET_DESC& d, LONG set,
                         const std::vector<LONG>& stored) {
  _RecordsetPtr copy;
  const std::map<LONG, _variant_t> rows = StoredCopyRows(object, set, d.szKeyColumn, copy);
  if (rows.empty() || rows.size() != stored.size()) return false;
  for (LONG k : stored)
    if (!rows.count(k)) return false;
  FieldsPtr fields = copy->GetFields();
  const LONG count = fields->GetCount();
  std::vector<std::wstring> names;
  for (LONG f = 0; f < count; ++f) {
    names.emplace_back(static_cast<const wchar_t*>(fields->GetItem(_variant_t(f))->GetName()));
    if (!IsIdentifier(names.back().c_str())) return false;
  }
  const AdoPiecedColumn* pieced = PiecedColumn(d);
  struct Check {
    std::wstring sql;
    std::vector<_variant_t> values;
    std::vector<std::pair<std::wstring, _variant_t>> large;  // compared with the row's stored blobs
    LONG key;
    const _variant_t* piecedValue;  // compared with the row's pieces
  };
  std::vector<Check> checks;
  std::deque<_variant_t> piecedValues;
  for (const auto& [key, bookmark] : rows) {
    copy->PutBookmark(bookmark);
    std::wstring sql =
        L"SELECT COUNT(*), MIN(rowid) FROM " + std::wstring(d.szTable) + L" WHERE " + d.szKeyColumn + L" = ?";
    std::vector<_variant_t> values{_variant_t(key)};
    std::vector<std::pair<std::wstring, _variant_t>> large;
    const _variant_t* piecedValue = nullptr;
    for (LONG f = 0; f < count; ++f) {
      _variant_t v = copy->GetCollect(_variant_t(f));
      const std::wstring& n = names[size_t(f)];
      if (pieced && EqualNames(n, pieced->column)) {  // compared with the row's pieces, apart
        piecedValues.push_back(std::move(v));
        piecedValue = &piecedValues.back();
        continue;
      }
      const BYTE* data = nullptr;
      size_t size = 0;
      switch (v.vt) {
        case VT_EMPTY:
        case VT_NULL:
          sql += L" AND " + n + L" IS NULL";
          continue;
        case VT_I2:
        case VT_I4:
        case VT_I8:
        case VT_UI1:
        case VT_BOOL:
          sql += L" AND typeof(" + n + L") = 'integer' AND " + n + L" = ?";
          break;
        case VT_R8:
          sql += L" AND typeof(" + n + L") = 'real' AND " + n + L" = ?";
          break;
        case VT_CY:
          sql +=
              L" AND typeof(" + n + L") = '" + (v.cyVal.int64 % 10000 ? L"real" : L"integer") + L"' AND " + n + L" = ?";
          break;
        case VT_DATE:
        case VT_BSTR:
          // Bytes, not text: a column's collation could take other text for the same.
          sql += L" AND typeof(" + n + L") = 'text' AND CAST(" + n + L" AS BLOB) = CAST(? AS BLOB)";
          break;
        default:
          if (FAILED(ReadByteArrayVariant(&v, &data, &size))) return false;
          if (size >= kLargeValue) {
            sql += L" AND typeof(" + n + L") = 'blob' AND length(" + n + L") = ?";
            values.emplace_back(static_cast<long long>(size));
            large.emplace_back(n, std::move(v));
            continue;
          }
          sql += L" AND typeof(" + n + L") = 'blob' AND " + n + L" = ?";
          break;
      }
      values.push_back(std::move(v));
    }
    checks.push_back(Check{std::move(sql), std::move(values), std::move(large), key, piecedValue});
  }
  // Small rows are read again at no cost worth a query per row.
  if (std::none_of(checks.begin(), checks.end(), [](const Check& c) { return !c.large.empty() || c.piecedValue; }))
    return false;
  try {
    for (const Check& check : checks) {
      _RecordsetPtr found = QueryRecords(cn, check.sql, check.values);
      if (!found || found->GetState() != adStateOpen || found->GetadoEOF() ||
          VariantToLong(found->GetCollect(_variant_t(0L))) != 1)
        return false;
      const _variant_t rowid = found->GetCollect(_variant_t(1L));
      for (const auto& [column, value] : check.large) {
        bool equal = false;
        if (FAILED(AdoBlobEquals(cn, d.szTable, column, VariantToLongChecked(rowid), value, &equal)) || !equal)
          return false;
      }
      bool equal = false;
      if (check.piecedValue && (FAILED(AdoPiecesEqual(cn, *pieced, check.key, *check.piecedValue, &equal)) || !equal))
        return false;
    }
  } catch (const _com_error&) {
    return false;
  }
  return true;
}

}  // namespace

// One store of an object, step by step: the steps share the object's sets, the keys of their stored rows
// and the stored keys that the object's new rows were given.
class HostDataServices::Writer {
 public:
  Writer(_Connection* cn, IVktDataSetup* object, bool isNew, Undo* undo)
      : cn_(cn), object_(object), isNew_(isNew), undo_(undo) {}

  // The object's sets and id, checked; nothing is written before.
  void ReadObject();
  // The stored rows of an edited object, set by set, before anything is written.
  void ReadStoredRows();
  // Each set's rows, parents first, so that a row's link can take its parent's stored key.
  void WriteSets();
  // A parent row that points at a row of a set without its own link column takes that row's stored key.
  void LinkParentsToNewRows();
  // A new object is from now on edited or deleted against what was just stored.
  void TakeStoredRows();
  void NotifyWritten();

 private:
  // What the rows of one set are written with.
  struct SetRows {
    LONG set;
    const VKT_RECORDSET_DESC& d;
    _RecordsetPtr own;   // the object's recordset
    _RecordsetPtr rows;  // a walk over it
    std::set<LONG> storedKeys;
    _RecordsetPtr storedCopy;               // the object's copy of the stored rows
    std::map<LONG, _variant_t> storedRows;  // its rows' bookmarks by key
    std::vector<std::wstring> names;        // the rows' fields
  };

  void WriteSet(LONG s);
  void DeleteGoneRows(const SetRows& w);
  void WriteRow(SetRows& w);
  void LinkToStoredParent(SetRows& w);
  void InsertRow(SetRows& w, const _variant_t& key, std::vector<std::wstring> columns, std::vector<_variant_t> values);
  void ReadBackFilled(SetRows& w, LONG stored, const std::vector<std::wstring>& columns);
  void UpdateRow(SetRows& w, const _variant_t& key, std::vector<std::wstring> columns, std::vector<_variant_t> values);
  // Keeps a value the store changes in the object's recordset, to put back on a rollback.
  void Remember(_Recordset* rows, const wchar_t* field, const _variant_t& before, _Recordset* owner) {
    undo_->changes.push_back(Change{_RecordsetPtr(owner), rows->GetBookmark(), field, before});
  }

  _Connection* cn_;
  IVktDataSetup* object_;
  bool isNew_;
  Undo* undo_;
  std::vector<SetInfo> sets_;
  std::vector<LONG> order_;  // parents first
  CComQIPtr<IVktDataSet> data_;
  CComQIPtr<IVktDataCallback> callback_;
  _variant_t id_;
  std::vector<std::vector<LONG>> stored_;  // the keys of the stored rows, set by set
  std::map<LONG, LONG> newIds_;            // temporary (or not stored) key -> stored key
};

void HostDataServices::Writer::ReadObject() {
  sets_ = ReadSets(object_);
  order_ = ParentFirstOrder(sets_);
  data_ = object_;
  if (!data_) Raise(E_NOINTERFACE, L"The object does not answer IVktDataSet.");
  callback_ = object_;

  AdoCheck(object_->GetId(&id_), nullptr, IID_IVktDataSetup);
  if (!isNew_ && VariantIsNull(id_)) Raise(E_INVALIDARG, L"The object to store has no id.");
  if (!sets_[0].loaded) Raise(E_FAIL, L"The object's main data set is not loaded.");
  stored_.assign(sets_.size(), {});
}

void HostDataServices::Writer::ReadStoredRows() {
  const VKT_RECORDSET_DESC& main = *sets_[0].desc;
  _variant_t found = QueryValue(
      cn_,
      L"SELECT " + std::wstring(main.szKeyColumn) + L" FROM " + main.szTable + L" WHERE " + main.szKeyColumn + L" = ?",
      {_variant_t(VariantToLongChecked(id_))});
  if (VariantIsNull(found)) Raise(HR(0x80040E38), L"The object was deleted by another user.");
  stored_ = StoredTree(cn_, sets_, order_, VariantToLongChecked(id_));
  // The edit's change-log entry records the state this write replaces, also when the object was
  // stored again since it was read.
  for (size_t s = 0; s < sets_.size(); ++s)
    if (sets_[s].loaded && !StoredCopyIsCurrent(object_, cn_, *sets_[s].desc, LONG(s), stored_[s]))
      PutStoredRows(object_, cn_, *sets_[s].desc, LONG(s), stored_[s]);
}

void HostDataServices::Writer::WriteSets() {
  for (LONG s : order_)
    if (sets_[size_t(s)].loaded) WriteSet(s);
}

void HostDataServices::Writer::WriteSet(LONG s) {
  const VKT_RECORDSET_DESC& d = *sets_[size_t(s)].desc;
  _RecordsetPtr own = ObjectRecordset(data_, s);
  _RecordsetPtr rows = Rows(own);
  SetRows w{s, d, own, rows, std::set<LONG>(stored_[size_t(s)].begin(), stored_[size_t(s)].end()), nullptr, {}, {}};
  DeleteGoneRows(w);
  if (!HasRows(rows)) return;
  // Values the table holds already are not written again (a row is written whole, its large values
  // with it): the stored copy was read above, in this write's transaction.
  if (!isNew_) w.storedRows = StoredCopyRows(object_, s, d.szKeyColumn, w.storedCopy);
  FieldsPtr fields = rows->GetFields();
  const LONG fieldCount = fields->GetCount();
  for (LONG f = 0; f < fieldCount; ++f)
    w.names.push_back(std::wstring(static_cast<const wchar_t*>(fields->GetItem(_variant_t(f))->GetName())));
  for (rows->MoveFirst(); !rows->GetadoEOF(); rows->MoveNext()) WriteRow(w);
}

// Rows gone from memory are deleted, with what hangs on them.
void HostDataServices::Writer::DeleteGoneRows(const SetRows& w) {
  std::set<LONG> present;
  if (HasRows(w.rows))
    for (w.rows->MoveFirst(); !w.rows->GetadoEOF(); w.rows->MoveNext()) {
      _variant_t key = w.rows->GetCollect(_variant_t(w.d.szKeyColumn));
      if (!VariantIsNull(key)) present.insert(VariantToLongChecked(key));
    }
  std::vector<LONG> gone;
  for (LONG k : w.storedKeys)
    if (!present.count(k)) gone.push_back(k);
  if (w.set != 0) {
    DeleteBelow(cn_, sets_, w.set, gone);
    DeleteKeys(cn_, w.d, gone);
  }
}

// The row the walk stands on: inserted when the table does not hold it, else updated.
void HostDataServices::Writer::WriteRow(SetRows& w) {
  if (w.set != 0 && w.d.nLinkInSet == 1) LinkToStoredParent(w);
  _variant_t key = w.rows->GetCollect(_variant_t(w.d.szKeyColumn));
  const bool insert = VariantIsNull(key) || !w.storedKeys.count(VariantToLongChecked(key));
  std::vector<std::wstring> columns;
  std::vector<_variant_t> values;
  for (LONG f = 0; f < LONG(w.names.size()); ++f) {
    const std::wstring& name = w.names[size_t(f)];
    if (EqualNames(name, w.d.szKeyColumn)) continue;
    _variant_t value = w.rows->GetCollect(_variant_t(f));
    // A new row leaves unset columns to the table's defaults.
    if (insert && VariantIsNull(value)) continue;
    columns.push_back(name);
    values.push_back(std::move(value));
  }
  for (const std::wstring& c : columns)
    if (!IsIdentifier(c.c_str())) Raise(E_INVALIDARG, L"A field of the object has an invalid name.");
  if (insert)
    InsertRow(w, key, std::move(columns), std::move(values));
  else
    UpdateRow(w, key, std::move(columns), std::move(values));
}

// The link to a parent row stored in this save takes the parent's stored key.
void HostDataServices::Writer::LinkToStoredParent(SetRows& w) {
  _variant_t link = w.rows->GetCollect(_variant_t(w.d.szLinkColumn));
  if (VariantIsNull(link)) return;
  auto it = newIds_.find(VariantToLongChecked(link));
  if (it == newIds_.end()) return;
  Remember(w.rows, w.d.szLinkColumn, link, w.own);
  w.rows->PutCollect(_variant_t(w.d.szLinkColumn), _variant_t(it->second));
}

void HostDataServices::Writer::InsertRow(SetRows& w, const _variant_t& key, std::vector<std::wstring> columns,
                                         std::vector<_variant_t> values) {
  const VKT_RECORDSET_DESC& d = w.d;
  const AdoPiecedColumn* pieced = PiecedColumn(d);
  _variant_t piecedValue;
  for (size_t c = 0; pieced && c < columns.size(); ++c)
    if (EqualNames(columns[c], pieced->column)) {
      piecedValue = std::move(values[c]);
      values.erase(values.begin() + long(c));
      columns.erase(columns.begin() + long(c));
      break;
    }
  std::wstring sql = L"INSERT INTO " + std::wstring(d.szTable);
  // A large value goes in after the row, in place: bound, it would be copied into the row's record.
  std::vector<std::pair<std::wstring, _variant_t>> large;
  if (columns.empty()) {
    sql += L" DEFAULT VALUES";
  } else {
    std::wstring list, marks;
    for (size_t c = 0; c < columns.size(); ++c) {
      list += (c ? L", " : L"") + columns[c];
      const BYTE* data = nullptr;
      size_t size = 0;
      const bool inPlace = SUCCEEDED(ReadByteArrayVariant(&values[c], &data, &size)) && size >= kLargeValue;
      marks += (c ? L", " : L"") + std::wstring(inPlace ? L"zeroblob(?)" : L"?");
      if (!inPlace) continue;
      large.emplace_back(columns[c], values[c]);
      values[c] = _variant_t(static_cast<long long>(size));
    }
    sql += L" (" + list + L") VALUES (" + marks + L")";
  }
  ExecuteSqlTaking(cn_, sql, std::move(values));
  const LONG stored = VariantToLongChecked(QueryValue(cn_, L"SELECT last_insert_rowid()"));
  for (auto& [column, bytes] : large) {
    AdoCheck(AdoWriteBlob(cn_, d.szTable, column, stored, bytes), cn_, IID__Connection);
    bytes.Clear();
  }
  if (pieced && !VariantIsNull(piecedValue)) {
    AdoCheck(AdoWritePieces(cn_, *pieced, stored, piecedValue), cn_, IID__Connection);
    piecedValue.Clear();
  }
  if (!VariantIsNull(key)) newIds_[VariantToLongChecked(key)] = stored;
  Remember(w.rows, d.szKeyColumn, key, w.own);
  w.rows->PutCollect(_variant_t(d.szKeyColumn), _variant_t(stored));
  ReadBackFilled(w, stored, columns);
  if (w.set == 0) {
    undo_->idChanged = true;
    AdoCheck(object_->GetId(&undo_->idBefore), nullptr, IID_IVktDataSetup);
    AdoCheck(object_->PutId(_variant_t(stored)), nullptr, IID_IVktDataSetup);
  }
}

// Columns the table filled in are read back, so that memory and table agree; the written ones, large
// values among them, are not read again.
void HostDataServices::Writer::ReadBackFilled(SetRows& w, LONG stored, const std::vector<std::wstring>& columns) {
  const VKT_RECORDSET_DESC& d = w.d;
  const AdoPiecedColumn* pieced = PiecedColumn(d);
  std::vector<LONG> filled;
  std::wstring filledList;
  for (LONG f = 0; f < LONG(w.names.size()); ++f) {
    const std::wstring& name = w.names[size_t(f)];
    if (EqualNames(name, d.szKeyColumn) || std::find(columns.begin(), columns.end(), name) != columns.end()) continue;
    // Pieces are only what the row was given: none for a value left unset.
    if (pieced && EqualNames(name, pieced->column)) continue;
    filled.push_back(f);
    filledList += (filledList.empty() ? L"" : L", ") + (IsIdentifier(name.c_str()) ? name : L"*");
  }
  if (filledList.find(L'*') != std::wstring::npos) filledList = L"*";
  if (filled.empty()) return;
  _RecordsetPtr back = QueryRecords(
      cn_, L"SELECT " + filledList + L" FROM " + std::wstring(d.szTable) + L" WHERE " + d.szKeyColumn + L" = ?",
      {_variant_t(stored)});
  if (back->GetState() != adStateOpen || back->GetadoEOF()) return;
  for (LONG f : filled) {
    const std::wstring& name = w.names[size_t(f)];
    _variant_t before = w.rows->GetCollect(_variant_t(f));
    w.rows->PutCollect(_variant_t(f), back->GetCollect(_variant_t(name.c_str())));
    Remember(w.rows, name.c_str(), before, w.own);
  }
}

// The table writes a changed row's record whole, its large values with it: an unchanged one the update
// would read back from the table first, where bound from memory it is not copied once more.
void HostDataServices::Writer::UpdateRow(SetRows& w, const _variant_t& key, std::vector<std::wstring> columns,
                                         std::vector<_variant_t> values) {
  const VKT_RECORDSET_DESC& d = w.d;
  const AdoPiecedColumn* pieced = PiecedColumn(d);
  const auto isPieced = [pieced](const std::wstring& column) { return pieced && EqualNames(column, pieced->column); };
  std::vector<std::pair<std::wstring, _variant_t>> unchangedLarge;
  auto storedRow = w.storedRows.find(VariantToLongChecked(key));
  if (storedRow != w.storedRows.end()) {
    w.storedCopy->PutBookmark(storedRow->second);
    for (size_t c = columns.size(); c-- > 0;)
      if (SameStoredValue(w.storedCopy, columns[c], values[c])) {
        const BYTE* data = nullptr;
        size_t size = 0;
        if (!isPieced(columns[c]) && SUCCEEDED(ReadByteArrayVariant(&values[c], &data, &size)) && size >= kLargeValue)
          unchangedLarge.emplace_back(std::move(columns[c]), std::move(values[c]));
        columns.erase(columns.begin() + long(c));
        values.erase(values.begin() + long(c));
      }
  }
  // A changed value kept in pieces is written as its pieces; the row's record never holds it.
  for (size_t c = 0; c < columns.size(); ++c)
    if (isPieced(columns[c])) {
      AdoCheck(AdoWritePieces(cn_, *pieced, VariantToLongChecked(key), values[c]), cn_, IID__Connection);
      columns.erase(columns.begin() + long(c));
      values.erase(values.begin() + long(c));
      break;
    }
  if (!columns.empty())
    for (auto& [column, value] : unchangedLarge) {
      columns.push_back(std::move(column));
      values.push_back(std::move(value));
    }
  std::wstring assignments;
  for (size_t c = 0; c < columns.size(); ++c) assignments += (c ? L", " : L"") + columns[c] + L" = ?";
  if (!columns.empty()) {
    values.push_back(_variant_t(VariantToLongChecked(key)));
    ExecuteSqlTaking(
        cn_, L"UPDATE " + std::wstring(d.szTable) + L" SET " + assignments + L" WHERE " + d.szKeyColumn + L" = ?",
        std::move(values));
  }
}

void HostDataServices::Writer::LinkParentsToNewRows() {
  for (LONG s : order_) {
    const VKT_RECORDSET_DESC& d = *sets_[size_t(s)].desc;
    if (s == 0 || d.nLinkInSet == 1 || !sets_[size_t(d.nParent)].loaded) continue;
    const VKT_RECORDSET_DESC& parent = *sets_[size_t(d.nParent)].desc;
    _RecordsetPtr own = ObjectRecordset(data_, d.nParent);
    _RecordsetPtr rows = Rows(own);
    if (!HasRows(rows)) continue;
    for (rows->MoveFirst(); !rows->GetadoEOF(); rows->MoveNext()) {
      _variant_t link = rows->GetCollect(_variant_t(d.szLinkColumn));
      if (VariantIsNull(link)) continue;
      auto it = newIds_.find(VariantToLongChecked(link));
      if (it == newIds_.end()) continue;
      Remember(rows, d.szLinkColumn, link, own);
      rows->PutCollect(_variant_t(d.szLinkColumn), _variant_t(it->second));
      ExecuteSql(cn_,
                 L"UPDATE " + std::wstring(parent.szTable) + L" SET " + d.szLinkColumn + L" = ? WHERE " +
                     parent.szKeyColumn + L" = ?",
                 {_variant_t(it->second), rows->GetCollect(_variant_t(parent.szKeyColumn))});
    }
  }
}

// The object's aux recordsets become the rows it holds, when they are the stored rows of the set in their
// order, or else the stored rows read again.
void HostDataServices::Writer::TakeStoredRows() {
  _variant_t storedId;
  AdoCheck(object_->GetId(&storedId), nullptr, IID_IVktDataSetup);
  if (VariantIsNull(storedId)) return;
  const std::vector<std::vector<LONG>> now = StoredTree(cn_, sets_, order_, VariantToLongChecked(storedId));
  for (size_t s = 0; s < sets_.size(); ++s) {
    if (!sets_[s].loaded) continue;
    const VKT_RECORDSET_DESC& d = *sets_[s].desc;
    _RecordsetPtr own = ObjectRecordset(data_, LONG(s));
    _RecordsetPtr rows = Rows(own);
    std::vector<LONG> held;
    if (HasRows(rows))
      for (rows->MoveFirst(); !rows->GetadoEOF(); rows->MoveNext()) {
        _variant_t key = rows->GetCollect(_variant_t(d.szKeyColumn));
        held.push_back(VariantIsNull(key) ? 0 : VariantToLongChecked(key));
      }
    std::vector<LONG> stored = now[s];
    std::sort(stored.begin(), stored.end());
    if (held == stored)
      AdoCheck(object_->PutAuxRecordset(LONG(s), CopyOf(own)), nullptr, IID_IVktDataSetup);
    else
      PutStoredRows(object_, cn_, d, LONG(s), now[s]);
  }
}

void HostDataServices::Writer::NotifyWritten() {
  if (callback_) AdoCheck(callback_->OnRecordsWritten(), nullptr, IID_IVktDataCallback);
}

// ---- the factory's entry points ------------------------------------------------------------------
HRESULT HostDataServices::SaveNew(IVktDataSetup* object) { return Write(object, true); }
HRESULT HostDataServices::SaveEdited(IVktDataSetup* object) { return Write(object, false); }

HRESULT HostDataServices::Write(IVktDataSetup* object, bool isNew) {
  if (!object) return E_POINTER;
  _Connection* cn = db_->Plain();
  // The factory's own statements form one unit (a savepoint inside the caller's transaction).
  LONG level = 0;
  HRESULT hr = cn->raw_BeginTrans(&level);
  if (FAILED(hr)) return hr;
  lastUndo_ = Undo();
  Undo undo;
  undo.object = object;
  try {
    WriteCore(object, isNew, &undo);
    AdoCheck(cn->raw_CommitTrans(), cn, IID__Connection);
  } catch (const _com_error& e) {
    IErrorInfo* info = e.ErrorInfo();
    cn->raw_RollbackTrans();
    try {
      ApplyUndo(object, undo);
    } catch (const _com_error&) {
      // The stored state is whole again; a recordset that refuses its old values keeps the new ones.
    }
    if (info) {
      SetErrorInfo(0, info);
      info->Release();
    }
    return e.Error();
  }
  // The caller's transaction may still roll back: then NotifyRollback puts the temporary ids back.
  lastUndo_ = std::move(undo);
  object->PutRollbackNotify(1);
  return S_OK;
}

void HostDataServices::WriteCore(IVktDataSetup* object, bool isNew, Undo* undo) {
  Writer writer(db_->Plain(), object, isNew, undo);
  writer.ReadObject();
  if (!isNew) writer.ReadStoredRows();
  writer.WriteSets();
  writer.LinkParentsToNewRows();
  if (isNew) writer.TakeStoredRows();
  writer.NotifyWritten();
}

void HostDataServices::ApplyUndo(IVktDataSetup* object, const Undo& undo) {
  // Every value is put back on its own: one that is refused does not keep the others.
  HRESULT first = S_OK;
  for (auto it = undo.changes.rbegin(); it != undo.changes.rend(); ++it) {
    try {
      _RecordsetPtr rows = it->recordset->Clone();
      rows->PutBookmark(it->bookmark);
      rows->PutCollect(_variant_t(it->field.c_str()), it->before);
      rows->Update();
    } catch (const _com_error& e) {
      if (SUCCEEDED(first)) first = e.Error();
    }
  }
  if (undo.idChanged) AdoCheck(object->PutId(undo.idBefore), nullptr, IID_IVktDataSetup);
  if (FAILED(first)) _com_issue_error(first);
}

HRESULT HostDataServices::NotifyRollback(IVktDataSetup* object) {
  if (!object) return E_POINTER;
  if (lastUndo_.object != object) return S_OK;
  Undo undo = std::move(lastUndo_);
  lastUndo_ = Undo();
  try {
    ApplyUndo(object, undo);
    return S_OK;
  } catch (const _com_error& e) {
    return KeepErrorInfo(e);
  }
}

}  // namespace esf::host
