// The ADO interfaces: Connection, Command, Parameter, Recordset, Field and Error, with their
// collections.
#pragma once

#include "platform/ado/ado_enums.h"
#include "platform/ado/ado_ptr.h"
#include "platform/com/com.h"
#include "platform/com/comdef.h"
#include "platform/com/dispatch.h"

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
  [[nodiscard]] virtual HRESULT get_Number(LONG* value) = 0;
  [[nodiscard]] virtual HRESULT get_Source(BSTR* value) = 0;
  [[nodiscard]] virtual HRESULT get_Description(BSTR* value) = 0;
  [[nodiscard]] virtual HRESULT get_SQLState(BSTR* value) = 0;
  [[nodiscard]] virtual HRESULT get_NativeError(LONG* value) = 0;  // the SQLite extended result code

  inline LONG GetNumber();
  inline LONG GetNativeError();
  inline _bstr_t GetDescription();
};
ESF_IID(Error, "00000500-0000-0010-8000-00AA006D2EA4");

// The errors of a connection's last failed operation (cleared when the next operation starts).
struct Errors : IDispatch {
  [[nodiscard]] virtual HRESULT get_Count(LONG* count) = 0;
  [[nodiscard]] virtual HRESULT get_Item(VARIANT index, Error** item) = 0;  // 0-based position
  [[nodiscard]] virtual HRESULT raw_Clear() = 0;

  inline LONG GetCount();
  inline ErrorPtr GetItem(const _variant_t& index);
  inline void Clear();
};
ESF_IID(Errors, "00000501-0000-0010-8000-00AA006D2EA4");

struct Field : IDispatch {
  [[nodiscard]] virtual HRESULT get_ActualSize(LONG* size) = 0;  // bytes of a binary value, characters of a text
  [[nodiscard]] virtual HRESULT get_Attributes(LONG* attributes) = 0;
  [[nodiscard]] virtual HRESULT get_DefinedSize(LONG* size) = 0;
  [[nodiscard]] virtual HRESULT get_Name(BSTR* name) = 0;
  [[nodiscard]] virtual HRESULT get_Type(DataTypeEnum* type) = 0;
  [[nodiscard]] virtual HRESULT get_Value(VARIANT* value) = 0;  // of the current row; adErrNoCurrentRecord at BOF/EOF
  // Converted to the field's type (DB_E_ERRORSOCCURRED when it does not convert or a text is longer
  // than the defined size); begins an edit of the current row.
  [[nodiscard]] virtual HRESULT put_Value(VARIANT value) = 0;
  [[nodiscard]] virtual HRESULT get_OriginalValue(VARIANT* value) = 0;  // as loaded or last written
  // The first call after the row was moved to or another field changed replaces the value; further
  // calls append (bytes to a binary field, text to a text field).
  [[nodiscard]] virtual HRESULT raw_AppendChunk(VARIANT data) = 0;
  [[nodiscard]] virtual HRESULT raw_GetChunk(LONG length, VARIANT* data) = 0;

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
  [[nodiscard]] virtual HRESULT get_Count(LONG* count) = 0;
  // index: a name (VT_BSTR, case-insensitive) or a 0-based position (an integer VARIANT);
  // adErrItemNotFound for neither.
  [[nodiscard]] virtual HRESULT get_Item(VARIANT index, Field** field) = 0;
  // Only while the recordset is closed (the fields of a recordset without source); a name twice gives
  // adErrObjectInCollection. definedSize -1: unspecified. attributes adFldUnspecified (-1): none.
  [[nodiscard]] virtual HRESULT raw_Append(BSTR name, DataTypeEnum type, LONG definedSize, LONG attributes,
                                           VARIANT value) = 0;
  [[nodiscard]] virtual HRESULT raw_Delete(VARIANT index) = 0;

  inline LONG GetCount();
  inline FieldPtr GetItem(const _variant_t& index);
  inline FieldPtr GetItem(LONG index);  // by position, without a _variant_t
  inline void Append(const _bstr_t& name, DataTypeEnum type, LONG definedSize, LONG attributes);
};
ESF_IID(Fields, "00000564-0000-0010-8000-00AA006D2EA4");

struct _Parameter : IDispatch {
  [[nodiscard]] virtual HRESULT get_Name(BSTR* name) = 0;
  [[nodiscard]] virtual HRESULT put_Name(BSTR name) = 0;
  [[nodiscard]] virtual HRESULT get_Value(VARIANT* value) = 0;
  [[nodiscard]] virtual HRESULT put_Value(VARIANT value) = 0;
  [[nodiscard]] virtual HRESULT get_Type(DataTypeEnum* type) = 0;
  [[nodiscard]] virtual HRESULT put_Type(DataTypeEnum type) = 0;
  [[nodiscard]] virtual HRESULT get_Direction(ParameterDirectionEnum* direction) = 0;
  [[nodiscard]] virtual HRESULT put_Direction(ParameterDirectionEnum direction) = 0;
  [[nodiscard]] virtual HRESULT get_Size(LONG* size) = 0;
  [[nodiscard]] virtual HRESULT put_Size(LONG size) = 0;

  inline _bstr_t GetName();
  inline _variant_t GetValue();
  inline void PutValue(const _variant_t& value);
};
ESF_IID(_Parameter, "0000050C-0000-0010-8000-00AA006D2EA4");

struct Parameters : IDispatch {
  [[nodiscard]] virtual HRESULT get_Count(LONG* count) = 0;
  [[nodiscard]] virtual HRESULT get_Item(VARIANT index, _Parameter** item) = 0;  // name (case-insensitive) or position
  [[nodiscard]] virtual HRESULT raw_Append(IDispatch* parameter) = 0;            // a _Parameter; a name twice fails
  [[nodiscard]] virtual HRESULT raw_Delete(VARIANT index) = 0;

  inline LONG GetCount();
  inline _ParameterPtr GetItem(const _variant_t& index);
  inline void Append(_Parameter* parameter);
};
ESF_IID(Parameters, "0000050D-0000-0010-8000-00AA006D2EA4");

struct _Connection : IDispatch {
  [[nodiscard]] virtual HRESULT get_ConnectionString(BSTR* value) = 0;
  [[nodiscard]] virtual HRESULT put_ConnectionString(BSTR value) = 0;
  [[nodiscard]] virtual HRESULT get_CommandTimeout(LONG* seconds) = 0;
  [[nodiscard]] virtual HRESULT put_CommandTimeout(LONG seconds) = 0;
  [[nodiscard]] virtual HRESULT get_Mode(ConnectModeEnum* mode) = 0;
  [[nodiscard]] virtual HRESULT put_Mode(ConnectModeEnum mode) = 0;  // before Open; adModeRead opens read-only
  [[nodiscard]] virtual HRESULT get_CursorLocation(CursorLocationEnum* location) = 0;
  [[nodiscard]] virtual HRESULT put_CursorLocation(CursorLocationEnum location) = 0;
  [[nodiscard]] virtual HRESULT get_State(LONG* state) = 0;
  [[nodiscard]] virtual HRESULT get_Errors(Errors** errors) = 0;
  // A null or empty connection string takes the ConnectionString property.
  [[nodiscard]] virtual HRESULT raw_Open(BSTR connectionString, BSTR userId, BSTR password, LONG options) = 0;
  [[nodiscard]] virtual HRESULT raw_Close() = 0;  // an open transaction is rolled back
  // Runs the text (statements separated by ';' run in order). recordsAffected may be null. The
  // recordset (of the last statement that gives columns) is a static read-only client recordset, a
  // closed one when no statement gives columns; none with adExecuteNoRecords or when rs is null.
  [[nodiscard]] virtual HRESULT raw_Execute(BSTR commandText, VARIANT* recordsAffected, LONG options,
                                            _Recordset** rs) = 0;
  // Answers the level of the transaction begun: 1 for the outermost; inner levels are savepoints.
  [[nodiscard]] virtual HRESULT raw_BeginTrans(LONG* level) = 0;
  [[nodiscard]] virtual HRESULT raw_CommitTrans() = 0;    // adErrNoTransaction outside a transaction
  [[nodiscard]] virtual HRESULT raw_RollbackTrans() = 0;  // adErrNoTransaction outside a transaction
  // Beyond ADO: the number of this connection (the value of @@SPID in its statements), unique in the
  // process, and the current transaction level (0 outside a transaction).
  [[nodiscard]] virtual HRESULT get_Spid(LONG* spid) = 0;
  [[nodiscard]] virtual HRESULT get_TransactionLevel(LONG* level) = 0;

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
  [[nodiscard]] virtual HRESULT get_ActiveConnection(_Connection** connection) = 0;
  [[nodiscard]] virtual HRESULT putref_ActiveConnection(_Connection* connection) = 0;  // null detaches
  [[nodiscard]] virtual HRESULT get_CommandText(BSTR* text) = 0;
  [[nodiscard]] virtual HRESULT put_CommandText(BSTR text) = 0;  // SQL, or the procedure's name
  [[nodiscard]] virtual HRESULT get_CommandTimeout(LONG* seconds) = 0;
  [[nodiscard]] virtual HRESULT put_CommandTimeout(LONG seconds) = 0;
  [[nodiscard]] virtual HRESULT get_CommandType(CommandTypeEnum* type) = 0;
  [[nodiscard]] virtual HRESULT put_CommandType(CommandTypeEnum type) = 0;  // adCmdText, adCmdStoredProc
  [[nodiscard]] virtual HRESULT get_Parameters(Parameters** parameters) = 0;
  [[nodiscard]] virtual HRESULT raw_CreateParameter(BSTR name, DataTypeEnum type, ParameterDirectionEnum direction,
                                                    LONG size, VARIANT value, _Parameter** parameter) = 0;
  // Text commands: the parameters bind the '?' markers in order (values are bound, never pasted into
  // the text); "SELECT ?=expr ..." assigns the expression of the (last) row to the first parameter,
  // which is VT_NULL when no row is found. Stored procedures: the registered function runs.
  // recordsAffected may be null; the recordset is a static read-only client recordset (closed when the
  // text gives no columns; none with adExecuteNoRecords or when rs is null). parameters: must be
  // missing (VT_EMPTY / vtMissing) or null.
  [[nodiscard]] virtual HRESULT raw_Execute(VARIANT* recordsAffected, VARIANT* parameters, LONG options,
                                            _Recordset** rs) = 0;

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
  [[nodiscard]] virtual HRESULT get_AbsolutePosition(LONG* position) = 0;
  [[nodiscard]] virtual HRESULT put_AbsolutePosition(LONG position) = 0;
  [[nodiscard]] virtual HRESULT get_ActiveConnection(_Connection** connection) = 0;
  [[nodiscard]] virtual HRESULT putref_ActiveConnection(_Connection* connection) = 0;  // null detaches
  [[nodiscard]] virtual HRESULT get_BOF(VARIANT_BOOL* bof) = 0;
  [[nodiscard]] virtual HRESULT get_EOF(VARIANT_BOOL* eof) = 0;
  [[nodiscard]] virtual HRESULT get_Bookmark(VARIANT* bookmark) = 0;  // VT_R8, valid in clones too
  [[nodiscard]] virtual HRESULT put_Bookmark(VARIANT bookmark) = 0;
  [[nodiscard]] virtual HRESULT get_CursorLocation(CursorLocationEnum* location) = 0;
  [[nodiscard]] virtual HRESULT put_CursorLocation(CursorLocationEnum location) = 0;
  [[nodiscard]] virtual HRESULT get_CursorType(CursorTypeEnum* type) = 0;
  [[nodiscard]] virtual HRESULT put_CursorType(CursorTypeEnum type) = 0;
  [[nodiscard]] virtual HRESULT get_LockType(LockTypeEnum* type) = 0;
  [[nodiscard]] virtual HRESULT put_LockType(LockTypeEnum type) = 0;
  [[nodiscard]] virtual HRESULT get_EditMode(EditModeEnum* mode) = 0;
  [[nodiscard]] virtual HRESULT get_Fields(Fields** fields) = 0;
  // Criterion text: comparisons (= <> < > <= >= LIKE) of a field name with a number, a 'quoted' text
  // ('' inside; LIKE with * or % at the ends), a #date# or NULL, joined by AND / OR with parentheses.
  // The empty text or adFilterNone (0) clears. Hides the other rows from navigation, RecordCount and
  // Find (rows added later stay visible until the filter is set again); moves to the first row.
  [[nodiscard]] virtual HRESULT get_Filter(VARIANT* filter) = 0;
  [[nodiscard]] virtual HRESULT put_Filter(VARIANT filter) = 0;
  // "Field [ASC|DESC][, Field2 ...]"; empty restores the natural order; moves to the first row.
  [[nodiscard]] virtual HRESULT get_Sort(BSTR* sort) = 0;
  [[nodiscard]] virtual HRESULT put_Sort(BSTR sort) = 0;
  [[nodiscard]] virtual HRESULT get_RecordCount(LONG* count) = 0;  // rows visible through the filter
  [[nodiscard]] virtual HRESULT get_Source(BSTR* source) = 0;
  [[nodiscard]] virtual HRESULT get_State(LONG* state) = 0;
  // source: SQL text (VT_BSTR), a _Command (VT_DISPATCH / VT_UNKNOWN, run with its parameters and
  // connection), or missing (a recordset of the appended fields, without rows). connection: a
  // _Connection (VT_DISPATCH / VT_UNKNOWN), or missing for the ActiveConnection set before.
  // Rows are loaded into memory (a client cursor) whatever the cursor type. Lock type unspecified:
  // read-only for a query, batch-optimistic for a recordset without source.
  [[nodiscard]] virtual HRESULT raw_Open(VARIANT source, VARIANT connection, CursorTypeEnum cursorType,
                                         LockTypeEnum lockType, LONG options) = 0;
  [[nodiscard]] virtual HRESULT raw_Close() = 0;
  [[nodiscard]] virtual HRESULT raw_Requery(LONG options) = 0;
  // fields/values: missing, or one field (name or position) and its value.
  [[nodiscard]] virtual HRESULT raw_AddNew(VARIANT fields, VARIANT values) = 0;
  // Ends the edit of the current row (a move does it too). A query's recordset, connected, with
  // adLockOptimistic / adLockPessimistic: the row is written to the query's one table at once (E_FAIL
  // when the query has no one table); otherwise the change waits for UpdateBatch.
  [[nodiscard]] virtual HRESULT raw_Update(VARIANT fields, VARIANT values) = 0;
  [[nodiscard]] virtual HRESULT raw_CancelUpdate() = 0;
  // Writes the added, changed and deleted rows to the source table (by its primary key, or by all
  // original values when it has none) in one transaction of the active connection (a savepoint when
  // the caller's transaction is open). A failure writes nothing and leaves the rows pending.
  [[nodiscard]] virtual HRESULT raw_UpdateBatch(AffectEnum affect) = 0;
  [[nodiscard]] virtual HRESULT raw_CancelBatch(AffectEnum affect) = 0;
  // adAffectCurrent. The deleted row stays current (no field access) until the next move.
  [[nodiscard]] virtual HRESULT raw_Delete(AffectEnum affect) = 0;
  [[nodiscard]] virtual HRESULT raw_Move(LONG numRecords, VARIANT start) = 0;
  [[nodiscard]] virtual HRESULT raw_MoveFirst() = 0;
  [[nodiscard]] virtual HRESULT raw_MoveLast() = 0;
  [[nodiscard]] virtual HRESULT raw_MoveNext() = 0;      // adErrNoCurrentRecord at EOF
  [[nodiscard]] virtual HRESULT raw_MovePrevious() = 0;  // adErrNoCurrentRecord at BOF
  // Searches from the current row (skipRecords 0 includes it) forward or backward, or from the row of
  // the start bookmark; no match leaves the recordset at EOF (forward) or BOF (backward).
  [[nodiscard]] virtual HRESULT raw_Find(BSTR criteria, LONG skipRecords, SearchDirectionEnum direction,
                                         VARIANT start) = 0;
  // A second cursor over the same rows (no filter, no sort, on the first row); changes through either
  // are seen by both, deleted rows by neither. lockType unspecified: the original's.
  [[nodiscard]] virtual HRESULT raw_Clone(LockTypeEnum lockType, _Recordset** clone) = 0;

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
