// The lock rows of esf commands as people meet them: a holder of another user whose process /proc hides
// (hidepid) is alive, not ended; a command on a disk without the room to release its locks refuses before it
// takes one; a row whose release could not be written blocks another computer only until its lease runs out.
// A new database on a disk too small for it is refused and leaves no file, or it opens.
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/host/esf_command_fixture.h"
#include "tests/host/esf_rows.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Exit code of a child that could not make what the test needs (namespaces, mounts, another user).
constexpr int kCannot = 77;

const std::vector<std::string> kRename = {"edit", "1", "--dialog", "7000:set=154=N9,ok"};

class EsfLocksTest : public EsfCommandTest {
 protected:
  DATE Today() const override { return EsfDate(2026, 3, 20); }

  // esf started and waited for, what it said written to said: its exit code, -1 where it did not exit.
  int RunWaited(const std::vector<std::string>& command, const std::string& said) {
    int status = 0;
    waitpid(Spawn(command, said), &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Statement 1, imported from the example file.
  void ImportStatement() {
    const std::string file = dir_ + "/roczne.xml";
    fs::copy_file(std::string(ESF_SOURCE_DIR) + "/examples/jednostka-inna-1-2.xml", file);
    ASSERT_EQ(0, Run({"import", file})) << out_.str() << err_.str();
  }
  // The test's folder and database open to every user, as a shared folder of an office.
  void ShareWithEveryone() {
    fs::permissions(dir_, fs::perms::all);
    for (const auto& entry : fs::directory_iterator(dir_))
      if (entry.is_regular_file()) fs::permissions(entry.path(), fs::perms::all & ~fs::perms::owner_exec);
  }
  // The name of statement 1.
  std::string Name() {
    sqlite3* db = nullptr;
    std::string name;
    if (sqlite3_open_v2(db_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db, "SELECT sfn_Nazwa FROM es_SprawozdanieFinNaglowek WHERE sfn_Id = 1", -1, &st,
                             nullptr) == SQLITE_OK &&
          sqlite3_step(st) == SQLITE_ROW)
        name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return name;
  }
};

// As the user uid, running the esf installed for others with its libraries in lib: its files open to all,
// that esf and the test's files reachable, or kCannot.
void BecomeUser(uid_t uid, const std::string& registry, const std::string& lib) {
  umask(0);
  setenv("LD_LIBRARY_PATH", lib.c_str(), 1);
  if (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0) _exit(kCannot);
  for (const auto& [path, mode] :
       {std::pair<std::string, int>{lib + "/../bin/esf", X_OK}, {lib + "/libvestrano.so", R_OK}, {registry, R_OK}})
    if (access(path.c_str(), mode) != 0) _exit(kCannot);
}

// Two users of one server whose /proc hides each one's processes from the other (hidepid=2): the first
// edits statement 1 and is held while it edits; the second's edit is refused, for the first is alive.
TEST_F(EsfLocksTest, ALiveHolderOfAnotherUserHiddenByProcIsNotTakenOver) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: a /proc of its own and two other users to run esf as";
  ImportStatement();
  const std::string lib = InstallForOthers();
  ASSERT_NE("", lib);
  ShareWithEveryone();
  const std::string holderOut = dir_ + "/holder.out", takerOut = dir_ + "/taker.out", codes = dir_ + "/codes";
  const pid_t outer = fork();
  ASSERT_LE(0, outer);
  if (outer == 0) {
    // pid 1 of a pid namespace with a mount namespace of its own, where a /proc with hidepid=2 goes.
    if (unshare(CLONE_NEWNS | CLONE_NEWPID) != 0) _exit(kCannot);
    const pid_t init = fork();
    if (init != 0) {
      int status = 0;
      waitpid(init, &status, 0);
      _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, "hidepid=2") != 0)
      _exit(kCannot);
    const std::string registry = registry_;
    const pid_t holder = Spawn(kRename, holderOut, [&] {
      setenv("ESF_HOLD_AT", "object:saving", 1);
      BecomeUser(65534, registry, lib);
    });
    int status = 0;
    if (waitpid(holder, &status, WUNTRACED) != holder) _exit(2);
    if (!WIFSTOPPED(status)) _exit(WIFEXITED(status) && WEXITSTATUS(status) == kCannot ? kCannot : 3);
    const pid_t taker =
        Spawn({"edit", "1", "--dialog", "7000:set=154=Inna,ok"}, takerOut, [&] { BecomeUser(65533, registry, lib); });
    int taken = 0;
    waitpid(taker, &taken, 0);
    kill(holder, SIGCONT);
    waitpid(holder, &status, 0);
    std::ofstream(codes) << (WIFEXITED(taken) ? WEXITSTATUS(taken) : -1) << " "
                         << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    _exit(WIFEXITED(taken) && WEXITSTATUS(taken) == kCannot ? kCannot : 0);
  }
  int status = 0;
  ASSERT_EQ(outer, waitpid(outer, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kCannot)
    GTEST_SKIP() << "no pid and mount namespace with a /proc mounted hidepid=2 here, or the users 65534 and 65533 "
                    "cannot reach the test's files";
  ASSERT_EQ(0, WEXITSTATUS(status)) << Slurp(holderOut);
  const std::string taker = Slurp(takerOut), holder = Slurp(holderOut);
  EXPECT_EQ("1 0", Slurp(codes)) << "taker:\n" << taker << "\nholder:\n" << holder;
  EXPECT_NE(std::string::npos, taker.find("Obiekt zablokował użytkownik")) << taker;
  EXPECT_EQ("N9", Name());
  EXPECT_EQ("", LockRows(db_));
}

// A small file system of its own over folder, in a mount namespace of this process (a forked child); false
// where none can be made.
bool MountSmallDisk(const std::string& folder) {
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16m,mode=0700") != 0)
    return false;
  return true;
}

// Fills the file system of folder up to room bytes free.
bool FillUpTo(const std::string& folder, size_t room) {
  struct statvfs st {};
  if (statvfs(folder.c_str(), &st) != 0) return false;
  const unsigned long long free = (unsigned long long)st.f_bavail * st.f_frsize;
  if (free < room) return false;
  const int fd = open((folder + "/zajete").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const bool filled = fd >= 0 && posix_fallocate(fd, 0, off_t(free - room)) == 0;
  if (fd >= 0) close(fd);
  return filled;
}

// An edit on a disk with 128 KiB free, or 240 KiB, less than the room kept for releasing its lock: refused
// before it locks, saying why; nothing stored and no lock row. With room again the edit is done.
TEST_F(EsfLocksTest, AnEditWithoutRoomToReleaseItsLockRefusesBeforeItLocks) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: a small file system of its own";
  ImportStatement();
  const std::string small = dir_ + "/maly", said = dir_ + "/said.txt", results = dir_ + "/results";
  fs::create_directory(small);
  const std::string original = db_;
  const pid_t child = fork();
  ASSERT_LE(0, child);
  if (child == 0) {
    if (!MountSmallDisk(small)) _exit(kCannot);
    db_ = small + "/host.db";
    const auto run = [&](const std::vector<std::string>& command) { return RunWaited(command, said); };
    std::ofstream out(results);
    for (const size_t room : {size_t(128) << 10, size_t(240) << 10}) {
      for (const char* end : {"", "-wal", "-shm"}) fs::remove(db_ + end);
      std::error_code error;
      fs::copy_file(original, db_, error);
      if (!error && fs::exists(original + "-wal")) fs::copy_file(original + "-wal", db_ + "-wal", error);
      if (error || !FillUpTo(small, room)) _exit(2);
      const int code = run(kRename);
      out << (room >> 10) << ":" << code << "|" << LockRows(db_) << "|" << Name() << "|" << std::flush;
      fs::remove(small + "/zajete");
      fs::copy_file(said, dir_ + "/said-" + std::to_string(room >> 10) + ".txt", error);
    }
    const int roomy = run(kRename);
    out << roomy << "|" << LockRows(db_) << "|" << Name() << std::flush;
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kCannot) GTEST_SKIP() << "no mount namespace with a small file system here";
  ASSERT_EQ(0, WEXITSTATUS(status));
  EXPECT_EQ("128:1||roczne|240:1||roczne|0||N9", Slurp(results)) << Slurp(dir_ + "/said-128.txt") << "\n----\n"
                                                                 << Slurp(dir_ + "/said-240.txt") << "\n----\n"
                                                                 << Slurp(said);
  for (const char* room : {"128", "240"})
    EXPECT_NE(std::string::npos,
              Slurp(dir_ + "/said-" + room + ".txt")
                  .find("esf: edit: Nie można zablokować obiektu: na zwolnienie blokady potrzeba 256 KiB wolnego "
                        "miejsca w folderze " +
                        small + ". Brak miejsca na dysku, na którym jest baza danych.\n"))
        << room << " KiB:\n"
        << Slurp(dir_ + "/said-" + room + ".txt");
}

// init on a disk with little room, from none to more than a new database takes: each either refuses, naming
// the full disk and leaving no file, or makes a database that the next command opens whole.
TEST_F(EsfLocksTest, ANewDatabaseOnASmallDiskOpensOrIsNotMade) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: a small file system of its own";
  const std::string small = dir_ + "/maly", said = dir_ + "/said.txt", results = dir_ + "/results";
  fs::create_directory(small);
  const pid_t child = fork();
  ASSERT_LE(0, child);
  if (child == 0) {
    if (!MountSmallDisk(small)) _exit(kCannot);
    db_ = small + "/host.db";
    const auto run = [&](const std::vector<std::string>& command) { return RunWaited(command, said); };
    std::ofstream out(results);
    for (const int kib : {0, 16, 48, 96, 160, 256, 384, 512, 768, 1024, 1536, 2048, 4096}) {
      fs::remove(small + "/zajete");
      if (!FillUpTo(small, size_t(kib) << 10)) _exit(2);
      const int code = run({"init"});
      std::string files;
      for (const auto& entry : fs::directory_iterator(small))
        if (entry.path().filename() != "zajete") files += " " + entry.path().filename().string();
      fs::remove(small + "/zajete");
      if (code == 0) {
        const int listed = run({"list"});
        out << kib << ": made"
            << (listed == 0 && IntegrityCheck() == "ok\n" ? "" : " and does not open: " + Slurp(said)) << "\n";
      } else {
        const std::string words = Slurp(said);
        out << kib << ": refused" << (code == 1 ? "" : " with exit code " + std::to_string(code))
            << (words.find("Brak miejsca na dysku") != std::string::npos ? "" : " without the full disk: " + words)
            << (files.empty() ? "" : " leaving" + files) << "\n";
      }
      for (const char* end : {"", "-wal", "-shm"}) fs::remove(db_ + end);
    }
    out.flush();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kCannot) GTEST_SKIP() << "no mount namespace with a small file system here";
  ASSERT_EQ(0, WEXITSTATUS(status));
  const std::string got = Slurp(results);
  size_t made = 0, refused = 0;
  for (size_t at = 0; (at = got.find(": made\n", at)) != std::string::npos; ++at) ++made;
  for (size_t at = 0; (at = got.find(": refused\n", at)) != std::string::npos; ++at) ++refused;
  EXPECT_EQ(13u, made + refused) << got;
  EXPECT_LT(0u, made) << got;
  EXPECT_LT(0u, refused) << got;
}

// The moment as the clock the process keeps (local time).
DATE LocalMoment(long long epoch) {
  const time_t t = time_t(epoch);
  std::tm local{};
  localtime_r(&t, &local);
  return EsfDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) / 86400.0;
}

long long LeaseEnd(const std::string& file) {
  sqlite3* db = nullptr;
  long long end = -1;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT leaseend FROM pel_blokada", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      end = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return end;
}

// An edit killed while it holds its lock, on another computer: its row blocks this computer while its lease
// holds, and no longer once the lease has run out unrenewed.
TEST_F(EsfLocksTest, ARowLeftOnAnotherComputerBlocksOnlyUntilItsLeaseRunsOut) {
  ImportStatement();
  const std::string output = dir_ + "/killed.out";
  // The row is written between these two moments, however long a busy machine makes that.
  const long long started = (long long)time(nullptr);
  const pid_t pid = Spawn(kRename, output, [] { setenv("ESF_KILL_AT", "object:saving", 1); });
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  const long long ended = (long long)time(nullptr);
  ASSERT_TRUE(WIFSIGNALED(status)) << Slurp(output);
  ASSERT_NE("", LockRows(db_));
  // As the other computer wrote it: its name and the mark of its process.
  ExecSql(db_, "UPDATE pel_blokada SET workstation = 'KSIEGOWOSC', processmark = 'inna/rozruch/pid:[1]/77'");
  const long long end = LeaseEnd(db_);
  ASSERT_LE(started + 120, end) << "the row's lease runs out two minutes after it was written";
  ASSERT_GE(ended + 121, end);

  const std::vector<std::string> other = {"edit", "1", "--dialog", "7000:set=154=Inna,ok"};
  clock_.Set(LocalMoment(end - 1));
  EXPECT_EQ(1, Run(other)) << out_.str() << err_.str();
  EXPECT_NE(std::string::npos, err_.str().find("na komputerze KSIEGOWOSC")) << err_.str();
  // The person waiting is told when the row frees.
  const time_t frees = time_t(end);
  std::tm local{};
  localtime_r(&frees, &local);
  char at[16];
  std::strftime(at, sizeof at, "%H:%M:%S", &local);
  EXPECT_NE(std::string::npos, err_.str().find(std::string("blokada wygaśnie o ") + at)) << err_.str();
  EXPECT_EQ("roczne", Name());
  clock_.Set(LocalMoment(end + 1));
  EXPECT_EQ(0, Run(other)) << out_.str() << err_.str();
  EXPECT_EQ("Inna", Name());
  EXPECT_EQ("", LockRows(db_));
}

}  // namespace
