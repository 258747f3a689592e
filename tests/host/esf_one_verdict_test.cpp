// Every road to one of the list's commands answers as the command named does, by what the command stored: the
// verb, command=N, the host menu's item (operation=N), and a key, a link of the title pane or an item of the
// context menu reached through steps=. Each command runs through each road, its window cancelled, refused and
// confirmed with and without a change; the verdict (status, line, reason) and the rows are the same everywhere.
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/host/esf_command_fixture.h"
#include "tests/host/esf_rows.h"

namespace {

using Args = std::vector<std::string>;
const char kList[] = "Kalvero.SprawozdaniaFinansoweSvc";
const char kStatement[] = "steps=cell=59648=1:1";

// Why a window confirmed with every value as it was stored changed nothing.
const char kConfirmedAsItWas[] = "its window was confirmed with every value as it was stored";

struct Road {
  const char* name;
  Args args;  // the outcome's answers follow
};

struct Outcome {
  const char* name;
  Args answers;
  int code;
  const char* sql = nullptr;  // with code 0: a number the database then holds
  long value = 0;
  const char* reason = nullptr;  // with code 1: what the error output says
};

// The service opened, statement 1 made current, then the actions.
Args Service(std::initializer_list<std::string> actions) {
  Args args = {"service", kList};
  args.insert(args.end(), actions.begin(), actions.end());
  return args;
}
std::string Step(const std::string& step) { return std::string(kStatement) + "," + step; }

class EsfOneVerdictTest : public EsfCommandTest {
 protected:
  void SetUp() override {
    EsfCommandTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(0, Run({"import", std::string(ESF_SOURCE_DIR) + "/examples/jednostka-inna-1-2.xml"})) << err_.str();
    // The statement's year is the books' current one: the list shows it.
    ASSERT_EQ(0, Run({"ledger", std::string(ESF_SOURCE_DIR) + "/examples/rok-2020.csv"})) << err_.str();
    base_ = dir_ + "/base.db";
    std::filesystem::copy_file(db_, base_);
  }

  // Each outcome through each road, on the database as SetUp left it.
  void Check(const std::vector<Road>& roads, const std::vector<Outcome>& outcomes) {
    for (const Road& road : roads)
      for (const Outcome& outcome : outcomes) {
        SCOPED_TRACE(std::string(road.name) + ", " + outcome.name);
        for (const char* left : {"-wal", "-shm", "-journal"}) std::filesystem::remove(db_ + left);
        std::filesystem::copy_file(base_, db_, std::filesystem::copy_options::overwrite_existing);
        const Rows before = ReadRows(db_, kLayout);
        Args args = road.args;
        args.insert(args.end(), outcome.answers.begin(), outcome.answers.end());
        EXPECT_EQ(outcome.code, Run(args)) << out_.str() << err_.str();
        const std::string said = out_.str() + err_.str();
        if (outcome.code == 0) {
          EXPECT_NE(std::string::npos, out_.str().find(": done")) << said;
          EXPECT_EQ(std::string::npos, out_.str().find("not done")) << said;
          if (outcome.sql) EXPECT_EQ(outcome.value, QueryNumber(outcome.sql)) << said;
        } else {
          // Not done (or not run), and why, in an esf: line; nothing stored.
          EXPECT_TRUE(said.find("not done") != std::string::npos || said.find("nothing changed") != std::string::npos ||
                      said.find("does not offer") != std::string::npos)
              << said;
          EXPECT_NE(std::string::npos, err_.str().find(outcome.reason ? outcome.reason : "esf: ")) << said;
          EXPECT_EQ("", Difference(before, ReadRows(db_, kLayout))) << said;
        }
      }
  }

  long QueryNumber(const char* sql) const {
    sqlite3* db = nullptr;
    long value = -1;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_open_v2(db_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      value = long(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return value;
  }

  std::string base_;
};

TEST_F(EsfOneVerdictTest, TheStatementsWindowIsJudgedByWhatItStoredOnEveryRoad) {
  const std::vector<Road> roads = {
      {"edit", {"edit", "1"}},
      {"command 13328", Service({kStatement, "command=13328"})},
      {"host menu item 2 Popraw", Service({kStatement, "operation=2"})},
      {"key Enter", Service({Step("key=enter")})},
      {"link 13328 Popraw", Service({Step("click=59393/13328")})},
      {"context menu 13328", Service({Step("menu=59648/59904=13328")})},
  };
  const std::vector<Outcome> outcomes = {
      {"cancelled", {"--dialog", "7000:cancel"}, 1},
      {"its OK refused (no name), the window left open", {"--dialog", "7000:set=154=,ok"}, 1},
      {"confirmed as it was", {"--dialog", "7000:ok"}, 1},
      {"a computed part deselected, which the window refuses", {"--dialog", "7000:cell=26001=2:1,key=space,ok"}, 1},
      {"renamed",
       {"--dialog", "7000:set=154=Nowa nazwa,ok"},
       0,
       "SELECT COUNT(*) FROM es_SprawozdanieFinNaglowek WHERE sfn_Nazwa = 'Nowa nazwa'",
       1},
  };
  Check(roads, outcomes);
}

TEST_F(EsfOneVerdictTest, DefiningDeletingAndApprovingAreJudgedByWhatTheyStoredOnEveryRoad) {
  const char kStatements[] = "SELECT COUNT(*) FROM es_SprawozdanieFinNaglowek";
  const std::string define = "7000:set=154=Nowe,pick=3007=Jednostka mała,select=3005=0,select=7002=1,ok";
  Check(
      {
          {"define", {"define"}},
          {"command 13312", Service({kStatement, "command=13312"})},
          {"host menu item 1 Dodaj", Service({kStatement, "operation=1"})},
          {"key Insert", Service({Step("key=insert")})},
          {"link 13312 Definiuj e-Sprawozdanie", Service({Step("click=59393/13312")})},
          {"context menu 13312", Service({Step("menu=59648/59904=13312")})},
      },
      {
          {"cancelled", {"--dialog", "7000:cancel"}, 1},
          {"saved", {"--dialog", define}, 0, kStatements, 2},
      });
  Check(
      {
          {"delete", {"delete", "1"}},
          {"command 13344", Service({kStatement, "command=13344"})},
          {"host menu item 3 Usuń", Service({kStatement, "operation=3"})},
          {"key Delete", Service({Step("key=delete")})},
          {"link 13344 Usuń", Service({Step("click=59393/13344")})},
          {"context menu 13344", Service({Step("menu=59648/59904=13344")})},
      },
      {
          {"answered No", {"--answer", "no"}, 1},
          {"answered Yes", {"--answer", "yes"}, 0, kStatements, 0},
      });
  const Args date = {"--dialog", "26255:set=3010=2021-03-31,ok"};
  const auto approval = [&](Args args) {
    args.insert(args.end(), date.begin(), date.end());
    return args;
  };
  Check(
      {
          {"approve", {"approve", "1", "--date", "2021-03-31"}},
          {"command 16583", approval(Service({kStatement, "command=16583"}))},
          {"context menu 16583", approval(Service({Step("menu=59648/59904=16583")}))},
      },
      {
          {"its parts' approval answered No", {"--answer", "no"}, 1},
          {"approved with its parts",
           {"--answer", "yes"},
           0,
           "SELECT sfn_Zatwierdzony FROM es_SprawozdanieFinNaglowek WHERE sfn_Id = 1",
           1},
      });
}

// The part's window ("Popraw element") alike: OK'd as it was, or after a menu command its menu offers disabled, it
// is no command done on any road, whatever its save announced or --menu chose.
TEST_F(EsfOneVerdictTest, ThePartsWindowIsJudgedByWhatItStoredOnEveryRoad) {
  const char kPart[] = "steps=cell=59648=1:1,cell=59649=2:1";
  const std::string part = std::string(kPart) + ",";
  Check(
      {
          {"edit-part", {"edit-part", "1", "1"}},
          {"command 16575", Service({kPart, "command=16575"})},
          {"key Enter", Service({part + "key=enter"})},
          {"context menu 16575", Service({part + "menu=59649/59904=16575"})},
      },
      {
          {"cancelled", {"--dialog", "26246:cancel"}, 1},
          {"confirmed as it was", {"--dialog", "26246:ok"}, 1, nullptr, 0, kConfirmedAsItWas},
          {"a command its menu offers disabled (a user row's delete on the schema's row), then OK",
           {"--dialog", "26246:cell=26001=1:1,menu=26001=16589,ok"},
           1,
           nullptr,
           0,
           "menu 26001=16589: its menu offers the command disabled here"},
          // Not the --menu: the menu step answers its own menu, whatever menus --menu was given for.
          {"a command its menu offers disabled, with --menu giving one it offers",
           {"--menu", "16590", "--dialog", "26246:cell=26001=1:3,menu=26001=16589,ok"},
           1,
           nullptr,
           0,
           "menu 26001=16589: its menu offers the command disabled here"},
          {"an amount changed",
           {"--dialog", "26246:cell=26001=1:3,type=26001=2500.75,key=enter,ok"},
           0,
           // 2500.75 in the part's stored UTF-16 text
           "SELECT instr(sfex_Dane, X'32003500300030002E00370035') > 0 FROM es_SprawozdanieFinElementXml JOIN "
           "es_SprawozdanieFinElement ON sfe_Id = sfex_IdElementu WHERE sfe_Rodzaj = 1",
           1},
      });
}

// A menu step on a grid that shows no context menu (the attachments of part 5) leaves its choice to a menu that never
// opens: the window's OK after it stores nothing, and the command is not done, on every road.
TEST_F(EsfOneVerdictTest, AMenuStepsChoiceNoMenuTookIsNotDone) {
  const char kPart[] = "steps=cell=59648=1:1,cell=59649=4:1";
  const char kUnused[] = "the choice of its step 2 (menu) was taken by no menu";
  Check(
      {
          {"edit-part", {"edit-part", "1", "5"}},
          {"command 16575", Service({kPart, "command=16575"})},
      },
      {
          {"a user row's delete, then OK",
           {"--dialog", "26246:cell=26001=1:1,menu=26001=16589,ok"},
           1,
           nullptr,
           0,
           kUnused},
          {"the menu step last", {"--dialog", "26246:cell=26001=1:1,menu=26001=16589"}, 1, nullptr, 0, kUnused},
      });
}

// A part an older version stored without the namespace declarations on its root (part 1's, taken out here) is
// judged by its content: confirmed as it was, it keeps its bytes and nothing changed; changed, it is stored.
class EsfOldPartTest : public EsfOneVerdictTest {
 protected:
  void SetUp() override {
    EsfOneVerdictTest::SetUp();
    if (HasFatalFailure()) return;
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(base_.c_str(), &db));
    const std::string piece =
        "es_SprawozdanieFinElementXml WHERE sfex_Numer = 0 AND sfex_IdElementu = (SELECT sfe_Id FROM "
        "es_SprawozdanieFinElement WHERE sfe_IdNaglowka = 1 AND sfe_Rodzaj = 1)";
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, ("SELECT sfex_Dane FROM " + piece).c_str(), -1, &st, nullptr));
    ASSERT_EQ(SQLITE_ROW, sqlite3_step(st));
    // The stored form: a count of UTF-16 units, then the text; a unit a character here, the declarations ASCII.
    std::string bytes(static_cast<const char*>(sqlite3_column_blob(st, 0)), size_t(sqlite3_column_bytes(st, 0)));
    sqlite3_finalize(st);
    std::string text;
    for (size_t k = 4; k + 1 < bytes.size(); k += 2) text += bytes[k + 1] ? '?' : bytes[k];
    const size_t prolog = text.find("?>"), root = text.find('<', prolog == std::string::npos ? 0 : prolog),
                 end = text.find('>', root);
    std::vector<std::pair<size_t, size_t>> declarations;
    for (size_t at = text.find(" xmlns", root); at < end; at = text.find(" xmlns", at + 1))
      declarations.emplace_back(at, text.find('"', text.find('"', at) + 1) + 1);
    ASSERT_FALSE(declarations.empty()) << text.substr(0, 400);
    for (auto d = declarations.rbegin(); d != declarations.rend(); ++d)
      bytes.erase(4 + 2 * d->first, 2 * (d->second - d->first));
    const uint32_t units = uint32_t((bytes.size() - 4) / 2);
    for (size_t b = 0; b < 4; ++b) bytes[b] = char((units >> (8 * b)) & 0xFF);
    ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db,
                                            ("UPDATE " + piece.substr(0, piece.find(' ')) + " SET sfex_Dane = ?" +
                                             piece.substr(piece.find(' ')))
                                                .c_str(),
                                            -1, &st, nullptr));
    sqlite3_bind_blob(st, 1, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(SQLITE_DONE, sqlite3_step(st));
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
};

TEST_F(EsfOldPartTest, ItsUnchangedOkStoresNothingOnEveryRoad) {
  const char kPart[] = "steps=cell=59648=1:1,cell=59649=2:1";
  const std::string part = std::string(kPart) + ",";
  Check(
      {
          {"edit-part", {"edit-part", "1", "1"}},
          {"command 16575", Service({kPart, "command=16575"})},
          {"key Enter", Service({part + "key=enter"})},
      },
      {
          {"confirmed as it was", {"--dialog", "26246:ok"}, 1, nullptr, 0, kConfirmedAsItWas},
          {"an amount changed",
           {"--dialog", "26246:cell=26001=1:3,type=26001=2500.75,key=enter,ok"},
           0,
           "SELECT instr(sfex_Dane, X'32003500300030002E00370035') > 0 FROM es_SprawozdanieFinElementXml JOIN "
           "es_SprawozdanieFinElement ON sfe_Id = sfex_IdElementu WHERE sfe_Rodzaj = 1",
           1},
      });
}

// A statement of the books' current year (the year loaded first) with a part chosen that is not computed: part 3,
// the fourth row of the part list.
class EsfPartToComputeTest : public EsfOneVerdictTest {
 protected:
  void SetUp() override {
    EsfCommandTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(0, Run({"ledger", std::string(ESF_SOURCE_DIR) + "/examples/rok-2020.csv"})) << err_.str();
    ASSERT_EQ(0, Run({"import", std::string(ESF_SOURCE_DIR) + "/examples/jednostka-inna-1-2.xml"})) << err_.str();
    ASSERT_EQ(0, Run({"edit", "1", "--dialog", "7000:cell=26001=4:1,key=space,ok"})) << out_.str() << err_.str();
    base_ = dir_ + "/base.db";
    std::filesystem::copy_file(db_, base_);
  }
};

// Insert and Enter in the part list, its context menu and the commands themselves all open the compute window on a
// part not computed yet, and are judged alike.
TEST_F(EsfPartToComputeTest, AKeyOnAPartNotComputedOpensTheComputeWindowAsItsCommandDoes) {
  const char kPart[] = "steps=cell=59648=1:1,cell=59649=4:1";
  const std::string part = std::string(kPart) + ",";
  Check(
      {
          {"command 16574", Service({kPart, "command=16574"})},
          {"command 16575", Service({kPart, "command=16575"})},
          {"key Insert", Service({part + "key=insert"})},
          {"key Enter", Service({part + "key=enter"})},
          {"context menu 16574", Service({part + "menu=59649/59904=16574"})},
          {"context menu 16575", Service({part + "menu=59649/59904=16575"})},
      },
      {
          // Not "the window it was scripted for did not open": it opened, and was cancelled.
          {"cancelled", {"--dialog", "26235:cancel"}, 1, nullptr, 0, "nothing changed: it stored nothing"},
          {"computed without a source",
           {"--dialog", "26235:select=3008=0,ok", "--dialog", "26246:ok"},
           0,
           "SELECT COUNT(*) FROM es_SprawozdanieFinElement WHERE sfe_IdNaglowka = 1 AND sfe_Rodzaj = 3",
           1},
      });
}

// A choice of a menu that the menu does not offer (the title pane's link to the associated services, the filter
// pane's list menu) runs nothing on any road, and stops the actions there.
TEST_F(EsfOneVerdictTest, AMenusChoiceItDoesNotOfferRunsNothingOnEveryRoad) {
  Check(
      {
          {"link 3004", Service({Step("click=59393/3004")})},
          {"link 3004, then a command", Service({Step("click=59393/3004"), "command=13328"})},
          {"the filter pane's menu", Service({"steps=click=59394/2000"})},
      },
      {{"--menu 17599", {"--menu", "17599"}, 1, nullptr, 0, "--menu 17599: the menu it answered has no such command"}});
}

// The example's object with one instalment in its list of positions (page 2, field 1000).
class EsfObjectPositionTest : public EsfOneVerdictTest {
 protected:
  void SetUp() override {
    EsfCommandTest::SetUp();
    if (HasFatalFailure()) return;
    for (const char* file : {"ledger-2025.csv", "objects.csv"})
      ASSERT_EQ(0, Run({"ledger", std::string(ESF_SOURCE_DIR) + "/examples/" + file})) << err_.str();
    ASSERT_EQ(0, Run({"object", "new", "UMOWA", "--dialog", "31020:set=1000/1387=2027-01-10,set=1001/1387=600,ok",
                      "--dialog", "31021:select=12320=0,set=1000/1387=Umowa,select=12320=2,click=1000/1410,ok"}))
        << out_.str() << err_.str();
    base_ = dir_ + "/base.db";
    std::filesystem::copy_file(db_, base_);
  }
};

// Enter in a list of positions changes the current one in its window, as the list's link and its menu's "Zmień" do.
TEST_F(EsfObjectPositionTest, EnterInAListOfPositionsChangesTheCurrentOne) {
  const auto road = [](const std::string& step) {
    return Args{"object", "edit", "1", "--dialog", "31021:select=12320=2,cell=1000/1387=1:1," + step + ",ok"};
  };
  Check(
      {
          {"link 1405 Zmień", road("click=1000/1405")},
          {"context menu 13328", road("menu=1000/1387=13328")},
          {"key Enter", road("key=enter")},
      },
      {
          {"confirmed as it was", {"--dialog", "31020:ok"}, 1, nullptr, 0, kConfirmedAsItWas},
          {"its amount changed",
           {"--dialog", "31020:set=1001/1387=700,ok"},
           0,
           "SELECT COUNT(*) FROM fo_Pozycja WHERE fopz_Kwota = 700",
           1},
      });
}

// A command the list disables now is run by no road: each says why.
TEST_F(EsfOneVerdictTest, ACommandTheListDisablesIsNotDoneOnEveryRoad) {
  const char kNotOffered[] = "the list does not offer it now: statement \"jednostka-inna-1-2\" is not approved";
  Check(
      {
          {"withdraw", {"withdraw", "1"}},
          {"command 16584", Service({kStatement, "command=16584"})},
          {"context menu 16584", Service({Step("menu=59648/59904=16584")})},
      },
      {{"not approved", {}, 1, nullptr, 0, "not approved"}});
  Check(
      {
          {"command 16584", Service({kStatement, "command=16584"})},
          {"context menu 16584", Service({Step("menu=59648/59904=16584")})},
      },
      {{"not approved", {}, 1, nullptr, 0, kNotOffered}});
}

}  // namespace
