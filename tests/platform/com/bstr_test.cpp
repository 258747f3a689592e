/*
 * Checks that a BSTR carries its own length, so a null inside the text counts and a terminator
 * still follows it.
 */
#include <gtest/gtest.h>

#include "platform/com/com.h"

TEST(Bstr, LengthCountsCharactersAndKeepsEmbeddedNulls) {
  BSTR b = SysAllocStringLen(L"a\0b", 3);
  EXPECT_EQ(SysStringLen(b), 3u);
  EXPECT_EQ(SysStringByteLen(b), 3 * sizeof(wchar_t));
  EXPECT_EQ(b[3], L'\0');
  SysFreeString(b);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
}
