// The host's definable object made new: it takes its definition from the context it is made with,
// gets its id when it is stored, keeps a value of every field kind, the rows of its editable list grids
// and its positions, and a save that fails stores nothing of it.
#include <gtest/gtest.h>
#include <unistd.h>

#include "framework/factory/factory_definitions.h"
#include "framework/factory/factory_grid_dlg.h"
#include "framework/factory/factory_stored_class.h"
#include "framework/factory/factory_stored_object.h"
#include "host/data/sql_util.h"
#include "host/host_instance.h"
#include "interfaces/module.h"
#include "platform/base/clock.h"
#include "platform/grid/gxui.h"
#include "tests/framework/factory/fo_fixture.h"

namespace fo_test {
namespace {

// Fields of every kind on one page, in kind order (field ids 100 + kind); "OBJ.1" is subtype 1's.
constexpr const wchar_t* kRows =
    LR"SQL(
INSERT INTO fo_Definicja (fod_Id, fod_Kod, fod_Tytul, fod_IdPodtypu) VALUES (7, 'OBJ', 'Obiekt', 0), (8, 'OBJ.1', 'Pozycja', 1);
INSERT INTO fo_Zakladka (foz_Id, foz_IdDefinicji, foz_Lp, foz_Nazwa) VALUES (1, 7, 1, 'Dane'), (2, 8, 1, 'Pozycja');
INSERT INTO fo_Pole (fop_Id, fop_IdDefinicji, fop_IdZakladki, fop_Lp, fop_Nazwa, fop_Rodzaj, fop_Kolumna, fop_Sql, fop_Tekst,
  fop_IdPodtypu) VALUES
  (100, 7, 1, 0, 'Tekst', 0, 'foo_Tekst', NULL, NULL, 0),
  (101, 7, 1, 1, 'Kwota', 1, 'foo_Kwota', NULL, NULL, 0),
  (102, 7, 1, 2, 'Kwota2', 2, 'foo_Kwota2', NULL, NULL, 0),
  (103, 7, 1, 3, 'Data', 3, 'foo_Data', NULL, NULL, 0),
  (104, 7, 1, 4, 'Wybor', 4, 'foo_Wybor', 'SELECT uz_Id, uz_Nazwa FROM pd_Uzytkownik WHERE {filtr}', NULL, 0),
  (105, 7, 1, 5, 'Etykieta', 5, NULL, NULL, 'Dane', 0),
  (106, 7, 1, 6, 'Etykieta2', 6, NULL, NULL, 'Uwagi', 0),
  (107, 7, 1, 7, 'Znacznik', 7, 'foo_Znacznik', NULL, NULL, 0),
  (108, 7, 1, 8, 'Lacze', 8, NULL, 'https://example.invalid/', NULL, 0),
  (109, 7, 1, 9, 'Numer', 9, 'foo_Numer', NULL, NULL, 0),
  (110, 7, 1, 10, 'Kontrahent', 10, 'foo_Kontrahent', 'SELECT kh_Id, kh_Nazwa FROM kh_Kontrahent WHERE {filtr}', NULL, 0),
  (111, 7, 1, 11, 'Towar', 11, 'foo_Towar', 'SELECT tw_Id, tw_Nazwa FROM tw_Towar WHERE {filtr}', NULL, 0),
  (112, 7, 1, 12, 'Konto', 12, 'foo_Konto', 'SELECT ks_Id, ks_Numer FROM ks_Konto WHERE {filtr}', NULL, 0),
  (113, 7, 1, 13, 'Pracownik', 13, 'foo_Pracownik', 'SELECT pr_Id, pr_Nazwa FROM pr_Pracownik WHERE {filtr}', NULL, 0),
  (114, 7, 1, 14, 'Lista', 14, NULL, 'SELECT kh_Id, kh_Nazwa FROM kh_Kontrahent', NULL, 0),
  (115, 7, 1, 15, 'Wiersze', 15, NULL, NULL, NULL, 0),
  (116, 7, 1, 16, 'Pozycje', 16, NULL, NULL, NULL, 1),
  (117, 7, 1, 17, 'PozycjeEd', 17, NULL, NULL, NULL, 1),
  (118, 7, 1, 18, 'Dokument', 18, 'foo_Dokument', 'SELECT dok_Id, dok_NumerPelny FROM dok_Dokument WHERE {filtr}', NULL, 0),
  (119, 7, 1, 19, 'Slownik', 19, 'foo_Slownik', 'SELECT uz_Id, uz_Nazwa FROM pd_Uzytkownik WHERE {filtr}', NULL, 0),
  (120, 7, 1, 20, 'Osoba', 20, 'foo_Osoba', 'SELECT uz_Id, uz_Nazwa FROM pd_Uzytkownik WHERE {filtr}', NULL, 0),
  (130, 8, 2, 1, 'Opis', 0, 'fopz_Tekst', NULL, NULL, 0);
INSERT INTO kh_Kontrahent (kh_Id, kh_Nazwa) VALUES (1, 'Kowalski');
)SQL";

// Takes CFactoryStoredObject through its life against the host's database: New from a definition,
// values and rows put in, Save, then Load and edit again. The fixture fills the database with
// kRows, where definition 7 has one field of each kind and definition 8 describes the positions of
// subtype 1. Until the first save an object and its rows are tied together by temporary keys,
// which Save replaces with the real id. Results are checked from outside the saved object, by a
// second object that loads the id or by plain SQL. Amounts are given in ten-thousandths, the unit
// of CY, so 105000 is 10.5.
_variant_t Money(long long tenThousandths) {
  CY amount{};
  amount.int64 = tenThousandths;
  return _variant_t(amount);
}

class StoredObject : public HostFileFixture {
 protected:
  // The object is reference counted, so the smart pointer gives back its reference with Release
  // instead of deleting it.
  struct Release {
    void operator()(CFactoryStoredObject* object) const { object->Release(); }
  };
  using Held = std::unique_ptr<CFactoryStoredObject, Release>;

  StoredObject() : HostFileFixture("esf-fo-new") {}
  void SetUp() override {
    HostFileFixture::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function; without this check the
    // inserts would run on a host that may not have started.
    if (HasFatalFailure()) return;
    Plain()->Execute(kRows);
  }
  IVktDataFactory* Factory() { return host_->Factory(); }
  // Counts through the plain connection, so it sees what reached the tables and not what an object
  // still holds in memory.
  long Count(const std::wstring& sql) { return esf::host::VariantToLong(esf::host::QueryValue(Plain(), sql)); }
  // Returns the object even when New fails, so a test can look at the state a refusal leaves
  // behind. The result code is copied out only if the caller passes a place for it.
  Held New(const _variant_t& context, HRESULT* hr = nullptr) {
    Held obj(CFactoryStoredObject::Create());
    const HRESULT result = obj->New(Factory(), context);
    if (hr) *hr = result;
    return obj;
  }
  // A new row of the editable grid's rows, as the grid adds it, with its text.
  static void AddGridRow(CFactoryStoredObject& obj, const wchar_t* text) {
    // 115 is the id of the editable grid field: 100 plus its kind, 15.
    _RecordsetPtr rows = obj.GetGridRows(115);
    rows->AddNew();
    // Linking works on the row AddNew has just made current and comes before Update, so the row is
    // never stored without its field and object.
    obj.LinkGridRow(115, rows);
    rows->PutCollect(_variant_t(L"fow_Tekst"), _variant_t(text));
    rows->Update();
  }
  static std::vector<std::wstring> Texts(_Recordset* rs, const wchar_t* column) {
    std::vector<std::wstring> texts;
    // Walking a clone leaves the current row and sorting of the caller's recordset alone. A clone
    // doesn't take over the filter, so it is copied by hand; without it, rows the caller has
    // filtered out would be listed too.
    _RecordsetPtr rows = rs->Clone();
    rows->PutFilter(rs->GetFilter());
    // Sorts by row number whatever column is asked for, so the recordset must have fow_Lp.
    rows->PutSort(L"fow_Lp");
    for (; !rows->GetadoEOF(); rows->MoveNext()) texts.emplace_back(_bstr_t(rows->GetCollect(_variant_t(column))));
    return texts;
  }
};

TEST_F(StoredObject, ANewObjectTakesItsDefinitionFromItsContext) {
  // A text is taken as the definition's code and a number as its id; the short shows that the
  // integer's width doesn't matter.
  for (const _variant_t& context : {_variant_t(L"OBJ"), _variant_t(7L), _variant_t(short(7))}) {
    HRESULT hr = E_FAIL;
    Held obj = New(context, &hr);
    ASSERT_EQ(S_OK, hr);
    ASSERT_EQ(obj->GetDefinitions()->size(), 1u);
    EXPECT_EQ(obj->GetDefinitions()->front().first->Code, L"OBJ");
    LONG definition = 0;
    EXPECT_EQ(S_OK, obj->GetFieldLong(L"foo_IdDefinicji", &definition));
    EXPECT_EQ(definition, 7);
    // The editable grid shows the new object's rows: none yet.
    auto* grid = dynamic_cast<IFactoryObjectFieldGrid*>(obj->GetDefinitions()->front().first->AllFields[15].get());
    // AllFields follows the field order of kRows, which is the order of the kinds, so index 15 is
    // the editable grid.
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->GetRecordset(), nullptr);
    EXPECT_EQ(grid->GetRecordset()->GetRecordCount(), 0);
  }
  // A code no definition has, a subtype's definition, an id of none and no context at all.
  const struct {
    _variant_t context;
    const char* said;
  } refused[] = {{_variant_t(L"BRAK"), "o kodzie \"BRAK\""},
                 {_variant_t(L"OBJ.1"), "o kodzie \"OBJ.1\""},
                 {_variant_t(99L), "o identyfikatorze 99"},
                 {_variant_t(), "identyfikatora albo kodu"}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.said);
    // Starts as success, the opposite of the expected result, so only New itself can make the
    // check pass.
    HRESULT hr = S_OK;
    Held obj = New(c.context, &hr);
    EXPECT_EQ(E_INVALIDARG, hr);
    IErrorInfo* info = nullptr;
    // GetErrorInfo hands over the thread's error object and clears it, so each round reads its own
    // message. The caller owns both the object and the description, hence the two releases below.
    ASSERT_EQ(S_OK, GetErrorInfo(0, &info));
    BSTR text = nullptr;
    EXPECT_EQ(S_OK, info->GetDescription(&text));
    EXPECT_NE(U8(text).find(c.said), std::string::npos) << U8(text);
    SysFreeString(text);
    info->Release();
    // -1 is replaced only if the call really writes a state. A refused object must not be left in
    // editing.
    LONG state = -1;
    EXPECT_EQ(S_OK, obj->GetEditStateLong(&state));
    EXPECT_EQ(state, VKT_EDIT_NONE);
  }
}

// A value of every kind that keeps one, the rows of the editable grid and a position, stored with the
// new object under its new id and read back by another object.
TEST_F(StoredObject, EveryFieldKindIsStoredWithTheNewObjectAndReadBack) {
  // The kinds left out are the two labels, the link and the four grids, which have no column of
  // their own in the object's row.
  const struct {
    LONG kind;
    const wchar_t* column;
    _variant_t value;
  } kCases[] = {
      {FO_TEXT, L"foo_Tekst", _variant_t(L"O'Brien")},
      {FO_AMOUNT, L"foo_Kwota", Money(105000)},
      {FO_AMOUNT2, L"foo_Kwota2", Money(-30000)},
      {FO_DATE, L"foo_Data", _variant_t(EsfDate(2026, 12, 14), VT_DATE)},
      {FO_SELECT, L"foo_Wybor", _variant_t(1L)},
      {FO_CHECK, L"foo_Znacznik", _variant_t(true)},
      {FO_NUMBER, L"foo_Numer", _variant_t(L"NR/1")},
      {FO_TRAFNIK_KH, L"foo_Kontrahent", _variant_t(1L)},
      {FO_TRAFNIK_TW, L"foo_Towar", _variant_t(2L)},
      {FO_TRAFNIK_PK, L"foo_Konto", _variant_t(4L)},
      {FO_TRAFNIK_PR, L"foo_Pracownik", _variant_t(6L)},
      {FO_TRAFNIK_DOK, L"foo_Dokument", _variant_t(8L)},
      {FO_SLOWNIK, L"foo_Slownik", _variant_t(2L)},
      {FO_PERSONEL, L"foo_Osoba", _variant_t(1L)},
  };
  HRESULT hr = E_FAIL;
  Held obj = New(_variant_t(L"OBJ"), &hr);
  ASSERT_EQ(S_OK, hr);
  CFactoryObjectDefinition* definition = obj->GetDefinitions()->front().first.get();
  for (const auto& c : kCases) {
    SCOPED_TRACE(U8(c.column));
    // The kind serves as the index; the check of GetKind below catches a change in kRows that
    // breaks this order.
    IFactoryObjectField* field = definition->AllFields[size_t(c.kind)].get();
    ASSERT_EQ(field->GetKind(), c.kind);
    ASSERT_EQ(S_OK, field->PutValue(obj.get(), c.value));
  }
  AddGridRow(*obj, L"pierwszy");
  AddGridRow(*obj, L"drugi");
  CComPtr<IFactoryObjectPositions> positions;
  ASSERT_EQ(S_OK, obj->GetPositions(1, &positions));
  _RecordsetPtr positionRows = obj->PositionRows();
  positionRows->AddNew();
  // The object has no real id yet, so the position is tied to it by the temporary key. The count
  // by id after the save shows that the key was replaced in this row as well.
  positionRows->PutCollect(_variant_t(L"fopz_IdObiektu"), obj->MainKey());
  positionRows->PutCollect(_variant_t(L"fopz_IdPodtypu"), _variant_t(1L));
  positionRows->PutCollect(_variant_t(L"fopz_Tekst"), _variant_t(L"pozycja"));
  positionRows->Update();
  ASSERT_EQ(S_OK, obj->Save());

  _variant_t id;
  ASSERT_EQ(S_OK, obj->GetId(&id));
  ASSERT_EQ(id.vt, VT_I4);
  EXPECT_GT(id.lVal, 0);
  // A fresh object has nothing in memory, so what it returns must have come from the database.
  Held back(CFactoryStoredObject::Create());
  ASSERT_EQ(S_OK, back->Load(Factory(), id));
  _RecordsetPtr row = back->GetRecordset(0);
  for (const auto& c : kCases) {
    SCOPED_TRACE(U8(c.column));
    _variant_t stored = row->GetCollect(_variant_t(c.column));
    // The database may hand a value back in another type than it was given, and variants of
    // different types don't compare equal. Converting to the type of the case first leaves only
    // the value to compare; an amount, for example, is compared as VT_CY.
    ASSERT_EQ(S_OK, VariantChangeType(&stored, &stored, 0, c.value.vt));
    EXPECT_EQ(stored, c.value);
  }
  auto* grid =
      dynamic_cast<IFactoryObjectFieldGrid*>(back->GetDefinitions()->front().first->AllFields[FO_EDIT_GRID].get());
  ASSERT_NE(grid, nullptr);
  // Checks the order too: the texts come back sorted by row number, in the order they were added.
  EXPECT_EQ(Texts(grid->GetRecordset(), L"fow_Tekst"), (std::vector<std::wstring>{L"pierwszy", L"drugi"}));
  EXPECT_EQ(
      Count(L"SELECT COUNT(*) FROM fo_Wiersz WHERE fow_IdPola = 115 AND fow_IdObiektu = " + std::to_wstring(id.lVal)),
      2);
  EXPECT_EQ(Count(L"SELECT COUNT(*) FROM fo_Pozycja WHERE fopz_IdObiektu = " + std::to_wstring(id.lVal)), 1);

  // Edited again: a row changed, one deleted, the object's text changed.
  ASSERT_EQ(S_OK, back->BeginEdit());
  _RecordsetPtr rows = back->GetGridRows(115);
  // The current row is changed and stored before moving on; the other is then deleted, which takes
  // the two rows down to one.
  rows->PutCollect(_variant_t(L"fow_Tekst"), _variant_t(L"zmieniony"));
  rows->Update();
  rows->MoveNext();
  rows->Delete(adAffectCurrent);
  ASSERT_EQ(S_OK, back->Save());
  EXPECT_EQ(S_OK, back->EndEdit());
  // Counts the whole table, so a changed row written as a second one, or a deleted row left
  // behind, would show.
  EXPECT_EQ(Count(L"SELECT COUNT(*) FROM fo_Wiersz"), 1);
  EXPECT_EQ(esf::host::QueryValue(Plain(), L"SELECT fow_Tekst FROM fo_Wiersz"), _variant_t(L"zmieniony"));
}

// Rows typed into the editable grid of a new object's window are its rows once OK stores it, and its
// window shows them again.
TEST_F(StoredObject, RowsTypedIntoTheEditableGridAreStoredWithTheObject) {
  HRESULT hr = E_FAIL;
  Held obj = New(_variant_t(L"OBJ"), &hr);
  ASSERT_EQ(S_OK, hr);
  auto typeRows = [&](HWND dialog, const std::vector<std::string>& texts) {
    // FromHandlePermanent returns the window object that the program created, never a temporary
    // wrapper, so the cast can reach the real dialog class.
    auto* dlg = dynamic_cast<CVktObjectPropertyDlg*>(CWnd::FromHandlePermanent(dialog));
    ASSERT_NE(dlg, nullptr);
    auto* page = dynamic_cast<CFactoryObjectPageBase*>(dlg->GetFactoryPageList()->GetPage(0));
    ASSERT_NE(page, nullptr);
    // The page has one dialog for each field in the same order, so 15 is again the editable grid;
    // at() throws if the page has fewer.
    auto* field = dynamic_cast<CFactoryObjectFieldEditGridDlg*>(page->GetFieldDialogs().at(15).get());
    ASSERT_NE(field, nullptr);
    auto* grid = field->GetContainer().GetGrid();
    ASSERT_NE(grid, nullptr);
    for (const std::string& text : texts) {
      // The append row is asked for anew each time, because storing a row moves it down.
      ASSERT_TRUE(UiGridSetCurrentCell(grid->m_hWnd, grid->GetAppendRow(), 1));
      ASSERT_TRUE(UiGridType(grid->m_hWnd, text));
      // The typed text is still in the cell's editor at this point. It has to be transferred to
      // the grid first, or Update would store the row without it.
      ASSERT_TRUE(grid->TransferCurrentCell(TRUE));
      ASSERT_TRUE(grid->Update());
    }
  };
  // OK is what stores the object; ShowDialog then returns 1, and the id read below is the stored
  // one.
  driver.OnDialog(FO_IDD_OBJECT).Do([&](HWND h) { typeRows(h, {"jeden", "dwa"}); }).Ok();
  EXPECT_EQ(1, obj->ShowDialog(nullptr));
  EXPECT_TRUE(driver.errors.empty()) << (driver.errors.empty() ? "" : driver.errors.front());
  _variant_t id;
  ASSERT_EQ(S_OK, obj->GetId(&id));
  // Looks for row numbers 1 and 2 as well as the field and object, so rows stored without a proper
  // order would not be counted.
  EXPECT_EQ(Count(L"SELECT COUNT(*) FROM fo_Wiersz WHERE fow_IdPola = 115 AND fow_IdObiektu = " +
                  std::to_wstring(long(id)) + L" AND fow_Lp IN (1, 2)"),
            2);

  Held back(CFactoryStoredObject::Create());
  ASSERT_EQ(S_OK, back->Load(Factory(), id));
  ASSERT_EQ(S_OK, back->BeginEdit());
  std::vector<std::wstring> shown;
  driver.OnDialog(FO_IDD_OBJECT)
      .Do([&](HWND h) {
        auto* dlg = dynamic_cast<CVktObjectPropertyDlg*>(CWnd::FromHandlePermanent(h));
        auto* page = dynamic_cast<CFactoryObjectPageBase*>(dlg->GetFactoryPageList()->GetPage(0));
        auto* field = dynamic_cast<CFactoryObjectFieldEditGridDlg*>(page->GetFieldDialogs().at(15).get());
        // Copied while the window is open, since the grid belongs to it. The outer vector keeps
        // the texts for the check after closing.
        shown = Texts(field->GetContainer().GetRS(), L"fow_Tekst");
      })
      .Cancel();
  back->ShowDialog(nullptr);
  EXPECT_EQ(S_OK, back->EndEdit());
  EXPECT_EQ(shown, (std::vector<std::wstring>{L"jeden", L"dwa"}));
}

// A row the table refuses fails the save of the new object: nothing of it is stored, the object keeps
// its temporary keys, and the same object is stored whole once the row is accepted.
TEST_F(StoredObject, AFailedSaveStoresNothingAndTheObjectCanBeStoredLater) {
  // Only the text 'zły' is refused. An accepted row is added before it, so empty tables after the
  // failure show that the whole save was undone and not just the refused row.
  Plain()->Execute(
      L"CREATE TRIGGER odmowa BEFORE INSERT ON fo_Wiersz WHEN NEW.fow_Tekst = 'zły' BEGIN SELECT RAISE(ABORT, "
      L"'odmowa'); END");
  HRESULT hr = E_FAIL;
  Held obj = New(_variant_t(L"OBJ"), &hr);
  ASSERT_EQ(S_OK, hr);
  ASSERT_EQ(S_OK, obj->GetDefinitions()->front().first->AllFields[FO_TEXT]->PutValue(obj.get(), _variant_t(L"x")));
  AddGridRow(*obj, L"dobry");
  AddGridRow(*obj, L"zły");
  // Remembered before the save, to show that a failure doesn't leave the object with an id that no
  // stored row has.
  const _variant_t key = obj->MainKey();
  EXPECT_TRUE(FAILED(obj->Save()));
  EXPECT_EQ(Count(L"SELECT COUNT(*) FROM fo_Obiekt"), 0);
  EXPECT_EQ(Count(L"SELECT COUNT(*) FROM fo_Wiersz"), 0);
  EXPECT_EQ(obj->MainKey(), key);
  _RecordsetPtr rows = obj->GetGridRows(115);
  // A row must still carry the same key as its object, or the two would no longer belong together
  // at the next save.
  for (; !rows->GetadoEOF(); rows->MoveNext()) EXPECT_EQ(rows->GetCollect(_variant_t(L"fow_IdObiektu")), key);

  // With the trigger gone the same object is saved again with nothing re-entered, so its fields
  // and rows must still count as unsaved.
  Plain()->Execute(L"DROP TRIGGER odmowa");
  ASSERT_EQ(S_OK, obj->Save());
  EXPECT_EQ(Count(L"SELECT COUNT(*) FROM fo_Obiekt"), 1);
  // The inner query gives a single id, as the line above has found exactly one object; both rows
  // must carry it.
  EXPECT_EQ(Count(L"SELECT COUNT(*) FROM fo_Wiersz WHERE fow_IdObiektu = (SELECT foo_Id FROM fo_Obiekt)"), 2);
}

// The module's class factory makes the object by the id the host asks for it with.
TEST_F(StoredObject, TheClassFactoryMakesTheObject) {
  CComPtr<IVktItem> item;
  // A null outer object means no aggregation, the one way this class can be made.
  ASSERT_EQ(S_OK, CreateFactoryStoredObject(nullptr, IID_IVktItem, reinterpret_cast<void**>(&item.p)));
  CLSID clsid{};
  ASSERT_EQ(S_OK, item->GetClassID(&clsid));
  EXPECT_TRUE(clsid == CLSID_CoObiektDefiniowalny);
  CComPtr<IUnknown> aggregated;
  // COM lets an aggregated object be asked for IUnknown only, so asking for exactly that shows the
  // refusal is due to the outer object and not to the interface.
  EXPECT_EQ(CLASS_E_NOAGGREGATION,
            CreateFactoryStoredObject(item, IID_IUnknown, reinterpret_cast<void**>(&aggregated.p)));
}

}  // namespace
}  // namespace fo_test
