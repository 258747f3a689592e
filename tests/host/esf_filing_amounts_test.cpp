// Public filings taken through esf as a person takes them, into a database whose dictionaries spell their
// values in the other case, the users' own positions and notes named with blanks around them or blanks alone:
// each part confirmed untouched keeps what was filed, spelling and amounts, so that a copy of the statement
// signed before is still taken as the statement's after, and the export says what the filing said.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/data/host_database.h"
#include "host/data/sql_util.h"
#include "platform/com/variant_util.h"
#include "tests/connector/test_pki.h"
#include "tests/host/esf_command_fixture.h"
#include "tests/host/esf_rows.h"
#include "tests/host/filed_spelling.h"

namespace {

class EsfFilingAmountsTest : public EsfCommandTest {
 protected:
  DATE Today() const override { return EsfDate(2026, 3, 20); }

  std::vector<long> PartsOf(long statement) {
    std::unique_ptr<esf::host::HostDatabase> db;
    EXPECT_EQ(S_OK, esf::host::HostDatabase::Open(_com_util::FromUtf8(db_), &db));
    std::vector<long> parts;
    if (!db) return parts;
    _RecordsetPtr rs = esf::host::QueryRecords(
        db->Plain(), L"SELECT sfe_Rodzaj FROM es_SprawozdanieFinElement WHERE sfe_IdNaglowka = ? ORDER BY sfe_Rodzaj",
        {_variant_t(LONG(statement))});
    for (; !rs->GetadoEOF(); rs->MoveNext()) parts.push_back(esf::host::VariantToLong(rs->GetCollect(0L)));
    return parts;
  }
};

TEST_F(EsfFilingAmountsTest, ASignedCopyOfAFilingIsStillItsContentAfterEveryPartIsConfirmedUntouched) {
  const connector_test::TestPki& pki = connector_test::Pki();
  // Signing reaches no gateway.
  ASSERT_NO_FATAL_FAILURE(SetUpConnector(pki.keyFolder, pki.caFile, "https://127.0.0.1:9/"));
  const std::vector<std::string> keys = {"--dialog", "30001:select=1000=1,ok", "--dialog",
                                         std::string("30002:set=1002=") + connector_test::kJanPassword + ",ok"};
  const char* filings[] = {"jednostka-inna-1-2-2022.xml", "jednostka-mala-1-2-2022.xml",
                           "jednostka-mikro-1-0E-2018.xml"};
  long id = 0;
  std::set<std::string> spelled;
  std::vector<std::string> texts;
  for (const char* filing : filings) {
    SCOPED_TRACE(filing);
    const std::string copy = dir_ + "/" + filing;
    std::ifstream in(std::string(ESF_SOURCE_DIR) + "/tests/editing/filings/" + filing, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    texts.push_back(filed::WithBlanks(text.str()));
    std::ofstream(copy, std::ios::binary) << texts.back();
    ASSERT_NO_FATAL_FAILURE(filed::SpellOtherwise(db_, texts.back(), spelled));
    // A statement of 1-0E is kept in its version.
    ASSERT_EQ(0, Run({"import", copy, "--answer", "yes"})) << out_.str() << err_.str();
    ++id;
  }
  const std::string imported = dir_ + "/imported.db";
  CopyDatabase(db_, imported);
  // Signed elsewhere: approved, signed and its signed document taken away, the database then as imported.
  // Each approved on the day its filing was drawn up, which the document states.
  std::vector<std::string> drawnUp;
  for (const std::string& text : texts) {
    std::smatch day;
    ASSERT_TRUE(std::regex_search(text, day, std::regex("DataSporzadzenia>([0-9-]+)<")));
    drawnUp.push_back(day[1]);
  }
  for (long n = 1; n <= id; ++n) {
    const std::string s = std::to_string(n);
    ASSERT_EQ(0, Run({"approve", s, "--date", drawnUp[size_t(n - 1)], "--answer", "yes"})) << out_.str() << err_.str();
    std::vector<std::string> sign = {"sign", s};
    sign.insert(sign.end(), keys.begin(), keys.end());
    ASSERT_EQ(0, Run(sign)) << out_.str() << err_.str();
    ASSERT_EQ(0, Run({"export-signed", s, dir_ + "/podpisany" + s + ".xml"})) << out_.str() << err_.str();
  }
  CopyDatabase(imported, db_);
  for (long n = 1; n <= id; ++n) {
    SCOPED_TRACE(filings[n - 1]);
    const std::string s = std::to_string(n);
    const std::vector<long> parts = PartsOf(n);
    ASSERT_FALSE(parts.empty());
    for (long part : parts) {
      SCOPED_TRACE(part);
      // The additional information's second page, its tax table, shown as well.
      const std::string steps = part == 5 ? "26246:select=1000=1,key=tab,ok" : "26246:ok";
      // Confirmed untouched, the window stores nothing new (nothing changed), or the same content written anew.
      const int status = Run({"edit-part", s, std::to_string(part), "--dialog", steps});
      ASSERT_TRUE(status == 0 || err_.str().find("confirmed with every value as it was stored") != std::string::npos)
          << out_.str() << err_.str();
    }
    ASSERT_EQ(0, Run({"approve", s, "--date", drawnUp[size_t(n - 1)], "--answer", "yes"})) << out_.str() << err_.str();
    EXPECT_EQ(0, Run({"import-signed", s, dir_ + "/podpisany" + s + ".xml", "--dialog", "26259:ok", "--answer", "yes"}))
        << out_.str() << err_.str();
    EXPECT_EQ(std::string::npos, (out_.str() + err_.str()).find("inną treść")) << out_.str() << err_.str();
    const std::string exported = dir_ + "/eksport" + s + ".xml";
    ASSERT_EQ(0, Run({"export", s, exported})) << out_.str() << err_.str();
    std::ifstream in(exported, std::ios::binary);
    std::ostringstream back;
    back << in.rdbuf();
    const std::string filing = filed::Canonical(texts[size_t(n - 1)]), again = filed::Canonical(back.str());
    EXPECT_TRUE(filing == again) << filed::FirstDifference(filing, again);
  }
}

}  // namespace
