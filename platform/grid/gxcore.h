// The grid kit's core: a grid of cells shown in a window, with a current cell and its editor, a
// selection of rows, cell controls, and the keys a person uses.
//
// Nothing is drawn. The core keeps what the drawing would need (styles, widths, the rows in view)
// and counts redraw requests so that tests can see them. The window is the derived class's
// (CGXAdoRecordWnd): the core reaches it through GridWnd().
//
// Editing: the current cell's control is the editor. Typing (UiGridType, or SetCurrentText on the
// control) makes it active and modified; TransferCurrentCell validates the text (OnValidateCell) and
// stores it (StoreValueRowCol). Moving the current cell transfers first; a refused validation keeps
// the current cell where it is.
//
// Keys (ProcessKeys, from the window's WM_KEYDOWN and WM_CHAR): arrows, Home, End, Ctrl+Home, Ctrl+End,
// PageUp, PageDown move the current cell; Enter stores the edit and moves to the next cell that is not
// read-only (right, then row by row from column 1); Escape drops the edit; Delete clears an editable
// cell; Ctrl+A selects all rows; a character starts editing the current cell with that character.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/grid/gxstyle.h"
#include "platform/mfc/wnd.h"

class CGXGridCore;

// Redraw flags.
constexpr UINT GX_INVALIDATE = 2;
constexpr UINT GX_UPDATENOW = 1;
constexpr UINT GX_SMART = 0;
// SetCurrentCell flags.
constexpr UINT GX_SCROLLINVIEW = 8;
constexpr UINT GX_NOSETFOCUS = 0x10;
// Scroll bar settings (SetScrollBarMode): shown always, never, or when the rows or columns do not fit.
constexpr int gxnEnabled = 1;
constexpr int gxnDisabled = 0;
constexpr int gxnAutomatic = 2;
// HitTest answers.
constexpr int GX_NOHIT = 0;
constexpr int GX_HEADERHIT = 1;
constexpr int GX_SELEDGEHIT = 2;
constexpr int GX_CELLHIT = 3;
// MoveCurrentCell directions.
enum GXDirectionType {
  GX_LEFT,
  GX_RIGHT,
  GX_UP,
  GX_DOWN,
  GX_TOP,
  GX_BOTTOM,
  GX_MOSTLEFT,
  GX_MOSTRIGHT,
  GX_PGUP,
  GX_PGDOWN
};

// A cell control: shows a cell and, for the current cell, edits it.
class CGXControl {
 public:
  explicit CGXControl(CGXGridCore* grid = nullptr) : m_pGrid(grid) {}
  virtual ~CGXControl() = default;
  CGXControl(const CGXControl&) = delete;
  CGXControl& operator=(const CGXControl&) = delete;

  // Binds the control to the cell (the current cell's control is bound when the cell becomes current).
  virtual void Init(ROWCOL row, ROWCOL col);
  // The editor's text: the edited text while active, else the cell's value.
  virtual BOOL GetCurrentText(CString& text);
  // Replaces the editor's text and marks it modified (activating the control).
  virtual void SetCurrentText(const CString& text);
  // The cell's value as stored.
  virtual BOOL GetValue(CString& text);
  virtual BOOL IsActive() const { return m_bActive; }
  virtual void SetActive(BOOL active);
  virtual BOOL GetModify() const { return m_bModified; }
  virtual void SetModify(BOOL modified) { m_bModified = modified != FALSE; }
  // Whether the control edits at all (a static or a heading does not).
  virtual BOOL IsEditable() const { return TRUE; }
  // Stores the edited text into the grid (StoreValueRowCol); TRUE when nothing was refused.
  virtual BOOL Store();
  // Drops the edit: inactive, unmodified, the cell's value back in the editor.
  virtual void Reset();
  // The text shown for a value (a check box shows "1"/"0" as it is).
  virtual CString GetDisplayText(const CGXStyle& style) { return style.GetValue(); }

  CGXGridCore* Grid() const { return m_pGrid; }
  void SetGrid(CGXGridCore* grid) { m_pGrid = grid; }
  ROWCOL m_nRow = 0, m_nCol = 0;

 protected:
  CGXGridCore* m_pGrid;
  CString m_strText;
  bool m_bActive = false;
  bool m_bModified = false;
};

class CGXEditControl : public CGXControl {
 public:
  using CGXControl::CGXControl;
};

class CGXStatic : public CGXControl {
 public:
  using CGXControl::CGXControl;
  BOOL IsEditable() const override { return FALSE; }
};

// "1" checked, "0" (or empty) unchecked; the space key and a click turn it over.
class CGXCheckBox : public CGXControl {
 public:
  using CGXControl::CGXControl;
};

// A drop-down list: the cell's value is the item data of an entry, shown as the entry's text. Choosing
// an entry puts its data into the editor and tells the grid's window as a combo box tells its parent
// (WM_COMMAND with CBN_SELENDOK).
class CGXComboBox : public CGXControl {
 public:
  using CGXControl::CGXControl;
  struct Entry {
    CString text;
    CString data;
  };
  void AddEntry(const CString& text, const CString& data) { m_entries.push_back({text, data}); }
  const std::vector<Entry>& GetEntries() const { return m_entries; }
  CString GetDisplayText(const CGXStyle& style) override;
  // Chooses the entry with the text for the current cell; FALSE when there is none or the cell cannot
  // be edited.
  BOOL Choose(const CString& text);
  // The entry whose data the editor holds because it was chosen; null once anything else was put there.
  const Entry* GetChosen() const { return m_nChosen < m_entries.size() ? &m_entries[m_nChosen] : nullptr; }
  void SetCurrentText(const CString& text) override;
  void Reset() override;

 private:
  std::vector<Entry> m_entries;
  size_t m_nChosen = size_t(-1);
};

class CGXGridCore {
 public:
  CGXGridCore();
  virtual ~CGXGridCore();
  CGXGridCore(const CGXGridCore&) = delete;
  CGXGridCore& operator=(const CGXGridCore&) = delete;

  // The grid's window (null before it is created).
  virtual CWnd* GridWnd() = 0;

  // ---- dimensions ----
  // The last row and column (row 0 and column 0 are the headings).
  virtual ROWCOL GetRowCount();
  virtual ROWCOL GetColCount();
  virtual BOOL SetRowCount(ROWCOL rows);
  virtual BOOL SetColCount(ROWCOL cols);
  // Heading rows beyond row 0 and heading columns beyond column 0 (none by default).
  virtual ROWCOL GetHeaderRows() { return 0; }
  virtual ROWCOL GetHeaderCols() { return 0; }

  // ---- styles and values ----
  // The style of a cell as the grid keeps it (the stored values of a plain grid, the record's value in
  // a browser grid). Derived grids add to it; FALSE when the cell has nothing.
  virtual BOOL GetStyleRowCol(ROWCOL row, ROWCOL col, CGXStyle& style, GXModifyType mt = gxCopy, int nType = 0);
  // Keeps a style for a cell (a plain grid's cells, any grid's headings).
  virtual BOOL StoreStyleRowCol(ROWCOL row, ROWCOL col, const CGXStyle* style, GXModifyType mt = gxOverride,
                                int nType = 0);
  // The style the cell shows: standard style, column style (SetColStyle), then GetStyleRowCol.
  CGXStyle LookupStyleRowCol(ROWCOL row, ROWCOL col);
  void ComposeStyleRowCol(ROWCOL row, ROWCOL col, CGXStyle* style) { *style = LookupStyleRowCol(row, col); }
  // The text the cell shows (the display text of its control).
  CString GetValueRowCol(ROWCOL row, ROWCOL col);
  BOOL SetValueRange(const CGXRange& range, const CString& value);
  // A cell's text coming from its editor (a plain grid keeps it; a browser grid buffers its record).
  virtual BOOL StoreValueRowCol(ROWCOL row, ROWCOL col, const CString& value, UINT flags = GX_UPDATENOW);
  // Column styles, composed under every cell of the column.
  void SetColStyle(ROWCOL col, const CGXStyle& style);
  CGXStyle& StandardStyle() { return m_standard; }
  void SetReadOnly(BOOL readOnly) { m_bReadOnly = readOnly != FALSE; }
  BOOL IsReadOnly() const { return m_bReadOnly; }
  // Whether the cell can be edited: the grid is not read-only, the style is not, the control edits.
  BOOL IsCellEditable(ROWCOL row, ROWCOL col);
  // Why a cell of a grid that can be changed takes no typing, in the person's words; empty when none is given.
  virtual std::string ReadOnlyCellReason(ROWCOL row, ROWCOL col) {
    (void)row, (void)col;
    return std::string();
  }

  // ---- current cell and editing ----
  BOOL GetCurrentCell(ROWCOL* row, ROWCOL* col) const;
  BOOL GetCurrentCell(ROWCOL& row, ROWCOL& col) const { return GetCurrentCell(&row, &col); }
  BOOL IsCurrentCell(ROWCOL row, ROWCOL col) const;
  // Moves the current cell (transferring a pending edit first); FALSE when refused or outside the grid.
  virtual BOOL SetCurrentCell(ROWCOL row, ROWCOL col, UINT flags = GX_SCROLLINVIEW | GX_UPDATENOW);
  // The current cell goes away (no cell is current); a pending edit is transferred first.
  BOOL ResetCurrentCell(BOOL storeEdit = TRUE);
  BOOL MoveCurrentCell(GXDirectionType direction, UINT count = 1, BOOL selectRange = FALSE);
  // The control of the current cell, bound to it; null without a current cell.
  virtual CGXControl* GetCurrentCellControl();
  // The control a cell's style names (the edit control by default).
  CGXControl* GetControl(ROWCOL row, ROWCOL col);
  // Starts editing the current cell: OnStartEditing must allow it and the cell be editable.
  BOOL StartEditing();
  // Validates and stores the current cell's edit (with save), or drops it; FALSE when validation refused.
  virtual BOOL TransferCurrentCell(BOOL saveAndValidate = TRUE, UINT flags = GX_UPDATENOW, BOOL createHint = TRUE);
  // Enter: store the edit, then the next cell that can be edited (right, then the following rows from
  // column 1). FALSE when the edit was refused or no such cell follows (the current cell stays).
  BOOL MoveToNextEditableCell();
  // Clears the current cell's value when it can be edited (stored as an empty text, like an edit).
  BOOL ClearCurrentCell();

  // ---- overridables ----
  virtual BOOL OnValidateCell(ROWCOL row, ROWCOL col);
  virtual BOOL OnStartEditing(ROWCOL row, ROWCOL col);
  virtual void OnModifyCell(ROWCOL row, ROWCOL col);
  virtual BOOL OnEndEditing(ROWCOL row, ROWCOL col);
  virtual BOOL OnCanMoveCurrentCell(ROWCOL oldRow, ROWCOL oldCol, ROWCOL newRow, ROWCOL newCol);
  virtual void OnMovedCurrentCell(ROWCOL row, ROWCOL col);
  virtual void OnChangedSelection(const CGXRange* range, BOOL isDragging, BOOL isKeyboard);
  // A check-box cell was turned over by the person (its editor holds the new value).
  virtual void OnClickedButtonRowCol(ROWCOL row, ROWCOL col) { (void)row, (void)col; }
  // A double click on a cell; FALSE when not handled.
  virtual BOOL OnLButtonDblClkRowCol(ROWCOL row, ROWCOL col, UINT flags, CPoint pt);
  // The left button double-clicked over the grid: a heading or cell under the point is told
  // (OnLButtonDblClkRowCol). FALSE when the point hits nothing.
  virtual BOOL DoLButtonDblClk(UINT flags, CPoint pt);
  // The left button released over the grid: a check box of the current cell under the point is turned
  // over. FALSE when nothing was done.
  virtual BOOL DoLButtonUp(UINT flags, CPoint pt);
  // Keyboard: TRUE when the key was used.
  virtual BOOL ProcessKeys(CWnd* sender, UINT message, UINT ch, UINT repeat = 1, UINT flags = 0);

  // ---- controls ----
  // Registers a cell control under an id; with own the grid deletes it. The default control is used
  // for cells whose style names no registered control.
  void RegisterControl(WORD id, CGXControl* control, BOOL isDefault = FALSE, BOOL own = TRUE);
  CGXControl* GetRegisteredControl(WORD id) const;
  // The texts a check box cell is described with to a reader of the window, "NO\nYES", so that it
  // reads as the grid's other yes and no cells do; empty (the default): its value, "1" or "0".
  void SetCheckBoxTexts(const std::string& noYes) { m_checkBoxTexts = noYes; }
  // A cell's value as a reader of the window is told it.
  CString GetDescribedValueRowCol(ROWCOL row, ROWCOL col);

  // ---- drawing ----
  virtual void Redraw(UINT flags = GX_INVALIDATE, BOOL createHint = TRUE);
  virtual void RedrawRowCol(ROWCOL row, ROWCOL col, UINT flags = GX_INVALIDATE, BOOL createHint = TRUE);
  void RedrawRowCol(const CGXRange& range, UINT flags = GX_INVALIDATE, BOOL createHint = TRUE);
  // What was asked to be drawn since the last ResetRedrawCounts (whole grid, single ranges).
  int GetRedrawCount() const { return m_nRedraws; }
  const std::vector<CGXRange>& GetRedrawnRanges() const { return m_redrawn; }
  void ResetRedrawCounts();
  // Holds redraws back while locked (a redraw asked meanwhile happens at the unlock).
  BOOL LockUpdate(BOOL lock = TRUE);
  BOOL IsLockUpdate() const { return m_nLockUpdate > 0; }

  // ---- geometry: widths in pixels, rows 18 high, the heading row 20, the heading column 24 ----
  int GetColWidth(ROWCOL col);
  BOOL SetColWidth(ROWCOL first, ROWCOL last, int width);
  BOOL HideCols(ROWCOL first, ROWCOL last, BOOL hide = TRUE);
  BOOL IsColHidden(ROWCOL col);
  int GetRowHeight(ROWCOL row);
  // GX_CELLHIT for a data cell, GX_HEADERHIT for a heading, GX_NOHIT elsewhere; row and column
  // of the point when given.
  virtual int HitTest(CPoint pt, ROWCOL* row = nullptr, ROWCOL* col = nullptr, CRect* rect = nullptr);
  // Rows in view: the first data row shown and how many fit in the window (at least one).
  ROWCOL GetTopRow() const { return m_nTopRow; }
  void SetTopRow(ROWCOL row);
  ROWCOL GetVisibleRowCount();
  ROWCOL GetLastVisibleRow();
  // The setting of a scroll bar (bar: SB_HORZ 0, SB_VERT 1, SB_BOTH 3; setting gxn*); kept for the
  // drawing, which asks GetScrollBarMode.
  void SetScrollBarMode(int bar, int setting, BOOL redraw = TRUE);
  int GetScrollBarMode(int bar) const { return bar == 0 ? m_nHorzScrollBar : m_nVertScrollBar; }

  // ---- selection of rows ----
  // Selects or deselects whole rows of range (cells select their rows).
  void SelectRange(const CGXRange& range, BOOL select = TRUE, BOOL update = TRUE);
  void SetSelection(POSITION) { ClearSelection(); }
  void ClearSelection(BOOL update = TRUE);
  BOOL IsRowSelected(ROWCOL row) const;
  ROWCOL GetSelectedRowCount() const;
  // The selected data rows in order; with none selected and useCurrentCell, the current cell's row.
  ROWCOL GetSelectedRows(CRowColArray& rows, BOOL rangeRowsOnly = FALSE, BOOL useCurrentCell = TRUE);
  // Whether several rows may be selected (else selecting a row drops the others).
  void SetAllowMultiSelect(BOOL on) { m_bMultiSelect = on != FALSE; }
  BOOL GetAllowMultiSelect() const { return m_bMultiSelect; }

 protected:
  // The first row and column that hold data.
  ROWCOL FirstDataRow() { return GetHeaderRows() + 1; }
  ROWCOL FirstDataCol() { return GetHeaderCols() + 1; }
  void NotifySelection(BOOL isKeyboard);
  void DropSelectionBeyond(ROWCOL lastRow);
  // The current cell's control is bound afresh at its next use (after the data changed).
  void UnbindControl() { m_pBoundControl = nullptr; }
  // The column's style (null when none was set).
  const CGXStyle* GetColStyle(ROWCOL col) const;

  ROWCOL m_nCurRow = GX_INVALID, m_nCurCol = GX_INVALID;
  ROWCOL m_nTopRow = 1;

 private:
  int m_nHorzScrollBar = gxnEnabled, m_nVertScrollBar = gxnEnabled;
  struct RegControl {
    CGXControl* control;
    bool own;
  };
  std::map<WORD, RegControl> m_controls;
  WORD m_nDefaultControl = GX_IDS_CTRL_EDIT;
  CGXControl* m_pBoundControl = nullptr;  // the control bound to the current cell
  ROWCOL m_nRows = 0, m_nCols = 0;
  std::map<std::pair<ROWCOL, ROWCOL>, CGXStyle> m_cells;
  std::map<ROWCOL, CGXStyle> m_colStyles;
  std::string m_checkBoxTexts;
  std::map<ROWCOL, int> m_colWidths;
  std::set<ROWCOL> m_hiddenCols;
  CGXStyle m_standard;
  std::set<ROWCOL> m_selected;
  bool m_bReadOnly = false;
  bool m_bMultiSelect = true;
  int m_nRedraws = 0;
  std::vector<CGXRange> m_redrawn;
  int m_nLockUpdate = 0;
  bool m_bRedrawPending = false;
};
