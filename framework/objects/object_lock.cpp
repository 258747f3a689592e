#include "framework/objects/object_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "framework/objects/error_info.h"
#include "framework/objects/pel_message.h"
#include "platform/ado/ado_bound.h"
#include "platform/base/clock.h"
#include "platform/base/disk_reserve.h"
#include "platform/com/comdef.h"
#include "platform/com/variant_util.h"

std::wstring FitComputerName(const char* name) {
  std::wstring wide = name ? _com_util::FromUtf8(name) : std::wstring();
  // The name fits a buffer of 16 characters: 15 and the terminator.
  if (wide.size() > 15) wide.resize(15);
  return wide;
}

std::wstring PelGetComputerName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return std::wstring();
  return FitComputerName(name);
}

namespace {

std::timed_mutex& LockMutex() {
  static std::timed_mutex mutex;
  return mutex;
}
std::atomic<LONG> g_waitMs{5000};
constexpr int kUnlockAttempts = 3;

// Leaves the section on every way out.
class SectionGuard {
 public:
  SectionGuard() : entered_(CVktLockSection::Enter()) {}
  ~SectionGuard() {
    if (entered_) CVktLockSection::Leave();
  }
  bool Entered() const { return entered_; }

 private:
  bool entered_;
};

// Runs a command with its values bound in order; with rows, its result set is handed out, else the
// count of changed rows when asked.
[[nodiscard]] HRESULT ExecuteCommand(_Connection* connection, const wchar_t* sql, const std::vector<_variant_t>& values,
                                     LONG* affected = nullptr, _Recordset** rows = nullptr) {
  try {
    _CommandPtr command = AdoBoundCommand(connection, sql, values);
    if (rows) {
      *rows = command->Execute(nullptr, nullptr, LONG(adCmdText)).Detach();
      return S_OK;
    }
    _variant_t changed;
    command->Execute(&changed, nullptr, LONG(adCmdText) | LONG(adExecuteNoRecords));
    if (affected) *affected = changed.vt == VT_I4 ? changed.lVal : 0;
    return S_OK;
  } catch (const _com_error& e) {
    return e.Error();
  }
}

std::string ReadFirstLine(const char* path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// The machine's id; without one, its full host name.
std::string MachineId() {
  for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    const std::string id = ReadFirstLine(path);
    if (!id.empty()) return id;
  }
  char name[256] = {};
  return gethostname(name, sizeof name - 1) == 0 ? std::string("host:") + name : std::string();
}

std::string PidNamespace() {
  char link[64] = {};
  const ssize_t n = readlink("/proc/self/ns/pid", link, sizeof link - 1);
  return n > 0 ? std::string(link, size_t(n)) : std::string();
}

enum class ProcessState { Running, Gone, Unknown };

// The state of a process of this namespace and its start tick (field 22 of /proc/<pid>/stat). Only the
// system's own answer ends a process: a signal 0 that finds no such process, or an entry that says zombie.
// An entry that cannot be read says nothing (/proc mounted with hidepid hides other users' processes).
ProcessState ReadProcess(LONG pid, std::string* startTick) {
  if (pid <= 0) return ProcessState::Unknown;
  if (kill(pid_t(pid), 0) != 0 && errno == ESRCH) return ProcessState::Gone;
  const int fd = open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ProcessState::Unknown;
  std::string stat;
  char buffer[512];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) stat.append(buffer, size_t(n));
  close(fd);
  // The command name in parentheses may hold spaces and parentheses itself: fields follow the last ')'.
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return ProcessState::Unknown;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  std::vector<std::string> rest;
  while (fields >> field) rest.push_back(field);
  if (rest.size() < 20) return ProcessState::Unknown;
  if (rest[0] == "Z" || rest[0] == "X") return ProcessState::Gone;
  *startTick = rest[19];
  return ProcessState::Running;
}

std::vector<std::wstring> SplitMark(const std::wstring& mark) {
  std::vector<std::wstring> parts;
  size_t from = 0;
  for (size_t at; (at = mark.find(L'/', from)) != std::wstring::npos; from = at + 1)
    parts.push_back(mark.substr(from, at - from));
  parts.push_back(mark.substr(from));
  return parts;
}

std::wstring TextOf(const _variant_t& value) {
  return value.vt == VT_BSTR && value.bstrVal ? std::wstring(value.bstrVal, SysStringLen(value.bstrVal))
                                              : std::wstring();
}

// The holder of the key's row; found stays false when there is none.
[[nodiscard]] HRESULT ReadHolder(_Connection* connection, LONG type, LONG id, LONG extra, CVktLockHolder* holder,
                                 bool* found) {
  *found = false;
  _RecordsetPtr rows;
  const HRESULT hr = ExecuteCommand(
      connection,
      L"SELECT workstation, username, processid, processmark, leaseend FROM pel_blokada WHERE obid = ? AND "
      L"obextra = ? AND obtype = ?",
      {_variant_t(id), _variant_t(extra), _variant_t(type)}, nullptr, &rows);
  if (FAILED(hr)) return hr;
  try {
    if (rows->GetadoEOF()) return S_OK;
    holder->workstation = TextOf(rows->GetCollect(0L));
    holder->userName = TextOf(rows->GetCollect(1L));
    const _variant_t pid = rows->GetCollect(2L);
    holder->processId = VariantIsNull(pid) ? 0 : LONG(pid);
    holder->processMark = TextOf(rows->GetCollect(3L));
    const _variant_t lease = rows->GetCollect(4L);
    holder->leaseEnd = VariantIsNull(lease) ? 0 : static_cast<long long>(double(lease));
    *found = true;
    return S_OK;
  } catch (const _com_error& e) {
    return e.Error();
  }
}

// The connection string a lock connection was opened with: the database its rows are in.
std::wstring SourceOf(_Connection* connection) {
  BSTR text = nullptr;
  if (!connection || FAILED(connection->get_ConnectionString(&text))) return std::wstring();
  std::wstring source = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
  SysFreeString(text);
  return source;
}

// A lock row of this process: its database and key.
struct LeaseRow {
  std::wstring source;
  LONG type = 0, id = 0, extra = 0;
  bool operator<(const LeaseRow& other) const {
    return std::tie(source, type, id, extra) < std::tie(other.source, other.type, other.id, other.extra);
  }
};

std::atomic<long> g_renewMs{0};  // tests' interval; 0: kLockRenewSeconds

// Keeps the leases of the rows this process holds, on a thread and a connection of its own that touch
// nothing but these rows: renewed while their locks hold them, and deleted when their release failed
// (retried until the database takes it; a held row is never renewed then, so that its lease runs out
// should the process end first). The thread runs while there is anything to keep.
class LeaseKeeper {
 public:
  void Hold(const LeaseRow& row) {
    std::lock_guard<std::mutex> hold(mutex_);
    held_[row]++;
    released_.erase(row);
    StartLocked();
  }
  // A lock let its row go (held: it was one of the row's holders): deleted, or its release failed, and then
  // (release) the thread deletes it.
  void Drop(const LeaseRow& row, bool held, bool release) {
    std::thread* finished = nullptr;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      const auto it = held ? held_.find(row) : held_.end();
      if (it != held_.end() && --it->second == 0) held_.erase(it);
      if (release) {
        released_.insert(row);
        StartLocked();
      } else {
        released_.erase(row);
      }
      wake_.notify_all();
      finished = StopIfIdleLocked();
    }
    Join(finished);
  }
  // Whether the row is one of this process's whose release failed and that no lock of it holds.
  bool Abandoned(const LeaseRow& row) {
    std::lock_guard<std::mutex> hold(mutex_);
    return released_.count(row) != 0 && held_.count(row) == 0;
  }
  bool Busy() {
    std::lock_guard<std::mutex> hold(mutex_);
    return thread_ != nullptr;
  }

 private:
  void StartLocked() {
    if (thread_) return;
    stop_ = false;
    thread_ = new std::thread([this] { Run(); });
  }
  std::thread* StopIfIdleLocked() {
    if (!thread_ || !held_.empty() || !released_.empty()) return nullptr;
    stop_ = true;
    wake_.notify_all();
    std::thread* finished = thread_;
    thread_ = nullptr;
    return finished;
  }
  static void Join(std::thread* finished) {
    if (!finished) return;
    if (finished->get_id() == std::this_thread::get_id())
      finished->detach();
    else
      finished->join();
    delete finished;
  }

  void Run() {
    const LONG pid = LONG(getpid());
    const std::wstring mark = CurrentProcessMark();
    std::map<std::wstring, _ConnectionPtr> connections;  // this thread's own, one per database
    const auto connection = [&](const std::wstring& source) -> _Connection* {
      _ConnectionPtr& cn = connections[source];
      if (cn) return cn;
      _ConnectionPtr opened;
      if (FAILED(opened.CreateInstance(CLSID_AdoConnection))) return nullptr;
      // A short wait: a busy database is tried again at the next round, and the thread ends soon when asked.
      BSTR text = SysAllocString((source + L";Busy Timeout=250").c_str());
      const HRESULT hr = opened->raw_Open(text, nullptr, nullptr, -1);
      SysFreeString(text);
      if (FAILED(hr)) return nullptr;
      cn = opened;
      return cn;
    };
    // A lock's row comes with its lease: the first renewal is one interval on.
    const long firstMs = g_renewMs.load();
    auto renewAt =
        std::chrono::steady_clock::now() +
        (firstMs > 0 ? std::chrono::milliseconds(firstMs) : std::chrono::milliseconds(kLockRenewSeconds * 1000));
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
      const long testMs = g_renewMs.load();
      const auto renewal =
          testMs > 0 ? std::chrono::milliseconds(testMs) : std::chrono::milliseconds(kLockRenewSeconds * 1000);
      // A release that failed is tried again soon: the database may be free in a moment.
      const auto retry = testMs > 0 ? std::chrono::milliseconds(testMs) : std::chrono::milliseconds(2000);
      const auto now = std::chrono::steady_clock::now();
      const auto next = released_.empty() ? renewAt : std::min(renewAt, now + retry);
      if (now < next) {
        wake_.wait_until(lock, next);
        continue;
      }
      const bool renew = now >= renewAt;
      if (renew) renewAt = now + renewal;
      std::vector<LeaseRow> held, released(released_.begin(), released_.end());
      if (renew)
        for (const auto& entry : held_) held.push_back(entry.first);
      lock.unlock();
      const long long leaseEnd = EsfEpochSeconds() + kLockLeaseSeconds;
      for (const LeaseRow& row : held)
        if (_Connection* cn = connection(row.source))
          (void)ExecuteCommand(cn,
                               L"UPDATE pel_blokada SET leaseend = ? WHERE obid = ? AND obextra = ? AND obtype = ? "
                               L"AND processid = ? AND processmark = ?",
                               {_variant_t(double(leaseEnd)), _variant_t(row.id), _variant_t(row.extra),
                                _variant_t(row.type), _variant_t(pid), _variant_t(mark.c_str())});
      std::vector<LeaseRow> gone;
      for (const LeaseRow& row : released) {
        _Connection* cn = connection(row.source);
        // In the section, as every lock statement: a lock of this process that takes the row over meanwhile
        // holds it again, and it stays.
        SectionGuard section;
        if (!cn || !section.Entered() || !Abandoned(row)) continue;
        const ReleaseWrites release;
        if (SUCCEEDED(ExecuteCommand(cn,
                                     L"DELETE FROM pel_blokada WHERE obid = ? AND obextra = ? AND obtype = ? AND "
                                     L"processid = ? AND processmark = ?",
                                     {_variant_t(row.id), _variant_t(row.extra), _variant_t(row.type), _variant_t(pid),
                                      _variant_t(mark.c_str())})))
          gone.push_back(row);
      }
      for (size_t k = 0; k < gone.size(); ++k) CountLockRowForRelease(-1);
      lock.lock();
      for (const LeaseRow& row : gone)
        if (held_.count(row) == 0) released_.erase(row);
      // Nothing left to keep: the thread ends, unless a lock came meanwhile.
      if (held_.empty() && released_.empty() && thread_) {
        std::thread* self = thread_;
        thread_ = nullptr;
        stop_ = true;
        lock.unlock();
        connections.clear();
        Join(self);
        return;
      }
    }
    lock.unlock();
    connections.clear();
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::map<LeaseRow, int> held_;  // by the number of this process's locks that hold it
  std::set<LeaseRow> released_;   // rows whose release failed, to delete
  std::thread* thread_ = nullptr;
  bool stop_ = false;
};

// The process's keeper; a forked child keeps nothing of its parent's (whose thread it does not have).
LeaseKeeper& Keeper() {
  static std::mutex guard;
  static LeaseKeeper* keeper = nullptr;
  static pid_t owner = 0;
  std::lock_guard<std::mutex> hold(guard);
  if (!keeper || owner != getpid()) {
    keeper = new LeaseKeeper();  // never deleted: its thread may still end while the process exits
    owner = getpid();
  }
  return *keeper;
}

}  // namespace

bool IsLockLeaseOver(const CVktLockHolder& holder) {
  return holder.leaseEnd > 0 && holder.leaseEnd < EsfEpochSeconds();
}

void SetLockRenewalForTests(long ms) { g_renewMs = ms > 0 ? ms : 0; }

bool LockLeasesKept() { return Keeper().Busy(); }

std::wstring CurrentProcessMark() {
  // Kept per process id: a forked child is another process with its own start.
  static std::mutex guard;
  static LONG markedPid = 0;
  static std::wstring mark;
  std::lock_guard<std::mutex> hold(guard);
  const LONG pid = LONG(getpid());
  if (pid != markedPid) {
    std::string start;
    ReadProcess(pid, &start);
    mark = _com_util::FromUtf8(
        (MachineId() + "/" + ReadFirstLine("/proc/sys/kernel/random/boot_id") + "/" + PidNamespace() + "/" + start)
            .c_str());
    markedPid = pid;
  }
  return mark;
}

bool IsLockHolderGone(const CVktLockHolder& holder) {
  // The workstation's name tells nothing here: the mark names the system the process ran on, and where that
  // is this one its process can be seen, whatever name the computer gave the row.
  if (holder.processId <= 0) return false;
  const std::vector<std::wstring> theirs = SplitMark(holder.processMark);
  const std::vector<std::wstring> ours = SplitMark(CurrentProcessMark());
  if (theirs.size() != 4 || ours.size() != 4 || ours[0].empty() || theirs[0] != ours[0]) return false;
  if (ours[1].empty()) return false;
  if (theirs[1] != ours[1]) return true;  // the computer has started again since: its processes are gone
  if (ours[2].empty() || theirs[2] != ours[2]) return false;
  std::string start;
  switch (ReadProcess(holder.processId, &start)) {
    case ProcessState::Gone:
      return true;
    case ProcessState::Running:
      return _com_util::FromUtf8(start.c_str()) != theirs[3];  // the id now belongs to another process
    default:
      return false;
  }
}

std::string DescribeLockHolder(const CVktLockHolder& holder) {
  std::string text = holder.userName.empty() ? "Obiekt zablokowano"
                                             : "Obiekt zablokował użytkownik " + _com_util::ToUtf8(holder.userName);
  text += holder.workstation.empty() ? " na nieznanym komputerze"
                                     : " na komputerze " + _com_util::ToUtf8(holder.workstation);
  if (holder.processId > 0) text += " (proces " + std::to_string(holder.processId) + ")";
  text += ".";
  // A holder of another computer may have gone down and renews its row no more: the person waiting is told
  // when it frees. One seen running here renews it.
  const std::vector<std::wstring> theirs = SplitMark(holder.processMark), ours = SplitMark(CurrentProcessMark());
  const bool here = theirs.size() == 4 && ours.size() == 4 && !ours[0].empty() && theirs[0] == ours[0] &&
                    !ours[1].empty() && theirs[1] == ours[1];
  if (!here && holder.leaseEnd > EsfEpochSeconds()) {
    const time_t end = time_t(holder.leaseEnd);
    std::tm local{};
    char at[16] = "";
    if (localtime_r(&end, &local)) std::strftime(at, sizeof at, "%H:%M:%S", &local);
    text += std::string(" Jeśli jej nie odnowi, blokada wygaśnie o ") + at + " i obiekt będzie można zmienić.";
  }
  return text;
}

bool CVktLockSection::Enter() { return LockMutex().try_lock_for(std::chrono::milliseconds(WaitMs())); }
void CVktLockSection::Leave() { LockMutex().unlock(); }
LONG CVktLockSection::WaitMs() { return g_waitMs.load(); }
void CVktLockSection::SetWaitForTests(LONG ms) { g_waitMs = ms > 0 ? ms : 5000; }

[[nodiscard]] HRESULT GetFactoryUserName(IVktDataFactory* factory, std::wstring* name) {
  name->clear();
  if (!factory) return E_POINTER;
  IVktUserContext* user = nullptr;
  HRESULT hr = factory->QueryInterface(IID_IVktUserContext, reinterpret_cast<void**>(&user));
  if (FAILED(hr)) return hr;
  BSTR text = nullptr;
  hr = user->GetUserName(&text);
  user->Release();
  if (FAILED(hr)) return hr;
  if (text) *name = std::wstring(text, SysStringLen(text));
  SysFreeString(text);
  return S_OK;
}

[[nodiscard]] HRESULT GetFactoryConnection(IVktDataFactory* factory, LONG flag, _Connection** connection) {
  *connection = nullptr;
  if (!factory) return E_POINTER;
  IUnknown* unknown = nullptr;
  HRESULT hr = factory->GetConnectionEx(flag, &unknown);
  if (FAILED(hr)) return hr;
  if (!unknown) return E_POINTER;
  hr = unknown->QueryInterface(IID__Connection, reinterpret_cast<void**>(connection));
  unknown->Release();
  return hr;
}

[[nodiscard]] HRESULT FindOthersLock(IVktDataFactory* factory, const std::wstring& condition,
                                     const std::vector<_variant_t>& values, CVktLockRow* row, bool* found) {
  *found = false;
  _ConnectionPtr connection;
  HRESULT hr = GetFactoryConnection(factory, VKT_CONNECTION_LOCK, &connection);
  if (FAILED(hr)) return hr;
  _RecordsetPtr rows;
  hr = ExecuteCommand(connection,
                      (L"SELECT obtype, obid, obextra, workstation, username, processid, processmark, leaseend FROM "
                       L"pel_blokada WHERE " +
                       condition)
                          .c_str(),
                      values, nullptr, &rows);
  if (FAILED(hr)) return hr;
  const LONG pid = LONG(getpid());
  const std::wstring mark = CurrentProcessMark();
  try {
    for (; !rows->GetadoEOF(); rows->MoveNext()) {
      CVktLockRow seen;
      seen.type = VariantToLongOr(rows->GetCollect(0L), 0);
      seen.id = VariantToLongOr(rows->GetCollect(1L), 0);
      seen.extra = VariantToLongOr(rows->GetCollect(2L), 0);
      CVktLockHolder& holder = seen.holder;
      holder.workstation = TextOf(rows->GetCollect(3L));
      holder.userName = TextOf(rows->GetCollect(4L));
      holder.processId = VariantToLongOr(rows->GetCollect(5L), 0);
      holder.processMark = TextOf(rows->GetCollect(6L));
      const _variant_t lease = rows->GetCollect(7L);
      holder.leaseEnd = VariantIsNull(lease) ? 0 : static_cast<long long>(double(lease));
      if (holder.processId == pid && holder.processMark == mark) continue;
      if (IsLockHolderGone(holder) || IsLockLeaseOver(holder)) continue;
      *row = seen;
      *found = true;
      return S_OK;
    }
    return S_OK;
  } catch (const _com_error& e) {
    return e.Error();
  }
}

// ---- CVktObjectLock ------------------------------------------------------------------------------
CVktObjectLock::CVktObjectLock(HRESULT messageCode) : messageCode_(messageCode) {}

CVktObjectLock::~CVktObjectLock() {
  if (locked_) (void)Unlock();  // a destructor has no one to tell
}

HRESULT CVktObjectLock::Lock(_Connection* connection, const std::wstring& workstation, const std::wstring& userName,
                             LONG type, LONG id, LONG extra) {
  if (locked_) return S_OK;
  SectionGuard section;
  if (!section.Entered()) return HR(0x80040F1F);
  connection_ = connection;
  type_ = type;
  id_ = id;
  extra_ = extra;
  workstation_ = workstation;
  userName_ = userName;
  if (!connection) return E_POINTER;
  // A row that could not be deleted for want of room would refuse colleagues: without the room kept for its
  // release no lock is taken, and the command stores nothing.
  std::string folder;
  size_t bytes = 0;
  if (MissingDiskReserve(&folder, &bytes)) {
    message_ = "Nie można zablokować obiektu: na zwolnienie blokady potrzeba " + std::to_string(bytes / 1024) +
               " KiB wolnego miejsca w folderze " + folder + ".";
    return STG_E_MEDIUMFULL;
  }
  // The room its delete needs is kept from the moment its row may be written (the first write that would take
  // it is refused), and given back unless the row is held.
  struct RoomKept {
    bool kept = true;
    RoomKept() { CountLockRowForRelease(1); }
    ~RoomKept() {
      if (kept) CountLockRowForRelease(-1);
    }
  } room;
  const _variant_t processId(static_cast<LONG>(getpid()));
  const std::wstring mark = CurrentProcessMark();
  const _variant_t processMark(mark.c_str());
  const LeaseRow row{SourceOf(connection), type, id, extra};
  const auto held = [&] {
    room.kept = false;  // the row's now: given back when it is deleted
    locked_ = true;
    source_ = row.source;
    leased_ = true;
    Keeper().Hold(row);
    return S_OK;
  };
  // A row left by a process that has ended, or whose lease ran out unrenewed, or one of this process whose
  // release failed, is taken over by one UPDATE that matches that holder exactly (its lease too, which a
  // live holder renews), so two processes racing for it cannot both win; the loser looks again.
  HRESULT hr = S_OK;
  bool refused = false;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const _variant_t leaseEnd(double(EsfEpochSeconds() + kLockLeaseSeconds));
    hr = ExecuteCommand(connection,
                        L"INSERT INTO pel_blokada (obid, obextra, obtype, workstation, username, processid, "
                        L"processmark, leaseend) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                        {_variant_t(id), _variant_t(extra), _variant_t(type), _variant_t(workstation),
                         _variant_t(userName), processId, processMark, leaseEnd});
    if (SUCCEEDED(hr)) return held();
    if (hr != HR(0x80040E14)) return hr;
    bool found = false;
    CVktLockHolder holder;
    const HRESULT read = ReadHolder(connection, type, id, extra, &holder, &found);
    if (FAILED(read)) return read;
    if (!found) continue;  // released meanwhile
    holder_ = holder;
    refused = true;
    const bool ours = holder.processId == LONG(getpid()) && holder.processMark == mark && Keeper().Abandoned(row);
    if (!ours && !IsLockHolderGone(holder) && !IsLockLeaseOver(holder)) break;
    LONG taken = 0;
    hr = ExecuteCommand(
        connection,
        L"UPDATE pel_blokada SET workstation = ?, username = ?, processid = ?, processmark = ?, "
        L"leaseend = ? WHERE obid = ? AND obextra = ? AND obtype = ? AND COALESCE(workstation, '') = ? "
        L"AND COALESCE(processid, 0) = ? AND COALESCE(processmark, '') = ? AND leaseend IS ?",
        {_variant_t(workstation), _variant_t(userName), processId, processMark, leaseEnd, _variant_t(id),
         _variant_t(extra), _variant_t(type), _variant_t(holder.workstation), _variant_t(holder.processId),
         _variant_t(holder.processMark), holder.leaseEnd ? _variant_t(double(holder.leaseEnd)) : _variant_t()},
        &taken);
    if (FAILED(hr)) return hr;
    if (taken == 1) return held();
  }
  if (!refused) return hr;
  message_ = DescribeLockHolder(holder_);
  return messageCode_;
}

HRESULT CVktObjectLock::Unlock() {
  if (!locked_) return S_OK;
  // A row left behind refuses every colleague until someone removes it by hand: a release that fails is
  // tried again, on a full disk with the room the process kept for it, and said when it cannot be done.
  HRESULT hr = S_OK;
  for (int attempt = 0; attempt < kUnlockAttempts; ++attempt) {
    if (attempt > 0 && !(hr == STG_E_MEDIUMFULL && GiveBackDiskReserve()))
      std::this_thread::sleep_for(std::chrono::milliseconds(50 * attempt));
    SectionGuard section;
    if (!section.Entered()) {
      hr = HR(0x80040F1F);
      continue;
    }
    // Only the row this process holds: one whose insert went back with a rolled-back transaction may be a
    // colleague's by now. Written into the room kept for it under a file-size limit.
    const ReleaseWrites release;
    hr = ExecuteCommand(connection_,
                        L"DELETE FROM pel_blokada WHERE obid = ? AND obextra = ? AND obtype = ? AND processid = ? "
                        L"AND processmark = ?",
                        {_variant_t(id_), _variant_t(extra_), _variant_t(type_), _variant_t(LONG(getpid())),
                         _variant_t(CurrentProcessMark().c_str())});
    if (SUCCEEDED(hr)) {
      locked_ = false;
      break;
    }
  }
  // Out of the section: the keeper's thread may wait for it, and this may wait for the thread to end.
  if (!locked_) {
    // A row whose release failed before is the keeper's to count.
    if (leased_) CountLockRowForRelease(-1);
    Keeper().Drop({source_, type_, id_, extra_}, std::exchange(leased_, false), false);
    return S_OK;
  }
  // Renewed no more: the process deletes it in the background while it lives, and others take it once its
  // lease has run out.
  Keeper().Drop({source_, type_, id_, extra_}, std::exchange(leased_, false), true);
  if (releaseSaid_) return hr;
  releaseSaid_ = true;
  bool known = false;
  const HRESULT said = TranslateDbError(hr, &known);
  std::string reason = CPelSmartMessage::FormatMessage(known ? said : hr, 0, 0, {""});
  reason.erase(0, reason.find_first_not_of('\n'));
  std::fprintf(stderr,
               "Nie można zwolnić blokady obiektu (typ %ld, id %ld): %s Inni użytkownicy mogą ją przejąć po %lld "
               "minutach.\n",
               long(type_), long(id_), reason.c_str(), kLockLeaseSeconds / 60);
  return hr;
}

HRESULT CVktObjectLock::LockFromFactory(IVktDataFactory* factory, LONG type, LONG id, LONG extra) {
  _ConnectionPtr connection;
  HRESULT hr = GetFactoryConnection(factory, VKT_CONNECTION_LOCK, &connection);
  if (FAILED(hr)) return hr;
  const std::wstring workstation = PelGetComputerName();
  std::wstring user;
  hr = GetFactoryUserName(factory, &user);
  if (FAILED(hr)) return hr;
  return Lock(connection, workstation, user, type, id, extra);
}

// ---- CVktMultiLock -------------------------------------------------------------------------------
CVktMultiLock::~CVktMultiLock() {
  (void)UnlockAll();  // a destructor has no one to tell
  locks_.clear();
}

HRESULT CVktMultiLock::Init(IVktDataFactory* factory, LONG type) {
  if (!factory) return E_POINTER;
  HRESULT hr = GetFactoryConnection(factory, VKT_CONNECTION_LOCK, &connection_);
  if (FAILED(hr)) return hr;
  hr = factory->GetConnection(&plainConnection_);
  if (FAILED(hr)) return hr;
  type_ = type;
  workstation_ = PelGetComputerName();
  return GetFactoryUserName(factory, &userName_);
}

HRESULT CVktMultiLock::Lock(LONG id, LONG extra) {
  if (!connection_) return E_FAIL;
  const uint64_t key = Key(id, extra);
  auto it = locks_.find(key);
  if (it == locks_.end()) {
    std::unique_ptr<CVktObjectLock> lock(new (std::nothrow) CVktObjectLock(HR(0x80040F19)));
    if (!lock) return E_OUTOFMEMORY;
    it = locks_.emplace(key, std::move(lock)).first;
  }
  const HRESULT hr = it->second->Lock(connection_, workstation_, userName_, type_, id, extra);
  if (FAILED(hr)) lastMessage_ = it->second->GetMessage();
  return hr;
}

HRESULT CVktMultiLock::UnlockAll() {
  if (!connection_) return S_OK;
  bool failed = false;
  for (auto& entry : locks_)
    if (FAILED(entry.second->Unlock())) failed = true;
  return failed ? E_FAIL : S_OK;
}

CVktObjectLock* CVktMultiLock::FindLock(LONG id, LONG extra) const {
  auto it = locks_.find(Key(id, extra));
  return it == locks_.end() ? nullptr : it->second.get();
}

// ---- CVktLockRegistry ----------------------------------------------------------------------------
CVktLockRegistry::~CVktLockRegistry() {
  for (auto& entry : sets_) (void)entry.second->UnlockAll();  // as in ~CVktMultiLock
  sets_.clear();
  factory_ = nullptr;
}

void CVktLockRegistry::SetDataFactory(IVktDataFactory* factory) { factory_ = factory; }

HRESULT CVktLockRegistry::Lock(LONG type, LONG id, LONG extra) {
  auto it = sets_.find(type);
  if (it == sets_.end()) {
    std::unique_ptr<CVktMultiLock> set(new (std::nothrow) CVktMultiLock());
    if (!set) return E_OUTOFMEMORY;
    const HRESULT hr = set->Init(factory_, type);
    if (FAILED(hr)) return hr;
    it = sets_.emplace(type, std::move(set)).first;
  }
  const HRESULT hr = it->second->Lock(id, extra);
  if (FAILED(hr)) {
    if (CVktObjectLock* lock = it->second->FindLock(id, extra)) lastMessage_ = lock->GetMessage();
  }
  return hr;
}
