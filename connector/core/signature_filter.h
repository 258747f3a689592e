// The transforms that take a document's signatures out of what a reference digests, in every spelling
// genuine signers write: the XPath filter 2.0 subtracting the signatures (//ds:Signature,
// /descendant::ds:Signature) or the one that holds it (here()/ancestor::ds:Signature[1]), after or before an
// intersection with the whole document; the XPath 1.0 expressions not(ancestor-or-self::ds:Signature) and
// the enveloped form count(ancestor-or-self::ds:Signature | here()/ancestor::ds:Signature[1]) >
// count(ancestor-or-self::ds:Signature). Each is recognised by its form alone and evaluated as what it
// means, in one walk: no XPath engine ever runs an outside expression. Private to connector/core.
#pragma once

#include <libxml/tree.h>
#include <xmlsec/transforms.h>

#include <string>
#include <vector>

namespace esf::connector {

constexpr char kFilter2Uri[] = "http://www.w3.org/2002/06/xmldsig-filter2";
constexpr char kXPathUri[] = "http://www.w3.org/TR/1999/REC-xpath-19991116";

// What a filter transform leaves out of its input: nothing (a form of another meaning), the signature
// that holds the transform, or every signature of the document; each with everything inside it.
enum class LeftOut { kNothing, kOwnSignature, kEverySignature };

// What the ds:Transform of one of the forms above leaves out: its parameter elements hold the expressions
// (whitespace aside, as XPath allows it between tokens) with prefixes that the elements bind to the
// signature namespace. kNothing, with why (the rest of a sentence, "" for a transform that is no XPath),
// for any other.
LeftOut LeftOutBy(xmlNodePtr transform, std::string* why = nullptr);

// The signatures of the document, found once for every filter run over it while this lives in the thread
// (one check of all a document's signatures), instead of by a walk of the whole document for each.
class KnownSignatures {
 public:
  KnownSignatures(xmlDocPtr doc, const std::vector<xmlNodePtr>& signatures);
  ~KnownSignatures();
  KnownSignatures(const KnownSignatures&) = delete;
  KnownSignatures& operator=(const KnownSignatures&) = delete;
  // The signatures known of doc in this thread; null when none are.
  static const std::vector<xmlNodePtr>* Of(xmlDocPtr doc);

 private:
  const KnownSignatures* outer_;
  xmlDocPtr doc_;
  const std::vector<xmlNodePtr>& signatures_;
};

// The two transforms for xmlsec, in place of its XPath ones: each reads its parameter by LeftOutBy and
// refuses a form that leaves nothing out.
xmlSecTransformId SignaturesFilter2Id();
xmlSecTransformId SignaturesXPathId();
// Puts the two in place of xmlsec's own XPath transforms of the same addresses, for every signature this
// process signs or checks (xmlsec finds a transform by its address among those registered); once, after
// xmlsec's initialisation. False when xmlsec's list of transforms cannot be changed.
bool InstallSignatureFilters();

}  // namespace esf::connector
