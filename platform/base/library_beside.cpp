/*
 * Asks dladdr which image holds the address and opens the library from that image's folder.
 */
#include "platform/base/library_beside.h"

#include <dlfcn.h>

void* LoadLibraryBeside(const void* address, const std::string& name, std::string* error) {
  Dl_info image{};
  std::string path = name;
  if (dladdr(address, &image) && image.dli_fname) {
    const std::string file(image.dli_fname);
    const size_t slash = file.rfind('/');
    // When no folder is found the bare name stays, and dlopen searches its usual places.
    if (slash != std::string::npos) path = file.substr(0, slash + 1) + name;
  }
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    *error = why ? why : path;
  }
  return handle;
}
