/*
 * Pins down the conversions of VariantChangeType, with one check that VariantCopy duplicates text.
 * Most tests are tables: each row gives a source, a target kind and the status or value expected,
 * and a loop converts it and compares. Of builds a source from a kind and a double, and AsNumber
 * turns the result back into a double, so one numeric column can serve many kinds. Where a table
 * row expects failure, the target, empty beforehand, must still be VT_EMPTY.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/com/com.h"
#include "platform/com/comdef.h"

// Each _variant_t frees its text when destroyed, so the copy needs its own BSTR; with a shared
// pointer the same string would be freed twice.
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
    // In the raw units of the target, so currency is in ten-thousandths and true is -1. For
    // instance "1234.56785" scales to 12345678.5, which goes to the even 12345678, and "-0.00015"
    // scales to -1.5, which goes to -2.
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
    // Kinds not named fall through to boolVal. VT_I2 needs no branch because its only row
    // overflows; a new target kind that succeeds needs one.
    double got = c.to == VT_I4   ? dst.lVal
                 : c.to == VT_R8 ? dst.dblVal
                 : c.to == VT_CY ? double(dst.cyVal.int64)
                                 : dst.boolVal;
    EXPECT_DOUBLE_EQ(got, c.expect) << c.text;
  }
}

TEST(Variant, ChangeTypeToText) {
  struct Case {
    // Plain VARIANTs can be copied into the table and dropped without VariantClear, because none
    // of these sources owns text or an interface.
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
  // 1234500 ten-thousandths are 123.45; the text is expected without the trailing zeros of the
  // four decimals.
  cy.cyVal.int64 = 1234500;
  VariantInit(&r8);
  r8.vt = VT_R8;
  r8.dblVal = 0.1;
  VariantInit(&boolean);
  boolean.vt = VT_BOOL;
  boolean.boolVal = VARIANT_TRUE;
  VariantInit(&date);
  date.vt = VT_DATE;
  // Midnight, so only the date is printed. The half-day source in ChangeTypeTextBothWays shows the
  // form with a time.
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
  // Setting the kind by hand is enough: the variant is empty, so there is no old value to release,
  // and VT_NULL carries none.
  src.vt = VT_NULL;
  EXPECT_EQ(VariantChangeType(&dst, &src, 0, VT_I4), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(VariantChangeType(&dst, &src, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(VariantChangeType(&dst, &src, 0, VT_EMPTY), S_OK);
}

TEST(Variant, InPlaceChangeKeepsValue) {
  _variant_t v(L"2019-09-01");
  // Source and target are the same variant, so the text has to be read before it is released and
  // overwritten by the date. The result, 43709, is the number of days from 30 December 1899.
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_DATE), S_OK);
  EXPECT_DOUBLE_EQ(v.date, 43709.0);
}

namespace {
// The value is cast to the kind's own member, so a table row must give a number that fits its
// source kind; range checks are left to the conversion under test.
VARIANT Of(VARTYPE vt, double value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  switch (vt) {
    case VT_I2:
      v.iVal = SHORT(value);
      break;
    case VT_I4:
      v.lVal = LONG(value);
      break;
    case VT_I8:
      v.llVal = LONGLONG(value);
      break;
    case VT_UI1:
      v.bVal = BYTE(value);
      break;
    case VT_R4:
      v.fltVal = float(value);
      break;
    case VT_R8:
      v.dblVal = value;
      break;
    case VT_CY:
      // Scaled to ten-thousandths, so 2.5 is stored as 25000.
      v.cyVal.int64 = LONGLONG(value * 10000);
      break;
    case VT_DATE:
      v.date = value;
      break;
    case VT_BOOL:
      v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    default:
      // The VT_EMPTY and VT_UNKNOWN rows end up here: they carry only their kind, and the value
      // column is ignored.
      break;
  }
  return v;
}

// The converted value as a number, so that one column of the table serves every numeric target.
double AsNumber(const VARIANT& v) {
  switch (v.vt) {
    case VT_I1:
      return v.cVal;
    case VT_I2:
      return v.iVal;
    case VT_I4:
      return v.lVal;
    case VT_I8:
      return double(v.llVal);
    case VT_UI1:
      return v.bVal;
    case VT_UI2:
      return v.uiVal;
    case VT_UI4:
      return v.ulVal;
    case VT_R4:
      return v.fltVal;
    case VT_R8:
      return v.dblVal;
    case VT_CY:
      // Undoes the scaling, so the matrix states currency in whole units: a stored 12346 reads as
      // 1.2346.
      return double(v.cyVal.int64) / 10000;
    case VT_DATE:
      return v.date;
    case VT_BOOL:
      // True reads as -1 rather than 1, which is why rows that convert to VT_BOOL expect -1.
      return v.boolVal;
    default:
      // NAN compares unequal to every number, so a result kind without a case above fails its row
      // instead of passing by chance.
      return NAN;
  }
}
}  // namespace

// Every source kind against the targets, with the edges of each range and the mismatches.
TEST(Variant, ChangeTypeMatrix) {
  // Rounding comes before the range check: 2147483647.4 rounds down and fits VT_I4, while
  // 2147483647.5 goes to the even 2147483648 and overflows. Currency rounds at its fourth decimal,
  // so 0.00005 is half a unit and becomes 0. A conversion to VT_BOOL does not round at all: 0.1 is
  // true.
  struct Case {
    VARTYPE from;
    double value;
    VARTYPE to;
    HRESULT hr;
    double expect;
  } cases[] = {
      // Integer narrowing at the range edges.
      {VT_I4, 32767, VT_I2, S_OK, 32767},
      {VT_I4, 32768, VT_I2, DISP_E_OVERFLOW, 0},
      {VT_I4, -32768, VT_I2, S_OK, -32768},
      {VT_I4, -32769, VT_I2, DISP_E_OVERFLOW, 0},
      {VT_I4, 255, VT_UI1, S_OK, 255},
      {VT_I4, 256, VT_UI1, DISP_E_OVERFLOW, 0},
      {VT_I4, -1, VT_UI1, DISP_E_OVERFLOW, 0},
      {VT_I4, -1, VT_UI4, DISP_E_OVERFLOW, 0},
      {VT_I4, 127, VT_I1, S_OK, 127},
      {VT_I4, 128, VT_I1, DISP_E_OVERFLOW, 0},
      {VT_I8, 2147483648.0, VT_I4, DISP_E_OVERFLOW, 0},
      {VT_I2, -5, VT_I8, S_OK, -5},
      {VT_UI1, 200, VT_I2, S_OK, 200},
      // Reals round half to even at the integer.
      {VT_R8, 0.5, VT_I4, S_OK, 0},
      {VT_R8, -0.5, VT_I4, S_OK, 0},
      {VT_R8, 1.5, VT_I4, S_OK, 2},
      {VT_R8, 2.5, VT_I4, S_OK, 2},
      {VT_R8, -1.5, VT_I4, S_OK, -2},
      {VT_R8, 0.49, VT_I4, S_OK, 0},
      {VT_R8, 2147483647.4, VT_I4, S_OK, 2147483647},
      {VT_R8, 2147483647.5, VT_I4, DISP_E_OVERFLOW, 0},
      {VT_R8, 1e10, VT_I4, DISP_E_OVERFLOW, 0},
      {VT_R8, NAN, VT_I4, DISP_E_OVERFLOW, 0},
      {VT_R4, 2.5, VT_I2, S_OK, 2},
      {VT_R8, 1e39, VT_R4, DISP_E_OVERFLOW, 0},
      {VT_R8, 0.25, VT_R4, S_OK, 0.25},
      // Currency: exact ten-thousandths, half to even at the integer and at the fourth decimal.
      {VT_CY, 1.5, VT_I4, S_OK, 2},
      {VT_CY, 2.5, VT_I4, S_OK, 2},
      {VT_CY, -2.5, VT_I4, S_OK, -2},
      {VT_CY, -3.5, VT_I4, S_OK, -4},
      {VT_CY, 123.4567, VT_R8, S_OK, 123.4567},
      {VT_R8, 0.00005, VT_CY, S_OK, 0},
      {VT_R8, 1.23456789, VT_CY, S_OK, 1.2346},
      {VT_I4, 2147483647, VT_CY, S_OK, 2147483647},
      {VT_I8, 922337203685478.0, VT_CY, DISP_E_OVERFLOW, 0},
      {VT_R8, 1e15, VT_CY, DISP_E_OVERFLOW, 0},
      {VT_CY, 1, VT_BOOL, S_OK, -1},
      // Dates are day numbers; out of the calendar's range is an overflow.
      {VT_DATE, 43709.75, VT_R8, S_OK, 43709.75},
      {VT_DATE, 43709.75, VT_I4, S_OK, 43710},
      {VT_R8, 43709, VT_DATE, S_OK, 43709},
      {VT_R8, 3e6, VT_DATE, DISP_E_OVERFLOW, 0},
      {VT_R8, -700000, VT_DATE, DISP_E_OVERFLOW, 0},
      {VT_BOOL, 1, VT_DATE, S_OK, -1},
      // Booleans are -1 and 0; true does not fit an unsigned kind.
      {VT_BOOL, 1, VT_I2, S_OK, -1},
      {VT_BOOL, 1, VT_I4, S_OK, -1},
      {VT_BOOL, 0, VT_UI1, S_OK, 0},
      {VT_BOOL, 1, VT_UI1, DISP_E_OVERFLOW, 0},
      {VT_BOOL, 1, VT_R8, S_OK, -1},
      {VT_BOOL, 1, VT_CY, S_OK, -1},
      {VT_R8, 0.1, VT_BOOL, S_OK, -1},
      {VT_I4, 0, VT_BOOL, S_OK, 0},
      // Empty is zero for every number.
      {VT_EMPTY, 0, VT_I4, S_OK, 0},
      {VT_EMPTY, 0, VT_R8, S_OK, 0},
      {VT_EMPTY, 0, VT_CY, S_OK, 0},
      {VT_EMPTY, 0, VT_BOOL, S_OK, 0},
      // No numeric meaning.
      {VT_UNKNOWN, 0, VT_I4, DISP_E_TYPEMISMATCH, 0},
      {VT_UNKNOWN, 0, VT_DATE, DISP_E_TYPEMISMATCH, 0},
      {VT_I4, 1, VT_UNKNOWN, DISP_E_TYPEMISMATCH, 0},
      {VT_I4, 1, VT_RECORD, DISP_E_BADVARTYPE, 0},
  };
  for (const Case& c : cases) {
    VARIANT src = Of(c.from, c.value), dst;
    // The target has to be a valid empty variant before the call, since VariantChangeType clears
    // what it holds before storing the result.
    VariantInit(&dst);
    const HRESULT hr = VariantChangeType(&dst, &src, 0, c.to);
    // Rows have no names, so the kinds and the value are put together to identify the one that
    // failed.
    const std::string what = std::to_string(c.from) + " " + std::to_string(c.value) + " -> " + std::to_string(c.to);
    EXPECT_EQ(hr, c.hr) << what;
    if (hr != S_OK) {
      EXPECT_EQ(dst.vt, VT_EMPTY) << what;
      continue;
    }
    // Checked before the value because AsNumber follows whatever kind it finds: a 5 stored as
    // VT_I2 instead of VT_I4 would read the same.
    ASSERT_EQ(dst.vt, c.to) << what;
    EXPECT_DOUBLE_EQ(AsNumber(dst), c.expect) << what;
  }
}

// Every source kind to text, and text that is no value of the target kind.
TEST(Variant, ChangeTypeTextBothWays) {
  // The VT_I8 row is minus 2 to the 53rd, which a double holds exactly, so the trip through Of
  // loses no digits. Day 43709.5 is half a day past midnight and prints as 12:00:00.
  struct ToText {
    VARTYPE from;
    double value;
    const wchar_t* expect;
  } toText[] = {
      {VT_I2, -32768, L"-32768"},
      {VT_UI1, 255, L"255"},
      {VT_I8, -9007199254740992.0, L"-9007199254740992"},
      {VT_R4, 0.5, L"0.5"},
      {VT_R8, 1e-7, L"1e-07"},
      {VT_CY, -0.0001, L"-0.0001"},
      {VT_CY, 100, L"100"},
      {VT_DATE, 43709.5, L"2019-09-01 12:00:00"},
  };
  for (const ToText& c : toText) {
    VARIANT src = Of(c.from, c.value);
    // Owns the text produced, so each pass frees its string.
    _variant_t dst;
    ASSERT_EQ(VariantChangeType(&dst, &src, 0, VT_BSTR), S_OK) << c.expect;
    EXPECT_STREQ(dst.bstrVal, c.expect);
  }
  // Text with no reading as a number, date or truth value is a mismatch for every listed kind, not
  // a zero or an overflow, and leaves the target empty.
  for (VARTYPE to : {VT_I1, VT_I2, VT_I4, VT_I8, VT_UI1, VT_UI4, VT_R4, VT_R8, VT_CY, VT_DATE, VT_BOOL}) {
    _variant_t src(L"abc"), dst;
    EXPECT_EQ(VariantChangeType(&dst, &src, 0, to), DISP_E_TYPEMISMATCH) << to;
    EXPECT_EQ(dst.vt, VT_EMPTY) << to;
  }
}
