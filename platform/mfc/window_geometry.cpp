// The headless window manager's geometry: window and client rectangles, moving and sizing, z-order,
// coordinate mapping, and the rectangle helpers.
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/mfc/window_impl.h"

using namespace mfc_impl;

namespace {

// Adds up the rect origins along the parent chain, since each child's rect is relative to its
// parent. A child at (10, 20) in a top-level window at (100, 50) gives (110, 70). The first window
// without WS_CHILD is the last one added, its rect being in screen coordinates already. A dead
// handle gives (0, 0).
POINT ScreenOrigin(HWND h) {
  POINT p{0, 0};
  for (HWND__* r = Rec(h); r; r = Rec(r->parent)) {
    p.x += r->rect.left;
    p.y += r->rect.top;
    if (!(r->style & WS_CHILD)) break;
  }
  return p;
}

}  // namespace

// ---- geometry ------------------------------------------------------------------------------------
BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  HWND__* r = Rec(hwnd);
  if (!r || !rect) return FALSE;
  POINT o = ScreenOrigin(hwnd);
  *rect = RECT{o.x, o.y, o.x + (r->rect.right - r->rect.left), o.y + (r->rect.bottom - r->rect.top)};
  return TRUE;
}

// Windows have no frame here, so the client area has the full size of the window rect, moved to
// the origin.
BOOL GetClientRect(HWND hwnd, RECT* rect) {
  HWND__* r = Rec(hwnd);
  if (!r || !rect) return FALSE;
  *rect = RECT{0, 0, r->rect.right - r->rect.left, r->rect.bottom - r->rect.top};
  return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  HWND__* r = Rec(hwnd);
  if (!r) return FALSE;
  RECT old = r->rect;
  // The move comes first and keeps the size, and the sizing step then measures from the new
  // corner. With {10, 10, 60, 30}, position (100, 100) and size 80 by 40, the rect becomes {100,
  // 100, 150, 120} and then {100, 100, 180, 140}.
  if (!(flags & SWP_NOMOVE)) {
    int w = r->rect.right - r->rect.left, h = r->rect.bottom - r->rect.top;
    r->rect = RECT{x, y, x + w, y + h};
  }
  if (!(flags & SWP_NOSIZE)) {
    // A negative width or height is taken as zero, so right never falls below left, nor bottom
    // below top.
    r->rect.right = r->rect.left + std::max(cx, 0);
    r->rect.bottom = r->rect.top + std::max(cy, 0);
  }
  // Z-order is a place in the parent's children, so a window without a live parent has none to
  // change. A window named as its own insertAfter is left where it is, as it could not be found
  // once removed.
  if (!(flags & SWP_NOZORDER) && Rec(r->parent) && insertAfter != hwnd) {
    auto& c = Rec(r->parent)->children;
    c.erase(std::remove(c.begin(), c.end(), hwnd), c.end());
    if (insertAfter == HWND_TOP) {
      c.insert(c.begin(), hwnd);
    } else if (insertAfter == HWND_BOTTOM) {
      c.push_back(hwnd);
    } else {
      auto it = std::find(c.begin(), c.end(), insertAfter);
      // The window goes right below insertAfter: moving A after C in [A, B, C] leaves [B, C] and
      // then gives [B, C, A]. If insertAfter is not a sibling, the window goes to the top.
      c.insert(it == c.end() ? c.begin() : it + 1, hwnd);
    }
  }
  bool moved = old.left != r->rect.left || old.top != r->rect.top;
  bool sized = (old.right - old.left) != (r->rect.right - r->rect.left) ||
               (old.bottom - old.top) != (r->rect.bottom - r->rect.top);
  // The final geometry is copied out before any message is sent. A handler may free the record, so
  // from here on r is not touched and the later messages read wp instead.
  WINDOWPOS wp{hwnd,
               insertAfter,
               int(r->rect.left),
               int(r->rect.top),
               int(r->rect.right - r->rect.left),
               int(r->rect.bottom - r->rect.top),
               flags};
  // This message is sent even when nothing changed, whereas WM_MOVE and WM_SIZE depend on a real
  // difference from the old rect.
  SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  if (moved && Rec(hwnd)) SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(WORD(wp.x), WORD(wp.y)));
  if (sized && Rec(hwnd)) SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(WORD(wp.cx), WORD(wp.cy)));
  // SW_SHOWNA makes the window visible without making it the active one.
  if (Rec(hwnd) && (flags & SWP_SHOWWINDOW)) ShowWindow(hwnd, SW_SHOWNA);
  if (Rec(hwnd) && (flags & SWP_HIDEWINDOW)) ShowWindow(hwnd, SW_HIDE);
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL) {
  return SetWindowPos(hwnd, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {
struct DeferBatch {
  struct Item {
    HWND hwnd, after;
    int x, y, cx, cy;
    UINT flags;
  };
  std::vector<Item> items;
};
}  // namespace

HDWP BeginDeferWindowPos(int) { return new DeferBatch; }
// Only records the request. No window moves until EndDeferWindowPos, and the handles are not
// checked before then.
HDWP DeferWindowPos(HDWP batch, HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  if (!batch) return nullptr;
  static_cast<DeferBatch*>(batch)->items.push_back({hwnd, insertAfter, x, y, cx, cy, flags});
  return batch;
}
BOOL EndDeferWindowPos(HDWP batch) {
  if (!batch) return FALSE;
  // Takes over the batch allocated by BeginDeferWindowPos and frees it on return, so the handle
  // must not be used again. Items are applied in the order they were added, and one whose window
  // has since gone is passed over by SetWindowPos.
  std::unique_ptr<DeferBatch> b(static_cast<DeferBatch*>(batch));
  for (auto& i : b->items) SetWindowPos(i.hwnd, i.after, i.x, i.y, i.cx, i.cy, i.flags);
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt) {
  if (!Rec(hwnd) || !pt) return FALSE;
  POINT o = ScreenOrigin(hwnd);
  pt->x -= o.x;
  pt->y -= o.y;
  return TRUE;
}
BOOL ClientToScreen(HWND hwnd, POINT* pt) {
  if (!Rec(hwnd) || !pt) return FALSE;
  POINT o = ScreenOrigin(hwnd);
  pt->x += o.x;
  pt->y += o.y;
  return TRUE;
}
// A null window stands for the screen, with origin (0, 0). Mapping from a window at (110, 70) to
// one at (100, 50) adds (10, 20) to each point, and that same offset is returned with x in the low
// word and y in the high word.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  POINT a = from ? ScreenOrigin(from) : POINT{0, 0};
  POINT b = to ? ScreenOrigin(to) : POINT{0, 0};
  for (UINT i = 0; i < count; ++i) {
    points[i].x += a.x - b.x;
    points[i].y += a.y - b.y;
  }
  return int(MAKELONG(WORD(a.x - b.x), WORD(a.y - b.y)));
}
BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL) { return IsWindow(hwnd); }
BOOL UpdateWindow(HWND hwnd) { return IsWindow(hwnd); }
BOOL RedrawWindow(HWND hwnd, const RECT*, HRGN, UINT) { return IsWindow(hwnd); }

// ---- rectangles ----------------------------------------------------------------------------------
BOOL SetRect(RECT* r, int left, int top, int right, int bottom) {
  if (!r) return FALSE;
  *r = RECT{left, top, right, bottom};
  return TRUE;
}
BOOL SetRectEmpty(RECT* r) { return SetRect(r, 0, 0, 0, 0); }
// A null pointer and an inverted rect both count as empty, as does one with zero width or height.
BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }
BOOL OffsetRect(RECT* r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx, r->right += dx, r->top += dy, r->bottom += dy;
  return TRUE;
}
BOOL InflateRect(RECT* r, int dx, int dy) {
  if (!r) return FALSE;
  // Each side moves by the full amount, so dx = 5 widens the rect by 10. Negative amounts shrink
  // it and may leave it inverted.
  r->left -= dx, r->right += dx, r->top -= dy, r->bottom += dy;
  return TRUE;
}
// The left and top edges belong to the rect, the right and bottom edges do not: {0, 0, 10, 10}
// holds (9, 9) but not (10, 10).
BOOL PtInRect(const RECT* r, POINT pt) {
  return r && pt.x >= r->left && pt.x < r->right && pt.y >= r->top && pt.y < r->bottom;
}
BOOL EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return FALSE;
  // The result is built in a local, so out may be the same rect as a or b. Rects that merely touch
  // do not intersect: {0, 0, 10, 10} and {10, 0, 20, 10} give left = right = 10, which is empty.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    SetRectEmpty(out);
    return FALSE;
  }
  *out = r;
  return TRUE;
}
BOOL UnionRect(RECT* out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return FALSE;
  // An empty rect adds nothing to the union. Without this case {0, 0, 0, 0} would stretch the
  // result to the origin.
  if (IsRectEmpty(a)) {
    *out = *b;
  } else if (IsRectEmpty(b)) {
    *out = *a;
  } else {
    *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
  }
  return !IsRectEmpty(out);
}
