// esf's answers tell what the module did: done when it did what the command is for, whatever other people
// do to the database at the same time, and a refusal or a failure in words that say why.
#include <sqlite3.h>
#include <stdio.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "host/data/host_database.h"
#include "host/data/sql_util.h"
#include "tests/host/esf_command_fixture.h"
#include "tests/host/esf_rows.h"

namespace {

const std::string kExample = std::string(ESF_SOURCE_DIR) + "/examples/jednostka-inna-1-2.xml";

class EsfAnswersTest : public EsfCommandTest {
 protected:
  void SetUp() override {
    EsfCommandTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(0, Run({"import", kExample})) << err_.str();
  }
  void Sql(const wchar_t* statement) {
    std::unique_ptr<esf::host::HostDatabase> db;
    ASSERT_EQ(S_OK, esf::host::HostDatabase::Open(_com_util::FromUtf8(db_), &db));
    esf::host::ExecuteSql(db->Plain(), statement, {});
  }
  LONG Count(const wchar_t* sql) {
    std::unique_ptr<esf::host::HostDatabase> db;
    EXPECT_EQ(S_OK, esf::host::HostDatabase::Open(_com_util::FromUtf8(db_), &db));
    return db ? esf::host::VariantToLong(esf::host::QueryValue(db->Plain(), sql)) : -1;
  }
};

// Another person deletes a statement while this one's import stores its own: as many statements as before,
// and the import is done all the same. A retry would be refused for the name the import took.
TEST_F(EsfAnswersTest, AnImportIsDoneWhileAnotherPersonDeletesAStatement) {
  Sql(L"CREATE TRIGGER another_person AFTER INSERT ON es_SprawozdanieFinNaglowek BEGIN DELETE FROM "
      L"es_SprawozdanieFinNaglowek WHERE sfn_Id = 1; END");
  const std::string file = dir_ + "/drugie.xml";
  std::filesystem::copy_file(kExample, file);
  EXPECT_EQ(0, Run({"import", file, "--answer", "yes"})) << out_.str() << err_.str();
  EXPECT_TRUE(Said("import: done")) << out_.str();
  EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM es_SprawozdanieFinNaglowek WHERE sfn_Nazwa = 'drugie'"));
}

// A statement whose row cannot be read is not said to be missing: the database's reason is given.
TEST_F(EsfAnswersTest, AFailedReadIsNoMissingStatement) {
  Sql(L"ALTER TABLE es_SprawozdanieFinNaglowek RENAME TO naglowek");
  // Every read of the statements fails as a damaged page would.
  Sql(L"CREATE VIEW es_SprawozdanieFinNaglowek AS SELECT * FROM naglowek WHERE abs(-9223372036854775807 - 1)");
  EXPECT_EQ(1, Run({"edit", "1", "--dialog", "7000:ok"}));
  EXPECT_EQ(std::string::npos, err_.str().find("there is no statement")) << err_.str();
  EXPECT_NE(std::string::npos, err_.str().find("esf: statement 1 cannot be read: ")) << err_.str();
  EXPECT_NE(std::string::npos, err_.str().find("przekracza zakres liczb całkowitych")) << err_.str();
}

// A file command takes its file once: given both as FILE and with --file it refuses before it writes
// anything. Given once, the file it wrote is its answer.
TEST_F(EsfAnswersTest, AFileCommandTakesItsFileOnce) {
  ASSERT_EQ(0, Run({"approve", "1", "--date", "2021-03-01", "--answer", "yes"})) << err_.str();
  for (const char* verb : {"export", "export-signed"}) {
    SCOPED_TRACE(verb);
    const std::string named = dir_ + "/" + verb + "-nazwany.xml", option = dir_ + "/" + verb + "-opcja.xml";
    EXPECT_EQ(2, Run({verb, "1", named, "--file", option}));
    EXPECT_NE(std::string::npos, err_.str().find("give it as FILE or with --file, not both")) << err_.str();
    EXPECT_FALSE(std::filesystem::exists(named));
    EXPECT_FALSE(std::filesystem::exists(option));
  }
  const std::string file = dir_ + "/eksport.xml";
  EXPECT_EQ(0, Run({"export", "1", file})) << out_.str() << err_.str();
  EXPECT_TRUE(Said("export: done")) << out_.str();
  EXPECT_TRUE(std::filesystem::exists(file));
}

// Another program holds a write transaction for as long as it likes: a command that only reads works all
// the same, in a process of its own as a person starts it, also with no session row of its connections
// stored (whose numbers are those of this process's earlier connections).
TEST_F(EsfAnswersTest, ACommandThatOnlyReadsNeedsNoWriteLock) {
  sqlite3* other = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(db_.c_str(), &other));
  ASSERT_EQ(SQLITE_OK, sqlite3_exec(other,
                                    "DELETE FROM pd_Sesja; BEGIN IMMEDIATE; UPDATE sy_Parametr SET syp_PdmType = "
                                    "syp_PdmType",
                                    nullptr, nullptr, nullptr));
  const auto esf = [&](const std::string& command, std::string* output) {
    FILE* p = popen(
        ("'" ESF_BIN_DIR "/esf' --registry '" + registry_ + "' --db '" + db_ + "' " + command + " 2>&1").c_str(), "r");
    char buffer[4096];
    for (size_t n; p && (n = fread(buffer, 1, sizeof buffer, p)) > 0;) output->append(buffer, n);
    const int status = p ? pclose(p) : -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  std::string listed, printed;
  EXPECT_EQ(0, esf("list", &listed)) << listed;
  EXPECT_NE(std::string::npos, listed.find("1\tjednostka-inna-1-2\t")) << listed;
  EXPECT_EQ(0, esf("print 1 --out '" + dir_ + "/tytul.pdf'", &printed)) << printed;
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
}

}  // namespace

namespace {

using Command = std::vector<std::string>;
const char kList[] = "Kalvero.SprawozdaniaFinansoweSvc";

// The example statement in the books' current year, filed with the tax administration, and the connector
// registered: every command and window road of the list reaches it.
class EsfAnswerTableTest : public EsfBooksFixture {
 protected:
  void SetUp() override {
    EsfBooksFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(0, Run({"register", "--module", ESF_LIB_DIR "/libconnector.so"})) << err_.str();
    ASSERT_EQ(0, Run({"import", kExample})) << err_.str();
    ExecSql(db_,
            "UPDATE es_SprawozdanieFinNaglowek SET sfn_OkresOd = '2025-01-01 00:00:00', sfn_OkresDo = '2025-12-31 "
            "00:00:00', sfn_MiejsceSkladania = 1");
    base_ = dir_ + "/base.db";
    CopyDatabase(db_, base_);
  }
  Command Expand(Command command) const {
    for (std::string& arg : command)
      if (arg.rfind("$DIR/", 0) == 0) arg = dir_ + arg.substr(4);
    return command;
  }
  std::string base_;
};

enum class Stored { kNothing, kSome, kEither };

// What was asked (the command), what was stored (the rows before and after it) and the answer: done exactly
// when the command stored what it was run for; otherwise exit 1 with the reason, or 2 for a script that could
// never be done as written.
TEST_F(EsfAnswerTableTest, TheAnswerIsWhatWasStoredForWhatWasAsked) {
  const Command approve = {"approve", "1", "--date", "2026-03-10", "--answer", "yes"};
  const char* const kSent =
      "INSERT INTO es_WysylkaElektroniczna (sfw_IdNaglowka, sfw_XMLPodpisany, sfw_Status, sfw_NrReferencyjny) VALUES "
      "(1, CAST('<podpisany/>' AS BLOB), 2, '1-abc')";
  const char* const kLog =
      "INSERT INTO es_WysylkaElektronicznaLog (sfwl_IdWysylki, sfwl_Opis) SELECT sfw_Id, 'Wysłano' FROM "
      "es_WysylkaElektroniczna";
  const char* const kReceipt =
      "UPDATE es_WysylkaElektroniczna SET sfw_Status = 3, sfw_Upo = CAST('<Potwierdzenie/>' AS BLOB)";
  // A damaged database: the parts' XML gone, their rows left.
  const char* const kPartsLost = "DELETE FROM es_SprawozdanieFinElementXml";
  const char* const kNoIntroduction =
      "DELETE FROM es_SprawozdanieFinElementXml WHERE sfex_IdElementu IN (SELECT sfe_Id FROM "
      "es_SprawozdanieFinElement WHERE sfe_Rodzaj = 0); DELETE FROM es_SprawozdanieFinElement WHERE sfe_Rodzaj = 0";
  const struct {
    const char* what;
    std::vector<Command> before;
    std::vector<const char*> sql;
    Command command;
    int code;
    const char* answer;  // a line of the output ("" for a command line esf cannot use)
    const char* said;    // in the error output ("" when it says nothing)
    Stored stored;
    const char* noFile = nullptr;  // a file the command must not leave
  } cases[] = {
      {"approve", {}, {}, approve, 0, "approve: done", "", Stored::kSome},
      {"approve of a document the schemas refuse, saved for analysis",
       {},
       {},
       {"approve", "1", "--date", "2100-01-01", "--answer", "yes", "--answer", "yes", "--file", "$DIR/analiza.xml"},
       1,
       "approve: nothing changed",
       "analiza.xml was written (what the module saved on the way)",
       Stored::kNothing},
      {"withdraw", {approve}, {}, {"withdraw", "1"}, 0, "withdraw: done", "", Stored::kSome},
      {"edit", {}, {}, {"edit", "1", "--dialog", "7000:set=154=Inna nazwa,ok"}, 0, "edit: done", "", Stored::kSome},
      {"OK in an approved statement's window",
       {approve},
       {},
       {"edit", "1", "--dialog", "7000:ok"},
       1,
       "edit: nothing changed",
       "esf: edit: Ostrzeżenie: Dokument jest zatwierdzony, nie można go edytować.",
       Stored::kNothing},
      {"a step after OK",
       {},
       {},
       {"define", "--dialog", "7000:set=154=Nowe,ok,set=154=Inne"},
       2,
       "",
       "step 2 (ok) closes the window, so what follows it would never run",
       Stored::kNothing},
      {"a step after the OK button",
       {},
       {},
       {"edit", "1", "--dialog", "7000:set=154=Inna,click=1,cancel"},
       2,
       "",
       "step 2 (click=1) closes the window",
       Stored::kNothing},
      {"compute whose Enter, the window's OK, closed it before its script's end",
       {},
       {kNoIntroduction},
       {"compute", "1", "0", "--dialog", "26235:select=3008=0,ok", "--dialog", "26246:key=enter,select=1000=1"},
       1,
       "compute: not done",
       "esf: compute: part 0 of statement 1 was stored, but the command did not end as asked: dialog 26246 closed at "
       "its step 1 (key), so its step 2 (select) and those after it were not done",
       Stored::kSome},
      {"edit-part",
       {},
       {},
       {"edit-part", "1", "0", "--dialog", "26246:set=13092=Nowa Spółka,ok"},
       0,
       "edit-part: done",
       "",
       Stored::kSome},
      {"edit-part with a control character typed into a field",
       {},
       {},
       {"edit-part", "1", "0", "--dialog", "26246:set=13092=Nowa\x01Spółka,ok"},
       1,
       "edit-part: nothing changed",
       "esf: edit-part: Tekst zawiera znak U+0001, którego nie można zapisać w pliku XML. Usuń go.",
       Stored::kNothing},
      {"edit-part with a required field emptied, said as a warning",
       {},
       {},
       {"edit-part", "1", "0", "--dialog", "26246:set=13092=,ok"},
       0,
       "edit-part: done",
       "",
       Stored::kSome},
      {"\"Usuń log\" in the sending window",
       {approve},
       {kSent, kLog},
       {"upo", "1", "--dialog", "3013:click=3026,close", "--answer", "yes"},
       0,
       "upo: done",
       "",
       Stored::kSome},
      {"\"Usuń log\" not confirmed",
       {approve},
       {kSent, kLog},
       {"upo", "1", "--dialog", "3013:click=3026,close"},
       1,
       "upo: nothing changed",
       "was answered with the answer that changes nothing",
       Stored::kNothing},
      {"a receipt saved to no file",
       {approve},
       {kSent, kReceipt},
       {"upo", "1", "--dialog", "3013:click=3032,close", "--file", ""},
       1,
       "upo: nothing changed",
       "no file was given for its save dialog",
       Stored::kNothing},
      {"export of an approved statement whose parts' XML is gone",
       {approve},
       {kPartsLost},
       {"export", "1", "$DIR/eksport.xml"},
       1,
       "export: nothing changed",
       "esf: export: Nie można wyeksportować e-Sprawozdania, którego dokument nie jest zgodny ze schematem. Błąd "
       "walidacji xml'a:",
       Stored::kNothing,
       "$DIR/eksport.xml"},
      {"sign of an approved statement whose parts' XML is gone",
       {approve},
       {kPartsLost},
       {"sign", "1"},
       1,
       "sign: nothing changed",
       "esf: sign: e-Sprawozdanie nie jest zgodne ze schematem swojego formularza: ",
       Stored::kNothing},
      {"removing all signatures when there are none",
       {approve},
       {},
       {"sign", "1", "--dialog", "7028:click=3036,close", "--answer", "yes"},
       1,
       "sign: nothing changed",
       "esf: sign: Nie ma podpisanych danych sprawozdania.",
       Stored::kNothing},
      {"service: a part shown",
       {},
       {},
       {"service", kList, "steps=cell=59648=1:1,cell=59649=2:1", "command=16577", "--dialog", "26246:cancel"},
       0,
       "command 16577: done",
       "",
       Stored::kNothing},
      {"service: the statement printed",
       {},
       {},
       {"service", kList, "steps=cell=59648=1:1", "command=16593", "--file", "$DIR/tytul.pdf"},
       0,
       "command 16593: done",
       "",
       Stored::kNothing},
      {"service: the host menu's \"Drukuj\"",
       {},
       {},
       {"service", kList, "steps=cell=59648=1:1", "operation=5", "--file", "$DIR/druk.pdf"},
       1,
       "operation 5: not done",
       "esf: operation 5: it did nothing: it stored nothing, wrote no file and opened no window",
       Stored::kNothing,
       "$DIR/druk.pdf"},
      {"service: an empty entry of the class",
       {},
       {},
       {"service", kList, "steps=cell=59648=1:1", "command=13330"},
       1,
       "command 13330: not done",
       "esf: command 13330: it did nothing",
       Stored::kNothing},
      {"service: a command nobody handles",
       {},
       {},
       {"service", kList, "command=99999"},
       1,
       "command 99999: not handled",
       "esf: command 99999: the list has no command 99999",
       Stored::kNothing},
      {"service: the menu's heading",
       {},
       {},
       {"service", kList, "operation=0"},
       1,
       "",
       "esf: menu item 0 \"Sprawozdanie\" is a heading of the menu, no command",
       Stored::kNothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CopyDatabase(base_, db_);
    for (const Command& command : c.before) ASSERT_EQ(0, Run(Expand(command))) << out_.str() << err_.str();
    for (const char* sql : c.sql) ASSERT_NO_FATAL_FAILURE(ExecSql(db_, sql));
    const Rows before = ReadRows(db_, kLayout);
    EXPECT_EQ(c.code, Run(Expand(c.command))) << out_.str() << err_.str();
    EXPECT_TRUE(!*c.answer || Said(std::string(c.answer) + "\n")) << out_.str();
    EXPECT_TRUE(*c.said ? err_.str().find(c.said) != std::string::npos : err_.str().empty()) << err_.str();
    // A command not done always says why.
    EXPECT_TRUE(c.code == 0 || !err_.str().empty());
    const std::string changed = Difference(before, ReadRows(db_, kLayout));
    EXPECT_TRUE(c.stored != Stored::kNothing || changed.empty()) << changed;
    EXPECT_TRUE(c.stored != Stored::kSome || !changed.empty());
    EXPECT_TRUE(!c.noFile || !std::filesystem::exists(Expand({c.noFile}).front()));
  }
}

}  // namespace
