/*
 * Flattens a document's signatures and the counter-signatures nested in them into one list, and
 * judges whether a counter-signature covers the value of the signature above it. SignaturesOf and
 * WithCounterSignatures build the list by a depth-first walk; Described and BrokenCounterSignature
 * then go through it by index and rely on a signature standing before its counter-signatures. The
 * nodes belong to the libxml2 document, so a DocumentSignatures can be used only while that
 * document lives and keeps them.
 */
#include "connector/core/counter_signatures.h"

#include <utility>

#include "connector/core/signature_check.h"
#include "connector/core/signature_filter.h"
#include "connector/core/signature_rules.h"
#include "connector/core/xml_signature_parts.h"

namespace esf::connector {
namespace {

// The counter-signatures of signature, as StructureProblem takes them: below it, not below another signature,
// each the child of a xades:CounterSignature of a xades:UnsignedSignatureProperties.
void CounterSignaturesBelow(xmlNodePtr node, std::vector<xmlNodePtr>* found) {
  for (xmlNodePtr c = node->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    if (!IsSignature(c)) {
      // The descent stops at a signature, whether it is taken or not. A deeper one is reached only
      // when AddWithCounterSignatures starts the walk again from a signature that was taken.
      CounterSignaturesBelow(c, found);
    } else if (IsElement(node, "CounterSignature", kXadesNs) &&
               IsElement(node->parent, "UnsignedSignatureProperties", kXadesNs)) {
      found->push_back(c);
    }
  }
}

// Numbers the signatures depth first. When S has the counter-signatures C1 and C2, and C1 has D,
// all becomes S, C1, D, C2 and countersigns becomes kOfStatement, 0, 1, 0.
void AddWithCounterSignatures(xmlNodePtr signature, size_t countersigns, DocumentSignatures* out) {
  const size_t at = out->all.size();
  out->all.push_back(signature);
  out->countersigns.push_back(countersigns);
  std::vector<xmlNodePtr> counters;
  CounterSignaturesBelow(signature, &counters);
  for (xmlNodePtr counter : counters) AddWithCounterSignatures(counter, at, out);
}

// The reference takes no transform but a canonicalisation.
bool OnlyCanonicalises(xmlNodePtr reference) {
  for (xmlNodePtr list = reference->children; list; list = list->next) {
    if (list->type != XML_ELEMENT_NODE || !IsElement(list, "Transforms", kDSigNs)) continue;
    for (xmlNodePtr t = list->children; t; t = t->next) {
      if (t->type != XML_ELEMENT_NODE) continue;
      const AlgorithmRule* rule = RuleOf(AlgorithmPlace::kCanonicalization, AttributeText(t, "Algorithm"));
      if (!IsElement(t, "Transform", kDSigNs) || !rule || !rule->taken) return false;
    }
  }
  // A reference with no Transforms element, or an empty one, ends here too.
  return true;
}

}  // namespace

xmlNodePtr DocumentSignatures::CountersignedBy(size_t i) const {
  return countersigns[i] == kOfStatement ? nullptr : all[countersigns[i]];
}

DocumentSignatures SignaturesOf(xmlDocPtr doc) { return WithCounterSignatures(Signatures(doc)); }

DocumentSignatures WithCounterSignatures(std::vector<xmlNodePtr> ofStatement) {
  DocumentSignatures found;
  found.ofStatement = std::move(ofStatement);
  for (xmlNodePtr signature : found.ofStatement)
    AddWithCounterSignatures(signature, DocumentSignatures::kOfStatement, &found);
  return found;
}

std::vector<SignatureDetails> Described(const DocumentSignatures& signatures) {
  std::vector<SignatureDetails> details;
  for (size_t i = 0; i < signatures.all.size(); ++i) {
    details.push_back(Describe(signatures.all[i]));
    // A counter-signature follows the signature it counter-signs.
    if (const size_t of = signatures.countersigns[i]; of != DocumentSignatures::kOfStatement)
      details.back().counterSigns = SignatureLabel(details[of], of);
  }
  return details;
}

std::string CounterSignedProblem(xmlNodePtr counter, xmlNodePtr countersigned, const std::vector<bool>& held) {
  xmlNodePtr value = nullptr;
  for (xmlNodePtr c = countersigned->children; c; c = c->next)
    if (IsElement(c, "SignatureValue", kDSigNs)) value = c;
  const std::string id = value ? AttributeText(value, "Id") : std::string();
  // xmlGetID finds only attributes the document has registered as IDs. A value without an Id
  // cannot be named by a reference, so named stays null and the refusal below follows.
  xmlAttrPtr named = id.empty() ? nullptr : xmlGetID(counter->doc, BAD_CAST id.c_str());
  xmlNodePtr info = nullptr;
  for (xmlNodePtr c = counter->children; c && !info; c = c->next)
    if (IsElement(c, "SignedInfo", kDSigNs)) info = c;
  size_t k = 0;
  for (xmlNodePtr r = info ? info->children : nullptr; r; r = r->next) {
    if (!IsElement(r, "Reference", kDSigNs)) continue;
    // The Id must lead back to this very SignatureValue and not to another element registered
    // under it. One reference that meets every condition is enough, whatever the others cover.
    if (named && named->parent == value && AttributeText(r, "URI") == "#" + id && OnlyCanonicalises(r) &&
        k < held.size() && held[k])
      return std::string();
    // Counts Reference elements only, to stay in step with held: the second Reference is held[1]
    // even with text or other elements between. One beyond the end of held counts as not held.
    ++k;
  }
  return "nie obejmuje wartości podpisu, który kontrasygnuje (SignatureValue).";
}

std::string BrokenCounterSignature(xmlDocPtr doc, const std::vector<xmlNodePtr>& ofStatement) {
  const DocumentSignatures signatures = WithCounterSignatures(ofStatement);
  // Equal sizes mean that the walk added no counter-signature, so the work below is skipped.
  if (signatures.all.size() == signatures.ofStatement.size()) return std::string();
  std::vector<SignatureDetails> details = Described(signatures);
  const DocumentFacts facts(doc);
  const KnownSignatures known(doc, signatures.ofStatement);
  for (size_t i = 0; i < signatures.all.size(); ++i) {
    xmlNodePtr countersigned = signatures.CountersignedBy(i);
    if (!countersigned) continue;
    const std::string problem = Check(signatures.all[i], countersigned, {}, facts, &details[i]);
    if (!problem.empty()) return "Podpis " + SignatureLabel(details[i], i) + " " + problem;
  }
  return std::string();
}

}  // namespace esf::connector
