// The fixture of the roads a person takes in esf through the statement list's windows, with the connector and
// the loopback gateway, as separate processes: a registry and a database of the test's own.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/connector/connector_fixture.h"
#include "tests/connector/outside_signing.h"

namespace connector_test {

// Runs esf with args; its exit status, with what it wrote to stdout and stderr in output.
inline int RunEsf(std::vector<std::string> args, std::string* output) {
  args.insert(args.begin(), ESF_BIN_DIR "/esf");
  return Run(std::move(args), output);
}

// Starts esf (args: its whole line) held at the named point, its output to out, and waits until it stands
// there: its pid, or -1 when it did not get there.
inline pid_t StartHeldAt(const char* moment, const std::vector<std::string>& args, const std::string& out) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("ESF_HOLD_AT", moment, 1);
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, WUNTRACED) != pid || !WIFSTOPPED(status)) return -1;
  return pid;
}

// Lets the held command's lease run out unrenewed, its row of another computer when one is named.
inline void ExpireLeases(const std::string& database, const char* workstation = nullptr) {
  sqlite3* db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(database.c_str(), &db));
  const std::string sql = std::string("UPDATE pel_blokada SET ") +
                          (workstation ? "workstation = '" + std::string(workstation) + "', " : std::string()) +
                          "leaseend = CAST(strftime('%s', 'now') AS INTEGER) - 1";
  EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr));
  sqlite3_close(db);
}

class EsfRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = std::filesystem::temp_directory_path().string() + "/esf-road-XXXXXX";
    dir_ = mkdtemp(tmpl.data());
    registry_ = dir_ + "/registry";
    db_ = dir_ + "/host.db";
    for (const char* module : {ESF_LIB_DIR "/libvestrano.so", ESF_LIB_DIR "/libconnector.so"})
      ASSERT_EQ(0, RunEsf({"--registry", registry_, "register", "--module", module}, &output_)) << output_;
  }
  void TearDown() override {
    if (tmpdirWas_)
      setenv("TMPDIR", tmpdirWas_->c_str(), 1);
    else if (tmpdirTaken_)
      unsetenv("TMPDIR");
    RegistryUseMemory();
    std::filesystem::remove_all(dir_);
  }
  // The connector's settings, set as a person sets them.
  void Settings(const std::string& gateway) {
    for (const auto& [name, value] : {std::pair<std::string, std::string>{"CertificateFolder", Pki().keyFolder},
                                      {"CaFile", Pki().caFile},
                                      {"SignerCaFile", Pki().caFile},
                                      {"GatewayUrl", gateway}})
      ASSERT_EQ(0, RunEsf({"--registry", registry_, "setting", name, value}, &output_)) << output_;
  }
  int Esf(std::vector<std::string> command) {
    std::vector<std::string> args = {"--registry", registry_, "--db", db_};
    args.insert(args.end(), command.begin(), command.end());
    return RunEsf(args, &output_);
  }
  // The statement's signed file as stored ("" when there is none).
  std::string StoredSigned() {
    sqlite3* db = nullptr;
    std::string bytes;
    if (sqlite3_open_v2(db_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* query = nullptr;
      if (sqlite3_prepare_v2(db, "SELECT sfw_XMLPodpisany FROM es_WysylkaElektroniczna WHERE sfw_IdNaglowka = 1", -1,
                             &query, nullptr) == SQLITE_OK &&
          sqlite3_step(query) == SQLITE_ROW && sqlite3_column_blob(query, 0))
        bytes.assign(static_cast<const char*>(sqlite3_column_blob(query, 0)), size_t(sqlite3_column_bytes(query, 0)));
      sqlite3_finalize(query);
    }
    sqlite3_close(db);
    return bytes;
  }
  // The text of the query's first value for the header's row ("" when there is none).
  std::string Value(const char* sql, int header) {
    sqlite3* db = nullptr;
    std::string value;
    if (sqlite3_open_v2(db_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* query = nullptr;
      if (sqlite3_prepare_v2(db, sql, -1, &query, nullptr) == SQLITE_OK &&
          sqlite3_bind_int(query, 1, header) == SQLITE_OK && sqlite3_step(query) == SQLITE_ROW &&
          sqlite3_column_text(query, 0))
        value = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
      sqlite3_finalize(query);
    }
    sqlite3_close(db);
    return value;
  }
  // The statement's sending row: its status and reference number.
  std::string Sending(int header = 1) {
    return Value(
        "SELECT sfw_Status || ' ' || COALESCE(sfw_NrReferencyjny, '') FROM es_WysylkaElektroniczna WHERE "
        "sfw_IdNaglowka = ?",
        header);
  }
  // How many lines the statement's sending log holds.
  std::string LogLines(int header) {
    return Value(
        "SELECT COUNT(*) FROM es_WysylkaElektronicznaLog JOIN es_WysylkaElektroniczna ON sfwl_IdWysylki = sfw_Id "
        "WHERE sfw_IdNaglowka = ?",
        header);
  }
  // The sending's package is stored (the archive of the sending window, 3028).
  bool HasPackage(int header = 1) {
    return std::atoi(Value("SELECT LENGTH(sfw_PaczkaZip) FROM es_WysylkaElektroniczna WHERE sfw_IdNaglowka = ?", header)
                         .c_str()) > 0;
  }
  // esf's temporary folder from now on: a folder of the test's own (another workstation's under another name).
  std::string OwnTemporaryFolder(const std::string& name = "tmp") {
    const std::string folder = dir_ + "/" + name;
    std::filesystem::create_directory(folder);
    if (!tmpdirTaken_) {
      const char* was = std::getenv("TMPDIR");
      tmpdirWas_ = was ? std::make_unique<std::string>(was) : nullptr;
      tmpdirTaken_ = true;
    }
    setenv("TMPDIR", folder.c_str(), 1);
    return folder;
  }
  // The names in a folder, one a line.
  static std::string Listing(const std::string& folder) {
    std::string names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      names += entry.path().filename().string() + "\n";
    return names;
  }
  // A public filing imported as statement 1 of a new database and approved; its text.
  std::string ApprovedFiling() {
    const std::string filing = ReadFile(std::string(ESF_TEST_DATA) + "/data/jednostka-mikro-1-0E-2018.xml");
    const std::string unsignedFile = dir_ + "/sprawozdanie.xml";
    WriteFile(unsignedFile, filing);
    EXPECT_EQ(0, Esf({"init"})) << output_;
    EXPECT_EQ(0, Esf({"import", unsignedFile, "--answer", "yes"})) << output_;
    EXPECT_EQ(0, Esf({"approve", "1", "--date", "2019-03-05", "--answer", "yes"})) << output_;
    return filing;
  }
  // A new database holding the example statement, approved and to be filed electronically.
  void ApprovedExampleToFile() {
    ASSERT_EQ(0, Esf({"init"})) << output_;
    ASSERT_EQ(0, Esf({"import", std::string(ESF_SOURCE_DIR) + "/examples/jednostka-inna-1-2.xml"})) << output_;
    ASSERT_EQ(0, Esf({"approve", "1", "--date", "2021-03-01", "--answer", "yes"})) << output_;
    FiledElectronically();
  }
  // A new database holding count copies of the example statement (sprawozdanie-1 ...), each approved, all
  // to be filed electronically.
  void ApprovedCopiesToFile(int count) {
    ASSERT_EQ(0, Esf({"init"})) << output_;
    for (int i = 1; i <= count; ++i) {
      const std::string file = dir_ + "/sprawozdanie-" + std::to_string(i) + ".xml";
      std::filesystem::copy_file(std::string(ESF_SOURCE_DIR) + "/examples/jednostka-inna-1-2.xml", file);
      ASSERT_EQ(0, Esf({"import", file})) << output_;
      ASSERT_EQ(0, Esf({"approve", std::to_string(i), "--date", "2021-03-01", "--answer", "yes"})) << output_;
    }
    FiledElectronically();
  }
  void FiledElectronically() {
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(db_.c_str(), &db));
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, "UPDATE es_SprawozdanieFinNaglowek SET sfn_MiejsceSkladania = 1", nullptr,
                                      nullptr, nullptr));
    sqlite3_close(db);
  }

  std::string dir_, registry_, db_, output_;
  int files_ = 0;
  std::unique_ptr<std::string> tmpdirWas_;
  bool tmpdirTaken_ = false;
};

}  // namespace connector_test
