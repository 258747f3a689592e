/*
 * Looks for the tracing library among the objects already mapped into the process, else loads it
 * from the configured absolute path, then passes the module handle to its exported hook; the
 * result tells where the attempt ended.
 */
#include "framework/module/tracer.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

namespace {

int FindLoaded(dl_phdr_info* info, size_t, void* data) {
  const char* name = info->dlpi_name;
  if (!name || !*name) return 0;
  const char* base = std::strrchr(name, '/');
  base = base ? base + 1 : name;
  // Sixteen characters cover the whole prefix, so a versioned name such as libusertracer.so.1
  // matches too.
  if (std::strncmp(base, "libusertracer.so", 16) == 0) {
    *static_cast<std::string*>(data) = name;
    return 1;
  }
  return 0;
}

}  // namespace

TracerHook HookTracingLibrary(HMODULE module, const char* configuredPath) {
  std::string loaded;
  dl_iterate_phdr(FindLoaded, &loaded);
  void* lib = nullptr;
  if (!loaded.empty()) {
    // RTLD_NOLOAD takes a reference to the copy already mapped and never maps a new one.
    lib = dlopen(loaded.c_str(), RTLD_NOW | RTLD_NOLOAD);
  } else if (configuredPath && *configuredPath) {
    if (configuredPath[0] != '/') return TracerHook::Refused;
    struct stat st {};
    if (stat(configuredPath, &st) != 0 || !S_ISREG(st.st_mode)) return TracerHook::Absent;
    lib = dlopen(configuredPath, RTLD_NOW | RTLD_LOCAL);
  }
  if (!lib) return TracerHook::Absent;
  typedef void (*HookModuleFn)(HMODULE);
  auto hook = reinterpret_cast<HookModuleFn>(dlsym(lib, "HookModule"));
  if (!hook) {
    dlclose(lib);
    return TracerHook::NoExport;
  }
  // The library stays loaded: it may keep the hook it just installed.
  hook(module);
  return TracerHook::Called;
}
