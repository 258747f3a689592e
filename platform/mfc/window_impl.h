// Inside the headless window manager: the window record behind an HWND and the state of the built-in
// controls. Only platform/mfc sources include this.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/mfc/winuser.h"

class CWnd;

namespace mfc_impl {

enum class Kind { Generic, Dialog, Static, Edit, Button, ComboBox, ListBox, Tab, Progress };

// An item's text in under half a string's room, with no alignment of its own: a list may hold a chart of
// accounts, whose short texts are then held inside the items rather than beside them (fewer pages to fill).
// A longer text has a block of its own.
class ItemText {
 public:
  ItemText() { bytes_[0] = bytes_[kTag] = 0; }
  explicit ItemText(std::string_view text) { Set(text); }
  ItemText(const ItemText& other) { Set(other.view()); }
  ItemText(ItemText&& other) noexcept {
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    other.bytes_[0] = 0;
    other.bytes_[kTag] = 0;
  }
  ItemText& operator=(const ItemText& other) {
    if (this != &other) {
      ItemText copy(other);
      *this = std::move(copy);
    }
    return *this;
  }
  ItemText& operator=(ItemText&& other) noexcept {
    if (this != &other) {
      Free();
      std::memcpy(bytes_, other.bytes_, sizeof bytes_);
      other.bytes_[0] = 0;
      other.bytes_[kTag] = 0;
    }
    return *this;
  }
  ItemText& operator=(std::string_view text) { return *this = ItemText(text); }
  ~ItemText() { Free(); }

  const char* c_str() const { return Long() ? Heap() : bytes_; }
  const char* data() const { return c_str(); }
  size_t size() const {
    if (!Long()) return size_t(bytes_[kTag]);
    uint32_t n;
    std::memcpy(&n, bytes_ + sizeof(char*), sizeof n);
    return n;
  }
  std::string_view view() const { return {c_str(), size()}; }
  operator std::string_view() const { return view(); }
  std::string str() const { return std::string(view()); }

 private:
  // Up to kShort bytes and their end are held in place, their length in the last byte; a longer text's block
  // and length are held there instead, the last byte marking it.
  static constexpr size_t kTag = 14, kShort = 13;
  static constexpr char kLong = char(0x7f);
  bool Long() const { return bytes_[kTag] == kLong; }
  char* Heap() const {
    char* p;
    std::memcpy(&p, bytes_, sizeof p);
    return p;
  }
  void Set(std::string_view text) {
    if (text.size() <= kShort) {
      std::memcpy(bytes_, text.data(), text.size());
      bytes_[text.size()] = 0;
      bytes_[kTag] = char(text.size());
      return;
    }
    if (text.size() >= UINT32_MAX) throw std::length_error("item text");
    char* p = new char[text.size() + 1];
    std::memcpy(p, text.data(), text.size());
    p[text.size()] = 0;
    const uint32_t n = uint32_t(text.size());
    std::memcpy(bytes_, &p, sizeof p);
    std::memcpy(bytes_ + sizeof p, &n, sizeof n);
    bytes_[kTag] = kLong;
  }
  void Free() {
    if (Long()) delete[] Heap();
    bytes_[0] = 0;
    bytes_[kTag] = 0;
  }
  char bytes_[15];
};

// The fields in this order take three words.
struct ListItem {
  ItemText text;
  bool selected = false;
  LPARAM data = 0;
};
static_assert(sizeof(ListItem) == 3 * sizeof(LPARAM));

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
