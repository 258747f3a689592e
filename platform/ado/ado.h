// ADO over SQLite: connections, commands with parameters, client-side recordsets (opened from SQL or
// built field by field in memory), in the shape callers of the classic ADO interfaces expect.
//
// Two layers, as the usual smart-pointer wrappers give them:
//  - raw interface methods (get_X / put_X / raw_X) return an HRESULT and set COM error information;
//  - inline convenience methods without the prefix (MoveNext, GetFields, GetItem, GetValue, ...) take
//    and give _bstr_t / _variant_t and raise a failure as a _com_error carrying the error information.
// Objects are reference counted (one thread); AdoPtr (_ConnectionPtr, _RecordsetPtr, FieldsPtr, ...)
// holds one; its -> raises E_POINTER when empty.
//
// SQLite specifics:
//  - Connection string: "Data Source=<file>;Busy Timeout=<ms>;Create=<yes|no>" (keys case-insensitive;
//    a string without '=' is the file alone). The file is never created unless Create is yes; opening
//    uses WAL mode and the busy time-out (default 5000 ms), so a locked database fails, never hangs.
//  - Declared column types decide the VARIANT types (INT -> VT_I4, BIT -> VT_BOOL, DATETIME -> VT_DATE
//    stored as 'YYYY-MM-DD HH:MM:SS', MONEY -> VT_CY, NVARCHAR/VARCHAR/TEXT -> VT_BSTR,
//    VARBINARY/IMAGE/BLOB -> VT_ARRAY|VT_UI1, FLOAT/REAL -> VT_R8, BIGINT -> VT_I8).
//  - The T-SQL forms in use are rewritten in one place (AdoRewriteSql below).
//  - Stored procedures are C++ functions registered by name (RegisterAdoProcedure).
// One header per concept (values, classes and the smart pointer, interfaces, the convenience layer);
// this one includes them all and declares the layer's own additions.
#pragma once

#include <functional>
#include <string>

#include "platform/ado/ado_convenience.h"
#include "platform/ado/ado_enums.h"
#include "platform/ado/ado_interfaces.h"
#include "platform/ado/ado_ptr.h"
#include "platform/com/com.h"
#include "platform/com/comdef.h"

// ---- stored procedures ---------------------------------------------------------------------------
// A stored procedure runs on the calling command's connection with its parameters (addressed by their
// @-names); it may set output parameters and hand back a recordset (leave *result null for none).
// A failure HRESULT is the command's failure; the procedure may set error information
// (ComSetErrorInfo) for a description.
using AdoProcedure = std::function<HRESULT(_Connection* connection, Parameters* parameters, _Recordset** result)>;
// Registers (or replaces) a procedure for every connection of the process; names are case-insensitive.
void RegisterAdoProcedure(const std::wstring& name, AdoProcedure procedure);
void UnregisterAdoProcedure(const std::wstring& name);

// Every connection that this thread opened gives back the database pages it keeps that no statement
// holds: before a step that needs megabytes for a while, so that they serve it. A page read again later
// is read from the file.
void AdoReleaseCachedPages();

// ---- reading a database file beside the connections ------------------------------------------------
// The name and sqlite3_open_v2 flags under which SQLite reads the database file as a connection does: on a
// read-only mount as immutable (a database in WAL mode cannot make its shared-memory file there), else the
// path itself, read-only.
struct AdoReadOpen {
  std::string name;
  int flags = 0;
};
AdoReadOpen AdoReadOpenOf(const std::string& path);

// ---- copies --------------------------------------------------------------------------------------
// A detached read-only recordset over a copy of the rows of rs as they stand now (deleted rows left
// out, in the order they arrived, on the first row): what the same query again would give, without
// reading the rows again. Byte arrays share their bytes with rs (see SafeArrayShare).
[[nodiscard]] HRESULT AdoCopyRows(_Recordset* rs, _Recordset** copy);

// ---- large values ---------------------------------------------------------------------------------
// Writes bytes (VT_ARRAY | VT_UI1) in place into the blob column of the table's row with that rowid,
// inside the connection's transaction; the stored value must have their size already (zeroblob(n)).
// A large value so reaches the table without a second copy of it in memory.
[[nodiscard]] HRESULT AdoWriteBlob(_Connection* connection, const std::wstring& table, const std::wstring& column,
                                   LONGLONG rowid, const VARIANT& bytes);
// Whether the blob column of the table's row with that rowid holds exactly bytes (VT_ARRAY | VT_UI1),
// read a piece at a time: a comparison in SQL would read the whole stored value into memory first.
[[nodiscard]] HRESULT AdoBlobEquals(_Connection* connection, const std::wstring& table, const std::wstring& column,
                                    LONGLONG rowid, const VARIANT& bytes, bool* equal);

// Reads the blob column of the table's row with that rowid in pieces of at most pieceSize bytes, in order:
// use(data, size, total) for each (once with no bytes for an empty value), which answers false to stop.
// A large value so reaches the caller without the engine's copy of it whole in memory.
[[nodiscard]] HRESULT AdoReadBlob(_Connection* connection, const std::wstring& table, const std::wstring& column,
                                  LONGLONG rowid, size_t pieceSize,
                                  const std::function<bool(const BYTE* data, size_t size, size_t total)>& use);

// ---- values kept in pieces ------------------------------------------------------------------------
// A column whose values live apart from their rows, in a table of their own, in pieces of at most
// pieceSize bytes numbered from 0 and keyed by the row's key: a row is then written without the value
// (an update of its other columns leaves the value alone), and the value without its row, a piece a
// statement. No piece stands for NULL; a value that is not bytes is one piece of itself.
struct AdoPiecedColumn {
  const wchar_t* table;   // the rows
  const wchar_t* key;     // their key
  const wchar_t* column;  // the name the value goes by in the rows' recordsets
  const wchar_t* pieces;  // the table of pieces
  const wchar_t* owner;   // its column of the row's key
  const wchar_t* number;  // the piece's number
  const wchar_t* data;    // the piece's bytes
  size_t pieceSize;
};
// Pieces that do not make a value (one missing, or out of order): refused, never read past.
constexpr HRESULT ADO_E_PIECESDAMAGED = HR(0x8004FE01);

// Replaces the pieces of the row with that key by value's: NULL (or empty) leaves none, bytes
// (VT_ARRAY | VT_UI1) are cut into pieces, each bound in its own statement (an empty value is one empty
// piece), anything else is one piece. Inside the connection's transaction.
[[nodiscard]] HRESULT AdoWritePieces(_Connection* connection, const AdoPiecedColumn& layout, LONGLONG key,
                                     const VARIANT& value);
// The row's value whole: VT_NULL without pieces, one piece as it is stored, several as bytes.
[[nodiscard]] HRESULT AdoReadPieces(_Connection* connection, const AdoPiecedColumn& layout, LONGLONG key,
                                    VARIANT* value);
// Reads the row's value a piece at a time, in order, a piece of more than 64 KiB in runs of 64 KiB:
// use(data, size, total) for each (once with no bytes for an empty value), which answers false to stop. S_FALSE, use
// never called, when the row has no value; DISP_E_TYPEMISMATCH when it is not bytes.
[[nodiscard]] HRESULT AdoReadPieces(_Connection* connection, const AdoPiecedColumn& layout, LONGLONG key,
                                    const std::function<bool(const BYTE* data, size_t size, size_t total)>& use);
// Whether the row's value is value (NULL for none, or bytes), compared a piece at a time.
[[nodiscard]] HRESULT AdoPiecesEqual(_Connection* connection, const AdoPiecedColumn& layout, LONGLONG key,
                                     const VARIANT& value, bool* equal);

// ---- T-SQL forms ---------------------------------------------------------------------------------
struct AdoRewrittenSql {
  std::string sql;            // UTF-8 text for SQLite
  bool outputSelect = false;  // began "SELECT ?=": that marker is the statement's output
};
// Rewrites the T-SQL forms in use to SQLite: "SELECT ?=expr" (the "?=" removed, outputSelect set),
// TOP n (LIMIT n at the end of that SELECT), GETDATE() (the process clock), ISNULL( (IFNULL),
// SUBSTRING( (substr), LEN(x) (length(rtrim(x))), @@SPID (the connection number), and '+' next to
// text (a string literal, or a parenthesised CASE whose branches give string literals) to '||'.
// String literals, quoted names and comments are left as they are.
AdoRewrittenSql AdoRewriteSql(const std::wstring& sql, LONG spid);
// Whether sql (after the rewriting above) is exactly one statement on the connection's database that
// begins with SELECT or WITH, is read-only by SQLite's own judgement and has nothing but blanks and
// comments after it. S_OK when it is; E_ACCESSDENIED with error information when not; the prepare
// failure for text that does not compile. Nothing runs.
[[nodiscard]] HRESULT AdoCheckReadOnlySelect(_Connection* connection, const std::wstring& sql);

// Bounds of the queries run on a connection, for queries a person writes (0: no bound of that kind). A
// statement is interrupted once it has run past milliseconds; a result is stopped past bytes bytes of
// values, and no single value may grow longer than bytes. A query so stopped fails with
// DB_E_ABORTLIMITREACHED and nothing is loaded. The number of rows is no bound: an office's chart of
// accounts is a result as large as that, while a query without end runs out of time or memory.
struct AdoQueryLimits {
  unsigned milliseconds = 0;
  size_t bytes = 0;
};
enum class AdoLimitMet { none, time, bytes };
// Sets the bounds of an open connection of this library (E_POINTER for any other); {} lifts them, the
// length of one value among them.
[[nodiscard]] HRESULT AdoSetQueryLimits(_Connection* connection, const AdoQueryLimits& limits);
// The bound that stopped the last query run on the connection; none when it was not stopped.
AdoLimitMet AdoLastLimitMet(_Connection* connection);
// The bounds of a query a person wrote, where nothing bounds it otherwise: ten seconds, 64 MB.
inline constexpr AdoQueryLimits kAdoPersonQueryLimits{10000, 64u * 1024 * 1024};
// Why a query was stopped at the bound met of limits, as the end of "... zostało przerwane, ponieważ ";
// empty for none.
std::string AdoLimitMetReason(AdoLimitMet met, const AdoQueryLimits& limits);

// ---- a statement run row after row -----------------------------------------------------------------
// One statement rewritten and compiled once, then run for row after row with its markers bound by position
// to the values as they are (no parameter objects, no conversion to a declared type): a load of many rows,
// which Execute would rewrite and compile again for each. Failures set the connection's error information
// as Execute's do. The connection must outlive it.
class AdoStatement {
 public:
  AdoStatement() = default;
  ~AdoStatement();
  AdoStatement(const AdoStatement&) = delete;
  AdoStatement& operator=(const AdoStatement&) = delete;

  // One statement only; E_INVALIDARG when text follows it.
  [[nodiscard]] HRESULT Prepare(_Connection* connection, const std::wstring& sql);
  // Binds values[0] to values[count - 1] to the markers and steps the statement to its end.
  [[nodiscard]] HRESULT Run(const _variant_t* values, size_t count);

 private:
  _Connection* connection_ = nullptr;
  struct sqlite3_stmt* stmt_ = nullptr;
};
