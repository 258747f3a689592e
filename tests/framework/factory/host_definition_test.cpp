// A definition declared as host rows, with fields of all 21 kinds on two tab pages, opened on a stored
// object in the object property dialog: the fields stand on their pages, load the object's row, and
// a changed value goes back through the field into the row; a filter computed from the object's
// values reaches SQL only as literals.
#include <gtest/gtest.h>
#include <unistd.h>

#include "framework/factory/factory_definitions.h"
#include "framework/factory/factory_grid_cells.h"
#include "framework/factory/factory_grid_dlg.h"
#include "framework/factory/factory_stored_object.h"
#include "framework/factory/factory_trafnik_dlg.h"
#include "host/data/record_lookups.h"
#include "host/data/sql_util.h"
#include "host/host_instance.h"
#include "morfalon/grid_wnd.h"
#include "platform/grid/gxui.h"
#include "tests/framework/factory/fo_fixture.h"

namespace fo_test {
namespace {

// The stored object's only record set is the main one, read from fo_Obiekt with foo_Id as its key.
// The constructor passes the count 1 to SetDescriptors separately, so a row added here needs that
// count raised too.
inline VKT_RECORDSET_DESC kStoredFoSets[] = {
    {0, VKT_SET_MAIN, 0, L"Obiekt", L"fo_Obiekt", L"foo_Id", L"", L"*", L"", 0, 0},
};

// A stored definable object whose definitions come from the host's rows.
class StoredFoObject : public CComVktObjectFO {
 public:
  // The checks here are EXPECT and not ASSERT because a fatal gtest assertion contains a return
  // that a constructor cannot compile. The back pointer in events is set last and refers to this
  // object, so the object must stay at one address while events are in use.
  explicit StoredFoObject(Log* log) : events(log) {
    EXPECT_EQ(S_OK, SetDescriptors(kStoredFoSets, 1));
    EXPECT_EQ(S_OK, SetCheckRights(0));
    events.object = static_cast<IVktDataSet*>(this);
  }
  // Two interfaces are answered by the events member, which lives exactly as long as the object
  // that contains it. Every other identifier goes on to the framework's own lookup.
  [[nodiscard]] HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IFactoryObjectEvents) {
      *ppv = static_cast<IFactoryObjectEvents*>(&events);
      return S_OK;
    }
    if (riid == IID_IFactoryObjectData) {
      *ppv = static_cast<IFactoryObjectData*>(&events);
      return S_OK;
    }
    return QueryFrameworkInterface(riid, ppv);
  }
  ULONG AddRef() override { return ++refs_; }
  // The count goes down but nothing is deleted at zero. This lets the tests keep the object on the
  // stack, where leaving the scope destroys it whatever the count says.
  ULONG Release() override { return --refs_; }
  CLSID GetCLSID() override { return dlg_test::kObjClsid; }
  FakeEvents events;

 private:
  ULONG refs_ = 1;
};

class HostDefinition : public HostFileFixture {
 protected:
  HostDefinition() : HostFileFixture("esf-fo-host") {}
  IVktDataFactory* Factory() {
    CComPtr<IVktDataFactory> factory = CRtInstance::GetDataFactory();
    return factory;
  }

  // StoredFoObject gets the address of this log for its events. A finished change of a field shows
  // up in it as "after " plus the field's name, for example "after Tekst".
  Log log;
};

// Fields of every kind, in kind order, on the pages "Dane" (kinds 0 to 9) and "Powiązania" (10 to 20).
constexpr const wchar_t* kDefinitionRows =
    LR"SQL(
INSERT INTO fo_Definicja (fod_Id, fod_Kod, fod_Tytul) VALUES (1, 'TEST', 'Obiekt testowy');
INSERT INTO fo_Zakladka (foz_Id, foz_IdDefinicji, foz_Lp, foz_Nazwa) VALUES (1, 1, 1, 'Dane'), (2, 1, 2, 'Powiązania');
INSERT INTO fo_Pole (fop_IdDefinicji, fop_IdZakladki, fop_Lp, fop_Nazwa, fop_Rodzaj, fop_Etykieta, fop_Kolumna, fop_Sql,
  fop_Filtr, fop_Tekst, fop_StylLacza, fop_Wymagane) VALUES
  (1, 1, 0, 'Tekst', 0, 'Tekst:', 'foo_Tekst', NULL, NULL, NULL, 0, 1),
  (1, 1, 1, 'Kwota', 1, 'Kwota:', 'foo_Kwota', NULL, NULL, NULL, 0, 0),
  (1, 1, 2, 'Kwota2', 2, 'Kwota 2:', 'foo_Kwota2', NULL, NULL, NULL, 0, 0),
  (1, 1, 3, 'Data', 3, 'Data:', 'foo_Data', NULL, NULL, NULL, 0, 0),
  (1, 1, 4, 'Wybor', 4, 'Użytkownik:', 'foo_Wybor', 'SELECT uz_Id, uz_Nazwa FROM pd_Uzytkownik WHERE {filtr}',
     'uz_Nazwa <> :foo_Tekst', NULL, 0, 0),
  (1, 1, 5, 'Etykieta', 5, NULL, NULL, NULL, NULL, 'Dane podstawowe', 0, 0),
  (1, 1, 6, 'Etykieta2', 6, NULL, NULL, NULL, NULL, 'Uwagi', 0, 0),
  (1, 1, 7, 'Znacznik', 7, 'Aktywny', 'foo_Znacznik', NULL, NULL, NULL, 0, 0),
  (1, 1, 8, 'Lacze', 8, 'Otwórz', NULL, 'https://example.invalid/?q={filtr}', NULL, NULL, 1, 0),
  (1, 1, 9, 'Numer', 9, 'Numer:', 'foo_Numer', NULL, NULL, NULL, 0, 0),
  (1, 2, 10, 'Kontrahent', 10, 'Kontrahent:', 'foo_Kontrahent',
     'SELECT kh_Id, kh_Nazwa FROM kh_Kontrahent WHERE {filtr} ORDER BY kh_Nazwa', 'kh_Nazwa <> :foo_Tekst', NULL, 0, 0),
  (1, 2, 11, 'Towar', 11, 'Towar:', 'foo_Towar', 'SELECT tw_Id, tw_Nazwa FROM tw_Towar WHERE {filtr}', NULL, NULL, 0, 0),
  (1, 2, 12, 'Konto', 12, 'Konto:', 'foo_Konto', 'SELECT ks_Id, ks_Numer FROM ks_Konto WHERE {filtr}', NULL, NULL, 0, 0),
  (1, 2, 13, 'Pracownik', 13, 'Pracownik:', 'foo_Pracownik', 'SELECT pr_Id, pr_Nazwa FROM pr_Pracownik WHERE {filtr}',
     NULL, NULL, 0, 0),
  (1, 2, 14, 'Lista', 14, 'Lista:', NULL, NULL, NULL, NULL, 0, 0),
  (1, 2, 15, 'Edycja', 15, 'Edycja:', NULL, NULL, NULL, NULL, 0, 0),
  (1, 2, 16, 'Pozycje', 16, 'Pozycje:', NULL, NULL, NULL, NULL, 0, 0),
  (1, 2, 17, 'PozycjeEd', 17, 'Pozycje edytowalne:', NULL, NULL, NULL, NULL, 0, 0),
  (1, 2, 18, 'Dokument', 18, 'Dokument:', 'foo_Dokument',
     'SELECT dok_Id, dok_NumerPelny FROM dok_Dokument WHERE {filtr}', NULL, NULL, 0, 0),
  (1, 2, 19, 'Slownik', 19, 'Słownik:', 'foo_Slownik', 'SELECT uz_Id, uz_Nazwa FROM pd_Uzytkownik WHERE {filtr}',
     NULL, NULL, 0, 0),
  (1, 2, 20, 'Osoba', 20, 'Osoba:', 'foo_Osoba', 'SELECT uz_Id, uz_Nazwa FROM pd_Uzytkownik WHERE {filtr}',
     NULL, NULL, 0, 0);
INSERT INTO pd_Uzytkownik (uz_Id, uz_Nazwa, uz_Administrator, uz_Zalogowany) VALUES (2, 'O''Brien', 0, 0), (3, 'Nowak', 0, 0);
INSERT INTO kh_Kontrahent (kh_Id, kh_Nazwa) VALUES (1, 'Kowalski i Syn'), (2, 'O''Brien'), (3, 'Kowalczyk');
INSERT INTO ks_Konto (ks_Id, ks_Numer, ks_Nazwa) VALUES (4, '201-1', 'Rozrachunki z odbiorcami');
INSERT INTO pr_Pracownik (pr_Id, pr_Nazwa) VALUES (6, 'Nowak Jan');
INSERT INTO dok_Dokument (dok_Id, dok_NumerPelny) VALUES (8, 'FV/1/2026');
INSERT INTO fo_Obiekt (foo_Id, foo_IdDefinicji, foo_Tekst, foo_Kwota, foo_Wybor, foo_Znacznik, foo_Kontrahent, foo_Konto,
  foo_Pracownik, foo_Dokument) VALUES (5, 1, 'O''Brien', 10.5, 3, NULL, 3, 4, 6, 8);
)SQL";

TEST_F(HostDefinition, TheRowsOfADefinitionBecomeItsPagesAndFields) {
  // The rows must be in the database before LoadFactoryDefinition runs, since the definition is
  // built from them.
  Plain()->Execute(kDefinitionRows);
  std::shared_ptr<CFactoryObjectDefinition> definition = LoadFactoryDefinition(Plain(), L"TEST");
  ASSERT_NE(definition, nullptr);
  EXPECT_EQ(definition->Title, L"Obiekt testowy");
  ASSERT_EQ(definition->TabPages.size(), 2u);
  EXPECT_EQ(definition->TabPages[1]->Caption, L"Powiązania");
  ASSERT_EQ(definition->AllFields.size(), 21u);
  // The index equals the kind because the sample rows number their fields 0 to 20 in fop_Lp and
  // give each the same number in fop_Rodzaj, with the first page's fields first. A sample row
  // inserted in the middle would break this and the index lookups below.
  for (LONG kind = 0; kind < FO_KIND_COUNT; ++kind) EXPECT_EQ(definition->AllFields[size_t(kind)]->GetKind(), kind);
  EXPECT_EQ(definition->TabPages[0]->Fields.size(), 10u);
  // Of the 21 fields, the two rows 'Pozycje' and 'PozycjeEd' are subtype grids. They are listed
  // here in addition to their places in AllFields.
  EXPECT_EQ(definition->SubtypeGridFields.size(), 2u);
  // All kinds in this range must offer the grid interface, but only those from FO_SUBTYPE_GRID
  // upwards may offer the subtype one as well. The comparison therefore also fails if a plain grid
  // starts to claim a subtype.
  for (LONG kind = FO_GRID; kind <= FO_SUBTYPE_EDIT_GRID; ++kind) {
    IFactoryObjectField* field = definition->AllFields[size_t(kind)].get();
    EXPECT_NE(dynamic_cast<IFactoryObjectFieldGrid*>(field), nullptr);
    EXPECT_EQ(dynamic_cast<IFactoryObjectFieldSubtypeGrid*>(field) != nullptr, kind >= FO_SUBTYPE_GRID);
  }
  EXPECT_NE(dynamic_cast<IFactoryObjectFieldLabel*>(FindFieldByName(definition.get(), L"Etykieta").get()), nullptr);
  EXPECT_NE(dynamic_cast<IFactoryObjectFieldSlownik*>(FindFieldByName(definition.get(), L"Slownik").get()), nullptr);
  // An unknown code gives a null pointer and not an empty definition, so callers have to test the
  // result before using it.
  EXPECT_EQ(LoadFactoryDefinition(Plain(), L"BRAK"), nullptr);
  // A code that tries to break out of its text finds nothing.
  EXPECT_EQ(LoadFactoryDefinition(Plain(), L"TEST' OR '1'='1"), nullptr);
}

// In a subtype grid each field is edited by the control of its kind; the kinds a grid does not show
// keep the grid's default control. The lookup-while-typing kinds open their lookup from a grid only.
TEST_F(HostDefinition, EveryKindOfFieldChoosesItsCellControl) {
  Plain()->Execute(kDefinitionRows);
  std::shared_ptr<CFactoryObjectDefinition> definition = LoadFactoryDefinition(Plain(), L"TEST");
  ASSERT_NE(definition, nullptr);
  CEditGrid grid;
  for (const FactoryFieldPtr& field : definition->AllFields) {
    // The trace adds the field's name to any failure inside the loop, which otherwise would not
    // tell which of the 21 turns went wrong.
    SCOPED_TRACE(U8(field->GetName()));
    // Every kind must offer the column context, including the kinds that have no cell control of
    // their own. Those answer with a null control, which the default branch checks.
    auto* context = dynamic_cast<IFieldGridColumnContext*>(field.get());
    ASSERT_NE(context, nullptr);
    // The test takes ownership of the control, so each one is destroyed at the end of its turn,
    // before the grid it was created for.
    std::unique_ptr<CGXControl> control(context->CreateCellControl(&grid));
    switch (field->GetKind()) {
      case FO_AMOUNT:
      case FO_AMOUNT2:
        EXPECT_NE(dynamic_cast<CPelGXCurrEdit*>(control.get()), nullptr);
        break;
      case FO_DATE:
        EXPECT_NE(dynamic_cast<CFactoryObjectDateCell*>(control.get()), nullptr);
        break;
      case FO_CHECK:
        EXPECT_NE(dynamic_cast<CFactoryObjectCheckCell*>(control.get()), nullptr);
        break;
      case FO_SELECT:
      case FO_SLOWNIK:
      case FO_PERSONEL: {
        // The sample rows add O'Brien and Nowak to the Administrator who is already there, which
        // makes three entries. For the field 'Wybor' a filter on the object's text would have
        // removed one of them.
        auto* list = dynamic_cast<CGXComboBox*>(control.get());
        ASSERT_NE(list, nullptr);
        // Every user: the filter of the object's page has no say over a position's cell.
        EXPECT_EQ(list->GetEntries().size(), 3u);
        break;
      }
      case FO_TRAFNIK_KH:
      case FO_TRAFNIK_TW:
      case FO_TRAFNIK_PK:
      case FO_TRAFNIK_PR:
      case FO_TRAFNIK_DOK: {
        EXPECT_NE(dynamic_cast<CFactoryObjectLookupCell*>(control.get()), nullptr);
        // The lookup is called straight on the field, with no field dialog open around it. The
        // result is ignored because the point is that no window appears, which the check after the
        // loop establishes for all five kinds.
        auto* lookup = dynamic_cast<IFactoryObjectFieldTrafnik*>(field.get());
        ASSERT_NE(lookup, nullptr);
        (void)lookup->ShowLookup();
        break;
      }
      default:
        EXPECT_EQ(control, nullptr);
    }
  }
  // The driver records the dialogs that ran, so an empty list means that none of the ShowLookup
  // calls in the loop opened a window.
  EXPECT_TRUE(driver.dialogs.empty());
}

TEST_F(HostDefinition, AllKindsOpenInTheObjectDialogLoadAndSave) {
  Plain()->Execute(kDefinitionRows);
  StoredFoObject obj(&log);
  ASSERT_EQ(S_OK, obj.Load(Factory(), _variant_t(5L)));
  // The edit opened here is closed by EndEdit at the end of the test. The dialog and the field
  // changes all take place between the two.
  ASSERT_EQ(S_OK, obj.BeginEdit());
  // The definition is paired with the item whose values its fields edit, here the object itself.
  // It is added before the dialog is built, which then shows its two pages after its own.
  obj.GetDefinitions()->emplace_back(LoadFactoryDefinition(Plain(), L"TEST"), static_cast<IVktItem*>(&obj));
  dlg_test::TestPropertyDlg dlg(&obj, res.Handle());
  // The script has to be registered before DoModal, which blocks until the dialog ends and runs
  // the steps meanwhile. The lambda may use dlg by reference because dlg outlives that call.
  driver.OnDialog(610)
      .Do([&](HWND h) {
        // Three pages belong to the dialog itself, so the definition's pages are tabs 3 and 4. In
        // GetFactoryPageList the same two pages have the indexes 0 and 1.
        EXPECT_EQ(UiItems(UiFindControl(h, 12320)),
                  (std::vector<std::string>{"Ogólne", "Adres", "Uwagi", "Dane", "Powiązania"}));
        dlg.GetTab().SetActivePage(3);
        auto* page = dynamic_cast<CFactoryObjectPageBase*>(dlg.GetFactoryPageList()->GetPage(0));
        ASSERT_EQ(page->GetFieldDialogs().size(), 10u);
        // Each field dialog uses the same control id for its value, so the control must be looked
        // up inside its own field's window. On this page k is also the kind: value(4) is the
        // select field and value(7) the check box.
        auto value = [&](size_t k) { return GetDlgItem(page->GetFieldDialogs()[k]->m_hWnd, FO_IDC_VALUE); };
        EXPECT_EQ(UiText(value(0)), "O'Brien");
        EXPECT_EQ(UiText(value(1)), "10.5");
        // The filter names the object's text; its quote reaches SQL doubled, so O'Brien is left out
        // of the list, and the stored user is found.
        EXPECT_EQ(UiItems(value(4)), (std::vector<std::string>{"Administrator", "Nowak"}));
        // The row stores foo_Wybor = 3, the id of Nowak. The selection is found by id after the
        // filter has shortened the list to two names.
        EXPECT_EQ(UiSelectedText(value(4)), "Nowak");
        EXPECT_EQ(UiText(value(5)), "Dane podstawowe");
        // The row stores NULL in foo_Znacznik, and the check box shows that as unchecked and not
        // as a third state.
        EXPECT_EQ(UiDescribe(value(7)).check, 0);
        EXPECT_TRUE(UiSetText(value(0), "Kowalski"));
        EXPECT_TRUE(UiSetCheck(value(7), true));
        // The changed text renews the list that depends on it.
        EXPECT_EQ(UiItems(value(4)), (std::vector<std::string>{"Administrator", "O'Brien", "Nowak"}));
        dlg.GetTab().SetActivePage(4);
        auto* second = dynamic_cast<CFactoryObjectPageBase*>(dlg.GetFactoryPageList()->GetPage(1));
        EXPECT_FALSE(second->GetFieldDialogs().empty());
        // The dialog ends with Cancel, so the page is told directly to save its fields. The checks
        // after DoModal then read the changed values from the object's recordset.
        page->SaveData();
      })
      .Cancel();
  dlg.DoModal();
  EXPECT_TRUE(driver.errors.empty()) << (driver.errors.empty() ? "" : driver.errors.front());
  // Set 0 is the main set, the only one the object declares. It is read while the edit is still
  // open, so these checks concern the row in memory and not the database.
  _RecordsetPtr rs = obj.GetRecordset(0);
  EXPECT_EQ(std::wstring(_bstr_t(rs->GetCollect(_variant_t(L"foo_Tekst")))), L"Kowalski");
  EXPECT_TRUE(bool(rs->GetCollect(_variant_t(L"foo_Znacznik"))));
  EXPECT_NE(std::find(log.begin(), log.end(), "after Tekst"), log.end());
  EXPECT_EQ(S_OK, obj.EndEdit());
}

// The lookup fields of the definition's second page, on the stored object, each as a value edit.
class HostLookupFields : public HostDefinition {
 protected:
  // These are positions on the second page, that is the field's kind minus 10: the contractor has
  // kind 10 and position 0, the document kind 18 and position 8. The gap from 3 to 8 is filled by
  // the grid kinds, which are no lookups.
  enum : size_t { kContractor = 0, kGoods = 1, kAccount = 2, kEmployee = 3, kDocument = 8 };

  // Runs the object dialog on the second page; ok: the dialog ends with OK (the object is saved).
  void Run(const std::function<void(CFactoryObjectPageBase& page, HWND dialog)>& fn, bool ok = false) {
    // The object and the dialog live on this function's stack and fn runs inside DoModal. The page
    // and window handed to fn are therefore good only during the call and must not be kept by a
    // test.
    StoredFoObject obj(&log);
    ASSERT_EQ(S_OK, obj.Load(Factory(), _variant_t(5L)));
    ASSERT_EQ(S_OK, obj.BeginEdit());
    obj.GetDefinitions()->emplace_back(LoadFactoryDefinition(Plain(), L"TEST"), static_cast<IVktItem*>(&obj));
    dlg_test::TestPropertyDlg dlg(&obj, res.Handle());
    auto& script = driver.OnDialog(610).Do([&](HWND h) {
      // Tab 4 is the definition's second page, because the dialog's own three pages and "Dane"
      // come first. An ASSERT that fails in fn leaves only fn, and the dialog is still closed by
      // its script.
      dlg.GetTab().SetActivePage(4);
      fn(*dynamic_cast<CFactoryObjectPageBase*>(dlg.GetFactoryPageList()->GetPage(1)), h);
    });
    // The ending is added to the script already registered above, and this has to happen before
    // DoModal starts to play it.
    if (ok)
      script.Ok();
    else
      script.Cancel();
    dlg.DoModal();
    EXPECT_EQ(S_OK, obj.EndEdit());
    EXPECT_TRUE(driver.errors.empty()) << (driver.errors.empty() ? "" : driver.errors.front());
  }
  // The index is not checked, so k must be one of the positions that exist on the page.
  static HWND Edit(CFactoryObjectPageBase& page, size_t k) {
    return GetDlgItem(page.GetFieldDialogs()[k]->m_hWnd, FO_IDC_VALUE);
  }
  // The cast is to a reference, so a position that holds no lookup field throws std::bad_cast here
  // and does not yield a null to trip over later.
  static CPelSenseSubExtFilter& Sense(CFactoryObjectPageBase& page, size_t k) {
    return dynamic_cast<CFactoryObjectFieldTrafnikDlgCore&>(*page.GetFieldDialogs()[k]).GetSense();
  }
  // The argument is the field's name from fop_Nazwa, such as "Kontrahent", and not its column. The
  // log grows through all runs of a test, so a test that wants to see only the later changes has
  // to clear it between them.
  bool Changed(const std::string& field) const {
    return std::find(log.begin(), log.end(), "after " + field) != log.end();
  }
  // The value comes from the table by a new query, so it shows what was really saved and not what
  // the object holds in memory. The column name is joined into the SQL text and must be a plain
  // literal of the test.
  _variant_t Stored(const wchar_t* column) {
    return esf::host::QueryValue(Plain(), std::wstring(L"SELECT ") + column + L" FROM fo_Obiekt WHERE foo_Id = 5");
  }
};

TEST_F(HostLookupFields, TheFiveKindsShowTheirStoredRecords) {
  Plain()->Execute(kDefinitionRows);
  Run([&](CFactoryObjectPageBase& page, HWND) {
    // The texts are found through the ids in the object's row: contractor 3, account 4, employee 6
    // and document 8. The goods column is not named in the sample insert, so that field has no id
    // to look up.
    EXPECT_EQ(UiText(Edit(page, kContractor)), "Kowalczyk");
    EXPECT_EQ(UiText(Edit(page, kGoods)), "");  // no goods stored
    EXPECT_EQ(UiText(Edit(page, kAccount)), "201-1");
    EXPECT_EQ(UiText(Edit(page, kEmployee)), "Nowak Jan");
    EXPECT_EQ(UiText(Edit(page, kDocument)), "FV/1/2026");
  });
}

TEST_F(HostLookupFields, TypingNarrowsThePickIsStoredAndReloaded) {
  Plain()->Execute(kDefinitionRows);
  Run(
      [&](CFactoryObjectPageBase& page, HWND) {
        HWND edit = Edit(page, kContractor);
        HWND list = Sense(page, kContractor).GetDropList();
        // The match ignores case, so "kow" finds both names that begin with "Kow" and leaves out
        // O'Brien. The hits come sorted by name, which puts id 3 before id 1.
        ASSERT_TRUE(UiSetText(edit, "kow"));
        EXPECT_TRUE(IsWindowVisible(list));
        EXPECT_EQ(UiItems(list), (std::vector<std::string>{"Kowalczyk", "Kowalski i Syn"}));
        // Typing alone changes nothing.
        EXPECT_FALSE(Changed("Kontrahent"));
        ASSERT_TRUE(UiSetText(edit, "kowals"));
        EXPECT_EQ(UiItems(list), (std::vector<std::string>{"Kowalski i Syn"}));
        // Choosing an entry does everything at once: the list closes, the edit takes the full
        // name, the change event is fired and the field counts as modified.
        ASSERT_TRUE(UiSelectIndex(list, 0));
        EXPECT_FALSE(IsWindowVisible(list));
        EXPECT_EQ(UiText(edit), "Kowalski i Syn");
        EXPECT_TRUE(Changed("Kontrahent"));
        EXPECT_TRUE(page.GetFieldDialogs()[kContractor]->IsModified());
        // Typing the text of no record and leaving the edit keeps what was typed, for the save to refuse: the
        // record chosen before does not come back in its place. Its own text typed again is that record.
        ASSERT_TRUE(UiSetText(edit, "xyz"));
        EXPECT_FALSE(IsWindowVisible(list));
        // Writing to another field stands for leaving the contractor edit. The text is the
        // account's own stored number, so account 4 must still be there after the save, as checked
        // below.
        ASSERT_TRUE(UiSetText(Edit(page, kAccount), "201-1"));
        EXPECT_EQ(UiText(edit), "xyz");
        ASSERT_TRUE(UiSetText(edit, "Kowalski i Syn"));
        // A cleared employee is no employee.
        ASSERT_TRUE(UiSetText(Edit(page, kEmployee), ""));
      },
      true);
  // The ids in the table prove the save: 1 is the entry picked from the list, and the emptied
  // employee has become NULL and not 0.
  EXPECT_EQ(Stored(L"foo_Kontrahent"), _variant_t(1L));
  EXPECT_EQ(Stored(L"foo_Pracownik").vt, VT_NULL);
  EXPECT_EQ(Stored(L"foo_Konto"), _variant_t(4L));
  log.clear();
  // The second run loads a new object from the database, so the texts can only come from what the
  // first run stored.
  Run([&](CFactoryObjectPageBase& page, HWND) {
    EXPECT_EQ(UiText(Edit(page, kContractor)), "Kowalski i Syn");
    EXPECT_EQ(UiText(Edit(page, kEmployee)), "");
  });
}

// F2 opens the host's lookup window; its list takes the filter computed from the object's text
// (O'Brien), whose quote reaches SQL doubled, so that the contractor named like it is left out.
TEST_F(HostLookupFields, F2OpensTheLookupWithTheObjectsFilterAndItsCancelChangesNothing) {
  Plain()->Execute(kDefinitionRows);
  std::vector<std::string> listed;
  // Two scripts wait for the same dialog id and are used in the order they were registered. The
  // first F2 meets the one that cancels, the second F2 the one that picks index 1.
  driver.OnDialog(esf::host::HOST_LOOKUP_DIALOG)
      .Do([&](HWND h) { listed = UiItems(GetDlgItem(h, esf::host::HOST_LOOKUP_LIST)); })
      .Cancel();
  driver.OnDialog(esf::host::HOST_LOOKUP_DIALOG).Select(esf::host::HOST_LOOKUP_LIST, 1).Ok();
  Run([&](CFactoryObjectPageBase& page, HWND) {
    HWND edit = Edit(page, kContractor);
    ASSERT_TRUE(UiPressKey(VK_F2, false, false, false, edit));
    EXPECT_EQ(listed, (std::vector<std::string>{"Kowalczyk", "Kowalski i Syn"}));
    // The filter text replaces {filtr} in the field's SQL, and :foo_Tekst inside it becomes a
    // quoted literal: O'Brien turns into 'O''Brien'. The rest of the statement, with its ORDER BY,
    // stays as it was declared.
    EXPECT_EQ(Sense(page, kContractor).GetLookupExternalFilter(),
              "SELECT kh_Id, kh_Nazwa FROM kh_Kontrahent WHERE kh_Nazwa <> 'O''Brien' ORDER BY kh_Nazwa");
    EXPECT_EQ(UiText(edit), "Kowalczyk");
    EXPECT_FALSE(Changed("Kontrahent"));
    // The typing search has no filter: O'Brien is found, the typed quote being no SQL.
    ASSERT_TRUE(UiSetText(edit, "o'b"));
    EXPECT_EQ(UiItems(Sense(page, kContractor).GetDropList()), (std::vector<std::string>{"O'Brien"}));
    ASSERT_TRUE(UiPressKey(VK_F2, false, false, false, edit));
    // Index 1 is the second name of the filtered list, Kowalczyk being the first. The "o'b" left
    // in the edit does not narrow the window, since it would have left no entry to pick.
    EXPECT_EQ(UiText(edit), "Kowalski i Syn");
    EXPECT_TRUE(Changed("Kontrahent"));
  });
  // The three are the object dialog and the two lookup windows, so neither F2 was ignored and
  // typing opened no window.
  EXPECT_EQ(driver.dialogs.size(), 3u);
}

TEST_F(HostLookupFields, ALookupWithNothingToOfferChoosesNothing) {
  Plain()->Execute(kDefinitionRows);
  // The sample rows contain no goods, so the window opens with an empty list. It is closed with OK
  // and not Cancel, to show that OK without a selection counts as no choice.
  driver.OnDialog(esf::host::HOST_LOOKUP_DIALOG)
      .Do([&](HWND h) { EXPECT_TRUE(UiItems(GetDlgItem(h, esf::host::HOST_LOOKUP_LIST)).empty()); })
      .Ok();
  Run([&](CFactoryObjectPageBase& page, HWND) {
    HWND edit = Edit(page, kGoods);
    ASSERT_TRUE(UiSetText(edit, "śr"));
    // A search without hits keeps the drop-down hidden and does not show an empty one.
    EXPECT_FALSE(IsWindowVisible(Sense(page, kGoods).GetDropList()));
    ASSERT_TRUE(UiPressKey(VK_F2, false, false, false, edit));
    EXPECT_FALSE(Changed("Towar"));
  });
  EXPECT_EQ(Stored(L"foo_Towar").vt, VT_NULL);
}

// ---- grids of a stored object ----------------------------------------------------------------------
// The definition "POZ" shows contractors in a list with a summary row, the positions of subtype 1 in a
// list and those of subtype 2 in an editable grid; the subtypes' fields are their own definitions.
constexpr const wchar_t* kGridRows =
    LR"SQL(
INSERT INTO fo_Definicja (fod_Id, fod_Kod, fod_Tytul, fod_IdPodtypu) VALUES
  (2, 'POZ', 'Obiekt z pozycjami', 0), (3, 'POZ.1', 'Pozycja', 1), (4, 'POZ.2', 'Pozycja edytowalna', 2);
INSERT INTO fo_Zakladka (foz_Id, foz_IdDefinicji, foz_Lp, foz_Nazwa) VALUES
  (3, 2, 1, 'Listy'), (4, 3, 1, 'Pozycja'), (5, 4, 1, 'Pozycja');
INSERT INTO fo_Pole (fop_IdDefinicji, fop_IdZakladki, fop_Lp, fop_Nazwa, fop_Rodzaj, fop_Etykieta, fop_Kolumna, fop_Sql,
  fop_Filtr, fop_IdPodtypu, fop_Podsumowanie, fop_TrybSiatki) VALUES
  (2, 3, 1, 'Kontrahenci', 14, 'Kontrahenci:', NULL, 'SELECT kh_Id, kh_Nazwa FROM kh_Kontrahent WHERE {filtr} ORDER BY kh_Nazwa',
     'kh_Nazwa <> :foo_Tekst', 0, 1, 0),
  (2, 3, 2, 'Pozycje', 16, 'Pozycje:', NULL, NULL, NULL, 1, 0, 0),
  (2, 3, 3, 'PozycjeEd', 17, 'Pozycje edytowalne:', NULL, NULL, NULL, 2, 0, 0),
  (3, 4, 1, 'Opis', 0, 'Opis:', 'fopz_Tekst', NULL, NULL, 0, 0, 0),
  (3, 4, 2, 'Kwota', 1, 'Kwota:', 'fopz_Kwota', NULL, NULL, 0, 0, 1),
  (3, 4, 3, 'Numer', 9, 'Numer:', 'fopz_Lp', NULL, NULL, 0, 0, 0),
  (4, 5, 1, 'Opis', 0, 'Opis:', 'fopz_Tekst', NULL, NULL, 0, 0, 0);
INSERT INTO kh_Kontrahent (kh_Id, kh_Nazwa) VALUES (1, 'Kowalski i Syn'), (2, 'O''Brien'), (3, 'Kowalczyk');
INSERT INTO fo_Obiekt (foo_Id, foo_IdDefinicji, foo_Tekst) VALUES (5, 2, 'O''Brien'), (6, 2, 'Inny');
INSERT INTO fo_Pozycja (fopz_Id, fopz_IdObiektu, fopz_IdPodtypu, fopz_Lp, fopz_Tekst, fopz_Kwota) VALUES
  (1, 5, 1, 1, 'pierwsza', 10), (2, 5, 1, 2, 'druga', 20), (3, 5, 2, 1, 'inna', NULL), (4, 6, 1, 1, 'cudza', 5);
)SQL";

// Unlike the fixtures above, this one adds no definition by hand. CFactoryStoredObject loads its
// own during Load: object 5 has foo_IdDefinicji = 2, the id of 'POZ'.
class StoredObjectGrids : public HostDefinition {
 protected:
  // The object is counted by references, so the smart pointer gives back the reference it got from
  // Create and leaves the destruction to Release. A plain delete would bypass the count.
  struct Release {
    void operator()(CFactoryStoredObject* object) const { object->Release(); }
  };
  using Held = std::unique_ptr<CFactoryStoredObject, Release>;

  // Object 5 opened and edited in its dialog on the page of its grids; ok: the dialog ends with OK.
  void Run(const std::function<void(CFactoryObjectPageBase& page)>& fn, bool ok = false) {
    Held obj(CFactoryStoredObject::Create());
    ASSERT_EQ(S_OK, obj->Load(Factory(), _variant_t(5L)));
    ASSERT_EQ(S_OK, obj->BeginEdit());
    dlg_test::TestPropertyDlg dlg(obj.get(), res.Handle());
    auto& script = driver.OnDialog(610).Do([&](HWND) {
      // 'POZ' has the single page 'Listy', which follows the dialog's own three pages and so is
      // tab 3 and factory page 0.
      dlg.GetTab().SetActivePage(3);
      fn(*dynamic_cast<CFactoryObjectPageBase*>(dlg.GetFactoryPageList()->GetPage(0)));
    });
    if (ok)
      script.Ok();
    else
      script.Cancel();
    dlg.DoModal();
    EXPECT_EQ(S_OK, obj->EndEdit());
    EXPECT_TRUE(driver.errors.empty()) << (driver.errors.empty() ? "" : driver.errors.front());
  }
  template <class T>
  static T& Field(CFactoryObjectPageBase& page, size_t k) {
    // An index beyond the page's fields throws from at(), and a field of another dialog class is
    // reported by the check that follows.
    auto* dialog = dynamic_cast<T*>(page.GetFieldDialogs().at(k).get());
    EXPECT_NE(dialog, nullptr);
    return *dialog;
  }
  // The texts of a recordset's column, row by row.
  static std::vector<std::wstring> Texts(_Recordset* rs, const wchar_t* column) {
    std::vector<std::wstring> texts;
    // The rows are read through a clone, which has a position of its own, so the current row of
    // the grid that shows the recordset does not move. The filter is copied over so that the clone
    // lists the same rows as the grid.
    _RecordsetPtr rows = rs->Clone();
    rows->PutFilter(rs->GetFilter());
    for (; !rows->GetadoEOF(); rows->MoveNext()) texts.emplace_back(_bstr_t(rows->GetCollect(_variant_t(column))));
    return texts;
  }
  // This reads the table and not a grid, for object 5 only. The order is by position number and
  // then by id, so positions with equal numbers still come in a fixed order.
  std::vector<std::wstring> Stored(LONG subtype) {
    std::vector<std::wstring> texts;
    _RecordsetPtr rs = esf::host::QueryRecords(
        Plain(),
        L"SELECT fopz_Tekst FROM fo_Pozycja WHERE fopz_IdObiektu = 5 AND fopz_IdPodtypu = ? ORDER BY fopz_Lp, fopz_Id",
        {_variant_t(subtype)});
    for (; !rs->GetadoEOF(); rs->MoveNext()) texts.emplace_back(_bstr_t(rs->GetCollect(_variant_t(0L))));
    return texts;
  }
};

TEST_F(StoredObjectGrids, TheRowsDeclareGridAndSubtypeFields) {
  Plain()->Execute(kGridRows);
  std::shared_ptr<CFactoryObjectDefinition> definition = LoadFactoryDefinition(Plain(), L"POZ");
  ASSERT_NE(definition, nullptr);
  auto* list = dynamic_cast<IFactoryObjectFieldGrid*>(FindFieldByName(definition.get(), L"Kontrahenci").get());
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->HasSummaryRow());
  EXPECT_EQ(list->GetGridName(), L"Kontrahenci");
  ASSERT_EQ(definition->SubtypeGridFields.size(), 2u);
  auto* positions = dynamic_cast<IFactoryObjectFieldSubtypeGrid*>(definition->SubtypeGridFields[0].get());
  ASSERT_NE(positions, nullptr);
  // The two interfaces are reached from each other by a cast across the same field object. This
  // grid's row has fop_Podsumowanie = 0, while the contractors' row has 1.
  EXPECT_FALSE(dynamic_cast<IFactoryObjectFieldGrid*>(positions)->HasSummaryRow());
  // The field's fop_IdPodtypu = 1 leads to the definition whose fod_IdPodtypu is 1, that is
  // 'POZ.1'. Its fields describe the columns of fo_Pozycja, which explains the different key
  // column.
  CFactoryObjectDefinition* subtype = positions->GetSubtypeDefinition();
  ASSERT_NE(subtype, nullptr);
  EXPECT_EQ(subtype->SubtypeId, 1);
  EXPECT_EQ(subtype->KeyColumn, L"fopz_Id");
  EXPECT_EQ(FindFieldByColumn(subtype, L"fopz_Kwota")->GetGridDisplay(), 1);
  // A subtype grid whose subtype is its own definition's gets no definition, not an endless one.
  Plain()->Execute(
      L"INSERT INTO fo_Pole (fop_IdDefinicji, fop_IdZakladki, fop_Lp, fop_Nazwa, fop_Rodzaj, fop_IdPodtypu) "
      L"VALUES (3, 4, 9, 'Petla', 16, 1)");
  // This assignment gives up the test's hold on the earlier definition. The raw pointers taken
  // from it above must not be used any more, so subtype is fetched again from the new one.
  definition = LoadFactoryDefinition(Plain(), L"POZ");
  subtype =
      dynamic_cast<IFactoryObjectFieldSubtypeGrid*>(definition->SubtypeGridFields[0].get())->GetSubtypeDefinition();
  auto* loop = dynamic_cast<IFactoryObjectFieldSubtypeGrid*>(FindFieldByName(subtype, L"Petla").get());
  ASSERT_NE(loop, nullptr);
  // 'Petla' sits in 'POZ.1', whose subtype is 1, and asks for subtype 1 again. Following it would
  // load 'POZ.1' inside itself without end, so the chain stops here with a null that callers must
  // expect.
  EXPECT_EQ(loop->GetSubtypeDefinition(), nullptr);
}

TEST_F(StoredObjectGrids, EachGridShowsItsRows) {
  Plain()->Execute(kGridRows);
  Run([&](CFactoryObjectPageBase& page) {
    ASSERT_EQ(page.GetFieldDialogs().size(), 3u);
    // The object's text (O'Brien) is left out of the list by the filter, its quote doubled.
    auto& list = Field<CFactoryObjectFieldGridDlg>(page, 0);
    ASSERT_NE(list.GetContainer().GetRS(), nullptr);
    EXPECT_EQ(Texts(list.GetContainer().GetRS(), L"kh_Nazwa"),
              (std::vector<std::wstring>{L"Kowalczyk", L"Kowalski i Syn"}));

    auto& positions = Field<CFactoryObjectFieldSubtypeGridDlg>(page, 1);
    _Recordset* rows = positions.GetContainer().GetRS();
    ASSERT_NE(rows, nullptr);
    // Of the four sample positions only two fit. 'inna' belongs to subtype 2 and 'cudza' to object
    // 6.
    EXPECT_EQ(Texts(rows, L"fopz_Tekst"), (std::vector<std::wstring>{L"pierwsza", L"druga"}));
    // Shown: the text, and the amount in the second column set; the number kind and the row's own
    // columns are hidden.
    const CMapCustGridCfg& cfg = positions.GetContainer().GetGridCfg();
    std::vector<std::string> shown, second;
    for (const CCustColCfg& column : cfg.columns) {
      if (column.visible) shown.push_back(column.field);
      if (column.secondColumn) second.push_back(column.field);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"fopz_Tekst", "fopz_Kwota"}));
    EXPECT_EQ(second, (std::vector<std::string>{"fopz_Kwota"}));

    auto& editable = Field<CFactoryObjectFieldSubtypeEditGridDlg>(page, 2);
    EXPECT_EQ(Texts(editable.GetSubtypeGrid().OnGetRecordset(), L"fopz_Tekst"), (std::vector<std::wstring>{L"inna"}));
  });
}

// Positions added, changed and deleted through the list's links and their own dialogs, and in the cells
// of the editable grid, are stored with the object in fo_Pozycja and shown again when it is reopened.
TEST_F(StoredObjectGrids, PositionsAreEditedStoredAndReopened) {
  Plain()->Execute(kGridRows);
  // Three scripts are queued for the position dialog and must match the order of the clicks below:
  // add, edit, then an edit that is cancelled. A new position starts with an empty text.
  driver.OnDialog(FO_IDD_POSITION)
      .Do([&](HWND h) {
        EXPECT_EQ(UiText(UiFindControl(h, FO_IDC_VALUE)), "");
        EXPECT_TRUE(UiSetText(UiFindControl(h, FO_IDC_VALUE), "nowa"));
      })
      .Ok();
  driver.OnDialog(FO_IDD_POSITION)
      .Do([&](HWND h) {
        EXPECT_EQ(UiText(UiFindControl(h, FO_IDC_VALUE)), "pierwsza");
        EXPECT_TRUE(UiSetText(UiFindControl(h, FO_IDC_VALUE), "zmieniona"));
      })
      .Ok();
  driver.OnDialog(FO_IDD_POSITION)
      .Do([&](HWND h) { EXPECT_TRUE(UiSetText(UiFindControl(h, FO_IDC_VALUE), "porzucona")); })
      .Cancel();
  Run(
      [&](CFactoryObjectPageBase& page) {
        auto& list = Field<CFactoryObjectFieldSubtypeGridDlg>(page, 1);
        auto& grid = list.GetSubtypeGrid();
        // Grid rows are counted with the headers, so the first position is the row after them.
        const ROWCOL first = grid.GetHeaderRows() + 1;
        ASSERT_TRUE(UiClick(GetDlgItem(list.m_hWnd, FO_IDC_ADD_POSITION)));
        ASSERT_TRUE(grid.SelectRowCol(first, 1));
        ASSERT_TRUE(UiClick(GetDlgItem(list.m_hWnd, FO_IDC_EDIT_POSITION)));
        // A cancelled dialog changes nothing.
        ASSERT_TRUE(grid.SelectRowCol(first, 1));
        ASSERT_TRUE(UiClick(GetDlgItem(list.m_hWnd, FO_IDC_EDIT_POSITION)));
        // At this point the rows are 'zmieniona', 'druga' and 'nowa', as the added position went
        // to the end. The second one is deleted, and the two others remain.
        ASSERT_TRUE(grid.SelectRowCol(first + 1, 1));
        ASSERT_TRUE(UiClick(GetDlgItem(list.m_hWnd, FO_IDC_DELETE_POSITION)));
        EXPECT_EQ(Texts(grid.OnGetRecordset(), L"fopz_Tekst"), (std::vector<std::wstring>{L"zmieniona", L"nowa"}));

        auto& editable = Field<CFactoryObjectFieldSubtypeEditGridDlg>(page, 2).GetSubtypeGrid();
        HWND cells = editable.m_hWnd;
        ASSERT_TRUE(UiGridSetCurrentCell(cells, editable.GetHeaderRows() + 1, 1));
        ASSERT_TRUE(UiGridType(cells, "inna zmieniona"));
        // Typed text stays in the cell until it is transferred, and only then reaches the
        // recordset. If the transfer is refused, the last tip shown to the user becomes the
        // failure message.
        ASSERT_TRUE(editable.TransferCurrentCell(TRUE)) << (driver.tips.empty() ? "" : driver.tips.back().text);
        ASSERT_TRUE(UiGridSetCurrentCell(cells, editable.GetAppendRow(), 1));
        ASSERT_TRUE(UiGridType(cells, "dopisana"));
        ASSERT_TRUE(editable.TransferCurrentCell(TRUE)) << (driver.tips.empty() ? "" : driver.tips.back().text);
        // The number is taken before typing, because filling the append row turns it into an
        // ordinary row and a new append row follows it. With h header rows and two positions it is
        // h + 3, and that stays the number of the row to delete.
        const ROWCOL last = editable.GetAppendRow();
        ASSERT_TRUE(UiGridSetCurrentCell(cells, last, 1));
        ASSERT_TRUE(UiGridType(cells, "do usunięcia"));
        ASSERT_TRUE(editable.TransferCurrentCell(TRUE)) << (driver.tips.empty() ? "" : driver.tips.back().text);
        ASSERT_TRUE(editable.OnDeleteRow(last));
        EXPECT_EQ(Texts(editable.OnGetRecordset(), L"fopz_Tekst"),
                  (std::vector<std::wstring>{L"inna zmieniona", L"dopisana"}));
      },
      true);
  // One object dialog and three position dialogs make four, so deleting a position opened no
  // dialog to confirm it.
  EXPECT_EQ(driver.dialogs.size(), 4u);
  EXPECT_EQ(Stored(1), (std::vector<std::wstring>{L"zmieniona", L"nowa"}));
  EXPECT_EQ(Stored(2), (std::vector<std::wstring>{L"inna zmieniona", L"dopisana"}));
  // Another object's position is left alone.
  EXPECT_EQ(esf::host::QueryValue(Plain(), L"SELECT fopz_Tekst FROM fo_Pozycja WHERE fopz_Id = 4"),
            _variant_t(L"cudza"));

  // This run starts from a newly loaded object, so both grids show what is in fo_Pozycja and
  // nothing left over from the first dialog.
  Run([&](CFactoryObjectPageBase& page) {
    auto& list = Field<CFactoryObjectFieldSubtypeGridDlg>(page, 1);
    EXPECT_EQ(Texts(list.GetSubtypeGrid().OnGetRecordset(), L"fopz_Tekst"),
              (std::vector<std::wstring>{L"zmieniona", L"nowa"}));
    auto& editable = Field<CFactoryObjectFieldSubtypeEditGridDlg>(page, 2);
    EXPECT_EQ(Texts(editable.GetSubtypeGrid().OnGetRecordset(), L"fopz_Tekst"),
              (std::vector<std::wstring>{L"inna zmieniona", L"dopisana"}));
  });
}

// A grid without SQL shows nothing; one whose SQL fails keeps the object from loading, with the reason.
TEST_F(StoredObjectGrids, AGridWithoutSqlIsEmptyAndABrokenOneFailsTheLoad) {
  Plain()->Execute(kGridRows);
  Plain()->Execute(
      L"INSERT INTO fo_Pole (fop_IdDefinicji, fop_IdZakladki, fop_Lp, fop_Nazwa, fop_Rodzaj) VALUES (2, 3, 4, 'Pusta', "
      L"14)");
  Held obj(CFactoryStoredObject::Create());
  ASSERT_EQ(S_OK, obj->Load(Factory(), _variant_t(5L)));
  // The definition came with Load, without a dialog being opened. The grids' SQL is run at the
  // same point, which is why the broken statement below already makes Load fail.
  ASSERT_EQ(obj->GetDefinitions()->size(), 1u);
  CFactoryObjectDefinition* definition = obj->GetDefinitions()->front().first.get();
  auto* empty = dynamic_cast<IFactoryObjectFieldGrid*>(FindFieldByName(definition, L"Pusta").get());
  ASSERT_NE(empty, nullptr);
  // A grid without SQL has no recordset at all, so code that reads it must allow for null and not
  // just for zero rows.
  EXPECT_EQ(empty->GetRecordset(), nullptr);

  Plain()->Execute(L"UPDATE fo_Pole SET fop_Sql = 'SELECT brak FROM kh_Kontrahent' WHERE fop_Nazwa = 'Kontrahenci'");
  Held broken(CFactoryStoredObject::Create());
  EXPECT_TRUE(FAILED(broken->Load(Factory(), _variant_t(5L))));
}

// The introduction's commune lookup: the host's window lists the communes of the books by name and the
// pick comes back as the commune's id and name; the class offers no type-ahead, so the field stays free text.
TEST_F(HostDefinition, TheCommuneLookupListsTheCommunesOfTheBooks) {
  Plain()->Execute(
      L"INSERT INTO sl_Gmina (gm_Id, gm_Nazwa, gm_Powiat) VALUES (7, 'Wieliczka', 'wielicki'), "
      L"(9, 'Bochnia', 'bocheński')");
  const CLSID commune = MakeGuid("42BCEF0B-35AA-4BAB-ADB5-18E5CF608701");
  CComPtr<IUnknown> search;
  ASSERT_EQ(S_OK, CoCreateInstance(commune, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&search)));
  CComPtr<IUnknown> typing;
  // Type-ahead needs IID_IVktTrafnik. Refusing it while granting IID_IVktLookup below is how the
  // class says that it only offers a window.
  EXPECT_EQ(E_NOINTERFACE, search->QueryInterface(IID_IVktTrafnik, reinterpret_cast<void**>(&typing)));
  CComPtr<IVktLookup> lookup;
  ASSERT_EQ(S_OK, search->QueryInterface(IID_IVktLookup, reinterpret_cast<void**>(&lookup)));
  ASSERT_EQ(S_OK, lookup->Init(Factory(), _variant_t()));
  std::vector<std::string> listed;
  // The script must be in place before Show, which returns after the window has closed. Index 1 is
  // Wieliczka because the list is sorted by name, although Wieliczka was inserted first.
  driver.OnDialog(esf::host::HOST_LOOKUP_DIALOG)
      .Do([&](HWND h) { listed = UiItems(GetDlgItem(h, esf::host::HOST_LOOKUP_LIST)); })
      .Select(esf::host::HOST_LOOKUP_LIST, 1)
      .Ok();
  CComQIPtr<IVktView> view(lookup);
  ASSERT_TRUE(view);
  ASSERT_EQ(S_OK, view->Show(Factory()));
  EXPECT_EQ(listed, (std::vector<std::string>{"Bochnia", "Wieliczka"}));
  CComPtr<IDispatch> dispatch;
  ASSERT_EQ(S_OK, lookup->GetRecordset(&dispatch));
  _RecordsetPtr chosen;
  ASSERT_EQ(S_OK, dispatch->QueryInterface(IID__Recordset, reinterpret_cast<void**>(&chosen)));
  // The chosen record is read by position: column 0 is the id and column 1 the name. The id 7
  // shows that the pick was mapped to its record and not to its place in the list.
  EXPECT_EQ(7L, long(chosen->GetFields()->GetItem(0L)->GetValue()));
  EXPECT_EQ(std::wstring(L"Wieliczka"), std::wstring(_bstr_t(chosen->GetFields()->GetItem(1L)->GetValue())));
}

}  // namespace
}  // namespace fo_test
