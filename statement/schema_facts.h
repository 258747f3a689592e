// What the published schemas of a statement say of one of its elements: whether the element may be left
// out, and the facets of its simple type; read from the module's schema resources, and the checks of a
// value against those facets with messages for the person who typed it.
#pragma once

#include <string>

#include "platform/msxml/xsd_facts.h"
#include "statement/registry.h"

// The platform's reading of the schemas, under the name the statement's code knows it by.
struct SchemaFacts : esf_msxml::XsdElementFacts {};

// The facts of the element at path: its steps below the statement's root element, joined with full stops,
// each a name with the definition's prefix ("tns:WprowadzenieDoSprawozdaniaFinansowego.tns:P_7.tns:P_7D").
// Null when the definition's schemas declare no such element. Read once per definition and path.
const SchemaFacts* FindSchemaFacts(const XmlDefSprawozdanie& definition, const std::wstring& path);

// What is wrong with the element's text against the facts of its simple type, in Polish; empty when
// nothing is (or the type was not understood).
std::string CheckSchemaFacets(const SchemaFacts& facts, const std::wstring& text);

// What is wrong with a text whose type's patterns ask for digits (\d: an identifier such as the NIP or the KRS
// number) when it holds a digit of another script: the schemas' \d takes it, no registry does. Empty when
// nothing is.
std::string CheckAsciiDigits(const SchemaFacts& facts, const std::wstring& text);

// The longest text the element takes, in characters, or fallback when its type sets no maximum.
size_t SchemaMaxLength(const SchemaFacts* facts, size_t fallback);
