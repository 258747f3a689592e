// The Windows user-interface API's menus: flags, building and reading menus, pop-up menus and menu
// resources.
#pragma once

#include "platform/mfc/winuser_types.h"

// ---- menus ---------------------------------------------------------------------------------------
constexpr UINT MF_INSERT = 0x0;
constexpr UINT MF_CHANGE = 0x80;
constexpr UINT MF_APPEND = 0x100;
constexpr UINT MF_DELETE = 0x200;
constexpr UINT MF_REMOVE = 0x1000;
constexpr UINT MF_BYCOMMAND = 0x0;
constexpr UINT MF_BYPOSITION = 0x400;
constexpr UINT MF_SEPARATOR = 0x800;
constexpr UINT MF_ENABLED = 0x0;
constexpr UINT MF_GRAYED = 0x1;
constexpr UINT MF_DISABLED = 0x2;
constexpr UINT MF_UNCHECKED = 0x0;
constexpr UINT MF_CHECKED = 0x8;
constexpr UINT MF_STRING = 0x0;
constexpr UINT MF_BITMAP = 0x4;
constexpr UINT MF_OWNERDRAW = 0x100;
constexpr UINT MF_POPUP = 0x10;
constexpr UINT MF_MENUBARBREAK = 0x20;
constexpr UINT MF_MENUBREAK = 0x40;
constexpr UINT MF_DEFAULT = 0x1000;
constexpr UINT MF_RADIOCHECK = 0x200;
constexpr UINT TPM_LEFTBUTTON = 0x0;
constexpr UINT TPM_RIGHTBUTTON = 0x2;
constexpr UINT TPM_LEFTALIGN = 0x0;
constexpr UINT TPM_CENTERALIGN = 0x4;
constexpr UINT TPM_RIGHTALIGN = 0x8;
constexpr UINT TPM_TOPALIGN = 0x0;
constexpr UINT TPM_NONOTIFY = 0x80;
constexpr UINT TPM_RETURNCMD = 0x100;
constexpr UINT MENU_ITEM_TEXT_MAX = 256;

// ---- menus ---------------------------------------------------------------------------------------
HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCTSTR text);
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCTSTR text);
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCTSTR text);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);  // (UINT)-1 for a pop-up or a bad position
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuString(HMENU menu, UINT item, LPTSTR buffer, int max, UINT flags);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);  // (UINT)-1 when there is no such item
UINT EnableMenuItem(HMENU menu, UINT item, UINT flags);
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
// Shows a pop-up menu through the UI driver; with TPM_RETURNCMD the chosen id (0 for none) is
// answered, otherwise the choice is sent to the owner as WM_COMMAND and TRUE is answered.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);
// A menu resource (type "MENU", resources/menus/, listed as "MENU <id> menus/<file>") of the module,
// null when there is none or it is malformed. The text:
//   MENU 7003
//   POPUP "Sprawozdanie"
//     ITEM 13312 "Dodaj\tIns"      (flags after the text: GRAYED, DISABLED, CHECKED)
//     SEPARATOR
//     POPUP "Eksportuj" ... END
//   END
HMENU LoadMenu(HINSTANCE module, UINT id);
