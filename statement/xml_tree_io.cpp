#include "statement/xml_tree_io.h"

#include <algorithm>
#include <boost/property_tree/detail/rapidxml.hpp>

namespace {

namespace pt = boost::property_tree;

const wchar_t kDsigNamespace[] = L"http://www.w3.org/2000/09/xmldsig#";

// The property-tree library's node reader, except that an element's text is assigned rather than appended
// to a temporary copy: the texts of attachments run to megabytes.
void ReadNode(pt::detail::rapidxml::xml_node<wchar_t>* node, wptree& parent) {
  namespace rx = pt::detail::rapidxml;
  switch (node->type()) {
    case rx::node_element: {
      wptree& element = parent.push_back(wptree::value_type(node->name(), wptree()))->second;
      if (node->first_attribute()) {
        wptree& attrs = element.push_back(wptree::value_type(kXmlAttributes, wptree()))->second;
        for (rx::xml_attribute<wchar_t>* a = node->first_attribute(); a; a = a->next_attribute())
          attrs.push_back(wptree::value_type(a->name(), wptree()))->second.data().assign(a->value(), a->value_size());
      }
      for (rx::xml_node<wchar_t>* child = node->first_node(); child; child = child->next_sibling())
        ReadNode(child, element);
      break;
    }
    case rx::node_data:
    case rx::node_cdata:
      if (parent.data().empty())
        parent.data().assign(node->value(), node->value_size());
      else
        parent.data().append(node->value(), node->value_size());
      break;
    default:  // comments, declarations, processing instructions: no content
      break;
  }
}

// Text with the characters XML reserves as entities, appended in runs; a text of spaces only starts with
// a character reference, so that a reader keeps it. This is the property-tree writer's format, which
// stored parts and exported files have, without its copy of every text.
void AppendEscaped(std::wstring& out, const std::wstring& text) {
  if (text.empty()) return;
  if (text.find_first_not_of(L' ') == std::wstring::npos) {
    out += L"&#32;";
    out.append(text.size() - 1, L' ');
    return;
  }
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    const wchar_t* entity = c == L'<'    ? L"&lt;"
                            : c == L'>'  ? L"&gt;"
                            : c == L'&'  ? L"&amp;"
                            : c == L'"'  ? L"&quot;"
                            : c == L'\'' ? L"&apos;"
                                         : nullptr;
    if (!entity) continue;
    out.append(text, run, i - run);
    out += entity;
    run = i + 1;
  }
  out.append(text, run, std::wstring::npos);
}

// An element of the tree (the document itself when root): attributes from its first attribute node,
// its text, then comments, texts and elements in order; no layout whitespace.
void AppendElement(std::wstring& out, const std::wstring& name, const wptree& element, bool root) {
  static const std::wstring kComment = L"<xmlcomment>", kText = L"<xmltext>";
  bool attributesOnly = element.data().empty();
  for (const auto& child : element)
    if (child.first != kXmlAttributes) {
      attributesOnly = false;
      break;
    }
  if (element.data().empty() && element.empty()) {
    if (!root) out.append(L"<").append(name).append(L"/>");
    return;
  }
  if (!root) {
    out.append(L"<").append(name);
    auto attributes = element.find(kXmlAttributes);
    if (attributes != element.not_found())
      for (const auto& a : attributes->second) {
        out.append(L" ").append(a.first).append(L"=\"");
        AppendEscaped(out, a.second.data());
        out += L'"';
      }
    out += attributesOnly ? L"/>" : L">";
  }
  AppendEscaped(out, element.data());
  for (const auto& child : element) {
    if (child.first == kXmlAttributes) continue;
    if (child.first == kComment)
      out.append(L"<!--").append(child.second.data()).append(L"-->");
    else if (child.first == kText)
      AppendEscaped(out, child.second.data());
    else
      AppendElement(out, child.first, child.second, false);
  }
  if (!root && !attributesOnly) out.append(L"</").append(name).append(L">");
}

}  // namespace

// Parses text in place (it is consumed) with the property-tree library's parser; the stream interface
// would copy a statement of megabytes twice and character by character.
bool ParseXmlInPlace(std::wstring& text, wptree& tree, std::string& why) {
  namespace rx = pt::detail::rapidxml;
  text.push_back(L'\0');
  try {
    rx::xml_document<wchar_t> doc;
    doc.parse<0>(text.data());
    wptree local;
    // Comments are no content; kept, one would stand before the root element.
    for (rx::xml_node<wchar_t>* child = doc.first_node(); child; child = child->next_sibling()) ReadNode(child, local);
    tree.swap(local);
    return true;
  } catch (const rx::parse_error& e) {
    const wchar_t* where = e.where<wchar_t>();
    const long line = where ? long(std::count(static_cast<const wchar_t*>(text.data()), where, L'\n')) + 1 : 0;
    why = std::string(e.what()) + " (linia " + std::to_string(line) + ")";
  } catch (const std::exception& e) {
    why = e.what();
  }
  return false;
}

bool ParseXml(const std::wstring& text, wptree& tree, std::string& why) {
  std::wstring copy(text);
  return ParseXmlInPlace(copy, tree, why);
}

size_t WrittenSize(const wptree& tree) {
  size_t n = tree.data().size() + tree.data().size() / 16;
  for (const auto& child : tree) n += 2 * child.first.size() + 8 + WrittenSize(child.second);
  return n;
}

void WriteXml(const wptree& tree, std::wstring& out, size_t sizeHint) {
  out.clear();
  out.reserve(sizeHint + 4096);
  out += L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  AppendElement(out, std::wstring(), tree, true);
}

wptree& AppendChild(wptree& parent, const std::wstring& name, const std::wstring& text) {
  return parent.push_back(wptree::value_type(name, wptree(text)))->second;
}

wptree& Attributes(wptree& element) {
  auto it = element.find(kXmlAttributes);
  return it != element.not_found() ? it->second : AppendChild(element, kXmlAttributes);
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

void StripSignatures(wptree& element, const XmlNamespaceScope& scope, std::set<std::wstring>& used) {
  for (auto it = element.begin(); it != element.end();) {
    const std::wstring& name = it->first;
    if (name == kXmlAttributes) {
      for (const auto& a : it->second) {
        const std::wstring prefix = PrefixOfName(a.first);
        if (!prefix.empty() && prefix != L"xmlns") used.insert(prefix);
      }
      ++it;
      continue;
    }
    if (!name.empty() && name[0] == L'<') {  // comments and the like
      ++it;
      continue;
    }
    XmlNamespaceScope own;
    const XmlNamespaceScope* childScope = &scope;
    if (it->second.find(kXmlAttributes) != it->second.not_found()) {
      own = scope;
      if (AddNamespaceScope(it->second, own)) childScope = &own;
    }
    const std::wstring prefix = PrefixOfName(name);
    auto ns = childScope->find(prefix);
    if (LocalOfName(name) == L"Signature" && ns != childScope->end() && ns->second == kDsigNamespace) {
      it = element.erase(it);
      continue;
    }
    used.insert(prefix);
    StripSignatures(it->second, *childScope, used);
    ++it;
  }
}

void DropLayoutBlanks(wptree& element) {
  bool children = false;
  for (auto& child : element) {
    if (child.first == kXmlAttributes) continue;
    children = true;
    DropLayoutBlanks(child.second);
  }
  std::wstring& text = element.data();
  if (children && !text.empty() && text.find_first_not_of(L" \t\r\n") == std::wstring::npos) text.clear();
}
