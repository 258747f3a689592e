/*
 * Opens a library by a path built beside the binary that holds this function, falling back to the
 * bare name, and so the loader's search, when that path is not known.
 */
#include "host/host_library.h"

#include <dlfcn.h>

namespace esf::host {

void* LoadHostLibrary(const std::string& name, std::string* error) {
  Dl_info self{};
  std::string path = name;
  if (dladdr(reinterpret_cast<void*>(&LoadHostLibrary), &self) && self.dli_fname) {
    const std::string here(self.dli_fname);
    const size_t slash = here.rfind('/');
    if (slash != std::string::npos) path = here.substr(0, slash + 1) + name;
  }
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    *error = why ? why : path;
  }
  return handle;
}

}  // namespace esf::host
