// Message maps, command routing with CCmdUI, controls, menus and accelerators of the headless MFC.
#include <gtest/gtest.h>

#include "platform/mfc/mfc.h"
#include "tests/platform/mfc/test_util.h"

namespace {

// Handlers append to log, so a test can compare both the order of dispatch and the class whose
// handler ran. Derived inherits the same log, takes over command 11 in its own map and leaves
// command 10 to this one.
class Base : public CWnd {
 public:
  std::vector<std::string> log;

 protected:
  afx_msg void OnBaseCmd() { log.push_back("base 10"); }
  // Not virtual: the function of the same name in Derived merely hides it. Which of the two runs
  // depends on the map entry found first, so "base 11" stays out of the log of a Derived window.
  afx_msg void OnOverridden() { log.push_back("base 11"); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Base, CWnd)
ON_COMMAND(10, &Base::OnBaseCmd)
ON_COMMAND(11, &Base::OnOverridden)
END_MESSAGE_MAP()

class Derived : public Base {
 public:
  bool enable12 = false;
  // What OnEx returns. FALSE means the command was not consumed, so routing goes on to the next
  // map.
  bool consumeEx = true;
  LRESULT lastPrivate = 0;

 protected:
  afx_msg void OnOverridden() { log.push_back("derived 11"); }
  afx_msg void OnRange(UINT id) { log.push_back("range " + std::to_string(id)); }
  // Logs before it answers, so a command it declines still leaves "ex 34" behind.
  afx_msg BOOL OnEx(UINT id) {
    log.push_back("ex " + std::to_string(id));
    return consumeEx;
  }
  afx_msg void OnUpdate12(CCmdUI* ui) { ui->Enable(enable12); }
  afx_msg void OnCmd12() { log.push_back("cmd 12"); }
  // The check mark is the distance from the first id of the range 20 to 22: id 21 gets 1.
  afx_msg void OnUpdateRange(CCmdUI* ui) { ui->SetCheck(int(ui->m_nID - 20)); }
  afx_msg void OnChange() { log.push_back("change 40"); }
  // For TCN_SELCHANGING a result of TRUE forbids the change of tab, so this parent refuses every
  // one.
  afx_msg void OnSelChanging(NMHDR* nm, LRESULT* result) {
    log.push_back("selchanging " + std::to_string(nm->idFrom));
    *result = TRUE;
  }
  // Returns the sum, which shows that both parameters arrived and that the result travels back
  // through SendMessage.
  afx_msg LRESULT OnPrivate(WPARAM wp, LPARAM lp) { return lastPrivate = LRESULT(wp + lp); }
  // Logs first, then hands the message on to CWnd. Creating the window already sends one, so the
  // log is not empty when a test body starts.
  afx_msg void OnSize(UINT type, int cx, int cy) {
    log.push_back("size " + std::to_string(cx) + "x" + std::to_string(cy));
    CWnd::OnSize(type, cx, cy);
  }
  DECLARE_MESSAGE_MAP()
};
// Searched before Base's map, which the second argument names as the next to look in. Id 12 has
// both an update entry and a command entry: the first decides whether the second may run.
BEGIN_MESSAGE_MAP(Derived, Base)
ON_COMMAND(11, &Derived::OnOverridden)
ON_COMMAND_RANGE(30, 33, &Derived::OnRange)
ON_COMMAND_EX(34, &Derived::OnEx)
ON_UPDATE_COMMAND_UI(12, &Derived::OnUpdate12)
ON_COMMAND(12, &Derived::OnCmd12)
ON_UPDATE_COMMAND_UI_RANGE(20, 22, &Derived::OnUpdateRange)
ON_EN_CHANGE(40, &Derived::OnChange)
ON_NOTIFY(TCN_SELCHANGING, 41, &Derived::OnSelChanging)
ON_MESSAGE(WM_APP + 19, &Derived::OnPrivate)
ON_WM_SIZE()
END_MESSAGE_MAP()

struct Windows : ::testing::Test {
  // The order of these members matters: the scope takes the address of the driver, and destruction
  // runs backwards, so the window goes first, then the scope, then the driver.
  CScriptedUiDriver driver;
  CUiDriverScope scope{&driver};
  Derived wnd;
  // The window is created here and not in a constructor because a fatal failure in SetUp keeps the
  // test body from running.
  void SetUp() override {
    ASSERT_TRUE(wnd.CreateEx(0, WC_DIALOG, "Okno", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
  }
};

TEST_F(Windows, CommandRoutingWalksTheMapsDerivedFirst) {
  wnd.SendMessage(WM_COMMAND, 10);
  wnd.SendMessage(WM_COMMAND, 11);
  // 32 has no entry of its own; it falls within the range 30 to 33, whose handler is given the id.
  wnd.SendMessage(WM_COMMAND, 32);
  wnd.SendMessage(WM_COMMAND, 34);
  wnd.consumeEx = false;
  // OnEx runs and declines, and neither Base nor CWnd has an entry for 34, so the whole route
  // answers FALSE.
  EXPECT_FALSE(wnd.OnCmdMsg(34, CN_COMMAND, nullptr, nullptr));
  EXPECT_FALSE(wnd.OnCmdMsg(99, CN_COMMAND, nullptr, nullptr));
  EXPECT_EQ(wnd.SendMessage(WM_APP + 19, 3, 4), 7);
  // The first entry comes from SetUp. "ex 34" stands twice, once consumed and once declined, while
  // 99 leaves no trace.
  EXPECT_EQ(wnd.log, (std::vector<std::string>{"size 300x200", "base 10", "derived 11", "range 32", "ex 34", "ex 34"}));

  // Given an info structure, OnCmdMsg reports who would handle the command, as in MFC, instead of
  // calling the handler.
  AFX_CMDHANDLERINFO info{};
  EXPECT_TRUE(wnd.OnCmdMsg(31, CN_COMMAND, nullptr, &info));
  EXPECT_EQ(info.pTarget, &wnd);
  // Id 31 is matched by the range entry, so the signature is the one for handlers that take the
  // id.
  EXPECT_EQ(info.pEntry->nSig, UINT(AfxSig_cmdrange));
}

TEST_F(Windows, UpdateUiDecidesWhetherAMenuCommandRuns) {
  wnd.SendMessage(WM_COMMAND, 12);  // disabled by its update handler: swallowed
  wnd.enable12 = true;
  wnd.SendMessage(WM_COMMAND, 12);
  EXPECT_EQ(wnd.log.back(), "cmd 12");
  // Two sends but one entry: the first, sent while enable12 was false, never reached OnCmd12.
  EXPECT_EQ(std::count(wnd.log.begin(), wnd.log.end(), "cmd 12"), 1);

  CTestCmdUI ui;
  ui.m_nID = 21;
  // OnUpdateRange sets the check to 21 - 20 = 1. TRUE as the second argument asks for the item to
  // be disabled when no handler is found, which the next case relies on.
  EXPECT_TRUE(ui.DoUpdate(&wnd, TRUE));
  EXPECT_EQ(ui.m_nCheck, 1);
  CTestCmdUI none;
  none.m_nID = 77;
  EXPECT_FALSE(none.DoUpdate(&wnd, TRUE));
  EXPECT_FALSE(none.m_bEnabled);  // no handler at all: disabled
}

TEST_F(Windows, ControlNotificationsReachTheParent) {
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 50, 10), &wnd, 40));
  // Changing the text through the driver's helper makes the edit notify its parent, which finds
  // the handler by the control id 40.
  ASSERT_TRUE(UiSetText(edit, "abc"));
  EXPECT_EQ(wnd.log.back(), "change 40");

  CTabCtrl tab;
  ASSERT_TRUE(tab.Create(WS_VISIBLE, CRect(0, 0, 200, 100), &wnd, 41));
  tab.InsertItem(0, "Pierwsza");
  tab.InsertItem(1, "Druga");
  tab.SetCurSel(0);
  // The parent refuses the change: the selection stays.
  EXPECT_TRUE(UiSelectIndex(tab, 1));
  // UiSelectIndex returned true although the selection did not move: its result does not tell
  // whether the parent agreed.
  EXPECT_EQ(tab.GetCurSel(), 0);
  EXPECT_EQ(wnd.log.back(), "selchanging 41");
  EXPECT_EQ(UiItems(tab), (std::vector<std::string>{"Pierwsza", "Druga"}));
}

TEST_F(Windows, ListAndComboKeepItemDataAndOrder) {
  CComboBox combo;
  ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST | CBS_SORT, CRect(0, 0, 50, 100), &wnd, 50));
  // AddString returns the place where sorting put the item, so the data goes to the right one.
  // "Żółw" lands at 0, then "ananas" at 0 and "Banan" at 1 push it to 2, and its data 3 must move
  // along.
  combo.SetItemData(combo.AddString("Żółw"), 3);
  combo.SetItemData(combo.AddString("ananas"), 1);
  combo.SetItemData(combo.AddString("Banan"), 2);
  // Order ignores case; by plain byte values "Banan" would come before "ananas".
  EXPECT_EQ(UiItems(combo), (std::vector<std::string>{"ananas", "Banan", "Żółw"}));
  EXPECT_EQ(combo.FindStringExact(-1, "BANAN"), 1);
  // SelectString matches the beginning of an item, here across case in a Polish letter, and
  // selects what it finds.
  EXPECT_EQ(combo.SelectString(-1, "ż"), 2);
  EXPECT_EQ(combo.GetItemData(combo.GetCurSel()), 3u);
  EXPECT_EQ(combo.GetWindowTextString(), "Żółw");
  combo.DeleteString(2);
  // Deleting the selected item leaves no selection; it does not pass to a neighbour.
  EXPECT_EQ(combo.GetCurSel(), -1);
  // Two items are left, so index 7 is out of range.
  EXPECT_EQ(combo.SetCurSel(7), CB_ERR);

  CListBox list;
  ASSERT_TRUE(list.Create(WS_VISIBLE | LBS_NOTIFY, CRect(0, 0, 50, 100), &wnd, 51));
  list.AddString("a");
  // Inserting at 0 pushes "a" to index 1, which is where the data is put and which is selected at
  // the end.
  list.InsertString(0, "b");
  list.SetItemData(1, 42);
  EXPECT_EQ(list.GetItemData(1), 42u);
  EXPECT_EQ(list.GetItemHeight(0), 16);
  // Integer arithmetic: 64 / 3 gives 21.
  list.SetItemHeight(0, 16 * 4 / 3);
  EXPECT_EQ(list.GetItemHeight(0), 21);
  EXPECT_TRUE(UiSelectIndex(list, 1));
  EXPECT_EQ(UiSelectedText(list), "a");
}

// Texts short and long (those held in the item and those held beside it) are kept whole as the items move: a
// sorted list inserting before them, a deletion closing up after them, the list emptied and filled again.
TEST_F(Windows, ListItemTextsOfAnyLengthSurviveMoves) {
  CComboBox combo;
  ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST | CBS_SORT, CRect(0, 0, 50, 100), &wnd, 53));
  // The first three differ by one character in length and each begins the next, so a text cut
  // short or run over would be taken for its neighbour.
  const std::string twelve = "Konto 150000", thirteen = "Konto 1500001", fourteen = "Konto 15000012",
                    polish = "Żółć, źdźbło, łąka i gęś", long_(300, 'z');
  for (const std::string& text : {long_, fourteen, std::string(), thirteen, polish, twelve})
    combo.AddString(text.c_str());
  // The empty text sorts first, so deleting index 0 makes all five others close up.
  combo.DeleteString(0);
  const std::vector<std::string> kept{twelve, thirteen, fourteen, long_, polish};
  EXPECT_EQ(UiItems(combo), kept);
  for (int i = 0; i < int(kept.size()); ++i) {
    // Exactly the text and its terminator, filled with 'x' so that a missing terminator does not
    // pass unseen. Lengths are in bytes, so the Polish text counts more than its letters.
    std::vector<char> buffer(kept[size_t(i)].size() + 1, 'x');
    EXPECT_EQ(combo.GetLBTextLen(i), int(kept[size_t(i)].size()));
    EXPECT_EQ(combo.GetLBText(i, buffer.data()), int(kept[size_t(i)].size()));
    EXPECT_EQ(std::string(buffer.data()), kept[size_t(i)]);
  }
  // Two items begin with this text, at 1 and 2; the search starts at the top and takes the nearer.
  // Item 0 is shorter than the text sought and cannot match.
  EXPECT_EQ(combo.SelectString(-1, "konto 1500001"), 1);
  EXPECT_EQ(combo.GetWindowTextString(), thirteen.c_str());
  combo.ResetContent();
  combo.AddString(fourteen.c_str());
  EXPECT_EQ(UiItems(combo), std::vector<std::string>{fourteen});
}

// A list's search folds case as CString does, Polish letters too, whole or only the beginning of an item (by
// its bytes), from the item after the one given, round to the first.
TEST_F(Windows, ListSearchFoldsCaseAndWrapsRound) {
  CComboBox combo;
  ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST, CRect(0, 0, 50, 100), &wnd, 52));
  // The list is not sorted, so the indexes expected below are the order of adding: "Żółw" is 0 and
  // "Ban" is 4.
  for (const char* item : {"Żółw", "ananas", "Banan", "ŁÓDŹ", "Ban"}) combo.AddString(item);
  const struct {
    bool exact;
    // The search begins at the item after this one. For "ban", 2 starts at item 3 and finds 4,
    // while 4 wraps to the top and finds 2.
    int start;
    const char* text;
    int found;
  } cases[] = {
      {true, -1, "ŻÓŁW", 0}, {true, -1, "łódź", 3}, {true, -1, "BAN", 4},  {true, -1, "Bana", -1},
      {false, -1, "BAN", 2}, {false, 2, "ban", 4},  {false, 4, "ban", 2},  {false, -1, "ananasy", -1},
      {false, -1, "żó", 0},  {false, 0, "\xC5", 3}, {false, -1, "ŁóD", 3}, {true, -1, "ananas ", -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.exact ? combo.FindStringExact(c.start, c.text) : combo.FindString(c.start, c.text), c.found)
        << c.text << " from " << c.start;
}

TEST_F(Windows, RadioGroupsAndDisabledControls) {
  // WS_GROUP opens a group that runs until the next control with that style: a and b form one, c
  // starts another.
  CButton a, b, c;
  ASSERT_TRUE(a.Create("A", WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP, CRect(), &wnd, 60));
  ASSERT_TRUE(b.Create("B", WS_VISIBLE | BS_AUTORADIOBUTTON, CRect(), &wnd, 61));
  ASSERT_TRUE(c.Create("C", WS_VISIBLE | BS_AUTOCHECKBOX | WS_GROUP, CRect(), &wnd, 62));
  EXPECT_TRUE(UiClick(a));
  EXPECT_TRUE(UiClick(b));
  // Checking b clears a, because both are automatic radio buttons of one group.
  EXPECT_EQ(a.GetCheck(), BST_UNCHECKED);
  EXPECT_EQ(b.GetCheck(), BST_CHECKED);
  EXPECT_EQ(c.GetCheck(), BST_UNCHECKED);  // another group
  c.EnableWindow(FALSE);
  EXPECT_FALSE(UiClick(c));
  a.ShowWindow(SW_HIDE);
  EXPECT_FALSE(UiCanAct(a));
  EXPECT_TRUE(UiCanAct(b));
}

TEST_F(Windows, DestroyingAWindowReleasesChildrenAndFocus) {
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_VISIBLE, CRect(), &wnd, 70));
  edit.SetFocus();
  EXPECT_EQ(GetFocus(), edit.m_hWnd);
  // Kept aside because destroying the parent clears the handle in the edit object.
  HWND child = edit.m_hWnd;
  wnd.DestroyWindow();
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(edit.m_hWnd, nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
}

// Records the timers that fire. Its handler also kills timer 7, so a test can see whether a timer
// stopped during a round still fires in that round.
class TimerWnd : public CWnd {
 public:
  std::vector<UINT_PTR> fired;

 protected:
  afx_msg void OnTimer(UINT_PTR id) {
    fired.push_back(id);
    KillTimer(7);  // a handler may stop another timer on the way
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TimerWnd, CWnd)
ON_WM_TIMER()
END_MESSAGE_MAP()

TEST(Timers, FireOnlyWhenAskedAndNotAfterTheyAreKilled) {
  TimerWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, WC_DIALOG, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  wnd.SetTimer(3, 1000, nullptr);
  wnd.SetTimer(7, 1000, nullptr);
  // Nothing waits for the 1000 ms: the call itself fires the timers. Timer 3 goes first and its
  // handler kills 7, so the count is 1.
  EXPECT_EQ(FireTimers(wnd.m_hWnd), 1);
  EXPECT_EQ(wnd.fired, (std::vector<UINT_PTR>{3}));
  wnd.DestroyWindow();
  EXPECT_EQ(FireTimers(), 0);  // the window's timers went with it
}

TEST(Menus, ResourceMenusPopupsAndTracking) {
  TestResources res;
  res.Add(L"MENU", 7003, R"(MENU 7003
POPUP "Sprawozdanie"
  ITEM 13312 "Dodaj\tIns"
  SEPARATOR
  POPUP "Eksportuj"
    ITEM 16574 "Niepodpisane e-Sprawozdanie" GRAYED
  END
END
)");
  res.Add(L"MENU", 7004, "MENU 7004\nPOPUP \"x\"\n");  // no END: malformed
  EXPECT_EQ(LoadMenu(res.Handle(), 7004), nullptr);
  EXPECT_EQ(LoadMenu(res.Handle(), 9999), nullptr);

  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(res.Handle(), 7003));
  CMenu* sub = menu.GetSubMenu(0);
  ASSERT_NE(sub, nullptr);
  // The item, the separator and the nested popup each count as one.
  EXPECT_EQ(sub->GetMenuItemCount(), 3u);
  CString text;
  sub->GetMenuString(0, text, MF_BYPOSITION);
  EXPECT_EQ(text, "Dodaj\tIns");
  // A separator has the id 0, and a popup, which has no command of its own, gives -1.
  EXPECT_EQ(sub->GetMenuItemID(1), 0u);
  EXPECT_EQ(sub->GetMenuItemID(2), UINT(-1));
  // Lookup by command goes down into nested popups: 16574 lies two levels below the menu asked.
  EXPECT_TRUE(menu.GetMenuState(16574, MF_BYCOMMAND) & MF_GRAYED);

  CScriptedUiDriver driver;
  CUiDriverScope scope(&driver);
  // Answers are used up in order, one for each tracking call below. The refused one gives 0, which
  // is what TPM_RETURNCMD returns when nothing was chosen.
  driver.AnswerPopupMenu(16574);  // grayed: cannot be chosen
  driver.AnswerPopupMenu(13312);
  EXPECT_EQ(sub->TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, 0, 0, nullptr), FALSE);
  EXPECT_EQ(UINT(sub->TrackPopupMenu(TPM_RETURNCMD, 0, 0, nullptr)), 13312u);
}

TEST(Accelerators, TranslateMatchesModifiersExactly) {
  TestResources res;
  res.Add(L"ACCELERATOR", 7018, "ACCELERATORS 7018\nVK_INSERT 13312 VIRTKEY\n\"N\" 13313 VIRTKEY CONTROL\n");
  HACCEL accel = LoadAccelerators(res.Handle(), 7018);
  ASSERT_NE(accel, nullptr);
  // Without a buffer the call just returns the number of entries.
  EXPECT_EQ(CopyAcceleratorTable(accel, nullptr, 0), 2);

  Derived wnd;
  ASSERT_TRUE(wnd.CreateEx(0, WC_DIALOG, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  MSG insert{wnd.m_hWnd, WM_KEYDOWN, VK_INSERT, 0, 0, {}};
  MSG n{wnd.m_hWnd, WM_KEYDOWN, 'N', 0, 0, {}};
  EXPECT_TRUE(TranslateAccelerator(wnd.m_hWnd, accel, &insert));
  EXPECT_FALSE(TranslateAccelerator(wnd.m_hWnd, accel, &n));  // Ctrl not held
  SetKeyHeld(VK_CONTROL, true);
  EXPECT_TRUE(TranslateAccelerator(wnd.m_hWnd, accel, &n));
  EXPECT_FALSE(TranslateAccelerator(wnd.m_hWnd, accel, &insert));  // Ctrl held, entry has none
  // The held keys are kept outside the window, so they are released here lest Ctrl stay down for
  // later tests.
  ReleaseAllKeys();
  DestroyAcceleratorTable(accel);
  wnd.DestroyWindow();
}

TEST(MfcBasics, StringsAndDates) {
  CString s("zażółć");
  s.MakeUpper();
  EXPECT_EQ(s, "ZAŻÓŁĆ");
  EXPECT_EQ(s.CompareNoCase("zażółć"), 0);
  CString f;
  f.Format("%s=%d", "a", 5);
  EXPECT_EQ(f, "a=5");
  // Wide text is converted to the narrow encoding that the literals of this file use.
  EXPECT_EQ(CString(L"Łódź"), "Łódź");

  COleDateTime d(2019, 9, 1, 0, 0, 0);
  EXPECT_EQ(d.Format("%d-%m-%Y"), "01-09-2019");
  EXPECT_EQ(d.GetDayOfWeek(), 1);  // a Sunday
  COleDateTime p;
  EXPECT_TRUE(p.ParseDateTime("31.12.2018"));
  EXPECT_EQ(p.Format("%Y-%m-%d"), "2018-12-31");
  EXPECT_FALSE(p.ParseDateTime("2019-02-30"));
  // p held a valid date from the parse before; a failed parse must not leave it in place.
  EXPECT_EQ(p.GetStatus(), COleDateTime::invalid);
  EXPECT_EQ(COleDateTime(2019, 13, 1, 0, 0, 0).GetStatus(), COleDateTime::invalid);
  // A typed date or time read whole, its numbers within an int: none wraps onto a valid one.
  const struct {
    // The long numbers are 2^32 plus a plausible value: 4294969296 is 2^32 + 2000, and 4294967297
    // would wrap to day 1. Reading them into 32 bits without a range check would accept them.
    const char* text;
    const char* read;  // null: refused
  } typed[] = {
      {"2020-01-05", "2020-01-05 00:00"},
      {" 5.1.2020", "2020-01-05 00:00"},
      {"2020-01-05T10:30", "2020-01-05 10:30"},
      {"2020-01-05 10:30:15", "2020-01-05 10:30"},
      {"4294969296-01-01", nullptr},  // 2000, had it wrapped
      {"01.01.4294969296", nullptr},
      {"2020-01-4294967297", nullptr},
      {"2020-01-05 4294967306:00", nullptr},  // 10 o'clock
      {"2020-01-05 10:30:", nullptr},
      {"2020-01", nullptr},
      {"2020-01-05x", nullptr},
  };
  for (const auto& c : typed) {
    SCOPED_TRACE(c.text);
    COleDateTime t;
    EXPECT_EQ(t.ParseDateTime(c.text), c.read != nullptr);
    if (c.read) {
      // The format leaves out the seconds, so 10:30:15 is compared as 10:30.
      EXPECT_EQ(t.Format("%Y-%m-%d %H:%M"), c.read);
    }
  }
}

}  // namespace
