// Profit and loss account of the Jednostka inna kind, schemas 1-0E and 1-2: the two variants of the
// structure type RZiSJednostkaInna. The type is numbered as a whole (RZiSKalk itself is 1, RZiSPor itself
// 47), so the by-nature tree starts at 48; these ids are a contract with the host's source data. The type
// is the same in both versions; each version keeps its own trees, column set and roots.
#include <string>

#include "definitions/inna/inna.h"
#include "definitions/kontrolki.h"
#include "definitions/pozycje.h"

namespace {
using pozycje::AppendUserRows;
using pozycje::Pozycja;

// The roots carry the variant's bare name as element and label; everything else follows the schema.
std::vector<XmlDefPozycja> MakeRZiSKalk() {
  // Child lists hold row ids alternating with markers that count up from 1002, and a list starts
  // and ends with a marker, so n children need n + 1 markers. Row 25 shows it: children 26 and 28
  // give 1002, 26, 1003, 28, 1004. A row with no schema children holds the single entry 1001. Rows
  // stand in document order, parent before children, and ids rise within a list. When a child is
  // added, the closing marker has to move up by one as well.
  std::vector<XmlDefPozycja> t{
      Pozycja(0, L"RZiSKalk", L"RZiSKalk", true, true,
              {1002, 2,  1003, 6,  1004, 10, 1005, 11, 1006, 12, 1007, 13, 1008, 14, 1009, 19,
               1010, 23, 1011, 24, 1012, 36, 1013, 43, 1014, 44, 1015, 45, 1016, 46, 1017}),
      Pozycja(2, L"Przychody netto ze sprzedaży produktów, towarów i materiałów, w tym:", L"jin:A", false, true,
              {1002, 3, 1003, 4, 1004, 5, 1005}),
      Pozycja(3, L"– od jednostek powiązanych", L"jin:A_J", false, true, {1001}),
      Pozycja(4, L"Przychody netto ze sprzedaży produktów", L"jin:A_I", false, true, {1001}),
      Pozycja(5, L"Przychody netto ze sprzedaży towarów i materiałów", L"jin:A_II", false, true, {1001}),
      Pozycja(6, L"Koszty sprzedanych produktów, towarów i materiałów, w tym:", L"jin:B", false, true,
              {1002, 7, 1003, 8, 1004, 9, 1005}),
      Pozycja(7, L"– jednostkom powiązanym", L"jin:B_J", false, true, {1001}),
      Pozycja(8, L"Koszt wytworzenia sprzedanych produktów", L"jin:B_I", false, true, {1001}),
      Pozycja(9, L"Wartość sprzedanych towarów i materiałów", L"jin:B_II", false, true, {1001}),
      Pozycja(10, L"Zysk (strata) brutto ze sprzedaży (A–B)", L"jin:C", false, true, {1001}),
      Pozycja(11, L"Koszty sprzedaży", L"jin:D", false, true, {1001}),
      Pozycja(12, L"Koszty ogólnego zarządu", L"jin:E", false, true, {1001}),
      Pozycja(13, L"Zysk (strata) ze sprzedaży (C–D–E)", L"jin:F", false, true, {1001}),
      Pozycja(14, L"Pozostałe przychody operacyjne", L"jin:G", false, true,
              {1002, 15, 1003, 16, 1004, 17, 1005, 18, 1006}),
      Pozycja(15, L"Zysk z tytułu rozchodu niefinansowych aktywów trwałych", L"jin:G_I", false, true, {1001}),
      Pozycja(16, L"Dotacje", L"jin:G_II", false, true, {1001}),
      Pozycja(17, L"Aktualizacja wartości aktywów niefinansowych", L"jin:G_III", false, true, {1001}),
      Pozycja(18, L"Inne przychody operacyjne", L"jin:G_IV", false, true, {1001}),
      Pozycja(19, L"Pozostałe koszty operacyjne", L"jin:H", false, true, {1002, 20, 1003, 21, 1004, 22, 1005}),
      Pozycja(20, L"Strata z tytułu rozchodu niefinansowych aktywów trwałych", L"jin:H_I", false, true, {1001}),
      Pozycja(21, L"Aktualizacja wartości aktywów niefinansowych", L"jin:H_II", false, true, {1001}),
      Pozycja(22, L"Inne koszty operacyjne", L"jin:H_III", false, true, {1001}),
      Pozycja(23, L"Zysk (strata) z działalności operacyjnej (F+G–H)", L"jin:I", false, true, {1001}),
      Pozycja(24, L"Przychody finansowe", L"jin:J", false, true,
              {1002, 25, 1003, 30, 1004, 32, 1005, 34, 1006, 35, 1007}),
      Pozycja(25, L"Dywidendy i udziały w zyskach, w tym:", L"jin:J_I", false, true, {1002, 26, 1003, 28, 1004}),
      Pozycja(26, L"od jednostek powiązanych, w tym:", L"jin:J_I_A", false, true, {1002, 27, 1003}),
      Pozycja(27, L"– w których jednostka posiada zaangażowanie w kapitale", L"jin:J_I_A_1", false, true, {1001}),
      Pozycja(28, L"od jednostek pozostałych, w tym:", L"jin:J_I_B", false, true, {1002, 29, 1003}),
      Pozycja(29, L"– w których jednostka posiada zaangażowanie w kapitale", L"jin:J_I_B_1", false, true, {1001}),
      Pozycja(30, L"Odsetki, w tym:", L"jin:J_II", false, true, {1002, 31, 1003}),
      Pozycja(31, L"– od jednostek powiązanych", L"jin:J_II_J", false, true, {1001}),
      Pozycja(32, L"Zysk z tytułu rozchodu aktywów finansowych, w tym:", L"jin:J_III", false, true, {1002, 33, 1003}),
      Pozycja(33, L"– w jednostkach powiązanych", L"jin:J_III_J", false, true, {1001}),
      Pozycja(34, L"Aktualizacja wartości aktywów finansowych", L"jin:J_IV", false, true, {1001}),
      Pozycja(35, L"Inne", L"jin:J_V", false, true, {1001}),
      Pozycja(36, L"Koszty finansowe", L"jin:K", false, true, {1002, 37, 1003, 39, 1004, 41, 1005, 42, 1006}),
      Pozycja(37, L"Odsetki, w tym:", L"jin:K_I", false, true, {1002, 38, 1003}),
      Pozycja(38, L"– dla jednostek powiązanych", L"jin:K_I_J", false, true, {1001}),
      Pozycja(39, L"Strata z tytułu rozchodu aktywów finansowych, w tym:", L"jin:K_II", false, true, {1002, 40, 1003}),
      Pozycja(40, L"– w jednostkach powiązanych", L"jin:K_II_J", false, true, {1001}),
      Pozycja(41, L"Aktualizacja wartości aktywów finansowych", L"jin:K_III", false, true, {1001}),
      Pozycja(42, L"Inne", L"jin:K_IV", false, true, {1001}),
      Pozycja(43, L"Zysk (strata) brutto (I+J–K)", L"jin:L", true, true, {1001}),
      Pozycja(44, L"Podatek dochodowy", L"jin:M", false, true, {1001}),
      Pozycja(45, L"Pozostałe obowiązkowe zmniejszenia zysku (zwiększenia straty)", L"jin:N", false, true, {1001}),
      Pozycja(46, L"Zysk (strata) netto (L–M–N)", L"jin:O", true, true, {1001}),
  };
  // The last argument equals the number of markers in the root's list, the longest one here: 15
  // top-level rows give the 16 markers 1002 to 1017. No row in the literal has an id above 46, so
  // the markers don't point at schema rows. Adding or removing a top-level row changes the root's
  // list and this count together.
  AppendUserRows(t, L"jin", 16);
  return t;
}

// Builds the by-nature variant with the same list scheme as MakeRZiSKalk. Element names are unique
// only within one variant: jin:A_II is revenue from goods and materials there but the change in
// product stocks here, and the net result is jin:O there but jin:L here. A lookup by element
// therefore has to know which tree it is in.
std::vector<XmlDefPozycja> MakeRZiSPor() {
  // Ids are not positions in the vector. Id 48 sits at index 1 and id 98 at index 51, while in the
  // by-function tree id 46 sits at index 45. The fourth argument is true only for the root and the
  // gross and net result rows, here 95 and 98, there 43 and 46. Labels repeat (69 and 73, 87 and
  // 94), so they can't serve as keys. Formulas such as (A–B) are label text; the rows carry no
  // arithmetic.
  std::vector<XmlDefPozycja> t{
      Pozycja(0, L"RZiSPor", L"RZiSPor", true, true,
              {1002, 48,   1003, 54,   1004, 65,   1005, 66,   1006, 71,   1007, 75,  1008,
               76,   1009, 88,   1010, 95,   1011, 96,   1012, 97,   1013, 98,   1014}),
      Pozycja(48, L"Przychody netto ze sprzedaży i zrównane z nimi, w tym:", L"jin:A", false, true,
              {1002, 49, 1003, 50, 1004, 51, 1005, 52, 1006, 53, 1007}),
      Pozycja(49, L"– od jednostek powiązanych", L"jin:A_J", false, true, {1001}),
      Pozycja(50, L"Przychody netto ze sprzedaży produktów", L"jin:A_I", false, true, {1001}),
      Pozycja(51, L"Zmiana stanu produktów (zwiększenie – wartość dodatnia, zmniejszenie – wartość ujemna)",
              L"jin:A_II", false, true, {1001}),
      Pozycja(52, L"Koszt wytworzenia produktów na własne potrzeby jednostki", L"jin:A_III", false, true, {1001}),
      Pozycja(53, L"Przychody netto ze sprzedaży towarów i materiałów", L"jin:A_IV", false, true, {1001}),
      Pozycja(54, L"Koszty działalności operacyjnej", L"jin:B", false, true,
              {1002, 55, 1003, 56, 1004, 57, 1005, 58, 1006, 60, 1007, 61, 1008, 63, 1009, 64, 1010}),
      Pozycja(55, L"Amortyzacja", L"jin:B_I", false, true, {1001}),
      Pozycja(56, L"Zużycie materiałów i energii", L"jin:B_II", false, true, {1001}),
      Pozycja(57, L"Usługi obce", L"jin:B_III", false, true, {1001}),
      Pozycja(58, L"Podatki i opłaty, w tym:", L"jin:B_IV", false, true, {1002, 59, 1003}),
      Pozycja(59, L"– podatek akcyzowy", L"jin:B_IV_1", false, true, {1001}),
      Pozycja(60, L"Wynagrodzenia", L"jin:B_V", false, true, {1001}),
      Pozycja(61, L"Ubezpieczenia społeczne i inne świadczenia, w tym:", L"jin:B_VI", false, true, {1002, 62, 1003}),
      Pozycja(62, L"– emerytalne", L"jin:B_VI_1", false, true, {1001}),
      Pozycja(63, L"Pozostałe koszty rodzajowe", L"jin:B_VII", false, true, {1001}),
      Pozycja(64, L"Wartość sprzedanych towarów i materiałów", L"jin:B_VIII", false, true, {1001}),
      Pozycja(65, L"Zysk (strata) ze sprzedaży (A–B)", L"jin:C", false, true, {1001}),
      Pozycja(66, L"Pozostałe przychody operacyjne", L"jin:D", false, true,
              {1002, 67, 1003, 68, 1004, 69, 1005, 70, 1006}),
      Pozycja(67, L"Zysk z tytułu rozchodu niefinansowych aktywów trwałych", L"jin:D_I", false, true, {1001}),
      Pozycja(68, L"Dotacje", L"jin:D_II", false, true, {1001}),
      Pozycja(69, L"Aktualizacja wartości aktywów niefinansowych", L"jin:D_III", false, true, {1001}),
      Pozycja(70, L"Inne przychody operacyjne", L"jin:D_IV", false, true, {1001}),
      Pozycja(71, L"Pozostałe koszty operacyjne", L"jin:E", false, true, {1002, 72, 1003, 73, 1004, 74, 1005}),
      Pozycja(72, L"Strata z tytułu rozchodu niefinansowych aktywów trwałych", L"jin:E_I", false, true, {1001}),
      Pozycja(73, L"Aktualizacja wartości aktywów niefinansowych", L"jin:E_II", false, true, {1001}),
      Pozycja(74, L"Inne koszty operacyjne", L"jin:E_III", false, true, {1001}),
      Pozycja(75, L"Zysk (strata) z działalności operacyjnej (C+D–E)", L"jin:F", false, true, {1001}),
      Pozycja(76, L"Przychody finansowe", L"jin:G", false, true,
              {1002, 77, 1003, 82, 1004, 84, 1005, 86, 1006, 87, 1007}),
      Pozycja(77, L"Dywidendy i udziały w zyskach, w tym:", L"jin:G_I", false, true, {1002, 78, 1003, 80, 1004}),
      Pozycja(78, L"Od jednostek powiązanych, w tym:", L"jin:G_I_A", false, true, {1002, 79, 1003}),
      Pozycja(79, L"– w których jednostka posiada zaangażowanie w kapitale", L"jin:G_I_A_1", false, true, {1001}),
      Pozycja(80, L"Od jednostek pozostałych, w tym:", L"jin:G_I_B", false, true, {1002, 81, 1003}),
      Pozycja(81, L"– w których jednostka posiada zaangażowanie w kapitale", L"jin:G_I_B_1", false, true, {1001}),
      Pozycja(82, L"Odsetki, w tym:", L"jin:G_II", false, true, {1002, 83, 1003}),
      Pozycja(83, L"– od jednostek powiązanych", L"jin:G_II_J", false, true, {1001}),
      Pozycja(84, L"Zysk z tytułu rozchodu aktywów finansowych, w tym:", L"jin:G_III", false, true, {1002, 85, 1003}),
      Pozycja(85, L"– w jednostkach powiązanych", L"jin:G_III_J", false, true, {1001}),
      Pozycja(86, L"Aktualizacja wartości aktywów finansowych", L"jin:G_IV", false, true, {1001}),
      Pozycja(87, L"Inne", L"jin:G_V", false, true, {1001}),
      Pozycja(88, L"Koszty finansowe", L"jin:H", false, true, {1002, 89, 1003, 91, 1004, 93, 1005, 94, 1006}),
      Pozycja(89, L"Odsetki, w tym:", L"jin:H_I", false, true, {1002, 90, 1003}),
      Pozycja(90, L"– dla jednostek powiązanych", L"jin:H_I_J", false, true, {1001}),
      Pozycja(91, L"Strata z tytułu rozchodu aktywów finansowych, w tym:", L"jin:H_II", false, true, {1002, 92, 1003}),
      Pozycja(92, L"– w jednostkach powiązanych", L"jin:H_II_J", false, true, {1001}),
      Pozycja(93, L"Aktualizacja wartości aktywów finansowych", L"jin:H_III", false, true, {1001}),
      Pozycja(94, L"Inne", L"jin:H_IV", false, true, {1001}),
      Pozycja(95, L"Zysk (strata) brutto (F+G–H)", L"jin:I", true, true, {1001}),
      Pozycja(96, L"Podatek dochodowy", L"jin:J", false, true, {1001}),
      Pozycja(97, L"Pozostałe obowiązkowe zmniejszenia zysku (zwiększenia straty)", L"jin:K", false, true, {1001}),
      Pozycja(98, L"Zysk (strata) netto (I–J–K)", L"jin:L", true, true, {1001}),
  };
  // Twelve top-level rows give the 13 markers 1002 to 1014 in the root's list, hence 13 where the
  // other variant passes 16. The longest list below the root, row 54 with eight children, stops at
  // 1010 and stays within that range.
  AppendUserRows(t, L"jin", 13);
  return t;
}

// "tns:RZiS" holding the variant's grid element.
std::vector<XmlDef> MakeRoot(const wchar_t* variant, const XmlDefTabela& table) {
  // Nesting is expressed by level alone: the level 2 grid record belongs to the level 1 record
  // before it, so the order matters. The grid record stores the address of the table, not a copy,
  // so the table has to outlive the returned vector. The callers below meet this by passing
  // function-local statics; a temporary would bind to the const reference and leave a dangling
  // pointer.
  return {
      XmlDef({.level = 1, .element = L"tns:RZiS", .required = true}),
      XmlDef({.level = 2,
              .element = variant,
              .page = ESF_PAGE_GRID,
              .control = ESF_CTRL_GRID,
              .source = ESF_SRC_AMOUNTS,
              .required = true,
              .table = &table}),
  };
}
}  // namespace

// The accessors below build their data on the first call and then return the same object until the
// program ends. Language rules make this first initialisation thread-safe, and if building throws,
// the next call tries again. Callers get a const reference and must not expect a fresh copy.
const std::vector<XmlDefPozycja>& RZiSKalkJednostkaInna() {
  static const std::vector<XmlDefPozycja> tree = MakeRZiSKalk();
  return tree;
}
// The by-nature tree is a separate static, so asking for one variant doesn't build the other.
const std::vector<XmlDefPozycja>& RZiSPorJednostkaInna() {
  static const std::vector<XmlDefPozycja> tree = MakeRZiSPor();
  return tree;
}

// Calls the same builder as the 1-0E accessor but keeps the result in its own object. The contents
// are equal and the addresses differ, so comparing tree addresses tells the versions apart. An
// edit in MakeRZiSKalk reaches both versions; a difference between them would need a separate
// builder or a step after this call.
const std::vector<XmlDefPozycja>& RZiSKalkJednostkaInna12() {
  static const std::vector<XmlDefPozycja> tree = MakeRZiSKalk();
  return tree;
}
// Shares MakeRZiSPor with the 1-0E accessor, so a row changed for one schema changes for the other
// too.
const std::vector<XmlDefPozycja>& RZiSPorJednostkaInna12() {
  static const std::vector<XmlDefPozycja> tree = MakeRZiSPor();
  return tree;
}

// Joins the 1-0E tree with its amount columns. Calling the tree accessor inside the initialiser
// builds the tree first, whichever function the program happens to call first, so there is no
// dependence on the initialisation order of globals in different source files.
const XmlDefTabela& TabelaRZiSKalkJednostkaInna() {
  static const XmlDefTabela t{RZiSKalkJednostkaInna(), KolumnyKwot()};
  return t;
}
// The tree and the table must be of the same variant, since the row ids 48 to 98 exist only in the
// by-nature tree.
const XmlDefTabela& TabelaRZiSPorJednostkaInna() {
  static const XmlDefTabela t{RZiSPorJednostkaInna(), KolumnyKwot()};
  return t;
}

// The entry point for this variant: the first call runs through the table accessor to the tree
// accessor and its builder. The table is complete before the root, and statics are destroyed in
// reverse order, so the root's pointer to the table stays valid for the root's whole life.
const std::vector<XmlDef>& RootRZiSKalkJednostkaInna() {
  // The element name carries the jin: prefix here, while row 0 of the tree has the bare RZiSKalk.
  // The two strings differ on purpose of use and can't be compared directly.
  static const std::vector<XmlDef> root = MakeRoot(L"jin:RZiSKalk", TabelaRZiSKalkJednostkaInna());
  return root;
}
// The element name and the table are passed separately and nothing checks that they match, so the
// variant has to be changed in both arguments at once.
const std::vector<XmlDef>& RootRZiSPorJednostkaInna() {
  static const std::vector<XmlDef> root = MakeRoot(L"jin:RZiSPor", TabelaRZiSPorJednostkaInna());
  return root;
}

// The column set is what sets this table apart from the 1-0E one, as the rows come from the same
// builder. KolumnyKwot12 has to be paired with the tree of the same version.
const XmlDefTabela& TabelaRZiSKalkJednostkaInna12() {
  static const XmlDefTabela t{RZiSKalkJednostkaInna12(), KolumnyKwot12()};
  return t;
}
// Same pairing for the by-nature variant: the 1-2 tree with the 1-2 columns.
const XmlDefTabela& TabelaRZiSPorJednostkaInna12() {
  static const XmlDefTabela t{RZiSPorJednostkaInna12(), KolumnyKwot12()};
  return t;
}

// The element names are identical to those of the 1-0E root, so the version can't be read from
// them. It shows only in the table the grid record points to, and through it in the columns.
const std::vector<XmlDef>& RootRZiSKalkJednostkaInna12() {
  static const std::vector<XmlDef> root = MakeRoot(L"jin:RZiSKalk", TabelaRZiSKalkJednostkaInna12());
  return root;
}
// Picking the table without the 12 suffix here would still compile and give the right rows, but
// with the 1-0E columns.
const std::vector<XmlDef>& RootRZiSPorJednostkaInna12() {
  static const std::vector<XmlDef> root = MakeRoot(L"jin:RZiSPor", TabelaRZiSPorJednostkaInna12());
  return root;
}
