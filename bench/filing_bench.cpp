// Whole processes on filings of real sizes: `esf import` and `esf approve` against xmllint validating
// the same file against the same schemas (xmllint --noout --schema, offline through the schemas'
// catalog). Each command runs in a fresh copy of a prepared database; the table gives medians of the
// wall time, the largest peak resident size, and the ratios to xmllint.
//
//   bench_filing_bench [--runs N] [--keep]     (--keep leaves the files in the work folder)
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_runs.h"
#include "bench_statement.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace bench;

const std::string kEsf = ESF_BIN_DIR "/esf";

struct Run {
  int status = -1;
  double ms = 0;
  double cpuMs = 0;  // user and system time, the measure that holds when the machine is busy
  double peakMiB = 0;
};

// Copies a database through SQLite: a plain copy of the file would leave out its log, and one taken
// over a stale log of the target would be read with that log.
void CopyDatabase(const std::string& from, const std::string& to) {
  sqlite3 *source = nullptr, *target = nullptr;
  bool ok = sqlite3_open_v2(from.c_str(), &source, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
            sqlite3_open_v2(to.c_str(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
  if (ok) {
    sqlite3_backup* copy = sqlite3_backup_init(target, "main", source, "main");
    ok = copy && sqlite3_backup_step(copy, -1) == SQLITE_DONE;
    ok = sqlite3_backup_finish(copy) == SQLITE_OK && ok;
  }
  if (!ok)
    std::fprintf(stderr, "filing_bench: cannot copy %s to %s: %s\n", from.c_str(), to.c_str(),
                 target ? sqlite3_errmsg(target) : "cannot open");
  sqlite3_close(source);
  sqlite3_close(target);
}

// Runs the command with stdout into `out` and stderr into `err`; times it from spawn to reaping. The peak
// comes through time(1): a child spawned from here would inherit this process's own peak.
Run Spawn(const std::vector<std::string>& args, const std::string& out, const std::string& err) {
  const std::string peakFile = out + ".peak";
  std::vector<std::string> timed{"/usr/bin/time", "-f", "%M", "-o", peakFile};
  timed.insert(timed.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (const std::string& a : timed) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env{"XML_CATALOG_FILES=" + kCatalog};
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "XML_CATALOG_FILES=", 18) != 0) env.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Run run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);  // time(1)'s own usage includes the command it waited for
    run.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    run.cpuMs =
        (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream peak(peakFile);
    double kib = 0;
    peak >> kib;
    run.peakMiB = kib / 1024;
  }
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

std::string Slurp(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Filing {
  std::string label;
  std::string file;
};

// A statement of the shape; with `attachmentMiB`, its first attachment's content is swapped in the file
// for one of that size (the build path keeps texts in memory several times over, the file is what counts here).
Filing Write(const fs::path& dir, const std::string& label, const Shape& shape, size_t attachmentMiB = 0) {
  Statement s(shape, (dir / label).string());
  const fs::path file = dir / (label + ".xml");
  if (!attachmentMiB) {
    fs::copy_file(s.file, file, fs::copy_options::overwrite_existing);
    return {label, file.string()};
  }
  std::string text = Slurp(s.file);
  const std::string open = "<dtsf:Zawartosc>";
  const size_t at = text.find(open) + open.size();
  const size_t end = text.find("</dtsf:Zawartosc>", at);
  if (at < open.size() || end == std::string::npos) {
    std::fprintf(stderr, "the attachment of %s is not in its file\n", label.c_str());
    std::exit(1);
  }
  std::ofstream out(file, std::ios::binary);
  out.write(text.data(), std::streamsize(at));
  const std::string big = _com_util::ToUtf8(AttachmentText(attachmentMiB << 20));
  out.write(big.data(), std::streamsize(big.size()));
  out.write(text.data() + end, std::streamsize(text.size() - end));
  return {label, file.string()};
}

struct Measure {
  double ms = 0;
  double cpuMs = 0;
  double peakMiB = 0;
  // Medians of each run's times over those of the reference run just before it: on a machine whose speed
  // drifts, a pair measured together compares better than two medians taken apart.
  double cpuRatio = 0;
  double wallRatio = 0;
  bool ok = true;
};

// Runs `args` that many times, each after `prepare` and, when given, after one run of `reference`.
template <typename Prepare>
Measure Repeat(int runs, const fs::path& dir, const std::vector<std::string>& args, Prepare prepare,
               const std::vector<std::string>& reference = {}) {
  std::vector<double> times, cpu, cpuRatios, wallRatios;
  Measure m;
  for (int i = 0; i < runs; ++i) {
    const Run ref =
        reference.empty() ? Run() : Spawn(reference, (dir / "ref.txt").string(), (dir / "ref.err").string());
    prepare();
    const Run r = Spawn(args, (dir / "out.txt").string(), (dir / "err.txt").string());
    if (!reference.empty() && ref.cpuMs > 0 && ref.ms > 0) {
      cpuRatios.push_back(r.cpuMs / ref.cpuMs);
      wallRatios.push_back(r.ms / ref.ms);
    }
    // The list's commands end well on "<command>: done"; one the statement list refused still exits 0.
    if (r.status != 0 ||
        (args[0] == kEsf && Slurp((dir / "out.txt").string()).find(args[5] + ": done") == std::string::npos)) {
      std::string command;
      for (const std::string& a : args) command += (command.empty() ? "" : " ") + a;
      std::fprintf(stderr, "%s: exit %d: %s\n", command.c_str(), r.status,
                   Slurp((dir / "err.txt").string()).substr(0, 400).c_str());
      m.ok = false;
    }
    times.push_back(r.ms);
    cpu.push_back(r.cpuMs);
    m.peakMiB = std::max(m.peakMiB, r.peakMiB);
  }
  m.ms = Median(times);
  m.cpuMs = Median(cpu);
  if (!cpuRatios.empty()) {
    m.cpuRatio = Median(cpuRatios);
    m.wallRatio = Median(wallRatios);
  }
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  const auto [runs, keep] = ParseRunOptions(argc, argv, 5);
  const fs::path dir = fs::temp_directory_path() / ("filing_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string registry = (dir / "registry").string(), empty = (dir / "empty.db").string(),
                    db = (dir / "run.db").string(), out = (dir / "out.txt").string(), err = (dir / "err.txt").string();
  const auto esf = [&](const std::string& database, std::vector<std::string> rest) {
    std::vector<std::string> args{kEsf, "--registry", registry, "--db", database};
    args.insert(args.end(), rest.begin(), rest.end());
    return args;
  };
  if (Spawn({kEsf, "--registry", registry, "register"}, out, err).status != 0 ||
      Spawn(esf(empty, {"init"}), out, err).status != 0) {
    std::fprintf(stderr, "esf does not register or init: %s", Slurp(err).c_str());
    return 1;
  }

  std::vector<Filing> filings;
  filings.push_back(Write(dir, "public-1mb",
                          {.userRowsPerPlace = 1, .listItems = 8, .attachments = 1, .attachmentBytes = 400 * 1024}));
  filings.push_back(Write(dir, "attachment-16mib",
                          {.userRowsPerPlace = 0, .listItems = 1, .attachments = 1, .attachmentBytes = 1024}, 16));
  filings.push_back(Write(dir, "attachment-64mib",
                          {.userRowsPerPlace = 0, .listItems = 1, .attachments = 1, .attachmentBytes = 1024}, 64));
  filings.push_back(Write(dir, "user-rows", {.userRowsPerPlace = 12, .listItems = 200, .attachments = 0}));

  // Times are medians in ms, wall / cpu; ratios are medians of each run's cpu time (wall time in brackets) over
  // that of the xmllint run just before it.
  std::printf("%-17s %6s | %11s | %11s %12s | %11s %12s | %6s %6s %5s %6s %5s\n", "file", "MiB", "xmllint", "import",
              "x cpu (wall)", "approve", "x cpu (wall)", "xl MiB", "import", "x", "appr.", "x");
  std::vector<Measure> imports, approves;
  for (const Filing& f : filings) {
    const double size = double(fs::file_size(f.file)) / (1 << 20);
    const std::vector<std::string> xmllint{"xmllint", "--nonet", "--huge", "--noout", "--schema", kMainSchema, f.file};
    const Measure lint = Repeat(runs, dir, xmllint, [] {});
    const auto fresh = [&] { CopyDatabase(empty, db); };
    const Measure import = Repeat(runs, dir, esf(db, {"import", f.file}), fresh, xmllint);
    // The statement to approve: imported once, then approved in a fresh copy each run.
    const std::string imported = (dir / (f.label + ".db")).string();
    fresh();
    Spawn(esf(db, {"import", f.file}), out, err);
    CopyDatabase(db, imported);
    Spawn(esf(db, {"list"}), out, err);  // its one statement's row follows the heading
    std::string id = Slurp(out);
    id = id.substr(id.find('\n') + 1);
    id.erase(id.find('\t'));
    const Measure approve = Repeat(
        runs, dir, esf(db, {"approve", id, "--date", "2021-03-31", "--answer", "yes"}),
        [&] { CopyDatabase(imported, db); }, xmllint);
    imports.push_back(import);
    approves.push_back(approve);
    std::printf(
        "%-17s %6.2f | %5.0f/%5.0f | %5.0f/%5.0f %5.2f (%4.2f) | %5.0f/%5.0f %5.2f (%4.2f) | %6.0f %6.0f %5.2f %6.0f "
        "%5.2f%s\n",
        f.label.c_str(), size, lint.ms, lint.cpuMs, import.ms, import.cpuMs, import.cpuRatio, import.wallRatio,
        approve.ms, approve.cpuMs, approve.cpuRatio, approve.wallRatio, lint.peakMiB, import.peakMiB,
        import.peakMiB / lint.peakMiB, approve.peakMiB, approve.peakMiB / lint.peakMiB,
        lint.ok && import.ok && approve.ok ? "" : "  (a run failed)");
    std::fflush(stdout);
  }
  std::printf("64 MiB / 16 MiB (cpu): import %.2f, approve %.2f (file sizes %.2f)\n",
              imports[2].cpuMs / imports[1].cpuMs, approves[2].cpuMs / approves[1].cpuMs,
              double(fs::file_size(filings[2].file)) / double(fs::file_size(filings[1].file)));
  if (!keep) fs::remove_all(dir);
  return 0;
}
