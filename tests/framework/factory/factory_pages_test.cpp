// Definable-object pages in the object property dialog: their tabs, their field dialogs by kind, the
// layout, loading and saving every single-value kind, and the change path with its veto.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <typeinfo>

#include "framework/factory/factory_grid_dlg.h"
#include "morfalon/pel_stock.h"
#include "platform/base/clock.h"
#include "tests/framework/factory/fo_fixture.h"

namespace fo_test {
namespace {

// The dynamic type of what p points to, read apart from the call that made p.
template <class T>
const std::type_info& DynamicType(const T* p) {
  // typeid looks at the object behind p only because the type has virtual functions. For a null p
  // the dereference throws std::bad_typeid, so callers check the pointer first.
  return typeid(*p);
}

using dlg_test::TestPropertyDlg;

// Tests prepare an object and its definitions first, then open the dialog through RunInside and
// make their checks while it is on screen, because page and field windows exist only during that
// time. What the object and the log keep can still be read afterwards.
class FoPages : public FoFixture {
 protected:
  // Runs the property dialog on the object with steps done inside it, then cancels.
  template <class Fn>
  void RunInside(CVktObjectPropertyDlg& dlg, Fn fn) {
    // The steps must be queued before DoModal, which returns only once the dialog has closed. A
    // failed ASSERT inside fn leaves only fn, not the test: the queued Cancel still follows and
    // the code after RunInside still runs.
    driver.OnDialog(610).Do(fn).Cancel();
    dlg.DoModal();
    EXPECT_TRUE(driver.errors.empty()) << (driver.errors.empty() ? "" : driver.errors.front());
  }
  // The index counts definition pages alone, from 0, while SetActivePage counts all tabs. The
  // dialog has three tabs of its own, so page 0 here is tab 3 there. A page of another type gives
  // null.
  static CFactoryObjectPageBase* Page(CVktObjectPropertyDlg& dlg, int index) {
    return dynamic_cast<CFactoryObjectPageBase*>(dlg.GetFactoryPageList()->GetPage(index));
  }
  // GetWindowRect answers in screen coordinates. They are converted to the client area of parent
  // so that expected positions do not depend on where the dialog stands on the screen.
  static CRect RectIn(CWnd* window, CWnd* parent) {
    CRect r;
    window->GetWindowRect(&r);
    parent->ScreenToClient(&r);
    return r;
  }
};

// The tab index of a definition page is its own index plus the three tabs before it: the last of
// the four pages has index 3 and so becomes tab 6.
TEST_F(FoPages, EveryTabPageOfEveryDefinitionBecomesATabAfterTheDialogsOwn) {
  FakeFoObject obj(&connected, &log);
  CFactoryObjectDefinition& d1 = obj.AddDefinition();
  AddPage(d1, L"D1 P1");
  AddPage(d1, L"D1 P2");
  CFactoryObjectDefinition& d2 = obj.AddDefinition(FO_MODE_COMPACT);
  AddPage(d2, L"D2 P1");
  AddField(d2, AddPage(d2, L"D2 P2"), &log, FO_TEXT, L"Pole", L"nazwa");
  TestPropertyDlg dlg(&obj, res.Handle());
  RunInside(dlg, [&](HWND h) {
    EXPECT_EQ(UiItems(UiFindControl(h, 12320)),
              (std::vector<std::string>{"Ogólne", "Adres", "Uwagi", "D1 P1", "D1 P2", "D2 P1", "D2 P2"}));
    EXPECT_EQ(dlg.GetFactoryPageCount(), 4);
    EXPECT_EQ(dlg.GetTab().m_nCurrent, 0);  // the tab selected before is selected again
    // A compact definition's pages were not brought forward: their windows are not made yet.
    EXPECT_NE(Page(dlg, 1)->m_hWnd, nullptr);
    EXPECT_EQ(Page(dlg, 3)->m_hWnd, nullptr);
    EXPECT_EQ(Page(dlg, 3)->GetPageIndex(), 6);
    // The field already knows its tab index although the window of its page has not been made, so
    // the index cannot depend on the page having been shown.
    auto* field = dynamic_cast<FakeField*>(d2.TabPages[1]->Fields[0].get());
    EXPECT_EQ(field->pageIndex, 6);
  });
}

TEST_F(FoPages, NoTabsOutsideTheErpHostOrForAnObjectWithoutDefinitions) {
  {
    // The host flag is static state that outlives this block. It is set back right after the
    // dialog is constructed and before it is shown, so the three tabs also prove that the flag
    // counts at construction and not when the dialog opens.
    CRtInstance::SetERP(false);
    FakeFoObject obj(&connected, &log);
    AddPage(obj.AddDefinition(), L"D1 P1");
    TestPropertyDlg dlg(&obj, res.Handle());
    CRtInstance::SetERP(true);
    RunInside(dlg, [&](HWND h) { EXPECT_EQ(UiItems(UiFindControl(h, 12320)).size(), 3u); });
  }
  // The host flag is on again here, so the lack of definitions is the only reason for the three
  // tabs.
  dlg_test::FakeObject plain(2, &connected);
  TestPropertyDlg dlg(&plain, res.Handle());
  RunInside(dlg, [&](HWND h) { EXPECT_EQ(UiItems(UiFindControl(h, 12320)).size(), 3u); });
}

// The kind alone does not decide. Kind 3 gets another dialog in mode 2, and kind 8 is split by
// link style in mode 0, while in mode 2 the parameter dialog wins even with link style 1. A null
// type in a row means that the kind has no dialog.
TEST_F(FoPages, TheFactoryPicksTheDialogOfTheKindAndMode) {
  CFactoryObjectDefinition def;
  CFactoryObjectTabPage& page = AddPage(def, L"P");
  const struct {
    LONG kind;
    LONG mode;
    LONG linkStyle;
    const std::type_info* type;
  } cases[] = {
      {0, 0, 0, &typeid(CFactoryObjectFieldEditDlg)},
      {1, 0, 0, &typeid(CFactoryObjectFieldCurrencyDlg)},
      {2, 0, 0, &typeid(CFactoryObjectFieldCurrencyDlg)},
      {3, 0, 0, &typeid(CFactoryObjectFieldDateDlg)},
      {3, 2, 0, &typeid(CFactoryObjectFieldDateParamDlg)},
      {4, 0, 0, &typeid(CFactoryObjectFieldSelectDlg)},
      {5, 0, 0, &typeid(CFactoryObjectFieldLabelDlg)},
      {6, 0, 0, &typeid(CFactoryObjectFieldLabelDlg)},
      {7, 0, 0, &typeid(CFactoryObjectFieldCheckDlg)},
      {8, 0, 0, &typeid(CFactoryObjectFieldLinkDlg)},
      {8, 0, 1, &typeid(CFactoryObjectFieldButtonDlg)},
      {8, 2, 1, &typeid(CFactoryObjectFieldLinkParamDlg)},
      {9, 0, 0, &typeid(CFactoryObjectFieldNumberDlg)},
      {19, 0, 0, &typeid(CFactoryObjectFieldSlownikDlg)},
      {14, 0, 0, &typeid(CFactoryObjectFieldGridDlg)},
      {15, 0, 0, &typeid(CFactoryObjectFieldEditGridDlg)},
      {16, 0, 0, &typeid(CFactoryObjectFieldSubtypeGridDlg)},
      {17, 0, 0, &typeid(CFactoryObjectFieldSubtypeEditGridDlg)},
      {21, 0, 0, nullptr},
      {-1, 0, 0, nullptr},
  };
  // The definition and page are shared by all rows, so fields pile up on the page. This does no
  // harm because each dialog is made from its own field. Mode and link style must be set before
  // CreateFieldDialog, which chooses by them.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    def.Mode = c.mode;
    auto field = AddField(def, page, &log, c.kind, L"F");
    field->linkStyle = c.linkStyle;
    auto dialog = CreateFieldDialog(field.get());
    if (!c.type) {
      EXPECT_EQ(dialog, nullptr);
      continue;
    }
    // This has to stop the test rather than only record a failure, since the next line
    // dereferences the pointer.
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(DynamicType(dialog.get()), *c.type);
  }
}

// The page is 400 pixels wide. In ordinary mode each half of 200 keeps 5 pixels free on both
// sides, which gives columns at 5 and 205 of width 190, and a full row of 390. In compact mode the
// columns start at 1 and 200 and are 198 wide.
TEST_F(FoPages, FieldsAreLaidOutInTwoColumnsInPixels) {
  for (LONG mode : {FO_MODE_ORDINARY, FO_MODE_COMPACT}) {
    SCOPED_TRACE(mode);
    FakeFoObject obj(&connected, &log);
    CFactoryObjectDefinition& def = obj.AddDefinition(mode);
    CFactoryObjectTabPage& page = AddPage(def, L"Układ");
    AddField(def, page, &log, FO_TEXT, L"L1", L"nazwa");
    AddField(def, page, &log, FO_TEXT, L"R1", L"nazwa");
    AddField(def, page, &log, FO_TEXT, L"L2", L"nazwa");
    AddField(def, page, &log, FO_TEXT, L"Full", L"nazwa")->fullRow = true;
    AddField(def, page, &log, FO_TEXT, L"Multi", L"nazwa")->rows = 3;
    TestPropertyDlg dlg(&obj, res.Handle());
    RunInside(dlg, [&](HWND) {
      // Bringing the tab forward makes the page window. Without this step the compact page would
      // have no window and the check below would stop the steps.
      dlg.GetTab().SetActivePage(3);
      CFactoryObjectPageBase* p = Page(dlg, 0);
      ASSERT_NE(p->m_hWnd, nullptr);
      // A fixed size makes the expected pixels independent of the size of the dialog template. The
      // rectangles must be read after this call, because the layout follows the new size.
      p->MoveWindow(0, 0, 400, 300);
      const auto& fields = p->GetFieldDialogs();
      ASSERT_EQ(fields.size(), 5u);
      // The height of a one-row field is measured, not written as a number, and the row positions
      // and the taller field are then expressed through it.
      const int h = RectIn(fields[0].get(), p).Height();
      CRect r0 = RectIn(fields[0].get(), p), r1 = RectIn(fields[1].get(), p), r2 = RectIn(fields[2].get(), p),
            r3 = RectIn(fields[3].get(), p), r4 = RectIn(fields[4].get(), p);
      if (mode == FO_MODE_ORDINARY) {
        EXPECT_EQ((std::vector<LONG>{r0.left, r0.top, r0.Width()}), (std::vector<LONG>{5, 5, 190}));
        EXPECT_EQ((std::vector<LONG>{r1.left, r1.top, r1.Width()}), (std::vector<LONG>{205, 5, 190}));
        // Rows follow each other without a gap: L1 and R1 share the first row at 5, and L2 opens
        // the second at 5 + h.
        EXPECT_EQ(r2.top, 5 + h);
        // A full-row field after a single left-column field starts a new row below it.
        EXPECT_EQ((std::vector<LONG>{r3.left, r3.top, r3.Width()}), (std::vector<LONG>{5, 5 + 2 * h, 390}));
      } else {
        EXPECT_EQ((std::vector<LONG>{r0.left, r0.Width(), r1.left, r1.Width()}), (std::vector<LONG>{1, 198, 200, 198}));
      }
      // Three rows of 13 pixels: the dialog grows by 26.
      EXPECT_EQ(r4.Height(), h + 26);
      EXPECT_EQ(GetDlgCtrlID(fields[4]->m_hWnd), 1004);
    });
    if (mode == FO_MODE_COMPACT) {
      EXPECT_NE(std::find(log.begin(), log.end(), "window Full"), log.end());
    }
  }
}

// What a field's value control shows: the chosen entry of a list, the state of a check box, else its text.
std::string Shown(HWND control) {
  // The window class decides what to read, because the text of a check box is its caption and says
  // nothing about its state. Any class not named here falls through to the plain window text.
  const std::string kind = GetBuiltInClassName(control);
  if (kind == WC_COMBOBOX) return UiSelectedText(control);
  if (kind == WC_BUTTON) return UiDescribe(control).check ? "[x]" : "[ ]";
  return UiText(control);
}

std::string ColumnText(_Recordset* rs, const wchar_t* column) {
  // Null is answered before the conversion, since a VT_NULL variant cannot be changed to a string
  // and ChangeType would throw. Other types become text, so one expected string per row is enough:
  // a stored long 2 reads "2" and a true boolean reads "-1".
  _variant_t value = rs->GetCollect(_variant_t(column));
  if (value.vt == VT_NULL) return "null";
  _variant_t text;
  text.ChangeType(VT_BSTR, &value);
  return U8(text.bstrVal);
}

// One table of kinds: what the control shows for the stored value, whether an edit reaches the object
// at once, and what the page saves back.
TEST_F(FoPages, EverySingleValueKindLoadsAndSavesItsColumn) {
  _variant_t date;
  date.vt = VT_DATE;
  date.date = EsfDate(2024, 3, 1);
  _variant_t null;
  null.vt = VT_NULL;
  // The placeholder is replaced by the computed filter of the field, or by 1 = 1 if that is empty.
  // The Rodzaj row therefore asks for WHERE r_Aktywny = 1, and the Slownik row gets the whole
  // list.
  const std::wstring kRodzaj = L"SELECT r_Id, r_Nazwa FROM sl_Rodzaj WHERE {filtr} ORDER BY r_Id";
  // Both helpers return a step to be run later, so the inner lambda captures its argument by
  // value: the parameter is gone by the time the step runs.
  auto type = [](const char* text) { return [text](HWND h) { EXPECT_TRUE(UiSetText(h, text)); }; };
  auto choose = [](int index) { return [index](HWND h) { EXPECT_TRUE(UiSelectIndex(h, index)); }; };
  // Lists show names but save ids. For Rodzaj the list reads Hurt, Detal, O'Brien with ids 1, 2,
  // 3: the stored 3 shows O'Brien, and choosing index 1 picks Detal and saves "2". For Slownik
  // index 2 saves "3" in the same way. The parameter date is a list too, where index 4 saves "4".
  // An ordinary date that is cleared saves null, not an empty string.
  const struct Row {
    const char* name;
    LONG kind;
    LONG mode;
    const wchar_t* column;
    _variant_t stored;
    std::wstring sql, filter;
    std::string shown;
    std::function<void(HWND)> edit;  // none: the value is saved as loaded
    bool notifies;                   // an edit goes to the object at once
    std::string saved;
  } rows[] = {
      {"Nazwa", FO_TEXT, 0, L"nazwa", _variant_t(L"Stara"), L"", L"", "Stara", type("Nowa"), true, "Nowa"},
      {"Kwota", FO_AMOUNT, 0, L"kwota", _variant_t(12.5), L"", L"", "12.5", type("99.25"), true, "99.25"},
      {"Data", FO_DATE, 0, L"data", date, L"", L"", "2024-03-01", type(""), true, "null"},
      // The stored entry the filter hides is added from the unfiltered list, and chosen.
      {"Rodzaj", FO_SELECT, 0, L"rodzaj", _variant_t(3L), kRodzaj, L"r_Aktywny = 1", "O'Brien", choose(1), true, "2"},
      {"Aktywny", FO_CHECK, 0, L"aktywny", null, L"", L"", "[ ]", [](HWND h) { UiSetCheck(h, true); }, true, "-1"},
      {"Opis", FO_LABEL, 0, nullptr, null, L"", L"", "Tekst etykiety", nullptr, false, ""},
      {"Slownik", FO_SLOWNIK, 0, L"slownik", _variant_t(1L), kRodzaj, L"", "Hurt", choose(2), true, "3"},
      // Empty, the personnel field shows the logged-on user (id 2), and saves that id.
      {"Osoba", FO_PERSONEL, 0, L"osoba", null, kRodzaj, L"", "Detal", nullptr, false, "2"},
      {"Domyslna", FO_DATE, FO_MODE_PARAMETER, L"domyslna", _variant_t(3L), L"", L"", "Koniec miesiąca", choose(4),
       false, "4"},
      {"Adres", FO_LINK, FO_MODE_PARAMETER, L"adres", _variant_t(L"https://a"), L"", L"", "https://a",
       type("https://b"), false, "https://b"},
  };
  FakeFoObject obj(&connected, &log);
  // The mode belongs to the definition and not to the field, so the parameter rows need a
  // definition and a page of their own.
  CFactoryObjectTabPage* pages[] = {&AddPage(obj.AddDefinition(), L"Dane"),
                                    &AddPage(obj.AddDefinition(FO_MODE_PARAMETER), L"Parametry")};
  for (const Row& r : rows) {
    // The comparison serves as the index: false gives the ordinary page 0 and true the parameter
    // page 1. The same expression finds the tab further down.
    CFactoryObjectTabPage& page = *pages[r.mode == FO_MODE_PARAMETER];
    auto field = AddField(*page.Definition, page, &log, r.kind, _com_util::FromUtf8(r.name), r.column ? r.column : L"");
    field->sql = r.sql;
    field->computedFilter = r.filter;
    // The stored value must be in the record before the page is shown, because the controls are
    // filled from there.
    if (r.column) obj.main->PutCollect(_variant_t(r.column), r.stored);
  }

  TestPropertyDlg dlg(&obj, res.Handle());
  RunInside(dlg, [&](HWND) {
    // One counter per page keeps rows and field dialogs in step, since each page numbers its
    // dialogs from 0. This works only while every row yields a dialog: a hidden field or a kind
    // without a dialog would shift the ones after it.
    size_t next[2] = {0, 0};
    for (const Row& r : rows) {
      SCOPED_TRACE(r.name);
      const int pageIndex = r.mode == FO_MODE_PARAMETER;
      dlg.GetTab().SetActivePage(3 + pageIndex);
      const auto& f = Page(dlg, pageIndex)->GetFieldDialogs();
      ASSERT_LT(next[pageIndex], f.size());
      HWND value = GetDlgItem(f[next[pageIndex]++]->m_hWnd, FO_IDC_VALUE);
      EXPECT_EQ(Shown(value), r.shown);
      // The filter leaves Hurt and Detal, and the stored entry is appended behind them, so it does
      // not keep its place from the ORDER BY.
      if (r.kind == FO_SELECT) {
        EXPECT_EQ(UiItems(value), (std::vector<std::string>{"Hurt", "Detal", "O'Brien"}));
      }
      if (!r.edit) continue;
      // Loading and earlier rows have written to the log as well. Clearing it here ensures that an
      // "after" entry comes from this edit.
      log.clear();
      r.edit(value);
      // On the parameter page an edit is silent: its value reaches the record only through
      // SaveData below.
      EXPECT_EQ(std::find(log.begin(), log.end(), "after " + std::string(r.name)) != log.end(), r.notifies);
    }
    // Saving has to happen while the dialog is open, because the values are taken from the
    // controls. Both pages are saved, each writing only its own fields.
    Page(dlg, 0)->SaveData();
    Page(dlg, 1)->SaveData();
  });
  // The record is read after the dialog was cancelled: Cancel does not take back what SaveData has
  // written. Rows without a column have nothing to compare.
  for (const Row& r : rows) {
    if (!r.column) continue;
    EXPECT_EQ(ColumnText(obj.main, r.column), r.saved) << r.name;
  }
}

TEST_F(FoPages, AChangeGoesThroughTheEventsAndTheFieldOrIsRefused) {
  FakeFoObject obj(&connected, &log);
  CFactoryObjectDefinition& def = obj.AddDefinition();
  CFactoryObjectTabPage& page = AddPage(def, L"Dane");
  auto name = AddField(def, page, &log, FO_TEXT, L"Nazwa", L"nazwa");
  AddField(def, page, &log, FO_CHECK, L"Aktywny", L"aktywny");
  obj.main->PutCollect(_variant_t(L"nazwa"), _variant_t(L"Stara"));
  TestPropertyDlg dlg(&obj, res.Handle());
  RunInside(dlg, [&](HWND) {
    dlg.GetTab().SetActivePage(3);
    const auto& f = Page(dlg, 0)->GetFieldDialogs();
    HWND edit = GetDlgItem(f[0]->m_hWnd, FO_IDC_VALUE);
    // Showing the page has logged entries of its own. They are dropped so that the whole log can
    // be compared, order included.
    log.clear();
    UiSetText(edit, "Nowa");
    // The veto is asked first, with the new value, and only then is the value put into the field.
    // The other fields hear of the change before the object does, and the field that changed is
    // not told about itself.
    EXPECT_EQ(log, (Log{"before Nazwa Nowa", "put Nazwa Nowa", "after Nazwa", "changed Aktywny <- Nazwa",
                        "begin change", "object changed Nazwa"}));
    // A refused change brings the stored value back, and nothing follows.
    log.clear();
    obj.events.refuseChange = true;
    UiSetText(edit, "Zła");
    EXPECT_EQ(log, (Log{"before Nazwa Zła"}));
    // "Stara" comes back and not the accepted "Nowa": the text is reloaded from the record, which
    // the earlier edit has not altered, since nothing was saved.
    EXPECT_EQ(UiText(edit), "Stara");
    // A field that does not take the value: a tip says why, and the stored value is shown again.
    obj.events.refuseChange = false;
    // Here the events agree and the field itself fails, which is a later stage than the veto. The
    // refusal flag must be off again, or the edit would never get as far as the field.
    name->putResult = E_INVALIDARG;
    // Tips pile up in the driver, so only the growth by one is compared.
    const size_t tips = driver.tips.size();
    UiSetText(edit, "Inna");
    EXPECT_EQ(driver.tips.size(), tips + 1);
    EXPECT_EQ(UiText(edit), "Stara");
    // The check box sends its click.
    log.clear();
    // The failing result was set on the text field alone and does not touch this one. The put
    // entry has index 1 because the "before" entry precedes it, and -1 is how a checked box is
    // passed on.
    UiSetCheck(GetDlgItem(f[1]->m_hWnd, FO_IDC_VALUE), true);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[1], "put Aktywny -1");
  });
}

TEST_F(FoPages, PageEventsAndReadOnlyPages) {
  FakeFoObject obj(&connected, &log);
  CFactoryObjectDefinition& def = obj.AddDefinition();
  CFactoryObjectTabPage& page = AddPage(def, L"Dane");
  AddField(def, page, &log, FO_TEXT, L"Nazwa", L"nazwa");
  AddField(def, page, &log, FO_TEXT, L"Ukryte", L"nazwa")->visible = false;
  AddPage(def, L"Puste");
  TestPropertyDlg dlg(&obj, res.Handle());
  // Read-only must be set before the dialog opens, so that the field dialogs take it over when
  // they are made.
  dlg.SetReadOnly(TRUE);
  RunInside(dlg, [&](HWND) {
    dlg.GetTab().SetActivePage(3);
    EXPECT_EQ(Page(dlg, 0)->GetFieldDialogs().size(), 1u);  // the invisible field leaves no trace
    EXPECT_TRUE(Page(dlg, 0)->GetFieldDialogs()[0]->IsReadOnly());
    dlg.GetTab().SetActivePage(4);
    // A page without fields is still made and can be activated; it merely has no field dialogs.
    EXPECT_TRUE(Page(dlg, 1)->GetFieldDialogs().empty());
  });
  // The log was never cleared, so it spans the whole life of the dialog, and only the presence of
  // an entry is checked, not its place. The number 3 is the tab index, and moving on to tab 4
  // deactivates tab 3.
  EXPECT_NE(std::find(log.begin(), log.end(), "page loaded 3"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "activate 3"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "deactivate 3"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "state Nazwa 16"), log.end());
}

// A link field that tells its style and nothing more.
class LinkOnlyField : public BareField, public IFactoryObjectFieldLink {
 public:
  using BareField::BareField;
  // The class does not implement ILinkClickedNotifier. With style 1 the field becomes a button,
  // which needs that interface, and so it counts as faulty even though its style can be read.
  LONG GetLinkStyle() override { return style; }
  LONG style = 0;
};

TEST_F(FoPages, AFieldWithoutItsKindInterfaceIsEmptyDisabledAndLogged) {
  const std::wstring kFiltered = L"SELECT r_Id, r_Nazwa FROM sl_Rodzaj WHERE {filtr}";
  const std::wstring kPlain = L"SELECT r_Id, r_Nazwa FROM sl_Rodzaj";
  // The makers return functions because a field needs its definition, and each case builds a new
  // one. Kind and SQL are captured by value, as they must outlive this call.
  auto selectOnly = [](LONG kind, std::wstring sql) {
    return [kind, sql](CFactoryObjectDefinition* d, std::wstring name) -> FactoryFieldPtr {
      auto field = std::make_shared<SelectOnlyField>(d, kind, name, L"rodzaj");
      field->sql = sql;
      return field;
    };
  };
  auto bare = [](LONG kind) {
    return [kind](CFactoryObjectDefinition* d, std::wstring name) -> FactoryFieldPtr {
      return std::make_shared<BareField>(d, kind, name, L"rodzaj");
    };
  };
  auto linkOnly = [](LONG style) {
    return [style](CFactoryObjectDefinition* d, std::wstring name) -> FactoryFieldPtr {
      auto field = std::make_shared<LinkOnlyField>(d, FO_LINK, name, L"");
      field->style = style;
      return field;
    };
  };
  // A missing interface does not always disable the field. The same SelectOnlyField is faulty when
  // its SQL holds the placeholder, because nothing can compute the filter, and works with all
  // three entries when it does not. The dictionary case is logged but stays usable, so "missing"
  // and "faulty" are separate columns.
  const struct {
    const char* name;
    std::function<FactoryFieldPtr(CFactoryObjectDefinition*, std::wstring)> make;
    const char* missing;  // the interface logged, if any
    bool faulty;          // shown empty and disabled
    size_t items;         // entries of a list
  } cases[] = {
      {"Goły", bare(FO_SELECT), "IFactoryObjectFieldSelect", true, 0},
      // The filter's raw text never reaches the SQL: the list stays empty.
      {"BezFiltra", selectOnly(FO_SELECT, kFiltered), "IFieldWithDynamicSqlCalc", true, 0},
      {"BezZnacznika", selectOnly(FO_SELECT, kPlain), nullptr, false, 3},
      {"Etykieta", bare(FO_LABEL), "IFactoryObjectFieldLabel", true, 0},
      {"Łącze", bare(FO_LINK), "IFactoryObjectFieldLink", true, 0},
      {"Przycisk", linkOnly(1), "ILinkClickedNotifier", true, 0},
      // Without its dictionary only the add button is off.
      {"Słownik", selectOnly(FO_SLOWNIK, kPlain), "IFactoryObjectFieldSlownik", false, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFoObject obj(&connected, &log);
    CFactoryObjectDefinition& def = obj.AddDefinition();
    CFactoryObjectTabPage& page = AddPage(def, L"Dane");
    // The field goes straight into the page because AddField would create a FakeField, which has
    // the very interfaces these cases must lack.
    page.Fields.push_back(c.make(&def, _com_util::FromUtf8(c.name)));
    obj.main->PutCollect(_variant_t(L"rodzaj"), _variant_t(1L));
    // The fault list is shared and keeps growing from case to case. Its size is noted before the
    // dialog opens, and only the lines behind it are looked at later.
    const size_t faults = FactoryFieldFaults().size();
    TestPropertyDlg dlg(&obj, res.Handle());
    RunInside(dlg, [&](HWND) {
      dlg.GetTab().SetActivePage(3);
      const auto& f = Page(dlg, 0)->GetFieldDialogs();
      ASSERT_EQ(f.size(), 1u);
      HWND value = GetDlgItem(f[0]->m_hWnd, FO_IDC_VALUE);
      EXPECT_EQ(f[0]->IsDefinitionFaulty(), c.faulty);
      EXPECT_EQ(IsWindowEnabled(value) != FALSE, !c.faulty);
      EXPECT_EQ(UiItems(value).size(), c.items);
      if (c.faulty) {
        EXPECT_EQ(UiText(value), "");
      }
      // Only the dictionary dialog has this button. For the other kinds GetDlgItem returns null
      // and the check is skipped.
      if (HWND add = GetDlgItem(f[0]->m_hWnd, FO_IDC_SLOWNIK_ADD)) {
        EXPECT_FALSE(IsWindowEnabled(add));
      }
    });
    const std::vector<std::string> logged(FactoryFieldFaults().begin() + std::ptrdiff_t(faults),
                                          FactoryFieldFaults().end());
    // One line must name both the field and the interface. c.missing is tested before it is passed
    // to find, which must not be given a null pointer.
    const bool named = std::any_of(logged.begin(), logged.end(), [&](const std::string& line) {
      return line.find(c.name) != std::string::npos && c.missing && line.find(c.missing) != std::string::npos;
    });
    EXPECT_EQ(named, c.missing != nullptr);
    // No matching line is not enough for a case that should work: nothing at all may have been
    // logged. The message is built only if the check fails, so front() is not called on an empty
    // list.
    if (!c.missing) {
      EXPECT_TRUE(logged.empty()) << logged.front();
    }
  }
}

// A link dialog that records its reloads and whether they ran quietly.
template <class Base>
class RecordingLink : public Base {
 public:
  // The base version is not called, so the control keeps its content and only the call is counted.
  // The member needs this-> because it comes from a base class that depends on the template
  // parameter.
  void LoadValue() override { reloads.push_back(this->m_bReloading); }
  std::vector<bool> reloads;
};

// The order is the hook with the veto, the opening by the field, then the hook afterwards, which
// gets 0 if the field handled the link and 1 if it did not. An unbound definition stops after the
// click notice: neither hook is called and nothing opens.
TEST_F(FoPages, OpeningALinkOrButtonGoesThroughTheObjectsHooks) {
  const struct {
    const char* name;
    LONG mode;
    bool refuse, handles;
    Log expected;
    std::vector<bool> reloads;
  } cases[] = {
      {"handled",
       FO_MODE_ORDINARY,
       false,
       true,
       Log{"link Www", "before link Www https://x/7", "open https://x/7", "after link Www 0"},
       {}},
      {"not handled",
       FO_MODE_ORDINARY,
       false,
       false,
       Log{"link Www", "before link Www https://x/7", "open https://x/7", "after link Www 1"},
       {}},
      // A refused link opens nothing and brings the stored value back without a change notice.
      {"refused", FO_MODE_ORDINARY, true, true, Log{"link Www", "before link Www https://x/7"}, {true}},
      {"unbound", FO_MODE_UNBOUND, false, true, Log{"link Www"}, {}},
  };
  // Links and buttons must behave alike, so each case runs for both dialogs with the same expected
  // log.
  for (LONG style : {0, 1}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (style ? " button" : " link"));
      FakeFoObject obj(&connected, &log);
      CFactoryObjectDefinition& def = obj.AddDefinition(c.mode);
      AddPage(def, L"Dane");
      auto field = std::make_shared<FakeField>(&log, &def, FO_LINK, L"Www");
      field->sql = L"https://x/{id}";
      // The hooks are expected to see this computed address and not the raw text with its {id}
      // placeholder.
      field->computedFilter = L"https://x/7";
      field->handlesLink = c.handles;
      obj.events.refuseLink = c.refuse;
      RecordingLink<CFactoryObjectFieldLinkDlg> link;
      RecordingLink<CFactoryObjectFieldButtonDlg> button;
      // Both dialogs exist but only the chosen one gets a window. The cast on one branch gives the
      // conditional a common type, since neither of the two classes converts to the other.
      CFactoryObjectLinkBaseDlg& dialog = style ? static_cast<CFactoryObjectLinkBaseDlg&>(button) : link;
      dialog.SetElement(field);
      dialog.SetObject(static_cast<IVktItem*>(&obj));
      TestPropertyDlg dlg(&obj, res.Handle());
      RunInside(dlg, [&](HWND) {
        dlg.GetTab().SetActivePage(3);
        // The field is not in the page's list, so its dialog is placed there by hand, and the page
        // must have been shown first to serve as parent. The log is cleared afterwards to leave
        // only what the click causes.
        dialog.CreateInParent(Page(dlg, 0), 0);
        log.clear();
        EXPECT_TRUE(UiClick(GetDlgItem(dialog.m_hWnd, FO_IDC_VALUE)));
        EXPECT_EQ(log, c.expected);
        EXPECT_EQ(style ? button.reloads : link.reloads, c.reloads);
        // The test owns this dialog, not the page, so its window is removed here while the parent
        // still exists.
        dialog.DestroyWindow();
      });
    }
  }
}

// Two captions of different length show that the size follows the text. A caption measuring 40 by
// 13 pixels, for example, needs a button of 60 by 23.
TEST_F(FoPages, AButtonIsItsCaptionWithTwentyPixelsAcrossAndTenDown) {
  FakeFoObject obj(&connected, &log);
  CFactoryObjectDefinition& def = obj.AddDefinition();
  CFactoryObjectTabPage& page = AddPage(def, L"Dane");
  for (const wchar_t* caption : {L"Otwórz", L"Otwórz dokument źródłowy"}) {
    auto field = AddField(def, page, &log, FO_LINK, caption);
    field->label = caption;
    field->linkStyle = 1;
  }
  TestPropertyDlg dlg(&obj, res.Handle());
  RunInside(dlg, [&](HWND) {
    dlg.GetTab().SetActivePage(3);
    CFactoryObjectPageBase* p = Page(dlg, 0);
    p->MoveWindow(0, 0, 400, 300);  // the layout leaves the button's size alone
    for (const auto& field : p->GetFieldDialogs()) {
      CClientDC dc(field.get());
      // The text must be measured in the font of the dialog. A fresh device context has the system
      // font selected, which would give another width and height.
      dc.SelectObject(field->GetFont());
      const CSize text = dc.GetTextExtent(CString(field->GetElement()->GetLabel().c_str()));
      const CRect button = RectIn(field->GetDlgItem(FO_IDC_VALUE), field.get());
      EXPECT_EQ((std::vector<LONG>{button.left, button.top, button.Width(), button.Height()}),
                (std::vector<LONG>{0, 0, text.cx + 20, text.cy + 10}));
    }
  });
}

// Statics, group boxes and the background take the stock colours; edits and lists keep their own.
TEST_F(FoPages, FieldDialogsColourOnlyTheirStaticsAndBackground) {
  FakeFoObject obj(&connected, &log);
  CFactoryObjectDefinition& def = obj.AddDefinition();
  AddField(def, AddPage(def, L"Dane"), &log, FO_TEXT, L"Nazwa", L"nazwa");
  TestPropertyDlg dlg(&obj, res.Handle());
  RunInside(dlg, [&](HWND) {
    dlg.GetTab().SetActivePage(3);
    HWND field = Page(dlg, 0)->GetFieldDialogs()[0]->m_hWnd;
    const HBRUSH stock = CPelStock::GetColorBrush(17);
    const struct {
      UINT message;
      HWND control;
      bool stocked;
    } cases[] = {
        {WM_CTLCOLORSTATIC, GetDlgItem(field, FO_IDC_LABEL), true},
        {WM_CTLCOLORDLG, field, true},
        {WM_CTLCOLOREDIT, GetDlgItem(field, FO_IDC_VALUE), false},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.message);
      // The context only carries the text colour to the dialog and back; nothing is drawn. The odd
      // colour set next serves as a mark: if it is still there after the message, the dialog left
      // the text colour alone.
      CClientDC dc(nullptr);
      dc.SetTextColor(RGB(1, 2, 3));
      // A colour message passes the device context and the control, and its result is the
      // background brush. Calling SendMessage directly tests the answer without waiting for a
      // repaint.
      auto brush = reinterpret_cast<HBRUSH>(
          SendMessage(field, c.message, reinterpret_cast<WPARAM>(dc.m_hDC), reinterpret_cast<LPARAM>(c.control)));
      EXPECT_EQ(brush == stock, c.stocked);
      EXPECT_EQ(dc.GetTextColor() == RGB(1, 2, 3), !c.stocked);
    }
  });
}

}  // namespace
}  // namespace fo_test

namespace fo_test {
namespace {

TEST_F(FoPages, CtrlEnterInAFieldAcceptsTheObjectDialogWhenItsApplySucceeds) {
  for (bool applies : {false, true}) {
    SCOPED_TRACE(applies);
    FakeFoObject obj(&connected, &log);
    CFactoryObjectDefinition& def = obj.AddDefinition(FO_MODE_PARAMETER);
    AddField(def, AddPage(def, L"Dane"), &log, FO_TEXT, L"Nazwa", L"nazwa");
    dlg_test::TestPropertyDlg dlg(&obj, res.Handle());
    // With saving on, Apply fails and the dialog must stay open; with saving off, Apply succeeds
    // and the same key press closes it.
    dlg.m_bSaveOnApply = !applies;  // saving goes through a host that cannot save
    auto& script = driver.OnDialog(610).Do([&](HWND) {
      dlg.GetTab().SetActivePage(3);
      auto* page = dynamic_cast<CFactoryObjectPageBase*>(dlg.GetFactoryPageList()->GetPage(0));
      ::SetFocus(GetDlgItem(page->GetFieldDialogs()[0]->m_hWnd, FO_IDC_VALUE));
      UiPressKey(VK_RETURN, true);
    });
    // Cancel is queued only for the failing case, where the dialog is still open after the key
    // press and DoModal would otherwise not return. In the other case the dialog is already gone.
    if (!applies) script.Cancel();
    EXPECT_EQ(dlg.DoModal(), applies ? IDOK : IDCANCEL);
  }
}

}  // namespace
}  // namespace fo_test

namespace fo_test {
namespace {

// A field that cannot save leaves its reason in the object's error list, which stops the dialog's OK;
// the other fields still save.
TEST_F(FoPages, AFieldThatCannotSaveStopsTheSaveAndTheOthersStillSave) {
  FakeFoObject obj(&connected, &log);
  CFactoryObjectDefinition& def = obj.AddDefinition();
  CFactoryObjectTabPage& page = AddPage(def, L"Dane");
  // The record has no such column. The failing field stands first on purpose: if the save stopped
  // at the first error, the second field would not be written.
  AddField(def, page, &log, FO_TEXT, L"Brak", L"brak_kolumny");
  AddField(def, page, &log, FO_TEXT, L"Nazwa", L"nazwa");
  dlg_test::TestPropertyDlg dlg(&obj, res.Handle());
  // Saving through the host is switched off, so the failed field alone can keep OK from closing
  // the dialog.
  dlg.m_bSaveOnApply = FALSE;
  driver.OnDialog(610)
      .Do([&](HWND) {
        dlg.GetTab().SetActivePage(3);
        auto* p = dynamic_cast<CFactoryObjectPageBase*>(dlg.GetFactoryPageList()->GetPage(0));
        UiSetText(GetDlgItem(p->GetFieldDialogs()[1]->m_hWnd, FO_IDC_VALUE), "Zapisana");
      })
      .Ok()
      .Cancel();
  // OK comes first in the script, so a result of IDCANCEL proves that it left the dialog open and
  // that Cancel had to end it.
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(std::wstring(_bstr_t(obj.main->GetCollect(_variant_t(L"nazwa")))), L"Zapisana");
  ASSERT_GT(obj.GetErrorList()->GetSize(), 0);
}

}  // namespace
}  // namespace fo_test
