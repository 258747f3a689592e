// The host's frame: the window that holds the services' views. It opens a service by class (creating
// it, giving it the host's data factory, its module id from ui_Modul, its view window and the refresh
// notices), keeps one service active, takes what the active service puts into the frame (its menu,
// tool items and pane items, or, through IErpFrame, the menus, toolbar, filters and associated modules
// read from its IErpService) and routes commands into it. It is the application's main window: a command
// sent there (a title pane's link, a context menu's item) reaches the active service. Everything it shows
// can be read back.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/host_instance.h"
#include "morfalon/erp_interfaces.h"
#include "morfalon/vkt_view.h"

namespace esf::host {

// One entry of the menu a service gave the frame (AddMenu), flattened: level 0 for the menu's own items.
struct FrameMenuEntry {
  int level = 0;
  UINT id = 0;
  std::string text;
  bool separator = false;
  bool popup = false;
};

struct FrameToolEntry {
  LONG id = 0;
  std::string text;
  LONG style = 0;
  bool dropDown = false;
};

struct FramePaneEntry {
  LONG id = 0;
  std::string text;
  LONG style = 0;
};

// One operation of the service's definitions as the frame shows it: a menu or toolbar item, a filter or
// an associated module.
struct FrameOperation {
  LONG type = 0;
  LONG id = 0;
  std::wstring strId;
  std::wstring caption;
  std::wstring param;
  LONG parent = 0;
  LONG style = 0;
};

struct FrameFilter {
  LONG id = 0;
  std::wstring name;
  std::wstring sql;
};

class HostFrame final : public IVktWnd, public IVktFrame, public IErpFrame {
 public:
  // erpFrame: the frame builds the services' menus itself from IErpService (and answers IErpFrame);
  // otherwise services put their own menu and tool items into it. host must outlive the frame.
  [[nodiscard]] static HRESULT Create(HostInstance* host, bool erpFrame, std::unique_ptr<HostFrame>* out);
  // Closes every open service.
  ~HostFrame();
  HostFrame(const HostFrame&) = delete;
  HostFrame& operator=(const HostFrame&) = delete;

  // ---- IUnknown: lives as long as its owner -----------------------------------------------------
  [[nodiscard]] HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override { return --refs_; }

  // ---- IOleWindow ------------------------------------------------------------------------------
  [[nodiscard]] HRESULT GetWindow(HWND* window) override;
  [[nodiscard]] HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // ---- IVktFrame -------------------------------------------------------------------------------
  [[nodiscard]] HRESULT AddMenu(HMENU menu) override;
  [[nodiscard]] HRESULT AddToolItem(LONG id, void* bitmap, HMENU dropDown, BSTR text, LONG style) override;
  [[nodiscard]] HRESULT AddPaneItem(LONG id, BSTR text, LONG style) override;
  // Activates the open service of that class and context, or opens one.
  [[nodiscard]] HRESULT ActivateServiceCLSID(REFCLSID clsid, VARIANT context) override;
  [[nodiscard]] HRESULT GetActiveService(IUnknown** view) override;

  // ---- IErpFrame -------------------------------------------------------------------------------
  // The host keeps the modules' own colour schemes.
  [[nodiscard]] HRESULT GetSchemeOverride(IUnknown** override) override;
  // The host runs no operations of its own: every type reaching it is refused with E_NOTIMPL.
  [[nodiscard]] HRESULT ExecuteOperation(LONG type, LONG id, BSTR name, BSTR param) override;

  // ---- the host's side -------------------------------------------------------------------------
  // A command of the host's menus, toolbar or keyboard for the active service; S_FALSE when it does not
  // handle it, E_FAIL without an active service. The help item (ID_HELP) asks the service's window for help.
  [[nodiscard]] HRESULT RunCommand(UINT id);
  // Whether the active service enables the command (handled false: nobody answered).
  [[nodiscard]] HRESULT CommandState(UINT id, bool* enabled, bool* handled);
  // Runs an operation of the active service's definitions (menu or toolbar) through its IErpService.
  [[nodiscard]] HRESULT RunOperation(const FrameOperation& operation);
  // The predefined filter the active service lists its rows through (0: none; an id of Filters()), and
  // the choice of one (0 clears it), through its IErpService.
  [[nodiscard]] HRESULT SelectedFilter(LONG* id);
  [[nodiscard]] HRESULT SelectFilter(LONG id);
  // Closes the service (deactivates and destroys its view, stops its refresh notices).
  void CloseService(IUnknown* service);
  void CloseAll();

  IUnknown* ActiveService() const { return active_; }
  size_t ServiceCount() const { return open_.size(); }
  // What the active service put into the frame.
  const std::vector<FrameMenuEntry>& Menu() const { return menu_; }
  const std::vector<FrameToolEntry>& Tools() const { return tools_; }
  const std::vector<FramePaneEntry>& Panes() const { return panes_; }
  const std::vector<FrameOperation>& MenuOperations() const { return erpMenu_; }
  const std::vector<FrameOperation>& ToolOperations() const { return erpTools_; }
  const std::vector<FrameFilter>& Filters() const { return erpFilters_; }
  const std::vector<FrameOperation>& AssociatedModules() const { return erpAssoc_; }
  const std::wstring& Title() const { return title_; }

 private:
  struct OpenService {
    CComPtr<IUnknown> unknown;
    CComPtr<IVktService> service;
    CComPtr<IVktServiceView> view;
    CComPtr<IVktRefresh> refresh;
  };

  class Window;

  HostFrame(HostInstance* host, bool erpFrame);
  // A command sent to the frame's window, as the frame of the host the module is written for routes it:
  // one the active service disables is swallowed; true when someone took it.
  bool RouteCommand(UINT id);
  [[nodiscard]] HRESULT Open(REFCLSID clsid, VARIANT context, OpenService* out);
  [[nodiscard]] HRESULT Activate(OpenService& service);
  void ShowView(OpenService& service, bool show);
  void ClearShown();
  void ReadDefinitions(IErpService* service);
  // The module row of a service class: S_OK with its id, S_FALSE without one (0), or the failure to read it.
  [[nodiscard]] HRESULT ModuleOfClass(REFCLSID clsid, LONG* module);

  HostInstance* host_;
  bool erpFrame_;
  std::unique_ptr<Window> wnd_;
  HWND window_ = nullptr;
  ULONG refs_ = 1;
  std::vector<OpenService> open_;
  IUnknown* active_ = nullptr;
  std::vector<FrameMenuEntry> menu_;
  std::vector<FrameToolEntry> tools_;
  std::vector<FramePaneEntry> panes_;
  std::vector<FrameOperation> erpMenu_, erpTools_, erpAssoc_;
  std::vector<FrameFilter> erpFilters_;
  std::wstring title_;
};

}  // namespace esf::host
