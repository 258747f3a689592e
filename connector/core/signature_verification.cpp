// Reading and checking the signatures of a file. A signature holds when xmlsec verifies it, its XAdES
// signed properties are digested whole and name its certificate, and one of its references digested
// the whole document less its signatures: what was digested is read back and compared with the
// document, so that no list of transforms has to be trusted.
#include <libxml/c14n.h>
#include <libxml/tree.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <xmlsec/crypto.h>
#include <xmlsec/keyinfo.h>
#include <xmlsec/keysmngr.h>
#include <xmlsec/openssl/x509.h>
#include <xmlsec/transforms.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <memory>
#include <set>

#include "connector/core/files.h"
#include "connector/core/package.h"
#include "connector/core/xml_meaning.h"
#include "connector/core/xml_signature.h"
#include "connector/core/xml_signature_parts.h"

namespace esf::connector {
namespace {

constexpr char kXmlNs[] = "http://www.w3.org/XML/1998/namespace";
// A file of authorities is a handful of certificates; a list of a whole country's fits many times over.
constexpr size_t kMaxAuthoritiesBytes = 16u * 1024 * 1024;

using KeysManagerPtr = std::unique_ptr<xmlSecKeysMngr, decltype(&xmlSecKeysMngrDestroy)>;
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
int InSubtree(void* root, xmlNodePtr node, xmlNodePtr parent) {
  // A namespace node is no xmlNode: its element is the parent given.
  for (xmlNodePtr n = node->type == XML_NAMESPACE_DECL ? parent : node; n; n = n->parent)
    if (n == root) return 1;
  return 0;
}

// What the signature signs, canonically: two signatures with the same are one signature, whatever
// their Id or the bytes of their values.
std::string SignedInfoText(xmlNodePtr signature) {
  xmlNodePtr info = FindBelow(signature, "SignedInfo", kDSigNs);
  xmlOutputBufferPtr out = info ? xmlAllocOutputBuffer(nullptr) : nullptr;
  if (!out) return std::string();
  std::string text;
  if (xmlC14NExecute(signature->doc, &InSubtree, info, XML_C14N_EXCLUSIVE_1_0, nullptr, 0, out) >= 0)
    text.assign(reinterpret_cast<const char*>(xmlOutputBufferGetContent(out)), xmlOutputBufferGetSize(out));
  xmlOutputBufferClose(out);
  return text;
}

// The index of an earlier signature that signs the same, or -1.
int CopyOf(const std::vector<std::string>& signedInfos, size_t index) {
  for (size_t j = 0; j < index; ++j)
    if (!signedInfos[index].empty() && signedInfos[j] == signedInfos[index]) return int(j);
  return -1;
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
// The authorities' file whole; false with the message when it cannot be read.
bool ReadAuthorities(const std::string& authoritiesFile, std::string* pem, std::string* error) {
  std::string reason;
  if (ReadWholeFile(authoritiesFile, kMaxAuthoritiesBytes, pem, &reason)) return true;
  *error = "Nie można odczytać zaufanych wystawców certyfikatów podpisu z pliku " + authoritiesFile + ". " + reason;
  return false;
}

// A keys manager whose certificate store trusts the authorities of the PEM text (none for "").
KeysManagerPtr NewManager(const std::string& pem, const std::string& authoritiesFile, std::string* error) {
  KeysManagerPtr manager(xmlSecKeysMngrCreate(), &xmlSecKeysMngrDestroy);
  if (!manager || xmlSecCryptoAppDefaultKeysMngrInit(manager.get()) < 0) {
    *error = "Nie udało się przygotować weryfikacji podpisów.";
    NoteXmlSecFailure(manager ? "xmlSecCryptoAppDefaultKeysMngrInit" : "xmlSecKeysMngrCreate");
    return KeysManagerPtr(nullptr, &xmlSecKeysMngrDestroy);
  }
  if (authoritiesFile.empty()) return manager;
  xmlSecKeyDataStorePtr store = xmlSecKeysMngrGetDataStore(manager.get(), xmlSecOpenSSLX509StoreId);
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), int(pem.size())), &BIO_free);
  int count = 0;
  BeginXmlSecCall();
  while (store && bio) {
    X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
    if (!cert) break;
    if (xmlSecOpenSSLX509StoreAdoptCert(store, cert, xmlSecKeyDataTypeTrusted) < 0) {
      NoteXmlSecFailure("xmlSecOpenSSLX509StoreAdoptCert");
      X509_free(cert);
      break;
    }
    ++count;
  }
  // The read that found no further certificate left its reason in OpenSSL's queue; it is the end of the file.
  ERR_clear_error();
  if (count == 0) {
    *error = "Nie można odczytać zaufanych wystawców certyfikatów podpisu z pliku " + authoritiesFile +
             ". Plik nie zawiera certyfikatów w formacie PEM.";
    if (!store) NoteXmlSecFailure("xmlSecKeysMngrGetDataStore(X509)");
    return KeysManagerPtr(nullptr, &xmlSecKeysMngrDestroy);
  }
  return manager;
}

// The keys manager for the authorities of the file (none for ""), made once per thread for each content of
// the file: each one loads the system's authorities first, which costs as much as checking the signature
// of a large statement, and a command checks the same file's signatures more than once. Null with the
// message when the file gives no authorities.
xmlSecKeysMngrPtr Manager(const std::string& authoritiesFile, std::string* error) {
  std::string pem;
  if (!authoritiesFile.empty() && !ReadAuthorities(authoritiesFile, &pem, error)) return nullptr;
  // The thread's own: a manager is no object for two threads at once.
  thread_local std::vector<std::pair<std::string, KeysManagerPtr>> made;
  const std::string key = (authoritiesFile.empty() ? "-" : "+") + pem;
  // The last used go last, so that a manager made for a check never takes the place of the one the
  // same check took just before.
  for (auto it = made.begin(); it != made.end(); ++it)
    if (it->first == key) {
      std::rotate(it, it + 1, made.end());
      return made.back().second.get();
    }
  KeysManagerPtr manager = NewManager(pem, authoritiesFile, error);
  if (!manager) return nullptr;
  if (made.size() >= 4) made.erase(made.begin());
  made.emplace_back(key, std::move(manager));
  return made.back().second.get();
}

// What a signature may ask for: same-document references only, and the usual transforms and
// algorithms; no XSLT, no remote data. What each reference digested is kept for the checks below.
void Restrict(xmlSecDSigCtxPtr ctx, bool verifyCertificates) {
  ctx->flags |= XMLSEC_DSIG_FLAGS_STORE_SIGNEDINFO_REFERENCES;
  ctx->enabledReferenceUris = xmlSecTransformUriType(xmlSecTransformUriTypeEmpty | xmlSecTransformUriTypeSameDocument);
  ctx->keyInfoReadCtx.retrievalMethodCtx.enabledUris = xmlSecTransformUriTypeSameDocument;
  if (!verifyCertificates) ctx->keyInfoReadCtx.flags |= XMLSEC_KEYINFO_FLAGS_X509DATA_DONT_VERIFY_CERTS;
  xmlSecPtrListAdd(&ctx->keyInfoReadCtx.enabledKeyData, BAD_CAST xmlSecKeyDataX509Id);
  const xmlSecTransformId canonical[] = {xmlSecTransformInclC14NId,   xmlSecTransformInclC14NWithCommentsId,
                                         xmlSecTransformInclC14N11Id, xmlSecTransformInclC14N11WithCommentsId,
                                         xmlSecTransformExclC14NId,   xmlSecTransformExclC14NWithCommentsId};
  const xmlSecTransformId digests[] = {xmlSecTransformSha1Id, xmlSecTransformSha256Id, xmlSecTransformSha384Id,
                                       xmlSecTransformSha512Id};
  const xmlSecTransformId methods[] = {xmlSecTransformRsaSha1Id,     xmlSecTransformRsaSha256Id,
                                       xmlSecTransformRsaSha384Id,   xmlSecTransformRsaSha512Id,
                                       xmlSecTransformEcdsaSha1Id,   xmlSecTransformEcdsaSha256Id,
                                       xmlSecTransformEcdsaSha384Id, xmlSecTransformEcdsaSha512Id};
  const xmlSecTransformId filters[] = {xmlSecTransformEnvelopedId, xmlSecTransformXPath2Id, xmlSecTransformXPathId};
  for (auto id : canonical) {
    xmlSecDSigCtxEnableReferenceTransform(ctx, id);
    xmlSecDSigCtxEnableSignatureTransform(ctx, id);
  }
  for (auto id : digests) xmlSecDSigCtxEnableReferenceTransform(ctx, id);
  for (auto id : methods) xmlSecDSigCtxEnableSignatureTransform(ctx, id);
  for (auto id : filters) xmlSecDSigCtxEnableReferenceTransform(ctx, id);
}

X509* SigningCertificate(xmlSecDSigCtxPtr ctx) {
  xmlSecKeyDataPtr x509 = ctx->signKey ? xmlSecKeyGetData(ctx->signKey, xmlSecOpenSSLKeyDataX509Id) : nullptr;
  return x509 ? xmlSecOpenSSLKeyDataX509GetKeyCert(x509) : nullptr;
}

// What one run of xmlsec over a signature found, kept apart from its context so that a later check of
// the same bytes can take it: whether it ran and held, the key and certificate it took, and what each
// reference digested.
struct Verification {
  bool made = false;  // a context could be made
  bool ran = false;
  bool held = false;    // ran, and xmlsec's status is success
  bool hasKey = false;  // xmlsec found the signer's key
  X509Ptr cert;         // the certificate of that key, when it came with one
  struct Reference {
    bool isProperties = false;  // of the SignedProperties type
    bool held = false;
    bool kept = false;  // what it digested was kept
    std::string digested;
  };
  std::vector<Reference> references;
  std::string why;  // the call and xmlsec's reason when it did not hold
};

// One run of xmlsec over the signature.
Verification Verify(xmlSecKeysMngrPtr manager, xmlNodePtr signature, bool verifyCertificates) {
  Verification v;
  BeginXmlSecCall();
  DSigCtxPtr ctx(xmlSecDSigCtxCreate(manager), &xmlSecDSigCtxDestroy);
  if (!ctx) {
    v.why = XmlSecReason("xmlSecDSigCtxCreate");
    return v;
  }
  v.made = true;
  Restrict(ctx.get(), verifyCertificates);
  v.ran = xmlSecDSigCtxVerify(ctx.get(), signature) >= 0;
  v.held = v.ran && ctx->status == xmlSecDSigStatusSucceeded;
  if (!v.held) v.why = XmlSecReason(v.ran ? "xmlSecDSigCtxVerify (status invalid)" : "xmlSecDSigCtxVerify");
  // A failed check leaves OpenSSL's error queue full, and OpenSSL's key decoders take a non-empty
  // queue for their own failure: a key read next would come out in the legacy form, which ECDSA
  // signing cannot use.
  ERR_clear_error();
  v.hasKey = ctx->signKey != nullptr;
  if (X509* cert = SigningCertificate(ctx.get())) {
    X509_up_ref(cert);
    v.cert.reset(cert);
  }
  for (xmlSecSize i = 0; i < xmlSecPtrListGetSize(&ctx->signedInfoReferences); ++i) {
    auto* ref = static_cast<xmlSecDSigReferenceCtxPtr>(xmlSecPtrListGetItem(&ctx->signedInfoReferences, i));
    if (!ref) continue;
    Verification::Reference r;
    r.isProperties = ref->type && xmlStrEqual(ref->type, BAD_CAST kSignedPropertiesType);
    r.held = ref->status == xmlSecDSigStatusSucceeded;
    if (xmlSecBufferPtr buffer = xmlSecDSigReferenceCtxGetPreDigestBuffer(ref)) {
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
  if (digestsHold && !v.hasKey) return "nie zawiera certyfikatu, którym go złożono.";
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

// The signature's signed properties, when a reference of their type digested exactly them.
xmlNodePtr DigestedProperties(const Verification& v, xmlNodePtr signature) {
  xmlNodePtr properties = SignedPropertiesOf(signature);
  if (!properties) return nullptr;
  const std::string id = AttributeText(signature, "Id");
  if (id.empty() || AttributeText(properties->parent, "Target") != "#" + id) return nullptr;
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
      const std::string method = AttributeText(FindBelow(digest, "DigestMethod", kDSigNs), "Algorithm");
      const EVP_MD* md = method == kSha256Uri                                        ? EVP_sha256()
                         : method == "http://www.w3.org/2000/09/xmldsig#sha1"        ? EVP_sha1()
                         : method == "http://www.w3.org/2001/04/xmlenc#sha512"       ? EVP_sha512()
                         : method == "http://www.w3.org/2001/04/xmldsig-more#sha384" ? EVP_sha384()
                                                                                     : nullptr;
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

// Whether one of the references digested the whole document less its signatures.
bool CoversDocument(const Verification& v, xmlDocPtr doc) {
  MeaningOptions options;
  options.leaveOut = &IsSignature;
  for (const auto& ref : v.references) {
    if (ref.isProperties) continue;
    if (DigestedIs(ref, xmlDocGetRootElement(doc), options)) return true;
  }
  return false;
}

// ---- the signatures of the same bytes, read again --------------------------------------------------
// A command lists the signatures of the file it has just signed or taken in, and the confirmation before
// a file is taken in lists them before they are checked: the same bytes under the same authorities read
// the same, so what was read a moment ago in this thread is given again, and its runs of xmlsec are not
// made again by the check. Certificates expire and authorities' lists change, so the memory is short.
constexpr auto kRecallFor = std::chrono::seconds(60);

struct Recalled {
  std::string key;
  std::vector<SignatureDetails> signatures;
  // xmlsec's runs with the trusted authorities, by the signature's place in the document (null where
  // none was made).
  std::vector<std::shared_ptr<const Verification>> trusted;
  std::chrono::steady_clock::time_point when;
};

thread_local std::vector<Recalled> t_recalled;

// What names the bytes under the trust ("" when the authorities cannot be read: nothing is recalled then).
std::string RecallKey(std::string_view bytes, const SignerTrust& trust) {
  std::string pem, ignored;
  if (!trust.authoritiesFile.empty() && !ReadAuthorities(trust.authoritiesFile, &pem, &ignored)) return std::string();
  return Sha256Hex(bytes) + (trust.authoritiesFile.empty() ? "-" : "+" + Sha256Hex(pem));
}

const Recalled* Recall(const std::string& key) {
  const auto now = std::chrono::steady_clock::now();
  std::erase_if(t_recalled, [&](const Recalled& r) { return now - r.when > kRecallFor; });
  for (const Recalled& r : t_recalled)
    if (r.key == key) return &r;
  return nullptr;
}

void Remember(Recalled recalled) {
  std::erase_if(t_recalled, [&](const Recalled& r) { return r.key == recalled.key; });
  // The runs hold what their references digested, a copy of the document each.
  if (t_recalled.size() >= 2) t_recalled.erase(t_recalled.begin());
  recalled.when = std::chrono::steady_clock::now();
  t_recalled.push_back(std::move(recalled));
}

// The certificate of the key that verification takes from the signature's KeyInfo through the trusted
// manager, as xmlsec looks it up once the references hold; null when no trusted chain gives one.
X509Ptr TrustedKeyCertificate(xmlSecKeysMngrPtr manager, xmlNodePtr signature) {
  const std::string method =
      AttributeText(FindBelow(FindBelow(signature, "SignedInfo", kDSigNs), "SignatureMethod", kDSigNs), "Algorithm");
  const xmlSecTransformId id = xmlSecTransformIdListFindByHref(xmlSecTransformIdsGet(), BAD_CAST method.c_str(),
                                                               xmlSecTransformUsageSignatureMethod);
  xmlNodePtr keyInfo = FindBelow(signature, "KeyInfo", kDSigNs);
  DSigCtxPtr ctx(id && keyInfo ? xmlSecDSigCtxCreate(manager) : nullptr, &xmlSecDSigCtxDestroy);
  if (!ctx) return nullptr;
  Restrict(ctx.get(), true);
  // What the signature method asks of its key, as xmlsec sets it before looking the key up.
  xmlSecTransformPtr transform = xmlSecTransformCreate(id);
  bool ready = transform != nullptr;
  if (ready) {
    transform->operation = xmlSecTransformOperationVerify;
    ready = xmlSecTransformSetKeyReq(transform, &ctx->keyInfoReadCtx.keyReq) >= 0;
    xmlSecTransformDestroy(transform);
  }
  ctx->signKey = ready ? xmlSecKeysMngrGetKey(keyInfo, &ctx->keyInfoReadCtx) : nullptr;
  // As after a verification: OpenSSL's queue is left empty for the key decoders that come next.
  ERR_clear_error();
  X509* cert = SigningCertificate(ctx.get());
  // The certificate outlives the context.
  if (cert) X509_up_ref(cert);
  return X509Ptr(cert);
}

// The signatures of the document as ReadSignatures lists them; what was read is remembered under the key
// of recalled, when it has one.
bool ListSignatures(xmlDocPtr doc, const SignerTrust& trust, Recalled recalled,
                    std::vector<SignatureDetails>* signatures, std::string* error) {
  RegisterIds(doc);
  xmlSecKeysMngrPtr trusted = nullptr;
  if (!trust.authoritiesFile.empty() && !(trusted = Manager(trust.authoritiesFile, error))) return false;
  std::vector<std::string> signedInfos;
  for (xmlNodePtr s : Signatures(doc)) {
    signedInfos.push_back(SignedInfoText(s));
    recalled.trusted.emplace_back();
    // A copy of a signature is the same person's same signature: it is listed once.
    if (CopyOf(signedInfos, signedInfos.size() - 1) >= 0) continue;
    SignatureDetails details = Describe(s);
    if (trusted) {
      auto run = std::make_shared<const Verification>(Verify(trusted, s, true));
      if (run->cert) {
        details.trusted = true;
        details.signerName = CommonName(X509_get_subject_name(run->cert.get()));
      }
      recalled.trusted.back() = std::move(run);
    }
    signatures->push_back(details);
  }
  if (!recalled.key.empty()) {
    recalled.signatures = *signatures;
    Remember(std::move(recalled));
  }
  return true;
}

struct Verifiers {
  xmlSecKeysMngrPtr trusted = nullptr;  // with the trusted authorities; null when there are none
  bool plainAllowed = false;            // a signer outside them is taken
  // The manager for such a signer, made when one is met: most files have none.
  xmlSecKeysMngrPtr plain = nullptr;
  std::string plainError;  // why it could not be made
};

// Checks one signature; "" when it holds, otherwise the rest of the sentence "Podpis X ...". details
// gets the trust, the name and the time of the certificate and properties that were checked. known is
// xmlsec's run with the trusted authorities over the same bytes, when one was made already.
std::string Check(xmlDocPtr doc, xmlNodePtr signature, Verifiers& verifiers, const std::set<std::string>& statement,
                  const Verification* known, SignatureDetails* details) {
  if (HoldsStatementContent(signature, statement)) return "zawiera kopię treści e-Sprawozdania.";
  Verification made;
  const Verification* v = nullptr;
  if (verifiers.trusted) v = known ? known : &(made = Verify(verifiers.trusted, signature, true));
  details->trusted = v && v->hasKey;
  // Without a chain to a trusted authority xmlsec finds no key; whether the signature holds is then
  // asked with its own certificate, where the caller takes such signers at all.
  if (!details->trusted) {
    if (!verifiers.plainAllowed) {
      NoteXmlSecFailure(v ? v->why : std::string());
      return "złożono certyfikatem, którego wystawca nie jest zaufany.";
    }
    // The caller reports plainError in place of the signature's problem.
    if (!verifiers.plain && !(verifiers.plain = Manager(std::string(), &verifiers.plainError)))
      return verifiers.plainError;
    made = Verify(verifiers.plain, signature, false);
    v = &made;
  }
  if (!v->held) NoteXmlSecFailure(v->why);
  if (!v->made) return "nie może zostać sprawdzony: nie udało się przygotować weryfikacji.";
  if (!v->held) return Failure(*v, signature);
  X509* cert = v->cert.get();
  if (cert) details->signerName = CommonName(X509_get_subject_name(cert));

  xmlNodePtr properties = DigestedProperties(*v, signature);
  if (!properties) return "nie jest podpisem XAdES: nie podpisuje swoich właściwości (SignedProperties).";
  details->signingTime = LocalDate(NodeText(FindBelow(properties, "SigningTime", kXadesNs)));
  if (!details->signingTime) return "nie podaje czasu złożenia (SigningTime).";
  bool named = false;
  if (!NamesItsCertificate(cert, properties, &named))
    return named ? "wskazuje inny certyfikat niż ten, którym go złożono."
                 : "nie wskazuje certyfikatu, którym go złożono (CertDigest).";
  if (!CoversDocument(*v, doc)) return "nie obejmuje całej treści dokumentu.";
  return std::string();
}

// known: xmlsec's runs with the trusted authorities over the same bytes, by the signature's place (when
// some were made already).
bool VerifyTree(xmlDocPtr doc, const SignerTrust& trust, std::vector<SignatureDetails>* details, std::string* error,
                const std::vector<std::shared_ptr<const Verification>>& known = {}) {
  details->clear();
  if (!EnsureXmlSec(error)) return false;
  RegisterIds(doc);
  const std::vector<xmlNodePtr> signatures = Signatures(doc);
  std::vector<std::string> signedInfos;
  for (xmlNodePtr s : signatures) {
    details->push_back(Describe(s));
    signedInfos.push_back(SignedInfoText(s));
  }
  if (signatures.empty()) {
    *error = "Plik nie zawiera podpisów.";
    return false;
  }
  for (size_t i = 0; i < signatures.size(); ++i) {
    const int original = CopyOf(signedInfos, i);
    if (original < 0) continue;
    *error = "Podpis " + SignatureLabel((*details)[i], i) + " jest kopią podpisu " +
             SignatureLabel((*details)[size_t(original)], size_t(original)) +
             ": kopia podpisu nie jest kolejnym podpisem.";
    return false;
  }
  std::set<std::string> ids;
  std::string repeated;
  if (!HasUniqueIds(xmlDocGetRootElement(doc), &ids, &repeated)) {
    *error = "Identyfikator \"" + repeated + "\" występuje w pliku więcej niż raz.";
    return false;
  }
  Verifiers verifiers;
  verifiers.plainAllowed = !trust.required;
  if (!trust.authoritiesFile.empty() && !(verifiers.trusted = Manager(trust.authoritiesFile, error))) return false;
  std::set<std::string> statement;
  std::set<xmlNsPtr> declarations;
  StatementNamespaces(xmlDocGetRootElement(doc), &statement, &declarations);
  for (size_t i = 0; i < signatures.size(); ++i) {
    const std::string label = SignatureLabel((*details)[i], i);
    const Verification* run = i < known.size() ? known[i].get() : nullptr;
    const std::string problem = Check(doc, signatures[i], verifiers, statement, run, &(*details)[i]);
    if (!verifiers.plainError.empty()) {
      *error = verifiers.plainError;
      return false;
    }
    if (!problem.empty()) {
      *error = "Podpis " + label + " " + problem;
      return false;
    }
  }
  return true;
}

// The rest of ValidateSignedFile once the signed file is parsed; known as for VerifyTree;
// readUnsigned parses the unsigned statement (null with the error when it cannot).
bool ValidateSignedTree(const TreePtr& signedTree, const std::vector<std::shared_ptr<const Verification>>& known,
                        const std::function<TreePtr(std::string*)>& readUnsigned, const SignerTrust& trust,
                        std::vector<SignatureDetails>* signatures, std::string* error) {
  if (!VerifyTree(signedTree->doc, trust, signatures, error, known)) return false;
  TreePtr unsignedTree = readUnsigned(error);
  if (!unsignedTree) return false;
  // The same statement, however its writer laid it out and named its prefixes; where the schemas may be
  // found is no part of it.
  MeaningOptions options;
  options.ignoreLayout = true;
  options.ignoreSchemaLocations = true;
  options.leaveOut = &IsSignature;
  if (!SameMeaning(xmlDocGetRootElement(signedTree->doc), xmlDocGetRootElement(unsignedTree->doc), options)) {
    *error = "Podpisany plik zawiera inną treść niż e-Sprawozdanie.";
    return false;
  }
  return true;
}

std::function<TreePtr(std::string*)> UnsignedFile(const std::string& path) {
  return [path](std::string* error) { return ParseFile(path, "Plik e-Sprawozdania", error); };
}

// ValidateSignedFile of the signed bytes.
bool ValidateSignedData(std::string_view signedBytes, const std::function<TreePtr(std::string*)>& readUnsigned,
                        const SignerTrust& trust, std::vector<SignatureDetails>* signatures, std::string* error) {
  ClearXmlSecFailure();
  std::vector<std::shared_ptr<const Verification>> known;
  // Nothing is remembered in most threads: the bytes are not digested for nothing.
  if (const Recalled* recalled = !t_recalled.empty() ? Recall(RecallKey(signedBytes, trust)) : nullptr)
    known = recalled->trusted;
  TreePtr signedTree = ParseBytes(reinterpret_cast<const unsigned char*>(signedBytes.data()), signedBytes.size(),
                                  "Plik podpisany", error);
  return signedTree && ValidateSignedTree(signedTree, known, readUnsigned, trust, signatures, error);
}

}  // namespace

std::string SignatureLabel(const SignatureDetails& details, size_t index) {
  std::string label = details.id.empty() ? "nr " + std::to_string(index + 1) : details.id;
  if (!details.signerName.empty()) label += " (" + details.signerName + ")";
  return label;
}

bool CheckSignerAuthorities(const std::string& file, std::string* error) {
  ClearXmlSecFailure();
  return EnsureXmlSec(error) && Manager(file, error) != nullptr;
}

bool ReadSignatures(const std::string& path, const SignerTrust& trust, std::vector<SignatureDetails>* signatures,
                    std::string* error) {
  // A file that cannot be read whole is left to the parser, which says why.
  std::string bytes, unread;
  if (ReadWholeFile(path, size_t(kMaxSignedXmlKB) * 1024, &bytes, &unread))
    return ReadSignaturesOf(bytes, trust, signatures, error);
  signatures->clear();
  ClearXmlSecFailure();
  if (!EnsureXmlSec(error)) return false;
  TreePtr tree = ParseFile(path, "Plik podpisany", error);
  return tree && ListSignatures(tree->doc, trust, Recalled(), signatures, error);
}

bool ReadSignaturesOf(std::string_view bytes, const SignerTrust& trust, std::vector<SignatureDetails>* signatures,
                      std::string* error) {
  signatures->clear();
  ClearXmlSecFailure();
  if (!EnsureXmlSec(error)) return false;
  Recalled recalled;
  recalled.key = RecallKey(bytes, trust);
  if (const Recalled* known = recalled.key.empty() ? nullptr : Recall(recalled.key)) {
    *signatures = known->signatures;
    return true;
  }
  TreePtr tree =
      ParseBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), "Plik podpisany", error);
  return tree && ListSignatures(tree->doc, trust, std::move(recalled), signatures, error);
}

void RememberOwnSignature(xmlDocPtr doc, std::string_view bytes, const SignerTrust& trust) {
  const std::vector<xmlNodePtr> signatures = Signatures(doc);
  // Earlier signatures are checked when they are read.
  if (signatures.size() != 1) return;
  Recalled recalled;
  recalled.key = RecallKey(bytes, trust);
  std::string ignored;
  xmlSecKeysMngrPtr trusted = trust.authoritiesFile.empty() ? nullptr : Manager(trust.authoritiesFile, &ignored);
  if (recalled.key.empty() || (!trust.authoritiesFile.empty() && !trusted)) return;
  SignatureDetails details = Describe(signatures.front());
  if (X509Ptr cert = trusted ? TrustedKeyCertificate(trusted, signatures.front()) : nullptr) {
    details.trusted = true;
    details.signerName = CommonName(X509_get_subject_name(cert.get()));
  }
  recalled.signatures.push_back(details);
  Remember(std::move(recalled));
}

bool VerifySignedXml(const std::string& xml, const SignerTrust& trust, std::vector<SignatureDetails>* signatures,
                     std::string* error) {
  ClearXmlSecFailure();
  TreePtr tree = ParseBytes(reinterpret_cast<const unsigned char*>(xml.data()), xml.size(), "Plik podpisany", error);
  return tree && VerifyTree(tree->doc, trust, signatures, error);
}

bool ValidateSignedFile(const std::string& signedPath, const std::string& unsignedPath, const SignerTrust& trust,
                        std::vector<SignatureDetails>* signatures, std::string* error) {
  // A file that cannot be read whole is left to the parser, which says why.
  std::string bytes, unread;
  if (ReadWholeFile(signedPath, size_t(kMaxSignedXmlKB) * 1024, &bytes, &unread))
    return ValidateSignedData(bytes, UnsignedFile(unsignedPath), trust, signatures, error);
  ClearXmlSecFailure();
  TreePtr signedTree = ParseFile(signedPath, "Plik podpisany", error);
  return signedTree && ValidateSignedTree(signedTree, {}, UnsignedFile(unsignedPath), trust, signatures, error);
}

bool ValidateSignedBytes(std::string_view signedBytes, std::string_view unsignedBytes, const SignerTrust& trust,
                         std::vector<SignatureDetails>* signatures, std::string* error) {
  return ValidateSignedData(
      signedBytes,
      [&](std::string* why) {
        return ParseBytes(reinterpret_cast<const unsigned char*>(unsignedBytes.data()), unsignedBytes.size(),
                          "Plik e-Sprawozdania", why);
      },
      trust, signatures, error);
}

}  // namespace esf::connector
