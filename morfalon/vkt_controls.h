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

#include "platform/mfc/controls.h"
#include "platform/mfc/winuser.h"

constexpr UINT VKT_WM_SHOWERRORTIP = 0x8006;
constexpr UINT VKT_WM_ATTENTION = 0x8007;
constexpr UINT VKT_WM_SETERRORTIP = 0x8008;
constexpr UINT VKT_WM_MARKERROR = 0x8025;
constexpr UINT VKT_WM_ERRORICON = 0x8027;

// The notification code of a hyperlink's click (WM_NOTIFY from the link's control id).
constexpr UINT VKT_NM_HYPERLINKCLICK = 0xEC31;
// A hyperlink carrying a menu: about to open it (VKT_NMHYPERLINK.hMenu may receive the menu; answer 1
// when it did, -1 when there is none) and an item of it chosen (VKT_NMHYPERLINK.nCommand). A link
// without a menu sends the second code when its text changed and the pane must lay its line out again.
constexpr UINT VKT_NM_LINKMENUOPENING = 0xEC39;
constexpr UINT VKT_NM_LINKMENUCHOSEN = 0xEC3B;
// Private messages of a hyperlink: 0x8001 gives it the menu it opens (wParam; 0 none), 0x8012 asks
// whether its click is handled inside it (non-zero: the parent does nothing).
constexpr UINT VKT_WM_LINKSETMENU = 0x8001;
constexpr UINT VKT_WM_LINKISBUSY = 0x8012;

struct VKT_NMHYPERLINK {
  NMHDR hdr;
  HMENU hMenu;
  UINT nCommand;
};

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

// Makes a drop-down list behave as the framework's link-style list ("pel_combohyperlink" as a list): its items
// and selection stay the list's, and the text it shows may be any text, not only an item's (a range the
// list cannot offer as an item is shown as itself). Calling it again does nothing.
void VktMakeLinkList(HWND combo);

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

// The framework's bitmap button: a button showing a bitmap, flat or raised, on a background colour
// (kept for the drawing; nothing is drawn on this platform).
class CBmpButton : public CButton {
 public:
  void SetFlat(BOOL flat = TRUE) { m_bFlat = flat; }
  BOOL IsFlat() const { return m_bFlat; }
  void SetBackgroundColor(COLORREF color) { m_background = color; }
  COLORREF GetBackgroundColor() const { return m_background; }

 private:
  BOOL m_bFlat = FALSE;
  COLORREF m_background = 0;
};
