// Grid fields: the grid over the definition's recordset under its configuration key, boolean columns,
// extra context-menu entries routed to the object's events, the requery and the editable grid's commit.
#include <gtest/gtest.h>

#include <optional>

#include "framework/factory/factory_grid_dlg.h"
#include "platform/grid/gxui.h"
#include "platform/mfc/oledate.h"
#include "tests/framework/factory/fo_fixture.h"

namespace fo_test {
namespace {

// Adds the grid interface to the recording field, with the recordset supplied by the test. Its
// name is always "Lista", which is what the log entries show, while "Pozycje" is used in the
// configuration key.
class FakeGridField : public FakeField, public IFactoryObjectFieldGrid {
 public:
  FakeGridField(Log* log, CFactoryObjectDefinition* definition, LONG kind, _RecordsetPtr rs)
      : FakeField(log, definition, kind, L"Lista"), rs_(std::move(rs)) {}
  _RecordsetPtr GetRecordset() override { return rs_; }
  std::wstring GetGridName() override { return L"Pozycje"; }
  bool HasSummaryRow() override { return summary; }
  // Forwards to FakeField, so a requery leaves the same log entry here as for any other field.
  [[nodiscard]] HRESULT Requery(IFactoryObjectData* data) override { return FakeField::Requery(data); }
  // The copy is taken before the test's own changes, so handedOver shows the columns as the
  // framework made them and cfg carries the changes back.
  void CustomizeGridConfig(CMapCustGridCfg* cfg) override {
    handedOver = *cfg;
    if (customize) customize(*cfg);
  }

  bool summary = false;
  std::function<void(CMapCustGridCfg&)> customize;
  // Empty until the framework asks for the customization, so a test can tell "not asked" from
  // "asked with no columns".
  std::optional<CMapCustGridCfg> handedOver;

 private:
  _RecordsetPtr rs_;
};

class GridFields : public FoFixture {
 protected:
  // The order of the columns counts: nazwa, aktywny and data are 0, 1 and 2 in the grid
  // configuration but 1, 2 and 3 in the grid itself. The single row has nazwa "a" and nulls
  // elsewhere.
  GridFields() {
    EXPECT_EQ(S_OK, rs.CreateInstance(CLSID_AdoRecordset));
    rs->GetFields()->Append(L"nazwa", adVarWChar, 40, adFldIsNullable);
    rs->GetFields()->Append(L"aktywny", adBoolean, 2, adFldIsNullable);
    rs->GetFields()->Append(L"data", adDate, 8, adFldIsNullable);
    rs->Open(vtMissing, vtMissing, adOpenStatic, adLockBatchOptimistic, adCmdUnspecified);
    rs->AddNew();
    rs->PutCollect(_variant_t(L"nazwa"), _variant_t(L"a"));
    rs->Update();
  }
  template <class Dlg>
  void Run(LONG kind, const std::function<void(Dlg&)>& fn) {
    // Object, definition and dialog are new in each run, but the recordset belongs to the fixture,
    // so what one run stores is seen by the next run of the same test.
    FakeFoObject obj(&connected, &log);
    CFactoryObjectDefinition& def = obj.AddDefinition();
    auto field = std::make_shared<FakeGridField>(&log, &def, kind, rs);
    // Runs before the dialog exists, so settings such as summary are in place when the grid is
    // built.
    if (prepare) prepare(*field);
    // Entered in both lists by hand, as AddField does, because that helper creates a plain
    // FakeField.
    AddPage(def, L"Lista").Fields.push_back(field);
    def.AllFields.push_back(field);
    dlg_test::TestPropertyDlg dlg(&obj, res.Handle());
    // The script has to be ready before DoModal, which does not return until the dialog closes. An
    // ASSERT that fails in it leaves just the lambda; Cancel still closes the dialog.
    driver.OnDialog(610)
        .Do([&](HWND) {
          // The tab and the factory page list count differently: the page added above is activated
          // as 3 but found at 0 in the list.
          dlg.GetTab().SetActivePage(3);
          auto* page = dynamic_cast<CFactoryObjectPageBase*>(dlg.GetFactoryPageList()->GetPage(0));
          auto* grid = dynamic_cast<Dlg*>(page->GetFieldDialogs()[0].get());
          ASSERT_NE(grid, nullptr);
          fn(*grid);
        })
        .Cancel();
    dlg.DoModal();
  }
  _RecordsetPtr rs;
  std::function<void(FakeGridField&)> prepare;
};

TEST_F(GridFields, TheListShowsTheDefinitionsRecordsetUnderItsKey) {
  Run<CFactoryObjectFieldGridDlg>(FO_GRID, [&](CFactoryObjectFieldGridDlg& grid) {
    auto& cnt = grid.GetContainer();
    // The key is put together from the definition's code "KH" and the field's grid name "Pozycje".
    EXPECT_EQ(std::string(cnt.GetGridDbId().GetString()), "FO.Grid.KH.Pozycje");
    EXPECT_EQ(GetDlgCtrlID(cnt.m_hWnd), FO_IDC_VALUE);
    // The very same recordset, not a clone, so edits in the grid are visible through rs.
    EXPECT_EQ(cnt.GetRS(), static_cast<_Recordset*>(rs));
    // Building the dialog may have logged calls of its own; clearing leaves just what the message
    // causes.
    log.clear();
    SendMessage(grid.m_hWnd, FO_WM_REQUERY, 0, 0);
    EXPECT_EQ(log, (Log{"requery Lista"}));
  });
}

// Command 32679 + n is the n-th entry added (from 0), which the container answers n places from the last.
TEST_F(GridFields, ContextMenuCommandsReachTheEventsWithTheirEntry) {
  Run<CFactoryObjectFieldGridDlg>(FO_GRID, [&](CFactoryObjectFieldGridDlg& grid) {
    // Added as a script adds them: the n-th with the command 32679 + n.
    UINT command = FO_ID_CONTEXT_FIRST;
    for (const char* text : {"Pierwsza", "Druga", "Trzecia"}) grid.GetContainer().AddContextMenuEntry(text, command++);
    log.clear();
    // Three commands but two entries expected: the first and third exist, while
    // FO_ID_CONTEXT_FIRST + 3 lies one past the last entry and must be ignored.
    for (UINT id : {FO_ID_CONTEXT_FIRST, FO_ID_CONTEXT_FIRST + 2, FO_ID_CONTEXT_FIRST + 3})
      SendMessage(grid.m_hWnd, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    EXPECT_EQ(log, (Log{"menu Lista Pierwsza", "menu Lista Trzecia"}));
    // A right click on the grid offers them in the order they were added; the one chosen reaches the events.
    log.clear();
    // The answer is set beforehand because the menu opens and closes inside the SendMessage call
    // below.
    driver.AnswerPopupMenu(FO_ID_CONTEXT_FIRST + 1);
    // The position (-1, -1) is what Windows sends when the menu is asked for from the keyboard, so
    // no point on the grid has to be worked out.
    SendMessage(grid.GetContainer().m_hWnd, WM_CONTEXTMENU, WPARAM(grid.GetContainer().m_hWnd), MAKELPARAM(-1, -1));
    EXPECT_EQ(log, (Log{"menu Lista Druga"}));
  });
}

TEST_F(GridFields, TheEditableGridCommitsAPendingEditOnSave) {
  Run<CFactoryObjectFieldEditGridDlg>(FO_EDIT_GRID, [&](CFactoryObjectFieldEditGridDlg& grid) {
    HWND cnt = grid.GetContainer().m_hWnd;
    CGXGridCore* core = UiGridOf(cnt);
    ASSERT_NE(core, nullptr);
    // The first data row comes right after the header rows, and grid column 1 is nazwa.
    ASSERT_TRUE(UiGridSetCurrentCell(cnt, core->GetHeaderRows() + 1, 1));
    // The typed text is still pending in the cell; SaveValue has to finish the edit and write the
    // row, or "a" would remain.
    ASSERT_TRUE(UiGridType(cnt, "b"));
    grid.SaveValue();
    rs->MoveFirst();
    EXPECT_EQ(std::wstring(_bstr_t(rs->GetCollect(_variant_t(L"nazwa")))), L"b");
  });
}

// A boolean field is a check box in the list and a choice of "-" and "+" in the editable grid.
TEST_F(GridFields, BooleanColumnsTakeTheSettingsOfTheirGrid) {
  const auto check = [](const CCustColCfg& c, int kind, const char* texts, const char* attributes, int width) {
    EXPECT_EQ(c.kind, kind);
    EXPECT_EQ(c.valueList, texts);
    EXPECT_EQ(c.attributes, attributes);
    EXPECT_EQ(c.controlWidth, width);
    EXPECT_TRUE(c.customized);
    EXPECT_EQ(c.flags, 0u);
  };
  Run<CFactoryObjectFieldGridDlg>(FO_GRID, [&](CFactoryObjectFieldGridDlg& grid) {
    // Index 1 here and column 2 below are both aktywny: the configuration counts from 0, the
    // grid's data columns from 1.
    check(grid.GetContainer().GetGridCfg().columns.at(1), PCC_KIND_CHECK, dorn_lpszStatusBoolNieTak,
          "cx=15\ncy=15\nval=0\n1", 46);
    CGXGridCore* core = UiGridOf(grid.GetContainer().m_hWnd);
    EXPECT_EQ(core->LookupStyleRowCol(core->GetHeaderRows() + 1, 2).GetControl(), GX_IDS_CTRL_CHECKBOX);
  });
  Run<CFactoryObjectFieldEditGridDlg>(FO_EDIT_GRID, [&](CFactoryObjectFieldEditGridDlg& grid) {
    check(grid.GetContainer().GetGridCfg().columns.at(1), PCC_KIND_LIST, dorn_lpszStatusBoolPlusMinus, "", 0);
    HWND cnt = grid.GetContainer().m_hWnd;
    CGXGridCore* core = UiGridOf(cnt);
    const ROWCOL first = core->GetHeaderRows() + 1;
    EXPECT_EQ(core->LookupStyleRowCol(first, 2).GetControl(), GX_IDS_CTRL_EDIT);
    // "+" is the list's second text: true.
    ASSERT_TRUE(UiGridSetCurrentCell(cnt, first, 2));
    ASSERT_TRUE(UiGridType(cnt, "+"));
    grid.SaveValue();
    rs->MoveFirst();
    const _variant_t stored = rs->GetCollect(_variant_t(L"aktywny"));
    // The type is checked too: the record must hold a real boolean, not the text "+".
    EXPECT_EQ(stored.vt, VT_BOOL);
    EXPECT_EQ(stored.boolVal, VARIANT_TRUE);
    // Reading the cell back shows that true is turned into the list text again.
    EXPECT_EQ(std::string(core->GetValueRowCol(first, 2).GetString()), "+");
  });
}

// The definition gets the columns as the field made them and has the last word on what is shown.
TEST_F(GridFields, TheDefinitionShapesTheColumnsBeforeTheGridShowsThem) {
  // Points to the field that Run owns, so it may be used inside the run's function but not after
  // Run returns.
  FakeGridField* seen = nullptr;
  prepare = [&](FakeGridField& f) {
    seen = &f;
    f.customize = [](CMapCustGridCfg& cfg) {
      cfg.columns.at(0).caption = "Nazwa towaru";
      cfg.columns.at(2).visible = false;
    };
  };
  Run<CFactoryObjectFieldGridDlg>(FO_GRID, [&](CFactoryObjectFieldGridDlg& grid) {
    ASSERT_TRUE(seen && seen->handedOver);
    const CMapCustGridCfg& handed = *seen->handedOver;
    EXPECT_EQ(handed.name, "FO.Grid.KH.Pozycje");
    ASSERT_EQ(handed.columns.size(), 3u);
    // Still the column's own name: the new caption was set after this copy was taken.
    EXPECT_EQ(handed.columns[0].caption, "nazwa");
    EXPECT_EQ(handed.columns[1].kind, PCC_KIND_CHECK);
    EXPECT_EQ(handed.columns[2].kind, PCC_KIND_DATE_CELL);
    CGXGridCore* core = UiGridOf(grid.GetContainer().m_hWnd);
    // Three columns were handed over and data was hidden, which leaves two.
    EXPECT_EQ(core->GetColCount(), 2u);
    // Row 0 holds the captions, so this is the heading of the first column.
    EXPECT_EQ(std::string(core->GetValueRowCol(0, 1).GetString()), "Nazwa towaru");
  });
}

TEST_F(GridFields, ASummaryRowSitsUnderTheRowsWhenTheDefinitionAsksForIt) {
  for (bool summary : {false, true}) {
    SCOPED_TRACE(summary);
    prepare = [&](FakeGridField& f) { f.summary = summary; };
    Run<CFactoryObjectFieldGridDlg>(FO_GRID, [&](CFactoryObjectFieldGridDlg& grid) {
      auto& cnt = grid.GetContainer();
      CBaseGrid* total = cnt.GetSummaryGrid();
      // With summary off the summary grid must not exist at all, and the check ends there.
      ASSERT_EQ(total != nullptr, summary);
      if (!total) return;
      ASSERT_TRUE(total->m_hWnd && total->IsWindowVisible());
      CRect rows, sums, client;
      cnt.GetGrid()->GetWindowRect(&rows);
      total->GetWindowRect(&sums);
      cnt.GetClientRect(&client);
      // The summary row starts where the rows end and takes 20 of the height, so both together
      // fill the container: with a client height of 200 the rows get 180.
      EXPECT_EQ(sums.top, rows.bottom);
      EXPECT_EQ(sums.Height(), 20);
      EXPECT_EQ(rows.Height() + sums.Height(), client.Height());
    });
  }
}

TEST_F(GridFields, TheRedrawMessageRedrawsEitherGrid) {
  // Takes the common base types, so both kinds of grid are held to the same rule. Redraws from
  // opening the dialog are reset first, and the message must then cause exactly one.
  const auto check = [](CFactoryObjectFieldBaseDlg& dlg, CBaseCnt& cnt) {
    cnt.GetGrid()->ResetRedrawCounts();
    EXPECT_EQ(SendMessage(dlg.m_hWnd, FO_WM_REDRAW_GRID, 0, 0), 0);
    EXPECT_EQ(cnt.GetGrid()->GetRedrawCount(), 1);
  };
  Run<CFactoryObjectFieldGridDlg>(FO_GRID, [&](CFactoryObjectFieldGridDlg& grid) { check(grid, grid.GetContainer()); });
  Run<CFactoryObjectFieldEditGridDlg>(FO_EDIT_GRID,
                                      [&](CFactoryObjectFieldEditGridDlg& grid) { check(grid, grid.GetContainer()); });
}

TEST_F(GridFields, SortingTheRowsTellsTheDefinitionsFields) {
  Run<CFactoryObjectFieldGridDlg>(FO_GRID, [&](CFactoryObjectFieldGridDlg& grid) {
    CBaseGrid* rows = grid.GetContainer().GetGrid();
    log.clear();
    ASSERT_TRUE(rows->SortByCol(1, FALSE));
    EXPECT_EQ(log, (Log{"state Lista 64"}));
    log.clear();
    // Removing the sort changes the row order as well, so the fields are told again with the same
    // flag.
    rows->ClearSort();
    EXPECT_EQ(log, (Log{"state Lista 64"}));
  });
}

// A date cell takes the date in the person's form into the row's own record at once.
TEST_F(GridFields, ADateTypedIntoTheEditableGridIsStoredAsADate) {
  COleDateTime day;
  day.SetDate(2026, 12, 14);
  // Reads the current row, so the caller has to be on the right one. A null date comes back as
  // 0.0, and the others as the day count that m_dt also uses, so they compare directly.
  const auto dateOf = [&]() {
    _variant_t value = rs->GetCollect(_variant_t(L"data"));
    if (value.vt == VT_NULL) return 0.0;
    value.ChangeType(VT_R8);
    return value.dblVal;
  };
  Run<CFactoryObjectFieldEditGridDlg>(FO_EDIT_GRID, [&](CFactoryObjectFieldEditGridDlg& grid) {
    EXPECT_EQ(grid.GetContainer().GetGridCfg().columns.at(2).kind, PCC_KIND_DATE_CELL);
    HWND cnt = grid.GetContainer().m_hWnd;
    CBaseGrid* core = grid.GetContainer().GetGrid();
    const ROWCOL first = core->GetHeaderRows() + 1;
    ASSERT_TRUE(UiGridSetCurrentCell(cnt, first, 3));
    // The blanks around the date must not stop it from being recognized.
    ASSERT_TRUE(UiGridType(cnt, " 14.12.2026 "));
    // Moves the cell's text on without writing the row; SaveValue does that further down.
    ASSERT_TRUE(core->TransferCurrentCell(TRUE));
    EXPECT_EQ(dateOf(), day.m_dt);  // before the row is written
    grid.SaveValue();
    rs->MoveFirst();
    EXPECT_EQ(rs->GetCollect(_variant_t(L"data")).vt, VT_DATE);
    EXPECT_EQ(dateOf(), day.m_dt);

    // The append row has no record yet: the date goes nowhere until the grid adds one.
    ASSERT_TRUE(UiGridSetCurrentCell(cnt, core->GetAppendRow(), 3));
    ASSERT_TRUE(UiGridType(cnt, "01.01.2020"));
    ASSERT_TRUE(core->TransferCurrentCell(TRUE));
    // Drops the half-filled new row, so the count stays 1 and the first row keeps its date.
    core->CancelRecord();
    rs->MoveFirst();
    EXPECT_EQ(rs->GetRecordCount(), 1);
    EXPECT_EQ(dateOf(), day.m_dt);

    // A text that is no date is left to the grid, which cannot store it.
    ASSERT_TRUE(UiGridSetCurrentCell(cnt, first, 3));
    ASSERT_TRUE(UiGridType(cnt, "jutro"));
    ASSERT_TRUE(core->TransferCurrentCell(TRUE));
    // The transfer succeeds, yet the record still holds 14.12.2026: a bad text must neither clear
    // nor alter the stored date.
    EXPECT_EQ(dateOf(), day.m_dt);
    core->CancelRecord();

    // A recordset that fails refuses the cell.
    ASSERT_TRUE(UiGridSetCurrentCell(cnt, first, 3));
    ASSERT_TRUE(UiGridType(cnt, "15.12.2026"));
    // Closed between typing and transfer, so the failure strikes while the cell is being stored.
    // This has to be the last step, as rs cannot be read afterwards.
    rs->Close();
    EXPECT_FALSE(core->TransferCurrentCell(TRUE));
  });
}

TEST_F(GridFields, ADateTypedIntoAnEmptyRecordsetIsLeftToTheGrid) {
  rs->MoveFirst();
  // Removes the only row, so the grid opens with nothing but its append row and there is no
  // current record to take a date.
  rs->Delete(adAffectCurrent);
  Run<CFactoryObjectFieldEditGridDlg>(FO_EDIT_GRID, [&](CFactoryObjectFieldEditGridDlg& grid) {
    HWND cnt = grid.GetContainer().m_hWnd;
    CBaseGrid* core = grid.GetContainer().GetGrid();
    ASSERT_TRUE(UiGridSetCurrentCell(cnt, core->GetAppendRow(), 3));
    ASSERT_TRUE(UiGridType(cnt, "14.12.2026"));
    ASSERT_TRUE(core->TransferCurrentCell(TRUE));
    // The transfer alone must not add a record; the date waits in the grid until the row is
    // written.
    EXPECT_EQ(rs->GetRecordCount(), 0);
    // Written by the grid, the new row keeps the date.
    grid.SaveValue();
    ASSERT_EQ(rs->GetRecordCount(), 1);
    rs->MoveFirst();
    // A VT_DATE shows that the text was converted on its way through the grid too.
    EXPECT_EQ(rs->GetCollect(_variant_t(L"data")).vt, VT_DATE);
  });
}

}  // namespace
}  // namespace fo_test
