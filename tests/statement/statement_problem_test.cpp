// A statement the parser or the schemas refused is described by its part, the element in it and the
// reason in Polish, found from the place libxml2 reported.
#include "statement/statement_problem.h"

#include <gtest/gtest.h>

namespace {

// Two parts of a Jednostka inna 1-2 statement, one element a line, the KRS number on line 6.
const char kStatement[] =
    "<tns:JednostkaInna xmlns:tns=\"t\" xmlns:dtsf=\"d\">\n"                          // 1
    "<tns:Naglowek><tns:KodSprawozdania/></tns:Naglowek>\n"                           // 2
    "<tns:WprowadzenieDoSprawozdaniaFinansowego>\n"                                   // 3
    "<tns:P_1>\n"                                                                     // 4
    "<tns:P_1A><dtsf:NazwaFirmy>Firma</dtsf:NazwaFirmy></tns:P_1A>\n"                 // 5
    "<tns:P_1E>12\x01</tns:P_1E>\n"                                                   // 6
    "</tns:P_1>\n"                                                                    // 7
    "</tns:WprowadzenieDoSprawozdaniaFinansowego>\n"                                  // 8
    "<tns:Bilans><tns:Aktywa><tns:KwotaA>1</tns:KwotaA></tns:Aktywa></tns:Bilans>\n"  // 9
    "</tns:JednostkaInna>\n";

TEST(StatementProblem, NamesThePartTheElementAndTheReason) {
  const XmlDefSprawozdanie* def = FindDefinition(TJ_INNA, ESF_WERSJA_1_2);
  ASSERT_NE(def, nullptr);
  struct Case {
    const char* reported;
    long line, column;
    std::string described;  // its first line
  };
  const Case cases[] = {
      {"PCDATA invalid Char value 1\n", 6, 13,
       "Część \"Wprowadzenie\", element P_1/P_1E: tekst zawiera znak U+0001, którego nie można zapisać w pliku XML."},
      {"Element '{t}P_1E': [facet 'pattern'] The value '12' is not accepted by the pattern '\\d{10}'.\n", 6, 0,
       "Część \"Wprowadzenie\", element P_1/P_1E: wartość nie ma postaci wymaganej przez schemat."},
      {"Element '{t}P_1': Missing child element(s). Expected is ( {t}P_1D ).\n", 4, 0,
       "Część \"Wprowadzenie\", element P_1: brakuje wymaganego elementu P_1D."},
      // Several elements on one line: the one the schemas name.
      {"Element '{t}KwotaA': 'x' is not a valid value of the atomic type.\n", 9, 0,
       "Część \"Bilans\", element Aktywa/KwotaA: niepoprawna wartość."},
      {"Element '{t}KodSprawozdania': This element is not expected. Expected is ( {t}WariantSprawozdania ).\n", 2, 0,
       "Element Naglowek, element KodSprawozdania: element nie jest dozwolony w tym miejscu (oczekiwany: "
       "WariantSprawozdania)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reported);
    const std::string text = DescribeStatementProblem(*def, kStatement, c.reported, c.line, c.column);
    EXPECT_EQ(text.substr(0, text.find('\n')), c.described);
    // libxml2's own words stay below, for whoever looks further.
    EXPECT_NE(text.find(std::string(c.reported).substr(0, 20)), std::string::npos);
  }
  // Without a place, the reported text as it was.
  EXPECT_EQ(DescribeStatementProblem(*def, kStatement, "anything", 0, 0), "anything");
}

}  // namespace
