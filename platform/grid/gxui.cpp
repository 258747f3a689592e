/*
 * Acts on a grid as a person would, starting from a window handle. GridWindowOf searches the
 * window tree for the grid, and ReachableGrid drops it when UiCanAct refuses; the functions that
 * act go through that check, the lookups UiGridOf and UiGridWindow do not. UiGridType and
 * UiGridChoose work on the current cell, so a click or UiGridSetCurrentCell has to come first.
 */
#include "platform/grid/gxui.h"

#include "platform/grid/gxado.h"
#include "platform/mfc/ui_actions.h"

namespace {
CGXAdoRecordWnd* GridWindowOf(HWND window) {
  if (!IsWindow(window)) return nullptr;
  // FromHandlePermanent finds only windows that already have a CWnd object; for others the cast
  // yields null and the search goes on below.
  if (auto* grid = dynamic_cast<CGXAdoRecordWnd*>(CWnd::FromHandlePermanent(window))) return grid;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (CGXAdoRecordWnd* grid = GridWindowOf(child)) return grid;
  return nullptr;
}

CGXAdoRecordWnd* ReachableGrid(HWND window) {
  CGXAdoRecordWnd* grid = GridWindowOf(window);
  return grid && UiCanAct(grid->m_hWnd) ? grid : nullptr;
}

// Presses and releases the button over the cell, then double-clicks it when twice (as a person's
// double click reaches a window); the grid, or null when it cannot be reached or the row is not in view.
CGXAdoRecordWnd* ClickCell(HWND window, ROWCOL row, ROWCOL col, bool twice) {
  CGXAdoRecordWnd* grid = ReachableGrid(window);
  if (!grid || row < grid->GetTopRow() || row > grid->GetLastVisibleRow() || col > grid->GetColCount() ||
      grid->IsColHidden(col))
    return nullptr;
  int x = 1;
  for (ROWCOL c = 0; c < col; ++c) x += grid->GetColWidth(c);
  // Rows scrolled off above take no height, so the sum starts at the top row: with a header of 20,
  // rows of 18 and top row 5, row 7 gets y = 20 + 1 + 18 + 18 = 57.
  int y = grid->GetRowHeight(0) + 1;
  for (ROWCOL r = grid->GetTopRow(); r < row; ++r) y += grid->GetRowHeight(r);
  const LPARAM at = MAKELPARAM(WORD(x), WORD(y));
  ::SendMessage(grid->m_hWnd, WM_LBUTTONDOWN, 1, at);
  ::SendMessage(grid->m_hWnd, WM_LBUTTONUP, 0, at);
  if (twice) {
    ::SendMessage(grid->m_hWnd, WM_LBUTTONDBLCLK, 1, at);
    ::SendMessage(grid->m_hWnd, WM_LBUTTONUP, 0, at);
  }
  PumpPostedMessages();
  return grid;
}
}  // namespace

CGXGridCore* UiGridOf(HWND window) { return GridWindowOf(window); }

HWND UiGridWindow(HWND window) {
  CGXAdoRecordWnd* grid = GridWindowOf(window);
  return grid ? grid->m_hWnd : nullptr;
}

bool UiGridSetCurrentCell(HWND window, ROWCOL row, ROWCOL col) {
  CGXAdoRecordWnd* grid = ReachableGrid(window);
  if (!grid) return false;
  grid->SetFocus();
  grid->ClearSelection();
  bool ok = grid->SetCurrentCell(row, col);
  PumpPostedMessages();  // the notices a click leaves behind
  return ok;
}

bool UiGridSelectRows(HWND window, const std::vector<ROWCOL>& rows) {
  CGXAdoRecordWnd* grid = ReachableGrid(window);
  if (!grid) return false;
  grid->SetFocus();
  grid->ClearSelection();
  bool ok = true;
  for (ROWCOL row : rows) {
    // A row out of range ends the call, and the rows before it stay selected.
    if (row < 1 || row > grid->GetRowCount()) return false;
    grid->SelectRange(CGXRange().SetRows(row));
    ROWCOL curRow = 0, curCol = 1;
    grid->GetCurrentCell(&curRow, &curCol);
    // SetCurrentCell stands left of && so that it still runs after an earlier row was refused.
    ok = grid->SetCurrentCell(row, curCol ? curCol : 1) && ok;
  }
  return ok;
}

bool UiGridType(HWND window, const std::string& text) {
  CGXAdoRecordWnd* grid = ReachableGrid(window);
  if (!grid || !grid->StartEditing()) return false;
  CGXControl* control = grid->GetCurrentCellControl();
  if (!control) return false;
  control->SetCurrentText(CString(text.c_str()));
  return true;
}

bool UiGridClick(HWND window, ROWCOL row, ROWCOL col) {
  CGXAdoRecordWnd* grid = ClickCell(window, row, col, false);
  // A click that arrived but did not move the current cell here also gives false.
  return grid && grid->IsCurrentCell(row, col);
}

// True says only that the messages were sent, not which cell is current afterwards.
bool UiGridDoubleClick(HWND window, ROWCOL row, ROWCOL col) { return ClickCell(window, row, col, true) != nullptr; }

bool UiGridChoose(HWND window, const std::string& text) {
  CGXAdoRecordWnd* grid = ReachableGrid(window);
  auto* combo = grid ? dynamic_cast<CGXComboBox*>(grid->GetCurrentCellControl()) : nullptr;
  if (!combo || !combo->Choose(CString(text.c_str()))) return false;
  PumpPostedMessages();
  return true;
}
