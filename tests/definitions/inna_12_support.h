// Helpers of the Jednostka inna 1-2 table tests: the module's copy of the published schemas, read offline.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <string>
#include <vector>

namespace inna12test {

// Loads schema files from the source tree with libxml2 and offers small helpers to walk them and
// convert text between UTF-8 and wide strings. SchemaDoc owns the parsed document, and the nodes
// handed out by it and by Children point into that document, so they must not outlive it. The
// directory ends with a slash, so a bare file name can be appended.
inline std::string XsdDir() { return std::string(ESF_SOURCE_DIR) + "/resources/xsd/"; }

// Treats each wchar_t as one whole code point. U+0142 falls in the two-byte range: 0xC0 | 5 and
// 0x80 | 2 give C5 82.
inline std::string Utf8(const std::wstring& w) {
  std::string out;
  for (wchar_t wc : w) {
    const auto c = static_cast<uint32_t>(wc);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

inline std::wstring Wide(const std::string& s) {
  std::wstring out;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte sets the number of continuation bytes: C5 gives one, and (5 << 6) | 2 restores
    // U+0142.
    const int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    uint32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    // The bound on i + k keeps a sequence cut off at the end of the string from reading past it.
    for (int k = 1; k <= extra && i + k < s.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out += static_cast<wchar_t>(c);
    i += extra + 1;
  }
  return out;
}

inline const char* kXsdNs = "http://www.w3.org/2001/XMLSchema";

inline bool IsXsd(const xmlNode* n, const char* local) {
  // Compares the namespace address, not the prefix, so the prefix a schema chooses does not
  // matter.
  return n && n->type == XML_ELEMENT_NODE && n->ns && xmlStrEqual(n->ns->href, BAD_CAST kXsdNs) &&
         xmlStrEqual(n->name, BAD_CAST local);
}

inline std::string Attr(const xmlNode* n, const char* name) {
  xmlChar* v = xmlGetProp(n, BAD_CAST name);
  // An absent attribute and an empty one both give an empty string; HasAttr tells them apart.
  if (!v) return {};
  std::string s(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return s;
}

inline bool HasAttr(const xmlNode* n, const char* name) { return xmlHasProp(n, BAD_CAST name) != nullptr; }

inline std::vector<xmlNode*> Children(const xmlNode* n) {
  std::vector<xmlNode*> out;
  // A null node yields an empty list, so Global returns null when the file failed to load.
  for (xmlNode* c = n ? n->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) out.push_back(c);
  return out;
}

// The xsd:documentation text of a declaration, as the parser reports it.
inline std::wstring Documentation(const xmlNode* decl) {
  for (xmlNode* a : Children(decl))
    if (IsXsd(a, "annotation"))
      for (xmlNode* d : Children(a))
        if (IsXsd(d, "documentation")) {
          xmlChar* t = xmlNodeGetContent(d);
          std::wstring w = Wide(reinterpret_cast<const char*>(t));
          xmlFree(t);
          return w;
        }
  return {};
}

// A schema file of the module's copy, parsed without network access.
class SchemaDoc {
 public:
  explicit SchemaDoc(const std::string& file)
      : doc_(xmlReadFile((XsdDir() + file).c_str(), nullptr, XML_PARSE_NONET)) {}
  ~SchemaDoc() { xmlFreeDoc(doc_); }
  // A copy would free the same document twice.
  SchemaDoc(const SchemaDoc&) = delete;
  SchemaDoc& operator=(const SchemaDoc&) = delete;

  bool ok() const { return doc_ != nullptr; }
  xmlNode* root() const { return xmlDocGetRootElement(doc_); }

  // A top-level named xsd:complexType (or element, by kind).
  xmlNode* Global(const char* kind, const std::string& name) const {
    for (xmlNode* n : Children(root()))
      if (IsXsd(n, kind) && Attr(n, "name") == name) return n;
    return nullptr;
  }

 private:
  xmlDocPtr doc_;
};

}  // namespace inna12test
