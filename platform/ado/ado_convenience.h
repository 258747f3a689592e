// The ADO interfaces' inline convenience layer: methods without the raw_/get_/put_ prefix that take
// and give _bstr_t and _variant_t and raise a failure as _com_error.
#pragma once

#include "platform/ado/ado_interfaces.h"

// ---- inline convenience layer --------------------------------------------------------------------
#define ADO_CHECK(call, Iface) AdoCheck((call), this, ESF_UUID_OF(Iface))

// Wraps the raw COM-style calls of the ADO interfaces so that callers get plain return values and
// exceptions in place of HRESULTs and out parameters. A getter declares a local with a neutral
// start value, passes its address to the raw call, checks the result through ADO_CHECK and returns
// the local; a setter or action only forwards and checks. The macro's second argument must name
// the interface of the enclosing class, because its IID goes to AdoCheck together with this.
// Nothing is cached here, so two calls of a getter mean two raw calls.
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
// The raw call hands over a BSTR that the caller has to free. Constructing _bstr_t with false
// attaches that string instead of copying it, so the returned object frees it exactly once. With
// true the string would be duplicated and the first one leaked. The other text getters below
// follow the same rule.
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
// The address of an empty smart pointer is passed as the out parameter, so the reference the raw
// call returns lands in p without a further AddRef. The returned ErrorPtr owns it.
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
// adEmpty is what v holds until the raw call writes the type; a failure leaves through ADO_CHECK
// before the return.
inline DataTypeEnum Field::GetType() {
  DataTypeEnum v = adEmpty;
  ADO_CHECK(get_Type(&v), Field);
  return v;
}
// A new _variant_t is VT_EMPTY, so the raw call can overwrite it without losing a held string or
// array. Whatever it writes is then owned by v and cleared by its destructor.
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
// Overload for a numeric position. It fills a bare VARIANT by hand, which needs no VariantInit
// because both the type and the value are set, and no VariantClear because a VT_I4 owns nothing.
inline FieldPtr Fields::GetItem(LONG index) {
  VARIANT i;
  i.vt = VT_I4;
  i.lVal = index;
  FieldPtr p;
  ADO_CHECK(get_Item(i, &p), Fields);
  return p;
}
// copy(false) lends the BSTR held by name instead of making a new one, so there is nothing to free
// after the call. The pointer is good only as long as name lives, which covers the raw call.
// vtMissing marks the last optional argument as left out.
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
// The index is a variant, so a caller can pass either a position or a name, and the raw call does
// the lookup.
inline _ParameterPtr Parameters::GetItem(const _variant_t& index) {
  _ParameterPtr p;
  ADO_CHECK(get_Item(index, &p), Parameters);
  return p;
}
// Takes a plain interface pointer, such as the one held by the result of
// _Command::CreateParameter. Creating a parameter does not add it to the collection; this call
// does.
inline void Parameters::Append(_Parameter* parameter) { ADO_CHECK(raw_Append(parameter), Parameters); }

// User and password go down as null, so whatever the provider needs to log on has to be part of
// connectionString.
inline void _Connection::Open(const _bstr_t& connectionString) {
  ADO_CHECK(raw_Open(connectionString.copy(false), nullptr, nullptr, -1), _Connection);
}
inline void _Connection::Close() { ADO_CHECK(raw_Close(), _Connection); }
// recordsAffected belongs to the caller and is passed on untouched. rs starts empty, so if the raw
// call succeeds without setting a recordset the caller gets an empty pointer and must test it
// before use.
inline _RecordsetPtr _Connection::Execute(const _bstr_t& commandText, VARIANT* recordsAffected, LONG options) {
  _RecordsetPtr rs;
  ADO_CHECK(raw_Execute(commandText.copy(false), recordsAffected, options, &rs), _Connection);
  return rs;
}
// Returns the number the raw call reports, which in ADO is the nesting level of the new
// transaction. Pair each successful call with CommitTrans or RollbackTrans.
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

// A putref setter assigns the connection object itself, not a value such as a connection string.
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
// Builds the parameter and returns it detached from the command. The caller still has to pass it
// to GetParameters()->Append for it to take part in Execute.
inline _ParameterPtr _Command::CreateParameter(const _bstr_t& name, DataTypeEnum type, ParameterDirectionEnum direction,
                                               LONG size, const _variant_t& value) {
  _ParameterPtr p;
  ADO_CHECK(raw_CreateParameter(name.copy(false), type, direction, size, value, &p), _Command);
  return p;
}
// Like _Connection::Execute, this can return an empty pointer when the raw call succeeds without
// setting a recordset.
inline _RecordsetPtr _Command::Execute(VARIANT* recordsAffected, VARIANT* parameters, LONG options) {
  _RecordsetPtr rs;
  ADO_CHECK(raw_Execute(recordsAffected, parameters, options, &rs), _Command);
  return rs;
}

// source and connection are variants because ADO accepts either an object or a text in both
// places; no check is made here of which one was given.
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
// VARIANT_BOOL uses -1 for true, so test the result against zero and not against 1 or TRUE. The
// same holds for GetadoEOF.
inline VARIANT_BOOL _Recordset::GetBOF() {
  VARIANT_BOOL v = 0;
  ADO_CHECK(get_BOF(&v), _Recordset);
  return v;
}
// EOF is a macro of the C library, so it cannot serve as a member name by itself; get_EOF is a
// single token that the macro does not touch.
inline VARIANT_BOOL _Recordset::GetadoEOF() {
  VARIANT_BOOL v = 0;
  ADO_CHECK(get_EOF(&v), _Recordset);
  return v;
}
// In ADO a count that cannot be determined is reported as -1, so do not use the result as a size
// without testing it.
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
// Chains three checked calls: the collection, the field, then its value. A failure in one of them
// is raised with the interface of that step, so an unknown index surfaces as an error of Fields
// and not of _Recordset. The temporary pointers live until the whole expression is done.
inline _variant_t _Recordset::GetCollect(const _variant_t& index) { return GetFields()->GetItem(index)->GetValue(); }
// Sets the value on the current row's field only. It does not call Update, so that step stays with
// the caller.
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
// fields and values belong together: both are handed on unchanged, and pairing names with values
// is left to the raw call.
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
// criteria is lent to the raw call by copy(false), as in Fields::Append. The outcome is not
// returned: the caller learns it from the position afterwards, in ADO by testing GetadoEOF, or
// GetBOF for a backward search.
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
