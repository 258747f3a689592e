// A folder of one run's own in a shared temporary folder, held (an exclusive lock on it) while the run lives:
// a later run tells the folders of runs that ended, killed or not, which it may take from and remove, from
// those of runs at work beside it, which it leaves alone whoever they are.
#pragma once

#include <string>
#include <vector>

class HeldFolder {
 public:
  HeldFolder() = default;
  // Removes the folder with what it holds, unless it was kept.
  ~HeldFolder();
  HeldFolder(HeldFolder&& other) noexcept;
  HeldFolder& operator=(HeldFolder&& other) noexcept;
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;

  // Makes a new folder parent/prefixXXXXXX, its owner's alone, and holds it; false (errno set) when it cannot.
  [[nodiscard]] bool Make(const std::string& parent, const std::string& prefix);
  // The folder's path; empty before Make.
  const std::string& Path() const { return path_; }
  // Lets the folder go with what it holds: the next run to look takes it as one whose run ended.
  void Keep() { keep_ = true; }

 private:
  void Release();
  int fd_ = -1;
  std::string path_;
  bool keep_ = false;
};

// The folders parent/prefixXXXXXX of this user that no run holds, newest first.
std::vector<std::string> EndedFolders(const std::string& parent, const std::string& prefix);
// Removes those folders with the files they hold, each held while it goes, so that a run that takes one up
// meanwhile keeps it.
void RemoveEndedFolders(const std::string& parent, const std::string& prefix);
