// Reading and checking the signatures of a file. A signature holds when it stands where the format puts
// it, asks only for the format's algorithms and transforms, its value was made by a certificate made for
// signing (all this before anything it references is digested), xmlsec verifies it with that certificate's
// key, its XAdES signed properties are digested whole and name that certificate (what was digested of them
// is read back and compared with them), and one of its references digested the whole document less its
// signatures: a reference to the whole document whose transforms were checked to take only signatures away.
#include <libxml/tree.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <xmlsec/crypto.h>
#include <xmlsec/keys.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/transforms.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>

#include "connector/core/package.h"
#include "connector/core/rsa_pss.h"
#include "connector/core/signature_filter.h"
#include "connector/core/signature_rules.h"
#include "connector/core/xml_meaning.h"
#include "connector/core/xml_signature.h"
#include "connector/core/xml_signature_parts.h"
#include "platform/base/clock.h"
#include "platform/base/stop_flag.h"
#include "platform/base/text_util.h"

namespace esf::connector {
namespace {

constexpr char kXmlNs[] = "http://www.w3.org/XML/1998/namespace";
using DSigCtxPtr = std::unique_ptr<xmlSecDSigCtx, decltype(&xmlSecDSigCtxDestroy)>;

bool IsSignature(xmlNodePtr node) { return IsElement(node, "Signature", kDSigNs); }

SignatureDetails Describe(xmlNodePtr signature) {
  SignatureDetails details;
  details.id = AttributeText(signature, "Id");
  if (X509Ptr cert = KeyInfoCertificate(signature)) details.signerName = CommonName(X509_get_subject_name(cert.get()));
  if (xmlNodePtr time = FindBelow(SignedPropertiesOf(signature), "SigningTime", kXadesNs))
    details.signingTime = LocalDate(NodeText(time));
  return details;
}

// ---- the same signature twice --------------------------------------------------------------------
// For each signature, the index of the first one that signs the same (its own when none before it does):
// two signatures whose signed information says the same are one signature, whatever their Id or the bytes
// of their values. Found by the digest of each one's SignedInfo, which costs that element alone: one
// look-up each, however many there are.
std::vector<size_t> FirstSigningTheSame(const std::vector<xmlNodePtr>& signatures) {
  std::unordered_map<std::string, size_t> first;
  std::vector<size_t> originals;
  for (size_t i = 0; i < signatures.size(); ++i) {
    const std::string digest = MeaningDigest(FindBelow(signatures[i], "SignedInfo", kDSigNs));
    originals.push_back(digest.empty() ? i : first.emplace(digest, i).first->second);
  }
  return originals;
}

[[nodiscard]] bool FewEnoughSignatures(size_t count, std::string* error) {
  if (count <= kMaxSignatures) return true;
  *error = "Plik zawiera zbyt wiele podpisów (" + std::to_string(count) + "): e-Sprawozdanie może mieć najwyżej " +
           std::to_string(kMaxSignatures) + " podpisów.";
  return false;
}

// ---- what a file must not hold -------------------------------------------------------------------
// An Id given twice lets a reference name either element.
bool HasUniqueIds(xmlNodePtr node, std::set<std::string>* seen, std::string* repeated) {
  for (; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    for (xmlAttrPtr a = node->properties; a; a = a->next) {
      const bool id = a->ns ? xmlStrEqual(a->ns->href, BAD_CAST kXmlNs) && xmlStrEqual(a->name, BAD_CAST "id")
                            : xmlStrEqual(a->name, BAD_CAST "Id");
      if (!id) continue;
      xmlChar* value = xmlNodeListGetString(node->doc, a->children, 1);
      const std::string text = value ? reinterpret_cast<const char*>(value) : "";
      xmlFree(value);
      if (!seen->insert(text).second) {
        *repeated = text;
        return false;
      }
    }
    if (!HasUniqueIds(node->children, seen, repeated)) return false;
  }
  return true;
}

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
    bool wholeDocument = false;  // names the whole document (URI "")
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
    r.wholeDocument = ref->uri && !*ref->uri;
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
  X509Ptr signer;         // the certificate whose key made its value
  bool trusted = false;   // that certificate chains to a trusted authority
  std::string distrust;   // why it does not ("" when it does)
  std::string problem;    // the rules it breaks ("" when none)
  bool timeRead = false;  // its signed properties give a signing time that is one
};

// Who signed is known only from the certificate whose key made the value: a signature refused before it was
// found tells nobody.
constexpr char kUnknownSigner[] = "nie pozwala ustalić, kto go złożył: nie sprawdzono certyfikatu, którym go złożono.";

Assessment Assess(xmlNodePtr signature, const SignaturePlaces& places, X509_STORE* authorities) {
  Assessment a;
  a.problem = places.ProblemOf(signature);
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
  a.distrust = DistrustOf(authorities, a.signer.get(), others);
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
  else {
    a.timeRead = true;
    AddProblem(&a.problem, SigningTimeProblem(a.signer.get(), signingTime, MomentOfLocalDate(EsfNow())));
  }
  return a;
}

// The trusted authorities of trust (null when it names none); false with the message when they cannot be read.
[[nodiscard]] bool AuthoritiesOf(const SignerTrust& trust, X509_STORE** authorities, std::string* error) {
  *authorities = nullptr;
  return trust.authoritiesFile.empty() || (*authorities = SignerAuthorities(trust.authoritiesFile, error)) != nullptr;
}

// What the checks of each signature of one document share, found once.
struct DocumentFacts {
  explicit DocumentFacts(xmlDocPtr doc) : places(doc) {
    std::set<xmlNsPtr> declarations;
    StatementNamespaces(xmlDocGetRootElement(doc), &statement, &declarations);
  }
  SignaturePlaces places;
  std::set<std::string> statement;  // the namespaces of the statement's own elements
};

// Checks one signature; "" when it holds, otherwise the rest of the sentence "Podpis X ...". details
// gets the trust, the name and the time of the certificate and properties that were checked. digested:
// its references were digested and found to hold by the caller (a signature made here, whose references
// are known), so xmlsec does not digest them again. whenRequired (when given) gets what the check would say
// were the signer required to be trusted.
std::string Check(xmlNodePtr signature, X509_STORE* authorities, bool trustRequired, const DocumentFacts& facts,
                  SignatureDetails* details, bool digested = false, std::string* whenRequired = nullptr) {
  if (HoldsStatementContent(signature, facts.statement)) {
    details->distrust = kUnknownSigner;
    if (whenRequired) *whenRequired = "zawiera kopię treści e-Sprawozdania.";
    return "zawiera kopię treści e-Sprawozdania.";
  }
  const Assessment a = Assess(signature, facts.places, authorities);
  if (a.signer) details->signerName = CommonName(X509_get_subject_name(a.signer.get()));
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
    std::string required = problems;
    if (!a.trusted) AddProblem(&required, a.distrust);
    if (whenRequired) *whenRequired = required;
    return trustRequired ? required : problems;
  };
  Verification v;
  if (!digested) {
    v = Verify(signature, a.signer.get());
    if (!v.held) NoteXmlSecFailure(v.why);
    if (!v.made) AddProblem(&problems, "nie może zostać sprawdzony: nie udało się przygotować weryfikacji.");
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
  if (!digested && !CoversDocument(v)) AddProblem(&problems, "nie obejmuje całej treści dokumentu.");
  return done();
}

// Why a document with a copy of a signature is refused: the one at i is a copy of the one at originals[i].
std::string CopyRefusal(const std::vector<xmlNodePtr>& all, const std::vector<size_t>& originals, size_t i) {
  return "Podpis " + SignatureLabel(Describe(all[i]), i) + " jest kopią podpisu " +
         SignatureLabel(Describe(all[originals[i]]), originals[i]) + ": kopia podpisu nie jest kolejnym podpisem.";
}

// The signatures of the document as ReadSignatures lists them, each with the verdict of the whole check:
// its own rules and digests, and what the file holds besides it (a copy of it, an Id given twice).
// refusal (when given) gets what VerifyTree says of the document under trust, from the same checks: ""
// when it takes every signature; refusalDetail xmlsec's reason, when it gave one.
[[nodiscard]] bool ListSignatures(xmlDocPtr doc, const SignerTrust& trust, std::vector<SignatureDetails>* signatures,
                                  std::string* error, std::string* refusal = nullptr,
                                  std::string* refusalDetail = nullptr) {
  RegisterIds(doc);
  const std::vector<xmlNodePtr> all = Signatures(doc);
  if (!FewEnoughSignatures(all.size(), error)) return false;
  X509_STORE* authorities = nullptr;
  if (!AuthoritiesOf(trust, &authorities, error)) return false;
  const DocumentFacts facts(doc);
  const KnownSignatures known(doc, all);
  std::set<std::string> ids;
  std::string repeated, fileProblem;
  if (!HasUniqueIds(xmlDocGetRootElement(doc), &ids, &repeated))
    fileProblem = "nie może zostać przyjęty: identyfikator \"" + repeated + "\" występuje w pliku więcej niż raz.";
  // A copy of a signature is the same person's same signature: it is listed once, as what keeps the file out.
  const std::vector<size_t> originals = FirstSigningTheSame(all);
  std::vector<size_t> firstCopy(all.size(), all.size());
  for (size_t i = all.size(); i-- > 0;)
    if (originals[i] != i) firstCopy[originals[i]] = i;
  std::string said;
  for (size_t i = 0; i < all.size() && said.empty(); ++i)
    if (originals[i] != i) said = CopyRefusal(all, originals, i);
  if (said.empty() && !fileProblem.empty())
    said = "Identyfikator \"" + repeated + "\" występuje w pliku więcej niż raz.";
  for (size_t i = 0; i < all.size(); ++i) {
    if (originals[i] != i) continue;
    SignatureDetails details = Describe(all[i]);
    std::string whenRequired;
    std::string problem = Check(all[i], authorities, false, facts, &details, false, &whenRequired);
    const std::string detail = TakeXmlSecFailure();
    const std::string verdict = trust.required ? whenRequired : problem;
    if (said.empty() && !verdict.empty()) {
      said = "Podpis " + SignatureLabel(details, i) + " " + verdict;
      if (refusalDetail) *refusalDetail = detail;
    }
    if (problem.empty() && firstCopy[i] < all.size())
      problem = "ma w pliku kopię (podpis " + SignatureLabel(Describe(all[firstCopy[i]]), firstCopy[i]) +
                "): kopia podpisu nie jest kolejnym podpisem.";
    if (problem.empty()) problem = fileProblem;
    details.problem = problem;
    details.trusted = details.trusted && problem.empty();
    signatures->push_back(details);
  }
  if (refusal) *refusal = said;
  return true;
}

// ---- a signature made here ----------------------------------------------------------------------
// Whether a signature's references are those SignTree writes and no other, each with its digest: the whole
// document less its signatures (the filter that takes them away alone) and its signed properties (the
// inclusive canonical form), both by SHA-256.
bool ReferencesAsMade(xmlNodePtr signature) {
  xmlNodePtr info = FindBelow(signature, "SignedInfo", kDSigNs);
  bool document = false, properties = false;
  for (xmlNodePtr r = info ? info->children : nullptr; r; r = r->next) {
    if (!IsElement(r, "Reference", kDSigNs)) continue;
    if (AttributeText(FindBelow(r, "DigestMethod", kDSigNs), "Algorithm") != kSha256Uri ||
        NodeText(FindBelow(r, "DigestValue", kDSigNs)).find_first_not_of(" \t\r\n") == std::string::npos)
      return false;
    std::vector<xmlNodePtr> transforms;
    xmlNodePtr list = FindBelow(r, "Transforms", kDSigNs);
    for (xmlNodePtr t = list ? list->children : nullptr; t; t = t->next)
      if (t->type == XML_ELEMENT_NODE) transforms.push_back(t);
    const bool one = transforms.size() == 1;
    if (!document && xmlHasProp(r, BAD_CAST "URI") && AttributeText(r, "URI").empty() &&
        AttributeText(r, "Type").empty() && one && AttributeText(transforms[0], "Algorithm") == kFilter2Uri &&
        LeftOutBy(transforms[0]) == LeftOut::kEverySignature)
      document = true;
    else if (!properties && AttributeText(r, "Type") == kSignedPropertiesType && one &&
             AttributeText(transforms[0], "Algorithm") == "http://www.w3.org/TR/2001/REC-xml-c14n-20010315")
      properties = true;
    else
      return false;
  }
  return document && properties;
}

// The listing of the bytes this process signed, validated or read last, for the read or validation of them
// that follows: the bytes themselves when they are its own (signed here), otherwise their SHA-256 (a copy
// of bytes validated would hold a statement's megabytes once more).
struct KeptListing {
  std::string bytes, digest;
  std::string authoritiesFile;
  bool required = false;
  std::vector<SignatureDetails> signatures;
  // Of a read whose every signature held: the meaning digest of the document less its signatures, which is
  // all a validation of the same bytes still needs of them; and the SHA-256 of that document as Serialise
  // writes it, which a statement of those very bytes matches without being read.
  std::string meaning, written;
  // Of a read where one did not: what a validation of the same bytes says, and xmlsec's reason for it.
  std::string refusal, refusalDetail;
};
std::mutex keptMutex;
std::optional<KeptListing> kept;

void Keep(KeptListing listing) {
  const std::lock_guard<std::mutex> lock(keptMutex);
  kept = std::move(listing);
}

// The kept listing, taken (whatever the bytes) when it is of these bytes (whose SHA-256 is digest, when
// known) read under this trust.
std::optional<KeptListing> TakeKept(std::string_view bytes, const SignerTrust& trust, const std::string& digest = "") {
  std::optional<KeptListing> listing;
  {
    const std::lock_guard<std::mutex> lock(keptMutex);
    listing.swap(kept);
  }
  if (!listing || listing->authoritiesFile != trust.authoritiesFile || listing->required != trust.required ||
      (listing->digest.empty() ? listing->bytes != bytes
                               : (digest.empty() ? Sha256Hex(bytes) : digest) != listing->digest))
    return std::nullopt;
  return listing;
}

bool TakeKeptListing(std::string_view bytes, const SignerTrust& trust, std::vector<SignatureDetails>* signatures) {
  std::optional<KeptListing> listing = TakeKept(bytes, trust);
  if (!listing) return false;
  *signatures = std::move(listing->signatures);
  return true;
}

// Whether every signature of a listing holds, as a validation under trust takes them: none breaks a rule,
// and each signer is trusted where trust is required.
bool EveryOneHolds(const std::vector<SignatureDetails>& signatures, const SignerTrust& trust) {
  for (const SignatureDetails& s : signatures)
    if (!s.problem.empty() || (trust.required && !s.trusted)) return false;
  return !signatures.empty();
}

// What a signed statement is compared by: what it says, however its writer laid it out and named its
// prefixes, less its signatures; where the schemas may be found is no part of it.
MeaningOptions StatementMeaning() {
  MeaningOptions options;
  options.ignoreLayout = true;
  options.ignoreSchemaLocations = true;
  options.leaveOut = &IsSignature;
  return options;
}

// The SHA-256 (hex) of the document less every element the statement's meaning leaves out, as Serialise
// writes it, without holding what is written: bytes of that digest say what the document less its
// signatures says. Takes those elements out of the tree. "" when it cannot be made, or when the root itself
// is a signature (the meaning compares the root whatever it is).
std::string WrittenLessSignatures(xmlDocPtr doc) {
  const std::vector<xmlNodePtr> out = Signatures(doc);
  if (!xmlDocGetRootElement(doc) || std::find(out.begin(), out.end(), xmlDocGetRootElement(doc)) != out.end())
    return std::string();
  for (xmlNodePtr s : out) {
    xmlUnlinkNode(s);
    xmlFreeNode(s);
  }
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!md || EVP_DigestInit_ex(md.get(), EVP_sha256(), nullptr) != 1) return std::string();
  const auto update = [](void* context, const char* data, int size) {
    return EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context), data, size_t(size)) == 1 ? size : -1;
  };
  unsigned char value[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (!SerialiseTo(doc, update, md.get()) || EVP_DigestFinal_ex(md.get(), value, &size) != 1) return std::string();
  return HexOf(value, size);
}

[[nodiscard]] bool VerifyTree(xmlDocPtr doc, const SignerTrust& trust, std::vector<SignatureDetails>* details,
                              std::string* error) {
  details->clear();
  if (!EnsureXmlSec(error)) return false;
  RegisterIds(doc);
  const std::vector<xmlNodePtr> signatures = Signatures(doc);
  if (signatures.empty()) {
    *error = "Plik nie zawiera podpisów.";
    return false;
  }
  if (!FewEnoughSignatures(signatures.size(), error)) return false;
  for (xmlNodePtr s : signatures) details->push_back(Describe(s));
  const std::vector<size_t> originals = FirstSigningTheSame(signatures);
  for (size_t i = 0; i < signatures.size(); ++i) {
    if (originals[i] == i) continue;
    *error = CopyRefusal(signatures, originals, i);
    return false;
  }
  std::set<std::string> ids;
  std::string repeated;
  if (!HasUniqueIds(xmlDocGetRootElement(doc), &ids, &repeated)) {
    *error = "Identyfikator \"" + repeated + "\" występuje w pliku więcej niż raz.";
    return false;
  }
  X509_STORE* authorities = nullptr;
  if (!AuthoritiesOf(trust, &authorities, error)) return false;
  assert(details->size() == signatures.size());  // the details of signature i are (*details)[i]
  const DocumentFacts facts(doc);
  const KnownSignatures known(doc, signatures);
  for (size_t i = 0; i < signatures.size(); ++i) {
    if (StopRequested()) {
      *error = "Sprawdzanie podpisów zostało przerwane.";
      return false;
    }
    const std::string label = SignatureLabel((*details)[i], i);
    const std::string problem = Check(signatures[i], authorities, trust.required, facts, &(*details)[i]);
    if (!problem.empty()) {
      *error = "Podpis " + label + " " + problem;
      return false;
    }
  }
  return true;
}

// The rest of ValidateSignedFile once the signed file is parsed; readUnsigned parses the unsigned
// statement (null with the error when it cannot).
[[nodiscard]] bool ValidateSignedTree(const TreePtr& signedTree,
                                      const std::function<TreePtr(std::string*)>& readUnsigned,
                                      const SignerTrust& trust, std::vector<SignatureDetails>* signatures,
                                      std::string* error) {
  if (!VerifyTree(signedTree->doc, trust, signatures, error)) return false;
  TreePtr unsignedTree = readUnsigned(error);
  if (!unsignedTree) return false;
  if (!SameMeaning(xmlDocGetRootElement(signedTree->doc), xmlDocGetRootElement(unsignedTree->doc),
                   StatementMeaning())) {
    *error = "Podpisany plik zawiera inną treść niż e-Sprawozdanie.";
    return false;
  }
  return true;
}

}  // namespace

std::string SignatureLabel(const SignatureDetails& details, size_t index) {
  std::string label = details.id.empty() ? "nr " + std::to_string(index + 1) : details.id;
  if (!details.signerName.empty()) label += " (" + details.signerName + ")";
  return label;
}

bool CheckSignerAuthorities(const std::string& file, std::string* error) {
  ClearXmlSecFailure();
  return EnsureXmlSec(error) && SignerAuthorities(file, error) != nullptr;
}

[[nodiscard]] bool ReadSignatures(const std::string& path, const SignerTrust& trust,
                                  std::vector<SignatureDetails>* signatures, std::string* error) {
  signatures->clear();
  ClearXmlSecFailure();
  if (!EnsureXmlSec(error)) return false;
  TreePtr tree = ParseFile(path, "Plik podpisany", error);
  return tree && ListSignatures(tree->doc, trust, signatures, error);
}

bool ListMadeSignature(xmlDocPtr doc, const SignerTrust& trust, std::vector<SignatureDetails>* signatures) {
  RegisterIds(doc);
  const std::vector<xmlNodePtr> all = Signatures(doc);
  if (all.size() != 1 || !SignedPropertiesOf(all[0]) || !ReferencesAsMade(all[0])) return false;
  std::string error;
  X509_STORE* authorities = nullptr;
  if (!AuthoritiesOf(trust, &authorities, &error)) return false;
  const DocumentFacts facts(doc);
  std::set<std::string> ids;
  std::string repeated;
  SignatureDetails details = Describe(all[0]);
  std::string problem = Check(all[0], authorities, false, facts, &details, true);
  if (problem.empty() && !HasUniqueIds(xmlDocGetRootElement(doc), &ids, &repeated))
    problem = "nie może zostać przyjęty: identyfikator \"" + repeated + "\" występuje w pliku więcej niż raz.";
  details.problem = problem;
  details.trusted = details.trusted && problem.empty();
  signatures->push_back(details);
  return true;
}

void KeepListing(std::string bytes, const SignerTrust& trust, std::vector<SignatureDetails> signatures) {
  Keep(KeptListing{std::move(bytes), std::string(), trust.authoritiesFile, trust.required, std::move(signatures),
                   std::string(), std::string(), std::string(), std::string()});
}

void ForgetKeptListing() {
  std::optional<KeptListing> forgotten;
  const std::lock_guard<std::mutex> lock(keptMutex);
  forgotten.swap(kept);
}

[[nodiscard]] bool ReadSignaturesOf(std::string_view bytes, const SignerTrust& trust,
                                    std::vector<SignatureDetails>* signatures, std::string* error) {
  signatures->clear();
  ClearXmlSecFailure();
  if (TakeKeptListing(bytes, trust, signatures)) return true;
  if (!EnsureXmlSec(error)) return false;
  TreePtr tree =
      ParseBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), "Plik podpisany", error);
  std::string refusal, refusalDetail;
  if (!tree || !ListSignatures(tree->doc, trust, signatures, error, &refusal, &refusalDetail)) return false;
  // Signatures that all hold are what a check of these bytes against the statement looks for next (taking in
  // a signed file): it takes this listing and what the document says instead of reading and checking them
  // again.
  if (EveryOneHolds(*signatures, trust)) {
    std::string digest = Sha256Hex(bytes), meaning = MeaningDigest(xmlDocGetRootElement(tree->doc), StatementMeaning());
    std::string written = meaning.empty() ? std::string() : WrittenLessSignatures(tree->doc);
    if (!digest.empty() && !meaning.empty())
      Keep(KeptListing{std::string(), std::move(digest), trust.authoritiesFile, trust.required, *signatures,
                       std::move(meaning), std::move(written), std::string(), std::string()});
  } else if (!refusal.empty()) {
    // A validation of them that follows says what this read found, without checking every signature again.
    if (std::string digest = Sha256Hex(bytes); !digest.empty())
      Keep(KeptListing{std::string(), std::move(digest), trust.authoritiesFile, trust.required, *signatures,
                       std::string(), std::string(), std::move(refusal), std::move(refusalDetail)});
  }
  return true;
}

bool VerifySignedXml(const std::string& xml, const SignerTrust& trust, std::vector<SignatureDetails>* signatures,
                     std::string* error, std::string* statement) {
  ClearXmlSecFailure();
  TreePtr tree = ParseBytes(reinterpret_cast<const unsigned char*>(xml.data()), xml.size(), "Plik podpisany", error);
  if (!tree || !VerifyTree(tree->doc, trust, signatures, error)) return false;
  if (statement) {
    for (xmlNodePtr s : Signatures(tree->doc)) {
      xmlUnlinkNode(s);
      xmlFreeNode(s);
    }
    *statement = Serialise(tree->doc);
    if (statement->empty()) {
      *error = "Nie udało się zapisać e-Sprawozdania bez podpisów (xmlSaveFileTo).";
      return false;
    }
  }
  return true;
}

bool ValidateSignedFile(const std::string& signedPath, const std::string& unsignedPath, const SignerTrust& trust,
                        std::vector<SignatureDetails>* signatures, std::string* error) {
  ClearXmlSecFailure();
  TreePtr signedTree = ParseFile(signedPath, "Plik podpisany", error);
  return signedTree &&
         ValidateSignedTree(
             signedTree, [&](std::string* why) { return ParseFile(unsignedPath, "Plik e-Sprawozdania", why); }, trust,
             signatures, error);
}

bool ValidateSignedBytes(std::string_view signedBytes, std::string_view unsignedBytes, const SignerTrust& trust,
                         std::vector<SignatureDetails>* signatures, std::string* error) {
  ClearXmlSecFailure();
  signatures->clear();
  const std::string digest = Sha256Hex(signedBytes);
  // A read of these bytes whose every signature held found all that a check of them would; otherwise they
  // are read and checked here. Either way only what the signed document says is kept of it, so that the
  // statement is read into a tree of its own once the signed one is gone.
  std::string meaning;
  std::optional<KeptListing> read = digest.empty() ? std::nullopt : TakeKept(signedBytes, trust, digest);
  // Every signature held, and the statement is what they sign: each is listed as it was checked.
  const auto held = [&] {
    if (!digest.empty())
      Keep(KeptListing{std::string(), digest, trust.authoritiesFile, trust.required, *signatures, std::string(),
                       std::string(), std::string(), std::string()});
    return true;
  };
  if (read && !read->refusal.empty()) {
    *signatures = std::move(read->signatures);
    *error = std::move(read->refusal);
    if (!read->refusalDetail.empty()) NoteXmlSecFailure(read->refusalDetail);
    return false;
  }
  if (read && !read->meaning.empty() && EveryOneHolds(read->signatures, trust)) {
    *signatures = std::move(read->signatures);
    meaning = std::move(read->meaning);
    // A statement of the very bytes the signed document less its signatures is written as says what that
    // document says: it need not be read.
    if (!read->written.empty() && Sha256Hex(unsignedBytes) == read->written) return held();
  } else {
    TreePtr signedTree = ParseBytes(reinterpret_cast<const unsigned char*>(signedBytes.data()), signedBytes.size(),
                                    "Plik podpisany", error);
    if (!signedTree || !VerifyTree(signedTree->doc, trust, signatures, error)) return false;
    meaning = MeaningDigest(xmlDocGetRootElement(signedTree->doc), StatementMeaning());
  }
  TreePtr unsignedTree = ParseBytes(reinterpret_cast<const unsigned char*>(unsignedBytes.data()), unsignedBytes.size(),
                                    "Plik e-Sprawozdania", error);
  if (!unsignedTree) return false;
  if (meaning.empty() || meaning != MeaningDigest(xmlDocGetRootElement(unsignedTree->doc), StatementMeaning())) {
    *error = "Podpisany plik zawiera inną treść niż e-Sprawozdanie.";
    return false;
  }
  return held();
}

}  // namespace esf::connector
