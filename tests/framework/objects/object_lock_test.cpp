// Object locks: one row of pel_blokada per held lock; a second holder (another object, connection or
// process) is refused at once with the object-locked code; the lock section's wait is bounded.
#include "framework/objects/object_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/ado/ado_internal.h"
#include "tests/clock_pin.h"
#include "tests/framework/objects/test_object.h"

namespace {

using esf_test::HostDbFixture;
using esf_test::Ref;
using esf_test::TestObject;
using esf_test::V;

constexpr HRESULT kLocked = HR(0x80040F19);

class ObjectLock : public HostDbFixture {
 protected:
  LONG Rows(LONG id, LONG extra, LONG type) {
    return static_cast<LONG>(Scalar(L"SELECT COUNT(*) FROM pel_blokada WHERE obid = " + std::to_wstring(id) +
                                    L" AND obextra = " + std::to_wstring(extra) + L" AND obtype = " +
                                    std::to_wstring(type)));
  }
};

TEST_F(ObjectLock, ASecondHolderIsRefusedAtOnceAndTheFirstKeepsItsRow) {
  CVktObjectLock first;
  ASSERT_EQ(S_OK, first.Lock(db_->Lock(), L"STACJA", L"Jan", 447, 12, 0));
  ASSERT_EQ(S_OK, first.Lock(db_->Lock(), L"STACJA", L"Jan", 447, 12, 0));  // held: no second row
  EXPECT_EQ(1, Count(L"pel_blokada"));

  // Another lock of the same key, on the same connection and on another one.
  for (_Connection* connection : {db_->Lock(), db_->Plain()}) {
    CVktObjectLock second;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(kLocked, second.Lock(connection, L"INNA", L"Anna", 447, 12, 0));
    // Refused without waiting for the holder, who keeps the row to the end: a wait would not end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    EXPECT_FALSE(second.IsLocked());
    EXPECT_EQ("Obiekt zablokował użytkownik Jan na komputerze STACJA (proces " + std::to_string(getpid()) + ").",
              second.GetMessage());
    EXPECT_EQ(S_OK, second.Unlock());  // not held: deletes nothing
  }
  EXPECT_EQ(1, Rows(12, 0, 447));
  EXPECT_EQ(S_OK, first.Unlock());
  EXPECT_EQ(0, Count(L"pel_blokada"));
}

// What the process writes on its error output while work runs.
std::string ErrorOutputOf(const std::function<void()>& work, const std::string& file) {
  std::fflush(stderr);
  const int kept = dup(STDERR_FILENO), fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  dup2(fd, STDERR_FILENO);
  work();
  std::fflush(stderr);
  dup2(kept, STDERR_FILENO);
  close(kept);
  close(fd);
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(ObjectLock, AReleaseOnAFullDiskTakesTheRoomKeptForItAndOneThatCannotBeDoneIsSaidOnce) {
  CVktObjectLock lock;
  ASSERT_EQ(S_OK, lock.Lock(db_->Lock(), L"STACJA", L"Jan", 447, 5, 0));
  ado::FailWritesFromNthCall(1, SQLITE_FULL);
  EXPECT_EQ(S_OK, lock.Unlock());
  EXPECT_LT(0, ado::CountedCalls());
  ado::FailNthCall(0);
  EXPECT_EQ(0, Count(L"pel_blokada"));

  // A database nobody may write: tried again, said once, and held, so that a later release can go.
  ASSERT_EQ(S_OK, lock.Lock(db_->Lock(), L"STACJA", L"Jan", 447, 5, 0));
  const std::string said = ErrorOutputOf(
      [&] {
        ado::FailWritesFromNthCall(1, SQLITE_READONLY);
        EXPECT_EQ(DB_SEC_E_PERMISSIONDENIED, lock.Unlock());
        EXPECT_EQ(DB_SEC_E_PERMISSIONDENIED, lock.Unlock());
        EXPECT_LE(2 * 3, ado::CountedCalls());  // each release tried three times
        ado::FailNthCall(0);
      },
      (dir_ / "stderr.txt").string());
  EXPECT_EQ(
      "Nie można zwolnić blokady obiektu (typ 447, id 5): Baza danych jest tylko do odczytu (plik lub dysk chroniony "
      "przed zapisem). Inni użytkownicy mogą ją przejąć po 2 minutach.\n",
      said);
  EXPECT_TRUE(lock.IsLocked());
  EXPECT_EQ(1, Rows(5, 0, 447));
  EXPECT_EQ(S_OK, lock.Unlock());
  EXPECT_EQ(0, Count(L"pel_blokada"));
}

// A child forked while this process has a single thread: a lock's renewal thread, once started, may hold a
// mutex of the module or of SQLite at the moment of a fork, which the child would then wait on for ever. The
// child waits until Go(), then runs what it was given and exits with its code.
class WaitingChild {
 public:
  explicit WaitingChild(const std::function<int()>& work) {
    if (pipe(go_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(go_[1]);
      char none;
      if (read(go_[0], &none, 1) != 1) _exit(13);
      _exit(work());
    }
    close(go_[0]);
  }
  ~WaitingChild() {
    if (go_[1] >= 0) close(go_[1]);
  }
  void Go() {
    const char go = 'g';
    if (write(go_[1], &go, 1) != 1) ADD_FAILURE() << "the child did not wait";
  }
  pid_t Pid() const { return pid_; }

 private:
  int go_[2] = {-1, -1};
  pid_t pid_ = -1;
};

TEST_F(ObjectLock, ALockHeldByAnotherProcessIsRefused) {
  const std::wstring path = path_;
  WaitingChild child([&path] {
    _Connection* connection = nullptr;
    int code = 10;
    if (SUCCEEDED(esf::host::OpenHostConnection(path, &connection))) {
      CVktObjectLock theirs;
      const HRESULT hr = theirs.Lock(connection, L"OBCA", L"Ewa", 448, 7, 0);
      code = hr == kLocked ? 0 : 11;
      connection->Release();
    }
    return code;
  });
  ASSERT_GE(child.Pid(), 0);
  CVktObjectLock mine;
  ASSERT_EQ(S_OK, mine.Lock(db_->Lock(), L"STACJA", L"Jan", 448, 7, 0));
  child.Go();
  int status = 0;
  ASSERT_EQ(child.Pid(), waitpid(child.Pid(), &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  EXPECT_EQ(1, Rows(7, 0, 448));
}

// A child process that takes the lock when told (Take) and keeps it until it is killed; made while this
// process has a single thread (see WaitingChild).
class LockHoldingChild {
 public:
  LockHoldingChild(const std::wstring& path, LONG type, LONG id)
      : child_([this, path, type, id] {
          close(ready_[0]);
          close(hold_[1]);
          char answer = 'n';
          _Connection* connection = nullptr;
          CVktObjectLock lock;
          if (SUCCEEDED(esf::host::OpenHostConnection(path, &connection)) &&
              lock.Lock(connection, PelGetComputerName(), L"Ewa", type, id, 0) == S_OK)
            answer = 'y';
          if (write(ready_[1], &answer, 1) != 1) return 12;
          char none;
          while (read(hold_[0], &none, 1) != 0) {
          }
          return 0;
        }) {
    pid_ = piped_ ? child_.Pid() : -1;
    close(ready_[1]);
    close(hold_[0]);
    holdWrite_ = hold_[1];
  }
  // Tells the child to take the lock, and waits until it has (or could not).
  void Take() {
    child_.Go();
    char answer = 'n';
    locked_ = pid_ > 0 && read(ready_[0], &answer, 1) == 1 && answer == 'y';
    close(ready_[0]);
  }
  ~LockHoldingChild() {
    Kill();
    Reap();
    if (holdWrite_ >= 0) close(holdWrite_);
  }
  // SIGKILL, and wait until the child has ended without reaping it: it stays a zombie.
  void Kill() {
    if (pid_ <= 0 || killed_) return;
    kill(pid_, SIGKILL);
    siginfo_t info{};
    waitid(P_PID, id_t(pid_), &info, WEXITED | WNOWAIT);
    killed_ = true;
  }
  void Reap() {
    if (pid_ > 0 && killed_) waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  bool Locked() const { return locked_; }
  pid_t Pid() const { return pid_; }

 private:
  // Made before the child, which takes its ends of them.
  int ready_[2] = {-1, -1}, hold_[2] = {-1, -1};
  bool piped_ = pipe(ready_) == 0 && pipe(hold_) == 0;
  WaitingChild child_;
  pid_t pid_ = -1;
  int holdWrite_ = -1;
  bool locked_ = false;
  bool killed_ = false;
};

TEST_F(ObjectLock, ALiveHolderIsNamedAndTheLockOfAKilledProcessIsTakenOver) {
  LockHoldingChild children[2] = {{path_, 452, 9}, {path_, 452, 9}};
  for (bool reaped : {false, true}) {
    SCOPED_TRACE(reaped ? "reaped" : "zombie");
    LockHoldingChild& child = children[reaped];
    child.Take();
    ASSERT_TRUE(child.Locked());

    CVktObjectLock mine;
    EXPECT_EQ(kLocked, mine.Lock(db_->Lock(), PelGetComputerName(), L"Jan", 452, 9, 0));
    const std::string expected = "Obiekt zablokował użytkownik Ewa na komputerze " +
                                 _com_util::ToUtf8(PelGetComputerName()) + " (proces " + std::to_string(child.Pid()) +
                                 ").";
    EXPECT_EQ(expected, mine.GetMessage());
    EXPECT_EQ(LONG(child.Pid()), mine.GetHolder().processId);
    EXPECT_EQ(1, Rows(9, 0, 452));

    child.Kill();
    if (reaped) child.Reap();
    ASSERT_EQ(S_OK, mine.Lock(db_->Lock(), PelGetComputerName(), L"Jan", 452, 9, 0));
    EXPECT_EQ(1, Rows(9, 0, 452));
    EXPECT_EQ(LONG(getpid()), static_cast<LONG>(Scalar(L"SELECT processid FROM pel_blokada")));
    EXPECT_EQ(std::wstring(L"Jan"), std::wstring(static_cast<_bstr_t>(Scalar(L"SELECT username FROM pel_blokada"))));
    ASSERT_EQ(S_OK, mine.Unlock());
    EXPECT_EQ(0, Count(L"pel_blokada"));
  }
}

// A lock taken inside a transaction that went back holds no row; the colleague who took the object since
// keeps theirs when the lock is released.
TEST_F(ObjectLock, AReleaseDeletesOnlyItsOwnRow) {
  LockHoldingChild colleague(path_, 452, 11);
  CVktObjectLock mine;
  Plain()->BeginTrans();
  ASSERT_EQ(S_OK, mine.Lock(Plain(), PelGetComputerName(), L"Jan", 452, 11, 0));
  Plain()->RollbackTrans();
  EXPECT_EQ(0, Rows(11, 0, 452));
  colleague.Take();
  ASSERT_TRUE(colleague.Locked());
  EXPECT_EQ(S_OK, mine.Unlock());
  EXPECT_EQ(1, Rows(11, 0, 452));
  EXPECT_EQ(LONG(colleague.Pid()), static_cast<LONG>(Scalar(L"SELECT processid FROM pel_blokada")));
}

TEST_F(ObjectLock, OnlyARowOfThisSystemWhoseProcessHasEndedIsFree) {
  const std::wstring ours = CurrentProcessMark();
  const size_t a = ours.find(L'/'), b = ours.find(L'/', a + 1), c = ours.find(L'/', b + 1);
  ASSERT_NE(std::wstring::npos, c);
  const std::wstring machine = ours.substr(0, a), boot = ours.substr(a + 1, b - a - 1),
                     space = ours.substr(b + 1, c - b - 1);
  const std::wstring here = PelGetComputerName();
  const LONG noSuchProcess = 2147483000;  // above any process id the system gives
  struct Case {
    const char* what;
    std::wstring workstation;
    LONG pid;
    std::wstring mark;
    bool free;
    double leaseLeft = 0;  // seconds the row's lease has still to run (0: no lease)
  };
  const Case cases[] = {
      {"another computer, its lease running", L"INNY-KOMPUTER", noSuchProcess, L"inna/" + boot + L"/" + space + L"/1",
       false, 1},
      {"another computer, its lease run out", L"INNY-KOMPUTER", noSuchProcess, L"inna/" + boot + L"/" + space + L"/1",
       true, -1},
      {"a live process of this system, its lease run out", here, LONG(getppid()), L"kto to wie", true, -1},
      {"another computer", L"INNY-KOMPUTER", noSuchProcess, L"inna/" + boot + L"/" + space + L"/1", false},
      // A name is no proof of another computer: the mark names this system, whose processes are seen.
      {"another name of this system", L"INNY-KOMPUTER", noSuchProcess, ours, true},
      {"same name, another machine", here, noSuchProcess, L"inna/" + boot + L"/" + space + L"/1", false},
      {"another process namespace", here, noSuchProcess, machine + L"/" + boot + L"/pid:[1]/1", false},
      {"no process recorded", here, 0, L"", false},
      {"a mark not of this system", here, noSuchProcess, L"kto to wie", false},
      {"the process has ended", here, noSuchProcess, ours, true},
      {"the computer has restarted since", here, LONG(getpid()), machine + L"/inny-start/" + space + L"/1", true},
      {"the process id now belongs to another process", here, LONG(getpid()),
       machine + L"/" + boot + L"/" + space + L"/1", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    _CommandPtr insert;
    ASSERT_EQ(S_OK, insert.CreateInstance(CLSID_AdoCommand));
    insert->PutRefActiveConnection(Plain());
    insert->PutCommandText(
        L"INSERT INTO pel_blokada (obid, obextra, obtype, workstation, username, processid, processmark, leaseend) "
        L"VALUES (4, 0, 453, ?, 'Ewa', NULLIF(?, 0), NULLIF(?, ''), NULLIF(?, 0))");
    ParametersPtr parameters = insert->GetParameters();
    parameters->Append(insert->CreateParameter(L"", adVarWChar, adParamInput, 100, _variant_t(k.workstation.c_str())));
    parameters->Append(insert->CreateParameter(L"", adInteger, adParamInput, 4, _variant_t(k.pid)));
    parameters->Append(insert->CreateParameter(L"", adVarWChar, adParamInput, 200, _variant_t(k.mark.c_str())));
    const double leaseEnd = k.leaseLeft ? double(EsfEpochSeconds()) + k.leaseLeft : 0;
    parameters->Append(insert->CreateParameter(L"", adDouble, adParamInput, 8, _variant_t(leaseEnd)));
    insert->Execute(nullptr, nullptr, LONG(adCmdText) | LONG(adExecuteNoRecords));

    CVktObjectLock lock;
    const HRESULT hr = lock.Lock(db_->Lock(), here, L"Jan", 453, 4, 0);
    EXPECT_EQ(k.free ? S_OK : kLocked, hr);
    EXPECT_EQ(1, Rows(4, 0, 453));
    if (!k.free) {
      EXPECT_EQ(std::string::npos, lock.GetMessage().find("UNIQUE"));
      EXPECT_NE(std::string::npos, lock.GetMessage().find("użytkownik Ewa"));
    }
    Plain()->Execute(L"DELETE FROM pel_blokada");
  }
}

// A holder's lease is renewed while it holds the row: a row whose lease ran out unrenewed is another's to
// take, even of a live process; one renewed is not.
TEST_F(ObjectLock, AHeldRowsLeaseIsRenewedAndOneNotRenewedIsTakenOver) {
  const DATE noon = EsfDate(2026, 3, 20) + 0.5, later = noon + 121 / 86400.0;
  ClockPin clock(noon);
  const long long start = EsfEpochSeconds();
  const auto leaseEnd = [&] {
    const _variant_t end = Scalar(L"SELECT leaseend FROM pel_blokada");
    return end.vt == VT_EMPTY || end.vt == VT_NULL ? 0LL : static_cast<long long>(double(end));
  };
  for (const bool renewed : {false, true}) {
    SCOPED_TRACE(renewed ? "renewed" : "not renewed");
    SetLockRenewalForTests(renewed ? 2 : 0);
    clock.Set(noon);
    CVktObjectLock mine, theirs;
    ASSERT_EQ(S_OK, mine.Lock(db_->Lock(), L"STACJA", L"Jan", 449, 3, 0));
    EXPECT_EQ(start + kLockLeaseSeconds, leaseEnd());
    clock.Set(later);
    if (renewed) {
      // The keeper's thread renews it when it next runs: a busy machine may hold it back a while.
      for (const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
           leaseEnd() < start + 121 + kLockLeaseSeconds && std::chrono::steady_clock::now() < giveUp;)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      EXPECT_EQ(start + 121 + kLockLeaseSeconds, leaseEnd());
    }
    EXPECT_EQ(renewed ? kLocked : S_OK, theirs.Lock(Plain(), L"OBCA", L"Ewa", 449, 3, 0));
    EXPECT_EQ(std::wstring(renewed ? L"STACJA" : L"OBCA"),
              std::wstring(static_cast<_bstr_t>(Scalar(L"SELECT workstation FROM pel_blokada"))));
  }
  SetLockRenewalForTests(0);
  EXPECT_EQ(0, Count(L"pel_blokada"));
  EXPECT_FALSE(LockLeasesKept());
}

// A release the database refuses while another program holds it is said in words, and tried again in the
// background until the database is free; meanwhile the row is renewed no more.
TEST_F(ObjectLock, AReleaseRefusedByABusyDatabaseIsDoneWhenItIsFree) {
  SetLockRenewalForTests(2);
  sqlite3* other = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(_com_util::ToUtf8(path_).c_str(), &other));
  std::string said;
  {
    CVktObjectLock lock;
    ASSERT_EQ(S_OK, lock.Lock(db_->Lock(), L"STACJA", L"Jan", 450, 8, 0));
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr));
    said = ErrorOutputOf(
        [&] {
          ado::FailWritesFromNthCall(1, SQLITE_BUSY);
          EXPECT_EQ(DB_E_ABORTLIMITREACHED, lock.Unlock());
        },
        (dir_ / "stderr.txt").string());
  }  // its release fails once more, said no more
  ado::FailNthCall(0);
  EXPECT_EQ(
      "Nie można zwolnić blokady obiektu (typ 450, id 8): Baza danych jest zajęta przez inną operację. Spróbuj "
      "ponownie. Inni użytkownicy mogą ją przejąć po 2 minutach.\n",
      said);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(1, Rows(8, 0, 450));
  EXPECT_TRUE(LockLeasesKept());
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  for (const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       LockLeasesKept() && std::chrono::steady_clock::now() < giveUp;)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(LockLeasesKept());
  EXPECT_EQ(0, Rows(8, 0, 450));
  SetLockRenewalForTests(0);
}

TEST_F(ObjectLock, WorkstationAndUserAreWrittenAsTheyAre) {
  CVktObjectLock lock;
  ASSERT_EQ(S_OK, lock.Lock(db_->Lock(), L"ST'1", L"O'Brien; DROP TABLE pel_blokada --", 447, 3, 0));
  EXPECT_EQ(std::wstring(L"O'Brien; DROP TABLE pel_blokada --"),
            std::wstring(static_cast<_bstr_t>(Scalar(L"SELECT username FROM pel_blokada"))));
  EXPECT_EQ(std::wstring(L"ST'1"), std::wstring(static_cast<_bstr_t>(Scalar(L"SELECT workstation FROM pel_blokada"))));
}

TEST_F(ObjectLock, TheComputerNameFitsFifteenCharacters) {
  const std::wstring name = PelGetComputerName();
  EXPECT_LE(name.size(), 15u);
  CVktObjectLock lock;
  ASSERT_EQ(S_OK, lock.LockFromFactory(factory_, 447, 9, 0));
  EXPECT_EQ(name, std::wstring(static_cast<_bstr_t>(Scalar(L"SELECT workstation FROM pel_blokada"))));
  EXPECT_EQ(std::wstring(L"Administrator"),
            std::wstring(static_cast<_bstr_t>(Scalar(L"SELECT username FROM pel_blokada"))));
}

TEST_F(ObjectLock, ABusyLockSectionTimesOutWithTheTimeOutCode) {
  CVktLockSection::SetWaitForTests(20);
  ASSERT_TRUE(CVktLockSection::Enter());
  HRESULT hr = S_OK;
  std::thread other([&] {
    CVktObjectLock lock;
    hr = lock.Lock(db_->Lock(), L"S", L"U", 447, 1, 0);
  });
  other.join();
  CVktLockSection::Leave();
  CVktLockSection::SetWaitForTests(0);
  EXPECT_EQ(HR(0x80040F1F), hr);
  EXPECT_EQ(0, Count(L"pel_blokada"));
  EXPECT_EQ(5000, CVktLockSection::WaitMs());
}

TEST_F(ObjectLock, MultiLockKeepsEveryIdAndExtraApartAndTheRegistryReleasesAll) {
  {
    CVktLockRegistry registry;
    registry.SetDataFactory(factory_);
    for (LONG id : {5, -5})
      for (LONG extra : {0, 1}) EXPECT_EQ(S_OK, registry.Lock(449, id, extra));
    EXPECT_EQ(S_OK, registry.Lock(450, 5, 0));
    EXPECT_EQ(5, Count(L"pel_blokada"));
    EXPECT_EQ(1, Rows(-5, 1, 449));

    CVktObjectLock other;
    ASSERT_EQ(S_OK, other.Lock(db_->Lock(), L"S", L"U", 451, 1, 0));
    EXPECT_EQ(kLocked, registry.Lock(451, 1, 0));
    EXPECT_FALSE(registry.GetLastMessage().empty());
    EXPECT_EQ(S_OK, other.Unlock());
  }
  EXPECT_EQ(0, Count(L"pel_blokada"));

  CVktMultiLock unset;
  EXPECT_EQ(E_FAIL, unset.Lock(1, 0));
  EXPECT_EQ(S_OK, unset.UnlockAll());
}

TEST_F(ObjectLock, BeginEditOfAnObjectLockedElsewhereIsRefusedAndStaysExisting) {
  Ref<TestObject> header(new TestObject());
  ASSERT_EQ(S_OK, header->New(factory_, _variant_t()));
  EXPECT_EQ(S_FALSE, header->BeginEdit());  // a new object takes no lock
  EXPECT_EQ(0, Count(L"pel_blokada"));
  ASSERT_EQ(S_OK, header->Save());
  _variant_t id;
  EXPECT_EQ(S_OK, header->GetId(&id));

  CVktObjectLock elsewhere;
  ASSERT_EQ(S_OK, elsewhere.Lock(db_->Lock(), L"INNA", L"Anna", 447, id.lVal, 0));
  Ref<TestObject> same(new TestObject());
  ASSERT_EQ(S_OK, same->Load(factory_, id));
  EXPECT_EQ(kLocked, same->BeginEdit());
  EXPECT_EQ(VKT_EDIT_EXISTING, same->State());
  IErrorInfo* info = nullptr;
  ASSERT_EQ(S_OK, GetErrorInfo(0, &info));
  BSTR text = nullptr;
  EXPECT_EQ(S_OK, info->GetDescription(&text));
  EXPECT_NE(std::wstring::npos, std::wstring(text).find(L"edytowany przez innego użytkownika"));
  SysFreeString(text);
  info->Release();

  ASSERT_EQ(S_OK, elsewhere.Unlock());
  EXPECT_EQ(S_OK, same->BeginEdit());
  EXPECT_EQ(S_OK, same->BeginEdit());  // held already: no second row
  EXPECT_EQ(1, Count(L"pel_blokada"));
  LONG locked = 0;
  EXPECT_EQ(S_OK, same->IsLocked(&locked));
  EXPECT_EQ(1, locked);
}

TEST_F(ObjectLock, ReleasingTheObjectReleasesItsLock) {
  Ref<TestObject> header(new TestObject());
  ASSERT_EQ(S_OK, header->New(factory_, _variant_t()));
  ASSERT_EQ(S_OK, header->Save());
  _variant_t id;
  EXPECT_EQ(S_OK, header->GetId(&id));
  {
    Ref<TestObject> editing(new TestObject());
    ASSERT_EQ(S_OK, editing->Load(factory_, id));
    ASSERT_EQ(S_OK, editing->BeginEdit());
    EXPECT_EQ(1, Count(L"pel_blokada"));
  }
  EXPECT_EQ(0, Count(L"pel_blokada"));
}

}  // namespace

namespace {

TEST(ComputerName, IsCutToFifteenCharactersCountedAsCharacters) {
  EXPECT_EQ(std::wstring(L"KSIĘGOWOŚĆ-ŁÓDŹ"), FitComputerName("KSIĘGOWOŚĆ-ŁÓDŹ-PIĘTRO-2"));
  EXPECT_EQ(std::wstring(L"host"), FitComputerName("host"));
  EXPECT_EQ(std::wstring(), FitComputerName(nullptr));
}

}  // namespace
