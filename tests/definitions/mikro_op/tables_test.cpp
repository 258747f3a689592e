// Invariants of the Jednostka mikro and Jednostka organizacji pozarządowych definition tables: the stated
// positions and exceptions, the roots of the element types with their table pairs and pages, and the
// introductions of both versions (the trees' counts, ids, order and mandatory sets: amount_trees_test).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "definitions/inna/inna.h"
#include "definitions/mikro_op/mikro_op.h"
#include "statement/registry.h"

namespace {

// Expected children of the root, in order. Entries below 1000 are position ids and those above are
// running numbers set between them. 13 and 14 stand side by side with no number between, because G
// (14) is the alternative of F (13): seven positions thus go with seven numbers, 1002 to 1008,
// instead of eight.
const std::vector<int32_t> kRZiSMikroRoot{1002, 1, 1003, 3, 1004, 8, 1005, 10, 1006, 12, 1007, 13, 14, 1008};
// No choice here, so a number stands before, between and after the positions: 15 positions, 16
// numbers, 1002 to 1017. Nested positions are left out; the step from 1 to 5 skips 2, 3 and 4,
// which are the children of jop:A.
const std::vector<int32_t> kRZiSOpRoot{1002, 1,  1003, 5,  1004, 9,  1005, 10, 1006, 11, 1007, 12, 1008, 13, 1009, 14,
                                       1010, 15, 1011, 16, 1012, 17, 1013, 18, 1014, 19, 1015, 20, 1016, 21, 1017};

// Samples a few positions of the four 1-0E trees by id. The 1-2 trees get no row of their own
// here; MikroOpSchema compares them with their schemas.
TEST(MikroOpTrees, StatedPositionsAndExceptions) {
  struct Row {
    const std::vector<XmlDefPozycja>& (*tree)();
    int32_t id;
    const wchar_t* element;
    const wchar_t* label;
    // Compared as a whole, so order counts. In these rows a position without nested positions has
    // just {1001}, and one with them follows the pattern of the root lists: jmi:Aktywa_B with
    // children 4 and 5 gives 1002, 4, 1003, 5, 1004. The two balance sheet roots are plain id
    // lists.
    std::vector<int32_t> children;
  };
  const Row rows[] = {
      {BilansJednostkaMikro, 0, L"jmi:BilansJednostkaMikro", L"Bilans jednostki mikro", {1, 8}},
      {BilansJednostkaMikro, 3, L"jmi:Aktywa_B", L"Aktywa obrotowe, w tym:", {1002, 4, 1003, 5, 1004}},
      {BilansJednostkaMikro, 13, L"jmi:Pasywa_B_2", L"- zobowiązania z tytułu kredytów i pożyczek", {1001}},
      {RZiSJednostkaMikro, 0, L"jmi:RZiSJednostkaMikro", L"Rachunek zysków i strat jednostki mikro", kRZiSMikroRoot},
      {RZiSJednostkaMikro,
       13,
       L"jmi:F",
       L"Zysk/strata netto (A-B+C-D-E) (dla jednostek mikro, o których mowa w art. 3 ust. 1a pkt 1, 3 i 4 oraz "
       L"ust. 1b ustawy)",
       {1001}},
      {BilansJednostkaOp, 0, L"jop:BilansJednostkaOp", L"Bilans organizacji pozarządowej", {1, 14}},
      {BilansJednostkaOp, 2, L"jop:Aktywa_A", L"Aktywa trwałe", {1002, 3, 1003, 4, 1004, 5, 1005, 6, 1006, 7, 1007}},
      {BilansJednostkaOp, 13, L"jop:Aktywa_C", L"Należne wpłaty na fundusz statutowy", {1001}},
      {RZiSJednostkaOp, 0, L"jop:RZiSJednostkaOp", L"Rachunek zysków i strat organizacji pozarządowej", kRZiSOpRoot},
      {RZiSJednostkaOp, 1, L"jop:A", L"Przychody z działalności statutowej", {1002, 2, 1003, 3, 1004, 4, 1005}},
      {RZiSJednostkaOp, 21, L"jop:O", L"Zysk (strata) netto (M - N)", {1001}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.id);
    const XmlDefPozycja* p = FindPozycja(r.tree(), r.id);
    // A missing id ends the whole test here, before p is dereferenced; the rows after it are then
    // not checked.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_strElement, r.element);
    EXPECT_TRUE(p->m_strLabel == r.label);
    EXPECT_EQ(p->m_children, r.children);
  }
  // Of the micro account's two net results, G is the alternative of F; no other position is an alternative.
  for (const auto& p : RZiSJednostkaMikro()) EXPECT_EQ(p.m_nAlternativeOf, p.m_strElement == L"jmi:G" ? 13 : 0);
}

// ---- Roots of the element types ----

struct RootCase {
  // Argument of GetElementType. The 1-2 twin of a 1-0E type is 31 higher: 21 and 52, 30 and 61.
  int32_t index;
  const wchar_t* element;
  // Size of the whole vector with its root, so a grid type, which is nothing but its root, has 1.
  size_t nodes;
  // 0 when the root is not on a page itself; the test then expects its control id to be 0 too.
  int32_t page;
  int32_t source;
  const XmlDefTabela& (*pair)();  // of the root node; null for containers
};

// Node counts must move together with the introductions below. The micro introduction keeps 48 in
// both versions because 1-2 turns the three identifier nodes into two and the three policies into
// four: 48 - 1 + 1. For the Jednostka inna format the two versions differ, 54 against 53.
const RootCase kRoots[] = {
    {21, L"tns:InformacjeOgolneJednostkaMikro", 48, 0, ESF_SRC_TYPED, nullptr},
    {52, L"tns:InformacjeOgolneJednostkaMikro", 48, 0, ESF_SRC_TYPED, nullptr},
    {22, L"tns:BilansJednostkaMikro", 1, 26237, ESF_SRC_AMOUNTS, TabelaBilansJednostkaMikro},
    // The 1-2 balance sheet is edited through the 1-0E pair.
    {53, L"tns:BilansJednostkaMikro", 1, 26237, ESF_SRC_AMOUNTS, TabelaBilansJednostkaMikro},
    {23, L"tns:RZiSJednostkaMikro", 1, 26237, ESF_SRC_AMOUNTS, TabelaRZiSJednostkaMikro},
    {54, L"tns:RZiSJednostkaMikro", 1, 26237, ESF_SRC_AMOUNTS, TabelaRZiSJednostkaMikro12},
    {24, L"tns:InformacjeUzupelniajaceDoBilansuJednostkaMikro", 3, 0, ESF_SRC_TYPED, nullptr},
    {55, L"tns:InformacjeUzupelniajaceDoBilansuJednostkaMikro", 3, 0, ESF_SRC_TYPED, nullptr},
    {25, L"tns:WprowadzenieDoSprawozdaniaFinansowegoJednostkaOp", 47, 0, ESF_SRC_TYPED, nullptr},
    {56, L"tns:WprowadzenieDoSprawozdaniaFinansowegoJednostkaOp", 47, 0, ESF_SRC_TYPED, nullptr},
    {26, L"tns:BilansJednostkaOp", 1, 26237, ESF_SRC_AMOUNTS, TabelaBilansJednostkaOp},
    {57, L"tns:BilansJednostkaOp", 1, 26237, ESF_SRC_AMOUNTS, TabelaBilansJednostkaOp12},
    {27, L"tns:RZiSJednostkaOp", 1, 26237, ESF_SRC_AMOUNTS, TabelaRZiSJednostkaOp},
    {58, L"tns:RZiSJednostkaOp", 1, 26237, ESF_SRC_AMOUNTS, TabelaRZiSJednostkaOp12},
    {28, L"tns:InformacjaDodatkowaJednostkaOp", 3, 0, ESF_SRC_TYPED, nullptr},
    {59, L"tns:InformacjaDodatkowaJednostkaOp", 3, 0, ESF_SRC_TYPED, nullptr},
    {29, L"tns:DodatkoweInformacjeIObjasnieniaJednostkaInna", 3, 0, ESF_SRC_TYPED, nullptr},
    {60, L"tns:DodatkoweInformacjeIObjasnieniaJednostkaInna", 3, 0, ESF_SRC_TYPED, nullptr},
    {30, L"tns:WprowadzenieDoSprawozdaniaFinansowegoJednostkaInna", 54, 0, ESF_SRC_TYPED, nullptr},
    {61, L"tns:WprowadzenieDoSprawozdaniaFinansowegoJednostkaInna", 53, 0, ESF_SRC_TYPED, nullptr},
};

TEST(MikroOpRoots, EveryElementTypeReachesItsVector) {
  // Collects the address of each root vector. Two indexes that returned the same vector would
  // leave the set smaller than kRoots, which the check after the loop catches.
  std::set<const std::vector<XmlDef>*> distinct;
  for (const RootCase& c : kRoots) {
    SCOPED_TRACE(c.index);
    const XmlDefTypElementu* type = GetElementType(c.index);
    ASSERT_NE(type, nullptr);
    const auto& root = type->Root();
    // Must be an ASSERT: front() below needs a vector that is not empty, and every expected count
    // is at least 1.
    ASSERT_EQ(root.size(), c.nodes);
    distinct.insert(&root);
    const XmlDef& r = root.front();
    EXPECT_EQ(r.m_strElement, c.element);
    EXPECT_EQ(r.m_nLevel, 1);
    EXPECT_EQ(r.m_nPageId, c.page);
    // A root with a page is itself the amounts grid; a root without one only holds other nodes.
    EXPECT_EQ(r.m_nControlId, c.page ? ESF_GRID_CONTROL : 0);
    EXPECT_EQ(r.m_nCondControlId, 0);
    EXPECT_EQ(r.m_vt, 1);
    EXPECT_EQ(r.m_nSource, c.source);
    EXPECT_TRUE(r.m_bRequired);
    EXPECT_TRUE(r.m_strHostField.empty() && r.m_strQuery.empty() && r.m_strMessage.empty());
    // Tests the function pointer first and calls it only when set. The comparison is by address,
    // so an equal copy of the table pair would fail, and a container has to have no table at all.
    EXPECT_EQ(r.m_pTable, c.pair ? &c.pair() : nullptr);
    // Level 1 belongs to the root alone; a second node at that level would give the part two top
    // elements. For the one-node grid types the loop does not run.
    for (size_t i = 1; i < root.size(); ++i) EXPECT_GT(root[i].m_nLevel, 1) << i;
  }
  // Each version has its own vector, also where the content is equal.
  EXPECT_EQ(distinct.size(), std::size(kRoots));
}

// The micro balance sheet has one pair for both versions, with the 1-0E columns, hence seven pairs
// for eight element types.
TEST(MikroOpRoots, GridPairsUseTheAmountColumnsOfTheirVersion) {
  struct Pair {
    const XmlDefTabela& (*pair)();
    const std::vector<XmlDefPozycja>& (*tree)();
    const std::vector<XmlDefKolumna>& (*columns)();
  };
  const Pair pairs[] = {
      {TabelaBilansJednostkaMikro, BilansJednostkaMikro, KolumnyKwot},
      {TabelaRZiSJednostkaMikro, RZiSJednostkaMikro, KolumnyKwot},
      {TabelaRZiSJednostkaMikro12, RZiSJednostkaMikro12, KolumnyKwot12},
      {TabelaBilansJednostkaOp, BilansJednostkaOp, KolumnyKwot},
      {TabelaBilansJednostkaOp12, BilansJednostkaOp12, KolumnyKwot12},
      {TabelaRZiSJednostkaOp, RZiSJednostkaOp, KolumnyKwot},
      {TabelaRZiSJednostkaOp12, RZiSJednostkaOp12, KolumnyKwot12},
  };
  for (const Pair& p : pairs) {
    // Addresses are compared, not contents: a pair must use the very vectors the accessors return,
    // so that a change to a tree or to the columns reaches the grid.
    EXPECT_EQ(&p.pair().m_positions, &p.tree());
    EXPECT_EQ(&p.pair().m_columns, &p.columns());
  }
}

// The additional information: the root, the attachments list and the income-tax grid, both required and
// without a message of their own; the Jednostka inna form of 1-2 keeps the 1-0E attachments pair.
TEST(MikroOpRoots, AdditionalInformation) {
  struct Case {
    int32_t index;
    // Used twice: as the name of the list node in the vector and as the element of the single
    // record in the list's own table. Both must agree.
    const wchar_t* item;
    const XmlDefTabela& (*attachments)();
    const XmlDefTabela& (*incomeTax)();
    const std::vector<XmlDefPozycja>& (*list)();
  };
  const Case cases[] = {
      {24, L"tns:InformacjeUzupelniajaceDoBilansu", TabelaZalacznikowJednostkaMikro, TabelaPodatkuDochodowego,
       ZalacznikiJednostkaMikro},
      {55, L"tns:InformacjeUzupelniajaceDoBilansu", TabelaZalacznikowJednostkaMikro12, TabelaPodatkuDochodowego12,
       ZalacznikiJednostkaMikro12},
      {28, L"tns:InformacjaDodatkowa", TabelaZalacznikowJednostkaOp, TabelaPodatkuDochodowego, ZalacznikiJednostkaOp},
      {59, L"tns:InformacjaDodatkowa", TabelaZalacznikowJednostkaOp12, TabelaPodatkuDochodowego12,
       ZalacznikiJednostkaOp12},
      {29, L"tns:DodatkoweInformacjeIObjasnienia", TabelaZalacznikow, TabelaPodatkuDochodowego, ListaZalacznikow},
      {60, L"tns:DodatkoweInformacjeIObjasnienia", TabelaZalacznikow, TabelaPodatkuDochodowego12, ListaZalacznikow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const auto& v = GetElementType(c.index)->Root();
    // Guards v[1] and v[2]: the order root, attachments, income tax is fixed, and the test goes by
    // index.
    ASSERT_EQ(v.size(), 3u);
    const XmlDef& list = v[1];
    const XmlDef& tax = v[2];
    EXPECT_EQ(list.m_strElement, c.item);
    EXPECT_EQ(tax.m_strElement, L"tns:InformacjaDodatkowaDotyczacaPodatkuDochodowego");
    for (const XmlDef* d : {&list, &tax}) {
      EXPECT_EQ(d->m_nLevel, 2);
      EXPECT_EQ(d->m_nControlId, ESF_GRID_CONTROL);
      EXPECT_EQ(d->m_vt, 1);
      EXPECT_TRUE(d->m_bRequired);
      EXPECT_TRUE(d->m_strMessage.empty());
    }
    EXPECT_EQ(list.m_nPageId, 26243);
    EXPECT_EQ(list.m_nSource, ESF_SRC_ITEMS);
    EXPECT_EQ(list.m_pTable, &c.attachments());
    EXPECT_EQ(tax.m_nPageId, 26237);
    EXPECT_EQ(tax.m_nSource, ESF_SRC_AMOUNTS);
    EXPECT_EQ(tax.m_pTable, &c.incomeTax());
    EXPECT_EQ(&list.m_pTable->m_positions, &c.list());
    // The root has page 0, which does not show up in the page list; the two grids follow in vector
    // order.
    EXPECT_EQ(GetDefPages(v), (std::vector<int32_t>{26243, 26237}));
    // The list's one record names the item element.
    ASSERT_EQ(c.list().size(), 1u);
    // The record is flagged as a user position and has no children, unlike the leaves of the
    // amount trees above, which list 1001.
    const XmlDefPozycja& z = c.list().front();
    EXPECT_EQ(z.m_nId, 1);
    EXPECT_EQ(z.m_strLabel, L"Załącznik");
    EXPECT_EQ(z.m_strElement, c.item);
    EXPECT_TRUE(z.m_children.empty());
    EXPECT_TRUE(z.m_bUserPosition);
  }
  // The attachment columns of each version.
  EXPECT_EQ(&TabelaZalacznikowJednostkaMikro().m_columns, &KolumnyZalacznikow());
  // The micro and organisation lists take the columns of their own version, 1-0E or 1-2.
  EXPECT_EQ(&TabelaZalacznikowJednostkaMikro12().m_columns, &KolumnyZalacznikow12());
  EXPECT_EQ(&TabelaZalacznikowJednostkaOp().m_columns, &KolumnyZalacznikow());
  EXPECT_EQ(&TabelaZalacznikowJednostkaOp12().m_columns, &KolumnyZalacznikow12());
}

// The expected pages are those of the nodes in order of first appearance, with 0 and repeats left
// out. For index 21 the nodes run 16548, 26248, 26256 (P_4), 26239, then 26256 again (P_6A), then
// 26252, which gives five pages. In 1-2 the policies move to 26271 while P_4 goes to 26269, so
// index 52 has six. The additional information types are checked in the test above.
TEST(MikroOpRoots, PagesInDialogOrder) {
  struct Case {
    int32_t index;
    std::vector<int32_t> pages;
  };
  const Case cases[] = {
      {21, {16548, 26248, 26256, 26239, 26252}},
      {52, {26260, 26248, 26269, 26239, 26271, 26252}},
      {22, {26237}},
      {53, {26237}},
      {23, {26237}},
      {54, {26237}},
      {25, {16548, 26251, 26239, 26257, 26252}},
      {56, {26260, 26251, 26239, 26266, 26252}},
      {26, {26237}},
      {57, {26237}},
      {27, {26237}},
      {58, {26237}},
      {30, {16548, 26245, 26238, 26239, 26241, 26242, 26252}},
      {61, {26260, 26245, 26238, 26239, 26241, 26261, 26252}},
  };
  for (const Case& c : cases) EXPECT_EQ(GetDefPages(GetElementType(c.index)), c.pages) << c.index;
}

// ---- Introductions ----

struct Node {
  // Depth in the element tree, root 1. The vector is flat and depth first, so a node's parent is
  // the nearest earlier node with a level one lower.
  int32_t level;
  std::wstring element;
  // 0 for a node that is on no page. In these tables a pure container has a page only when it also
  // has a condition, as tns:P_2 does with 7010.
  int32_t page;
  // Unique only within a page: 7013 is the end date of P_3 on the dates page and also the text of
  // P_5C on page 26239. Always read it together with the page.
  int32_t control;
  // Control whose state decides about the node, 0 for none. It may be the control of another node:
  // P_5C depends on 7048, which is P_5B. In these tables a node with a condition is never
  // required.
  int32_t condition;
  // VARTYPE codes: 1 is VT_NULL, 7 VT_DATE, 8 VT_BSTR and 11 VT_BOOL. Containers, the user item
  // list and the constant country code have 1.
  VARTYPE vt;
  int32_t source;
  // An empty string when there is none, not null, since it is compared with a string member.
  const wchar_t* hostField;
  // Counts within the parent: dtsf:DataOd is required although its parent tns:P_2 is optional.
  bool required;
};

// Compares node by node in order. A difference in size stops only this helper, not the calling
// test, and spares the loop from reading past the shorter vector. The table pointer is not part of
// Node, so callers check it separately.
void ExpectNodes(const std::vector<XmlDef>& actual, const std::vector<Node>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    const XmlDef& a = actual[i];
    const Node& e = expected[i];
    SCOPED_TRACE(testing::Message() << "node " << i);
    EXPECT_EQ(a.m_nLevel, e.level);
    EXPECT_EQ(a.m_strElement, e.element);
    EXPECT_EQ(a.m_nPageId, e.page);
    EXPECT_EQ(a.m_nControlId, e.control);
    EXPECT_EQ(a.m_nCondControlId, e.condition);
    EXPECT_EQ(a.m_vt, e.vt);
    EXPECT_EQ(a.m_nSource, e.source);
    EXPECT_EQ(a.m_strHostField, e.hostField);
    EXPECT_EQ(a.m_bRequired, e.required);
    EXPECT_TRUE(a.m_strMessage.empty());
    if (a.m_nSource == ESF_SRC_DICT) {
      // Of the dictionary nodes only the country of the foreign address, control 16661, reads the
      // country table; the two voivodeship controls, 16660 and 16662, take the other branch. A
      // node with a third dictionary would need a branch of its own here.
      const bool country = a.m_nControlId == 16661;
      EXPECT_EQ(a.m_strQuery, country ? L"SELECT %ls FROM sl_KrajPochodzenia" : L"SELECT %ls FROM sl_Wojewodztwo");
      EXPECT_EQ(a.m_strKeyColumn, country ? L"krp_Id" : L"woj_Id");
      EXPECT_EQ(a.m_strDisplayColumn, country ? L"krp_Kod" : L"woj_Nazwa");
    } else if (a.m_nSource == ESF_SRC_CONST) {
      // For a constant node the query member holds the value itself, here the country code of the
      // domestic address.
      EXPECT_EQ(a.m_strQuery, L"PL");
    } else {
      EXPECT_TRUE(a.m_strQuery.empty());
    }
  }
}

constexpr int32_t T = ESF_SRC_TYPED;
constexpr int32_t D = ESF_SRC_DICT;
constexpr int32_t L = ESF_SRC_LONGTEXT;

// Name and seat, the two addresses and the 1-0E identifier: the nodes the micro and the organisation's
// own introductions share, one level below the part's element.
std::vector<Node> Identification10() {
  // 30 nodes, which land at indexes 1 to 30 once the root is in front. Adding or removing one
  // shifts the indexes passed to Apply12 and the range 1 to 27 shared with the Jednostka inna
  // format. The seat and the address have separate controls but take the same host fields; the
  // foreign address has no host fields. NIP and KRS share control 16649 and are told apart by
  // their conditions, 7018 and 7019.
  return {
      {2, L"tns:P_1", 0, 0, 0, 1, T, L"", true},
      {3, L"tns:P_1A", 0, 0, 0, 1, T, L"", true},
      {4, L"dtsf:NazwaFirmy", 16548, 13092, 0, 8, T, L"adr_NazwaPelna", true},
      {4, L"dtsf:Siedziba", 0, 0, 0, 1, T, L"", true},
      {5, L"dtsf:Wojewodztwo", 16548, 16662, 0, 8, D, L"woj_Nazwa", true},
      {5, L"dtsf:Powiat", 16548, 16599, 0, 8, T, L"gm_Powiat", true},
      {5, L"dtsf:Gmina", 16548, 16596, 0, 8, T, L"gm_Nazwa", true},
      {5, L"dtsf:Miejscowosc", 16548, 16600, 0, 8, T, L"adr_Miejscowosc", true},
      {3, L"tns:P_1B", 0, 0, 0, 1, T, L"", true},
      {4, L"dtsf:Adres", 0, 0, 0, 1, T, L"", true},
      {5, L"etd:KodKraju", 0, 0, 0, 1, ESF_SRC_CONST, L"", true},
      {5, L"etd:Wojewodztwo", 16548, 16660, 0, 8, D, L"woj_Nazwa", true},
      {5, L"etd:Powiat", 16548, 16592, 0, 8, T, L"gm_Powiat", true},
      {5, L"etd:Gmina", 16548, 16591, 0, 8, T, L"gm_Nazwa", true},
      {5, L"etd:Ulica", 16548, 16585, 0, 8, T, L"adr_Ulica", false},
      {5, L"etd:NrDomu", 16548, 16588, 0, 8, T, L"adr_NrDomu", true},
      {5, L"etd:NrLokalu", 16548, 16597, 0, 8, T, L"adr_NrLokalu", false},
      {5, L"etd:Miejscowosc", 16548, 16590, 0, 8, T, L"adr_Miejscowosc", true},
      {5, L"etd:KodPocztowy", 16548, 16589, 0, 8, T, L"adr_Kod", true},
      {5, L"etd:Poczta", 16548, 16574, 0, 8, T, L"adr_Poczta", true},
      {4, L"dtsf:AdresPrzedsiebiorcyZagranicznego", 16548, 0, 16620, 1, T, L"", false},
      {5, L"etd:KodKraju", 16548, 16661, 0, 8, D, L"", true},
      {5, L"etd:KodPocztowy", 16548, 16594, 0, 8, T, L"", false},
      {5, L"etd:Miejscowosc", 16548, 16595, 0, 8, T, L"", true},
      {5, L"etd:Ulica", 16548, 16586, 0, 8, T, L"", false},
      {5, L"etd:NrDomu", 16548, 16593, 0, 8, T, L"", false},
      {5, L"etd:NrLokalu", 16548, 16598, 0, 8, T, L"", false},
      {3, L"tns:P_1C", 0, 0, 0, 1, T, L"", true},
      {4, L"dtsf:NIP", 16548, 16649, 7018, 8, T, L"adr_NIP", false},
      {4, L"dtsf:KRS", 16548, 16649, 7019, 8, T, L"Krs", false},
  };
}

std::vector<Node> Dates(int32_t page) {
  // Seven nodes, at indexes 31 to 37 after the root and the identification. Only the page differs
  // between the micro unit and the organisation. In P_2 the end date and its description each have
  // a condition of their own, while P_3 takes both of its dates from the host.
  return {
      {2, L"tns:P_2", page, 0, 7010, 1, T, L"", false},
      {3, L"dtsf:DataOd", page, 16639, 0, 7, T, L"", true},
      {3, L"dtsf:DataDo", page, 16640, 7029, 7, T, L"", false},
      {3, L"dtsf:DataDoOpis", page, 7031, 7030, 8, T, L"", false},
      {2, L"tns:P_3", 0, 0, 0, 1, T, L"", true},
      {3, L"dtsf:DataOd", page, 7012, 0, 7, T, L"sfn_OkresOd", true},
      {3, L"dtsf:DataDo", page, 7013, 0, 7, T, L"sfn_OkresDo", true},
  };
}

std::vector<Node> Join(std::vector<std::vector<Node>> parts) {
  // Keeps the order of the parts, so a node's index is the number of nodes in the parts before it
  // plus its place in its own part.
  std::vector<Node> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<Node> Mikro10() {
  // 1 + 30 + 7 + 10 = 48 nodes. P_4 is at 38 and the policies P_6A to P_6C at 44 to 46, the
  // position MikroBothVersions passes on.
  return Join({{{1, L"tns:InformacjeOgolneJednostkaMikro", 0, 0, 0, 1, T, L"", true}},
               Identification10(),
               Dates(26248),
               {{2, L"tns:P_4", 26256, 7034, 0, 8, T, L"", true},
                {2, L"tns:P_5", 0, 0, 0, 1, T, L"", true},
                {3, L"tns:P_5A", 26239, 7011, 0, 11, T, L"", true},
                {3, L"tns:P_5B", 26239, 7048, 0, 11, T, L"", true},
                {3, L"tns:P_5C", 26239, 7013, 7048, 8, T, L"", false},
                {2, L"tns:P_6", 0, 0, 0, 1, T, L"", true},
                {3, L"tns:P_6A", 26256, 7016, 0, 8, L, L"", true},
                {3, L"tns:P_6B", 26256, 7017, 0, 8, L, L"", true},
                {3, L"tns:P_6C", 26256, 7018, 0, 8, L, L"", true},
                {2, L"tns:P_7", 26252, 26001, 0, 1, ESF_SRC_ITEMS, L"", false}}});
}

std::vector<Node> Op10() {
  // 1 + 30 + 7 + 9 = 47 nodes. The organisation has no counterpart of the micro P_4 text, so the
  // later elements are numbered one lower and sit one index earlier: the policies P_5A to P_5C are
  // at 43 to 45.
  return Join({{{1, L"tns:WprowadzenieDoSprawozdaniaFinansowegoJednostkaOp", 0, 0, 0, 1, T, L"", true}},
               Identification10(),
               Dates(26251),
               {{2, L"tns:P_4", 0, 0, 0, 1, T, L"", true},
                {3, L"tns:P_4A", 26239, 7011, 0, 11, T, L"", true},
                {3, L"tns:P_4B", 26239, 7048, 0, 11, T, L"", true},
                {3, L"tns:P_4C", 26239, 7013, 7048, 8, T, L"", false},
                {2, L"tns:P_5", 0, 0, 0, 1, T, L"", true},
                {3, L"tns:P_5A", 26257, 7016, 0, 8, L, L"", true},
                {3, L"tns:P_5B", 26257, 7017, 0, 8, L, L"", true},
                {3, L"tns:P_5C", 26257, 7018, 0, 8, L, L"", true},
                {2, L"tns:P_6", 26252, 26001, 0, 1, ESF_SRC_ITEMS, L"", false}}});
}

// The stated differences of 1-2: the identification page, dtsf addresses, the identifier as two elements
// (the nodes of the 1-0E choice at `choice`), and the policies replaced by `policies` at `firstPolicy`.
std::vector<Node> Apply12(std::vector<Node> v, size_t choice, size_t firstPolicy, size_t policyCount,
                          const std::vector<Node>& policies, int32_t simplificationsPage) {
  // Runs before the replacements, so the nodes inserted below must already be given in their 1-2
  // form.
  for (Node& n : v) {
    if (n.page == 16548) n.page = 26260;
    // Only the prefix changes: etd:Ulica becomes dtsf:Ulica.
    if (n.element.rfind(L"etd:", 0) == 0) n.element = L"dtsf:" + n.element.substr(4);
    // The page test tells the micro P_4, a text on page 26256, from the organisation's P_4, a
    // container with page 0 that has to stay as it is.
    if (n.element == L"tns:P_4" && n.page) n.page = simplificationsPage;
  }
  // The policies go first because they lie behind the identifier. Were the identifier replaced
  // first, three nodes would become two and the policies would slide from 44 to 43, so firstPolicy
  // would point one too far.
  v.erase(v.begin() + static_cast<long>(firstPolicy), v.begin() + static_cast<long>(firstPolicy + policyCount));
  v.insert(v.begin() + static_cast<long>(firstPolicy), policies.begin(), policies.end());
  // Removes the container tns:P_1C with its NIP and KRS children.
  v.erase(v.begin() + static_cast<long>(choice), v.begin() + static_cast<long>(choice + 3));
  // The two elements are now siblings at level 3, each with its own control and no condition. The
  // NIP becomes required, the KRS stays optional.
  v.insert(v.begin() + static_cast<long>(choice), {{3, L"tns:P_1C", 26260, 7054, 0, 8, T, L"adr_NIP", true},
                                                   {3, L"tns:P_1D", 26260, 7055, 0, 8, T, L"Krs", false}});
  return v;
}

std::vector<Node> Policies12(const wchar_t* a, const wchar_t* b, const wchar_t* c, const wchar_t* d, int32_t page) {
  // The first three stay required and the added fourth is optional. The control ids start one
  // higher than in 1-0E: the first policy moves from 7016 to 7017.
  return {{3, a, page, 7017, 0, 8, L, L"", true},
          {3, b, page, 7018, 0, 8, L, L"", true},
          {3, c, page, 7019, 0, 8, L, L"", true},
          {3, d, page, 7020, 0, 8, L, L"", false}};
}

TEST(MikroOpIntroduction, MikroBothVersions) {
  ExpectNodes(InformacjeOgolneJednostkaMikro(), Mikro10());
  // 1-0E numbers its nodes from 1: the choice is 29-31, the policies 45-47.
  ExpectNodes(
      InformacjeOgolneJednostkaMikro12(),
      Apply12(Mikro10(), 28, 44, 3, Policies12(L"tns:P_6A", L"tns:P_6B", L"tns:P_6C", L"tns:P_6D", 26271), 26269));
  // The last node is the list of user items, whose table ExpectNodes does not look at. Each
  // version must point to its own.
  EXPECT_EQ(InformacjeOgolneJednostkaMikro().back().m_pTable, &TabelaPozycjiUzytkownika());
  EXPECT_EQ(InformacjeOgolneJednostkaMikro12().back().m_pTable, &TabelaPozycjiUzytkownika12());
}

// The 0 for the simplifications page has no effect: P_4 has no page in this introduction, so
// Apply12 leaves it alone.
TEST(MikroOpIntroduction, OrganisationBothVersions) {
  ExpectNodes(WprowadzenieJednostkaOp(), Op10());
  // Numbered from 0: the choice is 28-30, the policies 43-45.
  ExpectNodes(WprowadzenieJednostkaOp12(),
              Apply12(Op10(), 28, 43, 3, Policies12(L"tns:P_5A", L"tns:P_5B", L"tns:P_5C", L"tns:P_5D", 26266), 0));
  EXPECT_EQ(WprowadzenieJednostkaOp().back().m_pTable, &TabelaPozycjiUzytkownika());
  EXPECT_EQ(WprowadzenieJednostkaOp12().back().m_pTable, &TabelaPozycjiUzytkownika12());
}

// Below the shared nodes 1-27 the organisation's introduction in the Jednostka inna format is also its own
// introduction (against the schemas: MikroOpSchema).
TEST(MikroOpIntroduction, InnaFormatSharesTheOrganisationsFirstNodes) {
  // Starts at 1 because the roots have different names, and stops at the last node of the foreign
  // address, right before the identifier at 28. Only element names are compared.
  for (size_t i = 1; i <= 27; ++i)
    EXPECT_EQ(WprowadzenieOpJednostkaInna()[i].m_strElement, WprowadzenieJednostkaOp()[i].m_strElement) << i;
}

// Equal contents but separate objects: the addresses must differ, so neither version may return
// the other's map.
TEST(MikroOpPrefixes, EachVersionHasItsOwnEqualMap) {
  EXPECT_EQ(PrefiksyJednostkaMikro(), PrefiksyJednostkaMikro12());
  EXPECT_NE(&PrefiksyJednostkaMikro(), &PrefiksyJednostkaMikro12());
  EXPECT_EQ(PrefiksyJednostkaOp(), PrefiksyJednostkaOp12());
  EXPECT_NE(&PrefiksyJednostkaOp(), &PrefiksyJednostkaOp12());
  std::set<std::wstring> mikro, op;
  // The maps go from namespace to prefix; only the prefixes are collected, so this pins which ones
  // exist and not the namespaces they stand for.
  for (const auto& e : PrefiksyJednostkaMikro()) mikro.insert(e.second);
  for (const auto& e : PrefiksyJednostkaOp()) op.insert(e.second);
  EXPECT_EQ(mikro, (std::set<std::wstring>{L"tns", L"etd", L"dtsf", L"jin", L"jma", L"jmi"}));
  EXPECT_EQ(op, (std::set<std::wstring>{L"tns", L"etd", L"dtsf", L"jin", L"jop"}));
}

}  // namespace
