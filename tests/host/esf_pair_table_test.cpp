// Every pair of commands that change a statement, on one statement: one esf process held at a named point
// (ESF_HOLD_AT) while the other runs to its end, then let go, each way round. The commands that said done
// must have stored what they store run one after the other, in some order; a command that did not say done
// exits 1, says why and stores nothing; the database is whole, and no row outlives what it belongs to.
//
// Every run takes the whole table, one test a pair; ESF_PAIR_TABLE=N takes only the share N of 26, for a
// quick look by hand.
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>

#include "tests/connector/connector_fixture.h"
#include "tests/host/esf_command_fixture.h"
#include "tests/host/esf_rows.h"

namespace {

using Command = std::vector<std::string>;
const std::string kExamples = std::string(ESF_SOURCE_DIR) + "/examples/";

// How far statement 1 went; a pair starts where the later of its two commands starts. kPartsApproved:
// its parts approved, the statement not.
enum Stage { kPartMissing, kDraft, kPartsApproved, kApproved, kSigned, kSent };

struct PairCommand {
  const char* name;
  Stage stage;  // the first stage at which the command does its work
  Command args;
};

const Command kKeys = {"--dialog", "30001:select=1000=1,ok", "--dialog",
                       std::string("30002:set=1002=") + connector_test::kJanPassword + ",ok"};
Command WithKeys(Command c) {
  c.insert(c.end(), kKeys.begin(), kKeys.end());
  return c;
}

// $DIR is the test's folder, $SAME a new file name for each round, the
// same for both commands of the round (two commands writing one name: one writes it, the other is
// refused), $SIGNED the statement signed elsewhere.
const PairCommand kCommands[] = {
    // A statement of the name the edit gives: two statements must never share it.
    {"import", kDraft, {"import", "$DIR/drugi.xml"}},
    {"edit", kDraft, {"edit", "1", "--dialog", "7000:set=154=drugi,ok"}},
    {"partedit",
     kDraft,
     {"service", "Kalvero.SprawozdaniaFinansoweSvc", "steps=cell=59648=1:1,cell=59649=3:1", "command=16575", "--dialog",
      "26246:cell=26001=5:3,type=26001=100,key=enter,ok"}},
    {"approve", kDraft, {"approve", "1", "--date", "2026-03-10", "--answer", "yes"}},
    {"withdraw", kApproved, {"withdraw", "1"}},
    {"compute",
     kPartMissing,
     {"compute", "1", "1", "--dialog", "26235:pick=3008=Bilans - jednostka inna,ok", "--dialog", "26246:ok"}},
    {"export", kApproved, {"export", "1", "$SAME"}},
    {"delete", kDraft, {"delete", "1", "--answer", "yes"}},
    {"sign", kApproved, WithKeys({"sign", "1"})},
    {"send", kSigned, WithKeys({"send", "1", "--dialog", "26254:ok"})},
    {"upo", kSent, {"upo", "1"}},
    {"import-signed", kApproved, {"import-signed", "1", "$SIGNED", "--dialog", "26259:ok", "--answer", "yes"}},
    {"export-signed", kSigned, {"export-signed", "1", "$SAME"}},
    {"withdraw-part", kPartsApproved, {"withdraw-part", "1", "1"}},
    // Postings of both years the balance sheet is computed from.
    {"ledger", kPartMissing, {"ledger", "$DIR/wiecej.csv"}},
    // A statement of the name another definition gives.
    {"define", kPartMissing, {"define", "--dialog", "7000:set=154=Z ksiąg,pick=3007=Jednostka inna,click=7046,ok"}},
    {"object-new", kPartMissing, {"object", "new", "UMOWA", "--dialog", "31021:select=12320=0,set=1000/1387=Nowa,ok"}},
    {"object-edit",
     kPartMissing,
     {"object", "edit", "1", "--dialog", "31021:select=12320=0,set=1000/1387=Zmieniona,ok"}},
    {"print", kDraft, {"print", "1", "--out", "$SAME"}},
    // The receipt fetched, then saved to a file.
    {"upo-file", kSent, {"upo", "1", "--dialog", "3013:click=3029,click=3032,close", "--file", "$SAME"}},
};
constexpr size_t kCommandCount = sizeof kCommands / sizeof kCommands[0];

// The points a command is held at: every command's object points, a send's own, a computation's between
// its reads of the books, and a file's before it takes its name.
std::vector<std::string> HoldPoints(const PairCommand& c) {
  const std::string name = c.name;
  // The books are loaded in one transaction, with no object read or saved on the way.
  if (name == "ledger") return {};
  std::vector<std::string> points = {"object:loaded", "object:saving"};
  if (name == "send") points.insert(points.end(), {"send:taken", "send:recorded", "send:answered"});
  if (name == "compute") points.push_back("books:read");
  for (const std::string& arg : c.args)
    if (arg == "$SAME") points.push_back("file:linking");
  return points;
}

struct Pair {
  size_t first, second;  // first <= second
};
std::vector<Pair> AllPairs() {
  std::vector<Pair> pairs;
  for (size_t a = 0; a < kCommandCount; ++a)
    for (size_t b = a; b < kCommandCount; ++b) pairs.push_back({a, b});
  return pairs;
}
void PrintTo(const Pair& p, std::ostream* os) { *os << kCommands[p.first].name << " x " << kCommands[p.second].name; }

// The share of the table a run takes: ESF_PAIR_TABLE=N that share, else every pair.
constexpr size_t kShares = 26;
bool InThisRun(size_t index, std::string* which) {
  const char* chosen = std::getenv("ESF_PAIR_TABLE");
  if (!chosen || !*chosen || std::string(chosen) == "all") return true;
  const size_t share = size_t(std::atol(chosen)) % kShares;
  *which = "share " + std::to_string(share) + " of " + std::to_string(kShares);
  return index % kShares == share;
}

// What is compared: the rows, less what differs from run to run whatever the commands did (the log's
// lines and times, the change log, when a sending and its receipt happened; a signed document, a
// receipt, a package and a reference number by their length, as they carry the time they were made).
const std::set<std::string> kVarying = [] {
  std::set<std::string> s = kLayout;
  s.insert({"sqlite_sequence", "es_WysylkaElektronicznaLog", "pel_Szpieg", "ks_WczytanyPlik",
            "es_WysylkaElektroniczna.sfw_WyslanyData", "es_WysylkaElektroniczna.sfw_UpoData"});
  return s;
}();
const std::set<std::string> kByLength = {
    "es_WysylkaElektroniczna.sfw_XMLPodpisany", "es_WysylkaElektroniczna.sfw_Upo",
    "es_WysylkaElektroniczna.sfw_PaczkaZip",    "es_WysylkaElektroniczna.sfw_NrReferencyjny",
    "es_WysylkaElektroniczna.sfw_SkrotWysylki", "es_WysylkaElektroniczna.sfw_PaczkaWysylana"};

// Rows that belong to nothing, rows twice where one is the rule, and locks left behind ("" when none).
const char* const kOrphans[][2] = {
    {"a part without its statement",
     "SELECT COUNT(*) FROM es_SprawozdanieFinElement WHERE sfe_IdNaglowka NOT IN (SELECT sfn_Id FROM "
     "es_SprawozdanieFinNaglowek)"},
    {"a part's XML without its part",
     "SELECT COUNT(*) FROM es_SprawozdanieFinElementXml WHERE sfex_IdElementu NOT IN (SELECT sfe_Id FROM "
     "es_SprawozdanieFinElement)"},
    {"a sending without its statement",
     "SELECT COUNT(*) FROM es_WysylkaElektroniczna WHERE sfw_IdNaglowka NOT IN (SELECT sfn_Id FROM "
     "es_SprawozdanieFinNaglowek)"},
    {"a sending's log without its sending",
     "SELECT COUNT(*) FROM es_WysylkaElektronicznaLog WHERE sfwl_IdWysylki NOT IN (SELECT sfw_Id FROM "
     "es_WysylkaElektroniczna)"},
    {"two sendings of one statement",
     "SELECT COUNT(*) FROM (SELECT sfw_IdNaglowka FROM es_WysylkaElektroniczna GROUP BY 1 HAVING COUNT(*) > 1)"},
    {"two statements of one name",
     "SELECT COUNT(*) FROM (SELECT sfn_Nazwa FROM es_SprawozdanieFinNaglowek GROUP BY 1 HAVING COUNT(*) > 1)"},
    {"a lock left", "SELECT COUNT(*) FROM pel_blokada"},
};

// What a run of one or two commands left: each one's exit code and words, and the rows.
struct Run2 {
  int code[2] = {-1, -1};
  std::string said[2];
  Rows after;       // after both
  Rows afterFirst;  // serial runs: after the first
};

// Statement 1 of the example file, brought to a stage, with the connector, the tests' keys and the loopback
// gateway; esf run on it in processes of their own, one held at a point while another runs.
class EsfHeldCommandTest : public EsfBooksFixture {
 protected:
  void SetUp() override {
    EsfBooksFixture::SetUp();
    if (HasFatalFailure()) return;
    gateway_ = std::make_unique<connector_test::GatewayProcess>(std::vector<std::string>{"--receipt-delay", "1"});
    ASSERT_FALSE(gateway_->url.empty());
    const connector_test::TestPki& pki = connector_test::Pki();
    ASSERT_NO_FATAL_FAILURE(SetUpConnector(pki.keyFolder, pki.caFile, gateway_->url));
    std::filesystem::copy_file(kExamples + "jednostka-inna-1-2.xml", dir_ + "/roczne.xml");
    std::filesystem::copy_file(kExamples + "jednostka-inna-1-2.xml", dir_ + "/drugi.xml");
    std::ofstream(dir_ + "/wiecej.csv") << "posting;2024-06-30;131;730;1000.00;Sprzedaż\n"
                                           "posting;2025-06-30;131;730;1000.00;Sprzedaż\n";
    // A definable object to edit, and the definitions new ones take.
    ASSERT_EQ(0, Run({"ledger", kExamples + "objects.csv"})) << out_.str() << err_.str();
    ASSERT_EQ(0, Run({"object", "new", "UMOWA", "--dialog", "31021:select=12320=0,set=1000/1387=Pierwsza,ok"}))
        << out_.str() << err_.str();
  }

  // Statement 1 brought to the stage, and kept as the start of every run; with signedFile, the statement
  // signed (elsewhere, when the stage is not that far) in the file import-signed takes.
  void Prepare(Stage stage, bool signedFile) {
    ASSERT_EQ(0, Run({"import", dir_ + "/roczne.xml"})) << out_.str() << err_.str();
    // In the books' current year, so that the list shows it and its parts are computed from them; filed
    // with the tax administration, so that it is sent.
    Sql("UPDATE es_SprawozdanieFinNaglowek SET sfn_OkresOd = '2025-01-01 00:00:00', sfn_OkresDo = '2025-12-31 "
        "00:00:00', sfn_MiejsceSkladania = 1");
    if (stage == kPartMissing) Sql("DELETE FROM es_SprawozdanieFinElement WHERE sfe_Rodzaj = 1");
    if (stage < kPartsApproved) return;
    ASSERT_EQ(0, Run({"approve", "1", "--date", "2026-03-10", "--answer", "yes"})) << out_.str() << err_.str();
    if (stage == kPartsApproved) {
      ASSERT_EQ(0, Run({"withdraw", "1"})) << out_.str() << err_.str();
      return;
    }
    if (stage < kSigned && !signedFile) return;
    const std::string approved = dir_ + "/approved.db";
    CopyDatabase(db_, approved);
    ASSERT_EQ(0, Run(WithKeys({"sign", "1"}))) << out_.str() << err_.str();
    signed_ = dir_ + "/podpisany.xml";
    ASSERT_EQ(0, Run({"export-signed", "1", signed_})) << out_.str() << err_.str();
    if (stage < kSigned) {
      CopyDatabase(approved, db_);
      return;
    }
    // The gateway answers the first receipt request of a package "not ready" and every later one with the
    // receipt: that first request is made here, so that every send of a run meets the same gateway.
    const std::string unsent = dir_ + "/signed.db";
    CopyDatabase(db_, unsent);
    ASSERT_EQ(0, Run(WithKeys({"send", "1", "--dialog", "26254:ok"}))) << out_.str() << err_.str();
    if (stage < kSent) CopyDatabase(unsent, db_);
  }
  // The start of every run: the statement as prepared.
  void KeepStart() {
    start_ = dir_ + "/start.db";
    CopyDatabase(db_, start_);
  }

  void Sql(const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(db_.c_str(), &db));
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr)) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  long Count(const std::string& sql) const {
    sqlite3* db = nullptr;
    long n = -1;
    if (sqlite3_open_v2(db_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int(st, 0);
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return n;
  }

  Command Expand(Command c) {
    for (std::string& arg : c) {
      if (arg == "$SAME") arg = dir_ + "/same-" + std::to_string(rounds_);
      if (arg == "$SIGNED") arg = signed_;
      if (arg.rfind("$DIR/", 0) == 0) arg = dir_ + arg.substr(4);
    }
    return c;
  }

  // Waits for the process to end or (stopped) to stop, at most ten minutes (a sanitizer build on a machine
  // busy with the rest of the tests takes minutes to start a command that a quiet one starts in a second);
  // -2 when it stopped, -1 when it did not exit on its own (it is killed when it did not end in time).
  static int Wait(pid_t pid, bool untilStopped) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    for (;;) {
      int status = 0;
      const pid_t got = waitpid(pid, &status, WNOHANG | (untilStopped ? WUNTRACED : 0));
      if (got == pid) {
        if (WIFSTOPPED(status)) return -2;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      if (got < 0) return -1;
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
      }
      usleep(2000);
    }
  }
  std::string Slurp(const std::string& file) const {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // One command to its end in a process of its own.
  int RunOne(const Command& command, std::string* said) {
    const std::string output = dir_ + "/said-" + std::to_string(++outputs_);
    const int code = Wait(Spawn(Expand(command), output), false);
    *said = Slurp(output);
    return code;
  }

  // The two one after the other, from the start.
  Run2 Serial(const Command& first, const Command& second) {
    CopyDatabase(start_, db_);
    ++rounds_;
    Run2 r;
    r.code[0] = RunOne(first, &r.said[0]);
    r.afterFirst = ReadRows(db_, kVarying, kByLength);
    r.code[1] = RunOne(second, &r.said[1]);
    r.after = ReadRows(db_, kVarying, kByLength);
    return r;
  }

  // held stopped at point while other runs to its end, then let go. reached: whether held got there.
  Run2 Held(const Command& held, const std::string& point, const Command& other, bool* reached) {
    CopyDatabase(start_, db_);
    ++rounds_;
    Run2 r;
    const std::string output = dir_ + "/said-" + std::to_string(++outputs_);
    const pid_t pid = Spawn(Expand(held), output, [&] { setenv("ESF_HOLD_AT", point.c_str(), 1); });
    const int first = Wait(pid, true);
    *reached = first == -2;
    r.code[1] = RunOne(other, &r.said[1]);
    if (*reached) {
      kill(pid, SIGCONT);
      r.code[0] = Wait(pid, false);
    } else {
      r.code[0] = first;
    }
    r.said[0] = Slurp(output);
    r.after = ReadRows(db_, kVarying, kByLength);
    return r;
  }

  // What is wrong with the outcome of held and other at once, given the two orders one after the other
  // (heldFirst: held then other; otherFirst: other then held); "" when nothing is.
  std::string Judge(const Run2& at, const Run2& heldFirst, const Run2& otherFirst) {
    std::string wrong;
    const int h = at.code[0], o = at.code[1];
    for (int k = 0; k < 2; ++k) {
      if (at.code[k] != 0 && at.code[k] != 1) wrong += "exit code " + std::to_string(at.code[k]) + "; ";
      // Refused with its reason, or with the step of its window that could not be done.
      if (at.code[k] == 1 && at.said[k].find("esf: ") == std::string::npos &&
          !std::regex_search(at.said[k], std::regex("(^|\n)dialog [0-9]+: ")))
        wrong += "exit 1 without a word; ";
    }
    if (h == 0 && o == 0) {
      const bool asHeldFirst = heldFirst.code[0] == 0 && heldFirst.code[1] == 0 && at.after == heldFirst.after;
      const bool asOtherFirst = otherFirst.code[0] == 0 && otherFirst.code[1] == 0 && at.after == otherFirst.after;
      if (!asHeldFirst && !asOtherFirst) {
        wrong += "both done, but not as one after the other";
        if (heldFirst.code[0] == 0 && heldFirst.code[1] == 0)
          wrong += "; against held first:\n" + Difference(heldFirst.after, at.after);
        if (otherFirst.code[0] == 0 && otherFirst.code[1] == 0)
          wrong += "; against the other first:\n" + Difference(otherFirst.after, at.after);
        if (heldFirst.code[1] != 0 && otherFirst.code[1] != 0) wrong += " (one after the other, never both are done)";
      }
    } else if (h == 0) {
      // The held one alone is done: it must have stored what it stores alone.
      if (heldFirst.code[0] != 0)
        wrong += "the held command is done, but alone it is not";
      else if (at.after != heldFirst.afterFirst)
        wrong +=
            "the held command alone is done, but stored other rows:\n" + Difference(heldFirst.afterFirst, at.after);
    } else if (o == 0) {
      if (otherFirst.code[0] != 0)
        wrong += "the other command is done, but alone it is not";
      else if (at.after != otherFirst.afterFirst)
        wrong +=
            "the other command alone is done, but stored other rows:\n" + Difference(otherFirst.afterFirst, at.after);
    } else if (const Rows start = ReadRows(start_, kVarying, kByLength); at.after != start) {
      wrong += "neither is done, but rows changed:\n" + Difference(start, at.after);
    }
    if (IntegrityCheck() != "ok\n") wrong += "the database is damaged; ";
    for (const auto& [what, sql] : kOrphans)
      if (const long n = Count(sql); n != 0) wrong += std::string(what) + " (" + std::to_string(n) + "); ";
    return wrong;
  }

  std::unique_ptr<connector_test::GatewayProcess> gateway_;
  std::string start_, signed_;
  int outputs_ = 0, rounds_ = 0;
};

const char kChanged[] = "Dane zostały zmienione lub usunięte przez innego użytkownika.";
const Command& Args(const char* name) {
  for (const PairCommand& c : kCommands)
    if (std::string(c.name) == name) return c.args;
  static const Command none;
  return none;
}

// The list's "Popraw element" run by two people on two cells of one part: the one whose save is refused,
// or who cannot take the part, says so and exits 1; a part of an approved statement takes no change.
TEST_F(EsfHeldCommandTest, TwoPeopleOnTwoCellsOfOnePartNeverBothSayDone) {
  ASSERT_NO_FATAL_FAILURE(Prepare(kDraft, false));
  KeepStart();
  Command other = Args("partedit");
  other.back() = "26246:cell=26001=8:3,type=26001=200,key=enter,ok";
  const struct {
    const char* point;
    int held, other;
    const char* why;
  } cases[] = {
      {"object:loaded", 1, 0, kChanged},                         // read before the other's save, stored after it
      {"object:saving", 0, 1, "Obiekt zablokował użytkownik "},  // the part is taken
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.point);
    bool reached = false;
    const Run2 at = Held(Args("partedit"), c.point, other, &reached);
    ASSERT_TRUE(reached) << at.said[0];
    EXPECT_EQ(c.held, at.code[0]) << at.said[0];
    EXPECT_EQ(c.other, at.code[1]) << at.said[1];
    const std::string& refused = c.held ? at.said[0] : at.said[1];
    EXPECT_NE(std::string::npos, refused.find("command 16575: not done")) << refused;
    const size_t line = refused.find("esf: command 16575: ");
    EXPECT_NE(std::string::npos, line == std::string::npos ? line : refused.find(c.why, line)) << refused;
  }
  // A part of an approved statement shows its window without the grid's cells to type into.
  ASSERT_EQ(0, Run({"approve", "1", "--date", "2026-03-10", "--answer", "yes"})) << out_.str() << err_.str();
  EXPECT_EQ(1, Run(Args("partedit"))) << out_.str() << err_.str();
  EXPECT_NE(std::string::npos, err_.str().find("esf: command 16575: ")) << err_.str();
}

// Signing and withdrawing the approval of one statement at once: the signature is stored only on top of the
// statement approved as the signing read it, and the withdrawal is refused once a signature is stored.
TEST_F(EsfHeldCommandTest, ASignatureAndAWithdrawalOfOneStatementNeverBothSayDone) {
  ASSERT_NO_FATAL_FAILURE(Prepare(kApproved, false));
  KeepStart();
  const std::string state =
      "SELECT sfn_Zatwierdzony * 10 + (SELECT COUNT(*) FROM es_WysylkaElektroniczna WHERE sfw_IdNaglowka = sfn_Id "
      "AND sfw_XMLPodpisany IS NOT NULL) FROM es_SprawozdanieFinNaglowek";
  for (const char* held : {"sign", "withdraw"}) {
    SCOPED_TRACE(held);
    const bool signHeld = std::string(held) == "sign";
    bool reached = false;
    const Run2 at = Held(Args(held), "object:loaded", Args(signHeld ? "withdraw" : "sign"), &reached);
    ASSERT_TRUE(reached) << at.said[0];
    EXPECT_EQ(0, at.code[1]) << at.said[1];
    EXPECT_EQ(1, at.code[0]) << at.said[0];
    // Withdrawn and not signed, or approved and signed.
    EXPECT_EQ(signHeld ? 0 : 11, Count(state));
  }
}

// Approving a statement whose parts are approved while one part's approval is withdrawn: each held after it
// read what the list showed (the parts approved, the statement not) is refused by its check of what is
// stored when it saves, so that the statement is never approved over a part that is not.
TEST_F(EsfHeldCommandTest, AnApprovalAndAPartsWithdrawalNeverBothSayDone) {
  ASSERT_NO_FATAL_FAILURE(Prepare(kPartsApproved, false));
  KeepStart();
  // The statement's approval times ten, and its parts not approved.
  const std::string state =
      "SELECT sfn_Zatwierdzony * 10 + (SELECT COUNT(*) FROM es_SprawozdanieFinElement WHERE sfe_IdNaglowka = sfn_Id "
      "AND sfe_Zatwierdzony = 0) FROM es_SprawozdanieFinNaglowek";
  const struct {
    const char *held, *other, *why;
    long state;
  } cases[] = {
      {"approve", "withdraw-part", "Nie można zatwierdzić e-Sprawozdania, jeżeli jego elementy są niezatwierdzone.", 1},
      {"withdraw-part", "approve", "Nie można wycofać zatwierdzenia elementu, jeżeli zatwierdzono e-Sprawozdanie.", 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.held);
    bool reached = false;
    const Run2 at = Held(Args(c.held), "object:loaded", Args(c.other), &reached);
    ASSERT_TRUE(reached) << at.said[0];
    EXPECT_EQ(0, at.code[1]) << at.said[1];
    EXPECT_EQ(1, at.code[0]) << at.said[0];
    EXPECT_NE(std::string::npos, at.said[0].find(std::string("esf: ") + c.held + ": " + c.why)) << at.said[0];
    EXPECT_EQ(c.state, Count(state));
  }
}

// Two signings of one statement at once: one sending row, one signature.
TEST_F(EsfHeldCommandTest, TwoSigningsOfOneStatementAtOnceStoreOneSending) {
  ASSERT_NO_FATAL_FAILURE(Prepare(kApproved, false));
  KeepStart();
  bool reached = false;
  const Run2 at = Held(Args("sign"), "object:loaded", Args("sign"), &reached);
  ASSERT_TRUE(reached) << at.said[0];
  EXPECT_EQ(0, at.code[1]) << at.said[1];
  EXPECT_EQ(1, at.code[0]) << at.said[0];
  EXPECT_NE(std::string::npos, at.said[0].find(kChanged)) << at.said[0];
  EXPECT_EQ(1, Count("SELECT COUNT(*) FROM es_WysylkaElektroniczna"));
}

// Two fetches of one receipt at once: one stores it, the other finds it held and says so; the log tells one fetch.
TEST_F(EsfHeldCommandTest, TwoFetchesOfOneReceiptAtOnceStoreItOnce) {
  ASSERT_NO_FATAL_FAILURE(Prepare(kSent, false));
  KeepStart();
  bool reached = false;
  const Run2 at = Held(Args("upo"), "object:loaded", Args("upo"), &reached);
  ASSERT_TRUE(reached) << at.said[0];
  EXPECT_EQ(0, at.code[1]) << at.said[1];
  EXPECT_EQ(1, at.code[0]) << at.said[0];
  EXPECT_TRUE(std::regex_search(
      at.said[0],
      std::regex("esf: upo: Poświadczenie odbioru dla numeru referencyjnego [0-9a-f-]+ jest już zapisane\\.")))
      << at.said[0];
  EXPECT_EQ(1, Count("SELECT COUNT(*) FROM es_WysylkaElektronicznaLog WHERE sfwl_Opis LIKE 'Pobrano poświadczenie%'"));
}

// A statement deleted while one of its parts is computed: the delete waits for the computation, which stores the
// part; nobody's work in the part's window is lost.
TEST_F(EsfHeldCommandTest, AStatementIsNotDeletedWhileAPartOfItIsComputed) {
  ASSERT_NO_FATAL_FAILURE(Prepare(kPartMissing, false));
  KeepStart();
  const long parts = Count("SELECT COUNT(*) FROM es_SprawozdanieFinElement");
  bool reached = false;
  const Run2 at = Held(Args("compute"), "object:saving", Args("delete"), &reached);
  ASSERT_TRUE(reached) << at.said[0];
  EXPECT_EQ(1, at.code[1]) << at.said[1];
  EXPECT_EQ(0, at.code[0]) << at.said[0];
  EXPECT_NE(std::string::npos, at.said[1].find("Element Bilans tego e-Sprawozdania jest właśnie wyliczany."))
      << at.said[1];
  EXPECT_EQ(parts + 1, Count("SELECT COUNT(*) FROM es_SprawozdanieFinElement WHERE sfe_IdNaglowka = 1"));
}

// One part computed twice at once: the second waits for the first, which stores it once.
TEST_F(EsfHeldCommandTest, OnePartComputedTwiceAtOnceIsStoredOnce) {
  ASSERT_NO_FATAL_FAILURE(Prepare(kPartMissing, false));
  KeepStart();
  bool reached = false;
  const Run2 at = Held(Args("compute"), "object:saving", Args("compute"), &reached);
  ASSERT_TRUE(reached) << at.said[0];
  EXPECT_EQ(1, at.code[1]) << at.said[1];
  EXPECT_EQ(0, at.code[0]) << at.said[0];
  EXPECT_NE(std::string::npos, at.said[1].find("Element Bilans tego e-Sprawozdania jest właśnie wyliczany."))
      << at.said[1];
  EXPECT_EQ(1, Count("SELECT COUNT(*) FROM es_SprawozdanieFinElement WHERE sfe_Rodzaj = 1"));
}

// Two people change one definable object at once: the one whose window read the object before the other's
// save (or saves after it) is refused with the module's reason and exits 1; what is stored is the other's.
TEST_F(EsfHeldCommandTest, TwoEditsOfOneObjectNeverBothSayDone) {
  ASSERT_NO_FATAL_FAILURE(Prepare(kPartMissing, false));
  KeepStart();
  Command other = Args("object-edit");
  other.back() = "31021:select=12320=0,set=1000/1387=Druga,ok";
  for (const char* point : {"object:loaded", "object:saving"}) {
    SCOPED_TRACE(point);
    bool reached = false;
    const Run2 at = Held(Args("object-edit"), point, other, &reached);
    ASSERT_TRUE(reached) << at.said[0];
    EXPECT_EQ(0, at.code[1]) << at.said[1];
    EXPECT_EQ(1, at.code[0]) << at.said[0];
    EXPECT_NE(std::string::npos, at.said[0].find(kChanged)) << at.said[0];
    EXPECT_NE(std::string::npos, at.said[0].find("object edit: nothing changed")) << at.said[0];
    ASSERT_EQ(0, Run({"object", "show", "1"})) << err_.str();
    EXPECT_NE(std::string::npos, out_.str().find("\tDruga\n")) << out_.str();
  }
}

// One file imported twice at once: one statement of its name.
TEST_F(EsfHeldCommandTest, OneFileImportedTwiceAtOnceMakesOneStatement) {
  ASSERT_NO_FATAL_FAILURE(Prepare(kDraft, false));
  KeepStart();
  bool reached = false;
  const Run2 at = Held(Args("import"), "object:saving", Args("import"), &reached);
  ASSERT_TRUE(reached) << at.said[0];
  EXPECT_EQ(0, at.code[1]) << at.said[1];
  EXPECT_EQ(1, at.code[0]) << at.said[0];
  EXPECT_NE(std::string::npos, at.said[0].find("Proszę podać unikatową nazwę pliku!")) << at.said[0];
  EXPECT_EQ(1, Count("SELECT COUNT(*) FROM es_SprawozdanieFinNaglowek WHERE sfn_Nazwa = 'drugi'"));
}

// Another computer's live lock, as a command running there holds it (PC2, "Anna", her lease running): on
// statement 1, on its balance sheet, on its sending, or on its balance sheet being computed. Its key is read
// from the statement as it stands: one the stage has not made yet is not planted.
struct OthersLock {
  const char* on;
  const char* key;  // obid, obextra, obtype
};
const OthersLock kOthersLocks[] = {
    {"the statement", "SELECT 1, 0, 447"},
    {"its balance sheet",
     "SELECT sfe_Id, 0, 448 FROM es_SprawozdanieFinElement WHERE sfe_IdNaglowka = 1 AND sfe_Rodzaj = 1"},
    {"its sending", "SELECT sfw_Id, 0, 449 FROM es_WysylkaElektroniczna WHERE sfw_IdNaglowka = 1"},
    {"its balance sheet being computed", "SELECT 1, 2, 447"},
};

struct LockedCommand {
  const char* name;
  Command args;
  bool wholeStatement;  // waits for every lock of the statement; else for the statement's own
};
struct LockedStage {
  const char* name;
  Stage stage;
  std::vector<LockedCommand> commands;
};
void PrintTo(const LockedStage& s, std::ostream* os) { *os << s.name; }

const LockedStage kLockedStages[] = {
    {"draft",
     kDraft,
     {{"delete", {"delete", "1", "--answer", "yes", "--answer", "yes"}, true},
      {"approve", Args("approve"), true},
      {"edit-part", Args("partedit"), false}}},
    {"part_missing", kPartMissing, {{"compute", Args("compute"), true}}},
    {"approved",
     kApproved,
     {{"withdraw", Args("withdraw"), true},
      {"sign", Args("sign"), true},
      {"import-signed", Args("import-signed"), true}}},
    {"signed",
     kSigned,
     {{"remove signatures", {"sign", "1", "--dialog", "7028:click=3036,close", "--answer", "yes"}, true},
      {"send", Args("send"), true}}},
    {"sent",
     kSent,
     {{"delete the sending data", {"upo", "1", "--dialog", "3013:click=3027,close", "--answer", "yes"}, true}}},
};

class EsfOthersLockTest : public EsfHeldCommandTest, public ::testing::WithParamInterface<LockedStage> {};

// Every command that changes or deletes a statement, run while another computer holds the statement, one of its
// parts, its sending or a part being computed: refused, naming her and when her lease ends, and nothing stored.
TEST_P(EsfOthersLockTest, ACommandThatChangesAStatementWaitsForAnotherComputersLockOnItOrItsParts) {
  const LockedStage& stage = GetParam();
  ASSERT_NO_FATAL_FAILURE(Prepare(stage.stage, stage.stage == kApproved));
  KeepStart();
  std::string faults;
  int planted = 0;
  for (const LockedCommand& c : stage.commands)
    for (const OthersLock& lock : kOthersLocks) {
      if (!c.wholeStatement && &lock != &kOthersLocks[0]) continue;
      CopyDatabase(start_, db_);
      Sql(std::string("INSERT INTO pel_blokada (obid, obextra, obtype, workstation, username, processid, processmark, "
                      "leaseend) SELECT k.*, 'PC2', 'Anna', 4242, 'inna/rozruch/pid:[1]/77', "
                      "CAST(strftime('%s', 'now') AS INTEGER) + 600 FROM (") +
          lock.key + ") AS k");
      if (LockRows(db_).empty()) continue;  // not made at this stage
      ++planted;
      const Rows before = ReadRows(db_, kVarying, kByLength);
      std::string said;
      const int code = RunOne(c.args, &said);
      const std::string at = std::string(c.name) + " while Anna holds " + lock.on + ": ";
      if (code != 1) faults += at + "exit " + std::to_string(code) + "\n";
      for (const char* named : {"użytkownik Anna na komputerze PC2", "blokada wygaśnie o "})
        if (said.find(named) == std::string::npos) faults += at + "does not say \"" + named + "\"\n";
      if (const std::string changed = Difference(before, ReadRows(db_, kVarying, kByLength)); !changed.empty())
        faults += at + "changed rows:\n" + changed;
      if (!faults.empty() && faults.size() < 4000 && faults.find(at) != std::string::npos) faults += said + "\n";
    }
  EXPECT_LT(0, planted);
  EXPECT_EQ("", faults);
}

INSTANTIATE_TEST_SUITE_P(Stages, EsfOthersLockTest, ::testing::ValuesIn(kLockedStages),
                         [](const ::testing::TestParamInfo<LockedStage>& info) {
                           return std::string(info.param.name);
                         });

class EsfPairTableTest : public EsfHeldCommandTest, public ::testing::WithParamInterface<Pair> {
 protected:
  void SetUp() override {
    size_t index = 0;
    while (index < AllPairs().size() &&
           (AllPairs()[index].first != GetParam().first || AllPairs()[index].second != GetParam().second))
      ++index;
    std::string which;
    if (!InThisRun(index, &which)) GTEST_SKIP() << "not in " << which << " of the pair table that ESF_PAIR_TABLE chose";
    EsfHeldCommandTest::SetUp();
    if (HasFatalFailure()) return;
    const PairCommand &a = kCommands[GetParam().first], &b = kCommands[GetParam().second];
    ASSERT_NO_FATAL_FAILURE(Prepare(std::max(a.stage, b.stage),
                                    std::string(a.name) == "import-signed" || std::string(b.name) == "import-signed"));
    KeepStart();
  }
  // A pair left to another run made nothing to clear away.
  void TearDown() override {
    if (!dir_.empty()) EsfHeldCommandTest::TearDown();
  }
};

TEST_P(EsfPairTableTest, EachHeldAtEachPointWhileTheOtherRunsDoesWhatOneAfterTheOtherDoes) {
  const PairCommand* commands[2] = {&kCommands[GetParam().first], &kCommands[GetParam().second]};
  // The two orders one after the other: what either may end as.
  const Run2 firstThenSecond = Serial(commands[0]->args, commands[1]->args);
  const Run2 secondThenFirst = Serial(commands[1]->args, commands[0]->args);
  std::string faults;
  int cases = 0, reachedCount = 0;
  for (int heldIndex = 0; heldIndex < 2; ++heldIndex) {
    // A command paired with itself is held one way round only: the other is the same.
    if (heldIndex == 1 && commands[0] == commands[1]) break;
    const PairCommand& held = *commands[heldIndex];
    const PairCommand& other = *commands[1 - heldIndex];
    const Run2& heldFirst = heldIndex == 0 ? firstThenSecond : secondThenFirst;
    const Run2& otherFirst = heldIndex == 0 ? secondThenFirst : firstThenSecond;
    for (const std::string& point : HoldPoints(held)) {
      ++cases;
      bool reached = false;
      const Run2 at = Held(held.args, point, other.args, &reached);
      reachedCount += reached;
      const std::string wrong = Judge(at, heldFirst, otherFirst);
      if (!wrong.empty())
        faults += std::string(held.name) + " held at " + point + (reached ? "" : " (not reached)") + " while " +
                  other.name + " ran: exit " + std::to_string(at.code[0]) + "/" + std::to_string(at.code[1]) + ": " +
                  wrong + "\n--- held said:\n" +
                  at.said[0].substr(at.said[0].size() > 1500 ? at.said[0].size() - 1500 : 0) +
                  "\n--- the other said:\n" +
                  at.said[1].substr(at.said[1].size() > 1500 ? at.said[1].size() - 1500 : 0) + "\n";
    }
  }
  EXPECT_EQ("", faults);
  std::printf("%s x %s: %d holds (%d reached); one after the other: %d/%d and %d/%d\n", commands[0]->name,
              commands[1]->name, cases, reachedCount, firstThenSecond.code[0], firstThenSecond.code[1],
              secondThenFirst.code[0], secondThenFirst.code[1]);
}

INSTANTIATE_TEST_SUITE_P(Pairs, EsfPairTableTest, ::testing::ValuesIn(AllPairs()),
                         [](const ::testing::TestParamInfo<Pair>& info) {
                           std::string name = std::string(kCommands[info.param.first].name) + "_x_" +
                                              kCommands[info.param.second].name;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
