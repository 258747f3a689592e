// The Windows user-interface API's keyboard: virtual keys, the keys held, and accelerators.
#pragma once

#include "platform/mfc/winuser_types.h"

// ---- virtual keys --------------------------------------------------------------------------------
constexpr UINT VK_LBUTTON = 0x01;
constexpr UINT VK_RBUTTON = 0x02;
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_PAUSE = 0x13;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_INSERT = 0x2D;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_F1 = 0x70;
constexpr UINT VK_F2 = 0x71;
constexpr UINT VK_F3 = 0x72;
constexpr UINT VK_F4 = 0x73;
constexpr UINT VK_F5 = 0x74;
constexpr UINT VK_F6 = 0x75;
constexpr UINT VK_F7 = 0x76;
constexpr UINT VK_F8 = 0x77;
constexpr UINT VK_F9 = 0x78;
constexpr UINT VK_F10 = 0x79;
constexpr UINT VK_F11 = 0x7A;
constexpr UINT VK_F12 = 0x7B;
constexpr UINT VK_APPS = 0x5D;
// Accelerator flags.
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FNOINVERT = 0x02;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;
// WM_KEYDOWN lParam bit for Alt (context code) of WM_SYSKEYDOWN.
constexpr LPARAM KF_ALTDOWN_LPARAM = LPARAM(1) << 29;

// ---- keyboard ------------------------------------------------------------------------------------
// State of a key: the high bit (negative result) while it is held.
SHORT GetKeyState(int vk);
SHORT GetAsyncKeyState(int vk);
// Holds or releases a key for what GetKeyState answers (the UI driver presses keys this way).
void SetKeyHeld(int vk, bool held);
void ReleaseAllKeys();

// ---- accelerators --------------------------------------------------------------------------------
HACCEL CreateAcceleratorTable(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
int CopyAcceleratorTable(HACCEL table, ACCEL* out, int count);  // with null out: the number of entries
// An accelerator resource (type "ACCELERATOR", listed as "ACCELERATOR <id> menus/<file>") of the
// module, null when there is none or it is malformed. The text, one entry a line after the header:
//   ACCELERATORS 7018
//   VK_INSERT 13312 VIRTKEY
//   "N" 13313 VIRTKEY CONTROL           (flags: VIRTKEY, CONTROL, SHIFT, ALT, NOINVERT)
HACCEL LoadAccelerators(HINSTANCE module, UINT id);
// When the key message matches an entry: WM_COMMAND (id, 1) goes to the window, TRUE is answered.
int TranslateAccelerator(HWND hwnd, HACCEL table, const MSG* msg);
