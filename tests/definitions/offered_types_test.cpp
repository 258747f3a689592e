// Every statement definition, both schema versions: a statement written from the tables alone is valid
// against the kind's published main schema for every element type the definition offers, the borrowed
// ones included, fully populated (every record, position and user-row place) and minimal (only what the
// tables demand); the other mandatory parts take the first type offered for them.
#include <gtest/gtest.h>

#include "statement/statement_xml.h"
#include "tests/definitions/statement_writer.h"

namespace {

using deftest::StatementWriter;

// Fully populated: limited duration with a date, the NIP (1-0E), a foreign address, threatened going
// concern and a merger; the choices' other members stay cleared. Minimal: the 1-0E identifier only.
const std::set<int32_t> kTickedAll{7010, 7029, 7018, 16620, 7048, 7014};
const std::set<int32_t> kTickedMinimal{7018};

bool HasTables(int32_t type) { return !GetElementType(type)->Root().empty(); }

// The statement with `type` in `part`; empty when the schema accepts it, else the complaint.
std::string Written(const XmlDefSprawozdanie& def, int32_t part, int32_t type, bool requiredOnly) {
  StatementWriter w(def, requiredOnly, requiredOnly ? kTickedMinimal : kTickedAll);
  for (const XmlDefCzesc& p : def.m_parts) {
    const int32_t chosen = p.m_nPart == part ? type : p.m_bMandatory ? p.m_allowedTypes.front() : -1;
    if (chosen >= 0) w.Part(GetElementType(chosen)->Root());
  }
  std::string error;
  const HRESULT hr = StatementXml::ValidateXml(def, w.Xml(), error);
  return SUCCEEDED(hr) ? std::string() : error.empty() ? "invalid" : error;
}

class OfferedTypes : public ::testing::TestWithParam<size_t> {
 protected:
  const XmlDefSprawozdanie& Definition() const { return XmlDefSprawozdania().at(GetParam()); }
};

// Every type a definition offers has its tables, and each makes a valid statement.
TEST_P(OfferedTypes, EachMakesAValidStatementFullAndMinimal) {
  const XmlDefSprawozdanie& def = Definition();
  for (const XmlDefCzesc& p : def.m_parts) {
    for (int32_t type : p.m_allowedTypes) {
      ASSERT_TRUE(HasTables(type)) << "type " << type;
      for (bool requiredOnly : {false, true}) {
        SCOPED_TRACE(testing::Message() << "part " << p.m_nPart << ", type " << type
                                        << (requiredOnly ? ", minimal" : ", fully populated"));
        EXPECT_EQ(Written(def, p.m_nPart, type, requiredOnly), "");
      }
    }
  }
}

// The harness refuses a statement that lacks a mandatory part or holds a type the kind does not offer.
TEST_P(OfferedTypes, MissingOrForeignPartIsRefused) {
  const XmlDefSprawozdanie& def = Definition();
  StatementWriter missing(def, false, kTickedAll);
  missing.Part(GetElementType(def.m_parts[RE_WPROWADZENIE].m_allowedTypes.front())->Root());
  std::string error;
  EXPECT_FALSE(SUCCEEDED(StatementXml::ValidateXml(def, missing.Xml(), error)));

  // Another kind's introduction (its names need no prefix beyond tns, dtsf and etd) in place of its own.
  const int32_t foreignIntroduction =
      (def.m_nKind == TJ_MIKRO ? 25 : 21) + (def.m_nVersion == ESF_WERSJA_1_2 ? ESF_TYPES_PER_VERSION : 0);
  StatementWriter foreign(def, false, kTickedAll);
  for (const XmlDefCzesc& p : def.m_parts) {
    if (!p.m_bMandatory) continue;
    const int32_t type = p.m_nPart == RE_WPROWADZENIE ? foreignIntroduction : p.m_allowedTypes.front();
    foreign.Part(GetElementType(type)->Root());
  }
  EXPECT_FALSE(SUCCEEDED(StatementXml::ValidateXml(def, foreign.Xml(), error)));
}

std::string DefinitionName(const ::testing::TestParamInfo<size_t>& info) {
  static const char* const kinds[] = {"", "Inna", "Mala", "Mikro", "Op"};
  const XmlDefSprawozdanie& d = XmlDefSprawozdania().at(info.param);
  return std::string(kinds[d.m_nKind]) + (d.m_nVersion == ESF_WERSJA_1_0E ? "10" : "12");
}

INSTANTIATE_TEST_SUITE_P(All, OfferedTypes, ::testing::Range<size_t>(0, XmlDefSprawozdania().size()), DefinitionName);

}  // namespace
