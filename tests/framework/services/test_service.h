// A list service for tests: CComVktService with the host-facing interfaces a frame drives (IVktService,
// IVktServiceView, IVktRefresh) kept to what the tests look at, a view window that records what the
// service hands it (context menus, shortcuts, filter text, commands, refreshes), handlers for a few
// commands, a table of named commands and grids of rows for SQL extensions.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/module/vkt_service.h"
#include "morfalon/vkt_view.h"
#include "platform/com/comdef.h"
#include "platform/mfc/winuser.h"

namespace esf_test {

inline constexpr CLSID kTestServiceClsid = MakeGuid("5D7E1C52-8A3B-4F60-9E21-0C4B7A6D3F18");

// A grid of rows keyed 1..n, each a map of column to value.
class TestGrid : public IServiceGridValues {
 public:
  LONG CurrentRow() override { return current; }
  std::vector<LONG> SelectedRows() override { return selected; }
  HRESULT GetValue(LONG row, const std::wstring& column, VARIANT* value) override {
    if (row < 1 || size_t(row) > rows.size()) return E_INVALIDARG;
    auto it = rows[size_t(row - 1)].find(column);
    if (it == rows[size_t(row - 1)].end()) return E_INVALIDARG;
    return VariantCopy(value, &it->second);
  }
  std::vector<std::map<std::wstring, _variant_t>> rows;
  LONG current = 0;
  std::vector<LONG> selected;
};

class TestService : public CComVktService, public IVktService, public IVktServiceView, public IVktRefresh {
 public:
  BEGIN_COM_MAP(TestService)
  COM_INTERFACE_ENTRY(IVktRefresh)
  COM_INTERFACE_ENTRY(IVktService)
  COM_INTERFACE_ENTRY(IVktServiceView)
  COM_INTERFACE_ENTRY(IVktWnd)
  COM_INTERFACE_ENTRY(IOleWindow)
  COM_INTERFACE_ENTRY_CHAIN(CComVktService)
  END_COM_MAP()

  ~TestService() override {
    if (view_) DestroyWindow(view_);
  }

  // ---- IVktService --------------------------------------------------------------------------------
  HRESULT Init(IVktDataFactory* factory, VARIANT context) override {
    if (!factory) return E_INVALIDARG;
    factory_ = factory;
    context_ = context;
    return S_OK;
  }
  HRESULT IsSameService(REFCLSID clsid, VARIANT context) override {
    return clsid == kTestServiceClsid && _variant_t(context) == context_ ? S_OK : S_FALSE;
  }
  HRESULT GetAutomationObject(IUnknown** object) override {
    *object = nullptr;
    return S_FALSE;
  }
  HRESULT GetServiceFlags(LONG* flags) override {
    *flags = ProgramFlag();
    return S_OK;
  }
  HRESULT Reserved(LONG) override { return S_OK; }

  // ---- IVktServiceView ----------------------------------------------------------------------------
  HRESULT GetWindow(HWND* window) override {
    *window = view_;
    return S_OK;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT Create(IVktWnd* hostWindow, IVktInstance* instance) override {
    if (!hostWindow || !instance) return E_INVALIDARG;
    hostWindow_ = hostWindow;
    instance_ = instance;
    HWND parent = nullptr;
    hostWindow->GetWindow(&parent);
    view_ = CreateWindowEx(0, WC_STATIC, "", WS_CHILD, 0, 0, 400, 400, parent, HMENU(0xE900), nullptr, nullptr);
    return view_ ? S_OK : E_FAIL;
  }
  HRESULT Destroy() override {
    if (!view_) return E_INVALIDARG;
    DestroyWindow(view_);
    view_ = nullptr;
    hostWindow_.Release();
    instance_.Release();
    factory_.Release();
    ++destroyed;
    return S_OK;
  }
  HRESULT AddItem(REFCLSID, VARIANT) override { return E_NOTIMPL; }
  HRESULT AddDefault() override { return S_OK; }
  HRESULT OnCmd(UINT id, LONG) override {
    if (!view_) return E_INVALIDARG;
    commands.push_back(LONG(id));
    return S_OK;
  }
  HRESULT OnUpdateCmdUI(UINT id, IVktCmdUI* state) override {
    if (!state || !view_) return E_INVALIDARG;
    auto it = enabledCommands.find(LONG(id));
    if (it == enabledCommands.end()) return S_FALSE;
    state->Enable(it->second ? 1 : 0);
    return S_OK;
  }
  HRESULT ActivateView() override {
    if (!view_) return E_INVALIDARG;
    ++activations;
    // The definitions are read while the view exists, as a host frame asks for them.
    EnsureDefinitions();
    return S_OK;
  }
  HRESULT DeactivateView() override {
    ++deactivations;
    return view_ ? S_OK : E_INVALIDARG;
  }
  HRESULT CanDeactivate() override { return S_OK; }
  HRESULT PreTranslateMessage(MSG*) override { return S_FALSE; }
  HRESULT OnWndMsg(UINT, WPARAM, LPARAM, LRESULT*) override { return S_FALSE; }
  HRESULT GetSelectedItem(LONG, LONG*, LONG*) override { return E_NOTIMPL; }
  HRESULT CreateOnDialogCtrl(IVktWnd*, IVktInstance*, UINT) override { return E_NOTIMPL; }

  // ---- IVktRefresh -------------------------------------------------------------------------------
  HRESULT Refresh(REFCLSID clsid, tagRefreshType type, VARIANT) override {
    refreshes.push_back({clsid, type});
    return S_OK;
  }
  HRESULT SetActive(LONG on) override {
    active = on;
    return S_OK;
  }

  // ---- what the service and its view answer ------------------------------------------------------
  _ConnectionPtr GetConnection() override { return Connection(false); }
  _ConnectionPtr GetSecondConnection() override { return Connection(true); }
  IUnknown* GetHostWindowObject() override { return hostWindowObject ? hostWindowObject : hostWindow_.p; }
  IVktInstance* GetHostInstance() override { return instance_; }
  HWND GetViewWindow() override { return view_; }
  HMENU GetMenuForDefinitions() override { return resourceMenu ? resourceMenu() : nullptr; }
  const SVktToolItem* GetViewToolItems(LONG* count) override {
    *count = LONG(toolItems.size());
    return toolItems.data();
  }
  std::string GetViewCaption(LONG) override { return "Lista testowa"; }
  bool UsesResourceMenus() override { return resourceMenus; }
  void ViewAppendContextMenu(LONG subView, HMENU popup, LONG defaultCommand) override {
    ContextMenu menu{subView, defaultCommand, {}};
    Flatten(popup, 0, &menu.entries);
    contextMenus.push_back(menu);
  }
  void ViewSetServiceAccelerators(HACCEL table) override {
    accelerators.resize(size_t(CopyAcceleratorTable(table, nullptr, 0)));
    CopyAcceleratorTable(table, accelerators.data(), int(accelerators.size()));
    DestroyAcceleratorTable(table);
  }
  bool ViewEnterEdits() override { return enterEdits; }
  void ViewSetFilterSql(const std::string& sql) override { filterSql.push_back(sql); }
  BOOL ViewOnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO*) override {
    if (code != CN_UPDATE_COMMAND_UI) return FALSE;
    auto it = updateHandlers.find(LONG(id));
    if (it == updateHandlers.end()) return FALSE;
    if (it->second >= 0) static_cast<CCmdUI*>(extra)->Enable(it->second);
    return TRUE;
  }
  void ViewSendCommand(UINT id) override { commands.push_back(LONG(id)); }
  void ViewOnObjectChanged(REFCLSID, tagRefreshType type, const VARIANT&) override { objectChanges.push_back(type); }
  IServiceGridValues* GetServiceGrid(LONG gridNo) override {
    auto it = grids.find(gridNo);
    return it == grids.end() ? nullptr : &it->second;
  }
  HRESULT ExecuteExtension(LONG id) override {
    extensions.push_back(id);
    return extensionResult;
  }
  const SCommandTableEntry* GetCommandTable(LONG* count) override {
    static SCommandTableEntry table[] = {{0, "Dodaj obiekt", 13312}, {0, "Popraw obiekt", 13328}};
    static const bool prepared = (PrepareCommandTable(table, 2), true);
    (void)prepared;
    *count = 2;
    return table;
  }

  // A view created without a host frame: for tests that drive the definitions directly.
  void MakeView(IVktDataFactory* factory, IVktInstance* instance) {
    factory_ = factory;
    instance_ = instance;
    view_ = CreateWindowEx(0, WC_STATIC, "", WS_POPUP, 0, 0, 400, 400, nullptr, nullptr, nullptr, nullptr);
  }

  struct MenuEntry {
    int level;
    UINT id;
    std::string text;
    bool separator;
  };
  struct ContextMenu {
    LONG subView;
    LONG defaultCommand;
    std::vector<MenuEntry> entries;
  };
  struct RefreshCall {
    CLSID clsid;
    tagRefreshType type;
  };

  IUnknown* hostWindowObject = nullptr;  // in place of the host window given to Create
  bool enterEdits = false;
  bool resourceMenus = false;
  HMENU (*resourceMenu)() = nullptr;
  std::vector<SVktToolItem> toolItems;
  std::map<LONG, int> updateHandlers;    // command -> Enable argument (-1: the handler does not call it)
  std::map<LONG, bool> enabledCommands;  // what OnUpdateCmdUI answers the host
  std::map<LONG, TestGrid> grids;
  HRESULT extensionResult = E_FAIL;

  std::vector<ContextMenu> contextMenus;
  std::vector<ACCEL> accelerators;
  std::vector<std::string> filterSql;
  std::vector<LONG> commands;
  std::vector<tagRefreshType> objectChanges;
  std::vector<RefreshCall> refreshes;
  std::vector<LONG> extensions;
  LONG active = 1;
  int activations = 0, deactivations = 0, destroyed = 0;

 private:
  _ConnectionPtr Connection(bool second) {
    if (!factory_) return nullptr;
    CComPtr<IUnknown> unknown;
    if (FAILED(second ? factory_->GetSecondConnection(&unknown.p) : factory_->GetConnection(&unknown.p)))
      return nullptr;
    _ConnectionPtr connection;
    unknown->QueryInterface(IID__Connection, reinterpret_cast<void**>(&connection));
    return connection;
  }
  static void Flatten(HMENU menu, int level, std::vector<MenuEntry>* out) {
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      char text[257] = {};
      GetMenuString(menu, UINT(i), text, 256, MF_BYPOSITION);
      const UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION);
      HMENU sub = GetSubMenu(menu, i);
      out->push_back({level, sub ? 0 : GetMenuItemID(menu, i), text, (state & MF_SEPARATOR) != 0});
      if (sub) Flatten(sub, level + 1, out);
    }
  }

  CComPtr<IVktDataFactory> factory_;
  CComPtr<IVktWnd> hostWindow_;
  CComPtr<IVktInstance> instance_;
  HWND view_ = nullptr;
  _variant_t context_;
};

}  // namespace esf_test
