// The OpenSSL side of host_crypto.h, built into libhostcrypto.so; the host reaches it only through
// crypto_loader.cpp.
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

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

extern "C" __attribute__((visibility("default"))) int EsfCryptoPemCertificates(const char* pem, size_t size) {
  if (size > size_t(std::numeric_limits<int>::max())) return 0;
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem, int(size)), &BIO_free);
  int count = 0;
  while (bio) {
    std::unique_ptr<X509, decltype(&X509_free)> cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr),
                                                     &X509_free);
    if (!cert) break;
    ++count;
  }
  // The read that found no further certificate left its reason in OpenSSL's queue: the end of the file.
  ERR_clear_error();
  return count;
}
