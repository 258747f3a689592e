/*
 * Checks the tables that describe financial statements against expected rows written out here and
 * against the XSD resources they refer to. A statement definition has six parts, a part lists
 * indexes of element types, and a type leads to a tree of XmlDef nodes; the tests follow these
 * links and the lookups over them. The type index ties the tables together: the types come in two
 * runs, one per schema version, and a type's twin lies ESF_TYPES_PER_VERSION further on. The
 * remaining tests cover the choice of version by date, which depends on a clock the tests can pin,
 * and the search for pages and grid nodes in a tree.
 */
#include "statement/registry.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "platform/base/clock.h"
#include "platform/base/resource.h"
#include "statement/xml_helpers.h"
#include "tests/clock_pin.h"

namespace {

// Expected values of one element type. Code and name are not keys: indexes 7, 20 and 29 all carry
// 601 with the same name, so rows are told apart by index.
struct TypeRow {
  int index;
  int part;
  int code;
  const char* name;
};

// The element types as stored indexes mean them; an index never changes meaning.
const TypeRow kTypes[] = {
    {0, 0, 101, "Wprowadzenie - Jednostka inna"},
    {1, 1, 201, "Bilans - Jednostka inna"},
    {2, 2, 301, "RZS kalkulacyjny - Jednostka inna"},
    {3, 2, 302, "RZS porównawczy - Jednostka inna"},
    {4, 3, 401, "Zestawienie zmian"},
    {5, 4, 501, "Przepływy pieniężne metodą bezpośrednią"},
    {6, 4, 502, "Przepływy pieniężne metodą pośrednią"},
    {7, 5, 601, "Dodatkowe informacje - Jednostka inna"},
    {8, 0, 102, "Wprowadzenie - Jednostka mała"},
    {9, 0, 103, "Wprowadzenie - Jednostka inna"},
    {10, 1, 202, "Bilans - Jednostka mała"},
    {11, 1, 201, "Bilans - Jednostka inna"},
    {12, 2, 303, "RZS kalkulacyjny - Jednostka mała"},
    {13, 2, 304, "RZS porównawczy - Jednostka mała"},
    {14, 2, 301, "RZS kalkulacyjny - Jednostka inna"},
    {15, 2, 302, "RZS porównawczy - Jednostka inna"},
    {16, 3, 401, "Zestawienie zmian"},
    {17, 4, 501, "Przepływy pieniężne metodą bezpośrednią"},
    {18, 4, 502, "Przepływy pieniężne metodą pośrednią"},
    {19, 5, 602, "Dodatkowe informacje - Jednostka mała"},
    {20, 5, 601, "Dodatkowe informacje - Jednostka inna"},
    {21, 0, 104, "Wprowadzenie - Jednostka mikro"},
    {22, 1, 203, "Bilans - Jednostka mikro"},
    {23, 2, 305, "RZS - Jednostka mikro"},
    {24, 5, 603, "Dodatkowe informacje - Jednostka mikro"},
    {25, 0, 105, "Wprowadzenie - Jednostka organizacji pozarządowych"},
    {26, 1, 204, "Bilans - Jednostka organizacji pozarządowych"},
    {27, 2, 306, "RZS - Jednostka organizacji pozarządowych"},
    {28, 5, 604, "Dodatkowe informacje - Jednostka organizacji pozarządowych"},
    {29, 5, 601, "Dodatkowe informacje - Jednostka inna"},
    {30, 0, 106, "Wprowadzenie - Jednostka inna"},
};

// The table holds the 31 rows of the first version and serves both: row 4 is checked at index 4
// and again at 35, with the same part, code and name. That makes 62 entries.
TEST(Registry, ElementTypesOfBothVersionsMatchTheStoredMeaningOfTheirIndex) {
  ASSERT_EQ(XmlDefTypyElementow().size(), 62u);
  for (const auto& row : kTypes) {
    for (int twin : {row.index, row.index + ESF_TYPES_PER_VERSION}) {
      SCOPED_TRACE(twin);
      const XmlDefTypElementu* t = GetElementType(twin);
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->m_nPart, row.part);
      EXPECT_EQ(t->m_nTypeCode, row.code);
      EXPECT_EQ(t->m_strName, row.name);
      ASSERT_NE(t->m_root, nullptr);
      // The way back from an entry must give its own index. Types 1 and 11 agree in part, code and
      // name, so a search by those three would return the wrong one.
      EXPECT_EQ(GetElementTypeIndex(t), twin);
    }
  }
  // Valid indexes run from 0 to 61, so these are the nearest values outside. A bad index gives
  // null, and a null type gives -1.
  EXPECT_EQ(GetElementType(-1), nullptr);
  EXPECT_EQ(GetElementType(62), nullptr);
  EXPECT_EQ(GetElementTypeIndex(nullptr), -1);
}

// The readers and writers of the element XML take a node's parent path from the nodes before it: every tree is
// written in pre-order, a node at most one level below the one before it.
TEST(Registry, EveryTreeIsWrittenInPreOrder) {
  for (const XmlDefTypElementu& type : XmlDefTypyElementow()) {
    SCOPED_TRACE(type.m_strName);
    // Starting from 0 forces the first counted node to level 1.
    int32_t previous = 0;
    const std::vector<XmlDef>& tree = type.Root();
    for (size_t i = 0; i < tree.size(); ++i) {
      // Nodes below level 1 are passed over and do not move the level that the next node is
      // compared with.
      if (tree[i].m_nLevel < 1) continue;
      // Only a step down is limited: levels 1, 2, 3, 1 pass, while 1, 3 fails because level 2 is
      // missing between them. Climbing back may skip levels.
      EXPECT_LE(tree[i].m_nLevel, previous + 1) << "node " << i;
      previous = tree[i].m_nLevel;
    }
  }
}

TEST(Registry, JednostkaInnaTypesReachTheirTrees) {
  struct Root {
    int index;
    const wchar_t* first;
    const wchar_t* second;  // null: a single node
  };
  // Where a part has variants, the common outer element comes first and the variant's own element
  // second: types 2 and 3 both start with tns:RZiS and differ in the node below. Index 32 is the
  // twin of 1 and must reach the same root element.
  const Root roots[] = {
      {1, L"tns:Bilans", nullptr},
      {2, L"tns:RZiS", L"jin:RZiSKalk"},
      {3, L"tns:RZiS", L"jin:RZiSPor"},
      {4, L"tns:ZestZmianWKapitale", nullptr},
      {5, L"tns:RachPrzeplywow", L"jin:PrzeplywyBezp"},
      {6, L"tns:RachPrzeplywow", L"jin:PrzeplywyPosr"},
      {7, L"tns:DodatkoweInformacjeIObjasnieniaJednstkaInna", L"tns:DodatkoweInformacjeIObjasnienia"},
      {32, L"tns:Bilans", nullptr},
  };
  for (const auto& r : roots) {
    SCOPED_TRACE(r.index);
    const auto& root = GetElementType(r.index)->Root();
    ASSERT_FALSE(root.empty());
    EXPECT_EQ(root[0].m_nLevel, 1);
    EXPECT_EQ(root[0].m_strElement, r.first);
    if (r.second) {
      // An assertion rather than an expectation, since root[1] is read next.
      ASSERT_GE(root.size(), 2u);
      EXPECT_EQ(root[1].m_strElement, r.second);
    } else {
      EXPECT_EQ(root.size(), 1u);
    }
  }
  const auto& intro = GetElementType(0)->Root();
  ASSERT_FALSE(intro.empty());
  EXPECT_EQ(intro[0].m_strElement, L"tns:WprowadzenieDoSprawozdaniaFinansowego");
}

// Expected values of one statement definition, compared field by field with the registry entry at
// the same position.
struct DefRow {
  int kind;
  int version;
  const wchar_t* root;
  const wchar_t* prefix;
  const wchar_t* kod;
  const wchar_t* wersja;
  const wchar_t* kodSystemowy;
  DATE from;
  // The order counts: the main schema stands last, and the schema test below loads it with back().
  std::vector<int32_t> xsd;
  // The position is the part number, 0 to 5; the inner list holds the element type indexes allowed
  // there.
  std::vector<std::vector<int32_t>> parts;
  // Holds the end of the namespace, a blank, then the schema's address; kNs is put in front when
  // comparing.
  const wchar_t* location;
};

// The common start of the main schemas' namespaces, kept out of the rows; with
// "JednostkaInnaWZlotych" behind it, it gives the full namespace of kind 1.
const wchar_t kNs[] = L"http://www.mf.gov.pl/schematy/SF/DefinicjeTypySprawozdaniaFinansowe/2018/07/09/";

// Rows stand in registry order: the four kinds of version 1, then the same kinds of version 2.
// Other tests rely on it when they name positions 0, 4 and 7, so a new definition put in between
// moves them.
std::vector<DefRow> DefinitionRows() {
  // The 1-2 definitions start in 1995, earlier than the 1-0E ones in 2016, and both run to 2099.
  // Their ranges overlap, so these dates alone do not tell which version applies on a day.
  const DATE f10 = EsfDate(2016, 1, 1), f12 = EsfDate(1995, 1, 1);
  // clang-format off
  return {
      {1, 1, L"tns:JednostkaInna", L"jin", L"SprFinJednostkaInnaWZlotych", L"1-0E", L"SFJINZ", f10,
       {7012, 7013, 7010, 7009, 7014, 7015, 7016, 7006},
       {{0}, {1}, {2, 3}, {4}, {5, 6}, {7}},
       L"JednostkaInnaWZlotych https://www.mf.gov.pl/documents/764034/6464789/JednostkaInnaWZlotych%281%29_v1-0.xsd"},
      {2, 1, L"tns:JednostkaMala", L"jma", L"SprFinJednostkaMalaWZlotych", L"1-0E", L"SFJMAZ", f10,
       {7012, 7013, 7010, 7009, 7014, 7015, 7017, 7016, 7018},
       {{8, 9}, {10, 11}, {12, 13, 14, 15}, {16}, {17, 18}, {19, 20}},
       L"JednostkaMalaWZlotych https://www.mf.gov.pl/documents/764034/6464789/JednostkaMalaWZlotych%281%29_v1-0.xsd"},
      {3, 1, L"tns:JednostkaMikro", L"jmi", L"SprFinJednostkaMikroWZlotych", L"1-0E", L"SFJMIZ", f10,
       {7012, 7013, 7010, 7009, 7014, 7015, 7019, 7017, 7016, 7020},
       {{21, 8, 9}, {22, 10, 11}, {23, 12, 13, 14, 15}, {16}, {17, 18}, {24, 19, 20}},
       L"JednostkaMikroWZlotych https://www.mf.gov.pl/documents/764034/6464789/JednostkaMikroWZlotych%281%29_v1-0.xsd"},
      {4, 1, L"tns:JednostkaOp", L"jop", L"SprFinOpWZlotych", L"1-0E", L"SFJOPZ", f10,
       {7012, 7013, 7010, 7009, 7014, 7015, 7021, 7016, 7022},
       {{25, 30}, {26, 11}, {27, 14, 15}, {16}, {5, 6}, {28, 29}},
       L"JednostkaOrganizacjiPozarzadowejWZlotych "
       L"https://www.mf.gov.pl/documents/764034/6464789/JednostkaOpWZlotych%281%29_v1-0.xsd"},
      {1, 2, L"tns:JednostkaInna", L"jin", L"SprFinJednostkaInnaWZlotych", L"1-2", L"SFJINZ", f12,
       {7012, 7013, 7010, 7009, 7014, 7037, 7036, 7041},
       {{31}, {32}, {33, 34}, {35}, {36, 37}, {38}},
       L"JednostkaInnaWZlotych https://www.gov.pl/documents/2034621/2182793/JednostkaInnaWZlotych%281%29_v1-2.xsd"},
      {2, 2, L"tns:JednostkaMala", L"jma", L"SprFinJednostkaMalaWZlotych", L"1-2", L"SFJMAZ", f12,
       {7012, 7013, 7010, 7009, 7014, 7037, 7035, 7036, 7040},
       {{39, 40}, {41, 42}, {43, 44, 45, 46}, {47}, {48, 49}, {50, 51}},
       L"JednostkaMalaWZlotych https://www.gov.pl/documents/2034621/2182793/JednostkaMalaWZlotych%281%29_v1-2.xsd"},
      {3, 2, L"tns:JednostkaMikro", L"jmi", L"SprFinJednostkaMikroWZlotych", L"1-2", L"SFJMIZ", f12,
       {7012, 7013, 7010, 7009, 7014, 7037, 7034, 7035, 7036, 7039},
       {{52, 39, 40}, {53, 41, 42}, {54, 43, 44, 45, 46}, {47}, {48, 49}, {55, 50, 51}},
       L"JednostkaMikroWZlotych https://www.gov.pl/documents/2034621/2182793/JednostkaMikroWZlotych%281%29_v1-2.xsd"},
      {4, 2, L"tns:JednostkaOp", L"jop", L"SprFinOpWZlotych", L"1-2", L"SFJOPZ", f12,
       {7012, 7013, 7010, 7009, 7014, 7037, 7033, 7036, 7038},
       {{56, 61}, {57, 42}, {58, 45, 46}, {47}, {36, 37}, {59, 60}},
       L"JednostkaOrganizacjiPozarzadowejWZlotych "
       L"https://www.gov.pl/documents/2034621/2182793/JednostkaOpWZlotych%281%29_v1-2.xsd"},
  };
  // clang-format on
}

TEST(Registry, StatementDefinitionsInSearchOrder) {
  const auto rows = DefinitionRows();
  const auto& defs = XmlDefSprawozdania();
  // Must stop the test on a mismatch, because the loop indexes defs by the row number.
  ASSERT_EQ(defs.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& d = defs[i];
    const auto& r = rows[i];
    EXPECT_EQ(d.m_nKind, r.kind);
    EXPECT_EQ(d.m_nVersion, r.version);
    EXPECT_EQ(d.m_nSystemCodeNumber, 1);
    EXPECT_EQ(d.m_strRootElement, r.root);
    EXPECT_EQ(d.m_strPrefix, r.prefix);
    EXPECT_EQ(d.m_strKodSprawozdania, r.kod);
    EXPECT_EQ(d.m_strWersjaSchemy, r.wersja);
    EXPECT_EQ(d.m_strKodSystemowy, r.kodSystemowy);
    // The attribute joins the system code and its number, as in "SFJINZ (1)".
    EXPECT_EQ(d.KodSystemowyAttribute(), std::wstring(r.kodSystemowy) + L" (1)");
    EXPECT_EQ(d.m_dtValidFrom, r.from);
    EXPECT_EQ(d.m_dtValidTo, EsfDate(2099, 12, 31));
    EXPECT_EQ(d.m_xsdResources, r.xsd);
    EXPECT_EQ(d.m_strSchemaLocation, kNs + std::wstring(r.location));
    ASSERT_EQ(d.m_parts.size(), 6u);
    for (int p = 0; p < 6; ++p) {
      EXPECT_EQ(d.m_parts[p].m_nPart, p);
      // Parts 3 and 4, the changes in equity and the cash flows, may be left out; the other four
      // are mandatory.
      EXPECT_EQ(d.m_parts[p].m_bMandatory, p != 3 && p != 4);
      EXPECT_EQ(d.m_parts[p].m_allowedTypes, r.parts[p]);
    }
    // Comparing addresses shows that the accessor returns the shared map itself and not a copy.
    EXPECT_EQ(&d.Prefiksy(), d.m_pPrefiksy);
    // The map goes from namespace to prefix. The key is the location up to its first blank, so the
    // main schema's own namespace must be bound to tns.
    EXPECT_EQ(d.Prefiksy().at(kNs + std::wstring(r.location).substr(0, std::wstring(r.location).find(L' '))), L"tns");
  }
}

TEST(Registry, AllowedTypesBelongToTheirPartAndToTheDefinitionsVersion) {
  for (const auto& d : XmlDefSprawozdania()) {
    // Version 1-0E owns indexes 0 to 30 and version 1-2 owns 31 to 61. An index from the other run
    // would lead to a tree of the wrong schema.
    const int lo = d.m_nVersion == ESF_WERSJA_1_0E ? 0 : ESF_TYPES_PER_VERSION;
    for (const auto& part : d.m_parts) {
      EXPECT_FALSE(part.m_allowedTypes.empty());
      for (int32_t index : part.m_allowedTypes) {
        SCOPED_TRACE(testing::Message() << "kind " << d.m_nKind << " version " << d.m_nVersion << " type " << index);
        const XmlDefTypElementu* t = GetElementType(index);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->m_nPart, part.m_nPart);
        EXPECT_GE(index, lo);
        EXPECT_LT(index, lo + ESF_TYPES_PER_VERSION);
      }
    }
  }
  // The 1-2 definition of a kind offers the twins of what its 1-0E definition offers.
  for (int kind = 1; kind <= 4; ++kind) {
    // Twins must stand at the same place in both lists: part 2 of kind 1 allows 2 and 3 in version
    // 1-0E, and 33 and 34 in version 1-2.
    const auto* d10 = FindDefinition(kind, ESF_WERSJA_1_0E);
    const auto* d12 = FindDefinition(kind, ESF_WERSJA_1_2);
    ASSERT_TRUE(d10 && d12);
    for (int p = 0; p < 6; ++p)
      for (size_t k = 0; k < d10->m_parts[p].m_allowedTypes.size(); ++k)
        EXPECT_EQ(d12->m_parts[p].m_allowedTypes[k], d10->m_parts[p].m_allowedTypes[k] + ESF_TYPES_PER_VERSION);
  }
}

// The prefix map, the schema location and the resources of each definition agree with the published main
// schema that the definition names last among its resources.
TEST(Registry, DefinitionsAgreeWithTheirMainSchema) {
  // Definitions share many schemas, so a set counts them once: 14 for the four 1-0E definitions
  // and 9 more for the 1-2 ones, 23 in all.
  std::set<int32_t> ids;
  for (const auto& d : XmlDefSprawozdania()) ids.insert(d.m_xsdResources.begin(), d.m_xsdResources.end());
  EXPECT_EQ(ids.size(), 23u);
  // The registry's own lists live in the module that holds the resources.
  const HMODULE module = ModuleHandleOf(&XmlDefSprawozdania());
  // An empty resource counts as missing, hence the test of size beside the lookup.
  for (int32_t id : ids) {
    const unsigned char* data = nullptr;
    size_t size = 0;
    EXPECT_TRUE(FindModuleResource(module, L"XSD", id, &data, &size) && size > 0) << id;
  }

  // The backslash before the last quote is needed: a bare quote after the bracket would end the
  // raw string there. The regex reads it as a plain quote.
  const std::wregex target(LR"(targetNamespace="([^"]*)\")");
  const std::wregex xmlns(LR"(xmlns:([A-Za-z]+)="([^"]*)\")");
  for (const auto& d : XmlDefSprawozdania()) {
    SCOPED_TRACE(testing::Message() << "kind " << d.m_nKind << " version " << d.m_nVersion);
    const std::wstring xsd = LoadXsdResource(d.m_xsdResources.back());
    // Keeps the text up to the end of the opening schema tag, so that declarations on elements
    // further down are not picked up.
    const std::wstring head = xsd.substr(0, xsd.find(L'>', xsd.find(L"<xsd:schema")));
    std::wsmatch m;
    ASSERT_TRUE(std::regex_search(head, m, target));
    const std::wstring tns = m[1];
    EXPECT_EQ(d.m_strSchemaLocation.substr(0, d.m_strSchemaLocation.find(L' ')), tns);

    XmlDefPrefiksy declared;
    // Turns each declaration round, from prefix="namespace" to namespace as key and prefix as
    // value, the way the registry's map is built. The xsd prefix is skipped because the registry
    // does not list it, and a default xmlns without a prefix does not match the pattern.
    for (std::wsregex_iterator it(head.begin(), head.end(), xmlns), end; it != end; ++it)
      if ((*it)[1] != L"xsd") declared[(*it)[2]] = (*it)[1];
    EXPECT_EQ(d.Prefiksy(), declared);
    EXPECT_EQ(d.Prefiksy().at(tns), L"tns");
    // The structure prefix of the kind is one the map knows.
    bool known = false;
    // The map is keyed by namespace, so finding a prefix means walking its values.
    for (const auto& e : d.Prefiksy()) known = known || e.second == d.m_strPrefix;
    EXPECT_TRUE(known);
  }
}

TEST(Registry, FindDefinition) {
  EXPECT_EQ(FindDefinition(1, 3), nullptr);
  EXPECT_EQ(FindDefinition(5, 1), nullptr);
  EXPECT_EQ(FindDefinition(0, 1), nullptr);
  const XmlDefSprawozdanie* op = FindDefinition(4, 2);
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(op->m_strRootElement, L"tns:JednostkaOp");
  EXPECT_EQ(op->m_strWersjaSchemy, L"1-2");
  EXPECT_EQ(op->m_xsdResources.back(), 7038);
  // The result points into the registry's list; it is not a copy. Kind 4 of version 2 is the last
  // of the eight.
  EXPECT_EQ(op, &XmlDefSprawozdania()[7]);
}

TEST(Registry, FindDefinitionByCodeComparesExactly) {
  EXPECT_EQ(FindDefinitionByCode(L"SFJINZ", 1, L"1-2"), &XmlDefSprawozdania()[4]);
  EXPECT_EQ(FindDefinitionByCode(L"SFJINZ", 1, L"1-0E"), &XmlDefSprawozdania()[0]);
  // All three arguments must match exactly: letter case counts, and below, "1-0" does not find
  // "1-0E".
  EXPECT_EQ(FindDefinitionByCode(L"sfjinz", 1, L"1-2"), nullptr);
  EXPECT_EQ(FindDefinitionByCode(L"SFJINZ", 2, L"1-2"), nullptr);
  EXPECT_EQ(FindDefinitionByCode(L"SFJINZ", 1, L"1-0"), nullptr);
  EXPECT_EQ(FindDefinitionByCode(L"", 1, L"1-2"), nullptr);
}

TEST(Registry, DefinitionsOfKindAreCopiesSharingThePrefixMap) {
  const auto mala = GetDefinitionsOfKind(2);
  ASSERT_EQ(mala.size(), 2u);
  EXPECT_EQ(mala[0].m_strWersjaSchemy, L"1-0E");
  EXPECT_EQ(mala[1].m_strWersjaSchemy, L"1-2");
  EXPECT_NE(&mala[0], FindDefinition(2, 1));
  // The copies are separate objects but point to the same prefix map, so the map has to outlive
  // them.
  EXPECT_EQ(mala[0].m_pPrefiksy, FindDefinition(2, 1)->m_pPrefiksy);
  EXPECT_EQ(mala[1].m_parts[2].m_allowedTypes, (std::vector<int32_t>{43, 44, 45, 46}));

  // Built from the 1-0E definition and then overwritten with the 1-2 one: assignment must replace
  // the map pointer too, or the copy would pair new schemas with old prefixes.
  XmlDefSprawozdanie copy = mala[0];
  copy = mala[1];
  EXPECT_EQ(copy.m_pPrefiksy, FindDefinition(2, 2)->m_pPrefiksy);
  EXPECT_EQ(copy.m_xsdResources, FindDefinition(2, 2)->m_xsdResources);

  EXPECT_TRUE(GetDefinitionsOfKind(0).empty());
  EXPECT_TRUE(GetDefinitionsOfKind(5).empty());
}

TEST(Registry, PartNames) {
  const char* names[] = {"Wprowadzenie",        "Bilans", "RZiS", "Zestawienie zmian", "Rachunek przepływów",
                         "Dodatkowe informacje"};
  for (int p = 0; p < 6; ++p) EXPECT_EQ(GetPartName(p), names[p]);
  // A number outside 0 to 5 gives an empty name and not an error.
  EXPECT_EQ(GetPartName(6), "");
  EXPECT_EQ(GetPartName(-1), "");
}

// GoogleTest builds a new fixture for each test, so each one gets a ClockPin of its own.
class RegistryClock : public testing::Test {
 protected:
  ClockPin clock_;
};

TEST_F(RegistryClock, VersionValidOnEitherSideOfTheChange) {
  struct Case {
    DATE when;
    int key;  // 0: none
  };
  // A version holds from midnight of its first day up to, but not including, its end. 2019-08-31
  // at 23.99 hours still gives 1 and midnight of 2019-09-01 gives 2; 2099-12-31 itself already
  // gives none.
  const Case cases[] = {
      {EsfDate(2015, 12, 31), 0},        {EsfDate(2016, 1, 1), 1},
      {EsfDate(2019, 8, 31), 1},         {EsfDate(2019, 8, 31) + 23.99 / 24, 1},
      {EsfDate(2019, 9, 1), 2},          {EsfDate(2019, 9, 1) + 0.5, 2},
      {EsfDate(2099, 12, 30) + 0.99, 2}, {EsfDate(2099, 12, 31), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    const XmlDefWersja* v = FindWersjaValidOn(c.when);
    EXPECT_EQ(v ? v->m_nKey : 0, c.key);
    // With the clock set to the same moment, the current version must agree with the lookup by
    // date, including the days that have none.
    clock_.Set(c.when);
    const XmlDefWersja* now = GetCurrentWersja();
    EXPECT_EQ(now ? now->m_nKey : 0, c.key);
  }
  ASSERT_NE(FindWersja(2), nullptr);
  EXPECT_EQ(FindWersja(2)->m_strName, "1-2");
  EXPECT_EQ(FindWersja(1)->m_strName, "1-0E");
  EXPECT_EQ(FindWersja(3), nullptr);
}

TEST_F(RegistryClock, PinnedClockAnswersTodayAtMidnight) {
  // The fraction 0.75 is 18:00. EsfNow keeps it, while EsfToday drops it and returns midnight of
  // the same day.
  SetEsfClockForTests(EsfDate(2019, 9, 1) + 0.75);
  EXPECT_EQ(EsfNow(), EsfDate(2019, 9, 1) + 0.75);
  EXPECT_EQ(EsfToday(), EsfDate(2019, 9, 1));
  ClearEsfClockForTests();
  // Once the pin is cleared the real time is back, so this needs a machine whose clock is past
  // 2020-01-01.
  EXPECT_GT(EsfNow(), EsfDate(2020, 1, 1));
  // A DATE counts days from 1899-12-30, which is therefore zero.
  EXPECT_EQ(EsfDate(1899, 12, 30), 0.0);
  EXPECT_EQ(EsfDate(2019, 9, 1), 43709.0);
}

// The nodes share one element name, so the test below tells them apart by their address in the
// tree.
XmlDef Node(int level, int page, int control) {
  return XmlDef({.level = level, .element = L"tns:X", .page = page, .control = control});
}

TEST(Registry, PagesInFirstAppearanceOrderAndGridNodes) {
  // Page 0 is left out of the result, and a page that comes back later is not listed again. Page
  // 26240 has two nodes: control 100 is passed over and the one with control 26001, tree[5], is
  // its grid. Page 26239 has no such control, so it has no grid node.
  const std::vector<XmlDef> tree{Node(1, 0, 0),       Node(2, 26239, 7011),  Node(2, 26240, 100),
                                 Node(3, 26239, 101), Node(2, 26243, 26001), Node(2, 26240, 26001)};
  EXPECT_EQ(GetDefPages(tree), (std::vector<int32_t>{26239, 26240, 26243}));
  EXPECT_EQ(FindGridDef(tree, 26240), &tree[5]);
  EXPECT_EQ(FindGridDef(tree, 26239), nullptr);
  EXPECT_TRUE(GetDefPages(std::vector<XmlDef>{}).empty());
  // A null type is treated as one without pages, here and in the grid search below.
  EXPECT_TRUE(GetDefPages(nullptr).empty());
  EXPECT_EQ(FindGridDef(nullptr, 26237), nullptr);

  EXPECT_EQ(GetDefPages(GetElementType(1)), (std::vector<int32_t>{26237}));
  // The order is that of the tree and not of the numbers: 26243 comes before 26237.
  EXPECT_EQ(GetDefPages(GetElementType(7)), (std::vector<int32_t>{26243, 26237}));
  const XmlDef* tax = FindGridDef(GetElementType(7), 26237);
  ASSERT_NE(tax, nullptr);
  EXPECT_EQ(tax->m_strElement, L"tns:InformacjaDodatkowaDotyczacaPodatkuDochodowego");
  const XmlDef* files = FindGridDef(GetElementType(7), 26243);
  ASSERT_NE(files, nullptr);
  EXPECT_EQ(files->m_strElement, L"tns:DodatkoweInformacjeIObjasnienia");
  EXPECT_EQ(FindGridDef(GetElementType(7), 16548), nullptr);

  // An introduction lists each of its pages once.
  const auto pages = GetDefPages(GetElementType(0));
  EXPECT_FALSE(pages.empty());
  // A set drops repeats, so equal sizes mean that no page is listed twice.
  EXPECT_EQ(std::set<int32_t>(pages.begin(), pages.end()).size(), pages.size());
}

}  // namespace
