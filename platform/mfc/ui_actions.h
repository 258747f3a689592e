// What a person does with the headless windows, and what a person sees of them. UI drivers act
// through these functions (each runs the messages Windows would send and then the posted messages);
// tests read the windows back with them.
#pragma once

#include <string>
#include <vector>

#include "platform/mfc/winuser.h"

// ---- acting --------------------------------------------------------------------------------------
// True while the modal loop of dialog runs.
bool UiIsModalOpen(HWND dialog);
// The first descendant with the id, depth first (pages of tabbed dialogs included).
HWND UiFindControl(HWND root, int id);
// Whether a person can reach the window: it and its parents are visible and enabled.
bool UiCanAct(HWND window);
// Types text into an edit (or the edit part of a combo box): replaces its text, within its limit.
// False for a control that cannot be reached or is read-only.
bool UiSetText(HWND control, const std::string& text);
// Clicks a button, check box or radio button (or a static that notifies).
bool UiClick(HWND control);
// Sets a check box (clicking it as often as needed).
bool UiSetCheck(HWND control, bool checked);
// Chooses an item of a combo box, list box or tab control, with the notifications.
bool UiSelectIndex(HWND control, int index);
// Chooses the combo or list item with exactly this text.
bool UiSelectText(HWND control, const std::string& text);
// Presses a key (with modifiers held) at target, by default the focused window: pre-translation
// through the windows' PreTranslateMessage (dialogs' keyboard interface included), then dispatch.
bool UiPressKey(UINT vk, bool ctrl = false, bool shift = false, bool alt = false, HWND target = nullptr);
// A menu or accelerator command sent to the window.
bool UiCommand(HWND window, UINT id);
// The window's close box.
bool UiClose(HWND window);

// ---- seeing --------------------------------------------------------------------------------------
struct UiControlState {
  std::string className;
  std::string text;
  int id = 0;
  bool visible = false;  // the window and all its parents
  bool enabled = false;
  bool focused = false;
  bool readOnly = false;           // edits with ES_READONLY
  int check = 0;                   // BST_* of buttons
  int curSel = -1;                 // combo, list and tab controls
  std::vector<std::string> items;  // combo and list items, tab texts
  // Windows that show rows (the grid kit's grids) fill these when asked with UI_WM_DESCRIBE.
  std::vector<std::string> columns;            // column headings
  std::vector<std::vector<std::string>> rows;  // cell texts of every data row
  int curRow = -1, curCol = -1;                // the current cell (1-based), -1 without one
  std::vector<int> selectedRows;               // 1-based
  std::string editText;                        // the current cell's editor while it edits
  bool editing = false;
};
// Sent by UiDescribe to every window, lParam the UiControlState being filled; a window that shows rows
// adds them and answers non-zero.
constexpr UINT UI_WM_DESCRIBE = 0x7FF0;
// Sent up from a read-only control to its parents in turn, lParam a std::string*: the first window that
// knows why its controls cannot be changed puts the reason there and answers non-zero.
constexpr UINT UI_WM_READONLYREASON = 0x7FF1;
UiControlState UiDescribe(HWND window);
// Why a read-only edit cannot be typed into, as its windows tell ("" when none tells).
std::string UiReadOnlyReason(HWND control);
std::string UiText(HWND window);
std::vector<std::string> UiItems(HWND control);
// Why a combo box, list box or tab control cannot choose the item of that text, or at that index, by what
// it holds: "no item \"TEXT\"; its items: \"A\", \"B\"", "no item 5; it holds 1 item (index 0)". "" when
// the item is there (the control refused for another reason), or the control is no list.
std::string UiMissingItem(HWND control, const std::string& text);
std::string UiMissingIndex(HWND control, int index);
// What a control that takes no typed text takes instead, as the steps that reach it: a drop-down list its
// items by pick, a check box or radio button check and uncheck or click. "" for a control that types.
std::string UiWhatItTakes(HWND control);
LPARAM UiItemData(HWND control, int index);
// Text of the current item of a combo box, list box or tab control ("" with none).
std::string UiSelectedText(HWND control);
// The page a tabbed dialog shows: the visible child dialog of root whose template id is given, or
// null. With templateId 0 the first visible child dialog.
HWND UiVisibleChildDialog(HWND root, unsigned templateId = 0);
// Every line of a window tree (class, id, text, state), for failure messages.
std::string UiDump(HWND root);
