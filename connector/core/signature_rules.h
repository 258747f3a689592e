// What a signature must be before anything it references is digested: where the format puts it, made
// with the algorithms and transforms the format uses, and its value made by the key of a certificate of its
// KeyInfo (whose fitness and trust are signer_fitness.h's). Private to connector/core.
#pragma once

#include <libxml/tree.h>
#include <openssl/evp.h>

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
// digest naming the signer's certificate, a role, a time-stamp in the unsigned properties) is taken when the
// rest holds; a counter-signature there is a signature of its own, held to this table. Anything not in the table is
// refused as nothing known here.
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
// Why a signature that carries no certificate is neither valid nor invalid: nothing in it can check it.
constexpr char kNoCertificate[] = "nie może zostać sprawdzony: nie zawiera certyfikatu, którym go złożono.";
// Adds one problem (the rest of a sentence "Podpis X ...", "" for none) to those found before, each said
// once, joined by "; ".
void AddProblem(std::string* problems, const std::string& problem);

}  // namespace esf::connector
