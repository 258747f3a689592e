// The element dialog over the example statement: each part opened through its element object, edited
// through the pages and saved; what the dialog stores makes a statement that the schemas accept.
#include "platform/com/variant_util.h"
#include "tests/editing/element_dialog_fixture.h"

namespace edit_test {
namespace {

// Types a value into every editable cell of the row: the title first, then amounts and texts.
void FillRow(HWND cnt, CEsfRecordsetEditGrid& grid, ROWCOL row) {
  for (ROWCOL col = 1; col <= grid.GetColCount(); ++col) {
    const auto kind = grid.GetCellKind(col, row);
    if (!kind.editable) continue;
    const XmlDefKolumna& column = grid.GetTable()->m_columns[size_t(grid.ColumnOf(col))];
    ASSERT_TRUE(UiGridSetCurrentCell(cnt, row, col));
    ASSERT_TRUE(UiGridType(cnt, column.m_nType == ESF_COL_TITLE ? "  Pozycja własna  "
                                : kind.vt == VT_CY              ? "1111.11"
                                : kind.vt == VT_BSTR            ? "45"
                                                                : "12"));
  }
}

// The Id of the first row that takes a user child, or 0.
int32_t RowTakingAChild(CSprawozdanieFinElementGridPage& page) {
  CEsfRecordsetEditGrid& grid = *page.GetGrid();
  for (ROWCOL row = 1; row <= grid.GetRowCount(); ++row) {
    const int32_t id = VariantToLongOr(grid.GetValueFromRow(row, _variant_t(kRsId)), 0);
    LONG position = 0;
    if (page.FindChildTemplate(id, position)) return id;
  }
  return 0;
}

class EveryPart : public ElementDialogTest, public ::testing::WithParamInterface<LONG> {};

TEST_P(EveryPart, EditedInTheDialogAndStillAValidStatement) {
  const LONG part = GetParam();
  const LONG element = part == 3 || part == 4 ? AddPart(part) : ElementOfPart(part);
  ASSERT_NE(element, 0);
  const std::wstring before = StoredXmlOf(element);
  bool grid = false;
  EXPECT_EQ(S_OK, Edit(element, [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
              for (const auto& page : dlg.GetPages()) ShowPage(dlg, h, int32_t(page->GetTemplateID()));
              if (part == 0) {
                auto* page = ShowPage(dlg, h, 26260);
                ASSERT_NE(page, nullptr);
                ASSERT_TRUE(UiSetText(UiFindControl(page->m_hWnd, 13092), "Spółka po zmianie nazwy"));
                // The definition requires the fourth accounting-policy text, which the example leaves out.
                page = ShowPage(dlg, h, 26261);
                ASSERT_NE(page, nullptr);
                ASSERT_TRUE(UiSetText(UiFindControl(page->m_hWnd, 7020), "Zasady opisano wyżej."));
                return;
              }
              auto* page = dynamic_cast<CSprawozdanieFinElementGridPage*>(dlg.GetPage(ESF_PAGE_GRID));
              if (!page) return;
              grid = true;
              ShowPage(dlg, h, ESF_PAGE_GRID);
              CEsfRecordsetEditGrid& g = *page->GetGrid();
              HWND cnt = page->GetContainer().m_hWnd;
              ROWCOL row = 0, col = 0;
              ASSERT_TRUE(FindCell(g, VT_CY, row, col));
              ASSERT_TRUE(UiGridSetCurrentCell(cnt, row, col));
              ASSERT_TRUE(UiGridType(cnt, "987654.32"));
              // A user row under the first row that takes one, with a title and an amount.
              const int32_t parent = RowTakingAChild(*page);
              ASSERT_NE(parent, 0);
              ASSERT_TRUE(UiGridSetCurrentCell(cnt, g.FindRowByID(_variant_t(LONG(parent))), 1));
              ::SendMessage(h, WM_COMMAND, ESF_CMD_ADD_CHILD, 0);
              // The new row and the rows of its template's children take values in every open cell.
              const LONG added = VariantToLongOr(g.GetID(), 0);
              ASSERT_NE(added, parent);
              for (ROWCOL r = 1; r <= g.GetRowCount(); ++r)
                if (VariantToLongOr(g.GetValueFromRow(r, _variant_t(kRsId)), 0) == added ||
                    VariantToLongOr(g.GetValueFromRow(r, _variant_t(kRsParentId)), 0) == added)
                  FillRow(cnt, g, r);
            }));
  const std::wstring after = StoredXmlOf(element);
  if (part == 0) {
    EXPECT_NE(after.find(L"Spółka po zmianie nazwy"), std::wstring::npos);
  } else if (grid) {
    EXPECT_NE(after.find(L"987654.32"), std::wstring::npos);
    EXPECT_NE(after.find(L">Pozycja własna<"), std::wstring::npos) << _com_util::ToUtf8(after);
  } else {
    EXPECT_EQ(esfxmltest::CanonicalDocument(before), esfxmltest::CanonicalDocument(after));
  }
  ExpectStatementValidates();
}

INSTANTIATE_TEST_SUITE_P(Parts, EveryPart, ::testing::Values(0, 1, 2, 3, 4, 5),
                         [](const ::testing::TestParamInfo<LONG>& p) { return "part" + std::to_string(p.param); });

// Every element type of every kind and version opens with one page per page of its definition (the
// factory knows every template), each page shown and the element saved untouched keeps its content.
class DialogOfEveryType : public ElementDialogTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(DialogOfEveryType, OpensWithEveryPageAndKeepsItsContent) {
  const int32_t type = GetParam();
  const XmlDefSprawozdanie* def = DefinitionOf(type);
  const std::wstring stored = StoredElement(type);
  ASSERT_FALSE(stored.empty());
  const LONG element = InsertStoredElement(InsertHeader(L"Każdy typ", def->m_nKind, def->m_nVersion), type, stored);
  size_t pages = 0;
  EXPECT_EQ(S_OK, Edit(element, [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
              pages = dlg.GetPages().size();
              for (const auto& page : dlg.GetPages()) {
                ShowPage(dlg, h, int32_t(page->GetTemplateID()));
                EXPECT_NE(page->m_hWnd, nullptr) << page->GetTemplateID();
              }
            }));
  EXPECT_EQ(pages, GetDefPages(GetElementType(type)).size());
  EXPECT_EQ(esfxmltest::CanonicalDocument(stored), esfxmltest::CanonicalDocument(StoredXmlOf(element)));
}

INSTANTIATE_TEST_SUITE_P(Types, DialogOfEveryType, ::testing::ValuesIn(OfferedTypes()),
                         [](const ::testing::TestParamInfo<int32_t>& p) { return "type" + std::to_string(p.param); });

}  // namespace
}  // namespace edit_test
