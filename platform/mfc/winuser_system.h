// The Windows user-interface API's system answers: metrics, colours, the tick count, cursors and icons.
#pragma once

#include "platform/mfc/winuser_types.h"

// ---- system --------------------------------------------------------------------------------------
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CYMENU = 15;
constexpr int SM_CXVSCROLL = 2;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
// Another name for index 15, so a switch cannot have cases for both.
constexpr int COLOR_3DFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INFOBK = 24;

int GetSystemMetrics(int index);
COLORREF GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);
// Milliseconds in 32 bits, which wrap after about 49.7 days. Unsigned subtraction of two readings
// still gives the right interval across one wrap.
DWORD GetTickCount();
// Packs x in the low word and y in the high word.
DWORD GetMessagePos();
DWORD GetMessageTime();
BOOL MessageBeep(UINT type);
BOOL GetCursorPos(POINT* pt);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR LoadCursorId(UINT id);
HICON LoadIconId(UINT id);
// Plain unsigned numbers that fit LoadCursorId's parameter, not strings made with MAKEINTRESOURCE.
#define IDC_ARROW 32512u
#define IDC_WAIT 32514u
#define IDC_HAND 32649u
