// Financial parts of Jednostka organizacji pozarządowych: the balance sheet and the profit and loss account
// with their roots, and the additional information in the kind's own form and in the Jednostka inna form.
// The trees follow the structure schema, which is the same in both versions.
#include "definitions/inna/inna.h"
#include "definitions/mikro_op/czesci.h"
#include "definitions/mikro_op/mikro_op.h"

namespace {

using mikro_op::GridRoot;
using pozycje::Pozycja;

// Child lists interleave two kinds of id. Those below 1000 are positions of this tree, those from
// 1002 up are user-row templates standing in the gaps around them. Aktywa razem {1002, 2, 1003, 8,
// 1004, 13, 1005} thus takes user rows before 2, between 2 and 8, between 8 and 13, and after 13.
// A position without schema children takes just 1001, the unnumbered PozycjaUszczegolawiajaca, and
// the root takes no user rows at all.
std::vector<XmlDefPozycja> MakeBilans() {
  std::vector<XmlDefPozycja> t{
      // clang-format off
      Pozycja(0, L"Bilans organizacji pozarządowej", L"jop:BilansJednostkaOp", true, true, {1, 14}),
      Pozycja(1, L"Aktywa razem", L"jop:Aktywa", true, true, {1002, 2, 1003, 8, 1004, 13, 1005}),
      Pozycja(2, L"Aktywa trwałe", L"jop:Aktywa_A", false, true, {1002, 3, 1003, 4, 1004, 5, 1005, 6, 1006, 7, 1007}),
      Pozycja(3, L"Wartości niematerialne i prawne", L"jop:Aktywa_A_I", false, true, {1001}),
      Pozycja(4, L"Rzeczowe aktywa trwałe", L"jop:Aktywa_A_II", false, true, {1001}),
      Pozycja(5, L"Należności długoterminowe", L"jop:Aktywa_A_III", false, true, {1001}),
      Pozycja(6, L"Inwestycje długoterminowe", L"jop:Aktywa_A_IV", false, true, {1001}),
      Pozycja(7, L"Długoterminowe rozliczenia międzyokresowe", L"jop:Aktywa_A_V", false, true, {1001}),
      Pozycja(8, L"Aktywa obrotowe", L"jop:Aktywa_B", false, true, {1002, 9, 1003, 10, 1004, 11, 1005, 12, 1006}),
      Pozycja(9, L"Zapasy", L"jop:Aktywa_B_I", false, true, {1001}),
      Pozycja(10, L"Należności krótkoterminowe", L"jop:Aktywa_B_II", false, true, {1001}),
      Pozycja(11, L"Inwestycje krótkoterminowe", L"jop:Aktywa_B_III", false, true, {1001}),
      Pozycja(12, L"Krótkoterminowe rozliczenia międzyokresowe", L"jop:Aktywa_B_IV", false, true, {1001}),
      Pozycja(13, L"Należne wpłaty na fundusz statutowy", L"jop:Aktywa_C", false, true, {1001}),
      Pozycja(14, L"Pasywa razem", L"jop:Pasywa", true, true, {1002, 15, 1003, 20, 1004}),
      Pozycja(15, L"Fundusz własny", L"jop:Pasywa_A", false, true, {1002, 16, 1003, 17, 1004, 18, 1005, 19, 1006}),
      Pozycja(16, L"Fundusz statutowy", L"jop:Pasywa_A_I", false, true, {1001}),
      Pozycja(17, L"Pozostałe fundusze", L"jop:Pasywa_A_II", false, true, {1001}),
      Pozycja(18, L"Zysk (strata) z lat ubiegłych", L"jop:Pasywa_A_III", false, true, {1001}),
      Pozycja(19, L"Zysk (strata) netto", L"jop:Pasywa_A_IV", false, true, {1001}),
      Pozycja(20, L"Zobowiązania i rezerwy na zobowiązania", L"jop:Pasywa_B", false, true, {1002, 21, 1003, 22, 1004, 23, 1005, 24, 1006}),
      Pozycja(21, L"Rezerwy na zobowiązania", L"jop:Pasywa_B_I", false, true, {1001}),
      Pozycja(22, L"Zobowiązania długoterminowe", L"jop:Pasywa_B_II", false, true, {1001}),
      Pozycja(23, L"Zobowiązania krótkoterminowe", L"jop:Pasywa_B_III", false, true, {1001}),
      Pozycja(24, L"Rozliczenia międzyokresowe", L"jop:Pasywa_B_IV", false, true, {1001}),
      // clang-format on
  };
  // The slot count follows from the longest child list: Aktywa trwałe has five positions, so six
  // gaps, 1002 to 1007, and 1001 + 6 = 1007. With a smaller number a child list would name an id
  // that has no record in the tree; a position added to that list needs one slot more.
  pozycje::AppendUserRows(t, L"jop", 6);
  return t;
}

// The result is one flat sequence, so the root itself lists fifteen positions, and only 1 and 5
// have children, 2 to 4 and 6 to 8. Ids run depth first, which is why the root's list jumps from 1
// to 5 and from 5 to 9. The formulas in the labels, such as (A - B), are plain text: nothing in
// these records computes an amount.
std::vector<XmlDefPozycja> MakeRZiS() {
  std::vector<XmlDefPozycja> t{
      // clang-format off
      Pozycja(0, L"Rachunek zysków i strat organizacji pozarządowej", L"jop:RZiSJednostkaOp", true, true,
              {1002, 1, 1003, 5, 1004, 9, 1005, 10, 1006, 11, 1007, 12, 1008, 13, 1009, 14, 1010, 15, 1011, 16, 1012,
               17, 1013, 18, 1014, 19, 1015, 20, 1016, 21, 1017}),
      Pozycja(1, L"Przychody z działalności statutowej", L"jop:A", false, true, {1002, 2, 1003, 3, 1004, 4, 1005}),
      Pozycja(2, L"Przychody z nieodpłatnej działalności pożytku publicznego", L"jop:A_I", false, true, {1001}),
      Pozycja(3, L"Przychody z odpłatnej działalności pożytku publicznego", L"jop:A_II", false, true, {1001}),
      Pozycja(4, L"Przychody z pozostałej działalności statutowej", L"jop:A_III", false, true, {1001}),
      Pozycja(5, L"Koszty działalności statutowej", L"jop:B", false, true, {1002, 6, 1003, 7, 1004, 8, 1005}),
      Pozycja(6, L"Koszty nieodpłatnej działalności pożytku publicznego", L"jop:B_I", false, true, {1001}),
      Pozycja(7, L"Koszty odpłatnej działalności pożytku publicznego", L"jop:B_II", false, true, {1001}),
      Pozycja(8, L"Koszty pozostałej działalności statutowej", L"jop:B_III", false, true, {1001}),
      Pozycja(9, L"Zysk (strata) z działalności statutowej (A - B)", L"jop:C", false, true, {1001}),
      Pozycja(10, L"Przychody z działalności gospodarczej", L"jop:D", false, true, {1001}),
      Pozycja(11, L"Koszty działalności gospodarczej", L"jop:E", false, true, {1001}),
      Pozycja(12, L"Zysk (strata) z działalności gospodarczej (D - E)", L"jop:F", false, true, {1001}),
      Pozycja(13, L"Koszty ogólnego zarządu", L"jop:G", false, true, {1001}),
      Pozycja(14, L"Zysk (strata) z działalności operacyjnej (C + F - G)", L"jop:H", false, true, {1001}),
      Pozycja(15, L"Pozostałe przychody operacyjne", L"jop:I", false, true, {1001}),
      Pozycja(16, L"Pozostałe koszty operacyjne", L"jop:J", false, true, {1001}),
      Pozycja(17, L"Przychody finansowe", L"jop:K", false, true, {1001}),
      Pozycja(18, L"Koszty finansowe", L"jop:L", false, true, {1001}),
      Pozycja(19, L"Zysk (strata) brutto (H + I - J + K - L)", L"jop:M", true, true, {1001}),
      Pozycja(20, L"Podatek dochodowy", L"jop:N", false, true, {1001}),
      Pozycja(21, L"Zysk (strata) netto (M - N)", L"jop:O", true, true, {1001}),
      // clang-format on
  };
  // Fifteen positions under the root make sixteen gaps, 1002 to 1017, hence 16 (1001 + 16 = 1017).
  // The lists of 1 and 5 reuse the first four of the same templates, 1002 to 1005, so they add
  // nothing to the count.
  pozycje::AppendUserRows(t, L"jop", 16);
  return t;
}

// Used both for the attachment record and for the additional information that holds the list, in
// both versions, so the two places cannot drift apart in the element name.
const wchar_t kItem[] = L"tns:InformacjaDodatkowa";

}  // namespace

// Built on the first call and kept until the program ends; the language makes that first
// initialisation thread-safe. Callers may hold on to the reference, and the table and root
// accessors below rely on it.
const std::vector<XmlDefPozycja>& BilansJednostkaOp() {
  static const std::vector<XmlDefPozycja> t = MakeBilans();
  return t;
}
// The same records as 1-0E, but a separate vector with its own address. A change in MakeBilans
// reaches both versions; a difference between them needs a step here.
const std::vector<XmlDefPozycja>& BilansJednostkaOp12() {
  static const std::vector<XmlDefPozycja> t = MakeBilans();
  return t;
}
// Calling the accessor rather than naming a global makes sure the tree exists before the table is
// built, whatever the order in which the program's source files are initialised.
const XmlDefTabela& TabelaBilansJednostkaOp() {
  static const XmlDefTabela t{BilansJednostkaOp(), KolumnyKwot()};
  return t;
}
// The versions differ in the column set only. The tree and the columns must come from the same
// version, so both calls carry the suffix 12.
const XmlDefTabela& TabelaBilansJednostkaOp12() {
  static const XmlDefTabela t{BilansJednostkaOp12(), KolumnyKwot12()};
  return t;
}

const std::vector<XmlDefPozycja>& RZiSJednostkaOp() {
  static const std::vector<XmlDefPozycja> t = MakeRZiS();
  return t;
}
// As with the balance sheet, a second copy from the same builder, paired below with the 1-2 amount
// columns.
const std::vector<XmlDefPozycja>& RZiSJednostkaOp12() {
  static const std::vector<XmlDefPozycja> t = MakeRZiS();
  return t;
}
const XmlDefTabela& TabelaRZiSJednostkaOp() {
  static const XmlDefTabela t{RZiSJednostkaOp(), KolumnyKwot()};
  return t;
}
const XmlDefTabela& TabelaRZiSJednostkaOp12() {
  static const XmlDefTabela t{RZiSJednostkaOp12(), KolumnyKwot12()};
  return t;
}

// An attachment list has no tree of positions to write out: the shared helper makes its records
// from the item element alone.
const std::vector<XmlDefPozycja>& ZalacznikiJednostkaOp() {
  static const std::vector<XmlDefPozycja> t = mikro_op::AttachmentRecord(kItem);
  return t;
}
const std::vector<XmlDefPozycja>& ZalacznikiJednostkaOp12() {
  static const std::vector<XmlDefPozycja> t = mikro_op::AttachmentRecord(kItem);
  return t;
}
// Attachments take their own column set here, not the amount columns of the two financial trees.
const XmlDefTabela& TabelaZalacznikowJednostkaOp() {
  static const XmlDefTabela t{ZalacznikiJednostkaOp(), KolumnyZalacznikow()};
  return t;
}
const XmlDefTabela& TabelaZalacznikowJednostkaOp12() {
  static const XmlDefTabela t{ZalacznikiJednostkaOp12(), KolumnyZalacznikow12()};
  return t;
}

// Two names meet here: the statement's element is in tns, while position 0 of the tree carries
// jop:BilansJednostkaOp. Renaming one does not change the other.
const std::vector<XmlDef>& RootBilansJednostkaOp() {
  static const std::vector<XmlDef> v = GridRoot(L"tns:BilansJednostkaOp", TabelaBilansJednostkaOp());
  return v;
}
// The element name is the same as in 1-0E, so it cannot tell the versions apart; the table passed
// is what differs.
const std::vector<XmlDef>& RootBilansJednostkaOp12() {
  static const std::vector<XmlDef> v = GridRoot(L"tns:BilansJednostkaOp", TabelaBilansJednostkaOp12());
  return v;
}
const std::vector<XmlDef>& RootRZiSJednostkaOp() {
  static const std::vector<XmlDef> v = GridRoot(L"tns:RZiSJednostkaOp", TabelaRZiSJednostkaOp());
  return v;
}
const std::vector<XmlDef>& RootRZiSJednostkaOp12() {
  static const std::vector<XmlDef> v = GridRoot(L"tns:RZiSJednostkaOp", TabelaRZiSJednostkaOp12());
  return v;
}

// The first call sets off the whole chain: attachment records, their table, then this root, each
// kept in its own static. Both tables must be of the same version as the accessor.
const std::vector<XmlDef>& InformacjaDodatkowaJednostkaOp() {
  static const std::vector<XmlDef> v = mikro_op::AttachmentsAndIncomeTax(
      L"tns:InformacjaDodatkowaJednostkaOp", kItem, TabelaZalacznikowJednostkaOp(), TabelaPodatkuDochodowego());
  return v;
}
const std::vector<XmlDef>& InformacjaDodatkowaJednostkaOp12() {
  static const std::vector<XmlDef> v = mikro_op::AttachmentsAndIncomeTax(
      L"tns:InformacjaDodatkowaJednostkaOp", kItem, TabelaZalacznikowJednostkaOp12(), TabelaPodatkuDochodowego12());
  return v;
}

// The Jednostka inna form under the organisation's root; its attachments use the Jednostka inna list of
// 1-0E in both versions (the 1-2 copies hold the same records), its income tax the table of its version.
const std::vector<XmlDef>& DodatkoweInformacjeOpJednostkaInna() {
  // This form has its own root and item elements, so kItem is not used, and the attachment table
  // comes from Jednostka inna instead of the accessors above.
  static const std::vector<XmlDef> v = mikro_op::AttachmentsAndIncomeTax(
      L"tns:DodatkoweInformacjeIObjasnieniaJednostkaInna", L"tns:DodatkoweInformacjeIObjasnienia", TabelaZalacznikow(),
      TabelaPodatkuDochodowego());
  return v;
}
const std::vector<XmlDef>& DodatkoweInformacjeOpJednostkaInna12() {
  static const std::vector<XmlDef> v = mikro_op::AttachmentsAndIncomeTax(
      L"tns:DodatkoweInformacjeIObjasnieniaJednostkaInna", L"tns:DodatkoweInformacjeIObjasnienia", TabelaZalacznikow(),
      TabelaPodatkuDochodowego12());
  return v;
}
