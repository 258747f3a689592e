#include "statement/xml_tree_io.h"

#include <algorithm>
#include <boost/property_tree/detail/rapidxml.hpp>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <cwchar>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <limits>
#include <type_traits>
#include <unordered_map>

#include "platform/base/text_util.h"
#include "platform/com/comdef.h"
#include "platform/msxml/msxml.h"

namespace {

namespace pt = boost::property_tree;
namespace rx = pt::detail::rapidxml;

const wchar_t kDsigNamespace[] = L"http://www.w3.org/2000/09/xmldsig#";

// Texts from this length on stay in the parsed UTF-8 buffer.
constexpr size_t kLargeTextBytes = 64 * 1024;

std::wstring Text(const wchar_t* p, size_t n) { return std::wstring(p, n); }
std::wstring Text(const char* p, size_t n) {
  // Names and most texts are ASCII: widened without decoding.
  for (size_t i = 0; i < n; ++i)
    if (static_cast<unsigned char>(p[i]) >= 0x80) return _com_util::FromUtf8(p, n);
  return std::wstring(p, p + n);
}

// The long text a node's data refers to, or null.
const std::string_view* LargeText(const std::wstring& data, const LargeTexts& large) {
  if (data.empty() || data[0] != kLargeTextMark) return nullptr;
  const size_t index = std::wcstoul(data.c_str() + 1, nullptr, 10);
  return index < large.size() ? &large[index] : nullptr;
}

// The property-tree library's node reader, except that an element's text is assigned rather than appended
// to a temporary copy: the texts of attachments run to megabytes. From UTF-8 (large given), a long text that
// is not layout blanks is left where it is. A node is copied from an empty one of its name, widened once per
// document: a statement repeats a few hundred names, and a node built anew costs several allocations more.
template <class Ch>
class NodeReader {
 public:
  explicit NodeReader(LargeTexts* large) : large_(large), attributes_(kXmlAttributes, wptree()) {}

  void Read(rx::xml_node<Ch>* node, wptree& parent) {
    switch (node->type()) {
      case rx::node_element: {
        wptree& element = parent.push_back(Blank(node->name(), node->name_size()))->second;
        if (node->first_attribute()) {
          wptree& attrs = element.push_back(attributes_)->second;
          for (rx::xml_attribute<Ch>* a = node->first_attribute(); a; a = a->next_attribute())
            attrs.push_back(Blank(a->name(), a->name_size()))->second.data() = Text(a->value(), a->value_size());
        }
        for (rx::xml_node<Ch>* child = node->first_node(); child; child = child->next_sibling()) Read(child, element);
        break;
      }
      case rx::node_data:
      case rx::node_cdata:
        ReadText(node, parent.data());
        break;
      default:  // comments, declarations, processing instructions: no content
        break;
    }
  }

 private:
  const wptree::value_type& Blank(const Ch* name, size_t size) {
    const std::basic_string_view<Ch> key(name, size);
    auto it = blanks_.find(key);
    if (it == blanks_.end()) it = blanks_.emplace(key, wptree::value_type(Text(name, size), wptree())).first;
    return it->second;
  }

  void ReadText(rx::xml_node<Ch>* node, std::wstring& data) {
    // A text that starts with the mark is kept so too, so that it is never taken for a reference.
    const std::basic_string_view<Ch> text(node->value(), node->value_size());
    if (large_ && data.empty() &&
        ((text.size() >= kLargeTextBytes && std::find_if(text.begin(), text.end(),
                                                         [](Ch c) {
                                                           return c != Ch(' ') && c != Ch('\t') && c != Ch('\r') &&
                                                                  c != Ch('\n');
                                                         }) != text.end()) ||
         (!text.empty() && text[0] == Ch(kLargeTextMark)))) {
      data = kLargeTextMark + std::to_wstring(large_->size());
      large_->emplace_back(reinterpret_cast<const char*>(node->value()), node->value_size());
      return;
    }
    if (large_) {
      // Text after a long one joins it as wide text.
      if (const std::string_view* before = LargeText(data, *large_)) data = _com_util::FromUtf8(*before);
    }
    if (data.empty())
      data = Text(node->value(), node->value_size());
    else
      data += Text(node->value(), node->value_size());
  }

  LargeTexts* large_;
  const wptree::value_type attributes_;
  // Keyed by the name where the parser left it, in the text being read.
  std::unordered_map<std::basic_string_view<Ch>, wptree::value_type> blanks_;
};

template <class Ch>
const Ch* FindChar(const Ch* from, const Ch* end, Ch c) {
  if constexpr (sizeof(Ch) == 1) {
    return from < end ? static_cast<const Ch*>(std::memchr(from, c, size_t(end - from))) : nullptr;
  } else {
    return from < end ? std::wmemchr(from, c, size_t(end - from)) : nullptr;
  }
}

// Where the first occurrence of what (a literal) ends at or after from; the text's size when none.
template <class Ch, size_t N>
size_t PastMarkup(const std::basic_string<Ch>& text, size_t from, const char (&what)[N]) {
  const std::basic_string<Ch> end(what, what + N - 1);
  const size_t at = text.find(end, from);
  return at == std::basic_string<Ch>::npos ? text.size() : at + end.size();
}

// What an XML reader does before and while it parses and the in-place parser leaves out: a line break in
// the file is a line feed however it is written (CR LF, CR), and a tab or line break written as it is in an
// attribute's value is a space. A character reference keeps the character it names (&#13; a carriage
// return), since the parser resolves references only after this.
template <class Ch>
void NormalizeForParse(std::basic_string<Ch>& text) {
  if (FindChar(text.data(), text.data() + text.size(), Ch('\r'))) {
    size_t out = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != Ch('\r')) {
        text[out++] = text[i];
        continue;
      }
      text[out++] = Ch('\n');
      if (i + 1 < text.size() && text[i + 1] == Ch('\n')) ++i;
    }
    text.resize(out);
  }
  const Ch* const begin = text.data();
  const Ch* const end = begin + text.size();
  for (size_t i = 0;;) {
    const Ch* lt = FindChar(begin + i, end, Ch('<'));
    if (!lt) return;
    i = size_t(lt - begin) + 1;
    if (i >= text.size()) return;
    if (text.compare(i, 3, std::basic_string<Ch>{Ch('!'), Ch('-'), Ch('-')}) == 0) {
      i = PastMarkup(text, i + 3, "-->");
    } else if (text.compare(i, 8,
                            std::basic_string<Ch>{Ch('!'), Ch('['), Ch('C'), Ch('D'), Ch('A'), Ch('T'), Ch('A'),
                                                  Ch('[')}) == 0) {
      i = PastMarkup(text, i + 8, "]]>");
    } else if (text[i] == Ch('?')) {
      i = PastMarkup(text, i + 1, "?>");
    } else if (text[i] != Ch('!') && text[i] != Ch('/')) {
      // A start tag: its attribute values, up to the tag's end.
      for (; i < text.size() && text[i] != Ch('>'); ++i) {
        if (text[i] != Ch('"') && text[i] != Ch('\'')) continue;
        const Ch quote = text[i];
        for (++i; i < text.size() && text[i] != quote; ++i)
          if (text[i] == Ch('\t') || text[i] == Ch('\n')) text[i] = Ch(' ');
      }
    }
  }
}

// Where an element of text first stands inside more than kXmlMaxDepth open ones (libxml2's count), or null. The parser
// and the readers of its nodes recurse once a level: a document is measured before either sees it. A scan of the markup
// only: what is not well-formed is the parser's to find.
template <class Ch>
const Ch* TooDeep(const std::basic_string<Ch>& text) {
  using Traits = std::char_traits<Ch>;
  const Ch* p = text.data();
  const Ch* const end = p + text.size();
  const auto after = [&](const Ch* from, const char* mark) {
    const size_t n = std::strlen(mark);
    for (const Ch* q = from; (q = Traits::find(q, size_t(end - q), Ch(mark[0]))) != nullptr; ++q) {
      if (size_t(end - q) < n) break;
      size_t k = 1;
      while (k < n && q[k] == Ch(mark[k])) ++k;
      if (k == n) return q + n;
    }
    return end;
  };
  const auto startsWith = [&](const Ch* at, const char* mark) {
    for (; *mark; ++at, ++mark)
      if (at >= end || *at != Ch(*mark)) return false;
    return true;
  };
  size_t depth = 0;
  while ((p = Traits::find(p, size_t(end - p), Ch('<'))) != nullptr && p + 1 < end) {
    const Ch* const tag = p;
    if (p[1] == Ch('/')) {
      if (depth) --depth;
      p += 2;
    } else if (p[1] == Ch('?')) {
      p = after(p + 2, "?>");
    } else if (startsWith(p, "<!--")) {
      p = after(p + 4, "-->");
    } else if (startsWith(p, "<![CDATA[")) {
      p = after(p + 9, "]]>");
    } else if (p[1] == Ch('!')) {
      p += 2;
    } else {
      // A start tag: its end is the first '>' outside the attribute values.
      Ch quote = 0;
      for (++p; p < end && (quote || *p != Ch('>')); ++p) {
        if (quote ? *p == quote : (*p == Ch('"') || *p == Ch('\''))) quote = quote ? Ch(0) : *p;
      }
      if (p < end && p[-1] != Ch('/') && depth++ > size_t(kXmlMaxDepth)) return tag;
    }
  }
  return nullptr;
}

template <class Ch>
long LineAt(const std::basic_string<Ch>& text, const Ch* where) {
  return long(std::count(text.data(), where, Ch('\n'))) + 1;
}

// Parses text in place (it is consumed) with the property-tree library's parser; the stream interface
// would copy a statement of megabytes twice and character by character. On failure the parser's reason,
// with the line, in why.
template <class Ch>
bool ParseDocument(rx::xml_document<Ch>& doc, std::basic_string<Ch>& text, std::string& why) {
  NormalizeForParse(text);
  if (const Ch* deep = TooDeep(text)) {
    why = std::string(kXmlTooDeepText) + " (linia " + std::to_string(LineAt(text, deep)) + ")";
    doc.clear();
    return false;
  }
  text.push_back(Ch(0));
  try {
    doc.template parse<0>(text.data());
    return true;
  } catch (const rx::parse_error& e) {
    const Ch* where = e.where<Ch>();
    const long line = where ? LineAt(text, where) : 0;
    why = std::string(e.what()) + " (linia " + std::to_string(line) + ")";
  } catch (const std::exception& e) {
    why = e.what();
  }
  doc.clear();
  return false;
}

// The parsed document's nodes read into tree; comments are no content (kept, one would stand before the
// root element).
template <class Ch>
void ReadDocument(rx::xml_document<Ch>& doc, wptree& tree, LargeTexts* large) {
  wptree local;
  NodeReader<Ch> reader(large);
  for (rx::xml_node<Ch>* child = doc.first_node(); child; child = child->next_sibling()) reader.Read(child, local);
  tree.swap(local);
}

// Where the writers put what they write: wide pieces (names, texts of the tree) and UTF-8 runs (long texts).
// Wide text becomes UTF-8 as the platform converts it everywhere (a character no encoding carries becomes
// U+FFFD).
struct Utf8Out {
  std::string& out;
  void Wide(const wchar_t* p, size_t n) {
    uint32_t all = 0;
    for (size_t i = 0; i < n; ++i) all |= uint32_t(p[i]);
    if (all < 0x80) {
      const size_t at = out.size();
      out.resize(at + n);
      for (size_t i = 0; i < n; ++i) out[at + i] = char(p[i]);
      return;
    }
    for (const wchar_t* end = p + n; p < end; ++p) {
      if (uint32_t(*p) < 0x80)
        out += char(*p);
      else
        _com_util::AppendUtf8(out, *p);
    }
  }
  void Utf8(const char* p, size_t n) { out.append(p, n); }
};

// Counts the UTF-16 units of what is written; bad for a character UTF-16 cannot carry.
struct Utf16Count {
  uint64_t units = 0;
  bool bad = false;
  void Wide(const wchar_t* p, size_t n) {
    units += n;
    uint32_t all = 0;
    for (size_t i = 0; i < n; ++i) all |= uint32_t(p[i]);
    if (all < 0xD800) return;
    for (const wchar_t* end = p + n; p < end; ++p) {
      const uint32_t c = uint32_t(*p);
      bad |= (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF;
      units += c >= 0x10000;
    }
  }
  // Valid UTF-8: a unit per sequence, two for a four-byte one.
  void Utf8(const char* p, size_t n) {
    uint64_t sum = 0;  // local: the text's bytes could alias a member
    size_t i = 0;
#if defined(__SSE2__)
// Inlined for an entity reference (a literal of a few bytes) GCC 12 warns of a sixteen-byte load that
// the loop's bound never lets run.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
    // A Base64 attachment is ASCII throughout: a unit a byte, sixteen bytes at a time.
    for (; i + 16 <= n; i += 16) {
      if (!_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)))) {
        sum += 16;
        continue;
      }
      for (size_t k = i; k < i + 16; ++k) sum += Units(static_cast<unsigned char>(p[k]));
    }
#pragma GCC diagnostic pop
#endif
    for (; i < n; ++i) sum += Units(static_cast<unsigned char>(p[i]));
    units += sum;
  }

 private:
  static unsigned Units(unsigned char b) { return ((b & 0xC0) != 0x80) + (b >= 0xF0); }
};

// Writes UTF-16LE units at p (room counted by Utf16Count).
struct Utf16Put {
  BYTE* p;
  void Unit(uint32_t u) {
    p[0] = BYTE(u);
    p[1] = BYTE(u >> 8);
    p += 2;
  }
  void Char(uint32_t c) {
    if (c >= 0x10000) {
      c -= 0x10000;
      Unit(0xD800 + (c >> 10));
      Unit(0xDC00 + (c & 0x3FF));
    } else {
      Unit(c);
    }
  }
  void Wide(const wchar_t* s, size_t n) {
    uint32_t all = 0;
    for (size_t i = 0; i < n; ++i) all |= uint32_t(s[i]);
    if (all >= 0x10000) {
      for (size_t i = 0; i < n; ++i) Char(uint32_t(s[i]));
      return;
    }
    for (size_t i = 0; i < n; ++i) {
      p[2 * i] = BYTE(s[i]);
      p[2 * i + 1] = BYTE(uint32_t(s[i]) >> 8);
    }
    p += 2 * n;
  }
  void Utf8(const char* text, size_t n) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    BYTE* to = p;  // local: the bytes written could alias the member
    size_t i = 0;
    while (i < n) {
      // Runs of ASCII, the whole of a Base64 text: sixteen bytes widened at a time.
#if defined(__SSE2__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
      const __m128i zero = _mm_setzero_si128();
      for (; i + 16 <= n; i += 16, to += 32) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        if (_mm_movemask_epi8(bytes)) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), _mm_unpackhi_epi8(bytes, zero));
      }
#pragma GCC diagnostic pop
#endif
      for (; i < n && s[i] < 0x80; ++i, to += 2) {
        to[0] = s[i];
        to[1] = 0;
      }
      if (i == n) break;
      const unsigned char b = s[i];
      const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
      uint32_t c = b & (0x3F >> extra);
      for (int k = 1; k <= extra; ++k) c = (c << 6) | (s[i + k] & 0x3Fu);
      p = to;
      Char(c);
      to = p;
      i += size_t(extra) + 1;
    }
    p = to;
  }
};

// The writer escapes every predefined entity, as the property-tree writer did: stored parts and exported
// files have that form.
constexpr XmlEscape kTreeEscape = XmlEscape::kEveryEntity;

template <class Ch>
constexpr bool IsReserved(Ch c) {
  return XmlReference(uint32_t(std::make_unsigned_t<Ch>(c)), kTreeEscape) != nullptr;
}

// The scanners below look for these six bytes: the rule must reserve exactly them.
static_assert([] {
  for (uint32_t c = 0; c < 0x100; ++c)
    if ((XmlReference(c, kTreeEscape) != nullptr) !=
        (c == '<' || c == '>' || c == '&' || c == '"' || c == '\'' || c == '\r'))
      return false;
  return true;
}());

#if defined(__SSE2__)
// The position of the next character XML reserves from i on, or size. UTF-8 text, the whole of a Base64
// attachment, is passed over sixteen bytes at a time.
size_t NextReserved(const char* text, size_t i, size_t size) {
  const __m128i lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>'), amp = _mm_set1_epi8('&'), quot = _mm_set1_epi8('"'),
                apos = _mm_set1_epi8('\''), cr = _mm_set1_epi8('\r');
  for (; i + 16 <= size; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, gt)),
                                                  _mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, quot))),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, apos), _mm_cmpeq_epi8(v, cr)));
    if (const int mask = _mm_movemask_epi8(hit)) return i + size_t(__builtin_ctz(unsigned(mask)));
  }
  while (i < size && !IsReserved(text[i])) ++i;
  return i;
}
#else
// Bytes of the word equal to b (each such byte's high bit set).
uint64_t BytesEqual(uint64_t word, unsigned char b) {
  const uint64_t x = word ^ (0x0101010101010101ull * b);
  return (x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull;
}

// The position of the next character XML reserves from i on, or size. UTF-8 text, the whole of a Base64
// attachment, is passed over eight bytes at a time.
size_t NextReserved(const char* text, size_t i, size_t size) {
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, text + i, 8);
    if (BytesEqual(word, '<') | BytesEqual(word, '>') | BytesEqual(word, '&') | BytesEqual(word, '"') |
        BytesEqual(word, '\'') | BytesEqual(word, '\r'))
      break;
  }
  while (i < size && !IsReserved(text[i])) ++i;
  return i;
}
#endif

size_t NextReserved(const wchar_t* text, size_t i, size_t size) {
  while (i < size && !IsReserved(text[i])) ++i;
  return i;
}

// Text with the characters XML reserves as entities, written in runs; a text of spaces only starts with
// a character reference, so that a reader keeps it. This is the property-tree writer's format, which
// stored parts and exported files have, without its copy of every text.
template <class Out, class Ch>
void PutEscaped(Out& out, const Ch* text, size_t size) {
  if (size == 0) return;
  if (std::basic_string_view<Ch>(text, size).find_first_not_of(Ch(' ')) == std::basic_string_view<Ch>::npos) {
    out.Wide(L"&#32;", 5);
    for (size_t i = 1; i < size; ++i) out.Wide(L" ", 1);
    return;
  }
  size_t run = 0;
  for (size_t i = NextReserved(text, 0, size); i < size; i = NextReserved(text, i + 1, size)) {
    const char* reference = XmlReference(uint32_t(std::make_unsigned_t<Ch>(text[i])), kTreeEscape);
    if constexpr (sizeof(Ch) == 1)
      out.Utf8(text + run, i - run);
    else
      out.Wide(text + run, i - run);
    out.Utf8(reference, std::strlen(reference));
    run = i + 1;
  }
  if constexpr (sizeof(Ch) == 1)
    out.Utf8(text + run, size - run);
  else
    out.Wide(text + run, size - run);
}

template <class Out>
void PutText(Out& out, const std::wstring& data, const LargeTexts& large) {
  if (const std::string_view* text = LargeText(data, large))
    PutEscaped(out, text->data(), text->size());
  else
    PutEscaped(out, data.data(), data.size());
}

template <class Out, size_t N>
void Put(Out& out, const wchar_t (&text)[N]) {
  out.Wide(text, N - 1);
}
template <class Out>
void Put(Out& out, const std::wstring& text) {
  out.Wide(text.data(), text.size());
}

// An attribute's value: a tab or line feed in it (a reference put it there) by reference too, which a
// reader's normalisation would otherwise turn into a space.
template <class Out>
void PutAttributeValue(Out& out, const std::wstring& value) {
  size_t run = 0;
  for (size_t i = value.find_first_of(L"\t\n"); i != std::wstring::npos; i = value.find_first_of(L"\t\n", i + 1)) {
    PutEscaped(out, value.data() + run, i - run);
    if (value[i] == L'\t')
      out.Wide(L"&#9;", 4);
    else
      out.Wide(L"&#10;", 5);
    run = i + 1;
  }
  PutEscaped(out, value.data() + run, value.size() - run);
}

// An element of the tree (the document itself when root): attributes from its first attribute node,
// its text, then comments, texts and elements in order; no layout whitespace.
template <class Out>
void PutElement(Out& out, const std::wstring& name, const wptree& element, bool root, const LargeTexts& large) {
  static const std::wstring kComment = L"<xmlcomment>", kText = L"<xmltext>", kRaw = kXmlRaw;
  // An element kept as markup is that markup, its tags included.
  if (!root && element.data().empty() && !element.empty() && element.front().first == kRaw) {
    for (const auto& child : element)
      if (const std::string_view* text = LargeText(child.second.data(), large)) out.Utf8(text->data(), text->size());
    return;
  }
  bool attributesOnly = element.data().empty();
  // An element has one attribute node, mostly its first child: found on the way, it needs no look-up.
  const wptree* attributes = nullptr;
  for (const auto& child : element) {
    if (!IsAttributeNode(child.first)) {
      attributesOnly = false;
      break;
    }
    if (!attributes) attributes = &child.second;
  }
  if (!attributes && !attributesOnly) attributes = FindAttributes(element);
  if (element.data().empty() && element.empty()) {
    if (!root) {
      Put(out, L"<");
      Put(out, name);
      Put(out, L"/>");
    }
    return;
  }
  if (!root) {
    Put(out, L"<");
    Put(out, name);
    if (attributes)
      for (const auto& a : *attributes) {
        Put(out, L" ");
        Put(out, a.first);
        Put(out, L"=\"");
        // An attribute's value is never a reference.
        PutAttributeValue(out, a.second.data());
        Put(out, L"\"");
      }
    if (attributesOnly)
      Put(out, L"/>");
    else
      Put(out, L">");
  }
  PutText(out, element.data(), large);
  for (const auto& child : element) {
    // The tree's own names start with '<', element names never do.
    if (child.first.empty() || child.first[0] != L'<') {
      PutElement(out, child.first, child.second, false, large);
    } else if (IsAttributeNode(child.first)) {
      continue;
    } else if (child.first == kComment) {
      Put(out, L"<!--");
      Put(out, child.second.data());
      Put(out, L"-->");
    } else if (child.first == kText) {
      PutText(out, child.second.data(), large);
    } else {
      PutElement(out, child.first, child.second, false, large);
    }
  }
  if (!root && !attributesOnly) {
    Put(out, L"</");
    Put(out, name);
    Put(out, L">");
  }
}

template <class Out>
void PutDocument(Out& out, const wptree& tree, const LargeTexts& large) {
  Put(out, L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");
  PutElement(out, std::wstring(), tree, true, large);
}

}  // namespace

struct ParsedXml::Impl {
  rx::xml_document<char> doc;
};

ParsedXml::ParsedXml() : impl_(new Impl) {}
ParsedXml::~ParsedXml() = default;

bool ParsedXml::Parse(std::string& text, std::string& why) { return ParseDocument(impl_->doc, text, why); }

void ParsedXml::ReadHead(const std::wstring& header, wptree& tree) const {
  wptree local;
  NodeReader<char> reader(nullptr);
  for (rx::xml_node<char>* node = impl_->doc.first_node(); node; node = node->next_sibling()) {
    if (node->type() != rx::node_element) continue;
    wptree& root = local.push_back(wptree::value_type(Text(node->name(), node->name_size()), wptree()))->second;
    if (node->first_attribute()) {
      wptree& attrs = AppendChild(root, kXmlAttributes);
      for (rx::xml_attribute<char>* a = node->first_attribute(); a; a = a->next_attribute())
        AppendChild(attrs, Text(a->name(), a->name_size()), Text(a->value(), a->value_size()));
    }
    for (rx::xml_node<char>* child = node->first_node(); child; child = child->next_sibling())
      if (child->type() == rx::node_element && LocalOfName(Text(child->name(), child->name_size())) == header)
        reader.Read(child, root);
    break;
  }
  tree.swap(local);
}

void ParsedXml::Read(wptree& tree, LargeTexts& large) const { ReadDocument(impl_->doc, tree, &large); }

void ParsedXml::Clear() { impl_->doc.clear(); }

void NormalizeXmlForParse(std::wstring& text) { NormalizeForParse(text); }

bool ParseXmlInPlace(std::wstring& text, wptree& tree, std::string& why) {
  rx::xml_document<wchar_t> doc;
  if (!ParseDocument(doc, text, why)) return false;
  ReadDocument(doc, tree, nullptr);
  return true;
}

bool ParseXmlInPlace(std::string& text, wptree& tree, LargeTexts& large, std::string& why) {
  ParsedXml parsed;
  if (!parsed.Parse(text, why)) return false;
  parsed.Read(tree, large);
  return true;
}

bool ParseXml(const std::wstring& text, wptree& tree, std::string& why) {
  std::wstring copy(text);
  return ParseXmlInPlace(copy, tree, why);
}

size_t WrittenSize(const wptree& tree, const LargeTexts& large) {
  const std::string_view* text = LargeText(tree.data(), large);
  const size_t size = text ? text->size() : tree.data().size();
  size_t n = size + size / 16;
  for (const auto& child : tree) n += 2 * child.first.size() + 8 + WrittenSize(child.second, large);
  return n;
}

void WriteXml(const wptree& tree, const LargeTexts& large, std::string& out, size_t sizeHint) {
  out.clear();
  out.reserve(sizeHint + 4096);
  Utf8Out sink{out};
  PutDocument(sink, tree, large);
}

namespace {

// A byte array of size, locked for writing: the caller unlocks it, or destroys it on failure.
[[nodiscard]] HRESULT NewAccessedBytes(size_t size, SAFEARRAY** array, BYTE** bytes) {
  *array = SafeArrayCreateVector(VT_UI1, 0, ULONG(size));
  if (!*array) return E_OUTOFMEMORY;
  void* data = nullptr;
  const HRESULT hr = SafeArrayAccessData(*array, &data);
  if (FAILED(hr)) {
    SafeArrayDestroy(*array);
    *array = nullptr;
    return hr;
  }
  *bytes = static_cast<BYTE*>(data);
  return S_OK;
}

// The stored form of what emit writes into a sink: measured first, then written straight into the array
// the field takes, since a part can be megabytes.
template <class Emit>
[[nodiscard]] HRESULT WriteStoredForm(Emit emit, VARIANT* out) {
  if (!out) return E_POINTER;
  VariantClear(out);
  Utf16Count count;
  emit(count);
  if (count.bad || count.units > std::numeric_limits<uint32_t>::max() ||
      4 + 2 * count.units > std::numeric_limits<ULONG>::max())
    return E_INVALIDARG;
  const uint32_t units = uint32_t(count.units);
  SAFEARRAY* array = nullptr;
  BYTE* p = nullptr;
  const HRESULT hr = NewAccessedBytes(4 + 2 * size_t(units), &array, &p);
  if (FAILED(hr)) return hr;
  for (int i = 0; i < 4; ++i) p[i] = BYTE(units >> (8 * i));
  Utf16Put put{p + 4};
  emit(put);
  SafeArrayUnaccessData(array);
  out->vt = VT_ARRAY | VT_UI1;
  out->parray = array;
  return S_OK;
}

}  // namespace

[[nodiscard]] HRESULT WriteXml(const wptree& tree, const LargeTexts& large, VARIANT* out) {
  return WriteStoredForm([&](auto& sink) { PutDocument(sink, tree, large); }, out);
}

[[nodiscard]] HRESULT WriteStoredXmlPieces(const std::vector<std::string_view>& pieces, VARIANT* out) {
  const auto emit = [&](auto& sink) {
    for (std::string_view piece : pieces) sink.Utf8(piece.data(), piece.size());
  };
  if (!out) return E_POINTER;
  // Written in one pass (the pieces run to tens of megabytes): into room for the most UTF-16 the text can
  // take, two bytes a byte, then cut to what it took. Room past the count's reach is counted first.
  size_t bytes = 0;
  for (std::string_view piece : pieces) bytes += piece.size();
  if (bytes > (std::numeric_limits<ULONG>::max() - 4) / 2) return WriteStoredForm(emit, out);
  VariantClear(out);
  SAFEARRAY* array = nullptr;
  BYTE* p = nullptr;
  HRESULT hr = NewAccessedBytes(4 + 2 * bytes, &array, &p);
  if (FAILED(hr)) return hr;
  Utf16Put put{p + 4};
  emit(put);
  const uint32_t units = uint32_t((put.p - (p + 4)) / 2);
  for (int i = 0; i < 4; ++i) p[i] = BYTE(units >> (8 * i));
  SafeArrayUnaccessData(array);
  SAFEARRAYBOUND written{ULONG(4 + 2 * size_t(units)), 0};
  hr = SafeArrayRedim(array, &written);
  if (FAILED(hr)) {
    SafeArrayDestroy(array);
    return hr;
  }
  out->vt = VT_ARRAY | VT_UI1;
  out->parray = array;
  return S_OK;
}

namespace {

// The references a part's text may hold as they stand: the predefined entities and character references,
// except to a carriage return (a tree keeps that as the character, which a later parse reads as a line end).
bool KnownReferences(std::string_view text) {
  for (size_t at = text.find('&'); at != std::string_view::npos; at = text.find('&', at + 1)) {
    const size_t end = text.find(';', at);
    if (end == std::string_view::npos) return false;
    const std::string_view name = text.substr(at + 1, end - at - 1);
    if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos") continue;
    const bool hex = name.size() > 2 && name[0] == '#' && name[1] == 'x';
    const size_t digits = hex ? 2 : 1;
    if (name.size() <= digits || name[0] != '#') return false;
    unsigned long code = 0;
    for (size_t i = digits; i < name.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(name[i]);
      if (!(hex ? std::isxdigit(c) : std::isdigit(c))) return false;
      code = std::min(code * (hex ? 16 : 10) + unsigned(hex && !std::isdigit(c) ? (c | 0x20) - 'a' + 10 : c - '0'),
                      0x110000ul);
    }
    if (code == '\r') return false;
  }
  return true;
}

std::string_view PrefixOf(std::string_view name) {
  const size_t colon = name.find(':');
  return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}

// A start tag from '<' at i: its name, its attributes (name, value) and where it ends (past '>'); false when
// it is not one this scan takes.
struct Tag {
  std::string_view name;
  std::vector<std::pair<std::string_view, std::string_view>> attributes;
  std::vector<std::pair<size_t, size_t>> spans;  // of each attribute, from the blank before it
  bool empty = false;
  bool references = false;  // an attribute value holds one
  size_t end = 0;
};

bool ReadStartTag(std::string_view text, size_t i, Tag& tag) {
  size_t p = i + 1;
  const auto nameEnd = [&](size_t from) {
    while (from < text.size() && !IsXmlSpace(text[from]) && text[from] != '/' && text[from] != '>' && text[from] != '=')
      ++from;
    return from;
  };
  size_t e = nameEnd(p);
  if (e == p) return false;
  tag.name = text.substr(p, e - p);
  p = e;
  tag.attributes.clear();
  tag.spans.clear();
  tag.references = false;
  while (true) {
    const size_t before = p;
    while (p < text.size() && IsXmlSpace(text[p])) ++p;
    if (p >= text.size()) return false;
    if (text[p] == '>') {
      tag.empty = false;
      tag.end = p + 1;
      return true;
    }
    if (text[p] == '/') {
      if (p + 1 >= text.size() || text[p + 1] != '>') return false;
      tag.empty = true;
      tag.end = p + 2;
      return true;
    }
    if (p == before) return false;  // attributes are set apart by blanks
    e = nameEnd(p);
    if (e == p) return false;
    const std::string_view name = text.substr(p, e - p);
    p = e;
    while (p < text.size() && IsXmlSpace(text[p])) ++p;
    if (p >= text.size() || text[p] != '=') return false;
    ++p;
    while (p < text.size() && IsXmlSpace(text[p])) ++p;
    if (p >= text.size() || (text[p] != '"' && text[p] != '\'')) return false;
    const size_t close = text.find(text[p], p + 1);
    if (close == std::string_view::npos) return false;
    const std::string_view value = text.substr(p + 1, close - p - 1);
    if (value.find('<') != std::string_view::npos) return false;
    tag.references = tag.references || value.find('&') != std::string_view::npos;
    tag.attributes.emplace_back(name, value);
    tag.spans.emplace_back(before, close + 1);
    p = close + 1;
  }
}

bool IsDeclaration(std::string_view name) { return name == "xmlns" || name.substr(0, 6) == "xmlns:"; }

bool OnlyBlanks(std::string_view text) {
  for (char c : text)
    if (!IsXmlSpace(c)) return false;
  return true;
}

// Past the prolog (byte-order mark, declaration, comments, processing instructions); npos when it does not
// end in an element.
size_t SkipProlog(std::string_view text) {
  size_t i = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (true) {
    while (i < text.size() && IsXmlSpace(text[i])) ++i;
    if (text.compare(i, 4, "<!--") == 0) {
      const size_t end = text.find("-->", i + 4);
      if (end == std::string_view::npos) return end;
      i = end + 3;
    } else if (text.compare(i, 2, "<?") == 0) {
      const size_t end = text.find("?>", i + 2);
      if (end == std::string_view::npos) return end;
      i = end + 2;
    } else {
      break;
    }
  }
  if (i + 1 >= text.size() || text[i] != '<' || text[i + 1] == '!' || text[i + 1] == '/') return std::string_view::npos;
  return i;
}

// Past a comment, CDATA section or processing instruction at i; npos when it does not end.
size_t SkipOther(std::string_view text, size_t i) {
  const char* close = text.compare(i, 4, "<!--") == 0 ? "-->" : text.compare(i, 9, "<![CDATA[") == 0 ? "]]>" : "?>";
  if (close[0] == '?' && text.compare(i, 2, "<?") != 0) return std::string_view::npos;
  const size_t end = text.find(close, i + 2);
  return end == std::string_view::npos ? end : end + std::strlen(close);
}

// An end tag from "</" at lt: its name and where it ends (past '>'); npos when it does not end.
size_t ReadEndTag(std::string_view text, size_t lt, std::string_view* name) {
  const size_t gt = text.find('>', lt);
  if (gt == std::string_view::npos) return gt;
  *name = text.substr(lt + 2, gt - lt - 2);
  while (!name->empty() && IsXmlSpace(name->back())) name->remove_suffix(1);
  return gt + 1;
}

}  // namespace

bool ScanRawElement(std::string_view text, RawElement& out) {
  const size_t i = SkipProlog(text);
  if (i == std::string_view::npos) return false;
  Tag tag;
  if (!ReadStartTag(text, i, tag) || tag.references) return false;
  out = RawElement();
  out.name = tag.name;
  out.prefixes.insert(PrefixOf(tag.name));
  out.startTag.assign(text.data() + i, tag.name.size() + 1);
  for (size_t a = 0; a < tag.attributes.size(); ++a) {
    const auto& [name, value] = tag.attributes[a];
    if (IsDeclaration(name)) {
      out.declarations.emplace_back(name, value);
      continue;
    }
    out.attributes.push_back(name);
    if (!PrefixOf(name).empty()) out.prefixes.insert(PrefixOf(name));
    out.startTag.append(text.data() + tag.spans[a].first, tag.spans[a].second - tag.spans[a].first);
  }
  out.startTag += tag.empty ? "/>" : ">";
  const size_t start = tag.end;
  size_t end = start;
  if (!tag.empty) {
    std::vector<std::string_view> open{tag.name};
    size_t p = start;
    bool afterStart = true;  // the last token was the start tag of the innermost open element
    while (!open.empty()) {
      const size_t lt = text.find('<', p);
      if (lt == std::string_view::npos || !KnownReferences(text.substr(p, lt - p))) return false;
      if (lt + 1 >= text.size() || text[lt + 1] == '!' || text[lt + 1] == '?') return false;
      // Text stands only alone in an element: a tree would move text beside elements, blanks among them.
      if (lt > p && !(afterStart && text[lt + 1] == '/')) return false;
      afterStart = false;
      if (text[lt + 1] == '/') {
        std::string_view name;
        p = ReadEndTag(text, lt, &name);
        if (p == std::string_view::npos || name != open.back()) return false;
        open.pop_back();
        continue;
      }
      if (!ReadStartTag(text, lt, tag) || tag.references) return false;
      out.prefixes.insert(PrefixOf(tag.name));
      for (const auto& a : tag.attributes) {
        if (IsDeclaration(a.first)) return false;
        // An attribute without a prefix is in no namespace, whatever the default one.
        if (!PrefixOf(a.first).empty()) out.prefixes.insert(PrefixOf(a.first));
      }
      if (!tag.empty) open.push_back(tag.name);
      afterStart = !tag.empty;
      p = tag.end;
    }
    end = p;
  }
  for (size_t k = end; k < text.size(); ++k)
    if (!IsXmlSpace(text[k])) return false;
  out.rest = text.substr(start, end - start);
  return true;
}

namespace {

// An attribute whose value names a type by a prefix (xsi:type): the value's prefix must stay bound wherever
// the part is stored, which only the rewrite of its names sees to.
bool NamesATypeByPrefix(const std::pair<std::string_view, std::string_view>& attribute) {
  const std::string_view name = attribute.first;
  const size_t colon = name.find(':');
  return colon != std::string_view::npos && name.substr(colon + 1) == "type" &&
         attribute.second.find(':') != std::string_view::npos;
}

// Reads the child element whose start tag is tag (at start) through its end tag.
bool ScanChild(std::string_view text, size_t start, Tag& tag, RawChild& child) {
  child = RawChild();
  child.name = tag.name;
  child.start = start;
  child.empty = tag.empty;
  child.prefixes.insert(PrefixOf(tag.name));
  for (size_t a = 0; a < tag.attributes.size(); ++a) {
    const std::string_view name = tag.attributes[a].first;
    if (IsDeclaration(name) || NamesATypeByPrefix(tag.attributes[a])) child.clean = false;
    if (!PrefixOf(name).empty()) child.prefixes.insert(PrefixOf(name));
    child.attributes.push_back(text.substr(tag.spans[a].first, tag.spans[a].second - tag.spans[a].first));
  }
  child.clean = child.clean && !tag.references;
  if (tag.empty) {
    child.end = tag.end;
    return true;
  }
  std::vector<std::string_view> open{tag.name};
  size_t p = tag.end, run = tag.end;
  bool afterStart = true;  // the last token was the start tag of the innermost open element
  while (true) {
    const size_t lt = text.find('<', p);
    if (lt == std::string_view::npos || lt + 1 >= text.size()) return false;
    const std::string_view segment = text.substr(p, lt - p);
    const bool closes = text[lt + 1] == '/';
    if (!segment.empty()) {
      if (afterStart && closes) {
        // A leaf's text stays as written.
        child.clean = child.clean && KnownReferences(segment);
      } else if (OnlyBlanks(segment)) {
        // Layout between elements: a stored part holds content only.
        if (p > run) child.runs.emplace_back(run, p);
        run = lt;
      } else {
        child.clean = false;  // text beside elements
      }
    }
    if (text[lt + 1] == '!' || text[lt + 1] == '?') {
      child.clean = false;
      p = SkipOther(text, lt);
      if (p == std::string_view::npos) return false;
      afterStart = false;
      continue;
    }
    if (closes) {
      std::string_view name;
      p = ReadEndTag(text, lt, &name);
      if (p == std::string_view::npos || name != open.back()) return false;
      open.pop_back();
      if (open.empty()) {
        if (lt > run) child.runs.emplace_back(run, lt);
        child.end = p;
        return true;
      }
      afterStart = false;
      continue;
    }
    if (!ReadStartTag(text, lt, tag)) return false;
    if (open.size() == 1) child.childNames.push_back(tag.name);
    child.prefixes.insert(PrefixOf(tag.name));
    for (const auto& a : tag.attributes) {
      if (IsDeclaration(a.first) || NamesATypeByPrefix(a)) child.clean = false;
      if (!PrefixOf(a.first).empty()) child.prefixes.insert(PrefixOf(a.first));
    }
    child.clean = child.clean && !tag.references;
    if (!tag.empty) open.push_back(tag.name);
    afterStart = !tag.empty;
    p = tag.end;
  }
}

}  // namespace

bool ScanRawDocument(std::string_view text, RawDocument& out) {
  out = RawDocument();
  size_t i = SkipProlog(text);
  if (i == std::string_view::npos) return false;
  Tag tag;
  if (!ReadStartTag(text, i, tag) || tag.empty) return false;
  out.rootName = tag.name;
  out.rootTagEnd = tag.end;
  out.rootAttributes = tag.attributes;
  out.rootReferences = tag.references;
  size_t p = tag.end;
  while (true) {
    const size_t lt = text.find('<', p);
    if (lt == std::string_view::npos || lt + 1 >= text.size()) return false;
    if (text[lt + 1] == '!' || text[lt + 1] == '?') {
      p = SkipOther(text, lt);
      if (p == std::string_view::npos) return false;
      continue;
    }
    if (text[lt + 1] == '/') {
      out.rootEnd = lt;
      return true;
    }
    if (!ReadStartTag(text, lt, tag)) return false;
    out.children.emplace_back();
    if (!ScanChild(text, lt, tag, out.children.back())) return false;
    p = out.children.back().end;
  }
}

wptree& AppendChild(wptree& parent, const std::wstring& name, const std::wstring& text) {
  return parent.push_back(wptree::value_type(name, wptree(text)))->second;
}

wptree& Attributes(wptree& element) {
  wptree* attributes = FindAttributes(element);
  return attributes ? *attributes : AppendChild(element, kXmlAttributes);
}

std::wstring RootStartTag(const std::wstring& text) {
  size_t i = 0;
  while (true) {
    i = text.find(L'<', i);
    if (i == std::wstring::npos || i + 1 >= text.size()) return std::wstring();
    if (text.compare(i, 4, L"<!--") == 0) {
      i = text.find(L"-->", i + 4);
      if (i == std::wstring::npos) return std::wstring();
      i += 3;
    } else if (text[i + 1] == L'?' || text[i + 1] == L'!') {
      i = text.find(L'>', i);
      if (i == std::wstring::npos) return std::wstring();
    } else {
      break;
    }
  }
  wchar_t quote = 0;
  for (size_t j = i + 1; j < text.size(); ++j) {
    const wchar_t c = text[j];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == L'"' || c == L'\'') {
      quote = c;
    } else if (c == L'>') {
      size_t end = j;
      if (text[end - 1] == L'/') --end;
      return text.substr(i, end - i) + L"/>";
    }
  }
  return std::wstring();
}

namespace {
// Notes the prefix of a qualified name; the names of a part mostly repeat the prefix before them.
void NotePrefix(const std::wstring& name, std::set<std::wstring>& used, const std::wstring*& last) {
  const size_t colon = name.find(L':');
  const size_t length = colon == std::wstring::npos ? 0 : colon;
  if (last && last->size() == length && name.compare(0, length, *last) == 0) return;
  last = &*used.insert(name.substr(0, length)).first;
}

bool IsSignatureName(const std::wstring& name) {
  static const std::wstring kSignature = L"Signature";
  const size_t n = kSignature.size();
  return name.size() >= n && name.compare(name.size() - n, n, kSignature) == 0 &&
         (name.size() == n || name[name.size() - n - 1] == L':');
}

// Also drops the element's blanks between child elements; one walk for both, the tree being large.
void Strip(wptree& element, const XmlNamespaceScope& scope, std::set<std::wstring>& used, const std::wstring*& last) {
  bool children = false;
  for (auto it = element.begin(); it != element.end();) {
    const std::wstring& name = it->first;
    if (IsAttributeNode(name)) {
      for (const auto& a : it->second) {
        const std::wstring prefix = PrefixOfName(a.first);
        if (!prefix.empty() && prefix != L"xmlns") used.insert(prefix);
      }
      ++it;
      continue;
    }
    if (!name.empty() && name[0] == L'<') {  // comments and the like
      children = true;
      ++it;
      continue;
    }
    XmlNamespaceScope own;
    const XmlNamespaceScope* childScope = &scope;
    const wptree* attrs = FindAttributes(it->second);
    if (DeclaresNamespaces(attrs)) {
      own = scope;
      if (AddNamespaceScope(attrs, own)) childScope = &own;
    }
    if (IsSignatureName(name)) {
      auto ns = childScope->find(PrefixOfName(name));
      if (ns != childScope->end() && ns->second == kDsigNamespace) {
        it = element.erase(it);
        continue;
      }
    }
    children = true;
    NotePrefix(name, used, last);
    Strip(it->second, *childScope, used, last);
    ++it;
  }
  std::wstring& text = element.data();
  if (children && !text.empty() && text.find_first_not_of(L" \t\r\n") == std::wstring::npos) text.clear();
}
}  // namespace

void StripSignatures(wptree& element, const XmlNamespaceScope& scope, std::set<std::wstring>& used) {
  const std::wstring* last = nullptr;
  Strip(element, scope, used, last);
}
