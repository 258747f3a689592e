// Balance sheet ("Bilans") of the Jednostka inna kind. The structure schema's type BilansJednostkaInna is
// the same in 1-0E and 1-2, so both versions hold equal trees, each with its own pair and root.
// Position ids follow the schema's depth-first document order and are a contract with the host's source
// data (IdXmlDef): never renumber them.
#include <string>

#include "definitions/inna/inna.h"
#include "definitions/inna/pozycje.h"

namespace {
using inna::AppendUserRows;
using inna::Pos;

// Labels are the schema's documentation but for the root and ids 10 to 14, whose schema text starts
// with a small letter (and runs longer for id 11).
std::vector<XmlDefPozycja> MakeBilans() {
  std::vector<XmlDefPozycja> t{
      Pos(0, L"Bilans", L"Bilans", true, {1, 89}),
      Pos(1, L"Aktywa razem", L"jin:Aktywa", true, {1002, 2, 1003, 44, 1004, 87, 1005, 88, 1006}),
      Pos(2, L"Aktywa trwałe", L"jin:Aktywa_A", false, {1002, 3, 1003, 8, 1004, 17, 1005, 21, 1006, 41, 1007}),
      Pos(3, L"Wartości niematerialne i prawne", L"jin:Aktywa_A_I", false, {1002, 4, 1003, 5, 1004, 6, 1005, 7, 1006}),
      Pos(4, L"Koszty zakończonych prac rozwojowych", L"jin:Aktywa_A_I_1", false, {1001}),
      Pos(5, L"Wartość firmy", L"jin:Aktywa_A_I_2", false, {1001}),
      Pos(6, L"Inne wartości niematerialne i prawne", L"jin:Aktywa_A_I_3", false, {1001}),
      Pos(7, L"Zaliczki na wartości niematerialne i prawne", L"jin:Aktywa_A_I_4", false, {1001}),
      Pos(8, L"Rzeczowe aktywa trwałe", L"jin:Aktywa_A_II", false, {1002, 9, 1003, 15, 1004, 16, 1005}),
      Pos(9, L"Środki trwałe", L"jin:Aktywa_A_II_1", false, {1002, 10, 1003, 11, 1004, 12, 1005, 13, 1006, 14, 1007}),
      Pos(10, L"Grunty (w tym prawo użytkowania wieczystego gruntu)", L"jin:Aktywa_A_II_1_A", false, {1001}),
      Pos(11, L"Budynki, lokale, prawa do lokali", L"jin:Aktywa_A_II_1_B", false, {1001}),
      Pos(12, L"Urządzenia techniczne i maszyny", L"jin:Aktywa_A_II_1_C", false, {1001}),
      Pos(13, L"Środki transportu", L"jin:Aktywa_A_II_1_D", false, {1001}),
      Pos(14, L"Inne środki trwałe", L"jin:Aktywa_A_II_1_E", false, {1001}),
      Pos(15, L"Środki trwałe w budowie", L"jin:Aktywa_A_II_2", false, {1001}),
      Pos(16, L"Zaliczki na środki trwałe w budowie", L"jin:Aktywa_A_II_3", false, {1001}),
      Pos(17, L"Należności długoterminowe", L"jin:Aktywa_A_III", false, {1002, 18, 1003, 19, 1004, 20, 1005}),
      Pos(18, L"Od jednostek powiązanych", L"jin:Aktywa_A_III_1", false, {1001}),
      Pos(19, L"Od pozostałych jednostek, w których jednostka posiada zaangażowanie w kapitale", L"jin:Aktywa_A_III_2",
          false, {1001}),
      Pos(20, L"Od pozostałych jednostek", L"jin:Aktywa_A_III_3", false, {1001}),
      Pos(21, L"Inwestycje długoterminowe", L"jin:Aktywa_A_IV", false, {1002, 22, 1003, 23, 1004, 24, 1005, 40, 1006}),
      Pos(22, L"Nieruchomości", L"jin:Aktywa_A_IV_1", false, {1001}),
      Pos(23, L"Wartości niematerialne i prawne", L"jin:Aktywa_A_IV_2", false, {1001}),
      Pos(24, L"Długoterminowe aktywa finansowe", L"jin:Aktywa_A_IV_3", false, {1002, 25, 1003, 30, 1004, 35, 1005}),
      Pos(25, L"w jednostkach powiązanych", L"jin:Aktywa_A_IV_3_A", false,
          {1002, 26, 1003, 27, 1004, 28, 1005, 29, 1006}),
      Pos(26, L"– udziały lub akcje", L"jin:Aktywa_A_IV_3_A_1", false, {1001}),
      Pos(27, L"– inne papiery wartościowe", L"jin:Aktywa_A_IV_3_A_2", false, {1001}),
      Pos(28, L"– udzielone pożyczki", L"jin:Aktywa_A_IV_3_A_3", false, {1001}),
      Pos(29, L"– inne długoterminowe aktywa finansowe", L"jin:Aktywa_A_IV_3_A_4", false, {1001}),
      Pos(30, L"w pozostałych jednostkach, w których jednostka posiada zaangażowanie w kapitale",
          L"jin:Aktywa_A_IV_3_B", false, {1002, 31, 1003, 32, 1004, 33, 1005, 34, 1006}),
      Pos(31, L"– udziały lub akcje", L"jin:Aktywa_A_IV_3_B_1", false, {1001}),
      Pos(32, L"– inne papiery wartościowe", L"jin:Aktywa_A_IV_3_B_2", false, {1001}),
      Pos(33, L"– udzielone pożyczki", L"jin:Aktywa_A_IV_3_B_3", false, {1001}),
      Pos(34, L"– inne długoterminowe aktywa finansowe", L"jin:Aktywa_A_IV_3_B_4", false, {1001}),
      Pos(35, L"w pozostałych jednostkach", L"jin:Aktywa_A_IV_3_C", false,
          {1002, 36, 1003, 37, 1004, 38, 1005, 39, 1006}),
      Pos(36, L"– udziały lub akcje", L"jin:Aktywa_A_IV_3_C_1", false, {1001}),
      Pos(37, L"– inne papiery wartościowe", L"jin:Aktywa_A_IV_3_C_2", false, {1001}),
      Pos(38, L"– udzielone pożyczki", L"jin:Aktywa_A_IV_3_C_3", false, {1001}),
      Pos(39, L"– inne długoterminowe aktywa finansowe", L"jin:Aktywa_A_IV_3_C_4", false, {1001}),
      Pos(40, L"Inne inwestycje długoterminowe", L"jin:Aktywa_A_IV_4", false, {1001}),
      Pos(41, L"Długoterminowe rozliczenia międzyokresowe", L"jin:Aktywa_A_V", false, {1002, 42, 1003, 43}),
      Pos(42, L"Aktywa z tytułu odroczonego podatku dochodowego", L"jin:Aktywa_A_V_1", false, {1001}),
      Pos(43, L"Inne rozliczenia międzyokresowe", L"jin:Aktywa_A_V_2", false, {1001}),
      Pos(44, L"Aktywa obrotowe", L"jin:Aktywa_B", false, {1002, 45, 1003, 51, 1004, 69, 1005, 86, 1006}),
      Pos(45, L"Zapasy", L"jin:Aktywa_B_I", false, {1002, 46, 1003, 47, 1004, 48, 1005, 49, 1006, 50, 1007}),
      Pos(46, L"Materiały", L"jin:Aktywa_B_I_1", false, {1001}),
      Pos(47, L"Półprodukty i produkty w toku", L"jin:Aktywa_B_I_2", false, {1001}),
      Pos(48, L"Produkty gotowe", L"jin:Aktywa_B_I_3", false, {1001}),
      Pos(49, L"Towary", L"jin:Aktywa_B_I_4", false, {1001}),
      Pos(50, L"Zaliczki na dostawy i usługi", L"jin:Aktywa_B_I_5", false, {1001}),
      Pos(51, L"Należności krótkoterminowe", L"jin:Aktywa_B_II", false, {1002, 52, 1003, 57, 1004, 62, 1005}),
      Pos(52, L"Należności od jednostek powiązanych", L"jin:Aktywa_B_II_1", false, {1002, 53, 1003, 56, 1004}),
      Pos(53, L"z tytułu dostaw i usług, o okresie spłaty:", L"jin:Aktywa_B_II_1_A", false, {1002, 54, 1003, 55, 1004}),
      Pos(54, L"– do 12 miesięcy", L"jin:Aktywa_B_II_1_A_1", false, {1001}),
      Pos(55, L"– powyżej 12 miesięcy", L"jin:Aktywa_B_II_1_A_2", false, {1001}),
      Pos(56, L"inne", L"jin:Aktywa_B_II_1_B", false, {1001}),
      Pos(57, L"Należności od pozostałych jednostek, w których jednostka posiada zaangażowanie w kapitale",
          L"jin:Aktywa_B_II_2", false, {1002, 58, 1003, 61, 1004}),
      Pos(58, L"z tytułu dostaw i usług, o okresie spłaty:", L"jin:Aktywa_B_II_2_A", false, {1002, 59, 1003, 60, 1004}),
      Pos(59, L"– do 12 miesięcy", L"jin:Aktywa_B_II_2_A_1", false, {1001}),
      Pos(60, L"– powyżej 12 miesięcy", L"jin:Aktywa_B_II_2_A_2", false, {1001}),
      Pos(61, L"inne", L"jin:Aktywa_B_II_2_B", false, {1001}),
      Pos(62, L"Należności od pozostałych jednostek", L"jin:Aktywa_B_II_3", false,
          {1002, 63, 1003, 66, 1004, 67, 1005, 68, 1006}),
      Pos(63, L"z tytułu dostaw i usług, o okresie spłaty:", L"jin:Aktywa_B_II_3_A", false, {1002, 64, 1003, 65, 1004}),
      Pos(64, L"– do 12 miesięcy", L"jin:Aktywa_B_II_3_A_1", false, {1001}),
      Pos(65, L"– powyżej 12 miesięcy", L"jin:Aktywa_B_II_3_A_2", false, {1001}),
      Pos(66,
          L"z tytułu podatków, dotacji, ceł, ubezpieczeń społecznych i zdrowotnych oraz innych tytułów "
          L"publicznoprawnych",
          L"jin:Aktywa_B_II_3_B", false, {1001}),
      Pos(67, L"inne", L"jin:Aktywa_B_II_3_C", false, {1001}),
      Pos(68, L"dochodzone na drodze sądowej", L"jin:Aktywa_B_II_3_D", false, {1001}),
      Pos(69, L"Inwestycje krótkoterminowe", L"jin:Aktywa_B_III", false, {1002, 70, 1003, 85, 1004}),
      Pos(70, L"Krótkoterminowe aktywa finansowe", L"jin:Aktywa_B_III_1", false, {1002, 71, 1003, 76, 1004, 81, 1005}),
      Pos(71, L"w jednostkach powiązanych", L"jin:Aktywa_B_III_1_A", false,
          {1002, 72, 1003, 73, 1004, 74, 1005, 75, 1006}),
      Pos(72, L"– udziały lub akcje", L"jin:Aktywa_B_III_1_A_1", false, {1001}),
      Pos(73, L"– inne papiery wartościowe", L"jin:Aktywa_B_III_1_A_2", false, {1001}),
      Pos(74, L"– udzielone pożyczki", L"jin:Aktywa_B_III_1_A_3", false, {1001}),
      Pos(75, L"– inne krótkoterminowe aktywa finansowe", L"jin:Aktywa_B_III_1_A_4", false, {1001}),
      Pos(76, L"w pozostałych jednostkach", L"jin:Aktywa_B_III_1_B", false,
          {1002, 77, 1003, 78, 1004, 79, 1005, 80, 1006}),
      Pos(77, L"– udziały lub akcje", L"jin:Aktywa_B_III_1_B_1", false, {1001}),
      Pos(78, L"– inne papiery wartościowe", L"jin:Aktywa_B_III_1_B_2", false, {1001}),
      Pos(79, L"– udzielone pożyczki", L"jin:Aktywa_B_III_1_B_3", false, {1001}),
      Pos(80, L"– inne krótkoterminowe aktywa finansowe", L"jin:Aktywa_B_III_1_B_4", false, {1001}),
      Pos(81, L"Środki pieniężne i inne aktywa pieniężne", L"jin:Aktywa_B_III_1_C", false,
          {1002, 82, 1003, 83, 1004, 84, 1005}),
      Pos(82, L"– środki pieniężne w kasie i na rachunkach", L"jin:Aktywa_B_III_1_C_1", false, {1001}),
      Pos(83, L"– inne środki pieniężne", L"jin:Aktywa_B_III_1_C_2", false, {1001}),
      Pos(84, L"– inne aktywa pieniężne", L"jin:Aktywa_B_III_1_C_3", false, {1001}),
      Pos(85, L"Inne inwestycje krótkoterminowe", L"jin:Aktywa_B_III_2", false, {1001}),
      Pos(86, L"Krótkoterminowe rozliczenia międzyokresowe", L"jin:Aktywa_B_IV", false, {1001}),
      Pos(87, L"Należne wpłaty na kapitał (fundusz) podstawowy", L"jin:Aktywa_C", false, {1001}),
      Pos(88, L"Udziały (akcje) własne", L"jin:Aktywa_D", false, {1001}),
      Pos(89, L"Pasywa razem", L"jin:Pasywa", true, {1002, 90, 1003, 102, 1004}),
      Pos(90, L"Kapitał (fundusz) własny", L"jin:Pasywa_A", false,
          {1002, 91, 1003, 92, 1004, 94, 1005, 96, 1006, 99, 1007, 100, 1008, 101, 1009}),
      Pos(91, L"Kapitał (fundusz) podstawowy", L"jin:Pasywa_A_I", false, {1001}),
      Pos(92, L"Kapitał (fundusz) zapasowy, w tym:", L"jin:Pasywa_A_II", false, {1002, 93, 1003}),
      Pos(93, L"– nadwyżka wartości sprzedaży (wartości emisyjnej) nad wartością nominalną udziałów (akcji)",
          L"jin:Pasywa_A_II_1", false, {1001}),
      Pos(94, L"Kapitał (fundusz) z aktualizacji wyceny, w tym:", L"jin:Pasywa_A_III", false, {1002, 95, 1003}),
      Pos(95, L"– z tytułu aktualizacji wartości godziwej", L"jin:Pasywa_A_III_1", false, {1001}),
      Pos(96, L"Pozostałe kapitały (fundusze) rezerwowe, w tym:", L"jin:Pasywa_A_IV", false,
          {1002, 97, 1003, 98, 1004}),
      Pos(97, L"– tworzone zgodnie z umową (statutem) spółki", L"jin:Pasywa_A_IV_1", false, {1001}),
      Pos(98, L"– na udziały (akcje) własne", L"jin:Pasywa_A_IV_2", false, {1001}),
      Pos(99, L"Zysk (strata) z lat ubiegłych", L"jin:Pasywa_A_V", false, {1001}),
      Pos(100, L"Zysk (strata) netto", L"jin:Pasywa_A_VI", false, {1001}),
      Pos(101, L"Odpisy z zysku netto w ciągu roku obrotowego (wielkość ujemna)", L"jin:Pasywa_A_VII", false, {1001}),
      Pos(102, L"Zobowiązania i rezerwy na zobowiązania", L"jin:Pasywa_B", false,
          {1002, 103, 1003, 111, 1004, 120, 1005, 144, 1006}),
      Pos(103, L"Rezerwy na zobowiązania", L"jin:Pasywa_B_I", false, {1002, 104, 1003, 105, 1004, 108, 1005}),
      Pos(104, L"Rezerwa z tytułu odroczonego podatku dochodowego", L"jin:Pasywa_B_I_1", false, {1001}),
      Pos(105, L"Rezerwa na świadczenia emerytalne i podobne", L"jin:Pasywa_B_I_2", false,
          {1002, 106, 1003, 107, 1004}),
      Pos(106, L"– długoterminowa", L"jin:Pasywa_B_I_2_1", false, {1001}),
      Pos(107, L"– krótkoterminowa", L"jin:Pasywa_B_I_2_2", false, {1001}),
      Pos(108, L"Pozostałe rezerwy", L"jin:Pasywa_B_I_3", false, {1002, 109, 1003, 110, 1004}),
      Pos(109, L"– długoterminowe", L"jin:Pasywa_B_I_3_1", false, {1001}),
      Pos(110, L"– krótkoterminowe", L"jin:Pasywa_B_I_3_2", false, {1001}),
      Pos(111, L"Zobowiązania długoterminowe", L"jin:Pasywa_B_II", false, {1002, 112, 1003, 113, 1004, 114, 1005}),
      Pos(112, L"Wobec jednostek powiązanych", L"jin:Pasywa_B_II_1", false, {1001}),
      Pos(113, L"Wobec pozostałych jednostek, w których jednostka posiada zaangażowanie w kapitale",
          L"jin:Pasywa_B_II_2", false, {1001}),
      Pos(114, L"Wobec pozostałych jednostek", L"jin:Pasywa_B_II_3", false,
          {1002, 115, 1003, 116, 1004, 117, 1005, 118, 1006, 119, 1007}),
      Pos(115, L"kredyty i pożyczki", L"jin:Pasywa_B_II_3_A", false, {1001}),
      Pos(116, L"z tytułu emisji dłużnych papierów wartościowych", L"jin:Pasywa_B_II_3_B", false, {1001}),
      Pos(117, L"inne zobowiązania finansowe", L"jin:Pasywa_B_II_3_C", false, {1001}),
      Pos(118, L"zobowiązania wekslowe", L"jin:Pasywa_B_II_3_D", false, {1001}),
      Pos(119, L"inne", L"jin:Pasywa_B_II_3_E", false, {1001}),
      Pos(120, L"Zobowiązania krótkoterminowe", L"jin:Pasywa_B_III", false,
          {1002, 121, 1003, 126, 1004, 131, 1005, 143, 1006}),
      Pos(121, L"Zobowiązania wobec jednostek powiązanych", L"jin:Pasywa_B_III_1", false, {1002, 122, 1003, 125, 1004}),
      Pos(122, L"z tytułu dostaw i usług, o okresie wymagalności:", L"jin:Pasywa_B_III_1_A", false,
          {1002, 123, 1003, 124, 1004}),
      Pos(123, L"– do 12 miesięcy", L"jin:Pasywa_B_III_1_A_1", false, {1001}),
      Pos(124, L"– powyżej 12 miesięcy", L"jin:Pasywa_B_III_1_A_2", false, {1001}),
      Pos(125, L"inne", L"jin:Pasywa_B_III_1_B", false, {1001}),
      Pos(126, L"Zobowiązania wobec pozostałych jednostek, w których jednostka posiada zaangażowanie w kapitale",
          L"jin:Pasywa_B_III_2", false, {1002, 127, 1003, 130, 1004}),
      Pos(127, L"z tytułu dostaw i usług, o okresie wymagalności:", L"jin:Pasywa_B_III_2_A", false,
          {1002, 128, 1003, 129, 1004}),
      Pos(128, L"– do 12 miesięcy", L"jin:Pasywa_B_III_2_A_1", false, {1001}),
      Pos(129, L"– powyżej 12 miesięcy", L"jin:Pasywa_B_III_2_A_2", false, {1001}),
      Pos(130, L"inne", L"jin:Pasywa_B_III_2_B", false, {1001}),
      Pos(131, L"Zobowiązania wobec pozostałych jednostek", L"jin:Pasywa_B_III_3", false,
          {1002, 132, 1003, 133, 1004, 134, 1005, 135, 1006, 138, 1007, 139, 1008, 140, 1009, 141, 1010, 142, 1011}),
      Pos(132, L"kredyty i pożyczki", L"jin:Pasywa_B_III_3_A", false, {1001}),
      Pos(133, L"z tytułu emisji dłużnych papierów wartościowych", L"jin:Pasywa_B_III_3_B", false, {1001}),
      Pos(134, L"inne zobowiązania finansowe", L"jin:Pasywa_B_III_3_C", false, {1001}),
      Pos(135, L"z tytułu dostaw i usług, o okresie wymagalności:", L"jin:Pasywa_B_III_3_D", false,
          {1002, 136, 1003, 137, 1004}),
      Pos(136, L"– do 12 miesięcy", L"jin:Pasywa_B_III_3_D_1", false, {1001}),
      Pos(137, L"– powyżej 12 miesięcy", L"jin:Pasywa_B_III_3_D_2", false, {1001}),
      Pos(138, L"zaliczki otrzymane na dostawy i usługi", L"jin:Pasywa_B_III_3_E", false, {1001}),
      Pos(139, L"zobowiązania wekslowe", L"jin:Pasywa_B_III_3_F", false, {1001}),
      Pos(140, L"z tytułu podatków, ceł, ubezpieczeń społecznych i zdrowotnych oraz innych tytułów publicznoprawnych",
          L"jin:Pasywa_B_III_3_G", false, {1001}),
      Pos(141, L"z tytułu wynagrodzeń", L"jin:Pasywa_B_III_3_H", false, {1001}),
      Pos(142, L"inne", L"jin:Pasywa_B_III_3_I", false, {1001}),
      Pos(143, L"Fundusze specjalne", L"jin:Pasywa_B_III_4", false, {1001}),
      Pos(144, L"Rozliczenia międzyokresowe", L"jin:Pasywa_B_IV", false, {1002, 145, 1003, 146, 1004}),
      Pos(145, L"Ujemna wartość firmy", L"jin:Pasywa_B_IV_1", false, {1001}),
      Pos(146, L"Inne rozliczenia międzyokresowe", L"jin:Pasywa_B_IV_2", false, {1002, 147, 1003, 148, 1004}),
      Pos(147, L"– długoterminowe", L"jin:Pasywa_B_IV_2_1", false, {1001}),
      Pos(148, L"– krótkoterminowe", L"jin:Pasywa_B_IV_2_2", false, {1001}),
  };
  AppendUserRows(t, 10);
  return t;
}

std::vector<XmlDef> MakeRoot(const XmlDefTabela& table) {
  return {XmlDef(1, 26237, 26001, 0, 1, ESF_SRC_AMOUNTS, L"tns:Bilans", L"", true, L"", L"", L"", &table, "")};
}
}  // namespace

const std::vector<XmlDefPozycja>& BilansJednostkaInna() {
  static const std::vector<XmlDefPozycja> tree = MakeBilans();
  return tree;
}
const std::vector<XmlDefPozycja>& BilansJednostkaInna12() {
  static const std::vector<XmlDefPozycja> tree = MakeBilans();
  return tree;
}

const XmlDefTabela& TabelaBilansJednostkaInna() {
  static const XmlDefTabela t{BilansJednostkaInna(), KolumnyKwot()};
  return t;
}
const XmlDefTabela& TabelaBilansJednostkaInna12() {
  static const XmlDefTabela t{BilansJednostkaInna12(), KolumnyKwot12()};
  return t;
}

const std::vector<XmlDef>& RootBilansJednostkaInna() {
  static const std::vector<XmlDef> root = MakeRoot(TabelaBilansJednostkaInna());
  return root;
}
const std::vector<XmlDef>& RootBilansJednostkaInna12() {
  static const std::vector<XmlDef> root = MakeRoot(TabelaBilansJednostkaInna12());
  return root;
}
