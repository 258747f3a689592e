// A database that cannot serve a command, each cause made real (held by another program, read-only, no database,
// truncated, a table missing, a file-size limit), is refused on every road a person meets it with the Polish
// reason and what to do; esf's own English lines carry none of SQLite's words, and nothing is changed.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/data/host_database.h"
#include "tests/host/esf_command_fixture.h"
#include "tests/host/esf_rows.h"
#include "tests/library_words.h"

namespace {

using Command = std::vector<std::string>;
const std::string kExamples = std::string(ESF_SOURCE_DIR) + "/examples/";
const Command kLedger = {"ledger", kExamples + "rok-2020.csv"};
const Command kEdit = {"edit", "1", "--dialog", "7000:set=154=Inna nazwa,ok"};

enum class Cause { HeldByAnother, ReadOnly, NoDatabase, Truncated, TableMissing, FileSizeLimit };

struct Row {
  const char* name;
  Cause cause;
  const char* sql;  // done to the database first (a table dropped)
  Command command;
  const char* reason;  // the Polish reason said, FILE for the database's path
};

// The wait is the one this test gives the busy time-out.
const char kBusy[] =
    "Baza danych \"FILE\" jest zajęta przez inne stanowisko lub program (czekano 20 ms): spróbuj ponownie za chwilę.";
const char kReadOnly[] =
    "Baza danych \"FILE\" jest tylko do odczytu: sprawdź, czy wolno zapisywać jej plik i folder i czy dysk nie jest "
    "zamontowany tylko do odczytu.";
const char kNoDatabase[] = "Plik \"FILE\" nie jest bazą danych albo jest uszkodzony: wskaż plik bazy danych programu.";
const char kDamaged[] = "Baza danych \"FILE\" jest uszkodzona: odtwórz ją z kopii zapasowej.";
const char kLimit[] =
    "Plik przekroczył rozmiar dozwolony temu procesowi (ulimit -f: 65536 bajtów); na dysku jest miejsce.";

const Row kRows[] = {
    {"held_ledger", Cause::HeldByAnother, "", kLedger, kBusy},
    {"held_edit", Cause::HeldByAnother, "", kEdit,
     "Nie można zablokować obiektu. Baza danych jest zajęta przez inną operację. Spróbuj ponownie."},
    {"read_only_ledger", Cause::ReadOnly, "", kLedger, kReadOnly},
    {"read_only_edit", Cause::ReadOnly, "", kEdit,
     "Nie można zablokować obiektu. Baza danych jest tylko do odczytu (plik lub dysk chroniony przed zapisem)."},
    {"no_database_list", Cause::NoDatabase, "", {"list"}, kNoDatabase},
    {"no_database_edit", Cause::NoDatabase, "", kEdit, kNoDatabase},
    {"no_database_ledger", Cause::NoDatabase, "", kLedger, kNoDatabase},
    {"truncated_list", Cause::Truncated, "", {"list"}, kDamaged},
    {"truncated_edit", Cause::Truncated, "", kEdit, kDamaged},
    {"truncated_ledger", Cause::Truncated, "", kLedger, kDamaged},
    {"table_missing_edit", Cause::TableMissing, "DROP TABLE es_SprawozdanieFinElement", kEdit,
     "W bazie danych \"FILE\" nie ma tabeli es_SprawozdanieFinElement: wskaż bazę tego programu w jego bieżącej "
     "wersji albo popraw filtr lub zapytanie, które jej używa."},
    {"table_missing_ledger", Cause::TableMissing, "DROP TABLE ks_Konto", kLedger,
     "W bazie danych \"FILE\" nie ma tabeli ks_Konto: wskaż bazę tego programu w jego bieżącej wersji albo popraw "
     "filtr lub zapytanie, które jej używa."},
    {"file_size_limit_ledger", Cause::FileSizeLimit, "", kLedger, kLimit},
    {"file_size_limit_init", Cause::FileSizeLimit, "", {"init"}, kLimit},
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// SQLite's own words, which no line for a person may hold.
const char* const kSqliteWords[] = {"database is locked", "readonly database", "malformed",    "not a database",
                                    "no such table",      "disk I/O",          "disk is full", "unable to open",
                                    "constraint failed",  "too big",           "(waited"};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class EsfSqliteReasonsTest : public EsfBooksFixture, public ::testing::WithParamInterface<Row> {
 protected:
  void SetUp() override {
    EsfBooksFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(0, Run({"import", kExamples + "jednostka-inna-1-2.xml"})) << err_.str();
  }
  void TearDown() override {
    esf::host::SetHostBusyTimeoutForTests(0);
    if (held_) sqlite3_close(held_);
    EsfCommandTest::TearDown();
  }
  // esf in a process of its own, as this user or (for root, whom no rights stop) as another; its exit code and
  // all it wrote.
  int Spawned(const Command& command, const std::function<void()>& setup, std::string* said) {
    const std::string output = outputs_ + "/output.txt";
    const pid_t pid = Spawn(command, output, setup);
    int status = 0;
    EXPECT_EQ(pid, waitpid(pid, &status, 0));
    *said = Slurp(output);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  sqlite3* held_ = nullptr;
  std::string outputs_;
};

TEST_P(EsfSqliteReasonsTest, TheCauseIsSaidInPolishAndNothingChanges) {
  const Row& row = GetParam();
  if (*row.sql) ExecSql(db_, row.sql);
  ExecSql(db_, "PRAGMA wal_checkpoint(TRUNCATE)");
  outputs_ = dir_ + "/wyniki";
  std::filesystem::create_directory(outputs_);
  ASSERT_EQ(0, chmod(outputs_.c_str(), 0777));
  Command command = row.command;
  // init makes a new database: nothing of it may be left.
  if (command.front() == "init") db_ = dir_ + "/nowa.db";
  std::function<void()> setup;
  bool spawned = false;
  switch (row.cause) {
    case Cause::HeldByAnother:
      esf::host::SetHostBusyTimeoutForTests(20);
      ASSERT_EQ(SQLITE_OK, sqlite3_open(db_.c_str(), &held_));
      ASSERT_EQ(SQLITE_OK, sqlite3_exec(held_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr));
      break;
    case Cause::ReadOnly: {
      const std::string folder = dir_ + "/tylko-odczyt";
      std::filesystem::create_directory(folder);
      CopyDatabase(db_, folder + "/host.db");
      db_ = folder + "/host.db";
      ASSERT_EQ(0, chmod(db_.c_str(), 0444));
      ASSERT_EQ(0, chmod(folder.c_str(), 0555));
      ASSERT_EQ(0, chmod(dir_.c_str(), 0755));
      // The other user reads the books from here: the checkout may be a folder only its owner enters.
      for (std::string& argument : command)
        if (argument.rfind(kExamples, 0) == 0) {
          const std::string copy = dir_ + "/" + argument.substr(kExamples.size());
          std::filesystem::copy_file(argument, copy);
          ASSERT_EQ(0, chmod(copy.c_str(), 0644));
          argument = copy;
        }
      const std::string lib = InstallForOthers();
      ASSERT_NE("", lib);
      ASSERT_EQ(0, chmod(registry_.c_str(), 0644));
      const bool root = getuid() == 0;
      setup = [root, lib] {
        setenv("LD_LIBRARY_PATH", lib.c_str(), 1);
        if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
      };
      spawned = true;
      break;
    }
    case Cause::NoDatabase: {
      // The header esf reads is whole; the page size SQLite reads there is none.
      std::fstream file(db_, std::ios::in | std::ios::out | std::ios::binary);
      file.seekp(16);
      file.write("\x00\x03", 2);
      break;
    }
    case Cause::Truncated:
      std::filesystem::resize_file(db_, std::filesystem::file_size(db_) / 2);
      break;
    case Cause::TableMissing:
      break;
    case Cause::FileSizeLimit:
      setup = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 << 10, 64 << 10};
        setrlimit(RLIMIT_FSIZE, &limit);
      };
      spawned = true;
      break;
  }
  const std::string bytes = Slurp(db_);
  const Rows before = ReadRows(db_, kLayout);
  std::string said;
  int code;
  if (spawned) {
    code = Spawned(command, setup, &said);
  } else {
    code = Run(command);
    said = out_.str() + err_.str();
  }
  if (held_) sqlite3_close(held_);
  held_ = nullptr;
  EXPECT_EQ(1, code) << said;
  std::string reason = row.reason;
  for (size_t at; (at = reason.find("FILE")) != std::string::npos;) reason.replace(at, 4, db_);
  const size_t at = said.find(reason);
  EXPECT_NE(std::string::npos, at) << said;
  if (at != std::string::npos) EXPECT_EQ("", esf_test::LibraryEnglish(row.reason));
  for (const char* word : kSqliteWords) EXPECT_EQ(std::string::npos, said.find(word)) << word << "\n" << said;
  // Nothing changed: the rows of a database that can be read, the bytes of one that cannot, and no new file.
  if (row.cause == Cause::NoDatabase || row.cause == Cause::Truncated)
    EXPECT_EQ(bytes, Slurp(db_));
  else
    EXPECT_EQ("", Difference(before, ReadRows(db_, kLayout)));
  if (command.front() == "init") EXPECT_FALSE(std::filesystem::exists(db_));
}

INSTANTIATE_TEST_SUITE_P(Causes, EsfSqliteReasonsTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
