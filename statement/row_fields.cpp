/*
 * Reads and writes single columns of a recordset's current row by column name, reporting failures
 * as HRESULTs. The typed setters wrap their value in a variant and go through Put, the typed
 * getters convert what Get returns, and both paths look the column up through Field. Nothing is
 * cached, so each call repeats that lookup.
 */
#include "statement/row_fields.h"

#include "framework/objects/error_info.h"
#include "platform/com/variant_util.h"

namespace RowFields {

[[nodiscard]] HRESULT Field(_Recordset* recordset, const wchar_t* column, FieldPtr& field) {
  // Stops a null recordset or column name here with E_POINTER, before either is used.
  if (!recordset || !column) return E_POINTER;
  FieldsPtr fields;
  HRESULT hr = recordset->get_Fields(&fields);
  if (FAILED(hr)) return hr;
  return fields->get_Item(_variant_t(column), &field);
}

[[nodiscard]] HRESULT Get(_Recordset* recordset, const wchar_t* column, VARIANT* value) {
  FieldPtr field;
  HRESULT hr = Field(recordset, column, field);
  return FAILED(hr) ? hr : field->get_Value(value);
}

[[nodiscard]] HRESULT Put(_Recordset* recordset, const wchar_t* column, const VARIANT& value) {
  FieldPtr field;
  HRESULT hr = Field(recordset, column, field);
  return FAILED(hr) ? hr : field->put_Value(value);
}

[[nodiscard]] HRESULT PutLong(_Recordset* recordset, const wchar_t* column, long value) {
  return Put(recordset, column, _variant_t(static_cast<int>(value)));
}

[[nodiscard]] HRESULT PutBool(_Recordset* recordset, const wchar_t* column, bool value) {
  return Put(recordset, column, _variant_t(value));
}

[[nodiscard]] HRESULT PutText(_Recordset* recordset, const wchar_t* column, const std::wstring& value) {
  return Put(recordset, column, _variant_t(value));
}

// A null column reads as 0, so the caller cannot tell it from a stored 0.
[[nodiscard]] HRESULT GetLong(_Recordset* recordset, const wchar_t* column, long& out) {
  _variant_t value;
  HRESULT hr = Get(recordset, column, &value);
  if (FAILED(hr)) return hr;
  return VktComCall([&] {
    out = VariantIsNull(value) ? 0 : VariantToLongChecked(value);
    return S_OK;
  });
}

// For a null column, isNull becomes true and out keeps its old value, so test isNull before using
// out.
[[nodiscard]] HRESULT GetDate(_Recordset* recordset, const wchar_t* column, DATE& out, bool& isNull) {
  _variant_t value;
  HRESULT hr = Get(recordset, column, &value);
  if (FAILED(hr)) return hr;
  isNull = VariantIsNull(value);
  if (isNull) return S_OK;
  _variant_t date;
  hr = VariantChangeType(&date, &value, 0, VT_DATE);
  if (FAILED(hr)) return hr;
  out = date.date;
  return S_OK;
}

[[nodiscard]] HRESULT GetText(_Recordset* recordset, const wchar_t* column, std::wstring& out) {
  _variant_t value;
  HRESULT hr = Get(recordset, column, &value);
  if (FAILED(hr)) return hr;
  if (VariantIsNull(value)) {
    out.clear();
    return S_OK;
  }
  _variant_t text;
  hr = VariantChangeType(&text, &value, 0, VT_BSTR);
  if (FAILED(hr)) return hr;
  // SysStringLen takes the stored length, so embedded NUL characters survive; a null BSTR has
  // length 0 and gives empty text.
  out.assign(text.bstrVal ? text.bstrVal : L"", SysStringLen(text.bstrVal));
  return S_OK;
}

}  // namespace RowFields
