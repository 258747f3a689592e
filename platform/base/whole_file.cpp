#include "platform/base/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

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

}  // namespace

WholeFile::~WholeFile() { Discard(); }

void WholeFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!named_.empty()) ::unlink(named_.c_str());
  named_.clear();
}

int WholeFile::Open(const std::string& path, mode_t mode) {
  Discard();
  path_ = path;
  // An unnamed file is linked in through its /proc name; without /proc it could not be.
  if (::access("/proc/self/fd", X_OK) == 0) {
    fd_ = ::open(FolderOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd_ >= 0) return 0;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = StandInName(path);
    fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd_ >= 0) {
      named_ = name;
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

int WholeFile::Commit(bool replace) {
  if (fd_ < 0) return EBADF;
  int rc = 0;
  if (named_.empty()) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (!replace) {
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path_.c_str(), AT_SYMLINK_FOLLOW) != 0) rc = errno;
    } else {
      // A link cannot replace: the file takes a name of its own first and is renamed over the target.
      rc = EEXIST;
      for (int attempt = 0; rc == EEXIST && attempt < 100; ++attempt) {
        const std::string name = StandInName(path_);
        rc = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
        if (rc == 0) named_ = name;
      }
    }
  } else if (!replace && ::link(named_.c_str(), path_.c_str()) != 0) {
    rc = errno;
  }
  if (rc == 0 && replace) {
    if (std::rename(named_.c_str(), path_.c_str()) != 0)
      rc = errno;
    else
      named_.clear();
  }
  if (::close(fd_) != 0 && rc == 0) {
    rc = errno;
    // A new file that may not hold what was written is not left under the target's name.
    if (!replace) ::unlink(path_.c_str());
  }
  fd_ = -1;
  Discard();
  return rc;
}

std::string CannotSaveText(const std::string& path, int cause, const char* encoding) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string head = "Nie można zapisać pliku " + path;
  switch (cause) {
    case 0:
      return head + (encoding ? std::string(" w kodowaniu ") + encoding : std::string()) + ".";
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
    default:
      return head + " (" + std::strerror(cause) + ").";
  }
}

int SaveFolderCause(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  return ::access(folder.c_str(), W_OK) == 0 ? 0 : errno;
}
