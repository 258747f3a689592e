// The position grid page on the example's balance sheet: user rows added where the definition has a
// template, placed and removed with their subtrees; cells opened by the position's mask; Enter, Delete,
// typed titles; error cells; a dialog that only shows.
#include <set>

#include "platform/com/variant_util.h"
#include "tests/editing/element_dialog_fixture.h"

namespace edit_test {
namespace {

struct Grid {
  CSprawozdanieFinElementDlg& dlg;
  CSprawozdanieFinElementGridPage& page;
  CEsfRecordsetEditGrid& g;
  HWND cnt;

  LONG Field(ROWCOL row, const wchar_t* name) { return VariantToLongOr(g.GetValueFromRow(row, _variant_t(name)), 0); }
  LONG Id(ROWCOL row) { return Field(row, kRsId); }
  ROWCOL RowOf(LONG id) { return g.FindRowByID(_variant_t(id)); }
  bool Enabled(UINT command) {
    CTestCmdUI state;
    state.m_nID = command;
    state.DoUpdate(&page, FALSE);
    return state.m_bEnabled != FALSE;
  }
  // Runs the command on the row; the current row afterwards.
  ROWCOL Run(UINT command, ROWCOL row) {
    EXPECT_TRUE(UiGridSetCurrentCell(cnt, row, 1));
    ::SendMessage(dlg.m_hWnd, WM_COMMAND, command, 0);
    ROWCOL r = 0, c = 0;
    g.GetCurrentCell(&r, &c);
    return r;
  }
  // The first row (from 1) that satisfies the test, or 0.
  template <class Fn>
  ROWCOL Find(Fn fn) {
    for (ROWCOL row = 1; row <= g.GetRowCount(); ++row)
      if (fn(row)) return row;
    return 0;
  }
  // Rows of a tree keep the Positions 1..n in grid order.
  void ExpectGapFree() {
    for (ROWCOL row = 1; row <= g.GetRowCount(); ++row) EXPECT_EQ(Field(row, kRsPosition), LONG(row));
  }
};

class GridPageTest : public ElementDialogTest {
 protected:
  // The balance sheet in its dialog with the steps inside; cancelled unless ok.
  void InGrid(const std::function<void(Grid&)>& steps, bool ok = false, LONG element = 0) {
    Edit(
        element ? element : ElementOfPart(1),
        [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
          auto* page = static_cast<CSprawozdanieFinElementGridPage*>(ShowPage(dlg, h, ESF_PAGE_GRID));
          ASSERT_NE(page, nullptr);
          Grid grid{dlg, *page, *page->GetGrid(), page->GetContainer().m_hWnd};
          steps(grid);
        },
        ok);
  }
};

TEST_F(GridPageTest, OnePageTakesTheRoomOfThePageList) {
  for (LONG part : {0, 1}) {
    Edit(
        ElementOfPart(part),
        [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
          HWND list = UiFindControl(h, VKT_IDC_PAGELIST);
          CRect listRect, pageRect;
          ::GetWindowRect(list, &listRect);
          ::GetWindowRect(dlg.GetPages().front()->m_hWnd, &pageRect);
          if (dlg.GetPages().size() == 1) {
            EXPECT_FALSE(IsWindowVisible(list));
            EXPECT_EQ(pageRect.left, listRect.left);
          } else {
            EXPECT_TRUE(IsWindowVisible(list));
            EXPECT_GT(pageRect.left, listRect.right);
            EXPECT_EQ(UiItems(list).front(), "Dane identyfikujące");
          }
        },
        false);
  }
}

TEST_F(GridPageTest, UserRowsGoWhereTheDefinitionHasATemplate) {
  InGrid([](Grid& t) {
    // The first child of the root has nothing above it.
    ASSERT_TRUE(UiGridSetCurrentCell(t.cnt, 1, 1));
    EXPECT_FALSE(t.Enabled(ESF_CMD_ADD_ABOVE));
    EXPECT_FALSE(t.Enabled(ESF_CMD_DELETE_POSITION));

    // Above a definition row whose preceding sibling is a template: in its place, under its parent.
    const ROWCOL above =
        t.Find([&](ROWCOL r) { return !t.Field(r, kRsUserPos) && t.page.FindSiblingTemplate(false, t.Id(r)); });
    ASSERT_NE(above, 0u);
    const LONG anchor = t.Id(above), parent = t.Field(above, kRsParentId);
    ASSERT_TRUE(UiGridSetCurrentCell(t.cnt, above, 1));
    EXPECT_TRUE(t.Enabled(ESF_CMD_ADD_ABOVE));
    const ROWCOL added = t.Run(ESF_CMD_ADD_ABOVE, above);
    EXPECT_EQ(added, above);
    EXPECT_TRUE(t.Field(added, kRsUserPos));
    EXPECT_EQ(t.Field(added, kRsParentId), parent);
    EXPECT_EQ(t.RowOf(anchor), above + 1);
    EXPECT_TRUE(t.dlg.GetPages().front()->IsModified());
    // A user row: its title is editable and italic, the definition row's is not.
    const auto title = t.g.LookupStyleRowCol(added, 1), defTitle = t.g.LookupStyleRowCol(t.RowOf(anchor), 1);
    EXPECT_FALSE(title.GetReadOnly());
    EXPECT_TRUE(title.GetFont().GetItalic());
    EXPECT_TRUE(defTitle.GetReadOnly());
    EXPECT_EQ(defTitle.GetInterior(), ESF_READONLY_CELL);
    // Next to a user row its own template is used, and it can go again.
    const LONG template_ = t.Field(added, kRsIdXmlDef);
    const ROWCOL second = t.Run(ESF_CMD_ADD_BELOW, added);
    EXPECT_EQ(t.Field(second, kRsIdXmlDef), template_);
    EXPECT_TRUE(t.Enabled(ESF_CMD_DELETE_POSITION));
    t.ExpectGapFree();

    // Below a row with descendants: after the last of them.
    const ROWCOL withKids = t.Find([&](ROWCOL r) {
      return r < t.g.GetRowCount() && t.Field(r + 1, kRsLevel) > t.Field(r, kRsLevel) &&
             t.page.FindSiblingTemplate(true, t.Id(r));
    });
    ASSERT_NE(withKids, 0u);
    {
      const LONG level = t.Field(withKids, kRsLevel);
      ROWCOL end = withKids + 1;
      while (end <= t.g.GetRowCount() && t.Field(end, kRsLevel) > level) ++end;
      const ROWCOL below = t.Run(ESF_CMD_ADD_BELOW, withKids);
      EXPECT_EQ(below, end);
      EXPECT_EQ(t.Field(below, kRsLevel), level);
    }

    // A child with a child of its own, then removed with it; the rows close up.
    const ROWCOL owner = t.Find([&](ROWCOL r) {
      LONG at = 0;
      return t.page.FindChildTemplate(t.Id(r), at) != nullptr;
    });
    ASSERT_NE(owner, 0u);
    const LONG before = LONG(t.g.GetRowCount());
    const ROWCOL child = t.Run(ESF_CMD_ADD_CHILD, owner);
    EXPECT_EQ(t.Field(child, kRsParentId), t.Id(owner));
    EXPECT_EQ(t.Field(child, kRsLevel), t.Field(owner, kRsLevel) + 1);
    const LONG childId = t.Id(child);
    LONG at = 0;
    ASSERT_NE(t.page.FindChildTemplate(childId, at), nullptr);
    const ROWCOL grandchild = t.Run(ESF_CMD_ADD_CHILD, child);
    EXPECT_EQ(t.Field(grandchild, kRsParentId), childId);
    t.ExpectGapFree();
    t.Run(ESF_CMD_DELETE_POSITION, t.RowOf(childId));
    EXPECT_EQ(LONG(t.g.GetRowCount()), before);
    EXPECT_EQ(t.RowOf(childId), GX_INVALID);
    t.ExpectGapFree();
    // Definition rows stay.
    const LONG rows = LONG(t.g.GetRowCount());
    t.Run(ESF_CMD_DELETE_POSITION, 1);
    EXPECT_EQ(LONG(t.g.GetRowCount()), rows);
  });
}

// The micro account ends with the net result F or, in its place, the total net result G with its surplus
// lines G_I and G_II. A part that holds G shows G and no F, takes user rows next to G where the schema puts
// them, and keeps G through an OK; a part that holds F shows no G.
TEST_F(GridPageTest, TheMicroAccountShowsTheNetResultItHolds) {
  const int32_t type = 54;  // "RZS - Jednostka mikro", 1-2
  const std::wstring withF = StoredElement(type);
  const size_t from = withF.find(L"<jmi:F>"), to = withF.find(L"</jmi:F>");
  ASSERT_NE(from, std::wstring::npos);
  ASSERT_NE(to, std::wstring::npos);
  const std::wstring g =
      L"<jmi:G><dtsf:KwotaA>253720.35</dtsf:KwotaA><dtsf:KwotaB>88236.71</dtsf:KwotaB>"
      L"<jmi:G_I><dtsf:KwotaA>253720.35</dtsf:KwotaA><dtsf:KwotaB>88236.71</dtsf:KwotaB></jmi:G_I></jmi:G>";
  const std::wstring withG = std::wstring(withF).replace(from, to + 8 - from, g);
  const auto shown = [](Grid& t) {
    std::set<LONG> ids;
    for (ROWCOL r = 1; r <= t.g.GetRowCount(); ++r)
      if (!t.Field(r, kRsUserPos)) ids.insert(t.Field(r, kRsIdXmlDef));
    return ids;
  };
  // A statement holds one part of a kind: each account is a statement's.
  const LONG holdsF = InsertStoredElement(InsertHeader(L"Mikro F", TJ_MIKRO, ESF_WERSJA_1_2), type, withF);
  InGrid(
      [&](Grid& t) {
        EXPECT_EQ(shown(t), (std::set<LONG>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
      },
      false, holdsF);
  const LONG holdsG = InsertStoredElement(InsertHeader(L"Mikro G", TJ_MIKRO, ESF_WERSJA_1_2), type, withG);
  InGrid(
      [&](Grid& t) {
        EXPECT_EQ(shown(t), (std::set<LONG>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16}));
        const ROWCOL rowG = t.Find([&](ROWCOL r) { return t.Field(r, kRsIdXmlDef) == 14; });
        ASSERT_NE(rowG, 0u);
        const XmlDefPozycja* above = t.page.FindSiblingTemplate(false, t.Id(rowG));
        const XmlDefPozycja* below = t.page.FindSiblingTemplate(true, t.Id(rowG));
        ASSERT_NE(above, nullptr);
        ASSERT_NE(below, nullptr);
        EXPECT_EQ(above->m_strElement, L"jmi:PozycjaUszczegolawiajaca_6");
        EXPECT_EQ(below->m_strElement, L"jmi:PozycjaUszczegolawiajaca_7");
      },
      true, holdsG);
  const std::wstring saved = StoredXmlOf(holdsG);
  EXPECT_EQ(saved.find(L"<jmi:F>"), std::wstring::npos) << _com_util::ToUtf8(saved);
  for (const wchar_t* kept : {L"<jmi:G><dtsf:KwotaA>253720.35</dtsf:KwotaA><dtsf:KwotaB>88236.71</dtsf:KwotaB>",
                              L"<jmi:G_I><dtsf:KwotaA>253720.35</dtsf:KwotaA><dtsf:KwotaB>88236.71</dtsf:KwotaB>"})
    EXPECT_NE(saved.find(kept), std::wstring::npos) << _com_util::ToUtf8(kept) << "\n" << _com_util::ToUtf8(saved);
}

TEST_F(GridPageTest, TheContextMenuOffersWhatTheRowAllows) {
  InGrid([&](Grid& t) {
    HMENU menu = LoadMenu(AfxGetResourceHandle(), ESF_MENU_GRID_PAGE);
    ASSERT_NE(menu, nullptr);
    HMENU popup = GetSubMenu(menu, 0);
    std::vector<std::pair<UINT, std::string>> items;
    for (int i = 0; i < GetMenuItemCount(popup); ++i) {
      char text[64] = {0};
      GetMenuString(popup, UINT(i), text, 64, MF_BYPOSITION);
      items.emplace_back(GetMenuItemID(popup, i), text);
    }
    DestroyMenu(menu);
    EXPECT_EQ(items, (std::vector<std::pair<UINT, std::string>>{{16586, "Dodaj pozycję wyżej"},
                                                                {16587, "Dodaj pozycję niżej"},
                                                                {16588, "Dodaj pozycję podrzędną"},
                                                                {0, ""},
                                                                {16590, "Usuń wartość\tDelete"},
                                                                {16589, "Usuń pozycję"}}));
    // A disabled item cannot be chosen; an enabled one runs on the current row.
    const LONG rows = LONG(t.g.GetRowCount());
    ASSERT_TRUE(UiGridSetCurrentCell(t.cnt, 1, 1));
    driver_.AnswerPopupMenu(ESF_CMD_DELETE_POSITION);
    ::SendMessage(UiGridWindow(t.cnt), WM_CONTEXTMENU, WPARAM(UiGridWindow(t.cnt)), 0);
    EXPECT_EQ(LONG(t.g.GetRowCount()), rows);
    const ROWCOL owner = t.Find([&](ROWCOL r) {
      LONG at = 0;
      return t.page.FindChildTemplate(t.Id(r), at) != nullptr;
    });
    ASSERT_TRUE(UiGridSetCurrentCell(t.cnt, owner, 1));
    driver_.AnswerPopupMenu(ESF_CMD_ADD_CHILD);
    ::SendMessage(UiGridWindow(t.cnt), WM_CONTEXTMENU, WPARAM(UiGridWindow(t.cnt)), 0);
    EXPECT_EQ(LONG(t.g.GetRowCount()), rows + 1);
  });
}

TEST_F(GridPageTest, KeysAndTypedTitles) {
  InGrid([](Grid& t) {
    // Delete clears an editable amount and leaves a read-only cell as it is.
    const ROWCOL row = t.Find([&](ROWCOL r) {
      for (ROWCOL c = 1; c <= t.g.GetColCount(); ++c)
        if (t.g.GetCellKind(c, r).editable &&
            !VariantIsNull(t.g.GetValueFromRow(r, _variant_t(LONG(t.g.GetCfgIndexForColumn(c))))))
          return true;
      return false;
    });
    ASSERT_NE(row, 0u);
    ROWCOL col = 1;
    while (!t.g.GetCellKind(col, row).editable) ++col;
    const _variant_t field(LONG(t.g.GetCfgIndexForColumn(col)));
    const CString title = t.g.GetValueRowCol(row, 1);
    ASSERT_TRUE(UiGridSetCurrentCell(t.cnt, row, 1));
    EXPECT_TRUE(UiPressKey(VK_DELETE, false, false, false, UiGridWindow(t.cnt)));
    EXPECT_EQ(t.g.GetValueRowCol(row, 1), title);
    ASSERT_TRUE(UiGridSetCurrentCell(t.cnt, row, col));
    EXPECT_TRUE(UiPressKey(VK_DELETE, false, false, false, UiGridWindow(t.cnt)));
    EXPECT_EQ(t.g.GetValueFromRow(row, field).vt, VT_NULL);

    // Enter goes to the next editable cell; after the last one it stays.
    ASSERT_TRUE(UiGridSetCurrentCell(t.cnt, row, col));
    UiPressKey(VK_RETURN, false, false, false, UiGridWindow(t.cnt));
    ROWCOL r = 0, c = 0;
    t.g.GetCurrentCell(&r, &c);
    EXPECT_TRUE(t.g.GetCellKind(c, r).editable);
    EXPECT_TRUE(r > row || (r == row && c > col));
    for (ROWCOL between = col + 1; r == row && between < c; ++between)
      EXPECT_FALSE(t.g.GetCellKind(between, row).editable);
    ROWCOL lastRow = 0, lastCol = 0;
    for (ROWCOL rr = 1; rr <= t.g.GetRowCount(); ++rr)
      for (ROWCOL cc = 1; cc <= t.g.GetColCount(); ++cc)
        if (t.g.GetCellKind(cc, rr).editable) lastRow = rr, lastCol = cc;
    ASSERT_TRUE(UiGridSetCurrentCell(t.cnt, lastRow, lastCol));
    UiPressKey(VK_RETURN, false, false, false, UiGridWindow(t.cnt));
    t.g.GetCurrentCell(&r, &c);
    EXPECT_EQ(std::make_pair(r, c), std::make_pair(lastRow, lastCol));

    // A title typed on a user row at level 2 is trimmed and indented by its level.
    const ROWCOL owner = t.Find([&](ROWCOL x) {
      LONG at = 0;
      return t.Field(x, kRsLevel) == 1 && t.page.FindChildTemplate(t.Id(x), at);
    });
    ASSERT_NE(owner, 0u);
    const ROWCOL child = t.Run(ESF_CMD_ADD_CHILD, owner);
    ASSERT_EQ(t.Field(child, kRsLevel), 2);
    ASSERT_TRUE(UiGridSetCurrentCell(t.cnt, child, 1));
    ASSERT_TRUE(UiGridType(t.cnt, "  Własna  "));
    ASSERT_TRUE(UiGridSetCurrentCell(t.cnt, owner, 1));
    EXPECT_EQ(_com_util::ToUtf8(
                  ConvertTools::CV2S(t.g.GetValueFromRow(child, _variant_t(LONG(CRecordsetHandler::kFirstColumn))))),
              "   Własna");
  });
}

TEST_F(GridPageTest, ErrorsAreFramedAtTheirCells) {
  InGrid([](Grid& t) {
    const ROWCOL last = t.g.GetRowCount();
    const CGXPen red(PS_SOLID, 2, RGB(255, 0, 0));
    // The title column of the last row (column 0 of the column set) and an amount of row 1.
    t.page.AddError(MakeCellError(ESF_PAGE_GRID, ESF_CTRL_GRID, t.Id(last), 0, "Podaj nazwę."));
    t.page.AddError(MakeCellError(ESF_PAGE_GRID, ESF_CTRL_GRID, t.Id(1), 2, "Podaj kwotę."));
    const CGXStyle cell = t.g.LookupStyleRowCol(last, 1);
    EXPECT_EQ(cell.GetTextColor(), RGB(255, 0, 0));
    EXPECT_EQ(std::string(cell.GetUserAttribute(ESF_GX_ERROR_TEXT)), "Podaj nazwę.");
    for (GXBorderType side : {gxBorderTop, gxBorderRight, gxBorderBottom})
      EXPECT_EQ(cell.GetBorders(side), red) << side;
    EXPECT_EQ(t.g.LookupStyleRowCol(last, 0).GetBorders(gxBorderRight), red);  // its left edge
    const ROWCOL amount = t.g.GetColFromField(short(CRecordsetHandler::kFirstColumn + 2));
    EXPECT_FALSE(t.g.LookupStyleRowCol(1, amount).GetIncludeBorders(gxBorderBottom));
    EXPECT_EQ(t.g.LookupStyleRowCol(2, amount).GetBorders(gxBorderTop), red);  // its bottom edge
    EXPECT_EQ(t.g.LookupStyleRowCol(1, amount - 1).GetBorders(gxBorderRight), red);
    EXPECT_FALSE(t.g.LookupStyleRowCol(2, amount).GetIncludeUserAttribute(ESF_GX_ERROR_TEXT));
    // Every save starts afresh.
    t.page.ClearErrors();
    EXPECT_TRUE(t.g.Errors().empty());
    EXPECT_FALSE(t.g.LookupStyleRowCol(last, 1).GetIncludeUserAttribute(ESF_GX_ERROR_TEXT));
  });
}

// A user row's title is a text of the schemas (2 to 250 characters): a length outside is said at its cell
// when the window saves; a character XML cannot hold is refused in the cell, and Enter stays there.
TEST_F(GridPageTest, AUserRowsTitleIsCheckedAtItsCell) {
  for (const std::string& title : {std::string("X"), std::string(251, 'x')}) {
    SCOPED_TRACE(title.size());
    driver_.tips.clear();
    InGrid(
        [&](Grid& t) {
          const ROWCOL owner = t.Find([&](ROWCOL x) {
            LONG at = 0;
            return t.Field(x, kRsLevel) == 1 && t.page.FindChildTemplate(t.Id(x), at);
          });
          ASSERT_NE(owner, 0u);
          const ROWCOL child = t.Run(ESF_CMD_ADD_CHILD, owner);
          ASSERT_TRUE(UiGridSetCurrentCell(t.cnt, child, 1));
          ASSERT_TRUE(UiGridType(t.cnt, title.c_str()));
        },
        true);
    const UiTip* tip = driver_.TipAt(ESF_CTRL_GRID);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->text, title.size() == 1 ? "Wartość musi mieć co najmniej 2 znaków."
                                           : "Wartość może mieć najwyżej 250 znaków (ma 251).");
  }
  InGrid([&](Grid& t) {
    const ROWCOL owner = t.Find([&](ROWCOL x) {
      LONG at = 0;
      return t.Field(x, kRsLevel) == 1 && t.page.FindChildTemplate(t.Id(x), at);
    });
    const ROWCOL child = t.Run(ESF_CMD_ADD_CHILD, owner);
    ASSERT_TRUE(UiGridSetCurrentCell(t.cnt, child, 1));
    ASSERT_TRUE(UiGridType(t.cnt, "Zła\x01nazwa"));
    UiPressKey(VK_RETURN, false, false, false, UiGridWindow(t.cnt));
    ROWCOL r = 0, c = 0;
    t.g.GetCurrentCell(&r, &c);
    EXPECT_EQ(std::make_pair(r, c), std::make_pair(child, ROWCOL(1)));
    ASSERT_FALSE(driver_.tips.empty());
    EXPECT_EQ(driver_.tips.back().text, "Tekst zawiera znak U+0001, którego nie można zapisać w pliku XML. Usuń go.");
    // OK keeps the window open and names the cell.
    ::SendMessage(t.dlg.m_hWnd, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(UiIsModalOpen(t.dlg.m_hWnd));
    const UiTip* tip = driver_.TipAt(ESF_CTRL_GRID);
    ASSERT_NE(tip, nullptr);
    EXPECT_NE(tip->text.find("Wartość \"Zła\x01nazwa\" w kolumnie"), std::string::npos) << tip->text;
    t.g.TransferCurrentCell(FALSE);

    // A title longer than the row holds is refused when the row takes it: Enter stays on it.
    ASSERT_TRUE(UiGridSetCurrentCell(t.cnt, child, 1));
    ASSERT_TRUE(UiGridType(t.cnt, std::string(3600, 't').c_str()));
    UiPressKey(VK_RETURN, false, false, false, UiGridWindow(t.cnt));
    t.g.GetCurrentCell(&r, &c);
    EXPECT_EQ(std::make_pair(r, c), std::make_pair(child, ROWCOL(1)));
    t.g.CancelRecord();
  });
}

TEST_F(GridPageTest, AnApprovedElementOnlyShows) {
  const LONG element = ElementOfPart(1);
  esf::host::ExecuteSql(Plain(), L"UPDATE es_SprawozdanieFinElement SET sfe_Zatwierdzony = 1 WHERE sfe_Id = ?",
                        {_variant_t(element)});
  InGrid(
      [](Grid& t) {
        EXPECT_TRUE(t.g.IsViewOnly());
        for (ROWCOL row = 1; row <= t.g.GetRowCount(); ++row)
          for (ROWCOL col = 1; col <= t.g.GetColCount(); ++col) {
            const CGXStyle style = t.g.LookupStyleRowCol(row, col);
            ASSERT_TRUE(style.GetReadOnly() && style.GetInterior() == ESF_READONLY_CELL) << row << "/" << col;
          }
        for (ROWCOL row : {ROWCOL(1), t.g.GetRowCount()}) {
          ASSERT_TRUE(UiGridSetCurrentCell(t.cnt, row, 1));
          for (UINT command :
               {ESF_CMD_ADD_ABOVE, ESF_CMD_ADD_BELOW, ESF_CMD_ADD_CHILD, ESF_CMD_DELETE_POSITION, ESF_CMD_CLEAR_VALUE})
            EXPECT_FALSE(t.Enabled(command)) << command;
        }
        // The Delete key changes nothing either.
        ROWCOL row = 1, col = 1;
        for (; row <= t.g.GetRowCount(); ++row) {
          for (col = 1; col <= t.g.GetColCount() && !t.g.GetCellKind(col, row).editable; ++col) {
          }
          if (col <= t.g.GetColCount()) break;
        }
        ASSERT_LE(row, t.g.GetRowCount());
        const CString before = t.g.GetValueRowCol(row, col);
        ASSERT_TRUE(UiGridSetCurrentCell(t.cnt, row, col));
        UiPressKey(VK_DELETE, false, false, false, UiGridWindow(t.cnt));
        EXPECT_EQ(t.g.GetValueRowCol(row, col), before);
      },
      true, element);
}

// The item-list grid numbers the rows a person appends after the highest Id.
TEST(EsfBaseEditGrid, AppendedRowsAreNumberedAfterTheHighestId) {
  struct Case {
    std::vector<LONG> ids;
    LONG expected;
  } cases[] = {{{3, 7}, 8}, {{}, 1}};
  for (const Case& k : cases) {
    _RecordsetPtr rs;
    ASSERT_EQ(S_OK, rs.CreateInstance(CLSID_AdoRecordset));
    rs->GetFields()->Append(L"Id", adInteger, 4, adFldUpdatable | adFldMayBeNull);
    rs->GetFields()->Append(L"Opis", adVarWChar, 50, adFldUpdatable | adFldMayBeNull);
    rs->Open(vtMissing, vtMissing, adOpenStatic, adLockBatchOptimistic, adCmdUnspecified);
    for (LONG id : k.ids) {
      rs->AddNew();
      rs->PutCollect(L"Id", _variant_t(id));
      rs->Update();
    }
    CWnd holder;
    ASSERT_TRUE(
        holder.CreateEx(0, WC_DIALOG, "", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400, HWND(nullptr), HMENU(nullptr)));
    HWND placeholder = ::CreateWindowEx(0, WC_STATIC, "", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, holder.m_hWnd,
                                        reinterpret_cast<HMENU>(700), nullptr, nullptr);
    {
      CEditCnt cnt;
      auto* grid = new CEsfBaseEditGrid(ESF_SRC_ITEMS);
      cnt.AttachGrid(grid);
      cnt.SetMainRecordset(rs);
      const CPelListInfo list = {"Pozycje", nullptr};
      cnt.SetConfig(&list, nullptr, 0, nullptr, 0, nullptr, "Pozycje");
      ASSERT_TRUE(cnt.Init(placeholder));
      for (CCustColCfg& c : cnt.GetGridCfg().columns) c.editable = true;
      cnt.UpdateGridWndCfg();
      const ROWCOL append = grid->GetAppendRow();
      ASSERT_TRUE(UiGridSetCurrentCell(cnt.m_hWnd, append, 2));
      ASSERT_TRUE(UiGridType(cnt.m_hWnd, "Nowa"));
      ASSERT_TRUE(cnt.UpdateIfNeeded());
      EXPECT_EQ(VariantToLongOr(grid->GetValueFromRow(append, _variant_t(L"Id")), -1), k.expected);
    }
    holder.DestroyWindow();
  }
}

}  // namespace
}  // namespace edit_test
