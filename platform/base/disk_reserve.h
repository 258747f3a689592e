// Room kept on a disk for the writes that must not fail when it fills up: a process that took a lock row
// in a database must be able to delete it again. The room is a file without a name in the database's
// folder, so that it goes with the process however the process ends.
#pragma once

#include <cstddef>
#include <string>

// Keeps bytes of room in folder (its file system) for this process, in place of room kept before. False
// when the file system has no room or cannot keep any: the process goes on without.
[[nodiscard]] bool HoldDiskReserve(const std::string& folder, size_t bytes);
// Whether the last HoldDiskReserve could not keep its room: then the folder and the bytes it asked for.
// Room given back since it was kept is not missing.
[[nodiscard]] bool MissingDiskReserve(std::string* folder, size_t* bytes);
// Gives the room back to the file system, for a write that found the disk full. False when none was kept.
[[nodiscard]] bool GiveBackDiskReserve();
// How many times room was given back in this process: the tests' full disk ends when it changes.
long DiskReservesGivenBack();

// A write that found no room: stopped by this process's file-size limit (ulimit -f) rather than a full disk
// when a limit is set and the disk of the database's folder has room. Both come up from the database as one
// error, and a person acts on each otherwise.
void NoteDatabaseFolder(const std::string& folder);
void NoteRefusedWrite();
// The words for a write that found no room: the disk of what, or the limit passed with its bytes.
std::string NoRoomWords(const std::string& diskOf);
// The limit the last write that found no room passed (ulimit -f, in bytes), or 0 when the disk was full.
unsigned long long PassedFileSizeLimit();

// Under a file-size limit (ulimit -f) the database's write-ahead log cannot grow past it, whatever the disk
// holds: the room a lock row's delete needs there is kept for it. Each lock row the process holds (or is
// about to take, or still has to delete) counts; a write to the log that would leave less than their deletes
// need below the limit is refused as past the limit, but a delete of a lock row's own.
void CountLockRowForRelease(long delta);
long LockRowsForRelease();
// Marks the writes of this thread as a lock row's delete while it lives.
class ReleaseWrites {
 public:
  ReleaseWrites();
  ~ReleaseWrites();
  ReleaseWrites(const ReleaseWrites&) = delete;
  ReleaseWrites& operator=(const ReleaseWrites&) = delete;
  static bool Now();

 private:
  bool was_;
};
