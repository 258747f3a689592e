/*
 * Holds the cells, current cell, selection and geometry of a grid and turns keys and clicks into
 * moves and edits. A cell's look is put together on demand by LookupStyleRowCol from the standard,
 * column and cell styles. Control objects are shared by cells: GetCurrentCellControl binds one to
 * the current cell, StartEditing activates it, and TransferCurrentCell validates and stores its
 * text or throws it away. SetCurrentCell runs that transfer before it moves, so an edit ends in
 * the cell where it began.
 */
#include "platform/grid/gxcore.h"

#include <algorithm>

namespace {
constexpr int kHeaderRowHeight = 20;
constexpr int kRowHeight = 18;
constexpr int kHeaderColWidth = 24;
constexpr int kDefaultColWidth = 64;
// The most ranges RedrawRowCol remembers before it drops the oldest.
constexpr size_t kRedrawnKept = 256;
// GetKeyState sets the high bit of its short result while the key is down, which makes it
// negative.
bool KeyHeld(int vk) { return GetKeyState(vk) < 0; }
}  // namespace

// ---- CGXControl ----------------------------------------------------------------------------------
void CGXControl::Init(ROWCOL row, ROWCOL col) {
  // The position must be set before Reset, which reads the text of that cell.
  m_nRow = row, m_nCol = col;
  Reset();
}

BOOL CGXControl::GetValue(CString& text) {
  // Reads the value through the grid's styles, so text still being edited is not seen here;
  // GetCurrentText returns that.
  text = m_pGrid ? m_pGrid->LookupStyleRowCol(m_nRow, m_nCol).GetValue() : CString();
  return TRUE;
}

BOOL CGXControl::GetCurrentText(CString& text) {
  if (m_bActive) {
    text = m_strText;
    return TRUE;
  }
  return GetValue(text);
}

void CGXControl::SetCurrentText(const CString& text) {
  m_strText = text;
  // Setting text opens the edit by itself, without asking IsCellEditable or OnStartEditing.
  // Callers that act for the user go through StartEditing first.
  m_bActive = true;
  m_bModified = true;
  if (m_pGrid) m_pGrid->OnModifyCell(m_nRow, m_nCol);
}

void CGXControl::SetActive(BOOL active) {
  // The stored text is loaded only on the change to active, so activating twice does not overwrite
  // what was typed.
  if (active && !m_bActive) GetValue(m_strText);
  m_bActive = active != FALSE;
}

BOOL CGXControl::Store() {
  BOOL ok = TRUE;
  if (m_bModified && m_pGrid) ok = m_pGrid->StoreValueRowCol(m_nRow, m_nCol, m_strText);
  // After a failed store the text stays marked as modified, so a later transfer tries it again.
  if (ok) m_bModified = false;
  return ok;
}

void CGXControl::Reset() {
  m_bActive = false;
  m_bModified = false;
  GetValue(m_strText);
}

// ---- CGXComboBox ---------------------------------------------------------------------------------
CString CGXComboBox::GetDisplayText(const CGXStyle& style) {
  // The cell holds an entry's data and shows its text. The first entry with that data wins, and a
  // value that matches none is shown as it is.
  const CString& value = style.GetValue();
  for (const Entry& e : m_entries)
    if (e.data == value) return e.text;
  return value;
}

BOOL CGXComboBox::Choose(const CString& text) {
  if (!m_pGrid || !m_pGrid->IsCurrentCell(m_nRow, m_nCol) || !m_pGrid->StartEditing()) return FALSE;
  for (size_t i = 0; i < m_entries.size(); ++i)
    if (const Entry& e = m_entries[i]; e.text == text) {
      SetCurrentText(e.data);
      // Set after SetCurrentText, which resets the index to -1.
      m_nChosen = i;
      // The grid's own window is told synchronously, once text and index are both in place, so a
      // handler can read the choice.
      if (CWnd* wnd = m_pGrid->GridWnd(); wnd && wnd->m_hWnd)
        wnd->SendMessage(WM_COMMAND, MAKEWPARAM(0, CBN_SELENDOK), 0);
      return TRUE;
    }
  return FALSE;
}

void CGXComboBox::SetCurrentText(const CString& text) {
  // Text set from elsewhere does not count as a choice from the list, even if it equals an entry's
  // data.
  m_nChosen = size_t(-1);
  CGXControl::SetCurrentText(text);
}

void CGXComboBox::Reset() {
  m_nChosen = size_t(-1);
  CGXControl::Reset();
}

// ---- CGXGridCore ---------------------------------------------------------------------------------
CGXGridCore::CGXGridCore() {
  RegisterControl(GX_IDS_CTRL_EDIT, new CGXEditControl(this), TRUE);
  RegisterControl(GX_IDS_CTRL_STATIC, new CGXStatic(this));
  RegisterControl(GX_IDS_CTRL_CHECKBOX, new CGXCheckBox(this));
  RegisterControl(GX_IDS_CTRL_HEADER, new CGXStatic(this));
}

CGXGridCore::~CGXGridCore() {
  // Controls registered without ownership are left to whoever registered them.
  for (auto& [id, c] : m_controls)
    if (c.own) delete c.control;
}

ROWCOL CGXGridCore::GetRowCount() { return m_nRows; }
ROWCOL CGXGridCore::GetColCount() { return m_nCols; }

BOOL CGXGridCore::SetRowCount(ROWCOL rows) {
  m_nRows = rows;
  DropSelectionBeyond(rows);
  return TRUE;
}

BOOL CGXGridCore::SetColCount(ROWCOL cols) {
  m_nCols = cols;
  return TRUE;
}

BOOL CGXGridCore::GetStyleRowCol(ROWCOL row, ROWCOL col, CGXStyle& style, GXModifyType mt, int) {
  auto it = m_cells.find({row, col});
  // FALSE tells the caller that nothing is stored for the cell; style is then untouched.
  if (it == m_cells.end()) return FALSE;
  style.ChangeStyle(it->second, mt);
  return TRUE;
}

BOOL CGXGridCore::StoreStyleRowCol(ROWCOL row, ROWCOL col, const CGXStyle* style, GXModifyType mt, int) {
  // A null style removes the cell's entry, value included; otherwise the style is merged into what
  // is stored, as mt says.
  if (!style) {
    m_cells.erase({row, col});
    return TRUE;
  }
  m_cells[{row, col}].ChangeStyle(*style, mt);
  return TRUE;
}

// Later layers win: the standard style, then the heading settings or the column style, then the
// cell's own.
CGXStyle CGXGridCore::LookupStyleRowCol(ROWCOL row, ROWCOL col) {
  CGXStyle style = m_standard;
  if (row < FirstDataRow() || col < FirstDataCol()) {
    style.SetReadOnly(TRUE).SetControl(GX_IDS_CTRL_HEADER);
  } else {
    auto it = m_colStyles.find(col);
    if (it != m_colStyles.end()) style.ChangeStyle(it->second, gxOverride);
  }
  // The cell is read into an empty style, not into the merged one, so that an override of
  // GetStyleRowCol can tell whether the cell itself has a value. CGXBrowserGrid relies on this for
  // its headings.
  CGXStyle cell;
  if (GetStyleRowCol(row, col, cell, gxOverride, 0)) style.ChangeStyle(cell, gxOverride);
  return style;
}

CString CGXGridCore::GetValueRowCol(ROWCOL row, ROWCOL col) {
  CGXStyle style = LookupStyleRowCol(row, col);
  CGXControl* control = GetRegisteredControl(style.GetControl());
  // The control turns the stored value into what is shown, as a combo box does with its entries.
  return control ? control->GetDisplayText(style) : style.GetValue();
}

CString CGXGridCore::GetDescribedValueRowCol(ROWCOL row, ROWCOL col) {
  const CGXStyle style = LookupStyleRowCol(row, col);
  // The text before the newline stands for a cleared box, the text after it for a ticked one. With
  // "No\nYes", a value of "1" gives "Yes", and "0" or an empty value gives "No". Without a newline
  // the ordinary display text is used.
  const size_t newline = m_checkBoxTexts.find('\n');
  auto* box = dynamic_cast<CGXCheckBox*>(GetRegisteredControl(style.GetControl()));
  if (newline == std::string::npos || row < FirstDataRow() || !box) return GetValueRowCol(row, col);
  // A box ticked or cleared in the current cell and not stored yet is read as the person left it.
  CString current;
  const bool pending = IsCurrentCell(row, col) && box->IsActive() && box->GetCurrentText(current);
  const std::string value = static_cast<const char*>(pending ? current : style.GetValue());
  const bool checked = !value.empty() && value != "0";
  return CString((checked ? m_checkBoxTexts.substr(newline + 1) : m_checkBoxTexts.substr(0, newline)).c_str());
}

BOOL CGXGridCore::SetValueRange(const CGXRange& range, const CString& value) {
  if (!range.IsValid()) return FALSE;
  BOOL ok = TRUE;
  // The range is cut to the grid's rows and columns. The store stands before "&& ok" in the loop,
  // so a failed cell does not stop the others from being tried.
  for (ROWCOL r = range.top; r <= std::min(range.bottom, GetRowCount()); ++r)
    for (ROWCOL c = range.left; c <= std::min(range.right, GetColCount()); ++c)
      ok = StoreValueRowCol(r, c, value) && ok;
  return ok;
}

BOOL CGXGridCore::StoreValueRowCol(ROWCOL row, ROWCOL col, const CString& value, UINT) {
  m_cells[{row, col}].SetValue(value);
  RedrawRowCol(row, col);
  return TRUE;
}

void CGXGridCore::SetColStyle(ROWCOL col, const CGXStyle& style) { m_colStyles[col] = style; }

BOOL CGXGridCore::IsCellEditable(ROWCOL row, ROWCOL col) {
  // The cheap limits are checked before the style is looked up, since in a derived grid the lookup
  // may read a record.
  if (m_bReadOnly || row < FirstDataRow() || col < FirstDataCol() || row > GetRowCount() || col > GetColCount())
    return FALSE;
  CGXStyle style = LookupStyleRowCol(row, col);
  if (style.GetReadOnly() || !style.GetEnabled()) return FALSE;
  CGXControl* control = GetRegisteredControl(style.GetControl());
  return control && control->IsEditable();
}

// ---- current cell ----
BOOL CGXGridCore::GetCurrentCell(ROWCOL* row, ROWCOL* col) const {
  if (m_nCurRow == GX_INVALID) return FALSE;
  if (row) *row = m_nCurRow;
  if (col) *col = m_nCurCol;
  return TRUE;
}

BOOL CGXGridCore::IsCurrentCell(ROWCOL row, ROWCOL col) const {
  return m_nCurRow != GX_INVALID && m_nCurRow == row && m_nCurCol == col;
}

// Moves in a fixed order: check the limits, ask for permission, transfer the open edit, and only
// then change the position. A refusal at any step leaves the current cell where it was.
BOOL CGXGridCore::SetCurrentCell(ROWCOL row, ROWCOL col, UINT flags) {
  if (row < FirstDataRow() || col < FirstDataCol() || row > GetRowCount() || col > GetColCount()) return FALSE;
  if (IsCurrentCell(row, col)) return TRUE;
  if (!OnCanMoveCurrentCell(m_nCurRow, m_nCurCol, row, col)) return FALSE;
  // Must run while m_nCurRow and m_nCurCol still name the old cell, because the transfer works on
  // the control bound to them.
  if (!TransferCurrentCell(TRUE)) return FALSE;
  ROWCOL oldRow = m_nCurRow, oldCol = m_nCurCol;
  m_nCurRow = row, m_nCurCol = col;
  // Unbinds the control so that the next GetCurrentCellControl initialises one for the new cell.
  // The same object may serve both cells.
  m_pBoundControl = nullptr;
  if (flags & GX_SCROLLINVIEW) {
    // Scrolls just far enough: with top row 1 and 20 visible rows, going to row 25 makes row 6 the
    // top, so 25 is the last row in view.
    ROWCOL visible = GetVisibleRowCount();
    if (row < m_nTopRow)
      m_nTopRow = row;
    else if (row >= m_nTopRow + visible)
      m_nTopRow = row - visible + 1;
  }
  if (oldRow != GX_INVALID) RedrawRowCol(oldRow, oldCol);
  RedrawRowCol(row, col);
  OnMovedCurrentCell(row, col);
  return TRUE;
}

BOOL CGXGridCore::ResetCurrentCell(BOOL storeEdit) {
  if (m_nCurRow == GX_INVALID) return TRUE;
  // With storeEdit FALSE the open edit is discarded. With TRUE, a text that cannot be stored keeps
  // the cell current.
  if (!TransferCurrentCell(storeEdit)) return FALSE;
  m_nCurRow = m_nCurCol = GX_INVALID;
  m_pBoundControl = nullptr;
  return TRUE;
}

BOOL CGXGridCore::MoveCurrentCell(GXDirectionType direction, UINT count, BOOL) {
  ROWCOL lastRow = GetRowCount(), lastCol = GetColCount();
  if (lastRow < FirstDataRow() || lastCol < FirstDataCol()) return FALSE;
  ROWCOL row = m_nCurRow, col = m_nCurCol;
  // Without a current cell the move starts from the first data cell and the step still applies, so
  // one step down lands on the second data row.
  if (row == GX_INVALID) row = FirstDataRow(), col = FirstDataCol();
  // Walks past hidden columns in the direction of step. It may end outside the data columns when
  // the rest are hidden, which is caught after the switch.
  auto visibleCol = [&](ROWCOL c, int step) {
    while (c >= FirstDataCol() && c <= lastCol && IsColHidden(c)) c = ROWCOL(long(c) + step);
    return c;
  };
  const ROWCOL page = GetVisibleRowCount();
  switch (direction) {
    case GX_LEFT:
      col = col > FirstDataCol() ? visibleCol(col - 1, -1) : col;
      break;
    case GX_RIGHT:
      col = col < lastCol ? visibleCol(col + 1, 1) : col;
      break;
    case GX_UP:
      // Comparing before subtracting stops a large count at the first row: from row 3, five rows
      // up gives the first data row.
      row = row >= FirstDataRow() + count ? row - count : FirstDataRow();
      break;
    case GX_DOWN:
      row = std::min(lastRow, row + count);
      break;
    case GX_PGUP:
      row = row >= FirstDataRow() + page ? row - page : FirstDataRow();
      break;
    case GX_PGDOWN:
      row = std::min(lastRow, row + page);
      break;
    case GX_TOP:
      row = FirstDataRow();
      break;
    case GX_BOTTOM:
      row = lastRow;
      break;
    case GX_MOSTLEFT:
      col = visibleCol(FirstDataCol(), 1);
      break;
    case GX_MOSTRIGHT:
      col = visibleCol(lastCol, -1);
      break;
  }
  // No visible column lies that way, so the column stays as it was.
  if (col < FirstDataCol() || col > lastCol) col = m_nCurCol == GX_INVALID ? FirstDataCol() : m_nCurCol;
  return SetCurrentCell(row, col);
}

CGXControl* CGXGridCore::GetControl(ROWCOL row, ROWCOL col) {
  CGXStyle style = LookupStyleRowCol(row, col);
  // The default control serves a style that names no control, or one whose id is not registered.
  CGXControl* control = GetRegisteredControl(style.GetIncludeControl() ? style.GetControl() : m_nDefaultControl);
  return control ? control : GetRegisteredControl(m_nDefaultControl);
}

CGXControl* CGXGridCore::GetCurrentCellControl() {
  if (m_nCurRow == GX_INVALID) return nullptr;
  // A control already bound to this cell is returned as it is, because Init would reset it and
  // lose an open edit.
  if (m_pBoundControl && m_pBoundControl->m_nRow == m_nCurRow && m_pBoundControl->m_nCol == m_nCurCol)
    return m_pBoundControl;
  CGXControl* control = GetControl(m_nCurRow, m_nCurCol);
  if (control) control->Init(m_nCurRow, m_nCurCol);
  m_pBoundControl = control;
  return control;
}

BOOL CGXGridCore::StartEditing() {
  if (m_nCurRow == GX_INVALID || !IsCellEditable(m_nCurRow, m_nCurCol)) return FALSE;
  CGXControl* control = GetCurrentCellControl();
  if (!control) return FALSE;
  // An edit already open is simply continued; OnStartEditing is asked only when a new one begins.
  if (control->IsActive()) return TRUE;
  if (!OnStartEditing(m_nCurRow, m_nCurCol)) return FALSE;
  control->SetActive(TRUE);
  return TRUE;
}

// Ends the edit in the current cell. TRUE also means there was nothing to end; FALSE means the
// text was refused, and the control stays active with it so that the person can correct it.
BOOL CGXGridCore::TransferCurrentCell(BOOL saveAndValidate, UINT, BOOL) {
  CGXControl* control = m_pBoundControl;
  if (m_nCurRow == GX_INVALID || !control || !control->IsActive() || control->m_nRow != m_nCurRow ||
      control->m_nCol != m_nCurCol)
    return TRUE;
  ROWCOL row = m_nCurRow, col = m_nCurCol;
  if (!saveAndValidate) {
    // Reset clears the modified mark and loads the stored text again, so nothing of the edit
    // remains.
    control->Reset();
  } else if (control->GetModify()) {
    // Validation runs before the store, so a refused text does not reach the grid. An unmodified
    // control skips both.
    if (!OnValidateCell(row, col) || !control->Store()) return FALSE;
  }
  control->SetActive(FALSE);
  OnEndEditing(row, col);
  RedrawRowCol(row, col);
  return TRUE;
}

BOOL CGXGridCore::MoveToNextEditableCell() {
  if (m_nCurRow == GX_INVALID) return FALSE;
  // The edit is stored before the search, so it is kept even when no editable cell follows.
  if (!TransferCurrentCell(TRUE)) return FALSE;
  const ROWCOL lastRow = GetRowCount(), lastCol = GetColCount();
  // Searches to the right, then row by row from the first data column. From row 2 in the last
  // column, col starts past the end and the search goes on in row 3.
  ROWCOL col = m_nCurCol + 1;
  for (ROWCOL row = m_nCurRow; row <= lastRow; ++row, col = FirstDataCol())
    for (; col <= lastCol; ++col)
      if (!IsColHidden(col) && IsCellEditable(row, col)) return SetCurrentCell(row, col);
  return FALSE;
}

BOOL CGXGridCore::ClearCurrentCell() {
  if (m_nCurRow == GX_INVALID || !IsCellEditable(m_nCurRow, m_nCurCol)) return FALSE;
  // An open edit is dropped first, so that a later transfer cannot write its text over the cleared
  // value.
  if (CGXControl* control = GetCurrentCellControl()) control->Reset();
  BOOL ok = StoreValueRowCol(m_nCurRow, m_nCurCol, CString());
  // The control is reset again to take up the new stored value.
  if (CGXControl* control = GetCurrentCellControl()) control->Reset();
  RedrawRowCol(m_nCurRow, m_nCurCol);
  return ok;
}

void CGXGridCore::SetScrollBarMode(int bar, int setting, BOOL redraw) {
  // The numbers are those of Win32: 0 is SB_HORZ, 1 SB_VERT and 3 SB_BOTH.
  if (bar == 0 || bar == 3) m_nHorzScrollBar = setting;
  if (bar == 1 || bar == 3) m_nVertScrollBar = setting;
  if (redraw) Redraw();
}

// ---- overridables ----
BOOL CGXGridCore::OnValidateCell(ROWCOL, ROWCOL) { return TRUE; }
// FALSE from an override keeps StartEditing from activating the control.
BOOL CGXGridCore::OnStartEditing(ROWCOL, ROWCOL) { return TRUE; }
void CGXGridCore::OnModifyCell(ROWCOL, ROWCOL) {}
BOOL CGXGridCore::OnEndEditing(ROWCOL, ROWCOL) { return TRUE; }
// Asked before the open edit is transferred, so a refusal leaves that edit open. The old position
// is GX_INVALID when there was no current cell.
BOOL CGXGridCore::OnCanMoveCurrentCell(ROWCOL, ROWCOL, ROWCOL, ROWCOL) { return TRUE; }
void CGXGridCore::OnMovedCurrentCell(ROWCOL, ROWCOL) {}
void CGXGridCore::OnChangedSelection(const CGXRange*, BOOL, BOOL) {}
BOOL CGXGridCore::OnLButtonDblClkRowCol(ROWCOL, ROWCOL, UINT, CPoint) { return FALSE; }

BOOL CGXGridCore::DoLButtonDblClk(UINT flags, CPoint pt) {
  ROWCOL row = 0, col = 0;
  // Headings count as hits too; the result says that something was hit, whatever the handler
  // returned.
  if (HitTest(pt, &row, &col) == GX_NOHIT) return FALSE;
  OnLButtonDblClkRowCol(row, col, flags, pt);
  return TRUE;
}

BOOL CGXGridCore::DoLButtonUp(UINT, CPoint pt) {
  ROWCOL row = 0, col = 0;
  // Toggles a check box only in the cell that is already current. The new value stays in the
  // control as an open edit until the cell is transferred.
  if (HitTest(pt, &row, &col) != GX_CELLHIT || !IsCurrentCell(row, col)) return FALSE;
  CGXControl* control = GetCurrentCellControl();
  if (!dynamic_cast<CGXCheckBox*>(control) || !StartEditing()) return FALSE;
  CString text;
  control->GetCurrentText(text);
  // Any text other than "1" counts as cleared here, so an empty value becomes "1".
  control->SetCurrentText(text == "1" ? "0" : "1");
  OnClickedButtonRowCol(row, col);
  return TRUE;
}

// TRUE means the key was used up; with FALSE the caller can pass it on.
BOOL CGXGridCore::ProcessKeys(CWnd*, UINT message, UINT ch, UINT repeat, UINT) {
  const bool ctrl = KeyHeld(VK_CONTROL), shift = KeyHeld(VK_SHIFT);
  const UINT count = repeat ? repeat : 1;
  if (message == WM_CHAR) {
    // Control characters and characters typed with Ctrl held are not text for the cell.
    if (ch < 32 || ch == 127 || ctrl) return FALSE;
    CGXControl* control = GetCurrentCellControl();
    if (!control || !StartEditing()) return FALSE;
    CString text;
    control->GetCurrentText(text);
    // The first character typed replaces the old text and later ones are appended: over "abc",
    // typing x and y gives "x", then "xy".
    if (!control->GetModify()) text.Empty();
    text += char(ch);
    control->SetCurrentText(text);
    return TRUE;
  }
  if (message != WM_KEYDOWN) return FALSE;
  switch (ch) {
    case VK_RETURN:
      if (ctrl || shift || m_bReadOnly) return FALSE;
      // Return is used up even when there is no further editable cell or the text was refused.
      MoveToNextEditableCell();
      return TRUE;
    case VK_ESCAPE: {
      // Looks at the bound control directly, so Escape without an open edit binds nothing and is
      // left to the caller.
      CGXControl* control = m_pBoundControl;
      if (!control || !control->IsActive()) return FALSE;
      return TransferCurrentCell(FALSE);
    }
    case VK_DELETE:
      return ClearCurrentCell();
    case VK_F2:
      return StartEditing();
    case VK_SPACE: {
      CGXControl* control = GetCurrentCellControl();
      if (!dynamic_cast<CGXCheckBox*>(control) || !StartEditing()) return FALSE;
      CString text;
      control->GetCurrentText(text);
      control->SetCurrentText(text == "1" ? "0" : "1");
      OnClickedButtonRowCol(control->m_nRow, control->m_nCol);
      return TRUE;
    }
    case VK_LEFT:
      // Left and right stay in the row, so the selection, which is kept by rows, is left alone.
      // The keys that change the row clear it first.
      MoveCurrentCell(GX_LEFT, count);
      return TRUE;
    case VK_RIGHT:
      MoveCurrentCell(GX_RIGHT, count);
      return TRUE;
    case VK_UP:
      ClearSelection();
      MoveCurrentCell(GX_UP, count);
      return TRUE;
    case VK_DOWN:
      ClearSelection();
      MoveCurrentCell(GX_DOWN, count);
      return TRUE;
    case VK_PRIOR:
      ClearSelection();
      MoveCurrentCell(GX_PGUP);
      return TRUE;
    case VK_NEXT:
      ClearSelection();
      MoveCurrentCell(GX_PGDOWN);
      return TRUE;
    case VK_HOME:
      // Home and End change the row only with Ctrl; without it they move within the row and keep
      // the selection.
      if (ctrl) ClearSelection();
      MoveCurrentCell(ctrl ? GX_TOP : GX_MOSTLEFT);
      return TRUE;
    case VK_END:
      if (ctrl) ClearSelection();
      MoveCurrentCell(ctrl ? GX_BOTTOM : GX_MOSTRIGHT);
      return TRUE;
    case 'A':
      if (!ctrl || !m_bMultiSelect) return FALSE;
      SelectRange(CGXRange().SetTable());
      return TRUE;
    default:
      return FALSE;
  }
}

// ---- controls ----
void CGXGridCore::RegisterControl(WORD id, CGXControl* control, BOOL isDefault, BOOL own) {
  auto it = m_controls.find(id);
  if (it != m_controls.end()) {
    // The control being replaced may be the bound one; letting go of it before the delete keeps
    // m_pBoundControl from dangling.
    if (m_pBoundControl == it->second.control) m_pBoundControl = nullptr;
    // Registering the same object again under its id must not delete it.
    if (it->second.own && it->second.control != control) delete it->second.control;
  }
  // A null control removes the registration.
  if (!control) {
    m_controls.erase(id);
    return;
  }
  control->SetGrid(this);
  m_controls[id] = {control, own != FALSE};
  if (isDefault) m_nDefaultControl = id;
}

CGXControl* CGXGridCore::GetRegisteredControl(WORD id) const {
  auto it = m_controls.find(id);
  return it == m_controls.end() ? nullptr : it->second.control;
}

// ---- drawing ----
void CGXGridCore::Redraw(UINT, BOOL) {
  // While locked, a request is only noted; LockUpdate then makes up for it with a single Redraw.
  if (m_nLockUpdate) {
    m_bRedrawPending = true;
    return;
  }
  ++m_nRedraws;
  if (CWnd* wnd = GridWnd(); wnd && wnd->m_hWnd) wnd->Invalidate(FALSE);
}

void CGXGridCore::RedrawRowCol(ROWCOL row, ROWCOL col, UINT flags, BOOL hint) {
  RedrawRowCol(CGXRange(row, col), flags, hint);
}

void CGXGridCore::RedrawRowCol(const CGXRange& range, UINT, BOOL) {
  if (m_nLockUpdate) {
    m_bRedrawPending = true;
    return;
  }
  // Keeps the latest ranges only, so the list does not grow without limit between calls of
  // ResetRedrawCounts.
  if (m_redrawn.size() >= kRedrawnKept) m_redrawn.erase(m_redrawn.begin());
  m_redrawn.push_back(range);
}

void CGXGridCore::ResetRedrawCounts() {
  m_nRedraws = 0;
  m_redrawn.clear();
}

BOOL CGXGridCore::LockUpdate(BOOL lock) {
  BOOL was = m_nLockUpdate != 0;
  // Locks do not nest: after two locks, one unlock frees the grid. A caller that may run inside
  // another's lock can put back the state returned here.
  m_nLockUpdate = lock ? 1 : 0;
  if (!lock && m_bRedrawPending) {
    m_bRedrawPending = false;
    Redraw();
  }
  return was;
}

// ---- geometry ----
int CGXGridCore::GetColWidth(ROWCOL col) {
  if (col == 0) return kHeaderColWidth;
  // A hidden column has no width, so HitTest passes over it. Its own width stays in m_colWidths
  // for when it is shown again.
  if (m_hiddenCols.count(col)) return 0;
  auto it = m_colWidths.find(col);
  return it == m_colWidths.end() ? kDefaultColWidth : it->second;
}

BOOL CGXGridCore::SetColWidth(ROWCOL first, ROWCOL last, int width) {
  for (ROWCOL c = first; c <= last; ++c) m_colWidths[c] = width;
  return TRUE;
}

BOOL CGXGridCore::HideCols(ROWCOL first, ROWCOL last, BOOL hide) {
  for (ROWCOL c = first; c <= last; ++c)
    if (hide)
      m_hiddenCols.insert(c);
    else
      m_hiddenCols.erase(c);
  return TRUE;
}

BOOL CGXGridCore::IsColHidden(ROWCOL col) { return m_hiddenCols.count(col) != 0; }

int CGXGridCore::GetRowHeight(ROWCOL row) { return row == 0 ? kHeaderRowHeight : kRowHeight; }

int CGXGridCore::HitTest(CPoint pt, ROWCOL* rowOut, ROWCOL* colOut, CRect* rectOut) {
  if (pt.x < 0 || pt.y < 0) return GX_NOHIT;
  ROWCOL col = GX_INVALID;
  int x = 0;
  // With default widths, column 0 covers x 0 to 23, column 1 24 to 87 and column 2 88 to 151, so x
  // = 100 is in column 2.
  for (ROWCOL c = 0; c <= GetColCount(); ++c) {
    int w = GetColWidth(c);
    if (w > 0 && pt.x < x + w) {
      col = c;
      break;
    }
    x += w;
  }
  ROWCOL row = GX_INVALID;
  int y = 0;
  if (pt.y < kHeaderRowHeight) {
    // The heading row stays at the top however far the rows are scrolled.
    row = 0;
  } else {
    // Rounds down to the top edge of the row: y = 60 lies two rows below the heading, so the edge
    // is 20 + 2 * 18 = 56 and the row is m_nTopRow + 2.
    y = kHeaderRowHeight + int((pt.y - kHeaderRowHeight) / kRowHeight) * kRowHeight;
    ROWCOL r = m_nTopRow + ROWCOL((pt.y - kHeaderRowHeight) / kRowHeight);
    if (r <= GetRowCount()) row = r;
  }
  if (col == GX_INVALID || row == GX_INVALID) return GX_NOHIT;
  if (rowOut) *rowOut = row;
  if (colOut) *colOut = col;
  if (rectOut) *rectOut = CRect(x, y, x + GetColWidth(col), y + GetRowHeight(row));
  return (row < FirstDataRow() || col < FirstDataCol()) ? GX_HEADERHIT : GX_CELLHIT;
}

void CGXGridCore::SetTopRow(ROWCOL row) {
  // In a grid without data rows, last would fall below the first data row, and std::clamp needs
  // its limits in order.
  ROWCOL last = std::max(FirstDataRow(), GetRowCount());
  m_nTopRow = std::clamp(row, FirstDataRow(), last);
  Redraw();
}

ROWCOL CGXGridCore::GetVisibleRowCount() {
  CWnd* wnd = GridWnd();
  // A fixed page size, so that paging and scrolling also work before there is a window.
  if (!wnd || !wnd->m_hWnd) return 20;
  CRect rc;
  wnd->GetClientRect(&rc);
  int rows = (rc.Height() - kHeaderRowHeight) / kRowHeight;
  // At least one row, so that a very low window still pages. A client height of 200 gives (200 -
  // 20) / 18 = 10 rows.
  return ROWCOL(std::max(rows, 1));
}

ROWCOL CGXGridCore::GetLastVisibleRow() {
  ROWCOL last = m_nTopRow + GetVisibleRowCount() - 1;
  return std::min(last, GetRowCount());
}

// ---- selection ----
void CGXGridCore::SelectRange(const CGXRange& range, BOOL select, BOOL update) {
  // Only the rows of the range matter; its columns are ignored. Heading rows and rows past the end
  // are cut off.
  if (!range.IsValid()) return;
  ROWCOL first = std::max(range.top, FirstDataRow()), last = std::min(range.bottom, GetRowCount());
  if (first > last) return;
  if (select && !m_bMultiSelect) {
    m_selected.clear();
    // With single selection, only the last row of the range is taken and replaces the earlier one.
    first = last;
  }
  for (ROWCOL r = first; r <= last; ++r)
    if (select)
      m_selected.insert(r);
    else
      m_selected.erase(r);
  if (update) {
    OnChangedSelection(&range, FALSE, FALSE);
    Redraw();
  }
}

void CGXGridCore::ClearSelection(BOOL update) {
  // With nothing selected, neither a notice nor a redraw follows.
  if (m_selected.empty()) return;
  m_selected.clear();
  if (update) {
    OnChangedSelection(nullptr, FALSE, FALSE);
    Redraw();
  }
}

BOOL CGXGridCore::IsRowSelected(ROWCOL row) const { return m_selected.count(row) != 0; }
ROWCOL CGXGridCore::GetSelectedRowCount() const { return ROWCOL(m_selected.size()); }

ROWCOL CGXGridCore::GetSelectedRows(CRowColArray& rows, BOOL, BOOL useCurrentCell) {
  rows.RemoveAll();
  const ROWCOL last = GetRowCount();
  for (ROWCOL r : m_selected)
    if (r <= last) rows.Add(r);
  // The current cell's row stands in only when no selected row is left and the caller asked for
  // it.
  if (rows.IsEmpty() && useCurrentCell && m_nCurRow != GX_INVALID) rows.Add(m_nCurRow);
  return ROWCOL(rows.GetSize());
}

void CGXGridCore::DropSelectionBeyond(ROWCOL lastRow) {
  // upper_bound finds the first selected row after lastRow, so lastRow itself stays selected.
  m_selected.erase(m_selected.upper_bound(lastRow), m_selected.end());
}

void CGXGridCore::NotifySelection(BOOL isKeyboard) { OnChangedSelection(nullptr, FALSE, isKeyboard); }

// Null when the column has no style of its own. The pointer leads into the grid's own map, so it
// is not the caller's to delete.
const CGXStyle* CGXGridCore::GetColStyle(ROWCOL col) const {
  auto it = m_colStyles.find(col);
  return it == m_colStyles.end() ? nullptr : &it->second;
}
