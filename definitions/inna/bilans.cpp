// Balance sheet ("Bilans") of the Jednostka inna kind. The structure schema's type BilansJednostkaInna is
// the same in 1-0E and 1-2, so both versions hold equal trees, each with its own pair and root.
// Position ids follow the schema's depth-first document order and are a contract with the host's source
// data (IdXmlDef): never renumber them.
#include <string>

#include "definitions/inna/inna.h"
#include "definitions/kontrolki.h"
#include "definitions/pozycje.h"

namespace {
using pozycje::AppendUserRows;
using pozycje::Pozycja;

// Labels are the schema's documentation but for the root and ids 10 to 14, whose schema text starts
// with a small letter (and runs longer for id 11).
std::vector<XmlDefPozycja> MakeBilans() {
  // Entry n stands at index n, from 0 to 148. The list that ends an entry names its children by
  // id, mixed with numbers from 1001 up; the ids written here stop at 148, so the two ranges do
  // not meet. Entry 3, {1002, 4, 1003, 5, 1004, 6, 1005, 7, 1006}, has the children 4, 5, 6 and 7,
  // while entry 4, a leaf, holds 1001 alone. The root's {1, 89} is ids only. A subtree fills one
  // unbroken range of ids: Aktywa takes 1 to 88, Pasywa 89 to 148.
  std::vector<XmlDefPozycja> t{
      Pozycja(0, L"Bilans", L"Bilans", true, true, {1, 89}),
      Pozycja(1, L"Aktywa razem", L"jin:Aktywa", true, true, {1002, 2, 1003, 44, 1004, 87, 1005, 88, 1006}),
      Pozycja(2, L"Aktywa trwałe", L"jin:Aktywa_A", false, true,
              {1002, 3, 1003, 8, 1004, 17, 1005, 21, 1006, 41, 1007}),
      Pozycja(3, L"Wartości niematerialne i prawne", L"jin:Aktywa_A_I", false, true,
              {1002, 4, 1003, 5, 1004, 6, 1005, 7, 1006}),
      Pozycja(4, L"Koszty zakończonych prac rozwojowych", L"jin:Aktywa_A_I_1", false, true, {1001}),
      Pozycja(5, L"Wartość firmy", L"jin:Aktywa_A_I_2", false, true, {1001}),
      Pozycja(6, L"Inne wartości niematerialne i prawne", L"jin:Aktywa_A_I_3", false, true, {1001}),
      Pozycja(7, L"Zaliczki na wartości niematerialne i prawne", L"jin:Aktywa_A_I_4", false, true, {1001}),
      Pozycja(8, L"Rzeczowe aktywa trwałe", L"jin:Aktywa_A_II", false, true, {1002, 9, 1003, 15, 1004, 16, 1005}),
      Pozycja(9, L"Środki trwałe", L"jin:Aktywa_A_II_1", false, true,
              {1002, 10, 1003, 11, 1004, 12, 1005, 13, 1006, 14, 1007}),
      Pozycja(10, L"Grunty (w tym prawo użytkowania wieczystego gruntu)", L"jin:Aktywa_A_II_1_A", false, true, {1001}),
      Pozycja(11, L"Budynki, lokale, prawa do lokali", L"jin:Aktywa_A_II_1_B", false, true, {1001}),
      Pozycja(12, L"Urządzenia techniczne i maszyny", L"jin:Aktywa_A_II_1_C", false, true, {1001}),
      Pozycja(13, L"Środki transportu", L"jin:Aktywa_A_II_1_D", false, true, {1001}),
      Pozycja(14, L"Inne środki trwałe", L"jin:Aktywa_A_II_1_E", false, true, {1001}),
      Pozycja(15, L"Środki trwałe w budowie", L"jin:Aktywa_A_II_2", false, true, {1001}),
      Pozycja(16, L"Zaliczki na środki trwałe w budowie", L"jin:Aktywa_A_II_3", false, true, {1001}),
      Pozycja(17, L"Należności długoterminowe", L"jin:Aktywa_A_III", false, true, {1002, 18, 1003, 19, 1004, 20, 1005}),
      Pozycja(18, L"Od jednostek powiązanych", L"jin:Aktywa_A_III_1", false, true, {1001}),
      Pozycja(19, L"Od pozostałych jednostek, w których jednostka posiada zaangażowanie w kapitale",
              L"jin:Aktywa_A_III_2", false, true, {1001}),
      Pozycja(20, L"Od pozostałych jednostek", L"jin:Aktywa_A_III_3", false, true, {1001}),
      Pozycja(21, L"Inwestycje długoterminowe", L"jin:Aktywa_A_IV", false, true,
              {1002, 22, 1003, 23, 1004, 24, 1005, 40, 1006}),
      Pozycja(22, L"Nieruchomości", L"jin:Aktywa_A_IV_1", false, true, {1001}),
      Pozycja(23, L"Wartości niematerialne i prawne", L"jin:Aktywa_A_IV_2", false, true, {1001}),
      Pozycja(24, L"Długoterminowe aktywa finansowe", L"jin:Aktywa_A_IV_3", false, true,
              {1002, 25, 1003, 30, 1004, 35, 1005}),
      Pozycja(25, L"w jednostkach powiązanych", L"jin:Aktywa_A_IV_3_A", false, true,
              {1002, 26, 1003, 27, 1004, 28, 1005, 29, 1006}),
      Pozycja(26, L"– udziały lub akcje", L"jin:Aktywa_A_IV_3_A_1", false, true, {1001}),
      Pozycja(27, L"– inne papiery wartościowe", L"jin:Aktywa_A_IV_3_A_2", false, true, {1001}),
      Pozycja(28, L"– udzielone pożyczki", L"jin:Aktywa_A_IV_3_A_3", false, true, {1001}),
      Pozycja(29, L"– inne długoterminowe aktywa finansowe", L"jin:Aktywa_A_IV_3_A_4", false, true, {1001}),
      Pozycja(30, L"w pozostałych jednostkach, w których jednostka posiada zaangażowanie w kapitale",
              L"jin:Aktywa_A_IV_3_B", false, true, {1002, 31, 1003, 32, 1004, 33, 1005, 34, 1006}),
      Pozycja(31, L"– udziały lub akcje", L"jin:Aktywa_A_IV_3_B_1", false, true, {1001}),
      Pozycja(32, L"– inne papiery wartościowe", L"jin:Aktywa_A_IV_3_B_2", false, true, {1001}),
      Pozycja(33, L"– udzielone pożyczki", L"jin:Aktywa_A_IV_3_B_3", false, true, {1001}),
      Pozycja(34, L"– inne długoterminowe aktywa finansowe", L"jin:Aktywa_A_IV_3_B_4", false, true, {1001}),
      Pozycja(35, L"w pozostałych jednostkach", L"jin:Aktywa_A_IV_3_C", false, true,
              {1002, 36, 1003, 37, 1004, 38, 1005, 39, 1006}),
      Pozycja(36, L"– udziały lub akcje", L"jin:Aktywa_A_IV_3_C_1", false, true, {1001}),
      Pozycja(37, L"– inne papiery wartościowe", L"jin:Aktywa_A_IV_3_C_2", false, true, {1001}),
      Pozycja(38, L"– udzielone pożyczki", L"jin:Aktywa_A_IV_3_C_3", false, true, {1001}),
      Pozycja(39, L"– inne długoterminowe aktywa finansowe", L"jin:Aktywa_A_IV_3_C_4", false, true, {1001}),
      Pozycja(40, L"Inne inwestycje długoterminowe", L"jin:Aktywa_A_IV_4", false, true, {1001}),
      Pozycja(41, L"Długoterminowe rozliczenia międzyokresowe", L"jin:Aktywa_A_V", false, true, {1002, 42, 1003, 43}),
      Pozycja(42, L"Aktywa z tytułu odroczonego podatku dochodowego", L"jin:Aktywa_A_V_1", false, true, {1001}),
      Pozycja(43, L"Inne rozliczenia międzyokresowe", L"jin:Aktywa_A_V_2", false, true, {1001}),
      Pozycja(44, L"Aktywa obrotowe", L"jin:Aktywa_B", false, true, {1002, 45, 1003, 51, 1004, 69, 1005, 86, 1006}),
      Pozycja(45, L"Zapasy", L"jin:Aktywa_B_I", false, true, {1002, 46, 1003, 47, 1004, 48, 1005, 49, 1006, 50, 1007}),
      Pozycja(46, L"Materiały", L"jin:Aktywa_B_I_1", false, true, {1001}),
      Pozycja(47, L"Półprodukty i produkty w toku", L"jin:Aktywa_B_I_2", false, true, {1001}),
      Pozycja(48, L"Produkty gotowe", L"jin:Aktywa_B_I_3", false, true, {1001}),
      Pozycja(49, L"Towary", L"jin:Aktywa_B_I_4", false, true, {1001}),
      Pozycja(50, L"Zaliczki na dostawy i usługi", L"jin:Aktywa_B_I_5", false, true, {1001}),
      Pozycja(51, L"Należności krótkoterminowe", L"jin:Aktywa_B_II", false, true, {1002, 52, 1003, 57, 1004, 62, 1005}),
      Pozycja(52, L"Należności od jednostek powiązanych", L"jin:Aktywa_B_II_1", false, true,
              {1002, 53, 1003, 56, 1004}),
      Pozycja(53, L"z tytułu dostaw i usług, o okresie spłaty:", L"jin:Aktywa_B_II_1_A", false, true,
              {1002, 54, 1003, 55, 1004}),
      Pozycja(54, L"– do 12 miesięcy", L"jin:Aktywa_B_II_1_A_1", false, true, {1001}),
      Pozycja(55, L"– powyżej 12 miesięcy", L"jin:Aktywa_B_II_1_A_2", false, true, {1001}),
      Pozycja(56, L"inne", L"jin:Aktywa_B_II_1_B", false, true, {1001}),
      Pozycja(57, L"Należności od pozostałych jednostek, w których jednostka posiada zaangażowanie w kapitale",
              L"jin:Aktywa_B_II_2", false, true, {1002, 58, 1003, 61, 1004}),
      Pozycja(58, L"z tytułu dostaw i usług, o okresie spłaty:", L"jin:Aktywa_B_II_2_A", false, true,
              {1002, 59, 1003, 60, 1004}),
      Pozycja(59, L"– do 12 miesięcy", L"jin:Aktywa_B_II_2_A_1", false, true, {1001}),
      Pozycja(60, L"– powyżej 12 miesięcy", L"jin:Aktywa_B_II_2_A_2", false, true, {1001}),
      Pozycja(61, L"inne", L"jin:Aktywa_B_II_2_B", false, true, {1001}),
      Pozycja(62, L"Należności od pozostałych jednostek", L"jin:Aktywa_B_II_3", false, true,
              {1002, 63, 1003, 66, 1004, 67, 1005, 68, 1006}),
      Pozycja(63, L"z tytułu dostaw i usług, o okresie spłaty:", L"jin:Aktywa_B_II_3_A", false, true,
              {1002, 64, 1003, 65, 1004}),
      Pozycja(64, L"– do 12 miesięcy", L"jin:Aktywa_B_II_3_A_1", false, true, {1001}),
      Pozycja(65, L"– powyżej 12 miesięcy", L"jin:Aktywa_B_II_3_A_2", false, true, {1001}),
      Pozycja(66,
              L"z tytułu podatków, dotacji, ceł, ubezpieczeń społecznych i zdrowotnych oraz innych tytułów "
              L"publicznoprawnych",
              L"jin:Aktywa_B_II_3_B", false, true, {1001}),
      Pozycja(67, L"inne", L"jin:Aktywa_B_II_3_C", false, true, {1001}),
      Pozycja(68, L"dochodzone na drodze sądowej", L"jin:Aktywa_B_II_3_D", false, true, {1001}),
      Pozycja(69, L"Inwestycje krótkoterminowe", L"jin:Aktywa_B_III", false, true, {1002, 70, 1003, 85, 1004}),
      Pozycja(70, L"Krótkoterminowe aktywa finansowe", L"jin:Aktywa_B_III_1", false, true,
              {1002, 71, 1003, 76, 1004, 81, 1005}),
      Pozycja(71, L"w jednostkach powiązanych", L"jin:Aktywa_B_III_1_A", false, true,
              {1002, 72, 1003, 73, 1004, 74, 1005, 75, 1006}),
      Pozycja(72, L"– udziały lub akcje", L"jin:Aktywa_B_III_1_A_1", false, true, {1001}),
      Pozycja(73, L"– inne papiery wartościowe", L"jin:Aktywa_B_III_1_A_2", false, true, {1001}),
      Pozycja(74, L"– udzielone pożyczki", L"jin:Aktywa_B_III_1_A_3", false, true, {1001}),
      Pozycja(75, L"– inne krótkoterminowe aktywa finansowe", L"jin:Aktywa_B_III_1_A_4", false, true, {1001}),
      Pozycja(76, L"w pozostałych jednostkach", L"jin:Aktywa_B_III_1_B", false, true,
              {1002, 77, 1003, 78, 1004, 79, 1005, 80, 1006}),
      Pozycja(77, L"– udziały lub akcje", L"jin:Aktywa_B_III_1_B_1", false, true, {1001}),
      Pozycja(78, L"– inne papiery wartościowe", L"jin:Aktywa_B_III_1_B_2", false, true, {1001}),
      Pozycja(79, L"– udzielone pożyczki", L"jin:Aktywa_B_III_1_B_3", false, true, {1001}),
      Pozycja(80, L"– inne krótkoterminowe aktywa finansowe", L"jin:Aktywa_B_III_1_B_4", false, true, {1001}),
      Pozycja(81, L"Środki pieniężne i inne aktywa pieniężne", L"jin:Aktywa_B_III_1_C", false, true,
              {1002, 82, 1003, 83, 1004, 84, 1005}),
      Pozycja(82, L"– środki pieniężne w kasie i na rachunkach", L"jin:Aktywa_B_III_1_C_1", false, true, {1001}),
      Pozycja(83, L"– inne środki pieniężne", L"jin:Aktywa_B_III_1_C_2", false, true, {1001}),
      Pozycja(84, L"– inne aktywa pieniężne", L"jin:Aktywa_B_III_1_C_3", false, true, {1001}),
      Pozycja(85, L"Inne inwestycje krótkoterminowe", L"jin:Aktywa_B_III_2", false, true, {1001}),
      Pozycja(86, L"Krótkoterminowe rozliczenia międzyokresowe", L"jin:Aktywa_B_IV", false, true, {1001}),
      Pozycja(87, L"Należne wpłaty na kapitał (fundusz) podstawowy", L"jin:Aktywa_C", false, true, {1001}),
      Pozycja(88, L"Udziały (akcje) własne", L"jin:Aktywa_D", false, true, {1001}),
      Pozycja(89, L"Pasywa razem", L"jin:Pasywa", true, true, {1002, 90, 1003, 102, 1004}),
      Pozycja(90, L"Kapitał (fundusz) własny", L"jin:Pasywa_A", false, true,
              {1002, 91, 1003, 92, 1004, 94, 1005, 96, 1006, 99, 1007, 100, 1008, 101, 1009}),
      Pozycja(91, L"Kapitał (fundusz) podstawowy", L"jin:Pasywa_A_I", false, true, {1001}),
      Pozycja(92, L"Kapitał (fundusz) zapasowy, w tym:", L"jin:Pasywa_A_II", false, true, {1002, 93, 1003}),
      Pozycja(93, L"– nadwyżka wartości sprzedaży (wartości emisyjnej) nad wartością nominalną udziałów (akcji)",
              L"jin:Pasywa_A_II_1", false, true, {1001}),
      Pozycja(94, L"Kapitał (fundusz) z aktualizacji wyceny, w tym:", L"jin:Pasywa_A_III", false, true,
              {1002, 95, 1003}),
      Pozycja(95, L"– z tytułu aktualizacji wartości godziwej", L"jin:Pasywa_A_III_1", false, true, {1001}),
      Pozycja(96, L"Pozostałe kapitały (fundusze) rezerwowe, w tym:", L"jin:Pasywa_A_IV", false, true,
              {1002, 97, 1003, 98, 1004}),
      Pozycja(97, L"– tworzone zgodnie z umową (statutem) spółki", L"jin:Pasywa_A_IV_1", false, true, {1001}),
      Pozycja(98, L"– na udziały (akcje) własne", L"jin:Pasywa_A_IV_2", false, true, {1001}),
      Pozycja(99, L"Zysk (strata) z lat ubiegłych", L"jin:Pasywa_A_V", false, true, {1001}),
      Pozycja(100, L"Zysk (strata) netto", L"jin:Pasywa_A_VI", false, true, {1001}),
      Pozycja(101, L"Odpisy z zysku netto w ciągu roku obrotowego (wielkość ujemna)", L"jin:Pasywa_A_VII", false, true,
              {1001}),
      Pozycja(102, L"Zobowiązania i rezerwy na zobowiązania", L"jin:Pasywa_B", false, true,
              {1002, 103, 1003, 111, 1004, 120, 1005, 144, 1006}),
      Pozycja(103, L"Rezerwy na zobowiązania", L"jin:Pasywa_B_I", false, true, {1002, 104, 1003, 105, 1004, 108, 1005}),
      Pozycja(104, L"Rezerwa z tytułu odroczonego podatku dochodowego", L"jin:Pasywa_B_I_1", false, true, {1001}),
      Pozycja(105, L"Rezerwa na świadczenia emerytalne i podobne", L"jin:Pasywa_B_I_2", false, true,
              {1002, 106, 1003, 107, 1004}),
      Pozycja(106, L"– długoterminowa", L"jin:Pasywa_B_I_2_1", false, true, {1001}),
      Pozycja(107, L"– krótkoterminowa", L"jin:Pasywa_B_I_2_2", false, true, {1001}),
      Pozycja(108, L"Pozostałe rezerwy", L"jin:Pasywa_B_I_3", false, true, {1002, 109, 1003, 110, 1004}),
      Pozycja(109, L"– długoterminowe", L"jin:Pasywa_B_I_3_1", false, true, {1001}),
      Pozycja(110, L"– krótkoterminowe", L"jin:Pasywa_B_I_3_2", false, true, {1001}),
      Pozycja(111, L"Zobowiązania długoterminowe", L"jin:Pasywa_B_II", false, true,
              {1002, 112, 1003, 113, 1004, 114, 1005}),
      Pozycja(112, L"Wobec jednostek powiązanych", L"jin:Pasywa_B_II_1", false, true, {1001}),
      Pozycja(113, L"Wobec pozostałych jednostek, w których jednostka posiada zaangażowanie w kapitale",
              L"jin:Pasywa_B_II_2", false, true, {1001}),
      Pozycja(114, L"Wobec pozostałych jednostek", L"jin:Pasywa_B_II_3", false, true,
              {1002, 115, 1003, 116, 1004, 117, 1005, 118, 1006, 119, 1007}),
      Pozycja(115, L"kredyty i pożyczki", L"jin:Pasywa_B_II_3_A", false, true, {1001}),
      Pozycja(116, L"z tytułu emisji dłużnych papierów wartościowych", L"jin:Pasywa_B_II_3_B", false, true, {1001}),
      Pozycja(117, L"inne zobowiązania finansowe", L"jin:Pasywa_B_II_3_C", false, true, {1001}),
      Pozycja(118, L"zobowiązania wekslowe", L"jin:Pasywa_B_II_3_D", false, true, {1001}),
      Pozycja(119, L"inne", L"jin:Pasywa_B_II_3_E", false, true, {1001}),
      Pozycja(120, L"Zobowiązania krótkoterminowe", L"jin:Pasywa_B_III", false, true,
              {1002, 121, 1003, 126, 1004, 131, 1005, 143, 1006}),
      Pozycja(121, L"Zobowiązania wobec jednostek powiązanych", L"jin:Pasywa_B_III_1", false, true,
              {1002, 122, 1003, 125, 1004}),
      Pozycja(122, L"z tytułu dostaw i usług, o okresie wymagalności:", L"jin:Pasywa_B_III_1_A", false, true,
              {1002, 123, 1003, 124, 1004}),
      Pozycja(123, L"– do 12 miesięcy", L"jin:Pasywa_B_III_1_A_1", false, true, {1001}),
      Pozycja(124, L"– powyżej 12 miesięcy", L"jin:Pasywa_B_III_1_A_2", false, true, {1001}),
      Pozycja(125, L"inne", L"jin:Pasywa_B_III_1_B", false, true, {1001}),
      Pozycja(126, L"Zobowiązania wobec pozostałych jednostek, w których jednostka posiada zaangażowanie w kapitale",
              L"jin:Pasywa_B_III_2", false, true, {1002, 127, 1003, 130, 1004}),
      Pozycja(127, L"z tytułu dostaw i usług, o okresie wymagalności:", L"jin:Pasywa_B_III_2_A", false, true,
              {1002, 128, 1003, 129, 1004}),
      Pozycja(128, L"– do 12 miesięcy", L"jin:Pasywa_B_III_2_A_1", false, true, {1001}),
      Pozycja(129, L"– powyżej 12 miesięcy", L"jin:Pasywa_B_III_2_A_2", false, true, {1001}),
      Pozycja(130, L"inne", L"jin:Pasywa_B_III_2_B", false, true, {1001}),
      Pozycja(
          131, L"Zobowiązania wobec pozostałych jednostek", L"jin:Pasywa_B_III_3", false, true,
          {1002, 132, 1003, 133, 1004, 134, 1005, 135, 1006, 138, 1007, 139, 1008, 140, 1009, 141, 1010, 142, 1011}),
      Pozycja(132, L"kredyty i pożyczki", L"jin:Pasywa_B_III_3_A", false, true, {1001}),
      Pozycja(133, L"z tytułu emisji dłużnych papierów wartościowych", L"jin:Pasywa_B_III_3_B", false, true, {1001}),
      Pozycja(134, L"inne zobowiązania finansowe", L"jin:Pasywa_B_III_3_C", false, true, {1001}),
      Pozycja(135, L"z tytułu dostaw i usług, o okresie wymagalności:", L"jin:Pasywa_B_III_3_D", false, true,
              {1002, 136, 1003, 137, 1004}),
      Pozycja(136, L"– do 12 miesięcy", L"jin:Pasywa_B_III_3_D_1", false, true, {1001}),
      Pozycja(137, L"– powyżej 12 miesięcy", L"jin:Pasywa_B_III_3_D_2", false, true, {1001}),
      Pozycja(138, L"zaliczki otrzymane na dostawy i usługi", L"jin:Pasywa_B_III_3_E", false, true, {1001}),
      Pozycja(139, L"zobowiązania wekslowe", L"jin:Pasywa_B_III_3_F", false, true, {1001}),
      Pozycja(140,
              L"z tytułu podatków, ceł, ubezpieczeń społecznych i zdrowotnych oraz innych tytułów publicznoprawnych",
              L"jin:Pasywa_B_III_3_G", false, true, {1001}),
      Pozycja(141, L"z tytułu wynagrodzeń", L"jin:Pasywa_B_III_3_H", false, true, {1001}),
      Pozycja(142, L"inne", L"jin:Pasywa_B_III_3_I", false, true, {1001}),
      Pozycja(143, L"Fundusze specjalne", L"jin:Pasywa_B_III_4", false, true, {1001}),
      Pozycja(144, L"Rozliczenia międzyokresowe", L"jin:Pasywa_B_IV", false, true, {1002, 145, 1003, 146, 1004}),
      Pozycja(145, L"Ujemna wartość firmy", L"jin:Pasywa_B_IV_1", false, true, {1001}),
      Pozycja(146, L"Inne rozliczenia międzyokresowe", L"jin:Pasywa_B_IV_2", false, true, {1002, 147, 1003, 148, 1004}),
      Pozycja(147, L"– długoterminowe", L"jin:Pasywa_B_IV_2_1", false, true, {1001}),
      Pozycja(148, L"– krótkoterminowe", L"jin:Pasywa_B_IV_2_2", false, true, {1001}),
  };
  // Called once the 149 fixed entries are in place, so their indexes are already settled, and
  // before the vector is handed to an accessor, where it becomes const and can no longer be
  // extended. The prefix passed is the one that the elements of entries 1 to 148 carry; if it ever
  // changes in the tree, it has to change here too. As the call sits in the shared builder, both
  // versions get it with the same arguments and no accessor has to repeat it.
  AppendUserRows(t, L"jin", 10);
  // Returned by value, so each call yields a vector of its own and the two accessors share no
  // storage. The lists above link entries by id and not by address, which is why the vector may
  // grow or move without breaking the links between parent and child.
  return t;
}

// Wraps a table in the single top definition of the balance sheet. The table is the only thing
// that differs between the versions; a change to another field here reaches both. The address of
// the argument goes into the result, so the table must outlive it: pass one of the statics behind
// the Tabela functions. A temporary would also bind to the const reference and compile, but would
// leave a dangling pointer as soon as the calling expression ended.
std::vector<XmlDef> MakeRoot(const XmlDefTabela& table) {
  // The outer braces make a vector of exactly one definition. Designated initializers have to
  // follow the order in which the members are declared, so a further field cannot be added at just
  // any place in the list, and a member not named here keeps its default. The element has the
  // prefix tns, whereas entry 0 of the tree says plain Bilans and the entries under it use jin;
  // the three spellings are separate strings and have to be edited separately.
  return {XmlDef({.level = 1,
                  .element = L"tns:Bilans",
                  .page = ESF_PAGE_GRID,
                  .control = ESF_CTRL_GRID,
                  .source = ESF_SRC_AMOUNTS,
                  .required = true,
                  .table = &table})};
}
}  // namespace

// The tree for 1-0E, built on the first call. Initialisation of a function-local static is
// thread-safe: if two threads arrive first together, one runs MakeBilans and the other waits for
// it. Later calls return the same object, so a caller may keep the reference, or pointers to
// entries, while the program runs. It is const because it is shared; whoever needs other labels
// must copy the vector and edit the copy.
const std::vector<XmlDefPozycja>& BilansJednostkaInna() {
  // If MakeBilans throws, for instance for want of memory, the static counts as not yet built and
  // the next call starts over, so a partly filled tree is never handed out.
  static const std::vector<XmlDefPozycja> tree = MakeBilans();
  return tree;
}
// The tree for 1-2. MakeBilans runs a second time, so the contents equal those of
// BilansJednostkaInna() but the addresses do not: entry 5 of one and entry 5 of the other are two
// objects. Match entries across versions by id, not by pointer. Labels will not do either, since
// several repeat: "inne" belongs to entries 56, 61, 67, 119, 125, 130 and 142. Should the versions
// ever have to differ, this is the place to adjust a copy, again choosing entries by id.
const std::vector<XmlDefPozycja>& BilansJednostkaInna12() {
  static const std::vector<XmlDefPozycja> tree = MakeBilans();
  return tree;
}

// Pairs the 1-0E tree with its columns. The initializer calls BilansJednostkaInna() itself, so the
// tree is complete before the table is made, whichever accessor is called first and even if that
// call comes from the initializer of a global in another source file. Function-local statics are
// destroyed in the reverse order of their completion, so at exit the table goes before the tree
// that it was made from.
const XmlDefTabela& TabelaBilansJednostkaInna() {
  static const XmlDefTabela t{BilansJednostkaInna(), KolumnyKwot()};
  return t;
}
// The same pairing for 1-2, with KolumnyKwot12() for the columns. Tree and columns have to be
// taken from the same version by hand: both tree accessors return the same type, so the compiler
// would accept BilansJednostkaInna() here without a warning, and as the two trees hold equal
// entries the mix-up would not show in the data either.
const XmlDefTabela& TabelaBilansJednostkaInna12() {
  static const XmlDefTabela t{BilansJednostkaInna12(), KolumnyKwot12()};
  return t;
}

// The entry point for 1-0E. The first call sets off the whole chain: MakeRoot needs the table, the
// table needs the tree, and the tree runs MakeBilans; later calls only return the finished vector.
// Since the definition is given the address of the table, it matters that
// TabelaBilansJednostkaInna() returns a reference to a static and not a value. The order of
// destruction fits as well: root first, then table, then tree.
const std::vector<XmlDef>& RootBilansJednostkaInna() {
  static const std::vector<XmlDef> root = MakeRoot(TabelaBilansJednostkaInna());
  return root;
}
// The entry point for 1-2, with a chain of its own that shares no object of this balance sheet
// with the 1-0E one; asking for one version does not build the other. Both roots name the same
// element, tns:Bilans, and agree in every other field set by MakeRoot except the table, so the
// element name cannot tell which version a root belongs to. The caller settles that by choosing
// the function.
const std::vector<XmlDef>& RootBilansJednostkaInna12() {
  static const std::vector<XmlDef> root = MakeRoot(TabelaBilansJednostkaInna12());
  return root;
}
