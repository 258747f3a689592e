// Small readings of a VARIANT that every layer needs: whether a value is there and its value as a LONG.
#pragma once

#include "platform/com/comdef.h"

// VT_EMPTY and VT_NULL both stand for a value that is not there (an unset field, a database NULL).
inline bool VariantIsNull(const VARIANT& value) { return value.vt == VT_EMPTY || value.vt == VT_NULL; }

// The value as a LONG; a value that does not convert (a null one included) raises its _com_error.
inline LONG VariantToLongChecked(const VARIANT& value) {
  if (value.vt == VT_I4) return value.lVal;
  _variant_t converted;
  const HRESULT hr = VariantChangeType(&converted, &value, 0, VT_I4);
  if (FAILED(hr)) _com_issue_error(hr);
  return converted.lVal;
}

// The value as a LONG, or fallback when it is null or does not convert.
inline LONG VariantToLongOr(const VARIANT& value, LONG fallback) {
  if (VariantIsNull(value)) return fallback;
  if (value.vt == VT_I4) return value.lVal;
  _variant_t converted;
  if (FAILED(VariantChangeType(&converted, &value, 0, VT_I4))) return fallback;
  return converted.lVal;
}
