// Loads libhostcrypto.so on the first call of host_crypto.h and forwards to it.
#include <dlfcn.h>

#include <mutex>

#include "host/crypto/host_crypto.h"
#include "platform/base/library_beside.h"
#include "platform/base/text_util.h"

namespace esf::host::crypto {

namespace {

// dlsym checks no signatures, so these types must be kept equal to the extern "C" definitions in
// host_crypto.cpp.
typedef bool (*Sha256Fn)(std::istream*, std::string*);
typedef int (*PemCertificatesFn)(const char*, size_t, char*, size_t);

struct Library {
  Sha256Fn sha256 = nullptr;
  PemCertificatesFn pemCertificates = nullptr;
  std::string error;
};

// The first call loads the library, and call_once makes other threads wait for it. A failed load
// is kept too: later calls get the same error without a new try. The handle is never closed, since
// the pointers lead into the library.
const Library& Loaded() {
  static Library library;
  static std::once_flag once;
  std::call_once(once, [] {
    std::string why;
    void* handle = LoadLibraryBeside(reinterpret_cast<const void*>(&Loaded), "libhostcrypto.so", &why);
    if (!handle) {
      library.error = "the host's OpenSSL library cannot be loaded: " + why;
      return;
    }
    library.sha256 = reinterpret_cast<Sha256Fn>(dlsym(handle, "EsfCryptoSha256"));
    library.pemCertificates = reinterpret_cast<PemCertificatesFn>(dlsym(handle, "EsfCryptoPemCertificates"));
    // With one symbol missing the other still works, because each caller tests its own pointer and
    // not error.
    if (!library.sha256 || !library.pemCertificates) library.error = "the host's OpenSSL library is incomplete";
  });
  return library;
}

}  // namespace

bool ContentDigest(std::istream& in, std::string* digest, std::string* error) {
  const Library& l = Loaded();
  if (!l.sha256) {
    *error = l.error;
    return false;
  }
  std::string md;
  if (!l.sha256(&in, &md)) return false;
  *digest = HexOf(reinterpret_cast<const unsigned char*>(md.data()), md.size());
  return true;
}

int PemCertificateCount(const std::string& pem, std::string* error, std::string* broken) {
  const Library& l = Loaded();
  if (!l.pemCertificates) {
    *error = l.error;
    return -1;
  }
  char reason[256] = "";
  const int count = l.pemCertificates(pem.data(), pem.size(), reason, sizeof reason);
  // A failed load also returns -1 but fills error instead, so the string that was set tells the
  // two apart.
  if (count < 0) *broken = reason;
  return count;
}

}  // namespace esf::host::crypto
