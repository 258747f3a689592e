// The headless window manager's messages: sending, posting and dispatching, the default window
// procedure and timers.
#include <algorithm>
#include <cstring>

#include "platform/mfc/window_impl.h"

using namespace mfc_impl;

// ---- messages ------------------------------------------------------------------------------------
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The procedure runs at once, inside this call, and its result is handed back. Callers must
  // expect windows to be gone afterwards, their own included.
  HWND__* r = Rec(hwnd);
  if (!r || !r->proc) return 0;
  return r->proc(hwnd, msg, wParam, lParam);
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!proc) return DefWindowProc(hwnd, msg, wParam, lParam);
  return proc(hwnd, msg, wParam, lParam);
}

// Answers the procedure of the window's class, which may differ from the one in the window's own
// record that SendMessage calls.
WNDPROC GetClassWndProc(HWND hwnd) {
  HWND__* r = Rec(hwnd);
  return r && r->cls ? r->cls->proc : nullptr;
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd && !Rec(hwnd)) return FALSE;
  // The time stamp is the shared tick, advanced by one for each post, so later messages carry
  // later times. A null hwnd is accepted and queued, but DispatchMessage does nothing with it.
  S().posted.push_back(MSG{hwnd, msg, wParam, lParam, ++S().tick, POINT{0, 0}});
  return TRUE;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) {
  auto& q = S().posted;
  for (auto it = q.begin(); it != q.end(); ++it) {
    // A window filter lets through messages for its descendants as well as its own.
    if (hwnd && it->hwnd != hwnd && !Within(hwnd, it->hwnd)) continue;
    // A range of 0 to 0 means no message filter; otherwise both ends are included.
    if ((first || last) && (it->message < first || it->message > last)) continue;
    if (msg) *msg = *it;
    // Erasing invalidates the iterator, which is harmless only because the function returns
    // straight after.
    if (remove & PM_REMOVE) q.erase(it);
    return TRUE;
  }
  return FALSE;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

int PumpPostedMessages() {
  int n = 0;
  // A bound keeps a window that posts to itself for ever from hanging the caller.
  while (!S().posted.empty() && n < 100000) {
    // The message is copied and taken off the queue before it is dispatched, since its handler may
    // post more or pump the queue itself.
    MSG m = S().posted.front();
    S().posted.pop_front();
    // Messages to no window, or to one destroyed since the post, are dropped, yet they still count
    // towards the result and the bound.
    if (m.hwnd && Rec(m.hwnd)) DispatchMessage(&m);
    ++n;
  }
  return n;
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND__* r = Rec(hwnd);
  if (!r) return 0;
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      // The name may be a resource id packed into the pointer, which must not be read as a string.
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) r->text = cs->lpszName;
      return TRUE;
    }
    case WM_SETTEXT:
      r->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      return TRUE;
    case WM_GETTEXT: {
      auto* buf = reinterpret_cast<char*>(lParam);
      if (!buf || wParam == 0) return 0;
      // wParam counts the terminator. With wParam = 5 the text "Account" is cut to "Acco", and 4
      // is returned.
      size_t n = std::min(r->text.size(), size_t(wParam) - 1);
      std::memcpy(buf, r->text.data(), n);
      buf[n] = 0;
      return LRESULT(n);
    }
    case WM_GETTEXTLENGTH:
      return LRESULT(r->text.size());
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SETFONT:
      r->font = reinterpret_cast<HGDIOBJ>(wParam);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(r->font);
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return reinterpret_cast<LRESULT>(
          GetSysColorBrush(msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX ? COLOR_WINDOW : COLOR_BTNFACE));
    case WM_CONTEXTMENU:
    case WM_HELP:
      // Passes the message up one level through the parent's own procedure, so each ancestor can
      // handle it before the next one sees it. The climb stops at a window that is not a child.
      if ((r->style & WS_CHILD) && r->parent) return SendMessage(r->parent, msg, wParam, lParam);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    default:
      return 0;
  }
}

// ---- timers --------------------------------------------------------------------------------------
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, void*) {
  if (!Rec(hwnd)) return 0;
  // Timers are keyed by window and id together, so setting the same pair again replaces the
  // interval and adds no second timer.
  S().timers[{hwnd, id}] = elapse;
  return id ? id : 1;
}
BOOL KillTimer(HWND hwnd, UINT_PTR id) { return S().timers.erase({hwnd, id}) ? TRUE : FALSE; }

// Sends one WM_TIMER for each matching timer whatever its interval, as no time passes by itself
// here. A null hwnd fires the timers of every window. The keys are copied first because handlers
// may change the map during the loop.
int FireTimers(HWND hwnd) {
  std::vector<std::pair<HWND, UINT_PTR>> due;
  for (auto& [key, elapse] : S().timers)
    if (!hwnd || key.first == hwnd) due.push_back(key);
  int n = 0;
  for (auto& [h, id] : due) {
    // A handler may kill other timers or destroy windows on the way.
    if (!S().timers.count({h, id}) || !Rec(h)) continue;
    SendMessage(h, WM_TIMER, id, 0);
    ++n;
  }
  return n;
}
