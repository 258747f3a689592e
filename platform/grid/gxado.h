// Grids bound to an ADO recordset. Row r of the grid is the record at AbsolutePosition r (after the
// heading rows) in the recordset's current sort and filter, so sorting and filtering are the
// recordset's own (Sort, Filter); only the rows in view are read.
//
// Cell texts: a NULL value shows as "", a date as its display format (the column style's format, by
// default "%Y-%m-%d"), everything else as VariantChangeType gives it. Stored texts go back through
// VariantChangeType to the field's type; "" stores NULL.
#pragma once

#include "platform/ado/ado.h"
#include "platform/grid/gxbrowse.h"

class CGXAdoGrid : public CGXBrowserGrid {
 public:
  CGXAdoGrid() = default;

  // The recordset shown (null: an empty grid). Setting it resets the columns to its fields.
  virtual _Recordset* OnGetRecordset() { return m_pRecordset; }
  void SetRecordset(_Recordset* rs);

  long OnGetRecordCount() override;
  short GetFieldCount() override;
  CString GetFieldName(short field) override;
  BOOL MoveTo(ROWCOL row) override;
  BOOL OnLoadCellValue(short field, CString& text) override;
  // The value's text in the column style's format.
  BOOL OnLoadCellStyle(ROWCOL row, ROWCOL col, CGXStyle& style, LPCTSTR existing) override;
  // The value of a field of the current record (VT_EMPTY when there is none).
  _variant_t GetFieldValue(short field);
  // The display text of a value (format: the framework's format strings, see morfalon's grid formats).
  static CString ValueToText(const _variant_t& value, const CString& format = CString());

  // Writes the text into the field of the current record (the caller positioned it).
  virtual BOOL OnFlushCellValue(ROWCOL row, ROWCOL col, LPCTSTR text);
  BOOL OnDeleteRecord(ROWCOL row) override;

  // ---- sort, find, filter: the recordset's own ----
  // Sorts by the column's field; the current cell follows its record.
  BOOL SortByCol(ROWCOL col, BOOL ascending = TRUE);
  // The row of the first record from row on (or before it, backwards) that matches an ADO Find
  // criterion; GX_INVALID when none. The recordset's position is kept.
  ROWCOL FindRow(const CString& criterion, ROWCOL fromRow = 1, BOOL forward = TRUE);
  // Restricts the rows (an ADO Filter criterion; "" clears); the current cell goes to the first row.
  BOOL SetFilter(const CString& criterion);
  CString GetFilter();

 protected:
  BOOL OnFlushRecord(ROWCOL row, CString* message) override;
  // Called after the changed fields were written and before the record is updated.
  virtual void OnPrepareRecordUpdate(ROWCOL row, BOOL adding);

  _RecordsetPtr m_pRecordset;
};

// The window of a recordset grid: a CWnd that carries the grid. Keys reach ProcessKeys; the window
// answers the UI description message with its columns and rows (platform/grid/gxui.h).
class CGXAdoRecordWnd : public CWnd, public CGXAdoGrid {
  DECLARE_DYNAMIC(CGXAdoRecordWnd)
 public:
  CGXAdoRecordWnd() = default;
  ~CGXAdoRecordWnd() override;
  // Creates the grid window ("GXWND") as a child.
  using CWnd::Create;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  CWnd* GridWnd() override { return this; }
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnLButtonDown(UINT flags, CPoint pt);
  afx_msg void OnLButtonDblClk(UINT flags, CPoint pt);
  afx_msg UINT OnGetDlgCode();
  afx_msg LRESULT OnUiDescribe(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

  ROWCOL m_nSortCol = GX_INVALID;
  bool m_bSortAscending = true;
};
