// The framework library's controls: the window classes its dialog templates use, and the error
// display every control of a framework dialog understands.
//
// Error display (sent by the dialogs when they show the errors of an object):
//   0x8008  lParam: a VKT_ERROR_TIP* (title, text, icon) - the tip the control shows
//   0x8027  wParam: the tip's icon, 0 error, 1 warning, 2 information
//   0x8006  wParam 1: show the tip now (it goes to the UI driver as a tip at the control)
//   0x8025  wParam, lParam: pointers to two LONG values, 1 and 1 - mark the control as erroneous
//   0x8007  wParam 1: draw the person's attention to the control
#pragma once

#include <string>

#include "platform/mfc/winuser.h"

constexpr UINT VKT_WM_SHOWERRORTIP = 0x8006;
constexpr UINT VKT_WM_ATTENTION = 0x8007;
constexpr UINT VKT_WM_SETERRORTIP = 0x8008;
constexpr UINT VKT_WM_MARKERROR = 0x8025;
constexpr UINT VKT_WM_ERRORICON = 0x8027;

// The notification code of a hyperlink's click (WM_NOTIFY from the link's control id).
constexpr UINT VKT_NM_HYPERLINKCLICK = 0xEC31;

struct VKT_ERROR_TIP {
  const char* title;
  const char* text;
  LONG icon;  // 32513 error, 32515 warning, anything else information
};

// Window classes of the framework's controls, each with the behaviour of a standard control:
// "pel_hyperlink" / "Pel_hyperlink" and "pel_combohyperlink" (a static whose click is a WM_NOTIFY
// VKT_NM_HYPERLINKCLICK), "Pel_dateedit", "pel_adresedit", "pel_fileedit" (edits), "pel_gridcnt" and
// "pel_svcwindow" (plain container windows). Registered when the library loads; calling it again
// does nothing.
void VktRegisterControlClasses();

// The browse button of a "pel_fileedit": the file chosen in the open-file dialog (all files) becomes
// the edit's text, as if typed (EN_CHANGE). False when the edit is disabled or nothing was chosen.
bool VktFileEditBrowse(HWND fileEdit);

// Lets a control understand the error display (done for every child of a framework dialog).
void VktAttachErrorDisplay(HWND control);

// What a control shows of the error display, for tests and drivers.
struct VktControlErrorState {
  bool hasTip = false;
  std::string title;
  std::string text;
  LONG icon = 0;      // the icon given with the tip
  int iconKind = -1;  // 0x8027's value
  int shown = 0;      // how often the tip was shown
  bool marked = false;
  int attention = 0;  // how often attention was drawn
};
// The state of a control; a default state for a control that never got any.
VktControlErrorState VktGetControlErrorState(HWND control);
// Clears a control's error display (when the dialog's errors are removed).
void VktClearControlError(HWND control);

// The system icon id of an error entry as a message-box icon flag.
UINT VktIconToMessageBoxFlag(LONG icon);
