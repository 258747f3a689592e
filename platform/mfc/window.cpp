// The headless window manager: window records, classes, message sending and posting, focus, the
// keyboard state, geometry and the dialog keyboard interface.
#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <unordered_map>

#include "platform/mfc/gdi.h"
#include "platform/mfc/window_impl.h"

using namespace mfc_impl;

namespace {

struct State {
  std::map<std::string, std::unique_ptr<ClassInfo>> classes;  // by lower-case name
  std::unordered_map<HWND, std::unique_ptr<HWND__>> windows;
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  std::deque<MSG> posted;
  bool keys[256] = {};
  DWORD tick = 0;
  std::map<std::pair<HWND, UINT_PTR>, UINT> timers;
  bool builtinsDone = false;
};

State& S() {
  // Never destroyed: window objects with static storage may go after it at exit.
  static auto* s = new State;
  return *s;
}

std::string Lower(const char* name) {
  std::string s = name ? name : "";
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

ClassInfo* AddClass(const char* name, WNDPROC proc, Kind kind, HINSTANCE instance) {
  std::string key = Lower(name);
  auto& slot = S().classes[key];
  if (slot) return nullptr;
  slot = std::make_unique<ClassInfo>();
  slot->name = name;
  slot->proc = proc;
  slot->kind = kind;
  slot->instance = instance;
  return slot.get();
}

void EnsureBuiltins() {
  if (S().builtinsDone) return;
  S().builtinsDone = true;
  AddClass(WC_DIALOG, &DialogProc, Kind::Dialog, nullptr);
  AddClass(WC_STATIC, &StaticProc, Kind::Static, nullptr);
  AddClass(WC_EDIT, &EditProc, Kind::Edit, nullptr);
  AddClass(WC_BUTTON, &ButtonProc, Kind::Button, nullptr);
  AddClass(WC_COMBOBOX, &ComboProc, Kind::ComboBox, nullptr);
  AddClass(WC_LISTBOX, &ListProc, Kind::ListBox, nullptr);
  AddClass(WC_TABCONTROL, &TabProc, Kind::Tab, nullptr);
  AddClass(PROGRESS_CLASS, &ProgressProc, Kind::Progress, nullptr);
}

POINT ScreenOrigin(HWND h) {
  POINT p{0, 0};
  for (HWND__* r = Rec(h); r; r = Rec(r->parent)) {
    p.x += r->rect.left;
    p.y += r->rect.top;
    if (!(r->style & WS_CHILD)) break;
  }
  return p;
}

bool Within(HWND root, HWND h) {
  for (HWND__* r = Rec(h); r; r = Rec(r->parent)) {
    if (h == root) return true;
    h = r->parent;
  }
  return false;
}

void Unlink(HWND h) {
  HWND__* r = Rec(h);
  if (!r) return;
  if (HWND__* p = Rec(r->parent)) {
    auto& c = p->children;
    c.erase(std::remove(c.begin(), c.end(), h), c.end());
  }
}

std::string PropKey(LPCTSTR name) {
  if (IS_INTRESOURCE(name)) {
    std::string key(1, '#');
    key += std::to_string(reinterpret_cast<uintptr_t>(name));
    return key;
  }
  return name;
}

}  // namespace

namespace mfc_impl {

HWND__* Rec(HWND hwnd) {
  if (!hwnd) return nullptr;
  auto& w = S().windows;
  auto it = w.find(hwnd);
  return it == w.end() ? nullptr : it->second.get();
}

const ClassInfo* FindClass(const char* name) {
  EnsureBuiltins();
  if (!name) return nullptr;
  auto it = S().classes.find(Lower(name));
  return it == S().classes.end() ? nullptr : it->second.get();
}

Kind KindOf(HWND hwnd) {
  HWND__* r = Rec(hwnd);
  return r && r->cls ? r->cls->kind : Kind::Generic;
}

void NotifyParent(HWND control, UINT code) {
  HWND__* r = Rec(control);
  if (!r || !r->parent) return;
  SendMessage(r->parent, WM_COMMAND, MAKEWPARAM(WORD(r->id), WORD(code)), reinterpret_cast<LPARAM>(control));
}

LRESULT NotifyParentNm(HWND control, UINT code) {
  HWND__* r = Rec(control);
  if (!r || !r->parent) return 0;
  NMHDR nm{control, UINT_PTR(r->id), code};
  return SendMessage(r->parent, WM_NOTIFY, WPARAM(r->id), reinterpret_cast<LPARAM>(&nm));
}

HWND DialogRoot(HWND dialog) {
  HWND h = dialog;
  for (HWND__* r = Rec(h); r; r = Rec(h)) {
    bool controlParent = (r->exStyle & WS_EX_CONTROLPARENT) || (KindOf(h) == Kind::Dialog && (r->style & DS_CONTROL));
    if (!(r->style & WS_CHILD) || !controlParent || !r->parent) break;
    h = r->parent;
  }
  return h;
}

}  // namespace mfc_impl

// ---- classes -------------------------------------------------------------------------------------
BOOL RegisterClass(const WNDCLASS* wc) {
  EnsureBuiltins();
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return FALSE;
  return AddClass(wc->lpszClassName, wc->lpfnWndProc, Kind::Generic, wc->hInstance) ? TRUE : FALSE;
}

BOOL RegisterClassLike(LPCTSTR className, LPCTSTR builtInClass) {
  const ClassInfo* base = FindClass(builtInClass);
  if (!base || !className) return FALSE;
  return AddClass(className, base->proc, base->kind, nullptr) ? TRUE : FALSE;
}

BOOL GetClassInfo(HINSTANCE, LPCTSTR className, WNDCLASS* wc) {
  const ClassInfo* c = FindClass(className);
  if (!c) return FALSE;
  if (wc) {
    *wc = WNDCLASS{};
    wc->lpfnWndProc = c->proc;
    wc->lpszClassName = c->name.c_str();
    wc->hInstance = c->instance;
  }
  return TRUE;
}

// ---- creation and destruction --------------------------------------------------------------------
HWND CreateWindowEx(DWORD exStyle, LPCTSTR className, LPCTSTR text, DWORD style, int x, int y, int cx, int cy,
                    HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param) {
  const ClassInfo* cls = FindClass(className);
  if (!cls) return nullptr;
  if ((style & WS_CHILD) && !Rec(parent)) return nullptr;
  auto rec = std::make_unique<HWND__>();
  HWND h = rec.get();
  rec->cls = cls;
  rec->style = style & ~DWORD(WS_VISIBLE);
  rec->exStyle = exStyle;
  rec->proc = cls->proc;
  rec->instance = instance;
  if (cx < 0) cx = 0;
  if (cy < 0) cy = 0;
  rec->rect = RECT{x, y, x + cx, y + cy};
  if (style & WS_CHILD) {
    rec->id = LONG_PTR(reinterpret_cast<uintptr_t>(menuOrId));
    rec->parent = parent;
    Rec(parent)->children.push_back(h);
  } else {
    rec->owner = parent && Rec(parent) ? GetAncestorTopLevel(parent) : nullptr;
    rec->menu = menuOrId;
  }
  S().windows.emplace(h, std::move(rec));
  CreationHook(h);

  CREATESTRUCT cs{param, instance, menuOrId, parent, cy, cx, y, x, LONG(style), text, className, exStyle};
  if (!SendMessage(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    DestroyWindow(h);
    return nullptr;
  }
  if (!Rec(h)) return nullptr;
  if (SendMessage(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(h);
    return nullptr;
  }
  HWND__* r = Rec(h);
  if (!r) return nullptr;
  r->created = true;
  SendMessage(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(WORD(cx), WORD(cy)));
  if (Rec(h) && (style & WS_VISIBLE)) ShowWindow(h, SW_SHOW);
  return Rec(h) ? h : nullptr;
}

BOOL DestroyWindow(HWND hwnd) {
  HWND__* r = Rec(hwnd);
  if (!r || r->destroying) return FALSE;
  r->destroying = true;
  // Owned pop-ups go first.
  std::vector<HWND> owned;
  for (auto& [h, w] : S().windows)
    if (w->owner == hwnd && !w->destroying) owned.push_back(h);
  for (HWND h : owned) DestroyWindow(h);

  State& s = S();
  r->style &= ~DWORD(WS_VISIBLE);
  if (s.focus && Within(hwnd, s.focus)) {
    HWND p = (r->style & WS_CHILD) ? r->parent : nullptr;
    HWND__* pr = Rec(p);
    s.focus = (pr && !pr->destroying) ? p : nullptr;
  }
  if (s.active == hwnd) s.active = r->owner;
  if (s.capture && Within(hwnd, s.capture)) s.capture = nullptr;

  SendMessage(hwnd, WM_DESTROY, 0, 0);
  std::vector<HWND> children = Rec(hwnd) ? Rec(hwnd)->children : std::vector<HWND>();
  for (HWND c : children) DestroyWindow(c);
  SendMessage(hwnd, WM_NCDESTROY, 0, 0);

  Unlink(hwnd);
  for (auto it = s.timers.begin(); it != s.timers.end();)
    it = it->first.first == hwnd ? s.timers.erase(it) : std::next(it);
  for (auto& m : s.posted)
    if (m.hwnd == hwnd) m.hwnd = nullptr;
  FreeHook(hwnd);
  if (s.focus == hwnd) s.focus = nullptr;
  s.windows.erase(hwnd);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  HWND__* r = Rec(hwnd);
  return r != nullptr;
}

// ---- messages ------------------------------------------------------------------------------------
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND__* r = Rec(hwnd);
  if (!r || !r->proc) return 0;
  return r->proc(hwnd, msg, wParam, lParam);
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!proc) return DefWindowProc(hwnd, msg, wParam, lParam);
  return proc(hwnd, msg, wParam, lParam);
}

WNDPROC GetClassWndProc(HWND hwnd) {
  HWND__* r = Rec(hwnd);
  return r && r->cls ? r->cls->proc : nullptr;
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd && !Rec(hwnd)) return FALSE;
  S().posted.push_back(MSG{hwnd, msg, wParam, lParam, ++S().tick, POINT{0, 0}});
  return TRUE;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) {
  auto& q = S().posted;
  for (auto it = q.begin(); it != q.end(); ++it) {
    if (hwnd && it->hwnd != hwnd && !Within(hwnd, it->hwnd)) continue;
    if ((first || last) && (it->message < first || it->message > last)) continue;
    if (msg) *msg = *it;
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
    MSG m = S().posted.front();
    S().posted.pop_front();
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
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) r->text = cs->lpszName;
      return TRUE;
    }
    case WM_SETTEXT:
      r->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      return TRUE;
    case WM_GETTEXT: {
      auto* buf = reinterpret_cast<char*>(lParam);
      if (!buf || wParam == 0) return 0;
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
      if ((r->style & WS_CHILD) && r->parent) return SendMessage(r->parent, msg, wParam, lParam);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    default:
      return 0;
  }
}

// ---- window data ---------------------------------------------------------------------------------
LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
  HWND__* r = Rec(hwnd);
  if (!r) return 0;
  switch (index) {
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(r->proc);
    case GWL_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(r->instance);
    case GWLP_ID:
      return r->id;
    case GWL_STYLE:
      return LONG_PTR(r->style);
    case GWL_EXSTYLE:
      return LONG_PTR(r->exStyle);
    case GWLP_USERDATA:
      return r->userData;
    case DWLP_MSGRESULT:
      return r->msgResult;
    default:
      return 0;
  }
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  HWND__* r = Rec(hwnd);
  if (!r) return 0;
  LONG_PTR old = GetWindowLongPtr(hwnd, index);
  switch (index) {
    case GWLP_WNDPROC:
      r->proc = reinterpret_cast<WNDPROC>(value);
      break;
    case GWLP_ID:
      r->id = value;
      break;
    case GWL_STYLE:
      r->style = DWORD(value);
      break;
    case GWL_EXSTYLE:
      r->exStyle = DWORD(value);
      break;
    case GWLP_USERDATA:
      r->userData = value;
      break;
    case DWLP_MSGRESULT:
      r->msgResult = value;
      break;
    default:
      return 0;
  }
  return old;
}

int GetClassName(HWND hwnd, LPTSTR buffer, int max) {
  const char* name = GetWindowClassName(hwnd);
  if (!buffer || max <= 0) return 0;
  int n = std::min(int(std::strlen(name)), max - 1);
  std::memcpy(buffer, name, size_t(n));
  buffer[n] = 0;
  return n;
}

const char* GetWindowClassName(HWND hwnd) {
  HWND__* r = Rec(hwnd);
  return r && r->cls ? r->cls->name.c_str() : "";
}

const char* GetBuiltInClassName(HWND hwnd) {
  switch (KindOf(hwnd)) {
    case Kind::Dialog:
      return WC_DIALOG;
    case Kind::Static:
      return WC_STATIC;
    case Kind::Edit:
      return WC_EDIT;
    case Kind::Button:
      return WC_BUTTON;
    case Kind::ComboBox:
      return WC_COMBOBOX;
    case Kind::ListBox:
      return WC_LISTBOX;
    case Kind::Tab:
      return WC_TABCONTROL;
    case Kind::Progress:
      return PROGRESS_CLASS;
    default:
      return "";
  }
}

int GetWindowText(HWND hwnd, LPTSTR buffer, int max) {
  return int(SendMessage(hwnd, WM_GETTEXT, WPARAM(max < 0 ? 0 : max), reinterpret_cast<LPARAM>(buffer)));
}
int GetWindowTextLength(HWND hwnd) { return int(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)); }
BOOL SetWindowText(HWND hwnd, LPCTSTR text) {
  if (!Rec(hwnd)) return FALSE;
  return BOOL(SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")));
}

// ---- tree ----------------------------------------------------------------------------------------
HWND GetParent(HWND hwnd) {
  HWND__* r = Rec(hwnd);
  if (!r) return nullptr;
  return (r->style & WS_CHILD) ? r->parent : r->owner;
}

HWND SetParent(HWND child, HWND newParent) {
  HWND__* r = Rec(child);
  if (!r) return nullptr;
  HWND old = r->parent;
  Unlink(child);
  r->parent = newParent;
  if (HWND__* p = Rec(newParent)) p->children.push_back(child);
  return old;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  HWND__* r = Rec(hwnd);
  if (!r) return nullptr;
  if (cmd == GW_CHILD) return r->children.empty() ? nullptr : r->children.front();
  if (cmd == GW_OWNER) return r->owner;
  HWND__* p = Rec(r->parent);
  if (!p) return nullptr;
  auto& c = p->children;
  auto it = std::find(c.begin(), c.end(), hwnd);
  if (it == c.end()) return nullptr;
  switch (cmd) {
    case GW_HWNDFIRST:
      return c.front();
    case GW_HWNDLAST:
      return c.back();
    case GW_HWNDNEXT:
      return (it + 1 == c.end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV:
      return (it == c.begin()) ? nullptr : *(it - 1);
    default:
      return nullptr;
  }
}

HWND GetTopWindow(HWND hwnd) { return GetWindow(hwnd, GW_CHILD); }

HWND GetAncestorTopLevel(HWND hwnd) {
  HWND h = hwnd;
  for (HWND__* r = Rec(h); r && (r->style & WS_CHILD) && r->parent; r = Rec(h)) h = r->parent;
  return Rec(h) ? h : nullptr;
}

BOOL IsChild(HWND parent, HWND hwnd) {
  if (!parent || parent == hwnd) return FALSE;
  for (HWND__* r = Rec(hwnd); r && (r->style & WS_CHILD); r = Rec(r->parent))
    if (r->parent == parent) return TRUE;
  return FALSE;
}

HWND GetDlgItem(HWND dialog, int id) {
  HWND__* r = Rec(dialog);
  if (!r) return nullptr;
  for (HWND c : r->children)
    if (Rec(c) && int(Rec(c)->id) == id) return c;
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  HWND__* r = Rec(hwnd);
  return r ? int(r->id) : 0;
}

HWND FindDescendant(HWND root, int id) {
  HWND__* r = Rec(root);
  if (!r) return nullptr;
  for (HWND c : r->children) {
    if (Rec(c) && int(Rec(c)->id) == id) return c;
  }
  for (HWND c : r->children) {
    if (HWND d = FindDescendant(c, id)) return d;
  }
  return nullptr;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  return SendMessage(GetDlgItem(dialog, id), msg, wParam, lParam);
}
BOOL SetDlgItemText(HWND dialog, int id, LPCTSTR text) { return SetWindowText(GetDlgItem(dialog, id), text); }
UINT GetDlgItemText(HWND dialog, int id, LPTSTR buffer, int max) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) {
    if (buffer && max > 0) buffer[0] = 0;
    return 0;
  }
  return UINT(GetWindowText(c, buffer, max));
}
BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) return FALSE;
  SendMessage(c, BM_SETCHECK, check, 0);
  return TRUE;
}
UINT IsDlgButtonChecked(HWND dialog, int id) { return UINT(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0)); }
BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  for (int id = first; id <= last; ++id)
    SendDlgItemMessage(dialog, id, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

namespace {
void CollectTabStops(HWND parent, std::vector<HWND>& out, bool groups) {
  HWND__* r = Rec(parent);
  if (!r) return;
  for (HWND c : r->children) {
    HWND__* cr = Rec(c);
    if (!cr || !(cr->style & WS_VISIBLE) || (cr->style & WS_DISABLED)) continue;
    if (cr->exStyle & WS_EX_CONTROLPARENT) {
      CollectTabStops(c, out, groups);
      continue;
    }
    if (groups || (cr->style & WS_TABSTOP)) out.push_back(c);
  }
}
}  // namespace

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> stops;
  CollectTabStops(dialog, stops, false);
  if (stops.empty()) return nullptr;
  auto it = std::find(stops.begin(), stops.end(), control);
  if (it == stops.end()) return previous ? stops.back() : stops.front();
  size_t i = size_t(it - stops.begin());
  size_t n = stops.size();
  return stops[previous ? (i + n - 1) % n : (i + 1) % n];
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  HWND__* c = Rec(control);
  if (!c || !Rec(c->parent)) return control;
  // The group runs from the WS_GROUP control before control to the next WS_GROUP control.
  auto& sib = Rec(c->parent)->children;
  auto it = std::find(sib.begin(), sib.end(), control);
  if (it == sib.end()) return control;
  auto first = it;
  while (first != sib.begin() && !(Rec(*first)->style & WS_GROUP)) --first;
  auto last = it + 1;
  while (last != sib.end() && !(Rec(*last)->style & WS_GROUP)) ++last;
  std::vector<HWND> group(first, last);
  std::vector<HWND> usable;
  for (HWND h : group)
    if ((Rec(h)->style & WS_VISIBLE) && !(Rec(h)->style & WS_DISABLED)) usable.push_back(h);
  if (usable.empty()) return control;
  auto u = std::find(usable.begin(), usable.end(), control);
  if (u == usable.end()) return usable.front();
  size_t i = size_t(u - usable.begin()), n = usable.size();
  (void)dialog;
  return usable[previous ? (i + n - 1) % n : (i + 1) % n];
}

// ---- state ---------------------------------------------------------------------------------------
BOOL ShowWindow(HWND hwnd, int cmd) {
  HWND__* r = Rec(hwnd);
  if (!r) return FALSE;
  bool show = cmd != SW_HIDE;
  bool was = (r->style & WS_VISIBLE) != 0;
  if (was == show) return was;
  SendMessage(hwnd, WM_SHOWWINDOW, WPARAM(show), 0);
  r = Rec(hwnd);
  if (!r) return was;
  State& s = S();
  if (show) {
    r->style |= WS_VISIBLE;
    if (!(r->style & WS_CHILD) && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE) s.active = hwnd;
  } else {
    r->style &= ~DWORD(WS_VISIBLE);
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
  s.focus = hwnd;
  if (old && Rec(old) && !Rec(old)->destroying) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd && s.focus == hwnd && Rec(hwnd)) {
    s.active = GetAncestorTopLevel(hwnd);
    SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  }
  return old;
}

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

// ---- geometry ------------------------------------------------------------------------------------
BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  HWND__* r = Rec(hwnd);
  if (!r || !rect) return FALSE;
  POINT o = ScreenOrigin(hwnd);
  *rect = RECT{o.x, o.y, o.x + (r->rect.right - r->rect.left), o.y + (r->rect.bottom - r->rect.top)};
  return TRUE;
}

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
  if (!(flags & SWP_NOMOVE)) {
    int w = r->rect.right - r->rect.left, h = r->rect.bottom - r->rect.top;
    r->rect = RECT{x, y, x + w, y + h};
  }
  if (!(flags & SWP_NOSIZE)) {
    r->rect.right = r->rect.left + std::max(cx, 0);
    r->rect.bottom = r->rect.top + std::max(cy, 0);
  }
  if (!(flags & SWP_NOZORDER) && Rec(r->parent) && insertAfter != hwnd) {
    auto& c = Rec(r->parent)->children;
    c.erase(std::remove(c.begin(), c.end(), hwnd), c.end());
    if (insertAfter == HWND_TOP) {
      c.insert(c.begin(), hwnd);
    } else if (insertAfter == HWND_BOTTOM) {
      c.push_back(hwnd);
    } else {
      auto it = std::find(c.begin(), c.end(), insertAfter);
      c.insert(it == c.end() ? c.begin() : it + 1, hwnd);
    }
  }
  bool moved = old.left != r->rect.left || old.top != r->rect.top;
  bool sized = (old.right - old.left) != (r->rect.right - r->rect.left) ||
               (old.bottom - old.top) != (r->rect.bottom - r->rect.top);
  WINDOWPOS wp{hwnd,
               insertAfter,
               int(r->rect.left),
               int(r->rect.top),
               int(r->rect.right - r->rect.left),
               int(r->rect.bottom - r->rect.top),
               flags};
  SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  if (moved && Rec(hwnd)) SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(WORD(wp.x), WORD(wp.y)));
  if (sized && Rec(hwnd)) SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(WORD(wp.cx), WORD(wp.cy)));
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
HDWP DeferWindowPos(HDWP batch, HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  if (!batch) return nullptr;
  static_cast<DeferBatch*>(batch)->items.push_back({hwnd, insertAfter, x, y, cx, cy, flags});
  return batch;
}
BOOL EndDeferWindowPos(HDWP batch) {
  if (!batch) return FALSE;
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

// ---- properties, menus, timers -------------------------------------------------------------------
BOOL SetProp(HWND hwnd, LPCTSTR name, HANDLE data) {
  HWND__* r = Rec(hwnd);
  if (!r || !name) return FALSE;
  r->props[PropKey(name)] = data;
  return TRUE;
}
HANDLE GetProp(HWND hwnd, LPCTSTR name) {
  HWND__* r = Rec(hwnd);
  if (!r || !name) return nullptr;
  auto it = r->props.find(PropKey(name));
  return it == r->props.end() ? nullptr : it->second;
}
HANDLE RemoveProp(HWND hwnd, LPCTSTR name) {
  HWND__* r = Rec(hwnd);
  if (!r || !name) return nullptr;
  auto it = r->props.find(PropKey(name));
  if (it == r->props.end()) return nullptr;
  HANDLE h = it->second;
  r->props.erase(it);
  return h;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
  HWND__* r = Rec(hwnd);
  if (!r || (r->style & WS_CHILD)) return FALSE;
  r->menu = menu;
  return TRUE;
}
HMENU GetMenu(HWND hwnd) {
  HWND__* r = Rec(hwnd);
  return r && !(r->style & WS_CHILD) ? r->menu : nullptr;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, void*) {
  if (!Rec(hwnd)) return 0;
  S().timers[{hwnd, id}] = elapse;
  return id ? id : 1;
}
BOOL KillTimer(HWND hwnd, UINT_PTR id) { return S().timers.erase({hwnd, id}) ? TRUE : FALSE; }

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

// ---- rectangles ----------------------------------------------------------------------------------
BOOL SetRect(RECT* r, int left, int top, int right, int bottom) {
  if (!r) return FALSE;
  *r = RECT{left, top, right, bottom};
  return TRUE;
}
BOOL SetRectEmpty(RECT* r) { return SetRect(r, 0, 0, 0, 0); }
BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }
BOOL OffsetRect(RECT* r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx, r->right += dx, r->top += dy, r->bottom += dy;
  return TRUE;
}
BOOL InflateRect(RECT* r, int dx, int dy) {
  if (!r) return FALSE;
  r->left -= dx, r->right += dx, r->top -= dy, r->bottom += dy;
  return TRUE;
}
BOOL PtInRect(const RECT* r, POINT pt) {
  return r && pt.x >= r->left && pt.x < r->right && pt.y >= r->top && pt.y < r->bottom;
}
BOOL EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return FALSE;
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

// ---- keyboard ------------------------------------------------------------------------------------
SHORT GetKeyState(int vk) { return S().keys[vk & 0xFF] ? SHORT(0x8000) : SHORT(0); }
SHORT GetAsyncKeyState(int vk) { return GetKeyState(vk); }
void SetKeyHeld(int vk, bool held) { S().keys[vk & 0xFF] = held; }
void ReleaseAllKeys() {
  for (auto& k : S().keys) k = false;
}

// ---- system --------------------------------------------------------------------------------------
int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
      return 1920;
    case SM_CYSCREEN:
      return 1080;
    case SM_CYCAPTION:
      return 23;
    case SM_CYMENU:
      return 20;
    case SM_CXVSCROLL:
      return 17;
    default:
      return 0;
  }
}

COLORREF GetSysColor(int index) {
  switch (index) {
    case COLOR_WINDOW:
    case COLOR_HIGHLIGHTTEXT:
      return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT:
      return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT:
      return RGB(0, 120, 215);
    case COLOR_BTNFACE:
      return RGB(240, 240, 240);
    case COLOR_BTNSHADOW:
      return RGB(160, 160, 160);
    case COLOR_GRAYTEXT:
      return RGB(109, 109, 109);
    case COLOR_INFOBK:
      return RGB(255, 255, 225);
    default:
      return RGB(192, 192, 192);
  }
}

HBRUSH GetSysColorBrush(int index) {
  static std::map<int, HBRUSH> brushes;
  auto& b = brushes[index];
  if (!b) b = GdiCreateBrush(GetSysColor(index));
  return b;
}

DWORD GetTickCount() { return ++S().tick; }
DWORD GetMessagePos() { return 0; }
DWORD GetMessageTime() { return S().tick; }
BOOL MessageBeep(UINT) { return TRUE; }
BOOL GetCursorPos(POINT* pt) {
  if (!pt) return FALSE;
  *pt = POINT{0, 0};
  return TRUE;
}
HCURSOR SetCursor(HCURSOR cursor) {
  static HCURSOR current = nullptr;
  HCURSOR old = current;
  current = cursor;
  return old;
}
HCURSOR LoadCursorId(UINT id) { return reinterpret_cast<HCURSOR>(uintptr_t(id)); }
HICON LoadIconId(UINT id) { return reinterpret_cast<HICON>(uintptr_t(id)); }

// ---- dialog keyboard interface -------------------------------------------------------------------
BOOL IsDialogMessage(HWND dialog, MSG* msg) {
  if (!msg || !Rec(dialog)) return FALSE;
  // Nested control-parent dialogs (property pages) leave the keyboard to the dialog they sit in.
  if (DialogRoot(dialog) != dialog) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  if (msg->message == WM_KEYDOWN) {
    LRESULT code = SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    switch (msg->wParam) {
      case VK_TAB:
        if ((code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) || ctrl) break;
        if (HWND next = GetNextDlgTabItem(dialog, GetFocus(), GetKeyState(VK_SHIFT) < 0)) {
          SetFocus(next);
          if (KindOf(next) == Kind::Edit) SendMessage(next, EM_SETSEL, 0, -1);
        }
        return TRUE;
      case VK_ESCAPE:
        if (code & DLGC_WANTALLKEYS) break;
        SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                    reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        return TRUE;
      case VK_RETURN: {
        if (code & DLGC_WANTALLKEYS) break;
        HWND focus = GetFocus();
        int id = 0;
        if (focus && KindOf(focus) == Kind::Button) {
          DWORD type = Rec(focus)->style & BS_TYPEMASK;
          if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) id = GetDlgCtrlID(focus);
        }
        if (!id) {
          LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
          id = HIWORD(uintptr_t(def)) == 0x534B ? int(LOWORD(uintptr_t(def))) : int(IDOK);
        }
        HWND button = FindDescendant(dialog, id);
        if (button && !IsWindowEnabled(button)) {
          MessageBeep(0);
          return TRUE;
        }
        SendMessage(dialog, WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), reinterpret_cast<LPARAM>(button));
        return TRUE;
      }
      default:
        break;
    }
  }
  DispatchMessage(msg);
  // F1 asks for help at the control with the focus; the request goes up to the dialog.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1 && GetKeyState(VK_CONTROL) >= 0 &&
      GetKeyState(VK_SHIFT) >= 0 && IsWindow(msg->hwnd))
    SendMessage(msg->hwnd, WM_HELP, 0, 0);
  return TRUE;
}
