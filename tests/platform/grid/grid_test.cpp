// The grid kit over a recordset: what it shows, moving the current cell, selecting rows, sorting,
// finding and filtering, editing cells and records, styles and hit testing.
#include "platform/grid/gxado.h"
#include "platform/grid/gxui.h"
#include "platform/mfc/mfc.h"
#include "platform/mfc/ui_actions.h"
#include "tests/platform/ado/fixture.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// A grid that may refuse a cell's text and counts what it was told.
class TestGrid : public CGXAdoRecordWnd {
 public:
  BOOL OnValidateCell(ROWCOL row, ROWCOL col) override {
    ++validations;
    CString text;
    GetCurrentCellControl()->GetCurrentText(text);
    return refuse.IsEmpty() || text != refuse ? CGXAdoRecordWnd::OnValidateCell(row, col) : FALSE;
  }
  void OnMovedCurrentCell(ROWCOL row, ROWCOL col) override { moves.push_back({row, col}); }
  CString refuse;
  int validations = 0;
  std::vector<std::pair<ROWCOL, ROWCOL>> moves;
};

class GridTest : public AdoTest {
 protected:
  void SetUp() override {
    AdoTest::SetUp();
    Exec(L"CREATE TABLE items (Id INT PRIMARY KEY, Name NVARCHAR(50), Amount MONEY, Created DATETIME, Chosen BIT)");
    Exec(
        L"INSERT INTO items VALUES (1, 'Delta', 40.5, '2019-01-05 00:00:00', 1), (2, 'Alfa', 10, NULL, 0), "
        L"(3, 'Gamma', 30.25, '2020-12-31 00:00:00', 1), (4, 'Beta', 20, '2019-09-01 00:00:00', 0), "
        L"(5, NULL, NULL, NULL, NULL)");
    ASSERT_TRUE(parent.CreateEx(0, WC_DIALOG, "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
    // 200 pixels: the heading row and ten rows.
    ASSERT_TRUE(grid.Create(WS_VISIBLE, CRect(0, 0, 380, 200), &parent, 10));
    rs = Query(L"SELECT Id, Name, Amount, Created, Chosen FROM items ORDER BY Id", adLockOptimistic);
    grid.SetRecordset(rs);
  }
  void TearDown() override {
    ReleaseAllKeys();
    grid.DestroyWindow();
    parent.DestroyWindow();
    rs = nullptr;
    AdoTest::TearDown();
  }
  Rows Shown() { return UiDescribe(grid.m_hWnd).rows; }
  std::vector<std::string> Column(size_t col) {
    std::vector<std::string> out;
    for (auto& r : Shown()) out.push_back(r[col]);
    return out;
  }
  std::pair<ROWCOL, ROWCOL> Current() {
    ROWCOL r = 0, c = 0;
    return grid.GetCurrentCell(&r, &c) ? std::make_pair(r, c) : std::make_pair(GX_INVALID, GX_INVALID);
  }
  std::wstring DbName(int id) {
    _RecordsetPtr q = Query(L"SELECT Name FROM items WHERE Id = " + std::to_wstring(id));
    if (q->GetadoEOF()) return L"<no row>";
    _variant_t v = q->GetCollect(L"Name");
    return v.vt == VT_NULL ? L"<null>" : Text(v);
  }

  CWnd parent;
  TestGrid grid;
  _RecordsetPtr rs;
};

TEST_F(GridTest, ShowsTheFieldsAndTheRecords) {
  UiControlState s = UiDescribe(grid.m_hWnd);
  EXPECT_EQ(s.columns, (std::vector<std::string>{"Id", "Name", "Amount", "Created", "Chosen"}));
  ASSERT_EQ(s.rows.size(), 5u);
  EXPECT_EQ(s.rows[0], (std::vector<std::string>{"1", "Delta", "40.5", "2019-01-05", "1"}));
  EXPECT_EQ(s.rows[4], (std::vector<std::string>{"5", "", "", "", ""}));  // NULL shows as nothing
  EXPECT_EQ(s.curRow, -1);                                                // no current cell until a person picks one
  EXPECT_EQ(grid.GetRowCount(), 5u);
  EXPECT_EQ(grid.GetColCount(), 5u);
  // Field columns choose and order what is shown; a column format shapes dates.
  grid.SetFieldColumns({1, 3});
  grid.SetColStyle(2, CGXStyle().SetFormat("%d.%m.%Y"));
  EXPECT_EQ(Shown()[0], (std::vector<std::string>{"Delta", "05.01.2019"}));
  EXPECT_EQ(grid.GetFieldFromCol(2), 3);
  EXPECT_EQ(grid.GetFieldFromCol(3), -1);
  EXPECT_EQ(grid.GetColFromField(3), 2u);
  EXPECT_EQ(grid.GetRecordFromRow(5), 4);
  EXPECT_EQ(grid.GetRecordFromRow(6), -1);
  // The dump of a window tree carries the grid's lines.
  EXPECT_NE(UiDump(parent.m_hWnd).find("1: Delta | 05.01.2019"), std::string::npos);
}

TEST_F(GridTest, KeysMoveTheCurrentCell) {
  for (int i = 0; i < 3; ++i) Exec(L"INSERT INTO items (Id, Name) VALUES (" + std::to_wstring(10 + i) + L", 'x')");
  for (int i = 0; i < 12; ++i) Exec(L"INSERT INTO items (Id, Name) VALUES (" + std::to_wstring(20 + i) + L", 'y')");
  rs = Query(L"SELECT Id, Name, Amount, Created, Chosen FROM items ORDER BY Id", adLockOptimistic);
  grid.SetRecordset(rs);  // 20 rows, 10 in view
  struct Case {
    ROWCOL row, col;
    UINT key;
    bool ctrl;
    ROWCOL wantRow, wantCol;
  } cases[] = {
      {1, 1, VK_DOWN, false, 2, 1},  {1, 1, VK_UP, false, 1, 1},     {3, 2, VK_RIGHT, false, 3, 3},
      {3, 5, VK_RIGHT, false, 3, 5}, {3, 1, VK_LEFT, false, 3, 1},   {4, 2, VK_HOME, false, 4, 1},
      {4, 2, VK_END, false, 4, 5},   {4, 2, VK_END, true, 20, 2},    {15, 3, VK_HOME, true, 1, 3},
      {2, 1, VK_NEXT, false, 12, 1}, {15, 1, VK_NEXT, false, 20, 1}, {12, 1, VK_PRIOR, false, 2, 1},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(UiGridSetCurrentCell(grid.m_hWnd, c.row, c.col));
    UiPressKey(c.key, c.ctrl, false, false, grid.m_hWnd);
    EXPECT_EQ(Current(), std::make_pair(c.wantRow, c.wantCol)) << c.row << "," << c.col << " key " << c.key;
  }
  // The current row stays in view.
  ASSERT_TRUE(UiGridSetCurrentCell(grid.m_hWnd, 1, 1));
  UiPressKey(VK_END, true, false, false, grid.m_hWnd);
  EXPECT_EQ(grid.GetTopRow(), 11u);
  EXPECT_EQ(grid.GetLastVisibleRow(), 20u);
  // Cells outside the grid are refused.
  EXPECT_FALSE(grid.SetCurrentCell(21, 1));
  EXPECT_FALSE(grid.SetCurrentCell(0, 1));
  EXPECT_FALSE(grid.SetCurrentCell(1, 6));
}

TEST_F(GridTest, SelectingRows) {
  struct Case {
    bool multi;
    std::vector<ROWCOL> pick;
    std::vector<ROWCOL> want;
  } cases[] = {
      {true, {2, 4}, {2, 4}}, {true, {5, 1, 3}, {1, 3, 5}}, {false, {2, 4}, {4}},  // one row at a time: the last pick
  };
  for (const Case& c : cases) {
    grid.SetAllowMultiSelect(c.multi);
    ASSERT_TRUE(UiGridSelectRows(grid.m_hWnd, c.pick));
    CRowColArray rows;
    grid.GetSelectedRows(rows);
    EXPECT_EQ(std::vector<ROWCOL>(rows.GetData(), rows.GetData() + rows.GetSize()), c.want);
    EXPECT_EQ(Current().first, c.pick.back());
  }
  // Ctrl+A selects every row when several may be selected; a click drops the selection, and then the
  // current row counts as the selection (unless asked otherwise).
  grid.SetAllowMultiSelect(TRUE);
  UiPressKey('A', true, false, false, grid.m_hWnd);
  EXPECT_EQ(grid.GetSelectedRowCount(), 5u);
  EXPECT_EQ(UiDescribe(grid.m_hWnd).selectedRows, (std::vector<int>{1, 2, 3, 4, 5}));
  ASSERT_TRUE(UiGridSetCurrentCell(grid.m_hWnd, 3, 2));
  CRowColArray rows;
  EXPECT_EQ(grid.GetSelectedRows(rows, FALSE, TRUE), 1u);
  EXPECT_EQ(rows[0], 3u);
  EXPECT_EQ(grid.GetSelectedRows(rows, FALSE, FALSE), 0u);
  // Ctrl+click on a row heading adds the row; a click on a cell with Ctrl toggles it.
  CRect cell;
  ROWCOL r = 0, c = 0;
  grid.SetTopRow(1);
  ASSERT_EQ(grid.HitTest(CPoint(5, 20 + 18 + 5), &r, &c), GX_HEADERHIT);
  EXPECT_EQ(std::make_pair(r, c), std::make_pair(ROWCOL(2), ROWCOL(0)));
  SetKeyHeld(VK_CONTROL, true);
  grid.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(5, 20 + 18 + 5));
  grid.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(40, 20 + 4 * 18 + 5));
  SetKeyHeld(VK_CONTROL, false);
  EXPECT_EQ(UiDescribe(grid.m_hWnd).selectedRows, (std::vector<int>{2, 5}));
}

TEST_F(GridTest, SortFindAndFilterAreTheRecordsetsOwn) {
  ASSERT_TRUE(UiGridSetCurrentCell(grid.m_hWnd, 4, 2));  // Beta
  EXPECT_TRUE(grid.SortByCol(2, TRUE));
  EXPECT_EQ(Column(1), (std::vector<std::string>{"", "Alfa", "Beta", "Delta", "Gamma"}));
  EXPECT_EQ(Current(), std::make_pair(ROWCOL(3), ROWCOL(2)));  // the current cell follows Beta
  EXPECT_TRUE(grid.SortByCol(3, FALSE));
  EXPECT_EQ(Column(0), (std::vector<std::string>{"1", "3", "4", "2", "5"}));
  // A click on a heading sorts by it; a second click turns the order round.
  const int nameX = 24 + 64 + 5;
  grid.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(nameX, 5));
  EXPECT_EQ(Column(1).back(), "Gamma");
  grid.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(nameX, 5));
  EXPECT_EQ(Column(1).front(), "Gamma");

  struct FindCase {
    const char* criterion;
    ROWCOL from;
    BOOL forward;
    ROWCOL want;
  } finds[] = {
      {"Name = 'Beta'", 1, TRUE, 3}, {"Name LIKE 'D*'", 1, TRUE, 2},         {"Amount > 15", 3, TRUE, 3},
      {"Amount > 15", 5, FALSE, 3},  {"Name = 'Zeta'", 1, TRUE, GX_INVALID},
  };
  for (const FindCase& f : finds)
    EXPECT_EQ(grid.FindRow(f.criterion, f.from, f.forward), f.want) << f.criterion << " from " << f.from;

  struct FilterCase {
    const char* criterion;
    std::vector<std::string> ids;
  } filters[] = {
      {"Amount > 15", {"3", "1", "4"}},  // in the order of the sort by name, descending
      {"Chosen = 1 AND Amount < 35", {"3"}},
      {"Name = 'O''Brien'", {}},
      {"", {"3", "1", "4", "2", "5"}},
  };
  for (const FilterCase& f : filters) {
    ASSERT_TRUE(grid.SetFilter(f.criterion)) << f.criterion;
    EXPECT_EQ(Column(0), f.ids) << f.criterion;
    EXPECT_EQ(Current().first, f.ids.empty() ? GX_INVALID : ROWCOL(1)) << f.criterion;
  }
  EXPECT_FALSE(grid.SetFilter("Nope ==="));
}

TEST_F(GridTest, EditingWritesTheRecordWhenTheRowIsLeft) {
  ASSERT_TRUE(UiGridSetCurrentCell(grid.m_hWnd, 2, 2));
  ASSERT_TRUE(UiGridType(grid.m_hWnd, "Alfa 2"));
  UiControlState s = UiDescribe(grid.m_hWnd);
  EXPECT_TRUE(s.editing);
  EXPECT_EQ(s.editText, "Alfa 2");
  // Enter stores the text and moves on to the next cell; the record waits for the row to be left.
  UiPressKey(VK_RETURN, false, false, false, grid.m_hWnd);
  EXPECT_EQ(Current(), std::make_pair(ROWCOL(2), ROWCOL(3)));
  EXPECT_EQ(Shown()[1][1], "Alfa 2");
  EXPECT_TRUE(grid.IsRecordDirty());
  EXPECT_EQ(DbName(2), L"Alfa");
  ASSERT_TRUE(UiGridType(grid.m_hWnd, "12,5"));
  UiPressKey(VK_DOWN, false, false, false, grid.m_hWnd);
  EXPECT_FALSE(grid.IsRecordDirty());
  EXPECT_EQ(DbName(2), L"Alfa 2");
  EXPECT_EQ(Shown()[1][2], "12.5");

  // A refused text keeps the current cell and the editor.
  grid.refuse = "zły";
  ASSERT_TRUE(UiGridType(grid.m_hWnd, "zły"));
  UiPressKey(VK_DOWN, false, false, false, grid.m_hWnd);
  EXPECT_EQ(Current(), std::make_pair(ROWCOL(3), ROWCOL(3)));
  EXPECT_TRUE(UiDescribe(grid.m_hWnd).editing);
  // Escape drops the edit.
  UiPressKey(VK_ESCAPE, false, false, false, grid.m_hWnd);
  EXPECT_FALSE(UiDescribe(grid.m_hWnd).editing);
  EXPECT_EQ(Shown()[2][2], "30.25");
  // A text the field cannot take fails the write: the record stays as it was, the reason is shown.
  CScriptedUiDriver driver;
  CUiDriverScope scope(&driver);
  ASSERT_TRUE(grid.SetCurrentCell(3, 1));
  ASSERT_TRUE(UiGridType(grid.m_hWnd, "trzy"));
  EXPECT_FALSE(grid.SetCurrentCell(4, 1));
  EXPECT_FALSE(grid.GetLastError().IsEmpty());
  ASSERT_EQ(driver.messageBoxes.size(), 1u);
  EXPECT_EQ(driver.messageBoxes[0].text, std::string(grid.GetLastError()));
  EXPECT_EQ(driver.messageBoxes[0].text, "The field Id cannot take \"trzy\".");
  EXPECT_EQ(driver.messageBoxes[0].Icon(), UINT(MB_ICONHAND));
  EXPECT_EQ(Current(), std::make_pair(ROWCOL(3), ROWCOL(1)));
  grid.CancelRecord();
  EXPECT_FALSE(grid.IsRecordDirty());
  EXPECT_EQ(Shown()[2][0], "3");
  EXPECT_TRUE(grid.SetCurrentCell(4, 1));
}

TEST_F(GridTest, ClearingAValueAndAppendingARecord) {
  ASSERT_TRUE(UiGridSetCurrentCell(grid.m_hWnd, 1, 2));
  UiPressKey(VK_DELETE, false, false, false, grid.m_hWnd);
  EXPECT_TRUE(grid.Update());
  EXPECT_EQ(DbName(1), L"<null>");
  // The space key turns a check box over.
  grid.SetColStyle(5, CGXStyle().SetControl(GX_IDS_CTRL_CHECKBOX));
  ASSERT_TRUE(grid.SetCurrentCell(2, 5));
  UiPressKey(VK_SPACE, false, false, false, grid.m_hWnd);
  EXPECT_EQ(UiDescribe(grid.m_hWnd).editText, "1");
  EXPECT_TRUE(grid.Update());
  EXPECT_EQ(Shown()[1][4], "1");
  // Read-only cells are not cleared, and Enter passes over them.
  grid.SetColStyle(3, CGXStyle().SetReadOnly(TRUE));
  ASSERT_TRUE(grid.SetCurrentCell(1, 3));
  EXPECT_FALSE(grid.ClearCurrentCell());
  ASSERT_TRUE(grid.SetCurrentCell(1, 2));
  UiPressKey(VK_RETURN, false, false, false, grid.m_hWnd);
  EXPECT_EQ(Current(), std::make_pair(ROWCOL(1), ROWCOL(4)));
  // Enter on the last editable cell of the last row leaves the current cell there.
  ASSERT_TRUE(grid.SetCurrentCell(5, 5));
  UiPressKey(VK_RETURN, false, false, false, grid.m_hWnd);
  EXPECT_EQ(Current(), std::make_pair(ROWCOL(5), ROWCOL(5)));

  // With appending, a last empty row takes a new record.
  grid.SetCanAppend(TRUE);
  EXPECT_EQ(grid.GetRowCount(), 6u);
  EXPECT_EQ(grid.GetAppendRow(), 6u);
  ASSERT_TRUE(grid.SetCurrentCell(6, 1));
  ASSERT_TRUE(UiGridType(grid.m_hWnd, "9"));
  UiPressKey(VK_RETURN, false, false, false, grid.m_hWnd);
  ASSERT_TRUE(UiGridType(grid.m_hWnd, "Nowy"));
  EXPECT_TRUE(grid.IsAddNewMode());
  EXPECT_TRUE(grid.Update());
  EXPECT_EQ(DbName(9), L"Nowy");
  EXPECT_EQ(grid.GetRowCount(), 7u);
  // Deleting rows removes their records.
  CRowColArray rows;
  rows.Add(6);
  EXPECT_TRUE(grid.DeleteRows(rows));
  EXPECT_EQ(DbName(9), L"<no row>");
  EXPECT_EQ(grid.GetRowCount(), 6u);
}

TEST_F(GridTest, ReadOnlyGridLeavesEnterToItsDialog) {
  grid.SetReadOnly(TRUE);
  ASSERT_TRUE(UiGridSetCurrentCell(grid.m_hWnd, 1, 2));
  EXPECT_FALSE(UiGridType(grid.m_hWnd, "x"));
  EXPECT_FALSE(grid.ProcessKeys(&grid, WM_KEYDOWN, VK_RETURN));
  EXPECT_FALSE(grid.ProcessKeys(&grid, WM_KEYDOWN, VK_DELETE));
  EXPECT_EQ(grid.SendMessage(WM_GETDLGCODE) & DLGC_WANTALLKEYS, 0);
}

TEST(GridStyle, ComposingStyles) {
  CGXStyle base;
  base.SetInterior(RGB(1, 2, 3)).SetReadOnly(TRUE).SetFont(CGXFont().SetBold(TRUE)).SetUserAttribute(5, "a");
  CGXStyle top;
  top.SetInterior(RGB(9, 9, 9)).SetFont(CGXFont().SetItalic(TRUE)).SetUserAttribute(5, "b").SetValue("v");
  struct Case {
    GXModifyType mt;
    COLORREF interior;
    bool readOnly, bold, italic;
    const char* user;
    const char* value;
  } cases[] = {
      {gxOverride, RGB(9, 9, 9), true, true, true, "b", "v"},
      {gxApplyNew, RGB(1, 2, 3), true, true, true, "a", "v"},
      {gxCopy, RGB(9, 9, 9), false, false, true, "b", "v"},
      {gxExclude, RGB(255, 255, 255), true, false, false, "", ""},
  };
  for (const Case& c : cases) {
    CGXStyle s = base;
    s.ChangeStyle(top, c.mt);
    EXPECT_EQ(s.GetInterior(), c.interior) << c.mt;
    EXPECT_EQ(s.GetReadOnly(), BOOL(c.readOnly)) << c.mt;
    EXPECT_EQ(s.GetFont().GetBold(), BOOL(c.bold)) << c.mt;
    EXPECT_EQ(s.GetFont().GetItalic(), BOOL(c.italic)) << c.mt;
    EXPECT_EQ(s.GetUserAttribute(5), c.user) << c.mt;
    EXPECT_EQ(s.GetValue(), c.value) << c.mt;
  }
  CGXStyle borders;
  borders.SetBorders(GX_BORDER_RIGHT, CGXPen(PS_SOLID, 2, RGB(255, 0, 0))).SetHorizontalAlignment(DT_RIGHT);
  EXPECT_EQ(borders.GetBorders(GX_BORDER_RIGHT), CGXPen(PS_SOLID, 2, RGB(255, 0, 0)));
  EXPECT_EQ(borders.GetBorders(GX_BORDER_TOP).GetStyle(), PS_NULL);
  EXPECT_EQ(borders.GetHorizontalAlignment(), UINT(DT_RIGHT));
}

TEST_F(GridTest, StylesHitTestsAndRedraws) {
  // Headings are read-only; a control of a style decides whether the cell edits.
  EXPECT_FALSE(grid.IsCellEditable(0, 1));
  EXPECT_TRUE(grid.IsCellEditable(1, 1));
  grid.SetColStyle(1, CGXStyle().SetControl(GX_IDS_CTRL_STATIC));
  EXPECT_FALSE(grid.IsCellEditable(1, 1));
  // A registered control serves the cells that name it, and is the current cell's editor there.
  auto* own = new CGXEditControl;
  grid.RegisterControl(0xE123, own);
  grid.SetColStyle(2, CGXStyle().SetControl(0xE123));
  ASSERT_TRUE(grid.SetCurrentCell(1, 2));
  EXPECT_EQ(grid.GetCurrentCellControl(), own);
  CString text;
  own->GetCurrentText(text);
  EXPECT_EQ(text, "Delta");

  struct Hit {
    int x, y;
    int want;
    ROWCOL row, col;
  } hits[] = {
      {5, 5, GX_HEADERHIT, 0, 0},  {30, 5, GX_HEADERHIT, 0, 1},           {30, 25, GX_CELLHIT, 1, 1},
      {100, 60, GX_CELLHIT, 3, 2}, {30, 20 + 5 * 18 + 1, GX_NOHIT, 0, 0}, {2000, 25, GX_NOHIT, 0, 0},
  };
  for (const Hit& h : hits) {
    ROWCOL r = 0, c = 0;
    EXPECT_EQ(grid.HitTest(CPoint(h.x, h.y), &r, &c), h.want) << h.x << "," << h.y;
    if (h.want != GX_NOHIT) {
      EXPECT_EQ(std::make_pair(r, c), std::make_pair(h.row, h.col)) << h.x << "," << h.y;
    }
  }
  // Redraws are counted; a locked grid holds them until it is unlocked.
  grid.ResetRedrawCounts();
  grid.RedrawRowCol(2, 3);
  EXPECT_EQ(grid.GetRedrawnRanges().back(), CGXRange(2, 3));
  grid.LockUpdate(TRUE);
  grid.Redraw();
  EXPECT_EQ(grid.GetRedrawCount(), 0);
  grid.LockUpdate(FALSE);
  EXPECT_EQ(grid.GetRedrawCount(), 1);
}

}  // namespace
