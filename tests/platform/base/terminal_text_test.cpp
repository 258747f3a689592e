// Text from elsewhere on a terminal: shown, never acted on.
#include "platform/base/terminal_text.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(TerminalText, WhatATerminalWouldActOnIsShownEscaped) {
  const struct {
    const char* what;
    std::string text, shown;
  } cases[] = {
      {"plain text and Polish letters", "Zażółć gęślą jaźń\tnr 5 \\ x", "Zażółć gęślą jaźń\tnr 5 \\ x"},
      {"an escape sequence", "\x1b[31mczerwony\x1b[0m", "\\e[31mczerwony\\e[0m"},
      {"a carriage return and a bell", "a\rb\x07", "a\\rb\\x07"},
      {"a line feed inside the text", "a\nb", "a\\nb"},
      {"control bytes and DEL", std::string("a\0b\x01\x7f", 5), "a\\x00b\\x01\\x7F"},
      {"a byte order mark", "\xEF\xBB\xBFok", "\\u{FEFF}ok"},
      {"a C1 control",
       "a\xC2\x9B"
       "31m",
       "a\\u{009B}31m"},
      {"marks that turn the direction of text",
       "a\xE2\x80\xAE"
       "cba\xE2\x81\xA6",
       "a\\u{202E}cba\\u{2066}"},
      {"bytes of no character", "a\xFF\xC3(b\xE2\x82", "a\\xFF\\xC3(b\\xE2\\x82"},
      {"a character of four bytes", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.shown, TerminalSafe(c.text));
  }
}

// Lines pass one at a time, whole; what is left of a last line goes out as the stream goes.
TEST(TerminalText, TheStreamEscapesEachLineWhole) {
  std::ostringstream to;
  {
    TerminalSafeStream safe(to);
    safe << "pierwsza \xC5" << std::flush << "\xBC\x1b\n";
    EXPECT_EQ("pierwsza ż\\e\n", to.str());
    safe << "ostatnia\r";
  }
  EXPECT_EQ("pierwsza ż\\e\nostatnia\\r", to.str());
}

// A name's own line feeds stay in its line, escaped, wherever a message quotes it, also when the name comes in
// pieces; a line feed beside a part of the name that is not the whole of it ends its line.
TEST(TerminalText, ANamesLineFeedsDoNotEndItsLine) {
  std::ostringstream to;
  {
    TerminalSafeStream safe(to);
    safe.KeepWhole({"/tmp/a\nb.xml", "x\n"});
    safe << "esf: cannot read '/tmp/a\n" << std::flush;
    EXPECT_EQ("", to.str());
    safe << "b.xml': No such file\nesf: /tmp/a\nc\n";
    safe << "x\n";
  }
  EXPECT_EQ("esf: cannot read '/tmp/a\\nb.xml': No such file\nesf: /tmp/a\nc\nx\\n", to.str());
}

}  // namespace
