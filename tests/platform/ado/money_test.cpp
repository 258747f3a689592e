// A MONEY column: every amount it takes comes back as written, through a recordset and through a
// parameter; SQL compares and adds what it holds as numbers; an amount it cannot hold is refused, never
// stored as another number; a REAL written by an older program reads as the amount it stands for.
#include <gtest/gtest.h>

#include <string>

#include "tests/platform/ado/fixture.h"

namespace {

CY Money(long long tenThousandths) {
  CY cy;
  cy.int64 = tenThousandths;
  return cy;
}

class AdoMoney : public AdoTest {
 protected:
  void SetUp() override {
    AdoTest::SetUp();
    Exec(L"CREATE TABLE t (id INTEGER PRIMARY KEY, m MONEY NULL)");
  }
  // Writes the amount into row id, by a recordset (odd ids) or by a bound parameter (even ids).
  void Write(long id, long long money) {
    if (id % 2) {
      _RecordsetPtr rs = Query(L"SELECT id, m FROM t WHERE 0 = 1", adLockOptimistic);
      rs->AddNew();
      rs->PutCollect(L"id", _variant_t(id));
      rs->PutCollect(L"m", _variant_t(Money(money)));
      rs->Update();
    } else {
      _CommandPtr command;
      ASSERT_EQ(S_OK, command.CreateInstance(CLSID_AdoCommand));
      command->PutRefActiveConnection(conn_);
      command->PutCommandText(L"INSERT INTO t (id, m) VALUES (?, ?)");
      command->GetParameters()->Append(command->CreateParameter(L"id", adInteger, adParamInput, -1, _variant_t(id)));
      command->GetParameters()->Append(
          command->CreateParameter(L"m", adCurrency, adParamInput, -1, _variant_t(Money(money))));
      command->Execute(nullptr, nullptr, adCmdText | adExecuteNoRecords);
    }
  }
  _variant_t Read(long id) {
    _RecordsetPtr rs = Query(L"SELECT m FROM t WHERE id = " + std::to_wstring(id));
    return rs->GetadoEOF() ? _variant_t() : rs->GetCollect(L"m");
  }
  double Number(const std::wstring& sql) {
    _RecordsetPtr rs = Query(sql);
    _variant_t v = rs->GetCollect(0L);
    v.ChangeType(VT_R8);
    return v.dblVal;
  }
};

// The largest and smallest amount with every count of places, whole amounts to the currency's ends, and the
// amounts a double used to turn into others: each written both ways comes back as it was, and SQL reads it as
// the number it is.
TEST_F(AdoMoney, EveryAmountTakenComesBackAsWritten) {
  const long long kHeld[] = {
      1,                     // 0.0001
      -1,                    // -0.0001
      999999999999999,       // 99999999999.9999: 15 digits, 4 places
      -999999999999999,      //
      9999999999999990,      // 999999999999.999
      99999999999999900,     // 9999999999999.99
      -99999999999999900,    //
      999999999999999000,    // 99999999999999.9
      7824851232006900,      // 782485123200.69
      1000000000000000,      // 100000000000
      9223372036854770000,   // 922337203685477, the largest whole amount
      -9223372036854770000,  //
      0,
  };
  long id = 0;
  for (long long money : kHeld) {
    for (int road = 0; road < 2; ++road) {
      ++id;
      SCOPED_TRACE(std::to_string(money) + (id % 2 ? " by a recordset" : " by a parameter"));
      try {
        Write(id, money);
      } catch (const _com_error& e) {
        FAIL() << Utf8(std::wstring(e.Description()));
      }
      const _variant_t back = Read(id);
      ASSERT_EQ(VT_CY, back.vt);
      EXPECT_EQ(money, back.cyVal.int64);
      const std::wstring row = L" FROM t WHERE id = " + std::to_wstring(id);
      EXPECT_DOUBLE_EQ(double(money) / 10000.0, Number(L"SELECT m" + row));
      EXPECT_EQ(Text(Query(L"SELECT typeof(m) AS k" + row)->GetCollect(L"k")),
                money % 10000 == 0 ? L"integer" : L"real");
    }
  }
  // SQL adds and compares them as numbers.
  EXPECT_EQ(0.0, Number(L"SELECT SUM(m) FROM t WHERE ABS(m) < 1"));
  EXPECT_EQ(-922337203685477.0, Number(L"SELECT MIN(m) FROM t"));
  EXPECT_EQ(
      4, Int(Query(L"SELECT COUNT(*) AS n FROM t WHERE m > 9999999999999 AND m < 100000000000000")->GetCollect(L"n")));
  EXPECT_EQ(L"922337203685477", Text(Query(L"SELECT CAST(MAX(m) AS TEXT) AS k FROM t")->GetCollect(L"k")));
}

// An amount with a fraction past the 15 digits a REAL holds is refused whole, said with the amount, by either
// road: nothing of it is stored, and the row written before it stays.
TEST_F(AdoMoney, AnAmountNoRealHoldsIsRefused) {
  Write(1, 12345);
  const struct {
    long long money;
    const wchar_t* said;
  } kRefused[] = {
      {100000000000000100, L"10000000000000.0100"},          // the 16 digits that came back as …0.0096
      {999999999999999900, L"99999999999999.9900"},          // …9.9872
      {9000000000000000100, L"900000000000000.0100"},        // …0 (the fraction lost)
      {9223372036854775807, L"922337203685477.5807"},        // the currency's largest
      {-9223372036854775807 - 1, L"-922337203685477.5808"},  // and smallest
      {1000000000000001, L"100000000000.0001"},
  };
  long id = 1;
  for (const auto& c : kRefused) {
    for (int road = 0; road < 2; ++road) {
      ++id;
      SCOPED_TRACE(Utf8(c.said));
      try {
        Write(id, c.money);
        ADD_FAILURE() << "stored";
      } catch (const _com_error& e) {
        EXPECT_EQ(DISP_E_OVERFLOW, e.Error());
        EXPECT_NE(std::wstring::npos, std::wstring(e.Description()).find(std::wstring(L"amount ") + c.said));
      }
    }
  }
  EXPECT_EQ(1, Int(Query(L"SELECT COUNT(*) AS n FROM t")->GetCollect(L"n")));
  EXPECT_EQ(12345, Read(1).cyVal.int64);
}

// What an older program stored as a REAL reads as the amount of 15 digits nearest to it (below 10^11 the
// nearest ten-thousandth); a REAL past the currency stays a REAL.
TEST_F(AdoMoney, AnOlderRealReadsAsTheAmountItStandsFor) {
  Exec(
      L"INSERT INTO t VALUES (1, 782485123200.69), (2, 10000000000000.0096), (3, 99999999999999.9872), "
      L"(4, 0.125), (5, -1.23456), (6, 922337203685477.58), (7, 1e300)");
  const long long kRead[] = {7824851232006900, 100000000000000000, 1000000000000000000, 1250, -12346};
  for (long id = 1; id <= 5; ++id) {
    SCOPED_TRACE(id);
    const _variant_t v = Read(id);
    ASSERT_EQ(VT_CY, v.vt);
    EXPECT_EQ(kRead[id - 1], v.cyVal.int64);
  }
  for (long id : {6L, 7L}) EXPECT_EQ(VT_R8, Read(id).vt) << id;
}

}  // namespace
