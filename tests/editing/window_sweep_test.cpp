// Every window of every element type of every kind and version, and every control its definition binds, found
// from the definition tables: confirmed untouched, the part keeps every stored byte; a value typed into a
// control (a field, or each editable cell of a position grid) is, read back from the database through the
// reopened window, what was typed, or the OK is refused at that control with nothing of the window stored.
// Every value of its kind's table is typed into every control.
#include <algorithm>
#include <sstream>
#include <tuple>

#include "editing/intro_pages.h"
#include "editing/xml_adapter_internal.h"
#include "platform/grid/gxui.h"
#include "platform/mfc/ui_actions.h"
#include "tests/definitions/statement_writer.h"
#include "tests/editing/element_dialog_fixture.h"

namespace edit_test {
namespace {

constexpr int32_t kUserPositionsPage = 26252;

const std::vector<std::string> kTexts = {
    "Nowa Spółka",         " dwie  spacje ", "   ",           "",
    std::string(300, 'N'), "a<b&c>\"'",      "Nowy\x01tekst", "Zażółć gęślą jaźń",
};
const std::vector<std::string> kDates = {
    "2018-02-01", "01.02.2018", "",           "   ", "0099-12-31", "0100-01-01",
    "31.12.0050", "9999-12-31", "2025-02-29", "abc", "1899-12-30",
};
const std::vector<std::string> kAmounts = {
    "1200,50",           "1 234,50",        "-0,5", "1.5",  "0",     "", "   ",
    "99999999999999.99", "100000000000000", "abc",  "1e20", "1,234",
};
const std::vector<std::string> kThousands = {"1 234", "-5", "0", "", "1,5", "9999999999999", "10000000000000", "abc"};

// A field of the window: a control its definition binds to a text, a date or a long text, with the check boxes
// and radios that switch its element (and the elements above it) on.
struct Field {
  const XmlDef* node;
  std::vector<int32_t> switches;
};

std::vector<Field> FieldsOf(const XmlDefTypElementu& type) {
  const std::vector<XmlDef>& defs = type.Root();
  std::vector<Field> out;
  for (size_t i = 0; i < defs.size(); ++i) {
    const XmlDef& d = defs[i];
    const bool typed =
        (d.m_nSource == ESF_SRC_TYPED && (d.m_vt == VT_BSTR || d.m_vt == VT_DATE)) || d.m_nSource == ESF_SRC_LONGTEXT;
    if (!d.m_nPageId || !d.m_nControlId || !typed) continue;
    // One control bound twice (by the radio that chooses between them) is typed once, through its first node.
    if (std::any_of(out.begin(), out.end(), [&](const Field& f) {
          return f.node->m_nPageId == d.m_nPageId && f.node->m_nControlId == d.m_nControlId;
        }))
      continue;
    Field f{&d, {}};
    int32_t level = d.m_nLevel;
    if (d.m_nCondControlId) f.switches.push_back(d.m_nCondControlId);
    for (size_t j = i; j-- > 0 && level > 1;)
      if (defs[j].m_nLevel == level - 1) {
        level = defs[j].m_nLevel;
        if (defs[j].m_nCondControlId) f.switches.insert(f.switches.begin(), defs[j].m_nCondControlId);
      }
    out.push_back(f);
  }
  return out;
}

TypedRule FieldRule(const XmlDef& node) {
  if (node.m_vt == VT_DATE) return TypedRule::Of(TypedKind::Date).FromYear(100).Required(node.m_bRequired);
  return TypedRule::Text();
}

std::string Shown(const TypedValue& v) {
  return v.kind == TypedKind::Text ? _com_util::ToUtf8(v.text) : _com_util::ToUtf8(v.XmlText());
}

class WindowSweep : public ElementDialogTest, public ::testing::WithParamInterface<int32_t> {
 protected:
  // The statement written from the tables with the type in its part (every record, position and user row),
  // imported through the header as a person imports a filing; the element of the type's part.
  LONG ImportOwnFiling(int32_t typeIndex) {
    const XmlDefSprawozdanie* def = DefinitionOf(typeIndex);
    const int32_t part = GetElementType(typeIndex)->m_nPart;
    deftest::StatementWriter w(*def, false, kTickedAll);
    for (const XmlDefCzesc& p : def->m_parts) {
      const int32_t chosen = p.m_nPart == part ? typeIndex : p.m_bMandatory ? p.m_allowedTypes.front() : -1;
      if (chosen >= 0) w.Part(GetElementType(chosen)->Root());
    }
    const std::string path = (dir_ / "own.xml").string();
    stmt_test::WriteFile(path, _com_util::ToUtf8(w.Xml()));
    HeaderRef h = NewHeader();
    driver_.AnswerFileDialog(path);
    if (def->m_nVersion == ESF_WERSJA_1_0E) driver_.AnswerMessageBox(IDYES);
    EXPECT_EQ(S_OK, h.Api()->Importuj());
    EXPECT_EQ(S_OK, h.item->Validate());
    EXPECT_EQ(S_OK, h.item->Save());
    EXPECT_EQ(S_OK, h->GetFieldLong(L"sfn_Id", &header_));
    return ElementOfPart(part);
  }

  // Opens the element with every page shown, does the steps and presses OK: true when the window closed,
  // false when it stayed open (it is then cancelled).
  bool Confirm(LONG element, const std::function<void(CSprawozdanieFinElementDlg&, HWND)>& steps) {
    driver_.tips.clear();
    CComPtr<IVktItem> item;
    EXPECT_EQ(S_OK, CCoSprawozdanieFinElement::CreateInstance(&item.p));
    EXPECT_EQ(S_OK, item->Load(Owner(), esf_test::V(element)));
    bool closed = false;
    driver_.OnDialog(ESF_DLG_ELEMENT).Do([&](HWND h) {
      auto* dlg = static_cast<CSprawozdanieFinElementDlg*>(CWnd::FromHandlePermanent(h));
      ASSERT_NE(dlg, nullptr);
      for (const auto& p : dlg->GetPages()) ShowPage(*dlg, h, int32_t(p->GetTemplateID()));
      steps(*dlg, h);
      EXPECT_TRUE(UiClick(UiFindControl(h, IDOK)));
      closed = !UiIsModalOpen(h);
      if (!closed) EXPECT_TRUE(UiClick(UiFindControl(h, IDCANCEL)));
    });
    CComQIPtr<IVktItemView> view(item);
    (void)view->EditInDialog(nullptr, host_.get());  // judged by the window closing and by the rows
    for (const std::string& e : driver_.errors) ADD_FAILURE() << e;
    driver_.errors.clear();
    return closed;
  }
};

class GridSweep : public WindowSweep {};
class ListSweep : public WindowSweep {};

// The element types whose windows hold a position grid; those with the list of the user's own positions.
std::vector<int32_t> TypesWith(bool (*holds)(const XmlDef&)) {
  std::vector<int32_t> out;
  for (int32_t index : OfferedTypes()) {
    const auto& defs = GetElementType(index)->Root();
    if (std::any_of(defs.begin(), defs.end(), holds)) out.push_back(index);
  }
  return out;
}
bool HoldsGrid(const XmlDef& d) { return d.m_nSource == ESF_SRC_AMOUNTS && d.m_pTable && d.m_nPageId; }
bool HoldsUserList(const XmlDef& d) { return d.m_nSource == ESF_SRC_ITEMS && d.m_nPageId == kUserPositionsPage; }

TEST_P(WindowSweep, EveryFieldStoresWhatWasTypedOrRefusesItThere) {
  const int32_t index = GetParam();
  const XmlDefTypElementu* type = GetElementType(index);
  const LONG element = ImportOwnFiling(index);
  ASSERT_GT(element, 0);

  // Confirmed untouched: every stored byte stays.
  const std::wstring stored = StoredXmlOf(element);
  EXPECT_TRUE(Confirm(element, [](CSprawozdanieFinElementDlg&, HWND) {}));
  EXPECT_EQ(StoredXmlOf(element), stored);

  for (const Field& f : FieldsOf(*type)) {
    const XmlDef& node = *f.node;
    const TypedRule rule = FieldRule(node);
    for (const std::string& typed : node.m_vt == VT_DATE ? kDates : kTexts) {
      SCOPED_TRACE("page " + std::to_string(node.m_nPageId) + ", control " + std::to_string(node.m_nControlId) +
                   ": \"" + typed.substr(0, 20) + "\"");
      const std::wstring before = StoredXmlOf(element);
      const bool stored = Confirm(element, [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
        HWND page = ShowPage(dlg, h, node.m_nPageId)->m_hWnd;
        for (int32_t s : f.switches) {
          HWND b = UiFindControl(page, s);
          ASSERT_NE(b, nullptr) << s;
          if (UiDescribe(b).check == BST_CHECKED) continue;
          const LONG_PTR style = GetWindowLongPtr(b, GWL_STYLE) & 0x0F;
          (void)(style == BS_RADIOBUTTON || style == BS_AUTORADIOBUTTON ? UiClick(b) : UiSetCheck(b, true));
          ASSERT_EQ(UiDescribe(b).check, BST_CHECKED) << s;
        }
        ASSERT_TRUE(UiSetText(UiFindControl(page, node.m_nControlId), typed));
      });
      const TypedValue expected = ReadTypedText(typed, rule);
      const std::string why = expected.Taken() ? NonXmlCharProblem(_com_util::FromUtf8(typed)) : expected.why;
      if (!stored) {
        // Refused there: said at that control, and nothing of the window stored.
        const UiTip* tip = driver_.TipAt(node.m_nControlId);
        ASSERT_NE(tip, nullptr);
        if (!why.empty()) EXPECT_EQ(tip->text, why);
        EXPECT_EQ(StoredXmlOf(element), before);
        continue;
      }
      ASSERT_TRUE(why.empty()) << why;
      std::string shown;
      View(element, [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
        shown = UiText(UiFindControl(ShowPage(dlg, h, node.m_nPageId)->m_hWnd, node.m_nControlId));
      });
      EXPECT_EQ(shown, Shown(expected));
    }
  }
}

// The position grids: each value typed into every cell of its kind that the grid lets a person type into.
TEST_P(GridSweep, EveryGridCellStoresWhatWasTypedOrRefusesItThere) {
  const int32_t index = GetParam();
  const XmlDefTypElementu* type = GetElementType(index);
  std::vector<const XmlDef*> tables;
  for (const XmlDef& d : type->Root())
    if (HoldsGrid(d)) tables.push_back(&d);
  ASSERT_FALSE(tables.empty());
  const LONG element = ImportOwnFiling(index);
  ASSERT_GT(element, 0);

  struct Cell {
    ROWCOL row, col;
    TypedRule rule;
  };
  for (const XmlDef* table : tables) {
    // The editable cells by the kind of value they take, as the grid shows them.
    std::map<std::tuple<int, int, int>, std::vector<Cell>> cells;  // by the rule they read by
    View(element, [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
      auto* page = dynamic_cast<CSprawozdanieFinElementGridPage*>(ShowPage(dlg, h, table->m_nPageId));
      ASSERT_NE(page, nullptr);
      CEsfRecordsetEditGrid& g = *page->GetGrid();
      for (ROWCOL r = 1; r <= g.GetRowCount(); ++r) {
        const XmlDefPozycja* p = FindPozycja(table->m_pTable->m_positions,
                                             VariantToLongOr(g.GetValueFromRow(r, _variant_t(kRsIdXmlDef)), -1));
        for (ROWCOL c = 1; p && c <= g.GetColCount(); ++c) {
          const auto kind = g.GetCellKind(c, r);
          const int column = g.ColumnOf(c);
          if (!kind.editable || kind.userRow || column < 0) continue;
          const TypedRule rule = esf_binding::CellRule(table->m_pTable->m_columns[size_t(column)], *p);
          cells[{int(rule.kind), rule.decimals, rule.wholeDigits}].push_back({r, c, rule});
        }
      }
    });
    for (const auto& kindCells : cells) {
      const std::vector<Cell>& list = kindCells.second;
      const TypedRule& rule = list.front().rule;
      const std::vector<std::string>& values = rule.kind == TypedKind::Amount ? (rule.decimals ? kAmounts : kThousands)
                                               : rule.kind == TypedKind::Date ? kDates
                                                                              : kTexts;
      for (const std::string& typed : values) {
        SCOPED_TRACE("grid " + std::to_string(table->m_nPageId) + ", cells of rule " +
                     std::to_string(std::get<0>(kindCells.first)) + ": \"" + typed.substr(0, 20) + "\"");
        const TypedValue expected = ReadTypedText(typed, list.front().rule);
        const bool taken = expected.Taken() && NonXmlCharProblem(_com_util::FromUtf8(typed)).empty();
        const std::wstring before = StoredXmlOf(element);
        // A value the cells refuse is typed into the first of them only: moving on is refused there.
        const size_t count = taken ? list.size() : 1;
        const bool stored = Confirm(element, [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
          auto* page = dynamic_cast<CSprawozdanieFinElementGridPage*>(ShowPage(dlg, h, table->m_nPageId));
          ASSERT_NE(page, nullptr);
          HWND cnt = page->GetContainer().m_hWnd;
          for (size_t i = 0; i < count; ++i) {
            ASSERT_TRUE(UiGridSetCurrentCell(cnt, list[i].row, list[i].col)) << list[i].row << ":" << list[i].col;
            ASSERT_TRUE(UiGridType(cnt, typed)) << list[i].row << ":" << list[i].col;
          }
          const Cell& last = list[count - 1];
          EXPECT_EQ(taken, UiGridSetCurrentCell(cnt, last.row == 1 ? 2 : 1, last.col));
        });
        if (!stored) {
          EXPECT_NE(driver_.TipAt(table->m_nControlId), nullptr);
          EXPECT_EQ(StoredXmlOf(element), before);
          continue;
        }
        ASSERT_TRUE(taken) << expected.why;
        View(element, [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
          auto* page = dynamic_cast<CSprawozdanieFinElementGridPage*>(ShowPage(dlg, h, table->m_nPageId));
          ASSERT_NE(page, nullptr);
          CEsfRecordsetEditGrid& g = *page->GetGrid();
          for (const Cell& cell : list) {
            const std::wstring text = g.GetValueRowCol(cell.row, cell.col).Wide();
            const TypedValue back = ReadTypedText(std::wstring_view(text), cell.rule);
            EXPECT_TRUE(back.Taken() && back.empty == expected.empty && back.number == expected.number &&
                        back.text == expected.text)
                << "row " << cell.row << ", column " << cell.col << " shows \"" << _com_util::ToUtf8(text) << "\"";
          }
        });
      }
    }
  }
}

// The list of the user's own positions (an editable list grid): each text typed into each column of a row.
TEST_P(ListSweep, EveryListCellStoresWhatWasTypedOrRefusesItThere) {
  const int32_t index = GetParam();
  const XmlDef* list = nullptr;
  for (const XmlDef& d : GetElementType(index)->Root())
    if (HoldsUserList(d)) list = &d;
  ASSERT_NE(list, nullptr);
  const LONG element = ImportOwnFiling(index);
  ASSERT_GT(element, 0);
  auto grid = [](CSprawozdanieFinElementDlg& dlg, HWND h) {
    auto* page = dynamic_cast<CWprowadzeniePozUzytkownikaPage*>(ShowPage(dlg, h, kUserPositionsPage));
    return page;
  };
  ROWCOL columns = 0;
  View(element, [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
    auto* page = grid(dlg, h);
    ASSERT_NE(page, nullptr);
    ASSERT_GE(page->GetGrid()->GetRowCount(), 1u);
    columns = page->GetGrid()->GetColCount();
  });
  ASSERT_GE(columns, 2u);  // the title and the description
  for (ROWCOL col = 1; col <= columns; ++col)
    for (const std::string& typed : kTexts) {
      SCOPED_TRACE("column " + std::to_string(col) + ": \"" + typed.substr(0, 20) + "\"");
      const std::wstring before = StoredXmlOf(element);
      const std::string why = NonXmlCharProblem(_com_util::FromUtf8(typed));
      const bool stored = Confirm(element, [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
        HWND cnt = grid(dlg, h)->GetContainer().m_hWnd;
        ASSERT_TRUE(UiGridSetCurrentCell(cnt, 1, col));
        ASSERT_TRUE(UiGridType(cnt, typed));
        EXPECT_EQ(why.empty(), UiGridSetCurrentCell(cnt, 1, col == 1 ? 2 : 1));
      });
      if (!stored) {
        EXPECT_NE(driver_.TipAt(ESF_CTRL_GRID), nullptr);
        EXPECT_EQ(StoredXmlOf(element), before);
        continue;
      }
      ASSERT_TRUE(why.empty()) << why;
      std::string shown;
      View(element, [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
        shown = grid(dlg, h)->GetGrid()->GetValueRowCol(1, col).GetString();
      });
      EXPECT_EQ(shown, typed);
    }
}

// Every amount of a part's grids cleared: the part keeps its required elements without amounts (the approval
// refuses it and says why), and confirmed again untouched it stays as it is; no zero nobody typed is stored.
TEST_P(GridSweep, AClearedTablePartStaysAsItIs) {
  const int32_t index = GetParam();
  std::vector<const XmlDef*> tables;
  for (const XmlDef& d : GetElementType(index)->Root())
    if (HoldsGrid(d)) tables.push_back(&d);
  ASSERT_FALSE(tables.empty());
  const LONG element = ImportOwnFiling(index);
  ASSERT_GT(element, 0);
  const std::wstring filed = StoredXmlOf(element);
  EXPECT_TRUE(Confirm(element, [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
    for (const XmlDef* table : tables) {
      auto* page = dynamic_cast<CSprawozdanieFinElementGridPage*>(ShowPage(dlg, h, table->m_nPageId));
      ASSERT_NE(page, nullptr);
      CEsfRecordsetEditGrid& g = *page->GetGrid();
      for (ROWCOL r = 1; r <= g.GetRowCount(); ++r)
        for (ROWCOL c = 1; c <= g.GetColCount(); ++c) {
          const auto kind = g.GetCellKind(c, r);
          if (!kind.editable || (kind.vt != VT_CY && kind.vt != VT_I8)) continue;
          ASSERT_TRUE(UiGridSetCurrentCell(page->GetContainer().m_hWnd, r, c));
          g.ClearCurrentValue();
        }
    }
  }));
  const std::wstring cleared = StoredXmlOf(element);
  EXPECT_NE(cleared, filed);
  for (const wchar_t* zero : {L">0<", L">0.00<"}) EXPECT_EQ(cleared.find(zero), std::wstring::npos) << zero;
  EXPECT_TRUE(Confirm(element, [](CSprawozdanieFinElementDlg&, HWND) {}));
  EXPECT_EQ(StoredXmlOf(element), cleared);
}

std::string SweepName(const ::testing::TestParamInfo<int32_t>& info) { return "Type" + std::to_string(info.param); }

INSTANTIATE_TEST_SUITE_P(All, WindowSweep, ::testing::ValuesIn(OfferedTypes()), SweepName);
INSTANTIATE_TEST_SUITE_P(All, GridSweep, ::testing::ValuesIn(TypesWith(HoldsGrid)), SweepName);
INSTANTIATE_TEST_SUITE_P(All, ListSweep, ::testing::ValuesIn(TypesWith(HoldsUserList)), SweepName);

}  // namespace
}  // namespace edit_test
