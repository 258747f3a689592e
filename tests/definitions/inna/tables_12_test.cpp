// Jednostka inna, schema 1-2: the contract of the introduction, profit and loss, equity, cash-flow and
// additional-information tables (counts, ids, orders, required sets and the rows that are fixed by name).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "definitions/inna/inna.h"
#include "platform/com/com.h"

namespace {

using Ids = std::vector<int32_t>;

// The ids keep their stored order and any duplicates, so comparing the result with a vector checks
// sequence as well as membership.
Ids IdsOf(const std::vector<XmlDefPozycja>& tree) {
  Ids ids;
  for (const auto& p : tree) ids.push_back(p.m_nId);
  return ids;
}

// Both ends are included: Range(2, 4) yields 2, 3, 4. A from greater than to yields an empty list.
Ids Range(int32_t from, int32_t to) {
  Ids ids;
  for (int32_t i = from; i <= to; ++i) ids.push_back(i);
  return ids;
}

// The predicate is a plain function pointer, so only lambdas without captures can be passed. The
// result is a set, which drops order and repeats; OrderIdsAndLinks is the test that pins those.
std::set<int32_t> Where(const std::vector<XmlDefPozycja>& tree, bool (*pred)(const XmlDefPozycja&)) {
  std::set<int32_t> ids;
  for (const auto& p : tree)
    if (pred(p)) ids.insert(p.m_nId);
  return ids;
}

// One parameter of the InnaAmountTree12 tests. The tree and table are held as accessor functions,
// not as copies, so the tests work on the very objects the accessors return and can compare their
// addresses.
struct AmountTree {
  const char* name;
  const std::vector<XmlDefPozycja>& (*tree)();
  const XmlDefTabela& (*table)();
  // Counts the root, the schema positions and the templates together. For RZiSKalk that is 1 + 45
  // (ids 2 to 46) + 18 (ids 1000 to 1017) = 64, so a change to either id range must change this
  // number too.
  size_t count;
  // Both ends belong to the range, and the tests expect every id between them to be present. The
  // root, id 0, lies outside the range and is added separately.
  int32_t firstId, lastId;  // schema positions
  // Templates run from 1000 to this id without a gap. It must also equal the highest slot that
  // some child list uses, which ChildListsAlternateSlotsAndPositions checks.
  int32_t lastTemplate;
  const wchar_t* rootElement;
  const wchar_t* rootLabel;
  // The exact set of mandatory ids, root included. A position that becomes mandatory without being
  // named here fails the test just as a missing one does.
  std::set<int32_t> required;
  // Ids whose m_bHasValues is false. An empty set states that each record of the tree has values.
  std::set<int32_t> withoutValues;
  // Ids whose child list stops at a schema position and has no closing slot. Only equity position
  // 28 is named, with the list 1002, 29, 1003, 30.
  std::set<int32_t> listsEndingWithPosition;
};

// The vector is a function-local static, so it is built on first use and is ready whenever the
// suite instantiation asks for it, whatever the order of static initialisation.
const std::vector<AmountTree>& AmountTrees() {
  // clang-format off
  static const std::vector<AmountTree> trees = {
      {"RZiSKalk", RZiSKalkJednostkaInna12, TabelaRZiSKalkJednostkaInna12, 64, 2, 46, 1017,
       L"RZiSKalk", L"RZiSKalk", {0, 43, 46}, {}, {}},
      {"RZiSPor", RZiSPorJednostkaInna12, TabelaRZiSPorJednostkaInna12, 67, 48, 98, 1014,
       L"RZiSPor", L"RZiSPor", {0, 95, 98}, {}, {}},
      {"ZestZmian", ZestZmianWKapitaleJednostkaInna12, TabelaZestZmianWKapitaleJednostkaInna12, 66, 1, 55, 1009,
       L"jin:ZestZmianWKapitaleJednostkaInna", L"Zestawienie zmian w kapitale (funduszu) własnym jednostki innej",
       {0, 1, 54, 55}, {}, {28}},
      {"PrzeplywyBezp", PrzeplywyBezpJednostkaInna12, TabelaPrzeplywyBezpJednostkaInna12, 70, 2, 58, 1011,
       L"jin:PrzeplywyBezp", L"Rachunek przepływów pieniężnych (metoda bezpośrednia)", {0, 56, 57}, {2, 13, 36}, {}},
      {"PrzeplywyPosr", PrzeplywyPosrJednostkaInna12, TabelaPrzeplywyPosrJednostkaInna12, 74, 60, 119, 1012,
       L"jin:PrzeplywyPosr", L"Rachunek przepływów pieniężnych (metoda pośrednia)", {0, 117, 118}, {60, 74, 97}, {}},
  };
  // clang-format on
  return trees;
}

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of AmountTree. Without it, a parameter would be printed as a dump of its raw bytes.
void PrintTo(const AmountTree& t, std::ostream* os) { *os << t.name; }

// The fixture holds no state of its own; each test reads its tree description through GetParam().
class InnaAmountTree12 : public ::testing::TestWithParam<AmountTree> {};

// Builds the complete id sequence from the bounds in the parameter and compares it with the stored
// one, then checks that child lists refer only to ids that exist. The size is asserted first, so a
// wrong count is reported before the long sequence comparison.
TEST_P(InnaAmountTree12, OrderIdsAndLinks) {
  const AmountTree& t = GetParam();
  const auto& tree = t.tree();
  ASSERT_EQ(tree.size(), t.count);

  // Root, schema positions ascending, templates ascending: ids unique by construction of the expectation.
  Ids expected{0};
  // For RZiSPor the expectation becomes 0, then 48 to 98, then 1000 to 1014, which is 67 ids.
  // Inserting a position in the middle of the tree means renumbering or widening these bounds.
  for (int32_t id : Range(t.firstId, t.lastId)) expected.push_back(id);
  for (int32_t id : Range(1000, t.lastTemplate)) expected.push_back(id);
  EXPECT_EQ(IdsOf(tree), expected);

  // A set gives a quick membership test for the child references below. It is built from the
  // expected ids, not from the tree, so a stray record cannot make a bad reference look valid.
  std::set<int32_t> present(expected.begin(), expected.end());
  for (const auto& p : tree)
    for (int32_t c : p.m_children) {
      EXPECT_TRUE(present.count(c)) << t.name << ": " << p.m_nId << " names missing child " << c;
      // Template 1000 may list itself, but the root must not appear in a child list: that would
      // make the whole tree its own descendant.
      EXPECT_NE(c, 0) << t.name << ": the root is named in the list of " << p.m_nId;
    }

  // The table pairs the tree with the version's amount column set (by address, not by copy).
  EXPECT_EQ(&t.table().m_positions, &tree);
  // Comparing addresses is stricter than comparing contents: a table holding an equal but separate
  // column vector would fail here.
  EXPECT_EQ(&t.table().m_columns, &KolumnyKwot12());
}

// Splits the records at id 1000. Schema positions must carry the plain flags, while templates must
// all share one set of field values and differ only in id and element name.
TEST_P(InnaAmountTree12, FieldsOfPositionsAndTemplates) {
  const AmountTree& t = GetParam();
  const auto& tree = t.tree();
  // Guards the tree[0] accesses below, which would be undefined behaviour on an empty vector.
  ASSERT_FALSE(tree.empty());
  EXPECT_EQ(tree[0].m_strElement, t.rootElement);
  EXPECT_EQ(tree[0].m_strLabel, t.rootLabel);

  EXPECT_EQ(Where(tree, [](const XmlDefPozycja& p) { return p.m_bMandatory; }), t.required);
  EXPECT_EQ(Where(tree, [](const XmlDefPozycja& p) { return !p.m_bHasValues; }), t.withoutValues);

  for (const auto& p : tree) {
    SCOPED_TRACE(std::string(t.name) + " id " + std::to_string(p.m_nId));
    EXPECT_EQ(p.m_nValueCellKind, VT_NULL);
    // 255 has the low eight bits set, so the mask restricts none of the columns with index 0 to 7.
    // The income-tax tree below uses much narrower masks.
    EXPECT_EQ(p.m_nEditableColumns, 255u);
    if (p.m_nId < 1000) {
      EXPECT_FALSE(p.m_bUserPosition);
      EXPECT_FALSE(p.m_bNestedValues);
      // The root is exempt because two of the trees, RZiSKalk and RZiSPor, have a root element
      // without a prefix.
      if (p.m_nId != 0) {
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test that does not scan the rest of the string.
        EXPECT_EQ(p.m_strElement.rfind(L"jin:", 0), 0u);
      }
      continue;
    }
    EXPECT_EQ(p.m_strLabel, L"Pozycja użytkownika");
    EXPECT_FALSE(p.m_bMandatory);
    // Each template, 1000 included, lists 1000 as its only child. That self-reference is what lets
    // user positions nest to any depth with a finite set of records.
    EXPECT_EQ(p.m_children, Ids{1000});
    EXPECT_TRUE(p.m_bUserPosition);
    EXPECT_TRUE(p.m_bNestedValues);
    EXPECT_TRUE(p.m_bHasValues);
    // Slot names count from 1 while slot ids count from 1002, hence the subtraction of 1001: id
    // 1002 gives the suffix 1 and id 1017 gives 16. Ids 1000 and 1001 have names of their own
    // without a number.
    const std::wstring element = p.m_nId == 1000   ? L"dtsf:Podpozycja"
                                 : p.m_nId == 1001 ? L"dtsf:PozycjaUszczegolawiajaca"
                                                   : L"jin:PozycjaUszczegolawiajaca_" + std::to_wstring(p.m_nId - 1001);
    EXPECT_EQ(p.m_strElement, element);
  }
}

// A leaf lists only 1001; a list with schema children begins with slot 1002, alternates slots with
// positions, numbers its slots without a gap and ends with a slot (unless the tree names the exception).
TEST_P(InnaAmountTree12, ChildListsAlternateSlotsAndPositions) {
  const AmountTree& t = GetParam();
  // Collects the highest slot over all lists of the tree, because the longest list need not be the
  // root's. In PrzeplywyPosr the root stops at 1009, while position 62 reaches 1012.
  int32_t highestSlot = 0;
  for (const auto& p : t.tree()) {
    // Templates and leaves have fixed lists, so only the root and the inner positions follow the
    // alternating pattern checked below.
    if (p.m_nId >= 1000 || p.m_children == Ids{1001}) continue;
    SCOPED_TRACE(std::string(t.name) + " id " + std::to_string(p.m_nId));
    const Ids& c = p.m_children;
    // The shortest valid list is one slot followed by one position. The assertion also makes sure
    // that c.back() below has an element to read.
    ASSERT_GE(c.size(), 2u);
    // Slot numbering restarts at 1002 in every list, so the same slot ids recur throughout the
    // tree. The root of ZestZmian, for instance, has 1002, 1, 1003, 4, 1004, 54, 1005, 55, 1006:
    // slots at even indexes, positions at odd ones.
    int32_t nextSlot = 1002;
    for (size_t i = 0; i < c.size(); ++i) {
      if (i % 2 == 0) {
        EXPECT_EQ(c[i], nextSlot++);
        highestSlot = std::max(highestSlot, c[i]);
      } else {
        EXPECT_LT(c[i], 1000);
      }
    }
    // The two sides must agree both ways: an unnamed list that ends with a position fails, and so
    // does a named one that ends with a slot.
    EXPECT_EQ(c.back() < 1000, t.listsEndingWithPosition.count(p.m_nId) == 1);
  }
  // Ties the lists to the records: the last template must be used by some list, so adding a child
  // to the longest list requires adding one template as well.
  EXPECT_EQ(highestSlot, t.lastTemplate);
}

// The last argument names each case after its tree, giving names such as OrderIdsAndLinks/RZiSKalk
// instead of a bare index. GoogleTest requires these names to be unique and to consist of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(All, InnaAmountTree12, ::testing::ValuesIn(AmountTrees()),
                         [](const auto& info) { return std::string(info.param.name); });

// Rows the trees are known by: id, element, required, children, label.
struct TellingRow {
  // Each row carries its own accessor, so a single list can mix rows from all five trees.
  const std::vector<XmlDefPozycja>& (*tree)();
  int32_t id;
  const wchar_t* element;
  bool required;
  // The full child list in order, slots included, since it is compared as a whole.
  Ids children;
  const wchar_t* label;
};

// Fixes what the parameterised tests cannot see: labels, and which position stands in which list.
// Swapping two positions inside a list would still pass the alternation test, but fails here if
// the parent is one of these rows.
TEST(InnaTrees12, TellingRows) {
  // clang-format off
  const std::vector<TellingRow> rows = {
      {RZiSKalkJednostkaInna12, 0, L"RZiSKalk", true,
       {1002, 2, 1003, 6, 1004, 10, 1005, 11, 1006, 12, 1007, 13, 1008, 14, 1009, 19,
        1010, 23, 1011, 24, 1012, 36, 1013, 43, 1014, 44, 1015, 45, 1016, 46, 1017}, L"RZiSKalk"},
      {RZiSKalkJednostkaInna12, 2, L"jin:A", false, {1002, 3, 1003, 4, 1004, 5, 1005},
       L"Przychody netto ze sprzedaży produktów, towarów i materiałów, w tym:"},
      {RZiSKalkJednostkaInna12, 3, L"jin:A_J", false, {1001}, L"– od jednostek powiązanych"},
      {RZiSKalkJednostkaInna12, 10, L"jin:C", false, {1001}, L"Zysk (strata) brutto ze sprzedaży (A–B)"},
      {RZiSKalkJednostkaInna12, 25, L"jin:J_I", false, {1002, 26, 1003, 28, 1004},
       L"Dywidendy i udziały w zyskach, w tym:"},
      {RZiSKalkJednostkaInna12, 43, L"jin:L", true, {1001}, L"Zysk (strata) brutto (I+J–K)"},
      {RZiSKalkJednostkaInna12, 46, L"jin:O", true, {1001}, L"Zysk (strata) netto (L–M–N)"},
      {RZiSPorJednostkaInna12, 0, L"RZiSPor", true,
       {1002, 48, 1003, 54, 1004, 65, 1005, 66, 1006, 71, 1007, 75, 1008, 76, 1009, 88,
        1010, 95, 1011, 96, 1012, 97, 1013, 98, 1014}, L"RZiSPor"},
      {RZiSPorJednostkaInna12, 54, L"jin:B", false,
       {1002, 55, 1003, 56, 1004, 57, 1005, 58, 1006, 60, 1007, 61, 1008, 63, 1009, 64, 1010},
       L"Koszty działalności operacyjnej"},
      {RZiSPorJednostkaInna12, 95, L"jin:I", true, {1001}, L"Zysk (strata) brutto (F+G–H)"},
      {RZiSPorJednostkaInna12, 98, L"jin:L", true, {1001}, L"Zysk (strata) netto (I–J–K)"},
      {ZestZmianWKapitaleJednostkaInna12, 0, L"jin:ZestZmianWKapitaleJednostkaInna", true,
       {1002, 1, 1003, 4, 1004, 54, 1005, 55, 1006},
       L"Zestawienie zmian w kapitale (funduszu) własnym jednostki innej"},
      {ZestZmianWKapitaleJednostkaInna12, 1, L"jin:I", true, {1002, 2, 1003, 3, 1004},
       L"Kapitał (fundusz) własny na początek okresu (BO)"},
      {ZestZmianWKapitaleJednostkaInna12, 2, L"jin:I_1", false, {1001},
       L"– zmiany przyjętych zasad (polityki) rachunkowości"},
      {ZestZmianWKapitaleJednostkaInna12, 4, L"jin:IA", false,
       {1002, 5, 1003, 12, 1004, 21, 1005, 27, 1006, 32, 1007, 50, 1008},
       L"Kapitał (fundusz) własny na początek okresu (BO), po korektach"},
      {ZestZmianWKapitaleJednostkaInna12, 23, L"jin:IA_3_1_A", false, {1001}, L"zwiększenie (z tytułu)"},
      {ZestZmianWKapitaleJednostkaInna12, 24, L"jin:IA_3_1_B", false, {1002, 25, 1003}, L"zmniejszenie (z tytułu)"},
      {ZestZmianWKapitaleJednostkaInna12, 28, L"jin:IA_4_1", false, {1002, 29, 1003, 30},
       L"Zmiany pozostałych kapitałów (funduszy) rezerwowych"},
      {ZestZmianWKapitaleJednostkaInna12, 32, L"jin:IA_5", false,
       {1002, 33, 1003, 36, 1004, 40, 1005, 41, 1006, 44, 1007, 48, 1008, 49, 1009},
       L"Zysk (strata) z lat ubiegłych na początek okresu"},
      {ZestZmianWKapitaleJednostkaInna12, 54, L"jin:II", true, {1001},
       L"Kapitał (fundusz) własny na koniec okresu (BZ)"},
      {ZestZmianWKapitaleJednostkaInna12, 55, L"jin:III", true, {1001},
       L"Kapitał (fundusz) własny, po uwzględnieniu proponowanego podziału zysku (pokrycia straty)"},
      {PrzeplywyBezpJednostkaInna12, 0, L"jin:PrzeplywyBezp", true,
       {1002, 2, 1003, 13, 1004, 36, 1005, 53, 1006, 54, 1007, 56, 1008, 57, 1009},
       L"Rachunek przepływów pieniężnych (metoda bezpośrednia)"},
      {PrzeplywyBezpJednostkaInna12, 2, L"jin:A", false, {1002, 3, 1003, 6, 1004, 12, 1005},
       L"Przepływy środków pieniężnych z działalności operacyjnej"},
      {PrzeplywyBezpJednostkaInna12, 3, L"jin:A_I", false, {1002, 4, 1003, 5, 1004}, L"Wpływy"},
      {PrzeplywyBezpJednostkaInna12, 4, L"jin:A_I_1", false, {1001}, L"Sprzedaż"},
      {PrzeplywyBezpJednostkaInna12, 53, L"jin:D", false, {1001},
       L"Przepływy pieniężne netto, razem (A.III±B.III±C.III)"},
      {PrzeplywyBezpJednostkaInna12, 56, L"jin:F", true, {1001}, L"Środki pieniężne na początek okresu"},
      {PrzeplywyBezpJednostkaInna12, 57, L"jin:G", true, {1002, 58, 1003},
       L"Środki pieniężne na koniec okresu (F±D), w tym:"},
      {PrzeplywyPosrJednostkaInna12, 0, L"jin:PrzeplywyPosr", true,
       {1002, 60, 1003, 74, 1004, 97, 1005, 114, 1006, 115, 1007, 117, 1008, 118, 1009},
       L"Rachunek przepływów pieniężnych (metoda pośrednia)"},
      {PrzeplywyPosrJednostkaInna12, 62, L"jin:A_II", false,
       {1002, 63, 1003, 64, 1004, 65, 1005, 66, 1006, 67, 1007, 68, 1008, 69, 1009, 70, 1010, 71, 1011, 72, 1012},
       L"Korekty razem"},
      {PrzeplywyPosrJednostkaInna12, 114, L"jin:D", false, {1001},
       L"Przepływy pieniężne netto razem (A.III±B.III±C.III)"},
  };
  // clang-format on
  for (const auto& r : rows) {
    const XmlDefPozycja* p = FindPozycja(r.tree(), r.id);
    // The id is streamed here because the trace below is not yet active. A missing row ends the
    // whole test, since the checks that follow dereference the pointer.
    ASSERT_NE(p, nullptr) << r.id;
    SCOPED_TRACE(std::to_string(r.id));
    EXPECT_EQ(p->m_strElement, r.element);
    EXPECT_EQ(p->m_bMandatory, r.required);
    EXPECT_EQ(p->m_children, r.children);
    EXPECT_EQ(p->m_strLabel, r.label);
  }
}

// "2 A, 3 A_J, ..." -> the elements of those ids must be "jin:A", "jin:A_J", ...
void ExpectElements(const std::vector<XmlDefPozycja>& tree, const std::string& listing) {
  // The listing is split at commas, and stream extraction then skips the blank left in front of
  // each item. The item " 3 A_J" therefore yields id 3 and name A_J, which must match the element
  // jin:A_J.
  std::istringstream in(listing);
  std::string item;
  size_t n = 0;
  while (std::getline(in, item, ',')) {
    std::istringstream pair(item);
    int32_t id = 0;
    std::string name;
    pair >> id >> name;
    const XmlDefPozycja* p = FindPozycja(tree, id);
    // A fatal assertion in a helper returns only from the helper, so the calling test goes on with
    // its next listing.
    ASSERT_NE(p, nullptr) << id;
    // The name is widened character by character, which is correct only while the listings stay
    // within ASCII.
    EXPECT_EQ(p->m_strElement, L"jin:" + std::wstring(name.begin(), name.end())) << id;
    // Counts the listed items so that the final comparison notices a schema position that exists
    // in the tree but was left out of the listing.
    ++n;
  }
  // Every schema position is listed: the listing plus the root and the templates make the whole tree.
  EXPECT_EQ(n, static_cast<size_t>(std::count_if(
                   tree.begin(), tree.end(), [](const XmlDefPozycja& p) { return p.m_nId > 0 && p.m_nId < 1000; })));
}

// Adjacent string literals are joined with nothing in between, so each chunk that has a successor
// must end with a comma; otherwise two entries would merge into one item.
TEST(InnaTrees12, IdsAndElementsOfEverySchemaPosition) {
  ExpectElements(RZiSKalkJednostkaInna12(),
                 "2 A, 3 A_J, 4 A_I, 5 A_II, 6 B, 7 B_J, 8 B_I, 9 B_II, 10 C, 11 D, 12 E, 13 F, 14 G, 15 G_I, 16 G_II, "
                 "17 G_III, 18 G_IV, 19 H, 20 H_I, 21 H_II, 22 H_III, 23 I, 24 J, 25 J_I, 26 J_I_A, 27 J_I_A_1, "
                 "28 J_I_B, 29 J_I_B_1, 30 J_II, 31 J_II_J, 32 J_III, 33 J_III_J, 34 J_IV, 35 J_V, 36 K, 37 K_I, "
                 "38 K_I_J, 39 K_II, 40 K_II_J, 41 K_III, 42 K_IV, 43 L, 44 M, 45 N, 46 O");
  ExpectElements(RZiSPorJednostkaInna12(),
                 "48 A, 49 A_J, 50 A_I, 51 A_II, 52 A_III, 53 A_IV, 54 B, 55 B_I, 56 B_II, 57 B_III, 58 B_IV, "
                 "59 B_IV_1, 60 B_V, 61 B_VI, 62 B_VI_1, 63 B_VII, 64 B_VIII, 65 C, 66 D, 67 D_I, 68 D_II, 69 D_III, "
                 "70 D_IV, 71 E, 72 E_I, 73 E_II, 74 E_III, 75 F, 76 G, 77 G_I, 78 G_I_A, 79 G_I_A_1, 80 G_I_B, "
                 "81 G_I_B_1, 82 G_II, 83 G_II_J, 84 G_III, 85 G_III_J, 86 G_IV, 87 G_V, 88 H, 89 H_I, 90 H_I_J, "
                 "91 H_II, 92 H_II_J, 93 H_III, 94 H_IV, 95 I, 96 J, 97 K, 98 L");
  ExpectElements(
      ZestZmianWKapitaleJednostkaInna12(),
      "1 I, 2 I_1, 3 I_2, 4 IA, 5 IA_1, 6 IA_1_1, 7 IA_1_1_A, 8 IA_1_1_A_1, 9 IA_1_1_B, 10 IA_1_1_B_1, "
      "11 IA_1_2, 12 IA_2, 13 IA_2_1, 14 IA_2_1_A, 15 IA_2_1_A_1, 16 IA_2_1_A_2, 17 IA_2_1_A_3, 18 IA_2_1_B, "
      "19 IA_2_1_B_1, 20 IA_2_2, 21 IA_3, 22 IA_3_1, 23 IA_3_1_A, 24 IA_3_1_B, 25 IA_3_1_B_1, 26 IA_3_2, "
      "27 IA_4, 28 IA_4_1, 29 IA_4_1_A, 30 IA_4_1_B, 31 IA_4_2, 32 IA_5, 33 IA_5_1, 34 IA_5_1_1, "
      "35 IA_5_1_2, 36 IA_5_2, 37 IA_5_2_A, 38 IA_5_2_A_1, 39 IA_5_2_B, 40 IA_5_3, 41 IA_5_4, 42 IA_5_4_1, "
      "43 IA_5_4_2, 44 IA_5_5, 45 IA_5_5_A, 46 IA_5_5_A_1, 47 IA_5_5_B, 48 IA_5_6, 49 IA_5_7, "
      "50 IA_6, 51 IA_6_A, 52 IA_6_B, 53 IA_6_C, 54 II, 55 III");
}

// Pins which equity positions have schema children: 23 of the 55, the other 32 being leaves that
// list only 1001. The split cannot be read off the labels: 23 and 24 are the matching increase and
// decrease rows, yet only 24 has a child.
TEST(InnaTrees12, InnerPositionsOfEquity) {
  std::set<int32_t> inner;
  for (const auto& p : ZestZmianWKapitaleJednostkaInna12())
    if (p.m_nId > 0 && p.m_nId < 1000 && p.m_children != Ids{1001}) inner.insert(p.m_nId);
  EXPECT_EQ(inner,
            (std::set<int32_t>{1, 4, 5, 6, 7, 9, 12, 13, 14, 18, 21, 22, 24, 27, 28, 32, 33, 36, 37, 41, 44, 45, 50}));
}

// Ids that readers look up by number: the last slot of a root, and the gaps the numbering leaves.
TEST(InnaTrees12, LookupsAtTheEdges) {
  const XmlDefPozycja* slot16 = FindPozycja(RZiSKalkJednostkaInna12(), 1017);
  ASSERT_NE(slot16, nullptr);
  EXPECT_EQ(slot16->m_strElement, L"jin:PozycjaUszczegolawiajaca_16");
  // Ties the slot found by number to its use: the root's list really ends with the last template
  // of this tree.
  EXPECT_EQ(RZiSKalkJednostkaInna12()[0].m_children.back(), 1017);
  // Slots 1015 to 1017 exist in the RZiSKalk tree but not here, where templates stop at 1014. Ids
  // 1 and 47 belong to neither variant, because one covers 2 to 46 and the other 48 to 98.
  for (int32_t id : {1015, 1016, 1017, 1, 47}) EXPECT_EQ(FindPozycja(RZiSPorJednostkaInna12(), id), nullptr) << id;
  for (int32_t id : {1, 47}) EXPECT_EQ(FindPozycja(RZiSKalkJednostkaInna12(), id), nullptr) << id;
  // 1010 is the first id past the last equity template, 1009.
  EXPECT_EQ(FindPozycja(ZestZmianWKapitaleJednostkaInna12(), 1010), nullptr);
  // 59 is the gap between the two cash-flow trees: the direct one ends at 58 and the indirect one
  // starts at 60.
  EXPECT_EQ(FindPozycja(PrzeplywyBezpJednostkaInna12(), 59), nullptr);
  EXPECT_EQ(FindPozycja(PrzeplywyPosrJednostkaInna12(), 59), nullptr);
  const XmlDefPozycja* slot11 = FindPozycja(PrzeplywyPosrJednostkaInna12(), 1012);
  ASSERT_NE(slot11, nullptr);
  EXPECT_EQ(slot11->m_strElement, L"jin:PozycjaUszczegolawiajaca_11");
}

// ---- Node lists of the element types ----

void ExpectNode(const XmlDef& d, int32_t level, int32_t page, int32_t control, int32_t source, const wchar_t* element,
                const XmlDefTabela* table) {
  // Several tests share this helper, so the trace names the node a failure belongs to. Copying
  // wide characters into a narrow string suits the ASCII element names used here.
  SCOPED_TRACE(std::string(d.m_strElement.begin(), d.m_strElement.end()));
  EXPECT_EQ(d.m_nLevel, level);
  EXPECT_EQ(d.m_nPageId, page);
  EXPECT_EQ(d.m_nControlId, control);
  EXPECT_EQ(d.m_nCondControlId, 0);
  EXPECT_EQ(d.m_vt, VT_NULL);
  EXPECT_EQ(d.m_nSource, source);
  EXPECT_EQ(d.m_strElement, element);
  EXPECT_TRUE(d.m_bRequired);
  // Compares pointers, so a grid node must refer to the shared table object itself. A node without
  // a grid is expected to hold null.
  EXPECT_EQ(d.m_pTable, table);
  EXPECT_TRUE(d.m_strHostField.empty());
  EXPECT_TRUE(d.m_strQuery.empty());
  EXPECT_TRUE(d.m_strKeyColumn.empty());
  EXPECT_TRUE(d.m_strDisplayColumn.empty());
}

// The two profit-and-loss variants share one top element, as do the two cash-flow variants; only
// the second node and its table tell them apart.
TEST(InnaNodeLists12, GridNodesPointToTheirTables) {
  struct Case {
    const std::vector<XmlDef>& (*nodes)();
    const wchar_t* top;
    const wchar_t* grid;
    const XmlDefTabela& (*table)();
  };
  for (const Case& c : {Case{RootRZiSKalkJednostkaInna12, L"tns:RZiS", L"jin:RZiSKalk", TabelaRZiSKalkJednostkaInna12},
                        Case{RootRZiSPorJednostkaInna12, L"tns:RZiS", L"jin:RZiSPor", TabelaRZiSPorJednostkaInna12},
                        Case{RootPrzeplywyBezpJednostkaInna12, L"tns:RachPrzeplywow", L"jin:PrzeplywyBezp",
                             TabelaPrzeplywyBezpJednostkaInna12},
                        Case{RootPrzeplywyPosrJednostkaInna12, L"tns:RachPrzeplywow", L"jin:PrzeplywyPosr",
                             TabelaPrzeplywyPosrJednostkaInna12}}) {
    const auto& nodes = c.nodes();
    // Asserted before nodes[0] and nodes[1] are read. A mismatch ends the test, so the remaining
    // cases are not run.
    ASSERT_EQ(nodes.size(), 2u);
    // The first node only opens the enclosing element: it has no page, control or table. The
    // second, one level deeper, is the one bound to a page and to the amounts table.
    ExpectNode(nodes[0], 1, 0, 0, ESF_SRC_TYPED, c.top, nullptr);
    ExpectNode(nodes[1], 2, 26237, 26001, ESF_SRC_AMOUNTS, c.grid, &c.table());
    for (const auto& n : nodes) EXPECT_TRUE(n.m_strMessage.empty());
  }
  // The equity part's element is itself the grid.
  const auto& equity = RootZestZmianWKapitaleJednostkaInna12();
  // With no wrapper node, the grid sits at level 1 here instead of level 2.
  ASSERT_EQ(equity.size(), 1u);
  ExpectNode(equity[0], 1, 26237, 26001, ESF_SRC_AMOUNTS, L"tns:ZestZmianWKapitale",
             &TabelaZestZmianWKapitaleJednostkaInna12());
}

// One level 1 element holds two level 2 grids, the attachments and the income tax, and each grid
// has its own page and source kind.
TEST(InnaNodeLists12, AdditionalInformation) {
  const auto& nodes = DodatkoweInformacjeJednostkaInna12();
  ASSERT_EQ(nodes.size(), 3u);
  ExpectNode(nodes[0], 1, 0, 0, ESF_SRC_TYPED, L"tns:DodatkoweInformacjeIObjasnieniaJednostkaInna", nullptr);
  // The attachment list keeps the 1-0E pair; the income tax has its 1-2 pair.
  ExpectNode(nodes[1], 2, 26243, 26001, ESF_SRC_ITEMS, L"tns:DodatkoweInformacjeIObjasnienia", &TabelaZalacznikow());
  ExpectNode(nodes[2], 2, 26237, 26001, ESF_SRC_AMOUNTS, L"tns:InformacjaDodatkowaDotyczacaPodatkuDochodowego",
             &TabelaPodatkuDochodowego12());
  // Only the attachment node carries a message; the two checks below make sure its neighbours have
  // none.
  EXPECT_EQ(nodes[1].m_strMessage,
            "Według wytycznych Ministerstwa Finansów Dodatkowe informacje muszą zawierać co najmniej jeden załącznik.");
  EXPECT_TRUE(nodes[0].m_strMessage.empty());
  EXPECT_TRUE(nodes[2].m_strMessage.empty());
  EXPECT_EQ(&TabelaPodatkuDochodowego12().m_positions, &PodatekDochodowy12());
  EXPECT_EQ(&TabelaPodatkuDochodowego12().m_columns, &KolumnyPodatkuDochodowego12());
}

// ---- Column sets ----

struct Column {
  int32_t type;
  const wchar_t* caption;
  const wchar_t* element;
  // Differs from the element for the income-tax amounts: the element is dtsf:KwotaA, while the
  // path also names the enclosing dtsf:Kwota.
  const wchar_t* path;
  bool required;
  // False marks a column that exists in the grid but not in the XML; among the expected sets only
  // Path of the attachments is like that.
  bool inXml;
};

// Columns are compared index by index, so their order is part of the contract. It matters beyond
// display, because the m_nEditableColumns masks in the income-tax tree address columns by
// position.
void ExpectColumns(const std::vector<XmlDefKolumna>& set, const std::vector<Column>& expected) {
  // Equal sizes are asserted first, since the loop uses one index for both vectors.
  ASSERT_EQ(set.size(), expected.size());
  for (size_t i = 0; i < set.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(set[i].m_nType, expected[i].type);
    EXPECT_EQ(set[i].m_strCaption, expected[i].caption);
    EXPECT_EQ(set[i].m_strElement, expected[i].element);
    EXPECT_EQ(set[i].m_strPath, expected[i].path);
    EXPECT_TRUE(set[i].m_strSourceColumn.empty());
    EXPECT_EQ(set[i].m_bRequired, expected[i].required);
    EXPECT_EQ(set[i].m_bInXml, expected[i].inXml);
  }
}

TEST(InnaColumns12, AttachmentsEqualTheOnesOf10E) {
  const std::vector<Column> expected = {
      {ESF_COL_TEXT, L"Opis", L"dtsf:Opis", L"dtsf:Opis", true, true},
      {ESF_COL_TEXT, L"Nazwa pliku", L"dtsf:Plik.dtsf:Nazwa", L"dtsf:Plik.dtsf:Nazwa", false, true},
      {ESF_COL_FILE, L"Zawartość pliku", L"dtsf:Plik.dtsf:Zawartosc", L"dtsf:Plik.dtsf:Zawartosc", false, true},
      {ESF_COL_TEXT, L"Path", L"Path", L"Path", false, false},
  };
  ExpectColumns(KolumnyZalacznikow12(), expected);
  ExpectColumns(KolumnyZalacznikow(), expected);
  // The two sets have equal contents but must be separate objects, so identical expectations do
  // not mean that one accessor forwards to the other.
  EXPECT_NE(&KolumnyZalacznikow12(), &KolumnyZalacznikow());
}

// The order here gives the mask bits of the next test their meaning: title is bit 0, tag bit 1,
// value bit 2, the three amounts bits 3 to 5 and the four legal-basis columns bits 6 to 9.
TEST(InnaColumns12, IncomeTax) {
  ExpectColumns(
      KolumnyPodatkuDochodowego12(),
      {
          {ESF_COL_TITLE, L"Tytuł", L"dtsf:NazwaPozycji", L"dtsf:NazwaPozycji", true, true},
          {ESF_COL_TAG, L"Tag", L"Tag", L"Tag", true, true},
          {ESF_COL_VALUE, L"Wartość", L"Value", L"Value", true, true},
          {ESF_COL_AMOUNT, L"Wartość łączna", L"dtsf:KwotaA", L"dtsf:Kwota.dtsf:KwotaA", true, true},
          {ESF_COL_AMOUNT, L"z zysków kapitałowych", L"dtsf:KwotaB", L"dtsf:Kwota.dtsf:KwotaB", false, true},
          {ESF_COL_AMOUNT, L"z innych źródeł przychodów", L"dtsf:KwotaC", L"dtsf:Kwota.dtsf:KwotaC", false, true},
          {ESF_COL_TEXT, L"Artykuł - podstawa prawna", L"dtsf:PodstawaPrawna.dtsf:Art", L"dtsf:PodstawaPrawna.dtsf:Art",
           true, true},
          {ESF_COL_TEXT, L"Ustęp - podstawa prawna", L"dtsf:PodstawaPrawna.dtsf:Ust", L"dtsf:PodstawaPrawna.dtsf:Ust",
           false, true},
          {ESF_COL_TEXT, L"Punkt - podstawa prawna", L"dtsf:PodstawaPrawna.dtsf:Pkt", L"dtsf:PodstawaPrawna.dtsf:Pkt",
           false, true},
          {ESF_COL_TEXT, L"Litera - podstawa prawna", L"dtsf:PodstawaPrawna.dtsf:Lit", L"dtsf:PodstawaPrawna.dtsf:Lit",
           false, true},
      });
}

// ---- Income-tax tree: every field of every record, in stored order ----

TEST(InnaIncomeTax12, EveryRecord) {
  struct Row {
    int32_t id;
    VARTYPE vt;
    const wchar_t* label;
    const wchar_t* element;
    bool required;
    Ids children;
    // Read bit by bit against the column order: 1 is the title, 4 the single value, 56 = 8 + 16 +
    // 32 the three amounts, and 1016 = 56 + 64 + 128 + 256 + 512 the amounts plus the four
    // legal-basis columns. 0 leaves no column editable.
    uint32_t mask;
    // The path flag is compared with m_bNestedValues. It is set for the four user templates and
    // for record 18, the current-year row whose mask includes the legal basis.
    bool user, path;
  };
  // Child list shared by sections B to G and I: the amount, the user template 1018, then the
  // remainder. Section H differs, with template 1001 and no remainder. Through 1018 the current
  // year is record 18 with legal-basis columns; through 1001 it is record 19 with amounts only.
  const Ids items = {14, 1018, 15};
  // clang-format off
  const std::vector<Row> rows = {
      {0, VT_NULL, L"Root", L"Root", true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 255, false, false},
      {1, VT_NULL, L"A. Zysk (strata) brutto za dany rok", L"dtsf:P_ID_1", true, {12, 13}, 0, false, false},
      {2, VT_NULL, L"B. Przychody zwolnione z opodatkowania", L"dtsf:P_ID_2", true, items, 0, false, false},
      {3, VT_NULL, L"C. Przychody niepodlegające opodatkowaniu w roku bieżącym, w tym:", L"dtsf:P_ID_3", true, items, 0,
       false, false},
      {4, VT_NULL,
       L"D. Przychody podlegające opodatkowaniu w roku bieżącym, ujęte w księgach rachunkowych lat ubiegłych w tym:",
       L"dtsf:P_ID_4", true, items, 0, false, false},
      {5, VT_NULL, L"E. Koszty niestanowiące kosztów uzyskania przychodów ", L"dtsf:P_ID_5", true, items, 0, false,
       false},
      {6, VT_NULL, L"F. Koszty nieuznawane za koszty uzyskania przychodów w bieżącym roku, w tym:", L"dtsf:P_ID_6",
       true, items, 0, false, false},
      {7, VT_NULL,
       L"G. Koszty uznawane za koszty uzyskania przychodów w roku bieżącym ujęte w księgach lat ubiegłych, w tym:",
       L"dtsf:P_ID_7", true, items, 0, false, false},
      {8, VT_NULL, L"H. Strata z lat ubiegłych, w tym:", L"dtsf:P_ID_8", true, {14, 1001}, 0, false, false},
      {9, VT_NULL, L"I. Inne zmiany podstawy opodatkowania, w tym:", L"dtsf:P_ID_9", true, items, 0, false, false},
      {10, VT_NULL, L"J. Podstawa opodatkowania podatkiem dochodowym", L"dtsf:P_ID_10", true, {12, 13}, 0, false,
       false},
      {11, VT_NULL, L"K. Podatek dochodowy", L"dtsf:P_ID_11", true, {12, 13}, 0, false, false},
      {12, VT_CY, L"Rok bieżący", L"dtsf:RB", true, {}, 4, false, false},
      {13, VT_CY, L"Rok poprzedni", L"dtsf:RP", false, {}, 4, false, false},
      {14, VT_NULL, L"Kwota", L"dtsf:Kwota", true, {16, 17}, 0, false, false},
      {15, VT_NULL, L"Pozostale", L"dtsf:Pozostale", false, {16, 17}, 0, false, false},
      {16, VT_NULL, L"Rok bieżący", L"dtsf:RB", true, {}, 56, false, false},
      {17, VT_NULL, L"Rok poprzedni", L"dtsf:RP", false, {}, 56, false, false},
      {18, VT_NULL, L"Rok bieżący", L"dtsf:Kwoty.dtsf:RB", true, {}, 1016, false, true},
      {19, VT_NULL, L"Rok bieżący", L"dtsf:Kwoty.dtsf:RB", true, {}, 56, false, false},
      {20, VT_NULL, L"Rok poprzedni", L"dtsf:Kwoty.dtsf:RP", false, {}, 56, false, false},
      {1000, VT_NULL, L"Pozycja użytkownika", L"dtsf:Podpozycja", false, {19, 20, 1000}, 1, true, true},
      {1019, VT_NULL, L"Pozycja użytkownika", L"dtsf:Podpozycja", false, {18, 20, 1019}, 1, true, true},
      {1001, VT_NULL, L"Pozycja użytkownika", L"dtsf:PozycjaUzytkownika", false, {19, 20, 1000}, 1, true, true},
      {1018, VT_NULL, L"Pozycja użytkownika", L"dtsf:PozycjaUzytkownika", false, {18, 20, 1019}, 1, true, true},
  };
  // clang-format on
  const auto& tree = PodatekDochodowy12();
  // Must match the number of rows above, 21 with ids 0 to 20 plus four templates, because the loop
  // indexes the tree by row number.
  ASSERT_EQ(tree.size(), 25u);
  // Records are matched by index and not looked up by id, so the stored order of the templates,
  // 1000, 1019, 1001, 1018, is fixed as well.
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto& p = tree[i];
    const auto& r = rows[i];
    SCOPED_TRACE(r.id);
    EXPECT_EQ(p.m_nId, r.id);
    EXPECT_EQ(p.m_nValueCellKind, r.vt);
    EXPECT_EQ(p.m_strLabel, r.label);
    EXPECT_EQ(p.m_strElement, r.element);
    EXPECT_EQ(p.m_bMandatory, r.required);
    EXPECT_EQ(p.m_children, r.children);
    EXPECT_EQ(p.m_nEditableColumns, r.mask);
    EXPECT_EQ(p.m_bUserPosition, r.user);
    EXPECT_EQ(p.m_bNestedValues, r.path);
    EXPECT_TRUE(p.m_bHasValues);
  }
  // No row offers the tag column.
  for (const auto& p : tree)
    if (p.m_nId != 0) {
      // Bit value 2 is column index 1, the tag. The root is left out of this check because its
      // mask of 255 includes that bit.
      EXPECT_EQ(p.m_nEditableColumns & 2u, 0u) << p.m_nId;
    }
}

// ---- Introduction ----

TEST(InnaWprowadzenie12, PagesInDialogOrder) {
  const auto& tree = WprowadzenieJednostkaInna12();
  ASSERT_EQ(tree.size(), 53u);
  // Keeps each page at its first appearance, so the result is the order in which the stored
  // records first reach the pages. Page 0 marks records without a page and is skipped.
  std::vector<int32_t> pages;
  for (const auto& d : tree)
    if (d.m_nPageId != 0 && std::find(pages.begin(), pages.end(), d.m_nPageId) == pages.end())
      pages.push_back(d.m_nPageId);
  EXPECT_EQ(pages, (std::vector<int32_t>{26260, 26245, 26238, 26239, 26241, 26261, 26252}));
  for (const auto& d : tree) EXPECT_TRUE(d.m_strMessage.empty());
  EXPECT_EQ(tree.front().m_strElement, L"tns:WprowadzenieDoSprawozdaniaFinansowego");
  EXPECT_EQ(tree.front().m_nLevel, 1);
  // The tree is stored flat, with depth given by the level. Going down more than one level at once
  // would leave a record without a parent, whereas going up may skip several levels, for example
  // from 4 to 2.
  for (size_t i = 1; i < tree.size(); ++i) EXPECT_LE(tree[i].m_nLevel, tree[i - 1].m_nLevel + 1) << i;
}

// nth counts from zero among records with the same element. The decrement runs only when the name
// matches: with nth 1 the first match compares 1 with 0 and moves on, and the second compares 0
// with 0 and is returned.
const XmlDef& Find(const std::vector<XmlDef>& tree, const wchar_t* element, int nth = 0) {
  for (const auto& d : tree)
    if (d.m_strElement == element && nth-- == 0) return d;
  // A static object, so the returned reference stays valid after the call. ADD_FAILURE does not
  // stop the test, so callers go on and check this empty record, and further failures may follow
  // the first one.
  static const XmlDef none({});
  ADD_FAILURE() << "no record";
  return none;
}

TEST(InnaWprowadzenie12, IdentificationAndStatedExceptions) {
  const auto& tree = WprowadzenieJednostkaInna12();
  const XmlDef& nip = Find(tree, L"tns:P_1D");
  EXPECT_EQ(nip.m_nLevel, 3);
  EXPECT_EQ(nip.m_nPageId, 26260);
  EXPECT_EQ(nip.m_nControlId, 7054);
  EXPECT_EQ(nip.m_nCondControlId, 0);
  EXPECT_EQ(nip.m_strHostField, L"adr_NIP");
  EXPECT_TRUE(nip.m_bRequired);
  const XmlDef& krs = Find(tree, L"tns:P_1E");
  EXPECT_EQ(krs.m_nControlId, 7055);
  EXPECT_EQ(krs.m_nCondControlId, 0);
  EXPECT_EQ(krs.m_strHostField, L"Krs");
  EXPECT_FALSE(krs.m_bRequired);
  // The 1-0E identification elements are gone.
  for (const auto& d : tree) {
    EXPECT_NE(d.m_strElement, L"dtsf:NIP");
    EXPECT_NE(d.m_strElement, L"dtsf:KRS");
    // As an exact prefix test, this rejects elements that start with etd: but not names that
    // merely contain it.
    EXPECT_EQ(d.m_strElement.rfind(L"etd:", 0), std::wstring::npos) << "address elements are dtsf in 1-2";
    EXPECT_NE(d.m_nPageId, 16548);
    EXPECT_NE(d.m_nPageId, 26242);
  }
  // P_6B is not required although the schema requires it; P_7D is optional, as 1-2 makes it.
  EXPECT_FALSE(Find(tree, L"tns:P_6B").m_bRequired);
  // The same control also governs P_6, so the group and its description are switched by one
  // condition.
  EXPECT_EQ(Find(tree, L"tns:P_6B").m_nCondControlId, 7014);
  EXPECT_FALSE(Find(tree, L"tns:P_7D").m_bRequired);
  // The four texts sit on consecutive controls, 7017 for P_7A up to 7020 for P_7D. The counter
  // advances once per element, so the order of the list matters.
  int control = 7017;
  for (const wchar_t* e : {L"tns:P_7A", L"tns:P_7B", L"tns:P_7C", L"tns:P_7D"}) {
    const XmlDef& d = Find(tree, e);
    EXPECT_EQ(d.m_nPageId, 26261);
    EXPECT_EQ(d.m_nControlId, control++);
    EXPECT_EQ(d.m_nSource, ESF_SRC_LONGTEXT);
  }
}

TEST(InnaWprowadzenie12, SourcesAndTable) {
  const auto& tree = WprowadzenieJednostkaInna12();
  // dtsf:KodKraju occurs twice. The first is a constant with no page or control, its value held in
  // m_strQuery; the second, for the foreign address, is chosen from a dictionary.
  const XmlDef& pl = Find(tree, L"dtsf:KodKraju", 0);
  EXPECT_EQ(pl.m_nSource, ESF_SRC_CONST);
  EXPECT_EQ(pl.m_strQuery, L"PL");
  EXPECT_EQ(pl.m_nPageId, 0);
  EXPECT_EQ(pl.m_nControlId, 0);
  EXPECT_TRUE(pl.m_bRequired);
  const XmlDef& foreign = Find(tree, L"dtsf:KodKraju", 1);
  EXPECT_EQ(foreign.m_nSource, ESF_SRC_DICT);
  // The %ls is part of the stored text: the query is compared unformatted, with the key and
  // display columns held in separate fields. The PKD query below names its columns directly
  // instead.
  EXPECT_EQ(foreign.m_strQuery, L"SELECT %ls FROM sl_KrajPochodzenia");
  EXPECT_EQ(foreign.m_strKeyColumn, L"krp_Id");
  EXPECT_EQ(foreign.m_strDisplayColumn, L"krp_Kod");
  // Both occurrences of the voivodeship must use the same dictionary and the same host field, so
  // the two are checked alike.
  for (int nth : {0, 1}) {
    const XmlDef& woj = Find(tree, L"dtsf:Wojewodztwo", nth);
    EXPECT_EQ(woj.m_nSource, ESF_SRC_DICT);
    EXPECT_EQ(woj.m_strQuery, L"SELECT %ls FROM sl_Wojewodztwo");
    EXPECT_EQ(woj.m_strKeyColumn, L"woj_Id");
    EXPECT_EQ(woj.m_strDisplayColumn, L"woj_Nazwa");
    EXPECT_EQ(woj.m_strHostField, L"woj_Nazwa");
  }
  const XmlDef& pkd = Find(tree, L"dtsf:KodPKD");
  EXPECT_EQ(pkd.m_nSource, ESF_SRC_PKD);
  EXPECT_EQ(pkd.m_strQuery, L"SELECT pkd_Id, pkd_Kod, pkd_Opis FROM sl_KodPKD");
  EXPECT_EQ(pkd.m_strKeyColumn, L"pkd_Kod");
  EXPECT_EQ(pkd.m_nPageId, 26245);
  EXPECT_EQ(pkd.m_nControlId, 16663);
  EXPECT_TRUE(pkd.m_bRequired);

  // Taken as the last stored record, so adding a record after P_8 breaks this test.
  const XmlDef& p8 = tree.back();
  EXPECT_EQ(p8.m_strElement, L"tns:P_8");
  EXPECT_EQ(p8.m_nSource, ESF_SRC_ITEMS);
  EXPECT_EQ(p8.m_nPageId, 26252);
  EXPECT_EQ(p8.m_nControlId, 26001);
  EXPECT_EQ(p8.m_pTable, &TabelaPozycjiUzytkownika12());
  // The exception is recognised by address, so another record with the same element name would
  // still have to have no table.
  for (const auto& d : tree)
    if (&d != &p8) {
      EXPECT_EQ(d.m_pTable, nullptr);
    }

  // Condition controls: foreign address, duration with its two radio buttons, threat description, merger.
  std::vector<std::pair<std::wstring, int32_t>> conditions;
  // Gathers each conditional record in stored order. Comparing the whole list catches a condition
  // added where none is expected as well as one that was lost.
  for (const auto& d : tree)
    if (d.m_nCondControlId) conditions.emplace_back(d.m_strElement, d.m_nCondControlId);
  EXPECT_EQ(conditions, (std::vector<std::pair<std::wstring, int32_t>>{
                            {L"dtsf:AdresPrzedsiebiorcyZagranicznego", 16620},
                            {L"tns:P_2", 7010},
                            {L"dtsf:DataDo", 7029},
                            {L"dtsf:DataDoOpis", 7030},
                            {L"tns:P_5C", 7048},
                            {L"tns:P_6", 7014},
                            {L"tns:P_6B", 7014},
                        }));
  // Host fields, in stored order.
  std::vector<std::wstring> fields;
  // Repeats are kept on purpose: voivodeship, county, commune and town each occur twice, first in
  // the shorter place block and then in the full address, so a set would hide a lost binding.
  for (const auto& d : tree)
    if (!d.m_strHostField.empty()) fields.push_back(d.m_strHostField);
  EXPECT_EQ(fields, (std::vector<std::wstring>{
                        L"adr_NazwaPelna", L"woj_Nazwa", L"gm_Powiat", L"gm_Nazwa", L"adr_Miejscowosc", L"woj_Nazwa",
                        L"gm_Powiat", L"gm_Nazwa", L"adr_Ulica", L"adr_NrDomu", L"adr_NrLokalu", L"adr_Miejscowosc",
                        L"adr_Kod", L"adr_Poczta", L"adr_NIP", L"Krs", L"sfn_OkresOd", L"sfn_OkresDo"}));
}

}  // namespace
