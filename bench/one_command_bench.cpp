// One command on one statement, with 1, 1,000 and 5,000 statements beside it in the database: `esf export`,
// `esf withdraw` and `esf delete` of one statement against the floor sqlite3 sets for the same job (one
// process that writes the statement's stored parts to a file and marks it exported; that clears its
// approval; that deletes it), and `esf list` against sqlite3 reading the same columns. The table gives
// medians of the processor time, the ratio of each run to the floor's run just before it, the ratio to the
// same command with one statement, and the peak resident size. The first line is a command's start: `esf
// list` of an empty database against sqlite3's `SELECT` of its statements.
//
//   bench_one_command_bench [--runs N] [--keep] [LABEL...]   (labels: list, export, withdraw, delete)
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_against_floor.h"
#include "bench_process.h"
#include "bench_runs.h"

namespace {

namespace fs = std::filesystem;
using namespace bench;

const std::string kEsf = EsfBinary();

bool Sql(sqlite3* db, const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
  std::fprintf(stderr, "bench: %s: %s\n", sql.substr(0, 120).c_str(), message ? message : "");
  sqlite3_free(message);
  return false;
}

// Copies statement 1 of the database, with its parts and their stored XML, until it holds `count`
// statements (each copy a name of its own), in one transaction.
bool Multiply(const std::string& file, int count) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK && Sql(db, "BEGIN") &&
            Sql(db, "CREATE TEMP TABLE h AS SELECT * FROM es_SprawozdanieFinNaglowek WHERE sfn_Id = 1") &&
            Sql(db, "CREATE TEMP TABLE e AS SELECT * FROM es_SprawozdanieFinElement WHERE sfe_IdNaglowka = 1");
  for (int k = 2; ok && k <= count; ++k) {
    ok = Sql(db, "UPDATE h SET sfn_Id = NULL, sfn_Nazwa = 'kopia-" + std::to_string(k) + "'") &&
         Sql(db, "INSERT INTO es_SprawozdanieFinNaglowek SELECT * FROM h");
    const std::string header = std::to_string(sqlite3_last_insert_rowid(db));
    sqlite3_stmt* parts = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "SELECT sfe_Id FROM e", -1, &parts, nullptr) == SQLITE_OK;
    std::vector<std::string> elements;
    while (ok && sqlite3_step(parts) == SQLITE_ROW) elements.push_back(std::to_string(sqlite3_column_int(parts, 0)));
    sqlite3_finalize(parts);
    for (const std::string& element : elements) {
      ok = ok &&
           Sql(db,
               "INSERT INTO es_SprawozdanieFinElement (sfe_IdNaglowka, sfe_IdWersja, sfe_Rodzaj, sfe_Zatwierdzony, "
               "sfe_IdSprawozdania) SELECT " +
                   header + ", sfe_IdWersja, sfe_Rodzaj, sfe_Zatwierdzony, sfe_IdSprawozdania FROM e WHERE sfe_Id = " +
                   element) &&
           Sql(db, "INSERT INTO es_SprawozdanieFinElementXml SELECT " + std::to_string(sqlite3_last_insert_rowid(db)) +
                       ", sfex_Numer, sfex_Dane FROM es_SprawozdanieFinElementXml WHERE sfex_IdElementu = " + element);
    }
  }
  ok = ok && Sql(db, "COMMIT");
  sqlite3_close(db);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const auto [runs, keep] = ParseRunOptions(argc, argv, 5);
  const std::vector<std::string> chosen = ChosenLabels(argc, argv);
  const fs::path dir = MakeWorkFolder("one_command_bench");
  const std::string registry = (dir / "registry").string(), empty = (dir / "empty.db").string(),
                    db = (dir / "run.db").string(), out = (dir / "out.txt").string(), err = (dir / "err.txt").string();
  const auto esf = [&](const std::string& database, const std::vector<std::string>& rest) {
    return EsfCommand(kEsf, registry, database, rest);
  };
  const auto sqlite = [&](const std::string& sql) { return std::vector<std::string>{"sqlite3", db, sql}; };
  // One statement, not approved (for the delete) and approved (for the export and the withdrawal).
  const std::string open = (dir / "open-1.db").string(), approved = (dir / "approved-1.db").string();
  if (Spawn({kEsf, "--registry", registry, "register"}, out, err).status != 0 ||
      Spawn(esf(empty, {"init"}), out, err).status != 0 || Spawn(esf(open, {"init"}), out, err).status != 0 ||
      Spawn(esf(open, {"import", ESF_SOURCE_DIR "/examples/jednostka-inna-1-2.xml"}), out, err).status != 0) {
    std::fprintf(stderr, "esf does not register, init or import: %s", Slurp(err).c_str());
    return 1;
  }
  CopyDatabase(open, approved);
  if (Spawn(esf(approved, {"approve", "1", "--date", "2021-03-31", "--answer", "yes"}), out, err).status != 0) {
    std::fprintf(stderr, "esf does not approve: %s", Slurp(err).c_str());
    return 1;
  }

  std::printf("%-8s %6s | %8s %8s %6s %7s | %7s\n", "command", "stmts", "esf ms", "floor ms", "x", "x at 1", "MiB");
  // A command's start: the list of an empty database.
  {
    const Measure start = Repeat(
        runs, dir, esf(db, {"list"}), sqlite("SELECT sfn_Id, sfn_Nazwa FROM es_SprawozdanieFinNaglowek"),
        [&] { CopyDatabase(empty, db); }, "id\tname");
    std::printf("%-8s %6d | %8.1f %8.1f %6.2f %7s | %7.1f%s\n", "start", 0, start.cpuMs, start.floorMs, start.ratio,
                "-", start.peakMiB, start.ok ? "" : "  (a run failed)");
  }
  const std::string target = (dir / "eksport.xml").string();
  const struct {
    const char* label;
    bool approvedBase;
    std::vector<std::string> command;
    std::string floor;
    std::string done;
  } commands[] = {
      {"list",
       false,
       {"list"},
       "SELECT sfn_Id, sfn_Nazwa, sfn_Typ, sfn_OkresOd FROM es_SprawozdanieFinNaglowek",
       "id\tname"},
      {"export",
       true,
       {"export", "1", target},
       "UPDATE es_SprawozdanieFinNaglowek SET sfn_Wyeksportowany = 1 WHERE sfn_Id = 1; SELECT writefile('" + target +
           "', group_concat(sfex_Dane, '')) FROM (SELECT sfex_Dane FROM es_SprawozdanieFinElementXml JOIN "
           "es_SprawozdanieFinElement ON sfe_Id = sfex_IdElementu WHERE sfe_IdNaglowka = 1 ORDER BY sfe_Rodzaj, "
           "sfex_Numer)",
       "export: done"},
      {"withdraw",
       true,
       {"withdraw", "1"},
       "UPDATE es_SprawozdanieFinNaglowek SET sfn_Zatwierdzony = 0 WHERE sfn_Id = 1",
       "withdraw: done"},
      {"delete",
       false,
       {"delete", "1", "--answer", "yes", "--answer", "yes"},
       "BEGIN; DELETE FROM es_SprawozdanieFinElement WHERE sfe_IdNaglowka = 1; DELETE FROM "
       "es_SprawozdanieFinNaglowek WHERE sfn_Id = 1; COMMIT",
       "delete: done"},
  };
  const int counts[] = {1, 1000, 5000};
  for (int count : counts) {
    const std::string base[2] = {(dir / ("open-" + std::to_string(count) + ".db")).string(),
                                 (dir / ("approved-" + std::to_string(count) + ".db")).string()};
    if (count > 1) {
      CopyDatabase(open, base[0]);
      CopyDatabase(approved, base[1]);
      if (!Multiply(base[0], count) || !Multiply(base[1], count)) return 1;
    }
  }
  for (const auto& c : commands) {
    if (!IsChosen(chosen, c.label)) continue;
    double atOne = 0;
    for (int count : counts) {
      const std::string base =
          (dir / ((c.approvedBase ? "approved-" : "open-") + std::to_string(count) + ".db")).string();
      const Measure m = Repeat(
          runs, dir, esf(db, c.command), sqlite(c.floor),
          [&] {
            CopyDatabase(base, db);
            fs::remove(target);
          },
          c.done);
      if (count == 1) atOne = m.cpuMs;
      std::printf("%-8s %6d | %8.1f %8.1f %6.2f %7.2f | %7.1f%s\n", c.label, count, m.cpuMs, m.floorMs, m.ratio,
                  atOne > 0 ? m.cpuMs / atOne : 0.0, m.peakMiB, m.ok ? "" : "  (a run failed)");
      std::fflush(stdout);
    }
  }
  EndWorkFolder(dir, keep);
  return 0;
}
