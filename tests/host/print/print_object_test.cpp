// The host's print object: created by its class id, handed recordsets, parameters and a report type as
// a printout hands them, it writes a PDF whose text (read back with pdftotext) holds what a person
// needs: titles, period, labels with their en dashes, amounts as Polish statements print them, yes-or-no
// elements in words, signatures, every character of a long text within the margins, and on every page
// the entity, its balance-sheet date and the page of pages.
#include "host/print/print_object.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/esf_cli.h"
#include "platform/ado/ado.h"
#include "platform/atl/atlbase.h"
#include "platform/com/comdef.h"
#include "platform/com/runtime.h"
#include "platform/mfc/ui_driver.h"
#include "tests/host/print/pdf_reading.h"

namespace {

// A recordset built field by field, as the printouts build theirs: every field text (adVarChar, or
// adDate / adInteger where a value of that type is given), a Null where the row leaves a field out.
_RecordsetPtr MakeRecordset(const std::vector<std::wstring>& fields, const std::vector<std::vector<_variant_t>>& rows) {
  _RecordsetPtr rs;
  AdoCheck(rs.CreateInstance(CLSID_AdoRecordset), nullptr, IID__Recordset);
  rs->PutCursorLocation(adUseClient);
  for (size_t i = 0; i < fields.size(); ++i) {
    DataTypeEnum type = adVarChar;
    for (const auto& row : rows) {
      if (i < row.size() && row[i].vt == VT_DATE) type = adDate;
      if (i < row.size() && row[i].vt == VT_I4) type = adInteger;
    }
    rs->GetFields()->Append(fields[i].c_str(), type, type == adVarChar ? 35000 : -1, adFldIsNullable);
  }
  rs->Open(vtMissing, vtMissing, adOpenStatic, adLockOptimistic, -1);
  for (const auto& row : rows) {
    rs->AddNew();
    for (size_t i = 0; i < fields.size(); ++i)
      rs->PutCollect(fields[i].c_str(), i < row.size() ? row[i] : _variant_t());
    rs->Update();
  }
  return rs;
}

_variant_t Null() {
  _variant_t v;
  v.vt = VT_NULL;
  return v;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string PdfText(const std::string& path) { return pdftest::Text(path); }

// The line of the text that holds what, or empty.
std::string LineWith(const std::string& text, const std::string& what) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.find(what) != std::string::npos) return line;
  return {};
}

class PrintObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/esf-print-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_EQ(S_OK, print_.CoCreateInstance(CLSID_CoWydruk));
  }
  void TearDown() override {
    print_.Release();
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  void Add(const _RecordsetPtr& rs, const wchar_t* name, const wchar_t* subreport = L"") {
    EXPECT_EQ(S_OK, print_->AddDataSource(rs, _bstr_t(name), _bstr_t(subreport)));
  }
  void Parameter(const wchar_t* name, const wchar_t* value) {
    EXPECT_EQ(S_OK, print_->SetParameter(_bstr_t(name), _variant_t(value)));
  }
  // Prints interactively, the file dialog answered with path; the PDF's text.
  std::string PrintTo(const std::string& name) {
    const std::string path = dir_ + "/" + name;
    CScriptedUiDriver driver;
    CUiDriverScope scope(&driver);
    driver.AnswerFileDialog(path);
    EXPECT_EQ(S_OK, print_->Print());
    EXPECT_EQ(driver.fileDialogs.size(), 1u);
    if (!driver.fileDialogs.empty()) {
      EXPECT_FALSE(driver.fileDialogs[0].open);
    }
    EXPECT_EQ(ReadFile(path).substr(0, 5), "%PDF-");
    return PdfText(path);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
  CComPtr<IWydruk> print_;
};

TEST_F(PrintObjectTest, HeaderShowsPeriodCodesAndSignaturesInOrder) {
  EXPECT_EQ(S_OK, print_->SetReportType(436));
  Add(MakeRecordset(
          {L"sfn_OkresOd", L"sfn_OkresDo", L"sfn_DataZatwierdzenia", L"sf_KodSpr", L"sf_KodSys", L"sfn_WersjaSchemy",
           L"sfn_Wariant"},
          {{_variant_t(L"2023-01-01"), _variant_t(L"2023-12-31"), Null(), _variant_t(L"SprFinJednostkaInnaWZlotych"),
            _variant_t(L"SFJINZ"), _variant_t(L"1-2"), _variant_t(1L)}}),
      L"SF");
  Add(MakeRecordset({L"SimpleName", L"SigningTime"}, {{_variant_t(L"Anna Kowalska"), _variant_t(45300.5, VT_DATE)},
                                                      {_variant_t(L"Jan Żółkiewski"), _variant_t(45301.25, VT_DATE)}}),
      L"Podpisy", L"Subreport1");
  const std::string text = PrintTo("header.pdf");
  EXPECT_NE(text.find("2023-01-01 – 2023-12-31"), std::string::npos) << text;
  // Without a date and without a statement to ask, the statement was never approved.
  EXPECT_NE(LineWith(text, "Data sporządzenia").find("nie podano"), std::string::npos) << text;
  EXPECT_NE(text.find("Sprawozdanie niezatwierdzone"), std::string::npos) << text;
  EXPECT_NE(text.find("SprFinJednostkaInnaWZlotych"), std::string::npos);
  EXPECT_NE(text.find("SFJINZ"), std::string::npos);
  EXPECT_NE(LineWith(text, "Wariant").find("1"), std::string::npos);
  const size_t first = text.find("Anna Kowalska"), second = text.find("Jan Żółkiewski");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_NE(LineWith(text, "Anna Kowalska").find("2024-01-09 12:00"), std::string::npos) << text;
}

TEST_F(PrintObjectTest, HeaderWithoutSignatures) {
  EXPECT_EQ(S_OK, print_->SetReportType(436));
  Add(MakeRecordset({L"sfn_OkresOd", L"sfn_OkresDo", L"sfn_DataZatwierdzenia"},
                    {{_variant_t(L"2024-01-01"), _variant_t(L"2024-06-30"), _variant_t(L"2024-09-15")}}),
      L"SF");
  Add(MakeRecordset({L"SimpleName", L"SigningTime"}, {}), L"Podpisy", L"Subreport1");
  const std::string text = PrintTo("unsigned.pdf");
  EXPECT_NE(LineWith(text, "Data sporządzenia").find("2024-09-15"), std::string::npos) << text;
  EXPECT_EQ(text.find("niezatwierdzone"), std::string::npos) << text;
  EXPECT_NE(text.find("Sprawozdanie nie zostało podpisane."), std::string::npos);

  // Signed data whose signatures could not be read: why, in place of the signatures, and never "not signed".
  EXPECT_EQ(S_OK, print_->SetParameter(CComBSTR(L"PodpisyNieodczytane"),
                                       _variant_t(L"Podpisane dane sprawozdania są uszkodzone.")));
  const std::string unread = PrintTo("unread.pdf");
  EXPECT_NE(unread.find("Podpisane dane sprawozdania są uszkodzone."), std::string::npos) << unread;
  EXPECT_EQ(unread.find("nie zostało podpisane"), std::string::npos) << unread;
}

TEST_F(PrintObjectTest, FinancialTableIndentsPositionsAndRightAlignsAmounts) {
  EXPECT_EQ(S_OK, print_->SetReportType(438));
  Add(MakeRecordset(
          {L"Nazwa", L"KwotaA", L"KwotaB", L"KwotaB1"},
          {{_variant_t(L"Aktywa razem"), _variant_t(L"1500000.00"), _variant_t(L"1400000.00"), _variant_t(L"")},
           {_variant_t(L"  Aktywa trwałe"), _variant_t(L"-1234.56"), _variant_t(L""), _variant_t(L"")},
           {_variant_t(L"   – od jednostek powiązanych"), _variant_t(L"0.00"), _variant_t(L"17.50"), _variant_t(L"")},
           {_variant_t(L"  Remont hali"), _variant_t(L"99.99"), _variant_t(L""), _variant_t(L"")}}),
      L"SF_main");
  Parameter(L"Ustawa", L"Rachunek zysków i strat (wariant kalkulacyjny)");
  Parameter(L"Informacje", L"");
  const std::string text = PrintTo("bilans.pdf");
  EXPECT_NE(text.find("Rachunek zysków i strat (wariant kalkulacyjny)"), std::string::npos) << text;
  const std::string top = LineWith(text, "Aktywa razem");
  const std::string middle = LineWith(text, "Aktywa trwałe");
  const std::string deep = LineWith(text, "– od jednostek powiązanych");
  EXPECT_NE(top.find("1 500 000,00"), std::string::npos) << text;
  EXPECT_NE(top.find("1 400 000,00"), std::string::npos);
  EXPECT_NE(middle.find("-1 234,56"), std::string::npos);
  EXPECT_NE(deep.find("17,50"), std::string::npos);
  EXPECT_NE(LineWith(text, "Remont hali").find("99,99"), std::string::npos);
  // Deeper positions start further right; no restated column without restated figures.
  EXPECT_LT(top.find("Aktywa"), middle.find("Aktywa"));
  EXPECT_LT(middle.find("Aktywa"), deep.find("–"));
  EXPECT_EQ(text.find("dane przekształcone"), std::string::npos);
}

// Amounts as the file holds them (a decimal point, any number of decimals, none at all) print as Polish
// statements are read: a decimal comma, two decimals at least, thousands apart, right-aligned in their
// column, a minus before a negative amount; a text that is no amount prints as it is.
TEST_F(PrintObjectTest, AmountsPrintWithTwoDecimalsThousandsApartAndRightAligned) {
  const std::pair<const wchar_t*, std::string> cases[] = {
      {L"62924.8", "62 924,80"},
      {L"100000", "100 000,00"},
      {L"-1234.56", "-1 234,56"},
      {L"0.00", "0,00"},
      {L"-0.00", "0,00"},
      {L"+7", "7,00"},
      {L"1234.567", "1 234,567"},
      {L"0012.5", "12,50"},
      {L"-.5", "-0,50"},
      {L"n/d", "n/d"},
      {L"1500000.00", "1 500 000,00"},
      {L"-987654321.1", "-987 654 321,10"},
  };
  EXPECT_EQ(S_OK, print_->SetReportType(438));
  std::vector<std::vector<_variant_t>> rows;
  for (size_t i = 0; i < std::size(cases); ++i)
    rows.push_back({_variant_t(("Pozycja " + std::string(1, char('A' + i))).c_str()), _variant_t(cases[i].first)});
  Add(MakeRecordset({L"Nazwa", L"KwotaA", L"KwotaB"}, rows), L"SF_main");
  Parameter(L"Ustawa", L"Bilans");
  const std::string text = PrintTo("kwoty.pdf");
  size_t right = std::string::npos;
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].second);
    const std::string line = LineWith(text, "Pozycja " + std::string(1, char('A' + i)));
    const size_t at = line.find(" " + cases[i].second);
    ASSERT_NE(at, std::string::npos) << text;
    // Every amount ends where the column ends.
    const size_t end = at + 1 + cases[i].second.size();
    EXPECT_EQ(line.find_last_not_of(' '), end - 1);
    if (right == std::string::npos) right = end;
    EXPECT_NEAR(double(right), double(end), 1.0);
  }
}

// A part's pages each name the entity and its balance-sheet date, and say which page of how many they are.
TEST_F(PrintObjectTest, LongTableRunsOverPagesWithItsHeaderEntityAndDateOnEach) {
  EXPECT_EQ(S_OK, print_->SetReportType(438));
  std::vector<std::vector<_variant_t>> rows;
  for (int i = 1; i <= 120; ++i)
    rows.push_back({_variant_t(("  Pozycja " + std::to_string(i)).c_str()), _variant_t(std::to_string(i).c_str()),
                    _variant_t(L""), _variant_t(L"7.00")});
  Add(MakeRecordset({L"Nazwa", L"KwotaA", L"KwotaB", L"KwotaB1"}, rows), L"SF_main");
  Parameter(L"Ustawa", L"Zestawienie zmian w kapitale");
  Parameter(L"Jednostka", L"Przykładowa Spółka z o.o.");
  Parameter(L"DzienBilansowy", L"2023-12-31");
  const std::string text = PrintTo("long.pdf");
  EXPECT_NE(LineWith(text, "Pozycja 120").find("7,00"), std::string::npos);
  const int pages = pdftest::ExpectPagesWithinMargins(Path("long.pdf"));
  EXPECT_GE(pages, 3);
  size_t headers = 0, heads = 0;
  for (size_t at = 0; (at = text.find("Rok bieżący", at)) != std::string::npos; ++at) ++headers;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.find("Przykładowa Spółka z o.o.") != std::string::npos &&
        line.find("Dzień bilansowy: 2023-12-31") != std::string::npos)
      ++heads;
  EXPECT_EQ(headers, size_t(pages));
  EXPECT_EQ(heads, size_t(pages)) << text;
  EXPECT_NE(text.find("przekształcone"), std::string::npos);
}

// A few rows or lines over a page fit on it with tighter spacing and slightly smaller type rather than standing
// alone on a page of their own; a printout that needs more pages keeps them.
TEST_F(PrintObjectTest, AHandfulOfRowsOrLinesOverAPageStayOnIt) {
  // count table rows, or count lines of a paragraph, each numbered "[i]"; the number of pages.
  const auto print = [&](bool table, int count, const std::string& name) {
    CComPtr<IWydruk> print;
    EXPECT_EQ(S_OK, print.CoCreateInstance(CLSID_CoWydruk));
    std::vector<std::vector<_variant_t>> rows;
    std::string lines;
    for (int i = 1; i <= count; ++i) {
      const std::string label = "[" + std::to_string(i) + "]";
      rows.push_back({_variant_t(("Pozycja " + label).c_str()), _variant_t(L"1.00"), _variant_t(L"2.00")});
      lines += "Linia " + label + "\n";
    }
    if (table) {
      EXPECT_EQ(S_OK, print->SetReportType(438));
      EXPECT_EQ(S_OK, print->AddDataSource(MakeRecordset({L"Nazwa", L"KwotaA", L"KwotaB"}, rows), _bstr_t(L"SF_main"),
                                           _bstr_t(L"")));
      EXPECT_EQ(S_OK, print->SetParameter(_bstr_t(L"Ustawa"), _variant_t(L"Bilans")));
    } else {
      EXPECT_EQ(S_OK, print->SetReportType(439));
      EXPECT_EQ(S_OK, print->AddDataSource(MakeRecordset({L"NazwaPola"}, {}), _bstr_t(L"SF_main"), _bstr_t(L"")));
      EXPECT_EQ(S_OK, print->AddDataSource(MakeRecordset({L"Opis"}, {{_variant_t(lines.c_str())}}), _bstr_t(L"SF_opis"),
                                           _bstr_t(L"Subreport1")));
    }
    EXPECT_EQ(S_OK, print->SetPrinter(_bstr_t(Path(name).c_str())));
    EXPECT_EQ(S_OK, print->PrintDirect());
    EXPECT_NE(PdfText(Path(name)).find("[" + std::to_string(count) + "]"), std::string::npos) << count;
    return pdftest::ExpectPagesWithinMargins(Path(name));
  };
  for (bool table : {true, false}) {
    const std::string kind = table ? "wiersze" : "linie";
    SCOPED_TRACE(kind);
    // How many fit on a page in the spacing of a printout that fills two pages well.
    EXPECT_EQ(2, print(table, 80, kind + "-80.pdf"));
    const std::string text = PdfText(Path(kind + "-80.pdf"));
    const std::string first = text.substr(0, text.find('\f'));
    int perPage = 0;
    while (first.find("[" + std::to_string(perPage + 1) + "]") != std::string::npos) ++perPage;
    ASSERT_GT(perPage, 30);
    EXPECT_EQ(1, print(table, perPage + 4, kind + "-kilka.pdf"));
    EXPECT_EQ(2, print(table, perPage * 3 / 2, kind + "-wiele.pdf"));
  }
}

// A text longer than a page, in each place a long text prints (a labelled introduction field, a table cell,
// a paragraph), breaks across pages line by line: every word prints, in order, and none past the margin.
TEST_F(PrintObjectTest, LongTextsBreakAcrossPagesAndLoseNothing) {
  // A word wider than its column (an account number) breaks over lines and loses nothing either.
  std::string account = "PL";
  for (int i = 0; i < 120; ++i) account += char(i % 3 ? 'a' + i % 26 : '0' + i % 10);
  std::string words = account + " ";
  for (int i = 1; i <= 1500; ++i) words += std::string(i % 40 ? "słowo" : "\nakapit") + std::to_string(i) + " ";
  const _variant_t text(words.c_str());
  const std::vector<std::pair<long, std::vector<std::tuple<const wchar_t*, const wchar_t*, _RecordsetPtr>>>> cases = {
      {437,
       {{L"SF_main", L"",
         MakeRecordset({L"NazwaFirmy", L"OkresDo", L"Wycena"},
                       {{_variant_t(L"Spółka"), _variant_t(L"2023-12-31"), text}})},
        {L"SF_userfields", L"Subreport1", MakeRecordset({L"NazwaPozycji", L"Opis"}, {})}}},
      {437,
       {{L"SF_main", L"", MakeRecordset({L"NazwaFirmy"}, {{_variant_t(L"Spółka")}})},
        {L"SF_userfields", L"Subreport1",
         MakeRecordset({L"NazwaPozycji", L"Opis"}, {{_variant_t(L"Zatrudnienie"), text}})}}},
      {439,
       {{L"SF_main", L"", MakeRecordset({L"NazwaPola"}, {})},
        {L"SF_opis", L"Subreport1", MakeRecordset({L"Opis", L"Plik"}, {{text, Null()}})}}},
  };
  for (size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE(c);
    CComPtr<IWydruk> print;
    ASSERT_EQ(S_OK, print.CoCreateInstance(CLSID_CoWydruk));
    EXPECT_EQ(S_OK, print->SetReportType(cases[c].first));
    for (const auto& [name, subreport, rs] : cases[c].second)
      EXPECT_EQ(S_OK, print->AddDataSource(rs, _bstr_t(name), _bstr_t(subreport)));
    const std::string path = Path("tekst" + std::to_string(c) + ".pdf");
    EXPECT_EQ(S_OK, print->SetPrinter(_bstr_t(path.c_str())));
    ASSERT_EQ(S_OK, print->PrintDirect());
    const std::string printed = pdftest::Words(path);
    EXPECT_NE(printed.find(account), std::string::npos);
    size_t at = 0;
    for (int i = 1; i <= 1500; ++i) {
      const std::string word = (i % 40 ? "słowo" : "akapit") + std::to_string(i);
      const size_t found = printed.find(word, at);
      ASSERT_NE(found, std::string::npos) << word;
      at = found + word.size();
    }
    EXPECT_GE(pdftest::ExpectPagesWithinMargins(path), 3);
  }
}

TEST_F(PrintObjectTest, IntroductionShowsNamePeriodAndUserItems) {
  EXPECT_EQ(S_OK, print_->SetReportType(437));
  Add(MakeRecordset({L"NazwaFirmy", L"NIP", L"KodPKD", L"OkresOd", L"OkresDo", L"Polaczenie"},
                    {{_variant_t(L"Przykładowa Spółka z o.o."), _variant_t(L"1234567890"), _variant_t(L"6201Z, 6202Z"),
                      _variant_t(L"2023-01-01"), _variant_t(L"2023-12-31"), Null()}}),
      L"SF_main");
  Add(MakeRecordset({L"NazwaPozycji", L"Opis"}, {{_variant_t(L"Zatrudnienie"), _variant_t(L"Średnio 12 osób")}}),
      L"SF_userfields", L"Subreport1");
  const std::string text = PrintTo("intro.pdf");
  EXPECT_NE(text.find("Przykładowa Spółka z o.o."), std::string::npos) << text;
  EXPECT_NE(LineWith(text, "Kody PKD").find("6201Z, 6202Z"), std::string::npos);
  EXPECT_NE(text.find("Okres objęty sprawozdaniem finansowym"), std::string::npos);
  EXPECT_NE(text.find("2023-12-31"), std::string::npos);
  EXPECT_NE(LineWith(text, "Zatrudnienie").find("Średnio 12 osób"), std::string::npos);
  EXPECT_EQ(text.find("Połączenie"), std::string::npos);  // a Null column prints nothing
  // The introduction names its own entity and balance-sheet date at the head of its pages.
  EXPECT_NE(LineWith(text, "Dzień bilansowy:").find("Przykładowa Spółka z o.o."), std::string::npos) << text;
  EXPECT_NE(LineWith(text, "Dzień bilansowy:").find("2023-12-31"), std::string::npos);
}

// The yes-or-no elements print Tak or Nie beside what the element says, in the element's own sense: the
// going-concern threat element is true when there are no threats.
TEST_F(PrintObjectTest, YesOrNoElementsSayTakOrNieToWhatTheElementSays) {
  EXPECT_EQ(S_OK, print_->SetReportType(437));
  Add(MakeRecordset(
          {L"NazwaFirmy", L"DaneLaczne", L"Kontynuacja", L"Zagrozenia", L"Polaczenie"},
          {{_variant_t(L"Spółka"), _variant_t(L"false"), _variant_t(L"1"), _variant_t(L"true"), _variant_t(L"0")}}),
      L"SF_main");
  const std::string text = PrintTo("tak-nie.pdf");
  EXPECT_NE(LineWith(text, "Sprawozdanie zawiera dane łączne").find("Nie"), std::string::npos) << text;
  EXPECT_NE(LineWith(text, "przy założeniu kontynuowania działalności").find("Tak"), std::string::npos) << text;
  EXPECT_NE(LineWith(text, "Brak okoliczności wskazujących na zagrożenie kontynuowania działalności").find("Tak"),
            std::string::npos)
      << text;
  EXPECT_NE(LineWith(text, "po połączeniu spółek").find("Nie"), std::string::npos) << text;
  for (const char* raw : {"true", "false", "Zagrożenia kontynuacji"})
    EXPECT_EQ(text.find(raw), std::string::npos) << raw;
}

TEST_F(PrintObjectTest, AdditionalInformationShowsTaxAndDescriptions) {
  EXPECT_EQ(S_OK, print_->SetReportType(439));
  const std::vector<std::wstring> fields = {L"NazwaPola",    L"RokBiezacy", L"RBKwotaA", L"RBKwotaB", L"RBKwotaC",
                                            L"RokPoprzedni", L"RPKwotaA",   L"RPKwotaB", L"RPKwotaC", L"Artykul",
                                            L"Ustep",        L"Punkt",      L"Litera"};
  Add(MakeRecordset(fields, {{_variant_t(L"A. Zysk (strata) brutto za dany rok"), _variant_t(L"5000.00"), Null(),
                              Null(), Null(), _variant_t(L"4000.00")},
                             {_variant_t(L"B. Przychody zwolnione z opodatkowania"), Null(), _variant_t(L"300.00"),
                              _variant_t(L"100.00"), Null(), Null(), Null(), Null(), Null(), _variant_t(L"17"),
                              _variant_t(L"1"), _variant_t(L"34")}}),
      L"SF_main");
  Add(MakeRecordset({L"Opis", L"Plik"}, {{_variant_t(L"Informacja o zatrudnieniu"), _variant_t(L"zatrudnienie.pdf")}}),
      L"SF_opis", L"Subreport1");
  Parameter(L"Informacje", L"Jednostka mała");
  const std::string text = PrintTo("dodatkowe.pdf");
  EXPECT_NE(text.find("Jednostka mała"), std::string::npos) << text;
  EXPECT_NE(LineWith(text, "A. Zysk (strata) brutto").find("5 000,00"), std::string::npos);
  EXPECT_NE(LineWith(text, "A. Zysk (strata) brutto").find("4 000,00"), std::string::npos);
  EXPECT_NE(LineWith(text, "B. Przychody zwolnione").find("300,00"), std::string::npos);
  EXPECT_NE(LineWith(text, "B. Przychody zwolnione").find("art. 17 ust. 1"), std::string::npos);
  EXPECT_NE(text.find("pkt 34"), std::string::npos);
  EXPECT_NE(text.find("z zysków"), std::string::npos);
  EXPECT_NE(text.find("100,00"), std::string::npos);
  EXPECT_NE(LineWith(text, "Załącznik").find("zatrudnienie.pdf"), std::string::npos);
}

// Direct printing writes to the printer's file, each copy after the other, and never over a file.
// A list grid as shown: its title, its headings and its rows' texts in the columns' order.
TEST_F(PrintObjectTest, AGridIsPrintedAsShown) {
  EXPECT_EQ(S_OK, print_->SetReportType(450));
  Add(MakeRecordset({L"K1", L"K2"}, {{_variant_t(L"FV/1"), _variant_t(L"12,50")}, {_variant_t(L"FV/2"), Null()}}),
      L"Grid");
  Parameter(L"Tytul", L"Dokumenty sprzedaży");
  Parameter(L"Pola", L"K1\nK2");
  Parameter(L"Naglowki", L"Numer\nKwota brutto");
  const std::string text = PrintTo("grid.pdf");
  EXPECT_NE(text.find("Dokumenty sprzedaży"), std::string::npos) << text;
  const std::string heading = LineWith(text, "Numer");
  EXPECT_LT(heading.find("Numer"), heading.find("Kwota brutto")) << text;
  EXPECT_LT(LineWith(text, "FV/1").find("FV/1"), LineWith(text, "FV/1").find("12,50")) << text;
  EXPECT_LT(text.find("FV/1"), text.find("FV/2"));
}

TEST_F(PrintObjectTest, DirectPrintingWritesCopiesAndNeverReplacesAFile) {
  EXPECT_EQ(S_OK, print_->SetReportType(438));
  Add(MakeRecordset({L"Nazwa", L"KwotaA"}, {{_variant_t(L"Aktywa razem"), _variant_t(L"10.00")}}), L"SF_main");
  Parameter(L"Ustawa", L"Bilans");
  const std::string path = dir_ + "/direct.pdf";
  EXPECT_EQ(E_INVALIDARG, print_->PrintDirect());  // no printer
  EXPECT_EQ(S_OK, print_->SelectTemplate(1, 2));
  EXPECT_EQ(S_OK, print_->SetPrinter(_bstr_t(path.c_str())));
  EXPECT_EQ(S_OK, print_->SetCopies(2));
  EXPECT_EQ(S_OK, print_->SetPrintDate(45292));  // 2024-01-01
  ASSERT_EQ(S_OK, print_->PrintDirect());
  const std::string text = PdfText(path);
  EXPECT_NE(text.find("Data wydruku: 2024-01-01"), std::string::npos) << text;
  // Each copy is whole, numbered from its first page.
  EXPECT_NE(text.find("Strona 1 z 1"), text.rfind("Strona 1 z 1")) << text;
  EXPECT_NE(text.find("Aktywa razem"), text.rfind("Aktywa razem"));

  const std::string before = ReadFile(path);
  SetErrorInfo(0, nullptr);
  EXPECT_TRUE(FAILED(print_->PrintDirect()));
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_NE(ErrorDescription().find("exists already"), std::string::npos);
  // Nothing is left beside it.
  EXPECT_EQ(std::system(("test $(ls '" + dir_ + "' | wc -l) -eq 1").c_str()), 0);
}

TEST_F(PrintObjectTest, CancelledDialogOrUnknownReportWritesNothing) {
  EXPECT_EQ(S_OK, print_->SetReportType(438));
  {
    CScriptedUiDriver driver;
    CUiDriverScope scope(&driver);
    driver.AnswerFileDialog("");
    EXPECT_EQ(S_FALSE, print_->Print());
  }
  EXPECT_EQ(S_OK, print_->SetReportType(440));
  EXPECT_EQ(S_OK, print_->SetPrinter(_bstr_t((dir_ + "/none.pdf").c_str())));
  EXPECT_TRUE(FAILED(print_->PrintDirect()));
  struct stat st {};
  EXPECT_NE(stat((dir_ + "/none.pdf").c_str(), &st), 0);
}

}  // namespace
