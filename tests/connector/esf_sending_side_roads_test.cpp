// The side roads to a sending stopped on its way: each command a person may run on the statement after a `send`
// was killed, whatever the gateway holds of it by then, with the loopback gateway counting its filings.
#include <sys/resource.h>

#include <cstdio>
#include <random>

#include "tests/connector/esf_road_fixture.h"

namespace connector_test {
namespace {

using Command = std::vector<std::string>;

Command With(Command command, const Command& more) {
  command.insert(command.end(), more.begin(), more.end());
  return command;
}

const Command kAnna = {"--dialog", "30001:select=1000=0,ok"};
const Command kJan = {"--dialog", "30001:select=1000=1,ok", "--dialog",
                      std::string("30002:set=1002=") + kJanPassword + ",ok"};

// What the gateway holds of statement 1 once its send was killed.
enum Held { kNothing, kFiled, kAnother };
const char* const kHeldNames[] = {"the gateway holds nothing", "the gateway filed the package",
                                  "the gateway filed the statement with another package"};

class EsfSideRoadTest : public EsfRoadTest {
 protected:
  // Statements 1 and 2 approved, signed by Anna, shown by the list; a file of statement 1 signed otherwise.
  void SetUp() override {
    EsfRoadTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    Settings("https://127.0.0.1:9/");
    ASSERT_NO_FATAL_FAILURE(ApprovedCopiesToFile(2));
    ASSERT_EQ(0, Esf({"ledger", std::string(ESF_SOURCE_DIR) + "/examples/rok-2020.csv"})) << output_;
    other_ = dir_ + "/inny-podpis.xml";
    ASSERT_EQ(0, Esf(With({"sign", "1"}, kAnna))) << output_;
    ASSERT_EQ(0, Esf({"export-signed", "1", other_})) << output_;
    ASSERT_EQ(0, Esf({"sign", "1", "--dialog", "7028:click=3036,close", "--answer", "yes"})) << output_;
    ASSERT_EQ(0, Esf(With({"sign", "1"}, kAnna))) << output_;
    ASSERT_EQ(0, Esf(With({"sign", "2"}, kAnna))) << output_;
    start_ = dir_ + "/start.db";
    std::filesystem::copy_file(db_, start_);
  }

  // A database of its own from the start, a gateway of its own (its numbers from 1), and statement 1's send killed
  // with the gateway holding what is asked.
  void KilledSend(Held held, const std::string& name, std::unique_ptr<GatewayProcess>* gateway) {
    db_ = dir_ + "/" + name + ".db";
    std::filesystem::copy_file(start_, db_);
    *gateway = std::make_unique<GatewayProcess>();
    ASSERT_FALSE((*gateway)->url.empty());
    ASSERT_EQ(0, Esf({"setting", "GatewayUrl", (*gateway)->url})) << output_;
    OwnTemporaryFolder("tmp-" + name);
    if (held == kAnother) {
      // Filed first with a document, its sending data deleted: the package killed on its way never went.
      const std::string document = dir_ + "/uchwala.pdf";
      WriteFile(document, "%PDF-1.4 uchwała");
      ASSERT_EQ(0, Esf(With({"send", "1", "--dialog", "26254:select=3007=1,click=7041,ok", "--file", document}, kAnna)))
          << output_;
      ASSERT_EQ(0, Esf({"upo", "1", "--dialog", "3013:click=3027,close", "--answer", "yes"})) << output_;
    }
    setenv("ESF_KILL_AT", held == kFiled ? "send:answered" : "send:recorded", 1);
    EXPECT_EQ(-1, Esf(With({"send", "1", "--dialog", "26254:ok"}, kAnna))) << output_;  // killed
    unsetenv("ESF_KILL_AT");
    ASSERT_EQ("1 ", Sending());
    ASSERT_NE("", Recorded());
  }
  // The digest of a sending recorded as on its way ("" when none is).
  std::string Recorded() {
    return Value("SELECT COALESCE(sfw_SkrotWysylki, '') FROM es_WysylkaElektroniczna WHERE sfw_IdNaglowka = ?", 1);
  }
  // The gateway's own receipt of statement 1's filing, taken through a copy of the database ("" when it has none).
  std::string GatewaysReceipt(const std::string& name) {
    const std::string kept = db_, file = dir_ + "/upo-" + name + ".xml";
    db_ = dir_ + "/" + name + "-twin.db";
    std::filesystem::copy_file(kept, db_);
    (void)Esf(With({"send", "1", "--dialog", "26254:ok"}, kAnna));  // finishes the sending
    const bool filed = Sending().size() > 2 && Esf({"upo", "1"}) != -1 &&
                       Esf({"upo", "1", "--dialog", "3013:click=3032,close", "--file", file}) == 0;
    db_ = kept;
    return filed ? file : "";
  }

  std::string start_, other_;
};

// After a send killed with nothing, the package or another package of the statement at the gateway, each road
// either settles the sending with the gateway first, or changes nothing of it; the next send finishes it. The
// gateway's numbers follow each other: statement 2, sent last, gets the number after statement 1's one filing.
TEST_F(EsfSideRoadTest, EveryRoadAfterAKilledSendFilesTheStatementOnce) {
  const std::string typed = "7029:set=7044=9-reczny,ok";
  const Command window = {"service", "Kalvero.SprawozdaniaFinansoweSvc", "steps=cell=59648=1:1", "command=16591"};
  struct Road {
    const char* name;
    std::function<Command(const std::string& receipt)> command;
    int exit[3];          // by what the gateway holds
    bool settles;         // asks the gateway and leaves nothing recorded as on its way
    const char* said[3];  // in the output when given: a refusal names the gateway's number after it
  };
  const Road roads[] = {
      {"send",
       [&](const std::string&) {
         return With({"send", "1", "--dialog", "26254:ok"}, kAnna);
       },
       {0, 0, 1},
       true,
       {"send: done", "send: done", "wysłane wcześniej z innymi dokumentami"}},
      {"a typed number",
       [&](const std::string&) {
         return With(window, {"--dialog", "3013:click=3030,click=3034,close", "--dialog", typed});
       },
       {0, 1, 1},
       true,
       {"Wprowadzono nr referencyjny: 9-reczny", "Bramka przyjęła to e-Sprawozdanie pod numerem referencyjnym ",
        "Bramka przyjęła to e-Sprawozdanie pod numerem referencyjnym "}},
      {"the gateway's receipt imported",
       [&](const std::string& receipt) {
         return With(window, {"--dialog", "3013:click=3030,click=3033,close", "--answer", "yes", "--file", receipt});
       },
       {1, 0, 0},
       true,
       {nullptr, "command 16591: done", "command 16591: done"}},
      {"\"Usuń dane wysyłki\"",
       [&](const std::string&) { return Command{"upo", "1", "--dialog", "3013:click=3027,close", "--answer", "yes"}; },
       {1, 1, 1},
       false,
       {"it is not sent", "it is not sent", "it is not sent"}},
      {"another signer",
       [&](const std::string&) {
         return With({"sign", "1"}, kJan);
       },
       {0, 1, 1},
       true,
       {"sign: done", "jego podpisów nie można już zmienić", "jego podpisów nie można już zmienić"}},
      {"delete-signatures",
       [&](const std::string&) { return Command{"sign", "1", "--dialog", "7028:click=3036,close", "--answer", "yes"}; },
       {0, 1, 1},
       true,
       {"sign: done", "jego podpisów nie można już zmienić", "jego podpisów nie można już zmienić"}},
      {"import-signed",
       [&](const std::string&) {
         return Command{"import-signed", "1", other_, "--dialog", "26259:ok", "--answer", "yes"};
       },
       {0, 1, 1},
       true,
       {"import-signed: done", "jego podpisów nie można już zmienić", "jego podpisów nie można już zmienić"}},
      {"upo",
       [&](const std::string&) {
         return Command{"upo", "1"};
       },
       {1, 1, 1},
       false,
       {"it is not sent", "it is not sent", "it is not sent"}},
      {"export",
       [&](const std::string&) {
         return Command{"export", "1", dir_ + "/eksport-" + std::to_string(++files_)};
       },
       {0, 0, 0},
       false,
       {"export: done", "export: done", "export: done"}},
      {"export-signed",
       [&](const std::string&) {
         return Command{"export-signed", "1", dir_ + "/podpisany-" + std::to_string(++files_)};
       },
       {0, 0, 0},
       false,
       {"export-signed: done", "export-signed: done", "export-signed: done"}},
  };
  int n = 0;
  for (const Road& road : roads)
    for (Held held : {kNothing, kFiled, kAnother}) {
      SCOPED_TRACE(std::string(road.name) + ", " + kHeldNames[held]);
      const std::string name = "case-" + std::to_string(++n);
      std::unique_ptr<GatewayProcess> gateway;
      ASSERT_NO_FATAL_FAILURE(KilledSend(held, name, &gateway));
      std::string receipt;
      if (std::string(road.name).find("receipt") != std::string::npos) {
        // The gateway filed nothing: it has no receipt to give.
        if (held == kNothing) continue;
        receipt = GatewaysReceipt(name);
        ASSERT_NE("", receipt);
      }
      EXPECT_EQ(road.exit[held], Esf(road.command(receipt))) << output_;
      if (road.said[held]) {
        EXPECT_NE(std::string::npos, output_.find(road.said[held])) << output_;
      }
      const std::string sending = Sending();
      if (road.settles) {
        EXPECT_EQ("", Recorded());
        // A filing found is the statement's sending, with the package that went when it is the one filed; a refusal
        // names its number.
        if (held != kNothing) {
          EXPECT_EQ(" 1-", sending.substr(1, 3)) << sending;
          EXPECT_NE("1", sending.substr(0, 1)) << sending;
          EXPECT_EQ(held == kFiled, HasPackage()) << sending;
          if (road.exit[held]) {
            EXPECT_NE(std::string::npos, output_.find(sending.substr(2))) << output_;
          }
        }
      } else {
        EXPECT_NE("", Recorded());
        EXPECT_EQ("1 ", sending);
      }
      // The next send finishes what is left; statement 1 is filed once at most.
      (void)Esf(With({"send", "1", "--dialog", "26254:ok"}, kAnna));
      const bool filed = Sending().find(" 1-") == 1;
      ASSERT_EQ(0, Esf(With({"send", "2", "--dialog", "26254:ok"}, kAnna))) << output_;
      EXPECT_EQ(filed ? "2-" : "1-", Sending(2).substr(2, 2)) << Sending() << " / " << Sending(2);
    }
}

// A command held as it opens its window while another process removes the signatures or sends the statement: let
// go, it finds its window's link disabled and says why in the words of the state the other left, exit 1.
TEST_F(EsfRoadTest, ACommandFindingItsStatementChangedMeanwhileNamesTheNewState) {
  GatewayProcess gateway;
  ASSERT_FALSE(gateway.url.empty());
  Settings(gateway.url);
  ASSERT_NO_FATAL_FAILURE(ApprovedExampleToFile());
  ASSERT_EQ(0, Esf(With({"sign", "1"}, kAnna))) << output_;
  const std::string other = dir_ + "/podpisany.xml";
  ASSERT_EQ(0, Esf({"export-signed", "1", other})) << output_;
  const std::string start = dir_ + "/start.db";
  std::filesystem::copy_file(db_, start);
  const Command send = With({"send", "1", "--dialog", "26254:ok"}, kAnna);
  const struct {
    const char* what;
    Command held, other;
    const char* said;  // followed by the number when the other sent it
  } cases[] = {
      {"send while the signatures are removed", send,
       Command{"sign", "1", "--dialog", "7028:click=3036,close", "--answer", "yes"},
       "esf: send: e-Sprawozdanie nie jest podpisane: jego podpisy usunął w tym czasie inny użytkownik.\n"},
      {"send while another sends", send, send,
       "esf: send: e-Sprawozdanie zostało w tym czasie wysłane przez innego użytkownika, numer referencyjny "},
      {"import-signed while another sends",
       Command{"import-signed", "1", other, "--dialog", "26259:ok", "--answer", "yes"}, send,
       "esf: import-signed: e-Sprawozdanie zostało w tym czasie wysłane przez innego użytkownika, numer "
       "referencyjny "},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    db_ = dir_ + "/case-" + std::to_string(++n) + ".db";
    std::filesystem::copy_file(start, db_);
    Command args = {ESF_BIN_DIR "/esf", "--registry", registry_, "--db", db_};
    args.insert(args.end(), c.held.begin(), c.held.end());
    const std::string heldOut = dir_ + "/held-" + std::to_string(n) + ".out";
    const pid_t held = StartHeldAt("object:loaded", args, heldOut);
    ASSERT_GT(held, 0) << ReadFile(heldOut);
    ASSERT_EQ(0, Esf(c.other)) << output_;
    const std::string after = Sending();
    kill(held, SIGCONT);
    int status = 0;
    ASSERT_EQ(held, waitpid(held, &status, 0));
    const std::string said = ReadFile(heldOut);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << said;
    const std::string number = after.size() > 2 ? after.substr(2) : "";
    EXPECT_NE(std::string::npos, said.find(c.said + (number.empty() ? "" : number))) << said;
    EXPECT_EQ(std::string::npos, said.find("esf: " + c.held[0] + ": dialog ")) << said;
    EXPECT_EQ(after, Sending());
  }
}

// export-signed only reads: another computer at the statement's sending window (its statement and sending locked,
// the lease running) does not stop it, and it writes the signed statement as stored.
TEST_F(EsfRoadTest, ExportSignedReadsWhileAnotherComputerHoldsTheSending) {
  Settings("https://127.0.0.1:9/");
  ASSERT_NO_FATAL_FAILURE(ApprovedExampleToFile());
  ASSERT_EQ(0, Esf(With({"sign", "1"}, kAnna))) << output_;
  sqlite3* db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(db_.c_str(), &db));
  EXPECT_EQ(SQLITE_OK,
            sqlite3_exec(db,
                         "INSERT INTO pel_blokada (obid, obextra, obtype, workstation, username, processid, "
                         "processmark, leaseend) SELECT k.*, 'PC2', 'Anna', 4242, 'inna/rozruch/pid:[1]/77', "
                         "CAST(strftime('%s', 'now') AS INTEGER) + 600 FROM (SELECT 1, 0, 447 UNION ALL "
                         "SELECT sfw_Id, 0, 449 FROM es_WysylkaElektroniczna) AS k",
                         nullptr, nullptr, nullptr));
  sqlite3_close(db);
  const std::string file = dir_ + "/podpisany.xml";
  EXPECT_EQ(0, Esf({"export-signed", "1", file})) << output_;
  EXPECT_EQ(StoredSigned(), ReadFile(file));
  EXPECT_EQ("2", Value("SELECT COUNT(*) FROM pel_blokada WHERE workstation = 'PC2' AND ? > 0", 1));
}

// Starts esf (args after its program) in a process of its own, its output to out, with the file-size limit given:
// its pid.
pid_t StartEsf(const Command& args, const std::string& out, rlim_t fileLimit) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (fileLimit) {
      struct rlimit files {
        fileLimit, fileLimit
      };
      setrlimit(RLIMIT_FSIZE, &files);
    }
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
    std::vector<char*> argv = {const_cast<char*>(ESF_BIN_DIR "/esf")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Its exit code (-1 when it did not exit on its own).
int Finished(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A send whose gateway answers while another process holds an open write transaction (an approval of another
// statement in the middle of its save): the send waits for it, within its lease, and stores its sending whole.
TEST_F(EsfRoadTest, ASendAnsweredBesideAnotherWriteTransactionKeepsItsNumber) {
  GatewayProcess gateway;
  ASSERT_FALSE(gateway.url.empty());
  Settings(gateway.url);
  ASSERT_NO_FATAL_FAILURE(ApprovedCopiesToFile(1));
  // Statement 2, its parts not approved yet.
  const std::string second = dir_ + "/drugie.xml";
  std::filesystem::copy_file(std::string(ESF_SOURCE_DIR) + "/examples/jednostka-inna-1-2.xml", second);
  ASSERT_EQ(0, Esf({"import", second})) << output_;
  ASSERT_EQ(0, Esf(With({"sign", "1"}, kAnna))) << output_;
  const Command base = {"--registry", registry_, "--db", db_};
  Command approve = {ESF_BIN_DIR "/esf"};
  approve.insert(approve.end(), base.begin(), base.end());
  approve.insert(approve.end(), {"approve", "2", "--date", "2021-03-01", "--answer", "yes"});
  Command send = {ESF_BIN_DIR "/esf"};
  send.insert(send.end(), base.begin(), base.end());
  send = With(send, With({"send", "1", "--dialog", "26254:ok"}, kAnna));
  const std::string approveOut = dir_ + "/approve.out", sendOut = dir_ + "/send.out";
  // The send held as the gateway takes its package; the approval then held after it stored a part's approval, in
  // its transaction; the send let go to its answer.
  const pid_t sending = StartHeldAt("send:taken", send, sendOut);
  ASSERT_GT(sending, 0) << ReadFile(sendOut);
  const pid_t approving = StartHeldAt("object:saving@2", approve, approveOut);
  ASSERT_GT(approving, 0) << ReadFile(approveOut);
  kill(sending, SIGCONT);
  // The approval let go once the send may have met its transaction (a save waits 3 s before it gives up); a send
  // slower to get there only waits less.
  sleep(5);
  kill(approving, SIGCONT);
  EXPECT_EQ(0, Finished(approving)) << ReadFile(approveOut);
  EXPECT_EQ(0, Finished(sending)) << ReadFile(sendOut);
  EXPECT_EQ(" 1-", Sending().substr(1, 3)) << ReadFile(sendOut);
  EXPECT_TRUE(HasPackage());
  EXPECT_EQ("",
            Value("SELECT COALESCE(sfw_SkrotWysylki, '') FROM es_WysylkaElektroniczna WHERE sfw_IdNaglowka = ?", 1));
  EXPECT_EQ("1", Value("SELECT sfn_Zatwierdzony FROM es_SprawozdanieFinNaglowek WHERE sfn_Id = ?", 2));
}

// A send with a large document under a file-size limit that lets the database take less than the whole sending.
// Whatever the limit, the statement is filed once, and a statement the gateway filed shows its number: stored with
// the sending, or alone, the package left for the next receipt request (no limit) to take as the archive; where the
// database takes nothing at all after the answer, the send names the number and the next send stores it.
TEST_F(EsfRoadTest, ASendUnderAFileSizeLimitKeepsTheNumberTheGatewayGave) {
  Settings("https://127.0.0.1:9/");
  ASSERT_NO_FATAL_FAILURE(ApprovedCopiesToFile(1));
  ASSERT_EQ(0, Esf(With({"sign", "1"}, kAnna))) << output_;
  // A document that does not pack smaller: the package's pages outnumber the rest of the sending's.
  const std::string document = dir_ + "/zalacznik.pdf";
  std::string bytes = "%PDF-1.4 ";
  std::mt19937 random(95);
  while (bytes.size() < 160 * 1024) bytes += char(random() & 0xFF);
  WriteFile(document, bytes);
  const std::string start = dir_ + "/start.db";
  std::filesystem::copy_file(db_, start);
  int whole = 0, numberAlone = 0;
  for (int k = 0; k < 12; ++k) {
    const rlim_t limit = rlim_t(320 + 48 * k) * 1024;
    SCOPED_TRACE("limit " + std::to_string(limit));
    db_ = dir_ + "/limit-" + std::to_string(k) + ".db";
    std::filesystem::copy_file(start, db_);
    OwnTemporaryFolder("tmp-" + std::to_string(k));
    GatewayProcess gateway({"--receipt-delay", "100"});
    ASSERT_FALSE(gateway.url.empty());
    ASSERT_EQ(0, Esf({"setting", "GatewayUrl", gateway.url})) << output_;
    const std::string out = dir_ + "/limited-" + std::to_string(k) + ".out";
    const int code = Finished(StartEsf(With({"--registry", registry_, "--db", db_, "send", "1", "--dialog",
                                             "26254:select=3007=1,click=7041,ok", "--file", document},
                                            kAnna),
                                       out, limit));
    const std::string said = ReadFile(out), sending = Sending();
    const std::string log = Value("SELECT GROUP_CONCAT(sfwl_Opis, '|') FROM es_WysylkaElektronicznaLog WHERE ? > 0", 1);
    if (code == 0) {
      ++whole;
      EXPECT_EQ("2 1-", sending.substr(0, 4)) << said;
      EXPECT_TRUE(HasPackage()) << said;
      continue;
    }
    EXPECT_EQ(1, code) << said;
    if (sending.size() > 2) {
      ++numberAlone;
      EXPECT_EQ("2 1-", sending.substr(0, 4)) << said;
      EXPECT_FALSE(HasPackage()) << said;
      EXPECT_NE(std::string::npos, said.find("Baza danych przyjęła teraz tylko ten numer")) << said;
      EXPECT_NE(std::string::npos, log.find("Numer referencyjny wysyłki: " + sending.substr(2))) << log;
      EXPECT_EQ(1, Esf({"send", "1"})) << output_;
      EXPECT_NE(std::string::npos, output_.find("is sent already, reference number " + sending.substr(2))) << output_;
      // The receipt request, free of the limit, takes the package that went as the archive.
      EXPECT_EQ(0, Esf({"upo", "1"})) << output_;
      EXPECT_TRUE(HasPackage()) << output_;
      EXPECT_EQ(sending, Sending());
      continue;
    }
    // Nothing stored after the answer: the send says the number, and the next one stores it without a new filing;
    // nothing stored before the package went: the next send files it first.
    const size_t named = said.find("Bramka przyjęła e-Sprawozdanie pod numerem referencyjnym 1-");
    ASSERT_EQ(0, Esf(With({"send", "1", "--dialog", "26254:ok"}, kAnna))) << output_;
    EXPECT_EQ("2 1-", Sending().substr(0, 4)) << output_;
    if (named != std::string::npos) EXPECT_NE(std::string::npos, said.find(Sending().substr(2), named)) << said;
  }
  EXPECT_LT(0, whole);
  EXPECT_LT(0, numberAlone);
  std::printf("file-size limits: %d whole, %d the number alone\n", whole, numberAlone);
}

// "Usuń dane wysyłki" over a filing names its number in its question: answered no, nothing changes; answered yes,
// the statement may be signed anew and is then filed a second time, as the person chose.
TEST_F(EsfRoadTest, DeletingTheSendingDataNamesTheFilingItForgets) {
  GatewayProcess gateway({"--receipt-delay", "100"});
  ASSERT_FALSE(gateway.url.empty());
  Settings(gateway.url);
  ASSERT_NO_FATAL_FAILURE(ApprovedExampleToFile());
  ASSERT_EQ(0, Esf(With({"sign", "1"}, kAnna))) << output_;
  ASSERT_EQ(0, Esf(With({"send", "1", "--dialog", "26254:ok"}, kAnna))) << output_;
  const std::string number = Sending().substr(2);
  const Command remove = {"upo", "1", "--dialog", "3013:click=3027,close"};
  EXPECT_EQ(1, Esf(remove)) << output_;
  EXPECT_NE(std::string::npos, output_.find("e-Sprawozdanie zostało złożone pod numerem referencyjnym " + number +
                                            ". Po usunięciu danych wysyłki i zmianie podpisów wysłane ponownie "
                                            "zostanie złożone drugi raz."))
      << output_;
  EXPECT_EQ("2 " + number, Sending());
  ASSERT_EQ(0, Esf(With(remove, {"--answer", "yes"}))) << output_;
  ASSERT_EQ("1 ", Sending());
  ASSERT_EQ(0, Esf(With({"sign", "1"}, kJan))) << output_;
  ASSERT_EQ(0, Esf(With({"send", "1", "--dialog", "26254:ok"}, kAnna))) << output_;
  EXPECT_EQ("2 2-", Sending().substr(0, 4)) << Sending();
}

}  // namespace
}  // namespace connector_test
