#include "host/data/data_factory.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <map>
#include <set>

#include "host/data/sql_util.h"
#include "platform/atl/atlbase.h"
#include "platform/com/comdef.h"
#include "platform/com/variant_util.h"

namespace esf::host {
namespace {

// A value of this size or more is worth work to keep from being copied or read again.
constexpr size_t kLargeValue = 64 * 1024;

// Names from the descriptors are pasted into SQL, so they must be plain identifiers.
bool IsIdentifier(const wchar_t* text) {
  if (!text || !*text) return false;
  if (!(std::iswalpha(*text) || *text == L'_')) return false;
  for (const wchar_t* p = text; *p; ++p)
    if (!(std::iswalnum(*p) || *p == L'_') || *p > 0x7F) return false;
  return true;
}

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

void Raise(HRESULT hr, const wchar_t* text) {
  ComSetErrorInfo(hr, text, IID_IVktDataFactory);
  _com_issue_error(hr);
}

struct SetInfo {
  VKT_RECORDSET_DESC* desc = nullptr;
  bool loaded = false;
};

// The descriptors of an object, checked.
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
    if (i > 0 && (d->nParent < 0 || d->nParent >= count || d->nParent == i || !IsIdentifier(d->szLinkColumn)))
      Raise(E_INVALIDARG, L"A data set of the object has an invalid description.");
    LONG loaded = 0;
    AdoCheck(object->IsRecordsetLoaded(i, &loaded), nullptr, IID_IVktDataSetup);
    sets[size_t(i)].loaded = loaded != 0;
  }
  return sets;
}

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

bool EqualNames(const std::wstring& a, const wchar_t* b) {
  const std::wstring other(b ? b : L"");
  if (a.size() != other.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(other[i])) return false;
  return true;
}

// Keys of the stored rows of a set hanging on parent rows with the given keys.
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
  if (keys.empty()) return;
  ExecuteSql(cn,
             L"DELETE FROM " + std::wstring(d.szTable) + L" WHERE " + d.szKeyColumn + L" IN (" +
                 Placeholders(keys.size()) + L")",
             AsParams(keys));
}

// Deletes the stored rows of the sets hanging on the given rows of set, deepest first. As in memory, a
// row of the main set or of a set of kind 1 or 2 takes its linked rows with it, one of kind 3 does not.
void DeleteBelow(_Connection* cn, const std::vector<SetInfo>& sets, LONG set, const std::vector<LONG>& keys) {
  if (keys.empty()) return;
  const LONG kind = sets[size_t(set)].desc->nKind;
  if (set != 0 && kind != VKT_SET_DETAIL && kind != VKT_SET_DEPENDENT) return;
  for (size_t c = 1; c < sets.size(); ++c) {
    const VKT_RECORDSET_DESC& cd = *sets[c].desc;
    if (cd.nParent != set || LONG(c) == set) continue;
    const std::vector<LONG> childKeys = StoredKeys(cn, cd, *sets[size_t(set)].desc, keys);
    DeleteBelow(cn, sets, LONG(c), childKeys);
    DeleteKeys(cn, cd, childKeys);
  }
}

_RecordsetPtr OpenClient(_Connection* cn, const std::wstring& sql, const std::vector<_variant_t>& values,
                         LockTypeEnum lock) {
  _CommandPtr command = MakeCommand(cn, sql, values);
  _RecordsetPtr rs;
  AdoCheck(rs.CreateInstance(CLSID_AdoRecordset), nullptr, IID__Recordset);
  rs->PutCursorLocation(adUseClient);
  rs->Open(_variant_t(static_cast<IDispatch*>(command.GetInterfacePtr())), vtMissing, adOpenStatic, lock,
           adCmdUnspecified);
  rs->PutRefActiveConnection(nullptr);
  return rs;
}

// The object's aux recordset of a set holds the set's rows as the database holds them, apart from
// the rows the object edits: the change log records an edit or a delete from it.
void PutStoredCopy(IVktDataSetup* object, LONG set, _Connection* cn, const std::wstring& sql,
                   const std::vector<_variant_t>& values) {
  _RecordsetPtr aux = OpenClient(cn, sql, values, adLockReadOnly);
  AdoCheck(object->PutAuxRecordset(set, aux), nullptr, IID_IVktDataSetup);
}

// The same from rows that hold what the database holds (just read or just written): their large
// values are shared, not read again.
_RecordsetPtr CopyOf(_Recordset* rows) {
  _Recordset* copy = nullptr;
  AdoCheck(AdoCopyRows(rows, &copy), rows, IID__Recordset);
  _RecordsetPtr held(copy);
  copy->Release();
  return held;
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
  std::wstring sql = L"SELECT " + std::wstring(d.szColumns) + L" FROM " + d.szTable;
  sql += stored.empty() ? std::wstring(L" WHERE 1 = 0")
                        : L" WHERE " + std::wstring(d.szKeyColumn) + L" IN (" + Placeholders(stored.size()) + L")";
  sql += L" ORDER BY " + std::wstring(d.szKeyColumn);
  PutStoredCopy(object, set, cn, sql, AsParams(stored));
}

// A walk over every row of an object's recordset that leaves the object's cursor where it is.
_RecordsetPtr Rows(_Recordset* rs) {
  if (rs->GetEditMode() != adEditNone) rs->Update();
  return rs->Clone();
}

bool HasRows(_Recordset* rs) { return !(rs->GetBOF() && rs->GetadoEOF()); }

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
  struct Check {
    std::wstring sql;
    std::vector<_variant_t> values;
    std::vector<std::pair<std::wstring, _variant_t>> large;  // compared with the row's stored blobs
  };
  std::vector<Check> checks;
  for (const auto& [key, bookmark] : rows) {
    copy->PutBookmark(bookmark);
    std::wstring sql =
        L"SELECT COUNT(*), MIN(rowid) FROM " + std::wstring(d.szTable) + L" WHERE " + d.szKeyColumn + L" = ?";
    std::vector<_variant_t> values{_variant_t(key)};
    std::vector<std::pair<std::wstring, _variant_t>> large;
    for (LONG f = 0; f < count; ++f) {
      _variant_t v = copy->GetCollect(_variant_t(f));
      const std::wstring& n = names[size_t(f)];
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
    checks.push_back(Check{std::move(sql), std::move(values), std::move(large)});
  }
  // Small rows are read again at no cost worth a query per row.
  if (std::none_of(checks.begin(), checks.end(), [](const Check& c) { return !c.large.empty(); })) return false;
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
    }
  } catch (const _com_error&) {
    return false;
  }
  return true;
}

_RecordsetPtr ObjectRecordset(IVktDataSet* data, LONG set) {
  IDispatch* dispatch = nullptr;
  AdoCheck(data->GetRecordset(set, &dispatch), nullptr, IID_IVktDataSet);
  _RecordsetPtr rs(dispatch);
  if (dispatch) dispatch->Release();
  if (!rs) Raise(E_POINTER, L"The object holds no recordset for a data set.");
  return rs;
}

}  // namespace

// ---- COM plumbing --------------------------------------------------------------------------------
HostDataServices::HostDataServices(HostDatabase* db, IUnknown* outer) : db_(db) {
  inner_.self = this;
  outer_ = outer ? outer : &inner_;
}

HRESULT HostDataServices::Create(HostDatabase* db, IUnknown* outer, IUnknown** inner, HostDataServices** services) {
  if (!inner || !db) return E_POINTER;
  HostDataServices* object = new (std::nothrow) HostDataServices(db, outer);
  if (!object) return E_OUTOFMEMORY;
  *inner = &object->inner_;
  if (services) *services = object;
  return S_OK;
}

HRESULT HostDataServices::Inner::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  IUnknown* answer = nullptr;
  if (riid == IID_IUnknown)
    answer = this;
  else if (riid == IID_IVktDataFactory)
    answer = static_cast<IVktDataFactory*>(self);
  else if (riid == IID_IVktUserContext)
    answer = static_cast<IVktUserContext*>(self);
  else if (riid == IID_IHostFiscalYear)
    answer = static_cast<IHostFiscalYear*>(self);
  else if (riid == IID_IVktText)
    answer = static_cast<IVktText*>(self);
  if (!answer) return E_NOINTERFACE;
  answer->AddRef();
  *ppv = answer;
  return S_OK;
}

ULONG HostDataServices::Inner::AddRef() { return ++self->refs_; }

ULONG HostDataServices::Inner::Release() {
  const ULONG left = --self->refs_;
  if (left == 0) delete self;
  return left;
}

// ---- connections ---------------------------------------------------------------------------------
namespace {
// failure: why a connection that is not there could not be opened (a busy database says so).
HRESULT HandOut(_Connection* cn, IUnknown** out, HRESULT failure = E_FAIL) {
  if (!out) return E_POINTER;
  *out = cn;
  if (!cn) return FAILED(failure) ? failure : E_FAIL;  // the failed open left its description as the error information
  cn->AddRef();
  return S_OK;
}
// A connection opened on first use, or why it could not be.
HRESULT HandOutOpened(HostDatabase* db, _Connection* (HostDatabase::*open)(), IUnknown** out) {
  _Connection* cn = (db->*open)();
  return HandOut(cn, out, db->OpenFailure());
}
}  // namespace

HRESULT HostDataServices::GetConnection(IUnknown** connection) { return HandOut(db_->Plain(), connection); }
HRESULT HostDataServices::GetSecondConnection(IUnknown** connection) {
  return HandOutOpened(db_, &HostDatabase::Second, connection);
}
HRESULT HostDataServices::GetReadConnection(IUnknown** connection) {
  return HandOutOpened(db_, &HostDatabase::Read, connection);
}
HRESULT HostDataServices::GetConnectionEx(LONG flag, IUnknown** connection) {
  if (flag != VKT_CONNECTION_LOCK) return HandOut(db_->Plain(), connection);
  // While a save or delete holds the database for writing, a lock taken by its own steps (an object
  // deleted along with another) goes on that transaction's connection: a second connection of this
  // process would wait for a write that cannot end before it.
  LONG level = 0;
  if (SUCCEEDED(db_->Plain()->get_TransactionLevel(&level)) && level > 0) return HandOut(db_->Plain(), connection);
  return HandOutOpened(db_, &HostDatabase::Lock, connection);
}

// ---- reading -------------------------------------------------------------------------------------
HRESULT HostDataServices::New(IVktDataSetup* object) {
  if (!object) return E_POINTER;
  try {
    std::vector<SetInfo> sets = ReadSets(object);
    const VKT_RECORDSET_DESC& main = *sets[0].desc;
    _RecordsetPtr rs =
        OpenClient(db_->Plain(), L"SELECT " + std::wstring(main.szColumns) + L" FROM " + main.szTable + L" WHERE 1 = 0",
                   {}, adLockBatchOptimistic);
    // The new record's one row, keyed by the next temporary id until it is stored.
    LONG next = -1;
    AdoCheck(object->GetNextNewId(&next), nullptr, IID_IVktDataSetup);
    AdoCheck(object->PutNextNewId(next - 1), nullptr, IID_IVktDataSetup);
    rs->AddNew();
    rs->PutCollect(_variant_t(main.szKeyColumn), _variant_t(next));
    rs->Update();
    for (size_t i = sets.size(); i-- > 1;) AdoCheck(object->PutRecordset(LONG(i), nullptr), nullptr, IID_IVktDataSetup);
    AdoCheck(object->PutRecordset(0, rs), nullptr, IID_IVktDataSetup);
    return S_OK;
  } catch (const _com_error& e) {
    return KeepErrorInfo(e);
  }
}

HRESULT HostDataServices::Load(IVktDataSetup* object) {
  if (!object) return E_POINTER;
  try {
    std::vector<SetInfo> sets = ReadSets(object);
    _variant_t id;
    AdoCheck(object->GetId(&id), nullptr, IID_IVktDataSetup);
    if (VariantIsNull(id)) Raise(E_INVALIDARG, L"The object to read has no id.");
    const VKT_RECORDSET_DESC& main = *sets[0].desc;
    _RecordsetPtr rs = OpenClient(
        db_->Plain(),
        L"SELECT " + std::wstring(main.szColumns) + L" FROM " + main.szTable + L" WHERE " + main.szKeyColumn + L" = ?",
        {_variant_t(VariantToLongChecked(id))}, adLockBatchOptimistic);
    if (!HasRows(rs)) Raise(HR(0x800A0BCD), L"The object does not exist in the database.");
    _RecordsetPtr aux = CopyOf(rs);
    for (size_t i = sets.size(); i-- > 1;) AdoCheck(object->PutRecordset(LONG(i), nullptr), nullptr, IID_IVktDataSetup);
    AdoCheck(object->PutRecordset(0, rs), nullptr, IID_IVktDataSetup);
    AdoCheck(object->PutAuxRecordset(0, aux), nullptr, IID_IVktDataSetup);
    return S_OK;
  } catch (const _com_error& e) {
    return KeepErrorInfo(e);
  }
}

HRESULT HostDataServices::OpenRecordset(IVktDataSetup* object, LONG set) {
  if (!object) return E_POINTER;
  try {
    std::vector<SetInfo> sets = ReadSets(object);
    if (set < 0 || set >= LONG(sets.size())) return E_INVALIDARG;
    const VKT_RECORDSET_DESC& d = *sets[size_t(set)].desc;
    std::wstring sql = L"SELECT " + std::wstring(d.szColumns) + L" FROM " + d.szTable;
    std::vector<_variant_t> values;
    if (set == 0) {
      _variant_t id;
      AdoCheck(object->GetId(&id), nullptr, IID_IVktDataSetup);
      if (VariantIsNull(id)) {
        sql += L" WHERE 1 = 0";
      } else {
        sql += L" WHERE " + std::wstring(d.szKeyColumn) + L" = ?";
        values.emplace_back(VariantToLongChecked(id));
      }
    } else {
      // The rows hanging on the parent set's rows: by their link column, or by the keys that the
      // parent rows hold.
      const CComQIPtr<IVktDataSet> data(object);
      if (!data) Raise(E_NOINTERFACE, L"The object does not answer IVktDataSet.");
      const VKT_RECORDSET_DESC& parent = *sets[size_t(d.nParent)].desc;
      _RecordsetPtr parentRows = Rows(ObjectRecordset(data, d.nParent));
      const wchar_t* column = d.nLinkInSet == 1 ? parent.szKeyColumn : d.szLinkColumn;
      std::set<LONG> keys;
      if (HasRows(parentRows))
        for (parentRows->MoveFirst(); !parentRows->GetadoEOF(); parentRows->MoveNext()) {
          _variant_t v = parentRows->GetCollect(_variant_t(column));
          if (!VariantIsNull(v) && VariantToLongChecked(v) > 0) keys.insert(VariantToLongChecked(v));
        }
      if (keys.empty()) {
        sql += L" WHERE 1 = 0";
      } else {
        sql += L" WHERE " + std::wstring(d.nLinkInSet == 1 ? d.szLinkColumn : d.szKeyColumn) + L" IN (" +
               Placeholders(keys.size()) + L")";
        for (LONG k : keys) values.emplace_back(k);
      }
    }
    sql += L" ORDER BY " + std::wstring(d.szKeyColumn);
    _RecordsetPtr rs = OpenClient(db_->Plain(), sql, values, adLockBatchOptimistic);
    _RecordsetPtr aux = CopyOf(rs);
    AdoCheck(object->PutRecordset(set, rs), nullptr, IID_IVktDataSetup);
    AdoCheck(object->PutAuxRecordset(set, aux), nullptr, IID_IVktDataSetup);
    return S_OK;
  } catch (const _com_error& e) {
    return KeepErrorInfo(e);
  }
}

// ---- writing -------------------------------------------------------------------------------------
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
  _Connection* cn = db_->Plain();
  std::vector<SetInfo> sets = ReadSets(object);
  const std::vector<LONG> order = ParentFirstOrder(sets);
  const CComQIPtr<IVktDataSet> data(object);
  if (!data) Raise(E_NOINTERFACE, L"The object does not answer IVktDataSet.");
  const CComQIPtr<IVktDataCallback> callback(object);

  _variant_t id;
  AdoCheck(object->GetId(&id), nullptr, IID_IVktDataSetup);
  if (!isNew && VariantIsNull(id)) Raise(E_INVALIDARG, L"The object to store has no id.");
  if (!sets[0].loaded) Raise(E_FAIL, L"The object's main data set is not loaded.");

  // The stored rows of the object, set by set, before anything is written.
  std::vector<std::vector<LONG>> stored(sets.size());
  if (!isNew) {
    const VKT_RECORDSET_DESC& main = *sets[0].desc;
    _variant_t found = QueryValue(cn,
                                  L"SELECT " + std::wstring(main.szKeyColumn) + L" FROM " + main.szTable + L" WHERE " +
                                      main.szKeyColumn + L" = ?",
                                  {_variant_t(VariantToLongChecked(id))});
    if (VariantIsNull(found)) Raise(HR(0x80040E38), L"The object was deleted by another user.");
    stored = StoredTree(cn, sets, order, VariantToLongChecked(id));
    // The edit's change-log entry records the state this write replaces, also when the object was
    // stored again since it was read.
    for (size_t s = 0; s < sets.size(); ++s)
      if (sets[s].loaded && !StoredCopyIsCurrent(object, cn, *sets[s].desc, LONG(s), stored[s]))
        PutStoredRows(object, cn, *sets[s].desc, LONG(s), stored[s]);
  }

  std::map<LONG, LONG> newIds;  // temporary (or not stored) key -> stored key
  auto remember = [&](_Recordset* rows, const wchar_t* field, const _variant_t& before, _Recordset* owner) {
    undo->changes.push_back(Change{_RecordsetPtr(owner), rows->GetBookmark(), field, before});
  };

  for (LONG s : order) {
    if (!sets[size_t(s)].loaded) continue;
    const VKT_RECORDSET_DESC& d = *sets[size_t(s)].desc;
    _RecordsetPtr own = ObjectRecordset(data, s);
    _RecordsetPtr rows = Rows(own);
    const std::set<LONG> storedKeys(stored[size_t(s)].begin(), stored[size_t(s)].end());

    // Rows gone from memory are deleted, with what hangs on them.
    std::set<LONG> present;
    if (HasRows(rows))
      for (rows->MoveFirst(); !rows->GetadoEOF(); rows->MoveNext()) {
        _variant_t key = rows->GetCollect(_variant_t(d.szKeyColumn));
        if (!VariantIsNull(key)) present.insert(VariantToLongChecked(key));
      }
    std::vector<LONG> gone;
    for (LONG k : storedKeys)
      if (!present.count(k)) gone.push_back(k);
    if (s != 0) {
      DeleteBelow(cn, sets, s, gone);
      DeleteKeys(cn, d, gone);
    }

    if (!HasRows(rows)) continue;
    // Values the table holds already are not written again (a row is written whole, its large values
    // with it): the stored copy was read above, in this write's transaction.
    _RecordsetPtr storedCopy;
    const std::map<LONG, _variant_t> storedRows =
        isNew ? std::map<LONG, _variant_t>() : StoredCopyRows(object, s, d.szKeyColumn, storedCopy);
    FieldsPtr fields = rows->GetFields();
    const LONG fieldCount = fields->GetCount();
    std::vector<std::wstring> names;
    for (LONG f = 0; f < fieldCount; ++f)
      names.push_back(std::wstring(static_cast<const wchar_t*>(fields->GetItem(_variant_t(f))->GetName())));

    for (rows->MoveFirst(); !rows->GetadoEOF(); rows->MoveNext()) {
      // The link to a parent row stored in this save takes the parent's stored key.
      if (s != 0 && d.nLinkInSet == 1) {
        _variant_t link = rows->GetCollect(_variant_t(d.szLinkColumn));
        if (!VariantIsNull(link)) {
          auto it = newIds.find(VariantToLongChecked(link));
          if (it != newIds.end()) {
            remember(rows, d.szLinkColumn, link, own);
            rows->PutCollect(_variant_t(d.szLinkColumn), _variant_t(it->second));
          }
        }
      }
      _variant_t key = rows->GetCollect(_variant_t(d.szKeyColumn));
      const bool insert = VariantIsNull(key) || !storedKeys.count(VariantToLongChecked(key));
      std::vector<std::wstring> columns;
      std::vector<_variant_t> values;
      for (LONG f = 0; f < fieldCount; ++f) {
        const std::wstring& name = names[size_t(f)];
        if (EqualNames(name, d.szKeyColumn)) continue;
        _variant_t value = rows->GetCollect(_variant_t(f));
        // A new row leaves unset columns to the table's defaults.
        if (insert && VariantIsNull(value)) continue;
        columns.push_back(name);
        values.push_back(std::move(value));
      }
      for (const std::wstring& c : columns)
        if (!IsIdentifier(c.c_str())) Raise(E_INVALIDARG, L"A field of the object has an invalid name.");
      if (insert) {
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
        ExecuteSqlTaking(cn, sql, std::move(values));
        const LONG stored = VariantToLongChecked(QueryValue(cn, L"SELECT last_insert_rowid()"));
        for (auto& [column, bytes] : large) {
          AdoCheck(AdoWriteBlob(cn, d.szTable, column, stored, bytes), cn, IID__Connection);
          bytes.Clear();
        }
        if (!VariantIsNull(key)) newIds[VariantToLongChecked(key)] = stored;
        remember(rows, d.szKeyColumn, key, own);
        rows->PutCollect(_variant_t(d.szKeyColumn), _variant_t(stored));
        // Columns the table filled in are read back, so that memory and table agree; the written ones,
        // large values among them, are not read again.
        std::vector<LONG> filled;
        std::wstring filledList;
        for (LONG f = 0; f < fieldCount; ++f) {
          const std::wstring& name = names[size_t(f)];
          if (EqualNames(name, d.szKeyColumn) || std::find(columns.begin(), columns.end(), name) != columns.end())
            continue;
          filled.push_back(f);
          filledList += (filledList.empty() ? L"" : L", ") + (IsIdentifier(name.c_str()) ? name : L"*");
        }
        if (filledList.find(L'*') != std::wstring::npos) filledList = L"*";
        if (!filled.empty()) {
          _RecordsetPtr back = QueryRecords(
              cn, L"SELECT " + filledList + L" FROM " + std::wstring(d.szTable) + L" WHERE " + d.szKeyColumn + L" = ?",
              {_variant_t(stored)});
          if (back->GetState() == adStateOpen && !back->GetadoEOF())
            for (LONG f : filled) {
              const std::wstring& name = names[size_t(f)];
              _variant_t before = rows->GetCollect(_variant_t(f));
              rows->PutCollect(_variant_t(f), back->GetCollect(_variant_t(name.c_str())));
              remember(rows, name.c_str(), before, own);
            }
        }
        if (s == 0) {
          undo->idChanged = true;
          AdoCheck(object->GetId(&undo->idBefore), nullptr, IID_IVktDataSetup);
          AdoCheck(object->PutId(_variant_t(stored)), nullptr, IID_IVktDataSetup);
        }
      } else {
        // The table writes a changed row's record whole, its large values with it: an unchanged one the
        // update would read back from the table first, where bound from memory it is not copied once more.
        std::vector<std::pair<std::wstring, _variant_t>> unchangedLarge;
        auto storedRow = storedRows.find(VariantToLongChecked(key));
        if (storedRow != storedRows.end()) {
          storedCopy->PutBookmark(storedRow->second);
          for (size_t c = columns.size(); c-- > 0;)
            if (SameStoredValue(storedCopy, columns[c], values[c])) {
              const BYTE* data = nullptr;
              size_t size = 0;
              if (SUCCEEDED(ReadByteArrayVariant(&values[c], &data, &size)) && size >= kLargeValue)
                unchangedLarge.emplace_back(std::move(columns[c]), std::move(values[c]));
              columns.erase(columns.begin() + long(c));
              values.erase(values.begin() + long(c));
            }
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
              cn, L"UPDATE " + std::wstring(d.szTable) + L" SET " + assignments + L" WHERE " + d.szKeyColumn + L" = ?",
              std::move(values));
        }
      }
    }
  }

  // A parent row that points at a row of a set without its own link column takes that row's stored key.
  for (LONG s : order) {
    const VKT_RECORDSET_DESC& d = *sets[size_t(s)].desc;
    if (s == 0 || d.nLinkInSet == 1 || !sets[size_t(d.nParent)].loaded) continue;
    const VKT_RECORDSET_DESC& parent = *sets[size_t(d.nParent)].desc;
    _RecordsetPtr own = ObjectRecordset(data, d.nParent);
    _RecordsetPtr rows = Rows(own);
    if (!HasRows(rows)) continue;
    for (rows->MoveFirst(); !rows->GetadoEOF(); rows->MoveNext()) {
      _variant_t link = rows->GetCollect(_variant_t(d.szLinkColumn));
      if (VariantIsNull(link)) continue;
      auto it = newIds.find(VariantToLongChecked(link));
      if (it == newIds.end()) continue;
      remember(rows, d.szLinkColumn, link, own);
      rows->PutCollect(_variant_t(d.szLinkColumn), _variant_t(it->second));
      ExecuteSql(cn,
                 L"UPDATE " + std::wstring(parent.szTable) + L" SET " + d.szLinkColumn + L" = ? WHERE " +
                     parent.szKeyColumn + L" = ?",
                 {_variant_t(it->second), rows->GetCollect(_variant_t(parent.szKeyColumn))});
    }
  }

  // A new object is from now on edited or deleted against what was just stored: the rows it holds, when
  // they are the stored rows of the set in their order.
  if (isNew) {
    _variant_t storedId;
    AdoCheck(object->GetId(&storedId), nullptr, IID_IVktDataSetup);
    if (!VariantIsNull(storedId)) {
      const std::vector<std::vector<LONG>> now = StoredTree(cn, sets, order, VariantToLongChecked(storedId));
      for (size_t s = 0; s < sets.size(); ++s) {
        if (!sets[s].loaded) continue;
        const VKT_RECORDSET_DESC& d = *sets[s].desc;
        _RecordsetPtr own = ObjectRecordset(data, LONG(s));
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
          AdoCheck(object->PutAuxRecordset(LONG(s), CopyOf(own)), nullptr, IID_IVktDataSetup);
        else
          PutStoredRows(object, cn, d, LONG(s), now[s]);
      }
    }
  }

  if (callback) AdoCheck(callback->OnRecordsWritten(), nullptr, IID_IVktDataCallback);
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

// ---- deleting ------------------------------------------------------------------------------------
HRESULT HostDataServices::Delete(IVktDataSetup* object) {
  if (!object) return E_POINTER;
  _Connection* cn = db_->Plain();
  LONG level = 0;
  HRESULT hr = cn->raw_BeginTrans(&level);
  if (FAILED(hr)) return hr;
  try {
    DeleteCore(object);
    AdoCheck(cn->raw_CommitTrans(), cn, IID__Connection);
    return S_OK;
  } catch (const _com_error& e) {
    IErrorInfo* info = e.ErrorInfo();
    cn->raw_RollbackTrans();
    if (info) {
      SetErrorInfo(0, info);
      info->Release();
    }
    return e.Error();
  }
}

void HostDataServices::DeleteCore(IVktDataSetup* object) {
  _Connection* cn = db_->Plain();
  std::vector<SetInfo> sets = ReadSets(object);
  _variant_t id;
  AdoCheck(object->GetId(&id), nullptr, IID_IVktDataSetup);
  if (VariantIsNull(id)) Raise(E_INVALIDARG, L"The object to delete has no id.");
  const std::vector<LONG> keys{VariantToLongChecked(id)};
  DeleteBelow(cn, sets, 0, keys);
  const VKT_RECORDSET_DESC& main = *sets[0].desc;
  const LONG deleted =
      ExecuteSql(cn, L"DELETE FROM " + std::wstring(main.szTable) + L" WHERE " + main.szKeyColumn + L" = ?",
                 {_variant_t(keys[0])});
  if (deleted == 0) Raise(HR(0x80040E38), L"The object was deleted by another user.");
  const CComQIPtr<IVktDataCallback> callback(object);
  if (callback) AdoCheck(callback->OnRecordsDeleted(), nullptr, IID_IVktDataCallback);
}

// ---- user, fiscal year, rights, parameters -------------------------------------------------------
LONG HostDataServices::LoggedOnUser() {
  return VariantToLong(QueryValue(db_->Plain(), L"SELECT MIN(uz_Id) FROM pd_Uzytkownik WHERE uz_Zalogowany = 1"));
}

HRESULT HostDataServices::GetUserId(LONG* id) {
  if (!id) return E_POINTER;
  try {
    *id = LoggedOnUser();
    return *id > 0 ? S_OK : ComSetErrorInfo(E_FAIL, L"Nobody is logged on.", IID_IVktUserContext);
  } catch (const _com_error& e) {
    return KeepErrorInfo(e);
  }
}

HRESULT HostDataServices::GetUserName(BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  try {
    _variant_t v =
        QueryValue(db_->Plain(), L"SELECT uz_Nazwa FROM pd_Uzytkownik WHERE uz_Id = ?", {_variant_t(LoggedOnUser())});
    if (v.vt != VT_BSTR) return ComSetErrorInfo(E_FAIL, L"Nobody is logged on.", IID_IVktUserContext);
    *name = SysAllocStringLen(v.bstrVal, SysStringLen(v.bstrVal));
    return S_OK;
  } catch (const _com_error& e) {
    return KeepErrorInfo(e);
  }
}

HRESULT HostDataServices::GetPermissionUserId(LONG* id) {
  if (!id) return E_POINTER;
  try {
    *id = VariantToLong(QueryValue(db_->Plain(), L"SELECT uz_IdPoziomuUprawnien FROM pd_Uzytkownik WHERE uz_Id = ?",
                                   {_variant_t(LoggedOnUser())}));
    return S_OK;
  } catch (const _com_error& e) {
    return KeepErrorInfo(e);
  }
}

HRESULT HostDataServices::GetPermissionUserName(BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  try {
    _variant_t v = QueryValue(db_->Plain(),
                              L"SELECT p.uz_Nazwa FROM pd_Uzytkownik u JOIN pd_Uzytkownik p ON p.uz_Id = "
                              L"u.uz_IdPoziomuUprawnien WHERE u.uz_Id = ?",
                              {_variant_t(LoggedOnUser())});
    if (v.vt == VT_BSTR) *name = SysAllocStringLen(v.bstrVal, SysStringLen(v.bstrVal));
    return S_OK;
  } catch (const _com_error& e) {
    return KeepErrorInfo(e);
  }
}

HRESULT HostDataServices::GetCurrentYearId(LONG* id) {
  if (!id) return E_POINTER;
  try {
    *id = VariantToLong(QueryValue(db_->Plain(), L"SELECT MIN(robr_Id) FROM pd_RokObrotowy WHERE robr_Biezacy = 1"));
    return *id > 0 ? S_OK : ComSetErrorInfo(E_FAIL, L"No current fiscal year is set.", IID_IHostFiscalYear);
  } catch (const _com_error& e) {
    return KeepErrorInfo(e);
  }
}

HRESULT HostDataServices::GetCurrentYearDates(DATE* first, DATE* last) {
  if (!first || !last) return E_POINTER;
  try {
    _RecordsetPtr rs = QueryRecords(db_->Plain(),
                                    L"SELECT robr_DataOd, robr_DataDo FROM pd_RokObrotowy WHERE robr_Biezacy = 1 "
                                    L"ORDER BY robr_Id LIMIT 1");
    if (rs->GetState() != adStateOpen || rs->GetadoEOF())
      return ComSetErrorInfo(E_FAIL, L"No current fiscal year is set.", IID_IHostFiscalYear);
    *first = static_cast<double>(rs->GetCollect(_variant_t(L"robr_DataOd")));
    *last = static_cast<double>(rs->GetCollect(_variant_t(L"robr_DataDo")));
    return S_OK;
  } catch (const _com_error& e) {
    return KeepErrorInfo(e);
  }
}

HRESULT HostDataServices::GetText(LONG index, BSTR* text) {
  if (!text) return E_POINTER;
  *text = nullptr;
  if (index != 0) return E_INVALIDARG;
  *text = SysAllocString(L"Pelkor ZQ");
  return *text ? S_OK : E_OUTOFMEMORY;
}

HRESULT HostDataServices::RightCheck(LONG right, BSTR* info) {
  if (info) *info = nullptr;
  try {
    const LONG user = LoggedOnUser();
    _variant_t held = QueryValue(db_->Plain(),
                                 L"SELECT 1 FROM pd_Uzytkownik WHERE uz_Id = ? AND (uz_Administrator = 1 OR EXISTS "
                                 L"(SELECT 1 FROM pd_UzytkownikUprawnienie WHERE uzu_IdUzytkownika = uz_Id AND "
                                 L"uzu_IdUprawnienia = ?))",
                                 {_variant_t(user), _variant_t(right)});
    if (!VariantIsNull(held)) return S_OK;
    const std::wstring text = L"Brak uprawnienia nr " + std::to_wstring(right) + L" do wykonania tej operacji.";
    if (info) *info = SysAllocString(text.c_str());
    return ComSetErrorInfo(HOST_E_NORIGHT, text.c_str());
  } catch (const _com_error& e) {
    return KeepErrorInfo(e);
  }
}

_RecordsetPtr HostDataServices::OpenParam(const std::wstring& sql) {
  return OpenClient(db_->Plain(), sql, {}, adLockReadOnly);
}

HRESULT HostDataServices::GetParam(LONG number, IUnknown** recordset) {
  if (!recordset) return E_POINTER;
  *recordset = nullptr;
  try {
    _RecordsetPtr rs;
    switch (number) {
      case 6:
        rs = OpenClient(db_->Plain(), L"SELECT * FROM pd_Uzytkownik WHERE uz_Id = ?", {_variant_t(LoggedOnUser())},
                        adLockReadOnly);
        break;
      case 240:
        rs = OpenParam(L"SELECT bl_BlokadaKlv FROM bl_Blokada ORDER BY bl_Id LIMIT 1");
        break;
      case 277:
        rs = OpenParam(L"SELECT pelspt_Typ, pelspt_TypEx, pelspt_Stan FROM pel_SzpiegParametr");
        break;
      case 716:
        rs = OpenParam(L"SELECT syp_PdmType FROM sy_Parametr ORDER BY syp_Id LIMIT 1");
        break;
      default:
        return ComSetErrorInfo(E_INVALIDARG, (L"Unknown host parameter " + std::to_wstring(number) + L".").c_str());
    }
    *recordset = rs.Detach();
    return S_OK;
  } catch (const _com_error& e) {
    return KeepErrorInfo(e);
  }
}

HRESULT HostDataServices::GetParamFromDb(LONG number, IUnknown** recordset) { return GetParam(number, recordset); }

HRESULT HostDataServices::GetParamFromDbEx(LONG number, VARIANT, VARIANT, IUnknown** recordset) {
  return GetParam(number, recordset);
}

}  // namespace esf::host
