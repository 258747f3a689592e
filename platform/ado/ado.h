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
#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/com/com.h"
#include "platform/com/comdef.h"
#include "platform/com/dispatch.h"

// ---- enumerations (the ADO values) ---------------------------------------------------------------
enum CursorTypeEnum : LONG {
  adOpenUnspecified = -1,
  adOpenForwardOnly = 0,
  adOpenKeyset = 1,
  adOpenDynamic = 2,
  adOpenStatic = 3
};
enum LockTypeEnum : LONG {
  adLockUnspecified = -1,
  adLockReadOnly = 1,
  adLockPessimistic = 2,
  adLockOptimistic = 3,
  adLockBatchOptimistic = 4
};
// Command types and execute options are combined with '|' in one argument: plain LONG constants.
typedef LONG CommandTypeEnum;
constexpr CommandTypeEnum adCmdUnspecified = -1;
constexpr CommandTypeEnum adCmdText = 1;
constexpr CommandTypeEnum adCmdTable = 2;
constexpr CommandTypeEnum adCmdStoredProc = 4;
constexpr CommandTypeEnum adCmdUnknown = 8;
constexpr CommandTypeEnum adCmdTableDirect = 512;
typedef LONG ExecuteOptionEnum;
constexpr ExecuteOptionEnum adOptionUnspecified = -1;
constexpr ExecuteOptionEnum adExecuteNoRecords = 0x80;
enum CursorLocationEnum : LONG { adUseNone = 1, adUseServer = 2, adUseClient = 3 };
enum ConnectModeEnum : LONG { adModeUnknown = 0, adModeRead = 1, adModeWrite = 2, adModeReadWrite = 3 };
enum ObjectStateEnum : LONG { adStateClosed = 0, adStateOpen = 1 };
enum DataTypeEnum : LONG {
  adEmpty = 0,
  adSmallInt = 2,
  adInteger = 3,
  adSingle = 4,
  adDouble = 5,
  adCurrency = 6,
  adDate = 7,
  adBSTR = 8,
  adBoolean = 11,
  adVariant = 12,
  adDecimal = 14,
  adTinyInt = 16,
  adUnsignedTinyInt = 17,
  adBigInt = 20,
  adGUID = 72,
  adBinary = 128,
  adChar = 129,
  adWChar = 130,
  adNumeric = 131,
  adDBTimeStamp = 135,
  adVarChar = 200,
  adLongVarChar = 201,
  adVarWChar = 202,
  adLongVarWChar = 203,
  adVarBinary = 204,
  adLongVarBinary = 205
};
enum FieldAttributeEnum : LONG {
  adFldUnspecified = -1,
  adFldMayDefer = 0x2,
  adFldUpdatable = 0x4,
  adFldUnknownUpdatable = 0x8,
  adFldFixed = 0x10,
  adFldIsNullable = 0x20,
  adFldMayBeNull = 0x40,
  adFldLong = 0x80,
  adFldRowID = 0x100,
  adFldKeyColumn = 0x8000
};
enum ParameterDirectionEnum : LONG {
  adParamUnknown = 0,
  adParamInput = 1,
  adParamOutput = 2,
  adParamInputOutput = 3,
  adParamReturnValue = 4
};
enum SearchDirectionEnum : LONG { adSearchBackward = -1, adSearchForward = 1 };
enum PositionEnum : LONG { adPosUnknown = -1, adPosBOF = -2, adPosEOF = -3 };
enum AffectEnum : LONG { adAffectCurrent = 1, adAffectGroup = 2, adAffectAll = 3 };
enum BookmarkEnum : LONG { adBookmarkCurrent = 0, adBookmarkFirst = 1, adBookmarkLast = 2 };
enum EditModeEnum : LONG { adEditNone = 0, adEditInProgress = 1, adEditAdd = 2, adEditDelete = 4 };

// ---- error codes ---------------------------------------------------------------------------------
constexpr HRESULT adErrInvalidArgument = HR(0x800A0BB9);      // argument of the wrong type or out of range
constexpr HRESULT adErrNoCurrentRecord = HR(0x800A0BCD);      // BOF or EOF, or the current row was deleted
constexpr HRESULT adErrIllegalOperation = HR(0x800A0C93);     // not allowed in this state
constexpr HRESULT adErrNoTransaction = HR(0x800A0CAE);        // commit or rollback without a transaction
constexpr HRESULT adErrFeatureNotAvailable = HR(0x800A0CB3);  // the recordset does not allow updating
constexpr HRESULT adErrItemNotFound = HR(0x800A0CC1);         // no such name or index in the collection
constexpr HRESULT adErrObjectInCollection = HR(0x800A0D27);   // a field or parameter of that name exists
constexpr HRESULT adErrDataConversion = HR(0x800A0D5D);       // a value of the wrong type for the field
constexpr HRESULT adErrObjectClosed = HR(0x800A0E78);         // not allowed while closed
constexpr HRESULT adErrObjectOpen = HR(0x800A0E79);           // not allowed while open
constexpr HRESULT adErrInvalidConnection = HR(0x800A0E7D);    // no open connection for the operation
constexpr HRESULT DB_E_CANTCONVERTVALUE = HR(0x80040E07);
constexpr HRESULT DB_SEC_E_PERMISSIONDENIED = HR(0x80040E09);  // a read-only database written to
constexpr HRESULT DB_E_PARAMNOTOPTIONAL = HR(0x80040E10);      // more markers than parameters
constexpr HRESULT DB_E_ERRORSINCOMMAND = HR(0x80040E14);       // SQL error, including a unique-key violation
constexpr HRESULT DB_E_ERRORSOCCURRED = HR(0x80040E21);        // a value the field cannot take
constexpr HRESULT DB_E_DELETEDROW = HR(0x80040E23);
constexpr HRESULT DB_E_INTEGRITYVIOLATION = HR(0x80040E2F);    // NOT NULL, CHECK or foreign-key violation
constexpr HRESULT DB_E_ABORTLIMITREACHED = HR(0x80040E31);     // busy: the time-out ran out
constexpr HRESULT DB_E_CONCURRENCYVIOLATION = HR(0x80040E38);  // the row to update or delete is gone
constexpr HRESULT ADO_E_OPENFAILED = HR(0x80004005);           // E_FAIL: the database file cannot be opened
constexpr HRESULT ADO_E_PARAMNOTFOUND = HR(0x80020004);        // DISP_E_PARAMNOTFOUND: an omitted argument

// ---- classes -------------------------------------------------------------------------------------
inline constexpr CLSID CLSID_AdoConnection = MakeGuid("00000514-0000-0010-8000-00AA006D2EA4");  // "ADODB.Connection"
inline constexpr CLSID CLSID_AdoCommand = MakeGuid("00000507-0000-0010-8000-00AA006D2EA4");     // "ADODB.Command"
inline constexpr CLSID CLSID_AdoRecordset = MakeGuid("00000535-0000-0010-8000-00AA006D2EA4");   // "ADODB.Recordset"
inline constexpr CLSID CLSID_AdoParameter = MakeGuid("0000050B-0000-0010-8000-00AA006D2EA4");   // "ADODB.Parameter"

// Creates a Connection, Command, Recordset or Parameter (by CLSID or ProgID "ADODB.Recordset" etc.);
// CLASS_E_CLASSNOTAVAILABLE for any other class. CoCreateInstance routes the ADO classes here.
[[nodiscard]] HRESULT AdoCreateInstance(REFCLSID clsid, REFIID iid, void** out);
[[nodiscard]] HRESULT AdoCreateInstance(const wchar_t* progId, REFIID iid, void** out);
// The CLSID of an ADO ProgID ("ADODB.Connection", "ADODB.Connection.6.0", ...); false for others.
bool AdoClassFromProgId(const wchar_t* progId, CLSID* clsid);

// ---- errors raised by the convenience layer ------------------------------------------------------
// Raises hr as a _com_error with the error information that source set for iid.
[[noreturn]] inline void AdoRaise(HRESULT hr, IUnknown* source, REFIID iid) { _com_issue_errorex(hr, source, iid); }
inline void AdoCheck(HRESULT hr, IUnknown* source, REFIID iid) {
  if (FAILED(hr)) AdoRaise(hr, source, iid);
}

// ---- smart pointer -------------------------------------------------------------------------------
template <class T>
class AdoPtr {
 public:
  AdoPtr() = default;
  AdoPtr(std::nullptr_t) {}  // NOLINT
  AdoPtr(T* p) : p_(p) {     // NOLINT: adds a reference
    if (p_) p_->AddRef();
  }
  // From another interface: queried for T (empty when it does not answer).
  template <class U, class = std::enable_if_t<!std::is_convertible_v<U*, T*>>>
  explicit AdoPtr(U* p) {
    QueryFrom(p);
  }
  AdoPtr(const AdoPtr& o) : AdoPtr(o.p_) {}
  AdoPtr(AdoPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  AdoPtr& operator=(const AdoPtr& o) {
    AdoPtr(o).Swap(*this);
    return *this;
  }
  AdoPtr& operator=(AdoPtr&& o) noexcept {
    AdoPtr(std::move(o)).Swap(*this);
    return *this;
  }
  AdoPtr& operator=(T* p) {
    AdoPtr(p).Swap(*this);
    return *this;
  }
  AdoPtr& operator=(std::nullptr_t) {
    Release();
    return *this;
  }
  ~AdoPtr() { Release(); }

  // Creates an ADO object (AdoCreateInstance) and keeps its T interface.
  HRESULT CreateInstance(REFCLSID clsid) {
    Release();
    return AdoCreateInstance(clsid, ESF_UUID_OF(T), reinterpret_cast<void**>(&p_));
  }
  HRESULT CreateInstance(const wchar_t* progId) {
    Release();
    return AdoCreateInstance(progId, ESF_UUID_OF(T), reinterpret_cast<void**>(&p_));
  }
  // Queries any interface pointer for T; null stays null (S_OK).
  HRESULT QueryFrom(IUnknown* unknown) {
    Release();
    if (!unknown) return S_OK;
    return unknown->QueryInterface(ESF_UUID_OF(T), reinterpret_cast<void**>(&p_));
  }

  void Release() {
    if (p_) {
      T* p = p_;
      p_ = nullptr;
      p->Release();
    }
  }
  void Attach(T* p) {  // takes over a reference
    Release();
    p_ = p;
  }
  T* Detach() {
    T* p = p_;
    p_ = nullptr;
    return p;
  }
  void Swap(AdoPtr& o) noexcept { std::swap(p_, o.p_); }

  T* GetInterfacePtr() const { return p_; }
  operator T*() const { return p_; }  // NOLINT
  T& operator*() const { return *Checked(); }
  T* operator->() const { return Checked(); }
  T** operator&() {  // for out-parameters: the held reference is released first
    Release();
    return &p_;
  }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* Checked() const {
    if (!p_) AdoRaise(E_POINTER, nullptr, ESF_UUID_OF(T));
    return p_;
  }
  T* p_ = nullptr;
};

// ---- interfaces ----------------------------------------------------------------------------------
struct _Connection;
struct _Command;
struct _Recordset;
struct _Parameter;
struct Parameters;
struct Field;
struct Fields;
struct Error;
struct Errors;
typedef AdoPtr<_Connection> _ConnectionPtr;
typedef AdoPtr<_Command> _CommandPtr;
typedef AdoPtr<_Recordset> _RecordsetPtr;
typedef AdoPtr<_Parameter> _ParameterPtr;
typedef AdoPtr<Parameters> ParametersPtr;
typedef AdoPtr<Field> FieldPtr;
typedef AdoPtr<Fields> FieldsPtr;
typedef AdoPtr<Error> ErrorPtr;
typedef AdoPtr<Errors> ErrorsPtr;

// Every object answers IUnknown, IDispatch (no type information), ISupportErrorInfo and its own
// interface. A failing method sets the thread's error information (its description also lands in
// the connection's Errors collection where a connection is involved).
struct Error : IDispatch {
  virtual HRESULT get_Number(LONG* value) = 0;
  virtual HRESULT get_Source(BSTR* value) = 0;
  virtual HRESULT get_Description(BSTR* value) = 0;
  virtual HRESULT get_SQLState(BSTR* value) = 0;
  virtual HRESULT get_NativeError(LONG* value) = 0;  // the SQLite extended result code

  inline LONG GetNumber();
  inline LONG GetNativeError();
  inline _bstr_t GetDescription();
};
ESF_IID(Error, "00000500-0000-0010-8000-00AA006D2EA4");

// The errors of a connection's last failed operation (cleared when the next operation starts).
struct Errors : IDispatch {
  virtual HRESULT get_Count(LONG* count) = 0;
  virtual HRESULT get_Item(VARIANT index, Error** item) = 0;  // 0-based position
  virtual HRESULT raw_Clear() = 0;

  inline LONG GetCount();
  inline ErrorPtr GetItem(const _variant_t& index);
  inline void Clear();
};
ESF_IID(Errors, "00000501-0000-0010-8000-00AA006D2EA4");

struct Field : IDispatch {
  virtual HRESULT get_ActualSize(LONG* size) = 0;  // bytes of a binary value, characters of a text
  virtual HRESULT get_Attributes(LONG* attributes) = 0;
  virtual HRESULT get_DefinedSize(LONG* size) = 0;
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT get_Type(DataTypeEnum* type) = 0;
  virtual HRESULT get_Value(VARIANT* value) = 0;  // of the current row; adErrNoCurrentRecord at BOF/EOF
  // Converted to the field's type (DB_E_ERRORSOCCURRED when it does not convert or a text is longer
  // than the defined size); begins an edit of the current row.
  virtual HRESULT put_Value(VARIANT value) = 0;
  virtual HRESULT get_OriginalValue(VARIANT* value) = 0;  // as loaded or last written
  // The first call after the row was moved to or another field changed replaces the value; further
  // calls append (bytes to a binary field, text to a text field).
  virtual HRESULT raw_AppendChunk(VARIANT data) = 0;
  virtual HRESULT raw_GetChunk(LONG length, VARIANT* data) = 0;

  inline LONG GetActualSize();
  inline LONG GetAttributes();
  inline LONG GetDefinedSize();
  inline _bstr_t GetName();
  inline DataTypeEnum GetType();
  inline _variant_t GetValue();
  inline void PutValue(const _variant_t& value);
  inline _variant_t GetOriginalValue();
  inline void AppendChunk(const _variant_t& data);
};
ESF_IID(Field, "00000569-0000-0010-8000-00AA006D2EA4");

struct Fields : IDispatch {
  virtual HRESULT get_Count(LONG* count) = 0;
  // index: a name (VT_BSTR, case-insensitive) or a 0-based position (an integer VARIANT);
  // adErrItemNotFound for neither.
  virtual HRESULT get_Item(VARIANT index, Field** field) = 0;
  // Only while the recordset is closed (the fields of a recordset without source); a name twice gives
  // adErrObjectInCollection. definedSize -1: unspecified. attributes adFldUnspecified (-1): none.
  virtual HRESULT raw_Append(BSTR name, DataTypeEnum type, LONG definedSize, LONG attributes, VARIANT value) = 0;
  virtual HRESULT raw_Delete(VARIANT index) = 0;

  inline LONG GetCount();
  inline FieldPtr GetItem(const _variant_t& index);
  inline FieldPtr GetItem(LONG index);  // by position, without a _variant_t
  inline void Append(const _bstr_t& name, DataTypeEnum type, LONG definedSize, LONG attributes);
};
ESF_IID(Fields, "00000564-0000-0010-8000-00AA006D2EA4");

struct _Parameter : IDispatch {
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT put_Name(BSTR name) = 0;
  virtual HRESULT get_Value(VARIANT* value) = 0;
  virtual HRESULT put_Value(VARIANT value) = 0;
  virtual HRESULT get_Type(DataTypeEnum* type) = 0;
  virtual HRESULT put_Type(DataTypeEnum type) = 0;
  virtual HRESULT get_Direction(ParameterDirectionEnum* direction) = 0;
  virtual HRESULT put_Direction(ParameterDirectionEnum direction) = 0;
  virtual HRESULT get_Size(LONG* size) = 0;
  virtual HRESULT put_Size(LONG size) = 0;

  inline _bstr_t GetName();
  inline _variant_t GetValue();
  inline void PutValue(const _variant_t& value);
};
ESF_IID(_Parameter, "0000050C-0000-0010-8000-00AA006D2EA4");

struct Parameters : IDispatch {
  virtual HRESULT get_Count(LONG* count) = 0;
  virtual HRESULT get_Item(VARIANT index, _Parameter** item) = 0;  // name (case-insensitive) or position
  virtual HRESULT raw_Append(IDispatch* parameter) = 0;            // a _Parameter; a name twice fails
  virtual HRESULT raw_Delete(VARIANT index) = 0;

  inline LONG GetCount();
  inline _ParameterPtr GetItem(const _variant_t& index);
  inline void Append(_Parameter* parameter);
};
ESF_IID(Parameters, "0000050D-0000-0010-8000-00AA006D2EA4");

struct _Connection : IDispatch {
  virtual HRESULT get_ConnectionString(BSTR* value) = 0;
  virtual HRESULT put_ConnectionString(BSTR value) = 0;
  virtual HRESULT get_CommandTimeout(LONG* seconds) = 0;
  virtual HRESULT put_CommandTimeout(LONG seconds) = 0;
  virtual HRESULT get_Mode(ConnectModeEnum* mode) = 0;
  virtual HRESULT put_Mode(ConnectModeEnum mode) = 0;  // before Open; adModeRead opens read-only
  virtual HRESULT get_CursorLocation(CursorLocationEnum* location) = 0;
  virtual HRESULT put_CursorLocation(CursorLocationEnum location) = 0;
  virtual HRESULT get_State(LONG* state) = 0;
  virtual HRESULT get_Errors(Errors** errors) = 0;
  // A null or empty connection string takes the ConnectionString property.
  virtual HRESULT raw_Open(BSTR connectionString, BSTR userId, BSTR password, LONG options) = 0;
  virtual HRESULT raw_Close() = 0;  // an open transaction is rolled back
  // Runs the text (statements separated by ';' run in order). recordsAffected may be null. The
  // recordset (of the last statement that gives columns) is a static read-only client recordset, a
  // closed one when no statement gives columns; none with adExecuteNoRecords or when rs is null.
  virtual HRESULT raw_Execute(BSTR commandText, VARIANT* recordsAffected, LONG options, _Recordset** rs) = 0;
  // Answers the level of the transaction begun: 1 for the outermost; inner levels are savepoints.
  virtual HRESULT raw_BeginTrans(LONG* level) = 0;
  virtual HRESULT raw_CommitTrans() = 0;    // adErrNoTransaction outside a transaction
  virtual HRESULT raw_RollbackTrans() = 0;  // adErrNoTransaction outside a transaction
  // Beyond ADO: the number of this connection (the value of @@SPID in its statements), unique in the
  // process, and the current transaction level (0 outside a transaction).
  virtual HRESULT get_Spid(LONG* spid) = 0;
  virtual HRESULT get_TransactionLevel(LONG* level) = 0;

  inline void Open(const _bstr_t& connectionString);
  inline void Close();
  inline _RecordsetPtr Execute(const _bstr_t& commandText, VARIANT* recordsAffected = nullptr,
                               LONG options = adCmdText);
  inline LONG BeginTrans();
  inline void CommitTrans();
  inline void RollbackTrans();
  inline ErrorsPtr GetErrors();
  inline LONG GetState();
};
ESF_IID(_Connection, "00000550-0000-0010-8000-00AA006D2EA4");

struct _Command : IDispatch {
  virtual HRESULT get_ActiveConnection(_Connection** connection) = 0;
  virtual HRESULT putref_ActiveConnection(_Connection* connection) = 0;  // null detaches
  virtual HRESULT get_CommandText(BSTR* text) = 0;
  virtual HRESULT put_CommandText(BSTR text) = 0;  // SQL, or the procedure's name
  virtual HRESULT get_CommandTimeout(LONG* seconds) = 0;
  virtual HRESULT put_CommandTimeout(LONG seconds) = 0;
  virtual HRESULT get_CommandType(CommandTypeEnum* type) = 0;
  virtual HRESULT put_CommandType(CommandTypeEnum type) = 0;  // adCmdText, adCmdStoredProc
  virtual HRESULT get_Parameters(Parameters** parameters) = 0;
  virtual HRESULT raw_CreateParameter(BSTR name, DataTypeEnum type, ParameterDirectionEnum direction, LONG size,
                                      VARIANT value, _Parameter** parameter) = 0;
  // Text commands: the parameters bind the '?' markers in order (values are bound, never pasted into
  // the text); "SELECT ?=expr ..." assigns the expression of the (last) row to the first parameter,
  // which is VT_NULL when no row is found. Stored procedures: the registered function runs.
  // recordsAffected may be null; the recordset is a static read-only client recordset (closed when the
  // text gives no columns; none with adExecuteNoRecords or when rs is null). parameters: must be
  // missing (VT_EMPTY / vtMissing) or null.
  virtual HRESULT raw_Execute(VARIANT* recordsAffected, VARIANT* parameters, LONG options, _Recordset** rs) = 0;

  inline void PutRefActiveConnection(_Connection* connection);
  inline _ConnectionPtr GetActiveConnection();
  inline void PutCommandText(const _bstr_t& text);
  inline _bstr_t GetCommandText();
  inline void PutCommandType(CommandTypeEnum type);
  inline ParametersPtr GetParameters();
  inline _ParameterPtr CreateParameter(const _bstr_t& name, DataTypeEnum type, ParameterDirectionEnum direction,
                                       LONG size, const _variant_t& value = vtMissing);
  inline _RecordsetPtr Execute(VARIANT* recordsAffected, VARIANT* parameters, LONG options);
};
ESF_IID(_Command, "0000054E-0000-0010-8000-00AA006D2EA4");

struct _Recordset : IDispatch {
  // Position: 1-based row number in the current (filtered, sorted) view, or adPosBOF / adPosEOF /
  // adPosUnknown (closed, or on a row just deleted).
  virtual HRESULT get_AbsolutePosition(LONG* position) = 0;
  virtual HRESULT put_AbsolutePosition(LONG position) = 0;
  virtual HRESULT get_ActiveConnection(_Connection** connection) = 0;
  virtual HRESULT putref_ActiveConnection(_Connection* connection) = 0;  // null detaches
  virtual HRESULT get_BOF(VARIANT_BOOL* bof) = 0;
  virtual HRESULT get_EOF(VARIANT_BOOL* eof) = 0;
  virtual HRESULT get_Bookmark(VARIANT* bookmark) = 0;  // VT_R8, valid in clones too
  virtual HRESULT put_Bookmark(VARIANT bookmark) = 0;
  virtual HRESULT get_CursorLocation(CursorLocationEnum* location) = 0;
  virtual HRESULT put_CursorLocation(CursorLocationEnum location) = 0;
  virtual HRESULT get_CursorType(CursorTypeEnum* type) = 0;
  virtual HRESULT put_CursorType(CursorTypeEnum type) = 0;
  virtual HRESULT get_LockType(LockTypeEnum* type) = 0;
  virtual HRESULT put_LockType(LockTypeEnum type) = 0;
  virtual HRESULT get_EditMode(EditModeEnum* mode) = 0;
  virtual HRESULT get_Fields(Fields** fields) = 0;
  // Criterion text: comparisons (= <> < > <= >= LIKE) of a field name with a number, a 'quoted' text
  // ('' inside; LIKE with * or % at the ends), a #date# or NULL, joined by AND / OR with parentheses.
  // The empty text or adFilterNone (0) clears. Hides the other rows from navigation, RecordCount and
  // Find (rows added later stay visible until the filter is set again); moves to the first row.
  virtual HRESULT get_Filter(VARIANT* filter) = 0;
  virtual HRESULT put_Filter(VARIANT filter) = 0;
  // "Field [ASC|DESC][, Field2 ...]"; empty restores the natural order; moves to the first row.
  virtual HRESULT get_Sort(BSTR* sort) = 0;
  virtual HRESULT put_Sort(BSTR sort) = 0;
  virtual HRESULT get_RecordCount(LONG* count) = 0;  // rows visible through the filter
  virtual HRESULT get_Source(BSTR* source) = 0;
  virtual HRESULT get_State(LONG* state) = 0;
  // source: SQL text (VT_BSTR), a _Command (VT_DISPATCH / VT_UNKNOWN, run with its parameters and
  // connection), or missing (a recordset of the appended fields, without rows). connection: a
  // _Connection (VT_DISPATCH / VT_UNKNOWN), or missing for the ActiveConnection set before.
  // Rows are loaded into memory (a client cursor) whatever the cursor type. Lock type unspecified:
  // read-only for a query, batch-optimistic for a recordset without source.
  virtual HRESULT raw_Open(VARIANT source, VARIANT connection, CursorTypeEnum cursorType, LockTypeEnum lockType,
                           LONG options) = 0;
  virtual HRESULT raw_Close() = 0;
  virtual HRESULT raw_Requery(LONG options) = 0;
  // fields/values: missing, or one field (name or position) and its value.
  virtual HRESULT raw_AddNew(VARIANT fields, VARIANT values) = 0;
  // Ends the edit of the current row (a move does it too). A query's recordset, connected, with
  // adLockOptimistic / adLockPessimistic: the row is written to the query's one table at once (E_FAIL
  // when the query has no one table); otherwise the change waits for UpdateBatch.
  virtual HRESULT raw_Update(VARIANT fields, VARIANT values) = 0;
  virtual HRESULT raw_CancelUpdate() = 0;
  // Writes the added, changed and deleted rows to the source table (by its primary key, or by all
  // original values when it has none) in one transaction of the active connection (a savepoint when
  // the caller's transaction is open). A failure writes nothing and leaves the rows pending.
  virtual HRESULT raw_UpdateBatch(AffectEnum affect) = 0;
  virtual HRESULT raw_CancelBatch(AffectEnum affect) = 0;
  // adAffectCurrent. The deleted row stays current (no field access) until the next move.
  virtual HRESULT raw_Delete(AffectEnum affect) = 0;
  virtual HRESULT raw_Move(LONG numRecords, VARIANT start) = 0;
  virtual HRESULT raw_MoveFirst() = 0;
  virtual HRESULT raw_MoveLast() = 0;
  virtual HRESULT raw_MoveNext() = 0;      // adErrNoCurrentRecord at EOF
  virtual HRESULT raw_MovePrevious() = 0;  // adErrNoCurrentRecord at BOF
  // Searches from the current row (skipRecords 0 includes it) forward or backward, or from the row of
  // the start bookmark; no match leaves the recordset at EOF (forward) or BOF (backward).
  virtual HRESULT raw_Find(BSTR criteria, LONG skipRecords, SearchDirectionEnum direction, VARIANT start) = 0;
  // A second cursor over the same rows (no filter, no sort, on the first row); changes through either
  // are seen by both, deleted rows by neither. lockType unspecified: the original's.
  virtual HRESULT raw_Clone(LockTypeEnum lockType, _Recordset** clone) = 0;

  inline void Open(const _variant_t& source, const _variant_t& connection, CursorTypeEnum cursorType,
                   LockTypeEnum lockType, LONG options);
  inline void Close();
  inline void Requery();
  inline LONG GetState();
  inline VARIANT_BOOL GetBOF();
  inline VARIANT_BOOL GetadoEOF();
  inline LONG GetRecordCount();
  inline LONG GetAbsolutePosition();
  inline void PutAbsolutePosition(LONG position);
  inline _variant_t GetBookmark();
  inline void PutBookmark(const _variant_t& bookmark);
  inline FieldsPtr GetFields();
  inline _variant_t GetCollect(const _variant_t& index);  // Fields.Item(index).Value
  inline void PutCollect(const _variant_t& index, const _variant_t& value);
  inline void PutCursorLocation(CursorLocationEnum location);
  inline void PutRefActiveConnection(_Connection* connection);
  inline _ConnectionPtr GetActiveConnection();
  inline void PutFilter(const _variant_t& criteria);
  inline _variant_t GetFilter();
  inline void PutSort(const _bstr_t& sort);
  inline _bstr_t GetSort();
  inline LockTypeEnum GetLockType();
  inline EditModeEnum GetEditMode();
  inline void AddNew(const _variant_t& fields = vtMissing, const _variant_t& values = vtMissing);
  inline void Update(const _variant_t& fields = vtMissing, const _variant_t& values = vtMissing);
  inline void CancelUpdate();
  inline void UpdateBatch(AffectEnum affect = adAffectAll);
  inline void CancelBatch(AffectEnum affect = adAffectAll);
  inline void Delete(AffectEnum affect = adAffectCurrent);
  inline void Move(LONG numRecords, const _variant_t& start = vtMissing);
  inline void MoveFirst();
  inline void MoveLast();
  inline void MoveNext();
  inline void MovePrevious();
  inline void Find(const _bstr_t& criteria, LONG skipRecords = 0, SearchDirectionEnum direction = adSearchForward,
                   const _variant_t& start = vtMissing);
  inline _RecordsetPtr Clone(LockTypeEnum lockType = adLockUnspecified);
};
ESF_IID(_Recordset, "00000556-0000-0010-8000-00AA006D2EA4");

// ---- stored procedures ---------------------------------------------------------------------------
// A stored procedure runs on the calling command's connection with its parameters (addressed by their
// @-names); it may set output parameters and hand back a recordset (leave *result null for none).
// A failure HRESULT is the command's failure; the procedure may set error information
// (ComSetErrorInfo) for a description.
using AdoProcedure = std::function<HRESULT(_Connection* connection, Parameters* parameters, _Recordset** result)>;
// Registers (or replaces) a procedure for every connection of the process; names are case-insensitive.
void RegisterAdoProcedure(const std::wstring& name, AdoProcedure procedure);
void UnregisterAdoProcedure(const std::wstring& name);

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
// Reads the row's value a piece at a time, in order: use(data, size, total) for each (once with no bytes
// for an empty value), which answers false to stop. S_FALSE, use never called, when the row has no value;
// DISP_E_TYPEMISMATCH when it is not bytes.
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
// statement is interrupted once it has run past milliseconds; a result is stopped past rows rows or
// past bytes bytes of values, and no single value may grow longer than bytes. A query so stopped fails
// with DB_E_ABORTLIMITREACHED and nothing is loaded.
struct AdoQueryLimits {
  unsigned milliseconds = 0;
  size_t rows = 0;
  size_t bytes = 0;
};
enum class AdoLimitMet { none, time, rows, bytes };
// Sets the bounds of an open connection of this library (E_POINTER for any other).
[[nodiscard]] HRESULT AdoSetQueryLimits(_Connection* connection, const AdoQueryLimits& limits);
// The bound that stopped the last query run on the connection; none when it was not stopped.
AdoLimitMet AdoLastLimitMet(_Connection* connection);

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

// ---- inline convenience layer --------------------------------------------------------------------
#define ADO_CHECK(call, Iface) AdoCheck((call), this, ESF_UUID_OF(Iface))

inline LONG Error::GetNumber() {
  LONG v = 0;
  ADO_CHECK(get_Number(&v), Error);
  return v;
}
inline LONG Error::GetNativeError() {
  LONG v = 0;
  ADO_CHECK(get_NativeError(&v), Error);
  return v;
}
inline _bstr_t Error::GetDescription() {
  BSTR b = nullptr;
  ADO_CHECK(get_Description(&b), Error);
  return _bstr_t(b, false);
}

inline LONG Errors::GetCount() {
  LONG v = 0;
  ADO_CHECK(get_Count(&v), Errors);
  return v;
}
inline ErrorPtr Errors::GetItem(const _variant_t& index) {
  ErrorPtr p;
  ADO_CHECK(get_Item(index, &p), Errors);
  return p;
}
inline void Errors::Clear() { ADO_CHECK(raw_Clear(), Errors); }

inline LONG Field::GetActualSize() {
  LONG v = 0;
  ADO_CHECK(get_ActualSize(&v), Field);
  return v;
}
inline LONG Field::GetAttributes() {
  LONG v = 0;
  ADO_CHECK(get_Attributes(&v), Field);
  return v;
}
inline LONG Field::GetDefinedSize() {
  LONG v = 0;
  ADO_CHECK(get_DefinedSize(&v), Field);
  return v;
}
inline _bstr_t Field::GetName() {
  BSTR b = nullptr;
  ADO_CHECK(get_Name(&b), Field);
  return _bstr_t(b, false);
}
inline DataTypeEnum Field::GetType() {
  DataTypeEnum v = adEmpty;
  ADO_CHECK(get_Type(&v), Field);
  return v;
}
inline _variant_t Field::GetValue() {
  _variant_t v;
  ADO_CHECK(get_Value(&v), Field);
  return v;
}
inline void Field::PutValue(const _variant_t& value) { ADO_CHECK(put_Value(value), Field); }
inline _variant_t Field::GetOriginalValue() {
  _variant_t v;
  ADO_CHECK(get_OriginalValue(&v), Field);
  return v;
}
inline void Field::AppendChunk(const _variant_t& data) { ADO_CHECK(raw_AppendChunk(data), Field); }

inline LONG Fields::GetCount() {
  LONG v = 0;
  ADO_CHECK(get_Count(&v), Fields);
  return v;
}
inline FieldPtr Fields::GetItem(const _variant_t& index) {
  FieldPtr p;
  ADO_CHECK(get_Item(index, &p), Fields);
  return p;
}
inline FieldPtr Fields::GetItem(LONG index) {
  VARIANT i;
  i.vt = VT_I4;
  i.lVal = index;
  FieldPtr p;
  ADO_CHECK(get_Item(i, &p), Fields);
  return p;
}
inline void Fields::Append(const _bstr_t& name, DataTypeEnum type, LONG definedSize, LONG attributes) {
  ADO_CHECK(raw_Append(name.copy(false), type, definedSize, attributes, vtMissing), Fields);
}

inline _bstr_t _Parameter::GetName() {
  BSTR b = nullptr;
  ADO_CHECK(get_Name(&b), _Parameter);
  return _bstr_t(b, false);
}
inline _variant_t _Parameter::GetValue() {
  _variant_t v;
  ADO_CHECK(get_Value(&v), _Parameter);
  return v;
}
inline void _Parameter::PutValue(const _variant_t& value) { ADO_CHECK(put_Value(value), _Parameter); }

inline LONG Parameters::GetCount() {
  LONG v = 0;
  ADO_CHECK(get_Count(&v), Parameters);
  return v;
}
inline _ParameterPtr Parameters::GetItem(const _variant_t& index) {
  _ParameterPtr p;
  ADO_CHECK(get_Item(index, &p), Parameters);
  return p;
}
inline void Parameters::Append(_Parameter* parameter) { ADO_CHECK(raw_Append(parameter), Parameters); }

inline void _Connection::Open(const _bstr_t& connectionString) {
  ADO_CHECK(raw_Open(connectionString.copy(false), nullptr, nullptr, -1), _Connection);
}
inline void _Connection::Close() { ADO_CHECK(raw_Close(), _Connection); }
inline _RecordsetPtr _Connection::Execute(const _bstr_t& commandText, VARIANT* recordsAffected, LONG options) {
  _RecordsetPtr rs;
  ADO_CHECK(raw_Execute(commandText.copy(false), recordsAffected, options, &rs), _Connection);
  return rs;
}
inline LONG _Connection::BeginTrans() {
  LONG v = 0;
  ADO_CHECK(raw_BeginTrans(&v), _Connection);
  return v;
}
inline void _Connection::CommitTrans() { ADO_CHECK(raw_CommitTrans(), _Connection); }
inline void _Connection::RollbackTrans() { ADO_CHECK(raw_RollbackTrans(), _Connection); }
inline ErrorsPtr _Connection::GetErrors() {
  ErrorsPtr p;
  ADO_CHECK(get_Errors(&p), _Connection);
  return p;
}
inline LONG _Connection::GetState() {
  LONG v = 0;
  ADO_CHECK(get_State(&v), _Connection);
  return v;
}

inline void _Command::PutRefActiveConnection(_Connection* connection) {
  ADO_CHECK(putref_ActiveConnection(connection), _Command);
}
inline _ConnectionPtr _Command::GetActiveConnection() {
  _ConnectionPtr p;
  ADO_CHECK(get_ActiveConnection(&p), _Command);
  return p;
}
inline void _Command::PutCommandText(const _bstr_t& text) { ADO_CHECK(put_CommandText(text.copy(false)), _Command); }
inline _bstr_t _Command::GetCommandText() {
  BSTR b = nullptr;
  ADO_CHECK(get_CommandText(&b), _Command);
  return _bstr_t(b, false);
}
inline void _Command::PutCommandType(CommandTypeEnum type) { ADO_CHECK(put_CommandType(type), _Command); }
inline ParametersPtr _Command::GetParameters() {
  ParametersPtr p;
  ADO_CHECK(get_Parameters(&p), _Command);
  return p;
}
inline _ParameterPtr _Command::CreateParameter(const _bstr_t& name, DataTypeEnum type, ParameterDirectionEnum direction,
                                               LONG size, const _variant_t& value) {
  _ParameterPtr p;
  ADO_CHECK(raw_CreateParameter(name.copy(false), type, direction, size, value, &p), _Command);
  return p;
}
inline _RecordsetPtr _Command::Execute(VARIANT* recordsAffected, VARIANT* parameters, LONG options) {
  _RecordsetPtr rs;
  ADO_CHECK(raw_Execute(recordsAffected, parameters, options, &rs), _Command);
  return rs;
}

inline void _Recordset::Open(const _variant_t& source, const _variant_t& connection, CursorTypeEnum cursorType,
                             LockTypeEnum lockType, LONG options) {
  ADO_CHECK(raw_Open(source, connection, cursorType, lockType, options), _Recordset);
}
inline void _Recordset::Close() { ADO_CHECK(raw_Close(), _Recordset); }
inline void _Recordset::Requery() { ADO_CHECK(raw_Requery(-1), _Recordset); }
inline LONG _Recordset::GetState() {
  LONG v = 0;
  ADO_CHECK(get_State(&v), _Recordset);
  return v;
}
inline VARIANT_BOOL _Recordset::GetBOF() {
  VARIANT_BOOL v = 0;
  ADO_CHECK(get_BOF(&v), _Recordset);
  return v;
}
inline VARIANT_BOOL _Recordset::GetadoEOF() {
  VARIANT_BOOL v = 0;
  ADO_CHECK(get_EOF(&v), _Recordset);
  return v;
}
inline LONG _Recordset::GetRecordCount() {
  LONG v = 0;
  ADO_CHECK(get_RecordCount(&v), _Recordset);
  return v;
}
inline LONG _Recordset::GetAbsolutePosition() {
  LONG v = 0;
  ADO_CHECK(get_AbsolutePosition(&v), _Recordset);
  return v;
}
inline void _Recordset::PutAbsolutePosition(LONG position) { ADO_CHECK(put_AbsolutePosition(position), _Recordset); }
inline _variant_t _Recordset::GetBookmark() {
  _variant_t v;
  ADO_CHECK(get_Bookmark(&v), _Recordset);
  return v;
}
inline void _Recordset::PutBookmark(const _variant_t& bookmark) { ADO_CHECK(put_Bookmark(bookmark), _Recordset); }
inline FieldsPtr _Recordset::GetFields() {
  FieldsPtr p;
  ADO_CHECK(get_Fields(&p), _Recordset);
  return p;
}
inline _variant_t _Recordset::GetCollect(const _variant_t& index) { return GetFields()->GetItem(index)->GetValue(); }
inline void _Recordset::PutCollect(const _variant_t& index, const _variant_t& value) {
  GetFields()->GetItem(index)->PutValue(value);
}
inline void _Recordset::PutCursorLocation(CursorLocationEnum location) {
  ADO_CHECK(put_CursorLocation(location), _Recordset);
}
inline void _Recordset::PutRefActiveConnection(_Connection* connection) {
  ADO_CHECK(putref_ActiveConnection(connection), _Recordset);
}
inline _ConnectionPtr _Recordset::GetActiveConnection() {
  _ConnectionPtr p;
  ADO_CHECK(get_ActiveConnection(&p), _Recordset);
  return p;
}
inline void _Recordset::PutFilter(const _variant_t& criteria) { ADO_CHECK(put_Filter(criteria), _Recordset); }
inline _variant_t _Recordset::GetFilter() {
  _variant_t v;
  ADO_CHECK(get_Filter(&v), _Recordset);
  return v;
}
inline void _Recordset::PutSort(const _bstr_t& sort) { ADO_CHECK(put_Sort(sort.copy(false)), _Recordset); }
inline _bstr_t _Recordset::GetSort() {
  BSTR b = nullptr;
  ADO_CHECK(get_Sort(&b), _Recordset);
  return _bstr_t(b, false);
}
inline LockTypeEnum _Recordset::GetLockType() {
  LockTypeEnum v = adLockUnspecified;
  ADO_CHECK(get_LockType(&v), _Recordset);
  return v;
}
inline EditModeEnum _Recordset::GetEditMode() {
  EditModeEnum v = adEditNone;
  ADO_CHECK(get_EditMode(&v), _Recordset);
  return v;
}
inline void _Recordset::AddNew(const _variant_t& fields, const _variant_t& values) {
  ADO_CHECK(raw_AddNew(fields, values), _Recordset);
}
inline void _Recordset::Update(const _variant_t& fields, const _variant_t& values) {
  ADO_CHECK(raw_Update(fields, values), _Recordset);
}
inline void _Recordset::CancelUpdate() { ADO_CHECK(raw_CancelUpdate(), _Recordset); }
inline void _Recordset::UpdateBatch(AffectEnum affect) { ADO_CHECK(raw_UpdateBatch(affect), _Recordset); }
inline void _Recordset::CancelBatch(AffectEnum affect) { ADO_CHECK(raw_CancelBatch(affect), _Recordset); }
inline void _Recordset::Delete(AffectEnum affect) { ADO_CHECK(raw_Delete(affect), _Recordset); }
inline void _Recordset::Move(LONG numRecords, const _variant_t& start) {
  ADO_CHECK(raw_Move(numRecords, start), _Recordset);
}
inline void _Recordset::MoveFirst() { ADO_CHECK(raw_MoveFirst(), _Recordset); }
inline void _Recordset::MoveLast() { ADO_CHECK(raw_MoveLast(), _Recordset); }
inline void _Recordset::MoveNext() { ADO_CHECK(raw_MoveNext(), _Recordset); }
inline void _Recordset::MovePrevious() { ADO_CHECK(raw_MovePrevious(), _Recordset); }
inline void _Recordset::Find(const _bstr_t& criteria, LONG skipRecords, SearchDirectionEnum direction,
                             const _variant_t& start) {
  ADO_CHECK(raw_Find(criteria.copy(false), skipRecords, direction, start), _Recordset);
}
inline _RecordsetPtr _Recordset::Clone(LockTypeEnum lockType) {
  _RecordsetPtr p;
  ADO_CHECK(raw_Clone(lockType, &p), _Recordset);
  return p;
}

#undef ADO_CHECK
