// Typed field access of CComVktObject and the recordset readers under it.
#include "framework/objects/vkt_fields.h"

#include "framework/objects/vkt_object.h"
#include "platform/com/comdef.h"

namespace {

// The value converted by the standard VARIANT rules; NULL converts as an empty VARIANT does.
_variant_t Converted(const _variant_t& value, VARTYPE vt) {
  // VariantChangeType refuses VT_NULL with a type mismatch but turns VT_EMPTY into 0, false or an
  // empty text, so an empty VARIANT stands in for NULL.
  _variant_t empty;
  const VARIANT* source = value.vt == VT_NULL ? &empty : &value;
  _variant_t out;
  const HRESULT hr = VariantChangeType(&out, source, 0, vt);
  // A value that does not fit the type is raised, not bent: the text "abc" read as a LONG is a
  // type mismatch, and 70000 read as a SHORT an overflow.
  if (FAILED(hr)) _com_issue_error(hr);
  return out;
}

// Reads the row the cursor stands on and moves nothing, so the caller positions the recordset
// first.
_variant_t Value(_Recordset* rs, const std::wstring& column) {
  if (!rs) _com_issue_error(E_POINTER);
  return rs->GetFields()->GetItem(_variant_t(column.c_str()))->GetValue();
}

// Runs a reader on the set's recordset (asked through IVktDataSet::GetRecordset, whose failure shows
// as the missing recordset: the readers raise E_POINTER for it).
template <class F>
[[nodiscard]] HRESULT ReadField(CComVktObject& object, LONG set, F&& read) {
  // Fetching the recordset is inside the call too, because GetRecordset can raise as well as the
  // reader. The local rs keeps the recordset alive until the read is done.
  return VktComCall([&]() -> HRESULT {
    _RecordsetPtr rs = object.GetRecordset(set);
    read(rs.GetInterfacePtr());
    return S_OK;
  });
}

}  // namespace

_variant_t ReadFieldVariant(_Recordset* rs, const std::wstring& column) { return Value(rs, column); }

// A fraction is rounded, not cut off: 2.6 reads as 3. The target is written only after the
// conversion, so a raise leaves it as it was.
void ReadFieldLong(_Recordset* rs, const std::wstring& column, LONG* value) {
  *value = Converted(Value(rs, column), VT_I4).lVal;
}

void ReadFieldShort(_Recordset* rs, const std::wstring& column, SHORT* value) {
  *value = Converted(Value(rs, column), VT_I2).iVal;
}

// The double counts days from 1899-12-30, with the time as the fraction: 1.5 is 1899-12-31 12:00.
void ReadFieldDate(_Recordset* rs, const std::wstring& column, COleDateTime* value) {
  *value = COleDateTime(Converted(Value(rs, column), VT_DATE).date);
}

// Any nonzero number converts to VARIANT_TRUE, so 1 and 5 both read as true.
void ReadFieldBool(_Recordset* rs, const std::wstring& column, bool* value) {
  *value = Converted(Value(rs, column), VT_BOOL).boolVal != VARIANT_FALSE;
}

void ReadFieldDouble(_Recordset* rs, const std::wstring& column, double* value) {
  *value = Converted(Value(rs, column), VT_R8).dblVal;
}

void ReadFieldStringW(_Recordset* rs, const std::wstring& column, std::wstring* value) {
  // The length comes from SysStringLen and not from a terminator, so a null character inside the
  // text is kept.
  const _variant_t text = Converted(Value(rs, column), VT_BSTR);
  *value = text.bstrVal ? std::wstring(text.bstrVal, SysStringLen(text.bstrVal)) : std::wstring();
}

// The size is in bytes and can exceed the number of characters: "ż" is one wide character but two
// bytes here.
void ReadFieldString(_Recordset* rs, const std::wstring& column, std::string* value) {
  std::wstring wide;
  ReadFieldStringW(rs, column, &wide);
  *value = _com_util::ToUtf8(wide);
}

void ReadFieldBstr(_Recordset* rs, const std::wstring& column, BSTR* value) {
  // The converted string is handed over, not copied, so the temporary must give it up before its
  // destructor would free it.
  _variant_t text = Converted(Value(rs, column), VT_BSTR);
  BSTR b = text.bstrVal;
  if (!b) {
    // COM allows a null BSTR for empty text; an allocated empty one is made so that the caller can
    // rely on a non-null pointer.
    b = SysAllocStringLen(L"", 0);
    if (!b) _com_issue_error(E_OUTOFMEMORY);
  } else {
    text.vt = VT_EMPTY;  // the BSTR goes to the caller
    text.bstrVal = nullptr;
  }
  *value = b;
}

// ---- CComVktObject -------------------------------------------------------------------------------
_RecordsetPtr CComVktObject::GetRecordset(LONG set) {
  // The two-argument overload hands out a counted IDispatch. QueryFrom takes a reference of its
  // own, so this one is released before the result is judged.
  IDispatch* dispatch = nullptr;
  _RecordsetPtr rs;
  // The HRESULT is lost here and the caller sees only a null pointer; GetRecordsetPtr is the way
  // to keep the reason.
  if (FAILED(GetRecordset(set, &dispatch)) || !dispatch) return rs;
  const HRESULT hr = rs.QueryFrom(dispatch);
  dispatch->Release();
  // An object that is no ADO recordset counts as none; other failures are raised.
  if (FAILED(hr) && hr != E_NOINTERFACE) _com_issue_error(hr);
  return rs;
}

// The same path without exceptions: failures come back as they are, and an object that is no
// recordset answers E_NOINTERFACE. The caller releases the pointer it gets.
HRESULT CComVktObject::GetRecordsetPtr(LONG set, _Recordset** rs) {
  if (!rs) return E_INVALIDARG;
  *rs = nullptr;
  IDispatch* dispatch = nullptr;
  HRESULT hr = GetRecordset(set, &dispatch);
  if (FAILED(hr)) return hr;
  if (!dispatch) return E_POINTER;
  hr = dispatch->QueryInterface(IID__Recordset, reinterpret_cast<void**>(rs));
  dispatch->Release();
  return FAILED(hr) ? hr : S_OK;
}

HRESULT CComVktObject::GetFieldLong(const std::wstring& column, LONG* value, LONG set) {
  // Checked before the wrapper, because the reader writes through the pointer without a test of
  // its own. The other getters follow the same pattern.
  if (!value) return E_INVALIDARG;
  return ReadField(*this, set, [&](_Recordset* rs) { ReadFieldLong(rs, column, value); });
}

HRESULT CComVktObject::GetFieldShort(const std::wstring& column, SHORT* value, LONG set) {
  if (!value) return E_INVALIDARG;
  return ReadField(*this, set, [&](_Recordset* rs) { ReadFieldShort(rs, column, value); });
}

HRESULT CComVktObject::GetFieldDate(const std::wstring& column, COleDateTime* value, LONG set) {
  if (!value) return E_INVALIDARG;
  return ReadField(*this, set, [&](_Recordset* rs) { ReadFieldDate(rs, column, value); });
}

HRESULT CComVktObject::GetFieldBool(const std::wstring& column, bool* value, LONG set) {
  if (!value) return E_INVALIDARG;
  return ReadField(*this, set, [&](_Recordset* rs) { ReadFieldBool(rs, column, value); });
}

HRESULT CComVktObject::GetFieldDouble(const std::wstring& column, double* value, LONG set) {
  if (!value) return E_INVALIDARG;
  return ReadField(*this, set, [&](_Recordset* rs) { ReadFieldDouble(rs, column, value); });
}

HRESULT CComVktObject::GetFieldStringW(const std::wstring& column, std::wstring* value, LONG set) {
  if (!value) return E_INVALIDARG;
  return ReadField(*this, set, [&](_Recordset* rs) { ReadFieldStringW(rs, column, value); });
}

HRESULT CComVktObject::GetFieldString(const std::wstring& column, std::string* value, LONG set) {
  if (!value) return E_INVALIDARG;
  return ReadField(*this, set, [&](_Recordset* rs) { ReadFieldString(rs, column, value); });
}

// What the caller's BSTR held before is overwritten and not freed, so pass one that owns nothing.
HRESULT CComVktObject::GetFieldBstr(const std::wstring& column, BSTR* value, LONG set) {
  if (!value) return E_INVALIDARG;
  return ReadField(*this, set, [&](_Recordset* rs) { ReadFieldBstr(rs, column, value); });
}

HRESULT CComVktObject::GetFieldVariant(const std::wstring& column, VARIANT* value, LONG set) {
  if (!value) return E_INVALIDARG;
  return ReadField(*this, set, [&](_Recordset* rs) {
    _variant_t read = ReadFieldVariant(rs, column);
    // Cleared only once the read has succeeded, so a failure leaves the caller's value alone. It
    // must be an initialised VARIANT, since VariantClear frees what it finds there; Detach then
    // moves the new value in without a copy.
    VariantClear(value);
    *value = read.Detach();
  });
}

// Changes the field in the current row of the recordset and calls no Update itself.
HRESULT CComVktObject::SetFieldValue(const std::wstring& column, const VARIANT& value, LONG set) {
  return VktComCall([&]() -> HRESULT {
    _RecordsetPtr rs = GetRecordset(set);
    if (!rs) _com_issue_error(E_POINTER);
    // Handed on as it is, not first copied into a _variant_t: the field keeps a copy of its own, and a
    // signed statement is megabytes.
    FieldPtr field = rs->GetFields()->GetItem(_variant_t(column.c_str()));
    // The raw put_Value reports failure only by its HRESULT, hence the check around it.
    AdoCheck(field->put_Value(value), field, ESF_UUID_OF(Field));
    return S_OK;
  });
}

HRESULT CComVktObject::SetFieldShort(const std::wstring& column, SHORT value) {
  // The type is named because _variant_t can also make a VT_BOOL from a short. This shorthand and
  // SetFieldText write to set 0.
  return SetFieldValue(column, _variant_t(value, VT_I2), 0);
}

HRESULT CComVktObject::SetFieldText(const std::wstring& column, const std::wstring& text) {
  return SetFieldValue(column, _variant_t(text), 0);
}
