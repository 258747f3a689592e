// The print-definition records and tables: the introduction trees per type and version (checked against
// the statement schemas element by element), the user-item trees, the column list, the tax lists and the
// choice of list and root per element type and statement kind.
#include "printing/print_defs.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "definitions/prefiksy.h"
#include "tools/xsdtables/xsdtables.h"

namespace {

// The std::string wrapper makes + join text, since two string literals cannot be added. The path
// test below opens one SchemaSet on this folder for each of the two schema versions.
const std::string kXsd = std::string(ESF_SOURCE_DIR) + "/resources/xsd";

// The shortest constructor makes a structural record: no print field, length 1, both flags false.
// The five-argument form adds the field name and length but still leaves both flags false. In the
// full form the repeat flag comes before the item flag, two bools that the compiler cannot tell
// apart if they are swapped.
TEST(PrintRecords, TheThreeFormsOfAFieldRecord) {
  const PrintFieldDef structural(2, L"tns:P_1", 0x24);
  EXPECT_EQ(structural.m_nLength, 1);
  EXPECT_TRUE(structural.m_strPrintField.empty());
  EXPECT_FALSE(structural.m_bRepeat || structural.m_bItem);
  const PrintFieldDef plain(4, L"dtsf:NIP", L"NIP", 0x1a, 100);
  EXPECT_EQ(plain.m_nLength, 100);
  EXPECT_FALSE(plain.m_bRepeat || plain.m_bItem);
  const PrintFieldDef full(3, L"tns:P_7A", L"Zasady", true, false, 0x25, 35000);
  EXPECT_TRUE(full.m_bRepeat);
  EXPECT_EQ(PrintPositionDef(L"Kwota", L"dtsf:Kwota", false).m_nNumber, 1);
}

TEST(PrintRecords, TypeBits) {
  // Codes 101 to 106 take the bits 0x01 to 0x20 in order. A code outside that range gives 0, so no
  // record can count for it whatever its mask.
  EXPECT_EQ(IntroductionTypeBit(101), 0x01);
  EXPECT_EQ(IntroductionTypeBit(106), 0x20);
  EXPECT_EQ(IntroductionTypeBit(100), 0);
  EXPECT_EQ(IntroductionTypeBit(107), 0);
  // Each named mask counts for exactly the types of its name; 0x24 counts for 103 and 106 only.
  const struct {
    uint8_t mask;
    std::vector<int32_t> codes;
  } masks[] = {
      {kPrintInna, {101}},
      {kPrintMala, {102}},
      {kPrintInnaOfMalaMikro, {103}},
      {kPrintMikro, {104}},
      {kPrintOp, {105}},
      {kPrintInnaOfOp, {106}},
      {kPrintInnaOffered, {103, 106}},
      {kPrintAnyInna, {101, 103, 106}},
      {kPrintMalaMikro, {102, 104}},
      {kPrintMalaMikroOp, {102, 104, 105}},
      {kPrintAllButOp, {101, 102, 103, 104, 106}},
      {kPrintAllTypes, {101, 102, 103, 104, 105, 106}},
  };
  // The codes are collected by testing each bit and then compared as a whole list, so a mask fails
  // both when it misses a type and when it takes one too many.
  for (const auto& m : masks) {
    std::vector<int32_t> counted;
    for (int32_t code = 101; code <= 106; ++code)
      if (m.mask & IntroductionTypeBit(code)) counted.push_back(code);
    // Without the int cast the uint8_t mask would be streamed as a character.
    EXPECT_EQ(m.codes, counted) << int(m.mask);
  }
  // The loop above looks only at the six type bits, so these two lines fix whole values: 0x24 is
  // 0x04 for 103 plus 0x20 for 106, and 0x2f is the six bits 0x3f without 0x10 for 105.
  EXPECT_EQ(0x24, kPrintInnaOffered);
  EXPECT_EQ(0x2f, kPrintAllButOp);
  // An unknown version or type code gives a null pointer, not an empty tree, so a caller must test
  // the result before dereferencing it.
  EXPECT_EQ(IntroductionPrintTree(0), nullptr);
  EXPECT_EQ(IntroductionPrintTree(3), nullptr);
  EXPECT_EQ(UserItemsPrintTree(107), nullptr);
}

// The records that count for a type, in table order.
std::vector<const PrintFieldDef*> Taken(const std::vector<PrintFieldDef>& tree, int32_t code) {
  // The result points into the tree passed in, so that tree must outlive it and must not be
  // resized meanwhile.
  std::vector<const PrintFieldDef*> out;
  for (const PrintFieldDef& f : tree)
    if (f.m_nTypeMask & IntroductionTypeBit(code)) out.push_back(&f);
  return out;
}

TEST(IntroductionPrintTree, RecordsPerTypeAndVersion) {
  // records / of them with a print field, for 101 to 106
  const int counts[2][6][2] = {{{53, 39}, {47, 35}, {54, 40}, {47, 35}, {46, 34}, {53, 39}},
                               {{54, 39}, {49, 36}, {55, 40}, {49, 36}, {48, 35}, {54, 39}}};
  // All six types share one table per version, and the masks pick each type's part: in version 1,
  // type 101 takes 53 of the 72 records, 39 of them with a print field. A record added to a table
  // changes this size and the counts of each type in its mask.
  ASSERT_EQ(IntroductionPrintTree(1)->size(), 72u);
  ASSERT_EQ(IntroductionPrintTree(2)->size(), 76u);
  for (int v = 1; v <= 2; ++v)
    for (int32_t code = 101; code <= 106; ++code) {
      SCOPED_TRACE(testing::Message() << "version " << v << " type " << code);
      const auto taken = Taken(*IntroductionPrintTree(v), code);
      int fields = 0, roots = 0;
      for (size_t i = 0; i < taken.size(); ++i) {
        fields += !taken[i]->m_strPrintField.empty();
        roots += taken[i]->m_nLevel == 1;
        // Going down, the level may rise by one at a time; going back up, it may drop by any
        // number. This must hold after filtering too: if a parent's mask lacks a type that its
        // child has, the child follows a level too deep for that type, and the paths built from
        // the levels go wrong.
        if (i > 0) {
          EXPECT_LE(taken[i]->m_nLevel, taken[i - 1]->m_nLevel + 1);
        }
        EXPECT_FALSE(taken[i]->m_bItem);
      }
      EXPECT_EQ(static_cast<int>(taken.size()), counts[v - 1][code - 101][0]);
      EXPECT_EQ(fields, counts[v - 1][code - 101][1]);
      EXPECT_EQ(roots, 1);
      EXPECT_EQ(taken[0]->m_nLevel, 1);
    }
}

// Where each column comes from, by type: the going-concern columns, Uproszczenia and DaneLaczne.
TEST(IntroductionPrintTree, ColumnsComeFromTheTypesOwnElements) {
  // Returns the elements that feed a column for one type, joined by commas. Two sources would show
  // as "a,b" and fail the comparison, and an empty text means the type does not fill the column.
  auto source = [](int v, int32_t code, const wchar_t* column) {
    std::wstring found;
    for (const PrintFieldDef* f : Taken(*IntroductionPrintTree(v), code))
      if (f->m_strPrintField == column) found += (found.empty() ? L"" : L",") + f->m_strElement;
    return found;
  };
  EXPECT_EQ(source(1, 105, L"Kontynuacja"), L"tns:P_4A");
  EXPECT_EQ(source(1, 101, L"Kontynuacja"), L"tns:P_5A");
  // The same element name can mean different things by type: tns:P_4 feeds Uproszczenia for 102
  // and 104 but DaneLaczne for 106. Only the type mask keeps them apart, so a wrong bit would
  // print a text in another column.
  EXPECT_EQ(source(1, 102, L"Uproszczenia"), L"tns:P_4");
  EXPECT_EQ(source(1, 104, L"Uproszczenia"), L"tns:P_4");
  EXPECT_EQ(source(1, 103, L"Uproszczenia"), L"tns:P_9");
  EXPECT_EQ(source(1, 106, L"Uproszczenia"), L"");
  EXPECT_EQ(source(2, 105, L"Uproszczenia"), L"");
  EXPECT_EQ(source(1, 102, L"DaneLaczne"), L"");
  EXPECT_EQ(source(1, 106, L"DaneLaczne"), L"tns:P_4");
  EXPECT_EQ(source(1, 104, L"KodPKD"), L"");
  EXPECT_EQ(source(2, 101, L"KodPKD"), L"dtsf:KodPKD");
  EXPECT_EQ(source(2, 102, L"Polaczenie"), L"");
  EXPECT_EQ(source(2, 104, L"NIP"), L"tns:P_1C");
  EXPECT_EQ(source(2, 106, L"Krs"), L"tns:P_1E");
  // The address elements change their prefix between the versions, etd in version 1 and dtsf in
  // version 2, so the records cannot be shared.
  EXPECT_EQ(source(1, 101, L"adr_Poczta"), L"etd:Poczta");
  EXPECT_EQ(source(2, 101, L"adr_Poczta"), L"dtsf:Poczta");
  for (int32_t code = 101; code <= 106; ++code) {
    EXPECT_EQ(source(2, code, L"Zasady"), L"");
    EXPECT_EQ(source(1, code, L"Pozostale"), L"");
  }
}

// The column list holds every print field of both trees, and nothing else.
TEST(IntroductionPrintTree, ColumnListHoldsEveryPrintField) {
  const PrintFieldLengthMap& columns = GetPrintFieldLengthMap();
  ASSERT_EQ(columns.size(), 41u);
  // The entries keep their own order and are not sorted by name, as DaneLaczne would sort before
  // NazwaFirmy. Nothing in such a list rules out a repeated name, hence the insert check below.
  EXPECT_EQ(columns.front(), (std::pair<std::wstring, int32_t>(L"NazwaFirmy", 2000)));
  EXPECT_EQ(columns.back(), (std::pair<std::wstring, int32_t>(L"Pozostale", 35000)));
  std::set<std::wstring> named, fed;
  for (const auto& [name, length] : columns) EXPECT_TRUE(named.insert(name).second) << xsdtables::ToUtf8(name);
  for (int v = 1; v <= 2; ++v)
    for (const PrintFieldDef& f : *IntroductionPrintTree(v))
      if (!f.m_strPrintField.empty()) fed.insert(f.m_strPrintField);
  // Comparing the sets works both ways: it catches a column that no record feeds, and a print
  // field without a column, which the introduction builder would skip and report as left out.
  EXPECT_EQ(named, fed);
}

// The statement schema and root element of each introduction type.
struct IntroductionType {
  int32_t code;
  const wchar_t* mainSchema;
  const char* root;
};
// Keep the rows in code order without gaps, because the user-item test reads them as kTypes[code -
// 101]. Types 103 and 106 have the same root name and differ only by their schema.
const IntroductionType kTypes[] = {
    {101, L"JednostkaInnaWZlotych", "WprowadzenieDoSprawozdaniaFinansowego"},
    {102, L"JednostkaMalaWZlotych", "WprowadzenieDoSprawozdaniaFinansowegoJednostkaMala"},
    {103, L"JednostkaMalaWZlotych", "WprowadzenieDoSprawozdaniaFinansowegoJednostkaInna"},
    {104, L"JednostkaMikroWZlotych", "InformacjeOgolneJednostkaMikro"},
    {105, L"JednostkaOrganizacjiPozarzadowejWZlotych", "WprowadzenieDoSprawozdaniaFinansowegoJednostkaOp"},
    {106, L"JednostkaOrganizacjiPozarzadowejWZlotych", "WprowadzenieDoSprawozdaniaFinansowegoJednostkaInna"},
};

// Every record of a type stands at a path that the type's statement schema declares.
TEST(IntroductionPrintTree, EveryPathIsDeclaredInTheSchema) {
  for (int v = 1; v <= 2; ++v) {
    const xsdtables::SchemaSet set(kXsd, v == 1 ? "v1-0" : "v1-2");
    for (const IntroductionType& t : kTypes) {
      SCOPED_TRACE(testing::Message() << "version " << v << " type " << t.code);
      const XmlDefPrefiksy prefixes = prefiksy::Kind(t.mainSchema, {});
      // The definitions map URI to prefix; the records carry prefixes, so the map is turned round.
      // Paths are then compared by namespace URI, and a prefix that is not listed yields an empty
      // URI.
      std::map<std::wstring, std::wstring> uriOf;
      for (const auto& [uri, prefix] : prefixes) uriOf[prefix] = uri;
      const auto records = xsdtables::ReadElementTree(set, xsdtables::ToUtf8(prefiksy::Ns(t.mainSchema)), t.root, {});
      std::set<std::wstring> declared;
      std::vector<std::wstring> path;
      for (const auto& r : records) {
        // The path works as a stack over records in depth-first order: cutting it to level - 1
        // drops the previous sibling and all below it. For levels 1, 2, 3, 2 the last record cuts
        // the path to the root and then adds itself. Levels must start at 1.
        path.resize(r.level - 1);
        path.push_back(xsdtables::FromUtf8(r.ns) + L"|" + xsdtables::FromUtf8(r.name));
        std::wstring joined;
        for (const auto& p : path) joined += L"/" + p;
        declared.insert(joined);
      }
      path.clear();
      for (const PrintFieldDef* f : Taken(*IntroductionPrintTree(v), t.code)) {
        const size_t colon = f->m_strElement.find(L':');
        path.resize(f->m_nLevel - 1);
        path.push_back(uriOf[f->m_strElement.substr(0, colon)] + L"|" + f->m_strElement.substr(colon + 1));
        std::wstring joined;
        for (const auto& p : path) joined += L"/" + p;
        // The check runs one way: an element that the schema declares but no record names does not
        // fail.
        EXPECT_TRUE(declared.count(joined)) << xsdtables::ToUtf8(f->m_strElement) << " at level " << f->m_nLevel;
      }
    }
  }
}

TEST(UserItemsPrintTree, OneTreePerTypeForBothVersions) {
  const wchar_t* items[] = {L"tns:P_8", L"tns:P_7", L"tns:P_8", L"tns:P_7", L"tns:P_6", L"tns:P_8"};
  for (int32_t code = 101; code <= 106; ++code) {
    const std::vector<PrintFieldDef>& t = *UserItemsPrintTree(code);
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].m_strElement, xsdtables::FromUtf8(std::string("tns:") + kTypes[code - 101].root));
    EXPECT_EQ(t[1].m_strElement, items[code - 101]);
    // The item flag marks the element that gives one row per occurrence, so two tns:P_8 elements
    // make two rows.
    EXPECT_TRUE(t[1].m_bItem && t[1].m_bRepeat && !t[0].m_bItem);
    EXPECT_EQ(t[2].m_strPrintField, L"NazwaPozycji");
    EXPECT_EQ(t[3].m_strPrintField, L"Opis");
    // This mask has no bit for 101, 102 or 105, yet it is the same in all six trees.
    // BuildUserItemsRecordset takes no type bits, and a type 101 item still gets its Opis.
    EXPECT_EQ(t[3].m_nTypeMask, 0xac);
    EXPECT_TRUE(t[3].m_bRepeat);  // a description may stand in several elements
  }
}

TEST(TaxPositions, OneListPerVersionDifferingInRowsCAndD) {
  const auto& a = *GetTaxPositionTree(1);
  const auto& b = *GetTaxPositionTree(2);
  // Addresses are compared, so the function must hand out the very lists and not copies.
  EXPECT_EQ(&a, &PrintPositionsPodatek10E());
  EXPECT_EQ(&b, &PrintPositionsPodatek12());
  EXPECT_EQ(GetTaxPositionTree(3), nullptr);
  ASSERT_EQ(a.size(), 15u);
  ASSERT_EQ(b.size(), 15u);
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].m_strElement, b[i].m_strElement);
    // Both sides are bools, so the test also fails if rows 2 and 3 ever become equal between the
    // versions.
    EXPECT_EQ(a[i].m_strLabel == b[i].m_strLabel, i != 2 && i != 3) << i;
    EXPECT_EQ(a[i].m_bUserPosition, i >= 13);
  }
  EXPECT_EQ(a[2].m_strLabel, L"C. Przychody niepodlegające opodatkowania w roku bieżącym, w tym:");
  EXPECT_EQ(b[2].m_strLabel, L"C. Przychody niepodlegające opodatkowaniu w roku bieżącym, w tym:");
  // The blank at the end belongs to the label; trimming the text would fail here.
  EXPECT_EQ(a[4].m_strLabel, L"E. Koszty niestanowiące kosztów uzyskania przychodów ");
  EXPECT_EQ(a[14].m_strElement, L"dtsf:PozycjaUzytkownika");
}

// The list and root of each financial part by type code and kind.
TEST(SelectPrintPositions, ListAndRootByTypeAndKind) {
  // The type code picks the list and the kind picks the root name: 202 with kind 3 still gives the
  // Mala list. Part 3 gives its one list even for code 999, while a wrong code in part 1, an
  // unknown part or an unknown kind gives a null list and an empty root.
  struct Case {
    int32_t part, code, kind;
    const std::vector<PrintPositionDef>* list;
    const wchar_t* root;
  } const cases[] = {
      {1, 201, 1, &PrintPositionsBilansInna(), L"tns:Bilans"},
      {1, 201, 2, &PrintPositionsBilansInna(), L"tns:BilansJednostkaInna"},
      {1, 203, 3, &PrintPositionsBilansMikro(), L"tns:BilansJednostkaMikro"},
      {1, 202, 3, &PrintPositionsBilansMala(), L"tns:BilansJednostkaMala"},
      {2, 301, 2, &PrintPositionsRZiSKalkInna(), L"tns:RZiSJednostkaInna"},
      {2, 302, 1, &PrintPositionsRZiSPorInna(), L"tns:RZiS"},
      {2, 306, 4, &PrintPositionsRZiSOp(), L"tns:RZiSJednostkaOp"},
      {3, 401, 1, &PrintPositionsZestZmianInna(), L"tns:ZestZmianWKapitale"},
      {3, 401, 2, &PrintPositionsZestZmianInna(), L"tns:ZestZmianWKapitaleJednostkaInna"},
      {3, 999, 4, &PrintPositionsZestZmianInna(), L"tns:ZestZmianWKapitaleJednostkaInna"},
      {4, 501, 4, &PrintPositionsPrzeplywyBezpInna(), L"tns:RachPrzeplywow"},
      {4, 501, 3, &PrintPositionsPrzeplywyBezpInna(), L"tns:RachPrzeplywowJednostkaInna"},
      {4, 502, 1, &PrintPositionsPrzeplywyPosrInna(), L"tns:RachPrzeplywow"},
      {4, 502, 2, &PrintPositionsPrzeplywyPosrInna(), L"tns:RachPrzeplywowJednostkaInna"},
      {1, 301, 1, nullptr, L""},  // a code of another part
      {5, 601, 1, nullptr, L""},
      {1, 201, 5, nullptr, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.part << " " << c.code << " " << c.kind);
    const PrintPositionSelection s = SelectPrintPositions(c.part, c.code, c.kind);
    EXPECT_EQ(s.positions, c.list);
    EXPECT_EQ(s.root, c.root);
  }
}

// Row counts and the rows that the user adds: the indirect cash flow prints slot 11 of "Korekty razem".
TEST(PrintPositions, RowCountsAndUserRows) {
  // The pair holds a reference, so no list is copied. A count is the root row, the positions, two
  // unnumbered user rows and the numbered slots: 1 + 60 + 2 + 11 = 74 for the indirect cash flow.
  const std::pair<const std::vector<PrintPositionDef>&, size_t> lists[] = {
      {PrintPositionsBilansInna(), 161},       {PrintPositionsBilansMala(), 57},
      {PrintPositionsBilansMikro(), 21},       {PrintPositionsBilansOp(), 33},
      {PrintPositionsRZiSKalkInna(), 64},      {PrintPositionsRZiSPorInna(), 67},
      {PrintPositionsRZiSKalkMala(), 42},      {PrintPositionsRZiSPorMala(), 49},
      {PrintPositionsRZiSMikro(), 26},         {PrintPositionsRZiSOp(), 40},
      {PrintPositionsZestZmianInna(), 66},     {PrintPositionsPrzeplywyBezpInna(), 70},
      {PrintPositionsPrzeplywyPosrInna(), 74},
  };
  for (const auto& [list, rows] : lists) {
    EXPECT_EQ(list.size(), rows) << xsdtables::ToUtf8(list[0].m_strElement);
    std::set<std::wstring> names;
    for (const auto& p : list) {
      // Names must be unique within a list because the first record of a name wins when rows are
      // built, so a second one would never show its label.
      EXPECT_TRUE(names.insert(p.m_strElement).second) << xsdtables::ToUtf8(p.m_strElement);
      EXPECT_EQ(p.m_bUserPosition, p.m_strLabel == L"Pozycja użytkownika");
    }
  }
  // The numbered user rows stand last in rising order, so the last row shows the highest slot: 11
  // here, 10 for the direct cash flow.
  EXPECT_EQ(PrintPositionsPrzeplywyPosrInna().back().m_strElement, L"jin:PozycjaUszczegolawiajaca_11");
  EXPECT_TRUE(PrintPositionsPrzeplywyPosrInna().back().m_bUserPosition);
  EXPECT_EQ(PrintPositionsPrzeplywyBezpInna().back().m_strElement, L"jin:PozycjaUszczegolawiajaca_10");
  EXPECT_EQ(PrintPositionsRZiSMikro()[14].m_strElement, L"jmi:G");
}

}  // namespace
