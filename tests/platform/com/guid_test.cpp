/*
 * Checks GUID text both ways, and that bad text yields the null id.
 */
#include <gtest/gtest.h>

#include "platform/com/com.h"

TEST(Guid, TextRoundTripAndBadText) {
  constexpr GUID g = MakeGuid("{1F202F96-0A52-4591-8760-F3BAF48FEEDC}");
  // 32 hex digits, 4 hyphens, 2 braces and the terminating null make 39.
  wchar_t buf[39];
  ASSERT_EQ(StringFromGUID2(g, buf, 39), 39);
  EXPECT_STREQ(buf, L"{1F202F96-0A52-4591-8760-F3BAF48FEEDC}");
  CLSID back;
  EXPECT_EQ(CLSIDFromString(buf, &back), S_OK);
  EXPECT_EQ(back, g);
  EXPECT_EQ(CLSIDFromString(L"{1F202F96-0A52-4591-8760-F3BAF48FEEDX}", &back), CO_E_CLASSSTRING);
  EXPECT_EQ(back, CLSID_NULL);
  EXPECT_EQ(StringFromGUID2(g, buf, 10), 0);
}
