// Subtype grids in the object dialog: positions added, changed and deleted through their own dialogs
// with the script hooks around each step, refusals, cancels, read-only fields, and the column set.
#include <gtest/gtest.h>

#include <typeinfo>

#include "framework/factory/factory_definitions.h"
#include "framework/factory/factory_grid_dlg.h"
#include "framework/factory/zqa_position.h"
#include "host/automation/automation_typelib.h"
#include "host/data/host_database.h"
#include "host/data/record_lookups.h"
#include "platform/grid/gxui.h"
#include "tests/dispatch_call.h"
#include "tests/framework/factory/fo_fixture.h"

namespace fo_test {
namespace {

// The dynamic type of what p points to, read apart from the call that made p.
template <class T>
const std::type_info& DynamicType(const T* p) {
  return typeid(*p);
}

// With extra, the position has a field of its own that the grid's recordset lacks; with cells, the rows
// also carry a date, a pick-list id and a check box.
_RecordsetPtr PositionsRecordset(bool extra = false, bool cells = false) {
  _RecordsetPtr rs;
  EXPECT_EQ(S_OK, rs.CreateInstance(CLSID_AdoRecordset));
  if (extra) rs->GetFields()->Append(L"wlasne", adInteger, 4, adFldIsNullable);
  rs->GetFields()->Append(L"id", adInteger, 4, adFldIsNullable);
  rs->GetFields()->Append(L"opis", adVarWChar, 40, adFldIsNullable);
  rs->GetFields()->Append(L"kwota", adCurrency, 8, adFldIsNullable);
  if (cells) {
    rs->GetFields()->Append(L"data", adDate, -1, adFldIsNullable);
    rs->GetFields()->Append(L"rodzaj", adInteger, 4, adFldIsNullable);
    rs->GetFields()->Append(L"aktywny", adBoolean, 2, adFldIsNullable);
  }
  rs->Open(vtMissing, vtMissing, adOpenStatic, adLockBatchOptimistic, adCmdUnspecified);
  return rs;
}

void AddPositionRow(_Recordset* rs, LONG id, const wchar_t* text) {
  rs->AddNew();
  rs->PutCollect(_variant_t(L"id"), _variant_t(id));
  rs->PutCollect(_variant_t(L"opis"), _variant_t(text));
  rs->Update();
}

// The switch of a position, recorded, and its owner.
class PositionData : public FakeEvents {
 public:
  explicit PositionData(Log* log) : FakeEvents(log), log_(log) {}
  [[nodiscard]] HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid != IID_IFactoryObjectData) return FakeEvents::QueryInterface(riid, ppv);
    *ppv = static_cast<IFactoryObjectData*>(this);
    return S_OK;
  }
  [[nodiscard]] HRESULT SetStandalone(VARIANT_BOOL on) override {
    standalone = on;
    return S_OK;
  }
  [[nodiscard]] HRESULT GetOwner(IUnknown** out) override {
    *out = owner;
    if (owner) owner->AddRef();
    return S_OK;
  }
  [[nodiscard]] HRESULT SetChangeMode(LONG mode) override {
    log_->push_back("change mode " + std::to_string(mode));
    return S_OK;
  }
  VARIANT_BOOL standalone = VARIANT_TRUE;
  IFactoryObjectData* owner = nullptr;

 private:
  Log* log_;
};

inline VKT_RECORDSET_DESC kPositionSets[] = {
    {0, VKT_SET_MAIN, 0, L"Pozycja", L"fo_Pozycja", L"id", L"", L"*", L"", 0, 0},
};

// A position item: its values are its one row; its dialog writes "po edycji" and answers as told.
class FakePosition : public CComVktObject {
 public:
  FakePosition(Log* log, LONG id, const wchar_t* text, bool extra = false, bool cells = false) : data(log), log_(log) {
    EXPECT_EQ(S_OK, SetDescriptors(kPositionSets, 1));
    _RecordsetPtr rs = PositionsRecordset(extra, cells);
    AddPositionRow(rs, id, text);
    EXPECT_EQ(S_OK, PutRecordset(0, rs));
  }
  [[nodiscard]] HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IFactoryObjectData) {
      *ppv = static_cast<IFactoryObjectData*>(&data);
      return S_OK;
    }
    return QueryFrameworkInterface(riid, ppv);
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  CLSID GetCLSID() override { return dlg_test::kObjClsid; }
  [[nodiscard]] HRESULT EditInDialog(IVktWnd*, IUnknown*) override {
    log_->push_back(std::string("dialog") + (data.standalone == VARIANT_FALSE ? " (not standalone)" : ""));
    if (dialogResult == S_OK) GetRecordset(0)->PutCollect(_variant_t(L"opis"), _variant_t(L"po edycji"));
    return dialogResult;
  }
  PositionData data;
  HRESULT dialogResult = S_OK;
  ULONG refs = 1;

 private:
  Log* log_;
};

class FakePositions : public IFactoryObjectSubtypes, public IFactoryObjectPositions {
 public:
  explicit FakePositions(Log* log) : log_(log) {}
  [[nodiscard]] HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IFactoryObjectSubtypes) {
      *ppv = static_cast<IFactoryObjectSubtypes*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  [[nodiscard]] HRESULT ReservedSt0() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedSt1() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedSt2() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT GetPositions(LONG subtypeId, IFactoryObjectPositions** out) override {
    log_->push_back("positions of " + std::to_string(subtypeId));
    *out = this;
    return S_OK;
  }
  [[nodiscard]] HRESULT ReservedPs0() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedPs1() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedPs2() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT GetPosition(LONG id, IUnknown** out) override {
    for (auto& p : items)
      if (long(p->GetRecordset(0)->GetCollect(_variant_t(L"id"))) == id) {
        *out = static_cast<IVktItem*>(p.get());
        (*out)->AddRef();
        return S_OK;
      }
    return E_INVALIDARG;
  }
  [[nodiscard]] HRESULT AddPosition(IUnknown*) override {
    log_->push_back("add position");
    return S_OK;
  }
  [[nodiscard]] HRESULT NewPosition(IUnknown** out) override {
    *out = static_cast<IVktItem*>(fresh.get());
    (*out)->AddRef();
    return S_OK;
  }
  [[nodiscard]] HRESULT AttachRecordset(IUnknown*) override { return S_OK; }

  std::vector<std::unique_ptr<FakePosition>> items;
  std::unique_ptr<FakePosition> fresh;

 private:
  Log* log_;
};

class FakeSubtypeField : public FakeField, public IFactoryObjectFieldGrid {
 public:
  FakeSubtypeField(Log* log, CFactoryObjectDefinition* definition, LONG kind, CFactoryObjectDefinition* subtype,
                   _RecordsetPtr rs)
      : FakeField(log, definition, kind, L"Pozycje"), subtype_(subtype), rs_(std::move(rs)) {}
  _RecordsetPtr GetRecordset() override { return rs_; }
  CFactoryObjectDefinition* GetSubtypeDefinition() override { return subtype_; }
  std::wstring GetGridName() override { return L"Pozycje"; }
  bool HasSummaryRow() override { return summary; }
  [[nodiscard]] HRESULT Requery(IFactoryObjectData* data) override {
    const HRESULT hr = FakeField::Requery(data);
    return FAILED(requeryResult) ? requeryResult : hr;
  }
  void CustomizeGridConfig(CMapCustGridCfg*) override {}

  bool summary = false;
  HRESULT requeryResult = S_OK;

 private:
  CFactoryObjectDefinition* subtype_;
  _RecordsetPtr rs_;
};

// An object owning two positions of subtype 9, shown by a subtype grid field on its one page.
class SubtypeGrids : public FoFixture {
 protected:
  explicit SubtypeGrids(bool cells = false) : obj(&connected, &log), positions(&log) {
    subtype.SubtypeId = 9;
    CFactoryObjectTabPage& fields = AddPage(subtype, L"Pozycja");
    AddField(subtype, fields, &log, FO_TEXT, L"Opis", L"opis");
    AddField(subtype, fields, &log, FO_AMOUNT, L"Kwota", L"kwota");
    if (cells) {
      AddField(subtype, fields, &log, FO_DATE, L"Data", L"data");
      AddField(subtype, fields, &log, FO_SELECT, L"Rodzaj", L"rodzaj")->sql =
          L"SELECT r_Id, r_Nazwa FROM sl_Rodzaj WHERE {filtr}";
      AddField(subtype, fields, &log, FO_CHECK, L"Aktywny", L"aktywny");
    }
    rs = PositionsRecordset(false, cells);
    AddPositionRow(rs, 1, L"pierwsza");
    AddPositionRow(rs, 2, L"druga");
    positions.items.push_back(std::make_unique<FakePosition>(&log, 1, L"pierwsza"));
    positions.items.push_back(std::make_unique<FakePosition>(&log, 2, L"druga"));
    positions.fresh = std::make_unique<FakePosition>(&log, 3, L"nowa");
    CFactoryObjectDefinition& def = obj.AddDefinition();
    field = std::make_shared<FakeSubtypeField>(&log, &def, FO_SUBTYPE_GRID, &subtype, rs);
    AddPage(def, L"Pozycje").Fields.push_back(field);
    def.AllFields.push_back(field);
    def.SubtypeGridFields.push_back(field);
    obj.subtypes = &positions;
  }

  // Runs the dialog on the object with the subtype grid's page in front.
  void RunOnGrid(const std::function<void(CFactoryObjectFieldSubtypeGridDlg&)>& fn, BOOL readOnly = FALSE) {
    dlg_test::TestPropertyDlg dlg(&obj, res.Handle());
    dlg.SetReadOnly(readOnly);
    driver.OnDialog(610)
        .Do([&](HWND) {
          dlg.GetTab().SetActivePage(3);
          auto* page = dynamic_cast<CFactoryObjectPageBase*>(dlg.GetFactoryPageList()->GetPage(0));
          ASSERT_EQ(page->GetFieldDialogs().size(), 1u);
          auto* grid = dynamic_cast<CFactoryObjectFieldSubtypeGridDlg*>(page->GetFieldDialogs()[0].get());
          ASSERT_NE(grid, nullptr);
          log.clear();
          fn(*grid);
        })
        .Cancel();
    dlg.DoModal();
    EXPECT_TRUE(driver.errors.empty()) << (driver.errors.empty() ? "" : driver.errors.front());
  }
  static std::wstring Opis(_Recordset* rs) { return std::wstring(_bstr_t(rs->GetCollect(_variant_t(L"opis")))); }

  struct OwnerWithSubtypes : FakeFoObject {
    using FakeFoObject::FakeFoObject;
    [[nodiscard]] HRESULT QueryInterface(REFIID riid, void** ppv) override {
      if (riid == IID_IFactoryObjectSubtypes && subtypes) return subtypes->QueryInterface(riid, ppv);
      return FakeFoObject::QueryInterface(riid, ppv);
    }
    FakePositions* subtypes = nullptr;
  };

  // Runs the dialog with the editable subtype grid in place of the list.
  void RunOnEditGrid(const std::function<void(CFactoryObjectFieldSubtypeEditGridDlg&, HWND grid)>& fn,
                     BOOL readOnly = FALSE) {
    auto edit = std::make_shared<FakeSubtypeField>(&log, field->GetDefinition(), FO_SUBTYPE_EDIT_GRID, &subtype, rs);
    edit->summary = field->summary;
    field->GetDefinition()->TabPages[0]->Fields[0] = edit;
    dlg_test::TestPropertyDlg dlg(&obj, res.Handle());
    dlg.SetReadOnly(readOnly);
    driver.OnDialog(610)
        .Do([&](HWND) {
          dlg.GetTab().SetActivePage(3);
          auto* page = dynamic_cast<CFactoryObjectPageBase*>(dlg.GetFactoryPageList()->GetPage(0));
          auto* grid = dynamic_cast<CFactoryObjectFieldSubtypeEditGridDlg*>(page->GetFieldDialogs()[0].get());
          ASSERT_NE(grid, nullptr);
          fn(*grid, grid->GetSubtypeGrid().m_hWnd);
        })
        .Cancel();
    dlg.DoModal();
  }

  OwnerWithSubtypes obj;
  FakePositions positions;
  CFactoryObjectDefinition subtype;
  _RecordsetPtr rs;
  std::shared_ptr<FakeSubtypeField> field;
};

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

namespace fo_test {
namespace {

// The automation object of a position, over the first position of the fixture.
class PositionObject : public SubtypeGrids {
 protected:
  PositionObject() : owner(&log) {
    subtype.Code = L"POZ";
    subtype.Title = L"Pozycje zamówienia";
    subtype.KeyColumn = L"id";
    position().data.owner = &owner;
    object = CZQAObiektDefiniowalnyPozycjaPreview::Create(static_cast<IVktItem*>(&position()), field.get());
    log.clear();
  }
  FakePosition& position() { return *positions.items[0]; }
  CZQAObiektDefiniowalnyPozycja& impl() { return *static_cast<CZQAObiektDefiniowalnyPozycja*>(object.p); }
  _variant_t Value(const wchar_t* name) {
    _variant_t out;
    EXPECT_EQ(object->GetValue(_variant_t(name), &out), S_OK);
    return out;
  }

  PositionData owner;
  CComPtr<ZQA::ObiektDefiniowalnyPozycja> object;
};

TEST_F(PositionObject, ReadsTheSubtypeAndTheRowId) {
  LONG id = 0;
  EXPECT_EQ(object->get_SubtypeId(&id), S_OK);
  EXPECT_EQ(id, 9);
  CComBSTR code, title;
  EXPECT_EQ(object->get_SubtypeCode(&code), S_OK);
  EXPECT_EQ(object->get_SubtypeTitle(&title), S_OK);
  EXPECT_EQ(std::wstring(code), L"POZ");
  EXPECT_EQ(std::wstring(title), L"Pozycje zamówienia");
  EXPECT_EQ(object->get_RowId(&id), S_OK);
  EXPECT_EQ(id, 1);
  // A key that is not a 32-bit integer gives 0.
  _variant_t null;
  null.vt = VT_NULL;
  position().GetRecordset(0)->PutCollect(_variant_t(L"id"), null);
  EXPECT_EQ(object->get_RowId(&id), S_OK);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(object->Reserved23(), S_FALSE);
  CComPtr<ZQE::IObject> base;
  EXPECT_EQ(object->QueryInterface(__uuidof(ZQE::IObject), reinterpret_cast<void**>(&base)), S_OK);
}

TEST_F(PositionObject, FieldsAreFoundByTheirExactName) {
  EXPECT_EQ(std::wstring(_bstr_t(Value(L"Opis"))), L"pierwsza");
  _variant_t out;
  EXPECT_EQ(object->GetValue(_variant_t(L"opis"), &out), HRESULT(0x80041771));
  EXPECT_EQ(object->SetValue(_variant_t(L"OPIS"), _variant_t(L"x")), HRESULT(0x80041771));
  EXPECT_EQ(Opis(position().GetRecordset(0)), L"pierwsza");
}

TEST_F(PositionObject, AWrittenValueIsBroadcastAndRequeriesTheGrid) {
  struct Case {
    const char* name;
    bool changeMode;
    Log expected;
  } cases[] = {
      {"plain", false, {"changed Kwota <- Opis", "begin change", "object changed Opis", "requery Pozycje"}},
      {"in change mode",
       true,
       {"change mode 0", "changed Kwota <- Opis", "begin change", "object changed Opis", "requery Pozycje",
        "change mode 1"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    impl().m_bChangeMode = c.changeMode;
    EXPECT_EQ(object->SetValue(_variant_t(L"Opis"), _variant_t(L"zmieniona")), S_OK);
    EXPECT_EQ(log, c.expected);
    EXPECT_EQ(Opis(position().GetRecordset(0)), L"zmieniona");
  }
}

TEST_F(PositionObject, AValueOfAPositionWithoutOwnerStaysUnannounced) {
  position().data.owner = nullptr;
  EXPECT_EQ(object->SetValue(_variant_t(L"Opis"), _variant_t(L"sama")), E_FAIL);
  EXPECT_EQ(Opis(position().GetRecordset(0)), L"sama");
  EXPECT_TRUE(log.empty());
}

// A script's value is read as the position's window reads a typed one, by the column's type: what it takes is
// stored as it is, what it refuses leaves the position as it was and says why, as the window would.
TEST_F(PositionObject, AScriptsValueIsReadAsTheWindowReadsATypedOne) {
  AddField(subtype, *subtype.TabPages[0], &log, FO_DATE, L"Data", L"data");
  FakePosition dated(&log, 1, L"pierwsza", false, true);
  dated.data.owner = &owner;
  CComPtr<ZQA::ObiektDefiniowalnyPozycja> script =
      CZQAObiektDefiniowalnyPozycjaPreview::Create(static_cast<IVktItem*>(&dated), field.get());
  const auto amount = [](long long tenThousandths) {
    CY cy{};
    cy.int64 = tenThousandths;
    return _variant_t(cy);
  };
  _variant_t null;
  null.vt = VT_NULL;
  const _variant_t refused;
  const struct {
    const wchar_t* field;
    const wchar_t* column;
    _variant_t given;
    _variant_t stored;  // VT_EMPTY: refused, with the reason
    const char* why;
  } cases[] = {
      {L"Kwota", L"kwota", _variant_t(L"1 200,50"), amount(12005000), ""},
      {L"Kwota", L"kwota", _variant_t(1200.5), amount(12005000), ""},
      {L"Kwota", L"kwota", _variant_t(0.1 + 0.2), amount(3000), ""},
      {L"Kwota", L"kwota", null, null, ""},
      {L"Kwota", L"kwota", _variant_t(0.00001), refused, "Kwota: Kwota może mieć najwyżej 4 miejsca po przecinku."},
      {L"Kwota", L"kwota", _variant_t(L"abc"), refused, "Kwota: Wpisz kwotę"},
      {L"Kwota", L"kwota", _variant_t(1e20), refused, "Kwota: Kwota może mieć najwyżej 15 cyfr"},
      {L"Data", L"data", _variant_t(1.5), refused, "Data: Niepoprawna data."},
      {L"Data", L"data", _variant_t(L"2025-02-30"), refused, "Data: Nie ma takiego dnia: 2025-02-30."},
      {L"Opis", L"opis", _variant_t(std::wstring(41, L'x').c_str()), refused,
       "Opis: Tekst może mieć najwyżej 40 znaków, a ma 41."},
      {L"Opis", L"opis", _variant_t(L" z odstępem "), _variant_t(L" z odstępem "), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(_com_util::ToUtf8(c.field) + " " + c.why);
    const _variant_t before = dated.GetRecordset(0)->GetCollect(_variant_t(c.column));
    const HRESULT hr = script->SetValue(_variant_t(c.field), c.given);
    const _variant_t after = dated.GetRecordset(0)->GetCollect(_variant_t(c.column));
    if (c.stored.vt == VT_EMPTY) {
      EXPECT_EQ(hr, DISP_E_TYPEMISMATCH);
      EXPECT_TRUE(after == before);
      CGetErrorInfo info(hr, script, __uuidof(ZQA::ObiektDefiniowalnyPozycja));
      EXPECT_EQ(info.Description().str().rfind(c.why, 0), 0u) << info.Description().str();
    } else {
      EXPECT_EQ(hr, S_OK);
      EXPECT_TRUE(after == c.stored);
    }
  }
}

// A controller that knows only IDispatch reads and writes the position by name.
TEST_F(PositionObject, AControllerCallsItByName) {
  using esf_test::CallByName;
  const WORD get = DISPATCH_PROPERTYGET, call = DISPATCH_METHOD;
  RegistryUseMemory();
  ASSERT_EQ(esf::host::RegisterAutomationTypeLib(), S_OK);
  CComQIPtr<IDispatch> dispatch(object.p);
  ASSERT_TRUE(dispatch);

  EXPECT_EQ(CallByName(dispatch, L"SubtypeId", get).value.lVal, 9);
  EXPECT_EQ(std::wstring(CallByName(dispatch, L"subtypecode", get).value.bstrVal), L"POZ");
  EXPECT_EQ(CallByName(dispatch, L"RowId", get).value.lVal, 1);
  auto opis = CallByName(dispatch, L"GetValue", call, {_variant_t(L"Opis")});
  ASSERT_EQ(opis.value.vt, VT_BSTR);
  EXPECT_EQ(std::wstring(opis.value.bstrVal), L"pierwsza");
  impl().m_bChangeMode = false;
  EXPECT_EQ(CallByName(dispatch, L"SetValue", call, {_variant_t(L"Opis"), _variant_t(L"zmieniona")}).hr, S_OK);
  EXPECT_EQ(Opis(position().GetRecordset(0)), L"zmieniona");
  EXPECT_EQ(log, (Log{"changed Kwota <- Opis", "begin change", "object changed Opis", "requery Pozycje"}));

  // A field name in another case is the object's own refusal; a missing value is the caller's fault.
  auto unknown = CallByName(dispatch, L"SetValue", call, {_variant_t(L"OPIS"), _variant_t(L"x")});
  EXPECT_EQ(unknown.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(unknown.scode, HRESULT(0x80041771));
  EXPECT_EQ(CallByName(dispatch, L"SetValue", call, {_variant_t(L"Opis")}).hr, DISP_E_BADPARAMCOUNT);
  auto wrongType = CallByName(dispatch, L"RowProperty", get, {_variant_t(L"pierwsza")});
  EXPECT_EQ(wrongType.hr, DISP_E_TYPEMISMATCH);
  EXPECT_EQ(wrongType.argErr, 0u);
  EXPECT_EQ(Opis(position().GetRecordset(0)), L"zmieniona");
  // The indexed property reaches the position in both directions (it has no row context here).
  EXPECT_EQ(CallByName(dispatch, L"RowProperty", get, {_variant_t(1L)}).scode, E_POINTER);
  EXPECT_EQ(CallByName(dispatch, L"RowProperty", DISPATCH_PROPERTYPUT, {_variant_t(1L), _variant_t(L"x")}).scode,
            E_POINTER);
  RegistryUseMemory();
}

TEST_F(PositionObject, WithoutARowTheRowCallsAnswerFalse) {
  CComPtr<ZQA::ObiektDefiniowalnyPozycja> bare = CZQAObiektDefiniowalnyPozycjaPreview::Create(nullptr, field.get());
  _variant_t value;
  EXPECT_EQ(bare->get_RowProperty(1, &value), S_FALSE);
  EXPECT_EQ(bare->put_RowProperty(1, value), S_FALSE);
  EXPECT_EQ(bare->Edit(), S_FALSE);
  // A position without the row context cannot forward them.
  EXPECT_EQ(object->get_RowProperty(1, &value), E_POINTER);
  LONG parent = 0;
  EXPECT_EQ(object->get_ParentId(&parent), E_POINTER);
}

}  // namespace
}  // namespace fo_test
