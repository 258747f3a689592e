// The stand-in host's frame and instance: a service opened by its class takes its module's menus,
// toolbar and filters into the frame, commands and operations reach it, refresh notices reach every
// open service; the configuration tree, banned services, the period context and the refusal tip.
#include "platform/base/clock.h"
#include "platform/mfc/app.h"
#include "platform/mfc/wnd.h"
#include "platform/msxml/msxml.h"
#include "tests/framework/services/service_fixture.h"

namespace {

using esf_test::kTestServiceClsid;
using esf_test::ServiceFixture;
using esf_test::TestService;

class HostFrameTest : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    RegisterTestService(L"Esf.UslugaTestowa.1");
    Exec(L"UPDATE ui_Modul SET uim_ProgId = 'Esf.UslugaTestowa.1' WHERE uim_Id = 1");
  }
  void TearDown() override {
    frame_.reset();
    UnregisterTestService();
    ServiceFixture::TearDown();
  }
};

std::vector<std::wstring> Captions(const std::vector<esf::host::FrameOperation>& operations) {
  std::vector<std::wstring> out;
  for (const auto& o : operations) out.push_back(o.caption);
  return out;
}

TEST_F(HostFrameTest, AServiceOpenedByItsClassBringsItsModulesMenusToolbarAndFilters) {
  ASSERT_EQ(S_OK, frame_->ActivateServiceCLSID(kTestServiceClsid, _variant_t()));
  TestService* service = factory.last;
  ASSERT_NE(nullptr, service);
  EXPECT_EQ(1, service->ModuleId());
  EXPECT_EQ(1, service->activations);
  EXPECT_EQ(1, service->active);

  // The view lives in the frame's window.
  CComPtr<IUnknown> active;
  ASSERT_EQ(S_OK, frame_->GetActiveService(&active.p));
  CComPtr<IOleWindow> window;
  ASSERT_EQ(S_OK, active->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&window.p)));
  HWND view = nullptr, frameWindow = nullptr;
  EXPECT_EQ(S_OK, window->GetWindow(&view));
  EXPECT_EQ(S_OK, frame_->GetWindow(&frameWindow));
  EXPECT_EQ(frameWindow, GetParent(view));

  EXPECT_EQ((std::vector<std::wstring>{L"Sprawozdanie", L"Dodaj", L"Popraw", L"Usuń", L"", L"Drukuj"}),
            Captions(frame_->MenuOperations()));
  EXPECT_EQ((std::vector<std::wstring>{L"Dodaj", L"Popraw", L"Usuń"}), Captions(frame_->ToolOperations()));
  ASSERT_EQ(3u, frame_->Filters().size());
  EXPECT_EQ(L"Zatwierdzone", frame_->Filters()[0].name);
  EXPECT_EQ(L"Rok obrotowy", frame_->AssociatedModules().at(0).caption);
  EXPECT_EQ(L"Sprawozdania finansowe", frame_->Title());
  // The frame builds the menus itself: the service put no menu of its own into it.
  EXPECT_TRUE(frame_->Menu().empty());

  // A menu item of the definitions runs through the service's operations; a host command goes to it.
  SelectUpperRow(service, 1);
  ASSERT_EQ(S_OK, frame_->RunOperation(frame_->MenuOperations()[2]));
  ASSERT_EQ(S_OK, frame_->RunCommand(13344));
  EXPECT_EQ((std::vector<LONG>{13328, 13344}), service->commands);
  // The list commands are enabled while the upper list has a current row; the add family has no
  // state of its own, so the host keeps its own.
  bool enabled = false, handled = false;
  ASSERT_EQ(S_OK, frame_->CommandState(13328, &enabled, &handled));
  EXPECT_TRUE(handled);
  EXPECT_TRUE(enabled);
  ASSERT_EQ(S_OK, frame_->CommandState(13312, &enabled, &handled));
  EXPECT_FALSE(handled);

  // Asked again for the same class and context, the frame activates the open service.
  ASSERT_EQ(S_OK, frame_->ActivateServiceCLSID(kTestServiceClsid, _variant_t()));
  EXPECT_EQ(1u, frame_->ServiceCount());
  EXPECT_EQ(2, service->activations);
}

TEST_F(HostFrameTest, RefreshNoticesReachEveryOpenServiceAndAnotherServiceTakesTheFrame) {
  ASSERT_EQ(S_OK, frame_->ActivateServiceCLSID(kTestServiceClsid, _variant_t(LONG(1))));
  TestService* first = factory.last;
  ASSERT_EQ(S_OK, frame_->ActivateServiceCLSID(kTestServiceClsid, _variant_t(LONG(2))));
  TestService* second = factory.last;
  ASSERT_NE(first, second);
  EXPECT_EQ(2u, frame_->ServiceCount());
  EXPECT_EQ(1, first->deactivations);
  EXPECT_EQ(0, first->active);
  EXPECT_EQ(1, second->active);

  const CLSID changed = MakeGuid("D8EB5B86-E119-4178-A49B-6EF1258B0573");
  ASSERT_EQ(S_OK, host_->RefreshAllServices(changed, rhtPostEdit, _variant_t(LONG(5))));
  for (TestService* s : {first, second}) {
    ASSERT_EQ(1u, s->refreshes.size());
    EXPECT_EQ(changed, s->refreshes[0].clsid);
    EXPECT_EQ(rhtPostEdit, s->refreshes[0].type);
  }

  // A closed service hears nothing more.
  frame_->CloseService(static_cast<IVktService*>(first));
  EXPECT_EQ(1u, host_->ServiceCount());
  frame_->CloseAll();
  EXPECT_EQ(0u, host_->ServiceCount());
  EXPECT_EQ(nullptr, frame_->ActiveService());
}

// What a title pane's link or a context menu sends to the application's main window reaches the list.
TEST_F(HostFrameTest, TheFrameIsTheMainWindowAndHandsWhatIsSentThereToTheActiveService) {
  ASSERT_EQ(S_OK, frame_->ActivateServiceCLSID(kTestServiceClsid, _variant_t()));
  TestService* service = factory.last;
  ASSERT_NE(nullptr, service);
  HWND frameWindow = nullptr;
  ASSERT_EQ(S_OK, frame_->GetWindow(&frameWindow));
  CWinApp* app = AfxGetApp();
  ASSERT_NE(nullptr, app);
  ASSERT_NE(nullptr, app->m_pMainWnd);
  EXPECT_EQ(frameWindow, app->m_pMainWnd->m_hWnd);

  // No current row: the list disables the edit, and a command it disables is swallowed.
  app->m_pMainWnd->SendMessage(WM_COMMAND, MAKEWPARAM(13328, 0), 0);
  EXPECT_TRUE(service->commands.empty());
  app->m_pMainWnd->SendMessage(WM_COMMAND, MAKEWPARAM(13312, 0), 0);
  EXPECT_EQ(std::vector<LONG>{13312}, service->commands);

  // A frame that goes is no main window any more.
  frame_.reset();
  EXPECT_EQ(nullptr, app->m_pMainWnd);
}

TEST_F(HostFrameTest, AClassThatIsNoServiceIsRefused) {
  EXPECT_EQ(REGDB_E_CLASSNOTREG,
            frame_->ActivateServiceCLSID(MakeGuid("00000000-0000-0000-0000-0000000000AB"), _variant_t()));
  EXPECT_EQ(0u, frame_->ServiceCount());
}

// A frame that does not build menus itself takes what the service puts into it.
TEST_F(HostFrameTest, AFrameWithoutDefinitionsShowsTheServicesOwnMenuToolsAndPanes) {
  std::unique_ptr<esf::host::HostFrame> plain;
  ASSERT_EQ(S_OK, esf::host::HostFrame::Create(host_.get(), false, &plain));
  CComPtr<IErpFrame> erp;
  EXPECT_EQ(E_NOINTERFACE, plain->QueryInterface(IID_IErpFrame, reinterpret_cast<void**>(&erp.p)));
  HMENU menu = CreateMenu();
  HMENU list = CreatePopupMenu();
  AppendMenu(list, MF_STRING, 13312, "&Dodaj");
  AppendMenu(list, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, MF_POPUP, UINT_PTR(list), "&Lista");
  ASSERT_EQ(S_OK, plain->AddMenu(menu));
  DestroyMenu(menu);
  CComBSTR caption(L"Dodaj");
  ASSERT_EQ(S_OK, plain->AddToolItem(13312, nullptr, nullptr, caption, 4));
  ASSERT_EQ(S_OK, plain->AddPaneItem(59137, nullptr, 0));
  ASSERT_EQ(3u, plain->Menu().size());
  EXPECT_TRUE(plain->Menu()[0].popup);
  EXPECT_EQ("&Dodaj", plain->Menu()[1].text);
  EXPECT_EQ(13312u, plain->Menu()[1].id);
  EXPECT_EQ(1, plain->Menu()[1].level);
  EXPECT_TRUE(plain->Menu()[2].separator);
  EXPECT_EQ("Dodaj", plain->Tools().at(0).text);
  EXPECT_EQ(59137, plain->Panes().at(0).id);
}

class HostInstanceTest : public ServiceFixture {};

TEST_F(HostInstanceTest, TheConfigurationTreeAnswersXPathsAndBansServices) {
  CComPtr<IXMLDOMNode> node;
  CComBSTR found(L"/cfg/assoc/assoc_service[@progid='Kalvero.SprawozdaniaFinansoweSvc.1']");
  ASSERT_EQ(S_OK, host_->GetConfigNode(found, &node.p));
  CComBSTR name;
  EXPECT_EQ(S_OK, node->get_nodeName(&name));
  EXPECT_EQ(std::wstring(L"assoc_service"), std::wstring(name));
  node.Release();
  CComBSTR missing(L"/cfg/assoc/assoc_service[@progid='Brak.Uslugi.1']");
  EXPECT_EQ(E_FAIL, host_->GetConfigNode(missing, &node.p));
  EXPECT_EQ(nullptr, node.p);

  EXPECT_FALSE(host_->SetConfiguration(L"<cfg><banned>"));
  ASSERT_TRUE(
      host_->SetConfiguration(L"<cfg><banned><service progid=\"Zadazudivov.ZestawienieSql.1\"/></banned></cfg>"));
  const struct {
    const wchar_t* progId;
    HRESULT banned;
  } cases[] = {
      {L"Zadazudivov.ZestawienieSql.1", S_OK},
      {L"Kalvero.SprawozdaniaFinansoweSvc.1", S_FALSE},
      {L"x' or '1'='1", S_FALSE},
  };
  for (const auto& c : cases) {
    CComBSTR progId(c.progId);
    EXPECT_EQ(c.banned, host_->IsServiceBanned(progId)) << _com_util::ToUtf8(c.progId);
  }
}

TEST_F(HostInstanceTest, ThePeriodContextIsAnsweredOnlyByAHostOfPeriods) {
  CComPtr<IHostPeriod> period;
  EXPECT_EQ(E_NOINTERFACE, host_->QueryInterface(IID_IHostPeriod, reinterpret_cast<void**>(&period.p)));
  CComPtr<IHostFiscalYear> year;
  EXPECT_EQ(S_OK, host_->QueryInterface(IID_IHostFiscalYear, reinterpret_cast<void**>(&year.p)));
  host_->SetPeriod(EsfDate(2019, 4, 1), EsfDate(2019, 6, 30));
  ASSERT_EQ(S_OK, host_->QueryInterface(IID_IHostPeriod, reinterpret_cast<void**>(&period.p)));
  DATE first = 0, last = 0;
  ASSERT_EQ(S_OK, period->GetCurrentPeriodDates(&first, &last));
  EXPECT_EQ(EsfDate(2019, 4, 1), first);
  EXPECT_EQ(EsfDate(2019, 6, 30), last);
}

TEST_F(HostInstanceTest, TheRefusalTipIsShownOnlyForARightNotHeld) {
  ASSERT_EQ(S_OK, host_->RightShowTip(5300, nullptr));
  EXPECT_TRUE(driver_.tips.empty());
  Exec(L"UPDATE pd_Uzytkownik SET uz_Administrator = 0 WHERE uz_Id = 1");
  ASSERT_EQ(S_OK, host_->RightShowTip(5300, nullptr));
  ASSERT_EQ(1u, driver_.tips.size());
  EXPECT_EQ("Pelkor ZQ", driver_.tips[0].title);
  EXPECT_EQ("Brak uprawnienia nr 5300 do wykonania tej operacji.", driver_.tips[0].text);
}

}  // namespace
