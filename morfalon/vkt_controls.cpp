/*
 * Implements the window procedures behind the framework's controls. VktAttachErrorDisplay puts
 * ErrorDisplayProc in front of a control's own procedure and keeps a record by window handle,
 * which the error messages update and the state functions read or clear. Hyperlinks turn a click
 * into WM_NOTIFY for the parent or open a menu, and link-style lists let the shown text differ
 * from the items. The records are dropped on WM_NCDESTROY, so a later window with the same handle
 * starts fresh.
 */
#include "morfalon/vkt_controls.h"

#include <map>
#include <mutex>

#include "platform/mfc/ui_driver.h"

namespace {

// One hooked control: the procedure it had before, to which unhandled messages go on, and the
// error state built up by the messages.
struct Attached {
  WNDPROC previous = nullptr;
  VktControlErrorState state;
};

std::map<HWND, Attached>& Controls() {
  // Allocated and not deleted, so windows destroyed late in the process's exit still find the map.
  static auto* controls = new std::map<HWND, Attached>;
  return *controls;
}

LRESULT ErrorDisplayProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto it = Controls().find(h);
  if (it == Controls().end()) return DefWindowProc(h, msg, wp, lp);
  // Copied out of the entry because WM_NCDESTROY erases the entry and still has to call the
  // procedure.
  WNDPROC previous = it->second.previous;
  VktControlErrorState& s = it->second.state;
  switch (msg) {
    case VKT_WM_SETERRORTIP:
      // The texts are copied, so the sender's structure need only live until SendMessage returns.
      // Null texts become empty ones.
      if (auto* tip = reinterpret_cast<const VKT_ERROR_TIP*>(lp)) {
        s.hasTip = true;
        s.title = tip->title ? tip->title : "";
        s.text = tip->text ? tip->text : "";
        s.icon = tip->icon;
      }
      return TRUE;
    case VKT_WM_ERRORICON:
      s.iconKind = int(wp);
      return TRUE;
    case VKT_WM_SHOWERRORTIP:
      // Shows nothing until a tip has been set, and the icon comes from VKT_WM_ERRORICON, not from
      // the tip. The sender therefore sends tip, icon and show in that order; without an icon
      // message the kind is -1 and the information icon is used.
      if (wp && s.hasTip) {
        ++s.shown;
        UiTip tip;
        tip.kind = UiTipKind::ControlError;
        tip.anchor = h;
        tip.title = s.title;
        tip.text = s.text;
        tip.icon = s.iconKind == 0 ? MB_ICONHAND : s.iconKind == 1 ? MB_ICONEXCLAMATION : MB_ICONINFORMATION;
        UiShowTip(tip);
      }
      return TRUE;
    case VKT_WM_MARKERROR: {
      auto* a = reinterpret_cast<const LONG*>(wp);
      auto* b = reinterpret_cast<const LONG*>(lp);
      // One of the two values being 1 is enough, and either pointer may be null.
      s.marked = (a && *a == 1) || (b && *b == 1);
      return TRUE;
    }
    case VKT_WM_ATTENTION:
      if (wp) ++s.attention;
      return TRUE;
    case WM_NCDESTROY: {
      Controls().erase(it);
      // The window is gone from the table: let the procedure it had end its life.
      return CallWindowProc(previous, h, msg, wp, lp);
    }
    default:
      return CallWindowProc(previous, h, msg, wp, lp);
  }
}

// The menus of the hyperlinks that carry one (given by VKT_WM_LINKSETMENU; the entry may hold none).
std::map<HWND, HMENU>& LinkMenus() {
  static std::map<HWND, HMENU> menus;
  return menus;
}

// A link with a menu asks its parent for the menu as it opens, shows it and reports the choice.
LRESULT OpenLinkMenu(HWND h, HMENU menu) {
  HWND parent = GetParent(h);
  VKT_NMHYPERLINK nm{{h, UINT_PTR(GetDlgCtrlID(h)), VKT_NM_LINKMENUOPENING}, menu, 0};
  // Answer 1 means the parent has put its menu in nm.hMenu; it is stored for later clicks as well
  // as used now.
  if (SendMessage(parent, WM_NOTIFY, WPARAM(nm.hdr.idFrom), reinterpret_cast<LPARAM>(&nm)) == 1)
    LinkMenus()[h] = menu = nm.hMenu;
  if (!menu) return 0;
  RECT r{};
  GetWindowRect(h, &r);
  // With TPM_RETURNCMD the call returns the chosen command's id, or 0 when the menu is dismissed.
  const UINT chosen = UINT(TrackPopupMenu(menu, TPM_RETURNCMD, r.left, r.bottom, 0, h, nullptr));
  if (!chosen) return 0;
  // The same structure goes out a second time, now with the code for a choice and the command.
  nm.hdr.code = VKT_NM_LINKMENUCHOSEN;
  nm.nCommand = chosen;
  return SendMessage(parent, WM_NOTIFY, WPARAM(nm.hdr.idFrom), reinterpret_cast<LPARAM>(&nm));
}

// A hyperlink: a static whose click reaches the parent as WM_NOTIFY with the framework's code, or
// opens the link's menu.
LRESULT HyperlinkProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_LBUTTONUP && IsWindowEnabled(h)) {
    auto menu = LinkMenus().find(h);
    // Having an entry is what counts, even one with a null menu: such a link asks its parent for a
    // menu and sends no plain click.
    if (menu != LinkMenus().end()) return OpenLinkMenu(h, menu->second);
    NMHDR nm{h, UINT_PTR(GetDlgCtrlID(h)), VKT_NM_HYPERLINKCLICK};
    return SendMessage(GetParent(h), WM_NOTIFY, WPARAM(nm.idFrom), reinterpret_cast<LPARAM>(&nm));
  }
  if (msg == VKT_WM_LINKSETMENU) {
    LinkMenus()[h] = reinterpret_cast<HMENU>(wp);
    return 0;
  }
  if (msg == VKT_WM_LINKISBUSY) return 0;
  // Without this a new window given the same handle would inherit the menu.
  if (msg == WM_NCDESTROY) LinkMenus().erase(h);
  // Everything not handled above goes to the standard static's procedure, which draws the link.
  WNDCLASS base{};
  GetClassInfo(nullptr, WC_STATIC, &base);
  return CallWindowProc(base.lpfnWndProc, h, msg, wp, lp);
}

// The window property that holds a list's former procedure; its presence also marks the list as
// converted.
constexpr char kLinkListProc[] = "VktLinkListProc";

LRESULT LinkListProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // Read before the property is removed below, so that WM_NCDESTROY still reaches the former
  // procedure.
  const auto previous = reinterpret_cast<WNDPROC>(GetProp(h, kLinkListProc));
  // The shown text is the link's: the list itself keeps only its items' texts.
  if (msg == WM_SETTEXT) return DefWindowProc(h, msg, wp, lp);
  if (msg == WM_NCDESTROY) RemoveProp(h, kLinkListProc);
  return previous ? CallWindowProc(previous, h, msg, wp, lp) : DefWindowProc(h, msg, wp, lp);
}

LRESULT PlainProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProc(h, msg, wp, lp); }

void Register(const char* name, WNDPROC proc) {
  WNDCLASS wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = name;
  RegisterClass(&wc);
}

struct Registrar {
  Registrar() { VktRegisterControlClasses(); }
} registrar;

}  // namespace

void VktRegisterControlClasses() {
  Register("pel_hyperlink", &HyperlinkProc);  // names compare without case: also "Pel_hyperlink"
  Register("pel_combohyperlink", &HyperlinkProc);
  RegisterClassLike("Pel_dateedit", WC_EDIT);
  RegisterClassLike("pel_adresedit", WC_EDIT);
  RegisterClassLike("pel_fileedit", WC_EDIT);
  Register("pel_gridcnt", &PlainProc);
  Register("pel_svcwindow", &PlainProc);
}

void VktMakeLinkList(HWND combo) {
  if (!IsWindow(combo) || GetProp(combo, kLinkListProc)) return;
  // Stored before the switch, because LinkListProc looks it up for the messages it passes on.
  SetProp(combo, kLinkListProc, reinterpret_cast<HANDLE>(GetWindowLongPtr(combo, GWLP_WNDPROC)));
  SetWindowLongPtr(combo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LinkListProc));
}

bool VktFileEditBrowse(HWND fileEdit) {
  if (!IsWindow(fileEdit) || !IsWindowEnabled(fileEdit)) return false;
  UiFileRequest request;
  request.open = true;
  request.owner = GetParent(fileEdit);
  request.filter = "Wszystkie pliki (*.*)|*.*||";
  // The edit's present text is the dialog's starting name; beyond 1023 characters it is cut.
  char text[1024] = "";
  GetWindowText(fileEdit, text, int(sizeof text));
  request.fileName = text;
  if (!UiFileDialog(request)) return false;
  SetWindowText(fileEdit, request.path.c_str());
  return true;
}

void VktAttachErrorDisplay(HWND control) {
  // A second attachment would record ErrorDisplayProc as its own predecessor, and forwarding a
  // message would then recurse without end.
  if (!IsWindow(control) || Controls().count(control)) return;
  Attached a;
  a.previous = reinterpret_cast<WNDPROC>(GetWindowLongPtr(control, GWLP_WNDPROC));
  // The record must exist before the procedure is switched, or messages would go to DefWindowProc
  // instead of the control.
  Controls()[control] = a;
  SetWindowLongPtr(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ErrorDisplayProc));
}

VktControlErrorState VktGetControlErrorState(HWND control) {
  auto it = Controls().find(control);
  return it == Controls().end() ? VktControlErrorState() : it->second.state;
}

void VktClearControlError(HWND control) {
  auto it = Controls().find(control);
  // Only the state is reset. The saved procedure stays, since the control is still hooked.
  if (it != Controls().end()) it->second.state = VktControlErrorState();
}

UINT VktIconToMessageBoxFlag(LONG icon) {
  if (icon == 32513) return MB_ICONHAND;
  if (icon == 32515) return MB_ICONEXCLAMATION;
  return MB_ICONINFORMATION;
}
