// What a signature must be before anything it references is digested: where the format puts it, made
// with the algorithms and transforms the format uses, its value made by the key of a certificate of its
// KeyInfo, that certificate one made for signing documents, and its signer vouched for by the configured
// authorities alone. Private to connector/core.
#pragma once

#include <libxml/tree.h>
#include <openssl/evp.h>
#include <openssl/x509_vfy.h>

#include <ctime>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "connector/core/key_pairs.h"

namespace esf::connector {

// The node's subtree canonicalised (mode of libxml2's xmlC14NExecute); "" when it cannot be made.
std::string Canonical(xmlNodePtr node, int mode, bool comments, xmlChar** inclusivePrefixes = nullptr);

// ---- the rule table ------------------------------------------------------------------------------
// Where an algorithm may stand in a signature. A signature is judged by what keeps it from being forged or
// moved to other data: the algorithm and key that make its value, the digests that bind the signed data to
// it, and transforms that leave the statement whole in what is digested. What only names or describes (the
// digest naming the signer's certificate, a role, a counter-signature or time-stamp in the unsigned
// properties) is taken when the rest holds. Anything not in the table is refused as nothing known here.
enum class AlgorithmPlace {
  kCanonicalization,  // the SignedInfo's CanonicalizationMethod
  kSignatureMethod,   // the SignedInfo's SignatureMethod
  kDigestMethod,      // a Reference's DigestMethod
  kCertDigest,        // xades:CertDigest's DigestMethod, naming the signer's certificate
  kTransform,         // a Reference's Transform
};

struct AlgorithmRule {
  AlgorithmPlace place;
  const char* uri;
  bool taken;
  const char* why;  // why it is taken or refused, as the end of the refusal said to a person
  // How a taken one is computed here.
  int keyType = 0;                  // a signature method's key
  const EVP_MD* (*md)() = nullptr;  // a signature method's or digest's hash
  bool pss = false;                 // RSA-PSS with MGF1 of the same hash
  int c14nMode = -1;                // a canonicalisation's mode (libxml2's xmlC14NMode)
  bool comments = false;
};
std::span<const AlgorithmRule> AlgorithmRules();
// The rule of the algorithm at the place; null when the table has none (refused).
const AlgorithmRule* RuleOf(AlgorithmPlace place, const std::string& uri);

// The elements a signature may carry besides its signed information, where, and why. Rules over
// elements, not algorithms: each is applied by StructureProblem.
struct ElementRule {
  const char* where;  // the XAdES element whose content the rule is about
  const char* what;
  bool taken;
  const char* why;
};
std::span<const ElementRule> ElementRules();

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
// A signature holds no other signature but its XAdES counter-signatures, one set of XAdES qualifying
// properties at most, and in its objects nothing but elements of the signature's and XAdES's own
// namespaces, besides the content of the XAdES elements open to any (ElementRules).
std::string StructureProblem(xmlNodePtr signature);
// The SignedInfo and the certificate's digest ask only for algorithms the table takes, and the references
// name data of this document.
std::string AlgorithmProblem(xmlNodePtr signature);
// The certificate of the KeyInfo whose key made the SignatureValue over the SignedInfo (the others of the
// KeyInfo, which may complete its chain, in others); null with the problem when none made it.
X509Ptr SignerOf(xmlNodePtr signature, std::vector<X509Ptr>* others, std::string* problem);
// Adds one problem (the rest of a sentence "Podpis X ...", "" for none) to those found before, each said
// once, joined by "; ".
void AddProblem(std::string* problems, const std::string& problem);
// The certificate is an end certificate made for signing, with a key long enough: every rule it breaks.
std::string CertificateProblem(X509* cert);
// The signing time lies within the certificate's validity and not after now beyond a small skew.
std::string SigningTimeProblem(X509* cert, time_t signingTime, time_t now);

// The store of the authorities of the PEM file, and no other (no system store, no environment), made
// once per thread for each content of the file; null for "". Null with the message when the file gives
// no certificates.
X509_STORE* SignerAuthorities(const std::string& file, std::string* error);
// Why the certificate is not vouched for, now, by the authorities of the store (null: none were given):
// its validity or an authority's, a chain that does not reach them, or an authority of the chain whose
// extended key usage leaves out signing documents, each fault found; "" when it is. others may give the
// chain's middle.
std::string DistrustOf(X509_STORE* store, X509* cert, const std::vector<X509Ptr>& others);

}  // namespace esf::connector
