// The transforms that take a document's signatures out of what a reference digests, as genuine signers
// write them: the XPath filter 2.0 "subtract //ds:Signature" and the XPath 1.0 expression
// "not(ancestor-or-self::ds:Signature)". Each is recognised by its form alone and evaluated as what it
// means, the document less every ds:Signature, in one walk: no XPath engine ever runs an outside
// expression. Private to connector/core.
#pragma once

#include <libxml/tree.h>
#include <xmlsec/transforms.h>

namespace esf::connector {

constexpr char kFilter2Uri[] = "http://www.w3.org/2002/06/xmldsig-filter2";
constexpr char kXPathUri[] = "http://www.w3.org/TR/1999/REC-xpath-19991116";

// Whether the ds:Transform is one of the two forms above, alone in its transform: its one parameter
// element holds the expression (whitespace aside, as XPath allows it between tokens) with a prefix
// that the element binds to the signature namespace.
bool TakesAwaySignatures(xmlNodePtr transform);

// The two transforms for xmlsec, in place of its XPath ones: each reads its parameter by
// TakesAwaySignatures and refuses any other.
xmlSecTransformId SignaturesFilter2Id();
xmlSecTransformId SignaturesXPathId();
// Puts the two in place of xmlsec's own XPath transforms of the same addresses, for every signature this
// process signs or checks (xmlsec finds a transform by its address among those registered); once, after
// xmlsec's initialisation. False when xmlsec's list of transforms cannot be changed.
bool InstallSignatureFilters();

}  // namespace esf::connector
