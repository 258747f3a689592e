// Docking of a view's panes (title pane, filter pane): each takes a strip of its height at the top of
// what is left of the view's layout rectangle.
#pragma once

#include "platform/mfc/wnd.h"

// Answers WM_SIZEPARENT for pane: moves it (deferred) to the top of the layout rectangle, full width
// and height high, lowers the rectangle's top and adds the height to the total.
inline void VktDockPaneAtTop(HWND pane, AFX_SIZEPARENTPARAMS* layout, int height) {
  if (!layout) return;
  RECT& r = layout->rect;
  if (layout->hDWP)
    layout->hDWP = DeferWindowPos(layout->hDWP, pane, nullptr, r.left, r.top, r.right - r.left, height,
                                  SWP_NOZORDER | SWP_NOACTIVATE);
  r.top += height;
  layout->sizeTotal.cy += height;
}
