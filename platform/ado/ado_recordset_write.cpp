// The recordset's write path: adding, changing and deleting rows, and writing changed rows back to
// their table, one at once or a batch in one transaction.
#include <cassert>
#include <cstring>

#include "platform/ado/ado_recordset_impl.h"

namespace ado {

namespace {

// Carries edits from rows in the shared store to the database table, with at most one edit pending
// per recordset. CommitPendingEdit ends that edit, writing at once in immediate mode and otherwise
// leaving a row status and original values for UpdateBatch. CancelPendingEdit and raw_CancelBatch
// put saved values back instead. WriteRows builds the SQL for both ways of writing. Adding or
// removing a row raises the store's version, by which clones notice it.
bool SameValue(const VARIANT& a, const VARIANT& b) {
  // Types must agree too: the number 1 held as VT_I4 and as VT_I8 counts as a change.
  if (a.vt != b.vt) return false;
  if (a.vt == (VT_ARRAY | VT_UI1)) {
    const BYTE *x = nullptr, *y = nullptr;
    size_t nx = 0, ny = 0;
    // Both are byte arrays (checked above); one without data reads as empty.
    (void)ReadByteArrayVariant(&a, &x, &nx);
    (void)ReadByteArrayVariant(&b, &y, &ny);
    return nx == ny && (nx == 0 || std::memcmp(x, y, nx) == 0);
  }
  if (a.vt == VT_BSTR) return FromBstr(a.bstrVal) == FromBstr(b.bstrVal);
  return CompareValues(a, b) == 0;
}

}  // namespace

// Commits the previous edit first, since only one can be pending, then appends a row and makes it
// current. Neither filter nor sort is applied to it: it is visible at the end of the view even if
// it does not match.
HRESULT RecordsetImpl::raw_AddNew(VARIANT fields, VARIANT values) {
  if (!store_) return Closed();
  if (!Updatable()) return Failure(adErrFeatureNotAvailable, kReadOnlyText);
  HRESULT hr = CommitPendingEdit();
  if (FAILED(hr)) return hr;
  Sync();
  // Taken after Sync, so that it names a row of the up-to-date view; CancelPendingEdit returns to
  // it.
  beforeAdd_ = Current();
  Row* row = store_->AddRow();
  row->status = RowStatus::New;
  ++store_->version;
  view_.push_back(row);
  // The row is already in the view, so it is marked as seen; otherwise the next Sync would run
  // SyncChanges for it.
  seenCount_ = store_->rows.size();
  seenVersion_ = store_->version;
  pos_ = LONG(view_.size()) - 1;
  onDeleted_ = false;
  edit_ = adEditAdd;
  editRow_ = row;
  ResetChunks();
  if (!Missing(fields)) return PutByArgument(fields, values);
  return S_OK;
}

HRESULT RecordsetImpl::raw_Update(VARIANT fields, VARIANT values) {
  if (!store_) return Closed();
  if (!Missing(fields)) {
    HRESULT hr = PutByArgument(fields, values);
    if (FAILED(hr)) return hr;
  }
  return CommitPendingEdit();
}

HRESULT RecordsetImpl::raw_CancelUpdate() {
  if (!store_) return Closed();
  CancelPendingEdit();
  return S_OK;
}

HRESULT RecordsetImpl::raw_UpdateBatch(AffectEnum affect) {
  if (!store_) return Closed();
  if (affect != adAffectAll && affect != adAffectCurrent && affect != 4 /* all chapters */)
    return Failure(adErrInvalidArgument, L"UpdateBatch writes all rows or the current one.");
  if (lock_ == adLockReadOnly) return Failure(adErrFeatureNotAvailable, kReadOnlyText);
  HRESULT hr = CommitPendingEdit();
  if (FAILED(hr)) return hr;
  Sync();
  std::vector<Row*> rows;
  if (affect == adAffectCurrent) {
    Row* row = Current();
    if (!row) return NoRecord();
    rows.push_back(row);
  } else {
    // Goes over the store rather than the view, because deleted rows and rows hidden by the filter
    // must be written too.
    for (Row& r : store_->rows) rows.push_back(&r);
  }
  std::vector<Row*> pending;
  for (Row* r : rows)
    if (!r->gone && (r->deleted || r->status != RowStatus::Unmodified)) pending.push_back(r);
  if (pending.empty()) return S_OK;
  return WriteRows(pending, true);
}

HRESULT RecordsetImpl::raw_CancelBatch(AffectEnum) {
  if (!store_) return Closed();
  store_->owned = true;
  // The open edit has to be undone first: done later, its backup would overwrite the older
  // original values restored below.
  CancelPendingEdit();
  for (Row& row : store_->rows) {
    if (row.gone) continue;
    if (row.status == RowStatus::New) {
      row.deleted = row.gone = true;
      continue;
    }
    if (row.status == RowStatus::Modified && row.HasOriginal()) {
      MoveValues(row.original.get(), &row.values);
      ClearValues(row.original.get());
    }
    row.status = RowStatus::Unmodified;
    row.deleted = false;
  }
  ++store_->version;
  Rebuild();
  return S_OK;
}

HRESULT RecordsetImpl::raw_Delete(AffectEnum affect) {
  if (!store_) return Closed();
  if (affect != adAffectCurrent) return Failure(adErrInvalidArgument, L"Only the current row can be deleted.");
  if (!Updatable()) return Failure(adErrFeatureNotAvailable, kReadOnlyText);
  Row* row = Current();
  if (!row) return NoRecord();
  // The DELETE looks for the row by its current values, so those from before the edit must be back
  // in place first.
  if (edit_ == adEditInProgress) RestoreBackup();
  const bool wasAdded = edit_ == adEditAdd;
  edit_ = adEditNone;
  editRow_ = nullptr;
  // A row still being added is not in the table, so it only leaves the store. Outside immediate
  // mode the row is just marked, and UpdateBatch sends the DELETE later.
  if (!wasAdded && row->status != RowStatus::New && Immediate()) {
    HRESULT hr = WriteRows({row}, false, /*deleting=*/true);
    if (FAILED(hr)) return hr;
  }
  row->deleted = true;
  if (row->status == RowStatus::New) row->gone = true;
  ++store_->version;
  ResetChunks();
  Sync();
  return S_OK;
}

HRESULT RecordsetImpl::PutByArgument(const VARIANT& fields, const VARIANT& values) {
  const int i = IndexOf(fields);
  if (i < 0) return Failure(adErrItemNotFound, kNotFoundText);
  return PutAt(i, Deref(values));
}

void RecordsetImpl::RestoreBackup() {
  if (store_) store_->owned = true;
  if (editRow_ && backup_.size() == editRow_->values.size()) MoveValues(&backup_, &editRow_->values);
  ClearValues(&backup_);
}

HRESULT RecordsetImpl::CommitPendingEdit() {
  if (edit_ == adEditNone || !editRow_) {
    edit_ = adEditNone;
    return S_OK;
  }
  Row* row = editRow_;
  if (Immediate()) {
    HRESULT hr = WriteRows({row}, false, false, edit_ == adEditInProgress ? &backup_ : nullptr);
    if (FAILED(hr)) return hr;
  } else if (edit_ == adEditInProgress && row->status == RowStatus::Unmodified) {
    // Only the first edit since the last write saves the originals. If two edits take a value from
    // 1 to 2 to 3, the original stays 1, which is what WriteRows has to compare and search with.
    row->status = RowStatus::Modified;
    row->original = std::make_unique<std::vector<VARIANT>>(std::move(backup_));
    backup_.clear();
  }
  ClearValues(&backup_);
  edit_ = adEditNone;
  editRow_ = beforeAdd_ = nullptr;
  return S_OK;
}

void RecordsetImpl::CancelPendingEdit() {
  if (edit_ == adEditAdd && editRow_) {
    editRow_->deleted = editRow_->gone = true;
    ++store_->version;
    Row* back = beforeAdd_;
    edit_ = adEditNone;
    editRow_ = beforeAdd_ = nullptr;
    Sync();
    onDeleted_ = false;
    // Finds the earlier row by pointer, as Sync may have shifted positions. If there was none or
    // it is no longer visible, the position ends up after the last row.
    LONG at = LONG(view_.size());
    for (size_t i = 0; i < view_.size(); ++i)
      if (view_[i] == back) at = LONG(i);
    pos_ = at;
  } else if (edit_ == adEditInProgress) {
    RestoreBackup();
  }
  ClearValues(&backup_);
  edit_ = adEditNone;
  editRow_ = beforeAdd_ = nullptr;
}

// Table and key checks come before the transaction starts, so their failures need no rollback. Row
// status, generated keys and originals change only once all statements have succeeded, so after a
// failure the rows still count as unwritten.
HRESULT RecordsetImpl::WriteRows(const std::vector<Row*>& rows, bool batch, bool deleting,
                                 const std::vector<VARIANT>* originalOverride) {
  if (!conn_ || !DatabaseOf(conn_))
    return Failure(adErrInvalidConnection,
                   L"The connection cannot be used to perform this operation. It is either closed or invalid in this "
                   L"context.");
  if (store_->sourceTable.empty())
    return Failure(E_FAIL, L"Nie wiadomo, do której tabeli bazy danych zapisać wiersz: tych danych nie można zmienić.");
  sqlite3* db = DatabaseOf(conn_);
  const std::vector<FieldInfo>& fields = store_->fields;
  std::vector<int> keys;
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i].key) keys.push_back(int(i));
  // Without a key column, the row is recognised by all its other table columns except binary and
  // long ones.
  if (keys.empty())
    for (size_t i = 0; i < fields.size(); ++i)
      if (!fields[i].baseColumn.empty() && !IsBinaryType(fields[i].type) && !IsLongType(fields[i].type))
        keys.push_back(int(i));
  if (keys.empty())
    return Failure(E_FAIL,
                   L"Wiersz nie ma klucza, po którym można go zapisać w bazie danych: tych danych nie można zmienić.");
  const std::string table = QuoteName(store_->sourceTable);

  LONG level = 0;
  if (batch) {
    HRESULT hr = BeginTransaction(conn_, &level);
    if (FAILED(hr)) return hr;
    assert(level >= 1);
  }
  struct NewKey {
    Row* row;
    int field;
    sqlite3_int64 key;
  };
  // Generated keys wait here until the commit: after a rollback the rows must not carry keys the
  // table does not hold.
  std::vector<NewKey> newKeys;
  auto failWith = [&](HRESULT hr, const std::wstring& text, int native) {
    if (batch) (void)EndTransaction(conn_, false);  // the failure that made the rollback is the one told
    NoteError(conn_, hr, text, native);
    return Failure(hr, text);  // after the rollback, so that this is the error information left
  };
  for (Row* row : rows) store_->Materialize(*row);
  for (Row* row : rows) {
    const bool del = deleting || row->deleted;
    if (del && row->status == RowStatus::New) continue;  // never written
    // The values the table is expected to hold: those from before a single immediate edit, else
    // the ones saved with the row, else its current ones.
    const VARIANT* original = originalOverride      ? originalOverride->data()
                              : !row->HasOriginal() ? row->values.p
                                                    : row->original->data();
    std::string sql;
    std::vector<const VARIANT*> binds;
    std::string where;
    auto addWhere = [&]() {
      for (int k : keys) {
        if (!where.empty()) where += " AND ";
        const VARIANT& v = original[size_t(k)];
        // In SQL a comparison with = NULL is never true, so a null key needs IS NULL and binds no
        // parameter.
        if (v.vt == VT_NULL || v.vt == VT_EMPTY) {
          where += QuoteName(fields[size_t(k)].baseColumn) + " IS NULL";
        } else {
          where += QuoteName(fields[size_t(k)].baseColumn) + " = ?";
          binds.push_back(&v);
        }
      }
    };
    int autoField = -1;
    if (del) {
      addWhere();
      sql = "DELETE FROM " + table + " WHERE " + where;
    } else if (row->status == RowStatus::New) {
      std::string cols, marks;
      for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].baseColumn.empty()) continue;
        const VARIANT& v = row->values[i];
        // Null columns are left out, so that the database fills in the default or, for an autoKey
        // field, generates the key.
        if (v.vt == VT_NULL || v.vt == VT_EMPTY) {
          if (fields[i].autoKey) autoField = int(i);
          continue;
        }
        if (!cols.empty()) cols += ", ", marks += ", ";
        cols += QuoteName(fields[i].baseColumn);
        marks += "?";
        binds.push_back(&v);
      }
      sql = cols.empty() ? "INSERT INTO " + table + " DEFAULT VALUES"
                         : "INSERT INTO " + table + " (" + cols + ") VALUES (" + marks + ")";
    } else {
      std::string sets;
      for (size_t i = 0; i < fields.size(); ++i) {
        // Only changed columns are set. With key id 5 and name changed from "a" to "b", this gives
        // SET "name" = ? WHERE "id" = ?, binding "b" and then 5, which is why addWhere must run
        // after this loop.
        if (fields[i].baseColumn.empty() || SameValue(row->values[i], original[i])) continue;
        if (!sets.empty()) sets += ", ";
        sets += QuoteName(fields[i].baseColumn) + " = ?";
        binds.push_back(&row->values[i]);
      }
      // Nothing differs, so no statement is needed; the row still becomes Unmodified at the end.
      if (sets.empty()) continue;
      addWhere();
      sql = "UPDATE " + table + " SET " + sets + " WHERE " + where;
    }
    sqlite3_stmt* stmt = nullptr;
    int rc = Prepare(db, sql.c_str(), -1, 0, &stmt, nullptr);
    size_t bound = 0;
    // Parameters count from 1. The increment also runs after a failed bind, so bound - 1 is then
    // the refused value: if the first one fails, bound is 1.
    for (; rc == SQLITE_OK && bound < binds.size(); ++bound) rc = BindValue(stmt, int(bound) + 1, *binds[bound]);
    if (rc == SQLITE_OK) rc = Step(stmt);
    sqlite3_finalize(stmt);
    if (rc == kMoneyNotHeld) return failWith(DISP_E_OVERFLOW, MoneyNotHeldText(*binds[bound - 1]), 0);
    if (rc != SQLITE_DONE) return failWith(HrFromSqlite(rc), SqliteErrorOf(conn_, rc), rc);
    // The key is read right after its insert, because the next insert on this connection replaces
    // it.
    if (!row->deleted && row->status == RowStatus::New && autoField >= 0)
      newKeys.push_back({row, autoField, sqlite3_last_insert_rowid(db)});
    // No row matched the old values, so the table has changed since they were read; without this
    // test the lost write would pass for a success.
    if ((del || row->status == RowStatus::Modified || originalOverride) && row->status != RowStatus::New &&
        sqlite3_changes(db) == 0)
      return failWith(DB_E_CONCURRENCYVIOLATION,
                      L"Row cannot be located for updating. Some values may have been changed since it was last "
                      L"read.",
                      0);
  }
  if (batch) {
    HRESULT hr = EndTransaction(conn_, true);
    if (FAILED(hr)) {
      (void)EndTransaction(conn_, false);  // the commit's failure is the one told
      return hr;
    }
  }
  // Written: the rows are as the table holds them now.
  for (const NewKey& k : newKeys) {
    VARIANT& v = k.row->values[size_t(k.field)];
    VariantClear(&v);
    if (VarTypeOf(store_->fields[size_t(k.field)].type) == VT_I4) {
      SetInteger(&v, k.key);
    } else {
      v.vt = VT_I8;
      v.llVal = k.key;
    }
  }
  // Covers rows skipped above as well, so that the next UpdateBatch does not pick them up again.
  for (Row* row : rows) {
    if (deleting || row->deleted) {
      row->gone = true;
      continue;
    }
    row->status = RowStatus::Unmodified;
    if (row->original) ClearValues(row->original.get());
  }
  return S_OK;
}

}  // namespace ado
