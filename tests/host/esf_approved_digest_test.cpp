// The approval keeps the digest of the document it validated: the export, the signing and the taking in of a
// signed file go without the form's schemas for those very bytes, and check in full any other.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "connector/core/package.h"
#include "tests/connector/test_pki.h"
#include "tests/host/esf_command_fixture.h"
#include "tests/host/esf_rows.h"

namespace {

using Command = std::vector<std::string>;
const std::string kExamples = std::string(ESF_SOURCE_DIR) + "/examples/";
const Command kApprove = {"approve", "1", "--date", "2026-03-10", "--answer", "yes"};
// esf ends where it would compile a form's schemas.
constexpr int kCompiled = -SIGKILL;

std::string Slurp(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The example statement in the books' current year, approved.
class EsfApprovedDigestTest : public EsfBooksFixture {
 protected:
  void SetUp() override {
    EsfBooksFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(0, Run({"import", kExamples + "jednostka-inna-1-2.xml"})) << err_.str();
    ExecSql(db_,
            "UPDATE es_SprawozdanieFinNaglowek SET sfn_OkresOd = '2025-01-01 00:00:00', sfn_OkresDo = '2025-12-31 "
            "00:00:00', sfn_MiejsceSkladania = 1");
    ASSERT_EQ(0, Run(kApprove)) << out_.str() << err_.str();
  }
  // The statement's kept digest, "NULL" when none.
  std::string Digest() const {
    std::string text = "(cannot read)";
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_open_v2(db_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT COALESCE(sfn_SkrotZatwierdzony, 'NULL') FROM es_SprawozdanieFinNaglowek", -1,
                           &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return text;
  }
  // esf in a process of its own that is killed where it would compile a form's schemas: its exit code, or
  // kCompiled; what it said in said.
  int RunWatched(const Command& command, std::string* said) {
    const std::string output = dir_ + "/wyjscie.txt";
    const pid_t pid = Spawn(command, output, [] { setenv("ESF_KILL_AT", "schemas:compiling", 1); });
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    *said = Slurp(output);
    if (WIFSIGNALED(status)) return -WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

// The digest kept is that of the document as export writes it and the signed jobs take it; a withdrawal drops it,
// and the approval again keeps it again.
TEST_F(EsfApprovedDigestTest, TheApprovalKeepsTheDigestOfTheDocumentItValidatedUntilItIsWithdrawn) {
  const std::string approved = Digest();
  ASSERT_EQ(64u, approved.size()) << approved;
  const std::string file = dir_ + "/eksport.xml";
  ASSERT_EQ(0, Run({"export", "1", file})) << out_.str() << err_.str();
  EXPECT_EQ(esf::connector::Sha256Hex(Slurp(file)), approved);
  ASSERT_EQ(0, Run({"withdraw", "1"})) << out_.str() << err_.str();
  EXPECT_EQ("NULL", Digest());
  ASSERT_EQ(0, Run(kApprove)) << out_.str() << err_.str();
  EXPECT_EQ(approved, Digest());
}

// Each road that checks the approved statement before it writes, signs or takes in a file compiles no schemas
// for the document the approval validated; one whose stored rows changed since (its date of drawing up) or
// whose digest is missing (a database of the layout before) is checked in full.
TEST_F(EsfApprovedDigestTest, OnlyTheDocumentTheApprovalValidatedGoesWithoutTheSchemas) {
  const connector_test::TestPki& pki = connector_test::Pki();
  SetUpConnector(pki.keyFolder, pki.caFile, "https://127.0.0.1:9/");
  const Command keys = {"--dialog", "30001:select=1000=1,ok", "--dialog",
                        std::string("30002:set=1002=") + connector_test::kJanPassword + ",ok"};
  // A file signing the statement as approved, taken in after the signature stored is dropped.
  Command sign = {"sign", "1"};
  sign.insert(sign.end(), keys.begin(), keys.end());
  ASSERT_EQ(0, Run(sign)) << out_.str() << err_.str();
  const std::string signedFile = dir_ + "/podpisany.xml";
  ASSERT_EQ(0, Run({"export-signed", "1", signedFile})) << out_.str() << err_.str();
  ExecSql(db_, "DELETE FROM es_WysylkaElektroniczna");
  const std::string approved = dir_ + "/zatwierdzony.db";
  CopyDatabase(db_, approved);

  const struct {
    const char* what;
    const char* sql;
    int code;
  } states[] = {
      {"as approved", "", 0},
      {"its date of drawing up changed",
       "UPDATE es_SprawozdanieFinNaglowek SET sfn_DataZatwierdzenia = '2026-03-11 00:00:00'", kCompiled},
      {"no digest kept", "UPDATE es_SprawozdanieFinNaglowek SET sfn_SkrotZatwierdzony = NULL", kCompiled},
  };
  const struct {
    const char* road;
    Command command;
  } roads[] = {
      {"export", {"export", "1", dir_ + "/eksport.xml"}},
      {"sign", sign},
      {"import-signed", {"import-signed", "1", signedFile, "--dialog", "26259:ok"}},
  };
  for (const auto& state : states) {
    for (const auto& road : roads) {
      SCOPED_TRACE(std::string(state.what) + ", " + road.road);
      std::filesystem::remove(dir_ + "/eksport.xml");
      CopyDatabase(approved, db_);
      if (*state.sql) ExecSql(db_, state.sql);
      std::string said;
      EXPECT_EQ(state.code, RunWatched(road.command, &said)) << said;
    }
  }
}

}  // namespace
