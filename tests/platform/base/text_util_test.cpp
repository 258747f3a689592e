// The one rule of each text job every layer uses: blanks, trimming, XML escaping and UTF-8.
#include "platform/base/text_util.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/com/comdef.h"

// The C locale's white space, the same for narrow and wide text whatever the locale; vertical tab and form
// feed count (the wide copies trimmed them, the narrow ones did not), no Unicode space does.
TEST(TextUtil, BlanksAndTrimTable) {
  const struct {
    const wchar_t* text;
    const wchar_t* trimmed;
  } cases[] = {
      {L"", L""},
      {L" \t\r\n\v\f", L""},
      {L"  a b  ", L"a b"},
      {L"\va\f", L"a"},
      {L"\ta\r\n", L"a"},
      {L"a", L"a"},
      {L"\u00A0a\u00A0", L"\u00A0a\u00A0"},  // a no-break space is text
      {L"\u2003a", L"\u2003a"},              // so is an em space, in any locale
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(_com_util::ToUtf8(c.text));
    EXPECT_EQ(Trim(std::wstring(c.text)), c.trimmed);
    EXPECT_EQ(Trim(_com_util::ToUtf8(c.text)), _com_util::ToUtf8(c.trimmed));
    const bool blank = *c.trimmed == L'\0';
    EXPECT_EQ(IsBlankText(std::wstring_view(c.text)), blank);
    EXPECT_EQ(IsBlankText(_com_util::ToUtf8(c.text)), blank);
  }
  EXPECT_FALSE(IsBlank(char(0xC2)));  // a UTF-8 lead byte is no blank, signed char or not
  // XML's own white space has no vertical tab or form feed.
  for (char c : std::string(" \t\r\n")) EXPECT_TRUE(IsXmlSpace(static_cast<unsigned char>(c)));
  for (char c : std::string("\v\fa")) EXPECT_FALSE(IsXmlSpace(static_cast<unsigned char>(c)));
}

// Names as a person reads them: blanks around and inside, and letter case, of ASCII and of the Latin letters
// (Polish ones among them) whatever the locale; other characters stay as they are.
TEST(TextUtil, NameKeyTable) {
  const struct {
    const wchar_t* name;
    const wchar_t* key;
  } cases[] = {
      {L"", L""},
      {L" \t\n", L""},
      {L"  S1 ", L"s1"},
      {L"S  \t 1", L"s 1"},
      {L"ĄĆĘŁŃÓŚŹŻ", L"ąćęłńóśźż"},
      {L"ąćęłńóśźż", L"ąćęłńóśźż"},
      {L"ÀÉÖØÞ×ß", L"àéöøþ×ß"},  // the sign of multiplication and the sharp s have no capital here
      {L"ĀĞİĲĹĽŊŒŠŸŽ", L"āğiĳĺľŋœšÿž"},
      {L"ıĸŉſ", L"ıĸŉſ"},
      {L"UM/1\u00A0", L"um/1\u00A0"},  // a no-break space is text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(_com_util::ToUtf8(c.name));
    EXPECT_EQ(NameKey(c.name), c.key);
  }
}

// Each character each rule replaces. Element content leaves quotes alone; a double-quoted attribute value
// escapes " and keeps tab and line ends by reference; the stored-tree form escapes all five entities and
// keeps a carriage return by reference.
TEST(TextUtil, XmlEscapeTable) {
  const struct {
    const char* text;
    const char* content;
    const char* attribute;
    const char* everyEntity;
  } cases[] = {
      {"a&b", "a&amp;b", "a&amp;b", "a&amp;b"},
      {"<x>", "&lt;x&gt;", "&lt;x&gt;", "&lt;x&gt;"},
      {"]]>", "]]&gt;", "]]&gt;", "]]&gt;"},
      {"\"q\"", "\"q\"", "&quot;q&quot;", "&quot;q&quot;"},
      {"it's", "it's", "it's", "it&apos;s"},
      {"a\tb\nc\rd", "a\tb\nc\rd", "a&#9;b&#10;c&#13;d", "a\tb\nc&#13;d"},
      {"zażółć", "zażółć", "zażółć", "zażółć"},
      {"", "", "", ""},
      {"&amp;", "&amp;amp;", "&amp;amp;", "&amp;amp;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(XmlEscaped(c.text, XmlEscape::kContent), c.content);
    EXPECT_EQ(XmlEscaped(c.text, XmlEscape::kAttribute), c.attribute);
    EXPECT_EQ(XmlEscaped(c.text, XmlEscape::kEveryEntity), c.everyEntity);
  }
  std::string out = "x=\"";
  AppendXmlEscaped(out, "1<2", XmlEscape::kAttribute);
  EXPECT_EQ(out, "x=\"1&lt;2");
}

// Malformed UTF-8 becomes U+FFFD: an overlong form (C0 AF would be "/"), an encoded surrogate and a value
// past U+10FFFF are never read as characters, and a truncated sequence is one replacement, not one a byte.
TEST(TextUtil, Utf8Table) {
  const struct {
    std::string utf8;
    std::wstring wide;
  } cases[] = {
      {"", L""},
      {"abc", L"abc"},
      {"\xC5\xBC\xC3\xB3\xC5\x82w", L"\u017C\u00F3\u0142w"},
      {"\xF0\x9F\x98\x80", L"\U0001F600"},
      {"\xC0\xAF", L"\uFFFD"},
      {"\xED\xA0\x80", L"\uFFFD"},
      {"\xF4\x90\x80\x80", L"\uFFFD"},
      {"a\xE2\x82", L"a\uFFFD"},
      {"\xE2\x82z", L"\uFFFDz"},
      {"\x80z", L"\uFFFDz"},
      {"\xFFz", L"\uFFFDz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(_com_util::FromUtf8(c.utf8), c.wide);
    EXPECT_EQ(_com_util::FromUtf8(c.utf8.c_str()), c.wide);
  }
  EXPECT_EQ(_com_util::ToUtf8(L"\u017C\U0001F600"), "\xC5\xBC\xF0\x9F\x98\x80");
  EXPECT_EQ(_com_util::ToUtf8(std::wstring(1, wchar_t(0xD800))), "\xEF\xBF\xBD");  // a lone surrogate
  EXPECT_EQ(_com_util::ToUtf8(static_cast<const wchar_t*>(nullptr)), "");
  EXPECT_EQ(_com_util::FromUtf8(static_cast<const char*>(nullptr)), L"");
  // A BSTR is read to its length, past a null character; a null BSTR is empty.
  BSTR text = SysAllocStringLen(L"a\0b", 3);
  EXPECT_EQ(_com_util::BstrToUtf8(text), std::string("a\0b", 3));
  EXPECT_EQ(_com_util::ToUtf8(text), "a");
  SysFreeString(text);
  EXPECT_EQ(_com_util::BstrToUtf8(nullptr), "");
}
