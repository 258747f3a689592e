// The statement list's period choice as a host that gives calendar years only stores it, opened where the
// host gives its fiscal year, from July: the first opening lists the statements of the current fiscal year,
// as the filter bar says, and a command on a statement of another year finds it.
#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/host/esf_command_fixture.h"

namespace {

const char kList[] = "Kalvero.SprawozdaniaFinansoweSvc";
const char kLayout[] = "FROM vwcg_KonfiguracjaWidoku WHERE vwcg_Section = 'ESprawozdaniaFinansowe'";

// Period choices of the bar's saved form.
constexpr int32_t kUndefined = -1, kPreviousYear = -101, kCurrentYear = -102;

class EsfListPeriodTest : public EsfCommandTest {
 protected:
  void SetUp() override {
    EsfCommandTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(0, Run({"ledger", std::string(ESF_SOURCE_DIR) + "/examples/rok-2020.csv"})) << err_.str();
    // Statements 1 to 3, of the previous, the current and the next fiscal year; today (2021-03-15) is in
    // the current one, which no calendar year matches.
    for (const char* name : {"za-2019-20", "za-2020-21", "za-2021-22"}) {
      const std::string file = dir_ + "/" + name + ".xml";
      std::filesystem::copy_file(std::string(ESF_SOURCE_DIR) + "/examples/jednostka-inna-1-2.xml", file);
      ASSERT_EQ(0, Run({"import", file})) << out_.str() << err_.str();
    }
    Sql("UPDATE pd_RokObrotowy SET robr_DataOd = '2020-07-01 00:00:00', robr_DataDo = '2021-06-30 00:00:00' "
        "WHERE robr_Biezacy = 1;"
        "UPDATE es_SprawozdanieFinNaglowek SET sfn_OkresOd = CASE sfn_Id WHEN 1 THEN '2019-07-01 00:00:00' WHEN 2 "
        "THEN '2020-07-01 00:00:00' ELSE '2021-07-01 00:00:00' END, sfn_OkresDo = CASE sfn_Id WHEN 1 THEN "
        "'2020-06-30 00:00:00' WHEN 2 THEN '2021-06-30 00:00:00' ELSE '2022-06-30 00:00:00' END");
    ASSERT_EQ(0, Run({"approve", "1", "--date", "2020-09-30", "--answer", "yes"})) << out_.str() << err_.str();
    // The list's layout, stored by a run as the view stores it.
    ASSERT_EQ(0, Run({"service", kList, "show"})) << out_.str() << err_.str();
    ASSERT_EQ("blob", Text(std::string("SELECT typeof(vwcg_Data) ") + kLayout));
    base_ = dir_ + "/base.db";
    std::filesystem::copy_file(db_, base_);
  }
  void Sql(const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(db_.c_str(), &db));
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr)) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  std::string Text(const std::string& sql) {
    sqlite3* db = nullptr;
    std::string value = "(none)";
    if (sqlite3_open_v2(db_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* query = nullptr;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &query, nullptr) == SQLITE_OK && sqlite3_step(query) == SQLITE_ROW)
        value = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
      sqlite3_finalize(query);
    }
    sqlite3_close(db);
    return value;
  }
  // The database as SetUp left it, with the stored layout's period choice (after the version and the date
  // basis) set: the layout's bytes stay a BLOB, as the view writes them.
  void StoreChoice(int32_t choice) {
    for (const char* left : {"-wal", "-shm", "-journal"}) std::filesystem::remove(db_ + left);
    std::filesystem::copy_file(base_, db_, std::filesystem::copy_options::overwrite_existing);
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(db_.c_str(), &db));
    sqlite3_stmt* read = nullptr;
    ASSERT_EQ(SQLITE_OK,
              sqlite3_prepare_v2(db, (std::string("SELECT vwcg_Data ") + kLayout).c_str(), -1, &read, nullptr));
    ASSERT_EQ(SQLITE_ROW, sqlite3_step(read));
    ASSERT_EQ(SQLITE_BLOB, sqlite3_column_type(read, 0));
    const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(read, 0));
    std::vector<unsigned char> layout(bytes, bytes + sqlite3_column_bytes(read, 0));
    sqlite3_finalize(read);
    ASSERT_EQ(44u, layout.size());  // the version, then the bar's 40 bytes
    std::memcpy(layout.data() + 8, &choice, 4);
    sqlite3_stmt* write = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db,
                                            (std::string("UPDATE vwcg_KonfiguracjaWidoku SET vwcg_Data = ? ") +
                                             (kLayout + std::strlen("FROM vwcg_KonfiguracjaWidoku ")))
                                                .c_str(),
                                            -1, &write, nullptr));
    sqlite3_bind_blob(write, 1, layout.data(), int(layout.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(SQLITE_DONE, sqlite3_step(write));
    EXPECT_EQ(1, sqlite3_changes(db));
    sqlite3_finalize(write);
    sqlite3_close(db);
  }
  std::string Said() const { return out_.str() + err_.str(); }
  std::string base_;
};

TEST_F(EsfListPeriodTest, AStoredCalendarChoiceListsTheCurrentFiscalYearFromTheFirstOpening) {
  const struct {
    const char* what;
    int32_t choice;
  } cases[] = {{"poprzedni rok", kPreviousYear}, {"bieżący rok", kCurrentYear}, {"nieokreślony", kUndefined}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StoreChoice(c.choice);
    ASSERT_EQ(0, Run({"service", kList, "show"})) << Said();
    EXPECT_NE(std::string::npos, Said().find("ComboBox id=3005 \"bieżący okres obrotowy\"")) << Said();
    EXPECT_NE(std::string::npos, Said().find("za-2020-21")) << Said();
    EXPECT_EQ(std::string::npos, Said().find("za-2019-20")) << Said();
    EXPECT_EQ(std::string::npos, Said().find("za-2021-22")) << Said();

    // A command on the statement of the previous fiscal year finds it over its own period.
    StoreChoice(c.choice);
    EXPECT_EQ(0, Run({"withdraw", "1"})) << Said();
    EXPECT_EQ("0", Text("SELECT sfn_Zatwierdzony FROM es_SprawozdanieFinNaglowek WHERE sfn_Id = 1")) << Said();
  }
}

}  // namespace
