#include "connector/core/xml_signature.h"

#include <libxml/encoding.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <libxml/xmlIO.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/openssl/x509.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "connector/core/counter_signatures.h"
#include "connector/core/rsa_pss.h"
#include "connector/core/signature_filter.h"
#include "connector/core/signer_fitness.h"
#include "connector/core/xml_signature_parts.h"
#include "platform/base/fault_point.h"
#include "platform/base/text_util.h"
#include "platform/base/whole_file.h"
#include "platform/com/comdef.h"
#include "platform/msxml/start_tags.h"

namespace esf::connector {

using esf_msxml::CrowdedStartTagError;
using esf_msxml::HasCrowdedStartTag;

// Kept until the process ends.
bool EnsureXmlSec(std::string* error) {
  static std::once_flag once;
  static bool ready = false;
  static std::string failure;
  std::call_once(once, [] {
    // xmlsec's reports go with the failing operation to its error information and log, not to stderr.
    // Its initialisers put the default callback back, so ours is set again after each of them.
    xmlSecErrorsDefaultCallbackEnableOutput(0);
    const std::pair<const char*, bool (*)()> steps[] = {
        {"xmlSecInit", [] { return xmlSecInit() >= 0; }},
        {"xmlSecCheckVersion", [] { return xmlSecCheckVersion() == 1; }},
        {"xmlSecCryptoAppInit", [] { return xmlSecCryptoAppInit(nullptr) >= 0; }},
        {"xmlSecCryptoInit", [] { return xmlSecCryptoInit() >= 0; }},
        {"xmlSecPtrListSet(the signature filters)", [] { return InstallSignatureFilters(); }},
        {"xmlSecTransformIdsRegister(RSA-PSS)", [] { return InstallRsaPss(); }},
    };
    ready = true;
    for (const auto& [call, run] : steps) {
      CollectXmlSecErrors();
      ready = run();
      CollectXmlSecErrors();
      if (!ready) {
        failure = XmlSecReason(call);
        break;
      }
    }
  });
  if (!ready) {
    *error = "Nie udało się uruchomić biblioteki podpisu elektronicznego.";
    NoteXmlSecFailure(failure);
  }
  return ready;
}

namespace {

esf_msxml::SafeParseOptions SignedXmlOptions() {
  esf_msxml::SafeParseOptions options;
  options.preserveWhiteSpace = true;
  options.maxKB = kMaxSignedXmlKB;
  return options;
}

TreePtr Parsed(TreePtr tree, const std::wstring& reason, const std::string& what, std::string* error) {
  if (!tree) *error = what + " nie jest poprawnym dokumentem XML: " + _com_util::ToUtf8(reason);
  return tree;
}

std::string Text(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : ""; }

// Every element (name, namespace) below root, in document order.
void CollectElements(xmlNodePtr root, const char* name, const char* ns, std::vector<xmlNodePtr>* out) {
  for (xmlNodePtr n = root; n;) {
    if (IsElement(n, name, ns)) {
      out->push_back(n);
    } else if (n->type == XML_ELEMENT_NODE && n->children) {
      n = n->children;
      continue;
    }
    while (n && !n->next && n != root) n = n->parent;
    if (!n || n == root) break;
    n = n->next;
  }
}

}  // namespace

TreePtr ParseFile(const std::string& path, const std::string& what, std::string* error) {
  // A file that cannot be read whole is left to the parser, which says why.
  if (std::string bytes;
      ReadWholeFile(path, size_t(kMaxSignedXmlKB) * 1024, &bytes) == 0 && HasCrowdedStartTag(bytes)) {
    *error = CrowdedStartTagError(what);
    return nullptr;
  }
  std::wstring reason;
  return Parsed(esf_msxml::ParseFileSafely(path.c_str(), SignedXmlOptions(), &reason), reason, what, error);
}

TreePtr ParseBytes(const unsigned char* bytes, size_t size, const std::string& what, std::string* error) {
  if (HasCrowdedStartTag(std::string_view(reinterpret_cast<const char*>(bytes), size))) {
    *error = CrowdedStartTagError(what);
    return nullptr;
  }
  std::wstring reason;
  return Parsed(esf_msxml::ParseBytesSafely(bytes, size, SignedXmlOptions(), &reason), reason, what, error);
}

std::string AttributeText(xmlNodePtr node, const char* name) {
  xmlChar* value = xmlGetProp(node, BAD_CAST name);
  std::string text = Text(value);
  xmlFree(value);
  return text;
}

std::string NodeText(xmlNodePtr node) {
  xmlChar* value = xmlNodeGetContent(node);
  std::string text = Text(value);
  xmlFree(value);
  return text;
}

bool IsElement(xmlNodePtr node, const char* name, const char* ns) {
  return node && node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, BAD_CAST name) && node->ns &&
         xmlStrEqual(node->ns->href, BAD_CAST ns);
}

std::vector<xmlNodePtr> Signatures(xmlDocPtr doc) {
  std::vector<xmlNodePtr> found;
  CollectElements(xmlDocGetRootElement(doc), "Signature", kDSigNs, &found);
  return found;
}

RootChildrenAside::RootChildrenAside(xmlNodePtr node) {
  for (xmlNodePtr n = node; n && n->parent && n->parent->type == XML_ELEMENT_NODE; n = n->parent)
    if (n->parent->parent && n->parent->parent->type == XML_DOCUMENT_NODE) {
      kept_ = n;
      root_ = n->parent;
    }
  if (!kept_) return;
  first_ = root_->children;
  last_ = root_->last;
  prev_ = kept_->prev;
  next_ = kept_->next;
  root_->children = root_->last = kept_;
  kept_->prev = kept_->next = nullptr;
}

RootChildrenAside::~RootChildrenAside() {
  if (!kept_) return;
  root_->children = first_;
  root_->last = last_;
  kept_->prev = prev_;
  kept_->next = next_;
}

bool WholeDocumentUri(const std::string& uri) { return uri.empty() || uri == "#xpointer(/)"; }

void RegisterIds(xmlDocPtr doc) {
  static const xmlChar* kIds[] = {BAD_CAST "Id", nullptr};
  xmlSecAddIDs(doc, xmlDocGetRootElement(doc), kIds);
}

xmlNodePtr FindBelow(xmlNodePtr root, const char* name, const char* ns) {
  std::vector<xmlNodePtr> found;
  for (xmlNodePtr c = root ? root->children : nullptr; c && found.empty(); c = c->next)
    if (c->type == XML_ELEMENT_NODE) CollectElements(c, name, ns, &found);
  return found.empty() ? nullptr : found.front();
}

// ---- time ----------------------------------------------------------------------------------------
namespace {

std::string UtcText(DATE local) {
  const time_t t = MomentOfLocalDate(local);
  struct tm utc {};
  gmtime_r(&t, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace

time_t MomentOfLocalDate(DATE local) {
  SYSTEMTIME st{};
  VariantTimeToSystemTime(local, &st);
  struct tm tm {};
  tm.tm_year = st.wYear - 1900;
  tm.tm_mon = st.wMonth - 1;
  tm.tm_mday = st.wDay;
  tm.tm_hour = st.wHour;
  tm.tm_min = st.wMinute;
  tm.tm_sec = st.wSecond;
  tm.tm_isdst = -1;
  return mktime(&tm);
}

bool MomentOf(const std::string& text, time_t* moment) {
  // xs:dateTime, blanks around it aside: YYYY-MM-DDThh:mm:ss[.fraction][Z|+hh:mm|-hh:mm], each field in its
  // range; anything else is no time, rather than one normalised into another day.
  const size_t from = text.find_first_not_of(" \t\r\n");
  if (from == std::string::npos) return false;
  const std::string t = text.substr(from, text.find_last_not_of(" \t\r\n") + 1 - from);
  size_t at = 0;
  const auto digits = [&](size_t count, int* value) {
    *value = 0;
    for (size_t i = 0; i < count; ++i, ++at) {
      if (at >= t.size() || t[at] < '0' || t[at] > '9') return false;
      *value = *value * 10 + (t[at] - '0');
    }
    return true;
  };
  const auto literal = [&](char c) { return at < t.size() && t[at] == c && (++at, true); };
  int y, mo, d, h, mi, s;
  if (!digits(4, &y) || !literal('-') || !digits(2, &mo) || !literal('-') || !digits(2, &d) || !literal('T') ||
      !digits(2, &h) || !literal(':') || !digits(2, &mi) || !literal(':') || !digits(2, &s))
    return false;
  bool wholeSecond = true;
  if (literal('.')) {
    const size_t start = at;
    for (; at < t.size() && t[at] >= '0' && t[at] <= '9'; ++at) wholeSecond = wholeSecond && t[at] == '0';
    if (at == start) return false;
  }
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1] + (mo == 2 && leap) || mi > 59 || s > 59) return false;
  // 24:00:00 is the first moment of the next day.
  if (h > 24 || (h == 24 && (mi || s || !wholeSecond))) return false;
  long offset = 0;  // seconds east of UTC
  bool zoned = literal('Z');
  if (!zoned && at < t.size() && (t[at] == '+' || t[at] == '-')) {
    const long sign = t[at++] == '-' ? -1 : 1;
    int oh, om;
    if (!digits(2, &oh) || !literal(':') || !digits(2, &om) || oh > 14 || om > 59 || (oh == 14 && om)) return false;
    offset = sign * (oh * 3600L + om * 60L);
    zoned = true;
  }
  if (at != t.size()) return false;
  struct tm tm {};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  tm.tm_isdst = -1;
  // Without a zone the time is taken as written, in local time.
  *moment = zoned ? timegm(&tm) - offset : mktime(&tm);
  return true;
}

DATE LocalDate(const std::string& text) {
  time_t t = 0;
  if (!MomentOf(text, &t)) return 0;
  struct tm local {};
  localtime_r(&t, &local);
  DATE date = 0;
  if (!MakeOleDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                   &date))
    return 0;
  return date;
}

// ---- the parts of a signature --------------------------------------------------------------------
X509Ptr KeyInfoCertificate(xmlNodePtr signature) {
  xmlNodePtr node = FindBelow(FindBelow(signature, "KeyInfo", kDSigNs), "X509Certificate", kDSigNs);
  if (!node) return nullptr;
  std::string base64;
  for (char c : NodeText(node))
    if (!std::isspace(static_cast<unsigned char>(c))) base64 += c;
  std::string der(base64.size() / 4 * 3 + 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(der.data()),
                                reinterpret_cast<const unsigned char*>(base64.data()), int(base64.size()));
  if (n <= 0) return nullptr;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  X509Ptr cert(d2i_X509(nullptr, &p, n));
  // One that cannot be read names nobody; its reason is the signature check's to tell.
  if (!cert) ERR_clear_error();
  return cert;
}

xmlNodePtr SignedPropertiesOf(xmlNodePtr signature) {
  xmlNodePtr info = FindBelow(signature, "SignedInfo", kDSigNs);
  for (xmlNodePtr r = info ? info->children : nullptr; r; r = r->next) {
    if (!IsElement(r, "Reference", kDSigNs) || AttributeText(r, "Type") != kSignedPropertiesType) continue;
    const std::string uri = AttributeText(r, "URI");
    xmlAttrPtr id = uri.size() > 1 && uri[0] == '#' ? xmlGetID(signature->doc, BAD_CAST uri.c_str() + 1) : nullptr;
    xmlNodePtr properties = id ? id->parent : nullptr;
    if (!IsElement(properties, "SignedProperties", kXadesNs)) continue;
    for (xmlNodePtr up = properties->parent; up; up = up->parent)
      if (up == signature) return properties;
  }
  return nullptr;
}

namespace {

int AppendTo(void* context, const char* data, int size) {
  try {
    static_cast<std::string*>(context)->append(data, size_t(size));
  } catch (const std::exception&) {
    return -1;
  }
  return size;
}

}  // namespace

bool SerialiseTo(xmlDocPtr doc, xmlOutputWriteCallback write, void* context) {
  const char* encoding = doc->encoding ? reinterpret_cast<const char*>(doc->encoding) : "UTF-8";
  // The buffer converts to the document's encoding itself; UTF-8, the library's own, needs no converter.
  xmlCharEncodingHandlerPtr converter = nullptr;
  if (xmlParseCharEncoding(encoding) != XML_CHAR_ENCODING_UTF8 && !(converter = xmlFindCharEncodingHandler(encoding)))
    return false;
  xmlOutputBufferPtr buffer = xmlOutputBufferCreateIO(write, nullptr, context, converter);
  if (!buffer) {
    xmlCharEncCloseFunc(converter);
    return false;
  }
  // xmlSaveFileTo closes the buffer, and says whether every write held.
  return xmlSaveFileTo(buffer, doc, encoding) >= 0;
}

std::string Serialise(xmlDocPtr doc, size_t sizeHint) {
  // Written straight into the string, grown once from the hint: the library's own memory dump grows a
  // buffer of its own, passes it through an identity conversion and copies it out whole.
  std::string out;
  try {
    out.reserve(sizeHint);
  } catch (const std::exception&) {
    return std::string();
  }
  // Not `ok ? out : std::string()`: a conditional of a local is a copy of it, the whole document once more.
  if (!SerialiseTo(doc, &AppendTo, &out)) return std::string();
  return out;
}

std::string Base64(const unsigned char* data, size_t size) {
  std::string out(4 * ((size + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, int(size));
  out.resize(size_t(n));
  return out;
}

// ---- signing -------------------------------------------------------------------------------------
namespace {

xmlNodePtr AddChild(xmlNodePtr parent, xmlNsPtr ns, const char* name, const std::string& text = std::string()) {
  return xmlNewTextChild(parent, ns, BAD_CAST name, text.empty() ? nullptr : BAD_CAST text.c_str());
}

std::string SerialText(X509* cert) {
  BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr);
  char* dec = bn ? BN_bn2dec(bn) : nullptr;
  std::string text = dec ? dec : "";
  OPENSSL_free(dec);
  BN_free(bn);
  return text;
}

// The issuer's name as RFC 2253 writes it; false when OpenSSL cannot write it (an empty name would bind
// no certificate).
bool IssuerText(X509* cert, std::string* text) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
  if (!bio || EsfFailsAt("X509_NAME_print_ex") ||
      X509_NAME_print_ex(bio.get(), X509_get_issuer_name(cert), 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0)
    return false;
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio.get(), &data);
  if (n <= 0 || !data) return false;
  text->assign(data, size_t(n));
  return true;
}

// The XAdES qualifying properties of one signature: signing time and signing certificate. The call that
// failed, or nullptr.
const char* AddQualifyingProperties(xmlNodePtr object, const std::string& signatureId, const std::string& propertiesId,
                                    X509* cert, DATE signingTime) {
  xmlNodePtr qp = xmlNewChild(object, nullptr, BAD_CAST "QualifyingProperties", nullptr);
  if (!qp) return "xmlNewChild(QualifyingProperties)";
  xmlNsPtr xades = xmlNewNs(qp, BAD_CAST kXadesNs, BAD_CAST "xades");
  if (!xades) return "xmlNewNs(xades)";
  xmlSetNs(qp, xades);
  if (!xmlSetProp(qp, BAD_CAST "Target", BAD_CAST("#" + signatureId).c_str())) return "xmlSetProp(Target)";
  xmlNodePtr sp = AddChild(qp, xades, "SignedProperties");
  if (!sp) return "xmlNewTextChild(SignedProperties)";
  xmlAttrPtr id = EsfFailsAt("xmlSetProp") ? nullptr : xmlSetProp(sp, BAD_CAST "Id", BAD_CAST propertiesId.c_str());
  if (!id) return "xmlSetProp(Id)";
  // The reference to the properties is found by this Id when the signature is made.
  if (EsfFailsAt("xmlAddID") || !xmlAddID(nullptr, object->doc, BAD_CAST propertiesId.c_str(), id))
    return "xmlAddID(SignedProperties)";
  xmlNodePtr ssp = AddChild(sp, xades, "SignedSignatureProperties");
  if (!ssp || !AddChild(ssp, xades, "SigningTime", UtcText(signingTime))) return "xmlNewTextChild(SigningTime)";
  xmlNodePtr signing = AddChild(ssp, xades, "SigningCertificate");
  xmlNodePtr certNode = signing ? AddChild(signing, xades, "Cert") : nullptr;
  xmlNodePtr digest = certNode ? AddChild(certNode, xades, "CertDigest") : nullptr;
  if (!digest) return "xmlNewTextChild(SigningCertificate)";
  xmlNsPtr ds = xmlSearchNsByHref(object->doc, object, xmlSecDSigNs);
  xmlNodePtr method = ds ? AddChild(digest, ds, "DigestMethod") : nullptr;
  if (!method || !xmlSetProp(method, BAD_CAST "Algorithm", BAD_CAST kSha256Uri)) return "xmlSetProp(DigestMethod)";
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int mdLength = 0;
  if (X509_digest(cert, EVP_sha256(), md, &mdLength) != 1) return "X509_digest(SigningCertificate)";
  if (!AddChild(digest, ds, "DigestValue", Base64(md, mdLength))) return "xmlNewTextChild(DigestValue)";
  std::string issuer;
  if (!IssuerText(cert, &issuer)) return "X509_NAME_print_ex(X509IssuerName)";
  const std::string serial = SerialText(cert);
  if (serial.empty()) return "BN_bn2dec(X509SerialNumber)";
  xmlNodePtr issuerSerial = AddChild(certNode, xades, "IssuerSerial");
  if (!issuerSerial || !AddChild(issuerSerial, ds, "X509IssuerName", issuer) ||
      !AddChild(issuerSerial, ds, "X509SerialNumber", serial))
    return "xmlNewTextChild(IssuerSerial)";
  return nullptr;
}

// A key for xmlsec: the private key with its certificate, which goes into KeyInfo.
xmlSecKeyPtr SigningKey(const KeyPair& pair) {
  if (EVP_PKEY_up_ref(pair.key.get()) != 1) {
    NoteXmlSecFailure("EVP_PKEY_up_ref");
    return nullptr;
  }
  xmlSecKeyDataPtr value = xmlSecOpenSSLEvpKeyAdopt(pair.key.get());
  if (!value) {
    NoteXmlSecFailure("xmlSecOpenSSLEvpKeyAdopt");
    EVP_PKEY_free(pair.key.get());
    return nullptr;
  }
  xmlSecKeyPtr key = xmlSecKeyCreate();
  if (!key || xmlSecKeySetValue(key, value) < 0) {
    NoteXmlSecFailure(key ? "xmlSecKeySetValue" : "xmlSecKeyCreate");
    xmlSecKeyDataDestroy(value);
    if (key) xmlSecKeyDestroy(key);
    return nullptr;
  }
  xmlSecKeyDataPtr x509 = xmlSecKeyEnsureData(key, xmlSecOpenSSLKeyDataX509Id);
  // An adopted certificate belongs to xmlsec; one it refused is still ours.
  X509* keyCert = x509 ? X509_dup(pair.certificate.get()) : nullptr;
  bool ok = keyCert && xmlSecOpenSSLKeyDataX509AdoptKeyCert(x509, keyCert) >= 0;
  if (!ok) X509_free(keyCert);
  X509* listed = ok ? X509_dup(pair.certificate.get()) : nullptr;
  ok = listed && xmlSecOpenSSLKeyDataX509AdoptCert(x509, listed) >= 0;
  if (!ok) X509_free(listed);
  // Then the authorities of its chain, in KeyInfo after it, as the key file gives them.
  for (const X509Ptr& authority : pair.chain) {
    X509* copy = ok ? X509_dup(authority.get()) : nullptr;
    ok = copy && xmlSecOpenSSLKeyDataX509AdoptCert(x509, copy) >= 0;
    if (!ok) X509_free(copy);
  }
  if (!ok) {
    NoteXmlSecFailure(!x509 ? "xmlSecKeyEnsureData(X509)" : "xmlSecOpenSSLKeyDataX509Adopt(Key)Cert");
    xmlSecKeyDestroy(key);
    return nullptr;
  }
  return key;
}

// The Ids of one signature's parts, as XAdES signers write them: a counter-signature names the value it signs
// by its Id, and a reader finds each part by its own.
struct SignatureIds {
  std::string signature, signedInfo, documentReference, propertiesReference, value, keyInfo, object, properties;
  explicit SignatureIds(int n) {
    const std::string number = std::to_string(n);
    signature = "Signature-" + number;
    signedInfo = "SignedInfo-" + number;
    documentReference = "Reference-" + number + "-1";
    propertiesReference = "Reference-" + number + "-2";
    value = "SignatureValue-" + number;
    keyInfo = "KeyInfo-" + number;
    object = "Object-" + number;
    properties = "SignedProperties-" + number;
  }
  std::vector<const std::string*> All() const {
    return {&signature, &signedInfo, &documentReference, &propertiesReference, &value, &keyInfo, &object, &properties};
  }
};

// The lowest signature number none of whose Ids an element of the document uses.
SignatureIds FreeSignatureIds(xmlDocPtr doc, int signatures) {
  for (int n = signatures + 1;; ++n) {
    SignatureIds ids(n);
    const std::vector<const std::string*> all = ids.All();
    if (std::none_of(all.begin(), all.end(),
                     [&](const std::string* id) { return xmlGetID(doc, BAD_CAST id->c_str()); }))
      return ids;
  }
}

// The Id of the SignedInfo or SignatureValue of a signature template (xmlsec's template calls set none).
bool SetChildId(xmlNodePtr signature, const char* name, const std::string& id) {
  for (xmlNodePtr c = signature->children; c; c = c->next)
    if (IsElement(c, name, kDSigNs)) return xmlSetProp(c, BAD_CAST "Id", BAD_CAST id.c_str()) != nullptr;
  return false;
}

// Whether the signature digests a signature added after it, as the root's last child: a reference to the whole
// document (or its root element) whose transforms leave out only the signature that holds them (the
// enveloped signature), not every signature. Such a signature is the last one a document takes.
bool CoversLaterSignatures(xmlDocPtr doc, xmlNodePtr signature) {
  xmlNodePtr info = FindBelow(signature, "SignedInfo", kDSigNs);
  for (xmlNodePtr r = info ? info->children : nullptr; r; r = r->next) {
    if (!IsElement(r, "Reference", kDSigNs) || AttributeText(r, "Type") == kSignedPropertiesType) continue;
    const std::string uri = AttributeText(r, "URI");
    if (!WholeDocumentUri(uri)) {
      xmlAttrPtr id = uri[0] == '#' ? xmlGetID(doc, BAD_CAST uri.c_str() + 1) : nullptr;
      if (!id || id->parent != xmlDocGetRootElement(doc)) continue;
    }
    bool leavesOutEvery = false;
    for (xmlNodePtr list = r->children; list; list = list->next)
      for (xmlNodePtr t = IsElement(list, "Transforms", kDSigNs) ? list->children : nullptr; t; t = t->next)
        leavesOutEvery =
            leavesOutEvery || (IsElement(t, "Transform", kDSigNs) && LeftOutBy(t) == LeftOut::kEverySignature);
    if (!leavesOutEvery) return true;
  }
  return false;
}

[[nodiscard]] bool SignTree(xmlDocPtr doc, const KeyPair& pair, DATE signingTime, std::string* error) {
  xmlSecTransformId method = nullptr;
  switch (EVP_PKEY_base_id(pair.key.get())) {
    case EVP_PKEY_RSA:
      method = xmlSecTransformRsaSha256Id;
      break;
    case EVP_PKEY_EC:
      method = xmlSecTransformEcdsaSha256Id;
      break;
    default:
      *error = "Nieobsługiwany rodzaj klucza podpisu (obsługiwane są klucze RSA i EC).";
      return false;
  }
  // A signature its readers would refuse is not made: the key is judged by their table, now.
  if (const std::string unfit = SigningProblem(pair.certificate.get(), reinterpret_cast<const char*>(method->href),
                                               MomentOfLocalDate(signingTime));
      !unfit.empty()) {
    *error = "Nie można podpisać e-Sprawozdania certyfikatem " +
             CommonName(X509_get_subject_name(pair.certificate.get())) + ": nie zostałby przyjęty podpis, który " +
             unfit;
    return false;
  }
  // The document's signatures, found once: the tree does not change until the new one is added.
  const std::vector<xmlNodePtr> signatures = Signatures(doc);
  // A signer signs a statement once: signing again (a repeat of a signing whose answer was lost) would
  // add only a copy of a signature that stands.
  for (xmlNodePtr existing : signatures)
    if (const X509Ptr signer = KeyInfoCertificate(existing);
        signer && X509_cmp(signer.get(), pair.certificate.get()) == 0) {
      *error = "e-Sprawozdanie jest już podpisane certyfikatem: " +
               CommonName(X509_get_subject_name(pair.certificate.get())) + ".";
      return false;
    }
  RegisterIds(doc);
  // A signature that digests those added after it would no longer hold: the file stays as it is.
  for (xmlNodePtr existing : signatures)
    if (CoversLaterSignatures(doc, existing)) {
      const X509Ptr signer = KeyInfoCertificate(existing);
      *error = "Nie można złożyć kolejnego podpisu: podpis " + AttributeText(existing, "Id") +
               (signer ? " (" + CommonName(X509_get_subject_name(signer.get())) + ")" : std::string()) +
               " obejmuje cały dokument wraz z podpisami złożonymi po nim, więc nowy podpis by go unieważnił. "
               "Podpis otaczany (Enveloped) składa się jako ostatni.";
      return false;
    }
  // A counter-signature that does not hold would stand in the file the new signature makes.
  if (const std::string broken = BrokenCounterSignature(doc, signatures); !broken.empty()) {
    *error = "Nie można złożyć kolejnego podpisu. " + broken;
    return false;
  }
  const SignatureIds ids = FreeSignatureIds(doc, int(signatures.size()));
  const std::string& signatureId = ids.signature;
  const std::string& propertiesId = ids.properties;
  xmlNodePtr signature = xmlSecTmplSignatureCreateNsPref(doc, xmlSecTransformInclC14NId, method,
                                                         BAD_CAST signatureId.c_str(), BAD_CAST "ds");
  if (!signature) {
    *error = "Nie udało się utworzyć podpisu.";
    NoteXmlSecFailure("xmlSecTmplSignatureCreateNsPref");
    return false;
  }
  xmlNodePtr root = xmlDocGetRootElement(doc);
  if (!root || EsfFailsAt("xmlAddChild") || !xmlAddChild(root, signature)) {
    xmlFreeNode(signature);
    *error = "Nie udało się utworzyć podpisu.";
    NoteXmlSecFailure("xmlAddChild(Signature)");
    return false;
  }
  // The document without any signature, so that co-signatures added later leave this one valid.
  xmlNodePtr reference =
      SetChildId(signature, "SignedInfo", ids.signedInfo) && SetChildId(signature, "SignatureValue", ids.value)
          ? xmlSecTmplSignatureAddReference(signature, xmlSecTransformSha256Id, BAD_CAST ids.documentReference.c_str(),
                                            BAD_CAST "", nullptr)
          : nullptr;
  xmlNodePtr filter = reference ? xmlSecTmplReferenceAddTransform(reference, xmlSecTransformXPath2Id) : nullptr;
  const xmlChar* namespaces[] = {BAD_CAST "ds", xmlSecDSigNs, nullptr};
  bool ok =
      filter && xmlSecTmplTransformAddXPath2(filter, BAD_CAST "subtract", BAD_CAST "//ds:Signature", namespaces) >= 0;
  xmlNodePtr properties =
      ok ? xmlSecTmplSignatureAddReference(signature, xmlSecTransformSha256Id, BAD_CAST ids.propertiesReference.c_str(),
                                           BAD_CAST("#" + propertiesId).c_str(), BAD_CAST kSignedPropertiesType)
         : nullptr;
  ok = properties && xmlSecTmplReferenceAddTransform(properties, xmlSecTransformInclC14NId);
  xmlNodePtr keyInfo = ok ? xmlSecTmplSignatureEnsureKeyInfo(signature, BAD_CAST ids.keyInfo.c_str()) : nullptr;
  xmlNodePtr x509 = keyInfo ? xmlSecTmplKeyInfoAddX509Data(keyInfo) : nullptr;
  ok = x509 && xmlSecTmplX509DataAddCertificate(x509);
  xmlNodePtr object =
      ok ? xmlSecTmplSignatureAddObject(signature, BAD_CAST ids.object.c_str(), nullptr, nullptr) : nullptr;
  if (!object) {
    *error = "Nie udało się utworzyć podpisu.";
    // xmlsec's own report names which of the template calls it was.
    NoteXmlSecFailure("the signature template (xmlSecTmpl*)");
    return false;
  }
  if (const char* failed =
          AddQualifyingProperties(object, signatureId, propertiesId, pair.certificate.get(), signingTime)) {
    *error = "Nie udało się utworzyć podpisu.";
    NoteXmlSecFailure(failed);
    return false;
  }

  xmlSecKeyPtr key = SigningKey(pair);
  xmlSecDSigCtxPtr ctx = key ? xmlSecDSigCtxCreate(nullptr) : nullptr;
  if (!ctx) {
    if (key) xmlSecKeyDestroy(key);
    *error = "Nie udało się przygotować klucza podpisu.";
    if (key) NoteXmlSecFailure("xmlSecDSigCtxCreate");
    return false;
  }
  ctx->signKey = key;  // the context destroys it
  BeginXmlSecCall();
  ok = xmlSecDSigCtxSign(ctx, signature) >= 0;
  xmlSecDSigCtxDestroy(ctx);
  if (!ok) {
    *error = "Nie udało się podpisać dokumentu.";
    NoteXmlSecFailure("xmlSecDSigCtxSign");
  }
  return ok;
}

}  // namespace

std::string SignerDistrust(const KeyPair& pair, const SignerTrust& trust, DATE signingTime) {
  X509* cert = pair.certificate.get();
  if (!cert || trust.authoritiesFile.empty() || !CertificateProblem(cert).empty() ||
      !ValidityProblem(cert, MomentOfLocalDate(signingTime)).empty())
    return std::string();
  std::string error;
  X509_STORE* authorities = SignerAuthorities(trust.authoritiesFile, &error);
  // The signature carries the pair's chain: the readers build the path to their authorities with it.
  return authorities ? DistrustOf(authorities, cert, pair.chain) : error;
}

bool SignXmlFile(const std::string& path, const KeyPair& pair, DATE signingTime, std::string* error) {
  ClearXmlSecFailure();
  if (!EnsureXmlSec(error)) return false;
  TreePtr tree = ParseFile(path, "Plik e-Sprawozdania", error);
  if (!tree || !SignTree(tree->doc, pair, signingTime, error)) return false;
  const std::string bytes = Serialise(tree->doc);
  if (bytes.empty()) {
    *error = "Nie udało się zapisać podpisanego dokumentu (xmlSaveFileTo).";
    return false;
  }
  if (const int rc = WriteWholeFile(path, bytes, 0600, true); rc != 0) {
    *error = WholeFileWriteFailure(path, rc);
    return false;
  }
  return true;
}

bool SignXmlBytes(std::string_view bytes, const std::function<void()>& read,
                  const std::function<bool(std::string_view)>& write, const KeyPair& pair, DATE signingTime,
                  std::string* error, const SignerTrust* trust) {
  ClearXmlSecFailure();
  // A listing kept from an earlier signing is of other bytes: its memory goes now.
  ForgetKeptListing();
  if (!EnsureXmlSec(error)) return false;
  TreePtr tree =
      ParseBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), "Plik e-Sprawozdania", error);
  if (!tree) return false;
  // The tree holds all the bytes say: they go before the signing's own work (its canonical form, digests)
  // comes beside the tree, so that a statement of megabytes lies there once, not twice.
  read();
  if (!SignTree(tree->doc, pair, signingTime, error)) return false;
  std::vector<SignatureDetails> listing;
  const bool listed = trust && ListMadeSignature(tree->doc, *trust, &listing);
  // Handed on as libxml2 writes it, into the caller's own block: written here whole and copied there, the
  // copy would need a statement's size of new memory besides, which the tree let go gives back or not as
  // its freed blocks happen to lie in the heap. The written bytes' digest is taken on the way.
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(listed ? EVP_MD_CTX_new() : nullptr, &EVP_MD_CTX_free);
  const bool digesting = md && EVP_DigestInit_ex(md.get(), EVP_sha256(), nullptr) == 1;
  struct Writing {
    const std::function<bool(std::string_view)>& write;
    EVP_MD_CTX* md;
  } writing{write, digesting ? md.get() : nullptr};
  const auto put = [](void* context, const char* data, int size) {
    const Writing& w = *static_cast<const Writing*>(context);
    if (w.md && EVP_DigestUpdate(w.md, data, size_t(size)) != 1) return -1;
    return w.write(std::string_view(data, size_t(size))) ? size : -1;
  };
  if (!SerialiseTo(tree->doc, put, &writing)) {
    *error = "Nie udało się zapisać podpisanego dokumentu.";
    return false;
  }
  tree.reset();
  // The digest is the key of the written bytes' listing: the read that follows takes it for bytes of that
  // digest instead of reading their signatures again.
  unsigned char value[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (digesting && EVP_DigestFinal_ex(md.get(), value, &size) == 1)
    KeepListing(HexOf(value, size), *trust, std::move(listing));
  return true;
}

}  // namespace esf::connector
