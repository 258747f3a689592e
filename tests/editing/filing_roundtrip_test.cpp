// Filings of every kind and schema version, public ones as they were filed and our own where none is
// public: imported, each part opened in the element dialog with every page shown and confirmed untouched,
// each part keeps its content and the statement still satisfies the schemas.
#include <sstream>

#include "editing/intro_pages.h"
#include "platform/grid/gxui.h"
#include "statement/long_text.h"
#include "tests/editing/element_dialog_fixture.h"

namespace edit_test {
namespace {

struct Filing {
  const char* name;
  std::string path;
};

std::string Public(const char* file) { return std::string(ESF_TEST_DATA) + "/filings/" + file; }
std::string Own(const char* file) {
  return std::string(ESF_SOURCE_DIR) + "/tests/statement/statement_xml_data/" + file;
}

const Filing kFilings[] = {
    {"inna_12_public", Public("jednostka-inna-1-2-2022.xml")},
    {"mala_12_public", Public("jednostka-mala-1-2-2022.xml")},
    {"mikro_10e_public", Public("jednostka-mikro-1-0E-2018.xml")},
    {"inna_10e", Own("inna_10e.xml")},
    {"inna_12", Own("inna_12.xml")},
    {"mala_10e", Own("mala_10e.xml")},
    {"mala_10e_inna", Own("mala_10e_inna.xml")},
    {"mala_12", Own("mala_12.xml")},
    {"mikro_10e", Own("mikro_10e.xml")},
    {"mikro_12", Own("mikro_12.xml")},
    {"op_10e", Own("op_10e.xml")},
    {"op_12", Own("op_12.xml")},
    {"long_texts_12", Public("long-texts-mikro-1-2.xml")},
};

// The canonical text, numbers as they stand: an amount filed as "0" comes back "0", not "0.00".
std::wstring Canonical(const std::wstring& xml) { return esfxmltest::CanonicalDocument(xml); }

// The first line where the two texts part, with the lines around it in both.
std::string FirstDifference(const std::wstring& a, const std::wstring& b) {
  auto lines = [](const std::wstring& t) {
    std::vector<std::wstring> out;
    std::wistringstream in(t);
    for (std::wstring line; std::getline(in, line);) out.push_back(line);
    return out;
  };
  const auto x = lines(a), y = lines(b);
  size_t i = 0;
  while (i < x.size() && i < y.size() && x[i] == y[i]) ++i;
  auto around = [i](const std::vector<std::wstring>& v) {
    std::wstring out;
    for (size_t j = i > 2 ? i - 2 : 0; j < std::min(v.size(), i + 3); ++j) out += v[j].substr(0, 160) + L"\n";
    return _com_util::ToUtf8(out);
  };
  return "line " + std::to_string(i) + "\nfiled:\n" + around(x) + "saved:\n" + around(y);
}

class FilingRoundTrip : public ElementDialogTest, public ::testing::WithParamInterface<Filing> {
 protected:
  // Imported under a name of its own: a statement's name is unique.
  LONG ImportFiling(const std::string& source, const std::string& name = "Filing.xml") {
    const std::string path = (dir_ / name).string();
    stmt_test::WriteFile(path, stmt_test::ReadFile(source));
    HeaderRef h = NewHeader();
    driver_.AnswerFileDialog(path);
    // A statement of version 1-0E is kept in its version when asked.
    if (stmt_test::ReadFile(source).find("wersjaSchemy=\"1-0E\"") != std::string::npos) driver_.AnswerMessageBox(IDYES);
    EXPECT_EQ(S_OK, h.Api()->Importuj());
    EXPECT_EQ(S_OK, h.item->Validate());
    EXPECT_EQ(S_OK, h.item->Save());
    LONG id = 0;
    EXPECT_EQ(S_OK, h->GetFieldLong(L"sfn_Id", &id));
    return id;
  }
  std::vector<LONG> ElementsOf(LONG header) {
    std::vector<LONG> out;
    _RecordsetPtr rs = esf::host::QueryRecords(
        Plain(), L"SELECT sfe_Id FROM es_SprawozdanieFinElement WHERE sfe_IdNaglowka = ? ORDER BY sfe_Rodzaj",
        {_variant_t(header)});
    for (; !rs->GetadoEOF(); rs->MoveNext()) out.push_back(esf::host::VariantToLong(rs->GetCollect(L"sfe_Id")));
    return out;
  }
};

TEST_P(FilingRoundTrip, EveryPartConfirmedUntouchedKeepsItsContent) {
  header_ = ImportFiling(GetParam().path);
  ASSERT_GT(header_, 0);
  const std::vector<LONG> elements = ElementsOf(header_);
  ASSERT_FALSE(elements.empty());
  for (LONG element : elements) {
    SCOPED_TRACE("element " + std::to_string(element));
    const std::wstring before = StoredXmlOf(element);
    driver_.tips.clear();
    EXPECT_EQ(S_OK, Edit(element, [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
                for (const auto& page : dlg.GetPages()) ShowPage(dlg, h, int32_t(page->GetTemplateID()));
              }));
    const std::wstring a = Canonical(before), b = Canonical(StoredXmlOf(element));
    EXPECT_TRUE(a == b) << FirstDifference(a, b);
    // What the filer filed passes as it is: a PKD code of the schema's list, every amount.
    for (const UiTip& tip : driver_.tips)
      EXPECT_NE(tip.kind, UiTipKind::ControlError) << tip.anchorId << ": " << tip.text;
  }
  ExpectStatementValidates();
}

// An attachment of the public filing, its content stored in Base64 laid out as other programs lay it out (one
// line, lines of 64 characters), comes back from the additional information confirmed untouched in the very
// text it was stored in.
TEST_F(FilingRoundTrip, AnAttachmentNobodyReplacedKeepsItsStoredBase64) {
  std::string bytes;
  for (int i = 0; i < 600; ++i) bytes += char(i * 7 + 3);
  const std::string base64 =
      _com_util::ToUtf8(EncodeBase64Lines(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()));
  std::string oneLine;
  for (char c : base64)
    if (c != '\r' && c != '\n') oneLine += c;
  std::string lines64;
  for (size_t at = 0; at < oneLine.size(); at += 64) lines64 += oneLine.substr(at, 64) + "\n";
  const std::string filing = stmt_test::ReadFile(Public("jednostka-inna-1-2-2022.xml"));
  const std::string placeholder = "bm90ZXMgcmVtb3ZlZCBmcm9tIGZpeHR1cmU=";
  ASSERT_NE(std::string::npos, filing.find(placeholder));
  int n = 0;
  for (const std::string& stored : {oneLine, lines64}) {
    SCOPED_TRACE(stored.substr(0, 70));
    std::string text = filing;
    text.replace(text.find(placeholder), placeholder.size(), stored);
    const std::string source = (dir_ / "Zalacznik.xml").string();
    stmt_test::WriteFile(source, text);
    const LONG header = ImportFiling(source, "Filing" + std::to_string(++n) + ".xml");
    ASSERT_GT(header, 0);
    const LONG notes = ElementsOf(header).back();
    ASSERT_NE(std::wstring::npos, StoredXmlOf(notes).find(_com_util::FromUtf8(stored)));
    EXPECT_EQ(S_OK, Edit(notes, [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
                for (const auto& page : dlg.GetPages()) ShowPage(dlg, h, int32_t(page->GetTemplateID()));
              }));
    EXPECT_NE(std::wstring::npos, StoredXmlOf(notes).find(_com_util::FromUtf8(stored)));
  }
}

// A carriage return the filing writes by reference in a long text of the introduction is still one after
// the introduction's pages are confirmed untouched.
TEST_F(FilingRoundTrip, ACarriageReturnByReferenceOutlivesAnUntouchedOk) {
  std::string text = stmt_test::ReadFile(Public("jednostka-inna-1-2-2022.xml"));
  const size_t at = text.find("<tns:P_7A>");
  ASSERT_NE(std::string::npos, at);
  text.insert(at + 10, "Pierwsza&#13;druga ");
  const std::string source = (dir_ / "Powrot.xml").string();
  stmt_test::WriteFile(source, text);
  const LONG header = ImportFiling(source, "Powrot.xml");
  ASSERT_GT(header, 0);
  const LONG introduction = ElementsOf(header).front();
  EXPECT_EQ(S_OK, Edit(introduction, [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
              for (const auto& page : dlg.GetPages()) ShowPage(dlg, h, int32_t(page->GetTemplateID()));
            }));
  EXPECT_NE(std::wstring::npos, StoredXmlOf(introduction).find(L"Pierwsza&#13;druga ")) << "stored";
}

// The three public filings cut their long texts three ways: a piece for each paragraph (inna), pieces cut
// inside a sentence (mała) and pieces that end with a line break (mikro). The page shows each text joined
// by the rule that every piece shorter than a piece may be ends its paragraph; a sentence added at its end
// is filed with every piece before it as the filer cut it, and the text reads back as typed.
TEST_F(FilingRoundTrip, APublicFilingsPiecesAreShownAsParagraphsAndKeptWhereUnchanged) {
  struct Case {
    const char* file;
    int32_t page, control;
    const wchar_t* element;
    size_t pieces;
  };
  const Case cases[] = {
      {"jednostka-inna-1-2-2022.xml", 26261, 7017, L"tns:P_7A", 16},
      {"jednostka-mala-1-2-2022.xml", 26270, 7018, L"tns:P_6B", 4},
      {"jednostka-mikro-1-0E-2018.xml", 26256, 7016, L"tns:P_6A", 2},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    header_ = ImportFiling(Public(c.file), "Filing" + std::to_string(++n) + ".xml");
    ASSERT_GT(header_, 0);
    const LONG introduction = ElementsOf(header_).front();
    const auto piecesOf = [&](const std::wstring& xml) {
      std::vector<std::wstring> texts;
      const std::wstring open = L"<" + std::wstring(c.element) + L">", close = L"</" + std::wstring(c.element) + L">";
      for (size_t at = xml.find(open); at != std::wstring::npos; at = xml.find(open, at + 1)) {
        const size_t from = at + open.size();
        texts.push_back(xml.substr(from, xml.find(close, from) - from));
      }
      return texts;
    };
    const std::vector<std::wstring> filed = piecesOf(StoredXmlOf(introduction));
    ASSERT_EQ(c.pieces, filed.size());
    std::wstring shown;
    const std::wstring added = L" Zdanie dopisane.";
    EXPECT_EQ(S_OK, Edit(introduction, [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
                HWND edit = UiFindControl(ShowPage(dlg, h, c.page)->m_hWnd, c.control);
                shown = _com_util::FromUtf8(UiText(edit));
                ASSERT_TRUE(UiSetText(edit, _com_util::ToUtf8(shown + added)));
              }));
    EXPECT_EQ(JoinLongText(filed), shown);
    // Every paragraph of the filing stands apart: no piece runs into the next.
    for (size_t k = 0; k + 1 < filed.size(); ++k) {
      const std::wstring ended = filed[k].back() == L'\n' ? filed[k] : filed[k] + L"\n";
      EXPECT_NE(std::wstring::npos, shown.find(ended + filed[k + 1])) << k;
    }
    std::vector<std::wstring> saved = piecesOf(StoredXmlOf(introduction));
    ASSERT_EQ(filed.size(), saved.size());
    EXPECT_TRUE(std::equal(filed.begin(), filed.end() - 1, saved.begin()));
    EXPECT_EQ(filed.back() + added, saved.back());
    EXPECT_EQ(S_OK, Edit(introduction, [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
                EXPECT_EQ(shown + added,
                          _com_util::FromUtf8(UiText(UiFindControl(ShowPage(dlg, h, c.page)->m_hWnd, c.control))));
              }));
    ExpectStatementValidates();
  }
}

// A user position whose description the filing holds in two pieces (the first of 3,500 characters, the
// most one may hold): its page shows the description whole, an OK with it unchanged stores both pieces as
// they were, and a longer description typed in its place is stored as pieces the schemas take.
TEST_F(FilingRoundTrip, AUserPositionsDescriptionInPiecesIsShownWholeAndStoredWhole) {
  std::string text = stmt_test::ReadFile(Public("jednostka-inna-1-2-2022.xml"));
  const std::string end = "</tns:WprowadzenieDoSprawozdaniaFinansowego>";
  const std::string first(3500, 'a');
  text.insert(text.find(end), "<tns:P_8><dtsf:NazwaPozycji>Zdarzenia</dtsf:NazwaPozycji><dtsf:Opis>" + first +
                                  "</dtsf:Opis><dtsf:Opis>drugi opis</dtsf:Opis></tns:P_8>");
  const std::string source = (dir_ / "Pozycje.xml").string();
  stmt_test::WriteFile(source, text);
  header_ = ImportFiling(source, "Pozycje.xml");
  ASSERT_GT(header_, 0);
  const LONG introduction = ElementsOf(header_).front();
  const std::wstring stored = StoredXmlOf(introduction);
  const auto descriptionOf = [](CWprowadzeniePozUzytkownikaPage* page) {
    _RecordsetPtr rows = page->GetCtrlRecordset(0);
    rows->MoveFirst();
    const _variant_t v = rows->GetCollect(L"dtsf:Opis");
    return v.vt == VT_BSTR ? std::wstring(v.bstrVal) : std::wstring();
  };
  std::wstring shown;
  EXPECT_EQ(S_OK, Edit(introduction, [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
              for (const auto& page : dlg.GetPages()) ShowPage(dlg, h, int32_t(page->GetTemplateID()));
              shown = descriptionOf(static_cast<CWprowadzeniePozUzytkownikaPage*>(ShowPage(dlg, h, 26252)));
            }));
  // A piece of the full length goes on into the next.
  EXPECT_EQ(_com_util::FromUtf8(first) + L"drugi opis", shown);
  const std::wstring pieces =
      L"<dtsf:Opis>" + _com_util::FromUtf8(first) + L"</dtsf:Opis><dtsf:Opis>drugi opis</dtsf:Opis>";
  EXPECT_NE(std::wstring::npos, StoredXmlOf(introduction).find(pieces));
  EXPECT_EQ(Canonical(stored), Canonical(StoredXmlOf(introduction)));

  // Typed in one: cut where it passes 3,500 characters only, inside a word or between words, nothing lost.
  std::string words;
  for (int i = 0; i < 700; ++i) words += "słowo ";
  for (const std::string& typed :
       std::vector<std::string>{words, "Opis " + std::string(3595, 'x'), "Akapit.\n\nDrugi akapit."}) {
    SCOPED_TRACE(typed.substr(0, 20));
    EXPECT_EQ(S_OK, Edit(introduction, [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
                auto* page = static_cast<CWprowadzeniePozUzytkownikaPage*>(ShowPage(dlg, h, 26252));
                HWND cnt = page->GetContainer().m_hWnd;
                ASSERT_TRUE(UiGridSetCurrentCell(cnt, 1, 2));
                ASSERT_TRUE(UiGridType(cnt, typed));
              }));
    const std::wstring saved = StoredXmlOf(introduction);
    std::vector<std::wstring> texts;
    for (size_t at = saved.find(L"<dtsf:Opis>"); at != std::wstring::npos; at = saved.find(L"<dtsf:Opis>", at + 1)) {
      const size_t from = at + 11;
      texts.push_back(saved.substr(from, saved.find(L"</dtsf:Opis>", from) - from));
    }
    ASSERT_FALSE(texts.empty());
    for (size_t k = 0; k + 1 < texts.size(); ++k) EXPECT_EQ(3500u, texts[k].size());
    EXPECT_LE(texts.back().size(), 3500u);
    EXPECT_EQ(_com_util::FromUtf8(typed), JoinLongText(texts));
    // Shown again as typed.
    EXPECT_EQ(S_OK, Edit(introduction, [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
                EXPECT_EQ(_com_util::FromUtf8(typed),
                          descriptionOf(static_cast<CWprowadzeniePozUzytkownikaPage*>(ShowPage(dlg, h, 26252))));
              }));
    ExpectStatementValidates();
  }
}

INSTANTIATE_TEST_SUITE_P(Filings, FilingRoundTrip, ::testing::ValuesIn(kFilings),
                         [](const ::testing::TestParamInfo<Filing>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace edit_test
