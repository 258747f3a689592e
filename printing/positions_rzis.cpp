// Print position lists of the profit and loss accounts of the four kinds: the two variants of Jednostka
// inna and Jednostka mała each from the contents of their variant element, which itself prints no row.
// Lists that print their definition tree as it stands take its labels; the Jednostka mikro list also
// prints the net result rows of the entities that report it.
#include "definitions/inna/inna.h"
#include "definitions/mala/mala.h"
#include "definitions/mikro_op/mikro_op.h"
#include "printing/print_defs.h"
#include "printing/print_rows.h"

namespace {

using print_rows::AppendUserRows;
using print_rows::Row;

// Both variants of Jednostka inna start from the same root, tns:RZiS, and differ only in the
// definition tree and the unprinted root caption. The root therefore does not tell which variant a
// list is for; that has to be settled before one of them is picked.
std::vector<PrintPositionDef> MakeRZiSKalkInna() {
  return print_rows::FromDefinition(L"RZS kalkulacyjny - Jednostka inna", L"tns:RZiS", RZiSKalkJednostkaInna());
}

std::vector<PrintPositionDef> MakeRZiSPorInna() {
  return print_rows::FromDefinition(L"RZS porównawczy - Jednostka inna", L"tns:RZiS", RZiSPorJednostkaInna());
}

// As with Jednostka inna, the two variants of mała share one root element, so a change of that
// name has to be made in both builders.
std::vector<PrintPositionDef> MakeRZiSKalkMala() {
  return print_rows::FromDefinition(L"RZS kalkulacyjny - Jednostka mała", L"tns:RZiSJednostkaMala",
                                    RZiSKalkJednostkaMala());
}

std::vector<PrintPositionDef> MakeRZiSPorMala() {
  return print_rows::FromDefinition(L"RZS porównawczy - Jednostka mała", L"tns:RZiSJednostkaMala",
                                    RZiSPorJednostkaMala());
}

// Written out by hand, so a change to the labels or positions of the mikro definition does not
// reach this list by itself. F and G carry the same formula for different groups of entities. With
// A 100, B 60, C 5, D 3 and E 4 the result is 38: the first group reports it in F, the second in G
// and, being positive, in G_I; a negative result belongs in G_II. The list only names the rows and
// takes no decision between them.
std::vector<PrintPositionDef> MakeRZiSMikro() {
  std::vector<PrintPositionDef> t{
      // clang-format off
      Row(L"RZS - Jednostka mikro", L"tns:RZiSJednostkaMikro"),
      Row(L"Przychody podstawowej działalności operacyjnej i zrównane z nimi, w tym:", L"jmi:A"),
      Row(L"- zmiana stanu produktów (zwiększenie - wartość dodatnia, zmniejszenie - wartość ujemna)", L"jmi:A_1"),
      Row(L"Koszty podstawowej działalności operacyjnej", L"jmi:B"),
      Row(L"Amortyzacja", L"jmi:B_I"),
      Row(L"Zużycie materiałów i energii", L"jmi:B_II"),
      Row(L"Wynagrodzenia, ubezpieczenia społeczne i inne świadczenia", L"jmi:B_III"),
      Row(L"Pozostałe koszty", L"jmi:B_IV"),
      Row(L"Pozostałe przychody i zyski, w tym:", L"jmi:C"),
      Row(L"- aktualizacja wartości aktywów", L"jmi:C_1"),
      Row(L"Pozostałe koszty i straty, w tym:", L"jmi:D"),
      Row(L"- aktualizacja wartości aktywów", L"jmi:D_1"),
      Row(L"Podatek dochodowy", L"jmi:E"),
      Row(L"Zysk/strata netto (A-B+C-D-E) (dla jednostek mikro, o których mowa w art. 3 ust. 1a pkt 1, 3 i 4 oraz ust. 1b ustawy)", L"jmi:F"),
      Row(L"Wynik finansowy netto ogółem (A-B+C-D-E), w tym: (dla jednostek mikro, o których mowa w art. 3 ust. 1a pkt 2 ustawy).", L"jmi:G"),
      Row(L"Nadwyżka przychodów nad kosztami (wartość dodatnia)", L"jmi:G_I"),
      Row(L"Nadwyżka kosztów nad przychodami (wartość ujemna)", L"jmi:G_II"),
      // clang-format on
  };
  // Comes after the fixed rows so that the user rows close the list. The prefix must be the jmi
  // one used above, and the bound of 7 is set here by hand, whereas the lists made by
  // FromDefinition pass no bound at all.
  AppendUserRows(t, L"jmi", 7);
  return t;
}

std::vector<PrintPositionDef> MakeRZiSOp() {
  return print_rows::FromDefinition(L"RZS - Jednostka organizacji pozarządowych", L"tns:RZiSJednostkaOp",
                                    RZiSJednostkaOp());
}

}  // namespace

const std::vector<PrintPositionDef>& PrintPositionsRZiSKalkInna() {
  static const std::vector<PrintPositionDef> t = MakeRZiSKalkInna();
  return t;
}
const std::vector<PrintPositionDef>& PrintPositionsRZiSPorInna() {
  static const std::vector<PrintPositionDef> t = MakeRZiSPorInna();
  return t;
}
const std::vector<PrintPositionDef>& PrintPositionsRZiSKalkMala() {
  static const std::vector<PrintPositionDef> t = MakeRZiSKalkMala();
  return t;
}
const std::vector<PrintPositionDef>& PrintPositionsRZiSPorMala() {
  static const std::vector<PrintPositionDef> t = MakeRZiSPorMala();
  return t;
}
// Handed out the same way as the lists taken from definition trees, so a caller needs no special
// case for the handwritten one.
const std::vector<PrintPositionDef>& PrintPositionsRZiSMikro() {
  static const std::vector<PrintPositionDef> t = MakeRZiSMikro();
  return t;
}
const std::vector<PrintPositionDef>& PrintPositionsRZiSOp() {
  static const std::vector<PrintPositionDef> t = MakeRZiSOp();
  return t;
}
