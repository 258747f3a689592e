// The OpenSSL side of host_crypto.h, built into libhostcrypto.so; the host reaches it only through
// crypto_loader.cpp.
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <istream>
#include <limits>
#include <memory>
#include <string>

// The raw digest into digest; false when in cannot be read whole.
extern "C" __attribute__((visibility("default"))) bool EsfCryptoSha256(std::istream* in, std::string* digest) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return false;
  char buffer[1 << 16];
  while (in->read(buffer, sizeof buffer) || in->gcount() > 0)
    if (EVP_DigestUpdate(context.get(), buffer, size_t(in->gcount())) != 1) return false;
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (in->bad() || EVP_DigestFinal_ex(context.get(), md, &n) != 1) return false;
  digest->assign(reinterpret_cast<const char*>(md), n);
  return true;
}

// The number of certificates at the start of pem; -1 when a certificate there cannot be read, with OpenSSL's
// reason in reason (a string of reasonSize bytes at most, its end included).
extern "C" __attribute__((visibility("default"))) int EsfCryptoPemCertificates(const char* pem, size_t size,
                                                                               char* reason, size_t reasonSize) {
  if (size > size_t(std::numeric_limits<int>::max())) return 0;
  // Errors left by earlier work would be read as this file's.
  ERR_clear_error();
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem, int(size)), &BIO_free);
  int count = 0;
  while (bio) {
    std::unique_ptr<X509, decltype(&X509_free)> cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr),
                                                     &X509_free);
    if (!cert) break;
    ++count;
  }
  // The read that found no further certificate says why: the end of the file (no start line), or a
  // certificate that is broken, which would leave out an authority the person meant to trust.
  const unsigned long last = ERR_peek_last_error();
  if (last && !(ERR_GET_LIB(last) == ERR_LIB_PEM && ERR_GET_REASON(last) == PEM_R_NO_START_LINE)) {
    // The first entry is the cause; those after it say where it was noticed.
    const unsigned long first = ERR_peek_error();
    const char* why = ERR_reason_error_string(first);
    if (why)
      std::snprintf(reason, reasonSize, "%s", why);
    else
      ERR_error_string_n(first, reason, reasonSize);
    count = -1;
  }
  ERR_clear_error();
  return count;
}
