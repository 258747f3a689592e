#include "platform/base/whole_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "platform/base/fault_point.h"

namespace {

#ifdef ESF_FAULT_INJECTION
std::atomic<long> g_failAt{0};
std::atomic<long> g_counted{0};
std::atomic<int> g_error{0};

// Counts a step: the errno it is to fail with, or 0.
int FaultDue() {
  const long n = ++g_counted;
  return g_failAt > 0 && n == g_failAt ? g_error.load() : 0;
}
#else
constexpr int FaultDue() { return 0; }
#endif

// The names a person chose for new files, not yet written.
std::mutex g_newNamesLock;
std::set<std::string>& NewNames() {
  static std::set<std::string> names;
  return names;
}
// The file each of this process's writes put under a name, by device and inode.
std::map<std::string, std::pair<dev_t, ino_t>>& WrittenFiles() {
  static std::map<std::string, std::pair<dev_t, ino_t>> files;
  return files;
}
// Whether path was chosen as a new file's name; the choice is spent by the write it was made for.
bool TakeNewName(const std::string& path) {
  std::lock_guard<std::mutex> hold(g_newNamesLock);
  return NewNames().erase(path) != 0;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A name beside the target that no other writer of this process or another uses.
std::string StandInName(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  return path + ".~" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

// The process id in a stand-in's name (NAME.~PID-N), or 0 when the name is none.
pid_t StandInProcess(const char* name) {
  const char* mark = std::strstr(name, ".~");
  if (!mark) return 0;
  for (const char* next; (next = std::strstr(mark + 2, ".~"));) mark = next;
  const char* at = mark + 2;
  long pid = 0;
  for (; *at >= '0' && *at <= '9' && pid < (1L << 30); ++at) pid = pid * 10 + (*at - '0');
  if (at == mark + 2 || *at != '-' || !at[1]) return 0;
  for (++at; *at; ++at)
    if (*at < '0' || *at > '9') return 0;
  return pid_t(pid);
}

// Removes the stand-ins of folder that a writer killed between naming its file and putting it in place left.
// Its process must have ended by the system's own answer, and no writer may hold its file (a writer of
// another computer, on a shared folder, holds the lock on its file until its file is in place).
void RemoveEndedStandIns(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const pid_t pid = StandInProcess(entry->d_name);
    if (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    const int fd = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {
    }, named{};
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(::dirfd(dir), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
      (void)::unlinkat(::dirfd(dir), entry->d_name, 0);
    ::close(fd);
  }
  ::closedir(dir);
}

}  // namespace

#ifdef ESF_FAULT_INJECTION
void FailNthFileStep(long n, int error) {
  g_counted = 0;
  g_error = error;
  g_failAt = n;
}

long CountedFileSteps() { return g_counted; }
#endif

int WriteAll(int fd, const void* data, size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // A write that takes nothing of what is left would take nothing again.
    if (n == 0) return EIO;
    at += n;
    size -= size_t(n);
  }
  return 0;
}

WholeFile::~WholeFile() { Discard(); }

void WholeFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!named_.empty()) ::unlink(named_.c_str());
  named_.clear();
  if (held_ >= 0) ::close(held_);
  held_ = -1;
}

// The file's lock, held on a descriptor of its own until the file is in place or gone: the file's own
// descriptor is closed before its link, so that a failed close is told first.
int WholeFile::Hold() {
  held_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (held_ < 0) return errno;
  while (::flock(held_, LOCK_EX) != 0)
    if (errno != EINTR) return errno;
  EsfFaultPoint("file:opened");
  return 0;
}

int WholeFile::Open(const std::string& path, mode_t mode) {
  Discard();
  path_ = path;
  failed_ = 0;
  RemoveEndedStandIns(FolderOf(path));
  // An unnamed file is linked in through its /proc name; without /proc it could not be.
  if (::access("/proc/self/fd", X_OK) == 0) {
    fd_ = ::open(FolderOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd_ >= 0) return Hold();
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = StandInName(path);
    fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd_ >= 0) {
      named_ = name;
      return Hold();
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

int WholeFile::SetMode(mode_t mode) {
  if (fd_ < 0) return EBADF;
  return ::fchmod(fd_, mode) == 0 ? 0 : errno;
}

int WholeFile::Write(const void* data, size_t size) {
  if (fd_ < 0) return EBADF;
  if (failed_ == 0) failed_ = FaultDue();
  if (failed_ == 0) failed_ = WriteAll(fd_, data, size);
  if (failed_ == 0) EsfFaultPoint("file:written");
  return failed_;
}

int WholeFile::Commit(bool replace) {
  if (fd_ < 0) return EBADF;
  int rc = failed_;
  // On disk before it has a name: a file under the target's name is never one the disk could not hold.
  if (rc == 0) rc = FaultDue();  // the flush's
  if (rc == 0 && ::fsync(fd_) != 0) rc = errno;
  struct stat written {};
  if (rc == 0 && ::fstat(fd_, &written) != 0) rc = errno;
  // The file takes a name of its own beside the target first, so that it is closed, and a failed close
  // told, before the target's name is touched.
  if (rc == 0 && named_.empty()) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    rc = EEXIST;
    for (int attempt = 0; rc == EEXIST && attempt < 100; ++attempt) {
      const std::string name = StandInName(path_);
      rc = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
      if (rc == 0) named_ = name;
    }
    if (rc == 0) EsfFaultPoint("file:named");
  }
  if (rc == 0) rc = FaultDue();  // the close's
  if (::close(fd_) != 0 && rc == 0) rc = errno;
  fd_ = -1;
  if (rc == 0) rc = FaultDue();  // the link's, under the target's name
  // A name chosen for a new file takes none that appeared there since it was chosen, whoever wrote it.
  if (TakeNewName(path_)) replace = false;
  if (rc == 0) EsfFaultPoint("file:linking");
  if (rc == 0) {
    if (replace) {
      if (std::rename(named_.c_str(), path_.c_str()) != 0) rc = errno;
    } else if (::link(named_.c_str(), path_.c_str()) != 0) {
      rc = errno;
    }
    if (rc == 0 && replace) named_.clear();
    if (rc == 0) EsfFaultPoint("file:linked");
  }
  if (rc == 0) {
    std::lock_guard<std::mutex> hold(g_newNamesLock);
    WrittenFiles()[path_] = {written.st_dev, written.st_ino};
  }
  Discard();
  return rc;
}

bool WholeFileWasWritten(const std::string& path) {
  std::pair<dev_t, ino_t> mine;
  {
    std::lock_guard<std::mutex> hold(g_newNamesLock);
    const auto it = WrittenFiles().find(path);
    if (it == WrittenFiles().end()) return false;
    mine = it->second;
  }
  // The file under the name now, not the name: another process may have put its own there since.
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && std::make_pair(st.st_dev, st.st_ino) == mine;
}

void WholeFileMustBeNew(const std::string& path) {
  std::lock_guard<std::mutex> hold(g_newNamesLock);
  NewNames().insert(path);
}

int WriteWholeFile(const std::string& path, std::string_view bytes, mode_t mode, bool replace) {
  WholeFile file;
  int rc = file.Open(path, mode);
  if (rc == 0) rc = file.Write(bytes.data(), bytes.size());
  return rc == 0 ? file.Commit(replace) : rc;
}

int ReadWholeFile(const std::string& path, size_t maxBytes, const FileRoom& room, const FilePieces& pieces) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return kFileNotRegular;
  if (uint64_t(st.st_size) > maxBytes) return kFileTooLarge;
  const size_t size = size_t(st.st_size);
  char* bytes = room(size);
  if (!bytes && size > 0) return ENOMEM;
  // A piece at a time, so that a reader's check of it finds it in the cache.
  constexpr size_t kPiece = size_t(1) << 20;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, bytes + done, std::min(kPiece, size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return kFileChanged;
    done += size_t(n);
    if (pieces && !pieces(bytes, done)) return kFileRefused;
  }
  // Nor may it grow while it is read.
  char more = 0;
  ssize_t n = 0;
  while ((n = ::read(fd, &more, 1)) < 0 && errno == EINTR) {
  }
  if (n < 0) return errno;
  return n > 0 ? kFileChanged : 0;
}

int ReadWholeFile(const std::string& path, size_t maxBytes, std::string* data, const FilePieces& pieces) {
  data->clear();
  const int rc = ReadWholeFile(
      path, maxBytes,
      [data](size_t size) {
        // One more for a terminator that an in-place parse may add.
        data->reserve(size + 1);
        data->resize(size);
        return data->data();
      },
      pieces);
  if (rc != 0) data->clear();
  return rc;
}

std::string WholeFileWriteFailure(const std::string& path, int rc) {
  const std::string folder = FolderOf(path);
  const std::string head = "Nie można zapisać pliku " + path;
  switch (rc) {
    case ENOENT:
      return head + ": folder " + folder + " nie istnieje.";
    case ENOTDIR:
      return head + ": " + folder + " nie jest folderem.";
    case EACCES:
    case EPERM:
      return head + ": brak uprawnień do zapisu w folderze " + folder + ".";
    case EROFS:
      return head + ": dysk jest tylko do odczytu.";
    case ENOSPC:
    case EDQUOT:
      return head + ": dysk jest pełny.";
    case EFBIG:
      return head + ": plik przekroczył rozmiar dozwolony temu procesowi.";
    case EEXIST:
      return head + ": plik o tej nazwie już istnieje.";
    default:
      return head + " (" + std::strerror(rc) + ").";
  }
}

std::string WholeFileReadFailure(const std::string& path, int rc, size_t maxBytes) {
  const std::string most =
      maxBytes >= 1024 * 1024 ? std::to_string(maxBytes / (1024 * 1024)) + " MB" : std::to_string(maxBytes) + " bajtów";
  switch (rc) {
    // Said with the cap, so that whoever named a device, a pipe or a folder learns what is read instead.
    case kFileNotRegular:
      return "Plik " + path + " nie jest zwykłym plikiem (czytany jest tylko zwykły plik do " + most + ").";
    case kFileTooLarge:
      return "Plik " + path + " jest większy niż " + most + ".";
    case kFileChanged:
      return "Plik " + path + " zmienił się w trakcie odczytu.";
    case kFileRefused:
      return "Plik " + path + " ma niepoprawną treść.";
    // The system's own words are English: the causes a person meets are said in the module's.
    case ENOENT:
      return "Nie można otworzyć pliku " + path + ": plik nie istnieje.";
    case ENOTDIR:
      return "Nie można otworzyć pliku " + path + ": część jego ścieżki nie jest folderem.";
    case EACCES:
    case EPERM:
      return "Nie można otworzyć pliku " + path + ": brak uprawnień do jego odczytu.";
    case ENAMETOOLONG:
      return "Nie można otworzyć pliku " + path + ": jego ścieżka jest za długa.";
    case ELOOP:
      return "Nie można otworzyć pliku " + path + ": jego ścieżka zapętla się przez dowiązania.";
    case EISDIR:
      return WholeFileReadFailure(path, kFileNotRegular, maxBytes);
    default:
      return "Nie można odczytać pliku " + path + ".";
  }
}

int WholeFileReadable(const std::string& path, size_t maxBytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  struct stat st {};
  const int rc = ::fstat(fd, &st) != 0             ? errno
                 : !S_ISREG(st.st_mode)            ? kFileNotRegular
                 : uint64_t(st.st_size) > maxBytes ? kFileTooLarge
                                                   : 0;
  ::close(fd);
  return rc;
}

std::string CannotSaveText(const std::string& path, int cause, const char* encoding) {
  if (cause != 0) return WholeFileWriteFailure(path, cause);
  return "Nie można zapisać pliku " + path + (encoding ? std::string(" w kodowaniu ") + encoding : std::string()) + ".";
}

int SaveFolderCause(const std::string& path) {
  const std::string folder = FolderOf(path);
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  return ::access(folder.c_str(), W_OK) == 0 ? 0 : errno;
}
