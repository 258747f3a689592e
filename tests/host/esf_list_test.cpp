// The statement list's commands by name in esf: each runs the list's command on the statement given, as
// a person would in the list, with the list's messages and refusals.
#include <gtest/gtest.h>
#include <stdlib.h>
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

namespace {

class EsfListTest : public EsfCommandTest {
 protected:
  void SetUp() override {
    EsfCommandTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(0, Run({"import", std::string(ESF_SOURCE_DIR) + "/examples/jednostka-inna-1-2.xml"})) << err_.str();
  }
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
  const pid_t pid = Spawn({"approve", "1", "--date", "2021-03-01", "--answer", "yes"}, output, [root] {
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

}  // namespace
