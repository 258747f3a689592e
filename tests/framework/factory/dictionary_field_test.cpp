// The dictionary field's add button: the dictionary's editor from the host's service factory, the
// refusal without rights, the new entry chosen only when the editor answered OK, and a list that cannot
// be read.
#include <gtest/gtest.h>

#include "tests/framework/factory/fo_fixture.h"
#include "tests/static_class_factory.h"

namespace fo_test {
namespace {

// Opens a dictionary field's page in the object dialog with the service factory and the editor
// replaced by objects the fixture owns. SetUp registers a class factory for each: the services
// name kEditorClsid as the editor's class, and creating that class gives back the fixture's
// FakeEditor. A test sets the editor's answers first, then Show runs the dialog and returns the
// list's items and its selected text.
inline constexpr CLSID kEditorClsid = MakeGuid("3C1F6E52-8A0B-4D7E-9F21-6B5A4C3D2E10");

// The dictionary's editor: its dialog adds a row to sl_Rodzaj and answers as told.
class FakeEditor : public CComVktObject, public ISlownikPozycja {
 public:
  [[nodiscard]] HRESULT QueryInterface(REFIID riid, void** ppv) override {
    // This interface is answered here because the framework lookup takes the rest; the cast picks
    // the right base of the two.
    if (riid == IID_ISlownikPozycja) {
      *ppv = static_cast<ISlownikPozycja*>(this);
      return S_OK;
    }
    return QueryFrameworkInterface(riid, ppv);
  }
  // Fixed counts: the object is a fixture member, and no Release may destroy it.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  CLSID GetCLSID() override { return kEditorClsid; }
  [[nodiscard]] HRESULT SetSlownik(LONG id) override {
    dictionary = id;
    return S_OK;
  }
  [[nodiscard]] HRESULT CanEdit() override { return canEdit; }
  [[nodiscard]] HRESULT New(IVktDataFactory*, VARIANT) override { return S_OK; }
  [[nodiscard]] HRESULT EditInDialog(IVktWnd*, IUnknown*) override {
    // The row is added whatever the answer is, so with S_FALSE the table has the new entry too,
    // and only the answer can keep it from being chosen.
    connection->Execute(L"INSERT INTO sl_Rodzaj VALUES (4, 'Eksport', 1)");
    return answer;
  }
  LONG dictionary = 0;
  HRESULT canEdit = S_OK;
  HRESULT answer = S_OK;
  // Borrowed from the fixture, which sets it in SetUp before a dialog can open the editor.
  _Connection* connection = nullptr;
};

class FakeServices : public esf_test::ComFake<IFabrykaUslug> {
 public:
  [[nodiscard]] HRESULT SelectService(LONG) override { return S_OK; }
  [[nodiscard]] HRESULT GetDictionaryEditor(LONG, IUnknown*, CLSID* editor, VARIANT*) override {
    *editor = kEditorClsid;
    return S_OK;
  }
};

// Hands out the one object it points to instead of making a new one, so what a test sets on that
// object is what the dialog meets, and what the dialog stores there can be checked afterwards. The
// object must be set before the first CreateInstance.
template <class T>
struct Factory : esf_test::StaticClassFactory {
  T* object = nullptr;
  [[nodiscard]] HRESULT CreateInstance(IUnknown*, REFIID riid, void** ppv) override {
    return object->QueryInterface(riid, ppv);
  }
};

class DictionaryField : public FoFixture {
 protected:
  void SetUp() override {
    FoFixture::SetUp();
    // The base SetUp has to come first, as the connection is taken from its host; the pointers are
    // filled before COM can reach the factories.
    editor.connection = connected.connection;
    servicesFactory.object = &services;
    editorFactory.object = &editor;
    ASSERT_EQ(S_OK, CoRegisterClassObject(CLSID_CoFabrykaUslug, &servicesFactory, CLSCTX_INPROC_SERVER,
                                          REGCLS_MULTIPLEUSE, &registrations[0]));
    ASSERT_EQ(S_OK, CoRegisterClassObject(kEditorClsid, &editorFactory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                          &registrations[1]));
  }
  void TearDown() override {
    // COM must let go of the factories here, because they are members that end with this test's
    // fixture.
    for (DWORD r : registrations) CoRevokeClassObject(r);
    FoFixture::TearDown();
  }
  // Opens the page of a dictionary field over the table, pressing its add button when asked; what the
  // list then shows and has chosen.
  std::pair<std::vector<std::string>, std::string> Show(const std::wstring& table, bool pressAdd) {
    FakeFoObject obj(&connected, &log);
    CFactoryObjectDefinition& def = obj.AddDefinition();
    CFactoryObjectTabPage& page = AddPage(def, L"Dane");
    auto field = std::make_shared<FakeField>(&log, &def, FO_SLOWNIK, L"Rodzaj", L"rodzaj");
    // The order by id puts an entry added as number 4 at the end, where the test looks for it.
    field->sql = L"SELECT r_Id, r_Nazwa FROM " + table + L" WHERE {filtr} ORDER BY r_Id";
    page.Fields.push_back(field);
    // The record starts with entry 1 stored, the one that reads "Hurt" when the editor's answer is
    // not OK.
    if (pressAdd) obj.main->PutCollect(_variant_t(L"rodzaj"), _variant_t(1L));
    // Filled by the script while the dialog is open, since the controls are gone once DoModal
    // returns.
    std::pair<std::vector<std::string>, std::string> shown;
    dlg_test::TestPropertyDlg dlg(&obj, res.Handle());
    driver.OnDialog(610)
        .Do([&](HWND) {
          // Tab 3 of the dialog is page 0 of the factory's own list, the single page added above.
          dlg.GetTab().SetActivePage(3);
          auto* p = dynamic_cast<CFactoryObjectPageBase*>(dlg.GetFactoryPageList()->GetPage(0));
          HWND fieldWnd = p->GetFieldDialogs()[0]->m_hWnd;
          if (pressAdd) {
            EXPECT_TRUE(UiClick(GetDlgItem(fieldWnd, FO_IDC_SLOWNIK_ADD)));
          }
          shown = {UiItems(GetDlgItem(fieldWnd, FO_IDC_VALUE)), UiSelectedText(GetDlgItem(fieldWnd, FO_IDC_VALUE))};
        })
        .Cancel();
    dlg.DoModal();
    return shown;
  }
  std::pair<std::vector<std::string>, std::string> Add() { return Show(L"sl_Rodzaj", true); }

  FakeServices services;
  FakeEditor editor;
  // Declared after the objects they point to, so they are destroyed before them.
  Factory<FakeServices> servicesFactory;
  Factory<FakeEditor> editorFactory;
  DWORD registrations[2] = {};
};

TEST_F(DictionaryField, TheNewEntryIsChosenOnlyWhenTheEditorAnsweredOk) {
  auto shown = Add();
  EXPECT_EQ(editor.dictionary, 12);
  EXPECT_EQ(shown.first.back(), "Eksport");
  EXPECT_EQ(shown.second, "Eksport");
  // Takes the first run's entry away, so the second run starts from the original list and differs
  // only in the editor's answer.
  connected.connection->Execute(L"DELETE FROM sl_Rodzaj WHERE r_Id = 4");
  editor.answer = S_FALSE;
  shown = Add();
  EXPECT_EQ(shown.second, "Hurt");  // the stored entry stays chosen
}

TEST_F(DictionaryField, WithoutRightsTheEditorIsNotOpened) {
  // S_FALSE is a success code, so the refusal shows only in a comparison with S_OK, not in FAILED.
  editor.canEdit = S_FALSE;
  auto shown = Add();
  ASSERT_FALSE(driver.messageBoxes.empty());
  EXPECT_EQ(driver.messageBoxes.back().text, "Brak uprawnień do słownika.");
  // Opening the editor would have inserted a fourth row; three entries show that it never ran.
  EXPECT_EQ(shown.first.size(), 3u);
}

TEST_F(DictionaryField, AListThatCannotBeReadSaysWhyAtItsField) {
  // The add button is not pressed, so the message comes from filling the list alone.
  EXPECT_TRUE(Show(L"sl_NieMa", false).first.empty());
  const std::vector<UiTip> tips = Tips(UiTipKind::Info);
  ASSERT_EQ(tips.size(), 1u);
  EXPECT_EQ(tips[0].title, "Rodzaj:");
  EXPECT_NE(tips[0].text.find("sl_NieMa"), std::string::npos) << tips[0].text;
}

}  // namespace
}  // namespace fo_test
