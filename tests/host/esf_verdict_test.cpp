// A command's verdict is what the module stored for its statement, not what was announced: a save that
// stores without announcing a change is done, and a refusal is said once, in its own words.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/connector/connector_fixture.h"
#include "tests/host/esf_command_fixture.h"
#include "tests/host/esf_rows.h"

namespace {

const std::string kExamples = std::string(ESF_SOURCE_DIR) + "/examples/";

// The example statement in the books' current year, filed with the tax administration and approved.
class EsfVerdictTest : public EsfBooksFixture {
 protected:
  void SetUp() override {
    EsfBooksFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(0, Run({"import", kExamples + "jednostka-inna-1-2.xml"})) << err_.str();
    Sql("UPDATE es_SprawozdanieFinNaglowek SET sfn_OkresOd = '2025-01-01 00:00:00', sfn_OkresDo = '2025-12-31 "
        "00:00:00', sfn_MiejsceSkladania = 1");
    ASSERT_EQ(0, Run({"approve", "1", "--date", "2026-03-10", "--answer", "yes"})) << out_.str() << err_.str();
  }
  void Sql(const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(db_.c_str(), &db));
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr)) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  // The connector set up with a gateway, and the statement signed; the gateway, and the steps that choose
  // the signer's keys, in keys.
  std::unique_ptr<connector_test::GatewayProcess> Signed(std::vector<std::string>* keys) {
    auto gateway = std::make_unique<connector_test::GatewayProcess>(std::vector<std::string>{});
    EXPECT_FALSE(gateway->url.empty());
    const connector_test::TestPki& pki = connector_test::Pki();
    SetUpConnector(pki.keyFolder, pki.caFile, gateway->url);
    *keys = {"--dialog", "30001:select=1000=1,ok", "--dialog",
             std::string("30002:set=1002=") + connector_test::kJanPassword + ",ok"};
    std::vector<std::string> sign = {"sign", "1"};
    sign.insert(sign.end(), keys->begin(), keys->end());
    EXPECT_EQ(0, Run(sign)) << out_.str() << err_.str();
    return gateway;
  }
  // How many lines of the error output are the line.
  int Lines(const std::string& line) const {
    int n = 0;
    const std::string text = "\n" + err_.str();
    for (size_t at = text.find("\n" + line + "\n"); at != std::string::npos; at = text.find("\n" + line + "\n", at + 1))
      ++n;
    return n;
  }
};

// A receipt imported through the sending window ("Importuj UPO") is stored each time, the second time too,
// though what the list shows of the statement stays as it was.
TEST_F(EsfVerdictTest, AReceiptImportedAgainIsStored) {
  // Sent, as a sending stores it: its number with the date it was sent.
  Sql("INSERT INTO es_WysylkaElektroniczna (sfw_IdNaglowka, sfw_XMLPodpisany, sfw_Status, sfw_NrReferencyjny, "
      "sfw_WyslanyData) VALUES (1, CAST('<podpisany/>' AS BLOB), 2, '1-abc', '2021-03-15 12:00:00')");
  const std::string upo = dir_ + "/upo.xml";
  std::ofstream(upo) << "<Potwierdzenie><NumerReferencyjny>1-abc</NumerReferencyjny>"
                        "<KodFormularza>SprFinJednostkaInnaWZlotych</KodFormularza></Potwierdzenie>";
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // Stored again from another source: the receipt was fetched before, now it is imported.
    Sql("UPDATE es_WysylkaElektroniczna SET sfw_UpoZrodlo = 0");
    // The second import asks whether to replace the receipt held; the first has none to replace.
    std::vector<std::string> command = {"upo", "1", "--dialog", "3013:click=3033,close", "--file", upo};
    if (round == 1) command.insert(command.end(), {"--answer", "yes"});
    EXPECT_EQ(0, Run(command)) << out_.str() << err_.str();
    EXPECT_TRUE(Said("upo: done\n")) << out_.str();
    EXPECT_EQ("", err_.str());
  }
}

// A sending the gateway did not take: its reason once on the error output, though the window showed it and
// wrote it to the sending's log as well; nothing of the sending stored but its log.
TEST_F(EsfVerdictTest, ASendingTheGatewayDidNotTakeSaysWhyOnce) {
  std::vector<std::string> keys;
  auto gateway = Signed(&keys);
  ASSERT_FALSE(HasFailure());
  gateway.reset();
  const Rows before =
      ReadRows(db_, {"es_WysylkaElektronicznaLog", "vwcg_KonfiguracjaWidoku",
                     "es_WysylkaElektroniczna.sfw_SkrotWysylki", "es_WysylkaElektroniczna.sfw_PaczkaWysylana"});
  std::vector<std::string> send = {"send", "1", "--dialog", "26254:ok"};
  send.insert(send.end(), keys.begin(), keys.end());
  EXPECT_EQ(1, Run(send)) << out_.str() << err_.str();
  EXPECT_TRUE(Said("send: nothing changed\n")) << out_.str();
  ASSERT_FALSE(err_.str().empty());
  // Every line once.
  std::string text = err_.str();
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    EXPECT_EQ(1, Lines(line)) << line << "\n" << err_.str();
    at = end == std::string::npos ? text.size() : end + 1;
  }
  ASSERT_EQ(0, Run({"list"}));
  EXPECT_TRUE(Said("\tsigned\n")) << out_.str();
  EXPECT_EQ("", Difference(before, ReadRows(db_, {"es_WysylkaElektronicznaLog", "vwcg_KonfiguracjaWidoku",
                                                  "es_WysylkaElektroniczna.sfw_SkrotWysylki",
                                                  "es_WysylkaElektroniczna.sfw_PaczkaWysylana"})));
}

// A sending resumed after one that failed, its documents' window left without a script: that window is the
// reason, before what the sending's log noted.
TEST_F(EsfVerdictTest, ASendingWhoseWindowWasNotAnsweredNamesTheWindow) {
  std::vector<std::string> keys;
  auto gateway = Signed(&keys);
  ASSERT_FALSE(HasFailure());
  gateway.reset();
  std::vector<std::string> send = {"send", "1", "--dialog", "26254:ok"};
  send.insert(send.end(), keys.begin(), keys.end());
  EXPECT_EQ(1, Run(send)) << out_.str() << err_.str();
  gateway = std::make_unique<connector_test::GatewayProcess>(std::vector<std::string>{});
  ASSERT_FALSE(gateway->url.empty());
  ASSERT_EQ(0, Run({"setting", "GatewayUrl", gateway->url})) << err_.str();
  EXPECT_EQ(1, Run({"send", "1"})) << out_.str() << err_.str();
  const std::string first = err_.str().substr(0, err_.str().find('\n'));
  EXPECT_EQ(
      "esf: send: window 26254 \"Wyślij e-Sprawozdanie\" waited for an answer and was cancelled: no --dialog "
      "26254:STEPS was given for it",
      first)
      << err_.str();
}

}  // namespace

namespace {

// A key's password that is wrong: the first reason is that, not the password window that opened again with
// no script left for it.
TEST_F(EsfVerdictTest, AWrongPasswordIsTheFirstReason) {
  auto gateway = std::make_unique<connector_test::GatewayProcess>(std::vector<std::string>{});
  ASSERT_FALSE(gateway->url.empty());
  const connector_test::TestPki& pki = connector_test::Pki();
  SetUpConnector(pki.keyFolder, pki.caFile, gateway->url);
  EXPECT_EQ(1, Run({"sign", "1", "--dialog", "30001:select=1000=1,ok", "--dialog", "30002:set=1002=zle-haslo,ok"}))
      << out_.str() << err_.str();
  EXPECT_TRUE(Said("sign: nothing changed\n")) << out_.str();
  const std::string first = err_.str().substr(0, err_.str().find('\n'));
  EXPECT_EQ(0u, first.rfind("esf: sign: window 30002 \"", 0)) << err_.str();
  EXPECT_NE(std::string::npos, first.find("opened again after its script, saying \"Nieprawidłowe hasło."))
      << err_.str();
  EXPECT_EQ(std::string::npos, err_.str().find("zle-haslo")) << err_.str();
}

}  // namespace

namespace {

// What a signing command refused is said as itself: a key past the chooser's list by the keys it holds, the
// signed document held already as that document, and a file the documents' window would not add not as the
// reason of a sending that ended otherwise; nothing is stored.
TEST_F(EsfVerdictTest, ASigningRefusalSaysItsOwnReason) {
  std::vector<std::string> keys;
  auto gateway = Signed(&keys);
  ASSERT_FALSE(HasFailure());
  const std::string held = dir_ + "/podpisany.xml", badName = dir_ + "/ab.c";
  ASSERT_EQ(0, Run({"export-signed", "1", held})) << out_.str() << err_.str();
  std::ofstream(badName) << "dokument";
  std::vector<std::string> sendWithBadName = {"send", "1", "--dialog", "26254:click=7041,ok", "--file", badName};
  sendWithBadName.insert(sendWithBadName.end(), keys.begin(), keys.end());
  const std::set<std::string> skipped = {"vwcg_KonfiguracjaWidoku", "es_WysylkaElektronicznaLog",
                                         "es_WysylkaElektroniczna.sfw_SkrotWysylki",
                                         "es_WysylkaElektroniczna.sfw_PaczkaWysylana"};
  const struct {
    const char* what;
    std::vector<std::string> command;
    std::string first;  // the first line of the error output starts so
  } cases[] = {
      {"a key past the chooser's list",
       {"sign", "1", "--dialog", "30001:select=1000=99,ok"},
       "esf: sign: dialog 30001: cannot select in control 1000: no item 99; it holds "},
      {"the signed document held already",
       {"import-signed", "1", held, "--answer", "yes", "--dialog", "26259:ok"},
       "esf: import-signed: Plik podpisany.xml jest tym samym podpisanym e-Sprawozdaniem, które jest już zapisane: "
       "nie ma czego importować."},
      {"a sending whose key was not chosen, after a file refused on the way",
       {"send", "1", "--dialog", "26254:click=7041,ok", "--file", badName},
       "esf: send: window 30001 \""},
      {"a sending whose key chooser was cancelled, after a file refused on the way",
       {"send", "1", "--dialog", "26254:click=7041,ok", "--file", badName, "--dialog", "30001:cancel"},
       "esf: send: Nie wybrano certyfikatu."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Rows before = ReadRows(db_, skipped);
    EXPECT_EQ(1, Run(c.command)) << out_.str() << err_.str();
    EXPECT_EQ(0u, err_.str().rfind(c.first, 0)) << err_.str();
    EXPECT_EQ("", Difference(before, ReadRows(db_, skipped)));
  }
  // A sending the gateway did not take, after a file refused on the way: the gateway's reason.
  gateway.reset();
  EXPECT_EQ(1, Run(sendWithBadName)) << out_.str() << err_.str();
  const std::string first = err_.str().substr(0, err_.str().find('\n'));
  EXPECT_EQ(std::string::npos, first.find("Nazwa pliku nie może zawierać spacji")) << err_.str();
  EXPECT_NE(std::string::npos, out_.str().find("Nazwa pliku nie może zawierać spacji")) << out_.str();
}

}  // namespace

namespace {

// A document the sending could not take is refused as "Dodaj plik" chooses it, in the module's words with what to do,
// and no English of the system reaches the person.
TEST_F(EsfVerdictTest, ADocumentThatCannotBeReadIsRefusedAsItIsChosen) {
  std::vector<std::string> keys;
  auto gateway = Signed(&keys);
  ASSERT_FALSE(HasFailure());
  const std::string folder = dir_ + "/dokumenty";
  std::filesystem::create_directories(folder);
  const struct {
    std::string file, said;
  } cases[] = {
      {dir_ + "/brak.pdf", "Nie można otworzyć pliku " + dir_ +
                               "/brak.pdf: plik nie istnieje. Wybierz plik, który "
                               "istnieje."},
      {folder, "Plik " + folder + " nie jest zwykłym plikiem"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<std::string> send = {"send", "1", "--dialog", "26254:click=7041,cancel", "--file", c.file};
    send.insert(send.end(), keys.begin(), keys.end());
    EXPECT_EQ(1, Run(send)) << out_.str() << err_.str();
    EXPECT_NE(std::string::npos, out_.str().find("tip at 7041 [Plik nie został dodany]: " + c.said)) << out_.str();
    EXPECT_EQ(std::string::npos, (out_.str() + err_.str()).find("No such file")) << out_.str() << err_.str();
  }
}

}  // namespace
