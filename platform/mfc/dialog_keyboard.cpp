// The keyboard interface of dialogs: tab and group order among a dialog's controls, and Tab, Esc,
// Enter and F1 as a dialog answers them.
#include <algorithm>
#include <vector>

#include "platform/mfc/window_impl.h"

using namespace mfc_impl;

namespace {
// Gathers controls depth first in child order, which becomes the tab order. A hidden or disabled
// container drops out with everything in it; a WS_EX_CONTROLPARENT container is replaced by its
// own children and is never a stop itself.
void CollectTabStops(HWND parent, std::vector<HWND>& out, bool groups) {
  HWND__* r = Rec(parent);
  if (!r) return;
  for (HWND c : r->children) {
    HWND__* cr = Rec(c);
    if (!cr || !(cr->style & WS_VISIBLE) || (cr->style & WS_DISABLED)) continue;
    if (cr->exStyle & WS_EX_CONTROLPARENT) {
      CollectTabStops(c, out, groups);
      continue;
    }
    if (groups || (cr->style & WS_TABSTOP)) out.push_back(c);
  }
}
}  // namespace

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> stops;
  CollectTabStops(dialog, stops, false);
  if (stops.empty()) return nullptr;
  auto it = std::find(stops.begin(), stops.end(), control);
  // With the focus on no stop, going forward enters at the first and going back at the last.
  if (it == stops.end()) return previous ? stops.back() : stops.front();
  size_t i = size_t(it - stops.begin());
  size_t n = stops.size();
  // Adding n before subtracting keeps the unsigned index from dropping below zero: back from 0
  // among 3 stops gives (0 + 3 - 1) % 3 = 2.
  return stops[previous ? (i + n - 1) % n : (i + 1) % n];
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  HWND__* c = Rec(control);
  if (!c || !Rec(c->parent)) return control;
  // The group runs from the WS_GROUP control before control to the next WS_GROUP control.
  auto& sib = Rec(c->parent)->children;
  auto it = std::find(sib.begin(), sib.end(), control);
  if (it == sib.end()) return control;
  auto first = it;
  while (first != sib.begin() && !(Rec(*first)->style & WS_GROUP)) --first;
  // Starts one past control, whose own WS_GROUP opens the group and must not close it.
  auto last = it + 1;
  while (last != sib.end() && !(Rec(*last)->style & WS_GROUP)) ++last;
  std::vector<HWND> group(first, last);
  std::vector<HWND> usable;
  for (HWND h : group)
    if ((Rec(h)->style & WS_VISIBLE) && !(Rec(h)->style & WS_DISABLED)) usable.push_back(h);
  if (usable.empty()) return control;
  auto u = std::find(usable.begin(), usable.end(), control);
  // A control that is itself hidden or disabled has no place in the list, so the move goes to the
  // first usable one.
  if (u == usable.end()) return usable.front();
  size_t i = size_t(u - usable.begin()), n = usable.size();
  (void)dialog;
  return usable[previous ? (i + n - 1) % n : (i + 1) % n];
}

// ---- dialog keyboard interface -------------------------------------------------------------------
BOOL IsDialogMessage(HWND dialog, MSG* msg) {
  if (!msg || !Rec(dialog)) return FALSE;
  // Nested control-parent dialogs (property pages) leave the keyboard to the dialog they sit in.
  if (DialogRoot(dialog) != dialog) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  if (msg->message == WM_KEYDOWN) {
    // The control says which keys it wants for itself. For those, the cases below break out of the
    // switch and the key is dispatched to it as usual.
    LRESULT code = SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    switch (msg->wParam) {
      case VK_TAB:
        if ((code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) || ctrl) break;
        if (HWND next = GetNextDlgTabItem(dialog, GetFocus(), GetKeyState(VK_SHIFT) < 0)) {
          SetFocus(next);
          // Entering an edit field by Tab selects its text, so that typing replaces it.
          if (KindOf(next) == Kind::Edit) SendMessage(next, EM_SETSEL, 0, -1);
        }
        return TRUE;
      case VK_ESCAPE:
        if (code & DLGC_WANTALLKEYS) break;
        SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                    reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        return TRUE;
      case VK_RETURN: {
        if (code & DLGC_WANTALLKEYS) break;
        HWND focus = GetFocus();
        int id = 0;
        // A focused push button takes Enter ahead of the default button.
        if (focus && KindOf(focus) == Kind::Button) {
          DWORD type = Rec(focus)->style & BS_TYPEMASK;
          if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) id = GetDlgCtrlID(focus);
        }
        if (!id) {
          LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
          // The reply carries an id in its low word only when the high word is 0x534B: 0x534B0007
          // gives 7. Any other reply falls back to IDOK.
          id = HIWORD(uintptr_t(def)) == 0x534B ? int(LOWORD(uintptr_t(def))) : int(IDOK);
        }
        HWND button = FindDescendant(dialog, id);
        // A disabled button swallows the key with a beep; if there is no such button at all, the
        // command is still sent, with a null handle.
        if (button && !IsWindowEnabled(button)) {
          MessageBeep(0);
          return TRUE;
        }
        SendMessage(dialog, WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), reinterpret_cast<LPARAM>(button));
        return TRUE;
      }
      default:
        break;
    }
  }
  // Reached by all other messages and by keys the control asked for. The message is delivered
  // here, so the TRUE below tells the caller not to dispatch it again.
  DispatchMessage(msg);
  // F1 asks for help at the control with the focus; the request goes up to the dialog.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1 && GetKeyState(VK_CONTROL) >= 0 &&
      GetKeyState(VK_SHIFT) >= 0 && IsWindow(msg->hwnd))
    SendMessage(msg->hwnd, WM_HELP, 0, 0);
  return TRUE;
}
