// Builders for the position trees of the Jednostka inna kind. Every schema position of these trees has
// value cell kind 1, all columns editable and values of its own; user rows are appended by
// AppendUserRows in the layout that every amount tree of the kind shares.
#pragma once

#include <vector>

#include "definitions/xmldef.h"

namespace inna {

// A schema position (or the root): value cell kind 1, editable columns 255, no user row, direct values.
inline XmlDefPozycja Pos(int32_t id, const wchar_t* label, const wchar_t* element, bool mandatory,
                         std::vector<int32_t> children) {
  return XmlDefPozycja(id, 1, label, element, mandatory, 255, false, false, true, std::move(children));
}

// Appends the user-row records: 1000 dtsf:Podpozycja, 1001 dtsf:PozycjaUszczegolawiajaca and
// 1001 + N jin:PozycjaUszczegolawiajaca_N for N = 1..maxSlot. A user row holds sub-rows (1000) to any depth.
inline void AppendUserRows(std::vector<XmlDefPozycja>& tree, int maxSlot) {
  const wchar_t* label = L"Pozycja użytkownika";
  tree.emplace_back(1000, 1, label, L"dtsf:Podpozycja", false, 255, true, true, true, std::vector<int32_t>{1000});
  tree.emplace_back(1001, 1, label, L"dtsf:PozycjaUszczegolawiajaca", false, 255, true, true, true,
                    std::vector<int32_t>{1000});
  for (int n = 1; n <= maxSlot; ++n)
    tree.emplace_back(1001 + n, 1, label, L"jin:PozycjaUszczegolawiajaca_" + std::to_wstring(n), false, 255, true, true,
                      true, std::vector<int32_t>{1000});
}

}  // namespace inna
