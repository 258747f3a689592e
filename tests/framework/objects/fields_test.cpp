// Typed field access of a business object by column name, and single values through
// CSqlScalarCommand's output parameter "Output".
#include <cmath>

#include "framework/objects/sql_scalar.h"
#include "framework/objects/vkt_fields.h"
#include "tests/framework/objects/test_object.h"

namespace {

using esf_test::HostDbFixture;
using esf_test::Ref;
using esf_test::TestObject;

// The code that both the getters and the setters answer for a column name the recordset does not
// have.
constexpr HRESULT kItemNotFound = HR(0x800A0CC1);

// A default _variant_t is VT_EMPTY; a NULL in a column is VT_NULL, so the type has to be set by
// hand.
_variant_t Null() {
  _variant_t v;
  v.vt = VT_NULL;
  return v;
}

// A row of every kind the statement objects read, in a recordset built in memory.
_RecordsetPtr MemoryRow() {
  _RecordsetPtr rs;
  EXPECT_EQ(S_OK, rs.CreateInstance(CLSID_AdoRecordset));
  // ADO lets fields be appended only while the recordset is closed, so all columns come before
  // Open. They are nullable because two of them hold NULL in the row.
  FieldsPtr fields = rs->GetFields();
  fields->Append(L"sfn_Id", adInteger, 4, adFldIsNullable);
  fields->Append(L"digits", adVarWChar, 20, adFldIsNullable);
  fields->Append(L"letters", adVarWChar, 20, adFldIsNullable);
  fields->Append(L"empty", adVarWChar, 20, adFldIsNullable);
  fields->Append(L"when", adDate, -1, adFldIsNullable);
  fields->Append(L"flag", adBoolean, 2, adFldIsNullable);
  fields->Append(L"amount", adDouble, 8, adFldIsNullable);
  fields->Append(L"small", adSmallInt, 2, adFldIsNullable);
  // Opened without source or connection: the rows exist only in memory.
  rs->Open(vtMissing, vtMissing, adOpenStatic, adLockBatchOptimistic, adCmdUnspecified);
  rs->AddNew();
  rs->PutCollect(L"sfn_Id", _variant_t(7L));
  rs->PutCollect(L"digits", _variant_t(L"12"));
  rs->PutCollect(L"letters", _variant_t(L"Zażółć"));
  rs->PutCollect(L"empty", Null());
  rs->PutCollect(L"when", _variant_t(43831.5, VT_DATE));  // 2020-01-01 12:00
  rs->PutCollect(L"flag", _variant_t(true));
  rs->PutCollect(L"amount", _variant_t(1234.25));
  rs->PutCollect(L"small", Null());
  // After Update the new row stays current, so callers can read it without moving first.
  rs->Update();
  return rs;
}

// An object whose sets are handed to it directly (no data factory).
class FieldAccess : public ::testing::Test {
 protected:
  // No AddRef follows the creation, so the single Release in TearDown gives back the only
  // reference the fixture holds.
  void SetUp() override {
    object_ = new TestObject();
    // Only set 0 gets a recordset. Set 1 stays empty, and the tests below use it for the case
    // where a recordset is missing.
    ASSERT_EQ(S_OK, object_->PutRecordset(0, MemoryRow()));
  }
  void TearDown() override { object_->Release(); }
  TestObject* object_ = nullptr;
};

// Every output starts with a value other than the expected one, so the checks prove that a NULL
// column is written as 0, false or empty text and not merely skipped.
TEST_F(FieldAccess, NullColumnsReadAsTheTypesEmptyValue) {
  LONG number = 99;
  EXPECT_EQ(S_OK, object_->GetFieldLong(L"empty", &number));
  EXPECT_EQ(0, number);
  SHORT small = 9;
  EXPECT_EQ(S_OK, object_->GetFieldShort(L"small", &small));
  EXPECT_EQ(0, small);
  bool flag = true;
  EXPECT_EQ(S_OK, object_->GetFieldBool(L"empty", &flag));
  EXPECT_FALSE(flag);
  double amount = 1;
  EXPECT_EQ(S_OK, object_->GetFieldDouble(L"empty", &amount));
  EXPECT_EQ(0.0, amount);
  COleDateTime date(2020, 5, 5, 0, 0, 0);
  EXPECT_EQ(S_OK, object_->GetFieldDate(L"empty", &date));
  // NULL becomes the date 0.0 with a valid status, so IsValid cannot tell a caller that the column
  // was NULL.
  EXPECT_EQ(0.0, date.m_dt);
  EXPECT_TRUE(date.IsValid());
  std::string text = "x";
  EXPECT_EQ(S_OK, object_->GetFieldString(L"empty", &text));
  EXPECT_EQ("", text);
  std::wstring wide = L"x";
  EXPECT_EQ(S_OK, object_->GetFieldStringW(L"empty", &wide));
  EXPECT_EQ(L"", wide);
  BSTR bstr = nullptr;
  EXPECT_EQ(S_OK, object_->GetFieldBstr(L"empty", &bstr));
  ASSERT_NE(nullptr, bstr);  // empty, not null
  EXPECT_EQ(0u, SysStringLen(bstr));
  SysFreeString(bstr);
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = SysAllocString(L"overwritten");  // the getter clears it (ASan sees a leak otherwise)
  // This getter passes NULL on as VT_NULL, so it is the one to use where NULL must be told from 0
  // or empty text.
  EXPECT_EQ(S_OK, object_->GetFieldVariant(L"empty", &value));
  EXPECT_EQ(VT_NULL, value.vt);
}

TEST_F(FieldAccess, ValuesConvertByTheVariantRules) {
  LONG number = 0;
  // Text made of digits converts to 12, while text made of letters is answered with
  // DISP_E_TYPEMISMATCH.
  EXPECT_EQ(S_OK, object_->GetFieldLong(L"digits", &number));
  EXPECT_EQ(12, number);
  EXPECT_EQ(DISP_E_TYPEMISMATCH, object_->GetFieldLong(L"letters", &number));
  double amount = 0;
  EXPECT_EQ(S_OK, object_->GetFieldDouble(L"amount", &amount));
  EXPECT_EQ(1234.25, amount);
  // Reading a double column as an integer drops the fraction here without an error: 1234.25 gives
  // 1234.
  EXPECT_EQ(S_OK, object_->GetFieldLong(L"amount", &number));
  EXPECT_EQ(1234, number);
  COleDateTime date;
  // The stored 43831.5 is a day count with the time as its fraction; the half day reads back as
  // hour 12.
  EXPECT_EQ(S_OK, object_->GetFieldDate(L"when", &date));
  EXPECT_EQ(2020, date.GetYear());
  EXPECT_EQ(12, date.GetHour());
  bool flag = false;
  EXPECT_EQ(S_OK, object_->GetFieldBool(L"flag", &flag));
  EXPECT_TRUE(flag);
  std::string text;
  EXPECT_EQ(S_OK, object_->GetFieldString(L"letters", &text));
  EXPECT_EQ("Zażółć", text);
  EXPECT_EQ(S_OK, object_->GetFieldString(L"sfn_Id", &text));
  EXPECT_EQ("7", text);
  BSTR bstr = nullptr;
  EXPECT_EQ(S_OK, object_->GetFieldBstr(L"letters", &bstr));
  // Built with the BSTR's own length, so the comparison covers the whole string.
  EXPECT_EQ(std::wstring(L"Zażółć"), std::wstring(bstr, SysStringLen(bstr)));
  SysFreeString(bstr);
}

// Each failure comes back as a result code; an exception leaving one of these calls would fail the
// test.
TEST_F(FieldAccess, FailuresAreAnsweredNotRaised) {
  EXPECT_EQ(E_INVALIDARG, object_->GetFieldLong(L"sfn_Id", nullptr));
  EXPECT_EQ(E_INVALIDARG, object_->GetFieldString(L"sfn_Id", nullptr));
  LONG number = 0;
  EXPECT_EQ(kItemNotFound, object_->GetFieldLong(L"no_such_column", &number));
  EXPECT_EQ(kItemNotFound, object_->SetFieldText(L"no_such_column", L"x"));
  // The failed read and write before this must leave the cursor and the row usable.
  EXPECT_EQ(S_OK, object_->GetFieldLong(L"sfn_Id", &number));  // the row is as it was
  EXPECT_EQ(7, number);
  // Set 1 has no recordset and no factory to open it: the missing recordset.
  EXPECT_EQ(E_POINTER, object_->GetFieldLong(L"sfe_Id", &number, 1));
  EXPECT_EQ(E_POINTER, object_->GetFieldLong(L"sfe_Id", &number, 5));  // no such set: no recordset
  // A detail set after its last row has no current row (the main set is put back on its row).
  _RecordsetPtr detail = MemoryRow();
  // The object shares this recordset and makes no copy, so moving the cursor through the local
  // pointer moves it for the object too.
  ASSERT_EQ(S_OK, object_->PutRecordset(1, detail));
  // The set has one row, so one step leads past the end.
  detail->MoveNext();
  EXPECT_EQ(adErrNoCurrentRecord, object_->GetFieldLong(L"sfn_Id", &number, 1));
  // The same step on the main set does no harm: the getter returns to the main row before reading,
  // and the call below succeeds.
  object_->GetRecordset(0)->MoveNext();
  EXPECT_EQ(S_OK, object_->GetFieldLong(L"sfn_Id", &number));
}

TEST_F(FieldAccess, SettersWriteTheCurrentRow) {
  EXPECT_EQ(S_OK, object_->SetFieldShort(L"small", 5));
  EXPECT_EQ(S_OK, object_->SetFieldText(L"letters", L"abc"));
  EXPECT_EQ(S_OK, object_->SetFieldValue(L"amount", _variant_t(2.5)));
  _RecordsetPtr rs = object_->GetRecordset(0);
  ASSERT_TRUE(rs);
  // The setter writes a 16-bit value, and the column keeps that type, so iVal is the member to
  // read.
  EXPECT_EQ(VT_I2, rs->GetCollect(L"small").vt);
  EXPECT_EQ(5, rs->GetCollect(L"small").iVal);
  std::wstring text;
  EXPECT_EQ(S_OK, object_->GetFieldStringW(L"letters", &text));
  EXPECT_EQ(L"abc", text);
  double amount = 0;
  EXPECT_EQ(S_OK, object_->GetFieldDouble(L"amount", &amount));
  EXPECT_EQ(2.5, amount);
  // A value the column cannot take is refused with the provider's code, returned and not thrown.
  EXPECT_EQ(DB_E_ERRORSOCCURRED, object_->SetFieldText(L"sfn_Id", L"not a number"));
}

TEST_F(FieldAccess, RecordsetGetters) {
  _Recordset* raw = nullptr;
  EXPECT_EQ(S_OK, object_->GetRecordsetPtr(0, &raw));
  ASSERT_NE(nullptr, raw);
  // The raw getter hands out a reference that the caller has to release, unlike the smart pointer
  // from GetRecordset.
  raw->Release();
  EXPECT_EQ(E_INVALIDARG, object_->GetRecordsetPtr(0, nullptr));
  EXPECT_EQ(E_POINTER, object_->GetRecordsetPtr(1, &raw));  // no factory to open the set
  // GetRecordset has no result code to give, so a set that cannot be opened shows up as an empty
  // pointer. Callers must test it before use.
  EXPECT_FALSE(object_->GetRecordset(1));
  // The bool reader works on any recordset.
  bool flag = false;
  // Works without a business object: it reads the current row of the recordset it is given.
  ReadFieldBool(MemoryRow(), L"flag", &flag);
  EXPECT_TRUE(flag);
}

// ---- CSqlScalarCommand -----------------------------------------------------------------------------
class Scalar : public HostDbFixture {};

TEST_F(Scalar, OutputAndInputParameters) {
  // The doubled quote is SQL's escape, so the stored name is O'Neil; -- with a single quote.
  Plain()->Execute(L"INSERT INTO sf_Sprawozdanie (sf_Id, sf_Nazwa) VALUES (4, 'O''Neil; --')");
  Plain()->Execute(L"INSERT INTO es_WysylkaElektroniczna (sfw_IdNaglowka, sfw_Status) VALUES (9, 3)");

  CSqlScalarCommand status;
  status.Init(Plain(), adInteger, -1);
  _variant_t value =
      status.ExecuteFormat(L"SELECT ?=sfw_Status FROM es_WysylkaElektroniczna WHERE sfw_IdNaglowka=%ld", 9L);
  ASSERT_EQ(VT_I4, value.vt);
  EXPECT_EQ(3, value.lVal);
  // No row: not an integer, so the caller's no-value branch runs. The command can run again.
  value = status.ExecuteFormat(L"SELECT ?=sfw_Status FROM es_WysylkaElektroniczna WHERE sfw_IdNaglowka=%ld", 10L);
  EXPECT_NE(VT_I4, value.vt);

  CSqlScalarCommand name;
  name.Init(Plain(), adVarChar, 50);
  // Inputs are bound by position after the output: the first question mark takes the result, the
  // second takes this 4.
  name.AddInputParameter(adInteger, 4, _variant_t(4L));
  value = name.Execute(L"SELECT ?=sf_Nazwa FROM sf_Sprawozdanie WHERE sf_Id=?");
  ASSERT_EQ(VT_BSTR, value.vt);
  EXPECT_EQ(std::wstring(L"O'Neil; --"), value.bstrVal);

  // A text input travels bound: quotes in it change nothing.
  CSqlScalarCommand byName;
  byName.Init(Plain(), adInteger, 4);
  byName.AddInputParameter(adVarWChar, 50, _variant_t(L"O'Neil; --"));
  // The inputs must be added in the order of their question marks: the name goes to the second
  // mark and 0 to the third. The row with id 4 meets both conditions, so the result is 4.
  byName.AddInputParameter(adInteger, 4, _variant_t(0L));
  value = byName.Execute(L"SELECT ?=sf_Id FROM sf_Sprawozdanie WHERE sf_Nazwa=? AND sf_Id>?");
  ASSERT_EQ(VT_I4, value.vt);
  EXPECT_EQ(4, value.lVal);
  // The output is not counted among the inputs, yet it comes first in the command's parameter
  // list. That gives 2 inputs but 3 parameters, with IN0 at index 1.
  EXPECT_EQ(2, byName.GetInputCount());
  ParametersPtr parameters = byName.GetCommand()->GetParameters();
  ASSERT_EQ(3, parameters->GetCount());
  EXPECT_EQ(std::wstring(L"Output"), static_cast<const wchar_t*>(parameters->GetItem(0L)->GetName()));
  EXPECT_EQ(std::wstring(L"IN0"), static_cast<const wchar_t*>(parameters->GetItem(1L)->GetName()));
  EXPECT_EQ(std::wstring(L"IN1"), static_cast<const wchar_t*>(parameters->GetItem(2L)->GetName()));
}

TEST_F(Scalar, FailuresAreRaised) {
  CSqlScalarCommand command;
  // Runs the call and turns a raised _com_error into its code; S_OK means nothing was raised. An
  // exception of another type is not caught here and fails the test.
  auto raised = [](auto&& f) -> HRESULT {
    try {
      f();
    } catch (const _com_error& e) {
      return e.Error();
    }
    return S_OK;
  };
  // Used before Init: no command.
  EXPECT_EQ(E_POINTER, raised([&] { command.Execute(L"SELECT ?=1"); }));
  command.Init(Plain(), adInteger, 4);
  EXPECT_EQ(DB_E_ERRORSINCOMMAND, raised([&] { command.Execute(L"SELECT ?=no_such FROM nowhere"); }));
  // The same command runs again after a failed statement. COUNT(*) gives a row even for an empty
  // table, so the test does not depend on the table's content.
  EXPECT_EQ(S_OK, raised([&] { command.Execute(L"SELECT ?=COUNT(*) FROM pel_Szpieg"); }));
}

}  // namespace
