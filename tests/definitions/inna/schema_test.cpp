// The Jednostka inna tables against the published schemas in resources/xsd: labels, elements, children
// lists and mandatory flags follow the rule wherever no exception is stated.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "definitions/inna/inna.h"
#include "tests/definitions/tree_compare.h"
#include "tools/xsdtables/xsdtables.h"

namespace {

using xsdtables::SchemaSet;

const std::string kXsd = std::string(ESF_SOURCE_DIR) + "/resources/xsd";
const char kJin[] =
    "http://www.mf.gov.pl/schematy/SF/DefinicjeTypySprawozdaniaFinansowe/2018/07/09/JednostkaInnaStruktury";
const char kTns[] =
    "http://www.mf.gov.pl/schematy/SF/DefinicjeTypySprawozdaniaFinansowe/2018/07/09/JednostkaInnaWZlotych";

const SchemaSet& Schemas10() {
  static const SchemaSet set(kXsd, "v1-0");
  return set;
}
const SchemaSet& Schemas12() {
  static const SchemaSet set(kXsd, "v1-2");
  return set;
}

using deftest::ExpectSameTree;

void Relabel(std::vector<XmlDefPozycja>& tree, const std::map<int32_t, std::wstring>& labels) {
  for (auto& p : tree)
    if (auto it = labels.find(p.m_nId); it != labels.end()) p.m_strLabel = it->second;
}

// The balance-sheet type is the same in both versions, and so is the tree.
TEST(InnaSchema, BalanceSheetFollowsTheSchemaOfEitherVersion) {
  for (const SchemaSet* set : {&Schemas10(), &Schemas12()}) {
    const auto schema = xsdtables::ReadPositionTree(*set, kJin, "BilansJednostkaInna");
    ASSERT_EQ(schema.positions.size(), 148u);
    auto expected = xsdtables::DerivePositionTable(schema, 1, 148, schema.top, L"Bilans", L"Bilans", L"jin:");
    // The five labels that the tables capitalise or cut.
    Relabel(expected, {{10, L"Grunty (w tym prawo użytkowania wieczystego gruntu)"},
                       {11, L"Budynki, lokale, prawa do lokali"},
                       {12, L"Urządzenia techniczne i maszyny"},
                       {13, L"Środki transportu"},
                       {14, L"Inne środki trwałe"}});
    ExpectSameTree(BilansJednostkaInna(), expected);
    ExpectSameTree(BilansJednostkaInna12(), expected);
  }
  // The root's label is the part element's documentation in the statement schema.
  auto bilans = Schemas10().FindElement(kTns, "Bilans");
  ASSERT_TRUE(bilans && bilans->documentation);
  EXPECT_EQ(*bilans->documentation, BilansJednostkaInna()[0].m_strLabel);
}

TEST(InnaSchema, ProfitAndLossTreesNumberTheTypeAsAWhole) {
  const auto schema = xsdtables::ReadPositionTree(Schemas10(), kJin, "RZiSJednostkaInna");
  ASSERT_EQ(schema.top, (std::vector<int32_t>{1, 47}));
  const auto& kalk = schema.positions.at(1);
  const auto& por = schema.positions.at(47);
  EXPECT_EQ(kalk.name, "RZiSKalk");
  EXPECT_EQ(por.name, "RZiSPor");
  ExpectSameTree(RZiSKalkJednostkaInna(),
                 xsdtables::DerivePositionTable(schema, 2, 46, kalk.children, L"RZiSKalk", L"RZiSKalk", L"jin:"));
  ExpectSameTree(RZiSPorJednostkaInna(),
                 xsdtables::DerivePositionTable(schema, 48, 98, por.children, L"RZiSPor", L"RZiSPor", L"jin:"));
}

TEST(InnaSchema, EquityTreeFollowsTheSchema) {
  const auto schema = xsdtables::ReadPositionTree(Schemas10(), kJin, "ZestZmianWKapitaleJednostkaInna");
  ASSERT_TRUE(schema.typeDocumentation);
  ExpectSameTree(ZestZmianWKapitaleJednostkaInna(),
                 xsdtables::DerivePositionTable(schema, 1, 55, schema.top, *schema.typeDocumentation,
                                                L"jin:ZestZmianWKapitaleJednostkaInna", L"jin:"));
}

TEST(InnaSchema, CashFlowTreesFollowTheSchemaWithoutException) {
  const auto schema = xsdtables::ReadPositionTree(Schemas10(), kJin, "RachPrzeplywowJednostkaInna");
  ASSERT_EQ(schema.top, (std::vector<int32_t>{1, 59}));
  const auto& bezp = schema.positions.at(1);
  const auto& posr = schema.positions.at(59);
  ASSERT_TRUE(bezp.documentation && posr.documentation);
  ExpectSameTree(
      PrzeplywyBezpJednostkaInna(),
      xsdtables::DerivePositionTable(schema, 2, 58, bezp.children, *bezp.documentation, L"jin:PrzeplywyBezp", L"jin:"));
  ExpectSameTree(PrzeplywyPosrJednostkaInna(),
                 xsdtables::DerivePositionTable(schema, 60, 119, posr.children, *posr.documentation,
                                                L"jin:PrzeplywyPosr", L"jin:"));
}

// The income-tax tree has one record per kind of node; its labels are the documentation but for the
// stated exceptions (Root, the cut P_ID_2 and P_ID_5, the trimmed P_ID_3, Kwota, Pozostale, user rows).
TEST(InnaSchema, IncomeTaxLabelsFollowTheSchema) {
  const std::string dtsf = xsdtables::kLeafTypeNs;
  const auto& tree = PodatekDochodowy();
  auto doc = [&](const char* type, const char* element) {
    auto d = Schemas10().ElementDocumentation(dtsf, type, element);
    EXPECT_TRUE(d.has_value()) << type << "/" << element;
    return d.value_or(L"");
  };
  const char* kType = "TInformacjaDodatkowaDotyczacaPodatkuDochodowego";
  for (int id : {1, 4, 6, 7, 8, 9, 10, 11}) {
    const std::string name = "P_ID_" + std::to_string(id);
    EXPECT_EQ(FindPozycja(tree, id)->m_strLabel, doc(kType, name.c_str())) << name;
    EXPECT_EQ(FindPozycja(tree, id)->m_strElement, L"dtsf:" + xsdtables::FromUtf8(name));
  }
  const std::wstring p2 = doc(kType, "P_ID_2");
  const std::wstring p5 = doc(kType, "P_ID_5");
  EXPECT_EQ(FindPozycja(tree, 2)->m_strLabel + L" (", p2.substr(0, p2.find(L"(") + 1));
  EXPECT_EQ(FindPozycja(tree, 5)->m_strLabel, p5.substr(0, p5.find(L"(")));
  EXPECT_EQ(L" " + FindPozycja(tree, 3)->m_strLabel, doc(kType, "P_ID_3"));
  for (int id : {12, 16, 18, 19}) EXPECT_EQ(FindPozycja(tree, id)->m_strLabel, doc("TKwotaOkres", "RB"));
  for (int id : {13, 17, 20}) EXPECT_EQ(FindPozycja(tree, id)->m_strLabel, doc("TKwotaOkres", "RP"));
}

// The introduction: one record per element declaration, depth first, with the level, the prefix of the
// declaring namespace and the required rule (no minOccurs="0", no choice member; P_6B stated otherwise).
TEST(InnaSchema, IntroductionFollowsTheStatementSchema) {
  const std::string dtsf = xsdtables::kLeafTypeNs;
  const auto records = xsdtables::ReadElementTree(Schemas10(), kTns, "WprowadzenieDoSprawozdaniaFinansowego",
                                                  {{dtsf, "TPozycjaUzytkownika"}});
  const auto& tree = WprowadzenieJednostkaInna();
  ASSERT_EQ(records.size(), tree.size());
  const auto& prefixes = PrefiksyJednostkaInna();
  for (size_t i = 0; i < tree.size(); ++i) {
    const auto& r = records[i];
    const XmlDef& d = tree[i];
    SCOPED_TRACE(testing::Message() << "record " << i + 1 << " " << r.name);
    auto prefix = prefixes.find(xsdtables::FromUtf8(r.ns));
    ASSERT_NE(prefix, prefixes.end());
    EXPECT_EQ(d.m_strElement, prefix->second + L":" + xsdtables::FromUtf8(r.name));
    EXPECT_EQ(d.m_nLevel, r.level);
    EXPECT_EQ(d.m_bRequired, r.required && r.name != "P_6B");
    if (r.hasChildren) {
      EXPECT_EQ(d.m_vt, 1);
    }
  }
}

}  // namespace
