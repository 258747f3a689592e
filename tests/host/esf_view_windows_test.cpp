// What the statement list's filter bar shows, what an empty class entry's command does and what the
// statement's window says when it cannot be edited, driven through esf as a person drives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/data/host_database.h"
#include "host/data/sql_util.h"
#include "tests/host/esf_command_fixture.h"

namespace {

const char kList[] = "Kalvero.SprawozdaniaFinansoweSvc";
const char kRange[] = "26299:set=3001=2020-01-01,set=3002=2020-12-31,ok";

class EsfViewWindowsTest : public EsfCommandTest {
 protected:
  void SetUp() override {
    EsfCommandTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(0, Run({"import", std::string(ESF_SOURCE_DIR) + "/examples/jednostka-inna-1-2.xml"})) << err_.str();
  }
  void Sql(const std::wstring& statement, const std::vector<_variant_t>& values = {}) {
    std::unique_ptr<esf::host::HostDatabase> db;
    ASSERT_EQ(S_OK, esf::host::HostDatabase::Open(_com_util::FromUtf8(db_), &db));
    esf::host::ExecuteSql(db->Plain(), statement, values);
  }
};

// List 3005 shows the period the list is filtered by, in words no item of it holds; the choice is kept with
// the list and shown again when it comes back (today is 2021-03-15, the statement is of 2020). The range confirmed
// as the list holds it changed nothing, as any window confirmed so: exit 1, the actions after it still run.
TEST_F(EsfViewWindowsTest, TheFilterBarShowsThePeriodItFilters) {
  const struct {
    DATE today;
    std::vector<std::string> args;
    const char* shown;
    bool listed;  // the statement of 2020 among the rows
    int code = 0;
  } steps[] = {
      {EsfDate(2021, 3, 15), {"show"}, "bieżący okres obrotowy", false},
      {EsfDate(2021, 3, 15),
       {"steps=pick=3005=z zakresu", "show", "--dialog", kRange},
       "od 2020-01-01 do 2020-12-31",
       true},
      {EsfDate(2021, 3, 15),
       {"steps=pick=3005=z zakresu", "show", "--dialog", kRange},
       "od 2020-01-01 do 2020-12-31",
       true,
       1},
      // A range not confirmed keeps the one before.
      {EsfDate(2021, 3, 15),
       {"steps=pick=3005=z zakresu", "show", "--dialog", "26299:cancel"},
       "od 2020-01-01 do 2020-12-31",
       true},
      {EsfDate(2021, 3, 15), {"steps=pick=3005=Marzec", "show"}, "marzec 2021", false},
      // Restored in another year: the month of 2021, which the list of this year's months does not hold.
      {EsfDate(2022, 2, 1), {"show"}, "marzec 2021", false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(::testing::PrintToString(step.args));
    clock_.Set(step.today + 0.5);
    std::vector<std::string> args = {"service", kList};
    args.insert(args.end(), step.args.begin(), step.args.end());
    ASSERT_EQ(step.code, Run(args)) << out_.str() << err_.str();
    if (step.code)
      EXPECT_EQ(
          "esf: step 1 of steps=: nothing changed: window 26299 was confirmed with every value as the list held "
          "it\n",
          err_.str());
    EXPECT_TRUE(Said("    ComboBox id=3005 \"" + std::string(step.shown) + "\"")) << out_.str();
    EXPECT_EQ(step.listed, Said("| jednostka-inna-1-2 |")) << out_.str();
  }
}

// The range window refusing its OK (a day that is none, a range that ends before it starts) is a step not done: the
// service stops there with the window's reason, exit 1, runs no later action, and the list keeps the range before.
TEST_F(EsfViewWindowsTest, ARangeTheWindowRefusesIsNotTaken) {
  ASSERT_EQ(0, Run({"service", kList, "steps=pick=3005=z zakresu", "--dialog", kRange})) << out_.str() << err_.str();
  const struct {
    const char* what;
    const char* steps;
    const char* reason;
  } refused[] = {
      {"no day", "26299:set=3001=2020-13-01,ok", "Należy podać datę w postaci RRRR-MM-DD"},
      {"ends before it starts", "26299:set=3001=2020-12-31,set=3002=2020-01-01,ok",
       "Data końcowa nie może być wcześniejsza niż data początkowa (2020-12-31)."},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(1, Run({"service", kList, "steps=pick=3005=z zakresu", "show", "--dialog", c.steps}));
    EXPECT_NE(std::string::npos, err_.str().find(std::string("esf: step 1 of steps= was not done: ") + c.reason))
        << err_.str();
    EXPECT_FALSE(Said("pel_svcwindow")) << out_.str();  // show did not run
    ASSERT_EQ(0, Run({"service", kList, "show"})) << out_.str() << err_.str();
    EXPECT_TRUE(Said("    ComboBox id=3005 \"od 2020-01-01 do 2020-12-31\"")) << out_.str();
  }
}

// A box ticked with a key in the statement's window is written out as ticked, before anything stores it: what is
// written out after the steps is what the person sees.
TEST_F(EsfViewWindowsTest, ABoxTickedByAKeyIsWrittenOutTicked) {
  EXPECT_EQ(1, Run({"edit", "1", "--dialog", "7000:cell=26001=5:1,key=space,cancel"})) << err_.str();
  const std::string said = out_.str(), after = said.substr(std::min(said.size(), said.find("after the steps")));
  EXPECT_NE(std::string::npos, said.find("   5: Nie | Nie | Nie | Nie | Rachunek przepływów")) << said;
  EXPECT_NE(std::string::npos, after.find(" * 5: Tak | Nie | Nie | Nie | Rachunek przepływów")) << said;
}

// The list's edit of an entry that names no class (13330, the third entry's) ends without a message, and esf
// says it did nothing, as the first entry's edit opens the statement's window (and, cancelled there, changes
// nothing).
TEST_F(EsfViewWindowsTest, AnEmptyClassEntrysEditEndsWithoutAMessage) {
  ASSERT_EQ(1, Run({"service", kList, "steps=pick=3005=z zakresu,cell=59648=1:1", "command=13330", "--dialog", kRange}))
      << out_.str() << err_.str();
  EXPECT_FALSE(Said("tip")) << out_.str();
  EXPECT_FALSE(Said("message box")) << out_.str();
  EXPECT_TRUE(Said("command 13330: not done\n")) << out_.str();
  EXPECT_EQ("esf: command 13330: it did nothing: it stored nothing, wrote no file and opened no window\n", err_.str());
  // Cancelled in its window, the edit changed nothing.
  EXPECT_EQ(1, Run({"service", kList, "steps=cell=59648=1:1", "command=13328", "--dialog", "7000:cancel"}));
  EXPECT_TRUE(Said("dialog 7000 \"e-Sprawozdanie finansowe\"")) << out_.str();
  EXPECT_TRUE(Said("command 13328: not done\n")) << out_.str();
}

// The statement's window tells why it cannot be edited, its fields are read-only, and a change typed into
// one is refused with that reason; the statement keeps its name.
TEST_F(EsfViewWindowsTest, TheStatementsWindowSaysWhyItCannotBeEdited) {
  EXPECT_EQ(1, Run({"edit", "1"}));
  EXPECT_TRUE(Said("Edit id=154 \"jednostka-inna-1-2\"\n")) << out_.str();
  EXPECT_FALSE(Said("Static id=32765")) << out_.str();

  const struct {
    const char* why;
    std::function<void()> make;
  } cases[] = {
      {"Dokument jest z okresu zablokowanego, nie można go edytować.",
       [&] { Sql(L"UPDATE bl_Blokada SET bl_BlokadaKlv = ?", {_variant_t(EsfDate(2020, 12, 31), VT_DATE)}); }},
      {"Dokument jest zatwierdzony, nie można go edytować.",
       [&] {
         Sql(L"UPDATE bl_Blokada SET bl_BlokadaKlv = NULL");
         ASSERT_EQ(0, Run({"approve", "1", "--date", "2021-03-01", "--answer", "yes"})) << err_.str();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    c.make();
    EXPECT_EQ(1, Run({"edit", "1"}));
    EXPECT_TRUE(Said("  Static id=32765 \"Ostrzeżenie: " + std::string(c.why) + "\"\n")) << out_.str();
    EXPECT_TRUE(Said("Edit id=154 \"jednostka-inna-1-2\" read-only\n")) << out_.str();
    EXPECT_EQ(1, Run({"edit", "1", "--dialog", "7000:set=154=inna nazwa,ok"}));
    EXPECT_NE(std::string::npos,
              err_.str().find("cannot type into control 154 (read-only: " + std::string(c.why) + ")"))
        << err_.str();
    ASSERT_EQ(0, Run({"list"}));
    EXPECT_TRUE(Said("\tjednostka-inna-1-2\t")) << out_.str();
  }
}

// F4 in the introduction's commune opens the host's list of communes, which esf answers: the commune chosen
// there and its district are stored with the part.
TEST_F(EsfViewWindowsTest, TheCommuneListOpenedInTheIntroductionIsAnswered) {
  Sql(L"INSERT INTO sl_Gmina (gm_Nazwa, gm_Powiat) VALUES ('Niepołomice', 'wielicki'), ('Skawina', 'krakowski')");
  ASSERT_EQ(0, Run({"edit-part", "1", "0", "--dialog", "26246:set=16596=,key=f4,ok", "--dialog",
                    "32410:pick=100=Niepołomice,ok"}))
      << err_.str() << out_.str();
  EXPECT_TRUE(Said("\"Gminy\"")) << out_.str();
  // Opened again and cancelled, the part's window shows what was stored.
  (void)Run({"edit-part", "1", "0", "--dialog", "26246:cancel"});
  EXPECT_TRUE(Said("\"Niepołomice\"")) << out_.str();
  EXPECT_TRUE(Said("\"wielicki\"")) << out_.str();
}

}  // namespace
