// Schema text without its xsd:annotation elements and the blanks between its markup, the form in which the
// module's schemas are compiled.
#pragma once

#include <string>
#include <string_view>

// Validation never reads annotations or blanks between elements, and the published schemas are mostly
// documentation and indentation: parsing them was most of compiling the schemas. The text is scanned for its markup,
// not parsed: false (out untouched) when it holds what the scan does not follow (a document type declaration, an
// attribute that is not name="value", an entity in a namespace name, markup left open, UTF-16); the caller then keeps
// the text whole.
bool CompactXsd(std::string_view text, std::string* out);
