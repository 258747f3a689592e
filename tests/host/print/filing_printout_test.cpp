// Public filings printed part by part through esf, as an accountant prints a statement to sign it: every
// value of every field that a part hands the print object reads whole in its PDF (long texts, amounts as
// Polish statements print them, yes-or-no elements in words), nothing runs past a page's bottom margin,
// and every page names the entity, the balance-sheet date and the page of pages. The filings are real ones
// (filings/README.md), kept as filed.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "host/data/host_database.h"
#include "tests/host/esf_command_fixture.h"
#include "tests/host/print/pdf_reading.h"
#include "tests/host/print/printed_parts.h"
#include "tests/printing/recordset_rows.h"

namespace {

// A decimal of the file as the printout writes it, white space aside: a decimal comma and two decimals.
std::string PrintedAmount(std::string value) {
  const size_t dot = value.find('.');
  if (dot == std::string::npos) return value + ",00";
  value[dot] = ',';
  while (value.size() - dot < 3) value += '0';
  return value;
}

// What a field's value looks like in the printout.
std::string Printed(const std::string& field, const std::string& value) {
  static const std::set<std::string> amounts = {"KwotaA",   "KwotaB",   "KwotaB1",  "RokBiezacy",
                                                "RBKwotaA", "RBKwotaB", "RBKwotaC", "RokPoprzedni",
                                                "RPKwotaA", "RPKwotaB", "RPKwotaC"};
  static const std::set<std::string> yesNo = {"DaneLaczne", "Kontynuacja", "Zagrozenia", "Polaczenie"};
  if (amounts.count(field)) return PrintedAmount(value);
  if (yesNo.count(field)) return value == "true" ? "Tak" : value == "false" ? "Nie" : value;
  return value;
}

// Every word of the text, in its order, in the printed words (a page's head and foot may stand between two
// of them where the text goes on over a page).
::testing::AssertionResult PrintedWhole(const std::string& printed, const std::string& text) {
  std::istringstream words(text);
  size_t at = std::string::npos;
  for (std::string word; words >> word;) {
    const size_t found = printed.find(word, at == std::string::npos ? 0 : at);
    if (found == std::string::npos)
      return ::testing::AssertionFailure() << "\"" << word << "\" is missing, in: " << text.substr(0, 200);
    at = found + word.size();
  }
  return ::testing::AssertionSuccess();
}

class FilingPrintoutTest : public EsfCommandTest {};

TEST_F(FilingPrintoutTest, EveryFieldOfEveryPartPrintsWholeWithinTheMargins) {
  struct Filing {
    const char* file;
    const char* entity;
    const char* balanceDay;
  };
  const Filing filings[] = {
      {"jednostka-inna-1-2-2022.xml", "Firma Budowlana Granit Spółka z ograniczoną odpowiedzialnością", "2022-12-31"},
      {"jednostka-mikro-1-0E-2018.xml",
       "BUDOWNICTWO WODNO-INŻYNIERYJNE I DROGOWE SPÓŁKA Z OGRANICZONĄ ODPOWIEDZIALNOŚCIĄ", "2018-12-31"},
  };
  std::unique_ptr<esf::host::HostDatabase> db;
  int fields = 0;
  for (size_t f = 0; f < std::size(filings); ++f) {
    const Filing& filing = filings[f];
    SCOPED_TRACE(filing.file);
    ASSERT_EQ(0, Run({"import", std::string(ESF_TEST_DATA) + "/print/filings/" + filing.file, "--answer", "yes"}))
        << out_.str() << err_.str();
    const LONG header = LONG(f + 1);
    if (!db) {
      ASSERT_EQ(S_OK, esf::host::HostDatabase::Open(_com_util::FromUtf8(db_), &db));
    }
    printtest::ForEachPrintedPart(*db, header, [&](LONG part, const ElementPrintout& printout) {
      const std::string pdf = dir_ + "/" + std::to_string(header) + "-" + std::to_string(part) + ".pdf";
      ASSERT_EQ(0, Run({"print", std::to_string(header), "--part", std::to_string(part), "--out", pdf})) << err_.str();
      const int pages = pdftest::ExpectPagesWithinMargins(pdf);
      const std::string text = pdftest::Text(pdf);
      size_t heads = 0;
      std::istringstream lines(text);
      for (std::string line; std::getline(lines, line);)
        heads += line.find(std::string("Dzień bilansowy: ") + filing.balanceDay) != std::string::npos;
      EXPECT_EQ(size_t(pages), heads) << text;
      const std::string printed = pdftest::Words(pdf);
      EXPECT_TRUE(PrintedWhole(printed, filing.entity));
      for (const ElementPrintout::Source& s : printout.sources)
        for (const printtest::Row& row : printtest::ReadRows(s.recordset))
          for (const auto& [name, value] : row) {
            if (!value || value->empty()) continue;
            ++fields;
            EXPECT_TRUE(PrintedWhole(printed, Printed(name, *value))) << name;
          }
    });
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(fields, 300);
}

// A filing whose long text is cut inside sentences ("odpisy" | "aktualizujące", "kursu" | "średniego") prints
// the sentence going on, never glued; its header is marked as not approved until it is, and again once the
// approval is withdrawn, while the date it was drawn up on is printed as that date throughout.
TEST_F(FilingPrintoutTest, PiecesOfALongTextGoOnAsTheSentenceAndAnUnapprovedHeaderSaysSo) {
  ASSERT_EQ(
      0, Run({"import", std::string(ESF_TEST_DATA) + "/print/filings/jednostka-mala-1-2-2022.xml", "--answer", "yes"}))
      << out_.str() << err_.str();
  const std::string intro = dir_ + "/0.pdf";
  ASSERT_EQ(0, Run({"print", "1", "--part", "0", "--out", intro})) << err_.str();
  const std::string text = pdftest::Text(intro);
  for (const char* glued : {"odpisyaktualizujące", "kursuśredniego"})
    EXPECT_EQ(text.find(glued), std::string::npos) << glued;
  EXPECT_NE(text.find("pomniejszonej o odpisy"), std::string::npos) << text;
  EXPECT_NE(text.find("aktualizujące."), std::string::npos) << text;

  const auto header = [&](const std::string& name) {
    const std::string pdf = dir_ + "/" + name + ".pdf";
    EXPECT_EQ(0, Run({"print", "1", "--out", pdf})) << err_.str();
    return pdftest::Text(pdf);
  };
  const auto drawnUp = [](const std::string& printed) {
    std::istringstream lines(printed);
    for (std::string line; std::getline(lines, line);)
      if (line.find("Data sporządzenia") != std::string::npos) return line;
    return std::string();
  };
  std::string printed = header("imported");
  EXPECT_NE(printed.find("Sprawozdanie niezatwierdzone"), std::string::npos) << printed;
  EXPECT_NE(drawnUp(printed).find("2023-"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("Data zatwierdzenia"), std::string::npos) << printed;
  ASSERT_EQ(0, Run({"approve", "1", "--date", "2023-06-30", "--answer", "yes"})) << out_.str() << err_.str();
  printed = header("approved");
  EXPECT_EQ(printed.find("niezatwierdzone"), std::string::npos) << printed;
  EXPECT_NE(drawnUp(printed).find("2023-06-30"), std::string::npos) << printed;
  ASSERT_EQ(0, Run({"withdraw", "1", "--answer", "yes"})) << out_.str() << err_.str();
  printed = header("withdrawn");
  EXPECT_NE(printed.find("Sprawozdanie niezatwierdzone"), std::string::npos) << printed;
}

// The pieces of a long text print as the window shows them: one of the full 3,500 characters goes on into the
// next, even inside a word ("wyc" | "enia"), and a shorter one ends its paragraph, so that the filing's
// paragraphs ("… ustawy o rachunkowości." | "Rzeczowe aktywa trwałe …") each start a line of their own.
TEST_F(FilingPrintoutTest, PiecesOfALongTextPrintAsTheWindowShowsThem) {
  std::ifstream in(std::string(ESF_TEST_DATA) + "/print/filings/jednostka-inna-1-2-2022.xml", std::ios::binary);
  std::string filing((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string open = "<tns:P_7B>", close = "</tns:P_7B>";
  const size_t at = filing.find(open);
  ASSERT_NE(std::string::npos, at);
  // A first text cut inside a word at exactly 3,500 characters (ASCII, so characters are bytes).
  std::string filler;
  while (filler.size() < 3500) filler += "Przychody ustala sie memorialowo. ";
  filler = filler.substr(0, 3496) + " wyc";
  filing.insert(at, open + filler + close + open + "enia zapasow dokonuje sie wedlug cen nabycia." + close);
  const std::string path = dir_ + "/Pociety.xml";
  std::ofstream(path, std::ios::binary) << filing;
  ASSERT_EQ(0, Run({"import", path, "--answer", "yes"})) << out_.str() << err_.str();
  const std::string pdf = dir_ + "/0.pdf";
  ASSERT_EQ(0, Run({"print", "1", "--part", "0", "--out", pdf})) << err_.str();
  const std::string text = pdftest::Text(pdf);
  EXPECT_NE(std::string::npos, text.find("wycenia zapasow")) << text;
  EXPECT_EQ(std::string::npos, text.find("wyc enia")) << text;
  // The filing's own paragraphs, each a piece, stand apart.
  bool ownLine = false;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    ownLine = ownLine || line.substr(line.find_first_not_of(' ') == std::string::npos ? 0 : line.find_first_not_of(' '))
                                 .rfind("Rzeczowe aktywa trwałe", 0) == 0;
  EXPECT_TRUE(ownLine) << text;
  EXPECT_EQ(std::string::npos, text.find("rachunkowości. Rzeczowe aktywa trwałe")) << text;
}

}  // namespace
