// A statement the parser or the schemas refused is described by its part, the element in it and the
// reason the XML layer gave, found from the place it reported.
#include "statement/statement_problem.h"

#include <gtest/gtest.h>

#include "platform/com/comdef.h"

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
      {"tekst zawiera znak U+0001, którego nie można zapisać w pliku XML", 6, 13,
       "Część \"Wprowadzenie\", element P_1/P_1E: tekst zawiera znak U+0001, którego nie można zapisać w pliku XML."},
      {"element P_1E: wartość \"12\" nie ma postaci wymaganej przez schemat", 6, 0,
       "Część \"Wprowadzenie\", element P_1/P_1E: wartość \"12\" nie ma postaci wymaganej przez schemat."},
      {"element P_1: brakuje wymaganego elementu P_1D", 4, 0,
       "Część \"Wprowadzenie\", element P_1: brakuje wymaganego elementu P_1D."},
      // Several elements on one line: the one the schemas name.
      {"element KwotaA: wartość \"x\" nie jest poprawną liczbą dziesiętną", 9, 0,
       "Część \"Bilans\", element Aktywa/KwotaA: wartość \"x\" nie jest poprawną liczbą dziesiętną."},
      {"element KodSprawozdania: element nie jest dozwolony w tym miejscu (oczekiwany: WariantSprawozdania)", 2, 0,
       "Element Naglowek, element KodSprawozdania: element nie jest dozwolony w tym miejscu (oczekiwany: "
       "WariantSprawozdania)."},
      // An attribute stays named.
      {"element P_1E, atrybut a: atrybut nie jest dozwolony", 6, 0,
       "Część \"Wprowadzenie\", element P_1/P_1E: atrybut a: atrybut nie jest dozwolony."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reported);
    EXPECT_EQ(DescribeStatementProblem(*def, kStatement, c.reported, c.line, c.column), c.described);
  }
  // Without a place, the reported text as it was; with a line but no element there, the line.
  EXPECT_EQ(DescribeStatementProblem(*def, kStatement, "anything", 0, 0), "anything");
  EXPECT_EQ(DescribeStatementProblem(*def, kStatement, "anything", 40, 0), "anything (wiersz 40)");
}

// The column libxml2 gives for the place just after the occurrence-th text marker of a one-line statement:
// characters from 1, a Polish letter one character.
long ColumnAfter(const std::string& xml, const std::string& marker, int occurrence) {
  size_t at = std::string::npos;
  for (int i = 0; i < occurrence; ++i) at = xml.find(marker, at == std::string::npos ? 0 : at + 1);
  const std::wstring before = _com_util::FromUtf8(xml.substr(0, at + marker.size()));
  return long(before.size()) + 1;
}

// A statement as the approval builds it stands on one line after its first long text: the element a schema
// error is about is found by the line and the column where the validator raised it, never by its name
// alone (the last element of that name on the line would be another).
TEST(StatementProblem, TheLineAndTheColumnNameTheElement) {
  const XmlDefSprawozdanie* def = FindDefinition(TJ_INNA, ESF_WERSJA_1_2);
  ASSERT_NE(def, nullptr);
  const std::string xml =
      std::string(
          "<tns:JednostkaInna xmlns:tns=\"t\" xmlns:dtsf=\"d\">\n"
          "<tns:WprowadzenieDoSprawozdaniaFinansowego><tns:P_1><tns:P_1A><dtsf:NazwaFirmy>") +
      std::string(60, 'x') +
      "Zażółć gęślą jaźń, Żółta Łąka, Ćma Źródło"
      "ąęćłńóśźżąęćłńóśźżąęćłńóśźżąęćłńóśźżąęćłńóśźżąęćłńóśźżąęćłńóśźżąęćłńóśźż</dtsf:NazwaFirmy>"
      "<dtsf:Siedziba><dtsf:Miejscowosc>Łódź-miasto</dtsf:Miejscowosc></dtsf:Siedziba></tns:P_1A>"
      "<tns:P_1B><dtsf:Adres><dtsf:Miejscowosc>Łódź</dtsf:Miejscowosc></dtsf:Adres></tns:P_1B></tns:P_1>"
      "<tns:P_2><dtsf:DataOd>2022-13-01</dtsf:DataOd><dtsf:DataDo>2022-12-31</dtsf:DataDo></tns:P_2>"
      "<tns:P_3><dtsf:DataOd>2022-01-01</dtsf:DataOd><dtsf:DataDo>2022-12-31</dtsf:DataDo></tns:P_3>"
      "</tns:WprowadzenieDoSprawozdaniaFinansowego>"
      "<tns:Bilans><tns:Aktywa><dtsf:PozycjaUszczegolawiajaca_1><dtsf:NazwaPozycji>Długa</dtsf:NazwaPozycji>"
      "</dtsf:PozycjaUszczegolawiajaca_1></tns:Aktywa></tns:Bilans>"
      "<tns:DodatkoweInformacjeIObjasnieniaJednostkaInna><tns:InformacjaDodatkowaDotyczacaPodatkuDochodowego>"
      "<dtsf:P_ID_5><dtsf:Art>123456</dtsf:Art></dtsf:P_ID_5>"
      "<dtsf:P_ID_9><dtsf:PozycjaUzytkownika><dtsf:NazwaPozycji>Inna</dtsf:NazwaPozycji><dtsf:Art>12</dtsf:Art>"
      "</dtsf:PozycjaUzytkownika></dtsf:P_ID_9>"
      "</tns:InformacjaDodatkowaDotyczacaPodatkuDochodowego></tns:DodatkoweInformacjeIObjasnieniaJednostkaInna>"
      "</tns:JednostkaInna>";
  const std::string facet = ": tekst jest za długi (długość 251, najwięcej 250)";
  struct Case {
    const char* element;  // as libxml2 names it
    std::string after;    // the place: just after this tag
    int occurrence;
    std::string described;
  };
  const Case cases[] = {
      {"NazwaPozycji", "</dtsf:NazwaPozycji>", 1,
       "Część \"Bilans\", element Aktywa/PozycjaUszczegolawiajaca_1/NazwaPozycji"},
      {"NazwaPozycji", "</dtsf:NazwaPozycji>", 2,
       "Część \"Dodatkowe informacje\", element InformacjaDodatkowaDotyczacaPodatkuDochodowego/P_ID_9/"
       "PozycjaUzytkownika/NazwaPozycji"},
      {"Miejscowosc", "</dtsf:Miejscowosc>", 1, "Część \"Wprowadzenie\", element P_1/P_1A/Siedziba/Miejscowosc"},
      {"DataOd", "</dtsf:DataOd>", 1, "Część \"Wprowadzenie\", element P_2/DataOd"},
      {"Art", "</dtsf:Art>", 1,
       "Część \"Dodatkowe informacje\", element InformacjaDodatkowaDotyczacaPodatkuDochodowego/P_ID_5/Art"},
      // Raised at a start tag: the element just opened.
      {"P_ID_9", "<dtsf:P_ID_9>", 1,
       "Część \"Dodatkowe informacje\", element InformacjaDodatkowaDotyczacaPodatkuDochodowego/P_ID_9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after + " " + std::to_string(c.occurrence));
    const std::string reported = std::string("element ") + c.element + facet;
    const std::string text = DescribeStatementProblem(
        *def, xml, reported, 2, ColumnAfter(xml, c.after, c.occurrence) - ColumnAfter(xml, "\n", 1) + 1);
    EXPECT_EQ(text.substr(0, text.find(':')), c.described);
  }
}

}  // namespace
