// Jednostka mikro and Jednostka organizacji pozarządowych, both schema versions: a statement written from
// the tables alone is valid against the kind's published main schema for every element type that the
// kind's definition offers, fully populated (every record, position and user-row place) and minimal (only
// what the tables demand); the other mandatory parts take the first type offered for them.
#include <gtest/gtest.h>

#include "statement/statement_xml.h"
#include "tests/definitions/statement_writer.h"

namespace {

using deftest::StatementWriter;

// Fully populated: limited duration with a date, the NIP (1-0E), a foreign address, threatened going
// concern and a merger; the choices' other members stay cleared. Minimal: the 1-0E identifier only.
const std::set<int32_t> kTickedAll{7010, 7029, 7018, 16620, 7048, 7014};
const std::set<int32_t> kTickedMinimal{7018};

struct Kind {
  const char* name;
  int32_t kind;
  int32_t version;
};

void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }

const XmlDefSprawozdanie& Definition(const Kind& k) {
  const XmlDefSprawozdanie* def = FindDefinition(k.kind, k.version);
  if (!def) throw std::runtime_error("no definition");
  return *def;
}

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

class MikroOpStatement : public ::testing::TestWithParam<Kind> {};

// The borrowed Jednostka inna cash flows of the organisation kind are among the offered types. A borrowed
// type whose tables this build lacks (an empty root) cannot be written and is left out.
TEST_P(MikroOpStatement, EveryOfferedElementTypeIsValidFullAndMinimal) {
  const XmlDefSprawozdanie& def = Definition(GetParam());
  int written = 0;
  for (const XmlDefCzesc& p : def.m_parts) {
    for (int32_t type : p.m_allowedTypes) {
      if (GetElementType(type)->Root().empty()) continue;
      ++written;
      for (bool requiredOnly : {false, true}) {
        SCOPED_TRACE(testing::Message() << "part " << p.m_nPart << ", type " << type
                                        << (requiredOnly ? ", minimal" : ", fully populated"));
        EXPECT_EQ(Written(def, p.m_nPart, type, requiredOnly), "");
      }
    }
  }
  // At least the kind's own types, and the organisation's Jednostka inna introduction, additional
  // information and cash flows.
  EXPECT_GE(written, GetParam().kind == TJ_MIKRO ? 4 : 8);
}

// The harness refuses a statement that lacks a mandatory part or holds a type the kind does not offer.
TEST_P(MikroOpStatement, MissingOrForeignPartIsRefused) {
  const XmlDefSprawozdanie& def = Definition(GetParam());
  StatementWriter missing(def, false, kTickedAll);
  missing.Part(GetElementType(def.m_parts[RE_WPROWADZENIE].m_allowedTypes.front())->Root());
  std::string error;
  EXPECT_FALSE(SUCCEEDED(StatementXml::ValidateXml(def, missing.Xml(), error)));

  // The Jednostka inna kind's own balance sheet ("tns:Bilans"), which these kinds do not offer.
  const XmlDefSprawozdanie& other = Definition(Kind{"", TJ_INNA, GetParam().version});
  StatementWriter foreign(def, false, kTickedAll);
  for (const XmlDefCzesc& p : def.m_parts) {
    if (!p.m_bMandatory) continue;
    const XmlDefCzesc& source = p.m_nPart == RE_BILANS ? other.m_parts[RE_BILANS] : p;
    foreign.Part(GetElementType(source.m_allowedTypes.front())->Root());
  }
  EXPECT_FALSE(SUCCEEDED(StatementXml::ValidateXml(def, foreign.Xml(), error)));
}

INSTANTIATE_TEST_SUITE_P(All, MikroOpStatement,
                         ::testing::Values(Kind{"Mikro10", TJ_MIKRO, ESF_WERSJA_1_0E},
                                           Kind{"Mikro12", TJ_MIKRO, ESF_WERSJA_1_2},
                                           Kind{"Op10", TJ_OP, ESF_WERSJA_1_0E}, Kind{"Op12", TJ_OP, ESF_WERSJA_1_2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
