// The framework's grid containers and grids: the query a list runs, the columns its descriptors give,
// rows by key, row notices, events to observers and to the parent window, editing through an edit
// container, and the selected-row enumerator, the grid lock and the recordset bookmark.
#include "morfalon/grid_cnt.h"

#include <algorithm>

#include "morfalon/vkt_interfaces.h"
#include "platform/grid/gxui.h"
#include "platform/mfc/mfc.h"
#include "platform/mfc/ui_actions.h"
#include "tests/com_fake.h"
#include "tests/platform/ado/fixture.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// front() needs a cell in each row, so this suits grids with at least one visible column.
std::vector<std::string> Column0(const Rows& rows) {
  std::vector<std::string> out;
  for (auto& r : rows) out.push_back(r.front());
  return out;
}

// A host instance whose data factory hands out one connection for reading.
class FakeHost : public esf_test::ComFake<IVktInstance, IVktDataFactory> {
 public:
  // The pointer is kept without a reference of its own, so the fixture's connection has to outlive
  // the calls made through this host.
  explicit FakeHost(_Connection* c) : conn(c) {}
  [[nodiscard]] HRESULT RightCheck(LONG, BSTR*) override { return S_OK; }
  [[nodiscard]] HRESULT RefreshAllServices(REFCLSID, tagRefreshType, VARIANT) override { return S_OK; }
  [[nodiscard]] HRESULT GetParam(LONG, IUnknown**) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT GetParamFromDb(LONG, IUnknown**) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT GetParamFromDbEx(LONG, VARIANT, VARIANT, IUnknown**) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ShowInfoTip(BSTR, BSTR, HWND) override { return S_OK; }
  [[nodiscard]] HRESULT ShowInfoTipEx(BSTR, BSTR, BSTR, HWND) override { return S_OK; }
  [[nodiscard]] HRESULT SetLastTriggerError(BSTR) override { return S_OK; }
  [[nodiscard]] HRESULT RightShowTip(LONG, HWND) override { return S_OK; }
  [[nodiscard]] HRESULT GetConfigNode(BSTR, IXMLDOMNode**) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT IsServiceBanned(BSTR) override { return S_FALSE; }
  [[nodiscard]] HRESULT ShowInfoObject(VARIANT, VARIANT, LONG) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT New(IVktDataSetup*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT Load(IVktDataSetup*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT SaveNew(IVktDataSetup*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT SaveEdited(IVktDataSetup*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT Delete(IVktDataSetup*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT NotifyRollback(IVktDataSetup*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT OpenRecordset(IVktDataSetup*, LONG) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT GetConnection(IUnknown** c) override { return GetReadConnection(c); }
  [[nodiscard]] HRESULT GetSecondConnection(IUnknown** c) override { return GetReadConnection(c); }
  [[nodiscard]] HRESULT GetConnectionEx(LONG, IUnknown** c) override { return GetReadConnection(c); }
  // The other three connection getters end here, so a container gets the test's connection
  // whichever one it asks for.
  [[nodiscard]] HRESULT GetReadConnection(IUnknown** c) override {
    *c = conn;
    // The caller releases what it is handed; without this AddRef each request would take one
    // reference away from the fixture.
    conn->AddRef();
    return S_OK;
  }
  _Connection* conn;
};

// The window that holds the containers: it keeps the current-row notices.
class Holder : public CWnd {
 public:
  std::vector<std::pair<WPARAM, LPARAM>> notices;
  LRESULT OnCurRow(WPARAM w, LPARAM l) {
    notices.emplace_back(w, l);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
// The map routes the container's message to OnCurRow. Without the entry notices would stay empty
// and the tests of moves would fail.
BEGIN_MESSAGE_MAP(Holder, CWnd)
ON_MESSAGE(VKT_WM_CURROWCHANGED, &Holder::OnCurRow)
END_MESSAGE_MAP()

class Events : public CGridEvents {
 public:
  // Each event becomes a short text in log, so a test can compare both which events came and in
  // what order.
  void OnGridRefreshed() override { log.push_back("refreshed"); }
  void OnSelCountChanged(ROWCOL n) override { log.push_back("selected " + std::to_string(n)); }
  void OnCurRowChanged(ROWCOL row) override { log.push_back("row " + std::to_string(row)); }
  void OnSortChanged() override { log.push_back("sorted"); }
  void OnGridSetup() override { log.push_back("setup"); }
  std::vector<std::string> log;
};

// A helper that adds the view's own condition, as a split view's does.
class ViewFilter : public CListCntFilterHelper {
 public:
  // The user's condition comes in and the whole combined condition goes out: "doc_Status = 1"
  // becomes "(doc_Status = 1) AND (doc_Kwota > 0)". The brackets keep an OR in the user's part
  // from escaping the view's condition.
  void GetFilter(CString& result, void*, const CString& userWhere) override {
    result = userWhere.IsEmpty() ? CString("doc_Kwota > 0") : "(" + userWhere + ") AND (doc_Kwota > 0)";
  }
};

// The key has no caption and is selected without being shown. The status texts are picked by value
// from the lines of the list: 0 is nowy, 1 zatwierdzony, 2 wysłany. The seventh value of wys_Stan,
// 1, matches the position of wys in kTables.
const CPelColInfo kCols[] = {
    {"doc_Id", nullptr, 0, PCI_KEY, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {"doc_Numer", "Numer", 80, 0, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {"doc_Data", "Data", 60, 0, szFormatDateLongYear, nullptr, 0, nullptr, 0, nullptr},
    {"doc_Status", "Status", 15, PCI_ICON, nullptr, "nowy\nzatwierdzony\nwysłany", 0, "S", 46,
     "cx=15\ncy=15\nval=0\n1"},
    {"CASE WHEN doc_Kwota > 100 THEN 1 ELSE 0 END AS Duzy", "Duży", 15, PCI_CHECK, szFormatBoolTrueFalse, nullptr, 0,
     nullptr, 0, nullptr},
    {"wys_Stan", "Wysyłka", 40, 0, nullptr, nullptr, 1, nullptr, 0, nullptr},
};
// The first table is the one selected from; the second is joined by its last name to the first
// one's key, giving LEFT JOIN wys ON wys.wys_IdDok = dok.doc_Id.
const CPelTableInfo kTables[] = {
    {"Dokumenty", "dok", "doc_Id", nullptr},
    {"Wysylki", "wys", "wys_Id", "wys_IdDok"},
};
const CPelListInfo kList = {"Dokumenty", "Dokumenty sprzedaży"};

// Each test gets fresh tables, a host over the open connection, and a holder window with a
// placeholder control. The containers are locals of the test bodies, so they are gone before
// TearDown runs.
class GridCntTest : public AdoTest {
 protected:
  void SetUp() override {
    // The base class goes first, since the statements and the host below need its connection.
    AdoTest::SetUp();
    Exec(
        L"CREATE TABLE dok (doc_Id INT PRIMARY KEY, doc_Numer NVARCHAR(20), doc_Data DATETIME, doc_Status INT, "
        L"doc_Kwota MONEY)");
    Exec(L"CREATE TABLE wys (wys_Id INT PRIMARY KEY, wys_IdDok INT, wys_Stan NVARCHAR(20))");
    // The amounts fall on both sides of the limits used later (0 and 100), and document 4 has no
    // date and no status, to show how NULL is displayed and summed.
    Exec(
        L"INSERT INTO dok VALUES (1, 'FV/1', '2019-03-01 00:00:00', 0, 50), (2, 'FV/2', '2019-03-02 00:00:00', 1, "
        L"150), "
        L"(3, 'FV/3', '2019-03-03 00:00:00', 2, 0), (4, 'FV/4', NULL, NULL, 300)");
    // Document 2 alone has a shipment, so the other rows show that the join keeps documents
    // without one.
    Exec(L"INSERT INTO wys VALUES (1, 2, 'wysłana')");
    host = std::make_unique<FakeHost>(conn_.GetInterfacePtr());
    ASSERT_TRUE(holder.CreateEx(0, WC_DIALOG, "", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400, nullptr, nullptr));
    // Init takes this control's place, so a second container in the same test needs a placeholder
    // of its own.
    placeholder = ::CreateWindowEx(0, WC_STATIC, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 400, 300,
                                   holder.m_hWnd, reinterpret_cast<HMENU>(700), nullptr, nullptr);
  }
  void TearDown() override {
    holder.DestroyWindow();
    AdoTest::TearDown();
  }
  // Call this before Init or Create, which read the rows with the tables, columns and host given
  // here.
  void Configure(CBaseCnt& cnt) {
    cnt.SetConfig(&kList, kCols, int(std::size(kCols)), kTables, int(std::size(kTables)), host.get(), "Dok.Lista");
  }
  Rows Shown(CWnd& cnt) { return UiDescribe(cnt.m_hWnd).rows; }
  // The list of documents on the placeholder, its events heard by events.
  void OpenList(CListCnt& cnt, Events& events) {
    // The observer is attached before Init so that the events of the first load are heard too.
    Configure(cnt);
    cnt.AttachObserver(&events);
    ASSERT_TRUE(cnt.Init(placeholder));
  }

  std::unique_ptr<FakeHost> host;
  Holder holder;
  HWND placeholder = nullptr;
};

// No window is created here: the query can be built from the configuration alone. The helper's
// result is bracketed as one condition, the active filter is added with AND as another, and the
// sort comes last.
TEST_F(GridCntTest, TheQueryOfAList) {
  CListCntEx cnt;
  Configure(cnt);
  const std::string select =
      "SELECT doc_Id, doc_Numer, doc_Data, doc_Status, CASE WHEN doc_Kwota > 100 THEN 1 ELSE 0 END AS Duzy, wys_Stan "
      "FROM dok LEFT JOIN wys ON wys.wys_IdDok = dok.doc_Id";
  ViewFilter view;
  struct Case {
    const char* userWhere;
    bool helper;
    const char* activeFilter;
    const char* sort;
    std::string want;
  } cases[] = {
      {"", false, "", "", select},
      {"doc_Status = 1", false, "", "", select + " WHERE (doc_Status = 1)"},
      {"", true, "", "", select + " WHERE (doc_Kwota > 0)"},
      {"doc_Status = 1", true, "doc_Numer LIKE 'FV%'", "doc_Data",
       select + " WHERE ((doc_Status = 1) AND (doc_Kwota > 0)) AND (doc_Numer LIKE 'FV%') ORDER BY doc_Data"},
      {"", false, "doc_Kwota < 10", "", select + " WHERE (doc_Kwota < 10)"},
  };
  for (const Case& c : cases) {
    // One container serves the whole table, so each case sets all four inputs, blank ones
    // included; otherwise a filter would leak into the next case.
    cnt.SetUserWhere(c.userWhere);
    cnt.SetFilterHelper(c.helper ? &view : nullptr);
    cnt.SetActiveFilterSql(c.activeFilter);
    cnt.SetSortField(c.sort);
    EXPECT_EQ(std::string(cnt.BuildQuery()), c.want) << c.userWhere << " / " << c.activeFilter;
  }
  // A recordset in memory runs no query.
  cnt.SetMainRecordset(Query(L"SELECT * FROM dok"));
  EXPECT_EQ(std::string(cnt.BuildQuery()), "");
}

TEST_F(GridCntTest, AListShowsItsDescribedColumnsAndFollowsItsCurrentRow) {
  CListCnt cnt;
  Events events;
  OpenList(cnt, events);
  // The container took the placeholder's place and id.
  EXPECT_EQ(UiFindControl(holder.m_hWnd, 700), cnt.m_hWnd);
  // The id alone would not tell the container from the placeholder it replaced, so the window
  // class is checked as well.
  EXPECT_EQ(CWnd::GetClassNameOf(cnt.m_hWnd), "pel_gridcnt");
  EXPECT_EQ(cnt.GetTitle(), "Dokumenty sprzedaży");
  UiControlState s = UiDescribe(cnt.m_hWnd);
  EXPECT_EQ(s.columns, (std::vector<std::string>{"Numer", "Data", "Status", "Duży", "Wysyłka"}));
  // The check box column reads as yes and no.
  EXPECT_EQ(s.rows, (Rows{{"FV/1", "2019-03-01", "nowy", "Nie", ""},
                          {"FV/2", "2019-03-02", "zatwierdzony", "Tak", "wysłana"},
                          {"FV/3", "2019-03-03", "wysłany", "Nie", ""},
                          {"FV/4", "", "", "Tak", ""}}));
  // Loading the rows is told before the grid's setup, and no row event comes, as opening the list
  // makes no row current.
  EXPECT_EQ(events.log, (std::vector<std::string>{"refreshed", "setup"}));
  EXPECT_EQ(cnt.GetCurrentID().vt, VT_EMPTY);

  // A click on a row: the key becomes the current id, the parent hears of it (container id, key).
  events.log.clear();
  // Rows and columns count from 1 here, and row 2 happens to hold key 2.
  ASSERT_TRUE(UiGridSetCurrentCell(cnt.m_hWnd, 2, 1));
  EXPECT_EQ(LONG(cnt.GetCurrentID()), 2);
  EXPECT_EQ(holder.notices, (std::vector<std::pair<WPARAM, LPARAM>>{{700, 2}}));
  EXPECT_EQ(events.log, (std::vector<std::string>{"row 2"}));
  // A refresh keeps the current row on its key, though the row moved.
  Exec(L"INSERT INTO dok VALUES (0, 'FV/0', NULL, 0, 5)");
  // Sorted by key, the new document 0 comes first and pushes key 2 from row 2 to row 3. Keeping
  // the row number instead of the key would land on document 1.
  cnt.SetSortField("doc_Id");
  cnt.SendMessage(WM_COMMAND, ID_CNT_REFRESH);
  EXPECT_EQ(LONG(cnt.GetCurrentID()), 2);
  EXPECT_EQ(UiDescribe(cnt.m_hWnd).curRow, 3);
  EXPECT_EQ(Shown(cnt).size(), 5u);

  // Row notices: a row that falls outside the user's WHERE is not in the grid.
  cnt.SetUserWhere("doc_Status IS NOT NULL");
  Exec(L"INSERT INTO dok VALUES (7, 'FV/7', NULL, 1, 70), (8, 'FV/8', NULL, NULL, 80)");
  // Document 7 has status 1 and passes the condition, so it enters the grid and becomes current.
  // Document 8 has a NULL status, so PostAdd answers FALSE.
  EXPECT_TRUE(cnt.GetGrid()->PostAdd(_variant_t(7L)));
  EXPECT_EQ(LONG(cnt.GetCurrentID()), 7);
  EXPECT_FALSE(cnt.GetGrid()->PostAdd(_variant_t(8L)));
  Exec(L"DELETE FROM dok WHERE doc_Id = 7");
  EXPECT_TRUE(cnt.GetGrid()->PostDel(_variant_t(7L)));
  // Documents 0 to 3 remain: 7 was deleted, and 4 and 8 have no status.
  EXPECT_EQ(Shown(cnt).size(), 4u);
  EXPECT_EQ(holder.notices.back().first, 700u);
  // The order a person chose survives a refresh; only the person's sort is told.
  events.log.clear();
  // FALSE sorts downwards: column 1, the number, then runs from FV/3 to FV/0.
  ASSERT_TRUE(cnt.GetGrid()->SortByCol(1, FALSE));
  EXPECT_EQ(std::count(events.log.begin(), events.log.end(), "sorted"), 1);
  events.log.clear();
  cnt.Refresh();
  EXPECT_EQ(Column0(Shown(cnt)), (std::vector<std::string>{"FV/3", "FV/2", "FV/1", "FV/0"}));
  // The refresh puts the order back silently; an observer that stores the sort would otherwise be
  // told at each refresh.
  EXPECT_EQ(std::count(events.log.begin(), events.log.end(), "sorted"), 0);

  // Commands that need a row.
  CTestCmdUI ui;
  // With no current row, a command that needs one (second argument 1) must be disabled. The same
  // ui object is then used with 0, so that call has to switch it on again.
  cnt.GetGrid()->ResetCurrentCell(FALSE);
  cnt.OnUpdateSvcCmds(&ui, 1);
  EXPECT_FALSE(ui.m_bEnabled);
  cnt.OnUpdateSvcCmds(&ui, 0);
  EXPECT_TRUE(ui.m_bEnabled);
}

// The summary row takes the bottom of the container while it is on, and gives it back when it is off.
TEST_F(GridCntTest, TheSummaryRowComesAndGoesUnderTheRows) {
  CListCnt cnt;
  Events events;
  OpenList(cnt, events);
  CRect client, rows, sums;
  cnt.GetClientRect(&client);
  EXPECT_EQ(cnt.GetSummaryGrid(), nullptr);
  cnt.SetSummaryGrid(TRUE);
  CBaseGrid* total = cnt.GetSummaryGrid();
  ASSERT_TRUE(total && total->m_hWnd);
  cnt.GetGrid()->GetWindowRect(&rows);
  total->GetWindowRect(&sums);
  // The summary row takes 20 pixels from the rows' grid. The next two checks make sure the two
  // windows meet without a gap and together fill the container.
  EXPECT_EQ(rows.Height(), client.Height() - 20);
  EXPECT_EQ(sums.top, rows.bottom);
  EXPECT_EQ(sums.bottom - rows.top, client.Height());
  cnt.SetSummaryGrid(FALSE);
  // Switching off leaves no summary grid, so the pointer in total must not be used from here on.
  EXPECT_EQ(cnt.GetSummaryGrid(), nullptr);
  cnt.GetGrid()->GetWindowRect(&rows);
  EXPECT_EQ(rows.Height(), client.Height());
}

// The summary row sums the numeric columns of the rows shown (the key and the texts are not summed),
// and sums again when the rows change: a filter, a row stored in an edit grid, a row deleted.
TEST_F(GridCntTest, TheSummaryRowSumsTheRowsShown) {
  CListCnt cnt;
  Events events;
  // Here the summary is asked for before the window exists, so Init has to create it; the test
  // above switches it on afterwards.
  cnt.SetSummaryGrid(TRUE);
  OpenList(cnt, events);
  CBaseGrid* total = cnt.GetSummaryGrid();
  ASSERT_TRUE(total && total->m_hWnd);
  // The sums sit in a recordset of a single row and are read by the name of the list's field.
  const auto sum = [&](const wchar_t* field) { return total->GetValueFromRow(1, _variant_t(field)); };
  ASSERT_EQ(1, total->GetRecordCountFromRecordset());
  // The statuses are 0, 1, 2 and NULL, which makes 3. For Duzy, the amounts 150 and 300 exceed
  // 100, which makes 2.
  EXPECT_EQ(3.0, double(sum(L"doc_Status")));  // NULL adds nothing
  EXPECT_EQ(2.0, double(sum(L"Duzy")));
  // VT_EMPTY marks a column that is not summed at all, as against the VT_NULL below for a summed
  // column without rows.
  EXPECT_EQ(VT_EMPTY, sum(L"doc_Id").vt);
  EXPECT_EQ(VT_EMPTY, sum(L"doc_Numer").vt);
  cnt.SetUserWhere("doc_Kwota > 100");
  cnt.Refresh();
  // Documents 2 and 4 are left, with status 1 and NULL, so the sum is 1.
  EXPECT_EQ(1.0, double(sum(L"doc_Status")));
  cnt.SetUserWhere("doc_Id = 0");
  cnt.Refresh();
  EXPECT_EQ(VT_NULL, sum(L"doc_Status").vt);  // no rows: nothing summed, not a zero

  // This recordset lives in memory: its fields are appended before Open, which gets neither a
  // source nor a connection.
  _RecordsetPtr rs;
  ASSERT_EQ(S_OK, AdoCreateInstance(CLSID_AdoRecordset, IID__Recordset, reinterpret_cast<void**>(&rs)));
  rs->GetFields()->Append(L"Opis", adVarWChar, 50, adFldUpdatable | adFldMayBeNull);
  rs->GetFields()->Append(L"Kwota", adCurrency, 8, adFldUpdatable | adFldMayBeNull);
  rs->Open(vtMissing, vtMissing, adOpenStatic, adLockBatchOptimistic, adCmdUnspecified);
  rs->AddNew();
  rs->PutCollect(L"Opis", _variant_t(L"Pierwsza"));
  rs->PutCollect(L"Kwota", _variant_t(10.25));
  rs->Update();
  // The list goes first, and as it used up the fixture's placeholder, the edit container gets a
  // new one.
  cnt.DestroyWindow();
  HWND second = ::CreateWindowEx(0, WC_STATIC, "", WS_CHILD | WS_VISIBLE, 10, 10, 400, 300, holder.m_hWnd,
                                 reinterpret_cast<HMENU>(701), nullptr, nullptr);
  CEditCnt edit;
  edit.SetSummaryGrid(TRUE);
  edit.SetMainRecordset(rs);
  // No columns are described, so the container takes them from the fields of the recordset.
  edit.SetConfig(&kList, nullptr, 0, nullptr, 0, host.get(), "Pozycje");
  ASSERT_TRUE(edit.Init(second));
  CBaseGrid* editTotal = edit.GetSummaryGrid();
  ASSERT_TRUE(editTotal);
  EXPECT_EQ(VT_CY, editTotal->GetValueFromRow(1, _variant_t(L"Kwota")).vt);  // amounts add up exactly
  EXPECT_EQ(10.25, double(editTotal->GetValueFromRow(1, _variant_t(L"Kwota"))));
  // With one record stored, row 2 is the append row.
  ASSERT_TRUE(UiGridSetCurrentCell(edit.m_hWnd, 2, 1));
  ASSERT_TRUE(UiGridType(edit.m_hWnd, "Druga"));
  // Enter finishes the text and moves on to Kwota, where the next typing goes. The amount is typed
  // with a decimal comma.
  UiPressKey(VK_RETURN, false, false, false, UiGridWindow(edit.m_hWnd));
  ASSERT_TRUE(UiGridType(edit.m_hWnd, "2,5"));
  // The typed row is still pending until this call stores it; then the sum is 10.25 + 2.5 = 12.75.
  // Deleting row 1 afterwards leaves 2.5.
  EXPECT_TRUE(edit.UpdateIfNeeded());
  EXPECT_EQ(12.75, double(editTotal->GetValueFromRow(1, _variant_t(L"Kwota"))));
  EXPECT_TRUE(edit.GetGrid()->OnDeleteRow(1));
  EXPECT_EQ(2.5, double(editTotal->GetValueFromRow(1, _variant_t(L"Kwota"))));
}

TEST_F(GridCntTest, SelectionsAndTheirEnumerator) {
  CListCnt cnt;
  Events events;
  OpenList(cnt, events);
  events.log.clear();
  cnt.GetGrid()->SelectAllRows();
  // Selecting four rows at once gives one event with the final count, not one for each row.
  EXPECT_EQ(events.log, (std::vector<std::string>{"selected 4"}));
  CListEnum rows;
  ULONG count = 0;
  ASSERT_TRUE(rows.Reset(cnt.GetGrid(), &count));
  EXPECT_EQ(count, 4u);
  ROWCOL row = 0;
  // Skipping rows 1 and 2 makes Next give row 3, then row 4. Past the end both Next and Skip
  // answer false.
  ASSERT_TRUE(rows.Skip(2));
  ASSERT_TRUE(rows.Next(row));
  EXPECT_EQ(row, 3u);
  ASSERT_TRUE(rows.Next(row));
  EXPECT_FALSE(rows.Next(row));
  EXPECT_FALSE(rows.Skip(1));
  // Nothing selected: the current row is the one.
  ASSERT_TRUE(UiGridSetCurrentCell(cnt.m_hWnd, 2, 1));
  // The same enumerator can be started again; Reset drops its old position and counts anew.
  ASSERT_TRUE(rows.Reset(cnt.GetGrid(), &count));
  EXPECT_EQ(count, 1u);
  // While the grid is locked it tells nobody of moves.
  holder.notices.clear();
  {
    // Two locks at once show that they may be nested; both are released at the end of the block.
    CGridLocker lock(cnt.GetGrid());
    CGridLocker nested(cnt.GetGrid());
    cnt.GetGrid()->SelectRowCol(4, 1);
  }
  // The move to row 4 is dropped, not saved up: unlocking sends nothing, and the next move gives
  // exactly one notice.
  EXPECT_TRUE(holder.notices.empty());
  cnt.GetGrid()->SelectRowCol(1, 1);
  EXPECT_EQ(holder.notices.size(), 1u);
}

TEST_F(GridCntTest, AListThatCannotBeReadIsEmpty) {
  CListCnt cnt;
  Configure(cnt);
  // The unknown column makes the query fail, yet Init still succeeds: the window stands, with no
  // rows and with the error text kept.
  cnt.SetActiveFilterSql("no_such_column = 1");
  ASSERT_TRUE(cnt.Init(placeholder));
  EXPECT_TRUE(Shown(cnt).empty());
  EXPECT_FALSE(cnt.GetLastError().IsEmpty());
  cnt.SetActiveFilterSql("");
  // A refresh that succeeds fills the same container and clears the earlier error.
  cnt.Refresh();
  EXPECT_EQ(Shown(cnt).size(), 4u);
  EXPECT_TRUE(cnt.GetLastError().IsEmpty());
}

// An edit grid that numbers appended rows, as the module's item lists do.
class NumberingGrid : public CEditGrid {
 public:
  void PreUpdateRecordset() override {
    // Without the check for a new row, editing a stored record would give it another Id. The
    // number is raised before use, so the first appended row gets 8.
    if (IsAddNewMode()) OnGetRecordset()->PutCollect(L"Id", _variant_t(LONG(++highest)));
  }
  int highest = 7;
};

TEST_F(GridCntTest, AnEditContainerOverARecordsetInMemory) {
  _RecordsetPtr rs;
  ASSERT_EQ(S_OK, AdoCreateInstance(CLSID_AdoRecordset, IID__Recordset, reinterpret_cast<void**>(&rs)));
  // Id is not marked as one that may be null, so an appended row needs its number before the
  // record is updated.
  rs->GetFields()->Append(L"Id", adInteger, 4, adFldUpdatable);
  rs->GetFields()->Append(L"Opis", adVarWChar, 50, adFldUpdatable | adFldMayBeNull);
  rs->GetFields()->Append(L"Kwota", adCurrency, 8, adFldUpdatable | adFldMayBeNull);
  rs->Open(vtMissing, vtMissing, adOpenStatic, adLockBatchOptimistic, adCmdUnspecified);
  for (int i = 1; i <= 2; ++i) {
    rs->AddNew();
    rs->PutCollect(L"Id", _variant_t(LONG(i)));
    rs->PutCollect(L"Opis", _variant_t((L"Pozycja " + std::to_wstring(i)).c_str()));
    rs->Update();
  }
  CEditCnt cnt;
  auto* grid = new NumberingGrid;
  // The grid comes from new and is not deleted here: attached without FALSE, it is left to the
  // container, unlike the local grids in a later test.
  cnt.AttachGrid(grid);
  cnt.SetMainRecordset(rs);
  cnt.SetConfig(&kList, nullptr, 0, nullptr, 0, host.get(), "Pozycje");
  ASSERT_TRUE(cnt.Init(placeholder));
  // Columns come from the fields; the first is hidden, a caption changed, then applied.
  ASSERT_TRUE(cnt.HasGridCfg());
  // This is a reference to the container's own settings; the changes reach the window with
  // UpdateGridWndCfg.
  CMapCustGridCfg& cfg = cnt.GetGridCfg();
  ASSERT_EQ(cfg.columns.size(), 3u);
  cfg.columns[0].visible = false;
  cfg.columns[2].caption = "Kwota netto";
  cnt.UpdateGridWndCfg();
  EXPECT_EQ(UiDescribe(cnt.m_hWnd).columns, (std::vector<std::string>{"Opis", "Kwota netto"}));
  // Grid columns count from 1 and leave out hidden ones, while settings count from 0 and include
  // them: column 2 on screen is Kwota, index 2 after Id and Opis.
  EXPECT_EQ(grid->GetCfgIndexForColumn(2), 2);
  EXPECT_TRUE(grid->IsEditGrid());

  // Typing on the append row adds a record numbered by the grid; UpdateIfNeeded commits it.
  ASSERT_EQ(grid->GetAppendRow(), 3u);
  ASSERT_TRUE(UiGridSetCurrentCell(cnt.m_hWnd, 3, 1));
  ASSERT_TRUE(UiGridType(cnt.m_hWnd, "Nowa"));
  UiPressKey(VK_RETURN, false, false, false, UiGridWindow(cnt.m_hWnd));
  ASSERT_TRUE(UiGridType(cnt.m_hWnd, "12,50"));
  EXPECT_TRUE(cnt.UpdateIfNeeded());
  EXPECT_EQ(rs->GetRecordCount(), 3);
  // The hidden Id can still be read by field name. It is 8, one above the starting value of
  // highest, which shows that PreUpdateRecordset ran once.
  EXPECT_EQ(Int(grid->GetValueFromRow(3, _variant_t(L"Id"))), 8);
  EXPECT_EQ(Shown(cnt)[2], (std::vector<std::string>{"Nowa", "12.5"}));
  EXPECT_EQ(LONG(cnt.GetCurrentID()), 8);

  // Values by row and field; a write goes to the record at once.
  EXPECT_TRUE(grid->SetValueToRow(1, _variant_t(L"Opis"), _variant_t(L"Zmieniona")));
  // A field can be given by its number, counted from 0, so 1 is Opis.
  EXPECT_EQ(Text(grid->GetValueFromRow(1, _variant_t(1L))), L"Zmieniona");
  // A row past the end reads as an empty variant, and writing to an unknown field answers FALSE;
  // neither throws.
  EXPECT_EQ(grid->GetValueFromRow(9, _variant_t(L"Opis")).vt, VT_EMPTY);
  EXPECT_FALSE(grid->SetValueToRow(1, _variant_t(L"Brak"), _variant_t(1L)));
  // The row added in memory by the caller is found by PostAdd.
  rs->AddNew();
  rs->PutCollect(L"Id", _variant_t(20L));
  rs->Update();
  // The caller adds this record behind the grid's back, so the grid learns of it by key and makes
  // it current as row 4.
  EXPECT_TRUE(grid->PostAdd(_variant_t(20L)));
  EXPECT_EQ(UiDescribe(cnt.m_hWnd).curRow, 4);
  EXPECT_TRUE(grid->OnDeleteRow(4));
  EXPECT_EQ(grid->GetRecordCountFromRecordset(), 3);

  // A bookmark keeper puts the recordset back where it stood.
  rs->MoveFirst();
  rs->MoveNext();
  {
    // The position is restored when keep goes out of scope, so the move to the last record must
    // stay inside the block. Positions count from 1, so MoveFirst and MoveNext lead to 2.
    CRecordsetBookmark keep(rs);
    rs->MoveLast();
  }
  EXPECT_EQ(rs->GetAbsolutePosition(), 2);
}

TEST_F(GridCntTest, APaneContainerFollowsItsSize) {
  CListCntEx cnt;
  Configure(cnt);
  // Created directly, the container needs no placeholder: it gets its id here and starts with an
  // empty rectangle, yet loads its rows at once.
  ASSERT_TRUE(cnt.Create(WS_EX_CONTROLPARENT, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, CRect(),
                         &holder, 59648));
  EXPECT_EQ(UiFindControl(holder.m_hWnd, 59648), cnt.m_hWnd);
  EXPECT_EQ(Shown(cnt).size(), 4u);
  // The height is 74: three rows of 18 and 20 besides, so exactly three rows are visible.
  cnt.MoveWindow(0, 0, 300, 20 + 3 * 18);
  EXPECT_EQ(cnt.GetGrid()->GetVisibleRowCount(), 3u);
  CRect rect;
  cnt.GetGrid()->GetClientRect(&rect);
  EXPECT_EQ(rect.Width(), 300);
}

TEST_F(GridCntTest, AGridKeptByItsWindowOutlivesOrPrecedesItsContainer) {
  {
    CEditCnt cnt;
    // Locals die in reverse order, so this grid goes while its container still has a window; the
    // container must not touch or delete it afterwards.
    CEditGrid grid;  // destroyed first
    // FALSE leaves the grid with its owner. Deleting it from the container would destroy a local
    // object twice.
    cnt.AttachGrid(&grid, FALSE);
    cnt.SetMainRecordset(Query(L"SELECT * FROM dok"));
    ASSERT_TRUE(cnt.Init(placeholder));
    EXPECT_EQ(cnt.GetGrid(), &grid);
  }
  CEditGrid grid;  // destroyed last
  {
    CEditCnt cnt;
    cnt.AttachGrid(&grid, FALSE);
  }
  // The container is gone, so it must have cleared the grid's pointer back to it; a stale one
  // would be used when the grid itself is destroyed.
  EXPECT_EQ(grid.GetContainer(), nullptr);
}

// An alias after AS wins, in either case and with extra blanks. Without one the table prefix is
// cut, but a point inside brackets does not count: COUNT(t.x) stays whole.
TEST(GridInfo, FieldsOfSelectExpressions) {
  struct Case {
    const char* select;
    std::string field;
  } cases[] = {
      {"sfn_Nazwa", "sfn_Nazwa"},
      {"t.sfn_Nazwa", "sfn_Nazwa"},
      {"CASE WHEN a <= (SELECT b FROM c WHERE d = @@SPID ) THEN 1 ELSE 0 END AS Blokada", "Blokada"},
      {"  x as  Alias ", "Alias"},
      {"COUNT(t.x)", "COUNT(t.x)"},
  };
  for (const Case& c : cases) EXPECT_EQ(PelFieldOfSelect(c.select), c.field) << c.select;
}

}  // namespace
