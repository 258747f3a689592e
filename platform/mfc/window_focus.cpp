// The headless window manager's window state: visibility, enabling, focus, the active window and
// capture.
#include "platform/mfc/window_impl.h"

using namespace mfc_impl;

// ---- state ---------------------------------------------------------------------------------------
BOOL ShowWindow(HWND hwnd, int cmd) {
  HWND__* r = Rec(hwnd);
  if (!r) return FALSE;
  bool show = cmd != SW_HIDE;
  bool was = (r->style & WS_VISIBLE) != 0;
  if (was == show) return was;
  SendMessage(hwnd, WM_SHOWWINDOW, WPARAM(show), 0);
  // The WM_SHOWWINDOW handler may destroy the window, so the record is looked up again rather than
  // trusting the earlier pointer.
  r = Rec(hwnd);
  if (!r) return was;
  State& s = S();
  if (show) {
    r->style |= WS_VISIBLE;
    // Only a top-level window becomes active by being shown, and the two no-activate commands
    // leave the active window as it was.
    if (!(r->style & WS_CHILD) && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE) s.active = hwnd;
  } else {
    r->style &= ~DWORD(WS_VISIBLE);
    // Focus may not stay inside a hidden subtree. A child hands it to its parent, while hiding a
    // top-level window clears it.
    if (s.focus && Within(hwnd, s.focus)) {
      HWND p = (r->style & WS_CHILD) ? r->parent : nullptr;
      SetFocus(p);
    }
    if (s.active == hwnd) s.active = r->owner;
  }
  return was;
}

BOOL IsWindowVisible(HWND hwnd) {
  HWND__* r = Rec(hwnd);
  if (!r) return FALSE;
  // A child shows only if each ancestor up to its top-level window is visible too. The walk ends
  // at the first window without WS_CHILD, so an owner's visibility plays no part.
  for (; r; r = Rec(r->parent)) {
    if (!(r->style & WS_VISIBLE)) return FALSE;
    if (!(r->style & WS_CHILD)) break;
  }
  return TRUE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  HWND__* r = Rec(hwnd);
  if (!r) return FALSE;
  BOOL wasDisabled = (r->style & WS_DISABLED) ? TRUE : FALSE;
  // Nothing changes when the request matches the present state, for example enable = TRUE with
  // wasDisabled = FALSE, so no WM_ENABLE is sent.
  if (bool(enable) == !wasDisabled) return wasDisabled;
  if (enable) {
    r->style &= ~DWORD(WS_DISABLED);
  } else {
    r->style |= WS_DISABLED;
    if (S().focus && Within(hwnd, S().focus)) SetFocus(nullptr);
  }
  SendMessage(hwnd, WM_ENABLE, WPARAM(enable ? TRUE : FALSE), 0);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  HWND__* r = Rec(hwnd);
  return r && !(r->style & WS_DISABLED);
}

HWND SetFocus(HWND hwnd) {
  State& s = S();
  if (hwnd && !Rec(hwnd)) return nullptr;
  HWND old = s.focus;
  if (old == hwnd) return old;
  // The new focus is recorded before either message goes out, so a handler calling GetFocus
  // already sees it.
  s.focus = hwnd;
  if (old && Rec(old) && !Rec(old)->destroying) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  // The WM_KILLFOCUS handler may have moved the focus elsewhere or destroyed hwnd. In either case
  // WM_SETFOCUS is withheld and the active window is left alone.
  if (hwnd && s.focus == hwnd && Rec(hwnd)) {
    s.active = GetAncestorTopLevel(hwnd);
    SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  }
  return old;
}

// The stored handle can outlast its window, so it is given out only while a live record stands
// behind it.
HWND GetFocus() { return Rec(S().focus) ? S().focus : nullptr; }
HWND SetActiveWindow(HWND hwnd) {
  HWND old = S().active;
  if (!hwnd || Rec(hwnd)) S().active = hwnd;
  return old;
}
HWND GetActiveWindow() { return Rec(S().active) ? S().active : nullptr; }
HWND SetCapture(HWND hwnd) {
  HWND old = S().capture;
  S().capture = hwnd;
  return old;
}
HWND GetCapture() { return Rec(S().capture) ? S().capture : nullptr; }
BOOL ReleaseCapture() {
  S().capture = nullptr;
  return TRUE;
}
