#include "platform/base/held_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

namespace {

// mkdtemp's six characters after the prefix.
constexpr size_t kUnique = 6;

std::string Join(const std::string& parent, const std::string& name) {
  return parent.empty() || parent.back() == '/' ? parent + name : parent + "/" + name;
}

// Whether path still names the folder open at fd: one removed (and perhaps made again by another) does not.
bool StillThere(int fd, const std::string& path) {
  struct stat open {
  }, named{};
  return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

// Removes the files of the folder open at fd, then the folder; it holds nothing else.
void RemoveHeld(int fd, const std::string& path) {
  if (!StillThere(fd, path)) return;
  const int listed = ::dup(fd);
  DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
  if (!dir) {
    if (listed >= 0) ::close(listed);
    return;
  }
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir))
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.emplace_back(e->d_name);
  ::closedir(dir);
  // A file gone already, or one that will not go, leaves the folder in place for the next run to try.
  for (const std::string& name : names) (void)::unlinkat(fd, name.c_str(), 0);
  (void)::rmdir(path.c_str());
}

// The folder at path opened and held when no run holds it; -1 otherwise (or when it is none of this user's).
int HoldEnded(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_uid != ::getuid() || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::vector<std::pair<long long, std::string>> Candidates(const std::string& parent, const std::string& prefix) {
  std::vector<std::pair<long long, std::string>> found;
  DIR* dir = ::opendir(parent.c_str());
  if (!dir) return found;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name.size() != prefix.size() + kUnique || name.compare(0, prefix.size(), prefix) != 0) continue;
    struct stat st {};
    const std::string path = Join(parent, name);
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      found.emplace_back(static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec, path);
  }
  ::closedir(dir);
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  return found;
}

}  // namespace

HeldFolder::~HeldFolder() { Release(); }

HeldFolder::HeldFolder(HeldFolder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), keep_(other.keep_) {
  other.path_.clear();
}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    other.path_.clear();
    keep_ = other.keep_;
  }
  return *this;
}

void HeldFolder::Release() {
  if (fd_ < 0) return;
  if (!keep_) RemoveHeld(fd_, path_);
  ::close(fd_);
  fd_ = -1;
  path_.clear();
}

bool HeldFolder::Make(const std::string& parent, const std::string& prefix) {
  Release();
  keep_ = false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string pattern = Join(parent, prefix + std::string(kUnique, 'X'));
    if (!::mkdtemp(pattern.data())) return false;
    const int fd = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    // Another run may have taken the new folder for an ended one's in the moment before it was held, and
    // removed it: then it is made anew.
    if (!StillThere(fd, pattern)) {
      ::close(fd);
      continue;
    }
    fd_ = fd;
    path_ = pattern;
    return true;
  }
  errno = EEXIST;
  return false;
}

std::vector<std::string> EndedFolders(const std::string& parent, const std::string& prefix) {
  std::vector<std::string> ended;
  for (const auto& candidate : Candidates(parent, prefix)) {
    const int fd = HoldEnded(candidate.second);
    if (fd < 0) continue;
    ended.push_back(candidate.second);
    ::close(fd);
  }
  return ended;
}

void RemoveEndedFolders(const std::string& parent, const std::string& prefix) {
  for (const auto& candidate : Candidates(parent, prefix)) {
    const int fd = HoldEnded(candidate.second);
    if (fd < 0) continue;
    RemoveHeld(fd, candidate.second);
    ::close(fd);
  }
}
