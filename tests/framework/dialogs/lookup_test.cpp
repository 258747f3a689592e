// The lookup base and its dialog: the picked rows, the owner's hooks, OK without and with a row,
// waiting refreshes and the active filters.
#include "framework/dialogs/lookup_dlg.h"
#include "platform/grid/gxui.h"
#include "tests/com_fake.h"
#include "tests/framework/dialogs/dialog_fixture.h"

namespace dlg_test {
namespace {

// Drives a lookup and its modal dialog through scripted steps: a dialog test queues them for
// dialog 630, calls Show, then checks the result, the tips and the picked rows. Show reaches
// ShowDialog, whose list reads an in-memory recordset built here, and OK hands the current row to
// TakeRow, which fills the lookup's own recordset. Steps must be queued before Show, because it
// returns only when the dialog is over. The fixture's one lookup is shared by the lambdas that run
// inside the dialog and the checks after it.
_RecordsetPtr Source(int rows) {
  _RecordsetPtr rs;
  EXPECT_EQ(S_OK, AdoCreateInstance(CLSID_AdoRecordset, IID__Recordset, reinterpret_cast<void**>(&rs)));
  // ADO lets fields be appended only while the recordset is closed, so the columns come before
  // Open. No source or connection is given, so the rows live in memory only.
  rs->GetFields()->Append(L"ID", adInteger, 4, adFldUpdatable);
  rs->GetFields()->Append(L"Kod", adVarWChar, 20, adFldUpdatable);
  rs->GetFields()->Append(L"Opis", adVarWChar, 100, adFldUpdatable);
  rs->Open(vtMissing, vtMissing, adOpenStatic, adLockBatchOptimistic, adCmdUnspecified);
  for (int i = 1; i <= rows; ++i) {
    rs->AddNew();
    // Row i gets ID 10 * i, so row 2 has ID 20 and code "02.11". A test can thus tell a row number
    // from an ID.
    rs->PutCollect(L"ID", _variant_t(LONG(10 * i)));
    rs->PutCollect(L"Kod", _variant_t((L"0" + std::to_wstring(i) + L".11").c_str()));
    rs->PutCollect(L"Opis", _variant_t((L"Uprawa " + std::to_wstring(i)).c_str()));
    rs->Update();
  }
  return rs;
}

// The dialog as a pick list's own dialog makes it: its list on the placeholder 700, over the rows.
class TestLookupDlg : public CVktLookupDlg {
 public:
  TestLookupDlg(CComVktLookup* lookup, CWnd* parent, _RecordsetPtr rows)
      : CVktLookupDlg(lookup, 630, parent), rows_(rows) {}
  // The list gets its rows and its window before the base method runs, so the base finds a list
  // that is already set up.
  void SubclassControls() override {
    GetList().SetMainRecordset(rows_);
    GetList().Init(GetDlgItem(700));
    CVktLookupDlg::SubclassControls();
  }
  // An empty list of columns is told as null. Otherwise the pointer leads into this dialog and is
  // good only as long as the dialog lives.
  const std::vector<std::string>* GetSelectColumns() override { return select.empty() ? nullptr : &select; }
  std::vector<std::string> select;

 private:
  _RecordsetPtr rows_;
};

// Counts the list's refreshes.
class RefreshCounter : public CGridEvents {
 public:
  void OnGridRefreshed() override { ++refreshes; }
  int refreshes = 0;
};

// Clicks row n of the dialog's list, as a person picks a row.
void PickRow(HWND dialog, ROWCOL row) { ASSERT_TRUE(UiGridSetCurrentCell(UiFindControl(dialog, 700), row, 1)); }

// A pick list like the PKD codes: Nazwa takes the code, the column "Opis" the description.
class TestLookup : public CComVktLookup {
 public:
  [[nodiscard]] HRESULT QueryInterface(REFIID riid, void** ppv) override { return _InternalQueryInterface(riid, ppv); }
  // The count is kept but nothing is deleted at zero, because the lookup is a member of the test
  // fixture and dies with it.
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }

  // TakeSelection writes to this column, so it must exist before the first row is taken. At 255
  // characters it holds any description from Source, whose limit is 100.
  void AddColumns() override { m_pRecordset->GetFields()->Append(L"Opis", adVarWChar, 255, adFldUpdatable); }
  // Copies from the source's current row to the current row of the picked recordset and moves
  // neither cursor, so the caller must have placed both. The ID is not written here, yet Rows
  // finds it filled after TakeRow.
  void TakeSelection(_Recordset* source) override {
    m_pRecordset->PutCollect(L"Nazwa", source->GetCollect(L"Kod"));
    m_pRecordset->PutCollect(L"Opis", source->GetCollect(L"Opis"));
  }
  // A test's switch: with FALSE, TakeRow drops the row it was about to add.
  BOOL FillRow(_Recordset*) override { return fill; }
  // The dialog lives on the stack for one showing. Its resource module, the counter and the setup
  // hook must be in place before DoModal, which returns only after the dialog has closed.
  INT_PTR ShowDialog(HWND parent) override {
    TestLookupDlg dlg(this, CWnd::FromHandle(parent), rows);
    dlg.m_hResource = module;
    dlg.GetList().AttachObserver(&counter);
    // Calling an empty std::function throws, and most tests set no hook. The hook runs before the
    // window exists, so it can reach the dialog object but not its controls.
    if (setup) setup(dlg);
    return dlg.DoModal();
  }
  // The picked rows: (ID, Nazwa).
  std::vector<std::pair<LONG, std::string>> Rows() {
    std::vector<std::pair<LONG, std::string>> out;
    // An empty recordset is at both ends at once, and MoveFirst on it would raise an ADO error.
    if (m_pRecordset->GetBOF() && m_pRecordset->GetadoEOF()) return out;
    // The walk leaves the recordset past its last row, so whoever needs a current row afterwards
    // has to move to one.
    for (m_pRecordset->MoveFirst(); !m_pRecordset->GetadoEOF(); m_pRecordset->MoveNext())
      out.emplace_back(LONG(_variant_t(m_pRecordset->GetCollect(L"ID"))),
                       std::string(static_cast<const char*>(_bstr_t(m_pRecordset->GetCollect(L"Nazwa")))));
    return out;
  }

  ULONG refs = 1;
  BOOL fill = TRUE;
  HMODULE module = nullptr;
  // Made once for each lookup and handed to every dialog it shows: IDs 10, 20 and 30.
  _RecordsetPtr rows = Source(3);
  // Kept in the lookup rather than the dialog, so the count outlives the dialog. It is not reset
  // between showings.
  RefreshCounter counter;
  std::function<void(CVktLookupDlg&)> setup;
};

// Each hook writes its name and arguments to one log, so a test can compare the whole order of
// calls. Only before, init and command can be given another answer. The tests use 1, which is
// S_FALSE and still a success code, so a FAILED check would not notice it.
class FakeOwner : public esf_test::ComFake<IVktLookupOwner> {
 public:
  [[nodiscard]] HRESULT OnOwnerEvent() override { return Log("event", S_OK); }
  [[nodiscard]] HRESULT OnAfterShow() override { return Log("after", S_OK); }
  // The value is the second argument of SetOwner: 42 there gives "before 42" here.
  [[nodiscard]] HRESULT OnBeforeShow(LONG value) override { return Log("before " + std::to_string(value), before); }
  [[nodiscard]] HRESULT OnDialogInit() override { return Log("init", init); }
  [[nodiscard]] HRESULT OnDialogShown() override { return Log("shown", S_OK); }
  [[nodiscard]] HRESULT OnDialogCommand(LONG code, LONG id) override {
    return Log("command " + std::to_string(code) + " " + std::to_string(id), command);
  }
  [[nodiscard]] HRESULT OnDialogHidden() override { return Log("hidden", S_OK); }
  std::vector<std::string> log;
  HRESULT before = S_OK, init = S_OK, command = S_OK;

 private:
  HRESULT Log(const std::string& s, HRESULT r) {
    log.push_back(s);
    return r;
  }
};

class Lookup : public DialogFixture {
 protected:
  // The base comes first, because the module handle and the host used below belong to the dialog
  // fixture.
  void SetUp() override {
    DialogFixture::SetUp();
    lookup.module = res.Handle();
    ASSERT_EQ(S_OK, lookup.Init(static_cast<IVktInstance*>(&host), _variant_t(7L)));
  }
  // An owner made inside a test body is already destroyed when this runs, so such a test has to
  // detach its owner itself before it ends.
  void TearDown() override {
    DialogFixture::TearDown();
    EXPECT_EQ(S_OK, lookup.SetOwner(nullptr, -1));
  }
  TestLookup lookup;
};

TEST_F(Lookup, InterfaceBasics) {
  EXPECT_EQ(lookup.Init(nullptr, _variant_t()), E_INVALIDARG);
  EXPECT_EQ(lookup.GetRecordset(nullptr), E_INVALIDARG);
  BSTR text = nullptr;
  // With no text set, the call succeeds with a null BSTR, which COM treats as an empty string.
  EXPECT_EQ(lookup.GetSelectedText(&text), S_OK);
  EXPECT_EQ(text, nullptr);
  // The text set as the filter is what GetSelectedText gives back. The caller owns the returned
  // BSTR and frees it.
  EXPECT_EQ(S_OK, lookup.SetFilterText(_bstr_t(L"01.11")));
  EXPECT_EQ(lookup.GetSelectedText(&text), S_OK);
  EXPECT_STREQ(text, L"01.11");
  SysFreeString(text);
  // Starts at 5 so that the 0 below proves the method wrote its answer. The window handle further
  // down starts at 1 for the same reason.
  LONG flags = 5;
  EXPECT_EQ(lookup.GetFlags(&flags), S_OK);
  EXPECT_EQ(flags, 0);
  EXPECT_EQ(lookup.InterfaceSupportsErrorInfo(IID_IVktLookup), S_OK);
  EXPECT_EQ(lookup.InterfaceSupportsErrorInfo(IID_IVktList), S_OK);
  EXPECT_EQ(lookup.InterfaceSupportsErrorInfo(IID_IVktRefresh), S_FALSE);
  HWND window = reinterpret_cast<HWND>(1);
  EXPECT_EQ(lookup.GetWindow(&window), S_OK);
  EXPECT_EQ(window, nullptr);
  EXPECT_EQ(lookup.ContextSensitiveHelp(TRUE), E_NOTIMPL);
  IVktView* view = nullptr;
  EXPECT_EQ(lookup.QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&view)), S_OK);
  EXPECT_EQ(lookup.GetHostInstance(), static_cast<IVktInstance*>(&host));
}

TEST_F(Lookup, TakingRows) {
  _RecordsetPtr source = Source(2);
  source->MoveFirst();
  EXPECT_TRUE(lookup.TakeRow(source));
  EXPECT_TRUE(lookup.TakeRow(source));  // the same id again updates its row
  // The ID stays 10 while the code changes, so three calls must end in one row, and that row must
  // carry the new code.
  source->PutCollect(L"Kod", _variant_t(L"99.99"));
  source->Update();
  EXPECT_TRUE(lookup.TakeRow(source));
  EXPECT_EQ(lookup.Rows(), (std::vector<std::pair<LONG, std::string>>{{10, "99.99"}}));

  // ID 20 has not been picked yet, so this time TakeRow would have to add a row.
  source->MoveNext();
  lookup.fill = FALSE;  // the derived lookup declines: no new row stays
  EXPECT_TRUE(lookup.TakeRow(source));
  EXPECT_EQ(lookup.Rows().size(), 1u);
  // No edit may stay open: ADO commits a pending row on the next move, and the declined row would
  // come back.
  EXPECT_EQ(lookup.GetLookupRecordset()->GetEditMode(), adEditNone);
}

TEST_F(Lookup, OkWithoutARowKeepsTheDialogOpenWithATip) {
  bool open = false;
  // The first OK finds no row chosen and the second finds row 2. Whether the dialog is still open
  // is noted between them, since afterwards it is closed in any case.
  driver.OnDialog(630).Ok().Do([&](HWND h) { open = UiIsModalOpen(h); }).Do([&](HWND h) { PickRow(h, 2); }).Ok();
  EXPECT_EQ(lookup.Show(nullptr), S_OK);
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(driver.errors.empty()) << driver.errors.front();
  EXPECT_TRUE(open);
  std::vector<UiTip> tips = Tips(UiTipKind::TipBox);
  // An ASSERT, because the lines below index the first tip.
  ASSERT_EQ(tips.size(), 1u);
  EXPECT_EQ(tips[0].title, "Błąd");
  EXPECT_EQ(tips[0].text, "Proszę wybrać pozycję z listy.");
  EXPECT_EQ(tips[0].icon, UINT(MB_ICONHAND));
  EXPECT_EQ(tips[0].anchorId, 700);
  // OK with a row handed the row to TakeRow.
  EXPECT_EQ(lookup.Rows(), (std::vector<std::pair<LONG, std::string>>{{20, "02.11"}}));
  // The pointer is set only while the dialog is up, so tests read it inside their steps and not
  // after Show.
  EXPECT_EQ(lookup.m_pDialog, nullptr);

  // Each showing starts empty; Cancel answers S_FALSE.
  driver.OnDialog(630).Cancel();
  EXPECT_EQ(lookup.Show(nullptr), S_FALSE);
  EXPECT_TRUE(lookup.Rows().empty());
}

TEST_F(Lookup, OwnerHooks) {
  FakeOwner owner;
  EXPECT_EQ(S_OK, lookup.SetOwner(&owner, 42));
  // Before showing: 1 cancels without a dialog.
  owner.before = 1;
  // The owner's own answer comes back from Show, unlike a refusal at initialisation, which ends as
  // S_FALSE through a closed dialog.
  EXPECT_EQ(lookup.Show(nullptr), HRESULT(1));
  EXPECT_TRUE(driver.dialogs.empty());
  EXPECT_EQ(owner.log, (std::vector<std::string>{"before 42"}));

  // At initialisation: 1 closes the dialog before it is seen.
  owner.before = S_OK;
  owner.init = 1;
  owner.log.clear();
  EXPECT_EQ(lookup.Show(nullptr), S_FALSE);
  EXPECT_TRUE(driver.dialogs.empty());
  // A dialog closed at initialisation gets neither "shown" nor "hidden", but "after" still comes.
  EXPECT_EQ(owner.log, (std::vector<std::string>{"before 42", "init", "after"}));

  // OK goes to the owner first (code 4 without a caller, the row's id); 1 keeps the dialog.
  owner.init = S_OK;
  owner.command = 1;
  owner.log.clear();
  // The first OK is refused because command is 1. The next step changes the answer, so the second
  // OK goes through, and the log holds the same command twice with row 3's ID, 30.
  driver.OnDialog(630).Do([&](HWND h) { PickRow(h, 3); }).Ok().Do([&](HWND) { owner.command = S_OK; }).Ok();
  EXPECT_EQ(lookup.Show(nullptr), S_OK);
  EXPECT_EQ(owner.log, (std::vector<std::string>{"before 42", "init", "shown", "command 4 30", "command 4 30", "hidden",
                                                 "after"}));
  EXPECT_EQ(lookup.Rows().size(), 1u);
  EXPECT_EQ(S_OK, lookup.SetOwner(nullptr, -1));
}

TEST_F(Lookup, WithACallerTheDialogStaysOpenAfterAChoice) {
  FakeOwner owner;
  EXPECT_EQ(S_OK, lookup.SetOwner(&owner, 0));
  // Having a caller turns OK into a choice that can be repeated: the buttons are renamed and only
  // Cancel ends the dialog.
  lookup.SetCaller(&owner);
  std::string ok, cancel;
  bool open = false;
  driver.OnDialog(630)
      .Do([&](HWND h) { PickRow(h, 1); })
      .Do([&](HWND h) {
        ok = UiText(UiFindControl(h, IDOK));
        cancel = UiText(UiFindControl(h, IDCANCEL));
      })
      .Ok()
      .Do([&](HWND h) { open = UiIsModalOpen(h); })
      .Cancel();
  // The result is that of Cancel, but the row chosen before it stays in the picked rows.
  EXPECT_EQ(lookup.Show(nullptr), S_FALSE);
  EXPECT_EQ(ok, "Wybierz");
  EXPECT_EQ(cancel, "Zamknij");
  EXPECT_TRUE(open);
  EXPECT_EQ(lookup.Rows().size(), 1u);
  // Only single entries are looked up here, not the whole log. With a caller a choice is code 5
  // with the row's ID, and closing is code 6 with -1 for no row.
  EXPECT_NE(std::find(owner.log.begin(), owner.log.end(), "command 5 10"), owner.log.end());
  EXPECT_NE(std::find(owner.log.begin(), owner.log.end(), "command 6 -1"), owner.log.end());
  lookup.SetCaller(nullptr);
  EXPECT_EQ(S_OK, lookup.SetOwner(nullptr, -1));
}

TEST_F(Lookup, RefreshesWaitWhileTheLookupIsInactive) {
  const CLSID kClass = MakeGuid("D8EB5B86-E119-4178-A49B-6EF1258B0573");
  int direct = -1, afterFlush = -1;
  size_t queued = 0;
  // The class has to be registered with each new dialog, so it is done in the hook that runs for
  // every showing.
  lookup.setup = [&](CVktLookupDlg& dlg) { dlg.AddRefreshClass(kClass); };
  driver.OnDialog(630)
      .Do([&](HWND) {
        lookup.counter.refreshes = 0;  // the list's first reading
        EXPECT_EQ(S_OK, lookup.Refresh(kClass, rhtPostEdit, _variant_t(1L)));
        direct = lookup.counter.refreshes;
        EXPECT_EQ(S_OK, lookup.SetActive(0));
        EXPECT_EQ(S_OK, lookup.Refresh(kClass, rhtPostEdit, _variant_t(2L)));
        EXPECT_EQ(S_OK, lookup.Refresh(kClass, rhtPostEdit, _variant_t(3L)));  // the same class and kind: once
        // The null class is queued as well, although only kClass was registered.
        EXPECT_EQ(S_OK, lookup.Refresh(CLSID_NULL, rhtRefresh, _variant_t()));
        // Three calls leave two entries: the two for kClass share one, and the null class has its
        // own.
        queued = lookup.m_pDialog->PendingRefreshCount();
        EXPECT_EQ(S_OK, lookup.SetActive(1));
        // One direct refresh and two from the queue make 3.
        afterFlush = lookup.counter.refreshes;
      })
      .Cancel();
  EXPECT_EQ(S_FALSE, lookup.Show(nullptr));  // cancelled
  EXPECT_EQ(direct, 1);
  EXPECT_EQ(queued, 2u);
  EXPECT_EQ(afterFlush, 3);
}

TEST_F(Lookup, TheSearchTextPicksTheFirstMatchingRow) {
  // The title doubles as the search text: "02" matches the code "02.11", the row with ID 20.
  EXPECT_EQ(S_OK, lookup.SetTitle(_bstr_t(L"02")));
  // The cast holds because ShowDialog makes no other kind of dialog. The search needs a column to
  // look in, here the code.
  lookup.setup = [](CVktLookupDlg& dlg) { static_cast<TestLookupDlg&>(dlg).select = {"Kod"}; };
  _variant_t picked;
  driver.OnDialog(630).Do([&](HWND) { picked = lookup.m_pDialog->GetList().GetCurrentID(); }).Cancel();
  EXPECT_EQ(S_FALSE, lookup.Show(nullptr));  // cancelled
  EXPECT_EQ(_variant_t(20L), picked);
}

TEST_F(Lookup, GridComponentReadsTheList) {
  std::vector<LONG> selected;
  LONG current = -1;
  _variant_t code;
  // These start as S_OK so that a step that never ran cannot pass for a refusal.
  HRESULT outside = S_OK, unknownColumn = S_OK, noGrid = S_OK;
  driver.OnDialog(630)
      .Do([&](HWND h) {
        ASSERT_TRUE(UiGridSelectRows(UiFindControl(h, 700), {1, 3}));
      })
      .Do([&](HWND) {
        IServiceGridValues* grid = nullptr;
        IServiceGridValues* none = nullptr;
        // Grids count from 1 and the dialog has one, so 2 is refused.
        ASSERT_EQ(S_OK, lookup.m_pDialog->GetGridComponent(1, &grid));
        noGrid = lookup.m_pDialog->GetGridComponent(2, &none);
        current = grid->CurrentRow();
        selected = grid->SelectedRows();
        // Row 2 is not among the selected rows: a value is read by row number, whatever the
        // selection.
        EXPECT_EQ(S_OK, grid->GetValue(2, L"Kod", &code));
        _variant_t v;
        // One past the last of three rows.
        outside = grid->GetValue(4, L"Kod", &v);
        // "Nazwa" belongs to the picked rows and is no column of the list.
        unknownColumn = grid->GetValue(1, L"Nazwa", &v);
      })
      .Cancel();
  EXPECT_EQ(S_FALSE, lookup.Show(nullptr));  // cancelled
  EXPECT_EQ(3, current);
  EXPECT_EQ((std::vector<LONG>{1, 3}), selected);
  EXPECT_EQ(_variant_t(L"02.11"), code);
  EXPECT_EQ(E_INVALIDARG, outside);
  EXPECT_EQ(E_INVALIDARG, unknownColumn);
  EXPECT_EQ(E_INVALIDARG, noGrid);
}

TEST_F(Lookup, ActiveFiltersNeedTheAutomationProduct) {
  driver.OnDialog(630)
      .Do([&](HWND) {
        CVktLookupDlg* dlg = lookup.m_pDialog;
        CListCnt& list = dlg->GetList();
        list.SetActiveFilterName("Rolnictwo");
        list.SetActiveFilterSql("pkd_Kod LIKE '01%'");
        EXPECT_EQ(list.GetContextValue(), 0);  // SetForAllGrids(0)
        IStream* stream = nullptr;
        // TRUE makes the stream free its memory at the last Release.
        ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &stream));
        EXPECT_EQ(dlg->GetActiveFilters(stream), S_OK);
        STATSTG stat{};
        // Without the name there is no string in the answer that the caller would have to free.
        EXPECT_EQ(S_OK, stream->Stat(&stat, STATFLAG_NONAME));
        EXPECT_EQ(stat.cbSize.QuadPart, 0u);  // the host does not answer IPx2Instance
        stream->Release();
        LONG count = 0;
        EXPECT_EQ(dlg->GetGridCount(&count), S_OK);
        EXPECT_EQ(count, 1);
        IDispatch* grid = nullptr;
        EXPECT_EQ(dlg->GetGridObject(2, &grid), E_INVALIDARG);
      })
      .Cancel();
  EXPECT_EQ(S_FALSE, lookup.Show(nullptr));  // cancelled
}

TEST_F(Lookup, ActiveFiltersRoundTripWithTheAutomationProduct) {
  host.px2 = true;
  driver.OnDialog(630)
      .Do([&](HWND) {
        CVktLookupDlg* dlg = lookup.m_pDialog;
        CListCnt& list = dlg->GetList();
        list.SetActiveFilterName("Rolnictwo");
        list.SetActiveFilterSql("pkd_Kod LIKE '01%'");
        IStream* stream = nullptr;
        ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &stream));
        // Saving and loading both work on this stream, from wherever its position stands.
        dlg->SetFiltersStream(stream);
        dlg->SaveCustomFiltersCfg();
        // Cleared so that the values checked below can only have come from the stream.
        list.SetActiveFilterName("");
        list.SetActiveFilterSql("");
        LARGE_INTEGER zero{};
        // Saving left the position at the end, so it has to go back to the start before loading.
        EXPECT_EQ(S_OK, stream->Seek(zero, STREAM_SEEK_SET, nullptr));
        dlg->LoadCustomFiltersCfg();
        EXPECT_EQ(list.GetActiveFilterName(), "Rolnictwo");
        EXPECT_EQ(list.GetActiveFilterSql(), "pkd_Kod LIKE '01%'");
        // A stream with nothing left leaves the filter as it is.
        list.SetActiveFilterName("Inne");
        dlg->LoadCustomFiltersCfg();
        EXPECT_EQ(list.GetActiveFilterName(), "Inne");
        // The dialog lives on after this step, so it must let go of the stream before the stream
        // is released.
        dlg->SetFiltersStream(nullptr);
        stream->Release();
      })
      .Cancel();
  EXPECT_EQ(S_FALSE, lookup.Show(nullptr));  // cancelled
  host.px2 = false;
}

}  // namespace
}  // namespace dlg_test
