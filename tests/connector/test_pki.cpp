/*
 * Builds a temporary folder of certificates and keys for the tests and issues more signers on
 * request. The first call of Pki() runs Make, which creates the authorities, the server's pair and
 * three signers, and hands the folder to a googletest environment that deletes it at the end.
 * Later requests read the authority back from its PEM file, take a fresh serial, and write their
 * results into the same folder under names that carry that serial.
 */
#include "tests/connector/test_pki.h"

#include <gtest/gtest.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "connector/core/key_pairs.h"
#include "tests/connector/test_certificate.h"

namespace connector_test {
namespace {

using esf::connector::EvpKeyPtr;
using esf::connector::X509Ptr;

EvpKeyPtr EcKey(const char* curve = "P-256") { return EvpKeyPtr(EVP_EC_gen(curve)); }
EvpKeyPtr RsaKey(unsigned bits = 2048) { return EvpKeyPtr(EVP_RSA_gen(bits)); }

// The single value sets ca, the first member; the other members keep their defaults.
const CertificateUse kAuthority{true};
const CertificateUse kSigner{};

// unique_ptr skips its deleter for a null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
std::unique_ptr<FILE, FileCloser> Open(const std::string& path) {
  std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
  if (!f) throw std::runtime_error("cannot write " + path);
  return f;
}

// The temporary from Open lives until the end of the statement, so the file is flushed and closed
// once the certificate is written.
void WriteCert(const std::string& path, X509* cert) { PEM_write_X509(Open(path).get(), cert); }

// The null cipher leaves the key unencrypted, so no password is needed to read it.
void WriteKey(const std::string& path, EVP_PKEY* key) {
  PEM_write_PrivateKey(Open(path).get(), key, nullptr, nullptr, 0, nullptr, nullptr);
}

// The key is encrypted in either case. With certReadable, -1 as the certificate's algorithm leaves
// the certificate in clear, so it can be listed without the password.
void WritePkcs12(const std::string& path, const char* password, EVP_PKEY* key, X509* cert, bool certReadable) {
  PKCS12* p12 = PKCS12_create(password, "signer", key, cert, nullptr, NID_aes_256_cbc,
                              certReadable ? -1 : NID_aes_256_cbc, 0, 0, 0);
  if (!p12) throw std::runtime_error("pkcs12");
  i2d_PKCS12_fp(Open(path).get(), p12);
  PKCS12_free(p12);
}

class PkiEnvironment : public ::testing::Environment {
 public:
  // An empty folder means that no test called for the PKI, so there is nothing to remove.
  void TearDown() override {
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }
  std::string folder;
};
// Registered during static initialisation, since googletest wants environments added before the
// tests run. It takes ownership of the object, so this pointer must not be deleted.
PkiEnvironment* environment = static_cast<PkiEnvironment*>(::testing::AddGlobalTestEnvironment(new PkiEnvironment));

TestPki Make() {
  TestPki pki;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/esf_pki_XXXXXX";
  // mkdtemp replaces the X's in place, so pattern then holds the real name of the new folder.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
  pki.folder = pattern;
  // Recorded before anything is written, so that the folder is still removed if a later step
  // throws.
  environment->folder = pki.folder;
  pki.keyFolder = pki.folder + "/keys";
  std::filesystem::create_directory(pki.keyFolder);

  EvpKeyPtr caKey = EcKey();
  X509Ptr ca = Certificate("Testowe CA", caKey.get(), nullptr, caKey.get(), 1, kAuthority);
  pki.caFile = pki.folder + "/ca.pem";
  WriteCert(pki.caFile, ca.get());
  pki.caPem = pki.folder + "/ca-key.pem";
  {
    // Certificate first, then key: TestAuthority reads them in that order from one stream, and a
    // PEM read skips blocks of other kinds on its way to the one it wants.
    auto f = Open(pki.caPem);
    PEM_write_X509(f.get(), ca.get());
    PEM_write_PrivateKey(f.get(), caKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
  }
  EvpKeyPtr otherKey = EcKey();
  X509Ptr other = Certificate("Inne CA", otherKey.get(), nullptr, otherKey.get(), 1, kAuthority);
  pki.otherCaFile = pki.folder + "/other-ca.pem";
  WriteCert(pki.otherCaFile, other.get());
  EvpKeyPtr strangerKey = EcKey();
  // Serial 2 is used again for the server below; serials need to be unique only within one issuer.
  X509Ptr stranger = Certificate("Obcy Podpisujący", strangerKey.get(), other.get(), otherKey.get(), 2, kSigner);
  pki.strangerPem = pki.folder + "/stranger.pem";
  {
    auto f = Open(pki.strangerPem);
    PEM_write_X509(f.get(), stranger.get());
    PEM_write_PrivateKey(f.get(), strangerKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
  }

  EvpKeyPtr serverKey = EcKey();
  CertificateUse tls;
  tls.keyUsage = "critical,digitalSignature";
  tls.extendedKeyUsage = "serverAuth";
  // The address is also given as an alternative name, because TLS clients match an IP address
  // against that entry.
  X509Ptr server = Certificate("127.0.0.1", serverKey.get(), ca.get(), caKey.get(), 2, tls, "IP:127.0.0.1");
  pki.serverCert = pki.folder + "/server.pem";
  pki.serverKey = pki.folder + "/server.key";
  WriteCert(pki.serverCert, server.get());
  WriteKey(pki.serverKey, serverKey.get());

  EvpKeyPtr janKey = RsaKey();
  X509Ptr jan = Certificate("Jan Kowalski", janKey.get(), ca.get(), caKey.get(), 3, kSigner);
  WritePkcs12(pki.keyFolder + "/jan.p12", kJanPassword, janKey.get(), jan.get(), true);
  pki.janThumbprint = esf::connector::Thumbprint(jan.get());

  EvpKeyPtr annaKey = EcKey();
  X509Ptr anna = Certificate("Anna Nowak", annaKey.get(), ca.get(), caKey.get(), 4, kSigner);
  {
    auto f = Open(pki.keyFolder + "/anna.pem");
    PEM_write_X509(f.get(), anna.get());
    PEM_write_PrivateKey(f.get(), annaKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
  }
  pki.annaThumbprint = esf::connector::Thumbprint(anna.get());

  EvpKeyPtr piotrKey = EcKey();
  X509Ptr piotr = Certificate("Piotr Wiśniewski", piotrKey.get(), ca.get(), caKey.get(), 5, kSigner);
  // Unlike jan.p12, even the certificate is encrypted here, so the signer's name stays hidden
  // until the password is given.
  WritePkcs12(pki.keyFolder + "/piotr.p12", kPiotrPassword, piotrKey.get(), piotr.get(), false);
  pki.piotrThumbprint = esf::connector::Thumbprint(piotr.get());
  return pki;
}

}  // namespace

const TestPki& Pki() {
  // A function's static is initialised once, and concurrent first callers wait for Make to finish.
  static const TestPki pki = Make();
  return pki;
}

namespace {

struct Authority {
  X509Ptr cert;
  EvpKeyPtr key;
};

Authority TestAuthority() {
  const TestPki& pki = Pki();
  FILE* f = std::fopen(pki.caPem.c_str(), "r");
  if (!f) throw std::runtime_error("cannot read " + pki.caPem);
  // Braces evaluate their items from left to right, which guarantees that the certificate is read
  // before the key.
  Authority ca{X509Ptr(PEM_read_X509(f, nullptr, nullptr, nullptr)),
               EvpKeyPtr(PEM_read_PrivateKey(f, nullptr, nullptr, nullptr))};
  std::fclose(f);
  return ca;
}

// The first serial handed out is 101, clear of the low numbers Make gives to certificates of the
// same authority.
long NextSerial() {
  static long serial = 100;
  return ++serial;
}

// The signer's certificate and key in a PEM file of their own, outside the key folder.
std::string SignerFile(X509* cert, EVP_PKEY* key, long serial) {
  const std::string path = Pki().folder + "/signer-" + std::to_string(serial) + ".pem";
  auto out = Open(path);
  PEM_write_X509(out.get(), cert);
  PEM_write_PrivateKey(out.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
  return path;
}

}  // namespace

std::string IssueSigner(const std::string& commonName, const SignerKey& key, const CertificateUse& use) {
  const Authority ca = TestAuthority();
  EvpKeyPtr signerKey = key.rsaBits ? RsaKey(key.rsaBits) : EcKey(key.curve);
  const long serial = NextSerial();
  X509Ptr cert = Certificate(commonName, signerKey.get(), ca.cert.get(), ca.key.get(), serial, use);
  return SignerFile(cert.get(), signerKey.get(), serial);
}

IssuedChain IssueUnderAuthority(const std::string& authorityName, const CertificateUse& authorityUse,
                                const std::string& signerName, const CertificateUse& signerUse,
                                const SignerKey& signerKey) {
  return IssueUnderAuthorities({{authorityName, authorityUse}}, signerName, signerUse, signerKey);
}

IssuedChain IssueUnderAuthorities(const std::vector<IssuingAuthority>& authorities, const std::string& signerName,
                                  const CertificateUse& signerUse, const SignerKey& signerKeyKind) {
  // Each entry issues the next: line[0] is the tests' authority and back() is the current issuer.
  // With an empty list the signer comes straight from the tests' authority.
  std::vector<Authority> line;
  line.push_back(TestAuthority());
  for (const IssuingAuthority& a : authorities) {
    EvpKeyPtr key = EcKey();
    X509Ptr cert = Certificate(a.name, key.get(), line.back().cert.get(), line.back().key.get(), NextSerial(), a.use);
    line.push_back(Authority{std::move(cert), std::move(key)});
  }
  EvpKeyPtr signerKey = signerKeyKind.rsaBits ? RsaKey(signerKeyKind.rsaBits) : EcKey(signerKeyKind.curve);
  const long serial = NextSerial();
  X509Ptr signer =
      Certificate(signerName, signerKey.get(), line.back().cert.get(), line.back().key.get(), serial, signerUse);
  IssuedChain chain;
  chain.signerPem = SignerFile(signer.get(), signerKey.get(), serial);
  // Both files carry the signer's serial. If one authority takes 101, the signer gets 102, giving
  // signer-102.pem and authority-102.pem.
  chain.authorityCert = Pki().folder + "/authority-" + std::to_string(serial) + ".pem";
  auto out = Open(chain.authorityCert);
  // Starts at 1 to leave out the tests' authority, which has its own file. Two authorities make a
  // line of three, and line[1] and line[2] are written, topmost first.
  for (size_t i = 1; i < line.size(); ++i) PEM_write_X509(out.get(), line[i].cert.get());
  return chain;
}

void WriteChainPkcs12(const IssuedChain& chain, const std::string& path) {
  FILE* f = std::fopen(chain.signerPem.c_str(), "r");
  if (!f) throw std::runtime_error("cannot read " + chain.signerPem);
  X509Ptr cert(PEM_read_X509(f, nullptr, nullptr, nullptr));
  EvpKeyPtr key(PEM_read_PrivateKey(f, nullptr, nullptr, nullptr));
  std::fclose(f);
  // The stack owns the certificates pushed onto it. Reading goes on until PEM_read_X509 returns
  // null at the end of the file, and an empty file simply adds none.
  STACK_OF(X509)* authorities = sk_X509_new_null();
  f = std::fopen(chain.authorityCert.c_str(), "r");
  if (!f || !authorities) throw std::runtime_error("cannot read " + chain.authorityCert);
  while (X509* authority = PEM_read_X509(f, nullptr, nullptr, nullptr)) sk_X509_push(authorities, authority);
  std::fclose(f);
  PKCS12* p12 = PKCS12_create("", "signer", key.get(), cert.get(), authorities, NID_aes_256_cbc, -1, 0, 0, 0);
  // Frees the certificates along with the stack; the PKCS#12 holds its own encoded copies. Done
  // before the check so that a failure does not leak them.
  sk_X509_pop_free(authorities, X509_free);
  if (!p12) throw std::runtime_error("pkcs12");
  i2d_PKCS12_fp(Open(path).get(), p12);
  PKCS12_free(p12);
}

}  // namespace connector_test
