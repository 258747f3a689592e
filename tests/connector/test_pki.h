// The tests' own authority and keys, made with OpenSSL when the test program first needs them, in a
// folder of their own that is removed when the program ends.
#pragma once

#include <string>
#include <vector>

namespace connector_test {

struct TestPki {
  std::string folder;      // everything below is inside it
  std::string caFile;      // the authority's certificate (PEM)
  std::string serverCert;  // the gateway's certificate for 127.0.0.1 and its key (PEM)
  std::string serverKey;
  std::string otherCaFile;  // an authority the gateway's certificate is not from
  std::string keyFolder;    // the signers' key pairs:
  //   jan.p12    "Jan Kowalski", RSA, PKCS#12; key protected by kJanPassword, certificate readable
  //   anna.pem   "Anna Nowak", EC, certificate and key in PEM, no password
  //   piotr.p12  "Piotr Wiśniewski", EC, PKCS#12 with everything protected by kPiotrPassword
  std::string janThumbprint, annaThumbprint, piotrThumbprint;
  std::string strangerPem;  // "Obcy Podpisujący", EC, certificate and key in PEM, issued by the other
                            // authority; outside the key folder
  std::string caPem;        // the authority's certificate and key (PEM), for IssueSigner
};

// What a certificate of the tests' authorities is made for: a signer's certificate (key usage
// digitalSignature and nonRepudiation, no extended key usage) unless told otherwise.
struct CertificateUse {
  bool ca = false;
  const char* keyUsage = nullptr;  // as openssl's configuration writes it; null: the kind's usual one
  const char* extendedKeyUsage = nullptr;
  long validFromDays = -5 * 365;  // the validity, in days from now
  long validToDays = 365;
  const char* validFrom = nullptr;  // or from and to a day (YYYY-MM-DD, midnight UTC), when given
  const char* validTo = nullptr;
  // Or a validity field's text as it is written, unchecked (a date that is no date), when given.
  const char* rawValidFrom = nullptr;
  const char* rawValidTo = nullptr;
  bool unknownCriticalExtension = false;  // an extension nobody knows, marked critical
  int pathLength = -1;                    // of an authority: how many authorities may follow it (-1: any)
};
struct SignerKey {
  unsigned rsaBits = 0;  // an RSA key of that many bits; 0: an EC key on the curve
  const char* curve = "P-256";
};

// A PEM file with the certificate and key of a signer issued by the tests' authority, made with the key
// and for the use given; outside the key folder.
std::string IssueSigner(const std::string& commonName, const SignerKey& key, const CertificateUse& use);

// A signer issued by an authority that the tests' authority issued, each made for its use: the signer's
// certificate and key (PEM), and the middle authority's certificate (PEM), which a file of trusted
// authorities may give beside the tests' authority.
struct IssuedChain {
  std::string signerPem;
  std::string authorityCert;
};
IssuedChain IssueUnderAuthority(const std::string& authorityName, const CertificateUse& authorityUse,
                                const std::string& signerName, const CertificateUse& signerUse = {},
                                const SignerKey& signerKey = {});
// The same under a line of authorities, each issued by the one before it (the first by the tests'
// authority); authorityCert gives them all.
struct IssuingAuthority {
  std::string name;
  CertificateUse use;
};
IssuedChain IssueUnderAuthorities(const std::vector<IssuingAuthority>& authorities, const std::string& signerName,
                                  const CertificateUse& signerUse = {}, const SignerKey& signerKey = {});
// The signer's key file as a qualified signer gets it: PKCS#12 (no password) of its certificate, its key and
// the authorities of authorityCert, written to path.
void WriteChainPkcs12(const IssuedChain& chain, const std::string& path);

inline constexpr char kJanPassword[] = "tajne-hasło";
inline constexpr char kPiotrPassword[] = "inne";

// Made once per program.
const TestPki& Pki();

}  // namespace connector_test
