// Recordset (a client cursor over rows in memory), Fields and Field, and the writing of changed rows
// back to their table.
#include <algorithm>
#include <cassert>
#include <cstring>

#include "platform/ado/ado_internal.h"

namespace ado {

// Implements a cursor over rows held in memory and writes changed rows back to their table as SQL.
// The rows live in a RowStore that a recordset shares with its clones, while each recordset has
// its own view_ of row pointers, position, filter and sort. Changes to the set of rows raise the
// store's version, and Sync brings a view up to date before it is used. Setting a field opens an
// edit with a backup of the row; moving away or Update commits it, either at once through
// WriteRows or, in batch mode, as a marked row for UpdateBatch. Field objects hold just a column
// index and go through the recordset to its current row.
[[nodiscard]] HRESULT RunCommandForRows(IUnknown* command, QueryResult* result, _ConnectionPtr& connection,
                                        std::wstring* text);

namespace {
const wchar_t kRecordsetSource[] = L"ADODB.Recordset";
const wchar_t kFieldsSource[] = L"ADODB.Fields";
const wchar_t kFieldSource[] = L"ADODB.Field";
const wchar_t kClosedText[] = L"Operation is not allowed when the object is closed.";
const wchar_t kOpenText[] = L"Operation is not allowed when the object is open.";
const wchar_t kNoRecordText[] =
    L"Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a current "
    L"record.";
const wchar_t kReadOnlyText[] =
    L"Current Recordset does not support updating. This may be a limitation of the provider, or of the selected "
    L"locktype.";
const wchar_t kNotFoundText[] =
    L"Item cannot be found in the collection corresponding to the requested name or ordinal.";

// An omitted optional argument arrives as VT_EMPTY or as the "parameter not found" error. VT_NULL
// does not count as missing; callers that accept it test for it themselves.
bool Missing(const VARIANT& v) {
  const VARIANT* p = v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal ? v.pvarVal : &v;
  return p->vt == VT_EMPTY || (p->vt == VT_ERROR && p->scode == ADO_E_PARAMNOTFOUND);
}
// The result refers into the argument, so it is good just as long as the argument is. One level of
// reference is followed.
const VARIANT& Deref(const VARIANT& v) { return v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal ? *v.pvarVal : v; }

// A quote inside the name is doubled: a"b becomes "a""b", so any column or table name stays one
// identifier in the SQL.
std::string QuoteName(const std::string& name) {
  std::string q = "\"";
  for (char c : name) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

// Decides which columns an UPDATE names. The types must match as well, and text is compared
// character by character, so a change of case alone is a change to write.
bool SameValue(const VARIANT& a, const VARIANT& b) {
  if (a.vt != b.vt) return false;
  if (a.vt == (VT_ARRAY | VT_UI1)) {
    const BYTE *x = nullptr, *y = nullptr;
    size_t nx = 0, ny = 0;
    // Both are byte arrays (checked above); one without data reads as empty.
    (void)ReadByteArrayVariant(&a, &x, &nx);
    (void)ReadByteArrayVariant(&b, &y, &ny);
    return nx == ny && (nx == 0 || std::memcmp(x, y, nx) == 0);
  }
  if (a.vt == VT_BSTR) return FromBstr(a.bstrVal) == FromBstr(b.bstrVal);
  return CompareValues(a, b) == 0;
}

// Into a vector (sized to match) or over a row's values (same size).
template <class From>
void CopyValues(const From& from, std::vector<VARIANT>* to) {
  // The vector's VARIANTs do not free themselves, so the old ones are cleared before assign
  // overwrites them.
  for (VARIANT& v : *to) VariantClear(&v);
  to->assign(from.size(), VARIANT{});
  for (size_t i = 0; i < from.size(); ++i) {
    VariantInit(&(*to)[i]);
    VariantCopy(&(*to)[i], &from[i]);
  }
}
void CopyValues(const std::vector<VARIANT>& from, Values* to) {
  // VariantCopy frees what the target cell held. The row keeps its size; surplus values on either
  // side are left alone.
  for (size_t i = 0; i < from.size() && i < to->size(); ++i) VariantCopy(&(*to)[i], &from[i]);
}
void ClearValues(std::vector<VARIANT>* values) {
  for (VARIANT& v : *values) VariantClear(&v);
  values->clear();
}
}  // namespace

class RecordsetImpl;

// ---- Field ---------------------------------------------------------------------------------------
class FieldImpl : public ChildObject<Field> {
 public:
  // A handle on a column, not on a value: it reads and writes whatever row is current at the time
  // of the call, so one Field object can be kept while the cursor moves.
  FieldImpl(RecordsetImpl* rs, int index);
  HRESULT get_ActualSize(LONG* size) override;
  HRESULT get_Attributes(LONG* attributes) override;
  HRESULT get_DefinedSize(LONG* size) override;
  HRESULT get_Name(BSTR* name) override;
  HRESULT get_Type(DataTypeEnum* type) override;
  HRESULT get_Value(VARIANT* value) override;
  HRESULT put_Value(VARIANT value) override;
  HRESULT get_OriginalValue(VARIANT* value) override;
  HRESULT raw_AppendChunk(VARIANT data) override;
  HRESULT raw_GetChunk(LONG length, VARIANT* data) override;

  int index;  // -1 once the recordset was closed or reopened

 private:
  // The column's description, or null with *hr set to the "closed" failure when the field was
  // detached or its index names no column.
  const FieldInfo* Info(HRESULT* hr);
  // A plain pointer is enough because the recordset owns its field objects, in fieldObjs_ or
  // oldFieldObjs_, and so outlives them.
  RecordsetImpl* rs_;
};

class FieldsImpl : public ChildObject<Fields> {
 public:
  FieldsImpl(RecordsetImpl* rs);
  HRESULT get_Count(LONG* count) override;
  HRESULT get_Item(VARIANT index, Field** field) override;
  HRESULT raw_Append(BSTR name, DataTypeEnum type, LONG definedSize, LONG attributes, VARIANT value) override;
  HRESULT raw_Delete(VARIANT index) override;

 private:
  // The general path of get_Item: lookup by name, conversion of other index types, and the first
  // creation of a field object.
  [[gnu::noinline]] HRESULT ItemSlow(const VARIANT& index, Field** field);
  RecordsetImpl* rs_;
};

// ---- Recordset -----------------------------------------------------------------------------------
class RecordsetImpl : public ComObject<_Recordset> {
 public:
  RecordsetImpl() : fields_(this) {}
  // Clones may still use the store, so a half-made edit or an uncommitted new row is taken back
  // before this recordset goes.
  ~RecordsetImpl() override {
    if (store_) CancelPendingEdit();
    ClearValues(&backup_);
  }

  // ---- properties ----
  HRESULT get_AbsolutePosition(LONG* v) override {
    if (!v) return E_POINTER;
    if (!store_) return Closed();
    Sync();
    // An empty view is neither at BOF nor EOF here but unknown, although get_BOF and get_EOF both
    // answer true for it.
    if (onDeleted_ || view_.empty())
      *v = adPosUnknown;
    else if (pos_ < 0)
      *v = adPosBOF;
    else if (pos_ >= LONG(view_.size()))
      *v = adPosEOF;
    else
      *v = pos_ + 1;
    return S_OK;
  }
  HRESULT put_AbsolutePosition(LONG v) override {
    if (!store_) return Closed();
    Sync();
    // Positions count from 1 to the caller and from 0 in pos_. The range is tested before the
    // pending edit is committed, so a bad position changes nothing.
    if (v < 1 || v > LONG(view_.size()))
      return Failure(adErrInvalidArgument, L"The position is outside the recordset.");
    HRESULT hr = CommitPendingEdit();
    if (FAILED(hr)) return hr;
    SetPos(v - 1);
    return S_OK;
  }
  HRESULT get_ActiveConnection(_Connection** v) override {
    if (!v) return E_POINTER;
    *v = conn_;
    if (*v) (*v)->AddRef();
    return S_OK;
  }
  // Setting null on an open recordset keeps its rows and disconnects them: Immediate() is then
  // false, and changes stay in memory as batch changes until a connection is set again.
  HRESULT putref_ActiveConnection(_Connection* v) override {
    if (v && !ConnectionOf(v)) return Failure(adErrInvalidConnection, L"Not a connection of this provider.");
    conn_ = v;
    return S_OK;
  }
  // On an empty view BOF and EOF are both true. On a row that was just deleted both are false,
  // although there is no current row either.
  HRESULT get_BOF(VARIANT_BOOL* v) override {
    if (!v) return E_POINTER;
    if (!store_) return Closed();
    Sync();
    *v = !onDeleted_ && (view_.empty() || pos_ < 0) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT get_EOF(VARIANT_BOOL* v) override {
    if (!v) return E_POINTER;
    if (!store_) return Closed();
    Sync();
    *v = !onDeleted_ && (view_.empty() || pos_ >= LONG(view_.size())) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT get_Bookmark(VARIANT* v) override {
    if (!v) return E_POINTER;
    if (!store_) return Closed();
    Row* row = Current();
    if (!row) return NoRecord();
    VariantInit(v);
    // The type matters: raw_Move takes a VT_R8 start as a bookmark and other numbers as one of the
    // adBookmark constants. Clones share the rows and thus their ids, so a bookmark of one can be
    // used in another.
    v->vt = VT_R8;
    v->dblVal = double(row->id);
    return S_OK;
  }
  HRESULT put_Bookmark(VARIANT v) override {
    if (!store_) return Closed();
    Sync();
    LONG at;
    // Looked up before the commit so that a bad bookmark leaves the edit open, and again after it
    // because the commit and the sync may have moved or removed the row.
    if (!FindBookmark(v, &at)) return Failure(adErrInvalidArgument, L"The bookmark is invalid.");
    HRESULT hr = CommitPendingEdit();
    if (FAILED(hr)) return hr;
    Sync();
    if (!FindBookmark(v, &at)) return Failure(adErrInvalidArgument, L"The bookmark is invalid.");
    SetPos(at);
    return S_OK;
  }
  HRESULT get_CursorLocation(CursorLocationEnum* v) override { return v ? (*v = location_, S_OK) : E_POINTER; }
  HRESULT put_CursorLocation(CursorLocationEnum v) override {
    if (store_) return Failure(adErrObjectOpen, kOpenText);
    location_ = v;
    return S_OK;
  }
  HRESULT get_CursorType(CursorTypeEnum* v) override { return v ? (*v = cursorType_, S_OK) : E_POINTER; }
  HRESULT put_CursorType(CursorTypeEnum v) override {
    if (store_) return Failure(adErrObjectOpen, kOpenText);
    cursorType_ = v;
    return S_OK;
  }
  HRESULT get_LockType(LockTypeEnum* v) override { return v ? (*v = lock_, S_OK) : E_POINTER; }
  HRESULT put_LockType(LockTypeEnum v) override {
    if (store_) return Failure(adErrObjectOpen, kOpenText);
    lock_ = v;
    // Remembers that the lock type was chosen, so that raw_Open does not replace it with its
    // default.
    lockSet_ = true;
    return S_OK;
  }
  HRESULT get_EditMode(EditModeEnum* v) override {
    if (!v) return E_POINTER;
    if (!store_) return Closed();
    *v = edit_;
    return S_OK;
  }
  HRESULT get_Fields(Fields** v) override {
    if (!v) return E_POINTER;
    *v = &fields_;
    (*v)->AddRef();
    return S_OK;
  }
  HRESULT get_Filter(VARIANT* v) override {
    if (!v) return E_POINTER;
    VariantInit(v);
    if (filterText_.empty()) {
      v->vt = VT_I4;
      v->lVal = 0;  // adFilterNone
    } else {
      v->vt = VT_BSTR;
      v->bstrVal = MakeBstr(filterText_);
    }
    return S_OK;
  }
  // Takes a criterion text; an empty text, null, a missing value or 0 removes the filter. The text
  // is parsed before anything is changed, so a bad one leaves the old filter, the position and the
  // pending edit as they were.
  HRESULT put_Filter(VARIANT value) override {
    const VARIANT& v = Deref(value);
    std::wstring text;
    if (v.vt == VT_BSTR) {
      text = Trim(FromBstr(v.bstrVal));
    } else if (!(Missing(v) || v.vt == VT_NULL)) {
      VARIANT i;
      VariantInit(&i);
      if (FAILED(VariantChangeType(&i, &v, 0, VT_I4)) || i.lVal != 0)
        return Failure(adErrInvalidArgument, L"Only a criterion text or adFilterNone can be a filter.");
    }
    // Without rows there are no fields to parse against, so the text is stored unchecked and
    // Attach parses it at the next opening.
    if (!store_) {
      // Kept for the next Open.
      filterText_ = text;
      return S_OK;
    }
    std::unique_ptr<Criteria> criteria;
    if (!text.empty()) {
      std::wstring error;
      HRESULT code = adErrInvalidArgument;
      criteria = Criteria::Parse(text, *store_, &error, &code);
      if (!criteria) return Failure(code, L"Bad filter \"" + text + L"\": " + error + L".");
    }
    HRESULT hr = CommitPendingEdit();
    if (FAILED(hr)) return hr;
    filter_ = std::move(criteria);
    filterText_ = text;
    // The view is made anew and the cursor goes to the first row that passes.
    Rebuild();
    return S_OK;
  }
  HRESULT get_Sort(BSTR* v) override { return v ? (*v = MakeBstr(sortText_), S_OK) : E_POINTER; }
  // Unlike a filter, a sort needs an open recordset. The keys are parsed aside first, so a bad
  // text keeps the old order; an accepted one puts the cursor on the first row.
  HRESULT put_Sort(BSTR value) override {
    const std::wstring text = Trim(FromBstr(value));
    if (!store_) return Closed();
    std::vector<SortKey> keys;
    std::wstring error;
    if (!ParseSort(text, *store_, &keys, &error))
      return Failure(adErrItemNotFound, L"Bad sort \"" + text + L"\": " + error + L".");
    HRESULT hr = CommitPendingEdit();
    if (FAILED(hr)) return hr;
    sort_ = std::move(keys);
    sortText_ = text;
    Rebuild();
    return S_OK;
  }
  // Counts the rows of this view: those hidden by the filter or deleted are not included, and a
  // new row counts from AddNew on.
  HRESULT get_RecordCount(LONG* v) override {
    if (!v) return E_POINTER;
    if (!store_) return Closed();
    Sync();
    *v = LONG(view_.size());
    return S_OK;
  }
  HRESULT get_Source(BSTR* v) override { return v ? (*v = MakeBstr(source_), S_OK) : E_POINTER; }
  HRESULT get_State(LONG* v) override { return v ? (*v = store_ ? adStateOpen : adStateClosed, S_OK) : E_POINTER; }

  // ---- open and close ----
  HRESULT raw_Open(VARIANT sourceArg, VARIANT connectionArg, CursorTypeEnum cursorType, LockTypeEnum lockType,
                   LONG options) override {
    // Opens over a query's rows, a command's rows or, without a source, over fields appended
    // beforehand. The store is made first and attached last, so a failing source leaves the
    // recordset closed, though the connection argument has been taken by then.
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
      // A connection text opens a connection of this recordset's own, which conn_ then holds.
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
    // No source: the rows are built in memory from the fields in defs_, and such a recordset has
    // no text or command to requery.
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
      // Unspecified options are -1, in which each bit is set, so without the first test a plain
      // SQL text would be taken for a table name.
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
      // The command's own connection replaces the one given as an argument, since later writes
      // must go where the rows came from.
      conn_ = c;
      if (!result.store) return S_OK;
      store = std::move(result.store);
      source_ = text;
      // Kept so that raw_Requery runs the command again instead of its text alone.
      sourceCommand_ = source.punkVal;
    } else {
      return Failure(adErrInvalidArgument, L"The source is neither a text nor a command.");
    }
    // An explicit argument wins, then a lock set earlier with put_LockType, then the default:
    // writable in batch mode for rows built in memory, read-only for a query.
    if (lockType != adLockUnspecified)
      lock_ = lockType;
    else if (!lockSet_)
      lock_ = fabricated ? adLockBatchOptimistic : adLockReadOnly;
    fromQuery_ = !fabricated;
    Attach(std::move(store));
    return S_OK;
  }

  // Opens this (new) recordset over loaded rows.
  void OpenOn(std::shared_ptr<RowStore> store, _Connection* connection, LockTypeEnum lock, const std::wstring& source) {
    conn_ = connection;
    lock_ = lock;
    location_ = adUseClient;
    cursorType_ = adOpenStatic;
    source_ = source;
    fromQuery_ = true;
    Attach(std::move(store));
  }

  // The rows as they stand in a store of their own, for a detached read-only recordset.
  [[nodiscard]] HRESULT CopyRows(_Recordset** out) {
    if (!store_) return Closed();
    auto copy = std::make_shared<RowStore>();
    copy->fields = store_->fields;
    copy->byName = store_->byName;
    copy->sourceTable = store_->sourceTable;
    copy->owned = true;
    for (const Row& from : store_->rows) {
      // Rows deleted but not yet written are left out, while new rows and the values of an open
      // edit are copied as they stand.
      if (from.deleted) continue;
      Row* row = copy->AddRow();
      for (size_t i = 0; i < from.values.size(); ++i) {
        const VARIANT& v = from.values[i];
        // A text cell not yet made into a BSTR holds a pointer and a length into its store. The
        // copy needs the characters in its own store, because the source's may be freed first.
        if (v.vt == kVtRawText) {
          row->values[i] = v;
          row->values[i].rec.pvRecord = const_cast<char*>(
              copy->KeepText(static_cast<const char*>(v.rec.pvRecord), reinterpret_cast<size_t>(v.rec.pRecInfo)));
        } else if (HRESULT hr = VariantCopy(&row->values[i], &v); FAILED(hr)) {
          return Failure(hr, L"The rows could not be copied.");
        }
      }
    }
    // Without a connection the copy cannot write back, and it is unaffected by later changes to
    // the source rows.
    return NewRecordset(std::move(copy), nullptr, adLockReadOnly, source_, out);
  }

  HRESULT raw_Close() override {
    if (!store_) return Closed();
    // Must come before Detach, which drops the store: clones may still share it, and they must not
    // keep this recordset's unfinished edit.
    CancelPendingEdit();
    Detach();
    return S_OK;
  }

  // The query runs first, and only its success ends the pending edit and replaces the rows. Clones
  // keep the old store and do not see the new rows.
  HRESULT raw_Requery(LONG) override {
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
    // A statement that gives no rows this time still leaves the recordset open, on an empty store.
    if (!result.store) result.store = std::make_shared<RowStore>();
    CancelPendingEdit();
    // Copied beforehand because Attach empties the sort text, and the filter text too when it no
    // longer parses.
    const std::wstring filter = filterText_, sort = sortText_;
    Attach(std::move(result.store));
    // The filter and the sort stay when they still fit the fields.
    std::wstring error;
    HRESULT code;
    if (!filter.empty() && (filter_ = Criteria::Parse(filter, *store_, &error, &code))) filterText_ = filter;
    if (!sort.empty() && ParseSort(sort, *store_, &sort_, &error)) sortText_ = sort;
    // Attach built the view without a sort, so it is built once more with the restored keys.
    Rebuild();
    return S_OK;
  }

  // ---- editing ----
  HRESULT raw_AddNew(VARIANT fields, VARIANT values) override {
    if (!store_) return Closed();
    if (!Updatable()) return Failure(adErrFeatureNotAvailable, kReadOnlyText);
    HRESULT hr = CommitPendingEdit();
    if (FAILED(hr)) return hr;
    Sync();
    // The row to return to when the addition is cancelled; null when there was no current row.
    beforeAdd_ = Current();
    Row* row = store_->AddRow();
    row->status = RowStatus::New;
    ++store_->version;
    view_.push_back(row);
    // The new row is already in the view. Without noting the new count and version here, the next
    // Sync would append it a second time. Nothing is missed by this, as Sync ran just above.
    seenCount_ = store_->rows.size();
    seenVersion_ = store_->version;
    pos_ = LONG(view_.size()) - 1;
    onDeleted_ = false;
    edit_ = adEditAdd;
    editRow_ = row;
    ResetChunks();
    // The arguments name one field and its value; a failure leaves the new row in place with its
    // edit open.
    if (!Missing(fields)) return PutByArgument(fields, values);
    return S_OK;
  }
  HRESULT raw_Update(VARIANT fields, VARIANT values) override {
    if (!store_) return Closed();
    // Fields given with the call are set first, which opens the edit that the commit then ends.
    if (!Missing(fields)) {
      HRESULT hr = PutByArgument(fields, values);
      if (FAILED(hr)) return hr;
    }
    return CommitPendingEdit();
  }
  HRESULT raw_CancelUpdate() override {
    if (!store_) return Closed();
    CancelPendingEdit();
    return S_OK;
  }
  HRESULT raw_UpdateBatch(AffectEnum affect) override {
    if (!store_) return Closed();
    if (affect != adAffectAll && affect != adAffectCurrent && affect != 4 /* all chapters */)
      return Failure(adErrInvalidArgument, L"UpdateBatch writes all rows or the current one.");
    if (lock_ == adLockReadOnly) return Failure(adErrFeatureNotAvailable, kReadOnlyText);
    HRESULT hr = CommitPendingEdit();
    if (FAILED(hr)) return hr;
    Sync();
    std::vector<Row*> rows;
    if (affect == adAffectCurrent) {
      Row* row = Current();
      if (!row) return NoRecord();
      rows.push_back(row);
    } else {
      // Takes the store's rows rather than the view's, so changed rows hidden by the filter and
      // deleted rows, which the view has dropped, are written too.
      for (Row& r : store_->rows) rows.push_back(&r);
    }
    std::vector<Row*> pending;
    // Placeholder
    for (Row* r : rows)
      if (!r->gone && (r->deleted || r->status != RowStatus::Unmodified)) pending.push_back(r);
    if (pending.empty()) return S_OK;
    return WriteRows(pending, true);
  }
  // The argument is not looked at: the whole store goes back to its last written state. New rows
  // vanish, changed rows get their original values, and deleted rows not yet written return.
  HRESULT raw_CancelBatch(AffectEnum) override {
    if (!store_) return Closed();
    store_->owned = true;
    CancelPendingEdit();
    for (Row& row : store_->rows) {
      if (row.gone) continue;
      if (row.status == RowStatus::New) {
        // gone marks a row with nothing left to do in the table, so later batches and
        // cancellations skip it.
        row.deleted = row.gone = true;
        continue;
      }
      if (row.status == RowStatus::Modified && row.HasOriginal()) {
        CopyValues(*row.original, &row.values);
        ClearValues(row.original.get());
      }
      row.status = RowStatus::Unmodified;
      row.deleted = false;
    }
    ++store_->version;
    // Rows that return must enter the view again, which Sync does not do; the cursor ends on the
    // first row.
    Rebuild();
    return S_OK;
  }
  HRESULT raw_Delete(AffectEnum affect) override {
    if (!store_) return Closed();
    if (affect != adAffectCurrent) return Failure(adErrInvalidArgument, L"Only the current row can be deleted.");
    if (!Updatable()) return Failure(adErrFeatureNotAvailable, kReadOnlyText);
    Row* row = Current();
    if (!row) return NoRecord();
    // The row must carry its values from before the edit, because the DELETE finds it by them and
    // a cancelled batch shows them again.
    if (edit_ == adEditInProgress) RestoreBackup();
    const bool wasAdded = edit_ == adEditAdd;
    edit_ = adEditNone;
    editRow_ = nullptr;
    // A row that was never written has nothing to delete in the table. In batch mode the deletion
    // waits for UpdateBatch.
    if (!wasAdded && row->status != RowStatus::New && Immediate()) {
      HRESULT hr = WriteRows({row}, false, /*deleting=*/true);
      if (FAILED(hr)) return hr;
    }
    // Marked after the table accepted the deletion, so a failure leaves the row visible and
    // current.
    row->deleted = true;
    if (row->status == RowStatus::New) row->gone = true;
    ++store_->version;
    ResetChunks();
    // Takes the row out of the view and sets onDeleted_, leaving pos_ on the row that followed it.
    Sync();
    return S_OK;
  }

  // ---- navigation ----
  HRESULT raw_Move(LONG n, VARIANT start) override {
    if (!store_) return Closed();
    Sync();
    LONG from = pos_;
    if (!Missing(start)) {
      const VARIANT& s = Deref(start);
      VARIANT i;
      VariantInit(&i);
      if (s.vt == VT_R8) {
        if (!FindBookmark(s, &from)) return Failure(adErrInvalidArgument, L"The bookmark is invalid.");
      } else if (SUCCEEDED(VariantChangeType(&i, &s, 0, VT_I4)) && i.lVal == adBookmarkFirst) {
        from = 0;
      } else if (i.lVal == adBookmarkLast) {
        from = LONG(view_.size()) - 1;
      } else if (i.lVal != adBookmarkCurrent) {
        return Failure(adErrInvalidArgument, L"The start of the move is invalid.");
      }
    } else {
      // A step further out from beyond either end is an error, whereas a move that starts on a row
      // and overshoots is cut off at the end.
      if (n > 0 && !onDeleted_ && pos_ >= LONG(view_.size())) return NoRecord();
      if (n < 0 && !onDeleted_ && pos_ < 0) return NoRecord();
      // With rows A, B, C and B deleted, the view is A, C and pos_ is 1. Move 1 counts from 0 and
      // lands on C; Move -1 counts from 1 and lands on A.
      if (onDeleted_ && n > 0) --from;  // the deleted row stood just before the next one
    }
    HRESULT hr = CommitPendingEdit();
    if (FAILED(hr)) return hr;
    // Added in 64 bits so that a large n cannot overflow, then limited to -1 up to the view's
    // size: from position 3 of 5 rows, Move 10 gives 13 and ends at 5, which is EOF.
    LONGLONG target = LONGLONG(from) + n;
    if (target < 0) target = -1;
    if (target > LONGLONG(view_.size())) target = LONGLONG(view_.size());
    SetPos(LONG(target));
    return S_OK;
  }
  HRESULT raw_MoveFirst() override {
    if (!store_) return Closed();
    HRESULT hr = CommitPendingEdit();
    if (FAILED(hr)) return hr;
    Sync();
    // On an empty view position 0 equals the size, which reads as BOF and EOF at once.
    SetPos(0);
    return S_OK;
  }
  HRESULT raw_MoveLast() override {
    if (!store_) return Closed();
    HRESULT hr = CommitPendingEdit();
    if (FAILED(hr)) return hr;
    Sync();
    SetPos(view_.empty() ? 0 : LONG(view_.size()) - 1);
    return S_OK;
  }
  HRESULT raw_MoveNext() override {
    if (!store_) return Closed();
    // Synchronized before the test, so the end is judged on the present rows, and again after the
    // commit, which may have changed them.
    Sync();
    if (!onDeleted_ && pos_ >= LONG(view_.size())) return NoRecord();
    HRESULT hr = CommitPendingEdit();
    if (FAILED(hr)) return hr;
    Sync();
    // After a deletion pos_ is already the next row, so it stays and SetPos just clears
    // onDeleted_.
    SetPos(onDeleted_ ? pos_ : pos_ + 1);
    return S_OK;
  }
  HRESULT raw_MovePrevious() override {
    if (!store_) return Closed();
    Sync();
    if (!onDeleted_ && (pos_ < 0 || view_.empty())) return NoRecord();
    HRESULT hr = CommitPendingEdit();
    if (FAILED(hr)) return hr;
    Sync();
    // This also holds after a deletion: pos_ is the row that followed, so one less is the row
    // before the deleted one.
    SetPos(pos_ - 1);
    return S_OK;
  }
  // Moves to the first row that matches, looking from the start in the given direction. Finding
  // nothing is no failure: the cursor goes to EOF, or to BOF for a backward search.
  HRESULT raw_Find(BSTR criteria, LONG skip, SearchDirectionEnum direction, VARIANT start) override {
    if (!store_) return Closed();
    const std::wstring text = Trim(FromBstr(criteria));
    std::wstring error;
    HRESULT code = adErrInvalidArgument;
    std::unique_ptr<Criteria> c = Criteria::Parse(text, *store_, &error, &code);
    if (!c) return Failure(code, L"Bad criterion \"" + text + L"\": " + error + L".");
    if (direction != adSearchForward && direction != adSearchBackward)
      return Failure(adErrInvalidArgument, L"Unknown search direction.");
    HRESULT hr = CommitPendingEdit();
    if (FAILED(hr)) return hr;
    Sync();
    LONG from;
    if (!Missing(start)) {
      if (!FindBookmark(Deref(start), &from)) return Failure(adErrInvalidArgument, L"The bookmark is invalid.");
    } else if (onDeleted_) {
      // The deleted row is skipped: forward begins at the row after it, which is pos_, backward at
      // the one before.
      from = direction == adSearchForward ? pos_ : pos_ - 1;
    } else {
      from = pos_;
      // Before the first row or after the last one the search begins at the nearest end.
      if (from < 0) from = direction == adSearchForward ? 0 : -1;
      if (from >= LONG(view_.size())) from = direction == adSearchForward ? LONG(view_.size()) : LONG(view_.size()) - 1;
    }
    const LONG step = direction == adSearchForward ? 1 : -1;
    // With a skip of 0 the starting row itself is tested, so repeating a search from a hit needs a
    // skip of 1: from position 2 forward it tests 3, 4 and so on.
    for (LONG i = from + step * skip; i >= 0 && i < LONG(view_.size()); i += step) {
      store_->Materialize(*view_[size_t(i)]);
      if (c->Match(*view_[size_t(i)])) {
        SetPos(i);
        return S_OK;
      }
    }
    SetPos(direction == adSearchForward ? LONG(view_.size()) : -1);
    return S_OK;
  }
  // The clone shares the rows, so field changes made through one are seen through the other. It
  // has its own view, starts on the first row and takes over neither filter nor sort.
  HRESULT raw_Clone(LockTypeEnum lockType, _Recordset** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!store_) return Closed();
    auto* clone = new RecordsetImpl();
    // This reference is the one handed to the caller.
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

  // ---- for Fields and Field ----
  size_t FieldCount() const { return store_ ? store_->fields.size() : defs_.size(); }
  const FieldInfo* InfoAt(int i) const {
    const std::vector<FieldInfo>& f = store_ ? store_->fields : defs_;
    return i >= 0 && size_t(i) < f.size() ? &f[size_t(i)] : nullptr;
  }
  // Turns a name or a position into a column index, -1 for none. A text is taken as a name even
  // when it consists of digits.
  int IndexOf(const VARIANT& indexArg) const {
    const VARIANT& index = Deref(indexArg);
    if (index.vt == VT_BSTR) {
      const std::wstring name = FromBstr(index.bstrVal);
      if (store_) return store_->Find(name);
      for (size_t i = 0; i < defs_.size(); ++i)
        if (EqualNoCase(defs_[i].name, name)) return int(i);
      return -1;
    }
    LONG i;
    if (index.vt == VT_I4) {
      i = index.lVal;
    } else {
      VARIANT c;
      VariantInit(&c);
      // Refused before the conversion, which would turn VT_EMPTY into 0 and so silently name the
      // first field.
      if (index.vt == VT_EMPTY || index.vt == VT_NULL || index.vt == VT_ERROR ||
          FAILED(VariantChangeType(&c, &index, 0, VT_I4)))
        return -1;
      i = c.lVal;
    }
    return i >= 0 && size_t(i) < FieldCount() ? int(i) : -1;
  }
  // A negative index becomes a huge size_t and fails the bound test, so it answers null.
  FieldImpl* KnownField(int i) const { return size_t(i) < fieldObjs_.size() ? fieldObjs_[size_t(i)].get() : nullptr; }
  // Makes the object at the first request and returns the same one afterwards. i must be a valid
  // column, as IndexOf gives it.
  FieldImpl* FieldObject(int i) {
    if (size_t(i) < fieldObjs_.size() && fieldObjs_[size_t(i)]) return fieldObjs_[size_t(i)].get();
    if (fieldObjs_.size() < FieldCount()) fieldObjs_.resize(FieldCount());
    fieldObjs_[size_t(i)] = std::make_unique<FieldImpl>(this, i);
    return fieldObjs_[size_t(i)].get();
  }
  [[nodiscard]] HRESULT AppendField(FieldInfo info) {
    if (store_) return Failure(adErrObjectOpen, kOpenText, IID_Fields, kFieldsSource);
    // Names are compared without case, as the lookup in IndexOf does; otherwise the second field
    // could not be reached by name.
    for (const FieldInfo& f : defs_)
      if (EqualNoCase(f.name, info.name))
        return Failure(adErrObjectInCollection, L"A field named \"" + info.name + L"\" is already in the collection.",
                       IID_Fields, kFieldsSource);
    defs_.push_back(std::move(info));
    return S_OK;
  }
  [[nodiscard]] HRESULT DeleteField(int i) {
    if (store_) return Failure(adErrObjectOpen, kOpenText, IID_Fields, kFieldsSource);
    // Removing a definition shifts the columns behind it, so field objects handed out earlier are
    // detached rather than left on a different column.
    DetachFields();
    defs_.erase(defs_.begin() + i);
    return S_OK;
  }

  [[nodiscard]] HRESULT ValueAt(int i, VARIANT* out) {
    if (!store_) return Closed(IID_Field, kFieldSource);
    Row* row = Current();
    if (!row) return NoRecord(IID_Field, kFieldSource);
    // A field object is detached when the fields change, so its index always names a column of the row.
    assert(i >= 0 && size_t(i) < row->values.size());
    // Whatever *out held is overwritten without being freed, so the caller passes an empty
    // VARIANT.
    out->vt = VT_EMPTY;
    return ReadCell(row->values[size_t(i)], out);
  }
  [[nodiscard]] HRESULT OriginalAt(int i, VARIANT* out) {
    if (!store_) return Closed(IID_Field, kFieldSource);
    Row* row = Current();
    if (!row) return NoRecord(IID_Field, kFieldSource);
    assert(i >= 0 && size_t(i) < row->values.size());
    VariantInit(out);
    // The oldest value wins. If 5 was read, 6 was committed in batch mode and 7 is being edited,
    // the kept original answers 5; the backup, holding 6, serves when no original is kept. A new
    // row has no earlier value and answers null.
    if (row->HasOriginal()) return VariantCopy(out, &(*row->original)[size_t(i)]);
    if (row == editRow_ && edit_ == adEditInProgress) return VariantCopy(out, &backup_[size_t(i)]);
    if (row->status == RowStatus::New) {
      out->vt = VT_NULL;
      return S_OK;
    }
    return ReadCell(row->values[size_t(i)], out);
  }
  [[nodiscard]] HRESULT ActualSizeAt(int i, LONG* out) {
    if (!store_) return Closed(IID_Field, kFieldSource);
    Row* row = Current();
    if (!row) return NoRecord(IID_Field, kFieldSource);
    assert(i >= 0 && size_t(i) < row->values.size());
    // The length of a text is taken from its BSTR, so a cell still in raw form is converted first.
    store_->Materialize(&row->values[size_t(i)]);
    const VARIANT& v = row->values[size_t(i)];
    if (v.vt == VT_NULL || v.vt == VT_EMPTY)
      *out = 0;
    else if (v.vt == VT_BSTR)
      *out = LONG(SysStringLen(v.bstrVal));
    else if (v.vt == (VT_ARRAY | VT_UI1)) {
      const BYTE* d = nullptr;
      size_t n = 0;
      (void)ReadByteArrayVariant(&v, &d, &n);  // a byte array (checked above): only its size is read
      *out = LONG(n);
    } else {
      *out = std::max<LONG>(DefaultDefinedSize(store_->fields[size_t(i)].type), 0);
    }
    return S_OK;
  }
  [[nodiscard]] HRESULT PutAt(int i, const VARIANT& value, bool chunk = false) {
    if (!store_) return Closed(IID_Field, kFieldSource);
    Row* row = Current();
    if (!row) return NoRecord(IID_Field, kFieldSource);
    if (!Updatable()) return Failure(adErrFeatureNotAvailable, kReadOnlyText, IID_Field, kFieldSource);
    // The whole row is converted, not just this cell, because the backup below copies each of its
    // values.
    store_->Materialize(*row);
    assert(i >= 0 && size_t(i) < store_->fields.size() && row->values.size() == store_->fields.size());
    const FieldInfo& f = store_->fields[size_t(i)];
    VARIANT converted;
    VariantInit(&converted);
    // Converted before the edit is opened, so a value that does not fit leaves both the row and
    // the edit mode untouched.
    if (FAILED(Coerce(value, f.type, f.definedSize, &converted)))
      return Failure(DB_E_ERRORSOCCURRED,
                     L"The value does not fit field \"" + f.name + L"\" (wrong type, or longer than " +
                         std::to_wstring(f.definedSize) + L").",
                     IID_Field, kFieldSource);
    // The first change of an existing row saves its values. During an addition no backup is
    // needed, as cancelling removes the whole row.
    if (edit_ == adEditNone) {
      CopyValues(row->values, &backup_);
      edit_ = adEditInProgress;
      editRow_ = row;
    }
    VariantClear(&row->values[size_t(i)]);
    // The row takes over what converted holds, which is why converted is not cleared.
    row->values[size_t(i)] = converted;
    // A plain assignment ends a series of chunks, so a following AppendChunk starts the value
    // over.
    if (!chunk) ResetChunks();
    return S_OK;
  }
  [[nodiscard]] HRESULT AppendChunkAt(int i, const VARIANT& dataArg) {
    if (!store_) return Closed(IID_Field, kFieldSource);
    Row* row = Current();
    if (!row) return NoRecord(IID_Field, kFieldSource);
    assert(i >= 0 && size_t(i) < store_->fields.size());
    store_->Materialize(*row);
    const VARIANT& data = Deref(dataArg);
    // The first chunk replaces the old value and later ones extend it: on a field holding "abc",
    // appending "x" and then "y" gives "xy". A move or an assignment to a field ends the series.
    const bool more = chunkRow_ == row && chunkField_ == i;
    const FieldInfo& f = store_->fields[size_t(i)];
    VARIANT joined;
    VariantInit(&joined);
    if (IsBinaryType(f.type)) {
      const BYTE* add = nullptr;
      size_t addSize = 0;
      if (FAILED(ReadByteArrayVariant(&data, &add, &addSize)))
        return Failure(adErrDataConversion, L"A binary field takes bytes (VT_ARRAY | VT_UI1).", IID_Field,
                       kFieldSource);
      std::vector<BYTE> bytes;
      const VARIANT& cur = row->values[size_t(i)];
      if (more && cur.vt == (VT_ARRAY | VT_UI1)) {
        const BYTE* d = nullptr;
        size_t n = 0;
        (void)ReadByteArrayVariant(&cur, &d, &n);  // a byte array (checked above); no data reads as empty
        bytes.assign(d, d + n);
      }
      bytes.insert(bytes.end(), add, add + addSize);
      const HRESULT made = MakeByteArrayVariant(bytes.data(), bytes.size(), &joined);
      if (FAILED(made)) return Failure(made, L"The chunk does not fit in memory.", IID_Field, kFieldSource);
    } else if (IsTextType(f.type)) {
      VARIANT text;
      VariantInit(&text);
      if (FAILED(VariantChangeType(&text, &data, 0, VT_BSTR)))
        return Failure(adErrDataConversion, L"A text field takes text.", IID_Field, kFieldSource);
      std::wstring s = more && row->values[size_t(i)].vt == VT_BSTR ? FromBstr(row->values[size_t(i)].bstrVal) : L"";
      s += FromBstr(text.bstrVal);
      VariantClear(&text);
      joined.vt = VT_BSTR;
      joined.bstrVal = MakeBstr(s);
    } else {
      return Failure(adErrIllegalOperation, L"Chunks are for text and binary fields.", IID_Field, kFieldSource);
    }
    // The joined value goes through the usual checks, so the field's defined size limits the sum
    // of the chunks. PutAt converts into a value of its own, hence joined is freed here.
    HRESULT hr = PutAt(i, joined, true);
    VariantClear(&joined);
    if (FAILED(hr)) return hr;
    // Recorded after success alone; a refused first chunk does not begin a series.
    chunkRow_ = row;
    chunkField_ = i;
    return S_OK;
  }
  [[nodiscard]] HRESULT GetChunkAt(int i, LONG length, VARIANT* out) {
    if (!store_) return Closed(IID_Field, kFieldSource);
    Row* row = Current();
    if (!row) return NoRecord(IID_Field, kFieldSource);
    if (length < 0)
      return Failure(adErrInvalidArgument, L"A chunk has a length of 0 or more.", IID_Field, kFieldSource);
    assert(i >= 0 && size_t(i) < store_->fields.size());
    // One reading position is kept, for one field of one row. Reading another field in between
    // starts this one from the beginning again.
    if (readRow_ != row || readField_ != i) {
      readRow_ = row;
      readField_ = i;
      readOffset_ = 0;
    }
    store_->Materialize(&row->values[size_t(i)]);
    const VARIANT& v = row->values[size_t(i)];
    VariantInit(out);
    size_t total = 0;
    const BYTE* bytes = nullptr;
    if (v.vt == (VT_ARRAY | VT_UI1))
      (void)ReadByteArrayVariant(&v, &bytes, &total);  // a byte array (checked above); no data reads as empty
    else if (v.vt == VT_BSTR)
      total = SysStringLen(v.bstrVal);
    // Null marks the end: 10 characters read by 4 give 4, 4 and 2, then null. A null cell, or a
    // type without chunks, answers null at once.
    if (readOffset_ >= total) {
      out->vt = VT_NULL;
      return S_OK;
    }
    // Counted in characters for text and in bytes for binary data.
    const size_t n = std::min(total - readOffset_, size_t(length));
    if (v.vt == VT_BSTR) {
      out->vt = VT_BSTR;
      out->bstrVal = SysAllocStringLen(v.bstrVal + readOffset_, UINT(n));
    } else {
      const HRESULT made = MakeByteArrayVariant(bytes + readOffset_, n, out);
      if (FAILED(made)) return Failure(made, L"The chunk does not fit in memory.", IID_Field, kFieldSource);
    }
    readOffset_ += n;
    return S_OK;
  }

  [[nodiscard]] HRESULT Failure(HRESULT hr, const std::wstring& text, REFIID iid = IID__Recordset,
                                const wchar_t* source = kRecordsetSource) {
    return Fail(hr, text, iid, source);
  }
  [[nodiscard]] HRESULT Closed(REFIID iid = IID__Recordset, const wchar_t* source = kRecordsetSource) {
    return Failure(adErrObjectClosed, kClosedText, iid, source);
  }
  [[nodiscard]] HRESULT NoRecord(REFIID iid = IID__Recordset, const wchar_t* source = kRecordsetSource) {
    return Failure(adErrNoCurrentRecord, kNoRecordText, iid, source);
  }

 private:
  bool Updatable() const { return lock_ != adLockReadOnly; }
  // Connected and not in batch mode: each Update and Delete goes to the table at once.
  // A query's rows (not built in memory), still connected, not in batch mode: each Update and Delete
  // goes to the table at once (and fails when the query has no one table to write to).
  bool Immediate() const {
    return conn_ && store_ && fromQuery_ && (lock_ == adLockOptimistic || lock_ == adLockPessimistic);
  }

  // Puts the recordset on a store with a fresh state. An open edit is dropped here without being
  // undone, so callers cancel it first. Rebuild comes last because it uses the store and the
  // filter set above it.
  void Attach(std::shared_ptr<RowStore> store) {
    DetachFields();
    store_ = std::move(store);
    filter_.reset();
    sort_.clear();
    // A filter text set before opening is parsed now that the fields are known; one that does not
    // fit them is dropped without an error.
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
  void Detach() {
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
  // Field objects handed out before stay valid objects but no longer reach any row.
  void DetachFields() {
    for (auto& f : fieldObjs_) {
      if (!f) continue;
      f->index = -1;
      // Callers may still hold these objects, so they are kept until the recordset itself is
      // destroyed.
      oldFieldObjs_.push_back(std::move(f));
    }
    fieldObjs_.clear();
  }

  // The visible rows afresh: filter, then sort; on the first row.
  void Rebuild() {
    view_.clear();
    view_.reserve(store_->rows.size());
    // Cells are converted from their raw form just when a filter or a sort has to read them, so a
    // plain opening does not touch the values.
    const bool compare = filter_ || !sort_.empty();
    for (Row& r : store_->rows) {
      if (r.deleted) continue;
      if (compare) store_->Materialize(r);
      if (!filter_ || filter_->Match(r)) view_.push_back(&r);
    }
    if (!sort_.empty()) {
      // A sort names fields of this store: it is parsed against them.
      for ([[maybe_unused]] const SortKey& k : sort_) assert(k.field >= 0 && size_t(k.field) < store_->fields.size());
      // The first key with a difference decides. Rows equal in each key keep the order of the
      // store, because the sort is stable.
      std::stable_sort(view_.begin(), view_.end(), [this](const Row* a, const Row* b) {
        for (const SortKey& k : sort_) {
          const int c = CompareValues(a->values[size_t(k.field)], b->values[size_t(k.field)]);
          if (c != 0) return k.descending ? c > 0 : c < 0;
        }
        return false;
      });
    }
    seenCount_ = store_->rows.size();
    seenVersion_ = store_->version;
    onDeleted_ = false;
    pos_ = 0;
  }

  // Takes in what clones did to the shared rows: deleted rows leave, added rows arrive at the end.
  void Sync() {
    // Comparing version numbers keeps the usual case cheap, so this can be called ahead of each
    // use of the view.
    if (store_ && seenVersion_ != store_->version) SyncChanges();
  }
  void SyncChanges() {
    // A cursor after the last row must stay there when rows arrive, rather than find itself on the
    // first new one.
    const bool wasEof = !onDeleted_ && pos_ >= LONG(view_.size());
    size_t w = 0;
    LONG pos = pos_;
    // Closes the gaps in place and keeps the cursor on its row. With A, B, C, D and the cursor on
    // C at 2, deleting A moves it to 1. Deleting C instead leaves it at 2, now D, with onDeleted_
    // set.
    for (size_t r = 0; r < view_.size(); ++r) {
      if (view_[r]->deleted) {
        if (LONG(r) < pos_)
          --pos;
        else if (LONG(r) == pos_ && !onDeleted_)
          onDeleted_ = true;
        continue;
      }
      view_[w++] = view_[r];
    }
    view_.resize(w);
    pos_ = pos;
    // Rows from seenCount_ on are new to this view. They must pass the filter but join at the end,
    // outside the sort order, until the next Rebuild.
    for (size_t r = seenCount_; r < store_->rows.size(); ++r) {
      Row* row = &store_->rows[r];
      if (row->deleted) continue;
      if (filter_) store_->Materialize(*row);
      if (!filter_ || filter_->Match(*row)) view_.push_back(row);
    }
    if (wasEof) pos_ = LONG(view_.size());
    assert(PositionHolds());
    seenCount_ = store_->rows.size();
    seenVersion_ = store_->version;
    // A clone deleted the row being edited, so there is nothing left to commit.
    if (editRow_ && editRow_->deleted) {
      edit_ = adEditNone;
      editRow_ = nullptr;
    }
  }

  // The one way to the row the calls work on. It synchronizes first, so a row deleted through a
  // clone is not returned; null means there is no current record.
  Row* Current() {
    Sync();
    if (onDeleted_ || pos_ < 0 || pos_ >= LONG(view_.size())) return nullptr;
    // The view holds live rows of the store only, each with a cell per field; a deleted row leaves the view
    // at the next sync.
    Row* row = view_[size_t(pos_)];
    assert(row && !row->deleted && row->values.size() == store_->fields.size());
    return row;
  }
  // Limits the position to the range from -1 to the view's size. Each move through here also ends
  // a series of chunks.
  void SetPos(LONG p) {
    onDeleted_ = false;
    if (p < 0) p = -1;
    if (p > LONG(view_.size())) p = LONG(view_.size());
    pos_ = p;
    ResetChunks();
  }
  // The position is a row of the view, -1 before the first or the view's size after the last.
  bool PositionHolds() const { return pos_ >= -1 && pos_ <= LONG(view_.size()); }
  bool FindBookmark(const VARIANT& v, LONG* at) const {
    VARIANT d;
    VariantInit(&d);
    // Text or other numbers that convert to a double are accepted too. The limits are tested
    // before the cast, since a double outside the range of uint32_t has no defined conversion.
    if (FAILED(VariantChangeType(&d, &v, 0, VT_R8)) || d.dblVal < 1) return false;
    if (d.dblVal > 4294967295.0) return false;
    const uint32_t id = uint32_t(d.dblVal);
    // The view is searched, not the store, so a bookmark of a row that is filtered out or deleted
    // is not found.
    for (size_t i = 0; i < view_.size(); ++i)
      if (view_[i]->id == id) {
        *at = LONG(i);
        return true;
      }
    return false;
  }
  // readOffset_ can stay as it is: with readRow_ null, the next GetChunkAt sees another row and
  // sets it to 0.
  void ResetChunks() {
    chunkRow_ = nullptr;
    chunkField_ = -1;
    readRow_ = nullptr;
    readField_ = -1;
  }

  [[nodiscard]] HRESULT PutByArgument(const VARIANT& fields, const VARIANT& values) {
    const int i = IndexOf(fields);
    if (i < 0) return Failure(adErrItemNotFound, kNotFoundText);
    return PutAt(i, Deref(values));
  }

  void RestoreBackup() {
    if (store_) store_->owned = true;
    // The sizes differ when there is no backup, and the row is then left as it is.
    if (editRow_ && backup_.size() == editRow_->values.size()) CopyValues(backup_, &editRow_->values);
    ClearValues(&backup_);
  }

  // Ends the edit of the current row (the implicit Update before a move).
  [[nodiscard]] HRESULT CommitPendingEdit() {
    // When the immediate write below fails, the edit and its backup stay, so the caller can
    // correct the value or cancel. The moves return that failure before changing the position.
    if (edit_ == adEditNone || !editRow_) {
      edit_ = adEditNone;
      return S_OK;
    }
    Row* row = editRow_;
    if (Immediate()) {
      HRESULT hr = WriteRows({row}, false, false, edit_ == adEditInProgress ? &backup_ : nullptr);
      // Only the first committed edit keeps the original. A later edit of a Modified row must not
      // replace it, because the table still holds those first values; a new row stays New.
      if (FAILED(hr)) return hr;
    } else if (edit_ == adEditInProgress && row->status == RowStatus::Unmodified) {
      row->status = RowStatus::Modified;
      // The values move along with the vector, so clear() must not be preceded by freeing them.
      row->original = std::make_unique<std::vector<VARIANT>>(std::move(backup_));
      backup_.clear();
    }
    ClearValues(&backup_);
    edit_ = adEditNone;
    editRow_ = beforeAdd_ = nullptr;
    return S_OK;
  }
  // Undoes the open edit. An added row is marked gone and the cursor returns to the row that was
  // current before it; a changed row gets its backup back.
  void CancelPendingEdit() {
    if (edit_ == adEditAdd && editRow_) {
      editRow_->deleted = editRow_->gone = true;
      ++store_->version;
      Row* back = beforeAdd_;
      edit_ = adEditNone;
      editRow_ = beforeAdd_ = nullptr;
      // Takes the cancelled row out of the view. The edit fields were reset first, and the
      // onDeleted_ that this sets is cleared again, since the position is found anew.
      Sync();
      onDeleted_ = false;
      // If the earlier row is not in the view, or there was none, the cursor ends at EOF.
      LONG at = LONG(view_.size());
      for (size_t i = 0; i < view_.size(); ++i)
        if (view_[i] == back) at = LONG(i);
      pos_ = at;
    } else if (edit_ == adEditInProgress) {
      RestoreBackup();
    }
    ClearValues(&backup_);
    edit_ = adEditNone;
    editRow_ = beforeAdd_ = nullptr;
  }

  // Writes rows to the source table: deleted rows (unless new) are deleted by key, new rows
  // inserted, changed rows updated. batch: in one transaction, all or nothing. originalOverride: the
  // values before the edit of a single row written at once.
  [[nodiscard]] HRESULT WriteRows(const std::vector<Row*>& rows, bool batch, bool deleting = false,
                                  const std::vector<VARIANT>* originalOverride = nullptr) {
    // Checked for each call because the connection may have been closed or set to null since the
    // rows were read.
    if (!conn_ || !DatabaseOf(conn_))
      return Failure(adErrInvalidConnection,
                     L"The connection cannot be used to perform this operation. It is either closed or invalid in this "
                     L"context.");
    if (store_->sourceTable.empty())
      return Failure(E_FAIL, L"Insufficient base table information for updating or refreshing.");
    sqlite3* db = DatabaseOf(conn_);
    const std::vector<FieldInfo>& fields = store_->fields;
    std::vector<int> keys;
    for (size_t i = 0; i < fields.size(); ++i)
      if (fields[i].key) keys.push_back(int(i));
    // Without a key column, the table's columns other than long and binary ones together identify
    // the row, by their original values.
    if (keys.empty())
      for (size_t i = 0; i < fields.size(); ++i)
        if (!fields[i].baseColumn.empty() && !IsBinaryType(fields[i].type) && !IsLongType(fields[i].type))
          keys.push_back(int(i));
    if (keys.empty()) return Failure(E_FAIL, L"Insufficient key column information for updating or refreshing.");
    const std::string table = QuoteName(store_->sourceTable);

    LONG level = 0;
    if (batch) {
      HRESULT hr = BeginTransaction(conn_, &level);
      if (FAILED(hr)) return hr;
      assert(level >= 1);
    }
    // A generated key waits here until the whole batch is written, so that a rollback leaves the
    // rows as they were.
    struct NewKey {
      Row* row;
      int field;
      sqlite3_int64 key;
    };
    std::vector<NewKey> newKeys;
    auto failWith = [&](HRESULT hr, const std::wstring& text, int native) {
      if (batch) (void)EndTransaction(conn_, false);  // the failure that made the rollback is the one told
      NoteError(conn_, hr, text, native);
      return Failure(hr, text);  // after the rollback, so that this is the error information left
    };
    // Binding and comparing need real values, so the raw cells are converted before any pointer to
    // them is taken.
    for (Row* row : rows) store_->Materialize(*row);
    for (Row* row : rows) {
      const bool del = deleting || row->deleted;
      if (del && row->status == RowStatus::New) continue;  // never written
      // The values the table should still hold: those from before the edit being written, else the
      // original kept in batch mode, else the present ones of a row that was not changed.
      const VARIANT* original = originalOverride      ? originalOverride->data()
                                : !row->HasOriginal() ? row->values.p
                                                      : row->original->data();
      std::string sql;
      // Pointers into the rows, valid here because no cell changes until the statements have run.
      std::vector<const VARIANT*> binds;
      std::string where;
      auto addWhere = [&]() {
        for (int k : keys) {
          if (!where.empty()) where += " AND ";
          const VARIANT& v = original[size_t(k)];
          // "= NULL" matches no row in SQL, so null is tested with IS NULL and takes no parameter:
          // keys a = 5 and b = null give "a" = ? AND "b" IS NULL with one bound value.
          if (v.vt == VT_NULL || v.vt == VT_EMPTY) {
            where += QuoteName(fields[size_t(k)].baseColumn) + " IS NULL";
          } else {
            where += QuoteName(fields[size_t(k)].baseColumn) + " = ?";
            binds.push_back(&v);
          }
        }
      };
      int autoField = -1;
      if (del) {
        addWhere();
        sql = "DELETE FROM " + table + " WHERE " + where;
      } else if (row->status == RowStatus::New) {
        std::string cols, marks;
        for (size_t i = 0; i < fields.size(); ++i) {
          if (fields[i].baseColumn.empty()) continue;
          const VARIANT& v = row->values[i];
          // Null columns are left out of the INSERT, so the table's defaults apply and an
          // automatic key is generated; its field is noted to receive the value.
          if (v.vt == VT_NULL || v.vt == VT_EMPTY) {
            if (fields[i].autoKey) autoField = int(i);
            continue;
          }
          if (!cols.empty()) cols += ", ", marks += ", ";
          cols += QuoteName(fields[i].baseColumn);
          marks += "?";
          binds.push_back(&v);
        }
        sql = cols.empty() ? "INSERT INTO " + table + " DEFAULT VALUES"
                           : "INSERT INTO " + table + " (" + cols + ") VALUES (" + marks + ")";
      } else {
        std::string sets;
        for (size_t i = 0; i < fields.size(); ++i) {
          // Computed columns have no base column to write, and unchanged ones are left out so that
          // they do not overwrite what others wrote there.
          if (fields[i].baseColumn.empty() || SameValue(row->values[i], original[i])) continue;
          if (!sets.empty()) sets += ", ";
          sets += QuoteName(fields[i].baseColumn) + " = ?";
          binds.push_back(&row->values[i]);
        }
        // An edit that changed nothing runs no SQL, yet the row is marked unmodified with the
        // others at the end.
        if (sets.empty()) continue;
        // Must follow the SET values: parameters are bound by position, and the WHERE clause comes
        // after SET in the text.
        addWhere();
        sql = "UPDATE " + table + " SET " + sets + " WHERE " + where;
      }
      sqlite3_stmt* stmt = nullptr;
      int rc = Prepare(db, sql.c_str(), -1, 0, &stmt, nullptr);
      for (size_t b = 0; rc == SQLITE_OK && b < binds.size(); ++b) rc = BindValue(stmt, int(b) + 1, *binds[b]);
      if (rc == SQLITE_OK) rc = Step(stmt);
      sqlite3_finalize(stmt);
      if (rc != SQLITE_DONE) {
        std::wstring text = SqliteMessage(db, rc);
        if (rc == SQLITE_MISMATCH) text = L"A value of the row cannot be written to the database.";
        // The low byte is the primary code, so extended codes are recognized as well: 517 & 0xFF
        // is 5, SQLITE_BUSY.
        if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED) text = L"The database is locked: " + text;
        return failWith(HrFromSqlite(rc), text, rc);
      }
      // Read at once, as the next insert on the connection would replace it.
      if (!row->deleted && row->status == RowStatus::New && autoField >= 0)
        newKeys.push_back({row, autoField, sqlite3_last_insert_rowid(db)});
      // No row matched the original values, so it was changed or deleted by someone else in the
      // meantime. A new row has no original and is not tested.
      if ((del || row->status == RowStatus::Modified || originalOverride) && row->status != RowStatus::New &&
          sqlite3_changes(db) == 0)
        return failWith(DB_E_CONCURRENCYVIOLATION,
                        L"Row cannot be located for updating. Some values may have been changed since it was last "
                        L"read.",
                        0);
    }
    if (batch) {
      HRESULT hr = EndTransaction(conn_, true);
      if (FAILED(hr)) {
        (void)EndTransaction(conn_, false);  // the commit's failure is the one told
        return hr;
      }
    }
    // Written: the rows are as the table holds them now.
    for (const NewKey& k : newKeys) {
      VARIANT& v = k.row->values[size_t(k.field)];
      VariantClear(&v);
      // The key takes the form of the field's type, so that it compares and reads like the keys
      // that came from the query.
      if (VarTypeOf(store_->fields[size_t(k.field)].type) == VT_I4) {
        SetInteger(&v, k.key);
      } else {
        v.vt = VT_I8;
        v.llVal = k.key;
      }
    }
    // Deleted rows need no further work, and the others start afresh: the next edit saves a new
    // original from the values just written.
    for (Row* row : rows) {
      if (deleting || row->deleted) {
        row->gone = true;
        continue;
      }
      row->status = RowStatus::Unmodified;
      if (row->original) ClearValues(row->original.get());
    }
    return S_OK;
  }

  FieldsImpl fields_;
  std::vector<std::unique_ptr<FieldImpl>> fieldObjs_;
  // Detached field objects that callers may still hold.
  std::vector<std::unique_ptr<FieldImpl>> oldFieldObjs_;
  std::vector<FieldInfo> defs_;  // appended fields of a recordset without source
  std::shared_ptr<RowStore> store_;
  _ConnectionPtr conn_;
  // When set, raw_Requery runs this command; otherwise it runs source_ as SQL.
  AdoPtr<IUnknown> sourceCommand_;
  std::wstring source_;
  CursorLocationEnum location_ = adUseServer;
  CursorTypeEnum cursorType_ = adOpenForwardOnly;
  LockTypeEnum lock_ = adLockReadOnly;
  bool lockSet_ = false;
  bool fromQuery_ = false;  // rows of a query, not built field by field

  // Addresses of rows inside the store, in the order shown. They rely on a store whose rows stay
  // in place when one is added, and on Sync to drop deleted ones.
  std::vector<Row*> view_;
  LONG pos_ = 0;            // -1 before the first row, view_.size() after the last
  bool onDeleted_ = false;  // the current row was deleted; pos_ is the row after it
  // How many of the store's rows this view has taken into account, and at which version; Sync
  // works from the difference.
  size_t seenCount_ = 0;
  uint64_t seenVersion_ = 0;
  std::unique_ptr<Criteria> filter_;
  std::wstring filterText_;
  std::vector<SortKey> sort_;
  std::wstring sortText_;

  EditModeEnum edit_ = adEditNone;
  Row* editRow_ = nullptr;
  Row* beforeAdd_ = nullptr;
  std::vector<VARIANT> backup_;  // the row's values before the edit
  // The field that AppendChunk is extending and, below, the one that GetChunk is reading; the two
  // series are independent.
  Row* chunkRow_ = nullptr;
  int chunkField_ = -1;
  Row* readRow_ = nullptr;
  int readField_ = -1;
  size_t readOffset_ = 0;
};

// ---- Field ---------------------------------------------------------------------------------------
FieldImpl::FieldImpl(RecordsetImpl* rs, int i) : ChildObject(static_cast<_Recordset*>(rs)), index(i), rs_(rs) {}

// Called ahead of the recordset's own methods, whose asserts rely on an index that is not -1.
const FieldInfo* FieldImpl::Info(HRESULT* hr) {
  const FieldInfo* f = index >= 0 ? rs_->InfoAt(index) : nullptr;
  if (!f) *hr = rs_->Closed(IID_Field, kFieldSource);
  return f;
}
HRESULT FieldImpl::get_ActualSize(LONG* v) {
  if (!v) return E_POINTER;
  HRESULT hr = S_OK;
  if (!Info(&hr)) return hr;
  return rs_->ActualSizeAt(index, v);
}
HRESULT FieldImpl::get_Attributes(LONG* v) {
  if (!v) return E_POINTER;
  HRESULT hr = S_OK;
  const FieldInfo* f = Info(&hr);
  if (!f) return hr;
  *v = f->attributes;
  return S_OK;
}
HRESULT FieldImpl::get_DefinedSize(LONG* v) {
  if (!v) return E_POINTER;
  HRESULT hr = S_OK;
  const FieldInfo* f = Info(&hr);
  if (!f) return hr;
  *v = f->definedSize;
  return S_OK;
}
HRESULT FieldImpl::get_Name(BSTR* v) {
  if (!v) return E_POINTER;
  HRESULT hr = S_OK;
  const FieldInfo* f = Info(&hr);
  if (!f) return hr;
  *v = MakeBstr(f->name);
  return S_OK;
}
HRESULT FieldImpl::get_Type(DataTypeEnum* v) {
  if (!v) return E_POINTER;
  HRESULT hr = S_OK;
  const FieldInfo* f = Info(&hr);
  if (!f) return hr;
  *v = f->type;
  return S_OK;
}
HRESULT FieldImpl::get_Value(VARIANT* v) {
  if (!v) return E_POINTER;
  if (index < 0) return rs_->Closed(IID_Field, kFieldSource);
  return rs_->ValueAt(index, v);  // checks that the recordset is open
}
HRESULT FieldImpl::put_Value(VARIANT v) {
  HRESULT hr = S_OK;
  if (!Info(&hr)) return hr;
  return rs_->PutAt(index, v);
}
HRESULT FieldImpl::get_OriginalValue(VARIANT* v) {
  if (!v) return E_POINTER;
  HRESULT hr = S_OK;
  if (!Info(&hr)) return hr;
  return rs_->OriginalAt(index, v);
}
HRESULT FieldImpl::raw_AppendChunk(VARIANT data) {
  HRESULT hr = S_OK;
  if (!Info(&hr)) return hr;
  return rs_->AppendChunkAt(index, data);
}
HRESULT FieldImpl::raw_GetChunk(LONG length, VARIANT* data) {
  if (!data) return E_POINTER;
  HRESULT hr = S_OK;
  if (!Info(&hr)) return hr;
  return rs_->GetChunkAt(index, length, data);
}

// ---- Fields --------------------------------------------------------------------------------------
FieldsImpl::FieldsImpl(RecordsetImpl* rs) : ChildObject(static_cast<_Recordset*>(rs)), rs_(rs) {}

HRESULT FieldsImpl::get_Count(LONG* v) {
  if (!v) return E_POINTER;
  *v = LONG(rs_->FieldCount());
  return S_OK;
}
HRESULT FieldsImpl::get_Item(VARIANT index, Field** field) {
  if (!field) return E_POINTER;
  // A position of a field handed out before: the common case of walks over the fields.
  if (index.vt == VT_I4 && size_t(index.lVal) < rs_->FieldCount()) {
    if (FieldImpl* f = rs_->KnownField(int(index.lVal))) {
      *field = f;
      f->AddRef();
      return S_OK;
    }
  }
  return ItemSlow(index, field);
}
HRESULT FieldsImpl::ItemSlow(const VARIANT& index, Field** field) {
  *field = nullptr;
  // Covers indexes of other types, names, and positions whose object does not exist yet.
  const int i = rs_->IndexOf(index);
  if (i < 0) {
    const VARIANT& v = Deref(index);
    std::wstring what = v.vt == VT_BSTR ? L" \"" + FromBstr(v.bstrVal) + L"\"" : L"";
    return Fail(adErrItemNotFound, std::wstring(kNotFoundText) + what, IID_Fields, kFieldsSource);
  }
  *field = rs_->FieldObject(i);
  (*field)->AddRef();
  return S_OK;
}
// Defines a field for a recordset without a source, which must still be closed. The value argument
// is ignored.
HRESULT FieldsImpl::raw_Append(BSTR name, DataTypeEnum type, LONG definedSize, LONG attributes, VARIANT) {
  FieldInfo f;
  f.name = FromBstr(name);
  if (f.name.empty()) return Fail(adErrInvalidArgument, L"A field needs a name.", IID_Fields, kFieldsSource);
  // Listed types pass and others are refused here, before a store is built on them.
  switch (type) {
    case adSmallInt:
    case adInteger:
    case adSingle:
    case adDouble:
    case adCurrency:
    case adDate:
    case adBSTR:
    case adBoolean:
    case adVariant:
    case adDecimal:
    case adTinyInt:
    case adUnsignedTinyInt:
    case adBigInt:
    case adGUID:
    case adBinary:
    case adChar:
    case adWChar:
    case adNumeric:
    case adDBTimeStamp:
    case adVarChar:
    case adLongVarChar:
    case adVarWChar:
    case adLongVarWChar:
    case adVarBinary:
    case adLongVarBinary:
      break;
    default:
      return Fail(adErrInvalidArgument, L"Unsupported field type " + std::to_wstring(type) + L".", IID_Fields,
                  kFieldsSource);
  }
  f.type = type;
  // A size of 0 or less asks for the type's default.
  f.definedSize = definedSize > 0 ? definedSize : DefaultDefinedSize(type);
  f.attributes = attributes == adFldUnspecified ? 0 : attributes;
  return rs_->AppendField(std::move(f));
}
HRESULT FieldsImpl::raw_Delete(VARIANT index) {
  const int i = rs_->IndexOf(index);
  if (i < 0) return Fail(adErrItemNotFound, kNotFoundText, IID_Fields, kFieldsSource);
  // Refused while the recordset is open, because the fields then belong to the store.
  return rs_->DeleteField(i);
}

// ---- factories -----------------------------------------------------------------------------------
[[nodiscard]] HRESULT NewEmptyRecordset(REFIID iid, void** out) {
  auto* rs = new RecordsetImpl();
  // Holds the object during the query. When the interface is refused, the Release below destroys
  // it, and on success the caller's reference is the one left.
  rs->AddRef();
  const HRESULT hr = rs->QueryInterface(iid, out);
  rs->Release();
  return hr;
}

}  // namespace ado

[[nodiscard]] HRESULT AdoCopyRows(_Recordset* rs, _Recordset** copy) {
  if (!copy) return E_POINTER;
  *copy = nullptr;
  // Copying needs the implementation's own rows, so null or a recordset of another kind is refused
  // with E_INVALIDARG.
  auto* impl = rs ? dynamic_cast<ado::RecordsetImpl*>(rs) : nullptr;
  if (!impl) return E_INVALIDARG;
  return impl->CopyRows(copy);
}

namespace ado {
[[nodiscard]] HRESULT NewRecordset(std::shared_ptr<RowStore> store, _Connection* connection, LockTypeEnum lock,
                                   const std::wstring& source, _Recordset** out) {
  auto* rs = new RecordsetImpl();
  // This reference passes to the caller through *out.
  rs->AddRef();
  if (store) rs->OpenOn(std::move(store), connection, lock, source);  // no rows: a closed recordset
  *out = rs;
  return S_OK;
}

}  // namespace ado
