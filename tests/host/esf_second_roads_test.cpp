// A list's command run through the service road answers as the command of that name does, by what it stored;
// and each refusal names what happened: an empty name, a class, a row, an object, a filter or a part.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "statement/stored_xml.h"
#include "tests/host/esf_command_fixture.h"
#include "tests/host/esf_rows.h"

namespace {

using Command = std::vector<std::string>;
const std::string kExample = std::string(ESF_SOURCE_DIR) + "/examples/jednostka-inna-1-2.xml";
const char kList[] = "Kalvero.SprawozdaniaFinansoweSvc";
const Command kApprove = {"approve", "1", "--date", "2021-03-31", "--answer", "yes"};
const char kSigned[] =
    "INSERT INTO es_WysylkaElektroniczna (sfw_IdNaglowka, sfw_XMLPodpisany, sfw_Status) VALUES (1, CAST('<podpisany/>' "
    "AS BLOB), 1)";
const char kSent[] =
    "INSERT INTO es_WysylkaElektroniczna (sfw_IdNaglowka, sfw_XMLPodpisany, sfw_Status, sfw_NrReferencyjny) VALUES "
    "(1, CAST('<podpisany/>' AS BLOB), 2, '1-abc')";
// The balance sheet's stored XML, damaged: its first piece out of its place.
const char kDamagedPart[] =
    "UPDATE es_SprawozdanieFinElementXml SET sfex_Numer = 99 WHERE sfex_Numer = 0 AND sfex_IdElementu = (SELECT sfe_Id "
    "FROM es_SprawozdanieFinElement WHERE sfe_Rodzaj = 1)";

// The same part's first piece holding a number where its bytes belong.
const char kNumberInPart[] =
    "UPDATE es_SprawozdanieFinElementXml SET sfex_Dane = 12345 WHERE sfex_Numer = 0 AND sfex_IdElementu = (SELECT "
    "sfe_Id FROM es_SprawozdanieFinElement WHERE sfe_Rodzaj = 1)";

class EsfSecondRoadsTest : public EsfCommandTest {
 protected:
  // A database of its own with the statement of file imported as statement 1 (the schemas' question answered).
  void Fresh(const std::string& name, const std::string& file) {
    db_ = dir_ + "/" + name + ".db";
    ASSERT_EQ(0, Run({"init"})) << err_.str();
    // The statement's year is the books' current one: the list shows it.
    ASSERT_EQ(0, Run({"ledger", std::string(ESF_SOURCE_DIR) + "/examples/rok-2020.csv"})) << err_.str();
    ASSERT_EQ(0, Run({"import", file, "--answer", "yes"})) << out_.str() << err_.str();
  }
};

TEST_F(EsfSecondRoadsTest, EachRoadAnswersWhatItStored) {
  // A statement whose document fails the schemas: an element they do not know in its balance sheet.
  const std::string failing = dir_ + "/niezgodne.xml", analysis = dir_ + "/analiza.xml";
  {
    std::ifstream in(kExample);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    text.insert(text.find("<tns:Bilans>") + 12, "<tns:Nieznany>1</tns:Nieznany>");
    std::ofstream(failing) << text;
  }
  const std::string pastEnd = "steps=cell=59648=1:1,cell=59649=9:1";
  const struct {
    const char* what;
    std::string file;             // imported first
    std::vector<Command> before;  // then run
    std::string sql;              // then done to the database
    Command command;
    int code;
    std::string said;  // a line of the output or error output holds this
  } cases[] = {
      {"an approval that saved the failing document for analysis",
       failing,
       {},
       "",
       {"service", kList, "steps=cell=59648=1:1", "command=16583", "--dialog", "26255:set=3010=2021-03-31,ok",
        "--answer", "yes", "--answer", "yes", "--file", analysis},
       1,
       "; " + analysis + " was written for analysis, which is no approval"},
      {"an approval through the statements' context menu that saved the failing document for analysis",
       failing,
       {},
       "",
       {"service", kList, "steps=cell=59648=1:1,menu=59648/59904=16583", "--dialog", "26255:set=3010=2021-03-31,ok",
        "--answer", "yes", "--answer", "yes", "--file", analysis + "2"},
       1,
       "; " + analysis + "2 was written for analysis, which is no approval"},
      {"the statement's edit cancelled in its window",
       kExample,
       {},
       "",
       {"service", kList, "steps=cell=59648=1:1", "command=13328", "--dialog", "7000:cancel"},
       1,
       "esf: command 13328: nothing changed: it stored nothing"},
      {"the statement's edit in a window without a script",
       kExample,
       {},
       "",
       {"service", kList, "steps=cell=59648=1:1", "command=13328"},
       1,
       "esf: command 13328: nothing changed: it stored nothing (window 7000 \"e-Sprawozdanie finansowe\" waited for "
       "an answer and was cancelled"},
      {"a part shown while a script for another window stayed unused",
       kExample,
       {},
       "",
       {"service", kList, "steps=cell=59648=1:1,cell=59649=2:1", "command=16577", "--dialog", "7000:ok"},
       1,
       "command 16577: not done"},
      {"the approval done",
       kExample,
       {},
       "",
       {"service", kList, "steps=cell=59648=1:1", "command=16583", "--dialog", "26255:set=3010=2021-03-31,ok",
        "--answer", "yes"},
       0,
       "command 16583: done"},
      {"help with a database given", kExample, {}, "", {"help", "export"}, 0, "export ID FILE"},
      {"an empty database name", kExample, {}, "", {"--db", "", "list"}, 2, "esf: --db needs a FILE"},
      {"an empty registry name", kExample, {}, "", {"--registry", "", "list"}, 2, "esf: --registry needs a FILE"},
      {"an empty file to export to", kExample, {kApprove}, "", {"export", "1", ""}, 2, "esf: export needs the FILE"},
      {"a class id nobody registered",
       kExample,
       {},
       "",
       {"service", "{01234567-89AB-CDEF-0123-456789ABCDEF}", "show"},
       1,
       "esf: no registered class '{01234567-89AB-CDEF-0123-456789ABCDEF}'"},
      {"a row past the end of a read-only list",
       kExample,
       {},
       "",
       {"service", kList, pastEnd},
       1,
       "cell 59649=9:1: the grid has 4 rows, no row 9"},
      {"an object that is not there", kExample, {}, "", {"object", "edit", "99"}, 1, "esf: there is no object 99"},
      {"a part of a signed statement",
       kExample,
       {kApprove},
       kSigned,
       {"edit-part", "1", "1", "--dialog", "26246:ok"},
       1,
       "usuń podpisy e-Sprawozdania („Usuń wszystkie podpisy” w oknie podpisów), wycofaj zatwierdzenie"},
      {"a part of a sent statement",
       kExample,
       {kApprove},
       kSent,
       {"edit-part", "1", "1", "--dialog", "26246:ok"},
       1,
       "Element jest zatwierdzony, a e-Sprawozdanie zostało wysłane, więc element można tylko obejrzeć."},
      {"a predefined filter the database refuses",
       kExample,
       {},
       "UPDATE ui_Filtr SET uil_Sql = 'kolumna_ktorej_nie_ma = 1' WHERE uil_Nazwa = 'Zatwierdzone'",
       {"service", kList, "filter=Zatwierdzone"},
       1,
       "esf: the predefined filter \"Zatwierdzone\" lists nothing: Nie można odczytać listy z wybranym filtrem "
       "predefiniowanym: "},
      {"a part printed whose stored XML is damaged",
       kExample,
       {},
       kDamagedPart,
       {"print", "1", "--part", "1", "--out", dir_ + "/bilans.pdf"},
       1,
       "esf: Pelkor ZQ: Zapisany XML elementu \"Bilans\" jest uszkodzony."},
      {"an export from a part whose stored XML holds a number",
       kExample,
       {kApprove},
       kNumberInPart,
       {"service", kList, "steps=cell=59648=1:1,cell=59649=2:1", "command=16580", "--dialog", "26258:ok", "--file",
        dir_ + "/eksport.xml"},
       1,
       "esf: command 16580: Zapisany XML elementu \"Bilans\" jest uszkodzony."},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh("przypadek" + std::to_string(++n), c.file);
    for (const Command& command : c.before) ASSERT_EQ(0, Run(command)) << out_.str() << err_.str();
    if (!c.sql.empty()) ExecSql(db_, c.sql.c_str());
    // The list's layout and the person's choice of a filter are kept whatever the command did.
    std::set<std::string> kept = kLayout;
    kept.insert("ui_FiltrModul");
    const Rows before = ReadRows(db_, kept);
    EXPECT_EQ(c.code, Run(c.command)) << out_.str() << err_.str();
    const std::string said = out_.str() + err_.str();
    EXPECT_NE(std::string::npos, said.find(c.said)) << said;
    if (c.code != 0) EXPECT_EQ("", Difference(before, ReadRows(db_, kept)));
  }
  // The approval's file for analysis is there, and the statement is not approved: the command named does the same.
  EXPECT_TRUE(std::filesystem::exists(analysis));
}

// A predefined filter whose query the database refuses lists nothing, kept from before as well as chosen now: the
// database's reason is the answer, and a command on a statement names it rather than a statement hidden.
TEST_F(EsfSecondRoadsTest, AKeptFilterWhoseQueryFailsIsRefusedWithItsReason) {
  Fresh("filtr", kExample);
  ExecSql(db_, "UPDATE ui_Filtr SET uil_Sql = 'kolumna_ktorej_nie_ma = 1' WHERE uil_Nazwa = 'Zatwierdzone'");
  const std::string reason =
      "lists nothing: Nie można odczytać listy z wybranym filtrem predefiniowanym: W bazie danych \"" + db_ +
      "\" nie ma kolumny kolumna_ktorej_nie_ma: wskaż bazę tego programu w jego bieżącej wersji albo popraw filtr lub "
      "zapytanie, które jej używa.";
  const Command commands[] = {
      {"service", kList, "filter=Zatwierdzone"},  // chosen now, and kept
      {"service", kList, "filter=Zatwierdzone"},  // kept from before, chosen again
      {"approve", "1", "--date", "2021-03-31", "--answer", "yes"},
      {"edit", "1", "--dialog", "7000:ok"},
      {"export", "1", dir_ + "/eksport.xml"},
      {"print", "1", "--out", dir_ + "/druk.pdf"},
      {"delete", "1", "--answer", "yes"},
  };
  // The person's choice of a filter is kept whatever the command did.
  std::set<std::string> kept = kLayout;
  kept.insert("ui_FiltrModul");
  for (const Command& command : commands) {
    SCOPED_TRACE(command[0] + " " + command[1] + " " + command[2]);
    const Rows before = ReadRows(db_, kept);
    EXPECT_EQ(1, Run(command)) << out_.str() << err_.str();
    EXPECT_NE(std::string::npos, err_.str().find(reason)) << err_.str();
    EXPECT_EQ(std::string::npos, err_.str().find("hides it")) << err_.str();
    EXPECT_EQ("", Difference(before, ReadRows(db_, kept)));
  }
  // Cleared, the list shows the statement again.
  EXPECT_EQ(0, Run({"service", kList, "filter="})) << err_.str();
  EXPECT_EQ(0, Run({"approve", "1", "--date", "2021-03-31", "--answer", "yes"})) << out_.str() << err_.str();
}

// A stored part that is no document of one element is refused naming the part wherever it is read, in each
// form of its damage: its printout, its window and the export write nothing and change nothing.
TEST_F(EsfSecondRoadsTest, EveryDamagedFormOfAStoredPartIsRefusedNamingIt) {
  const char kPieces[] =
      "SELECT sfex_Dane FROM es_SprawozdanieFinElementXml WHERE sfex_IdElementu = (SELECT sfe_Id FROM "
      "es_SprawozdanieFinElement WHERE sfe_Rodzaj = 1) ORDER BY sfex_Numer";
  // The balance sheet's text made another, stored as one piece.
  const auto rewrite = [&](const std::function<void(std::wstring&)>& change) {
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(db_.c_str(), &db));
    std::vector<BYTE> bytes;
    sqlite3_stmt* read = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, kPieces, -1, &read, nullptr));
    while (sqlite3_step(read) == SQLITE_ROW) {
      const BYTE* data = static_cast<const BYTE*>(sqlite3_column_blob(read, 0));
      bytes.insert(bytes.end(), data, data + sqlite3_column_bytes(read, 0));
    }
    sqlite3_finalize(read);
    std::wstring text;
    ASSERT_EQ(S_OK, DecodeStoredXml(bytes.data(), bytes.size(), text));
    change(text);
    ASSERT_EQ(S_OK, EncodeStoredXml(text, bytes));
    sqlite3_stmt* write = nullptr;
    ASSERT_EQ(SQLITE_OK,
              sqlite3_prepare_v2(db,
                                 "UPDATE es_SprawozdanieFinElementXml SET sfex_Dane = ? WHERE sfex_Numer = 0 "
                                 "AND sfex_IdElementu = (SELECT sfe_Id FROM es_SprawozdanieFinElement WHERE "
                                 "sfe_Rodzaj = 1)",
                                 -1, &write, nullptr));
    sqlite3_bind_blob(write, 1, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(SQLITE_DONE, sqlite3_step(write));
    sqlite3_finalize(write);
    sqlite3_close(db);
  };
  const struct {
    const char* form;
    std::function<void(std::wstring&)> change;  // the text made so, or
    const char* sql;                            // the pieces made so
  } forms[] = {
      {"a broken end tag", [](std::wstring& x) { x.replace(x.find(L"</jin:Aktywa>"), 13, L"</jin:Aktyw>"); }, nullptr},
      {"a second root", [](std::wstring& x) { x += L"<tns:Bilans/>"; }, nullptr},
      {"text after the root", [](std::wstring& x) { x += L"tekst"; }, nullptr},
      {"bytes that are no text", nullptr,
       "UPDATE es_SprawozdanieFinElementXml SET sfex_Dane = X'0500000041004200' WHERE sfex_Numer = 0 AND "
       "sfex_IdElementu = (SELECT sfe_Id FROM es_SprawozdanieFinElement WHERE sfe_Rodzaj = 1)"},
      {"pieces out of place", nullptr, kDamagedPart},
  };
  const std::string pdf = dir_ + "/bilans.pdf", exported = dir_ + "/eksport.xml";
  const struct {
    const char* road;
    bool approved;
    Command command;
  } roads[] = {
      {"print", false, {"print", "1", "--part", "1", "--out", pdf}},
      {"edit", false, {"edit-part", "1", "1", "--dialog", "26246:ok"}},
      {"export", true, {"export", "1", exported, "--dialog", "26258:ok"}},
  };
  const std::string plain = dir_ + "/zwykla.db", approved = dir_ + "/zatwierdzona.db";
  Fresh("zwykla", kExample);
  Fresh("zatwierdzona", kExample);
  ASSERT_EQ(0, Run(kApprove)) << out_.str() << err_.str();
  for (const auto& f : forms) {
    for (const auto& r : roads) {
      SCOPED_TRACE(std::string(f.form) + ", " + r.road);
      db_ = dir_ + "/uszkodzona.db";
      CopyDatabase(r.approved ? approved : plain, db_);
      if (f.change) rewrite(f.change);
      if (f.sql) ExecSql(db_, f.sql);
      const Rows before = ReadRows(db_, kLayout);
      EXPECT_EQ(1, Run(r.command)) << out_.str() << err_.str();
      EXPECT_NE(std::string::npos, err_.str().find("Zapisany XML elementu \"Bilans\"")) << out_.str() << err_.str();
      EXPECT_EQ("", Difference(before, ReadRows(db_, kLayout)));
      EXPECT_FALSE(std::filesystem::exists(pdf));
      EXPECT_FALSE(std::filesystem::exists(exported));
    }
  }
}

}  // namespace
