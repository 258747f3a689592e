// The Jednostka mikro and Jednostka organizacji pozarządowych tables against the published schemas in
// resources/xsd, in both versions: the position trees follow the structure schemas by the rule, and the
// introductions and additional information follow the main schemas element for element, wherever no
// exception is stated.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "definitions/mikro_op/mikro_op.h"
#include "statement/registry.h"
#include "tests/definitions/tree_compare.h"
#include "tools/xsdtables/xsdtables.h"

namespace {

using xsdtables::SchemaSet;

const std::string kXsd = std::string(ESF_SOURCE_DIR) + "/resources/xsd";
const std::string kNs = "http://www.mf.gov.pl/schematy/SF/DefinicjeTypySprawozdaniaFinansowe/2018/07/09/";

const SchemaSet& Schemas(const char* version) {
  static const SchemaSet v10(kXsd, "v1-0");
  static const SchemaSet v12(kXsd, "v1-2");
  return std::string(version) == "v1-0" ? v10 : v12;
}

// Labels of these trees fold every run of white space into one blank, without blanks at either end.
std::wstring Folded(const std::wstring& s) {
  std::wstring out;
  for (wchar_t c : s) {
    const bool blank = c == L' ' || c == L'\n' || c == L'\r' || c == L'\t';
    if (!blank)
      out += c;
    else if (!out.empty() && out.back() != L' ')
      out += L' ';
  }
  if (!out.empty() && out.back() == L' ') out.pop_back();
  return out;
}

void ExpectSameTree(const std::vector<XmlDefPozycja>& actual, std::vector<XmlDefPozycja> expected) {
  for (auto& p : expected) p.m_strLabel = Folded(p.m_strLabel);
  deftest::ExpectSameTree(actual, expected);
}

struct TreeCase {
  const char* version;
  const char* structure;  // namespace tail of the structure schema
  const char* type;
  const std::vector<XmlDefPozycja>& (*tree)();
  const wchar_t* prefix;
};

// Every tree without exception; the micro profit and loss account ends with the schema's choice between F
// and G, and G (with G_I and G_II) is the alternative of F.
TEST(MikroOpSchema, PositionTreesFollowTheStructureSchemas) {
  const TreeCase cases[] = {
      {"v1-0", "JednostkaMikroStruktury", "BilansJednostkaMikro", BilansJednostkaMikro, L"jmi:"},
      {"v1-2", "JednostkaMikroStruktury", "BilansJednostkaMikro", BilansJednostkaMikro, L"jmi:"},
      {"v1-0", "JednostkaMikroStruktury", "RZiSJednostkaMikro", RZiSJednostkaMikro, L"jmi:"},
      {"v1-2", "JednostkaMikroStruktury", "RZiSJednostkaMikro", RZiSJednostkaMikro12, L"jmi:"},
      {"v1-0", "JednostkaOpStruktury", "BilansJednostkaOp", BilansJednostkaOp, L"jop:"},
      {"v1-2", "JednostkaOpStruktury", "BilansJednostkaOp", BilansJednostkaOp12, L"jop:"},
      {"v1-0", "JednostkaOpStruktury", "RZiSJednostkaOp", RZiSJednostkaOp, L"jop:"},
      {"v1-2", "JednostkaOpStruktury", "RZiSJednostkaOp", RZiSJednostkaOp12, L"jop:"},
  };
  for (const TreeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.version << " " << c.type);
    const auto schema = xsdtables::ReadPositionTree(Schemas(c.version), kNs + c.structure, c.type);
    ASSERT_TRUE(schema.typeDocumentation);
    const int last = static_cast<int>(schema.positions.size());
    ExpectSameTree(c.tree(), xsdtables::DerivePositionTable(schema, 1, last, schema.top, *schema.typeDocumentation,
                                                            c.prefix + xsdtables::FromUtf8(c.type), c.prefix));
  }
  // The rule reads the choice from the schema: G stands in for F.
  const auto mikro =
      xsdtables::ReadPositionTree(Schemas("v1-2"), kNs + "JednostkaMikroStruktury", "RZiSJednostkaMikro");
  EXPECT_EQ(mikro.positions.at(13).name, "F");
  EXPECT_EQ(mikro.positions.at(14).name, "G");
  EXPECT_EQ(mikro.positions.at(14).alternativeOf, 13);
}

struct ElementCase {
  const char* version;
  const char* mainSchema;  // namespace tail
  const char* element;
  const std::vector<XmlDef>& (*vector)();
  const XmlDefPrefiksy& (*prefixes)();
  std::set<std::string> requiredAgainstSchema;  // stated exceptions: required in the table, optional in the schema
  std::set<std::string> optionalAgainstSchema;  // stated exceptions: switched on by a condition
};

// One record per element declaration, depth first, with its level, the prefix of the declaring namespace
// and the required rule (no minOccurs="0", no choice member) but for the stated exceptions; the inner
// elements of user items and attachments are the columns of their lists.
TEST(MikroOpSchema, IntroductionsAndAdditionalInformationFollowTheMainSchemas) {
  const char* mikro = "JednostkaMikroWZlotych";
  const char* op = "JednostkaOrganizacjiPozarzadowejWZlotych";
  const std::string tax = "InformacjaDodatkowaDotyczacaPodatkuDochodowego";
  const ElementCase cases[] = {
      {"v1-0", mikro, "InformacjeOgolneJednostkaMikro", InformacjeOgolneJednostkaMikro, PrefiksyJednostkaMikro, {}, {}},
      {"v1-2",
       mikro,
       "InformacjeOgolneJednostkaMikro",
       InformacjeOgolneJednostkaMikro12,
       PrefiksyJednostkaMikro12,
       {},
       {}},
      {"v1-0",
       mikro,
       "InformacjeUzupelniajaceDoBilansuJednostkaMikro",
       InformacjeUzupelniajaceDoBilansuJednostkaMikro,
       PrefiksyJednostkaMikro,
       {tax},
       {}},
      {"v1-2",
       mikro,
       "InformacjeUzupelniajaceDoBilansuJednostkaMikro",
       InformacjeUzupelniajaceDoBilansuJednostkaMikro12,
       PrefiksyJednostkaMikro12,
       {tax},
       {}},
      {"v1-0",
       op,
       "WprowadzenieDoSprawozdaniaFinansowegoJednostkaOp",
       WprowadzenieJednostkaOp,
       PrefiksyJednostkaOp,
       {},
       {}},
      {"v1-2",
       op,
       "WprowadzenieDoSprawozdaniaFinansowegoJednostkaOp",
       WprowadzenieJednostkaOp12,
       PrefiksyJednostkaOp12,
       {},
       {}},
      {"v1-0",
       op,
       "WprowadzenieDoSprawozdaniaFinansowegoJednostkaInna",
       WprowadzenieOpJednostkaInna,
       PrefiksyJednostkaOp,
       {},
       {"P_6B"}},
      {"v1-2",
       op,
       "WprowadzenieDoSprawozdaniaFinansowegoJednostkaInna",
       WprowadzenieOpJednostkaInna12,
       PrefiksyJednostkaOp12,
       {},
       {"P_6B"}},
      {"v1-0", op, "InformacjaDodatkowaJednostkaOp", InformacjaDodatkowaJednostkaOp, PrefiksyJednostkaOp, {tax}, {}},
      {"v1-2",
       op,
       "InformacjaDodatkowaJednostkaOp",
       InformacjaDodatkowaJednostkaOp12,
       PrefiksyJednostkaOp12,
       {tax},
       {}},
      {"v1-0",
       op,
       "DodatkoweInformacjeIObjasnieniaJednostkaInna",
       DodatkoweInformacjeOpJednostkaInna,
       PrefiksyJednostkaOp,
       {},
       {}},
      {"v1-2",
       op,
       "DodatkoweInformacjeIObjasnieniaJednostkaInna",
       DodatkoweInformacjeOpJednostkaInna12,
       PrefiksyJednostkaOp12,
       {tax},
       {}},
  };
  const std::string dtsf = xsdtables::kLeafTypeNs;
  const std::vector<std::pair<std::string, std::string>> lists{
      {dtsf, "TPozycjaUzytkownika"},
      {dtsf, "TInformacjaDodatkowa"},
      {dtsf, "TInformacjaDodatkowaDotyczacaPodatkuDochodowego"}};
  for (const ElementCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.version << " " << c.element);
    const auto records = xsdtables::ReadElementTree(Schemas(c.version), kNs + c.mainSchema, c.element, lists);
    const auto& tree = c.vector();
    ASSERT_EQ(records.size(), tree.size());
    for (size_t i = 0; i < tree.size(); ++i) {
      const auto& r = records[i];
      const XmlDef& d = tree[i];
      SCOPED_TRACE(testing::Message() << "node " << i << " " << r.name);
      const auto prefix = c.prefixes().find(xsdtables::FromUtf8(r.ns));
      ASSERT_NE(prefix, c.prefixes().end());
      EXPECT_EQ(d.m_strElement, prefix->second + L":" + xsdtables::FromUtf8(r.name));
      EXPECT_EQ(d.m_nLevel, r.level);
      const bool required =
          (r.required || c.requiredAgainstSchema.count(r.name)) && !c.optionalAgainstSchema.count(r.name);
      EXPECT_EQ(d.m_bRequired, required);
      // A record with element content has no value of its own.
      if (r.hasChildren) {
        EXPECT_EQ(d.m_vt, 1);
      }
    }
  }
}

// The organisation's introduction in the Jednostka inna format is built from the Jednostka inna kind's own
// introduction: that holds because the organisation's schema declares, below the root, the very elements the
// Jednostka inna schema declares for its introduction (name, namespace but the main one, level, required), in
// both versions; and the vector names them all.
TEST(MikroOpSchema, TheInnaFormatIntroductionIsTheInnaSchemasIntroduction) {
  const std::string dtsf = xsdtables::kLeafTypeNs;
  const std::vector<std::pair<std::string, std::string>> lists{{dtsf, "TPozycjaUzytkownika"},
                                                               {dtsf, "TInformacjaDodatkowa"}};
  const std::string op = kNs + "JednostkaOrganizacjiPozarzadowejWZlotych", inna = kNs + "JednostkaInnaWZlotych";
  for (const char* version : {"v1-0", "v1-2"}) {
    SCOPED_TRACE(version);
    const auto ours =
        xsdtables::ReadElementTree(Schemas(version), op, "WprowadzenieDoSprawozdaniaFinansowegoJednostkaInna", lists);
    const auto theirs =
        xsdtables::ReadElementTree(Schemas(version), inna, "WprowadzenieDoSprawozdaniaFinansowego", lists);
    ASSERT_EQ(ours.size(), theirs.size());
    ASSERT_GT(ours.size(), 40u);
    const std::vector<XmlDef>& tree =
        std::string(version) == "v1-0" ? WprowadzenieOpJednostkaInna() : WprowadzenieOpJednostkaInna12();
    const XmlDefPrefiksy& prefixes = std::string(version) == "v1-0" ? PrefiksyJednostkaOp() : PrefiksyJednostkaOp12();
    ASSERT_EQ(tree.size(), ours.size());
    for (size_t i = 1; i < ours.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "node " << i << " " << theirs[i].name);
      EXPECT_EQ(ours[i].name, theirs[i].name);
      EXPECT_EQ(ours[i].level, theirs[i].level);
      EXPECT_EQ(ours[i].required, theirs[i].required);
      EXPECT_EQ(ours[i].hasChildren, theirs[i].hasChildren);
      // The main namespaces differ by kind; every other is the same.
      EXPECT_EQ(ours[i].ns == op, theirs[i].ns == inna);
      if (ours[i].ns != op) {
        EXPECT_EQ(ours[i].ns, theirs[i].ns);
      }
      const auto prefix = prefixes.find(xsdtables::FromUtf8(ours[i].ns));
      ASSERT_NE(prefix, prefixes.end());
      EXPECT_EQ(tree[i].m_strElement, prefix->second + L":" + xsdtables::FromUtf8(theirs[i].name));
    }
  }
}

}  // namespace
