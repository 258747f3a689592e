// Connection, Errors, the SQL engine shared by Connection, Command and Recordset, stored procedures
// and the class factory.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cctype>
#include <cstring>
#include <cwctype>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/ado/ado_internal.h"
#include "platform/base/clock.h"
#include "platform/com/runtime.h"

namespace ado {
namespace {

constexpr int kDefaultBusyMs = 5000;
const wchar_t kConnectionSource[] = L"ADODB.Connection";
std::atomic<LONG> g_nextSpid{1};

// ---- Error / Errors ------------------------------------------------------------------------------
class ErrorImpl : public ComObject<Error> {
 public:
  explicit ErrorImpl(ErrorData d) : d_(std::move(d)) {}
  HRESULT get_Number(LONG* v) override { return v ? (*v = d_.number, S_OK) : E_POINTER; }
  HRESULT get_Source(BSTR* v) override { return v ? (*v = MakeBstr(d_.source), S_OK) : E_POINTER; }
  HRESULT get_Description(BSTR* v) override { return v ? (*v = MakeBstr(d_.description), S_OK) : E_POINTER; }
  HRESULT get_SQLState(BSTR* v) override { return v ? (*v = MakeBstr(L""), S_OK) : E_POINTER; }
  HRESULT get_NativeError(LONG* v) override { return v ? (*v = d_.native, S_OK) : E_POINTER; }

 private:
  ErrorData d_;
};

class ErrorsImpl : public ChildObject<Errors> {
 public:
  using ChildObject::ChildObject;
  HRESULT get_Count(LONG* count) override {
    if (!count) return E_POINTER;
    *count = LONG(items.size());
    return S_OK;
  }
  HRESULT get_Item(VARIANT index, Error** item) override {
    if (!item) return E_POINTER;
    *item = nullptr;
    VARIANT i;
    VariantInit(&i);
    if (FAILED(VariantChangeType(&i, &index, 0, VT_I4)) || i.lVal < 0 || size_t(i.lVal) >= items.size())
      return Fail(adErrItemNotFound, L"Item cannot be found in the collection.", IID_Errors, L"ADODB.Errors");
    *item = new ErrorImpl(items[size_t(i.lVal)]);
    (*item)->AddRef();
    return S_OK;
  }
  HRESULT raw_Clear() override {
    items.clear();
    return S_OK;
  }
  std::vector<ErrorData> items;
};

// ---- connection string ---------------------------------------------------------------------------
struct ConnectionSettings {
  std::wstring file;
  int busyMs = kDefaultBusyMs;
  bool create = false;
};

bool ParseConnectionString(const std::wstring& text, ConnectionSettings* out, std::wstring* error) {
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

// ---- procedures ----------------------------------------------------------------------------------
std::mutex g_procMutex;
std::map<std::wstring, AdoProcedure>& Procedures() {
  static std::map<std::wstring, AdoProcedure> procs;
  return procs;
}

}  // namespace

// ---- ConnectionImpl ------------------------------------------------------------------------------
class ConnectionImpl : public ComObject<_Connection> {
 public:
  ConnectionImpl() : errors_(static_cast<_Connection*>(this)) {}
  ~ConnectionImpl() override { CloseDb(); }

  HRESULT get_ConnectionString(BSTR* v) override { return v ? (*v = MakeBstr(connectionString_), S_OK) : E_POINTER; }
  HRESULT put_ConnectionString(BSTR v) override {
    if (db_) return Fail(adErrObjectOpen, L"Operation is not allowed when the object is open.");
    connectionString_ = FromBstr(v);
    return S_OK;
  }
  HRESULT get_CommandTimeout(LONG* v) override { return v ? (*v = commandTimeout_, S_OK) : E_POINTER; }
  HRESULT put_CommandTimeout(LONG v) override {
    commandTimeout_ = v;
    return S_OK;
  }
  HRESULT get_Mode(ConnectModeEnum* v) override { return v ? (*v = mode_, S_OK) : E_POINTER; }
  HRESULT put_Mode(ConnectModeEnum v) override {
    if (db_) return Fail(adErrObjectOpen, L"Operation is not allowed when the object is open.");
    mode_ = v;
    return S_OK;
  }
  HRESULT get_CursorLocation(CursorLocationEnum* v) override { return v ? (*v = location_, S_OK) : E_POINTER; }
  HRESULT put_CursorLocation(CursorLocationEnum v) override {
    location_ = v;
    return S_OK;
  }
  HRESULT get_State(LONG* v) override { return v ? (*v = db_ ? adStateOpen : adStateClosed, S_OK) : E_POINTER; }
  HRESULT get_Errors(Errors** v) override {
    if (!v) return E_POINTER;
    *v = &errors_;
    (*v)->AddRef();
    return S_OK;
  }

  HRESULT raw_Open(BSTR connectionString, BSTR, BSTR, LONG) override {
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
    int rc = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    auto openError = [&](int code) {
      const std::wstring text = db ? FromUtf8(sqlite3_errmsg(db), std::strlen(sqlite3_errmsg(db)))
                                   : FromUtf8(sqlite3_errstr(code), std::strlen(sqlite3_errstr(code)));
      sqlite3_close_v2(db);
      return Fail(code == SQLITE_BUSY || code == SQLITE_LOCKED ? DB_E_ABORTLIMITREACHED : ADO_E_OPENFAILED,
                  L"Cannot open the database file \"" + settings.file + L"\": " + text + L".");
    };
    if (rc != SQLITE_OK) return openError(rc);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, settings.busyMs);
    // Reading the schema proves that the file is a database.
    rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK && !readOnly && !memory)
      rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return openError(rc);
    sqlite3_create_function_v2(db, "esf_getdate", 0, SQLITE_UTF8, nullptr, GetDateFunction, nullptr, nullptr, nullptr);
    db_ = db;
    file_ = settings.file;
    busyMs_ = settings.busyMs;
    level_ = 0;
    return S_OK;
  }

  HRESULT raw_Close() override {
    if (!db_) return Fail(adErrObjectClosed, L"Operation is not allowed when the object is closed.");
    CloseDb();
    return S_OK;
  }

  HRESULT raw_Execute(BSTR commandText, VARIANT* recordsAffected, LONG options, _Recordset** rs) override {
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

  HRESULT raw_BeginTrans(LONG* level) override {
    if (!db_) return Fail(adErrObjectClosed, L"Operation is not allowed when the object is closed.");
    errors_.items.clear();
    SyncLevel();
    const std::string sql = level_ == 0 ? "BEGIN IMMEDIATE" : "SAVEPOINT esf_level_" + std::to_string(level_ + 1);
    HRESULT hr = Exec(sql);
    if (FAILED(hr)) return hr;
    // A level counts a transaction SQLite holds open: BEGIN or a savepoint just opened one.
    assert(level_ >= 0 && !sqlite3_get_autocommit(db_));
    ++level_;
    if (level) *level = level_;
    return S_OK;
  }
  HRESULT raw_CommitTrans() override { return End(true); }
  HRESULT raw_RollbackTrans() override { return End(false); }
  HRESULT get_Spid(LONG* v) override { return v ? (*v = spid_, S_OK) : E_POINTER; }
  HRESULT get_TransactionLevel(LONG* v) override {
    if (!v) return E_POINTER;
    SyncLevel();
    *v = level_;
    return S_OK;
  }

  // ---- for the engine ----
  sqlite3* db() const { return db_; }
  QueryBounds& bounds() { return bounds_; }
  LONG spid() const { return spid_; }
  const std::wstring& file() const { return file_; }
  int busyMs() const { return busyMs_; }
  ErrorsImpl& errors() { return errors_; }

  // A compiled statement of the whole text, taken out of the cache (so that a nested use of the same
  // text compiles its own); null when there is none.
  sqlite3_stmt* TakeCached(const std::string& sql) {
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
  // Keeps a statement of a one-statement text for the next run of that text: the host's commands run the
  // same few texts over and over, and compiling them was a tenth of a command.
  void KeepCompiled(const std::string& sql, sqlite3_stmt* stmt) {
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

  // The number of primary-key columns of a table; -1 when it cannot be read. Kept per table while the
  // schema cookie stays: every recordset that may write back asks it, and the pragma behind it is
  // compiled anew on each call.
  // The schema's change counter; -1 when it cannot be read.
  long long SchemaCookie() {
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

  int KeyColumnCount(const std::string& table) {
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
    sqlite3_stmt* info = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT count(*) FROM pragma_table_info(?) WHERE pk > 0", -1, &info, nullptr) ==
        SQLITE_OK) {
      sqlite3_bind_text(info, 1, table.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(info) == SQLITE_ROW) count = sqlite3_column_int(info, 0);
    }
    sqlite3_finalize(info);
    if (cookie >= 0 && count >= 0) keyCounts_[table] = count;
    return count;
  }

  [[nodiscard]] HRESULT Fail(HRESULT hr, const std::wstring& text) { return NoteAndFail(hr, text, 0); }
  [[nodiscard]] HRESULT NoteAndFail(HRESULT hr, const std::wstring& text, LONG native) {
    errors_.items.push_back({hr, text, kConnectionSource, native});
    return ado::Fail(hr, text, IID__Connection, kConnectionSource);
  }

  // The text of the last SQLite failure on this connection, with the file for a busy database.
  std::wstring SqliteError(int rc) const {
    std::wstring text = SqliteMessage(db_, rc);
    if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED)
      text = L"The database \"" + file_ + L"\" is locked by another connection (waited " + std::to_wstring(busyMs_) +
             L" ms): " + text + L".";
    return text;
  }

  [[nodiscard]] HRESULT End(bool commit) {
    if (!db_) return Fail(adErrObjectClosed, L"Operation is not allowed when the object is closed.");
    errors_.items.clear();
    SyncLevel();
    if (level_ == 0) return Fail(adErrNoTransaction, L"No transaction is active.");
    HRESULT hr;
    if (level_ == 1) {
      hr = commit && FaultDue() ? NoteAndFail(HrFromSqlite(kInjectedFault), SqliteError(kInjectedFault), kInjectedFault)
                                : Exec(commit ? "COMMIT" : "ROLLBACK");
    } else {
      const std::string name = "esf_level_" + std::to_string(level_);
      hr = Exec(commit ? "RELEASE " + name : "ROLLBACK TO " + name + "; RELEASE " + name);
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

 private:
  [[nodiscard]] HRESULT Exec(const std::string& sql) {
    char* msg = nullptr;
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &msg);
    sqlite3_free(msg);
    if (rc != SQLITE_OK) return NoteAndFail(HrFromSqlite(rc), SqliteError(rc), rc);
    return S_OK;
  }
  // A transaction that SQLite ended on its own (after some errors) is over here too.
  void SyncLevel() {
    if (db_ && level_ > 0 && sqlite3_get_autocommit(db_)) level_ = 0;
  }
  void CloseDb() {
    if (!db_) return;
    for (auto& kept : statements_) sqlite3_finalize(kept.second);
    statements_.clear();
    sqlite3_finalize(schemaVersion_);
    schemaVersion_ = nullptr;
    keyCounts_.clear();
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    level_ = 0;
  }

  ErrorsImpl errors_;
  QueryBounds bounds_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* schemaVersion_ = nullptr;
  static constexpr size_t kCompiledKept = 128;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
  long long statementsCookie_ = -1;
  std::map<std::string, int> keyCounts_;
  long long keyCountsCookie_ = -1;
  std::wstring connectionString_;
  std::wstring file_;
  LONG commandTimeout_ = 30;
  ConnectModeEnum mode_ = adModeUnknown;
  CursorLocationEnum location_ = adUseServer;
  int busyMs_ = kDefaultBusyMs;
  LONG level_ = 0;
  const LONG spid_ = g_nextSpid++;
};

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
  return c && c->db() ? c->SqliteError(rc) : FromUtf8(sqlite3_errstr(rc), std::strlen(sqlite3_errstr(rc)));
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

// ---- the engine ----------------------------------------------------------------------------------
namespace {

// The rows of a statement, with field descriptions from the declared types and the source table.
[[nodiscard]] HRESULT LoadRows(ConnectionImpl* conn, sqlite3_stmt* stmt, std::shared_ptr<RowStore>* out, int* rcOut) {
  sqlite3* db = conn->db();
  auto store = std::make_shared<RowStore>();
  const int cols = sqlite3_column_count(stmt);
  store->fields.resize(size_t(cols));
  std::vector<VARTYPE> readAs(static_cast<size_t>(cols));
  std::string table;
  bool oneTable = true;
  for (int c = 0; c < cols; ++c) {
    FieldInfo& f = store->fields[size_t(c)];
    const char* name = sqlite3_column_name(stmt, c);
    f.name = FromUtf8(name, std::strlen(name));
    const ColumnType ct = TypeFromDeclaration(sqlite3_column_decltype(stmt, c));
    f.type = ct.type;
    f.definedSize = ct.definedSize;
    readAs[size_t(c)] = VarTypeOf(ct.type);
    const char* tab = sqlite3_column_table_name(stmt, c);
    const char* origin = sqlite3_column_origin_name(stmt, c);
    const char* dbName = sqlite3_column_database_name(stmt, c);
    f.attributes = adFldUpdatable | adFldMayBeNull | adFldIsNullable;
    if (tab && origin && dbName && std::strcmp(dbName, "main") == 0) {
      f.baseColumn = origin;
      if (table.empty()) table = tab;
      if (table != tab) oneTable = false;
      int notNull = 0, primaryKey = 0, autoInc = 0;
      const char* declared = nullptr;
      if (sqlite3_table_column_metadata(db, dbName, tab, origin, &declared, nullptr, &notNull, &primaryKey, &autoInc) ==
          SQLITE_OK) {
        if (notNull) f.attributes &= ~(adFldMayBeNull | adFldIsNullable);
        f.key = primaryKey != 0;
        f.autoKey = primaryKey && declared && sqlite3_stricmp(declared, "INTEGER") == 0;
      }
    }
  }
  int rc;
  QueryBounds& bounds = conn->bounds();
  const bool bounded = bounds.Bounded();
  while ((rc = Step(stmt)) == SQLITE_ROW) {
    if (bounded && !bounds.TakeRow(stmt, cols)) {
      *rcOut = SQLITE_ABORT;
      return E_FAIL;
    }
    Row* row = store->AddRow(false);
    // A row holds one value per field of its store.
    assert(row->values.size() == size_t(cols));
    for (int c = 0; c < cols; ++c) {
      VARIANT& v = row->values[size_t(c)];
      ReadColumnAs(stmt, c, readAs[size_t(c)], &v, store.get());
      if (v.vt == VT_BSTR || (v.vt & VT_ARRAY)) store->owned = true;
    }
  }
  *rcOut = rc;
  if (rc != SQLITE_DONE) return E_FAIL;
  for (int c = 0; c < cols; ++c) {
    FieldInfo& f = store->fields[size_t(c)];
    if (f.type == adEmpty) {
      // An expression: the type of its first value; text without a size limit.
      f.type = adVarWChar;
      for (const Row& row : store->rows) {
        const VARTYPE vt = row.values[size_t(c)].vt;
        if (vt == VT_NULL) continue;
        f.type = vt == kVtRawText            ? adVarWChar
                 : vt == VT_I4               ? adInteger
                 : vt == VT_I8               ? adBigInt
                 : vt == VT_R8               ? adDouble
                 : vt == (VT_ARRAY | VT_UI1) ? adLongVarBinary
                                             : adVarWChar;
        break;
      }
      f.definedSize = f.type == adVarWChar ? -1 : DefaultDefinedSize(f.type);
    }
    if (!IsTextType(f.type) && !IsBinaryType(f.type)) f.attributes |= adFldFixed;
    if (IsLongType(f.type)) f.attributes |= adFldLong;
    if (f.key) f.attributes |= adFldKeyColumn;
  }
  // Several columns of one table: the rows can be written back to it. Keys count only when the whole
  // primary key was selected.
  if (oneTable && !table.empty()) {
    store->sourceTable = table;
    const int keysInTable = std::max(conn->KeyColumnCount(table), 0);
    int keysSelected = 0;
    for (const FieldInfo& f : store->fields) keysSelected += f.key ? 1 : 0;
    if (keysSelected != keysInTable)
      for (FieldInfo& f : store->fields) f.key = f.autoKey = false;
    if (keysInTable != 1)
      for (FieldInfo& f : store->fields) f.autoKey = false;
  }
  store->IndexNames();
  *out = std::move(store);
  return S_OK;
}

}  // namespace

[[nodiscard]] HRESULT RunSql(_Connection* connection, const std::wstring& sqlText,
                             const std::vector<ParameterImpl*>& params, bool wantRows, QueryResult* result, REFIID iid,
                             const wchar_t* source) {
  ConnectionImpl* conn = ConnectionOf(connection);
  if (!conn || !conn->db())
    return Fail(adErrInvalidConnection,
                L"The connection cannot be used to perform this operation. It is either closed or invalid in this "
                L"context.",
                iid, source);
  conn->errors().items.clear();
  sqlite3* db = conn->db();
  QueryBounds& bounds = conn->bounds();
  bounds.Start();
  const std::unique_ptr<QueryBounds, void (*)(QueryBounds*)> stop(&bounds, [](QueryBounds* b) { b->Stop(); });
  auto fail = [&](HRESULT hr, std::wstring text, LONG native) {
    if (bounds.Bounded() && bounds.met == AdoLimitMet::none && (native & 0xFF) == SQLITE_TOOBIG)
      bounds.met = AdoLimitMet::bytes;
    if (bounds.met != AdoLimitMet::none) {
      hr = DB_E_ABORTLIMITREACHED;
      text = bounds.met == AdoLimitMet::time   ? L"The query ran past its time limit and was stopped."
             : bounds.met == AdoLimitMet::rows ? L"The query returned more rows than its limit and was stopped."
                                               : L"The query returned more data than its limit and was stopped.";
    }
    conn->errors().items.push_back({hr, text, source, native});
    return Fail(hr, text, iid, source);
  };
  const RewriteResult rewritten = Rewrite(sqlText, conn->spid());
  size_t nextParam = 0;
  ParameterImpl* output = nullptr;
  if (rewritten.outputSelect) {
    if (params.empty()) return fail(DB_E_PARAMNOTOPTIONAL, L"No value given for one or more required parameters.", 0);
    output = params[0];
    nextParam = 1;
  }
  const char* tail = rewritten.sql.c_str();
  bool first = true;
  while (tail && *tail) {
    const bool whole = tail == rewritten.sql.c_str();
    sqlite3_stmt* stmt = whole ? conn->TakeCached(rewritten.sql) : nullptr;
    const char* next = nullptr;
    int rc = SQLITE_OK;
    if (stmt) {
      next = tail + std::strlen(tail);
    } else {
      rc = Prepare(db, tail, -1, 0, &stmt, &next);
    }
    if (rc != SQLITE_OK) {
      sqlite3_finalize(stmt);
      return fail(HrFromSqlite(rc), conn->SqliteError(rc), rc);
    }
    tail = next;
    if (!stmt) continue;  // blanks or a comment
    // A text of one statement keeps it compiled; the others' statements go.
    bool single = whole;
    for (const char* rest = next; single && rest && *rest; ++rest)
      single = std::isspace(static_cast<unsigned char>(*rest));
    const auto release = [conn, single, &rewritten](sqlite3_stmt* done) {
      if (single)
        conn->KeepCompiled(rewritten.sql, done);
      else
        sqlite3_finalize(done);
    };
    std::unique_ptr<sqlite3_stmt, decltype(release)> guard(stmt, release);
    const int markers = sqlite3_bind_parameter_count(stmt);
    // Bound values are read by the steps below, so they live as long as the statement.
    std::vector<_variant_t> coerced(static_cast<size_t>(markers));
    for (int m = 1; m <= markers; ++m) {
      if (nextParam >= params.size())
        return fail(DB_E_PARAMNOTOPTIONAL, L"No value given for one or more required parameters.", 0);
      ParameterImpl* p = params[nextParam++];
      const VARIANT* in = &p->value;
      if (in->vt == (VT_BYREF | VT_VARIANT) && in->pvarVal) in = in->pvarVal;
      const VARTYPE wanted = VarTypeOf(p->type);
      // A byte array for a binary parameter is bound where the parameter holds it, not copied.
      const bool asHeld = p->direction != adParamOutput && in->vt == (VT_ARRAY | VT_UI1) &&
                          (wanted == (VT_ARRAY | VT_UI1) || wanted == VT_VARIANT);
      VARIANT& v = coerced[size_t(m - 1)];
      HRESULT hr = p->direction == adParamOutput || asHeld ? S_OK : Coerce(p->value, p->type, -1, &v);
      if (FAILED(hr))
        return fail(DB_E_CANTCONVERTVALUE, L"The value of parameter \"" + p->name + L"\" does not convert to its type.",
                    0);
      rc = BindValue(stmt, m, asHeld ? *in : v);
      if (rc != SQLITE_OK)
        return fail(DB_E_ERRORSOCCURRED, L"The value of parameter \"" + p->name + L"\" cannot be bound.", rc);
    }
    const bool outputStatement = first && output;
    first = false;
    if (outputStatement) {
      // SELECT ?=expr: the value of the last row, or NULL when there is none.
      VARIANT last;
      VariantInit(&last);
      last.vt = VT_NULL;
      const DataTypeEnum declared =
          sqlite3_column_count(stmt) ? TypeFromDeclaration(sqlite3_column_decltype(stmt, 0)).type : adEmpty;
      while ((rc = Step(stmt)) == SQLITE_ROW) {
        VariantClear(&last);
        if (sqlite3_column_count(stmt)) ReadColumn(stmt, 0, declared, &last);
      }
      if (rc != SQLITE_DONE) {
        VariantClear(&last);
        return fail(HrFromSqlite(rc), conn->SqliteError(rc), rc);
      }
      VARIANT converted;
      VariantInit(&converted);
      HRESULT hr = Coerce(last, output->type, -1, &converted);
      VariantClear(&last);
      if (FAILED(hr))
        return fail(DB_E_CANTCONVERTVALUE,
                    L"The selected value does not convert to the type of parameter \"" + output->name + L"\".", 0);
      VariantClear(&output->value);
      output->value = converted;
      continue;
    }
    if (sqlite3_column_count(stmt) > 0 && wantRows) {
      std::shared_ptr<RowStore> store;
      if (FAILED(LoadRows(conn, stmt, &store, &rc))) return fail(HrFromSqlite(rc), conn->SqliteError(rc), rc);
      result->store = std::move(store);
      continue;
    }
    while ((rc = Step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) return fail(HrFromSqlite(rc), conn->SqliteError(rc), rc);
    if (!sqlite3_stmt_readonly(stmt)) result->affected += LONG(sqlite3_changes(db));
  }
  return S_OK;
}

// ---- procedures ----------------------------------------------------------------------------------
[[nodiscard]] HRESULT RunProcedure(_Connection* connection, const std::wstring& name, Parameters* params,
                                   _Recordset** result) {
  AdoProcedure proc;
  {
    std::lock_guard<std::mutex> lock(g_procMutex);
    auto it = Procedures().find(Lower(Trim(name)));
    if (it != Procedures().end()) proc = it->second;
  }
  if (!proc) {
    const std::wstring text = L"Could not find stored procedure '" + name + L"'.";
    NoteError(connection, DB_E_ERRORSINCOMMAND, text, 0);
    return Fail(DB_E_ERRORSINCOMMAND, text, IID__Command, L"ADODB.Command");
  }
  return proc(connection, params, result);
}

}  // namespace ado

namespace {
// Opens the blob of the table's row with that rowid and runs use(blob) on it, which answers an SQLite
// result code; a failure is the connection's error.
template <class Use>
[[nodiscard]] HRESULT WithOpenBlob(ado::ConnectionImpl* conn, const std::wstring& table, const std::wstring& column,
                                   LONGLONG rowid, bool write, Use use) {
  sqlite3_blob* blob = nullptr;
  int rc = sqlite3_blob_open(conn->db(), "main", ado::ToUtf8(table).c_str(), ado::ToUtf8(column).c_str(), rowid,
                             write ? 1 : 0, &blob);
  if (rc == SQLITE_OK) rc = use(blob);
  const int closed = sqlite3_blob_close(blob);
  if (rc == SQLITE_OK) rc = closed;
  if (rc == SQLITE_OK) return S_OK;
  const std::wstring text = conn->SqliteError(rc);
  conn->errors().items.push_back({ado::HrFromSqlite(rc), text, ado::kConnectionSource, rc});
  return ado::Fail(ado::HrFromSqlite(rc), text, IID__Connection, ado::kConnectionSource);
}

ado::ConnectionImpl* BlobConnection(_Connection* connection) {
  ado::ConnectionImpl* conn = ado::ConnectionOf(connection);
  return conn && conn->db() ? conn : nullptr;
}

[[nodiscard]] HRESULT NoBlobConnection() {
  return ado::Fail(adErrInvalidConnection,
                   L"The connection cannot be used to perform this operation. It is either closed or invalid in "
                   L"this context.",
                   IID__Connection, ado::kConnectionSource);
}

// The same for the bytes (VT_ARRAY | VT_UI1) of the caller: use(blob, data, size).
template <class Use>
[[nodiscard]] HRESULT WithBlob(_Connection* connection, const std::wstring& table, const std::wstring& column,
                               LONGLONG rowid, const VARIANT& bytes, bool write, const wchar_t* badBytes, Use use) {
  ado::ConnectionImpl* conn = BlobConnection(connection);
  if (!conn) return NoBlobConnection();
  const BYTE* data = nullptr;
  size_t size = 0;
  const HRESULT hr = ReadByteArrayVariant(&bytes, &data, &size);
  if (FAILED(hr)) return ado::Fail(hr, badBytes, IID__Connection, ado::kConnectionSource);
  return WithOpenBlob(conn, table, column, rowid, write, [&](sqlite3_blob* blob) { return use(blob, data, size); });
}
}  // namespace

[[nodiscard]] HRESULT AdoWriteBlob(_Connection* connection, const std::wstring& table, const std::wstring& column,
                                   LONGLONG rowid, const VARIANT& bytes) {
  return WithBlob(connection, table, column, rowid, bytes, true, L"A blob is written from bytes.",
                  [](sqlite3_blob* blob, const BYTE* data, size_t size) {
                    if (size_t(sqlite3_blob_bytes(blob)) != size) return SQLITE_MISMATCH;
                    constexpr size_t kChunk = size_t(1) << 30;
                    int rc = SQLITE_OK;
                    for (size_t at = 0; rc == SQLITE_OK && at < size; at += kChunk)
                      rc = ado::BlobWrite(blob, data + at, int(std::min(kChunk, size - at)), int(at));
                    return rc;
                  });
}

[[nodiscard]] HRESULT AdoBlobEquals(_Connection* connection, const std::wstring& table, const std::wstring& column,
                                    LONGLONG rowid, const VARIANT& bytes, bool* equal) {
  if (!equal) return E_POINTER;
  *equal = false;
  return WithBlob(connection, table, column, rowid, bytes, false, L"A blob is compared with bytes.",
                  [equal](sqlite3_blob* blob, const BYTE* data, size_t size) {
                    if (size_t(sqlite3_blob_bytes(blob)) != size) return SQLITE_OK;
                    constexpr size_t kChunk = size_t(1) << 20;
                    std::vector<BYTE> piece(std::min(kChunk, size));
                    for (size_t at = 0; at < size; at += kChunk) {
                      const size_t n = std::min(kChunk, size - at);
                      const int rc = sqlite3_blob_read(blob, piece.data(), int(n), int(at));
                      if (rc != SQLITE_OK) return rc;
                      if (std::memcmp(piece.data(), data + at, n) != 0) return SQLITE_OK;
                    }
                    *equal = true;
                    return SQLITE_OK;
                  });
}

[[nodiscard]] HRESULT AdoReadBlob(_Connection* connection, const std::wstring& table, const std::wstring& column,
                                  LONGLONG rowid, size_t pieceSize,
                                  const std::function<bool(const BYTE*, size_t, size_t)>& use) {
  ado::ConnectionImpl* conn = BlobConnection(connection);
  if (!conn) return NoBlobConnection();
  if (pieceSize == 0 || pieceSize > size_t(1) << 30 || !use) return E_INVALIDARG;
  return WithOpenBlob(conn, table, column, rowid, false, [&](sqlite3_blob* blob) {
    const size_t size = size_t(sqlite3_blob_bytes(blob));
    std::vector<BYTE> piece(std::min(pieceSize, size));
    for (size_t at = 0; at < size; at += pieceSize) {
      const size_t n = std::min(pieceSize, size - at);
      const int rc = sqlite3_blob_read(blob, piece.data(), int(n), int(at));
      if (rc != SQLITE_OK) return rc;
      if (!use(piece.data(), n, size)) return SQLITE_OK;
    }
    if (size == 0) use(nullptr, 0, 0);
    return SQLITE_OK;
  });
}

void RegisterAdoProcedure(const std::wstring& name, AdoProcedure procedure) {
  std::lock_guard<std::mutex> lock(ado::g_procMutex);
  ado::Procedures()[ado::Lower(ado::Trim(name))] = std::move(procedure);
}
void UnregisterAdoProcedure(const std::wstring& name) {
  std::lock_guard<std::mutex> lock(ado::g_procMutex);
  ado::Procedures().erase(ado::Lower(ado::Trim(name)));
}

// ---- class factory -------------------------------------------------------------------------------
namespace ado {
[[nodiscard]] HRESULT NewCommand(REFIID iid, void** out);
[[nodiscard]] HRESULT NewEmptyRecordset(REFIID iid, void** out);
}  // namespace ado

bool AdoClassFromProgId(const wchar_t* progId, CLSID* clsid) {
  if (!progId || !clsid) return false;
  std::wstring p = ado::Lower(progId);
  // "ADODB.Recordset", optionally with a version ("ADODB.Recordset.6.0").
  const std::wstring prefix = L"adodb.";
  if (p.compare(0, prefix.size(), prefix) != 0) return false;
  p = p.substr(prefix.size());
  const size_t dot = p.find(L'.');
  if (dot != std::wstring::npos) {
    for (size_t i = dot; i < p.size(); ++i)
      if (!(std::iswdigit(p[i]) || p[i] == L'.')) return false;
    p = p.substr(0, dot);
  }
  if (p == L"connection")
    *clsid = CLSID_AdoConnection;
  else if (p == L"command")
    *clsid = CLSID_AdoCommand;
  else if (p == L"recordset")
    *clsid = CLSID_AdoRecordset;
  else if (p == L"parameter")
    *clsid = CLSID_AdoParameter;
  else
    return false;
  return true;
}

[[nodiscard]] HRESULT AdoCreateInstance(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  IUnknown* object = nullptr;
  if (clsid == CLSID_AdoConnection) {
    object = static_cast<_Connection*>(new ado::ConnectionImpl());
  } else if (clsid == CLSID_AdoParameter) {
    object = static_cast<_Parameter*>(new ado::ParameterImpl());
  } else if (clsid == CLSID_AdoCommand) {
    return ado::NewCommand(iid, out);
  } else if (clsid == CLSID_AdoRecordset) {
    return ado::NewEmptyRecordset(iid, out);
  } else {
    return CLASS_E_CLASSNOTAVAILABLE;
  }
  object->AddRef();
  const HRESULT hr = object->QueryInterface(iid, out);
  object->Release();
  return hr;
}

[[nodiscard]] HRESULT AdoCreateInstance(const wchar_t* progId, REFIID iid, void** out) {
  CLSID clsid;
  if (!AdoClassFromProgId(progId, &clsid)) {
    if (out) *out = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
  }
  return AdoCreateInstance(clsid, iid, out);
}

// Makes the ADO classes creatable through CoCreateInstance and their ProgIDs.
namespace {
bool KnowsAdoClass(REFCLSID clsid) {
  return clsid == CLSID_AdoConnection || clsid == CLSID_AdoCommand || clsid == CLSID_AdoRecordset ||
         clsid == CLSID_AdoParameter;
}
[[nodiscard]] HRESULT CreateAdoClass(REFCLSID clsid, IUnknown* outer, REFIID riid, void** ppv) {
  if (outer) return CLASS_E_NOAGGREGATION;
  return AdoCreateInstance(clsid, riid, ppv);
}
struct AdoClassRegistrar {
  AdoClassRegistrar() { CoRegisterBuiltinClasses(KnowsAdoClass, CreateAdoClass, AdoClassFromProgId); }
} adoClassRegistrar;
}  // namespace
