// Grid fields: the grid over the definition's recordset under its configuration key, boolean columns,
// extra context-menu entries routed to the object's events, the requery and the editable grid's commit.
#include <gtest/gtest.h>

#include "framework/extensions/factory_grid_dlg.h"
#include "platform/grid/gxui.h"
#include "tests/framework/extensions/fo_fixture.h"

namespace fo_test {
namespace {

// Runs grid fields in a real property dialog over a small recordset built in memory. The fake
// field hands that recordset and a grid name to the dialog, and Run opens the dialog, finds the
// grid and passes it to the test's function. The tests then send messages to the grid and read the
// results from the shared log or from the recordset itself.
class FakeGridField : public FakeField, public IFactoryObjectFieldGrid {
 public:
  FakeGridField(Log* log, CFactoryObjectDefinition* definition, LONG kind, _RecordsetPtr rs)
      : FakeField(log, definition, kind, L"Lista"), rs_(std::move(rs)) {}
  _RecordsetPtr GetRecordset() override { return rs_; }
  std::wstring GetGridName() override { return L"Pozycje"; }
  bool HasSummaryRow() override { return false; }
  // Forwards to the fake field, which writes the "requery Lista" entry that the first test looks
  // for.
  HRESULT Requery(IFactoryObjectData* data) override { return FakeField::Requery(data); }

 private:
  _RecordsetPtr rs_;
};

class GridFields : public FoFixture {
 protected:
  GridFields() {
    rs.CreateInstance(CLSID_AdoRecordset);
    // The fields are appended before Open, as ADO requires for a recordset built without a source.
    rs->GetFields()->Append(L"nazwa", adVarWChar, 40, adFldIsNullable);
    rs->GetFields()->Append(L"aktywny", adBoolean, 2, adFldIsNullable);
    rs->Open(vtMissing, vtMissing, adOpenStatic, adLockBatchOptimistic, adCmdUnspecified);
    rs->AddNew();
    // Only the name is set; the boolean stays null, which its nullable flag allows.
    rs->PutCollect(_variant_t(L"nazwa"), _variant_t(L"a"));
    rs->Update();
  }
  // Everything the test checks happens inside DoModal: the queued action calls fn while the dialog
  // is open, and Cancel closes it afterwards.
  template <class Dlg>
  void Run(LONG kind, const std::function<void(Dlg&)>& fn) {
    FakeFoObject obj(&connected, &log);
    CFactoryObjectDefinition& def = obj.AddDefinition();
    auto field = std::make_shared<FakeGridField>(&log, &def, kind, rs);
    AddPage(def, L"Lista").Fields.push_back(field);
    dlg_test::TestPropertyDlg dlg(&obj, res.Handle());
    driver.OnDialog(610)
        .Do([&](HWND) {
          // The two indexes count differently: the definition's page is tab 3 of the dialog but
          // entry 0 of the factory's own list.
          dlg.GetTab().SetActivePage(3);
          auto* page = dynamic_cast<CFactoryObjectPageBase*>(dlg.GetFactoryPageList()->GetPage(0));
          // The cast also checks the kind: if it led to another dialog class, the result is null
          // and fn is not called.
          auto* grid = dynamic_cast<Dlg*>(page->GetFieldDialogs()[0].get());
          ASSERT_NE(grid, nullptr);
          fn(*grid);
        })
        .Cancel();
    dlg.DoModal();
  }
  _RecordsetPtr rs;
};

TEST_F(GridFields, TheListShowsTheDefinitionsRecordsetUnderItsKey) {
  Run<CFactoryObjectFieldGridDlg>(FO_GRID, [&](CFactoryObjectFieldGridDlg& grid) {
    auto& cnt = grid.GetContainer();
    EXPECT_EQ(std::string(cnt.GetGridDbId().GetString()), "FO.Grid.KH.Pozycje");
    EXPECT_EQ(GetDlgCtrlID(cnt.m_hWnd), FO_IDC_VALUE);
    EXPECT_EQ(cnt.GetRS(), static_cast<_Recordset*>(rs));
    const CCustColCfg& flag = cnt.GetGridCfg().columns.at(1);
    EXPECT_TRUE(flag.flags & PCI_CHECK);
    EXPECT_EQ(flag.valueList, dorn_lpszStatusBoolNieTak);
    // Drops what opening the dialog logged, so that only the requery is compared.
    log.clear();
    SendMessage(grid.m_hWnd, FO_WM_REQUERY, 0, 0);
    EXPECT_EQ(log, (Log{"requery Lista"}));
  });
}

// Command 32679 + n stands for the entry n places from the last one.
TEST_F(GridFields, ContextMenuCommandsReachTheEventsWithTheirEntry) {
  Run<CFactoryObjectFieldGridDlg>(FO_GRID, [&](CFactoryObjectFieldGridDlg& grid) {
    for (const char* text : {"Pierwsza", "Druga", "Trzecia"}) grid.GetContainer().AddContextMenuEntry(text, 0);
    log.clear();
    // With three entries, offset 0 is the last one, "Trzecia", and offset 2 the first, "Pierwsza".
    // Offset 3 is past the entries and must log nothing.
    for (UINT id : {FO_ID_CONTEXT_FIRST, FO_ID_CONTEXT_FIRST + 2, FO_ID_CONTEXT_FIRST + 3})
      SendMessage(grid.m_hWnd, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    EXPECT_EQ(log, (Log{"menu Lista Trzecia", "menu Lista Pierwsza"}));
  });
}

TEST_F(GridFields, TheEditableGridCommitsAPendingEditOnSave) {
  Run<CFactoryObjectFieldEditGridDlg>(FO_EDIT_GRID, [&](CFactoryObjectFieldEditGridDlg& grid) {
    HWND cnt = grid.GetContainer().m_hWnd;
    CGXGridCore* core = UiGridOf(cnt);
    ASSERT_NE(core, nullptr);
    // The header rows come first, so one row past them is the only record.
    ASSERT_TRUE(UiGridSetCurrentCell(cnt, core->GetHeaderRows() + 1, 1));
    ASSERT_TRUE(UiGridType(cnt, "b"));
    // Typing alone leaves the edit pending. SaveValue is called directly because the dialog ends
    // with Cancel.
    grid.SaveValue();
    // Returns to the record first, so the check does not depend on where the grid left the cursor.
    rs->MoveFirst();
    EXPECT_EQ(std::wstring(_bstr_t(rs->GetCollect(_variant_t(L"nazwa")))), L"b");
  });
}

}  // namespace
}  // namespace fo_test
