// Whole processes loading a ledger: `esf ledger` of a CSV with 100,000 postings against sqlite3's .import
// of the same posting rows (taken from the loaded database) into the same table with the same indexes,
// both into a fresh copy of a new host database; then the peak resident size of `esf ledger` with
// 1,000,000 postings beside that of sqlite3. Times are medians of processor time (wall in brackets);
// ratios are medians of each run's time over that of the sqlite3 run just before it.
//
//   bench_ledger_load_bench [--runs N] [--keep]     (--keep leaves the files in the work folder)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_ledger.h"
#include "bench_process.h"
#include "bench_runs.h"

namespace {

namespace fs = std::filesystem;
using namespace bench;

const std::string kEsf = EsfBinary();

struct Measure {
  double cpuMs = 0, ms = 0, peakMiB = 0;
};

struct Pair {
  Measure esf, sqlite;
  double cpuRatio = 0, wallRatio = 0;
  bool ok = true;
};

// `esf ledger` of csv and sqlite3's import of rows, each in a fresh copy of empty, runs times.
Pair Compare(int runs, const fs::path& dir, const std::string& empty, const std::string& csv, const std::string& rows) {
  const std::string db = (dir / "run.db").string(), out = (dir / "out.txt").string(), err = (dir / "err.txt").string();
  const auto fresh = [&] {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(db + suffix);
    CopyDatabase(empty, db);
  };
  std::vector<double> esfCpu, esfWall, sqlCpu, sqlWall, cpuRatios, wallRatios;
  Pair p;
  for (int i = 0; i < runs; ++i) {
    fresh();
    const Run ref = Spawn({"sqlite3", db, ".import --csv " + rows + " ks_Zapis"}, out, err);
    if (ref.status != 0) {
      std::fprintf(stderr, "sqlite3 .import: exit %d: %s\n", ref.status, Slurp(err).substr(0, 400).c_str());
      p.ok = false;
    }
    fresh();
    const Run run = Spawn({kEsf, "--db", db, "ledger", csv}, out, err);
    if (run.status != 0) {
      std::fprintf(stderr, "esf ledger: exit %d: %s\n", run.status, Slurp(err).substr(0, 400).c_str());
      p.ok = false;
    }
    esfCpu.push_back(run.cpuMs);
    esfWall.push_back(run.ms);
    sqlCpu.push_back(ref.cpuMs);
    sqlWall.push_back(ref.ms);
    cpuRatios.push_back(run.cpuMs / std::max(ref.cpuMs, 1e-3));
    wallRatios.push_back(run.ms / std::max(ref.ms, 1e-3));
    p.esf.peakMiB = std::max(p.esf.peakMiB, run.peakMiB);
    p.sqlite.peakMiB = std::max(p.sqlite.peakMiB, ref.peakMiB);
  }
  p.esf.cpuMs = Median(esfCpu);
  p.esf.ms = Median(esfWall);
  p.sqlite.cpuMs = Median(sqlCpu);
  p.sqlite.ms = Median(sqlWall);
  p.cpuRatio = Median(cpuRatios);
  p.wallRatio = Median(wallRatios);
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  const auto [runs, keep] = ParseRunOptions(argc, argv, 5);
  const fs::path dir = MakeWorkFolder("ledger_load_bench");
  const std::string empty = (dir / "empty.db").string(), out = (dir / "out.txt").string(),
                    err = (dir / "err.txt").string();
  if (Spawn({kEsf, "--db", empty, "init"}, out, err).status != 0) {
    std::fprintf(stderr, "esf does not init: %s", Slurp(err).c_str());
    return 1;
  }
  const Book book = ChartBuilder().Build();
  std::printf("%-18s | %17s | %17s | %12s | %8s %8s\n", "postings", "sqlite3 .import", "esf ledger", "x cpu (wall)",
              "sq. MiB", "esf MiB");
  for (const int postings : {100000, 1000000}) {
    const std::string label = std::to_string(postings);
    const std::string csv = (dir / (label + ".csv")).string(), rows = (dir / (label + "-rows.csv")).string(),
                      loaded = (dir / (label + ".db")).string();
    std::ofstream(csv, std::ios::binary) << LedgerCsv(book, postings);
    // The rows as the host stores them, read back by sqlite3 itself.
    CopyDatabase(empty, loaded);
    if (Spawn({kEsf, "--db", loaded, "ledger", csv}, out, err).status != 0 ||
        Spawn({"sqlite3", "-csv", loaded, "SELECT * FROM ks_Zapis"}, rows, err).status != 0) {
      std::fprintf(stderr, "the ledger of %d postings does not load: %s", postings, Slurp(err).c_str());
      return 1;
    }
    const Pair p = Compare(postings > 100000 ? std::max(1, runs / 3) : runs, dir, empty, csv, rows);
    std::printf("%-18s | %7.0f (%7.0f) | %7.0f (%7.0f) | %5.2f (%4.2f) | %8.1f %8.1f%s\n", label.c_str(),
                p.sqlite.cpuMs, p.sqlite.ms, p.esf.cpuMs, p.esf.ms, p.cpuRatio, p.wallRatio, p.sqlite.peakMiB,
                p.esf.peakMiB, p.ok ? "" : "  (a run failed)");
    std::fflush(stdout);
  }
  EndWorkFolder(dir, keep);
  return 0;
}
