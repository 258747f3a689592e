// CVktFilterDlg: the filter pane of a service view, between the title pane and the grids: the list's
// filter controls laid out in lines, a flat "Filtr: " button at its left that opens the list menu
// (only inside a service view) and the row-information strip at its right edge. A derived pane
// supplies the controls and the WHERE condition.
#pragma once

#include <climits>

#include "framework/dialogs/grid_info_strip.h"
#include "morfalon/vkt_controls.h"
#include "morfalon/vkt_dialog.h"

// Commands of the list menu; 17537-17540 go to the view, 17541 stays with the pane.
constexpr UINT ID_FILTER_SELECTALL = 17537;
constexpr UINT ID_FILTER_FIND = 17538;
constexpr UINT ID_FILTER_FILTER = 17539;
constexpr UINT ID_FILTER_REFRESH = 17540;
constexpr UINT ID_FILTER_RESTOREDEFAULTS = 17541;

// The filter pane as the split view uses it: its strip and its layout beside the list menu button.
class IVktServiceFilterPane {
 public:
  virtual IVktGridInfoStrip* GetGridInfoStrip() = 0;
  virtual void Relayout() = 0;

 protected:
  ~IVktServiceFilterPane() = default;
};

class CVktFilterDlg : public CGridInfoWndImpl<CVktDialog>, public IVktServiceFilterPane {
  DECLARE_DYNAMIC(CVktFilterDlg)
 public:
  CVktFilterDlg(UINT templateId, CWnd* parent);

  // Virtual operations, in slot order.
  virtual CString GetWhere() { return CString(); }
  virtual int GetPaneHeight(const RECT* rect);
  virtual void LayoutControls();
  virtual bool IsLayoutControl(HWND window);
  virtual void GetLayoutRect(RECT* out, const RECT& in) { *out = in; }
  virtual UINT GetMenuButtonId() { return 2000; }
  virtual UINT GetMenuButtonBitmap() { return 139; }
  virtual void OnMenuCommand(UINT id);
  // Whether the pane's parent is a service view (answered once).
  virtual bool IsInServiceView();
  virtual bool HasFindAndFilter() { return true; }
  virtual void ResetFilters() {}
  virtual void ResetListSelection(CWnd* window);
  void Relayout() override;
  IVktGridInfoStrip* GetGridInfoStrip() override { return this; }
  virtual int GetButtonOffset();
  virtual bool IsButtonOffsetOnce() { return true; }
  virtual void LayoutWithButton();
  virtual HWND GetLayoutEnd() { return nullptr; }
  virtual int GetButtonTop() { return 0; }
  virtual HWND GetButtonZOrderAfter() { return HWND_TOP; }
  virtual void RestoreDefaultFilters();

  BOOL OnInitDialog() override;
  void SubclassControls() override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

  // The pane's text: the window texts of its children in z-order, each cut before its first line
  // feed, joined without separators.
  CString GetPaneText() const;
  // Opens the list menu at the cursor; the choice goes to OnMenuCommand.
  void ShowListMenu();
  CBmpButton& GetMenuButton() { return m_menuButton; }
  void SetCollapsed(int collapsed) { m_nCollapsed = collapsed; }

 protected:
  afx_msg LRESULT OnSizeParent(WPARAM, LPARAM lParam);
  afx_msg LRESULT OnGetText(WPARAM size, LPARAM buffer);
  afx_msg LRESULT OnGetTextLength(WPARAM, LPARAM);
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnContextMenu(CWnd* wnd, CPoint pos);
  DECLARE_MESSAGE_MAP()

  // The line walk of both layouts: from first, each line start (and each later line start when
  // offsetEveryLine) is arranged by VxlLineLayout within the client area from the line's top.
  void LayoutLines(HWND first, HWND end, bool withButton);

  int m_nInitWidth = 0;
  int m_nInitHeight = 0;
  int m_nBkColor = 0;  // framework stock colour index
  int m_nLineSpacing = 2;
  CBmpButton m_menuButton;
  int m_nInServiceView = INT_MIN;  // not yet known
  int m_nCollapsed = 0;
};
