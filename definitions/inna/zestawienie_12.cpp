// Statement of changes in equity of a Jednostka inna statement, schema 1-2.
//
// The position tree follows the structure schema's type ZestZmianWKapitaleJednostkaInna; its root stands
// for that type (element and label from the type, not from an element of the schema). The part's element
// is itself the grid node. Ids are fixed: host data name positions by them.
#include "definitions/inna/inna.h"
#include "definitions/pozycje.h"
#include "platform/com/com.h"

namespace {
constexpr int32_t kPageGrid = 26237;  // position grid page
constexpr int32_t kGrid = 26001;
}  // namespace

const std::vector<XmlDefPozycja>& ZestZmianWKapitaleJednostkaInna12() {
  using namespace pozycje;
  static const std::vector<XmlDefPozycja> v = {
      Pozycja(0, L"Zestawienie zmian w kapitale (funduszu) własnym jednostki innej",
              L"jin:ZestZmianWKapitaleJednostkaInna", true, true, {1002, 1, 1003, 4, 1004, 54, 1005, 55, 1006}),
      Pozycja(1, L"Kapitał (fundusz) własny na początek okresu (BO)", L"jin:I", true, true, {1002, 2, 1003, 3, 1004}),
      Pozycja(2, L"– zmiany przyjętych zasad (polityki) rachunkowości", L"jin:I_1", false, true, {1001}),
      Pozycja(3, L"– korekty błędów", L"jin:I_2", false, true, {1001}),
      Pozycja(4, L"Kapitał (fundusz) własny na początek okresu (BO), po korektach", L"jin:IA", false, true,
              {1002, 5, 1003, 12, 1004, 21, 1005, 27, 1006, 32, 1007, 50, 1008}),
      Pozycja(5, L"Kapitał (fundusz) podstawowy na początek okresu", L"jin:IA_1", false, true,
              {1002, 6, 1003, 11, 1004}),
      Pozycja(6, L"Zmiany kapitału (funduszu) podstawowego", L"jin:IA_1_1", false, true, {1002, 7, 1003, 9, 1004}),
      Pozycja(7, L"zwiększenie (z tytułu)", L"jin:IA_1_1_A", false, true, {1002, 8, 1003}),
      Pozycja(8, L"– wydania udziałów (emisji akcji)", L"jin:IA_1_1_A_1", false, true, {1001}),
      Pozycja(9, L"zmniejszenie (z tytułu)", L"jin:IA_1_1_B", false, true, {1002, 10, 1003}),
      Pozycja(10, L"– umorzenia udziałów (akcji)", L"jin:IA_1_1_B_1", false, true, {1001}),
      Pozycja(11, L"Kapitał (fundusz) podstawowy na koniec okresu", L"jin:IA_1_2", false, true, {1001}),
      Pozycja(12, L"Kapitał (fundusz) zapasowy na początek okresu", L"jin:IA_2", false, true,
              {1002, 13, 1003, 20, 1004}),
      Pozycja(13, L"Zmiany kapitału (funduszu) zapasowego", L"jin:IA_2_1", false, true, {1002, 14, 1003, 18, 1004}),
      Pozycja(14, L"zwiększenie (z tytułu)", L"jin:IA_2_1_A", false, true, {1002, 15, 1003, 16, 1004, 17, 1005}),
      Pozycja(15, L"– emisji akcji powyżej wartości nominalnej", L"jin:IA_2_1_A_1", false, true, {1001}),
      Pozycja(16, L"– podziału zysku (ustawowo)", L"jin:IA_2_1_A_2", false, true, {1001}),
      Pozycja(17, L"– podziału zysku (ponad wymaganą ustawowo minimalną wartość)", L"jin:IA_2_1_A_3", false, true,
              {1001}),
      Pozycja(18, L"zmniejszenie (z tytułu)", L"jin:IA_2_1_B", false, true, {1002, 19, 1003}),
      Pozycja(19, L"– pokrycia straty", L"jin:IA_2_1_B_1", false, true, {1001}),
      Pozycja(20, L"Stan kapitału (funduszu) zapasowego na koniec okresu", L"jin:IA_2_2", false, true, {1001}),
      Pozycja(21,
              L"Kapitał (fundusz) z aktualizacji wyceny na początek okresu – zmiany przyjętych zasad (polityki) "
              L"rachunkowości",
              L"jin:IA_3", false, true, {1002, 22, 1003, 26, 1004}),
      Pozycja(22, L"Zmiany kapitału (funduszu) z aktualizacji wyceny", L"jin:IA_3_1", false, true,
              {1002, 23, 1003, 24, 1004}),
      Pozycja(23, L"zwiększenie (z tytułu)", L"jin:IA_3_1_A", false, true, {1001}),
      Pozycja(24, L"zmniejszenie (z tytułu)", L"jin:IA_3_1_B", false, true, {1002, 25, 1003}),
      Pozycja(25, L"– zbycia środków trwałych", L"jin:IA_3_1_B_1", false, true, {1001}),
      Pozycja(26, L"Kapitał (fundusz) z aktualizacji wyceny na koniec okresu", L"jin:IA_3_2", false, true, {1001}),
      Pozycja(27, L"Pozostałe kapitały (fundusze) rezerwowe na początek okresu", L"jin:IA_4", false, true,
              {1002, 28, 1003, 31, 1004}),
      Pozycja(28, L"Zmiany pozostałych kapitałów (funduszy) rezerwowych", L"jin:IA_4_1", false, true,
              {1002, 29, 1003, 30}),
      Pozycja(29, L"zwiększenie (z tytułu)", L"jin:IA_4_1_A", false, true, {1001}),
      Pozycja(30, L"zmniejszenie (z tytułu)", L"jin:IA_4_1_B", false, true, {1001}),
      Pozycja(31, L"Pozostałe kapitały (fundusze) rezerwowe na koniec okresu", L"jin:IA_4_2", false, true, {1001}),
      Pozycja(32, L"Zysk (strata) z lat ubiegłych na początek okresu", L"jin:IA_5", false, true,
              {1002, 33, 1003, 36, 1004, 40, 1005, 41, 1006, 44, 1007, 48, 1008, 49, 1009}),
      Pozycja(33, L"Zysk z lat ubiegłych na początek okresu", L"jin:IA_5_1", false, true, {1002, 34, 1003, 35, 1004}),
      Pozycja(34, L"– zmiany przyjętych zasad (polityki) rachunkowości", L"jin:IA_5_1_1", false, true, {1001}),
      Pozycja(35, L"– korekty błędów", L"jin:IA_5_1_2", false, true, {1001}),
      Pozycja(36, L"Zysk z lat ubiegłych na początek okresu, po korektach", L"jin:IA_5_2", false, true,
              {1002, 37, 1003, 39, 1004}),
      Pozycja(37, L"zwiększenie (z tytułu)", L"jin:IA_5_2_A", false, true, {1002, 38, 1003}),
      Pozycja(38, L"– podziału zysku z lat ubiegłych", L"jin:IA_5_2_A_1", false, true, {1001}),
      Pozycja(39, L"zmniejszenie (z tytułu)", L"jin:IA_5_2_B", false, true, {1001}),
      Pozycja(40, L"Zysk z lat ubiegłych na koniec okresu", L"jin:IA_5_3", false, true, {1001}),
      Pozycja(41, L"Strata z lat ubiegłych na początek okresu", L"jin:IA_5_4", false, true, {1002, 42, 1003, 43, 1004}),
      Pozycja(42, L"– zmiany przyjętych zasad (polityki) rachunkowości", L"jin:IA_5_4_1", false, true, {1001}),
      Pozycja(43, L"– korekty błędów", L"jin:IA_5_4_2", false, true, {1001}),
      Pozycja(44, L"Strata z lat ubiegłych na początek okresu, po korektach", L"jin:IA_5_5", false, true,
              {1002, 45, 1003, 47, 1004}),
      Pozycja(45, L"zwiększenie (z tytułu)", L"jin:IA_5_5_A", false, true, {1002, 46, 1003}),
      Pozycja(46, L"– przeniesienia straty z lat ubiegłych do pokrycia", L"jin:IA_5_5_A_1", false, true, {1001}),
      Pozycja(47, L"zmniejszenie (z tytułu)", L"jin:IA_5_5_B", false, true, {1001}),
      Pozycja(48, L"Strata z lat ubiegłych na koniec okresu", L"jin:IA_5_6", false, true, {1001}),
      Pozycja(49, L"Zysk (strata) z lat ubiegłych na koniec okresu", L"jin:IA_5_7", false, true, {1001}),
      Pozycja(50, L"Wynik netto", L"jin:IA_6", false, true, {1002, 51, 1003, 52, 1004, 53, 1005}),
      Pozycja(51, L"zysk netto", L"jin:IA_6_A", false, true, {1001}),
      Pozycja(52, L"strata netto", L"jin:IA_6_B", false, true, {1001}),
      Pozycja(53, L"odpisy z zysku", L"jin:IA_6_C", false, true, {1001}),
      Pozycja(54, L"Kapitał (fundusz) własny na koniec okresu (BZ)", L"jin:II", true, true, {1001}),
      Pozycja(55, L"Kapitał (fundusz) własny, po uwzględnieniu proponowanego podziału zysku (pokrycia straty)",
              L"jin:III", true, true, {1001}),
      Szablon(1000, L"dtsf:Podpozycja"),
      Szablon(1001, L"dtsf:PozycjaUszczegolawiajaca"),
      Szablon(1002, L"jin:PozycjaUszczegolawiajaca_1"),
      Szablon(1003, L"jin:PozycjaUszczegolawiajaca_2"),
      Szablon(1004, L"jin:PozycjaUszczegolawiajaca_3"),
      Szablon(1005, L"jin:PozycjaUszczegolawiajaca_4"),
      Szablon(1006, L"jin:PozycjaUszczegolawiajaca_5"),
      Szablon(1007, L"jin:PozycjaUszczegolawiajaca_6"),
      Szablon(1008, L"jin:PozycjaUszczegolawiajaca_7"),
      Szablon(1009, L"jin:PozycjaUszczegolawiajaca_8"),
  };
  return v;
}

const XmlDefTabela& TabelaZestZmianWKapitaleJednostkaInna12() {
  static const XmlDefTabela t{ZestZmianWKapitaleJednostkaInna12(), KolumnyKwot12()};
  return t;
}

const std::vector<XmlDef>& RootZestZmianWKapitaleJednostkaInna12() {
  static const std::vector<XmlDef> v = {
      XmlDef(1, kPageGrid, kGrid, 0, VT_NULL, ESF_SRC_AMOUNTS, L"tns:ZestZmianWKapitale", L"", true, L"", L"", L"",
             &TabelaZestZmianWKapitaleJednostkaInna12(), ""),
  };
  return v;
}
