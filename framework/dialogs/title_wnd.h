// CVktTitleWnd: the title pane above a service's lists: hyperlinks for the list's name (opening the
// associated-services menu) and for its main commands, whose clicks become commands of the host's
// main window (or of the pane's parent).
#pragma once

#include <vector>

#include "framework/services/assoc_svc.h"
#include "morfalon/vkt_controls.h"
#include "morfalon/vkt_dialog.h"

class CVktTitleWnd : public CVktDialog {
  DECLARE_DYNAMIC(CVktTitleWnd)
 public:
  explicit CVktTitleWnd(UINT templateId = 3009, CWnd* parent = nullptr);

  virtual int GetPaneHeight(const RECT* rect);

  // The source of the associated-services menu; the link learns the menu's handle.
  void SetAssocSvc(CVktAssocSvc* assocSvc);
  CVktAssocSvc* GetAssocSvc() const { return m_pAssocSvc; }
  // The hyperlink that carries the associated-services menu (-1: none).
  void SetAssocLinkId(int id) { m_nAssocLinkId = id; }
  // Hyperlinks whose click becomes a command, beside the standard command links.
  void AddNotifyCmdId(int id) { m_notifyCmdIds.push_back(id); }
  // Commands passed to the parent window's routing.
  void AddRoutedCmdId(int id) { m_routedCmdIds.push_back(id); }
  // 1: link commands go to the application's main window; otherwise to the pane's parent.
  void SetCmdToMainWnd(int on) { m_nCmdToMainWnd = on; }

  // The text colour of a child: the first child (no previous sibling) a lighter shade of base.
  static COLORREF TextColorFor(COLORREF base, bool firstChild);

  BOOL OnInitDialog() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

 protected:
  // A link's click: a command with the link's id to the target window, unless the link handles it.
  void OnLinkClick(UINT id);
  CWnd* CommandTarget();
  void SendMenuToLink();

  afx_msg LRESULT OnSizeParent(WPARAM, LPARAM lParam);
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
  afx_msg void OnCommandLink(NMHDR* nm, LRESULT* result);
  DECLARE_MESSAGE_MAP()

  int m_nAssocLinkId = -1;
  CVktAssocSvc* m_pAssocSvc = nullptr;
  int m_nInitWidth = 0;
  int m_nInitHeight = 0;
  std::vector<int> m_notifyCmdIds;
  std::vector<int> m_routedCmdIds;
  int m_nCmdToMainWnd = 1;
};
