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
  EXPECT_NE(std::string::npos, err_.str().find("integer overflow")) << err_.str();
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
