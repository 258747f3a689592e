// The recordset's cursor: the position, bookmarks, moves and finds over the visible rows, kept in step
// with what clones do to the shared rows.
#include <cassert>

#include "platform/ado/ado_recordset_impl.h"

namespace ado {

// Positions count from 1, so pos_ 0 is reported as 1. The deleted and empty cases are tested first
// because pos_ then names no current row: on a deleted row it already holds the index of the row
// that follows.
HRESULT RecordsetImpl::get_AbsolutePosition(LONG* v) {
  if (!v) return E_POINTER;
  if (!store_) return Closed();
  Sync();
  if (onDeleted_ || view_.empty())
    *v = adPosUnknown;
  else if (pos_ < 0)
    *v = adPosBOF;
  else if (pos_ >= LONG(view_.size()))
    *v = adPosEOF;
  else
    *v = pos_ + 1;
  return S_OK;
}

HRESULT RecordsetImpl::put_AbsolutePosition(LONG v) {
  if (!store_) return Closed();
  Sync();
  // The adPos constants that get_AbsolutePosition may return are negative, so handing one back is
  // refused here. The check runs before the commit, so a bad position leaves a pending edit
  // pending.
  if (v < 1 || v > LONG(view_.size())) return Failure(adErrInvalidArgument, L"The position is outside the recordset.");
  HRESULT hr = CommitPendingEdit();
  if (FAILED(hr)) return hr;
  SetPos(v - 1);
  return S_OK;
}

// An empty view is at BOF and EOF at once. A cursor on a deleted row is at neither, even when no
// live row is left.
HRESULT RecordsetImpl::get_BOF(VARIANT_BOOL* v) {
  if (!v) return E_POINTER;
  if (!store_) return Closed();
  Sync();
  *v = !onDeleted_ && (view_.empty() || pos_ < 0) ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT RecordsetImpl::get_EOF(VARIANT_BOOL* v) {
  if (!v) return E_POINTER;
  if (!store_) return Closed();
  Sync();
  *v = !onDeleted_ && (view_.empty() || pos_ >= LONG(view_.size())) ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT RecordsetImpl::get_Bookmark(VARIANT* v) {
  if (!v) return E_POINTER;
  if (!store_) return Closed();
  Row* row = Current();
  if (!row) return NoRecord();
  VariantInit(v);
  // The bookmark is the row's id, not its position, so it still finds the row after deletes have
  // shifted the view. FindBookmark reads it back as a 32-bit number, a range a double holds
  // exactly.
  v->vt = VT_R8;
  v->dblVal = double(row->id);
  return S_OK;
}

HRESULT RecordsetImpl::put_Bookmark(VARIANT v) {
  if (!store_) return Closed();
  Sync();
  LONG at;
  // The first lookup refuses a bad bookmark before the pending edit is committed.
  if (!FindBookmark(v, &at)) return Failure(adErrInvalidArgument, L"The bookmark is invalid.");
  HRESULT hr = CommitPendingEdit();
  if (FAILED(hr)) return hr;
  // The commit can change the rows, so the index found above may be stale and is looked up again.
  Sync();
  if (!FindBookmark(v, &at)) return Failure(adErrInvalidArgument, L"The bookmark is invalid.");
  SetPos(at);
  return S_OK;
}

HRESULT RecordsetImpl::get_RecordCount(LONG* v) {
  if (!v) return E_POINTER;
  if (!store_) return Closed();
  Sync();
  *v = LONG(view_.size());
  return S_OK;
}

HRESULT RecordsetImpl::raw_Move(LONG n, VARIANT start) {
  if (!store_) return Closed();
  Sync();
  LONG from = pos_;
  if (!Missing(start)) {
    const VARIANT& s = Deref(start);
    VARIANT i;
    VariantInit(&i);
    // A double is taken as a bookmark, the type get_Bookmark returns; other types are read as one
    // of the adBookmark constants.
    if (s.vt == VT_R8) {
      if (!FindBookmark(s, &from)) return Failure(adErrInvalidArgument, L"The bookmark is invalid.");
    } else if (SUCCEEDED(VariantChangeType(&i, &s, 0, VT_I4)) && i.lVal == adBookmarkFirst) {
      from = 0;
    } else if (i.lVal == adBookmarkLast) {
      from = LONG(view_.size()) - 1;
    } else if (i.lVal != adBookmarkCurrent) {
      return Failure(adErrInvalidArgument, L"The start of the move is invalid.");
    }
  } else {
    // Without a start, moving further out from EOF or BOF is an error, and is reported before
    // anything is committed. Move(0) passes both tests.
    if (n > 0 && !onDeleted_ && pos_ >= LONG(view_.size())) return NoRecord();
    if (n < 0 && !onDeleted_ && pos_ < 0) return NoRecord();
    // With the deleted row once at 2, pos_ is 2 and names the row after it; Move(1) goes from 1 to
    // 2 and lands on that row instead of skipping it.
    if (onDeleted_ && n > 0) --from;  // the deleted row stood just before the next one
  }
  HRESULT hr = CommitPendingEdit();
  if (FAILED(hr)) return hr;
  // The sum is taken in 64 bits: from 3 with n 2147483647 would overflow a LONG. The result is
  // then clamped to -1 (BOF) up to the view's size (EOF).
  LONGLONG target = LONGLONG(from) + n;
  if (target < 0) target = -1;
  if (target > LONGLONG(view_.size())) target = LONGLONG(view_.size());
  SetPos(LONG(target));
  return S_OK;
}

HRESULT RecordsetImpl::raw_MoveFirst() {
  if (!store_) return Closed();
  HRESULT hr = CommitPendingEdit();
  if (FAILED(hr)) return hr;
  Sync();
  SetPos(0);
  return S_OK;
}

HRESULT RecordsetImpl::raw_MoveLast() {
  if (!store_) return Closed();
  HRESULT hr = CommitPendingEdit();
  if (FAILED(hr)) return hr;
  Sync();
  // An empty view gets 0, not -1, as in MoveFirst. SyncChanges then sees the cursor at the end and
  // keeps it behind rows added later.
  SetPos(view_.empty() ? 0 : LONG(view_.size()) - 1);
  return S_OK;
}

HRESULT RecordsetImpl::raw_MoveNext() {
  if (!store_) return Closed();
  Sync();
  if (!onDeleted_ && pos_ >= LONG(view_.size())) return NoRecord();
  HRESULT hr = CommitPendingEdit();
  if (FAILED(hr)) return hr;
  Sync();
  // On a deleted row pos_ already names the next live row, so it is enough for SetPos to clear
  // onDeleted_.
  SetPos(onDeleted_ ? pos_ : pos_ + 1);
  return S_OK;
}

HRESULT RecordsetImpl::raw_MovePrevious() {
  if (!store_) return Closed();
  Sync();
  if (!onDeleted_ && (pos_ < 0 || view_.empty())) return NoRecord();
  HRESULT hr = CommitPendingEdit();
  if (FAILED(hr)) return hr;
  Sync();
  // This holds on a deleted row too, since the live row before it is at pos_ - 1. From EOF it
  // gives the last row.
  SetPos(pos_ - 1);
  return S_OK;
}

HRESULT RecordsetImpl::raw_Find(BSTR criteria, LONG skip, SearchDirectionEnum direction, VARIANT start) {
  if (!store_) return Closed();
  const std::wstring text = Trim(FromBstr(criteria));
  std::wstring error;
  HRESULT code = adErrInvalidArgument;
  // The criterion is parsed before the commit, so a mistake in it changes neither the pending edit
  // nor the position.
  std::unique_ptr<Criteria> c = Criteria::Parse(text, *store_, &error, &code);
  if (!c) return Failure(code, L"Bad criterion \"" + text + L"\": " + error + L".");
  if (direction != adSearchForward && direction != adSearchBackward)
    return Failure(adErrInvalidArgument, L"Unknown search direction.");
  HRESULT hr = CommitPendingEdit();
  if (FAILED(hr)) return hr;
  Sync();
  LONG from;
  if (!Missing(start)) {
    if (!FindBookmark(Deref(start), &from)) return Failure(adErrInvalidArgument, L"The bookmark is invalid.");
  } else if (onDeleted_) {
    from = direction == adSearchForward ? pos_ : pos_ - 1;
  } else {
    from = pos_;
    // Before the first row or after the last one the search begins at the nearest end.
    if (from < 0) from = direction == adSearchForward ? 0 : -1;
    if (from >= LONG(view_.size())) from = direction == adSearchForward ? LONG(view_.size()) : LONG(view_.size()) - 1;
  }
  const LONG step = direction == adSearchForward ? 1 : -1;
  // The skip counts in the search direction: from 4 with skip 1 the first row tested is 5 forward
  // and 3 backward. Skip 0 tests the starting row itself. A start outside the view runs no pass.
  for (LONG i = from + step * skip; i >= 0 && i < LONG(view_.size()); i += step) {
    store_->Materialize(*view_[size_t(i)]);
    if (c->Match(*view_[size_t(i)])) {
      SetPos(i);
      return S_OK;
    }
  }
  // No match is not an error: the cursor goes to EOF or BOF, and the caller has to test for that.
  SetPos(direction == adSearchForward ? LONG(view_.size()) : -1);
  return S_OK;
}

// Drops rows deleted by any recordset sharing the store, then adds the rows that are new since the
// last call. For rows A B C D with the cursor on C, deleting A and C leaves B D, pos_ 1 and
// onDeleted_ set: pos_ names D, the row after the lost one.
void RecordsetImpl::SyncChanges() {
  const bool wasEof = !onDeleted_ && pos_ >= LONG(view_.size());
  size_t w = 0;
  LONG pos = pos_;
  for (size_t r = 0; r < view_.size(); ++r) {
    if (view_[r]->deleted) {
      // Compares with the old pos_, not the running pos, because r counts positions in the view as
      // it was before compaction.
      if (LONG(r) < pos_)
        --pos;
      else if (LONG(r) == pos_ && !onDeleted_)
        onDeleted_ = true;
      continue;
    }
    view_[w++] = view_[r];
  }
  view_.resize(w);
  pos_ = pos;
  for (size_t r = seenCount_; r < store_->rows.size(); ++r) {
    // The view keeps the row's address, so the store must not move its rows when it grows.
    Row* row = &store_->rows[r];
    if (row->deleted) continue;
    // Cells are materialized here only when a filter has to read them. Rows already in the view
    // are not matched again.
    if (filter_) store_->Materialize(*row);
    if (!filter_ || filter_->Match(*row)) view_.push_back(row);
  }
  // A cursor at EOF stays there instead of ending up on the first added row.
  if (wasEof) pos_ = LONG(view_.size());
  assert(PositionHolds());
  seenCount_ = store_->rows.size();
  seenVersion_ = store_->version;
  // The edited row is gone, so its edit is dropped without putting the old values back.
  if (editRow_ && editRow_->deleted) {
    edit_ = adEditNone;
    editRow_ = nullptr;
  }
}

Row* RecordsetImpl::Current() {
  Sync();
  if (onDeleted_ || pos_ < 0 || pos_ >= LONG(view_.size())) return nullptr;
  // The view holds live rows of the store only, each with a cell per field; a deleted row leaves the view
  // at the next sync.
  Row* row = view_[size_t(pos_)];
  assert(row && !row->deleted && row->values.size() == store_->fields.size());
  return row;
}

// Every landing goes through the clamp to -1 up to the view's size, and also ends a chunk
// sequence, even when the row stays the same. It does not commit; the moves above do that first.
void RecordsetImpl::SetPos(LONG p) {
  onDeleted_ = false;
  if (p < 0) p = -1;
  if (p > LONG(view_.size())) p = LONG(view_.size());
  pos_ = p;
  ResetChunks();
}

// Does not sync, so callers must do it first for the index to fit the current rows.
bool RecordsetImpl::FindBookmark(const VARIANT& v, LONG* at) const {
  VARIANT d;
  VariantInit(&d);
  if (FAILED(VariantChangeType(&d, &v, 0, VT_R8)) || d.dblVal < 1) return false;
  // Converting a double beyond the 32-bit range to uint32_t is undefined, so it is refused first.
  if (d.dblVal > 4294967295.0) return false;
  const uint32_t id = uint32_t(d.dblVal);
  for (size_t i = 0; i < view_.size(); ++i)
    if (view_[i]->id == id) {
      *at = LONG(i);
      return true;
    }
  return false;
}

// readOffset_ needs no reset: with readRow_ null, the next GetChunkAt sees a different row and
// sets it to 0.
void RecordsetImpl::ResetChunks() {
  chunkRow_ = nullptr;
  chunkField_ = -1;
  readRow_ = nullptr;
  readField_ = -1;
}

}  // namespace ado
