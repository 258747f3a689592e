// The subtype grid of the object dialog over two positions of a fake subtype: each position's item with its
// own dialog and data, the subtype's positions, the grid's field, and the fixture that runs the object's
// dialog with the grid's page in front.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "framework/factory/factory_grid_dlg.h"
#include "tests/framework/factory/fo_fixture.h"

namespace fo_test {

// With extra, the position has a field of its own that the grid's recordset lacks; with cells, the rows
// also carry a date, a pick-list id and a check box.
inline _RecordsetPtr PositionsRecordset(bool extra = false, bool cells = false) {
  _RecordsetPtr rs;
  EXPECT_EQ(S_OK, rs.CreateInstance(CLSID_AdoRecordset));
  // Appended ahead of the rest, so with extra each later column sits one place higher: id moves
  // from 0 to 1. Code that copies between a position and the grid's row has to pair columns by
  // name.
  if (extra) rs->GetFields()->Append(L"wlasne", adInteger, 4, adFldIsNullable);
  rs->GetFields()->Append(L"id", adInteger, 4, adFldIsNullable);
  rs->GetFields()->Append(L"opis", adVarWChar, 40, adFldIsNullable);
  rs->GetFields()->Append(L"kwota", adCurrency, 8, adFldIsNullable);
  if (cells) {
    rs->GetFields()->Append(L"data", adDate, -1, adFldIsNullable);
    rs->GetFields()->Append(L"rodzaj", adInteger, 4, adFldIsNullable);
    rs->GetFields()->Append(L"aktywny", adBoolean, 2, adFldIsNullable);
  }
  // Columns can be appended only while the recordset is closed, so Open comes last; with neither
  // source nor connection it gives an empty recordset in memory.
  rs->Open(vtMissing, vtMissing, adOpenStatic, adLockBatchOptimistic, adCmdUnspecified);
  return rs;
}

// Sets id and opis alone; the other columns of the row stay null, which lets tests recognize a
// cell that was never stored by VT_NULL.
inline void AddPositionRow(_Recordset* rs, LONG id, const wchar_t* text) {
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
  // The caller gets a counted reference to release; without an owner the call still succeeds and
  // hands out null.
  [[nodiscard]] HRESULT GetOwner(IUnknown** out) override {
    *out = owner;
    if (owner) owner->AddRef();
    return S_OK;
  }
  [[nodiscard]] HRESULT SetChangeMode(LONG mode) override {
    log_->push_back("change mode " + std::to_string(mode));
    return S_OK;
  }
  // True from the start, so "(not standalone)" in the log of EditInDialog proves that
  // SetStandalone was called with VARIANT_FALSE.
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
  // Each position has a recordset of its own, apart from the grid's: a change in one shows in the
  // other only when the code under test carries it over.
  FakePosition(Log* log, LONG id, const wchar_t* text, bool extra = false, bool cells = false) : data(log), log_(log) {
    EXPECT_EQ(S_OK, SetDescriptors(kPositionSets, 1));
    _RecordsetPtr rs = PositionsRecordset(extra, cells);
    AddPositionRow(rs, id, text);
    EXPECT_EQ(S_OK, PutRecordset(0, rs));
  }
  [[nodiscard]] HRESULT QueryInterface(REFIID riid, void** ppv) override {
    // Answered by the member data, not by the position itself, so calls such as SetChangeMode end
    // up in the recorded switch.
    if (riid == IID_IFactoryObjectData) {
      *ppv = static_cast<IFactoryObjectData*>(&data);
      return S_OK;
    }
    return QueryFrameworkInterface(riid, ppv);
  }
  ULONG AddRef() override { return ++refs; }
  // Counts but never deletes, as a unique_ptr owns the item. The count starts at 1, so a caller
  // that releases what GetPosition gave it brings 2 back to 1.
  ULONG Release() override { return --refs; }
  CLSID GetCLSID() override { return dlg_test::kObjClsid; }
  [[nodiscard]] HRESULT EditInDialog(IVktWnd*, IUnknown*) override {
    log_->push_back(std::string("dialog") + (data.standalone == VARIANT_FALSE ? " (not standalone)" : ""));
    // Only S_OK writes the new text; any other dialogResult leaves the record as it was, though
    // the call is logged either way.
    if (dialogResult == S_OK) GetRecordset(0)->PutCollect(_variant_t(L"opis"), _variant_t(L"po edycji"));
    return dialogResult;
  }
  PositionData data;
  HRESULT dialogResult = S_OK;
  ULONG refs = 1;

 private:
  Log* log_;
};

// One object plays both roles: the owner's QueryInterface leads to it as IFactoryObjectSubtypes,
// and GetPositions then returns it again as IFactoryObjectPositions.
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
  // Fixed values, no counting: the object is a member of the fixture and lives as long as the
  // test.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  [[nodiscard]] HRESULT ReservedSt0() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedSt1() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedSt2() override { return E_NOTIMPL; }
  // The id is logged but selects nothing; every subtype gets these same positions.
  [[nodiscard]] HRESULT GetPositions(LONG subtypeId, IFactoryObjectPositions** out) override {
    log_->push_back("positions of " + std::to_string(subtypeId));
    *out = this;
    return S_OK;
  }
  [[nodiscard]] HRESULT ReservedPs0() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedPs1() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedPs2() override { return E_NOTIMPL; }
  // Looks the id up in each item's own record, so 2 finds the second item. The fresh position is
  // not searched: its id 3 gives E_INVALIDARG, with out untouched, unless a test moves it into
  // items.
  [[nodiscard]] HRESULT GetPosition(LONG id, IUnknown** out) override {
    for (auto& p : items)
      if (long(p->GetRecordset(0)->GetCollect(_variant_t(L"id"))) == id) {
        *out = static_cast<IVktItem*>(p.get());
        (*out)->AddRef();
        return S_OK;
      }
    return E_INVALIDARG;
  }
  // Only logs the call; items does not grow, so a new row is to be looked for in the grid's
  // recordset.
  [[nodiscard]] HRESULT AddPosition(IUnknown*) override {
    log_->push_back("add position");
    return S_OK;
  }
  // Hands out the same fresh item at each call, so fresh must be set beforehand.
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
  // The base requery runs first, so its effects are there even when a failure is forced. Only a
  // failing requeryResult replaces the base's answer; a success code such as S_FALSE is ignored.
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
    // Fields follow the order of the recordset's columns after id, so the field at index i is
    // shown in grid column i + 1: Rodzaj has index 3 and column 4.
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
    // Built without the cells flag: these records hold just id, opis and kwota even when the
    // grid's rows also have data, rodzaj and aktywny.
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
    // The script must be ready before DoModal, which returns only after the dialog closes; the
    // lambda runs while it is open, so its references to dlg and fn stay valid.
    driver.OnDialog(610)
        .Do([&](HWND) {
          dlg.GetTab().SetActivePage(3);
          auto* page = dynamic_cast<CFactoryObjectPageBase*>(dlg.GetFactoryPageList()->GetPage(0));
          // A failed ASSERT leaves only this lambda; the scripted Cancel still closes the dialog.
          ASSERT_EQ(page->GetFieldDialogs().size(), 1u);
          auto* grid = dynamic_cast<CFactoryObjectFieldSubtypeGridDlg*>(page->GetFieldDialogs()[0].get());
          ASSERT_NE(grid, nullptr);
          // Drops what opening the dialog logged, so fn sees only its own entries.
          log.clear();
          fn(*grid);
        })
        .Cancel();
    dlg.DoModal();
    EXPECT_TRUE(driver.errors.empty()) << (driver.errors.empty() ? "" : driver.errors.front());
  }
  // Reads the row the cursor is on, so move there first; opis must hold text, not null.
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
    // Works on the same recordset as the list field, so stored changes, and the cursor, carry over
    // to the test and to its next run.
    auto edit = std::make_shared<FakeSubtypeField>(&log, field->GetDefinition(), FO_SUBTYPE_EDIT_GRID, &subtype, rs);
    // Only summary is carried over; a requeryResult set on field does not reach the edit field.
    edit->summary = field->summary;
    // The swap outlasts the run, so a test that needs both variants calls RunOnGrid first;
    // AllFields and SubtypeGridFields keep the list field.
    field->GetDefinition()->TabPages[0]->Fields[0] = edit;
    dlg_test::TestPropertyDlg dlg(&obj, res.Handle());
    dlg.SetReadOnly(readOnly);
    driver.OnDialog(610)
        .Do([&](HWND) {
          dlg.GetTab().SetActivePage(3);
          auto* page = dynamic_cast<CFactoryObjectPageBase*>(dlg.GetFactoryPageList()->GetPage(0));
          auto* grid = dynamic_cast<CFactoryObjectFieldSubtypeEditGridDlg*>(page->GetFieldDialogs()[0].get());
          ASSERT_NE(grid, nullptr);
          // The log is not cleared here as in RunOnGrid, so fn clears it before checking entries.
          fn(*grid, grid->GetSubtypeGrid().m_hWnd);
        })
        .Cancel();
    // Unlike RunOnGrid, leaves driver.errors for the test to check.
    dlg.DoModal();
  }

  OwnerWithSubtypes obj;
  FakePositions positions;
  CFactoryObjectDefinition subtype;
  _RecordsetPtr rs;
  std::shared_ptr<FakeSubtypeField> field;
};

}  // namespace fo_test
