// The framework library's conversions between values and the texts of the e-statement XML: ISO dates,
// "true" and "false", amounts with a full stop and at least two decimals.
#pragma once

#include <string>

#include "platform/com/comdef.h"

namespace ConvertTools {

// The text as a value of type vt. VT_BSTR keeps the text as it is; a blank text of any other type is an
// empty value (VT_NULL); VT_NULL gives VT_NULL. A text that does not convert raises its _com_error.
_variant_t CS2V(const std::wstring& text, VARTYPE vt);
// The text of a value: VT_EMPTY and VT_NULL give "", VT_BOOL "true"/"false", VT_DATE "YYYY-MM-DD",
// VT_CY at least two decimals ("0.00", "12.5" as "12.50", "1.2345" as it is). A value without a text
// form raises its _com_error.
std::wstring CV2S(const VARIANT& value);
// The empty value of a type: "" for VT_BSTR, 0 for numbers, amounts and dates, false for VT_BOOL;
// VT_NULL for VT_NULL and types without a default.
_variant_t VtDefValue(VARTYPE vt);
// Whether the value is empty or its type's default: VT_EMPTY, VT_NULL, a blank text, zero, false.
bool HasDefaultValue(const VARIANT& value);

}  // namespace ConvertTools
