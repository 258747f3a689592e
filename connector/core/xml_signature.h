// XAdES-BES enveloped signatures of e-statement files (xmlsec over OpenSSL): signing, reading the
// signatures of a file, verifying them, and checking that a signed file carries a given statement.
//
// Each signature made here covers the whole document except every ds:Signature in it (an XPath filter
// 2.0 subtraction), so that a later co-signature leaves the earlier ones valid, and its signed
// properties (signing time, signing certificate). A signature from elsewhere is taken when it stands and
// is made as the format says (signature_rules.h) and what it digested is the same.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "connector/core/key_pairs.h"
#include "platform/com/com.h"

namespace esf::connector {

// Outside documents are read with the XML layer's safe settings and this cap, the cap of the statement
// files the module imports (100 MiB).
constexpr long kMaxSignedXmlKB = 100 * 1024;

// A statement carries a few signatures, and each costs a check of the whole document: a file of more is
// refused before any of them is looked at.
constexpr size_t kMaxSignatures = 100;

// The longest Id (in characters) a signature is taken with, wherever it is checked: its readers show it and
// name it in their messages.
constexpr size_t kMaxSignatureIdLength = 256;

struct SignatureDetails {
  std::string id;          // the Id of the ds:Signature ("" when it has none)
  std::string signerName;  // common name of the certificate in its KeyInfo
  DATE signingTime = 0;    // the signed SigningTime in local time; 0 when the signature has none
  bool trusted = false;    // the signer's certificate chains to a trusted authority, and no rule is broken
  // Why the signer's certificate is not vouched for (expired, not yet valid, its issuer not among the
  // trusted authorities, its chain broken), every fault found, as the rest of the sentence "Podpis X ...";
  // "" when it is, or when no signer was found.
  std::string distrust;
  // The rules the signature breaks, as the rest of the sentence "Podpis X ..." ("" when none): its place,
  // its algorithms (the first of these: without them its signer is not known), then every one of its value,
  // its certificate, its signing time, what it digested, a copy of it in the file.
  std::string problem;
  // false when nothing in the signature can check it (it carries no certificate): it is then neither valid
  // nor invalid, and is refused as one that cannot be checked.
  bool checked = true;
  // Of a XAdES counter-signature: the signature whose value it counter-signs, as SignatureLabel names it
  // ("" for a signature of the statement).
  std::string counterSigns;
  // Of a signature that holds whose certificate was valid at the signing time it states and has ended since:
  // the rest of the sentence "Podpis X ..." that says so, and the certificate's end (YYYY-MM-DD); "" otherwise.
  std::string lapse, validTo;
};

// Whose signatures are trusted, and whether a signer outside them is refused.
struct SignerTrust {
  std::string authoritiesFile;  // the trusted authorities' certificates (PEM); "" trusts nobody
  bool required = false;
  // A signer's certificate must be valid when the signature is checked, as where a filing arrives; otherwise
  // it is judged at the signing time the signature states.
  bool validNow = false;
};

// Whether the file gives authorities that verification can use; false with the reason.
[[nodiscard]] bool CheckSignerAuthorities(const std::string& file, std::string* error);
// How a signature is named in messages: its Id (or its number, from 1) and its signer.
std::string SignatureLabel(const SignatureDetails& details, size_t index);

// Why the readers of a signature by the pair, trusting the authorities of trust (as the gateway trusts its own),
// would not trust its signer, as the rest of the sentence "Podpis X ..." ("" when they would); "" too when trust
// names no authorities, or when the pair is unfit to sign at all, which the signing refuses with its reason.
// signingTime is local time.
std::string SignerDistrust(const KeyPair& pair, const SignerTrust& trust, DATE signingTime);

// Adds one signature by the pair to the XML file at path, in place; signingTime is local time.
[[nodiscard]] bool SignXmlFile(const std::string& path, const KeyPair& pair, DATE signingTime, std::string* error);
// SignXmlFile of a document held in memory: read is called once the document is parsed, before it is signed
// (bytes are not read after it, and may go; a signing that fails then has no bytes left), and write is given the signed
// document's bytes a run at a time, in order, as they are written from its tree; false from write fails the signing,
// which may then have handed on part of them. With trust, the signature of a document
// that held none is listed from the tree just signed, for the ReadSignaturesOf of the written bytes that follows,
// without xmlsec checking it all again.
[[nodiscard]] bool SignXmlBytes(std::string_view bytes, const std::function<void()>& read,
                                const std::function<bool(std::string_view)>& write, const KeyPair& pair,
                                DATE signingTime, std::string* error, const SignerTrust* trust = nullptr);
// The signatures of a file, in document order, each with the verdict of the whole check (whether it holds
// and whether its signer is trusted), without stopping at the first that fails; a copy of a signature
// (the same signed information under another Id) is listed once. A file of more signatures than a
// statement may carry is refused.
[[nodiscard]] bool ReadSignatures(const std::string& path, const SignerTrust& trust,
                                  std::vector<SignatureDetails>* signatures, std::string* error);
[[nodiscard]] bool ReadSignaturesOf(std::string_view bytes, const SignerTrust& trust,
                                    std::vector<SignatureDetails>* signatures, std::string* error);
// Verifies every signature of a document held in memory (at least one is required; a copy of one is
// refused); signatures gets what was read of them, and statement (when given) the document less its
// signatures.
[[nodiscard]] bool VerifySignedXml(const std::string& xml, const SignerTrust& trust,
                                   std::vector<SignatureDetails>* signatures, std::string* error,
                                   std::string* statement = nullptr);
// VerifySignedXml, then: the signed file without its signatures says what the unsigned one says
// (namespaces, names, attributes and text; prefixes, layout between elements and schema locations aside).
[[nodiscard]] bool ValidateSignedFile(const std::string& signedPath, const std::string& unsignedPath,
                                      const SignerTrust& trust, std::vector<SignatureDetails>* signatures,
                                      std::string* error);
// The same with both held in memory. When it holds, the listing of the signed bytes (every signature as
// checked) is kept for the ReadSignaturesOf of them that follows.
[[nodiscard]] bool ValidateSignedBytes(std::string_view signedBytes, std::string_view unsignedBytes,
                                       const SignerTrust& trust, std::vector<SignatureDetails>* signatures,
                                       std::string* error);

// After one of the above failed in this thread: the xmlsec call that failed with xmlsec's own reason,
// for the error information and the log beside the message; "" when the failure was not xmlsec's.
std::string TakeXmlSecFailure();

}  // namespace esf::connector
