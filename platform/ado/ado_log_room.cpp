// The database's write-ahead log under the process's file-size limit: a file system of the system's own
// under every connection of the layer, which keeps room below the limit in the log for the deletes of the
// lock rows the process holds (disk_reserve.h). Only writes to a log are looked at; every other call is the
// system file system's own.
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/ado/ado_internal.h"
#include "platform/base/disk_reserve.h"

namespace ado {
namespace {

// A log file: the system's file follows it in the same allocation.
struct LogFile {
  sqlite3_file base;
  sqlite3_file* real;
};

sqlite3_vfs g_vfs;
sqlite3_vfs* g_real = nullptr;
sqlite3_io_methods g_methods;
std::once_flag g_methodsOnce;
// A frame of the log: its header and a page (4096 bytes until a larger page is seen).
std::atomic<long long> g_frameBytes{4096 + 24};
// Frames a lock row's delete writes: the page of its row in the table and the one in its unique key (a table
// of a few rows is its root alone), the database's first page when a page frees, and one more for good measure.
constexpr long long kFramesPerRelease = 4;

sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<LogFile*>(file)->real; }

// The process's file-size limit; 0 without one.
unsigned long long FileSizeLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
  return static_cast<unsigned long long>(limit.rlim_cur);
}

int Write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
  // The log writes a frame's header and its page apart: the larger of them tells the page.
  if (amount > 24 && amount + 24 > g_frameBytes.load()) g_frameBytes = amount + 24;
  const long rows = LockRowsForRelease();
  if (rows > 0 && !ReleaseWrites::Now()) {
    const unsigned long long limit = FileSizeLimit();
    const unsigned long long room = static_cast<unsigned long long>(rows * kFramesPerRelease * g_frameBytes + 32);
    // Refused as the limit would refuse it: the database takes it as a disk without room.
    if (limit != 0 && static_cast<unsigned long long>(offset) + static_cast<unsigned long long>(amount) + room > limit)
      return SQLITE_FULL;
  }
  return Real(file)->pMethods->xWrite(Real(file), data, amount, offset);
}

void SetUpMethods(const sqlite3_io_methods* real) {
  g_methods = *real;
  g_methods.xClose = [](sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); };
  g_methods.xRead = [](sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
    return Real(f)->pMethods->xRead(Real(f), data, amount, offset);
  };
  g_methods.xWrite = Write;
  g_methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) { return Real(f)->pMethods->xTruncate(Real(f), size); };
  g_methods.xSync = [](sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); };
  g_methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
    return Real(f)->pMethods->xFileSize(Real(f), size);
  };
  g_methods.xLock = [](sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); };
  g_methods.xUnlock = [](sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); };
  g_methods.xCheckReservedLock = [](sqlite3_file* f, int* out) {
    return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
  };
  g_methods.xFileControl = [](sqlite3_file* f, int op, void* arg) {
    return Real(f)->pMethods->xFileControl(Real(f), op, arg);
  };
  g_methods.xSectorSize = [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); };
  g_methods.xDeviceCharacteristics = [](sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); };
  if (real->iVersion >= 2) {
    g_methods.xShmMap = [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
      return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
    };
    g_methods.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
      return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
    };
    g_methods.xShmBarrier = [](sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); };
    g_methods.xShmUnmap = [](sqlite3_file* f, int remove) { return Real(f)->pMethods->xShmUnmap(Real(f), remove); };
  }
  if (real->iVersion >= 3) {
    g_methods.xFetch = [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
      return Real(f)->pMethods->xFetch(Real(f), offset, amount, out);
    };
    g_methods.xUnfetch = [](sqlite3_file* f, sqlite3_int64 offset, void* page) {
      return Real(f)->pMethods->xUnfetch(Real(f), offset, page);
    };
  }
}

int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  // Any other file is the system's own, laid where the caller's room starts.
  if (!(flags & SQLITE_OPEN_WAL)) return g_real->xOpen(g_real, name, file, flags, outFlags);
  LogFile* log = reinterpret_cast<LogFile*>(file);
  log->base.pMethods = nullptr;
  log->real = reinterpret_cast<sqlite3_file*>(log + 1);
  log->real->pMethods = nullptr;
  const int rc = g_real->xOpen(g_real, name, log->real, flags, outFlags);
  // A file the system opened is closed through this one, whatever the open answered.
  if (log->real->pMethods) {
    std::call_once(g_methodsOnce, [&] { SetUpMethods(log->real->pMethods); });
    log->base.pMethods = &g_methods;
  }
  return rc;
}

void Register() {
  g_real = sqlite3_vfs_find(nullptr);
  if (!g_real) return;
  g_vfs = *g_real;
  g_vfs.pNext = nullptr;
  g_vfs.zName = "esf-log-room";
  g_vfs.pAppData = nullptr;
  g_vfs.szOsFile = int(sizeof(LogFile)) + g_real->szOsFile;
  g_vfs.xOpen = Open;
  g_vfs.xDelete = [](sqlite3_vfs*, const char* name, int sync) { return g_real->xDelete(g_real, name, sync); };
  g_vfs.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
    return g_real->xAccess(g_real, name, flags, out);
  };
  g_vfs.xFullPathname = [](sqlite3_vfs*, const char* name, int size, char* out) {
    return g_real->xFullPathname(g_real, name, size, out);
  };
  g_vfs.xDlOpen = [](sqlite3_vfs*, const char* name) { return g_real->xDlOpen(g_real, name); };
  g_vfs.xDlError = [](sqlite3_vfs*, int size, char* out) { g_real->xDlError(g_real, size, out); };
  g_vfs.xDlSym = [](sqlite3_vfs*, void* handle, const char* symbol) { return g_real->xDlSym(g_real, handle, symbol); };
  g_vfs.xDlClose = [](sqlite3_vfs*, void* handle) { g_real->xDlClose(g_real, handle); };
  g_vfs.xRandomness = [](sqlite3_vfs*, int size, char* out) { return g_real->xRandomness(g_real, size, out); };
  g_vfs.xSleep = [](sqlite3_vfs*, int micro) { return g_real->xSleep(g_real, micro); };
  g_vfs.xCurrentTime = [](sqlite3_vfs*, double* out) { return g_real->xCurrentTime(g_real, out); };
  g_vfs.xGetLastError = [](sqlite3_vfs*, int size, char* out) { return g_real->xGetLastError(g_real, size, out); };
  if (g_real->iVersion >= 2 && g_real->xCurrentTimeInt64)
    g_vfs.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* out) { return g_real->xCurrentTimeInt64(g_real, out); };
  if (g_real->iVersion >= 3) {
    g_vfs.xSetSystemCall = [](sqlite3_vfs*, const char* name, sqlite3_syscall_ptr call) {
      return g_real->xSetSystemCall(g_real, name, call);
    };
    g_vfs.xGetSystemCall = [](sqlite3_vfs*, const char* name) { return g_real->xGetSystemCall(g_real, name); };
    g_vfs.xNextSystemCall = [](sqlite3_vfs*, const char* name) { return g_real->xNextSystemCall(g_real, name); };
  }
  if (sqlite3_vfs_register(&g_vfs, 0) != SQLITE_OK) g_real = nullptr;
}

}  // namespace

const char* LogRoomVfs() {
  static std::once_flag once;
  std::call_once(once, Register);
  return g_real ? g_vfs.zName : nullptr;
}

}  // namespace ado
