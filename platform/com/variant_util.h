// Small readings of a VARIANT that every layer needs: whether a value is there, whether it is an integer,
// whether two are equal, and its value as a LONG.
#pragma once

#include <cwchar>

#include "platform/com/comdef.h"

// VT_EMPTY and VT_NULL both stand for a value that is not there (an unset field, a database NULL).
inline bool VariantIsNull(const VARIANT& value) { return value.vt == VT_EMPTY || value.vt == VT_NULL; }

// The integer kinds. VT_ERROR is none: its SCODE is a status (DISP_E_PARAMNOTFOUND marks an argument left
// out), not a count or an id, and VT_BOOL is a truth value.
constexpr bool IsIntegerType(VARTYPE vt) {
  switch (vt) {
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
      return true;
    default:
      return false;
  }
}

// The bytes one value of kind vt takes in an array's block or behind a reference; 0 for a kind that has no
// fixed size.
constexpr ULONG VariantTypeSize(VARTYPE vt) {
  switch (vt) {
    case VT_I1:
    case VT_UI1:
      return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
      return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
      return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
      return 8;
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH:
      return sizeof(void*);
    case VT_VARIANT:
      return sizeof(VARIANT);
    case VT_RECORD:
      return sizeof(void*) * 2;
    default:
      return 0;
  }
}

// The same kind and the same value: each kind compared in its own width, texts by length and characters
// (a null text equals an empty one), interfaces by pointer. Other kinds (arrays, references) never equal.
inline bool VariantEqual(const VARIANT& a, const VARIANT& b) {
  if (a.vt != b.vt) return false;
  switch (a.vt) {
    case VT_EMPTY:
    case VT_NULL:
      return true;
    case VT_I1:
    case VT_UI1:
      return a.bVal == b.bVal;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
      return a.iVal == b.iVal;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_ERROR:
      return a.lVal == b.lVal;
    case VT_I8:
    case VT_UI8:
    case VT_CY:
      return a.llVal == b.llVal;
    case VT_R4:
      return a.fltVal == b.fltVal;
    case VT_R8:
    case VT_DATE:
      return a.dblVal == b.dblVal;
    case VT_BSTR: {
      const UINT n = SysStringLen(a.bstrVal);
      return n == SysStringLen(b.bstrVal) && (n == 0 || std::wmemcmp(a.bstrVal, b.bstrVal, n) == 0);
    }
    case VT_UNKNOWN:
    case VT_DISPATCH:
      return a.punkVal == b.punkVal;
    default:
      return false;
  }
}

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
