// Every command runs on what its arguments and steps name, or on nothing: a target that is not there, a
// step that cannot be done or a refusal of the module ends it with exit 1, its reason on the error output
// and the database as it was; and it is done only when the module stored what it was run for.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/host/esf_command_fixture.h"
#include "tests/host/esf_rows.h"

namespace {

const char kList[] = "Kalvero.SprawozdaniaFinansoweSvc";

// The states a case starts from.
enum class State {
  kImported,    // as imported: not approved, every part computed
  kApproved,    // approved with its parts
  kSigned,      // approved and signed
  kSent,        // filed with the tax administration, approved, signed and sent
  kReceipt,     // sent, and its receipt received
  kPartMissing  // part 5 chosen but not computed
};

// A public filing of a small entity (parts 0, 1, 2 and 5, all computed), imported on a day after its
// period, with the books' current fiscal year its own so that the list shows it.
class EsfTargetTest : public EsfCommandTest {
 protected:
  DATE Today() const override { return EsfDate(2023, 4, 14); }
  void SetUp() override {
    EsfCommandTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(0, Run({"import", std::string(ESF_TEST_DATA) + "/print/filings/jednostka-mala-1-2-2022.xml"}))
        << err_.str();
    const std::string year = dir_ + "/rok.csv";
    std::ofstream(year) << "year;2022;2022-01-01;2022-12-31;current\n";
    ASSERT_EQ(0, Run({"ledger", year})) << err_.str();
  }
  void Sql(const std::string& statement) {
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(db_.c_str(), &db));
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr)) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  Rows Dump() const { return ReadRows(db_, kLayout); }
  std::string Missing(const std::string& name) const { return dir_ + "/" + name; }
  // The statement as imported brought to the state.
  void Reach(State state) {
    const std::vector<std::string> approve = {"approve", "1", "--date", "2023-03-31", "--answer", "yes"};
    switch (state) {
      case State::kImported:
        break;
      case State::kApproved:
        ASSERT_EQ(0, Run(approve)) << err_.str();
        break;
      case State::kSigned:
        ASSERT_EQ(0, Run(approve)) << err_.str();
        Sql("INSERT INTO es_WysylkaElektroniczna (sfw_IdNaglowka, sfw_XMLPodpisany, sfw_Status) VALUES (1, "
            "CAST('<podpisany/>' AS BLOB), 1)");
        break;
      case State::kSent:
      case State::kReceipt:
        Sql("UPDATE es_SprawozdanieFinNaglowek SET sfn_MiejsceSkladania = 1");
        ASSERT_EQ(0, Run(approve)) << err_.str();
        Sql("INSERT INTO es_WysylkaElektroniczna (sfw_IdNaglowka, sfw_XMLPodpisany, sfw_Status, sfw_NrReferencyjny) "
            "VALUES (1, CAST('<podpisany/>' AS BLOB), 2, '1-abc')");
        if (state == State::kReceipt)
          Sql("UPDATE es_WysylkaElektroniczna SET sfw_Status = 3, sfw_Upo = CAST('<Potwierdzenie/>' AS BLOB)");
        break;
      case State::kPartMissing:
        Sql("DELETE FROM es_SprawozdanieFinElement WHERE sfe_Rodzaj = 5");
        break;
    }
  }
};

struct Case {
  const char* what;
  State state;
  std::vector<std::string> command;
  const char* reason;  // on the error output
};

TEST_F(EsfTargetTest, ACommandWhoseTargetIsMissingOrRefusedStoresNothingAndSaysWhy) {
  const std::string file = Missing("plik.xml"), pdf = Missing("wydruk.pdf");
  const std::string longName(251, 'n');
  std::ofstream(Missing("podpisany.xml")) << "<podpisany/>";
  const std::string upo = Missing("upo.xml");
  std::ofstream(upo) << "<Potwierdzenie/>";
  const Case cases[] = {
      // No such statement.
      {"compute", State::kImported, {"compute", "9", "0"}, "there is no statement 9"},
      {"edit", State::kImported, {"edit", "9"}, "there is no statement 9"},
      {"edit-part", State::kImported, {"edit-part", "9", "0"}, "there is no statement 9"},
      {"withdraw-part", State::kImported, {"withdraw-part", "9", "0"}, "there is no statement 9"},
      {"approve", State::kImported, {"approve", "9", "--date", "2023-03-31"}, "there is no statement 9"},
      {"withdraw", State::kImported, {"withdraw", "9"}, "there is no statement 9"},
      {"delete", State::kImported, {"delete", "9", "--answer", "yes"}, "there is no statement 9"},
      {"export", State::kImported, {"export", "9", file}, "there is no statement 9"},
      {"export-signed", State::kImported, {"export-signed", "9", file}, "there is no statement 9"},
      {"sign", State::kImported, {"sign", "9"}, "there is no statement 9"},
      {"send", State::kImported, {"send", "9"}, "there is no statement 9"},
      {"upo", State::kImported, {"upo", "9"}, "there is no statement 9"},
      {"import-signed", State::kImported, {"import-signed", "9", Missing("podpisany.xml")}, "there is no statement 9"},
      {"print", State::kImported, {"print", "9", "--out", pdf}, "there is no statement 9"},
      // A part not chosen for the statement (its parts: 0, 1, 2, 5).
      {"compute", State::kImported, {"compute", "1", "3"}, "part 3 is not among the parts chosen for it (0, 1, 2, 5)"},
      {"edit-part",
       State::kImported,
       {"edit-part", "1", "4", "--dialog", "26246:select=1000=4,set=7017=X,ok"},
       "part 4 is not among the parts chosen for it (0, 1, 2, 5)"},
      {"withdraw-part", State::kApproved, {"withdraw-part", "1", "3"}, "part 3 is not among the parts chosen"},
      {"print part", State::kImported, {"print", "1", "--part", "3", "--out", pdf}, "has no part 3 to print"},
      // A part chosen but not computed.
      {"edit-part", State::kPartMissing, {"edit-part", "1", "5"}, "part 5 is not computed"},
      {"withdraw-part", State::kPartMissing, {"withdraw-part", "1", "5"}, "part 5 is not computed"},
      {"approve", State::kPartMissing, {"approve", "1", "--date", "2023-03-31", "--answer", "yes"}, "esf: approve: "},
      {"print part", State::kPartMissing, {"print", "1", "--part", "5", "--out", pdf}, "has no part 5 to print"},
      // A row out of range in the list's grids: the command after it is not run.
      {"service statement row",
       State::kImported,
       {"service", kList, "steps=cell=59648=5:1", "command=13344"},
       "cell 59648=5:1"},
      {"service state", State::kImported, {"service", kList, "steps=cell=59648=5:1", "state=16583"}, "cell 59648=5:1"},
      {"service menu item", State::kImported, {"service", kList, "operation=99"}, "the module has no menu item 99"},
      {"service part row",
       State::kImported,
       {"service", kList, "steps=cell=59648=1:1,cell=59649=6:1", "command=16576", "--answer", "yes"},
       "cell 59649=6:1"},
      // A step that cannot be done.
      {"edit pick", State::kImported, {"edit", "1", "--dialog", "7000:pick=7002=Nie ma,ok"}, "no item \"Nie ma\""},
      {"edit click", State::kImported, {"edit", "1", "--dialog", "7000:click=9999,ok"}, "no control 9999"},
      {"edit-part page",
       State::kImported,
       {"edit-part", "1", "0", "--dialog", "26246:select=1000=9,set=7017=X,ok"},
       "esf: edit-part: dialog 26246"},
      {"service key",
       State::kImported,
       {"service", kList, "steps=cell=59648=1:1,click=4242", "command=16576", "--answer", "yes"},
       "4242"},
      {"service command steps",
       State::kImported,
       {"service", kList, "steps=cell=59648=1:1,cell=59649=1:1", "command=16575", "--dialog",
        "26246:select=1000=1,pick=16664=Nie ma,ok"},
       "esf: command 16575: dialog 26246: no control 16664"},
      // A window left open by its script: its OK refused.
      {"define", State::kImported, {"define", "--dialog", "7000:set=154=nowe,ok"}, "esf: define: Należy podać typ."},
      {"attachment",
       State::kImported,
       {"edit-part", "1", "5", "--dialog", "26246:click=7019,ok", "--dialog",
        "26244:set=146=Informacja,set=7025=" + Missing("nie-ma.txt") + ",ok"},
       "esf: edit-part: Wybrany plik nie istnieje."},
      // A value refused at its field when OK is pressed.
      {"approval date",
       State::kImported,
       {"approve", "1", "--date", "2022-06-01", "--answer", "yes"},
       "esf: approve: Sprawozdanie nie może zostać zatwierdzone przed końcem okresu"},
      {"name",
       State::kImported,
       {"edit", "1", "--dialog", "7000:set=154=" + longName + ",ok"},
       "esf: edit: Nazwa e-Sprawozdania może mieć najwyżej 250 znaków."},
      {"same name",
       State::kImported,
       {"import", std::string(ESF_TEST_DATA) + "/print/filings/jednostka-mala-1-2-2022.xml"},
       "Proszę podać unikatową nazwę pliku!"},
      // The module refuses.
      {"approval after the schema",
       State::kImported,
       {"approve", "1", "--date", "2100-01-01", "--answer", "yes"},
       "esf: approve: Błąd walidacji xml'a: Element Naglowek, element DataSporzadzenia: wartość 2100-01-01 jest "
       "większa"},
      {"compute again", State::kImported, {"compute", "1", "0"}, "esf: compute: "},
      {"delete approved",
       State::kApproved,
       {"delete", "1", "--answer", "yes", "--answer", "yes"},
       "Nie można usunąć zatwierdzonego sprawozdania."},
      {"withdraw part of approved",
       State::kApproved,
       {"withdraw-part", "1", "1"},
       "Nie można wycofać zatwierdzenia elementu, jeżeli zatwierdzono e-Sprawozdanie."},
      {"edit approved part",
       State::kApproved,
       {"edit-part", "1", "1", "--dialog", "26246:ok"},
       "esf: edit-part: Element jest zatwierdzony, więc można go tylko obejrzeć."},
      {"withdraw signed", State::kSigned, {"withdraw", "1"}, "it is signed"},
      {"service withdraw signed",
       State::kSigned,
       {"service", kList, "steps=cell=59648=1:1", "command=16584"},
       "esf: command 16584: Sprawozdanie zostało już przekazane do wysyłki elektronicznej."},
      {"service delete approved part",
       State::kApproved,
       {"service", kList, "steps=cell=59648=1:1,cell=59649=2:1", "command=16576", "--answer", "yes"},
       "esf: command 16576: "},
      {"service delete approved",
       State::kApproved,
       {"service", kList, "steps=cell=59648=1:1", "command=13344", "--answer", "yes", "--answer", "yes"},
       "Nie można usunąć zatwierdzonego sprawozdania."},
      {"receipt unreadable",
       State::kSent,
       {"upo", "1", "--dialog", "3013:click=3033,close", "--file", upo, "--answer", "yes"},
       "esf: upo: Błąd odczytu z pliku poświadczenia odbioru."},
  };
  const std::string base = dir_ + "/base.db";
  CopyDatabase(db_, base);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": esf " + [&] {
      std::string line;
      for (const std::string& w : c.command) line += (line.empty() ? "" : " ") + w.substr(0, 60);
      return line;
    }());
    CopyDatabase(base, db_);
    ASSERT_NO_FATAL_FAILURE(Reach(c.state));
    const Rows before = Dump();
    EXPECT_EQ(1, Run(c.command)) << out_.str() << err_.str();
    EXPECT_NE(std::string::npos, err_.str().find(c.reason)) << out_.str() << err_.str();
    EXPECT_EQ("", Difference(before, Dump())) << out_.str() << err_.str();
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(pdf));
  }
}

// Every writer of a file behind a save dialog, the file refused (one is there by that name) or not given:
// exit 1 with the reason, the file that is there as it was, and nothing stored (no mark of an export).
TEST_F(EsfTargetTest, AFileRefusedOrNotGivenIsNoFileWritten) {
  const std::string file = Missing("plik");
  const char kExists[] = "plik exists; it is not replaced", kNotGiven[] = "no file was given for its save dialog";
  const std::string title = "steps=cell=59648=1:1", part = "steps=cell=59648=1:1,cell=59649=2:1";
  const std::string notice = "26258:ok";
  const Case cases[] = {
      {"export", State::kApproved, {"export", "1", file}, kExists},
      {"export-signed", State::kSigned, {"export-signed", "1", file}, kExists},
      {"print", State::kImported, {"print", "1", "--out", file}, kExists},
      {"print part", State::kImported, {"print", "1", "--part", "1", "--out", file}, kExists},
      {"receipt", State::kReceipt, {"upo", "1", "--dialog", "3013:click=3032,close", "--file", file}, kExists},
      {"receipt not given", State::kReceipt, {"upo", "1", "--dialog", "3013:click=3032,close"}, kNotGiven},
      {"service print", State::kImported, {"service", kList, title, "command=16593", "--file", file}, kExists},
      {"service print part", State::kImported, {"service", kList, part, "command=16592", "--file", file}, kExists},
      {"service print not given", State::kImported, {"service", kList, title, "command=16593"}, kNotGiven},
      {"service export",
       State::kApproved,
       {"service", kList, title, "command=16580", "--dialog", notice, "--file", file},
       kExists},
      {"service export not given",
       State::kApproved,
       {"service", kList, title, "command=16580", "--dialog", notice},
       kNotGiven},
      {"service export-signed",
       State::kSigned,
       {"service", kList, title, "command=16581", "--dialog", notice, "--file", file},
       kExists},
  };
  const std::string base = dir_ + "/base.db";
  CopyDatabase(db_, base);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CopyDatabase(base, db_);
    ASSERT_NO_FATAL_FAILURE(Reach(c.state));
    std::ofstream(file) << "było";
    const Rows before = Dump();
    EXPECT_EQ(1, Run(c.command)) << out_.str() << err_.str();
    EXPECT_NE(std::string::npos, err_.str().find(c.reason)) << out_.str() << err_.str();
    EXPECT_EQ("", Difference(before, Dump())) << out_.str() << err_.str();
    std::ifstream in(file);
    EXPECT_EQ("było", std::string(std::istreambuf_iterator<char>(in), {}));
  }
}

// A part out of range is a command line esf cannot use, and says so in the command's own words.
TEST_F(EsfTargetTest, APartOutOfRangeIsNamedForItsCommand) {
  for (const char* verb : {"edit-part", "withdraw-part"}) {
    EXPECT_EQ(2, Run({verb, "1", "7"}));
    EXPECT_EQ(0u,
              err_.str().rfind(std::string("esf: ") + verb + " needs the PART of the statement (a number 0 to 5)\n", 0))
        << err_.str();
  }
  EXPECT_EQ(2, Run({"compute", "1", "7"}));
  EXPECT_EQ(0u, err_.str().rfind("esf: compute needs the PART to compute (a number 0 to 5)\n", 0)) << err_.str();
}

}  // namespace
