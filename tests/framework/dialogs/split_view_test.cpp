// The split view: where the panes go, how the bar drags and what resizing keeps; the split grid view's
// WHERE combination, its details of the current row and the row-information strip it feeds.
#include "tests/framework/services/service_fixture.h"

namespace {

using esf_test::ServiceFixture;
using esf_test::TestFilterPane;
using esf_test::TestService;

class SplitView : public ServiceFixture {
 protected:
  // The service's view sized to 400 x 500: pane area (3, 3 + pane, 397, 497).
  CVktSplitView* Sized(TestService* service) {
    CVktSplitView* view = service->View();
    SetWindowPos(view->m_hWnd, nullptr, 0, 0, 400, 500, SWP_NOZORDER | SWP_NOMOVE);
    view->RecalcLayout();
    return view;
  }
  static CRect PaneRect(CVktSplitView* view, CWnd* pane) {
    CRect r;
    GetWindowRect(pane->m_hWnd, &r);
    MapWindowPoints(nullptr, view->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
};

TEST_F(SplitView, TheCreatedPanesShareThePaneAreaAcrossTheBar) {
  TestService* service = MakeService(1);
  CVktSplitView* view = service->View();
  // 400 x 400 less the border of 3: the lower pane gets (394 - 13) / 2 rows at creation, and keeps them
  // when the first sizing gives the upper pane the odd row.
  EXPECT_TRUE(CRect(3, 3, 397, 194) == PaneRect(view, view->GetMainPane()));
  EXPECT_EQ(194, view->GetSplitterPos());
  EXPECT_EQ(190, view->GetSecondPaneSize());
  EXPECT_TRUE(CRect(3, 207, 397, 397) == PaneRect(view, view->GetSecondPane()));
}

TEST_F(SplitView, ResizingKeepsTheLowerPaneAndAGrowingDockedPaneShrinksItOnce) {
  TestFilterPane pane;
  TestService* service = MakeService(1, &pane);
  ASSERT_NE(nullptr, service->GetView());
  CVktSplitView* view = Sized(service);
  EXPECT_EQ(int(VKT_ID_FILTER_PANE), GetDlgCtrlID(pane.m_hWnd));
  EXPECT_TRUE(CRect(3, 43, 397, 497) == CRect(view->GetPaneArea()));
  const int lower = view->GetSecondPaneSize();

  const struct {
    int width, height, filter;
    int second, splitter;
  } steps[] = {
      {400, 600, 40, lower, 597 - 13 - lower},            // taller from the bottom: the lower pane keeps its height
      {400, 600, 60, lower - 20, 597 - 13 - lower + 20},  // the docked pane grows by 20: the lower pane gives it
      {400, 600, 60, lower - 20, 597 - 13 - lower + 20},  // laid out again: no second shrinking
      {500, 600, 60, lower - 20, 597 - 13 - lower + 20},  // wider: nothing changes in height
  };
  for (const auto& s : steps) {
    pane.height = s.filter;
    SetWindowPos(view->m_hWnd, nullptr, 0, 0, s.width, s.height, SWP_NOZORDER | SWP_NOMOVE);
    view->RecalcLayout();
    EXPECT_EQ(s.second, view->GetSecondPaneSize()) << s.height << " " << s.filter;
    EXPECT_EQ(s.splitter, view->GetSplitterPos()) << s.height << " " << s.filter;
    EXPECT_EQ(view->GetPaneArea().top, PaneRect(view, view->GetMainPane()).top);
    EXPECT_EQ(view->GetSplitterPos() + 13, PaneRect(view, view->GetSecondPane()).top);
  }
  EXPECT_EQ(S_OK, service->Destroy());  // before the pane goes
}

TEST_F(SplitView, TheBarDragsBetweenTheTopOfTheUpperPaneAndAnEmptyLowerPane) {
  TestService* service = MakeService(1);
  CVktSplitView* view = Sized(service);
  // Pane area (3, 3, 397, 497); the lower pane keeps 190: the bar at 294.
  ASSERT_EQ(294, view->GetSplitterPos());
  HWND hwnd = view->m_hWnd;
  SendMessage(hwnd, WM_LBUTTONDOWN, 0x0001, MAKELPARAM(50, 300));
  ASSERT_EQ(hwnd, GetCapture());
  const struct {
    int y;
    int splitter, second;
  } moves[] = {
      {250, 244, 240},                  // up by 50
      {-100, 244, 240},                 // the bar would leave the view: nothing, the anchor stays at 250
      {0, 244, 240},    {10, 4, 480},   // up to one row below the upper pane's top
      {600, 4, 480},                    // the lower pane would have less than no height
      {492, 4, 480},    {491, 484, 0},  // down to an empty lower pane
      {480, 473, 11},
  };
  for (const auto& m : moves) {
    SendMessage(hwnd, WM_MOUSEMOVE, 0x0001, MAKELPARAM(50, m.y));
    EXPECT_EQ(m.splitter, view->GetSplitterPos()) << m.y;
    EXPECT_EQ(m.second, view->GetSecondPaneSize()) << m.y;
  }
  SendMessage(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(50, 480));
  EXPECT_EQ(nullptr, GetCapture());
  // Without the capture the mouse moves nothing; a press outside the bar does not capture.
  SendMessage(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(50, 100));
  EXPECT_EQ(473, view->GetSplitterPos());
  SendMessage(hwnd, WM_LBUTTONDOWN, 0x0001, MAKELPARAM(50, 100));
  EXPECT_EQ(nullptr, GetCapture());

  // With minimums the bar stops short of them.
  view->SetMinimums(100, 50);
  SendMessage(hwnd, WM_LBUTTONDOWN, 0x0001, MAKELPARAM(50, 475));
  const struct {
    int y;
    int splitter, second;
  } limited[] = {{50, 473, 11}, {102, 100, 384}, {99, 100, 384}, {460, 100, 384}, {436, 434, 50}, {470, 434, 50}};
  for (const auto& m : limited) {
    SendMessage(hwnd, WM_MOUSEMOVE, 0x0001, MAKELPARAM(50, m.y));
    EXPECT_EQ(m.splitter, view->GetSplitterPos()) << m.y;
    EXPECT_EQ(m.second, view->GetSecondPaneSize()) << m.y;
  }
  SendMessage(hwnd, WM_LBUTTONUP, 0, 0);
}

TEST_F(SplitView, AViewWithoutItsSecondGridIsNotCreated) {
  CComObject<TestService>* service = nullptr;
  ASSERT_EQ(S_OK, CComObject<TestService>::CreateInstance(&service));
  CComPtr<IUnknown> held(service->GetUnknown());
  service->oneGrid = true;
  EXPECT_EQ(S_OK, service->Init(host_->Factory(), _variant_t()));
  EXPECT_EQ(E_FAIL, service->Create(static_cast<IVktWnd*>(frame_.get()), static_cast<IVktInstance*>(host_.get())));
  EXPECT_EQ(nullptr, service->GetView());
}

TEST_F(SplitView, TheUpperListsConditionJoinsTheUsersWhereAndTheViewsFilter) {
  TestService* service = MakeService(1);
  CSplitViewFilterHelper helper(service->View());
  const struct {
    const char* user;
    const char* filter;
    const char* result;
  } cases[] = {
      {"a = 1", "b = 2", "(a = 1) AND (b = 2)"},
      {"", "b = 2", "b = 2"},
      {"a = 1", "", "a = 1"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    service->View()->SetFilterSql(c.filter);
    CString result;
    helper.GetFilter(result, nullptr, c.user);
    EXPECT_EQ(std::string(c.result), result.str()) << c.user << " | " << c.filter;
  }
  // Both reach the list's query.
  service->where = "tp_Kwota < 30";
  service->View()->SetFilterSql("tp_Kwota > 10");
  EXPECT_EQ(1, service->View()->GetUpperContainer().GetGrid()->GetRecordCountFromRecordset());
}

TEST_F(SplitView, TheCurrentRowBringsItsDetailsAndTheStripHearsOfTheList) {
  TestFilterPane pane;
  TestService* service = MakeService(1, &pane);
  ASSERT_NE(nullptr, service->GetView());
  EXPECT_EQ(1, pane.selectAll);  // the list lets several rows be selected
  ASSERT_EQ(S_OK, service->ActivateView());
  EXPECT_EQ(3, pane.rowCount);
  EXPECT_GE(pane.relayouts, 2);
  // The pane's text is the upper list's subtitle.
  EXPECT_EQ(std::string("Filtr: wszystkie"), service->View()->GetUpperContainer().GetSubtitle().str());

  const struct {
    ROWCOL row;
    LONG id;
    int details;
  } rows[] = {{1, 1, 2}, {2, 2, 1}, {3, 3, 0}};
  for (const auto& r : rows) {
    SelectUpperRow(service, r.row);
    ASSERT_FALSE(service->currentRows.empty());
    EXPECT_EQ((std::pair<UINT, LONG>{VKT_ID_MAIN_PANE, r.id}), service->currentRows.back());
    EXPECT_EQ(r.details, service->View()->GetLowerContainer().GetGrid()->GetRecordCountFromRecordset()) << r.row;
    EXPECT_EQ(int(r.row), pane.currentRow);
  }
  service->View()->OnSelectAll();
  EXPECT_EQ(3, pane.selectedCount);
  EXPECT_EQ(S_OK, service->Destroy());  // before the pane goes
}

}  // namespace
