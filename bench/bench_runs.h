// What the benchmark programs with their own main share: the command line `[--runs N] [--keep] [LABEL...]`,
// the work folder and the median of the runs' times.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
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

// The words of the command line that are neither options nor the value of one (--runs, --mib): the labels
// chosen.
inline std::vector<std::string> ChosenLabels(int argc, char** argv) {
  std::vector<std::string> chosen;
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] != '-' && (i == 1 || (std::strcmp(argv[i - 1], "--runs") != 0 && std::strcmp(argv[i - 1], "--mib"))))
      chosen.push_back(argv[i]);
  return chosen;
}

// No label chosen chooses them all.
inline bool IsChosen(const std::vector<std::string>& chosen, std::string_view label) {
  return chosen.empty() || std::find(chosen.begin(), chosen.end(), label) != chosen.end();
}

// The run's own folder for its files: <temp>/<name>_<pid>.
inline std::filesystem::path MakeWorkFolder(const std::string& name) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

// Says where the files are when they are kept, removes them otherwise.
inline void EndWorkFolder(const std::filesystem::path& dir, bool keep) {
  if (keep)
    std::printf("the files: %s\n", dir.c_str());
  else
    std::filesystem::remove_all(dir);
}

// An esf command line on the benchmark's own registry and the given database.
inline std::vector<std::string> EsfCommand(const std::string& esf, const std::string& registry,
                                           const std::string& database, const std::vector<std::string>& rest) {
  std::vector<std::string> args{esf, "--registry", registry, "--db", database};
  args.insert(args.end(), rest.begin(), rest.end());
  return args;
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace bench
