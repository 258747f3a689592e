// Subtype grids in the object dialog: positions added, changed and deleted through their own dialogs
// with the script hooks around each step, refusals, cancels, read-only fields, and the column set.
#include <gtest/gtest.h>

#include "framework/factory/factory_grid_dlg.h"
#include "platform/grid/gxui.h"
#include "tests/framework/factory/fo_fixture.h"
#include "tests/framework/factory/subtype_grid_fixture.h"

namespace fo_test {
namespace {

TEST_F(SubtypeGrids, AnAddedPositionPassesItsDialogTheHooksAndTheRequery) {
  struct Case {
    const char* name;
    HRESULT dialog;
    bool refuse;
    Log expected;
    LONG records;
  } cases[] = {
      {"added",
       S_OK,
       false,
       {"dialog (not standalone)", "before add Pozycje", "add position", "requery Pozycje", "after add Pozycje 4"},
       3},
      {"cancelled", S_FALSE, false, {"dialog (not standalone)"}, 2},
      {"refused", S_OK, true, {"dialog (not standalone)", "before add Pozycje"}, 2},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    positions.fresh->dialogResult = c.dialog;
    obj.events.refusePositions = c.refuse;
    RunOnGrid([&](CFactoryObjectFieldSubtypeGridDlg& grid) {
      grid.OnAddPosition();
      EXPECT_EQ(log, c.expected);
      EXPECT_EQ(rs->GetRecordCount(), c.records);
      EXPECT_EQ(positions.fresh->data.standalone, VARIANT_TRUE);
    });
    // The hooks get the position's automation object.
    EXPECT_EQ(obj.events.positionSubtype, c.dialog == S_OK ? 9 : 0);
    obj.events.positionSubtype = 0;
    if (c.records == 3) {
      // The new record holds the position's values.
      rs->MoveLast();
      EXPECT_EQ(Opis(rs), L"po edycji");
      rs->Delete(adAffectCurrent);
    }
  }
}

TEST_F(SubtypeGrids, ChangingAndDeletingTakeTheOneSelectedRow) {
  RunOnGrid([&](CFactoryObjectFieldSubtypeGridDlg& grid) {
    auto& g = grid.GetSubtypeGrid();
    const ROWCOL first = (g.GetHeaderRows() + 1);
    ASSERT_TRUE(g.SelectRowCol(first, 1));
    // Moving in the grid tells every field of the definition.
    EXPECT_EQ(log, (Log{"state Pozycje 64"}));
    log.clear();
    grid.OnEditPosition();
    const std::string row = std::to_string(first);
    EXPECT_EQ(log, (Log{"dialog (not standalone)", "before edit Pozycje " + row, "requery Pozycje",
                        "after edit Pozycje " + row}));
    rs->MoveFirst();
    EXPECT_EQ(Opis(rs), L"po edycji");
    log.clear();
    ASSERT_TRUE(g.SelectRowCol(first + 1, 1));
    log.clear();
    grid.OnDeletePosition();
    const std::string second = std::to_string(first + 1);
    EXPECT_EQ(log, (Log{"before delete Pozycje " + second, "requery Pozycje", "after delete Pozycje " + second}));
    EXPECT_EQ(rs->GetRecordCount(), 1);
  });
}

TEST_F(SubtypeGrids, ARefusedOrReadOnlyChangeLeavesTheRows) {
  obj.events.refusePositions = true;
  RunOnGrid([&](CFactoryObjectFieldSubtypeGridDlg& grid) {
    auto& g = grid.GetSubtypeGrid();
    g.SelectRowCol((g.GetHeaderRows() + 1), 1);
    log.clear();
    grid.OnEditPosition();
    grid.OnDeletePosition();
    EXPECT_EQ(log.size(), 3u);  // the edit's dialog and both before-hooks, nothing more
  });
  obj.events.refusePositions = false;
  RunOnGrid(
      [&](CFactoryObjectFieldSubtypeGridDlg& grid) {
        auto& g = grid.GetSubtypeGrid();
        g.SelectRowCol((g.GetHeaderRows() + 1), 1);
        log.clear();
        grid.OnAddPosition();
        grid.OnEditPosition();
        grid.OnDeletePosition();
        EXPECT_TRUE(log.empty());
      },
      TRUE);
  EXPECT_EQ(rs->GetRecordCount(), 2);
  rs->MoveFirst();
  EXPECT_EQ(Opis(rs), L"pierwsza");
}

// A position's change that fails on the way (here the field's requery) is told at the field, whichever
// command it was; the after-hook, which announces a change made whole, is not called.
TEST_F(SubtypeGrids, AChangeOfAPositionThatFailsIsTold) {
  using Command = void (CFactoryObjectFieldSubtypeGridDlg::*)();
  const std::pair<const char*, Command> commands[] = {{"add", &CFactoryObjectFieldSubtypeGridDlg::OnAddPosition},
                                                      {"edit", &CFactoryObjectFieldSubtypeGridDlg::OnEditPosition},
                                                      {"delete", &CFactoryObjectFieldSubtypeGridDlg::OnDeletePosition}};
  field->requeryResult = E_ACCESSDENIED;
  RunOnGrid([&](CFactoryObjectFieldSubtypeGridDlg& grid) {
    auto& g = grid.GetSubtypeGrid();
    for (const auto& [name, command] : commands) {
      SCOPED_TRACE(name);
      ASSERT_TRUE(g.SelectRowCol(g.GetHeaderRows() + 1, 1));
      log.clear();
      const size_t tips = driver.tips.size();
      (grid.*command)();
      EXPECT_EQ(driver.tips.size(), tips + 1);
      EXPECT_EQ(log.back(), "requery Pozycje");
    }
  });
}

// A typed cell goes through the before-hook into the record, the after-hook, into the position, is
// broadcast to the subtype's fields and comes back from the position; the field then requeries.
TEST_F(SubtypeGrids, ATypedCellIsStoredThroughItsPosition) {
  RunOnEditGrid([&](CFactoryObjectFieldSubtypeEditGridDlg& dlg, HWND grid) {
    auto& g = dlg.GetSubtypeGrid();
    const ROWCOL first = g.GetHeaderRows() + 1;
    ASSERT_TRUE(UiGridSetCurrentCell(grid, first, 1));  // opis (the id column is hidden)
    log.clear();
    ASSERT_TRUE(UiGridType(grid, "  zmieniona "));
    ASSERT_TRUE(g.TransferCurrentCell(TRUE)) << (driver.tips.empty() ? "" : driver.tips.back().text);
    const std::string row = std::to_string(first);
    // The text as typed, blanks and all, as the object's own fields keep it.
    EXPECT_EQ(log, (Log{"before cell Pozycje " + row + " Opis   zmieniona ", "stored Opis   zmieniona ",
                        "after cell Pozycje " + row, "changed Kwota <- Opis", "begin change", "object changed Opis",
                        "requery Pozycje"}));
    rs->MoveFirst();
    EXPECT_EQ(Opis(rs), L"  zmieniona ");
    EXPECT_EQ(Opis(positions.items[0]->GetRecordset(0)), L"  zmieniona ");

    // A refused change stores nothing.
    obj.events.refusePositions = true;
    ASSERT_TRUE(UiGridSetCurrentCell(grid, first, 1));
    ASSERT_TRUE(UiGridType(grid, "odrzucona"));
    g.TransferCurrentCell(TRUE);
    obj.events.refusePositions = false;
    rs->MoveFirst();
    EXPECT_EQ(Opis(rs), L"  zmieniona ");

    // A value the column cannot take: the person is told, and the record keeps what it had.
    const size_t tips = driver.tips.size();
    ASSERT_TRUE(UiGridSetCurrentCell(grid, first, 2));  // kwota
    ASSERT_TRUE(UiGridType(grid, "abc"));
    EXPECT_FALSE(g.TransferCurrentCell(TRUE));
    EXPECT_EQ(driver.tips.size(), tips + 1);
    EXPECT_EQ(rs->GetCollect(_variant_t(L"kwota")).vt, VT_NULL);
  });
}

// A position's field that the row lacks is passed over; the fields after it are still copied.
TEST_F(SubtypeGrids, ACopyIntoARowSkipsOnlyTheFieldsItLacks) {
  CFactoryObjectSubtypeGrid<CListGridEx> grid;
  grid.Positions = static_cast<IFactoryObjectPositions*>(&positions);
  FakePosition position(&log, 1, L"z pozycji", true);
  rs->MoveFirst();
  EXPECT_EQ(grid.CopyPositionToRecord(rs, static_cast<IVktItem*>(&position)), S_OK);
  EXPECT_EQ(Opis(rs), L"z pozycji");
  grid.Positions.Release();
  EXPECT_EQ(grid.CopyPositionToRecord(rs, static_cast<IVktItem*>(&position)), S_FALSE);
}

TEST_F(SubtypeGrids, ColumnsShowOnlyFieldsOfShownKinds) {
  RunOnGrid([&](CFactoryObjectFieldSubtypeGridDlg& grid) {
    const CMapCustGridCfg& cfg = grid.GetContainer().GetGridCfg();
    ASSERT_EQ(cfg.columns.size(), 3u);
    EXPECT_FALSE(cfg.columns[0].visible);  // the id has no field
    EXPECT_TRUE(cfg.columns[1].visible);
    EXPECT_EQ(cfg.columns[1].caption, "Opis");
    EXPECT_EQ(cfg.columns[2].format, szFormatCy0Dec);
  });
  EXPECT_EQ(positions.items[0]->data.standalone, VARIANT_TRUE);
}

// The summary row under the positions follows every reload and every stored cell while it is shown.
TEST_F(SubtypeGrids, TheSummaryRowIsRedrawnWithThePositions) {
  field->summary = true;
  RunOnGrid([&](CFactoryObjectFieldSubtypeGridDlg& grid) {
    CBaseGrid* total = grid.GetContainer().GetSummaryGrid();
    ASSERT_TRUE(total && total->IsWindowVisible());
    total->ResetRedrawCounts();
    SendMessage(grid.m_hWnd, FO_WM_RELOAD, 0, 0);
    EXPECT_EQ(total->GetRedrawCount(), 1);
    total->ShowWindow(SW_HIDE);
    total->ResetRedrawCounts();
    SendMessage(grid.m_hWnd, FO_WM_RELOAD, 0, 0);
    EXPECT_EQ(total->GetRedrawCount(), 0);
  });
  RunOnEditGrid([&](CFactoryObjectFieldSubtypeEditGridDlg& dlg, HWND grid) {
    CBaseGrid* total = dlg.GetContainer().GetSummaryGrid();
    ASSERT_NE(total, nullptr);
    auto& g = dlg.GetSubtypeGrid();
    ASSERT_TRUE(UiGridSetCurrentCell(grid, g.GetHeaderRows() + 1, 1));
    ASSERT_TRUE(UiGridType(grid, "zmieniona"));
    total->ResetRedrawCounts();
    ASSERT_TRUE(g.TransferCurrentCell(TRUE));
    EXPECT_EQ(total->GetRedrawCount(), 1);
  });
}

TEST_F(SubtypeGrids, BothDialogsCarryTheirOwnClassName) {
  RunOnGrid([&](CFactoryObjectFieldSubtypeGridDlg& grid) {
    EXPECT_STREQ(grid.GetRuntimeClass()->m_lpszClassName, "CFactoryObjectFieldSubtypeGridDlg");
    EXPECT_TRUE(grid.IsKindOf(RUNTIME_CLASS(CFactoryObjectFieldBaseDlg)));
  });
  RunOnEditGrid([&](CFactoryObjectFieldSubtypeEditGridDlg& dlg, HWND) {
    EXPECT_STREQ(dlg.GetRuntimeClass()->m_lpszClassName, "CFactoryObjectFieldSubtypeEditGridDlg");
    EXPECT_TRUE(dlg.IsKindOf(RUNTIME_CLASS(CFactoryObjectFieldBaseDlg)));
  });
}

}  // namespace
}  // namespace fo_test
