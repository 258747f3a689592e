// Shared pieces of the ADO implementation: COM object base, text and value conversion, error
// reporting, the row store of client cursors and the criteria of Find / Filter / Sort.
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ado/ado.h"
#include "platform/atl/atlcom.h"
#include "platform/base/text_util.h"
#include "platform/com/comdef.h"
#include "platform/com/errorinfo.h"

namespace ado {

// ---- text ----------------------------------------------------------------------------------------
using _com_util::FromUtf8;
using _com_util::ToUtf8;
std::wstring FromBstr(BSTR b);
BSTR MakeBstr(const std::wstring& s);
bool EqualNoCase(const std::wstring& a, const std::wstring& b);
std::wstring Lower(std::wstring s);
using ::Trim;

using RewriteResult = AdoRewrittenSql;
RewriteResult Rewrite(const std::wstring& sql, LONG spid);

// ---- errors --------------------------------------------------------------------------------------
// Sets the thread's error information (description, the interface as GUID, "ADODB.<object>" as
// source) and answers hr.
[[nodiscard]] HRESULT Fail(HRESULT hr, const std::wstring& description, REFIID iid, const wchar_t* source);
// The HRESULT of an SQLite result code (extended codes considered).
[[nodiscard]] HRESULT HrFromSqlite(int rc);
// The reason for a person of failure rc on db, in Polish (sqlite_reasons.h), naming the database file where
// that matters: the names SQLite's message carries are kept when rc is the connection's last error.
std::wstring SqliteMessage(sqlite3* db, int rc, const std::wstring& file = std::wstring());

// ---- fault countdown -----------------------------------------------------------------------------
// The tests' build counts the calls through which a command's work can fail (compiling a statement, a
// step, a commit, a blob write) and makes the nth of them fail as a full or failing disk would, so that
// a test can show that a failure at any of them leaves the database as it was. Other builds count
// nothing.
//
// From the next counted call on, the nth fails with SQLITE_IOERR (0: none does); the count starts anew.
// Only the calls of the thread that called it count. Tests' build only.
void FailNthCall(long n);
// From the next counted call on, every call that writes (a step of a statement that changes the database,
// a blob write, a commit) fails with code from the nth on, as a disk that filled up (SQLITE_FULL) or
// became read-only would; reads go on. A full disk has room again once the process gives back the room
// it kept for it (disk_reserve.h). Tests' build only.
void FailWritesFromNthCall(long n, int code);
// The calls counted since the last FailNthCall. Tests' build only.
long CountedCalls();
#ifdef ESF_FAULT_INJECTION
// Counts a call (writes: whether it writes): true when it is to fail.
bool FaultDue(bool writes = true);
// The SQLite code an injected failure gives.
int InjectedFault();
#else
constexpr bool FaultDue(bool = true) { return false; }
constexpr int InjectedFault() { return SQLITE_IOERR; }
#endif

[[nodiscard]] inline int Prepare(sqlite3* db, const char* sql, int bytes, unsigned flags, sqlite3_stmt** stmt,
                                 const char** tail) {
  if (FaultDue(false)) {
    *stmt = nullptr;
    return InjectedFault();
  }
  return sqlite3_prepare_v3(db, sql, bytes, flags, stmt, tail);
}
// The name of the file system connections open their database through: the system's own, with room kept in
// the write-ahead log for the deletes of the process's lock rows under a file-size limit (ado_log_room.cpp).
// Null when it could not be set up: the system's own is used.
const char* LogRoomVfs();
// A write past the process's file-size limit (EFBIG, with SIGXFSZ ignored) leaves the database as a full
// disk does, and is said as one: the person's remedy is the same, room for the file.
[[nodiscard]] inline int FullPastFileLimit(sqlite3* db, int rc) {
  return (rc & 0xFF) == SQLITE_IOERR && db && sqlite3_system_errno(db) == EFBIG ? SQLITE_FULL : rc;
}
[[nodiscard]] inline int Step(sqlite3_stmt* stmt) {
  return FaultDue(!sqlite3_stmt_readonly(stmt)) ? InjectedFault()
                                                : FullPastFileLimit(sqlite3_db_handle(stmt), sqlite3_step(stmt));
}
[[nodiscard]] inline int BlobWrite(sqlite3_blob* blob, const void* data, int bytes, int offset) {
  return FaultDue() ? InjectedFault() : sqlite3_blob_write(blob, data, bytes, offset);
}

// ---- COM object base -----------------------------------------------------------------------------
// IUnknown + IDispatch (no type information) + ISupportErrorInfo over one ADO interface; the count starts
// at 0, for the creator's first query. The objects live on one thread.
template <class Iface>
class ComObject : public CComHandout<Iface, CComAlso<IDispatch, Iface>, ISupportErrorInfo> {
 public:
  ComObject() : CComHandout<Iface, CComAlso<IDispatch, Iface>, ISupportErrorInfo>(0) {}
  [[nodiscard]] HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  [[nodiscard]] HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  [[nodiscard]] HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  [[nodiscard]] HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
    return riid == ESF_UUID_OF(Iface) ? S_OK : S_FALSE;
  }
};

// An object whose life is its owner's: the count forwards to the owner (Fields of a recordset,
// Parameters of a command, Errors of a connection).
template <class Iface>
class ChildObject : public ComObject<Iface> {
 public:
  explicit ChildObject(IUnknown* owner) : owner_(owner) {}
  ULONG AddRef() override { return owner_->AddRef(); }
  ULONG Release() override { return owner_->Release(); }

 protected:
  IUnknown* owner_;
};

// ---- values --------------------------------------------------------------------------------------
VARTYPE VarTypeOf(DataTypeEnum type);
bool IsTextType(DataTypeEnum type);
bool IsBinaryType(DataTypeEnum type);
bool IsLongType(DataTypeEnum type);
// The field type of a declared column type ("INT", "NVARCHAR(50)", ...); adEmpty when unknown.
struct ColumnType {
  DataTypeEnum type = adEmpty;
  LONG definedSize = -1;
};
ColumnType TypeFromDeclaration(const char* declared);
LONG DefaultDefinedSize(DataTypeEnum type);

// 'YYYY-MM-DD HH:MM:SS' and back (also 'YYYY-MM-DD', 'T' for the blank, fractions of a second).
std::string FormatIsoDate(DATE date);
[[nodiscard]] bool ParseIsoDate(const char* text, size_t length, DATE* out);

// A MONEY column keeps an amount as a number that SQL compares and adds: a whole amount as an INTEGER (the
// currency's whole range), one with a fraction as a REAL, which holds it exactly up to 15 significant digits.
// MoneyFromReal reads a REAL as the amount it stands for (false: none of the currency's); RealForMoney gives
// the REAL of an amount, false when no REAL reads back as that amount.
[[nodiscard]] bool MoneyFromReal(double value, LONGLONG* out);
[[nodiscard]] bool RealForMoney(LONGLONG money, double* out);
// BindValue's result for an amount that no REAL holds (SQLite uses no result code of this value).
constexpr int kMoneyNotHeld = 0x4D4E;
// What a refusal of that amount says (the value a VT_CY).
std::wstring MoneyNotHeldText(const VARIANT& value);

// An integer as VT_I4 where it fits and VT_I8 where it does not, as a column of INT hands it out.
void SetInteger(VARIANT* out, sqlite3_int64 value);

struct RowStore;
// Reads column col of the statement's current row as the given field type wants it (the natural
// type when the stored value does not fit the declared one). out must be initialised. With a store,
// stored text is kept there as it is and becomes a BSTR or DATE only when read (a raw cell).
void ReadColumn(sqlite3_stmt* stmt, int col, DataTypeEnum type, VARIANT* out, RowStore* keep = nullptr);
// The same with the VARTYPE the field type wants (VarTypeOf), worked out once per column.
void ReadColumnAs(sqlite3_stmt* stmt, int col, VARTYPE vt, VARIANT* out, RowStore* keep);

// A raw cell: vt kVtRawText, wReserved1 the VARTYPE it becomes (VT_BSTR or VT_DATE), rec.pvRecord the
// UTF-8 text in its store, rec.pRecInfo the length. Clearing one frees nothing.
constexpr VARTYPE kVtRawText = 0x0FF0;
// Turns a raw cell into its VARIANT in place; other cells stay.
void Materialize(VARIANT* cell);
// Copies a cell out (a raw cell converted, the cell unchanged); out must hold nothing.
[[nodiscard]] HRESULT ReadCellSlow(const VARIANT& cell, VARIANT* out);
[[nodiscard]] inline HRESULT ReadCell(const VARIANT& cell, VARIANT* out) {
  switch (cell.vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_UI1:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_BOOL:
      *out = cell;  // nothing owned: a plain copy
      return S_OK;
    default:
      return ReadCellSlow(cell, out);
  }
}
// Binds a value to marker index (1-based); an SQLite result code (SQLITE_MISMATCH for a type that
// cannot be bound). A byte array is bound without a copy: it must outlive the statement's steps.
int BindValue(sqlite3_stmt* stmt, int index, const VARIANT& value);
// Converts a value to what a field or parameter of the type holds (VT_NULL stays VT_NULL; missing
// becomes VT_NULL). definedSize > 0 limits texts of the variable text types.
[[nodiscard]] HRESULT Coerce(const VARIANT& in, DataTypeEnum type, LONG definedSize, VARIANT* out);

// ---- rows ----------------------------------------------------------------------------------------
struct FieldInfo {
  std::wstring name;
  DataTypeEnum type = adVarWChar;
  LONG definedSize = -1;
  LONG attributes = 0;
  std::string baseColumn;  // the source table's column (UTF-8); empty for an expression
  bool key = false;        // part of the source table's primary key
  bool autoKey = false;    // INTEGER PRIMARY KEY: the database numbers new rows
};

enum class RowStatus : uint8_t { Unmodified, New, Modified };

// A row's values: a run of VARIANTs in its store's blocks (one allocation per many rows).
struct Values {
  VARIANT* p = nullptr;
  uint32_t n = 0;
  VARIANT& operator[](size_t i) { return p[i]; }
  const VARIANT& operator[](size_t i) const { return p[i]; }
  size_t size() const { return n; }
  VARIANT* begin() { return p; }
  VARIANT* end() { return p + n; }
  const VARIANT* begin() const { return p; }
  const VARIANT* end() const { return p + n; }
};

// A row's values are cleared by its store (see RowStore::owned); its original values by itself.
// Kept small: a query's rows are many.
struct Row {
  Row() = default;
  Row(const Row&) = delete;
  Row& operator=(const Row&) = delete;
  Values values;
  uint32_t id = 0;  // the bookmark
  RowStatus status = RowStatus::Unmodified;
  bool deleted = false;  // hidden from every cursor; written by UpdateBatch unless gone
  bool gone = false;     // nothing left to write (a new row deleted, or the delete written)
  // The values as loaded or last written, kept from the first change on; none for a new row.
  std::unique_ptr<std::vector<VARIANT>> original;
  bool HasOriginal() const { return original && !original->empty(); }
  ~Row();
};

// Memory blocks for rows, values and texts. A store's first blocks are small and each next one doubles up
// to kBlockBytes, so that the many recordsets of one row or a few take little; full-size blocks freed wait
// in a small cache for the next recordset, so that opening one recordset after another does not grow and
// shrink the heap.
constexpr size_t kBlockBytes = 64 * 1024;
constexpr size_t kFirstBlockBytes = 1024;
// The size of block number index of a store's growing run.
constexpr size_t BlockBytesAt(size_t index) { return index >= 6 ? kBlockBytes : kFirstBlockBytes << index; }
static_assert(BlockBytesAt(6) == kBlockBytes && BlockBytesAt(5) == kBlockBytes / 2);
void* TakeBlock(size_t bytes = kBlockBytes);  // uninitialised
void GiveBlock(void* block, size_t bytes = kBlockBytes);
struct BlockDeleter {
  size_t bytes = kBlockBytes;
  void operator()(void* block) const { GiveBlock(block, bytes); }
};
using Block = std::unique_ptr<void, BlockDeleter>;
inline Block NewBlock(size_t bytes) { return Block(TakeBlock(bytes), BlockDeleter{bytes}); }

// Rows in blocks: addresses stay put as rows are added. The first chunk holds kFirst rows and chunk k >= 1
// holds kFirst << (k - 1), up to kChunk rows each: a row's chunk is found from its index's highest bit.
class RowList {
 public:
  RowList() = default;
  RowList(const RowList&) = delete;
  RowList& operator=(const RowList&) = delete;
  ~RowList() {
    for (size_t i = 0; i < size_; ++i) (*this)[i].~Row();
  }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Row& operator[](size_t i) { return At(i); }
  const Row& operator[](size_t i) const { return const_cast<RowList*>(this)->At(i); }
  Row& emplace_back() {
    if (size_ == capacity_) {
      const size_t rows = chunks_.empty() ? kFirst : std::min(capacity_, kChunk);
      chunks_.push_back(NewBlock(rows == kChunk ? kBlockBytes : rows * sizeof(Row)));
      capacity_ += rows;
    }
    Row* row = new (&At(size_)) Row();
    ++size_;
    return *row;
  }
  template <class R>
  class Iter {
   public:
    Iter(R* list, size_t i) : list_(list), i_(i) {}
    auto& operator*() const { return (*list_)[i_]; }
    Iter& operator++() {
      ++i_;
      return *this;
    }
    bool operator!=(const Iter& o) const { return i_ != o.i_; }

   private:
    R* list_;
    size_t i_;
  };
  Iter<RowList> begin() { return {this, 0}; }
  Iter<RowList> end() { return {this, size_}; }
  Iter<const RowList> begin() const { return {this, 0}; }
  Iter<const RowList> end() const { return {this, size_}; }

 private:
  static constexpr size_t kChunk = std::bit_floor(kBlockBytes / sizeof(Row));
  static constexpr size_t kFirst = std::bit_floor(kFirstBlockBytes / sizeof(Row));
  static constexpr int kFirstBits = std::countr_zero(kFirst);
  static constexpr int kChunkBits = std::countr_zero(kChunk);
  static_assert(kFirst >= 1 && kFirst < kChunk);
  Row& At(size_t i) {
    Row* chunk;
    size_t at;
    if (i >= kChunk) {
      // Past the growing chunks: chunk kChunkBits - kFirstBits + 1 starts at kChunk.
      chunk = static_cast<Row*>(chunks_[(i >> kChunkBits) + kChunkBits - kFirstBits].get());
      at = i & (kChunk - 1);
    } else if (i < kFirst) {
      chunk = static_cast<Row*>(chunks_[0].get());
      at = i;
    } else {
      const int k = std::bit_width(i >> kFirstBits);  // chunk k starts at kFirst << (k - 1)
      chunk = static_cast<Row*>(chunks_[size_t(k)].get());
      at = i - (kFirst << (k - 1));
    }
    return chunk[at];
  }
  std::vector<Block> chunks_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// The rows shared by a recordset and its clones.
struct RowStore {
  std::vector<FieldInfo> fields;
  std::unordered_map<std::wstring, int> byName;   // lower-case name -> position
  std::vector<Block> blocks;                      // the values of the rows
  std::vector<std::unique_ptr<VARIANT[]>> wide;   // values of rows too wide for a block
  VARIANT* blockNext = nullptr;                   // the first free value of the last block
  size_t blockFree = 0;                           // values left in the last block
  std::vector<Block> texts;                       // the text of raw cells, filled block by block
  std::vector<std::unique_ptr<char[]>> bigTexts;  // long texts, one allocation each
  char* textNext = nullptr;                       // the first free byte of the last text block
  size_t textFree = 0;                            // bytes left in the last text block
  RowList rows;                                   // in order of arrival; never shrinks while shared
  std::string sourceTable;                        // one table of a query, empty otherwise (UTF-8)
  uint64_t version = 0;                           // bumped on every add or delete
  uint32_t nextId = 1;

  void IndexNames();
  int Find(const std::wstring& name) const;  // -1 when absent
  // A new row: its values VT_NULL, or unset for the caller to fill (init false).
  Row* AddRow(bool init = true);
  const char* KeepText(const char* text, size_t length);
  // Every raw cell of the row turned into its VARIANT (before criteria, sorting, editing, writing).
  void Materialize(Row& row);
  void Materialize(VARIANT* cell);
  // Some value of a row may own memory (a BSTR, an array): the rows' values need clearing at the
  // end. Whoever writes such a value into a row sets it.
  bool owned = false;
  ~RowStore();
  Row* ById(uint32_t id);
};

// Runs SQL and loads the rows of the last statement that gives columns.
struct QueryResult {
  std::shared_ptr<RowStore> store;  // null when no statement gives columns
  LONG affected = 0;
  // When set, the rows are handed to it as they are read and the store keeps only the fields (for a text of
  // one statement). It must not throw.
  std::function<void(const VARIANT* values, size_t count)> eachRow;
  // With eachRow, the most rows handed to it (0: all): the statement then ends there, the rest never read.
  size_t maxRows = 0;
};

// ---- criteria ------------------------------------------------------------------------------------
class Criteria {
 public:
  // Parses the text against the store's fields; null with the error text and code on failure
  // (adErrItemNotFound for an unknown field, adErrInvalidArgument for bad text).
  static std::unique_ptr<Criteria> Parse(const std::wstring& text, const RowStore& store, std::wstring* error,
                                         HRESULT* hr);
  virtual ~Criteria() = default;
  virtual bool Match(const Row& row) const = 0;
};

struct SortKey {
  int field;
  bool descending;
};
// Parses "A, B DESC"; false with an error text on failure.
[[nodiscard]] bool ParseSort(const std::wstring& text, const RowStore& store, std::vector<SortKey>* keys,
                             std::wstring* error);
// Orders two values as Sort and the comparisons do: NULL first, numbers by value, texts ignoring case.
int CompareValues(const VARIANT& a, const VARIANT& b);

// ---- parameters ----------------------------------------------------------------------------------
class ParameterImpl : public ComObject<_Parameter> {
 public:
  ParameterImpl();
  ~ParameterImpl() override;
  [[nodiscard]] HRESULT get_Name(BSTR* name) override;
  [[nodiscard]] HRESULT put_Name(BSTR name) override;
  [[nodiscard]] HRESULT get_Value(VARIANT* value) override;
  [[nodiscard]] HRESULT put_Value(VARIANT value) override;
  [[nodiscard]] HRESULT get_Type(DataTypeEnum* type) override;
  [[nodiscard]] HRESULT put_Type(DataTypeEnum type) override;
  [[nodiscard]] HRESULT get_Direction(ParameterDirectionEnum* direction) override;
  [[nodiscard]] HRESULT put_Direction(ParameterDirectionEnum direction) override;
  [[nodiscard]] HRESULT get_Size(LONG* size) override;
  [[nodiscard]] HRESULT put_Size(LONG size) override;

  std::wstring name;
  DataTypeEnum type = adEmpty;
  ParameterDirectionEnum direction = adParamInput;
  LONG size = 0;
  VARIANT value;
};
// The implementation behind a _Parameter of this library; null for a foreign one.
ParameterImpl* ParameterOf(IUnknown* p);

// ---- connection ----------------------------------------------------------------------------------
struct ErrorData {
  HRESULT number;
  std::wstring description;
  std::wstring source;
  LONG native;
};

// Where a bounded connection's running query stands against its bounds (ado_readonly.cpp).
struct QueryBounds {
  AdoQueryLimits limits;
  std::chrono::steady_clock::time_point deadline;
  AdoLimitMet met = AdoLimitMet::none;
  size_t bytes = 0;
  bool running = false;   // outside a query nothing is interrupted (a rollback, a schema read)
  int lengthBefore = -1;  // SQLite's bound on one value while a byte bound narrows it, to be given back; -1: none

  bool Bounded() const { return limits.milliseconds || limits.bytes; }
  // At the start of a query: its deadline, nothing counted; Stop at its end.
  void Start();
  void Stop() { running = false; }
  // Counts one loaded row of the statement's current values; false once the result passes a bound.
  bool TakeRow(sqlite3_stmt* stmt, int columns);
  // The progress handler of a bounded connection: non-zero interrupts the statement.
  static int Progress(void* bounds);
};

class ConnectionImpl;
// The implementation behind a _Connection of this library; null for a foreign one.
ConnectionImpl* ConnectionOf(IUnknown* c);

// Runs SQL on a connection (see _Connection::raw_Execute and _Command::raw_Execute): params bind the
// markers in order; with outputSelect the first parameter takes the output. wantRows loads the rows of
// the last statement that gives columns. A failure sets error information for iid and source.
[[nodiscard]] HRESULT RunSql(_Connection* connection, const std::wstring& sql,
                             const std::vector<ParameterImpl*>& params, bool wantRows, QueryResult* result, REFIID iid,
                             const wchar_t* source);
// Transactions as BeginTrans / CommitTrans / RollbackTrans, for the recordset's batch update.
[[nodiscard]] HRESULT BeginTransaction(_Connection* connection, LONG* level);
[[nodiscard]] HRESULT EndTransaction(_Connection* connection, bool commit);
sqlite3* DatabaseOf(_Connection* connection);    // null when closed or foreign
QueryBounds* BoundsOf(_Connection* connection);  // null when foreign
LONG SpidOf(_Connection* connection);            // the connection number @@SPID gives
// The reason for a person of an SQLite failure on the connection (sqlite_reasons.h), naming its file.
std::wstring SqliteErrorOf(_Connection* connection, int rc);
// Notes a failure in the connection's Errors collection (and answers hr).
HRESULT NoteError(_Connection* connection, HRESULT hr, const std::wstring& description, LONG native);
// Runs the registered procedure of that name; DB_E_ERRORSINCOMMAND when there is none.
[[nodiscard]] HRESULT RunProcedure(_Connection* connection, const std::wstring& name, Parameters* params,
                                   _Recordset** result);

// Records what the connection commits (ado_stored.h), from its open on; forgets what it held at its close.
void WatchStoredRows(sqlite3* db);
void ForgetStoredRows(sqlite3* db);
// How many rows the connection's open transaction has written so far: a savepoint's mark.
size_t PendingStoredRows(sqlite3* db);
// Forgets the rows written since the mark: a savepoint rolled back took them back, and no rollback
// hook says so (SQLite calls it only when the whole transaction goes).
void ForgetStoredRowsFrom(sqlite3* db, size_t mark);

// ---- recordsets ----------------------------------------------------------------------------------
// A static client recordset over loaded rows (the result of Execute).
[[nodiscard]] HRESULT NewRecordset(std::shared_ptr<RowStore> store, _Connection* connection, LockTypeEnum lock,
                                   const std::wstring& source, _Recordset** out);

}  // namespace ado
