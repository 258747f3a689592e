// The panes a service view hosts, each in a test window: the filter pane with its list menu, line
// layout and row-information strip, and the title pane with its command links and the
// associated-services menu read from the host's configuration.
#include "framework/dialogs/title_wnd.h"
#include "framework/dialogs/vkt_filter_dlg.h"
#include "morfalon/vxl_layout.h"
#include "platform/mfc/ui_actions.h"
#include "tests/com_fake.h"
#include "tests/framework/services/service_fixture.h"
#include "tests/platform/mfc/test_util.h"

namespace esf_test {
namespace {

const char* kFilterPane = R"(DIALOG 7100
STYLE WS_CHILD | WS_VISIBLE
RECT 0 0 300 40
CONTROL 101 pel_combohyperlink "Okres:\nbieżący rok" SS_NOTIFY RECT 10 0 40 10
CONTROL 102 pel_combohyperlink "Stan" SS_NOTIFY RECT 60 0 40 10
CONTROL 103 Static "Eksport" SS_LEFT RECT 10 20 40 10
)";

const char* kTitlePane = R"(DIALOG 7101
STYLE WS_CHILD | WS_VISIBLE
RECT 0 0 300 20
CONTROL 3004 pel_hyperlink "Lista testowa" SS_NOTIFY RECT 5 2 80 10
CONTROL 13312 pel_hyperlink "Dodaj" SS_NOTIFY RECT 90 2 40 10
CONTROL 13344 pel_hyperlink "Usuń" SS_NOTIFY RECT 140 2 40 10
)";

// A window that records the commands it receives (command id, the sending window).
class CommandSink : public CWnd {
 public:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    commands.emplace_back(UINT(LOWORD(wParam)), reinterpret_cast<HWND>(lParam));
    return TRUE;
  }
  std::vector<std::pair<UINT, HWND>> commands;
};

// Stands for a service view: a window whose run-time class is the service views' base.
class ServiceViewStandIn : public CommandSink {
 public:
  CRuntimeClass* GetRuntimeClass() const override {
    static CRuntimeClass rc{"CVktServiceView", int(sizeof(ServiceViewStandIn)), 0xFFFF, nullptr, &CWnd::GetThisClass};
    return &rc;
  }
};

class TestFilterPane : public CVktFilterDlg {
 public:
  explicit TestFilterPane(HMODULE module) : CVktFilterDlg(7100, nullptr) { m_hResource = module; }
  void ResetFilters() override { ++resets; }
  int resets = 0;
};

// Counts the host's refresh broadcasts.
class RefreshCounter : public esf_test::ComFake<IVktRefresh> {
 public:
  [[nodiscard]] HRESULT Refresh(REFCLSID, tagRefreshType, VARIANT) override {
    ++refreshes;
    return S_OK;
  }
  [[nodiscard]] HRESULT SetActive(LONG) override { return S_OK; }
  int refreshes = 0;
};

class Panes : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    res.Dialog(7100, kFilterPane).Dialog(7101, kTitlePane);
  }
  void TearDown() override {
    plain.DestroyWindow();
    view.DestroyWindow();
    ServiceFixture::TearDown();
  }
  void MakeParents() {
    ASSERT_TRUE(plain.CreateEx(0, WC_DIALOG, "", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr));
    ASSERT_TRUE(view.CreateEx(0, WC_DIALOG, "", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr));
  }
  void SetInfoFlags(long flags) {
    Exec(L"UPDATE pd_Uzytkownik SET uz_RodzajInfoOWierszachListy = " + std::to_wstring(flags));
  }
  LONG StoredInfoFlags() {
    return LONG(Scalar(L"SELECT uz_RodzajInfoOWierszachListy FROM pd_Uzytkownik WHERE uz_Id = 1"));
  }

  TestResources res;
  CommandSink plain;
  ServiceViewStandIn view;
};

// ---- the row-information strip --------------------------------------------------------------------

TEST(GridInfoText, FollowsTheUsersSetting) {
  struct Case {
    long flags;
    int current, selected, rows;
    const wchar_t* text;
  } const kCases[] = {
      {7, 5, 2, 120, L"5/2/120"}, {1, 5, 2, 120, L"/120"},  // the separator stands also without a number before it
      {3, 5, 2, 120, L"5/120"},   {6, 5, 3, 120, L"5/3"},  {4, 5, 3, 120, L"3"}, {5, 5, 3, 120, L"3/120"},
      {2, 0, 0, 0, L"0"},         {0, 5, 2, 120, L""},     {-1, 5, 2, 120, L""},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(c.text, CGridInfoImpl::FormatInfoText(c.flags, c.current, c.selected, c.rows)) << c.flags;
}

TEST_F(Panes, StripMenuTogglesAndStoresTheSetting) {
  MakeParents();
  RefreshCounter lists;
  host_->RegisterService(&lists);
  SetInfoFlags(7);
  TestFilterPane pane(res.Handle());
  ASSERT_TRUE(pane.Create(7100, &plain));

  // Without a row count nothing is shown and the menu stays shut.
  EXPECT_FALSE(pane.HasRowCount());
  driver_.AnswerPopupMenu(ID_GRIDINFO_ROWCOUNT);
  pane.SendMessage(WM_CONTEXTMENU, WPARAM(pane.m_hWnd), MAKELPARAM(10, 10));
  EXPECT_EQ(7, StoredInfoFlags());

  pane.SetRowCount(0);
  EXPECT_EQ(0, pane.GetCurrentRow());
  pane.SetRowCount(120);
  pane.SetCurrentRow(5);
  pane.SetSelectedCount(2);
  EXPECT_EQ(L"5/2/120", pane.GetText());

  // The queued choice: the row count off, stored at once, every list refreshed.
  pane.SendMessage(WM_CONTEXTMENU, WPARAM(pane.m_hWnd), MAKELPARAM(10, 10));
  EXPECT_EQ(6, StoredInfoFlags());
  EXPECT_EQ(1, lists.refreshes);
  EXPECT_EQ(L"5/2", pane.GetText());
  driver_.AnswerPopupMenu(ID_GRIDINFO_ROWCOUNT);
  pane.SendMessage(WM_CONTEXTMENU, WPARAM(pane.m_hWnd), MAKELPARAM(10, 10));
  EXPECT_EQ(7, StoredInfoFlags());
  EXPECT_EQ(L"5/2/120", pane.GetText());
  // No choice changes nothing.
  pane.SendMessage(WM_CONTEXTMENU, WPARAM(pane.m_hWnd), MAKELPARAM(10, 10));
  EXPECT_EQ(2, lists.refreshes);
  host_->UnregisterService(&lists);
}

// The split view finds the real pane through the interface it feeds, and the strip takes its counts.
TEST_F(Panes, TheViewFeedsTheStripThroughThePanesInterface) {
  MakeParents();
  SetInfoFlags(7);
  TestFilterPane pane(res.Handle());
  ASSERT_TRUE(pane.Create(7100, &plain));
  CWnd* window = &pane;
  IVktServiceFilterPane* asPane = dynamic_cast<IVktServiceFilterPane*>(window);
  ASSERT_NE(nullptr, asPane);
  IVktGridInfoStrip* strip = asPane->GetGridInfoStrip();
  ASSERT_NE(nullptr, strip);
  strip->SetRowCount(40);
  strip->SetCurrentRow(3);
  strip->SetSelectedCount(1);
  strip->SetSelectAll(true);
  EXPECT_EQ(L"3/1/40", pane.GetText());
  EXPECT_TRUE(pane.GetSelectAll());
}

// ---- the filter pane ------------------------------------------------------------------------------

TEST_F(Panes, OutsideAServiceViewThereIsNoButtonAndNoOffset) {
  MakeParents();
  TestFilterPane pane(res.Handle());
  ASSERT_TRUE(pane.Create(7100, &plain));
  EXPECT_FALSE(pane.IsInServiceView());
  EXPECT_EQ(nullptr, pane.GetDlgItem(2000));
  EXPECT_EQ(0, pane.GetButtonOffset());
  EXPECT_EQ(0, VxlChildRect(pane.GetDlgItem(101)->m_hWnd).left);
  EXPECT_EQ(0, VxlChildRect(pane.GetDlgItem(103)->m_hWnd).left);
  // The second control of a line follows the first at the line spacing.
  EXPECT_EQ(VxlChildRect(pane.GetDlgItem(101)->m_hWnd).right + 2, VxlChildRect(pane.GetDlgItem(102)->m_hWnd).left);
}

TEST_F(Panes, InsideAServiceViewTheLinesStartRightOfTheButton) {
  MakeParents();
  TestFilterPane pane(res.Handle());
  ASSERT_TRUE(pane.Create(7100, &view));
  ASSERT_TRUE(pane.IsInServiceView());
  CWnd* button = pane.GetDlgItem(2000);
  ASSERT_NE(nullptr, button);
  EXPECT_EQ("Filtr: ", button->GetWindowTextString().str());
  EXPECT_EQ(button->m_hWnd, ::GetWindow(pane.m_hWnd, GW_CHILD));  // top of the z-order
  const RECT b = VxlChildRect(button->m_hWnd);
  EXPECT_EQ(40, b.right - b.left);
  pane.Relayout();
  EXPECT_EQ(42, pane.GetButtonOffset());
  EXPECT_EQ(42, VxlChildRect(pane.GetDlgItem(101)->m_hWnd).left);
  EXPECT_EQ(42, VxlChildRect(pane.GetDlgItem(103)->m_hWnd).left);  // the offset is taken once and kept

  // A button carrying the value 44 takes no room: the first line starts at the left edge.
  ::SetWindowLong(button->m_hWnd, GWL_USERDATA, 44);
  pane.Relayout();
  EXPECT_EQ(0, pane.GetButtonOffset());
  EXPECT_EQ(0, VxlChildRect(pane.GetDlgItem(101)->m_hWnd).left);

  // The pane's text starts with the button's caption; each child's text ends at its line feed.
  EXPECT_EQ("Filtr: Okres:StanEksport", pane.GetPaneText().str());
  char buffer[10] = "xxxxxxxxx";
  EXPECT_EQ(6, pane.SendMessage(WM_GETTEXT, 7, reinterpret_cast<LPARAM>(buffer)));
  EXPECT_STREQ("Filtr:", buffer);
  EXPECT_EQ(0, pane.SendMessage(WM_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer)));
  EXPECT_EQ(0, pane.SendMessage(WM_GETTEXT, 10, 0));
  EXPECT_EQ(24, pane.SendMessage(WM_GETTEXTLENGTH));
}

TEST_F(Panes, ListMenuSendsItsCommandsToTheView) {
  MakeParents();
  TestFilterPane pane(res.Handle());
  ASSERT_TRUE(pane.Create(7100, &view));
  driver_.AnswerPopupMenu(ID_FILTER_FIND);
  EXPECT_TRUE(UiClick(pane.GetDlgItem(2000)->m_hWnd));
  ASSERT_EQ(1u, view.commands.size());
  EXPECT_EQ(ID_FILTER_FIND, view.commands[0].first);
  EXPECT_EQ(pane.m_hWnd, view.commands[0].second);

  // Restoring the defaults stays with the pane.
  driver_.AnswerPopupMenu(ID_FILTER_RESTOREDEFAULTS);
  UiClick(pane.GetDlgItem(2000)->m_hWnd);
  EXPECT_EQ(1u, view.commands.size());
  EXPECT_EQ(1, pane.resets);
  EXPECT_TRUE(pane.IsModified());
}

TEST_F(Panes, PanesDockAtTheTopOfTheView) {
  MakeParents();
  TestFilterPane filter(res.Handle());
  CVktTitleWnd title(7101, nullptr);
  title.m_hResource = res.Handle();
  ASSERT_TRUE(title.Create(7101, &view));
  ASSERT_TRUE(filter.Create(7100, &view));
  CRect titleRect, filterRect;
  title.GetWindowRect(&titleRect);
  filter.GetWindowRect(&filterRect);
  AFX_SIZEPARENTPARAMS layout{};
  layout.rect = RECT{0, 0, 600, 400};
  layout.hDWP = BeginDeferWindowPos(2);
  title.SendMessage(WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout));
  filter.SendMessage(WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout));
  EndDeferWindowPos(layout.hDWP);
  EXPECT_EQ(titleRect.Height() + filterRect.Height(), layout.rect.top);
  EXPECT_EQ(layout.rect.top, layout.sizeTotal.cy);
  const RECT f = VxlChildRect(filter.m_hWnd);
  EXPECT_EQ(titleRect.Height(), f.top);
  EXPECT_EQ(600, f.right - f.left);
  // A collapsed filter pane takes no room.
  filter.SetCollapsed(1);
  layout.rect = RECT{0, 0, 600, 400};
  filter.SendMessage(WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout));
  EXPECT_EQ(0, layout.rect.top);
}

// ---- the title pane and the associated services ---------------------------------------------------

const wchar_t kAssocConfig[] =
    L"<cfg><assoc><assoc_service progid='Test.Lista.1'>"
    L"<menu_item label='Pierwsza' progid='Test.Lista.1' accel_key='F5' accel_modifier='3' params='7'/>"
    L"<!-- a comment -->"
    L"<menu_item label='Ukryta' progid='Test.Lista.1' visible='false'/>"
    L"<menu_item label='Zakazana' progid='Test.Zakazana.1'/>"
    L"<menu_sep/>"
    L"<MENU_POPUP label='Inne'>"
    L"<menu_item label='Druga' progid='Nieznana.1' accel_key='N' accel_modifier='4'/>"
    L"</MENU_POPUP>"
    L"<menu_popup label='Pusta'/>"
    L"<menu_item label='Zla' style='x' image='3' accel_key='Q'/>"
    L"</assoc_service></assoc>"
    L"<banned><service progid='Test.Zakazana.1'/></banned></cfg>";

// The view's associated services: loaded from the host and activated by recording the choice.
class TestAssoc : public CVktAssocSvc {
 public:
  explicit TestAssoc(IUnknown* host) : host_(host) {}
  [[nodiscard]] HRESULT Init() override {
    ++inits;
    return LoadMenu(host_, L"Test.Lista.1");
  }
  [[nodiscard]] HRESULT Activate(REFCLSID clsid, const VARIANT& context) override {
    activated.emplace_back(clsid, _variant_t(context));
    return S_OK;
  }
  int inits = 0;
  std::vector<std::pair<CLSID, _variant_t>> activated;

 private:
  IUnknown* host_;
};

std::string ItemText(HMENU menu, int position) {
  char text[100] = {};
  GetMenuString(menu, UINT(position), text, sizeof text, MF_BYPOSITION);
  return text;
}

TEST_F(Panes, AssociatedServicesMenuFromTheConfiguration) {
  ASSERT_TRUE(host_->SetConfiguration(kAssocConfig));
  HKEY key = nullptr;
  ASSERT_EQ(0, RegCreateKeyW(HKEY_CLASSES_ROOT, L"Test.Lista.1\\CLSID", &key));
  RegSetString(key, nullptr, L"{5D7E1C52-8A3B-4F60-9E21-0C4B7A6D3F18}");
  RegCloseKey(key);
  TestAssoc assoc(static_cast<IVktInstance*>(host_.get()));
  ASSERT_EQ(S_OK, assoc.Init());
  RegDeleteTreeW(HKEY_CLASSES_ROOT, L"Test.Lista.1");

  HMENU menu = assoc.GetMenuHandle();
  // Hidden and banned items take no place and no id; the ids follow the kept nodes.
  ASSERT_EQ(5, GetMenuItemCount(menu));
  EXPECT_EQ("Pierwsza\tCtrl+Alt+F5", ItemText(menu, 0));
  EXPECT_EQ(1u, GetMenuItemID(menu, 0));
  EXPECT_EQ(MF_SEPARATOR, GetMenuState(menu, 1, MF_BYPOSITION) & MF_SEPARATOR);
  EXPECT_EQ("Inne", ItemText(menu, 2));
  HMENU inner = GetSubMenu(menu, 2);
  ASSERT_NE(nullptr, inner);
  EXPECT_EQ("Druga\tShift+N", ItemText(inner, 0));
  EXPECT_EQ(3u, GetMenuItemID(inner, 0));
  HMENU empty = GetSubMenu(menu, 3);
  ASSERT_NE(nullptr, empty);
  EXPECT_EQ(0, GetMenuItemCount(empty));
  // An attribute that does not convert leaves the later ones at their defaults.
  EXPECT_EQ("Zla", ItemText(menu, 4));
  EXPECT_EQ(5u, GetMenuItemID(menu, 4));
  ASSERT_EQ(5, assoc.GetNodeCount());
  EXPECT_EQ(-1, assoc.GetNode(4)->m_nImage);
  EXPECT_EQ("", assoc.GetNode(4)->m_strAccelKey);

  // A registered ProgID gives the class; an unknown one leaves it zero; parameters as given.
  EXPECT_EQ(kTestServiceClsid, assoc.GetNode(0)->m_clsid);
  EXPECT_EQ(CLSID_NULL, assoc.GetNode(2)->m_clsid);
  EXPECT_EQ(_variant_t(L"7"), assoc.GetNode(0)->m_params);
  EXPECT_EQ(VT_NULL, assoc.GetNode(2)->m_params.vt);

  // Loaded once.
  EXPECT_EQ(S_OK, assoc.LoadMenu(static_cast<IVktInstance*>(host_.get()), L"Inna.1"));
  EXPECT_EQ(5, assoc.GetNodeCount());
  EXPECT_EQ(E_INVALIDARG, assoc.ActivateItem(5));
}

TEST_F(Panes, TitleLinksSendCommandsAndOpenTheServicesMenu) {
  MakeParents();
  ASSERT_TRUE(host_->SetConfiguration(kAssocConfig));
  TestAssoc assoc(static_cast<IVktInstance*>(host_.get()));
  CVktTitleWnd title(7101, nullptr);
  title.m_hResource = res.Handle();
  title.SetAssocLinkId(3004);
  title.SetAssocSvc(&assoc);
  title.SetCmdToMainWnd(0);
  title.AddNotifyCmdId(13344);
  ASSERT_TRUE(title.Create(7101, &plain));

  EXPECT_TRUE(UiClick(title.GetDlgItem(13312)->m_hWnd));
  EXPECT_TRUE(UiClick(title.GetDlgItem(13344)->m_hWnd));
  ASSERT_EQ(2u, plain.commands.size());
  EXPECT_EQ(13312u, plain.commands[0].first);
  EXPECT_EQ(13344u, plain.commands[1].first);

  // The name link reads the menu as it opens; the chosen item's service is activated.
  driver_.AnswerPopupMenu(1);
  EXPECT_TRUE(UiClick(title.GetDlgItem(3004)->m_hWnd));
  EXPECT_EQ(1, assoc.inits);
  driver_.AnswerPopupMenu(3);
  UiClick(title.GetDlgItem(3004)->m_hWnd);
  EXPECT_EQ(1, assoc.inits);  // not read again
  ASSERT_EQ(2u, assoc.activated.size());
  EXPECT_EQ(_variant_t(L"7"), assoc.activated[0].second);
  EXPECT_EQ(CLSID_NULL, assoc.activated[1].first);
  EXPECT_EQ(2u, plain.commands.size());
}

TEST_F(Panes, WithoutItsConfigurationTheMenuIsAskedForAgain) {
  MakeParents();
  TestAssoc assoc(static_cast<IVktInstance*>(host_.get()));  // the default configuration lacks the ProgID
  CVktTitleWnd title(7101, nullptr);
  title.m_hResource = res.Handle();
  title.SetAssocLinkId(3004);
  title.SetAssocSvc(&assoc);
  ASSERT_TRUE(title.Create(7101, &plain));
  VKT_NMHYPERLINK nm{{title.GetDlgItem(3004)->m_hWnd, 3004, VKT_NM_LINKMENUOPENING}, nullptr, 0};
  EXPECT_EQ(-1, title.SendMessage(WM_NOTIFY, 3004, reinterpret_cast<LPARAM>(&nm)));
  EXPECT_EQ(-1, title.SendMessage(WM_NOTIFY, 3004, reinterpret_cast<LPARAM>(&nm)));
  EXPECT_EQ(2, assoc.inits);
  EXPECT_FALSE(assoc.IsLoaded());
  EXPECT_EQ(nullptr, nm.hMenu);
}

TEST_F(Panes, TheModulesTitlePaneCarriesTheListsLinks) {
  MakeParents();
  CVktTitleWnd title;  // the module's template 3009
  title.m_hResource = ModuleHandleOf(reinterpret_cast<const void*>(&CGridInfoImpl::FormatInfoText));
  title.SetCmdToMainWnd(0);
  ASSERT_TRUE(title.Create(title.GetTemplateID(), &plain));
  EXPECT_EQ(3009u, title.GetTemplateID());
  EXPECT_EQ("e-Sprawozdania finansowe", UiText(title.GetDlgItem(3004)->m_hWnd));
  EXPECT_TRUE(UiClick(title.GetDlgItem(13328)->m_hWnd));
  ASSERT_EQ(1u, plain.commands.size());
  EXPECT_EQ(13328u, plain.commands[0].first);
}

TEST(TitleColours, TheFirstChildIsLighter) {
  EXPECT_EQ(RGB(89, 89, 89), CVktTitleWnd::TextColorFor(RGB(0, 0, 0), true));
  EXPECT_EQ(RGB(0, 0, 0), CVktTitleWnd::TextColorFor(RGB(0, 0, 0), false));
  EXPECT_EQ(RGB(255, 119, 219), CVktTitleWnd::TextColorFor(RGB(255, 46, 200), true));
}

// A frame that records the services it is asked to open.
class RecordingFrame : public esf_test::ComFake<IVktFrame> {
 public:
  [[nodiscard]] HRESULT AddMenu(HMENU) override { return S_OK; }
  [[nodiscard]] HRESULT AddToolItem(LONG, void*, HMENU, BSTR, LONG) override { return S_OK; }
  [[nodiscard]] HRESULT AddPaneItem(LONG, BSTR, LONG) override { return S_OK; }
  [[nodiscard]] HRESULT ActivateServiceCLSID(REFCLSID clsid, VARIANT) override {
    opened.push_back(clsid);
    return answer;
  }
  [[nodiscard]] HRESULT GetActiveService(IUnknown**) override { return E_NOTIMPL; }
  std::vector<CLSID> opened;
  HRESULT answer = S_OK;
};

TEST(AssocActivation, OpensTheServiceInTheFrame) {
  RecordingFrame frame;
  EXPECT_EQ(S_OK, CVktAssocSvc::ActivateInFrame(&frame, kTestServiceClsid, _variant_t()));
  frame.answer = E_ACCESSDENIED;
  EXPECT_EQ(E_ACCESSDENIED, CVktAssocSvc::ActivateInFrame(&frame, CLSID_NULL, _variant_t()));
  EXPECT_EQ((std::vector<CLSID>{kTestServiceClsid, CLSID_NULL}), frame.opened);
  RefreshCounter notAFrame;
  EXPECT_EQ(E_NOINTERFACE, CVktAssocSvc::ActivateInFrame(&notAFrame, CLSID_NULL, _variant_t()));
  EXPECT_EQ(E_NOTIMPL, CVktAssocSvc().Activate(CLSID_NULL, _variant_t()));
}

}  // namespace
}  // namespace esf_test
