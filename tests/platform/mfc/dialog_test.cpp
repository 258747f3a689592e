// Dialogs from templates, modal runs through the scripted driver, data exchange and the keyboard.
#include <gtest/gtest.h>

#include "platform/mfc/mfc.h"
#include "tests/platform/mfc/test_util.h"

namespace {

// The order of the controls matters: it is the tab order, and the tests index the parsed items by
// it, so items[5] is control 105. WS_GROUP on 102 opens the radio group and WS_GROUP on the OK
// button closes it, leaving 102 and 103 as its members. In a raw string the backslashes reach the
// template parser, which has to unescape the quotes itself.
const char* kTemplate = R"(# a small form
DIALOG 500
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Dane \"firmy\""
RECT 0 0 200 100
CONTROL 100 Edit "" ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER RECT 10 10 100 12
CONTROL 101 Button "Aktywny" BS_AUTOCHECKBOX | WS_TABSTOP
CONTROL 102 Button "Jeden" BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP
CONTROL 103 Button "Dwa" BS_AUTORADIOBUTTON
CONTROL 104 ComboBox "" CBS_DROPDOWNLIST | WS_TABSTOP
CONTROL 105 Edit "ukryty" NOT WS_VISIBLE
CONTROL 1 Button "OK" BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP
CONTROL 2 Button "Anuluj" BS_PUSHBUTTON | WS_TABSTOP
)";

// A form whose members are loaded into the controls during initialisation and read back on OK,
// both through DoDataExchange. Tests set the members before DoModal and check them after it.
class FormDlg : public CDialog {
 public:
  // Points the template lookup at the test's own resources.
  explicit FormDlg(HMODULE module) : CDialog(500u) { m_hResource = module; }
  CString name = "Kowalski";
  int active = 1;
  // Zero-based position in the radio group: 0 is control 102, 1 is control 103.
  int choice = 1;
  int kind = 0;
  bool endAtInit = false;
  int inits = 0;

  BOOL OnInitDialog() override {
    ++inits;
    // The combo is filled before CDialog::OnInitDialog, because that call loads the controls and
    // DDX_CBIndex can select an item only if it already exists.
    CComboBox* combo = static_cast<CComboBox*>(GetDlgItem(104));
    combo->SetItemData(combo->AddString("Mała"), 2);
    combo->SetItemData(combo->AddString("Inna"), 1);
    CDialog::OnInitDialog();
    if (endAtInit) EndDialog(IDCANCEL);
    return TRUE;
  }
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, 100, name);
    // A DDV call has to follow the DDX call of the same control directly, since it validates the
    // control exchanged last.
    DDV_MaxChars(pDX, name, 10);
    DDX_Check(pDX, 101, active);
    // Names the first button of the group, the one carrying WS_GROUP.
    DDX_Radio(pDX, 102, choice);
    DDX_CBIndex(pDX, 104, kind);
  }
};

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override { res.Dialog(500, kTemplate); }
  TestResources res;
  CScriptedUiDriver driver;
  // Declared after driver, so it is destroyed first and the driver is uninstalled while it still
  // exists.
  CUiDriverScope scope{&driver};
};

TEST_F(DialogTest, TemplateParsesStylesTextsAndDefaults) {
  DlgTemplate t;
  std::string error;
  ASSERT_TRUE(ParseDialogTemplate(kTemplate, t, &error)) << error;
  EXPECT_EQ(t.id, 500u);
  EXPECT_EQ(t.caption, "Dane \"firmy\"");
  EXPECT_EQ(t.style, DWORD(DS_MODALFRAME) | WS_POPUP | WS_CAPTION | WS_SYSMENU);
  ASSERT_EQ(t.items.size(), 8u);
  // The parser adds WS_CHILD and WS_VISIBLE to the styles written in the template; NOT WS_VISIBLE
  // takes the latter away again.
  EXPECT_EQ(t.items[0].style, DWORD(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER));
  EXPECT_EQ(t.items[5].style & WS_VISIBLE, 0u);
  // RECT gives x, y, width and height, so the right edge is 10 + 100 = 110.
  EXPECT_EQ(t.items[0].rect.right, 110);

  EXPECT_FALSE(ParseDialogTemplate("DIALOG 1\nCONTROL 5 Edit \"\" WS_BOGUS\n", t, &error));
  EXPECT_NE(error.find("line 2"), std::string::npos);
  // Rejected because CAPTION comes before any DIALOG line.
  EXPECT_FALSE(ParseDialogTemplate("CAPTION \"x\"\n", t, &error));
  EXPECT_FALSE(ParseDialogTemplate("DIALOG 1\nCONTROL 5 Edit \"unterminated\n", t, &error));
}

TEST_F(DialogTest, ModalRunExchangesDataBothWays) {
  FormDlg dlg(res.Handle());
  std::string seenCaption, seenName;
  // This and the next flag start at values the checks reject, so a callback that never ran cannot
  // pass.
  int seenCheck = -1;
  bool hiddenVisible = true;
  // The script is queued before DoModal, which plays it and returns only when the dialog has
  // ended. The first step looks at the controls before the later ones change them.
  driver.OnDialog(500)
      .Do([&](HWND h) {
        seenCaption = UiText(h);
        seenName = UiText(UiFindControl(h, 100));
        seenCheck = UiDescribe(UiFindControl(h, 101)).check;
        hiddenVisible = UiDescribe(UiFindControl(h, 105)).visible;
      })
      .SetText(100, "Nowak")
      .Check(101, false)
      .Click(103)
      .SelectText(104, "Inna")
      .Ok();
  EXPECT_EQ(dlg.DoModal(), IDOK);
  // errors[0] is evaluated only when the check fails, so an empty list is never indexed.
  EXPECT_TRUE(driver.errors.empty()) << driver.errors[0];
  EXPECT_EQ(seenCaption, "Dane \"firmy\"");
  EXPECT_EQ(seenName, "Kowalski");
  EXPECT_EQ(seenCheck, BST_CHECKED);
  EXPECT_FALSE(hiddenVisible);
  EXPECT_EQ(dlg.name, "Nowak");
  EXPECT_EQ(dlg.active, 0);
  EXPECT_EQ(dlg.choice, 1);
  EXPECT_EQ(dlg.kind, 1);  // the combo is unsorted: "Inna" is the second item
  EXPECT_EQ(dlg.m_hWnd, nullptr);
  ASSERT_EQ(driver.dialogs.size(), 1u);
  EXPECT_EQ(driver.dialogs[0].templateId, 500u);
}

TEST_F(DialogTest, EndDialogDuringInitClosesBeforeItIsShown) {
  FormDlg dlg(res.Handle());
  dlg.endAtInit = true;
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // The dialog ended before the driver saw it, which is why it needs no script.
  EXPECT_TRUE(driver.dialogs.empty());
  EXPECT_EQ(dlg.inits, 1);
}

TEST_F(DialogTest, MissingTemplateAndUnscriptedDialogFail) {
  CDialog missing(4242u);
  missing.m_hResource = res.Handle();
  EXPECT_EQ(missing.DoModal(), -1);

  FormDlg dlg(res.Handle());
  EXPECT_EQ(dlg.DoModal(), -1);
  // Exactly one error after both runs means the missing template reported none to the driver.
  ASSERT_EQ(driver.errors.size(), 1u);
  EXPECT_NE(driver.errors[0].find("without a script"), std::string::npos);
}

TEST_F(DialogTest, TypingStopsAtTheLimitCountedInCharacters) {
  FormDlg dlg(res.Handle());
  driver.OnDialog(500).SetText(100, "Bardzo długie nazwisko").Ok();
  EXPECT_EQ(dlg.DoModal(), IDOK);
  // The limit of 10 comes from DDV_MaxChars. These 10 characters take 11 bytes in UTF-8 because of
  // the "ł", so counting bytes would cut one letter too many.
  EXPECT_EQ(dlg.name, "Bardzo dłu");
}

TEST_F(DialogTest, ScriptStepOnAHiddenOrMissingControlIsReported) {
  FormDlg dlg(res.Handle());
  // The script needs no closing step: the failed step itself ends the run with -1.
  driver.OnDialog(500).SetText(105, "x");
  EXPECT_EQ(dlg.DoModal(), -1);
  ASSERT_EQ(driver.errors.size(), 1u);
  EXPECT_NE(driver.errors[0].find("cannot type into control 105"), std::string::npos);
}

TEST_F(DialogTest, KeyboardInterface) {
  struct Case {
    UINT vk;
    bool shift;
    int expectResult;
  };
  // Esc cancels; Enter presses the default button.
  for (Case c : {Case{VK_ESCAPE, false, IDCANCEL}, Case{VK_RETURN, false, IDOK}}) {
    FormDlg dlg(res.Handle());
    // The arguments after the key are Ctrl and then Shift. Each run consumes its script, so one is
    // queued per dialog.
    driver.OnDialog(500).Key(c.vk, false, c.shift);
    EXPECT_EQ(dlg.DoModal(), c.expectResult) << c.vk;
  }
  // Tab walks the tab stops in template order and wraps; Shift+Tab goes back.
  FormDlg dlg(res.Handle());
  std::vector<int> order;
  auto record = [&](HWND) { order.push_back(GetDlgCtrlID(GetFocus())); };
  driver.OnDialog(500)
      .Do(record)
      .Key(VK_TAB)
      .Do(record)
      .Key(VK_TAB)
      .Do(record)
      .Key(VK_TAB, false, true)
      .Do(record)
      .Cancel();
  dlg.DoModal();
  // Focus starts on the first tab stop, 100; two Tabs reach 101 and 102, and Shift+Tab returns to
  // 101.
  EXPECT_EQ(order, (std::vector<int>{100, 101, 102, 101}));
}

TEST_F(DialogTest, ModelessDialogLivesUntilDestroyed) {
  FormDlg dlg(res.Handle());
  ASSERT_TRUE(dlg.Create(500u, nullptr));
  EXPECT_FALSE(IsWindowVisible(dlg.m_hWnd));  // the template is not WS_VISIBLE
  EXPECT_EQ(GetDialogTemplateId(dlg.m_hWnd), 500u);
  EXPECT_EQ(GetWindowClassName(dlg.m_hWnd), std::string("#32770"));
  // Kept separately because DestroyWindow resets m_hWnd, and the old handle is needed to check
  // that the window is gone.
  HWND h = dlg.m_hWnd;
  dlg.DestroyWindow();
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(dlg.m_hWnd, nullptr);
}

}  // namespace
