/*
 * Docks a title dialog at the top of its parent and turns clicks on its links into WM_COMMAND
 * messages for the parent or the main window. One link, m_nAssocLinkId, can carry a menu of
 * associated services, which is loaded when it first opens. OnInitDialog records the height that
 * OnSizeParent later reserves. Notifications pass through OnNotify before the message map gets
 * them.
 */
#include "framework/dialogs/title_wnd.h"

#include <algorithm>

#include "framework/dialogs/pane_dock.h"
#include "framework/objects/error_info.h"
#include "morfalon/pel_stock.h"
#include "morfalon/rt_instance.h"
#include "platform/atl/atlbase.h"

IMPLEMENT_DYNAMIC(CVktTitleWnd, CVktDialog)

BEGIN_MESSAGE_MAP(CVktTitleWnd, CVktDialog)
ON_MESSAGE(WM_SIZEPARENT, &CVktTitleWnd::OnSizeParent)
ON_WM_CTLCOLOR()
ON_NOTIFY(VKT_NM_HYPERLINKCLICK, 13312, &CVktTitleWnd::OnCommandLink)
ON_NOTIFY(VKT_NM_HYPERLINKCLICK, 13328, &CVktTitleWnd::OnCommandLink)
ON_NOTIFY(VKT_NM_HYPERLINKCLICK, 13329, &CVktTitleWnd::OnCommandLink)
ON_NOTIFY(VKT_NM_HYPERLINKCLICK, 13330, &CVktTitleWnd::OnCommandLink)
ON_NOTIFY(VKT_NM_HYPERLINKCLICK, 13376, &CVktTitleWnd::OnCommandLink)
ON_NOTIFY(VKT_NM_HYPERLINKCLICK, 13360, &CVktTitleWnd::OnCommandLink)
ON_NOTIFY(VKT_NM_HYPERLINKCLICK, 13392, &CVktTitleWnd::OnCommandLink)
END_MESSAGE_MAP()

CVktTitleWnd::CVktTitleWnd(UINT templateId, CWnd* parent) : CVktDialog(templateId, parent) {}

int CVktTitleWnd::GetPaneHeight(const RECT*) { return m_nInitHeight; }

// Called from both SetAssocSvc and OnInitDialog, so the service may be set before or after the
// window exists.
void CVktTitleWnd::SendMenuToLink() {
  if (!m_hWnd || m_nAssocLinkId == -1) return;
  const HMENU menu = m_pAssocSvc ? m_pAssocSvc->GetMenuHandle() : nullptr;
  SendDlgItemMessage(m_nAssocLinkId, VKT_WM_LINKSETMENU, reinterpret_cast<WPARAM>(menu), LPARAM(-1));
}

void CVktTitleWnd::SetAssocSvc(CVktAssocSvc* assocSvc) {
  m_pAssocSvc = assocSvc;
  SendMenuToLink();
}

BOOL CVktTitleWnd::OnInitDialog() {
  CRect r;
  // Measured before the base class's OnInitDialog runs, so the height is the one the dialog was
  // created with.
  GetWindowRect(&r);
  m_nInitWidth = r.Width();
  m_nInitHeight = r.Height();
  if (m_nAssocLinkId != -1) {
    if (CWnd* link = GetDlgItem(m_nAssocLinkId)) link->SendMessage(WM_SETFONT, WPARAM(CPelStock::GetFont(4)), TRUE);
    SendMenuToLink();
  }
  return CVktDialog::OnInitDialog();
}

// Either window may be missing, so callers test the result for null.
CWnd* CVktTitleWnd::CommandTarget() {
  if (m_nCmdToMainWnd == 1) {
    CWinApp* app = AfxGetApp();
    return app ? app->m_pMainWnd : nullptr;
  }
  return GetParent();
}

void CVktTitleWnd::OnLinkClick(UINT id) {
  // A link that reports itself busy drops the click. Otherwise id 13312 is sent as wParam 0x3400
  // with a zero high word, like a menu command.
  if (SendDlgItemMessage(int(id), VKT_WM_LINKISBUSY) != 0) return;
  if (CWnd* target = CommandTarget()) target->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0);
}

void CVktTitleWnd::OnCommandLink(NMHDR* nm, LRESULT* result) {
  OnLinkClick(UINT(nm->idFrom));
  *result = 0;
}

BOOL CVktTitleWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* nm = reinterpret_cast<NMHDR*>(lParam);
  if (!nm) return CVktDialog::OnNotify(wParam, lParam, pResult);
  // Both sides of the comparisons are cut to 16 bits, so the upper half of the code does not
  // matter.
  const WORD code = WORD(nm->code);
  const int from = int(nm->idFrom);
  if (m_nAssocLinkId != -1 && from == m_nAssocLinkId) {
    auto* link = reinterpret_cast<VKT_NMHYPERLINK*>(lParam);
    if (code == WORD(VKT_NM_LINKMENUCHOSEN)) {
      // Menu commands count from 1 and items from 0, so command 1 activates item 0. Without a
      // service the result is S_OK and nothing is reported.
      const HRESULT hr = m_pAssocSvc ? m_pAssocSvc->ActivateItem(int(link->nCommand) - 1) : S_OK;
      // A service that does not open says why, at the title.
      const CComPtr<IVktInstance> instance = CRtInstance::GetInstanceNoAssert();
      if (FAILED(hr) && instance) ReportComError(instance, m_hWnd, hr, nullptr, IID_NULL);
      *pResult = 0;
      return TRUE;
    }
    if (code == WORD(VKT_NM_LINKMENUOPENING)) {
      *pResult = -1;
      // Loads the menu on the first opening and answers 1 with the new handle. A loaded menu, a
      // missing service or a failed Init leaves the answer at -1.
      if (m_pAssocSvc && !m_pAssocSvc->IsLoaded() && SUCCEEDED(m_pAssocSvc->Init())) {
        link->hMenu = m_pAssocSvc->GetMenuHandle();
        *pResult = 1;
      }
      return TRUE;
    }
  }
  // Other links send the chosen command on unchanged, without the shift by one.
  if (code == WORD(VKT_NM_LINKMENUCHOSEN)) {
    if (CWnd* target = CommandTarget())
      target->SendMessage(WM_COMMAND, reinterpret_cast<VKT_NMHYPERLINK*>(lParam)->nCommand, 0);
    *pResult = 0;
    return TRUE;
  }
  if (code == WORD(VKT_NM_HYPERLINKCLICK) &&
      std::find(m_notifyCmdIds.begin(), m_notifyCmdIds.end(), from) != m_notifyCmdIds.end()) {
    // Ids in m_notifyCmdIds need no entry in the message map; returning TRUE keeps a mapped id
    // from running twice.
    OnLinkClick(UINT(from));
    *pResult = 0;
    return TRUE;
  }
  return CVktDialog::OnNotify(wParam, lParam, pResult);
}

BOOL CVktTitleWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The parent's answer is final for these ids, even when it handles nothing. Other codes, such as
  // CN_UPDATE_COMMAND_UI, take the usual route.
  if (nCode == CN_COMMAND && std::find(m_routedCmdIds.begin(), m_routedCmdIds.end(), int(nID)) != m_routedCmdIds.end())
    if (CWnd* parent = GetParent()) return parent->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
  return CVktDialog::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

LRESULT CVktTitleWnd::OnSizeParent(WPARAM, LPARAM lParam) {
  auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
  VktDockPaneAtTop(m_hWnd, layout, layout ? GetPaneHeight(&layout->rect) : 0);
  return 0;
}

COLORREF CVktTitleWnd::TextColorFor(COLORREF base, bool firstChild) {
  if (!firstChild) return base;
  // Mixes 35 % white with 65 % of the channel: 0 becomes 89, 100 becomes 154 and 255 stays 255.
  auto lighter = [](int channel) { return (35 * 255 + 65 * channel) / 100; };
  return RGB(lighter(GetRValue(base)), lighter(GetGValue(base)), lighter(GetBValue(base)));
}

HBRUSH CVktTitleWnd::OnCtlColor(CDC* dc, CWnd* wnd, UINT) {
  if (dc) {
    dc->SetBkColor(GetSysColor(COLOR_WINDOW));
    // No previous sibling means the control is first in the Z order, and it gets the lighter text.
    const bool first = wnd && wnd->m_hWnd && !::GetWindow(wnd->m_hWnd, GW_HWNDPREV);
    dc->SetTextColor(TextColorFor(GetSysColor(COLOR_BTNTEXT), first));
  }
  // The brush matches the text background set above. It belongs to the system and must not be
  // deleted.
  return GetSysColorBrush(COLOR_WINDOW);
}
