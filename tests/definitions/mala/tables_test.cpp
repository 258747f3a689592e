// Jednostka mała, both schema versions: the contract of the definition tables (counts, ids, depth-first
// order, children lists, mandatory sets, the element types with their roots, pairs and offers, and the
// introductions' records that differ between the versions).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "definitions/inna/inna.h"
#include "definitions/mala/mala.h"
#include "platform/com/com.h"
#include "statement/registry.h"

namespace {

using Ids = std::vector<int32_t>;

// Both ends are included, so Range(1, 46) gives 46 ids; when from is greater than to the loop does
// not run and the result is empty.
Ids Range(int32_t from, int32_t to) {
  Ids ids;
  for (int32_t i = from; i <= to; ++i) ids.push_back(i);
  return ids;
}

// ---- Position trees ----

struct Tree {
  // Forms the end of the test name through the generator passed to INSTANTIATE_TEST_SUITE_P, so it
  // has to be unique in the list and made of characters that gtest accepts in a test name.
  const char* name;
  // Kept as a pointer to the accessor function, so the table is fetched when the test body runs
  // and not while the parameter list is being put together.
  const std::vector<XmlDefPozycja>& (*tree)();
  const std::vector<XmlDefPozycja>& (*twin)();  // the 1-2 vector
  // One root, the schema positions and the user rows together. For Bilans that is 1 + 46 (ids 1 to
  // 46) + 10 (ids 1000 to 1009) = 57, so a change to either id range has to change this number
  // too.
  size_t count;
  int32_t firstId, lastId;  // schema positions
  int32_t lastUserRow;
  const wchar_t* rootElement;
  const wchar_t* rootLabel;
  // The exact list, user-row ids included. The two profit and loss roots have a user row before,
  // between and after their positions, while the balance sheet root has just {1, 24}.
  Ids rootChildren;
  // The complete set, with the root as id 0: a position that is mandatory but not named here fails
  // the test just as a named one that is not mandatory does.
  std::set<int32_t> mandatory;
  // Telling children lists, by position id.
  std::vector<std::pair<int32_t, Ids>> lists;
};

// gtest finds this overload by argument type, which is why it sits in the same namespace as Tree;
// failure messages then show the name instead of a dump of the bytes.
void PrintTo(const Tree& t, std::ostream* os) { *os << t.name; }

// The parameterised cases are registered as All/MalaTree, so the plain TEST cases below that also
// use the name MalaTree form a separate suite without a parameter.
class MalaTree : public ::testing::TestWithParam<Tree> {};

// Runs the same expectations over the 1-0E and the 1-2 vector of one tree: first the ids in vector
// order, then the root, then the fields of each record, and last the links between records.
TEST_P(MalaTree, OrderIdsAndLinks) {
  const Tree& t = GetParam();
  // Each version's vector against what the schemas' tree states (and, record by record, against the
  // schemas themselves: MalaSchema), not one version against the other.
  EXPECT_NE(&t.twin(), &t.tree());  // each version has its own vector
  // Both versions are held to the same Tree record, so a position that differs in one version only
  // needs its own expectation here. A failed ASSERT for 1-0E leaves the test body, and 1-2 is then
  // not checked in that run.
  for (const bool v12 : {false, true}) {
    SCOPED_TRACE(v12 ? "1-2" : "1-0E");
    const auto& tree = v12 ? t.twin() : t.tree();
    // Fatal on purpose: the code below reads tree[0], which an empty vector does not have.
    ASSERT_EQ(tree.size(), t.count);

    // The root, the schema positions by ascending id, then the user rows 1000 upwards.
    Ids expected{0};
    // The range need not start at 1. The comparative profit and loss tree runs from 27 to 61,
    // going on where the calculation variant stops at 26, so the ids of the two variants do not
    // overlap below 1000.
    for (int32_t id : Range(t.firstId, t.lastId)) expected.push_back(id);
    for (int32_t id : Range(1000, t.lastUserRow)) expected.push_back(id);
    // Collected in vector order without sorting, so the comparison catches a misplaced, missing or
    // repeated record and not just a wrong set of ids.
    Ids ids;
    for (const auto& p : tree) ids.push_back(p.m_nId);
    EXPECT_EQ(ids, expected);

    EXPECT_EQ(tree[0].m_strElement, t.rootElement);
    EXPECT_EQ(tree[0].m_strLabel, t.rootLabel);
    // Vectors compare element by element, so the order of the children counts as well as their
    // ids.
    EXPECT_EQ(tree[0].m_children, t.rootChildren);

    std::set<int32_t> mandatory;
    for (const auto& p : tree) {
      SCOPED_TRACE(p.m_nId);
      if (p.m_bMandatory) mandatory.insert(p.m_nId);
      // VT_NULL is expected for each record here; the reconciliation in thousands, tested further
      // down, is where two positions carry VT_I8 instead.
      EXPECT_EQ(p.m_nValueCellKind, VT_NULL);
      EXPECT_EQ(p.m_nEditableColumns, 255u);
      EXPECT_TRUE(p.m_bHasValues);
      // The id alone separates the two kinds of record: from 1000 upwards it is a user row, below
      // that a schema position or the root. Both flags that follow must agree with this split.
      const bool user = p.m_nId >= 1000;
      EXPECT_EQ(p.m_bUserPosition, user);
      EXPECT_EQ(p.m_bNestedValues, user);
      if (user) {
        EXPECT_EQ(p.m_strLabel, L"Pozycja użytkownika");
        // Each user row has the sub-row 1000 as its single child, and row 1000 therefore names
        // itself. Code that follows children lists has to stop at these ids or it never ends.
        EXPECT_EQ(p.m_children, Ids{1000});
        // Two rows have fixed names in the dtsf namespace; from 1002 on the name is numbered by id
        // minus 1001, so 1002 gives jma:PozycjaUszczegolawiajaca_1 and 1014 gives
        // jma:PozycjaUszczegolawiajaca_13.
        const std::wstring element = p.m_nId == 1000 ? L"dtsf:Podpozycja"
                                     : p.m_nId == 1001
                                         ? L"dtsf:PozycjaUszczegolawiajaca"
                                         : L"jma:PozycjaUszczegolawiajaca_" + std::to_wstring(p.m_nId - 1001);
        EXPECT_EQ(p.m_strElement, element);
      } else if (p.m_nId != 0) {
        // With a start position of 0, rfind can match only at the very beginning, so this is a
        // prefix test; a name without the prefix gives npos. The root is left out because its full
        // name has been compared already.
        EXPECT_EQ(p.m_strElement.rfind(L"jma:", 0), 0u);
      }
      // Every child is present; a position with sub-positions has a user-row place around each of them.
      for (int32_t c : p.m_children) EXPECT_NE(FindPozycja(tree, c), nullptr) << c;
    }
    // User rows went through the same loop, so this also proves that none of them is mandatory.
    EXPECT_EQ(mandatory, t.mandatory);

    // Depth first: every position's children that are positions come after it, in ascending id, and the
    // first of them right after it.
    for (const auto& p : tree) {
      // Starting from the parent's own id makes one comparison cover two rules: the first child
      // must be above its parent, and each later child above the one before it. For position 10 of
      // the calculation variant the chain is 10, 11, 13, 15, 17. Since the vector is ordered by
      // id, a higher id also means a later place.
      int32_t previous = p.m_nId;
      for (int32_t c : p.m_children) {
        // User-row ids stand between the positions and are above all of them, so they would break
        // the ascending chain; they are passed over without touching previous.
        if (c >= 1000) continue;
        EXPECT_GT(c, previous) << p.m_nId;
        previous = c;
      }
    }
    // The result of FindPozycja is dereferenced at once, so an id written in lists has to be one
    // of that tree's positions.
    for (const auto& [id, list] : t.lists) EXPECT_EQ(FindPozycja(tree, id)->m_children, list) << id;
  }
}

// The three sizes follow from the id ranges: 1 + 46 + 10 = 57, 1 + 26 + 15 = 42 and 1 + 35 + 13 =
// 49. A user row stands before, between and after children, so n child positions need n + 1 rows
// counted from 1002: the 12 under the RZiSKalk root use 1002 to 1014 and the 10 under the RZiSPor
// root use 1002 to 1012.
INSTANTIATE_TEST_SUITE_P(
    All, MalaTree,
    ::testing::Values(Tree{"Bilans",
                           BilansJednostkaMala,
                           BilansJednostkaMala12,
                           57,
                           1,
                           46,
                           1009,
                           L"jma:BilansJednostkaMala",
                           L"Bilans jednostki małej",
                           {1, 24},
                           {0, 1, 24},
                           {{1, {1002, 2, 1003, 12, 1004, 22, 1005, 23, 1006}},
                            {25, {1002, 26, 1003, 27, 1004, 29, 1005, 31, 1006, 32, 1007, 33, 1008, 34, 1009}},
                            {3, {1001}}}},
                      Tree{"RZiSKalk",
                           RZiSKalkJednostkaMala,
                           RZiSKalkJednostkaMala12,
                           42,
                           1,
                           26,
                           1014,
                           L"jma:RZiSKalk",
                           L"Rachunek zysków i strat (wariant kalkulacyjny)",
                           {1002, 1,    1003, 2,    1004, 3,    1005, 4,    1006, 5,    1007, 6,   1008,
                            8,    1009, 10,   1010, 18,   1011, 24,   1012, 25,   1013, 26,   1014},
                           {0, 24, 26},
                           {{10, {1002, 11, 1003, 13, 1004, 15, 1005, 17, 1006}},
                            {18, {1002, 19, 1003, 21, 1004, 23, 1005}},
                            {6, {1002, 7, 1003}},
                            {11, {1002, 12, 1003}},
                            {1, {1001}}}},
                      Tree{"RZiSPor",
                           RZiSPorJednostkaMala,
                           RZiSPorJednostkaMala12,
                           49,
                           27,
                           61,
                           1012,
                           L"jma:RZiSPor",
                           L"Rachunek zysków i strat (wariant porównawczy)",
                           {1002, 27,   1003, 31,   1004, 40,   1005, 41,   1006, 43,  1007,
                            45,   1008, 53,   1009, 59,   1010, 60,   1011, 61,   1012},
                           {0, 59, 61},
                           {{27, {1002, 28, 1003, 29, 1004, 30, 1005}},
                            {31, {1002, 32, 1003, 33, 1004, 34, 1005, 35, 1006, 36, 1007, 38, 1008}},
                            {45, {1002, 46, 1003, 48, 1004, 50, 1005, 52, 1006}},
                            {53, {1002, 54, 1003, 56, 1004, 58, 1005}},
                            {36, {1002, 37, 1003}},
                            {61, {1001}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Rows a new element gets, in row order: every position reached from the root through positions.
TEST(MalaTree, RowsOfANewElementFollowTheChildrenLists) {
  // The expected rows are element names without their prefix, 26 for the calculation variant and
  // 35 for the comparative one. These equal the numbers of schema positions in the two trees, so a
  // position that no children list reaches shows up as a missing row.
  struct Case {
    const std::vector<XmlDefPozycja>& (*tree)();
    std::vector<std::wstring> rows;
  };
  const Case cases[] = {
      {RZiSKalkJednostkaMala, {L"A",   L"B",     L"C",     L"D",      L"E",      L"F",     L"F_1",     L"G",    L"G_1",
                               L"H",   L"H_I",   L"H_I_1", L"H_II",   L"H_II_1", L"H_III", L"H_III_1", L"H_IV", L"I",
                               L"I_I", L"I_I_1", L"I_II",  L"I_II_1", L"I_III",  L"J",     L"K",       L"L"}},
      {RZiSPorJednostkaMala, {L"A",   L"A_I",   L"A_II",  L"A_III",  L"B",      L"B_I",   L"B_II",    L"B_III", L"B_IV",
                              L"B_V", L"B_V_1", L"B_VI",  L"B_VI_1", L"C",      L"D",     L"D_1",     L"E",     L"E_1",
                              L"F",   L"F_I",   L"F_I_1", L"F_II",   L"F_II_1", L"F_III", L"F_III_1", L"F_IV",  L"G",
                              L"G_I", L"G_I_1", L"G_II",  L"G_II_1", L"G_III",  L"H",     L"I",       L"J"}},
  };
  for (const Case& c : cases) {
    const auto& tree = c.tree();
    std::vector<std::wstring> rows;
    // A lambda cannot name itself while its type is being deduced, so it receives itself as the
    // first argument, and the explicit void return type lets the recursive call compile.
    auto walk = [&](auto&& self, int32_t id) -> void {
      for (int32_t child : FindPozycja(tree, id)->m_children) {
        // Skipping user rows does more than keep them out of the result: row 1000 is its own
        // child, so following it would recurse without end.
        if (child >= 1000) continue;
        // Cuts off the four characters of "jma:". The row is added before the descent, which puts
        // a parent ahead of its children: position 6 gives F, then its child 7 gives F_1, and only
        // then comes G from position 8.
        rows.push_back(FindPozycja(tree, child)->m_strElement.substr(4));
        self(self, child);
      }
    };
    // Starts at the root, which adds no row for itself, as only children are pushed.
    walk(walk, 0);
    EXPECT_EQ(rows, c.rows);
  }
}

// The reconciliation in thousands: the shape of the one in złoty, whole numbers for the year values.
TEST(MalaTree, IncomeTaxInThousands) {
  // The table in thousands is compared field by field with the one in złoty, and m_nValueCellKind
  // is the one field checked here against a rule of its own.
  const auto& tys = PodatekDochodowyTys();
  const auto& zl = PodatekDochodowy();
  ASSERT_EQ(tys.size(), 25u);
  // Has to hold before the loop, which reads both vectors with one index.
  ASSERT_EQ(zl.size(), tys.size());
  for (size_t i = 0; i < tys.size(); ++i) {
    SCOPED_TRACE(tys[i].m_nId);
    EXPECT_EQ(tys[i].m_nId, zl[i].m_nId);
    EXPECT_EQ(tys[i].m_strLabel, zl[i].m_strLabel);
    EXPECT_EQ(tys[i].m_strElement, zl[i].m_strElement);
    EXPECT_EQ(tys[i].m_children, zl[i].m_children);
    EXPECT_EQ(tys[i].m_bMandatory, zl[i].m_bMandatory);
    EXPECT_EQ(tys[i].m_nEditableColumns, zl[i].m_nEditableColumns);
    EXPECT_EQ(tys[i].m_bUserPosition, zl[i].m_bUserPosition);
    EXPECT_EQ(tys[i].m_bNestedValues, zl[i].m_bNestedValues);
    EXPECT_TRUE(tys[i].m_bHasValues);
    // Positions 12 and 13 are the ones with whole-number cells; the rest stay VT_NULL.
    EXPECT_EQ(tys[i].m_nValueCellKind, tys[i].m_nId == 12 || tys[i].m_nId == 13 ? VT_I8 : VT_NULL);
  }
  // The loop above shows only that the two tables agree, so a wording changed in both would pass
  // it. These literals fix the text itself.
  EXPECT_EQ(FindPozycja(tys, 3)->m_strLabel, L"C. Przychody niepodlegające opodatkowania w roku bieżącym, w tym:");
  // The space at the end belongs to the expected label; trimming it on either side makes the
  // comparison fail.
  EXPECT_EQ(FindPozycja(tys, 5)->m_strLabel, L"E. Koszty niestanowiące kosztów uzyskania przychodów ");

  const auto& cols = KolumnyPodatkuDochodowegoTys();
  // One expected column. For the amounts the field is the last step alone and the path has its
  // parent too, as in dtsf:KwotaA and dtsf:Kwota.dtsf:KwotaA, while the legal basis columns hold
  // the same two-step name in both.
  struct Col {
    int32_t type;
    const wchar_t* caption;
    const wchar_t* field;
    const wchar_t* path;
    bool required;
    bool stored;
  };
  // The order is part of the contract, as columns are compared by index. Of the three amounts only
  // KwotaA is required, and of the four legal basis parts only Art is.
  const Col expected[] = {
      {ESF_COL_TITLE, L"Tytuł", L"dtsf:NazwaPozycji", L"dtsf:NazwaPozycji", true, true},
      {ESF_COL_TAG, L"Tag", L"Tag", L"Tag", true, true},
      {ESF_COL_VALUE, L"Wartość w tys.", L"Value", L"Value", true, true},
      {ESF_COL_THOUSANDS, L"Wartość łączna w tys.", L"dtsf:KwotaA", L"dtsf:Kwota.dtsf:KwotaA", true, true},
      {ESF_COL_THOUSANDS, L"z zysków kapitałowych w tys.", L"dtsf:KwotaB", L"dtsf:Kwota.dtsf:KwotaB", false, true},
      {ESF_COL_THOUSANDS, L"z innych źródeł przychodów w tys.", L"dtsf:KwotaC", L"dtsf:Kwota.dtsf:KwotaC", false, true},
      {ESF_COL_TEXT, L"Artykuł - podstawa prawna", L"dtsf:PodstawaPrawna.dtsf:Art", L"dtsf:PodstawaPrawna.dtsf:Art",
       true, true},
      {ESF_COL_TEXT, L"Ustęp - podstawa prawna", L"dtsf:PodstawaPrawna.dtsf:Ust", L"dtsf:PodstawaPrawna.dtsf:Ust",
       false, true},
      {ESF_COL_TEXT, L"Punkt - podstawa prawna", L"dtsf:PodstawaPrawna.dtsf:Pkt", L"dtsf:PodstawaPrawna.dtsf:Pkt",
       false, true},
      {ESF_COL_TEXT, L"Litera - podstawa prawna", L"dtsf:PodstawaPrawna.dtsf:Lit", L"dtsf:PodstawaPrawna.dtsf:Lit",
       false, true},
  };
  ASSERT_EQ(cols.size(), std::size(expected));
  for (size_t i = 0; i < cols.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cols[i].m_nType, expected[i].type);
    EXPECT_EQ(cols[i].m_strCaption, expected[i].caption);
    EXPECT_EQ(cols[i].m_strElement, expected[i].field);
    EXPECT_EQ(cols[i].m_strPath, expected[i].path);
    // No column of this table names a source column, so this is checked directly and has no member
    // in Col.
    EXPECT_TRUE(cols[i].m_strSourceColumn.empty());
    EXPECT_EQ(cols[i].m_bRequired, expected[i].required);
    EXPECT_EQ(cols[i].m_bInXml, expected[i].stored);
  }
}

// ---- Element types ----

struct Node {
  int32_t level;
  // Zero stands for a node without a page, and the test then expects control id 0 as well; with a
  // page it expects ESF_GRID_CONTROL.
  int32_t page;
  int32_t source;
  const wchar_t* element;
  // Compared by address and not by content, so a node that points to an equal table of the other
  // version still fails. Null for nodes that only enclose others.
  const XmlDefTabela* table;
};

struct ElementType {
  // The number given to GetElementType. It differs between versions, while the code and name are
  // the same for both members of a pair.
  int32_t index;
  int32_t part;
  int32_t code;
  const char* name;
  std::vector<Node> nodes;  // empty for the introductions, checked by their own tests
};

// Carried by each grid node whichever table it shows; the list page below belongs to the
// attachments node.
constexpr int32_t kGridPage = 26237;
constexpr int32_t kListPage = 26243;

// Builds the expected records on each call, since they hold addresses that come from the table
// accessors.
std::vector<ElementType> ElementTypes() {
  // Takes the table by reference and keeps its address, so the accessor's own object is what gets
  // compared later.
  const auto grid = [](int32_t level, const wchar_t* element, const XmlDefTabela& t) {
    return Node{level, kGridPage, ESF_SRC_AMOUNTS, element, &t};
  };
  // An enclosing element at level 1 without page or table. The nodes listed after it have level 2,
  // which is what places them inside it.
  const auto box = [](const wchar_t* element) { return Node{1, 0, ESF_SRC_TYPED, element, nullptr}; };
  // One node serves the four types with additional information, 19, 20, 50 and 51, so the
  // attachments use the same table object in both versions.
  const Node attachments{2, kListPage, ESF_SRC_ITEMS, L"tns:DodatkoweInformacjeIObjasnienia", &TabelaZalacznikow()};
  const wchar_t* tax = L"tns:InformacjaDodatkowaDotyczacaPodatkuDochodowego";
  const wchar_t* rzisMala = L"tns:RZiSJednostkaMala";
  const wchar_t* rzisInna = L"tns:RZiSJednostkaInna";
  const wchar_t* przeplywy = L"tns:RachPrzeplywowJednostkaInna";
  const wchar_t* dodMala = L"tns:DodatkoweInformacjeIObjasnieniaJednostkaMala";
  const wchar_t* dodInna = L"tns:DodatkoweInformacjeIObjasnieniaJednostkaInna";
  // Types 8 to 20 are the 1-0E set and 39 to 51 repeat it in the same order for 1-2, each pair 31
  // apart, such as 8 and 39. The income tax grid breaks the symmetry: in 1-0E type 19 uses the
  // table in złoty and type 20 the one in thousands, while 50 and 51 share one table.
  return {
      {8, 0, 102, "Wprowadzenie - Jednostka mała", {}},
      {9, 0, 103, "Wprowadzenie - Jednostka inna", {}},
      {10, 1, 202, "Bilans - Jednostka mała", {grid(1, L"tns:BilansJednostkaMala", TabelaBilansJednostkaMala())}},
      {11, 1, 201, "Bilans - Jednostka inna", {grid(1, L"tns:BilansJednostkaInna", TabelaBilansJednostkaInna())}},
      {12,
       2,
       303,
       "RZS kalkulacyjny - Jednostka mała",
       {box(rzisMala), grid(2, L"jma:RZiSKalk", TabelaRZiSKalkJednostkaMala())}},
      {13,
       2,
       304,
       "RZS porównawczy - Jednostka mała",
       {box(rzisMala), grid(2, L"jma:RZiSPor", TabelaRZiSPorJednostkaMala())}},
      {14,
       2,
       301,
       "RZS kalkulacyjny - Jednostka inna",
       {box(rzisInna), grid(2, L"jin:RZiSKalk", TabelaRZiSKalkJednostkaInna())}},
      {15,
       2,
       302,
       "RZS porównawczy - Jednostka inna",
       {box(rzisInna), grid(2, L"jin:RZiSPor", TabelaRZiSPorJednostkaInna())}},
      {16,
       3,
       401,
       "Zestawienie zmian",
       {grid(1, L"tns:ZestZmianWKapitaleJednostkaInna", TabelaZestZmianWKapitaleJednostkaInna())}},
      {17,
       4,
       501,
       "Przepływy pieniężne metodą bezpośrednią",
       {box(przeplywy), grid(2, L"jin:PrzeplywyBezp", TabelaPrzeplywyBezpJednostkaInna())}},
      {18,
       4,
       502,
       "Przepływy pieniężne metodą pośrednią",
       {box(przeplywy), grid(2, L"jin:PrzeplywyPosr", TabelaPrzeplywyPosrJednostkaInna())}},
      {19,
       5,
       602,
       "Dodatkowe informacje - Jednostka mała",
       {box(dodMala), attachments, grid(2, tax, TabelaPodatkuDochodowego())}},
      {20,
       5,
       601,
       "Dodatkowe informacje - Jednostka inna",
       {box(dodInna), attachments, grid(2, tax, TabelaPodatkuDochodowegoTys())}},
      {39, 0, 102, "Wprowadzenie - Jednostka mała", {}},
      {40, 0, 103, "Wprowadzenie - Jednostka inna", {}},
      {41, 1, 202, "Bilans - Jednostka mała", {grid(1, L"tns:BilansJednostkaMala", TabelaBilansJednostkaMala12())}},
      {42, 1, 201, "Bilans - Jednostka inna", {grid(1, L"tns:BilansJednostkaInna", TabelaBilansJednostkaInna12())}},
      {43,
       2,
       303,
       "RZS kalkulacyjny - Jednostka mała",
       {box(rzisMala), grid(2, L"jma:RZiSKalk", TabelaRZiSKalkJednostkaMala12())}},
      {44,
       2,
       304,
       "RZS porównawczy - Jednostka mała",
       {box(rzisMala), grid(2, L"jma:RZiSPor", TabelaRZiSPorJednostkaMala12())}},
      {45,
       2,
       301,
       "RZS kalkulacyjny - Jednostka inna",
       {box(rzisInna), grid(2, L"jin:RZiSKalk", TabelaRZiSKalkJednostkaInna12())}},
      {46,
       2,
       302,
       "RZS porównawczy - Jednostka inna",
       {box(rzisInna), grid(2, L"jin:RZiSPor", TabelaRZiSPorJednostkaInna12())}},
      {47,
       3,
       401,
       "Zestawienie zmian",
       {grid(1, L"tns:ZestZmianWKapitaleJednostkaInna", TabelaZestZmianWKapitaleJednostkaInna12())}},
      {48,
       4,
       501,
       "Przepływy pieniężne metodą bezpośrednią",
       {box(przeplywy), grid(2, L"jin:PrzeplywyBezp", TabelaPrzeplywyBezpJednostkaInna12())}},
      {49,
       4,
       502,
       "Przepływy pieniężne metodą pośrednią",
       {box(przeplywy), grid(2, L"jin:PrzeplywyPosr", TabelaPrzeplywyPosrJednostkaInna12())}},
      {50,
       5,
       602,
       "Dodatkowe informacje - Jednostka mała",
       {box(dodMala), attachments, grid(2, tax, TabelaPodatkuDochodowego12())}},
      {51,
       5,
       601,
       "Dodatkowe informacje - Jednostka inna",
       {box(dodInna), attachments, grid(2, tax, TabelaPodatkuDochodowego12())}},
  };
}

// Looks up each type by its index, compares its part, code and name, ties the 1-0E types to their
// 1-2 twins, and then goes through the root records node by node.
TEST(MalaElementTypes, RecordsRootsAndPairs) {
  for (const ElementType& t : ElementTypes()) {
    SCOPED_TRACE(t.index);
    const XmlDefTypElementu* type = GetElementType(t.index);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->m_nPart, t.part);
    EXPECT_EQ(type->m_nTypeCode, t.code);
    EXPECT_EQ(type->m_strName, t.name);
    // Also covers the introductions, whose nodes are left empty above and which would otherwise
    // pass with no records at all.
    ASSERT_FALSE(type->Root().empty());
    // Only the lower half looks for a twin; adding the same offset to a 1-2 type would point past
    // its own set.
    if (t.index < ESF_TYPES_PER_VERSION) {
      const XmlDefTypElementu* twin = GetElementType(t.index + ESF_TYPES_PER_VERSION);
      EXPECT_EQ(twin->m_nTypeCode, t.code);
      EXPECT_EQ(twin->m_strName, t.name);
      EXPECT_NE(&twin->Root(), &type->Root());  // each version has its own vector
    }
    if (t.nodes.empty()) continue;
    const auto& root = type->Root();
    // Fatal because the loop uses one index for both lists.
    ASSERT_EQ(root.size(), t.nodes.size());
    for (size_t i = 0; i < root.size(); ++i) {
      const XmlDef& d = root[i];
      const Node& n = t.nodes[i];
      SCOPED_TRACE(i);
      EXPECT_EQ(d.m_nLevel, n.level);
      EXPECT_EQ(d.m_nPageId, n.page);
      EXPECT_EQ(d.m_nControlId, n.page ? ESF_GRID_CONTROL : 0);
      EXPECT_EQ(d.m_nCondControlId, 0);
      EXPECT_EQ(d.m_vt, VT_NULL);
      EXPECT_EQ(d.m_nSource, n.source);
      EXPECT_EQ(d.m_strElement, n.element);
      EXPECT_TRUE(d.m_bRequired);
      // These records take nothing from a host field, a query or a message, in contrast to the
      // introductions, where some records name a host field or a query.
      EXPECT_TRUE(d.m_strHostField.empty() && d.m_strQuery.empty() && d.m_strMessage.empty());
      EXPECT_EQ(d.m_pTable, n.table);
    }
  }
}

// Checks which element types each part of a definition offers in each version, which parts are
// mandatory, and the namespace prefixes.
TEST(MalaElementTypes, OfferPerPartAndPrefixes) {
  struct Offer {
    int32_t version;
    // The outer index is the part number, the same as in ElementType: types 17 and 18 have part 4
    // and stand in the fifth list. The inner order counts too, because whole vectors are compared.
    std::vector<std::vector<int32_t>> parts;
  };
  const Offer offers[] = {
      {ESF_WERSJA_1_0E, {{8, 9}, {10, 11}, {12, 13, 14, 15}, {16}, {17, 18}, {19, 20}}},
      {ESF_WERSJA_1_2, {{39, 40}, {41, 42}, {43, 44, 45, 46}, {47}, {48, 49}, {50, 51}}},
  };
  for (const Offer& o : offers) {
    const XmlDefSprawozdanie* def = FindDefinition(TJ_MALA, o.version);
    ASSERT_NE(def, nullptr);
    ASSERT_EQ(def->m_parts.size(), o.parts.size());
    for (size_t part = 0; part < o.parts.size(); ++part) {
      EXPECT_EQ(def->m_parts[part].m_allowedTypes, o.parts[part]) << part;
      // Parts 3 and 4, the statement of changes and the cash flows, are the optional ones. In both
      // versions they hold only types for Jednostka inna.
      EXPECT_EQ(def->m_parts[part].m_bMandatory, part != 3 && part != 4) << part;
    }
    // Collects the prefixes alone, so the order of the map and the URIs do not matter at this
    // step.
    std::set<std::wstring> prefixes;
    for (const auto& [uri, prefix] : def->Prefiksy()) prefixes.insert(prefix);
    EXPECT_EQ(prefixes, (std::set<std::wstring>{L"tns", L"etd", L"dtsf", L"jin", L"jma"}));
  }
  // Compares the complete maps, so the URIs behind the prefixes must be equal in both versions as
  // well.
  EXPECT_EQ(PrefiksyJednostkaMala(), PrefiksyJednostkaMala12());
}

// ---- Introductions ----

struct Intro {
  const char* name;
  const std::vector<XmlDef>& (*tree)();
  size_t count;
  std::vector<int32_t> pages;  // tabs in order
};

void PrintTo(const Intro& t, std::ostream* os) { *os << t.name; }

class MalaIntroduction : public ::testing::TestWithParam<Intro> {};

// Checks the outline of one introduction: its size, the order of its tabs and a single top record.
TEST_P(MalaIntroduction, CountAndTabs) {
  const Intro& t = GetParam();
  const auto& tree = t.tree();
  // Fatal because tree[0] is read below.
  ASSERT_EQ(tree.size(), t.count);
  EXPECT_EQ(GetDefPages(tree), t.pages);
  EXPECT_EQ(tree[0].m_nLevel, 1);
  // With the first record at level 1 and the rest deeper, the tree has exactly one root; a second
  // record at level 1 would start another.
  for (size_t i = 1; i < tree.size(); ++i) EXPECT_GT(tree[i].m_nLevel, 1) << i;
  for (const XmlDef& d : tree) EXPECT_TRUE(d.m_strMessage.empty());
}

// Equal counts do not mean equal trees. In Mala12 the tax number and the KRS number are direct
// P_1C and P_1D fields with no enclosing record, which removes one, and P_6D adds one, so 48
// stays. In Inna the enclosing record goes as well, and the count drops from 55 to 54. Mala12 has
// one more tab because P_4 and P_6A, both on 26249 in 1-0E, are on 26268 and 26270.
INSTANTIATE_TEST_SUITE_P(
    All, MalaIntroduction,
    ::testing::Values(
        Intro{"Mala10", WprowadzenieJednostkaMala, 48, {16548, 26248, 26249, 26239, 26252}},
        Intro{"Mala12", WprowadzenieJednostkaMala12, 48, {26260, 26248, 26268, 26239, 26270, 26252}},
        Intro{"Inna10", WprowadzenieMalaJednostkaInna, 55, {16548, 26245, 26238, 26239, 26241, 26242, 26252, 26250}},
        Intro{"Inna12", WprowadzenieMalaJednostkaInna12, 54, {26260, 26245, 26238, 26239, 26241, 26261, 26252, 26250}}),
    [](const auto& info) { return std::string(info.param.name); });

// The records the element types spell out where the versions and formats differ (place = 1-based).
TEST(MalaIntroduction, RecordsThatTellTheVersionsApart) {
  struct Rec {
    const std::vector<XmlDef>& (*tree)();
    // Counted from 1, so inserting a record into a tree moves the place of each later one listed
    // here.
    size_t place;
    int32_t level;
    const wchar_t* element;
    // cond is the id of the control that the record depends on, or 0 for none. In Mala10 P_5C has
    // 7048, the control of the yes/no field P_5B just before it. Ids repeat across pages: 7018 is
    // the condition of the NIP record on page 16548 and also the text control of P_6C on 26249, so
    // read a control id together with its page.
    int32_t page, control, cond;
    VARTYPE vt;
    int32_t source;
    const wchar_t* host;
    bool required;
  };
  // These are pointers to the accessor functions, not the vectors; the call happens in the loop
  // below.
  const auto m10 = WprowadzenieJednostkaMala;
  const auto m12 = WprowadzenieJednostkaMala12;
  const auto i10 = WprowadzenieMalaJednostkaInna;
  const auto i12 = WprowadzenieMalaJednostkaInna12;
  // The NIP and KRS records of 1-0E share control 16649 and are told apart by their conditions,
  // 7018 and 7019. In 1-2 they have controls of their own, 7054 and 7055, and no condition, and
  // NIP becomes required while KRS stays optional.
  const Rec recs[] = {
      {m10, 1, 1, L"tns:WprowadzenieDoSprawozdaniaFinansowegoJednostkaMala", 0, 0, 0, VT_NULL, ESF_SRC_TYPED, L"",
       true},
      {m10, 4, 4, L"dtsf:NazwaFirmy", 16548, 13092, 0, VT_BSTR, ESF_SRC_TYPED, L"adr_NazwaPelna", true},
      {m10, 12, 5, L"etd:KodKraju", 0, 0, 0, VT_NULL, ESF_SRC_CONST, L"", true},
      {m10, 22, 4, L"dtsf:AdresPrzedsiebiorcyZagranicznego", 16548, 0, 16620, VT_NULL, ESF_SRC_TYPED, L"", false},
      {m10, 23, 5, L"etd:KodKraju", 16548, 16661, 0, VT_BSTR, ESF_SRC_DICT, L"", true},
      {m10, 29, 3, L"tns:P_1C", 0, 0, 0, VT_NULL, ESF_SRC_TYPED, L"", true},
      {m10, 30, 4, L"dtsf:NIP", 16548, 16649, 7018, VT_BSTR, ESF_SRC_TYPED, L"adr_NIP", false},
      {m10, 31, 4, L"dtsf:KRS", 16548, 16649, 7019, VT_BSTR, ESF_SRC_TYPED, L"Krs", false},
      {m10, 32, 2, L"tns:P_2", 26248, 0, 7010, VT_NULL, ESF_SRC_TYPED, L"", false},
      {m10, 37, 3, L"dtsf:DataOd", 26248, 7012, 0, VT_DATE, ESF_SRC_TYPED, L"sfn_OkresOd", true},
      {m10, 39, 2, L"tns:P_4", 26249, 7034, 0, VT_BSTR, ESF_SRC_TYPED, L"", true},
      {m10, 42, 3, L"tns:P_5B", 26239, 7048, 0, VT_BOOL, ESF_SRC_TYPED, L"", true},
      {m10, 43, 3, L"tns:P_5C", 26239, 7013, 7048, VT_BSTR, ESF_SRC_TYPED, L"", false},
      {m10, 44, 2, L"tns:P_6", 0, 0, 0, VT_NULL, ESF_SRC_TYPED, L"", true},
      {m10, 45, 3, L"tns:P_6A", 26249, 7016, 0, VT_BSTR, ESF_SRC_LONGTEXT, L"", true},
      {m10, 47, 3, L"tns:P_6C", 26249, 7018, 0, VT_BSTR, ESF_SRC_LONGTEXT, L"", true},
      {m10, 48, 2, L"tns:P_7", 26252, 26001, 0, VT_NULL, ESF_SRC_ITEMS, L"", false},
      {m12, 4, 4, L"dtsf:NazwaFirmy", 26260, 13092, 0, VT_BSTR, ESF_SRC_TYPED, L"adr_NazwaPelna", true},
      {m12, 12, 5, L"dtsf:KodKraju", 0, 0, 0, VT_NULL, ESF_SRC_CONST, L"", true},
      {m12, 21, 5, L"dtsf:Poczta", 26260, 16574, 0, VT_BSTR, ESF_SRC_TYPED, L"adr_Poczta", true},
      {m12, 28, 5, L"dtsf:NrLokalu", 26260, 16598, 0, VT_BSTR, ESF_SRC_TYPED, L"", false},
      {m12, 29, 3, L"tns:P_1C", 26260, 7054, 0, VT_BSTR, ESF_SRC_TYPED, L"adr_NIP", true},
      {m12, 30, 3, L"tns:P_1D", 26260, 7055, 0, VT_BSTR, ESF_SRC_TYPED, L"Krs", false},
      {m12, 31, 2, L"tns:P_2", 26248, 0, 7010, VT_NULL, ESF_SRC_TYPED, L"", false},
      {m12, 38, 2, L"tns:P_4", 26268, 7034, 0, VT_BSTR, ESF_SRC_TYPED, L"", true},
      {m12, 44, 3, L"tns:P_6A", 26270, 7017, 0, VT_BSTR, ESF_SRC_LONGTEXT, L"", true},
      {m12, 47, 3, L"tns:P_6D", 26270, 7020, 0, VT_BSTR, ESF_SRC_LONGTEXT, L"", false},
      {m12, 48, 2, L"tns:P_7", 26252, 26001, 0, VT_NULL, ESF_SRC_ITEMS, L"", false},
      {i10, 1, 1, L"tns:WprowadzenieDoSprawozdaniaFinansowegoJednostkaInna", 0, 0, 0, VT_NULL, ESF_SRC_TYPED, L"",
       true},
      {i10, 30, 4, L"dtsf:KodPKD", 26245, 16663, 0, VT_BSTR, ESF_SRC_PKD, L"", true},
      {i10, 33, 4, L"dtsf:KRS", 16548, 16649, 7019, VT_BSTR, ESF_SRC_TYPED, L"Krs", false},
      {i10, 41, 2, L"tns:P_4", 26238, 7014, 0, VT_BOOL, ESF_SRC_TYPED, L"", true},
      {i10, 46, 2, L"tns:P_6", 26241, 0, 7014, VT_NULL, ESF_SRC_TYPED, L"", false},
      {i10, 50, 3, L"tns:P_7A", 26242, 7016, 0, VT_BSTR, ESF_SRC_LONGTEXT, L"", true},
      {i10, 54, 2, L"tns:P_8", 26252, 26001, 0, VT_NULL, ESF_SRC_ITEMS, L"", false},
      {i10, 55, 2, L"tns:P_9", 26250, 7035, 0, VT_BSTR, ESF_SRC_TYPED, L"", true},
      {i12, 1, 1, L"tns:WprowadzenieDoSprawozdaniaFinansowegoJednostkaInna", 0, 0, 0, VT_NULL, ESF_SRC_TYPED, L"",
       true},
      {i12, 23, 5, L"dtsf:KodKraju", 26260, 16661, 0, VT_BSTR, ESF_SRC_DICT, L"", true},
      {i12, 31, 3, L"tns:P_1D", 26260, 7054, 0, VT_BSTR, ESF_SRC_TYPED, L"adr_NIP", true},
      {i12, 32, 3, L"tns:P_1E", 26260, 7055, 0, VT_BSTR, ESF_SRC_TYPED, L"Krs", false},
      {i12, 52, 3, L"tns:P_7D", 26261, 7020, 0, VT_BSTR, ESF_SRC_LONGTEXT, L"", false},
      {i12, 54, 2, L"tns:P_9", 26250, 7035, 0, VT_BSTR, ESF_SRC_TYPED, L"", true},
  };
  for (const Rec& r : recs) {
    const auto& tree = r.tree();
    // Stops before an index past the end. The place must also be at least 1, since 0 minus 1 wraps
    // round in an unsigned type.
    ASSERT_LE(r.place, tree.size());
    const XmlDef& d = tree[r.place - 1];
    // Narrows the name one character at a time, which is enough for the trace because the element
    // names listed above are plain ASCII.
    SCOPED_TRACE(testing::Message() << r.place << " " << std::string(d.m_strElement.begin(), d.m_strElement.end()));
    EXPECT_EQ(d.m_nLevel, r.level);
    EXPECT_EQ(d.m_strElement, r.element);
    EXPECT_EQ(d.m_nPageId, r.page);
    EXPECT_EQ(d.m_nControlId, r.control);
    EXPECT_EQ(d.m_nCondControlId, r.cond);
    EXPECT_EQ(d.m_vt, r.vt);
    EXPECT_EQ(d.m_nSource, r.source);
    EXPECT_EQ(d.m_strHostField, r.host);
    EXPECT_EQ(d.m_bRequired, r.required);
  }
  // Each version's user positions use that version's pair; the introductions share the identification.
  EXPECT_EQ(WprowadzenieJednostkaMala()[47].m_pTable, &TabelaPozycjiUzytkownika());
  // Index 47 is place 48, the P_7 record. The comparison is by address, so using the 1-0E table
  // here would fail even if its content were equal.
  EXPECT_EQ(WprowadzenieJednostkaMala12()[47].m_pTable, &TabelaPozycjiUzytkownika12());
  // Index 52 is place 53, the record just before P_9 at place 54.
  EXPECT_EQ(WprowadzenieMalaJednostkaInna12()[52].m_pTable, &TabelaPozycjiUzytkownika12());
  // The %ls placeholder is part of the stored text, so the query in the record is a pattern and
  // not yet a complete statement.
  EXPECT_EQ(WprowadzenieJednostkaMala()[5].m_strQuery, L"SELECT %ls FROM sl_Wojewodztwo");
  // Index 22 is place 23, where the 1-0E tree has the country code taken from a dictionary.
  EXPECT_EQ(WprowadzenieJednostkaMala12()[22].m_strDisplayColumn, L"krp_Kod");
}

}  // namespace
