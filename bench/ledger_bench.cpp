// A Jednostka inna balance sheet computed from a ledger of 100,000 postings: the host's statement source
// (every position of the tree, the current year and the year before) against the same sums taken by one
// SQL aggregate query on the ledger (straight on sqlite3) and a small step that adds the per-account
// rows up by position. Both must give the same amounts; the table gives medians and the ratio.
//
//   bench_ledger_bench [--runs N] [--keep]     (--keep leaves the database in the work folder)
#include <sqlite3.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench_ledger.h"
#include "bench_runs.h"
#include "host/data/host_database.h"
#include "host/data/sql_util.h"
#include "host/ledger/formula.h"
#include "host/ledger/ledger_books.h"
#include "host/ledger/ledger_csv.h"

namespace {

namespace fs = std::filesystem;
using bench::Book;
using bench::Figure;
using bench::Term;
using esf::host::ledger::Grosze;

constexpr int kPostings = 100000;

// ---- the reference: one aggregate query, then the rows added up by position ------------------------
// Each side grouped on its own before the sides are added up (grouping all the rows of the union at once
// takes nearly twice as long). The planner reads the postings through the year's index; as the two years
// are the whole table here, a plain scan of it (scan) is faster still.
std::string AggregateQuery(bool scan) {
  const std::string postings = scan ? " FROM ks_Zapis NOT INDEXED" : " FROM ks_Zapis";
  return "SELECT k.ks_Numer, t.yr, SUM(t.ow), SUM(t.oc), SUM(t.d), SUM(t.c) FROM ("
         " SELECT bo_IdKonta AS acc, bo_IdRoku AS yr, SUM(CAST(ROUND(bo_Wn * 100) AS INTEGER)) AS ow,"
         "  SUM(CAST(ROUND(bo_Ma * 100) AS INTEGER)) AS oc, 0 AS d, 0 AS c"
         "  FROM ks_BilansOtwarcia WHERE bo_IdRoku IN (?1, ?2) GROUP BY 1, 2"
         " UNION ALL SELECT zap_IdKontaWn, zap_IdRoku, 0, 0, SUM(CAST(ROUND(zap_Kwota * 100) AS INTEGER)), 0" +
         postings +
         " WHERE zap_IdRoku IN (?1, ?2) GROUP BY 1, 2"
         " UNION ALL SELECT zap_IdKontaMa, zap_IdRoku, 0, 0, 0, SUM(CAST(ROUND(zap_Kwota * 100) AS INTEGER))" +
         postings +
         " WHERE zap_IdRoku IN (?1, ?2) GROUP BY 1, 2"
         ") AS t JOIN ks_Konto AS k ON k.ks_Id = t.acc GROUP BY t.acc, t.yr";
}

// What one account adds to one position: the position's row, the figure and its sign.
struct Share {
  size_t row;
  int sign;
  Figure figure;
};

// W2 and W1 of every position, in grosze.
using Amounts = std::vector<std::pair<Grosze, Grosze>>;

class Reference {
 public:
  Reference(const Book& book, const std::string& path, LONG current, LONG previous)
      : rows_(book.positions.size()), current_(current), previous_(previous) {
    for (size_t row = 0; row < book.positions.size(); ++row)
      for (const Term& t : book.positions[row].terms)
        for (const std::string& prefix : t.prefixes)
          for (const std::string& a : book.accounts)
            if (a.compare(0, prefix.size() - 1, prefix, 0, prefix.size() - 1) == 0)
              shares_[a].push_back({row, t.sign, t.figure});
    sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  }
  ~Reference() { sqlite3_close(db_); }

  Amounts Compute(const std::string& sql) const {
    Amounts out(rows_);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr);
    sqlite3_bind_int(st, 1, current_);
    sqlite3_bind_int(st, 2, previous_);
    while (sqlite3_step(st) == SQLITE_ROW) {
      const auto found = shares_.find(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
      if (found == shares_.end()) continue;
      const bool current = sqlite3_column_int(st, 1) == current_;
      const Grosze closing = sqlite3_column_int64(st, 2) - sqlite3_column_int64(st, 3) + sqlite3_column_int64(st, 4) -
                             sqlite3_column_int64(st, 5);
      for (const Share& s : found->second) {
        const Grosze value = s.figure == Figure::kS     ? closing
                             : s.figure == Figure::kSWn ? std::max<Grosze>(closing, 0)
                                                        : std::max<Grosze>(-closing, 0);
        (current ? out[s.row].first : out[s.row].second) += s.sign * value;
      }
    }
    sqlite3_finalize(st);
    return out;
  }

 private:
  size_t rows_;
  LONG current_, previous_;
  std::map<std::string, std::vector<Share>> shares_;
  sqlite3* db_ = nullptr;
};

// ---- the host's statement source ----------------------------------------------------------------------
// What CoSprawozdanieZrodlo's Wylicz runs for the host's current year, on a connection of the host's.
Amounts HostAmounts(_Connection* connection, LONG definition, LONG year) {
  _RecordsetPtr rs;
  const HRESULT hr = esf::host::ledger::ComputeStatement(connection, definition, year, &rs);
  if (FAILED(hr)) {
    std::fprintf(stderr, "the statement source failed: 0x%08x\n", unsigned(hr));
    std::exit(1);
  }
  Amounts out;
  for (; !rs->GetadoEOF(); rs->MoveNext()) {
    const _variant_t w2 = rs->GetCollect(L"W2"), w1 = rs->GetCollect(L"W1");
    out.push_back({w2.vt == VT_CY ? w2.cyVal.int64 / 100 : 0, w1.vt == VT_CY ? w1.cyVal.int64 / 100 : 0});
  }
  return out;
}

struct Measure {
  double ms = 0, cpuMs = 0;  // medians
};

double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

Measure Repeat(int runs, const std::function<void()>& run) {
  run();  // warms the caches
  std::vector<double> wall, cpu;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = CpuMs();
    run();
    cpu.push_back(CpuMs() - cpuStart);
    wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return {bench::Median(wall), bench::Median(cpu)};
}

}  // namespace

int main(int argc, char** argv) {
  const auto [runs, keep] = bench::ParseRunOptions(argc, argv, 9);
  const fs::path dir = bench::MakeWorkFolder("ledger_bench");
  const std::string path = (dir / "host.db").string();
  std::wstring message;
  _ConnectionPtr connection;
  if (FAILED(esf::host::CreateHostDatabase(fs::path(path).wstring(), &message)) ||
      FAILED(esf::host::OpenHostConnection(fs::path(path).wstring(), &connection, &message))) {
    std::fprintf(stderr, "no database: %s\n", _com_util::ToUtf8(message).c_str());
    return 1;
  }

  const Book book = bench::ChartBuilder().Build();
  esf::host::ledger::LedgerLoadCounts counts;
  std::vector<std::string> errors;
  const auto loadStart = std::chrono::steady_clock::now();
  if (!esf::host::ledger::LoadLedgerCsv(connection, bench::LedgerCsv(book, kPostings), &counts, &errors)) {
    std::fprintf(stderr, "the ledger does not load: %s\n", errors.empty() ? "" : errors.front().c_str());
    return 1;
  }
  const double loadMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - loadStart).count();
  const auto id = [&](const wchar_t* sql) { return esf::host::VariantToLong(esf::host::QueryValue(connection, sql)); };
  const LONG current = id(L"SELECT robr_Id FROM pd_RokObrotowy WHERE robr_Nazwa = '2025'");
  const LONG previous = id(L"SELECT robr_Id FROM pd_RokObrotowy WHERE robr_Nazwa = '2024'");
  const LONG definition = id(L"SELECT sf_Id FROM sf_Sprawozdanie WHERE sf_Nazwa = 'Bilans'");
  std::printf("%d accounts, %d openings, %d postings, %d positions; loaded in %.0f ms\n", counts.accounts,
              counts.openings, counts.postings, counts.positions, loadMs);

  const Reference reference(book, path, current, previous);
  const std::string indexed = AggregateQuery(false), scan = AggregateQuery(true);
  const Amounts host = HostAmounts(connection, definition, current), sql = reference.Compute(indexed);
  if (host != sql || reference.Compute(scan) != sql) {
    for (size_t i = 0; i < std::min(host.size(), sql.size()); ++i)
      if (host[i] != sql[i])
        std::fprintf(stderr, "position %d: host %lld / %lld, query %lld / %lld\n", book.positions[i].id,
                     (long long)host[i].first, (long long)host[i].second, (long long)sql[i].first,
                     (long long)sql[i].second);
    std::fprintf(stderr, "the amounts differ (%zu and %zu rows)\n", host.size(), sql.size());
    return 1;
  }
  std::printf("both give the same %zu positions (Aktywa razem %lld.%02lld / %lld.%02lld)\n", host.size(),
              (long long)(host[0].first / 100), (long long)(host[0].first % 100), (long long)(host[0].second / 100),
              (long long)(host[0].second % 100));

  const Measure source = Repeat(runs, [&] { HostAmounts(connection, definition, current); });
  const Measure byIndex = Repeat(runs, [&] { reference.Compute(indexed); });
  const Measure byScan = Repeat(runs, [&] { reference.Compute(scan); });
  const Measure& query = byScan.cpuMs < byIndex.cpuMs ? byScan : byIndex;
  std::printf("medians of %d runs, ms wall / cpu\n", runs);
  std::printf("  one aggregate query (index)  %7.1f / %7.1f\n", byIndex.ms, byIndex.cpuMs);
  std::printf("  one aggregate query (scan)   %7.1f / %7.1f\n", byScan.ms, byScan.cpuMs);
  std::printf("  host statement source        %7.1f / %7.1f\n", source.ms, source.cpuMs);
  std::printf("ratio source / the faster query: %.2f cpu (%.2f wall)\n", source.cpuMs / query.cpuMs,
              source.ms / query.ms);
  connection = nullptr;
  if (keep)
    std::printf("the database: %s\n", path.c_str());
  else
    fs::remove_all(dir);
  return 0;
}
