// The conventions every amount tree of every kind follows: stored order, ids, flags, user-row definitions,
// and children lists that a depth-first walk reads in ascending position id.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "definitions/inna/inna.h"
#include "definitions/mikro_op/mikro_op.h"
#include "definitions/pozycje.h"

namespace {

struct TreeCase {
  const char* name;
  const std::vector<XmlDefPozycja>& (*tree)();
  size_t records;
  int32_t firstPosition;  // smallest position id after the root
  int32_t lastPosition;
  int32_t lastUserRow;
  std::set<int32_t> mandatory;
  const wchar_t* prefix;  // of the structure schema
};

void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

const TreeCase kTrees[] = {
    {"Bilans", BilansJednostkaInna, 161, 1, 148, 1011, {0, 1, 89}, L"jin:"},
    {"Bilans12", BilansJednostkaInna12, 161, 1, 148, 1011, {0, 1, 89}, L"jin:"},
    {"RZiSKalk", RZiSKalkJednostkaInna, 64, 2, 46, 1017, {0, 43, 46}, L"jin:"},
    {"RZiSPor", RZiSPorJednostkaInna, 67, 48, 98, 1014, {0, 95, 98}, L"jin:"},
    {"ZestZmian", ZestZmianWKapitaleJednostkaInna, 66, 1, 55, 1009, {0, 1, 54, 55}, L"jin:"},
    {"PrzeplywyBezp", PrzeplywyBezpJednostkaInna, 70, 2, 58, 1011, {0, 56, 57}, L"jin:"},
    {"PrzeplywyPosr", PrzeplywyPosrJednostkaInna, 74, 60, 119, 1012, {0, 117, 118}, L"jin:"},
    {"BilansMikro", BilansJednostkaMikro, 21, 1, 13, 1006, {0, 1, 8}, L"jmi:"},
    {"RZiSMikro", RZiSJednostkaMikro, 26, 1, 16, 1008, {0, 13, 14}, L"jmi:"},
    {"RZiSMikro12", RZiSJednostkaMikro12, 26, 1, 16, 1008, {0, 13, 14}, L"jmi:"},
    {"BilansOp", BilansJednostkaOp, 33, 1, 24, 1007, {0, 1, 14}, L"jop:"},
    {"BilansOp12", BilansJednostkaOp12, 33, 1, 24, 1007, {0, 1, 14}, L"jop:"},
    {"RZiSOp", RZiSJednostkaOp, 40, 1, 21, 1017, {0, 19, 21}, L"jop:"},
    {"RZiSOp12", RZiSJednostkaOp12, 40, 1, 21, 1017, {0, 19, 21}, L"jop:"},
};

class AmountTree : public ::testing::TestWithParam<TreeCase> {};

TEST_P(AmountTree, CountsIdsAndFlagsFollowTheConvention) {
  const TreeCase& c = GetParam();
  const auto& tree = c.tree();
  ASSERT_EQ(tree.size(), c.records);

  // Stored order: root, positions without gaps in ascending id, user rows 1000.. ascending.
  EXPECT_EQ(tree.front().m_nId, 0);
  std::vector<int32_t> expected{0};
  for (int32_t id = c.firstPosition; id <= c.lastPosition; ++id) expected.push_back(id);
  for (int32_t id = 1000; id <= c.lastUserRow; ++id) expected.push_back(id);
  std::vector<int32_t> ids;
  for (const auto& p : tree) ids.push_back(p.m_nId);
  EXPECT_EQ(ids, expected);

  std::set<int32_t> named;
  for (const auto& p : tree) {
    SCOPED_TRACE(p.m_nId);
    EXPECT_EQ(p.m_nValueCellKind, 1);
    EXPECT_EQ(p.m_nEditableColumns, 255u);
    EXPECT_TRUE(p.m_bHasValues);
    EXPECT_EQ(p.m_bMandatory, c.mandatory.count(p.m_nId) == 1);
    const bool user = p.m_nId >= 1000;
    EXPECT_EQ(p.m_bUserPosition, user);
    EXPECT_EQ(p.m_bNestedValues, user);
    EXPECT_FALSE(p.m_children.empty());
    for (int32_t child : p.m_children) {
      EXPECT_NE(FindPozycja(tree, child), nullptr) << "child " << child;
      named.insert(child);
    }
    if (user) {
      EXPECT_EQ(p.m_strLabel, L"Pozycja użytkownika");
      EXPECT_EQ(p.m_children, std::vector<int32_t>{1000});
      const std::wstring element = p.m_nId == 1000 ? L"dtsf:Podpozycja"
                                   : p.m_nId == 1001
                                       ? L"dtsf:PozycjaUszczegolawiajaca"
                                       : c.prefix + (L"PozycjaUszczegolawiajaca_" + std::to_wstring(p.m_nId - 1001));
      EXPECT_EQ(p.m_strElement, element);
    } else if (p.m_nId != 0) {
      EXPECT_EQ(p.m_strElement.rfind(c.prefix, 0), 0u);
      EXPECT_FALSE(p.m_strLabel.empty());
    }
  }
  // Every record but the root stands in some children list; the root in none.
  EXPECT_EQ(named.count(0), 0u);
  for (const auto& p : tree) {
    if (p.m_nId != 0) {
      EXPECT_EQ(named.count(p.m_nId), 1u) << p.m_nId;
    }
  }
}

// The host's source rows arrive in the order of a depth-first walk of the children lists; that walk must
// meet the positions in ascending id, each once.
TEST_P(AmountTree, DepthFirstWalkMeetsPositionsInAscendingId) {
  const auto& tree = GetParam().tree();
  std::vector<int32_t> walked;
  std::function<void(int32_t)> walk = [&](int32_t id) {
    const XmlDefPozycja* p = FindPozycja(tree, id);
    ASSERT_NE(p, nullptr);
    for (int32_t child : p->m_children)
      if (child < 1000) {
        walked.push_back(child);
        walk(child);
      }
  };
  walk(0);
  std::vector<int32_t> sorted = walked;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(walked, sorted);
  EXPECT_EQ(std::set<int32_t>(walked.begin(), walked.end()).size(), walked.size());
  EXPECT_EQ(walked.size(), tree.size() - 1 - std::count_if(tree.begin(), tree.end(), [](const XmlDefPozycja& p) {
                             return p.m_nId >= 1000;
                           }));
}

#ifndef NDEBUG
// A tree's ids are its positions' names: a change that names no position, or a tree that names one twice,
// is a fault of the tables, caught where it is assumed.
TEST(AmountTreeDeathTest, AChangeOfNoPositionAndATwiceNamedIdAssert) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::vector<XmlDefPozycja> tree = {pozycje::Pozycja(0, L"", L"tns:Root", true, false, {1}),
                                           pozycje::Pozycja(1, L"A", L"tns:A", true, true, {})};
  EXPECT_FALSE(pozycje::TylkoGrupy(tree, {1})[1].m_bHasValues);
  EXPECT_DEATH((void)pozycje::TylkoGrupy(tree, {2}), "");
  std::vector<XmlDefPozycja> twice = tree;
  twice.push_back(pozycje::Pozycja(1, L"B", L"tns:B", true, true, {}));
  EXPECT_EQ(FindPozycja(tree, 1), &tree[1]);
  EXPECT_DEATH((void)FindPozycja(twice, 1), "");
}
#endif

INSTANTIATE_TEST_SUITE_P(All, AmountTree, ::testing::ValuesIn(kTrees),
                         [](const ::testing::TestParamInfo<TreeCase>& i) { return std::string(i.param.name); });

}  // namespace
