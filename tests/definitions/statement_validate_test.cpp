// Statements written from the definition tables alone are valid against the published main schema of their
// kind and version: fully populated (every record, position and user-row place) and minimal (only what the
// tables demand), for every element type the statement definition offers, the Jednostka inna format's
// types of a Jednostka mała statement included.
#include <gtest/gtest.h>

#include "statement/statement_xml.h"
#include "tests/definitions/statement_writer.h"

namespace {

using deftest::StatementWriter;

// Condition controls ticked in a fully populated statement: limited duration with a date (not a text), the
// NIP (1-0E), a foreign address, threatened going concern and a merger. The choices' other members stay
// cleared, as the schema allows one only.
const std::set<int32_t> kTickedAll{7010, 7029, 7018, 16620, 7048, 7014};
// Minimal: only the choice the 1-0E identification needs.
const std::set<int32_t> kTickedMinimal{7018};

struct Case {
  const char* name;
  int32_t kind;
  int32_t version;
  std::vector<int32_t> types;  // one per part, in part order
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::vector<int32_t> Twins(std::vector<int32_t> types) {
  for (int32_t& t : types) t += ESF_TYPES_PER_VERSION;
  return types;
}

// Jednostka mała: the kind's own types, the Jednostka inna format's, and two mixtures, which between them
// use each of the 13 types; the same sets in 1-2.
const std::vector<int32_t> kMalaOwn{8, 10, 12, 16, 17, 19};
const std::vector<int32_t> kMalaInnaFormat{9, 11, 14, 16, 18, 20};
const std::vector<int32_t> kMalaMixed{8, 11, 13, 20};
const std::vector<int32_t> kMalaMixedOther{9, 10, 15, 17, 19};

std::string Written(const Case& c, bool requiredOnly) {
  const XmlDefSprawozdanie* def = FindDefinition(c.kind, c.version);
  EXPECT_NE(def, nullptr);
  if (!def) return "no definition";
  StatementWriter w(*def, requiredOnly, requiredOnly ? kTickedMinimal : kTickedAll);
  w.Parts(c.types);
  std::string error;
  const HRESULT hr = StatementXml::ValidateXml(*def, w.Xml(), error);
  return SUCCEEDED(hr) ? std::string() : error.empty() ? "invalid" : error;
}

class StatementFromTables : public ::testing::TestWithParam<Case> {};

TEST_P(StatementFromTables, FullyPopulatedIsValid) { EXPECT_EQ(Written(GetParam(), false), ""); }

TEST_P(StatementFromTables, MinimalIsValid) { EXPECT_EQ(Written(GetParam(), true), ""); }

INSTANTIATE_TEST_SUITE_P(All, StatementFromTables,
                         ::testing::Values(Case{"Inna12KalkBezp", TJ_INNA, ESF_WERSJA_1_2, {31, 32, 33, 35, 36, 38}},
                                           Case{"Inna12PorPosr", TJ_INNA, ESF_WERSJA_1_2, {31, 32, 34, 35, 37, 38}},
                                           Case{"Mala10Own", TJ_MALA, ESF_WERSJA_1_0E, kMalaOwn},
                                           Case{"Mala10InnaFormat", TJ_MALA, ESF_WERSJA_1_0E, kMalaInnaFormat},
                                           Case{"Mala10Mixed", TJ_MALA, ESF_WERSJA_1_0E, kMalaMixed},
                                           Case{"Mala10MixedOther", TJ_MALA, ESF_WERSJA_1_0E, kMalaMixedOther},
                                           Case{"Mala12Own", TJ_MALA, ESF_WERSJA_1_2, Twins(kMalaOwn)},
                                           Case{"Mala12InnaFormat", TJ_MALA, ESF_WERSJA_1_2, Twins(kMalaInnaFormat)},
                                           Case{"Mala12Mixed", TJ_MALA, ESF_WERSJA_1_2, Twins(kMalaMixed)},
                                           Case{"Mala12MixedOther", TJ_MALA, ESF_WERSJA_1_2, Twins(kMalaMixedOther)}),
                         [](const auto& info) { return std::string(info.param.name); });

// The harness itself: a statement that misses a required part, or holds a part of another kind's types,
// is refused.
TEST(StatementFromTablesHarness, MissingOrForeignPartIsRefused) {
  EXPECT_NE(Written(Case{"NoRZiS", TJ_MALA, ESF_WERSJA_1_2, Twins({8, 10, 19})}, false), "");
  EXPECT_NE(Written(Case{"InnaIntroduction", TJ_MALA, ESF_WERSJA_1_2, {31, 41, 43, 50}}, false), "");
}

}  // namespace
