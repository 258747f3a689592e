/*
 * Drives and reads windows much as a person at the screen would. The acting calls check that the
 * window can be used, send the messages and notifications that input would cause, and then pump
 * posted messages. The reading calls take texts, items and states from the window records, and ask
 * the windows through UI_WM_DESCRIBE for what the records lack, such as a grid's rows.
 * UiMissingItem, UiMissingIndex and UiWhatItTakes word the reason for a refusal. A handler may
 * destroy a window in the middle of a call, hence the repeated IsWindow checks.
 */
#include "platform/mfc/ui_actions.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <sstream>

#include "platform/base/large_block.h"
#include "platform/base/scope_exit.h"
#include "platform/com/comdef.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/dlgtemplate.h"
#include "platform/mfc/window_impl.h"
#include "platform/mfc/wnd.h"

using namespace mfc_impl;

namespace {
// The combo type is a number in the low two bits: simple 1, drop-down 2, drop-down list 3. Testing
// a single bit would mix them up.
bool IsDropList(HWND h) { return (GetWindowLongPtr(h, GWL_STYLE) & 0x3) == CBS_DROPDOWNLIST; }

// Runs after an action, so that work the handlers posted is done before the caller looks at the
// result.
void Settle() { PumpPostedMessages(); }
}  // namespace

bool UiIsModalOpen(HWND dialog) {
  CWnd* w = CWnd::FromHandlePermanent(dialog);
  return w && w->ContinueModal();
}

HWND UiFindControl(HWND root, int id) { return FindDescendant(root, id); }

bool UiCanAct(HWND window) {
  if (!IsWindow(window)) return false;
  // A hidden or disabled ancestor blocks everything below it. The walk ends at the first window
  // without WS_CHILD: what stands above that is an owner, which a modal dialog normally disables.
  for (HWND__* r = Rec(window); r; r = Rec(r->parent)) {
    if (!(r->style & WS_VISIBLE) || (r->style & WS_DISABLED)) return false;
    if (!(r->style & WS_CHILD)) break;
  }
  return true;
}

bool UiSetText(HWND control, const std::string& text) {
  if (!UiCanAct(control)) return false;
  Kind k = KindOf(control);
  DWORD style = DWORD(GetWindowLongPtr(control, GWL_STYLE));
  if (k == Kind::Edit && (style & ES_READONLY)) return false;
  if (k == Kind::ComboBox && IsDropList(control)) return false;
  if (k != Kind::Edit && k != Kind::ComboBox) return false;
  SetFocus(control);
  // What fits: the control's limit counts characters.
  std::wstring w = _com_util::FromUtf8(text.c_str());
  int limit = Rec(control)->limitText;
  // The text is UTF-8, so the cut is made on the wide form: a limit of 3 keeps three accented
  // letters although they take 6 bytes. Zero or less means no limit.
  if (limit > 0 && int(w.size()) > limit) w.resize(size_t(limit));
  std::string typed = _com_util::ToUtf8(w.c_str());
  if (k == Kind::Edit) {
    SetWindowText(control, typed.c_str());
    // Text set by program does not count as an edit in Win32, so the flag is raised afterwards.
    // The record is looked up again because a handler may have destroyed the window.
    if (HWND__* r = Rec(control)) r->modified = true;
  } else {
    DefWindowProc(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()));
    // In Win32 typing causes these two notifications and setting the text does not, so they are
    // sent here, in the order typing gives them.
    NotifyParent(control, CBN_EDITUPDATE);
    NotifyParent(control, CBN_EDITCHANGE);
  }
  Settle();
  return true;
}

bool UiClick(HWND control) {
  if (!UiCanAct(control)) return false;
  Kind k = KindOf(control);
  if (k == Kind::Button) {
    DWORD type = DWORD(GetWindowLongPtr(control, GWL_STYLE)) & BS_TYPEMASK;
    // A group box is only a frame, with nothing to press.
    if (type == BS_GROUPBOX) return false;
    SetFocus(control);
    // Moving the focus can run handlers that close the dialog, so the control is checked again
    // before the click.
    if (IsWindow(control)) SendMessage(control, BM_CLICK, 0, 0);
  } else if (k == Kind::Static) {
    // Without SS_NOTIFY a label does not report clicks to its parent, so the click is refused.
    if (!(GetWindowLongPtr(control, GWL_STYLE) & SS_NOTIFY)) return false;
    SendMessage(control, WM_LBUTTONUP, 0, 0);
  } else {
    SendMessage(control, WM_LBUTTONDOWN, 0, 0);
    if (IsWindow(control)) SendMessage(control, WM_LBUTTONUP, 0, 0);
  }
  Settle();
  return true;
}

bool UiSetCheck(HWND control, bool checked) {
  if (!UiCanAct(control) || KindOf(control) != Kind::Button) return false;
  // An automatic three-state box goes from indeterminate through unchecked to checked, which takes
  // two clicks. Anything but BST_CHECKED counts as unchecked here, indeterminate too. A click does
  // not clear an automatic radio button, so asking for that ends in false.
  for (int i = 0; i < 3; ++i) {
    if ((SendMessage(control, BM_GETCHECK, 0, 0) == BST_CHECKED) == checked) return true;
    if (!UiClick(control)) return false;
  }
  return (SendMessage(control, BM_GETCHECK, 0, 0) == BST_CHECKED) == checked;
}

bool UiSelectIndex(HWND control, int index) {
  if (!UiCanAct(control)) return false;
  switch (KindOf(control)) {
    case Kind::ComboBox:
      if (index < 0 || index >= int(SendMessage(control, CB_GETCOUNT, 0, 0))) return false;
      SetFocus(control);
      SendMessage(control, CB_SETCURSEL, WPARAM(index), 0);
      // CB_SETCURSEL does not notify the parent by itself, so the parent is told here as after a
      // person's choice.
      NotifyParent(control, CBN_SELCHANGE);
      NotifyParent(control, CBN_SELENDOK);
      break;
    case Kind::ListBox:
      if (index < 0 || index >= int(SendMessage(control, LB_GETCOUNT, 0, 0))) return false;
      SetFocus(control);
      if (GetWindowLongPtr(control, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) {
        // This adds the item to those already selected. The index goes in lParam, unlike
        // LB_SETCURSEL, which takes it in wParam.
        SendMessage(control, LB_SETSEL, TRUE, index);
      } else {
        SendMessage(control, LB_SETCURSEL, WPARAM(index), 0);
      }
      if (GetWindowLongPtr(control, GWL_STYLE) & LBS_NOTIFY) NotifyParent(control, LBN_SELCHANGE);
      break;
    case Kind::Tab:
      if (index < 0 || index >= int(SendMessage(control, TCM_GETITEMCOUNT, 0, 0))) return false;
      // Choosing the current tab sends nothing. That, and a refusal by the parent below, still
      // returns true, so the current tab is what tells whether it changed.
      if (index == int(SendMessage(control, TCM_GETCURSEL, 0, 0))) break;
      // The parent may refuse the change (TCN_SELCHANGING answers TRUE).
      if (NotifyParentNm(control, TCN_SELCHANGING)) break;
      if (!IsWindow(control)) break;
      SendMessage(control, TCM_SETCURSEL, WPARAM(index), 0);
      NotifyParentNm(control, TCN_SELCHANGE);
      break;
    default:
      return false;
  }
  Settle();
  return true;
}

bool UiSelectText(HWND control, const std::string& text) {
  Kind k = KindOf(control);
  UINT find = k == Kind::ComboBox ? UINT(CB_FINDSTRINGEXACT) : k == Kind::ListBox ? UINT(LB_FINDSTRINGEXACT) : 0u;
  if (!find) return false;
  // Minus one searches from the start of the list, and a miss comes back negative.
  int i = int(SendMessage(control, find, WPARAM(-1), reinterpret_cast<LPARAM>(text.c_str())));
  return i >= 0 && UiSelectIndex(control, i);
}

bool UiPressKey(UINT vk, bool ctrl, bool shift, bool alt, HWND target) {
  // Without a target the key goes to the window with the focus, then to the active one.
  HWND t = target ? target : GetFocus();
  if (!t) t = GetActiveWindow();
  if (!IsWindow(t)) return false;
  // The modifiers are set before the message goes out, since accelerators and key handlers ask for
  // their state while they handle it.
  SetKeyHeld(VK_CONTROL, ctrl);
  SetKeyHeld(VK_SHIFT, shift);
  SetKeyHeld(VK_MENU, alt);
  MSG m{
      t,          alt ? UINT(WM_SYSKEYDOWN) : UINT(WM_KEYDOWN), vk, alt ? KF_ALTDOWN_LPARAM : LPARAM(0), GetTickCount(),
      POINT{0, 0}};
  {
    // The keys are released at the end of this block, also when a handler throws, and before
    // Settle, so that posted work does not run with Ctrl, Shift or Alt still held.
    const ScopeExit release([] { ReleaseAllKeys(); });
    // A message that pretranslation has consumed, such as an accelerator, must not be dispatched
    // as well.
    if (!AfxPreTranslateMessage(&m) && IsWindow(m.hwnd)) {
      DispatchMessage(&m);
      // The system turns F1 into a help request of the window with the focus; a child hands it on to
      // its parent.
      if (vk == VK_F1 && !ctrl && !shift && !alt && IsWindow(m.hwnd)) SendMessage(m.hwnd, WM_HELP, 0, 0);
    }
  }
  Settle();
  return true;
}

bool UiCommand(HWND window, UINT id) {
  if (!IsWindow(window) || !IsWindowEnabled(window)) return false;
  // A zero high word and a null lParam are what a menu choice sends.
  SendMessage(window, WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0);
  Settle();
  return true;
}

bool UiClose(HWND window) {
  if (!IsWindow(window)) return false;
  // WM_CLOSE is a request which the window may turn down, so true means asked and not closed.
  SendMessage(window, WM_CLOSE, 0, 0);
  Settle();
  return true;
}

// ---- seeing --------------------------------------------------------------------------------------
std::string UiText(HWND window) {
  HWND__* r = Rec(window);
  return r ? r->text : std::string();
}

std::vector<std::string> UiItems(HWND control) {
  std::vector<std::string> out;
  HWND__* r = Rec(control);
  if (!r) return out;
  if (KindOf(control) == Kind::Tab) {
    for (auto& t : r->tabs) out.push_back(t.text);
  } else {
    for (auto& i : r->items) out.push_back(i.text.str());
  }
  return out;
}

std::string UiMissingItem(HWND control, const std::string& text) {
  const Kind kind = KindOf(control);
  if (kind != Kind::ComboBox && kind != Kind::ListBox) return "";
  const UINT find = kind == Kind::ComboBox ? UINT(CB_FINDSTRINGEXACT) : UINT(LB_FINDSTRINGEXACT);
  // An empty answer means there is nothing to complain of: the item exists, or, above, the control
  // is neither a combo box nor a list box.
  if (SendMessage(control, find, WPARAM(-1), reinterpret_cast<LPARAM>(text.c_str())) >= 0) return "";
  // The items there are, so that the next try names one of them.
  std::string offered;
  for (const std::string& item : UiItems(control)) offered += (offered.empty() ? "\"" : ", \"") + item + "\"";
  return "no item \"" + text + "\"" + (offered.empty() ? "; it holds no items" : "; its items: " + offered);
}

std::string UiMissingIndex(HWND control, int index) {
  const Kind kind = KindOf(control);
  if (kind != Kind::ComboBox && kind != Kind::ListBox && kind != Kind::Tab) return "";
  const size_t count = UiItems(control).size();
  // The sign is tested before the cast, which would turn -1 into a huge number. Index 5 of 3 items
  // gives "no item 5; it holds 3 items (indexes 0 to 2)".
  if (index >= 0 && size_t(index) < count) return "";
  return "no item " + std::to_string(index) +
         (count == 0 ? std::string("; it holds no items")
          : count == 1
              ? std::string("; it holds 1 item (index 0)")
              : "; it holds " + std::to_string(count) + " items (indexes 0 to " + std::to_string(count - 1) + ")");
}

// An empty answer means no advice for this kind of control; edit fields and combo boxes with an
// edit field end there.
std::string UiWhatItTakes(HWND control) {
  const Kind kind = KindOf(control);
  const std::string id = std::to_string(GetDlgCtrlID(control));
  const DWORD style = DWORD(GetWindowLongPtr(control, GWL_STYLE));
  if ((kind == Kind::ComboBox && IsDropList(control)) || kind == Kind::ListBox) {
    std::string offered;
    for (const std::string& item : UiItems(control)) offered += (offered.empty() ? "\"" : ", \"") + item + "\"";
    return std::string(kind == Kind::ListBox ? "a list" : "a drop-down list") +
           " takes no typed text, only one of its items (pick=" + id + "=ITEM or select=" + id + "=INDEX)" +
           (offered.empty() ? "; it holds no items" : ": " + offered);
  }
  if (kind == Kind::Button) {
    // The button types are numbers and not flags, so they are masked out and compared whole.
    const DWORD type = style & BS_TYPEMASK;
    if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE)
      return "a check box takes no typed text: check=" + id + " (tak) or uncheck=" + id + " (nie)";
    if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) return "a radio button takes no typed text: click=" + id;
    return "a button takes no typed text: click=" + id;
  }
  if (kind == Kind::Static) return "a label takes no typed text";
  return "";
}

// An unknown window or an index out of range gives 0, which an item may also hold as its value.
LPARAM UiItemData(HWND control, int index) {
  HWND__* r = Rec(control);
  if (!r) return 0;
  if (KindOf(control) == Kind::Tab)
    return index >= 0 && size_t(index) < r->tabs.size() ? r->tabs[size_t(index)].param : 0;
  return index >= 0 && size_t(index) < r->items.size() ? r->items[size_t(index)].data : 0;
}

std::string UiSelectedText(HWND control) {
  HWND__* r = Rec(control);
  // A negative curSel means no selection. The size is checked as well below, so an index past the
  // end gives an empty text.
  if (!r || r->curSel < 0) return std::string();
  std::vector<std::string> items = UiItems(control);
  return size_t(r->curSel) < items.size() ? items[size_t(r->curSel)] : std::string();
}

UiControlState UiDescribe(HWND window) {
  UiControlState s;
  HWND__* r = Rec(window);
  if (!r) return s;
  s.className = r->cls ? r->cls->name : "";
  s.text = r->text;
  s.id = int(r->id);
  s.visible = IsWindowVisible(window);
  s.enabled = !(r->style & WS_DISABLED);
  s.focused = GetFocus() == window;
  Kind k = KindOf(window);
  s.readOnly = k == Kind::Edit && (r->style & ES_READONLY);
  s.check = k == Kind::Button ? int(r->check) : 0;
  s.curSel = (k == Kind::ComboBox || k == Kind::ListBox || k == Kind::Tab) ? r->curSel : -1;
  s.items = UiItems(window);
  // The common fields are filled first, so the window's own handler can add to them or replace
  // them. The pointer holds only during this call.
  SendMessage(window, UI_WM_DESCRIBE, 0, reinterpret_cast<LPARAM>(&s));
  return s;
}

std::string UiReadOnlyReason(HWND control) {
  std::string reason;
  for (HWND h = GetParent(control); h && IsWindow(h); h = GetParent(h)) {
    // The nearest ancestor is asked first, and the first nonzero answer ends the search even if
    // the reason is empty. The first window without WS_CHILD is still asked, and then the walk
    // stops.
    if (SendMessage(h, UI_WM_READONLYREASON, 0, reinterpret_cast<LPARAM>(&reason))) return reason;
    if (!(GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD)) break;
  }
  return std::string();
}

// Looks at direct children only. A templateId of 0 accepts the first visible dialog among them.
HWND UiVisibleChildDialog(HWND root, unsigned templateId) {
  HWND__* r = Rec(root);
  if (!r) return nullptr;
  for (HWND c : r->children) {
    if (KindOf(c) != Kind::Dialog || !IsWindowVisible(c)) continue;
    if (!templateId || GetDialogTemplateId(c) == templateId) return c;
  }
  return nullptr;
}

namespace {
// A grid's lines: the headings, then each row ("*" marks the current row, "+" a selected one).
void DumpRows(std::ostringstream& out, const UiControlState& s, int depth) {
  const std::string indent(size_t(depth) * 2, ' ');
  auto line = [&](const std::vector<std::string>& cells) {
    for (size_t i = 0; i < cells.size(); ++i) out << (i ? " | " : "") << cells[i];
  };
  out << indent << "columns: ";
  line(s.columns);
  out << "\n";
  for (size_t r = 0; r < s.rows.size(); ++r) {
    // curRow and selectedRows count from 1, so they are compared with row and not with r.
    const int row = int(r) + 1;
    const bool selected = std::find(s.selectedRows.begin(), s.selectedRows.end(), row) != s.selectedRows.end();
    out << indent << (row == s.curRow ? '*' : ' ') << (selected ? '+' : ' ') << row << ": ";
    line(s.rows[r]);
    out << "\n";
  }
  if (s.editing) out << indent << "editing: " << s.editText << "\n";
}

// A check box's or a radio button's state, as the person sees it (other buttons have none).
const char* CheckState(HWND h, const HWND__* r) {
  if (KindOf(h) != Kind::Button) return "";
  switch (r->style & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
    case BS_3STATE:
    case BS_AUTO3STATE:
      return r->check == BST_CHECKED ? " checked" : r->check == BST_INDETERMINATE ? " indeterminate" : " unchecked";
    default:
      return "";
  }
}

// Writes the window's own line, then its items, the rows it describes and its children one level
// deeper.
void DumpInto(std::string& text, HWND h, int depth, bool rowsShown = false) {
  HWND__* r = Rec(h);
  if (!r) return;
  std::ostringstream out;
  out << std::string(size_t(depth) * 2, ' ') << (r->cls ? r->cls->name : "?") << " id=" << r->id << " \"" << r->text
      << "\"" << ((r->style & WS_VISIBLE) ? "" : " hidden") << ((r->style & WS_DISABLED) ? " disabled" : "")
      << (KindOf(h) == Kind::Edit && (r->style & ES_READONLY) ? " read-only" : "")
      << (GetFocus() == h ? " focused" : "") << CheckState(h, r) << "\n";
  // The items a person can choose, by the index select= takes ("*" the current one, "+" a selected one).
  const Kind kind = KindOf(h);
  if (kind == Kind::ComboBox || kind == Kind::ListBox || kind == Kind::Tab) {
    // A list may hold a chart of accounts: its lines are written straight into the text, sized once.
    text += out.str();
    // The window's line is already in text; left in out, it would be appended a second time below.
    out.str(std::string());
    const size_t indent = size_t(depth + 1) * 2;
    // Each line: the indent, the two marks, the index, ": ", the item and the end of the line.
    const auto lines = [&](const auto& items, auto selected) {
      // The size must come out exact, because the lines are then written through a raw pointer.
      // digits follows the width of the index: at item 10 it becomes 2 and next becomes 100. At
      // depth 0, item 10 with the text "abc" takes 2 + 2 + 2 + 2 + 3 + 1 = 12 bytes.
      size_t size = 0, i = 0, digits = 1, next = 10;
      for (const auto& item : items) {
        if (i++ == next) ++digits, next *= 10;
        size += indent + 2 + digits + 2 + item.text.size() + 1;
      }
      const size_t at = text.size();
      // Room for what follows too (the windows after the list), so that it is not all copied once more.
      if (text.capacity() < at + size) {
        text.reserve(2 * (at + size));
        AdviseLargeBlock(text.data() + at, text.capacity() - at);
      }
      text.resize(at + size);
      // Taken after reserve and resize, since either may move the buffer.
      char* p = text.data() + at;
      i = 0;
      for (const auto& item : items) {
        std::memset(p, ' ', indent);
        p += indent;
        *p++ = int(i) == r->curSel ? '*' : ' ';
        *p++ = selected(item) ? '+' : ' ';
        // p + 20 is only an upper bound, enough for any 64-bit index. to_chars writes just the
        // digits already counted and no closing zero.
        p = std::to_chars(p, p + 20, i++).ptr;
        *p++ = ':';
        *p++ = ' ';
        std::memcpy(p, item.text.data(), item.text.size());
        p += item.text.size();
        *p++ = '\n';
      }
    };
    if (kind == Kind::Tab)
      lines(r->tabs, [](const TabItem&) { return false; });
    else
      lines(r->items, [kind](const ListItem& item) { return kind == Kind::ListBox && item.selected; });
  }
  UiControlState s;
  // A window that shows rows of a window below it (a grid's container) shows them once.
  if (!rowsShown && SendMessage(h, UI_WM_DESCRIBE, 0, reinterpret_cast<LPARAM>(&s))) {
    DumpRows(out, s, depth + 1);
    // The flag is passed down by value, so it silences the windows below this one while a sibling
    // grid still shows its rows.
    rowsShown = true;
  }
  text += out.str();
  for (HWND c : r->children) DumpInto(text, c, depth + 1, rowsShown);
}
}  // namespace

std::string UiDump(HWND root) {
  // A root without a window record leaves this empty.
  std::string text;
  DumpInto(text, root, 0);
  return text;
}
