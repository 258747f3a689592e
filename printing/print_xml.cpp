/*
 * Scans a part's text once from front to back and links the elements and attributes it finds into
 * a flat vector of nodes, joined by first-child and next-sibling indexes. Read does the whole scan
 * with a stack of open elements and empties the tree at the first thing it does not accept. Names
 * become numbers through NameOf and nodes are linked by Add, while texts are stored as offset and
 * length into the caller's string. Data decodes such a stretch on demand, relying on Read having
 * checked its references, so Read must have succeeded before nodes are used. Find and Head then
 * walk the links.
 */
#include "printing/print_xml.h"

#include <cstring>

#include "platform/com/comdef.h"
#include "platform/msxml/msxml.h"

namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A name as the plain form writes it: no markup, quote or reference character in it.
bool PlainName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name)
    if (Blank(c) || std::strchr("<>/=\"'&!?", c)) return false;
  return true;
}

// The character a reference at text[at] ('&') names, its length in length; 0 when the reference is not one
// of the predefined or numeric ones, or names no character a text may hold.
char32_t Reference(std::string_view text, size_t at, size_t& length) {
  const size_t end = text.find(';', at);
  // Bounds the distance to the semicolon, so that a stray '&' does not pair with one far away. The
  // longest code point, "&#x10FFFF;", has its semicolon at distance 9 and fits; a number padded
  // with many zeros is refused.
  if (end == std::string_view::npos || end - at > 12) return 0;
  const std::string_view name = text.substr(at + 1, end - at - 1);
  length = end - at + 1;
  if (name == "lt") return U'<';
  if (name == "gt") return U'>';
  if (name == "amp") return U'&';
  if (name == "quot") return U'"';
  if (name == "apos") return U'\'';
  if (name.size() < 2 || name[0] != '#') return 0;
  // Only a small 'x' marks hexadecimal. In "&#X41;" the 'X' is taken for a decimal digit and
  // refused below.
  const bool hex = name[1] == 'x';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  if (digits.empty()) return 0;
  char32_t code = 0;
  for (char c : digits) {
    int d = c >= '0' && c <= '9' ? c - '0' : -1;
    if (hex && d < 0) d = c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) return 0;
    code = code * (hex ? 16 : 10) + char32_t(d);
    // Tested after each digit, so code is at most 0x10FFFF before the next multiplication and
    // cannot overflow 32 bits however many digits follow.
    if (code > 0x10FFFF) return 0;
  }
  // Zero doubles as the failure result, and surrogate halves are not characters, so neither may
  // come out as a decoded value.
  if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return code;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // Three bytes carry 4, 6 and 6 bits: U+20AC gives 0xE2, 0x82, 0xAC.
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// Every reference of the text is one this form decodes.
bool References(std::string_view text) {
  for (size_t at = text.find('&'); at != std::string_view::npos; at = text.find('&', at + 1)) {
    size_t length = 0;
    if (!Reference(text, at, length)) return false;
  }
  return true;
}

}  // namespace

// A name's number is its position in names_, so both containers must grow together. The index keys
// are views, not copies: they point into the text being read or into a literal, which is why the
// text has to stay in place as long as the tree.
uint32_t PrintXml::NameOf(std::string_view name) {
  auto it = nameIndex_.find(name);
  if (it != nameIndex_.end()) return it->second;
  names_.push_back(_com_util::FromUtf8(name));
  nameIndex_.emplace(name, uint32_t(names_.size() - 1));
  return uint32_t(names_.size() - 1);
}

// Links by index rather than by pointer, because push_back may move the nodes. The caller's last
// is updated through the reference, so siblings are appended in document order without walking the
// chain.
uint32_t PrintXml::Add(uint32_t parent, uint32_t& last, std::string_view name) {
  const uint32_t index = uint32_t(nodes_.size());
  nodes_.push_back(Entry{NameOf(name)});
  if (last == kNone)
    nodes_[parent].firstChild = index;
  else
    nodes_[last].nextSibling = index;
  last = index;
  return index;
}

namespace {

// How many elements the text's tags open: the nodes of the tree but for the attributes.
size_t CountElements(std::string_view text) {
  // Only sizes the reservation, so it need not be exact: "<a><b/></a>" gives 2, and the closing
  // tag is not counted.
  size_t count = 0;
  for (const char *at = text.data(), *end = at + text.size();
       (at = static_cast<const char*>(std::memchr(at, '<', size_t(end - at)))) != nullptr; ++at)
    if (at + 1 < end && at[1] != '/' && at[1] != '?' && at[1] != '!') ++count;
  return count;
}

}  // namespace

bool PrintXml::Read(const std::string& text) {
  nodes_.clear();
  names_.clear();
  nameIndex_.clear();
  text_ = &text;
  // Every refusal goes through here, so a half-built tree is never left behind. Afterwards there
  // is no node 0 either, and Head returns an empty tree.
  const auto fail = [this] {
    nodes_.clear();
    names_.clear();
    nameIndex_.clear();
    text_ = nullptr;
    return false;
  };
  // Line breaks written as carriage returns are the parser's to normalise.
  if (text.size() >= UINT32_MAX || std::memchr(text.data(), '\r', text.size())) return fail();
  const std::string_view all(text);
  size_t pos = 0;
  while (pos < all.size() && Blank(all[pos])) ++pos;
  // The blank after "<?xml" tells the declaration from other instructions such as
  // "<?xml-stylesheet", which the main loop refuses.
  if (all.compare(pos, 5, "<?xml") == 0 && pos + 5 < all.size() && Blank(all[pos + 5])) {
    const size_t end = all.find("?>", pos);
    if (end == std::string_view::npos) return fail();
    pos = end + 2;
  }
  // Allocated once: grown by doubling, the nodes of a large part would take up to twice their size.
  nodes_.reserve(CountElements(all.substr(pos)) + 64);
  nodes_.assign(1, Entry{NameOf({})});    // the top, parent of the root
  NameOf(std::string_view("<xmlattr>"));  // a name no element can have: '<' is not in a plain name
  const uint32_t attributesName = nameIndex_.find(std::string_view("<xmlattr>"))->second;
  struct Open {
    uint32_t element, last;  // the element and its last child so far
    std::string_view name;
  };
  std::vector<Open> open;
  uint32_t rootLast = kNone;  // the top's one child
  bool rooted = false;
  for (;;) {
    const size_t lt = all.find('<', pos);
    const std::string_view piece = all.substr(pos, (lt == std::string_view::npos ? all.size() : lt) - pos);
    // Whitespace alone, such as indentation between tags, is dropped; a text with anything else in
    // it keeps its surrounding blanks.
    bool blank = true;
    for (char c : piece) blank = blank && Blank(c);
    if (!blank) {
      // A text outside the root, a second text of one element or a reference of another kind: not plain.
      if (open.empty() || nodes_[open.back().element].textLength != 0 || !References(piece)) return fail();
      nodes_[open.back().element].textOffset = uint32_t(pos);
      nodes_[open.back().element].textLength = uint32_t(piece.size());
    }
    if (lt == std::string_view::npos) break;
    pos = lt + 1;
    if (pos >= all.size()) return fail();
    if (all[pos] == '/') {
      const size_t gt = all.find('>', pos);
      if (gt == std::string_view::npos || open.empty()) return fail();
      std::string_view name = all.substr(pos + 1, gt - pos - 1);
      while (!name.empty() && Blank(name.back())) name.remove_suffix(1);
      // Closing tags must match the innermost open element, so "<a><b></a>" fails here.
      if (name != open.back().name) return fail();
      open.pop_back();
      pos = gt + 1;
      continue;
    }
    // Comments, CDATA sections, further instructions, a second root and nesting beyond the depth
    // limit all end the reading.
    if (all[pos] == '!' || all[pos] == '?' || (open.empty() && rooted) || open.size() >= size_t(kXmlMaxDepth))
      return fail();
    size_t end = pos;
    while (end < all.size() && !Blank(all[end]) && all[end] != '/' && all[end] != '>') ++end;
    const std::string_view name = all.substr(pos, end - pos);
    if (!PlainName(name)) return fail();
    const uint32_t element = open.empty() ? Add(0, rootLast, name) : Add(open.back().element, open.back().last, name);
    rooted = true;
    uint32_t attributes = kNone, last = kNone, lastAttribute = kNone;
    pos = end;
    for (;;) {
      while (pos < all.size() && Blank(all[pos])) ++pos;
      if (pos >= all.size()) return fail();
      if (all[pos] == '>') {
        // last is the attributes node, if there was one, so child elements are linked after it and
        // it stays the first child.
        open.push_back(Open{element, last, name});
        ++pos;
        break;
      }
      if (all[pos] == '/') {
        if (pos + 1 >= all.size() || all[pos + 1] != '>') return fail();
        pos += 2;
        break;
      }
      // Everything up to '=' is taken as the name, and PlainName sorts out the rest: in <a b
      // c="1"> it gets "b c" and refuses the blank.
      const size_t eq = all.find('=', pos);
      if (eq == std::string_view::npos) return fail();
      std::string_view attribute = all.substr(pos, eq - pos);
      while (!attribute.empty() && Blank(attribute.back())) attribute.remove_suffix(1);
      pos = eq + 1;
      while (pos < all.size() && Blank(all[pos])) ++pos;
      if (pos >= all.size() || (all[pos] != '"' && all[pos] != '\'') || !PlainName(attribute)) return fail();
      const size_t close = all.find(all[pos], pos + 1);
      if (close == std::string_view::npos) return fail();
      // A value the parser would change (a reference, a tab or line break made a space) is not plain.
      const std::string_view value = all.substr(pos + 1, close - pos - 1);
      if (value.find_first_of("<&\t\n") != std::string_view::npos) return fail();
      // The attributes node is made at the first attribute, so elements without any cost no extra
      // node. Add files it under the empty name, which is replaced at once by the reserved one.
      if (attributes == kNone) {
        attributes = Add(element, last, {});
        nodes_[attributes].name = attributesName;
      }
      const uint32_t a = Add(attributes, lastAttribute, attribute);
      nodes_[a].textOffset = uint32_t(pos + 1);
      nodes_[a].textLength = uint32_t(value.size());
      pos = close + 1;
    }
  }
  // The text ran out: an element still open means it was cut short, and no root means there was
  // nothing to read.
  if (!open.empty() || !rooted) return fail();
  return true;
}

std::wstring PrintXml::Node::Data() const {
  const Entry& e = tree->nodes_[index];
  const std::string_view text = std::string_view(*tree->text_).substr(e.textOffset, e.textLength);
  if (text.find('&') == std::string_view::npos) return _com_util::FromUtf8(text);
  std::string decoded;
  decoded.reserve(text.size());
  // Copies plain bytes and replaces each reference. In "a&amp;b" the reference at 1 has length 5,
  // so copying resumes at 6. Read accepted only decodable references, so length is never 0 and the
  // loop advances.
  for (size_t at = 0; at < text.size();) {
    if (text[at] != '&') {
      decoded += text[at++];
      continue;
    }
    size_t length = 0;
    AppendUtf8(decoded, Reference(text, at, length));
    at += length;
  }
  return _com_util::FromUtf8(decoded);
}

bool PrintXml::Node::HasElements() const {
  for (uint32_t c = tree->nodes_[index].firstChild; c != kNone; c = tree->nodes_[c].nextSibling)
    if (!IsAttributeNode(tree->names_[tree->nodes_[c].name])) return true;
  return false;
}

// Takes the first child of the wanted name at each step and does not go back: "a.b" fails if only
// the second a holds a b. An empty step matches no child, so an empty path returns false. On
// failure out is left untouched.
bool PrintXml::Find(const Node& from, const std::wstring& path, Node& out) const {
  uint32_t at = from.index;
  for (size_t begin = 0; begin <= path.size();) {
    size_t end = path.find(L'.', begin);
    if (end == std::wstring::npos) end = path.size();
    const std::wstring step = path.substr(begin, end - begin);
    uint32_t c = nodes_[at].firstChild;
    while (c != kNone && names_[nodes_[c].name] != step) c = nodes_[c].nextSibling;
    if (c == kNone) return false;
    at = c;
    begin = end + 1;
  }
  out = Node{this, at};
  return true;
}

wptree PrintXml::Head() const {
  wptree head;
  const uint32_t root = nodes_.empty() ? kNone : nodes_[0].firstChild;
  if (root == kNone) return head;
  wptree& element = head.push_back(wptree::value_type(names_[nodes_[root].name], wptree()))->second;
  for (uint32_t c = nodes_[root].firstChild; c != kNone; c = nodes_[c].nextSibling) {
    const std::wstring& name = names_[nodes_[c].name];
    if (IsAttributeNode(name)) {
      wptree& attributes = element.push_back(wptree::value_type(name, wptree()))->second;
      Node{this, c}.ForEachChild(
          [&](const std::wstring& n, const Node& a) { attributes.push_back(wptree::value_type(n, wptree(a.Data()))); });
    } else if (element.find(name) == element.not_found()) {
      // Only the first child of each name is added, and without its content, so the result grows
      // with the number of distinct names, not of rows.
      element.push_back(wptree::value_type(name, wptree()));
    }
  }
  return head;
}
