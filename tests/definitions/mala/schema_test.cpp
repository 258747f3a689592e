// The Jednostka mała tables against the published schemas in resources/xsd, in both versions: the position
// trees follow the structure schema by the derivation rule with no exception (labels exactly as the schema
// gives them), and the introductions hold one record per element declaration of the statement schema.
#include <gtest/gtest.h>

#include <string>

#include "definitions/mala/mala.h"
#include "tests/definitions/tree_compare.h"
#include "tools/xsdtables/xsdtables.h"

namespace {

using xsdtables::SchemaSet;

const std::string kXsd = std::string(ESF_SOURCE_DIR) + "/resources/xsd";
const char kJma[] =
    "http://www.mf.gov.pl/schematy/SF/DefinicjeTypySprawozdaniaFinansowe/2018/07/09/JednostkaMalaStruktury";
const char kTns[] =
    "http://www.mf.gov.pl/schematy/SF/DefinicjeTypySprawozdaniaFinansowe/2018/07/09/JednostkaMalaWZlotych";

const SchemaSet& Schemas(bool v12) {
  static const SchemaSet set10(kXsd, "v1-0");
  static const SchemaSet set12(kXsd, "v1-2");
  return v12 ? set12 : set10;
}

using deftest::ExpectSameTree;

// The rule numbers a variant's positions from 1 under the variant itself (the tree's root), and the
// comparative variant continues after the other: the schema's numbering of the whole type, moved by delta.
void MoveIds(std::vector<XmlDefPozycja>& tree, int32_t delta) {
  for (auto& p : tree) {
    if (p.m_nId != 0 && p.m_nId < 1000) p.m_nId += delta;
    for (int32_t& c : p.m_children)
      if (c < 1000) c += delta;
  }
}

class MalaSchema : public ::testing::TestWithParam<bool> {};

TEST_P(MalaSchema, BalanceSheetFollowsTheSchema) {
  const bool v12 = GetParam();
  const auto schema = xsdtables::ReadPositionTree(Schemas(v12), kJma, "BilansJednostkaMala");
  ASSERT_EQ(schema.positions.size(), 46u);
  ASSERT_TRUE(schema.typeDocumentation);
  const auto expected = xsdtables::DerivePositionTable(schema, 1, 46, schema.top, *schema.typeDocumentation,
                                                       L"jma:BilansJednostkaMala", L"jma:");
  ExpectSameTree(v12 ? BilansJednostkaMala12() : BilansJednostkaMala(), expected);
}

TEST_P(MalaSchema, ProfitAndLossTreesFollowTheSchema) {
  const bool v12 = GetParam();
  const auto schema = xsdtables::ReadPositionTree(Schemas(v12), kJma, "RZiSJednostkaMala");
  ASSERT_EQ(schema.top, (std::vector<int32_t>{1, 28}));
  const auto& kalk = schema.positions.at(1);
  const auto& por = schema.positions.at(28);
  ASSERT_EQ(kalk.name, "RZiSKalk");
  ASSERT_EQ(por.name, "RZiSPor");
  ASSERT_TRUE(kalk.documentation && por.documentation);
  auto expectedKalk =
      xsdtables::DerivePositionTable(schema, 2, 27, kalk.children, *kalk.documentation, L"jma:RZiSKalk", L"jma:");
  MoveIds(expectedKalk, -1);
  auto expectedPor =
      xsdtables::DerivePositionTable(schema, 29, 63, por.children, *por.documentation, L"jma:RZiSPor", L"jma:");
  MoveIds(expectedPor, -2);
  ExpectSameTree(v12 ? RZiSKalkJednostkaMala12() : RZiSKalkJednostkaMala(), expectedKalk);
  ExpectSameTree(v12 ? RZiSPorJednostkaMala12() : RZiSPorJednostkaMala(), expectedPor);
}

// One record per element declaration, depth first, with the level, the prefix of the declaring namespace
// and the required rule (no minOccurs="0", no choice member), but for the stated exceptions.
TEST_P(MalaSchema, IntroductionsFollowTheStatementSchema) {
  const bool v12 = GetParam();
  struct Case {
    const char* element;
    const std::vector<XmlDef>& tree;
    std::vector<std::string> requiredAnyway;   // demanded by the tree although the schema makes them optional
    std::vector<std::string> leftToCondition;  // required by the schema once their condition control is set
  };
  const Case cases[] = {
      {"WprowadzenieDoSprawozdaniaFinansowegoJednostkaMala",
       v12 ? WprowadzenieJednostkaMala12() : WprowadzenieJednostkaMala(),
       {},
       {}},
      {"WprowadzenieDoSprawozdaniaFinansowegoJednostkaInna",
       v12 ? WprowadzenieMalaJednostkaInna12() : WprowadzenieMalaJednostkaInna(),
       {},
       {"P_6B"}},
  };
  const std::string dtsf = xsdtables::kLeafTypeNs;
  const auto& prefixes = v12 ? PrefiksyJednostkaMala12() : PrefiksyJednostkaMala();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    const auto records = xsdtables::ReadElementTree(Schemas(v12), kTns, c.element, {{dtsf, "TPozycjaUzytkownika"}});
    ASSERT_EQ(records.size(), c.tree.size());
    for (size_t i = 0; i < records.size(); ++i) {
      const auto& r = records[i];
      const XmlDef& d = c.tree[i];
      SCOPED_TRACE(testing::Message() << "record " << i + 1 << " " << r.name);
      auto prefix = prefixes.find(xsdtables::FromUtf8(r.ns));
      ASSERT_NE(prefix, prefixes.end());
      EXPECT_EQ(d.m_strElement, prefix->second + L":" + xsdtables::FromUtf8(r.name));
      EXPECT_EQ(d.m_nLevel, r.level);
      bool required = r.required;
      for (const auto& name : c.requiredAnyway) required = required || r.name == name;
      for (const auto& name : c.leftToCondition) required = required && r.name != name;
      EXPECT_EQ(d.m_bRequired, required);
      if (r.hasChildren) {
        EXPECT_EQ(d.m_vt, 1);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, MalaSchema, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "V12" : "V10E"); });

}  // namespace
