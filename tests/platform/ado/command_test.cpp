#include <gtest/gtest.h>

#include "tests/platform/ado/fixture.h"

namespace {

class AdoCommand : public AdoTest {
 protected:
  void SetUp() override {
    AdoTest::SetUp();
    Exec(
        L"CREATE TABLE es_WysylkaElektroniczna (sfw_Id INTEGER PRIMARY KEY, sfw_IdNaglowka INT, sfw_Status INT, "
        L"sfw_Data DATETIME, sfw_Opis NVARCHAR(50));"
        L"INSERT INTO es_WysylkaElektroniczna VALUES (1, 10, 3, '2019-09-01 12:00:00', 'pierwsza'), "
        L"(2, 11, NULL, NULL, 'druga');");
  }
  // A scalar query as the framework runs one: the output parameter "Output", then the inputs.
  _variant_t Scalar(const std::wstring& sql, DataTypeEnum type, LONG size, std::vector<_variant_t> inputs = {}) {
    _CommandPtr cmd;
    EXPECT_EQ(cmd.CreateInstance(CLSID_AdoCommand), S_OK);
    cmd->PutRefActiveConnection(conn_);
    cmd->PutCommandType(adCmdText);
    _ParameterPtr out = cmd->CreateParameter(L"Output", type, adParamOutput, size);
    cmd->GetParameters()->Append(out);
    for (size_t i = 0; i < inputs.size(); ++i)
      cmd->GetParameters()->Append(cmd->CreateParameter(
          L"IN" + std::to_wstring(i), inputs[i].vt == VT_BSTR ? adVarChar : adInteger, adParamInput, 50, inputs[i]));
    cmd->PutCommandText(sql);
    cmd->Execute(nullptr, nullptr, adExecuteNoRecords);
    return out->GetValue();
  }
};

TEST_F(AdoCommand, OutputSelectGivesTheValueOrNoInteger) {
  _variant_t v = Scalar(L"SELECT ?=sfw_Status FROM es_WysylkaElektroniczna WHERE sfw_IdNaglowka=10", adInteger, -1);
  EXPECT_EQ(v.vt, VT_I4);
  EXPECT_EQ(v.lVal, 3);
  v = Scalar(L"select ? = sfw_Opis from es_WysylkaElektroniczna where sfw_IdNaglowka = ?", adVarChar, 50, {11});
  EXPECT_EQ(Text(v), L"druga");
  v = Scalar(L"SELECT ?=sfw_Data FROM es_WysylkaElektroniczna WHERE sfw_Id=1", adDate, -1);
  ASSERT_EQ(v.vt, VT_DATE);
  DATE expected;
  MakeOleDate(2019, 9, 1, 12, 0, 0, &expected);
  EXPECT_DOUBLE_EQ(v.date, expected);
  v = Scalar(L"SELECT ?=COUNT(1) FROM es_WysylkaElektroniczna", adInteger, 4);
  EXPECT_EQ(Int(v), 2);

  // No row, or a NULL column: not a 32-bit integer, so the caller's no-value branch runs.
  v = Scalar(L"SELECT ?=sfw_Status FROM es_WysylkaElektroniczna WHERE sfw_IdNaglowka=999", adInteger, -1);
  EXPECT_NE(v.vt, VT_I4);
  EXPECT_TRUE(v.vt == VT_NULL || v.vt == VT_EMPTY);
  v = Scalar(L"SELECT ?=sfw_Status FROM es_WysylkaElektroniczna WHERE sfw_IdNaglowka=11", adInteger, -1);
  EXPECT_NE(v.vt, VT_I4);
}

TEST_F(AdoCommand, ValuesAreBoundNeverPasted) {
  // A hostile text is only a value.
  const std::wstring hostile = L"x'); DROP TABLE es_WysylkaElektroniczna; --";
  _variant_t v = Scalar(L"SELECT ?=COUNT(1) FROM es_WysylkaElektroniczna WHERE sfw_Opis = ?", adInteger, 4,
                        {_variant_t(hostile.c_str())});
  EXPECT_EQ(Int(v), 0);
  EXPECT_EQ(Query(L"SELECT * FROM es_WysylkaElektroniczna")->GetRecordCount(), 2);
}

TEST_F(AdoCommand, ParameterMistakesAreErrors) {
  _CommandPtr cmd;
  ASSERT_EQ(cmd.CreateInstance(CLSID_AdoCommand), S_OK);
  cmd->PutCommandText(L"SELECT sfw_Id FROM es_WysylkaElektroniczna WHERE sfw_Id = ? AND sfw_Status = ?");
  EXPECT_EQ(Raised([&] { cmd->Execute(nullptr, nullptr, adCmdText); }), adErrInvalidConnection);
  cmd->PutRefActiveConnection(conn_);
  cmd->GetParameters()->Append(cmd->CreateParameter(L"a", adInteger, adParamInput, 4, 1));
  EXPECT_EQ(Raised([&] { cmd->Execute(nullptr, nullptr, adCmdText); }), DB_E_PARAMNOTOPTIONAL);
  EXPECT_EQ(Raised([&] { cmd->GetParameters()->Append(cmd->CreateParameter(L"A", adInteger, adParamInput, 4, 2)); }),
            adErrObjectInCollection);
  cmd->GetParameters()->Append(cmd->CreateParameter(L"b", adInteger, adParamInput, 4, L"letters"));
  EXPECT_EQ(Raised([&] { cmd->Execute(nullptr, nullptr, adCmdText); }), DB_E_CANTCONVERTVALUE);
  cmd->GetParameters()->GetItem(L"B")->PutValue(L"3");  // digits convert
  _RecordsetPtr rs = cmd->Execute(nullptr, nullptr, adCmdText);
  ASSERT_EQ(rs->GetRecordCount(), 1);
  EXPECT_EQ(Int(rs, L"sfw_Id"), 1);
  EXPECT_EQ(Raised([&] { cmd->GetParameters()->GetItem(L"c"); }), adErrItemNotFound);

  // The recordset of a command can be opened with its parameters.
  _RecordsetPtr opened;
  ASSERT_EQ(opened.CreateInstance(CLSID_AdoRecordset), S_OK);
  opened->Open(_variant_t(static_cast<IUnknown*>(cmd.GetInterfacePtr())), vtMissing, adOpenStatic,
               adLockBatchOptimistic, adCmdText);
  EXPECT_EQ(opened->GetRecordCount(), 1);
}

TEST_F(AdoCommand, StoredProceduresAreRegisteredFunctions) {
  RegisterAdoProcedure(L"spZmienStatus", [](_Connection* c, Parameters* p, _Recordset**) -> HRESULT {
    // A procedure runs its own SQL on the caller's connection with the caller's values.
    try {
      _CommandPtr cmd;
      cmd.CreateInstance(CLSID_AdoCommand);
      cmd->PutRefActiveConnection(c);
      cmd->PutCommandText(L"UPDATE es_WysylkaElektroniczna SET sfw_Status = ? WHERE sfw_Id = ?");
      cmd->GetParameters()->Append(
          cmd->CreateParameter(L"s", adInteger, adParamInput, 4, p->GetItem(L"@Status")->GetValue()));
      cmd->GetParameters()->Append(
          cmd->CreateParameter(L"i", adInteger, adParamInput, 4, p->GetItem(L"@Id")->GetValue()));
      cmd->Execute(nullptr, nullptr, adExecuteNoRecords);
      p->GetItem(L"@Wynik")->PutValue(1);
      return S_OK;
    } catch (const _com_error& e) {
      return e.Error();
    }
  });
  _CommandPtr cmd;
  ASSERT_EQ(cmd.CreateInstance(CLSID_AdoCommand), S_OK);
  cmd->PutRefActiveConnection(conn_);
  cmd->PutCommandType(adCmdStoredProc);
  cmd->PutCommandText(L"spzmienstatus");
  cmd->GetParameters()->Append(cmd->CreateParameter(L"@Id", adInteger, adParamInput, 4, 2));
  cmd->GetParameters()->Append(cmd->CreateParameter(L"@Status", adInteger, adParamInput, 4, 9));
  _ParameterPtr result = cmd->CreateParameter(L"@Wynik", adInteger, adParamOutput, 4);
  cmd->GetParameters()->Append(result);
  cmd->Execute(nullptr, nullptr, adExecuteNoRecords);
  EXPECT_EQ(Int(result->GetValue()), 1);
  EXPECT_EQ(Int(Scalar(L"SELECT ?=sfw_Status FROM es_WysylkaElektroniczna WHERE sfw_Id=2", adInteger, 4)), 9);
  UnregisterAdoProcedure(L"spZmienStatus");
  EXPECT_EQ(Raised([&] { cmd->Execute(nullptr, nullptr, adExecuteNoRecords); }), DB_E_ERRORSINCOMMAND);
}

}  // namespace
