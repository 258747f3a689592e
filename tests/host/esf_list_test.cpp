// The statement list's commands by name in esf: each runs the list's command on the statement given, as
// a person would in the list, with the list's messages and refusals.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/data/host_database.h"
#include "host/data/sql_util.h"
#include "host/esf_cli.h"
#include "host/esf_service.h"
#include "platform/com/registry.h"
#include "tests/clock_pin.h"

namespace {

class EsfListTest : public ::testing::Test {
 protected:
  ClockPin clock_;
  void SetUp() override {
    std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string tmpl = base + "/esf-list-XXXXXX";
    dir_ = mkdtemp(tmpl.data());
    registry_ = dir_ + "/registry";
    db_ = dir_ + "/host.db";
    clock_.Set(EsfDate(2021, 3, 15) + 0.5);
    std::vector<std::string> reg = {"--registry", registry_, "register", "--module", ESF_LIB_DIR "/libvestrano.so"};
    ASSERT_EQ(0, EsfMain(reg, out_, err_)) << err_.str();
    std::vector<std::string> init = {"init", "--db", db_};
    ASSERT_EQ(0, EsfMain(init, out_, err_)) << err_.str();
    ASSERT_EQ(0, Run({"import", std::string(ESF_SOURCE_DIR) + "/examples/jednostka-inna-1-2.xml"})) << err_.str();
  }
  void TearDown() override {
    RegistryUseMemory();
    std::filesystem::remove_all(dir_);
  }
  int Run(std::vector<std::string> command) {
    out_.str("");
    err_.str("");
    std::vector<std::string> args = {"--registry", registry_, "--db", db_};
    args.insert(args.end(), command.begin(), command.end());
    return EsfRun(args, out_, err_);
  }

  std::string dir_, registry_, db_;
  std::ostringstream out_, err_;
};

TEST_F(EsfListTest, WithdrawAndDeleteRunTheListsCommands) {
  ASSERT_EQ(0, Run({"approve", "1", "--date", "2021-03-01", "--answer", "yes"})) << err_.str();
  // An approved statement: the list refuses its delete.
  EXPECT_EQ(1, Run({"delete", "1", "--answer", "yes"}));
  EXPECT_NE(std::string::npos, out_.str().find("delete: nothing changed")) << out_.str();

  ASSERT_EQ(0, Run({"withdraw", "1"})) << err_.str();
  EXPECT_NE(std::string::npos, out_.str().find("Zatwierdzenie e-Sprawozdania zostało wycofane.")) << out_.str();
  // The list does not offer the withdrawal of a statement that is not approved.
  EXPECT_EQ(1, Run({"withdraw", "1"}));
  EXPECT_EQ("esf: the list does not offer withdraw for statement 1 now\n", err_.str());

  // The delete asks first (about its approved parts, then about the statement); No keeps the statement.
  EXPECT_EQ(1, Run({"delete", "1", "--answer", "no"}));
  ASSERT_EQ(0, Run({"delete", "1", "--answer", "yes", "--answer", "yes"})) << out_.str() << err_.str();
  ASSERT_EQ(0, Run({"list"}));
  EXPECT_EQ("id\tname\tkind\tversion\tperiod\tapproved\tparts\n", out_.str());
}

TEST_F(EsfListTest, ExportSignedRunsTheListsSignedExport) {
  const std::string file = dir_ + "/podpisany.xml";
  // Not approved: the list does not offer it.
  EXPECT_EQ(1, Run({"export-signed", "1", file}));
  EXPECT_EQ("esf: the list does not offer export-signed for statement 1 now\n", err_.str());
  ASSERT_EQ(0, Run({"approve", "1", "--date", "2021-03-01", "--answer", "yes"})) << err_.str();
  EXPECT_EQ(1, Run({"export-signed", "1", file}));
  EXPECT_NE(std::string::npos, out_.str().find("Nie ma podpisanych danych sprawozdania.")) << out_.str();
  EXPECT_FALSE(std::filesystem::exists(file));

  {
    std::unique_ptr<esf::host::HostDatabase> db;
    ASSERT_EQ(S_OK, esf::host::HostDatabase::Open(_com_util::FromUtf8(db_), &db));
    esf::host::ExecuteSql(db->Plain(),
                          L"INSERT INTO es_WysylkaElektroniczna (sfw_IdNaglowka, sfw_XMLPodpisany, sfw_Status) VALUES "
                          L"(1, CAST('<podpisany/>' AS BLOB), 1)");
  }
  ASSERT_EQ(0, Run({"export-signed", "1", file})) << out_.str() << err_.str();
  std::ifstream in(file);
  EXPECT_EQ("<podpisany/>", std::string(std::istreambuf_iterator<char>(in), {}));
  // An existing file is never written over.
  EXPECT_EQ(1, Run({"export-signed", "1", file}));
  EXPECT_EQ(2, Run({"export-signed", "1"}));
}

TEST_F(EsfListTest, SendingCommandsRunTheListsWindows) {
  const std::string file = dir_ + "/obcy.xml";
  std::ofstream(file) << "<obcy/>";
  for (const char* verb : {"sign", "send", "upo"}) {
    EXPECT_EQ(1, Run({verb, "1"}));
    EXPECT_EQ("esf: the list does not offer " + std::string(verb) + " for statement 1 now\n", err_.str());
  }
  ASSERT_EQ(0, Run({"approve", "1", "--date", "2021-03-01", "--answer", "yes"})) << err_.str();
  {
    // Only a statement filed electronically is sent.
    std::unique_ptr<esf::host::HostDatabase> db;
    ASSERT_EQ(S_OK, esf::host::HostDatabase::Open(_com_util::FromUtf8(db_), &db));
    esf::host::ExecuteSql(db->Plain(), L"UPDATE es_SprawozdanieFinNaglowek SET sfn_MiejsceSkladania = 1");
  }
  // Each opens its window, presses its button and closes it; without a usable connector nothing changes.
  const struct {
    std::vector<std::string> args;
    const char* window;
  } cases[] = {
      {{"sign", "1", "--dialog", "30001:cancel"}, "dialog 7028 "},
      {{"import-signed", "1", file}, "dialog 7028 "},
      {{"send", "1", "--answer", "no"}, "dialog 3013 "},
      {{"upo", "1", "--answer", "no"}, "dialog 3013 "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(1, Run(c.args)) << ::testing::PrintToString(c.args);
    EXPECT_NE(std::string::npos, out_.str().find(c.window)) << out_.str() << err_.str();
    EXPECT_NE(std::string::npos, out_.str().find(": nothing changed")) << out_.str();
  }
  EXPECT_EQ(2, Run({"import-signed", "1"}));
  EXPECT_EQ(2, Run({"sign", "1", "2"}));
}

TEST_F(EsfListTest, AComputedPartIsNotComputedAgain) {
  EXPECT_EQ(1, Run({"compute", "1", "1"}));
  EXPECT_NE(std::string::npos, out_.str().find("Element sprawozdania już został wyliczony.")) << out_.str();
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

}  // namespace
