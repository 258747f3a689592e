/*
 * Shows one business object in a dialog of several pages, where a page is a child dialog whose
 * window is made when first needed. The tab holds the page list and the current index; selecting a
 * page goes through SelectPage, where the old and the new page can refuse. The dialog gives its
 * pages a common error list and read-only state, stores their values on apply and brings forward
 * the page an error belongs to. The tab keeps bare page pointers, so a page must outlive its place
 * there. The last dialog drives the same tab from a list box and keeps both selections in step.
 */
#include "framework/dialogs/property_dlg.h"

#include <algorithm>

#include "morfalon/hook_supp.h"
#include "morfalon/pel_stock.h"
#include "morfalon/rt_instance.h"
#include "platform/base/scope_exit.h"
#include "platform/com/comdef.h"

// Works for templates given by number; a null, a template given by name or one that cannot be
// loaded yields an empty caption.
CString LoadDialogCaption(HINSTANCE module, LPCTSTR templateName) {
  if (!templateName || !IS_INTRESOURCE(templateName)) return CString();
  DlgTemplate t;
  if (!LoadDialogTemplate(module, unsigned(reinterpret_cast<uintptr_t>(templateName)), t)) return CString();
  return CString(t.caption);
}

// The text background set in the device context and the returned brush come from the same colour
// index, so text does not stand in a box of another colour. A null dc still gets its brush, and a
// null window counts as enabled.
HBRUSH VktStockCtlColor(CDC* dc, CWnd* wnd) {
  int background = CHookSupp::GetVisualStyle() == 1 ? 0 : 17;
  if (dc) {
    bool disabled = wnd && !wnd->IsWindowEnabled();
    dc->SetTextColor(disabled ? GetSysColor(COLOR_GRAYTEXT) : CPelStock::GetColor(19));
    dc->SetBkColor(CPelStock::GetColor(background));
  }
  return CPelStock::GetColorBrush(background);
}

// ---- CVktObjectPropertyPage ----------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CVktObjectPropertyPage, CVktObjectDlg)

BEGIN_MESSAGE_MAP(CVktObjectPropertyPage, CVktObjectDlg)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CVktObjectPropertyPage::CVktObjectPropertyPage(CComVktObject* object, LPCTSTR templateName)
    : CVktObjectDlg(object, templateName, nullptr) {}
CVktObjectPropertyPage::CVktObjectPropertyPage(CComVktObject* object, UINT templateId)
    : CVktObjectDlg(object, templateId, nullptr) {}

void CVktObjectPropertyPage::SavePageData() {
  try {
    SaveData();
  } catch (_com_error&) {
    // Also the apply notification's handler, where nothing may be thrown: a page that cannot store its
    // values leaves the object's fields as they were.
  }
}

// TRUE as the exchange's last argument means saving, FALSE in LoadData means loading. The result
// is TRUE whatever OnSaveData met, so callers must not read it as proof that the values were
// stored.
BOOL CVktObjectPropertyPage::SaveData() {
  CVktDataExchange dx(GetErrorList(), this, GetTemplateID(), TRUE);
  OnSaveData(dx);
  return TRUE;
}

BOOL CVktObjectPropertyPage::LoadData() {
  // Puts back the former value rather than FALSE, so a load nested in another one does not clear
  // the flag too early; it also runs when OnLoadData throws.
  const ScopeExit restore([this, was = m_bLoading] { m_bLoading = was; });
  m_bLoading = TRUE;
  CVktDataExchange dx(GetErrorList(), this, GetTemplateID(), FALSE);
  OnLoadData(dx);
  return TRUE;
}

BOOL CVktObjectPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  BOOL handled = CVktObjectDlg::OnNotify(wParam, lParam, pResult);
  auto* nm = reinterpret_cast<NMHDR*>(lParam);
  // The codes below count when they come from the page itself, as SelectPage sends them, or from
  // its parent. The same code from a child control keeps the base's answer.
  if (!nm || (nm->hwndFrom != m_hWnd && nm->hwndFrom != ::GetParent(m_hWnd))) return handled;
  // An answer of -1 is a refusal: SelectPage compares the result of its message with it and stays
  // on the previous page.
  switch (nm->code) {
    case PSN_SETACTIVE:
      ClearComboEditSel();
      *pResult = OnSetActive() ? 0 : -1;
      return TRUE;
    case PSN_KILLACTIVE:
      *pResult = OnKillActive() ? 0 : -1;
      return TRUE;
    case PSN_APPLY:
      SavePageData();
      *pResult = 0;
      return TRUE;
    case PSN_HELP:
      SendMessage(WM_COMMAND, ID_HELP);
      return TRUE;
    default:
      return handled;
  }
}

// Calls CDialog directly and so passes over the blocked-operation test that CVktObjectDlg makes
// for its messages.
BOOL CVktObjectPropertyPage::PreTranslateMessage(MSG* pMsg) { return CDialog::PreTranslateMessage(pMsg); }

BOOL CVktObjectPropertyPage::OnInitDialog() {
  CVktObjectDlg::OnInitDialog();
  // FALSE keeps the dialog manager from setting the focus; SelectPage decides about it once the
  // page is in place.
  return FALSE;
}

void CVktObjectPropertyPage::OnSize(UINT type, int cx, int cy) {
  CVktObjectDlg::OnSize(type, cx, cy);
  UpdateWindow();
}

// A null result means the stock colours do not apply and the caller should ask its base class;
// edit fields and ordinary push buttons end there.
HBRUSH VktPageCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
  bool groupBox = ctlColor == CTLCOLOR_BTN && wnd && (wnd->GetStyle() & 0x7) == BS_GROUPBOX;
  if (ctlColor == CTLCOLOR_DLG || ctlColor == CTLCOLOR_STATIC || groupBox) return VktStockCtlColor(dc, wnd);
  return nullptr;
}

HBRUSH CVktObjectPropertyPage::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
  if (HBRUSH brush = VktPageCtlColor(dc, wnd, ctlColor)) return brush;
  return CVktObjectDlg::OnCtlColor(dc, wnd, ctlColor);
}

// ---- CVktPropertyTab -----------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CVktPropertyTab, CTabCtrl)

BEGIN_MESSAGE_MAP(CVktPropertyTab, CTabCtrl)
ON_WM_SIZE()
ON_WM_PAINT()
END_MESSAGE_MAP()

CVktObjectPropertyPage* CVktPropertyTab::GetPage(int index) const {
  // Any index outside the list gives null, including the -1 that means no current page, so
  // m_nCurrent can be passed without a test.
  return index >= 0 && index < int(m_pages.size()) ? m_pages[size_t(index)] : nullptr;
}

// The page may have no window yet, so a missing caption is read from its dialog template instead
// of from a window title.
void CVktPropertyTab::InsertItemFor(int index, CVktObjectPropertyPage* page) {
  CString text = page->GetCaption();
  if (text.IsEmpty()) {
    HINSTANCE module = page->m_hResource ? page->m_hResource : AfxGetResourceHandle();
    text = LoadDialogCaption(module, MAKEINTRESOURCE(page->GetTemplateID()));
  }
  CTabCtrl::InsertItem(TCIF_TEXT | TCIF_PARAM, index, text, 0, reinterpret_cast<LPARAM>(page));
}

// The placeholder's rectangle wins; without one, or with an empty one, the display area inside the
// tab is used. The result is in the parent's client coordinates because pages are children of the
// parent, not of the tab.
void CVktPropertyTab::ComputePageArea() {
  CWnd* parent = GetParent();
  if (!parent) return;
  m_rcPageArea.SetRectEmpty();
  if (m_nPageAreaId != -1) {
    if (CWnd* area = parent->GetDlgItem(m_nPageAreaId)) {
      area->GetWindowRect(&m_rcPageArea);
      parent->ScreenToClient(&m_rcPageArea);
    }
  }
  if (m_rcPageArea.IsRectEmpty()) {
    GetWindowRect(&m_rcPageArea);
    AdjustRect(FALSE, &m_rcPageArea);
    parent->ScreenToClient(&m_rcPageArea);
  }
}

// Pages added before the tab had a window get their items here, and the first selection is made. A
// negative m_nInitial means the first page; an index beyond the last item selects nothing.
void CVktPropertyTab::PreSubclassWindow() {
  ModifyStyle(0, WS_CLIPSIBLINGS | WS_TABSTOP | TCS_OWNERDRAWFIXED);
  ComputePageArea();
  for (size_t i = 0; i < m_pages.size(); ++i) InsertItemFor(int(i), m_pages[i]);
  int first = m_nInitial >= 0 ? m_nInitial : (GetItemCount() > 0 ? 0 : -1);
  if (first >= 0 && first < GetItemCount()) SelectPage(first, -1);
}

// Without a window the page just waits in m_pages for PreSubclassWindow. With one, the first page
// of an empty tab is brought to the front at once, which creates its window.
int CVktPropertyTab::AddPage(CVktObjectPropertyPage* page) {
  m_pages.push_back(page);
  int index = int(m_pages.size()) - 1;
  if (m_hWnd) {
    InsertItemFor(index, page);
    if (GetItemCount() == 1) SelectPage(0, -1);
  }
  return index;
}

void CVktPropertyTab::InsertPage(int index, CVktObjectPropertyPage* page) {
  index = std::clamp(index, 0, int(m_pages.size()));
  m_pages.insert(m_pages.begin() + index, page);
  // The page in front stays the same and only its number changes: with page 2 current, inserting
  // at 1 makes it page 3.
  if (m_nCurrent >= index) ++m_nCurrent;
  if (m_hWnd) {
    InsertItemFor(index, page);
    if (GetItemCount() == 1) SelectPage(0, -1);
  }
}

// The argument next names the page wanted in front afterwards. It counts when the removed page was
// not current or could not be left; otherwise the neighbour chosen below stays. Removing current
// page 1 of four selects page 2, which then becomes page 1.
void CVktPropertyTab::RemovePage(int index, int next) {
  if (index < 0 || index >= int(m_pages.size())) return;
  CVktObjectPropertyPage* page = m_pages[size_t(index)];
  if (!m_hWnd) {
    m_pages.erase(m_pages.begin() + index);
    return;
  }
  int count = GetItemCount();
  bool wasCurrent = index == m_nCurrent;
  // The current page gives way to the page after it, or before it when it is the last.
  if (wasCurrent && count > 1) SelectPage(index + 1 < count ? index + 1 : index - 1, index);
  // Still true when the change to the neighbour was refused. The removal goes on regardless, so
  // the page is hidden below and the index cleared, which leaves no old page to ask.
  bool stillOnRemoved = m_nCurrent == index;
  DeleteItem(index);
  m_pages.erase(m_pages.begin() + index);
  // The pages behind the removed one have moved down by one.
  if (m_nCurrent > index) --m_nCurrent;
  if (GetItemCount() == 0) {
    if (page->m_hWnd) page->ShowWindow(SW_HIDE);
    m_nCurrent = -1;
    return;
  }
  if (!wasCurrent || stillOnRemoved) {
    if (stillOnRemoved) {
      if (page->m_hWnd) page->ShowWindow(SW_HIDE);
      m_nCurrent = -1;
    }
    // A wished page counts if it lies before the removed one, where numbers have not shifted;
    // otherwise the page before the gap is taken, or page 0.
    int target = (next >= 0 && next < index) ? next : std::max(index - 1, 0);
    if (target != m_nCurrent) SelectPage(target, m_nCurrent);
  }
  SetCurSel(m_nCurrent);
}

// Unlike RemovePage this selects no replacement: removing the current page leaves m_nCurrent at
// -1, and a current page further back moves down by one.
void CVktPropertyTab::RemovePageAt(int index) {
  if (index < 0 || index >= int(m_pages.size())) return;
  CVktObjectPropertyPage* page = m_pages[size_t(index)];
  if (m_hWnd) {
    DeleteItem(index);
    if (GetItemCount() == 0) {
      if (page->m_hWnd) page->ShowWindow(SW_HIDE);
      m_nCurrent = -1;
    }
  }
  m_pages.erase(m_pages.begin() + index);
  if (m_nCurrent == index)
    m_nCurrent = -1;
  else if (m_nCurrent > index)
    --m_nCurrent;
}

// Before the tab has a window the index is only remembered; PreSubclassWindow selects it later.
void CVktPropertyTab::SetActivePage(int index) {
  if (m_hWnd)
    SelectPage(index, m_nCurrent);
  else
    m_nInitial = index;
}

// A page that already has its window counts as success, so callers may ask repeatedly. The page is
// created hidden from the selection: m_nCurrent does not change here.
BOOL CVktPropertyTab::CreatePageAt(int index) {
  CVktObjectPropertyPage* page = GetPage(index);
  CWnd* parent = GetParent();
  if (!page || !parent) return FALSE;
  if (page->m_hWnd) return TRUE;
  if (!page->Create(page->GetTemplateID(), parent)) return FALSE;
  // A page's template may describe a popup with a caption; it is turned into a plain child.
  // WS_EX_CONTROLPARENT lets the Tab key walk into the page's controls.
  page->ModifyStyleEx(WS_EX_DLGMODALFRAME, WS_EX_CONTROLPARENT);
  page->ModifyStyle(WS_POPUP | WS_CAPTION | DS_MODALFRAME, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
  if (::GetParent(page->m_hWnd) != parent->m_hWnd || !(page->GetStyle() & WS_CHILD))
    ::SetParent(page->m_hWnd, parent->m_hWnd);
  // The template id becomes the window's control id. OnPageCreated and IndicateErrorControl rely
  // on it to identify the page, so it must be set before the message below is sent.
  page->SetDlgCtrlID(int(page->GetTemplateID()));
  parent->SendMessage(VKT_WM_PAGECREATED, reinterpret_cast<WPARAM>(page->m_hWnd), 0);
  return page->m_hWnd != nullptr;
}

// Asks the veto, then the old page, then creates the new page, swaps the windows and asks the new
// page. m_nCurrent changes after the last consent, so a refusal at any step leaves it as it was.
// An oldIndex of -1, or one equal to newIndex, means that no page is asked to leave.
BOOL CVktPropertyTab::SelectPage(int newIndex, int oldIndex) {
  auto refuse = [&]() {
    // After a click the tab control has already moved its highlight, so a refusal must move it
    // back.
    if (oldIndex >= 0 && m_hWnd) SetCurSel(oldIndex);
    return FALSE;
  };
  CVktObjectPropertyPage* page = GetPage(newIndex);
  if (!page) return refuse();
  // The page is already in front: no page is notified, just the tab's highlight is set.
  if (newIndex == oldIndex && newIndex == m_nCurrent && page->m_hWnd && page->IsWindowVisible()) {
    SetCurSel(newIndex);
    return TRUE;
  }
  if (m_veto && !m_veto(newIndex, oldIndex)) return refuse();
  CVktObjectPropertyPage* old = oldIndex != newIndex ? GetPage(oldIndex) : nullptr;
  if (old && old->m_hWnd) {
    NMHDR nm{old->m_hWnd, UINT_PTR(old->GetDlgCtrlID()), PSN_KILLACTIVE};
    if (old->SendMessage(WM_NOTIFY, WPARAM(nm.idFrom), reinterpret_cast<LPARAM>(&nm)) == -1) return refuse();
  }
  CWnd* parent = GetParent();
  // The window is made after the old page has agreed, so a refused change does not create a page
  // for nothing.
  if (!page->m_hWnd && !CreatePageAt(newIndex)) return refuse();
  if (!page->CanCreatePage(parent) || !page->m_hWnd) return refuse();

  // Remembered before the swap, because hiding the old page may hide the focused control. A window
  // still visible afterwards keeps the focus; otherwise the new page's first tab stop gets it.
  HWND focus = ::GetFocus();
  CRect target;
  HWND after = nullptr;
  CWnd* placeholder = m_nPageAreaId != -1 && parent ? parent->GetDlgItem(m_nPageAreaId) : nullptr;
  // The new page takes over the old page's rectangle and its place in the z-order, which also sets
  // the order of Tab among siblings. The first page takes them from the placeholder, or from the
  // computed area when there is none.
  if (old && old->m_hWnd) {
    old->GetWindowRect(&target);
    parent->ScreenToClient(&target);
    after = old->m_hWnd;
  } else if (placeholder) {
    placeholder->GetWindowRect(&target);
    parent->ScreenToClient(&target);
    placeholder->ShowWindow(SW_HIDE);
    after = placeholder->m_hWnd;
  } else {
    ComputePageArea();
    target = m_rcPageArea;
    after = ::GetWindow(m_hWnd, GW_HWNDPREV);
  }
  if (!after) after = HWND_TOP;
  // Showing the new page and hiding the old one go in one batch, so both changes appear together.
  HDWP batch = ::BeginDeferWindowPos(2);
  ::DeferWindowPos(batch, page->m_hWnd, after, target.left, target.top, target.Width(), target.Height(),
                   SWP_SHOWWINDOW | SWP_NOACTIVATE);
  if (old && old->m_hWnd)
    ::DeferWindowPos(batch, old->m_hWnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::EndDeferWindowPos(batch);
  if (parent) parent->UpdateWindow();
  if (focus && ::IsWindow(focus) && ::IsWindowVisible(focus)) {
    ::SetFocus(focus);
  } else if (HWND first = ::GetNextDlgTabItem(page->m_hWnd, nullptr, FALSE)) {
    ::SetFocus(first);
  }
  NMHDR nm{page->m_hWnd, UINT_PTR(page->GetDlgCtrlID()), PSN_SETACTIVE};
  // The new page is asked when it is already visible, so a refusal has to undo the swap. Without
  // an old page there is nothing to return to, and the answer is ignored.
  if (page->SendMessage(WM_NOTIFY, WPARAM(nm.idFrom), reinterpret_cast<LPARAM>(&nm)) == -1 && old && old->m_hWnd) {
    // The page refused to be shown: the previous one stays in front.
    page->ShowWindow(SW_HIDE);
    old->ShowWindow(SW_SHOW);
    return refuse();
  }
  m_nCurrent = newIndex;
  SetCurSel(newIndex);
  return TRUE;
}

BOOL CVktPropertyTab::NextPage() {
  int n = GetPageCount();
  if (n <= 1) return FALSE;
  // Wraps round: from page 3 of four, (3 + 1 + 4) % 4 gives page 0.
  return SelectPage((m_nCurrent + 1 + n) % n, m_nCurrent);
}

BOOL CVktPropertyTab::PrevPage() {
  int n = GetPageCount();
  if (n <= 1) return FALSE;
  // Adding n keeps the dividend from going negative: from page 0 of four, (0 - 1 + 4) % 4 gives
  // page 3.
  return SelectPage((m_nCurrent - 1 + n) % n, m_nCurrent);
}

// TRUE means that the message is used up. Ctrl+Tab is used up even if no page changed, while
// Ctrl+Page Up and Ctrl+Page Down are passed on in that case, so the focused control can still
// have them.
BOOL CVktPropertyTab::TranslateKeys(MSG* msg) {
  if (!msg) return FALSE;
  if (msg->message == WM_KEYDOWN && GetKeyState(VK_CONTROL) < 0) {
    bool shift = GetKeyState(VK_SHIFT) < 0;
    if (msg->wParam == VK_PRIOR || (msg->wParam == VK_TAB && shift)) {
      int old = m_nCurrent;
      BOOL switched = PrevPage() && m_nCurrent != old;
      return switched || msg->wParam == VK_TAB;
    }
    if (msg->wParam == VK_NEXT || msg->wParam == VK_TAB) {
      int old = m_nCurrent;
      BOOL switched = NextPage() && m_nCurrent != old;
      return switched || msg->wParam == VK_TAB;
    }
    return FALSE;
  }
  bool alt = GetKeyState(VK_MENU) < 0 || (msg->lParam & KF_ALTDOWN_LPARAM);
  if (msg->message == WM_SYSKEYDOWN && alt && msg->wParam >= '1' && msg->wParam <= '9') {
    // Alt+3 means index 2. A digit beyond the last page is passed on, but one whose page refuses
    // is still used up.
    int index = int(msg->wParam - '1');
    if (index >= GetPageCount()) return FALSE;
    SelectPage(index, m_nCurrent);
    return TRUE;
  }
  return FALSE;
}

// The active page alone is moved; another page takes over its rectangle when SelectPage brings it
// forward.
void CVktPropertyTab::OnSize(UINT type, int cx, int cy) {
  CTabCtrl::OnSize(type, cx, cy);
  CVktObjectPropertyPage* page = GetActivePage();
  if (!page || !page->m_hWnd) return;
  ComputePageArea();
  page->MoveWindow(&m_rcPageArea);
}

void CVktPropertyTab::OnPaint() {
  if (m_painter) {
    // CPaintDC validates the update region; without it Windows would keep sending WM_PAINT.
    CPaintDC dc(this);
    m_painter(&dc);
    return;
  }
  CTabCtrl::OnPaint();
}

// ---- CVktPropertyDlgTempl ------------------------------------------------------------------------
template <class TDialog, class TPage>
CVktPropertyDlgTempl<TDialog, TPage>::CVktPropertyDlgTempl(CComVktObject* object, UINT templateId, CWnd* parent,
                                                           int initialPage, int pageAreaId)
    : TDialog(object, templateId, parent) {
  // The tab has no window yet, so both values take effect when PreSubclassWindow runs.
  m_tab.m_nInitial = initialPage;
  m_tab.m_nPageAreaId = pageAreaId;
  this->AddCtrlNoDisable(VKT_IDC_PROPERTYTAB);
  this->AddCtrlNoDisable(VKT_IDC_PROPERTYTAB2);
}

template <class TDialog, class TPage>
CVktPropertyDlgTempl<TDialog, TPage>::~CVktPropertyDlgTempl() {
  if (m_hGdiObject) ::DeleteObject(m_hGdiObject);
}

template <class TDialog, class TPage>
int CVktPropertyDlgTempl<TDialog, TPage>::AddPage(TPage* page) {
  // Must come before the tab gets the page, because adding the first page to a live tab creates
  // its window at once. The dialog's list replaces the one the page's constructor set, so
  // ShowErrors finds the pages' errors in a single list.
  page->SetErrorList(this->GetErrorList());
  page->SetReadOnly(this->IsReadOnly());
  return m_tab.AddPage(page);
}

template <class TDialog, class TPage>
void CVktPropertyDlgTempl<TDialog, TPage>::InsertPage(int index, TPage* page) {
  page->SetErrorList(this->GetErrorList());
  page->SetReadOnly(this->IsReadOnly());
  m_tab.InsertPage(index, page);
}

template <class TDialog, class TPage>
void CVktPropertyDlgTempl<TDialog, TPage>::RemovePage(int index) {
  m_tab.RemovePageAt(index);
}

// Searches from the end, so of two pages with the same template the later one is found; -1 means
// none.
template <class TDialog, class TPage>
int CVktPropertyDlgTempl<TDialog, TPage>::FindPageByTemplateId(UINT templateId) const {
  for (int i = m_tab.GetPageCount() - 1; i >= 0; --i)
    if (m_tab.GetPage(i)->GetTemplateID() == templateId) return i;
  return -1;
}

// OnPageChanged is called when the current index has really moved; a refused change stays silent.
template <class TDialog, class TPage>
void CVktPropertyDlgTempl<TDialog, TPage>::ActivatePage(int index) {
  int old = m_tab.m_nCurrent;
  m_tab.SetActivePage(index);
  if (m_tab.m_nCurrent != old) OnPageChanged(old, m_tab.m_nCurrent);
}

template <class TDialog, class TPage>
BOOL CVktPropertyDlgTempl<TDialog, TPage>::OnInitDialog() {
  BOOL result = TDialog::OnInitDialog();
  // Subclassing runs PreSubclassWindow, which inserts the waiting pages and creates the first one.
  // A tab that a derived dialog has already attached is left alone.
  if (!m_tab.m_hWnd) m_tab.SubclassDlgItem(VKT_IDC_PROPERTYTAB, this);
  return result;
}

template <class TDialog, class TPage>
BOOL CVktPropertyDlgTempl<TDialog, TPage>::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* nm = reinterpret_cast<NMHDR*>(lParam);
  if (nm && nm->idFrom == UINT_PTR(VKT_IDC_PROPERTYTAB) && m_tab.m_hWnd && nm->hwndFrom == m_tab.m_hWnd) {
    if (nm->code == TCN_SELCHANGE) {
      int old = m_tab.m_nCurrent;
      // The control has moved its selection before this notification arrives, so GetCurSel names
      // the wanted page while m_nCurrent still holds the old one.
      int sel = m_tab.GetCurSel();
      // The page in front changes only when the pages let it.
      if (m_tab.SelectPage(sel, old) && m_tab.m_nCurrent != old) OnPageChanged(old, m_tab.m_nCurrent);
      *pResult = 0;
      return TRUE;
    }
    if (nm->code == TCN_SELCHANGING) {
      *pResult = CanChangePage(m_tab.GetCurSel()) ? 0 : -1;
      return TRUE;
    }
  }
  return TDialog::OnNotify(wParam, lParam, pResult);
}

template <class TDialog, class TPage>
BOOL CVktPropertyDlgTempl<TDialog, TPage>::OnCmdMsg(UINT nID, int nCode, void* pExtra,
                                                    AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The low ids include OK and Cancel: these commands go straight to the dialog, so the active
  // page cannot take them. For other commands the page is asked first and the dialog afterwards.
  if (nID <= 9 || nID == UINT(VKT_IDC_PROPERTYTAB2) || nID == 24587 || nID == ID_HELP)
    return TDialog::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
  TPage* page = static_cast<TPage*>(m_tab.GetActivePage());
  if (page && page->m_hWnd && page->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return TDialog::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

template <class TDialog, class TPage>
BOOL CVktPropertyDlgTempl<TDialog, TPage>::PreTranslateMessage(MSG* pMsg) {
  int old = m_tab.m_nCurrent;
  if (m_tab.m_hWnd && m_tab.TranslateKeys(pMsg)) {
    if (m_tab.m_nCurrent != old) OnPageChanged(old, m_tab.m_nCurrent);
    return TRUE;
  }
  return TDialog::PreTranslateMessage(pMsg);
}

template <class TDialog, class TPage>
void CVktPropertyDlgTempl<TDialog, TPage>::SetReadOnly(BOOL readOnly) {
  TDialog::SetReadOnly(readOnly);
  for (auto* page : m_tab.m_pages) page->SetReadOnly(readOnly);
}

template <class TDialog, class TPage>
void CVktPropertyDlgTempl<TDialog, TPage>::OnRefreshDlg() {
  for (auto* page : m_tab.m_pages)
    if (page->m_hWnd) page->OnRefreshDlg();
}

// Every entry is sent to its control, but the focus goes to the first one that names a control;
// entries with control id 0 are passed over for that.
template <class TDialog, class TPage>
void CVktPropertyDlgTempl<TDialog, TPage>::ShowErrors() {
  if (!this->HasErrors()) return;
  CVktErrorList* errors = this->GetErrorList();
  bool haveFirst = false;
  CVktErrorEntry first;
  for (int i = 0; i < errors->GetCount(); ++i) {
    CVktErrorEntry e = errors->GetError(i);
    SendErrorMsgToCtrl(e);
    if (!haveFirst && e.nCtrlId != 0) {
      first = e;
      haveFirst = true;
    }
  }
  if (!haveFirst) {
    IndicateErrorControl(0, this->m_hWnd, 0);
    return;
  }
  // A page index takes precedence over the template id, which two pages could share.
  if (first.bHasPageIndex) {
    if (first.nPageIndex >= 0) ActivatePage(first.nPageIndex);
    // An entry without a window points at the page just brought forward.
    HWND window = first.hWnd;
    if (!window && m_tab.GetActivePage()) window = m_tab.GetActivePage()->m_hWnd;
    IndicateErrorControl(0, window, first.nCtrlId);
  } else {
    IndicateErrorControl(first.nTemplateId, first.hWnd, first.nCtrlId);
  }
}

template <class TDialog, class TPage>
void CVktPropertyDlgTempl<TDialog, TPage>::SendErrorMsgToCtrl(const CVktErrorEntry& e) {
  HWND self = this->m_hWnd;
  // An entry with neither template nor control concerns the dialog as a whole and is told at its
  // window.
  if (e.nTemplateId == 0 && e.nCtrlId == 0) {
    TipMsgBox(self, e.strTitle.c_str(), e.strText.c_str(), MB_ICONHAND);
    return;
  }
  HWND window = e.hWnd;
  if (e.nTemplateId != 0 && e.nTemplateId != this->GetTemplateID()) {
    int index = FindPageByTemplateId(e.nTemplateId);
    if (index >= 0) {
      // A page never shown gets its window now, so that its control can show the error; a page whose
      // window cannot be made leaves the error to the dialog itself, below.
      if (m_tab.CreatePageAt(index)) window = m_tab.GetPage(index)->m_hWnd;
    } else {
      window = FindDialogByTemplate(self, e.nTemplateId);
    }
  }
  // A missing window, or one already destroyed, falls back to the dialog, so the entry is still
  // told somewhere.
  if (!window || !::IsWindow(window)) window = self;
  HWND control = ::GetDlgItem(window, e.nCtrlId);
  if (!control) {
    // The entry names a control this window does not have: the person is still told.
    TipMsgBox(window, e.strTitle.c_str(), e.strText.c_str(), VktIconToMessageBoxFlag(e.nIcon));
    return;
  }
  VKT_ERROR_TIP tip{e.strTitle.c_str(), e.strText.c_str(), e.nIcon};
  // Zero is also what a window answers to a message it does not know, so it means that no tip was
  // taken.
  if (!::SendMessage(control, VKT_WM_SETERRORTIP, 0, reinterpret_cast<LPARAM>(&tip))) {
    // A control that shows no error tips (a definable object's field is a window of its own): the person is
    // told at it all the same.
    TipMsgBox(control, e.strTitle.c_str(), e.strText.c_str(), VktIconToMessageBoxFlag(e.nIcon));
    return;
  }
  ::SendMessage(control, VKT_WM_ERRORICON, e.nIcon == 32513 ? 0 : e.nIcon == 32515 ? 1 : 2, 0);
  ::SendMessage(control, VKT_WM_SHOWERRORTIP, 1, 0);
  if (e.bMark == 1) {
    LONG a = 1, b = 1;
    ::SendMessage(control, VKT_WM_MARKERROR, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  }
}

// Finds the window holding the control, brings its page forward and then points at the control.
// Template id 0, or the dialog's own, means that the given window is used as it stands, or the
// dialog if that window is gone.
template <class TDialog, class TPage>
void CVktPropertyDlgTempl<TDialog, TPage>::IndicateErrorControl(UINT templateId, HWND window, int controlId) {
  HWND self = this->m_hWnd;
  HWND target = nullptr;
  if (templateId != 0 && templateId != this->GetTemplateID()) {
    int index = FindPageByTemplateId(templateId);
    if (index >= 0) {
      ActivatePage(index);
      target = m_tab.GetPage(index)->m_hWnd;
    } else if (HWND found = FindDescendant(self, int(templateId))) {
      // The template may belong to a window nested inside a page. Climbing to the ancestor
      // directly under the dialog gives that page, whose control id equals its template id since
      // CreatePageAt.
      HWND child = found;
      while (::GetParent(child) && ::GetParent(child) != self) child = ::GetParent(child);
      for (int i = 0; i < m_tab.GetPageCount(); ++i)
        if (int(m_tab.GetPage(i)->GetTemplateID()) == ::GetDlgCtrlID(child)) {
          ActivatePage(i);
          break;
        }
      target = found;
    } else {
      target = self;
    }
  } else {
    target = window && ::IsWindow(window) ? window : self;
  }
  HWND control = ::GetDlgItem(target, controlId);
  if (!control) return;
  // A control that already has the focus, or is disabled, would show no change from SetFocus, so
  // it is sent the attention message instead.
  if (::GetFocus() != control && ::IsWindowEnabled(control))
    ::SetFocus(control);
  else
    ::SendMessage(control, VKT_WM_ATTENTION, 1, 0);
}

// The template's members are defined here and not in a header, so any other pair of dialog and
// page needs its own line or it will not link.
template class CVktPropertyDlgTempl<CVktObjectDlg, CVktObjectPropertyPage>;

// ---- CVktObjectPropertyDlg -----------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CVktObjectPropertyDlg, CVktPropertyDlgBase)

BEGIN_MESSAGE_MAP(CVktObjectPropertyDlg, CVktPropertyDlgBase)
ON_WM_CTLCOLOR()
ON_MESSAGE(VKT_WM_PAGECREATED, &CVktObjectPropertyDlg::OnPageCreated)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CVktObjectPropertyDlg::CVktObjectPropertyDlg(CComVktObject* object, UINT templateId, CWnd* parent, int initialPage,
                                             int pageAreaId)
    : CVktPropertyDlgBase(object, templateId, parent, initialPage, pageAreaId) {
  // Outside ERP mode the pointer stays null, and the methods for factory pages test it and do
  // nothing.
  if (CRtInstance::IsERP()) m_pPageList = std::make_unique<CFactoryObjectPageList>();
}

CVktObjectPropertyDlg::~CVktObjectPropertyDlg() { delete m_pConfig; }

int CVktObjectPropertyDlg::OnCreate(LPCREATESTRUCT cs) {
  // The first dialog of an object creates this helper and removes it in OnDestroy. A further
  // dialog for the same object finds it there and sets the flag, so it neither makes a
  // configuration nor deletes what belongs to the first.
  if (CVktObjectPropertyOkno::Find(m_pObject))
    m_bHadTabsObject = TRUE;
  else if (m_pObject)
    new CVktObjectPropertyOkno(m_pObject, this);  // registers itself in the object
  return CVktDialog::OnCreate(cs);
}

BOOL CVktObjectPropertyDlg::OnInitDialog() {
  BOOL result = CVktPropertyDlgBase::OnInitDialog();
  if (!m_bHadTabsObject && m_pObject && !m_pConfig) m_pConfig = new CVktObjectPropertyConfig(this, m_pObject);
  // Appended after the base has set up the tab. OnPageChanged and RemoveLastPages count these
  // pages from the end, so a page added behind them would be mistaken for one of them.
  CreateFactoryPages(m_pObject);
  return result;
}

LRESULT CVktObjectPropertyDlg::OnPageCreated(WPARAM wParam, LPARAM) {
  // CreatePageAt has set the control id just before sending this message; the layout constraint is
  // looked up by it.
  m_flex.GetConstraintList().InitConstraint(m_hWnd, ::GetDlgCtrlID(reinterpret_cast<HWND>(wParam)));
  return 0;
}

HBRUSH CVktObjectPropertyDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
  if (ctlColor == CTLCOLOR_STATIC) return VktStockCtlColor(dc, wnd);
  return CVktDialog::OnCtlColor(dc, wnd, ctlColor);
}

void CVktObjectPropertyDlg::OnShowWindow(BOOL show, UINT status) {
  CVktObjectDlg::OnShowWindow(show, status);
  if (show)
    for (auto* page : m_tab.m_pages)
      if (page->m_hWnd) page->ClearComboEditSel();
}

void CVktObjectPropertyDlg::OnDestroy() {
  CVktObjectDlg::OnDestroy();
  if (!m_bHadTabsObject) {
    delete m_pConfig;
    // Cleared because the destructor deletes the pointer as well.
    m_pConfig = nullptr;
    if (CVktObjectPropertyOkno* okno = CVktObjectPropertyOkno::Find(m_pObject)) {
      okno->SaveGridTabs();
      delete okno;
    }
  }
}

void CVktObjectPropertyDlg::OnOK() {
  CVktPropertyDlgBase::OnOK();
  // While the modal loop goes on, the close was refused by validation, a failed save or the sink,
  // and the pages must not be told that it succeeded.
  if (!ContinueModal())
    for (auto* page : m_tab.m_pages)
      if (page->m_hWnd) page->HandleOK();
}

void CVktObjectPropertyDlg::OnCancel() {
  CVktPropertyDlgBase::OnCancel();
  if (!ContinueModal())
    for (auto* page : m_tab.m_pages)
      if (page->m_hWnd) page->HandleCancel();
}

BOOL CVktObjectPropertyDlg::HandleApply() {
  return ApplyObject(
      [this] {
        // Runs after the dialog's own SaveData and before the validation, so the object is checked
        // with the pages' values in it. A page without a window has no controls to read and is
        // skipped.
        for (auto* page : m_tab.m_pages)
          if (page->m_hWnd) page->SavePageData();
      },
      true);
}

void CVktObjectPropertyDlg::OnPageChanged(int oldIndex, int newIndex) {
  if (!CRtInstance::IsERP() || !m_pPageList || m_pPageList->GetCount() < 1) return;
  // The factory pages stand last: of five pages with two of them, own is 3, so indexes 0 to 2 are
  // the dialog's own. Going from 2 to 3 enters the factory pages, from 3 to 4 calls neither
  // handler, and an old index of -1 counts as own.
  int own = m_tab.GetPageCount() - m_pPageList->GetCount();
  bool wasOwn = oldIndex < own, isOwn = newIndex < own;
  if (wasOwn && !isOwn) OnEnterFactoryPages();
  if (!wasOwn && isOwn) OnLeaveFactoryPages();
}

void CVktObjectPropertyDlg::CreateFactoryPages(CComVktObject* object) {
  if (m_pPageList) m_pPageList->CreatePages(this, object);
}

void CVktObjectPropertyDlg::RemoveFactoryPages(int count) {
  if (m_pPageList) m_pPageList->RemoveLastPages(this, count);
}

int CVktObjectPropertyDlg::GetFactoryPageCount() { return m_pPageList ? m_pPageList->GetCount() : 0; }

// ---- the tab-list variant ------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CPropListBox, CListBox)

void CPropListBox::DrawItem(LPDRAWITEMSTRUCT dis) {
  // An empty list box asks for drawing with item -1 to show its focus; there is no text to fetch
  // then.
  if (!dis || dis->itemID == UINT(-1)) return;
  CDC* dc = CDC::FromHandle(dis->hDC);
  if (!dc) return;
  bool selected = (dis->itemState & ODS_SELECTED) != 0;
  COLORREF oldText = dc->SetTextColor(GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  COLORREF oldBack = dc->SetBkColor(GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  dc->FillSolidRect(&dis->rcItem, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  CString text;
  GetText(int(dis->itemID), text);
  CRect r(dis->rcItem);
  r.left += 3;
  dc->SetTextColor(GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  dc->DrawText(text, &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  // The device context belongs to the control, so its colours are put back for the next item.
  dc->SetTextColor(oldText);
  dc->SetBkColor(oldBack);
}

IMPLEMENT_DYNAMIC(CVktObjectTabListDlg, CVktObjectPropertyDlg)

BEGIN_MESSAGE_MAP(CVktObjectTabListDlg, CVktObjectPropertyDlg)
ON_LBN_SELCHANGE(VKT_IDC_PAGELIST, &CVktObjectTabListDlg::OnListSelChange)
END_MESSAGE_MAP()

CVktObjectTabListDlg::CVktObjectTabListDlg(CComVktObject* object, UINT templateId, CWnd* parent, int initialPage,
                                           int pageAreaId)
    : CVktObjectPropertyDlg(object, templateId, parent, initialPage, pageAreaId) {
  AddCtrlNoDisable(VKT_IDC_PAGELIST);
}

void CVktObjectTabListDlg::DoDataExchange(CDataExchange* pDX) {
  CVktObjectPropertyDlg::DoDataExchange(pDX);
  DDX_Control(pDX, VKT_IDC_PAGELIST, m_list);
}

BOOL CVktObjectTabListDlg::OnInitDialog() {
  BOOL result = CVktObjectPropertyDlg::OnInitDialog();
  // The tab stays the keeper of the pages but is out of sight; disabling it also keeps the
  // keyboard focus away from it.
  m_tab.ShowWindow(SW_HIDE);
  m_tab.EnableWindow(FALSE);
  // A third more room per line: a height of 15 becomes 20.
  m_list.SetItemHeight(0, UINT(m_list.GetItemHeight(0) * 4 / 3));
  // Filled once, in tab order, after the base has appended the factory pages, so a row number is
  // also a page index.
  for (int i = 0; i < m_tab.GetItemCount(); ++i) {
    char text[256] = {0};
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 256;
    m_tab.GetItem(i, &item);
    m_list.AddString(text);
  }
  m_list.SetCurSel(m_tab.GetCurSel());
  return result;
}

void CVktObjectTabListDlg::OnListSelChange() {
  int old = m_tab.m_nCurrent;
  m_tab.SetActivePage(m_list.GetCurSel());
  if (m_tab.m_nCurrent != old) OnPageChanged(old, m_tab.m_nCurrent);
  // A page that refused the change keeps the list on it.
  m_list.SetCurSel(m_tab.m_nCurrent);
  // Showing a page may have moved the focus; the list takes it back so that the arrow keys go on
  // choosing pages.
  m_list.SetFocus();
}

BOOL CVktObjectTabListDlg::PreTranslateMessage(MSG* pMsg) {
  int old = m_tab.m_nCurrent;
  if (m_tab.m_hWnd && m_tab.TranslateKeys(pMsg)) {
    if (m_tab.m_nCurrent != old) OnPageChanged(old, m_tab.m_nCurrent);
    // The keys have changed the tab behind the list's back, so the list is set to the page now in
    // front.
    m_list.SetCurSel(m_tab.m_nCurrent);
    return TRUE;
  }
  // Escape is readdressed to the dialog, whichever control had the focus, before the base looks at
  // it.
  if (pMsg && (pMsg->message == WM_KEYDOWN || pMsg->message == WM_KEYUP) && pMsg->wParam == VK_ESCAPE)
    pMsg->hwnd = m_hWnd;
  return CVktObjectPropertyDlg::PreTranslateMessage(pMsg);
}

void CVktObjectTabListDlg::IndicateErrorControl(UINT templateId, HWND window, int controlId) {
  CVktObjectPropertyDlg::IndicateErrorControl(templateId, window, controlId);
  // The base may have activated another page to reach the control, and the list has to follow.
  m_list.SetCurSel(m_tab.m_nCurrent);
}
