// Fields over a chart of accounts of an office's size, as whole processes: `esf object new` of a definable
// object whose one field is a lookup typed into (kind 12), over 10,000 and 1,000,000 accounts, against
// sqlite3's query of the accounts that begin with the same text on the same index; of one whose one
// field is a pick list (kind 4) of 150,000 accounts, against sqlite3 reading those rows; and, over the
// 1,000,000 accounts, a pick list showing each account's number and name (14 characters and more, more
// than a person's query may hand over in all): an object stored with the last account opened, shown and
// saved, against sqlite3 reading the rows the list shows first and the stored one, and the last account
// picked by its text, against sqlite3 finding it so. The chart is written straight into the books. Times are
// medians of processor time; ratios are medians of each run's time over that of the sqlite3 run just before
// it; the peaks are the processes' resident sizes. The lines "ratio ..." sum it up: the lookup at the largest
// size over the smallest, the pick list over its floor, and the peaks of the pick list over the large chart.
//
//   bench_lookup_bench [--runs N] [--keep] [--accounts SMALL,LARGE,PICK]
//       (the defaults 10000,1000000,150000; --keep leaves the files in the work folder)
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_against_floor.h"
#include "bench_process.h"
#include "bench_runs.h"

namespace {

namespace fs = std::filesystem;
using namespace bench;

const std::string kEsf = EsfBinary();

// Accounts 000001 to count, written in one statement.
bool AddChart(const std::string& file, long count) {
  sqlite3* db = nullptr;
  const std::string sql = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " +
                          std::to_string(count) +
                          ") INSERT INTO ks_Konto (ks_Numer, ks_Nazwa) SELECT printf('%06d', x), 'Konto ' || x FROM c";
  char* message = nullptr;
  const bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
                  sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
  if (!ok) std::fprintf(stderr, "bench: the chart of %ld accounts: %s\n", count, message ? message : "cannot open");
  sqlite3_free(message);
  sqlite3_close(db);
  return ok;
}

std::vector<long> ParseSizes(int argc, char** argv) {
  std::vector<long> sizes{10000, 1000000, 150000};
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--accounts") != 0) continue;
    std::vector<long> given;
    for (const char* p = argv[i + 1]; *p;) {
      char* end = nullptr;
      given.push_back(std::strtol(p, &end, 10));
      p = *end == ',' ? end + 1 : end;
      if (end == p && *p) break;
    }
    if (given.size() == 3) sizes = given;
  }
  return sizes;
}

}  // namespace

int main(int argc, char** argv) {
  const RunOptions options = ParseRunOptions(argc, argv, 3);
  const std::vector<long> sizes = ParseSizes(argc, argv);
  const fs::path dir = MakeWorkFolder("lookup_bench");
  const std::string registry = (dir / "registry").string(), out = (dir / "out.txt").string(),
                    err = (dir / "err.txt").string(), books = (dir / "pola.csv").string();
  std::ofstream(books) << "object;WPIS;Wpis konta\n"
                          "tab;Dane\n"
                          "field;Konto;12;Konto:;foo_Konto;SELECT ks_Id, ks_Numer FROM ks_Konto WHERE {filtr}\n"
                          "object;WYBOR;Wybór konta\n"
                          "tab;Dane\n"
                          "field;Konto;4;Konto:;foo_Wybor;SELECT ks_Id, ks_Numer FROM ks_Konto WHERE {filtr}\n"
                          "object;NUMERY;Konto z nazwą\n"
                          "tab;Dane\n"
                          "field;Tytul;0;Tytuł:;foo_Tekst\n"
                          "field;Konto;4;Konto:;foo_Wybor;SELECT ks_Id, ks_Numer || ' ' || ks_Nazwa FROM ks_Konto "
                          "WHERE {filtr}\n";
  if (Spawn({kEsf, "--registry", registry, "register"}, out, err).status != 0) {
    std::fprintf(stderr, "esf does not register: %s", Slurp(err).c_str());
    return 1;
  }
  // A database of its own for each size, with the definitions and the chart.
  const auto database = [&](long accounts) {
    const std::string db = (dir / ("konta-" + std::to_string(accounts) + ".db")).string();
    if (fs::exists(db)) return db;
    if (Spawn(EsfCommand(kEsf, registry, db, {"init"}), out, err).status != 0 ||
        Spawn(EsfCommand(kEsf, registry, db, {"ledger", books}), out, err).status != 0 || !AddChart(db, accounts)) {
      std::fprintf(stderr, "bench: no books of %ld accounts: %s", accounts, Slurp(err).c_str());
      return std::string();
    }
    return db;
  };

  bool ok = true;
  std::printf("%-7s %8s | %8s %8s %6s | %7s %9s\n", "field", "accounts", "esf ms", "floor ms", "x", "MiB", "floor MiB");
  const auto row = [&](const char* field, long accounts, const Measure& m) {
    std::printf("%-7s %8ld | %8.1f %8.1f %6.2f | %7.1f %9.1f%s\n", field, accounts, m.cpuMs, m.floorMs, m.ratio,
                m.peakMiB, m.floorPeakMiB, m.ok ? "" : "  (a run failed)");
    ok = ok && m.ok;
  };
  // The lookup: the accounts beginning "0001", the field's first offered chosen.
  Measure lookups[2];
  for (int i = 0; i < 2; ++i) {
    const std::string db = database(sizes[size_t(i)]);
    if (db.empty()) return 1;
    lookups[i] = Repeat(
        options.runs, dir,
        EsfCommand(kEsf, registry, db,
                   {"object", "new", "WPIS", "--dialog", "31021:set=1000/1387=0001,select=1000/32337=0,ok"}),
        {"sqlite3", db,
         "SELECT ks_Id, ks_Numer FROM ks_Konto WHERE ks_Numer COLLATE NOCASE >= '0001' AND ks_Numer COLLATE NOCASE < "
         "'0001' || char(1114111) ORDER BY ks_Numer COLLATE NOCASE LIMIT 20"},
        [] {}, "stored as object");
    row("lookup", sizes[size_t(i)], lookups[i]);
  }
  // The pick list: every account offered, the last chosen.
  const std::string db = database(sizes[2]);
  if (db.empty()) return 1;
  char last[16];
  std::snprintf(last, sizeof last, "%06ld", sizes[2]);
  const Measure pick = Repeat(
      options.runs, dir,
      EsfCommand(kEsf, registry, db,
                 {"object", "new", "WYBOR", "--dialog", std::string("31021:pick=1000/1387=") + last + ",ok"}),
      {"sqlite3", db, "SELECT ks_Id, ks_Numer FROM ks_Konto WHERE 1 = 1"}, [] {}, "stored as object");
  row("pick", sizes[2], pick);

  // The pick list of numbers and names over the large chart: object 1 holds its last account.
  const std::string large = database(sizes[1]);
  if (large.empty()) return 1;
  char lastShown[48];
  std::snprintf(lastShown, sizeof lastShown, "%06ld Konto %ld", sizes[1], sizes[1]);
  const std::string shownSql = "SELECT ks_Id, ks_Numer || ' ' || ks_Nazwa FROM ks_Konto";
  const auto write = [&](const std::string& sql) {
    sqlite3* db = nullptr;
    const bool done = sqlite3_open(large.c_str(), &db) == SQLITE_OK &&
                      sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return done;
  };
  if (!write("DELETE FROM fo_Obiekt; INSERT INTO fo_Obiekt (foo_Id, foo_IdDefinicji, foo_Wybor) SELECT 1, fod_Id, "
             "(SELECT MAX(ks_Id) FROM ks_Konto) FROM fo_Definicja WHERE fod_Kod = 'NUMERY'")) {
    std::fprintf(stderr, "bench: no object over %ld accounts\n", sizes[1]);
    return 1;
  }
  const Measure stored = Repeat(
      options.runs, dir,
      EsfCommand(kEsf, registry, large, {"object", "edit", "1", "--dialog", "31021:set=1000/1387=po,ok"}),
      {"sqlite3", large,
       shownSql + " LIMIT 1001; " + shownSql + " WHERE ks_Id = (SELECT foo_Wybor FROM fo_Obiekt WHERE foo_Id = 1)"},
      [&] { ok = write("UPDATE fo_Obiekt SET foo_Tekst = 'przed' WHERE foo_Id = 1") && ok; }, "object edit: done");
  row("stored", sizes[1], stored);
  const Measure picked = Repeat(
      options.runs, dir,
      EsfCommand(kEsf, registry, large,
                 {"object", "new", "NUMERY", "--dialog", std::string("31021:pick=1001/1387=") + lastShown + ",ok"}),
      {"sqlite3", large, shownSql + " WHERE ks_Numer || ' ' || ks_Nazwa = '" + lastShown + "'"}, [] {},
      "stored as object");
  row("picked", sizes[1], picked);

  std::printf("ratio lookup %ld over %ld accounts x %.2f, peak %.1f MiB\n", sizes[1], sizes[0],
              lookups[0].cpuMs > 0 ? lookups[1].cpuMs / lookups[0].cpuMs : 0.0, lookups[1].peakMiB);
  std::printf("ratio pick list of %ld accounts over sqlite3 reading them x %.2f, peak %.1f MiB\n", sizes[2], pick.ratio,
              pick.peakMiB);
  std::printf(
      "ratio pick list of numbers and names over %ld accounts: stored one shown and saved x %.2f, peak %.1f "
      "MiB; last one picked by its text x %.2f, peak %.1f MiB\n",
      sizes[1], stored.ratio, stored.peakMiB, picked.ratio, picked.peakMiB);
  EndWorkFolder(dir, options.keep);
  return ok ? 0 : 1;
}
