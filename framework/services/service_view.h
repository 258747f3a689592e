// CVktServiceView, the window through which a list service shows itself in the host's window: it owns
// the list's panes, routes the host's commands into MFC command routing (its own maps, the service,
// the child with the focus, the other children), translates the list's shortcuts, shows the context
// menu, keeps the per-user view configuration (vwcg_ table) and opens the objects and services named by
// the service's operation and report items.
#pragma once

#include <string>
#include <vector>

#include "framework/services/service_object.h"
#include "morfalon/erp_interfaces.h"
#include "platform/atl/atlcom.h"
#include "platform/com/stream.h"
#include "platform/mfc/wnd.h"

// Child control ids of the view.
constexpr UINT VKT_ID_TITLE_PANE = 59393;
constexpr UINT VKT_ID_FILTER_PANE = 59394;
constexpr UINT VKT_ID_MAIN_PANE = 59648;
constexpr UINT VKT_ID_SECOND_PANE = 59649;

// Command families of list windows (each base + class entry 0..15), the filter pane's list menu and
// the private messages between panes and views.
constexpr UINT VKT_ID_ADD = 13312;
constexpr UINT VKT_ID_EDIT = 13328;
constexpr UINT VKT_ID_DELETE = 13344;
constexpr UINT VKT_ID_PRINT = 13360;
constexpr UINT VKT_ID_SHOW = 13376;
constexpr UINT VKT_ID_DUPLICATE = 13392;
constexpr UINT VKT_ID_SELECT_ALL = 17537;
constexpr UINT VKT_ID_FIND = 17538;
constexpr UINT VKT_ID_FILTER = 17539;
constexpr UINT VKT_ID_REFRESH_LIST = 17540;
constexpr UINT VKT_ID_DEFAULT_FILTERS = 17541;
constexpr UINT VKT_WM_PANE_DATA_CHANGED = 0x8028;  // WM_APP + 40

// The SELECT of the view's configuration row of a section, user and module (empty: no configuration).
std::wstring MakeSQLForViewCfg(const char* section, LONG userId, LONG moduleId);
// A memory stream holding a byte field of the current row, at its start; null for a field without bytes.
CComPtr<IStream> StreamFromRs(_Recordset* rs, const wchar_t* field);
// Writes the stream's bytes (from its start) into a byte field of the current row.
void StreamToRs(_Recordset* rs, const wchar_t* field, IStream* stream);

class CVktServiceView : public CWnd {
  DECLARE_DYNAMIC(CVktServiceView)
 public:
  CVktServiceView(CComVktService* service, IVktWnd* parentWindow, IVktInstance* instance);
  ~CVktServiceView() override;

  // Creates the view in place of the dialog's control (its rectangle, id and z-order).
  [[nodiscard]] BOOL CreateOnDialogCtrl(HWND dialog, UINT controlId);

  // ---- operations of the view, in slot order ----------------------------------------------------------
  virtual int OnActivateView();
  virtual int OnDeactivateView() { return 0; }
  virtual int CanDeactivateView() { return 0; }
  virtual int OnObjectChanged(REFCLSID clsid, tagRefreshType type, const VARIANT& context);
  virtual void GetCaption(CString& text, LONG kind) {
    (void)kind;
    text.Empty();
  }
  virtual CWnd* GetTitleWnd() { return nullptr; }
  virtual CWnd* GetFilterWnd() { return nullptr; }
  // Reads the derived view's settings from the stream (released here; null when none was stored).
  [[nodiscard]] virtual BOOL LoadFiltersData(IStream* stream, LONG version);
  [[nodiscard]] virtual BOOL LoadViewCfg();
  // Writes the derived view's settings; FALSE stores nothing.
  virtual BOOL SaveFiltersData(IStream* stream);
  virtual void SaveViewCfg();
  virtual void AttachSelectionProvider();
  virtual BOOL IsSelectionFilterOn();
  virtual void AppendSelectionFilter(CString& where, const char* keyColumn);
  virtual void RefreshGrids() {}
  virtual HMENU GetMenu() { return nullptr; }
  virtual const SVktToolItem* GetToolItems(LONG* count) {
    *count = 0;
    return nullptr;
  }
  virtual const SVktOperationItem* GetOperationItems(LONG* count, LONG* position) {
    *count = *position = 0;
    return nullptr;
  }
  virtual const SVktReportItem* GetReportItems(LONG* count, LONG* position) {
    *count = *position = 0;
    return nullptr;
  }
  virtual void OpenOperationObject(REFCLSID clsid, const VARIANT& context);
  virtual void OpenOperationService(REFCLSID clsid, const VARIANT& context);
  [[nodiscard]] virtual BOOL CreateChildWindows(LPCREATESTRUCT createStruct);
  virtual void RecalcLayout();
  virtual BOOL TranslateViewAccelerators(MSG* message);
  virtual HMENU GetContextMenu(int* subMenuIndex);
  virtual void OnAddCommand(UINT) {}
  virtual void OnDuplicateCommand(UINT) {}
  virtual void OnDeleteCommand(UINT) {}
  virtual void OnEditCommand(UINT) {}
  virtual void OnShowCommand(UINT) {}
  virtual void OnCtrlPCommand(UINT) {}
  virtual void OnSelectAll() {}
  virtual void OnFind() {}
  virtual void OnFilter() {}
  virtual void OnRestoreDefaultFilters() {}
  virtual void OnRefreshList() {}
  virtual void SetFilterWnd(CWnd*) {}
  virtual void SetStandardFilterWnd(CWnd*) {}
  virtual LONG ReservedViewHookA(LONG) { return 0; }
  virtual void ReservedViewHookB(LONG) {}
  virtual int OnCreateView(LPCREATESTRUCT createStruct);
  virtual LONG GetViewKind() { return m_nViewKind; }
  virtual CString GetTitleText() { return CString(); }
  virtual CString GetSubtitleText() { return CString(); }
  virtual void SetViewText(const char*) {}
  virtual void AppendContextMenu(LONG, HMENU, LONG) {}
  virtual void SetFilterSql(const char* sql);
  virtual CString GetFilterSql() { return m_strFilterSql; }
  virtual LONG ReservedViewHookC(LONG) { return 0; }
  virtual LONG ReservedViewHookD(LONG) { return 0; }
  virtual bool ReservedViewHookE(LONG) { return true; }
  [[nodiscard]] virtual HRESULT GetSelectedItem(LONG, LONG*, LONG*) { return E_INVALIDARG; }
  virtual void RestoreGridFilters(IStream*) {}
  virtual void SaveGridFilters(IStream*) {}

  // ---- MFC -----------------------------------------------------------------------------------------------
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL PreTranslateMessage(MSG* message) override;
  void PostNcDestroy() override;

  // ---- what the service sets and reads ----------------------------------------------------------------
  // Takes the service's shortcut table (owned from now on).
  void SetServiceAccelerators(HACCEL table);
  HACCEL GetServiceAccelerators() const { return m_hServiceAccel; }
  HACCEL GetStandardAccelerators() const { return m_hStandardAccel; }
  bool GetEnterEdits() const { return m_bEnterEdits != 0; }
  CComVktService* GetService() const { return m_pService; }
  IVktInstance* GetInstance() const { return m_pInstance; }
  IVktWnd* GetParentWindowObject() const { return m_pParentWindow; }
  // The control id of the main pane (the view's own id when it stands on a dialog control).
  UINT GetPaneId() const;
  const std::vector<CWnd*>& ChildWindows() const { return m_children; }
  // The view's IErpViewInfo: the commands its message maps handle (no reference added).
  IErpViewInfo* GetViewInfo() { return &m_viewInfo; }

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnContextMenu(CWnd* wnd, CPoint point);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnUpdateServiceCommand(CCmdUI* cmdUI);
  afx_msg void OnServiceCommand(UINT id);
  afx_msg void OnAddRange(UINT id) { OnAddCommand(id); }
  afx_msg void OnEditRange(UINT id) { OnEditCommand(id); }
  afx_msg void OnDeleteRange(UINT id) { OnDeleteCommand(id); }
  afx_msg void OnPrintRange(UINT id) { OnCtrlPCommand(id); }
  afx_msg void OnShowRange(UINT id) { OnShowCommand(id); }
  afx_msg void OnDuplicateRange(UINT id) { OnDuplicateCommand(id); }
  afx_msg void OnSelectAllCmd() { OnSelectAll(); }
  afx_msg void OnFindCmd() { OnFind(); }
  afx_msg void OnFilterCmd() { OnFilter(); }
  afx_msg void OnDefaultFiltersCmd() { OnRestoreDefaultFilters(); }
  afx_msg void OnRefreshListCmd() { OnRefreshList(); }
  afx_msg LRESULT OnSysColorChange(WPARAM, LPARAM);
  afx_msg void OnSetFocus(CWnd* oldWnd);
  afx_msg LRESULT OnCtlColorStatic(WPARAM, LPARAM);
  afx_msg LRESULT OnPaneDataChanged(WPARAM wParam, LPARAM lParam);
  afx_msg void OnDestroy();
  afx_msg void OnClose() {}
  afx_msg void OnOperationItem(UINT id);
  afx_msg void OnReportItem(UINT id);
  DECLARE_MESSAGE_MAP()

  // The host's right check with its refusal tip at the view; false when refused.
  bool CheckRightWithTip(LONG right);
  void BuildStandardAccelerators();
  // Adds a pane as a docked child of the view under the id.
  void AdoptPane(CWnd* pane, UINT id);
  [[nodiscard]] HRESULT OpenViewCfg(_Recordset** rs, bool forUpdate);

  // The view's IErpViewInfo, living with the view.
  class CViewInfo final : public CComHandout<IErpViewInfo> {
   public:
    explicit CViewInfo(CVktServiceView* view) : m_pView(view) {}
    ~CViewInfo() override = default;
    [[nodiscard]] HRESULT GetCommands(CSet<CCmdInfo>* commands) override;

   private:
    void OnFinalRelease() override {}  // lives with the view
    CVktServiceView* m_pView;
  };

  CString m_strCfgSection;
  int m_bNoStandardAccel = 0;
  int m_bNoAddShortcuts = 0;
  HACCEL m_hExtraAccel = nullptr;
  std::vector<CWnd*> m_children;
  CComPtr<IVktWnd> m_pParentWindow;
  CComPtr<IVktInstance> m_pInstance;
  CComVktService* m_pService;
  int m_nBorder = 3;
  LONG m_nCfgVersion = 1;
  CString m_strHelpTopic;
  LONG m_nViewKind = 0;
  HACCEL m_hServiceAccel = nullptr;
  BYTE m_bEnterEdits = 0;
  RECT m_lastLayout{};
  CString m_strFilterSql;
  HACCEL m_hStandardAccel = nullptr;
  CViewInfo m_viewInfo{this};
};
