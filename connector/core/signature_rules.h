// What a signature must be before anything it references is digested: where the format puts it, made
// with the algorithms and transforms the format uses, its value made by the key of a certificate of its
// KeyInfo, that certificate one made for signing documents, and its signer vouched for by the configured
// authorities alone. Private to connector/core.
#pragma once

#include <libxml/tree.h>
#include <openssl/x509_vfy.h>

#include <ctime>
#include <string>
#include <unordered_set>
#include <vector>

#include "connector/core/key_pairs.h"

namespace esf::connector {

// The node's subtree canonicalised (mode of libxml2's xmlC14NExecute); "" when it cannot be made.
std::string Canonical(xmlNodePtr node, int mode, bool comments, xmlChar** inclusivePrefixes = nullptr);

// Each function answers "" when the rule holds, otherwise the rest of the sentence "Podpis X ...".

// Where the signatures of a document may stand: children of its root element, after the statement's
// content. Made once per document, so that each signature's place is told without a walk over the others.
class SignaturePlaces {
 public:
  explicit SignaturePlaces(xmlDocPtr doc);
  std::string ProblemOf(xmlNodePtr signature) const;

 private:
  xmlNodePtr root_;
  std::unordered_set<xmlNodePtr> last_;  // the signatures among the root's last children
};
// A signature holds no other signature, one set of XAdES qualifying properties at most, and in its objects
// nothing but elements of the signature's and XAdES's own namespaces.
std::string StructureProblem(xmlNodePtr signature);
// The SignedInfo asks only for SHA-2 signature and digest algorithms, the canonicalisations, the enveloped
// signature transform and the XPath filter that takes the signatures away, and names data of this document.
std::string AlgorithmProblem(xmlNodePtr signature);
// The certificate of the KeyInfo whose key made the SignatureValue over the SignedInfo (the others of the
// KeyInfo, which may complete its chain, in others); null with the problem when none made it.
X509Ptr SignerOf(xmlNodePtr signature, std::vector<X509Ptr>* others, std::string* problem);
// The certificate is an end certificate made for signing, with a key long enough.
std::string CertificateProblem(X509* cert);
// The signing time lies within the certificate's validity and not after now beyond a small skew.
std::string SigningTimeProblem(X509* cert, time_t signingTime, time_t now);

// The store of the authorities of the PEM file, and no other (no system store, no environment), made
// once per thread for each content of the file; null for "". Null with the message when the file gives
// no certificates.
X509_STORE* SignerAuthorities(const std::string& file, std::string* error);
// Why the certificate is not vouched for, now, by the authorities of the store (null: none were given):
// its validity or an authority's, a chain that does not reach them, or an authority of the chain whose
// extended key usage leaves out signing documents; "" when it is. others may give the chain's middle.
std::string DistrustOf(X509_STORE* store, X509* cert, const std::vector<X509Ptr>& others);

}  // namespace esf::connector
