// The user-interface definitions of a list service (menus, toolbar, context menus, shortcuts, associated
// modules and predefined filters read from the host's ui_ tables) and its operations by name (commands
// given by type and string id, SQL extensions run on the selected rows of the view's grids). The service
// object derives from CVktServiceUi and answers the view and host questions below; without a view they
// answer as a service that has none.
#pragma once

#include <string>
#include <vector>

#include "morfalon/erp_interfaces.h"
#include "morfalon/vkt_host.h"
#include "morfalon/vkt_interfaces.h"
#include "platform/ado/ado.h"
#include "platform/atl/atlbase.h"
#include "platform/mfc/wnd.h"

// One named command of a service: the name's hash, the 8-bit name and the command id.
struct SCommandTableEntry {
  LONG m_nHash;
  std::string m_strName;
  LONG m_nId;
};

// Integer fields read from a column that is NULL or not an integer.
constexpr LONG VKT_NO_INT = LONG(0x80000000);
// Command ids that one loading gives to context-menu items and shortcuts, from this one upward; the
// view routes up to VKT_LAST_SERVICE_COMMAND to the service.
constexpr LONG VKT_FIRST_SERVICE_COMMAND = 18432;
constexpr LONG VKT_LAST_SERVICE_COMMAND = 18943;
// Operation types the service runs itself: a command of the service, and an extension by number.
constexpr LONG VKT_OPERATION_COMMAND = 1;
constexpr LONG VKT_OPERATION_EXTENSION = 11;

// h = h * 33 + c over the bytes of the text (as signed 8-bit values), 32-bit wrap-around; 0 for null.
LONG HashCommandName(const char* text);
// The form in which command names are compared and hashed: upper-cased, as code-page 1250 bytes (a
// character without a place there becomes '?').
std::string CommandNameKey(const std::string& utf8);
// Upper-cases the names of a command table (into their code-page 1250 form) and stores their hashes; the table's owner
// calls it once, before the first look-up.
void PrepareCommandTable(SCommandTableEntry* table, LONG count);

// One tool item of the view: command id (-1 for none), bitmap resource id, drop-down menu resource id
// and the position of its submenu, caption, and flags (bit 0 drop-down, bit 2 a separator follows).
struct SVktToolItem {
  LONG m_nId;
  LONG m_nBitmapId;
  LONG m_nDropDownMenuId;
  LONG m_nSubMenuPos;
  const char* m_pszCaption;
  LONG m_nFlags;
};

// One grid of the view as an SQL extension reads it: the current row (below 1: none), the selected rows
// and the value of a named column in a row. The view's automation grids stand behind it.
class IServiceGridValues {
 public:
  virtual LONG CurrentRow() = 0;
  virtual std::vector<LONG> SelectedRows() = 0;
  // VT_EMPTY or VT_NULL when the row has no value there; a failure for an unknown row or column.
  [[nodiscard]] virtual HRESULT GetValue(LONG row, const std::wstring& column, VARIANT* value) = 0;

 protected:
  ~IServiceGridValues() = default;
};

// A command-state object that only records whether a handler enabled the command.
class CVktDummyCmdUI : public CCmdUI {
 public:
  explicit CVktDummyCmdUI(UINT id) { m_nID = id; }
  void Enable(BOOL on = TRUE) override {
    m_bEnabled = on;
    m_bEnableCalled = TRUE;
  }
  void SetCheck(int) override {}
  void SetRadio(BOOL) override {}
  void SetText(LPCTSTR) override {}
  BOOL m_bEnabled = TRUE;
  BOOL m_bEnableCalled = FALSE;
};

// The user id of the host instance's user context; S_OK with the id, or the failure.
[[nodiscard]] HRESULT CurrentUserId(IVktInstance* instance, LONG* id);

// The SQL literal of a grid value: a number as a number, any other value as text in single quotes with
// every quote doubled. False (and text unchanged) for an empty or NULL value, or a number that is not
// finite.
bool FormatSqlLiteral(const VARIANT& value, std::string* text);

class CVktServiceUi : public IErpService {
 public:
  // The context menu of one sub-view of the view.
  struct SContextMenuData {
    LONG m_nSubViewId = 0;
    LONG m_nDefaultCommand = -1;
    std::vector<tagErpContextMenuData> m_items;
  };

  CVktServiceUi() = default;
  virtual ~CVktServiceUi();
  CVktServiceUi(const CVktServiceUi&) = delete;
  CVktServiceUi& operator=(const CVktServiceUi&) = delete;

  // ---- IErpService: definitions and operations -------------------------------------------------
  [[nodiscard]] HRESULT SetModuleId(LONG moduleId) override;
  [[nodiscard]] HRESULT GetModuleId(LONG* id) override;
  [[nodiscard]] HRESULT ExecuteOperation(LONG type, LONG id, BSTR name, BSTR param) override;
  [[nodiscard]] HRESULT ExecuteOperationEx(LONG type, LONG id, BSTR name, BSTR param) override;
  [[nodiscard]] HRESULT RunSqlExtension(LONG extensionId) override;
  [[nodiscard]] HRESULT UpdateOperationUI(LONG type, LONG id, BSTR name, LONG* enabled) override;
  [[nodiscard]] HRESULT UpdateOperationUIEx(LONG type, LONG id, BSTR name, LONG* enabled) override;
  [[nodiscard]] HRESULT SelectFilter(LONG filterId) override;
  [[nodiscard]] HRESULT GetSelectedFilter(LONG* filterId) override;
  [[nodiscard]] HRESULT GetFilterRequired(LONG* flag) override;
  [[nodiscard]] HRESULT GetColorScheme(LONG* scheme) override;
  [[nodiscard]] HRESULT GetTitle(BSTR* text) override;
  [[nodiscard]] HRESULT GetSubtitle(BSTR* text) override;
  [[nodiscard]] HRESULT GetExtraText(BSTR* text) override;
  [[nodiscard]] HRESULT GetFunctionCount(LONG* count) override;
  [[nodiscard]] HRESULT GetFunction(LONG index, tagErpFunctionData** item) override;
  [[nodiscard]] HRESULT GetToolCount(LONG* count) override;
  [[nodiscard]] HRESULT GetTool(LONG index, tagErpToolData** item) override;
  [[nodiscard]] HRESULT GetAssocSvcCount(LONG* count) override;
  [[nodiscard]] HRESULT GetAssocSvc(LONG index, tagErpAssocSvcData** item) override;
  [[nodiscard]] HRESULT GetFilterCount(LONG* count) override;
  [[nodiscard]] HRESULT GetFilter(LONG index, tagErpSvcFilterData** item) override;

  // ---- hooks of the definitions ---------------------------------------------------------------
  [[nodiscard]] virtual HRESULT SaveUserFilter();
  [[nodiscard]] virtual HRESULT LoadUserFilter();
  [[nodiscard]] virtual HRESULT IsFilterRequired();
  virtual bool UsesResourceMenus() { return false; }
  [[nodiscard]] virtual HRESULT BuildDefinitionsFromMenus();
  [[nodiscard]] virtual HRESULT LoadMenuItems();
  [[nodiscard]] virtual HRESULT LoadToolItems();
  [[nodiscard]] virtual HRESULT LoadFilters();

  // ---- hooks of the operations ----------------------------------------------------------------
  // The context-menu or shortcut command id to the command it stands for; false when none.
  virtual bool ResolveCommand(LONG* id);
  // Runs the operation behind a context-menu or shortcut command id; S_FALSE when there is none.
  [[nodiscard]] virtual HRESULT ExecuteCommand(LONG id);
  virtual bool BuildSqlExtensionParams(bool multiSelect, const std::string& title, std::string* sql);
  // The grid of that number; a message and E_FAIL when there is none.
  [[nodiscard]] virtual HRESULT FindGrid(LONG gridNo, IServiceGridValues** grid);
  // The literal of the grid's current row in that column; text unchanged when it has no value.
  [[nodiscard]] virtual HRESULT GetGridColumnValue(IServiceGridValues* grid, const std::string& column,
                                                   std::string* text);
  // The literals of the selected rows in that column, joined by ", ".
  [[nodiscard]] virtual HRESULT GetGridColumnValues(IServiceGridValues* grid, const std::string& column,
                                                    std::string* text);
  [[nodiscard]] virtual HRESULT ExecuteExtension(LONG) { return E_NOTIMPL; }
  // The grid of that number of the service's automation object; the base service, and the statement
  // list on it, have no automation object, so a grid reference there finds no grid.
  virtual IServiceGridValues* GetServiceGrid(LONG) { return nullptr; }
  // The service's table of named commands (prepared with PrepareCommandTable); none in the base.
  virtual const SCommandTableEntry* GetCommandTable(LONG* count) {
    if (count) *count = 0;
    return nullptr;
  }

  // ---- what the service object and its view answer (none without them) -----------------------
  // The data factory's connections (null without a factory).
  virtual _ConnectionPtr GetConnection() { return nullptr; }
  virtual _ConnectionPtr GetSecondConnection() { return nullptr; }
  // The host window object given to Create and the host instance (no reference added; null before).
  virtual IUnknown* GetHostWindowObject() { return nullptr; }
  virtual IVktInstance* GetHostInstance() { return nullptr; }
  // The view's window; null without a view.
  virtual HWND GetViewWindow() { return nullptr; }
  virtual bool HasView() { return GetViewWindow() != nullptr; }
  // The service's resource menu with the reports and operations submenus (owned by the caller).
  virtual HMENU GetMenuForDefinitions() { return nullptr; }
  virtual const SVktToolItem* GetViewToolItems(LONG* count) {
    *count = 0;
    return nullptr;
  }
  virtual HINSTANCE GetResourceModule() { return nullptr; }
  virtual std::string GetViewCaption(LONG) { return std::string(); }
  // The view takes a context menu (copying it) and the service shortcut table (owning it).
  virtual void ViewAppendContextMenu(LONG, HMENU, LONG) {}
  virtual void ViewSetServiceAccelerators(HACCEL table) { DestroyAcceleratorTable(table); }
  // 1 when Enter edits the current row in the view (Enter is then no shortcut).
  virtual bool ViewEnterEdits() { return false; }
  virtual void ViewSetFilterSql(const std::string&) {}
  virtual BOOL ViewOnCmdMsg(UINT, int, void*, AFX_CMDHANDLERINFO*) { return FALSE; }
  virtual void ViewSendCommand(UINT id) {
    if (HWND view = GetViewWindow()) SendMessage(view, WM_COMMAND, WPARAM(id), 0);
  }
  virtual void ViewOnObjectChanged(REFCLSID, tagRefreshType, const VARIANT&) {}

  // ---- non-virtual ------------------------------------------------------------------------------
  [[nodiscard]] HRESULT EnsureDefinitions();
  [[nodiscard]] HRESULT LoadDefinitions();
  [[nodiscard]] HRESULT LoadColorScheme();
  [[nodiscard]] HRESULT LoadAssocSvcs();
  [[nodiscard]] HRESULT LoadContextMenus(LONG* counter);
  [[nodiscard]] HRESULT LoadShortcuts(LONG* counter);
  void InstallContextMenus();
  void InstallShortcuts();
  void ClearDefinitions();
  [[nodiscard]] static HRESULT ExecuteSql(_Connection* connection, const std::wstring& statement);
  bool ResolveOperationCommand(LONG type, LONG id, BSTR name, LONG* commandId);

  LONG ModuleId() const { return m_nModuleId; }
  LONG ProgramFlag() const { return m_nProgram; }
  LONG DefaultContextCommand() const { return m_nDefaultContextCommand; }
  const std::vector<SContextMenuData>& ContextMenus() const { return m_contextMenus; }
  const std::vector<tagErpAcceleratorData>& Shortcuts() const { return m_shortcuts; }

 protected:
  // The host window's IErpFrame (a reference); null when there is no window or it does not answer.
  CComPtr<IErpFrame> HostErpFrame();
  // A message box of the framework at the view (or no window) with style MB_ICONERROR.
  void ShowError(const char* text, const char* detail);
  template <class T>
  [[nodiscard]] HRESULT Item(std::vector<T>& items, LONG index, T** item);
  template <class T>
  [[nodiscard]] HRESULT Count(const std::vector<T>& items, LONG* count);
  [[nodiscard]] HRESULT Text(const CComBSTR& text, BSTR* out);
  [[nodiscard]] HRESULT LoadItems(LONG worek);

  bool m_bDefinitionsLoaded = false;
  HRESULT m_hrDefinitions = S_OK;
  LONG m_nModuleId = 0;
  CComBSTR m_title, m_subtitle, m_extraText;
  LONG m_nColorScheme = 0;
  LONG m_nSelectedFilter = VKT_NO_INT;
  LONG m_nFilterRequired = 0;
  LONG m_nProgram = 0;
  LONG m_nDefaultContextCommand = 0;
  std::vector<tagErpFunctionData> m_functions;
  std::vector<tagErpToolData> m_tools;
  std::vector<tagErpAssocSvcData> m_assocSvcs;
  std::vector<tagErpSvcFilterData> m_filters;
  std::vector<SContextMenuData> m_contextMenus;
  std::vector<tagErpAcceleratorData> m_shortcuts;
};
