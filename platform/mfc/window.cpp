// The headless window manager's window records: the table of live windows and classes, creation and
// destruction, window data, text, properties and menus.
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/mfc/window_impl.h"

using namespace mfc_impl;

namespace {

std::string Lower(const char* name) {
  std::string s = name ? name : "";
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// Null when the name is already taken in any ASCII case; the earlier class stays as it was. Window
// records point at the ClassInfo, which is held by unique_ptr so that its address survives growth
// of the table.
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

// Runs before each lookup and registration, so the built-in names are taken first and
// RegisterClass cannot replace one of them.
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

// A name may be a small integer in place of a pointer and must not be read as text then:
// MAKEINTRESOURCE(42) becomes the key "#42", the same key as the string "#42".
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

State& S() {
  // Never destroyed: window objects with static storage may go after it at exit.
  static auto* s = new State;
  return *s;
}

// True for root itself as well. The walk follows parents, not owners, so a pop-up owned by root is
// not within it.
bool Within(HWND root, HWND h) {
  for (HWND__* r = Rec(h); r; r = Rec(r->parent)) {
    if (h == root) return true;
    h = r->parent;
  }
  return false;
}

// Only the parent's child list changes; the record and its parent field stay.
void Unlink(HWND h) {
  HWND__* r = Rec(h);
  if (!r) return;
  if (HWND__* p = Rec(r->parent)) {
    auto& c = p->children;
    c.erase(std::remove(c.begin(), c.end(), h), c.end());
  }
}

HWND__* Rec(HWND hwnd) {
  if (!hwnd) return nullptr;
  State& s = S();
  // One-entry cache of the last hit. Whoever erases a record from the table must clear it, or this
  // line would return a freed record.
  if (hwnd == s.lastFound) return s.lastRecord;
  auto it = s.windows.find(hwnd);
  if (it == s.windows.end()) return nullptr;
  s.lastFound = hwnd;
  s.lastRecord = it->second.get();
  return s.lastRecord;
}

const ClassInfo* FindClass(const char* name) {
  EnsureBuiltins();
  if (!name) return nullptr;
  auto it = S().classes.find(Lower(name));
  return it == S().classes.end() ? nullptr : it->second.get();
}

// A class made by RegisterClassLike carries the kind of its base, so its windows count as that
// built-in control here.
Kind KindOf(HWND hwnd) {
  HWND__* r = Rec(hwnd);
  return r && r->cls ? r->cls->kind : Kind::Generic;
}

// The id goes in the low word and the code in the high word: id 1001 with EN_CHANGE (0x0300) gives
// 0x030003E9.
void NotifyParent(HWND control, UINT code) {
  HWND__* r = Rec(control);
  if (!r || !r->parent) return;
  SendMessage(r->parent, WM_COMMAND, MAKEWPARAM(WORD(r->id), WORD(code)), reinterpret_cast<LPARAM>(control));
}

LRESULT NotifyParentNm(HWND control, UINT code) {
  HWND__* r = Rec(control);
  if (!r || !r->parent) return 0;
  // The header lives on this stack frame, so a receiver may use it only while it handles the
  // message.
  NMHDR nm{control, UINT_PTR(r->id), code};
  return SendMessage(r->parent, WM_NOTIFY, WPARAM(r->id), reinterpret_cast<LPARAM>(&nm));
}

// Climbs from a page to the window that holds it, as long as the current window is a child marked
// as a control parent (WS_EX_CONTROLPARENT, or a dialog with DS_CONTROL). A child with neither
// mark is its own root.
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
  // Fields that are not set below read as zero. The class name points into the registered class,
  // not into a copy.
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
  // Sends WM_NCCREATE, WM_CREATE and WM_SIZE in that order, then shows the window. The record is
  // in the table before the first message, so handlers can already use the handle.
  const ClassInfo* cls = FindClass(className);
  if (!cls) return nullptr;
  if ((style & WS_CHILD) && !Rec(parent)) return nullptr;
  auto rec = std::make_unique<HWND__>();
  HWND h = rec.get();
  rec->cls = cls;
  // The window starts hidden whatever the caller asked; ShowWindow at the end makes it visible,
  // after its creation handlers have run.
  rec->style = style & ~DWORD(WS_VISIBLE);
  rec->exStyle = exStyle;
  rec->proc = cls->proc;
  rec->instance = instance;
  if (cx < 0) cx = 0;
  if (cy < 0) cy = 0;
  rec->rect = RECT{x, y, x + cx, y + cy};
  // menuOrId has two meanings: the control id of a child, the menu of any other window.
  if (style & WS_CHILD) {
    rec->id = LONG_PTR(reinterpret_cast<uintptr_t>(menuOrId));
    rec->parent = parent;
    Rec(parent)->children.push_back(h);
  } else {
    // An owner is always top-level: when a control is passed as parent, the window that contains
    // it becomes the owner.
    rec->owner = parent && Rec(parent) ? GetAncestorTopLevel(parent) : nullptr;
    rec->menu = menuOrId;
  }
  // The handle is the record's address, and the allocator can hand out an address again, so a
  // cached entry for it must not answer for the new window.
  if (S().lastFound == h) S().lastFound = nullptr, S().lastRecord = nullptr;
  S().windows.emplace(h, std::move(rec));
  CreationHook(h);

  CREATESTRUCT cs{param, instance, menuOrId, parent, cy, cx, y, x, LONG(style), text, className, exStyle};
  if (!SendMessage(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    DestroyWindow(h);
    return nullptr;
  }
  // A handler may destroy the window, so the record is looked up again after each message instead
  // of keeping a pointer to it.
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

// Teardown order: owned pop-ups, focus and capture, WM_DESTROY, children, WM_NCDESTROY, then the
// record. The destroying flag makes a nested call for the same window return FALSE, which keeps r
// valid while handlers run.
BOOL DestroyWindow(HWND hwnd) {
  HWND__* r = Rec(hwnd);
  if (!r || r->destroying) return FALSE;
  r->destroying = true;
  // Owned pop-ups go first.
  std::vector<HWND> owned;
  // Handles are collected first because each destruction erases from the table being walked.
  for (auto& [h, w] : S().windows)
    if (w->owner == hwnd && !w->destroying) owned.push_back(h);
  for (HWND h : owned) DestroyWindow(h);

  State& s = S();
  r->style &= ~DWORD(WS_VISIBLE);
  // Focus inside the dying subtree moves to the parent, or to nothing if the parent is going too
  // or the window is no child. The field is set directly, without focus messages.
  if (s.focus && Within(hwnd, s.focus)) {
    HWND p = (r->style & WS_CHILD) ? r->parent : nullptr;
    HWND__* pr = Rec(p);
    s.focus = (pr && !pr->destroying) ? p : nullptr;
  }
  if (s.active == hwnd) s.active = r->owner;
  if (s.capture && Within(hwnd, s.capture)) s.capture = nullptr;

  SendMessage(hwnd, WM_DESTROY, 0, 0);
  // Copied, since each child removes itself from the original list as it goes.
  std::vector<HWND> children = Rec(hwnd) ? Rec(hwnd)->children : std::vector<HWND>();
  for (HWND c : children) DestroyWindow(c);
  SendMessage(hwnd, WM_NCDESTROY, 0, 0);

  Unlink(hwnd);
  for (auto it = s.timers.begin(); it != s.timers.end();)
    it = it->first.first == hwnd ? s.timers.erase(it) : std::next(it);
  // Posted messages stay queued without a target, so none can reach a later window that gets the
  // same address.
  for (auto& m : s.posted)
    if (m.hwnd == hwnd) m.hwnd = nullptr;
  FreeHook(hwnd);
  // A handler may have set the focus back to this window since it was moved above.
  if (s.focus == hwnd) s.focus = nullptr;
  s.windows.erase(hwnd);
  if (s.lastFound == hwnd) s.lastFound = nullptr, s.lastRecord = nullptr;
  return TRUE;
}

// Still true during WM_DESTROY and WM_NCDESTROY, as the record is erased after them.
BOOL IsWindow(HWND hwnd) {
  HWND__* r = Rec(hwnd);
  return r != nullptr;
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

// Returns the previous value; 0 can also mean a dead window or an index that cannot be set, such
// as GWL_HINSTANCE. Changing the style only stores the bits: nothing is shown, hidden or sent.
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
  // Room is kept for the terminator: "ListBox" with max 5 gives "List" and returns 4.
  int n = std::min(int(std::strlen(name)), max - 1);
  std::memcpy(buffer, name, size_t(n));
  buffer[n] = 0;
  return n;
}

const char* GetWindowClassName(HWND hwnd) {
  HWND__* r = Rec(hwnd);
  return r && r->cls ? r->cls->name.c_str() : "";
}

// Goes by kind, not by registered name: a window of a class registered like the edit control gives
// WC_EDIT here and its own name from GetWindowClassName. Generic windows give "".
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

// The text comes from the window procedure, so a class that answers WM_GETTEXT itself decides what
// is read.
int GetWindowText(HWND hwnd, LPTSTR buffer, int max) {
  return int(SendMessage(hwnd, WM_GETTEXT, WPARAM(max < 0 ? 0 : max), reinterpret_cast<LPARAM>(buffer)));
}
int GetWindowTextLength(HWND hwnd) { return int(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)); }
BOOL SetWindowText(HWND hwnd, LPCTSTR text) {
  if (!Rec(hwnd)) return FALSE;
  return BOOL(SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")));
}

// ---- properties, menus ---------------------------------------------------------------------------
BOOL SetProp(HWND hwnd, LPCTSTR name, HANDLE data) {
  HWND__* r = Rec(hwnd);
  if (!r || !name) return FALSE;
  // An existing value is overwritten, not freed; the handles stay the caller's, also when the
  // window goes.
  r->props[PropKey(name)] = data;
  return TRUE;
}
HANDLE GetProp(HWND hwnd, LPCTSTR name) {
  HWND__* r = Rec(hwnd);
  if (!r || !name) return nullptr;
  auto it = r->props.find(PropKey(name));
  return it == r->props.end() ? nullptr : it->second;
}
// Hands the stored value back so that the caller can release what it refers to; null when there
// was none.
HANDLE RemoveProp(HWND hwnd, LPCTSTR name) {
  HWND__* r = Rec(hwnd);
  if (!r || !name) return nullptr;
  auto it = r->props.find(PropKey(name));
  if (it == r->props.end()) return nullptr;
  HANDLE h = it->second;
  r->props.erase(it);
  return h;
}

// Refused for a child, which has an id in place of a menu. The menu replaced is not destroyed
// here.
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
