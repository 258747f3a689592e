// Cash-flow statement of the Jednostka inna kind, schemas 1-0E and 1-2: the two branches of the structure
// type RachPrzeplywowJednostkaInna. The type is numbered as a whole (PrzeplywyBezp itself is 1,
// PrzeplywyPosr itself 59), so the two trees share no position id; the ids are a contract with the host's
// source data. Schema 1-2 differs in one way: the sections A, B and C only group their positions.
#include <string>

#include "definitions/inna/inna.h"
#include "definitions/kontrolki.h"
#include "definitions/pozycje.h"

namespace {
using pozycje::AppendUserRows;
using pozycje::Pozycja;

// Both trees follow the schema without exception, their roots (the branch elements) included.
std::vector<XmlDefPozycja> MakePrzeplywyBezp() {
  // Each parent lists its positions in ascending order with a user-row id in every gap: n
  // positions take n + 1 slots, counted from 1002. A_II has the five positions 7 to 11 and so the
  // slots 1002 to 1007. A position without sub-positions names 1001 alone. Records lie flat in the
  // vector and are linked by id only, so a new position needs a record of its own, an entry in its
  // parent's list and one more slot at the end of that list. The slot count restarts in each
  // parent, which lets all parents share the same slot records.
  std::vector<XmlDefPozycja> t{
      Pozycja(0, L"Rachunek przepływów pieniężnych (metoda bezpośrednia)", L"jin:PrzeplywyBezp", true, true,
              {1002, 2, 1003, 13, 1004, 36, 1005, 53, 1006, 54, 1007, 56, 1008, 57, 1009}),
      Pozycja(2, L"Przepływy środków pieniężnych z działalności operacyjnej", L"jin:A", false, true,
              {1002, 3, 1003, 6, 1004, 12, 1005}),
      Pozycja(3, L"Wpływy", L"jin:A_I", false, true, {1002, 4, 1003, 5, 1004}),
      Pozycja(4, L"Sprzedaż", L"jin:A_I_1", false, true, {1001}),
      Pozycja(5, L"Inne wpływy z działalności operacyjnej", L"jin:A_I_2", false, true, {1001}),
      Pozycja(6, L"Wydatki", L"jin:A_II", false, true, {1002, 7, 1003, 8, 1004, 9, 1005, 10, 1006, 11, 1007}),
      Pozycja(7, L"Dostawy i usługi", L"jin:A_II_1", false, true, {1001}),
      Pozycja(8, L"Wynagrodzenia netto", L"jin:A_II_2", false, true, {1001}),
      Pozycja(9, L"Ubezpieczenia społeczne i zdrowotne oraz inne świadczenia", L"jin:A_II_3", false, true, {1001}),
      Pozycja(10, L"Podatki i opłaty o charakterze publicznoprawnym", L"jin:A_II_4", false, true, {1001}),
      Pozycja(11, L"Inne wydatki operacyjne", L"jin:A_II_5", false, true, {1001}),
      Pozycja(12, L"Przepływy pieniężne netto z działalności operacyjnej (I–II)", L"jin:A_III", false, true, {1001}),
      Pozycja(13, L"Przepływy środków pieniężnych z działalności inwestycyjnej", L"jin:B", false, true,
              {1002, 14, 1003, 26, 1004, 35, 1005}),
      Pozycja(14, L"Wpływy", L"jin:B_I", false, true, {1002, 15, 1003, 16, 1004, 17, 1005, 25, 1006}),
      Pozycja(15, L"Zbycie wartości niematerialnych i prawnych oraz rzeczowych aktywów trwałych", L"jin:B_I_1", false,
              true, {1001}),
      Pozycja(16, L"Zbycie inwestycji w nieruchomości oraz wartości niematerialne i prawne", L"jin:B_I_2", false, true,
              {1001}),
      Pozycja(17, L"Z aktywów finansowych, w tym:", L"jin:B_I_3", false, true, {1002, 18, 1003, 19, 1004}),
      Pozycja(18, L"w jednostkach powiązanych", L"jin:B_I_3_A", false, true, {1001}),
      Pozycja(19, L"w pozostałych jednostkach", L"jin:B_I_3_B", false, true,
              {1002, 20, 1003, 21, 1004, 22, 1005, 23, 1006, 24, 1007}),
      Pozycja(20, L"– zbycie aktywów finansowych", L"jin:B_I_3_B_1", false, true, {1001}),
      Pozycja(21, L"– dywidendy i udziały w zyskach", L"jin:B_I_3_B_2", false, true, {1001}),
      Pozycja(22, L"– spłata udzielonych pożyczek długoterminowych", L"jin:B_I_3_B_3", false, true, {1001}),
      Pozycja(23, L"– odsetki", L"jin:B_I_3_B_4", false, true, {1001}),
      Pozycja(24, L"– inne wpływy z aktywów finansowych", L"jin:B_I_3_B_5", false, true, {1001}),
      Pozycja(25, L"Inne wpływy inwestycyjne", L"jin:B_I_4", false, true, {1001}),
      Pozycja(26, L"Wydatki", L"jin:B_II", false, true, {1002, 27, 1003, 28, 1004, 29, 1005, 34, 1006}),
      Pozycja(27, L"Nabycie wartości niematerialnych i prawnych oraz rzeczowych aktywów trwałych", L"jin:B_II_1", false,
              true, {1001}),
      Pozycja(28, L"Inwestycje w nieruchomości oraz wartości niematerialne i prawne", L"jin:B_II_2", false, true,
              {1001}),
      Pozycja(29, L"Na aktywa finansowe, w tym:", L"jin:B_II_3", false, true, {1002, 30, 1003, 31, 1004}),
      Pozycja(30, L"w jednostkach powiązanych", L"jin:B_II_3_A", false, true, {1001}),
      Pozycja(31, L"w pozostałych jednostkach", L"jin:B_II_3_B", false, true, {1002, 32, 1003, 33, 1004}),
      Pozycja(32, L"– nabycie aktywów finansowych", L"jin:B_II_3_B_1", false, true, {1001}),
      Pozycja(33, L"– udzielone pożyczki długoterminowe", L"jin:B_II_3_B_2", false, true, {1001}),
      Pozycja(34, L"Inne wydatki inwestycyjne", L"jin:B_II_4", false, true, {1001}),
      Pozycja(35, L"Przepływy pieniężne netto z działalności inwestycyjnej (I–II)", L"jin:B_III", false, true, {1001}),
      Pozycja(36, L"Przepływy środków pieniężnych z działalności finansowej", L"jin:C", false, true,
              {1002, 37, 1003, 42, 1004, 52, 1005}),
      Pozycja(37, L"Wpływy", L"jin:C_I", false, true, {1002, 38, 1003, 39, 1004, 40, 1005, 41, 1006}),
      Pozycja(
          38,
          L"Wpływy netto z wydania udziałów (emisji akcji) i innych instrumentów kapitałowych oraz dopłat do kapitału",
          L"jin:C_I_1", false, true, {1001}),
      Pozycja(39, L"Kredyty i pożyczki", L"jin:C_I_2", false, true, {1001}),
      Pozycja(40, L"Emisja dłużnych papierów wartościowych", L"jin:C_I_3", false, true, {1001}),
      Pozycja(41, L"Inne wpływy finansowe", L"jin:C_I_4", false, true, {1001}),
      Pozycja(42, L"Wydatki", L"jin:C_II", false, true,
              {1002, 43, 1003, 44, 1004, 45, 1005, 46, 1006, 47, 1007, 48, 1008, 49, 1009, 50, 1010, 51, 1011}),
      Pozycja(43, L"Nabycie udziałów (akcji) własnych", L"jin:C_II_1", false, true, {1001}),
      Pozycja(44, L"Dywidendy i inne wypłaty na rzecz właścicieli", L"jin:C_II_2", false, true, {1001}),
      Pozycja(45, L"Inne, niż wypłaty na rzecz właścicieli, wydatki z tytułu podziału zysku", L"jin:C_II_3", false,
              true, {1001}),
      Pozycja(46, L"Spłaty kredytów i pożyczek", L"jin:C_II_4", false, true, {1001}),
      Pozycja(47, L"Wykup dłużnych papierów wartościowych", L"jin:C_II_5", false, true, {1001}),
      Pozycja(48, L"Z tytułu innych zobowiązań finansowych", L"jin:C_II_6", false, true, {1001}),
      Pozycja(49, L"Płatności zobowiązań z tytułu umów leasingu finansowego", L"jin:C_II_7", false, true, {1001}),
      Pozycja(50, L"Odsetki", L"jin:C_II_8", false, true, {1001}),
      Pozycja(51, L"Inne wydatki finansowe", L"jin:C_II_9", false, true, {1001}),
      Pozycja(52, L"Przepływy pieniężne netto z działalności finansowej (I–II)", L"jin:C_III", false, true, {1001}),
      Pozycja(53, L"Przepływy pieniężne netto, razem (A.III±B.III±C.III)", L"jin:D", false, true, {1001}),
      Pozycja(54, L"Bilansowa zmiana stanu środków pieniężnych, w tym:", L"jin:E", false, true, {1002, 55, 1003}),
      Pozycja(55, L"– zmiana stanu środków pieniężnych z tytułu różnic kursowych", L"jin:E_1", false, true, {1001}),
      Pozycja(56, L"Środki pieniężne na początek okresu", L"jin:F", true, true, {1001}),
      Pozycja(57, L"Środki pieniężne na koniec okresu (F±D), w tym:", L"jin:G", true, true, {1002, 58, 1003}),
      Pozycja(58, L"– o ograniczonej możliwości dysponowania", L"jin:G_1", false, true, {1001}),
  };
  // The count has to reach the highest slot that a parent names. C_II has nine positions, 43 to
  // 51, so its list ends with the tenth slot, 1001 + 10 = 1011; a lower count would leave that id
  // without a record. The 58 records above, 1000, 1001 and the ten slots add up to the 70 that
  // inna.h gives. Appending after the positions keeps the root record first.
  AppendUserRows(t, L"jin", 10);
  return t;
}

// The root record has id 0 in both trees, so the numbers 1 and 59 of the branch elements do not
// occur and the positions here start at 60. Id 0 and the user-row ids from 1000 up recur in both
// trees; such an id identifies a record only together with its tree.
std::vector<XmlDefPozycja> MakePrzeplywyPosr() {
  // From section B on, this tree repeats the direct one record for record with ids 61 higher: B is
  // 13 there and 74 here, G_1 is 58 there and 119 here. The offset is the distance between the
  // starts, 60 - 2 = 58, plus the three records by which section A is longer, 14 against 11. Only
  // section A has a different structure, so a change to a later position usually concerns both
  // trees, and inserting a record shifts this arithmetic. In both trees the first flag is true for
  // the root, F and G alone.
  std::vector<XmlDefPozycja> t{
      Pozycja(0, L"Rachunek przepływów pieniężnych (metoda pośrednia)", L"jin:PrzeplywyPosr", true, true,
              {1002, 60, 1003, 74, 1004, 97, 1005, 114, 1006, 115, 1007, 117, 1008, 118, 1009}),
      Pozycja(60, L"Przepływy środków pieniężnych z działalności operacyjnej", L"jin:A", false, true,
              {1002, 61, 1003, 62, 1004, 73, 1005}),
      Pozycja(61, L"Zysk (strata) netto", L"jin:A_I", false, true, {1001}),
      Pozycja(
          62, L"Korekty razem", L"jin:A_II", false, true,
          {1002, 63, 1003, 64, 1004, 65, 1005, 66, 1006, 67, 1007, 68, 1008, 69, 1009, 70, 1010, 71, 1011, 72, 1012}),
      Pozycja(63, L"Amortyzacja", L"jin:A_II_1", false, true, {1001}),
      Pozycja(64, L"Zyski (straty) z tytułu różnic kursowych", L"jin:A_II_2", false, true, {1001}),
      Pozycja(65, L"Odsetki i udziały w zyskach (dywidendy)", L"jin:A_II_3", false, true, {1001}),
      Pozycja(66, L"Zysk (strata) z działalności inwestycyjnej", L"jin:A_II_4", false, true, {1001}),
      Pozycja(67, L"Zmiana stanu rezerw", L"jin:A_II_5", false, true, {1001}),
      Pozycja(68, L"Zmiana stanu zapasów", L"jin:A_II_6", false, true, {1001}),
      Pozycja(69, L"Zmiana stanu należności", L"jin:A_II_7", false, true, {1001}),
      Pozycja(70, L"Zmiana stanu zobowiązań krótkoterminowych, z wyjątkiem pożyczek i kredytów", L"jin:A_II_8", false,
              true, {1001}),
      Pozycja(71, L"Zmiana stanu rozliczeń międzyokresowych", L"jin:A_II_9", false, true, {1001}),
      Pozycja(72, L"Inne korekty", L"jin:A_II_10", false, true, {1001}),
      Pozycja(73, L"Przepływy pieniężne netto z działalności operacyjnej (I±II)", L"jin:A_III", false, true, {1001}),
      Pozycja(74, L"Przepływy środków pieniężnych z działalności inwestycyjnej", L"jin:B", false, true,
              {1002, 75, 1003, 87, 1004, 96, 1005}),
      Pozycja(75, L"Wpływy", L"jin:B_I", false, true, {1002, 76, 1003, 77, 1004, 78, 1005, 86, 1006}),
      Pozycja(76, L"Zbycie wartości niematerialnych i prawnych oraz rzeczowych aktywów trwałych", L"jin:B_I_1", false,
              true, {1001}),
      Pozycja(77, L"Zbycie inwestycji w nieruchomości oraz wartości niematerialne i prawne", L"jin:B_I_2", false, true,
              {1001}),
      Pozycja(78, L"Z aktywów finansowych, w tym:", L"jin:B_I_3", false, true, {1002, 79, 1003, 80, 1004}),
      Pozycja(79, L"w jednostkach powiązanych", L"jin:B_I_3_A", false, true, {1001}),
      Pozycja(80, L"w pozostałych jednostkach", L"jin:B_I_3_B", false, true,
              {1002, 81, 1003, 82, 1004, 83, 1005, 84, 1006, 85, 1007}),
      Pozycja(81, L"– zbycie aktywów finansowych", L"jin:B_I_3_B_1", false, true, {1001}),
      Pozycja(82, L"– dywidendy i udziały w zyskach", L"jin:B_I_3_B_2", false, true, {1001}),
      Pozycja(83, L"– spłata udzielonych pożyczek długoterminowych", L"jin:B_I_3_B_3", false, true, {1001}),
      Pozycja(84, L"– odsetki", L"jin:B_I_3_B_4", false, true, {1001}),
      Pozycja(85, L"– inne wpływy z aktywów finansowych", L"jin:B_I_3_B_5", false, true, {1001}),
      Pozycja(86, L"Inne wpływy inwestycyjne", L"jin:B_I_4", false, true, {1001}),
      Pozycja(87, L"Wydatki", L"jin:B_II", false, true, {1002, 88, 1003, 89, 1004, 90, 1005, 95, 1006}),
      Pozycja(88, L"Nabycie wartości niematerialnych i prawnych oraz rzeczowych aktywów trwałych", L"jin:B_II_1", false,
              true, {1001}),
      Pozycja(89, L"Inwestycje w nieruchomości oraz wartości niematerialne i prawne", L"jin:B_II_2", false, true,
              {1001}),
      Pozycja(90, L"Na aktywa finansowe, w tym:", L"jin:B_II_3", false, true, {1002, 91, 1003, 92, 1004}),
      Pozycja(91, L"w jednostkach powiązanych", L"jin:B_II_3_A", false, true, {1001}),
      Pozycja(92, L"w pozostałych jednostkach", L"jin:B_II_3_B", false, true, {1002, 93, 1003, 94, 1004}),
      Pozycja(93, L"– nabycie aktywów finansowych", L"jin:B_II_3_B_1", false, true, {1001}),
      Pozycja(94, L"– udzielone pożyczki długoterminowe", L"jin:B_II_3_B_2", false, true, {1001}),
      Pozycja(95, L"Inne wydatki inwestycyjne", L"jin:B_II_4", false, true, {1001}),
      Pozycja(96, L"Przepływy pieniężne netto z działalności inwestycyjnej (I–II)", L"jin:B_III", false, true, {1001}),
      Pozycja(97, L"Przepływy środków pieniężnych z działalności finansowej", L"jin:C", false, true,
              {1002, 98, 1003, 103, 1004, 113, 1005}),
      Pozycja(98, L"Wpływy", L"jin:C_I", false, true, {1002, 99, 1003, 100, 1004, 101, 1005, 102, 1006}),
      Pozycja(
          99,
          L"Wpływy netto z wydania udziałów (emisji akcji) i innych instrumentów kapitałowych oraz dopłat do kapitału",
          L"jin:C_I_1", false, true, {1001}),
      Pozycja(100, L"Kredyty i pożyczki", L"jin:C_I_2", false, true, {1001}),
      Pozycja(101, L"Emisja dłużnych papierów wartościowych", L"jin:C_I_3", false, true, {1001}),
      Pozycja(102, L"Inne wpływy finansowe", L"jin:C_I_4", false, true, {1001}),
      Pozycja(
          103, L"Wydatki", L"jin:C_II", false, true,
          {1002, 104, 1003, 105, 1004, 106, 1005, 107, 1006, 108, 1007, 109, 1008, 110, 1009, 111, 1010, 112, 1011}),
      Pozycja(104, L"Nabycie udziałów (akcji) własnych", L"jin:C_II_1", false, true, {1001}),
      Pozycja(105, L"Dywidendy i inne wypłaty na rzecz właścicieli", L"jin:C_II_2", false, true, {1001}),
      Pozycja(106, L"Inne, niż wypłaty na rzecz właścicieli, wydatki z tytułu podziału zysku", L"jin:C_II_3", false,
              true, {1001}),
      Pozycja(107, L"Spłaty kredytów i pożyczek", L"jin:C_II_4", false, true, {1001}),
      Pozycja(108, L"Wykup dłużnych papierów wartościowych", L"jin:C_II_5", false, true, {1001}),
      Pozycja(109, L"Z tytułu innych zobowiązań finansowych", L"jin:C_II_6", false, true, {1001}),
      Pozycja(110, L"Płatności zobowiązań z tytułu umów leasingu finansowego", L"jin:C_II_7", false, true, {1001}),
      Pozycja(111, L"Odsetki", L"jin:C_II_8", false, true, {1001}),
      Pozycja(112, L"Inne wydatki finansowe", L"jin:C_II_9", false, true, {1001}),
      Pozycja(113, L"Przepływy pieniężne netto z działalności finansowej (I–II)", L"jin:C_III", false, true, {1001}),
      Pozycja(114, L"Przepływy pieniężne netto razem (A.III±B.III±C.III)", L"jin:D", false, true, {1001}),
      Pozycja(115, L"Bilansowa zmiana stanu środków pieniężnych, w tym:", L"jin:E", false, true, {1002, 116, 1003}),
      Pozycja(116, L"– zmiana stanu środków pieniężnych z tytułu różnic kursowych", L"jin:E_1", false, true, {1001}),
      Pozycja(117, L"Środki pieniężne na początek okresu", L"jin:F", true, true, {1001}),
      Pozycja(118, L"Środki pieniężne na koniec okresu (F±D), w tym:", L"jin:G", true, true, {1002, 119, 1003}),
      Pozycja(119, L"– o ograniczonej możliwości dysponowania", L"jin:G_1", false, true, {1001}),
  };
  // One slot more than in the direct tree, because A_II has ten positions here, 63 to 72, and its
  // list therefore runs to the eleventh slot, 1012. The 61 records above and 13 user-row records
  // give the 74 of inna.h.
  AppendUserRows(t, L"jin", 11);
  return t;
}

// "tns:RachPrzeplywow" holding the branch's grid element.
std::vector<XmlDef> MakeRoot(const wchar_t* branch, const XmlDefTabela& table) {
  // The level 1 record only opens the part; the page, the control and the table belong to the
  // level 2 record under it, so the order of the two matters. The vector stores the address of the
  // table, not a copy, so the caller must pass an object that outlives the vector. The callers
  // below pass the static pairs of the Tabela accessors; a temporary pair would leave a dangling
  // pointer.
  return {
      XmlDef({.level = 1, .element = L"tns:RachPrzeplywow", .required = true}),
      XmlDef({.level = 2,
              .element = branch,
              .page = ESF_PAGE_GRID,
              .control = ESF_CTRL_GRID,
              .source = ESF_SRC_AMOUNTS,
              .required = true,
              .table = &table}),
  };
}
}  // namespace

// The first call runs the builder and later calls answer the same object. C++ lets one thread run
// the initializer while the others wait, so no lock is needed here.
const std::vector<XmlDefPozycja>& PrzeplywyBezpJednostkaInna() {
  static const std::vector<XmlDefPozycja> tree = MakePrzeplywyBezp();
  return tree;
}
// The two methods are built separately: asking for one tree does not build the other.
const std::vector<XmlDefPozycja>& PrzeplywyPosrJednostkaInna() {
  static const std::vector<XmlDefPozycja> tree = MakePrzeplywyPosr();
  return tree;
}

const std::vector<XmlDefPozycja>& PrzeplywyBezpJednostkaInna12() {
  // The builder runs again and yields a fresh tree, so the change for 1-2 cannot reach the 1-0E
  // records. The ids are those of jin:A, jin:B and jin:C in the direct tree. They are plain
  // numbers, so renumbering the builder means changing this list too. Deeper parents such as A_I
  // (3), and D to G, are not listed.
  static const std::vector<XmlDefPozycja> tree = pozycje::TylkoGrupy(MakePrzeplywyBezp(), {2, 13, 36});
  return tree;
}
const std::vector<XmlDefPozycja>& PrzeplywyPosrJednostkaInna12() {
  // The same three sections under their ids in the indirect tree: B and C follow the offset of 61
  // (13 to 74, 36 to 97), while A moves by 58 (2 to 60).
  static const std::vector<XmlDefPozycja> tree = pozycje::TylkoGrupy(MakePrzeplywyPosr(), {60, 74, 97});
  return tree;
}

// The accessors call one another in one direction only: root vector, then table pair, then tree
// and columns. A call back up the chain would re-enter a static that is still being initialized,
// which is undefined behaviour.
const XmlDefTabela& TabelaPrzeplywyBezpJednostkaInna() {
  static const XmlDefTabela t{PrzeplywyBezpJednostkaInna(), KolumnyKwot()};
  return t;
}
const XmlDefTabela& TabelaPrzeplywyPosrJednostkaInna() {
  // Both cash-flow pairs of 1-0E take the same column set, so a change in KolumnyKwot shows in
  // each of them and in every other pair that uses it.
  static const XmlDefTabela t{PrzeplywyPosrJednostkaInna(), KolumnyKwot()};
  return t;
}

// The pair is complete before this vector is, and statics are destroyed in reverse order, so the
// vector goes first and its table pointer does not outlive its target.
const std::vector<XmlDef>& RootPrzeplywyBezpJednostkaInna() {
  // The branch name repeats the element of record 0 in the matching tree; the two spellings have
  // to stay equal, and nothing here checks that.
  static const std::vector<XmlDef> root = MakeRoot(L"jin:PrzeplywyBezp", TabelaPrzeplywyBezpJednostkaInna());
  return root;
}
const std::vector<XmlDef>& RootPrzeplywyPosrJednostkaInna() {
  // Branch name and pair are separate arguments, so they must be switched together: the indirect
  // element over the direct pair would compile just as well.
  static const std::vector<XmlDef> root = MakeRoot(L"jin:PrzeplywyPosr", TabelaPrzeplywyPosrJednostkaInna());
  return root;
}

const XmlDefTabela& TabelaPrzeplywyBezpJednostkaInna12() {
  // Tree and columns both come from the 1-2 accessors. The column sets have equal content today,
  // so a mix-up with KolumnyKwot would go unnoticed until one version's columns change.
  static const XmlDefTabela t{PrzeplywyBezpJednostkaInna12(), KolumnyKwot12()};
  return t;
}
const XmlDefTabela& TabelaPrzeplywyPosrJednostkaInna12() {
  // Same pairing for the indirect method; the tree is the one with 60, 74 and 97 already adapted,
  // so the pair itself needs no further version handling.
  static const XmlDefTabela t{PrzeplywyPosrJednostkaInna12(), KolumnyKwot12()};
  return t;
}

const std::vector<XmlDef>& RootPrzeplywyBezpJednostkaInna12() {
  // The element names are the same as in 1-0E. The version difference lies wholly in the table
  // that the level 2 record points to.
  static const std::vector<XmlDef> root = MakeRoot(L"jin:PrzeplywyBezp", TabelaPrzeplywyBezpJednostkaInna12());
  return root;
}
const std::vector<XmlDef>& RootPrzeplywyPosrJednostkaInna12() {
  // A first call here sets off the whole chain: the indirect tree is built and adapted, the 1-2
  // columns are fetched, the pair is formed and only then is the root vector filled. Later calls
  // return the finished vector without touching the builders.
  static const std::vector<XmlDef> root = MakeRoot(L"jin:PrzeplywyPosr", TabelaPrzeplywyPosrJednostkaInna12());
  return root;
}
