// Two XML trees compared by what they say rather than how they are written: a signed statement against
// the statement it should be, and what a signature's reference digested against what it should cover.
#pragma once

#include <libxml/tree.h>

#include <functional>
#include <string>

namespace esf::connector {

struct MeaningOptions {
  // Text of blanks only beside child elements is layout (an element without child elements keeps all
  // of its text, blank or not).
  bool ignoreLayout = false;
  // xsi:schemaLocation and xsi:noNamespaceSchemaLocation only say where schemas may be found.
  bool ignoreSchemaLocations = false;
  // Elements left out on both sides, with everything below them; text on either side of one joins.
  std::function<bool(xmlNodePtr)> leaveOut;
};

// Whether the elements a and b say the same: elements by namespace URI and local name, attributes by
// namespace URI, local name and value in any order, text with adjacent pieces (and CDATA) joined.
// Prefixes, namespace declarations, comments and processing instructions count for nothing.
bool SameMeaning(xmlNodePtr a, xmlNodePtr b, const MeaningOptions& options);

// A digest (SHA-256, raw) of what the element says, as SameMeaning reads it: elements of the same meaning
// have the same digest, whatever their prefixes and wherever they stand. Costs the element's own subtree
// alone. "" when it cannot be made.
std::string MeaningDigest(xmlNodePtr element, const MeaningOptions& options = {});

}  // namespace esf::connector
