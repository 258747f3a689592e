// A file written whole or not at all: its bytes go into a file of the target's folder that has no name
// until it is complete, then it is linked in under the target's name, so that a failure or a process
// killed while writing leaves nothing behind. Where the file system has no unnamed files, a named one
// beside the target (TARGET.~PID-N) stands in for it.
#pragma once

#include <sys/types.h>

#include <string>

class WholeFile {
 public:
  WholeFile() = default;
  // A file not put in place goes with the object.
  ~WholeFile();
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;

  // Opens the file that will become path, with the rights mode (less the umask). 0, or the errno.
  [[nodiscard]] int Open(const std::string& path, mode_t mode);
  // The descriptor to write to; -1 before Open or after Commit.
  int Descriptor() const { return fd_; }
  // Closes the file and puts it in place: over a file of that name when replace is set, otherwise only
  // where no file is (EEXIST when one is). 0, or the errno; the written file is gone on failure.
  [[nodiscard]] int Commit(bool replace);

 private:
  void Discard();
  std::string path_, named_;  // the target; the stand-in's name, when the file has one
  int fd_ = -1;
};

// Why a file cannot be saved, in the words of the system the module runs on (Polish, as its own messages),
// naming what the person can act on: cause is the errno (0: the write itself failed, in that encoding
// when one is named).
std::string CannotSaveText(const std::string& path, int cause, const char* encoding = nullptr);
// Why the folder of path cannot take a new file (it is not there, is no folder, cannot be written): the
// errno, 0 when it can.
int SaveFolderCause(const std::string& path);
