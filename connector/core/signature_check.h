// The check of one signature of a document, a signature of the statement or a XAdES counter-signature of
// one, by the same rules: where it stands, its algorithms, its value and who made it, the signer's fitness
// and trust, its signed properties and what its references digested. Private to connector/core.
#pragma once

#include <libxml/tree.h>
#include <openssl/x509_vfy.h>

#include <set>
#include <string>

#include "connector/core/signature_rules.h"
#include "connector/core/xml_signature.h"

namespace esf::connector {

bool IsSignature(xmlNodePtr node);
// What is read of a signature before it is checked: its Id, the name of its KeyInfo's certificate, the
// signing time its properties give.
SignatureDetails Describe(xmlNodePtr signature);

// What the checks of each signature of one document share, found once.
struct DocumentFacts {
  explicit DocumentFacts(xmlDocPtr doc);
  SignaturePlaces places;
  std::set<std::string> statement;  // the namespaces of the statement's own elements
};

// The trusted authorities of trust (null when it names none); false with the message when they cannot be read.
[[nodiscard]] bool AuthoritiesOf(const SignerTrust& trust, X509_STORE** authorities, std::string* error);

// How a check judges a signer: the trusted authorities (null: none), whether the signer must be trusted, and
// whether its certificate must be valid at the time of the check as well as at the signing time it states.
struct SignerJudgement {
  X509_STORE* authorities = nullptr;
  bool trustRequired = false;
  bool validNow = false;
};

// Checks one signature; "" when it holds, otherwise the rest of the sentence "Podpis X ...". countersigned:
// the signature whose value it counter-signs (null for a signature of the statement), whose value it must
// digest in place of the statement. details gets the trust, the name and the time of the certificate and
// properties that were checked. digested: its references were digested and found to hold by the caller (a
// signature made here, whose references are known), so xmlsec does not digest them again. whenRequired
// (when given) gets what the check would say were the signer required to be trusted.
std::string Check(xmlNodePtr signature, xmlNodePtr countersigned, const SignerJudgement& judgement,
                  const DocumentFacts& facts, SignatureDetails* details, bool digested = false,
                  std::string* whenRequired = nullptr);

}  // namespace esf::connector
