// The first line esf writes to the error output is why a command did nothing: the first reason the module
// gave, the window that waited for an answer, or the cause under both (a filter that hides the statement,
// a statement deleted meanwhile, a damaged database); and a file of steps is named by its line, not echoed.
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/host/esf_command_fixture.h"
#include "tests/host/esf_rows.h"

namespace {

const std::string kExample = std::string(ESF_SOURCE_DIR) + "/examples/jednostka-inna-1-2.xml";

// A command refused: what runs first, its answer and the first line of its error output.
struct Refusal {
  const char* what;
  std::vector<std::vector<std::string>> before;  // commands run first
  std::string sql;                               // then done to the database
  std::vector<std::string> command;
  int code;
  std::string first;  // the first line of the error output
};

class EsfReasonsTest : public EsfBooksFixture {
 protected:
  // A database of its own with the example statement imported as statement 1.
  void Fresh(const std::string& name) {
    db_ = dir_ + "/" + name + ".db";
    ASSERT_EQ(0, Run({"init"})) << err_.str();
    ASSERT_EQ(0, Run({"import", kExample})) << out_.str() << err_.str();
  }
  void Sql(const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(db_.c_str(), &db));
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr)) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  std::string FirstLine() const {
    const std::string said = err_.str();
    return said.substr(0, said.find('\n'));
  }
  // Each refusal in a database of its own: its answer, its first line, and nothing stored.
  template <size_t N>
  void ExpectEachRefused(const Refusal (&cases)[N], const std::string& prefix) {
    int n = 0;
    for (const Refusal& c : cases) {
      SCOPED_TRACE(c.what);
      Fresh(prefix + std::to_string(++n));
      for (const auto& command : c.before) ASSERT_EQ(0, Run(command)) << out_.str() << err_.str();
      if (!c.sql.empty()) Sql(c.sql);
      const Rows before = ReadRows(db_, kLayout);
      EXPECT_EQ(c.code, Run(c.command)) << out_.str() << err_.str();
      EXPECT_EQ(c.first, FirstLine()) << err_.str();
      EXPECT_EQ("", Difference(before, ReadRows(db_, kLayout)));
    }
  }
};

TEST_F(EsfReasonsTest, TheFirstLineIsWhyTheCommandDidNothing) {
  const std::string badImport = dir_ + "/niezgodny.xml";
  {
    std::ifstream in(kExample);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    text.insert(text.find("<tns:Bilans>") + 12, "<tns:Nieznany>1</tns:Nieznany>");
    std::ofstream(badImport) << text;
  }
  const std::string window7000 =
      "window 7000 \"e-Sprawozdanie finansowe\" waited for an answer and was cancelled: no --dialog 7000:STEPS was "
      "given for it";
  const struct {
    const char* what;
    std::vector<std::vector<std::string>> before;  // commands run first
    std::string sql;                               // then done to the database
    std::vector<std::string> command;
    std::string first;  // the first line of the error output starts so
  } cases[] = {
      {"a step on a part that may only be looked at",
       {{"approve", "1", "--date", "2021-03-31", "--answer", "yes"}},
       "",
       {"edit-part", "1", "1", "--dialog", "26246:cell=26001=1:3,type=26001=2500.75,key=enter,ok"},
       "esf: edit-part: Element jest zatwierdzony, więc można go tylko obejrzeć. Aby go poprawić, wycofaj "
       "zatwierdzenie e-Sprawozdania („Wycofaj zatwierdzenie”), a potem zatwierdzenie elementu („Wycofaj "
       "zatwierdzenie elementu”). (type 26001=2500.75: the grid cannot be changed (Dokument jest zatwierdzony, nie "
       "można go edytować.))"},
      // A window its statement guards (approved, or of a locked period) refuses every change with its reason,
      // its grid too.
      {"typing into the parts grid of an approved statement",
       {{"approve", "1", "--date", "2021-03-31", "--answer", "yes"}},
       "",
       {"edit", "1", "--dialog", "7000:cell=26001=4:1,type=26001=Tak,ok"},
       "esf: edit: type 26001=Tak: the grid cannot be changed (Dokument jest zatwierdzony, nie można go edytować.)"},
      {"a pick in the window of an approved statement",
       {{"approve", "1", "--date", "2021-03-31", "--answer", "yes"}},
       "",
       {"edit", "1", "--dialog", "7000:pick=3007=Jednostka mała,ok"},
       "esf: edit: dialog 7000: cannot select in control 3007 (disabled: Dokument jest zatwierdzony, nie można go "
       "edytować.)"},
      {"typing into the parts grid of a statement of a locked period",
       {},
       "UPDATE bl_Blokada SET bl_BlokadaKlv = '2021-01-01 00:00:00'",
       {"edit", "1", "--dialog", "7000:cell=26001=4:1,type=26001=Tak,ok"},
       "esf: edit: type 26001=Tak: the grid cannot be changed (Dokument jest z okresu zablokowanego, nie można go "
       "edytować.)"},
      {"a click in the window of a statement of a locked period",
       {},
       "UPDATE bl_Blokada SET bl_BlokadaKlv = '2021-01-01 00:00:00'",
       {"edit", "1", "--dialog", "7000:click=7046,ok"},
       "esf: edit: dialog 7000: cannot click control 7046 (disabled: Dokument jest z okresu zablokowanego, nie można "
       "go edytować.)"},
      {"define without a script", {}, "", {"define"}, "esf: define: " + window7000},
      {"edit without a script", {}, "", {"edit", "1"}, "esf: edit: " + window7000},
      {"compute without a script",
       {},
       "UPDATE es_SprawozdanieFinNaglowek SET sfn_WybraneRodzaje = 47",
       {"compute", "1", "3"},
       "esf: compute: window 26235 \""},
      {"delete of a statement a stored filter hides",
       {{"service", "Kalvero.SprawozdaniaFinansoweSvc", "steps=pick=59394/3011=zatwierdzone"}},
       "",
       {"delete", "1", "--answer", "yes", "--answer", "yes"},
       "esf: the list does not show statement 1: the filter stored for the list hides it (o statusie zatwierdzenia: "
       "zatwierdzone); esf service Kalvero.SprawozdaniaFinansoweSvc steps=select=59394/3011=0 shows every statement"},
      {"approve of a statement a stored predefined filter hides",
       {{"service", "Kalvero.SprawozdaniaFinansoweSvc", "filter=Zatwierdzone"}},
       "",
       {"approve", "1", "--date", "2021-03-31", "--answer", "yes"},
       "esf: the list does not show statement 1: the predefined filter \"Zatwierdzone\" chosen for the list hides "
       "it; esf service Kalvero.SprawozdaniaFinansoweSvc filter= shows every statement"},
      {"an import the schemas refuse, not confirmed",
       {},
       "",
       {"import", badImport},
       "esf: import: \"Błąd walidacji xml'a: element Nieznany: element nie jest dozwolony w tym miejscu"},
      {"a column the database lost",
       {},
       "ALTER TABLE es_SprawozdanieFinNaglowek RENAME COLUMN sfn_Nazwa TO sfn_Inna",
       {"approve", "1", "--date", "2021-03-31", "--answer", "yes"},
       "esf: the list does not show statement 1: the database DB is damaged: it has no column sfn_Nazwa in table "
       "es_SprawozdanieFinNaglowek"},
      {"text where the database holds a number",
       {},
       "UPDATE es_SprawozdanieFinNaglowek SET sfn_WybraneRodzaje = 'abc'",
       {"approve", "1", "--date", "2021-03-31", "--answer", "yes"},
       "esf: the database DB is damaged: column sfn_WybraneRodzaje of table es_SprawozdanieFinNaglowek holds 'abc' "
       "in row 1, where a whole number belongs"},
      {"the list over a column the database lost",
       {},
       "ALTER TABLE es_SprawozdanieFinElement RENAME COLUMN sfe_Rodzaj TO sfe_Inny",
       {"list"},
       "esf: the database DB is damaged: it has no column sfe_Rodzaj in table es_SprawozdanieFinElement"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh("przypadek" + std::to_string(++n));
    for (const auto& command : c.before) ASSERT_EQ(0, Run(command)) << out_.str() << err_.str();
    if (!c.sql.empty()) Sql(c.sql);
    EXPECT_EQ(1, Run(c.command)) << out_.str() << err_.str();
    std::string first = c.first;
    if (const size_t at = first.find(" DB "); at != std::string::npos) first.replace(at + 1, 2, db_);
    EXPECT_EQ(0u, FirstLine().rfind(first, 0)) << err_.str();
  }
}

// Each refusal says its own reason in one line, the first on the error output, and stores nothing: not a
// consequence of it (a file that cannot be read, a control that refused), nor an error passed on the way.
TEST_F(EsfReasonsTest, EachRefusalSaysItsOwnReason) {
  const std::string folder = dir_ + "/kat";
  std::filesystem::create_directory(folder);
  const std::string objects = std::string(ESF_SOURCE_DIR) + "/examples/objects.csv";
  const std::string lista = dir_ + "/lista.csv";
  std::ofstream(lista) << "object;LISTA;Lista\ntab;Dane\nfield;Tytul;0;Tytuł:;foo_Tekst\n"
                          "field;Konta;14;Konta:;;SELECT ks_Id, ks_Numer FROM ks_Konto WHERE {filtr}\n";
  const char kSent[] =
      "INSERT INTO es_WysylkaElektroniczna (sfw_IdNaglowka, sfw_XMLPodpisany, sfw_Status, sfw_NrReferencyjny) "
      "VALUES (1, CAST('<podpisany/>' AS BLOB), 2, '1-abc')";
  const char kRejected[] =
      "INSERT INTO es_WysylkaElektroniczna (sfw_IdNaglowka, sfw_XMLPodpisany, sfw_Status, sfw_NrReferencyjny) "
      "VALUES (1, CAST('<podpisany/>' AS BLOB), 4, '1-abc')";
  const std::vector<std::string> approve = {"approve", "1", "--date", "2021-03-31", "--answer", "yes"};
  const std::string road =
      " Aby go poprawić, usuń dane wysyłki („Usuń dane wysyłki” w oknie wysyłki), potem podpisy e-Sprawozdania "
      "(„Usuń wszystkie podpisy” w oknie podpisów), wycofaj zatwierdzenie e-Sprawozdania („Wycofaj zatwierdzenie”), "
      "a potem zatwierdzenie elementu („Wycofaj zatwierdzenie elementu”).";
  const Refusal cases[] = {
      {"an empty name of the printout",
       {},
       "",
       {"print", "1", "--out", ""},
       2,
       "esf: --out needs a FILE (an empty name names none)"},
      {"an empty name of a file of steps",
       {},
       "",
       {"define", "--dialog-file", "7000:"},
       2,
       "esf: --dialog-file 7000:: expected ID:FILE (an empty name names none)"},
      {"an empty name of the module",
       {},
       "",
       {"register", "--module", ""},
       2,
       "esf: --module needs a PATH (an empty name names none)"},
      {"a folder given as an attachment's file, its name short",
       {},
       "",
       {"edit-part", "1", "5", "--dialog", "26246:click=7019,ok", "--dialog",
        "26244:set=146=Opis,set=7025=" + folder + ",ok"},
       1,
       "esf: edit-part: \"" + folder + "\" jest folderem, nie plikiem (załącznikiem jest zwykły plik)."},
      {"an item an object's pick list does not hold",
       {{"ledger", objects}},
       "",
       {"object", "new", "UMOWA", "--dialog", "31021:select=12320=0,set=1000/1387=Umowa,pick=1004/1387=Nikt,ok"},
       1,
       "esf: object new: pick 1004/1387: no item \"Nikt\"; its items: \"Administrator\""},
      {"an item an object's dictionary does not hold",
       {{"ledger", std::string(ESF_SOURCE_DIR) + "/examples/ledger-2025.csv"}, {"ledger", objects}},
       "",
       {"object", "new", "UMOWA", "--dialog", "31021:select=12320=1,pick=1006/1387=Nikt,ok"},
       1,
       "esf: object new: pick 1006/1387: no item \"Nikt\"; its items: \"małopolskie\", \"mazowieckie\""},
      {"an index past a list's end",
       {},
       "",
       {"edit", "1", "--dialog", "7000:select=3007=9,ok"},
       1,
       "esf: edit: dialog 7000: cannot select in control 3007: no item 9; it holds 4 items (indexes 0 to 3)"},
      {"a part of a sent statement",
       {approve},
       kSent,
       {"edit-part", "1", "1", "--dialog", "26246:ok"},
       1,
       "esf: edit-part: Element jest zatwierdzony, a e-Sprawozdanie zostało wysłane, więc element można tylko "
       "obejrzeć." +
           road},
      {"a part of a rejected statement",
       {approve},
       kRejected,
       {"edit-part", "1", "1", "--dialog", "26246:ok"},
       1,
       "esf: edit-part: Element jest zatwierdzony, a wysłane e-Sprawozdanie zostało odrzucone, więc element można "
       "tylko obejrzeć." +
           road},
      {"an object whose list grew past its query's bound",
       {{"ledger", lista}, {"object", "new", "LISTA", "--dialog", "31021:set=1000/1387=Lista,ok"}},
       "UPDATE fo_Pole SET fop_Sql = 'SELECT randomblob(1000000000), 1' WHERE fop_Nazwa = 'Konta'",
       {"object", "edit", "1", "--dialog", "31021:set=1000/1387=Inna,ok"},
       1,
       "esf: object 1 cannot be read: Zapytanie zostało przerwane, ponieważ zwróciło więcej niż 64 MB danych."},
  };
  ExpectEachRefused(cases, "powod");
}

// Each cause is named for what it is, in Polish where the module says it, on every road that meets it, and the
// refusal stores nothing: a name or a title past its column, the company's record missing from the books, a lock
// date that is no date, a step that types into a control that takes no typing, a date before the calendar's.
TEST_F(EsfReasonsTest, EachCauseIsNamedOnEveryRoad) {
  const std::string name(251, 'n'), title(3501, 't');
  const std::string shown = std::string(60, 't') + "…";
  const std::string year2020 = std::string(ESF_SOURCE_DIR) + "/examples/rok-2020.csv";
  const std::string tooLong = "Nazwa e-Sprawozdania może mieć najwyżej 250 znaków.";
  const std::string titleRefused = "Wartość \"" + shown + "\" w kolumnie \"Tytuł\" pozycji \"" + shown +
                                   "\" nie została przyjęta: może mieć co najwyżej 3500 znaków, a ma 3501. Popraw ją "
                                   "albo usuń.";
  const std::string lockDate =
      "Nie można sprawdzić, czy okres e-Sprawozdania nie jest zablokowany: data blokady okresu „abc” nie jest "
      "datą. Popraw datę blokady okresu (bl_BlokadaKlv) w ustawieniach programu albo ją usuń.";
  const std::vector<std::string> userRow = {"edit-part", "1", "0", "--dialog",
                                            "26246:select=1000=6,cell=26001=1:1,type=26001=Pierwsza,key=enter,ok"};
  const std::string userTitle = "26246:select=1000=6,cell=26001=2:1,type=26001=" + title;
  const char kLockDate[] = "UPDATE bl_Blokada SET bl_BlokadaKlv = 'abc'";
  const Refusal cases[] = {
      {"a name past its column, defined",
       {{"ledger", year2020}},
       "",
       {"define", "--dialog", "7000:set=154=" + name + ",pick=3007=Jednostka inna,ok"},
       1,
       "esf: define: " + tooLong},
      {"a name past its column, edited",
       {},
       "",
       {"edit", "1", "--dialog", "7000:set=154=" + name + ",ok"},
       1,
       "esf: edit: " + tooLong},
      {"a user position's title past its column, then OK",
       {userRow},
       "",
       {"edit-part", "1", "0", "--dialog", userTitle + ",ok"},
       1,
       "esf: edit-part: " + titleRefused},
      {"a user position's title past its column, then Tab",
       {userRow},
       "",
       {"edit-part", "1", "0", "--dialog", userTitle + ",key=tab,ok"},
       1,
       "esf: edit-part: " + titleRefused},
      {"a user position's title past its column, then another row's cell",
       {userRow},
       "",
       {"edit-part", "1", "0", "--dialog", userTitle + ",cell=26001=1:1,ok"},
       1,
       "esf: edit-part: " + titleRefused},
      {"a balance sheet user row's title past its column, then another row's cell",
       {},
       "",
       {"edit-part", "1", "1", "--dialog",
        "26246:cell=26001=84:1,menu=26001=16587,cell=26001=85:1,type=26001=" + title + ",cell=26001=1:3,ok"},
       1,
       "esf: edit-part: Wartość \"" + shown +
           "\" w kolumnie \"Tytuł\" pozycji \"Pozycja użytkownika\" nie została przyjęta: może mieć co najwyżej "
           "3500 znaków, a ma 3501. Popraw ją albo usuń."},
      {"the introduction computed from books without the company's record",
       {{"ledger", year2020}, {"define", "--dialog", "7000:set=154=Nowe,pick=3007=Jednostka inna,ok"}},
       "",
       {"compute", "2", "0", "--dialog", "26235:select=3008=0,ok"},
       1,
       "esf: compute: Nie można wyliczyć Wprowadzenia: w danych programu brak danych firmy (nazwy, NIP-u i adresu "
       "jednostki). Wprowadź dane firmy i wylicz element ponownie."},
      {"a lock date that is no date, at edit",
       {},
       kLockDate,
       {"edit", "1", "--dialog", "7000:ok"},
       1,
       "esf: edit: " + lockDate},
      {"a lock date that is no date, at a part's edit",
       {},
       kLockDate,
       {"edit-part", "1", "1"},
       1,
       "esf: edit-part: " + lockDate},
      {"a lock date that is no date, at delete",
       {},
       kLockDate,
       {"delete", "1", "--answer", "yes"},
       1,
       "esf: delete: " + lockDate},
      {"typing into a drop-down list",
       {{"ledger", year2020}},
       "",
       {"define", "--dialog", "7000:set=154=Nowe,set=3007=Jednostka mała,ok"},
       1,
       "esf: define: dialog 7000: cannot type into control 3007: a drop-down list takes no typed text, only one of "
       "its items (pick=3007=ITEM or select=3007=INDEX): \"Jednostka inna\", \"Jednostka mała\", \"Jednostka "
       "mikro\", \"Jednostka organizacji pozarządowych\""},
      {"typing into a check box",
       {},
       "",
       {"edit-part", "1", "0", "--dialog", "26246:set=16620=tak,ok"},
       1,
       "esf: edit-part: dialog 26246: cannot type into control 16620: a check box takes no typed text: check=16620 "
       "(tak) or uncheck=16620 (nie)"},
      {"an approval date before the year 100",
       {},
       "",
       {"approve", "1", "--date", "0099-12-31", "--answer", "yes"},
       2,
       "esf: '0099-12-31' is before 0100-01-01, the first day a date may be (up to 9999-12-31)"},
      {"an approval date the calendar has not",
       {},
       "",
       {"approve", "1", "--date", "2021-02-30", "--answer", "yes"},
       2,
       "esf: '2021-02-30' is no day of the calendar"},
  };
  ExpectEachRefused(cases, "przyczyna");
}

// Answers left over once the command asked its questions are said: they were meant for questions it never asked.
TEST_F(EsfReasonsTest, AnswersLeftOverAreSaid) {
  Fresh("odpowiedzi");
  EXPECT_EQ(0, Run({"approve", "1", "--date", "2021-03-31", "--answer", "yes", "--answer", "no", "--answer", "no"}))
      << out_.str() << err_.str();
  EXPECT_EQ(
      "esf: the last 2 --answer values were not used: the command asked fewer questions than answers were given\n",
      err_.str());
  EXPECT_EQ(0, Run({"withdraw", "1", "--answer", "yes"})) << out_.str() << err_.str();
  EXPECT_EQ("esf: the last --answer was not used: the command asked fewer questions than answers were given\n",
            err_.str());
}

// A name with a line feed in it stays on its message's one line, the line feed escaped as ESC and CR are,
// wherever esf or the module quotes it.
TEST_F(EsfReasonsTest, ANameWithALineFeedStaysOnItsLine) {
  Fresh("nazwy");
  const std::string name = dir_ + "/a\nb\x1b.xml", shown = dir_ + "/a\\nb\\e.xml";
  const std::vector<std::string> commands[] = {
      {"import", name},
      {"ledger", name},
      {"approve", "1", "--date", "2021-03-31", "--answer", "yes"},
      {"setting", "CaFile", name},
      {"--registry", name, "list"},
      {"--db", name, "list"},
      {"define", "--dialog-file", "7000:" + name},
      {"list", name},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command.front() + " " + command.back());
    if (command.front() == "approve") {
      // import-signed needs a signed statement's list to offer it: an approved one, its file then unread.
      ASSERT_EQ(0, Run(command)) << out_.str() << err_.str();
      EXPECT_NE(0, Run({"import-signed", "1", name}));
    } else {
      EXPECT_NE(0, Run(command));
    }
    const std::string said = err_.str();
    EXPECT_NE(std::string::npos, said.find(shown)) << said;
    for (size_t at = 0; at < said.size(); at = said.find('\n', at) + 1)
      EXPECT_EQ(0u, said.compare(at, 5, "esf: ")) << said;
  }
}

// A predefined filter is chosen by its name and cleared with none; a name the list does not have is refused
// with those it has.
TEST_F(EsfReasonsTest, APredefinedFilterIsChosenAndCleared) {
  Fresh("filtr");
  const std::string list = "Kalvero.SprawozdaniaFinansoweSvc";
  EXPECT_EQ(1, Run({"service", list, "filter=Nieznany"}));
  EXPECT_EQ(
      "esf: the list has no predefined filter \"Nieznany\"; its filters: \"Zatwierdzone\", "
      "\"Niezatwierdzone\", \"Wyeksportowane\"",
      FirstLine());
  ASSERT_EQ(0, Run({"service", list, "filter=Wyeksportowane", "show"})) << err_.str();
  EXPECT_NE(std::string::npos, out_.str().find("filter: \"Wyeksportowane\"")) << out_.str();
  EXPECT_EQ(std::string::npos, out_.str().find("jednostka-inna-1-2")) << out_.str();
  // Stored for the user: the next list shows nothing either, until the choice is cleared.
  EXPECT_EQ(1, Run({"edit", "1", "--dialog", "7000:cancel"}));
  EXPECT_NE(std::string::npos, FirstLine().find("the predefined filter \"Wyeksportowane\"")) << err_.str();
  ASSERT_EQ(0, Run({"service", list, "filter="})) << err_.str();
  EXPECT_NE(std::string::npos, out_.str().find("filter: none")) << out_.str();
  EXPECT_EQ(0, Run({"approve", "1", "--date", "2021-03-31", "--answer", "yes"})) << out_.str() << err_.str();
}

// A step file that is no script is refused naming the line, never echoing it: a file of steps may hold a
// password, and its bytes never reach the terminal.
TEST_F(EsfReasonsTest, AStepFileIsNamedByItsLineNotEchoed) {
  Fresh("kroki");
  const struct {
    const char* what;
    std::string bytes;
    std::string said;
    const char* secret;  // a part of the file the error output never holds
  } cases[] = {
      {"an escape sequence", "\x1b[2J\x1b[31mok\n", "line 1: no step esf knows (`esf help` lists them)", "31m"},
      {"a byte order mark", "# hasło\n\n\xEF\xBB\xBFok\n", "line 3: no step esf knows (`esf help` lists them)",
       "\xEF\xBB\xBF"},
      {"a control byte and a byte of no character", "ok\x07\xFF\n", "line 1: no step esf knows", "\x07"},
      {"a password on the line before a key that is none", "set=1002=Tajne!haslo\r\nkey=Tajne!haslo\r\n",
       "line 2: no key esf knows", "Tajne"},
      {"a step that lacks its text", "set=15407\n", "line 1: set needs CTRL=TEXT", "15407"},
      {"a NUL byte in a step's text", std::string("# nazwa\nset=154=Nazwa") + '\0' + "ukryta\nok\n",
       "line 2: a NUL byte at column 14, which no step can hold", "ukryta"},
  };
  const std::string file = dir_ + "/kroki.txt";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
    EXPECT_EQ(2, Run({"define", "--dialog-file", "7000:" + file})) << err_.str();
    EXPECT_EQ(0u, err_.str().rfind("esf: --dialog-file 7000:" + file + ": " + c.said, 0)) << err_.str();
    EXPECT_EQ(std::string::npos, err_.str().find(c.secret)) << err_.str();
  }
  // A byte-order mark that begins the file, as some editors write one, is no part of its first step.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "\xEF\xBB\xBFset=154=Z edytora\r\nok\r\n";
  EXPECT_EQ(0, Run({"edit", "1", "--dialog-file", "7000:" + file})) << out_.str() << err_.str();
  EXPECT_EQ("", err_.str());
}

// Commands that found the statement as the other's delete of it was stored, before the list read its rows or
// after the statement was loaded: each says the statement was deleted by another, not a reason its state read
// before would give, nor what the module then found missing.
TEST_F(EsfReasonsTest, ACommandThatLosesItsStatementToADeleteSaysSo) {
  const struct {
    const char* name;
    const char* moment;  // where it is held while the other deletes
    std::vector<std::string> command;
    const char* wrong;  // what it said before
  } cases[] = {
      {"delete", "list:found", {"delete", "1", "--answer", "yes", "--answer", "yes"}, "it is not approved"},
      {"approve", "list:found", {"approve", "1", "--date", "2021-03-31", "--answer", "yes"}, "the list does not offer"},
      {"approve",
       "object:loaded",
       {"approve", "1", "--date", "2021-03-31", "--answer", "yes"},
       "\nesf: approve: Błąd walidacji"},
      {"withdraw", "list:found", {"withdraw", "1"}, "the list does not offer"},
      {"print", "list:found", {"print", "1", "--out", "$DIR/wydruk.pdf"}, "Błąd odczytu z bazy danych."},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " held at " + c.moment);
    Fresh("wyscig-" + std::to_string(++n));
    std::vector<std::string> command = c.command;
    for (std::string& arg : command)
      if (arg.rfind("$DIR/", 0) == 0) arg = dir_ + arg.substr(4);
    const std::string output = dir_ + "/" + std::to_string(n) + ".out";
    const char* moment = c.moment;
    const pid_t pid = Spawn(command, output, [moment] { setenv("ESF_HOLD_AT", moment, 1); });
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, WUNTRACED));
    ASSERT_TRUE(WIFSTOPPED(status));
    EXPECT_EQ(0, Run({"delete", "1", "--answer", "yes", "--answer", "yes"})) << out_.str() << err_.str();
    kill(pid, SIGCONT);
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    std::ifstream in(output);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << said;
    EXPECT_NE(std::string::npos, said.find(std::string("esf: ") + c.name +
                                           ": statement 1 was deleted while the command ran, by another at the "
                                           "same time\n"))
        << said;
    EXPECT_EQ(std::string::npos, said.find(c.wrong)) << said;
  }
}

}  // namespace
