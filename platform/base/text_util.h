// Blanks of text and XML's own text rules, one rule each for every layer: blank characters, trimming,
// XML white space and the escaping of text into XML.
#pragma once

#include <cstdint>
#include <cwctype>
#include <string>
#include <string_view>

// ---- blanks --------------------------------------------------------------------------------------
// White space as the C locale has it (space, tab, line feed, vertical tab, form feed, carriage return),
// whatever locale the process runs in: a host that sets its own must not change what a module trims.
constexpr bool IsBlank(wchar_t c) {
  return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
}
constexpr bool IsBlank(char c) { return IsBlank(static_cast<wchar_t>(static_cast<unsigned char>(c))); }

// A letter of Latin-1 or Latin Extended-A (the Polish ones among them) in lower case, as a UTF-8 locale's
// towlower gives it; any other character as it is. The C locale, which the process runs in, folds ASCII only.
constexpr wint_t FoldLatinCase(wint_t c) {
  if (c < 0x80) return c - L'A' < 26u ? c + (L'a' - L'A') : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c == 0x130) return L'i';
  if (c == 0x178) return 0xFF;
  // Latin Extended-A pairs each capital with the small letter after it, the capitals on even code points
  // but in two runs, where they stand on odd ones.
  const bool oddCapitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
  const bool evenCapitals = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
  if ((oddCapitals && c % 2 == 1) || (evenCapitals && c % 2 == 0)) return c + 1;
  return c;
}

// A character in lower case, as towlower gives it in a UTF-8 locale; ASCII and the Latin letters by a rule of
// their own, without the call into the C library: the case-blind comparisons of names (registry keys, SQL,
// field names, the names a person gives) meet those nearly always.
inline wint_t FoldCase(wint_t c) { return c < 0x180 ? FoldLatinCase(c) : std::towlower(c); }

// True when the text holds blanks only (an empty text included).
template <class Ch>
bool IsBlankText(std::basic_string_view<Ch> text) {
  for (Ch c : text)
    if (!IsBlank(c)) return false;
  return true;
}
inline bool IsBlankText(std::string_view text) { return IsBlankText<char>(text); }
inline bool IsBlankText(std::wstring_view text) { return IsBlankText<wchar_t>(text); }

// The text without its leading and trailing blanks.
template <class Ch>
std::basic_string<Ch> Trim(std::basic_string_view<Ch> text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return std::basic_string<Ch>(text.substr(begin, end - begin));
}
inline std::string Trim(std::string_view text) { return Trim<char>(text); }
inline std::wstring Trim(std::wstring_view text) { return Trim<wchar_t>(text); }

// A name as a person reads it, to tell two names apart: without the blanks around it, each run of blanks in
// it one space, every letter in lower case ("  Sprawozdanie  ZA 2025 " and "sprawozdanie za 2025" are one
// name). Empty for a name of blanks only.
inline std::wstring NameKey(std::wstring_view name) {
  std::wstring key;
  key.reserve(name.size());
  bool blank = false;
  for (wchar_t c : name) {
    if (IsBlank(c)) {
      blank = true;
      continue;
    }
    if (blank && !key.empty()) key += L' ';
    blank = false;
    key += wchar_t(FoldCase(wint_t(c)));
  }
  return key;
}

// Bytes as hexadecimal digits, two a byte, in lower case unless upper case is asked for.
inline std::string HexOf(const unsigned char* bytes, size_t n, bool upper = false) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  out.reserve(2 * n);
  for (size_t i = 0; i < n; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

// ---- XML -----------------------------------------------------------------------------------------
// XML's white space (its S production). Narrower than IsBlank: XML allows no vertical tab or form feed.
constexpr bool IsXmlSpace(uint32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Whether XML 1.0 can hold the code point (its Char production): no control characters but tab, line
// feed and carriage return, no surrogates, no U+FFFE or U+FFFF.
constexpr bool IsXmlChar(uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// The first character of a wide text that XML cannot hold: true with its code point in found. A wide text
// may carry UTF-16 units: a surrogate pair is one character, a surrogate alone is none.
inline bool FindNonXmlChar(std::wstring_view text, uint32_t& found) {
  for (size_t i = 0; i < text.size(); ++i) {
    const uint32_t c = static_cast<uint32_t>(text[i]);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && static_cast<uint32_t>(text[i + 1]) >= 0xDC00 &&
        static_cast<uint32_t>(text[i + 1]) <= 0xDFFF) {
      ++i;
      continue;
    }
    if (!IsXmlChar(c)) {
      found = c;
      return true;
    }
  }
  return false;
}

// Which characters a text written into XML replaces by references.
enum class XmlEscape {
  // Element content: &, < and > (> so that "]]>" never appears).
  kContent,
  // A double-quoted attribute value: also ", and tab, line feed and carriage return as character
  // references, which a reader's attribute-value normalisation would otherwise turn into spaces.
  kAttribute,
  // All five predefined entities, ' too, and a carriage return as a character reference (a reader makes one
  // written as it is a line feed): the form every stored part and exported statement has.
  kEveryEntity,
};

// The reference that stands for c under the rule, or null when c is written as it is.
constexpr const char* XmlReference(uint32_t c, XmlEscape rule) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return rule == XmlEscape::kContent ? nullptr : "&quot;";
    case '\'':
      return rule == XmlEscape::kEveryEntity ? "&apos;" : nullptr;
    case '\t':
      return rule == XmlEscape::kAttribute ? "&#9;" : nullptr;
    case '\n':
      return rule == XmlEscape::kAttribute ? "&#10;" : nullptr;
    case '\r':
      return rule == XmlEscape::kContent ? nullptr : "&#13;";
    default:
      return nullptr;
  }
}

// Appends UTF-8 text escaped by the rule (bytes of multi-byte characters pass as they are).
inline void AppendXmlEscaped(std::string& out, std::string_view text, XmlEscape rule) {
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char* reference = XmlReference(static_cast<unsigned char>(text[i]), rule);
    if (!reference) continue;
    out.append(text.data() + run, i - run);
    out += reference;
    run = i + 1;
  }
  out.append(text.data() + run, text.size() - run);
}

inline std::string XmlEscaped(std::string_view text, XmlEscape rule) {
  std::string out;
  out.reserve(text.size());
  AppendXmlEscaped(out, text, rule);
  return out;
}

// The encoding an XML text's declaration names, in lower case; "" when it names none.
inline std::string XmlDeclaredEncoding(std::string_view text) {
  const size_t start = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  if (text.substr(start, 5) != "<?xml") return std::string();
  const size_t end = text.find("?>", start);
  const size_t at = text.find("encoding", start);
  if (end == std::string_view::npos || at == std::string_view::npos || at > end) return std::string();
  const size_t q = text.find_first_of("\"'", at);
  if (q == std::string_view::npos || q > end) return std::string();
  const size_t close = text.find(text[q], q + 1);
  if (close == std::string_view::npos || close > end) return std::string();
  std::string name(text.substr(q + 1, close - q - 1));
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return name;
}

// Whether every XML reader reads the text, whose bytes are UTF-8, as UTF-8: its declaration names UTF-8 or
// no encoding, or names one that reads ASCII as ASCII (US-ASCII, ISO-8859-n, windows-125n) and the text is
// ASCII only. UTF-8 bytes under another name would be read as other characters than those written.
inline bool XmlReadsAsUtf8(std::string_view text) {
  const std::string encoding = XmlDeclaredEncoding(text);
  if (encoding.empty() || encoding == "utf-8" || encoding == "utf8") return true;
  const bool asciiAlike = encoding == "us-ascii" || encoding == "ascii" || encoding.rfind("iso-8859-", 0) == 0 ||
                          encoding.rfind("windows-125", 0) == 0 || encoding.rfind("cp125", 0) == 0;
  if (!asciiAlike) return false;
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}
