// What a set of XML Schema documents declares of one element, read from the documents themselves without
// compiling them: whether the element may be absent where it stands, and the facets of its simple type.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace esf_msxml {

// A qualified name: namespace URI and local name, UTF-8.
struct XsdName {
  std::string ns, local;
};

struct XsdElementFacts {
  bool optional = false;  // minOccurs 0, a member of a choice, or inside an optional group
  bool repeats = false;   // maxOccurs above 1 or unbounded: the element may stand several times
  bool collapse = false;  // white space replaced and collapsed before the facets apply (token types)
  bool known = false;     // the simple type was understood (a union, a list or a complex type is not)
  std::string builtin;    // the XML Schema type it derives from: "string", "token", "date", "decimal" ...
  int length = -1, minLength = -1, maxLength = -1;
  int totalDigits = -1, fractionDigits = -1;
  std::string minInclusive, maxInclusive;
  // One entry per derivation step that restricts by pattern, each the alternatives of that step (UTF-8):
  // a value must match one alternative of every step.
  std::vector<std::vector<std::string>> patterns;
  std::vector<std::wstring> enumeration;
};

// Schema documents parsed once, with their global declarations by kind and qualified name.
class XsdSchemaSet {
 public:
  // The documents' texts, UTF-8. A text that does not parse declares nothing.
  explicit XsdSchemaSet(const std::vector<std::string>& documents);
  ~XsdSchemaSet();
  XsdSchemaSet(const XsdSchemaSet&) = delete;
  XsdSchemaSet& operator=(const XsdSchemaSet&) = delete;

  // Whether a global declaration of that kind ("element", "complexType", "simpleType", "group") exists.
  bool Declares(const char* kind, const XsdName& name) const;

  // The element reached from the global element root through steps, each a child in the content model of
  // the one before (through sequences, choices, groups and extended base types). False when the schemas
  // declare no such element; out is then untouched.
  bool FindElement(const XsdName& root, const std::vector<XsdName>& steps, XsdElementFacts* out) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Whether value matches an XML Schema pattern facet as a whole (both UTF-8). A pattern that cannot be
// compiled refuses nothing: validating the document still checks it.
bool XsdPatternMatches(const std::string& pattern, const std::string& value);

}  // namespace esf_msxml
