/*
 * Checks dates held as days since 30 December 1899, with the time as a fraction.
 */
#include <gtest/gtest.h>

#include "platform/com/com.h"

TEST(OleDate, KnownDaysAndRoundTrip) {
  DATE d;
  ASSERT_TRUE(MakeOleDate(1899, 12, 30, 0, 0, 0, &d));
  EXPECT_EQ(d, 0.0);
  ASSERT_TRUE(MakeOleDate(2019, 9, 1, 12, 0, 0, &d));
  // Day 43709, and noon is half a day.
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
  // Day -1 with 6/24 = 0.25 taken away from it, not added: -1.25, not -0.75.
  EXPECT_DOUBLE_EQ(d, -1.25);
  ASSERT_TRUE(VariantTimeToSystemTime(d, &st));
  EXPECT_EQ(st.wDay, 29);
  EXPECT_EQ(st.wHour, 6);
}
