// Financial parts of Jednostka mikro: the balance sheet and the profit and loss account with their roots,
// and the supplementary information (attachments and income tax). The trees follow the structure schema,
// which is the same in both versions.
#include "definitions/inna/inna.h"
#include "definitions/mikro_op/czesci.h"
#include "definitions/mikro_op/mikro_op.h"

namespace {

using mikro_op::GridRoot;
using pozycje::Pozycja;

// Positions 0 to 13, with id equal to index. The root names just its two sides, 1 and 8, without
// numbers from 1002 up around them; those appear only below the root, in lists that hold one
// number more than they have children.
std::vector<XmlDefPozycja> MakeBilans() {
  std::vector<XmlDefPozycja> t{
      // clang-format off
      Pozycja(0, L"Bilans jednostki mikro", L"jmi:BilansJednostkaMikro", true, true, {1, 8}),
      Pozycja(1, L"Aktywa razem", L"jmi:Aktywa", true, true, {1002, 2, 1003, 3, 1004, 6, 1005, 7, 1006}),
      Pozycja(2, L"Aktywa trwałe, w tym środki trwałe", L"jmi:Aktywa_A", false, true, {1001}),
      Pozycja(3, L"Aktywa obrotowe, w tym:", L"jmi:Aktywa_B", false, true, {1002, 4, 1003, 5, 1004}),
      Pozycja(4, L"- zapasy", L"jmi:Aktywa_B_1", false, true, {1001}),
      Pozycja(5, L"- należności krótkoterminowe", L"jmi:Aktywa_B_2", false, true, {1001}),
      Pozycja(6, L"Należne wpłaty na kapitał (fundusz) podstawowy", L"jmi:Aktywa_C", false, true, {1001}),
      Pozycja(7, L"Udziały (akcje) własne", L"jmi:Aktywa_D", false, true, {1001}),
      Pozycja(8, L"Pasywa razem", L"jmi:Pasywa", true, true, {1002, 9, 1003, 11, 1004}),
      Pozycja(9, L"Kapitał (fundusz) własny, w tym:", L"jmi:Pasywa_A", false, true, {1002, 10, 1003}),
      Pozycja(10, L"- kapitał (fundusz) podstawowy", L"jmi:Pasywa_A_1", false, true, {1001}),
      Pozycja(11, L"Zobowiązania i rezerwy na zobowiązania, w tym:", L"jmi:Pasywa_B", false, true, {1002, 12, 1003, 13, 1004}),
      Pozycja(12, L"- rezerwy na zobowiązania", L"jmi:Pasywa_B_1", false, true, {1001}),
      Pozycja(13, L"- zobowiązania z tytułu kredytów i pożyczek", L"jmi:Pasywa_B_2", false, true, {1001}),
      // clang-format on
  };
  // The longest list is that of the assets: the four children 2, 3, 6 and 7 take the numbers 1002
  // to 1006, which makes 5. The liabilities side, with two children, needs only 1002 to 1004.
  pozycje::AppendUserRows(t, L"jmi", 5);
  return t;
}

// The schema closes the account with a choice between the net result F and the total net result G (with its
// surplus of income G_I and of costs G_II). A new account carries F, mandatory; G is shown and kept where the
// stored part holds it instead, so that the part always carries exactly one of the two.
std::vector<XmlDefPozycja> MakeRZiS() {
  // In the root's list 13 and 14 stand side by side between 1007 and 1008, with no number between
  // them as other neighbours have. The two net results thus share one place, as suits positions of
  // which a part carries only one.
  std::vector<XmlDefPozycja> t{
      // clang-format off
      Pozycja(0, L"Rachunek zysków i strat jednostki mikro", L"jmi:RZiSJednostkaMikro", true, true,
              {1002, 1, 1003, 3, 1004, 8, 1005, 10, 1006, 12, 1007, 13, 14, 1008}),
      Pozycja(1, L"Przychody podstawowej działalności operacyjnej i zrównane z nimi, w tym:", L"jmi:A", false, true, {1002, 2, 1003}),
      Pozycja(2, L"- zmiana stanu produktów (zwiększenie - wartość dodatnia, zmniejszenie - wartość ujemna)", L"jmi:A_1", false, true, {1001}),
      Pozycja(3, L"Koszty podstawowej działalności operacyjnej", L"jmi:B", false, true, {1002, 4, 1003, 5, 1004, 6, 1005, 7, 1006}),
      Pozycja(4, L"Amortyzacja", L"jmi:B_I", false, true, {1001}),
      Pozycja(5, L"Zużycie materiałów i energii", L"jmi:B_II", false, true, {1001}),
      Pozycja(6, L"Wynagrodzenia, ubezpieczenia społeczne i inne świadczenia", L"jmi:B_III", false, true, {1001}),
      Pozycja(7, L"Pozostałe koszty", L"jmi:B_IV", false, true, {1001}),
      Pozycja(8, L"Pozostałe przychody i zyski, w tym:", L"jmi:C", false, true, {1002, 9, 1003}),
      Pozycja(9, L"- aktualizacja wartości aktywów", L"jmi:C_1", false, true, {1001}),
      Pozycja(10, L"Pozostałe koszty i straty, w tym:", L"jmi:D", false, true, {1002, 11, 1003}),
      Pozycja(11, L"- aktualizacja wartości aktywów", L"jmi:D_1", false, true, {1001}),
      Pozycja(12, L"Podatek dochodowy", L"jmi:E", false, true, {1001}),
      Pozycja(13, L"Zysk/strata netto (A-B+C-D-E) (dla jednostek mikro, o których mowa w art. 3 ust. 1a pkt 1, 3 i 4 oraz ust. 1b ustawy)", L"jmi:F", true, true, {1001}),
      Pozycja(14, L"Wynik finansowy netto ogółem (A-B+C-D-E), w tym: (dla jednostek mikro, o których mowa w art. 3 ust. 1a pkt 2 ustawy).", L"jmi:G", true, true, {1002, 15, 1003, 16, 1004}),
      Pozycja(15, L"Nadwyżka przychodów nad kosztami (wartość dodatnia)", L"jmi:G_I", false, true, {1001}),
      Pozycja(16, L"Nadwyżka kosztów nad przychodami (wartość ujemna)", L"jmi:G_II", false, true, {1001}),
      // clang-format on
  };
  // Names 14 (G) as the alternative of 13 (F). Both numbers are id and index at once, since the
  // list runs from 0 without gaps; a position inserted before them must not shift them unless this
  // call changes too.
  pozycje::Alternatywy(t, 13, {14});
  // The root has seven children, but F and G share a place, so its list needs the numbers 1002 to
  // 1008, seven and not eight.
  pozycje::AppendUserRows(t, L"jmi", 7);
  return t;
}

// The part's own element at level 1. It differs from the item element below only by its ending, so
// the two are easily mixed up.
const wchar_t kRoot[] = L"tns:InformacjeUzupelniajaceDoBilansuJednostkaMikro";
// Used both for the attachment record and for the level 2 node of the list, which keeps the two
// names equal.
const wchar_t kItem[] = L"tns:InformacjeUzupelniajaceDoBilansu";

}  // namespace

// Has no counterpart for 1-2: the roots of both versions end up at this one vector, so an edit to
// the tree changes both.
const std::vector<XmlDefPozycja>& BilansJednostkaMikro() {
  static const std::vector<XmlDefPozycja> t = MakeBilans();
  return t;
}
// Both balance sheet roots hold the address of this one pair, which therefore has to last as long
// as they do; as a static object it does.
const XmlDefTabela& TabelaBilansJednostkaMikro() {
  static const XmlDefTabela t{BilansJednostkaMikro(), KolumnyKwot()};
  return t;
}

const std::vector<XmlDefPozycja>& RZiSJednostkaMikro() {
  static const std::vector<XmlDefPozycja> t = MakeRZiS();
  return t;
}
// Built by the same function as the 1-0E tree, so the choice between F and G is set up in both
// versions alike.
const std::vector<XmlDefPozycja>& RZiSJednostkaMikro12() {
  static const std::vector<XmlDefPozycja> t = MakeRZiS();
  return t;
}
const XmlDefTabela& TabelaRZiSJednostkaMikro() {
  static const XmlDefTabela t{RZiSJednostkaMikro(), KolumnyKwot()};
  return t;
}
// Differs from the 1-0E pair in its columns only, as the two trees have equal content.
const XmlDefTabela& TabelaRZiSJednostkaMikro12() {
  static const XmlDefTabela t{RZiSJednostkaMikro12(), KolumnyKwot12()};
  return t;
}

const std::vector<XmlDefPozycja>& ZalacznikiJednostkaMikro() {
  static const std::vector<XmlDefPozycja> t = mikro_op::AttachmentRecord(kItem);
  return t;
}
const std::vector<XmlDefPozycja>& ZalacznikiJednostkaMikro12() {
  static const std::vector<XmlDefPozycja> t = mikro_op::AttachmentRecord(kItem);
  return t;
}
// The column set is what matters in this pair; the tree is there because a pair needs one.
const XmlDefTabela& TabelaZalacznikowJednostkaMikro() {
  static const XmlDefTabela t{ZalacznikiJednostkaMikro(), KolumnyZalacznikow()};
  return t;
}
const XmlDefTabela& TabelaZalacznikowJednostkaMikro12() {
  static const XmlDefTabela t{ZalacznikiJednostkaMikro12(), KolumnyZalacznikow12()};
  return t;
}

// The balance sheet of both versions is edited through the one 1-0E pair.
const std::vector<XmlDef>& RootBilansJednostkaMikro() {
  // The part's element has the prefix tns, while position 0 of the tree has jmi with the same
  // local name. They are two separate strings, and a change to one does not reach the other.
  static const std::vector<XmlDef> v = GridRoot(L"tns:BilansJednostkaMikro", TabelaBilansJednostkaMikro());
  return v;
}
const std::vector<XmlDef>& RootBilansJednostkaMikro12() {
  static const std::vector<XmlDef> v = GridRoot(L"tns:BilansJednostkaMikro", TabelaBilansJednostkaMikro());
  return v;
}
const std::vector<XmlDef>& RootRZiSJednostkaMikro() {
  static const std::vector<XmlDef> v = GridRoot(L"tns:RZiSJednostkaMikro", TabelaRZiSJednostkaMikro());
  return v;
}
const std::vector<XmlDef>& RootRZiSJednostkaMikro12() {
  // Unlike the balance sheet, this account has a pair of its own for 1-2, and the root has to take
  // that one to get the 1-2 columns.
  static const std::vector<XmlDef> v = GridRoot(L"tns:RZiSJednostkaMikro", TabelaRZiSJednostkaMikro12());
  return v;
}

const std::vector<XmlDef>& InformacjeUzupelniajaceDoBilansuJednostkaMikro() {
  // Building this vector first builds the attachment pair and the income tax pair, as their
  // accessors run as arguments; the records then keep the addresses of both.
  static const std::vector<XmlDef> v =
      mikro_op::AttachmentsAndIncomeTax(kRoot, kItem, TabelaZalacznikowJednostkaMikro(), TabelaPodatkuDochodowego());
  return v;
}
const std::vector<XmlDef>& InformacjeUzupelniajaceDoBilansuJednostkaMikro12() {
  // Root and item elements are the same as in 1-0E; only the two pairs change, and they have to
  // change together so that one part does not mix the column sets of two versions.
  static const std::vector<XmlDef> v = mikro_op::AttachmentsAndIncomeTax(
      kRoot, kItem, TabelaZalacznikowJednostkaMikro12(), TabelaPodatkuDochodowego12());
  return v;
}
