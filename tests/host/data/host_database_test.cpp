// The host database file: creating it, and refusing (without touching) files that are missing, not
// databases, another program's databases or of another schema version.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "platform/ado/ado_bound.h"
#include "tests/framework/objects/test_object.h"

namespace {

using esf::host::CheckHostDatabase;
using esf::host::CreateHostDatabase;
using esf::host::HostDatabase;

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether another process finds a read lock of this one on SQLite's shared-lock bytes of the file (the
// lock a connection in WAL mode holds for its whole life).
bool OtherProcessSeesSharedLock(const std::filesystem::path& file) {
  const pid_t child = fork();
  if (child == 0) {
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0x40000000 + 2;  // SQLite's pending byte, then the reserved byte, then the shared range
    probe.l_len = 510;
    _exit(fd >= 0 && fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type == F_RDLCK ? 0 : 1);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class HostDatabaseFile : public ::testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    dir_ = esf_test::TempDir() / ("esf-d-file-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // A plain SQLite file with the given application id and schema version.
  std::filesystem::path MakeSqlite(const char* name, int applicationId, int version) {
    const std::filesystem::path file = dir_ / name;
    sqlite3* db = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_open(file.c_str(), &db));
    const std::string sql = "CREATE TABLE t (a INT); PRAGMA application_id=" + std::to_string(applicationId) +
                            "; PRAGMA user_version=" + std::to_string(version) + ";";
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr));
    sqlite3_close(db);
    return file;
  }
  std::filesystem::path dir_;
};

TEST_F(HostDatabaseFile, CreatedFileOpensInWalModeWithTheModuleAndHostTables) {
  const std::wstring path = (dir_ / "new.db").wstring();
  std::wstring message;
  ASSERT_EQ(S_OK, CreateHostDatabase(path, &message)) << _com_util::ToUtf8(message);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "new.db-wal"));
  std::unique_ptr<HostDatabase> db;
  ASSERT_EQ(S_OK, HostDatabase::Open(path, &db, &message)) << _com_util::ToUtf8(message);
  _RecordsetPtr mode = db->Plain()->Execute(L"PRAGMA journal_mode");
  EXPECT_EQ(std::wstring(L"wal"), std::wstring(static_cast<_bstr_t>(mode->GetCollect(_variant_t(0)))));
  EXPECT_EQ(long(db->Plain()->Execute(L"PRAGMA page_size")->GetCollect(_variant_t(0))), 16384);
  for (const wchar_t* table : {L"es_SprawozdanieFinNaglowek",
                               L"es_SprawozdanieFinElement",
                               L"es_WysylkaElektroniczna",
                               L"es_WysylkaElektronicznaLog",
                               L"pel_blokada",
                               L"pel_Szpieg",
                               L"fl__Flagi",
                               L"fl_Wartosc",
                               L"wy_WzDomyslny",
                               L"vwp_wy_Wzorzec",
                               L"sf_Sprawozdanie",
                               L"adr__Ewid",
                               L"sl_Panstwo",
                               L"sl_Wojewodztwo",
                               L"sl_Gmina",
                               L"sl_KrajPochodzenia",
                               L"sl_KodPKD",
                               L"pd_Sesja",
                               L"pd_RokObrotowy",
                               L"pd_Uzytkownik"}) {
    EXPECT_NO_THROW(db->Plain()->Execute((std::wstring(L"SELECT * FROM ") + table + L" WHERE 1 = 0").c_str()))
        << _com_util::ToUtf8(table);
  }
  // A database held by another writer makes a statement fail after a bounded wait, never hang.
  BSTR cs = nullptr;
  ASSERT_EQ(S_OK, db->Plain()->get_ConnectionString(&cs));
  EXPECT_NE(std::wstring::npos,
            std::wstring(cs).find(L"Busy Timeout=" + std::to_wstring(esf::host::kHostBusyTimeoutMs)));
  SysFreeString(cs);
  // Declared types give the VARIANT types the module expects.
  db->Plain()->Execute(
      L"INSERT INTO es_SprawozdanieFinNaglowek (sfn_Nazwa, sfn_Zatwierdzony, sfn_OkresOd) VALUES ('A', 1, "
      L"'2019-01-01 00:00:00')");
  _RecordsetPtr rs =
      db->Plain()->Execute(L"SELECT sfn_Id, sfn_Nazwa, sfn_Zatwierdzony, sfn_OkresOd FROM es_SprawozdanieFinNaglowek");
  EXPECT_EQ(VT_I4, rs->GetCollect(_variant_t(L"sfn_Id")).vt);
  EXPECT_EQ(VT_BSTR, rs->GetCollect(_variant_t(L"sfn_Nazwa")).vt);
  EXPECT_EQ(VT_BOOL, rs->GetCollect(_variant_t(L"sfn_Zatwierdzony")).vt);
  EXPECT_EQ(VT_DATE, rs->GetCollect(_variant_t(L"sfn_OkresOd")).vt);
  // Every connection of the host has its session row, the lock connection from its first use.
  auto sessions = [&] {
    return static_cast<LONG>(db->Plain()->Execute(L"SELECT COUNT(*) FROM pd_Sesja")->GetCollect(_variant_t(0)));
  };
  EXPECT_EQ(1, sessions());
  ASSERT_NE(nullptr, db->Lock());
  EXPECT_NE(db->Plain(), db->Lock());
  EXPECT_EQ(2, sessions());
  // A connection first asked for inside a transaction of the plain one opens as well.
  db->Plain()->BeginTrans();
  EXPECT_NE(nullptr, db->Second());
  db->Plain()->RollbackTrans();
  // Object locks and session rows do not wait for the disk; everything else does.
  const auto synchronous = [](_Connection* cn) { return long(cn->Execute(L"PRAGMA synchronous")->GetCollect(0L)); };
  EXPECT_EQ(synchronous(db->Lock()), 1);
  EXPECT_EQ(synchronous(db->Plain()), 2);
  EXPECT_EQ(synchronous(db->Second()), 2);
}

TEST_F(HostDatabaseFile, CreateRefusesAnExistingFileAndLeavesItAlone) {
  const std::filesystem::path file = dir_ / "exists.db";
  std::ofstream(file) << "not mine";
  std::wstring message;
  EXPECT_EQ(esf::host::HOSTDB_E_EXISTS, CreateHostDatabase(file.wstring(), &message));
  EXPECT_NE(std::wstring::npos, message.find(file.wstring()));
  EXPECT_EQ("not mine", ReadAll(file));
  EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()));
}

// Takes a new file back to an older schema: SQL run on it raw, then the version.
void DowngradeTo(const std::filesystem::path& file, const std::string& sql, int version) {
  sqlite3* raw = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(file.c_str(), &raw));
  const std::string script = sql + "PRAGMA user_version=" + std::to_string(version) + ";";
  char* error = nullptr;
  EXPECT_EQ(SQLITE_OK, sqlite3_exec(raw, script.c_str(), nullptr, nullptr, &error)) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(raw);
}

constexpr const char* kDropListTables =
    "DROP TABLE ui_Modul; DROP TABLE ui_Funkcja; DROP TABLE ui_Operacja; DROP TABLE ui_Ikona; DROP TABLE ui_SkrotModul;"
    "DROP TABLE ui_Filtr; DROP TABLE ui_FiltrModul; DROP TABLE ui_ModulPowiazany; DROP TABLE roz_RozszerzenieSql;"
    "DROP TABLE vwcg_KonfiguracjaWidoku;";

constexpr const char* kDropLedgerTables =
    "DROP TABLE ks_Konto; DROP TABLE ks_BilansOtwarcia; DROP TABLE ks_Zapis; DROP TABLE sf_Pozycja;";
constexpr const char* kDropDefinableTables =
    "DROP TABLE fo_Definicja; DROP TABLE fo_Zakladka; DROP TABLE fo_Pole; DROP TABLE fo_Obiekt; DROP TABLE fo_Pozycja;";
constexpr const char* kDropRecordTables =
    "DROP TABLE kh_Kontrahent; DROP TABLE tw_Towar; DROP TABLE pr_Pracownik; DROP TABLE dok_Dokument;"
    "DROP TABLE fo_FormatNumeracji;";
constexpr const char* kDropNumberingTables = "DROP TABLE fo_FormatNumeracji;";
constexpr const char* kDropSendingDigest = "ALTER TABLE es_WysylkaElektroniczna DROP COLUMN sfw_SkrotWysylki;";
constexpr const char* kDropGridRows = "DROP TABLE fo_Wiersz;";
constexpr const char* kDropNumberingCounter = "ALTER TABLE fo_FormatNumeracji DROP COLUMN fon_Licznik;";
constexpr const char* kDropLedgerFiles = "DROP TABLE ks_WczytanyPlik;";
constexpr const char* kDropPackageAndLease =
    "ALTER TABLE es_WysylkaElektroniczna DROP COLUMN sfw_PaczkaWysylana; ALTER TABLE pel_blokada DROP COLUMN leaseend;"
    "INSERT INTO pel_blokada (obid, obextra, obtype, workstation, username) VALUES (1, 0, 447, 'STARY', 'Ewa');";
// Every older schema kept a part in its element row, and no approval's digest.
constexpr const char* kPartsInRows =
    "DROP TRIGGER es_SprawozdanieFinElement_Xml; DROP TABLE es_SprawozdanieFinElementXml;"
    "ALTER TABLE es_SprawozdanieFinElement ADD COLUMN sfe_XML VARBINARY NULL;"
    "ALTER TABLE es_SprawozdanieFinNaglowek DROP COLUMN sfn_SkrotZatwierdzony;";

// Databases of older schemas open after an upgrade in place that runs every step from their version:
// schema 1's lock rows did not name their process, schema 2 had no list tables, schema 3 no ledger, schema 4
// no definable objects, schema 5 none of the records their lookup fields pick, schema 6 no numbering formats,
// schema 7 no digest of a package on its way, schema 8 no rows of editable list grids, none before 11 the ledger
// files loaded, none before 12 the counters of numbering formats, none before 13 the package on its way, none
// before 15 the indexes the lookups search by, none before 17 the approval's digest; the lock rows of every older
// schema had no lease, and get one.
TEST_F(HostDatabaseFile, OlderSchemasAreUpgradedInPlaceStepByStep) {
  const struct {
    int version;
    std::string sql;
  } cases[] = {
      {1,
       std::string("ALTER TABLE pel_blokada DROP COLUMN processid; ALTER TABLE pel_blokada DROP COLUMN processmark;") +
           kDropListTables + kDropLedgerTables + kDropDefinableTables + kDropRecordTables + kDropSendingDigest +
           kDropGridRows + kDropLedgerFiles + kDropPackageAndLease},
      {2, std::string(kDropListTables) + kDropLedgerTables + kDropDefinableTables + kDropRecordTables +
              kDropSendingDigest + kDropGridRows + kDropLedgerFiles + kDropPackageAndLease},
      {3, std::string(kDropLedgerTables) + kDropDefinableTables + kDropRecordTables + kDropSendingDigest +
              kDropGridRows + kDropLedgerFiles + kDropPackageAndLease},
      {4, std::string(kDropDefinableTables) + kDropRecordTables + kDropSendingDigest + kDropGridRows +
              kDropLedgerFiles + kDropPackageAndLease},
      {5,
       std::string(kDropRecordTables) + kDropSendingDigest + kDropGridRows + kDropLedgerFiles + kDropPackageAndLease},
      {6, std::string(kDropNumberingTables) + kDropSendingDigest + kDropGridRows + kDropLedgerFiles +
              kDropPackageAndLease},
      {7, std::string(kDropSendingDigest) + kDropGridRows + kDropLedgerFiles + kDropNumberingCounter +
              kDropPackageAndLease},
      {8, std::string(kDropGridRows) + kDropLedgerFiles + kDropNumberingCounter + kDropPackageAndLease},
      {9, std::string(kDropLedgerFiles) + kDropNumberingCounter + kDropPackageAndLease},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    const std::filesystem::path file = dir_ / ("v" + std::to_string(c.version) + ".db");
    std::wstring message;
    ASSERT_EQ(S_OK, CreateHostDatabase(file.wstring(), &message)) << _com_util::ToUtf8(message);
    DowngradeTo(file, c.sql + kPartsInRows, c.version);

    std::unique_ptr<HostDatabase> db;
    ASSERT_EQ(S_OK, HostDatabase::Open(file.wstring(), &db, &message)) << _com_util::ToUtf8(message);
    _RecordsetPtr version = db->Plain()->Execute(L"PRAGMA user_version");
    EXPECT_NO_THROW(
        db->Plain()->Execute(L"SELECT sfex_IdElementu, sfex_Numer, sfex_Dane FROM es_SprawozdanieFinElementXml"));
    EXPECT_THROW(db->Plain()->Execute(L"SELECT sfe_XML FROM es_SprawozdanieFinElement"), _com_error);
    EXPECT_EQ(esf::host::kHostSchemaVersion, long(version->GetCollect(_variant_t(0))));
    EXPECT_NO_THROW(db->Plain()->Execute(L"SELECT processid, processmark FROM pel_blokada"));
    _RecordsetPtr lease =
        db->Plain()->Execute(L"SELECT leaseend - CAST(strftime('%s', 'now') AS INT) FROM pel_blokada");
    EXPECT_NEAR(120, long(lease->GetCollect(_variant_t(0))), 5);
    EXPECT_NO_THROW(db->Plain()->Execute(L"SELECT vwcg_Data, vwcg_FiltersData FROM vwcg_KonfiguracjaWidoku"));
    EXPECT_NO_THROW(db->Plain()->Execute(L"SELECT rozs_Polecenie FROM roz_RozszerzenieSql"));
    EXPECT_NO_THROW(db->Plain()->Execute(L"SELECT ks_Numer FROM ks_Konto"));
    EXPECT_NO_THROW(db->Plain()->Execute(L"SELECT bo_Wn, bo_Ma FROM ks_BilansOtwarcia"));
    EXPECT_NO_THROW(db->Plain()->Execute(L"SELECT zap_IdKontaWn, zap_IdKontaMa, zap_Kwota FROM ks_Zapis"));
    EXPECT_NO_THROW(db->Plain()->Execute(L"SELECT sfp_IdXmlDef, sfp_Poziom, sfp_Formula FROM sf_Pozycja"));
    EXPECT_NO_THROW(db->Plain()->Execute(
        L"SELECT fod_Kod, foz_Nazwa, fop_Rodzaj, foo_Osoba, fopz_Znacznik FROM fo_Definicja, fo_Zakladka, fo_Pole, "
        L"fo_Obiekt, fo_Pozycja"));
    EXPECT_NO_THROW(
        db->Plain()->Execute(L"SELECT kh_Nazwa, tw_Nazwa, pr_Nazwa, dok_NumerPelny FROM kh_Kontrahent, tw_Towar, "
                             L"pr_Pracownik, dok_Dokument"));
    EXPECT_NO_THROW(db->Plain()->Execute(L"SELECT fon_Nazwa, fon_Wzor, fon_Licznik FROM fo_FormatNumeracji"));
    EXPECT_EQ(6L, long(db->Plain()
                           ->Execute(L"SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE '%Lookup'")
                           ->GetCollect(_variant_t(0L))));
    EXPECT_NO_THROW(db->Plain()->Execute(L"SELECT sfw_SkrotWysylki, sfw_PaczkaWysylana FROM es_WysylkaElektroniczna"));
    EXPECT_NO_THROW(db->Plain()->Execute(L"SELECT sfn_SkrotZatwierdzony FROM es_SprawozdanieFinNaglowek"));
    EXPECT_NO_THROW(db->Plain()->Execute(
        L"SELECT fow_IdObiektu, fow_IdPola, fow_Lp, fow_Tekst, fow_Kwota, fow_Data, fow_Znacznik FROM fo_Wiersz"));
    EXPECT_NO_THROW(db->Plain()->Execute(L"SELECT kwp_Skrot, kwp_Plik, kwp_Data FROM ks_WczytanyPlik"));
    // The statement list's module came with its rows.
    _RecordsetPtr rows = db->Plain()->Execute(L"SELECT COUNT(*) FROM ui_Funkcja WHERE uif_IdModulu = 1");
    EXPECT_LT(0, long(rows->GetCollect(_variant_t(0))));
  }
}

// A database of schema 15, whose lookups' indexes folded A to Z only, gets them folding the Polish letters too:
// its accounts and contractors are then found by their beginnings in either case on those indexes.
TEST_F(HostDatabaseFile, Schema15GetsTheLookupIndexesThatFoldPolishLetters) {
  const std::filesystem::path file = dir_ / "v15.db";
  std::wstring message;
  ASSERT_EQ(S_OK, CreateHostDatabase(file.wstring(), &message)) << _com_util::ToUtf8(message);
  DowngradeTo(file,
              "DROP INDEX ks_Konto_NumerLookup; DROP INDEX kh_Kontrahent_NazwaLookup;"
              "CREATE INDEX ks_Konto_NumerLookup ON ks_Konto (ks_Numer COLLATE NOCASE);"
              "CREATE INDEX kh_Kontrahent_NazwaLookup ON kh_Kontrahent (kh_Nazwa COLLATE NOCASE);"
              "INSERT INTO kh_Kontrahent (kh_Nazwa) VALUES ('Łódzka'), ('łąka');"
              "ALTER TABLE es_SprawozdanieFinNaglowek DROP COLUMN sfn_SkrotZatwierdzony;",
              15);
  std::unique_ptr<HostDatabase> db;
  ASSERT_EQ(S_OK, HostDatabase::Open(file.wstring(), &db, &message)) << _com_util::ToUtf8(message);
  EXPECT_EQ(esf::host::kHostSchemaVersion,
            long(db->Plain()->Execute(L"PRAGMA user_version")->GetCollect(_variant_t(0L))));
  EXPECT_EQ(6L, long(db->Plain()
                         ->Execute(L"SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE '%Lookup' "
                                   L"AND sql LIKE '%replace(%Ł%ł%' AND sql NOT LIKE '%NOCASE%'")
                         ->GetCollect(_variant_t(0L))));
  const std::wstring folded = AdoFoldedSql(L"kh_Nazwa");
  _RecordsetPtr plan = db->Plain()->Execute((L"EXPLAIN QUERY PLAN SELECT kh_Id FROM kh_Kontrahent WHERE " + folded +
                                             L" >= 'łó' AND " + folded + L" < 'łó' || char(1114111)")
                                                .c_str());
  EXPECT_NE(std::wstring::npos,
            std::wstring(_bstr_t(plan->GetCollect(_variant_t(3L)))).find(L"USING INDEX kh_Kontrahent_NazwaLookup"));
}

// A database of schema 16 gets the column of the approval's digest, with its statements as they were: an approved
// one has none kept, so that its next check is the whole one.
TEST_F(HostDatabaseFile, Schema16GetsTheApprovalDigestAndKeepsItsStatements) {
  const std::filesystem::path file = dir_ / "v16.db";
  std::wstring message;
  ASSERT_EQ(S_OK, CreateHostDatabase(file.wstring(), &message)) << _com_util::ToUtf8(message);
  DowngradeTo(file,
              "ALTER TABLE es_SprawozdanieFinNaglowek DROP COLUMN sfn_SkrotZatwierdzony;"
              "INSERT INTO es_SprawozdanieFinNaglowek (sfn_Nazwa, sfn_Typ, sfn_Zatwierdzony, sfn_DataZatwierdzenia) "
              "VALUES ('Zatwierdzone', 1, 1, '2021-03-31 00:00:00'), ('Robocze', 1, 0, NULL);",
              16);
  std::unique_ptr<HostDatabase> db;
  ASSERT_EQ(S_OK, HostDatabase::Open(file.wstring(), &db, &message)) << _com_util::ToUtf8(message);
  EXPECT_EQ(esf::host::kHostSchemaVersion,
            long(db->Plain()->Execute(L"PRAGMA user_version")->GetCollect(_variant_t(0L))));
  _RecordsetPtr rows = db->Plain()->Execute(
      L"SELECT group_concat(sfn_Nazwa || '|' || sfn_Zatwierdzony || '|' || COALESCE(sfn_SkrotZatwierdzony, '-'), ';') "
      L"FROM (SELECT * FROM es_SprawozdanieFinNaglowek ORDER BY sfn_Id)");
  EXPECT_EQ(L"Zatwierdzone|1|-;Robocze|0|-", std::wstring(_bstr_t(rows->GetCollect(_variant_t(0L)))));
}

// A step that fails leaves the file at the version it had, and says so.
TEST_F(HostDatabaseFile, AFailedUpgradeLeavesTheOlderSchema) {
  const std::filesystem::path file = dir_ / "v2.db";
  std::wstring message;
  ASSERT_EQ(S_OK, CreateHostDatabase(file.wstring(), &message)) << _com_util::ToUtf8(message);
  // A table of schema 3's names that is in the way.
  DowngradeTo(file,
              std::string(kDropListTables) + kDropLedgerTables + kDropDefinableTables +
                  "CREATE TABLE vwcg_KonfiguracjaWidoku (x INT);",
              2);

  std::unique_ptr<HostDatabase> db;
  EXPECT_EQ(esf::host::HOSTDB_E_OLDSCHEMA, HostDatabase::Open(file.wstring(), &db, &message));
  EXPECT_NE(std::wstring::npos, message.find(L"version 2")) << _com_util::ToUtf8(message);
  sqlite3* raw = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(file.c_str(), &raw));
  auto number = [&](const char* sql) {
    int value = -1;
    sqlite3_exec(
        raw, sql,
        [](void* out, int, char** values, char**) {
          *static_cast<int*>(out) = std::atoi(values[0]);
          return 0;
        },
        &value, nullptr);
    return value;
  };
  const int version = number("SELECT user_version FROM pragma_user_version");
  const int uiTables = number("SELECT COUNT(*) FROM sqlite_master WHERE name = 'ui_Modul'");
  sqlite3_close(raw);
  EXPECT_EQ(2, version);
  EXPECT_EQ(0, uiTables);
}

// The move of the parts into their pieces is undone whole when a later step of it fails (as when the
// process is killed before the end): the parts stay in their rows, the file at version 9.
TEST_F(HostDatabaseFile, AFailedMoveOfThePartsLeavesThemInTheirRows) {
  const std::filesystem::path file = dir_ / "v9.db";
  std::wstring message;
  ASSERT_EQ(S_OK, CreateHostDatabase(file.wstring(), &message)) << _com_util::ToUtf8(message);
  // The column cannot go while a view reads it.
  DowngradeTo(file,
              std::string(kPartsInRows) +
                  "INSERT INTO es_SprawozdanieFinElement (sfe_IdNaglowka, sfe_XML) VALUES (1, zeroblob(3000000));"
                  "CREATE VIEW obcy AS SELECT sfe_XML FROM es_SprawozdanieFinElement;",
              9);
  std::unique_ptr<HostDatabase> db;
  EXPECT_EQ(esf::host::HOSTDB_E_OLDSCHEMA, HostDatabase::Open(file.wstring(), &db, &message));
  sqlite3* raw = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(file.c_str(), &raw));
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(
                           raw,
                           "SELECT (SELECT user_version FROM pragma_user_version), length(sfe_XML), (SELECT COUNT(*) "
                           "FROM sqlite_master WHERE name = 'es_SprawozdanieFinElementXml') FROM "
                           "es_SprawozdanieFinElement",
                           -1, &st, nullptr));
  ASSERT_EQ(SQLITE_ROW, sqlite3_step(st));
  EXPECT_EQ(9, sqlite3_column_int(st, 0));
  EXPECT_EQ(3000000, sqlite3_column_int(st, 1));
  EXPECT_EQ(0, sqlite3_column_int(st, 2));
  sqlite3_finalize(st);
  sqlite3_close(raw);
}

TEST_F(HostDatabaseFile, BadFilesAreRefusedWithTheirNameAndStayUnchanged) {
  std::ofstream(dir_ / "text.db") << std::string(200, 'x');
  std::ofstream(dir_ / "empty.db");
  const std::filesystem::path foreign = MakeSqlite("foreign.db", 0, 1);
  const std::filesystem::path old = MakeSqlite("old.db", int32_t(esf::host::kHostApplicationId), 0);
  const std::filesystem::path newer =
      MakeSqlite("newer.db", int32_t(esf::host::kHostApplicationId), esf::host::kHostSchemaVersion + 1);
  struct Case {
    std::filesystem::path file;
    HRESULT expected;
    const wchar_t* words;
  } cases[] = {
      {dir_ / "missing.db", esf::host::HOSTDB_E_NOTFOUND, L"does not exist"},
      {dir_ / "text.db", esf::host::HOSTDB_E_NOTDATABASE, L"is not a database"},
      {dir_ / "empty.db", esf::host::HOSTDB_E_NOTDATABASE, L"is not a database"},
      {dir_, esf::host::HOSTDB_E_NOTDATABASE, L"is not a database"},
      {foreign, esf::host::HOSTDB_E_FOREIGN, L"not a database of this program"},
      {old, esf::host::HOSTDB_E_OLDSCHEMA, L"older schema version 0"},
      {newer, esf::host::HOSTDB_E_NEWSCHEMA, L"newer schema version"},
  };
  for (const Case& c : cases) {
    const bool existed = std::filesystem::is_regular_file(c.file);
    const std::string before = existed ? ReadAll(c.file) : std::string();
    std::wstring message;
    std::unique_ptr<HostDatabase> db;
    EXPECT_EQ(c.expected, HostDatabase::Open(c.file.wstring(), &db, &message)) << c.file;
    EXPECT_FALSE(db);
    EXPECT_NE(std::wstring::npos, message.find(c.file.wstring())) << _com_util::ToUtf8(message);
    EXPECT_NE(std::wstring::npos, message.find(c.words)) << _com_util::ToUtf8(message);
    EXPECT_EQ(existed, std::filesystem::is_regular_file(c.file)) << c.file;
    if (existed) {
      EXPECT_EQ(before, ReadAll(c.file)) << c.file;
    }
    EXPECT_FALSE(std::filesystem::exists(c.file.string() + "-wal")) << c.file;
  }
}

// Checking the file for a further connection must not drop the locks of the connections already open:
// on POSIX one close() of the file releases them all, and another process could then checkpoint and
// remove the log under them.
TEST_F(HostDatabaseFile, AFurtherConnectionKeepsTheLocksOfTheOpenOnes) {
  const std::filesystem::path file = dir_ / "shared.db";
  ASSERT_EQ(S_OK, CreateHostDatabase(file.wstring()));
  std::wstring message;
  std::unique_ptr<HostDatabase> db;
  ASSERT_EQ(S_OK, HostDatabase::Open(file.wstring(), &db, &message)) << _com_util::ToUtf8(message);
  ASSERT_TRUE(OtherProcessSeesSharedLock(file));
  for (_Connection* further : {db->Lock(), db->Read(), db->Second()}) {
    ASSERT_NE(nullptr, further);
    EXPECT_TRUE(OtherProcessSeesSharedLock(file));
  }
  EXPECT_EQ(S_OK, CheckHostDatabase(file.wstring()));
  EXPECT_TRUE(OtherProcessSeesSharedLock(file));
  db.reset();
  EXPECT_FALSE(OtherProcessSeesSharedLock(file));
}

TEST_F(HostDatabaseFile, APathThatWouldChangeTheConnectionStringIsRefused) {
  std::wstring message;
  const std::wstring path = (dir_ / "a.db;Create=yes").wstring();
  EXPECT_EQ(esf::host::HOSTDB_E_BADPATH, CheckHostDatabase(path, &message));
  EXPECT_EQ(esf::host::HOSTDB_E_BADPATH, CreateHostDatabase(path, &message));
  EXPECT_EQ(0, std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()));
}

TEST_F(HostDatabaseFile, CreateInAMissingFolderFailsAndLeavesNothing) {
  std::wstring message;
  const std::filesystem::path file = dir_ / "no" / "such" / "host.db";
  EXPECT_EQ(esf::host::HOSTDB_E_CREATE, CreateHostDatabase(file.wstring(), &message));
  EXPECT_NE(std::wstring::npos, message.find(file.wstring()));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "no"));
}

}  // namespace
