// The strict UTF-8 check: a fault is found, at its byte, wherever it falls against the blocks of ASCII the
// check skips at once.
#include <gtest/gtest.h>

#include <string>

#include "platform/com/comdef.h"

TEST(Utf8Check, FaultsAreFoundAtTheirByteAroundEveryBlock) {
  struct Case {
    const char* name;
    const char* sequence;  // put after `at` ASCII bytes, with more ASCII after it
    bool valid;
  };
  const Case cases[] = {
      {"two-byte", "\xC5\xBC", true},        {"four-byte", "\xF0\x9D\x84\x9E", true},
      {"stray continuation", "\x80", false}, {"overlong", "\xC0\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},  {"past the last character", "\xF4\x90\x80\x80", false},
      {"cut by ASCII", "\xE2\x82", false},
  };
  for (size_t at : {0, 7, 8, 31, 32, 33, 63, 64, 70}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " after " + std::to_string(at));
      const std::string text = std::string(at, 'A') + c.sequence + std::string(40, 'B');
      size_t bad = size_t(-1);
      EXPECT_EQ(c.valid, _com_util::IsUtf8(text.data(), text.size(), &bad));
      if (!c.valid) {
        EXPECT_EQ(at, bad);
      }
    }
    // A sequence cut by the end of the text.
    const std::string cut = std::string(at, 'A') + "\xC5";
    size_t bad = 0;
    EXPECT_FALSE(_com_util::IsUtf8(cut.data(), cut.size(), &bad));
    EXPECT_EQ(at, bad);
  }
}
