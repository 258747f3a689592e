// The printout data builders over small element documents: rows, names, indentation, amounts and Nulls
// as the report templates receive them.
#include "printing/printout_data.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/atl/atlbase.h"
#include "platform/com/comdef.h"
#include "statement/registry.h"
#include "statement/xml_tree_io.h"
#include "tests/printing/recordset_rows.h"

namespace {

using printtest::Cell;
using printtest::Rows;

// An element document of a Jednostka inna 1-2 statement: body is the root element without namespace
// declarations; they are added to it, each prefix renamed as renames says.
struct Element {
  explicit Element(const std::wstring& body, const std::map<std::wstring, std::wstring>& renames = {}) {
    const XmlDefSprawozdanie* def = FindDefinition(TJ_INNA, ESF_WERSJA_1_2);
    std::wstring declarations;
    for (const auto& [uri, prefix] : def->Prefiksy()) {
      auto r = renames.find(prefix);
      declarations += L" xmlns:" + (r == renames.end() ? prefix : r->second) + L"=\"" + uri + L"\"";
    }
    std::wstring text = body;
    text.insert(text.find_first_of(L" >/"), declarations);
    std::string why;
    EXPECT_TRUE(ParseXml(text, tree, why)) << why;
    BuildPrefixMap(def->Prefiksy(), prefixes, tree);
  }
  const wptree& Root() const { return tree.begin()->second; }
  wptree tree;
  XmlPrefixMap prefixes;
};

const std::vector<PrintPositionDef> kList = {
    PrintPositionDef(L"Bilans", L"tns:Bilans", false),
    PrintPositionDef(L"Aktywa", L"jin:Aktywa", false),
    PrintPositionDef(L"Aktywa trwałe – razem", L"jin:Aktywa_A", false),
    PrintPositionDef(L"Drugi opis tej samej pozycji", L"jin:Aktywa_A", true),
    PrintPositionDef(L"Pozycja użytkownika", L"dtsf:PozycjaUszczegolawiajaca", true),
};

Rows Positions(const Element& e, int offset, const std::vector<PrintPositionDef>& list = kList) {
  _RecordsetPtr rs = NewPrintRecordset();
  BuildPositionsRecordset(e.Root(), rs, e.prefixes, list, offset);
  return printtest::ReadRows(rs);
}

TEST(PositionsRecordset, NamesIndentationAndAmountsAsTheyStand) {
  const Element e(
      L"<tns:Bilans><jin:Aktywa><dtsf:KwotaA>-12.50</dtsf:KwotaA><dtsf:KwotaA>7.05</dtsf:KwotaA>"
      L"<jin:Aktywa_A><dtsf:KwotaB>3</dtsf:KwotaB>"
      L"<dtsf:PozycjaUszczegolawiajaca><dtsf:NazwaPozycji>Własna – pozycja</dtsf:NazwaPozycji>"
      L"<dtsf:KwotyPozycji><dtsf:KwotaA>1.00</dtsf:KwotaA><dtsf:KwotaB1>2.00</dtsf:KwotaB1></dtsf:KwotyPozycji>"
      L"</dtsf:PozycjaUszczegolawiajaca></jin:Aktywa_A></jin:Aktywa></tns:Bilans>");
  const Rows rows = Positions(e, 0);
  ASSERT_EQ(3u, rows.size());
  // The first record of a name wins; the last of two amounts of a name; empty amounts stay texts.
  EXPECT_EQ((std::map<std::string, Cell>{{"Nazwa", "Aktywa"}, {"KwotaA", "7.05"}, {"KwotaB", ""}, {"KwotaB1", ""}}),
            rows[0]);
  EXPECT_EQ("  Aktywa trwałe – razem", rows[1].at("Nazwa"));
  EXPECT_EQ("3", rows[1].at("KwotaB"));
  EXPECT_EQ((std::map<std::string, Cell>{
                {"Nazwa", "   Własna – pozycja"}, {"KwotaA", "1.00"}, {"KwotaB", ""}, {"KwotaB1", "2.00"}}),
            rows[2]);
  // With offset 1 the first indented level is 3.
  const Rows shifted = Positions(e, 1);
  EXPECT_EQ("Aktywa trwałe – razem", shifted[1].at("Nazwa"));
  EXPECT_EQ("  Własna – pozycja", shifted[2].at("Nazwa"));
}

TEST(PositionsRecordset, AUserPositionWithoutNamePrintsEmptyAndTheWalkGoesOn) {
  const Element e(
      L"<tns:Bilans><dtsf:PozycjaUszczegolawiajaca><dtsf:KwotaA>5</dtsf:KwotaA></dtsf:PozycjaUszczegolawiajaca>"
      L"<jin:Aktywa><dtsf:KwotaA>6</dtsf:KwotaA></jin:Aktywa></tns:Bilans>");
  const Rows rows = Positions(e, 0);
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ("", rows[0].at("Nazwa"));
  EXPECT_EQ("5", rows[0].at("KwotaA"));
  EXPECT_EQ("Aktywa", rows[1].at("Nazwa"));
}

TEST(PositionsRecordset, OpenWithoutRowsForAnEmptyRootAndNothingBelowTheDepthLimit) {
  EXPECT_TRUE(Positions(Element(L"<tns:Bilans/>"), 0).empty());
  // Level 129 still prints; level 130 does not.
  std::wstring deep = L"<tns:Bilans>", close;
  for (int level = 1; level <= 130; ++level) {
    deep += L"<jin:Aktywa><dtsf:KwotaA>" + std::to_wstring(level) + L"</dtsf:KwotaA>";
    close += L"</jin:Aktywa>";
  }
  const Rows rows = Positions(Element(deep + close + L"</tns:Bilans>"), 0);
  ASSERT_EQ(129u, rows.size());
  EXPECT_EQ("129", rows.back().at("KwotaA"));
}

TEST(PositionsRecordset, ADocumentThatRenamesAPrefixIsMatchedAlike) {
  const Element e(L"<tns:Bilans><a:Aktywa><b:KwotaA>9</b:KwotaA></a:Aktywa></tns:Bilans>",
                  {{L"jin", L"a"}, {L"dtsf", L"b"}});
  const Rows rows = Positions(e, 0);
  ASSERT_EQ(1u, rows.size());
  EXPECT_EQ("9", rows[0].at("KwotaA"));
}

TEST(PositionsRecordset, TextsAreNeverShortened) {
  const std::wstring name(300, L'ł');
  const Element e(L"<tns:Bilans><dtsf:PozycjaUszczegolawiajaca><dtsf:NazwaPozycji>" + name +
                  L"</dtsf:NazwaPozycji></dtsf:PozycjaUszczegolawiajaca></tns:Bilans>");
  const Rows rows = Positions(e, 0);
  ASSERT_EQ(1u, rows.size());
  EXPECT_EQ(_com_util::ToUtf8(name), rows[0].at("Nazwa"));
}

// ---- income tax and descriptions ----

const std::vector<PrintPositionDef> kTax = {
    PrintPositionDef(L"Zysk (strata) brutto", L"dtsf:A", false),
    PrintPositionDef(L"Przychody", L"dtsf:B", false),
    PrintPositionDef(L"Kwota", L"dtsf:Kwota", false),
    PrintPositionDef(L"Pozycja użytkownika", L"dtsf:PozycjaUzytkownika", true),
};

Rows Tax(const Element& e) {
  _RecordsetPtr rs = NewPrintRecordset();
  BuildTaxPositionsRecordset(e.Root(), rs, e.prefixes, kTax);
  return printtest::ReadRows(rs);
}

TEST(TaxPositionsRecordset, AmountsByYearLegalBasisAndOwnRows) {
  const Element e(
      L"<tns:Info><dtsf:A><dtsf:RB>100</dtsf:RB><dtsf:KwotaB>4</dtsf:KwotaB>"
      L"<dtsf:B><dtsf:Kwoty><dtsf:RB><dtsf:KwotaA>1</dtsf:KwotaA><dtsf:KwotaC>2</dtsf:KwotaC></dtsf:RB>"
      L"<dtsf:Kwota>x</dtsf:Kwota></dtsf:Kwoty><dtsf:Art>12</dtsf:Art><dtsf:Lit>a</dtsf:Lit>"
      L"<dtsf:PozycjaUzytkownika><dtsf:NazwaPozycji>Inne – koszty</dtsf:NazwaPozycji><dtsf:RP>8</dtsf:RP>"
      L"</dtsf:PozycjaUzytkownika></dtsf:B></dtsf:A></tns:Info>");
  const Rows rows = Tax(e);
  ASSERT_EQ(3u, rows.size());
  // A position gathers its subtree but what prints as rows of its own (the position nested in it, its user
  // positions); an amount not below RB is the previous year's.
  EXPECT_EQ("Zysk (strata) brutto", rows[0].at("NazwaPola"));
  EXPECT_EQ("100", rows[0].at("RokBiezacy"));
  EXPECT_EQ("4", rows[0].at("RPKwotaB"));
  EXPECT_EQ(Cell(), rows[0].at("RBKwotaA"));
  EXPECT_EQ(Cell(), rows[0].at("RokPoprzedni"));
  EXPECT_EQ(Cell(), rows[0].at("RPKwotaA"));
  EXPECT_EQ("Przychody", rows[1].at("NazwaPola"));
  EXPECT_EQ("1", rows[1].at("RBKwotaA"));
  EXPECT_EQ("2", rows[1].at("RBKwotaC"));
  EXPECT_EQ("12", rows[1].at("Artykul"));
  EXPECT_EQ("a", rows[1].at("Litera"));
  EXPECT_EQ(Cell(), rows[1].at("Ustep"));
  // "dtsf:Kwota" inside the amounts gives no row; the user position is a row named by its own name.
  EXPECT_EQ("  Inne – koszty", rows[2].at("NazwaPola"));
  EXPECT_EQ("8", rows[2].at("RokPoprzedni"));
}

TEST(TaxPositionsRecordset, APositionsOwnKwotaIsARowOfItsOwn) {
  const Rows rows =
      Tax(Element(L"<tns:Info><dtsf:A><dtsf:Kwota><dtsf:RB>3</dtsf:RB></dtsf:Kwota></dtsf:A></tns:Info>"));
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ("Kwota", rows[1].at("NazwaPola"));
  EXPECT_EQ("3", rows[1].at("RokBiezacy"));
}

// A position's amount is its "Kwota"; what follows it ("Pozostale", a user position) prints in rows of
// its own and never overwrites it.
TEST(TaxPositionsRecordset, ALetteredRowShowsItsKwotaNotWhatFollowsIt) {
  const Element e(
      L"<tns:Info><dtsf:P_ID_4><dtsf:Kwota><dtsf:RB><dtsf:KwotaA>23069281.61</dtsf:KwotaA></dtsf:RB>"
      L"<dtsf:RP><dtsf:KwotaA>17628332.42</dtsf:KwotaA></dtsf:RP></dtsf:Kwota>"
      L"<dtsf:PozycjaUzytkownika><dtsf:NazwaPozycji>Własna</dtsf:NazwaPozycji><dtsf:Kwoty><dtsf:RB><dtsf:Kwota>"
      L"<dtsf:KwotaA>5.00</dtsf:KwotaA></dtsf:Kwota><dtsf:PodstawaPrawna><dtsf:Art>12</dtsf:Art></dtsf:PodstawaPrawna>"
      L"</dtsf:RB></dtsf:Kwoty></dtsf:PozycjaUzytkownika>"
      L"<dtsf:Pozostale><dtsf:RB><dtsf:KwotaA>0.00</dtsf:KwotaA></dtsf:RB><dtsf:RP><dtsf:KwotaA>27597.03</dtsf:KwotaA>"
      L"</dtsf:RP></dtsf:Pozostale></dtsf:P_ID_4></tns:Info>");
  _RecordsetPtr rs = NewPrintRecordset();
  BuildTaxPositionsRecordset(e.Root(), rs, e.prefixes, PrintPositionsPodatek10E());
  const Rows rows = printtest::ReadRows(rs);
  ASSERT_EQ(4u, rows.size());
  const std::pair<const char*, std::vector<Cell>> expected[] = {
      {"D. Przychody podlegające opodatkowania", {"23069281.61", "17628332.42", Cell()}},
      {"Kwota", {"23069281.61", "17628332.42", Cell()}},
      {"Własna", {"5.00", Cell(), "12"}},
      {"Pozostałe", {"0.00", "27597.03", Cell()}},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string name = rows[i].at("NazwaPola").value_or("");
    EXPECT_EQ(0u, name.rfind(expected[i].first, 0)) << i << ": " << name;
    EXPECT_EQ(expected[i].second,
              (std::vector<Cell>{rows[i].at("RBKwotaA"), rows[i].at("RPKwotaA"), rows[i].at("Artykul")}))
        << i;
  }
}

TEST(DescriptionsRecordset, TextAndAttachedFileNamePerItem) {
  const Element e(
      L"<tns:Info><tns:Opisy><dtsf:Opis>Pierwszy</dtsf:Opis><dtsf:Plik><dtsf:Nazwa>a.pdf</dtsf:Nazwa>"
      L"<dtsf:Zawartosc>QUJD</dtsf:Zawartosc></dtsf:Plik></tns:Opisy><tns:Inne/><tns:Opisy/></tns:Info>");
  _RecordsetPtr rs = NewPrintRecordset();
  BuildDescriptionsRecordset(rs, e.Root(), e.prefixes, L"tns:Opisy");
  const Rows rows = printtest::ReadRows(rs);
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ((std::map<std::string, Cell>{{"Opis", "Pierwszy"}, {"Plik", "a.pdf"}}), rows[0]);
  EXPECT_EQ((std::map<std::string, Cell>{{"Opis", Cell()}, {"Plik", Cell()}}), rows[1]);
}

// A field is as wide as its longest value in whichever row that stands, and every row keeps its texts: the
// builders make their rows twice, once to measure them and once to write them.
TEST(PrintRecordsets, AFieldIsAsWideAsItsLongestValueInAnyRow) {
  typedef void (*Build)(const Element&, _Recordset*);
  const struct {
    const char* builder;
    const wchar_t* root;
    std::wstring open, close;  // around each row's text
    Build build;
    const wchar_t* field;  // the field of the texts
    const wchar_t* usual;  // a field of no long text, and its usual size
    LONG usualSize;
    std::wstring longText;  // the second row's
  } kCases[] = {
      {"positions", L"tns:Bilans", L"<dtsf:PozycjaUszczegolawiajaca><dtsf:NazwaPozycji>",
       L"</dtsf:NazwaPozycji></dtsf:PozycjaUszczegolawiajaca>",
       [](const Element& e, _Recordset* rs) { BuildPositionsRecordset(e.Root(), rs, e.prefixes, kList, 0); }, L"Nazwa",
       L"KwotaA", 64, std::wstring(300, L'ł')},
      {"income tax", L"tns:Info", L"<dtsf:A><dtsf:RB>", L"</dtsf:RB></dtsf:A>",
       [](const Element& e, _Recordset* rs) { BuildTaxPositionsRecordset(e.Root(), rs, e.prefixes, kTax); },
       L"RokBiezacy", L"NazwaPola", 2048, std::wstring(200, L'9')},
      {"descriptions", L"tns:Info", L"<tns:Opisy><dtsf:Opis>", L"</dtsf:Opis></tns:Opisy>",
       [](const Element& e, _Recordset* rs) { BuildDescriptionsRecordset(rs, e.Root(), e.prefixes, L"tns:Opisy"); },
       L"Opis", L"Plik", 3500, std::wstring(3600, L'ż')},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.builder);
    std::wstring body = L"<" + std::wstring(c.root) + L">";
    for (const std::wstring& text : {std::wstring(L"1"), c.longText, std::wstring(L"3")})
      body += c.open + text + c.close;
    const Element e(body + L"</" + c.root + L">");
    _RecordsetPtr rs = NewPrintRecordset();
    c.build(e, rs);
    FieldsPtr fields = rs->GetFields();
    EXPECT_EQ(LONG(c.longText.size()), fields->GetItem(_variant_t(c.field))->GetDefinedSize());
    EXPECT_EQ(c.usualSize, fields->GetItem(_variant_t(c.usual))->GetDefinedSize());
    const Rows rows = printtest::ReadRows(rs);
    ASSERT_EQ(3u, rows.size());
    const std::string field = _com_util::ToUtf8(c.field);
    EXPECT_EQ("1", rows[0].at(field));
    EXPECT_EQ(_com_util::ToUtf8(c.longText), rows[1].at(field));
    EXPECT_EQ("3", rows[2].at(field));
  }
}

// ---- introduction ----

Rows Introduction(const Element& e, uint8_t bits, const std::vector<PrintFieldDef>& tree,
                  PrintLeftOut* leftOut = nullptr) {
  _RecordsetPtr rs;
  PrintLeftOut ignored;
  BuildIntroductionRecordset(e.prefixes, rs, e.tree, tree, bits, leftOut ? *leftOut : ignored);
  return printtest::ReadRows(rs);
}

TEST(IntroductionRecordset, OneRowOfTheTypesFieldsJoiningRepeatedTexts) {
  const std::vector<PrintFieldDef> tree = {
      PrintFieldDef(1, L"tns:Wprowadzenie", 0x03),
      PrintFieldDef(2, L"tns:P_1", 0x03),
      PrintFieldDef(3, L"tns:Nazwa", L"NazwaFirmy", 0x02, 2000),
      PrintFieldDef(3, L"tns:Obca", L"NIP", 0x01, 100),
      PrintFieldDef(3, L"dtsf:KodPKD", L"KodPKD", true, false, 0x03, 100),
      PrintFieldDef(2, L"tns:P_7", 0x03),
      PrintFieldDef(3, L"tns:P_7A", L"Wycena", true, false, 0x03, 35000),
      PrintFieldDef(3, L"tns:Brak", L"Krs", 0x03, 100),
      PrintFieldDef(3, L"tns:Brak", L"NieMaTakiegoPola", 0x03, 100),
      PrintFieldDef(3, L"tns:P_7B", L"Wynik", 0x03, 35000),
  };
  const Element e(
      L"<tns:Wprowadzenie><tns:P_1><tns:Nazwa>Firma – spółka</tns:Nazwa><tns:Obca>1</tns:Obca>"
      L"<dtsf:KodPKD>0111Z</dtsf:KodPKD><dtsf:KodPKD>0112Z</dtsf:KodPKD><dtsf:KodPKD>0113Z</dtsf:KodPKD></tns:P_1>"
      L"<tns:P_7><tns:P_7A>Raz </tns:P_7A><tns:P_7A>dwa </tns:P_7A><tns:P_7A>trzy</tns:P_7A>"
      L"<tns:P_7B>Wynik</tns:P_7B></tns:P_7></tns:Wprowadzenie>");
  PrintLeftOut leftOut;
  const Rows rows = Introduction(e, 0x02, tree, &leftOut);
  ASSERT_EQ(1u, rows.size());
  const auto& row = rows[0];
  EXPECT_EQ("Firma – spółka", row.at("NazwaFirmy"));
  EXPECT_EQ(Cell(), row.at("NIP"));  // another type's entry, skipped without changing the path
  EXPECT_EQ("0111Z, 0112Z, 0113Z", row.at("KodPKD"));
  EXPECT_EQ("Raz \ndwa \ntrzy", row.at("Wycena"));
  EXPECT_EQ(Cell(), row.at("Krs"));
  // A field that cannot be filled is skipped, the rest are filled, and the print's result names it.
  EXPECT_EQ("Wynik", row.at("Wynik"));
  EXPECT_EQ(41u, row.size());
  EXPECT_EQ(PrintLeftOut{L"pole NieMaTakiegoPola"}, leftOut);
  EXPECT_EQ(L"Wydruk nie zawiera wszystkich danych, pominięto: pole NieMaTakiegoPola.", PrintLeftOutText(leftOut));
}

// A long text prints as the window shows it: a piece of the full length (3,500 characters) goes on into the
// next, even inside a word, and a shorter piece ends its paragraph, with a line break unless it ends with
// one. The public filings cut their texts at a paragraph's end (inna), inside a sentence (mała) and after a
// line break (mikro).
TEST(IntroductionRecordset, PiecesOfALongTextJoinByTheirLength) {
  const std::vector<PrintFieldDef> tree = {
      PrintFieldDef(1, L"tns:Wprowadzenie", 0x01),
      PrintFieldDef(2, L"tns:P_7", 0x01),
      PrintFieldDef(3, L"tns:P_7A", L"Wycena", true, false, 0x01, 35000),
  };
  const std::wstring full = std::wstring(3497, L'x') + L"wyc", fullZas = std::wstring(3497, L'y') + L"zas";
  const struct {
    std::vector<std::wstring> pieces;
    std::wstring printed;
  } kCases[] = {
      {{full, L"enia"}, full + L"enia"},
      {{fullZas, L"ad rachunkowości"}, fullZas + L"ad rachunkowości"},
      {{L"ustawy o rachunkowości.", L"Rzeczowe aktywa trwałe"}, L"ustawy o rachunkowości.\nRzeczowe aktywa trwałe"},
      {{L"pomniejszonej o odpisy", L"aktualizujące. Spółka"}, L"pomniejszonej o odpisy\naktualizujące. Spółka"},
      {{L"według wartości nominalnej. \n", L"Rozliczenia"}, L"według wartości nominalnej. \nRozliczenia"},
      {{L"Spółka nie posiada:\n", L"- papierów"}, L"Spółka nie posiada:\n- papierów"},
      {{L"odrębnie;\n\n", L"Brak"}, L"odrębnie;\n\nBrak"},
      {{L"a", L"b", L"c"}, L"a\nb\nc"},
      {{L"jeden", L"", L"dwa"}, L"jeden\n\ndwa"},
      {{L"tylko"}, L"tylko"},
  };
  for (const auto& c : kCases) {
    std::wstring body = L"<tns:Wprowadzenie><tns:P_7>";
    for (const std::wstring& piece : c.pieces) body += L"<tns:P_7A>" + piece + L"</tns:P_7A>";
    const Rows rows = Introduction(Element(body + L"</tns:P_7></tns:Wprowadzenie>"), 0x01, tree);
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(_com_util::ToUtf8(c.printed), rows[0].at("Wycena")) << _com_util::ToUtf8(c.printed.substr(0, 40));
  }
}

TEST(IntroductionRecordset, FieldTypesAndSizesFromTheLengthList) {
  _RecordsetPtr rs;
  PrintLeftOut leftOut;
  BuildIntroductionRecordset({}, rs, wptree(), *IntroductionPrintTree(ESF_WERSJA_1_2), 0x01, leftOut);
  ASSERT_EQ(1u, printtest::ReadRows(rs).size());
  EXPECT_TRUE(leftOut.empty());
  EXPECT_EQ(L"", PrintLeftOutText(leftOut));
  FieldsPtr fields = rs->GetFields();
  for (const auto& [name, length] : GetPrintFieldLengthMap()) {
    FieldPtr f = fields->GetItem(_variant_t(name.c_str()));
    EXPECT_EQ(length > 5000 ? adLongVarChar : adVarChar, f->GetType()) << _com_util::ToUtf8(name);
    EXPECT_EQ(length, f->GetDefinedSize());
  }
}

TEST(UserItemsRecordset, OneRowPerItemInDocumentOrder) {
  const std::vector<PrintFieldDef>& tree = *UserItemsPrintTree(101);
  const Element two(
      L"<tns:WprowadzenieDoSprawozdaniaFinansowego><tns:P_8><dtsf:NazwaPozycji>A</dtsf:NazwaPozycji>"
      L"<dtsf:Opis>Opis A,</dtsf:Opis><dtsf:Opis>w dwóch</dtsf:Opis></tns:P_8><tns:P_1/>"
      L"<tns:P_8><dtsf:NazwaPozycji>B</dtsf:NazwaPozycji></tns:P_8>"
      L"</tns:WprowadzenieDoSprawozdaniaFinansowego>");
  _RecordsetPtr rs;
  PrintLeftOut leftOut;
  BuildUserItemsRecordset(two.tree, rs, two.prefixes, tree, leftOut);
  const Rows rows = printtest::ReadRows(rs);
  ASSERT_EQ(2u, rows.size());
  // A description in two pieces prints whole, the shorter first piece ending its paragraph.
  EXPECT_EQ((std::map<std::string, Cell>{{"NazwaPozycji", "A"}, {"Opis", "Opis A,\nw dwóch"}}), rows[0]);
  EXPECT_EQ((std::map<std::string, Cell>{{"NazwaPozycji", "B"}, {"Opis", Cell()}}), rows[1]);
  const Element none(L"<tns:WprowadzenieDoSprawozdaniaFinansowego/>");
  BuildUserItemsRecordset(none.tree, rs, none.prefixes, tree, leftOut);
  EXPECT_EQ(adStateOpen, rs->GetState());
  EXPECT_EQ(2, rs->GetFields()->GetCount());
  EXPECT_TRUE(printtest::ReadRows(rs).empty());
  EXPECT_TRUE(leftOut.empty());
}

// A column that cannot be added (its name taken) is left out once, however many items lack it, and the
// items keep their other values.
TEST(UserItemsRecordset, AColumnThatCannotBeAddedIsNamedOnce) {
  std::vector<PrintFieldDef> tree = *UserItemsPrintTree(101);
  tree.back().m_strPrintField = L"NazwaPozycji";  // the second column of that name cannot be added
  const Element e(
      L"<tns:WprowadzenieDoSprawozdaniaFinansowego><tns:P_8><dtsf:NazwaPozycji>A</dtsf:NazwaPozycji></tns:P_8>"
      L"<tns:P_8><dtsf:NazwaPozycji>B</dtsf:NazwaPozycji></tns:P_8></tns:WprowadzenieDoSprawozdaniaFinansowego>");
  _RecordsetPtr rs;
  PrintLeftOut leftOut;
  BuildUserItemsRecordset(e.tree, rs, e.prefixes, tree, leftOut);
  EXPECT_EQ(2u, printtest::ReadRows(rs).size());
  EXPECT_EQ(1, rs->GetFields()->GetCount());
  EXPECT_EQ(PrintLeftOut{L"pole NazwaPozycji"}, leftOut);
}

}  // namespace
