// The extension tab container and its OLE-control tabs, driven as an outside extension drives them
// while the object dialog is open; the sample control records every call it gets by name.
#include "framework/extensions/tab_container.h"

#include "framework/extensions/grid_tab_page.h"
#include "framework/extensions/ole_control_page.h"
#include "tests/framework/extensions/extension_fixture.h"

namespace ext_test {
namespace {

using sample_extensions::kControl;

class TabContainer : public ExtensionFixture {
 protected:
  // Runs the dialog; fn gets the container while it is open; closes with OK or Cancel.
  template <class Fn>
  void RunDialog(dlg_test::FakeObject& obj, Fn fn, bool ok = false) {
    dlg_test::TestPropertyDlg dlg(&obj, res.Handle());
    auto& script = driver.OnDialog(610).Do([&](HWND h) {
      CVktObjectPropertyOkno* tabs = CVktObjectPropertyOkno::Find(&obj);
      ASSERT_NE(tabs, nullptr);
      fn(h, *tabs, dlg);
    });
    if (ok)
      script.Ok();
    else
      script.Cancel();
    dlg.DoModal();
    EXPECT_TRUE(driver.errors.empty()) << driver.errors.front();
  }
  static std::vector<std::string> Tabs(HWND h) { return UiItems(UiFindControl(h, 12320)); }
};

TEST_F(TabContainer, OleControlTabHearsTheDialogsLifeByName) {
  dlg_test::FakeObject obj(2, &host);
  RunDialog(
      obj,
      [&](HWND h, CVktObjectPropertyOkno& tabs, dlg_test::TestPropertyDlg&) {
        ASSERT_EQ(tabs.AddOleControlTab(nullptr, kControl, nullptr, -1), S_OK);
        ASSERT_EQ(tabs.AddOleControlTab(nullptr, kControl, _bstr_t(L" "), -1), S_OK);
        EXPECT_EQ(Tabs(h), (std::vector<std::string>{"Ogólne", "Adres", "Uwagi", "Zakładka #0", " "}));
        EXPECT_EQ(Calls(), "");  // the control is made when its tab is first shown
        ASSERT_EQ(tabs.SelectTab(3), S_OK);
        EXPECT_EQ(Calls(), "Inicjuj(null)\nPoUtworzeniu\nNaAktywacje\n");
        reset_();
        ASSERT_EQ(tabs.SelectTab(0), S_OK);
        EXPECT_EQ(Calls(), "NaDeaktywacje\n");
        reset_();
      },
      true);
  EXPECT_EQ(Calls(), "NaOK\n");  // the second control was never made
  reset_();
  {
    // A context that has IDispatch reaches "Inicjuj" as an object; the page lets go of it after.
    CComPtr<IUnknown> context;
    ASSERT_EQ(CoCreateInstance(sample_extensions::kController, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&context)),
              S_OK);
    RunDialog(obj, [&](HWND, CVktObjectPropertyOkno& tabs, dlg_test::TestPropertyDlg&) {
      ASSERT_EQ(tabs.AddOleControlTab(context, kControl, nullptr, 0), S_OK);
      ASSERT_EQ(tabs.SelectTab(0), S_OK);
      EXPECT_EQ(Calls(), "Inicjuj(object)\nPoUtworzeniu\nNaAktywacje\n");
      reset_();
    });
  }
  EXPECT_EQ(Calls(), "NaAnuluj\n");
}

TEST_F(TabContainer, ActivationRefusedOnlyByABooleanFalse) {
  struct Case {
    const char* name;
    int answer;
    LONG selected;
  };
  const Case cases[] = {
      {"VT_BOOL false keeps the previous tab", sample_extensions::kAnswerFalse, 1},
      {"VT_BOOL true", sample_extensions::kAnswerTrue, 3},
      {"the number 0", sample_extensions::kAnswerZero, 3},
      {"nothing", sample_extensions::kAnswerNothing, 3},
  };
  for (const Case& c : cases) {
    activation_(c.answer);
    dlg_test::FakeObject obj(2, &host);
    LONG selected = -1;
    RunDialog(obj, [&](HWND, CVktObjectPropertyOkno& tabs, dlg_test::TestPropertyDlg&) {
      EXPECT_EQ(S_OK, tabs.SelectTab(1));
      ASSERT_EQ(tabs.AddOleControlTab(nullptr, kControl, _bstr_t(L"Kontrolka"), -1), S_OK);
      EXPECT_EQ(S_OK, tabs.SelectTab(3));
      EXPECT_EQ(S_OK, tabs.GetActiveTab(&selected));
    });
    EXPECT_EQ(selected, c.selected) << c.name;
  }
}

TEST_F(TabContainer, ControlWithoutMethodsAndNullClassId) {
  dlg_test::FakeObject obj(2, &host);
  RunDialog(obj, [&](HWND, CVktObjectPropertyOkno& tabs, dlg_test::TestPropertyDlg&) {
    // An object without IDispatch gets no calls and can always be shown.
    ASSERT_EQ(tabs.AddOleControlTab(nullptr, sample_extensions::kNoDispatch, nullptr, -1), S_OK);
    EXPECT_EQ(tabs.SelectTab(3), S_OK);
    LONG selected = -1;
    EXPECT_EQ(S_OK, tabs.GetActiveTab(&selected));
    EXPECT_EQ(selected, 3);
    // A null class id makes no window: the tab cannot be shown.
    ASSERT_EQ(tabs.AddOleControlTab(nullptr, CLSID_NULL, nullptr, -1), S_OK);
    EXPECT_EQ(S_OK, tabs.SelectTab(4));
    EXPECT_EQ(S_OK, tabs.GetActiveTab(&selected));
    EXPECT_EQ(selected, 3);
  });
  EXPECT_EQ(Calls(), "");
}

TEST_F(TabContainer, IndicesPositionsAndRefusals) {
  dlg_test::FakeObject obj(2, &host);
  RunDialog(obj, [&](HWND h, CVktObjectPropertyOkno& tabs, dlg_test::TestPropertyDlg&) {
    LONG count = 0;
    EXPECT_EQ(tabs.GetTabCount(nullptr), E_POINTER);
    EXPECT_EQ(tabs.GetActiveTab(nullptr), E_POINTER);
    ASSERT_EQ(tabs.GetTabCount(&count), S_OK);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(tabs.SelectTab(3), E_INVALIDARG);
    EXPECT_EQ(tabs.SelectTab(-1), E_INVALIDARG);
    EXPECT_EQ(tabs.RemoveTab(3), S_OK);
    EXPECT_EQ(S_OK, tabs.GetTabCount(&count));
    EXPECT_EQ(count, 3);
    ASSERT_EQ(tabs.AddOleControlTab(nullptr, kControl, _bstr_t(L"Pierwsza"), 0), S_OK);
    EXPECT_EQ(Tabs(h).front(), "Pierwsza");
    const std::wstring fifty(50, L'n');
    EXPECT_EQ(tabs.AddGridTab(_bstr_t(L"Siatka"), _bstr_t(L"SELECT 1"), nullptr, _bstr_t((fifty + L"x").c_str()), -1),
              VKT_E_GRIDTAB_NAME);
    EXPECT_EQ(tabs.AddGridTab(_bstr_t(L"Siatka"), _bstr_t(L"SELECT 1"), nullptr, _bstr_t(fifty.c_str()), -1), S_OK);
    EXPECT_EQ(Tabs(h).back(), "Siatka");
    // The grid tab's page comes from its own template, with the grid in place of control 3077; without
    // a host connection its query gives no rows and the tab stays empty.
    res.Dialog(VKT_IDD_INF_ZAKLADKA, R"(DIALOG 3076
STYLE DS_CONTROL | WS_CHILD
CONTROL 3077 Static "" WS_TABSTOP
)");
    HINSTANCE previous = AfxGetResourceHandle();
    AfxSetResourceHandle(res.Handle());
    EXPECT_EQ(S_OK, tabs.GetTabCount(&count));
    EXPECT_EQ(tabs.SelectTab(count - 1), S_OK);
    AfxSetResourceHandle(previous);
    LONG active = -1;
    EXPECT_EQ(S_OK, tabs.GetActiveTab(&active));
    EXPECT_EQ(active, count - 1);
    ASSERT_EQ(tabs.RemoveTab(0), S_OK);  // the page stays the container's
    EXPECT_EQ(Tabs(h).front(), "Ogólne");
  });
  // Object type 714 only appends.
  dlg_test::FakeObject appendOnly(2, &host);
  EXPECT_EQ(S_OK, appendOnly.SetObjectType(kAppendOnlyObjectType));
  RunDialog(appendOnly, [&](HWND h, CVktObjectPropertyOkno& tabs, dlg_test::TestPropertyDlg&) {
    ASSERT_EQ(tabs.AddOleControlTab(nullptr, kControl, _bstr_t(L"Ostatnia"), 0), S_OK);
    EXPECT_EQ(Tabs(h).back(), "Ostatnia");
  });
}

}  // namespace
}  // namespace ext_test
