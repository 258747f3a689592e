// Signing key pairs kept as files in one folder: PKCS#12 (*.p12, *.pfx) or PEM (*.pem, certificate and
// private key in one file). A pair is known by its certificate's SHA-1 thumbprint.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace esf::connector {

struct X509Free {
  void operator()(X509* p) const { X509_free(p); }
};
struct EvpKeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using EvpKeyPtr = std::unique_ptr<EVP_PKEY, EvpKeyFree>;

struct KeyPair {
  X509Ptr certificate;
  EvpKeyPtr key;
  // The authorities between the certificate and its root that the key file gives, from its issuer up (the
  // root itself left out): a signature carries them, so that a reader who trusts only the root can tell who
  // signed.
  std::vector<X509Ptr> chain;
};

// What the folder offers; a PKCS#12 file whose certificate is itself encrypted shows only its file name
// (thumbprint empty) until it is opened with its password.
struct KeyPairEntry {
  std::string file;        // the file name in the folder
  std::string thumbprint;  // upper-case hex
  std::string subject;     // the certificate's common name
  std::string issuer;      // the issuer's common name
  std::string validTo;     // "YYYY-MM-DD"
  std::string unreadable;  // why a key file of the folder cannot be read at all (OpenSslReason); "" if it can
};

// Asks for the password of a key file; false when none is given. The password never leaves memory and
// is wiped by the caller after use.
using PasswordPrompt = std::function<bool(const std::string& file, bool retry, std::string* password)>;

// The pairs in the folder, sorted by file name; false with a reason when the folder cannot be read.
[[nodiscard]] bool ListKeyPairs(const std::string& folder, std::vector<KeyPairEntry>* entries, std::string* error);
// Opens the pair of one file; the password is asked (up to three times) when the key needs one.
[[nodiscard]] bool OpenKeyPair(const std::string& folder, const std::string& file, const PasswordPrompt& prompt,
                               KeyPair* pair, std::string* error);
// Opens the pair with the thumbprint among the folder's files.
[[nodiscard]] bool FindKeyPair(const std::string& folder, const std::string& thumbprint, const PasswordPrompt& prompt,
                               KeyPair* pair, std::string* error);

// The key file a person chose in the certificate chooser, with its pair when the chooser had to open it
// (its certificate shows only with the password): kept for the operation that follows the choice in the same
// process, so that the file chosen is the one used, whatever other files of the folder hold the same
// certificate, and its password is asked once per operation. A new choice replaces it; taking it (or any
// other) leaves none kept.
struct ChosenKey {
  std::string file;
  KeyPair pair;  // key empty when the file is still to be opened
};
void KeepChosenKey(const std::string& folder, const std::string& thumbprint, const std::string& file,
                   KeyPair pair = KeyPair());
// Takes the kept choice when it is the one of that folder and thumbprint.
bool TakeChosenKey(const std::string& folder, const std::string& thumbprint, ChosenKey* chosen);

// Why the call just made failed, said for a person, from OpenSSL's error queue, which this empties: its first
// entry (the cause; what follows tells where it was noticed); "" when the queue holds none.
std::string OpenSslReason();
// The same in OpenSSL's own words, for an operator's console and logs.
std::string OpenSslLibraryText();
// After PEM reads that stopped: "" when the last stopped at the end of the text (no further block), else
// OpenSSL's reason why a block could not be read. Empties the queue.
std::string PemReadFailure();
// Loads OpenSSL's legacy provider beside its default one, once per process, for the ciphers of older key
// files (RC2-40 and 3DES in PKCS#12); false when the provider is not installed (such files then fail
// with OpenSSL's reason).
[[nodiscard]] bool LoadLegacyCiphers();

// The certificate's SHA-1 thumbprint, upper-case hex.
std::string Thumbprint(X509* certificate);
// The common name of a name (the whole name in one line when it has none), UTF-8.
std::string CommonName(X509_NAME* name);
// A certificate's time as the day people write (YYYY-MM-DD); "" when it cannot be read.
std::string DateText(const ASN1_TIME* time);

}  // namespace esf::connector
