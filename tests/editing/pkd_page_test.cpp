// The PKD codes page of the example's introduction: codes added through the PKD pick list and removed,
// stored and validated; a stored code that the host's dictionary lacks is shown and kept.
#include "editing/pkd_page.h"

#include "editing/pkd_lookup.h"
#include "platform/grid/gxui.h"
#include "tests/editing/element_dialog_fixture.h"

namespace edit_test {
namespace {

// Drives the PKD codes page inside the element dialog, from clicks on its buttons to the XML
// stored afterwards. Pick scripts the pick list and has to come before the click on the add button
// that opens it; Shown reads the page's grid after a step. SetUp registers the lookup's class
// factory with COM for the length of each test. Checks on the page run in the callback given to
// Edit, while the dialog is open; checks on the stored XML and the tips follow once Edit has
// returned.
class PkdPageTest : public ElementDialogTest {
 protected:
  void SetUp() override {
    ElementDialogTest::SetUp();
    CComPtr<IUnknown> factory;
    ASSERT_EQ(S_OK, DllGetClassObject(CLSID_CoPkdLookup, IID_IUnknown, reinterpret_cast<void**>(&factory)));
    ASSERT_EQ(S_OK,
              CoRegisterClassObject(CLSID_CoPkdLookup, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_));
  }
  void TearDown() override {
    CoRevokeClassObject(cookie_);
    ElementDialogTest::TearDown();
  }

  // The codes the page's grid shows, in order.
  static std::vector<std::string> Shown(CWprowadzeniePPKodyPkd& page) {
    std::vector<std::string> out;
    for (const auto& row : UiDescribe(page.GetContainer().m_hWnd).rows) out.push_back(row.at(0));
    return out;
  }
  // Picks the code in the PKD dialog that the next "Dodaj" opens (cancelled for an empty code).
  void Pick(const std::string& code) {
    auto& script = driver_.OnDialog(CPkdLookupDlg::IDD);
    if (code.empty()) {
      script.Cancel();
      return;
    }
    // The lambda runs when the dialog opens, after Pick has returned, so the code is captured by
    // value; a reference to the caller's temporary string would dangle. If the list lacks the
    // code, no row is made current and OK is still pressed.
    script
        .Do([code](HWND dlg) {
          HWND list = UiFindControl(dlg, CPkdLookupDlg::IDC_LIST);
          const UiControlState shown = UiDescribe(list);
          for (ROWCOL row = 1; row <= shown.rows.size(); ++row) {
            if (shown.rows[row - 1][0] == code) {
              EXPECT_TRUE(UiGridSetCurrentCell(list, row, 1));
            }
          }
        })
        .Ok();
  }

  DWORD cookie_ = 0;
};

// The steps build on one another: the list goes from "4690Z" to "4690Z", "6920Z" and, after the
// removal, to "6920Z" alone, which is what the stored XML must show.
TEST_F(PkdPageTest, CodesAreAddedThroughTheLookupAndRemoved) {
  esf::host::ExecuteSql(Plain(), L"INSERT INTO sl_KodPKD (pkd_Kod, pkd_Opis) VALUES ('6920Z', 'Rachunkowość')");
  const LONG element = ElementOfPart(0);
  EXPECT_EQ(S_OK, Edit(element, [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
              FillPolicies(dlg, h);
              auto* page = static_cast<CWprowadzeniePPKodyPkd*>(ShowPage(dlg, h, ESF_PAGE_PKD));
              ASSERT_NE(page, nullptr);
              EXPECT_EQ(Shown(*page), std::vector<std::string>{"4690Z"});
              HWND add = UiFindControl(page->m_hWnd, ESF_CTRL_PKD_ADD);
              // Cancelled: nothing.
              Pick("");
              // Cleared right before the click, so that IsModified below tells of this click and
              // not of earlier steps.
              page->SetModified(FALSE);
              ASSERT_TRUE(UiClick(add));
              EXPECT_EQ(Shown(*page), std::vector<std::string>{"4690Z"});
              EXPECT_FALSE(page->IsModified());
              // A new code.
              Pick("6920Z");
              ASSERT_TRUE(UiClick(add));
              EXPECT_EQ(Shown(*page), (std::vector<std::string>{"4690Z", "6920Z"}));
              EXPECT_TRUE(page->IsModified());
              // A code already listed: nothing changes and nothing is marked.
              Pick("4690Z");
              page->SetModified(FALSE);
              ASSERT_TRUE(UiClick(add));
              EXPECT_EQ(Shown(*page), (std::vector<std::string>{"4690Z", "6920Z"}));
              EXPECT_FALSE(page->IsModified());
              // "Usuń" on the first row; the rest stays in view.
              ASSERT_TRUE(UiGridSetCurrentCell(page->GetContainer().m_hWnd, 1, 1));
              // The flag is still FALSE after the duplicate pick above, so the TRUE expected below
              // comes from this removal.
              ASSERT_TRUE(UiClick(UiFindControl(page->m_hWnd, ESF_CTRL_PKD_REMOVE)));
              EXPECT_EQ(Shown(*page), std::vector<std::string>{"6920Z"});
              EXPECT_TRUE(page->IsModified());
            }));
  const std::wstring xml = StoredXmlOf(element);
  // The angle brackets make the search match an element's whole text, not a part of a longer one.
  EXPECT_NE(xml.find(L">6920Z<"), std::wstring::npos);
  EXPECT_EQ(xml.find(L">4690Z<"), std::wstring::npos);
  ExpectStatementValidates();
}

// The element starts with one code: the first removal empties the list, and the second acts on the
// empty one. The flag is cleared between them because the first removal is a real change.
TEST_F(PkdPageTest, RemovingFromAnEmptyListDoesNothing) {
  EXPECT_EQ(S_FALSE, Edit(
                         ElementOfPart(0),
                         [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
                           auto* page = static_cast<CWprowadzeniePPKodyPkd*>(ShowPage(dlg, h, ESF_PAGE_PKD));
                           HWND remove = UiFindControl(page->m_hWnd, ESF_CTRL_PKD_REMOVE);
                           ASSERT_TRUE(UiGridSetCurrentCell(page->GetContainer().m_hWnd, 1, 1));
                           ASSERT_TRUE(UiClick(remove));
                           ASSERT_TRUE(Shown(*page).empty());
                           page->SetModified(FALSE);
                           ASSERT_TRUE(UiClick(remove));
                           EXPECT_FALSE(page->IsModified());
                         },
                         false));
}

TEST_F(PkdPageTest, AStoredCodeTheDictionaryLacksIsShownAndKept) {
  // Deleted before the dialog opens, so the page has to show the code from the stored element
  // without a dictionary row for it.
  esf::host::ExecuteSql(Plain(), L"DELETE FROM sl_KodPKD WHERE pkd_Kod = '4690Z'");
  const LONG element = ElementOfPart(0);
  EXPECT_EQ(S_OK, Edit(element, [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
              FillPolicies(dlg, h);
              auto* page = static_cast<CWprowadzeniePPKodyPkd*>(ShowPage(dlg, h, ESF_PAGE_PKD));
              EXPECT_EQ(Shown(*page), std::vector<std::string>{"4690Z"});
              // A code from the dictionary beside it.
              Pick("6201Z");
              ASSERT_TRUE(UiClick(UiFindControl(page->m_hWnd, ESF_CTRL_PKD_ADD)));
              EXPECT_EQ(Shown(*page), (std::vector<std::string>{"4690Z", "6201Z"}));
            }));
  const std::wstring xml = StoredXmlOf(element);
  EXPECT_NE(xml.find(L">4690Z<"), std::wstring::npos);
  EXPECT_NE(xml.find(L">6201Z<"), std::wstring::npos);
  ExpectStatementValidates();
}

// The host's dictionary may hold codes the schema's list lacks (of another classification): one chosen is
// named at the list, and kept as chosen; codes of the list give no tip.
TEST_F(PkdPageTest, ACodeOutsideTheSchemasListIsNamedAtTheList) {
  esf::host::ExecuteSql(Plain(),
                        L"INSERT INTO sl_KodPKD (pkd_Kod, pkd_Opis) VALUES ('6920Z', 'Rachunkowość'), "
                        L"('74.12Z', 'Działalność rachunkowo-księgowa'), ('9999Z', 'Nieznana')");
  // The cases share one database and build on each other, so their order matters. The third adds
  // "9999Z" and "6920Z", yet its tip also names "74.12Z", which the second case stored. A null tip
  // means that none may appear.
  const struct {
    std::vector<std::string> added;
    const char* tip;
  } cases[] = {
      {{"6920Z"}, nullptr},
      {{"74.12Z"}, "Kod PKD spoza listy kodów dozwolonych przez schemat: \"74.12Z\"."},
      {{"9999Z", "6920Z"}, "Kody PKD spoza listy kodów dozwolonych przez schemat: \"74.12Z\", \"9999Z\"."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.added.front());
    const LONG element = ElementOfPart(0);
    // Without this, the second case's tip could still be found in the third round.
    driver_.tips.clear();
    EXPECT_EQ(S_OK, Edit(element, [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
                FillPolicies(dlg, h);
                auto* page = static_cast<CWprowadzeniePPKodyPkd*>(ShowPage(dlg, h, ESF_PAGE_PKD));
                for (const std::string& code : c.added) {
                  Pick(code);
                  ASSERT_TRUE(UiClick(UiFindControl(page->m_hWnd, ESF_CTRL_PKD_ADD)));
                }
              }));
    const UiTip* tip = driver_.TipAt(ESF_CTRL_PKD);
    if (c.tip) {
      ASSERT_NE(tip, nullptr);
      EXPECT_EQ(tip->text, c.tip);
    } else {
      // The message is evaluated only on failure, that is when tip is not null, so reading its
      // text is valid there.
      EXPECT_EQ(tip, nullptr) << tip->text;
    }
    const std::wstring xml = StoredXmlOf(element);
    // The codes named in the tip must be in the XML too: the tip informs and does not drop them.
    for (const std::string& code : c.added) EXPECT_NE(xml.find(L">" + _com_util::FromUtf8(code) + L"<"), xml.npos);
  }
}

}  // namespace
}  // namespace edit_test
