// The print position lists against the published structure schemas in resources/xsd, in both versions:
// the position rows are the element declarations of the part's scope, depth first, labelled with their
// documentation (line breaks folded), and the user rows run to the scope's highest numbered slot.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "printing/print_defs.h"
#include "tools/xsdtables/xsdtables.h"

namespace {

using xsdtables::SchemaSet;

const std::string kXsd = std::string(ESF_SOURCE_DIR) + "/resources/xsd";
const std::string kNs = "http://www.mf.gov.pl/schematy/SF/DefinicjeTypySprawozdaniaFinansowe/2018/07/09/";

const SchemaSet& Schemas(const char* version) {
  static const SchemaSet set10(kXsd, "v1-0");
  static const SchemaSet set12(kXsd, "v1-2");
  return std::string(version) == "v1-0" ? set10 : set12;
}

// Each line break and the white space after it become one blank.
std::wstring Folded(const std::wstring& s) {
  std::wstring out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == L'\r' || s[i] == L'\n') {
      while (i + 1 < s.size() && std::iswspace(s[i + 1])) ++i;
      out += L' ';
    } else {
      out += s[i];
    }
  }
  return out;
}

struct Scope {
  const char* name;
  const std::vector<PrintPositionDef>& (*list)();
  const char* structure;  // tail of the structure schema's namespace
  const char* type;       // complex type of the part
  const char* variant;    // element inside it whose contents are the scope, or null for the whole type
  const wchar_t* prefix;
  size_t positionRows;
};

const Scope kScopes[] = {
    {"BilansInna", PrintPositionsBilansInna, "JednostkaInnaStruktury", "BilansJednostkaInna", nullptr, L"jin", 148},
    {"BilansMala", PrintPositionsBilansMala, "JednostkaMalaStruktury", "BilansJednostkaMala", nullptr, L"jma", 46},
    {"BilansMikro", PrintPositionsBilansMikro, "JednostkaMikroStruktury", "BilansJednostkaMikro", nullptr, L"jmi", 13},
    {"BilansOp", PrintPositionsBilansOp, "JednostkaOpStruktury", "BilansJednostkaOp", nullptr, L"jop", 24},
    {"RZiSKalkInna", PrintPositionsRZiSKalkInna, "JednostkaInnaStruktury", "RZiSJednostkaInna", "RZiSKalk", L"jin", 45},
    {"RZiSPorInna", PrintPositionsRZiSPorInna, "JednostkaInnaStruktury", "RZiSJednostkaInna", "RZiSPor", L"jin", 51},
    {"RZiSKalkMala", PrintPositionsRZiSKalkMala, "JednostkaMalaStruktury", "RZiSJednostkaMala", "RZiSKalk", L"jma", 26},
    {"RZiSPorMala", PrintPositionsRZiSPorMala, "JednostkaMalaStruktury", "RZiSJednostkaMala", "RZiSPor", L"jma", 35},
    {"RZiSMikro", PrintPositionsRZiSMikro, "JednostkaMikroStruktury", "RZiSJednostkaMikro", nullptr, L"jmi", 16},
    {"RZiSOp", PrintPositionsRZiSOp, "JednostkaOpStruktury", "RZiSJednostkaOp", nullptr, L"jop", 21},
    {"ZestZmianInna", PrintPositionsZestZmianInna, "JednostkaInnaStruktury", "ZestZmianWKapitaleJednostkaInna", nullptr,
     L"jin", 55},
    {"PrzeplywyBezpInna", PrintPositionsPrzeplywyBezpInna, "JednostkaInnaStruktury", "RachPrzeplywowJednostkaInna",
     "PrzeplywyBezp", L"jin", 57},
    {"PrzeplywyPosrInna", PrintPositionsPrzeplywyPosrInna, "JednostkaInnaStruktury", "RachPrzeplywowJednostkaInna",
     "PrzeplywyPosr", L"jin", 60},
};

// The five fixed assets of the Jednostka inna balance sheet, captioned by the list's own texts.
const std::map<std::wstring, std::wstring> kOwnLabels = {
    {L"jin:Aktywa_A_II_1_A", L"Grunty (w tym prawo użytkowania wieczystego gruntu)"},
    {L"jin:Aktywa_A_II_1_B", L"Budynki, lokale, prawa do lokali"},
    {L"jin:Aktywa_A_II_1_C", L"Urządzenia techniczne i maszyny"},
    {L"jin:Aktywa_A_II_1_D", L"Środki transportu"},
    {L"jin:Aktywa_A_II_1_E", L"Inne środki trwałe"},
};

// The position rows and user rows the rule gives for a scope (all but the root row).
std::vector<PrintPositionDef> Derive(const SchemaSet& set, const Scope& s) {
  const auto tree = xsdtables::ReadPositionTree(set, kNs + s.structure, s.type);
  // The positions are numbered depth first, so a variant's positions follow it up to the next sibling.
  std::vector<int32_t> scopeTop = tree.top;
  int from = 1, to = static_cast<int>(tree.positions.size());
  if (s.variant) {
    auto it = std::find_if(tree.positions.begin(), tree.positions.end(),
                           [&](const auto& p) { return p.second.name == s.variant; });
    EXPECT_NE(it, tree.positions.end());
    if (it == tree.positions.end()) return {};
    scopeTop = it->second.children;
    from = it->first + 1;
    const auto next = std::find_if(std::next(it), tree.positions.end(), [&](const auto& p) {
      return std::find(tree.top.begin(), tree.top.end(), p.first) != tree.top.end();
    });
    to = next == tree.positions.end() ? to : next->first - 1;
  }
  std::vector<PrintPositionDef> out;
  int32_t maxSlot = 0;
  for (int32_t c : scopeTop) maxSlot = std::max(maxSlot, c > 1001 ? c - 1001 : 0);
  for (int id = from; id <= to; ++id) {
    const auto& p = tree.positions.at(id);
    const std::wstring element = std::wstring(s.prefix) + L":" + xsdtables::FromUtf8(p.name);
    auto own = kOwnLabels.find(element);
    out.emplace_back(own != kOwnLabels.end() ? own->second : Folded(p.documentation.value_or(L"")), element, false);
    for (int32_t c : p.children) maxSlot = std::max(maxSlot, c > 1001 ? c - 1001 : 0);
  }
  out.emplace_back(L"Pozycja użytkownika", L"dtsf:Podpozycja", true);
  out.emplace_back(L"Pozycja użytkownika", L"dtsf:PozycjaUszczegolawiajaca", true);
  for (int32_t n = 1; n <= maxSlot; ++n)
    out.emplace_back(L"Pozycja użytkownika",
                     std::wstring(s.prefix) + L":PozycjaUszczegolawiajaca_" + std::to_wstring(n), true);
  return out;
}

class PrintPositionsSchema : public ::testing::TestWithParam<const char*> {};

TEST_P(PrintPositionsSchema, EveryListFollowsTheRule) {
  const SchemaSet& set = Schemas(GetParam());
  for (const Scope& s : kScopes) {
    SCOPED_TRACE(s.name);
    const std::vector<PrintPositionDef>& list = s.list();
    const auto expected = Derive(set, s);
    ASSERT_EQ(list.size(), expected.size() + 1);
    EXPECT_FALSE(list[0].m_bUserPosition);
    for (size_t i = 0; i < expected.size(); ++i) {
      const PrintPositionDef& a = list[i + 1];
      const PrintPositionDef& e = expected[i];
      SCOPED_TRACE(xsdtables::ToUtf8(e.m_strElement));
      EXPECT_EQ(a.m_strElement, e.m_strElement);
      EXPECT_TRUE(a.m_strLabel == e.m_strLabel) << xsdtables::ToUtf8(a.m_strLabel);
      EXPECT_EQ(a.m_bUserPosition, e.m_bUserPosition);
      EXPECT_EQ(a.m_nNumber, 1);
    }
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const auto& p) { return !p.m_bUserPosition; }),
              static_cast<long>(s.positionRows + 1));
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, PrintPositionsSchema, ::testing::Values("v1-0", "v1-2"));

}  // namespace
