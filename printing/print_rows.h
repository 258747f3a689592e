// Builders for the print position lists: one call per row in the schema's depth-first order, then the
// user rows that every financial list ends with.
#pragma once

#include <string>
#include <vector>

#include "definitions/xmldef.h"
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

// A list printed as its definition tree stands: the list's own root row, then every position below the
// tree's root with the definition's label, then the tree's user rows. The labels live in one place.
inline std::vector<PrintPositionDef> FromDefinition(const wchar_t* rootLabel, const wchar_t* rootElement,
                                                    const std::vector<XmlDefPozycja>& tree) {
  std::vector<PrintPositionDef> list{Row(rootLabel, rootElement)};
  for (size_t i = 1; i < tree.size(); ++i)
    if (!tree[i].m_bUserPosition) list.emplace_back(tree[i].m_strLabel, tree[i].m_strElement, false);
  for (const XmlDefPozycja& p : tree)
    if (p.m_bUserPosition) list.push_back(UserRow(p.m_strElement));
  return list;
}

}  // namespace print_rows
