// The safe parse into libxml2's own tree that signing code works on: the same refusals as the DOM.
#include "platform/msxml/libxml_tree.h"

#include <gtest/gtest.h>
#include <libxml/tree.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

using esf_msxml::ParseBytesSafely;
using esf_msxml::ParseFileSafely;
using esf_msxml::SafeParseOptions;

// The string's bytes go in with their exact count and no terminator, so the empty case reaches the
// parser as zero bytes.
std::shared_ptr<esf_msxml::Tree> Parse(const std::string& xml, const SafeParseOptions& options, std::wstring* reason) {
  return ParseBytesSafely(reinterpret_cast<const unsigned char*>(xml.data()), xml.size(), options, reason);
}

TEST(LibxmlTree, RefusesWhatTheDomRefuses) {
  // The internal subset and the external identifier expect this same sentence: the declaration
  // itself is refused, whatever it holds.
  const std::wstring kDoctype =
      L"dokument zawiera deklarację typu dokumentu (DOCTYPE), której plik nie może mieć w wierszu 1";
  SafeParseOptions small;
  // With this cap the document of 3 + 2000 + 4 = 2007 bytes is over 1 KB, though it is
  // well-formed.
  small.maxKB = 1;
  struct Case {
    const char* name;
    std::string xml;
    SafeParseOptions options;
    std::wstring reason;  // "" when any reason will do
  } cases[] = {
      {"doctype", "<!DOCTYPE a [<!ELEMENT a (#PCDATA)>]><a>x</a>", {}, kDoctype},
      {"external entity", "<!DOCTYPE a SYSTEM \"file:///etc/passwd\"><a/>", {}, kDoctype},
      {"over the cap", "<a>" + std::string(2000, 'x') + "</a>", small,
       L"dokument jest większy niż dopuszczalne 1 KB (ustawienie MaxXMLSize)"},
      // The line the parser stopped at is named.
      {"unknown entity", "<a>\n&x;</a>", {}, L"nieznana encja &x; w elemencie a w wierszu 2"},
      {"not well-formed", "<a><b></a>", {}, L""},
      {"empty", "", {}, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A value no parse gives, so a refusal that leaves the reason unwritten fails wherever a text
    // is expected.
    std::wstring reason = L"unset";
    EXPECT_EQ(Parse(c.xml, c.options, &reason), nullptr);
    if (!c.reason.empty()) {
      EXPECT_EQ(reason, c.reason);
    }
  }
}

TEST(LibxmlTree, KeepsWhitespaceOnlyWhenAsked) {
  const std::string xml = "<a>\n  <b>x</b>\n</a>";
  for (bool keep : {false, true}) {
    SafeParseOptions options;
    options.preserveWhiteSpace = keep;
    std::wstring reason;
    auto tree = Parse(xml, options, &reason);
    ASSERT_NE(tree, nullptr) << keep;
    // For the sample, the first child of a is the text "\n  " when whitespace is kept and the
    // element b when it is dropped, so the type of this one node tells the two settings apart.
    xmlNodePtr first = xmlDocGetRootElement(tree->doc)->children;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->type == XML_TEXT_NODE, keep);
  }
}

TEST(LibxmlTree, ReadsOnlyARegularFile) {
  char dir[] = "/tmp/esf_libxml_tree_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/a.xml";
  const std::string fifo = std::string(dir) + "/fifo";
  FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("<a><b/></a>", f);
  std::fclose(f);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  std::wstring reason;
  auto tree = ParseFileSafely(file.c_str(), {}, &reason);
  ASSERT_NE(tree, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(xmlDocGetRootElement(tree->doc)->name), "a");
  // A FIFO would block the reader: refused without opening it for reading.
  EXPECT_EQ(ParseFileSafely(fifo.c_str(), {}, &reason), nullptr);
  // Widening byte by byte is enough because the path is plain ASCII: mkdtemp fills the X's with
  // ASCII characters.
  EXPECT_EQ(reason, L"nie można odczytać pliku " + std::wstring(fifo.begin(), fifo.end()));

  // rmdir removes only an empty directory, so both entries go first.
  unlink(file.c_str());
  unlink(fifo.c_str());
  rmdir(dir);
}

}  // namespace
