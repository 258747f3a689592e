// What the DOM's node classes ask of a libxml2 node: its qualified name, its text, its markup and its
// DOM type.
#include "platform/msxml/msxml_nodes.h"

#include <libxml/xmlsave.h>

#include <string>

#include "platform/base/fault_point.h"
#include "platform/base/text_util.h"

namespace esf_msxml {

// Answers what the DOM wrappers ask of a single libxml2 node: a prefixed name, its text, its
// markup and its DOM type. The functions keep no state between calls and leave the tree unchanged.
// Text and markup are copied out and libxml2's own buffers freed before returning, so results
// outlive the node. QualifiedName also supplies the name when DumpNode writes an attribute.
std::string QualifiedName(xmlNodePtr node) {
  std::string name = node->name ? reinterpret_cast<const char*>(node->name) : "";
  // The type is tested before ns is read, since other libxml2 node structures need not have that
  // field. Prefix "ds" and name "Signature" give "ds:Signature".
  if ((node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE) && node->ns && node->ns->prefix)
    return std::string(reinterpret_cast<const char*>(node->ns->prefix)) + ":" + name;
  return name;
}

std::wstring NodeText(xmlNodePtr node) {
  // xmlNodeGetContent allocates a copy that the caller must free; a null result becomes empty
  // text.
  xmlChar* content = xmlNodeGetContent(node);
  std::wstring text = FromUtf8(content);
  xmlFree(content);
  return text;
}

bool DumpNode(xmlDocPtr doc, xmlNodePtr node, std::string* out) {
  if (node->type == XML_ATTRIBUTE_NODE) {
    *out += QualifiedName(node) + "=\"";
    xmlChar* value = xmlNodeGetContent(node);
    if (value) AppendXmlEscaped(*out, reinterpret_cast<const char*>(value), XmlEscape::kAttribute);
    xmlFree(value);
    *out += "\"";
    return true;
  }
  xmlBufferPtr buffer = xmlBufferCreate();
  if (!buffer) return false;
  // Format 0 adds no indentation. Writing to a separate buffer leaves out untouched when the dump
  // fails.
  const int written = EsfFailsAt("xmlNodeDump") ? -1 : xmlNodeDump(buffer, doc, node, 0, 0);
  if (written >= 0)
    out->append(reinterpret_cast<const char*>(xmlBufferContent(buffer)), size_t(xmlBufferLength(buffer)));
  xmlBufferFree(buffer);
  return written >= 0;
}

DOMNodeType TypeOf(xmlNodePtr node) {
  switch (node->type) {
    case XML_ELEMENT_NODE:
      return NODE_ELEMENT;
    case XML_ATTRIBUTE_NODE:
      return NODE_ATTRIBUTE;
    case XML_TEXT_NODE:
      return NODE_TEXT;
    case XML_CDATA_SECTION_NODE:
      return NODE_CDATA_SECTION;
    case XML_ENTITY_REF_NODE:
      return NODE_ENTITY_REFERENCE;
    case XML_ENTITY_DECL:
    case XML_ENTITY_NODE:
      return NODE_ENTITY;
    case XML_PI_NODE:
      return NODE_PROCESSING_INSTRUCTION;
    case XML_COMMENT_NODE:
      return NODE_COMMENT;
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
      return NODE_DOCUMENT;
    case XML_DTD_NODE:
    case XML_DOCUMENT_TYPE_NODE:
      return NODE_DOCUMENT_TYPE;
    case XML_DOCUMENT_FRAG_NODE:
      return NODE_DOCUMENT_FRAGMENT;
    case XML_NOTATION_NODE:
      return NODE_NOTATION;
    default:
      return NODE_INVALID;
  }
}

}  // namespace esf_msxml
