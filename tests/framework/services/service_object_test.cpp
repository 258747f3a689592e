// The service object as the host drives it: creation and rights, activation with its menus, command
// routing (an active dialog first, then the view, then the service), the refresh queue of an inactive
// service, and the standard submenus.
#include "tests/framework/services/recording_item.h"
#include "tests/framework/services/service_fixture.h"

namespace {

using esf_test::ServiceFixture;
using esf_test::TestService;

// A service that handles one command of its own (after the view's maps).
class RoutingService : public TestService {
 public:
  // Claims the command message of 4242 alone. FALSE for the rest tells the router that nobody took
  // the command, which the routing test sees as S_FALSE for 4343.
  BOOL OnCmdMsg(UINT id, int code, void*, AFX_CMDHANDLERINFO*) override {
    if (id != 4242 || code != CN_COMMAND) return FALSE;
    ++ownCommands;
    return TRUE;
  }
  int ownCommands = 0;
};

class ServiceObject : public ServiceFixture {
 protected:
  // Reads the window through the service's own GetWindow, so a service without a view shows up as
  // a failed expectation here.
  HWND ViewWindow(TestService* service) {
    HWND view = nullptr;
    EXPECT_EQ(S_OK, service->GetWindow(&view));
    return view;
  }
};

// Follows one view from creation to destruction: its parent, id and class, the contents of its
// panes, then what each call answers once the view is gone.
TEST_F(ServiceObject, TheViewIsMadeInTheHostWindowWithTheListsPanes) {
  TestService* service = MakeService(1);
  HWND view = ViewWindow(service);
  ASSERT_TRUE(IsWindow(view));
  HWND frame = nullptr;
  EXPECT_EQ(S_OK, frame_->GetWindow(&frame));
  EXPECT_EQ(frame, GetParent(view));
  EXPECT_EQ(int(VKT_ID_MAIN_PANE), GetDlgCtrlID(view));
  EXPECT_FALSE(IsWindowVisible(view));  // the host shows it
  EXPECT_STREQ("pel_svcwindow", GetWindowClassName(view));
  // The upper list shows the test table.
  CListCntEx& upper = service->View()->GetUpperContainer();
  ASSERT_NE(nullptr, upper.GetRS());
  EXPECT_EQ(3, upper.GetGrid()->GetRecordCountFromRecordset());
  // The lower list is itself the child window with the second pane's id, not a window nested
  // deeper.
  EXPECT_EQ(GetDlgItem(view, int(VKT_ID_SECOND_PANE)), service->View()->GetLowerContainer().m_hWnd);

  LONG kind = -1;
  EXPECT_EQ(S_OK, service->GetViewKind(&kind));
  EXPECT_EQ(0, kind);
  CComBSTR text;
  ASSERT_EQ(S_OK, service->GetText(0, &text));
  EXPECT_EQ(std::string("Lista testowa"), text.ToUtf8());

  // From here the service has no view. A second Destroy answers E_INVALIDARG, which is why the
  // fixture's TearDown accepts that code too, and GetViewKind fails, while CanDeactivate still
  // says yes so that such a service cannot hold up the host.
  ASSERT_EQ(S_OK, service->Destroy());
  EXPECT_FALSE(IsWindow(view));
  EXPECT_EQ(nullptr, service->GetView());
  EXPECT_EQ(E_INVALIDARG, service->Destroy());
  EXPECT_EQ(E_FAIL, service->GetViewKind(&kind));
  EXPECT_EQ(S_OK, service->CanDeactivate());
  EXPECT_EQ(S_OK, service->AddDefault());  // no view: nothing to do
  // Destroy dropped the data factory: the connection is gone until the next Init.
  EXPECT_EQ(nullptr, service->GetConnection());
}

// Checks the right at both places that ask for it, Create and ActivateView. User 1 loses the
// administrator flag first, so that right 5300 depends on a row of its own in the rights table.
TEST_F(ServiceObject, ARightThatIsNotHeldRefusesTheViewWithTheHostsText) {
  Exec(L"UPDATE pd_Uzytkownik SET uz_Administrator = 0 WHERE uz_Id = 1");
  CComObject<TestService>* service = nullptr;
  ASSERT_EQ(S_OK, CComObject<TestService>::CreateInstance(&service));
  // ATL hands out the new object with a count of zero. This pointer takes the first reference, and
  // since service_ stays null the fixture will not clean up: the test has to call Destroy itself.
  CComPtr<IUnknown> held(service->GetUnknown());
  EXPECT_EQ(S_OK, service->Init(host_->Factory(), _variant_t()));
  service->SetRightId(5300);
  const HRESULT refused = service->Create(static_cast<IVktWnd*>(frame_.get()), static_cast<IVktInstance*>(host_.get()));
  EXPECT_TRUE(FAILED(refused));
  // The refusal comes before any view is built, not by tearing down a finished one.
  EXPECT_EQ(0, service->viewsMade);
  CComPtr<IErrorInfo> info;
  // GetErrorInfo takes the thread's error object and clears it, so it is read right after the
  // refused call, before another call can replace it.
  ASSERT_EQ(S_OK, GetErrorInfo(0, &info.p));
  CComBSTR description;
  EXPECT_EQ(S_OK, info->GetDescription(&description));
  EXPECT_EQ(std::string("Brak uprawnienia nr 5300 do wykonania tej operacji."), description.ToUtf8());

  // Granted, the view is made; refused again later, it is not activated.
  Exec(L"INSERT INTO pd_UzytkownikUprawnienie (uzu_IdUzytkownika, uzu_IdUprawnienia) VALUES (1, 5300)");
  ASSERT_EQ(S_OK, service->Create(static_cast<IVktWnd*>(frame_.get()), static_cast<IVktInstance*>(host_.get())));
  Exec(L"DELETE FROM pd_UzytkownikUprawnienie");
  // The view made above is still there, but the right is looked up anew on activation and gives
  // the same code as the refused creation.
  EXPECT_EQ(refused, service->ActivateView());
  EXPECT_EQ(S_OK, service->Destroy());
}

// Two ways for Create to fail: a view that cannot be built gives E_OUTOFMEMORY, a missing host
// window E_INVALIDARG. After both the service holds no view, so there is nothing to destroy.
TEST_F(ServiceObject, AViewThatCannotBeMadeFailsTheCreation) {
  CComObject<TestService>* service = nullptr;
  ASSERT_EQ(S_OK, CComObject<TestService>::CreateInstance(&service));
  CComPtr<IUnknown> held(service->GetUnknown());
  EXPECT_EQ(S_OK, service->Init(host_->Factory(), _variant_t()));
  service->failView = true;
  EXPECT_EQ(E_OUTOFMEMORY,
            service->Create(static_cast<IVktWnd*>(frame_.get()), static_cast<IVktInstance*>(host_.get())));
  EXPECT_EQ(E_INVALIDARG, service->Create(nullptr, static_cast<IVktInstance*>(host_.get())));
  EXPECT_EQ(nullptr, service->GetView());
}

// MakeService builds only the plain test service, so the routing one is set up by hand. Storing it
// in service_ with a reference of its own lets TearDown destroy and release it.
TEST_F(ServiceObject, CommandsGoToAnActiveDialogFirstThenTheViewThenTheService) {
  CComObject<RoutingService>* service = nullptr;
  ASSERT_EQ(S_OK, CComObject<RoutingService>::CreateInstance(&service));
  service->AddRef();
  service_ = service;
  EXPECT_EQ(S_OK, service->Init(host_->Factory(), _variant_t()));
  ASSERT_EQ(S_OK, service->Create(static_cast<IVktWnd*>(frame_.get()), static_cast<IVktInstance*>(host_.get())));

  // With 0 as the second argument the command is run; with 1, as further down, the service is only
  // asked whether a handler exists.
  EXPECT_EQ(S_OK, service->OnCmd(VKT_ID_ADD, 0));
  EXPECT_EQ(std::vector<LONG>{LONG(VKT_ID_ADD)}, service->commands);
  // The view has no handler for 4242, so the command falls through to the service's own OnCmdMsg.
  EXPECT_EQ(S_OK, service->OnCmd(4242, 0));
  EXPECT_EQ(1, service->ownCommands);
  EXPECT_EQ(S_FALSE, service->OnCmd(4343, 0));
  // Asking for a handler runs nothing.
  EXPECT_EQ(S_OK, service->OnCmd(VKT_ID_ADD, 1));
  EXPECT_EQ(1u, service->commands.size());

  // A modal dialog is the active window: the command is its own, and it has no handler for it.
  HWND dialog = CreateWindowEx(0, WC_DIALOG, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // The window needs no modal loop: being active and of the dialog class is enough to draw the
  // command away from the view. The count of handled commands stays at 1 until the window is
  // destroyed.
  SetActiveWindow(dialog);
  EXPECT_EQ(S_FALSE, service->OnCmd(VKT_ID_ADD, 0));
  EXPECT_EQ(1u, service->commands.size());
  DestroyWindow(dialog);
  EXPECT_EQ(S_OK, service->OnCmd(VKT_ID_ADD, 0));
  EXPECT_EQ(2u, service->commands.size());
}

// Goes through the conditions for queueing in turn: inactive, active and shown, active but hidden.
// The view's window is shown first, because a hidden one would queue notices by itself.
TEST_F(ServiceObject, NoticesOfAnInactiveServiceQueueOnceEachAndReplayOnActivation) {
  TestService* service = MakeService(1);
  ShowWindow(ViewWindow(service), SW_SHOW);
  const CLSID a = MakeGuid("D8EB5B86-E119-4178-A49B-6EF1258B0573");
  const CLSID b = MakeGuid("66DDAD66-2DBF-4347-BD04-9A6067C0DA91");

  ASSERT_EQ(S_OK, service->SetActive(0));
  // Each row gives a notice and the queue length expected after it. The key is class plus type, so
  // the second row leaves the length at 1, while another type or another class adds an entry.
  const struct {
    CLSID clsid;
    tagRefreshType type;
    LONG context;
    size_t queued;
  } notices[] = {
      {a, rhtPostEdit, 5, 1},
      {a, rhtPostEdit, 6, 1},  // the same class and type: dropped, the first context stays
      {a, rhtPostAdd, 7, 2},
      {b, rhtPostEdit, 8, 3},
  };
  for (const auto& n : notices) {
    ASSERT_EQ(S_OK, service->Refresh(n.clsid, n.type, _variant_t(n.context)));
    EXPECT_EQ(n.queued, service->RefreshQueue().size());
  }
  // The entry still has context 5 from the first notice; the 6 of the repeated one is lost.
  EXPECT_EQ(LONG(5), LONG(service->RefreshQueue()[0].context));
  EXPECT_TRUE(service->objectChanges.empty());
  service->objectChanges.clear();

  // Activation empties the queue and clears the pending flag together.
  ASSERT_EQ(S_OK, service->SetActive(1));
  EXPECT_TRUE(service->RefreshQueue().empty());
  EXPECT_FALSE(service->IsRefreshPending());
  // The replay reached the view (its grid kept in step) for each queued notice; nothing is queued again.
  ASSERT_EQ(S_OK, service->SetActive(1));
  EXPECT_TRUE(service->RefreshQueue().empty());

  // Active and shown: at once; a hidden view queues.
  ASSERT_EQ(S_OK, service->Refresh(a, rhtRefresh, _variant_t()));
  EXPECT_TRUE(service->RefreshQueue().empty());
  ShowWindow(ViewWindow(service), SW_HIDE);
  ASSERT_EQ(S_OK, service->Refresh(a, rhtRefresh, _variant_t()));
  EXPECT_EQ(1u, service->RefreshQueue().size());
  // An immediate refresh clears the pending flag: what was queued before is dropped at the next replay.
  ShowWindow(ViewWindow(service), SW_SHOW);
  ASSERT_EQ(S_OK, service->Refresh(b, rhtRefresh, _variant_t()));
  EXPECT_FALSE(service->IsRefreshPending());
  // Activating the view is the next replay. With the flag already cleared it has nothing to
  // deliver, yet it still has to leave the queue empty.
  ASSERT_EQ(S_OK, service->ActivateView());
  EXPECT_TRUE(service->RefreshQueue().empty());
}

// Shows that a queued notice keeps enough to bring the list up to date later: the class decides
// that the list is concerned, the context names the row.
TEST_F(ServiceObject, AReplayedNoticeRefreshesTheUpperList) {
  TestService* service = MakeService(1);
  ShowWindow(ViewWindow(service), SW_SHOW);
  // Gives the view's list the class used in the notice below, so that the two match.
  service->View()->GetCommOps().SetClass(0, esf_test::kTestClsid);
  ASSERT_EQ(S_OK, service->SetActive(0));
  // The row is inserted while the service is inactive. The grid goes on showing 3 records after
  // the notice, and 4 only once activation has replayed it.
  Exec(L"INSERT INTO tst_Pozycja (tp_Id, tp_Nazwa, tp_Kwota) VALUES (4, 'Czwarta', 40)");
  ASSERT_EQ(S_OK, service->Refresh(esf_test::kTestClsid, rhtPostAdd, _variant_t(LONG(4))));
  CListCntEx& upper = service->View()->GetUpperContainer();
  EXPECT_EQ(3, upper.GetGrid()->GetRecordCountFromRecordset());
  ASSERT_EQ(S_OK, service->SetActive(1));
  EXPECT_EQ(4, upper.GetGrid()->GetRecordCountFromRecordset());
  // The context of the add notice, 4, also becomes the current row, so the user lands on the new
  // object.
  EXPECT_EQ(LONG(4), LONG(upper.GetCurrentID()));
  EXPECT_TRUE(driver_.tips.empty());  // the new row is shown: no notice
}

// Pins the answers a host may build on: which interfaces report rich errors, which can be queried,
// and when two services count as the same.
TEST_F(ServiceObject, InterfacesAnswerAsTheHostExpects) {
  TestService* service = MakeService(1);
  const struct {
    IID iid;
    HRESULT supports;
  } cases[] = {{IID_IVktService, S_OK},
               {IID_IVktServiceView, S_OK},
               {IID_IVktText, S_OK},
               {IID_IVktRefresh, S_FALSE},
               {IID_IErpService, S_FALSE}};
  for (const auto& c : cases) EXPECT_EQ(c.supports, service->InterfaceSupportsErrorInfo(c.iid));
  CComPtr<IUnknown> any;
  // The raw pointer is filled directly, so it has to be released and emptied in each pass;
  // otherwise the next interface would overwrite a held reference.
  for (const IID& iid : {IID_IVktRefresh, IID_IVktService, IID_IVktServiceView, IID_IVktText, IID_IVktWnd,
                         IID_IOleWindow, IID_ISupportErrorInfo, IID_IErpService}) {
    EXPECT_EQ(S_OK, service->QueryInterface(iid, reinterpret_cast<void**>(&any.p)));
    any.Release();
  }
  LONG value = 0;
  EXPECT_EQ(S_OK, service->QueryContext(0, &value));
  EXPECT_EQ(1, value);
  // The service was initialised with an empty context. Its class with an empty context matches;
  // the same class with LONG 1, or another class with an empty context, answers S_FALSE.
  EXPECT_EQ(S_OK, service->IsSameService(esf_test::kTestServiceClsid, _variant_t()));
  EXPECT_EQ(S_FALSE, service->IsSameService(esf_test::kTestServiceClsid, _variant_t(LONG(1))));
  EXPECT_EQ(S_FALSE, service->IsSameService(CLSID_NULL, _variant_t()));
}

// The host learns the view's commands without showing the service; not while it shows it.
TEST_F(ServiceObject, TheViewsCommandsAreQueriedWithoutShowingIt) {
  // Lives on the stack, so its reference counts are fixed numbers and Release never deletes it. It
  // keeps the ids and ignores titles and captions.
  class Sink : public IErpCommandSink {
   public:
    [[nodiscard]] HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    [[nodiscard]] HRESULT SetTitle(BSTR) override { return S_OK; }
    [[nodiscard]] HRESULT AddCommand(LONG id, BSTR) override {
      ids.push_back(id);
      return S_OK;
    }
    std::vector<LONG> ids;
  } sink;
  TestService* service = MakeService(1);
  // A service that already has its view refuses the query and keeps that view as it was.
  EXPECT_EQ(E_UNEXPECTED, service->QueryViewCommands(static_cast<IVktWnd*>(frame_.get()),
                                                     static_cast<IVktInstance*>(host_.get()), &sink));
  EXPECT_NE(nullptr, service->GetView());
  EXPECT_EQ(S_OK, service->Destroy());
  // Destroy dropped the data factory, so the service needs a new Init before it can be queried.
  EXPECT_EQ(S_OK, service->Init(host_->Factory(), _variant_t()));
  ASSERT_EQ(S_OK, service->QueryViewCommands(static_cast<IVktWnd*>(frame_.get()),
                                             static_cast<IVktInstance*>(host_.get()), &sink));
  // The query leaves no view behind, so the service can still be created normally afterwards.
  EXPECT_EQ(nullptr, service->GetView());
  // Sorted first, so the check covers which commands are reported and not their order.
  std::sort(sink.ids.begin(), sink.ids.end());
  EXPECT_EQ((std::vector<LONG>{17537, 17538, 17539, 17540, 17541}), sink.ids);
}

// Runs AddItem through its four outcomes: success, a failure of New, a New that answers S_FALSE,
// and a class that COM does not know.
TEST_F(ServiceObject, TheHostsAddMakesTheObjectAndOpensItsDialogOrShowsWhyNot) {
  esf_test::RecordingClasses classes;
  TestService* service = MakeService(1);
  // The context given to the service reaches New unchanged, and the dialog is opened only after
  // New has succeeded.
  ASSERT_EQ(S_OK, service->AddItem(esf_test::kRecordingItemClsid, _variant_t(LONG(3))));
  EXPECT_EQ((std::vector<std::string>{"A New 3", "A EditInDialog"}), classes.script.log);
  classes.script.log.clear();
  // When New fails, the log ends with it: no dialog is opened, the user gets one tip and the
  // caller gets the code.
  classes.script.newResult = E_ACCESSDENIED;
  EXPECT_EQ(E_ACCESSDENIED, service->AddItem(esf_test::kRecordingItemClsid, _variant_t()));
  EXPECT_EQ(std::vector<std::string>{"A New"}, classes.script.log);
  EXPECT_EQ(1u, driver_.tips.size());
  // S_FALSE goes back to the caller like a failure code but is not reported: the number of tips
  // stays at 1.
  classes.script.newResult = S_FALSE;
  EXPECT_EQ(S_FALSE, service->AddItem(esf_test::kRecordingItemClsid, _variant_t()));
  EXPECT_EQ(1u, driver_.tips.size());
  EXPECT_EQ(REGDB_E_CLASSNOTREG, service->AddItem(MakeGuid("00000000-0000-0000-0000-0000000000AB"), _variant_t()));
}

// Builds a new menu on each call, with one popup holding one command. These are the first two
// entries, "&Lista" and "&Dodaj", expected in the frame below.
HMENU ListMenu() {
  HMENU menu = CreateMenu();
  HMENU list = CreatePopupMenu();
  AppendMenu(list, MF_STRING, VKT_ID_ADD, "&Dodaj");
  AppendMenu(menu, MF_POPUP, UINT_PTR(list), "&Lista");
  return menu;
}

// A frame without definitions of its own takes the service's menu with the two standard submenus.
TEST_F(ServiceObject, ActivationPutsTheMenuWithReportsAndOperationsIntoAPlainFrame) {
  std::unique_ptr<esf::host::HostFrame> plain;
  // The fixture's own frame is created with true; this one gets false and so has no menu
  // definitions to put before the service's.
  ASSERT_EQ(S_OK, esf::host::HostFrame::Create(host_.get(), false, &plain));
  CComObject<TestService>* service = nullptr;
  ASSERT_EQ(S_OK, CComObject<TestService>::CreateInstance(&service));
  CComPtr<IUnknown> held(service->GetUnknown());
  EXPECT_EQ(S_OK, service->Init(host_->Factory(), _variant_t()));
  service->resourceMenu = ListMenu;
  service->toolItems = {{VKT_ID_ADD, 301, 0, 0, "Dodaj", 4}, {-1, 302, 0, 0, "Nic", 0}};
  const CLSID report = esf_test::kRecordingItemClsid;
  // The entry without a caption becomes a separator and uses up no command id, so A gets 13424 and
  // B the very next one, 13425.
  service->reportItems = {{"A", &report, 0}, {nullptr, nullptr, 0}, {"B", &report, 0}};
  std::vector<std::string> captions;
  // All captions are stored before the loop below takes their c_str(). Filling both lists in one
  // loop would let the vector grow and move the strings, leaving earlier items with dangling
  // pointers.
  for (int i = 0; i < 18; ++i) captions.push_back("O" + std::to_string(i));
  for (const std::string& c : captions) service->operationItems.push_back({c.c_str(), CLSID_NULL, 0, {}, 1});
  ASSERT_EQ(S_OK, service->Create(static_cast<IVktWnd*>(plain.get()), static_cast<IVktInstance*>(host_.get())));
  ASSERT_EQ(S_OK, service->ActivateView());

  std::vector<std::pair<std::string, UINT>> shown;
  for (const auto& e : plain->Menu()) shown.push_back({e.separator ? "-" : e.text, e.id});
  // Eight entries come before the operations (two of the list menu, a separator, the reports popup
  // with its three items, the operations popup) and 16 operations follow, which makes 24.
  ASSERT_GE(shown.size(), 24u);
  const std::vector<std::pair<std::string, UINT>> head = {
      {"&Lista", 0}, {"&Dodaj", VKT_ID_ADD},       {"-", 0},     {"&Zadazudivov", 0}, {"A", 13424}, {"-", 0},
      {"B", 13425},  {"Parametr&y i słowniki", 0}, {"O0", 13408}};
  // Checks the head only up to O0; the far end is checked below through the last entry.
  const std::vector<std::pair<std::string, UINT>> first(shown.begin(), shown.begin() + 9);
  EXPECT_EQ(head, first);
  // Only the first 16 operations: the last one shown is O15 at 13423.
  const std::pair<std::string, UINT> last{"O15", 13423};
  EXPECT_EQ(last, shown.back());
  ASSERT_EQ(2u, plain->Tools().size());
  EXPECT_EQ(LONG(VKT_ID_ADD), plain->Tools()[0].id);
  EXPECT_EQ(0, plain->Tools()[1].id);  // -1: no command
  // This service is not in service_, so it is destroyed here, while the plain frame that hosts its
  // view still exists.
  EXPECT_EQ(S_OK, service->Destroy());
}

}  // namespace
