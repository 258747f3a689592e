// Dialog templates as data. A template is a small text resource (type "DIALOG") of the module:
//
//   # comment
//   DIALOG 26235
//   STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
//   EXSTYLE WS_EX_CONTROLPARENT            (optional)
//   CAPTION "Wybór elementu"
//   CLASS "pel_svcwindow"                  (optional window class; default "#32770")
//   FONT 8 "MS Shell Dlg"                  (optional)
//   RECT 0 0 300 120                       (optional, dialog units)
//   CONTROL 1 Button "OK" BS_DEFPUSHBUTTON | WS_TABSTOP RECT 180 100 50 14
//   CONTROL 1000 ComboBox "" CBS_DROPDOWNLIST | WS_TABSTOP | NOT WS_VISIBLE
//
// A control is WS_CHILD | WS_VISIBLE unless its styles say NOT WS_VISIBLE; styles are names joined by
// "|" or numbers (decimal or 0x...). Texts are UTF-8 in double quotes with \" and \\ escapes. Ids may
// be negative (IDC_STATIC is -1).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/mfc/winuser.h"

struct DlgItemTemplate {
  int id = 0;
  std::string className;
  std::string text;
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT rect{};  // dialog units
};

struct DlgTemplate {
  unsigned id = 0;
  std::string caption;
  std::string className;  // empty: the dialog class
  DWORD style = 0;
  DWORD exStyle = 0;
  std::string fontName;
  int pointSize = 0;
  RECT rect{};  // dialog units
  std::vector<DlgItemTemplate> items;
};

// Parses a template; false with a message (line number and reason) on malformed text.
[[nodiscard]] bool ParseDialogTemplate(std::string_view text, DlgTemplate& out, std::string* error);
// The value of a style name (WS_*, WS_EX_*, DS_*, SS_*, ES_*, BS_*, CBS_*, LBS_*, TCS_*); false when
// unknown.
bool StyleByName(std::string_view name, DWORD* value);
// The template with the id among the module's resources; false when there is none or it is malformed.
[[nodiscard]] bool LoadDialogTemplate(HINSTANCE module, unsigned id, DlgTemplate& out);
// Dialog units to pixels (the dialog font's base units).
RECT DialogUnitsToPixels(const RECT& rect);
// Creates the dialog window and its controls, sends WM_INITDIALOG (the lParam given) and sets the
// focus as Windows does; shown when the template has WS_VISIBLE. Null when creation failed.
HWND CreateDialogFromTemplate(const DlgTemplate& dlg, HWND parent, HINSTANCE instance, LPARAM initParam);
// The template id a dialog window was made from (0 for other windows).
unsigned GetDialogTemplateId(HWND dialog);
// The first window below root (root itself not included) made from the template id; null when none.
HWND FindDialogByTemplate(HWND root, unsigned templateId);
