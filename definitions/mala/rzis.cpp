// Profit and loss accounts of the Jednostka mała kind: by function of expenses (jma:RZiSKalk) and
// comparative (jma:RZiSPor), the two variants of the structure schema's type RZiSJednostkaMala, defined
// alike in 1-0E and 1-2. Each variant element is its tree's root; the comparative positions continue the
// numbering at 27, so that no id names positions of both trees (the host's source data names positions by
// id: never renumber them). Labels are the schema's documentation texts.
#include "definitions/inna/inna.h"
#include "definitions/mala/mala.h"
#include "definitions/pozycje.h"

namespace {
using pozycje::AppendUserRows;
using pozycje::Pozycja;

// Lists the positions depth first; the last argument of each names its direct children by id, with
// numbers from 1002 up before, between and after them. A position with n children thus carries n +
// 1 such numbers: position 10 has the children 11, 13, 15 and 17 and runs from 1002 to 1006, while
// 12 stands only in the list of its parent 11. A position without children carries 1001 alone. The
// numbers start again in each list, so they mark no place in the tree without their parent.
std::vector<XmlDefPozycja> MakeKalk() {
  // Id and index agree in this tree, 0 to 26. A position added here cannot take 27, which the
  // comparative tree uses; the first id free in both trees is 62. Formulas such as (A - B - C - D)
  // are label text only: no rule for calculating a sum is passed on here.
  std::vector<XmlDefPozycja> t{
      Pozycja(0, L"Rachunek zysków i strat (wariant kalkulacyjny)", L"jma:RZiSKalk", true, true,
              {1002, 1,    1003, 2,    1004, 3,    1005, 4,    1006, 5,    1007, 6,   1008,
               8,    1009, 10,   1010, 18,   1011, 24,   1012, 25,   1013, 26,   1014}),
      Pozycja(1, L"Przychody netto ze sprzedaży produktów, towarów i materiałów", L"jma:A", false, true, {1001}),
      Pozycja(2, L"Koszty sprzedanych produktów, towarów i materiałów", L"jma:B", false, true, {1001}),
      Pozycja(3, L"Koszty sprzedaży", L"jma:C", false, true, {1001}),
      Pozycja(4, L"Koszty ogólnego zarządu", L"jma:D", false, true, {1001}),
      Pozycja(5, L"Zysk (strata) ze sprzedaży (A - B - C - D)", L"jma:E", false, true, {1001}),
      Pozycja(6, L"Pozostałe przychody operacyjne, w tym:", L"jma:F", false, true, {1002, 7, 1003}),
      Pozycja(7, L"– aktualizacja wartości aktywów niefinansowych", L"jma:F_1", false, true, {1001}),
      Pozycja(8, L"Pozostałe koszty operacyjne, w tym:", L"jma:G", false, true, {1002, 9, 1003}),
      Pozycja(9, L"– aktualizacja wartości aktywów niefinansowych", L"jma:G_1", false, true, {1001}),
      Pozycja(10, L"Przychody finansowe, w tym:", L"jma:H", false, true,
              {1002, 11, 1003, 13, 1004, 15, 1005, 17, 1006}),
      Pozycja(
          11,
          L"Dywidendy i udziały w zyskach od jednostek, w których jednostka posiada zaangażowanie w kapitale, w tym:",
          L"jma:H_I", false, true, {1002, 12, 1003}),
      Pozycja(12, L"– od jednostek powiązanych, w których jednostka posiada zaangażowanie w kapitale", L"jma:H_I_1",
              false, true, {1001}),
      Pozycja(13, L"Odsetki, w tym:", L"jma:H_II", false, true, {1002, 14, 1003}),
      Pozycja(14, L"– od jednostek powiązanych", L"jma:H_II_1", false, true, {1001}),
      Pozycja(15, L"Zysk z tytułu rozchodu aktywów finansowych, w tym:", L"jma:H_III", false, true, {1002, 16, 1003}),
      Pozycja(16, L"– w jednostkach powiązanych", L"jma:H_III_1", false, true, {1001}),
      Pozycja(17, L"Aktualizacja wartości aktywów finansowych", L"jma:H_IV", false, true, {1001}),
      Pozycja(18, L"Koszty finansowe, w tym:", L"jma:I", false, true, {1002, 19, 1003, 21, 1004, 23, 1005}),
      Pozycja(19, L"Odsetki, w tym:", L"jma:I_I", false, true, {1002, 20, 1003}),
      Pozycja(20, L"– dla jednostek powiązanych", L"jma:I_I_1", false, true, {1001}),
      Pozycja(21, L"Strata z tytułu rozchodu aktywów finansowych, w tym:", L"jma:I_II", false, true, {1002, 22, 1003}),
      Pozycja(22, L"– w jednostkach powiązanych", L"jma:I_II_1", false, true, {1001}),
      Pozycja(23, L"Aktualizacja wartości aktywów finansowych", L"jma:I_III", false, true, {1001}),
      Pozycja(24, L"Zysk (strata) brutto (E + F - G + H - I)", L"jma:J", true, true, {1001}),
      Pozycja(25, L"Podatek dochodowy", L"jma:K", false, true, {1001}),
      Pozycja(26, L"Zysk (strata) netto (J - K)", L"jma:L", true, true, {1001}),
  };
  // The count follows the longest child list, here the root's: 12 children need the 13 numbers
  // 1002 to 1014. One more child of the root would bring 1015 into that list, and this argument
  // has to grow with it.
  AppendUserRows(t, L"jma", 13);
  return t;
}

// Uses the same scheme of child lists as MakeKalk, but id and index part after the root: id 27
// sits at index 1 and id 61 at index 35, so below the root the index is the id less 26. A listed
// position has to be found by comparing ids, not by using the id as an index.
std::vector<XmlDefPozycja> MakePor() {
  std::vector<XmlDefPozycja> t{
      Pozycja(
          0, L"Rachunek zysków i strat (wariant porównawczy)", L"jma:RZiSPor", true, true,
          {1002, 27, 1003, 31, 1004, 40, 1005, 41, 1006, 43, 1007, 45, 1008, 53, 1009, 59, 1010, 60, 1011, 61, 1012}),
      Pozycja(27, L"Przychody netto ze sprzedaży i zrównane z nimi", L"jma:A", false, true,
              {1002, 28, 1003, 29, 1004, 30, 1005}),
      Pozycja(28, L"Przychody netto ze sprzedaży", L"jma:A_I", false, true, {1001}),
      Pozycja(29, L"Zmiana stanu produktów (zwiększenie – wartość dodatnia, zmniejszenie – wartość ujemna)",
              L"jma:A_II", false, true, {1001}),
      Pozycja(30, L"Koszt wytworzenia produktów na własne potrzeby jednostki", L"jma:A_III", false, true, {1001}),
      Pozycja(31, L"Koszty działalności operacyjnej", L"jma:B", false, true,
              {1002, 32, 1003, 33, 1004, 34, 1005, 35, 1006, 36, 1007, 38, 1008}),
      Pozycja(32, L"Amortyzacja", L"jma:B_I", false, true, {1001}),
      Pozycja(33, L"Zużycie materiałów i energii", L"jma:B_II", false, true, {1001}),
      Pozycja(34, L"Usługi obce", L"jma:B_III", false, true, {1001}),
      Pozycja(35, L"Wynagrodzenia", L"jma:B_IV", false, true, {1001}),
      Pozycja(36, L"Ubezpieczenia społeczne i inne świadczenia, w tym:", L"jma:B_V", false, true, {1002, 37, 1003}),
      Pozycja(37, L"– emerytalne", L"jma:B_V_1", false, true, {1001}),
      Pozycja(38, L"Pozostałe koszty, w tym:", L"jma:B_VI", false, true, {1002, 39, 1003}),
      Pozycja(39, L"– wartość sprzedanych towarów i materiałów", L"jma:B_VI_1", false, true, {1001}),
      Pozycja(40, L"Zysk (strata) ze sprzedaży (A - B)", L"jma:C", false, true, {1001}),
      Pozycja(41, L"Pozostałe przychody operacyjne, w tym:", L"jma:D", false, true, {1002, 42, 1003}),
      Pozycja(42, L"– aktualizacja wartości aktywów niefinansowych", L"jma:D_1", false, true, {1001}),
      Pozycja(43, L"Pozostałe koszty operacyjne, w tym:", L"jma:E", false, true, {1002, 44, 1003}),
      Pozycja(44, L"– aktualizacja wartości aktywów niefinansowych", L"jma:E_1", false, true, {1001}),
      Pozycja(45, L"Przychody finansowe, w tym:", L"jma:F", false, true,
              {1002, 46, 1003, 48, 1004, 50, 1005, 52, 1006}),
      Pozycja(
          46,
          L"Dywidendy i udziały w zyskach od jednostek, w których jednostka posiada zaangażowanie w kapitale, w tym:",
          L"jma:F_I", false, true, {1002, 47, 1003}),
      Pozycja(47, L"– od jednostek powiązanych, w których jednostka posiada zaangażowanie w kapitale", L"jma:F_I_1",
              false, true, {1001}),
      Pozycja(48, L"Odsetki, w tym:", L"jma:F_II", false, true, {1002, 49, 1003}),
      Pozycja(49, L"– od jednostek powiązanych", L"jma:F_II_1", false, true, {1001}),
      Pozycja(50, L"Zysk z tytułu rozchodu aktywów finansowych, w tym:", L"jma:F_III", false, true, {1002, 51, 1003}),
      Pozycja(51, L"– w jednostkach powiązanych", L"jma:F_III_1", false, true, {1001}),
      Pozycja(52, L"Aktualizacja wartości aktywów finansowych", L"jma:F_IV", false, true, {1001}),
      Pozycja(53, L"Koszty finansowe, w tym:", L"jma:G", false, true, {1002, 54, 1003, 56, 1004, 58, 1005}),
      Pozycja(54, L"Odsetki, w tym:", L"jma:G_I", false, true, {1002, 55, 1003}),
      Pozycja(55, L"– dla jednostek powiązanych", L"jma:G_I_1", false, true, {1001}),
      Pozycja(56, L"Strata z tytułu rozchodu aktywów finansowych, w tym:", L"jma:G_II", false, true, {1002, 57, 1003}),
      Pozycja(57, L"– w jednostkach powiązanych", L"jma:G_II_1", false, true, {1001}),
      Pozycja(58, L"Aktualizacja wartości aktywów finansowych", L"jma:G_III", false, true, {1001}),
      Pozycja(59, L"Zysk (strata) brutto (C + D - E + F - G)", L"jma:H", true, true, {1001}),
      Pozycja(60, L"Podatek dochodowy", L"jma:I", false, true, {1001}),
      Pozycja(61, L"Zysk (strata) netto (H - I)", L"jma:J", true, true, {1001}),
  };
  // Ten children of the root take the numbers 1002 to 1012, hence 11 and not the 13 of the other
  // variant.
  AppendUserRows(t, L"jma", 11);
  return t;
}
}  // namespace

// The tree is built on the first call; C++ initialises a local static once, even when threads call
// at the same time. Later calls return the same vector, so the reference may be kept until the
// program ends.
const std::vector<XmlDefPozycja>& RZiSKalkJednostkaMala() {
  static const std::vector<XmlDefPozycja> t = MakeKalk();
  return t;
}
// A separate vector with the same content as the 1-0E one. An edit in MakeKalk reaches both
// versions, so a position that only one version has cannot simply be added there.
const std::vector<XmlDefPozycja>& RZiSKalkJednostkaMala12() {
  static const std::vector<XmlDefPozycja> t = MakeKalk();
  return t;
}
const std::vector<XmlDefPozycja>& RZiSPorJednostkaMala() {
  static const std::vector<XmlDefPozycja> t = MakePor();
  return t;
}
// Shares MakePor with 1-0E in the same way: equal content, but a vector of its own.
const std::vector<XmlDefPozycja>& RZiSPorJednostkaMala12() {
  static const std::vector<XmlDefPozycja> t = MakePor();
  return t;
}

// The initialiser calls the tree's accessor, so the tree is complete before the pair exists.
// Statics are destroyed in reverse order, so the tree also outlives the pair.
const XmlDefTabela& TabelaRZiSKalkJednostkaMala() {
  static const XmlDefTabela t{RZiSKalkJednostkaMala(), KolumnyKwot()};
  return t;
}
// Tree and columns both have to come from 1-2. As the trees of the two versions are equal, the
// column set is what sets this pair apart from the 1-0E one.
const XmlDefTabela& TabelaRZiSKalkJednostkaMala12() {
  static const XmlDefTabela t{RZiSKalkJednostkaMala12(), KolumnyKwot12()};
  return t;
}
// The root vectors are given the address of this pair, not a copy, so it has to be a static object
// and never a temporary.
const XmlDefTabela& TabelaRZiSPorJednostkaMala() {
  static const XmlDefTabela t{RZiSPorJednostkaMala(), KolumnyKwot()};
  return t;
}
const XmlDefTabela& TabelaRZiSPorJednostkaMala12() {
  static const XmlDefTabela t{RZiSPorJednostkaMala12(), KolumnyKwot12()};
  return t;
}
