// Whole processes on filings of real sizes and shapes: `esf import`, `esf approve` and `esf export` against
// xmllint validating the same file against the same schemas (xmllint --noout --schema, offline through the
// schemas' catalog). Each command runs in a fresh copy of a prepared database; the table gives medians of
// the processor time, the largest peak resident size, and the ratios to xmllint. The shapes: a filing of
// about a thousand positions with many long texts (as large public filings are), a small synthetic one
// with one attachment, statements of many notes each with a small attachment, of many user rows, and of
// one huge attachment, at 16 and 64 MiB.
//
//   bench_filing_bench [--runs N] [--keep] [LABEL...]   (--keep leaves the files in the work folder; labels
//                                                        choose the filings to run)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_process.h"
#include "bench_runs.h"
#include "bench_statement.h"

namespace {

namespace fs = std::filesystem;
using namespace bench;

const std::string kEsf = EsfBinary();

// Every command reads the schemas through their catalog.
bench::Run Exec(const std::vector<std::string>& args, const std::string& out, const std::string& err) {
  return Spawn(args, out, err, {"XML_CATALOG_FILES=" + kCatalog});
}

struct Filing {
  std::string label;
  std::string file;
};

// The element of that name in text: [begin, end) of its first occurrence from `from`.
std::pair<size_t, size_t> Element(const std::string& text, const std::string& name, size_t from = 0) {
  const size_t begin = text.find("<" + name + ">", from);
  const std::string close = "</" + name + ">";
  const size_t end = begin == std::string::npos ? std::string::npos : text.find(close, begin);
  if (end == std::string::npos) return {std::string::npos, std::string::npos};
  return {begin, end + close.size()};
}

// How the statement of a shape grows to its size in the file: one attachment's content swapped for one of
// `mib`, or the first `element` (after `after`, when given) repeated until the file has `mib`.
struct Growth {
  size_t mib = 0;
  std::string element;
  std::string after;
};

// A statement of the shape, grown (the build path keeps texts in memory several times over, the file is
// what counts here).
Filing Write(const fs::path& dir, const std::string& label, const Shape& shape, const Growth& growth) {
  Statement s(shape, (dir / label).string());
  const fs::path file = dir / (label + ".xml");
  if (!growth.mib) {
    fs::copy_file(s.file, file, fs::copy_options::overwrite_existing);
    return {label, file.string()};
  }
  const std::string text = Slurp(s.file);
  const auto [begin, end] = growth.element.empty()
                                ? Element(text, "dtsf:Zawartosc")
                                : Element(text, growth.element, growth.after.empty() ? 0 : text.find(growth.after));
  if (begin == std::string::npos) {
    std::fprintf(stderr, "the element to grow %s by is not in its file\n", label.c_str());
    std::exit(1);
  }
  std::ofstream out(file, std::ios::binary);
  const size_t target = growth.mib << 20;
  if (growth.element.empty()) {
    const size_t at = begin + std::strlen("<dtsf:Zawartosc>"), close = end - std::strlen("</dtsf:Zawartosc>");
    out.write(text.data(), std::streamsize(at));
    const std::string big = _com_util::ToUtf8(AttachmentText(target));
    out.write(big.data(), std::streamsize(big.size()));
    out.write(text.data() + close, std::streamsize(text.size() - close));
    return {label, file.string()};
  }
  out.write(text.data(), std::streamsize(end));
  const std::string_view copy(text.data() + begin, end - begin);
  for (size_t size = text.size(); size + copy.size() <= target; size += copy.size())
    out.write(copy.data(), std::streamsize(copy.size()));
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
    const Run ref = reference.empty() ? Run() : Exec(reference, (dir / "ref.txt").string(), (dir / "ref.err").string());
    prepare();
    const Run r = Exec(args, (dir / "out.txt").string(), (dir / "err.txt").string());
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
  const std::vector<std::string> chosen = ChosenLabels(argc, argv);
  const fs::path dir = MakeWorkFolder("filing_bench");
  const std::string registry = (dir / "registry").string(), empty = (dir / "empty.db").string(),
                    db = (dir / "run.db").string(), out = (dir / "out.txt").string(), err = (dir / "err.txt").string();
  const auto esf = [&](const std::string& database, const std::vector<std::string>& rest) {
    return EsfCommand(kEsf, registry, database, rest);
  };
  if (Exec({kEsf, "--registry", registry, "register"}, out, err).status != 0 ||
      Exec(esf(empty, {"init"}), out, err).status != 0) {
    std::fprintf(stderr, "esf does not register or init: %s", Slurp(err).c_str());
    return 1;
  }

  // A note of the additional information with its small attachment, and a user row of the tax note.
  const Shape notes{.userRowsPerPlace = 0, .listItems = 1, .attachments = 1, .attachmentBytes = 3 * 1024};
  const Shape rows{.userRowsPerPlace = 1, .listItems = 1, .attachments = 0};
  const auto note = [](size_t mib) { return Growth{mib, "tns:DodatkoweInformacjeIObjasnienia", ""}; };
  const auto row = [](size_t mib) {
    return Growth{mib, "dtsf:PozycjaUzytkownika", "<tns:InformacjaDodatkowaDotyczacaPodatkuDochodowego>"};
  };
  const auto attachment = [](size_t mib) { return Growth{mib, "", ""}; };
  const struct {
    const char* label;
    Shape shape;
    Growth growth;
  } shapes[] = {
      {"large-filing",
       {.userRowsPerPlace = 1, .listItems = 40, .attachments = 0, .longTextChars = 3000},
       attachment(0)},
      {"public-1mb",
       {.userRowsPerPlace = 1, .listItems = 8, .attachments = 1, .attachmentBytes = 400 * 1024},
       attachment(0)},
      {"notes-16mib", notes, note(16)},
      {"notes-64mib", notes, note(64)},
      {"user-rows-16mib", rows, row(16)},
      {"user-rows-64mib", rows, row(64)},
      {"attachment-16mib",
       {.userRowsPerPlace = 0, .listItems = 1, .attachments = 1, .attachmentBytes = 1024},
       attachment(16)},
      {"attachment-64mib",
       {.userRowsPerPlace = 0, .listItems = 1, .attachments = 1, .attachmentBytes = 1024},
       attachment(64)},
  };
  std::vector<Filing> filings;
  for (const auto& shape : shapes)
    if (IsChosen(chosen, shape.label)) filings.push_back(Write(dir, shape.label, shape.shape, shape.growth));

  // Times are medians of the processor time in ms; ratios are medians of each run's processor time (wall
  // time in brackets) over that of the xmllint run just before it; peaks in MiB, then over xmllint's.
  std::printf("%-16s %6s | %7s | %6s %11s | %6s %11s | %6s %11s | %6s %6s %5s %5s %5s\n", "file", "MiB", "xmllint",
              "import", "x (wall)", "approve", "x (wall)", "export", "x (wall)", "xl MiB", "import", "x", "appr.",
              "exp.");
  struct Row {
    std::string label;
    Measure import, approve, exported;
  };
  std::vector<Row> results;
  for (const Filing& f : filings) {
    const double size = double(fs::file_size(f.file)) / (1 << 20);
    const std::vector<std::string> xmllint{"xmllint", "--nonet", "--huge", "--noout", "--schema", kMainSchema, f.file};
    const Measure lint = Repeat(runs, dir, xmllint, [] {});
    const auto fresh = [&] { CopyDatabase(empty, db); };
    const Measure import = Repeat(runs, dir, esf(db, {"import", f.file}), fresh, xmllint);
    // The statement to approve: imported once, then approved in a fresh copy each run; the approved one
    // exported likewise.
    const std::string imported = (dir / (f.label + ".db")).string(), approved = (dir / (f.label + "-ok.db")).string();
    fresh();
    Exec(esf(db, {"import", f.file}), out, err);
    CopyDatabase(db, imported);
    Exec(esf(db, {"list"}), out, err);  // its one statement's row follows the heading
    std::string id = Slurp(out);
    id = id.substr(id.find('\n') + 1);
    id.erase(id.find('\t'));
    const std::vector<std::string> approve{"approve", id, "--date", "2021-03-31", "--answer", "yes"};
    const Measure approval = Repeat(
        runs, dir, esf(db, approve), [&] { CopyDatabase(imported, db); }, xmllint);
    Exec(esf(db, approve), out, err);
    CopyDatabase(db, approved);
    const std::string target = (dir / "exported.xml").string();
    const Measure exported = Repeat(
        runs, dir, esf(db, {"export", id, target}),
        [&] {
          CopyDatabase(approved, db);
          fs::remove(target);
        },
        xmllint);
    results.push_back({f.label, import, approval, exported});
    std::printf(
        "%-16s %6.2f | %7.0f | %6.0f %5.2f (%4.2f) | %6.0f %5.2f (%4.2f) | %6.0f %5.2f (%4.2f) | %6.0f %6.0f %5.2f "
        "%5.2f %5.2f%s\n",
        f.label.c_str(), size, lint.cpuMs, import.cpuMs, import.cpuRatio, import.wallRatio, approval.cpuMs,
        approval.cpuRatio, approval.wallRatio, exported.cpuMs, exported.cpuRatio, exported.wallRatio, lint.peakMiB,
        import.peakMiB, import.peakMiB / lint.peakMiB, approval.peakMiB / lint.peakMiB, exported.peakMiB / lint.peakMiB,
        lint.ok && import.ok && approval.ok && exported.ok ? "" : "  (a run failed)");
    std::fflush(stdout);
  }
  // Growth: the processor time at 64 MiB over that at 16 MiB, for each shape measured at both.
  for (const Row& big : results) {
    if (!big.label.ends_with("-64mib")) continue;
    const std::string small = big.label.substr(0, big.label.size() - 6) + "-16mib";
    for (const Row& r : results)
      if (r.label == small)
        std::printf("%s 64 / 16 MiB: import %.2f, approve %.2f, export %.2f\n",
                    small.substr(0, small.size() - 6).c_str(), big.import.cpuMs / r.import.cpuMs,
                    big.approve.cpuMs / r.approve.cpuMs, big.exported.cpuMs / r.exported.cpuMs);
  }
  EndWorkFolder(dir, keep);
  return 0;
}
