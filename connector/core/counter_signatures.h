// XAdES counter-signatures: a ds:Signature in a signature's UnsignedSignatureProperties/CounterSignature
// signs that signature's value, and is held to the rules of every signature (signature_check.h) with that
// value in place of the statement. Private to connector/core.
#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <string>
#include <vector>

#include "connector/core/xml_signature.h"

namespace esf::connector {

// Every signature of a document: those of the statement (Signatures) in document order, each followed by its
// counter-signatures (and theirs).
struct DocumentSignatures {
  std::vector<xmlNodePtr> ofStatement;  // Signatures of the document
  std::vector<xmlNodePtr> all;
  // For each of all: the index in all of the signature it counter-signs; kOfStatement for a signature of the
  // statement.
  std::vector<size_t> countersigns;
  static constexpr size_t kOfStatement = size_t(-1);
  // The signature the one at i counter-signs; null for a signature of the statement.
  xmlNodePtr CountersignedBy(size_t i) const;
};
DocumentSignatures SignaturesOf(xmlDocPtr doc);
// The same of the signatures of the statement, found already.
DocumentSignatures WithCounterSignatures(std::vector<xmlNodePtr> ofStatement);

// What is read of each signature before it is checked (Describe), each counter-signature naming the
// signature it counter-signs.
std::vector<SignatureDetails> Described(const DocumentSignatures& signatures);

// "" when one of the counter-signature's references names the SignatureValue of the signature it
// counter-signs by that element's Id, takes no transform but a canonicalisation (a filter there could leave
// nothing of the value), and its digest held (held: of each Reference of its SignedInfo in order); otherwise
// why not, as the rest of the sentence "Podpis X ...".
std::string CounterSignedProblem(xmlNodePtr counter, xmlNodePtr countersigned, const std::vector<bool>& held);

// Before another signature is added to a document: the refusal of its first counter-signature that does not
// hold ("Podpis X ..."), "" when every one does. Its signer's trust is the reader's call, as for any signature.
// ofStatement: the document's Signatures.
std::string BrokenCounterSignature(xmlDocPtr doc, const std::vector<xmlNodePtr>& ofStatement);

}  // namespace esf::connector
