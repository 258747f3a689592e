#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/com/com.h"
#include "platform/com/comdef.h"

TEST(Variant, CopyOwnsItsText) {
  _variant_t a(L"tekst"), b;
  ASSERT_EQ(VariantCopy(&b, &a), S_OK);
  EXPECT_NE(a.bstrVal, b.bstrVal);
  EXPECT_STREQ(b.bstrVal, L"tekst");
}

TEST(Variant, ChangeTypeTable) {
  struct Case {
    const wchar_t* text;
    VARTYPE to;
    HRESULT hr;
    double expect;  // numeric result where hr is S_OK
  } cases[] = {
      {L"42", VT_I4, S_OK, 42},
      {L" -7 ", VT_I4, S_OK, -7},
      {L"2.5", VT_I4, S_OK, 2},  // half to even
      {L"3.5", VT_I4, S_OK, 4},
      {L"abc", VT_I4, DISP_E_TYPEMISMATCH, 0},
      {L"", VT_I4, DISP_E_TYPEMISMATCH, 0},
      {L"99999999999", VT_I4, DISP_E_OVERFLOW, 0},
      {L"70000", VT_I2, DISP_E_OVERFLOW, 0},
      {L"1234.56", VT_R8, S_OK, 1234.56},
      {L"1234.56785", VT_CY, S_OK, 12345678},  // scaled by 10 000, half to even
      {L"-0.00015", VT_CY, S_OK, -2},
      {L"true", VT_BOOL, S_OK, -1},
      {L"0", VT_BOOL, S_OK, 0},
  };
  for (const Case& c : cases) {
    _variant_t src(c.text), dst;
    HRESULT hr = VariantChangeType(&dst, &src, 0, c.to);
    EXPECT_EQ(hr, c.hr) << c.text;
    if (hr != S_OK) {
      EXPECT_EQ(dst.vt, VT_EMPTY) << c.text;
      continue;
    }
    ASSERT_EQ(dst.vt, c.to);
    double got = c.to == VT_I4   ? dst.lVal
                 : c.to == VT_R8 ? dst.dblVal
                 : c.to == VT_CY ? double(dst.cyVal.int64)
                                 : dst.boolVal;
    EXPECT_DOUBLE_EQ(got, c.expect) << c.text;
  }
}

TEST(Variant, ChangeTypeToText) {
  struct Case {
    VARIANT v;
    USHORT flags;
    const wchar_t* expect;
  };
  VARIANT i4, cy, r8, boolean, date, empty;
  VariantInit(&i4);
  i4.vt = VT_I4;
  i4.lVal = -15;
  VariantInit(&cy);
  cy.vt = VT_CY;
  cy.cyVal.int64 = 1234500;
  VariantInit(&r8);
  r8.vt = VT_R8;
  r8.dblVal = 0.1;
  VariantInit(&boolean);
  boolean.vt = VT_BOOL;
  boolean.boolVal = VARIANT_TRUE;
  VariantInit(&date);
  date.vt = VT_DATE;
  MakeOleDate(2018, 12, 31, 0, 0, 0, &date.date);
  VariantInit(&empty);
  Case cases[] = {{i4, 0, L"-15"},
                  {cy, 0, L"123.45"},
                  {r8, 0, L"0.1"},
                  {boolean, 0, L"-1"},
                  {boolean, VARIANT_ALPHABOOL, L"True"},
                  {date, 0, L"2018-12-31"},
                  {empty, 0, L""}};
  for (Case& c : cases) {
    _variant_t dst;
    ASSERT_EQ(VariantChangeType(&dst, &c.v, c.flags, VT_BSTR), S_OK);
    EXPECT_STREQ(dst.bstrVal, c.expect);
  }
}

TEST(Variant, NullConvertsToNothingButEmpty) {
  _variant_t src, dst;
  src.vt = VT_NULL;
  EXPECT_EQ(VariantChangeType(&dst, &src, 0, VT_I4), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(VariantChangeType(&dst, &src, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(VariantChangeType(&dst, &src, 0, VT_EMPTY), S_OK);
}

TEST(Variant, InPlaceChangeKeepsValue) {
  _variant_t v(L"2019-09-01");
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_DATE), S_OK);
  EXPECT_DOUBLE_EQ(v.date, 43709.0);
}
