#include "platform/msxml/xsd_compact.h"

#include <cstring>
#include <vector>

namespace {

constexpr std::string_view kXsdNamespace = "http://www.w3.org/2001/XMLSchema";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

struct Binding {
  std::string_view prefix;  // empty for the default namespace
  std::string_view uri;
  size_t depth;  // of the element that declares it
};

std::string_view Resolve(const std::vector<Binding>& bindings, std::string_view prefix) {
  for (auto it = bindings.rbegin(); it != bindings.rend(); ++it)
    if (it->prefix == prefix) return it->uri;
  return {};
}

// Where the markup that opens at `at` ("<!--", "<![CDATA[", "<?") ends, just past its closing
// delimiter; npos when it does not.
size_t PastDelimited(std::string_view text, size_t at, size_t openLength, std::string_view close) {
  const size_t end = text.find(close, at + openLength);
  return end == std::string_view::npos ? end : end + close.size();
}

// Reads the attributes of the start tag whose name ends at p, up to its end: gt is left on its '>',
// empty says whether it ends "/>", and its namespace declarations are bound at depth. False when an
// attribute is not name="value" or a namespace name holds an entity.
[[nodiscard]] bool ReadStartTag(std::string_view text, size_t p, size_t depth, std::vector<Binding>* bindings,
                                size_t* gt, bool* empty) {
  constexpr size_t npos = std::string_view::npos;
  const size_t n = text.size();
  for (;;) {
    while (p < n && IsSpace(text[p])) ++p;
    if (p >= n) return false;
    if (text[p] == '>' || (text[p] == '/' && p + 1 < n && text[p + 1] == '>')) {
      *empty = text[p] == '/';
      *gt = *empty ? p + 1 : p;
      return true;
    }
    const size_t a = p;
    while (p < n && text[p] != '=' && !IsSpace(text[p]) && text[p] != '>' && text[p] != '/') ++p;
    const std::string_view attribute = text.substr(a, p - a);
    while (p < n && IsSpace(text[p])) ++p;
    if (attribute.empty() || p >= n || text[p] != '=') return false;
    ++p;
    while (p < n && IsSpace(text[p])) ++p;
    if (p >= n || (text[p] != '"' && text[p] != '\'')) return false;
    const size_t close = text.find(text[p], p + 1);
    if (close == npos) return false;
    const std::string_view value = text.substr(p + 1, close - p - 1);
    p = close + 1;
    if (attribute == "xmlns" || attribute.starts_with("xmlns:")) {
      if (value.find('&') != npos) return false;  // the name would need its entities expanded
      bindings->push_back({attribute.size() > 5 ? attribute.substr(6) : std::string_view(), value, depth});
    }
  }
}

}  // namespace

bool CompactXsd(std::string_view text, std::string* out) {
  constexpr size_t npos = std::string_view::npos;
  // In UTF-16 a '<' is not one byte of its own.
  if (std::memchr(text.data(), '\0', text.size())) return false;
  std::vector<Binding> bindings;
  std::string result;
  result.reserve(text.size());
  size_t depth = 0;      // elements open
  size_t skipDepth = 0;  // the depth of the annotation being left out, 0 when none
  size_t copied = 0;     // what precedes this offset is in result or left out
  const size_t n = text.size();
  // Leaves out [from, to) of the text.
  const auto cut = [&](size_t from, size_t to) {
    result.append(text.substr(copied, from - copied));
    copied = to;
  };
  // Blanks between markup become text nodes that the schema reader makes only to throw away; no schema
  // element holds text outside an annotation.
  const auto cutIfBlank = [&](size_t from, size_t to) {
    if (skipDepth || from >= to) return;
    for (size_t k = from; k < to; ++k)
      if (!IsSpace(text[k])) return;
    cut(from, to);
  };
  size_t i = 0;
  for (;;) {
    const size_t lt = text.find('<', i);
    if (lt == npos) break;
    cutIfBlank(i, lt);
    const std::string_view rest = text.substr(lt);
    if (rest.starts_with("<!--") || rest.starts_with("<![CDATA[") || rest.starts_with("<?")) {
      i = rest.starts_with("<!--")        ? PastDelimited(text, lt, 4, "-->")
          : rest.starts_with("<![CDATA[") ? PastDelimited(text, lt, 9, "]]>")
                                          : PastDelimited(text, lt, 2, "?>");
      if (i == npos) return false;
      continue;
    }
    if (rest.starts_with("<!")) return false;  // a document type declaration may define entities
    if (rest.starts_with("</")) {
      const size_t gt = text.find('>', lt + 2);
      if (gt == npos || depth == 0) return false;
      while (!bindings.empty() && bindings.back().depth == depth) bindings.pop_back();
      if (skipDepth == depth) {
        skipDepth = 0;
        copied = gt + 1;
      }
      --depth;
      i = gt + 1;
      continue;
    }
    // A start tag: its name, then its attributes, whose quoted values may hold '>'.
    size_t p = lt + 1;
    while (p < n && !IsSpace(text[p]) && text[p] != '/' && text[p] != '>') ++p;
    const std::string_view name = text.substr(lt + 1, p - lt - 1);
    const size_t bindingsBefore = bindings.size();
    size_t gt = npos;
    bool empty = false;
    if (name.empty() || !ReadStartTag(text, p, depth + 1, &bindings, &gt, &empty)) return false;
    const size_t colon = name.find(':');
    const std::string_view prefix = colon == npos ? std::string_view() : name.substr(0, colon);
    const std::string_view local = colon == npos ? name : name.substr(colon + 1);
    if (!skipDepth && local == "annotation" && Resolve(bindings, prefix) == kXsdNamespace) {
      cut(lt, gt + 1);
      if (!empty) skipDepth = depth + 1;
    }
    if (empty)
      bindings.resize(bindingsBefore);
    else
      ++depth;
    i = gt + 1;
  }
  if (depth != 0 || skipDepth) return false;
  cutIfBlank(i, n);
  result.append(text.substr(copied));
  *out = std::move(result);
  return true;
}
