// What the published schemas of a statement say of one of its elements: whether the element may be left
// out, and the facets of its simple type; read from the module's schema resources, and the checks of a
// value against those facets with messages for the person who typed it.
#pragma once

#include <string>
#include <vector>

#include "statement/registry.h"

struct SchemaFacts {
  bool optional = false;  // minOccurs 0, a member of a choice, or inside an optional group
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

// The facts of the element at path: its steps below the statement's root element, joined with full stops,
// each a name with the definition's prefix ("tns:WprowadzenieDoSprawozdaniaFinansowego.tns:P_7.tns:P_7D").
// Null when the definition's schemas declare no such element. Read once per definition and path.
const SchemaFacts* FindSchemaFacts(const XmlDefSprawozdanie& definition, const std::wstring& path);

// What is wrong with the element's text against the facts of its simple type, in Polish; empty when
// nothing is (or the type was not understood).
std::string CheckSchemaFacets(const SchemaFacts& facts, const std::wstring& text);

// The longest text the element takes, in characters, or fallback when its type sets no maximum.
size_t SchemaMaxLength(const SchemaFacts* facts, size_t fallback);
