// The framework library's grids over the grid kit: CFixedAdoGridWnd (a recordset grid with the
// library's configuration applied), CBaseGrid (rows by key, values by field, row notices, selection),
// CListGrid / CListGridEx (read-only lists, several rows selectable) and CEditGrid (editable, with an
// append row). Also the selected-row enumerator, the grid lock and the recordset-position keeper.
#pragma once

#include "morfalon/grid_info.h"
#include "platform/grid/gxado.h"

class CBaseCnt;

class CFixedAdoGridWnd : public CGXAdoRecordWnd {
  DECLARE_DYNAMIC(CFixedAdoGridWnd)
 public:
  // Shows the configuration: the columns it lists (visible ones), headings, widths, formats.
  virtual void ApplyCfg(const CMapCustGridCfg& cfg);
  const CMapCustGridCfg& GetCfg() const { return m_cfg; }
  // The configuration column of a grid column (-1 for none).
  int GetCfgColumn(ROWCOL col);

 protected:
  CMapCustGridCfg m_cfg;
  std::vector<int> m_colCfg;  // grid column - 1 -> configuration column
};

class CBaseGrid : public CFixedAdoGridWnd {
  DECLARE_DYNAMIC(CBaseGrid)
 public:
  CBaseGrid();
  ~CBaseGrid() override;

  // The container the grid belongs to (set by CBaseCnt::AttachGrid).
  CBaseCnt* GetContainer() const { return m_pContainer; }
  void SetContainer(CBaseCnt* container) { m_pContainer = container; }
  // The key column's field (the main data set's key, else the first key column, else field 0).
  void SetKeyField(const std::string& field) { m_strKeyField = field; }
  const std::string& GetKeyField() const { return m_strKeyField; }

  // The current row's key (VT_EMPTY without a current data row).
  virtual _variant_t GetID();
  // The row of a key (GX_INVALID when not shown).
  ROWCOL FindRowByID(const _variant_t& id);
  // A field (name or 0-based index) of a row's record; VT_EMPTY for a row without a record.
  _variant_t GetValueFromRow(ROWCOL row, const _variant_t& field);
  // Writes a field of a row's record at once (Update of the recordset); FALSE when it failed.
  BOOL SetValueToRow(ROWCOL row, const _variant_t& field, const _variant_t& value);
  // Notices of a changed row: the rows are read again and the row of the id becomes current. The
  // answer: whether the row is shown (it may fall outside the filter).
  virtual BOOL PostAdd(const _variant_t& id);
  virtual BOOL PostEdit(const _variant_t& id);
  virtual BOOL PostDel(const _variant_t& id = _variant_t());
  // Reads the rows again (the container's query, or the recordset as it is now).
  virtual void Requery();

  virtual BOOL IsEditGrid() { return FALSE; }
  void SelectAllRows();
  // Makes (row, col) the current cell; other selected rows are dropped.
  BOOL SelectRowCol(ROWCOL row, ROWCOL col);
  long GetRecordCountFromRecordset();
  // The configuration index of a grid column: the recordset field it shows (-1 for none).
  int GetCfgIndexForColumn(ROWCOL col);
  // Called before a stored row goes to the recordset (adding or changing).
  virtual void PreUpdateRecordset();

  // Formats, value lists, check boxes and editability from the configuration.
  BOOL OnLoadCellStyle(ROWCOL row, ROWCOL col, CGXStyle& style, LPCTSTR existing) override;
  BOOL OnStartEditing(ROWCOL row, ROWCOL col) override;
  // Deletes the row's record; FALSE when it failed.
  virtual BOOL OnDeleteRow(ROWCOL row);
  // With row keys on, Delete on whole rows chosen deletes them (an editable grid's by OnDeleteRow, highest
  // first; a list's by its container's delete command), and in the row for new rows, nothing typed into it yet,
  // stores nothing. Insert is the container's add command, when it has one.
  void SetRowKeys(BOOL on) { m_bRowKeys = on != FALSE; }
  BOOL ProcessKeys(CWnd* sender, UINT message, UINT ch, UINT repeat = 1, UINT flags = 0) override;
  // A stored row changes the container's sums.
  BOOL OnFlushRecord(ROWCOL row, CString* message) override;

  void OnMovedCurrentCell(ROWCOL row, ROWCOL col) override;
  void OnChangedSort() override;
  void OnRefresh() override;
  void OnChangedSelection(const CGXRange* range, BOOL isDragging, BOOL isKeyboard) override;

  // Locks held by CGridLocker: while locked the grid sends no row or selection notices.
  int m_nLock = 0;

 protected:
  void OnPrepareRecordUpdate(ROWCOL row, BOOL adding) override;
  // A value list's column takes one of its texts as the text's position in the list; a date cell's
  // takes a date in the person's form.
  BOOL OnFlushCellValue(ROWCOL row, ROWCOL col, LPCTSTR text) override;
  BOOL MoveToField(ROWCOL row, const _variant_t& field, FieldPtr& out);

  CBaseCnt* m_pContainer = nullptr;
  std::string m_strKeyField;
  bool m_bRowKeys = false;
};

class CListGrid : public CBaseGrid {
  DECLARE_DYNAMIC(CListGrid)
 public:
  CListGrid();
};

class CListGridEx : public CListGrid {
  DECLARE_DYNAMIC(CListGridEx)
};

class CEditGrid : public CBaseGrid {
  DECLARE_DYNAMIC(CEditGrid)
 public:
  CEditGrid();
  BOOL IsEditGrid() override { return TRUE; }
};

// The framework's amount editor (an edit cell control under its own id). It takes a number with at most
// as many decimals as the cell's user attribute 5 says (2 without it) and, when the cell's user attribute
// 6 gives one, at most that many digits in all; "," is taken for "." and blanks between digits are
// dropped. A text it cannot take stays in the cell, and the cell says why (Polish, as the person reads it).
constexpr WORD PEL_IDS_CTRL_CURREDIT = 0xD100;
constexpr WORD PEL_CURREDIT_DECIMALS = 5;
constexpr WORD PEL_CURREDIT_DIGITS = 6;
class CPelGXCurrEdit : public CGXEditControl {
 public:
  using CGXEditControl::CGXEditControl;
  BOOL Store() override;
  // Why the text is no amount for a cell of these limits (empty: it is one); normalized receives the amount
  // in the documents' form ("1 234,5" as "1234.50"), to store.
  static std::string CheckAmount(const CString& text, int decimals, int digits, CString& normalized);
};

// The selected rows of a grid (the current row when none is selected), one after the other.
class CListEnum {
 public:
  // Collects the rows; count receives their number. FALSE without a grid.
  BOOL Reset(CBaseGrid* grid, ULONG* count = nullptr);
  BOOL Next(ROWCOL& row);
  BOOL Skip(ULONG n);

 private:
  CRowColArray m_rows;
  INT_PTR m_nPos = 0;
};

// Holds the grid's lock for its life (nestable).
class CGridLocker {
 public:
  CGridLocker(CBaseGrid* grid, BOOL lock = TRUE);
  ~CGridLocker();
  CGridLocker(const CGridLocker&) = delete;
  CGridLocker& operator=(const CGridLocker&) = delete;

 private:
  CBaseGrid* m_pGrid;
  bool m_bLocked;
};

// Keeps a recordset's position (its bookmark) and puts it back at destruction, when the recordset is
// open and the bookmark still valid.
class CRecordsetBookmark {
 public:
  explicit CRecordsetBookmark(_Recordset* rs);
  ~CRecordsetBookmark();
  CRecordsetBookmark(const CRecordsetBookmark&) = delete;
  CRecordsetBookmark& operator=(const CRecordsetBookmark&) = delete;

 private:
  _RecordsetPtr m_rs;
  _variant_t m_bookmark;
};
