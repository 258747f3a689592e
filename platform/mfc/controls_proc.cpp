// Window procedures of the built-in control classes: static, edit, button, combo box, list box, tab
// control, progress bar and the dialog class. They keep the state a person would see and send the
// notifications Windows sends.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/mfc/cstring.h"
#include "platform/mfc/window_impl.h"

using namespace mfc_impl;

namespace {

// Emulates the built-in controls on top of a per-window record: a procedure looks up the record
// with Rec, switches on the message, and reads or changes the fields there, leaving unhandled
// messages to DefWindowProc. The procedures expect a handle with a live record. Combo and list
// boxes share the item helpers for adding, deleting and finding, which also keep curSel on the
// same item as indexes shift. State is updated before the parent is notified, because its handler
// may query the control or even destroy it. Changes made by message, such as setting a selection,
// mostly stay silent, while keys and clicks notify.
int CompareNoCase(const ItemText& a, const ItemText& b) { return CString(a.c_str()).CompareNoCase(b.c_str()); }

// Without a buffer this just measures. Otherwise the caller must supply text.size() + 1 bytes, as
// no capacity is known here; the returned length leaves out the terminator.
LRESULT CopyText(std::string_view text, char* buffer) {
  if (!buffer) return LRESULT(text.size());
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = 0;
  return LRESULT(text.size());
}

// Adds an item to a list or combo; sorted lists keep case-insensitive order.
int AddItem(HWND__* r, const char* text, bool sorted, int at) {
  ListItem item;
  item.text = std::string_view(text ? text : "");
  int n = int(r->items.size());
  int index = at;
  // A position outside 0 to n means the end of the list.
  if (index < 0 || index > n) index = n;
  // An explicit position overrides sorting. The scan passes items that compare equal, so a new "b"
  // added to "A", "B", "c" lands at index 2, after "B".
  if (sorted && at < 0) {
    index = 0;
    while (index < n && CompareNoCase(r->items[size_t(index)].text, item.text) <= 0) ++index;
  }
  r->items.insert(r->items.begin() + index, std::move(item));
  // Keeps the selection on the same item: with curSel 2, an insertion at 1 makes it 3. No
  // selection (-1) is below any index and stays.
  if (r->curSel >= index) ++r->curSel;
  return index;
}

// Text as the case-insensitive comparisons fold it: ASCII byte by byte, other text as CString folds it.
std::string Folded(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Starts over from the untouched text, because one non-ASCII byte means the whole string has
    // to go through CString's lowering.
    if (static_cast<unsigned char>(c) >= 0x80) return CString(std::string(text).c_str()).MakeLower().str();
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  }
  return out;
}

// Whether the text folds to the folded one, without a copy while it is ASCII (the bulk of any list).
bool FoldsTo(std::string_view text, const std::string& folded) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (static_cast<unsigned char>(c) >= 0x80) return Folded(text) == folded;
    // Stops at the first difference or once the item outruns the search text, so most items cost a
    // byte or two.
    if (i >= folded.size() || (c >= 'A' && c <= 'Z' ? char(c + 32) : c) != folded[i]) return false;
  }
  return text.size() == folded.size();
}

// A list is searched once per look-up: the text is folded once, each item only as far as it must be.
int FindItem(HWND__* r, int start, const char* text, bool exact) {
  int n = int(r->items.size());
  if (!text || n == 0) return -1;
  const std::string_view t = text;
  const std::string folded = Folded(t);
  // The search starts after start and wraps, visiting start itself last: with 4 items and start 2
  // the order is 3, 0, 1, 2. For start 3, first is 4 and the modulo below brings it to 0.
  int first = (start < -1 || start >= n) ? 0 : start + 1;
  for (int k = 0; k < n; ++k) {
    int i = (first + k) % n;
    const std::string_view s = r->items[size_t(i)].text;
    // For a prefix search the item is cut to the length of the search text before comparing; the
    // size test comes first so that shorter items are skipped. Empty text is a prefix of the first
    // item tried.
    if (exact ? FoldsTo(s, folded) : s.size() >= t.size() && FoldsTo(s.substr(0, t.size()), folded)) return i;
  }
  return -1;
}

bool DeleteItem(HWND__* r, int index) {
  if (index < 0 || size_t(index) >= r->items.size()) return false;
  r->items.erase(r->items.begin() + index);
  // Deleting the selected item leaves nothing selected; deleting an earlier one moves the index
  // down with its item.
  if (r->curSel == index)
    r->curSel = -1;
  else if (r->curSel > index)
    --r->curSel;
  return true;
}

// The radio buttons of control's group (the WS_GROUP control before it up to the next WS_GROUP).
std::vector<HWND> RadioGroup(HWND control) {
  std::vector<HWND> out;
  HWND__* r = Rec(control);
  if (!r || !Rec(r->parent)) return out;
  auto& sib = Rec(r->parent)->children;
  auto it = std::find(sib.begin(), sib.end(), control);
  if (it == sib.end()) return out;
  // Walks back to the nearest control with WS_GROUP, which may be the control itself, or to the
  // first child if none has it.
  auto first = it;
  while (first != sib.begin() && !(Rec(*first)->style & WS_GROUP)) --first;
  // Starts one past the control, so that its own WS_GROUP does not end the group at once.
  auto last = it + 1;
  while (last != sib.end() && !(Rec(*last)->style & WS_GROUP)) ++last;
  for (auto i = first; i != last; ++i) {
    HWND__* s = Rec(*i);
    // Other controls can sit between the buttons of a group. The kind is checked too, since the
    // same style bits mean something else in other classes.
    DWORD type = s->style & BS_TYPEMASK;
    if (KindOf(*i) == Kind::Button && (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON)) out.push_back(*i);
  }
  return out;
}

}  // namespace

namespace mfc_impl {

LRESULT StaticProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  HWND__* r = Rec(h);
  switch (msg) {
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case STM_SETIMAGE:
    case STM_SETICON: {
      HANDLE old = r->image;
      // The two messages carry the handle in different parameters. The slot does not record
      // whether it holds an icon or a bitmap, and the old handle goes back to the caller
      // undestroyed.
      r->image = reinterpret_cast<HANDLE>(msg == STM_SETICON ? wp : uintptr_t(lp));
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE:
    case STM_GETICON:
      return reinterpret_cast<LRESULT>(r->image);
    case WM_LBUTTONUP:
      // Labels stay silent unless they were created with SS_NOTIFY.
      if (r->style & SS_NOTIFY) NotifyParent(h, STN_CLICKED);
      return 0;
    default:
      return DefWindowProc(h, msg, wp, lp);
  }
}

LRESULT EditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  HWND__* r = Rec(h);
  switch (msg) {
    case WM_SETTEXT: {
      LRESULT res = DefWindowProc(h, msg, wp, lp);
      // Looked up again because the window may be gone once DefWindowProc returns.
      if ((r = Rec(h)) != nullptr) {
        // Text set from code counts as unmodified; typing and EM_REPLACESEL set the flag instead.
        r->modified = false;
        r->editSelStart = r->editSelEnd = 0;
        // Text given while the window is still being created sends no notifications, so the
        // parent's handlers do not run on a half-built window.
        if (r->created) {
          NotifyParent(h, EN_UPDATE);
          NotifyParent(h, EN_CHANGE);
        }
      }
      return res;
    }
    case EM_LIMITTEXT:
      r->limitText = int(wp);
      return 0;
    case EM_GETLIMITTEXT:
      // No limit is stored as 0 or less and reported as 30000; typing is then not limited at all.
      return r->limitText > 0 ? r->limitText : 30000;
    case EM_SETSEL:
      // Stored as given, in either order and possibly past the end; EM_REPLACESEL clamps the
      // values when it uses them.
      r->editSelStart = int(wp);
      r->editSelEnd = int(lp);
      return 0;
    case EM_GETSEL:
      // Either pointer may be null, in which case the caller relies on the packed result, which
      // keeps 16 bits of each end.
      if (wp) *reinterpret_cast<DWORD*>(wp) = DWORD(r->editSelStart);
      if (lp) *reinterpret_cast<DWORD*>(lp) = DWORD(r->editSelEnd);
      return LRESULT(MAKELONG(WORD(r->editSelStart), WORD(r->editSelEnd)));
    case EM_SETREADONLY:
      if (wp)
        r->style |= ES_READONLY;
      else
        r->style &= ~DWORD(ES_READONLY);
      return TRUE;
    case EM_GETMODIFY:
      return r->modified ? TRUE : FALSE;
    case EM_SETMODIFY:
      r->modified = wp != 0;
      return 0;
    case EM_GETLINECOUNT:
      // Counts line feeds, so empty text is one line and "a\r\nb" is two.
      return LRESULT(std::count(r->text.begin(), r->text.end(), '\n') + 1);
    case EM_REPLACESEL: {
      std::string ins = lp ? reinterpret_cast<const char*>(lp) : "";
      int n = int(r->text.size());
      // Puts the ends in order and inside the text, as they may be stale or reversed. With
      // "abcdef" and a selection of 4 to 1, a is 1 and b is 4, so inserting "XY" gives "aXYef"
      // with the caret at 3. A selection of 0 to -1 covers the whole text.
      int a = std::clamp(std::min(r->editSelStart, r->editSelEnd), 0, n);
      int b = r->editSelEnd < 0 ? n : std::clamp(std::max(r->editSelStart, r->editSelEnd), 0, n);
      r->text.replace(size_t(a), size_t(b - a), ins);
      r->editSelStart = r->editSelEnd = a + int(ins.size());
      r->modified = true;
      // The record is not touched after this point, as the parent's handler may destroy the
      // window.
      NotifyParent(h, EN_UPDATE);
      NotifyParent(h, EN_CHANGE);
      return 0;
    }
    case WM_CHAR: {
      // Blocks typing alone; WM_SETTEXT and EM_REPLACESEL still change a read-only box.
      if ((r->style & ES_READONLY) || (r->style & WS_DISABLED)) return 0;
      // Handled ahead of the filters below, which would drop backspace as a control character.
      if (wp == VK_BACK) {
        if (!r->text.empty()) {
          // Remove one UTF-8 character.
          size_t i = r->text.size() - 1;
          while (i > 0 && (static_cast<unsigned char>(r->text[i]) & 0xC0) == 0x80) --i;
          r->text.erase(i);
        }
      } else {
        // Drops control characters, but lets Return through in a multiline box, where it becomes
        // "\r\n" below.
        if (wp < 0x20 && !(wp == '\r' && (r->style & ES_MULTILINE))) return 0;
        if ((r->style & ES_NUMBER) && (wp < '0' || wp > '9')) return 0;
        std::wstring w(1, wchar_t(wp));
        if (r->style & ES_UPPERCASE) w[0] = MfcToUpper(w[0]);
        if (r->style & ES_LOWERCASE) w[0] = MfcToLower(w[0]);
        std::string add = wp == '\r' ? std::string("\r\n") : CString(w.c_str()).str();
        // The text is stored as UTF-8, so it is widened to count characters and not bytes: "é"
        // counts as 1 although it takes two bytes.
        int count = int(CStringW(r->text.c_str()).GetLength());
        if (r->limitText > 0 && count >= r->limitText) {
          // At the limit the parent hears EN_MAXTEXT in place of the change notifications, and the
          // text stays as it was.
          NotifyParent(h, EN_MAXTEXT);
          return 0;
        }
        r->text += add;
      }
      r->modified = true;
      NotifyParent(h, EN_UPDATE);
      NotifyParent(h, EN_CHANGE);
      return 0;
    }
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      // May be null when the dialog code is asked for without a particular key in mind.
      auto* m = reinterpret_cast<MSG*>(lp);
      // Claims Enter for a new line just in multiline boxes with ES_WANTRETURN; elsewhere the key
      // is left to the dialog's default button.
      if ((r->style & ES_MULTILINE) && (r->style & ES_WANTRETURN) && m && m->message == WM_KEYDOWN &&
          m->wParam == VK_RETURN)
        code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SETFOCUS:
      NotifyParent(h, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      NotifyParent(h, EN_KILLFOCUS);
      return 0;
    default:
      return DefWindowProc(h, msg, wp, lp);
  }
}

LRESULT ButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  HWND__* r = Rec(h);
  DWORD type = r->style & BS_TYPEMASK;
  // Types outside this list ignore BM_SETCHECK and report unchecked.
  bool checkable = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON || type == BS_3STATE ||
                   type == BS_AUTO3STATE || type == BS_AUTORADIOBUTTON;
  switch (msg) {
    case BM_GETCHECK:
      return checkable ? r->check : BST_UNCHECKED;
    case BM_SETCHECK:
      // Values above BST_INDETERMINATE (2) are taken as checked, so a TRUE-like -1 works.
      if (checkable) r->check = UINT(wp) > BST_INDETERMINATE ? BST_CHECKED : UINT(wp);
      return 0;
    case BM_GETSTATE:
      return r->check;
    case BM_SETSTYLE:
      // Replaces the BS_ half of the style and keeps the WS_ half, so the button stays visible,
      // enabled or grouped as it was.
      r->style = (r->style & ~DWORD(0xFFFF)) | DWORD(wp & 0xFFFF);
      return 0;
    case BM_SETIMAGE: {
      HANDLE old = r->image;
      r->image = reinterpret_cast<HANDLE>(lp);
      return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE:
      return reinterpret_cast<LRESULT>(r->image);
    case BM_CLICK: {
      if (r->style & WS_DISABLED) return 0;
      // The AUTO types change their own mark before the parent hears of the click, so its handler
      // reads the new state. The plain types leave the mark for the parent to set.
      if (type == BS_AUTOCHECKBOX) {
        r->check = r->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
      } else if (type == BS_AUTO3STATE) {
        // Cycles unchecked, checked, indeterminate and back: 0, 1, 2, 0.
        r->check = (r->check + 1) % 3;
      } else if (type == BS_AUTORADIOBUTTON) {
        // Checks this button and clears the others in its group; plain radio buttons in the group
        // are cleared too.
        for (HWND o : RadioGroup(h)) Rec(o)->check = o == h ? BST_CHECKED : BST_UNCHECKED;
      }
      NotifyParent(h, BN_CLICKED);
      return 0;
    }
    case WM_KEYDOWN:
      // Sent as a message and not called directly, so that a subclassed window sees BM_CLICK as
      // well.
      if (wp == VK_SPACE) SendMessage(h, BM_CLICK, 0, 0);
      return 0;
    case WM_GETDLGCODE:
      // Tells dialog code which button Enter presses, which may become the default, and which
      // belong to a radio group.
      if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (type == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (type == BS_GROUPBOX) return DLGC_STATIC;
      return DLGC_BUTTON;
    default:
      return DefWindowProc(h, msg, wp, lp);
  }
}

LRESULT ComboProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  HWND__* r = Rec(h);
  // CBS_DROPDOWNLIST has both low bits set, so the type must be compared as a whole and not tested
  // bit by bit. In this type the text mirrors the selected item.
  bool dropList = (r->style & 0x3) == CBS_DROPDOWNLIST;
  switch (msg) {
    case CB_ADDSTRING:
      return AddItem(r, reinterpret_cast<const char*>(lp), (r->style & CBS_SORT) != 0, -1);
    case CB_INSERTSTRING:
      // Going through INT_PTR turns a WPARAM of -1 back into -1, which AddItem takes as the end.
      return AddItem(r, reinterpret_cast<const char*>(lp), false, int(INT_PTR(wp)));
    case CB_DELETESTRING:
      if (!DeleteItem(r, int(INT_PTR(wp)))) return CB_ERR;
      // Without an edit field the text cannot outlive the selected item; an editable combo keeps
      // what it shows.
      if (r->curSel < 0 && dropList) r->text.clear();
      return LRESULT(r->items.size());
    case CB_RESETCONTENT:
      r->items.clear();
      r->curSel = -1;
      r->text.clear();
      return CB_OKAY;
    case CB_GETCOUNT:
      return LRESULT(r->items.size());
    case CB_GETCURSEL:
      return r->curSel;
    case CB_SETCURSEL: {
      int i = int(INT_PTR(wp));
      // Index -1 is the normal way to clear the selection, and it answers CB_ERR too. An editable
      // combo keeps its text.
      if (i < 0 || size_t(i) >= r->items.size()) {
        r->curSel = -1;
        if (dropList) r->text.clear();
        return CB_ERR;
      }
      r->curSel = i;
      // Copies the item's text, since the item may later be deleted or moved. No notification is
      // sent for a selection made from code.
      r->text = r->items[size_t(i)].text.str();
      return i;
    }
    case CB_GETLBTEXT: {
      int i = int(INT_PTR(wp));
      if (i < 0 || size_t(i) >= r->items.size()) return CB_ERR;
      return CopyText(r->items[size_t(i)].text, reinterpret_cast<char*>(lp));
    }
    case CB_GETLBTEXTLEN: {
      int i = int(INT_PTR(wp));
      if (i < 0 || size_t(i) >= r->items.size()) return CB_ERR;
      return LRESULT(r->items[size_t(i)].text.size());
    }
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
      // FindItem's -1 for no match has the same value as CB_ERR, so it can be returned as it is.
      return FindItem(r, int(INT_PTR(wp)), reinterpret_cast<const char*>(lp), msg == CB_FINDSTRINGEXACT);
    case CB_SELECTSTRING: {
      int i = FindItem(r, int(INT_PTR(wp)), reinterpret_cast<const char*>(lp), false);
      if (i < 0) return CB_ERR;
      // Reuses the selection code so that index and text change together; a failed search above
      // leaves both untouched.
      return ComboProc(h, CB_SETCURSEL, WPARAM(i), 0);
    }
    case CB_GETITEMDATA: {
      int i = int(INT_PTR(wp));
      if (i < 0 || size_t(i) >= r->items.size()) return CB_ERR;
      return r->items[size_t(i)].data;
    }
    case CB_SETITEMDATA: {
      int i = int(INT_PTR(wp));
      if (i < 0 || size_t(i) >= r->items.size()) return CB_ERR;
      r->items[size_t(i)].data = lp;
      return CB_OKAY;
    }
    case CB_SETEDITSEL:
      // SHORT restores the sign: 0xFFFF in the high word becomes -1, the mark for the end of the
      // text.
      r->editSelStart = SHORT(LOWORD(uintptr_t(lp)));
      r->editSelEnd = SHORT(HIWORD(uintptr_t(lp)));
      return dropList ? CB_ERR : TRUE;
    case CB_GETEDITSEL:
      if (wp) *reinterpret_cast<DWORD*>(wp) = DWORD(r->editSelStart);
      if (lp) *reinterpret_cast<DWORD*>(lp) = DWORD(r->editSelEnd);
      return LRESULT(MAKELONG(WORD(r->editSelStart), WORD(r->editSelEnd)));
    case CB_LIMITTEXT:
      r->limitText = int(wp);
      return TRUE;
    case CB_SHOWDROPDOWN:
      r->dropped = wp != 0;
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return r->dropped ? TRUE : FALSE;
    case WM_SETTEXT:
      if (dropList) {
        // A drop-down list can show nothing but its own items, so setting its text selects the
        // item that matches it whole, ignoring case. Without a match the text and selection stay.
        int i = FindItem(r, -1, reinterpret_cast<const char*>(lp), true);
        if (i < 0) return CB_ERR;
        r->curSel = i;
        r->text = r->items[size_t(i)].text.str();
        return TRUE;
      }
      return DefWindowProc(h, msg, wp, lp);
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_WANTARROWS;
    case WM_SETFOCUS:
      NotifyParent(h, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      NotifyParent(h, CBN_KILLFOCUS);
      return 0;
    default:
      return DefWindowProc(h, msg, wp, lp);
  }
}

LRESULT ListProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  HWND__* r = Rec(h);
  // Decides which state counts: the items' selected flags with multiple selection, or curSel
  // without it.
  bool multi = (r->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
  // Taken before the message is handled, so cases that add or remove items must ask for the size
  // again.
  int n = int(r->items.size());
  switch (msg) {
    case LB_ADDSTRING:
      return AddItem(r, reinterpret_cast<const char*>(lp), (r->style & LBS_SORT) != 0, -1);
    case LB_INSERTSTRING:
      return AddItem(r, reinterpret_cast<const char*>(lp), false, int(INT_PTR(wp)));
    case LB_DELETESTRING:
      if (!DeleteItem(r, int(INT_PTR(wp)))) return LB_ERR;
      return LRESULT(r->items.size());
    case LB_RESETCONTENT:
      r->items.clear();
      r->curSel = -1;
      r->topIndex = 0;
      return 0;
    case LB_GETCOUNT:
      return n;
    case LB_GETCURSEL:
      return r->curSel;
    case LB_SETCURSEL: {
      int i = int(INT_PTR(wp));
      if (multi) return LB_ERR;
      if (i < 0 || i >= n) {
        r->curSel = -1;
        for (auto& it : r->items) it.selected = false;
        return i == -1 ? 0 : LB_ERR;
      }
      // Clears the old flags first, so that at most one item is marked, in step with curSel.
      for (auto& it : r->items) it.selected = false;
      r->items[size_t(i)].selected = true;
      r->curSel = i;
      return i;
    }
    case LB_SETSEL: {
      int i = int(INT_PTR(lp));
      if (!multi) return LB_ERR;
      // Index -1 marks or clears the whole list and leaves curSel where it was.
      if (i == -1) {
        for (auto& it : r->items) it.selected = wp != 0;
        return 0;
      }
      if (i < 0 || i >= n) return LB_ERR;
      r->items[size_t(i)].selected = wp != 0;
      // With multiple selection curSel follows the item last touched, even when that item was
      // deselected.
      r->curSel = i;
      return 0;
    }
    case LB_GETSEL: {
      int i = int(INT_PTR(wp));
      if (i < 0 || i >= n) return LB_ERR;
      return multi ? (r->items[size_t(i)].selected ? 1 : 0) : (i == r->curSel ? 1 : 0);
    }
    case LB_GETSELCOUNT: {
      if (!multi) return LB_ERR;
      return LRESULT(std::count_if(r->items.begin(), r->items.end(), [](const ListItem& i) { return i.selected; }));
    }
    case LB_GETSELITEMS: {
      if (!multi) return LB_ERR;
      auto* out = reinterpret_cast<int*>(lp);
      int k = 0;
      // Stops at the caller's capacity, so indexes come out in rising order and k never passes the
      // array's end.
      for (int i = 0; i < n && k < int(wp); ++i)
        if (r->items[size_t(i)].selected) out[k++] = i;
      return k;
    }
    case LB_GETTEXT: {
      int i = int(INT_PTR(wp));
      if (i < 0 || i >= n) return LB_ERR;
      return CopyText(r->items[size_t(i)].text, reinterpret_cast<char*>(lp));
    }
    case LB_GETTEXTLEN: {
      int i = int(INT_PTR(wp));
      if (i < 0 || i >= n) return LB_ERR;
      return LRESULT(r->items[size_t(i)].text.size());
    }
    case LB_GETITEMDATA: {
      int i = int(INT_PTR(wp));
      if (i < 0 || i >= n) return LB_ERR;
      return r->items[size_t(i)].data;
    }
    case LB_SETITEMDATA: {
      int i = int(INT_PTR(wp));
      if (i < 0 || i >= n) return LB_ERR;
      r->items[size_t(i)].data = lp;
      return 0;
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
      return FindItem(r, int(INT_PTR(wp)), reinterpret_cast<const char*>(lp), msg == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
      int i = FindItem(r, int(INT_PTR(wp)), reinterpret_cast<const char*>(lp), false);
      if (i < 0) return LB_ERR;
      // On a list with multiple selection this ends in LB_ERR, as LB_SETCURSEL refuses such lists.
      return ListProc(h, LB_SETCURSEL, WPARAM(i), 0);
    }
    case LB_SETTOPINDEX:
      // max(n, 1) lets index 0 through on an empty list, so scrolling to the top succeeds there.
      if (int(INT_PTR(wp)) < 0 || int(INT_PTR(wp)) >= std::max(n, 1)) return LB_ERR;
      r->topIndex = int(INT_PTR(wp));
      return 0;
    case LB_GETTOPINDEX:
      return r->topIndex;
    case LB_SETITEMHEIGHT:
      if (int(lp) <= 0 || int(lp) > 255) return LB_ERR;
      // One height serves the whole list; the index in wParam is not used.
      r->itemHeight = int(LOWORD(uintptr_t(lp)));
      return 0;
    case LB_GETITEMHEIGHT:
      return r->itemHeight;
    case LB_GETITEMRECT: {
      int i = int(INT_PTR(wp));
      auto* rc = reinterpret_cast<RECT*>(lp);
      if (!rc || i < 0 || i >= n) return LB_ERR;
      // Rows are placed relative to the top item: with height 16 and topIndex 2, item 3 spans 16
      // to 32 and item 1 spans -16 to 0, above the visible area.
      int w = r->rect.right - r->rect.left;
      *rc = RECT{0, (i - r->topIndex) * r->itemHeight, w, (i - r->topIndex + 1) * r->itemHeight};
      return 0;
    }
    case WM_KEYDOWN:
      if (!multi && (wp == VK_UP || wp == VK_DOWN) && n > 0) {
        // With nothing selected either arrow picks the first item; at the ends the selection stays
        // put, and the test below then suppresses the notification.
        int i = r->curSel < 0 ? 0 : std::clamp(r->curSel + (wp == VK_DOWN ? 1 : -1), 0, n - 1);
        if (i != r->curSel) {
          ListProc(h, LB_SETCURSEL, WPARAM(i), 0);
          // LB_SETCURSEL itself is silent, so the key handler reports the change, and only if the
          // list was created with LBS_NOTIFY.
          if (r->style & LBS_NOTIFY) NotifyParent(h, LBN_SELCHANGE);
        }
      }
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
      if (r->style & LBS_NOTIFY) NotifyParent(h, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (r->style & LBS_NOTIFY) NotifyParent(h, LBN_KILLFOCUS);
      return 0;
    default:
      return DefWindowProc(h, msg, wp, lp);
  }
}

LRESULT TabProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  HWND__* r = Rec(h);
  int n = int(r->tabs.size());
  switch (msg) {
    case TCM_GETITEMCOUNT:
      return n;
    case TCM_INSERTITEM: {
      auto* item = reinterpret_cast<const TCITEM*>(lp);
      if (!item) return -1;
      // An index past the end appends, and a negative one inserts at the front.
      int i = std::clamp(int(INT_PTR(wp)), 0, n);
      TabItem t;
      // The mask says which fields the caller filled in; the others keep the TabItem defaults.
      if ((item->mask & TCIF_TEXT) && item->pszText) t.text = item->pszText;
      if (item->mask & TCIF_PARAM) t.param = item->lParam;
      if (item->mask & TCIF_IMAGE) t.image = item->iImage;
      r->tabs.insert(r->tabs.begin() + i, t);
      // Moves the selection along with its tab; -1 stays, so inserting a tab does not select it.
      if (r->curSel >= i) ++r->curSel;
      return i;
    }
    case TCM_DELETEITEM: {
      int i = int(INT_PTR(wp));
      if (i < 0 || i >= n) return FALSE;
      r->tabs.erase(r->tabs.begin() + i);
      if (r->curSel == i)
        r->curSel = -1;
      else if (r->curSel > i)
        --r->curSel;
      return TRUE;
    }
    case TCM_DELETEALLITEMS:
      r->tabs.clear();
      r->curSel = -1;
      return TRUE;
    case TCM_GETITEM:
    case TCM_SETITEM: {
      int i = int(INT_PTR(wp));
      auto* item = reinterpret_cast<TCITEM*>(lp);
      if (!item || i < 0 || i >= n) return FALSE;
      TabItem& t = r->tabs[size_t(i)];
      if (msg == TCM_SETITEM) {
        // Fields missing from the mask keep their present values, so a caller can change the text
        // without touching param.
        if ((item->mask & TCIF_TEXT) && item->pszText) t.text = item->pszText;
        if (item->mask & TCIF_PARAM) t.param = item->lParam;
        if (item->mask & TCIF_IMAGE) t.image = item->iImage;
        return TRUE;
      }
      if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        // Leaves room for the terminator: a 10-byte text with cchTextMax 5 is cut to 4 bytes plus
        // the zero.
        size_t k = std::min(t.text.size(), size_t(item->cchTextMax - 1));
        std::memcpy(item->pszText, t.text.data(), k);
        item->pszText[k] = 0;
      }
      if (item->mask & TCIF_PARAM) item->lParam = t.param;
      if (item->mask & TCIF_IMAGE) item->iImage = t.image;
      return TRUE;
    }
    case TCM_GETCURSEL:
      return r->curSel;
    case TCM_SETCURSEL: {
      int i = int(INT_PTR(wp));
      int old = r->curSel;
      // A bad index leaves the selection alone. A good one returns the previous index, which is
      // also -1 if nothing was selected.
      if (i < 0 || i >= n) return -1;
      r->curSel = i;
      return old;
    }
    case TCM_GETCURFOCUS:
      // Focus and selection are one and the same here.
      return r->curSel;
    case TCM_SETCURFOCUS:
      // The comma discards the old index, as this message has no meaningful result.
      return TabProc(h, TCM_SETCURSEL, wp, 0), 0;
    case TCM_GETITEMRECT: {
      int i = int(INT_PTR(wp));
      auto* rc = reinterpret_cast<RECT*>(lp);
      // Tabs have a fixed size of 80 by 20 whatever their text, starting at 2, 2; tab 1 is
      // therefore 82 to 162 across and 2 to 22 down.
      if (!rc || i < 0 || i >= n) return FALSE;
      *rc = RECT{2 + i * 80, 2, 2 + (i + 1) * 80, 22};
      return TRUE;
    }
    case TCM_ADJUSTRECT: {
      auto* rc = reinterpret_cast<RECT*>(lp);
      if (!rc) return 0;
      // The two branches are exact inverses: 0, 0, 200, 100 shrinks to 4, 24, 196, 96 and grows
      // back. The 24 at the top makes room for the tab row.
      if (wp) {
        rc->left -= 4, rc->top -= 24, rc->right += 4, rc->bottom += 4;
      } else {
        rc->left += 4, rc->top += 24, rc->right -= 4, rc->bottom -= 4;
      }
      return 0;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN:
      if ((wp == VK_LEFT || wp == VK_RIGHT) && n > 0) {
        // With no selection curSel is -1, and the clamp makes either arrow pick tab 0.
        int i = std::clamp(r->curSel + (wp == VK_RIGHT ? 1 : -1), 0, n - 1);
        // The parent can veto the change by answering TCN_SELCHANGING with nonzero. Its handler
        // may also destroy the window, so the record is looked up again before it is written.
        if (i != r->curSel && !NotifyParentNm(h, TCN_SELCHANGING) && Rec(h)) {
          Rec(h)->curSel = i;
          NotifyParentNm(h, TCN_SELCHANGE);
        }
      }
      return 0;
    default:
      return DefWindowProc(h, msg, wp, lp);
  }
}

LRESULT ProgressProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  HWND__* r = Rec(h);
  // Taking the larger of both ends keeps std::clamp's rule that low must not exceed high; for a
  // range of 10 to 5 the position becomes 10.
  auto clampPos = [r] { r->pos = std::clamp(r->pos, r->rangeLow, std::max(r->rangeLow, r->rangeHigh)); };
  switch (msg) {
    case PBM_SETRANGE: {
      LRESULT old = LRESULT(MAKELONG(WORD(r->rangeLow), WORD(r->rangeHigh)));
      r->rangeLow = int(LOWORD(uintptr_t(lp)));
      r->rangeHigh = int(HIWORD(uintptr_t(lp)));
      // Pulls the position into the new range: at 80, a change from 0-100 to 0-50 leaves it at 50.
      clampPos();
      return old;
    }
    case PBM_SETRANGE32: {
      // The old range is packed into 16 bits an end, even though the new one may be wider;
      // PBM_GETRANGE gives full values.
      LRESULT old = LRESULT(MAKELONG(WORD(r->rangeLow), WORD(r->rangeHigh)));
      r->rangeLow = int(INT_PTR(wp));
      r->rangeHigh = int(lp);
      clampPos();
      return old;
    }
    case PBM_GETRANGE:
      return wp ? r->rangeLow : r->rangeHigh;
    case PBM_SETPOS: {
      int old = r->pos;
      r->pos = int(INT_PTR(wp));
      clampPos();
      return old;
    }
    case PBM_DELTAPOS: {
      int old = r->pos;
      // A negative delta moves back, stopping at the low end.
      r->pos += int(INT_PTR(wp));
      clampPos();
      return old;
    }
    case PBM_SETSTEP: {
      int old = r->step;
      r->step = int(INT_PTR(wp));
      return old;
    }
    case PBM_STEPIT: {
      int old = r->pos;
      r->pos += r->step;
      // Stepping past the end wraps and carries the excess: range 0 to 100, position 95 and step
      // 10 give 105, then 5. Landing exactly on 100 stays there. The clamp after it catches steps
      // longer than the range and negative ones.
      if (r->pos > r->rangeHigh) r->pos = r->rangeLow + (r->pos - r->rangeHigh);
      clampPos();
      return old;
    }
    case PBM_GETPOS:
      return r->pos;
    default:
      return DefWindowProc(h, msg, wp, lp);
  }
}

LRESULT DialogProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  HWND__* r = Rec(h);
  switch (msg) {
    case WM_CLOSE:
      // Closing acts like a click on Cancel, so the same command handler decides what happens;
      // nothing is destroyed here. IDCANCEL is sent even if the dialog has no such button, with a
      // null handle then.
      SendMessage(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(h, IDCANCEL)));
      return 0;
    case DM_GETDEFID:
      // The low word carries the control ID, so a default ID of 1 gives 0x534B0001; callers must
      // take the low word before using it.
      return LRESULT(MAKELONG(WORD(r->defId), 0x534B));
    case DM_SETDEFID:
      r->defId = LRESULT(wp);
      return TRUE;
    case WM_NEXTDLGCTL: {
      HWND target = nullptr;
      // A nonzero low word of lParam means wParam is the window to focus. Otherwise wParam is a
      // direction, nonzero for the previous tab stop, counted from the current focus.
      if (LOWORD(uintptr_t(lp)))
        target = reinterpret_cast<HWND>(wp);
      else
        target = GetNextDlgTabItem(DialogRoot(h), GetFocus(), wp != 0);
      // When no control qualifies, the focus stays where it is.
      if (target) SetFocus(target);
      return 0;
    }
    case WM_GETDLGCODE:
      return 0;
    case WM_INITDIALOG:
      // TRUE lets the system set the initial focus; a handler that sets it itself returns FALSE.
      return TRUE;
    default:
      return DefWindowProc(h, msg, wp, lp);
  }
}

}  // namespace mfc_impl
