// The attachments page of the example's additional information: attachments added with a file chosen
// in the file dialog, described anew, deleted after the question, and saved to disk; stored and
// validated; an element that is only shown takes no changes but still saves its files out.
#include "editing/attachments_page.h"

#include "editing/attach_file_dlg.h"
#include "morfalon/vkt_controls.h"
#include "platform/grid/gxui.h"
#include "tests/editing/element_dialog_fixture.h"

namespace edit_test {
namespace {

// The part whose element these tests open, always looked up through ElementOfPart.
constexpr int kPart = 5;

// The page is driven as a user would: a link is clicked and the modal windows behind it answer
// from what driver_ was told beforehand. Answers are therefore queued before Link is called, since
// the click returns only when those windows have closed. The grid rows are read after that.
class AttachmentsPageTest : public ElementDialogTest {
 protected:
  // The descriptions and file names the grid shows ("Opis|Nazwa").
  static std::vector<std::string> Shown(CDodatkoweZalacznikiPage& page) {
    // Only the first two cells of a row are joined. at() throws on a row with fewer cells instead
    // of reading past its end.
    std::vector<std::string> out;
    for (const auto& row : UiDescribe(page.GetContainer().m_hWnd).rows) out.push_back(row.at(0) + "|" + row.at(1));
    return out;
  }
  // The cast is unchecked, so the page id passed to ShowPage has to be the one of this page class.
  // A null from ShowPage stays null.
  static CDodatkoweZalacznikiPage* Page(CSprawozdanieFinElementDlg& dlg, HWND h) {
    return static_cast<CDodatkoweZalacznikiPage*>(ShowPage(dlg, h, ESF_PAGE_ATTACHMENTS));
  }
  // ASSERT_TRUE in a void helper leaves only the helper. After a failed click the calling test
  // goes on, and its own checks then report the missing effect.
  static void Link(CDodatkoweZalacznikiPage* page, int id) { ASSERT_TRUE(UiClick(UiFindControl(page->m_hWnd, id))); }
  // The attachment dialog of the next "Dodaj" or "Popraw": the file through the file dialog (none for
  // an empty path) and the description.
  void Describe(const std::string& path, const std::string& description) {
    // Queued here but used later, when the browse step of the script below opens the file dialog.
    if (!path.empty()) driver_.AnswerFileDialog(path);
    auto& script = driver_.OnDialog(CAttachFileDlg::IDD);
    // With an empty path neither the answer nor the browse step is queued, so the attachment is
    // described without a file dialog being expected.
    if (!path.empty())
      script.Do([](HWND dlg) { EXPECT_TRUE(VktFileEditBrowse(UiFindControl(dlg, CAttachFileDlg::IDC_PLIK))); });
    script.SetText(CAttachFileDlg::IDC_OPIS, description).Ok();
  }
  std::string ReadBack(const std::string& path) { return stmt_test::ReadFile(path); }
};

// One attachment is taken through its whole life in a single edit, so the row numbers build on
// each other: the example's own attachment is row 1, the added one row 2, the one without a file
// row 3.
TEST_F(AttachmentsPageTest, AddChangeDeleteAndSaveAs) {
  const std::string bytes = "Uchwała zarządu nr 1/2021\n";
  const std::string path = (dir_ / "uchwala.txt").string();
  stmt_test::WriteFile(path, bytes);
  const std::string out = (dir_ / "zapisana.txt").string();
  const LONG element = ElementOfPart(kPart);
  EXPECT_EQ(S_OK, Edit(element, [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
              CDodatkoweZalacznikiPage* page = Page(dlg, h);
              ASSERT_NE(page, nullptr);
              ASSERT_EQ(Shown(*page).size(), 1u);
              // The 49 characters are the 48 of the description and the separator, so the
              // example's file name is left out of the comparison.
              EXPECT_EQ(Shown(*page)[0].substr(0, 49), "Informacja dodatkowa do sprawozdania za 2020 rok|");
              HWND cnt = page->GetContainer().m_hWnd;

              Describe(path, "Uchwała o podziale zysku");
              Link(page, ESF_CTRL_ATTACH_ADD);
              EXPECT_EQ(Shown(*page).back(), "Uchwała o podziale zysku|uchwala.txt");

              // Only the description changes: the file stays.
              ASSERT_TRUE(UiGridSetCurrentCell(cnt, 2, 1));
              // The Do step runs before SetText and so sees the description the page handed to the
              // dialog. No browse step is scripted, which leaves the file part of the attachment
              // alone.
              driver_.OnDialog(CAttachFileDlg::IDD)
                  .Do([](HWND dlg) {
                    EXPECT_EQ(UiText(UiFindControl(dlg, CAttachFileDlg::IDC_OPIS)), "Uchwała o podziale zysku");
                  })
                  .SetText(CAttachFileDlg::IDC_OPIS, "Uchwała zarządu")
                  .Ok();
              Link(page, ESF_CTRL_ATTACH_EDIT);
              EXPECT_EQ(Shown(*page).back(), "Uchwała zarządu|uchwala.txt");

              // Saved out as it came in.
              ASSERT_TRUE(UiGridSetCurrentCell(cnt, 2, 1));
              // This answers the save dialog with the target path. The name the page proposes is
              // checked separately below, through the recorded request.
              driver_.AnswerFileDialog(out);
              Link(page, ESF_CTRL_ATTACH_SAVE_AS);
              ASSERT_FALSE(driver_.fileDialogs.empty());
              EXPECT_FALSE(driver_.fileDialogs.back().open);
              EXPECT_EQ(driver_.fileDialogs.back().fileName, "uchwala.txt");

              // An attachment without a file, then deleted: "No" keeps it, "Yes" removes it.
              Describe("", "Bez pliku");
              Link(page, ESF_CTRL_ATTACH_ADD);
              ASSERT_EQ(Shown(*page).size(), 3u);
              ASSERT_TRUE(UiGridSetCurrentCell(cnt, 3, 1));
              // Earlier tips are dropped so that the one found at the link can come only from the
              // click that follows.
              driver_.tips.clear();
              Link(page, ESF_CTRL_ATTACH_SAVE_AS);
              ASSERT_NE(driver_.TipAt(ESF_CTRL_ATTACH_SAVE_AS), nullptr);
              EXPECT_EQ(driver_.TipAt(ESF_CTRL_ATTACH_SAVE_AS)->text, "Załącznik nie zawiera pliku.");
              driver_.AnswerMessageBox(IDNO);
              Link(page, ESF_CTRL_ATTACH_DELETE);
              EXPECT_EQ(Shown(*page).size(), 3u);
              driver_.AnswerMessageBox(IDYES);
              Link(page, ESF_CTRL_ATTACH_DELETE);
              EXPECT_EQ(Shown(*page).size(), 2u);
              // Both clicks on delete must have asked, the refused one as well as the confirmed
              // one.
              ASSERT_GE(driver_.messageBoxes.size(), 2u);
              EXPECT_EQ(driver_.messageBoxes.back().text, "Czy na pewno usunąć wybraną pozycję?");
            }));
  // Comparing the bytes covers the whole way: file to list, list to file, with a change of
  // description in between.
  EXPECT_EQ(ReadBack(out), bytes);
  // Read after Edit has returned, because the element is stored when its dialog ends with success.
  // The angle brackets in the searches make them match a whole element text, not a part of a
  // longer one.
  const std::wstring xml = StoredXmlOf(element);
  EXPECT_NE(xml.find(L">Uchwała zarządu<"), std::wstring::npos);
  EXPECT_NE(xml.find(L">uchwala.txt<"), std::wstring::npos);
  EXPECT_EQ(xml.find(L"Bez pliku"), std::wstring::npos);
  ExpectStatementValidates();
}

// A description longer than its element holds keeps the attachment window open and says the limit there:
// shortened, the attachment is stored with its file, nothing of it lost.
TEST_F(AttachmentsPageTest, ADescriptionTooLongKeepsTheWindowOpenAndLosesNothing) {
  const std::string path = (dir_ / "uchwala.txt").string();
  stmt_test::WriteFile(path, "Uchwała zarządu\n");
  const LONG element = ElementOfPart(kPart);
  EXPECT_EQ(S_OK, Edit(element, [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
              CDodatkoweZalacznikiPage* page = Page(dlg, h);
              ASSERT_NE(page, nullptr);
              driver_.tips.clear();
              driver_.AnswerFileDialog(path);
              // The steps run in order against one window. The first Ok is refused at 3501
              // characters, so the second Do still finds the window open; the text is then cut to
              // 3500 and the second Ok closes it. The file is chosen only once, before the
              // refusal, and has to survive it.
              driver_.OnDialog(CAttachFileDlg::IDD)
                  .Do([](HWND dlg) { EXPECT_TRUE(VktFileEditBrowse(UiFindControl(dlg, CAttachFileDlg::IDC_PLIK))); })
                  .SetText(CAttachFileDlg::IDC_OPIS, std::string(3501, 'x'))
                  .Ok()
                  .Do([&](HWND dlg) {
                    EXPECT_TRUE(UiIsModalOpen(dlg));
                    const UiTip* tip = driver_.TipAt(CAttachFileDlg::IDC_OPIS);
                    ASSERT_NE(tip, nullptr);
                    EXPECT_EQ(tip->text, "Opis może mieć co najwyżej 3500 znaków, a ma 3501.");
                  })
                  .SetText(CAttachFileDlg::IDC_OPIS, std::string(3500, 'x'))
                  .Ok();
              Link(page, ESF_CTRL_ATTACH_ADD);
              EXPECT_EQ(Shown(*page).size(), 2u);
            }));
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(driver_.errors.empty()) << driver_.errors.front();
  const std::wstring xml = StoredXmlOf(element);
  // 3500 is the longest description taken. Finding it between the brackets proves it was stored in
  // one element and uncut.
  EXPECT_NE(xml.find(L">" + std::wstring(3500, L'x') + L"<"), std::wstring::npos);
  EXPECT_NE(xml.find(L">uchwala.txt<"), std::wstring::npos);
  ExpectStatementValidates();
}

TEST_F(AttachmentsPageTest, TheEnterKeyChangesTheCurrentAttachment) {
  EXPECT_EQ(S_OK, Edit(ElementOfPart(kPart), [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
              CDodatkoweZalacznikiPage* page = Page(dlg, h);
              // The key acts on the current row, so the example's attachment is made current
              // first.
              ASSERT_TRUE(UiGridSetCurrentCell(page->GetContainer().m_hWnd, 1, 1));
              driver_.OnDialog(CAttachFileDlg::IDD).SetText(CAttachFileDlg::IDC_OPIS, "Nowy opis").Ok();
              // The key goes to the grid's own window, which is not the container that the other
              // calls address.
              UiPressKey(VK_RETURN, false, false, false, UiGridWindow(page->GetContainer().m_hWnd));
              EXPECT_EQ(Shown(*page)[0].substr(0, 10), "Nowy opis|");
            }));
  EXPECT_NE(StoredXmlOf(ElementOfPart(kPart)).find(L">Nowy opis<"), std::wstring::npos);
}

TEST_F(AttachmentsPageTest, AShownElementTakesNoChangesButSavesItsFilesOut) {
  const LONG element = ElementOfPart(kPart);
  // Kept as text, so that even a rewrite with the same meaning would show at the end.
  const std::wstring before = StoredXmlOf(element);
  const std::string out = (dir_ / "informacja.bin").string();
  View(element, [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
    CDodatkoweZalacznikiPage* page = Page(dlg, h);
    ASSERT_TRUE(UiGridSetCurrentCell(page->GetContainer().m_hWnd, 1, 1));
    // No answers are queued for the three links below. Unchanged counts prove that neither a
    // dialog nor a question opened, which is stricter than finding the rows unchanged.
    const size_t dialogs = driver_.dialogs.size(), boxes = driver_.messageBoxes.size();
    for (int id : {ESF_CTRL_ATTACH_ADD, ESF_CTRL_ATTACH_EDIT, ESF_CTRL_ATTACH_DELETE}) Link(page, id);
    EXPECT_EQ(driver_.dialogs.size(), dialogs);
    EXPECT_EQ(driver_.messageBoxes.size(), boxes);
    EXPECT_EQ(Shown(*page).size(), 1u);
    driver_.AnswerFileDialog(out);
    Link(page, ESF_CTRL_ATTACH_SAVE_AS);
  });
  // The example's file is not known to the test, so it only checks that something was written.
  EXPECT_FALSE(ReadBack(out).empty());
  EXPECT_EQ(StoredXmlOf(element), before);
}

}  // namespace
}  // namespace edit_test
