// The header dialog through the scripted UI driver: defining a statement, the preselected version,
// which controls a new, copied, existing or imported header leaves open, the parts grid and what is
// stored.
#include "statement/header_dlg.h"

#include "platform/grid/gxui.h"
#include "tests/clock_pin.h"
#include "tests/statement/header_fixture.h"

namespace {

using stmt_test::StatementTest;

constexpr unsigned kDlg = CSprawozdanieFinHeaderDlg::IDD;
constexpr int kGrid = ESF_GRID_CONTROL;

class HeaderDlgTest : public StatementTest {
 protected:
  // The controls sit on a child page, not on the dialog itself, so each lookup of a control starts
  // from here.
  static HWND Page(HWND dlg) { return UiVisibleChildDialog(dlg, ESF_HEADER_PAGE); }
  static bool Enabled(HWND dlg, int id) { return UiDescribe(UiFindControl(Page(dlg), id)).enabled; }
  // The parts the grid lists, each "<Wybrany>:<part>" as the cells show them.
  static std::vector<std::string> Parts(HWND dlg) {
    // Cell 0 is the tick and cell 4 the part. A ticked part reads "1:" and then its text, an
    // unticked one "0:"; any other tick text is passed on as it stands, so a broken cell shows up
    // in a comparison.
    std::vector<std::string> out;
    // The tick, which the grid reads out as "Tak" or "Nie", as 1 or 0.
    for (const auto& row : UiDescribe(UiFindControl(Page(dlg), kGrid)).rows)
      out.push_back((row[0] == "Tak" ? "1" : row[0] == "Nie" ? "0" : row[0]) + ":" + row[4]);
    return out;
  }
  // Turns the check box of the grid row over, as a person does with the space key.
  static void ToggleRow(HWND dlg, ROWCOL row) {
    // Grid rows count from 1 and the tick is column 1, whereas the rows of UiDescribe count from
    // 0. Entry i of Parts is therefore row i + 1 here.
    HWND grid = UiFindControl(Page(dlg), kGrid);
    ASSERT_TRUE(UiGridSetCurrentCell(grid, row, 1));
    UiPressKey(VK_SPACE, false, false, false, UiGridWindow(grid));
  }
  // The column name is joined into the statement because SQL cannot bind a name as a parameter;
  // the id is bound. Numbers come back as decimal text, so all columns can be compared as strings.
  std::wstring StoredText(LONG header, const wchar_t* column) {
    const _variant_t v = esf::host::QueryValue(
        Plain(), std::wstring(L"SELECT ") + column + L" FROM es_SprawozdanieFinNaglowek WHERE sfn_Id = ?",
        {_variant_t(header)});
    return v.vt == VT_BSTR ? std::wstring(v.bstrVal) : std::to_wstring(esf::host::VariantToLong(v));
  }
  LONG CurrentYear() {
    return esf::host::VariantToLong(
        esf::host::QueryValue(Plain(), L"SELECT robr_Id FROM pd_RokObrotowy WHERE robr_Biezacy = 1"));
  }
  // The message after << is evaluated only when the check fails, so front() is never called on an
  // empty list.
  void ExpectNoScriptErrors() { EXPECT_TRUE(driver_.errors.empty()) << driver_.errors.front(); }
  // Opens the header's dialog as the statement list does: S_OK after OK, S_FALSE otherwise.
  HRESULT Edit(const HeaderRef& h) {
    // The dialog runs inside EditInDialog, so the script must be given to driver_ before this
    // call, and whatever the steps store in local variables can be read only after it.
    CComPtr<IVktItemView> view;
    EXPECT_EQ(S_OK, h.item->QueryInterface(IID_IVktItemView, reinterpret_cast<void**>(&view)));
    return view->EditInDialog(nullptr, host_.get());
  }
};

TEST_F(HeaderDlgTest, DefiningANewStatementStoresItsChoices) {
  const XmlDefSprawozdanie* definition = FindDefinition(TJ_INNA, ESF_WERSJA_1_2);
  ASSERT_NE(definition, nullptr);
  // Bit n stands for part n. With parts 0, 1, 2 and 5 mandatory the mask is 1 + 2 + 4 + 32 = 39.
  // The first optional part is then 3, in grid row 4, and ticking it makes the stored value 39 + 8
  // = 47.
  LONG mandatory = 0;
  ROWCOL optionalRow = 0;
  int optionalPart = -1;
  for (size_t i = 0; i < definition->m_parts.size(); ++i) {
    if (definition->m_parts[i].m_bMandatory)
      mandatory |= 1L << definition->m_parts[i].m_nPart;
    else if (optionalPart < 0)
      optionalRow = ROWCOL(i + 1), optionalPart = definition->m_parts[i].m_nPart;
  }
  ASSERT_GE(optionalPart, 0);

  // The host's current fiscal year is the calendar year its database was made in.
  const std::string name = _com_util::ToUtf8(std::wstring(_bstr_t(esf::host::QueryValue(
      Plain(), L"SELECT robr_Nazwa FROM pd_RokObrotowy WHERE robr_Id = ?", {_variant_t(CurrentYear())}))));
  const std::string year = "rok " + name + " (od 01-01-" + name + " do 31-12-" + name + ")";
  auto h = NewHeader();
  driver_.OnDialog(kDlg)
      .Do([&](HWND dlg) {
        EXPECT_EQ(UiText(dlg), "e-Sprawozdanie finansowe");
        EXPECT_EQ(UiItems(UiFindControl(Page(dlg), ESF_IDC_TYP)).size(), 4u);
        // No kind is chosen yet, and the controls that depend on it stay closed with an empty
        // grid. Choosing the kind in a later step is what opens them.
        EXPECT_EQ(UiDescribe(UiFindControl(Page(dlg), ESF_IDC_TYP)).curSel, -1);
        for (int id : {ESF_IDC_OKRES, ESF_IDC_WERSJA, 6347, 7001}) EXPECT_FALSE(Enabled(dlg, id)) << id;
        EXPECT_TRUE(Enabled(dlg, ESF_IDC_TYP));
        EXPECT_TRUE(Parts(dlg).empty());
      })
      .SetText(ESF_IDC_NAZWA, "Sprawozdanie 2021")
      .Select(ESF_IDC_TYP, 0)
      .Do([&](HWND dlg) {
        for (int id : {ESF_IDC_OKRES, ESF_IDC_WERSJA, 6347, 7001}) EXPECT_TRUE(Enabled(dlg, id)) << id;
        HWND period = UiFindControl(Page(dlg), ESF_IDC_OKRES);
        EXPECT_EQ(UiItems(period), (std::vector<std::string>{year}));
        EXPECT_EQ(UiSelectedText(period), year);
        HWND version = UiFindControl(Page(dlg), ESF_IDC_WERSJA);
        EXPECT_EQ(UiItems(version).size(), GetDefinitionsOfKind(TJ_INNA).size());
        // The version is read from the item's data and not from its position, so the order of the
        // list does not matter.
        EXPECT_EQ(UiItemData(version, UiDescribe(version).curSel), ESF_WERSJA_1_2);
        EXPECT_EQ(UiSelectedText(version), "SprFinJednostkaInnaWZlotych (2) (1-2) (" +
                                               COleDateTime(definition->m_dtValidFrom).Format("%d-%m-%Y").str() +
                                               " - " + COleDateTime(definition->m_dtValidTo).Format("%d-%m-%Y").str() +
                                               ")");
        // Mandatory parts come ticked; their ticks cannot be taken away.
        const std::vector<std::string> parts = Parts(dlg);
        ASSERT_EQ(parts.size(), definition->m_parts.size());
        for (size_t i = 0; i < parts.size(); ++i)
          EXPECT_EQ(parts[i].substr(0, 1), definition->m_parts[i].m_bMandatory ? "1" : "0") << parts[i];
        // The first row is a mandatory part, so the key press must leave its tick at 1. The next
        // step presses the same key on an optional row, where it does take effect.
        ToggleRow(dlg, 1);
        EXPECT_EQ(Parts(dlg)[0].substr(0, 1), "1");
      })
      .Do([&](HWND dlg) { ToggleRow(dlg, optionalRow); })
      .Click(CSprawozdanieFinHeaderPodstPage::IDC_KAS)
      .Ok();
  EXPECT_EQ(S_OK, Edit(h));
  ExpectNoScriptErrors();
  EXPECT_TRUE(Errors(h.item).empty());

  LONG id = 0;
  // The id is read only after the dialog has saved, since an unsaved header carries a temporary
  // one.
  ASSERT_EQ(S_OK, h->GetFieldLong(L"sfn_Id", &id));
  EXPECT_EQ(StoredText(id, L"sfn_Nazwa"), L"Sprawozdanie 2021");
  EXPECT_EQ(StoredText(id, L"sfn_Typ"), L"1");
  EXPECT_EQ(StoredText(id, L"sfn_IdRoku"), std::to_wstring(CurrentYear()));
  EXPECT_EQ(StoredText(id, L"sfn_WersjaTechniczna"), L"2");
  EXPECT_EQ(StoredText(id, L"sfn_WersjaSchemy"), L"1-2");
  EXPECT_EQ(StoredText(id, L"sfn_Wariant"), L"1");
  EXPECT_EQ(StoredText(id, L"sfn_MiejsceSkladania"), L"1");
  // The stored set holds the mandatory parts and the one ticked by hand, so the ticks proposed by
  // the dialog are saved along with the user's own.
  EXPECT_EQ(StoredText(id, L"sfn_WybraneRodzaje"), std::to_wstring(mandatory | (1L << optionalPart)));
}

TEST_F(HeaderDlgTest, TheVersionValidTodayIsPreselected) {
  struct Case {
    DATE today;
    // The two dates lie on either side of the change: 31 August 2019 still gets 1-0E, 1 September
    // 2019 already gets 1-2.
    LONG version;
  } cases[] = {{EsfDate(2019, 8, 31), ESF_WERSJA_1_0E}, {EsfDate(2019, 9, 1), ESF_WERSJA_1_2}};
  for (const Case& c : cases) {
    // A DATE counts days, so 0.4 is 9.6 hours, or 09:36. A time of day on the boundary date must
    // not change the version. The clock has to be set before the dialog opens and is released at
    // the end of each round.
    ClockPin clock(c.today + 0.4);
    auto h = NewHeader();
    // If the script step never ran, -1 would remain and the comparison after Edit would fail.
    LONG shown = -1;
    driver_.OnDialog(kDlg)
        .Select(ESF_IDC_TYP, 1)
        .Do([&](HWND dlg) {
          HWND version = UiFindControl(Page(dlg), ESF_IDC_WERSJA);
          shown = LONG(UiItemData(version, UiDescribe(version).curSel));
        })
        .Cancel();
    Edit(h);
    EXPECT_EQ(shown, c.version) << c.today;
  }
  ExpectNoScriptErrors();
}

TEST_F(HeaderDlgTest, ControlStatesOfStoredCopiedAndImportedHeaders) {
  const LONG stored = InsertHeader(L"Zapisane", TJ_INNA, ESF_WERSJA_1_2);
  const LONG imported = InsertHeader(L"Zaimportowane", TJ_INNA, ESF_WERSJA_1_2);
  esf::host::ExecuteSql(Plain(), L"UPDATE es_SprawozdanieFinNaglowek SET sfn_Importowany = 1 WHERE sfn_Id = ?",
                        {_variant_t(imported)});
  const LONG approved = InsertHeader(L"Zatwierdzone", TJ_INNA, ESF_WERSJA_1_2, EsfDate(2020, 12, 31), true);
  struct Case {
    const char* name;
    // Each header is opened only in its own round of the loop, after all the rows above exist.
    std::function<HeaderRef()> open;
    bool editable;  // name and filing place
  };
  const Case cases[] = {
      {"stored", [&] { return LoadHeader(stored); }, true},
      {"imported", [&] { return LoadHeader(imported); }, true},
      {"copy",
       [&] {
         HeaderRef h = MakeHeader();
         EXPECT_EQ(S_OK, h->NewFromSource(Owner(), esf_test::V(stored)));
         return h;
       },
       true},
      {"approved, only shown", [&] { return LoadHeader(approved); }, false},
  };
  for (const Case& c : cases) {
    HeaderRef h = c.open();
    driver_.OnDialog(kDlg)
        .Do([&](HWND dlg) {
          for (int id : {ESF_IDC_TYP, ESF_IDC_OKRES, ESF_IDC_WERSJA, 7004, 6347, 7001})
            EXPECT_FALSE(Enabled(dlg, id)) << c.name << " " << id;
          const UiControlState name = UiDescribe(UiFindControl(Page(dlg), ESF_IDC_NAZWA));
          // An edit box can be closed in two ways, disabled or read-only, and either one counts as
          // not editable.
          EXPECT_EQ(name.enabled && !name.readOnly, c.editable) << c.name;
          EXPECT_EQ(Enabled(dlg, CSprawozdanieFinHeaderPodstPage::IDC_KRS), c.editable) << c.name;
          EXPECT_EQ(UiItemData(UiFindControl(Page(dlg), ESF_IDC_TYP),
                               UiDescribe(UiFindControl(Page(dlg), ESF_IDC_TYP)).curSel),
                    TJ_INNA)
              << c.name;
          // The stored filing place has to be shown even where the buttons are closed, as for the
          // approved header.
          EXPECT_EQ(UiDescribe(UiFindControl(Page(dlg), CSprawozdanieFinHeaderPodstPage::IDC_KAS)).check, BST_CHECKED)
              << c.name;
        })
        .Cancel();
    Edit(h);
  }
  ExpectNoScriptErrors();

  // An imported header keeps its version closed even where a new header would open it.
  auto fresh = NewHeader();
  // The flag is set before the dialog opens. Choosing a kind then opens the period as for any new
  // header but leaves the version closed.
  ASSERT_EQ(S_OK, fresh->SetFieldValue(L"sfn_Importowany", _variant_t(true)));
  driver_.OnDialog(kDlg)
      .Select(ESF_IDC_TYP, 0)
      .Do([&](HWND dlg) {
        EXPECT_TRUE(Enabled(dlg, ESF_IDC_OKRES));
        EXPECT_FALSE(Enabled(dlg, ESF_IDC_WERSJA));
      })
      .Cancel();
  Edit(fresh);
  ExpectNoScriptErrors();
}

TEST_F(HeaderDlgTest, ComputedPartsStayChosenAndFixTheFilingPlace) {
  const XmlDefSprawozdanie* definition = FindDefinition(TJ_INNA, ESF_WERSJA_1_2);
  ASSERT_NE(definition, nullptr);
  // The first part that is not mandatory, computed: its tick cannot be taken away either.
  size_t optional = 0;
  while (optional < definition->m_parts.size() && definition->m_parts[optional].m_bMandatory) ++optional;
  ASSERT_LT(optional, definition->m_parts.size());
  const XmlDefCzesc& part = definition->m_parts[optional];
  // Part 0 and the first optional part. If that is part 3, the mask is 1 + 8 = 9, and it must be
  // the same after OK.
  const LONG mask = (1L << 0) | (1L << part.m_nPart);
  const LONG header = InsertHeader(L"Wyliczone", TJ_INNA, ESF_WERSJA_1_2, EsfDate(2020, 12, 31), false, mask);
  InsertElement(header, definition->m_parts[0].m_allowedTypes[0], 0);
  InsertElement(header, part.m_allowedTypes[0], part.m_nPart);

  auto h = LoadHeader(header);
  driver_.OnDialog(kDlg)
      .Do([&](HWND dlg) {
        // Once elements have been computed, both filing place buttons are closed, although the
        // header is not approved.
        EXPECT_FALSE(Enabled(dlg, CSprawozdanieFinHeaderPodstPage::IDC_KRS));
        EXPECT_FALSE(Enabled(dlg, CSprawozdanieFinHeaderPodstPage::IDC_KAS));
        const auto rows = UiDescribe(UiFindControl(Page(dlg), kGrid)).rows;
        ASSERT_GT(rows.size(), optional);
        EXPECT_EQ(rows[optional][0], "Tak");
        EXPECT_EQ(rows[optional][2], "Tak");  // Wyliczony
        ToggleRow(dlg, ROWCOL(optional + 1));
        // The grid is described afresh because rows is a copy made before the key press and would
        // show the old tick in any case.
        EXPECT_EQ(UiDescribe(UiFindControl(Page(dlg), kGrid)).rows[optional][0], "Tak");
      })
      .Ok();
  EXPECT_EQ(S_OK, Edit(h));
  ExpectNoScriptErrors();
  // One refused tick gives exactly one message, and the OK that follows adds none.
  ASSERT_EQ(driver_.tips.size(), 1u);
  EXPECT_EQ(driver_.tips[0].kind, UiTipKind::TipBox);
  EXPECT_EQ(driver_.tips[0].title, "Błąd");
  EXPECT_EQ(driver_.tips[0].text, "Nie można usunąć Elementu e-Sprawozdania, który został już wyliczony.");
  EXPECT_EQ(driver_.tips[0].icon, UINT(MB_ICONHAND));
  EXPECT_EQ(StoredText(header, L"sfn_WybraneRodzaje"), std::to_wstring(mask));
}

TEST_F(HeaderDlgTest, AHeaderOfAnotherYearKeepsItsYear) {
  // The year is inserted with robr_Biezacy 0, so it is not the current one and CurrentYear still
  // finds the host's own year.
  esf::host::ExecuteSql(Plain(),
                        L"INSERT INTO pd_RokObrotowy (robr_Nazwa, robr_DataOd, robr_DataDo, robr_Biezacy) "
                        L"VALUES ('2020', ?, ?, 0)",
                        {_variant_t(EsfDate(2020, 1, 1), VT_DATE), _variant_t(EsfDate(2020, 12, 31), VT_DATE)});
  const LONG oldYear = LastId();
  const LONG header = InsertHeader(L"Ubiegły rok", TJ_INNA, ESF_WERSJA_1_2);
  esf::host::ExecuteSql(Plain(), L"UPDATE es_SprawozdanieFinNaglowek SET sfn_IdRoku = ? WHERE sfn_Id = ?",
                        {_variant_t(oldYear), _variant_t(header)});
  auto h = LoadHeader(header);
  driver_.OnDialog(kDlg)
      .Do([&](HWND dlg) {
        EXPECT_EQ(UiSelectedText(UiFindControl(Page(dlg), ESF_IDC_OKRES)), "rok 2020 (od 01-01-2020 do 31-12-2020)");
      })
      .SetText(ESF_IDC_NAZWA, "Ubiegły rok, poprawione")
      .Ok();
  EXPECT_EQ(S_OK, Edit(h));
  ExpectNoScriptErrors();
  // The dialog must not swap the year for the current one when only the name was changed.
  EXPECT_EQ(StoredText(header, L"sfn_IdRoku"), std::to_wstring(oldYear));
  EXPECT_EQ(StoredText(header, L"sfn_Nazwa"), L"Ubiegły rok, poprawione");
}

// An imported statement is kept with the current fiscal year, yet the window shows the period it covers.
TEST_F(HeaderDlgTest, AnImportedStatementShowsItsOwnPeriod) {
  const LONG header = ImportExample();
  auto h = LoadHeader(header);
  driver_.OnDialog(kDlg)
      .Do([&](HWND dlg) {
        EXPECT_EQ(UiSelectedText(UiFindControl(Page(dlg), ESF_IDC_OKRES)), "rok 2020 (od 01-01-2020 do 31-12-2020)");
      })
      .Ok();
  EXPECT_EQ(S_OK, Edit(h));
  ExpectNoScriptErrors();
  // The year shown and the year stored differ here on purpose. Pressing OK must not write the 2020
  // shown in the list back into sfn_IdRoku.
  EXPECT_EQ(StoredText(header, L"sfn_IdRoku"), std::to_wstring(CurrentYear()));
}

TEST_F(HeaderDlgTest, WithoutAKindTheCheckNamesTheKind) {
  auto h = NewHeader();
  // OK is refused for want of a kind and the dialog stays open, so the script needs Cancel to end
  // it; that is why Edit answers S_FALSE.
  driver_.OnDialog(kDlg).SetText(ESF_IDC_NAZWA, "Bez typu").Ok().Cancel();
  EXPECT_EQ(S_FALSE, Edit(h));
  ExpectNoScriptErrors();
  const UiTip* tip = driver_.TipAt(ESF_IDC_TYP);
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->text, "Należy podać typ.");
  // The name had been typed before the check failed, yet no row may be left behind.
  EXPECT_EQ(0, Count(L"es_SprawozdanieFinNaglowek"));
}

// The framework goes on to save after a page's failed save: a parts set that could not be read must
// not be stored as whatever the header held before.
TEST_F(HeaderDlgTest, APartsGridThatCannotBeReadStoresNothing) {
  auto h = NewHeader();
  bool stayedOpen = false;
  driver_.OnDialog(kDlg)
      .SetText(ESF_IDC_NAZWA, "Nieczytelne części")
      .Select(ESF_IDC_TYP, 0)
      .Do([&](HWND dlg) {
        // A part that is not mandatory, its tick typed over with a text that is no boolean.
        const std::vector<std::string> parts = Parts(dlg);
        // Finds the first unticked part, with row counting from 1 and parts from 0. If all were
        // ticked, row would end one past the list and the ASSERT_LE would stop the step.
        ROWCOL row = 1;
        while (row <= parts.size() && parts[row - 1][0] != '0') ++row;
        ASSERT_LE(row, parts.size());
        HWND grid = UiFindControl(Page(dlg), kGrid);
        ASSERT_TRUE(UiGridSetCurrentCell(grid, row, 1));
        ASSERT_TRUE(UiGridType(grid, "nie wiem"));
      })
      .Ok()
      .Do([&](HWND dlg) { stayedOpen = UiIsModalOpen(dlg); })
      .Cancel();
  EXPECT_EQ(S_FALSE, Edit(h));
  ExpectNoScriptErrors();
  EXPECT_TRUE(stayedOpen);
  // A single message is expected, from the failed reading of the grid. A second one would mean
  // that the save had gone on and met another error.
  ASSERT_EQ(driver_.tips.size(), 1u);
  EXPECT_EQ(driver_.tips[0].kind, UiTipKind::TipBox);
  EXPECT_EQ(driver_.tips[0].title, "Błąd");
  // Only the column name is looked for, so the rest of the grid's wording may change without
  // breaking the test.
  EXPECT_NE(driver_.tips[0].text.find("Wybrany"), std::string::npos) << driver_.tips[0].text;  // the grid's reason
  EXPECT_EQ(0, Count(L"es_SprawozdanieFinNaglowek"));
}

}  // namespace
