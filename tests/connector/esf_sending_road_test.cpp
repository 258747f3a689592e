// The road a person takes in esf to send a signed statement and fetch or import its receipt through the
// statement list's windows, with the connector and the loopback gateway, as separate processes.
#include "tests/connector/esf_road_fixture.h"

namespace connector_test {
namespace {

// Lets the held send go on and waits for it: what it said, which must be that it stored nothing, exit 1.
std::string ReleasedSendStoringNothing(pid_t held, const std::string& out) {
  kill(held, SIGCONT);
  int status = 0;
  EXPECT_EQ(held, waitpid(held, &status, 0));
  const std::string said = ReadFile(out);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << said;
  EXPECT_NE(std::string::npos, said.find("send: nothing changed\n")) << said;
  return said;
}

TEST_F(EsfRoadTest, SignSendAndReceiptAgainstTheLoopbackGateway) {
  // The receipt is not ready when the send asks for it at once.
  GatewayProcess gateway({"--receipt-delay", "1"});
  ASSERT_FALSE(gateway.url.empty());
  Settings(gateway.url);
  ASSERT_NO_FATAL_FAILURE(ApprovedExampleToFile());

  // Piotr's key: its certificate, too, is protected by the password, so the chooser needs the password to
  // tell the certificate, and the signing uses what the chooser opened; one password window per command.
  const std::vector<std::string> piotr = {"--dialog", "30001:select=1000=2,ok", "--dialog",
                                          std::string("30002:set=1002=") + kPiotrPassword + ",ok"};
  std::vector<std::string> sign = {"sign", "1"}, send = {"send", "1", "--dialog", "26254:ok"}, upo = {"upo", "1"};
  for (auto* command : {&sign, &send}) command->insert(command->end(), piotr.begin(), piotr.end());
  ASSERT_EQ(0, Esf(sign)) << output_;
  EXPECT_EQ(std::string::npos, output_.find("dialog 30002: no --dialog script")) << output_;
  EXPECT_EQ("1 ", Sending());
  ASSERT_EQ(0, Esf(send)) << output_;
  const std::string sent = Sending();
  ASSERT_EQ(0u, sent.rfind("2 1-", 0)) << sent;
  ASSERT_EQ(0, Esf(upo)) << output_;
  EXPECT_EQ("3 " + sent.substr(2), Sending());
  // The receipt saved from the sending window is done, though the statement is as it was; never over a file.
  const std::vector<std::string> save = {"upo", "1", "--dialog", "3013:click=3032,close", "--file", dir_ + "/upo.xml"};
  ASSERT_EQ(0, Esf(save)) << output_;
  std::ifstream receipt(dir_ + "/upo.xml");
  EXPECT_NE(std::string::npos, std::string(std::istreambuf_iterator<char>(receipt), {}).find("Potwierdzenie"));
  EXPECT_EQ(1, Esf(save)) << output_;
  // "Pokaż UPO" has the host show the receipt held: esf writes its content out.
  ASSERT_EQ(0, Esf({"upo", "1", "--dialog", "3013:click=3031,close"})) << output_;
  const size_t shown = output_.find("document \"Urzędowe poświadczenie odbioru\"\n");
  ASSERT_NE(std::string::npos, shown) << output_;
  EXPECT_NE(std::string::npos, output_.find("Potwierdzenie", shown)) << output_;
  EXPECT_NE(std::string::npos, output_.find(sent.substr(2), shown)) << output_;
  // A step the sending window cannot take after the receipt: a file written is done, and the step is said; a
  // receipt only shown is not, and nothing is said stored. Before the receipt, nothing is written.
  const struct {
    const char* steps;
    bool file;
    int code;
    std::string said;
  } failing[] = {
      {"3013:click=3032,click=9999,close", true, 0, "upo-po.xml was written; a step could not be done: "},
      {"3013:click=3031,click=9999,close", false, 1, "esf: upo: nothing was stored, and the command did not end as "},
      {"3013:click=9999,click=3032,close", true, 1, "esf: upo: dialog 3013: no control 9999\n"},
  };
  for (const auto& f : failing) {
    SCOPED_TRACE(f.steps);
    const std::string file = dir_ + (f.code ? "/upo-przed.xml" : "/upo-po.xml");
    std::vector<std::string> upoStep = {"upo", "1", "--dialog", f.steps};
    if (f.file) upoStep.insert(upoStep.end(), {"--file", file});
    EXPECT_EQ(f.code, Esf(upoStep)) << output_;
    EXPECT_NE(std::string::npos, output_.find(f.said)) << output_;
    EXPECT_NE(std::string::npos, output_.find("no control 9999")) << output_;
    EXPECT_EQ(std::string::npos, output_.find("sending data of statement 1 was stored")) << output_;
    EXPECT_EQ(f.code == 0 && f.file, std::filesystem::exists(file));
    EXPECT_EQ("3 " + sent.substr(2), Sending());
  }
  // Nothing more to fetch, nor to send; the receipt held is not fetched over.
  EXPECT_EQ(1, Esf(upo));
  EXPECT_NE(std::string::npos, output_.find("esf: upo: Poświadczenie odbioru dla numeru referencyjnego " +
                                            sent.substr(2) + " jest już zapisane.\n"))
      << output_;
  EXPECT_EQ(1, Esf(send));
  EXPECT_EQ("3 " + sent.substr(2), Sending());
}

// A receipt is taken only for the statement's own filing. Another statement's receipt, imported, or fetched
// after that statement's number was typed in, names another signed file: it is refused with the reason and
// leaves the status, the number, the receipt and the log as they were. The statement's own is then taken.
TEST_F(EsfRoadTest, AReceiptOfAnotherStatementsFilingIsRefused) {
  // Each number's receipt is ready from its second request on: the sends leave both statements without one.
  GatewayProcess gateway({"--receipt-delay", "1"});
  ASSERT_FALSE(gateway.url.empty());
  Settings(gateway.url);
  const std::vector<std::string> anna = {"--dialog", "30001:select=1000=0,ok"};
  ASSERT_NO_FATAL_FAILURE(ApprovedCopiesToFile(2));
  for (int i = 1; i <= 2; ++i) {
    std::vector<std::string> sign = {"sign", std::to_string(i)},
                             send = {"send", std::to_string(i), "--dialog", "26254:ok"};
    sign.insert(sign.end(), anna.begin(), anna.end());
    send.insert(send.end(), anna.begin(), anna.end());
    ASSERT_EQ(0, Esf(sign)) << output_;
    ASSERT_EQ(0, Esf(send)) << output_;
    ASSERT_EQ("2 ", Sending(i).substr(0, 2));
  }
  const std::string first = Sending(1).substr(2), second = Sending(2).substr(2);
  ASSERT_EQ(0, Esf({"upo", "1"})) << output_;
  const std::string receipt = dir_ + "/upo-1.xml";
  ASSERT_EQ(0, Esf({"upo", "1", "--dialog", "3013:click=3032,close", "--file", receipt})) << output_;
  const std::string importIt = "3013:click=3033,close";
  const auto typed = [](const std::string& number) { return "7029:set=7044=" + number + ",ok"; };

  // Under its own number the statement refuses the first one's receipt for its number.
  EXPECT_EQ(1, Esf({"upo", "2", "--dialog", importIt, "--file", receipt})) << output_;
  EXPECT_NE(std::string::npos,
            output_.find("Numer referencyjny importowanego poświadczenia jest różny od numeru wpisanego."))
      << output_;
  // With the first one's number typed in, the receipt of that number, fetched or imported, names the first
  // one's signed file.
  ASSERT_EQ(0, Esf({"upo", "2", "--dialog", "3013:click=3034,close", "--dialog", typed(first)})) << output_;
  ASSERT_EQ("2 " + first, Sending(2));
  const std::string lines = LogLines(2);
  const std::vector<std::vector<std::string>> refused = {{"upo", "2"},
                                                         {"upo", "2", "--dialog", importIt, "--file", receipt}};
  for (const std::vector<std::string>& command : refused) {
    SCOPED_TRACE(command.size() > 2 ? "imported" : "fetched");
    EXPECT_EQ(1, Esf(command)) << output_;
    EXPECT_NE(std::string::npos, output_.find("Poświadczenie odbioru dotyczy innego dokumentu niż podpisane "
                                              "e-Sprawozdanie zapisane dla tego sprawozdania."))
        << output_;
    EXPECT_EQ("2 " + first, Sending(2));
    EXPECT_EQ(lines, LogLines(2));
  }
  // Its own number again: its own receipt is taken, and the first one keeps its own.
  ASSERT_EQ(0, Esf({"upo", "2", "--dialog", "3013:click=3034,close", "--dialog", typed(second)})) << output_;
  ASSERT_EQ(0, Esf({"upo", "2"})) << output_;
  EXPECT_EQ("3 " + second, Sending(2));
  EXPECT_EQ("3 " + first, Sending(1));
}

// A receipt is taken in the sending window only for the statement's own filing: one that names no document never
// by a statement not sent, signed or not. A refused import is not done, exits 1 and says why, and changes nothing.
// A receipt held gives way only to a stronger one (the gateway's, which names the signed file, over one that names
// none), fetched by `esf upo` or by the window's link; a fetch over the strongest, or an import of one that names
// none, says that it is held and changes nothing.
TEST_F(EsfRoadTest, AReceiptInTheSendingWindowIsTakenOnlyForTheStatementsOwnFiling) {
  GatewayProcess gateway({"--receipt-delay", "1"});
  ASSERT_FALSE(gateway.url.empty());
  Settings(gateway.url);
  ASSERT_EQ(0, Esf({"init"})) << output_;
  ASSERT_EQ(0, Esf({"import", std::string(ESF_SOURCE_DIR) + "/examples/jednostka-inna-1-2.xml"})) << output_;
  // The list shows the statements of the books' year.
  ASSERT_EQ(0, Esf({"ledger", std::string(ESF_SOURCE_DIR) + "/examples/rok-2020.csv"})) << output_;
  ASSERT_EQ(0, Esf({"approve", "1", "--date", "2021-03-01", "--answer", "yes"})) << output_;
  FiledElectronically();
  const std::vector<std::string> anna = {"--dialog", "30001:select=1000=0,ok"};
  const auto receipt = [&](const std::string& number, const std::string& code) {
    const std::string file = dir_ + "/upo-" + std::to_string(++files_) + ".xml";
    WriteFile(file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Potwierdzenie xmlns=\"urn:upo\"><NumerReferencyjny>" +
                        number + "</NumerReferencyjny><KodFormularza>" + code + "</KodFormularza></Potwierdzenie>");
    return file;
  };
  const std::string kod = "SprFinJednostkaInnaWZlotych";
  std::string number;  // the sending's, once sent
  const struct {
    const char* what;
    std::function<void()> before;
    const char* steps;  // on the sending window, answered yes; the receipt's links are shown by 3030 until there
                        // is a number; none: `esf upo`
    std::function<std::string()> file;
    int exit;
    std::function<std::string()> said;  // in the output; for a refusal, the reason on the error output
    std::function<std::string()> sending;
    const char* source;  // sfw_UpoZrodlo after it
  } steps[] = {
      {"never signed, a receipt naming no document", [] {}, "click=3030,click=3033",
       [&] { return receipt("7-abc", kod); }, 1,
       [] {
         return std::string(
             "esf: command 16591: Poświadczenie odbioru nie wskazuje dokumentu, a tego sprawozdania nie "
             "wysłano pod numerem referencyjnym 7-abc.");
       },
       [] { return std::string("0 "); }, ""},
      {"signed and unsent, a receipt naming no document",
       [&] {
         std::vector<std::string> sign = {"sign", "1"};
         sign.insert(sign.end(), anna.begin(), anna.end());
         ASSERT_EQ(0, Esf(sign)) << output_;
       },
       "click=3030,click=3033", [&] { return receipt("7-abc", kod); }, 1,
       [] {
         return std::string(
             "esf: command 16591: Poświadczenie odbioru nie wskazuje dokumentu, a tego sprawozdania nie "
             "wysłano pod numerem referencyjnym 7-abc.");
       },
       [] { return std::string("1 "); }, ""},
      {"signed and unsent, a receipt of another form", [] {}, "click=3030,click=3033",
       [&] { return receipt("7-abc", "SprFinJednostkaMalaWZlotych"); }, 1,
       [] { return std::string("esf: command 16591: Kod formularza jest niezgodny z kodem sprawozdania."); },
       [] { return std::string("1 "); }, ""},
      {"sent, a receipt of another number",
       [&] {
         std::vector<std::string> send = {"send", "1", "--dialog", "26254:ok"};
         send.insert(send.end(), anna.begin(), anna.end());
         ASSERT_EQ(0, Esf(send)) << output_;
         number = Sending().substr(2);
       },
       "click=3033", [&] { return receipt("7-abc", kod); }, 1,
       [] {
         return std::string(
             "esf: command 16591: Numer referencyjny importowanego poświadczenia jest różny od numeru wpisanego.");
       },
       [&] { return "2 " + number; }, ""},
      {"sent, a receipt of its number naming no document", [] {}, "click=3033", [&] { return receipt(number, kod); }, 0,
       [] { return std::string("command 16591: done"); }, [&] { return "3 " + number; }, "1"},
      {"the gateway's, naming the signed file, fetched over it", [] {}, nullptr, [] { return std::string(); }, 0,
       [] { return std::string("upo: done"); }, [&] { return "3 " + number; }, "0"},
      {"fetched again", [] {}, "click=3029", [] { return std::string(); }, 1,
       [&] {
         return "esf: command 16591: Poświadczenie odbioru dla numeru referencyjnego " + number + " jest już zapisane.";
       },
       [&] { return "3 " + number; }, "0"},
      {"one naming no document imported over it", [] {}, "click=3033", [&] { return receipt(number, kod); }, 1,
       [&] {
         return "esf: command 16591: Poświadczenie odbioru dla numeru referencyjnego " + number +
                " jest już zapisane. Zapisane poświadczenie wskazuje podpisane e-Sprawozdanie, a importowane nie "
                "wskazuje dokumentu.";
       },
       [&] { return "3 " + number; }, "0"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.before();
    ASSERT_FALSE(HasFatalFailure());
    const std::string lines = LogLines(1);
    std::vector<std::string> command = {"upo", "1"};
    if (step.steps)
      command = {"service",
                 "Kalvero.SprawozdaniaFinansoweSvc",
                 "steps=cell=59648=1:1",
                 "command=16591",
                 "--dialog",
                 std::string("3013:") + step.steps + ",close",
                 "--answer",
                 "yes"};
    if (const std::string file = step.file(); !file.empty()) command.insert(command.end(), {"--file", file});
    EXPECT_EQ(step.exit, Esf(command)) << output_;
    EXPECT_NE(std::string::npos, output_.find(step.said() + "\n")) << output_;
    EXPECT_EQ(step.sending(), Sending());
    EXPECT_EQ(step.source, Value("SELECT sfw_UpoZrodlo FROM es_WysylkaElektroniczna WHERE sfw_IdNaglowka = ?", 1));
    // A refusal writes nothing to the log either.
    if (step.exit) {
      EXPECT_EQ(lines, LogLines(1));
    }
  }
}

// A send killed at each moment: before its package goes (the record stored), after the gateway took it,
// after the answer reached the sender but before it was stored. The next send, on the same workstation or on
// another (another temporary folder), ends each with one filing and its one reference number, and stores the
// package that went: the gateway's numbers follow each other with no gap.
TEST_F(EsfRoadTest, ASendKilledAtAnyMomentFilesTheStatementOnce) {
  GatewayProcess gateway({"--receipt-delay", "100"});
  ASSERT_FALSE(gateway.url.empty());
  Settings(gateway.url);
  const char* moments[] = {"send:recorded", "send:taken", "send:answered", nullptr};
  const int rounds = 2, perRound = int(std::size(moments)), statements = rounds * perRound;
  ASSERT_NO_FATAL_FAILURE(ApprovedCopiesToFile(statements));
  const std::vector<std::string> anna = {"--dialog", "30001:select=1000=0,ok"};
  for (int i = 1; i <= statements; ++i) {
    const char* moment = moments[(i - 1) % perRound];
    const bool elsewhere = i > perRound;
    SCOPED_TRACE(std::string(moment ? moment : "not killed") + (elsewhere ? ", resumed elsewhere" : ""));
    const std::string killed = OwnTemporaryFolder("tmp-" + std::to_string(i));
    std::vector<std::string> sign = {"sign", std::to_string(i)},
                             send = {"send", std::to_string(i), "--dialog", "26254:ok"};
    sign.insert(sign.end(), anna.begin(), anna.end());
    send.insert(send.end(), anna.begin(), anna.end());
    ASSERT_EQ(0, Esf(sign)) << output_;
    if (moment) {
      setenv("ESF_KILL_AT", moment, 1);
      EXPECT_EQ(-1, Esf(send)) << output_;  // killed
      unsetenv("ESF_KILL_AT");
      EXPECT_EQ("1 ", Sending(i));
    }
    const std::string resumed = elsewhere ? OwnTemporaryFolder("tmp-" + std::to_string(i) + "-elsewhere") : killed;
    ASSERT_EQ(0, Esf(send)) << output_;
    EXPECT_NE(std::string::npos, output_.find("send: done")) << output_;
    EXPECT_EQ("2 " + std::to_string(i) + "-", Sending(i).substr(0, 3 + std::to_string(i).size())) << Sending(i);
    // Stored as a sending stores it, its package too; nothing of the run that ended it is left in its
    // temporary folder.
    EXPECT_TRUE(HasPackage(i));
    EXPECT_EQ("", Listing(resumed));
  }
  // A receipt that is not ready yet: the gateway's words, on the error output.
  std::string said;
  EXPECT_EQ(1, connector_test::Run({"sh", "-c",
                                    std::string(ESF_BIN_DIR) + "/esf --registry '" + registry_ + "' --db '" + db_ +
                                        "' upo 1 2>&1 >/dev/null"},
                                   &said));
  EXPECT_EQ("esf: upo: Bramka nie wydała poświadczenia odbioru (kod 202): Wysyłka jest w trakcie przetwarzania.\n",
            said);
}

// A send held after the gateway answered, whose lease runs out while another workstation finishes the sending:
// let go, it stores nothing of its own and says so, not done, exit 1; the sending stays as the other stored it.
TEST_F(EsfRoadTest, ASendWhoseLockWasTakenOverDoesNotCountTheOthersSendingAsItsOwn) {
  GatewayProcess gateway({"--receipt-delay", "100"});
  ASSERT_FALSE(gateway.url.empty());
  Settings(gateway.url);
  ASSERT_NO_FATAL_FAILURE(ApprovedExampleToFile());
  ASSERT_EQ(0, Esf({"sign", "1", "--dialog", "30001:select=1000=0,ok"})) << output_;
  const std::vector<std::string> send = {
      ESF_BIN_DIR "/esf",      "--registry", registry_, "--db", db_, "send", "1", "--dialog", "26254:ok", "--dialog",
      "30001:select=1000=0,ok"};
  OwnTemporaryFolder("tmp-held");
  const std::string heldOut = dir_ + "/held.out";
  const pid_t held = StartHeldAt("send:answered", send, heldOut);
  ASSERT_GT(held, 0) << ReadFile(heldOut);
  // Its lease runs out unrenewed, as one of another computer's.
  ASSERT_NO_FATAL_FAILURE(ExpireLeases(db_, "KSIEGOWOSC"));
  OwnTemporaryFolder("tmp-other");
  ASSERT_EQ(0, Esf(std::vector<std::string>(send.begin() + 5, send.end()))) << output_;
  const std::string finished = Sending();
  ASSERT_EQ(0u, finished.rfind("2 1-", 0)) << finished;
  ASSERT_TRUE(HasPackage());

  const std::string said = ReleasedSendStoringNothing(held, heldOut);
  EXPECT_EQ(std::string::npos, said.find("send: done")) << said;
  EXPECT_NE(std::string::npos, said.find("esf: send: Nie udało się zapisać danych wysyłki. Błąd zapisu do bazy "
                                         "danych. Dane zostały zmienione lub usunięte przez innego użytkownika.\n"))
      << said;
  EXPECT_EQ(finished, Sending());
  EXPECT_TRUE(HasPackage());
}

// A send held after recording its package, whose lease runs out while another process of the same computer (the
// same temporary folder) takes it over and finishes the sending, removing the files named by the package: let go,
// it says that another finished the sending, with the number the other stored, changes nothing, exit 1; the gateway
// filed the statement once.
TEST_F(EsfRoadTest, ASendFinishedByAnotherProcessOfTheSameComputerSaysSoWhenItGoesOn) {
  GatewayProcess gateway({"--receipt-delay", "100"});
  ASSERT_FALSE(gateway.url.empty());
  Settings(gateway.url);
  ASSERT_NO_FATAL_FAILURE(ApprovedCopiesToFile(2));
  const std::vector<std::string> anna = {"--dialog", "30001:select=1000=0,ok"};
  for (int i = 1; i <= 2; ++i) {
    std::vector<std::string> sign = {"sign", std::to_string(i)};
    sign.insert(sign.end(), anna.begin(), anna.end());
    ASSERT_EQ(0, Esf(sign)) << output_;
  }
  const std::vector<std::string> send = {
      ESF_BIN_DIR "/esf",      "--registry", registry_, "--db", db_, "send", "1", "--dialog", "26254:ok", "--dialog",
      "30001:select=1000=0,ok"};
  const std::string temporary = OwnTemporaryFolder("tmp-shared");
  const std::string heldOut = dir_ + "/held.out";
  const pid_t held = StartHeldAt("send:recorded", send, heldOut);
  ASSERT_GT(held, 0) << ReadFile(heldOut);
  // Its lease runs out unrenewed; the row stays this computer's.
  ASSERT_NO_FATAL_FAILURE(ExpireLeases(db_));
  ASSERT_EQ(0, Esf(std::vector<std::string>(send.begin() + 5, send.end()))) << output_;
  const std::string finished = Sending();
  ASSERT_EQ(0u, finished.rfind("2 1-", 0)) << finished;
  ASSERT_TRUE(HasPackage());
  const std::string log = LogLines(1);

  const std::string said = ReleasedSendStoringNothing(held, heldOut);
  EXPECT_EQ(std::string::npos, said.find("Nie można otworzyć pliku")) << said;
  EXPECT_NE(std::string::npos, said.find("esf: send: e-Sprawozdanie nie zostało wysłane: jego wysyłkę dokończył w tym "
                                         "czasie inny proces. Numer referencyjny wysyłki: " +
                                         finished.substr(2) + ".\n"))
      << said;
  EXPECT_EQ(finished, Sending());
  EXPECT_EQ(log, LogLines(1));
  EXPECT_TRUE(HasPackage());
  EXPECT_EQ("", Listing(temporary));
  // One filing so far at the gateway: the next statement gets the next number.
  std::vector<std::string> send2 = {"send", "2", "--dialog", "26254:ok"};
  send2.insert(send2.end(), anna.begin(), anna.end());
  ASSERT_EQ(0, Esf(send2)) << output_;
  EXPECT_EQ("2 2-", Sending(2).substr(0, 4)) << Sending(2);
}

// A statement sent, its sending data deleted ("Usuń dane wysyłki") and sent again: the gateway files a signed
// statement once and answers the number it got. With the same documents that package is the one filed, and is
// kept; with other documents nothing went: the number is kept, with no archive, and the send says so, not done.
TEST_F(EsfRoadTest, ASendAgainAfterTheSendingDataWereDeletedTakesTheNumberTheGatewayHolds) {
  GatewayProcess gateway({"--receipt-delay", "100"});
  ASSERT_FALSE(gateway.url.empty());
  Settings(gateway.url);
  ASSERT_NO_FATAL_FAILURE(ApprovedExampleToFile());
  const std::vector<std::string> anna = {"--dialog", "30001:select=1000=0,ok"};
  std::vector<std::string> sign = {"sign", "1"}, send = {"send", "1", "--dialog", "26254:ok"};
  sign.insert(sign.end(), anna.begin(), anna.end());
  send.insert(send.end(), anna.begin(), anna.end());
  ASSERT_EQ(0, Esf(sign)) << output_;
  ASSERT_EQ(0, Esf(send)) << output_;
  const std::string number = Sending().substr(2);
  const std::string document = dir_ + "/uchwala.pdf";
  WriteFile(document, "%PDF-1.4 uchwała");
  std::vector<std::string> withDocument = {"send",   "1",     "--dialog", "26254:select=3007=1,click=7041,ok",
                                           "--file", document};
  withDocument.insert(withDocument.end(), anna.begin(), anna.end());
  const struct {
    const char* what;
    std::vector<std::string> command;
    int exit;
    const char* said;
    bool archive;
  } cases[] = {
      {"the same documents", send, 0, "send: done\n", true},
      {"another document", withDocument, 1,
       "Dokumenty wybrane teraz nie zostały wysłane, a archiwum tamtej wysyłki nie jest zapisane.", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(0, Esf({"upo", "1", "--dialog", "3013:click=3027,close", "--answer", "yes"})) << output_;
    ASSERT_EQ("1 ", Sending());
    ASSERT_FALSE(HasPackage());
    EXPECT_EQ(c.exit, Esf(c.command)) << output_;
    EXPECT_NE(std::string::npos, output_.find(c.said)) << output_;
    if (c.exit)
      EXPECT_NE(std::string::npos, output_.find("Bramka przyjęła już to podpisane e-Sprawozdanie pod numerem "
                                                "referencyjnym " +
                                                number + ", wysłane wcześniej z innymi dokumentami."))
          << output_;
    EXPECT_EQ("2 " + number, Sending());
    EXPECT_EQ(c.archive, HasPackage());
  }
}

// A send stopped after its package was recorded: killed before it went, after the gateway took it, after the
// answer came, or held there while another workstation took its lease over. Whatever would change the signed
// statement it names (its signatures removed, then its approval withdrawn, given again, signed and sent; a signed
// file imported over it) first asks the gateway. A package the gateway holds is the statement's sending, its number
// and package stored, and the change is refused; one it never got leaves the change free, and the statement is
// filed once; while the gateway cannot be asked, the change is refused and nothing changes. A send held before its
// package went, whose sending another settled meanwhile, sends nothing when it goes on. The gateway's filings are
// counted by its numbers, which follow each other: statement 2, sent last, gets the next.
TEST_F(EsfRoadTest, ASendingTheGatewayTookIsSettledBeforeItsSignedStatementChanges) {
  ASSERT_NO_FATAL_FAILURE(ApprovedCopiesToFile(2));
  // No gateway yet: each case has its own, with numbers from 1.
  Settings("https://127.0.0.1:9/");
  const std::vector<std::string> anna = {"--dialog", "30001:select=1000=0,ok"};
  const auto with = [&](std::vector<std::string> command, const std::vector<std::string>& more) {
    command.insert(command.end(), more.begin(), more.end());
    return command;
  };
  const std::vector<std::string> sign1 = with({"sign", "1"}, anna),
                                 send1 = with({"send", "1", "--dialog", "26254:ok"}, anna),
                                 send2 = with({"send", "2", "--dialog", "26254:ok"}, anna),
                                 remove = {"sign", "1", "--dialog", "7028:click=3036,close", "--answer", "yes"};
  // Statement 1 signed, and another signed file of it to import; statement 2 signed.
  const std::string other = dir_ + "/inny-podpis.xml";
  ASSERT_EQ(0, Esf(sign1)) << output_;
  ASSERT_EQ(0, Esf({"export-signed", "1", other})) << output_;
  ASSERT_EQ(0, Esf(remove)) << output_;
  ASSERT_EQ(0, Esf(sign1)) << output_;
  ASSERT_EQ(0, Esf(with({"sign", "2"}, anna))) << output_;
  ASSERT_NE(ReadFile(other), StoredSigned());
  const std::string start = dir_ + "/start.db";
  std::filesystem::copy_file(db_, start);

  const std::vector<std::string> importOther = {"import-signed", "1", other, "--dialog", "26259:ok", "--answer", "yes"};
  const struct {
    const char* moment;
    bool takenOver;         // held there, its lease run out, rather than killed
    bool removeSignatures;  // else import the other signed file
    bool unreachable;       // the gateway cannot be asked at first: the change is refused, nothing changes
  } cases[] = {
      {"send:recorded", false, true, false}, {"send:recorded", false, false, false},
      {"send:taken", false, true, false},    {"send:taken", false, false, false},
      {"send:answered", false, true, false}, {"send:answered", false, false, false},
      {"send:answered", true, true, false},  {"send:answered", false, true, true},
      {"send:recorded", true, true, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.moment) + (c.takenOver ? " taken over" : " killed") +
                 (c.removeSignatures ? ", signatures removed" : ", a signed file imported") +
                 (c.unreachable ? ", the gateway out of reach first" : ""));
    db_ = dir_ + "/case-" + std::to_string(++n) + ".db";
    std::filesystem::copy_file(start, db_);
    GatewayProcess gateway({"--receipt-delay", "100"});
    ASSERT_FALSE(gateway.url.empty());
    ASSERT_EQ(0, Esf({"setting", "GatewayUrl", gateway.url})) << output_;
    const std::string temporary = OwnTemporaryFolder("tmp-" + std::to_string(n));
    const std::string signedBefore = StoredSigned();
    pid_t held = -1;
    const std::string heldOut = dir_ + "/held-" + std::to_string(n) + ".out";
    if (c.takenOver) {
      std::vector<std::string> args = {ESF_BIN_DIR "/esf", "--registry", registry_, "--db", db_};
      args.insert(args.end(), send1.begin(), send1.end());
      held = StartHeldAt(c.moment, args, heldOut);
      ASSERT_GT(held, 0) << ReadFile(heldOut);
      // Its lease runs out unrenewed, as one of another computer's.
      ASSERT_NO_FATAL_FAILURE(ExpireLeases(db_, "KSIEGOWOSC"));
      OwnTemporaryFolder("tmp-" + std::to_string(n) + "-other");
    } else {
      setenv("ESF_KILL_AT", c.moment, 1);
      EXPECT_EQ(-1, Esf(send1)) << output_;  // killed
      unsetenv("ESF_KILL_AT");
    }
    ASSERT_EQ("1 ", Sending());
    if (c.unreachable) {
      ASSERT_EQ(0, Esf({"setting", "GatewayUrl", "https://127.0.0.1:9/"})) << output_;
      EXPECT_EQ(1, Esf(c.removeSignatures ? remove : importOther)) << output_;
      EXPECT_EQ("1 ", Sending());
      EXPECT_EQ(signedBefore, StoredSigned());
      EXPECT_NE("", Value("SELECT sfw_SkrotWysylki FROM es_WysylkaElektroniczna WHERE sfw_IdNaglowka = ?", 1));
      ASSERT_EQ(0, Esf({"setting", "GatewayUrl", gateway.url})) << output_;
    }
    const bool filed = std::string(c.moment) != "send:recorded";
    EXPECT_EQ(filed ? 1 : 0, Esf(c.removeSignatures ? remove : importOther)) << output_;
    // Nothing is recorded as on its way any more.
    EXPECT_EQ("",
              Value("SELECT COALESCE(sfw_SkrotWysylki, '') FROM es_WysylkaElektroniczna WHERE sfw_IdNaglowka = ?", 1));
    if (filed) {
      // The gateway's first filing is the statement's sending, with what went; the signed statement stays.
      const std::string sending = Sending();
      EXPECT_EQ(0u, sending.rfind("2 1-", 0)) << sending;
      EXPECT_NE(std::string::npos, output_.find(sending.substr(2))) << output_;
      EXPECT_TRUE(HasPackage());
      EXPECT_EQ(signedBefore, StoredSigned());
      EXPECT_EQ(1, Esf({"withdraw", "1"})) << output_;
      EXPECT_EQ(1, Esf(send1)) << output_;
      EXPECT_EQ(sending, Sending());
    } else {
      EXPECT_NE(signedBefore, StoredSigned());
      if (c.removeSignatures) {
        EXPECT_EQ(0, Esf({"withdraw", "1"})) << output_;
        EXPECT_EQ(0, Esf({"approve", "1", "--date", "2021-03-02", "--answer", "yes"})) << output_;
        EXPECT_EQ(0, Esf(sign1)) << output_;
      }
      EXPECT_EQ(0, Esf(send1)) << output_;
      EXPECT_EQ("2 1-", Sending().substr(0, 4)) << Sending();
      EXPECT_TRUE(HasPackage());
    }
    if (held > 0) {
      ReleasedSendStoringNothing(held, heldOut);
    } else {
      EXPECT_EQ("", Listing(temporary));
    }
    // One filing so far at the gateway.
    ASSERT_EQ(0, Esf(send2)) << output_;
    EXPECT_EQ("2 2-", Sending(2).substr(0, 4)) << Sending(2);
  }
}

// Sent with a document, its sending data deleted, then sent again and stopped on its way: with another
// document, the gateway filed the statement with the first one, and the resumed send keeps the number, no archive,
// says that the documents chosen were not sent and is not done, as the same send not stopped does; with the same
// document that package is the one filed, kept as the archive. A sending found again is dated when the gateway
// filed it, as its receipt says, not when it was sent again.
TEST_F(EsfRoadTest, AResumedSendKeepsAsTheArchiveOnlyThePackageTheGatewayFiled) {
  GatewayProcess gateway;
  ASSERT_FALSE(gateway.url.empty());
  Settings(gateway.url);
  ASSERT_NO_FATAL_FAILURE(ApprovedExampleToFile());
  const std::vector<std::string> anna = {"--dialog", "30001:select=1000=0,ok"};
  std::vector<std::string> sign = {"sign", "1"}, resume = {"send", "1", "--dialog", "26254:ok"};
  sign.insert(sign.end(), anna.begin(), anna.end());
  resume.insert(resume.end(), anna.begin(), anna.end());
  ASSERT_EQ(0, Esf(sign)) << output_;
  const auto sendWith = [&](const std::string& name) {
    const std::string document = dir_ + "/" + name;
    WriteFile(document, "%PDF-1.4 " + name);
    std::vector<std::string> command = {"send",   "1",     "--dialog", "26254:select=3007=1,click=7041,ok",
                                        "--file", document};
    command.insert(command.end(), anna.begin(), anna.end());
    return command;
  };
  ASSERT_EQ(0, Esf(sendWith("uchwala.pdf"))) << output_;
  const std::string number = Sending().substr(2);
  ASSERT_EQ("3 " + number, Sending());
  // The receipt's time of filing, as local time in the database's spelling.
  const std::string receipt =
      Value("SELECT CAST(sfw_Upo AS TEXT) FROM es_WysylkaElektroniczna WHERE sfw_IdNaglowka = ?", 1);
  const std::smatch filedAt = [&] {
    std::smatch m;
    std::regex_search(receipt, m, std::regex("<DataWplyniecia>(\\d+)-(\\d+)-(\\d+)T(\\d+):(\\d+):(\\d+)Z<"));
    return m;
  }();
  ASSERT_EQ(7u, filedAt.size()) << receipt;
  struct tm utc {};
  utc.tm_year = std::stoi(filedAt[1]) - 1900;
  utc.tm_mon = std::stoi(filedAt[2]) - 1;
  utc.tm_mday = std::stoi(filedAt[3]);
  utc.tm_hour = std::stoi(filedAt[4]);
  utc.tm_min = std::stoi(filedAt[5]);
  utc.tm_sec = std::stoi(filedAt[6]);
  const time_t filedMoment = timegm(&utc);
  struct tm local {};
  localtime_r(&filedMoment, &local);
  char filedText[32];
  strftime(filedText, sizeof filedText, "%Y-%m-%d %H:%M:%S", &local);
  const auto sentDate = [&] {
    return Value("SELECT sfw_WyslanyData FROM es_WysylkaElektroniczna WHERE sfw_IdNaglowka = ?", 1).substr(0, 19);
  };
  // Sent again in a later second than the filing, so that a sending dated now would show.
  while (time(nullptr) <= filedMoment) usleep(20000);

  const struct {
    const char* document;
    const char* moment;  // killed there, then resumed; none: not stopped
  } cases[] = {
      {"inny.pdf", "send:recorded"}, {"inny.pdf", "send:taken"},       {"inny.pdf", "send:answered"},
      {"inny.pdf", nullptr},         {"uchwala.pdf", "send:answered"}, {"uchwala.pdf", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.document) + ", " + (c.moment ? c.moment : "not stopped"));
    ASSERT_EQ(0, Esf({"upo", "1", "--dialog", "3013:click=3027,close", "--answer", "yes"})) << output_;
    ASSERT_EQ("1 ", Sending());
    ASSERT_FALSE(HasPackage());
    if (c.moment) {
      setenv("ESF_KILL_AT", c.moment, 1);
      EXPECT_EQ(-1, Esf(sendWith(c.document))) << output_;  // killed
      unsetenv("ESF_KILL_AT");
    }
    const bool same = std::string(c.document) == "uchwala.pdf";
    EXPECT_EQ(same ? 0 : 1, Esf(c.moment ? resume : sendWith(c.document))) << output_;
    if (same) {
      EXPECT_NE(std::string::npos, output_.find("send: done\n")) << output_;
      EXPECT_EQ("3 " + number, Sending());
      EXPECT_EQ(filedText, sentDate());
    } else {
      EXPECT_NE(std::string::npos, output_.find("Bramka przyjęła już to podpisane e-Sprawozdanie pod numerem "
                                                "referencyjnym " +
                                                number +
                                                ", wysłane wcześniej z innymi dokumentami. Dokumenty wybrane teraz "
                                                "nie zostały wysłane, a archiwum tamtej wysyłki nie jest zapisane."))
          << output_;
      EXPECT_EQ("2 " + number, Sending());
    }
    EXPECT_EQ(same, HasPackage());
  }
}

// The names in a folder that begin so.
int CountNamed(const std::string& folder, const std::string& start) {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    n += entry.path().filename().string().rfind(start, 0) == 0;
  return n;
}

// Two sends of one signed statement on one workstation (two copies of the database, one temporary folder): each
// keeps its own files, so the one that ends first removes nothing of the other's, which sends its own package;
// the gateway files the statement once, both copies keep its number, and nothing of either is left.
TEST_F(EsfRoadTest, TwoSendsOfOneStatementOnOneWorkstationKeepTheirOwnFiles) {
  GatewayProcess gateway({"--receipt-delay", "100"});
  ASSERT_FALSE(gateway.url.empty());
  Settings(gateway.url);
  ASSERT_NO_FATAL_FAILURE(ApprovedExampleToFile());
  ASSERT_EQ(0, Esf({"sign", "1", "--dialog", "30001:select=1000=0,ok"})) << output_;
  const std::string copy = dir_ + "/kopia.db";
  sqlite3* db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(db_.c_str(), &db));
  EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, ("VACUUM INTO '" + copy + "'").c_str(), nullptr, nullptr, nullptr));
  sqlite3_close(db);
  const std::string temporary = OwnTemporaryFolder("tmp-wspolny");
  const std::vector<std::string> send = {"send", "1", "--dialog", "26254:ok", "--dialog", "30001:select=1000=0,ok"};
  std::vector<std::string> held = {ESF_BIN_DIR "/esf", "--registry", registry_, "--db", db_};
  held.insert(held.end(), send.begin(), send.end());
  const std::string heldOut = dir_ + "/held.out";
  const pid_t pid = StartHeldAt("send:recorded", held, heldOut);
  ASSERT_GT(pid, 0) << ReadFile(heldOut);
  std::vector<std::string> other = {"--registry", registry_, "--db", copy};
  other.insert(other.end(), send.begin(), send.end());
  ASSERT_EQ(0, RunEsf(other, &output_)) << output_;
  EXPECT_NE(std::string::npos, output_.find("send: done")) << output_;
  kill(pid, SIGCONT);
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  const std::string said = ReadFile(heldOut);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
  EXPECT_NE(std::string::npos, said.find("send: done")) << said;
  const std::string sent = Sending();
  ASSERT_EQ(0u, sent.rfind("2 1-", 0)) << sent;
  std::string sentCopy;
  ASSERT_EQ(0, RunEsf({"--registry", registry_, "--db", copy, "list"}, &sentCopy));
  EXPECT_NE(std::string::npos, sentCopy.find(sent.substr(2))) << sentCopy;
  EXPECT_EQ("", Listing(temporary));
}

// A send killed while it writes its temporary files (the signed statement, the unsigned one, the package) leaves
// them in its own folder; the next run of the statement on the workstation removes them, and the send that ends
// leaves nothing in the temporary folder.
TEST_F(EsfRoadTest, TheFilesOfASendKilledWhileWritingThemGoWithTheNextRun) {
  GatewayProcess gateway({"--receipt-delay", "100"});
  ASSERT_FALSE(gateway.url.empty());
  Settings(gateway.url);
  const char* points[] = {"file:opened", "file:written", "file:linked"};
  ASSERT_NO_FATAL_FAILURE(ApprovedCopiesToFile(int(std::size(points))));
  const std::string temporary = OwnTemporaryFolder("tmp-zabity");
  int killed = 0;
  for (size_t i = 0; i < std::size(points); ++i) {
    const std::string id = std::to_string(i + 1);
    ASSERT_EQ(0, Esf({"sign", id, "--dialog", "30001:select=1000=0,ok"})) << output_;
    bool done = false;
    for (int pass = 1; pass <= 8 && !done; ++pass) {
      const std::string at = std::string(points[i]) + "@" + std::to_string(pass);
      SCOPED_TRACE(at);
      setenv("ESF_KILL_AT", at.c_str(), 1);
      const int code = Esf({"send", id, "--dialog", "26254:ok", "--dialog", "30001:select=1000=0,ok"});
      unsetenv("ESF_KILL_AT");
      if (code == -1) {
        ++killed;
        // What the killed run left is its own, and whatever an earlier killed run left is gone.
        EXPECT_GE(1, CountNamed(temporary, "esf_run_")) << Listing(temporary);
        EXPECT_GE(1, CountNamed(temporary, "esf_wysylka_")) << Listing(temporary);
        continue;
      }
      ASSERT_EQ(0, code) << output_;
      done = true;
      EXPECT_NE(std::string::npos, output_.find("send: done")) << output_;
      EXPECT_EQ(0u, Sending(int(i + 1)).rfind("2 ", 0)) << Sending(int(i + 1));
      EXPECT_EQ("", Listing(temporary));
    }
    EXPECT_TRUE(done);
  }
  EXPECT_LE(6, killed);
}

}  // namespace
}  // namespace connector_test
