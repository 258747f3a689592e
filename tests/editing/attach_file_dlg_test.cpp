// One attachment through its dialog: the checks of the chosen file and the description, the file read
// into the attachment list and back out as Base64, changing only the description, emptying the path,
// and saving the file out.
#include "editing/attach_file_dlg.h"

#include <filesystem>

#include "editing/recordset_handler.h"
#include "morfalon/file_tools.h"
#include "morfalon/vkt_controls.h"
#include "platform/com/comdef.h"
#include "platform/mfc/filedlg.h"
#include "statement/xml_helpers.h"
#include "tests/statement/header_fixture.h"

namespace {

constexpr unsigned kDlg = CAttachFileDlg::IDD;
constexpr int kPlik = CAttachFileDlg::IDC_PLIK;
constexpr int kOpis = CAttachFileDlg::IDC_OPIS;

class AttachFileDlgTest : public stmt_test::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    const XmlDef* node = FindGridDef(GetElementType(7), 26243);
    ASSERT_NE(node, nullptr);
    list_ = std::make_unique<CListHandler>(node);
    list_->CreateRecordset();
  }

  std::string File(const std::string& name, const std::string& bytes) {
    const std::string path = (dir_ / name).string();
    stmt_test::WriteFile(path, bytes);
    return path;
  }
  // The list's row after the dialog of a new attachment ended with OK.
  _RecordsetPtr Add(CAttachFileDlg& dialog) {
    list_->AppendRow();
    _RecordsetPtr row = list_->GetRecordsetAtRow(-1);
    StoreAttachment(row, dialog, true);
    return row;
  }
  static std::string Text(_Recordset* row, const wchar_t* field) {
    const _variant_t v = row->GetCollect(field);
    return v.vt == VT_BSTR ? _com_util::ToUtf8(v.bstrVal) : v.vt == VT_NULL ? "<null>" : "<other>";
  }
  // The tips shown at a control since count tips had been shown, joined.
  std::string TipsAt(int id, size_t since) const {
    std::string out;
    for (size_t i = since; i < driver_.tips.size(); ++i)
      if (driver_.tips[i].anchorId == id) out += driver_.tips[i].text;
    return out;
  }

  std::unique_ptr<CListHandler> list_;
};

std::string NonXml(const char* code) {
  return std::string("Tekst zawiera znak U+") + code + ", którego nie można zapisać w pliku XML. Usuń go.";
}

TEST_F(AttachFileDlgTest, TheFileAndTheDescriptionAreChecked) {
  AFX_MANAGE_STATE(VktModuleState());
  const std::string missing = (dir_ / "brak.txt").string();
  const std::string folder = (dir_ / "katalog.d").string();
  const std::string shortFolder = (dir_ / "kat").string();
  std::filesystem::create_directories(folder);
  std::filesystem::create_directories(shortFolder);
  struct Case {
    const char* name;
    std::string path;
    std::string description;
    std::string atFile;  // the tip at the file edit ("" none)
    std::string atDescription;
  } cases[] = {
      {"missing", missing, "Opis", "Wybrany plik nie istnieje.", ""},
      {"empty", File("pusty.txt", ""), "Opis", "Wybrany plik nie może być pusty.", ""},
      {"4 characters", File("a.tx", "x"), "Opis", "Długość nazwy pliku powinna mieć co najmniej 5 znaków.", ""},
      {"missing, 4 characters", (dir_ / "b.tx").string(), "Opis",
       "Wybrany plik nie istnieje.\n\nDługość nazwy pliku powinna mieć co najmniej 5 znaków.", ""},
      {"a folder", folder, "Opis", "\"" + folder + "\" jest folderem, nie plikiem (załącznikiem jest zwykły plik).",
       ""},
      {"a folder of a short name", shortFolder, "Opis",
       "\"" + shortFolder + "\" jest folderem, nie plikiem (załącznikiem jest zwykły plik).", ""},
      {"no description", File("ab.tx", "x"), "", "", "Opis nie może być pusty."},
      {"5 characters", File("ab.tx", "x"), "Opis", "", ""},
      {"no file", "", "Opis", "", ""},
      // A name is stored as the schemas take it: what cleaning and cutting keep must still be 5 characters.
      {"4 characters once cleaned", File("ab.t.", "x"), "Opis",
       "Długość nazwy pliku powinna mieć co najmniej 5 znaków.", ""},
      {"Polish letters and a blank", File("Sprawozdanie zarządu.pdf", "x"), "Opis", "", ""},
      {"96 characters", File(std::string(92, 'n') + ".pdf", "x"), "Opis", "", ""},
      // A description as the text fields take one: spaces only are no description, characters XML cannot
      // hold are named, and one element holds 3,500 characters.
      {"spaces only", "", "   ", "", "Opis nie może być pusty."},
      {"U+0001", "", "Opis\x01", "", NonXml("0001")},
      {"U+001B", "", "\x1bOpis", "", NonXml("001B")},
      {"U+FFFE", "", "Opis \xEF\xBF\xBE", "", NonXml("FFFE")},
      {"U+FFFF", "", "\xEF\xBF\xBF", "", NonXml("FFFF")},
      {"3,501 characters", "", std::string(3501, 'o'), "", "Opis może mieć co najwyżej 3500 znaków, a ma 3501."},
      {"3,500 characters", "", std::string(3499, 'o') + "ó", "", ""},
  };
  for (const Case& c : cases) {
    const size_t before = driver_.tips.size();
    const bool accepted = c.atFile.empty() && c.atDescription.empty();
    CAttachFileDlg dialog;
    auto& script = driver_.OnDialog(kDlg).SetText(kPlik, c.path).SetText(kOpis, c.description).Ok();
    if (!accepted) script.Cancel();
    EXPECT_EQ(dialog.DoModal(), accepted ? IDOK : IDCANCEL) << c.name;
    EXPECT_EQ(TipsAt(kPlik, before), c.atFile) << c.name;
    EXPECT_EQ(TipsAt(kOpis, before), c.atDescription) << c.name;
  }
  EXPECT_TRUE(driver_.errors.empty()) << driver_.errors.front();
}

// The name stored for a file, and shown in the list, is one the schemas take: the Polish letters as their
// base letters, blanks and other characters as "_", at most 55 characters with the extension kept.
TEST_F(AttachFileDlgTest, TheStoredNameIsCleanedAndCutAsTheSchemasTakeIt) {
  AFX_MANAGE_STATE(VktModuleState());
  const struct {
    std::string file, stored;
  } cases[] = {
      {"Sprawozdanie zarządu.pdf", "Sprawozdanie_zarzadu.pdf"},
      {"zażółć gęślą jaźń.pdf", "zazolc_gesla_jazn.pdf"},
      {"My file (1),v2;ok.txt", "My_file__1__v2_ok.txt"},
      {"Informacja dodatkowa do sprawozdania finansowego za 2025.pdf",
       "Informacja_dodatkowa_do_sprawozdania_finansowego_za.pdf"},
      {std::string(92, 'n') + ".pdf", std::string(51, 'n') + ".pdf"},
      {"Az09_.-" + std::string(44, 'x') + ".pdf", "Az09_.-" + std::string(44, 'x') + ".pdf"},
      {"bilans", "bilans"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    CAttachFileDlg dialog;
    driver_.OnDialog(kDlg).SetText(kPlik, File(c.file, "x")).SetText(kOpis, "Opis").Ok();
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(Text(Add(dialog), kAttachNazwa), c.stored);
    EXPECT_LE(FileTools::CharCount(c.stored), 55u);
  }
  EXPECT_TRUE(driver_.errors.empty()) << driver_.errors.front();
}

TEST_F(AttachFileDlgTest, TheFileGoesIntoTheListAndBackOutWhole) {
  AFX_MANAGE_STATE(VktModuleState());
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += char(i * 7 % 256);
  const std::string longName = std::string(51, 'p') + ".pdf";  // 55 characters, the most a name may have
  const std::string path = File(longName, bytes);

  CAttachFileDlg dialog;
  driver_.AnswerFileDialog(path);
  driver_.OnDialog(kDlg)
      .Do([&](HWND dlg) {
        const CVktDialog::InfoIcon* icon = dialog.GetInfoIcon(kPlik);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->title, "Załącznik");
        EXPECT_EQ(icon->text, "Dodanie pliku do załącznika nie jest obowiązkowe.");
        EXPECT_TRUE(VktFileEditBrowse(UiFindControl(dlg, kPlik)));
      })
      .SetText(kOpis, "Polityka rachunkowości")
      .Ok();
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(driver_.errors.empty()) << driver_.errors.front();
  ASSERT_EQ(driver_.fileDialogs.size(), 1u);
  EXPECT_TRUE(driver_.fileDialogs[0].open);

  _RecordsetPtr row = Add(dialog);
  EXPECT_EQ(Text(row, kAttachOpis), "Polityka rachunkowości");
  EXPECT_EQ(Text(row, kAttachNazwa), longName);
  EXPECT_EQ(Text(row, kAttachPath), path);
  // The content as the element's XML carries it, and back.
  const std::wstring base64 = EncodeFileContent(row->GetCollect(kAttachZawartosc));
  _variant_t decoded;
  ASSERT_EQ(S_OK, DecodeFileContent(base64, &decoded));
  const BYTE* data = nullptr;
  size_t size = 0;
  ASSERT_EQ(S_OK, ReadByteArrayVariant(&decoded, &data, &size));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), bytes);

  // Saved out under the stored name, as it came in.
  const std::string out = (dir_ / "zapisany.pdf").string();
  driver_.AnswerFileDialog(out);
  EXPECT_TRUE(SaveAttachmentAs(nullptr, row));
  ASSERT_EQ(driver_.fileDialogs.size(), 2u);
  const UiFileRequest& request = driver_.fileDialogs[1];
  EXPECT_FALSE(request.open);
  EXPECT_EQ(request.fileName, std::string(51, 'p') + ".pdf");
  EXPECT_EQ(request.defaultExt, "*");
  EXPECT_EQ(request.filter, "Wszystkie pliki (*.*)|*.*||");
  EXPECT_EQ(request.flags, DWORD(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_ENABLESIZING));
  EXPECT_EQ(stmt_test::ReadFile(out), bytes);
}

TEST_F(AttachFileDlgTest, ChangingTheDescriptionOrEmptyingThePath) {
  AFX_MANAGE_STATE(VktModuleState());
  const std::string path = File("bilans.xlsx", "PK\x03\x04 arkusz");
  CAttachFileDlg first;
  driver_.OnDialog(kDlg).SetText(kPlik, path).SetText(kOpis, "Bilans").Ok();
  ASSERT_EQ(first.DoModal(), IDOK);
  _RecordsetPtr row = Add(first);

  // Only the description changes: name and content stay.
  CAttachFileDlg second;
  second.m_strPath = path.c_str();
  second.m_strOpis = "Bilans";
  driver_.OnDialog(kDlg).SetText(kOpis, "Bilans zbiorczy").Ok();
  ASSERT_EQ(second.DoModal(), IDOK);
  EXPECT_FALSE(second.m_bFileChanged);
  StoreAttachment(row, second, false);
  EXPECT_EQ(Text(row, kAttachOpis), "Bilans zbiorczy");
  EXPECT_EQ(Text(row, kAttachNazwa), "bilans.xlsx");
  EXPECT_FALSE(EncodeFileContent(row->GetCollect(kAttachZawartosc)).empty());

  // The path emptied: the attachment has no file any more, not a name without content.
  CAttachFileDlg third;
  third.m_strPath = path.c_str();
  third.m_strOpis = "Bilans zbiorczy";
  driver_.OnDialog(kDlg).SetText(kPlik, "").Ok();
  ASSERT_EQ(third.DoModal(), IDOK);
  StoreAttachment(row, third, false);
  EXPECT_EQ(Text(row, kAttachNazwa), "");
  EXPECT_EQ(Text(row, kAttachPath), "");
  EXPECT_EQ(Text(row, kAttachZawartosc), "<null>");
  EXPECT_TRUE(driver_.errors.empty()) << driver_.errors.front();

  // Without a file there is nothing to save.
  EXPECT_FALSE(SaveAttachmentAs(nullptr, row));
  EXPECT_TRUE(driver_.fileDialogs.empty());
  ASSERT_EQ(driver_.tips.size(), 1u);
  EXPECT_EQ(driver_.tips[0].title, "Dodatkowe informacje");
  EXPECT_EQ(driver_.tips[0].text, "Załącznik nie zawiera pliku.");
  EXPECT_EQ(driver_.tips[0].icon, UINT(MB_ICONINFORMATION));
}

TEST_F(AttachFileDlgTest, SavingProposesABareNameAndTellsAFailedWrite) {
  list_->AppendRow();
  _RecordsetPtr row = list_->GetRecordsetAtRow(-1);
  // A name as an imported filing may carry it.
  row->PutCollect(kAttachNazwa, _variant_t(L"../../etc/pass\x01wd"));
  _variant_t bytes;
  ASSERT_EQ(S_OK, MakeByteArrayVariant("abc", 3, &bytes));
  row->PutCollect(kAttachZawartosc, bytes);
  row->Update();
  const std::string unwritable = (dir_ / "brak" / "plik.txt").string();
  driver_.AnswerFileDialog(unwritable);
  EXPECT_FALSE(SaveAttachmentAs(nullptr, row));
  ASSERT_EQ(driver_.fileDialogs.size(), 1u);
  EXPECT_EQ(driver_.fileDialogs[0].fileName, "pass_wd");
  ASSERT_EQ(driver_.tips.size(), 1u);
  EXPECT_EQ(driver_.tips[0].text, "Nie można zapisać pliku " + unwritable + ".");
  EXPECT_EQ(driver_.tips[0].icon, UINT(MB_ICONHAND));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "brak"));
}

}  // namespace
