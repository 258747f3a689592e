// esf object over the definition "KARTA", with the rows it stores read straight from the database.
#pragma once

#include <memory>
#include <string>

#include "host/data/host_database.h"
#include "host/data/sql_util.h"
#include "tests/host/esf_command_fixture.h"

// The definition "KARTA": on its page "Dane" a text, an amount, a date, a pick list of users, a check
// box, a number and an editable list grid (fields 1000 to 1006 of the page); "KARTA.1" is a subtype's.
inline constexpr const wchar_t* kDefinition =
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
  // The objects' numbers in the order of their ids ("1=K/1 2=K/3").
  std::string Numbers() {
    std::unique_ptr<esf::host::HostDatabase> db;
    EXPECT_EQ(S_OK, esf::host::HostDatabase::Open(_com_util::FromUtf8(db_), &db));
    if (!db) return "";
    const _variant_t v = esf::host::QueryValue(db->Plain(),
                                               L"SELECT group_concat(foo_Id || '=' || IFNULL(foo_Numer, ''), ' ') FROM "
                                               L"(SELECT foo_Id, foo_Numer FROM fo_Obiekt ORDER BY foo_Id)");
    return v.vt == VT_BSTR ? _com_util::ToUtf8(v.bstrVal) : std::string();
  }
};
