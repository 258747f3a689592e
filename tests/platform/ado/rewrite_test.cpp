/*
 * Tests the translation of T-SQL statements into SQLite's dialect, first as text and then by
 * running the result. A table of statement pairs goes through AdoRewriteSql alone, with no
 * database behind it. The tests on the AdoTest fixture send T-SQL through connection and command
 * objects instead, so there the rewriting happens on the way to SQLite. The flag test runs one
 * command object three times with changed parameters, and its later checks count on the rows of
 * the earlier runs.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/ado/ado.h"
#include "platform/base/clock.h"
#include "tests/clock_pin.h"
#include "tests/platform/ado/fixture.h"

namespace {

struct RewriteCase {
  const wchar_t* in;
  const char* out;
  // True where the select list starts with '? =', which assigns the column to an output parameter.
  // 'WHERE b = ?' has the marker on the other side and stays false.
  bool outputSelect;
};

// Outputs are compared character for character, so blanks count: the INSERT that ends in a blank
// expects LIMIT 1 in front of that blank. '+' turns into '||' when an operand is seen to be text,
// such as a literal or a CASE with a text branch. The CASE that gives 1 or 0 keeps its '+',
// although its condition compares with 'x'.
const RewriteCase kCases[] = {
    // Output selects: the marker and '=' go, the first marker becomes the output.
    {L"SELECT ?=sfw_Status FROM es_WysylkaElektroniczna WHERE sfw_IdNaglowka=5",
     "SELECT sfw_Status FROM es_WysylkaElektroniczna WHERE sfw_IdNaglowka=5", true},
    {L"select ? = flw_IdFlagi from fl_Wartosc where flw_IdGrupyFlag = 3 and flw_IdObiektu = 4",
     "select flw_IdFlagi from fl_Wartosc where flw_IdGrupyFlag = 3 and flw_IdObiektu = 4", true},
    {L"SELECT ?=sf_Nazwa FROM sf_Sprawozdanie WHERE sf_Id=?", "SELECT sf_Nazwa FROM sf_Sprawozdanie WHERE sf_Id=?",
     true},
    {L"SELECT a FROM t WHERE b = ?", "SELECT a FROM t WHERE b = ?", false},
    {L"SELECT ?\n-- the output\n= a FROM t", "SELECT a FROM t", true},
    // TOP n becomes LIMIT n at the end of its own SELECT.
    {L"SELECT TOP 1 * FROM pel_Szpieg WHERE pels_TypObiektu = 1",
     "SELECT * FROM pel_Szpieg WHERE pels_TypObiektu = 1 LIMIT 1", false},
    {L"select top (5) a from t order by a desc", "select a from t order by a desc LIMIT 5", false},
    {L"INSERT INTO x (a) SELECT TOP 1 flg_IdGrupy FROM fl__Flagi WHERE flg_IdGrupy = ? ORDER BY flg_Id DESC ",
     "INSERT INTO x (a) SELECT flg_IdGrupy FROM fl__Flagi WHERE flg_IdGrupy = ? ORDER BY flg_Id DESC LIMIT 1 ", false},
    {L"SELECT (SELECT TOP 1 b FROM t ORDER BY b) AS x FROM u",
     "SELECT (SELECT b FROM t ORDER BY b LIMIT 1) AS x FROM u", false},
    {L"SELECT TOP 2 a FROM t; SELECT b FROM u", "SELECT a FROM t LIMIT 2; SELECT b FROM u", false},
    // Functions.
    {L"UPDATE t SET d = GETDATE()", "UPDATE t SET d = esf_getdate()", false},
    {L"SELECT ISNULL(a, 0) FROM t", "SELECT IFNULL(a, 0) FROM t", false},
    {L"select isnull(a, 0) from t", "select IFNULL(a, 0) from t", false},
    {L"SELECT SUBSTRING(a, 1, 10) FROM t", "SELECT substr(a, 1, 10) FROM t", false},
    {L"SELECT LEN(a + 'x') FROM t", "SELECT length(rtrim(a || 'x')) FROM t", false},
    {L"SELECT ss_data FROM pd_Sesja WHERE ss_spid = @@SPID", "SELECT ss_data FROM pd_Sesja WHERE ss_spid = 7", false},
    // '+' on text.
    {L"SUBSTRING((CASE WHEN flg_Domyslna = 1 THEN flg_DomyslnyKomentarz ELSE '' END) + ?, 1, 1000)",
     "substr((CASE WHEN flg_Domyslna = 1 THEN flg_DomyslnyKomentarz ELSE '' END) || ?, 1, 1000)", false},
    {L"SELECT 'a' + b + 'c' FROM t", "SELECT 'a' || b || 'c' FROM t", false},
    {L"SELECT a + 1, (CASE WHEN a = 'x' THEN 1 ELSE 0 END) + 2 FROM t",
     "SELECT a + 1, (CASE WHEN a = 'x' THEN 1 ELSE 0 END) + 2 FROM t", false},
    // Literals, quoted names and comments are left alone.
    {L"SELECT [TOP], \"GETDATE\" FROM t WHERE c = 'SELECT TOP 1 GETDATE() @@SPID' -- TOP 1\n",
     "SELECT [TOP], \"GETDATE\" FROM t WHERE c = 'SELECT TOP 1 GETDATE() @@SPID' -- TOP 1\n", false},
    {L"SELECT 'it''s + ok' FROM t", "SELECT 'it''s + ok' FROM t", false},
    {L"SELECT 'zażółć' AS \"gęś\"", "SELECT 'za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87' AS \"g\xC4\x99\xC5\x9B\"", false},
};

TEST(AdoRewrite, TSqlFormsBecomeSqlite) {
  for (const RewriteCase& c : kCases) {
    // The 7 stands in for a connection's number: @@SPID outside quotes must come out as 7, while
    // the one inside a literal stays as typed.
    const AdoRewrittenSql r = AdoRewriteSql(c.in, 7);
    EXPECT_EQ(r.sql, c.out) << "input: " << Utf8(c.in);
    EXPECT_EQ(r.outputSelect, c.outputSelect) << "input: " << Utf8(c.in);
  }
}

// Googletest does not let TEST and TEST_F share a suite name, so the tests that need the fixture
// get a class of their own.
class AdoRewriteRun : public AdoTest {};

// The flag statement runs as written: the higher of the default and the explicit flag, the comment
// joined and cut, the time from the process clock.
TEST_F(AdoRewriteRun, FlagInsertRunsOnSqlite) {
  // Group 10 has the default flag 1 and the plain flag 2, group 11 has a plain flag only, and
  // group 12, asked for at the end, has no row at all.
  Exec(
      L"CREATE TABLE fl__Flagi (flg_Id INT PRIMARY KEY, flg_IdGrupy INT, flg_Domyslna BIT, "
      L"flg_DomyslnyKomentarz NVARCHAR(1000));"
      L"CREATE TABLE fl_Wartosc (flw_IdGrupyFlag INT, flw_TypObiektu INT, flw_IdObiektu INT, flw_IdFlagi INT, "
      L"flw_Komentarz NVARCHAR(1000), flw_IdUzytkownika INT, flw_CzasOstatniejZmiany DATETIME);"
      L"INSERT INTO fl__Flagi VALUES (1, 10, 1, 'default: '), (2, 10, 0, NULL), (3, 11, 0, NULL)");
  DATE pinned;
  ASSERT_TRUE(MakeOleDate(2019, 9, 1, 10, 30, 0, &pinned));
  // Held by pointer so that reset() can end the pin right after the first run; the stored time is
  // checked against pinned, not against the clock.
  auto clock = std::make_unique<ClockPin>(pinned);
  _CommandPtr cmd;
  ASSERT_EQ(cmd.CreateInstance(L"ADODB.Command"), S_OK);
  cmd->PutRefActiveConnection(conn_);
  cmd->PutCommandType(adCmdText);
  // The parameter names do not occur in the text, so the markers are filled in the order of the
  // Append calls: type, object, comment, user, explicit flag, group.
  cmd->PutCommandText(
      L"INSERT INTO fl_Wartosc (flw_IdGrupyFlag, flw_TypObiektu, flw_IdObiektu, flw_IdFlagi, flw_Komentarz, "
      L"flw_IdUzytkownika, flw_CzasOstatniejZmiany)   SELECT TOP 1 flg_IdGrupy, ?, ?, flg_Id, SUBSTRING((CASE WHEN "
      L"flg_Domyslna = 1 THEN flg_DomyslnyKomentarz ELSE '' END) + ?, 1, 1000), ?, GETDATE() FROM fl__Flagi     WHERE "
      L"(flg_Domyslna = 1 OR flg_Id = ?) AND flg_IdGrupy = ?     ORDER BY flg_Id DESC ");
  // 'default: ' has 9 characters, so joined with these 1200 it makes 1209, and SUBSTRING must cut
  // that to 1000.
  const std::wstring longComment(1200, L'x');
  ParametersPtr params = cmd->GetParameters();
  params->Append(cmd->CreateParameter(L"IN0", adInteger, adParamInput, 4, 5));
  params->Append(cmd->CreateParameter(L"IN1", adInteger, adParamInput, 4, 77));
  params->Append(cmd->CreateParameter(L"IN2", adVarChar, adParamInput, LONG(longComment.size()), longComment));
  params->Append(cmd->CreateParameter(L"IN3", adInteger, adParamInput, 4, 3));
  // With a null here 'flg_Id = ?' is true for no row, which leaves the default flag 1 as the only
  // match in group 10.
  params->Append(cmd->CreateParameter(L"IN4", adInteger, adParamInput, 4, AdoNull()));
  params->Append(cmd->CreateParameter(L"IN5", adInteger, adParamInput, 4, 10));
  _variant_t affected;
  cmd->Execute(&affected, nullptr, adCmdText | adExecuteNoRecords);
  clock.reset();
  EXPECT_EQ(Int(affected), 1);

  _RecordsetPtr rs = Query(L"SELECT * FROM fl_Wartosc");
  ASSERT_EQ(rs->GetRecordCount(), 1);
  EXPECT_EQ(Int(rs, L"flw_IdFlagi"), 1);
  const std::wstring comment = Text(rs, L"flw_Komentarz");
  EXPECT_EQ(comment.size(), 1000u);
  EXPECT_EQ(comment.substr(0, 10), L"default: x");
  // The value was written by GETDATE() in the statement, so its equality with pinned shows that
  // the SQL function reads the pinned clock.
  _variant_t when = rs->GetCollect(L"flw_CzasOstatniejZmiany");
  ASSERT_EQ(when.vt, VT_DATE);
  EXPECT_DOUBLE_EQ(when.date, pinned);

  // An explicit flag above the default one wins; a group with neither inserts nothing.
  params->GetItem(L"IN4")->PutValue(2);
  // Flags 1 and 2 now both match; descending order with the limit of one row takes 2.
  cmd->Execute(&affected, nullptr, adExecuteNoRecords);
  // The flag parameter is still 2, but no row has group 12, so the SELECT is empty and the count
  // must be set to 0.
  params->GetItem(L"IN5")->PutValue(12);
  cmd->Execute(&affected, nullptr, adExecuteNoRecords);
  EXPECT_EQ(Int(affected), 0);
  // Sorted by flag, so the row of the second run comes last for MoveLast below. Exactly two rows
  // also show that the third run added none.
  rs = Query(L"SELECT flw_IdFlagi, flw_Komentarz FROM fl_Wartosc ORDER BY flw_IdFlagi");
  EXPECT_EQ(Column(rs, L"flw_IdFlagi"), (std::vector<LONG>{1, 2}));
  rs->MoveLast();
  // Flag 2 is not a default one, so its CASE gives '' and the comment is 1000 characters of the
  // parameter alone.
  EXPECT_EQ(Text(rs, L"flw_Komentarz"), longComment.substr(0, 1000));
}

TEST_F(AdoRewriteRun, SpidIsTheConnectionsNumber) {
  _ConnectionPtr other = Connect();
  LONG a = 0, b = 0;
  ASSERT_EQ(conn_->get_Spid(&a), S_OK);
  ASSERT_EQ(other->get_Spid(&b), S_OK);
  EXPECT_NE(a, b);
  // Run on the second connection: a rewrite that used the fixture connection's number would give
  // a, which was just shown to differ from b.
  _RecordsetPtr rs = Query(L"SELECT @@SPID AS s", adLockReadOnly, other);
  EXPECT_EQ(Int(rs, L"s"), b);
}

}  // namespace
