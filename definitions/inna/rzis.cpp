// Profit and loss account of the Jednostka inna kind, schema 1-0E: the two variants of the structure
// type RZiSJednostkaInna. The type is numbered as a whole (RZiSKalk itself is 1, RZiSPor itself 47), so
// the by-nature tree starts at 48; these ids are a contract with the host's source data.
#include <string>

#include "definitions/inna/inna.h"
#include "definitions/inna/pozycje.h"

namespace {
using inna::AppendUserRows;
using inna::Pos;

// The roots carry the variant's bare name as element and label; everything else follows the schema.
std::vector<XmlDefPozycja> MakeRZiSKalk() {
  std::vector<XmlDefPozycja> t{
      Pos(0, L"RZiSKalk", L"RZiSKalk", true,
          {1002, 2,  1003, 6,  1004, 10, 1005, 11, 1006, 12, 1007, 13, 1008, 14, 1009, 19,
           1010, 23, 1011, 24, 1012, 36, 1013, 43, 1014, 44, 1015, 45, 1016, 46, 1017}),
      Pos(2, L"Przychody netto ze sprzedaży produktów, towarów i materiałów, w tym:", L"jin:A", false,
          {1002, 3, 1003, 4, 1004, 5, 1005}),
      Pos(3, L"– od jednostek powiązanych", L"jin:A_J", false, {1001}),
      Pos(4, L"Przychody netto ze sprzedaży produktów", L"jin:A_I", false, {1001}),
      Pos(5, L"Przychody netto ze sprzedaży towarów i materiałów", L"jin:A_II", false, {1001}),
      Pos(6, L"Koszty sprzedanych produktów, towarów i materiałów, w tym:", L"jin:B", false,
          {1002, 7, 1003, 8, 1004, 9, 1005}),
      Pos(7, L"– jednostkom powiązanym", L"jin:B_J", false, {1001}),
      Pos(8, L"Koszt wytworzenia sprzedanych produktów", L"jin:B_I", false, {1001}),
      Pos(9, L"Wartość sprzedanych towarów i materiałów", L"jin:B_II", false, {1001}),
      Pos(10, L"Zysk (strata) brutto ze sprzedaży (A–B)", L"jin:C", false, {1001}),
      Pos(11, L"Koszty sprzedaży", L"jin:D", false, {1001}),
      Pos(12, L"Koszty ogólnego zarządu", L"jin:E", false, {1001}),
      Pos(13, L"Zysk (strata) ze sprzedaży (C–D–E)", L"jin:F", false, {1001}),
      Pos(14, L"Pozostałe przychody operacyjne", L"jin:G", false, {1002, 15, 1003, 16, 1004, 17, 1005, 18, 1006}),
      Pos(15, L"Zysk z tytułu rozchodu niefinansowych aktywów trwałych", L"jin:G_I", false, {1001}),
      Pos(16, L"Dotacje", L"jin:G_II", false, {1001}),
      Pos(17, L"Aktualizacja wartości aktywów niefinansowych", L"jin:G_III", false, {1001}),
      Pos(18, L"Inne przychody operacyjne", L"jin:G_IV", false, {1001}),
      Pos(19, L"Pozostałe koszty operacyjne", L"jin:H", false, {1002, 20, 1003, 21, 1004, 22, 1005}),
      Pos(20, L"Strata z tytułu rozchodu niefinansowych aktywów trwałych", L"jin:H_I", false, {1001}),
      Pos(21, L"Aktualizacja wartości aktywów niefinansowych", L"jin:H_II", false, {1001}),
      Pos(22, L"Inne koszty operacyjne", L"jin:H_III", false, {1001}),
      Pos(23, L"Zysk (strata) z działalności operacyjnej (F+G–H)", L"jin:I", false, {1001}),
      Pos(24, L"Przychody finansowe", L"jin:J", false, {1002, 25, 1003, 30, 1004, 32, 1005, 34, 1006, 35, 1007}),
      Pos(25, L"Dywidendy i udziały w zyskach, w tym:", L"jin:J_I", false, {1002, 26, 1003, 28, 1004}),
      Pos(26, L"od jednostek powiązanych, w tym:", L"jin:J_I_A", false, {1002, 27, 1003}),
      Pos(27, L"– w których jednostka posiada zaangażowanie w kapitale", L"jin:J_I_A_1", false, {1001}),
      Pos(28, L"od jednostek pozostałych, w tym:", L"jin:J_I_B", false, {1002, 29, 1003}),
      Pos(29, L"– w których jednostka posiada zaangażowanie w kapitale", L"jin:J_I_B_1", false, {1001}),
      Pos(30, L"Odsetki, w tym:", L"jin:J_II", false, {1002, 31, 1003}),
      Pos(31, L"– od jednostek powiązanych", L"jin:J_II_J", false, {1001}),
      Pos(32, L"Zysk z tytułu rozchodu aktywów finansowych, w tym:", L"jin:J_III", false, {1002, 33, 1003}),
      Pos(33, L"– w jednostkach powiązanych", L"jin:J_III_J", false, {1001}),
      Pos(34, L"Aktualizacja wartości aktywów finansowych", L"jin:J_IV", false, {1001}),
      Pos(35, L"Inne", L"jin:J_V", false, {1001}),
      Pos(36, L"Koszty finansowe", L"jin:K", false, {1002, 37, 1003, 39, 1004, 41, 1005, 42, 1006}),
      Pos(37, L"Odsetki, w tym:", L"jin:K_I", false, {1002, 38, 1003}),
      Pos(38, L"– dla jednostek powiązanych", L"jin:K_I_J", false, {1001}),
      Pos(39, L"Strata z tytułu rozchodu aktywów finansowych, w tym:", L"jin:K_II", false, {1002, 40, 1003}),
      Pos(40, L"– w jednostkach powiązanych", L"jin:K_II_J", false, {1001}),
      Pos(41, L"Aktualizacja wartości aktywów finansowych", L"jin:K_III", false, {1001}),
      Pos(42, L"Inne", L"jin:K_IV", false, {1001}),
      Pos(43, L"Zysk (strata) brutto (I+J–K)", L"jin:L", true, {1001}),
      Pos(44, L"Podatek dochodowy", L"jin:M", false, {1001}),
      Pos(45, L"Pozostałe obowiązkowe zmniejszenia zysku (zwiększenia straty)", L"jin:N", false, {1001}),
      Pos(46, L"Zysk (strata) netto (L–M–N)", L"jin:O", true, {1001}),
  };
  AppendUserRows(t, 16);
  return t;
}

std::vector<XmlDefPozycja> MakeRZiSPor() {
  std::vector<XmlDefPozycja> t{
      Pos(0, L"RZiSPor", L"RZiSPor", true, {1002, 48,   1003, 54,   1004, 65,   1005, 66,   1006, 71,   1007, 75,  1008,
                                            76,   1009, 88,   1010, 95,   1011, 96,   1012, 97,   1013, 98,   1014}),
      Pos(48, L"Przychody netto ze sprzedaży i zrównane z nimi, w tym:", L"jin:A", false,
          {1002, 49, 1003, 50, 1004, 51, 1005, 52, 1006, 53, 1007}),
      Pos(49, L"– od jednostek powiązanych", L"jin:A_J", false, {1001}),
      Pos(50, L"Przychody netto ze sprzedaży produktów", L"jin:A_I", false, {1001}),
      Pos(51, L"Zmiana stanu produktów (zwiększenie – wartość dodatnia, zmniejszenie – wartość ujemna)", L"jin:A_II",
          false, {1001}),
      Pos(52, L"Koszt wytworzenia produktów na własne potrzeby jednostki", L"jin:A_III", false, {1001}),
      Pos(53, L"Przychody netto ze sprzedaży towarów i materiałów", L"jin:A_IV", false, {1001}),
      Pos(54, L"Koszty działalności operacyjnej", L"jin:B", false,
          {1002, 55, 1003, 56, 1004, 57, 1005, 58, 1006, 60, 1007, 61, 1008, 63, 1009, 64, 1010}),
      Pos(55, L"Amortyzacja", L"jin:B_I", false, {1001}),
      Pos(56, L"Zużycie materiałów i energii", L"jin:B_II", false, {1001}),
      Pos(57, L"Usługi obce", L"jin:B_III", false, {1001}),
      Pos(58, L"Podatki i opłaty, w tym:", L"jin:B_IV", false, {1002, 59, 1003}),
      Pos(59, L"– podatek akcyzowy", L"jin:B_IV_1", false, {1001}),
      Pos(60, L"Wynagrodzenia", L"jin:B_V", false, {1001}),
      Pos(61, L"Ubezpieczenia społeczne i inne świadczenia, w tym:", L"jin:B_VI", false, {1002, 62, 1003}),
      Pos(62, L"– emerytalne", L"jin:B_VI_1", false, {1001}),
      Pos(63, L"Pozostałe koszty rodzajowe", L"jin:B_VII", false, {1001}),
      Pos(64, L"Wartość sprzedanych towarów i materiałów", L"jin:B_VIII", false, {1001}),
      Pos(65, L"Zysk (strata) ze sprzedaży (A–B)", L"jin:C", false, {1001}),
      Pos(66, L"Pozostałe przychody operacyjne", L"jin:D", false, {1002, 67, 1003, 68, 1004, 69, 1005, 70, 1006}),
      Pos(67, L"Zysk z tytułu rozchodu niefinansowych aktywów trwałych", L"jin:D_I", false, {1001}),
      Pos(68, L"Dotacje", L"jin:D_II", false, {1001}),
      Pos(69, L"Aktualizacja wartości aktywów niefinansowych", L"jin:D_III", false, {1001}),
      Pos(70, L"Inne przychody operacyjne", L"jin:D_IV", false, {1001}),
      Pos(71, L"Pozostałe koszty operacyjne", L"jin:E", false, {1002, 72, 1003, 73, 1004, 74, 1005}),
      Pos(72, L"Strata z tytułu rozchodu niefinansowych aktywów trwałych", L"jin:E_I", false, {1001}),
      Pos(73, L"Aktualizacja wartości aktywów niefinansowych", L"jin:E_II", false, {1001}),
      Pos(74, L"Inne koszty operacyjne", L"jin:E_III", false, {1001}),
      Pos(75, L"Zysk (strata) z działalności operacyjnej (C+D–E)", L"jin:F", false, {1001}),
      Pos(76, L"Przychody finansowe", L"jin:G", false, {1002, 77, 1003, 82, 1004, 84, 1005, 86, 1006, 87, 1007}),
      Pos(77, L"Dywidendy i udziały w zyskach, w tym:", L"jin:G_I", false, {1002, 78, 1003, 80, 1004}),
      Pos(78, L"Od jednostek powiązanych, w tym:", L"jin:G_I_A", false, {1002, 79, 1003}),
      Pos(79, L"– w których jednostka posiada zaangażowanie w kapitale", L"jin:G_I_A_1", false, {1001}),
      Pos(80, L"Od jednostek pozostałych, w tym:", L"jin:G_I_B", false, {1002, 81, 1003}),
      Pos(81, L"– w których jednostka posiada zaangażowanie w kapitale", L"jin:G_I_B_1", false, {1001}),
      Pos(82, L"Odsetki, w tym:", L"jin:G_II", false, {1002, 83, 1003}),
      Pos(83, L"– od jednostek powiązanych", L"jin:G_II_J", false, {1001}),
      Pos(84, L"Zysk z tytułu rozchodu aktywów finansowych, w tym:", L"jin:G_III", false, {1002, 85, 1003}),
      Pos(85, L"– w jednostkach powiązanych", L"jin:G_III_J", false, {1001}),
      Pos(86, L"Aktualizacja wartości aktywów finansowych", L"jin:G_IV", false, {1001}),
      Pos(87, L"Inne", L"jin:G_V", false, {1001}),
      Pos(88, L"Koszty finansowe", L"jin:H", false, {1002, 89, 1003, 91, 1004, 93, 1005, 94, 1006}),
      Pos(89, L"Odsetki, w tym:", L"jin:H_I", false, {1002, 90, 1003}),
      Pos(90, L"– dla jednostek powiązanych", L"jin:H_I_J", false, {1001}),
      Pos(91, L"Strata z tytułu rozchodu aktywów finansowych, w tym:", L"jin:H_II", false, {1002, 92, 1003}),
      Pos(92, L"– w jednostkach powiązanych", L"jin:H_II_J", false, {1001}),
      Pos(93, L"Aktualizacja wartości aktywów finansowych", L"jin:H_III", false, {1001}),
      Pos(94, L"Inne", L"jin:H_IV", false, {1001}),
      Pos(95, L"Zysk (strata) brutto (F+G–H)", L"jin:I", true, {1001}),
      Pos(96, L"Podatek dochodowy", L"jin:J", false, {1001}),
      Pos(97, L"Pozostałe obowiązkowe zmniejszenia zysku (zwiększenia straty)", L"jin:K", false, {1001}),
      Pos(98, L"Zysk (strata) netto (I–J–K)", L"jin:L", true, {1001}),
  };
  AppendUserRows(t, 13);
  return t;
}

// "tns:RZiS" holding the variant's grid element.
std::vector<XmlDef> MakeRoot(const wchar_t* variant, const XmlDefTabela& table) {
  return {
      XmlDef(1, 0, 0, 0, 1, ESF_SRC_TYPED, L"tns:RZiS", L"", true, L"", L"", L"", nullptr, ""),
      XmlDef(2, 26237, 26001, 0, 1, ESF_SRC_AMOUNTS, variant, L"", true, L"", L"", L"", &table, ""),
  };
}
}  // namespace

const std::vector<XmlDefPozycja>& RZiSKalkJednostkaInna() {
  static const std::vector<XmlDefPozycja> tree = MakeRZiSKalk();
  return tree;
}
const std::vector<XmlDefPozycja>& RZiSPorJednostkaInna() {
  static const std::vector<XmlDefPozycja> tree = MakeRZiSPor();
  return tree;
}

const XmlDefTabela& TabelaRZiSKalkJednostkaInna() {
  static const XmlDefTabela t{RZiSKalkJednostkaInna(), KolumnyKwot()};
  return t;
}
const XmlDefTabela& TabelaRZiSPorJednostkaInna() {
  static const XmlDefTabela t{RZiSPorJednostkaInna(), KolumnyKwot()};
  return t;
}

const std::vector<XmlDef>& RootRZiSKalkJednostkaInna() {
  static const std::vector<XmlDef> root = MakeRoot(L"jin:RZiSKalk", TabelaRZiSKalkJednostkaInna());
  return root;
}
const std::vector<XmlDef>& RootRZiSPorJednostkaInna() {
  static const std::vector<XmlDef> root = MakeRoot(L"jin:RZiSPor", TabelaRZiSPorJednostkaInna());
  return root;
}
