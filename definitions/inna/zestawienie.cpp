// Statement of changes in equity of the Jednostka inna kind, schema 1-0E (structure type
// ZestZmianWKapitaleJednostkaInna). Ids are a contract with the host's source data: never renumber.
#include <string>

#include "definitions/inna/inna.h"
#include "definitions/inna/pozycje.h"

namespace {
using inna::AppendUserRows;
using inna::Pos;

// The root is named after the complex type (no element of that name exists) and labelled with the
// type's documentation. jin:IA_4_1 has no user place after its last child, as in the schema.
std::vector<XmlDefPozycja> MakeZestZmian() {
  std::vector<XmlDefPozycja> t{
      Pos(0, L"Zestawienie zmian w kapitale (funduszu) własnym jednostki innej", L"jin:ZestZmianWKapitaleJednostkaInna",
          true, {1002, 1, 1003, 4, 1004, 54, 1005, 55, 1006}),
      Pos(1, L"Kapitał (fundusz) własny na początek okresu (BO)", L"jin:I", true, {1002, 2, 1003, 3, 1004}),
      Pos(2, L"– zmiany przyjętych zasad (polityki) rachunkowości", L"jin:I_1", false, {1001}),
      Pos(3, L"– korekty błędów", L"jin:I_2", false, {1001}),
      Pos(4, L"Kapitał (fundusz) własny na początek okresu (BO), po korektach", L"jin:IA", false,
          {1002, 5, 1003, 12, 1004, 21, 1005, 27, 1006, 32, 1007, 50, 1008}),
      Pos(5, L"Kapitał (fundusz) podstawowy na początek okresu", L"jin:IA_1", false, {1002, 6, 1003, 11, 1004}),
      Pos(6, L"Zmiany kapitału (funduszu) podstawowego", L"jin:IA_1_1", false, {1002, 7, 1003, 9, 1004}),
      Pos(7, L"zwiększenie (z tytułu)", L"jin:IA_1_1_A", false, {1002, 8, 1003}),
      Pos(8, L"– wydania udziałów (emisji akcji)", L"jin:IA_1_1_A_1", false, {1001}),
      Pos(9, L"zmniejszenie (z tytułu)", L"jin:IA_1_1_B", false, {1002, 10, 1003}),
      Pos(10, L"– umorzenia udziałów (akcji)", L"jin:IA_1_1_B_1", false, {1001}),
      Pos(11, L"Kapitał (fundusz) podstawowy na koniec okresu", L"jin:IA_1_2", false, {1001}),
      Pos(12, L"Kapitał (fundusz) zapasowy na początek okresu", L"jin:IA_2", false, {1002, 13, 1003, 20, 1004}),
      Pos(13, L"Zmiany kapitału (funduszu) zapasowego", L"jin:IA_2_1", false, {1002, 14, 1003, 18, 1004}),
      Pos(14, L"zwiększenie (z tytułu)", L"jin:IA_2_1_A", false, {1002, 15, 1003, 16, 1004, 17, 1005}),
      Pos(15, L"– emisji akcji powyżej wartości nominalnej", L"jin:IA_2_1_A_1", false, {1001}),
      Pos(16, L"– podziału zysku (ustawowo)", L"jin:IA_2_1_A_2", false, {1001}),
      Pos(17, L"– podziału zysku (ponad wymaganą ustawowo minimalną wartość)", L"jin:IA_2_1_A_3", false, {1001}),
      Pos(18, L"zmniejszenie (z tytułu)", L"jin:IA_2_1_B", false, {1002, 19, 1003}),
      Pos(19, L"– pokrycia straty", L"jin:IA_2_1_B_1", false, {1001}),
      Pos(20, L"Stan kapitału (funduszu) zapasowego na koniec okresu", L"jin:IA_2_2", false, {1001}),
      Pos(21,
          L"Kapitał (fundusz) z aktualizacji wyceny na początek okresu – zmiany przyjętych zasad (polityki) "
          L"rachunkowości",
          L"jin:IA_3", false, {1002, 22, 1003, 26, 1004}),
      Pos(22, L"Zmiany kapitału (funduszu) z aktualizacji wyceny", L"jin:IA_3_1", false, {1002, 23, 1003, 24, 1004}),
      Pos(23, L"zwiększenie (z tytułu)", L"jin:IA_3_1_A", false, {1001}),
      Pos(24, L"zmniejszenie (z tytułu)", L"jin:IA_3_1_B", false, {1002, 25, 1003}),
      Pos(25, L"– zbycia środków trwałych", L"jin:IA_3_1_B_1", false, {1001}),
      Pos(26, L"Kapitał (fundusz) z aktualizacji wyceny na koniec okresu", L"jin:IA_3_2", false, {1001}),
      Pos(27, L"Pozostałe kapitały (fundusze) rezerwowe na początek okresu", L"jin:IA_4", false,
          {1002, 28, 1003, 31, 1004}),
      Pos(28, L"Zmiany pozostałych kapitałów (funduszy) rezerwowych", L"jin:IA_4_1", false, {1002, 29, 1003, 30}),
      Pos(29, L"zwiększenie (z tytułu)", L"jin:IA_4_1_A", false, {1001}),
      Pos(30, L"zmniejszenie (z tytułu)", L"jin:IA_4_1_B", false, {1001}),
      Pos(31, L"Pozostałe kapitały (fundusze) rezerwowe na koniec okresu", L"jin:IA_4_2", false, {1001}),
      Pos(32, L"Zysk (strata) z lat ubiegłych na początek okresu", L"jin:IA_5", false,
          {1002, 33, 1003, 36, 1004, 40, 1005, 41, 1006, 44, 1007, 48, 1008, 49, 1009}),
      Pos(33, L"Zysk z lat ubiegłych na początek okresu", L"jin:IA_5_1", false, {1002, 34, 1003, 35, 1004}),
      Pos(34, L"– zmiany przyjętych zasad (polityki) rachunkowości", L"jin:IA_5_1_1", false, {1001}),
      Pos(35, L"– korekty błędów", L"jin:IA_5_1_2", false, {1001}),
      Pos(36, L"Zysk z lat ubiegłych na początek okresu, po korektach", L"jin:IA_5_2", false,
          {1002, 37, 1003, 39, 1004}),
      Pos(37, L"zwiększenie (z tytułu)", L"jin:IA_5_2_A", false, {1002, 38, 1003}),
      Pos(38, L"– podziału zysku z lat ubiegłych", L"jin:IA_5_2_A_1", false, {1001}),
      Pos(39, L"zmniejszenie (z tytułu)", L"jin:IA_5_2_B", false, {1001}),
      Pos(40, L"Zysk z lat ubiegłych na koniec okresu", L"jin:IA_5_3", false, {1001}),
      Pos(41, L"Strata z lat ubiegłych na początek okresu", L"jin:IA_5_4", false, {1002, 42, 1003, 43, 1004}),
      Pos(42, L"– zmiany przyjętych zasad (polityki) rachunkowości", L"jin:IA_5_4_1", false, {1001}),
      Pos(43, L"– korekty błędów", L"jin:IA_5_4_2", false, {1001}),
      Pos(44, L"Strata z lat ubiegłych na początek okresu, po korektach", L"jin:IA_5_5", false,
          {1002, 45, 1003, 47, 1004}),
      Pos(45, L"zwiększenie (z tytułu)", L"jin:IA_5_5_A", false, {1002, 46, 1003}),
      Pos(46, L"– przeniesienia straty z lat ubiegłych do pokrycia", L"jin:IA_5_5_A_1", false, {1001}),
      Pos(47, L"zmniejszenie (z tytułu)", L"jin:IA_5_5_B", false, {1001}),
      Pos(48, L"Strata z lat ubiegłych na koniec okresu", L"jin:IA_5_6", false, {1001}),
      Pos(49, L"Zysk (strata) z lat ubiegłych na koniec okresu", L"jin:IA_5_7", false, {1001}),
      Pos(50, L"Wynik netto", L"jin:IA_6", false, {1002, 51, 1003, 52, 1004, 53, 1005}),
      Pos(51, L"zysk netto", L"jin:IA_6_A", false, {1001}),
      Pos(52, L"strata netto", L"jin:IA_6_B", false, {1001}),
      Pos(53, L"odpisy z zysku", L"jin:IA_6_C", false, {1001}),
      Pos(54, L"Kapitał (fundusz) własny na koniec okresu (BZ)", L"jin:II", true, {1001}),
      Pos(55, L"Kapitał (fundusz) własny, po uwzględnieniu proponowanego podziału zysku (pokrycia straty)", L"jin:III",
          true, {1001}),
  };
  AppendUserRows(t, 8);
  return t;
}
}  // namespace

const std::vector<XmlDefPozycja>& ZestZmianWKapitaleJednostkaInna() {
  static const std::vector<XmlDefPozycja> tree = MakeZestZmian();
  return tree;
}

const XmlDefTabela& TabelaZestZmianWKapitaleJednostkaInna() {
  static const XmlDefTabela t{ZestZmianWKapitaleJednostkaInna(), KolumnyKwot()};
  return t;
}

// A single record: the part element is itself the grid.
const std::vector<XmlDef>& RootZestZmianWKapitaleJednostkaInna() {
  static const std::vector<XmlDef> root{XmlDef(1, 26237, 26001, 0, 1, ESF_SRC_AMOUNTS, L"tns:ZestZmianWKapitale", L"",
                                               true, L"", L"", L"", &TabelaZestZmianWKapitaleJednostkaInna(), "")};
  return root;
}
