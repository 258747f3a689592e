// Statement of changes in equity of the Jednostka inna kind: the position tree of both schema versions
// (structure type ZestZmianWKapitaleJednostkaInna, the same in 1-0E and 1-2) and the 1-0E table and root.
// Ids are a contract with the host's source data: never renumber.
#include <string>

#include "definitions/inna/inna.h"
#include "definitions/kontrolki.h"
#include "definitions/pozycje.h"

namespace {
using pozycje::AppendUserRows;
using pozycje::Pozycja;

// The root is named after the complex type (no element of that name exists) and labelled with the
// type's documentation. jin:IA_4_1 has no user place after its last child, as in the schema.
std::vector<XmlDefPozycja> MakeZestZmian() {
  // The first argument is the record's id. Ids run from 0 to 55 in depth-first order, so a
  // record's index in this literal equals its id. The closing braces list what lies directly under
  // the position, in order: numbers up to 55 name records of this literal, numbers from 1001 name
  // user-row places. For jin:IA_2_1, {1002, 14, 1003, 18, 1004} reads as a place, the increases, a
  // place, the decreases and a last place. Record 15 is absent there because it hangs under 14; a
  // list names direct children only.
  std::vector<XmlDefPozycja> t{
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
  };
  // The lists above refer to ids 1001 to 1009, but the literal holds no records for them; the user
  // rows come from this call, under the same jin prefix as the positions. The count 8 agrees with
  // the longest list: jin:IA_5 has seven children and therefore eight places, 1002 to 1009, while
  // a record without children uses 1001 alone. An eighth child with places all round it would
  // bring in 1010, so check the count whenever a list grows.
  AppendUserRows(t, L"jin", 8);
  // The vector is still an ordinary local here and becomes constant only in the accessors below,
  // so any further adjustment of the records belongs before this line.
  return t;
}
}  // namespace

// The reference leads to data shared by all callers. A caller that needs a variant has to copy the
// vector and change the copy.
const std::vector<XmlDefPozycja>& ZestZmianWKapitaleJednostkaInna() {
  // The builder runs on the first call only, and later calls return the same vector, so addresses
  // of its records hold until static objects are destroyed at program exit. If threads arrive
  // together, one builds and the others wait. An exception during the build leaves the static
  // unbuilt, and the next call tries again.
  static const std::vector<XmlDefPozycja> tree = MakeZestZmian();
  return tree;
}

// The 1-2 structure type is the same; each version keeps its own tree.
const std::vector<XmlDefPozycja>& ZestZmianWKapitaleJednostkaInna12() {
  // This is a second run of the builder, not a reference to the 1-0E tree: equal content at a
  // different address. Returning the other accessor's vector instead would make the two versions
  // share one object.
  static const std::vector<XmlDefPozycja> tree = MakeZestZmian();
  return tree;
}

// Joins the rows of the position tree with the 1-0E amount columns. It returns a reference because
// the root record below keeps the address of this pair.
const XmlDefTabela& TabelaZestZmianWKapitaleJednostkaInna() {
  // Both accessors finish, in the order written, before the pair is constructed, so it does not
  // matter which accessor of the chain a caller uses first. The calls run one way, from root to
  // table to tree. A call back up the chain during a build would re-enter a static that is still
  // being initialized, which C++ leaves undefined.
  static const XmlDefTabela t{ZestZmianWKapitaleJednostkaInna(), KolumnyKwot()};
  return t;
}

// A single record: the part element is itself the grid.
const std::vector<XmlDef>& RootZestZmianWKapitaleJednostkaInna() {
  // Designated initializers must keep the order in which the fields are declared, and a field left
  // out takes its default. The table is held as a plain address, which works because it points to
  // a function-local static; the address of a temporary pair would dangle. Copies of this record
  // point to the same table.
  static const std::vector<XmlDef> root{XmlDef({.level = 1,
                                                .element = L"tns:ZestZmianWKapitale",
                                                .page = ESF_PAGE_GRID,
                                                .control = ESF_CTRL_GRID,
                                                .source = ESF_SRC_AMOUNTS,
                                                .required = true,
                                                .table = &TabelaZestZmianWKapitaleJednostkaInna()})};
  return root;
}
