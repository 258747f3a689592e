// esf run as a person runs it, on a registry with the module registered and a new host database, both
// in a folder of their own that goes with the test.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "host/esf_cli.h"
#include "platform/com/registry.h"
#include "tests/clock_pin.h"

class EsfCommandTest : public ::testing::Test {
 protected:
  // The day the clock stands at (noon).
  virtual DATE Today() const { return EsfDate(2021, 3, 15); }

  void SetUp() override {
    // Memory-backed storage where there is one: the database's commits then wait on no disk.
    std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string tmpl = base + "/esf-cmd-XXXXXX";
    dir_ = mkdtemp(tmpl.data());
    registry_ = dir_ + "/registry";
    db_ = dir_ + "/host.db";
    clock_.Set(Today() + 0.5);
    std::vector<std::string> reg = {"--registry", registry_, "register", "--module", ESF_LIB_DIR "/libvestrano.so"};
    ASSERT_EQ(0, EsfMain(reg, out_, err_)) << err_.str();
    ASSERT_EQ(0, Run({"init"})) << err_.str();
  }
  void TearDown() override {
    RegistryUseMemory();
    std::filesystem::remove_all(dir_);
  }
  // esf with the registry and the database, its output in out_ and err_.
  int Run(std::vector<std::string> command) {
    out_.str("");
    err_.str("");
    std::vector<std::string> args = {"--registry", registry_, "--db", db_};
    args.insert(args.end(), command.begin(), command.end());
    return EsfRun(args, out_, err_);
  }
  // esf in a process of its own with the registry and the database, its output in the file; setup, when
  // given, runs first in the new process. The process's id.
  pid_t Spawn(const std::vector<std::string>& command, const std::string& output,
              const std::function<void()>& setup = {}) {
    std::vector<std::string> args = {program_, "--registry", registry_, "--db", db_};
    args.insert(args.end(), command.begin(), command.end());
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (setup) setup();
    const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // esf and its libraries installed in the test's folder, the module registered from there, and Spawn
  // starting that copy, so that another user can start it wherever the checkout lies (root's home, a private
  // temporary folder that only its owner may enter). The folder of the libraries, for LD_LIBRARY_PATH (the
  // program names the build's own), or "" when the copy could not be made.
  std::string InstallForOthers() {
    namespace fs = std::filesystem;
    const std::string installed = dir_ + "/esf", lib = installed + "/lib";
    std::error_code error;
    fs::create_directories(installed + "/bin", error);
    fs::create_directories(lib, error);
    fs::copy_file(ESF_BIN_DIR "/esf", installed + "/bin/esf", error);
    for (const auto& entry : fs::directory_iterator(ESF_LIB_DIR, error))
      if (!error && entry.path().extension() == ".so")
        fs::copy_file(entry.path(), lib / entry.path().filename(), error);
    std::ostringstream out, err;
    if (error || EsfMain({"--registry", registry_, "register", "--module", lib + "/libvestrano.so"}, out, err) != 0) {
      ADD_FAILURE() << "esf not installed in " << installed << ": " << error.message() << err.str();
      return "";
    }
    program_ = installed + "/bin/esf";
    return lib;
  }
  bool Said(const std::string& text) const { return out_.str().find(text) != std::string::npos; }
  // What SQLite's integrity check says of the database, a line per finding ("ok" when whole).
  std::string IntegrityCheck() const {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(db_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      result.clear();
      sqlite3_stmt* check = nullptr;
      if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK)
        while (sqlite3_step(check) == SQLITE_ROW)
          result += std::string(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) + "\n";
      sqlite3_finalize(check);
    }
    sqlite3_close(db);
    return result;
  }
  // The connector registered, signing with the keys of the folder (trusting the authority's file) and
  // sending to the gateway at the address.
  void SetUpConnector(const std::string& keyFolder, const std::string& caFile, const std::string& gatewayUrl) {
    ASSERT_EQ(0, Run({"register", "--module", ESF_LIB_DIR "/libconnector.so"})) << err_.str();
    for (const auto& [name, value] : {std::pair<std::string, std::string>{"CertificateFolder", keyFolder},
                                      {"CaFile", caFile},
                                      {"SignerCaFile", caFile},
                                      {"GatewayUrl", gatewayUrl}})
      ASSERT_EQ(0, Run({"setting", name, value})) << err_.str();
  }
  // The example ledger and its statement definitions, loaded as a person would.
  void LoadExampleBooks() {
    for (const char* file : {"ledger-2025.csv", "definitions-inna-1-2.csv"})
      ASSERT_EQ(0, Run({"ledger", std::string(ESF_SOURCE_DIR) + "/examples/" + file})) << err_.str();
  }

  ClockPin clock_;
  std::string dir_, registry_, db_;
  std::string program_ = ESF_BIN_DIR "/esf";  // the esf Spawn starts
  std::ostringstream out_, err_;
};

// The same on the day the example books are for, with them loaded.
class EsfBooksFixture : public EsfCommandTest {
 protected:
  DATE Today() const override { return EsfDate(2026, 3, 20); }
  void SetUp() override {
    EsfCommandTest::SetUp();
    if (HasFatalFailure()) return;
    LoadExampleBooks();
  }
};
