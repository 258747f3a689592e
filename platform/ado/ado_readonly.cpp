#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>

#include "platform/ado/ado_bound.h"
#include "platform/ado/ado_connection_impl.h"
#include "platform/ado/ado_internal.h"
#include "platform/ado/sqlite_reasons.h"

namespace {

// Skips blanks and SQL comments.
const char* SkipSpace(const char* p) {
  for (;;) {
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (p[0] == '-' && p[1] == '-') {
      while (*p && *p != '\n') ++p;
    } else if (p[0] == '/' && p[1] == '*') {
      const char* end = std::strstr(p + 2, "*/");
      p = end ? end + 2 : p + std::strlen(p);
    } else {
      return p;
    }
  }
}

bool StartsWithWord(const char* p, const char* word) {
  const size_t n = std::strlen(word);
  for (size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(p[i])) != word[i]) return false;
  return !std::isalnum(static_cast<unsigned char>(p[n])) && p[n] != '_';
}

}  // namespace

namespace {
// SQLite's lower() folds A to Z only: the Polish capitals and their small letters go by this table.
constexpr wchar_t kPolishCapitals[] = L"ĄĆĘŁŃÓŚŹŻ";
constexpr wchar_t kPolishSmall[] = L"ąćęłńóśźż";
}  // namespace

std::wstring AdoFoldedSql(const std::wstring& expression) {
  std::wstring sql = L"lower(" + expression + L")";
  for (size_t i = 0; kPolishCapitals[i]; ++i)
    sql = L"replace(" + sql + L", '" + kPolishCapitals[i] + L"', '" + kPolishSmall[i] + L"')";
  return sql;
}

std::wstring AdoFoldedText(std::wstring text) {
  for (wchar_t& c : text) {
    if (c >= L'A' && c <= L'Z') {
      c = wchar_t(c - L'A' + L'a');
    } else if (const wchar_t* at = c ? std::wcschr(kPolishCapitals, c) : nullptr) {
      c = kPolishSmall[at - kPolishCapitals];
    }
  }
  return text;
}

[[nodiscard]] HRESULT AdoCheckReadOnlySelect(_Connection* connection, const std::wstring& sql) {
  sqlite3* db = ado::DatabaseOf(connection);
  if (!db) return E_POINTER;
  // A bounded connection's compile gets a time of its own, not what a query before it left.
  ado::BoundsOf(connection)->Start();
  const std::string text = ado::Rewrite(sql, 0).sql;
  const char* start = SkipSpace(text.c_str());
  if (!StartsWithWord(start, "SELECT") && !StartsWithWord(start, "WITH"))
    return ado::Fail(E_ACCESSDENIED, L"Only a SELECT may run here.", IID__Connection, L"ADODB.Connection");
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(db, start, -1, &stmt, &tail);
  if (rc != SQLITE_OK) {
    ado::BoundsOf(connection)->Stop();
    const std::string reason = esf_ado::SqliteQueryReason(rc, sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    return ado::Fail(ado::HrFromSqlite(rc), ado::FromUtf8(reason.data(), reason.size()), IID__Connection,
                     L"ADODB.Connection");
  }
  const bool readOnly = stmt && sqlite3_stmt_readonly(stmt);
  sqlite3_finalize(stmt);
  ado::BoundsOf(connection)->Stop();
  if (!readOnly || (tail && *SkipSpace(tail)))
    return ado::Fail(E_ACCESSDENIED, L"Only one read-only SELECT may run here.", IID__Connection, L"ADODB.Connection");
  return S_OK;
}

namespace {

// While it lives, nothing run on the connection can write (SQLite's query_only); then as it was before.
class QueryOnlyScope {
 public:
  explicit QueryOnlyScope(sqlite3* db) : db_(db) {
    (void)sqlite3_exec(
        db_, "PRAGMA query_only",
        [](void* was, int, char** values, char**) {
          *static_cast<bool*>(was) = values && values[0] && values[0][0] == '1';
          return 0;
        },
        &was_, nullptr);
    on_ = sqlite3_exec(db_, "PRAGMA query_only = 1", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~QueryOnlyScope() {
    // Failing only for a connection closed under it, which has nothing left to restore.
    if (!was_) (void)sqlite3_exec(db_, "PRAGMA query_only = 0", nullptr, nullptr, nullptr);
  }
  bool On() const { return on_; }

 private:
  sqlite3* db_;
  bool was_ = false;
  bool on_ = false;
};

// While it lives, a connection without bounds of its own has a person's query's; then none again. A
// connection's writes (the one a host shares) never run under them.
class PersonQueryBounds {
 public:
  explicit PersonQueryBounds(_Connection* connection) : connection_(connection) {
    sqlite3* db = ado::DatabaseOf(connection);
    const ado::QueryBounds* bounds = ado::BoundsOf(connection);
    if (!db || !bounds || bounds->Bounded()) return;
    set_ = SUCCEEDED(AdoSetQueryLimits(connection, kAdoPersonQueryLimits));
  }
  ~PersonQueryBounds() {
    if (!set_) return;
    // Fails only for a connection of another layer, which the constructor left alone.
    (void)AdoSetQueryLimits(connection_, {});
  }
  bool On() const { return set_ || (ado::BoundsOf(connection_) && ado::BoundsOf(connection_)->Bounded()); }
  const AdoQueryLimits& Limits() const { return ado::BoundsOf(connection_)->limits; }

 private:
  _Connection* connection_;
  bool set_ = false;
};

// A failed read-only query raised, a stop at a bound with the reason in the person's words.
void RaiseReadOnlyFailure(_Connection* connection, HRESULT hr, const PersonQueryBounds& bounds,
                          const _RecordsetPtr& rs) {
  if (hr == DB_E_ABORTLIMITREACHED) {
    const std::string why = AdoLimitMetReason(AdoLastLimitMet(connection), bounds.Limits());
    if (!why.empty()) {
      const std::string text = "Zapytanie zostało przerwane, ponieważ " + why + ".";
      AdoRaise(ado::Fail(hr, ado::FromUtf8(text.data(), text.size()), IID__Recordset, L"ADODB.Recordset"),
               rs.GetInterfacePtr(), IID__Recordset);
    }
  }
  if (FAILED(hr) && hr != DB_E_ABORTLIMITREACHED) {
    // A query that compiled but failed as it ran (an integer overflow, a function refused) is said as the
    // query's own failure: what in the query is wrong, read from SQLite's message the connection kept of it.
    std::wstring why;
    ado::ConnectionImpl* conn = ado::ConnectionOf(connection);
    const int rc = conn && conn->db() && !conn->errors().items.empty() ? int(conn->errors().items.back().native) : 0;
    if (rc != 0) {
      const std::string reason = esf_ado::SqliteQueryReason(rc, conn->SqliteMessageOf(rc).c_str());
      why = ado::FromUtf8(reason.data(), reason.size());
    } else {
      IErrorInfo* info = nullptr;
      if (GetErrorInfo(0, &info) == S_OK && info) {
        BSTR text = nullptr;
        if (SUCCEEDED(info->GetDescription(&text)) && text) why.assign(text, SysStringLen(text));
        SysFreeString(text);
        info->Release();
      }
    }
    AdoRaise(
        ado::Fail(hr, L"Zapytanie nie powiodło się: " + (why.empty() ? std::wstring(L"błąd bazy danych") : why) + L".",
                  IID__Recordset, L"ADODB.Recordset"),
        rs.GetInterfacePtr(), IID__Recordset);
  }
  AdoCheck(hr, rs.GetInterfacePtr(), IID__Recordset);
}

}  // namespace

namespace {
// Runs a person's query: checked to be one SELECT, on the connection made read-only and bounded for the
// query's life; run is given the bounds.
template <class Run>
void RunAsPersonsQuery(_Connection* connection, const std::wstring& sql, const Run& run) {
  AdoCheck(AdoCheckReadOnlySelect(connection, sql), connection, IID__Connection);
  QueryOnlyScope scope(ado::DatabaseOf(connection));
  if (!scope.On())
    AdoRaise(ado::Fail(E_FAIL, L"Nie można ustawić połączenia z bazą danych tylko do odczytu: spróbuj ponownie.",
                       IID__Connection, L"ADODB.Connection"),
             connection, IID__Connection);
  PersonQueryBounds bounds(connection);
  if (!bounds.On())
    AdoRaise(ado::Fail(E_FAIL, L"Nie można ograniczyć zapytania do bazy danych: spróbuj ponownie.", IID__Connection,
                       L"ADODB.Connection"),
             connection, IID__Connection);
  run(bounds);
}
}  // namespace

_RecordsetPtr AdoReadOnlyQuery(_Connection* connection, const std::wstring& sql,
                               const std::vector<_variant_t>& values) {
  _RecordsetPtr rs;
  RunAsPersonsQuery(connection, sql, [&](const PersonQueryBounds& bounds) {
    AdoCheck(rs.CreateInstance(CLSID_AdoRecordset), nullptr, IID__Recordset);
    rs->PutCursorLocation(adUseClient);
    _CommandPtr command;
    if (!values.empty()) command = AdoBoundCommand(connection, sql, values);
    const HRESULT hr = command ? rs->raw_Open(_variant_t(static_cast<IDispatch*>(command.GetInterfacePtr())), vtMissing,
                                              adOpenStatic, adLockReadOnly, adCmdUnspecified)
                               : rs->raw_Open(_variant_t(sql.c_str()), _variant_t(static_cast<IDispatch*>(connection)),
                                              adOpenStatic, adLockReadOnly, adCmdText);
    RaiseReadOnlyFailure(connection, hr, bounds, rs);
  });
  return rs;
}

void AdoReadOnlyRows(_Connection* connection, const std::wstring& sql,
                     const std::function<void(const VARIANT* values, size_t count)>& eachRow, size_t maxRows) {
  RunAsPersonsQuery(connection, sql, [&](const PersonQueryBounds& bounds) {
    // A recordset is the source of the failures, as when the query opens one.
    _RecordsetPtr rs;
    AdoCheck(rs.CreateInstance(CLSID_AdoRecordset), nullptr, IID__Recordset);
    ado::QueryResult result;
    result.eachRow = eachRow;
    result.maxRows = maxRows;
    RaiseReadOnlyFailure(
        connection, ado::RunSql(connection, sql, {}, true, &result, IID__Recordset, L"ADODB.Recordset"), bounds, rs);
  });
}

std::string AdoLimitMetReason(AdoLimitMet met, const AdoQueryLimits& limits) {
  switch (met) {
    case AdoLimitMet::time:
      return "trwało dłużej niż " + (limits.milliseconds % 1000 ? std::to_string(limits.milliseconds) + " ms"
                                                                : std::to_string(limits.milliseconds / 1000) + " s");
    case AdoLimitMet::bytes:
      return "zwróciło więcej niż " + std::to_string(limits.bytes / (1024 * 1024)) + " MB danych";
    case AdoLimitMet::none:
      break;
  }
  return {};
}

namespace ado {

void QueryBounds::Start() {
  met = AdoLimitMet::none;
  bytes = 0;
  running = true;
  if (limits.milliseconds) deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.milliseconds);
}

namespace {
// The bytes of a value as SQLite gives them as text, without making that text of an integer (a column of
// numbers would otherwise be turned into text in every row, only to be counted).
size_t ValueBytes(sqlite3_value* value) {
  switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
      return 0;
    case SQLITE_INTEGER: {
      const sqlite3_int64 v = sqlite3_value_int64(value);
      uint64_t magnitude = v < 0 ? 0 - uint64_t(v) : uint64_t(v);
      size_t digits = 1;
      while (magnitude >= 10) magnitude /= 10, ++digits;
      return digits + (v < 0 ? 1 : 0);
    }
    default:
      return size_t(sqlite3_value_bytes(value));
  }
}
}  // namespace

bool QueryBounds::TakeRow(sqlite3_stmt* stmt, int columns) {
  if (limits.bytes) {
    // Each value as it will be held: its bytes and a VARIANT around them.
    for (int c = 0; c < columns; ++c) bytes += sizeof(VARIANT) + ValueBytes(sqlite3_column_value(stmt, c));
    if (bytes > limits.bytes) {
      met = AdoLimitMet::bytes;
      return false;
    }
  }
  return true;
}

int QueryBounds::Progress(void* context) {
  QueryBounds* bounds = static_cast<QueryBounds*>(context);
  if (!bounds->running || !bounds->limits.milliseconds || std::chrono::steady_clock::now() < bounds->deadline) return 0;
  bounds->met = AdoLimitMet::time;
  return 1;
}

}  // namespace ado

[[nodiscard]] HRESULT AdoSetQueryLimits(_Connection* connection, const AdoQueryLimits& limits) {
  sqlite3* db = ado::DatabaseOf(connection);
  ado::QueryBounds* bounds = ado::BoundsOf(connection);
  if (!db || !bounds) return E_POINTER;
  bounds->limits = limits;
  // Asked every thousand steps of SQLite's machine: a statement that yields no row is stopped as well.
  sqlite3_progress_handler(db, limits.milliseconds ? 1000 : 0,
                           limits.milliseconds ? &ado::QueryBounds::Progress : nullptr, bounds);
  // One value (randomblob, a recursive group_concat) cannot outgrow the bound while it is computed; once the
  // bound is lifted, the connection's own work takes values of any length again.
  if (limits.bytes) {
    const int length = sqlite3_limit(db, SQLITE_LIMIT_LENGTH, int(std::min<size_t>(limits.bytes, 1000000000)));
    if (bounds->lengthBefore < 0) bounds->lengthBefore = length;
  } else if (bounds->lengthBefore >= 0) {
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, bounds->lengthBefore);
    bounds->lengthBefore = -1;
  }
  return S_OK;
}

AdoLimitMet AdoLastLimitMet(_Connection* connection) {
  ado::QueryBounds* bounds = ado::BoundsOf(connection);
  return bounds ? bounds->met : AdoLimitMet::none;
}
