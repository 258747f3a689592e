// Inside the headless window manager: the window record behind an HWND and the state of the built-in
// controls. Only platform/mfc sources include this.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/mfc/winuser.h"

class CWnd;

namespace mfc_impl {

enum class Kind { Generic, Dialog, Static, Edit, Button, ComboBox, ListBox, Tab, Progress };

struct ListItem {
  std::string text;
  LPARAM data = 0;
  bool selected = false;
};

struct TabItem {
  std::string text;
  LPARAM param = 0;
  int image = -1;
};

struct ClassInfo {
  std::string name;
  WNDPROC proc = nullptr;
  Kind kind = Kind::Generic;
  HINSTANCE instance = nullptr;
};

}  // namespace mfc_impl

struct HWND__ {
  const mfc_impl::ClassInfo* cls = nullptr;
  std::string text;
  DWORD style = 0;
  DWORD exStyle = 0;
  LONG_PTR id = 0;
  HWND parent = nullptr;
  HWND owner = nullptr;
  std::vector<HWND> children;  // z-order, top first
  RECT rect{};                 // in the parent's client coordinates (screen for top-level windows)
  LONG_PTR userData = 0;
  LONG_PTR msgResult = 0;  // DWLP_MSGRESULT of dialogs
  WNDPROC proc = nullptr;
  HMENU menu = nullptr;
  HINSTANCE instance = nullptr;
  HGDIOBJ font = nullptr;
  std::map<std::string, HANDLE> props;
  CWnd* wnd = nullptr;  // the permanent CWnd
  bool destroying = false;
  bool created = false;     // past WM_CREATE
  unsigned templateId = 0;  // dialog windows: the template they were made from

  // Built-in control state.
  UINT check = 0;
  // A list may hold a chart of accounts: its items grow in pieces, never copied as they are added.
  std::deque<mfc_impl::ListItem> items;
  int curSel = -1;
  int topIndex = 0;
  int itemHeight = 16;
  std::vector<mfc_impl::TabItem> tabs;
  int editSelStart = 0, editSelEnd = 0;
  int limitText = 0;
  bool modified = false;
  int rangeLow = 0, rangeHigh = 100, pos = 0, step = 10;
  HANDLE image = nullptr;
  LRESULT defId = IDOK;
  bool dropped = false;
};

namespace mfc_impl {

// What the window manager's sources share: every class and live window, focus, the posted queue, the
// keys held and the timers set.
struct State {
  std::map<std::string, std::unique_ptr<ClassInfo>> classes;  // by lower-case name
  std::unordered_map<HWND, std::unique_ptr<HWND__>> windows;
  // The window looked up last: a message goes to one window through several procedures, each looking it up
  // (a list of a chart of accounts is filled by a message an item).
  HWND lastFound = nullptr;
  HWND__* lastRecord = nullptr;
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  std::deque<MSG> posted;
  bool keys[256] = {};
  DWORD tick = 0;
  std::map<std::pair<HWND, UINT_PTR>, UINT> timers;
  bool builtinsDone = false;
};

State& S();
// Whether h is root or one of its descendants.
bool Within(HWND root, HWND h);
// Takes the window out of its parent's children.
void Unlink(HWND h);

// The record of a live window, or null.
HWND__* Rec(HWND hwnd);
const ClassInfo* FindClass(const char* name);
Kind KindOf(HWND hwnd);
// Sends a WM_COMMAND notification from a control to its parent.
void NotifyParent(HWND control, UINT code);
// Sends a WM_NOTIFY from a control to its parent; answers the parent's result.
LRESULT NotifyParentNm(HWND control, UINT code);
// Procedures of the built-in classes (controls.cpp).
LRESULT StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ComboProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ListProc(HWND, UINT, WPARAM, LPARAM);
LRESULT TabProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ProgressProc(HWND, UINT, WPARAM, LPARAM);
LRESULT DialogProc(HWND, UINT, WPARAM, LPARAM);
// Called for each window as it is created (before WM_NCCREATE): MFC attaches its CWnd here.
void CreationHook(HWND hwnd);
// Called when a window's record is freed: MFC drops its temporary objects.
void FreeHook(HWND hwnd);
// The root of a control-parent chain: the first ancestor (or the window) that is not a child
// control parent.
HWND DialogRoot(HWND dialog);

}  // namespace mfc_impl
