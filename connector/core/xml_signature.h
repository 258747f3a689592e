// XAdES-BES enveloped signatures of e-statement files (xmlsec over OpenSSL): signing, reading the
// signatures of a file, verifying them, and checking that a signed file carries a given statement.
//
// Each signature covers the whole document except every ds:Signature in it (an XPath filter 2.0
// subtraction), so that a later co-signature leaves the earlier ones valid, and its signed properties
// (signing time, signing certificate).
#pragma once

#include <string>
#include <vector>

#include "connector/core/key_pairs.h"
#include "platform/com/com.h"

namespace esf::connector {

// Outside documents are read with the XML layer's safe settings and this cap.
constexpr long kMaxSignedXmlKB = 256 * 1024;

struct SignatureDetails {
  std::string id;          // the Id of the ds:Signature ("" when it has none)
  std::string signerName;  // common name of the certificate in its KeyInfo
  DATE signingTime = 0;    // the signed SigningTime in local time; 0 when the signature has none
};

// Adds one signature by the pair to the XML file at path, in place; signingTime is local time.
bool SignXmlFile(const std::string& path, const KeyPair& pair, DATE signingTime, std::string* error);
// The signatures of a file, in document order, without verifying them.
bool ReadSignatures(const std::string& path, std::vector<SignatureDetails>* signatures, std::string* error);
// Verifies every signature of a document held in memory (at least one is required); signatures gets
// what was read of them.
bool VerifySignedXml(const std::string& xml, std::vector<SignatureDetails>* signatures, std::string* error);
// VerifySignedXml, then: the signed file without its signatures is, canonically, the unsigned one.
bool ValidateSignedFile(const std::string& signedPath, const std::string& unsignedPath, std::string* error);

}  // namespace esf::connector
