#include "statement/temp_xml_file.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <vector>

#include "platform/base/held_folder.h"

std::string OwnTempFolder() {
  const char* dir = std::getenv("TMPDIR");
  std::string folder = dir && *dir ? dir : "/tmp";
  if (folder.back() != '/') folder += '/';
  return folder;
}

namespace {

// The temporary files of this run (this process) lie in a folder of its own in each temporary folder it uses,
// held while it runs and removed as it ends: another run beside it never takes them for its own, and the files
// of a run killed on the way are removed by the next run that makes one there.
constexpr char kRunFolderPrefix[] = "esf_run_";

std::mutex& RunFoldersLock() {
  static std::mutex lock;
  return lock;
}

// This run's folders, by the temporary folder they lie in; removed at the end of the run.
std::map<std::string, HeldFolder>& RunFolders() {
  static std::map<std::string, HeldFolder> folders;
  return folders;
}

// This run's folder in the temporary folder, made (after removing those of runs that ended) when there is none,
// or when the one made is gone; "" when none can be made.
std::string RunFolder(const std::string& parent, bool remake) {
  HeldFolder& folder = RunFolders()[parent];
  if (!folder.Path().empty() && !remake) return folder.Path();
  RemoveEndedFolders(parent, kRunFolderPrefix);
  if (!folder.Make(parent, kRunFolderPrefix)) return "";
  return folder.Path();
}

bool EmptyFolder(const std::string& path) {
  DIR* dir = opendir(path.c_str());
  if (!dir) return true;
  bool empty = true;
  while (const dirent* e = readdir(dir))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) empty = false;
  closedir(dir);
  return empty;
}

}  // namespace

void RemoveOwnTempFile(const std::string& path) {
  if (!path.empty()) unlink(path.c_str());
  // A run may end without its objects' destructors (a command exits at once): its folder goes with its last
  // file instead, and the next file makes another.
  std::lock_guard<std::mutex> hold(RunFoldersLock());
  for (auto it = RunFolders().begin(); it != RunFolders().end();)
    it = EmptyFolder(it->second.Path()) ? RunFolders().erase(it) : std::next(it);
}

[[nodiscard]] bool CreateOwnTempFile(const char* extension, std::string& path) {
  path.clear();
  std::lock_guard<std::mutex> hold(RunFoldersLock());
  const std::string parent = OwnTempFolder();
  for (bool remake : {false, true}) {
    const std::string folder = RunFolder(parent, remake);
    if (folder.empty()) return false;
    std::string pattern = folder + "/esf_XXXXXX";
    pattern += extension;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemps creates the file (mode 0600) atomically, as the system's temporary-name call does.
    const int fd = mkstemps(name.data(), int(std::strlen(extension)));
    // A folder removed under this run (its temporary folder emptied) is made again.
    if (fd < 0 && errno == ENOENT) continue;
    if (fd < 0) return false;
    close(fd);
    path = name.data();
    return true;
  }
  return false;
}

CTempXmlFile::CTempXmlFile() { m_bOwned = CreateOwnTempFile(".xml", m_strFileName); }

CTempXmlFile::~CTempXmlFile() { RemoveOwnTempFile(m_bOwned ? m_strFileName : std::string()); }
