// Recordset (a client cursor over rows in memory): its properties, opening, closing, requerying and
// cloning, and the recordsets made for the rest of the layer.
#include "platform/ado/ado_recordset_impl.h"

namespace ado {

[[nodiscard]] HRESULT RunCommandForRows(IUnknown* command, QueryResult* result, _ConnectionPtr& connection,
                                        std::wstring* text);

HRESULT RecordsetImpl::get_ActiveConnection(_Connection** v) {
  if (!v) return E_POINTER;
  *v = conn_;
  if (*v) (*v)->AddRef();
  return S_OK;
}

HRESULT RecordsetImpl::putref_ActiveConnection(_Connection* v) {
  if (v && !ConnectionOf(v)) return Failure(adErrInvalidConnection, L"Not a connection of this provider.");
  conn_ = v;
  return S_OK;
}

HRESULT RecordsetImpl::put_CursorLocation(CursorLocationEnum v) {
  if (store_) return Failure(adErrObjectOpen, kOpenText);
  location_ = v;
  return S_OK;
}

HRESULT RecordsetImpl::put_CursorType(CursorTypeEnum v) {
  if (store_) return Failure(adErrObjectOpen, kOpenText);
  cursorType_ = v;
  return S_OK;
}

HRESULT RecordsetImpl::put_LockType(LockTypeEnum v) {
  if (store_) return Failure(adErrObjectOpen, kOpenText);
  lock_ = v;
  lockSet_ = true;
  return S_OK;
}

HRESULT RecordsetImpl::get_EditMode(EditModeEnum* v) {
  if (!v) return E_POINTER;
  if (!store_) return Closed();
  *v = edit_;
  return S_OK;
}

HRESULT RecordsetImpl::raw_Open(VARIANT sourceArg, VARIANT connectionArg, CursorTypeEnum cursorType,
                                LockTypeEnum lockType, LONG options) {
  if (store_) return Failure(adErrObjectOpen, kOpenText);
  const VARIANT& source = Deref(sourceArg);
  const VARIANT& connection = Deref(connectionArg);
  if (connection.vt == VT_DISPATCH || connection.vt == VT_UNKNOWN) {
    _ConnectionPtr c;
    // Anything but a connection of this layer is refused just below.
    if (connection.punkVal) (void)c.QueryFrom(connection.punkVal);
    if (!c || !ConnectionOf(c)) return Failure(adErrInvalidConnection, L"The connection argument is no connection.");
    conn_ = c;
  } else if (connection.vt == VT_BSTR) {
    _ConnectionPtr c;
    HRESULT hr = c.CreateInstance(CLSID_AdoConnection);
    if (SUCCEEDED(hr)) hr = c->raw_Open(connection.bstrVal, nullptr, nullptr, -1);
    if (FAILED(hr)) return hr;
    conn_ = c;
  } else if (!Missing(connection) && connection.vt != VT_NULL) {
    return Failure(adErrInvalidArgument, L"The connection argument is of the wrong type.");
  }
  if (cursorType != adOpenUnspecified) cursorType_ = cursorType;
  std::shared_ptr<RowStore> store;
  bool fabricated = false;
  if (Missing(source) || source.vt == VT_NULL) {
    if (defs_.empty()) return Failure(adErrIllegalOperation, L"A recordset without source needs its fields first.");
    store = std::make_shared<RowStore>();
    store->fields = defs_;
    store->IndexNames();
    source_.clear();
    fabricated = true;
    sourceCommand_ = nullptr;
  } else if (source.vt == VT_BSTR) {
    std::wstring sql = FromBstr(source.bstrVal);
    if (options != -1 && (options & (adCmdTable | adCmdTableDirect)))
      sql = L"SELECT * FROM " + FromUtf8(QuoteName(ToUtf8(sql)).data(), QuoteName(ToUtf8(sql)).size());
    QueryResult result;
    HRESULT hr = RunSql(conn_, sql, {}, true, &result, IID__Recordset, kRecordsetSource);
    if (FAILED(hr)) return hr;
    if (!result.store) return S_OK;  // a statement without rows leaves the recordset closed
    store = std::move(result.store);
    source_ = sql;
    sourceCommand_ = nullptr;
  } else if ((source.vt == VT_DISPATCH || source.vt == VT_UNKNOWN) && source.punkVal) {
    QueryResult result;
    _ConnectionPtr c;
    std::wstring text;
    HRESULT hr = RunCommandForRows(source.punkVal, &result, c, &text);
    if (hr == E_NOINTERFACE) return Failure(adErrInvalidArgument, L"The source is neither a text nor a command.");
    if (FAILED(hr)) return hr;
    conn_ = c;
    if (!result.store) return S_OK;
    store = std::move(result.store);
    source_ = text;
    sourceCommand_ = source.punkVal;
  } else {
    return Failure(adErrInvalidArgument, L"The source is neither a text nor a command.");
  }
  if (lockType != adLockUnspecified)
    lock_ = lockType;
  else if (!lockSet_)
    lock_ = fabricated ? adLockBatchOptimistic : adLockReadOnly;
  fromQuery_ = !fabricated;
  Attach(std::move(store));
  return S_OK;
}

void RecordsetImpl::OpenOn(std::shared_ptr<RowStore> store, _Connection* connection, LockTypeEnum lock,
                           const std::wstring& source) {
  conn_ = connection;
  lock_ = lock;
  location_ = adUseClient;
  cursorType_ = adOpenStatic;
  source_ = source;
  fromQuery_ = true;
  Attach(std::move(store));
}

HRESULT RecordsetImpl::CopyRows(_Recordset** out) {
  if (!store_) return Closed();
  auto copy = std::make_shared<RowStore>();
  copy->fields = store_->fields;
  copy->byName = store_->byName;
  copy->sourceTable = store_->sourceTable;
  copy->owned = true;
  for (const Row& from : store_->rows) {
    if (from.deleted) continue;
    Row* row = copy->AddRow();
    for (size_t i = 0; i < from.values.size(); ++i) {
      const VARIANT& v = from.values[i];
      if (v.vt == kVtRawText) {
        row->values[i] = v;
        row->values[i].rec.pvRecord = const_cast<char*>(
            copy->KeepText(static_cast<const char*>(v.rec.pvRecord), reinterpret_cast<size_t>(v.rec.pRecInfo)));
      } else if (HRESULT hr = VariantCopy(&row->values[i], &v); FAILED(hr)) {
        return Failure(hr, L"The rows could not be copied.");
      }
    }
  }
  return NewRecordset(std::move(copy), nullptr, adLockReadOnly, source_, out);
}

HRESULT RecordsetImpl::raw_Close() {
  if (!store_) return Closed();
  CancelPendingEdit();
  Detach();
  return S_OK;
}

HRESULT RecordsetImpl::raw_Requery(LONG) {
  if (!store_) return Closed();
  if (source_.empty() && !sourceCommand_)
    return Failure(adErrIllegalOperation, L"The recordset has no source to requery.");
  QueryResult result;
  HRESULT hr;
  if (sourceCommand_) {
    _ConnectionPtr c;
    std::wstring text;
    hr = RunCommandForRows(sourceCommand_, &result, c, &text);
  } else {
    hr = RunSql(conn_, source_, {}, true, &result, IID__Recordset, kRecordsetSource);
  }
  if (FAILED(hr)) return hr;
  if (!result.store) result.store = std::make_shared<RowStore>();
  CancelPendingEdit();
  const std::wstring filter = filterText_, sort = sortText_;
  Attach(std::move(result.store));
  // The filter and the sort stay when they still fit the fields.
  std::wstring error;
  HRESULT code;
  if (!filter.empty() && (filter_ = Criteria::Parse(filter, *store_, &error, &code))) filterText_ = filter;
  if (!sort.empty() && ParseSort(sort, *store_, &sort_, &error)) sortText_ = sort;
  Rebuild();
  return S_OK;
}

HRESULT RecordsetImpl::raw_Clone(LockTypeEnum lockType, _Recordset** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!store_) return Closed();
  auto* clone = new RecordsetImpl();
  clone->AddRef();
  clone->conn_ = conn_;
  clone->location_ = location_;
  clone->cursorType_ = cursorType_;
  clone->lock_ = lockType == adLockUnspecified ? lock_ : lockType;
  clone->source_ = source_;
  clone->fromQuery_ = fromQuery_;
  clone->Attach(store_);
  *out = clone;
  return S_OK;
}

void RecordsetImpl::Attach(std::shared_ptr<RowStore> store) {
  DetachFields();
  store_ = std::move(store);
  filter_.reset();
  sort_.clear();
  if (!filterText_.empty()) {
    std::wstring error;
    HRESULT code;
    filter_ = Criteria::Parse(filterText_, *store_, &error, &code);
    if (!filter_) filterText_.clear();
  }
  sortText_.clear();
  edit_ = adEditNone;
  editRow_ = beforeAdd_ = nullptr;
  ResetChunks();
  Rebuild();
}

void RecordsetImpl::Detach() {
  DetachFields();
  store_.reset();
  view_.clear();
  filter_.reset();
  filterText_.clear();
  sort_.clear();
  sortText_.clear();
  edit_ = adEditNone;
  editRow_ = beforeAdd_ = nullptr;
  ResetChunks();
}

// ---- factories -----------------------------------------------------------------------------------
[[nodiscard]] HRESULT NewEmptyRecordset(REFIID iid, void** out) {
  auto* rs = new RecordsetImpl();
  rs->AddRef();
  const HRESULT hr = rs->QueryInterface(iid, out);
  rs->Release();
  return hr;
}

}  // namespace ado

[[nodiscard]] HRESULT AdoCopyRows(_Recordset* rs, _Recordset** copy) {
  if (!copy) return E_POINTER;
  *copy = nullptr;
  auto* impl = rs ? dynamic_cast<ado::RecordsetImpl*>(rs) : nullptr;
  if (!impl) return E_INVALIDARG;
  return impl->CopyRows(copy);
}

namespace ado {
[[nodiscard]] HRESULT NewRecordset(std::shared_ptr<RowStore> store, _Connection* connection, LockTypeEnum lock,
                                   const std::wstring& source, _Recordset** out) {
  auto* rs = new RecordsetImpl();
  rs->AddRef();
  if (store) rs->OpenOn(std::move(store), connection, lock, source);  // no rows: a closed recordset
  *out = rs;
  return S_OK;
}

}  // namespace ado
