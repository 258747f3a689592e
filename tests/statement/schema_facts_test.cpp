// What the published schemas say of single elements, read at run time: whether an element may be left
// out and what its value must look like, checked against what the schemas declare.
#include "statement/schema_facts.h"

#include <gtest/gtest.h>

#include "platform/com/comdef.h"

namespace {

// Paths start at the element of a statement part, without the document's root element, and join
// qualified names with dots.
const wchar_t kIntro[] = L"tns:WprowadzenieDoSprawozdaniaFinansowego";

// Intro(L"tns:P_3.dtsf:DataOd") gives the path of that date below the introduction.
std::wstring Intro(const std::wstring& below) { return std::wstring(kIntro) + L"." + below; }

TEST(SchemaFacts, OccurrenceAndTypeOfElements) {
  const XmlDefSprawozdanie* inna12 = FindDefinition(TJ_INNA, ESF_WERSJA_1_2);
  const XmlDefSprawozdanie* inna10 = FindDefinition(TJ_INNA, ESF_WERSJA_1_0E);
  // Both pointers are dereferenced through the cases below, so a missing definition has to stop
  // the test here.
  ASSERT_TRUE(inna12 && inna10);
  struct Case {
    const XmlDefSprawozdanie* def;
    std::wstring path;
    bool optional;
    // The XML Schema type that the element's own type comes down to; empty for an element that
    // holds other elements and no value.
    const char* builtin;
    // The longest length the schema allows, or -1 where it declares none, as for dates and numbers
    // fixed by a pattern.
    int maxLength;
  };
  const Case cases[] = {
      {inna12, Intro(L"tns:P_7.tns:P_7D"), true, "string", 3500},
      {inna12, Intro(L"tns:P_7.tns:P_7A"), false, "string", 3500},
      {inna12, Intro(L"tns:P_1.tns:P_1A.dtsf:NazwaFirmy"), false, "string", 2000},
      {inna12, Intro(L"tns:P_1.tns:P_1A.dtsf:Siedziba.dtsf:Gmina"), false, "token", 36},
      {inna12, Intro(L"tns:P_1.tns:P_1B.dtsf:Adres.dtsf:Ulica"), true, "token", 210},
      {inna12, Intro(L"tns:P_1.tns:P_1E"), true, "string", -1},
      {inna12, Intro(L"tns:P_3.dtsf:DataOd"), false, "date", -1},
      {inna12, L"tns:DodatkoweInformacjeIObjasnieniaJednostkaInna.tns:InformacjaDodatkowaDotyczacaPodatkuDochodowego",
       true, "", -1},
      // 1-0E: the identification is a choice of NIP and KRS.
      {inna10, Intro(L"tns:P_1.tns:P_1D.dtsf:NIP"), true, "string", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(_com_util::ToUtf8(c.path));
    const SchemaFacts* f = FindSchemaFacts(*c.def, c.path);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->optional, c.optional);
    EXPECT_EQ(f->builtin, c.builtin);
    EXPECT_EQ(f->maxLength, c.maxLength);
  }
  // An unknown name gives null both below a known parent and at the top, so a caller has to test
  // the result before reading it.
  EXPECT_EQ(FindSchemaFacts(*inna12, Intro(L"tns:P_7.tns:P_7X")), nullptr);
  EXPECT_EQ(FindSchemaFacts(*inna12, L"tns:Nieznany"), nullptr);
}

TEST(SchemaFacts, ValuesAgainstFacets) {
  const XmlDefSprawozdanie* def = FindDefinition(TJ_INNA, ESF_WERSJA_1_2);
  ASSERT_NE(def, nullptr);
  struct Case {
    std::wstring path;
    std::wstring value;
    // The message is compared in full, with the limits and the counted length in it.
    const char* problem;  // empty: none
  };
  // The whole path selects the rules, not the last name: dtsf:DataOd under P_2 runs from 1900 to
  // 2030, but under P_3 from 1995 to 2099. Lengths are tried on both sides of the limit: 36
  // characters pass and 37 fail. The padded token has 40 characters as typed and passes because 36
  // remain once its blanks collapse.
  const Case cases[] = {
      {Intro(L"tns:P_2.dtsf:DataOd"), L"2021-01-01", ""},
      {Intro(L"tns:P_2.dtsf:DataOd"), L"1899-12-30", "Data musi być z przedziału od 1900-01-01 do 2030-12-31."},
      {Intro(L"tns:P_2.dtsf:DataOd"), L"2031-01-01", "Data musi być z przedziału od 1900-01-01 do 2030-12-31."},
      // The period's own type allows other years.
      {Intro(L"tns:P_3.dtsf:DataOd"), L"1990-01-01", "Data musi być z przedziału od 1995-01-01 do 2099-12-31."},
      {Intro(L"tns:P_1.tns:P_1D"), L"5892013083", ""},
      {Intro(L"tns:P_1.tns:P_1D"), L"589201308", "Wartość nie ma postaci wymaganej przez schemat."},
      {Intro(L"tns:P_1.tns:P_1D"), L"589-201-30-83", "Wartość nie ma postaci wymaganej przez schemat."},
      {Intro(L"tns:P_1.tns:P_1A.dtsf:Siedziba.dtsf:Gmina"), std::wstring(36, L'a'), ""},
      // A token's blanks collapse before its length counts.
      {Intro(L"tns:P_1.tns:P_1A.dtsf:Siedziba.dtsf:Gmina"), L"  " + std::wstring(36, L'a') + L"  ", ""},
      {Intro(L"tns:P_1.tns:P_1A.dtsf:Siedziba.dtsf:Gmina"), std::wstring(37, L'a'),
       "Wartość może mieć najwyżej 36 znaków (ma 37)."},
      {Intro(L"tns:P_1.tns:P_1A.dtsf:NazwaFirmy"), std::wstring(2001, L'a'),
       "Wartość może mieć najwyżej 2000 znaków (ma 2001)."},
      {Intro(L"tns:P_1.tns:P_1B.dtsf:Adres.dtsf:KodPocztowy"), L"83-300", ""},
      {Intro(L"tns:P_7.tns:P_7A"), std::wstring(3501, L'x'), "Wartość może mieć najwyżej 3500 znaków (ma 3501)."},
  };
  for (const Case& c : cases) {
    // The value is cut to 20 characters, as some cases are thousands long and would flood the
    // trace.
    SCOPED_TRACE(_com_util::ToUtf8(c.path + L" = " + c.value.substr(0, 20)));
    const SchemaFacts* f = FindSchemaFacts(*def, c.path);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(CheckSchemaFacets(*f, c.value), c.problem);
  }
}

}  // namespace
