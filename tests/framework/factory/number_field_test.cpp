// The number field: the automatic number of a new object, the numbering methods of its label link,
// and an existing object's plain label.
#include <gtest/gtest.h>

#include "tests/framework/factory/fo_fixture.h"
#include "tests/static_class_factory.h"

namespace fo_test {
namespace {

// Checks how a number field gets, previews and releases its number, and how its parameter form
// picks a numbering format. The class here is a COM numbering service that answers with
// predictable text: "FV/1/" plus the format for an automatic number, "FV/2/" plus the format for a
// predicted one. NumberField registers it under CLSID_CoNumeracja for the length of each test, and
// its Run opens the object dialog in a chosen edit state. The NumberFormat tests don't register
// it; they depend on the fo_FormatNumeracji table, which one test creates and the other leaves
// out.
class FakeNumbering : public esf_test::StaticClassFactory, public INumeracja {
 public:
  [[nodiscard]] HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_INumeracja) {
      *ppv = static_cast<INumeracja*>(this);
      return S_OK;
    }
    // Both bases lead to IUnknown, so the cast must name one of them. Taking INumeracja each time
    // also keeps the COM rule that an object has a single IUnknown pointer.
    if (riid == IID_IUnknown) {
      *ppv = static_cast<INumeracja*>(this);
      return S_OK;
    }
    return StaticClassFactory::QueryInterface(riid, ppv);
  }
  // The counts are fixed because the fixture owns the object as a member; no Release may ever
  // delete it. That is also why QueryInterface hands out pointers without counting them.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  // The class factory is itself the numbering object, so creating an instance just queries it for
  // the wanted interface.
  [[nodiscard]] HRESULT CreateInstance(IUnknown*, REFIID riid, void** ppv) override {
    return QueryInterface(riid, ppv);
  }
  // With format 4 this gives "FV/1/4". The string is allocated with SysAllocString and belongs to
  // the caller.
  [[nodiscard]] HRESULT GetAutomaticNumber(IVktDataFactory*, IFactoryObjectData*, LONG format, BSTR* number) override {
    *number = SysAllocString((L"FV/1/" + std::to_wstring(format)).c_str());
    return S_OK;
  }
  // Differs from the automatic number in the middle digit only, so a test can tell which method
  // supplied the text.
  [[nodiscard]] HRESULT GetPredictedNumber(IVktDataFactory*, IFactoryObjectData*, LONG format, BSTR* number) override {
    *number = SysAllocString((L"FV/2/" + std::to_wstring(format)).c_str());
    return S_OK;
  }
};

class NumberField : public FoFixture {
 protected:
  void SetUp() override {
    FoFixture::SetUp();
    // Registration follows the base SetUp and precedes any dialog, since a dialog looks the
    // service up by its class id. The cookie is kept for TearDown.
    ASSERT_EQ(S_OK, CoRegisterClassObject(CLSID_CoNumeracja, static_cast<IClassFactory*>(&numbering_),
                                          CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &registration_));
  }
  void TearDown() override {
    // COM holds a pointer to numbering_ until this call, so the class must be revoked before the
    // fixture is destroyed.
    CoRevokeClassObject(registration_);
    FoFixture::TearDown();
  }
  // Runs the dialog on an object in the edit state with its number field in front.
  void Run(LONG state, const std::function<void(CFactoryObjectFieldNumberDlg&, HWND value)>& fn) {
    FakeFoObject obj(&connected, &log);
    // The tests pass 1 for a new object and 3 for an existing one. State and format are set before
    // the dialog is built, as the field shows its number on opening.
    obj.SetEditState(state);
    obj.events.numberingFormat = format;
    CFactoryObjectDefinition& def = obj.AddDefinition();
    AddField(def, AddPage(def, L"Dane"), &log, FO_NUMBER, L"Numer", L"numer");
    dlg_test::TestPropertyDlg dlg(&obj, res.Handle());
    driver.OnDialog(610)
        .Do([&](HWND) {
          dlg.GetTab().SetActivePage(3);
          auto* page = dynamic_cast<CFactoryObjectPageBase*>(dlg.GetFactoryPageList()->GetPage(0));
          auto* number = dynamic_cast<CFactoryObjectFieldNumberDlg*>(page->GetFieldDialogs()[0].get());
          ASSERT_NE(number, nullptr);
          fn(*number, GetDlgItem(number->m_hWnd, FO_IDC_VALUE));
        })
        .Cancel();
    dlg.DoModal();
  }

  // Read when Run starts, so a test that wants another format sets it first; -1 means that no
  // format is defined.
  LONG format = 4;

 private:
  FakeNumbering numbering_;
  DWORD registration_ = 0;
};

TEST_F(NumberField, ANewObjectShowsItsAutomaticNumberAndOffersTheMethods) {
  Run(1, [&](CFactoryObjectFieldNumberDlg& field, HWND value) {
    EXPECT_EQ(UiText(value), "FV/1/4");
    EXPECT_FALSE(IsWindowEnabled(value));
    EXPECT_EQ(field.GetLabelCtrlId(), FO_IDC_LABEL);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(field.m_hWnd, FO_IDC_LABEL)));

    // The predicted number appears only in a tip; the box keeps the automatic number and stays as
    // it was.
    field.OnNumberMethodChosen(FO_NUMBER_PREDICTED);
    ASSERT_FALSE(driver.tips.empty());
    EXPECT_EQ(driver.tips.back().title, "Przewidywany numer ");
    EXPECT_EQ(driver.tips.back().text, "FV/2/4");
    EXPECT_EQ(UiText(value), "FV/1/4");  // the value stays

    // Emptied so that front() is the first entry caused by the next choice and not one left from
    // opening the dialog.
    log.clear();
    field.OnNumberMethodChosen(FO_NUMBER_EDITED);
    // Choosing to edit starts from the predicted number, FV/2/4, and unlocks the box; going back
    // to automatic below replaces the text and locks it again.
    EXPECT_EQ(UiText(value), "FV/2/4");
    EXPECT_TRUE(IsWindowEnabled(value));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "numbering method 0");

    field.OnNumberMethodChosen(FO_NUMBER_AUTOMATIC);
    EXPECT_EQ(UiText(value), "FV/1/4");
    EXPECT_FALSE(IsWindowEnabled(value));
  });
}

TEST_F(NumberField, WithoutANumberingFormatOnlyTheTipIsShown) {
  format = -1;
  Run(1, [&](CFactoryObjectFieldNumberDlg& field, HWND value) {
    // The starting text is remembered instead of spelled out, because the point is only that the
    // choice leaves it unchanged.
    const std::string before = UiText(value);
    field.OnNumberMethodChosen(FO_NUMBER_AUTOMATIC);
    ASSERT_FALSE(driver.tips.empty());
    EXPECT_EQ(driver.tips.back().title, "Kontrahent");
    EXPECT_EQ(driver.tips.back().text, "Nie zdefiniowano formatu numeracji.");
    EXPECT_EQ(UiText(value), before);
  });
}

TEST_F(NumberField, AnExistingObjectHasThePlainLabel) {
  Run(3, [&](CFactoryObjectFieldNumberDlg& field, HWND value) {
    EXPECT_EQ(field.GetLabelCtrlId(), FO_IDC_LABEL_PLAIN);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(field.m_hWnd, FO_IDC_LABEL)));
    EXPECT_EQ(UiText(GetDlgItem(field.m_hWnd, FO_IDC_LABEL_PLAIN)), "Numer:");
    EXPECT_EQ(UiText(value), "FV/1/4");  // a null number of an existing object is filled in too
  });
}

// In a parameter definition the number field chooses the numbering format from the host's formats;
// the choice goes through the change path and is stored as the format's id.
class NumberFormat : public FoFixture {};

TEST_F(NumberFormat, AParameterNumberFieldChoosesTheFormatAndStoresIt) {
  connected.connection->Execute(
      L"CREATE TABLE fo_FormatNumeracji (fon_Id INTEGER PRIMARY KEY, fon_Nazwa NVARCHAR(100))");
  connected.connection->Execute(L"INSERT INTO fo_FormatNumeracji VALUES (1, 'FV/nr/rok'), (2, 'Kolejny numer')");
  FakeFoObject obj(&connected, &log);
  obj.main->PutCollect(_variant_t(L"rodzaj"), _variant_t(2L));
  CFactoryObjectDefinition& def = obj.AddDefinition(FO_MODE_PARAMETER);
  // Format 2 is Kolejny numer, the entry that the list must show as selected and that the editor
  // link must carry.
  def.NumberingFormat = 2;
  auto field = AddField(def, AddPage(def, L"Dane"), &log, FO_NUMBER, L"Numer", L"rodzaj");
  field->required = true;
  dlg_test::TestPropertyDlg dlg(&obj, res.Handle());
  driver.OnDialog(610)
      .Do([&](HWND) {
        dlg.GetTab().SetActivePage(3);
        auto* page = dynamic_cast<CFactoryObjectPageBase*>(dlg.GetFactoryPageList()->GetPage(0));
        auto* choice = dynamic_cast<CFactoryObjectFieldNumberParamDlg*>(page->GetFieldDialogs()[0].get());
        ASSERT_NE(choice, nullptr);
        HWND list = GetDlgItem(choice->m_hWnd, FO_IDC_VALUE);
        EXPECT_EQ(UiText(GetDlgItem(choice->m_hWnd, FO_IDC_LABEL)), "Format numeracji:");
        EXPECT_EQ(UiItems(list), (std::vector<std::string>{"FV/nr/rok", "Kolejny numer"}));
        EXPECT_EQ(UiSelectedText(list), "Kolejny numer");
        // The link to the format editor knows the list it serves and the definition's format.
        const FactoryNumberFormatLink& link = choice->GetFormatLink();
        EXPECT_EQ(link.list, list);
        EXPECT_EQ(link.format->lVal, 2);
        EXPECT_TRUE(IsEqualGUID(link.editor, CLSID_FactoryNumberFormatEditor));
        log.clear();
        ASSERT_TRUE(UiSelectText(list, "FV/nr/rok"));
        // The order is the rule being checked: ask before the change, store, report after it, and
        // only then announce the change to the object. The log was cleared just before, so the
        // comparison covers this one selection.
        EXPECT_EQ(log, (Log{"before Numer 1", "put Numer 1", "after Numer", "begin change", "object changed Numer"}));
        page->SaveData();
      })
      .Cancel();
  dlg.DoModal();
  EXPECT_TRUE(driver.errors.empty()) << (driver.errors.empty() ? "" : driver.errors.front());
  // The value was written to the object's record during the dialog, so closing with Cancel doesn't
  // take it back.
  EXPECT_EQ(long(obj.main->GetCollect(_variant_t(L"rodzaj"))), 1);
}

TEST_F(NumberFormat, FormatsThatCannotBeReadSayWhyAtTheField) {
  FakeFoObject obj(&connected, &log);
  CFactoryObjectDefinition& def = obj.AddDefinition(FO_MODE_PARAMETER);
  AddField(def, AddPage(def, L"Dane"), &log, FO_NUMBER, L"Numer", L"rodzaj");
  // Starts with an entry so that an empty list at the end proves the handler ran and read an empty
  // control.
  std::vector<std::string> items{"not read"};
  dlg_test::TestPropertyDlg dlg(&obj, res.Handle());
  driver.OnDialog(610)
      .Do([&](HWND) {
        dlg.GetTab().SetActivePage(3);
        auto* page = dynamic_cast<CFactoryObjectPageBase*>(dlg.GetFactoryPageList()->GetPage(0));
        items = UiItems(GetDlgItem(page->GetFieldDialogs()[0]->m_hWnd, FO_IDC_VALUE));
      })
      .Cancel();
  dlg.DoModal();
  EXPECT_TRUE(items.empty());
  const std::vector<UiTip> tips = Tips(UiTipKind::Info);
  ASSERT_EQ(tips.size(), 1u);
  // The table was never created in this test, and the tip must name it so that the user learns
  // what couldn't be read.
  EXPECT_NE(tips[0].text.find("fo_FormatNumeracji"), std::string::npos) << tips[0].text;
}

}  // namespace
}  // namespace fo_test
