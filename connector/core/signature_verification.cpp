// Reading and checking the signatures of a file. A signature holds when xmlsec verifies it, its XAdES
// signed properties are digested whole and name its certificate, and one of its references digested
// the whole document less its signatures: what was digested is read back and compared with the
// document, so that no list of transforms has to be trusted.
#include <libxml/c14n.h>
#include <libxml/tree.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <xmlsec/crypto.h>
#include <xmlsec/keysmngr.h>
#include <xmlsec/openssl/x509.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>

#include <cctype>
#include <memory>
#include <set>

#include "connector/core/files.h"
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

// The namespaces of the statement's own elements, those outside every signature.
void StatementNamespaces(xmlNodePtr node, std::set<std::string>* out) {
  for (; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE || IsSignature(node)) continue;
    out->insert(node->ns ? reinterpret_cast<const char*>(node->ns->href) : "");
    StatementNamespaces(node->children, out);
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
// A keys manager whose certificate store trusts the authorities of the PEM file (none for "").
KeysManagerPtr Manager(const std::string& authoritiesFile, std::string* error) {
  KeysManagerPtr manager(xmlSecKeysMngrCreate(), &xmlSecKeysMngrDestroy);
  if (!manager || xmlSecCryptoAppDefaultKeysMngrInit(manager.get()) < 0) {
    *error = "Nie udało się przygotować weryfikacji podpisów.";
    NoteXmlSecFailure(manager ? "xmlSecCryptoAppDefaultKeysMngrInit" : "xmlSecKeysMngrCreate");
    return KeysManagerPtr(nullptr, &xmlSecKeysMngrDestroy);
  }
  if (authoritiesFile.empty()) return manager;
  const std::string unreadable =
      "Nie można odczytać zaufanych wystawców certyfikatów podpisu z pliku " + authoritiesFile + ".";
  std::string pem, reason;
  if (!ReadWholeFile(authoritiesFile, kMaxAuthoritiesBytes, &pem, &reason)) {
    *error = unreadable + " " + reason;
    return KeysManagerPtr(nullptr, &xmlSecKeysMngrDestroy);
  }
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
    *error = unreadable + " Plik nie zawiera certyfikatów w formacie PEM.";
    if (!store) NoteXmlSecFailure("xmlSecKeysMngrGetDataStore(X509)");
    return KeysManagerPtr(nullptr, &xmlSecKeysMngrDestroy);
  }
  return manager;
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

// One run of xmlsec over the signature; null when no context could be made. why (when given) gets the
// call and xmlsec's reason when the signature did not hold.
DSigCtxPtr Verify(xmlSecKeysMngrPtr manager, xmlNodePtr signature, bool verifyCertificates, bool* ran,
                  std::string* why = nullptr) {
  BeginXmlSecCall();
  DSigCtxPtr ctx(xmlSecDSigCtxCreate(manager), &xmlSecDSigCtxDestroy);
  *ran = false;
  if (!ctx) {
    if (why) *why = XmlSecReason("xmlSecDSigCtxCreate");
    return ctx;
  }
  Restrict(ctx.get(), verifyCertificates);
  *ran = xmlSecDSigCtxVerify(ctx.get(), signature) >= 0;
  if (why && (!*ran || ctx->status != xmlSecDSigStatusSucceeded))
    *why = XmlSecReason(*ran ? "xmlSecDSigCtxVerify (status invalid)" : "xmlSecDSigCtxVerify");
  // A failed check leaves OpenSSL's error queue full, and OpenSSL's key decoders take a non-empty
  // queue for their own failure: a key read next would come out in the legacy form, which ECDSA
  // signing cannot use.
  ERR_clear_error();
  return ctx;
}

X509* SigningCertificate(xmlSecDSigCtxPtr ctx) {
  xmlSecKeyDataPtr x509 = ctx->signKey ? xmlSecKeyGetData(ctx->signKey, xmlSecOpenSSLKeyDataX509Id) : nullptr;
  return x509 ? xmlSecOpenSSLKeyDataX509GetKeyCert(x509) : nullptr;
}

std::vector<xmlSecDSigReferenceCtxPtr> References(xmlSecDSigCtxPtr ctx) {
  std::vector<xmlSecDSigReferenceCtxPtr> references;
  for (xmlSecSize i = 0; i < xmlSecPtrListGetSize(&ctx->signedInfoReferences); ++i)
    if (auto* ref = static_cast<xmlSecDSigReferenceCtxPtr>(xmlSecPtrListGetItem(&ctx->signedInfoReferences, i)))
      references.push_back(ref);
  return references;
}

// Why a signature that xmlsec did not accept fails.
std::string Failure(xmlSecDSigCtxPtr ctx, xmlNodePtr signature, bool ran) {
  size_t written = 0;
  xmlNodePtr info = FindBelow(signature, "SignedInfo", kDSigNs);
  for (xmlNodePtr r = info ? info->children : nullptr; r; r = r->next) written += IsElement(r, "Reference", kDSigNs);
  const std::vector<xmlSecDSigReferenceCtxPtr> references = References(ctx);
  bool digestsHold = written > 0 && references.size() == written;
  for (auto* ref : references) digestsHold = digestsHold && ref->status == xmlSecDSigStatusSucceeded;
  if (digestsHold && !ctx->signKey) return "nie zawiera certyfikatu, którym go złożono.";
  // Every digest matches what it names, so the data are as signed; the value itself is wrong.
  if (digestsHold) return "jest nieprawidłowy: wartość podpisu nie zgadza się z podpisanymi danymi.";
  return std::string("jest nieprawidłowy: podpisane dane zostały zmienione") +
         (ran ? "." : " albo podpis jest uszkodzony.");
}

// What the reference digested, read back; null when it is no XML document.
TreePtr Digested(xmlSecDSigReferenceCtxPtr ref) {
  xmlSecBufferPtr buffer = xmlSecDSigReferenceCtxGetPreDigestBuffer(ref);
  std::string ignored;  // a result that does not read covers nothing, which the caller reports
  return buffer ? ParseBytes(xmlSecBufferGetData(buffer), xmlSecBufferGetSize(buffer), "", &ignored) : nullptr;
}

bool DigestedIs(xmlSecDSigReferenceCtxPtr ref, xmlNodePtr node, const MeaningOptions& options) {
  TreePtr digested = Digested(ref);
  return digested && SameMeaning(xmlDocGetRootElement(digested->doc), node, options);
}

// The signature's signed properties, when a reference of their type digested exactly them.
xmlNodePtr DigestedProperties(xmlSecDSigCtxPtr ctx, xmlNodePtr signature) {
  xmlNodePtr properties = SignedPropertiesOf(signature);
  if (!properties) return nullptr;
  const std::string id = AttributeText(signature, "Id");
  if (id.empty() || AttributeText(properties->parent, "Target") != "#" + id) return nullptr;
  for (auto* ref : References(ctx))
    if (ref->type && xmlStrEqual(ref->type, BAD_CAST kSignedPropertiesType) && DigestedIs(ref, properties, {}))
      return properties;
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
bool CoversDocument(xmlSecDSigCtxPtr ctx, xmlDocPtr doc) {
  MeaningOptions options;
  options.leaveOut = &IsSignature;
  for (auto* ref : References(ctx)) {
    if (ref->type && xmlStrEqual(ref->type, BAD_CAST kSignedPropertiesType)) continue;
    if (DigestedIs(ref, xmlDocGetRootElement(doc), options)) return true;
  }
  return false;
}

struct Verifiers {
  xmlSecKeysMngrPtr trusted = nullptr;  // with the trusted authorities; null when there are none
  xmlSecKeysMngrPtr plain = nullptr;    // for a signer outside them; null when such a signer is refused
};

// Checks one signature; "" when it holds, otherwise the rest of the sentence "Podpis X ...". details
// gets the trust, the name and the time of the certificate and properties that were checked.
std::string Check(xmlDocPtr doc, xmlNodePtr signature, const Verifiers& verifiers,
                  const std::set<std::string>& statement, SignatureDetails* details) {
  if (HoldsStatementContent(signature, statement)) return "zawiera kopię treści e-Sprawozdania.";
  bool ran = false;
  std::string why;
  DSigCtxPtr ctx(nullptr, &xmlSecDSigCtxDestroy);
  if (verifiers.trusted) ctx = Verify(verifiers.trusted, signature, true, &ran, &why);
  details->trusted = ctx && ctx->signKey;
  // Without a chain to a trusted authority xmlsec finds no key; whether the signature holds is then
  // asked with its own certificate, where the caller takes such signers at all.
  if (!details->trusted) {
    if (!verifiers.plain) {
      NoteXmlSecFailure(why);
      return "złożono certyfikatem, którego wystawca nie jest zaufany.";
    }
    why.clear();
    ctx = Verify(verifiers.plain, signature, false, &ran, &why);
  }
  if (!ctx || !ran || ctx->status != xmlSecDSigStatusSucceeded) NoteXmlSecFailure(why);
  if (!ctx) return "nie może zostać sprawdzony: nie udało się przygotować weryfikacji.";
  if (!ran || ctx->status != xmlSecDSigStatusSucceeded) return Failure(ctx.get(), signature, ran);
  X509* cert = SigningCertificate(ctx.get());
  if (cert) details->signerName = CommonName(X509_get_subject_name(cert));

  xmlNodePtr properties = DigestedProperties(ctx.get(), signature);
  if (!properties) return "nie jest podpisem XAdES: nie podpisuje swoich właściwości (SignedProperties).";
  details->signingTime = LocalDate(NodeText(FindBelow(properties, "SigningTime", kXadesNs)));
  if (!details->signingTime) return "nie podaje czasu złożenia (SigningTime).";
  bool named = false;
  if (!NamesItsCertificate(cert, properties, &named))
    return named ? "wskazuje inny certyfikat niż ten, którym go złożono."
                 : "nie wskazuje certyfikatu, którym go złożono (CertDigest).";
  if (!CoversDocument(ctx.get(), doc)) return "nie obejmuje całej treści dokumentu.";
  return std::string();
}

bool VerifyTree(xmlDocPtr doc, const SignerTrust& trust, std::vector<SignatureDetails>* details, std::string* error) {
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
  KeysManagerPtr trusted(nullptr, &xmlSecKeysMngrDestroy), plain(nullptr, &xmlSecKeysMngrDestroy);
  if (!trust.authoritiesFile.empty() && !(trusted = Manager(trust.authoritiesFile, error))) return false;
  if (!trust.required && !(plain = Manager(std::string(), error))) return false;
  std::set<std::string> statement;
  StatementNamespaces(xmlDocGetRootElement(doc), &statement);
  for (size_t i = 0; i < signatures.size(); ++i) {
    const std::string label = SignatureLabel((*details)[i], i);
    const std::string problem = Check(doc, signatures[i], {trusted.get(), plain.get()}, statement, &(*details)[i]);
    if (!problem.empty()) {
      *error = "Podpis " + label + " " + problem;
      return false;
    }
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
  return EnsureXmlSec(error) && Manager(file, error) != nullptr;
}

bool ReadSignatures(const std::string& path, const SignerTrust& trust, std::vector<SignatureDetails>* signatures,
                    std::string* error) {
  signatures->clear();
  ClearXmlSecFailure();
  TreePtr tree = EnsureXmlSec(error) ? ParseFile(path, "Plik podpisany", error) : nullptr;
  if (!tree) return false;
  RegisterIds(tree->doc);
  KeysManagerPtr trusted(nullptr, &xmlSecKeysMngrDestroy);
  if (!trust.authoritiesFile.empty() && !(trusted = Manager(trust.authoritiesFile, error))) return false;
  std::vector<std::string> signedInfos;
  for (xmlNodePtr s : Signatures(tree->doc)) {
    signedInfos.push_back(SignedInfoText(s));
    // A copy of a signature is the same person's same signature: it is listed once.
    if (CopyOf(signedInfos, signedInfos.size() - 1) >= 0) continue;
    SignatureDetails details = Describe(s);
    bool ran = false;
    DSigCtxPtr ctx = trusted ? Verify(trusted.get(), s, true, &ran) : DSigCtxPtr(nullptr, &xmlSecDSigCtxDestroy);
    if (X509* cert = ctx ? SigningCertificate(ctx.get()) : nullptr) {
      details.trusted = true;
      details.signerName = CommonName(X509_get_subject_name(cert));
    }
    signatures->push_back(details);
  }
  return true;
}

bool VerifySignedXml(const std::string& xml, const SignerTrust& trust, std::vector<SignatureDetails>* signatures,
                     std::string* error) {
  ClearXmlSecFailure();
  TreePtr tree = ParseBytes(reinterpret_cast<const unsigned char*>(xml.data()), xml.size(), "Plik podpisany", error);
  return tree && VerifyTree(tree->doc, trust, signatures, error);
}

bool ValidateSignedFile(const std::string& signedPath, const std::string& unsignedPath, const SignerTrust& trust,
                        std::vector<SignatureDetails>* signatures, std::string* error) {
  ClearXmlSecFailure();
  TreePtr signedTree = ParseFile(signedPath, "Plik podpisany", error);
  if (!signedTree || !VerifyTree(signedTree->doc, trust, signatures, error)) return false;
  TreePtr unsignedTree = ParseFile(unsignedPath, "Plik e-Sprawozdania", error);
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

}  // namespace esf::connector
