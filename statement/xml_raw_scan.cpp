// Scanning a part's raw markup without a tree: an element's start tag, its children and the prefixes its
// attributes name, and the spans of an element's children.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/base/text_util.h"
#include "statement/xml_tree_io.h"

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

[[nodiscard]] bool ReadStartTag(std::string_view text, size_t i, Tag& tag) {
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

// Reads the child element whose start tag is tag (at start) through its end tag; open is room for the
// names of the elements open in it. A child not recorded is only read through, its record left empty: one
// read after another of a flood of them takes no memory each.
bool ScanChild(std::string_view text, size_t start, Tag& tag, RawChild& child, std::vector<std::string_view>& open,
               bool record = true) {
  child = RawChild();
  child.name = tag.name;
  child.start = start;
  child.empty = tag.empty;
  if (record) child.prefixes.insert(PrefixOf(tag.name));
  for (size_t a = 0; record && a < tag.attributes.size(); ++a) {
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
  open.assign(1, tag.name);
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
        if (p > run && record) child.runs.emplace_back(run, p);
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
        if (lt > run && record) child.runs.emplace_back(run, lt);
        child.end = p;
        return true;
      }
      afterStart = false;
      continue;
    }
    if (!ReadStartTag(text, lt, tag)) return false;
    if (record) child.prefixes.insert(PrefixOf(tag.name));
    for (const auto& a : tag.attributes) {
      if (IsDeclaration(a.first) || NamesATypeByPrefix(a)) child.clean = false;
      if (record && !PrefixOf(a.first).empty()) child.prefixes.insert(PrefixOf(a.first));
    }
    child.clean = child.clean && !tag.references;
    if (!tag.empty) open.push_back(tag.name);
    afterStart = !tag.empty;
    p = tag.end;
  }
}

// The next tag from p, past comments, CDATA sections and processing instructions; npos when the text ends
// before one, or in one of those.
size_t NextTag(std::string_view text, size_t p) {
  while (true) {
    const size_t lt = text.find('<', p);
    if (lt == std::string_view::npos || lt + 1 >= text.size()) return std::string_view::npos;
    if (text[lt + 1] != '!' && text[lt + 1] != '?') return lt;
    p = SkipOther(text, lt);
    if (p == std::string_view::npos) return p;
  }
}

}  // namespace

bool ScanRawDocument(std::string_view text, RawDocument& out, const std::function<bool(std::string_view name)>& keep) {
  out = RawDocument();
  size_t i = SkipProlog(text);
  if (i == std::string_view::npos) return false;
  Tag tag;
  if (!ReadStartTag(text, i, tag) || tag.empty) return false;
  RawChild passed;  // a child read but not kept
  std::vector<std::string_view> open;
  out.rootName = tag.name;
  out.rootTagEnd = tag.end;
  out.rootAttributes = tag.attributes;
  out.rootReferences = tag.references;
  size_t p = tag.end;
  while (true) {
    const size_t lt = NextTag(text, p);
    if (lt == std::string_view::npos) return false;
    if (text[lt + 1] == '/') {
      out.rootEnd = lt;
      return true;
    }
    if (!ReadStartTag(text, lt, tag)) return false;
    if (keep && !keep(tag.name)) {
      if (!ScanChild(text, lt, tag, passed, open, false)) return false;
      ++out.passedOver;
      p = passed.end;
      continue;
    }
    out.children.emplace_back();
    if (!ScanChild(text, lt, tag, out.children.back(), open)) return false;
    p = out.children.back().end;
  }
}

bool WalkRawElement(std::string_view text, size_t start, RawSpan& element,
                    const std::function<void(const RawSpan&)>& child) {
  Tag tag;
  if (!ReadStartTag(text, start, tag)) return false;
  element = RawSpan{tag.name, start, tag.end, tag.end, tag.end};
  if (tag.empty) return true;
  // Tags match where the scan has read them: depth alone tells an end tag's element.
  size_t depth = 0, p = tag.end;
  RawSpan inner;
  while (true) {
    const size_t lt = NextTag(text, p);
    if (lt == std::string_view::npos) return false;
    if (text[lt + 1] == '/') {
      std::string_view name;
      p = ReadEndTag(text, lt, &name);
      if (p == std::string_view::npos) return false;
      if (depth == 0) {
        element.contentEnd = lt;
        element.end = p;
        return true;
      }
      if (--depth == 0) {
        inner.contentEnd = lt;
        inner.end = p;
        child(inner);
      }
      continue;
    }
    if (!ReadStartTag(text, lt, tag)) return false;
    if (depth == 0) {
      inner = RawSpan{tag.name, lt, tag.end, tag.end, tag.end};
      if (tag.empty)
        child(inner);
      else
        depth = 1;
    } else if (!tag.empty) {
      ++depth;
    }
    p = tag.end;
  }
}
