// The conversions between values and the texts of the e-statement XML, as a table of cases both ways.
#include "morfalon/convert_tools.h"

#include <gtest/gtest.h>

#include "platform/base/clock.h"

namespace {

// CY counts ten-thousandths, so Cy(125000) stands for 12.5 and Cy(-5) for -0.0005.
CY Cy(LONGLONG scaled) {
  CY c;
  c.int64 = scaled;
  return c;
}

TEST(ConvertTools, TextsOfValues) {
  // A default _variant_t is VT_EMPTY, so the null case has to be made by setting vt. Both must
  // give an empty text.
  _variant_t null;
  null.vt = VT_NULL;
  // Amounts get a point, at least two decimals and up to four: 125000 reads 12.50, 12345 reads
  // 1.2345.
  struct Case {
    _variant_t value;
    std::wstring text;
  } cases[] = {
      {_variant_t(), L""},
      {null, L""},
      {_variant_t(L"abc"), L"abc"},
      {_variant_t(true), L"true"},
      {_variant_t(false), L"false"},
      {_variant_t(EsfDate(2020, 12, 31), VT_DATE), L"2020-12-31"},
      {_variant_t(Cy(0)), L"0.00"},
      {_variant_t(Cy(125000)), L"12.50"},
      {_variant_t(Cy(12345)), L"1.2345"},
      {_variant_t(Cy(-5)), L"-0.0005"},
      {_variant_t(Cy(-1234500)), L"-123.45"},
      {_variant_t(42), L"42"},
      {_variant_t(7LL), L"7"},
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertTools::CV2S(c.value), c.text) << c.text;
}

TEST(ConvertTools, ValuesOfTexts) {
  EXPECT_EQ(ConvertTools::CS2V(L"12.5", VT_CY).cyVal.int64, 125000);
  EXPECT_EQ(ConvertTools::CS2V(L"true", VT_BOOL).boolVal, VARIANT_TRUE);
  // The date goes there and back, so the test needs no raw day number to compare with.
  EXPECT_EQ(ConvertTools::CV2S(ConvertTools::CS2V(L"2021-03-31", VT_DATE)), L"2021-03-31");
  EXPECT_EQ(ConvertTools::CS2V(L"12", VT_I8).llVal, 12);
  // A text stays as it is; a blank value of another type is empty.
  EXPECT_EQ(std::wstring(ConvertTools::CS2V(L" a ", VT_BSTR).bstrVal), L" a ");
  EXPECT_EQ(ConvertTools::CS2V(L"  ", VT_CY).vt, VT_NULL);
  EXPECT_THROW(ConvertTools::CS2V(L"abc", VT_DATE), _com_error);
}

TEST(ConvertTools, DefaultsAreDefault) {
  for (VARTYPE vt : {VT_BSTR, VT_BOOL, VT_DATE, VT_CY, VT_I4, VT_I8, VT_R8, VT_NULL}) {
    const _variant_t def = ConvertTools::VtDefValue(vt);
    EXPECT_TRUE(ConvertTools::HasDefaultValue(def)) << vt;
    // The default keeps the type asked for, VT_NULL included, instead of falling back to an empty
    // variant.
    EXPECT_EQ(def.vt, vt) << vt;
  }
  // Day 0 of an automation date is 30 December 1899, so that is the text of a zero date.
  EXPECT_EQ(ConvertTools::CV2S(ConvertTools::VtDefValue(VT_DATE)), L"1899-12-30");
  EXPECT_FALSE(ConvertTools::HasDefaultValue(_variant_t(L"x")));
  EXPECT_FALSE(ConvertTools::HasDefaultValue(_variant_t(Cy(1))));
  // A blank text counts as default, just as the empty one does.
  EXPECT_TRUE(ConvertTools::HasDefaultValue(_variant_t(L" ")));
}

}  // namespace
