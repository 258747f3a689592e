// Commands on a database that cannot take their writes: read-only, held by another program's exclusive
// transaction, on a full disk, or past the process's file-size limit. Each says the cause in words, and a
// command that only writes a file is not refused.
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "host/data/host_database.h"
#include "platform/ado/ado_internal.h"
#include "tests/host/esf_command_fixture.h"
#include "tests/host/esf_rows.h"

namespace {

using Command = std::vector<std::string>;
const std::string kExamples = std::string(ESF_SOURCE_DIR) + "/examples/";
const char kList[] = "Kalvero.SprawozdaniaFinansoweSvc";

enum class Cannot { ReadOnly, HeldByAnother, DiskFull };

struct UnwritableCase {
  const char* name;
  std::vector<Command> before;
  std::vector<const char*> sql;  // run on the database after the commands before
  Command command;
  Cannot cannot;
  int code;           // esf's exit code
  const char* words;  // what the error output says of the cause
};

void PrintTo(const UnwritableCase& c, std::ostream* os) { *os << c.name; }

const Command kImport = {"import", "$DIR/sprawozdanie.xml"};
const Command kYear = {"ledger", kExamples + "rok-2020.csv"};
const Command kObjects = {"ledger", kExamples + "objects.csv"};
const Command kApprove = {"approve", "1", "--date", "2026-03-10", "--answer", "yes"};
const Command kNewObject = {"object",
                            "new",
                            "UMOWA",
                            "--dialog",
                            "31020:set=1000/1387=2027-01-10,ok",
                            "--dialog",
                            "31021:select=12320=0,set=1000/1387=Umowa najmu,ok"};
const char kSigned[] =
    "INSERT INTO es_WysylkaElektroniczna (sfw_IdNaglowka, sfw_XMLPodpisany, sfw_Status) VALUES (1, "
    "CAST('<podpisany/>' AS BLOB), 1)";
const char kReadOnly[] = "Baza danych jest tylko do odczytu";

const UnwritableCase kCases[] = {
    {"ledger_read_only", {}, {}, kObjects, Cannot::ReadOnly, 1, "jest tylko do odczytu: sprawdź, czy wolno zapisywać"},
    {"ledger_held", {}, {}, kObjects, Cannot::HeldByAnother, 1, "jest zajęta przez inne stanowisko lub program"},
    {"ledger_disk_full", {}, {}, kObjects, Cannot::DiskFull, 1, "Brak miejsca na dysku, na którym jest baza danych"},
    {"object_new_read_only", {kObjects}, {}, kNewObject, Cannot::ReadOnly, 1, kReadOnly},
    {"object_edit_read_only",
     {kObjects, kNewObject},
     {},
     {"object", "edit", "1", "--dialog", "31021:select=12320=0,set=1000/1387=Umowa zmieniona,ok"},
     Cannot::ReadOnly,
     1,
     kReadOnly},
    {"copy_read_only",
     {kImport, kYear},
     {},
     {"service", kList, "steps=cell=59648=1:1", "command=13392", "--dialog", "7000:set=154=Kopia,ok"},
     Cannot::ReadOnly,
     1,
     kReadOnly},
    {"import_read_only", {}, {}, kImport, Cannot::ReadOnly, 1, kReadOnly},
    {"import_held",
     {},
     {},
     kImport,
     Cannot::HeldByAnother,
     1,
     "esf: import: Błąd zapisu do bazy danych. Baza danych jest zajęta"},
    {"edit_disk_full",
     {kImport},
     {},
     {"edit", "1", "--dialog", "7000:set=154=Inna nazwa,ok"},
     Cannot::DiskFull,
     1,
     "Brak miejsca na dysku"},
    // Only a file is written: nothing of the database is needed but to read it.
    {"export_signed_read_only",
     {kImport, kApprove},
     {kSigned},
     {"export-signed", "1", "$DIR/podpisany.xml"},
     Cannot::ReadOnly,
     0,
     ""},
};

class EsfUnwritableFixture : public EsfBooksFixture {
 protected:
  void SetUp() override {
    EsfBooksFixture::SetUp();
    if (HasFatalFailure()) return;
    std::filesystem::copy_file(kExamples + "jednostka-inna-1-2.xml", dir_ + "/sprawozdanie.xml");
  }
  void TearDown() override {
    ado::FailNthCall(0);
    esf::host::SetHostBusyTimeoutForTests(0);
    if (held_) sqlite3_close(held_);
    EsfCommandTest::TearDown();
  }
  Command Expand(Command command) const {
    for (std::string& arg : command)
      if (arg.rfind("$DIR/", 0) == 0) arg = dir_ + arg.substr(4);
    return command;
  }
  void Sql(const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(db_.c_str(), &db));
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, sql, nullptr, nullptr, nullptr)) << sql << ": " << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  // Another program's exclusive transaction on the database, held until the test ends.
  void HoldExclusive() {
    ASSERT_EQ(SQLITE_OK, sqlite3_open(db_.c_str(), &held_));
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(held_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr)) << sqlite3_errmsg(held_);
  }

  sqlite3* held_ = nullptr;
};

class EsfUnwritableTest : public EsfUnwritableFixture, public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(EsfUnwritableTest, TheCauseIsSaidInWords) {
  const UnwritableCase& c = GetParam();
  for (const Command& command : c.before) ASSERT_EQ(0, Run(Expand(command))) << out_.str() << err_.str();
  for (const char* sql : c.sql) ASSERT_NO_FATAL_FAILURE(Sql(sql));
  const Rows before = ReadRows(db_, kLayout);
  switch (c.cannot) {
    case Cannot::ReadOnly:
      ado::FailWritesFromNthCall(1, SQLITE_READONLY);
      break;
    case Cannot::DiskFull:
      ado::FailWritesFromNthCall(1, SQLITE_FULL);
      break;
    case Cannot::HeldByAnother:
      esf::host::SetHostBusyTimeoutForTests(20);
      ASSERT_NO_FATAL_FAILURE(HoldExclusive());
      break;
  }
  const Command command = Expand(c.command);
  EXPECT_EQ(c.code, Run(command)) << out_.str() << err_.str();
  ado::FailNthCall(0);
  if (held_) sqlite3_close(held_);
  held_ = nullptr;
  EXPECT_NE(std::string::npos, err_.str().find(c.words)) << err_.str();
  for (const char* vague : {"Brak uprawnień", "refused esf's own answer", ": error"})
    EXPECT_EQ(std::string::npos, err_.str().find(vague)) << err_.str();
  EXPECT_EQ("", Difference(before, ReadRows(db_, kLayout)));
  if (command.front() == "export-signed") {
    std::ifstream written(command.back());
    std::stringstream text;
    text << written.rdbuf();
    EXPECT_EQ("<podpisany/>", text.str());
  }
}

INSTANTIATE_TEST_SUITE_P(Commands, EsfUnwritableTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<UnwritableCase>& info) {
                           return std::string(info.param.name);
                         });

// A storing command run by esf in a process whose files may not grow past a limit (ulimit -f): it is never
// ended by the limit's signal; a command refused says why, and the database holds what it held or what a
// command that is done stores. No lock row outlives the command, wherever the limit falls among the writes
// of its lock: another computer would wait out its lease.
struct LimitCase {
  const char* name;
  std::vector<Command> before;
  Command command;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

const LimitCase kLimitCases[] = {
    {"import", {}, {"import", "$DIR/sprawozdanie.xml"}},
    {"ledger", {}, kObjects},
    {"edit", {kImport}, {"edit", "1", "--dialog", "7000:set=154=Inna nazwa,ok"}},
    {"edit_part", {kImport}, {"edit-part", "1", "1", "--dialog", "26246:cell=26001=5:3,type=26001=100,key=enter,ok"}},
    {"approve", {kImport}, kApprove},
    {"copy",
     {kImport, kYear},
     {"service", kList, "steps=cell=59648=1:1", "command=13392", "--dialog", "7000:set=154=Kopia,ok"}},
    {"object_new", {kObjects}, kNewObject},
};

class EsfFileLimitTest : public EsfUnwritableFixture, public ::testing::WithParamInterface<LimitCase> {};

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_P(EsfFileLimitTest, APassedFileSizeLimitIsSaidAndLeavesNothingHalfDone) {
  const LimitCase& c = GetParam();
  for (const Command& command : c.before) ASSERT_EQ(0, Run(Expand(command))) << out_.str() << err_.str();
  const std::string saved = dir_ + "/before.db";
  CopyDatabase(db_, saved);
  // esf's own process reads the system's clock: the time a ledger was loaded is its own.
  // Lock rows are judged on their own.
  std::set<std::string> skipped = kLayout;
  skipped.insert("ks_WczytanyPlik.kwp_Data");
  skipped.insert("pel_blokada");
  // The list's layout row, stored as its window closes whatever the command did: some limits let it through.
  skipped.insert("vwcg_KonfiguracjaWidoku");
  const Rows before = ReadRows(db_, skipped);
  ASSERT_EQ(0, Run(Expand(c.command))) << out_.str() << err_.str();
  const Rows done = ReadRows(db_, skipped);
  std::string faults;
  int met = 0;
  // Limits that fall before the lock's row is written, among the command's own writes, and at the release.
  std::vector<rlim_t> limits = {rlim_t(2) << 20};
  for (rlim_t kib = 8; kib <= 160; kib += 8) limits.push_back(kib << 10);
  for (const rlim_t limit : limits) {
    CopyDatabase(saved, db_);
    const std::string output = dir_ + "/output.txt", at = "limit " + std::to_string(limit) + ": ";
    const pid_t pid = Spawn(Expand(c.command), output, [limit] {
      const rlimit files{limit, limit};
      setrlimit(RLIMIT_FSIZE, &files);
    });
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    const std::string said = ReadText(output);
    if (!WIFEXITED(status)) {
      faults += at + "ended by signal " + std::to_string(WTERMSIG(status)) + "\n" + said + "\n";
      continue;
    }
    const int code = WEXITSTATUS(status);
    const Rows after = ReadRows(db_, skipped);
    if (IntegrityCheck() != "ok\n") faults += at + "the database is damaged\n";
    if (const std::string rows = LockRows(db_); !rows.empty())
      faults += at + "left the lock rows " + rows + "\n" + said + "\n";
    if (code == 0) {
      if (const std::string lost = Difference(done, after); !lost.empty())
        faults += at + "said done, but stored other rows:\n" + lost;
      continue;
    }
    ++met;
    if (code != 1) faults += at + "exit code " + std::to_string(code) + "\n";
    // The disk has room: the limit is named, never a full disk.
    if (said.find("ulimit -f") == std::string::npos) faults += at + "not said in words:\n" + said + "\n";
    if (said.find("Brak miejsca na dysku") != std::string::npos ||
        said.find("disk of the database is full") != std::string::npos)
      faults += at + "said as a full disk:\n" + said + "\n";
    if (const std::string changed = Difference(before, after); !changed.empty())
      faults += at + "refused, but changed rows:\n" + changed + said + "\n";
  }
  EXPECT_LT(0, met) << "the limit was never met";
  EXPECT_EQ("", faults);
}

INSTANTIATE_TEST_SUITE_P(Commands, EsfFileLimitTest, ::testing::ValuesIn(kLimitCases),
                         [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

// A database and its folder that this user may not write, by their rights (not a read-only mount): list and
// print read it as it stands, and a command that would change it is refused with that reason. Run as another
// user when root runs the tests, whom no rights stop.
TEST_F(EsfUnwritableFixture, ADatabaseItsRightsKeepFromWritingIsRead) {
  ASSERT_EQ(0, Run(Expand(kImport))) << err_.str();
  const std::string folder = dir_ + "/tylko-odczyt", prints = dir_ + "/wydruki";
  std::filesystem::create_directory(folder);
  std::filesystem::create_directory(prints);
  CopyDatabase(db_, folder + "/host.db");
  db_ = folder + "/host.db";
  ASSERT_EQ(0, chmod(db_.c_str(), 0444));
  ASSERT_EQ(0, chmod(folder.c_str(), 0555));
  ASSERT_EQ(0, chmod(prints.c_str(), 0777));
  ASSERT_EQ(0, chmod(dir_.c_str(), 0755));
  const std::string lib = InstallForOthers();
  ASSERT_NE("", lib);
  ASSERT_EQ(0, chmod(registry_.c_str(), 0644));
  const bool root = getuid() == 0;
  const auto other = [root, lib] {
    setenv("LD_LIBRARY_PATH", lib.c_str(), 1);
    if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
  };
  const auto esf = [&](const Command& command, std::string* said) {
    const std::string output = prints + "/output.txt";
    const pid_t pid = Spawn(command, output, other);
    int status = 0;
    EXPECT_EQ(pid, waitpid(pid, &status, 0));
    std::ifstream in(output);
    *said = std::string(std::istreambuf_iterator<char>(in), {});
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  std::string said;
  EXPECT_EQ(0, esf({"list"}, &said)) << said;
  EXPECT_NE(std::string::npos, said.find("1\tsprawozdanie\t")) << said;
  EXPECT_EQ(0, esf({"print", "1", "--out", prints + "/tytul.pdf"}, &said)) << said;
  EXPECT_TRUE(std::filesystem::exists(prints + "/tytul.pdf"));
  EXPECT_EQ(1, esf({"edit", "1", "--dialog", "7000:set=154=Inna nazwa,ok"}, &said)) << said;
  EXPECT_NE(std::string::npos, said.find("esf: the database " + db_ + " cannot be written: Permission denied")) << said;
  EXPECT_FALSE(std::filesystem::exists(db_ + "-wal"));
  (void)chmod(folder.c_str(), 0755);
}

// A database in a folder this user may not enter: one line says so, naming the folder; not that the file
// does not exist, nor how to make one, nor that it cannot be written. Run as another user when root runs the
// tests, whom no rights stop.
TEST_F(EsfUnwritableFixture, ADatabaseInAFolderThatCannotBeEnteredIsSaidToBeSo) {
  ASSERT_EQ(0, Run(Expand(kImport))) << err_.str();
  const std::string folder = dir_ + "/zamkniety", outputs = dir_ + "/wyniki";
  std::filesystem::create_directory(folder);
  std::filesystem::create_directory(outputs);
  CopyDatabase(db_, folder + "/host.db");
  db_ = folder + "/host.db";
  ASSERT_EQ(0, chmod(folder.c_str(), getuid() == 0 ? 0700 : 0600));
  ASSERT_EQ(0, chmod(outputs.c_str(), 0777));
  ASSERT_EQ(0, chmod(dir_.c_str(), 0755));
  const std::string lib = InstallForOthers();
  ASSERT_NE("", lib);
  ASSERT_EQ(0, chmod(registry_.c_str(), 0644));
  const bool root = getuid() == 0;
  for (const Command& command : {Command{"list"}, Command{"edit", "1", "--dialog", "7000:set=154=Inna,ok"}}) {
    SCOPED_TRACE(command.front());
    const std::string output = outputs + "/output.txt";
    const pid_t pid = Spawn(command, output, [root, lib] {
      setenv("LD_LIBRARY_PATH", lib.c_str(), 1);
      if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
    });
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    const std::string said = ReadText(output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << said;
    EXPECT_EQ(
        "esf: The database \"" + db_ + "\" cannot be reached: this user may not enter the folder \"" + folder + "\".\n",
        said);
  }
  (void)chmod(folder.c_str(), 0755);
}

// A disk that fills while a file is written (export, export-signed, a receipt saved from the sending window),
// on a small file system of its own, or past the process's file-size limit: refused, nothing stored and no
// file left, and the reason says that the disk is full (or that the limit was passed).
TEST_F(EsfUnwritableFixture, AFileThatDoesNotFitOnTheDiskIsSaidToBeSo) {
  ASSERT_EQ(0, Run(Expand(kImport))) << err_.str();
  ASSERT_NO_FATAL_FAILURE(Sql("UPDATE es_SprawozdanieFinNaglowek SET sfn_MiejsceSkladania = 1"));
  ASSERT_EQ(0, Run(kApprove)) << out_.str() << err_.str();
  ASSERT_NO_FATAL_FAILURE(
      Sql("INSERT INTO es_WysylkaElektroniczna (sfw_IdNaglowka, sfw_XMLPodpisany, sfw_Status, sfw_NrReferencyjny, "
          "sfw_Upo) VALUES (1, CAST(zeroblob(400000) AS BLOB), 3, '1-abc', CAST(zeroblob(400000) AS BLOB))"));
  const std::string full = dir_ + "/pelny";
  std::filesystem::create_directory(full);
  const struct {
    const char* name;
    Command command;
  } cases[] = {
      {"export", {"export", "1", full + "/eksport.xml"}},
      {"export-signed", {"export-signed", "1", full + "/podpisany.xml"}},
      {"receipt", {"upo", "1", "--dialog", "3013:click=3032,close", "--file", full + "/upo.xml"}},
  };
  const Rows before = ReadRows(db_, kLayout);
  // Past the file-size limit, in a folder with room: a limit the database's log stays within (its commits, and
  // the room kept there for deleting the lock: the log starts empty), which the stored signed document passes (it
  // writes only its file).
  ASSERT_NO_FATAL_FAILURE(Sql("PRAGMA wal_checkpoint(TRUNCATE)"));
  for (const auto& c : cases) {
    if (c.command.front() != "export-signed") continue;
    SCOPED_TRACE(std::string(c.name) + " past the file-size limit");
    const std::string output = dir_ + "/output.txt";
    const pid_t pid = Spawn(c.command, output, [] {
      const rlimit files{256 << 10, 256 << 10};
      setrlimit(RLIMIT_FSIZE, &files);
    });
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    const std::string said = ReadText(output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << said;
    EXPECT_NE(std::string::npos, said.find("plik przekroczył rozmiar dozwolony temu procesowi")) << said;
    EXPECT_NE(std::string::npos, said.find("(ulimit -f)")) << said;
    EXPECT_EQ(std::string::npos, said.find("Brak miejsca na dysku")) << said;
    EXPECT_FALSE(std::filesystem::exists(c.command[c.command.size() - 1])) << said;
  }
  if (getuid() != 0) GTEST_SKIP() << "a small file system of its own is mounted by root only";
  if (mount("tmpfs", full.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "no small file system can be mounted here: " << std::strerror(errno);
  {
    // The file system filled to its last byte.
    std::ofstream fill(full + "/wypelnienie", std::ios::binary);
    const std::string block(4096, '\0');
    for (int k = 0; k < 64 && fill.write(block.data(), std::streamsize(block.size())); ++k) fill.flush();
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " on a full disk");
    EXPECT_EQ(1, Run(c.command)) << out_.str() << err_.str();
    EXPECT_NE(std::string::npos, err_.str().find(": dysk jest pełny.")) << err_.str();
    for (const char* vague : {"Błąd 0x", "(kod 0x", "Nie udało się zapisać pliku."})
      EXPECT_EQ(std::string::npos, err_.str().find(vague)) << err_.str();
    EXPECT_FALSE(std::filesystem::exists(c.command[c.command.size() - 1]));
  }
  EXPECT_EQ(0, umount2(full.c_str(), MNT_DETACH)) << std::strerror(errno);
  EXPECT_EQ("", Difference(before, ReadRows(db_, kLayout)));
}

}  // namespace
