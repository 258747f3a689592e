// The cells of the editable subtype grid: each column with the control of its field's kind, check boxes and
// pick lists stored at once, refusals and read-only columns, and a column that opens the host's lookup.
#include <gtest/gtest.h>

#include <typeinfo>

#include "framework/factory/factory_definitions.h"
#include "framework/factory/factory_grid_dlg.h"
#include "host/data/host_database.h"
#include "host/data/record_lookups.h"
#include "platform/grid/gxui.h"
#include "tests/framework/factory/fo_fixture.h"
#include "tests/framework/factory/subtype_grid_fixture.h"

namespace fo_test {
namespace {

// The dynamic type of what p points to, read apart from the call that made p.
template <class T>
const std::type_info& DynamicType(const T* p) {
  return typeid(*p);
}

// A subtype whose rows also hold a date, a pick list and a check box, each with its own cell control.
class SubtypeCells : public SubtypeGrids {
 protected:
  SubtypeCells() : SubtypeGrids(true) {}
  FakeField& SubtypeField(size_t i) { return static_cast<FakeField&>(*subtype.TabPages[0]->Fields[i]); }
  static LONG Rodzaj(_Recordset* rs) { return long(rs->GetCollect(_variant_t(L"rodzaj"))); }
  static bool Aktywny(_Recordset* rs) {
    _variant_t v = rs->GetCollect(_variant_t(L"aktywny"));
    return v.vt == VT_BOOL && v.boolVal != VARIANT_FALSE;
  }
  // Grid columns: opis 1, kwota 2, data 3, rodzaj 4, aktywny 5 (the id has no field and is hidden).
  static constexpr ROWCOL kData = 3, kRodzaj = 4, kAktywny = 5;
};

TEST_F(SubtypeCells, EachColumnGetsTheControlOfItsFieldsKind) {
  RunOnEditGrid([&](CFactoryObjectFieldSubtypeEditGridDlg& dlg, HWND) {
    auto& g = dlg.GetSubtypeGrid();
    // One id per recordset field; the id and the text keep the default control.
    EXPECT_EQ(g.CellControlIds, (std::vector<LONG>{0, 0, 10313, 10314, 10315, 10316}));
    const ROWCOL row = g.GetHeaderRows() + 1;
    EXPECT_EQ(DynamicType(g.GetControl(row, 1)), typeid(CGXEditControl));
    EXPECT_EQ(DynamicType(g.GetControl(row, 2)), typeid(CPelGXCurrEdit));
    EXPECT_EQ(DynamicType(g.GetControl(row, kData)), typeid(CFactoryObjectDateCell));
    EXPECT_EQ(DynamicType(g.GetControl(row, kAktywny)), typeid(CFactoryObjectCheckCell));
    auto* list = dynamic_cast<CGXComboBox*>(g.GetControl(row, kRodzaj));
    ASSERT_NE(list, nullptr);
    // The whole list, whatever the field's filter would be.
    ASSERT_EQ(list->GetEntries().size(), 3u);
    EXPECT_EQ(list->GetEntries()[2].text, "O'Brien");
    EXPECT_EQ(list->GetEntries()[2].data, "3");
  });
}

// A check box is stored when the button is released over it and when Space turns it over; a pick list
// when an entry is chosen: each through the hooks, the record, the field and the requery at once.
TEST_F(SubtypeCells, CheckBoxesAndPickListsStoreAtOnce) {
  RunOnEditGrid([&](CFactoryObjectFieldSubtypeEditGridDlg& dlg, HWND grid) {
    auto& g = dlg.GetSubtypeGrid();
    const ROWCOL first = g.GetHeaderRows() + 1;
    const std::string row = std::to_string(first);
    ASSERT_TRUE(UiGridSetCurrentCell(grid, first, 1));
    log.clear();
    ASSERT_TRUE(UiGridClick(grid, first, kAktywny));
    EXPECT_EQ(log, (Log{"before cell Pozycje " + row + " Aktywny 1", "stored Aktywny 1", "after cell Pozycje " + row,
                        "changed Opis <- Aktywny", "changed Kwota <- Aktywny", "changed Data <- Aktywny",
                        "changed Rodzaj <- Aktywny", "begin change", "object changed Aktywny", "requery Pozycje"}));
    rs->MoveFirst();
    EXPECT_TRUE(Aktywny(rs));
    EXPECT_FALSE(g.IsRecordDirty());

    log.clear();
    ASSERT_TRUE(UiPressKey(VK_SPACE, false, false, false, grid));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "before cell Pozycje " + row + " Aktywny 0");
    rs->MoveFirst();
    EXPECT_FALSE(Aktywny(rs));

    // Enter in a date column stores the date and stays in the cell.
    ASSERT_TRUE(UiGridSetCurrentCell(grid, first, kData));
    ASSERT_TRUE(UiGridType(grid, "2024-03-31"));
    log.clear();
    ASSERT_TRUE(UiPressKey(VK_RETURN, false, false, false, grid));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "before cell Pozycje " + row + " Data 2024-03-31");
    EXPECT_TRUE(g.IsCurrentCell(first, kData));

    ASSERT_TRUE(UiGridSetCurrentCell(grid, first, kRodzaj));
    log.clear();
    ASSERT_TRUE(UiGridChoose(grid, "Detal"));
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], "before cell Pozycje " + row + " Rodzaj 2");
    EXPECT_EQ(log[1], "stored Rodzaj 2");
    rs->MoveFirst();
    EXPECT_EQ(Rodzaj(rs), 2);
    EXPECT_EQ(g.GetValueRowCol(first, kRodzaj), "Detal");

    // Delete clears a cell through the same store, into the record and the position at once.
    ASSERT_TRUE(UiGridSetCurrentCell(grid, first, 1));
    log.clear();
    ASSERT_TRUE(UiPressKey(VK_DELETE, false, false, false, grid));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "before cell Pozycje " + row + " Opis ");
    rs->MoveFirst();
    EXPECT_EQ(rs->GetCollect(_variant_t(L"opis")).vt, VT_NULL);
    EXPECT_EQ(positions.items[0]->GetRecordset(0)->GetCollect(_variant_t(L"opis")).vt, VT_NULL);
    EXPECT_FALSE(g.IsRecordDirty());
  });
}

TEST_F(SubtypeCells, TheListVariantStoresItsCellsInPlaceToo) {
  RunOnGrid([&](CFactoryObjectFieldSubtypeGridDlg& dlg) {
    auto& g = dlg.GetSubtypeGrid();
    const ROWCOL second = g.GetHeaderRows() + 2;
    ASSERT_TRUE(UiGridSetCurrentCell(g.m_hWnd, second, 1));
    log.clear();
    ASSERT_TRUE(UiGridClick(g.m_hWnd, second, kAktywny));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "before cell Pozycje " + std::to_string(second) + " Aktywny 1");
    EXPECT_EQ(g.GetAppendRow(), g.GetRowCount() + 1);  // no row to type a new position into
  });
  rs->MoveLast();
  EXPECT_TRUE(Aktywny(rs));
}

TEST_F(SubtypeCells, ARefusedOrFailedStoreKeepsTheRecord) {
  struct Case {
    const char* name;
    bool refuse;
    HRESULT hook;
    size_t tips;
  } cases[] = {
      {"refused", true, S_OK, 0},
      {"failed", false, E_ACCESSDENIED, 1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    obj.events.refusePositions = c.refuse;
    obj.events.hookResult = c.hook;
    RunOnEditGrid([&](CFactoryObjectFieldSubtypeEditGridDlg& dlg, HWND grid) {
      auto& g = dlg.GetSubtypeGrid();
      const ROWCOL first = g.GetHeaderRows() + 1;
      const size_t tips = driver.tips.size();
      ASSERT_TRUE(UiGridSetCurrentCell(grid, first, kRodzaj));
      log.clear();
      ASSERT_TRUE(UiGridChoose(grid, "Hurt"));
      ASSERT_TRUE(UiGridClick(grid, first, kAktywny));
      EXPECT_EQ(log.size(), 2u);  // the two before-hooks, nothing after them
      EXPECT_EQ(driver.tips.size(), tips + 2 * c.tips);
      rs->MoveFirst();
      EXPECT_EQ(rs->GetCollect(_variant_t(L"rodzaj")).vt, VT_NULL);
      EXPECT_FALSE(Aktywny(rs));
      // The cells show the stored values again.
      EXPECT_EQ(g.GetValueRowCol(first, kRodzaj), "");
      EXPECT_FALSE(g.IsRecordDirty());
    });
  }
}

// A read-only column takes no click, key or choice; a read-only field dialog stores no cell, adds no
// row and deletes none.
TEST_F(SubtypeCells, ReadOnlyColumnsAndFieldsRefuseEveryChange) {
  SubtypeField(3).readOnly = true;  // Rodzaj
  SubtypeField(4).readOnly = true;  // Aktywny
  RunOnEditGrid([&](CFactoryObjectFieldSubtypeEditGridDlg& dlg, HWND grid) {
    auto& g = dlg.GetSubtypeGrid();
    const ROWCOL first = g.GetHeaderRows() + 1;
    ASSERT_TRUE(UiGridSetCurrentCell(grid, first, kRodzaj));
    log.clear();
    EXPECT_FALSE(UiGridChoose(grid, "Detal"));
    UiGridClick(grid, first, kAktywny);
    UiPressKey(VK_SPACE, false, false, false, grid);
    UiPressKey(VK_DELETE, false, false, false, grid);
    EXPECT_TRUE(log.empty());
    // The read-only pick list keeps its control, greyed.
    CGXStyle style = g.LookupStyleRowCol(first, kRodzaj);
    EXPECT_EQ(style.GetControl(), 10315);
    EXPECT_EQ(style.GetTextColor(), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_FALSE(g.LookupStyleRowCol(first, kAktywny).GetIncludeTextColor());
  });
  SubtypeField(3).readOnly = false;
  SubtypeField(4).readOnly = false;
  RunOnEditGrid(
      [&](CFactoryObjectFieldSubtypeEditGridDlg& dlg, HWND grid) {
        auto& g = dlg.GetSubtypeGrid();
        const ROWCOL first = g.GetHeaderRows() + 1;
        log.clear();
        EXPECT_TRUE(UiGridSetCurrentCell(grid, first, 1));
        EXPECT_FALSE(UiGridType(grid, "zmieniona"));
        UiGridClick(grid, first, kAktywny);
        ASSERT_TRUE(UiGridSetCurrentCell(grid, first, kRodzaj));
        EXPECT_FALSE(UiGridChoose(grid, "Detal"));
        EXPECT_FALSE(g.OnDeleteRow(first));
        ASSERT_TRUE(UiGridSetCurrentCell(grid, g.GetAppendRow(), 1));
        EXPECT_FALSE(UiGridType(grid, "nowa"));
        // Only the moves between rows are told.
        for (const std::string& entry : log) EXPECT_EQ(entry, "state Pozycje 64");
      },
      TRUE);
  EXPECT_EQ(rs->GetRecordCount(), 2);
  rs->MoveFirst();
  EXPECT_EQ(Opis(rs), L"pierwsza");
  EXPECT_FALSE(Aktywny(rs));
}

// The pick-list column of the cells is a contractor column of the host's definition rows: a field that
// opens the host's lookup window of contractors for the current cell, here over the pick-list table.
class SubtypeLookups : public SubtypeCells {
 protected:
  SubtypeLookups() {
    connected.connection->Execute(_bstr_t(esf::host::HostDefinableSchemaSql()));
    connected.connection->Execute(
        LR"SQL(
INSERT INTO fo_Definicja (fod_Id, fod_Kod, fod_IdPodtypu) VALUES (1, 'POZ', 9), (2, 'POZRO', 9);
INSERT INTO fo_Pole (fop_IdDefinicji, fop_Lp, fop_Nazwa, fop_Rodzaj, fop_Kolumna, fop_Sql, fop_Filtr, fop_TylkoOdczyt)
VALUES (1, 0, 'Kontrahent', 10, 'rodzaj', 'SELECT r_Id, r_Nazwa FROM sl_Rodzaj WHERE {filtr} ORDER BY r_Id',
          'r_Nazwa <> :opis', 0),
       (2, 0, 'Kontrahent', 10, 'rodzaj', 'SELECT r_Id, r_Nazwa FROM sl_Rodzaj WHERE {filtr}', NULL, 1);
)SQL");
    UseLookupField(L"POZ");
  }
  // The contractor field of the host's definition in place of the pick list.
  void UseLookupField(const wchar_t* code) {
    hostDefinition = LoadFactoryDefinition(connected.connection, code);
    ASSERT_NE(hostDefinition, nullptr);
    subtype.TabPages[0]->Fields[3] = subtype.AllFields[3] = hostDefinition->AllFields[0];
  }
  // The host's lookup window answers: its list is kept, then the entry chosen with OK, or Cancel.
  void AnswerLookup(int choose) {
    auto& script = driver.OnDialog(esf::host::HOST_LOOKUP_DIALOG).Do([this](HWND h) {
      listed = UiItems(GetDlgItem(h, esf::host::HOST_LOOKUP_LIST));
      selected = UiSelectedText(GetDlgItem(h, esf::host::HOST_LOOKUP_LIST));
    });
    if (choose < 0)
      script.Cancel();
    else
      script.Select(esf::host::HOST_LOOKUP_LIST, choose).Ok();
  }
  static constexpr ROWCOL kKontrahent = kRodzaj;
  std::shared_ptr<CFactoryObjectDefinition> hostDefinition;
  std::vector<std::string> listed;
  std::string selected;
};

TEST_F(SubtypeLookups, F2AndADoubleClickOpenTheLookupAndStoreThePickThroughTheHooks) {
  AnswerLookup(1);   // F2 on the first row: Detal
  AnswerLookup(-1);  // F2 on the first row again, cancelled
  AnswerLookup(-1);  // a double click on the second row, cancelled
  AnswerLookup(0);   // a double click on the second row: Hurt
  AnswerLookup(2);   // F2 in the row for a new position: O'Brien
  RunOnEditGrid([&](CFactoryObjectFieldSubtypeEditGridDlg& dlg, HWND grid) {
    auto& g = dlg.GetSubtypeGrid();
    const ROWCOL first = g.GetHeaderRows() + 1, second = first + 1;
    EXPECT_EQ(DynamicType(g.GetControl(first, kKontrahent)), typeid(CFactoryObjectLookupCell));
    ASSERT_TRUE(UiGridSetCurrentCell(grid, first, kKontrahent));
    log.clear();
    ASSERT_TRUE(UiPressKey(VK_F2, false, false, false, grid));
    // The whole table: the filter is the owner's, not the position's.
    EXPECT_EQ(listed, (std::vector<std::string>{"Hurt", "Detal", "O'Brien"}));
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "before cell Pozycje " + std::to_string(first) + " Kontrahent 2");
    EXPECT_NE(std::find(log.begin(), log.end(), "after cell Pozycje " + std::to_string(first)), log.end());
    EXPECT_EQ(log.back(), "requery Pozycje");
    rs->MoveFirst();
    EXPECT_EQ(Rodzaj(rs), 2);
    EXPECT_FALSE(g.IsRecordDirty());

    // The window opens on the stored record; its cancel changes nothing.
    log.clear();
    ASSERT_TRUE(UiPressKey(VK_F2, false, false, false, grid));
    EXPECT_EQ(selected, "Detal");
    EXPECT_TRUE(log.empty());
    rs->MoveFirst();
    EXPECT_EQ(Rodzaj(rs), 2);

    log.clear();
    ASSERT_TRUE(UiGridDoubleClick(grid, second, kKontrahent));
    EXPECT_EQ(driver.dialogs.size(), 4u);
    EXPECT_EQ(selected, "");
    for (const std::string& entry : log) EXPECT_EQ(entry, "state Pozycje 64");  // only the move to the row
    rs->MoveLast();
    EXPECT_EQ(rs->GetCollect(_variant_t(L"rodzaj")).vt, VT_NULL);
    EXPECT_FALSE(g.IsRecordDirty());

    log.clear();
    ASSERT_TRUE(UiGridDoubleClick(grid, second, kKontrahent));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], "before cell Pozycje " + std::to_string(second) + " Kontrahent 1");
    rs->MoveLast();
    EXPECT_EQ(Rodzaj(rs), 1);

    // A pick in the empty last row adds a position, as typing there does.
    const ROWCOL append = g.GetAppendRow();
    ASSERT_TRUE(UiGridSetCurrentCell(grid, append, kKontrahent));
    log.clear();
    ASSERT_TRUE(UiPressKey(VK_F2, false, false, false, grid));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], "before new cell Pozycje Kontrahent 3");
    EXPECT_NE(std::find(log.begin(), log.end(), "add position"), log.end());
    EXPECT_EQ(rs->GetRecordCount(), 3);
    rs->MoveLast();
    EXPECT_EQ(Rodzaj(rs), 3);

    // A double click on a heading or below the rows is no cell's.
    ::SendMessage(grid, WM_LBUTTONDBLCLK, 1, MAKELPARAM(g.GetColWidth(0) + 5, 5));
    ::SendMessage(grid, WM_LBUTTONDBLCLK, 1, MAKELPARAM(g.GetColWidth(0) + 5, 2000));
  });
  EXPECT_EQ(driver.dialogs.size(), 6u);
  EXPECT_TRUE(driver.errors.empty()) << (driver.errors.empty() ? "" : driver.errors.front());
}

// A read-only lookup column, a read-only field dialog and the list variant open no lookup.
TEST_F(SubtypeLookups, ReadOnlyColumnsDialogsAndTheListOpenNothing) {
  const auto tryBoth = [&](CFactoryObjectSubtypeGrid<CEditGrid>* edit, CFactoryObjectSubtypeGrid<CListGridEx>* list) {
    HWND grid = edit ? edit->m_hWnd : list->m_hWnd;
    const ROWCOL first = (edit ? edit->GetHeaderRows() : list->GetHeaderRows()) + 1;
    ASSERT_TRUE(UiGridSetCurrentCell(grid, first, kKontrahent));
    UiPressKey(VK_F2, false, false, false, grid);
    UiGridDoubleClick(grid, first, kKontrahent);
  };
  RunOnGrid([&](CFactoryObjectFieldSubtypeGridDlg& dlg) { tryBoth(nullptr, &dlg.GetSubtypeGrid()); });
  RunOnEditGrid([&](CFactoryObjectFieldSubtypeEditGridDlg& dlg, HWND) { tryBoth(&dlg.GetSubtypeGrid(), nullptr); },
                TRUE);
  UseLookupField(L"POZRO");
  RunOnEditGrid([&](CFactoryObjectFieldSubtypeEditGridDlg& dlg, HWND) { tryBoth(&dlg.GetSubtypeGrid(), nullptr); });
  EXPECT_EQ(driver.dialogs.size(), 3u);  // the object dialogs alone
  rs->MoveFirst();
  EXPECT_EQ(rs->GetCollect(_variant_t(L"rodzaj")).vt, VT_NULL);
}

}  // namespace
}  // namespace fo_test
