// Which position list prints an element of a financial part, and where in a document of each kind the
// part's root stands: a Jednostka inna document names the parts Bilans, RZiS, ZestZmianWKapitale and
// RachPrzeplywow; the other kinds embed the Jednostka inna forms under names of their own.
#include "printing/print_defs.h"

namespace {

typedef const std::vector<PrintPositionDef>& (*ListFn)();

// A list and, for each kind 1 to 4, the root to enter it at; null: the list's own root row.
struct Choice {
  int32_t part;
  int32_t typeCode;
  ListFn list;
  const wchar_t* roots[4];
};

const Choice kChoices[] = {
    // clang-format off
    {1, 201, PrintPositionsBilansInna, {nullptr, PrintRootBilansJednostkaInna, PrintRootBilansJednostkaInna, PrintRootBilansJednostkaInna}},
    {1, 202, PrintPositionsBilansMala, {}},
    {1, 203, PrintPositionsBilansMikro, {}},
    {1, 204, PrintPositionsBilansOp, {}},
    {2, 301, PrintPositionsRZiSKalkInna, {nullptr, PrintRootRZiSJednostkaInna, PrintRootRZiSJednostkaInna, PrintRootRZiSJednostkaInna}},
    {2, 302, PrintPositionsRZiSPorInna, {nullptr, PrintRootRZiSJednostkaInna, PrintRootRZiSJednostkaInna, PrintRootRZiSJednostkaInna}},
    {2, 303, PrintPositionsRZiSKalkMala, {}},
    {2, 304, PrintPositionsRZiSPorMala, {}},
    {2, 305, PrintPositionsRZiSMikro, {}},
    {2, 306, PrintPositionsRZiSOp, {}},
    {3, 0, PrintPositionsZestZmianInna, {PrintRootZestZmianWKapitale, nullptr, nullptr, nullptr}},
    {4, 501, PrintPositionsPrzeplywyBezpInna, {nullptr, PrintRootRachPrzeplywowJednostkaInna, PrintRootRachPrzeplywowJednostkaInna, nullptr}},
    {4, 502, PrintPositionsPrzeplywyPosrInna, {nullptr, PrintRootRachPrzeplywowJednostkaInna, PrintRootRachPrzeplywowJednostkaInna, nullptr}},
    // clang-format on
};

}  // namespace

PrintPositionSelection SelectPrintPositions(int32_t part, int32_t typeCode, int32_t kind) {
  if (kind < 1 || kind > 4) return {};
  for (const Choice& c : kChoices) {
    // The equity part has one form, so its element is not told apart by type.
    if (c.part != part || (part != 3 && c.typeCode != typeCode)) continue;
    const std::vector<PrintPositionDef>& list = c.list();
    const wchar_t* root = c.roots[kind - 1];
    return {&list, root ? std::wstring(root) : list.front().m_strElement};
  }
  return {};
}
