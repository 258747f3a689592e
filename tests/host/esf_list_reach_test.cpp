// Every way into the statement list's commands, driven as the host drives them: `esf service` opens the
// list in the host's frame (the application's main window, with the settings the module ships) and a
// step clicks a link of the title pane, chooses an item of a context menu, of the filter pane's menu or of
// the host's menu, or presses a key; each row says what that must open, ask, refuse or store.
//
// The part's window is reached from here too: its position grid's menu 7019 and key 7030, the PKD page's
// links and the attachments page's links and keys 26235. The module's other windows are reached only
// through windows of their own, and tested there:
// - the sending window 3013 (Podpisz .. Eksportuj archiwum wysyłki) and the signatures window 7028's links,
//   with the connector and the gateway: esf_statement_test, esf_pair_table_test, esf_fault_loop_test and
//   tests/sending;
// - the documents of a sending 26254 (Dodaj plik, Usuń plik): tests/sending.
// Not judged here: the filter pane's Znajdź (17538), Filtruj (17539) and Odśwież (17540) go to the grid
// kit's own windows, which the stand-in host does not draw; the row-information menu (17542-17544) shows
// only for a user whose row asks for the strip (tests/framework/services/panes_test). The view has no
// operation or report items (13408-13439) and no shortcuts of its own in the host's definitions. A right
// click in the statement grid shows the service's menu 7003, one in the part grid the part list's menu
// 7004 (with "Wylicz", 16574, which 7003 does not carry).
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/host/esf_command_fixture.h"

namespace {

const char kList[] = "Kalvero.SprawozdaniaFinansoweSvc";
// The statement current, and with it its balance sheet (the part list's second row).
const char kStatement[] = "cell=59648=1:1";
const char kBalance[] = "cell=59648=1:1,cell=59649=2:1";
// The part's window, of the introduction and of the additional information (the part list's first and
// fourth rows).
const char kIntroduction[] = "steps=cell=59648=1:1,cell=59649=1:1,key=enter";
const char kAttachments[] = "steps=cell=59648=1:1,cell=59649=4:1,key=enter";
const char kDeleteQuestion[] =
    "Usunięcie e-Sprawozdania spowoduje usunięcie wygenerowanych elementów. Czy kontynuować?";

struct Row;

class EsfListReach : public EsfCommandTest {
 protected:
  void SetUp() override {
    EsfCommandTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(0, Run({"import", std::string(ESF_SOURCE_DIR) + "/examples/jednostka-inna-1-2.xml"})) << err_.str();
    ASSERT_EQ(0, Run({"ledger", std::string(ESF_SOURCE_DIR) + "/examples/rok-2020.csv"})) << err_.str();
    base_ = dir_ + "/base.db";
    std::filesystem::copy_file(db_, base_);
  }
  // The list on the database as SetUp left it, with the steps and the answers given.
  void RunOnBase(const std::vector<std::string>& args) {
    for (const char* left : {"-wal", "-shm", "-journal"}) std::filesystem::remove(db_ + left);
    std::filesystem::copy_file(base_, db_, std::filesystem::copy_options::overwrite_existing);
    std::vector<std::string> command = {"service", kList};
    command.insert(command.end(), args.begin(), args.end());
    (void)Run(command);  // what it showed and stored is the answer, not its status
  }
  // One number the database holds now.
  long Number(const char* sql) const {
    sqlite3* db = nullptr;
    long value = -1;
    if (sqlite3_open_v2(db_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* query = nullptr;
      if (sqlite3_prepare_v2(db, sql, -1, &query, nullptr) == SQLITE_OK && sqlite3_step(query) == SQLITE_ROW)
        value = sqlite3_column_int64(query, 0);
      sqlite3_finalize(query);
    }
    sqlite3_close(db);
    return value;
  }
  void Check(const std::vector<Row>& rows);
  std::string base_;
};

struct Row {
  const char* way;                 // the link, menu item or key
  std::vector<std::string> args;   // after "service LIST"
  std::vector<const char*> shown;  // what the run writes, in order
  const char* absent = nullptr;    // what it must not write
  const char* sql = nullptr;       // a number the database holds after it
  long value = 0;
  std::string file = "";  // a file it writes
};

const char kStatements[] = "SELECT COUNT(*) FROM es_SprawozdanieFinNaglowek";

std::string Steps(const std::string& at, const std::string& more) { return "steps=" + at + "," + more; }

// Each row run on the database as SetUp left it: what it wrote, in order, and what it stored.
void EsfListReach::Check(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.way);
    RunOnBase(row.args);
    const std::string said = out_.str() + err_.str();
    size_t at = 0;
    for (const char* text : row.shown) {
      const size_t found = said.find(text, at);
      ASSERT_NE(std::string::npos, found) << text << "\n" << said;
      at = found;
    }
    if (row.absent) {
      EXPECT_EQ(std::string::npos, said.find(row.absent)) << said;
    }
    if (!row.file.empty()) {
      EXPECT_TRUE(std::filesystem::remove(row.file)) << row.file << "\n" << said;
    }
    if (row.sql) {
      EXPECT_EQ(row.value, Number(row.sql)) << row.sql << "\n" << said;
    }
  }
}

TEST_F(EsfListReach, TheTitlePanesLinksAndTheContextMenusItemsDoWhatTheirCommandsDo) {
  const std::string edit = "Edit id=154 \"jednostka-inna-1-2\"";
  const std::string pdf = dir_ + "/druk.pdf";
  const std::vector<Row> rows = {
      // ---- the title pane (3009): its links go to the main window, which hands them to the list ----
      {"link 13312 Definiuj e-Sprawozdanie",
       {Steps(kStatement, "click=59393/13312"), "--dialog", "7000:cancel"},
       {"dialog 7000 \"e-Sprawozdanie finansowe\"", "Edit id=154 \"\""},
       "was not used"},
      {"link 13312 Definiuj e-Sprawozdanie, saved",
       {Steps(kStatement, "click=59393/13312"), "--dialog",
        "7000:set=154=Nowe,pick=3007=Jednostka mała,select=3005=0,select=7002=1,ok"},
       {"dialog 7000"},
       nullptr,
       "SELECT COUNT(*) FROM es_SprawozdanieFinNaglowek WHERE sfn_Nazwa = 'Nowe'",
       1},
      {"link 13328 Popraw with no statement left: the list disables it",
       {Steps(kStatement, "click=59393/13344,click=59393/13328"), "--answer", "yes", "--dialog", "7000:cancel"},
       {"-> yes", "window 7000 did not open"},
       nullptr,
       kStatements,
       0},
      {"link 13328 Popraw",
       {Steps(kStatement, "click=59393/13328"), "--dialog", "7000:set=154=Nowa nazwa,ok"},
       {"dialog 7000", edit.c_str()},
       "was not used",
       "SELECT COUNT(*) FROM es_SprawozdanieFinNaglowek WHERE sfn_Nazwa = 'Nowa nazwa'",
       1},
      {"link 13344 Usuń, answered No",
       {Steps(kStatement, "click=59393/13344")},
       {kDeleteQuestion, "-> no"},
       nullptr,
       kStatements,
       1},
      {"link 13344 Usuń, answered Yes",
       {Steps(kStatement, "click=59393/13344"), "--answer", "yes"},
       {kDeleteQuestion, "-> yes"},
       nullptr,
       kStatements,
       0},
      {"link 3004, the associated services: the list itself stays the one shown",
       {Steps(kStatement, "click=59393/3004"), "--menu", "1", "show"},
       {"menu: 1", "pel_hyperlink id=3004 \"e-Sprawozdania finansowe\""}},
      // ---- the service's menu 7003, as the header grid's context menu ----
      {"menu 13312",
       {Steps(kStatement, "menu=59648/59904=13312"), "--dialog", "7000:cancel"},
       {"menu: 13312", "dialog 7000"}},
      {"menu 13328",
       {Steps(kStatement, "menu=59648/59904=13328"), "--dialog", "7000:cancel"},
       {"dialog 7000", edit.c_str()}},
      {"menu 13392 Powiel",
       {Steps(kStatement, "menu=59648/59904=13392"), "--dialog", "7000:ok"},
       {"dialog 7000", "Edit id=154 \"jednostka-inna-1-2(1)\""},
       nullptr,
       kStatements,
       2},
      {"menu 13344", {Steps(kStatement, "menu=59648/59904=13344")}, {kDeleteQuestion}},
      {"menu 13376 Pokaż",
       {Steps(kStatement, "menu=59648/59904=13376"), "--dialog", "7000:cancel"},
       {"dialog 7000", edit.c_str()}},
      {"menu 13314 Wylicz bilans: the list refuses outside the statement's fiscal year",
       {Steps(kStatement, "menu=59648/59904=13314")},
       {"Dodanie elementu sprawozdania wymaga wybrania właściwego kontekstu roku obrotowego."}},
      {"menu 16593 Drukuj",
       {Steps(kStatement, "menu=59648/59904=16593"), "--file", pdf},
       {"menu: 16593", "save file"},
       nullptr,
       nullptr,
       0,
       pdf},
      {"menu 16582 Importuj", {Steps(kStatement, "menu=59648/59904=16582")}, {"open file"}},
      {"menu 16583 Zatwierdź, its parts not all approved",
       {Steps(kStatement, "menu=59648/59904=16583")},
       {"Czy chcesz zatwierdzić wszystkie niezatwierdzone elementy sprawozdania? -> no",
        "Nie można zatwierdzić e-Sprawozdania, jeżeli jego elementy są niezatwierdzone."}},
      {"menu 16583 Zatwierdź, with its parts",
       {Steps(kStatement, "menu=59648/59904=16583"), "--answer", "yes", "--dialog", "26255:set=3010=2021-03-01,ok"},
       {"-> yes", "dialog 26255"},
       nullptr,
       "SELECT sfn_Zatwierdzony FROM es_SprawozdanieFinNaglowek",
       1},
      // Commands the list disables for a statement not approved: chosen all the same, they do nothing.
      {"menu 16580 Eksportuj, not approved", {Steps(kStatement, "menu=59648/59904=16580")}, {"menu: 16580"}, "file ("},
      {"menu 16581 Eksportuj podpisane, not approved",
       {Steps(kStatement, "menu=59648/59904=16581")},
       {"menu: 16581"},
       "file ("},
      {"menu 16584 Wycofaj zatwierdzenie, not approved",
       {Steps(kStatement, "menu=59648/59904=16584")},
       {"menu: 16584"},
       "Zatwierdzenie e-Sprawozdania zostało wycofane."},
      {"menu 16585 Podpisy, not approved",
       {Steps(kStatement, "menu=59648/59904=16585")},
       {"menu: 16585"},
       "dialog 7028"},
      {"menu 16591 Wysyłka elektroniczna, not approved",
       {Steps(kStatement, "menu=59648/59904=16591")},
       {"menu: 16591"},
       "dialog 3013"},
      // The part list's menu 7004, on the current part.
      {"menu 16574 Wylicz, a part computed already",
       {Steps(kBalance, "menu=59649/59904=16574")},
       {"menu: 16574", "Element sprawozdania już został wyliczony."}},
      {"menu 16575 Popraw element",
       {Steps(kBalance, "menu=59649/59904=16575"), "--dialog", "26246:cancel"},
       {"dialog 26246"}},
      {"menu 16577 Pokaż element",
       {Steps(kBalance, "menu=59649/59904=16577"), "--dialog", "26246:cancel"},
       {"dialog 26246"}},
      {"menu 16576 Usuń element",
       {Steps(kBalance, "menu=59649/59904=16576"), "--answer", "yes"},
       {"menu: 16576", "-> yes"},
       nullptr,
       "SELECT COUNT(*) FROM es_SprawozdanieFinElement WHERE sfe_Rodzaj = 1",
       0},
      {"menu 16592 Drukuj element",
       {Steps(kBalance, "menu=59649/59904=16592"), "--file", pdf},
       {"menu: 16592", "save file"},
       nullptr,
       nullptr,
       0,
       pdf},
      {"menu 16578 Zatwierdź element",
       {Steps(kBalance, "menu=59649/59904=16578")},
       {"menu: 16578"},
       nullptr,
       "SELECT sfe_Zatwierdzony FROM es_SprawozdanieFinElement WHERE sfe_Rodzaj = 1",
       1},
      {"menu 16579 Wycofaj zatwierdzenie elementu, not approved",
       {Steps(kBalance, "menu=59649/59904=16579")},
       {"menu: 16579"},
       nullptr,
       "SELECT sfe_Zatwierdzony FROM es_SprawozdanieFinElement WHERE sfe_Rodzaj = 1",
       0},
  };
  Check(rows);
}

TEST_F(EsfListReach, TheListsKeysAndTheFilterPanesAndTheHostsMenusDoWhatTheirCommandsDo) {
  const std::string edit = "Edit id=154 \"jednostka-inna-1-2\"";
  const std::vector<Row> rows = {
      // ---- the header list's keys ----
      {"key Insert 13312",
       {Steps(kStatement, "key=insert"), "--dialog", "7000:cancel"},
       {"dialog 7000", "Edit id=154 \"\""}},
      {"key Enter 13328", {Steps(kStatement, "key=enter"), "--dialog", "7000:cancel"}, {"dialog 7000", edit.c_str()}},
      {"key Delete 13344", {Steps(kStatement, "key=delete")}, {kDeleteQuestion}},
      {"key F3 13376", {Steps(kStatement, "key=f3"), "--dialog", "7000:cancel"}, {"dialog 7000", edit.c_str()}},
      {"key Ctrl+P 13360: the header's own print prints nothing (its printout is 16593's)",
       {Steps(kStatement, "key=ctrl+p")},
       {"service"},
       "file ("},
      // ---- the filter pane's list menu (its button 2000) ----
      {"filter menu 17537 Zaznacz wszystko",
       {"steps=click=59394/2000", "--menu", "17537", "show"},
       {"menu: 17537", "+1: Otwarty"}},
      {"filter menu 17541 Przywróć domyślne ustawienia filtrów: the bar keeps its choices",
       {"steps=select=59394/3010=1,click=59394/2000", "--menu", "17541", "show"},
       {"menu: 17541", "ComboBox id=3010 \"daty zatwierdzenia\""}},
      // ---- the items of the host's menu, read from the module's definitions ----
      {"host menu item 1 Dodaj, cancelled: nothing stored",
       {"operation=1", "--dialog", "7000:cancel"},
       {"dialog 7000", "operation 1: not done", "esf: operation 1: nothing changed"}},
      {"host menu item 2 Popraw",
       {"steps=" + std::string(kStatement), "operation=2", "--dialog", "7000:cancel"},
       {"dialog 7000", edit.c_str()}},
      {"host menu item 3 Usuń",
       {"steps=" + std::string(kStatement), "operation=3", "--answer", "yes"},
       {kDeleteQuestion, "-> yes"},
       nullptr,
       kStatements,
       0},
      // ---- the part list's keys (7018) ----
      {"key Insert 16574 Wylicz, a part computed already",
       {Steps(kBalance, "key=insert")},
       {"Element sprawozdania już został wyliczony."}},
      {"key Enter 16575", {Steps(kBalance, "key=enter"), "--dialog", "26246:cancel"}, {"dialog 26246"}},
      {"key Delete 16576",
       {Steps(kBalance, "key=delete")},
       {"-> no"},
       nullptr,
       "SELECT COUNT(*) FROM es_SprawozdanieFinElement WHERE sfe_Rodzaj = 1",
       1},
      {"key F3 16577", {Steps(kBalance, "key=f3"), "--dialog", "26246:cancel"}, {"dialog 26246"}},
  };
  Check(rows);
}

// The statement approved first (with its parts) in the same run, through the menu as well.
TEST_F(EsfListReach, AnApprovedStatementsMenuItemsDoWhatTheirCommandsDo) {
  const std::string approve = "steps=cell=59648=1:1,menu=59648/59904=16583,menu=59648/59904=";
  const std::vector<std::string> approval = {"--answer", "yes", "--dialog", "26255:set=3010=2021-03-01,ok"};
  const auto with = [&](UINT command, std::vector<std::string> more) {
    std::vector<std::string> args = {approve + std::to_string(command)};
    args.insert(args.end(), approval.begin(), approval.end());
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const std::string file = dir_ + "/eksport.xml";
  const std::vector<Row> rows = {
      {"menu 16584 Wycofaj zatwierdzenie",
       with(16584, {}),
       {"e-Sprawozdanie zostało zatwierdzone.", "menu: 16584", "Zatwierdzenie e-Sprawozdania zostało wycofane."},
       nullptr,
       "SELECT sfn_Zatwierdzony FROM es_SprawozdanieFinNaglowek",
       0},
      {"menu 16580 Eksportuj",
       with(16580, {"--dialog", "26258:ok", "--file", file}),
       {"menu: 16580", "dialog 26258", "save file"},
       nullptr,
       "SELECT sfn_Wyeksportowany FROM es_SprawozdanieFinNaglowek",
       1,
       file},
      {"menu 16585 Podpisy, and the signing notice's link 7049 Więcej informacji: its help page",
       with(16585, {"--dialog", "26258:click=7049,ok", "--dialog", "7028:close"}),
       {"menu: 16585", "dialog 7028 \"Podpisy\"", "dialog 26258", "open: https://"}},
      // Filed with the court register (KRS), not sent electronically: the list disables the sending.
      {"menu 16591 Wysyłka elektroniczna of a statement filed with KRS",
       with(16591, {}),
       {"menu: 16591"},
       "dialog 3013"},
  };
  Check(rows);
}

// A command run by its id where the list disables it is not run: it is refused with the reason the list's
// rows give, as its menu item, link and key do nothing then.
TEST_F(EsfListReach, ACommandTheListDisablesIsRefusedWithTheReason) {
  const std::string approved = "steps=cell=59648=1:1,menu=59648/59904=16583";
  const std::vector<std::string> approval = {"--answer", "yes", "--dialog", "26255:set=3010=2021-03-01,ok"};
  const auto onApproved = [&](const std::string& command) {
    std::vector<std::string> args = {approved, command};
    args.insert(args.end(), approval.begin(), approval.end());
    return args;
  };
  const std::string statement = "statement \"jednostka-inna-1-2\"";
  const std::string noRow = "command 16583: the list does not offer it now: no statement is chosen in the list";
  const std::string notApproved = "command 16584: the list does not offer it now: " + statement + " is not approved";
  const std::string exportNotApproved =
      "command 16580: the list does not offer it now: " + statement + " is not approved";
  const std::string partNotChosen =
      "command 13316: the list does not offer it now: part 3 (Zestawienie zmian) is "
      "not among the parts chosen for " +
      statement;
  const std::string partApproved =
      "command 16578: the list does not offer it now: part Bilans of " + statement + " is approved already";
  const std::string partNotApproved =
      "command 16579: the list does not offer it now: part Bilans of " + statement + " is not approved";
  const std::string approvedAlready =
      "command 16583: the list does not offer it now: " + statement + " is approved already";
  const std::string filedWithKrs = "command 16591: the list does not offer it now: " + statement +
                                   " is filed with the court register (KRS), and only statements filed with the "
                                   "tax administration (KAS) are sent";
  const std::vector<Row> rows = {
      {"16583 with no statement chosen", {"command=16583"}, {"command 16583: not done", noRow.c_str()}, "dialog 26255"},
      {"16584 of a statement not approved",
       {"steps=" + std::string(kStatement), "command=16584"},
       {notApproved.c_str()},
       "Zatwierdzenie e-Sprawozdania zostało wycofane."},
      {"16580 of a statement not approved",
       {"steps=" + std::string(kStatement), "command=16580"},
       {exportNotApproved.c_str()},
       "Plik nie jest zatwierdzony."},
      {"13316 of a part not chosen", {"steps=" + std::string(kStatement), "command=13316"}, {partNotChosen.c_str()}},
      {"16578 of a part approved",
       {Steps(kBalance, "menu=59649/59904=16578,cell=59649=2:1"), "command=16578"},
       {partApproved.c_str()},
       nullptr,
       "SELECT sfe_Zatwierdzony FROM es_SprawozdanieFinElement WHERE sfe_Rodzaj = 1",
       1},
      {"16579 of a part not approved", {"steps=" + std::string(kBalance), "command=16579"}, {partNotApproved.c_str()}},
      {"16583 of a statement approved",
       onApproved("command=16583"),
       {approvedAlready.c_str()},
       "Dane zostały zmienione"},
      {"16591 of a statement filed with KRS", onApproved("command=16591"), {filedWithKrs.c_str()}, "dialog 3013"},
  };
  Check(rows);
}

TEST_F(EsfListReach, ThePartWindowsLinksMenusAndKeysDoWhatTheirCommandsDo) {
  const std::vector<Row> rows = {
      // ---- the part's window: the position grid's menu 7019 and its key 7030 ----
      {"position menu 16590 Usuń wartość: the required amount is refused at the save",
       {Steps(kBalance, "key=enter"), "--dialog", "26246:cell=26237/26001=1:3,menu=26237/26001/59904=16590,ok"},
       {"menu: 16590", "nie może być puste."}},
      {"position key Delete 16590",
       {Steps(kBalance, "key=enter"), "--dialog", "26246:cell=26237/26001=1:3,key=delete,ok"},
       {"dialog 26246", "nie może być puste."}},
      // ---- the introduction's PKD page (26245) and the additional information's attachments (26243, keys
      // 26235), in the part's window ----
      {"PKD link 16664 Dodaj: the PKD list to choose from",
       {kIntroduction, "--dialog", "26246:select=1000=1,click=26245/16664,cancel"},
       {"dialog 16861 \"Kody Polskiej Klasyfikacji Działalności\""}},
      {"PKD link 16666 Usuń: the only code removed, the save is refused",
       {kIntroduction, "--dialog", "26246:select=1000=1,cell=26245/16663=1:1,click=26245/16666,ok"},
       {"Należy dodać przynajmniej jeden element."}},
      {"attachments link 7019 Dodaj", {kAttachments, "--dialog", "26246:click=26243/7019,cancel"}, {"dialog 26244"}},
      {"attachments link 7023 Popraw",
       {kAttachments, "--dialog", "26246:cell=26243/26001=1:1,click=26243/7023,cancel"},
       {"dialog 26244"}},
      {"attachments link 7021 Usuń",
       {kAttachments, "--dialog", "26246:cell=26243/26001=1:1,click=26243/7021,cancel"},
       {"Czy na pewno usunąć wybraną pozycję?"}},
      {"attachments link 7020 Zapisz jako",
       {kAttachments, "--dialog", "26246:cell=26243/26001=1:1,click=26243/7020,cancel"},
       {"save file (informacja-dodatkowa.txt)"}},
      {"attachments key Insert",
       {kAttachments, "--dialog", "26246:cell=26243/26001=1:1,key=insert,cancel"},
       {"dialog 26244"}},
      {"attachments key Enter",
       {kAttachments, "--dialog", "26246:cell=26243/26001=1:1,key=enter,cancel"},
       {"dialog 26244"}},
      {"attachments key Delete",
       {kAttachments, "--dialog", "26246:cell=26243/26001=1:1,key=delete,cancel"},
       {"Czy na pewno usunąć wybraną pozycję?"}},
  };
  Check(rows);
}

}  // namespace
