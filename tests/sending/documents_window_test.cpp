// The documents window of a sending: a file the package could not take is refused as it is chosen, in one line
// that names it and says what to do, and leaves no row.
#include <sys/stat.h>
#include <unistd.h>

#include "platform/mfc/app.h"
#include "tests/sending/sending_fixture.h"

namespace sending_test {
namespace {

TEST_F(SendingTest, AFileThePackageCannotTakeIsRefusedAsItIsChosen) {
  AFX_MANAGE_STATE(VktModuleState());
  std::filesystem::create_directories(Path("dokumenty.pdf"));
  WriteFile(Path("opinia.pdf"), "x");
  WriteFile(Path("zamkniety.pdf"), "x");
  chmod(Path("zamkniety.pdf").c_str(), 0);
  // Sparse: no disk is spent on them.
  for (const auto& [name, size] : {std::pair<const char*, off_t>{"duzy.pdf", off_t(kMaxEsfAttachmentBytes) + 1},
                                   std::pair<const char*, off_t>{"najwiekszy.pdf", off_t(kMaxEsfAttachmentBytes)}}) {
    WriteFile(Path(name), "");
    ASSERT_EQ(0, truncate(Path(name).c_str(), size));
  }
  struct Case {
    std::string file;
    std::string said;  // the tip's whole text; empty: added
  };
  std::vector<Case> cases = {
      {Path("brak.pdf"),
       "Nie można otworzyć pliku " + Path("brak.pdf") + ": plik nie istnieje. Wybierz plik, który istnieje."},
      {Path("opinia.pdf/uchwala.pdf"), "Nie można otworzyć pliku " + Path("opinia.pdf/uchwala.pdf") +
                                           ": część jego ścieżki nie jest folderem. Wybierz plik, który istnieje."},
      {Path("dokumenty.pdf"), "Plik " + Path("dokumenty.pdf") +
                                  " nie jest zwykłym plikiem (czytany jest tylko zwykły plik do 100 MB). Wybierz plik "
                                  "dokumentu, nie folder ani urządzenie."},
      {Path("duzy.pdf"), "Plik " + Path("duzy.pdf") + " jest większy niż 100 MB. Zmniejsz plik albo wybierz mniejszy."},
      {Path("najwiekszy.pdf"), ""},
      {Path("opinia.pdf"), ""},
  };
  // The superuser reads whatever the rights say.
  if (geteuid() != 0)
    cases.push_back({Path("zamkniety.pdf"), "Nie można otworzyć pliku " + Path("zamkniety.pdf") +
                                                ": brak uprawnień do jego odczytu. Nadaj prawo odczytu pliku albo "
                                                "wybierz inny."});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    _RecordsetPtr documents;
    ASSERT_EQ(S_OK, CreateDocumentsRecordset(documents));
    driver_.tips.clear();
    driver_.AnswerFileDialog(c.file);
    CSprawozdanieWyslijDlg dialog(nullptr);
    dialog.m_rsDocuments = documents;
    int nextId = 0;
    driver_.OnDialog(CSprawozdanieWyslijDlg::IDD)
        .Click(CSprawozdanieWyslijDlg::IDC_DODAJ)
        .Do([&](HWND) { nextId = dialog.GetNextId(); })
        .Cancel();
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    ExpectNoScriptErrors();
    if (c.said.empty()) {
      EXPECT_TRUE(driver_.tips.empty()) << driver_.tips.front().text;
      EXPECT_EQ(1, documents->GetRecordCount());
      continue;
    }
    ASSERT_EQ(1u, driver_.tips.size());
    EXPECT_EQ("Plik nie został dodany", driver_.tips[0].title);
    EXPECT_EQ(c.said, driver_.tips[0].text);
    EXPECT_EQ(CSprawozdanieWyslijDlg::IDC_DODAJ, driver_.tips[0].anchorId);
    EXPECT_EQ(0, documents->GetRecordCount());
    EXPECT_EQ(1, nextId);
  }
}

// A path longer than the documents' column holds is refused with its length and what to do, leaving no row
// and using no id; a path at the column's length is taken whole.
TEST_F(SendingTest, APathLongerThanTheColumnLeavesNoRow) {
  AFX_MANAGE_STATE(VktModuleState());
  _RecordsetPtr documents;
  ASSERT_EQ(S_OK, CreateDocumentsRecordset(documents));
  const std::string folder = Path("");
  const std::string fits = folder + std::string(260 - folder.size() - 11, 'k') + "/opinia.pdf";
  const std::string past = folder + std::string(261 - folder.size() - 11, 'k') + "/opinia.pdf";
  ASSERT_EQ(260u, fits.size());
  std::filesystem::create_directories(std::filesystem::path(fits).parent_path());
  WriteFile(fits, "x");
  driver_.AnswerFileDialog(past);
  driver_.AnswerFileDialog(fits);
  CSprawozdanieWyslijDlg dialog(nullptr);
  dialog.m_rsDocuments = documents;
  driver_.OnDialog(CSprawozdanieWyslijDlg::IDD)
      .Click(CSprawozdanieWyslijDlg::IDC_DODAJ)
      .Click(CSprawozdanieWyslijDlg::IDC_DODAJ)
      .Cancel();
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
  ExpectNoScriptErrors();
  ASSERT_EQ(1u, driver_.tips.size());
  EXPECT_EQ("Plik nie został dodany", driver_.tips[0].title);
  EXPECT_EQ(
      "Ścieżka pliku może mieć najwyżej 260 znaków, a ma 261. Przenieś plik do folderu o krótszej ścieżce i dodaj "
      "go ponownie.",
      driver_.tips[0].text);
  ASSERT_EQ(1, documents->GetRecordCount());
  documents->MoveFirst();
  EXPECT_EQ(1, _variant_t(documents->GetCollect(_variant_t(L"Id"))).lVal);
  EXPECT_EQ(fits, _com_util::ToUtf8(_bstr_t(documents->GetCollect(_variant_t(L"Plik")))));
}

}  // namespace
}  // namespace sending_test
