// Each cause SQLite refuses for, made real on a database file, is said in Polish with what to do, naming the table
// or column SQLite names, in the error information and in the connection's error record alike; no English of
// SQLite's reaches either, and the refused command changed nothing.
#include "platform/ado/sqlite_reasons.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/ado/ado_internal.h"
#include "tests/library_words.h"
#include "tests/platform/ado/fixture.h"

namespace {

// Starts each test with a table t holding the row 1:a, and gives the tests a way to run a
// statement without exceptions, to read the error text it left, and to look at t from outside the
// ADO layer.
class AdoSqliteReasons : public AdoTest {
 protected:
  void SetUp() override {
    AdoTest::SetUp();
    // The causes below lean on both constraints: the primary key for a value already taken, NOT
    // NULL for a value left out.
    Exec(L"CREATE TABLE t (id INT PRIMARY KEY, name NVARCHAR(20) NOT NULL)");
    Exec(L"INSERT INTO t VALUES (1, 'a')");
  }
  // The description the failed call left, with the database's path put as FILE.
  static std::string Said(const std::wstring& path) {
    // By COM's rules the error object is handed over with a reference, released here, and the
    // thread's error is cleared. So Said is called once for a failure, before another call can
    // replace the error.
    IErrorInfo* info = nullptr;
    BSTR text = nullptr;
    if (GetErrorInfo(0, &info) == S_OK && info) {
      (void)info->GetDescription(&text);  // none leaves text null: nothing said
      info->Release();
    }
    std::string said = text ? Utf8(std::wstring(text, SysStringLen(text))) : std::string();
    SysFreeString(text);
    // An empty path is skipped because find would match it at position 0 again and again, and the
    // loop would not end.
    for (size_t at; !path.empty() && (at = said.find(Utf8(path))) != std::string::npos;)
      said.replace(at, Utf8(path).size(), "FILE");
    return said;
  }
  HRESULT Try(_Connection* c, const std::wstring& sql) {
    // raw_Execute returns the HRESULT instead of throwing, so a refusal can be compared as a plain
    // value.
    return c->raw_Execute(_bstr_t(sql.c_str()), nullptr, adExecuteNoRecords, nullptr);
  }
  // The rows of t, read apart from the connections under test.
  std::string Rows(const std::wstring& path) const {
    sqlite3* db = nullptr;
    // The starting texts tell a database that did not open from one whose table could not be read,
    // so neither passes for a list of rows.
    std::string rows = "cannot open";
    if (sqlite3_open_v2(Utf8(path).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      rows = "cannot read";
      // The rows are joined into one text, '1:a' after SetUp. For an empty table group_concat
      // gives NULL, and rows then stays 'cannot read'.
      if (sqlite3_prepare_v2(db, "SELECT group_concat(id || ':' || name) FROM t", -1, &st, nullptr) == SQLITE_OK &&
          sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
        rows = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      // Finalizing frees the column's text, which is why it was copied into rows first.
      sqlite3_finalize(st);
    }
    // Also reached when the open failed, since SQLite usually returns a handle even then; closing
    // null does nothing.
    sqlite3_close(db);
    return rows;
  }
};

TEST_F(AdoSqliteReasons, EachCauseIsSaidInPolishAndChangesNothing) {
  // Returns the result of raw_Open rather than expecting success, because a spoiled file may be
  // refused at that point already. The connection stays with the caller for a further statement.
  const auto open = [](const std::wstring& file, _ConnectionPtr& c) {
    EXPECT_EQ(S_OK, c.CreateInstance(CLSID_AdoConnection));
    return c->raw_Open(_bstr_t((L"Data Source=" + file).c_str()), nullptr, nullptr, -1);
  };
  // A copy of the database in a file of its own, for the causes that spoil it.
  const auto copy = [&](const char* name) {
    const std::filesystem::path file = dir_ / name;
    // Moves what is still in the write-ahead log into the main file. Only that file is copied, so
    // without this the copy could lack the latest writes.
    Exec(L"PRAGMA wal_checkpoint(TRUNCATE)");
    std::filesystem::copy_file(path_, file);
    return file.wstring();
  };
  // One way to be refused: fail provokes it, stores the path of the database concerned and returns
  // the failure, and reason is the whole text expected afterwards.
  struct Cause {
    const char* name;
    std::function<HRESULT(std::wstring* file)> fail;  // file: the database it was refused on
    const char* reason;                               // FILE for the database's path
  };
  sqlite3* holder = nullptr;
  const Cause causes[] = {
      {"held by another connection",
       [&](std::wstring* file) {
         EXPECT_EQ(SQLITE_OK, sqlite3_open(Utf8(path_).c_str(), &holder));
         // The exclusive transaction keeps other writers out for as long as holder is open.
         EXPECT_EQ(SQLITE_OK, sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr));
         *file = path_;
         // The 50 is the wait in milliseconds that the expected text reports. It is short, as the
         // test sits through all of it.
         const HRESULT hr = Try(Connect(false, 50), L"INSERT INTO t VALUES (2, 'b')");
         // Closing rolls the open transaction back and lifts the lock, which the later causes need
         // in order to write to the same file. The result was taken before, while the lock still
         // held.
         sqlite3_close(holder);
         return hr;
       },
       "Baza danych \"FILE\" jest zajęta przez inne stanowisko lub program (czekano 50 ms): spróbuj ponownie za "
       "chwilę."},
      {"opened only to be read",
       [&](std::wstring* file) {
         *file = path_;
         _ConnectionPtr reader;
         EXPECT_EQ(S_OK, reader.CreateInstance(CLSID_AdoConnection));
         // ADO takes the mode only while the connection is closed, so it is set before raw_Open.
         EXPECT_EQ(S_OK, reader->put_Mode(adModeRead));
         EXPECT_EQ(S_OK, reader->raw_Open(_bstr_t((L"Data Source=" + path_).c_str()), nullptr, nullptr, -1));
         return Try(reader, L"UPDATE t SET name = 'b'");
       },
       "Baza danych \"FILE\" jest tylko do odczytu: sprawdź, czy wolno zapisywać jej plik i folder i czy dysk nie jest "
       "zamontowany tylko do odczytu."},
      {"a file that is no database",
       [&](std::wstring* file) {
         *file = (dir_ / "notes.db").wstring();
         // 4096 letters x lack the header a SQLite file starts with. Here the open itself has to
         // fail, as its result is the one returned.
         std::ofstream(Utf8(*file)) << std::string(4096, 'x');
         _ConnectionPtr c;
         return open(*file, c);
       },
       "Plik \"FILE\" nie jest bazą danych albo jest uszkodzony: wskaż plik bazy danych programu."},
      {"a truncated database",
       [&](std::wstring* file) {
         Exec(L"CREATE TABLE big (v BLOB)");
         // Counts i from 1 to 200 and stores 3000 random bytes for each, about 600000 in all, so
         // that half of the file falls well inside the pages of big.
         Exec(
             L"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
             L"INSERT INTO big SELECT randomblob(3000) FROM n");
         *file = copy("truncated.db");
         std::filesystem::resize_file(*file, std::filesystem::file_size(*file) / 2);
         _ConnectionPtr c;
         const HRESULT hr = open(*file, c);
         // The damage may show at the open or only when pages are read, so the first failure
         // counts. The UPDATE goes through the rows of big and so comes to pages that were cut
         // off.
         return FAILED(hr) ? hr : Try(c, L"UPDATE big SET v = zeroblob(10)");
       },
       "Baza danych \"FILE\" jest uszkodzona: odtwórz ją z kopii zapasowej."},
      {"a missing table",
       [&](std::wstring* file) {
         *file = path_;
         return Try(conn_, L"INSERT INTO es_Brak VALUES (1)");
       },
       "W bazie danych \"FILE\" nie ma tabeli es_Brak: wskaż bazę tego programu w jego bieżącej wersji albo popraw "
       "filtr lub zapytanie, które jej używa."},
      {"a missing column",
       [&](std::wstring* file) {
         *file = path_;
         return Try(conn_, L"INSERT INTO t (id, sfn_Brak) VALUES (2, 1)");
       },
       "W bazie danych \"FILE\" nie ma kolumny sfn_Brak w tabeli t: wskaż bazę tego programu w jego bieżącej wersji "
       "albo popraw filtr lub zapytanie, które jej używa."},
      {"a key taken",
       [&](std::wstring* file) {
         *file = path_;
         // SetUp already stored id 1.
         return Try(conn_, L"INSERT INTO t VALUES (1, 'b')");
       },
       "Tabela t ma już wiersz o tej samej wartości w kolumnie id: podaj inną wartość."},
      {"a value missing",
       [&](std::wstring* file) {
         *file = path_;
         // Leaving name out makes it NULL, which its NOT NULL refuses.
         return Try(conn_, L"INSERT INTO t (id) VALUES (2)");
       },
       "Kolumna name tabeli t w bazie danych nie może być pusta: podaj wartość."},
      {"a value too big",
       [&](std::wstring* file) {
         *file = path_;
         // A connection of its own, so the lowered limit does not bind conn_, which is used again
         // after the loop. The 2000 letters exceed the limit of 1000; SQLite does not enforce the
         // 20 of NVARCHAR(20).
         _ConnectionPtr c = Connect();
         (void)sqlite3_limit(ado::DatabaseOf(c), SQLITE_LIMIT_LENGTH, 1000);  // the old limit is of no use here
         return Try(c, L"INSERT INTO t VALUES (2, '" + std::wstring(2000, L'x') + L"')");
       },
       "Wartość jest za duża, by zapisać ją w bazie danych: skróć ją."},
  };
  for (const Cause& cause : causes) {
    SCOPED_TRACE(cause.name);
    // Taken anew for each cause, since they share one database; the comparison at the end of the
    // pass then blames the cause that changed it.
    const std::string before = Rows(path_);
    std::wstring file;
    const HRESULT hr = cause.fail(&file);
    EXPECT_TRUE(FAILED(hr));
    const std::string said = Said(file);
    EXPECT_EQ(cause.reason, said);
    // An empty answer is the good one: no words of the library were found in the text.
    EXPECT_EQ("", esf_test::LibraryEnglish(said)) << said;
    EXPECT_EQ(before, Rows(path_));
  }
  // The connection's error record says the same.
  EXPECT_TRUE(FAILED(Try(conn_, L"INSERT INTO t VALUES (1, 'b')")));
  EXPECT_EQ(L"Tabela t ma już wiersz o tej samej wartości w kolumnie id: podaj inną wartość.",
            std::wstring(conn_->GetErrors()->GetItem(0L)->GetDescription()));
}

// A write past the process's file-size limit (ulimit -f) is said as the limit, the disk having room, in a process
// of its own that the limit binds.
TEST_F(AdoSqliteReasons, AWritePastTheFileSizeLimitIsSaidAsTheLimit) {
  const std::string before = Rows(path_);
  int pipeEnds[2];
  // The child has its own copy of memory, so the text it reads can come back to the parent only
  // through this pipe.
  ASSERT_EQ(0, pipe(pipeEnds));
  const pid_t pid = fork();
  ASSERT_LE(0, pid);
  if (pid == 0) {
    close(pipeEnds[0]);
    // Going past the limit raises SIGXFSZ, which ends a process by default. Ignored, it leaves the
    // write to fail with an error that SQLite can report.
    std::signal(SIGXFSZ, SIG_IGN);
    // 64 << 10 is 65536, the number in the expected text. The blob of 400000 bytes cannot fit
    // under it.
    const rlimit limit{64 << 10, 64 << 10};
    setrlimit(RLIMIT_FSIZE, &limit);
    // The child opens a connection of its own: a SQLite connection must not be carried across a
    // fork.
    _ConnectionPtr c;
    // Stays so if the connection cannot be opened or the insert succeeds, and then fails the
    // comparison in the parent.
    std::string said = "not refused";
    if (SUCCEEDED(c.CreateInstance(CLSID_AdoConnection)) &&
        SUCCEEDED(c->raw_Open(_bstr_t((L"Data Source=" + path_).c_str()), nullptr, nullptr, -1)) &&
        FAILED(Try(c, L"INSERT INTO t SELECT 2, randomblob(400000)")))
      said = Said(path_);
    (void)!write(pipeEnds[1], said.data(), said.size());  // a short write fails the comparison below
    // Leaves without running destructors or the fixture's teardown, which belong to the parent and
    // its files.
    _exit(0);
  }
  // Must come before the loop: read reports the end only when no write end is open, so the
  // parent's own would keep it waiting for ever.
  close(pipeEnds[1]);
  std::string said;
  char buffer[512];
  // A pipe may deliver the text in pieces, so it is gathered until read returns 0.
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, size_t(n));
  close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  EXPECT_EQ("Plik przekroczył rozmiar dozwolony temu procesowi (ulimit -f: 65536 bajtów); na dysku jest miejsce.",
            said);
  EXPECT_EQ("", esf_test::LibraryEnglish(said));
  EXPECT_EQ(before, Rows(path_));
}

// What a person's own query did wrong is said of the query, with the name SQLite gives.
TEST(SqliteQueryReason, NamesWhatInTheQueryIsWrong) {
  // The messages are handed over as SQLite words them, with no database involved. Five cases share
  // SQLITE_ERROR, so only the message can tell them apart. The column arrives in quotes, "k", and
  // is expected without them.
  const struct {
    int rc;
    const char* message;
    const char* reason;
  } cases[] = {
      {SQLITE_ERROR, "no such table: x_Brak",
       "w bazie danych nie ma tabeli x_Brak, której używa zapytanie; popraw "
       "zapytanie"},
      {SQLITE_ERROR, "no such column: \"k\"",
       "w bazie danych nie ma kolumny k, której używa zapytanie; popraw "
       "zapytanie"},
      {SQLITE_ERROR, "no such function: f", "baza danych nie zna funkcji f, której używa zapytanie; popraw zapytanie"},
      {SQLITE_ERROR, "near \"FROM\": syntax error", "błąd składni zapytania przy \"FROM\"; popraw zapytanie"},
      {SQLITE_ERROR, "integer overflow",
       "wynik obliczenia przekracza zakres liczb całkowitych (64 bity); popraw zapytanie albo wartości, z których "
       "liczy"},
      {SQLITE_AUTH, "not authorized",
       "zapytanie używa działania, którego baza danych tu nie dopuszcza (np. zmiany danych lub wczytania "
       "rozszerzenia); usuń je z zapytania"},
      {SQLITE_CORRUPT, "database disk image is malformed", "baza danych jest uszkodzona: odtwórz ją z kopii zapasowej"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string reason = esf_ado::SqliteQueryReason(c.rc, c.message);
    EXPECT_EQ(c.reason, reason);
    EXPECT_EQ("", esf_test::LibraryEnglish(reason));
  }
}

}  // namespace
