// esf object: the fields of a definable object that pick a record (lookups typed into, pick lists, a
// dictionary's "+") over an office's books in Polish and at an office's size, judged by the rows stored.
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/data/host_database.h"
#include "host/data/sql_util.h"
#include "tests/host/esf_command_fixture.h"

namespace {

class EsfObjectLookupsTest : public EsfCommandTest {
 protected:
  void Load(const std::string& definitions) {
    const std::string books = dir_ + "/pola.csv";
    std::ofstream(books) << definitions;
    ASSERT_EQ(0, Run({"ledger", books})) << err_.str() << out_.str();
  }
  void Sql(const wchar_t* sql) {
    std::unique_ptr<esf::host::HostDatabase> db;
    ASSERT_EQ(S_OK, esf::host::HostDatabase::Open(_com_util::FromUtf8(db_), &db));
    db->Plain()->Execute(sql);
  }
  long Value(const std::wstring& sql) {
    std::unique_ptr<esf::host::HostDatabase> db;
    EXPECT_EQ(S_OK, esf::host::HostDatabase::Open(_com_util::FromUtf8(db_), &db));
    return db ? esf::host::VariantToLong(esf::host::QueryValue(db->Plain(), sql)) : -1;
  }
  bool SaidAnywhere(const std::string& text) const { return (out_.str() + err_.str()).find(text) != std::string::npos; }
};

// What was typed finds the records that begin with it whatever the case of its letters, the Polish ones
// included; the first offered is the one stored.
TEST_F(EsfObjectLookupsTest, ALookupFindsPolishPrefixesInEitherCase) {
  Load(
      "object;WPIS;Wpis\ntab;Dane\n"
      "field;Kontrahent;10;Kontrahent:;foo_Kontrahent;SELECT kh_Id, kh_Nazwa FROM kh_Kontrahent WHERE {filtr}\n");
  Sql(L"INSERT INTO kh_Kontrahent (kh_Id, kh_Nazwa) VALUES (1, 'Lodowa'), (2, 'Łódzka Spółdzielnia'), (3, 'Żabka'), "
      L"(4, 'łąka zielona'), (5, 'Zakład'), (6, 'ŚRUBEX')");
  const struct {
    const char* typed;
    long stored;
  } cases[] = {{"łódzka", 2}, {"ŁÓDZKA", 2}, {"ż", 3}, {"ŁĄ", 4}, {"śrub", 6}, {"lod", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Sql(L"DELETE FROM fo_Obiekt");
    ASSERT_EQ(0, Run({"object", "new", "WPIS", "--dialog",
                      std::string("31021:set=1000/1387=") + c.typed + ",select=1000/32337=0,ok"}))
        << err_.str() << out_.str();
    EXPECT_EQ(c.stored, Value(L"SELECT foo_Kontrahent FROM fo_Obiekt"));
  }
}

// An account number typed whole but not picked from the list is the account it names; a text that names
// none, or several, is refused at the field with its reason, and nothing of the object is stored or changed.
TEST_F(EsfObjectLookupsTest, ATypedWholeNumberIsTheRecordItNamesOrIsRefused) {
  Load(
      "object;WPIS;Wpis\ntab;Dane\nfield;Tytul;0;Tytuł:;foo_Tekst\n"
      "field;Konto;12;Konto:;foo_Konto;SELECT ks_Id, ks_Numer FROM ks_Konto WHERE {filtr}\n");
  Sql(L"INSERT INTO ks_Konto (ks_Id, ks_Numer, ks_Nazwa) VALUES (1, '201', 'Rozrachunki'), (2, '201-1', 'Odbiorcy'), "
      L"(3, '202', 'Dostawcy'), (6, 'Kasa', 'Kasa')");
  const struct {
    const char* typed;
    long stored;  // 0: refused
  } cases[] = {{"201", 1}, {"201-1", 2}, {"Kasa", 6}, {"20", 0}, {"999", 0}, {"kasa", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Sql(L"DELETE FROM fo_Obiekt");
    const int status = Run(
        {"object", "new", "WPIS", "--dialog", std::string("31021:set=1000/1387=x,set=1001/1387=") + c.typed + ",ok"});
    if (c.stored) {
      EXPECT_EQ(0, status) << err_.str() << out_.str();
      EXPECT_EQ(c.stored, Value(L"SELECT foo_Konto FROM fo_Obiekt WHERE foo_Tekst = 'x'"));
    } else {
      EXPECT_EQ(1, status) << out_.str();
      EXPECT_TRUE(SaidAnywhere(std::string("Nie zapisano pola Konto: \"") + c.typed +
                               "\" nie jest całym tekstem jednej pozycji"))
          << out_.str() << err_.str();
      EXPECT_EQ(0, Value(L"SELECT COUNT(*) FROM fo_Obiekt"));
    }
  }
  // An object stored already takes the account typed over its own, and keeps its own when the text is refused.
  ASSERT_EQ(0, Run({"object", "new", "WPIS", "--dialog", "31021:set=1000/1387=y,set=1001/1387=202,ok"})) << err_.str();
  const long id = Value(L"SELECT foo_Id FROM fo_Obiekt WHERE foo_Tekst = 'y'");
  const std::string edit = std::to_string(id);
  EXPECT_EQ(1, Run({"object", "edit", edit, "--dialog", "31021:set=1000/1387=z,set=1001/1387=20,ok"}));
  EXPECT_EQ(3, Value(L"SELECT foo_Konto FROM fo_Obiekt WHERE foo_Tekst = 'y'"));
  EXPECT_EQ(0, Run({"object", "edit", edit, "--dialog", "31021:set=1001/1387=201-1,ok"})) << err_.str();
  EXPECT_EQ(2, Value(L"SELECT foo_Konto FROM fo_Obiekt WHERE foo_Tekst = 'y'"));
  // An object opened and OK'd unchanged keeps its account, whatever the command answers.
  (void)Run({"object", "edit", edit, "--dialog", "31021:ok"});
  EXPECT_EQ(2, Value(L"SELECT foo_Konto FROM fo_Obiekt WHERE foo_Tekst = 'y'"));
}

// A pick list over more rows than a person's query may hand over (40,000 accounts whose rows carry 2,000
// characters each: some 80 MB) reads only the rows it shows first: an object stored with an account far past
// them shows it and is saved unchanged, and an account past them is picked by its number.
TEST_F(EsfObjectLookupsTest, APickListOverMoreThanAQueryMayHoldReadsOnlyWhatItShows) {
  Load(
      "object;WYBOR;Wybór\ntab;Dane\nfield;Tytul;0;Tytuł:;foo_Tekst\n"
      "field;Konto;4;Konto:;foo_Wybor;SELECT ks_Id, ks_Numer, ks_Nazwa FROM ks_Konto WHERE {filtr} ORDER BY "
      "ks_Numer\n");
  Sql(L"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 40000) INSERT INTO ks_Konto (ks_Id, "
      L"ks_Numer, ks_Nazwa) SELECT x, printf('%06d', x), hex(zeroblob(1000)) FROM c");
  ASSERT_GT(Value(L"SELECT SUM(length(ks_Nazwa)) FROM ks_Konto"), 64L * 1024 * 1024);
  Sql(L"INSERT INTO fo_Obiekt (foo_Id, foo_IdDefinicji, foo_Wybor) SELECT 1, fod_Id, 39999 FROM fo_Definicja WHERE "
      L"fod_Kod = 'WYBOR'");
  ASSERT_EQ(0, Run({"object", "edit", "1", "--dialog", "31021:set=1000/1387=zmieniony,ok"}))
      << err_.str() << out_.str().substr(0, 2000);
  EXPECT_TRUE(Said("ComboBox id=1387 \"039999\"")) << out_.str().substr(0, 2000);
  EXPECT_FALSE(SaidAnywhere("przerwane")) << out_.str().substr(0, 2000) << err_.str();
  EXPECT_EQ(39999, Value(L"SELECT foo_Wybor FROM fo_Obiekt WHERE foo_Id = 1 AND foo_Tekst = 'zmieniony'"));

  ASSERT_EQ(0, Run({"object", "new", "WYBOR", "--dialog", "31021:pick=1001/1387=038000,ok"}))
      << err_.str() << out_.str().substr(0, 2000);
  EXPECT_EQ(38000, Value(L"SELECT foo_Wybor FROM fo_Obiekt WHERE foo_Id <> 1"));
  // A number no account has is not picked.
  EXPECT_NE(0, Run({"object", "new", "WYBOR", "--dialog", "31021:pick=1001/1387=040001,ok"}));
  EXPECT_EQ(2, Value(L"SELECT COUNT(*) FROM fo_Obiekt"));
}

// A pick list whose query compiles but fails as it runs (an integer overflow, a function refused) says the
// query's own failure at its field and in the refusal to store the object, not a code of the database's.
TEST_F(EsfObjectLookupsTest, APickListsQueryFailingAsItRunsIsNamed) {
  const struct {
    const char* sql;
    const char* why;
  } cases[] = {{"SELECT 1, abs(-9223372036854775807 - 1) WHERE {filtr}",
                "wynik obliczenia przekracza zakres liczb całkowitych (64 bity); popraw zapytanie albo wartości, z "
                "których liczy"},
               {"SELECT 1, load_extension('brak') WHERE {filtr}",
                "zapytanie używa działania, którego baza danych tu nie dopuszcza (np. zmiany danych lub wczytania "
                "rozszerzenia); usuń je z zapytania"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    Sql(L"DELETE FROM fo_Pole; DELETE FROM fo_Zakladka; DELETE FROM fo_Definicja");
    Load(std::string("object;ZLY;Zły\ntab;Dane\nfield;Tytul;0;Tytuł:;foo_Tekst\nfield;Suma;4;Suma:;foo_Wybor;") +
         c.sql + "\n");
    EXPECT_EQ(1, Run({"object", "new", "ZLY", "--dialog", "31021:set=1000/1387=x,ok"}));
    const std::string said = std::string("Zapytanie nie powiodło się: ") + c.why + ".";
    EXPECT_TRUE(Said("tip at 1387 [Suma:]: " + said)) << out_.str();
    EXPECT_TRUE(SaidAnywhere("Nie zapisano pola Suma: " + said)) << out_.str() << err_.str();
    EXPECT_FALSE(SaidAnywhere("0x80040E14")) << out_.str() << err_.str();
    EXPECT_EQ(0, Value(L"SELECT COUNT(*) FROM fo_Obiekt"));
  }
}

// A dictionary's "+" refuses a name the dictionary holds in any case of its letters, the Polish ones
// included, or with other runs of blanks, naming the entry it holds; a new name is added as typed.
TEST_F(EsfObjectLookupsTest, ADictionarysPlusRefusesANameItHoldsInAnyCase) {
  Load(
      "object;ADRES;Adres\ntab;Dane\n"
      "field;Wojewodztwo;19;Województwo:;foo_Slownik;SELECT woj_Id, woj_Nazwa FROM sl_Wojewodztwo WHERE {filtr};1\n");
  Sql(L"INSERT INTO sl_Wojewodztwo (woj_Nazwa) VALUES ('mazowieckie'), ('łódzkie'), ('Kujawsko Pomorskie')");
  const long before = Value(L"SELECT COUNT(*) FROM sl_Wojewodztwo");
  for (const char* typed : {"kujawsko  pomorskie", "Mazowieckie", "MAZOWIECKIE", "Łódzkie", "ŁÓDZKIE", "łódzkie"}) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(1, Run({"object", "new", "ADRES", "--dialog", "31021:click=1000/1411,ok", "--dialog",
                      std::string("32411:set=100=") + typed + ",ok"}));
    EXPECT_TRUE(Said("Słownik ma już pozycję \"")) << out_.str();
    EXPECT_EQ(before, Value(L"SELECT COUNT(*) FROM sl_Wojewodztwo"));
  }
  EXPECT_TRUE(Said("Słownik ma już pozycję \"łódzkie\".")) << out_.str();
  ASSERT_EQ(0, Run({"object", "new", "ADRES", "--dialog", "31021:click=1000/1411,ok", "--dialog",
                    "32411:set=100=Śląskie,ok"}))
      << err_.str() << out_.str();
  EXPECT_EQ(1, Value(L"SELECT COUNT(*) FROM sl_Wojewodztwo WHERE woj_Nazwa = 'Śląskie'"));
}

// Every column of a subtype grid that holds a record (the pick lists, the five lookups, a dictionary, a
// person) takes a text typed into its cell only as the whole text of one record, stores that record's id and
// shows its text; digits that are some record's id but no record's text, or a text no record has, are refused
// at the cell with the reason, and nothing of the object is stored. Each table holds a record whose text is
// the other's id, so that an id taken for a text stores the wrong record.
TEST_F(EsfObjectLookupsTest, ARecordColumnOfASubtypeGridTakesARecordsWholeTextOnly) {
  Sql(L"INSERT INTO pd_Uzytkownik (uz_Id, uz_Nazwa) VALUES (31, '32'), (32, 'Łucja Beta');"
      L"INSERT INTO kh_Kontrahent (kh_Id, kh_Nazwa) VALUES (31, '32'), (32, 'Łucja Beta');"
      L"INSERT INTO tw_Towar (tw_Id, tw_Nazwa) VALUES (31, '32'), (32, 'Łucja Beta');"
      L"INSERT INTO ks_Konto (ks_Id, ks_Numer) VALUES (31, '32'), (32, '201-1');"
      L"INSERT INTO pr_Pracownik (pr_Id, pr_Nazwa) VALUES (31, '32'), (32, 'Łucja Beta');"
      L"INSERT INTO dok_Dokument (dok_Id, dok_NumerPelny) VALUES (31, '32'), (32, 'FV/1/2026');"
      L"INSERT INTO sl_Wojewodztwo (woj_Id, woj_Nazwa) VALUES (31, '32'), (32, 'Łucja Beta');");
  // A pick list (4, 19, 20) finds a text in any case of its letters, as its field does; a lookup only as spelt.
  const struct {
    int kind;
    const char* sql;
    const char* text;  // the text of record 32
    bool anyCase;
  } kinds[] = {
      {4, "SELECT uz_Id, uz_Nazwa FROM pd_Uzytkownik WHERE {filtr}", "Łucja Beta", true},
      {10, "SELECT kh_Id, kh_Nazwa FROM kh_Kontrahent WHERE {filtr}", "Łucja Beta", false},
      {11, "SELECT tw_Id, tw_Nazwa FROM tw_Towar WHERE {filtr}", "Łucja Beta", false},
      {12, "SELECT ks_Id, ks_Numer FROM ks_Konto WHERE {filtr}", "201-1", false},
      {13, "SELECT pr_Id, pr_Nazwa FROM pr_Pracownik WHERE {filtr}", "Łucja Beta", false},
      {18, "SELECT dok_Id, dok_NumerPelny FROM dok_Dokument WHERE {filtr}", "FV/1/2026", false},
      {19, "SELECT woj_Id, woj_Nazwa FROM sl_Wojewodztwo WHERE {filtr}", "Łucja Beta", true},
      {20, "SELECT uz_Id, uz_Nazwa FROM pd_Uzytkownik WHERE {filtr}", "Łucja Beta", true},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.kind);
    const std::string code = "S" + std::to_string(k.kind), subtype = std::to_string(100 + k.kind);
    Load("object;" + code + ";Siatka\ntab;Dane\nfield;Tytul;0;Tytuł:;foo_Tekst\nfield;Pozycje;17;Pozycje:;;;" +
         subtype + "\nobject;" + code + ".P;Pozycja;" + subtype + "\ntab;Pozycja\nfield;Rekord;" +
         std::to_string(k.kind) + ";Rekord:;fopz_Wybor;" + k.sql + "\n");
    Sql(L"DELETE FROM fo_Pozycja; DELETE FROM fo_Obiekt");
    const auto typed = [&](const std::string& row, const std::string& text) {
      return "cell=1001/1387=" + row + ":1,type=1001/1387=" + text + ",key=enter";
    };
    std::vector<std::string> refusals = {"31", "100"};
    if (!k.anyCase) refusals.push_back(k.kind == 12 ? "201-" : "łucja beta");
    for (const std::string& refused : refusals) {
      SCOPED_TRACE(refused);
      EXPECT_EQ(1, Run({"object", "new", code, "--dialog", "31021:set=1000/1387=x," + typed("1", refused) + ",ok"}));
      EXPECT_TRUE(SaidAnywhere("Nie zapisano pola Pozycje: kolumna Rekord: \"" + refused +
                               "\" nie jest całym tekstem jednej pozycji; wybierz ją z listy."))
          << out_.str() << err_.str();
      EXPECT_EQ(0, Value(L"SELECT COUNT(*) FROM fo_Obiekt") + Value(L"SELECT COUNT(*) FROM fo_Pozycja"));
    }
    ASSERT_EQ(0, Run({"object", "new", code, "--dialog",
                      "31021:set=1000/1387=x," + typed("1", "32") + "," +
                          typed("2", k.anyCase ? "łucja BETA" : k.text) + ",ok"}))
        << err_.str() << out_.str();
    EXPECT_EQ(31, Value(L"SELECT fopz_Wybor FROM fo_Pozycja WHERE fopz_Lp = 1"));
    EXPECT_EQ(32, Value(L"SELECT fopz_Wybor FROM fo_Pozycja WHERE fopz_Lp = 2"));
    EXPECT_EQ(2, Value(L"SELECT COUNT(*) FROM fo_Pozycja"));
    // The grid shows the records' texts, never their ids.
    (void)Run({"object", "edit", std::to_string(Value(L"SELECT foo_Id FROM fo_Obiekt"))});
    EXPECT_TRUE(Said(" 1: 32\n")) << out_.str();
    EXPECT_TRUE(Said(std::string(" 2: ") + k.text + "\n")) << out_.str();
  }
}

// The list of positions (kind 16) takes a record's text typed over a stored position's cell as the editable
// grid does, and keeps the position's record when the text is refused.
TEST_F(EsfObjectLookupsTest, AListOfPositionsTakesARecordsTextTypedOverItsCell) {
  Load(
      "object;LISTA;Lista\ntab;Dane\nfield;Pozycje;16;Pozycje:;;;120\nobject;LISTA.P;Pozycja;120\ntab;Pozycja\n"
      "field;Konto;12;Konto:;fopz_Wybor;SELECT ks_Id, ks_Numer FROM ks_Konto WHERE {filtr}\n");
  Sql(L"INSERT INTO ks_Konto (ks_Id, ks_Numer) VALUES (20, '405'), (21, '20');"
      L"INSERT INTO fo_Obiekt (foo_Id, foo_IdDefinicji) SELECT 1, fod_Id FROM fo_Definicja WHERE fod_Kod = 'LISTA';"
      L"INSERT INTO fo_Pozycja (fopz_IdObiektu, fopz_IdPodtypu, fopz_Lp, fopz_Wybor) VALUES (1, 120, 1, 20)");
  const auto typed = [](const std::string& text) {
    return "31021:cell=1000/1387=1:1,type=1000/1387=" + text + ",key=enter,ok";
  };
  EXPECT_EQ(1, Run({"object", "edit", "1", "--dialog", typed("21")}));
  EXPECT_TRUE(SaidAnywhere("kolumna Konto: \"21\" nie jest całym tekstem jednej pozycji")) << out_.str() << err_.str();
  EXPECT_EQ(20, Value(L"SELECT fopz_Wybor FROM fo_Pozycja"));
  ASSERT_EQ(0, Run({"object", "edit", "1", "--dialog", typed("20")})) << err_.str() << out_.str();
  EXPECT_EQ(21, Value(L"SELECT fopz_Wybor FROM fo_Pozycja"));
  EXPECT_EQ(1, Value(L"SELECT COUNT(*) FROM fo_Pozycja"));
}

}  // namespace
