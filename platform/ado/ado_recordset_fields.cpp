// The recordset's fields: Fields and Field, and reading and writing a field of the current row, whole
// or in chunks.
#include <algorithm>
#include <cassert>

#include "platform/ado/ado_recordset_impl.h"

namespace ado {

// Works on a closed recordset too, since that is when fields can be appended or deleted.
HRESULT RecordsetImpl::get_Fields(Fields** v) {
  if (!v) return E_POINTER;
  *v = &fields_;
  (*v)->AddRef();
  return S_OK;
}

// Returns -1 for anything that names no field. A string is always looked up as a name, so "0" does
// not mean the first field. An open recordset searches the store's fields, a closed one the
// definitions gathered so far.
int RecordsetImpl::IndexOf(const VARIANT& indexArg) const {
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
    // These are refused by hand because VariantChangeType turns VT_EMPTY into 0, which would pick
    // the first field.
    if (index.vt == VT_EMPTY || index.vt == VT_NULL || index.vt == VT_ERROR ||
        FAILED(VariantChangeType(&c, &index, 0, VT_I4)))
      return -1;
    i = c.lVal;
  }
  return i >= 0 && size_t(i) < FieldCount() ? int(i) : -1;
}

// Field objects are made on first use and kept, so asking twice for an index gives the same object
// until DetachFields runs. The index must already be within FieldCount().
FieldImpl* RecordsetImpl::FieldObject(int i) {
  if (size_t(i) < fieldObjs_.size() && fieldObjs_[size_t(i)]) return fieldObjs_[size_t(i)].get();
  // The list may be shorter than the field count when fields were appended after it was last
  // sized.
  if (fieldObjs_.size() < FieldCount()) fieldObjs_.resize(FieldCount());
  fieldObjs_[size_t(i)] = std::make_unique<FieldImpl>(this, i);
  return fieldObjs_[size_t(i)].get();
}

HRESULT RecordsetImpl::AppendField(FieldInfo info) {
  // The fields can change only while closed, since each open row holds one cell per field.
  if (store_) return Failure(adErrObjectOpen, kOpenText, IID_Fields, kFieldsSource);
  for (const FieldInfo& f : defs_)
    if (EqualNoCase(f.name, info.name))
      return Failure(adErrObjectInCollection, L"A field named \"" + info.name + L"\" is already in the collection.",
                     IID_Fields, kFieldsSource);
  // A new field goes last, so existing field objects keep their indexes and need no detaching.
  defs_.push_back(std::move(info));
  return S_OK;
}

HRESULT RecordsetImpl::DeleteField(int i) {
  if (store_) return Failure(adErrObjectOpen, kOpenText, IID_Fields, kFieldsSource);
  // Erasing shifts the later fields down by one: after deleting 1, the old field 2 is at 1. All
  // handed-out objects are detached first, so none silently reads its neighbour. The index is not
  // checked here; raw_Delete does that.
  DetachFields();
  defs_.erase(defs_.begin() + i);
  return S_OK;
}

HRESULT RecordsetImpl::ValueAt(int i, VARIANT* out) {
  if (!store_) return Closed(IID_Field, kFieldSource);
  Row* row = Current();
  if (!row) return NoRecord(IID_Field, kFieldSource);
  // A field object is detached when the fields change, so its index always names a column of the row.
  assert(i >= 0 && size_t(i) < row->values.size());
  // Sets the type without releasing an earlier content, so the caller must not pass a variant that
  // still owns something.
  out->vt = VT_EMPTY;
  return ReadCell(row->values[size_t(i)], out);
}

// The sources are tried in order: the row's stored original, the backup of the edit in progress,
// Null for a new row, and last the cell itself, which then has no recorded change.
HRESULT RecordsetImpl::OriginalAt(int i, VARIANT* out) {
  if (!store_) return Closed(IID_Field, kFieldSource);
  Row* row = Current();
  if (!row) return NoRecord(IID_Field, kFieldSource);
  assert(i >= 0 && size_t(i) < row->values.size());
  VariantInit(out);
  if (row->HasOriginal()) return VariantCopy(out, &(*row->original)[size_t(i)]);
  // backup_ belongs to editRow_ alone, so it must not be read for another row.
  if (row == editRow_ && edit_ == adEditInProgress) return VariantCopy(out, &backup_[size_t(i)]);
  if (row->status == RowStatus::New) {
    out->vt = VT_NULL;
    return S_OK;
  }
  return ReadCell(row->values[size_t(i)], out);
}

// Text counts in characters and binary in bytes, so "abc" gives 3. Null and empty give 0; other
// types give their default size whatever the value, never less than 0.
HRESULT RecordsetImpl::ActualSizeAt(int i, LONG* out) {
  if (!store_) return Closed(IID_Field, kFieldSource);
  Row* row = Current();
  if (!row) return NoRecord(IID_Field, kFieldSource);
  assert(i >= 0 && size_t(i) < row->values.size());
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

// Writes one cell of the current row and opens an edit if none is running. The value is converted
// before the edit state or the cell is touched, so a value that does not fit leaves both as they
// were.
HRESULT RecordsetImpl::PutAt(int i, const VARIANT& value, bool chunk) {
  if (!store_) return Closed(IID_Field, kFieldSource);
  Row* row = Current();
  if (!row) return NoRecord(IID_Field, kFieldSource);
  if (!Updatable()) return Failure(adErrFeatureNotAvailable, kReadOnlyText, IID_Field, kFieldSource);
  // The whole row is needed, not just this cell, because the backup below copies all its values.
  store_->Materialize(*row);
  assert(i >= 0 && size_t(i) < store_->fields.size() && row->values.size() == store_->fields.size());
  const FieldInfo& f = store_->fields[size_t(i)];
  VARIANT converted;
  VariantInit(&converted);
  const VARIANT& in = Deref(value);
  const VARIANT& held = row->values[size_t(i)];
  // A number put back as the row holds it stays as read, also one the field's type cannot hold (a REAL past
  // the currency, stored by an older program): nothing of it changed.
  const bool unchanged =
      in.vt == held.vt && ((in.vt == VT_R8 && in.dblVal == held.dblVal) || (in.vt == VT_I8 && in.llVal == held.llVal));
  if (unchanged) {
    // A plain copy is enough: VT_R8 and VT_I8 own no memory.
    converted = in;
  } else if (FAILED(Coerce(value, f.type, f.definedSize, &converted))) {
    return Failure(DB_E_ERRORSOCCURRED,
                   L"The value does not fit field \"" + f.name + L"\" (wrong type, or longer than " +
                       std::to_wstring(f.definedSize) + L").",
                   IID_Field, kFieldSource);
  }
  // Only the first write of an edit takes the backup, and it does so before the cell changes.
  // Later writes to the row must not replace it, or a cancel would bring back half-edited values.
  // A row being added has another edit mode and skips this.
  if (edit_ == adEditNone) {
    if (FAILED(CopyValues(row->values, &backup_))) {
      VariantClear(&converted);
      return Failure(E_OUTOFMEMORY, L"Not enough memory to keep the row's values for a cancel.", IID_Field,
                     kFieldSource);
    }
    edit_ = adEditInProgress;
    editRow_ = row;
  }
  // The old value is released only now, as held refers to it until the comparison is done. The
  // next line hands converted over to the cell, so converted must not be cleared afterwards.
  VariantClear(&row->values[size_t(i)]);
  row->values[size_t(i)] = converted;
  // Writing a whole value ends a chunk sequence, so the next AppendChunk replaces it instead of
  // adding to it.
  if (!chunk) ResetChunks();
  return S_OK;
}

// The first chunk for a row and field replaces the value and the following ones add to it: "ab"
// then "cd" gives "abcd". A move, a whole-value write or a chunk for another field starts a new
// sequence.
HRESULT RecordsetImpl::AppendChunkAt(int i, const VARIANT& dataArg) {
  if (!store_) return Closed(IID_Field, kFieldSource);
  Row* row = Current();
  if (!row) return NoRecord(IID_Field, kFieldSource);
  assert(i >= 0 && size_t(i) < store_->fields.size());
  // The cell is read directly below to join the chunks, so it must be materialized before that.
  store_->Materialize(*row);
  const VARIANT& data = Deref(dataArg);
  const bool more = chunkRow_ == row && chunkField_ == i;
  const FieldInfo& f = store_->fields[size_t(i)];
  VARIANT joined;
  VariantInit(&joined);
  if (IsBinaryType(f.type)) {
    const BYTE* add = nullptr;
    size_t addSize = 0;
    if (FAILED(ReadByteArrayVariant(&data, &add, &addSize)))
      return Failure(adErrDataConversion, L"A binary field takes bytes (VT_ARRAY | VT_UI1).", IID_Field, kFieldSource);
    // The value is rebuilt in full for each chunk, so many small chunks on a large value copy it
    // again and again.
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
  // PutAt gets the joined value, so conversion and the defined size apply to the whole, not to the
  // single chunk. joined is text or bytes, never a number, so it does not take PutAt's plain-copy
  // path and stays ours to clear.
  HRESULT hr = PutAt(i, joined, true);
  VariantClear(&joined);
  if (FAILED(hr)) return hr;
  // Remembered only after success. If a later chunk fails, the cell keeps what it had and the
  // sequence can go on.
  chunkRow_ = row;
  chunkField_ = i;
  return S_OK;
}

// Each call continues where the last one stopped. For "abcdefg" and length 3 the results are
// "abc", "def", "g" and then Null. Reading another field in between starts over at the beginning.
HRESULT RecordsetImpl::GetChunkAt(int i, LONG length, VARIANT* out) {
  if (!store_) return Closed(IID_Field, kFieldSource);
  Row* row = Current();
  if (!row) return NoRecord(IID_Field, kFieldSource);
  if (length < 0) return Failure(adErrInvalidArgument, L"A chunk has a length of 0 or more.", IID_Field, kFieldSource);
  assert(i >= 0 && size_t(i) < store_->fields.size());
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
  // Null marks the end, and an empty value gives it at once. So does a field that is neither text
  // nor bytes, as its total stays 0; unlike AppendChunkAt, that is no error.
  if (readOffset_ >= total) {
    out->vt = VT_NULL;
    return S_OK;
  }
  // The test above keeps readOffset_ below total, so the unsigned subtraction cannot wrap. Length
  // 0 returns an empty chunk and does not advance.
  const size_t n = std::min(total - readOffset_, size_t(length));
  if (v.vt == VT_BSTR) {
    out->vt = VT_BSTR;
    out->bstrVal = SysAllocStringLen(v.bstrVal + readOffset_, UINT(n));
  } else {
    const HRESULT made = MakeByteArrayVariant(bytes + readOffset_, n, out);
    if (FAILED(made)) return Failure(made, L"The chunk does not fit in memory.", IID_Field, kFieldSource);
  }
  // A byte chunk that could not be built returns before this, so the same part can be asked for
  // again.
  readOffset_ += n;
  return S_OK;
}

// Callers may still hold these objects, so they are moved aside, not destroyed. The index -1 makes
// their later calls fail as closed instead of reaching a wrong column.
void RecordsetImpl::DetachFields() {
  for (auto& f : fieldObjs_) {
    if (!f) continue;
    f->index = -1;
    oldFieldObjs_.push_back(std::move(f));
  }
  // The moves left null pointers behind; clearing lets FieldObject build new objects.
  fieldObjs_.clear();
}

// ---- Field ---------------------------------------------------------------------------------------
FieldImpl::FieldImpl(RecordsetImpl* rs, int i) : ChildObject(static_cast<_Recordset*>(rs)), index(i), rs_(rs) {}

// Gives null and sets *hr when the field is detached or the recordset has no definition for its
// index. On success *hr is untouched, which is why callers start it at S_OK.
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
  // Only detachment is tested here, sparing the lookup of the definition on the most direct read
  // path.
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
      // The caller gets its own reference and has to release it.
      f->AddRef();
      return S_OK;
    }
  }
  return ItemSlow(index, field);
}
// Handles names, other number types and fields not yet handed out. The result is set to null
// first, so a failed lookup leaves no stale pointer with the caller.
HRESULT FieldsImpl::ItemSlow(const VARIANT& index, Field** field) {
  *field = nullptr;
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
// Collects a definition and leaves the checks for an open recordset and a duplicate name to
// AppendField. The unnamed last argument is ignored, so no initial value is stored.
HRESULT FieldsImpl::raw_Append(BSTR name, DataTypeEnum type, LONG definedSize, LONG attributes, VARIANT) {
  FieldInfo f;
  f.name = FromBstr(name);
  if (f.name.empty()) return Fail(adErrInvalidArgument, L"A field needs a name.", IID_Fields, kFieldsSource);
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
  // A size of 0 or less means none was given, and the type's default is used.
  f.definedSize = definedSize > 0 ? definedSize : DefaultDefinedSize(type);
  // adFldUnspecified is -1; stored as it is, it would read as every attribute bit set.
  f.attributes = attributes == adFldUnspecified ? 0 : attributes;
  return rs_->AppendField(std::move(f));
}
HRESULT FieldsImpl::raw_Delete(VARIANT index) {
  const int i = rs_->IndexOf(index);
  // DeleteField erases without a range check, so a missing field must stop here. On an open
  // recordset a bad index is therefore reported as not found, and a good one as open.
  if (i < 0) return Fail(adErrItemNotFound, kNotFoundText, IID_Fields, kFieldsSource);
  return rs_->DeleteField(i);
}

}  // namespace ado
