// The element dialog's pages: the factory and the templates against the definition tables, the load
// and save rules of the dialog (damaged XML, the KRS rule, viewing), and the position grid page with
// its commands, keys and error cells, on the example statement.
#include "platform/base/resource.h"
#include "platform/com/variant_util.h"
#include "platform/grid/gxui.h"
#include "platform/mfc/dlgtemplate.h"
#include "tests/editing/element_dialog_fixture.h"

namespace edit_test {
namespace {

// ---- the factory and the templates --------------------------------------------------------------------
// The image that holds the module's resources (this test program links them).
HMODULE Module() { return ModuleHandleOf(reinterpret_cast<const void*>(&CreateElementPage)); }

// The window class a control of that definition node needs.
bool FitsNode(const DlgItemTemplate& item, const XmlDef& node, bool condition) {
  // Window class names ignore case in Windows, while this comparison does not, so the name is
  // lowered first.
  const std::string cls = CString(item.className.c_str()).MakeLower().str();
  // The low four bits of a button's style are its type, a number and not a set of flags, so they
  // are masked and compared whole. For other classes these bits mean something else, hence the
  // class test in the next line.
  const DWORD kind = item.style & 0xF;
  const bool box = cls == "button" && (kind == BS_AUTOCHECKBOX || kind == BS_AUTORADIOBUTTON);
  // This comes before the source is looked at: a condition is switched by a box whatever the node
  // itself holds, so a text node with a condition still needs a check box or radio button here.
  if (condition) return box;
  switch (node.m_nSource) {
    case ESF_SRC_TYPED:
      if (node.m_vt == VT_BOOL) return box;
      if (node.m_vt == VT_DATE) return cls == "pel_dateedit";
      return cls == "edit" || cls == "pel_adresedit";
    case ESF_SRC_LONGTEXT:
      return cls == "edit" && (item.style & ES_MULTILINE);
    case ESF_SRC_LIST:
    case ESF_SRC_DICT:
      return cls == "combobox";
    default:  // lists and grids take the place of their control
      return true;
  }
}

// Type ids are used as indexes, from 0 to the size of the type table less one. For each node on a
// page, both its own control and its condition's control are looked up in that page's template.
TEST(ElementPages, EveryPageOfEveryTypeHasATemplateWithItsControls) {
  for (int32_t t = 0; t < int32_t(XmlDefTypyElementow().size()); ++t) {
    for (const XmlDef& node : GetElementType(t)->Root()) {
      // Page id 0 marks a node without a page, such as a constant or a pure parent element, so
      // there is no template to load.
      if (!node.m_nPageId) continue;
      DlgTemplate page;
      ASSERT_TRUE(LoadDialogTemplate(Module(), unsigned(node.m_nPageId), page)) << node.m_nPageId;
      // DS_CONTROL makes a dialog work as a child of another one, so that the Tab key moves
      // through its controls together with those of the parent.
      EXPECT_TRUE(page.style & DS_CONTROL) << node.m_nPageId;
      auto check = [&](int32_t id, bool condition) {
        // 0 means that the node has no such control, which is common for conditions.
        if (!id) return;
        auto it =
            std::find_if(page.items.begin(), page.items.end(), [&](const DlgItemTemplate& i) { return i.id == id; });
        // An ASSERT inside a lambda returns from the lambda alone, so a missing control is
        // reported and the remaining controls and nodes are still checked. The ASSERT on the
        // template above ends the whole test.
        ASSERT_NE(it, page.items.end()) << "page " << node.m_nPageId << " lacks control " << id;
        EXPECT_TRUE(FitsNode(*it, node, condition))
            << "page " << node.m_nPageId << " control " << id << " is a " << it->className;
      };
      check(node.m_nControlId, false);
      check(node.m_nCondControlId, true);
    }
  }
}

// An empty class name in a row stands for a null page: 26246, 0 and 7000 must give none.
TEST(ElementPages, TheFactoryMakesAPageForEveryRowOfItsTableAndNoneForOthers) {
  struct Row {
    int id;
    const char* page;  // the page's class; "" for none
  } rows[] = {{16548, "CWprowadzeniePPDaneIdentyfikujace"},
              {26260, "CWprowadzeniePPDaneIdentyfikujace_v1_2"},
              {26237, "CSprawozdanieFinElementGridPage"},
              {26238, "CWprowadzeniePPDaty"},
              {26248, "CWprowadzeniePPDaty"},
              {26251, "CWprowadzeniePPDaty"},
              {26239, "CWprowadzeniePPKontynuacjaDzialalnosci"},
              {26241, "CWprowadzeniePPPolSpolek"},
              {26242, "CSprawozdanieFinElementPageBase"},
              {26249, "CSprawozdanieFinElementPageBase"},
              {26256, "CSprawozdanieFinElementPageBase"},
              {26257, "CSprawozdanieFinElementPageBase"},
              {26261, "CSprawozdanieFinElementPageBase"},
              {26266, "CSprawozdanieFinElementPageBase"},
              {26270, "CSprawozdanieFinElementPageBase"},
              {26271, "CSprawozdanieFinElementPageBase"},
              {26250, "CSprawozdanieFinElementPageBase"},
              {26243, "CDodatkoweZalacznikiPage"},
              {26245, "CWprowadzeniePPKodyPkd"},
              {26252, "CWprowadzeniePozUzytkownikaPage"},
              {26268, "CWprowadzeniePPUproszczenia"},
              {26269, "CWprowadzeniePPUproszczenia"},
              {26246, ""},
              {0, ""},
              {7000, ""}};
  // The adapter gets null for its other two arguments, as the pages are only constructed here and
  // no window is created.
  CEsfXmlDialogAdapter engine(GetElementType(0), nullptr, nullptr);
  for (const Row& r : rows) {
    auto page = CreateElementPage(nullptr, &engine, r.id);
    // The runtime class is the most derived one that declares MFC runtime information; a page
    // class without that macro would report its base's name and fail its row.
    EXPECT_EQ(std::string(page ? page->GetRuntimeClass()->m_lpszClassName : ""), r.page) << r.id;
    if (page) {
      // The class alone does not tell which template was taken: 26238, 26248 and 26251 all give
      // CWprowadzeniePPDaty.
      EXPECT_EQ(int(page->GetTemplateID()), r.id);
      DlgTemplate t;
      EXPECT_TRUE(LoadDialogTemplate(Module(), unsigned(r.id), t)) << r.id;
    }
  }
}

// ---- the dialog -----------------------------------------------------------------------------------------
TEST_F(ElementDialogTest, DamagedStoredXmlOpensReadOnlyAndOkKeepsIt) {
  const int32_t type = FindDefinition(TJ_INNA, ESF_WERSJA_1_2)->FindPart(1)->m_allowedTypes.front();
  // Neither of the two elements is closed, so the text is not well-formed XML and cannot be
  // loaded.
  const LONG element = InsertStoredElement(header_, type, L"<tns:Bilans><tns:Aktywa>");
  const std::wstring before = StoredXmlOf(element);
  bool readOnly = false, cellsReadOnly = false;
  EXPECT_EQ(S_OK, Edit(element, [&](CSprawozdanieFinElementDlg& dlg, HWND) {
              readOnly = dlg.IsReadOnly() && dlg.IsDamaged();
              auto* page = static_cast<CSprawozdanieFinElementGridPage*>(dlg.GetPage(ESF_PAGE_GRID));
              cellsReadOnly = page->GetGrid()->IsViewOnly();
              // DoUpdate sends the state to the page's own update handler. FALSE keeps it from
              // disabling a command merely for want of a handler, so a disabled state has to come
              // from the page.
              CTestCmdUI state;
              state.m_nID = ESF_CMD_CLEAR_VALUE;
              state.DoUpdate(page, FALSE);
              EXPECT_FALSE(state.m_bEnabled);
            }));
  EXPECT_TRUE(readOnly);
  EXPECT_TRUE(cellsReadOnly);
  ASSERT_FALSE(driver_.tips.empty());
  EXPECT_NE(driver_.tips.front().text.find("nie jest poprawny"), std::string::npos) << driver_.tips.front().text;
  // OK answered S_OK above, yet the stored text must be the same to the character.
  EXPECT_EQ(StoredXmlOf(element), before);
}

// A stored part holding what no XML holds, though the parser lets it by (as print, approval and export refuse
// it), opens read-only with the reason naming the part and what to do, and nothing is stored over it: in the
// window of every part kind. References XML defines open as ever.
TEST_F(ElementDialogTest, APartHoldingWhatNoXmlHoldsIsRefusedNamingThePartInEveryKindOfWindow) {
  // The reason is compared as the start of a text: the first one stops after "(linia " because a
  // line number follows, which differs with the part.
  const XmlDefSprawozdanie* def = FindDefinition(TJ_INNA, ESF_WERSJA_1_2);
  const struct {
    const char* text;
    const char* reason;  // null: opens for editing
  } kCases[] = {
      {"&bogus;", "nieznane odwołanie &bogus; (linia "},
      {"&#0;", "odwołanie &#0; do znaku, którego XML nie dopuszcza"},
      {"&#x1;", "odwołanie &#x1; do znaku, którego XML nie dopuszcza"},
      {"&amp;&#x105;", nullptr},
  };
  for (const LONG part : {LONG(RE_WPROWADZENIE), LONG(RE_BILANS), LONG(RE_PRZEPLYWY), LONG(RE_DODATKOWE_INFORMACJE)}) {
    const int32_t type = def->FindPart(part)->m_allowedTypes.front();
    const std::wstring stored = StoredElement(type);
    // At the end of the part's first text.
    const size_t at = stored.find(L"</");
    // The first closing tag ends the first element that has no child after its text:
    // <a><b>x</b></a> becomes <a><b>x&bogus;</b></a>. Without any closing tag there would be no
    // place for the reference.
    ASSERT_NE(std::wstring::npos, at);
    for (const auto& c : kCases) {
      SCOPED_TRACE(GetPartName(part) + ": " + c.text);
      // The part is deleted and inserted anew for each case, so a case starts from the clean XML
      // and not from what the previous one left.
      const LONG element =
          ReplaceStoredPart(type, stored.substr(0, at) + _com_util::FromUtf8(c.text) + stored.substr(at));
      const std::wstring before = StoredXmlOf(element);
      // The first tip is read below, so tips of the previous case have to go.
      driver_.tips.clear();
      bool readOnly = false;
      (void)Edit(element,
                 [&](CSprawozdanieFinElementDlg& dlg, HWND) { readOnly = dlg.IsReadOnly() && dlg.IsDamaged(); });
      // The last case has no reason and must open for editing: &amp; is predefined in XML and
      // &#x105; is a permitted character.
      EXPECT_EQ(c.reason != nullptr, readOnly);
      if (!c.reason) continue;
      // Its OK stored nothing over it.
      EXPECT_TRUE(before == StoredXmlOf(element));
      ASSERT_FALSE(driver_.tips.empty());
      const std::string said = driver_.tips.front().text;
      // Position 0 means that the message begins with this text; what follows the reason is left
      // open, apart from the two checks below.
      EXPECT_EQ(0u, said.find("Zapisany XML elementu \"" + GetPartName(part) + "\" nie jest poprawny: " + c.reason))
          << said;
      EXPECT_NE(std::string::npos, said.find("Usuń ten element i wylicz go ponownie.")) << said;
      EXPECT_EQ(std::string::npos, said.find('\n')) << said;
    }
  }
}

TEST_F(ElementDialogTest, FilingAtTheKrsNeedsTheKrsNumberButTheXmlIsStoredAnyway) {
  const LONG element = ElementOfPart(0);
  // Blanks are no KRS number for the window's check; the save keeps them as typed.
  for (const auto& c : std::vector<std::pair<LONG, std::string>>{{0, ""}, {1, ""}, {0, "   "}, {1, "   "}}) {
    // Place 0 is the one that requires the KRS number. The four rounds cover both places, first
    // with an empty field and then with three blanks.
    const LONG place = c.first;
    const std::string& typed = c.second;
    SCOPED_TRACE(std::to_string(place) + " '" + typed + "'");
    esf::host::ExecuteSql(Plain(), L"UPDATE es_SprawozdanieFinNaglowek SET sfn_MiejsceSkladania = ? WHERE sfn_Id = ?",
                          {_variant_t(place), _variant_t(header_)});
    driver_.tips.clear();
    // The places alternate 0, 1, 0, 1, so the name differs from the one the previous round stored,
    // and finding it afterwards proves that this round saved. Two neighbouring rounds with the
    // same place would lose that proof.
    const std::string name = "Spółka " + std::to_string(place);
    EXPECT_EQ(S_OK, Edit(element, [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
                auto* page = ShowPage(dlg, h, ESF_PAGE_IDENT_V12);
                ASSERT_TRUE(UiSetText(UiFindControl(page->m_hWnd, ESF_CTRL_KRS), typed));
                ASSERT_TRUE(UiSetText(UiFindControl(page->m_hWnd, 13092), name));
              }));
    const UiTip* tip = driver_.TipAt(ESF_CTRL_KRS);
    // At place 0 an empty field and three blanks give the same message. At place 1 the empty field
    // passes without a tip, while the blanks are a value that the schema's form rejects.
    if (place == 0) {
      ASSERT_NE(tip, nullptr);
      EXPECT_EQ(tip->text, "Dla wybranego miejsca składania e-Sprawozdania należy wypełnić numer KRS");
    } else if (typed.empty()) {
      EXPECT_EQ(tip, nullptr);
    } else {
      // Blanks typed are stored as typed, and the schema's form of the number says so at the field.
      ASSERT_NE(tip, nullptr);
      EXPECT_EQ(tip->text, "Wartość nie ma postaci wymaganej przez schemat.");
      // Three blanks are stored as one character reference and two plain blanks before the closing
      // tag.
      EXPECT_NE(StoredXmlOf(element).find(L"P_1E>&#32;  </"), std::wstring::npos);  // a leading blank kept
    }
    EXPECT_NE(StoredXmlOf(element).find(_com_util::FromUtf8(name)), std::wstring::npos);
  }
}

TEST_F(ElementDialogTest, APageNeverShownReadsAsNullAndTakesNothing) {
  // S_FALSE is the answer to Cancel, which the false at the end of this call asks for.
  EXPECT_EQ(S_FALSE, Edit(
                         ElementOfPart(0),
                         [&](CSprawozdanieFinElementDlg& dlg, HWND) {
                           // A page gets its window when it is first shown, so this test must not
                           // call ShowPage for 26261.
                           ASSERT_EQ(dlg.GetPage(26261)->m_hWnd, nullptr);
                           _variant_t v;
                           // Attach needs a VARIANT it can change, and the call returns a
                           // temporary, hence the copy on the heap. v takes over the content, and
                           // the unique_ptr then frees just the memory of the emptied VARIANT.
                           v.Attach(*std::make_unique<VARIANT>(dlg.GetCtrlValue(26261, 7017, VT_BSTR)));
                           EXPECT_EQ(v.vt, VT_NULL);
                           dlg.SetCtrlValue(26261, 7017, _variant_t(L"nic").Detach());
                           // Setting a value must not create the window as a side effect.
                           EXPECT_EQ(dlg.GetPage(26261)->m_hWnd, nullptr);
                           EXPECT_EQ(dlg.GetCtrlRecordset(26245, 16663), nullptr);
                           EXPECT_EQ(dlg.GetPage(12345), nullptr);
                         },
                         false));
}

TEST_F(ElementDialogTest, ACheckBoxSetByTheEngineReactsAsToAClick) {
  EXPECT_EQ(S_FALSE, Edit(
                         ElementOfPart(0),
                         [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
                           // The page has to be shown first, because a page without a window takes
                           // no value.
                           auto* page = ShowPage(dlg, h, 26241);
                           ASSERT_NE(page, nullptr);
                           // The click marks the page modified, as the person's click would.
                           page->SetModified(FALSE);
                           // Nothing else touches the page after its mark was cleared, so a mark
                           // found below comes from this call.
                           dlg.SetCtrlValue(26241, 7014, _variant_t(true).Detach());
                           EXPECT_EQ(::SendMessage(UiFindControl(page->m_hWnd, 7014), BM_GETCHECK, 0, 0), BST_CHECKED);
                           EXPECT_TRUE(page->IsModified());
                         },
                         false));
}

TEST_F(ElementDialogTest, TheDefinitionsControlsMarkThePageModified) {
  EXPECT_EQ(S_FALSE, Edit(
                         ElementOfPart(0),
                         [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
                           EXPECT_EQ(std::string(dlg.GetFlxProfileSection()), "SprawozdanieFinElementDlgWprowadzenie");
                           EXPECT_EQ(std::string(dlg.GetHelpKey()), "eSprawozdania_finansowe");
                           // act works on the control as a person would and tells whether it
                           // could; marks is the expected state of the page afterwards. The
                           // label's act does nothing and returns true, so its page must stay
                           // unmarked.
                           struct Case {
                             int page, control;
                             std::function<bool(HWND)> act;
                             bool marks;
                           } cases[] = {
                               {26260, 13092, [](HWND c) { return UiSetText(c, "Nowa nazwa"); }, true},
                               {26260, 16662, [](HWND c) { return UiSelectIndex(c, 1); }, true},
                               {26238, 7012, [](HWND c) { return UiSetText(c, "2020-02-01"); }, true},
                               {26238, 7010, [](HWND c) { return UiSetCheck(c, true); }, true},
                               {26238, 7033, [](HWND) { return true; }, false},  // a label
                           };
                           for (const Case& c : cases) {
                             auto* page = ShowPage(dlg, h, c.page);
                             ASSERT_NE(page, nullptr);
                             // Cleared after the page is shown and again for each case, since
                             // several cases share a page and an earlier mark would hide a control
                             // that sets none.
                             page->SetModified(FALSE);
                             HWND control = UiFindControl(page->m_hWnd, c.control);
                             ASSERT_TRUE(control && c.act(control)) << c.control;
                             EXPECT_EQ(bool(page->IsModified()), c.marks) << c.control;
                           }
                         },
                         false));
}

TEST_F(ElementDialogTest, EngineErrorsReachTheirCells) {
  EXPECT_EQ(S_FALSE,
            Edit(
                ElementOfPart(1),
                [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
                  auto* page = static_cast<CSprawozdanieFinElementGridPage*>(ShowPage(dlg, h, ESF_PAGE_GRID));
                  CEsfRecordsetEditGrid& g = *page->GetGrid();
                  // A user row whose required title is emptied.
                  ROWCOL row = 0;
                  // The loop ends at the first row that takes a user child; row 0 means none was
                  // found, as the search starts at 1.
                  for (ROWCOL r = 1; r <= g.GetRowCount() && !row; ++r) {
                    LONG at = 0;
                    if (page->FindChildTemplate(VariantToLongOr(g.GetValueFromRow(r, _variant_t(kRsId)), 0), at))
                      row = r;
                  }
                  ASSERT_NE(row, 0u);
                  // The command adds the child under the current row, so the cell has to be set
                  // before it is sent.
                  ASSERT_TRUE(UiGridSetCurrentCell(page->GetContainer().m_hWnd, row, 1));
                  ::SendMessage(h, WM_COMMAND, ESF_CMD_ADD_CHILD, 0);
                  ROWCOL col = 0;
                  g.GetCurrentCell(&row, &col);
                  // The command leaves the new row current, and that row is what is wanted from
                  // GetCurrentCell; the column is set to the first one, which the next line checks
                  // to be the title.
                  col = 1;
                  ASSERT_EQ(g.GetTable()->m_columns[size_t(g.ColumnOf(col))].m_nType, ESF_COL_TITLE);
                  ASSERT_TRUE(UiGridSetCurrentCell(page->GetContainer().m_hWnd, row, col));
                  UiPressKey(VK_DELETE, false, false, false, UiGridWindow(page->GetContainer().m_hWnd));
                  // SaveData runs the checks while the dialog stays open, so the marked cell can
                  // be looked at.
                  dlg.SaveData();
                  // Errors name a row by its id and a column by its index in the definition, not
                  // by their places in the grid, so both are converted before comparing.
                  const LONG id = VariantToLongOr(g.GetValueFromRow(row, _variant_t(kRsId)), 0);
                  bool atCell = false;
                  for (const EsfFieldError& e : g.Errors())
                    atCell = atCell || (e.m_nRowId == id && e.m_nColumn == g.ColumnOf(col));
                  EXPECT_TRUE(atCell);
                  // The cell's style carries the error text as a user attribute, separate from the
                  // list of errors checked above.
                  EXPECT_TRUE(g.LookupStyleRowCol(row, col).GetIncludeUserAttribute(ESF_GX_ERROR_TEXT));
                  EXPECT_NE(driver_.TipAt(ESF_CTRL_GRID), nullptr);
                  // The next save starts afresh.
                  ASSERT_TRUE(UiGridSetCurrentCell(page->GetContainer().m_hWnd, row, col));
                  ASSERT_TRUE(UiGridType(page->GetContainer().m_hWnd, "Własna"));
                  dlg.SaveData();
                  // With the title filled in, the second save must leave no error for this row;
                  // errors of other rows do not matter here.
                  for (const EsfFieldError& e : g.Errors()) EXPECT_FALSE(e.m_nRowId == id) << e.m_strText;
                },
                false));
}

TEST_F(ElementDialogTest, ANewElementIsFilledFromItsSource) {
  // The address below refers to this country by its id, so it is inserted first.
  esf::host::ExecuteSql(Plain(),
                        L"INSERT INTO sl_Panstwo (pa_Id, pa_Nazwa, pa_KodPanstwaUE) VALUES (1, 'Polska', 'PL')");
  esf::host::ExecuteSql(Plain(),
                        L"INSERT INTO adr__Ewid (adr_TypAdresu, adr_IdObiektu, adr_NIP, adr_NazwaPelna, adr_Ulica, "
                        L"adr_NrDomu, adr_Kod, adr_Miejscowosc, adr_Poczta, adr_IdPanstwo) VALUES (8, 1, "
                        L"'526-000-12-46', 'Nowa Spółka', 'Polna', '3', '00-001', 'Warszawa', 'Warszawa', 1)");
  const LONG header = InsertHeader(L"Nowe", TJ_INNA, ESF_WERSJA_1_2);
  const int32_t type = FindDefinition(TJ_INNA, ESF_WERSJA_1_2)->FindPart(0)->m_allowedTypes.front();
  // The parameter object carries the two things a new element must know, its header and its type;
  // the type is the first one the definition allows for part 0.
  CComPtr<ISprawozdanieFinElementParam> param;
  ASSERT_EQ(S_OK, CCoSprawozdanieFinElementParam::CreateInstance(&param.p));
  EXPECT_EQ(S_OK, param->put_IdNaglowka(header));
  EXPECT_EQ(S_OK, param->put_IdWersja(type));
  CComPtr<IVktItem> item;
  ASSERT_EQ(S_OK, CCoSprawozdanieFinElement::CreateInstance(&item.p));
  VARIANT context;
  VariantInit(&context);
  context.vt = VT_UNKNOWN;
  // The pointer is borrowed without AddRef: param outlives the call, and a plain VARIANT has no
  // destructor. Clearing context would release a reference it does not own.
  context.punkVal = param;
  ASSERT_EQ(S_OK, item->New(Owner(), context));
  std::string shown;
  bool goesOn = false;
  // The dialog is scripted here and not through Edit, which loads an element already stored under
  // an id, while this one is not saved until OK.
  driver_.OnDialog(ESF_DLG_ELEMENT)
      .Do([&](HWND h) {
        auto* dlg = static_cast<CSprawozdanieFinElementDlg*>(CWnd::FromHandlePermanent(h));
        shown = UiText(UiFindControl(ShowPage(*dlg, h, ESF_PAGE_IDENT_V12)->m_hWnd, 13092));
        // A new element goes on ("Działalność będzie kontynuowana" ticked).
        goesOn = ::SendMessage(UiFindControl(ShowPage(*dlg, h, 26239)->m_hWnd, ESF_CTRL_GOING_CONCERN), BM_GETCHECK, 0,
                               0) == BST_CHECKED;
      })
      .Ok();
  // The temporary view lives until the end of the full expression, and so through the whole
  // dialog.
  EXPECT_EQ(S_OK, CComQIPtr<IVktItemView>(item)->EditInDialog(nullptr, host_.get()));
  for (const std::string& e : driver_.errors) ADD_FAILURE() << e;
  EXPECT_EQ(shown, "Nowa Spółka");
  EXPECT_TRUE(goesOn);
  // The header is new and had no elements, so the row found is the one the dialog has just stored.
  const LONG element = esf::host::VariantToLong(esf::host::QueryValue(
      Plain(), L"SELECT sfe_Id FROM es_SprawozdanieFinElement WHERE sfe_IdNaglowka = ?", {_variant_t(header)}));
  ASSERT_NE(element, 0);
  const std::wstring xml = StoredXmlOf(element);
  EXPECT_NE(xml.find(L">Nowa Spółka<"), std::wstring::npos);
  // The tax number was inserted with dashes and must be stored as digits alone.
  EXPECT_NE(xml.find(L">5260001246<"), std::wstring::npos);
}

}  // namespace
}  // namespace edit_test
