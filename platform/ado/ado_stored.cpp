// The commit record of ado_stored.h: a connection's rows are held until its transaction is in the log (the
// WAL hook runs only once a commit took place) and dropped when it rolls back.
#include "platform/ado/ado_stored.h"

#include <sqlite3.h>

#include <atomic>
#include <map>
#include <mutex>

#include "platform/ado/ado_internal.h"

namespace ado {
namespace {

// SQLite's own point for checkpointing the log, which its hook did before this one took its place.
constexpr int kCheckpointPages = 1000;

std::atomic<bool> g_recording{false};
std::mutex g_lock;
std::vector<StoredRow> g_stored;                       // committed, in order
std::map<sqlite3*, std::vector<StoredRow>> g_pending;  // written by a transaction not ended yet

void OnUpdate(void* db, int operation, const char*, const char* table, sqlite3_int64 rowid) {
  if (!g_recording) return;
  const StoredRow::Kind kind = operation == SQLITE_INSERT   ? StoredRow::kInserted
                               : operation == SQLITE_DELETE ? StoredRow::kDeleted
                                                            : StoredRow::kUpdated;
  std::lock_guard<std::mutex> hold(g_lock);
  g_pending[static_cast<sqlite3*>(db)].push_back({table ? table : "", int64_t(rowid), kind, std::string()});
}

void OnRollback(void* db) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_pending.erase(static_cast<sqlite3*>(db));
}

std::map<std::string, std::string> g_watched;  // table: the read of its rows at their commit

// The watched expression of one row, read on the connection that committed it, before any other commit of
// this connection; "" when it is gone or cannot be read.
std::string ReadWatched(sqlite3* db, const std::string& sql, int64_t rowid) {
  sqlite3_stmt* st = nullptr;
  std::string text;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_bind_int64(st, 1, rowid) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
    text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  sqlite3_finalize(st);
  return text;
}

int OnCommitted(void*, sqlite3* db, const char* name, int pages) {
  std::vector<StoredRow> committed;
  std::map<std::string, std::string> sql;  // table: the read of one of its rows
  {
    std::lock_guard<std::mutex> hold(g_lock);
    const auto it = g_pending.find(db);
    if (it != g_pending.end()) {
      if (g_recording) committed = std::move(it->second);
      g_pending.erase(it);
    }
    for (const auto& [table, expression] : g_watched)
      sql[table] = "SELECT " + expression + " FROM \"" + table + "\" WHERE rowid = ?";
  }
  // Read now, on the connection whose commit this is: a later commit of another is not this one's.
  if (!sql.empty())
    for (StoredRow& row : committed)
      if (const auto read = sql.find(row.table); read != sql.end() && row.kind != StoredRow::kDeleted)
        row.after = ReadWatched(db, read->second, row.rowid);
  if (!committed.empty()) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_recording) g_stored.insert(g_stored.end(), committed.begin(), committed.end());
  }
  // A checkpoint that cannot run now runs at a later commit; the commit itself is done.
  if (pages >= kCheckpointPages) (void)sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  return SQLITE_OK;
}

}  // namespace

void WatchStoredRows(sqlite3* db) {
  ForgetStoredRows(db);
  sqlite3_update_hook(db, OnUpdate, db);
  sqlite3_rollback_hook(db, OnRollback, db);
  sqlite3_wal_hook(db, OnCommitted, nullptr);
}

void ForgetStoredRows(sqlite3* db) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_pending.erase(db);
}

size_t PendingStoredRows(sqlite3* db) {
  std::lock_guard<std::mutex> hold(g_lock);
  const auto it = g_pending.find(db);
  return it == g_pending.end() ? 0 : it->second.size();
}

void ForgetStoredRowsFrom(sqlite3* db, size_t mark) {
  std::lock_guard<std::mutex> hold(g_lock);
  const auto it = g_pending.find(db);
  if (it != g_pending.end() && it->second.size() > mark) it->second.resize(mark);
}

void WatchStoredRowContent(const std::string& table, const std::string& expression) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (expression.empty())
    g_watched.erase(table);
  else
    g_watched[table] = expression;
}

void RecordStoredRows(bool on) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_recording = on;
  g_stored.clear();
}

std::vector<StoredRow> StoredRows() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_stored;
}

}  // namespace ado
