// The lookup-while-typing field dialogs on a test field over the pick-list table: the host classes
// and context value of each kind, the lookup window's SQL without a computed filter, a store the field
// refuses, a filter that cannot be computed, a field that cannot compute one, an id that is no record,
// and a field without its select interface.
#include <gtest/gtest.h>

#include "framework/factory/factory_trafnik_dlg.h"
#include "host/data/record_lookups.h"
#include "tests/framework/factory/fo_fixture.h"

namespace fo_test {
namespace {

// Builds lookup field dialogs and checks what they show, store and refuse. The first test asks
// CreateFieldDialog for each kind without opening a window. The others add one field to the shared
// page and then call Run, which opens the object dialog modally and hands the live field dialog
// and its edit box to the test's lambda. The lambda presses keys or picks rows, and the results
// are read from the edit box, from the driver's record of dialogs, tips and message boxes, and
// from the log shared by object and fields.
TEST(LookupFieldKinds, EachKindHasItsDialogAndContextValue) {
  CFactoryObjectDefinition def;
  const std::pair<LONG, _variant_t> kinds[] = {{FO_TRAFNIK_KH, _variant_t()},
                                               {FO_TRAFNIK_TW, _variant_t()},
                                               {FO_TRAFNIK_PK, _variant_t(4L)},
                                               {FO_TRAFNIK_PR, _variant_t(3L)},
                                               {FO_TRAFNIK_DOK, _variant_t(-1L)}};
  for (const auto& [kind, context] : kinds) {
    SCOPED_TRACE(kind);
    FakeField field(nullptr, &def, kind, L"Pole", L"rodzaj");
    auto dialog = std::dynamic_pointer_cast<CFactoryObjectFieldTrafnikDlgCore>(CreateFieldDialog(&field));
    ASSERT_NE(dialog, nullptr);
    // The variants are compared by type as well as value, so a kind without a context must give
    // VT_EMPTY and not a zero.
    EXPECT_EQ(dialog->GetContextValue(), context);
    EXPECT_EQ(dialog->GetValueType(), VT_I4);
  }
}

class LookupField : public FoFixture {
 protected:
  // Runs the object dialog with one contractor field over sl_Rodzaj, storing the id 2 (Detal).
  void Run(const std::function<void(CFactoryObjectFieldTrafnikDlgCore& field, HWND edit)>& fn) {
    // The id must be in the record before the dialog opens, since the tests expect its name,
    // Detal, as the starting text.
    obj.main->PutCollect(_variant_t(L"rodzaj"), _variant_t(2L));
    dlg_test::TestPropertyDlg dlg(&obj, res.Handle());
    // The handler is set up first because DoModal returns only after the dialog has closed; the
    // lambda runs while it is open.
    driver.OnDialog(610)
        .Do([&](HWND) {
          dlg.GetTab().SetActivePage(3);
          auto* page = dynamic_cast<CFactoryObjectPageBase*>(dlg.GetFactoryPageList()->GetPage(0));
          // A failed ASSERT leaves just this lambda: fn is skipped and the test is already marked
          // as failed.
          ASSERT_EQ(page->GetFieldDialogs().size(), 1u);
          auto* field = dynamic_cast<CFactoryObjectFieldTrafnikDlgCore*>(page->GetFieldDialogs()[0].get());
          ASSERT_NE(field, nullptr);
          fn(*field, GetDlgItem(field->m_hWnd, FO_IDC_VALUE));
        })
        .Cancel();
    dlg.DoModal();
  }

  // Members are initialised in declaration order: page is added to def, and def to obj, so these
  // three lines can't be swapped.
  FakeFoObject obj{&connected, &log};
  CFactoryObjectDefinition& def = obj.AddDefinition();
  CFactoryObjectTabPage& page = AddPage(def, L"Dane");
};

TEST_F(LookupField, WithoutAComputedFilterTheLookupListsEverythingAndTypingToo) {
  auto field = AddField(def, page, &log, FO_TRAFNIK_KH, L"Rodzaj", L"rodzaj");
  // The placeholder stands here twice to show that each occurrence is replaced; with no computed
  // filter it becomes 1 = 1, which leaves the SQL valid and lets all rows through.
  field->sql = L"SELECT r_Id, r_Nazwa FROM sl_Rodzaj WHERE {filtr} AND {filtr} ORDER BY r_Id";
  std::vector<std::string> listed;
  // The rows are copied while the lookup window is open, as its list can't be read afterwards.
  // Cancel leaves the field's value alone.
  driver.OnDialog(esf::host::HOST_LOOKUP_DIALOG)
      .Do([&](HWND h) { listed = UiItems(GetDlgItem(h, esf::host::HOST_LOOKUP_LIST)); })
      .Cancel();
  Run([&](CFactoryObjectFieldTrafnikDlgCore& dialog, HWND edit) {
    EXPECT_EQ(UiText(edit), "Detal");
    ASSERT_TRUE(UiPressKey(VK_F2, false, false, false, edit));
    EXPECT_EQ(dialog.GetSense().GetLookupExternalFilter(),
              "SELECT r_Id, r_Nazwa FROM sl_Rodzaj WHERE 1 = 1 AND 1 = 1 ORDER BY r_Id");
    EXPECT_EQ(listed, (std::vector<std::string>{"Hurt", "Detal", "O'Brien"}));
    // The lower-case letter finds only O'Brien: Hurt and Detal have no o, so the match ignores
    // case, and the apostrophe in the name does no harm.
    ASSERT_TRUE(UiSetText(edit, "o"));
    EXPECT_EQ(UiItems(dialog.GetSense().GetDropList()), (std::vector<std::string>{"O'Brien"}));
  });
}

TEST_F(LookupField, AStoreTheFieldRefusesIsShownAndTheStoredRecordComesBack) {
  auto field = AddField(def, page, &log, FO_TRAFNIK_KH, L"Rodzaj", L"rodzaj");
  field->sql = L"SELECT r_Id, r_Nazwa FROM sl_Rodzaj WHERE {filtr}";
  field->putResult = E_ACCESSDENIED;
  Run([&](CFactoryObjectFieldTrafnikDlgCore& dialog, HWND edit) {
    ASSERT_TRUE(UiSetText(edit, "hu"));
    // Typing "hu" leaves Hurt first in the drop list; its id 1 is the one the log shows in "put
    // Rodzaj 1".
    ASSERT_TRUE(UiSelectIndex(dialog.GetSense().GetDropList(), 0));
    ASSERT_FALSE(driver.tips.empty());
    EXPECT_EQ(driver.tips.back().title, "Rodzaj:");
    EXPECT_EQ(UiText(edit), "Detal");
    EXPECT_EQ(dialog.GetSense().GetID(), _variant_t(2L));
    EXPECT_NE(std::find(log.begin(), log.end(), "put Rodzaj 1"), log.end());
    // The store was tried but the step after it must not run, or others would be told of a change
    // that never took place.
    EXPECT_EQ(std::find(log.begin(), log.end(), "after Rodzaj"), log.end());
  });
}

// A filter that cannot be computed keeps the lookup window closed, and says why.
class UncomputableField : public FakeField {
 public:
  using FakeField::FakeField;
  void CalcFilter(IFactoryObjectData*, std::wstring&) override { _com_issue_error(E_INVALIDARG); }
};

TEST_F(LookupField, AFilterThatCannotBeComputedKeepsTheLookupClosed) {
  // Built by hand and not through AddField, because the page must hold the overriding type.
  auto field = std::make_shared<UncomputableField>(&log, &def, FO_TRAFNIK_KH, L"Rodzaj", L"rodzaj");
  field->sql = L"SELECT r_Id, r_Nazwa FROM sl_Rodzaj WHERE {filtr}";
  page.Fields.push_back(field);
  Run([&](CFactoryObjectFieldTrafnikDlgCore&, HWND edit) {
    ASSERT_TRUE(UiPressKey(VK_F2, false, false, false, edit));
    // The one dialog counted is the object dialog itself, so F2 opened no second window.
    EXPECT_EQ(driver.dialogs.size(), 1u);
    ASSERT_EQ(driver.messageBoxes.size(), 1u);
    EXPECT_EQ(driver.messageBoxes[0].caption, "Błąd");
    EXPECT_EQ(UiText(edit), "Detal");
  });
}

TEST_F(LookupField, AFieldThatCannotComputeItsFilterIsDisabledAndNeverOpensWithTheRawFilter) {
  auto field = std::make_shared<SelectOnlyField>(&def, FO_TRAFNIK_KH, L"BezFiltra", L"rodzaj");
  field->sql = L"SELECT r_Id, r_Nazwa FROM sl_Rodzaj WHERE {filtr}";
  page.Fields.push_back(field);
  // The list of faults may already hold entries, so growth is measured against this count.
  const size_t faults = FactoryFieldFaults().size();
  Run([&](CFactoryObjectFieldTrafnikDlgCore& dialog, HWND edit) {
    EXPECT_TRUE(dialog.IsDefinitionFaulty());
    EXPECT_FALSE(IsWindowEnabled(edit));
    // Asked directly, the lookup refuses before any SQL is formed.
    CPelSenseSubExtFilter sense;
    sense.SetField(field.get());
    sense.SetObjectData(&obj.events);
    EXPECT_EQ(sense.ShowDictWnd(), E_NOINTERFACE);
    EXPECT_EQ(sense.GetLookupExternalFilter(), "");
    EXPECT_EQ(driver.dialogs.size(), 1u);
  });
  ASSERT_GT(FactoryFieldFaults().size(), faults);
  // Kind 10 is FO_TRAFNIK_KH, the kind given to the field above. The ASSERT before this line
  // guarantees that back() has an entry to read.
  EXPECT_NE(FactoryFieldFaults().back().find("BezFiltra of kind 10 does not offer IFieldWithDynamicSqlCalc"),
            std::string::npos);
}

TEST_F(LookupField, AnIdThatIsNoRecordSavesNull) {
  AddField(def, page, &log, FO_TRAFNIK_KH, L"Rodzaj", L"rodzaj")->sql = L"SELECT r_Id, r_Nazwa FROM sl_Rodzaj";
  Run([&](CFactoryObjectFieldTrafnikDlgCore& dialog, HWND edit) {
    for (LONG id : {0L, -3L}) {
      // The valid id is put back on each round; otherwise the null saved for 0 would still be
      // there and the round for -3 would pass without saving anything.
      obj.main->PutCollect(_variant_t(L"rodzaj"), _variant_t(2L));
      dialog.GetSense().SetText(_variant_t(id));
      EXPECT_EQ(UiText(edit), "");
      dialog.SaveValue();
      EXPECT_EQ(obj.main->GetCollect(_variant_t(L"rodzaj")).vt, VT_NULL) << id;
    }
  });
}

TEST_F(LookupField, AFieldWithoutItsSelectInterfaceIsEmptyAndDisabled) {
  page.Fields.push_back(std::make_shared<BareField>(&def, FO_TRAFNIK_DOK, L"Goły", L"rodzaj"));
  Run([&](CFactoryObjectFieldTrafnikDlgCore& dialog, HWND edit) {
    EXPECT_TRUE(dialog.IsDefinitionFaulty());
    EXPECT_FALSE(IsWindowEnabled(edit));
    // The key's result is left unchecked because the edit box is disabled; what matters is that
    // the dialog count stays at one.
    UiPressKey(VK_F2, false, false, false, edit);
    EXPECT_EQ(driver.dialogs.size(), 1u);  // no lookup window
  });
}

}  // namespace
}  // namespace fo_test
