#include "connector/core/xml_meaning.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace esf::connector {
namespace {

constexpr char kXsiNs[] = "http://www.w3.org/2001/XMLSchema-instance";

std::string Text(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : ""; }

std::string NamespaceOf(xmlNodePtr node) { return node->ns ? Text(node->ns->href) : std::string(); }

bool Blank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

// One child as the comparison sees it: an element, or a run of text.
struct Item {
  xmlNodePtr element = nullptr;
  std::string text;
};

std::vector<Item> Children(xmlNodePtr node, const MeaningOptions& options) {
  std::vector<Item> items;
  bool inText = false;
  bool hasElements = false;
  for (xmlNodePtr c = node->children; c; c = c->next) {
    if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE || c->type == XML_ENTITY_REF_NODE) {
      if (!inText) items.emplace_back();
      inText = true;
      // An entity the parser left unexpanded is compared by its name: it cannot match expanded text.
      items.back().text += c->type == XML_ENTITY_REF_NODE ? "&" + Text(c->name) + ";" : Text(c->content);
    } else if (c->type == XML_ELEMENT_NODE && !(options.leaveOut && options.leaveOut(c))) {
      items.push_back({c, {}});
      inText = false;
      hasElements = true;
    }
  }
  if (options.ignoreLayout && hasElements)
    items.erase(std::remove_if(items.begin(), items.end(), [](const Item& i) { return !i.element && Blank(i.text); }),
                items.end());
  return items;
}

using Attribute = std::tuple<std::string, std::string, std::string>;  // namespace URI, local name, value

bool IsSchemaLocation(xmlAttrPtr a) {
  return a->ns && xmlStrEqual(a->ns->href, BAD_CAST kXsiNs) &&
         (xmlStrEqual(a->name, BAD_CAST "schemaLocation") ||
          xmlStrEqual(a->name, BAD_CAST "noNamespaceSchemaLocation"));
}

std::vector<Attribute> Attributes(xmlNodePtr node, const MeaningOptions& options) {
  std::vector<Attribute> attributes;
  for (xmlAttrPtr a = node->properties; a; a = a->next) {
    if (options.ignoreSchemaLocations && IsSchemaLocation(a)) continue;
    xmlChar* value = xmlNodeListGetString(node->doc, a->children, 1);
    attributes.emplace_back(a->ns ? Text(a->ns->href) : std::string(), Text(a->name), Text(value));
    xmlFree(value);
  }
  std::sort(attributes.begin(), attributes.end());
  return attributes;
}

}  // namespace

bool SameMeaning(xmlNodePtr a, xmlNodePtr b, const MeaningOptions& options) {
  if (!a || !b || a->type != XML_ELEMENT_NODE || b->type != XML_ELEMENT_NODE) return false;
  if (!xmlStrEqual(a->name, b->name) || NamespaceOf(a) != NamespaceOf(b) ||
      Attributes(a, options) != Attributes(b, options))
    return false;
  const std::vector<Item> left = Children(a, options), right = Children(b, options);
  if (left.size() != right.size()) return false;
  for (size_t i = 0; i < left.size(); ++i) {
    if (!left[i].element != !right[i].element) return false;
    if (left[i].element ? !SameMeaning(left[i].element, right[i].element, options) : left[i].text != right[i].text)
      return false;
  }
  return true;
}

}  // namespace esf::connector
