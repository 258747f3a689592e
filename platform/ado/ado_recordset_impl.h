// Inside the recordset: the class behind Recordset, Fields and Field, and what its sources share. Only
// the recordset's sources include this.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ado/ado_internal.h"

namespace ado {

const wchar_t kRecordsetSource[] = L"ADODB.Recordset";
const wchar_t kFieldsSource[] = L"ADODB.Fields";
const wchar_t kFieldSource[] = L"ADODB.Field";
const wchar_t kClosedText[] = L"Operation is not allowed when the object is closed.";
const wchar_t kOpenText[] = L"Operation is not allowed when the object is open.";
const wchar_t kNoRecordText[] =
    L"Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a current "
    L"record.";
const wchar_t kReadOnlyText[] =
    L"Current Recordset does not support updating. This may be a limitation of the provider, or of the selected "
    L"locktype.";
const wchar_t kNotFoundText[] =
    L"Item cannot be found in the collection corresponding to the requested name or ordinal.";

inline bool Missing(const VARIANT& v) {
  const VARIANT* p = v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal ? v.pvarVal : &v;
  return p->vt == VT_EMPTY || (p->vt == VT_ERROR && p->scode == ADO_E_PARAMNOTFOUND);
}
inline const VARIANT& Deref(const VARIANT& v) { return v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal ? *v.pvarVal : v; }

inline std::string QuoteName(const std::string& name) {
  std::string q = "\"";
  for (char c : name) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

// Into a vector sized to match; on a failure (no memory for a text) the vector is left empty, never with
// a value missing.
template <class From>
[[nodiscard]] HRESULT CopyValues(const From& from, std::vector<VARIANT>* to) {
  for (VARIANT& v : *to) VariantClear(&v);
  to->assign(from.size(), VARIANT{});
  for (size_t i = 0; i < from.size(); ++i) {
    VariantInit(&(*to)[i]);
    const HRESULT hr = VariantCopy(&(*to)[i], &from[i]);
    if (FAILED(hr)) {
      for (VARIANT& v : *to) VariantClear(&v);
      to->clear();
      return hr;
    }
  }
  return S_OK;
}
// Back over a row's values (same size), taken rather than copied: restoring cannot fail for want of memory.
inline void MoveValues(std::vector<VARIANT>* from, Values* to) {
  for (size_t i = 0; i < from->size() && i < to->size(); ++i) {
    VariantClear(&(*to)[i]);
    (*to)[i] = (*from)[i];
    VariantInit(&(*from)[i]);
  }
}
inline void ClearValues(std::vector<VARIANT>* values) {
  for (VARIANT& v : *values) VariantClear(&v);
  values->clear();
}

class RecordsetImpl;

// ---- Field ---------------------------------------------------------------------------------------
class FieldImpl : public ChildObject<Field> {
 public:
  FieldImpl(RecordsetImpl* rs, int index);
  [[nodiscard]] HRESULT get_ActualSize(LONG* size) override;
  [[nodiscard]] HRESULT get_Attributes(LONG* attributes) override;
  [[nodiscard]] HRESULT get_DefinedSize(LONG* size) override;
  [[nodiscard]] HRESULT get_Name(BSTR* name) override;
  [[nodiscard]] HRESULT get_Type(DataTypeEnum* type) override;
  [[nodiscard]] HRESULT get_Value(VARIANT* value) override;
  [[nodiscard]] HRESULT put_Value(VARIANT value) override;
  [[nodiscard]] HRESULT get_OriginalValue(VARIANT* value) override;
  [[nodiscard]] HRESULT raw_AppendChunk(VARIANT data) override;
  [[nodiscard]] HRESULT raw_GetChunk(LONG length, VARIANT* data) override;

  int index;  // -1 once the recordset was closed or reopened

 private:
  const FieldInfo* Info(HRESULT* hr);
  RecordsetImpl* rs_;
};

class FieldsImpl : public ChildObject<Fields> {
 public:
  FieldsImpl(RecordsetImpl* rs);
  [[nodiscard]] HRESULT get_Count(LONG* count) override;
  [[nodiscard]] HRESULT get_Item(VARIANT index, Field** field) override;
  [[nodiscard]] HRESULT raw_Append(BSTR name, DataTypeEnum type, LONG definedSize, LONG attributes,
                                   VARIANT value) override;
  [[nodiscard]] HRESULT raw_Delete(VARIANT index) override;

 private:
  [[gnu::noinline]] HRESULT ItemSlow(const VARIANT& index, Field** field);
  RecordsetImpl* rs_;
};

// ---- Recordset -----------------------------------------------------------------------------------
class RecordsetImpl : public ComObject<_Recordset> {
 public:
  RecordsetImpl() : fields_(this) {}
  ~RecordsetImpl() override {
    if (store_) CancelPendingEdit();
    ClearValues(&backup_);
  }

  // ---- properties ----
  [[nodiscard]] HRESULT get_AbsolutePosition(LONG* v) override;
  [[nodiscard]] HRESULT put_AbsolutePosition(LONG v) override;
  [[nodiscard]] HRESULT get_ActiveConnection(_Connection** v) override;
  [[nodiscard]] HRESULT putref_ActiveConnection(_Connection* v) override;
  [[nodiscard]] HRESULT get_BOF(VARIANT_BOOL* v) override;
  [[nodiscard]] HRESULT get_EOF(VARIANT_BOOL* v) override;
  [[nodiscard]] HRESULT get_Bookmark(VARIANT* v) override;
  [[nodiscard]] HRESULT put_Bookmark(VARIANT v) override;
  [[nodiscard]] HRESULT get_CursorLocation(CursorLocationEnum* v) override {
    return v ? (*v = location_, S_OK) : E_POINTER;
  }
  [[nodiscard]] HRESULT put_CursorLocation(CursorLocationEnum v) override;
  [[nodiscard]] HRESULT get_CursorType(CursorTypeEnum* v) override { return v ? (*v = cursorType_, S_OK) : E_POINTER; }
  [[nodiscard]] HRESULT put_CursorType(CursorTypeEnum v) override;
  [[nodiscard]] HRESULT get_LockType(LockTypeEnum* v) override { return v ? (*v = lock_, S_OK) : E_POINTER; }
  [[nodiscard]] HRESULT put_LockType(LockTypeEnum v) override;
  [[nodiscard]] HRESULT get_EditMode(EditModeEnum* v) override;
  [[nodiscard]] HRESULT get_Fields(Fields** v) override;
  [[nodiscard]] HRESULT get_Filter(VARIANT* v) override;
  [[nodiscard]] HRESULT put_Filter(VARIANT value) override;
  [[nodiscard]] HRESULT get_Sort(BSTR* v) override { return v ? (*v = MakeBstr(sortText_), S_OK) : E_POINTER; }
  [[nodiscard]] HRESULT put_Sort(BSTR value) override;
  [[nodiscard]] HRESULT get_RecordCount(LONG* v) override;
  [[nodiscard]] HRESULT get_Source(BSTR* v) override { return v ? (*v = MakeBstr(source_), S_OK) : E_POINTER; }
  [[nodiscard]] HRESULT get_State(LONG* v) override {
    return v ? (*v = store_ ? adStateOpen : adStateClosed, S_OK) : E_POINTER;
  }

  // ---- open and close ----
  [[nodiscard]] HRESULT raw_Open(VARIANT sourceArg, VARIANT connectionArg, CursorTypeEnum cursorType,
                                 LockTypeEnum lockType, LONG options) override;

  // Opens this (new) recordset over loaded rows.
  void OpenOn(std::shared_ptr<RowStore> store, _Connection* connection, LockTypeEnum lock, const std::wstring& source);

  // The rows as they stand in a store of their own, for a detached read-only recordset.
  [[nodiscard]] HRESULT CopyRows(_Recordset** out);

  [[nodiscard]] HRESULT raw_Close() override;

  [[nodiscard]] HRESULT raw_Requery(LONG) override;

  // ---- editing ----
  [[nodiscard]] HRESULT raw_AddNew(VARIANT fields, VARIANT values) override;
  [[nodiscard]] HRESULT raw_Update(VARIANT fields, VARIANT values) override;
  [[nodiscard]] HRESULT raw_CancelUpdate() override;
  [[nodiscard]] HRESULT raw_UpdateBatch(AffectEnum affect) override;
  [[nodiscard]] HRESULT raw_CancelBatch(AffectEnum) override;
  [[nodiscard]] HRESULT raw_Delete(AffectEnum affect) override;

  // ---- navigation ----
  [[nodiscard]] HRESULT raw_Move(LONG n, VARIANT start) override;
  [[nodiscard]] HRESULT raw_MoveFirst() override;
  [[nodiscard]] HRESULT raw_MoveLast() override;
  [[nodiscard]] HRESULT raw_MoveNext() override;
  [[nodiscard]] HRESULT raw_MovePrevious() override;
  [[nodiscard]] HRESULT raw_Find(BSTR criteria, LONG skip, SearchDirectionEnum direction, VARIANT start) override;
  [[nodiscard]] HRESULT raw_Clone(LockTypeEnum lockType, _Recordset** out) override;

  // ---- for Fields and Field ----
  size_t FieldCount() const { return store_ ? store_->fields.size() : defs_.size(); }
  const FieldInfo* InfoAt(int i) const {
    const std::vector<FieldInfo>& f = store_ ? store_->fields : defs_;
    return i >= 0 && size_t(i) < f.size() ? &f[size_t(i)] : nullptr;
  }
  int IndexOf(const VARIANT& indexArg) const;
  FieldImpl* KnownField(int i) const { return size_t(i) < fieldObjs_.size() ? fieldObjs_[size_t(i)].get() : nullptr; }
  FieldImpl* FieldObject(int i);
  [[nodiscard]] HRESULT AppendField(FieldInfo info);
  [[nodiscard]] HRESULT DeleteField(int i);

  [[nodiscard]] HRESULT ValueAt(int i, VARIANT* out);
  [[nodiscard]] HRESULT OriginalAt(int i, VARIANT* out);
  [[nodiscard]] HRESULT ActualSizeAt(int i, LONG* out);
  [[nodiscard]] HRESULT PutAt(int i, const VARIANT& value, bool chunk = false);
  [[nodiscard]] HRESULT AppendChunkAt(int i, const VARIANT& dataArg);
  [[nodiscard]] HRESULT GetChunkAt(int i, LONG length, VARIANT* out);

  [[nodiscard]] HRESULT Failure(HRESULT hr, const std::wstring& text, REFIID iid = IID__Recordset,
                                const wchar_t* source = kRecordsetSource) {
    return Fail(hr, text, iid, source);
  }
  [[nodiscard]] HRESULT Closed(REFIID iid = IID__Recordset, const wchar_t* source = kRecordsetSource) {
    return Failure(adErrObjectClosed, kClosedText, iid, source);
  }
  [[nodiscard]] HRESULT NoRecord(REFIID iid = IID__Recordset, const wchar_t* source = kRecordsetSource) {
    return Failure(adErrNoCurrentRecord, kNoRecordText, iid, source);
  }

 private:
  bool Updatable() const { return lock_ != adLockReadOnly; }
  // Connected and not in batch mode: each Update and Delete goes to the table at once.
  // A query's rows (not built in memory), still connected, not in batch mode: each Update and Delete
  // goes to the table at once (and fails when the query has no one table to write to).
  bool Immediate() const {
    return conn_ && store_ && fromQuery_ && (lock_ == adLockOptimistic || lock_ == adLockPessimistic);
  }

  void Attach(std::shared_ptr<RowStore> store);
  void Detach();
  // Field objects handed out before stay valid objects but no longer reach any row.
  void DetachFields();

  // The visible rows afresh: filter, then sort; on the first row.
  void Rebuild();

  // Takes in what clones did to the shared rows: deleted rows leave, added rows arrive at the end.
  void Sync() {
    if (store_ && seenVersion_ != store_->version) SyncChanges();
  }
  void SyncChanges();

  Row* Current();
  void SetPos(LONG p);
  // The position is a row of the view, -1 before the first or the view's size after the last.
  bool PositionHolds() const { return pos_ >= -1 && pos_ <= LONG(view_.size()); }
  bool FindBookmark(const VARIANT& v, LONG* at) const;
  void ResetChunks();

  [[nodiscard]] HRESULT PutByArgument(const VARIANT& fields, const VARIANT& values);

  void RestoreBackup();

  // Ends the edit of the current row (the implicit Update before a move).
  [[nodiscard]] HRESULT CommitPendingEdit();
  void CancelPendingEdit();

  // Writes rows to the source table: deleted rows (unless new) are deleted by key, new rows
  // inserted, changed rows updated. batch: in one transaction, all or nothing. originalOverride: the
  // values before the edit of a single row written at once.
  [[nodiscard]] HRESULT WriteRows(const std::vector<Row*>& rows, bool batch, bool deleting = false,
                                  const std::vector<VARIANT>* originalOverride = nullptr);

  FieldsImpl fields_;
  std::vector<std::unique_ptr<FieldImpl>> fieldObjs_;
  std::vector<std::unique_ptr<FieldImpl>> oldFieldObjs_;
  std::vector<FieldInfo> defs_;  // appended fields of a recordset without source
  std::shared_ptr<RowStore> store_;
  _ConnectionPtr conn_;
  AdoPtr<IUnknown> sourceCommand_;
  std::wstring source_;
  CursorLocationEnum location_ = adUseServer;
  CursorTypeEnum cursorType_ = adOpenForwardOnly;
  LockTypeEnum lock_ = adLockReadOnly;
  bool lockSet_ = false;
  bool fromQuery_ = false;  // rows of a query, not built field by field

  std::vector<Row*> view_;
  LONG pos_ = 0;            // -1 before the first row, view_.size() after the last
  bool onDeleted_ = false;  // the current row was deleted; pos_ is the row after it
  size_t seenCount_ = 0;
  uint64_t seenVersion_ = 0;
  std::unique_ptr<Criteria> filter_;
  std::wstring filterText_;
  std::vector<SortKey> sort_;
  std::wstring sortText_;

  EditModeEnum edit_ = adEditNone;
  Row* editRow_ = nullptr;
  Row* beforeAdd_ = nullptr;
  std::vector<VARIANT> backup_;  // the row's values before the edit
  Row* chunkRow_ = nullptr;
  int chunkField_ = -1;
  Row* readRow_ = nullptr;
  int readField_ = -1;
  size_t readOffset_ = 0;
};

}  // namespace ado
