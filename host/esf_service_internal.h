// What the service command and the statement list's commands share: esf's global options, a failure's
// words, and the rows a command stored.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/data/host_database.h"

namespace esf_service {

// The failure in words: its code, and the description the call left when it left one.
std::string Failure(HRESULT hr);

// A whole number from 0 that a LONG holds; false for any other text.
[[nodiscard]] bool ParseNumber(const std::string& text, long* value);

// Why the statement list in view disables the command now, from the rows it shows; empty when they do
// not tell (or the service is another list).
std::string WhyListDisables(HWND view, UINT command);

// esf's global options and where the command stands after them.
struct CommandLine {
  std::string registry, database;
  bool registryGiven = false, databaseGiven = false;
  size_t at = 0;
};

// False when an option is none of esf's global ones or no command follows them.
[[nodiscard]] bool ReadCommandLine(const std::vector<std::string>& args, CommandLine* line);

// A sending row as a person sees it (documents by their length), and apart from it the digest a sending
// records before it goes, to resume it: a row whose digest alone changed is no command done.
struct SendingRow {
  long statement = 0;
  std::string shown, digest;
  bool bare = false;  // as a new sending row: nothing signed, sent or received, no number
};
using SendingRows = std::map<int64_t, SendingRow>;

// What a command stored, from the rows this process committed while it ran: the statements whose rows
// (their parts' and sending's included) it wrote, the parts written of each, and a new statement. A
// statement's or part's row written again as the command found it is none of them.
struct Stored {
  std::map<long, LONG> statements;  // statement: the mask of its parts written (0: the statement alone)
  long made = 0;                    // a new statement
  // Rows of a statement whose statement is not known: a part deleted with its row, or a read after the
  // command that failed. They were stored all the same: a failed read does not make a save undone.
  bool unsure = false;
  std::set<int64_t> logLines;  // the sending logs' lines this process wrote
  bool Of(long id) const { return unsure || statements.count(id) != 0; }
  bool OfPart(long id, long part) const {
    const auto it = statements.find(id);
    return unsure || (it != statements.end() && (it->second & (1L << part)));
  }
  bool Any() const { return unsure || !statements.empty(); }
};

// Records the rows committed from its making on, until it goes.
class StoredRecorder {
 public:
  // statement: the sending rows compared are those of that statement (0: of every statement).
  StoredRecorder(esf::host::HostDatabase& db, long statement);
  ~StoredRecorder();
  StoredRecorder(const StoredRecorder&) = delete;
  StoredRecorder& operator=(const StoredRecorder&) = delete;

  Stored Read() const;

 private:
  esf::host::HostDatabase& db_;
  long statement_;
  SendingRows sending_;
  std::map<int64_t, long> logLines_;  // the sending logs' lines, each with its statement
  // The statements' rows and their parts' rows as the command found them (rowid: the row as text).
  std::map<int64_t, std::string> headers_, parts_;
};

}  // namespace esf_service
