// What the benchmark programs with their own main share: the command line `[--runs N] [--keep]` and the
// median of the runs' times.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace bench {

struct RunOptions {
  int runs;
  bool keep = false;  // leave the work folder's files
};

inline RunOptions ParseRunOptions(int argc, char** argv, int runs) {
  RunOptions options{runs};
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
      options.runs = std::max(1, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--keep"))
      options.keep = true;
  }
  return options;
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace bench
