#include "framework/services/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<BYTE> Bytes(const char* text) {
  return std::vector<BYTE>(text, text + std::char_traits<char>::length(text));
}

TEST(Base64, DecodesSkippingWhatIsNotInTheAlphabet) {
  const struct {
    const char* text;
    const char* bytes;
  } cases[] = {
      {"YWJj", "abc"},  {"Y W\r\nJ\tj", "abc"},  // blanks and line breaks between the characters
      {"YQ==", "a"},    {"YWI=", "ab"},          // a two- and a three-character group with their fill
      {"YQ", "a"},      {"YWJjZA", "abcd"},      // fill characters left out
      {"YWJjY", "abc"},                          // a single character left over gives no byte
      {"YW-Jj", "abc"},                          // outside the alphabet: skipped, as the decoder does
  };
  for (const auto& c : cases) {
    std::vector<BYTE> bytes;
    EXPECT_EQ(S_OK, Base64Decode(c.text, &bytes)) << c.text;
    EXPECT_EQ(Bytes(c.bytes), bytes) << c.text;
  }
  std::vector<BYTE> bytes;
  EXPECT_EQ(E_FAIL, Base64Decode("", &bytes));
  EXPECT_EQ(E_FAIL, Base64Decode(nullptr, &bytes));
}

TEST(Base64, TheBufferIsMeasuredFilledAndNeverOverrun) {
  const char text[] = "YWJjZGVm";  // "abcdef"
  size_t size = 0;
  EXPECT_FALSE(Base64DecodeBuffer(text, 8, nullptr, &size));  // a null buffer only measures
  EXPECT_EQ(6u, size);

  BYTE buffer[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  size = 4;
  EXPECT_FALSE(Base64DecodeBuffer(text, 8, buffer, &size));  // too small: what fits, and the whole count
  EXPECT_EQ(6u, size);
  EXPECT_EQ(0, std::string(reinterpret_cast<char*>(buffer), 4).compare("abcd"));
  EXPECT_EQ(0, buffer[4]);

  size = sizeof buffer;
  EXPECT_TRUE(Base64DecodeBuffer(text, 4, buffer, &size));  // the length ends the input
  EXPECT_EQ(3u, size);
  size = sizeof buffer;
  EXPECT_TRUE(Base64DecodeBuffer("YWJj\0ZGVm", 9, buffer, &size));  // and so does a zero byte
  EXPECT_EQ(3u, size);

  EXPECT_FALSE(Base64DecodeBuffer(nullptr, 4, buffer, &size));
  EXPECT_FALSE(Base64DecodeBuffer(text, 8, buffer, nullptr));
}

}  // namespace
