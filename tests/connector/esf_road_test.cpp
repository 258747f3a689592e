// The road a person takes in esf: sign, send and fetch the receipt of a statement through the statement
// list's windows, with the connector and the loopback gateway, as separate processes.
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
namespace {

// Runs esf with args; its exit status, with what it wrote to stdout and stderr in output.
int RunEsf(std::vector<std::string> args, std::string* output) {
  args.insert(args.begin(), ESF_BIN_DIR "/esf");
  return Run(std::move(args), output);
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

TEST_F(EsfRoadTest, SignSendAndReceiptAgainstTheLoopbackGateway) {
  // The receipt is not ready when the send asks for it at once.
  GatewayProcess gateway({"--receipt-delay", "1"});
  ASSERT_FALSE(gateway.url.empty());
  Settings(gateway.url);
  ASSERT_EQ(0, Esf({"init"})) << output_;
  ASSERT_EQ(0, Esf({"import", std::string(ESF_SOURCE_DIR) + "/examples/jednostka-inna-1-2.xml"})) << output_;
  ASSERT_EQ(0, Esf({"approve", "1", "--date", "2021-03-01", "--answer", "yes"})) << output_;
  FiledElectronically();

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
  ASSERT_EQ(0, Esf({"init"})) << output_;
  const std::vector<std::string> anna = {"--dialog", "30001:select=1000=0,ok"};
  for (int i = 1; i <= 2; ++i) {
    const std::string file = dir_ + "/sprawozdanie-" + std::to_string(i) + ".xml";
    std::filesystem::copy_file(std::string(ESF_SOURCE_DIR) + "/examples/jednostka-inna-1-2.xml", file);
    ASSERT_EQ(0, Esf({"import", file})) << output_;
    ASSERT_EQ(0, Esf({"approve", std::to_string(i), "--date", "2021-03-01", "--answer", "yes"})) << output_;
  }
  FiledElectronically();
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
  ASSERT_EQ(0, Esf({"init"})) << output_;
  const char* moments[] = {"send:recorded", "send:taken", "send:answered", nullptr};
  const int rounds = 2, perRound = int(std::size(moments)), statements = rounds * perRound;
  for (int i = 1; i <= statements; ++i) {
    const std::string file = dir_ + "/sprawozdanie-" + std::to_string(i) + ".xml";
    std::filesystem::copy_file(std::string(ESF_SOURCE_DIR) + "/examples/jednostka-inna-1-2.xml", file);
    ASSERT_EQ(0, Esf({"import", file})) << output_;
    ASSERT_EQ(0, Esf({"approve", std::to_string(i), "--date", "2021-03-01", "--answer", "yes"})) << output_;
  }
  FiledElectronically();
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
  ASSERT_EQ(0, Esf({"init"})) << output_;
  ASSERT_EQ(0, Esf({"import", std::string(ESF_SOURCE_DIR) + "/examples/jednostka-inna-1-2.xml"})) << output_;
  ASSERT_EQ(0, Esf({"approve", "1", "--date", "2021-03-01", "--answer", "yes"})) << output_;
  FiledElectronically();
  ASSERT_EQ(0, Esf({"sign", "1", "--dialog", "30001:select=1000=0,ok"})) << output_;
  const std::vector<std::string> send = {
      ESF_BIN_DIR "/esf",      "--registry", registry_, "--db", db_, "send", "1", "--dialog", "26254:ok", "--dialog",
      "30001:select=1000=0,ok"};
  OwnTemporaryFolder("tmp-held");
  const std::string heldOut = dir_ + "/held.out";
  const pid_t held = fork();
  if (held == 0) {
    setenv("ESF_HOLD_AT", "send:answered", 1);
    const int fd = open(heldOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : send) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  ASSERT_GT(held, 0);
  int status = 0;
  ASSERT_EQ(held, waitpid(held, &status, WUNTRACED));
  ASSERT_TRUE(WIFSTOPPED(status)) << ReadFile(heldOut);
  // Its lease runs out unrenewed, as one of another computer's.
  sqlite3* db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(db_.c_str(), &db));
  EXPECT_EQ(SQLITE_OK, sqlite3_exec(db,
                                    "UPDATE pel_blokada SET workstation = 'KSIEGOWOSC', leaseend = "
                                    "CAST(strftime('%s', 'now') AS INTEGER) - 1",
                                    nullptr, nullptr, nullptr));
  sqlite3_close(db);
  OwnTemporaryFolder("tmp-other");
  ASSERT_EQ(0, Esf(std::vector<std::string>(send.begin() + 5, send.end()))) << output_;
  const std::string finished = Sending();
  ASSERT_EQ(0u, finished.rfind("2 1-", 0)) << finished;
  ASSERT_TRUE(HasPackage());

  kill(held, SIGCONT);
  ASSERT_EQ(held, waitpid(held, &status, 0));
  const std::string said = ReadFile(heldOut);
  ASSERT_TRUE(WIFEXITED(status)) << said;
  EXPECT_EQ(1, WEXITSTATUS(status)) << said;
  EXPECT_NE(std::string::npos, said.find("send: nothing changed\n")) << said;
  EXPECT_EQ(std::string::npos, said.find("send: done")) << said;
  EXPECT_NE(std::string::npos, said.find("esf: send: Nie udało się zapisać danych wysyłki. Błąd zapisu do bazy "
                                         "danych. Dane zostały zmienione lub usunięte przez innego użytkownika.\n"))
      << said;
  EXPECT_EQ(finished, Sending());
  EXPECT_TRUE(HasPackage());
}

// A send killed after the gateway took it, then the statement changed (signatures removed, approval
// withdrawn, approved on another day, signed again): the next send sends the statement as it is now, under
// a number of its own, and keeps the earlier sending's number in the log.
TEST_F(EsfRoadTest, ASendResumedAfterTheStatementChangedSendsItAnew) {
  GatewayProcess gateway({"--receipt-delay", "100"});
  ASSERT_FALSE(gateway.url.empty());
  Settings(gateway.url);
  ASSERT_EQ(0, Esf({"init"})) << output_;
  const std::string temporary = OwnTemporaryFolder();
  ASSERT_EQ(0, Esf({"import", std::string(ESF_SOURCE_DIR) + "/examples/jednostka-inna-1-2.xml"})) << output_;
  ASSERT_EQ(0, Esf({"approve", "1", "--date", "2021-03-01", "--answer", "yes"})) << output_;
  FiledElectronically();
  const std::vector<std::string> sign = {"sign", "1", "--dialog", "30001:select=1000=0,ok"},
                                 send = {"send", "1", "--dialog", "26254:ok", "--dialog", "30001:select=1000=0,ok"};
  ASSERT_EQ(0, Esf(sign)) << output_;
  setenv("ESF_KILL_AT", "send:answered", 1);
  EXPECT_EQ(-1, Esf(send)) << output_;  // killed
  unsetenv("ESF_KILL_AT");
  ASSERT_EQ(0, Esf({"sign", "1", "--dialog", "7028:click=3036,close", "--answer", "yes"})) << output_;
  ASSERT_EQ(0, Esf({"withdraw", "1"})) << output_;
  ASSERT_EQ(0, Esf({"approve", "1", "--date", "2021-03-02", "--answer", "yes"})) << output_;
  ASSERT_EQ(0, Esf(sign)) << output_;
  const std::string signedNow = StoredSigned();
  ASSERT_EQ(0, Esf(send)) << output_;
  // The gateway's first number went to the earlier sending; this one has the next.
  EXPECT_EQ("2 2-", Sending().substr(0, 4)) << Sending();
  EXPECT_NE(std::string::npos, output_.find("Numer referencyjny tamtej wysyłki: 1-")) << output_;
  EXPECT_EQ(signedNow, StoredSigned());
  EXPECT_TRUE(HasPackage());
  EXPECT_EQ("", Listing(temporary));
}

// A public filing signed elsewhere by a signer of the trusted authority is taken in as it is, although its
// layout, namespace declarations and schema location differ from the statement's own export; no forgery
// of it is, and a signer nobody vouches for is taken only when the person says so.
TEST_F(EsfRoadTest, ImportSignedTakesAFilingSignedElsewhereAndNoForgery) {
  Settings("https://127.0.0.1:1/");
  const std::string filing = ApprovedFiling();
  ASSERT_FALSE(HasFailure()) << output_;
  const auto signedBy = [&](const std::string& keyPem) { return SignedAtTheEnd(filing, keyPem); };
  const std::string file = dir_ + "/podpisany.xml";
  const std::vector<std::string> confirmed = {"import-signed", "1", file, "--dialog", "26259:ok"};
  std::vector<Forgery> refused = Forgeries(filing);
  // Signatures that hold, of the trusted authority, by what is no signer's certificate or with weak
  // algorithms: the window says which rule each breaks.
  const std::string gateway = dir_ + "/bramka.pem";
  WriteFile(gateway, ReadFile(Pki().serverCert) + ReadFile(Pki().serverKey));
  refused.push_back({"the gateway's TLS key", signedBy(gateway),
                     "złożono certyfikatem przeznaczonym do innych celów niż podpisywanie dokumentów"});
  OutsideSignature sha1;
  sha1.digestMethod = "http://www.w3.org/2000/09/xmldsig#sha1";
  refused.push_back({"SHA-1 digests", SignedAtTheEnd(filing, Pki().keyFolder + "/anna.pem", sha1),
                     "używa funkcji skrótu SHA1, której się nie przyjmuje"});
  for (const Forgery& forgery : refused) {
    SCOPED_TRACE(forgery.what);
    WriteFile(file, forgery.file);
    std::vector<std::string> command = confirmed;
    command.insert(command.end(), {"--answer", "yes"});
    EXPECT_EQ(1, Esf(command)) << output_;
    EXPECT_NE(output_.find(forgery.reason), std::string::npos) << output_;
    EXPECT_EQ("", Sending());
  }

  // A signer of another authority: shown so, and asked about; not taken unless the person agrees.
  WriteFile(file, signedBy(Pki().strangerPem));
  EXPECT_EQ(1, Esf(confirmed)) << output_;
  EXPECT_NE(output_.find("Obcy Podpisujący | "), std::string::npos) << output_;
  // Valid, and not trusted: the two apart, and the question tells why the signer is not trusted.
  EXPECT_NE(output_.find(" | Nie | Tak | złożono certyfikatem, którego wystawca nie jest zaufany: Inne CA nie należy "
                         "do zaufanych wystawców certyfikatów podpisu.\n"),
            std::string::npos)
      << output_;
  EXPECT_NE(output_.find("ale ich certyfikatów nie potwierdzają zaufani wystawcy, więc nie wiadomo, kto je złożył:\n"
                         "Obcy Podpisujący: złożono certyfikatem, którego wystawca nie jest zaufany"),
            std::string::npos)
      << output_;
  EXPECT_EQ("", Sending());

  const std::string genuine = signedBy(Pki().keyFolder + "/anna.pem");
  WriteFile(file, genuine);
  std::string output;
  ASSERT_TRUE(VerifyWithXmlsec1(file, Pki().caFile, "Podpis-1", &output)) << output;
  ASSERT_EQ(0, Esf(confirmed)) << output_;
  EXPECT_NE(output_.find("Anna Nowak | "), std::string::npos) << output_;
  EXPECT_EQ(output_.find("nie jest zaufany"), std::string::npos) << output_;
  EXPECT_EQ("1 ", Sending());
  EXPECT_EQ(genuine, StoredSigned());
}

// A signed file is taken in when it signs what the statement says, however it is written, and refused with
// the comparison's reason when it signs another statement, which leaves the stored signed file as it was.
TEST_F(EsfRoadTest, ImportSignedTakesTheStatementHoweverWrittenAndNoOtherStatement) {
  Settings("https://127.0.0.1:1/");
  const std::string filing = ApprovedFiling();
  ASSERT_FALSE(HasFailure()) << output_;
  const std::string exported = dir_ + "/eksport.xml";
  ASSERT_EQ(0, Esf({"export", "1", exported})) << output_;
  std::vector<StatementForm> cases = StatementForms(ReadFile(exported));
  cases.insert(cases.begin(), {{"as esf writes it", ReadFile(exported), true}, {"as filed", filing, true}});
  const std::string file = dir_ + "/podpisany.xml";
  for (const StatementForm& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string signedFile = SignedAtTheEnd(c.text, Pki().keyFolder + "/anna.pem");
    WriteFile(file, signedFile);
    const std::string before = StoredSigned();
    EXPECT_EQ(c.same ? 0 : 1, Esf({"import-signed", "1", file, "--dialog", "26259:ok", "--answer", "yes"})) << output_;
    EXPECT_EQ(c.same ? signedFile : before, StoredSigned());
    if (!c.same) {
      EXPECT_NE(output_.find("Podpisany plik zawiera inną treść niż e-Sprawozdanie."), std::string::npos) << output_;
    }
  }
}

// A statement signed as common qualified-signature applications sign it (the document less its signatures
// by an XPath 1.0 expression, RSA-SHA256, exclusive canonicalisation, XAdES signed properties), with a
// co-signature of the same kind beside it, is taken in by import-signed and filed by the gateway.
TEST_F(EsfRoadTest, ImportSignedTakesTheSignaturesOfCommonSigningApplications) {
  GatewayProcess gateway;
  ASSERT_FALSE(gateway.url.empty());
  Settings(gateway.url);
  const std::string filing = ApprovedFiling();
  ASSERT_FALSE(HasFailure()) << output_;
  FiledElectronically();
  OutsideSignature cosignature = CommonApplicationSignature("Podpis-2");
  cosignature.signatureMethod = "http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha256";
  const std::string file = dir_ + "/podpisany.xml";
  WriteFile(file, SignedAtTheEnd(SignedAtTheEnd(filing, IssueSigner("Ewa Kwalifikowana", {2048}, {}),
                                                CommonApplicationSignature("Podpis-1")),
                                 Pki().keyFolder + "/anna.pem", cosignature));
  std::string output;
  for (const char* id : {"Podpis-1", "Podpis-2"})
    ASSERT_TRUE(VerifyWithXmlsec1(file, Pki().caFile, id, &output)) << output;

  ASSERT_EQ(0, Esf({"import-signed", "1", file, "--dialog", "26259:ok"})) << output_;
  EXPECT_NE(output_.find("Ewa Kwalifikowana | "), std::string::npos) << output_;
  EXPECT_NE(output_.find("Anna Nowak | "), std::string::npos) << output_;
  EXPECT_EQ(output_.find(" | Nie | "), std::string::npos) << output_;
  EXPECT_EQ(ReadFile(file), StoredSigned());
  ASSERT_EQ(0, Esf({"send", "1", "--dialog", "26254:ok", "--dialog", "30001:select=1000=0,ok"})) << output_;
  // Filed under the gateway's first reference number (its receipt fetched at once, too).
  EXPECT_EQ(" 1-", Sending().substr(1, 3)) << Sending();
}

// The confirmation window shows the verdict of the whole check before the person confirms: a signature
// whose signed properties were changed after signing is shown failing, with the reason.
TEST_F(EsfRoadTest, TheImportWindowShowsTheVerdictOfTheWholeCheck) {
  Settings("https://127.0.0.1:1/");
  const std::string filing = ApprovedFiling();
  ASSERT_FALSE(HasFailure()) << output_;
  const std::string file = dir_ + "/podpisany.xml";
  WriteFile(file, ReplaceFirst(SignedAtTheEnd(filing, Pki().keyFolder + "/anna.pem"), "2024-03-05T10:00:00Z",
                               "2024-03-04T10:00:00Z"));
  EXPECT_EQ(1, Esf({"import-signed", "1", file})) << output_;
  EXPECT_NE(output_.find("Anna Nowak | "), std::string::npos) << output_;
  // Broken, by a trusted signer: the two apart.
  EXPECT_NE(output_.find(" | Tak | Nie | jest nieprawidłowy: podpisane dane zostały zmienione."), std::string::npos)
      << output_;
  EXPECT_EQ("", Sending());
}

// A signed file whose namespace is a relative reference cannot be put in canonical form: libxml2's words for
// it reach the output inside esf's own lines, never as lines of their own.
TEST_F(EsfRoadTest, ASignedFileWithARelativeNamespaceIsRefusedInEsfsOwnLines) {
  Settings("https://127.0.0.1:1/");
  const std::string filing = ApprovedFiling();
  ASSERT_FALSE(HasFailure()) << output_;
  const std::string file = dir_ + "/podpisany.xml";
  const std::string namespaceUri = "\"http://www.mf.gov.pl/schematy/SF/DefinicjeTypySprawozdaniaFinansowe/";
  const std::string signedFile = SignedAtTheEnd(filing, Pki().keyFolder + "/anna.pem");
  ASSERT_NE(signedFile.find(namespaceUri), std::string::npos);
  std::string relative = signedFile;
  for (size_t at; (at = relative.find(namespaceUri)) != std::string::npos;)
    relative.replace(at, namespaceUri.size(), "\"SF/");
  WriteFile(file, relative);
  EXPECT_EQ(1, Esf({"import-signed", "1", file, "--dialog", "26259:ok", "--answer", "yes"})) << output_;
  EXPECT_EQ("", Sending());
  // libxml2's reason inside esf's line, and no line of libxml2's own.
  EXPECT_NE(output_.find("\nesf: import-signed: Podpis Podpis-1 (Anna Nowak) jest uszkodzony: jego podpisanych "
                         "informacji nie można zapisać w postaci kanonicznej (libxml2: Relative namespace UR is "
                         "invalid here).\n"),
            std::string::npos)
      << output_;
  const std::string lines = "\n" + output_;
  for (const char* raw : {"\nC14N", "\nRelative", "\nnamespace", "\nerror", "\nInternal"})
    EXPECT_EQ(std::string::npos, lines.find(raw)) << raw << "\n" << output_;
  EXPECT_EQ(std::string::npos, output_.find("1899-12-30")) << output_;
}

// The import window lists every signature of a signed file as the import holds it: a counter-signature has
// a row of its own, marked as counter-signing the signature it names, and one that does not hold keeps the
// file out, named, whatever the person answers; only a valid one whose signer's issuer is not configured is
// asked about.
TEST_F(EsfRoadTest, ImportSignedHoldsCounterSignaturesToTheRulesOfEverySignature) {
  Settings("https://127.0.0.1:1/");
  const std::string filing = ApprovedFiling();
  ASSERT_FALSE(HasFailure()) << output_;
  const std::string file = dir_ + "/podpisany.xml";
  // Yes to replacing what is stored, and to a signer nobody vouches for.
  const std::vector<std::string> confirmed = {"import-signed", "1",   file,       "--dialog", "26259:ok",
                                              "--answer",      "yes", "--answer", "yes"};
  std::string stored;
  for (const CounterSignatureCase& c : CounterSignatureCases(filing)) {
    SCOPED_TRACE(c.what);
    WriteFile(file, c.file);
    const bool holds = c.problem.empty();
    EXPECT_EQ(holds ? 0 : 1, Esf(confirmed)) << output_;
    EXPECT_NE(output_.find(c.signer + " – kontrasygnata podpisu Podpis-1 (Anna Nowak) | 2024-03-05 "),
              std::string::npos)
        << output_;
    // Podpis-1 holds whatever its counter-signature is.
    EXPECT_TRUE(
        std::regex_search(output_, std::regex("\n +1: Anna Nowak \\| 2024-03-05 [0-9:]+ \\| Tak \\| Tak \\| \n")))
        << output_;
    EXPECT_EQ(output_.find("nie potwierdzają zaufani wystawcy") != std::string::npos, holds && !c.distrust.empty())
        << output_;
    if (holds) {
      stored = c.file;
    } else {
      EXPECT_NE(output_.find("Podpis Kontrasygnata-1 (" + c.signer + ") kontrasygnujący podpis Podpis-1 (Anna Nowak) " +
                             c.problem),
                std::string::npos)
          << output_;
    }
    EXPECT_EQ(stored, StoredSigned());
  }
}

// A signer is judged at the signing time its signature states: a qualified signature of a public filing made
// while its certificate was valid is taken once that certificate has ended, and the person is told in one line
// when it ended and that the time is the signer's own word ("Ważny" names the end). One signed after its
// certificate's end, before its start or in the future, and one that states no time, are invalid, and the file
// is refused without the question of trust; one without a certificate is shown as one that cannot be checked.
TEST_F(EsfRoadTest, ImportSignedJudgesASignerAtItsSigningTime) {
  Settings("https://127.0.0.1:1/");
  const std::string filing = ApprovedFiling();
  ASSERT_FALSE(HasFailure()) << output_;
  const std::string file = dir_ + "/podpisany.xml";
  const std::vector<std::string> confirmed = {"import-signed", "1", file, "--dialog", "26259:ok", "--answer", "yes"};
  CertificateUse ended, early;
  ended.validFrom = "2019-02-04";
  ended.validTo = "2021-02-03";
  early.validFromDays = 10;
  const std::string dawna = IssueSigner("Ewa Dawna", {2048}, ended);
  const auto signedAt = [&](const std::string& signer, const std::string& time) {
    OutsideSignature signature = CommonApplicationSignature("Podpis-1");
    signature.signingTime = time;
    return SignedAtTheEnd(filing, signer, signature);
  };
  const std::string anna = Pki().keyFolder + "/anna.pem";
  const std::string genuine = SignedAtTheEnd(filing, anna);
  const std::string outside = "podaje czas złożenia (SigningTime) spoza okresu ważności certyfikatu.";
  const struct {
    const char* what;
    std::string file;
    bool taken;
    std::string row;  // a part of its row, "*" for the signing time's hour
  } cases[] = {
      {"ended after it signed", signedAt(dawna, "2020-03-24T10:00:00Z"), true,
       "Ewa Dawna | 2020-03-24 * | Tak | Tak (certyfikat ważny do 2021-02-03) | " + LapseOf("2021-02-03")},
      {"signed after its end", signedAt(dawna, "2021-06-01T10:00:00Z"), false,
       "Ewa Dawna | 2021-06-01 * | Tak | Nie | " + outside},
      {"signed before its start", signedAt(dawna, "2019-01-10T10:00:00Z"), false,
       "Ewa Dawna | 2019-01-10 * | Tak | Nie | " + outside},
      {"signed in the future", signedAt(IssueSigner("Ewa Przyszła", {2048}, {}), SigningTimeIn(2)), false,
       " | Tak | Nie | podaje czas złożenia (SigningTime) z przyszłości."},
      {"a signer not valid yet", SignedAtTheEnd(filing, IssueSigner("Ewa Wczesna", {}, early)), false,
       "Ewa Wczesna | 2024-03-05 * | Tak | Nie | " + outside},
      {"no signing time, ended", signedAt(dawna, ""), false,
       "Ewa Dawna |  | Tak | Nie | nie podaje czasu złożenia (SigningTime); złożono certyfikatem, który utracił "
       "ważność 2021-02-03 (był ważny od 2019-02-04)."},
      {"no certificate", ReplaceFirst(genuine, Cut(genuine, "ds:KeyInfo>", "ds:KeyInfo"), "<ds:KeyInfo/>"), false,
       " | 2024-03-05 * | Nie |  | Ważność: nie może zostać sprawdzony: nie zawiera certyfikatu, którym go "
       "złożono."},
      {"a valid signer", SignedAtTheEnd(filing, IssueSigner("Ewa Ważna", {}, {})), true,
       "Ewa Ważna | 2024-03-05 * | Tak | Tak | \n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(file, c.file);
    const std::string before = StoredSigned();
    EXPECT_EQ(c.taken ? 0 : 1, Esf(confirmed)) << output_;
    EXPECT_EQ(output_.find("nie potwierdzają zaufani wystawcy"), std::string::npos) << output_;
    const size_t hour = c.row.find('*');
    const std::string start = c.row.substr(0, hour), rest = hour == std::string::npos ? "" : c.row.substr(hour + 1);
    const size_t at = output_.find(start);
    ASSERT_NE(at, std::string::npos) << output_;
    EXPECT_NE(output_.find(rest, at + start.size()), std::string::npos) << output_;
    EXPECT_EQ(output_.find("1899"), std::string::npos) << output_;
    EXPECT_EQ(c.taken ? c.file : before, StoredSigned());
    // The one line of a signature taken on its signing time, and none for any other.
    const std::string notice = "(information): Podpis Podpis-1 (Ewa Dawna) " + LapseOf("2021-02-03") + " -> ";
    EXPECT_EQ(output_.find(notice) != std::string::npos, c.row.find("Tak (certyfikat") != std::string::npos) << output_;
  }
}

// A key whose signature its readers would refuse signs nothing: esf sign refuses it up front by the rules that
// judge signatures on import, with the reason on the error output, and stores nothing.
TEST_F(EsfRoadTest, SignRefusesAnUnfitKeyAndStoresNothing) {
  Settings("https://127.0.0.1:1/");
  ApprovedFiling();
  ASSERT_FALSE(HasFailure()) << output_;
  CertificateUse expired, early, authority, encipherment;
  expired.validToDays = -1;
  early.validFromDays = 10;
  authority.ca = true;
  encipherment.keyUsage = "critical,keyEncipherment";
  const std::string refused = ": nie zostałby przyjęty podpis, który złożono ";
  const struct {
    const char* what;
    std::string pem;
    std::string reason;  // "" for a key that signs
  } cases[] = {
      {"ended", IssueSigner("Ewa Dawna", {}, expired), "Ewa Dawna" + refused + "certyfikatem, który utracił ważność "},
      {"not valid yet", IssueSigner("Ewa Wczesna", {}, early),
       "Ewa Wczesna" + refused + "certyfikatem, który jest ważny dopiero od "},
      {"an authority's", IssueSigner("Urząd Podpisujący", {}, authority),
       "Urząd Podpisujący" + refused +
           "certyfikatem urzędu certyfikacji, a nie certyfikatem osoby podpisującej; "
           "złożono certyfikatem, którego klucz nie służy do podpisu"},
      {"a key usage without signing", IssueSigner("Ewa Szyfrująca", {}, encipherment),
       "Ewa Szyfrująca" + refused + "certyfikatem, którego klucz nie służy do podpisu"},
      {"RSA of 1024 bits", IssueSigner("Ewa Krótka", {1024}, {}),
       "Ewa Krótka" + refused + "kluczem RSA o długości 1024 bitów (wymagane co najmniej 2048)."},
      {"fit", IssueSigner("Ewa Ważna", {}, {}), ""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.what);
    const std::string keys = dir_ + "/klucze-" + std::to_string(i);
    std::filesystem::create_directory(keys);
    std::filesystem::copy_file(c.pem, keys + "/klucz.pem");
    ASSERT_EQ(0, RunEsf({"--registry", registry_, "setting", "CertificateFolder", keys}, &output_)) << output_;
    std::string said;
    const int status = connector_test::Run({"sh", "-c",
                                            std::string(ESF_BIN_DIR) + "/esf --registry '" + registry_ + "' --db '" +
                                                db_ + "' sign 1 --dialog 30001:select=1000=0,ok 2>&1 >/dev/null"},
                                           &said);
    if (c.reason.empty()) {
      EXPECT_EQ(0, status) << said;
      EXPECT_NE("", StoredSigned());
    } else {
      EXPECT_EQ(1, status) << said;
      EXPECT_NE(said.find("esf: sign: Nie można podpisać e-Sprawozdania certyfikatem " + c.reason), std::string::npos)
          << said;
      EXPECT_EQ("", StoredSigned());
      EXPECT_EQ("", Sending());
    }
  }
}

// A qualified signer's certificate is issued by an intermediate authority, which its key file holds beside it:
// a signature made with it carries that authority, so that with the root alone configured its signer is
// trusted, and it is co-signed, sent and filed; with the intermediate alone configured, the signers under it
// are trusted and filed as well.
TEST_F(EsfRoadTest, ASignerUnderAnIntermediateIsTrustedUnderTheRootOrTheIntermediate) {
  CertificateUse intermediate;
  intermediate.ca = true;
  const IssuedChain chain = IssueUnderAuthority("Kwalifikowane CA", intermediate, "Ewa Kwalifikowana");
  const std::string keys = dir_ + "/klucze";
  std::filesystem::create_directory(keys);
  WriteChainPkcs12(chain, keys + "/a-ewa.p12");
  std::filesystem::copy_file(Pki().keyFolder + "/anna.pem", keys + "/b-anna.pem");
  for (const bool rootOnly : {true, false}) {
    SCOPED_TRACE(rootOnly ? "the root configured" : "the intermediate configured");
    const std::string authorities = rootOnly ? Pki().caFile : chain.authorityCert;
    GatewayProcess gateway({"--signer-ca", authorities});
    ASSERT_FALSE(gateway.url.empty());
    std::filesystem::remove(db_);
    Settings(gateway.url);
    for (const auto& [name, value] :
         {std::pair<std::string, std::string>{"CertificateFolder", keys}, {"SignerCaFile", authorities}})
      ASSERT_EQ(0, RunEsf({"--registry", registry_, "setting", name, value}, &output_)) << output_;
    ApprovedFiling();
    ASSERT_FALSE(HasFailure()) << output_;
    FiledElectronically();
    ASSERT_EQ(0, Esf({"sign", "1", "--dialog", "30001:select=1000=0,ok"})) << output_;
    // Its signature carries the signer's certificate, then the intermediate's.
    const std::string stored = StoredSigned();
    const size_t first = stored.find("<ds:X509Certificate>");
    ASSERT_NE(first, std::string::npos) << stored;
    EXPECT_NE(stored.find("<ds:X509Certificate>", first + 1), std::string::npos) << stored;
    // Anna is the root's: co-signed where the root is configured.
    if (rootOnly) {
      ASSERT_EQ(0, Esf({"sign", "1", "--dialog", "30001:select=1000=1,ok"})) << output_;
    }
    // The signatures window, only looked at.
    Esf({"sign", "1", "--dialog", "7028:close"});
    EXPECT_NE(output_.find("Ewa Kwalifikowana | "), std::string::npos) << output_;
    EXPECT_EQ(output_.find(" | Nie | "), std::string::npos) << output_;
    EXPECT_EQ(output_.find("nie jest zaufany"), std::string::npos) << output_;
    ASSERT_EQ(0, Esf({"send", "1", "--dialog", "26254:ok", "--dialog", "30001:select=1000=0,ok"})) << output_;
    // Filed under the gateway's first reference number.
    EXPECT_EQ(" 1-", Sending().substr(1, 3)) << Sending();
  }
}

// A signature's Id is held to one limit by import-signed and the gateway: 256 characters are
// taken in, shown and filed; one more is refused with the limit named (the gateway's refusal is the sending
// tests').
TEST_F(EsfRoadTest, ImportSignedAndTheGatewayTakeTheSameIds) {
  GatewayProcess gateway;
  ASSERT_FALSE(gateway.url.empty());
  Settings(gateway.url);
  const std::string filing = ApprovedFiling();
  ASSERT_FALSE(HasFailure()) << output_;
  FiledElectronically();
  const std::string file = dir_ + "/podpisany.xml";
  const std::string id = "P" + std::string(256, 'a');  // 257 characters
  OutsideSignature tooLong;
  tooLong.id = id;
  WriteFile(file, SignedAtTheEnd(filing, Pki().keyFolder + "/anna.pem", tooLong));
  EXPECT_EQ(1, Esf({"import-signed", "1", file, "--dialog", "26259:ok", "--answer", "yes"})) << output_;
  EXPECT_NE(output_.find(") ma identyfikator (Id) dłuższy niż 256 znaków."), std::string::npos) << output_;
  EXPECT_EQ("", StoredSigned());
  OutsideSignature longest;
  longest.id = id.substr(0, 256);
  WriteFile(file, SignedAtTheEnd(filing, Pki().keyFolder + "/anna.pem", longest));
  ASSERT_EQ(0, Esf({"import-signed", "1", file, "--dialog", "26259:ok"})) << output_;
  EXPECT_EQ(ReadFile(file), StoredSigned());
  ASSERT_EQ(0, Esf({"send", "1", "--dialog", "26254:ok", "--dialog", "30001:select=1000=0,ok"})) << output_;
  EXPECT_EQ(" 1-", Sending().substr(1, 3)) << Sending();
}

}  // namespace
}  // namespace connector_test
