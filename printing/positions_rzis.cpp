// Print position lists of the profit and loss accounts of the four kinds: the two variants of Jednostka
// inna and Jednostka mała each from the contents of their variant element, which itself prints no row.
// Labels are the structure schemas' documentation, a line break and the blanks after it folded into one
// blank.
#include "printing/print_defs.h"
#include "printing/print_rows.h"

namespace {

using print_rows::AppendUserRows;
using print_rows::Row;

std::vector<PrintPositionDef> MakeRZiSKalkInna() {
  std::vector<PrintPositionDef> t{
      // clang-format off
      Row(L"RZS kalkulacyjny - Jednostka inna", L"tns:RZiS"),
      Row(L"Przychody netto ze sprzedaży produktów, towarów i materiałów, w tym:", L"jin:A"),
      Row(L"– od jednostek powiązanych", L"jin:A_J"),
      Row(L"Przychody netto ze sprzedaży produktów", L"jin:A_I"),
      Row(L"Przychody netto ze sprzedaży towarów i materiałów", L"jin:A_II"),
      Row(L"Koszty sprzedanych produktów, towarów i materiałów, w tym:", L"jin:B"),
      Row(L"– jednostkom powiązanym", L"jin:B_J"),
      Row(L"Koszt wytworzenia sprzedanych produktów", L"jin:B_I"),
      Row(L"Wartość sprzedanych towarów i materiałów", L"jin:B_II"),
      Row(L"Zysk (strata) brutto ze sprzedaży (A–B)", L"jin:C"),
      Row(L"Koszty sprzedaży", L"jin:D"),
      Row(L"Koszty ogólnego zarządu", L"jin:E"),
      Row(L"Zysk (strata) ze sprzedaży (C–D–E)", L"jin:F"),
      Row(L"Pozostałe przychody operacyjne", L"jin:G"),
      Row(L"Zysk z tytułu rozchodu niefinansowych aktywów trwałych", L"jin:G_I"),
      Row(L"Dotacje", L"jin:G_II"),
      Row(L"Aktualizacja wartości aktywów niefinansowych", L"jin:G_III"),
      Row(L"Inne przychody operacyjne", L"jin:G_IV"),
      Row(L"Pozostałe koszty operacyjne", L"jin:H"),
      Row(L"Strata z tytułu rozchodu niefinansowych aktywów trwałych", L"jin:H_I"),
      Row(L"Aktualizacja wartości aktywów niefinansowych", L"jin:H_II"),
      Row(L"Inne koszty operacyjne", L"jin:H_III"),
      Row(L"Zysk (strata) z działalności operacyjnej (F+G–H)", L"jin:I"),
      Row(L"Przychody finansowe", L"jin:J"),
      Row(L"Dywidendy i udziały w zyskach, w tym:", L"jin:J_I"),
      Row(L"od jednostek powiązanych, w tym:", L"jin:J_I_A"),
      Row(L"– w których jednostka posiada zaangażowanie w kapitale", L"jin:J_I_A_1"),
      Row(L"od jednostek pozostałych, w tym:", L"jin:J_I_B"),
      Row(L"– w których jednostka posiada zaangażowanie w kapitale", L"jin:J_I_B_1"),
      Row(L"Odsetki, w tym:", L"jin:J_II"),
      Row(L"– od jednostek powiązanych", L"jin:J_II_J"),
      Row(L"Zysk z tytułu rozchodu aktywów finansowych, w tym:", L"jin:J_III"),
      Row(L"– w jednostkach powiązanych", L"jin:J_III_J"),
      Row(L"Aktualizacja wartości aktywów finansowych", L"jin:J_IV"),
      Row(L"Inne", L"jin:J_V"),
      Row(L"Koszty finansowe", L"jin:K"),
      Row(L"Odsetki, w tym:", L"jin:K_I"),
      Row(L"– dla jednostek powiązanych", L"jin:K_I_J"),
      Row(L"Strata z tytułu rozchodu aktywów finansowych, w tym:", L"jin:K_II"),
      Row(L"– w jednostkach powiązanych", L"jin:K_II_J"),
      Row(L"Aktualizacja wartości aktywów finansowych", L"jin:K_III"),
      Row(L"Inne", L"jin:K_IV"),
      Row(L"Zysk (strata) brutto (I+J–K)", L"jin:L"),
      Row(L"Podatek dochodowy", L"jin:M"),
      Row(L"Pozostałe obowiązkowe zmniejszenia zysku (zwiększenia straty)", L"jin:N"),
      Row(L"Zysk (strata) netto (L–M–N)", L"jin:O"),
      // clang-format on
  };
  AppendUserRows(t, L"jin", 16);
  return t;
}

std::vector<PrintPositionDef> MakeRZiSPorInna() {
  std::vector<PrintPositionDef> t{
      // clang-format off
      Row(L"RZS porównawczy - Jednostka inna", L"tns:RZiS"),
      Row(L"Przychody netto ze sprzedaży i zrównane z nimi, w tym:", L"jin:A"),
      Row(L"– od jednostek powiązanych", L"jin:A_J"),
      Row(L"Przychody netto ze sprzedaży produktów", L"jin:A_I"),
      Row(L"Zmiana stanu produktów (zwiększenie – wartość dodatnia, zmniejszenie – wartość ujemna)", L"jin:A_II"),
      Row(L"Koszt wytworzenia produktów na własne potrzeby jednostki", L"jin:A_III"),
      Row(L"Przychody netto ze sprzedaży towarów i materiałów", L"jin:A_IV"),
      Row(L"Koszty działalności operacyjnej", L"jin:B"),
      Row(L"Amortyzacja", L"jin:B_I"),
      Row(L"Zużycie materiałów i energii", L"jin:B_II"),
      Row(L"Usługi obce", L"jin:B_III"),
      Row(L"Podatki i opłaty, w tym:", L"jin:B_IV"),
      Row(L"– podatek akcyzowy", L"jin:B_IV_1"),
      Row(L"Wynagrodzenia", L"jin:B_V"),
      Row(L"Ubezpieczenia społeczne i inne świadczenia, w tym:", L"jin:B_VI"),
      Row(L"– emerytalne", L"jin:B_VI_1"),
      Row(L"Pozostałe koszty rodzajowe", L"jin:B_VII"),
      Row(L"Wartość sprzedanych towarów i materiałów", L"jin:B_VIII"),
      Row(L"Zysk (strata) ze sprzedaży (A–B)", L"jin:C"),
      Row(L"Pozostałe przychody operacyjne", L"jin:D"),
      Row(L"Zysk z tytułu rozchodu niefinansowych aktywów trwałych", L"jin:D_I"),
      Row(L"Dotacje", L"jin:D_II"),
      Row(L"Aktualizacja wartości aktywów niefinansowych", L"jin:D_III"),
      Row(L"Inne przychody operacyjne", L"jin:D_IV"),
      Row(L"Pozostałe koszty operacyjne", L"jin:E"),
      Row(L"Strata z tytułu rozchodu niefinansowych aktywów trwałych", L"jin:E_I"),
      Row(L"Aktualizacja wartości aktywów niefinansowych", L"jin:E_II"),
      Row(L"Inne koszty operacyjne", L"jin:E_III"),
      Row(L"Zysk (strata) z działalności operacyjnej (C+D–E)", L"jin:F"),
      Row(L"Przychody finansowe", L"jin:G"),
      Row(L"Dywidendy i udziały w zyskach, w tym:", L"jin:G_I"),
      Row(L"Od jednostek powiązanych, w tym:", L"jin:G_I_A"),
      Row(L"– w których jednostka posiada zaangażowanie w kapitale", L"jin:G_I_A_1"),
      Row(L"Od jednostek pozostałych, w tym:", L"jin:G_I_B"),
      Row(L"– w których jednostka posiada zaangażowanie w kapitale", L"jin:G_I_B_1"),
      Row(L"Odsetki, w tym:", L"jin:G_II"),
      Row(L"– od jednostek powiązanych", L"jin:G_II_J"),
      Row(L"Zysk z tytułu rozchodu aktywów finansowych, w tym:", L"jin:G_III"),
      Row(L"– w jednostkach powiązanych", L"jin:G_III_J"),
      Row(L"Aktualizacja wartości aktywów finansowych", L"jin:G_IV"),
      Row(L"Inne", L"jin:G_V"),
      Row(L"Koszty finansowe", L"jin:H"),
      Row(L"Odsetki, w tym:", L"jin:H_I"),
      Row(L"– dla jednostek powiązanych", L"jin:H_I_J"),
      Row(L"Strata z tytułu rozchodu aktywów finansowych, w tym:", L"jin:H_II"),
      Row(L"– w jednostkach powiązanych", L"jin:H_II_J"),
      Row(L"Aktualizacja wartości aktywów finansowych", L"jin:H_III"),
      Row(L"Inne", L"jin:H_IV"),
      Row(L"Zysk (strata) brutto (F+G–H)", L"jin:I"),
      Row(L"Podatek dochodowy", L"jin:J"),
      Row(L"Pozostałe obowiązkowe zmniejszenia zysku (zwiększenia straty)", L"jin:K"),
      Row(L"Zysk (strata) netto (I–J–K)", L"jin:L"),
      // clang-format on
  };
  AppendUserRows(t, L"jin", 13);
  return t;
}

std::vector<PrintPositionDef> MakeRZiSKalkMala() {
  std::vector<PrintPositionDef> t{
      // clang-format off
      Row(L"RZS kalkulacyjny - Jednostka mała", L"tns:RZiSJednostkaMala"),
      Row(L"Przychody netto ze sprzedaży produktów, towarów i materiałów", L"jma:A"),
      Row(L"Koszty sprzedanych produktów, towarów i materiałów", L"jma:B"),
      Row(L"Koszty sprzedaży", L"jma:C"),
      Row(L"Koszty ogólnego zarządu", L"jma:D"),
      Row(L"Zysk (strata) ze sprzedaży (A - B - C - D)", L"jma:E"),
      Row(L"Pozostałe przychody operacyjne, w tym:", L"jma:F"),
      Row(L"– aktualizacja wartości aktywów niefinansowych", L"jma:F_1"),
      Row(L"Pozostałe koszty operacyjne, w tym:", L"jma:G"),
      Row(L"– aktualizacja wartości aktywów niefinansowych", L"jma:G_1"),
      Row(L"Przychody finansowe, w tym:", L"jma:H"),
      Row(L"Dywidendy i udziały w zyskach od jednostek, w których jednostka posiada zaangażowanie w kapitale, w tym:", L"jma:H_I"),
      Row(L"– od jednostek powiązanych, w których jednostka posiada zaangażowanie w kapitale", L"jma:H_I_1"),
      Row(L"Odsetki, w tym:", L"jma:H_II"),
      Row(L"– od jednostek powiązanych", L"jma:H_II_1"),
      Row(L"Zysk z tytułu rozchodu aktywów finansowych, w tym:", L"jma:H_III"),
      Row(L"– w jednostkach powiązanych", L"jma:H_III_1"),
      Row(L"Aktualizacja wartości aktywów finansowych", L"jma:H_IV"),
      Row(L"Koszty finansowe, w tym:", L"jma:I"),
      Row(L"Odsetki, w tym:", L"jma:I_I"),
      Row(L"– dla jednostek powiązanych", L"jma:I_I_1"),
      Row(L"Strata z tytułu rozchodu aktywów finansowych, w tym:", L"jma:I_II"),
      Row(L"– w jednostkach powiązanych", L"jma:I_II_1"),
      Row(L"Aktualizacja wartości aktywów finansowych", L"jma:I_III"),
      Row(L"Zysk (strata) brutto (E + F - G + H - I)", L"jma:J"),
      Row(L"Podatek dochodowy", L"jma:K"),
      Row(L"Zysk (strata) netto (J - K)", L"jma:L"),
      // clang-format on
  };
  AppendUserRows(t, L"jma", 13);
  return t;
}

std::vector<PrintPositionDef> MakeRZiSPorMala() {
  std::vector<PrintPositionDef> t{
      // clang-format off
      Row(L"RZS porównawczy - Jednostka mała", L"tns:RZiSJednostkaMala"),
      Row(L"Przychody netto ze sprzedaży i zrównane z nimi", L"jma:A"),
      Row(L"Przychody netto ze sprzedaży", L"jma:A_I"),
      Row(L"Zmiana stanu produktów (zwiększenie – wartość dodatnia, zmniejszenie – wartość ujemna)", L"jma:A_II"),
      Row(L"Koszt wytworzenia produktów na własne potrzeby jednostki", L"jma:A_III"),
      Row(L"Koszty działalności operacyjnej", L"jma:B"),
      Row(L"Amortyzacja", L"jma:B_I"),
      Row(L"Zużycie materiałów i energii", L"jma:B_II"),
      Row(L"Usługi obce", L"jma:B_III"),
      Row(L"Wynagrodzenia", L"jma:B_IV"),
      Row(L"Ubezpieczenia społeczne i inne świadczenia, w tym:", L"jma:B_V"),
      Row(L"– emerytalne", L"jma:B_V_1"),
      Row(L"Pozostałe koszty, w tym:", L"jma:B_VI"),
      Row(L"– wartość sprzedanych towarów i materiałów", L"jma:B_VI_1"),
      Row(L"Zysk (strata) ze sprzedaży (A - B)", L"jma:C"),
      Row(L"Pozostałe przychody operacyjne, w tym:", L"jma:D"),
      Row(L"– aktualizacja wartości aktywów niefinansowych", L"jma:D_1"),
      Row(L"Pozostałe koszty operacyjne, w tym:", L"jma:E"),
      Row(L"– aktualizacja wartości aktywów niefinansowych", L"jma:E_1"),
      Row(L"Przychody finansowe, w tym:", L"jma:F"),
      Row(L"Dywidendy i udziały w zyskach od jednostek, w których jednostka posiada zaangażowanie w kapitale, w tym:", L"jma:F_I"),
      Row(L"– od jednostek powiązanych, w których jednostka posiada zaangażowanie w kapitale", L"jma:F_I_1"),
      Row(L"Odsetki, w tym:", L"jma:F_II"),
      Row(L"– od jednostek powiązanych", L"jma:F_II_1"),
      Row(L"Zysk z tytułu rozchodu aktywów finansowych, w tym:", L"jma:F_III"),
      Row(L"– w jednostkach powiązanych", L"jma:F_III_1"),
      Row(L"Aktualizacja wartości aktywów finansowych", L"jma:F_IV"),
      Row(L"Koszty finansowe, w tym:", L"jma:G"),
      Row(L"Odsetki, w tym:", L"jma:G_I"),
      Row(L"– dla jednostek powiązanych", L"jma:G_I_1"),
      Row(L"Strata z tytułu rozchodu aktywów finansowych, w tym:", L"jma:G_II"),
      Row(L"– w jednostkach powiązanych", L"jma:G_II_1"),
      Row(L"Aktualizacja wartości aktywów finansowych", L"jma:G_III"),
      Row(L"Zysk (strata) brutto (C + D - E + F - G)", L"jma:H"),
      Row(L"Podatek dochodowy", L"jma:I"),
      Row(L"Zysk (strata) netto (H - I)", L"jma:J"),
      // clang-format on
  };
  AppendUserRows(t, L"jma", 11);
  return t;
}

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
  AppendUserRows(t, L"jmi", 7);
  return t;
}

std::vector<PrintPositionDef> MakeRZiSOp() {
  std::vector<PrintPositionDef> t{
      // clang-format off
      Row(L"RZS - Jednostka organizacji pozarządowych", L"tns:RZiSJednostkaOp"),
      Row(L"Przychody z działalności statutowej", L"jop:A"),
      Row(L"Przychody z nieodpłatnej działalności pożytku publicznego", L"jop:A_I"),
      Row(L"Przychody z odpłatnej działalności pożytku publicznego", L"jop:A_II"),
      Row(L"Przychody z pozostałej działalności statutowej", L"jop:A_III"),
      Row(L"Koszty działalności statutowej", L"jop:B"),
      Row(L"Koszty nieodpłatnej działalności pożytku publicznego", L"jop:B_I"),
      Row(L"Koszty odpłatnej działalności pożytku publicznego", L"jop:B_II"),
      Row(L"Koszty pozostałej działalności statutowej", L"jop:B_III"),
      Row(L"Zysk (strata) z działalności statutowej (A - B)", L"jop:C"),
      Row(L"Przychody z działalności gospodarczej", L"jop:D"),
      Row(L"Koszty działalności gospodarczej", L"jop:E"),
      Row(L"Zysk (strata) z działalności gospodarczej (D - E)", L"jop:F"),
      Row(L"Koszty ogólnego zarządu", L"jop:G"),
      Row(L"Zysk (strata) z działalności operacyjnej (C + F - G)", L"jop:H"),
      Row(L"Pozostałe przychody operacyjne", L"jop:I"),
      Row(L"Pozostałe koszty operacyjne", L"jop:J"),
      Row(L"Przychody finansowe", L"jop:K"),
      Row(L"Koszty finansowe", L"jop:L"),
      Row(L"Zysk (strata) brutto (H + I - J + K - L)", L"jop:M"),
      Row(L"Podatek dochodowy", L"jop:N"),
      Row(L"Zysk (strata) netto (M - N)", L"jop:O"),
      // clang-format on
  };
  AppendUserRows(t, L"jop", 16);
  return t;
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
const std::vector<PrintPositionDef>& PrintPositionsRZiSMikro() {
  static const std::vector<PrintPositionDef> t = MakeRZiSMikro();
  return t;
}
const std::vector<PrintPositionDef>& PrintPositionsRZiSOp() {
  static const std::vector<PrintPositionDef> t = MakeRZiSOp();
  return t;
}
