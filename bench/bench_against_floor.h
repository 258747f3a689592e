// A command timed against its floor, run after run: what the benchmarks of one esf command share.
#pragma once

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_process.h"
#include "bench_runs.h"

namespace bench {

struct Measure {
  double cpuMs = 0, floorMs = 0, ratio = 0, peakMiB = 0, floorPeakMiB = 0;
  bool ok = true;
};

// Runs `args` that many times, each after `prepare` and after one run of `floor` (itself after `prepare`),
// so that each ratio compares runs taken together on a machine whose load drifts. A run is done when it
// exits 0 and its output holds `done`.
template <typename Prepare>
Measure Repeat(int runs, const std::filesystem::path& dir, const std::vector<std::string>& args,
               const std::vector<std::string>& floor, Prepare prepare, const std::string& done) {
  std::vector<double> cpu, floors, ratios;
  Measure m;
  const std::string out = (dir / "out.txt").string(), err = (dir / "err.txt").string();
  for (int i = 0; i < runs; ++i) {
    prepare();
    const Run f = Spawn(floor, (dir / "floor.txt").string(), (dir / "floor.err").string());
    prepare();
    const Run r = Spawn(args, out, err);
    if (r.status != 0 || f.status != 0 || Slurp(out).find(done) == std::string::npos) {
      std::string command;
      for (const std::string& a : args) command += (command.empty() ? "" : " ") + a;
      std::fprintf(stderr, "%s: exit %d (floor %d): %s%s\n", command.c_str(), r.status, f.status,
                   Slurp(err).substr(0, 400).c_str(), Slurp((dir / "floor.err").string()).substr(0, 400).c_str());
      m.ok = false;
    }
    cpu.push_back(r.cpuMs);
    floors.push_back(f.cpuMs);
    if (f.cpuMs > 0) ratios.push_back(r.cpuMs / f.cpuMs);
    m.peakMiB = std::max(m.peakMiB, r.peakMiB);
    m.floorPeakMiB = std::max(m.floorPeakMiB, f.peakMiB);
  }
  m.cpuMs = Median(cpu);
  m.floorMs = Median(floors);
  m.ratio = Median(ratios);
  return m;
}

}  // namespace bench
