// Builders for the print position lists: one call per row in the schema's depth-first order, then the
// user rows that every financial list ends with.
#pragma once

#include <string>
#include <vector>

#include "printing/print_defs.h"

namespace print_rows {

// A position row of the schema (or a list's root row).
inline PrintPositionDef Row(const wchar_t* label, const wchar_t* element) {
  return PrintPositionDef(label, element, false);
}

// A row of the user's own positions.
inline PrintPositionDef UserRow(std::wstring element) {
  return PrintPositionDef(kPrintUserRowLabel, std::move(element), true);
}

// dtsf:Podpozycja, dtsf:PozycjaUszczegolawiajaca, then <prefix>:PozycjaUszczegolawiajaca_N for
// N = 1..maxSlot.
inline void AppendUserRows(std::vector<PrintPositionDef>& list, const wchar_t* prefix, int maxSlot) {
  list.push_back(UserRow(L"dtsf:Podpozycja"));
  list.push_back(UserRow(L"dtsf:PozycjaUszczegolawiajaca"));
  for (int n = 1; n <= maxSlot; ++n)
    list.push_back(UserRow(std::wstring(prefix) + L":PozycjaUszczegolawiajaca_" + std::to_wstring(n)));
}

}  // namespace print_rows
