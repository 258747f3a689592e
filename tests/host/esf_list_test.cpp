// The statement list's commands by name in esf: each runs the list's command on the statement given, as
// a person would in the list, with the list's messages and refusals.
#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/data/host_database.h"
#include "host/data/sql_util.h"
#include "host/esf_cli.h"
#include "host/esf_service.h"
#include "platform/com/registry.h"
#include "statement/xml_document.h"
#include "tests/host/esf_command_fixture.h"
#include "tests/host/esf_rows.h"

namespace {

class EsfListTest : public EsfCommandTest {
 protected:
  void SetUp() override {
    EsfCommandTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(0, Run({"import", std::string(ESF_SOURCE_DIR) + "/examples/jednostka-inna-1-2.xml"})) << err_.str();
  }
  // esf run with the folder mounted read-only in its own namespace: its exit code (77 where no mount can be
  // made), what it said in said.
  int RunOnReadOnlyMount(const std::string& mounted, const std::vector<std::string>& command, std::string* said);
};

TEST_F(EsfListTest, WithdrawAndDeleteRunTheListsCommands) {
  ASSERT_EQ(0, Run({"approve", "1", "--date", "2021-03-01", "--answer", "yes"})) << err_.str();
  // An approved statement: the list refuses its delete.
  EXPECT_EQ(1, Run({"delete", "1", "--answer", "yes"}));
  EXPECT_NE(std::string::npos, out_.str().find("Nie można usunąć zatwierdzonego sprawozdania.")) << out_.str();
  EXPECT_NE(std::string::npos, out_.str().find("delete: nothing changed")) << out_.str();

  ASSERT_EQ(0, Run({"withdraw", "1"})) << err_.str();
  EXPECT_NE(std::string::npos, out_.str().find("Zatwierdzenie e-Sprawozdania zostało wycofane.")) << out_.str();
  // The list does not offer the withdrawal of a statement that is not approved.
  EXPECT_EQ(1, Run({"withdraw", "1"}));
  EXPECT_EQ(
      "esf: the list does not offer withdraw for statement 1 now: it is not approved (esf approve 1 --date YYYY-MM-DD "
      "approves it)\n",
      err_.str());

  // The delete asks first (about its approved parts, then about the statement); No keeps the statement.
  EXPECT_EQ(1, Run({"delete", "1", "--answer", "no"}));
  ASSERT_EQ(0, Run({"delete", "1", "--answer", "yes", "--answer", "yes"})) << out_.str() << err_.str();
  ASSERT_EQ(0, Run({"list"}));
  EXPECT_EQ("id\tname\tkind\tversion\tperiod\tapproved\tparts\tcomputed\tfiled\tsending\n", out_.str());
}

// The list shows each statement's state: its parts chosen and those computed, where it is filed and how far
// its sending went, with its reference number once it is sent.
TEST_F(EsfListTest, TheListShowsWhereAStatementIsFiledAndHowFarItWent) {
  const auto sql = [&](const std::wstring& statement) {
    std::unique_ptr<esf::host::HostDatabase> db;
    ASSERT_EQ(S_OK, esf::host::HostDatabase::Open(_com_util::FromUtf8(db_), &db));
    esf::host::ExecuteSql(db->Plain(), statement);
  };
  const std::string line = "1\tjednostka-inna-1-2\tJednostka inna\t1-2\t2020-01-01..2020-12-31\tno\t0,1,2,5\t";
  ASSERT_EQ(0, Run({"list"}));
  EXPECT_EQ("id\tname\tkind\tversion\tperiod\tapproved\tparts\tcomputed\tfiled\tsending\n" + line + "0,1,2,5\tKRS\t-\n",
            out_.str());
  const struct {
    const wchar_t* change;
    const char* columns;  // computed, filed, sending
  } states[] = {
      {L"DELETE FROM es_SprawozdanieFinElement WHERE sfe_Rodzaj IN (2, 5)", "0,1\tKRS\t-"},
      {L"UPDATE es_SprawozdanieFinNaglowek SET sfn_MiejsceSkladania = 1", "0,1\tKAS\t-"},
      {L"INSERT INTO es_WysylkaElektroniczna (sfw_IdNaglowka, sfw_Status) VALUES (1, 0)", "0,1\tKAS\t-"},
      {L"UPDATE es_WysylkaElektroniczna SET sfw_Status = 1", "0,1\tKAS\tsigned"},
      {L"UPDATE es_WysylkaElektroniczna SET sfw_Status = 2, sfw_NrReferencyjny = '1-abc'", "0,1\tKAS\tsent 1-abc"},
      {L"UPDATE es_WysylkaElektroniczna SET sfw_Status = 3", "0,1\tKAS\treceipt 1-abc"},
      {L"UPDATE es_WysylkaElektroniczna SET sfw_Status = 4", "0,1\tKAS\trejected 1-abc"},
      {L"DELETE FROM es_SprawozdanieFinElement", "-\tKAS\trejected 1-abc"},
  };
  for (const auto& state : states) {
    SCOPED_TRACE(_com_util::ToUtf8(state.change));
    sql(state.change);
    ASSERT_EQ(0, Run({"list"}));
    EXPECT_TRUE(Said("\n" + line + state.columns + "\n")) << out_.str();
  }
}

// The statement's window shows where it is filed: the radio buttons' state is written out.
TEST_F(EsfListTest, TheStatementsWindowShowsThePlaceOfFiling) {
  EXPECT_EQ(1, Run({"edit", "1"}));
  EXPECT_TRUE(Said("Button id=7045 \"&KRS - Krajowy Rejestr Sądowy\" disabled checked\n")) << out_.str();
  EXPECT_TRUE(Said("Button id=7046 \"K&AS - Krajowa Administracja Skarbowa\" disabled unchecked\n")) << out_.str();
  {
    std::unique_ptr<esf::host::HostDatabase> db;
    ASSERT_EQ(S_OK, esf::host::HostDatabase::Open(_com_util::FromUtf8(db_), &db));
    esf::host::ExecuteSql(db->Plain(), L"UPDATE es_SprawozdanieFinNaglowek SET sfn_MiejsceSkladania = 1");
  }
  EXPECT_EQ(1, Run({"edit", "1"}));
  EXPECT_TRUE(Said("Button id=7045 \"&KRS - Krajowy Rejestr Sądowy\" disabled unchecked\n")) << out_.str();
  EXPECT_TRUE(Said("Button id=7046 \"K&AS - Krajowa Administracja Skarbowa\" disabled checked\n")) << out_.str();
}

// A new statement's id is said, a file that is there is not replaced and a folder that is not there is not
// written to: both said on the error output.
TEST_F(EsfListTest, TheNewIdAndAFileNotWrittenAreSaid) {
  ASSERT_EQ(0, Run({"import", std::string(ESF_SOURCE_DIR) + "/examples/jednostka-inna-1-2.xml", "--dialog",
                    "7000:set=154=drugie,ok"}))
      << err_.str();
  EXPECT_TRUE(Said("import: done, statement 2\n")) << out_.str();
  ASSERT_EQ(0, Run({"approve", "1", "--date", "2021-03-01", "--answer", "yes"})) << err_.str();
  const std::string there = dir_ + "/jest.xml";
  std::ofstream(there) << "moje";
  EXPECT_EQ(1, Run({"export", "1", there}));
  EXPECT_EQ(0u, err_.str().rfind("esf: " + there + " exists; it is not replaced\n", 0)) << err_.str();
  // The signed document and the receipt into a folder that is not there: the module's words say why.
  {
    std::unique_ptr<esf::host::HostDatabase> db;
    ASSERT_EQ(S_OK, esf::host::HostDatabase::Open(_com_util::FromUtf8(db_), &db));
    esf::host::ExecuteSql(db->Plain(),
                          L"INSERT INTO es_WysylkaElektroniczna (sfw_IdNaglowka, sfw_XMLPodpisany, sfw_Status) VALUES "
                          L"(1, CAST('<podpisany/>' AS BLOB), 1)");
  }
  EXPECT_EQ(1, Run({"export-signed", "1", dir_ + "/brak/plik.xml"}));
  EXPECT_EQ("esf: export-signed: Nie udało się zapisać podpisanego sprawozdania. Nie można zapisać pliku " + dir_ +
                "/brak/plik.xml: folder " + dir_ + "/brak nie istnieje.\n",
            err_.str());
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/brak"));
}

TEST_F(EsfListTest, SendingCommandsRunTheListsWindows) {
  const std::string file = dir_ + "/obcy.xml";
  std::ofstream(file) << "<obcy/>";
  for (const char* verb : {"sign", "send", "upo"}) {
    EXPECT_EQ(1, Run({verb, "1"}));
    EXPECT_EQ("esf: the list does not offer " + std::string(verb) +
                  " for statement 1 now: it is not approved (esf approve 1 --date YYYY-MM-DD approves it)\n",
              err_.str());
  }
  ASSERT_EQ(0, Run({"approve", "1", "--date", "2021-03-01", "--answer", "yes"})) << err_.str();
  {
    // Only a statement filed electronically is sent.
    std::unique_ptr<esf::host::HostDatabase> db;
    ASSERT_EQ(S_OK, esf::host::HostDatabase::Open(_com_util::FromUtf8(db_), &db));
    esf::host::ExecuteSql(db->Plain(), L"UPDATE es_SprawozdanieFinNaglowek SET sfn_MiejsceSkladania = 1");
  }
  // Each opens its window, presses its button and closes it; without a usable connector nothing changes,
  // and esf says what is missing.
  const struct {
    std::vector<std::string> args;
    const char* window;
  } cases[] = {
      {{"sign", "1", "--dialog", "30001:cancel"}, "dialog 7028 "},
      {{"import-signed", "1", file}, "dialog 7028 "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(1, Run(c.args)) << ::testing::PrintToString(c.args);
    EXPECT_NE(std::string::npos, out_.str().find(c.window)) << out_.str() << err_.str();
    EXPECT_NE(std::string::npos, out_.str().find(": nothing changed")) << out_.str();
    EXPECT_NE(std::string::npos, err_.str().find("esf: the connector is not registered")) << err_.str();
  }
  // The sending window does not offer these to a statement that is not signed or not sent: esf says so
  // before it opens the window.
  EXPECT_EQ(1, Run({"send", "1", "--answer", "no"}));
  EXPECT_EQ("esf: statement 1 cannot be sent: it is not signed (esf sign 1 signs it)\n", err_.str());
  EXPECT_EQ(1, Run({"upo", "1", "--answer", "no"}));
  EXPECT_EQ("esf: statement 1 has no receipt to fetch: it is not sent (esf send 1 sends it)\n", err_.str());
  EXPECT_EQ(2, Run({"import-signed", "1"}));
  EXPECT_EQ(2, Run({"sign", "1", "2"}));
}

// The list asks for its own right: a user without rights neither sees the list nor imports into it; the
// right to the list alone opens it.
TEST_F(EsfListTest, TheListIsShownOnlyWithItsRight) {
  auto exec = [&](const wchar_t* sql) {
    std::unique_ptr<esf::host::HostDatabase> db;
    ASSERT_EQ(S_OK, esf::host::HostDatabase::Open(_com_util::FromUtf8(db_), &db));
    esf::host::ExecuteSql(db->Plain(), sql);
  };
  exec(L"UPDATE pd_Uzytkownik SET uz_Administrator = 0");
  const std::string list = "Kalvero.SprawozdaniaFinansoweSvc";
  EXPECT_EQ(1, Run({"service", list, "show"}));
  EXPECT_NE(std::string::npos, (out_.str() + err_.str()).find("Brak uprawnienia nr 5300 ")) << out_.str() << err_.str();
  EXPECT_FALSE(Said("columns: Blokada")) << out_.str();
  EXPECT_EQ(1, Run({"import", std::string(ESF_SOURCE_DIR) + "/examples/jednostka-inna-1-2.xml"}));
  EXPECT_NE(std::string::npos, (out_.str() + err_.str()).find("Brak uprawnienia nr 5300 ")) << out_.str() << err_.str();

  exec(
      L"INSERT INTO pd_UzytkownikUprawnienie (uzu_IdUzytkownika, uzu_IdUprawnienia) SELECT uz_Id, 5300 FROM "
      L"pd_Uzytkownik");
  ASSERT_EQ(0, Run({"service", list, "show"})) << err_.str();
  EXPECT_TRUE(Said("columns: Blokada")) << out_.str();
  EXPECT_EQ(1, Run({"import", std::string(ESF_SOURCE_DIR) + "/examples/jednostka-inna-1-2.xml"}));
  EXPECT_NE(std::string::npos, (out_.str() + err_.str()).find("Brak uprawnienia nr 5316 ")) << out_.str() << err_.str();
}

// A signed file over the import's cap is refused before it is read, and nothing is stored.
TEST_F(EsfListTest, ASignedFileOverTheImportCapIsRefusedUnread) {
  ASSERT_EQ(0, Run({"approve", "1", "--date", "2021-03-01", "--answer", "yes"})) << err_.str();
  const std::string file = dir_ + "/duzy.xml";
  std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!--";
  std::filesystem::resize_file(file, kMaxImportFileBytes + 1);  // sparse: nothing is written
  EXPECT_EQ(1, Run({"import-signed", "1", file}));
  EXPECT_TRUE(Said("jest za duży")) << out_.str();
  EXPECT_TRUE(Said(": nothing changed")) << out_.str();
  std::unique_ptr<esf::host::HostDatabase> db;
  ASSERT_EQ(S_OK, esf::host::HostDatabase::Open(_com_util::FromUtf8(db_), &db));
  EXPECT_EQ(0, esf::host::VariantToLong(esf::host::QueryValue(
                   db->Plain(), L"SELECT COUNT(*) FROM es_WysylkaElektroniczna WHERE sfw_XMLPodpisany IS NOT NULL")));
}

// What the list does not offer now, and what the statement or its windows refuse, is said with the
// reason, in words.
TEST_F(EsfListTest, RefusalsSayWhy) {
  const auto sql = [&](const wchar_t* statement) {
    std::unique_ptr<esf::host::HostDatabase> db;
    ASSERT_EQ(S_OK, esf::host::HostDatabase::Open(_com_util::FromUtf8(db_), &db));
    esf::host::ExecuteSql(db->Plain(), statement);
  };
  EXPECT_EQ(1, Run({"compute", "1", "3"}));
  EXPECT_EQ(
      "esf: the list does not offer compute for statement 1 now: part 3 is not among the parts chosen for it "
      "(0, 1, 2, 5)\n",
      err_.str());
  ASSERT_EQ(0, Run({"approve", "1", "--date", "2021-03-01", "--answer", "yes"})) << err_.str();
  EXPECT_EQ(1, Run({"approve", "1", "--date", "2021-03-01", "--answer", "yes"}));
  EXPECT_EQ("esf: the list does not offer approve for statement 1 now: it is approved already\n", err_.str());
  // The example is filed with the court register: its introduction names the unit by KRS.
  EXPECT_EQ(1, Run({"send", "1"}));
  EXPECT_EQ(
      "esf: the list does not offer send for statement 1 now: it is filed with the court register (KRS), and "
      "only statements filed with the tax administration (KAS) are sent\n",
      err_.str());

  sql(L"UPDATE es_SprawozdanieFinNaglowek SET sfn_MiejsceSkladania = 1");
  sql(L"INSERT INTO es_WysylkaElektroniczna (sfw_IdNaglowka, sfw_XMLPodpisany, sfw_Status) VALUES (1, "
      L"CAST('<podpisany/>' AS BLOB), 1)");
  // A signed statement keeps its approval: the statement refuses, and esf says why.
  EXPECT_EQ(1, Run({"withdraw", "1"}));
  EXPECT_EQ(
      "esf: the approval of statement 1 cannot be withdrawn: it is signed (its signatures would no longer match "
      "it); remove its signatures first with \"Usuń wszystkie podpisy\" (3036) in its signatures window: esf sign "
      "1 --dialog 7028:click=3036,close --answer yes\n",
      err_.str());
  sql(L"UPDATE es_WysylkaElektroniczna SET sfw_Status = 2, sfw_NrReferencyjny = '1-abc'");
  EXPECT_EQ(1, Run({"send", "1"}));
  EXPECT_EQ("esf: statement 1 is sent already, reference number 1-abc (esf upo 1 fetches its receipt)\n", err_.str());
  EXPECT_EQ(1, Run({"withdraw", "1"}));
  EXPECT_NE(std::string::npos, err_.str().find("cannot be withdrawn: it is sent")) << err_.str();
  ASSERT_EQ(0, Run({"list"}));
  EXPECT_TRUE(Said("\tyes 2021-03-01\t")) << out_.str();
}

// A question esf answered itself, when nothing then changed, is named as the reason, in the module's words.
TEST_F(EsfListTest, AQuestionAnsweredByDefaultIsNamedWhenNothingChanged) {
  const std::string file = std::string(ESF_SOURCE_DIR) + "/tests/statement/statement_xml_data/mikro_10e.xml";
  EXPECT_EQ(1, Run({"import", file}));
  EXPECT_TRUE(Said("Czy kontynuować sporządzenie e-Sprawozdania na wersji 1-0E? -> no")) << out_.str();
  EXPECT_TRUE(Said("import: nothing changed")) << out_.str();
  // The answer stopped the import, and that is what is said: no failure code.
  EXPECT_TRUE(
      Said("Import przerwano: na pytanie, czy kontynuować na tej wersji struktur, odpowiedziano „Nie”. "
           "Plik nie został zaimportowany.\n"))
      << out_.str();
  EXPECT_FALSE(Said("0x80004005")) << out_.str();
  EXPECT_EQ(
      "esf: import: Import przerwano: na pytanie, czy kontynuować na tej wersji struktur, odpowiedziano „Nie”. "
      "Plik nie został zaimportowany.\n",
      err_.str());
  ASSERT_EQ(0, Run({"import", file, "--answer", "yes"})) << out_.str() << err_.str();
  EXPECT_EQ("", err_.str());
}

// What the module refuses is said on the error output too, in one line, with the way round it where esf
// knows one.
TEST_F(EsfListTest, TheModulesRefusalIsSaidOnTheErrorOutput) {
  EXPECT_EQ(1, Run({"compute", "1", "1"}));
  EXPECT_EQ("esf: compute: Element sprawozdania już został wyliczony.\n", err_.str());

  const std::string file = std::string(ESF_SOURCE_DIR) + "/examples/jednostka-inna-1-2.xml";
  EXPECT_EQ(1, Run({"import", file}));
  EXPECT_EQ(
      "esf: import: Proszę podać unikatową nazwę pliku!\n"
      "esf: give the statement a name of its own: --dialog \"7000:set=154=NAME,ok\"\n",
      err_.str());
  // No script of the person's left the window open: esf's own answer was refused.
  EXPECT_TRUE(Said("dialog 7000 refused esf's own answer\n")) << out_.str();
  EXPECT_FALSE(Said("left open by its script")) << out_.str();
  ASSERT_EQ(0, Run({"import", file, "--dialog", "7000:set=154=drugie,ok"})) << out_.str() << err_.str();
  EXPECT_EQ("", err_.str());
}

// A statement whose period ends before it starts is valid by the schemas, but the list, which shows the
// statements of their period, would show it over none: its import is refused with the reason.
TEST_F(EsfListTest, AReversedPeriodIsRefusedAtImportWithTheReason) {
  std::ifstream in(std::string(ESF_TEST_DATA) + "/print/filings/jednostka-inna-1-2-2022.xml");
  std::string text(std::istreambuf_iterator<char>(in), {});
  const std::string from = "<dtsf:OkresOd>2022-01-01<";
  const size_t at = text.find(from);
  ASSERT_NE(std::string::npos, at);
  text.replace(at, from.size(), "<dtsf:OkresOd>2023-01-01<");
  std::ofstream(dir_ + "/odwrocony.xml") << text;
  EXPECT_EQ(1, Run({"import", dir_ + "/odwrocony.xml"})) << out_.str() << err_.str();
  EXPECT_NE(std::string::npos, err_.str().find("Okres sprawozdania w nagłówku pliku \"" + dir_ +
                                               "/odwrocony.xml\" kończy się (2022-12-31) przed swoim początkiem "
                                               "(2023-01-01). Popraw daty okresu w pliku."))
      << err_.str();
  EXPECT_FALSE(Said("Plik został poprawnie zaimportowany.")) << out_.str();
  ASSERT_EQ(0, Run({"list"}));
  EXPECT_FALSE(Said("odwrocony")) << out_.str();
}

// A script given for a window that never opened is named, on a run that fails and on one that succeeds; one
// for a window the command cannot open at all is bad usage, and nothing runs.
TEST_F(EsfListTest, ScriptsForWindowsThatNeverOpenedAreNamed) {
  EXPECT_EQ(1, Run({"edit", "1", "--dialog", "7000:cancel", "--dialog", "26235:ok"}));
  EXPECT_EQ("esf: --dialog 26235:ok was not used: window 26235 did not open\n", err_.str());
  ASSERT_EQ(0, Run({"edit", "1", "--dialog", "7000:set=154=nowa nazwa,ok", "--dialog", "30001:select=1000=0,ok",
                    "--dialog", "30001:cancel"}))
      << err_.str();
  EXPECT_EQ(
      "esf: --dialog 30001:select=1000=0,ok was not used: window 30001 did not open\n"
      "esf: --dialog 30001:cancel was not used: window 30001 did not open\n",
      err_.str());
  // esf's own answers (the approval date's window, the notice before an export) are not the person's.
  ASSERT_EQ(0, Run({"approve", "1", "--date", "2021-03-01", "--answer", "yes"})) << err_.str();
  EXPECT_EQ("", err_.str());

  EXPECT_EQ(2, Run({"edit", "1", "--dialog", "7000:set=154=trzecia,ok", "--dialog", "3001:ok"}));
  EXPECT_EQ(
      "esf: --dialog 3001:ok: no window 3001 opens in this command\nesf: `esf help` shows every command and option\n",
      err_.str());
  ASSERT_EQ(0, Run({"list"}));
  EXPECT_TRUE(Said("\tnowa nazwa\t")) << out_.str();
}

TEST_F(EsfListTest, EditOpensTheStatementsWindowAndSavesItsChange) {
  ASSERT_EQ(0, Run({"edit", "1", "--dialog", "7000:set=154=Sprawozdanie poprawione,ok"})) << out_.str() << err_.str();
  EXPECT_TRUE(Said("edit: done")) << out_.str();
  // The parts' grid: its check box column reads as yes and no as its other columns do.
  EXPECT_TRUE(Said("columns: Wybrany | Obowiązkowy | Wyliczony | Zatwierdzony | Rodzaj elementu")) << out_.str();
  EXPECT_TRUE(Said(" 1: Tak | Tak | Tak | Nie | Wprowadzenie | ")) << out_.str();
  EXPECT_TRUE(Said(" 4: Nie | Nie | Nie | Nie | Zestawienie zmian | ")) << out_.str();
  ASSERT_EQ(0, Run({"list"}));
  EXPECT_TRUE(Said("Sprawozdanie poprawione")) << out_.str();
  // Closed without saving: nothing changes.
  EXPECT_EQ(1, Run({"edit", "1", "--dialog", "7000:cancel"}));
  EXPECT_TRUE(Said("edit: nothing changed")) << out_.str();
}

TEST_F(EsfListTest, AComputedPartIsNotComputedAgain) {
  EXPECT_EQ(1, Run({"compute", "1", "1"}));
  EXPECT_NE(std::string::npos, out_.str().find("Element sprawozdania już został wyliczony.")) << out_.str();
}

// A definition of the books whose formula no longer reads: the part is not computed, and the list says why
// in the source's words.
TEST_F(EsfListTest, AFailureOfTheBooksIsShownWithItsReason) {
  LoadExampleBooks();
  if (HasFatalFailure()) return;
  {
    std::unique_ptr<esf::host::HostDatabase> db;
    ASSERT_EQ(S_OK, esf::host::HostDatabase::Open(_com_util::FromUtf8(db_), &db));
    esf::host::ExecuteSql(db->Plain(), L"DELETE FROM es_SprawozdanieFinElement WHERE sfe_Rodzaj = 1");
    esf::host::ExecuteSql(db->Plain(),
                          L"UPDATE es_SprawozdanieFinNaglowek SET sfn_IdRoku = (SELECT robr_Id FROM "
                          L"pd_RokObrotowy WHERE robr_Biezacy = 1)");
    esf::host::ExecuteSql(db->Plain(),
                          L"UPDATE sf_Pozycja SET sfp_Formula = 'S(010*' WHERE sfp_Lp = 2 AND sfp_IdSprawozdania = "
                          L"(SELECT sf_Id FROM sf_Sprawozdanie WHERE sf_Nazwa = 'Bilans - jednostka inna')");
  }
  EXPECT_EQ(1, Run({"compute", "1", "1", "--dialog", "26235:pick=3008=Bilans - jednostka inna,ok"}));
  EXPECT_TRUE(Said("Position 2 of the host statement definition \"Bilans - jednostka inna\"")) << out_.str();
  EXPECT_TRUE(Said("compute: nothing changed")) << out_.str();
}

TEST_F(EsfListTest, BadCommandLinesAndMissingStatements) {
  const struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"withdraw"}, 2},          {{"withdraw", "x"}, 2},    {{"compute", "1"}, 2},
      {{"compute", "1", "6"}, 2}, {{"delete", "1", "2"}, 2}, {{"delete", "9"}, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(c.status, Run(c.args)) << ::testing::PrintToString(c.args);
  EXPECT_EQ(1, Run({"edit", "9"}));
  EXPECT_EQ("esf: there is no statement 9\n", err_.str());
}

// A database that cannot be written is named as the reason a command changed nothing (run as a user the
// file's rights hold back: root writes any file).
TEST_F(EsfListTest, AReadOnlyDatabaseIsNamed) {
  namespace fs = std::filesystem;
  const std::string output = dir_ + "/approve.txt";
  std::ofstream(output).close();
  fs::permissions(output, fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec));
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec);
  fs::permissions(registry_,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(db_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const bool root = geteuid() == 0;
  const std::string lib = InstallForOthers();
  ASSERT_NE("", lib);
  fs::permissions(registry_,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  const pid_t pid = Spawn({"approve", "1", "--date", "2021-03-01", "--answer", "yes"}, output, [root, lib] {
    setenv("LD_LIBRARY_PATH", lib.c_str(), 1);
    if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
  });
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  std::ifstream in(output);
  const std::string said(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(1, WEXITSTATUS(status)) << said;
  EXPECT_NE(std::string::npos, said.find("esf: the database " + db_ + " cannot be written: Permission denied\n"))
      << said;
}

// The folder mounted over itself read-only, in a mount namespace of the calling process's own (and a user
// namespace where the process may not make one otherwise); exits with 77 where mounts cannot be made.
void MountReadOnly(const std::string& folder) {
  if (unshare(CLONE_NEWNS) != 0) {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) _exit(77);
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
    std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
  }
  // The flags a mount has already are kept: a namespace may not drop those it was given.
  struct statvfs fs {};
  if (statvfs(folder.c_str(), &fs) != 0) _exit(77);
  unsigned long kept = 0;
  for (const auto& [st, ms] : {std::pair{ST_NOSUID, MS_NOSUID}, {ST_NODEV, MS_NODEV}, {ST_NOEXEC, MS_NOEXEC}})
    if (fs.f_flag & st) kept |= ms;
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
      mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | kept, nullptr) != 0)
    _exit(77);
}

int EsfListTest::RunOnReadOnlyMount(const std::string& mounted, const std::vector<std::string>& command,
                                    std::string* said) {
  const std::string output = dir_ + "/said.txt";
  const pid_t pid = Spawn(command, output, [mounted] { MountReadOnly(mounted); });
  int status = 0;
  EXPECT_EQ(pid, waitpid(pid, &status, 0));
  std::ifstream in(output);
  *said = std::string(std::istreambuf_iterator<char>(in), {});
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A database on a file system mounted read-only is read as it stands: `list` and `print` work; every
// command that would change it is refused with the mount as its reason, and the database is as it was.
TEST_F(EsfListTest, ADatabaseOnAReadOnlyMountIsReadAndNeverChanged) {
  const std::string year = dir_ + "/rok.csv";
  std::ofstream(year) << "year;2020;2020-01-01;2020-12-31;current\n";
  ASSERT_EQ(0, Run({"ledger", year})) << err_.str();
  const std::string mounted = dir_ + "/ro";
  std::filesystem::create_directory(mounted);
  std::filesystem::rename(db_, mounted + "/host.db");
  db_ = mounted + "/host.db";
  // As a database copied from another computer: no session row of this one's connections.
  sqlite3* db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(db_.c_str(), &db));
  EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, "DELETE FROM pd_Sesja", nullptr, nullptr, nullptr));
  sqlite3_close(db);
  const Rows before = ReadRows(db_, kLayout);
  const auto run = [&](const std::vector<std::string>& command, std::string* said) {
    return RunOnReadOnlyMount(mounted, command, said);
  };
  std::string said;
  const int listed = run({"list"}, &said);
  if (listed == 77) GTEST_SKIP() << "no read-only mount can be made here";
  EXPECT_EQ(0, listed) << said;
  EXPECT_NE(std::string::npos, said.find("\tjednostka-inna-1-2\t")) << said;
  const std::string pdf = dir_ + "/wydruk.pdf";
  EXPECT_EQ(0, run({"print", "1", "--out", pdf}, &said)) << said;
  EXPECT_TRUE(std::filesystem::exists(pdf)) << said;

  const std::vector<std::string> changes[] = {
      {"approve", "1", "--date", "2021-03-01", "--answer", "yes"},
      {"edit", "1", "--dialog", "7000:set=154=Inna nazwa,ok"},
      {"import", std::string(ESF_SOURCE_DIR) + "/examples/jednostka-inna-1-2.xml", "--dialog", "7000:set=154=Nowe,ok"},
      {"delete", "1", "--answer", "yes"},
      {"service", "Kalvero.SprawozdaniaFinansoweSvc", "steps=cell=59648=1:1,cell=59649=2:1", "command=16578"},
  };
  for (const auto& command : changes) {
    SCOPED_TRACE(command.front() + " " + command.back());
    EXPECT_EQ(1, run(command, &said)) << said;
    // esf's note on the database, or the module's own words for it.
    EXPECT_TRUE(said.find("esf: the database " + db_ + " cannot be written: Read-only file system\n") !=
                    std::string::npos ||
                said.find("Baza danych jest tylko do odczytu") != std::string::npos)
        << said;
    EXPECT_EQ(std::string::npos, said.find(": done")) << said;
    // The layout check reads the file as the connections do: whole, not damaged.
    EXPECT_EQ(std::string::npos, said.find("is damaged")) << said;
    EXPECT_EQ("", Difference(before, ReadRows(db_, kLayout)));
  }
}

// A crash after a commit leaves the commit in the write-ahead log beside the database. On a read-only mount
// the database is read with its log (the second statement listed and printed), and where the log's index is
// missing too it is refused naming the log, never read as the older state it holds without it.
TEST_F(EsfListTest, ADatabaseWithItsLogOnAReadOnlyMountIsReadWithTheLogOrRefused) {
  const std::string mounted = dir_ + "/ro";
  std::filesystem::create_directory(mounted);
  std::filesystem::rename(db_, mounted + "/host.db");
  db_ = mounted + "/host.db";
  // A reader held open keeps esf's close from copying the log into the file; the reader's own close does not.
  sqlite3* reader = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(db_.c_str(), &reader));
  ASSERT_EQ(SQLITE_OK, sqlite3_db_config(reader, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr));
  ASSERT_EQ(SQLITE_OK, sqlite3_exec(reader, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr));
  ASSERT_EQ(0, Run({"import", std::string(ESF_SOURCE_DIR) + "/examples/jednostka-inna-1-2.xml", "--dialog",
                    "7000:set=154=Druga,ok"}))
      << err_.str();
  sqlite3_close(reader);
  ASSERT_TRUE(std::filesystem::exists(db_ + "-wal") && std::filesystem::file_size(db_ + "-wal") > 0);
  const auto run = [&](const std::vector<std::string>& command, std::string* said) {
    return RunOnReadOnlyMount(mounted, command, said);
  };
  std::string said;
  const int listed = run({"list"}, &said);
  if (listed == 77) GTEST_SKIP() << "no read-only mount can be made here";
  EXPECT_EQ(0, listed) << said;
  EXPECT_NE(std::string::npos, said.find("2\tDruga\t")) << said;
  const std::string pdf = dir_ + "/wydruk.pdf";
  EXPECT_EQ(0, run({"print", "2", "--out", pdf}, &said)) << said;
  EXPECT_TRUE(std::filesystem::exists(pdf)) << said;

  // Without the log's index, which a read-only mount cannot make.
  std::filesystem::remove(db_ + "-shm");
  for (const std::vector<std::string>& command : {std::vector<std::string>{"list"}, {"print", "2", "--out", pdf}}) {
    SCOPED_TRACE(command.front());
    EXPECT_EQ(1, run(command, &said)) << said;
    EXPECT_NE(std::string::npos, said.find("write-ahead log \"" + db_ + "-wal\"")) << said;
    EXPECT_EQ(std::string::npos, said.find("jednostka-inna-1-2")) << said;
  }
}

// A database of the schema before, whose upgrade would only remake the lookups' indexes, is read as it stands
// on a read-only mount, as one of the current schema is: listed and printed, and a change refused as on any
// database that cannot be written.
TEST_F(EsfListTest, ADatabaseOfTheSchemaBeforeOnAReadOnlyMountIsRead) {
  const std::string mounted = dir_ + "/ro";
  std::filesystem::create_directory(mounted);
  std::filesystem::rename(db_, mounted + "/host.db");
  db_ = mounted + "/host.db";
  ExecSql(db_,
          "DELETE FROM pd_Sesja; ALTER TABLE es_SprawozdanieFinNaglowek DROP COLUMN sfn_SkrotZatwierdzony; PRAGMA "
          "user_version = 15");
  const Rows before = ReadRows(db_, kLayout);
  std::string said;
  const int listed = RunOnReadOnlyMount(mounted, {"list"}, &said);
  if (listed == 77) GTEST_SKIP() << "no read-only mount can be made here";
  EXPECT_EQ(0, listed) << said;
  EXPECT_NE(std::string::npos, said.find("\tjednostka-inna-1-2\t")) << said;
  const std::string pdf = dir_ + "/wydruk.pdf";
  EXPECT_EQ(0, RunOnReadOnlyMount(mounted, {"print", "1", "--out", pdf}, &said)) << said;
  EXPECT_TRUE(std::filesystem::exists(pdf)) << said;
  EXPECT_EQ(1, RunOnReadOnlyMount(mounted, {"edit", "1", "--dialog", "7000:set=154=Inna nazwa,ok"}, &said)) << said;
  EXPECT_TRUE(said.find("cannot be written: Read-only file system") != std::string::npos ||
              said.find("Baza danych jest tylko do odczytu") != std::string::npos)
      << said;
  EXPECT_EQ("", Difference(before, ReadRows(db_, kLayout)));
}

}  // namespace
