// A list service for tests: CComVktService whose view is a split grid view over the test tables
// tst_Pozycja (upper list) and tst_Szczegol (the current row's details), with its class table on the
// test object. It records what reaches it (commands of the list families, context menus, shortcuts,
// filter texts, change notices, activations) and can stand in grids of rows for SQL extensions.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/dialogs/split_view.h"
#include "framework/services/service_object.h"
#include "morfalon/vkt_view.h"
#include "platform/com/comdef.h"
#include "platform/mfc/winuser.h"

namespace esf_test {

inline constexpr CLSID kTestServiceClsid = MakeGuid("5D7E1C52-8A3B-4F60-9E21-0C4B7A6D3F18");

// The test tables and a few rows: three positions, the first two with details.
inline const wchar_t kTestServiceTables[] =
    L"CREATE TABLE tst_Pozycja (tp_Id INTEGER PRIMARY KEY, tp_Nazwa NVARCHAR(100), tp_Kwota INT);"
    L"CREATE TABLE tst_Szczegol (tsz_Id INTEGER PRIMARY KEY, tsz_IdPozycji INT, tsz_Opis NVARCHAR(100));"
    L"INSERT INTO tst_Pozycja (tp_Id, tp_Nazwa, tp_Kwota) VALUES (1, 'Pierwsza', 10), (2, 'Druga', 20), "
    L"(3, 'Trzecia', 30);"
    L"INSERT INTO tst_Szczegol (tsz_Id, tsz_IdPozycji, tsz_Opis) VALUES (1, 1, 'a'), (2, 1, 'b'), (3, 2, 'c');";

// A grid of rows keyed 1..n, each a map of column to value.
class TestGrid : public IServiceGridValues {
 public:
  // Row 0, the starting value, is no row at all, since rows count from 1.
  LONG CurrentRow() override { return current; }
  std::vector<LONG> SelectedRows() override { return selected; }
  // Row n is read from rows[n - 1]. Row 0, a row past the end and a column the row does not have
  // all give E_INVALIDARG and leave the value alone. VariantCopy clears the target first, so the
  // caller must pass an initialised VARIANT, and has to clear the copy later.
  [[nodiscard]] HRESULT GetValue(LONG row, const std::wstring& column, VARIANT* value) override {
    // The test for row < 1 comes first, because a negative number cast to size_t would become a
    // huge one.
    if (row < 1 || size_t(row) > rows.size()) return E_INVALIDARG;
    auto it = rows[size_t(row - 1)].find(column);
    if (it == rows[size_t(row - 1)].end()) return E_INVALIDARG;
    return VariantCopy(value, &it->second);
  }
  std::vector<std::map<std::wstring, _variant_t>> rows;
  LONG current = 0;
  std::vector<LONG> selected;
};

// A filter pane for the view's tests: docked at the top with the height given, with a text and a
// row-information strip that records what the grid listener tells it.
class TestFilterPane : public CWnd, public IVktServiceFilterPane, public IVktGridInfoStrip {
 public:
  // Creates the window on the first call only. While it exists, later calls succeed at once and do
  // not look at the parent they are given.
  BOOL Make(CWnd* parent) {
    return m_hWnd || CreateEx(0, WC_STATIC, "Filtr: wszystkie", WS_CHILD | WS_VISIBLE, 0, 0, 100, height,
                              parent->m_hWnd, nullptr);
  }
  // Answers the layout message that MFC sends to the children of a window. The pane takes a strip
  // off the top of the free rectangle and leaves the rest to the others: with top 0 and height 40
  // it covers 0 to 40, and the free area then starts at 40.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != WM_SIZEPARENT) return CWnd::WindowProc(message, wParam, lParam);
    auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
    // DeferWindowPos may return a different handle, so the result has to be stored back for the
    // next child in the layout.
    layout->hDWP = DeferWindowPos(layout->hDWP, m_hWnd, nullptr, layout->rect.left, layout->rect.top,
                                  layout->rect.right - layout->rect.left, height, SWP_NOZORDER | SWP_NOACTIVATE);
    layout->rect.top += height;
    return 0;
  }
  // The pane is its own information strip, so what the grid listener reports ends up in the fields
  // below.
  IVktGridInfoStrip* GetGridInfoStrip() override { return this; }
  void Relayout() override { ++relayouts; }
  void SetRowCount(int count) override { rowCount = count; }
  void SetCurrentRow(int row) override { currentRow = row; }
  void SetSelectedCount(int count) override { selectedCount = count; }
  void SetSelectAll(bool on) override { selectAll = on ? 1 : 0; }

  // Read when the window is made and again at each layout, so a changed height takes effect with
  // the next layout.
  int height = 40;
  // A value of -1 means that the strip was never told. For this reason selectAll is an int, where
  // 0 and 1 are real answers.
  int rowCount = -1, currentRow = -1, selectedCount = -1, selectAll = -1, relayouts = 0;
};

// The view and the service refer to each other. The view's function bodies stand after TestService
// because they use its members.
class TestService;

// The view keeps little of its own: conditions, menu, items and filter pane come from public
// fields of the service. A test fills these in before the step that reads them, and reads back
// from the service what reached the view.
class TestView : public CVktSplitGridView {
 public:
  TestView(TestService* service, IVktWnd* parent, IVktInstance* instance);

  void GetCaption(CString& text, LONG) override { text = "Lista testowa"; }
  CString GetWhere() override;
  CString GetDetailWhere() override;
  void OnCurrentRowChanged(UINT controlId, LONG rowId) override;
  HMENU GetMenu() override;
  const SVktToolItem* GetToolItems(LONG* count) override;
  const SVktOperationItem* GetOperationItems(LONG* count, LONG* position) override;
  const SVktReportItem* GetReportItems(LONG* count, LONG* position) override;
  CWnd* GetFilterWnd() override;
  [[nodiscard]] BOOL LoadFiltersData(IStream* stream, LONG version) override;
  BOOL SaveFiltersData(IStream* stream) override;
  void OnAddCommand(UINT id) override;
  void OnEditCommand(UINT id) override;
  void OnDeleteCommand(UINT id) override;
  void OnCtrlPCommand(UINT id) override;
  void OnShowCommand(UINT id) override;
  void OnDuplicateCommand(UINT id) override;

  // The settings the view keeps in its configuration: a name filter (empty: none).
  std::string nameFilter;
  // Stays -1 until LoadFiltersData is called, so a test can tell a view that was never asked from
  // one that got version 1.
  LONG loadedVersion = -1;
  // True when a stream was handed over, even if its content was then refused.
  bool loadedSettings = false;
  // No position has the id -1, so the lower list's condition matches nothing until a row becomes
  // current.
  LONG currentId = -1;

 private:
  // A plain pointer without a reference: the service makes the view and has to outlive it.
  TestService* m_pTestService;
};

// The recording overrides note a call first and then run the base class's version, so the real
// behaviour stays under test. ExecuteExtension is different: it only records and answers the
// result that the test has set.
class TestService : public CComVktService {
 public:
  ~TestService() override = default;

  // ---- what the host drives, recorded ---------------------------------------------------------------
  [[nodiscard]] HRESULT ActivateView() override {
    ++activations;
    return CComVktService::ActivateView();
  }
  [[nodiscard]] HRESULT DeactivateView() override {
    ++deactivations;
    return CComVktService::DeactivateView();
  }
  [[nodiscard]] HRESULT Refresh(REFCLSID clsid, tagRefreshType type, VARIANT context) override {
    // The context is passed on but not recorded.
    refreshes.push_back({clsid, type});
    return CComVktService::Refresh(clsid, type, context);
  }
  [[nodiscard]] HRESULT SetActive(LONG on) override {
    active = on;
    return CComVktService::SetActive(on);
  }

  // ---- the service's hooks ------------------------------------------------------------------------------
  CVktServiceView* CreateView() override {
    // Counted before the failure switch, so refused attempts are included.
    ++viewsMade;
    // The host window and the instance are base class members that must be set by the time this
    // runs. A null result plays a view that could not be made.
    return failView ? nullptr : new TestView(this, m_pHostWindow, m_pInstance);
  }
  void GetCLSID(CLSID* clsid) override { *clsid = kTestServiceClsid; }
  void SetRightId(LONG right) { m_nRightId = right; }
  // Lets a test put another object in the host window's place, for example one that lacks an
  // interface the service needs.
  IUnknown* GetHostWindowObject() override {
    return hostWindowObject ? hostWindowObject : CComVktService::GetHostWindowObject();
  }
  bool UsesResourceMenus() override { return resourceMenus; }
  // The menu is copied into plain entries before it is passed on, so the record does not depend on
  // how long the popup lives.
  void ViewAppendContextMenu(LONG subView, HMENU popup, LONG defaultCommand) override {
    ContextMenu menu{subView, defaultCommand, {}};
    Flatten(popup, 0, &menu.entries);
    contextMenus.push_back(menu);
    CComVktService::ViewAppendContextMenu(subView, popup, defaultCommand);
  }
  // Holds the entries of the latest table only, whereas the context menus pile up. The entries are
  // copied, so they can be read without the handle.
  void ViewSetServiceAccelerators(HACCEL table) override {
    accelerators.resize(size_t(CopyAcceleratorTable(table, nullptr, 0)));
    CopyAcceleratorTable(table, accelerators.data(), int(accelerators.size()));
    CComVktService::ViewSetServiceAccelerators(table);
  }
  // The tests of the definitions choose whether Enter edits.
  bool ViewEnterEdits() override { return enterEdits; }
  // Taking a filter off is recorded as well, as an empty text.
  void ViewSetFilterSql(const std::string& sql) override {
    filterSql.push_back(sql);
    CComVktService::ViewSetFilterSql(sql);
  }
  // Steps in only for the update message of commands listed in updateHandlers; other messages go
  // to the base class. Returning TRUE reports the command as having a handler.
  BOOL ViewOnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override {
    auto it = updateHandlers.find(LONG(id));
    if (code != CN_UPDATE_COMMAND_UI || it == updateHandlers.end())
      return CComVktService::ViewOnCmdMsg(id, code, extra, info);
    // 1 enables the command and 0 disables it. With -1 Enable is not called, which plays a handler
    // that leaves the state alone. The cast relies on the code checked above, since extra is a
    // CCmdUI only for that message.
    if (it->second >= 0) static_cast<CCmdUI*>(extra)->Enable(it->second);
    return TRUE;
  }
  void ViewOnObjectChanged(REFCLSID clsid, tagRefreshType type, const VARIANT& context) override {
    objectChanges.push_back(type);
    CComVktService::ViewOnObjectChanged(clsid, type, context);
  }
  // A grid set up by the test takes the place of the real one with the same number. The pointer
  // leads into the map and stays valid while that entry exists, even if others are added.
  IServiceGridValues* GetServiceGrid(LONG gridNo) override {
    auto it = grids.find(gridNo);
    return it == grids.end() ? CComVktService::GetServiceGrid(gridNo) : &it->second;
  }
  [[nodiscard]] HRESULT ExecuteExtension(LONG id) override {
    extensions.push_back(id);
    return extensionResult;
  }
  const SCommandTableEntry* GetCommandTable(LONG* count) override {
    // Static, so the returned pointer stays valid after the call. It is not const because
    // PrepareCommandTable takes it as a table to prepare.
    static SCommandTableEntry table[] = {{0, "Dodaj obiekt", 13312}, {0, "Popraw obiekt", 13328}};
    // The initialiser of a static runs once, so the table is prepared on the first call only. The
    // 2 is given here and again as the count, so a new entry means changing both.
    static const bool prepared = (PrepareCommandTable(table, 2), true);
    (void)prepared;
    *count = 2;
    return table;
  }
  // The downcast holds because CreateView makes no other kind of view. Before Create and after a
  // failed one there may be no view to return.
  TestView* View() const { return static_cast<TestView*>(GetView()); }

  // Level 0 is the popup itself and each submenu adds one. The id is 0 for an entry that opens a
  // submenu.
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
  bool failView = false;
  // Called each time the view is asked for its menu, so it should build a new one on each call.
  // Null means that the view has no menu.
  HMENU (*resourceMenu)() = nullptr;
  // The view gives out a pointer into this vector, and into the next two, so they must not be
  // resized while the service still uses the items.
  std::vector<SVktToolItem> toolItems;
  std::vector<SVktOperationItem> operationItems;
  std::vector<SVktReportItem> reportItems;
  // Shared by the operation items and the report items.
  LONG itemsPosition = 0;
  std::map<LONG, int> updateHandlers;  // command -> Enable argument (-1: the handler does not call it)
  std::map<LONG, TestGrid> grids;
  // Extensions fail unless a test sets another result.
  HRESULT extensionResult = E_FAIL;
  std::string where;                     // the upper list's WHERE
  TestFilterPane* filterPane = nullptr;  // given to the view as its filter pane
  bool oneGrid = false;                  // the view has no lower list

  std::vector<ContextMenu> contextMenus;
  std::vector<ACCEL> accelerators;
  std::vector<std::string> filterSql;
  std::vector<LONG> commands;  // list-family commands that reached the view
  std::vector<tagRefreshType> objectChanges;
  std::vector<RefreshCall> refreshes;
  std::vector<LONG> extensions;
  // Rows of both lists are noted here, which is why the container id is kept with each.
  std::vector<std::pair<UINT, LONG>> currentRows;  // (container id, row id) the view was told of
  LONG active = 1;
  int activations = 0, deactivations = 0, viewsMade = 0;

 private:
  // Walks the menu depth first, so an entry comes directly before the entries of its submenu and
  // the levels are enough to rebuild the tree.
  static void Flatten(HMENU menu, int level, std::vector<MenuEntry>* out) {
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      // Zeroed for each item, so a separator, which has no text, gives an empty string.
      char text[257] = {};
      GetMenuString(menu, UINT(i), text, 256, MF_BYPOSITION);
      const UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION);
      HMENU sub = GetSubMenu(menu, i);
      // GetMenuItemID would return -1 for an item with a submenu, and 0 is recorded in its place.
      out->push_back({level, sub ? 0 : GetMenuItemID(menu, i), text, (state & MF_SEPARATOR) != 0});
      if (sub) Flatten(sub, level + 1, out);
    }
  }
};

// ---- the test view ----------------------------------------------------------------------------------------

inline const CPelColInfo kTestUpperCols[] = {
    {"tp_Id", nullptr, 0, PCI_KEY, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {"tp_Nazwa", "Nazwa", 120, 0, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {"tp_Kwota", "Kwota", 80, PCI_RIGHT, nullptr, nullptr, 0, nullptr, 0, nullptr},
};
inline const CPelTableInfo kTestUpperTables[] = {{"Pozycje", "tst_Pozycja", "tp_Id", nullptr}};
inline const CPelListInfo kTestUpperList = {"TestPozycje", "Pozycje"};
// The list leaves out tsz_IdPozycji, although the detail condition filters on that column.
inline const CPelColInfo kTestLowerCols[] = {
    {"tsz_Id", nullptr, 0, PCI_KEY, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {"tsz_Opis", "Opis", 120, 0, nullptr, nullptr, 0, nullptr, 0, nullptr},
};
inline const CPelTableInfo kTestLowerTables[] = {{"Szczegoly", "tst_Szczegol", "tsz_Id", nullptr}};
inline const CPelListInfo kTestLowerList = {"TestSzczegoly", "Szczegóły"};

// Both lists are set up here, before any window exists. The section name is the one found in the
// stored configuration row. The column counts 3 and 2 are written by hand and must match the
// arrays above.
inline TestView::TestView(TestService* service, IVktWnd* parent, IVktInstance* instance)
    : CVktSplitGridView(service, parent, instance), m_pTestService(service) {
  m_strCfgSection = "TestowaLista";
  // Read only at construction, so a test must set oneGrid before it calls Create.
  if (service->oneGrid) m_bHasSecondGrid = 0;
  m_upper.SetConfig(&kTestUpperList, kTestUpperCols, 3, kTestUpperTables, 1, instance, "TestPozycje");
  m_lower.SetConfig(&kTestLowerList, kTestLowerCols, 2, kTestLowerTables, 1, instance, "TestSzczegoly");
}

inline CString TestView::GetWhere() { return m_pTestService->where; }
// With row 2 current this gives "tsz_IdPozycji = 2", which selects the single detail 'c'.
inline CString TestView::GetDetailWhere() { return "tsz_IdPozycji = " + std::to_string(currentId); }

inline void TestView::OnCurrentRowChanged(UINT controlId, LONG rowId) {
  m_pTestService->currentRows.push_back({controlId, rowId});
  // Only the upper list drives the details. A row change in the lower one is recorded and ends
  // here, so it cannot make that list refresh itself.
  if (controlId != VKT_ID_MAIN_PANE) return;
  currentId = rowId;
  // The condition has to be in place before the refresh that uses it. If row 1 becomes current,
  // the lower list then shows 'a' and 'b'.
  m_lower.SetUserWhere(GetDetailWhere());
  // The lower list may have no window, as in a view with one grid; then only the condition is
  // stored.
  if (m_lower.m_hWnd) m_lower.Refresh();
}

inline HMENU TestView::GetMenu() { return m_pTestService->resourceMenu ? m_pTestService->resourceMenu() : nullptr; }

inline const SVktToolItem* TestView::GetToolItems(LONG* count) {
  *count = LONG(m_pTestService->toolItems.size());
  // When the vector is empty the count is 0 and the pointer must not be read.
  return m_pTestService->toolItems.data();
}

inline const SVktOperationItem* TestView::GetOperationItems(LONG* count, LONG* position) {
  *count = LONG(m_pTestService->operationItems.size());
  *position = m_pTestService->itemsPosition;
  return m_pTestService->operationItems.data();
}

inline const SVktReportItem* TestView::GetReportItems(LONG* count, LONG* position) {
  *count = LONG(m_pTestService->reportItems.size());
  *position = m_pTestService->itemsPosition;
  return m_pTestService->reportItems.data();
}

// Creates the pane's window under this view when first asked. If there is no pane, or its window
// cannot be made, the view goes on without one.
inline CWnd* TestView::GetFilterWnd() {
  TestFilterPane* pane = m_pTestService->filterPane;
  return pane && pane->Make(this) ? pane : nullptr;
}

// The settings: a 4-byte length and the name filter's bytes; anything else is refused.
inline BOOL TestView::LoadFiltersData(IStream* stream, LONG version) {
  CComPtr<IStream> held;
  // Attach takes over the caller's reference without adding another, so each return below releases
  // the stream. A caller must not release it again.
  held.Attach(stream);
  loadedVersion = version;
  loadedSettings = stream != nullptr;
  // Cleared before anything is read, so refused data leaves the default and not an older value.
  nameFilter.clear();
  // No stream means that nothing was stored yet, which is a valid start with the defaults.
  if (!stream) return TRUE;
  LONG length = 0;
  ULONG read = 0;
  // A short read can still return a success code, so the byte count is checked too. The range test
  // comes before the string is allocated: a damaged length such as 10000 or a negative one ends
  // here.
  if (FAILED(stream->Read(&length, sizeof length, &read)) || read != sizeof length || length < 0 || length > 1000)
    return FALSE;
  std::string text(size_t(length), '\0');
  // An empty name has no bytes to read. The text goes into a local string first, so a read that
  // breaks off changes nothing in the view.
  if (length && (FAILED(stream->Read(text.data(), ULONG(length), &read)) || read != ULONG(length))) return FALSE;
  nameFilter = text;
  return TRUE;
}

inline BOOL TestView::SaveFiltersData(IStream* stream) {
  CComPtr<IStream> held;
  // As in loading, the stream's reference is taken over and released on return.
  held.Attach(stream);
  // The length is written first so that loading knows how many bytes follow. "Dru" takes 4 + 3 = 7
  // bytes, and with the 4-byte version in front the stored row has 11.
  const LONG length = LONG(nameFilter.size());
  EXPECT_EQ(S_OK, stream->Write(&length, sizeof length, nullptr));
  EXPECT_EQ(S_OK, stream->Write(nameFilter.data(), ULONG(length), nullptr));
  return TRUE;
}

// This and the command handlers below record the id before the base class acts on it, so a command
// counts as having reached the view whatever comes of it.
inline void TestView::OnAddCommand(UINT id) {
  m_pTestService->commands.push_back(LONG(id));
  CVktSplitGridView::OnAddCommand(id);
}
inline void TestView::OnEditCommand(UINT id) {
  m_pTestService->commands.push_back(LONG(id));
  CVktSplitGridView::OnEditCommand(id);
}
inline void TestView::OnDeleteCommand(UINT id) {
  m_pTestService->commands.push_back(LONG(id));
  CVktSplitGridView::OnDeleteCommand(id);
}
inline void TestView::OnCtrlPCommand(UINT id) {
  m_pTestService->commands.push_back(LONG(id));
  CVktSplitGridView::OnCtrlPCommand(id);
}
inline void TestView::OnShowCommand(UINT id) {
  m_pTestService->commands.push_back(LONG(id));
  CVktSplitGridView::OnShowCommand(id);
}
inline void TestView::OnDuplicateCommand(UINT id) {
  m_pTestService->commands.push_back(LONG(id));
  CVktSplitGridView::OnDuplicateCommand(id);
}

}  // namespace esf_test
