// What the benchmarks of whole processes share: spawning a command with its output into files, its processor
// time and peak resident size, and reading a file whole.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

struct Run {
  int status = -1;
  double ms = 0;
  double cpuMs = 0;  // user and system time, the measure that holds when the machine is busy
  double peakMiB = 0;
};

// Runs the command with stdout into `out` and stderr into `err`, with the variables of `env` (NAME=VALUE)
// set over this process's; times it from spawn to reaping. The peak comes through time(1): a child spawned
// from here would inherit this process's own peak.
inline Run Spawn(const std::vector<std::string>& args, const std::string& out, const std::string& err,
                 const std::vector<std::string>& env = {}) {
  const std::string peakFile = out + ".peak";
  std::vector<std::string> timed{"/usr/bin/time", "-f", "%M", "-o", peakFile};
  timed.insert(timed.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (const std::string& a : timed) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> vars(env);
  for (char** e = environ; *e; ++e) {
    bool replaced = false;
    for (const std::string& v : env) replaced = replaced || std::strncmp(*e, v.c_str(), v.find('=') + 1) == 0;
    if (!replaced) vars.emplace_back(*e);
  }
  std::vector<char*> envp;
  for (std::string& e : vars) envp.push_back(e.data());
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

// The esf to measure: this build's, or another build's named by ESF_BENCH_BIN (with that build's libraries
// first on LD_LIBRARY_PATH), for the figures before and after a change in one run.
inline std::string EsfBinary() {
  const char* other = std::getenv("ESF_BENCH_BIN");
  return other && *other ? other : ESF_BIN_DIR "/esf";
}

// Copies a database through SQLite: a plain copy of the file would leave out its log, and one taken over a
// stale log of the target would be read with that log.
inline void CopyDatabase(const std::string& from, const std::string& to) {
  sqlite3 *source = nullptr, *target = nullptr;
  bool ok = sqlite3_open_v2(from.c_str(), &source, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
            sqlite3_open_v2(to.c_str(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
  if (ok) {
    sqlite3_backup* copy = sqlite3_backup_init(target, "main", source, "main");
    ok = copy && sqlite3_backup_step(copy, -1) == SQLITE_DONE;
    ok = sqlite3_backup_finish(copy) == SQLITE_OK && ok;
  }
  if (!ok)
    std::fprintf(stderr, "bench: cannot copy %s to %s: %s\n", from.c_str(), to.c_str(),
                 target ? sqlite3_errmsg(target) : "cannot open");
  sqlite3_close(source);
  sqlite3_close(target);
}

inline std::string Slurp(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace bench
