// Shorthands for the records of the 1-2 amount trees of Jednostka inna, whose positions differ only in id,
// label, element, required flag, values flag and children.
#pragma once

#include <vector>

#include "platform/com/com.h"
#include "definitions/xmldef.h"

namespace inna12 {

// Every column of the amount set applies to every row.
constexpr uint32_t kAllColumns = 255;

// A position of the schema: no value cell of its own, amounts under the columns' elements.
inline XmlDefPozycja Pozycja(int32_t id, const wchar_t* label, const wchar_t* element, bool required, bool hasValues,
                             std::vector<int32_t> children) {
  return XmlDefPozycja(id, VT_NULL, label, element, required, kAllColumns, false, false, hasValues,
                       std::move(children));
}

// A template of user rows: its own title and amounts under the columns' paths, nested user rows (1000) inside.
inline XmlDefPozycja Szablon(int32_t id, const wchar_t* element) {
  return XmlDefPozycja(id, VT_NULL, L"Pozycja użytkownika", element, false, kAllColumns, true, true, true, {1000});
}

}  // namespace inna12
