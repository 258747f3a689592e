/*
 * Decides whether an XML signature stands in an accepted place, has an accepted structure and uses
 * accepted algorithms, and finds which certificate in its KeyInfo made its value. The algorithm
 * checks look addresses up in one table, kRules, by the place where the address is used. A check
 * answers with an empty string when nothing is wrong, otherwise with a Polish predicate that a
 * caller can put after its own subject and join to others with AddProblem. SignerOf repeats its
 * own method lookup, so it does not rely on AlgorithmProblem having run first. Digests of the
 * referenced data are not computed here.
 */
#include "connector/core/signature_rules.h"

#include <libxml/c14n.h>
#include <openssl/ecdsa.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "connector/core/key_pairs.h"
#include "connector/core/signature_filter.h"
#include "connector/core/xml_signature_parts.h"

namespace esf::connector {
namespace {

// Used to find the InclusiveNamespaces element inside a CanonicalizationMethod. The same text is
// also the address of the exclusive canonicalisation in kRules, but there it is compared as an
// algorithm, not as a namespace.
constexpr char kExcC14nNs[] = "http://www.w3.org/2001/10/xml-exc-c14n#";
// StructureProblem accepts this namespace inside a ds:Object beside kDSigNs and kXadesNs; without
// it, XAdES 1.4.1 elements there would be refused as foreign.
constexpr char kXades141Ns[] = "http://uri.etsi.org/01903/v1.4.1#";
// Shared by the kTransform row and by the comparison in TransformProblem, so that the test for
// child elements applies to exactly the address the table takes.
constexpr char kEnvelopedUri[] = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";
// A KeyInfo names its signer and the chain's middle: each certificate costs one check of the value.
constexpr size_t kMaxKeyInfoCertificates = 8;

// The characters of UTF-8 text: the bytes that start one.
size_t Utf8Characters(const std::string& text) {
  // A continuation byte has the form 10xxxxxx, so masking with 0xC0 gives 0x80 and it is not
  // counted. For example "aż" is the bytes 61 C5 BC: 61 and C5 count, BC does not, and the answer
  // is 2. The text is not validated, only counted.
  return size_t(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// These sentences are the "why" of the table rows. For an address that the table knows, Because
// appends them to a refusal, so each has to read as a complete sentence that can follow another.
constexpr char kCanonicalWhy[] = "Kanonikalizacja zapisuje podpisywane węzły bez zmiany ich treści.";
constexpr char kRsaWhy[] = "RSA z funkcją skrótu SHA-2 chroni podpis, gdy klucz ma co najmniej 2048 bitów.";
constexpr char kPssWhy[] = "RSA-PSS z funkcją skrótu SHA-2 (MGF1 tej samej funkcji) chroni podpis jak RSA.";
constexpr char kEcdsaWhy[] = "ECDSA z funkcją skrótu SHA-2 chroni podpis, gdy krzywa ma co najmniej 256 bitów.";
constexpr char kSha1Why[] = "Dla SHA-1 znane są kolizje: podpis złożony nad jednymi danymi może pasować do innych.";
constexpr char kMd5Why[] = "Dla MD5 znane są kolizje: podpis złożony nad jednymi danymi może pasować do innych.";
constexpr char kHmacWhy[] = "HMAC to wspólny sekret, nie klucz osoby: nie wskazuje, kto podpisał.";
constexpr char kSha2Why[] = "Skrót SHA-2 wiąże podpisane dane z podpisem.";
// SHA-1 is refused for signatures and for referenced data but taken for naming a certificate, so
// this place has a reason of its own instead of kSha1Why.
constexpr char kCertSha1Why[] =
    "Skrót certyfikatu tylko go wskazuje (podpis sprawdza klucz tego certyfikatu); SHA-1 jest tu formą podpisów "
    "XAdES aplikacji kwalifikowanych.";
constexpr char kCertSha2Why[] = "Skrót certyfikatu tylko go wskazuje (podpis sprawdza klucz tego certyfikatu).";
constexpr char kCertMd5Why[] = "Żadna wersja XAdES nie wskazuje certyfikatu skrótem MD5.";
constexpr char kFilterWhy[] =
    "Filtr oznacza dokument bez podpisów i jest wyliczany według swojego znaczenia, bez silnika XPath.";

using P = AlgorithmPlace;
// An address is judged together with its place, so the same one may have different verdicts:
// xmldsig#sha1 is refused under kDigestMethod and taken under kCertDigest. Refused rows give no
// hash function, so a caller must go through Taken before it calls md(). A canonicalisation has
// two rows, one as the method for SignedInfo, which carries the libxml2 mode, and one as a
// transform; a new one needs both to be usable in both places.
const AlgorithmRule kRules[] = {
    {P::kCanonicalization, "http://www.w3.org/TR/2001/REC-xml-c14n-20010315", true, kCanonicalWhy, 0, nullptr, false,
     XML_C14N_1_0, false},
    {P::kCanonicalization, "http://www.w3.org/TR/2001/REC-xml-c14n-20010315#WithComments", true, kCanonicalWhy, 0,
     nullptr, false, XML_C14N_1_0, true},
    {P::kCanonicalization, "http://www.w3.org/2006/12/xml-c14n11", true, kCanonicalWhy, 0, nullptr, false, XML_C14N_1_1,
     false},
    {P::kCanonicalization, "http://www.w3.org/2006/12/xml-c14n11#WithComments", true, kCanonicalWhy, 0, nullptr, false,
     XML_C14N_1_1, true},
    {P::kCanonicalization, "http://www.w3.org/2001/10/xml-exc-c14n#", true, kCanonicalWhy, 0, nullptr, false,
     XML_C14N_EXCLUSIVE_1_0, false},
    {P::kCanonicalization, "http://www.w3.org/2001/10/xml-exc-c14n#WithComments", true, kCanonicalWhy, 0, nullptr,
     false, XML_C14N_EXCLUSIVE_1_0, true},

    {P::kSignatureMethod, "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256", true, kRsaWhy, EVP_PKEY_RSA,
     &EVP_sha256},
    {P::kSignatureMethod, "http://www.w3.org/2001/04/xmldsig-more#rsa-sha384", true, kRsaWhy, EVP_PKEY_RSA,
     &EVP_sha384},
    {P::kSignatureMethod, "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512", true, kRsaWhy, EVP_PKEY_RSA,
     &EVP_sha512},
    {P::kSignatureMethod, "http://www.w3.org/2007/05/xmldsig-more#sha256-rsa-MGF1", true, kPssWhy, EVP_PKEY_RSA,
     &EVP_sha256, true},
    {P::kSignatureMethod, "http://www.w3.org/2007/05/xmldsig-more#sha384-rsa-MGF1", true, kPssWhy, EVP_PKEY_RSA,
     &EVP_sha384, true},
    {P::kSignatureMethod, "http://www.w3.org/2007/05/xmldsig-more#sha512-rsa-MGF1", true, kPssWhy, EVP_PKEY_RSA,
     &EVP_sha512, true},
    {P::kSignatureMethod, "http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha256", true, kEcdsaWhy, EVP_PKEY_EC,
     &EVP_sha256},
    {P::kSignatureMethod, "http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha384", true, kEcdsaWhy, EVP_PKEY_EC,
     &EVP_sha384},
    {P::kSignatureMethod, "http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha512", true, kEcdsaWhy, EVP_PKEY_EC,
     &EVP_sha512},
    {P::kSignatureMethod, "http://www.w3.org/2000/09/xmldsig#rsa-sha1", false, kSha1Why},
    {P::kSignatureMethod, "http://www.w3.org/2007/05/xmldsig-more#sha1-rsa-MGF1", false, kSha1Why},
    {P::kSignatureMethod, "http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha1", false, kSha1Why},
    {P::kSignatureMethod, "http://www.w3.org/2001/04/xmldsig-more#rsa-md5", false, kMd5Why},
    {P::kSignatureMethod, "http://www.w3.org/2000/09/xmldsig#dsa-sha1", false,
     "DSA z SHA-1 i kluczem 1024 bitów nie chroni już podpisu."},
    {P::kSignatureMethod, "http://www.w3.org/2000/09/xmldsig#hmac-sha1", false, kHmacWhy},
    {P::kSignatureMethod, "http://www.w3.org/2001/04/xmldsig-more#hmac-sha256", false, kHmacWhy},

    {P::kDigestMethod, "http://www.w3.org/2001/04/xmlenc#sha256", true, kSha2Why, 0, &EVP_sha256},
    {P::kDigestMethod, "http://www.w3.org/2001/04/xmldsig-more#sha384", true, kSha2Why, 0, &EVP_sha384},
    {P::kDigestMethod, "http://www.w3.org/2001/04/xmlenc#sha512", true, kSha2Why, 0, &EVP_sha512},
    {P::kDigestMethod, "http://www.w3.org/2000/09/xmldsig#sha1", false, kSha1Why},
    {P::kDigestMethod, "http://www.w3.org/2001/04/xmldsig-more#md5", false, kMd5Why},

    {P::kCertDigest, "http://www.w3.org/2000/09/xmldsig#sha1", true, kCertSha1Why, 0, &EVP_sha1},
    {P::kCertDigest, "http://www.w3.org/2001/04/xmlenc#sha256", true, kCertSha2Why, 0, &EVP_sha256},
    {P::kCertDigest, "http://www.w3.org/2001/04/xmldsig-more#sha384", true, kCertSha2Why, 0, &EVP_sha384},
    {P::kCertDigest, "http://www.w3.org/2001/04/xmlenc#sha512", true, kCertSha2Why, 0, &EVP_sha512},
    {P::kCertDigest, "http://www.w3.org/2001/04/xmldsig-more#md5", false, kCertMd5Why},

    // The canonicalisations are transforms too; the filters are read further by LeftOutBy.
    {P::kTransform, "http://www.w3.org/TR/2001/REC-xml-c14n-20010315", true, kCanonicalWhy},
    {P::kTransform, "http://www.w3.org/TR/2001/REC-xml-c14n-20010315#WithComments", true, kCanonicalWhy},
    {P::kTransform, "http://www.w3.org/2006/12/xml-c14n11", true, kCanonicalWhy},
    {P::kTransform, "http://www.w3.org/2006/12/xml-c14n11#WithComments", true, kCanonicalWhy},
    {P::kTransform, "http://www.w3.org/2001/10/xml-exc-c14n#", true, kCanonicalWhy},
    {P::kTransform, "http://www.w3.org/2001/10/xml-exc-c14n#WithComments", true, kCanonicalWhy},
    {P::kTransform, kEnvelopedUri, true,
     "Podpis otaczany pomija w skrócie podpis, który go zawiera, a resztę dokumentu obejmuje."},
    {P::kTransform, kFilter2Uri, true, kFilterWhy},
    {P::kTransform, kXPathUri, true, kFilterWhy},
    {P::kTransform, "http://www.w3.org/TR/1999/REC-xslt-19991116", false,
     "Przekształcenie XSLT to program, który może podpisać coś innego niż e-Sprawozdanie."},
    {P::kTransform, "http://www.w3.org/2000/09/xmldsig#base64", false,
     "Dekodowanie base64 podpisuje tekst jednego elementu, a nie e-Sprawozdanie."},
};

// XAdES elements whose content is any XML (xsd:any) that only describes: what they hold is taken in any
// namespace but the statement's (a copy of its content is refused wherever it lies).
constexpr const char* kOpenContent[] = {"ClaimedRole", "CommitmentTypeQualifier", "SigPolicyQualifier"};

// StructureProblem does not read this table: its tests for hidden signatures, a second
// QualifyingProperties and foreign elements in a ds:Object are written out in its own code, and
// the open elements come from kOpenContent. A rule changed here has to be changed there too, or
// the description and the behaviour part ways.
const ElementRule kElementRules[] = {
    {"SignerRole/ClaimedRoles/ClaimedRole", "elementy dowolnej przestrzeni nazw", true,
     "Rola podana przez podpisującego (xsd:any) tylko go opisuje; jest podpisana we właściwościach."},
    {"CommitmentTypeQualifiers/CommitmentTypeQualifier", "elementy dowolnej przestrzeni nazw", true,
     "Kwalifikator rodzaju zobowiązania (xsd:any) tylko je opisuje."},
    {"SigPolicyQualifiers/SigPolicyQualifier", "elementy dowolnej przestrzeni nazw", true,
     "Kwalifikator polityki podpisu (xsd:any) tylko ją opisuje."},
    {"UnsignedSignatureProperties/CounterSignature", "ds:Signature", true,
     "Kontrasygnata podpisuje wartość podpisu, nie e-Sprawozdanie; każdy filtr pomija ją razem z podpisem."},
    {"UnsignedSignatureProperties", "znaczniki czasu XAdES 1.3.2 i 1.4.1", true,
     "Znacznik czasu tylko poświadcza czas podpisu."},
    {"ds:Object (poza powyższymi)", "ds:Signature", false,
     "Podpis ukryty w podpisie nie jest przez nikogo wymieniany ani sprawdzany."},
    {"ds:Object", "drugi zestaw QualifyingProperties", false,
     "Czytelnik mógłby wziąć podrobione właściwości (czas złożenia) zamiast podpisanych."},
    {"ds:Object (poza powyższymi)", "elementy spoza przestrzeni nazw podpisu i XAdES", false,
     "Czytelnik szukający danych mógłby wziąć niepodpisaną treść."},
    {"cały podpis", "elementy przestrzeni nazw e-Sprawozdania", false,
     "Kopia treści e-Sprawozdania w podpisie mogłaby zostać wzięta zamiast podpisanej."},
};

// An algorithm as people name it: the part of its address after '#' ("rsa-sha1" is RSA-SHA1).
std::string AlgorithmName(const std::string& uri) {
  // An address with no '#', or with nothing after it, is given back whole and in its own letter
  // case, because a part of it would name nothing. An empty address becomes "(brak)", so that a
  // message never has a gap where the name belongs.
  const size_t hash = uri.rfind('#');
  std::string name = hash == std::string::npos || hash + 1 == uri.size() ? uri : uri.substr(hash + 1);
  if (hash != std::string::npos && hash + 1 < uri.size())
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
  return name.empty() ? "(brak)" : name;
}

std::string Trimmed(const std::string& text) {
  // The four characters are the white space of XML. Once one other character is found, the search
  // from the end must find one too, so the length cannot underflow; for " ab " from is 1, the last
  // is 2, and the length is 2 + 1 - 1 = 2.
  const size_t from = text.find_first_not_of(" \t\r\n");
  return from == std::string::npos ? std::string() : text.substr(from, text.find_last_not_of(" \t\r\n") + 1 - from);
}

// A null node gives an empty list. Callers count on this when they pass on an element that may not
// have been found, such as the KeyInfo in KeyInfoCertificates.
std::vector<xmlNodePtr> ElementChildren(xmlNodePtr node) {
  std::vector<xmlNodePtr> out;
  for (xmlNodePtr c = node ? node->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) out.push_back(c);
  return out;
}

// A reference names the whole document ("" or "#xpointer(/)") or one element of it by an Id ("#name");
// nothing that asks for another XPointer or data from elsewhere.
bool SameDocumentUri(xmlNodePtr reference) {
  // An absent URI is refused before its text is looked at, because the empty text is itself a
  // valid name, that of the whole document.
  if (!xmlHasProp(reference, BAD_CAST "URI")) return false;
  const std::string uri = AttributeText(reference, "URI");
  if (WholeDocumentUri(uri)) return true;
  // A lone "#" names nothing and is refused by the length test. The narrow set of characters keeps
  // out other pointer forms: "#xpointer(id('a'))" fails at its first parenthesis, while "#id-1.a"
  // passes.
  return uri.size() > 1 && uri[0] == '#' && std::all_of(uri.begin() + 1, uri.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
         });
}

// Null means either that the table refuses the address or that it does not know it. Because looks
// the row up again to tell the two apart when the message is written.
const AlgorithmRule* Taken(AlgorithmPlace place, const std::string& uri) {
  const AlgorithmRule* rule = RuleOf(place, uri);
  return rule && rule->taken ? rule : nullptr;
}

// The table's reason after a refusal, as a sentence of its own; "" for an algorithm the table does not know.
std::string Because(AlgorithmPlace place, const std::string& uri) {
  // Starts with a space, so that it can be added straight after the full stop of the refusal.
  const AlgorithmRule* rule = RuleOf(place, uri);
  return rule ? std::string(" ") + rule->why : std::string();
}

// Null transforms, for a Reference that has no Transforms element, are no problem and give an
// empty answer. The first transform that breaks a rule decides the text.
std::string TransformProblem(xmlNodePtr transforms) {
  // Each transform is applied to the whole statement before the signer is judged, and a canonicalisation of
  // canonical text parses it again: a reference that repeats them costs memory and time in proportion to the
  // statement for each repetition. A signer needs each at most once, and one canonicalisation.
  std::set<std::string> seen;
  // Counts canonicalisations of different addresses together, which the set of seen addresses
  // cannot do: c14n 1.0 followed by exclusive c14n passes the set, since the addresses differ, but
  // is refused here at the second.
  bool canonicalised = false;
  for (xmlNodePtr t = transforms ? transforms->children : nullptr; t; t = t->next) {
    if (t->type != XML_ELEMENT_NODE) continue;
    const std::string uri = AttributeText(t, "Algorithm");
    if (!IsElement(t, "Transform", kDSigNs)) return "zawiera w przekształceniach niedozwolony element.";
    // The address alone makes a repetition: two filter transforms with the same address are
    // refused even when their expressions differ. The insertion comes before the other tests, so a
    // repeated address is reported as a repetition whatever else is true of it.
    if (!seen.insert(uri).second)
      return "powtarza w jednym odwołaniu (Reference) przekształcenie " + uri +
             ", czego się nie przyjmuje: każde przekształcenie stosuje się do danych najwyżej raz.";
    // The kCanonicalization rows tell which transforms are canonicalisations. One that had only a
    // kTransform row would be taken without being counted.
    if (Taken(AlgorithmPlace::kCanonicalization, uri)) {
      if (canonicalised)
        return "kanonikalizuje dane w jednym odwołaniu (Reference) więcej niż raz (" + uri +
               "), czego się nie przyjmuje: kanonikalizacja stosuje się do danych najwyżej raz.";
      canonicalised = true;
    }
    std::string why;
    if (Taken(AlgorithmPlace::kTransform, uri)) {
      // For the two XPath addresses the table's verdict is only the first step: the transform
      // passes when LeftOutBy recognises its expression, and otherwise its reason closes the
      // message.
      if (uri == kFilter2Uri || uri == kXPathUri) {
        if (LeftOutBy(t, &why) != LeftOut::kNothing) continue;
        if (uri == kFilter2Uri) return "używa filtra XPath innego niż odjęcie podpisów (//ds:Signature). " + why;
        return "używa przekształcenia " + uri +
               " z wyrażeniem innym niż pominięcie podpisów (not(ancestor-or-self::ds:Signature)), którego się nie "
               "przyjmuje. " +
               why;
      }
      // The enveloped signature transform takes no parameters; a canonicalisation's are read by xmlsec.
      if (uri != kEnvelopedUri || ElementChildren(t).empty()) continue;
    }
    // Reached by an address that the table refuses or does not know, and also by an
    // enveloped-signature transform that has child elements.
    return "używa przekształcenia " + uri +
           ", którego się nie przyjmuje (przyjmowane są: podpis otaczany, kanonikalizacja i filtry XPath pomijające "
           "podpisy)." +
           Because(AlgorithmPlace::kTransform, uri);
  }
  return std::string();
}

// Callback for xmlC14NExecute: 1 keeps the node in the output, 0 leaves it out. It climbs the
// parents until it meets root, so each call costs as much as the node is deep. Attributes need no
// case of their own, because libxml2 gives them a parent field at the same position as an
// element's.
int InSubtree(void* root, xmlNodePtr node, xmlNodePtr parent) {
  // A namespace node is no xmlNode: its element is the parent given.
  for (xmlNodePtr n = node->type == XML_NAMESPACE_DECL ? parent : node; n; n = n->parent)
    if (n == root) return 1;
  return 0;
}

// The SignedInfo as its CanonicalizationMethod makes it; false when it cannot be made.
bool CanonicalSignedInfo(xmlNodePtr info, std::string* out) {
  // The method is looked up again here, so a SignedInfo whose canonicalisation is not taken is
  // never canonicalised and the answer is false. Inclusive prefixes are read only for the
  // exclusive mode, because the inclusive modes have no such list.
  xmlNodePtr method = FindBelow(info, "CanonicalizationMethod", kDSigNs);
  const AlgorithmRule* c = Taken(AlgorithmPlace::kCanonicalization, AttributeText(method, "Algorithm"));
  if (!c) return false;
  std::vector<std::string> prefixes;
  if (c->c14nMode == XML_C14N_EXCLUSIVE_1_0)
    if (xmlNodePtr inclusive = FindBelow(method, "InclusiveNamespaces", kExcC14nNs)) {
      const std::string list = AttributeText(inclusive, "PrefixList");
      // Splits the list at white space. When no separator follows, the search gives npos, which
      // min turns into the end of the list. An empty piece between two separators is skipped: "ds
      // xades" gives "ds" for 0 to 2, nothing at 3, and "xades" for 4 to 9.
      for (size_t at = 0; at < list.size();) {
        const size_t end = std::min(list.find_first_of(" \t\r\n", at), list.size());
        if (end > at) prefixes.push_back(list.substr(at, end - at));
        at = end + 1;
      }
    }
  // libxml2 wants an array of pointers that ends with null. The pointers lead into the strings of
  // prefixes, so that vector must not change or go away before Canonical returns. "#default" is
  // how the list names the default namespace, which has no prefix, hence the empty string.
  std::vector<xmlChar*> prefixList;
  for (std::string& p : prefixes) prefixList.push_back(BAD_CAST(p == "#default" ? "" : p.c_str()));
  prefixList.push_back(nullptr);
  *out = Canonical(info, c->c14nMode, c->comments, prefixes.empty() ? nullptr : prefixList.data());
  // Canonical gives empty text for a failure, and a SignedInfo element that was written is never
  // empty, so the emptiness alone tells failure from success.
  return !out->empty();
}

// Empty text decodes to empty bytes with ok set to true, so a caller that needs a value must test
// for emptiness as well, as SignerOf does.
std::string Base64Decoded(const std::string& text, bool* ok) {
  // White space is taken out first because signers break base64 into lines, and EVP_DecodeBlock
  // does not skip white space inside its input.
  std::string base64;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) base64 += c;
  // Room for three bytes for each four characters, with three to spare: 8 characters decode to 6
  // bytes in a buffer of 9. The spare bytes also keep the buffer from being empty for empty text.
  std::string raw(base64.size() / 4 * 3 + 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(raw.data()),
                                reinterpret_cast<const unsigned char*>(base64.data()), int(base64.size()));
  *ok = n >= 0 && base64.size() % 4 == 0;
  if (!*ok) return std::string();
  // EVP_DecodeBlock counts the padding as data.
  size_t size = size_t(n);
  // One byte is dropped for each '=' at the end: "TWE=" decodes to 3 bytes, one of them padding,
  // and 2 remain, "Ma". The test of size stops the count from going below zero.
  for (size_t i = base64.size(); i > 0 && base64[i - 1] == '=' && size > 0; --i) --size;
  raw.resize(size);
  return raw;
}

// An XML signature's ECDSA value is r and s side by side; OpenSSL takes them DER-encoded.
bool EcdsaDer(const std::string& raw, std::string* der) {
  // The two numbers must have equal length, so an empty or odd value cannot be split. For a
  // 256-bit curve the value is 64 bytes, of which the first 32 are r and the last 32 are s.
  if (raw.empty() || raw.size() % 2) return false;
  const size_t half = raw.size() / 2;
  std::unique_ptr<ECDSA_SIG, decltype(&ECDSA_SIG_free)> sig(ECDSA_SIG_new(), &ECDSA_SIG_free);
  BIGNUM* r = BN_bin2bn(reinterpret_cast<const unsigned char*>(raw.data()), int(half), nullptr);
  BIGNUM* s = BN_bin2bn(reinterpret_cast<const unsigned char*>(raw.data()) + half, int(half), nullptr);
  // ECDSA_SIG_set0 takes ownership of r and s only when it succeeds. On this path they still
  // belong to the function and are freed here; after success they go with sig, and freeing them
  // would free them twice. BN_free accepts null.
  if (!sig || !r || !s || !ECDSA_SIG_set0(sig.get(), r, s)) {
    BN_free(r);
    BN_free(s);
    return false;
  }
  // With a null pointer given, i2d_ECDSA_SIG allocates the output itself, so it must be released
  // with OPENSSL_free once it is copied.
  unsigned char* out = nullptr;
  const int n = i2d_ECDSA_SIG(sig.get(), &out);
  if (n <= 0) return false;
  der->assign(reinterpret_cast<const char*>(out), size_t(n));
  OPENSSL_free(out);
  return true;
}

// Tells whether this key made the value over the canonical SignedInfo. The method must be a taken
// row of kSignatureMethod, since its md is called here. A key of another type than the method
// names answers false before any verification: an EC certificate is never tried against an RSA
// signature.
bool ValueHolds(EVP_PKEY* key, const AlgorithmRule& method, const std::string& signedInfo, const std::string& value) {
  if (!key || EVP_PKEY_base_id(key) != method.keyType) return false;
  std::string der;
  // Bound to der before der is filled; being a reference, it sees the bytes that EcdsaDer writes
  // on the next line. An RSA value is used as it was decoded.
  const std::string& signature = method.keyType == EVP_PKEY_EC ? der : value;
  if (method.keyType == EVP_PKEY_EC && !EcdsaDer(value, &der)) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // Set by EVP_DigestVerifyInit and owned by ctx, so it must not be freed here. The PSS settings
  // have to come after that call and before the verification, as the chain of conditions keeps
  // them.
  EVP_PKEY_CTX* keyCtx = nullptr;
  // PSS: MGF1 of the signature's hash (OpenSSL's default), the salt of whatever length the signer chose.
  const bool holds =
      ctx && EVP_DigestVerifyInit(ctx.get(), &keyCtx, method.md(), nullptr, key) == 1 &&
      (!method.pss || (EVP_PKEY_CTX_set_rsa_padding(keyCtx, RSA_PKCS1_PSS_PADDING) == 1 &&
                       EVP_PKEY_CTX_set_rsa_pss_saltlen(keyCtx, RSA_PSS_SALTLEN_AUTO) == 1)) &&
      EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                       reinterpret_cast<const unsigned char*>(signedInfo.data()), signedInfo.size()) == 1;
  // A value that does not hold leaves its reason in OpenSSL's queue; it is this answer.
  ERR_clear_error();
  return holds;
}

// The certificates of the KeyInfo that can be read; why the first that cannot be is not, in unreadable.
std::vector<X509Ptr> KeyInfoCertificates(xmlNodePtr signature, bool* tooMany, std::string* unreadable) {
  // Certificates keep their order in the document. The caller must pass unreadable empty, because
  // only the first reason is written and a text already there would block it.
  std::vector<X509Ptr> certs;
  *tooMany = false;
  xmlNodePtr keyInfo = nullptr;
  for (xmlNodePtr c : ElementChildren(signature))
    if (IsElement(c, "KeyInfo", kDSigNs)) keyInfo = c;
  for (xmlNodePtr data : ElementChildren(keyInfo)) {
    if (!IsElement(data, "X509Data", kDSigNs)) continue;
    for (xmlNodePtr c : ElementChildren(data)) {
      if (!IsElement(c, "X509Certificate", kDSigNs)) continue;
      // Tested before the next certificate is decoded, and only readable ones are in certs: eight
      // readable ones pass, and one more X509Certificate element after them sets tooMany.
      if (certs.size() == kMaxKeyInfoCertificates) {
        *tooMany = true;
        return certs;
      }
      bool ok = false;
      const std::string der = Base64Decoded(NodeText(c), &ok);
      const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
      if (X509* cert = ok ? d2i_X509(nullptr, &p, long(der.size())) : nullptr) {
        certs.emplace_back(cert);
      } else if (unreadable->empty()) {
        // OpenSSL's reason has to be taken before the queue is cleared below. The clearing happens
        // for each certificate, so that the reason of one is not mistaken for that of the next.
        const std::string reason = ok ? OpenSslReason() : "nie jest zapisany w base64";
        *unreadable = "zawiera certyfikat, którego nie można odczytać" +
                      (reason.empty() ? std::string(".") : " (" + reason + ").");
      }
      ERR_clear_error();
    }
  }
  return certs;
}

// A signature anywhere below node: hidden where nobody lists or checks it.
std::string HiddenSignature(xmlNodePtr node) {
  // Looks at what is below node, not at node itself. StructureProblem uses it in place of its own
  // walk for the elements of kOpenContent, so there even a signature inside a CounterSignature is
  // refused.
  for (xmlNodePtr c = node->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    if (IsElement(c, "Signature", kDSigNs)) return "zawiera w sobie inny podpis (ds:Signature).";
    std::string problem = HiddenSignature(c);
    if (!problem.empty()) return problem;
  }
  return std::string();
}

}  // namespace

// Both spans show static tables, so they and the pointers from RuleOf stay valid for the whole run
// and are not to be freed.
std::span<const AlgorithmRule> AlgorithmRules() { return kRules; }
std::span<const ElementRule> ElementRules() { return kElementRules; }

// The address must match to the letter, including case and any "#WithComments". Null means that
// the table has no row for it in this place, even if another place has one.
const AlgorithmRule* RuleOf(AlgorithmPlace place, const std::string& uri) {
  for (const AlgorithmRule& rule : kRules)
    if (rule.place == place && uri == rule.uri) return &rule;
  return nullptr;
}

// Writes node and everything inside it by running the canonicalisation over its whole document
// with InSubtree as the filter; this way namespaces declared above node can still be taken into
// account. A null node, a failed allocation and a failed canonicalisation all give empty text.
std::string Canonical(xmlNodePtr node, int mode, bool comments, xmlChar** inclusivePrefixes) {
  xmlOutputBufferPtr out = node ? xmlAllocOutputBuffer(nullptr) : nullptr;
  if (!out) return std::string();
  const RootChildrenAside aside(node);
  std::string text;
  // The text is copied out before the buffer is closed, because closing frees the content.
  if (xmlC14NExecute(node->doc, &InSubtree, node, mode, inclusivePrefixes, comments ? 1 : 0, out) >= 0)
    text.assign(reinterpret_cast<const char*>(xmlOutputBufferGetContent(out)), xmlOutputBufferGetSize(out));
  xmlOutputBufferClose(out);
  return text;
}

// Walks back from the root's last child and collects signatures until it meets content; comments
// and blank text between them are passed over. With children A, S1, B, S2, S3 it takes S3 and S2
// and stops at B, so S1 is not in last_. The set holds plain node pointers, which are good only
// while the tree keeps those nodes.
SignaturePlaces::SignaturePlaces(xmlDocPtr doc) : root_(xmlDocGetRootElement(doc)) {
  for (xmlNodePtr n = root_ ? root_->last : nullptr; n; n = n->prev) {
    if (IsElement(n, "Signature", kDSigNs))
      last_.insert(n);
    else if (n->type != XML_COMMENT_NODE && !(n->type == XML_TEXT_NODE && Trimmed(NodeText(n)).empty()))
      break;
  }
}

// The parent is tested first, so that a signature lying deeper in the document is told it is in
// the wrong element, not that it comes too early among the root's children.
std::string SignaturePlaces::ProblemOf(xmlNodePtr signature) const {
  if (signature->parent != root_)
    return "leży poza miejscem podpisów: podpis może być tylko elementem głównego elementu e-Sprawozdania, po jego "
           "treści.";
  if (!last_.count(signature)) return "leży przed treścią e-Sprawozdania: podpisy następują po niej.";
  return std::string();
}

std::string StructureProblem(xmlNodePtr signature) {
  if (Utf8Characters(AttributeText(signature, "Id")) > kMaxSignatureIdLength)
    return "ma identyfikator (Id) dłuższy niż " + std::to_string(kMaxSignatureIdLength) + " znaków.";
  // Counted for one signature at a time: a counter-signature is judged by its own call of
  // StructureProblem, with its own count, and the walk does not enter it. Its QualifyingProperties
  // therefore do not add to those of the signature that holds it.
  size_t qualifying = 0;
  // inObject: below a ds:Object, where only the signature's own and XAdES elements may stand.
  const std::function<std::string(xmlNodePtr, bool)> look = [&](xmlNodePtr node, bool inObject) -> std::string {
    for (xmlNodePtr c = node->children; c; c = c->next) {
      if (c->type != XML_ELEMENT_NODE) continue;
      // This test comes first because ds:Signature is in an accepted namespace and would otherwise
      // pass as an ordinary element. Only the chain UnsignedSignatureProperties, CounterSignature,
      // Signature is let through, and the inner problem is then told as part of the outer one.
      if (IsElement(c, "Signature", kDSigNs)) {
        // A counter-signature signs this signature's value; it is held to the same rules of its own.
        if (!IsElement(node, "CounterSignature", kXadesNs) ||
            !IsElement(node->parent, "UnsignedSignatureProperties", kXadesNs))
          return "zawiera w sobie inny podpis (ds:Signature).";
        std::string problem = StructureProblem(c);
        if (!problem.empty()) return "zawiera kontrasygnatę, która " + problem;
        continue;
      }
      // The count grows only when the element matches, because && stops before it otherwise. The
      // first set makes it 1 and passes; the second makes it 2 and is refused, wherever in the
      // walk it stands.
      if (IsElement(c, "QualifyingProperties", kXadesNs) && ++qualifying > 1)
        return "zawiera więcej niż jeden zestaw właściwości XAdES (QualifyingProperties).";
      // An element in no namespace gets "", which equals none of the three accepted ones, so
      // inside a ds:Object it is refused as foreign, and the message then leaves out the brackets.
      // Name and namespace come from the document, so they are cut to 80 and 200 bytes.
      const char* ns = c->ns ? reinterpret_cast<const char*>(c->ns->href) : "";
      const bool own =
          std::strcmp(ns, kDSigNs) == 0 || std::strcmp(ns, kXadesNs) == 0 || std::strcmp(ns, kXades141Ns) == 0;
      if (inObject && !own)
        return "zawiera w obiekcie (ds:Object) element spoza podpisu i jego właściwości XAdES: " +
               std::string(reinterpret_cast<const char*>(c->name)).substr(0, 80) +
               (*ns ? " (" + std::string(ns).substr(0, 200) + ")" : std::string()) + ".";
      // What describes in any XML is looked at only for hidden signatures.
      const bool open = std::any_of(std::begin(kOpenContent), std::end(kOpenContent),
                                    [&](const char* name) { return IsElement(c, name, kXadesNs); });
      // inObject turns true for what lies below a ds:Object and stays true all the way down; the
      // Object element itself is still judged as outside. Open content goes to HiddenSignature, so
      // foreign namespaces are not refused there.
      std::string problem = open ? HiddenSignature(c) : look(c, inObject || IsElement(c, "Object", kDSigNs));
      if (!problem.empty()) return problem;
    }
    return std::string();
  };
  return look(signature, false);
}

// Checks the canonicalisation, the signature method, each Reference and last the certificate
// digests, and answers with the first problem. It reads only what the signature declares; whether
// the value fits is for SignerOf.
std::string AlgorithmProblem(xmlNodePtr signature) {
  xmlNodePtr info = nullptr;
  for (xmlNodePtr c : ElementChildren(signature))
    if (IsElement(c, "SignedInfo", kDSigNs)) info = c;
  if (!info) return "nie zawiera podpisanych informacji (SignedInfo).";
  const std::string c14n = AttributeText(FindBelow(info, "CanonicalizationMethod", kDSigNs), "Algorithm");
  if (!Taken(AlgorithmPlace::kCanonicalization, c14n))
    return "używa kanonikalizacji " + c14n + ", której się nie przyjmuje.";
  const std::string method = AttributeText(FindBelow(info, "SignatureMethod", kDSigNs), "Algorithm");
  if (!Taken(AlgorithmPlace::kSignatureMethod, method))
    return "złożono algorytmem " + AlgorithmName(method) +
           ", którego się nie przyjmuje (przyjmowane są RSA, RSA-PSS i ECDSA z SHA-256, SHA-384 lub SHA-512)." +
           Because(AlgorithmPlace::kSignatureMethod, method);
  // Without this count a SignedInfo with no Reference would pass the loop untouched, although such
  // a signature covers no data.
  size_t references = 0;
  for (xmlNodePtr r : ElementChildren(info)) {
    if (!IsElement(r, "Reference", kDSigNs)) continue;
    ++references;
    if (!SameDocumentUri(r)) return "wskazuje dane spoza dokumentu (URI \"" + AttributeText(r, "URI") + "\").";
    xmlNodePtr transforms = nullptr, digest = nullptr;
    for (xmlNodePtr c : ElementChildren(r)) {
      if (IsElement(c, "Transforms", kDSigNs)) transforms = c;
      if (IsElement(c, "DigestMethod", kDSigNs)) digest = c;
    }
    const std::string problem = TransformProblem(transforms);
    if (!problem.empty()) return problem;
    const std::string digestUri = AttributeText(digest, "Algorithm");
    if (!Taken(AlgorithmPlace::kDigestMethod, digestUri))
      return "używa funkcji skrótu " + AlgorithmName(digestUri) +
             ", której się nie przyjmuje (przyjmowane są SHA-256, SHA-384 i SHA-512)." +
             Because(AlgorithmPlace::kDigestMethod, digestUri);
  }
  if (references == 0) return "nie wskazuje podpisanych danych (Reference).";
  // The certificate is named by a digest too.
  xmlNodePtr properties = SignedPropertiesOf(signature);
  // Both forms of the XAdES element are searched, and each certificate they name is judged under
  // kCertDigest, where SHA-1 is taken. An entry in which no CertDigest is found is passed over
  // here.
  for (const char* list : {"SigningCertificate", "SigningCertificateV2"})
    for (xmlNodePtr cert : ElementChildren(FindBelow(properties, list, kXadesNs))) {
      xmlNodePtr certDigest = FindBelow(cert, "CertDigest", kXadesNs);
      const std::string digestUri = AttributeText(FindBelow(certDigest, "DigestMethod", kDSigNs), "Algorithm");
      if (certDigest && !Taken(AlgorithmPlace::kCertDigest, digestUri))
        return "używa funkcji skrótu " + AlgorithmName(digestUri) +
               " w skrócie certyfikatu (CertDigest), której się nie przyjmuje (przyjmowane są SHA-1, SHA-256, "
               "SHA-384 i SHA-512)." +
               Because(AlgorithmPlace::kCertDigest, digestUri);
    }
  return std::string();
}

// Gives the certificate whose key verifies the value, and puts the other readable ones in others.
// On failure it answers null with the reason in problem, which is left untouched on success. When
// it stops before trying the keys, others is empty; when no key fits, others holds all the
// readable certificates.
X509Ptr SignerOf(xmlNodePtr signature, std::vector<X509Ptr>* others, std::string* problem) {
  others->clear();
  bool tooMany = false;
  std::string unreadable;
  std::vector<X509Ptr> certs = KeyInfoCertificates(signature, &tooMany, &unreadable);
  if (tooMany) {
    *problem = "zawiera więcej niż " + std::to_string(kMaxKeyInfoCertificates) + " certyfikatów.";
    return nullptr;
  }
  // An unreadable certificate is a reason to stop only when no other could be read. Otherwise the
  // search goes on, and its reason is kept for the case that no key fits.
  if (certs.empty()) {
    *problem = unreadable.empty() ? kNoCertificate : unreadable;
    return nullptr;
  }
  xmlNodePtr info = FindBelow(signature, "SignedInfo", kDSigNs);
  const AlgorithmRule* method =
      Taken(AlgorithmPlace::kSignatureMethod, AttributeText(FindBelow(info, "SignatureMethod", kDSigNs), "Algorithm"));
  std::string canonical;
  bool decoded = false;
  std::string value;
  for (xmlNodePtr c : ElementChildren(signature))
    if (IsElement(c, "SignatureValue", kDSigNs)) value = Base64Decoded(NodeText(c), &decoded);
  // A value that is missing, is not base64 or decodes to nothing ends here, as does a method that
  // the table does not take; this also guarantees the taken row that ValueHolds needs.
  if (!method || !decoded || value.empty()) {
    *problem = "jest uszkodzony: nie można odczytać wartości podpisu.";
    return nullptr;
  }
  // The value may be whole while what it signs has no canonical form (a namespace that is a relative
  // reference): that is the reason, as libxml2 gave it.
  BeginXmlSecCall();
  if (!CanonicalSignedInfo(info, &canonical)) {
    const std::string why = FirstXmlReason();
    *problem = "jest uszkodzony: jego podpisanych informacji nie można zapisać w postaci kanonicznej" +
               (why.empty() ? std::string(".") : " (" + why + ").");
    return nullptr;
  }
  X509Ptr signer;
  // A certificate read whole may still carry a key that cannot be (a point off its curve, an algorithm
  // nobody knows): it made no value, and when none did, it is the reason.
  std::string keyless;
  // Once a signer is found, key stays null and the remaining certificates go to others without
  // being tried. With A, B and C, where B made the value, A fails and goes to others, B becomes
  // the signer, and C follows A unchecked.
  for (X509Ptr& cert : certs) {
    // The key is borrowed from the certificate and lives as long as it does, so it is not freed.
    // It is used before the certificate is moved away.
    EVP_PKEY* key = signer ? nullptr : X509_get0_pubkey(cert.get());
    if (!signer && !key && keyless.empty()) {
      const std::string reason = OpenSslReason();
      keyless = "złożono certyfikatem, którego klucza publicznego nie można odczytać" +
                (reason.empty() ? std::string(".") : " (" + reason + ").");
    }
    if (key && ValueHolds(key, *method, canonical, value))
      signer = std::move(cert);
    else
      others->push_back(std::move(cert));
  }
  ERR_clear_error();
  // The most telling reason wins: a key that could not be read, then a certificate that could not
  // be read, since either may have been the signer's. Only when every certificate and key was
  // readable is the value itself called wrong.
  if (!signer)
    *problem = !keyless.empty()      ? keyless
               : !unreadable.empty() ? unreadable
                                     : "jest nieprawidłowy: wartość podpisu nie zgadza się z podpisanymi danymi.";
  return signer;
}

void AddProblem(std::string* problems, const std::string& problem) {
  // An empty problem adds nothing, so the answer of a check can be passed on without being tested
  // first.
  if (problem.empty() || problems->find(problem) != std::string::npos) return;
  if (problems->empty()) {
    *problems = problem;
    return;
  }
  // The full stop of the text so far gives way to "; ", and the added problem brings its own: "a."
  // and then "b." give "a; b.".
  if (problems->back() == '.') problems->pop_back();
  *problems += "; " + problem;
}

}  // namespace esf::connector
