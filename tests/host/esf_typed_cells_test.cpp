// What a person types into the cells and fields of a statement's part, through esf: an amount in złoty or in
// thousands, a year's value, a date, a text, each as an accountant types it and as no field takes it. Each is
// stored as typed with the command done, or refused at its cell with its reason, the command not done and
// nothing of that window stored (another change made in it included); judged by the rows before and after.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/data/host_database.h"
#include "host/data/sql_util.h"
#include "statement/stored_xml.h"
#include "tests/host/esf_command_fixture.h"
#include "tests/host/esf_rows.h"

namespace {

class EsfTypedCellsTest : public EsfCommandTest {
 protected:
  DATE Today() const override { return EsfDate(2026, 3, 20); }

  // The stored XML of the part of statement 1.
  std::string StoredPart(long part) {
    std::unique_ptr<esf::host::HostDatabase> db;
    EXPECT_EQ(S_OK, esf::host::HostDatabase::Open(_com_util::FromUtf8(db_), &db));
    if (!db) return "";
    _RecordsetPtr row = esf::host::QueryRecords(
        db->Plain(), L"SELECT sfe_Id FROM es_SprawozdanieFinElement WHERE sfe_IdNaglowka = 1 AND sfe_Rodzaj = ?",
        {_variant_t(LONG(part))});
    if (row->GetadoEOF()) return "";
    std::string stored;
    EXPECT_EQ(S_OK,
              ReadStoredXml(db->Plain(), esf::host::VariantToLong(row->GetCollect(_variant_t(L"sfe_Id"))), stored));
    return stored;
  }
  // The text without the blanks and line breaks the writer lays elements out with.
  static std::string Flat(const std::string& xml) {
    std::string out;
    for (size_t i = 0; i < xml.size(); ++i) {
      if (xml[i] == '\n') {
        while (i + 1 < xml.size() && xml[i + 1] == ' ') ++i;
        continue;
      }
      out += xml[i];
    }
    return out;
  }
};

TEST_F(EsfTypedCellsTest, EachCellStoresWhatWasTypedOrRefusesItWithItsReason) {
  const std::string zlotyFile = std::string(ESF_SOURCE_DIR) + "/examples/jednostka-inna-1-2.xml";
  const std::string thousandsFile =
      std::string(ESF_SOURCE_DIR) + "/tests/statement/statement_xml_data/mala_10e_inna.xml";
  const std::string taxFile = std::string(ESF_TEST_DATA) + "/print/filings/jednostka-inna-1-2-2022.xml";
  // Each window also takes another change first, which is stored with a value taken and lost with one refused.
  const std::string balance = "cell=26001=1:4,type=26001=5,key=enter,cell=26001=1:3,type=26001=";
  const std::string taxPage = "select=1000=1,key=tab,";
  const std::string total = taxPage +
                            "cell=26237/26001=16:4,type=26237/26001=7,key=enter,cell=26237/26001=6:4,"
                            "type=26237/26001=";
  const std::string yearValue = taxPage +
                                "cell=26237/26001=16:4,type=26237/26001=7,key=enter,cell=26237/26001=2:3,"
                                "type=26237/26001=";
  const std::string zlotyValue = taxPage + "cell=26237/26001=103:3,type=26237/26001=";
  const std::string date = "set=13092=Nowa Spółka,select=1000=2,set=7012=";
  const std::string name = "select=1000=2,set=7012=2018-02-01,select=1000=0,set=13092=";
  const std::string digits = "Kwota może mieć najwyżej 14 cyfr przed przecinkiem.";
  const std::string digitsInThousands = "Kwota może mieć najwyżej 13 cyfr przed przecinkiem.";
  const std::string whole = "Kwota nie może mieć części ułamkowej.";
  const std::string wholeForm = "Wpisz kwotę bez części ułamkowej, np. 1234.";
  const std::string noDay = "Nie ma takiego dnia: ";
  const std::string longName(300, 'N');
  const struct {
    const char* kind;
    const std::string& file;
    long part;
    std::string steps;  // up to the text typed
    std::string typed;
    std::string stored;  // taken: what the part holds after (blanks of the layout left out)
    std::string why;     // refused: the start of the reason said
  } cases[] = {
      {"złoty", zlotyFile, 1, balance, "1200,50", "<jin:Aktywa><dtsf:KwotaA>1200.50</dtsf:KwotaA><dtsf:KwotaB>5.00",
       ""},
      {"złoty", zlotyFile, 1, balance, "1 200,50", "<jin:Aktywa><dtsf:KwotaA>1200.50</dtsf:KwotaA>", ""},
      {"złoty", zlotyFile, 1, balance, "-0,5", "<jin:Aktywa><dtsf:KwotaA>-0.50</dtsf:KwotaA>", ""},
      {"złoty", zlotyFile, 1, balance, "1.5", "<jin:Aktywa><dtsf:KwotaA>1.50</dtsf:KwotaA>", ""},
      {"złoty", zlotyFile, 1, balance, "99999999999999999999", "", digits},
      {"złoty", zlotyFile, 1, balance, "-9223372036854775809", "", digits},
      {"złoty", zlotyFile, 1, balance, "abc", "", "Wpisz kwotę, np. 1234,56."},
      {"złoty", zlotyFile, 1, balance, "1e20", "", "Wpisz kwotę, np. 1234,56."},
      {"thousands", thousandsFile, 5, total, "1200,50", "", whole},
      {"thousands", thousandsFile, 5, total, "1 200",
       "<dtsf:P_ID_2><dtsf:Kwota><dtsf:RB><dtsf:KwotaA>1200</dtsf:KwotaA>", ""},
      {"thousands", thousandsFile, 5, total, "-0,5", "", whole},
      {"thousands", thousandsFile, 5, total, "1.5", "", whole},
      {"thousands", thousandsFile, 5, total, "99999999999999999999", "", digitsInThousands},
      {"thousands", thousandsFile, 5, total, "abc", "", wholeForm},
      {"thousands", thousandsFile, 5, total, "1e20", "", wholeForm},
      {"year value in thousands", thousandsFile, 5, yearValue, "1 234",
       "<dtsf:P_ID_1><dtsf:RB>1234</dtsf:RB></dtsf:P_ID_1><dtsf:P_ID_2>", ""},
      {"year value in thousands", thousandsFile, 5, yearValue, "-9223372036854775809", "", digitsInThousands},
      {"year value in thousands", thousandsFile, 5, yearValue, "1,5", "", whole},
      {"year value in thousands", thousandsFile, 5, yearValue, "abc", "", wholeForm},
      {"year value in złoty", taxFile, 5, zlotyValue, "1 200,50", "<dtsf:P_ID_10><dtsf:RB>1200.50</dtsf:RB>", ""},
      {"year value in złoty", taxFile, 5, zlotyValue, "abc", "", "Wpisz kwotę, np. 1234,56."},
      {"date", thousandsFile, 0, date, "2018-02-01", "<dtsf:DataOd>2018-02-01</dtsf:DataOd>", ""},
      {"date", thousandsFile, 0, date, "01.02.2018", "<dtsf:DataOd>2018-02-01</dtsf:DataOd>", ""},
      {"date", thousandsFile, 0, date, "2025-02-30", "", noDay + "2025-02-30."},
      {"date", thousandsFile, 0, date, "abc", "", "Niepoprawna data."},
      {"date", thousandsFile, 0, date, "1200,50", "", "Niepoprawna data."},
      // A start past the period's end is refused at it, as a date that is no day is.
      {"date", thousandsFile, 0, date, "2019-01-01", "",
       "Data początkowa nie może być późniejsza niż data końcowa (2018-12-31)."},
      // A text is stored as typed, its blanks included; one longer than its column, or a required one left
      // empty, is stored and said at its field, and the approval refuses it.
      {"text", thousandsFile, 0, name, " Nowa  Spółka ", "<dtsf:NazwaFirmy> Nowa  Spółka </dtsf:NazwaFirmy>", ""},
      {"text", thousandsFile, 0, name, longName, "<dtsf:NazwaFirmy>" + longName + "</dtsf:NazwaFirmy>", ""},
      {"text", thousandsFile, 0, name, "", "<dtsf:NazwaFirmy/>", ""},
      {"text", thousandsFile, 0, name, "Nowa\x01Spółka", "", "Tekst zawiera znak U+0001"},
  };
  std::map<std::string, std::string> imported;  // file -> its database as imported
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + ": " + c.typed);
    std::string& base = imported[c.file];
    if (base.empty()) {
      base = dir_ + "/imported" + std::to_string(imported.size()) + ".db";
      db_ = base;
      ASSERT_EQ(0, Run({"init"}));
      ASSERT_EQ(0, Run({"import", c.file, "--answer", "yes"})) << err_.str();
    }
    db_ = dir_ + "/case" + std::to_string(++n) + ".db";
    CopyDatabase(base, db_);
    const Rows before = ReadRows(db_, {"vwcg_KonfiguracjaWidoku"});
    const bool grid = c.steps.find("cell=") != std::string::npos;
    std::string typed;  // a comma of the text written as a step takes it
    for (char ch : c.typed) typed += ch == ',' ? std::string("\\,") : std::string(1, ch);
    const int code = Run({"edit-part", "1", std::to_string(c.part), "--dialog",
                          "26246:" + c.steps + typed + (grid ? ",key=enter,ok" : ",ok")});
    const std::string said = out_.str() + err_.str();
    const std::string difference = Difference(before, ReadRows(db_, {"vwcg_KonfiguracjaWidoku"}));
    if (c.why.empty()) {
      EXPECT_EQ(0, code) << said;
      EXPECT_NE(std::string::npos, out_.str().find("edit-part: done")) << said;
      EXPECT_NE("", difference);
      const std::string stored = Flat(StoredPart(c.part));
      EXPECT_NE(std::string::npos, stored.find(c.stored)) << stored.substr(0, 2000);
    } else {
      EXPECT_EQ(1, code) << said;
      EXPECT_NE(std::string::npos, err_.str().find("esf: edit-part: " + c.why)) << said;
      EXPECT_EQ("", difference);
    }
  }
}

// The rows A, B and C of a cash flow of version 1-2 only group others: their cells take no typing, and the
// script is told why, with nothing stored.
TEST_F(EsfTypedCellsTest, ACashFlowGroupRowTakesNoTyping) {
  ASSERT_EQ(0, Run({"import", std::string(ESF_TEST_DATA) + "/print/filings/jednostka-inna-1-2-2022.xml", "--answer",
                    "yes", "--answer", "yes"}))
      << err_.str();
  const std::string before = StoredPart(4);
  for (const char* cell : {"1:3", "15:4"}) {  // A, and B
    SCOPED_TRACE(cell);
    EXPECT_EQ(1, Run({"edit-part", "1", "4", "--dialog",
                      std::string("26246:cell=26001=") + cell + ",type=26001=100,key=enter,ok"}));
    EXPECT_NE(std::string::npos,
              err_.str().find("esf: edit-part: type 26001=100: the cell cannot be changed (Pozycja tylko grupuje inne "
                              "pozycje i nie ma własnych wartości: wpisz je w pozycjach, które grupuje.)"))
        << err_.str();
    EXPECT_EQ(StoredPart(4), before);
  }
}

// A required field left empty is stored so and said as a warning at the field: the command is done, and the
// approval then refuses the statement.
TEST_F(EsfTypedCellsTest, ARequiredFieldEmptiedIsStoredWithItsWarning) {
  ASSERT_EQ(0, Run({"import", std::string(ESF_SOURCE_DIR) + "/tests/statement/statement_xml_data/mala_10e_inna.xml",
                    "--answer", "yes"}))
      << err_.str();
  ASSERT_EQ(0, Run({"edit-part", "1", "0", "--dialog", "26246:set=13092=,ok"})) << out_.str() << err_.str();
  EXPECT_TRUE(Said("error tip at 13092 [Błąd]: Pole nie może być puste.")) << out_.str();
  EXPECT_TRUE(Said("edit-part: done")) << out_.str();
  EXPECT_EQ("", err_.str());
  EXPECT_NE(std::string::npos, StoredPart(0).find("<dtsf:NazwaFirmy/>"));
  EXPECT_EQ(1, Run({"approve", "1", "--date", "2026-03-10", "--answer", "yes"})) << out_.str() << err_.str();
}

// A value in thousands stored with a fraction (an import answered "yes" takes one) is shown as stored and
// written back so when nobody changed it; a whole number typed over it is stored as typed.
TEST_F(EsfTypedCellsTest, AThousandsCellShowsWhatIsStoredAndStoresWhatIsTyped) {
  std::string text;
  {
    std::ifstream in(std::string(ESF_SOURCE_DIR) + "/tests/statement/statement_xml_data/mala_10e_inna.xml");
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const size_t total = text.find("<dtsf:KwotaA>3</dtsf:KwotaA>", text.find("<dtsf:P_ID_2>"));
  ASSERT_NE(std::string::npos, total);
  text.replace(total, 28, "<dtsf:KwotaA>1234.7</dtsf:KwotaA>");
  const std::string file = dir_ + "/ulamek.xml";
  std::ofstream(file) << text;
  ASSERT_EQ(0, Run({"import", file, "--answer", "yes", "--answer", "yes"})) << out_.str() << err_.str();
  const std::string base = db_, taxPage = "select=1000=1,key=tab,";
  const std::string stored = "<dtsf:P_ID_2><dtsf:Kwota><dtsf:RB><dtsf:KwotaA>";
  const struct {
    const char* what;
    std::string steps;
    std::string shown;  // in the cell as the window last showed it
    std::string held;
  } cases[] = {
      {"another cell changed", "cell=26237/26001=16:4,type=26237/26001=7,key=enter,", "1234.7", stored + "1234.7<"},
      {"typed over", "cell=26237/26001=6:4,type=26237/26001=1235,key=enter,", "1235", stored + "1235<"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    db_ = dir_ + "/ulamek" + std::to_string(++n) + ".db";
    CopyDatabase(base, db_);
    ASSERT_EQ(0, Run({"edit-part", "1", "5", "--dialog", "26246:" + taxPage + c.steps + "ok"}))
        << out_.str() << err_.str();
    const std::string said = out_.str();
    EXPECT_NE(std::string::npos, said.find("| <dtsf:RB> |  | " + c.shown + " |", said.rfind("after the steps")))
        << said;
    const std::string part = Flat(StoredPart(5));
    EXPECT_NE(std::string::npos, part.find(c.held)) << part.substr(0, 3000);
  }
}

// Every amount of a part's position grid cleared: the part still holds its element and the positions the
// schema requires of it, each cleared amount said at its cell; never a document without its element.
TEST_F(EsfTypedCellsTest, APartWhoseAmountsAreAllClearedKeepsItsElement) {
  const std::string data = std::string(ESF_SOURCE_DIR) + "/tests/statement/statement_xml_data/";
  const struct {
    const char* file;
    long part;
    std::vector<std::string> held;  // elements the part holds after
  } cases[] = {
      {"mala_12.xml", 1, {"<tns:BilansJednostkaMala ", "<jma:Aktywa", "<jma:Pasywa"}},
      {"mala_12.xml", 2, {"<tns:RZiSJednostkaMala ", "<jma:RZiSKalk>", "<jma:J", "<jma:L"}},
      {"mala_10e.xml", 2, {"<tns:RZiSJednostkaMala ", "<jma:RZiSPor>", "<jma:H", "<jma:J"}},
      {"mikro_12.xml", 1, {"<tns:BilansJednostkaMikro ", "<jmi:Aktywa", "<jmi:Pasywa"}},
      {"mikro_12.xml", 2, {"<tns:RZiSJednostkaMikro ", "<jmi:F"}},
      {"op_12.xml", 1, {"<tns:BilansJednostkaOp ", "<jop:Aktywa", "<jop:Pasywa"}},
      {"op_12.xml", 2, {"<tns:RZiSJednostkaOp ", "<jop:M", "<jop:O"}},
  };
  std::map<std::string, std::string> imported;
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " part " + std::to_string(c.part));
    std::string& base = imported[c.file];
    if (base.empty()) {
      base = db_ = dir_ + "/wyczyszczone" + std::to_string(imported.size()) + ".db";
      ASSERT_EQ(0, Run({"init"}));
      ASSERT_EQ(0, Run({"import", data + c.file, "--answer", "yes", "--answer", "yes"})) << err_.str();
    }
    db_ = dir_ + "/przypadek" + std::to_string(++n) + ".db";
    CopyDatabase(base, db_);
    // Each cell of the amounts' columns of each row of the grid, as the window shows it, cleared.
    (void)Run({"edit-part", "1", std::to_string(c.part), "--dialog", "26246:cancel"});  // only to be shown
    std::istringstream shown(out_.str());
    std::string line, steps;
    long rows = 0, columns = 0;
    while (std::getline(shown, line)) {
      if (line.find("columns: ") != std::string::npos && !columns)
        columns = long(std::count(line.begin(), line.end(), '|')) + 1;
      if (line.rfind("        ", 0) == 0 && line.size() > 8 && std::isdigit(static_cast<unsigned char>(line[8])))
        ++rows;
    }
    ASSERT_GT(rows, 0) << out_.str();
    for (long r = 1; r <= rows; ++r)
      for (long col = 3; col <= columns; ++col)
        steps += "cell=26001=" + std::to_string(r) + ":" + std::to_string(col) + ",menu=26001=16590,";
    ASSERT_EQ(0, Run({"edit-part", "1", std::to_string(c.part), "--dialog", "26246:" + steps + "ok"})) << err_.str();
    EXPECT_TRUE(
        Said("error tip at 26001 [Błąd]: Pole w kolumnie 'Kwota na dzień kończący bieżący rok obrotowy' "
             "nie może być puste."));
    const std::string part = StoredPart(c.part);
    for (const std::string& element : c.held) EXPECT_NE(std::string::npos, part.find(element)) << element << part;
  }
}

}  // namespace
