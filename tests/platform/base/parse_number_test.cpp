// Whole numbers from outside: the text whole within the field's bounds, or refused; never wrapped.
#include "platform/base/parse_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

// Each text read into fields of several widths: what each takes (nullopt-like: refused).
TEST(ParseNumber, AWholeNumberFitsItsFieldOrIsRefused) {
  constexpr long long kRefused = std::numeric_limits<long long>::min();
  const struct {
    const char* text;
    long long asInt;       // int, 0 to INT_MAX (a control's id)
    long long asUnsigned;  // uint32_t, 1 to its max (a grid's row)
    long long asSigned64;  // long long, whole range
  } cases[] = {
      {"0", 0, kRefused, 0},
      {"1", 1, 1, 1},
      {"154", 154, 154, 154},
      {"2147483647", 2147483647, 2147483647, 2147483647},
      {"2147483648", kRefused, 2147483648LL, 2147483648LL},
      {"4294967295", kRefused, 4294967295LL, 4294967295LL},
      {"4294967296", kRefused, kRefused, 4294967296LL},
      {"4294967297", kRefused, kRefused, 4294967297LL},  // row 1, had it wrapped
      {"4294967450", kRefused, kRefused, 4294967450LL},  // control 154
      {"4294974296", kRefused, kRefused, 4294974296LL},  // window 7000
      {"9223372036854775807", kRefused, kRefused, 9223372036854775807LL},
      {"9223372036854775808", kRefused, kRefused, kRefused},
      {"18446744073709551617", kRefused, kRefused, kRefused},  // 1 past 2^64
      {"99999999999999999999999999", kRefused, kRefused, kRefused},
      {"-1", kRefused, kRefused, -1},
      {"-9223372036854775807", kRefused, kRefused, -9223372036854775807LL},
      {"-9223372036854775809", kRefused, kRefused, kRefused},
      {"-0", kRefused, kRefused, 0},
      {"007", 7, 7, 7},
      {"", kRefused, kRefused, kRefused},
      {"-", kRefused, kRefused, kRefused},
      {"+1", kRefused, kRefused, kRefused},
      {" 1", kRefused, kRefused, kRefused},
      {"1 ", kRefused, kRefused, kRefused},
      {"1x", kRefused, kRefused, kRefused},
      {"0x10", kRefused, kRefused, kRefused},
      {"1e3", kRefused, kRefused, kRefused},
      {"1.0", kRefused, kRefused, kRefused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int i = -5;
    const bool intTaken = ParseWholeNumber<int>(c.text, 0, std::numeric_limits<int>::max(), &i);
    EXPECT_EQ(intTaken ? i : kRefused, c.asInt);
    if (!intTaken) {
      EXPECT_EQ(-5, i);  // untouched
    }
    uint32_t u = 0;
    EXPECT_EQ(ParseWholeNumber<uint32_t>(c.text, 1, std::numeric_limits<uint32_t>::max(), &u) ? (long long)u : kRefused,
              c.asUnsigned);
    long long ll = 0;
    const bool llTaken = ParseWholeNumber<long long>(c.text, &ll);
    EXPECT_EQ(llTaken ? ll : kRefused, c.asSigned64);
    // Wide text reads alike.
    const std::string narrow = c.text;
    int wide = -5;
    EXPECT_EQ(
        ParseWholeNumber<int>(std::wstring(narrow.begin(), narrow.end()), 0, std::numeric_limits<int>::max(), &wide)
            ? wide
            : kRefused,
        c.asInt);
  }
}

// Bounds of the field itself: both ends taken, one past each refused.
TEST(ParseNumber, TheBoundsAreTakenAndNothingPastThem) {
  long v = 0;
  EXPECT_TRUE(ParseWholeNumber<long>("101", 101, 604, &v) && v == 101);
  EXPECT_TRUE(ParseWholeNumber<long>("604", 101, 604, &v) && v == 604);
  EXPECT_FALSE(ParseWholeNumber<long>("100", 101, 604, &v));
  EXPECT_FALSE(ParseWholeNumber<long>("605", 101, 604, &v));
  EXPECT_TRUE(ParseWholeNumber<long>("-3", -3, 3, &v) && v == -3);
  EXPECT_FALSE(ParseWholeNumber<long>("-4", -3, 3, &v));
  long long lowest = 0;
  EXPECT_TRUE(ParseWholeNumber<long long>("-9223372036854775808", &lowest));
  EXPECT_EQ(std::numeric_limits<long long>::min(), lowest);
}

}  // namespace
