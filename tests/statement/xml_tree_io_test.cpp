#include "statement/xml_tree_io.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/comdef.h"
#include "platform/com/variant_util.h"
#include "statement/stored_xml.h"

namespace {

// A long text stays in the parsed UTF-8 and is written from there: escaped, and in the stored form as
// UTF-16 with pairs beyond the BMP, the same as a text the tree holds itself.
TEST(XmlTreeIo, LongTextsAreWrittenFromWhereTheyWereParsed) {
  std::string run;
  while (run.size() < 70 * 1024) run += "Zażółć & <gęślą> \"jaźń\" \xF0\x9D\x84\x9E ";
  std::string escaped;
  for (char c : run) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += c;
    }
  }
  // The mark is no XML character, but a text that starts with it must not be taken for a reference either.
  std::string text =
      "<r a=\"\x01"
      "0\"><t>" +
      escaped +
      "</t><u>\x01"
      "0</u><s>krótki</s></r>";
  wptree tree;
  LargeTexts large;
  std::string why;
  ASSERT_TRUE(ParseXmlInPlace(text, tree, large, why)) << why;
  ASSERT_EQ(2u, large.size());
  EXPECT_EQ(L"krótki", tree.get<std::wstring>(L"r.s"));
  EXPECT_EQ(
      L"\x01"
      L"0",
      tree.get<std::wstring>(L"r.<xmlattr>.a"));

  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r a=\"\x01"
      "0\"><t>" +
      escaped +
      "</t><u>\x01"
      "0</u><s>krótki</s></r>";
  std::string written;
  (void)WriteXml(tree, large, written);
  EXPECT_EQ(expected, written);

  _variant_t stored;
  ASSERT_EQ(S_OK, WriteXml(tree, large, &stored));
  const BYTE* data = nullptr;
  size_t size = 0;
  ASSERT_EQ(S_OK, ReadByteArrayVariant(&stored, &data, &size));
  std::wstring back;
  ASSERT_EQ(S_OK, DecodeStoredXml(data, size, back));
  EXPECT_EQ(_com_util::FromUtf8(expected), back);
}

// The stored form of pieces of UTF-8 is the UTF-16 of their text, whichever way ASCII runs and longer
// characters fall against the blocks the writer widens at once, piece ends included.
// Read as an XML reader reads: a line break is a line feed however the file writes it, a tab or line break
// written in an attribute's value is a space; a character reference keeps what it names, and is written back
// as one where a reader would not keep the character otherwise. Comments and CDATA sections are not
// attribute values.
TEST(XmlTreeIo, LineBreaksAndAttributeValuesAreReadAsAnXmlReaderReadsThem) {
  const struct {
    const char* text;
    const wchar_t* t;  // the text of r.t
    const wchar_t* a;  // the attribute r.t.a
    const char* written;
  } cases[] = {
      {"<r><t a=\"x\">1\r\n2\r3\n4</t></r>", L"1\n2\n3\n4", L"x", "<r><t a=\"x\">1\n2\n3\n4</t></r>"},
      {"<r><t a=\"x\">1&#13;2&#13;&#10;3</t></r>", L"1\r2\r\n3", L"x", "<r><t a=\"x\">1&#13;2&#13;\n3</t></r>"},
      {"<r><t a=\"S\t(1)\r\n>\n\">v</t></r>", L"v", L"S (1) > ", "<r><t a=\"S (1) &gt; \">v</t></r>"},
      {"<r><t a='&#9;&#10;&#13;'>v</t></r>", L"v", L"\t\n\r", "<r><t a=\"&#9;&#10;&#13;\">v</t></r>"},
      {"<r><!-- a=\"\t\" --><t a=\"x\"><![CDATA[b=\"\t\"]]></t></r>", L"b=\"\t\"", L"x",
       "<r><t a=\"x\">b=&quot;\t&quot;</t></r>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    wptree tree;
    LargeTexts large;
    std::string why;
    ASSERT_TRUE(ParseXmlInPlace(text, tree, large, why)) << why;
    EXPECT_EQ(c.t, tree.get<std::wstring>(L"r.t"));
    EXPECT_EQ(c.a, tree.get<std::wstring>(L"r.t.<xmlattr>.a"));
    std::string written;
    WriteXml(tree, large, written);
    EXPECT_EQ(std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n") + c.written, written);
  }
}

TEST(XmlTreeIo, StoredPiecesAreTheUtf16OfTheirText) {
  const std::string ascii = "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlq";  // 48 bytes
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"ASCII only, block and tail", {ascii, ascii.substr(0, 17), ascii.substr(0, 15), ""}},
      {"two-byte character at a block's last byte", {ascii.substr(0, 15) + "\xC5\xBC" + ascii}},
      {"three-byte character across a block's end", {ascii.substr(0, 14) + "\xE2\x82\xAC" + ascii.substr(0, 20)}},
      {"four-byte character first, then blocks", {"\xF0\x9D\x84\x9E" + ascii + "\xC3\xB3"}},
      {"non-ASCII ends a piece, the next starts mid-block", {ascii.substr(0, 31) + "\xC5\x82", ascii.substr(0, 3)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string whole;
    std::vector<std::string_view> views;
    for (const std::string& piece : c.pieces) {
      whole += piece;
      views.push_back(piece);
    }
    _variant_t stored;
    ASSERT_EQ(S_OK, WriteStoredXmlPieces(views, &stored));
    const BYTE* data = nullptr;
    size_t size = 0;
    ASSERT_EQ(S_OK, ReadByteArrayVariant(&stored, &data, &size));
    std::vector<BYTE> expected;
    ASSERT_EQ(S_OK, EncodeStoredXml(_com_util::FromUtf8(whole), expected));
    EXPECT_EQ(expected, std::vector<BYTE>(data, data + size));
  }
}

// A part is trimmed in one walk: signatures go wherever their namespace is bound, the blanks between child
// elements go at every level, a leaf's blanks stay, and so do those of an element left with no child once
// its signature is gone.
TEST(XmlTreeIo, StripSignaturesDropsSignaturesAndLayoutBlanks) {
  const std::wstring text =
      L"<p:A xmlns:p=\"urn:p\">\n  <p:B>\n    <p:C> </p:C>\n    <s:Signature xmlns:s=\"http://www.w3.org/2000/09/"
      L"xmldsig#\"><s:X/></s:Signature>\n  </p:B>\n  <p:D>\n    <Signature xmlns=\"http://www.w3.org/2000/09/"
      L"xmldsig#\"/>\n  </p:D>\n  <p:Signature>  <p:E>1</p:E></p:Signature>\n</p:A>";
  wptree tree;
  std::string why;
  ASSERT_TRUE(ParseXml(text, tree, why)) << why;
  wptree& element = tree.begin()->second;
  XmlNamespaceScope scope;
  AddNamespaceScope(element, scope);
  std::set<std::wstring> used;
  StripSignatures(element, scope, used);
  std::string written;
  (void)WriteXml(tree, {}, written);
  EXPECT_EQ(
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<p:A xmlns:p=\"urn:p\"><p:B><p:C>&#32;</p:C></p:B><p:D>\n    \n  "
      "</p:D><p:Signature><p:E>1</p:E></p:Signature></p:A>",
      written);
  EXPECT_EQ(std::set<std::wstring>{L"p"}, used);
}

}  // namespace

namespace {

TEST(XmlTreeIo, RawElementOfAStoredPart) {
  RawElement raw;
  ASSERT_TRUE(
      ScanRawElement("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- c -->"
                     "<a:P xmlns:a=\"urn:a\" b:x=\"1 > 0\"\txmlns:b='urn:b'><a:B k='v'>t &amp; &#65; &#x42;</a:B>"
                     "<a:C/><a:D>\r\n</a:D ></a:P>\n",
                     raw));
  EXPECT_EQ(raw.name, "a:P");
  EXPECT_EQ(raw.startTag, "<a:P b:x=\"1 > 0\">");
  EXPECT_EQ(raw.rest, "<a:B k='v'>t &amp; &#65; &#x42;</a:B><a:C/><a:D>\r\n</a:D ></a:P>");
  const std::vector<std::pair<std::string_view, std::string_view>> declarations{{"xmlns:a", "urn:a"},
                                                                                {"xmlns:b", "urn:b"}};
  EXPECT_EQ(raw.declarations, declarations);
  EXPECT_EQ(raw.attributes, std::vector<std::string_view>{"b:x"});
  EXPECT_EQ(raw.prefixes, (std::set<std::string_view>{"a", "b"}));

  ASSERT_TRUE(ScanRawElement("<P xmlns=\"urn:a\"/>", raw));
  EXPECT_EQ(raw.startTag, "<P/>");
  EXPECT_EQ(raw.rest, "");
  EXPECT_EQ(raw.prefixes, std::set<std::string_view>{""});

  // What a parse would change or refuse is left to it.
  const char* refused[] = {
      "<a:P xmlns:a='u'><a:B xmlns:a='v'/></a:P>",  // a declaration below the root
      "<a:P><!-- c --></a:P>",                      // a comment inside
      "<a:P><![CDATA[x]]></a:P>",                   // CDATA
      "<a:P><?pi x?></a:P>",                        // a processing instruction
      "<a:P>&nbsp;</a:P>",                          // an entity XML does not predefine
      "<a:P>&#x;</a:P>",                            // a character reference without digits
      "<a:P>a & b</a:P>",                           // a bare ampersand
      "<a:P>a&#13;b</a:P>",                         // a carriage return kept by reference
      "<a:P>a&#x0d;b</a:P>",
      "<a:P><a:B/>\n<a:C/></a:P>",  // blanks between elements
      "<a:P><a:B/>tail</a:P>",      // text beside elements
      "<a:P k='&amp;'/>",           // a reference in an attribute value
      "<a:P><a:B></a:C></a:P>",     // tags that do not match
      "<a:P></a:P><a:Q/>",          // content after the root element
      "<a:P>",                      // cut short
      "<a:P k='1'k2='2'/>",         // attributes not set apart
      "<!DOCTYPE a:P><a:P/>",       // a document type
      "",
  };
  for (const char* text : refused) EXPECT_FALSE(ScanRawElement(text, raw)) << text;
}

}  // namespace
