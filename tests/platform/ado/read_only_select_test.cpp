// Outside SQL that may only read: exactly one read-only SELECT passes, nothing of it runs.
#include "platform/ado/ado_bound.h"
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

// A person's bound on bytes with a time no load reaches: a result that takes a second to pass the bytes
// on a quiet machine is stopped for its bytes however long a busy one takes.
constexpr AdoQueryLimits kPersonsBytes{600000, kAdoPersonQueryLimits.bytes};

// A query that never ends, or one value or result past what memory holds, is stopped at a bound: those of
// the connection when it has its own, a person's query's otherwise, which it has only while the query runs.
// The reason is said in words, whichever bound and whoever set it; the connection then runs what its own
// work asks, unbounded, values longer than the bytes it had among them. Rows alone are no bound: a result of
// an office's size loads whole.
TEST_F(ReadOnlySelect, AQueryWithoutEndIsStoppedAndSaysWhy) {
  constexpr const wchar_t* kEndless = L"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) ";
  struct Case {
    std::wstring sql;
    AdoQueryLimits own;
    const char* why;
  };
  const Case cases[] = {
      {L"SELECT randomblob(1000000000), 1", {}, "zwróciło więcej niż 64 MB danych"},
      {L"SELECT randomblob(1000000000), 1", kPersonsBytes, "zwróciło więcej niż 64 MB danych"},
      {std::wstring(kEndless) + L"SELECT x, x FROM c", kPersonsBytes, "zwróciło więcej niż 64 MB danych"},
      {std::wstring(kEndless) + L"SELECT x, randomblob(1000) FROM c", kPersonsBytes,
       "zwróciło więcej niż 64 MB danych"},
      {std::wstring(kEndless) + L"SELECT x, randomblob(1000) FROM c", {0, 1u << 20}, "zwróciło więcej niż 1 MB danych"},
      {std::wstring(kEndless) + L"SELECT count(*) FROM c", {200, 0}, "trwało dłużej niż 200 ms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.sql));
    ASSERT_EQ(S_OK, AdoSetQueryLimits(conn_, c.own));
    try {
      (void)AdoReadOnlyQuery(conn_, c.sql);
      ADD_FAILURE() << "not stopped";
    } catch (const _com_error& e) {
      EXPECT_EQ(DB_E_ABORTLIMITREACHED, e.Error());
      EXPECT_EQ("Zapytanie zostało przerwane, ponieważ " + std::string(c.why) + ".",
                _com_util::ToUtf8(static_cast<const wchar_t*>(e.Description())));
    }
    ASSERT_EQ(S_OK, AdoSetQueryLimits(conn_, {}));
  }
  Exec(L"CREATE TABLE t (a INT)");
  Exec(std::wstring(L"INSERT INTO t ") + kEndless + L"SELECT x FROM c LIMIT 100001");
  EXPECT_EQ(Column(Query(L"SELECT length(zeroblob(70000000)) AS a"), L"a"), std::vector<LONG>{70000000});
  EXPECT_EQ(Column(Query(L"SELECT count(*) AS a FROM t"), L"a"), std::vector<LONG>{100001});
  Exec(std::wstring(L"INSERT INTO t ") + kEndless + L"SELECT x FROM c LIMIT 50000");
  ASSERT_EQ(S_OK, AdoSetQueryLimits(conn_, kPersonsBytes));
  EXPECT_EQ(150001, AdoReadOnlyQuery(conn_, L"SELECT a, 'konto ' || a FROM t")->GetRecordCount());
}

// The rows handed on one by one as they are read are the recordset's, value for value and of its types; the
// refusals and the bounds are the recordset's too, a stop at a bound coming after the rows before it.
TEST_F(ReadOnlySelect, RowsHandedOnAsReadAreTheRecordsets) {
  Exec(L"CREATE TABLE t (id INT, name NVARCHAR(20), made DATETIME, amount MONEY, ratio FLOAT)");
  Exec(
      L"INSERT INTO t VALUES (1, 'Łódź', '2021-03-04 05:06:07', 12.5, 0.25), (2, NULL, 'jutro', NULL, NULL), "
      L"(3000000000, 'konto', NULL, 7, 1e300)");
  const std::wstring sql = L"SELECT id, name, made, amount, ratio, id * 2, 'x' || name FROM t ORDER BY id";
  std::vector<std::vector<_variant_t>> handed;
  AdoReadOnlyRows(conn_, sql,
                  [&](const VARIANT* values, size_t count) { handed.emplace_back(values, values + count); });
  std::vector<std::vector<_variant_t>> read;
  for (_RecordsetPtr rs = AdoReadOnlyQuery(conn_, sql); !rs->GetadoEOF(); rs->MoveNext()) {
    read.emplace_back();
    for (LONG c = 0; c < rs->GetFields()->GetCount(); ++c) read.back().push_back(rs->GetCollect(_variant_t(c)));
  }
  ASSERT_EQ(handed.size(), 3u);
  ASSERT_EQ(handed.size(), read.size());
  for (size_t r = 0; r < read.size(); ++r)
    for (size_t c = 0; c < read[r].size(); ++c) {
      EXPECT_EQ(handed[r][c].vt, read[r][c].vt) << r << ", " << c;
      EXPECT_TRUE(handed[r][c] == read[r][c]) << r << ", " << c;
    }

  size_t rows = 0;
  const auto count = [&rows](const VARIANT*, size_t) { ++rows; };
  for (const wchar_t* refused : {L"DELETE FROM t", L"SELECT id FROM t; SELECT id FROM t"}) {
    try {
      AdoReadOnlyRows(conn_, refused, count);
      ADD_FAILURE() << Utf8(refused);
    } catch (const _com_error& e) {
      EXPECT_EQ(E_ACCESSDENIED, e.Error()) << Utf8(refused);
    }
  }
  EXPECT_EQ(rows, 0u);
  EXPECT_EQ(Column(Query(L"SELECT count(*) AS a FROM t"), L"a"), std::vector<LONG>{3});
  ASSERT_EQ(S_OK, AdoSetQueryLimits(conn_, kPersonsBytes));
  try {
    AdoReadOnlyRows(conn_, L"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x, x FROM c",
                    count);
    ADD_FAILURE() << "not stopped";
  } catch (const _com_error& e) {
    EXPECT_EQ(DB_E_ABORTLIMITREACHED, e.Error());
    EXPECT_EQ("Zapytanie zostało przerwane, ponieważ zwróciło więcej niż 64 MB danych.",
              _com_util::ToUtf8(static_cast<const wchar_t*>(e.Description())));
  }
  EXPECT_GT(rows, 0u);
}

}  // namespace
