// The readings of a VARIANT every layer shares: its integer kinds and the equality of two values.
#include "platform/com/variant_util.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "platform/atl/atlbase.h"

namespace {
VARIANT Make(VARTYPE vt, LONGLONG bits) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  v.llVal = bits;
  return v;
}
}  // namespace

// VT_ERROR carries a status, not a number: a missing argument is no row id, and a count is never one.
TEST(VariantUtil, IntegerKinds) {
  for (VARTYPE vt :
       std::initializer_list<VARTYPE>{VT_I1, VT_I2, VT_I4, VT_I8, VT_UI1, VT_UI2, VT_UI4, VT_UI8, VT_INT, VT_UINT})
    EXPECT_TRUE(IsIntegerType(vt)) << vt;
  for (VARTYPE vt :
       std::initializer_list<VARTYPE>{VT_ERROR, VT_BOOL, VT_EMPTY, VT_NULL, VT_R4, VT_R8, VT_CY, VT_DATE, VT_BSTR,
                                      VT_DECIMAL, VARTYPE(VT_ARRAY | VT_I4), VARTYPE(VT_BYREF | VT_I4)})
    EXPECT_FALSE(IsIntegerType(vt)) << vt;
  // A VT_ERROR still converts as its code does.
  _variant_t error(Make(VT_ERROR, 7)), converted;
  ASSERT_EQ(VariantChangeType(&converted, &error, 0, VT_CY), S_OK);
  EXPECT_EQ(converted.cyVal.int64, 70000);
}

// Each kind compared in its own width, so bits past it never count; the same value of another kind is
// unequal. VT_INT, VT_UINT, VT_I1, VT_UI2 and VT_UI8 compare by value too (one of the two copies answered
// false for them). _variant_t and CComVariant answer as the helper does.
TEST(VariantUtil, EqualityTable) {
  const struct {
    VARIANT a, b;
    bool equal;
  } cases[] = {
      {Make(VT_EMPTY, 0), Make(VT_EMPTY, 5), true},
      {Make(VT_NULL, 0), Make(VT_NULL, 0), true},
      {Make(VT_EMPTY, 0), Make(VT_NULL, 0), false},
      {Make(VT_I1, 0x1FF), Make(VT_I1, 0x2FF), true},
      {Make(VT_UI1, 1), Make(VT_UI1, 2), false},
      {Make(VT_I2, 0x10005), Make(VT_I2, 5), true},
      {Make(VT_UI2, 5), Make(VT_UI2, 6), false},
      {Make(VT_BOOL, VARIANT_TRUE & 0xFFFF), Make(VT_BOOL, VARIANT_TRUE & 0xFFFF), true},
      {Make(VT_I4, 42), Make(VT_I4, 42), true},
      {Make(VT_INT, 42), Make(VT_INT, 42), true},
      {Make(VT_UINT, 42), Make(VT_UINT, 43), false},
      {Make(VT_ERROR, 42), Make(VT_ERROR, 42), true},
      {Make(VT_I4, 42), Make(VT_INT, 42), false},
      {Make(VT_I8, 1LL << 40), Make(VT_I8, 1LL << 40), true},
      {Make(VT_UI8, -1), Make(VT_UI8, -1), true},
      {Make(VT_CY, 10000), Make(VT_CY, 10001), false},
      {Make(VT_ARRAY | VT_I4, 0), Make(VT_ARRAY | VT_I4, 0), false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const auto& c = cases[i];
    EXPECT_EQ(VariantEqual(c.a, c.b), c.equal);
    EXPECT_EQ(VariantEqual(c.b, c.a), c.equal);
    if (!(c.a.vt & VT_ARRAY)) {  // a copy keeps every bit of a scalar
      EXPECT_EQ(_variant_t(c.a) == c.b, c.equal);
      EXPECT_EQ(CComVariant(c.a) == c.b, c.equal);
    }
  }
  const struct {
    _variant_t a, b;
    bool equal;
  } values[] = {
      {_variant_t(1.5), _variant_t(1.5), true},
      {_variant_t(1.5f), _variant_t(1.5f), true},
      {_variant_t(1.5), _variant_t(2.5), false},
      {_variant_t(L"tekst"), _variant_t(L"tekst"), true},
      {_variant_t(L"tekst"), _variant_t(L"Tekst"), false},
      {_variant_t(L""), _variant_t(Make(VT_BSTR, 0)), true},  // a null text is an empty one
      {_variant_t(L"1"), _variant_t(1L), false},
  };
  for (size_t i = 0; i < std::size(values); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(VariantEqual(values[i].a, values[i].b), values[i].equal);
    EXPECT_EQ(values[i].a == values[i].b, values[i].equal);
    EXPECT_EQ(CComVariant(values[i].a) == static_cast<const VARIANT&>(values[i].b), values[i].equal);
  }
}
