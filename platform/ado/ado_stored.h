// The rows this process's connections stored, as they were committed: what a command stored, whether or
// not anything announced it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ado {

// One row written by a committed transaction: its table, its rowid and how it was written.
struct StoredRow {
  enum Kind { kInserted, kUpdated, kDeleted };
  std::string table;
  int64_t rowid = 0;
  Kind kind = kUpdated;
  // What the expression watched for its table read of the row once this commit was in ("" for a row deleted,
  // or of a table not watched): what this process stored there, whatever others store after it.
  std::string after;
};

// From now on a row of the table committed while recording is read by the expression (SQL over its columns,
// one text) just after its commit, into StoredRow::after; an empty expression stops it. Each table has its own.
void WatchStoredRowContent(const std::string& table, const std::string& expression);

// Starts recording the rows committed from now on, forgetting those recorded before; off stops it
// (nothing is recorded unless someone asked: a load of the books writes hundreds of thousands).
void RecordStoredRows(bool on);
// The rows committed since recording started, in the order they were written.
std::vector<StoredRow> StoredRows();

}  // namespace ado
