/*
 * Compiles one statement and executes it again and again with fresh values. Prepare turns the
 * T-SQL text into SQLite's and compiles it. Run then binds a full set of values, steps to the end,
 * resets and unbinds, so that the next Run starts from a clean state. Prepare has to succeed
 * first, and rows the statement yields are stepped over and dropped.
 */
#include <cctype>

#include "platform/ado/ado_internal.h"

namespace {
const wchar_t kSource[] = L"ADODB.Connection";

[[nodiscard]] HRESULT Failed(_Connection* connection, int rc) {
  const std::wstring text = ado::SqliteErrorOf(connection, rc);
  const HRESULT hr = ado::HrFromSqlite(rc);
  ado::NoteError(connection, hr, text, rc);
  return ado::Fail(hr, text, IID__Connection, kSource);
}
}  // namespace

AdoStatement::~AdoStatement() { sqlite3_finalize(stmt_); }

HRESULT AdoStatement::Prepare(_Connection* connection, const std::wstring& sql) {
  // The old statement goes before the connection is even checked, so a Prepare that fails on a
  // closed connection leaves nothing for Run to execute.
  sqlite3_finalize(stmt_);
  stmt_ = nullptr;
  connection_ = connection;
  sqlite3* db = ado::DatabaseOf(connection);
  if (!db)
    return ado::Fail(adErrInvalidConnection,
                     L"The connection cannot be used to perform this operation. It is either closed or invalid in "
                     L"this context.",
                     IID__Connection, kSource);
  const std::string text = ado::Rewrite(sql, ado::SpidOf(connection)).sql;
  const char* tail = nullptr;
  const int rc = ado::Prepare(db, text.c_str(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &stmt_, &tail);
  if (rc != SQLITE_OK) return Failed(connection, rc);
  while (tail && *tail && std::isspace(static_cast<unsigned char>(*tail))) ++tail;
  // Blank or comment-only text compiles to no statement; a non-blank tail means more text after
  // the first one.
  if (!stmt_ || (tail && *tail)) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    return ado::Fail(E_INVALIDARG, L"One statement is prepared at a time.", IID__Connection, kSource);
  }
  return S_OK;
}

HRESULT AdoStatement::Run(const _variant_t* values, size_t count) {
  if (!stmt_) return ado::Fail(E_UNEXPECTED, L"No statement is prepared.", IID__Connection, kSource);
  if (count != size_t(sqlite3_bind_parameter_count(stmt_)))
    return ado::Fail(DB_E_PARAMNOTOPTIONAL, L"No value given for one or more required parameters.", IID__Connection,
                     kSource);
  for (size_t i = 0; i < count; ++i) {
    // SQLite numbers parameters from 1.
    const int rc = ado::BindValue(stmt_, int(i + 1), values[i]);
    if (rc != SQLITE_OK) {
      sqlite3_clear_bindings(stmt_);
      if (rc == ado::kMoneyNotHeld)
        return ado::Fail(DISP_E_OVERFLOW, ado::MoneyNotHeldText(values[i]), IID__Connection, kSource);
      return ado::Fail(DB_E_ERRORSOCCURRED, L"A value cannot be bound.", IID__Connection, kSource);
    }
  }
  int rc;
  while ((rc = ado::Step(stmt_)) == SQLITE_ROW) {
  }
  const HRESULT hr = rc == SQLITE_DONE ? S_OK : Failed(connection_, rc);  // before the reset takes the message
  sqlite3_reset(stmt_);
  // A reset keeps the bindings, and a bound byte array still points into the caller's memory, so
  // they are cleared before returning.
  sqlite3_clear_bindings(stmt_);
  return hr;
}
