// Statement files made to hurt the import: nesting past any reader's depth, and bytes that do not say what
// their declaration says. Each is refused with the import's words and changes nothing; the files are made
// here from a valid filing.
#include <gtest/gtest.h>

#include "tests/statement/statement_xml_fixture.h"

namespace {

using namespace esfxmltest;
using namespace StatementXml;

// The valid filing with text put in after the header's last element, or after the root's last part.
std::string Filing(const std::string& inHeader, const std::string& afterParts = std::string()) {
  std::string bytes = ReadFile(DataPath("inna_12.xml"));
  ReplaceAll(bytes, "</jin:WariantSprawozdania>", "</jin:WariantSprawozdania>" + inHeader);
  const size_t end = bytes.rfind("</tns:JednostkaInna>");
  bytes.insert(end, afterParts);
  return bytes;
}

std::string Nested(size_t depth) {
  std::string text;
  for (size_t i = 0; i < depth; ++i) text += "<a>";
  for (size_t i = 0; i < depth; ++i) text += "</a>";
  return text;
}

std::string Declared(std::string bytes, const std::string& encoding) {
  ReplaceAll(bytes, "encoding=\"UTF-8\"", "encoding=\"" + encoding + "\"");
  return bytes;
}

TEST(HostileImport, FilesThatReadOtherwiseElsewhereOrTooDeepAreRefused) {
  const std::string filing = ReadFile(DataPath("inna_12.xml"));
  ASSERT_NE(std::string::npos, filing.find("encoding=\"UTF-8\""));
  ASSERT_NE(std::string::npos, filing.find("\xC3\xB3"));  // the filing holds Polish letters (ó)
  std::string latin2 = filing;
  ReplaceAll(latin2, "\xC3\xB3", "\xF3");
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  const Case cases[] = {
      // Every reader recursing once a level would run out of stack long before the end of these.
      {"30,000 levels in the header", Filing(Nested(30000)), "more than 256 levels"},
      {"258 levels in the header", Filing(Nested(256)), "more than 256 levels"},
      {"30,000 levels after the parts", Filing("", Nested(30000)), "more than 256 levels"},
      // UTF-8 bytes that every other reader reads as other characters, or not at all.
      {"UTF-8 under US-ASCII", Declared(filing, "US-ASCII"), "deklaruje kodowanie us-ascii"},
      {"UTF-8 under ISO-8859-1", Declared(filing, "ISO-8859-1"), "deklaruje kodowanie iso-8859-1"},
      {"UTF-8 under UTF-16", Declared(filing, "UTF-16"), "deklaruje kodowanie utf-16"},
      // Another encoding, written as declared: only UTF-8 is taken, and the answer says so.
      {"ISO-8859-2 as declared", Declared(latin2, "ISO-8859-2"), "Importowane są tylko pliki w kodowaniu UTF-8."},
      {"UTF-16 with its mark", std::string("\xFF\xFE<\0?\0x\0m\0l\0", 12),
       "Importowane są tylko pliki w kodowaniu UTF-8."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFile file("wrogi.xml", c.bytes);
    _RecordsetPtr header = NewHeader(), elements = NewElements();
    const auto before = Snapshot(header);
    std::string error;
    bool asked = false;
    ImportHooks hooks;
    hooks.confirmInvalid = [&asked](const std::string&) { return asked = true; };
    EXPECT_EQ(ESF_E_IMPORT_FILE, ImportujPlik(file.path(), header, elements, hooks, &error));
    EXPECT_NE(std::string::npos, error.find(c.reason)) << error;
    EXPECT_FALSE(asked);
    EXPECT_EQ(before, Snapshot(header));
    EXPECT_EQ(0, elements->GetRecordCount());
  }
  // Declarations that read the bytes alike still import, and so does the deepest nesting libxml2 takes: an
  // element inside 256 open ones.
  std::string ascii;
  for (char c : Declared(filing, "US-ASCII")) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x80)
      ascii += c;
    else if (u >= 0xC0)
      ascii += 'x';  // a letter for each character written in several bytes
  }
  for (const std::string& bytes : {ascii, Filing(Nested(255))}) {
    TempFile file("dobry.xml", bytes);
    _RecordsetPtr header = NewHeader(), elements = NewElements();
    std::string error;
    ImportHooks hooks;
    hooks.confirmInvalid = [](const std::string&) { return false; };
    EXPECT_NE(ESF_E_IMPORT_FILE, ImportujPlik(file.path(), header, elements, hooks, &error)) << error;
  }
}

}  // namespace
