/*
 * Exercises the COM value types through their public functions: BSTR lengths, GUID text, OLE
 * dates, VARIANT copies and conversions, and SAFEARRAYs. The conversion tests run tables of cases
 * through VariantChangeType and compare the HRESULT or the resulting value. A text VARIANT is
 * built by Bstr and handed to a Var, which owns it from then on and releases it at the end of its
 * scope. The tests share no data, so each can run alone or in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/com/com.h"

namespace {
// Owns the contents of one VARIANT. VariantInit has to come first, because VariantClear reads vt
// to decide what to free. Assigning to v copies the struct and releases nothing, so the tests
// assign only while v is still empty.
struct Var {
  VARIANT v;
  Var() { VariantInit(&v); }
  ~Var() { VariantClear(&v); }
};

// The caller owns the returned string; returning the VARIANT copies the pointer, not the text.
VARIANT Bstr(const wchar_t* s) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(s);
  return v;
}
}  // namespace

TEST(Bstr, LengthCountsCharactersAndKeepsEmbeddedNulls) {
  // The length is passed explicitly, since SysAllocString would stop at the embedded null and keep
  // one character.
  BSTR b = SysAllocStringLen(L"a\0b", 3);
  EXPECT_EQ(SysStringLen(b), 3u);
  EXPECT_EQ(SysStringByteLen(b), 3 * sizeof(wchar_t));
  // The terminator sits after the three counted characters and is not part of the length.
  EXPECT_EQ(b[3], L'\0');
  SysFreeString(b);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
}

TEST(Guid, TextRoundTripAndBadText) {
  constexpr GUID g = MakeGuid("{1F202F96-0A52-4591-8760-F3BAF48FEEDC}");
  wchar_t buf[39];
  // 32 hex digits, 4 hyphens and 2 braces make 38 characters; the terminating null brings both the
  // buffer and the returned count to 39.
  ASSERT_EQ(StringFromGUID2(g, buf, 39), 39);
  EXPECT_STREQ(buf, L"{1F202F96-0A52-4591-8760-F3BAF48FEEDC}");
  CLSID back;
  EXPECT_EQ(CLSIDFromString(buf, &back), S_OK);
  EXPECT_EQ(back, g);
  EXPECT_EQ(CLSIDFromString(L"{1F202F96-0A52-4591-8760-F3BAF48FEEDX}", &back), CO_E_CLASSSTRING);
  // back still held g from the successful parse, so this shows that a failed parse overwrites the
  // output.
  EXPECT_EQ(back, CLSID_NULL);
  EXPECT_EQ(StringFromGUID2(g, buf, 10), 0);
}

TEST(OleDate, KnownDaysAndRoundTrip) {
  DATE d;
  ASSERT_TRUE(MakeOleDate(1899, 12, 30, 0, 0, 0, &d));
  EXPECT_EQ(d, 0.0);
  ASSERT_TRUE(MakeOleDate(2019, 9, 1, 12, 0, 0, &d));
  EXPECT_DOUBLE_EQ(d, 43709.5);
  SYSTEMTIME st;
  ASSERT_TRUE(VariantTimeToSystemTime(d, &st));
  EXPECT_EQ(st.wYear, 2019);
  EXPECT_EQ(st.wMonth, 9);
  EXPECT_EQ(st.wDay, 1);
  EXPECT_EQ(st.wHour, 12);
  EXPECT_FALSE(MakeOleDate(2019, 2, 29, 0, 0, 0, &d));
  EXPECT_TRUE(MakeOleDate(2020, 2, 29, 0, 0, 0, &d));
  // Negative days keep a forward time of day.
  ASSERT_TRUE(MakeOleDate(1899, 12, 29, 6, 0, 0, &d));
  // 29 December is day -1 and 06:00 is 0.25 of a day. The fraction is added to the magnitude,
  // which gives -1.25 and not -0.75.
  EXPECT_DOUBLE_EQ(d, -1.25);
  ASSERT_TRUE(VariantTimeToSystemTime(d, &st));
  // The day and the fraction must be split by truncation: rounding -1.25 down to -2 would give 28
  // December at 18:00.
  EXPECT_EQ(st.wDay, 29);
  EXPECT_EQ(st.wHour, 6);
}

TEST(Variant, CopyOwnsItsText) {
  Var a, b;
  a.v = Bstr(L"tekst");
  ASSERT_EQ(VariantCopy(&b.v, &a.v), S_OK);
  // Both Vars free their string on destruction, so a shared pointer would be freed twice.
  EXPECT_NE(a.v.bstrVal, b.v.bstrVal);
  EXPECT_STREQ(b.v.bstrVal, L"tekst");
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
      {L"2.5", VT_I4, S_OK, 2},   // half to even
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
    Var src, dst;
    src.v = Bstr(c.text);
    HRESULT hr = VariantChangeType(&dst.v, &src.v, 0, c.to);
    EXPECT_EQ(hr, c.hr) << c.text;
    if (hr != S_OK) {
      // A failed conversion leaves the fresh destination empty, with no half-written value for its
      // destructor to clear.
      EXPECT_EQ(dst.v.vt, VT_EMPTY) << c.text;
      continue;
    }
    ASSERT_EQ(dst.v.vt, c.to);
    // Currency is compared as its raw scaled integer: 1234.56785 times 10 000 is 12345678.5, and
    // the tie goes to the even 12345678. Types not named here fall through to boolVal, so a new
    // S_OK case of another type needs its own branch.
    double got = c.to == VT_I4 ? dst.v.lVal : c.to == VT_R8 ? dst.v.dblVal : c.to == VT_CY ? double(dst.v.cyVal.int64)
                                                                                            : dst.v.boolVal;
    EXPECT_DOUBLE_EQ(got, c.expect) << c.text;
  }
}

TEST(Variant, ChangeTypeToText) {
  struct Case {
    VARIANT v;
    USHORT flags;
    const wchar_t* expect;
  };
  // None of these values owns memory, so they can be copied into the table by plain assignment and
  // need no VariantClear.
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
  Case cases[] = {{i4, 0, L"-15"},         {cy, 0, L"123.45"},        {r8, 0, L"0.1"},
                  {boolean, 0, L"-1"},     {boolean, VARIANT_ALPHABOOL, L"True"},
                  {date, 0, L"2018-12-31"}, {empty, 0, L""}};
  for (Case& c : cases) {
    Var dst;
    ASSERT_EQ(VariantChangeType(&dst.v, &c.v, c.flags, VT_BSTR), S_OK);
    EXPECT_STREQ(dst.v.bstrVal, c.expect);
  }
}

TEST(Variant, NullConvertsToNothingButEmpty) {
  Var src, dst;
  // VT_NULL carries no payload, so setting the type is enough.
  src.v.vt = VT_NULL;
  EXPECT_EQ(VariantChangeType(&dst.v, &src.v, 0, VT_I4), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(VariantChangeType(&dst.v, &src.v, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(VariantChangeType(&dst.v, &src.v, 0, VT_EMPTY), S_OK);
}

TEST(Variant, InPlaceChangeKeepsValue) {
  Var v;
  v.v = Bstr(L"2019-09-01");
  // Source and destination are the same VARIANT, so the text must be parsed before it is released
  // and replaced by the date.
  ASSERT_EQ(VariantChangeType(&v.v, &v.v, 0, VT_DATE), S_OK);
  EXPECT_DOUBLE_EQ(v.v.date, 43709.0);
}

TEST(SafeArray, ByteArrayVariantRoundTrip) {
  const unsigned char bytes[] = {1, 2, 3, 250};
  Var v;
  ASSERT_EQ(MakeByteArrayVariant(bytes, sizeof bytes, &v.v), S_OK);
  EXPECT_EQ(v.v.vt, VT_ARRAY | VT_UI1);
  Var copy;
  ASSERT_EQ(VariantCopy(&copy.v, &v.v), S_OK);
  const BYTE* data;
  size_t size;
  ASSERT_EQ(ReadByteArrayVariant(&copy.v, &data, &size), S_OK);
  ASSERT_EQ(size, 4u);
  EXPECT_EQ(data[3], 250);
  // Four elements have indexes 0 to 3, so 4 is the first one out of range.
  LONG idx = 4;
  BYTE b;
  EXPECT_EQ(SafeArrayGetElement(v.v.parray, &idx, &b), DISP_E_BADINDEX);
  Var text;
  text.v = Bstr(L"x");
  EXPECT_EQ(ReadByteArrayVariant(&text.v, &data, &size), DISP_E_TYPEMISMATCH);
}

TEST(SafeArray, LockedArrayIsNotDestroyed) {
  SAFEARRAY* psa = SafeArrayCreateVector(VT_BSTR, 0, 2);
  LONG i = 1;
  BSTR s = SysAllocString(L"x");
  ASSERT_EQ(SafeArrayPutElement(psa, &i, s), S_OK);
  // SafeArrayPutElement stores its own copy of a BSTR, so the caller still has to free this one.
  SysFreeString(s);
  void* data;
  ASSERT_EQ(SafeArrayAccessData(psa, &data), S_OK);
  // The refused call must leave the array intact, because the unlock and the second destroy still
  // use it.
  EXPECT_EQ(SafeArrayDestroy(psa), DISP_E_ARRAYISLOCKED);
  SafeArrayUnaccessData(psa);
  EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
}
