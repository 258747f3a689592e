#include "platform/base/disk_reserve.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>

namespace {
std::mutex g_guard;
int g_fd = -1;
std::atomic<long> g_givenBack{0};
// What the last hold asked for, when it could not be kept: its folder and size.
std::string g_missingFolder;
size_t g_missingBytes = 0;

void CloseReserve() {
  if (g_fd >= 0) ::close(g_fd);
  g_fd = -1;
}

// A file of folder that no other process sees and that goes when its last descriptor is closed.
int OpenUnnamed(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  // A file system without unnamed files: a named one, unlinked at once.
  std::string name = folder + "/.esf-reserve-XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}
}  // namespace

bool HoldDiskReserve(const std::string& folder, size_t bytes) {
  std::lock_guard<std::mutex> hold(g_guard);
  CloseReserve();
  g_missingFolder.clear();
  g_missingBytes = 0;
  const std::string where = folder.empty() ? std::string(".") : folder;
  // Only a disk without the room is a reserve missing: one that cannot be written (a read-only mount) or
  // a file-size limit that the room would not lift are said when a write meets them.
  const auto missing = [&](int error) {
    if (error == ENOSPC || error == EDQUOT) {
      g_missingFolder = where;
      g_missingBytes = bytes;
    }
    return false;
  };
  const int fd = OpenUnnamed(where);
  if (fd < 0) return missing(errno);
  // Blocks of the file system itself: a sparse file would give nothing back.
  int rc;
  while ((rc = ::posix_fallocate(fd, 0, off_t(bytes))) == EINTR) {
  }
  if (rc != 0) {
    ::close(fd);
    return missing(rc);
  }
  g_fd = fd;
  return true;
}

bool MissingDiskReserve(std::string* folder, size_t* bytes) {
  std::lock_guard<std::mutex> hold(g_guard);
  if (g_missingBytes == 0) return false;
  if (folder) *folder = g_missingFolder;
  if (bytes) *bytes = g_missingBytes;
  return true;
}

bool GiveBackDiskReserve() {
  std::lock_guard<std::mutex> hold(g_guard);
  if (g_fd < 0) return false;
  CloseReserve();
  ++g_givenBack;
  return true;
}

long DiskReservesGivenBack() { return g_givenBack; }

namespace {
std::atomic<bool> g_pastFileSizeLimit{false};
std::string g_databaseFolder = ".";
}  // namespace

void NoteDatabaseFolder(const std::string& folder) {
  std::lock_guard<std::mutex> hold(g_guard);
  g_databaseFolder = folder;
}

void NoteRefusedWrite() {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    g_pastFileSizeLimit = false;
    return;
  }
  std::lock_guard<std::mutex> hold(g_guard);
  struct statvfs disk {};
  // A disk with less room than a few pages of the database is full, whatever else stopped the write.
  g_pastFileSizeLimit = statvfs(g_databaseFolder.c_str(), &disk) == 0 &&
                        static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize > (1ull << 20);
}

unsigned long long PassedFileSizeLimit() {
  struct rlimit limit {};
  if (g_pastFileSizeLimit && getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    return limit.rlim_cur;
  return 0;
}

std::string NoRoomWords(const std::string& diskOf) {
  if (const unsigned long long limit = PassedFileSizeLimit())
    return "Plik przekroczył rozmiar dozwolony temu procesowi (ulimit -f: " + std::to_string(limit) +
           " bajtów); na dysku jest miejsce.";
  return "Brak miejsca na dysku, na którym jest " + diskOf + ".";
}

namespace {
std::atomic<long> g_lockRows{0};
thread_local bool t_releasing = false;
}  // namespace

void CountLockRowForRelease(long delta) { g_lockRows += delta; }
long LockRowsForRelease() { return std::max(0L, g_lockRows.load()); }

ReleaseWrites::ReleaseWrites() : was_(t_releasing) { t_releasing = true; }
ReleaseWrites::~ReleaseWrites() { t_releasing = was_; }
bool ReleaseWrites::Now() { return t_releasing; }
