// The headless window manager's keyboard state and system answers: held keys, metrics, colours, the
// tick count, cursors and icons.
#include <map>

#include "platform/mfc/gdi.h"
#include "platform/mfc/window_impl.h"

using namespace mfc_impl;

// ---- keyboard ------------------------------------------------------------------------------------
SHORT GetKeyState(int vk) { return S().keys[vk & 0xFF] ? SHORT(0x8000) : SHORT(0); }
SHORT GetAsyncKeyState(int vk) { return GetKeyState(vk); }
// The mask keeps the index within the 256 entries of the key table, and GetKeyState applies the
// same one. A key stays held until it is set to false here or ReleaseAllKeys runs.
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
    // Metrics not listed answer zero, so a caller adding them up gets no extra room for them.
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
  // Each index gets its brush on first use, and later calls share that handle. DefWindowProc
  // returns these brushes for the WM_CTLCOLOR messages, so deleting one would leave a stale handle
  // in the map.
  static std::map<int, HBRUSH> brushes;
  auto& b = brushes[index];
  if (!b) b = GdiCreateBrush(GetSysColor(index));
  return b;
}

// Time is a counter: each call moves it on by one, as does each PostMessage. Two readings in a row
// therefore differ, but the gap says nothing about real time.
DWORD GetTickCount() { return ++S().tick; }
DWORD GetMessagePos() { return 0; }
// Reads the counter without advancing it, so this is its latest value and not the stamp of a
// particular message.
DWORD GetMessageTime() { return S().tick; }
BOOL MessageBeep(UINT) { return TRUE; }
BOOL GetCursorPos(POINT* pt) {
  if (!pt) return FALSE;
  *pt = POINT{0, 0};
  return TRUE;
}
HCURSOR SetCursor(HCURSOR cursor) {
  // The current cursor is kept only so that the next call can return it; the first call returns
  // null.
  static HCURSOR current = nullptr;
  HCURSOR old = current;
  current = cursor;
  return old;
}
// The handle is the resource id itself in pointer form. Nothing is loaded, so it can be compared
// but must not be dereferenced.
HCURSOR LoadCursorId(UINT id) { return reinterpret_cast<HCURSOR>(uintptr_t(id)); }
HICON LoadIconId(UINT id) { return reinterpret_cast<HICON>(uintptr_t(id)); }
