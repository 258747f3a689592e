// VARIANT helpers of the COM platform tests.
#pragma once

#include "platform/com/com.h"

// A VARIANT cleared when it goes out of scope.
struct ScopedVariant {
  VARIANT v;
  ScopedVariant() { VariantInit(&v); }
  ~ScopedVariant() { VariantClear(&v); }
};

// A VT_BSTR variant owning a copy of the text.
inline VARIANT TextVariant(const wchar_t* s) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(s);
  return v;
}
