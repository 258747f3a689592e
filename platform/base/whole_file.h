// Files read and written whole. A file written is whole or not there at all: its bytes go into a file of
// the target's folder that has no name until it is complete and on disk, then it is linked in under the
// target's name, so that a failure or a process killed while writing leaves nothing behind. Where the file
// system has no unnamed files, a named one beside the target (TARGET.~PID-N) stands in for it; the unnamed
// file takes that name too just before it is put in place. A stand-in whose process has ended (killed
// between the two) is removed by the next write in its folder. A file read is a regular file within a cap,
// read to its end.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

class WholeFile {
 public:
  WholeFile() = default;
  // A file not put in place goes with the object.
  ~WholeFile();
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;

  // Opens the file that will become path, with the rights mode (less the umask). 0, or the errno.
  [[nodiscard]] int Open(const std::string& path, mode_t mode);
  // Gives the file the rights mode, whatever the umask. 0, or the errno.
  [[nodiscard]] int SetMode(mode_t mode);
  // Writes all of the bytes, again after an interrupted or short write. 0, or the errno; after a failure
  // the file is never put in place.
  [[nodiscard]] int Write(const void* data, size_t size);
  // Puts the file on disk, closes it and puts it in place: over a file of that name when replace is set,
  // otherwise only where no file is (EEXIST when one is). 0, or the errno; the written file is gone on
  // failure and the target's name is as it was.
  [[nodiscard]] int Commit(bool replace);

 private:
  void Discard();
  [[nodiscard]] int Hold();
  std::string path_, named_;  // the target; the stand-in's name, when the file has one
  int fd_ = -1;
  int held_ = -1;   // holds the file's lock while it is not in place
  int failed_ = 0;  // the first failed write's errno
};

// Marks path as chosen for a new file (a save dialog answered with a name where no file was): the next
// whole-file write under it is put in place only where no file is, also when asked to replace, so that a
// file another process put there after the choice is never replaced.
void WholeFileMustBeNew(const std::string& path);

// Whether the file under path now is the one a whole-file write of this process put there: a file found
// there may be another's, written under the name meanwhile, while this process's own write was refused.
[[nodiscard]] bool WholeFileWasWritten(const std::string& path);

// Writes bytes as the whole file path (WholeFile), with the rights mode for a new file; replace as Commit.
// 0, or the errno.
[[nodiscard]] int WriteWholeFile(const std::string& path, std::string_view bytes, mode_t mode, bool replace);

// A person's words for a failed whole-file write of path: the folder missing or not one, no right to
// write, a full or read-only disk, or the system's reason.
std::string WholeFileWriteFailure(const std::string& path, int rc);

// Writes all of the bytes to fd, again after an interrupted or short write. 0, or the errno.
[[nodiscard]] int WriteAll(int fd, const void* data, size_t size);

// What a read of a whole file found, besides an errno of the calls it made.
constexpr int kFileNotRegular = -1;  // a folder, a pipe, a device: nothing to read whole
constexpr int kFileTooLarge = -2;    // over the reader's cap
constexpr int kFileChanged = -3;     // it grew or shrank while it was read
constexpr int kFileRefused = -4;     // the reader's check of a piece refused it

// Where a read puts a file's bytes: for the file's size, room for that many bytes (nullptr: no room).
using FileRoom = std::function<char*(size_t size)>;
// Told each piece as it is read, while it is still in the cache: all bytes read so far, the piece being
// the last of them. False stops the read (kFileRefused).
using FilePieces = std::function<bool(const char* bytes, size_t read)>;

// Reads the regular file path whole into the room given for its size, at most maxBytes. Opened without
// waiting, so that a pipe or a device named as the file cannot hold the reader up. 0, or the errno, or
// one of the codes above.
[[nodiscard]] int ReadWholeFile(const std::string& path, size_t maxBytes, const FileRoom& room,
                                const FilePieces& pieces = nullptr);
// The same, into data.
[[nodiscard]] int ReadWholeFile(const std::string& path, size_t maxBytes, std::string* data,
                                const FilePieces& pieces = nullptr);
// A person's words for a failed whole-file read: what failed, with the file's name and the reason.
std::string WholeFileReadFailure(const std::string& path, int rc, size_t maxBytes);
// Whether ReadWholeFile would find path a regular file it may open, of at most maxBytes, without reading it:
// 0, or what ReadWholeFile would answer.
[[nodiscard]] int WholeFileReadable(const std::string& path, size_t maxBytes);

// ---- fault countdown -----------------------------------------------------------------------------
// The tests' build counts the whole-file writer's steps (each write, the flush to disk, the close, the
// link under the target's name) and makes the nth of them fail with error, as a full or failing disk
// would, so that a test can show that a failure at any of them leaves no file under the target's name.
// Other builds count nothing.
//
// From the next counted step on, the nth fails with error (n 0: none does); the count starts anew. Tests'
// build only.
void FailNthFileStep(long n, int error);
// The steps counted since the last FailNthFileStep. Tests' build only.
long CountedFileSteps();

// Why a file cannot be saved, in the words of the system the module runs on (Polish, as its own messages),
// naming what the person can act on: cause is the errno (0: the write itself failed, in that encoding
// when one is named).
std::string CannotSaveText(const std::string& path, int cause, const char* encoding = nullptr);
// Why the folder of path cannot take a new file (it is not there, is no folder, cannot be written): the
// errno, 0 when it can.
int SaveFolderCause(const std::string& path);
