// The statement list in the host frame: its command table, its lists, the commands' update rules and
// the commands' main paths through the scripted driver.
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "editing/element_dialog.h"
#include "framework/module/rt_base.h"
#include "interfaces/stored_parts.h"
#include "platform/ado/ado_internal.h"
#include "platform/com/variant_util.h"
#include "platform/mfc/ui_actions.h"
#include "statement/header.h"
#include "tests/list/list_fixture.h"

namespace {

using list_test::ListFixture;

// Runs the statement list in a test host frame and checks what the user is shown and what the
// database holds after a command. A typical test seeds rows by SQL or imports an example, opens
// the list, selects a row in the upper and lower grids, queues dialog answers and runs a command
// by its id. Order matters: rows changed by SQL need a refresh before the grids show them, answers
// are queued before the command, and Tips() is called first to drop earlier tips, since it returns
// those shown since its last call. The first test checks the command table without a list.
TEST(StatementListCommands, NamesAreUpperCasedInCodePage1250AndHashed) {
  LONG count = 0;
  const SCommandTableEntry* table = StatementListCommandTable(&count);
  ASSERT_EQ(26, count);
  const struct {
    int row;
    // Polish letters are written as single escaped bytes, for example \xAF for Ż. An \x escape
    // takes in the hex digits that follow it, so a new key with A to F right after such a letter
    // needs its literal split in two.
    const char* key;  // code-page 1250 bytes
    LONG id;
  } cases[] = {
      {0, "DEFINIUJ E-SPRAWOZDANIE", 13312}, {2, "POKA\xAF OBIEKT", 13376},
      {3, "USU\xD1 OBIEKT", 13344},          {9, "DODAJ RACHUNEK PRZEP\xA3YW\xD3W", 13317},
      {14, "ZATWIERD\x8F", 16583},           {25, "WYSY\xA3KA ELEKTRONICZNA", 16591},
  };
  // Name and hash are both compared with the code-page 1250 key, so a name stored in another
  // encoding or left in mixed case fails twice, and the id shows that the row belongs to the right
  // command.
  for (const auto& c : cases) {
    EXPECT_EQ(std::string(c.key), table[c.row].m_strName) << c.row;
    EXPECT_EQ(HashCommandName(c.key), table[c.row].m_nHash) << c.row;
    EXPECT_EQ(c.id, table[c.row].m_nId) << c.row;
  }
  // The letter's cp1250 byte counts negative: "Ż" (0xAF) is -81.
  EXPECT_EQ(LONG(uint32_t(HashCommandName("POKA")) * 33u * 33u * 33u * 33u * 33u * 33u * 33u * 33u -
                 uint32_t(81) * 33u * 33u * 33u * 33u * 33u * 33u * 33u + uint32_t(HashCommandName(" OBIEKT"))),
            table[2].m_nHash);
  // Built once: a second call gives the same rows unchanged.
  LONG again = 0;
  EXPECT_EQ(table, StatementListCommandTable(&again));
  EXPECT_EQ(std::string("POKA\xAF OBIEKT"), table[2].m_strName);
}

// The lookup ignores case, Polish letters included, but not the accents themselves: "Pokaz obiekt"
// without the dot over its z finds nothing, while "pokaż obiekt" and "POKAŻ OBIEKT" both give
// 13376.
TEST_F(ListFixture, OperationsByNameFindTheirCommandsWhateverTheCase) {
  ASSERT_NE(nullptr, Open());
  CComVktService* service = View()->GetService();
  const struct {
    const wchar_t* name;
    LONG id;  // 0: not found
  } cases[] = {
      {L"Pokaż obiekt", 13376},
      {L"pokaż obiekt", 13376},
      {L"POKAŻ OBIEKT", 13376},
      {L"usuń element", 16576},
      {L"Wycofaj zatwierdzenie elementu", 16579},
      {L"Pokaz obiekt", 0},
      {L"Zatwierdź", 16583},
  };
  for (const auto& c : cases) {
    LONG id = 0;
    // The id is compared only when the lookup succeeded; for a failed one the return value alone
    // decides.
    const bool found = service->ResolveOperationCommand(VKT_OPERATION_COMMAND, 0, CComBSTR(c.name), &id);
    EXPECT_EQ(c.id != 0, found) << _com_util::ToUtf8(c.name);
    if (found) {
      EXPECT_EQ(c.id, id) << _com_util::ToUtf8(c.name);
    }
  }
}

TEST_F(ListFixture, TheListShowsTheHeadersAndTheChosenPartsOfTheCurrentOne) {
  // The second argument is a bit mask of the chosen parts, bit n for part n: 0x06 is 2 + 4, so
  // parts 1 and 2, the two Rodzaj values read back below.
  const LONG first = InsertHeader(L"Pierwsze", 0x06);
  // Only part 1 gets an element row. Its existence is what makes the part count as computed, and
  // the last argument makes it approved.
  InsertElement(first, 1, true);
  InsertHeader(L"Drugie", 0x01);
  CSprawozdaniaFinansoweSvcView* view = Open();
  ASSERT_NE(nullptr, view);
  CString caption;
  view->GetCaption(caption, 7);
  EXPECT_EQ(std::string("e-Sprawozdania finansowe"), caption.str());
  EXPECT_EQ(2, view->GetViewKind());
  ASSERT_EQ(2, Rows(view->GetUpperContainer()));
  ASSERT_TRUE(SelectRow(view->GetUpperContainer(), 1));
  // The lower list is tied to the current header by this condition, so it has to follow the
  // selection in the upper one.
  EXPECT_EQ("sfe_IdNaglowka = " + std::to_string(first), view->GetDetailWhere().str());

  CBaseCnt& parts = view->GetLowerContainer();
  // Two rows although only one element is stored: the rows come from the mask of chosen parts, not
  // from the element table.
  ASSERT_EQ(2, Rows(parts));
  CBaseGrid* grid = parts.GetGrid();
  // Row numbers given to GetValueFromRow include the heading rows, so data row n is top + n.
  const ROWCOL top = grid->GetHeaderRows();
  EXPECT_EQ(1, LONG(grid->GetValueFromRow(top + 1, _variant_t(L"Rodzaj"))));
  EXPECT_TRUE(bool(grid->GetValueFromRow(top + 1, _variant_t(L"Wyliczony"))));
  EXPECT_TRUE(bool(grid->GetValueFromRow(top + 1, _variant_t(L"Zatwierdzony"))));
  EXPECT_EQ(2, LONG(grid->GetValueFromRow(top + 2, _variant_t(L"Rodzaj"))));
  EXPECT_FALSE(bool(grid->GetValueFromRow(top + 2, _variant_t(L"Wyliczony"))));

  // The mask of the second statement is 0x01, a single bit, so its lower list has a single row.
  ASSERT_TRUE(SelectRow(view->GetUpperContainer(), 2));
  EXPECT_EQ(1, Rows(parts));
  // No statement at all: no parts, and the detail condition matches nothing.
  Exec(L"DELETE FROM es_SprawozdanieFinElement");
  Exec(L"DELETE FROM es_SprawozdanieFinNaglowek");
  // The rows were deleted by SQL, past the list, so the grids have to be told to read again.
  view->RefreshGrids();
  EXPECT_EQ(0, Rows(view->GetUpperContainer()));
  EXPECT_EQ(0, Rows(parts));
  EXPECT_EQ(std::string("1 = 0"), view->GetDetailWhere().str());
}

TEST_F(ListFixture, CommandsFollowTheStateOfTheStatementAndItsPart) {
  // Both marks lie outside 0 and 1, the real values of the approval flag, so that one field can
  // carry four situations.
  constexpr int kNoStatement = -2, kUnreadable = -1;
  struct Case {
    const char* name;
    int approved;  // 0, 1, unreadable, or no statement at all
    // Decides whether an approved statement can be sent electronically: 16591 is off at 0 (the KRS
    // case) and on at 1 (the KAS case), while the signatures command 16585 is on in both.
    LONG place;
    bool computed, elementApproved;
    std::vector<std::pair<UINT, int>> states;
  };
  // With no statement every command of a statement or of a part is off.
  std::vector<std::pair<UINT, int>> none;
  for (UINT id = 13313; id <= 13318; ++id) none.emplace_back(id, 0);
  // Import (16582) is left out because it works without a statement, and 16586 to 16590 are not
  // checked here: 19 ids less 6 leave 13, which with the six above makes 19 entries.
  for (UINT id = 16574; id <= 16592; ++id)
    if (id != 16582 && (id < 16586 || id > 16590)) none.emplace_back(id, 0);
  // Each pair is a command and its expected state, 1 for enabled. The ids 13313 to 13318 compute
  // parts 0 to 5, so a part's command is 13313 plus its number: with parts 1, 3 and 5 chosen,
  // 13314, 13316 and 13318 are on and the others off. Show, edit and delete of an element stay
  // enabled on a part not computed; they explain themselves with a tip when run.
  const Case cases[] = {
      {"no statement", kNoStatement, 1, false, false, none},
      // Parts 1, 3 and 5 chosen; the current part is the Bilans.
      {"new", 0, 1, false, false, {{16583, 1}, {16584, 0}, {16580, 0}, {16581, 0}, {16585, 0}, {16591, 0}, {13313, 0},
                                   {13314, 1}, {13315, 0}, {13316, 1}, {13317, 0}, {13318, 1}, {16578, 0}, {16579, 0},
                                   {16592, 0}, {16593, 1}, {16574, 1}, {16575, 1}, {16576, 1}, {16577, 1}}},
      {"computed part", 0, 1, true, false, {{16583, 1}, {16584, 0}, {16578, 1}, {16579, 0}, {16592, 1}}},
      {"approved part", 0, 1, true, true, {{16578, 0}, {16579, 1}, {16592, 1}}},
      {"approved for KRS", 1, 0, true, true, {{16583, 0}, {16584, 1}, {16580, 1}, {16581, 1}, {16585, 1}, {16591, 0}}},
      {"approved for KAS", 1, 1, true, true, {{16591, 1}, {16585, 1}}},
      // An approval flag that cannot be read counts as not approved, and neither approval item is offered.
      {"unreadable approval",
       kUnreadable,
       1,
       true,
       true,
       {{16580, 0}, {16581, 0}, {16583, 0}, {16584, 0}, {16585, 0}, {16591, 0}}},
  };
  for (const Case& c : cases) {
    Exec(L"DELETE FROM es_SprawozdanieFinElement");
    Exec(L"DELETE FROM es_SprawozdanieFinNaglowek");
    if (c.approved != kNoStatement) {
      // 0x2A is 2 + 8 + 32, so bits 1, 3 and 5. Only the value 1 inserts an approved header; an
      // unreadable one starts unapproved and gets its NULL in the next step.
      const LONG id = InsertHeader(L"Sprawozdanie", 0x2A, c.approved == 1, c.place);
      if (c.approved == kUnreadable) Exec(L"UPDATE es_SprawozdanieFinNaglowek SET sfn_Zatwierdzony = NULL");
      if (c.computed) InsertElement(id, 1, c.elementApproved);
    }
    // The list is opened once and kept for the later cases, so the command states also have to
    // follow a refresh of a view that showed something else before.
    if (!list_) {
      ASSERT_NE(nullptr, Open());
    }
    View()->RefreshGrids();
    if (c.approved != kNoStatement) {
      ASSERT_TRUE(SelectRow(View()->GetUpperContainer(), 1)) << c.name;
      // Part 0 is not in the mask, so the first row of the lower list is part 1, the one the
      // computed element is stored for.
      ASSERT_TRUE(SelectRow(View()->GetLowerContainer(), 1)) << c.name;
    }
    for (const auto& [command, enabled] : c.states) EXPECT_EQ(enabled, State(command)) << c.name << " " << command;
  }
  // Without the print right both print items are disabled.
  RefuseRights();
  EXPECT_EQ(0, State(16593));
  EXPECT_EQ(0, State(16592));
}

TEST_F(ListFixture, ARefusedRightStopsTheCommandWithTheHostsTip) {
  InsertHeader(L"Sprawozdanie", 0x02);
  ASSERT_NE(nullptr, Open());
  ASSERT_TRUE(SelectRow(View()->GetUpperContainer(), 1));
  // Rights are refused only now because opening the list is itself guarded by a right, 5300.
  RefuseRights();
  const struct {
    UINT command;
    LONG right;
  } cases[] = {{16583, 5305}, {16584, 5306}, {16580, 5307}, {16581, 5307}, {13314, 5308}, {16574, 5308}, {16575, 5309},
               {16576, 5310}, {16577, 5311}, {16578, 5312}, {16579, 5313}, {16582, 5316}, {16592, 5317}, {16593, 5317}};
  // The statement is unapproved and its part has no element, so withdrawing, exporting and showing
  // would be refused for their state too. That the tip names the right shows that the right is
  // checked first.
  for (const auto& c : cases) {
    Tips();
    Run(c.command);
    const std::vector<std::string> tips = Tips();
    ASSERT_EQ(1u, tips.size()) << c.command;
    EXPECT_EQ("Brak uprawnienia nr " + std::to_string(c.right) + " do wykonania tej operacji.", tips[0]);
  }
  EXPECT_TRUE(driver_.dialogs.empty());
}

TEST_F(ListFixture, ElementCommandsOnAPartNotComputedTellSo) {
  const LONG id = InsertHeader(L"Sprawozdanie", 0x06);
  InsertElement(id, 1, true);
  ASSERT_NE(nullptr, Open());
  ASSERT_TRUE(SelectRow(View()->GetUpperContainer(), 1));
  ASSERT_TRUE(SelectRow(View()->GetLowerContainer(), 2));  // RZiS, not computed
  Tips();
  Run(16577);
  Run(16576);
  // One tip from showing and one from deleting: neither gets as far as a window or a question on a
  // part without an element.
  EXPECT_EQ((std::vector<std::string>{"Wybrany element jeszcze nie został wyliczony.",
                                      "Wybrany element jeszcze nie został wyliczony."}),
            Tips());
  // The computed and approved Bilans: delete is refused; compute says it is computed.
  ASSERT_TRUE(SelectRow(View()->GetLowerContainer(), 1));
  Run(16576);
  // Counted against tipsSeen_ instead of through Tips(), which would use the tip up. It stays the
  // first of the two that Tips() returns below, so the answer to the compute command is tips[1].
  ASSERT_EQ(1u, driver_.tips.size() - tipsSeen_);
  EXPECT_EQ(ElementGrid(), LastTipAnchor());
  Run(16574);
  const std::vector<std::string> tips = Tips();
  ASSERT_EQ(2u, tips.size());
  EXPECT_EQ("Element sprawozdania już został wyliczony.", tips[1]);
  // The refused delete kept the element and the refused compute added no second one.
  EXPECT_EQ(1, Value(L"SELECT COUNT(*) FROM es_SprawozdanieFinElement WHERE sfe_IdNaglowka = ?", id));
  // Withdrawing an element of an approved statement is refused whatever the element's state.
  Exec(L"UPDATE es_SprawozdanieFinNaglowek SET sfn_Zatwierdzony = 1");
  View()->RefreshGrids();
  ASSERT_TRUE(SelectRow(View()->GetUpperContainer(), 1));
  ASSERT_TRUE(SelectRow(View()->GetLowerContainer(), 1));
  Tips();
  Run(16579);
  EXPECT_EQ(std::vector<std::string>{"Nie można wycofać zatwierdzenia elementu, jeżeli zatwierdzono e-Sprawozdanie."},
            Tips());
}

TEST_F(ListFixture, ApprovingNamesThePartNotComputedAndChangesNothing) {
  const LONG id = InsertHeader(L"Sprawozdanie", 0x06);
  // The mask chooses parts 1 and 2 but only part 1 has an element, so the approval has to stop at
  // part 2, which the tip names RZiS.
  InsertElement(id, 1);
  ASSERT_NE(nullptr, Open());
  ASSERT_TRUE(SelectRow(View()->GetUpperContainer(), 1));
  Tips();
  Run(16583);
  EXPECT_EQ(
      std::vector<std::string>{"Nie można zatwierdzić e-Sprawozdania, ponieważ element RZiS nie został wyliczony."},
      Tips());
  EXPECT_EQ(0, Value(L"SELECT sfn_Zatwierdzony FROM es_SprawozdanieFinNaglowek WHERE sfn_Id = ?", id));
  // Part 1 could have been approved, so this shows that nothing is stored before the missing part
  // is found. The condition sfe_Id > 0 holds for each stored row and is there to take the
  // parameter that Value binds.
  EXPECT_EQ(0, Value(L"SELECT COUNT(*) FROM es_SprawozdanieFinElement WHERE sfe_Zatwierdzony = 1 AND sfe_Id > ?", 0));
}

TEST_F(ListFixture, ComputingForAnotherFiscalYearCreatesNothing) {
  const LONG id = InsertHeader(L"Sprawozdanie", 0x06);
  // The current flag moves from the existing year to a new one, so the statement no longer belongs
  // to the fiscal year in context.
  Exec(L"UPDATE pd_RokObrotowy SET robr_Biezacy = 0");
  Exec(
      L"INSERT INTO pd_RokObrotowy (robr_Id, robr_DataOd, robr_DataDo, robr_Biezacy) VALUES "
      L"(2, '2020-01-01 00:00:00', '2020-12-31 00:00:00', 1)");
  ASSERT_NE(nullptr, Open());
  ASSERT_TRUE(SelectRow(View()->GetUpperContainer(), 1));
  Tips();
  // 13315 computes part 2, which the mask 0x06 does choose, so the refusal can only come from the
  // year.
  Run(13315);
  EXPECT_EQ(
      std::vector<std::string>{"Dodanie elementu sprawozdania wymaga wybrania właściwego kontekstu roku obrotowego."},
      Tips());
  EXPECT_TRUE(driver_.dialogs.empty());
  EXPECT_EQ(0, Value(L"SELECT COUNT(*) FROM es_SprawozdanieFinElement WHERE sfe_IdNaglowka = ?", id));
}

TEST_F(ListFixture, SigningNeedsAReadableApprovalAndSignedExportASendingRow) {
  InsertHeader(L"Sprawozdanie", 0x02, true);
  ASSERT_NE(nullptr, Open());
  ASSERT_TRUE(SelectRow(View()->GetUpperContainer(), 1));
  Tips();
  // Exporting signed data without a sending row says there is none.
  Run(16581);
  EXPECT_EQ(std::vector<std::string>{"Nie ma podpisanych danych sprawozdania."}, Tips());

  // An approval flag that cannot be read refuses both sides: signing as if the statement were not
  // approved, the withdrawal of an element's approval as if it were.
  Exec(L"UPDATE es_SprawozdanieFinNaglowek SET sfn_Zatwierdzony = NULL");
  View()->RefreshGrids();
  ASSERT_TRUE(SelectRow(View()->GetUpperContainer(), 1));
  Tips();
  Run(16585);
  EXPECT_EQ(std::vector<std::string>{"e-Sprawozdanie nie zostało jeszcze zatwierdzone."}, Tips());
  // The element is added approved, so withdrawing its approval would be possible if the NULL in
  // the header did not count as approved here.
  const LONG element = InsertElement(LONG(Value(L"SELECT MAX(sfn_Id) FROM es_SprawozdanieFinNaglowek", 0)), 1, true);
  View()->RefreshGrids();
  ASSERT_TRUE(SelectRow(View()->GetUpperContainer(), 1));
  ASSERT_TRUE(SelectRow(View()->GetLowerContainer(), 1));
  Tips();
  Run(16579);
  EXPECT_EQ(std::vector<std::string>{"Nie można wycofać zatwierdzenia elementu, jeżeli zatwierdzono e-Sprawozdanie."},
            Tips());
  // CASE turns any nonzero flag into 1, so the result can be compared exactly whichever value
  // stands for true.
  EXPECT_EQ(
      1, Value(L"SELECT CASE WHEN sfe_Zatwierdzony THEN 1 ELSE 0 END FROM es_SprawozdanieFinElement WHERE sfe_Id = ?",
               element));
}

// A statement is reported approved only with all its parts: a part whose approval cannot be stored stops
// the approval at the header list with its reason, and the statement stays unapproved.
TEST_F(ListFixture, APartThatCannotBeApprovedStopsTheApprovalOfTheStatement) {
  ASSERT_NE(nullptr, Open());
  ImportExample();
  const LONG id = Value(L"SELECT MAX(sfn_Id) FROM es_SprawozdanieFinNaglowek WHERE sfn_Id > ?", 0);
  // A part taken from the imported statement itself, so its approval fails on the trigger and not
  // on a missing element.
  const LONG part = Value(L"SELECT MAX(sfe_Id) FROM es_SprawozdanieFinElement WHERE sfe_IdNaglowka = ?", id);
  // The database refuses to store this part approved, as it would refuse a write it cannot make.
  Exec(
      L"CREATE TRIGGER refuse_part BEFORE UPDATE OF sfe_Zatwierdzony ON es_SprawozdanieFinElement WHEN "
      L"NEW.sfe_Zatwierdzony AND NEW.sfe_Id = " +
      std::to_wstring(part) + L" BEGIN SELECT RAISE(ABORT, 'odmowa zapisu'); END");
  Tips();
  // Yes to approving the elements as well; that is what leads the command to the update the
  // trigger refuses.
  driver_.AnswerMessageBox(IDYES);
  driver_.OnDialog(26255).Ok();
  Run(16583);
  const std::vector<std::string> tips = Tips();
  ASSERT_EQ(1u, tips.size()) << ::testing::PrintToString(tips);
  EXPECT_NE(std::string::npos, tips[0].find("Błąd zapisu do bazy danych.")) << tips[0];
  EXPECT_EQ(HeaderGrid(), LastTipAnchor());
  EXPECT_EQ(0, Value(L"SELECT sfn_Zatwierdzony FROM es_SprawozdanieFinNaglowek WHERE sfn_Id = ?", id));
  // Only the refused part is checked: parts stored before the failure may stay approved although
  // the statement does not.
  EXPECT_EQ(0, Value(L"SELECT sfe_Zatwierdzony FROM es_SprawozdanieFinElement WHERE sfe_Id = ?", part));
  // Giving up halfway has to leave nothing behind in pel_blokada, just as a finished approval
  // would.
  EXPECT_EQ(0, Value(L"SELECT COUNT(*) FROM pel_blokada WHERE obid > ?", 0));
}

TEST_F(ListFixture, ImportApproveExportWithdrawAndDeleteThroughTheList) {
  ASSERT_NE(nullptr, Open());
  const std::string source = std::string(ESF_SOURCE_DIR) + "/examples/jednostka-inna-1-2.xml";
  driver_.AnswerFileDialog(source);
  // The import opens the window template that defining and editing a statement use too, and OK
  // accepts the imported data.
  driver_.OnDialog(7000).Ok();
  Tips();
  Run(16582);
  EXPECT_EQ(std::vector<std::string>{"Plik został poprawnie zaimportowany."}, Tips())
      << ::testing::PrintToString(driver_.errors);
  EXPECT_EQ(1, Value(L"SELECT COUNT(*) FROM es_SprawozdanieFinNaglowek WHERE sfn_Id > ?", 0));
  // No RefreshGrids before this check: the import has to bring the new statement into the list by
  // itself.
  ASSERT_EQ(1, Rows(View()->GetUpperContainer()));
  const LONG id = Value(L"SELECT MAX(sfn_Id) FROM es_SprawozdanieFinNaglowek WHERE sfn_Id > ?", 0);
  ASSERT_TRUE(SelectRow(View()->GetUpperContainer(), 1));

  // An unapproved statement is not exported, and no notice dialog opens.
  Run(16580);
  EXPECT_EQ(std::vector<std::string>{"Plik nie jest zatwierdzony."}, Tips());
  // The one window recorded is still that of the import, so the refused export added none.
  EXPECT_TRUE(driver_.dialogs.size() == 1);

  driver_.AnswerMessageBox(IDYES);  // approve the elements as well
  driver_.OnDialog(26255).Ok();
  Run(16583);
  EXPECT_EQ(std::vector<std::string>{"e-Sprawozdanie zostało zatwierdzone."}, Tips())
      << ::testing::PrintToString(driver_.errors);
  ASSERT_EQ(1u, driver_.messageBoxes.size());
  EXPECT_EQ("Czy chcesz zatwierdzić wszystkie niezatwierdzone elementy sprawozdania?", driver_.messageBoxes[0].text);
  EXPECT_EQ(UINT(MB_YESNO), driver_.messageBoxes[0].Buttons());
  // Compared with zero instead of one, as any nonzero value counts as approved.
  EXPECT_NE(0, Value(L"SELECT sfn_Zatwierdzony FROM es_SprawozdanieFinNaglowek WHERE sfn_Id = ?", id));
  EXPECT_EQ(0, Value(L"SELECT COUNT(*) FROM es_SprawozdanieFinElement WHERE sfe_Zatwierdzony = 0 AND "
                     L"sfe_IdNaglowka = ?",
                     id));
  // The row is not selected again after the approval, so the list has to keep its current
  // statement and read its new flag.
  EXPECT_EQ(1, State(16584));

  const std::string target = (dir_ / "wynik.xml").string();
  driver_.OnDialog(26258).Ok();
  driver_.AnswerFileDialog(target);
  Run(16580);
  EXPECT_TRUE(std::filesystem::exists(target)) << ::testing::PrintToString(driver_.errors);
  // Writing the file is not enough: the export also has to mark the header as exported.
  EXPECT_NE(0, Value(L"SELECT sfn_Wyeksportowany FROM es_SprawozdanieFinNaglowek WHERE sfn_Id = ?", id));

  // An approved statement is not deleted: the refusal is reported at the header list, asking nothing.
  Tips();
  // Earlier steps already showed message boxes, so the check is for no growth and not for an empty
  // list.
  const size_t boxes = driver_.messageBoxes.size();
  Run(13344);
  EXPECT_EQ(1u, Tips().size());
  EXPECT_EQ(HeaderGrid(), LastTipAnchor());
  EXPECT_EQ(boxes, driver_.messageBoxes.size());
  EXPECT_EQ(1, Value(L"SELECT COUNT(*) FROM es_SprawozdanieFinNaglowek WHERE sfn_Id = ?", id));

  Tips();
  Run(16584);
  EXPECT_EQ(std::vector<std::string>{"Zatwierdzenie e-Sprawozdania zostało wycofane."}, Tips())
      << ::testing::PrintToString(driver_.errors);
  EXPECT_EQ(0, Value(L"SELECT sfn_Zatwierdzony FROM es_SprawozdanieFinNaglowek WHERE sfn_Id = ?", id));

  // Its elements are still approved: the question first; No keeps it.
  ASSERT_TRUE(SelectRow(View()->GetUpperContainer(), 1));
  driver_.AnswerMessageBox(IDNO);
  Tips();
  Run(13344);
  // The No leaves both the statement and the approval of its elements alone, which is what lets
  // the next step meet the same question again.
  EXPECT_EQ(std::vector<std::string>{"Nie można usunąć e-sprawozdania, jeżeli jego elementy są zatwierdzone."}, Tips());
  EXPECT_EQ(1, Value(L"SELECT COUNT(*) FROM es_SprawozdanieFinNaglowek WHERE sfn_Id = ?", id));
  EXPECT_EQ("Co najmiej jeden element e-sprawozdania finansowego został zatwierdzony. Czy chcesz usunąć mimo to?",
            driver_.messageBoxes.back().text);
  // Yes to it, and to the list's own question: the statement and its parts go.
  driver_.AnswerMessageBox(IDYES);
  driver_.AnswerMessageBox(IDYES);
  Run(13344);
  EXPECT_EQ(0, Value(L"SELECT COUNT(*) FROM es_SprawozdanieFinNaglowek WHERE sfn_Id = ?", id))
      << ::testing::PrintToString(driver_.errors) << ::testing::PrintToString(Tips());
  EXPECT_EQ(0, Value(L"SELECT COUNT(*) FROM es_SprawozdanieFinElement WHERE sfe_IdNaglowka = ?", id));
  EXPECT_EQ(0, Rows(View()->GetUpperContainer()));
  // The lower list has to empty with the upper one; rows left there would belong to a deleted
  // statement.
  EXPECT_EQ(0, Rows(View()->GetLowerContainer()));
}

TEST_F(ListFixture, AnImportGivenUpAddsNothingAndAFailedOneIsReportedAtTheList) {
  ASSERT_NE(nullptr, Open());
  const std::string broken = (dir_ / "zepsuty.xml").string();
  // The stream is a temporary, destroyed at the end of this statement, so the file is written out
  // and closed before the import reads it. Its only tag is never closed, so it is not well-formed
  // XML.
  std::ofstream(broken) << "<Sprawozdanie";
  const struct {
    const char* name;
    std::string file;  // empty: the file dialog is cancelled
    bool reported;
  } cases[] = {{"cancelled", "", false}, {"broken file", broken, true}};
  for (const auto& c : cases) {
    Tips();
    driver_.AnswerFileDialog(c.file);
    Run(16582);
    const std::vector<std::string> tips = Tips();
    // Cancelling the file dialog is the user's own choice and is not answered with a tip; a file
    // that cannot be read gets exactly one.
    EXPECT_EQ(c.reported ? 1u : 0u, tips.size()) << c.name << ::testing::PrintToString(tips);
    if (c.reported) {
      EXPECT_EQ(HeaderGrid(), LastTipAnchor()) << c.name;
      // The wording of the failure is left open; it only must not be the message of success.
      EXPECT_NE("Plik został poprawnie zaimportowany.", tips[0]) << c.name;
    }
    // The statement's window opens only for data that could be read, so neither case gets that
    // far.
    EXPECT_TRUE(driver_.dialogs.empty()) << c.name;
    EXPECT_TRUE(driver_.messageBoxes.empty()) << c.name;
    EXPECT_EQ(0, Value(L"SELECT COUNT(*) FROM es_SprawozdanieFinNaglowek WHERE sfn_Id > ?", 0)) << c.name;
  }
}

TEST_F(ListFixture, ElementCommandsOnAComputedPartOpenShowAndDeleteItsElement) {
  ASSERT_NE(nullptr, Open());
  ImportExample();
  // Bilans is the second row here, not the first as in the tests whose mask starts at bit 1,
  // because the example also has a part that comes before it.
  ASSERT_TRUE(SelectRow(View()->GetLowerContainer(), 2));  // Bilans
  // Taken before any command runs, so that the deletion can be checked by id after the grid has
  // changed.
  const LONG element = LONG(View()->GetLowerContainer().GetGrid()->GetID());
  // Edit and show open the element's window (closed here without a change).
  for (UINT command : {16575u, 16577u}) {
    driver_.dialogs.clear();
    driver_.OnDialog(ESF_DLG_ELEMENT).Cancel();
    Run(command);
    ASSERT_EQ(1u, driver_.dialogs.size()) << command << ::testing::PrintToString(driver_.errors);
    EXPECT_EQ(ESF_DLG_ELEMENT, driver_.dialogs[0].templateId) << command;
  }
  EXPECT_EQ(1, Value(L"SELECT COUNT(*) FROM es_SprawozdanieFinElement WHERE sfe_Id = ?", element));
  // Delete asks, deletes and shows the part as not computed.
  Tips();
  driver_.AnswerMessageBox(IDYES);
  Run(16576);
  EXPECT_EQ(1u, driver_.messageBoxes.size());
  // A successful delete says nothing; the changed list is the only answer.
  EXPECT_TRUE(Tips().empty()) << ::testing::PrintToString(driver_.errors);
  EXPECT_EQ(0, Value(L"SELECT COUNT(*) FROM es_SprawozdanieFinElement WHERE sfe_Id = ?", element));
  CBaseGrid* parts = View()->GetLowerContainer().GetGrid();
  // The row itself stays, because the statement still chooses the part. Only its computed mark
  // goes out with the element.
  EXPECT_FALSE(bool(parts->GetValueFromRow(parts->GetHeaderRows() + 2, _variant_t(L"Wyliczony"))));
}

// "Popraw element" on an approved part says why its window only shows it and how the approval is withdrawn:
// also for parts left approved by a statement's approval that failed after them (the statement not approved).
TEST_F(ListFixture, EditingAnApprovedPartSaysWhyAndHowToWithdrawItsApproval) {
  const struct {
    const char* name;
    // The two flags decide which withdrawal the tip has to name. In an approved statement the
    // approval of a single element cannot be withdrawn, so with both set the user is sent to the
    // statement's own command.
    bool statementApproved, partApproved;
    const char* says;  // empty: nothing
  } cases[] = {
      {"part open", false, false, ""},
      {"part approved, statement not", false, true, "wycofaj jego zatwierdzenie („Wycofaj zatwierdzenie elementu”)"},
      {"both approved", true, true, "wycofaj zatwierdzenie e-Sprawozdania („Wycofaj zatwierdzenie”)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Exec(L"DELETE FROM es_SprawozdanieFinElement");
    Exec(L"DELETE FROM es_SprawozdanieFinNaglowek");
    InsertElement(InsertHeader(L"Sprawozdanie", 0x02, c.statementApproved), 1, c.partApproved);
    if (!list_) {
      ASSERT_NE(nullptr, Open());
    }
    View()->RefreshGrids();
    ASSERT_TRUE(SelectRow(View()->GetUpperContainer(), 1));
    ASSERT_TRUE(SelectRow(View()->GetLowerContainer(), 1));
    Tips();
    driver_.dialogs.clear();
    driver_.OnDialog(ESF_DLG_ELEMENT).Cancel();
    Run(16575);
    // The window opens in each case, also for an approved part: the tip comes with it and does not
    // replace it.
    ASSERT_EQ(1u, driver_.dialogs.size()) << ::testing::PrintToString(driver_.errors);
    const std::vector<std::string> tips = Tips();
    if (!*c.says) {
      EXPECT_TRUE(tips.empty()) << ::testing::PrintToString(tips);
      continue;
    }
    ASSERT_EQ(1u, tips.size()) << ::testing::PrintToString(driver_.errors);
    EXPECT_NE(std::string::npos, tips[0].find("Element jest zatwierdzony")) << tips[0];
    EXPECT_NE(std::string::npos, tips[0].find(c.says)) << tips[0];
  }
}

TEST_F(ListFixture, AFailedElementApprovalIsReportedAtTheElementList) {
  const struct {
    UINT command;
    // Each command starts from the state it is meant to change: 16578 from an unapproved element,
    // 16579 from an approved one. Otherwise the command could be refused for the state and not for
    // the missing element.
    bool approved;
  } cases[] = {{16578, false}, {16579, true}};
  for (const auto& c : cases) {
    Exec(L"DELETE FROM es_SprawozdanieFinElement");
    Exec(L"DELETE FROM es_SprawozdanieFinNaglowek");
    const LONG id = InsertHeader(L"Sprawozdanie", 0x02);
    InsertElement(id, 1, c.approved);
    if (!list_) {
      ASSERT_NE(nullptr, Open());
    }
    // The grids are read while the element still exists. It is deleted only after its row is
    // selected, so the list goes on showing a computed part.
    View()->RefreshGrids();
    ASSERT_TRUE(SelectRow(View()->GetUpperContainer(), 1));
    ASSERT_TRUE(SelectRow(View()->GetLowerContainer(), 1));
    // The element is gone by the time the command loads it.
    Exec(L"DELETE FROM es_SprawozdanieFinElement");
    Tips();
    Run(c.command);
    const std::vector<std::string> tips = Tips();
    ASSERT_EQ(1u, tips.size()) << c.command;
    EXPECT_EQ(ElementGrid(), LastTipAnchor()) << c.command;
    // The failure's own text is left open; what must not appear is either of the two messages of
    // success.
    EXPECT_NE("Element został zatwierdzony.", tips[0]) << c.command;
    EXPECT_NE("Zatwierdzenie elementu zostało wycofane.", tips[0]) << c.command;
  }
}

// Approving a part changes its flag alone: the part's XML (megabytes in a large statement) is neither read
// nor written again.
TEST_F(ListFixture, ApprovingAnElementLeavesItsXmlUnread) {
  // A callback for sqlite3_trace_v2: for a statement event the last argument is its SQL text,
  // which is copied because it belongs to SQLite. The lambda captures nothing, so that it converts
  // to a plain function pointer, and gets its list through the context.
  const auto statements = [](unsigned, void* context, void*, void* sql) {
    static_cast<std::vector<std::string>*>(context)->push_back(static_cast<const char*>(sql));
    return 0;
  };
  const LONG element = InsertElement(InsertHeader(L"Sprawozdanie", 0x02), 1);
  // Two pieces and a bit.
  std::vector<BYTE> bytes(2 * kStoredPartPieces.pieceSize + 70000);
  // The product wraps at 256, so byte 36 is 252 and byte 37 is 3: neighbouring bytes differ, and a
  // stored part that was shortened or shifted by one would not compare equal.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = BYTE(i * 7);
  _variant_t part;
  ASSERT_EQ(S_OK, MakeByteArrayVariant(bytes.data(), bytes.size(), &part));
  ASSERT_EQ(S_OK, AdoWritePieces(Plain(), kStoredPartPieces, element, part));
  // Gives the stored pieces as pairs of row id and piece number in one string, so a single
  // comparison covers their count and their identity.
  const auto pieces = [&] {
    _RecordsetPtr rows = Plain()->Execute(
        (L"SELECT group_concat(rowid || ' ' || sfex_Numer, ',') FROM es_SprawozdanieFinElementXml WHERE "
         L"sfex_IdElementu = " +
         std::to_wstring(element))
            .c_str(),
        nullptr, adCmdText);
    // The selected expression has no column name to ask for, so it is fetched by its index; 0L
    // makes the variant a number.
    return std::wstring(static_cast<_bstr_t>(rows->GetCollect(_variant_t(0L))));
  };
  const std::wstring before = pieces();
  ASSERT_NE(nullptr, Open());
  ASSERT_TRUE(SelectRow(View()->GetUpperContainer(), 1));
  ASSERT_TRUE(SelectRow(View()->GetLowerContainer(), 1));
  std::vector<std::string> run;
  // Tracing starts after the list is open and the rows are selected, so what is recorded is the
  // command's work, including any refresh it makes, and not the loading before it.
  sqlite3_trace_v2(ado::DatabaseOf(Plain()), SQLITE_TRACE_STMT, statements, &run);
  Tips();
  Run(16578);
  // Switched off before the checks, whose own queries read the XML table and would otherwise be
  // recorded as the command's.
  sqlite3_trace_v2(ado::DatabaseOf(Plain()), 0, nullptr, nullptr);
  EXPECT_EQ(std::vector<std::string>{"Element został zatwierdzony."}, Tips());
  EXPECT_EQ(1, Value(L"SELECT CASE WHEN sfe_Zatwierdzony THEN 1 ELSE 0 END FROM es_SprawozdanieFinElement WHERE "
                     L"sfe_Id = ?",
                     element));
  // The same pieces, never written again.
  EXPECT_EQ(before, pieces());
  bool same = false;
  EXPECT_EQ(S_OK, AdoPiecesEqual(Plain(), kStoredPartPieces, element, part, &same));
  EXPECT_TRUE(same);
  bool touched = false;
  for (const std::string& sql : run) {
    // This has to come before the filter on the element table: that table's name is the beginning
    // of the XML table's name, so the filter alone cannot tell them apart.
    EXPECT_EQ(std::string::npos, sql.find("es_SprawozdanieFinElementXml")) << sql;
    if (sql.find("es_SprawozdanieFinElement") == std::string::npos) continue;
    touched = true;
    EXPECT_EQ(std::string::npos, sql.find("sfe_XML")) << sql;
    // A star would fetch sfe_XML without naming it, so the element table may only be read by named
    // columns. The check is on the character alone and would also fail for a COUNT(*).
    EXPECT_EQ(std::string::npos, sql.find('*')) << sql;
  }
  // Without a recorded statement the loop would pass with nothing checked. This shows that the
  // command did use the element table on the traced connection.
  EXPECT_TRUE(touched);
}

TEST_F(ListFixture, TheLockColumnMarksStatementsEndingByTheAccountingLockDate) {
  // The day before the lock date of 30 June 2020, the day itself and the day after: a statement
  // ending on the lock date still counts as locked.
  const struct {
    const wchar_t* end;
    LONG locked;
  } cases[] = {{L"2020-06-29 00:00:00", 1}, {L"2020-06-30 00:00:00", 1}, {L"2020-07-01 00:00:00", 0}};
  std::vector<LONG> ids;
  for (const auto& c : cases) {
    ids.push_back(InsertHeader(L"Sprawozdanie"));
    Exec(L"UPDATE es_SprawozdanieFinNaglowek SET sfn_OkresDo = '" + std::wstring(c.end) + L"' WHERE sfn_Id = " +
         std::to_wstring(ids.back()));
  }
  // The host's lock date, as its sessions see it.
  Exec(L"UPDATE bl_Blokada SET bl_BlokadaKlv = '2020-06-30 00:00:00'");
  ASSERT_EQ(S_OK, db_->RefreshSessions());
  ASSERT_NE(nullptr, Open());
  CBaseGrid* grid = View()->GetUpperContainer().GetGrid();
  // Looks the row up by its id, so the check does not depend on the order in which the list shows
  // the statements. It reads the grid anew on each call and can be used again after the refresh.
  const auto locked = [&](LONG id) {
    return LONG(grid->GetValueFromRow(grid->FindRowByID(_variant_t(id)), _variant_t(L"Blokada")));
  };
  for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(cases[i].locked, locked(ids[i])) << i;
  // Without a lock date nothing is locked.
  Exec(L"UPDATE bl_Blokada SET bl_BlokadaKlv = NULL");
  ASSERT_EQ(S_OK, db_->RefreshSessions());
  // The open list does not notice the changed lock date by itself, so it is refreshed after the
  // sessions are.
  View()->RefreshGrids();
  for (LONG id : ids) EXPECT_EQ(0, locked(id)) << id;
}

TEST_F(ListFixture, EachListHangsItsOwnMenuIntoItsContextMenu) {
  ASSERT_NE(nullptr, Open());
  const struct {
    LONG subView;
    const char* title;  // null: nothing is added
    UINT first;
  } cases[] = {
      {ESF_SUBVIEW_HEADERS, "e-&Sprawozdanie", 13312}, {ESF_SUBVIEW_ELEMENTS, "&Element", 16574}, {7, nullptr, 0}};
  // The test calls the view directly, so the module's MFC state is made current by hand for menu
  // resources to be found in it. It lasts until the end of the test.
  AFX_MANAGE_STATE(VktModuleState());
  for (const auto& c : cases) {
    HMENU menu = CreatePopupMenu();
    // One item stands for the host's own menu: a count of 2 then means that a submenu was added
    // behind it, and 1 that the menu was left as it was.
    AppendMenu(menu, MF_STRING, 18432, "Popraw");
    View()->AppendContextMenu(c.subView, menu, 18432);
    ASSERT_EQ(c.title ? 2 : 1, GetMenuItemCount(menu)) << c.subView;
    if (c.title) {
      char text[64] = {};
      // A submenu has no command id, so its title is read by position, 1 being the second item.
      GetMenuString(menu, 1, text, int(sizeof text), MF_BYPOSITION);
      EXPECT_EQ(std::string(c.title), text) << c.subView;
      HMENU popup = GetSubMenu(menu, 1);
      ASSERT_NE(nullptr, popup) << c.subView;
      EXPECT_EQ(c.first, GetMenuItemID(popup, 0)) << c.subView;
    }
    // The menu was never attached to a window, so nothing else would free it; its submenu is
    // destroyed with it.
    DestroyMenu(menu);
  }
}

TEST_F(ListFixture, KeysOfTheElementListRunTheElementCommands) {
  const LONG id = InsertHeader(L"Sprawozdanie", 0x06);
  InsertElement(id, 1);
  ASSERT_NE(nullptr, Open());
  ASSERT_TRUE(SelectRow(View()->GetUpperContainer(), 1));
  ASSERT_TRUE(SelectRow(View()->GetLowerContainer(), 2));  // RZiS, not computed
  // The grid's own window, because the same key means different things in the two lists and the
  // focus decides which one is meant.
  const HWND parts = View()->GetLowerContainer().GetGrid()->m_hWnd;
  SetFocus(parts);
  Tips();
  ASSERT_TRUE(UiPressKey(VK_F3, false, false, false, parts));
  EXPECT_EQ(std::vector<std::string>{"Wybrany element jeszcze nie został wyliczony."}, Tips());
  // Insert on a computed part: it is computed already.
  ASSERT_TRUE(SelectRow(View()->GetLowerContainer(), 1));
  SetFocus(parts);
  // Insert in this list computes the current part, hence the same answer as command 16574 gives on
  // a computed one.
  ASSERT_TRUE(UiPressKey(VK_INSERT, false, false, false, parts));
  EXPECT_EQ(std::vector<std::string>{"Element sprawozdania już został wyliczony."}, Tips());
  // Delete on a part not computed: nothing to delete.
  ASSERT_TRUE(SelectRow(View()->GetLowerContainer(), 2));
  SetFocus(parts);
  ASSERT_TRUE(UiPressKey(VK_DELETE, false, false, false, parts));
  EXPECT_EQ(std::vector<std::string>{"Wybrany element jeszcze nie został wyliczony."}, Tips());
  // Enter edits: the computed part's element window.
  ASSERT_TRUE(SelectRow(View()->GetLowerContainer(), 1));
  SetFocus(parts);
  driver_.OnDialog(ESF_DLG_ELEMENT).Cancel();
  ASSERT_TRUE(UiPressKey(VK_RETURN, false, false, false, parts));
  ASSERT_EQ(1u, driver_.dialogs.size()) << ::testing::PrintToString(driver_.errors);
  EXPECT_EQ(ESF_DLG_ELEMENT, driver_.dialogs[0].templateId);
  // In the header list the same keys are the list's own: Insert defines a statement, Enter edits it.
  const HWND headers = View()->GetUpperContainer().GetGrid()->m_hWnd;
  // Dialog 7000 is the statement's own window. Seeing it and not the element's shows that the
  // element commands do not take over these keys here.
  for (UINT key : {UINT(VK_INSERT), UINT(VK_RETURN)}) {
    driver_.dialogs.clear();
    SetFocus(headers);
    driver_.OnDialog(7000).Cancel();
    ASSERT_TRUE(UiPressKey(key, false, false, false, headers)) << key;
    ASSERT_EQ(1u, driver_.dialogs.size()) << key << ::testing::PrintToString(driver_.errors);
    EXPECT_EQ(7000u, driver_.dialogs[0].templateId) << key;
  }
  // Both windows were cancelled, so the defining one added no statement to the one inserted at the
  // start.
  EXPECT_EQ(1, Value(L"SELECT COUNT(*) FROM es_SprawozdanieFinNaglowek WHERE sfn_Id > ?", 0));
}

TEST_F(ListFixture, ElementsAreApprovedAndWithdrawnThroughTheList) {
  ASSERT_NE(nullptr, Open());
  ImportExample();
  ASSERT_TRUE(SelectRow(View()->GetLowerContainer(), 1));
  const LONG element = LONG(View()->GetLowerContainer().GetGrid()->GetID());
  // Used twice, once for each direction; CASE reduces the flag to 0 or 1 for an exact comparison.
  const std::wstring approved =
      L"SELECT CASE WHEN sfe_Zatwierdzony THEN 1 ELSE 0 END FROM es_SprawozdanieFinElement "
      L"WHERE sfe_Id = ?";
  Tips();
  Run(16578);
  EXPECT_EQ(std::vector<std::string>{"Element został zatwierdzony."}, Tips())
      << ::testing::PrintToString(driver_.errors);
  EXPECT_EQ(1, Value(approved, element));
  // The list shows the change: the part is approved, so approving it again is not offered.
  ASSERT_TRUE(SelectRow(View()->GetLowerContainer(), 1));
  EXPECT_EQ(0, State(16578));
  // The test does not refresh the grids after approving, so both states also prove that the
  // command updated the list itself.
  EXPECT_EQ(1, State(16579));
  // Allowed because the statement is not approved; with an approved one the same command would be
  // refused.
  Run(16579);
  EXPECT_EQ(std::vector<std::string>{"Zatwierdzenie elementu zostało wycofane."}, Tips());
  EXPECT_EQ(0, Value(approved, element));
}

// The statement list offers no automation object, so an SQL extension cannot take values from its
// grids: a grid reference is refused and nothing runs.
TEST_F(ListFixture, AnSqlExtensionFindsNoGridOfTheStatementList) {
  const LONG id = InsertHeader(L"Sprawozdanie");
  ASSERT_NE(nullptr, Open());
  ASSERT_TRUE(SelectRow(View()->GetUpperContainer(), 1));
  // The doubled quotes are SQL escaping, so the stored command sets the name to 'x'. Its
  // {1.sfn_Id} asks for a column of grid 1, which has to be resolved before the command can run.
  Exec(
      L"INSERT INTO roz_RozszerzenieSql (rozs_Polecenie, rozs_Multiwybor, rozs_Odswiezanie) VALUES "
      L"('UPDATE es_SprawozdanieFinNaglowek SET sfn_Nazwa = ''x'' WHERE sfn_Id = {1.sfn_Id}', 0, 0)");
  CComQIPtr<IErpService> service(list_);
  ASSERT_TRUE(service);
  // Cleared at the source, since the checks below index driver_.tips directly and do not go
  // through Tips().
  driver_.tips.clear();
  // S_FALSE is a success code in COM, so a check with FAILED would not notice this refusal; the
  // exact value is compared.
  EXPECT_EQ(S_FALSE, service->RunSqlExtension(LONG(Value(L"SELECT MAX(rozs_Id) FROM roz_RozszerzenieSql", 0))));
  ASSERT_EQ(1u, driver_.tips.size());
  EXPECT_EQ("Nie znaleziono grida o podanym identyfikatorze.", driver_.tips[0].title);
  EXPECT_TRUE(driver_.dialogs.empty());
  // Were the reference resolved to the selected row, this statement would now be called x.
  EXPECT_EQ(0, Value(L"SELECT COUNT(*) FROM es_SprawozdanieFinNaglowek WHERE sfn_Nazwa = 'x' AND sfn_Id = ?", id));
}

}  // namespace
