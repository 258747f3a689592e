// Lock rows and session rows are written without waiting for the disk (synchronous=NORMAL): a power cut
// may take the last of them back, or keep one whose process is gone. Neither may block the next process,
// and no row of business data may ever be written that way.
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <set>

#include "framework/objects/object_lock.h"
#include "host/data/sql_util.h"
#include "platform/ado/ado_internal.h"
#include "tests/framework/objects/test_object.h"

namespace {

using esf_test::HostDbFixture;
using esf_test::Ref;
using esf_test::TestObject;

// The tables a connection changed, and those the plain connection changed while its writes did not wait
// for the disk.
struct Writes {
  std::set<std::string> tables;
  std::set<std::string> unsynced;
  bool normal = false;
};

void OnUpdate(void* context, int, const char*, const char* table, sqlite3_int64) {
  auto* writes = static_cast<Writes*>(context);
  writes->tables.insert(table);
  if (writes->normal) writes->unsynced.insert(table);
}

int OnStatement(unsigned, void* context, void*, void* sql) {
  auto* writes = static_cast<Writes*>(context);
  const std::string text = static_cast<const char*>(sql);
  if (text.find("PRAGMA synchronous=NORMAL") != std::string::npos) writes->normal = true;
  if (text.find("PRAGMA synchronous=FULL") != std::string::npos) writes->normal = false;
  return 0;
}

class SessionDurability : public HostDbFixture {};

LONG Synchronous(_Connection* connection) {
  _RecordsetPtr rs = connection->Execute(L"PRAGMA synchronous");
  return LONG(rs->GetCollect(_variant_t(0L)));
}

TEST_F(SessionDurability, OnlyLockAndSessionRowsAreWrittenWithoutWaitingForTheDisk) {
  Writes plain, lock;
  sqlite3_update_hook(ado::DatabaseOf(Plain()), OnUpdate, &plain);
  sqlite3_trace_v2(ado::DatabaseOf(Plain()), SQLITE_TRACE_STMT, OnStatement, &plain);
  _Connection* lockConnection = db_->Lock();
  ASSERT_NE(nullptr, lockConnection);
  sqlite3_update_hook(ado::DatabaseOf(lockConnection), OnUpdate, &lock);

  // An object's whole life with its lock, with further connections opened and the sessions rewritten on
  // the way.
  Ref<TestObject> object(new TestObject());
  ASSERT_EQ(S_OK, object->New(factory_, _variant_t()));
  ASSERT_EQ(S_OK, object->Save());
  _variant_t id;
  EXPECT_EQ(S_OK, object->GetId(&id));
  Ref<TestObject> edited(new TestObject());
  ASSERT_EQ(S_OK, edited->Load(factory_, id));
  ASSERT_EQ(S_OK, edited->BeginEdit());
  ASSERT_NE(nullptr, db_->Read());
  edited->Set(0)->PutCollect(_variant_t(L"sfn_Nazwa"), _variant_t(L"zmieniona"));
  ASSERT_EQ(S_OK, edited->Save());
  ASSERT_NE(nullptr, db_->Second());
  ASSERT_EQ(S_OK, db_->RefreshSessions());
  ASSERT_EQ(S_OK, edited->EndEdit());
  ASSERT_EQ(S_OK, edited->Delete(factory_, id));

  EXPECT_EQ(std::set<std::string>{"pel_blokada"}, lock.tables);
  EXPECT_EQ(std::set<std::string>{"pd_Sesja"}, plain.unsynced);
  EXPECT_TRUE(plain.tables.count("es_SprawozdanieFinNaglowek"));
  EXPECT_EQ(2, Synchronous(Plain()));  // FULL: business data waits for the disk
  EXPECT_EQ(1, Synchronous(lockConnection));
  sqlite3_update_hook(ado::DatabaseOf(Plain()), nullptr, nullptr);
  sqlite3_trace_v2(ado::DatabaseOf(Plain()), 0, nullptr, nullptr);
  sqlite3_update_hook(ado::DatabaseOf(lockConnection), nullptr, nullptr);
}

std::string Slurp(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// A process that opens the database as esf does, takes the lock of an object and keeps it, its rows
// written to the log and not yet copied into the database, until it is killed.
pid_t StartLockHolder(const std::wstring& path, LONG type, LONG id) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    std::unique_ptr<esf::host::HostDatabase> db;
    char answer = 'n';
    CVktObjectLock lock;
    if (SUCCEEDED(esf::host::HostDatabase::Open(path, &db)) && db->Lock() &&
        lock.Lock(db->Lock(), PelGetComputerName(), L"Ewa", type, id, 0) == S_OK)
      answer = 'y';
    if (write(ready[1], &answer, 1) != 1) _exit(12);
    for (;;) pause();
  }
  close(ready[1]);
  char answer = 'n';
  const bool locked = pid > 0 && read(ready[0], &answer, 1) == 1 && answer == 'y';
  close(ready[0]);
  return locked ? pid : -1;
}

// The files of the database as a power cut could leave them: the database file and a part of the log.
// They are copied by another process: a plain open and close of them here would drop this process's
// locks on them.
bool Snapshot(const std::string& file, const std::string& copy) {
  const pid_t pid = fork();
  if (pid == 0) {
    WriteFile(copy, Slurp(file));
    WriteFile(copy + "-wal", Slurp(file + "-wal"));
    _exit(0);
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(SessionDurability, AProcessKilledBeforeTheCheckpointLeavesNothingThatBlocks) {
  const LONG type = 447, id = 77;
  const pid_t holder = StartLockHolder(path_, type, id);
  ASSERT_GT(holder, 0);
  const std::string snapshot = (dir_ / "snapshot.db").string();
  ASSERT_TRUE(Snapshot(_com_util::ToUtf8(path_), snapshot));
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);

  const std::string database = Slurp(snapshot), log = Slurp(snapshot + "-wal");
  const size_t header = 32, frame = 24 + 16384;
  ASSERT_GE(log.size(), header + frame);
  // Every length of the log a power cut could leave: whole commits, and a frame cut in two.
  std::vector<size_t> lengths = {0};
  for (size_t at = header; at <= log.size(); at += frame) {
    lengths.push_back(at);
    if (at + frame <= log.size()) lengths.push_back(at + frame / 2);
  }
  for (size_t length : lengths) {
    SCOPED_TRACE("log of " + std::to_string(length) + " bytes");
    const std::filesystem::path image = dir_ / ("image-" + std::to_string(length) + ".db");
    WriteFile(image.string(), database);
    if (length) WriteFile(image.string() + "-wal", log.substr(0, length));
    std::unique_ptr<esf::host::HostDatabase> opened;
    std::wstring message;
    ASSERT_EQ(S_OK, esf::host::HostDatabase::Open(image.wstring(), &opened, &message)) << _com_util::ToUtf8(message);
    EXPECT_EQ(std::wstring(L"ok"),
              std::wstring(_bstr_t(opened->Plain()->Execute(L"PRAGMA integrity_check")->GetCollect(_variant_t(0L)))));
    // The whole log holds the killed process's lock row: it is taken over, not obeyed.
    const LONG held = esf::host::VariantToLong(
        esf::host::QueryValue(opened->Plain(), L"SELECT COUNT(*) FROM pel_blokada WHERE obid = ? AND processid = ?",
                              {_variant_t(id), _variant_t(LONG(holder))}));
    if (length == log.size()) {
      EXPECT_EQ(1, held);
    }
    CVktObjectLock mine;
    EXPECT_EQ(S_OK, mine.Lock(opened->Lock(), PelGetComputerName(), L"Jan", type, id, 0));
    EXPECT_EQ(S_OK, mine.Unlock());
  }
  // And the database itself, its log as the killed process left it.
  CVktObjectLock mine;
  EXPECT_EQ(S_OK, mine.Lock(db_->Lock(), PelGetComputerName(), L"Jan", type, id, 0));
  EXPECT_EQ(S_OK, mine.Unlock());
  EXPECT_EQ(0, Count(L"pel_blokada"));
}

}  // namespace
