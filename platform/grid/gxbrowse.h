// The record-browsing grid: every data row is a record of a data source, every data column one of its
// fields. Edits of a row are buffered until the row is left (or Update is called), then written as one
// record (OnFlushRecord); CancelRecord drops them. With appending allowed, a last empty row takes a
// new record.
#pragma once

#include <map>
#include <vector>

#include "platform/grid/gxcore.h"

class CGXBrowserGrid : public CGXGridCore {
 public:
  CGXBrowserGrid();

  // ---- the data source (the derived grid's) ----
  // Number of records; fields.
  virtual long OnGetRecordCount() = 0;
  virtual short GetFieldCount() = 0;
  virtual CString GetFieldName(short field) = 0;
  // Positions the source on the record of the row; FALSE for a row without a record.
  virtual BOOL MoveTo(ROWCOL row) = 0;
  // The text of a field of the current record.
  virtual BOOL OnLoadCellValue(short field, CString& text) = 0;

  // ---- rows and columns ----
  ROWCOL GetRowCount() override;
  ROWCOL GetColCount() override;
  // The record (0-based) of a data row; negative for headings and the append row.
  virtual long GetRecordFromRow(ROWCOL row);
  virtual ROWCOL GetRowFromRecord(long record);
  // The field (0-based) shown in a column; -1 for the heading column or a column beyond the fields.
  virtual short GetFieldFromCol(ROWCOL col);
  virtual ROWCOL GetColFromField(short field);
  // Which fields are shown, in which order (every field, in order, by default).
  void SetFieldColumns(const std::vector<short>& fields);
  const std::vector<short>& GetFieldColumns() const { return m_colFields; }
  // The last row, empty, that takes a new record.
  void SetCanAppend(BOOL on) { m_bCanAppend = on != FALSE; }
  BOOL GetCanAppend() const { return m_bCanAppend && !IsReadOnly(); }
  ROWCOL GetAppendRow();

  // ---- styles: the record's value for data cells, the field name as the column heading ----
  BOOL GetStyleRowCol(ROWCOL row, ROWCOL col, CGXStyle& style, GXModifyType mt = gxCopy, int nType = 0) override;
  // Loads a data cell's style from its record (value first; derived grids add formats and colours).
  virtual BOOL OnLoadCellStyle(ROWCOL row, ROWCOL col, CGXStyle& style, LPCTSTR existing);

  // ---- editing of records ----
  BOOL StoreValueRowCol(ROWCOL row, ROWCOL col, const CString& value, UINT flags = GX_UPDATENOW) override;
  // Writes the buffered row (transferring the current cell first); FALSE with the reason in message.
  virtual BOOL Update(CString* message = nullptr);
  // Drops the buffered row and the current cell's edit.
  virtual void CancelRecord();
  // Whether a row has buffered edits, and which row (GX_INVALID: none).
  BOOL IsRecordDirty() const { return m_nEditRow != GX_INVALID; }
  ROWCOL GetEditRow() const { return m_nEditRow; }
  BOOL IsAddNewMode() const { return m_bAddNew; }
  // Moving to another row writes the buffered row first; a failed write keeps the current cell and the
  // edits, and is shown (OnUpdateFailed).
  BOOL SetCurrentCell(ROWCOL row, ROWCOL col, UINT flags = GX_SCROLLINVIEW | GX_UPDATENOW) override;
  // Deletes the records of the rows (highest first); FALSE when one failed.
  virtual BOOL DeleteRows(const CRowColArray& rows);
  virtual BOOL OnDeleteRecord(ROWCOL row) = 0;
  // Reading the data again after the source changed: buffered edits are dropped, the current cell is
  // kept within the rows.
  virtual void OnRefresh();

  // The last failure of a write.
  const CString& GetLastError() const { return m_strLastError; }
  // Shows why a row could not be written when the person left it (a message box with the reason).
  virtual void OnUpdateFailed(const CString& message);

 protected:
  // Writes one record: the changed fields of the row (a new record for the append row).
  virtual BOOL OnFlushRecord(ROWCOL row, CString* message) = 0;
  // The buffered texts of the row by column.
  const std::map<ROWCOL, CString>& DirtyCells() const { return m_dirty; }
  void ClearDirty();

  std::vector<short> m_colFields;
  bool m_bFieldColsSet = false;
  bool m_bCanAppend = false;
  ROWCOL m_nEditRow = GX_INVALID;
  bool m_bAddNew = false;
  std::map<ROWCOL, CString> m_dirty;
  CString m_strLastError;
};
