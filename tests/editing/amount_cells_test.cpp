// An amount cell of the balance sheet takes what the schemas' amount type takes and refuses the rest in
// the cell, in Polish; a refused text pending at OK keeps the window open and says which cell holds it.
#include "platform/com/variant_util.h"
#include "platform/mfc/ui_actions.h"
#include "tests/editing/element_dialog_fixture.h"

namespace edit_test {
namespace {

TEST(AmountText, WhatTheAmountEditorTakes) {
  struct Case {
    const char* typed;
    const char* stored;  // the text the cell stores when taken: the documents' form
    const char* why;     // empty: taken
  };
  const Case cases[] = {
      {"1234.56", "1234.56", ""},
      {"1 234,5", "1234.50", ""},
      {"-0,5", "-0.50", ""},
      {"-7.12", "-7.12", ""},
      {"0", "0.00", ""},
      {"", "", ""},
      {"99999999999999.99", "99999999999999.99", ""},
      {"-7.129", "", "Kwota może mieć najwyżej 2 miejsca po przecinku."},
      {"abc", "", "Wpisz kwotę, np. 1234,56."},
      {"12x.5", "", "Wpisz kwotę, np. 1234,56."},
      {"1.2.3", "", "Wpisz kwotę, np. 1234,56."},
      {"-", "", "Wpisz kwotę, np. 1234,56."},
      {"99999999999999999.99", "", "Kwota może mieć najwyżej 14 cyfr przed przecinkiem."},
      {"100000000000000", "", "Kwota może mieć najwyżej 14 cyfr przed przecinkiem."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    CString normalized;
    EXPECT_EQ(CPelGXCurrEdit::CheckAmount(CString(c.typed), 2, 16, normalized), c.why);
    if (!*c.why) {
      EXPECT_EQ(std::string(normalized.GetString()), c.stored);
    }
  }
}

class AmountCells : public ElementDialogTest {};

TEST_F(AmountCells, ARefusedTextStaysInItsCellAndKeepsTheWindowOpen) {
  const LONG element = ElementOfPart(1);
  ASSERT_NE(element, 0);
  EXPECT_EQ(S_OK, Edit(element, [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
              auto* page = dynamic_cast<CSprawozdanieFinElementGridPage*>(ShowPage(dlg, h, ESF_PAGE_GRID));
              ASSERT_NE(page, nullptr);
              CEsfRecordsetEditGrid& g = *page->GetGrid();
              HWND cnt = page->GetContainer().m_hWnd;
              ROWCOL row = 0, col = 0;
              ASSERT_TRUE(FindCell(g, VT_CY, row, col));
              // Moving on from a refused text leaves the current cell where it is, and says why.
              for (const char* typed : {"-7.129", "abc", "99999999999999999.99"}) {
                SCOPED_TRACE(typed);
                ASSERT_TRUE(UiGridSetCurrentCell(cnt, row, col));
                ASSERT_TRUE(UiGridType(cnt, typed));
                EXPECT_FALSE(UiGridSetCurrentCell(cnt, row + 1, col));
                ASSERT_FALSE(driver_.tips.empty());
                EXPECT_EQ(driver_.tips.back().title, "Niepoprawna kwota");
                g.TransferCurrentCell(FALSE);
              }
              // OK with a refused text still in the cell: the window stays, the grid says where.
              ASSERT_TRUE(UiGridSetCurrentCell(cnt, row, col));
              ASSERT_TRUE(UiGridType(cnt, "12x.5"));
              ::SendMessage(h, WM_COMMAND, IDOK, 0);
              EXPECT_TRUE(UiIsModalOpen(h));
              const UiTip* tip = driver_.TipAt(ESF_CTRL_GRID);
              ASSERT_NE(tip, nullptr);
              EXPECT_NE(tip->text.find("Wartość \"12x.5\" w kolumnie"), std::string::npos) << tip->text;
              // Corrected, it is taken.
              g.TransferCurrentCell(FALSE);
              ASSERT_TRUE(UiGridSetCurrentCell(cnt, row, col));
              ASSERT_TRUE(UiGridType(cnt, "1 234,5"));
            }));
  EXPECT_NE(StoredXmlOf(element).find(L">1234.50<"), std::wstring::npos);
  ExpectStatementValidates();
}

}  // namespace
}  // namespace edit_test
