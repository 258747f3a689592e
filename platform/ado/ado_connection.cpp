// Connection: opening a database by its connection string, transactions, the compiled statements kept
// for the next run, and what the rest of the layer asks of a connection.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ado/ado_connection_impl.h"
#include "platform/ado/ado_transaction.h"
#include "platform/ado/sqlite_reasons.h"
#include "platform/base/clock.h"
#include "platform/base/disk_reserve.h"
#include "platform/base/fault_point.h"

namespace ado {
namespace {

// ---- connection string ---------------------------------------------------------------------------
struct ConnectionSettings {
  std::wstring file;
  int busyMs = kDefaultBusyMs;
  bool create = false;
};

[[nodiscard]] bool ParseConnectionString(const std::wstring& text, ConnectionSettings* out, std::wstring* error) {
  if (text.find(L'=') == std::wstring::npos) {
    out->file = Trim(text);
    return true;
  }
  size_t i = 0;
  while (i < text.size()) {
    size_t semi = text.find(L';', i);
    if (semi == std::wstring::npos) semi = text.size();
    const std::wstring part = text.substr(i, semi - i);
    i = semi + 1;
    if (Trim(part).empty()) continue;
    const size_t eq = part.find(L'=');
    if (eq == std::wstring::npos) {
      *error = L"Bad connection string part \"" + part + L"\".";
      return false;
    }
    const std::wstring key = Trim(part.substr(0, eq));
    std::wstring value = Trim(part.substr(eq + 1));
    if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    if (EqualNoCase(key, L"Data Source") || EqualNoCase(key, L"DataSource") || EqualNoCase(key, L"File")) {
      out->file = value;
    } else if (EqualNoCase(key, L"Busy Timeout")) {
      wchar_t* end = nullptr;
      const long ms = std::wcstol(value.c_str(), &end, 10);
      if (value.empty() || *end || ms < 0 || ms > 3600000) {
        *error = L"Bad busy time-out \"" + value + L"\" (milliseconds expected).";
        return false;
      }
      out->busyMs = int(ms);
    } else if (EqualNoCase(key, L"Create")) {
      out->create = EqualNoCase(value, L"yes") || EqualNoCase(value, L"true") || value == L"1";
    } else if (EqualNoCase(key, L"Provider")) {
      // Accepted for compatibility: the provider is always this one.
    } else {
      *error = L"Unknown connection string key \"" + key + L"\".";
      return false;
    }
  }
  return true;
}

// GETDATE(): the process clock.
void GetDateFunction(sqlite3_context* ctx, int, sqlite3_value**) {
  const std::string text = FormatIsoDate(EsfNow());
  sqlite3_result_text(ctx, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
}

}  // namespace

HRESULT ConnectionImpl::put_ConnectionString(BSTR v) {
  if (db_) return Fail(adErrObjectOpen, L"Operation is not allowed when the object is open.");
  connectionString_ = FromBstr(v);
  return S_OK;
}

HRESULT ConnectionImpl::put_Mode(ConnectModeEnum v) {
  if (db_) return Fail(adErrObjectOpen, L"Operation is not allowed when the object is open.");
  mode_ = v;
  return S_OK;
}

HRESULT ConnectionImpl::get_Errors(Errors** v) {
  if (!v) return E_POINTER;
  *v = &errors_;
  (*v)->AddRef();
  return S_OK;
}

namespace {

// Whether the file lies on a file system mounted read-only: nobody writes it there, so SQLite may read it
// as immutable, which a database in WAL mode needs where its shared-memory file cannot be made.
bool OnReadOnlyMount(const std::string& path) {
  struct statvfs fs {};
  return statvfs(path.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY);
}

// Whether this process may not write the file or the folder it is in (their rights say so), while no log
// of a writer lies beside it: SQLite could make neither the log nor its index, which a database in WAL
// mode needs to be read, and a database whose last writer has gone holds all it holds in the file itself.
bool UnwritableAtRest(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;  // a file to make is written
  if (::access(path.c_str(), W_OK) == 0 && ::access(folder.c_str(), W_OK) == 0) return false;
  return ::stat((path + "-wal").c_str(), &st) != 0 && ::stat((path + "-shm").c_str(), &st) != 0;
}

// Whether a write-ahead log holding commits lies beside the database: a crash after a commit leaves one,
// and the file without it is an older state.
bool LogBeside(const std::string& path) {
  struct stat st {};
  return ::stat((path + "-wal").c_str(), &st) == 0 && st.st_size > 0;
}

// The path as a file: URI that reads the database as immutable; each byte outside the plain ones escaped.
std::string ImmutableUri(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/-._~", c))
      uri += char(c);
    else
      uri += {'%', kHex[c >> 4], kHex[c & 15]};
  }
  return uri + "?immutable=1";
}

// The open databases with the threads that opened them: a connection is used by its own thread only.
struct OpenDatabases {
  std::mutex lock;
  std::vector<std::pair<sqlite3*, std::thread::id>> open;
};
OpenDatabases& Opened() {
  static auto* opened = new OpenDatabases;  // outlives connections closed at exit
  return *opened;
}

// A connection takes its page cache page by page as it reads. By default each one takes 20 pages in one block
// at its first read (330 KiB at the statements' 16 KiB pages) and keeps that block until it closes, whatever
// its cache_size and whatever releasing its cached pages gives back. Set as the library loads: past SQLite's
// first use in the process the setting is refused, and the default stays.
[[maybe_unused]] const bool g_noBulkPageCache = sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0) == SQLITE_OK;

void ReleaseCachedPages() {
  OpenDatabases& opened = Opened();
  std::lock_guard<std::mutex> hold(opened.lock);
  for (const auto& [db, thread] : opened.open)
    if (thread == std::this_thread::get_id()) (void)sqlite3_db_release_memory(db);
}

}  // namespace

HRESULT ConnectionImpl::raw_Open(BSTR connectionString, BSTR, BSTR, LONG) {
  if (db_) return Fail(adErrObjectOpen, L"Operation is not allowed when the object is open.");
  errors_.items.clear();
  if (connectionString && SysStringLen(connectionString)) connectionString_ = FromBstr(connectionString);
  ConnectionSettings settings;
  std::wstring error;
  if (!ParseConnectionString(connectionString_, &settings, &error)) return Fail(adErrInvalidArgument, error);
  if (settings.file.empty()) return Fail(ADO_E_OPENFAILED, L"No database file is named in the connection string.");
  const std::string path = ToUtf8(settings.file);
  const bool memory = settings.file == L":memory:";
  struct stat st;
  if (!memory && !settings.create && ::stat(path.c_str(), &st) != 0)
    return Fail(ADO_E_OPENFAILED, L"The database file \"" + settings.file + L"\" does not exist.");
  if (!memory && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    return Fail(ADO_E_OPENFAILED, L"\"" + settings.file + L"\" is not a database file.");
  const bool readOnly = mode_ == adModeRead;
  int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
  if (settings.create && !readOnly) flags |= SQLITE_OPEN_CREATE;
  sqlite3* db = nullptr;
  // On a read-only mount the database is only read, as immutable: nobody can change it there. So is one its
  // rights keep this process from writing, at rest: it is read wherever it can be read. One whose log lies
  // beside it on a read-only mount is read with its log (through the log's index left beside it), or not at all.
  const bool readOnlyMount = !memory && OnReadOnlyMount(path);
  const bool withLog = readOnlyMount && LogBeside(path);
  const bool immutable = !memory && !withLog && (readOnlyMount || UnwritableAtRest(path));
  if (withLog) flags = SQLITE_OPEN_READONLY;
  int rc = immutable ? sqlite3_open_v2(ImmutableUri(path).c_str(), &db,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr)
                     : sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, LogRoomVfs());
  auto openError = [&](int code) {
    const std::wstring text = SqliteMessage(db, code, settings.file);
    sqlite3_close_v2(db);
    // A busy database and a full disk are said as such; the rest is a file that cannot be opened.
    const HRESULT hr = HrFromSqlite(code);
    return Fail(hr == DB_E_ABORTLIMITREACHED || hr == STG_E_MEDIUMFULL ? hr : ADO_E_OPENFAILED, text);
  };
  if (rc != SQLITE_OK) return openError(rc);
  // Without its wait a connection would fail at once where another person writes.
  rc = sqlite3_extended_result_codes(db, 1);
  if (rc == SQLITE_OK) rc = sqlite3_busy_timeout(db, settings.busyMs);
  if (rc != SQLITE_OK) return openError(rc);
  // Reading the schema proves that the file is a database.
  rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK && withLog) {
    sqlite3_close_v2(db);
    return Fail(ADO_E_OPENFAILED, L"Cannot open the database file \"" + settings.file + L"\": its write-ahead log \"" +
                                      settings.file +
                                      L"-wal\" holds changes not in the file, and on a read-only mount it cannot be "
                                      L"read without its index \"" +
                                      settings.file + L"-shm\" (mount it writable once, or copy the three files).");
  }
  // A file that cannot be written (a read-only mount, an immutable file) is opened to be read: its journal
  // mode is its own, and what would write to it is refused when it is tried, with its reason.
  if (rc == SQLITE_OK && !readOnly && !memory && sqlite3_db_readonly(db, "main") != 1)
    rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  // A command reads and writes a statement's pieces once each: pages kept past the B-tree's own would hold
  // megabytes a process never reads again (the default keeps 2 MiB for each connection).
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA cache_size=-512", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return openError(rc);
  // The rewritten GETDATE() calls it: a connection without it would fail each such statement later.
  rc = EsfFailsAt("sqlite3_create_function_v2")
           ? SQLITE_NOMEM
           : sqlite3_create_function_v2(db, "esf_getdate", 0, SQLITE_UTF8, nullptr, GetDateFunction, nullptr, nullptr,
                                        nullptr);
  if (rc != SQLITE_OK) return openError(rc);
  if (!readOnly && !memory) WatchStoredRows(db);
  {
    OpenDatabases& opened = Opened();
    std::lock_guard<std::mutex> hold(opened.lock);
    opened.open.emplace_back(db, std::this_thread::get_id());
  }
  if (!memory) {
    const size_t slash = path.rfind('/');
    NoteDatabaseFolder(slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash));
  }
  db_ = db;
  file_ = settings.file;
  busyMs_ = settings.busyMs;
  level_ = 0;
  return S_OK;
}

HRESULT ConnectionImpl::raw_Close() {
  if (!db_) return Fail(adErrObjectClosed, L"Operation is not allowed when the object is closed.");
  CloseDb();
  return S_OK;
}

HRESULT ConnectionImpl::raw_Execute(BSTR commandText, VARIANT* recordsAffected, LONG options, _Recordset** rs) {
  if (rs) *rs = nullptr;
  const bool noRecords = options != -1 && (options & adExecuteNoRecords);
  QueryResult result;
  HRESULT hr = RunSql(this, FromBstr(commandText), {}, rs && !noRecords, &result, IID__Connection, kConnectionSource);
  if (FAILED(hr)) return hr;
  if (recordsAffected) {
    VariantClear(recordsAffected);
    recordsAffected->vt = VT_I4;
    recordsAffected->lVal = result.affected;
  }
  if (rs && !noRecords) {
    return NewRecordset(result.store, this, adLockReadOnly, FromBstr(commandText), rs);
  }
  return S_OK;
}

HRESULT ConnectionImpl::raw_BeginTrans(LONG* level) {
  if (!db_) return Fail(adErrObjectClosed, L"Operation is not allowed when the object is closed.");
  errors_.items.clear();
  SyncLevel();
  const std::string sql = level_ == 0 ? "BEGIN IMMEDIATE" : "SAVEPOINT esf_level_" + std::to_string(level_ + 1);
  HRESULT hr = Exec(sql);
  if (FAILED(hr)) return hr;
  if (level_ > 0) {
    savepointMarks_.resize(size_t(level_));
    savepointMarks_[size_t(level_ - 1)] = PendingStoredRows(db_);
  }
  // A level counts a transaction SQLite holds open: BEGIN or a savepoint just opened one.
  assert(level_ >= 0 && !sqlite3_get_autocommit(db_));
  ++level_;
  if (level) *level = level_;
  return S_OK;
}

HRESULT ConnectionImpl::get_TransactionLevel(LONG* v) {
  if (!v) return E_POINTER;
  SyncLevel();
  *v = level_;
  return S_OK;
}

sqlite3_stmt* ConnectionImpl::TakeCached(const std::string& sql) {
  if (statements_.empty()) return nullptr;
  // A statement compiled before the schema changed describes the tables as they were until it steps.
  const long long cookie = SchemaCookie();
  if (cookie < 0 || cookie != statementsCookie_) {
    for (auto& kept : statements_) sqlite3_finalize(kept.second);
    statements_.clear();
    return nullptr;
  }
  auto it = statements_.find(sql);
  if (it == statements_.end()) return nullptr;
  sqlite3_stmt* stmt = it->second;
  statements_.erase(it);
  return stmt;
}

void ConnectionImpl::KeepCompiled(const std::string& sql, sqlite3_stmt* stmt) {
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  const long long cookie = db_ ? SchemaCookie() : -1;
  if (cookie < 0 || statements_.count(sql) || statements_.size() >= kCompiledKept ||
      (!statements_.empty() && cookie != statementsCookie_)) {
    sqlite3_finalize(stmt);
    return;
  }
  statementsCookie_ = cookie;
  statements_.emplace(sql, stmt);
}

long long ConnectionImpl::SchemaCookie() {
  if (!db_) return -1;
  if (!schemaVersion_ && sqlite3_prepare_v3(db_, "PRAGMA schema_version", -1, SQLITE_PREPARE_PERSISTENT,
                                            &schemaVersion_, nullptr) != SQLITE_OK) {
    sqlite3_finalize(schemaVersion_);
    schemaVersion_ = nullptr;
  }
  long long cookie = -1;
  if (schemaVersion_) {
    if (sqlite3_step(schemaVersion_) == SQLITE_ROW) cookie = sqlite3_column_int64(schemaVersion_, 0);
    sqlite3_reset(schemaVersion_);
  }
  return cookie;
}

int ConnectionImpl::KeyColumnCount(const std::string& table) {
  if (!db_) return -1;
  const long long cookie = SchemaCookie();
  if (cookie < 0 || cookie != keyCountsCookie_) {
    keyCounts_.clear();
    keyCountsCookie_ = cookie;
  }
  if (cookie >= 0) {
    auto it = keyCounts_.find(table);
    if (it != keyCounts_.end()) return it->second;
  }
  int count = -1;
  if (!keyCount_ && sqlite3_prepare_v3(db_, "SELECT count(*) FROM pragma_table_info(?) WHERE pk > 0", -1,
                                       SQLITE_PREPARE_PERSISTENT, &keyCount_, nullptr) != SQLITE_OK) {
    sqlite3_finalize(keyCount_);
    keyCount_ = nullptr;
  }
  if (keyCount_) {
    if (sqlite3_bind_text(keyCount_, 1, table.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
        sqlite3_step(keyCount_) == SQLITE_ROW)
      count = sqlite3_column_int(keyCount_, 0);
    sqlite3_reset(keyCount_);
    sqlite3_clear_bindings(keyCount_);
  }
  if (cookie >= 0 && count >= 0) keyCounts_[table] = count;
  return count;
}

std::wstring ConnectionImpl::SqliteError(int rc) const {
  const bool own = db_ && (sqlite3_extended_errcode(db_) == rc || sqlite3_errcode(db_) == rc);
  failedCode_ = rc;
  failedMessage_ = own ? sqlite3_errmsg(db_) : "";
  if ((rc & 0xFF) != SQLITE_BUSY && (rc & 0xFF) != SQLITE_LOCKED) return SqliteMessage(db_, rc, file_);
  const std::string busy = esf_ado::SqliteBusyReason(ToUtf8(file_), busyMs_);
  return FromUtf8(busy.data(), busy.size());
}

HRESULT ConnectionImpl::End(bool commit) {
  if (!db_) return Fail(adErrObjectClosed, L"Operation is not allowed when the object is closed.");
  errors_.items.clear();
  SyncLevel();
  if (level_ == 0) return Fail(adErrNoTransaction, L"No transaction is active.");
  HRESULT hr;
  if (level_ == 1) {
    hr = commit && FaultDue()
             ? NoteAndFail(HrFromSqlite(InjectedFault()), SqliteError(InjectedFault()), InjectedFault())
             : Exec(commit ? "COMMIT" : "ROLLBACK");
  } else {
    const std::string name = "esf_level_" + std::to_string(level_);
    hr = Exec(commit ? "RELEASE " + name : "ROLLBACK TO " + name + "; RELEASE " + name);
    // What the savepoint wrote is not the transaction's any more, whatever it commits later.
    if (SUCCEEDED(hr) && !commit && size_t(level_ - 1) <= savepointMarks_.size())
      ForgetStoredRowsFrom(db_, savepointMarks_[size_t(level_ - 2)]);
  }
  if (FAILED(hr)) {
    SyncLevel();
    return hr;
  }
  // Only the outermost level ends SQLite's transaction; a released savepoint leaves it open.
  assert(level_ >= 1 && bool(sqlite3_get_autocommit(db_)) == (level_ == 1));
  --level_;
  return S_OK;
}

HRESULT ConnectionImpl::Exec(const std::string& sql) {
  char* msg = nullptr;
  const int rc = FullPastFileLimit(db_, sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &msg));
  sqlite3_free(msg);
  if (rc != SQLITE_OK) return NoteAndFail(HrFromSqlite(rc), SqliteError(rc), rc);
  return S_OK;
}

void ConnectionImpl::CloseDb() {
  if (!db_) return;
  for (auto& kept : statements_) sqlite3_finalize(kept.second);
  statements_.clear();
  sqlite3_finalize(schemaVersion_);
  schemaVersion_ = nullptr;
  sqlite3_finalize(keyCount_);
  keyCount_ = nullptr;
  keyCounts_.clear();
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  ForgetStoredRows(db_);
  {
    OpenDatabases& opened = Opened();
    std::lock_guard<std::mutex> hold(opened.lock);
    auto& open = opened.open;
    open.erase(std::remove_if(open.begin(), open.end(), [&](const auto& o) { return o.first == db_; }), open.end());
  }
  sqlite3_close_v2(db_);
  db_ = nullptr;
  level_ = 0;
}

ConnectionImpl* ConnectionOf(IUnknown* c) { return c ? dynamic_cast<ConnectionImpl*>(c) : nullptr; }
sqlite3* DatabaseOf(_Connection* connection) {
  ConnectionImpl* c = ConnectionOf(connection);
  return c ? c->db() : nullptr;
}
QueryBounds* BoundsOf(_Connection* connection) {
  ConnectionImpl* c = ConnectionOf(connection);
  return c ? &c->bounds() : nullptr;
}
LONG SpidOf(_Connection* connection) {
  ConnectionImpl* c = ConnectionOf(connection);
  return c ? c->spid() : 0;
}
std::wstring SqliteErrorOf(_Connection* connection, int rc) {
  ConnectionImpl* c = ConnectionOf(connection);
  return c && c->db() ? c->SqliteError(rc) : SqliteMessage(nullptr, rc);
}
[[nodiscard]] HRESULT BeginTransaction(_Connection* connection, LONG* level) {
  return connection->raw_BeginTrans(level);
}
[[nodiscard]] HRESULT EndTransaction(_Connection* connection, bool commit) {
  return commit ? connection->raw_CommitTrans() : connection->raw_RollbackTrans();
}
HRESULT NoteError(_Connection* connection, HRESULT hr, const std::wstring& description, LONG native) {
  if (ConnectionImpl* c = ConnectionOf(connection)) c->errors().items.push_back({hr, description, L"", native});
  return hr;
}

}  // namespace ado

void AdoRollbackKeepingError(_Connection* connection) {
  IErrorInfo* info = nullptr;
  GetErrorInfo(0, &info);
  // The failure that stopped the work is the one told: what the rollback answers, and any error information it
  // sets, goes.
  if (connection) (void)connection->raw_RollbackTrans();
  SetErrorInfo(0, info);
  if (info) info->Release();
}

void AdoReleaseCachedPages() { ado::ReleaseCachedPages(); }

AdoReadOpen AdoReadOpenOf(const std::string& path) {
  if (ado::OnReadOnlyMount(path)) return {ado::ImmutableUri(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI};
  return {path, SQLITE_OPEN_READONLY};
}
