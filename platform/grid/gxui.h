// What a person does with a grid, for UI drivers and tests. Each function takes the grid's window or
// any window above it (a grid container): the first grid found below it, depth first. Reading a grid
// goes through UiDescribe (platform/mfc/ui_actions.h), which lists its columns and rows.
#pragma once

#include <string>
#include <vector>

#include "platform/grid/gxcore.h"

// The grid of a window (itself or the first below it); null when there is none.
CGXGridCore* UiGridOf(HWND window);
// Clicks a cell: it becomes current and its row the selected one. False when the grid cannot be
// reached or refused the move.
bool UiGridSetCurrentCell(HWND window, ROWCOL row, ROWCOL col);
// Ctrl+clicks rows: exactly these rows become selected (the last one current).
bool UiGridSelectRows(HWND window, const std::vector<ROWCOL>& rows);
// Types into the current cell: its editor takes the text (replacing what it had). False when the cell
// cannot be edited.
bool UiGridType(HWND window, const std::string& text);
// Clicks a cell with the mouse (button pressed and released over it): it becomes current, and a check
// box in it is turned over. False when the grid cannot be reached or the row is not in view.
bool UiGridClick(HWND window, ROWCOL row, ROWCOL col);
// Double-clicks a cell (pressed, released, double-clicked, released over it). False when the grid
// cannot be reached or the row is not in view.
bool UiGridDoubleClick(HWND window, ROWCOL row, ROWCOL col);
// Chooses the entry with the text in the drop-down list of the current cell. False when the cell has
// no such list or entry, or cannot be edited.
bool UiGridChoose(HWND window, const std::string& text);
// The grid window itself (to press keys at it with UiPressKey).
HWND UiGridWindow(HWND window);
