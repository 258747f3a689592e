// Reading and checking the signatures of a file: every signature of it, counter-signatures included, is
// checked by the same rules (signature_check.h); the file holds no copy of a signature and no Id twice, and
// what it says less its signatures is compared with the statement.
#include <libxml/tree.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>

#include "connector/core/counter_signatures.h"
#include "connector/core/package.h"
#include "connector/core/signature_check.h"
#include "connector/core/signature_filter.h"
#include "connector/core/signer_fitness.h"
#include "connector/core/xml_meaning.h"
#include "connector/core/xml_signature.h"
#include "connector/core/xml_signature_parts.h"
#include "platform/base/stop_flag.h"
#include "platform/base/text_util.h"

namespace esf::connector {
namespace {

constexpr char kXmlNs[] = "http://www.w3.org/XML/1998/namespace";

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

// Why a document with a copy of a signature is refused: the one at i is a copy of the one at originals[i].
std::string CopyRefusal(const std::vector<SignatureDetails>& described, const std::vector<size_t>& originals,
                        size_t i) {
  return "Podpis " + SignatureLabel(described[i], i) + " jest kopią podpisu " +
         SignatureLabel(described[originals[i]], originals[i]) + ": kopia podpisu nie jest kolejnym podpisem.";
}

// The signatures of the document as ReadSignatures lists them, each with the verdict of the whole check:
// its own rules and digests, and what the file holds besides it (a copy of it, an Id given twice).
// refusal (when given) gets what VerifyTree says of the document under trust, from the same checks: ""
// when it takes every signature; refusalDetail xmlsec's reason, when it gave one.
[[nodiscard]] bool ListSignatures(xmlDocPtr doc, const SignerTrust& trust, std::vector<SignatureDetails>* signatures,
                                  std::string* error, std::string* refusal = nullptr,
                                  std::string* refusalDetail = nullptr) {
  RegisterIds(doc);
  const DocumentSignatures found = SignaturesOf(doc);
  const std::vector<xmlNodePtr>& all = found.all;
  if (!FewEnoughSignatures(all.size(), error)) return false;
  X509_STORE* authorities = nullptr;
  if (!AuthoritiesOf(trust, &authorities, error)) return false;
  const DocumentFacts facts(doc);
  const KnownSignatures known(doc, found.ofStatement);
  const std::vector<SignatureDetails> described = Described(found);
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
    if (originals[i] != i) said = CopyRefusal(described, originals, i);
  if (said.empty() && !fileProblem.empty())
    said = "Identyfikator \"" + repeated + "\" występuje w pliku więcej niż raz.";
  for (size_t i = 0; i < all.size(); ++i) {
    if (originals[i] != i) continue;
    SignatureDetails details = described[i];
    std::string whenRequired;
    std::string problem = Check(all[i], found.CountersignedBy(i), {authorities, false, trust.validNow}, facts, &details,
                                false, &whenRequired);
    const std::string detail = TakeXmlSecFailure();
    const std::string verdict = trust.required ? whenRequired : problem;
    if (said.empty() && !verdict.empty()) {
      said = "Podpis " + SignatureLabel(details, i) + " " + verdict;
      if (refusalDetail) *refusalDetail = detail;
    }
    if (problem.empty() && firstCopy[i] < all.size())
      problem = "ma w pliku kopię (podpis " + SignatureLabel(described[firstCopy[i]], firstCopy[i]) +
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
// that follows, keyed by their SHA-256 (a copy of the bytes would hold a statement's megabytes once more).
struct KeptListing {
  std::string bytes, digest;
  std::string authoritiesFile;
  bool required = false, validNow = false;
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
      listing->validNow != trust.validNow ||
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
  const DocumentSignatures found = SignaturesOf(doc);
  const std::vector<xmlNodePtr>& signatures = found.all;
  if (signatures.empty()) {
    *error = "Plik nie zawiera podpisów.";
    return false;
  }
  if (!FewEnoughSignatures(signatures.size(), error)) return false;
  *details = Described(found);
  const std::vector<size_t> originals = FirstSigningTheSame(signatures);
  for (size_t i = 0; i < signatures.size(); ++i) {
    if (originals[i] == i) continue;
    *error = CopyRefusal(*details, originals, i);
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
  const KnownSignatures known(doc, found.ofStatement);
  for (size_t i = 0; i < signatures.size(); ++i) {
    if (StopRequested()) {
      *error = "Sprawdzanie podpisów zostało przerwane.";
      return false;
    }
    const std::string label = SignatureLabel((*details)[i], i);
    const std::string problem = Check(signatures[i], found.CountersignedBy(i),
                                      {authorities, trust.required, trust.validNow}, facts, &(*details)[i]);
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
  // An Id longer than a signature may have is refused; it is named by its start.
  size_t characters = 0, cut = 0;
  for (; cut < label.size(); ++cut)
    if ((static_cast<unsigned char>(label[cut]) & 0xC0) != 0x80 && ++characters > kMaxSignatureIdLength) break;
  if (cut < label.size()) label = label.substr(0, cut) + "…";
  if (!details.signerName.empty()) label += " (" + details.signerName + ")";
  if (!details.counterSigns.empty()) label += " kontrasygnujący podpis " + details.counterSigns;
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
  std::string problem = Check(all[0], nullptr, {authorities, false, trust.validNow}, facts, &details, true);
  if (problem.empty() && !HasUniqueIds(xmlDocGetRootElement(doc), &ids, &repeated))
    problem = "nie może zostać przyjęty: identyfikator \"" + repeated + "\" występuje w pliku więcej niż raz.";
  details.problem = problem;
  details.trusted = details.trusted && problem.empty();
  signatures->push_back(details);
  return true;
}

void KeepListing(std::string digest, const SignerTrust& trust, std::vector<SignatureDetails> signatures) {
  // Their digest, not the bytes: a copy would lie beside the signed statement while it is stored.
  Keep(KeptListing{std::string(), std::move(digest), trust.authoritiesFile, trust.required, trust.validNow,
                   std::move(signatures), std::string(), std::string(), std::string(), std::string()});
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
      Keep(KeptListing{std::string(), std::move(digest), trust.authoritiesFile, trust.required, trust.validNow,
                       *signatures, std::move(meaning), std::move(written), std::string(), std::string()});
  } else if (!refusal.empty()) {
    // A validation of them that follows says what this read found, without checking every signature again.
    if (std::string digest = Sha256Hex(bytes); !digest.empty())
      Keep(KeptListing{std::string(), std::move(digest), trust.authoritiesFile, trust.required, trust.validNow,
                       *signatures, std::string(), std::string(), std::move(refusal), std::move(refusalDetail)});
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
      Keep(KeptListing{std::string(), digest, trust.authoritiesFile, trust.required, trust.validNow, *signatures,
                       std::string(), std::string(), std::string(), std::string()});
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
