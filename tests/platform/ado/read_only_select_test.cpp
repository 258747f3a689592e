// Outside SQL that may only read: exactly one read-only SELECT passes, nothing of it runs.
#include "tests/platform/ado/fixture.h"

namespace {

class ReadOnlySelect : public AdoTest {};

TEST_F(ReadOnlySelect, OnlyOneReadOnlySelectPasses) {
  Exec(L"CREATE TABLE t (a INT)");
  Exec(L"INSERT INTO t VALUES (1)");
  struct Case {
    const wchar_t* sql;
    bool passes;
  };
  const Case cases[] = {
      {L"SELECT a FROM t", true},
      {L"  -- a comment\n select TOP 1 a FROM t WHERE (1 = 1 AND 0 = 0)", true},
      {L"WITH x AS (SELECT a FROM t) SELECT * FROM x", true},
      {L"SELECT a FROM t;  /* done */ ", true},
      {L"SELECT a FROM t; SELECT a FROM t", false},
      {L"SELECT a FROM t; DELETE FROM t", false},
      {L"DELETE FROM t", false},
      {L"UPDATE t SET a = 2", false},
      {L"INSERT INTO t VALUES (3)", false},
      {L"WITH x AS (SELECT 1) DELETE FROM t", false},
      {L"PRAGMA table_info(t)", false},
      {L"ATTACH DATABASE 'x.db' AS x", false},
      {L"SELECT * FROM missing", false},
  };
  for (const Case& c : cases) EXPECT_EQ(AdoCheckReadOnlySelect(conn_, c.sql) == S_OK, c.passes) << Utf8(c.sql);
  EXPECT_EQ(Column(Query(L"SELECT a FROM t"), L"a"), std::vector<LONG>{1});  // nothing ran
}

}  // namespace
