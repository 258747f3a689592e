// Opening a 10,000-row recordset through the ADO layer and reading every field of every row, against
// the same walk straight on sqlite3.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_must.h"
#include "platform/ado/ado.h"

namespace {

// Sizes both the table filled below and the item count each benchmark reports, so the reported
// rate stays rows per second if it changes.
constexpr int kRows = 10000;
const char kQuery[] = "SELECT Id, Name, Amount, Created, Level, Chosen, Note FROM items";

// The path is a function-local static, so the first call builds the whole database and later calls
// just return the name. Both benchmarks call this ahead of their timed loop, which keeps the
// filling out of the figures. The process id in the name keeps simultaneous runs apart.
const std::string& DatabasePath() {
  static const std::string path = [] {
    const std::string p =
        (std::filesystem::temp_directory_path() / ("ado_bench_" + std::to_string(::getpid()) + ".db")).string();
    std::filesystem::remove(p);
    sqlite3* db = nullptr;
    sqlite3_open(p.c_str(), &db);
    // The script ends with BEGIN so that all the inserts share one transaction; otherwise SQLite
    // would commit after each row.
    sqlite3_exec(db,
                 "CREATE TABLE items (Id INTEGER PRIMARY KEY, Name NVARCHAR(50), Amount MONEY, Created DATETIME, "
                 "Level INT, Chosen BIT, Note NVARCHAR(200)); BEGIN",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO items VALUES (?, ?, ?, ?, ?, ?, ?)", -1, &ins, nullptr);
    for (int i = 1; i <= kRows; ++i) {
      const std::string name = "Pozycja sprawozdania " + std::to_string(i);
      // Every third row has no note and is bound as NULL: i = 3 gives NULL, i = 4 gives "Uwagi do
      // pozycji 28".
      const std::string note = i % 3 ? "Uwagi do pozycji " + std::to_string(i * 7) : std::string();
      char date[32];
      // The day never passes 28, so it exists in whichever month comes up: i = 59 gives 2019-12-04
      // 12:59:00.
      std::snprintf(date, sizeof date, "2019-%02d-%02d 12:%02d:00", 1 + i % 12, 1 + i % 28, i % 60);
      sqlite3_bind_int(ins, 1, i);
      sqlite3_bind_text(ins, 2, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(ins, 3, i * 12.34);
      sqlite3_bind_text(ins, 4, date, -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(ins, 5, i % 5);
      sqlite3_bind_int(ins, 6, i % 2);
      if (note.empty())
        sqlite3_bind_null(ins, 7);
      else
        sqlite3_bind_text(ins, 7, note.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(ins);
      // Makes the statement ready to run again. The old bindings survive a reset, but all seven
      // are bound anew on the next pass.
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    // COMMIT has to come first, because SQLite cannot switch to WAL inside a transaction. The mode
    // is stored in the file, so the benchmarks' connections get it too.
    sqlite3_exec(db, "COMMIT; PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return p;
  }();
  // Registered once the path is made, so that it runs before the path itself is destroyed.
  static const bool removedAtExit = std::atexit([] {
                                      std::filesystem::remove(DatabasePath());
                                      std::filesystem::remove(DatabasePath() + "-wal");
                                      std::filesystem::remove(DatabasePath() + "-shm");
                                    }) == 0;
  (void)removedAtExit;  // a file left behind when registering fails is only a temporary file
  return path;
}

void BM_AdoOpenAndWalk(benchmark::State& state) {
  _ConnectionPtr conn;
  bench::Must(conn.CreateInstance(CLSID_AdoConnection), "conn.CreateInstance(CLSID_AdoConnection)");
  conn->Open(_bstr_t(("Data Source=" + DatabasePath()).c_str()));
  for (auto _ : state) {
    _RecordsetPtr rs;
    // A new recordset per iteration puts its creation, opening and release inside the measured
    // time, while the connection is shared by them all.
    bench::Must(rs.CreateInstance(CLSID_AdoRecordset), "rs.CreateInstance(CLSID_AdoRecordset)");
    rs->PutCursorLocation(adUseClient);
    rs->Open(kQuery, _variant_t(static_cast<IUnknown*>(conn.GetInterfacePtr())), adOpenStatic, adLockReadOnly,
             adCmdText);
    FieldsPtr fields = rs->GetFields();
    const LONG count = fields->GetCount();
    size_t sum = 0;
    for (; !rs->GetadoEOF(); rs->MoveNext()) {
      for (LONG i = 0; i < count; ++i) {
        _variant_t v = fields->GetItem(i)->GetValue();
        // Adds a text's length, or the variant's type number for anything else, so that each value
        // read has a use.
        sum += v.vt == VT_BSTR ? SysStringLen(v.bstrVal) : v.vt;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_AdoOpenAndWalk)->Unit(benchmark::kMillisecond);

void BM_SqliteOpenAndWalk(benchmark::State& state) {
  sqlite3* db = nullptr;
  // The same open flags as the ADO connection.
  sqlite3_open_v2(DatabasePath().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  for (auto _ : state) {
    sqlite3_stmt* stmt = nullptr;
    // Prepared inside the loop, so that an iteration covers opening the query as well as walking
    // it.
    sqlite3_prepare_v2(db, kQuery, -1, &stmt, nullptr);
    const int count = sqlite3_column_count(stmt);
    size_t sum = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      for (int i = 0; i < count; ++i) {
        switch (sqlite3_column_type(stmt, i)) {
          // Some amounts arrive here too: a MONEY column has numeric affinity, so SQLite stores a
          // whole value such as 50 * 12.34 = 617 as an integer.
          case SQLITE_INTEGER:
            sum += size_t(sqlite3_column_int64(stmt, i)) & 0xF;
            break;
          case SQLITE_FLOAT:
            sum += sqlite3_column_double(stmt, i) > 0;
            break;
          case SQLITE_TEXT:
            // Called before sqlite3_column_bytes, so that the length is that of the UTF-8 text.
            sqlite3_column_text(stmt, i);
            sum += size_t(sqlite3_column_bytes(stmt, i));
            break;
          default:
            sum += 1;
            break;
        }
      }
    }
    sqlite3_finalize(stmt);
    benchmark::DoNotOptimize(sum);
  }
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SqliteOpenAndWalk)->Unit(benchmark::kMillisecond);

}  // namespace
