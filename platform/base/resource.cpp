/*
 * Keeps one process-wide map from image handle to resource table, with a mutex around each access.
 * Images register and unregister their tables, and look-ups scan the table of one handle in order.
 * Handles are image bases as dladdr reports them, which lets a path or an address be turned into
 * the same key.
 */
#include "platform/base/resource.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <mutex>
#include <string>

namespace {
struct Table {
  const ResourceEntry* entries;
  size_t count;
};
// Built on first call, so an image may register from its static initialisers whatever their order.
std::mutex& Guard() {
  static std::mutex m;
  return m;
}
std::map<HMODULE, Table>& Tables() {
  static std::map<HMODULE, Table> t;
  return t;
}
}  // namespace

void RegisterModuleResources(HMODULE module, const ResourceEntry* entries, size_t count) {
  std::lock_guard<std::mutex> lock(Guard());
  // Keeps the pointer, not a copy: entries must outlive the registration. Registering a handle
  // again replaces its table.
  Tables()[module] = Table{entries, count};
}

void UnregisterModuleResources(HMODULE module) {
  std::lock_guard<std::mutex> lock(Guard());
  Tables().erase(module);
}

bool FindModuleResource(HMODULE module, const wchar_t* type, unsigned id, const unsigned char** data, size_t* size) {
  if (!type || !data || !size) return false;
  std::lock_guard<std::mutex> lock(Guard());
  auto it = Tables().find(module);
  if (it == Tables().end()) return false;
  for (size_t i = 0; i < it->second.count; ++i) {
    const ResourceEntry& e = it->second.entries[i];
    if (e.id == id && std::wcscmp(e.type, type) == 0) {
      *data = e.data;
      *size = e.size;
      return true;
    }
  }
  return false;
}

HMODULE FindModuleWithResources(const char* path) {
  if (!path) return nullptr;
  char* wanted = realpath(path, nullptr);
  if (!wanted) return nullptr;
  HMODULE found = nullptr;
  {
    std::lock_guard<std::mutex> lock(Guard());
    for (const auto& entry : Tables()) {
      char* file = realpath(ModuleFileName(entry.first), nullptr);
      // An image whose path does not resolve gives null here and is passed over.
      if (file && std::strcmp(file, wanted) == 0) found = entry.first;
      std::free(file);
      if (found) break;
    }
  }
  std::free(wanted);
  return found;
}

HMODULE ModuleHandleOf(const void* address) {
  Dl_info info{};
  if (!dladdr(address, &info)) return nullptr;
  return info.dli_fbase;
}

const char* ModuleFileName(HMODULE module) {
  // dladdr on the image base names the image that starts there.
  Dl_info info{};
  // An address inside an image but not at its base is no handle.
  if (!module || !dladdr(module, &info) || info.dli_fbase != module) return "";
  return info.dli_fname ? info.dli_fname : "";
}
