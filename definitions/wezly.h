// Builders for the XmlDef records of the introductions of every kind: one call per element in document
// order.
#pragma once

#include "definitions/xmldef.h"
#include "platform/com/com.h"

namespace wezly {

// A group: no page, no value of its own.
inline XmlDef Group(int32_t level, const wchar_t* element, bool required) {
  return XmlDef(level, 0, 0, 0, VT_NULL, ESF_SRC_TYPED, element, L"", required, L"", L"", L"", nullptr, "");
}

// A value edited in a control, optionally filled from a host field.
inline XmlDef Field(int32_t level, const wchar_t* element, int32_t page, int32_t control, int32_t condition, VARTYPE vt,
                    const wchar_t* hostField, bool required, int32_t source = ESF_SRC_TYPED) {
  return XmlDef(level, page, control, condition, vt, source, element, hostField, required, L"", L"", L"", nullptr, "");
}

}  // namespace wezly
