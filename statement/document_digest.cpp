/*
 * Hashes a list of byte pieces with libcrypto functions looked up at run time, so the program
 * needs no link-time dependency on OpenSSL. The first digest fills one process-wide function
 * table; each call then makes its own context, feeds it the pieces in order and frees it on every
 * return path.
 */
#include "statement/document_digest.h"

#include <dlfcn.h>

#include <memory>
#include <mutex>

#include "platform/base/text_util.h"

namespace {

// libcrypto's digest calls, its objects taken as opaque.
struct Crypto {
  void* (*newContext)() = nullptr;
  void (*freeContext)(void*) = nullptr;
  const void* (*sha256)() = nullptr;
  int (*init)(void*, const void*, void*) = nullptr;
  int (*update)(void*, const void*, size_t) = nullptr;
  int (*final)(void*, unsigned char*, unsigned int*) = nullptr;
};

template <class F>
void Bind(void* library, const char* name, F& f) {
  f = reinterpret_cast<F>(dlsym(library, name));
}

const Crypto* LoadedCrypto() {
  static Crypto crypto;
  static bool complete = false;
  static std::once_flag once;
  std::call_once(once, [] {
    // Kept for the life of the process, as the connector keeps the same library.
    void* library = dlopen(ESF_CRYPTO_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) return;
    Bind(library, "EVP_MD_CTX_new", crypto.newContext);
    Bind(library, "EVP_MD_CTX_free", crypto.freeContext);
    Bind(library, "EVP_sha256", crypto.sha256);
    Bind(library, "EVP_DigestInit_ex", crypto.init);
    Bind(library, "EVP_DigestUpdate", crypto.update);
    Bind(library, "EVP_DigestFinal_ex", crypto.final);
    // One missing symbol makes every digest of this process fail, since call_once does not run the
    // lookup again.
    complete = crypto.newContext && crypto.freeContext && crypto.sha256 && crypto.init && crypto.update && crypto.final;
  });
  return complete ? &crypto : nullptr;
}

}  // namespace

bool DocumentDigest(std::initializer_list<std::string_view> pieces, std::string& hex) {
  hex.clear();
  const Crypto* c = LoadedCrypto();
  if (!c) return false;
  const std::unique_ptr<void, void (*)(void*)> context(c->newContext(), c->freeContext);
  if (!context || c->init(context.get(), c->sha256(), nullptr) != 1) return false;
  // Nothing marks the joints between pieces: {"ab", "c"} and {"a", "bc"} give the same digest.
  for (std::string_view piece : pieces)
    if (c->update(context.get(), piece.data(), piece.size()) != 1) return false;
  unsigned char md[32];
  unsigned int size = 0;
  // hex is filled only after this check, so a failure at any step leaves it empty.
  if (c->final(context.get(), md, &size) != 1 || size != sizeof md) return false;
  hex = HexOf(md, size);
  return true;
}
