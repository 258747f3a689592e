// The esf command's UI driver: options, answers and what it writes out.
#include "host/ui/cli_ui_driver.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "morfalon/grid_cnt.h"
#include "platform/mfc/mfc.h"
#include "tests/platform/mfc/test_util.h"

namespace {

TEST(CliUiDriver, OptionsAreTakenOutAndMalformedOnesChangeNothing) {
  std::ostringstream out;
  CCommandLineUiDriver driver(out);
  std::vector<std::string> args{
      "--registry", "r.reg",      "--answer", "yes",  "show", "--dialog", "500:set=100=Nowak,set=1000/1387=Kowalski,ok",
      "--file",     "/tmp/x.xml", "--menu",   "13312"};
  std::string error;
  ASSERT_TRUE(driver.ParseOptions(args, &error)) << error;
  EXPECT_EQ(args, (std::vector<std::string>{"--registry", "r.reg", "show"}));

  for (std::vector<std::string> bad :
       {std::vector<std::string>{"--answer", "maybe"}, std::vector<std::string>{"--dialog", "500"},
        std::vector<std::string>{"--dialog", "500:frobnicate"},
        std::vector<std::string>{"--dialog", "500:key=ctrl+nothing"},
        std::vector<std::string>{"--dialog", "500:cell=700=2"},
        std::vector<std::string>{"--dialog", "500:rows=700=1+x"}, std::vector<std::string>{"--menu", "x"},
        std::vector<std::string>{"--dialog", "500:menu=700"}, std::vector<std::string>{"--dialog", "500:menu=700=x"},
        std::vector<std::string>{"--dialog", "500:set=1000/=x"},
        std::vector<std::string>{"--dialog", "500:click=/1387"},
        std::vector<std::string>{"--dialog", "500:cell=1000/x=1:1"}, std::vector<std::string>{"--file"}}) {
    std::vector<std::string> copy = bad;
    EXPECT_FALSE(driver.ParseOptions(copy, &error)) << bad[0];
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(copy, bad);
  }
}

TEST(CliUiDriver, AnswersAndWritesWhatAPersonSees) {
  TestResources res;
  res.Dialog(500,
             "DIALOG 500\nSTYLE WS_POPUP\nCAPTION \"Dane\"\nCONTROL 100 Edit \"\" WS_TABSTOP\n"
             "CONTROL 1 Button \"OK\" BS_DEFPUSHBUTTON\nCONTROL 2 Button \"Anuluj\"\n");
  std::ostringstream out;
  CCommandLineUiDriver driver(out);
  std::vector<std::string> args{"--answer", "no", "--dialog", "500:set=100=Nowak,key=enter", "--file", "/tmp/e.xml"};
  std::string error;
  ASSERT_TRUE(driver.ParseOptions(args, &error)) << error;
  CUiDriverScope scope(&driver);

  EXPECT_EQ(UiMessageBox("Usunąć?", "Kalvero", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(UiMessageBox("Gotowe.", "Kalvero", MB_OK), IDOK);  // no answer left: the safe one

  struct Dlg : CDialog {
    Dlg(HMODULE m) : CDialog(500u) { m_hResource = m; }
    CString name;
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, 100, name); }
  } first(res.Handle()), second(res.Handle());
  EXPECT_EQ(first.DoModal(), IDOK);
  EXPECT_EQ(first.name, "Nowak");
  EXPECT_EQ(second.DoModal(), IDCANCEL);  // no script left: shown and cancelled

  CFileDialog save(FALSE, "xml", "sprawozdanie.xml");
  EXPECT_EQ(save.DoModal(), IDOK);
  EXPECT_EQ(save.GetPathName(), "/tmp/e.xml");
  UiTip tip;
  tip.title = "Błąd";
  tip.text = "Plik nie jest zatwierdzony.";
  UiShowTip(tip);
  // A page is written out, not opened; what is not an http(s) or file address reaches no opener.
  EXPECT_TRUE(UiOpenAddress("file:///tmp/esf/pomoc/1.html"));
  EXPECT_FALSE(UiOpenAddress("--help"));
  EXPECT_FALSE(UiOpenAddress("file:///tmp/a b.html"));
  EXPECT_FALSE(UiOpenAddress("javascript:alert(1)"));
  EXPECT_EQ(std::vector<std::string>{"file:///tmp/esf/pomoc/1.html"}, driver.addresses);

  std::string text = out.str();
  EXPECT_NE(text.find("message box [Kalvero] (question): Usunąć? -> no"), std::string::npos) << text;
  EXPECT_NE(text.find("message box [Kalvero]: Gotowe. -> ok"), std::string::npos);
  EXPECT_NE(text.find("dialog 500 \"Dane\""), std::string::npos);
  EXPECT_NE(text.find("dialog 500: no --dialog script, cancelled"), std::string::npos);
  EXPECT_NE(text.find("save file (sprawozdanie.xml): /tmp/e.xml"), std::string::npos);
  EXPECT_NE(text.find("tip [Błąd]: Plik nie jest zatwierdzony."), std::string::npos);
  EXPECT_NE(text.find("open: file:///tmp/esf/pomoc/1.html\n"), std::string::npos);
}

// A form whose button writes a number into it, as the sending window shows a reference number.
const char kFormTemplate[] =
    "DIALOG 520\nSTYLE WS_POPUP\nCAPTION \"Wysyłka\"\nCONTROL 100 Edit \"\" WS_TABSTOP\n"
    "CONTROL 101 ComboBox \"\" CBS_DROPDOWNLIST | WS_TABSTOP\nCONTROL 102 ListBox \"\" WS_TABSTOP\n"
    "CONTROL 103 Static \"\"\nCONTROL 104 Button \"Wyślij\"\nCONTROL 1 Button \"OK\" BS_DEFPUSHBUTTON\n"
    "CONTROL 2 Button \"Anuluj\"\n";

struct FormDlg : CDialog {
  explicit FormDlg(HMODULE m) : CDialog(520u) { m_hResource = m; }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    for (const char* kind : {"Jednostka inna", "Jednostka mała"})
      SendDlgItemMessage(101, CB_ADDSTRING, 0, LPARAM(kind));
    SendDlgItemMessage(101, CB_SETCURSEL, 1);
    SendDlgItemMessage(102, LB_ADDSTRING, 0, LPARAM("Jan Kowalski, wystawca: Testowe CA"));
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) == 104) {
      SetDlgItemText(103, "1-abc");
      return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
  }
  void OnOK() override {
    CString text;
    GetDlgItemText(100, text);
    name = text.GetString();
    CDialog::OnOK();
  }
  std::string name;
};

// Lists are written out with their items; a pick of an item that is not there names those that are; a
// step's text may hold commas (escaped, or in a file of steps); what a click changed is written out
// before the window closes; an error names its dialog once.
TEST(CliUiDriver, WindowsShowWhatCanBeChosenAndWhatTheStepsChanged) {
  TestResources res;
  res.Dialog(520, kFormTemplate);
  char tmpl[] = "/tmp/esf-cli-ui-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  std::ofstream(dir + "/kroki") << "# the name, with its comma\nset=100=Kowalski, Jan\n\nclick=104\nok\n";
  std::ostringstream out;
  CCommandLineUiDriver driver(out);
  std::vector<std::string> args{"--dialog",      "520:set=100=Nowak\\, Anna\\\\,ok",
                                "--dialog-file", "520:" + dir + "/kroki",
                                "--dialog",      "520:pick=101=Jednostka mikro,ok"};
  std::string error;
  ASSERT_TRUE(driver.ParseOptions(args, &error)) << error;
  CUiDriverScope scope(&driver);

  FormDlg first(res.Handle()), second(res.Handle()), third(res.Handle());
  EXPECT_EQ(first.DoModal(), IDOK);
  EXPECT_EQ(first.name, "Nowak, Anna\\");
  EXPECT_EQ(second.DoModal(), IDOK);
  EXPECT_EQ(second.name, "Kowalski, Jan");
  EXPECT_EQ(third.DoModal(), -1);
  std::filesystem::remove_all(dir);

  const std::string text = out.str();
  EXPECT_NE(text.find("  ComboBox id=101 \"Jednostka mała\"\n      0: Jednostka inna\n    * 1: Jednostka mała\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  ListBox id=102 \"\"\n      0: Jan Kowalski, wystawca: Testowe CA\n"), std::string::npos)
      << text;
  // Once after the click, with the number it wrote; not after steps that only typed.
  const size_t after = text.find("dialog 520 \"Wysyłka\" after the steps\n");
  ASSERT_NE(after, std::string::npos) << text;
  EXPECT_NE(text.find("Static id=103 \"1-abc\"", after), std::string::npos) << text;
  EXPECT_EQ(text.find("after the steps", after + 30), std::string::npos) << text;
  EXPECT_NE(text.find("\ndialog 520: no item \"Jednostka mikro\" in control 101; its items: \"Jednostka inna\", "
                      "\"Jednostka mała\"\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("dialog 520: dialog 520"), std::string::npos) << text;

  std::vector<std::string> missing{"--dialog-file", "520:" + dir + "/brak"};
  EXPECT_FALSE(driver.ParseOptions(missing, &error));
  EXPECT_NE(error.find("cannot read '" + dir + "/brak'"), std::string::npos) << error;
}

// A file of steps reads alike whatever ends its lines, and only within its cap: a device or a pipe that
// never ends, or a file past the cap, is refused unread, naming the cap.
TEST(CliUiDriver, AStepFileIsReadWithinItsCapWhateverEndsItsLines) {
  TestResources res;
  res.Dialog(520, kFormTemplate);
  char tmpl[] = "/tmp/esf-cli-ui-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  for (const std::string end : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(testing::PrintToString(end));
    std::ofstream(dir + "/kroki", std::ios::binary | std::ios::trunc)
        << "# the name" << end << end << "set=100=Kowalski, Jan" << end << "ok";
    std::ostringstream out;
    CCommandLineUiDriver driver(out);
    std::vector<std::string> args{"--dialog-file", "520:" + dir + "/kroki"};
    std::string error;
    ASSERT_TRUE(driver.ParseOptions(args, &error)) << error;
    CUiDriverScope scope(&driver);
    FormDlg form(res.Handle());
    EXPECT_EQ(form.DoModal(), IDOK) << out.str();
    EXPECT_EQ(form.name, "Kowalski, Jan");
  }
  ASSERT_EQ(0, mkfifo((dir + "/fifo").c_str(), 0600));
  std::ofstream(dir + "/komentarze", std::ios::binary) << "# set=100=Kowalski\r# ok\r";
  std::ofstream(dir + "/duzy", std::ios::binary) << std::string(1024 * 1024 + 1, 'x');
  const struct {
    std::string file;
    const char* why;
  } refused[] = {
      // What is not a regular file is refused with the cap a file of steps is read within.
      {"/dev/zero", "it is not a regular file (a file of dialog steps is a regular file of at most 1 MiB)"},
      {dir + "/fifo", "it is not a regular file (a file of dialog steps is a regular file of at most 1 MiB)"},
      {dir, "it is a folder (a file of dialog steps is a regular file of at most 1 MiB)"},
      {dir + "/duzy", "it is larger than 1 MiB, the most a file of dialog steps may hold"},
  };
  {
    std::ostringstream out;
    CCommandLineUiDriver driver(out);
    std::vector<std::string> args{"--dialog-file", "520:" + dir + "/komentarze"};
    std::string error;
    EXPECT_FALSE(driver.ParseOptions(args, &error));
    EXPECT_NE(error.find("holds no step"), std::string::npos) << error;
  }
  for (const auto& r : refused) {
    SCOPED_TRACE(r.file);
    std::ostringstream out;
    CCommandLineUiDriver driver(out);
    std::vector<std::string> args{"--dialog-file", "520:" + r.file};
    std::string error;
    EXPECT_FALSE(driver.ParseOptions(args, &error));
    EXPECT_NE(error.find("cannot read '" + r.file + "': " + r.why), std::string::npos) << error;
  }
  std::filesystem::remove_all(dir);
}

// A number of a step or option past what its field holds is refused, never wrapped onto a small one:
// row 4294967297 is no row 1, control 4294967450 no control 154, window 4294974296 no window 7000.
TEST(CliUiDriver, NumbersPastTheirFieldAreRefusedNotWrapped) {
  const std::vector<std::string> refused[] = {
      {"--dialog", "4294974296:ok"},
      {"--dialog", "-7000:ok"},
      {"--dialog", "500:set=4294967450=x"},
      {"--dialog", "500:click=1000/4294967450"},
      {"--dialog", "500:cell=26001=4294967297:3"},
      {"--dialog", "500:cell=26001=1:4294967299"},
      {"--dialog", "500:cell=26001=0:1"},
      {"--dialog", "500:rows=700=1+4294967298"},
      {"--dialog", "500:select=101=4294967296"},
      {"--dialog", "500:select=101=-1"},
      {"--dialog", "500:menu=700=65536"},
      {"--dialog", "500:menu=700=4294983870"},  // 16574 past 2^32
      {"--dialog", "500:key=f4294967297"},
      {"--menu", "4294983870"},
      {"--menu", "-1"},
  };
  for (const auto& bad : refused) {
    SCOPED_TRACE(bad[0] + " " + bad[1]);
    std::ostringstream out;
    CCommandLineUiDriver driver(out);
    std::vector<std::string> copy = bad;
    std::string error;
    EXPECT_FALSE(driver.ParseOptions(copy, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(copy, bad);
  }
  // The largest of each field is taken.
  std::ostringstream out;
  CCommandLineUiDriver driver(out);
  std::vector<std::string> good{"--dialog",
                                "2147483647:set=2147483647=x,cell=700=4294967295:4294967295,"
                                "select=101=2147483647,menu=700=65535,key=f12,ok",
                                "--menu", "65535"};
  std::string error;
  EXPECT_TRUE(driver.ParseOptions(good, &error)) << error;
}

// Grids are written out with their rows, and the steps act on them as a person would.
TEST(CliUiDriver, GridSteps) {
  TestResources res;
  res.Dialog(510,
             "DIALOG 510\nSTYLE WS_POPUP\nCAPTION \"Kody\"\nCONTROL 700 pel_gridcnt \"\" WS_TABSTOP RECT 0 0 200 100\n"
             "CONTROL 1 Button \"OK\" BS_DEFPUSHBUTTON\nCONTROL 2 Button \"Anuluj\"\n");
  _RecordsetPtr rs;
  ASSERT_EQ(S_OK, AdoCreateInstance(CLSID_AdoRecordset, IID__Recordset, reinterpret_cast<void**>(&rs)));
  rs->GetFields()->Append(L"Kod", adVarWChar, 10, adFldUpdatable);
  rs->GetFields()->Append(L"Opis", adVarWChar, 50, adFldUpdatable | adFldMayBeNull);
  rs->Open(vtMissing, vtMissing, adOpenStatic, adLockBatchOptimistic, adCmdUnspecified);
  for (const wchar_t* kod : {L"01.11", L"01.12", L"01.13"}) {
    rs->AddNew();
    rs->PutCollect(L"Kod", _variant_t(kod));
    rs->Update();
  }
  std::ostringstream out;
  CCommandLineUiDriver driver(out);
  std::vector<std::string> args{"--dialog", "510:cell=700=1:2,type=700=Zboża,key=enter,rows=700=1+3,ok", "--dialog",
                                "510:cell=701=1:1,ok"};
  std::string error;
  ASSERT_TRUE(driver.ParseOptions(args, &error)) << error;
  CUiDriverScope scope(&driver);
  struct Dlg : CDialog {
    Dlg(HMODULE m, _RecordsetPtr rows) : CDialog(510u), rows_(rows) { m_hResource = m; }
    BOOL OnInitDialog() override {
      CDialog::OnInitDialog();
      list.AttachGrid(new CEditGrid);
      list.SetMainRecordset(rows_);
      list.Init(GetDlgItem(700));
      list.GetGrid()->SetAllowMultiSelect(TRUE);
      return TRUE;
    }
    void OnOK() override {
      CRowColArray rows;
      list.GetGrid()->GetSelectedRows(rows);
      selected = ROWCOL(rows.GetSize());
      CDialog::OnOK();
    }
    CEditCnt list;
    ROWCOL selected = 0;
    _RecordsetPtr rows_;
  } first(res.Handle(), rs), second(res.Handle(), rs);
  EXPECT_EQ(first.DoModal(), IDOK);
  EXPECT_EQ(first.selected, 2u);
  rs->MoveFirst();
  EXPECT_EQ(std::wstring(_bstr_t(rs->GetCollect(L"Opis"))), L"Zboża");
  EXPECT_EQ(second.DoModal(), -1);  // no grid at 701: the script stops there

  std::string text = out.str();
  EXPECT_NE(text.find("columns: Kod | Opis"), std::string::npos) << text;
  EXPECT_NE(text.find("1: 01.11 | \n"), std::string::npos) << text;
  EXPECT_NE(text.find("dialog 510: cell 701=1:1: no grid there"), std::string::npos) << text;
}

// A --file name is the file: no default extension is added after the answer, and a save never lands
// on a file that is there, whatever its name.
TEST(CliUiDriver, FileNamesAreTakenAsGivenAndNeverReplaced) {
  char tmpl[] = "/tmp/esf-cli-ui-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  std::ofstream(dir + "/keep.xml") << "moje notatki";
  std::ostringstream out;
  CCommandLineUiDriver driver(out);
  std::vector<std::string> args{"--file", dir + "/keep", "--file", dir + "/keep.xml", "--file", dir + "/noext"};
  std::string error;
  ASSERT_TRUE(driver.ParseOptions(args, &error)) << error;
  CUiDriverScope scope(&driver);

  CFileDialog save(FALSE, "xml", "sprawozdanie.xml");
  EXPECT_EQ(save.DoModal(), IDOK);
  EXPECT_EQ(save.GetPathName(), dir + "/keep");
  CFileDialog again(FALSE, "xml", "sprawozdanie.xml");
  EXPECT_EQ(again.DoModal(), IDCANCEL);
  EXPECT_NE(out.str().find(dir + "/keep.xml exists; it is not replaced; cancelled"), std::string::npos) << out.str();
  CFileDialog open(TRUE, "xml");
  EXPECT_EQ(open.DoModal(), IDOK);
  EXPECT_EQ(open.GetPathName(), dir + "/noext");
  std::filesystem::remove_all(dir);
}

}  // namespace

// A window whose button 104 opens a menu on a click (as a link's menu) and on a right click (its context menu),
// where the edit 100 has none:
// item 1 writes into the window, item 2 is disabled there.
struct MenuDlg : FormDlg {
  explicit MenuDlg(HMODULE m) : FormDlg(m) {}
  void ShowMenu() {
    HMENU menu = ::CreatePopupMenu();
    ::AppendMenu(menu, MF_STRING, 1, "Wpisz");
    ::AppendMenu(menu, MF_STRING | MF_GRAYED, 2, "Usuń");
    const UINT chosen = UINT(::TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, m_hWnd, nullptr));
    ::DestroyMenu(menu);
    if (chosen == 1) SetDlgItemText(100, "wpisane");
    if (chosen) ran.push_back(chosen);
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Only the button has a context menu.
    if (message == WM_CONTEXTMENU)
      return reinterpret_cast<HWND>(wParam) == ::GetDlgItem(m_hWnd, 104) ? ShowMenu() : void(), 0;
    return FormDlg::WindowProc(message, wParam, lParam);
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) == 104) return ShowMenu(), TRUE;
    return FormDlg::OnCommand(wParam, lParam);
  }
  std::vector<UINT> ran;
};

// A menu's choice that it does not offer enabled runs nothing and stops the window's script, whether --menu or
// the menu step chose it; a menu step answers its own menu, ahead of any --menu, and a --menu left over is said.
TEST(CliUiDriver, AMenusChoiceItDoesNotOfferIsARefusalOnEveryRoad) {
  TestResources res;
  res.Dialog(520, kFormTemplate);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool done;
    const char* said;  // in the output, or with done the error output's note
  };
  const std::vector<Case> cases = {
      {"--menu, disabled",
       {"--menu", "2", "--dialog", "520:click=104,ok"},
       false,
       "dialog 520: --menu 2: the menu it answered offers the command disabled here, so it was not run (at its step "
       "1)"},
      {"--menu, not there",
       {"--menu", "9", "--dialog", "520:click=104,ok"},
       false,
       "dialog 520: --menu 9: the menu it answered has no such command, so nothing was run (at its step 1)"},
      {"menu step, disabled",
       {"--dialog", "520:menu=104=2,ok"},
       false,
       "menu 104=2: its menu offers the command disabled here (on this row or cell), so it was not run"},
      {"menu step's choice taken by the click after it",
       {"--dialog", "520:menu=100=2,click=104,ok"},
       false,
       "the choice 2 of a menu step: the menu it answered offers the command disabled here"},
      {"--menu, enabled", {"--menu", "1", "--dialog", "520:click=104,ok"}, true, ""},
      {"a menu step before --menu",
       {"--menu", "2", "--dialog", "520:menu=104=1,ok"},
       true,
       "esf: the last --menu was not used: the command opened fewer menus than choices were given"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out, err;
    CCommandLineUiDriver driver(out);
    std::vector<std::string> args = c.args;
    std::string error;
    ASSERT_TRUE(driver.ParseOptions(args, &error)) << error;
    CUiDriverScope scope(&driver);
    MenuDlg dlg(res.Handle());
    const INT_PTR result = dlg.DoModal();
    driver.Report(err, "test", c.done);
    EXPECT_EQ(c.done, result == IDOK) << out.str();
    EXPECT_EQ(c.done, driver.errors.empty()) << out.str();
    EXPECT_EQ(c.done ? std::vector<UINT>{1} : std::vector<UINT>{}, dlg.ran) << out.str();
    if (c.done) {
      EXPECT_EQ(dlg.name, "wpisane");
      EXPECT_NE(std::string::npos, err.str().find(c.said)) << err.str();
    } else {
      EXPECT_TRUE(driver.Stopped());
      EXPECT_NE(std::string::npos, driver.Reason().find(c.said)) << out.str();
    }
  }
}
