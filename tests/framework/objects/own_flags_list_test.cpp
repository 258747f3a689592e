// The own-flags list helper: the flag column's values, the comment tip, and setting or removing the
// flag of the selected objects through the host's procedures, each object locked for the run.
#include "framework/objects/own_flags_list.h"

#include "framework/dialogs/lookup_dlg.h"
#include "framework/objects/object_lock.h"
#include "morfalon/process_state.h"
#include "morfalon/rt_instance.h"
#include "platform/com/runtime.h"
#include "platform/grid/gxui.h"
#include "platform/mfc/ui_actions.h"
#include "platform/mfc/ui_driver.h"
#include "tests/com_fake.h"
#include "tests/framework/objects/change_log_host.h"
#include "tests/framework/objects/test_object.h"
#include "tests/platform/mfc/test_util.h"

namespace {

using esf_test::HostDbFixture;
using esf_test::TestHost;

// The host's flag chooser, registered in the process: answers a fixed choice.
struct Chooser : esf_test::ComFake<IVktFlagChooser, IClassFactory> {
  HRESULT answer = S_OK;
  LONG choice = 9;
  std::wstring text = L"wybrany";
  // The fields from here on record what ChooseFlag was given; -1 means that no flag number came
  // in, or that there was no call.
  LONG startFlag = -1;
  std::wstring startComment;
  VARIANT_BOOL single = VARIANT_FALSE;
  LONG flagRows = -1;

  // The chooser is its own class factory, so creating an instance is only a query for another
  // interface of the same object.
  [[nodiscard]] HRESULT CreateInstance(IUnknown*, REFIID riid, void** ppv) override {
    return QueryInterface(riid, ppv);
  }
  [[nodiscard]] HRESULT LockServer(BOOL) override { return S_OK; }
  [[nodiscard]] HRESULT ChooseFlag(IVktDataFactory*, IDispatch* flags, LONG, VARIANT_BOOL one, VARIANT* flagId,
                                   BSTR* comment) override {
    // The arguments are recorded before the answer is looked at, so a test can read them after a
    // cancelled choice too.
    single = one;
    startFlag = flagId->vt == VT_I4 ? flagId->lVal : -1;
    startComment = *comment ? std::wstring(*comment, SysStringLen(*comment)) : L"";
    _RecordsetPtr rs(flags);
    flagRows = rs ? rs->GetRecordCount() : -1;
    // An answer other than S_OK leaves the caller's flag and comment as they came.
    if (answer != S_OK) return answer;
    // Both parameters are in and out: the values that came in are freed before new ones take their
    // place, or they would leak.
    VariantClear(flagId);
    flagId->vt = VT_I4;
    flagId->lVal = choice;
    SysFreeString(*comment);
    *comment = SysAllocString(text.c_str());
    return S_OK;
  }
};

class FlagList : public HostDbFixture {
 protected:
  void SetUp() override {
    HostDbFixture::SetUp();
    host_ = std::make_unique<TestHost>(db_.get());
    // Group 10 has the numbers 1, 2 and 4. The gap at 3 shows how an unused number is listed, and
    // is later filled by 'Nowa'. Of the three flags only 5 names a right needed for removal, 5402.
    Plain()->Execute(
        L"INSERT INTO fl__Flagi (flg_Id, flg_IdGrupy, flg_Numer, flg_Text, flg_Domyslna, flg_IdUprNadaj, "
        L"flg_IdUprZdejmij) "
        L"VALUES (5, 10, 1, 'Pilne', 1, NULL, 5402), (9, 10, 2, 'Sprawdzone', 0, NULL, NULL), "
        L"(3, 10, 4, 'Stare', 0, NULL, NULL)");
    // Objects 41 and 43 carry flag 5 and 42 carries flag 3. Object 44 has no row, so setting a
    // flag on it must insert one.
    Plain()->Execute(
        L"INSERT INTO fl_Wartosc (flw_IdGrupyFlag, flw_TypObiektu, flw_IdObiektu, flw_IdFlagi, flw_Komentarz) VALUES "
        L"(10, 447, 41, 5, 'pierwszy'), (10, 447, 42, 3, NULL), (10, 447, 43, 5, NULL)");
  }
  // The class object is revoked while chooser_ still exists, and the host goes before the
  // fixture's database, whose pointer it was given.
  void TearDown() override {
    if (registration_) CoRevokeClassObject(registration_);
    host_.reset();
    HostDbFixture::TearDown();
  }
  void RegisterChooser() {
    ASSERT_EQ(S_OK, CoRegisterClassObject(CLSID_VktFlagChooser, static_cast<IClassFactory*>(&chooser_),
                                          CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &registration_));
  }
  // Gives -1 when the object has no flag row, which is how the tests see a removed flag.
  LONG FlagOf(LONG objectId) {
    const _variant_t v =
        Scalar(L"SELECT flw_IdFlagi FROM fl_Wartosc WHERE flw_IdObiektu = " + std::to_wstring(objectId));
    return v.vt == VT_I4 ? v.lVal : -1;
  }
  // An arbitrary handle value with no window created for it; it serves to check which owner the
  // tip was given.
  HWND Owner() { return reinterpret_cast<HWND>(0x77); }

  std::unique_ptr<TestHost> host_;
  Chooser chooser_;
  DWORD registration_ = 0;
  // Declared before scope_, which is given its address: members are built in this order and
  // destroyed in reverse, so the driver outlives the scope.
  CScriptedUiDriver driver_;
  CUiDriverScope scope_{&driver_};
};

TEST_F(FlagList, ValueListAndCommentTip) {
  CFlagiWlasneImpl flags(host_->Factory(), 447, 10);
  // A line's position is the flag's number: 0 is "(brak)", 1 and 2 are named, 3 is blank for want
  // of a flag, 4 is 'Stare' and 5 is blank again. The argument 5 is the last number listed.
  EXPECT_EQ(L"(brak)\nPilne\nSprawdzone\n \nStare\n ", flags.BuildFlagValueList(5));
  ASSERT_NE(nullptr, flags.GetFlags());
  EXPECT_EQ(3, flags.GetFlags()->GetRecordCount());  // the filter is put back
  // Flags added later are seen after a refresh notice of the chooser's key only.
  Plain()->Execute(L"INSERT INTO fl__Flagi (flg_IdGrupy, flg_Numer, flg_Text) VALUES (10, 3, 'Nowa')");
  flags.OnRefresh(2, GUID_NULL);
  EXPECT_EQ(3, flags.GetFlags()->GetRecordCount());
  flags.OnRefresh(2, CLSID_VktFlagChooser);
  // With 3 as the last number the new flag fills position 3, and 'Stare', number 4, falls outside
  // the list.
  EXPECT_EQ(L"(brak)\nPilne\nSprawdzone\nNowa", flags.BuildFlagValueList(3));

  _variant_t none;
  none.vt = VT_NULL;
  flags.ShowFlagTip(host_.get(), _variant_t(L"Pilne"), none, Owner());
  flags.ShowFlagTip(host_.get(), _variant_t(L"Pilne"), _variant_t(L""), Owner());
  EXPECT_TRUE(host_->tips.empty());
  // A null flag text does not stop the tip: the comment is shown under the general title
  // "Komentarz".
  flags.ShowFlagTip(host_.get(), none, _variant_t(L"uwaga"), Owner());
  ASSERT_EQ(1u, host_->tips.size());
  EXPECT_EQ("Komentarz", host_->tips[0].title);
  EXPECT_EQ("uwaga", host_->tips[0].text);
}

TEST_F(FlagList, SettingOnSeveralObjectsSkipsALockedOne) {
  RegisterChooser();
  CVktObjectLock other;
  ASSERT_EQ(S_OK, other.Lock(db_->Lock(), L"INNA", L"Anna", 447, 42, 0));
  CFlagiWlasneImpl flags(host_->Factory(), 447, 10);
  _variant_t none;
  // The three objects cover three cases: 41 has a flag to replace, 42 is locked by the other
  // holder and 44 has no flag yet. That gives the "2 z 3" of the summary.
  EXPECT_EQ(S_OK, flags.ChangeFlags(host_.get(), {41, 42, 44}, true, Owner(), none, none));
  EXPECT_EQ(VARIANT_FALSE, chooser_.single);
  EXPECT_EQ(-1, chooser_.startFlag);
  EXPECT_EQ(3, chooser_.flagRows);
  EXPECT_EQ(9, FlagOf(41));
  EXPECT_EQ(3, FlagOf(42));  // locked elsewhere: left alone
  EXPECT_EQ(9, FlagOf(44));
  EXPECT_EQ(
      std::wstring(L"wybrany"),
      static_cast<const wchar_t*>(_bstr_t(Scalar(L"SELECT flw_Komentarz FROM fl_Wartosc WHERE flw_IdObiektu = 44"))));
  ASSERT_EQ(1u, host_->tips.size());
  EXPECT_EQ("Flagi własne", host_->tips[0].title);
  // A find result of 0 means that the text begins with this; the list of problems after it is left
  // uncompared.
  EXPECT_EQ(0u, host_->tips[0].text.find(
                    "Dodano/zmieniono flagę dla 2 z 3 obiektów.\n\nWystąpiły następujące problemy:\n\n"));
  EXPECT_EQ(Owner(), host_->tips[0].window);
  EXPECT_EQ(1, Count(L"pel_blokada"));  // the run's locks are gone, the other holder's stays
}

TEST_F(FlagList, OneRowStartsTheChooserFromItsFlag) {
  RegisterChooser();
  CFlagiWlasneImpl flags(host_->Factory(), 0, 10);
  EXPECT_EQ(S_OK, flags.ChangeFlags(host_.get(), {41}, true, Owner(), _variant_t(L"pierwszy"), _variant_t(5L)));
  EXPECT_EQ(VARIANT_TRUE, chooser_.single);
  EXPECT_EQ(5, chooser_.startFlag);
  EXPECT_EQ(L"pierwszy", chooser_.startComment);
  EXPECT_EQ(9, FlagOf(41));
  EXPECT_TRUE(host_->tips.empty());  // one object: no summary
  chooser_.answer = S_FALSE;         // the user gave up
  // Differs from the flag 9 now stored, so a write made in spite of the cancelled choice would
  // show up as 3.
  chooser_.choice = 3;
  EXPECT_EQ(S_FALSE, flags.ChangeFlags(host_.get(), {41}, true, Owner(), _variant_t(L""), _variant_t(9L)));
  EXPECT_EQ(9, FlagOf(41));
}

TEST_F(FlagList, RemovingAsksFirstAndReportsTheRun) {
  CFlagiWlasneImpl flags(host_->Factory(), 447, 10);
  _variant_t none;
  driver_.AnswerMessageBox(IDNO);
  EXPECT_EQ(S_FALSE, flags.ChangeFlags(host_.get(), {41, 42}, false, Owner(), none, none));
  ASSERT_EQ(1u, driver_.messageBoxes.size());
  EXPECT_EQ("Czy na pewno usunąć flagę dla wybranych obiektów?", driver_.messageBoxes[0].text);
  EXPECT_EQ(UINT(MB_YESNO), driver_.messageBoxes[0].Buttons());
  EXPECT_EQ(UINT(MB_ICONQUESTION), driver_.messageBoxes[0].Icon());
  EXPECT_EQ(5, FlagOf(41));

  driver_.AnswerMessageBox(IDYES);
  EXPECT_EQ(S_OK, flags.ChangeFlags(host_.get(), {41}, false, Owner(), none, none));
  EXPECT_EQ(-1, FlagOf(41));
  EXPECT_TRUE(host_->tips.empty());

  CVktObjectLock other;
  ASSERT_EQ(S_OK, other.Lock(db_->Lock(), L"INNA", L"Anna", 447, 42, 0));
  driver_.AnswerMessageBox(IDYES);
  // Object 41 lost its flag in the call before, yet the summary counts 2 of 3: an object with
  // nothing to remove counts as done, and only the locked 42 is a problem.
  EXPECT_EQ(S_OK, flags.ChangeFlags(host_.get(), {43, 42, 41}, false, Owner(), none, none));
  EXPECT_EQ(-1, FlagOf(43));
  EXPECT_EQ(3, FlagOf(42));
  ASSERT_EQ(1u, host_->tips.size());
  const std::string& text = host_->tips[0].text;
  EXPECT_EQ(0u, text.find("Usunięto flagę dla 2 z 3 obiektów.\n\nWystąpiły następujące problemy:\n\n"));
  EXPECT_EQ('\n', text.back());
}

TEST_F(FlagList, TheAutomationProductChecksRightsAndMayVeto) {
  // This setting brings in the rights check and the hooks. In the removal test, which leaves it
  // unset, flag 5 comes off object 41 without any right being granted.
  host_->px2 = true;
  // Makes Ola the logged-in user in place of user 1. The test grants her no rights, so 5402 is
  // refused.
  Plain()->Execute(L"INSERT INTO pd_Uzytkownik (uz_Id, uz_Nazwa, uz_Zalogowany) VALUES (2, 'Ola', 1)");
  Plain()->Execute(L"UPDATE pd_Uzytkownik SET uz_Zalogowany = 0 WHERE uz_Id = 1");
  CFlagiWlasneImpl flags(host_->Factory(), 0, 10);
  _variant_t none;
  driver_.AnswerMessageBox(IDYES);
  // 41 carries flag 5, whose removal needs right 5402; 42 carries flag 3, free to remove.
  EXPECT_EQ(S_OK, flags.ChangeFlags(host_.get(), {41, 42}, false, Owner(), none, none));
  EXPECT_EQ(5, FlagOf(41));
  EXPECT_EQ(-1, FlagOf(42));
  ASSERT_EQ(1u, host_->tips.size());
  EXPECT_NE(std::string::npos, host_->tips[0].text.find("5402"));
  ASSERT_EQ(2u, host_->hooks.size());  // before and after, for 42 only
  EXPECT_EQ(42, host_->hooks[0].objectId);
  host_->beforeAnswer = S_FALSE;
  driver_.AnswerMessageBox(IDYES);
  EXPECT_EQ(S_FALSE, flags.ChangeFlags(host_.get(), {43}, false, Owner(), none, none));
  EXPECT_EQ(5, FlagOf(43));
}

TEST_F(FlagList, NoFlagsOrNoChooserStopBeforeAnyChange) {
  // SetUp defines flags for group 10 only, so group 30 has none and the call ends with a tip
  // before any chooser is needed.
  CFlagiWlasneImpl empty(host_->Factory(), 447, 30);
  _variant_t none;
  EXPECT_EQ(S_FALSE, empty.ChangeFlags(host_.get(), {41}, true, Owner(), none, none));
  ASSERT_EQ(1u, host_->tips.size());
  EXPECT_EQ("Nie zdefiniowano flag własnych dla obiektu.", host_->tips[0].text);
  EXPECT_EQ("Flagi własne", host_->tips[0].title);

  CFlagiWlasneImpl flags(host_->Factory(), 447, 10);  // the chooser is not registered
  EXPECT_TRUE(FAILED(flags.ChangeFlags(host_.get(), {41}, true, Owner(), none, none)));
  // The second tip comes from the failed chooser, so that failure is told to the user as well as
  // returned.
  EXPECT_EQ(2u, host_->tips.size());
  EXPECT_EQ(5, FlagOf(41));
  // An empty selection gives S_FALSE rather than an error, although the chooser is still
  // unregistered.
  EXPECT_EQ(S_FALSE, flags.ChangeFlags(host_.get(), {}, true, Owner(), none, none));
}

// ---- on a list's grid ------------------------------------------------------------------------------

const char* kFlagLookup = R"(DIALOG 640
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Lista z flagami"
RECT 0 0 250 160
CONTROL 700 pel_gridcnt "" WS_TABSTOP RECT 5 5 240 130
CONTROL 1 Button "OK" BS_DEFPUSHBUTTON | WS_TABSTOP RECT 140 140 50 14
CONTROL 2 Button "Anuluj" WS_TABSTOP RECT 195 140 50 14
)";

// Rows of a list of flagged objects: 41 "Pilne" with a comment, 42 "Stare", 43 "Pilne".
_RecordsetPtr FlaggedRows() {
  _RecordsetPtr rs;
  EXPECT_EQ(S_OK, AdoCreateInstance(CLSID_AdoRecordset, IID__Recordset, reinterpret_cast<void**>(&rs)));
  FieldsPtr fields = rs->GetFields();
  fields->Append(L"Id", adInteger, 4, adFldUpdatable);
  fields->Append(L"flg_Numer", adInteger, 4, adFldUpdatable | adFldIsNullable);
  fields->Append(L"flg_Text", adVarWChar, 50, adFldUpdatable | adFldIsNullable);
  fields->Append(L"flw_IdFlagi", adInteger, 4, adFldUpdatable | adFldIsNullable);
  fields->Append(L"flw_Komentarz", adVarWChar, 1000, adFldUpdatable | adFldIsNullable);
  // The recordset has no source or connection: its fields are appended while it is closed, and
  // opening it then gives an empty set in memory, to which rows are added.
  rs->Open(vtMissing, vtMissing, adOpenStatic, adLockBatchOptimistic, adCmdUnspecified);
  // The rows repeat what SetUp stored for 41, 42 and 43, so the grid and the database start with
  // the same flags.
  const struct {
    LONG id, number;
    const wchar_t* text;
    LONG flag;
    const wchar_t* comment;
  } kRows[] = {{41, 1, L"Pilne", 5, L"pierwszy"}, {42, 4, L"Stare", 3, nullptr}, {43, 1, L"Pilne", 5, nullptr}};
  for (const auto& r : kRows) {
    rs->AddNew();
    rs->PutCollect(L"Id", _variant_t(r.id));
    rs->PutCollect(L"flg_Numer", _variant_t(r.number));
    rs->PutCollect(L"flg_Text", _variant_t(r.text));
    rs->PutCollect(L"flw_IdFlagi", _variant_t(r.flag));
    // Without a comment the field is left unset. Only object 41 has one, so only its row can bring
    // up a comment tip.
    if (r.comment) rs->PutCollect(L"flw_Komentarz", _variant_t(r.comment));
    rs->Update();
  }
  return rs;
}

// Marks the list's flg_Numer column as its flag column.
void MarkFlagColumn(CBaseCnt& list) {
  // Needs a list whose configuration already has a flg_Numer field, since the result of FindField
  // is used directly as an index. Callers therefore give the list its recordset and create the
  // grid first.
  CMapCustGridCfg& cfg = list.GetGridCfg();
  cfg.columns[size_t(cfg.FindField("flg_Numer"))].kind = PCC_KIND_FLAG;
}

// A pick list's dialog whose list shows the flags of its objects.
class FlagLookupDlg : public CVktLookupDlg {
 public:
  FlagLookupDlg(HMODULE module, CFlagiWlasneImpl* flags) : CVktLookupDlg(nullptr, 640, nullptr) {
    m_hResource = module;
    m_pOwnFlags = flags;
  }
  // The order matters: the recordset comes before Init, the column is marked once the grid is set
  // up, and the base class runs last so that it finds the flag column already marked.
  void SubclassControls() override {
    GetList().SetMainRecordset(rows_);
    GetList().Init(GetDlgItem(700));
    MarkFlagColumn(GetList());
    CVktLookupDlg::SubclassControls();
  }
  // Asks about a command the way the MFC framework does, by routing an update request through
  // OnCmdMsg and reading the state that the handler left in the command object.
  BOOL Enabled(UINT id) {
    CTestCmdUI ui;
    ui.m_nID = id;
    OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
    return ui.m_bEnabled;
  }

 private:
  _RecordsetPtr rows_ = FlaggedRows();
};

// The list helper on real grids, with the host instance where the framework looks for it.
class FlagGrid : public FlagList {
 protected:
  void SetUp() override {
    FlagList::SetUp();
    res_.Dialog(640, kFlagLookup);
    ASSERT_EQ(S_OK, git_.CoCreateInstance(CLSID_StdGlobalInterfaceTable));
    ASSERT_EQ(S_OK,
              git_->RegisterInterfaceInGlobal(static_cast<IVktInstance*>(host_.get()), IID_IVktInstance, &cookie_));
    // The cookie is process-wide, so the earlier value is kept for TearDown to put back.
    previous_ = VxlGetProcessState()->m_dwInstanceCookie;
    VxlGetProcessState()->m_dwInstanceCookie = cookie_;
    // Limits the column to five flag numbers, which is why the value lists below have five lines
    // after "(brak)". TearDown sets 10 again.
    CRtInstance::SetLiczbaFlag(5);
  }
  // Undoes SetUp in reverse. The cookie is put back before the registration it refers to is
  // revoked, and the base class comes last because it destroys the host that was registered.
  void TearDown() override {
    CRtInstance::SetLiczbaFlag(10);
    VxlGetProcessState()->m_dwInstanceCookie = previous_;
    EXPECT_EQ(S_OK, git_->RevokeInterfaceFromGlobal(cookie_));
    FlagList::TearDown();
  }
  // The texts of one column of the list's grid, row by row.
  static std::vector<std::string> Column(HWND list, const std::string& heading) {
    const UiControlState state = UiDescribe(list);
    std::vector<std::string> out;
    // If the heading is not found, col equals the number of columns, and a row with no cell at
    // that position gives "?" instead of being read past its end.
    const auto col = std::find(state.columns.begin(), state.columns.end(), heading) - state.columns.begin();
    for (const auto& row : state.rows) out.push_back(size_t(col) < row.size() ? row[size_t(col)] : "?");
    return out;
  }

  TestResources res_;
  CComPtr<IGlobalInterfaceTable> git_;
  DWORD cookie_ = 0, previous_ = 0;
};

TEST_F(FlagGrid, FlagColumnShowsTheGroupsFlagsAndIsRebuiltOnRefresh) {
  CWnd holder;
  ASSERT_TRUE(holder.CreateEx(0, WC_DIALOG, "", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400, nullptr, nullptr));
  CListCnt list;
  list.SetMainRecordset(FlaggedRows());
  ASSERT_TRUE(list.Create(0, WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), &holder, 700));
  CFlagiWlasneImpl flags(host_->Factory(), 447, 10);
  // Until a column is marked as the flag column there is none to find, and the setup reports
  // false.
  EXPECT_EQ(-1, CFlagiWlasneImpl::FindFlagColumn(list.GetGridCfg()));
  EXPECT_FALSE(flags.SetupFlagColumn(&list));

  MarkFlagColumn(list);
  // flg_Numer is the second field of the recordset, after Id, hence index 1 counted from 0.
  EXPECT_EQ(1, CFlagiWlasneImpl::FindFlagColumn(list.GetGridCfg()));
  ASSERT_TRUE(flags.SetupFlagColumn(&list));
  const CCustColCfg& column = list.GetGridCfg().columns[1];
  EXPECT_EQ("(brak)\nPilne\nSprawdzone\n \nStare\n ", column.valueList);  // the host's five numbers
  EXPECT_EQ(std::string(dorn_lpszFlagiExt), column.extension);
  // The cells hold the numbers 1, 4 and 1; the texts come from those positions in the value list.
  EXPECT_EQ((std::vector<std::string>{"Pilne", "Stare", "Pilne"}), Column(list.m_hWnd, "flg_Numer"));

  // A flag added elsewhere shows after the chooser's refresh notice, and only then.
  Plain()->Execute(L"INSERT INTO fl__Flagi (flg_IdGrupy, flg_Numer, flg_Text) VALUES (10, 3, 'Nowa')");
  flags.OnRefresh(2, GUID_NULL, {&list});
  EXPECT_EQ(std::string::npos, list.GetGridCfg().columns[1].valueList.find("Nowa"));
  flags.OnRefresh(2, CLSID_VktFlagChooser, {&list});
  // Only position 3 has changed, from blank to "Nowa"; the lines around it keep their places.
  EXPECT_EQ("(brak)\nPilne\nSprawdzone\nNowa\nStare\n ", list.GetGridCfg().columns[1].valueList);
  list.DestroyWindow();
  holder.DestroyWindow();
}

TEST_F(FlagGrid, TheLookupsFlagCommandsActOnTheSelectedRows) {
  RegisterChooser();
  auto* flags = new CFlagiWlasneImpl(host_->Factory(), 447, 10);
  BOOL withRow = FALSE;
  std::vector<std::string> shown, reapplied;
  // Answers the confirmation that removing asks for. Command 20161 removes and 20160 sets, so one
  // answer is enough for the script.
  driver_.AnswerMessageBox(IDYES);
  driver_.OnDialog(640)
      .Do([&](HWND h) { shown = Column(UiFindControl(h, 700), "flg_Numer"); })
      // Moving onto a row with a commented flag shows the comment.
      .Do([&](HWND h) { ASSERT_TRUE(UiGridSetCurrentCell(UiFindControl(h, 700), 1, 1)); })
      .Do([&](HWND h) {
        withRow = static_cast<FlagLookupDlg*>(CWnd::FromHandlePermanent(h))->Enabled(20161);
        // Grid rows are counted from 1 here, so rows 2 and 3 are objects 42 and 43, while row 1,
        // used for setting, is object 41.
        ASSERT_TRUE(UiGridSelectRows(UiFindControl(h, 700), {2, 3}));
      })
      .Command(20161)
      .Do([&](HWND h) { ASSERT_TRUE(UiGridSetCurrentCell(UiFindControl(h, 700), 1, 1)); })
      .Command(20160)
      // The flag column is put again with the list's configuration.
      .Do([&](HWND h) {
        SendMessage(h, 0x8032, 0, 0);
        reapplied = Column(UiFindControl(h, 700), "flg_Numer");
      })
      .Cancel();
  FlagLookupDlg dlg(res_.Handle(), flags);
  // The whole script runs inside this call, so the lists and the flag it fills by reference are
  // ready for the checks after it.
  dlg.DoModal();
  EXPECT_TRUE(driver_.errors.empty()) << driver_.errors.front();
  EXPECT_EQ((std::vector<std::string>{"Pilne", "Stare", "Pilne"}), shown);
  EXPECT_EQ(shown, reapplied);
  EXPECT_TRUE(withRow);
  ASSERT_FALSE(host_->tips.empty());
  EXPECT_EQ("Pilne", host_->tips[0].title);
  EXPECT_EQ("pierwszy", host_->tips[0].text);
  // Removing took rows 2 and 3; setting on row 1 started the chooser from that row's flag.
  EXPECT_EQ(-1, FlagOf(42));
  EXPECT_EQ(-1, FlagOf(43));
  EXPECT_EQ(9, FlagOf(41));
  EXPECT_EQ(5, chooser_.startFlag);
  EXPECT_EQ(L"pierwszy", chooser_.startComment);
  EXPECT_EQ(VARIANT_TRUE, chooser_.single);
}

TEST(FlagLookupWithoutFlags, CommandsAreOff) {
  // No flag helper is given to this dialog, unlike FlagLookupDlg, so the flag command has nothing
  // to act on and must be disabled.
  CVktLookupDlg dlg(nullptr, 640, nullptr);
  CTestCmdUI ui;
  ui.m_nID = 20160;
  dlg.OnCmdMsg(20160, CN_UPDATE_COMMAND_UI, &ui, nullptr);
  EXPECT_FALSE(ui.m_bEnabled);
}

}  // namespace
