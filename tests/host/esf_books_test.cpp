// From the books to the file through esf, as the main job runs it: the example ledger loaded, a statement
// defined in the list, each part made in its element window, the statement approved and exported, and
// the exported document checked against the schemas and, for a set of positions, against the ledger.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "host/data/host_database.h"
#include "host/data/sql_util.h"
#include "host/esf_cli.h"
#include "platform/com/registry.h"
#include "statement/registry.h"
#include "statement/statement_xml.h"
#include "statement/stored_xml.h"
#include "tests/host/data/element_rows.h"
#include "tests/host/esf_command_fixture.h"
#include "tests/host/esf_rows.h"

namespace {

const std::string kExamples = std::string(ESF_SOURCE_DIR) + "/examples/";
const char kNoSource[] = "pick=3008=(brak sprawozdania źródłowego)";

class EsfBooksTest : public EsfBooksFixture {
 protected:
  void SetUp() override {
    EsfBooksFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(0, Run({"define", "--dialog", "7000:set=154=Sprawozdanie 2025,pick=3007=Jednostka inna,click=7046,ok"}))
        << out_.str() << err_.str();
  }
  LONG Count(const wchar_t* sql) {
    std::unique_ptr<esf::host::HostDatabase> db;
    EXPECT_EQ(S_OK, esf::host::HostDatabase::Open(_com_util::FromUtf8(db_), &db));
    return db ? esf::host::VariantToLong(esf::host::QueryValue(db->Plain(), sql)) : -1;
  }
};

// The amounts of an element of the document: its KwotaA and KwotaB, or its user row's.
std::string Amounts(const std::string& xml, const std::string& open) {
  const size_t at = xml.find(open);
  if (at == std::string::npos) return "(no " + open + ")";
  const auto value = [&](const char* tag, size_t from) {
    const std::string start = std::string("<dtsf:") + tag + ">";
    const size_t a = xml.find(start, from);
    return a == std::string::npos ? std::string("?")
                                  : xml.substr(a + start.size(), xml.find('<', a + 1) - a - start.size());
  };
  return value("KwotaA", at) + " / " + value("KwotaB", at);
}

TEST_F(EsfBooksTest, TheRoadFromTheBooksEndsInAValidFile) {
  const std::string attachment = dir_ + "/informacja-dodatkowa-2025.txt";
  std::filesystem::copy_file(kExamples + "informacja-dodatkowa-2025.txt", attachment);
  const struct {
    const char* part;
    std::vector<std::string> dialogs;
  } parts[] = {
      {"0",
       {"26235:" + std::string(kNoSource) + ",ok",
        "26246:select=1000=1,click=16664,select=1000=5,set=7017=Wycena według ustawy,set=7018=Wariant porównawczy,"
        "set=7019=Bez przepływów,set=7020=Brak,ok",
        "16861:cell=16417=1:1,ok"}},
      {"1", {"26235:pick=3008=Bilans - jednostka inna,ok", "26246:ok"}},
      {"2",
       {"26235:pick=3007=RZS porównawczy - Jednostka inna,pick=3008=RZiS porównawczy - jednostka inna,ok", "26246:ok"}},
      {"5",
       {"26235:" + std::string(kNoSource) + ",ok", "26246:click=7019,ok",
        "26244:set=146=Informacja dodatkowa,set=7025=" + attachment + ",ok"}},
  };
  for (const auto& p : parts) {
    std::vector<std::string> args = {"compute", "1", p.part};
    for (const std::string& d : p.dialogs) args.insert(args.end(), {"--dialog", d});
    ASSERT_EQ(0, Run(args)) << p.part << ": " << out_.str() << err_.str();
    EXPECT_FALSE(Said("error tip")) << p.part << ": " << out_.str();
  }
  ASSERT_EQ(0, Run({"approve", "1", "--date", "2026-03-20", "--answer", "yes"})) << out_.str() << err_.str();
  const std::string file = dir_ + "/sprawozdanie-2025.xml";
  ASSERT_EQ(0, Run({"export", "1", file})) << out_.str() << err_.str();

  std::ifstream in(file, std::ios::binary);
  const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string why;
  EXPECT_EQ(S_OK, StatementXml::ValidateXml(*FindDefinition(TJ_INNA, ESF_WERSJA_1_2), _com_util::FromUtf8(xml), why))
      << why;
  EXPECT_NE(std::string::npos, xml.find("<dtsf:KodPKD>4690Z</dtsf:KodPKD>"));
  EXPECT_NE(std::string::npos, xml.find("<dtsf:Nazwa>informacja-dodatkowa-2025.txt</dtsf:Nazwa>"));
  EXPECT_NE(std::string::npos, xml.find("<dtsf:DataSporzadzenia>2026-03-20</dtsf:DataSporzadzenia>"));
  // By hand from ledger-2025.csv: this year / last year.
  const struct {
    const char* element;
    const char* amounts;
  } checked[] = {
      // Fixed assets 50 000 + the van 40 000 less depreciation 3 000 + 3 000 + 4 000; cash 2 600 + 73 590.75;
      // receivables 95 940 invoiced less 60 000 paid; goods 5 000 + 30 000 - 28 000; materials 1 200.
      {"<jin:Aktywa>", "200330.75 / 126900.00"},
      {"<jin:Aktywa_A_II_1_D>", "36000.00 / 0.00"},      // the van: 40 000 less 4 000
      {"<jin:Aktywa_B_II_3_A_1>", "35940.00 / 0.00"},    // receivables up to 12 months
      {"<dtsf:NazwaPozycji>Kasa", "2600.00 / 2000.00"},  // cash in hand: 2 000 + 1 000 - 400
      {"<jin:Pasywa_A_VI>", "13949.75 / 13041.00"},      // the year's net profit
      {"<jin:Pasywa_B_III_3_A>", "20000.00 / 0.00"},     // the bank loan
      {"<jin:A>", "78000.00 / 50000.00"},                // sales: 70 000 goods and 8 000 services
      {"<jin:L>", "13949.75 / 13041.00"},                // net profit, as in the balance sheet
  };
  for (const auto& c : checked) EXPECT_EQ(c.amounts, Amounts(xml, c.element)) << c.element;
}

// A part made from the books and its window then confirmed as it stands is nothing changed on every road to
// its window, as one imported is: the part is stored in the form its window writes back.
TEST_F(EsfBooksTest, APartComputedAndConfirmedUnchangedChangesNothing) {
  const std::string attachment = dir_ + "/zalacznik.txt";
  std::ofstream(attachment) << "Informacja dodatkowa.\n";
  const struct {
    const char* part;
    const char* row;  // in the list's part grid: the parts chosen are 0, 1, 2 and 5
    std::vector<std::string> dialogs;
  } parts[] = {
      {"0",
       "1",
       {"26235:" + std::string(kNoSource) + ",ok", "26246:select=1000=1,click=16664,ok", "16861:cell=16417=1:1,ok"}},
      {"1", "2", {"26235:pick=3008=Bilans - jednostka inna,ok", "26246:ok"}},
      {"2",
       "3",
       {"26235:pick=3007=RZS porównawczy - Jednostka inna,pick=3008=RZiS porównawczy - jednostka inna,ok", "26246:ok"}},
      {"5",
       "4",
       {"26235:" + std::string(kNoSource) + ",ok", "26246:click=7019,ok",
        "26244:set=146=Informacja,set=7025=" + attachment + ",ok"}},
  };
  for (const auto& p : parts) {
    std::vector<std::string> args = {"compute", "1", p.part};
    for (const std::string& d : p.dialogs) args.insert(args.end(), {"--dialog", d});
    ASSERT_EQ(0, Run(args)) << p.part << ": " << out_.str() << err_.str();
  }
  const std::string list = "Kalvero.SprawozdaniaFinansoweSvc";
  for (const auto& p : parts) {
    const std::string current = std::string("steps=cell=59648=1:1,cell=59649=") + p.row + ":1";
    const std::vector<std::vector<std::string>> roads = {
        {"edit-part", "1", p.part},
        {"service", list, current, "command=16575"},
        {"service", list, current + ",key=enter"},
    };
    for (std::vector<std::string> road : roads) {
      SCOPED_TRACE(std::string("part ") + p.part + ", " + road[0] + " " + road.back());
      const Rows before = ReadRows(db_, kLayout);
      road.insert(road.end(), {"--dialog", "26246:ok"});
      EXPECT_EQ(1, Run(road)) << out_.str() << err_.str();
      EXPECT_NE(std::string::npos, err_.str().find("its window was confirmed with every value as it was stored"))
          << err_.str();
      EXPECT_EQ("", Difference(before, ReadRows(db_, kLayout)));
    }
  }
}

// A user row goes into a position grid through the grid's context menu: the menu step opens the menu on
// the grid and chooses "add below" there, on the bank account row of the example's cash.
TEST_F(EsfBooksTest, AUserRowIsAddedThroughTheGridsContextMenu) {
  ASSERT_EQ(0, Run({"compute", "1", "1", "--dialog", "26235:pick=3008=Bilans - jednostka inna,ok", "--dialog",
                    "26246:cell=26001=84:1,menu=26001=16587,cell=26001=85:1,type=26001=Lokata,cell=26001=85:3,"
                    "type=26001=100,key=enter,ok"}))
      << out_.str() << err_.str();
  EXPECT_TRUE(Said("menu: 16587")) << out_.str();
  std::unique_ptr<esf::host::HostDatabase> db;
  ASSERT_EQ(S_OK, esf::host::HostDatabase::Open(_com_util::FromUtf8(db_), &db));
  _RecordsetPtr part = esf_test::ElementRowsWithParts(db->Plain(), L"sfe_Rodzaj = 1");
  std::wstring xml;
  ASSERT_EQ(S_OK, ReadStoredXml(part, kStoredXmlColumn, xml));
  const size_t row = xml.find(L"<dtsf:NazwaPozycji>Lokata</dtsf:NazwaPozycji>");
  ASSERT_NE(row, std::wstring::npos) << _com_util::ToUtf8(xml);
  EXPECT_NE(xml.find(L"<dtsf:KwotaA>100.00</dtsf:KwotaA>", row), std::wstring::npos);
  // A step that names no control of the window is an error of the script (and the window is cancelled).
  EXPECT_EQ(1, Run({"compute", "1", "2", "--dialog",
                    "26235:pick=3007=RZS porównawczy - Jednostka inna,pick=3008=RZiS porównawczy - jednostka inna,ok",
                    "--dialog", "26246:menu=4242=16587,cancel"}));
  EXPECT_TRUE(Said("menu 4242=16587: no control there")) << out_.str();
}

// The element window stores what it shows on OK, whatever its field errors; the errors are shown at
// their controls, and approval is where the statement is refused.
TEST_F(EsfBooksTest, APartWithFieldErrorsIsStoredAndTheStatementIsNotApproved) {
  ASSERT_EQ(0,
            Run({"compute", "1", "5", "--dialog", "26235:" + std::string(kNoSource) + ",ok", "--dialog", "26246:ok"}))
      << out_.str() << err_.str();
  EXPECT_TRUE(
      Said("error tip at 26001 [Błąd]: Według wytycznych Ministerstwa Finansów Dodatkowe informacje muszą "
           "zawierać co najmniej jeden załącznik."))
      << out_.str();
  EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM es_SprawozdanieFinElement WHERE sfe_Rodzaj = 5"));
  // Parts 0, 1 and 2 are not computed: the approval names the first.
  EXPECT_EQ(1, Run({"approve", "1", "--date", "2026-03-20", "--answer", "yes"}));
  EXPECT_TRUE(Said("Nie można zatwierdzić e-Sprawozdania, ponieważ element Wprowadzenie nie został wyliczony."))
      << out_.str();
  EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM es_SprawozdanieFinNaglowek WHERE sfn_Zatwierdzony"));
}

// The micro profit and loss account ends with the net result F or, in its place, the total net result G with
// its surplus lines: a definition names one of them, and the part computed from it holds that one with the
// books' amounts, and not the other.
TEST_F(EsfBooksTest, AMicroAccountHoldsTheNetResultItsDefinitionComputes) {
  const std::string definitions = dir_ + "/definicje-mikro.csv";
  std::ofstream(definitions) << "statement;RZiS mikro - wynik F;305\n"
                                "position;1;1;Przychody;-S(700, 730, 760)\n"
                                "position;13;1;Zysk/strata netto;-S(4*, 7*, 870)\n"
                                "statement;RZiS mikro - wynik G;305\n"
                                "position;1;1;Przychody;-S(700, 730, 760)\n"
                                "position;14;1;Wynik finansowy netto ogółem;-S(4*, 7*, 870)\n"
                                "position;15;2;Nadwyżka przychodów nad kosztami;-S(4*, 7*, 870)\n"
                                "statement;RZiS mikro - wynik F i G;305\n"
                                "position;13;1;Zysk/strata netto;-S(4*, 7*, 870)\n"
                                "position;14;1;Wynik finansowy netto ogółem;S(4*)\n"
                                "position;15;2;Nadwyżka przychodów nad kosztami;S(4*)\n"
                                // Listed out of the tree's order, and one the schema does not know.
                                "statement;RZiS mikro - G przed F;305\n"
                                "position;14;1;Wynik finansowy netto ogółem;S(4*)\n"
                                "position;15;2;Nadwyżka przychodów nad kosztami;S(4*)\n"
                                "position;13;1;Zysk/strata netto;-S(4*, 7*, 870)\n"
                                "statement;RZiS mikro - F przed A;305\n"
                                "position;13;1;Zysk/strata netto;-S(4*, 7*, 870)\n"
                                "position;999;1;Nieznana;S(4*)\n"
                                "position;1;1;Przychody;-S(700, 730, 760)\n"
                                // A line doubled: the positions after it keep their places.
                                "statement;RZiS mikro - A dwa razy;305\n"
                                "position;1;1;Przychody;-S(700, 730, 760)\n"
                                "position;1;1;Przychody;S(4*)\n"
                                "position;13;1;Zysk/strata netto;-S(4*, 7*, 870)\n";
  ASSERT_EQ(0, Run({"ledger", definitions})) << out_.str() << err_.str();
  const struct {
    const char* definition;
    std::vector<std::string> held, absent;
    const char* said;
    std::vector<std::string> present = {};  // held with amounts of their own
  } cases[] = {
      {"RZiS mikro - wynik F", {"<jmi:F>"}, {"<jmi:G>", "<jmi:G_I>"}, nullptr},
      {"RZiS mikro - wynik G", {"<jmi:G>", "<jmi:G_I>"}, {"<jmi:F>", "<jmi:G_II>"}, nullptr},
      // The schemas take one of the two: the first is kept, and the window says why the other is not.
      {"RZiS mikro - wynik F i G",
       {"<jmi:F>"},
       {"<jmi:G>", "<jmi:G_I>"},
       "Definicja sprawozdania źródłowego wylicza pozycje jmi:F i jmi:G, a schemat dopuszcza tylko jedną z nich; "
       "zapisano jmi:F."},
      // Each position goes where the schema puts it whatever the definition's order; one with no place is said.
      {"RZiS mikro - G przed F",
       {"<jmi:F>"},
       {"<jmi:G>", "<jmi:G_I>"},
       "Definicja sprawozdania źródłowego wylicza pozycje jmi:F i jmi:G, a schemat dopuszcza tylko jedną z nich; "
       "zapisano jmi:F."},
      {"RZiS mikro - F przed A",
       {"<jmi:F>"},
       {"<jmi:G>"},
       "Definicja sprawozdania źródłowego wylicza pozycję o identyfikatorze 999, której nie ma w schemacie elementu; "
       "nie zapisano jej.",
       {"<jmi:A>"}},
      {"RZiS mikro - A dwa razy",
       {"<jmi:F>"},
       {"<jmi:G>"},
       "Definicja sprawozdania źródłowego wylicza pozycję jmi:A więcej niż raz; zapisano ją raz.",
       {"<jmi:A>"}},
  };
  long id = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.definition);
    // A statement holds one part of a kind: each account is a statement's.
    ASSERT_EQ(0, Run({"define", "--dialog",
                      std::string("7000:set=154=") + c.definition + ",pick=3007=Jednostka mikro,click=7046,ok"}))
        << out_.str() << err_.str();
    const std::string statement = std::to_string(++id);
    ASSERT_EQ(0, Run({"compute", statement, "2", "--dialog",
                      std::string("26235:pick=3007=RZS - Jednostka mikro,pick=3008=") + c.definition + ",ok",
                      "--dialog", "26246:ok"}))
        << out_.str() << err_.str();
    if (c.said) EXPECT_TRUE(Said(c.said)) << out_.str();
    std::unique_ptr<esf::host::HostDatabase> db;
    ASSERT_EQ(S_OK, esf::host::HostDatabase::Open(_com_util::FromUtf8(db_), &db));
    _RecordsetPtr part =
        esf_test::ElementRowsWithParts(db->Plain(), L"sfe_Rodzaj = 2 AND sfe_IdNaglowka = ?", {_variant_t(LONG(id))});
    std::wstring stored;
    ASSERT_EQ(S_OK, ReadStoredXml(part, kStoredXmlColumn, stored));
    const std::string xml = _com_util::ToUtf8(stored);
    // The year's net profit, as in the books' Jednostka inna account above.
    for (const std::string& element : c.held) EXPECT_EQ("13949.75 / 13041.00", Amounts(xml, element)) << element;
    for (const std::string& element : c.absent) EXPECT_EQ(std::string::npos, xml.find(element)) << element << xml;
    for (const std::string& element : c.present) EXPECT_NE(std::string::npos, xml.find(element)) << element << xml;
    // F stands last, after every other position the part holds.
    if (const size_t f = xml.find("<jmi:F>"); f != std::string::npos)
      EXPECT_EQ(std::string::npos, xml.find("<jmi:", f + 1)) << xml;
  }
}

}  // namespace
