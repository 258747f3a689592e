// Inside the connection: the class behind Connection and its Errors, which the engine, the blobs and
// the class factory reach. Only the ADO layer's sources include this.
#pragma once

#include <atomic>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ado/ado_internal.h"

namespace ado {

constexpr int kDefaultBusyMs = 5000;
const wchar_t kConnectionSource[] = L"ADODB.Connection";
inline std::atomic<LONG> g_nextSpid{1};

// ---- Error / Errors ------------------------------------------------------------------------------
class ErrorImpl : public ComObject<Error> {
 public:
  explicit ErrorImpl(ErrorData d) : d_(std::move(d)) {}
  [[nodiscard]] HRESULT get_Number(LONG* v) override { return v ? (*v = d_.number, S_OK) : E_POINTER; }
  [[nodiscard]] HRESULT get_Source(BSTR* v) override { return v ? (*v = MakeBstr(d_.source), S_OK) : E_POINTER; }
  [[nodiscard]] HRESULT get_Description(BSTR* v) override {
    return v ? (*v = MakeBstr(d_.description), S_OK) : E_POINTER;
  }
  [[nodiscard]] HRESULT get_SQLState(BSTR* v) override { return v ? (*v = MakeBstr(L""), S_OK) : E_POINTER; }
  [[nodiscard]] HRESULT get_NativeError(LONG* v) override { return v ? (*v = d_.native, S_OK) : E_POINTER; }

 private:
  ErrorData d_;
};

class ErrorsImpl : public ChildObject<Errors> {
 public:
  using ChildObject::ChildObject;
  [[nodiscard]] HRESULT get_Count(LONG* count) override {
    if (!count) return E_POINTER;
    *count = LONG(items.size());
    return S_OK;
  }
  [[nodiscard]] HRESULT get_Item(VARIANT index, Error** item) override {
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
  [[nodiscard]] HRESULT raw_Clear() override {
    items.clear();
    return S_OK;
  }
  std::vector<ErrorData> items;
};

// ---- ConnectionImpl ------------------------------------------------------------------------------
class ConnectionImpl : public ComObject<_Connection> {
 public:
  ConnectionImpl() : errors_(static_cast<_Connection*>(this)) {}
  ~ConnectionImpl() override { CloseDb(); }

  [[nodiscard]] HRESULT get_ConnectionString(BSTR* v) override {
    return v ? (*v = MakeBstr(connectionString_), S_OK) : E_POINTER;
  }
  [[nodiscard]] HRESULT put_ConnectionString(BSTR v) override;
  [[nodiscard]] HRESULT get_CommandTimeout(LONG* v) override { return v ? (*v = commandTimeout_, S_OK) : E_POINTER; }
  [[nodiscard]] HRESULT put_CommandTimeout(LONG v) override {
    commandTimeout_ = v;
    return S_OK;
  }
  [[nodiscard]] HRESULT get_Mode(ConnectModeEnum* v) override { return v ? (*v = mode_, S_OK) : E_POINTER; }
  [[nodiscard]] HRESULT put_Mode(ConnectModeEnum v) override;
  [[nodiscard]] HRESULT get_CursorLocation(CursorLocationEnum* v) override {
    return v ? (*v = location_, S_OK) : E_POINTER;
  }
  [[nodiscard]] HRESULT put_CursorLocation(CursorLocationEnum v) override {
    location_ = v;
    return S_OK;
  }
  [[nodiscard]] HRESULT get_State(LONG* v) override {
    return v ? (*v = db_ ? adStateOpen : adStateClosed, S_OK) : E_POINTER;
  }
  [[nodiscard]] HRESULT get_Errors(Errors** v) override;

  [[nodiscard]] HRESULT raw_Open(BSTR connectionString, BSTR, BSTR, LONG) override;

  [[nodiscard]] HRESULT raw_Close() override;

  [[nodiscard]] HRESULT raw_Execute(BSTR commandText, VARIANT* recordsAffected, LONG options, _Recordset** rs) override;

  [[nodiscard]] HRESULT raw_BeginTrans(LONG* level) override;
  [[nodiscard]] HRESULT raw_CommitTrans() override { return End(true); }
  [[nodiscard]] HRESULT raw_RollbackTrans() override { return End(false); }
  [[nodiscard]] HRESULT get_Spid(LONG* v) override { return v ? (*v = spid_, S_OK) : E_POINTER; }
  [[nodiscard]] HRESULT get_TransactionLevel(LONG* v) override;

  // ---- for the engine ----
  sqlite3* db() const { return db_; }
  QueryBounds& bounds() { return bounds_; }
  LONG spid() const { return spid_; }
  const std::wstring& file() const { return file_; }
  int busyMs() const { return busyMs_; }
  ErrorsImpl& errors() { return errors_; }

  // A compiled statement of the whole text, taken out of the cache (so that a nested use of the same
  // text compiles its own); null when there is none.
  sqlite3_stmt* TakeCached(const std::string& sql);
  // Keeps a statement of a one-statement text for the next run of that text: the host's commands run the
  // same few texts over and over, and compiling them was a tenth of a command.
  void KeepCompiled(const std::string& sql, sqlite3_stmt* stmt);

  // The number of primary-key columns of a table; -1 when it cannot be read. Kept per table while the
  // schema cookie stays: every recordset that may write back asks it, and the pragma behind it is
  // compiled anew on each call.
  // The schema's change counter; -1 when it cannot be read.
  long long SchemaCookie();

  int KeyColumnCount(const std::string& table);

  [[nodiscard]] HRESULT Fail(HRESULT hr, const std::wstring& text) { return NoteAndFail(hr, text, 0); }
  [[nodiscard]] HRESULT NoteAndFail(HRESULT hr, const std::wstring& text, LONG native) {
    errors_.items.push_back({hr, text, kConnectionSource, native});
    return ado::Fail(hr, text, IID__Connection, kConnectionSource);
  }

  // The reason for a person of the last SQLite failure on this connection (sqlite_reasons.h), naming the file.
  std::wstring SqliteError(int rc) const;
  // SQLite's own message of the failure SqliteError last said, when it was rc's (empty otherwise): read for what
  // a person's query did wrong, never shown.
  std::string SqliteMessageOf(int rc) const { return rc == failedCode_ ? failedMessage_ : std::string(); }

  [[nodiscard]] HRESULT End(bool commit);

 private:
  [[nodiscard]] HRESULT Exec(const std::string& sql);
  // A transaction that SQLite ended on its own (after some errors) is over here too.
  void SyncLevel() {
    if (db_ && level_ > 0 && sqlite3_get_autocommit(db_)) level_ = 0;
  }
  void CloseDb();

  ErrorsImpl errors_;
  QueryBounds bounds_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* schemaVersion_ = nullptr;
  static constexpr size_t kCompiledKept = 128;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
  long long statementsCookie_ = -1;
  std::map<std::string, int> keyCounts_;
  long long keyCountsCookie_ = -1;
  sqlite3_stmt* keyCount_ = nullptr;  // compiled once: a recordset of each further table asks it again
  std::wstring connectionString_;
  std::wstring file_;
  LONG commandTimeout_ = 30;
  ConnectModeEnum mode_ = adModeUnknown;
  CursorLocationEnum location_ = adUseServer;
  int busyMs_ = kDefaultBusyMs;
  LONG level_ = 0;
  // Each savepoint's mark in the record of rows written (ado_stored.h), by its level less 2.
  std::vector<size_t> savepointMarks_;
  const LONG spid_ = g_nextSpid++;
  mutable int failedCode_ = 0;
  mutable std::string failedMessage_;
};

}  // namespace ado
