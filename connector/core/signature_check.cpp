// What one signature must be to hold (signature_check.h). A signature holds when it stands where the format
// puts it, asks only for the format's algorithms and transforms, its value was made by a certificate made for
// signing (all this before anything it references is digested), xmlsec verifies it with that certificate's
// key, its XAdES signed properties are digested whole and name that certificate (what was digested of them
// is read back and compared with them), and one of its references digested what it signs: for a signature of
// the statement, the whole document less its signatures (a reference to the whole document whose transforms
// were checked to take only signatures away); for a counter-signature, the value it counter-signs.
#include "connector/core/signature_check.h"

#include <libxml/tree.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <xmlsec/crypto.h>
#include <xmlsec/keys.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/transforms.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>

#include <cctype>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "connector/core/counter_signatures.h"
#include "connector/core/rsa_pss.h"
#include "connector/core/signature_filter.h"
#include "connector/core/signer_fitness.h"
#include "connector/core/xml_meaning.h"
#include "connector/core/xml_signature_parts.h"
#include "platform/base/clock.h"

namespace esf::connector {
namespace {

using DSigCtxPtr = std::unique_ptr<xmlSecDSigCtx, decltype(&xmlSecDSigCtxDestroy)>;

// The namespaces of the statement's own elements, those outside every signature. Elements of one
// declaration share it: each declaration is looked up once.
void StatementNamespaces(xmlNodePtr node, std::set<std::string>* out, std::set<xmlNsPtr>* seen) {
  for (; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE || IsSignature(node)) continue;
    if (seen->insert(node->ns).second) out->insert(node->ns ? reinterpret_cast<const char*>(node->ns->href) : "");
    StatementNamespaces(node->children, out, seen);
  }
}

// Whether an element of the statement's namespaces lies below node: a copy of the statement's content
// inside a signature, where a reader looking for the statement's elements could take it instead.
bool HoldsStatementContent(xmlNodePtr node, const std::set<std::string>& statement) {
  for (node = node->children; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    if (statement.count(node->ns ? reinterpret_cast<const char*>(node->ns->href) : "")) return true;
    if (HoldsStatementContent(node, statement)) return true;
  }
  return false;
}

// ---- xmlsec --------------------------------------------------------------------------------------
// xmlsec canonicalises a part of the document (the signed information, the signed properties) by walking
// the whole document and asking of each node whether it is in the part: the statement's nodes are set aside
// while a part of the signature is canonicalised, and are back before anything else is digested.
struct ContentAside {
  xmlNodePtr signature;
  std::optional<RootChildrenAside> aside;

  // Whole again, then with only the root's child that holds part (when given).
  void Around(xmlNodePtr part) {
    aside.reset();
    if (part) aside.emplace(part);
  }
};

ContentAside* AsideOf(xmlSecDSigCtxPtr ctx) { return static_cast<ContentAside*>(ctx->userData); }

// The element a same-document reference names by its Id ("#id") in the document of node, or null.
xmlNodePtr NamedElement(xmlNodePtr node, const xmlChar* uri) {
  if (!node || !uri || uri[0] != '#' || !uri[1]) return nullptr;
  xmlAttrPtr id = xmlGetID(node->doc, uri + 1);
  return id && id->parent && id->parent->type == XML_ELEMENT_NODE ? id->parent : nullptr;
}

// Called for each reference once its transforms are chained, before anything is digested: what a reference
// other than to the signed properties digests (the whole document, as a rule) is not kept, since only the
// properties are read back. The document is whole again for it, or without the statement for the
// properties.
int BeforeReference(xmlSecTransformCtxPtr transforms) {
  auto* ref = reinterpret_cast<xmlSecDSigReferenceCtxPtr>(reinterpret_cast<char*>(transforms) -
                                                          offsetof(xmlSecDSigReferenceCtx, transformCtx));
  const bool properties = ref->type && xmlStrEqual(ref->type, BAD_CAST kSignedPropertiesType);
  if (ContentAside* content = AsideOf(ref->dsigCtx))
    content->Around(properties ? NamedElement(content->signature, ref->uri) : nullptr);
  xmlSecTransformPtr kept = ref->preDigestMemBufMethod;
  // The chain's ends are the context's own: a buffer there stays.
  if (!kept || kept == transforms->first || kept == transforms->last || properties) return 0;
  xmlSecTransformRemove(kept);
  xmlSecTransformDestroy(kept);
  ref->preDigestMemBufMethod = nullptr;
  return 0;
}

// Called before the signed information is canonicalised, its value to be checked.
int BeforeSignedInfo(xmlSecTransformCtxPtr transforms) {
  auto* ctx =
      reinterpret_cast<xmlSecDSigCtxPtr>(reinterpret_cast<char*>(transforms) - offsetof(xmlSecDSigCtx, transformCtx));
  if (ContentAside* content = AsideOf(ctx)) content->Around(content->signature);
  return 0;
}

// What xmlsec may do with a signature whose algorithms were checked already: same-document references, the
// transforms and algorithms of the format, and what the signed properties' reference digested kept for the
// checks below. False when one of them could not be set: a list left short might allow everything.
bool Restrict(xmlSecDSigCtxPtr ctx) {
  ctx->flags |= XMLSEC_DSIG_FLAGS_STORE_SIGNEDINFO_REFERENCES;
  ctx->referencePreExecuteCallback = BeforeReference;
  ctx->transformCtx.preExecCallback = BeforeSignedInfo;
  ctx->enabledReferenceUris = xmlSecTransformUriType(xmlSecTransformUriTypeEmpty | xmlSecTransformUriTypeSameDocument);
  const xmlSecTransformId canonical[] = {xmlSecTransformInclC14NId,   xmlSecTransformInclC14NWithCommentsId,
                                         xmlSecTransformInclC14N11Id, xmlSecTransformInclC14N11WithCommentsId,
                                         xmlSecTransformExclC14NId,   xmlSecTransformExclC14NWithCommentsId};
  const xmlSecTransformId digests[] = {xmlSecTransformSha256Id, xmlSecTransformSha384Id, xmlSecTransformSha512Id};
  const xmlSecTransformId methods[] = {xmlSecTransformRsaSha256Id,   xmlSecTransformRsaSha384Id,
                                       xmlSecTransformRsaSha512Id,   xmlSecTransformEcdsaSha256Id,
                                       xmlSecTransformEcdsaSha384Id, xmlSecTransformEcdsaSha512Id};
  // The filters that take the signatures away are the module's own, which run no XPath engine.
  const xmlSecTransformId filters[] = {xmlSecTransformEnvelopedId, SignaturesFilter2Id(), SignaturesXPathId()};
  bool ok = true;
  for (auto id : canonical)
    ok = ok && xmlSecDSigCtxEnableReferenceTransform(ctx, id) >= 0 &&
         xmlSecDSigCtxEnableSignatureTransform(ctx, id) >= 0;
  for (auto id : digests) ok = ok && xmlSecDSigCtxEnableReferenceTransform(ctx, id) >= 0;
  for (auto id : methods) ok = ok && xmlSecDSigCtxEnableSignatureTransform(ctx, id) >= 0;
  for (auto id : RsaPssIds()) ok = ok && xmlSecDSigCtxEnableSignatureTransform(ctx, id) >= 0;
  for (auto id : filters) ok = ok && xmlSecDSigCtxEnableReferenceTransform(ctx, id) >= 0;
  return ok;
}

// The signer's public key for xmlsec; null when it cannot be made.
xmlSecKeyPtr VerifyingKey(X509* cert) {
  EVP_PKEY* pkey = X509_get_pubkey(cert);
  xmlSecKeyDataPtr value = pkey ? xmlSecOpenSSLEvpKeyAdopt(pkey) : nullptr;
  if (!value) {
    EVP_PKEY_free(pkey);
    return nullptr;
  }
  xmlSecKeyPtr key = xmlSecKeyCreate();
  if (!key || xmlSecKeySetValue(key, value) < 0) {
    xmlSecKeyDataDestroy(value);
    if (key) xmlSecKeyDestroy(key);
    return nullptr;
  }
  return key;
}

// What one run of xmlsec over a signature found: whether it ran and held, and what each reference digested.
struct Verification {
  bool made = false;  // a context could be made
  bool ran = false;
  bool held = false;  // ran, and xmlsec's status is success
  struct Reference {
    bool isProperties = false;   // of the SignedProperties type
    bool wholeDocument = false;  // names the whole document (WholeDocumentUri)
    bool held = false;
    bool kept = false;  // what it digested was kept (of the signed properties only)
    std::string digested;
  };
  std::vector<Reference> references;
  std::string why;  // the call and xmlsec's reason when it did not hold
};

// One run of xmlsec over the signature, with the key of the certificate that made its value: the
// references are digested only for a signature whose value holds.
Verification Verify(xmlNodePtr signature, X509* signer) {
  Verification v;
  BeginXmlSecCall();
  DSigCtxPtr ctx(xmlSecDSigCtxCreate(nullptr), &xmlSecDSigCtxDestroy);
  if (!ctx) {
    v.why = XmlSecReason("xmlSecDSigCtxCreate");
    return v;
  }
  if (!Restrict(ctx.get())) {
    v.why = XmlSecReason("xmlSecDSigCtxEnable*Transform");
    return v;
  }
  ctx->signKey = VerifyingKey(signer);  // the context destroys it
  if (!ctx->signKey) {
    v.why = XmlSecReason("xmlSecOpenSSLEvpKeyAdopt");
    ERR_clear_error();
    return v;
  }
  v.made = true;
  ContentAside content{signature, std::nullopt};
  ctx->userData = &content;
  v.ran = xmlSecDSigCtxVerify(ctx.get(), signature) >= 0;
  content.Around(nullptr);
  v.held = v.ran && ctx->status == xmlSecDSigStatusSucceeded;
  if (!v.held) v.why = XmlSecReason(v.ran ? "xmlSecDSigCtxVerify (status invalid)" : "xmlSecDSigCtxVerify");
  // A failed check leaves OpenSSL's error queue full, and OpenSSL's key decoders take a non-empty
  // queue for their own failure: a key read next would come out in the legacy form, which ECDSA
  // signing cannot use.
  ERR_clear_error();
  for (xmlSecSize i = 0; i < xmlSecPtrListGetSize(&ctx->signedInfoReferences); ++i) {
    auto* ref = static_cast<xmlSecDSigReferenceCtxPtr>(xmlSecPtrListGetItem(&ctx->signedInfoReferences, i));
    if (!ref) continue;
    Verification::Reference r;
    r.isProperties = ref->type && xmlStrEqual(ref->type, BAD_CAST kSignedPropertiesType);
    r.wholeDocument = ref->uri && WholeDocumentUri(reinterpret_cast<const char*>(ref->uri));
    r.held = ref->status == xmlSecDSigStatusSucceeded;
    // What the document's reference digested is the document itself: it is not copied to be read again.
    xmlSecBufferPtr buffer = r.isProperties ? xmlSecDSigReferenceCtxGetPreDigestBuffer(ref) : nullptr;
    if (buffer) {
      r.kept = true;
      r.digested.assign(reinterpret_cast<const char*>(xmlSecBufferGetData(buffer)), xmlSecBufferGetSize(buffer));
    }
    v.references.push_back(std::move(r));
  }
  return v;
}

// Why a signature that xmlsec did not accept fails.
std::string Failure(const Verification& v, xmlNodePtr signature) {
  size_t written = 0;
  xmlNodePtr info = FindBelow(signature, "SignedInfo", kDSigNs);
  for (xmlNodePtr r = info ? info->children : nullptr; r; r = r->next) written += IsElement(r, "Reference", kDSigNs);
  bool digestsHold = written > 0 && v.references.size() == written;
  for (const auto& ref : v.references) digestsHold = digestsHold && ref.held;
  // Every digest matches what it names, so the data are as signed; the value itself is wrong.
  if (digestsHold) return "jest nieprawidłowy: wartość podpisu nie zgadza się z podpisanymi danymi.";
  return std::string("jest nieprawidłowy: podpisane dane zostały zmienione") +
         (v.ran ? "." : " albo podpis jest uszkodzony.");
}

bool DigestedIs(const Verification::Reference& ref, xmlNodePtr node, const MeaningOptions& options) {
  std::string ignored;  // a result that does not read covers nothing, which the caller reports
  TreePtr digested = ref.kept ? ParseBytes(reinterpret_cast<const unsigned char*>(ref.digested.data()),
                                           ref.digested.size(), "", &ignored)
                              : nullptr;
  return digested && SameMeaning(xmlDocGetRootElement(digested->doc), node, options);
}

// The signature's signed properties, when they name it as theirs.
xmlNodePtr OwnProperties(xmlNodePtr signature) {
  xmlNodePtr properties = SignedPropertiesOf(signature);
  if (!properties) return nullptr;
  const std::string id = AttributeText(signature, "Id");
  return id.empty() || AttributeText(properties->parent, "Target") != "#" + id ? nullptr : properties;
}

// The signature's own signed properties, when a reference of their type digested exactly them.
xmlNodePtr DigestedProperties(const Verification& v, xmlNodePtr signature) {
  xmlNodePtr properties = OwnProperties(signature);
  if (!properties) return nullptr;
  for (const auto& ref : v.references)
    if (ref.isProperties && DigestedIs(ref, properties, {})) return properties;
  return nullptr;
}

// The signed properties name the certificate that verified the signature (by its digest).
bool NamesItsCertificate(X509* cert, xmlNodePtr properties, bool* named) {
  *named = false;
  for (const char* element : {"SigningCertificate", "SigningCertificateV2"}) {
    xmlNodePtr list = FindBelow(properties, element, kXadesNs);
    for (xmlNodePtr c = list ? list->children : nullptr; c; c = c->next) {
      xmlNodePtr digest = IsElement(c, "Cert", kXadesNs) ? FindBelow(c, "CertDigest", kXadesNs) : nullptr;
      if (!digest) continue;
      *named = true;
      const AlgorithmRule* rule =
          RuleOf(AlgorithmPlace::kCertDigest, AttributeText(FindBelow(digest, "DigestMethod", kDSigNs), "Algorithm"));
      const EVP_MD* md = rule && rule->taken ? rule->md() : nullptr;
      unsigned char value[EVP_MAX_MD_SIZE];
      unsigned int length = 0;
      if (!cert || !md || !X509_digest(cert, md, value, &length)) continue;
      std::string given;
      for (char ch : NodeText(FindBelow(digest, "DigestValue", kDSigNs)))
        if (!std::isspace(static_cast<unsigned char>(ch))) given += ch;
      if (given == Base64(value, length)) return true;
    }
  }
  return false;
}

// Whether one of the references digested the whole document less its signatures: its transforms were
// checked before anything was digested to be only those that take signatures away and canonicalise, so a
// reference to the whole document whose digest holds digested just that. Read back, it would cost a second
// parse of the whole statement.
bool CoversDocument(const Verification& v) {
  for (const auto& ref : v.references)
    if (!ref.isProperties && ref.wholeDocument && ref.held) return true;
  return false;
}

// ---- the rules before digests --------------------------------------------------------------------
// What is known of a signature before anything it references is digested.
struct Assessment {
  X509Ptr signer;              // the certificate whose key made its value
  bool trusted = false;        // that certificate chains to a trusted authority
  std::string distrust;        // why it does not ("" when it does)
  std::string problem;         // the rules it breaks ("" when none)
  bool timeRead = false;       // its signed properties give a signing time that is one
  std::string lapse, validTo;  // its certificate ended after the signing time it states (MomentProblem)
};

// Who signed is known only from the certificate whose key made the value: a signature refused before it was
// found tells nobody.
constexpr char kUnknownSigner[] = "nie pozwala ustalić, kto go złożył: nie sprawdzono certyfikatu, którym go złożono.";

// countersigned: the signature it counter-signs, which puts it in that signature's unsigned properties.
Assessment Assess(xmlNodePtr signature, xmlNodePtr countersigned, const SignaturePlaces& places,
                  const SignerJudgement& judgement) {
  Assessment a;
  if (!countersigned) a.problem = places.ProblemOf(signature);
  if (a.problem.empty()) a.problem = AlgorithmProblem(signature);
  if (a.problem.empty()) a.problem = StructureProblem(signature);
  if (!a.problem.empty()) {
    a.distrust = kUnknownSigner;
    return a;
  }
  std::vector<X509Ptr> others;
  a.signer = SignerOf(signature, &others, &a.problem);
  if (!a.signer) {
    a.distrust = kUnknownSigner;
    return a;
  }
  a.distrust = DistrustOf(judgement.authorities, a.signer.get(), others);
  a.trusted = a.distrust.empty();
  // From here on every rule broken is said, not only the first.
  a.problem = CertificateProblem(a.signer.get());
  xmlNodePtr properties = SignedPropertiesOf(signature);
  const std::string time = properties ? NodeText(FindBelow(properties, "SigningTime", kXadesNs)) : std::string();
  time_t signingTime = 0;
  if (!properties)
    AddProblem(&a.problem, "nie jest podpisem XAdES: nie podpisuje swoich właściwości (SignedProperties).");
  else if (time.find_first_not_of(" \t\r\n") == std::string::npos)
    AddProblem(&a.problem, "nie podaje czasu złożenia (SigningTime).");
  else if (!MomentOf(time, &signingTime))
    AddProblem(&a.problem, "podaje czas złożenia (SigningTime), który nie jest poprawną datą i godziną: " +
                               time.substr(0, 40) + (time.size() > 40 ? "…" : "") + ".");
  else
    a.timeRead = true;
  const SignerMoment when{MomentOfLocalDate(EsfNow()), a.timeRead ? &signingTime : nullptr, judgement.validNow};
  AddProblem(&a.problem, MomentProblem(a.signer.get(), when, &a.lapse, &a.validTo));
  return a;
}

}  // namespace

bool IsSignature(xmlNodePtr node) { return IsElement(node, "Signature", kDSigNs); }

SignatureDetails Describe(xmlNodePtr signature) {
  SignatureDetails details;
  details.id = AttributeText(signature, "Id");
  if (X509Ptr cert = KeyInfoCertificate(signature)) details.signerName = CommonName(X509_get_subject_name(cert.get()));
  if (xmlNodePtr time = FindBelow(SignedPropertiesOf(signature), "SigningTime", kXadesNs))
    details.signingTime = LocalDate(NodeText(time));
  return details;
}

bool AuthoritiesOf(const SignerTrust& trust, X509_STORE** authorities, std::string* error) {
  *authorities = nullptr;
  return trust.authoritiesFile.empty() || (*authorities = SignerAuthorities(trust.authoritiesFile, error)) != nullptr;
}

DocumentFacts::DocumentFacts(xmlDocPtr doc) : places(doc) {
  std::set<xmlNsPtr> declarations;
  StatementNamespaces(xmlDocGetRootElement(doc), &statement, &declarations);
}

std::string Check(xmlNodePtr signature, xmlNodePtr countersigned, const SignerJudgement& judgement,
                  const DocumentFacts& facts, SignatureDetails* details, bool digested, std::string* whenRequired) {
  if (HoldsStatementContent(signature, facts.statement)) {
    details->distrust = kUnknownSigner;
    if (whenRequired) *whenRequired = "zawiera kopię treści e-Sprawozdania.";
    return "zawiera kopię treści e-Sprawozdania.";
  }
  const Assessment a = Assess(signature, countersigned, facts.places, judgement);
  if (a.signer) details->signerName = CommonName(X509_get_subject_name(a.signer.get()));
  details->checked = a.signer || a.problem != kNoCertificate;
  details->trusted = a.trusted && a.problem.empty();
  details->distrust = a.distrust;
  details->problem = a.problem;
  // Without the certificate whose key made the value nothing more can be checked.
  if (whenRequired) *whenRequired = a.problem;
  if (!a.signer) return a.problem;
  // The rules of the certificate and of the signing time do not keep the value and the references from being
  // checked: every problem is said at once.
  std::string problems = a.problem;
  const auto done = [&] {
    details->problem = problems;
    details->trusted = a.trusted && problems.empty();
    // Only a signature that holds stands on its signing time.
    details->lapse = problems.empty() ? a.lapse : std::string();
    details->validTo = problems.empty() ? a.validTo : std::string();
    std::string required = problems;
    if (!a.trusted) AddProblem(&required, a.distrust);
    if (whenRequired) *whenRequired = required;
    return judgement.trustRequired ? required : problems;
  };
  Verification v;
  if (!digested) {
    v = Verify(signature, a.signer.get());
    if (!v.held) NoteXmlSecFailure(v.why);
    if (!v.made) {
      // Invalid for what was found before it, or else neither valid nor invalid.
      details->checked = !problems.empty();
      AddProblem(&problems, "nie może zostać sprawdzony: nie udało się przygotować weryfikacji.");
    }
    if (!v.held) {
      if (v.made) AddProblem(&problems, Failure(v, signature));
      return done();
    }
  }

  xmlNodePtr properties = digested ? OwnProperties(signature) : DigestedProperties(v, signature);
  if (!properties) {
    AddProblem(&problems, "nie jest podpisem XAdES: nie podpisuje swoich właściwości (SignedProperties).");
    return done();
  }
  details->signingTime = LocalDate(NodeText(FindBelow(properties, "SigningTime", kXadesNs)));
  // A time the assessment could not read is said by it already.
  if (!details->signingTime && a.timeRead) AddProblem(&problems, "nie podaje czasu złożenia (SigningTime).");
  bool named = false;
  if (!NamesItsCertificate(a.signer.get(), properties, &named))
    AddProblem(&problems, named ? "wskazuje inny certyfikat niż ten, którym go złożono."
                                : "nie wskazuje certyfikatu, którym go złożono (CertDigest).");
  if (countersigned) {
    std::vector<bool> held;
    for (const auto& ref : v.references) held.push_back(ref.held);
    if (!digested) AddProblem(&problems, CounterSignedProblem(signature, countersigned, held));
  } else if (!digested && !CoversDocument(v)) {
    AddProblem(&problems, "nie obejmuje całej treści dokumentu.");
  }
  return done();
}

}  // namespace esf::connector
