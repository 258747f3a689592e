// Each command that writes to the database, run with its nth database call made to fail (a statement's
// compile, a step, the commit, a blob write), n = 1, 2, 3 ... until a run meets no failure, the numbers
// shared among a few tests of the command. After every failed run esf said so and exited with 1, the
// database is whole and holds the rows it held before, and nothing is left that keeps the next run from
// writing; a run that got over its failure stored what a run without one stores.
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>

#include "platform/ado/ado_internal.h"
#include "platform/base/whole_file.h"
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
  // SQL run on the database after the commands before.
  std::vector<const char*> sql = {};
  // The statement signed first, in a copy of the database, into $DIR/podpisany.xml.
  bool signedElsewhere = false;
  // How many receipt requests of a number the gateway answers "not ready".
  const char* receiptDelay = "65535";
  // Tables that hold rows before the command and none after its clean run: what it removes, so that a
  // run that removed part of it shows.
  std::vector<const char*> emptied = {};
  // Columns set by the gateway's clock, which the test does not pin (a sending filed before is dated when the
  // gateway filed it): left out of every comparison.
  std::set<std::string> gatewayClock = {};
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// The command with "$DIR/" standing for the test's folder.
Command Expanded(Command command, const std::string& dir) {
  for (std::string& arg : command)
    if (arg.rfind("$DIR/", 0) == 0) arg = dir + arg.substr(4);
  return command;
}

const Command kApprove = {"approve", "1", "--date", "2026-03-10", "--answer", "yes"};
// Jan's key pair: an RSA key, so that two signatures of the same statement at the same time are the same.
const Command kSign = {"sign",     "1",
                       "--dialog", "30001:select=1000=1,ok",
                       "--dialog", std::string("30002:set=1002=") + connector_test::kJanPassword + ",ok"};

const Command kSend = {"send",     "1",
                       "--dialog", "26254:ok",
                       "--dialog", "30001:select=1000=1,ok",
                       "--dialog", std::string("30002:set=1002=") + connector_test::kJanPassword + ",ok"};
// The README's object of every kind of field, its person's list among them.
const Command kObjectNew = {
    "object",
    "new",
    "UMOWA",
    "--dialog",
    "31020:set=1000/1387=2027-01-10,set=1001/1387=600,ok",
    "--dialog",
    "31021:select=12320=0,set=1000/1387=Umowa najmu,set=1001/1387=1200.50,pick=1004/1387=Administrator,"
    "check=1005/1387,select=12320=1,set=1003/1387=201,select=1003/32337=0,pick=1006/1387=małopolskie,"
    "select=12320=2,click=1000/1410,ok"};
// The statement list, on the imported statement's year as the books' current one (the list shows that year).
const char kList[] = "Kalvero.SprawozdaniaFinansoweSvc";
const std::vector<Command> kListed = {{"import", "$DIR/sprawozdanie.xml"}, {"ledger", kExamples + "rok-2020.csv"}};
// A statement with all a delete removes: approved parts (asked about first), the attachment within the
// additional information's XML, and the sending row and its log that signatures removed leave.
const std::vector<Command> kDeletable = {kListed[0],
                                         kListed[1],
                                         kApprove,
                                         kSign,
                                         {"sign", "1", "--dialog", "7028:click=3036,close", "--answer", "yes"},
                                         {"withdraw", "1"}};
const std::vector<const char*> kDeleted = {"es_SprawozdanieFinNaglowek", "es_SprawozdanieFinElement",
                                           "es_SprawozdanieFinElementXml", "es_WysylkaElektroniczna",
                                           "es_WysylkaElektronicznaLog"};
const char kReceiptForgotten[] =
    "UPDATE es_WysylkaElektroniczna SET sfw_Status = 2, sfw_Upo = NULL, sfw_UpoData = NULL, sfw_UpoZrodlo = NULL";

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
    // A send records its package and its digest before the package goes, and logs why it failed. A send that
    // finds its package taken by the gateway stores its number and that package, dated when the gateway filed it.
    {"send",
     {{"import", "$DIR/sprawozdanie.xml"}, kApprove, kSign},
     {"send", "1", "--dialog", "26254:ok", "--dialog", "30001:select=1000=1,ok", "--dialog",
      std::string("30002:set=1002=") + connector_test::kJanPassword + ",ok"},
     nullptr,
     true,
     {"es_WysylkaElektroniczna.sfw_SkrotWysylki", "es_WysylkaElektroniczna.sfw_PaczkaWysylana",
      "es_WysylkaElektronicznaLog"},
     true,
     {},
     {},
     false,
     "65535",
     {},
     {"es_WysylkaElektroniczna.sfw_WyslanyData"}},
    {.name = "object_new", .before = {{"ledger", kExamples + "objects.csv"}}, .command = kObjectNew},
    {.name = "object_edit",
     .before = {{"ledger", kExamples + "objects.csv"}, kObjectNew},
     .command = {"object", "edit", "1", "--dialog",
                 "31021:select=12320=0,set=1000/1387=Umowa zmieniona,set=1001/1387=99,select=12320=1,"
                 "set=1003/1387=202,select=1003/32337=0,ok"}},
    {.name = "edit_part",
     .before = {{"import", "$DIR/sprawozdanie.xml"}},
     .command = {"edit-part", "1", "1", "--dialog", "26246:cell=26001=5:3,type=26001=100,key=enter,ok"}},
    {.name = "withdraw_part",
     .before = {{"import", "$DIR/sprawozdanie.xml"}, kApprove, {"withdraw", "1"}},
     .command = {"withdraw-part", "1", "1"}},
    {.name = "import_signed",
     .before = {{"import", "$DIR/sprawozdanie.xml"}, kApprove},
     .command = {"import-signed", "1", "$DIR/podpisany.xml", "--dialog", "26259:ok", "--answer", "yes"},
     .sends = true,
     .signedElsewhere = true},
    // The receipt fetched, and imported from a file, on a statement sent whose receipt was not kept.
    {.name = "upo_fetch",
     .before = {{"import", "$DIR/sprawozdanie.xml"}, kApprove, kSign, kSend},
     .command = {"upo", "1"},
     .sends = true,
     .kept = {"es_WysylkaElektronicznaLog"},
     .sql = {kReceiptForgotten},
     .receiptDelay = "0"},
    {.name = "upo_import",
     .before = {{"import", "$DIR/sprawozdanie.xml"},
                kApprove,
                kSign,
                kSend,
                {"upo", "1", "--dialog", "3013:click=3032,close", "--file", "$DIR/upo.xml"}},
     .command = {"upo", "1", "--dialog", "3013:click=3033,close", "--file", "$DIR/upo.xml"},
     .sends = true,
     .kept = {"es_WysylkaElektronicznaLog"},
     .sql = {kReceiptForgotten},
     .receiptDelay = "0"},
    // The list's own commands on the rows its steps chose: a part deleted, a part approved, a statement
    // copied in its window.
    {.name = "service_delete_part",
     .before = kListed,
     .command = {"service", kList, "steps=cell=59648=1:1,cell=59649=4:1", "command=16576", "--answer", "yes"}},
    {.name = "service_approve_part",
     .before = kListed,
     .command = {"service", kList, "steps=cell=59648=1:1,cell=59649=2:1", "command=16578"}},
    {.name = "service_copy",
     .before = kListed,
     .command = {"service", kList, "steps=cell=59648=1:1", "command=13392", "--dialog", "7000:set=154=Kopia,ok"}},
    // A statement approved through the list with its parts, in one transaction around their saves.
    {.name = "service_approve",
     .before = kListed,
     .command = {"service", kList, "steps=cell=59648=1:1", "command=16583", "--dialog", "26255:set=3010=2026-03-10,ok",
                 "--answer", "yes"}},
    // A statement deleted with all it holds, by the command and by the list's own.
    {.name = "delete",
     .before = kDeletable,
     .command = {"delete", "1", "--answer", "yes", "--answer", "yes"},
     .sends = true,
     .emptied = kDeleted},
    {.name = "service_delete",
     .before = kDeletable,
     .command = {"service", kList, "steps=cell=59648=1:1", "command=13344", "--answer", "yes", "--answer", "yes"},
     .sends = true,
     .emptied = kDeleted},
};

// A case's failing calls are shared among this many tests by their number (slice k takes calls k + 1,
// k + 1 + kSlices, ...), so that each stays short on a busy machine and ctest runs them side by side.
constexpr int kSlices = 4;

class EsfFaultLoopTest : public EsfBooksFixture, public ::testing::WithParamInterface<std::tuple<FaultCase, int>> {
 protected:
  static const FaultCase& Case() { return std::get<0>(GetParam()); }
  static int Slice() { return std::get<1>(GetParam()); }
  void SetUp() override {
    EsfBooksFixture::SetUp();
    if (HasFatalFailure()) return;
    std::filesystem::copy_file(kExamples + "jednostka-inna-1-2.xml", dir_ + "/sprawozdanie.xml");
    // The list has been open before, so that its layout is stored already.
    ASSERT_EQ(0, Run({"service", "Kalvero.SprawozdaniaFinansoweSvc", "show"})) << out_.str() << err_.str();
    if (Case().sends) {
      // The receipt is never ready: a send stores the same whenever it runs.
      gateway_ = std::make_unique<connector_test::GatewayProcess>(
          std::vector<std::string>{"--receipt-delay", Case().receiptDelay});
      ASSERT_FALSE(gateway_->url.empty());
      const connector_test::TestPki& pki = connector_test::Pki();
      ASSERT_NO_FATAL_FAILURE(SetUpConnector(pki.keyFolder, pki.caFile, gateway_->url));
    }
    std::vector<Command> before = Case().before;
    // Filed with the tax administration once there is a statement, so that it is sent.
    if (Case().sends && !before.empty()) before.insert(before.begin() + 1, Command{"$FILED"});
    for (const Command& command : before) {
      if (command.front() == "$FILED") {
        ASSERT_NO_FATAL_FAILURE(Sql("UPDATE es_SprawozdanieFinNaglowek SET sfn_MiejsceSkladania = 1"));
        continue;
      }
      ASSERT_EQ(0, Run(Expand(command))) << out_.str() << err_.str();
    }
    if (Case().signedElsewhere) {
      const std::string unsigned_ = dir_ + "/unsigned.db";
      CopyDatabase(db_, unsigned_);
      ASSERT_EQ(0, Run(kSign)) << out_.str() << err_.str();
      ASSERT_EQ(0, Run({"export-signed", "1", dir_ + "/podpisany.xml"})) << out_.str() << err_.str();
      CopyDatabase(unsigned_, db_);
    }
    for (const char* sql : Case().sql) ASSERT_NO_FATAL_FAILURE(Sql(sql));
  }
  void Sql(const char* sql) { ExecSql(db_, sql); }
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
  Command Expand(Command command) const { return Expanded(std::move(command), dir_); }

  std::unique_ptr<connector_test::GatewayProcess> gateway_;
};

TEST_P(EsfFaultLoopTest, AFailureAtAnyStepLeavesTheDatabaseAsItWas) {
  const FaultCase& c = Case();
  const Command command = Expand(c.command);
  const std::string written = c.writes ? dir_ + "/" + c.writes : std::string();
  const std::string saved = dir_ + "/before.db";
  CopyDatabase(db_, saved);
  std::set<std::string> skipped = kLayout;
  skipped.insert(c.gatewayClock.begin(), c.gatewayClock.end());
  std::set<std::string> keptOut = skipped;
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
  for (const char* table : c.emptied) {
    EXPECT_FALSE(before.at(table).empty()) << table << " holds nothing to remove";
    EXPECT_TRUE(done.at(table).empty()) << table << " kept rows";
  }
  CopyDatabase(saved, db_);
  if (!written.empty()) std::filesystem::remove(written);

  // What each run with a failure got wrong, by the call that failed; the first few told in full.
  std::map<long, std::string> faults;
  long failed = 0;
  for (long n = 1 + Slice();; n += kSlices) {
    ado::FailNthCall(n);
    const int rc = Run(command);
    const long counted = ado::CountedCalls();
    ado::FailNthCall(0);
    if (counted < n) {
      ASSERT_EQ(0, rc) << out_.str() << err_.str();
      EXPECT_EQ("", Difference(done, ReadRows(db_, skipped)));
      EXPECT_EQ(steps, counted) << "a run without a failure took another way";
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
      if (err_.str().empty() && !Told() && !std::regex_search(out_.str(), std::regex("(^|\n)dialog [0-9]+: ")))
        wrong += "failed without a word; ";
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
    // The end of what was said: where the command stopped.
    if (!wrong.empty())
      faults[n] =
          wrong + "\n" + out_.str().substr(out_.str().size() > 2000 ? out_.str().size() - 2000 : 0) + err_.str();
    // Every run starts from the same rows, also those a failed run may leave on purpose.
    CopyDatabase(saved, db_);
    if (!written.empty()) std::filesystem::remove(written);
  }
  // Every call listed; the first of each kind of fault told in full.
  std::string told, list;
  std::set<std::string> kinds;
  for (const auto& [n, wrong] : faults) {
    const std::string kind = wrong.substr(0, wrong.find('\n'));
    list += "call " + std::to_string(n) + ": " + kind + "\n";
    if (kinds.insert(kind).second && told.size() < 40000) told += "call " + std::to_string(n) + ": " + wrong + "\n";
  }
  told = list + told;
  EXPECT_TRUE(faults.empty()) << c.name << ": " << faults.size() << " of " << steps << " failed calls went wrong\n"
                              << told;
  std::printf("%s, slice %d of %d: %ld counted calls, %ld runs failed\n", c.name, Slice() + 1, kSlices, steps, failed);
}

// The same commands with the database's disk full from their nth call on (every write fails; reads go on),
// as a disk with a few KiB left fills up under a command: whatever the command answered, no row of the
// lock table is left when it ends, and the colleague who tries next (at once, with room again) is done.
// The room a command kept for its lock rows is what it gives back to release them on a full disk.
TEST_P(EsfFaultLoopTest, AFullDiskLeavesNoLockRowBehind) {
  const FaultCase& c = Case();
  const Command command = Expand(c.command);
  const std::string written = c.writes ? dir_ + "/" + c.writes : std::string();
  const std::string saved = dir_ + "/before.db";
  CopyDatabase(db_, saved);
  ado::FailNthCall(0);
  ASSERT_EQ(0, Run(command)) << out_.str() << err_.str();
  const long steps = ado::CountedCalls();
  std::string faults;
  long failed = 0;
  // Every second call among the slices: a run fails at the first write from its call on, so that the
  // calls between two writes give one run.
  for (long n = 1 + Slice(); n <= steps; n += 2 * kSlices) {
    CopyDatabase(saved, db_);
    if (!written.empty()) std::filesystem::remove(written);
    ado::FailWritesFromNthCall(n, SQLITE_FULL);
    const int rc = Run(command);
    ado::FailNthCall(0);
    const std::string said = out_.str().substr(out_.str().size() > 1500 ? out_.str().size() - 1500 : 0) + err_.str();
    const std::string at = "call " + std::to_string(n) + ": ";
    if (rc != 0 && rc != 1) faults += at + "exit code " + std::to_string(rc) + "\n";
    if (const std::string rows = LockRows(db_); !rows.empty())
      faults += at + "left its lock rows " + rows + "\n" + said;
    if (rc == 0) continue;
    ++failed;
    if (err_.str().empty()) faults += at + "failed without a word\n" + said + "\n";
    if (!written.empty()) std::filesystem::remove(written);
    if (Run(command) != 0) faults += at + "the next command failed:\n" + out_.str() + err_.str() + "\nafter:\n" + said;
  }
  EXPECT_EQ("", faults) << c.name;
  std::printf("%s, slice %d of %d: %ld counted calls, %ld runs failed on a full disk\n", c.name, Slice() + 1, kSlices,
              steps, failed);
}

INSTANTIATE_TEST_SUITE_P(Commands, EsfFaultLoopTest,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Range(0, kSlices)),
                         [](const ::testing::TestParamInfo<std::tuple<FaultCase, int>>& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::to_string(std::get<1>(info.param) + 1) + "of" + std::to_string(kSlices);
                         });

// A command with the database's disk full from its nth call on (every write fails, reads go on), n = 1,
// 2, 3 ...: a failed run says why in the module's words (never as a bare error number, nor as another
// reason the failure led to), leaves no file under the name (its clean-up runs also when the unlock fails
// as well), and the retry on a disk with room is done.
struct FullDiskCase {
  const char* name;
  std::vector<Command> before;
  Command command;
  const char* writes = nullptr;
  // Every how many calls the disk fills up: each kind of step is met all the same, in less time.
  long stride = 1;
};

void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.name; }

const FullDiskCase kFullDiskCases[] = {
    {"export", {{"import", "$DIR/sprawozdanie.xml"}, kApprove}, {"export", "1", "$DIR/wynik.xml"}, "wynik.xml"},
    {"approve", {{"import", "$DIR/sprawozdanie.xml"}}, kApprove, nullptr, 5},
    {"service_approve_part",
     kListed,
     {"service", kList, "steps=cell=59648=1:1,cell=59649=2:1", "command=16578"},
     nullptr,
     5},
};

class EsfFullDiskTest : public EsfBooksFixture, public ::testing::WithParamInterface<FullDiskCase> {
 protected:
  void TearDown() override {
    ado::FailNthCall(0);
    EsfCommandTest::TearDown();
  }
  void Sql(const char* sql) { ExecSql(db_, sql); }
};

TEST_P(EsfFullDiskTest, AFailureOnAFullDiskLeavesNoFileAndIsSaidInWords) {
  std::filesystem::copy_file(kExamples + "jednostka-inna-1-2.xml", dir_ + "/sprawozdanie.xml");
  for (const Command& command : GetParam().before)
    ASSERT_EQ(0, Run(Expanded(command, dir_))) << out_.str() << err_.str();
  const std::string target = GetParam().writes ? dir_ + "/" + GetParam().writes : std::string();
  const std::string saved = dir_ + "/before.db";
  const Command command = Expanded(GetParam().command, dir_);
  CopyDatabase(db_, saved);
  ado::FailNthCall(0);
  ASSERT_EQ(0, Run(command)) << out_.str() << err_.str();
  const long steps = ado::CountedCalls();
  // A disk that fills up at any call, and a database read-only from the start (an immutable file).
  const struct {
    int code;
    long lastCall;
    const char* words;  // the module's own words for it
  } kinds[] = {{SQLITE_FULL, steps, "Brak miejsca na dysku"}, {SQLITE_READONLY, 1, "tylko do odczytu"}};
  std::string faults;
  long failed = 0;
  for (const auto& kind : kinds)
    for (long n = 1; n <= kind.lastCall; n += GetParam().stride) {
      CopyDatabase(saved, db_);
      if (!target.empty()) std::filesystem::remove(target);
      ado::FailWritesFromNthCall(n, kind.code);
      const int rc = Run(command);
      ado::FailNthCall(0);
      if (rc == 0) continue;  // what failed from there on was no write it needed
      ++failed;
      const std::string said = out_.str() + err_.str();
      const std::string at = "code " + std::to_string(kind.code) + ", call " + std::to_string(n) + ": ";
      if (!target.empty() && std::filesystem::exists(target)) faults += at + "left its file\n";
      if (said.find("Błąd 0x") != std::string::npos || said.find("(kod 0x") != std::string::npos)
        faults += at + "said as a number:\n" + said.substr(0, 1500) + "\n";
      if (err_.str().find(kind.words) == std::string::npos)
        faults += at + "not said in its words:\n" + said.substr(said.size() > 1500 ? said.size() - 1500 : 0) + "\n";
      if (const std::string rows = LockRows(db_); !rows.empty()) faults += at + "left its lock rows " + rows + "\n";
      if (Run(command) != 0) faults += at + "the retry failed:\n" + out_.str() + err_.str() + "\n";
    }
  EXPECT_LT(0, failed);
  EXPECT_EQ("", faults);
}

INSTANTIATE_TEST_SUITE_P(Commands, EsfFullDiskTest, ::testing::ValuesIn(kFullDiskCases),
                         [](const ::testing::TestParamInfo<FullDiskCase>& info) {
                           return std::string(info.param.name);
                         });

// A command that writes a file, run with the nth step of the file's writer (a write, the flush to disk, the
// close, the link under its name) made to fail as a full disk (ENOSPC) or a failing one (EIO) would,
// n = 1, 2, 3 ... until a run meets no failure. After every failed run esf said so and exited with 1, no
// file is under the target's name, nor anything beside it, and the database holds the rows it held (no
// mark of the export).
struct FileFaultCase {
  const char* name;
  std::vector<Command> before;
  // SQL run on the database after the commands before (a signed file, a receipt stored as a send would).
  std::vector<const char*> sql;
  Command command;
};

void PrintTo(const FileFaultCase& c, std::ostream* os) { *os << c.name; }

const char kSignedRow[] =
    "INSERT INTO es_WysylkaElektroniczna (sfw_IdNaglowka, sfw_XMLPodpisany, sfw_Status) VALUES (1, "
    "CAST('<podpisany/>' AS BLOB), 1)";

const FileFaultCase kFileCases[] = {
    {"export", {{"import", "$DIR/sprawozdanie.xml"}, kApprove}, {}, {"export", "1", "$DIR/out/wynik.xml"}},
    {"export_signed",
     {{"import", "$DIR/sprawozdanie.xml"}, kApprove},
     {kSignedRow},
     {"export-signed", "1", "$DIR/out/wynik.xml"}},
    {"print_title", {{"import", "$DIR/sprawozdanie.xml"}}, {}, {"print", "1", "--out", "$DIR/out/wynik.pdf"}},
    {"print_part",
     {{"import", "$DIR/sprawozdanie.xml"}},
     {},
     {"print", "1", "--part", "1", "--out", "$DIR/out/wynik.pdf"}},
};

class EsfFileFaultTest : public EsfBooksFixture, public ::testing::WithParamInterface<FileFaultCase> {
 protected:
  void SetUp() override {
    EsfBooksFixture::SetUp();
    if (HasFatalFailure()) return;
    std::filesystem::copy_file(kExamples + "jednostka-inna-1-2.xml", dir_ + "/sprawozdanie.xml");
    std::filesystem::create_directory(dir_ + "/out");
    ASSERT_EQ(0, Run({"service", "Kalvero.SprawozdaniaFinansoweSvc", "show"})) << out_.str() << err_.str();
    for (const Command& command : GetParam().before) ASSERT_EQ(0, Run(Expand(command))) << out_.str() << err_.str();
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(db_.c_str(), &db));
    for (const char* sql : GetParam().sql)
      EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, sql, nullptr, nullptr, nullptr)) << sql;
    sqlite3_close(db);
  }
  void TearDown() override {
    FailNthFileStep(0, 0);
    EsfCommandTest::TearDown();
  }
  Command Expand(Command command) const { return Expanded(std::move(command), dir_); }
  std::set<std::string> Written() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_ + "/out"))
      names.insert(entry.path().filename().string());
    return names;
  }
};

TEST_P(EsfFileFaultTest, AFailureAtAnyStepOfTheFilesWriterLeavesNoFileAndNoMark) {
  const Command command = Expand(GetParam().command);
  const std::string target = command.back();
  const std::set<std::string> file = {std::filesystem::path(target).filename().string()};
  const Rows before = ReadRows(db_, kLayout);
  const std::string saved = dir_ + "/before.db";
  CopyDatabase(db_, saved);

  FailNthFileStep(0, 0);
  ASSERT_EQ(0, Run(command)) << out_.str() << err_.str();
  const long steps = CountedFileSteps();
  ASSERT_GE(steps, 4) << "the file was not written by the whole-file writer";
  ASSERT_EQ(file, Written());
  const Rows done = ReadRows(db_, kLayout);
  std::filesystem::remove(target);
  CopyDatabase(saved, db_);

  std::string faults;
  for (const int error : {ENOSPC, EIO}) {
    for (long n = 1;; ++n) {
      FailNthFileStep(n, error);
      const int rc = Run(command);
      const bool struck = CountedFileSteps() >= n;
      FailNthFileStep(0, 0);
      const std::string at = "step " + std::to_string(n) + " (" + std::strerror(error) + "): ";
      if (!struck) {
        EXPECT_EQ(0, rc) << at << out_.str() << err_.str();
        EXPECT_EQ(file, Written()) << at;
        EXPECT_EQ("", Difference(done, ReadRows(db_, kLayout))) << at;
        EXPECT_EQ(steps, n - 1) << at << "a run without a failure took another way";
        break;
      }
      ASSERT_LE(n, steps + 10) << "the command never ends without a failure";
      std::string wrong;
      if (rc != 1) wrong += "exit code " + std::to_string(rc) + "; ";
      const std::string said = out_.str() + err_.str();
      if (said.find("message box [") == std::string::npos && said.find("tip ") == std::string::npos &&
          err_.str().empty())
        wrong += "failed without a word; ";
      if (!Written().empty()) wrong += "left a file; ";
      if (const std::string changed = Difference(before, ReadRows(db_, kLayout)); !changed.empty())
        wrong += "changed rows:\n" + changed;
      if (!wrong.empty()) faults += at + wrong + "\n" + said.substr(0, 1500) + "\n";
      for (const std::string& name : Written()) std::filesystem::remove(dir_ + "/out/" + name);
      CopyDatabase(saved, db_);
    }
    std::filesystem::remove(target);
    CopyDatabase(saved, db_);
  }
  EXPECT_EQ("", faults) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Commands, EsfFileFaultTest, ::testing::ValuesIn(kFileCases),
                         [](const ::testing::TestParamInfo<FileFaultCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
