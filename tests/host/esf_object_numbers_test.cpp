// esf object: the numbers of definable objects, as a format gives them and as a person types them, each held
// by one object whatever the workstations that store objects at once.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "host/data/host_database.h"
#include "host/data/sql_util.h"
#include "tests/host/esf_command_fixture.h"
#include "tests/host/esf_object_fixture.h"

namespace {

// A definition numbered by a format: a new object shows the format's next number and takes it when it is
// stored; a window cancelled takes none; objects made at once by several processes get one number each.
TEST_F(EsfObjectTest, ANewObjectTakesItsFormatsNextNumberWhenItIsStored) {
  Sql(LR"SQL(
INSERT INTO fo_FormatNumeracji (fon_Id, fon_Nazwa, fon_Wzor) VALUES (3, 'Karty', 'K/{nr}/{rok}');
UPDATE fo_Definicja SET fod_FormatNumeracji = 3 WHERE fod_Kod = 'KARTA';
)SQL");
  const auto numberOf = [&](LONG id) {
    std::unique_ptr<esf::host::HostDatabase> db;
    EXPECT_EQ(S_OK, esf::host::HostDatabase::Open(_com_util::FromUtf8(db_), &db));
    const _variant_t v =
        esf::host::QueryValue(db->Plain(), L"SELECT foo_Numer FROM fo_Obiekt WHERE foo_Id = ?", {_variant_t(id)});
    return v.vt == VT_BSTR ? _com_util::ToUtf8(v.bstrVal) : std::string();
  };
  ASSERT_EQ(0, Run({"object", "new", "KARTA", "--dialog", "31021:set=1000/1387=pierwsza,ok"})) << out_.str();
  // The window shows the number it will take, in a field the person does not type into.
  EXPECT_TRUE(Said("Edit id=1387 \"K/1/2021\" disabled")) << out_.str();
  EXPECT_EQ("K/1/2021", numberOf(1));
  EXPECT_EQ(1, Run({"object", "new", "KARTA", "--dialog", "31021:cancel"}));
  ASSERT_EQ(0, Run({"object", "new", "KARTA", "--dialog", "31021:ok"})) << out_.str();
  EXPECT_TRUE(Said("\"K/2/2021\"")) << out_.str();
  EXPECT_EQ("K/2/2021", numberOf(2));
  // A number once given stays: the object opened again keeps it.
  ASSERT_EQ(0, Run({"object", "edit", "1", "--dialog", "31021:set=1000/1387=zmieniona,ok"})) << out_.str();
  EXPECT_EQ("K/1/2021", numberOf(1));

  // Processes that all saw the same next number each store a number of their own.
  constexpr int kProcesses = 4;
  std::vector<pid_t> children;
  for (int i = 0; i < kProcesses; ++i) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::ostringstream out, err;
      std::vector<std::string> args = {"--registry", registry_, "--db",     db_,       "object",
                                       "new",        "KARTA",   "--dialog", "31021:ok"};
      _exit(EsfRun(args, out, err));
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  std::set<std::string> numbers;
  for (LONG id = 1; id <= 2 + kProcesses; ++id) numbers.insert(numberOf(id));
  std::set<std::string> expected;
  for (int n = 1; n <= 2 + kProcesses; ++n) expected.insert("K/" + std::to_string(n) + "/2021");
  EXPECT_EQ(expected, numbers);
}

// A number typed by hand is one the format never gives again, and one another object holds is refused at
// its field with its reason, in a new object and in one edited, with or without a format; an object keeps
// its own number.
TEST_F(EsfObjectTest, ANumberHeldIsNeverGivenNorTaken) {
  Sql(LR"SQL(
INSERT INTO fo_FormatNumeracji (fon_Id, fon_Nazwa, fon_Wzor) VALUES (3, 'Karty', 'K/{nr}');
INSERT INTO fo_Definicja (fod_Id, fod_Kod, fod_Tytul) VALUES (5, 'WOLNA', 'Wolna');
INSERT INTO fo_Zakladka (foz_Id, foz_IdDefinicji, foz_Lp, foz_Nazwa) VALUES (5, 5, 1, 'Dane');
INSERT INTO fo_Pole (fop_Id, fop_IdDefinicji, fop_IdZakladki, fop_Lp, fop_Nazwa, fop_Rodzaj, fop_Etykieta, fop_Kolumna)
  VALUES (50, 5, 5, 1, 'Numer', 9, 'Numer:', 'foo_Numer');
UPDATE fo_Definicja SET fod_FormatNumeracji = 3 WHERE fod_Kod = 'KARTA';
)SQL");
  // "Numer wpisany" chosen in the menu of the number's label, then the number typed.
  const auto typed = [](const std::string& number) {
    return "31021:menu=1005/1388=1,click=1005/1388,set=1005/1387=" + number + ",ok";
  };
  ASSERT_EQ(0, Run({"object", "new", "KARTA", "--dialog", "31021:ok"})) << out_.str() << err_.str();
  ASSERT_EQ(0, Run({"object", "new", "KARTA", "--dialog", typed("K/2")})) << out_.str() << err_.str();
  // The next number is the first one nobody holds: shown so, and taken so.
  ASSERT_EQ(0, Run({"object", "new", "KARTA", "--dialog", "31021:ok"})) << out_.str();
  EXPECT_TRUE(Said("Edit id=1387 \"K/3\" disabled")) << out_.str();
  // A number typed past the next one, into an object edited, is passed over as well.
  ASSERT_EQ(0, Run({"object", "edit", "1", "--dialog", "31021:set=1005/1387=K/4,ok"})) << out_.str();
  ASSERT_EQ(0, Run({"object", "new", "KARTA", "--dialog", "31021:ok"})) << out_.str();
  // Objects without a format, numbered once stored, hold numbers among their definition's objects only.
  for (const char* number : {"W/1", "K/2", ""}) {
    ASSERT_EQ(0, Run({"object", "new", "WOLNA", "--dialog", "31021:ok"})) << out_.str();
    if (*number)
      ASSERT_EQ(0, Run({"object", "edit", std::to_string(Count(L"SELECT MAX(foo_Id) FROM fo_Obiekt")), "--dialog",
                        std::string("31021:set=1000/1387=") + number + ",ok"}))
          << out_.str();
  }
  const std::string stored = "1=K/4 2=K/2 3=K/3 4=K/5 5=W/1 6=K/2 7=";
  ASSERT_EQ(stored, Numbers());

  const struct {
    const char* what;
    std::vector<std::string> command;
    const char* tip;  // at the number's field
  } refused[] = {
      {"a new object typed a number another holds",
       {"object", "new", "KARTA", "--dialog", typed("K/3")},
       "tip at 1005 [Błąd]: Numer K/3 ma już inny obiekt"},
      {"an object edited to a number another holds",
       {"object", "edit", "2", "--dialog", "31021:set=1005/1387=K/4,ok"},
       "tip at 1005 [Błąd]: Numer K/4 ma już inny obiekt"},
      {"an object without a format",
       {"object", "edit", "7", "--dialog", "31021:set=1000/1387=W/1,ok"},
       "tip at 1000 [Błąd]: Numer W/1 ma już inny obiekt"},
      // A number read as one held is that one: blanks around it and letter case make no other.
      {"a number held, in small letters", {"object", "new", "KARTA", "--dialog", typed("k/3")}, "Numer k/3 ma już"},
      {"a number held, with blanks around",
       {"object", "edit", "2", "--dialog", "31021:set=1005/1387= K/4 ,ok"},
       "Numer  K/4  ma już"},
      {"a number held without a format, with a blank after it",
       {"object", "edit", "7", "--dialog", "31021:set=1000/1387=w/1 ,ok"},
       "Numer w/1  ma już"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(1, Run(c.command));
    EXPECT_TRUE(Said(c.tip)) << out_.str();
    EXPECT_EQ(stored, Numbers());
  }
  // An object's own number is no other's: an OK of a changed text keeps it.
  ASSERT_EQ(0, Run({"object", "edit", "2", "--dialog", "31021:set=1000/1387=zmieniona,ok"})) << out_.str();
  EXPECT_EQ(stored, Numbers());
}

// Two workstations at once, without luck: one is held where its save begins, after its window checked the
// number, while the other stores that number. Let go, a typed number is refused and nothing of it stored;
// an automatic one is the next number nobody holds.
TEST_F(EsfObjectTest, ANumberStoredMeanwhileIsCheckedWhereTheRowIsWritten) {
  Sql(LR"SQL(
INSERT INTO fo_FormatNumeracji (fon_Id, fon_Nazwa, fon_Wzor) VALUES (3, 'Karty', 'K/{nr}');
UPDATE fo_Definicja SET fod_FormatNumeracji = 3 WHERE fod_Kod = 'KARTA';
INSERT INTO fo_Obiekt (foo_Id, foo_IdDefinicji, foo_Numer) VALUES (1, 1, 'A'), (2, 1, 'B');
)SQL");
  const struct {
    const char* what;
    std::vector<std::string> held;   // stopped where its save begins
    std::vector<std::string> other;  // runs to its end meanwhile
    int heldExit;
    const char* numbers;
  } cases[] = {
      {"both type K/9",
       {"object", "edit", "1", "--dialog", "31021:set=1005/1387=K/9,ok"},
       {"object", "edit", "2", "--dialog", "31021:set=1005/1387=K/9,ok"},
       1,
       "1=A 2=K/9"},
      {"the next number typed while another object waits to take it",
       {"object", "new", "KARTA", "--dialog", "31021:ok"},
       {"object", "edit", "1", "--dialog", "31021:set=1005/1387=K/1,ok"},
       0,
       "1=K/1 2=K/9 3=K/2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string output = dir_ + "/held.out";
    const pid_t pid = Spawn(c.held, output, [] { setenv("ESF_HOLD_AT", "object:saving", 1); });
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, WUNTRACED));
    ASSERT_TRUE(WIFSTOPPED(status));
    EXPECT_EQ(0, Run(c.other)) << out_.str() << err_.str();
    kill(pid, SIGCONT);
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    std::ifstream in(output);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.heldExit) << said;
    if (c.heldExit) EXPECT_NE(std::string::npos, said.find("Numer ma już inny obiekt")) << said;
    EXPECT_EQ(c.numbers, Numbers());
  }
}

}  // namespace
