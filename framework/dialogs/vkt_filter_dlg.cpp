/*
 * Runs the filter pane: measures and docks it, arranges its child controls in lines and offers a
 * list menu from a button that is created only inside a service view. LayoutLines arranges both
 * forms: LayoutControls uses it without the button, LayoutWithButton beside it, and Relayout lets
 * the view ask for the second. A click on the button goes through OnCmdMsg to ShowListMenu and on
 * to OnMenuCommand, which sends the choice to the parent or restores the defaults here.
 * OnInitDialog has to run before docking, since it records the height that OnSizeParent claims.
 */
#include "framework/dialogs/vkt_filter_dlg.h"

#include <cstring>

#include "framework/dialogs/pane_dock.h"
#include "morfalon/pel_stock.h"
#include "morfalon/rt_instance.h"
#include "morfalon/vxl_layout.h"
#include "platform/com/comdef.h"

namespace {

// The service views' base class; the pane finds it by name in its parent's run-time class chain.
constexpr char kServiceViewClass[] = "CVktServiceView";
// A menu button carrying this window value takes no room from the lines.
constexpr LONG kNoOffsetButton = 44;
constexpr int kMenuButtonWidth = 40;

}  // namespace

IMPLEMENT_DYNAMIC(CVktFilterDlg, CVktDialog)

BEGIN_MESSAGE_MAP(CVktFilterDlg, CVktDialog)
ON_MESSAGE(WM_SIZEPARENT, &CVktFilterDlg::OnSizeParent)
ON_MESSAGE(WM_GETTEXT, &CVktFilterDlg::OnGetText)
ON_MESSAGE(WM_GETTEXTLENGTH, &CVktFilterDlg::OnGetTextLength)
ON_WM_CTLCOLOR()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CVktFilterDlg::CVktFilterDlg(UINT templateId, CWnd* parent) : CGridInfoWndImpl<CVktDialog>(templateId, parent) {}

int CVktFilterDlg::GetPaneHeight(const RECT*) { return m_nInitHeight; }

bool CVktFilterDlg::IsLayoutControl(HWND) { return true; }

void CVktFilterDlg::ResetListSelection(CWnd* window) {
  // Index 0 selects the first entry; clearing the selection would take -1.
  if (window) window->SendMessage(LB_SETCURSEL, 0);
}

bool CVktFilterDlg::IsInServiceView() {
  if (m_nInServiceView != INT_MIN) return m_nInServiceView != 0;
  // Without a window there is no parent to ask, so this answer is not kept and a later call can
  // still find the view. Once the window exists, the result is stored as 0 or 1 and the class
  // chain is not walked again.
  if (!m_hWnd) return false;
  bool found = false;
  // Only a permanent wrapper has the parent's real run-time class; a temporary CWnd would hide it.
  if (CWnd* parent = CWnd::FromHandlePermanent(::GetParent(m_hWnd)))
    for (CRuntimeClass* c = parent->GetRuntimeClass(); c && !found;
         c = c->m_pfnGetBaseClass ? c->m_pfnGetBaseClass() : nullptr)
      found = std::strcmp(c->m_lpszClassName, kServiceViewClass) == 0;
  m_nInServiceView = found ? 1 : 0;
  return found;
}

BOOL CVktFilterDlg::OnInitDialog() {
  CRect r;
  // The size is taken before the base class and the layout run, so it is the one the template
  // gave. GetPaneHeight returns this height for docking.
  GetWindowRect(&r);
  m_nInitWidth = r.Width();
  m_nInitHeight = r.Height();
  CGridInfoWndImpl<CVktDialog>::OnInitDialog();
  LayoutControls();
  return TRUE;
}

void CVktFilterDlg::SubclassControls() {
  if (!IsInServiceView()) return;
  CRect client;
  GetClientRect(&client);
  const int top = GetButtonTop();
  // The button is then moved to the top of the z-order by default, because LayoutWithButton
  // recognises it as the first child and starts the lines after it.
  if (!m_menuButton.Create("Filtr: ", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW | BS_BITMAP,
                           CRect(0, top, kMenuButtonWidth, client.bottom), this, GetMenuButtonId()))
    return;  // without its button the bar offers no filter menu; the filters themselves still work
  ::SetWindowPos(m_menuButton.m_hWnd, GetButtonZOrderAfter(), 0, top, kMenuButtonWidth, client.Height() - top,
                 SWP_NOACTIVATE);
  try {
    CComQIPtr<IVktSkin> skin(CRtInstance::GetInstance());
    void* bitmap = nullptr;
    // Without the skin's bitmap the button keeps its caption.
    if (skin && SUCCEEDED(skin->GetBitmap(LONG(GetMenuButtonBitmap()), -1, &bitmap))) {
      m_menuButton.SetBitmap(static_cast<HBITMAP>(bitmap));
      m_menuButton.SetFlat(TRUE);
      m_menuButton.SetBackgroundColor(GetSysColor(COLOR_WINDOW));
    }
  } catch (const _com_error&) {
    // The button keeps its caption.
  }
}

void CVktFilterDlg::LayoutLines(HWND first, HWND end, bool withButton) {
  CRect rect;
  GetClientRect(&rect);
  HWND lineStart = nullptr;
  bool firstLine = true;
  for (HWND w = first; w && w != end; w = ::GetWindow(w, GW_HWNDNEXT)) {
    if (lineStart && VxlSameLine(w, lineStart)) continue;
    // The line start is recorded before the IsLayoutControl test, so when a line's first control
    // is refused, the rest of that line is passed over as well.
    lineStart = w;
    if (!withButton && !IsLayoutControl(w)) continue;
    // Each line takes its own top; inside a view the left edge moves right of the button.
    CRect in = rect;
    in.top = VxlChildRect(w).top;
    if (withButton) {
      // rect.left carries over from line to line. With an offset of 42 and IsButtonOffsetOnce
      // true, every line starts at 42; with it false, the lines start at 42, 84, 126 and so on.
      if (firstLine || !IsButtonOffsetOnce()) rect.left += GetButtonOffset();
      in.left = rect.left;
      VxlLineLayout(w, end, in, m_nLineSpacing);
    } else {
      CRect out;
      GetLayoutRect(&out, in);
      VxlLineLayout(w, nullptr, out, m_nLineSpacing);
    }
    firstLine = false;
  }
}

void CVktFilterDlg::LayoutControls() { LayoutLines(::GetWindow(m_hWnd, GW_CHILD), nullptr, false); }

void CVktFilterDlg::LayoutWithButton() {
  HWND first = ::GetWindow(m_hWnd, GW_CHILD);
  // The button keeps its place at the left edge; the lines start after it in the z-order.
  if (m_menuButton.m_hWnd && first == m_menuButton.m_hWnd) first = ::GetWindow(first, GW_HWNDNEXT);
  LayoutLines(first, GetLayoutEnd(), true);
}

void CVktFilterDlg::Relayout() {
  if (IsInServiceView()) LayoutWithButton();
}

// The button is looked up by its id, not through m_menuButton. A button 40 pixels wide gives 42,
// its width and a gap of 2; a missing button or one marked kNoOffsetButton gives 0.
int CVktFilterDlg::GetButtonOffset() {
  if (!IsInServiceView()) return 0;
  CWnd* button = GetDlgItem(int(GetMenuButtonId()));
  if (!button || ::GetWindowLong(button->m_hWnd, GWL_USERDATA) == kNoOffsetButton) return 0;
  CRect r;
  button->GetWindowRect(&r);
  return r.Width() + 2;
}

void CVktFilterDlg::RestoreDefaultFilters() {
  ResetFilters();
  // Called directly, not through Relayout, so the lines are arranged outside a service view too,
  // where the button offset is 0.
  LayoutWithButton();
  SetModified(TRUE);
}

void CVktFilterDlg::ShowListMenu() {
  CMenu menu;
  if (!menu.CreatePopupMenu()) return;  // no menu to show
  if (GetSelectAll()) {
    // The text after the tab only shows the shortcut; the menu does not bind the key.
    menu.AppendMenu(MF_STRING, ID_FILTER_SELECTALL, "Zaznacz &wszystko\tCtrl+A");
    menu.AppendMenu(MF_SEPARATOR);
  }
  menu.AppendMenu(MF_STRING, ID_FILTER_RESTOREDEFAULTS, "&Przywróć domyślne ustawienia filtrów");
  if (HasFindAndFilter()) {
    menu.AppendMenu(MF_STRING, ID_FILTER_FIND, "&Znajdź\tF7");
    menu.AppendMenu(MF_STRING, ID_FILTER_FILTER, "&Filtruj\tF8");
  }
  menu.AppendMenu(MF_SEPARATOR);
  menu.AppendMenu(MF_STRING, ID_FILTER_REFRESH, "&Odśwież\tF5");
  POINT at{};
  ::GetCursorPos(&at);
  // TPM_RETURNCMD makes the call return the chosen id instead of sending a command, and 0 when the
  // menu is dismissed.
  const UINT chosen = UINT(menu.TrackPopupMenu(TPM_RETURNCMD, at.x, at.y, this));
  if (chosen) OnMenuCommand(chosen);
}

void CVktFilterDlg::OnMenuCommand(UINT id) {
  if (id >= ID_FILTER_SELECTALL && id <= ID_FILTER_REFRESH) {
    if (CWnd* view = GetParent()) view->SendMessage(WM_COMMAND, id, reinterpret_cast<LPARAM>(m_hWnd));
  } else if (id == ID_FILTER_RESTOREDEFAULTS) {
    RestoreDefaultFilters();
  }
}

BOOL CVktFilterDlg::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // A click on the button arrives as CN_COMMAND, whose value is 0 like BN_CLICKED. A non-null
  // pHandlerInfo means the framework is only asking who handles the command, so the menu must not
  // open then.
  if (nCode == CN_COMMAND && nID == GetMenuButtonId() && !pHandlerInfo) {
    ShowListMenu();
    return TRUE;
  }
  return CGridInfoWndImpl<CVktDialog>::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CVktFilterDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
  // Only the low 16 bits of the two codes are compared. The sender's whole line is arranged again
  // from its first control, because a change in one control can move those after it.
  if (nm && WORD(nm->code) == WORD(VKT_NM_LINKMENUCHOSEN) && nm->hwndFrom && IsLayoutControl(nm->hwndFrom)) {
    CRect rect;
    if (GetRectForLayout(nm->hwndFrom, &rect)) VxlLineLayout(VxlLineStart(nm->hwndFrom), nullptr, rect, m_nLineSpacing);
  }
  return CGridInfoWndImpl<CVktDialog>::OnNotify(wParam, lParam, pResult);
}

CString CVktFilterDlg::GetPaneText() const {
  std::string text;
  for (HWND w = ::GetWindow(m_hWnd, GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
    const std::string child = CWnd::FromHandle(w)->GetWindowTextString().str();
    text += child.substr(0, child.find('\n'));
  }
  return CString(text.c_str());
}

LRESULT CVktFilterDlg::OnSizeParent(WPARAM, LPARAM lParam) {
  // A collapsed pane leaves the parent's remaining rectangle untouched and so takes no room.
  if (m_nCollapsed) return 0;
  auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
  VktDockPaneAtTop(m_hWnd, layout, layout ? GetPaneHeight(&layout->rect) : 0);
  return 0;
}

LRESULT CVktFilterDlg::OnGetText(WPARAM size, LPARAM buffer) {
  auto* out = reinterpret_cast<char*>(buffer);
  if (!out || size == 0) return 0;
  const std::string text = GetPaneText().str();
  // size counts the terminating zero. A text of 10 characters with size 5 gives 4 characters, a
  // zero at index 4 and the result 4.
  const size_t n = std::min(text.size(), size_t(size) - 1);
  std::memcpy(out, text.data(), n);
  out[n] = 0;
  return LRESULT(n);
}

LRESULT CVktFilterDlg::OnGetTextLength(WPARAM, LPARAM) { return LRESULT(GetPaneText().str().size()); }

HBRUSH CVktFilterDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
  // The base handler's brush is dropped. The text background and the returned brush use the same
  // colour index, so labels blend into the pane.
  CGridInfoWndImpl<CVktDialog>::OnCtlColor(dc, wnd, ctlColor);
  if (dc) dc->SetBkColor(CPelStock::GetColor(m_nBkColor));
  return CPelStock::GetColorBrush(m_nBkColor);
}

BOOL CVktFilterDlg::OnEraseBkgnd(CDC* dc) {
  const BOOL erased = CGridInfoWndImpl<CVktDialog>::OnEraseBkgnd(dc);
  // Drawn after the base class has erased, or the background would cover the strip.
  DrawInfo(dc);
  return erased;
}

void CVktFilterDlg::OnSize(UINT type, int cx, int cy) {
  // The strip sits at the right edge, so a new width moves it and the old drawing has to go.
  if (HasRowCount()) Invalidate();
  CGridInfoWndImpl<CVktDialog>::OnSize(type, cx, cy);
}

void CVktFilterDlg::OnContextMenu(CWnd*, CPoint pos) { ShowInfoMenu(pos); }
