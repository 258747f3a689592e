// Operations by name (commands of the service by "#id" or by the name in its command table, extension
// operations, operations handed to the host frame) and SQL extensions run on the selected rows of the
// view's grids, whose values reach the statement only as literals.
#include <cmath>

#include "framework/objects/pel_message.h"
#include "morfalon/filter_dlg.h"
#include "platform/base/clock.h"
#include "tests/framework/services/service_fixture.h"

namespace {

using esf_test::ServiceFixture;
using esf_test::TestService;

// Tests how a name or a stored statement turns into something the service runs. Literal formatting
// is checked alone first, since the SQL extensions later depend on it. The operation tests then
// send names through ExecuteOperation and read what arrived from the lists the test service keeps.
// The extension tests store a statement in the database, run it against prepared grid rows with a
// scripted parameter window, and compare both the text that window showed and the rows changed in
// the table.
TEST(FormatSqlLiteral, NumbersStayNumbersAndEverythingElseIsQuoted) {
  _variant_t cy;
  cy.vt = VT_CY;
  // A currency value is an integer scaled by 10,000, so -123456 has to come out with all four
  // decimals and the sign.
  cy.cyVal.int64 = -123456;  // -12.3456
  _variant_t day;
  day.vt = VT_DATE;
  day.date = EsfDate(2019, 9, 1);
  const struct {
    _variant_t value;
    bool formed;
    const char* literal;
  } cases[] = {
      {_variant_t(LONG(7)), true, "7"},
      {_variant_t(-1.5), true, "-1.5"},
      {cy, true, "-12.3456"},
      {_variant_t(true), true, "1"},
      {_variant_t(L"O'Brien'); DROP TABLE t; --"), true, "'O''Brien''); DROP TABLE t; --'"},
      {day, true, "'2019-09-01 00:00:00'"},
      {_variant_t(), false, ""},
      {_variant_t(std::nan("")), false, ""},
  };
  for (const auto& c : cases) {
    // Starts empty for each case, so the two values that form no literal, the empty variant and
    // NaN, also prove that nothing was written.
    std::string text;
    EXPECT_EQ(c.formed, FormatSqlLiteral(c.value, &text)) << c.literal;
    EXPECT_EQ(c.literal, text);
  }
  _variant_t null;
  null.vt = VT_NULL;
  // Text already in the output shows that a refused value leaves it alone instead of clearing it.
  std::string text = "kept";
  EXPECT_FALSE(FormatSqlLiteral(null, &text));
  EXPECT_EQ("kept", text);
}

class ServiceOperations : public ServiceFixture {
 protected:
  // Module 1's service with its view, whose function count has been asked for once, the common
  // start of the tests below.
  TestService* Service() {
    TestService* service = MakeService(1);
    LONG count = 0;
    EXPECT_EQ(S_OK, service->GetFunctionCount(&count));
    return service;
  }
};

// Covers both spellings of a command, "#id" and table name, and the ways a name can fail. Each
// case compares the returned code and the command the view received.
TEST_F(ServiceOperations, CommandsByIdOrByNameReachTheView) {
  TestService* service = Service();
  SelectUpperRow(service, 1);  // the list commands need a current row
  const struct {
    LONG type;
    const wchar_t* name;
    HRESULT result;
    LONG command;  // 0: none sent
  } cases[] = {
      {1, L"#13312", S_OK, 13312},           {1, L"popraw obiekt", S_OK, 13328},  // names compare upper-cased
      {1, L"Nieznane polecenie", E_FAIL, 0}, {1, nullptr, E_INVALIDARG, 0},      {1, L"", E_FAIL, 0},
      {5, L"#13312", E_NOTIMPL, 0},  // handed to the host frame, which runs none
  };
  for (const auto& c : cases) {
    // Cleared for each case, so the list holds the command of this case alone, or nothing.
    service->commands.clear();
    CComBSTR name(c.name);
    // A null name and an empty one are told apart: null is a bad argument, E_INVALIDARG, while an
    // empty text is a name that is not found, E_FAIL. So null has to be passed on as null.
    EXPECT_EQ(c.result, service->ExecuteOperation(c.type, 0, c.name ? name.m_str : nullptr, nullptr))
        << (c.name ? _com_util::ToUtf8(c.name) : "null");
    EXPECT_EQ(c.command ? std::vector<LONG>{c.command} : std::vector<LONG>{}, service->commands);
  }
  // Context items and shortcuts run the operation they stand for.
  service->commands.clear();
  // These ids stand for operations. What reaches the view is the operation's own command: 18432
  // arrives as 13328 and 18438 as 13360, while the unknown 18500 sends nothing.
  EXPECT_EQ(S_OK, service->ExecuteCommand(18432));  // the default context item, Popraw
  EXPECT_EQ(S_OK, service->ExecuteCommand(18438));  // Ctrl+P
  EXPECT_EQ(S_FALSE, service->ExecuteCommand(18500));
  EXPECT_EQ((std::vector<LONG>{13328, 13360}), service->commands);
  // ResolveCommand rewrites the id in place and runs nothing: 18437 becomes 13344, and an id it
  // does not know is left as it was.
  LONG id = 18437;
  EXPECT_TRUE(service->ResolveCommand(&id));
  EXPECT_EQ(13344, id);
  id = 18999;
  EXPECT_FALSE(service->ResolveCommand(&id));
  EXPECT_EQ(18999, id);

  // Without a host frame, operations of the host's types cannot run.
  service->hostWindowObject = static_cast<IVktInstance*>(host_.get());
  CComBSTR any(L"x");
  EXPECT_EQ(E_FAIL, service->ExecuteOperation(5, 0, any, nullptr));
}

// Kept as the base service has it: without a view a command operation does nothing and answers S_OK.
TEST_F(ServiceOperations, ACommandWithoutAViewAnswersSuccess) {
  TestService* service = Service();
  EXPECT_EQ(S_OK, service->Destroy());
  CComBSTR name(L"#13312");
  EXPECT_EQ(S_OK, service->ExecuteOperation(1, 0, name, nullptr));
  EXPECT_TRUE(service->commands.empty());
}

// An extension operation gets its number through the second argument, here 12. A failure code is
// returned and also shown to the user once.
TEST_F(ServiceOperations, AFailingExtensionOperationIsReportedWithTheFrameworksMessage) {
  TestService* service = Service();
  CComBSTR name(L"12");
  EXPECT_EQ(VKT_E_OPERATIONBLOCKED, service->ExecuteOperation(11, 12, name, nullptr));
  EXPECT_EQ(std::vector<LONG>{12}, service->extensions);
  ASSERT_EQ(1u, driver_.tips.size());
  EXPECT_NE(std::string::npos, driver_.tips[0].text.find("Operacja jest niedostępna."));
  // S_FALSE from the extension is not an error: the caller sees S_OK and no second tip appears.
  service->extensionResult = S_FALSE;
  EXPECT_EQ(S_OK, service->ExecuteOperation(11, 12, name, nullptr));
  EXPECT_EQ(1u, driver_.tips.size());
}

TEST_F(ServiceOperations, TheEnabledStateComesFromTheViewsUpdateHandlers) {
  TestService* service = Service();
  // Pairs of command and state: 0 disables, 1 enables, -1 stands for a handler that runs without
  // setting a state.
  service->updateHandlers = {{13312, -1}, {13328, 0}, {13344, 1}};
  const struct {
    const wchar_t* name;
    HRESULT result;
    LONG enabled;
  } cases[] = {
      {L"#13312", S_FALSE, 1},                                               // the handler does not call Enable
      {L"#13328", S_OK, 0},      {L"#13344", S_OK, 1}, {L"#1", S_FALSE, 1},  // nobody handles it
      {L"Nieznane", E_FAIL, -7},
  };
  for (const auto& c : cases) {
    CComBSTR name(c.name);
    // The odd start value shows who writes the result. An unknown name leaves -7 in place, while a
    // command with no handler, or with one that sets no state, is given 1 together with S_FALSE.
    LONG enabled = -7;
    EXPECT_EQ(c.result, service->UpdateOperationUIEx(1, 0, name, &enabled)) << _com_util::ToUtf8(c.name);
    EXPECT_EQ(c.enabled, enabled) << _com_util::ToUtf8(c.name);
  }
  CComBSTR name(L"#13312");
  // The output pointer is required even for a command that exists.
  EXPECT_EQ(E_INVALIDARG, service->UpdateOperationUI(1, 0, name, nullptr));
}

// ---- SQL extensions ---------------------------------------------------------------------------------------

class SqlExtensions : public ServiceOperations {
 protected:
  // Sets up a real table for the statements to change and, apart from it, the grid rows that
  // supply the values. The second grid row carries a text with a quote and a comment, the third an
  // empty name.
  void SetUp() override {
    ServiceOperations::SetUp();
    Exec(L"CREATE TABLE t_Lista (id INT, nazwa NVARCHAR(100), znak INT DEFAULT 0, uwagi NVARCHAR(200))");
    Exec(L"INSERT INTO t_Lista (id, nazwa) VALUES (7, 'a'), (8, 'b'), (9, 'c')");
    service = Service();
    esf_test::TestGrid& grid = service->grids[1];
    grid.rows = {{{L"id", _variant_t(LONG(7))}, {L"nazwa", _variant_t(L"a")}},
                 {{L"id", _variant_t(LONG(8))}, {L"nazwa", _variant_t(L"O'Brien'); DROP TABLE t_Lista; --")}},
                 {{L"id", _variant_t(LONG(9))}, {L"nazwa", _variant_t()}}};
    // Rows count from 1. The current row is therefore id 8, used by single-row extensions, and the
    // selected rows are ids 7 and 9, used by multi-row ones.
    grid.current = 2;
    grid.selected = {1, 3};
    // Grid 2 gets rows but no current one, which is what the test of the missing row needs.
    service->grids[2].rows = grid.rows;
  }
  LONG AddExtension(const std::wstring& sql, bool multi, const wchar_t* message = nullptr, bool refresh = false) {
    Exec(
        L"INSERT INTO roz_RozszerzenieSql (rozs_Polecenie, rozs_Multiwybor, rozs_Komunikat, rozs_Odswiezanie, "
        L"rozs_TytulOknaParametrow) VALUES ('" +
        sql + L"', " + (multi ? L"1" : L"0") + L", " + (message ? L"'" + std::wstring(message) + L"'" : L"NULL") +
        L", " + (refresh ? L"1" : L"0") + L", 'Parametry rozszerzenia')");
    // The newest row has the highest id, so this is the extension just inserted.
    return LONG(Scalar(L"SELECT MAX(rozs_Id) FROM roz_RozszerzenieSql"));
  }
  // Confirms the next parameter window and keeps the statement it showed.
  void ConfirmParameters(bool ok = true) {
    // The callback runs while the window is open, before the scripted button closes it, so the
    // statement is read as the user would see it. One call scripts one window.
    auto& script = driver_.OnDialog(CFilterDlg::IDD).Do([this](HWND dialog) {
      char text[1024] = {};
      GetDlgItemText(dialog, CFilterDlg::IDC_SQL, text, sizeof text);
      shown.push_back(text);
    });
    if (ok)
      script.Ok();
    else
      script.Cancel();
  }
  // Counts the rows the test statements have flagged, which tells whether a statement ran and how
  // far it reached.
  LONG Marked() { return LONG(Scalar(L"SELECT COUNT(*) FROM t_Lista WHERE znak = 1")); }

  TestService* service = nullptr;
  std::vector<std::string> shown;
};

// A multi-row extension takes the selected rows and not the current one: ids 7 and 9 are joined as
// "7, 9", two rows are flagged and row 8 stays at 0.
TEST_F(SqlExtensions, SelectedRowsGoIntoTheStatementAsLiteralsJoinedByCommas) {
  const LONG id = AddExtension(L"UPDATE t_Lista SET znak = 1 WHERE id IN ({1.id})", true);
  ConfirmParameters();
  ASSERT_EQ(S_OK, service->RunSqlExtension(id));
  ASSERT_EQ(1u, shown.size());
  EXPECT_EQ("UPDATE t_Lista SET znak = 1 WHERE id IN (7, 9)", shown[0]);
  EXPECT_EQ(2, Marked());
  EXPECT_EQ(0, LONG(Scalar(L"SELECT znak FROM t_Lista WHERE id = 8")));
}

// A text holding a quote and a comment stays data; the second placeholder is put in although the first
// value was shorter than its placeholder.
TEST_F(SqlExtensions, AValueHoldingAQuoteAndACommentStaysData) {
  // Spaces inside the braces are allowed. As a single-row extension, it takes both values from the
  // current row, id 8.
  const LONG id = AddExtension(L"UPDATE t_Lista SET uwagi = { 1.nazwa } WHERE id = {1.id}", false);
  ConfirmParameters();
  ASSERT_EQ(S_OK, service->RunSqlExtension(id));
  // The stored text equals the grid's text with its single quote, so the doubling existed only in
  // the statement. The table still has its three rows, and no row but 8 was written.
  EXPECT_EQ(L"O'Brien'); DROP TABLE t_Lista; --",
            std::wstring(_bstr_t(Scalar(L"SELECT uwagi FROM t_Lista WHERE id = 8"))));
  EXPECT_EQ(3, Count(L"t_Lista"));
  EXPECT_EQ(0, LONG(Scalar(L"SELECT COUNT(*) FROM t_Lista WHERE uwagi IS NOT NULL AND id <> 8")));
}

// Placeholders are replaced in one pass over the extension's own text: a value put in is one literal and is
// never scanned again, whatever it spells.
TEST_F(SqlExtensions, AValueIsNeverScannedAgain) {
  // A fourth table row whose name spells a placeholder. It is the one row that the first and the
  // last case should flag, and it makes the row count 4 at the end of each case.
  Exec(L"INSERT INTO t_Lista (id, nazwa, uwagi) VALUES (10, '{1.uwagi}', ' OR 1=1 OR ')");
  struct Row {
    const wchar_t* nazwa;
    const wchar_t* uwagi;
  };
  // Each case pairs grid values with the exact statement expected in the window and the number of
  // rows it may flag. If a value were read as SQL or as a placeholder, the shown text would
  // differ.
  const struct {
    const char* what;
    Row rows[3];  // the current row is the second; the first and the third are selected
    bool multi;
    const wchar_t* sql;
    const char* shown;
    LONG marked;
  } cases[] = {
      {"a value spelling the other placeholder, whose value would end the literal",
       {{L"a", L""}, {L"{1.uwagi}", L" OR 1=1 OR "}, {L"c", L""}},
       false,
       L"UPDATE t_Lista SET znak = 1 WHERE nazwa = {1.nazwa} OR nazwa = {1.nazwa}",
       "UPDATE t_Lista SET znak = 1 WHERE nazwa = '{1.uwagi}' OR nazwa = '{1.uwagi}'",
       1},
      {"a value spelling its own placeholder",
       {{L"a", L""}, {L"{1.nazwa}", L"x"}, {L"c", L""}},
       false,
       L"UPDATE t_Lista SET znak = 1 WHERE nazwa = {1.nazwa} AND uwagi = {1.uwagi}",
       "UPDATE t_Lista SET znak = 1 WHERE nazwa = '{1.nazwa}' AND uwagi = 'x'",
       0},
      {"a value with quotes",
       {{L"a", L""}, {L"x' OR '1'='1", L""}, {L"c", L""}},
       false,
       L"UPDATE t_Lista SET znak = 1 WHERE nazwa = {1.nazwa}",
       "UPDATE t_Lista SET znak = 1 WHERE nazwa = 'x'' OR ''1''=''1'",
       0},
      {"a value spelling a placeholder the parameter window keeps",
       {{L"a", L""}, {L"{Nazwa}", L""}, {L"c", L""}},
       false,
       L"UPDATE t_Lista SET znak = 1 WHERE nazwa = {1.nazwa} -- {Nazwa}",
       "UPDATE t_Lista SET znak = 1 WHERE nazwa = '{Nazwa}' -- {Nazwa}",
       0},
      {"selected values spelling a placeholder",
       {{L"{1.uwagi}", L" OR 1=1 OR "}, {L"b", L""}, {L"a') OR ('1'='1", L""}},
       true,
       L"UPDATE t_Lista SET znak = 1 WHERE nazwa IN ({1.nazwa}) OR nazwa IN ({1.nazwa})",
       "UPDATE t_Lista SET znak = 1 WHERE nazwa IN ('{1.uwagi}', 'a'') OR (''1''=''1') OR nazwa IN ('{1.uwagi}', "
       "'a'') OR (''1''=''1')",
       1},
  };
  for (const auto& c : cases) {
    esf_test::TestGrid& grid = service->grids[1];
    // Only the grid changes here; the table keeps its own names, so a case flags a row only where
    // the literal equals a stored name.
    for (size_t i = 0; i < 3; ++i) {
      grid.rows[i][L"nazwa"] = _variant_t(c.rows[i].nazwa);
      grid.rows[i][L"uwagi"] = _variant_t(c.rows[i].uwagi);
    }
    shown.clear();
    // Flags left by the case before would otherwise be counted in this one.
    Exec(L"UPDATE t_Lista SET znak = 0");
    ConfirmParameters();
    EXPECT_EQ(S_OK, service->RunSqlExtension(AddExtension(c.sql, c.multi))) << c.what;
    ASSERT_EQ(1u, shown.size()) << c.what;
    EXPECT_EQ(c.shown, shown[0]) << c.what;
    EXPECT_EQ(c.marked, Marked()) << c.what;
    EXPECT_EQ(4, Count(L"t_Lista")) << c.what;
  }
}

// A placeholder without a grid number is not the service's to fill: {1.id} becomes 8, while
// {Nazwa} is still there when the window opens.
TEST_F(SqlExtensions, OtherPlaceholdersReachTheParameterWindowAndCancelRunsNothing) {
  const LONG id = AddExtension(L"UPDATE t_Lista SET znak = 1 WHERE id = {1.id} AND nazwa = {Nazwa}", false);
  ConfirmParameters(false);
  EXPECT_EQ(S_FALSE, service->RunSqlExtension(id));
  ASSERT_EQ(1u, shown.size());
  EXPECT_EQ("UPDATE t_Lista SET znak = 1 WHERE id = 8 AND nazwa = {Nazwa}", shown[0]);
  ASSERT_EQ(1u, driver_.dialogs.size());
  // The window's caption comes from the title stored with the extension.
  EXPECT_EQ("Parametry rozszerzenia", driver_.dialogs[0].caption);
  EXPECT_EQ(0, Marked());
}

// Two reasons why a value cannot be fetched: grid 2 exists but has no current row, and grid 5 does
// not exist. Each is told in one error tip and answered with S_FALSE.
TEST_F(SqlExtensions, AMissingRowOrGridIsToldAndNothingRuns) {
  const struct {
    const wchar_t* sql;
    const char* message;
  } cases[] = {
      {L"UPDATE t_Lista SET znak = 1 WHERE id = {2.id}",
       "Nie zaznczono wiersza na liście numer 2. Nie można wykonac polecenia!"},
      {L"UPDATE t_Lista SET znak = 1 WHERE id = {5.id}", "Nie znaleziono grida o podanym identyfikatorze."},
  };
  for (const auto& c : cases) {
    driver_.tips.clear();
    EXPECT_EQ(S_FALSE, service->RunSqlExtension(AddExtension(c.sql, false)));
    ASSERT_EQ(1u, driver_.tips.size());
    EXPECT_EQ(c.message, driver_.tips[0].title);
    EXPECT_EQ(MB_ICONERROR, driver_.tips[0].icon);
  }
  // No window was scripted and none was opened: placeholders are filled first, and a failure there
  // ends the run before the user is asked for anything.
  EXPECT_TRUE(driver_.dialogs.empty());
  EXPECT_EQ(0, Marked());
}

// Compares what follows a confirmed window when the server rejects the statement and when it
// accepts it.
TEST_F(SqlExtensions, TheServersErrorIsShownAndAMessageAndARefreshFollowSuccess) {
  ConfirmParameters();
  // The table does not exist, so the error comes from the server itself. Only the title of the tip
  // is compared, as the server words the rest.
  EXPECT_EQ(S_FALSE, service->RunSqlExtension(AddExtension(L"UPDATE brak_tabeli SET x = 1", false)));
  ASSERT_EQ(1u, driver_.tips.size());
  EXPECT_EQ("Serwer SQL zwrócił błąd:", driver_.tips[0].title);
  EXPECT_FALSE(driver_.tips[0].text.empty());

  driver_.tips.clear();
  ConfirmParameters();
  EXPECT_EQ(S_OK, service->RunSqlExtension(AddExtension(L"UPDATE t_Lista SET znak = 1", false, L"Oznaczono.", true)));
  ASSERT_EQ(1u, driver_.tips.size());
  EXPECT_EQ("Polecenie SQL", driver_.tips[0].title);
  EXPECT_EQ("Oznaczono.", driver_.tips[0].text);
  // Exactly one refresh in the list: the successful run caused it, and the failed run before it
  // caused none.
  EXPECT_EQ(std::vector<tagRefreshType>{rhtRefresh}, service->objectChanges);
  // The statement has no WHERE, so all three rows are flagged.
  EXPECT_EQ(3, Marked());

  // An extension that is not there runs nothing.
  EXPECT_EQ(S_OK, service->RunSqlExtension(999));
}

}  // namespace
