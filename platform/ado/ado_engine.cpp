// The SQL engine shared by Connection, Command and Recordset: a text rewritten, compiled and run with its
// parameters, its rows loaded with their fields; and the stored procedures, C++ functions by name.
#include <algorithm>
#include <cassert>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/ado/ado_connection_impl.h"
#include "platform/base/scope_exit.h"

namespace ado {
namespace {

// ---- procedures ----------------------------------------------------------------------------------
std::mutex g_procMutex;
// The map is created on the first call, so procedures can be registered from static initializers
// whatever the order of the source files. Callers hold g_procMutex for as long as they use the
// returned reference. Keys are trimmed and in lower case.
std::map<std::wstring, AdoProcedure>& Procedures() {
  static std::map<std::wstring, AdoProcedure> procs;
  return procs;
}

}  // namespace

// ---- the engine ----------------------------------------------------------------------------------
namespace {

// The rows of a statement, with field descriptions from the declared types and the source table.
[[nodiscard]] HRESULT LoadRows(ConnectionImpl* conn, sqlite3_stmt* stmt, std::shared_ptr<RowStore>* out, int* rcOut,
                               const std::function<void(const VARIANT*, size_t)>& eachRow, size_t maxRows) {
  // out is set only on success. On failure the reason is the SQLite code left in rcOut, which
  // RunSql turns into an HRESULT and a text.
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
    // An expression has no origin, so it gets no base column but does not stop the others from
    // counting: SELECT a, a+1 FROM t still has t as its one table.
    if (tab && origin && dbName && std::strcmp(dbName, "main") == 0) {
      f.baseColumn = origin;
      if (table.empty()) table = tab;
      // Columns from a second table, as in a join, mean that no source table is recorded below.
      if (table != tab) oneTable = false;
      int notNull = 0, primaryKey = 0, autoInc = 0;
      const char* declared = nullptr;
      if (sqlite3_table_column_metadata(db, dbName, tab, origin, &declared, nullptr, &notNull, &primaryKey, &autoInc) ==
          SQLITE_OK) {
        if (notNull) f.attributes &= ~(adFldMayBeNull | adFldIsNullable);
        f.key = primaryKey != 0;
        // In SQLite a primary key declared as INTEGER stands for the rowid and is filled in by the
        // database. The exact type name matters: INT does not have this effect.
        f.autoKey = primaryKey && declared && sqlite3_stricmp(declared, "INTEGER") == 0;
      }
    }
  }
  int rc;
  QueryBounds& bounds = conn->bounds();
  const bool bounded = bounds.Bounded();
  // The values of the row handed on, read as the store would give them.
  std::vector<VARIANT> handed(eachRow ? size_t(cols) : 0);
  // VariantClear runs on these before the first read, so they must start out as valid empty
  // variants.
  for (VARIANT& v : handed) VariantInit(&v);
  const ScopeExit clear([&handed] {
    for (VARIANT& v : handed) VariantClear(&v);
  });
  size_t handedRows = 0;
  while ((rc = Step(stmt)) == SQLITE_ROW) {
    // The limit applies only when rows are handed on, and 0 means no limit. With maxRows 10 the
    // eleventh row is stepped to but not delivered, and the end is reported as a normal one.
    if (eachRow && maxRows && handedRows == maxRows) {
      rc = SQLITE_DONE;
      break;
    }
    // The bounds have refused this row. The abort code makes the caller fail, and its text then
    // follows from bounds.met.
    if (bounded && !bounds.TakeRow(stmt, cols)) {
      *rcOut = SQLITE_ABORT;
      return E_FAIL;
    }
    if (eachRow) {
      for (int c = 0; c < cols; ++c) {
        VariantClear(&handed[size_t(c)]);
        ReadColumnAs(stmt, c, readAs[size_t(c)], &handed[size_t(c)], nullptr);
      }
      // The values belong to this function and are cleared before the next row is read, so a
      // callback that wants to keep one has to copy it. No row reaches the store on this path.
      eachRow(handed.data(), handed.size());
      ++handedRows;
      continue;
    }
    Row* row = store->AddRow(false);
    // A row holds one value per field of its store.
    assert(row->values.size() == size_t(cols));
    for (int c = 0; c < cols; ++c) {
      VARIANT& v = row->values[size_t(c)];
      ReadColumnAs(stmt, c, readAs[size_t(c)], &v, store.get());
      // Notes that at least one value in the store is a string or an array, which hold memory of
      // their own, unlike plain numbers.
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
      // The first value that is not NULL decides: for NULL, 7, 'x' the column becomes adInteger. A
      // column with no such value stays text, as does one whose rows went to the callback.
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
    // This has to follow the step above, since the type of an expression is not known before it.
    if (!IsTextType(f.type) && !IsBinaryType(f.type)) f.attributes |= adFldFixed;
    if (IsLongType(f.type)) f.attributes |= adFldLong;
    if (f.key) f.attributes |= adFldKeyColumn;
  }
  // Several columns of one table: the rows can be written back to it. Keys count only when the whole
  // primary key was selected.
  if (oneTable && !table.empty()) {
    store->sourceTable = table;
    // KeyColumnCount can be negative, which counts as no key. For a key over a and b with only a
    // selected, 1 differs from 2 and the key marks are dropped, because a alone does not identify
    // a row.
    const int keysInTable = std::max(conn->KeyColumnCount(table), 0);
    int keysSelected = 0;
    for (const FieldInfo& f : store->fields) keysSelected += f.key ? 1 : 0;
    if (keysSelected != keysInTable)
      for (FieldInfo& f : store->fields) f.key = f.autoKey = false;
    // A key of several columns is not a rowid, so none of its columns is filled in by the
    // database.
    if (keysInTable != 1)
      for (FieldInfo& f : store->fields) f.autoKey = false;
  }
  store->IndexNames();
  *out = std::move(store);
  return S_OK;
}

}  // namespace

// Runs the statements of the text in order. Parameters are used up from left to right across all
// of them, the affected counts add up, and when several statements return rows the last one's
// store is kept. The first failure ends the run, and what earlier statements did is not undone
// here.
[[nodiscard]] HRESULT RunSql(_Connection* connection, const std::wstring& sqlText,
                             const std::vector<ParameterImpl*>& params, bool wantRows, QueryResult* result, REFIID iid,
                             const wchar_t* source) {
  ConnectionImpl* conn = ConnectionOf(connection);
  if (!conn || !conn->db())
    return Fail(adErrInvalidConnection,
                L"The connection cannot be used to perform this operation. It is either closed or invalid in this "
                L"context.",
                iid, source);
  // The errors list describes the latest run, so it is emptied before anything can add to it.
  conn->errors().items.clear();
  sqlite3* db = conn->db();
  QueryBounds& bounds = conn->bounds();
  bounds.Start();
  // Used as a scope guard: the deleter calls Stop on every way out, early returns included.
  const std::unique_ptr<QueryBounds, void (*)(QueryBounds*)> stop(&bounds, [](QueryBounds* b) { b->Stop(); });
  auto fail = [&](HRESULT hr, std::wstring text, LONG native) {
    // The low byte of an extended SQLite code is the primary code. When limits are in force, a
    // value too big for SQLite is reported as the size limit being met.
    if (bounds.Bounded() && bounds.met == AdoLimitMet::none && (native & 0xFF) == SQLITE_TOOBIG)
      bounds.met = AdoLimitMet::bytes;
    // A limit that was met replaces the caller's error, since the SQLite code by itself would only
    // show an interruption. The native code is kept as it was.
    if (bounds.met != AdoLimitMet::none) {
      hr = DB_E_ABORTLIMITREACHED;
      text = bounds.met == AdoLimitMet::time ? L"The query ran past its time limit and was stopped."
                                             : L"The query returned more data than its limit and was stopped.";
    }
    conn->errors().items.push_back({hr, text, source, native});
    return Fail(hr, text, iid, source);
  };
  // Must stay alive and unchanged through the loop: tail and next point into its text, which is
  // also the key for the compiled statement.
  const RewriteResult rewritten = Rewrite(sqlText, conn->spid());
  size_t nextParam = 0;
  ParameterImpl* output = nullptr;
  // In this form the first parameter receives the result, so the markers take their values from
  // the second one on.
  if (rewritten.outputSelect) {
    if (params.empty()) return fail(DB_E_PARAMNOTOPTIONAL, L"No value given for one or more required parameters.", 0);
    output = params[0];
    nextParam = 1;
  }
  const char* tail = rewritten.sql.c_str();
  bool first = true;
  while (tail && *tail) {
    // Only the first pass starts at the beginning of the text, and only then can the cache hold a
    // statement for all of it.
    const bool whole = tail == rewritten.sql.c_str();
    sqlite3_stmt* stmt = whole ? conn->TakeCached(rewritten.sql) : nullptr;
    const char* next = nullptr;
    int rc = SQLITE_OK;
    if (stmt) {
      // A cached statement covers the whole text, so the loop ends after this pass.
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
    // Only blanks may follow the statement: "SELECT 1; " is kept compiled, but a second statement
    // or a trailing comment prevents it. The cast is needed because isspace is undefined for
    // negative char values.
    for (const char* rest = next; single && rest && *rest; ++rest)
      single = std::isspace(static_cast<unsigned char>(*rest));
    const auto release = [conn, single, &rewritten](sqlite3_stmt* done) {
      if (single)
        conn->KeepCompiled(rewritten.sql, done);
      else
        sqlite3_finalize(done);
    };
    // Gives the statement back when the pass ends, by continue as well as by an error return.
    std::unique_ptr<sqlite3_stmt, decltype(release)> guard(stmt, release);
    const int markers = sqlite3_bind_parameter_count(stmt);
    // Bound values are read by the steps below, so they live as long as the statement.
    std::vector<_variant_t> coerced(static_cast<size_t>(markers));
    // SQLite numbers its markers from 1, while coerced counts from 0. Too few parameters is an
    // error; surplus ones are ignored.
    for (int m = 1; m <= markers; ++m) {
      if (nextParam >= params.size())
        return fail(DB_E_PARAMNOTOPTIONAL, L"No value given for one or more required parameters.", 0);
      ParameterImpl* p = params[nextParam++];
      const VARIANT* in = &p->value;
      // A variant that refers to another is followed one step, so that a byte array behind it can
      // also be bound in place.
      if (in->vt == (VT_BYREF | VT_VARIANT) && in->pvarVal) in = in->pvarVal;
      const VARTYPE wanted = VarTypeOf(p->type);
      // A byte array for a binary parameter is bound where the parameter holds it, not copied.
      const bool asHeld = p->direction != adParamOutput && in->vt == (VT_ARRAY | VT_UI1) &&
                          (wanted == (VT_ARRAY | VT_UI1) || wanted == VT_VARIANT);
      VARIANT& v = coerced[size_t(m - 1)];
      // The value of an output-only parameter is not read, so its marker gets the empty variant.
      HRESULT hr = p->direction == adParamOutput || asHeld ? S_OK : Coerce(p->value, p->type, -1, &v);
      if (FAILED(hr))
        return fail(DB_E_CANTCONVERTVALUE, L"The value of parameter \"" + p->name + L"\" does not convert to its type.",
                    0);
      rc = BindValue(stmt, m, asHeld ? *in : v);
      if (rc == kMoneyNotHeld) return fail(DISP_E_OVERFLOW, MoneyNotHeldText(v), 0);
      if (rc != SQLITE_OK)
        return fail(DB_E_ERRORSOCCURRED, L"The value of parameter \"" + p->name + L"\" cannot be bound.", rc);
    }
    // Only the first statement that really runs can fill the output parameter; blanks and comments
    // have already been skipped.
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
        // Frees the previous row's value before the next one takes its place.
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
      // The old value is released only after the conversion succeeded, so a failure leaves the
      // parameter as it was. The plain assignment then moves ownership, which is why converted is
      // not cleared.
      VariantClear(&output->value);
      output->value = converted;
      continue;
    }
    if (sqlite3_column_count(stmt) > 0 && wantRows) {
      std::shared_ptr<RowStore> store;
      if (FAILED(LoadRows(conn, stmt, &store, &rc, result->eachRow, result->maxRows)))
        return fail(HrFromSqlite(rc), conn->SqliteError(rc), rc);
      result->store = std::move(store);
      continue;
    }
    // Steps to the end even if rows come back, because the statement has to finish; its rows are
    // dropped.
    while ((rc = Step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) return fail(HrFromSqlite(rc), conn->SqliteError(rc), rc);
    // sqlite3_changes keeps its count through a statement that changes nothing. Without this test
    // an UPDATE of 3 rows followed by a SELECT run here would add up to 6.
    if (!sqlite3_stmt_readonly(stmt)) result->affected += LONG(sqlite3_changes(db));
  }
  return S_OK;
}

// ---- procedures ----------------------------------------------------------------------------------
[[nodiscard]] HRESULT RunProcedure(_Connection* connection, const std::wstring& name, Parameters* params,
                                   _Recordset** result) {
  AdoProcedure proc;
  {
    // The procedure is copied under the lock and called after it is released. It can therefore run
    // or register other procedures without blocking on this non-recursive mutex, and removing it
    // meanwhile does not destroy the copy in use.
    std::lock_guard<std::mutex> lock(g_procMutex);
    auto it = Procedures().find(Lower(Trim(name)));
    if (it != Procedures().end()) proc = it->second;
  }
  // True for an unknown name and also for one registered with an empty function.
  if (!proc) {
    const std::wstring text = L"Could not find stored procedure '" + name + L"'.";
    NoteError(connection, DB_E_ERRORSINCOMMAND, text, 0);
    return Fail(DB_E_ERRORSINCOMMAND, text, IID__Command, L"ADODB.Command");
  }
  return proc(connection, params, result);
}

}  // namespace ado

// A second registration under the same name replaces the first. Names differing only in case or
// outer blanks are the same, so " GetUser " and "getuser" share one entry.
void RegisterAdoProcedure(const std::wstring& name, AdoProcedure procedure) {
  std::lock_guard<std::mutex> lock(ado::g_procMutex);
  ado::Procedures()[ado::Lower(ado::Trim(name))] = std::move(procedure);
}
// Removing a name that is not registered does nothing. Calls already under way finish on their own
// copy.
void UnregisterAdoProcedure(const std::wstring& name) {
  std::lock_guard<std::mutex> lock(ado::g_procMutex);
  ado::Procedures().erase(ado::Lower(ado::Trim(name)));
}
