/*
 * Maps rows and columns to records and fields and holds the edits of one row until they are
 * written together. Reads pass through GetStyleRowCol, which loads the record's value and lays any
 * buffered text over it. Writes end in StoreValueRowCol, which for data cells only fills m_dirty
 * for m_nEditRow. Update, or a store into a different row, hands that buffer to the derived grid's
 * OnFlushRecord and clears it only on success, so a failed write loses no edits.
 */
#include "platform/grid/gxbrowse.h"

#include <algorithm>
#include <functional>

#include "platform/mfc/app.h"

CGXBrowserGrid::CGXBrowserGrid() = default;

ROWCOL CGXBrowserGrid::GetRowCount() {
  // A negative count from the source is taken as no records.
  long records = std::max(0L, OnGetRecordCount());
  return GetHeaderRows() + ROWCOL(records) + (GetCanAppend() ? 1 : 0);
}

ROWCOL CGXBrowserGrid::GetColCount() {
  return GetHeaderCols() + (m_bFieldColsSet ? ROWCOL(m_colFields.size()) : ROWCOL(std::max<short>(0, GetFieldCount())));
}

// With FirstDataRow() at 1 and 3 records, rows 1 to 3 give 0 to 2, and row 4, the append row,
// gives -1.
long CGXBrowserGrid::GetRecordFromRow(ROWCOL row) {
  if (row < FirstDataRow() || row == GX_INVALID) return -1;
  long record = long(row - FirstDataRow());
  return record < OnGetRecordCount() ? record : -1;
}

ROWCOL CGXBrowserGrid::GetRowFromRecord(long record) {
  return record < 0 ? GX_INVALID : FirstDataRow() + ROWCOL(record);
}

short CGXBrowserGrid::GetFieldFromCol(ROWCOL col) {
  if (col < FirstDataCol() || col > GetColCount()) return -1;
  ROWCOL i = col - FirstDataCol();
  return m_bFieldColsSet ? m_colFields[i] : short(i);
}

ROWCOL CGXBrowserGrid::GetColFromField(short field) {
  if (!m_bFieldColsSet) return field >= 0 && field < GetFieldCount() ? FirstDataCol() + ROWCOL(field) : GX_INVALID;
  auto it = std::find(m_colFields.begin(), m_colFields.end(), field);
  return it == m_colFields.end() ? GX_INVALID : FirstDataCol() + ROWCOL(it - m_colFields.begin());
}

void CGXBrowserGrid::SetFieldColumns(const std::vector<short>& fields) {
  m_colFields = fields;
  m_bFieldColsSet = true;
  // A current cell beyond the new columns is dropped with its open edit, not stored.
  if (m_nCurCol != GX_INVALID && m_nCurCol > GetColCount()) ResetCurrentCell(FALSE);
  Redraw();
}

ROWCOL CGXBrowserGrid::GetAppendRow() { return FirstDataRow() + ROWCOL(std::max(0L, OnGetRecordCount())); }

BOOL CGXBrowserGrid::GetStyleRowCol(ROWCOL row, ROWCOL col, CGXStyle& style, GXModifyType mt, int nType) {
  BOOL stored = CGXGridCore::GetStyleRowCol(row, col, style, mt, nType);
  if (row == 0 && col >= FirstDataCol()) {
    // A value stored for the heading cell itself wins over the field name.
    if (!style.GetIncludeValue()) style.SetValue(GetFieldName(GetFieldFromCol(col)));
    return TRUE;
  }
  if (row < FirstDataRow() || col < FirstDataCol()) return stored;
  if (GetRecordFromRow(row) >= 0)
    OnLoadCellStyle(row, col, style, nullptr);
  else
    style.SetValue(CString());
  if (row == m_nEditRow) {
    auto it = m_dirty.find(col);
    if (it != m_dirty.end()) style.SetValue(it->second);
  }
  return TRUE;
}

BOOL CGXBrowserGrid::OnLoadCellStyle(ROWCOL row, ROWCOL col, CGXStyle& style, LPCTSTR) {
  if (!MoveTo(row)) return FALSE;
  CString text;
  if (!OnLoadCellValue(GetFieldFromCol(col), text)) return FALSE;
  style.SetValue(text);
  return TRUE;
}

BOOL CGXBrowserGrid::StoreValueRowCol(ROWCOL row, ROWCOL col, const CString& value, UINT flags) {
  if (row < FirstDataRow() || col < FirstDataCol()) return CGXGridCore::StoreValueRowCol(row, col, value, flags);
  if (m_nEditRow != GX_INVALID && m_nEditRow != row) {
    // Another row's edits are written first (the current cell was transferred by the caller).
    CString message;
    // Update is not used here: it would transfer the current cell again, while this call may
    // itself come from that transfer with the control still marked as modified.
    if (!OnFlushRecord(m_nEditRow, &message)) {
      m_strLastError = message;
      return FALSE;
    }
    ClearDirty();
  }
  m_nEditRow = row;
  m_bAddNew = GetRecordFromRow(row) < 0;
  m_dirty[col] = value;
  RedrawRowCol(row, col);
  return TRUE;
}

BOOL CGXBrowserGrid::Update(CString* message) {
  // The transfer comes before the test of m_nEditRow, because it may be what puts the first text
  // into the buffer.
  if (!TransferCurrentCell(TRUE)) {
    if (message) *message = m_strLastError;
    return FALSE;
  }
  if (m_nEditRow == GX_INVALID) return TRUE;
  CString error;
  if (!OnFlushRecord(m_nEditRow, &error)) {
    m_strLastError = error;
    if (message) *message = error;
    return FALSE;
  }
  ClearDirty();
  UnbindControl();
  Redraw();
  return TRUE;
}

void CGXBrowserGrid::CancelRecord() {
  TransferCurrentCell(FALSE);
  ClearDirty();
  UnbindControl();
  Redraw();
}

void CGXBrowserGrid::ClearDirty() {
  m_dirty.clear();
  m_nEditRow = GX_INVALID;
  m_bAddNew = false;
}

BOOL CGXBrowserGrid::SetCurrentCell(ROWCOL row, ROWCOL col, UINT flags) {
  if (row != m_nCurRow && row != GX_INVALID) {
    if (!TransferCurrentCell(TRUE)) return FALSE;
    CString message;
    if (m_nEditRow != GX_INVALID && m_nEditRow != row && !Update(&message)) {
      OnUpdateFailed(message);
      return FALSE;
    }
  }
  return CGXGridCore::SetCurrentCell(row, col, flags);
}

BOOL CGXBrowserGrid::DeleteRows(const CRowColArray& rows) {
  std::vector<ROWCOL> sorted(rows.GetData(), rows.GetData() + rows.GetSize());
  // Highest first, so a deletion does not shift the rows still to come: with rows 2 and 5,
  // deleting 2 first would turn 5 into 4.
  std::sort(sorted.begin(), sorted.end(), std::greater<ROWCOL>());
  BOOL ok = TRUE;
  for (ROWCOL row : sorted) {
    if (row == m_nEditRow) CancelRecord();
    if (GetRecordFromRow(row) < 0) continue;
    if (!OnDeleteRecord(row)) {
      ok = FALSE;
      // Records deleted before the failure stay deleted, so the refresh below runs in either case.
      break;
    }
  }
  OnRefresh();
  return ok;
}

void CGXBrowserGrid::OnRefresh() {
  // Edits go first, since their row number may now stand for another record. The current cell is
  // then clamped: row 10 becomes 7 when 7 is the last row.
  TransferCurrentCell(FALSE);
  ClearDirty();
  UnbindControl();
  const ROWCOL last = GetRowCount();
  DropSelectionBeyond(last);
  if (m_nCurRow != GX_INVALID) {
    if (last < FirstDataRow() || m_nCurCol > GetColCount()) {
      m_nCurRow = m_nCurCol = GX_INVALID;
    } else if (m_nCurRow > last) {
      m_nCurRow = last;
    }
  }
  if (m_nTopRow > last) m_nTopRow = std::max(FirstDataRow(), last);
  Redraw();
}

void CGXBrowserGrid::OnUpdateFailed(const CString& message) { AfxMessageBox(message, MB_OK | MB_ICONHAND); }
