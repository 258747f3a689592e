/*
 * Arranges sibling controls in lines, with the window positions themselves as the state: no table
 * of lines is kept, so each call measures the children anew. VxlLineStart walks the parent's
 * children to find where a line begins, and GetRectForLayout builds a rectangle from that point.
 * VxlLineLayout then moves the line's children inside such a rectangle.
 */
#include "morfalon/vxl_layout.h"

#include <cstdlib>

RECT VxlChildRect(HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  HWND parent = GetParent(child);
  POINT topLeft{r.left, r.top}, bottomRight{r.right, r.bottom};
  ScreenToClient(parent, &topLeft);
  ScreenToClient(parent, &bottomRight);
  return RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

bool VxlSameLine(HWND a, HWND b) { return std::abs(VxlChildRect(a).top - VxlChildRect(b).top) <= 4; }

int VxlLineLayout(HWND first, HWND end, const RECT& rect, int spacing) {
  int x = rect.left;
  int right = rect.left;
  for (HWND w = first; w && w != end && VxlSameLine(w, first); w = GetWindow(w, GW_HWNDNEXT)) {
    if (!(GetWindowLong(w, GWL_STYLE) & WS_VISIBLE)) continue;
    const RECT r = VxlChildRect(w);
    SetWindowPos(w, nullptr, x, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    right = x + (r.right - r.left);
    x = right + spacing;
  }
  return right;
}

HWND VxlLineStart(HWND control) {
  HWND parent = GetParent(control);
  HWND start = nullptr;
  for (HWND w = GetWindow(parent, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    // Each child is measured against the line's first child, not its neighbour: tops 10, 13 and 15
    // give one line of two and a new line at 15.
    if (!start || !VxlSameLine(w, start)) start = w;
    if (w == control) return start;
  }
  return control;
}

BOOL GetRectForLayout(HWND control, RECT* rect) {
  if (!rect || !IsWindow(control)) return FALSE;
  HWND parent = GetParent(control);
  GetClientRect(parent, rect);
  const RECT line = VxlChildRect(VxlLineStart(control));
  rect->left = line.left;
  rect->top = line.top;
  return TRUE;
}
