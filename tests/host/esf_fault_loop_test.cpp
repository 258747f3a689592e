// Each command that writes to the database, run with its nth database call made to fail (a statement's
// compile, a step, the commit, a blob write), n = 1, 2, 3 ... until a run meets no failure. After every
// failed run esf said so and exited with 1, the database is whole and holds the rows it held before, and
// nothing is left that keeps the next run from writing; a run that got over its failure stored what a
// run without one stores.
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "platform/ado/ado_internal.h"
#include "tests/connector/connector_fixture.h"
#include "tests/host/esf_command_fixture.h"
#include "tests/host/esf_rows.h"

namespace {

const std::string kExamples = std::string(ESF_SOURCE_DIR) + "/examples/";
using Command = std::vector<std::string>;

// A command, the commands that make the statement ready for it, and the file it writes, if any.
struct FaultCase {
  const char* name;
  std::vector<Command> before;
  Command command;
  const char* writes = nullptr;
  // Runs with the connector, the tests' keys and the loopback gateway, on a statement filed with the tax
  // administration.
  bool sends = false;
  // What a failed run may leave on purpose: a column ("table.column") that may change, a table that may
  // only gain rows.
  std::set<std::string> kept = {};
  // A failed run leaves what the next run goes on from: it runs at once, and stores what the clean run
  // stored, less these columns ("table.column").
  bool resumed = false;
  std::set<std::string> notResumed = {};
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

const Command kApprove = {"approve", "1", "--date", "2026-03-10", "--answer", "yes"};
// Jan's key pair: an RSA key, so that two signatures of the same statement at the same time are the same.
const Command kSign = {"sign",     "1",
                       "--dialog", "30001:select=1000=1,ok",
                       "--dialog", std::string("30002:set=1002=") + connector_test::kJanPassword + ",ok"};

const FaultCase kCases[] = {
    {"import", {}, {"import", "$DIR/sprawozdanie.xml"}},
    {"edit", {{"import", "$DIR/sprawozdanie.xml"}}, {"edit", "1", "--dialog", "7000:set=154=Inna nazwa,ok"}},
    {"approve", {{"import", "$DIR/sprawozdanie.xml"}}, kApprove},
    {"withdraw", {{"import", "$DIR/sprawozdanie.xml"}, kApprove}, {"withdraw", "1"}},
    {"compute",
     {{"define", "--dialog", "7000:set=154=Z ksiąg,pick=3007=Jednostka inna,click=7046,ok"}},
     {"compute", "1", "1", "--dialog", "26235:pick=3008=Bilans - jednostka inna,ok", "--dialog", "26246:ok"}},
    {"export", {{"import", "$DIR/sprawozdanie.xml"}, kApprove}, {"export", "1", "$DIR/wynik.xml"}, "wynik.xml"},
    {"ledger", {}, {"ledger", kExamples + "objects.csv"}},
    {"sign", {{"import", "$DIR/sprawozdanie.xml"}, kApprove}, kSign, nullptr, true},
    // A send records its package's digest before the package goes, and logs why it failed.
    {"send",
     {{"import", "$DIR/sprawozdanie.xml"}, kApprove, kSign},
     {"send", "1", "--dialog", "26254:ok", "--dialog", "30001:select=1000=1,ok", "--dialog",
      std::string("30002:set=1002=") + connector_test::kJanPassword + ",ok"},
     nullptr,
     true,
     {"es_WysylkaElektroniczna.sfw_SkrotWysylki", "es_WysylkaElektronicznaLog"},
     true,
     // A send that finds its package taken by the gateway stores its number; the package itself went with
     // the run that packed it.
     {"es_WysylkaElektroniczna.sfw_PaczkaZip"}},
};

class EsfFaultLoopTest : public EsfBooksFixture, public ::testing::WithParamInterface<FaultCase> {
 protected:
  void SetUp() override {
    EsfBooksFixture::SetUp();
    if (HasFatalFailure()) return;
    std::filesystem::copy_file(kExamples + "jednostka-inna-1-2.xml", dir_ + "/sprawozdanie.xml");
    // The list has been open before, so that its layout is stored already.
    ASSERT_EQ(0, Run({"service", "Kalvero.SprawozdaniaFinansoweSvc", "show"})) << out_.str() << err_.str();
    if (GetParam().sends) {
      // The receipt is never ready: a send stores the same whenever it runs.
      gateway_ = std::make_unique<connector_test::GatewayProcess>(std::vector<std::string>{"--receipt-delay", "65535"});
      ASSERT_FALSE(gateway_->url.empty());
      const connector_test::TestPki& pki = connector_test::Pki();
      ASSERT_NO_FATAL_FAILURE(SetUpConnector(pki.keyFolder, pki.caFile, gateway_->url));
    }
    for (const Command& command : GetParam().before) ASSERT_EQ(0, Run(Expand(command))) << out_.str() << err_.str();
    if (GetParam().sends) {
      sqlite3* db = nullptr;
      ASSERT_EQ(SQLITE_OK, sqlite3_open(db_.c_str(), &db));
      EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, "UPDATE es_SprawozdanieFinNaglowek SET sfn_MiejsceSkladania = 1", nullptr,
                                        nullptr, nullptr));
      sqlite3_close(db);
    }
  }
  void TearDown() override {
    ado::FailNthCall(0);
    EsfCommandTest::TearDown();
  }
  // Whether the module told the person something: a message box or a tip.
  bool Told() const {
    std::istringstream lines(out_.str());
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("message box [", 0) == 0 || line.rfind("tip ", 0) == 0) return true;
    return false;
  }
  Command Expand(Command command) const {
    for (std::string& arg : command)
      if (arg.rfind("$DIR/", 0) == 0) arg = dir_ + arg.substr(4);
    return command;
  }

  std::unique_ptr<connector_test::GatewayProcess> gateway_;
};

TEST_P(EsfFaultLoopTest, AFailureAtAnyStepLeavesTheDatabaseAsItWas) {
  const FaultCase& c = GetParam();
  const Command command = Expand(c.command);
  const std::string written = c.writes ? dir_ + "/" + c.writes : std::string();
  const std::string saved = dir_ + "/before.db";
  CopyDatabase(db_, saved);
  const std::set<std::string>& skipped = kLayout;
  std::set<std::string> keptOut = kLayout;
  keptOut.insert(c.kept.begin(), c.kept.end());
  const Rows before = ReadRows(db_, skipped), beforeKept = ReadRows(db_, keptOut);
  std::set<std::string> resumedOut = keptOut;
  resumedOut.insert(c.notResumed.begin(), c.notResumed.end());

  // The run without a failure: what a run that gets over its failure must have stored.
  ado::FailNthCall(0);
  ASSERT_EQ(0, Run(command)) << out_.str() << err_.str();
  const long steps = ado::CountedCalls();
  const Rows done = ReadRows(db_, skipped), doneResumed = ReadRows(db_, resumedOut);
  ASSERT_NE("", Difference(before, done)) << "the command stored nothing";
  CopyDatabase(saved, db_);
  if (!written.empty()) std::filesystem::remove(written);

  // What each run with a failure got wrong, by the call that failed; the first few told in full.
  std::map<long, std::string> faults;
  long failed = 0;
  for (long n = 1;; ++n) {
    ado::FailNthCall(n);
    const int rc = Run(command);
    const bool struck = ado::CountedCalls() >= n;
    ado::FailNthCall(0);
    if (!struck) {
      ASSERT_EQ(0, rc) << out_.str() << err_.str();
      EXPECT_EQ("", Difference(done, ReadRows(db_, skipped)));
      EXPECT_EQ(steps, n - 1) << "a run without a failure took another way";
      break;
    }
    ASSERT_LE(n, steps + 1000) << "the command never ends without a failure";
    std::string wrong;
    if (IntegrityCheck() != "ok\n") wrong += "the database is damaged; ";
    if (!Writable(db_)) wrong += "a transaction was left open; ";
    const Rows after = ReadRows(db_, skipped);
    if (rc == 0) {
      const std::string lost = Difference(done, after);
      if (!lost.empty()) wrong += "reported done, but stored other rows:\n" + lost;
    } else {
      ++failed;
      if (rc != 1) wrong += "exit code " + std::to_string(rc) + "; ";
      if (err_.str().empty() && !Told()) wrong += "failed without a word; ";
      const std::string changed = Difference(beforeKept, ReadRows(db_, keptOut));
      if (!changed.empty()) wrong += "failed, but changed rows:\n" + changed;
      for (const std::string& table : c.kept) {
        if (table.find('.') != std::string::npos) continue;
        const auto was = before.find(table), is = after.find(table);
        if (was != before.end() && (is == after.end() || !std::includes(is->second.begin(), is->second.end(),
                                                                        was->second.begin(), was->second.end())))
          wrong += "failed, and lost rows of " + table + "; ";
      }
      if (c.resumed && wrong.empty()) {
        // The next run goes on from what this one left, and ends as the clean run did: filed once.
        const std::string failedOutput = out_.str() + err_.str();
        if (Run(command) != 0)
          wrong += "the next run failed:\n" + out_.str() + err_.str() + "\nafter:\n" + failedOutput;
        else if (const std::string other = Difference(doneResumed, ReadRows(db_, resumedOut)); !other.empty())
          wrong += "the next run stored other rows:\n" + other;
      }
      if (!written.empty() && std::filesystem::exists(written)) wrong += "a failed export left its file; ";
    }
    if (!wrong.empty()) faults[n] = wrong + "\n" + out_.str().substr(0, 2000) + err_.str();
    // Every run starts from the same rows, also those a failed run may leave on purpose.
    CopyDatabase(saved, db_);
    if (!written.empty()) std::filesystem::remove(written);
  }
  std::string told, list;
  for (const auto& [n, wrong] : faults) {
    list += "call " + std::to_string(n) + ": " + wrong.substr(0, wrong.find('\n')) + "\n";
    if (told.size() < 20000) told += "call " + std::to_string(n) + ": " + wrong + "\n";
  }
  told = list + told;
  EXPECT_TRUE(faults.empty()) << c.name << ": " << faults.size() << " of " << steps << " failed calls went wrong\n"
                              << told;
  std::printf("%s: %ld counted calls, %ld runs failed\n", c.name, steps, failed);
}

INSTANTIATE_TEST_SUITE_P(Commands, EsfFaultLoopTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace
