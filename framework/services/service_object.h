// CComVktService, the framework base of every list service: the COM object through which the host shows
// one module window and drives it (create, activate, commands and their states, keys, refresh notices).
// It owns one view window (CVktServiceView), made by the derived service's CreateView; refresh notices
// that reach it while it is inactive or hidden wait in a queue and are replayed when it is shown.
#pragma once

#include <vector>

#include "framework/module/rt_base.h"
#include "framework/services/service_ui.h"
#include "framework/services/vkt_service.h"
#include "morfalon/vkt_view.h"
#include "platform/com/comdef.h"
#include "platform/com/errorinfo.h"

class CVktServiceView;

// The service's context questions of the host (always 1); not reachable through QueryInterface.
struct IVktServiceCtx : IUnknown {
  [[nodiscard]] virtual HRESULT QueryContext(LONG arg, LONG* value) = 0;
  [[nodiscard]] virtual HRESULT GetContextKind(LONG* value) = 0;
};

// One queued change notice.
struct REFRESH_DATA {
  CLSID clsid;
  tagRefreshType type;
  _variant_t context;
};

// One operation item of the view: caption (null: a separator), class, an unread field, creation context
// and whether the class is an object (non-zero) or a service.
struct SVktOperationItem {
  const char* m_pszCaption;
  CLSID m_clsid;
  LONG m_nReserved;
  VARIANT m_context;
  BYTE m_bObject;
};

// One report item of the view: caption (null: a separator), class and report id (0: none).
struct SVktReportItem {
  const char* m_pszCaption;
  const CLSID* m_pClsid;
  LONG m_nReportId;
};

// Command ids of the two standard submenus.
constexpr UINT VKT_ID_OPERATION_FIRST = 13408;
constexpr UINT VKT_ID_REPORT_FIRST = 13424;
constexpr int VKT_MAX_MENU_ITEMS = 16;

class CComVktService : public CRtBase,
                       public CComObjectRootEx<CComSingleThreadModel>,
                       public ISupportErrorInfo,
                       public IVktService,
                       public IVktServiceView,
                       public IVktText,
                       public IVktRefresh,
                       public IVktServiceCtx,
                       public CVktServiceUi,
                       public CErpQueryNotImplementedFromComVktService<CComVktService> {
 public:
  BEGIN_COM_MAP(CComVktService)
  COM_INTERFACE_ENTRY(IVktRefresh)
  COM_INTERFACE_ENTRY(IVktService)
  COM_INTERFACE_ENTRY(IVktServiceView)
  COM_INTERFACE_ENTRY(IVktText)
  COM_INTERFACE_ENTRY(IVktWnd)
  COM_INTERFACE_ENTRY(IOleWindow)
  COM_INTERFACE_ENTRY(ISupportErrorInfo)
  COM_INTERFACE_ENTRY(IErpService)
  COM_INTERFACE_ENTRY(IErpQueryNotImplemented)
  END_COM_MAP()

  CComVktService();
  ~CComVktService() override;

  // ---- ISupportErrorInfo ----------------------------------------------------------------------------
  [[nodiscard]] HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

  // ---- IVktService ----------------------------------------------------------------------------------
  [[nodiscard]] HRESULT Init(IVktDataFactory* factory, VARIANT context) override;
  [[nodiscard]] HRESULT IsSameService(REFCLSID clsid, VARIANT context) override;
  [[nodiscard]] HRESULT GetAutomationObject(IUnknown** object) override;
  [[nodiscard]] HRESULT GetServiceFlags(LONG* flags) override;
  [[nodiscard]] HRESULT Reserved(LONG) override { return S_OK; }

  // ---- IVktServiceView --------------------------------------------------------------------------------
  [[nodiscard]] HRESULT GetWindow(HWND* window) override;
  [[nodiscard]] HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT Create(IVktWnd* hostWindow, IVktInstance* instance) override;
  [[nodiscard]] HRESULT Destroy() override;
  [[nodiscard]] HRESULT AddItem(REFCLSID clsid, VARIANT context) override;
  [[nodiscard]] HRESULT AddDefault() override;
  [[nodiscard]] HRESULT OnCmd(UINT id, LONG isHandler) override;
  [[nodiscard]] HRESULT OnUpdateCmdUI(UINT id, IVktCmdUI* cmdUI) override;
  [[nodiscard]] HRESULT ActivateView() override;
  [[nodiscard]] HRESULT DeactivateView() override;
  [[nodiscard]] HRESULT CanDeactivate() override;
  [[nodiscard]] HRESULT PreTranslateMessage(MSG* message) override;
  [[nodiscard]] HRESULT OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  [[nodiscard]] HRESULT GetSelectedItem(LONG index, LONG* classRot, LONG* id) override;
  [[nodiscard]] HRESULT CreateOnDialogCtrl(IVktWnd* hostWindow, IVktInstance* instance, UINT controlId) override;

  // ---- IVktText ---------------------------------------------------------------------------------------
  [[nodiscard]] HRESULT GetText(LONG key, BSTR* text) override;
  [[nodiscard]] HRESULT GetTextForKey(VARIANT, IVktDataFactory*, BSTR*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT GetTextSql(VARIANT, BSTR*) override { return E_NOTIMPL; }

  // ---- IVktRefresh ------------------------------------------------------------------------------------
  [[nodiscard]] HRESULT Refresh(REFCLSID clsid, tagRefreshType type, VARIANT context) override;
  [[nodiscard]] HRESULT SetActive(LONG active) override;

  // ---- IVktServiceCtx ---------------------------------------------------------------------------------
  [[nodiscard]] HRESULT QueryContext(LONG, LONG* value) override;
  [[nodiscard]] HRESULT GetContextKind(LONG* value) override;

  // ---- IErpService: what needs the view ----------------------------------------------------------------
  [[nodiscard]] HRESULT GetViewKind(LONG* kind) override;
  [[nodiscard]] HRESULT GetViewTexts(BSTR* title, BSTR* subtitle) override;
  [[nodiscard]] HRESULT SetViewText(BSTR text) override;
  [[nodiscard]] HRESULT QueryViewCommands(IVktWnd* hostWindow, IVktInstance* instance, IErpCommandSink* sink) override;

  // ---- hooks -------------------------------------------------------------------------------------------
  // Asked by the view's command routing before the view's children.
  virtual BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo);
  virtual HMENU GetMenu();
  virtual const SVktOperationItem* GetOperationItems(LONG* count, LONG* position);
  virtual const SVktReportItem* GetReportItems(LONG* count, LONG* position);
  virtual bool IsActive() { return m_nActive != 0; }
  [[nodiscard]] virtual HRESULT QueueRefresh(REFCLSID clsid, tagRefreshType type, const VARIANT& context);
  [[nodiscard]] virtual HRESULT CheckRight(LONG rightId, REFIID iid);
  virtual void AddOperationsMenu(HMENU menu);
  virtual void AddReportsMenu(HMENU menu);
  // The view of the derived service, made with (service, host window, host instance); none here.
  virtual CVktServiceView* CreateView() { return nullptr; }
  virtual void GetCLSID(CLSID* clsid) { *clsid = CLSID_NULL; }
  virtual const SVktToolItem* GetToolItems(LONG* count);
  virtual const UINT* GetPaneItems(LONG* count) {
    *count = 0;
    return nullptr;
  }
  // A non-zero answer ends Create with it before the view exists.
  [[nodiscard]] virtual HRESULT OnCreate(IVktWnd*, IVktInstance*) { return S_OK; }
  [[nodiscard]] virtual HRESULT OnRefresh(REFCLSID clsid, tagRefreshType type, const VARIANT& context);
  virtual void ProcessRefreshQueue();
  virtual void OnViewDestroyed() {}
  virtual IUnknown* GetServiceAutomationObject() { return nullptr; }

  // ---- what CVktServiceUi asks of the service and its view -----------------------------------------
  _ConnectionPtr GetConnection() override;
  _ConnectionPtr GetSecondConnection() override;
  IUnknown* GetHostWindowObject() override { return m_pHostWindow; }
  IVktInstance* GetHostInstance() override { return m_pInstance; }
  HWND GetViewWindow() override;
  HMENU GetMenuForDefinitions() override;
  const SVktToolItem* GetViewToolItems(LONG* count) override { return GetToolItems(count); }
  std::string GetViewCaption(LONG kind) override;
  void ViewAppendContextMenu(LONG subViewId, HMENU menu, LONG defaultCommand) override;
  void ViewSetServiceAccelerators(HACCEL table) override;
  bool ViewEnterEdits() override;
  void ViewSetFilterSql(const std::string& sql) override;
  BOOL ViewOnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
  void ViewOnObjectChanged(REFCLSID clsid, tagRefreshType type, const VARIANT& context) override;

  // The view (null without one); the view clears it when its window is finally destroyed.
  CVktServiceView* GetView() const { return m_pView; }
  void ClearView() { m_pView = nullptr; }
  IVktDataFactory* GetDataFactory() const { return m_pFactory; }
  bool IsCreatedOnDialogCtrl() const { return m_bCreatedOnDialogCtrl; }
  const std::vector<REFRESH_DATA>& RefreshQueue() const { return m_refreshQueue; }
  bool IsRefreshPending() const { return m_bRefreshPending; }

 protected:
  // Keeps the host window and instance given to Create.
  void KeepHost(IVktWnd* hostWindow, IVktInstance* instance);
  void LogAction(const wchar_t* text, REFCLSID clsid, const VARIANT& context);
  void LogError(const wchar_t* text, HRESULT hr);
  // The captions' popup (ids from first, no gaps over separators) appended to menu's submenu at
  // position.
  void AddItemsMenu(HMENU menu, const std::vector<const char*>& captions, LONG position, UINT first, const char* text,
                    bool appendSeparator);

  bool m_bRefreshPending = false;
  LONG m_nActive = 1;
  std::vector<REFRESH_DATA> m_refreshQueue;
  CComPtr<IVktDataFactory> m_pFactory;
  CComPtr<IVktWnd> m_pHostWindow;
  CComPtr<IVktInstance> m_pInstance;
  _variant_t m_context;
  // The user right tested before the view is created and activated; 0: none.
  LONG m_nRightId = 0;
  CVktServiceView* m_pView = nullptr;
  std::vector<IID> m_errorInfoIids;
  bool m_bCreatedOnDialogCtrl = false;
};
