/*
 * Exercises the ADO layer's commands against a small table: scalar queries with an output marker,
 * bound inputs, parameter errors, registered procedures and prepared statements. The fixture
 * creates the table with two rows, and tests reach it through the shared connection conn_. Command
 * failures surface as raised errors whose codes are compared, while AdoStatement reports through
 * its returned HRESULT.
 */
#include <gtest/gtest.h>

#include "tests/platform/ado/fixture.h"

namespace {

class AdoCommand : public AdoTest {
 protected:
  void SetUp() override {
    AdoTest::SetUp();
    // Row 2 has NULL in its status and date, which gives the tests a row that exists but has no
    // value, as distinct from no row.
    Exec(
        L"CREATE TABLE es_WysylkaElektroniczna (sfw_Id INTEGER PRIMARY KEY, sfw_IdNaglowka INT, sfw_Status INT, "
        L"sfw_Data DATETIME, sfw_Opis NVARCHAR(50));"
        L"INSERT INTO es_WysylkaElektroniczna VALUES (1, 10, 3, '2019-09-01 12:00:00', 'pierwsza'), "
        L"(2, 11, NULL, NULL, 'druga');");
  }
  // A scalar query as the framework runs one: the output parameter "Output", then the inputs.
  _variant_t Scalar(const std::wstring& sql, DataTypeEnum type, LONG size, std::vector<_variant_t> inputs = {}) {
    _CommandPtr cmd;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_EQ(cmd.CreateInstance(CLSID_AdoCommand), S_OK);
    cmd->PutRefActiveConnection(conn_);
    cmd->PutCommandType(adCmdText);
    _ParameterPtr out = cmd->CreateParameter(L"Output", type, adParamOutput, size);
    // Appended first because markers are matched by position, and the "?=" after SELECT is the
    // first marker in the text.
    cmd->GetParameters()->Append(out);
    // The parameter type follows the variant: text is bound as adVarChar, and whatever else is
    // passed goes as adInteger.
    for (size_t i = 0; i < inputs.size(); ++i)
      cmd->GetParameters()->Append(cmd->CreateParameter(
          L"IN" + std::to_wstring(i), inputs[i].vt == VT_BSTR ? adVarChar : adInteger, adParamInput, 50, inputs[i]));
    cmd->PutCommandText(sql);
    cmd->Execute(nullptr, nullptr, adExecuteNoRecords);
    // The command was run without a recordset, so the answer is read from the output parameter
    // object kept here.
    return out->GetValue();
  }
};

TEST_F(AdoCommand, OutputSelectGivesTheValueOrNoInteger) {
  _variant_t v = Scalar(L"SELECT ?=sfw_Status FROM es_WysylkaElektroniczna WHERE sfw_IdNaglowka=10", adInteger, -1);
  EXPECT_EQ(v.vt, VT_I4);
  EXPECT_EQ(v.lVal, 3);
  // Lower-case keywords and spaces around the equals sign must be recognised as the same output
  // form. The marker after WHERE takes the input 11.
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
  // Both seeded rows are still there, so the DROP TABLE inside the value was not run.
  EXPECT_EQ(Query(L"SELECT * FROM es_WysylkaElektroniczna")->GetRecordCount(), 2);
}

TEST_F(AdoCommand, ParameterMistakesAreErrors) {
  _CommandPtr cmd;
  ASSERT_EQ(cmd.CreateInstance(CLSID_AdoCommand), S_OK);
  cmd->PutCommandText(L"SELECT sfw_Id FROM es_WysylkaElektroniczna WHERE sfw_Id = ? AND sfw_Status = ?");
  // No connection has been set yet, and that is reported ahead of the missing parameters.
  EXPECT_EQ(Raised([&] { cmd->Execute(nullptr, nullptr, adCmdText); }), adErrInvalidConnection);
  cmd->PutRefActiveConnection(conn_);
  cmd->GetParameters()->Append(cmd->CreateParameter(L"a", adInteger, adParamInput, 4, 1));
  // Two markers but one parameter so far.
  EXPECT_EQ(Raised([&] { cmd->Execute(nullptr, nullptr, adCmdText); }), DB_E_PARAMNOTOPTIONAL);
  // Parameter names ignore case, so "A" collides with "a". The rejected parameter must not stay in
  // the collection, or the next one would not be the second.
  EXPECT_EQ(Raised([&] { cmd->GetParameters()->Append(cmd->CreateParameter(L"A", adInteger, adParamInput, 4, 2)); }),
            adErrObjectInCollection);
  // Creating and appending a value that does not fit its type is allowed; the conversion fails
  // when the command is executed.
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
  // The connection argument is left out, so the recordset uses the command's own connection along
  // with its two parameter values.
  opened->Open(_variant_t(static_cast<IUnknown*>(cmd.GetInterfacePtr())), vtMissing, adOpenStatic,
               adLockBatchOptimistic, adCmdText);
  EXPECT_EQ(opened->GetRecordCount(), 1);
}

TEST_F(AdoCommand, StoredProceduresAreRegisteredFunctions) {
  RegisterAdoProcedure(L"spZmienStatus", [](_Connection* c, Parameters* p, _Recordset**) -> HRESULT {
    // A procedure runs its own SQL on the caller's connection with the caller's values.
    try {
      _CommandPtr cmd;
      EXPECT_EQ(S_OK, cmd.CreateInstance(CLSID_AdoCommand));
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
      // The procedure reports failure through its HRESULT, so a raised error is turned into its
      // code here.
      return e.Error();
    }
  });
  _CommandPtr cmd;
  ASSERT_EQ(cmd.CreateInstance(CLSID_AdoCommand), S_OK);
  cmd->PutRefActiveConnection(conn_);
  cmd->PutCommandType(adCmdStoredProc);
  // The lower-case spelling finds the procedure registered as spZmienStatus.
  cmd->PutCommandText(L"spzmienstatus");
  cmd->GetParameters()->Append(cmd->CreateParameter(L"@Id", adInteger, adParamInput, 4, 2));
  cmd->GetParameters()->Append(cmd->CreateParameter(L"@Status", adInteger, adParamInput, 4, 9));
  _ParameterPtr result = cmd->CreateParameter(L"@Wynik", adInteger, adParamOutput, 4);
  cmd->GetParameters()->Append(result);
  cmd->Execute(nullptr, nullptr, adExecuteNoRecords);
  EXPECT_EQ(Int(result->GetValue()), 1);
  EXPECT_EQ(Int(Scalar(L"SELECT ?=sfw_Status FROM es_WysylkaElektroniczna WHERE sfw_Id=2", adInteger, 4)), 9);
  // The command object is unchanged, so the failure that follows comes from the removed
  // registration alone.
  UnregisterAdoProcedure(L"spZmienStatus");
  EXPECT_EQ(Raised([&] { cmd->Execute(nullptr, nullptr, adExecuteNoRecords); }), DB_E_ERRORSINCOMMAND);
}

}  // namespace

TEST_F(AdoCommand, APreparedStatementStoresRowAfterRowAsExecuteDoes) {
  // Prepared once and run for several rows, with an array holding one value for each marker, in
  // marker order.
  AdoStatement insert;
  ASSERT_EQ(S_OK, insert.Prepare(conn_,
                                 L"INSERT INTO es_WysylkaElektroniczna (sfw_Id, sfw_IdNaglowka, sfw_Data, "
                                 L"sfw_Opis) VALUES (?, ISNULL(?, 0), ?, ?)"));
  DATE date;
  MakeOleDate(2025, 3, 31, 0, 0, 0, &date);
  CY amount;
  // CY is an integer scaled by 10,000. The fraction makes the value land as a real even in an INT
  // column, which tells it apart from the integer 0 that ISNULL supplies for row 4.
  amount.int64 = 123456;  // 12.3456
  for (LONG id = 3; id <= 5; ++id) {
    const _variant_t values[] = {_variant_t(id), id == 4 ? AdoNull() : _variant_t(amount), _variant_t(date, VT_DATE),
                                 _variant_t(L"it's ; row")};
    ASSERT_EQ(S_OK, insert.Run(values, 4));
  }
  // typeof shows how the value was stored, and joining an empty string to the date yields its
  // stored text instead of a converted date.
  _RecordsetPtr rs = Query(
      L"SELECT sfw_Id, sfw_IdNaglowka, typeof(sfw_IdNaglowka) AS t, sfw_Data || '' AS d, sfw_Opis FROM "
      L"es_WysylkaElektroniczna WHERE sfw_Id > 2 ORDER BY sfw_Id");
  for (LONG id = 3; id <= 5; ++id, rs->MoveNext()) {
    ASSERT_FALSE(rs->GetadoEOF());
    EXPECT_EQ(id, Int(rs, L"sfw_Id"));
    EXPECT_EQ(id == 4 ? L"integer" : L"real", Text(rs->GetCollect(L"t")));  // the null went through ISNULL
    EXPECT_EQ(L"2025-03-31 00:00:00", Text(rs->GetCollect(L"d")));
    EXPECT_EQ(L"it's ; row", Text(rs->GetCollect(L"sfw_Opis")));
  }
  // A refused row is the connection's error; the statement runs on after it.
  const _variant_t taken[] = {_variant_t(LONG(3)), AdoNull(), AdoNull(), AdoNull()};
  EXPECT_TRUE(FAILED(insert.Run(taken, 4)));
  ErrorsPtr errors = conn_->GetErrors();
  ASSERT_LT(0, errors->GetCount());
  // Looks for the message as a part of the description, so other text around it does not matter.
  EXPECT_NE(std::string::npos,
            Utf8(std::wstring(errors->GetItem(_variant_t(LONG(0)))->GetDescription()))
                .find("Tabela es_WysylkaElektroniczna ma już wiersz o tej samej wartości w kolumnie sfw_Id"));
  const _variant_t next[] = {_variant_t(LONG(6)), AdoNull(), AdoNull(), AdoNull()};
  EXPECT_EQ(S_OK, insert.Run(next, 4));
  EXPECT_NE(S_OK, insert.Run(next, 3));  // a marker without its value
  // One statement at a time.
  AdoStatement two;
  // Text with a second statement is refused as a whole, so the DELETE in front of it must not run
  // either.
  EXPECT_EQ(E_INVALIDARG, two.Prepare(conn_, L"DELETE FROM es_WysylkaElektroniczna; SELECT 1"));
  EXPECT_NE(S_OK, two.Run(next, 0));
  // Two seeded rows, three from the loop and id 6 make six. The refused row, the run with three
  // values and the DELETE have changed nothing.
  EXPECT_EQ(6, Int(conn_->Execute(L"SELECT COUNT(*) FROM es_WysylkaElektroniczna", nullptr, adCmdText)
                       ->GetCollect(_variant_t(LONG(0)))));
}
