#include "statement/xml_tree_io.h"

#include <algorithm>
#include <boost/property_tree/detail/rapidxml.hpp>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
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

// The property-tree library's node reader, except that an element's text is assigned rather than appended
// to a temporary copy: the texts of attachments run to megabytes. From UTF-8 (large given), a long text that
// is not layout blanks is left where it is. A node is copied from an empty one of its name, widened once per
// document: a statement repeats a few hundred names, and a node built anew costs several allocations more.
template <class Ch>
class NodeReader {
 public:
  explicit NodeReader(LargeTexts* large, size_t longFrom = kLargeTextBytes)
      : large_(large), longFrom_(longFrom), attributes_(kXmlAttributes, wptree()) {}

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
        ((text.size() >= longFrom_ && std::find_if(text.begin(), text.end(),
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
  size_t longFrom_;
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
[[nodiscard]] bool ParseDocument(rx::xml_document<Ch>& doc, std::basic_string<Ch>& text, std::string& why) {
  NormalizeForParse(text);
  if (const Ch* deep = TooDeep(text)) {
    why = std::string(kXmlTooDeepText) + " (linia " + std::to_string(LineAt(text, deep)) + ")";
    doc.clear();
    return false;
  }
  text.push_back(Ch(0));
  try {
    // A document is one element whose tags match: a damaged one is refused, never read as another.
    doc.template parse<rx::parse_validate_closing_tags>(text.data());
    size_t roots = 0;
    for (rx::xml_node<Ch>* node = doc.first_node(); node; node = node->next_sibling()) {
      if (node->type() != rx::node_element || ++roots == 1) continue;
      why = "second root element " + _com_util::ToUtf8(Text(node->name(), node->name_size())) + " (linia " +
            std::to_string(LineAt(text, node->name())) + ")";
      doc.clear();
      return false;
    }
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
void ReadDocument(rx::xml_document<Ch>& doc, wptree& tree, LargeTexts* large, size_t longFrom = kLargeTextBytes) {
  wptree local;
  NodeReader<Ch> reader(large, longFrom);
  for (rx::xml_node<Ch>* child = doc.first_node(); child; child = child->next_sibling()) reader.Read(child, local);
  tree.swap(local);
}

}  // namespace

// The long text a node's data refers to, or null.
const std::string_view* LargeText(const std::wstring& data, const LargeTexts& large) {
  if (data.empty() || data[0] != kLargeTextMark) return nullptr;
  const size_t index = std::wcstoul(data.c_str() + 1, nullptr, 10);
  return index < large.size() ? &large[index] : nullptr;
}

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

[[nodiscard]] bool ParseXmlInPlace(std::wstring& text, wptree& tree, std::string& why) {
  rx::xml_document<wchar_t> doc;
  if (!ParseDocument(doc, text, why)) return false;
  ReadDocument(doc, tree, nullptr);
  return true;
}

[[nodiscard]] bool ParseXmlInPlace(std::string& text, wptree& tree, LargeTexts& large, std::string& why) {
  return ParseXmlInPlace(text, tree, large, why, kLargeTextBytes);
}

[[nodiscard]] bool ParseXmlInPlace(std::string& text, wptree& tree, LargeTexts& large, std::string& why,
                                   size_t longFrom) {
  rx::xml_document<char> doc;
  if (!ParseDocument(doc, text, why)) return false;
  ReadDocument(doc, tree, &large, longFrom);
  return true;
}

[[nodiscard]] bool ParseXml(const std::wstring& text, wptree& tree, std::string& why) {
  std::wstring copy(text);
  return ParseXmlInPlace(copy, tree, why);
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

namespace {

template <class Ch>
std::string NotInXmlOf(std::basic_string_view<Ch> xml) {
  const auto line = [&](size_t at) {
    return std::to_string(std::count(xml.begin(), xml.begin() + long(at), Ch('\n')) + 1);
  };
  const auto allowed = [](unsigned long c) {
    return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd) ||
           (c >= 0x10000 && c <= 0x10ffff);
  };
  const auto utf8 = [](std::basic_string_view<Ch> text) {
    if constexpr (sizeof(Ch) == 1)
      return std::string(text);
    else
      return _com_util::ToUtf8(std::wstring(text));
  };
  const auto startsAt = [&](size_t i, const char* mark) {
    const size_t n = std::strlen(mark);
    if (xml.size() - i < n) return false;
    for (size_t k = 0; k < n; ++k)
      if (xml[i + k] != Ch(mark[k])) return false;
    return true;
  };
  const auto find = [&](const char* mark, size_t from) {
    for (size_t i = from; i < xml.size(); ++i)
      if (startsAt(i, mark)) return i;
    return std::basic_string_view<Ch>::npos;
  };
  static const std::pair<const char*, const char*> kOwnText[] = {{"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};
  static const Ch kEnds[] = {Ch(';'), Ch('<'),  Ch('>'),  Ch('&'),  Ch('"'), Ch('\''),
                             Ch(' '), Ch('\t'), Ch('\r'), Ch('\n'), Ch(0)};
  for (size_t i = 0; i < xml.size(); ++i) {
    const Ch c = xml[i];
    if (c == Ch('<')) {
      for (const auto& [open, close] : kOwnText)
        if (startsAt(i, open)) {
          const size_t end = find(close, i + std::strlen(open));
          if (end == std::basic_string_view<Ch>::npos) return std::string();  // unclosed: the parser says so
          i = end + std::strlen(close) - 1;
          break;
        }
    } else if (c >= 0 && c < Ch(0x20) && !allowed(static_cast<unsigned long>(c))) {
      char code[8];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
      return std::string("znak sterujący ") + code + " (linia " + line(i) + ")";
    } else if (c == Ch('&')) {
      const size_t semicolon = xml.find_first_of(std::basic_string_view<Ch>(kEnds, 10), i + 1);
      if (semicolon == std::basic_string_view<Ch>::npos || xml[semicolon] != Ch(';') || semicolon == i + 1)
        return "znak & niezapisany jako &amp; (linia " + line(i) + ")";
      const std::string name = utf8(xml.substr(i + 1, semicolon - i - 1));
      if (name == "lt" || name == "gt" || name == "amp" || name == "quot" || name == "apos") continue;
      const bool hex = name.size() > 2 && name[1] == 'x';
      const std::string digits = name.size() > 1 && name[0] == '#' ? name.substr(hex ? 2 : 1) : std::string();
      const bool number = !digits.empty() &&
                          digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") == std::string::npos;
      if (!number) return "nieznane odwołanie &" + name + "; (linia " + line(i) + ")";
      if (digits.size() > 8 || !allowed(std::stoul(digits, nullptr, hex ? 16 : 10)))
        return "odwołanie &" + name + "; do znaku, którego XML nie dopuszcza (linia " + line(i) + ")";
    }
  }
  return std::string();
}

}  // namespace

std::string NotInXml(std::string_view xml) { return NotInXmlOf(xml); }
std::string NotInXml(std::wstring_view xml) { return NotInXmlOf(xml); }
