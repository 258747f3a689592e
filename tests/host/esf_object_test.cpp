// esf object: definable objects made, changed and shown through their window, as a person would, with
// the fields of their definition's kinds and the rows of an editable list grid.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>

#include "host/data/host_database.h"
#include "host/data/sql_util.h"
#include "tests/host/esf_command_fixture.h"
#include "tests/host/esf_object_fixture.h"
#include "tests/processor_time.h"

namespace {

// Every field of the page typed, picked or ticked in the window, two grid rows typed into the grid's
// append row, OK: the object is stored, and show reads back what was entered. The number of a new
// object is the numbering service's, which this host has not: it stays empty.
TEST_F(EsfObjectTest, ANewObjectIsMadeInItsWindowAndReadBack) {
  const std::string steps =
      "31021:set=1000/1387=Umowa O'Brien,set=1001/1387=1234.5,set=1002/1387=2026-12-14,pick=1003/1387=Nowak,"
      "check=1004/1387,"
      "cell=1006/1387=1:1,type=1006/1387=pierwszy,key=enter,cell=1006/1387=2:1,type=1006/1387=drugi,key=enter,ok";
  ASSERT_EQ(0, Run({"object", "new", "KARTA", "--dialog", steps})) << err_.str() << out_.str();
  EXPECT_TRUE(Said("object new: stored as object 1")) << out_.str();
  ASSERT_EQ(0, Run({"object", "show", "1"})) << err_.str();
  EXPECT_EQ(out_.str(),
            "object 1 \"Karta\" (KARTA)\n"
            "Tekst\t0\tUmowa O'Brien\n"
            "Kwota\t1\t1234.5\n"
            "Data\t3\t2026-12-14\n"
            "Wybor\t4\t3\n"
            "Znacznik\t7\tyes\n"
            "Numer\t9\t\n"
            "Wiersze\t15\t1: fow_Tekst=pierwszy\n"
            "Wiersze\t15\t2: fow_Tekst=drugi\n");
}

// An object opened again: its rows are in its grid, a changed text, a number and a further row are
// stored, and a window cancelled stores nothing.
TEST_F(EsfObjectTest, AnObjectIsChangedInItsWindow) {
  Sql(LR"SQL(
INSERT INTO fo_Obiekt (foo_Id, foo_IdDefinicji, foo_Tekst) VALUES (4, 1, 'stary');
INSERT INTO fo_Wiersz (fow_IdObiektu, fow_IdPola, fow_Lp, fow_Tekst) VALUES (4, 7, 1, 'był');
)SQL");
  ASSERT_EQ(0, Run({"object", "edit", "4", "--dialog",
                    "31021:set=1000/1387=nowy,set=1005/1387=NR/7,cell=1006/1387=2:1,type=1006/1387=dopisany,"
                    "key=enter,ok"}))
      << err_.str() << out_.str();
  EXPECT_TRUE(Said("object edit: done")) << out_.str();
  ASSERT_EQ(0, Run({"object", "show", "4"})) << err_.str();
  EXPECT_TRUE(Said("Tekst\t0\tnowy\n")) << out_.str();
  EXPECT_TRUE(Said("Numer\t9\tNR/7\n")) << out_.str();
  EXPECT_TRUE(Said("Wiersze\t15\t1: fow_Tekst=był\nWiersze\t15\t2: fow_Tekst=dopisany\n")) << out_.str();

  EXPECT_EQ(1, Run({"object", "edit", "4", "--dialog", "31021:set=1000/1387=porzucony,cancel"}));
  EXPECT_TRUE(Said("object edit: nothing changed")) << out_.str();
  EXPECT_NE(std::string::npos, err_.str().find("esf: object edit: nothing changed")) << err_.str();
  EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM fo_Obiekt WHERE foo_Tekst = 'nowy'"));
  // Confirmed as it was stored: no change, said as the statement's window says it.
  EXPECT_EQ(1, Run({"object", "edit", "4", "--dialog", "31021:ok"}));
  EXPECT_TRUE(Said("object edit: nothing changed")) << out_.str();
  EXPECT_NE(std::string::npos,
            err_.str().find("esf: object edit: nothing changed: its window was confirmed with every value as it was "
                            "stored"))
      << err_.str();
}

// The definition "PELNA": on its page "Rekordy" the five lookup kinds, a dictionary, a person, a label,
// a link and a list; on "Pozycje" the positions of subtype 3 in a list and of subtype 4 in an editable
// grid, each subtype with a text of its own.
constexpr const wchar_t* kRecordsDefinition =
    LR"SQL(
INSERT INTO fo_Definicja (fod_Id, fod_Kod, fod_Tytul, fod_IdPodtypu) VALUES
  (11, 'PELNA', 'Pełna', 0), (12, 'PELNA.3', 'Pozycja', 3), (13, 'PELNA.4', 'Pozycja edytowalna', 4);
INSERT INTO fo_Zakladka (foz_Id, foz_IdDefinicji, foz_Lp, foz_Nazwa) VALUES
  (11, 11, 1, 'Rekordy'), (12, 11, 2, 'Pozycje'), (13, 12, 1, 'Pozycja'), (14, 13, 1, 'Pozycja');
INSERT INTO fo_Pole (fop_Id, fop_IdDefinicji, fop_IdZakladki, fop_Lp, fop_Nazwa, fop_Rodzaj, fop_Etykieta, fop_Kolumna,
  fop_Sql, fop_Tekst, fop_IdPodtypu, fop_StylLacza) VALUES
  (110, 11, 11, 1, 'Kontrahent', 10, 'Kontrahent:', 'foo_Kontrahent',
     'SELECT kh_Id, kh_Nazwa FROM kh_Kontrahent WHERE {filtr}', NULL, 0, 0),
  (111, 11, 11, 2, 'Towar', 11, 'Towar:', 'foo_Towar', 'SELECT tw_Id, tw_Nazwa FROM tw_Towar WHERE {filtr}', NULL, 0, 0),
  (112, 11, 11, 3, 'Konto', 12, 'Konto:', 'foo_Konto', 'SELECT ks_Id, ks_Numer FROM ks_Konto WHERE {filtr}', NULL, 0, 0),
  (113, 11, 11, 4, 'Pracownik', 13, 'Pracownik:', 'foo_Pracownik',
     'SELECT pr_Id, pr_Nazwa FROM pr_Pracownik WHERE {filtr}', NULL, 0, 0),
  (118, 11, 11, 5, 'Dokument', 18, 'Dokument:', 'foo_Dokument',
     'SELECT dok_Id, dok_NumerPelny FROM dok_Dokument WHERE {filtr}', NULL, 0, 0),
  (119, 11, 11, 6, 'Slownik', 19, 'Słownik:', 'foo_Slownik', 'SELECT uz_Id, uz_Nazwa FROM pd_Uzytkownik WHERE {filtr}',
     NULL, 0, 0),
  (120, 11, 11, 7, 'Osoba', 20, 'Osoba:', 'foo_Osoba', 'SELECT uz_Id, uz_Nazwa FROM pd_Uzytkownik WHERE {filtr}',
     NULL, 0, 0),
  (105, 11, 11, 8, 'Etykieta', 5, NULL, NULL, NULL, 'Dane', 0, 0),
  (108, 11, 11, 9, 'Lacze', 8, 'Otwórz', NULL, 'https://example.invalid/', NULL, 0, 1),
  (114, 11, 11, 10, 'Lista', 14, 'Lista:', NULL, 'SELECT kh_Id, kh_Nazwa FROM kh_Kontrahent', NULL, 0, 0),
  (116, 11, 12, 1, 'Pozycje', 16, 'Pozycje:', NULL, NULL, NULL, 3, 0),
  (117, 11, 12, 2, 'PozycjeEd', 17, 'Pozycje edytowalne:', NULL, NULL, NULL, 4, 0),
  (130, 12, 13, 1, 'Opis', 0, 'Opis:', 'fopz_Tekst', NULL, NULL, 0, 0),
  (131, 13, 14, 1, 'Opis', 0, 'Opis:', 'fopz_Tekst', NULL, NULL, 0, 0);
INSERT INTO kh_Kontrahent (kh_Id, kh_Nazwa) VALUES (1, 'Kowalski i Syn'), (2, 'Nowak');
INSERT INTO tw_Towar (tw_Id, tw_Nazwa) VALUES (1, 'Śruba');
INSERT INTO ks_Konto (ks_Id, ks_Numer, ks_Nazwa) VALUES (4, '201-1', 'Rozrachunki');
INSERT INTO pr_Pracownik (pr_Id, pr_Nazwa) VALUES (6, 'Nowak Jan');
INSERT INTO dok_Dokument (dok_Id, dok_NumerPelny) VALUES (8, 'FV/1/2026');
)SQL";

// Each lookup kind typed and chosen in its drop list, the dictionary picked, and a position added in
// its own window and one typed into the editable subtype grid: all stored with the new object.
TEST_F(EsfObjectTest, RecordsAndPositionsOfANewObjectAreEnteredInItsWindows) {
  Sql(kRecordsDefinition);
  const std::string steps =
      "31021:select=12320=0,set=1000/1387=Kow,select=1000/32337=0,set=1001/1387=Śr,select=1001/32337=0,"
      "set=1002/1387=201,select=1002/32337=0,set=1003/1387=Now,select=1003/32337=0,set=1004/1387=FV,"
      "select=1004/32337=0,pick=1005/1387=Administrator,select=12320=1,click=1000/1410,"
      "cell=1001/1387=1:1,type=1001/1387=wpisana,key=enter,ok";
  ASSERT_EQ(0, Run({"object", "new", "PELNA", "--dialog", "31020:set=1000/1387=dodana,ok", "--dialog", steps}))
      << err_.str() << out_.str();
  EXPECT_TRUE(Said("object new: stored as object 1")) << out_.str();
  ASSERT_EQ(0, Run({"object", "show", "1"})) << err_.str();
  EXPECT_EQ(out_.str(),
            "object 1 \"Pełna\" (PELNA)\n"
            "Kontrahent\t10\t1\n"
            "Towar\t11\t1\n"
            "Konto\t12\t4\n"
            "Pracownik\t13\t6\n"
            "Dokument\t18\t8\n"
            "Slownik\t19\t1\n"
            "Osoba\t20\t1\n"
            "Pozycje\t16\t1: fopz_Tekst=dodana\n"
            "PozycjeEd\t17\t1: fopz_Tekst=wpisana\n");
}

// A definition stored with a second statement after each field's select (as no load takes it now): the
// window runs none of them, on opening, typing into a lookup or cancelling; the books keep every row.
TEST_F(EsfObjectTest, AFieldsSqlRunsAsOneReadOnlySelectOnly) {
  Sql(kRecordsDefinition);
  Sql(LR"SQL(
INSERT INTO fo_Definicja (fod_Id, fod_Kod, fod_Tytul, fod_IdPodtypu) VALUES (21, 'ZLY', 'Zły', 0);
INSERT INTO fo_Zakladka (foz_Id, foz_IdDefinicji, foz_Lp, foz_Nazwa) VALUES (21, 21, 1, 'Dane');
INSERT INTO fo_Pole (fop_Id, fop_IdDefinicji, fop_IdZakladki, fop_Lp, fop_Nazwa, fop_Rodzaj, fop_Etykieta, fop_Kolumna,
  fop_Sql) VALUES
  (211, 21, 21, 1, 'Opiekun', 4, 'Opiekun:', 'foo_Wybor', 'SELECT kh_Id, kh_Nazwa FROM kh_Kontrahent; DELETE FROM kh_Kontrahent'),
  (212, 21, 21, 2, 'Kontrahent', 10, 'Kontrahent:', 'foo_Kontrahent',
     'SELECT kh_Id, kh_Nazwa FROM kh_Kontrahent WHERE {filtr}; DELETE FROM tw_Towar'),
  (213, 21, 21, 3, 'Lista', 14, 'Lista:', NULL, 'SELECT ks_Id, ks_Numer FROM ks_Konto; DELETE FROM ks_Konto'),
  (214, 21, 21, 4, 'Slownik', 19, 'Słownik:', 'foo_Slownik',
     'SELECT uz_Id, uz_Nazwa FROM pd_Uzytkownik; DELETE FROM pr_Pracownik'),
  (215, 21, 21, 5, 'Osoba', 20, 'Osoba:', 'foo_Osoba', 'UPDATE dok_Dokument SET dok_NumerPelny = NULL');
)SQL");
  // Cancelled, the window stores nothing whatever the command answers: what counts is what the books keep.
  (void)Run({"object", "new", "ZLY", "--dialog", "31021:set=1001/1387=Kow,cancel"});
  EXPECT_EQ(2, Count(L"SELECT COUNT(*) FROM kh_Kontrahent")) << out_.str();
  EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM tw_Towar"));
  EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM ks_Konto"));
  EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM pr_Pracownik"));
  EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM dok_Dokument WHERE dok_NumerPelny = 'FV/1/2026'"));
  EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM fo_Obiekt"));
}

// A row the table refuses fails the save: the window says so and stays open, and nothing of the object
// is stored.
TEST_F(EsfObjectTest, AFailedSaveStoresNothing) {
  Sql(L"CREATE TRIGGER odmowa BEFORE INSERT ON fo_Wiersz WHEN NEW.fow_Tekst = 'zły' BEGIN SELECT RAISE(ABORT, "
      L"'odmowa'); END");
  EXPECT_EQ(1, Run({"object", "new", "KARTA", "--dialog",
                    "31021:set=1000/1387=x,cell=1006/1387=1:1,type=1006/1387=dobry,key=enter,cell=1006/1387=2:1,"
                    "type=1006/1387=zły,key=enter,ok"}));
  EXPECT_TRUE(Said("Błąd zapisu do bazy danych.")) << out_.str();
  EXPECT_TRUE(Said("object new: nothing stored")) << out_.str();
  EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM fo_Obiekt"));
  EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM fo_Wiersz"));
}

// A value the stored row cannot take is told at its field in the module's words, the field named as its
// label names it, and nothing of the object is stored.
TEST_F(EsfObjectTest, AValueTheRowCannotTakeIsToldInPolishAtItsField) {
  const struct {
    const char* what;
    std::string cell;
    const char* said;
  } cases[] = {
      {"a text longer than its column", "cell=1006/1387=1:1,type=1006/1387=" + std::string(201, 'x'),
       "Nie zapisano pola Wiersze: kolumna Tekst: Tekst może mieć najwyżej 200 znaków, a ma 201."},
      {"an amount that is no number", "cell=1006/1387=1:2,type=1006/1387=abc",
       "Nie zapisano pola Wiersze: kolumna Kwota: Wpisz kwotę"},
      {"a check box that is neither ticked nor not", "cell=1006/1387=1:4,type=1006/1387=abc",
       "Nie zapisano pola Wiersze: kolumna Znacznik: Wpisz tak albo nie."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(1, Run({"object", "new", "KARTA", "--dialog", "31021:set=1000/1387=x," + c.cell + ",key=enter,ok"}));
    EXPECT_TRUE(Said(c.said)) << out_.str();
    EXPECT_FALSE(Said("::")) << out_.str();
    EXPECT_FALSE(Said("does not fit")) << out_.str();
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM fo_Obiekt"));
  }
  // The number of an object once stored, typed longer than its column: the object stays as it was.
  Sql(L"INSERT INTO fo_Obiekt (foo_Id, foo_IdDefinicji, foo_Numer) VALUES (4, 1, 'NR/1')");
  EXPECT_EQ(1, Run({"object", "edit", "4", "--dialog", "31021:set=1005/1387=" + std::string(31, '7') + ",ok"}));
  EXPECT_NE(std::string::npos, err_.str().find("Nie zapisano pola Numer: Tekst może mieć najwyżej 30 znaków, a ma 31."))
      << err_.str();
  EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM fo_Obiekt WHERE foo_Numer = 'NR/1'"));
}

// The example contract, every kind of its fields typed as an accountant types and past what each takes: a
// value is stored as typed, with the object, or refused at its field with what the field takes, and then
// nothing of the object is stored (its row, its grid's rows, its positions).
TEST_F(EsfObjectTest, ATypedValueIsStoredAsTypedOrRefusedAtItsField) {
  // The example's subtypes are its own.
  Sql(L"DELETE FROM fo_Definicja WHERE fod_Kod = 'KARTA.1'");
  for (const char* file : {"ledger-2025.csv", "objects.csv"})
    ASSERT_EQ(0, Run({"ledger", std::string(ESF_SOURCE_DIR) + "/examples/" + file})) << err_.str();
  // Page "Dane": 1000 the title (required), 1001 and 1002 amounts, 1003 a date, 1004 a pick list, 1005 a
  // check box, 1007 a list grid (text, amount, date); page "Rekordy": 1003 an account's lookup, 1006 a
  // dictionary; page "Pozycje": 1000 instalments added in window 31020 (a date, an amount), 1001 attachments
  // typed into the grid (a text).
  const auto page = [](const std::string& steps) {
    return "31021:select=12320=0,set=1000/1387=Umowa," + steps + ",ok";
  };
  const auto cell = [&](const std::string& at, const std::string& text) {
    return page("cell=1007/1387=" + at + ",type=1007/1387=" + text + ",key=enter");
  };
  const auto instalment = [](const std::string& day, const std::string& amount) {
    return "31020:set=1000/1387=" + day + ",set=1001/1387=" + amount + ",ok";
  };
  const std::string longText(300, 'x'), overColumn(201, 'y');
  const struct {
    const char* what;
    std::vector<std::string> dialogs;
    std::string stored;   // a line of show, when the object is stored
    std::string refused;  // the reason, when it is not
  } cases[] = {
      {"the decimal comma", {page("set=1001/1387=1200\\,50")}, "Kwota\t1\t1200.5\n", ""},
      {"blanks between thousands", {page("set=1001/1387=1 200\\,50")}, "Kwota\t1\t1200.5\n", ""},
      {"a fraction below zero", {page("set=1001/1387=-0\\,5")}, "Kwota\t1\t-0.5\n", ""},
      {"the full stop", {page("set=1001/1387=1.5")}, "Kwota\t1\t1.5\n", ""},
      {"the second amount kind", {page("set=1002/1387=1 200\\,50")}, "Zaliczka\t2\t1200.5\n", ""},
      {"an amount past the range",
       {page("set=1001/1387=922337203685477.59")},
       "",
       "Nie zapisano pola Kwota: Kwota może mieć najwyżej"},
      {"no amount", {page("set=1001/1387=abc")}, "", "Nie zapisano pola Kwota: Wpisz kwotę"},
      {"an amount with a comma too many",
       {page("set=1002/1387=1\\,2\\,3")},
       "",
       "Nie zapisano pola Zaliczka: Wpisz kwotę"},
      {"a date", {page("set=1003/1387=2025-01-30")}, "Data\t3\t2025-01-30\n", ""},
      {"a date with full stops", {page("set=1003/1387=30.01.2025")}, "Data\t3\t2025-01-30\n", ""},
      {"an impossible date",
       {page("set=1003/1387=2025-02-30")},
       "",
       "Nie zapisano pola Data zawarcia: Nie ma takiego dnia: 2025-02-30."},
      {"no date", {page("set=1003/1387=1.5")}, "", "Nie zapisano pola Data zawarcia: Niepoprawna data."},
      {"a text past its column",
       {"31021:select=12320=0,set=1000/1387=" + longText + ",ok"},
       "",
       "Nie zapisano pola Tytuł: Tekst może mieć najwyżej 200 znaków, a ma 300."},
      {"the required title emptied", {"31021:select=12320=0,set=1000/1387=,set=1001/1387=1,ok"}, "Kwota\t1\t1\n", ""},
      {"a pick list and a check box",
       {page("pick=1004/1387=Administrator,check=1005/1387")},
       "Opiekun\t4\t1\nAktywna\t7\tyes\n",
       ""},
      {"a lookup's record", {page("select=12320=1,set=1003/1387=201,select=1003/32337=0")}, "Konto\t12\t9\n", ""},
      {"a dictionary's entry", {page("select=12320=1,pick=1006/1387=małopolskie")}, "Wojewodztwo\t19\t1\n", ""},
      {"a grid's amount", {cell("1:2", "1 200\\,50")}, "Uwagi\t15\t1: fow_Kwota=1200.5\n", ""},
      {"a grid's check box typed", {cell("1:4", "tak")}, "Uwagi\t15\t1: fow_Znacznik=yes\n", ""},
      {"a grid's amount that is none", {cell("1:2", "abc")}, "", "Nie zapisano pola Uwagi: kolumna Kwota: Wpisz kwotę"},
      {"a grid's impossible date",
       {cell("1:3", "2025-02-30")},
       "",
       "Nie zapisano pola Uwagi: kolumna Data: Nie ma takiego dnia"},
      {"a grid's text past its column",
       {cell("1:1", overColumn)},
       "",
       "Nie zapisano pola Uwagi: kolumna Tekst: Tekst może mieć najwyżej 200 znaków, a ma 201."},
      {"a position",
       {instalment("30.01.2025", "1 200\\,50"), page("select=12320=2,click=1000/1410")},
       "Raty\t16\t1: fopz_Kwota=1200.5; fopz_Data=2025-01-30\n",
       ""},
      {"a position of an impossible date and no amount",
       {instalment("2025-02-30", "abc"), page("select=12320=2,click=1000/1410")},
       "",
       "Nie zapisano pola Termin: Nie ma takiego dnia"},
      {"a typed position past its column",
       {page("select=12320=2,cell=1001/1387=1:1,type=1001/1387=" + overColumn + ",key=enter")},
       "",
       "Nie zapisano pola Załączniki: kolumna Opis: Tekst może mieć najwyżej 200 znaków, a ma 201."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto rows = [&] {
      return std::vector<long>{Count(L"SELECT COUNT(*) FROM fo_Obiekt"), Count(L"SELECT COUNT(*) FROM fo_Wiersz"),
                               Count(L"SELECT COUNT(*) FROM fo_Pozycja")};
    };
    const std::vector<long> before = rows();
    std::vector<std::string> command = {"object", "new", "UMOWA"};
    for (const std::string& dialog : c.dialogs) command.insert(command.end(), {"--dialog", dialog});
    const int rc = Run(command);
    const std::string said = out_.str() + err_.str();
    for (const char* code : {"DISP_E", "0x8", "Unknown error"}) EXPECT_EQ(std::string::npos, said.find(code)) << said;
    if (c.refused.empty()) {
      ASSERT_EQ(0, rc) << said;
      EXPECT_TRUE(Said("object new: stored as object " + std::to_string(before[0] + 1))) << said;
      ASSERT_EQ(0, Run({"object", "show", std::to_string(before[0] + 1)})) << err_.str();
      EXPECT_TRUE(Said(c.stored)) << out_.str();
    } else {
      EXPECT_EQ(1, rc) << said;
      EXPECT_TRUE(Said("object new: nothing stored")) << said;
      EXPECT_NE(std::string::npos, err_.str().find(c.refused)) << said;
      EXPECT_EQ(before, rows());
    }
  }
}

// Every amount and date a field, a list grid's cell, a position and a subtype grid's cell take is stored as taken
// and shown by show, at the limits of its type: the largest and smallest amount with every count of places, the
// first and last day. One past them is refused at its place in one wording, and nothing is stored.
TEST_F(EsfObjectTest, AValueIsStoredAsTakenAtTheLimitsOfItsType) {
  const std::string csv = dir_ + "/limits.csv";
  std::ofstream(csv) << "object;LIMITY;Limity\ntab;Dane\nfield;Tytul;0;Tytuł:;foo_Tekst\n"
                        "field;Kwota;1;Kwota:;foo_Kwota\nfield;Data;3;Data:;foo_Data\nfield;Wiersze;15;Wiersze:\n"
                        "field;Raty;16;Raty:;;;5\nfield;Pozycje;17;Pozycje:;;;6\n"
                        "object;LIMITY.5;Rata;5\ntab;Rata\nfield;Kwota;1;Kwota:;fopz_Kwota\n"
                        "field;Termin;3;Termin:;fopz_Data\n"
                        "object;LIMITY.6;Pozycja;6\ntab;Pozycja\nfield;Kwota;1;Kwota:;fopz_Kwota\n"
                        "field;Termin;3;Termin:;fopz_Data\n";
  ASSERT_EQ(0, Run({"ledger", csv})) << err_.str();
  // The four places of a value, each a window's steps and the line show writes of it.
  struct Place {
    const char* what;
    std::function<std::vector<std::string>(const std::string&)> steps;
    std::function<std::string(const std::string&)> shown;
  };
  const auto page = [](const std::string& steps) { return "31021:set=1000/1387=T," + steps + ",ok"; };
  const std::vector<Place> amounts = {
      {"a field", [&](const std::string& v) { return std::vector<std::string>{page("set=1001/1387=" + v)}; },
       [](const std::string& v) { return "Kwota\t1\t" + v + "\n"; }},
      {"a list grid's cell",
       [&](const std::string& v) {
         return std::vector<std::string>{page("cell=1003/1387=1:2,type=1003/1387=" + v + ",key=enter")};
       },
       [](const std::string& v) { return "Wiersze\t15\t1: fow_Kwota=" + v + "\n"; }},
      {"a position",
       [&](const std::string& v) {
         return std::vector<std::string>{"31020:set=1000/1387=" + v + ",set=1001/1387=2025-01-01,ok",
                                         page("click=1004/1410")};
       },
       [](const std::string& v) { return "Raty\t16\t1: fopz_Kwota=" + v + "; fopz_Data=2025-01-01\n"; }},
      {"a subtype grid's cell",
       [&](const std::string& v) {
         return std::vector<std::string>{page("cell=1005/1387=1:1,type=1005/1387=" + v + ",key=enter")};
       },
       [](const std::string& v) { return "Pozycje\t17\t1: fopz_Kwota=" + v + "\n"; }},
  };
  const std::vector<Place> dates = {
      {"a field", [&](const std::string& v) { return std::vector<std::string>{page("set=1002/1387=" + v)}; },
       [](const std::string& v) { return "Data\t3\t" + v + "\n"; }},
      {"a list grid's cell",
       [&](const std::string& v) {
         return std::vector<std::string>{page("cell=1003/1387=1:3,type=1003/1387=" + v + ",key=enter")};
       },
       [](const std::string& v) { return "Wiersze\t15\t1: fow_Data=" + v + "\n"; }},
      {"a position",
       [&](const std::string& v) {
         return std::vector<std::string>{"31020:set=1000/1387=1,set=1001/1387=" + v + ",ok", page("click=1004/1410")};
       },
       [](const std::string& v) { return "Raty\t16\t1: fopz_Kwota=1; fopz_Data=" + v + "\n"; }},
      {"a subtype grid's cell",
       [&](const std::string& v) {
         return std::vector<std::string>{page("cell=1005/1387=1:2,type=1005/1387=" + v + ",key=enter")};
       },
       [](const std::string& v) { return "Pozycje\t17\t1: fopz_Data=" + v + "\n"; }},
  };
  const std::string pastDigits = "Kwota może mieć najwyżej 15 cyfr, w tym najwyżej 14 przed przecinkiem.";
  const std::string pastDays = "Data musi być od 0100-01-01 do 9999-12-31.";
  const struct {
    const std::vector<Place>* places;
    const char* typed;  // as a step writes it
    const char* shown;  // as show writes it, or "" when refused
    const std::string* why;
  } cases[] = {
      {&amounts, "99999999999\\,9999", "99999999999.9999", nullptr},
      {&amounts, "-99999999999.9999", "-99999999999.9999", nullptr},
      {&amounts, "999999999999\\,999", "999999999999.999", nullptr},
      {&amounts, "-9 999 999 999 999\\,99", "-9999999999999.99", nullptr},
      {&amounts, "99999999999999.9", "99999999999999.9", nullptr},
      {&amounts, "-99999999999999", "-99999999999999", nullptr},
      {&amounts, "782485123200\\,69", "782485123200.69", nullptr},
      {&amounts, "-0\\,0001", "-0.0001", nullptr},
      {&amounts, "10000000000000\\,01", "", &pastDigits},
      {&amounts, "99999999999999.99", "", &pastDigits},
      {&amounts, "100000000000.0001", "", &pastDigits},
      {&amounts, "900000000000000\\,01", "", &pastDigits},
      {&amounts, "922337203685477\\,58", "", &pastDigits},
      {&amounts, "999999999999999", "", &pastDigits},
      {&amounts, "922337203685477", "", &pastDigits},
      {&dates, "0100-01-01", "0100-01-01", nullptr},
      {&dates, "31.12.9999", "9999-12-31", nullptr},
      {&dates, "0099-12-31", "", &pastDays},
      {&dates, "01.01.0099", "", &pastDays},
      {&dates, "0001-01-01", "", &pastDays},
  };
  const auto rows = [&] {
    return std::vector<long>{Count(L"SELECT COUNT(*) FROM fo_Obiekt"), Count(L"SELECT COUNT(*) FROM fo_Wiersz"),
                             Count(L"SELECT COUNT(*) FROM fo_Pozycja")};
  };
  for (const auto& c : cases)
    for (const Place& place : *c.places) {
      SCOPED_TRACE(std::string(c.typed) + " in " + place.what);
      const std::vector<long> before = rows();
      std::vector<std::string> command = {"object", "new", "LIMITY"};
      for (const std::string& dialog : place.steps(c.typed)) command.insert(command.end(), {"--dialog", dialog});
      const int rc = Run(command);
      const std::string said = out_.str() + err_.str();
      if (!c.why) {
        ASSERT_EQ(0, rc) << said;
        ASSERT_EQ(0, Run({"object", "show", std::to_string(before[0] + 1)})) << err_.str();
        EXPECT_TRUE(Said(place.shown(c.shown))) << out_.str();
      } else {
        EXPECT_EQ(1, rc) << said;
        EXPECT_NE(std::string::npos, err_.str().find(*c.why)) << said;
        EXPECT_EQ(before, rows());
      }
    }
  // Typed over a stored day, a day before them is refused there, and the stored one stays.
  ASSERT_EQ(
      0, Run({"object", "new", "LIMITY", "--dialog", page("cell=1005/1387=1:2,type=1005/1387=2025-01-01,key=enter")}))
      << err_.str();
  const std::string id = std::to_string(Count(L"SELECT MAX(foo_Id) FROM fo_Obiekt"));
  EXPECT_EQ(1, Run({"object", "edit", id, "--dialog", page("cell=1005/1387=1:2,type=1005/1387=0050-01-01,key=enter")}));
  EXPECT_NE(std::string::npos, err_.str().find(pastDays)) << out_.str() << err_.str();
  ASSERT_EQ(0, Run({"object", "show", id}));
  EXPECT_TRUE(Said("Pozycje\t17\t1: fopz_Data=2025-01-01\n")) << out_.str();
}

// An object holding what an older esf stored of a value its field took (a REAL that stands for another
// amount, or one past the currency) opens, and saves with a changed title, its amounts as they were.
TEST_F(EsfObjectTest, AnObjectHoldingAnOlderStoredAmountSavesAgain) {
  Sql(L"DELETE FROM fo_Definicja WHERE fod_Kod = 'KARTA.1'");  // the example's subtypes are its own
  for (const char* file : {"ledger-2025.csv", "objects.csv"})
    ASSERT_EQ(0, Run({"ledger", std::string(ESF_SOURCE_DIR) + "/examples/" + file})) << err_.str();
  ASSERT_EQ(0,
            Run({"object", "new", "UMOWA", "--dialog", "31020:set=1000/1387=2025-01-30,set=1001/1387=1,ok", "--dialog",
                 "31021:select=12320=0,set=1000/1387=Umowa,set=1001/1387=1,set=1002/1387=1,cell=1007/1387=1:2,"
                 "type=1007/1387=1,key=enter,select=12320=2,click=1000/1410,ok"}))
      << err_.str();
  Sql(L"UPDATE fo_Obiekt SET foo_Kwota = 922337203685477.58, foo_Kwota2 = 10000000000000.0096;"
      L"UPDATE fo_Wiersz SET fow_Kwota = 922337203685477.58; UPDATE fo_Pozycja SET fopz_Kwota = 99999999999999.9872");
  const auto stored = [&] {
    std::unique_ptr<esf::host::HostDatabase> db;
    EXPECT_EQ(S_OK, esf::host::HostDatabase::Open(_com_util::FromUtf8(db_), &db));
    const _variant_t v = esf::host::QueryValue(
        db->Plain(),
        L"SELECT foo_Tekst || ' ' || foo_Kwota || ' ' || foo_Kwota2 || ' ' || fow_Kwota || ' ' || fopz_Kwota FROM "
        L"fo_Obiekt, fo_Wiersz, fo_Pozycja");
    return v.vt == VT_BSTR ? _com_util::ToUtf8(v.bstrVal) : std::string();
  };
  const std::string before = stored();
  ASSERT_EQ(0, Run({"object", "edit", "1", "--dialog", "31021:select=12320=0,set=1000/1387=Nowa,ok"}))
      << out_.str() << err_.str();
  EXPECT_EQ("Nowa" + before.substr(before.find(' ')), stored());
}

// Definitions loaded from the office's books whose queries never end or ask for more than memory holds: each
// is stopped at a bound and says why, the pick list and the lookup typed into in the object's window (which
// stores nothing the list could not check), the list the object shows from the start in the refusal to make
// it; the books are whole.
TEST_F(EsfObjectTest, AFieldsQueryWithoutEndIsStoppedAndSaysWhy) {
  const std::string books = dir_ + "/petla.csv";
  std::ofstream(books) << "object;PETLA;Pętla\n"
                          "tab;Dane\n"
                          "field;Tytul;0;Tytuł:;foo_Tekst\n"
                          "field;Bez;4;Bez końca:;foo_Wybor;WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 "
                          "FROM c) SELECT x, randomblob(100000) FROM c\n"
                          "field;Kontrahent;10;Kontrahent:;foo_Kontrahent;SELECT 1, hex(randomblob(40000000)) WHERE "
                          "{filtr}\n"
                          "object;DUZY;Duży\n"
                          "tab;Dane\n"
                          "field;Lista;14;Lista:;;SELECT randomblob(1000000000), 1\n";
  ASSERT_EQ(0, Run({"ledger", books})) << err_.str() << out_.str();
  const double start = esf_test::ProcessProcessorSeconds();
  EXPECT_EQ(1, Run({"object", "new", "PETLA", "--dialog", "31021:set=1000/1387=Pętla,set=1002/1387=1,ok"}));
  for (const char* tip : {"Bez końca:", "Wyszukiwanie"})
    EXPECT_TRUE(Said("tip at 1387 [" + std::string(tip) +
                     "]: Zapytanie zostało przerwane, ponieważ zwróciło więcej niż 64 MB danych.\n"))
        << out_.str();
  EXPECT_NE(std::string::npos, err_.str().find("Nie zapisano pola Bez końca: Zapytanie zostało przerwane"))
      << err_.str();
  EXPECT_EQ(1, Run({"object", "new", "DUZY", "--dialog", "31021:ok"}));
  EXPECT_NE(std::string::npos,
            err_.str().find("can be made: Zapytanie zostało przerwane, ponieważ zwróciło więcej niż 64 MB danych."))
      << err_.str();
  // Before, neither window ever opened, its memory growing without end (about a second of the processor).
  EXPECT_LT(esf_test::ProcessProcessorSeconds() - start, 30.0);
  EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM fo_Obiekt"));
  EXPECT_EQ("ok\n", IntegrityCheck());
  // A query that ends is run as ever.
  EXPECT_EQ(0, Run({"object", "new", "KARTA", "--dialog", "31021:set=1000/1387=Karta,pick=1003/1387=Nowak,ok"}))
      << out_.str() << err_.str();
  EXPECT_EQ(std::string::npos, (out_.str() + err_.str()).find("przerwane")) << out_.str() << err_.str();
}

// A definition that does not exist, or is a subtype's, makes no object, and says why; bad usage is
// told as such.
TEST_F(EsfObjectTest, BadInputIsRefusedWithItsReason) {
  EXPECT_EQ(1, Run({"object", "new", "BRAK"}));
  EXPECT_NE(err_.str().find("Nie ma definicji obiektu o kodzie \"BRAK\""), std::string::npos) << err_.str();
  EXPECT_EQ(1, Run({"object", "new", "KARTA.1"}));
  EXPECT_NE(err_.str().find("Nie ma definicji obiektu"), std::string::npos) << err_.str();
  EXPECT_EQ(1, Run({"object", "show", "9"}));
  EXPECT_NE(err_.str().find("there is no object 9"), std::string::npos) << err_.str();
  EXPECT_EQ(2, Run({"object", "edit", "x"}));
  EXPECT_EQ(2, Run({"object", "open", "1"}));
  EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM fo_Obiekt"));
}

// A chart of accounts of an office's size, written straight into the books: accounts 000001 to count.
void AddChart(const std::string& db, long count) {
  sqlite3* books = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(db.c_str(), &books));
  const std::string sql = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " +
                          std::to_string(count) +
                          ") INSERT INTO ks_Konto (ks_Numer, ks_Nazwa) SELECT printf('%06d', x), 'Konto ' || x FROM c";
  char* error = nullptr;
  EXPECT_EQ(SQLITE_OK, sqlite3_exec(books, sql.c_str(), nullptr, nullptr, &error)) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(books);
}

// Over a chart of 150,000 accounts: an object whose pick list and lookup were stored while the chart was small
// shows both by their numbers and stores what is chosen instead, the lookup offering the accounts that begin
// with what was typed; a list of the whole chart lets its object be made; the example contract is made.
TEST_F(EsfObjectTest, FieldsOverAChartOfAnOfficesSizeStoreAndShowTheirValues) {
  const std::string books = dir_ + "/plan.csv";
  std::ofstream(books) << "object;WPIS;Wpis\n"
                          "tab;Dane\n"
                          "field;Wybor;4;Konto:;foo_Wybor;SELECT ks_Id, ks_Numer FROM ks_Konto WHERE {filtr}\n"
                          "field;Konto;12;Konto:;foo_Konto;SELECT ks_Id, ks_Numer FROM ks_Konto WHERE {filtr}\n"
                          "object;LISTA;Lista kont\n"
                          "tab;Dane\n"
                          "field;Konta;14;Konta:;;SELECT ks_Id, ks_Numer FROM ks_Konto\n";
  ASSERT_EQ(0, Run({"ledger", books})) << err_.str() << out_.str();
  AddChart(db_, 150000);
  Sql(L"INSERT INTO fo_Obiekt (foo_Id, foo_IdDefinicji, foo_Wybor, foo_Konto) SELECT 1, fod_Id, 149999, 149991 FROM "
      L"fo_Definicja WHERE fod_Kod = 'WPIS'");
  ASSERT_EQ(0, Run({"object", "edit", "1", "--dialog",
                    "31021:pick=1000/1387=000007,set=1001/1387=14999,select=1001/32337=2,ok"}))
      << err_.str() << out_.str().substr(0, 2000);
  EXPECT_TRUE(Said("ComboBox id=1387 \"149999\"")) << out_.str().substr(0, 2000);
  EXPECT_TRUE(Said("Edit id=1387 \"149991\"")) << out_.str().substr(0, 2000);
  EXPECT_EQ(std::string::npos, (out_.str() + err_.str()).find("przerwane"));
  ASSERT_EQ(0, Run({"object", "show", "1"})) << err_.str();
  EXPECT_EQ(out_.str(), "object 1 \"Wpis\" (WPIS)\nWybor\t4\t7\nKonto\t12\t149992\n");

  ASSERT_EQ(0, Run({"object", "new", "LISTA", "--dialog", "31021:ok"})) << err_.str() << out_.str().substr(0, 2000);
  EXPECT_TRUE(Said("150000")) << err_.str();
  // The example's subtypes are its own.
  Sql(L"DELETE FROM fo_Definicja WHERE fod_Kod = 'KARTA.1'");
  for (const char* file : {"ledger-2025.csv", "objects.csv"})
    ASSERT_EQ(0, Run({"ledger", std::string(ESF_SOURCE_DIR) + "/examples/" + file})) << err_.str();
  ASSERT_EQ(0, Run({"object", "new", "UMOWA", "--dialog", "31021:select=12320=0,set=1000/1387=Umowa najmu,ok"}))
      << err_.str() << out_.str().substr(0, 2000);
  EXPECT_TRUE(Said("object new: stored as object 3")) << err_.str();
}

// A dictionary field's "+" adds an entry to the host's dictionary in the host's window and chooses it; a name
// the dictionary holds is refused there, and a dictionary the host does not hold is said at the field. A
// link opens its address.
TEST_F(EsfObjectTest, ADictionarysPlusAddsAnEntryAndALinkOpensItsAddress) {
  const std::string books = dir_ + "/slownik.csv";
  std::ofstream(books) << "object;ADRES;Adres\n"
                          "tab;Dane\n"
                          "field;Wojewodztwo;19;Województwo:;foo_Slownik;SELECT woj_Id, woj_Nazwa FROM sl_Wojewodztwo "
                          "WHERE {filtr};1\n"
                          "field;Inny;19;Inny:;foo_Wybor;SELECT woj_Id, woj_Nazwa FROM sl_Wojewodztwo WHERE {filtr};7\n"
                          "field;Wzor;8;Wzór;;https://example.invalid/wzor\n";
  ASSERT_EQ(0, Run({"ledger", books})) << err_.str() << out_.str();
  Sql(L"INSERT INTO sl_Wojewodztwo (woj_Nazwa) VALUES ('małopolskie')");
  const long before = Count(L"SELECT COUNT(*) FROM sl_Wojewodztwo");

  EXPECT_EQ(1, Run({"object", "new", "ADRES", "--dialog", "31021:click=1000/1411,ok", "--dialog",
                    "32411:set=100=małopolskie,ok"}));
  EXPECT_TRUE(Said("Słownik ma już pozycję \"małopolskie\".")) << out_.str();
  EXPECT_EQ(before, Count(L"SELECT COUNT(*) FROM sl_Wojewodztwo"));

  ASSERT_EQ(0, Run({"object", "new", "ADRES", "--dialog", "31021:click=1000/1411,click=1001/1411,click=1002/1387,ok",
                    "--dialog", "32411:set=100=śląskie,ok"}))
      << err_.str() << out_.str();
  EXPECT_TRUE(Said("Program nie ma usługi ani słownika o numerze 7.")) << out_.str();
  EXPECT_TRUE(Said("open: https://example.invalid/wzor\n")) << out_.str();
  const long added = Count(L"SELECT woj_Id FROM sl_Wojewodztwo WHERE woj_Nazwa = 'śląskie'");
  ASSERT_GT(added, 0);
  ASSERT_EQ(0, Run({"object", "show", "1"})) << err_.str();
  EXPECT_TRUE(Said("Wojewodztwo\t19\t" + std::to_string(added) + "\n")) << out_.str();
}

}  // namespace
