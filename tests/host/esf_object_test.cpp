// esf object: definable objects made, changed and shown through their window, as a person would, with
// the fields of their definition's kinds and the rows of an editable list grid.
#include <memory>

#include "host/data/host_database.h"
#include "host/data/sql_util.h"
#include "tests/host/esf_command_fixture.h"

namespace {

// The definition "KARTA": on its page "Dane" a text, an amount, a date, a pick list of users, a check
// box, a number and an editable list grid (fields 1000 to 1006 of the page); "KARTA.1" is a subtype's.
constexpr const wchar_t* kDefinition =
    LR"SQL(
INSERT INTO fo_Definicja (fod_Id, fod_Kod, fod_Tytul, fod_IdPodtypu) VALUES (1, 'KARTA', 'Karta', 0), (2, 'KARTA.1', 'Pozycja', 1);
INSERT INTO fo_Zakladka (foz_Id, foz_IdDefinicji, foz_Lp, foz_Nazwa) VALUES (1, 1, 1, 'Dane');
INSERT INTO fo_Pole (fop_Id, fop_IdDefinicji, fop_IdZakladki, fop_Lp, fop_Nazwa, fop_Rodzaj, fop_Etykieta, fop_Kolumna,
  fop_Sql) VALUES
  (1, 1, 1, 1, 'Tekst', 0, 'Tekst:', 'foo_Tekst', NULL),
  (2, 1, 1, 2, 'Kwota', 1, 'Kwota:', 'foo_Kwota', NULL),
  (3, 1, 1, 3, 'Data', 3, 'Data:', 'foo_Data', NULL),
  (4, 1, 1, 4, 'Wybor', 4, 'Użytkownik:', 'foo_Wybor', 'SELECT uz_Id, uz_Nazwa FROM pd_Uzytkownik WHERE {filtr}'),
  (5, 1, 1, 5, 'Znacznik', 7, 'Aktywny', 'foo_Znacznik', NULL),
  (6, 1, 1, 6, 'Numer', 9, 'Numer:', 'foo_Numer', NULL),
  (7, 1, 1, 7, 'Wiersze', 15, 'Wiersze:', NULL, NULL);
INSERT INTO pd_Uzytkownik (uz_Id, uz_Nazwa, uz_Administrator, uz_Zalogowany) VALUES (3, 'Nowak', 0, 0);
)SQL";

class EsfObjectTest : public EsfCommandTest {
 protected:
  void SetUp() override {
    EsfCommandTest::SetUp();
    Sql(kDefinition);
  }
  void Sql(const wchar_t* sql) {
    std::unique_ptr<esf::host::HostDatabase> db;
    ASSERT_EQ(S_OK, esf::host::HostDatabase::Open(_com_util::FromUtf8(db_), &db));
    db->Plain()->Execute(sql);
  }
  long Count(const wchar_t* sql) {
    std::unique_ptr<esf::host::HostDatabase> db;
    EXPECT_EQ(S_OK, esf::host::HostDatabase::Open(_com_util::FromUtf8(db_), &db));
    return db ? esf::host::VariantToLong(esf::host::QueryValue(db->Plain(), sql)) : -1;
  }
};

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
  EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM fo_Obiekt WHERE foo_Tekst = 'nowy'"));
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

}  // namespace
