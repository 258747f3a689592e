// Builders for the position trees of every kind and version. A tree is a vector of XmlDefPozycja written
// as one call per position, in the schema's depth-first order; ids are a contract with the host's source
// data (IdXmlDef) and are never renumbered.
#pragma once

#include <cassert>
#include <initializer_list>
#include <string>
#include <vector>

#include "definitions/xmldef.h"

namespace pozycje {

// Value-cell kind of every position of a financial tree: no typed value cell of its own (VT_NULL); the
// amounts stand under the column set's elements.
constexpr int16_t kValueCellNone = 1;
// Every column of the amount set applies to every row.
constexpr uint32_t kAllColumns = 255;
// Label of the user rows (templates 1000 and up).
inline constexpr const wchar_t* kUserRowLabel = L"Pozycja użytkownika";

// A position of the schema (or a tree's root). hasValues is false for a position that only groups others.
inline XmlDefPozycja Pozycja(int32_t id, const wchar_t* label, const wchar_t* element, bool required, bool hasValues,
                             std::vector<int32_t> children) {
  return XmlDefPozycja(id, kValueCellNone, label, element, required, kAllColumns, false, false, hasValues,
                       std::move(children));
}

// A template of user rows: its own title and amounts under the columns' paths, nested user rows (1000) inside.
inline XmlDefPozycja Szablon(int32_t id, std::wstring element) {
  return XmlDefPozycja(id, kValueCellNone, kUserRowLabel, std::move(element), false, kAllColumns, true, true, true,
                       {1000});
}

// Appends the user-row templates that every amount tree ends with: 1000 dtsf:Podpozycja,
// 1001 dtsf:PozycjaUszczegolawiajaca and 1001 + N <prefix>:PozycjaUszczegolawiajaca_N for N = 1..maxSlot.
inline void AppendUserRows(std::vector<XmlDefPozycja>& tree, const wchar_t* prefix, int maxSlot) {
  tree.push_back(Szablon(1000, L"dtsf:Podpozycja"));
  tree.push_back(Szablon(1001, L"dtsf:PozycjaUszczegolawiajaca"));
  for (int n = 1; n <= maxSlot; ++n)
    tree.push_back(Szablon(1001 + n, std::wstring(prefix) + L":PozycjaUszczegolawiajaca_" + std::to_wstring(n)));
}

// The one record of an attachment list: a list reads nothing but its pair's column set.
inline XmlDefPozycja Zalacznik(const wchar_t* element) {
  return XmlDefPozycja(1, kValueCellNone, L"Załącznik", element, false, kAllColumns, true, false, true, {});
}

// The tree as a later version has it where the listed positions only group others: the same positions,
// with no amounts of their own.
inline std::vector<XmlDefPozycja> TylkoGrupy(std::vector<XmlDefPozycja> tree, std::initializer_list<int32_t> ids) {
  for (int32_t id : ids) {
    [[maybe_unused]] int changed = 0;
    for (XmlDefPozycja& p : tree)
      if (p.m_nId == id) {
        p.m_bHasValues = false;
        ++changed;
      }
    assert(changed == 1);  // each listed id is one position of the tree
  }
  return tree;
}

// Marks the positions `others` as the alternatives of `first` in the schema's choice between them.
inline void Alternatywy(std::vector<XmlDefPozycja>& tree, int32_t first, std::initializer_list<int32_t> others) {
  for (int32_t id : others) {
    [[maybe_unused]] int changed = 0;
    for (XmlDefPozycja& p : tree)
      if (p.m_nId == id) {
        p.m_nAlternativeOf = first;
        ++changed;
      }
    assert(changed == 1);  // each listed id is one position of the tree
  }
}

}  // namespace pozycje
