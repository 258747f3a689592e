// The list shape of a service view: CVktSplitView (two panes with a draggable bar between them),
// CGridEventsInServiceImpl (the upper grid's events feed the filter pane's row-information strip) and
// CVktSplitGridView (an upper list above a lower list of the current row's details, the WHERE
// conditions of both, the common list operations, select all, find, filter and refresh).
#pragma once

#include <memory>

#include "framework/dialogs/grid_helper.h"
#include "framework/dialogs/vkt_filter_dlg.h"
#include "framework/services/grid_operations.h"
#include "framework/services/service_view.h"
#include "morfalon/grid_cnt.h"

constexpr UINT VKT_WM_OWN_FLAG_COLUMN = 0x8032;  // WM_APP + 50
constexpr UINT VKT_ID_OWN_FLAG_SET = 20160;
constexpr UINT VKT_ID_OWN_FLAG_REMOVE = 20161;

class CVktSplitView : public CVktServiceView {
  DECLARE_DYNAMIC(CVktSplitView)
 public:
  CVktSplitView(CComVktService* service, IVktWnd* parentWindow, IVktInstance* instance);

  virtual CWnd* CreateMainPane() { return nullptr; }
  virtual CWnd* CreateSecondPane() { return nullptr; }
  virtual void LayoutPanes();
  virtual void UpdateSplitter();

  [[nodiscard]] BOOL CreateChildWindows(LPCREATESTRUCT createStruct) override;
  void RecalcLayout() override;

  // Geometry, for the owner and for tests.
  int GetSplitterPos() const { return m_nSplitterPos; }
  int GetSecondPaneSize() const { return m_nSecondPaneSize; }
  int GetBarThickness() const { return m_nBar; }
  const RECT& GetPaneArea() const { return m_paneArea; }
  CWnd* GetMainPane() const { return m_pMainPane; }
  CWnd* GetSecondPane() const { return m_pSecondPane; }
  void SetMinimums(int splitterPos, int secondPaneSize) {
    m_nMinSplitterPos = splitterPos;
    m_nMinSecondPaneSize = secondPaneSize;
  }
  void SetOrientation(int orientation) { m_nOrientation = orientation; }

 protected:
  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
  DECLARE_MESSAGE_MAP()

  // A pane's client rectangle in the view's client coordinates.
  CRect PaneRect(CWnd* pane) const;
  CRect BarRect() const;

  CWnd* m_pMainPane = nullptr;
  CWnd* m_pSecondPane = nullptr;
  int m_nBar = 13;
  int m_nSplitterPos = 0;
  int m_nDragAnchor = 0;
  int m_nSecondPaneSize = -1;
  int m_nOrientation = 0;
  RECT m_paneArea{};
  int m_nMinSplitterPos = -1;
  int m_nMinSecondPaneSize = -1;
};

// The upper grid's listener: its notices reach the row-information strip (when one is set).
class CGridEventsImpl : public CGridEvents {
 public:
  void OnGridRefreshed() override { UpdateRowCount(); }
  void OnSelCountChanged(ROWCOL count) override { UpdateSelCount(count); }
  void OnCurRowChanged(ROWCOL row) override { UpdateCurRow(row); }
  void OnGridSetup() override { UpdateSelectAll(); }

  virtual void UpdateRowCount();
  virtual void UpdateSelCount(ROWCOL count);
  virtual void UpdateCurRow(ROWCOL row);
  virtual void UpdateSelectAll();

  CBaseCnt* m_pContainer = nullptr;
  IVktGridInfoStrip* m_pStrip = nullptr;
};

template <class TBase>
class CGridEventsInServiceImpl : public TBase {
 public:
  using TBase::TBase;

  virtual void OnGridInfoChanged() {
    try {
      m_listener.UpdateRowCount();
      if (m_pFilterPane && m_pFilterWnd && m_pFilterWnd->IsWindow()) m_pFilterPane->Relayout();
    } catch (...) {
      // A grid event: the strip and the pane keep how they were.
    }
  }
  int OnActivateView() override {
    const int result = TBase::OnActivateView();
    OnGridInfoChanged();
    return result;
  }
  [[nodiscard]] BOOL CreateChildWindows(LPCREATESTRUCT createStruct) override {
    if (!TBase::CreateChildWindows(createStruct)) return FALSE;
    m_listener.UpdateSelectAll();
    return TRUE;
  }
  void SetFilterWnd(CWnd* window) override {
    auto* pane = dynamic_cast<IVktServiceFilterPane*>(window);
    if (!pane) return;
    m_pFilterPane = pane;
    m_pFilterWnd = window;
    m_listener.m_pStrip = pane->GetGridInfoStrip();
  }
  IVktServiceFilterPane* GetFilterPane() const { return m_pFilterPane; }

 protected:
  CGridEventsImpl m_listener;
  IVktServiceFilterPane* m_pFilterPane = nullptr;
  CWnd* m_pFilterWnd = nullptr;
};

// The split view's two grids for the grid helpers: 1 the upper, 2 the lower container.
class CErpSplitGridHelper : public CErpGridHelper {
 public:
  CErpSplitGridHelper(CBaseCnt* upper, CBaseCnt* lower, IVktInstance* instance)
      : m_pUpper(upper), m_pLower(lower), m_pInstance(instance) {}
  int GetContainerCount() override { return 2; }
  CBaseCnt* GetContainer(int index) override { return index == 1 ? m_pUpper : index == 2 ? m_pLower : nullptr; }

 protected:
  IVktInstance* GetHelperInstance() override { return m_pInstance; }
  CBaseCnt* m_pUpper;
  CBaseCnt* m_pLower;
  IVktInstance* m_pInstance;
};

class CVktSplitGridView;

// The upper list's condition: the user's WHERE with the selection filter and the view's filter SQL.
class CSplitViewFilterHelper : public CListCntFilterHelper {
 public:
  explicit CSplitViewFilterHelper(CVktSplitGridView* view) : m_pView(view) {}
  void GetFilter(CString& result, void* reserved, const CString& userWhere) override;

 private:
  CVktSplitGridView* m_pView;
};

class CVktSplitGridView : public CGridEventsInServiceImpl<CVktSplitView> {
  DECLARE_DYNAMIC(CVktSplitGridView)
 public:
  CVktSplitGridView(CComVktService* service, IVktWnd* parentWindow, IVktInstance* instance);
  ~CVktSplitGridView() override;

  virtual CString GetWhere() { return CString(); }
  virtual CString GetDetailWhere() { return CString(); }
  virtual void ApplyWhere();
  virtual void OnUpdateListCmd(CCmdUI* cmdUI) { m_upper.OnUpdateSvcCmds(cmdUI, 1); }
  virtual void OnUpdateListCmd2(CCmdUI* cmdUI) { m_upper.OnUpdateSvcCmds(cmdUI, 0); }
  virtual void OnCurrentRowChanged(UINT controlId, LONG rowId) {
    (void)controlId;
    (void)rowId;
  }

  int OnActivateView() override;
  int OnObjectChanged(REFCLSID clsid, tagRefreshType type, const VARIANT& context) override;
  [[nodiscard]] BOOL LoadViewCfg() override;
  void RefreshGrids() override;
  [[nodiscard]] BOOL CreateChildWindows(LPCREATESTRUCT createStruct) override;
  CWnd* CreateMainPane() override;
  CWnd* CreateSecondPane() override;
  void OnAddCommand(UINT id) override;
  void OnDuplicateCommand(UINT id) override;
  void OnDeleteCommand(UINT id) override;
  void OnEditCommand(UINT id) override;
  void OnShowCommand(UINT id) override;
  void OnCtrlPCommand(UINT id) override;
  void OnSelectAll() override;
  void OnFind() override;
  void OnFilter() override;
  void OnRefreshList() override;
  void SetStandardFilterWnd(CWnd* window) override { m_upper.SetStandardFilterWnd(window); }
  void RestoreGridFilters(IStream* stream) override;
  void SaveGridFilters(IStream* stream) override;
  BOOL PreTranslateMessage(MSG* message) override;

  CListCntEx& GetUpperContainer() { return m_upper; }
  CListCnt& GetLowerContainer() { return m_lower; }
  CVktGridViewCommOpHelper& GetCommOps() { return *m_pCommOps; }

 protected:
  afx_msg LRESULT OnCurRowChangedMsg(WPARAM wParam, LPARAM lParam);
  afx_msg void OnUpdateListRange(CCmdUI* cmdUI) { OnUpdateListCmd(cmdUI); }
  afx_msg void OnUpdateOwnFlags(CCmdUI* cmdUI) { cmdUI->Enable(FALSE); }
  afx_msg void OnOwnFlag(UINT) {}
  afx_msg LRESULT OnOwnFlagColumn(WPARAM, LPARAM) { return 0; }
  DECLARE_MESSAGE_MAP()

  // The upper grid's current row id, when it has one.
  bool CurrentId(_variant_t* id);
  void SendToContainer(CBaseCnt& container, UINT command);

  std::unique_ptr<CVktGridViewCommOpHelper> m_pCommOps;
  std::unique_ptr<CErpSplitGridHelper> m_pGridHelper;
  CSplitViewFilterHelper m_filterHelper{this};
  CListCntEx m_upper;
  CListCnt m_lower;
  int m_bHasSecondGrid = 1;
  CString m_strRefusedFilter;  // the predefined filter the database last refused, told once
};
