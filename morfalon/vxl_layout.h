// Line layout of the framework's panes: a pane's controls stand in lines (children whose tops lie
// within 4 pixels of each other, in z-order); a line is arranged left to right within a rectangle.
#pragma once

#include "platform/mfc/winuser.h"

// A child's rectangle in its parent's client coordinates.
RECT VxlChildRect(HWND child);
// Whether two children stand in one line (their tops differ by 4 pixels or less).
bool VxlSameLine(HWND a, HWND b);
// Arranges the line that starts at first: from rect.left, each visible child of the line keeps its
// size and its top and follows the previous one at spacing pixels; the walk stops at the end of the
// line, at end (not arranged) or after the last child. Answers the right edge of the last child placed
// (rect.left when none was).
int VxlLineLayout(HWND first, HWND end, const RECT& rect, int spacing);
// The rectangle in which a control's line is arranged again: the parent's client area from the
// line's top, starting where the line's first child stands now.
BOOL GetRectForLayout(HWND control, RECT* rect);
// The first child of the line that holds control (in z-order).
HWND VxlLineStart(HWND control);
