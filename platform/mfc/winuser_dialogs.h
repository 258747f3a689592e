// The Windows user-interface API's dialogs: standard ids, a dialog's items, the keyboard interface of
// dialogs and message boxes.
#pragma once

#include "platform/mfc/winuser_types.h"

// ---- standard ids, message boxes, icons ----------------------------------------------------------
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDCLOSE = 8;
constexpr int IDHELP = 9;
constexpr int IDC_STATIC = -1;
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_TYPEMASK = 0xF;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONSTOP = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONASTERISK = 0x40;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_ICONMASK = 0xF0;
constexpr UINT MB_DEFBUTTON1 = 0x0;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_DEFMASK = 0xF00;
constexpr UINT MB_APPLMODAL = 0x0;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr UINT MB_SETFOREGROUND = 0x10000;
constexpr UINT MB_TOPMOST = 0x40000;
// System icon ids (IDI_*), as numbers.
constexpr UINT IDI_APPLICATION_ID = 32512;
constexpr UINT IDI_HAND_ID = 32513;
constexpr UINT IDI_QUESTION_ID = 32514;
constexpr UINT IDI_EXCLAMATION_ID = 32515;
constexpr UINT IDI_ASTERISK_ID = 32516;
// Framework command ids that MFC reserves.
constexpr UINT ID_HELP = 0xE146;  // 57670
constexpr UINT ID_HELP_INDEX = 0xE142;
constexpr UINT ID_CONTEXT_HELP = 0xE145;
// WM_GETDLGCODE answers.
constexpr LRESULT DLGC_WANTARROWS = 1;
constexpr LRESULT DLGC_WANTTAB = 2;
constexpr LRESULT DLGC_WANTALLKEYS = 4;
constexpr LRESULT DLGC_WANTMESSAGE = 4;
constexpr LRESULT DLGC_HASSETSEL = 8;
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x10;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x20;
constexpr LRESULT DLGC_RADIOBUTTON = 0x40;
constexpr LRESULT DLGC_WANTCHARS = 0x80;
constexpr LRESULT DLGC_STATIC = 0x100;
constexpr LRESULT DLGC_BUTTON = 0x2000;

// ---- dialog items --------------------------------------------------------------------------------
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
// The first descendant (depth first, z-order) with the id; GetDlgItem looks at direct children only.
HWND FindDescendant(HWND root, int id);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemText(HWND dialog, int id, LPCTSTR text);
UINT GetDlgItemText(HWND dialog, int id, LPTSTR buffer, int max);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

// Keyboard interface of dialogs: Tab moves the focus, Esc sends IDCANCEL, Enter the default button;
// other messages for the dialog's windows are dispatched. Property pages (child dialogs that are
// control parents) leave keys to the dialog they sit in and answer FALSE.
BOOL IsDialogMessage(HWND dialog, MSG* msg);

// ---- message boxes -------------------------------------------------------------------------------
// Goes to the installed UI driver (platform/mfc/ui_driver.h); answers the pressed button.
int MessageBox(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type);
