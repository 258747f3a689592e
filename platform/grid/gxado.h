// Grids bound to an ADO recordset. Row r of the grid is the record at AbsolutePosition r (after the
// heading rows) in the recordset's current sort and filter; filtering is the recordset's own (Filter).
// Sorting by a column (SortByCol) is the grid's: it reads the column once and keeps its own order of
// the recordset's positions, rebuilt whenever the rows change (filter, refresh, added or deleted
// records); the recordset's Sort is left as the caller set it. Only the rows in view are read.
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

  // Writes the text into the field of the current record (the caller positioned it). FALSE, with the
  // reason in GetLastError, for a text the field cannot take (the record write then fails whole).
  virtual BOOL OnFlushCellValue(ROWCOL row, ROWCOL col, LPCTSTR text);
  BOOL OnDeleteRecord(ROWCOL row) override;
  void OnRefresh() override;

  // ---- sort, find, filter ----
  // Sorts by the column's field (text without regard to case, empty values first); the current cell
  // follows its record. ClearSort goes back to the recordset's order.
  BOOL SortByCol(ROWCOL col, BOOL ascending = TRUE);
  void ClearSort();
  BOOL IsSorted() const { return m_nSortField >= 0; }
  short GetSortField() const { return m_nSortField; }
  BOOL GetSortAscending() const { return m_bSortAscending; }
  // Told after the rows were sorted again or went back to the recordset's order.
  virtual void OnChangedSort() {}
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
  // Reads the sort column and orders the positions; the current cell goes to the record at keepPos
  // (a recordset position; 0: the current cell stays).
  void BuildOrder(LONG keepPos);
  // The recordset position of the current cell's record (0 when none).
  LONG CurrentPosition();
  // The recordset position (1-based) of a record of the grid.
  LONG PositionOfRecord(long record) const;

  _RecordsetPtr m_pRecordset;
  short m_nSortField = -1;
  bool m_bSortAscending = true;
  std::vector<LONG> m_order;  // record -> recordset position, while sorted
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
  [[nodiscard]] BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  CWnd* GridWnd() override { return this; }
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnLButtonDown(UINT flags, CPoint pt);
  afx_msg void OnLButtonUp(UINT flags, CPoint pt);
  afx_msg void OnLButtonDblClk(UINT flags, CPoint pt);
  afx_msg UINT OnGetDlgCode();
  afx_msg LRESULT OnUiDescribe(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
};
