// Storing an object's data sets: a new object or an edited one, in one unit with the caller's
// transaction, and putting back what the store changed in the object when that transaction rolls back.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <cwctype>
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

// The object's copy of a set's stored rows by key; empty when it has none. copy is a walk over them, null
// when the object holds no copy at all.
std::map<LONG, _variant_t> StoredCopyRows(IVktDataSetup* object, LONG set, const wchar_t* keyColumn,
                                          _RecordsetPtr& copy) {
  std::map<LONG, _variant_t> rows;
  IDispatch* dispatch = nullptr;
  if (FAILED(object->GetAuxRecordset(set, &dispatch)) || !dispatch) return rows;
  _RecordsetPtr held(dispatch);
  dispatch->Release();
  if (!held || held->GetState() != adStateOpen) return rows;
  copy = held->Clone();  // the object's own cursor stays where it is
  if (!HasRows(copy)) return rows;
  for (copy->MoveFirst(); !copy->GetadoEOF(); copy->MoveNext()) {
    _variant_t key = copy->GetCollect(_variant_t(keyColumn));
    if (!VariantIsNull(key)) rows[VariantToLongChecked(key)] = copy->GetBookmark();
  }
  return rows;
}

// Whether a value the object holds is the one the table keeps: null and empty alike, dates to the second
// (as they are stored), bytes by their bytes, anything else of the same kind and value.
bool SameKeptValue(const VARIANT& a, const VARIANT& b) {
  const bool aNull = a.vt == VT_NULL || a.vt == VT_EMPTY, bNull = b.vt == VT_NULL || b.vt == VT_EMPTY;
  if (aNull || bNull) return aNull == bNull;
  if (a.vt == VT_DATE && b.vt == VT_DATE) return std::llround(a.date * 86400.0) == std::llround(b.date * 86400.0);
  if (a.vt == (VT_ARRAY | VT_UI1) || b.vt == (VT_ARRAY | VT_UI1)) {
    const BYTE *x = nullptr, *y = nullptr;
    size_t nx = 0, ny = 0;
    if (FAILED(ReadByteArrayVariant(&a, &x, &nx)) || FAILED(ReadByteArrayVariant(&b, &y, &ny))) return false;
    return nx == ny && (!nx || x == y || std::memcmp(x, y, nx) == 0);
  }
  return VariantEqual(a, b);
}

// Whether a value equals the stored copy's value of the column.
bool SameStoredValue(_Recordset* copy, const std::wstring& column, const VARIANT& value) {
  Field* field = nullptr;
  if (FAILED(copy->GetFields()->get_Item(_variant_t(column.c_str()), &field)) || !field) return false;
  _variant_t held;
  const HRESULT hr = field->get_Value(&held);
  field->Release();
  return SUCCEEDED(hr) && SameKeptValue(held, value);
}

// The names of a recordset's fields, in order.
std::vector<std::wstring> FieldNames(_Recordset* rows) {
  std::vector<std::wstring> names;
  FieldsPtr fields = rows->GetFields();
  const LONG count = fields->GetCount();
  for (LONG f = 0; f < count; ++f)
    names.emplace_back(static_cast<const wchar_t*>(fields->GetItem(_variant_t(f))->GetName()));
  return names;
}

// Whether the table's row of the key holds what the copy's current row holds: its values read back as
// the object reads them, its large values and its pieces compared in the database a piece at a time, so
// that they are not read into memory once more. A row that is gone, or any doubt, answers false.
bool StoredRowEquals(_Connection* cn, const VKT_RECORDSET_DESC& d, _Recordset* copy,
                     const std::vector<std::wstring>& names, LONG key) {
  const AdoPiecedColumn* pieced = PiecedColumn(d);
  std::wstring list = L"rowid";
  std::vector<_variant_t> small;
  std::vector<std::pair<std::wstring, _variant_t>> large;
  _variant_t piecedValue;
  bool hasPieced = false;
  for (LONG f = 0; f < LONG(names.size()); ++f) {
    const std::wstring& n = names[size_t(f)];
    _variant_t v = copy->GetCollect(_variant_t(f));
    if (pieced && EqualNames(n, pieced->column)) {
      piecedValue = std::move(v);
      hasPieced = true;
      continue;
    }
    const BYTE* data = nullptr;
    size_t size = 0;
    if (SUCCEEDED(ReadByteArrayVariant(&v, &data, &size)) && size >= kLargeValue) {
      large.emplace_back(n, std::move(v));
      continue;
    }
    if (!IsIdentifier(n.c_str())) return false;
    list += L", " + n;
    small.push_back(std::move(v));
  }
  try {
    _RecordsetPtr found =
        OpenClient(cn, L"SELECT " + list + L" FROM " + d.szTable + L" WHERE " + d.szKeyColumn + L" = ?",
                   {_variant_t(key)}, adLockReadOnly);
    if (!HasRows(found)) return false;
    found->MoveFirst();
    for (size_t i = 0; i < small.size(); ++i)
      if (!SameKeptValue(small[i], found->GetCollect(_variant_t(LONG(i + 1))))) return false;
    const LONGLONG rowid = VariantToLongChecked(found->GetCollect(_variant_t(0L)));
    for (const auto& [column, value] : large) {
      bool equal = false;
      if (FAILED(AdoBlobEquals(cn, d.szTable, column, rowid, value, &equal)) || !equal) return false;
    }
    bool equal = false;
    if (hasPieced && (FAILED(AdoPiecesEqual(cn, *pieced, key, piecedValue, &equal)) || !equal)) return false;
  } catch (const _com_error&) {
    return false;
  }
  return true;
}

// Whether the object's stored copy of a set that holds a large value is still what the table holds: the
// same rows, each with the same values. Any doubt answers false (the set is read again).
bool StoredCopyIsCurrent(IVktDataSetup* object, _Connection* cn, const VKT_RECORDSET_DESC& d, LONG set,
                         const std::vector<LONG>& stored) {
  _RecordsetPtr copy;
  const std::map<LONG, _variant_t> rows = StoredCopyRows(object, set, d.szKeyColumn, copy);
  if (rows.empty() || rows.size() != stored.size()) return false;
  for (LONG k : stored)
    if (!rows.count(k)) return false;
  const std::vector<std::wstring> names = FieldNames(copy);
  // Small rows are read again at no cost worth a query per row.
  bool large = PiecedColumn(d) != nullptr;
  for (auto row = rows.begin(); !large && row != rows.end(); ++row) {
    copy->PutBookmark(row->second);
    for (LONG f = 0; !large && f < LONG(names.size()); ++f) {
      const _variant_t v = copy->GetCollect(_variant_t(f));
      const BYTE* data = nullptr;
      size_t size = 0;
      large = SUCCEEDED(ReadByteArrayVariant(&v, &data, &size)) && size >= kLargeValue;
    }
  }
  if (!large) return false;
  for (const auto& [key, bookmark] : rows) {
    copy->PutBookmark(bookmark);
    if (!StoredRowEquals(cn, d, copy, names, key)) return false;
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
  // The stored rows of an edited object, set by set, before anything is written; refused when a row the
  // object changed or deleted is no longer as the object read it.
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

  // What the object read of a set (its aux recordset, as read or as its last save left it): the rows it
  // changed or deleted since must still hold that in the table.
  struct AsRead {
    bool known = false;        // false: the object holds no copy, so every row it holds is written
    std::set<LONG> keys;       // the rows it read
    std::set<LONG> unchanged;  // those it holds as it read them: not written
  };
  void CheckAsRead(LONG s);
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
  std::vector<AsRead> asRead_;             // set by set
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
  asRead_.assign(sets_.size(), {});
}

void HostDataServices::Writer::ReadStoredRows() {
  const VKT_RECORDSET_DESC& main = *sets_[0].desc;
  _variant_t found = QueryValue(
      cn_,
      L"SELECT " + std::wstring(main.szKeyColumn) + L" FROM " + main.szTable + L" WHERE " + main.szKeyColumn + L" = ?",
      {_variant_t(VariantToLongChecked(id_))});
  if (VariantIsNull(found)) Raise(HR(0x80040E38), L"The object was deleted by another user.");
  stored_ = StoredTree(cn_, sets_, order_, VariantToLongChecked(id_));
  for (size_t s = 0; s < sets_.size(); ++s)
    if (sets_[s].loaded) CheckAsRead(LONG(s));
  // The edit's change-log entry records the state this write replaces, also where another user stored
  // rows again that this object does not write.
  for (size_t s = 0; s < sets_.size(); ++s)
    if (sets_[s].loaded && !StoredCopyIsCurrent(object_, cn_, *sets_[s].desc, LONG(s), stored_[s])) {
      IDispatch* before = nullptr;
      if (SUCCEEDED(object_->GetAuxRecordset(LONG(s), &before)) && before) {
        undo_->copies.emplace_back(LONG(s), _RecordsetPtr(before));
        before->Release();
      }
      PutStoredRows(object_, cn_, *sets_[s].desc, LONG(s), stored_[s]);
    }
}

void HostDataServices::Writer::CheckAsRead(LONG s) {
  const VKT_RECORDSET_DESC& d = *sets_[size_t(s)].desc;
  _RecordsetPtr copy;
  const std::map<LONG, _variant_t> read = StoredCopyRows(object_, s, d.szKeyColumn, copy);
  if (!copy) return;
  AsRead& as = asRead_[size_t(s)];
  as.known = true;
  const auto conflict = [] {
    Raise(HR(0x80040E38), L"Another user changed the data since it was read: nothing was stored.");
  };
  const std::vector<std::wstring> names = FieldNames(copy);
  _RecordsetPtr rows = Rows(ObjectRecordset(data_, s));
  const std::vector<std::wstring> held = FieldNames(rows);
  std::set<LONG> present;
  if (HasRows(rows))
    for (rows->MoveFirst(); !rows->GetadoEOF(); rows->MoveNext()) {
      const _variant_t key = rows->GetCollect(_variant_t(d.szKeyColumn));
      if (VariantIsNull(key)) continue;
      const LONG k = VariantToLongChecked(key);
      present.insert(k);
      auto found = read.find(k);
      if (found == read.end()) continue;
      copy->PutBookmark(found->second);
      bool same = held.size() == names.size();
      for (LONG f = 0; same && f < LONG(held.size()); ++f)
        same = EqualNames(held[size_t(f)], names[size_t(f)].c_str()) &&
               SameKeptValue(rows->GetCollect(_variant_t(f)), copy->GetCollect(_variant_t(f)));
      if (same)
        as.unchanged.insert(k);
      else if (!StoredRowEquals(cn_, d, copy, names, k))
        conflict();
    }
  for (const auto& [key, bookmark] : read) {
    as.keys.insert(key);
    if (present.count(key)) continue;
    copy->PutBookmark(bookmark);
    if (!StoredRowEquals(cn_, d, copy, names, key)) conflict();
  }
}

// A delete takes the object's rows and those below them: one that another user changed, added or deleted
// since the object read it would go unseen. Sets the object never read are not its to compare.
void HostDataServices::CheckStoredAsRead(IVktDataSetup* object, LONG id) {
  _Connection* cn = db_->Plain();
  const std::vector<SetInfo> sets = ReadSets(object);
  const std::vector<std::vector<LONG>> stored = StoredTree(cn, sets, ParentFirstOrder(sets), id);
  for (size_t s = 0; s < sets.size(); ++s) {
    if (!sets[s].loaded) continue;
    const VKT_RECORDSET_DESC& d = *sets[s].desc;
    _RecordsetPtr copy;
    const std::map<LONG, _variant_t> read = StoredCopyRows(object, LONG(s), d.szKeyColumn, copy);
    if (!copy) continue;
    bool same = read.size() == stored[s].size() &&
                std::all_of(stored[s].begin(), stored[s].end(), [&](LONG k) { return read.count(k) != 0; });
    const std::vector<std::wstring> names = same ? FieldNames(copy) : std::vector<std::wstring>();
    for (auto row = read.begin(); same && row != read.end(); ++row) {
      copy->PutBookmark(row->second);
      same = StoredRowEquals(cn, d, copy, names, row->first);
    }
    if (!same) Raise(HR(0x80040E38), L"Another user changed the data since it was read: nothing was deleted.");
  }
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
  // Rows another user added since this object read the set are not this object's to delete.
  const AsRead& as = asRead_[size_t(w.set)];
  std::vector<LONG> gone;
  for (LONG k : w.storedKeys)
    if (!present.count(k) && (!as.known || as.keys.count(k))) gone.push_back(k);
  if (w.set != 0) {
    DeleteBelow(cn_, sets_, w.set, gone);
    DeleteKeys(cn_, w.d, gone);
  }
}

// The row the walk stands on: inserted when the table does not hold it, else updated.
void HostDataServices::Writer::WriteRow(SetRows& w) {
  assert(!w.rows->GetadoEOF() && !w.rows->GetBOF());  // the walk stands on the row it writes
  if (w.set != 0 && w.d.nLinkInSet == 1) LinkToStoredParent(w);
  _variant_t key = w.rows->GetCollect(_variant_t(w.d.szKeyColumn));
  // A row held as it was read is not written: the table may hold another user's change of it.
  if (!VariantIsNull(key) && asRead_[size_t(w.set)].unchanged.count(VariantToLongChecked(key))) return;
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
    // The failure that ended the write is the one the caller is told. A unit that cannot be rolled back
    // leaves its rows in the open transaction, for the caller's rollback, which that failure sets off.
    (void)cn->raw_RollbackTrans();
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
  // A flag of the object's own, which takes any value.
  (void)object->PutRollbackNotify(1);
  return S_OK;
}

void HostDataServices::WriteCore(IVktDataSetup* object, bool isNew, Undo* undo) {
  // What the writer reads to check and what it writes are one unit, which Write began.
  [[maybe_unused]] LONG depth = 0;
  assert(SUCCEEDED(db_->Plain()->get_TransactionLevel(&depth)) && depth >= 1);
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
  for (const auto& [set, copy] : undo.copies) {
    const HRESULT hr = object->PutAuxRecordset(set, copy);
    if (FAILED(hr) && SUCCEEDED(first)) first = hr;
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
