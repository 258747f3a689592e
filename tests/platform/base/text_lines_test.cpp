// Lines of a text read alike whatever ends them: LF, CR LF or CR alone, from a text or from a stream.
#include "platform/base/text_lines.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> FromText(const std::string& text) {
  std::vector<std::string> lines;
  TextLines reader(text);
  for (std::string_view line; reader.Next(&line);) lines.emplace_back(line);
  return lines;
}

std::vector<std::string> FromStream(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  StreamTextLines reader(in);
  for (std::string_view line; reader.Next(&line);) lines.emplace_back(line);
  return lines;
}

TEST(TextLines, LfCrLfAndCrAloneEndLinesAlike) {
  using Lines = std::vector<std::string>;
  const struct {
    const char* text;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"# komentarz\raccount;1;A\r", {"# komentarz", "account;1;A"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\r\rb", {"a", "", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},  // CR, then CR LF: two ends
      {"a\n\rb", {"a", "", "b"}},    // LF, then CR: two ends
      {"\r\n", {""}},
      {"\r", {""}},
      {"\n", {""}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a;\"x\"\rb", {"a;\"x\"", "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FromText(c.text), c.lines);
    EXPECT_EQ(FromStream(c.text), c.lines);
  }
}

}  // namespace
