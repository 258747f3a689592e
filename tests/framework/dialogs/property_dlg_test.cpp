// Tabbed object dialogs: lazy pages, the keyboard, refusals of a page change, errors on pages not yet
// shown, removing pages and the tab-list variant.
#include "morfalon/hook_supp.h"
#include "morfalon/pel_stock.h"
#include "morfalon/rt_instance.h"
#include "tests/framework/dialogs/dialog_fixture.h"

namespace dlg_test {
namespace {

using PropertyDlg = DialogFixture;

// Runs the property dialog with steps done inside it, then cancels.
template <class Dlg, class Fn>
void RunInside(CScriptedUiDriver& driver, Dlg& dlg, unsigned id, Fn fn) {
  // The step and the Cancel are queued first, because DoModal blocks until the script has closed
  // the dialog. Inside fn the windows exist. A failed ASSERT there leaves only fn, and the Cancel
  // still follows.
  driver.OnDialog(id).Do(fn).Cancel();
  dlg.DoModal();
  EXPECT_TRUE(driver.errors.empty()) << driver.errors.front();
}

TEST_F(PropertyDlg, PagesAreMadeWhenFirstShownAndNamedByTheirTemplates) {
  FakeObject obj(2, &host);
  TestPropertyDlg dlg(&obj, res.Handle());
  RunInside(driver, dlg, 610, [&](HWND h) {
    // All three tabs have names although only the first page has a window, so naming a tab must
    // not create its page.
    EXPECT_EQ(UiItems(UiFindControl(h, 12320)), (std::vector<std::string>{"Ogólne", "Adres", "Uwagi"}));
    EXPECT_NE(dlg.p0.m_hWnd, nullptr);
    EXPECT_EQ(dlg.p1.m_hWnd, nullptr);
    EXPECT_EQ(UiVisibleChildDialog(h), dlg.p0.m_hWnd);
    EXPECT_EQ(GetParent(dlg.p0.m_hWnd), h);
    EXPECT_EQ(GetDlgCtrlID(dlg.p0.m_hWnd), 620);
    EXPECT_FALSE(UiDescribe(UiFindControl(h, 1100)).visible);  // the frame gives way to the page
    EXPECT_TRUE(dlg.GetFlex().GetConstraintList().IsInitialised(620));
    // Selecting the tab creates page 1, loads it once and hides page 0, which keeps its window.
    ASSERT_TRUE(UiSelectIndex(UiFindControl(h, 12320), 1));
    EXPECT_NE(dlg.p1.m_hWnd, nullptr);
    EXPECT_EQ(UiVisibleChildDialog(h), dlg.p1.m_hWnd);
    EXPECT_FALSE(IsWindowVisible(dlg.p0.m_hWnd));
    EXPECT_EQ(dlg.p1.loads, 1);
  });
  // Pairs are (old, new). The first showing of page 0 is not told as a change.
  EXPECT_EQ(dlg.changes, (std::vector<std::pair<int, int>>{{0, 1}}));
}

TEST_F(PropertyDlg, KeyboardSwitchesPages) {
  struct Case {
    const char* name;
    int pages;
    int start;
    UINT vk;
    bool ctrl, shift, alt;
    int expect;
  };
  // Pages are numbered from 0, so Alt+3 expects 2. From page 2 of three, Ctrl+Tab goes on to 0.
  const Case cases[] = {
      {"Ctrl+Tab on the last wraps to the first", 3, 2, VK_TAB, true, false, false, 0},
      {"Ctrl+Shift+Tab on the first wraps to the last", 3, 0, VK_TAB, true, true, false, 2},
      {"Ctrl+PageDown goes to the next", 3, 0, VK_NEXT, true, false, false, 1},
      {"Ctrl+PageUp goes to the previous", 3, 1, VK_PRIOR, true, false, false, 0},
      {"Alt+3 selects the third page", 3, 0, '3', false, false, true, 2},
      {"Alt+3 with two pages does nothing", 2, 0, '3', false, false, true, 0},
      {"Alt+0 does nothing", 3, 1, '0', false, false, true, 1},
      {"Ctrl+Tab with one page does nothing", 1, 0, VK_TAB, true, false, false, 0},
      {"PageDown without Ctrl does nothing", 3, 0, VK_NEXT, false, false, false, 0},
  };
  for (const Case& c : cases) {
    FakeObject obj(2, &host);
    TestPropertyDlg dlg(&obj, res.Handle());
    while (dlg.GetTab().GetPageCount() > c.pages) dlg.GetTab().m_pages.pop_back();
    // No page has the number -1, so a script that stopped early cannot match an expected page.
    int after = -1;
    // The start page is set in a step of its own, so the key is pressed only after that change is
    // complete.
    driver.OnDialog(610)
        .Do([&](HWND) { dlg.GetTab().SetActivePage(c.start); })
        .Key(c.vk, c.ctrl, c.shift, c.alt)
        .Do([&](HWND) { after = dlg.GetTab().m_nCurrent; })
        .Cancel();
    dlg.DoModal();
    EXPECT_EQ(after, c.expect) << c.name;
    EXPECT_TRUE(driver.errors.empty()) << c.name;
  }
}

TEST_F(PropertyDlg, KeysReachTheDialogWhileTheFocusIsInAPage) {
  FakeObject obj(2, &host);
  TestPropertyDlg dlg(&obj, res.Handle());
  RunInside(driver, dlg, 610, [&](HWND h) {
    // Control 201 lies in page 0's window, not directly in the dialog, so the key has to find its
    // way up to the dialog.
    SetFocus(UiFindControl(h, 201));
    EXPECT_TRUE(UiPressKey(VK_TAB, true, false, false));
    EXPECT_EQ(dlg.GetTab().m_nCurrent, 1);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 301);  // the old focus went with its page: the new page's first stop
    // The tab control's selection and m_nCurrent are kept separately and must agree.
    EXPECT_EQ(dlg.GetTab().GetCurSel(), 1);
  });
}

TEST_F(PropertyDlg, RefusedPageChangesKeepThePage) {
  FakeObject obj(2, &host);
  TestPropertyDlg dlg(&obj, res.Handle());
  RunInside(driver, dlg, 610, [&](HWND h) {
    HWND tab = UiFindControl(h, 12320);
    // Three parties can refuse: the page, the dialog and a callback. Each is set to agree again
    // before the next is tried, so each refusal has one cause.
    dlg.p0.allowLeave = FALSE;  // the page refuses to be left
    UiSelectIndex(tab, 2);
    EXPECT_EQ(dlg.GetTab().m_nCurrent, 0);
    EXPECT_EQ(dlg.GetTab().GetCurSel(), 0);
    // The refusal comes before the new page is made, so page 2 still has no window.
    EXPECT_EQ(dlg.p2.m_hWnd, nullptr);
    dlg.p0.allowLeave = TRUE;
    dlg.allowChange = FALSE;  // the dialog refuses
    UiSelectIndex(tab, 2);
    EXPECT_EQ(dlg.GetTab().m_nCurrent, 0);
    dlg.allowChange = TRUE;
    // The callback takes the new index first, while the recorded changes hold the old one first.
    dlg.GetTab().m_veto = [](int newIndex, int) { return newIndex != 2; };  // a veto callback
    UiSelectIndex(tab, 2);
    EXPECT_EQ(dlg.GetTab().m_nCurrent, 0);
    UiSelectIndex(tab, 1);
    EXPECT_EQ(dlg.GetTab().m_nCurrent, 1);
  });
  // Of all the attempts only the one that succeeded is recorded.
  EXPECT_EQ(dlg.changes, (std::vector<std::pair<int, int>>{{0, 1}}));
}

TEST_F(PropertyDlg, ErrorsOnAPageNeverShownBringItForward) {
  FakeObject obj(1, &host);
  // The order matters: 302 comes before 301, and both come before the error on page 620, which is
  // the one in front.
  obj.validationErrors = {{621, 302, "Podaj datę."}, {621, 301, "Podaj ulicę."}, {620, 201, "Podaj nazwę."}};
  TestPropertyDlg dlg(&obj, res.Handle());
  int pageAfterOk = -1, focused = 0;
  VktControlErrorState street, date;
  // OK is pressed while only page 0 has a window; bringing page 621 forward creates it, and only
  // then can its controls be marked.
  driver.OnDialog(610)
      .Ok()
      .Do([&](HWND h) {
        EXPECT_TRUE(UiIsModalOpen(h));
        pageAfterOk = dlg.GetTab().m_nCurrent;
        focused = GetDlgCtrlID(GetFocus());
        street = VktGetControlErrorState(UiFindControl(h, 301));
        date = VktGetControlErrorState(UiFindControl(h, 302));
        EXPECT_EQ(UiVisibleChildDialog(h), dlg.p1.m_hWnd);
        EXPECT_EQ(dlg.p2.m_hWnd, nullptr);  // no error there: still not made
      })
      .Cancel();
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(obj.saves, 0);
  EXPECT_EQ(dlg.p0.saves, 1);  // pages whose window exists gave their data
  EXPECT_EQ(dlg.p1.saves, 0);
  EXPECT_EQ(pageAfterOk, 1);
  // The focus follows the order of the errors, not the order of the controls, so it lands on 302.
  EXPECT_EQ(focused, 302);
  EXPECT_EQ(street.text, "Podaj ulicę.");
  EXPECT_EQ(date.text, "Podaj datę.");
  EXPECT_TRUE(street.marked && date.marked);
  std::vector<UiTip> tips = Tips(UiTipKind::ControlError);
  // One tip for each control, including 201 on the page that is no longer in front.
  ASSERT_EQ(tips.size(), 3u);
  EXPECT_EQ(tips[0].anchorId, 302);
  EXPECT_EQ(tips[0].dialogId, 610u);
  EXPECT_EQ(dlg.changes.back(), (std::pair<int, int>(0, 1)));
}

TEST_F(PropertyDlg, AnErrorNamingAPageIndexSelectsThatPage) {
  FakeObject obj(1, &host);
  TestPropertyDlg dlg(&obj, res.Handle());
  RunInside(driver, dlg, 610, [&](HWND h) {
    dlg.GetTab().SetActivePage(1);  // page 621 made; the error names its control 401 on page 2
    CVktErrorEntry e;
    e.nCtrlId = 401;
    e.nTemplateId = 622;
    e.strText = "Za długi opis.";
    // The page index counts only with this flag set.
    e.bHasPageIndex = true;
    e.nPageIndex = 2;
    // The entry goes straight into the list, without a validation, so ShowErrors alone is under
    // test here.
    dlg.GetErrorList()->AddError(e);
    dlg.ShowErrors();
    EXPECT_EQ(dlg.GetTab().m_nCurrent, 2);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 401);
    EXPECT_EQ(UiVisibleChildDialog(h), dlg.p2.m_hWnd);
  });
}

TEST_F(PropertyDlg, RemovingPages) {
  struct Case {
    int current, removed, expectCurrent;
    std::vector<std::string> tabs;
  };
  const Case cases[] = {
      {1, 1, 1, {"Ogólne", "Uwagi"}},  // the current page gives way to the one after it (now at 1)
      {2, 2, 1, {"Ogólne", "Adres"}},  // the last: the one before it
  };
  for (const Case& c : cases) {
    FakeObject obj(2, &host);
    TestPropertyDlg dlg(&obj, res.Handle());
    RunInside(driver, dlg, 610, [&](HWND h) {
      dlg.GetTab().SetActivePage(c.current);
      // Fetched before the removal, since afterwards the same index means another page or none.
      // The page object belongs to the dialog and can still be asked for its window.
      TestPage* removed = static_cast<TestPage*>(dlg.GetTab().GetPage(c.removed));
      dlg.GetTab().RemovePage(c.removed, -1);
      EXPECT_EQ(dlg.GetTab().m_nCurrent, c.expectCurrent);
      EXPECT_EQ(UiItems(UiFindControl(h, 12320)), c.tabs);
      // The removed page must at least be hidden, or it would lie over the page that takes its
      // place.
      EXPECT_FALSE(IsWindowVisible(removed->m_hWnd));
      EXPECT_EQ(UiVisibleChildDialog(h), dlg.GetTab().GetActivePage()->m_hWnd);
    });
  }
  // The dialog's RemovePage selects no other page.
  FakeObject obj(2, &host);
  TestPropertyDlg dlg(&obj, res.Handle());
  RunInside(driver, dlg, 610, [&](HWND) {
    // Page 2 is not in front here, so page 0 simply stays current.
    dlg.RemovePage(2);
    EXPECT_EQ(dlg.GetTab().GetPageCount(), 2);
    EXPECT_EQ(dlg.GetTab().m_nCurrent, 0);
  });
}

TEST_F(PropertyDlg, ReadOnlyReachesEveryPage) {
  FakeObject obj(3, &host);
  TestPropertyDlg dlg(&obj, res.Handle());
  // Page 621 gets its window only when its tab is selected, so read-only has to be applied to
  // pages made later as well as to the first.
  RunInside(driver, dlg, 610, [&](HWND h) {
    EXPECT_TRUE(UiDescribe(UiFindControl(h, 201)).readOnly);
    UiSelectIndex(UiFindControl(h, 12320), 1);  // the tab stays usable
    EXPECT_TRUE(UiDescribe(UiFindControl(h, 301)).readOnly);
    EXPECT_TRUE(UiDescribe(UiFindControl(h, 302)).readOnly);
  });
}

TEST_F(PropertyDlg, TabListShowsThePagesAsListItems) {
  FakeObject obj(2, &host);
  struct TabList : CVktObjectTabListDlg {
    // The pages are members and are built after the base class, so they can be added only in the
    // constructor's body.
    TabList(CComVktObject* o, HMODULE m)
        : CVktObjectTabListDlg(o, 611, nullptr, 0, 1100), p0(o, 620, m), p1(o, 621, m), p2(o, 622, m) {
      m_hResource = m;
      AddPage(&p0);
      AddPage(&p1);
      AddPage(&p2);
    }
    TestPage p0, p1, p2;
  } dlg(&obj, res.Handle());
  RunInside(driver, dlg, 611, [&](HWND h) {
    HWND list = UiFindControl(h, 1000);
    HWND tab = UiFindControl(h, 12320);
    EXPECT_EQ(UiItems(list), (std::vector<std::string>{"Ogólne", "Adres", "Uwagi"}));
    EXPECT_EQ(SendMessage(list, LB_GETITEMHEIGHT, 0, 0), 21);  // 16 * 4 / 3
    // The tab control is hidden and disabled but still holds the current page; the list is what
    // the person sees.
    EXPECT_FALSE(UiDescribe(tab).visible);
    EXPECT_FALSE(UiDescribe(tab).enabled);
    EXPECT_EQ(UiDescribe(list).curSel, 0);
    // With the focus in the list, Ctrl+Tab changes the page, and the list's selection must follow.
    SetFocus(list);
    UiPressKey(VK_TAB, true);
    EXPECT_EQ(dlg.GetTab().m_nCurrent, 1);
    EXPECT_EQ(UiDescribe(list).curSel, 1);
    UiSelectIndex(list, 2);
    EXPECT_EQ(dlg.GetTab().m_nCurrent, 2);
    // Choosing from the list leaves the focus there, so the arrow keys can go on through the
    // pages.
    EXPECT_EQ(GetFocus(), list);

    // Items draw themselves: highlighted when selected, text 3 pixels in.
    HDC dc = GdiCreateRecordingDC();
    // Item 1 is drawn into its own place: with a height of 21 it spans 21 to 42.
    DRAWITEMSTRUCT dis{ODT_LISTBOX, 1000, 1, ODA_DRAWENTIRE, ODS_SELECTED, list, dc, RECT{0, 21, 100, 42}, 0};
    SendMessage(h, WM_DRAWITEM, 1000, reinterpret_cast<LPARAM>(&dis));
    const std::vector<GdiOp>& ops = GdiRecordedOps(dc);
    // One operation fills the background and the next writes the text, in this order, or the fill
    // would cover the text.
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].color, GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(ops[1].text, "Adres");
    EXPECT_EQ(ops[1].rect.left, 3);
    EXPECT_EQ(ops[1].color, GetSysColor(COLOR_HIGHLIGHTTEXT));
    GdiDeleteRecordingDC(dc);
  });
  // Esc in the list closes the dialog.
  FakeObject obj2(2, &host);
  CVktObjectTabListDlg plain(&obj2, 611, nullptr, 0, 1100);
  plain.m_hResource = res.Handle();
  // No Cancel is queued: only Esc can end this dialog, so DoModal would not return if the list
  // kept the key.
  driver.OnDialog(611).Do([](HWND h) { SetFocus(UiFindControl(h, 1000)); }).Key(VK_ESCAPE);
  EXPECT_EQ(plain.DoModal(), IDCANCEL);
}

TEST_F(PropertyDlg, ExtensionPagesAndTheTabsObject) {
  struct Ext : TestPropertyDlg {
    using TestPropertyDlg::TestPropertyDlg;
    int enters = 0, leaves = 0;
    void OnEnterFactoryPages() override { ++enters; }
    void OnLeaveFactoryPages() override { ++leaves; }
  };
  // The switch is global. It is on while the dialog is constructed, and the list of extension
  // pages is checked right after that.
  CRtInstance::SetERP(true);
  FakeObject obj(2, &host);
  Ext dlg(&obj, res.Handle());
  CRtInstance::SetERP(false);
  ASSERT_NE(dlg.GetFactoryPageList(), nullptr);
  // These pages are held by shared pointers, unlike the dialog's own pages, which are its members.
  // They reuse templates 621 and 622.
  dlg.GetFactoryPageList()->AppendPage(&dlg, std::make_shared<TestPage>(&obj, 621, res.Handle()));
  dlg.GetFactoryPageList()->AppendPage(&dlg, std::make_shared<TestPage>(&obj, 622, res.Handle()));
  // On again for the showing, in which the configuration and the extension pages are checked.
  CRtInstance::SetERP(true);
  RunInside(driver, dlg, 610, [&](HWND) {
    EXPECT_NE(CVktObjectPropertyOkno::Find(&obj), nullptr);  // made at WM_CREATE
    EXPECT_NE(dlg.GetConfig(), nullptr);
    EXPECT_EQ(dlg.GetFactoryPageCount(), 2);
    dlg.GetTab().SetActivePage(2);  // own pages only
    // Own pages are 0 to 2 and extension pages 3 and 4, so this goes from 2 to 3 and crosses the
    // border once.
    UiPressKey(VK_TAB, true);       // to the first extension page
    UiPressKey(VK_TAB, true);       // between extension pages
    // Moving from 3 to 4 stays among the extension pages and must not count as entering again.
    EXPECT_EQ(dlg.enters, 1);
    EXPECT_EQ(dlg.leaves, 0);
    // From 4, the last of five, the step wraps to 0.
    UiPressKey(VK_TAB, true);  // wraps back to an own page
    EXPECT_EQ(dlg.leaves, 1);
    dlg.GetTab().SetActivePage(1);
    dlg.RemoveFactoryPages(3);  // more than there are: nothing
    // 3 own and 2 extension pages: a request for too many is refused whole, not cut down to two.
    EXPECT_EQ(dlg.GetTab().GetPageCount(), 5);
    dlg.RemoveFactoryPages(2);
    EXPECT_EQ(dlg.GetTab().GetPageCount(), 3);
    EXPECT_EQ(dlg.GetFactoryPageCount(), 0);
    EXPECT_EQ(dlg.GetTab().m_nCurrent, 1);  // the page current before stays in front
  });
  // Switched off again, because a global left on would reach the tests that follow.
  CRtInstance::SetERP(false);
  // The window object is looked up by the business object, so a leftover entry would be found
  // here.
  EXPECT_EQ(CVktObjectPropertyOkno::Find(&obj), nullptr);  // deleted with the window
  EXPECT_EQ(dlg.GetConfig(), nullptr);
}

TEST_F(PropertyDlg, StaticsTakeTheStockColoursOfTheVisualStyle) {
  FakeObject obj(2, &host);
  TestPropertyDlg dlg(&obj, res.Handle());
  RunInside(driver, dlg, 610, [&](HWND h) {
    HWND frame = UiFindControl(h, 1100);
    // Both styles are tried on one open dialog, so the colours must be worked out at each message
    // and not kept from the first.
    for (int style : {0, 1}) {
      CHookSupp::SetVisualStyle(style);
      CClientDC dc(nullptr);
      // By the Windows rules for this message the handler returns the background brush and sets
      // the text colour in the given device context, so both are checked.
      auto brush = reinterpret_cast<HBRUSH>(
          SendMessage(h, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.m_hDC), reinterpret_cast<LPARAM>(frame)));
      // Style 1 takes stock colour 0 and style 0 takes 17; the text is colour 19 in both.
      EXPECT_EQ(GdiObjectColor(brush), CPelStock::GetColor(style == 1 ? 0 : 17)) << style;
      EXPECT_EQ(dc.GetTextColor(), CPelStock::GetColor(19));
    }
    // The style is global too and goes back to 0 for later tests.
    CHookSupp::SetVisualStyle(0);
  });
}

}  // namespace
}  // namespace dlg_test
