// A statement of megabytes through esf, each command a process of its own: its approval and the printout of
// its additional information cost a few times the statement in memory, whatever part of it is large: the
// attachments' contents, or the entity's name. Each is measured against the same command on
// the small example statement, by the peak resident size and the processor time of the process.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/connector/connector_fixture.h"
#include "tests/connector/outside_signing.h"

extern char** environ;

namespace connector_test {
namespace {

struct Cost {
  int status = -1;
  double cpuSeconds = 0;
  long peakKiB = 0;
};

// esf with args, its peak and its processor time, freed memory given back at once (the sanitizers' quarantine
// would count it into the peak).
Cost Spent(std::vector<std::string> args) {
  args.insert(args.begin(), ESF_BIN_DIR "/esf");
  std::vector<std::string> vars;
  const char* asan = std::getenv("ASAN_OPTIONS");
  vars.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "quarantine_size_mb=0");
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0) vars.emplace_back(*e);
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  Cost cost;
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    cost.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    cost.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    cost.peakKiB = usage.ru_maxrss;
  }
  posix_spawn_file_actions_destroy(&actions);
  return cost;
}

class EsfLargeStatementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = std::filesystem::temp_directory_path().string() + "/esf-large-XXXXXX";
    dir_ = mkdtemp(tmpl.data());
    registry_ = dir_ + "/registry";
    std::string output;
    for (const char* module : {ESF_LIB_DIR "/libvestrano.so", ESF_LIB_DIR "/libconnector.so"})
      ASSERT_EQ(0, connector_test::Run({ESF_BIN_DIR "/esf", "--registry", registry_, "register", "--module", module},
                                       &output))
          << output;
  }
  void TearDown() override {
    RegistryUseMemory();
    std::filesystem::remove_all(dir_);
  }
  std::vector<std::string> Esf(const std::string& db, std::vector<std::string> command) const {
    std::vector<std::string> args = {"--registry", registry_, "--db", db};
    args.insert(args.end(), command.begin(), command.end());
    return args;
  }
  // A database of its own with the statement of the bytes imported (asked about when invalid: yes).
  std::string Imported(const std::string& name, const std::string& bytes) {
    const std::string db = dir_ + "/" + name + ".db", file = dir_ + "/" + name + ".xml";
    std::ofstream(file, std::ios::binary) << bytes;
    std::string output;
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"init"}, std::vector<std::string>{"import", file, "--answer", "yes"}})
      EXPECT_EQ(0, Command(db, command));
    return db;
  }
  int Command(const std::string& db, const std::vector<std::string>& command) {
    std::vector<std::string> args = Esf(db, command);
    args.insert(args.begin(), ESF_BIN_DIR "/esf");
    std::string output;
    const int status = connector_test::Run(args, &output);
    EXPECT_EQ(0, status) << output;
    return status;
  }
  std::string dir_, registry_;
};

std::string Example() {
  std::ifstream in(std::string(ESF_SOURCE_DIR) + "/examples/jednostka-inna-1-2.xml", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The example with the text of its first element of that name made `size` bytes of the letter.
std::string Grown(const std::string& element, size_t size, char letter) {
  std::string bytes = Example();
  const size_t open = bytes.find("<" + element + ">"), close = bytes.find("</" + element + ">");
  EXPECT_NE(std::string::npos, close) << element;
  if (close == std::string::npos) return bytes;
  const size_t from = open + element.size() + 2;
  bytes.replace(from, close - from, std::string(size, letter));
  return bytes;
}

constexpr size_t kLarge = 6u << 20;

TEST_F(EsfLargeStatementTest, ACommandCostsAFewTimesWhatTheStatementHolds) {
  const std::string small = Imported("maly", Example());
  // The attachment's content grown (Base64 of its letters), and the entity's name grown past what the
  // schemas allow (the file is asked about and imported).
  const std::string attached = Imported("zalacznik", Grown("dtsf:Zawartosc", kLarge, 'Q'));
  const std::string named = Imported("nazwa", Grown("dtsf:NazwaFirmy", kLarge, 'N'));
  const double largeMiB = double(kLarge) / (1 << 20);
  struct Case {
    const char* name;
    std::string db;
    std::vector<std::string> command;
    int status;  // of the command on the large statement
    double mib;  // the peak's growth allowed, per MiB of the large text
  };
  const std::string pdf = dir_ + "/wydruk.pdf";
  const Case cases[] = {
      // The part read once, as UTF-8; the attachment's content never decoded or copied.
      {"print of the additional information", attached, {"print", "1", "--part", "5", "--out", pdf}, 0, 2.5},
      // The schemas refuse the name: the approval stops at their answer, having read the statement once.
      {"approval with a name of megabytes", named, {"approve", "1", "--date", "2021-03-31", "--answer", "yes"}, 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(pdf);
    const Cost base = Spent(Esf(small, c.command));
    ASSERT_EQ(0, base.status);
    std::filesystem::remove(pdf);
    const Cost large = Spent(Esf(c.db, c.command));
    EXPECT_EQ(c.status, large.status);
    const double grown = double(large.peakKiB - base.peakKiB) / 1024;
    RecordProperty(std::string("MiB of peak growth: ") + c.name, int(grown));
    RecordProperty(std::string("ms of the processor: ") + c.name, int(large.cpuSeconds * 1000));
    EXPECT_LT(grown, c.mib * largeMiB) << "peak " << large.peakKiB << " KiB, the example's " << base.peakKiB;
  }
}

}  // namespace
}  // namespace connector_test
