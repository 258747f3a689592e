/*
 * Turns a class id into an object by asking three sources in turn: class objects registered by
 * cookie, providers built into the process, then a server library named in the registry and loaded
 * with dlopen. CoCreateInstance gets a class factory through CoGetClassObject and gives it back
 * once the object is made. A ProgID is looked up the same way, providers first and registry
 * second. Class objects, modules and providers share one state behind a recursive mutex, while the
 * interface table has its own plain mutex. Neither the state nor the table is ever deleted.
 */
#include "platform/com/runtime.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <atomic>
#include <cwchar>
#include <map>
#include <mutex>
#include <vector>

#include "platform/atl/atlcom.h"
#include "platform/com/comdef.h"
#include "platform/com/registry.h"

namespace {

struct Provider {
  ComClassKnown knows;
  ComClassProvider create;
  ComProgIdProvider progIds;
};

struct Runtime {
  // Recursive because dlopen and DllCanUnloadNow run a server's code under this lock, and that
  // code may call back into these functions on the same thread.
  std::recursive_mutex mutex;
  // By cookie: the class id and a reference the map owns, added on registration and released on
  // revocation.
  std::map<DWORD, std::pair<CLSID, IUnknown*>> classObjects;
  DWORD nextCookie = 1;
  std::map<std::string, void*> modules;  // path -> dlopen handle
  std::vector<Provider> providers;
};
Runtime& R() {
  static Runtime* r = new Runtime;  // outlives every static destructor that may still release objects
  return *r;
}

// A GUID in braces takes 38 characters and a terminator, so 40 is enough.
std::wstring ClsidText(REFCLSID clsid) {
  wchar_t buf[40];
  StringFromGUID2(clsid, buf, 40);
  return buf;
}

// ---- Global Interface Table ----------------------------------------------------------------------
class GlobalInterfaceTable final : public CComHandout<IGlobalInterfaceTable> {
 public:
  // One table for the life of the process.
  void OnFinalRelease() override {}

  [[nodiscard]] HRESULT RegisterInterfaceInGlobal(IUnknown* object, REFIID riid, DWORD* cookie) override {
    if (!object || !cookie) return E_INVALIDARG;
    IUnknown* held = nullptr;
    // The reference QueryInterface returns becomes the table's own, so no AddRef follows. The call
    // comes before the lock because mutex_ is not recursive, and an object that used the table
    // from here would deadlock.
    HRESULT hr = object->QueryInterface(riid, reinterpret_cast<void**>(&held));
    if (FAILED(hr)) return hr;
    std::lock_guard<std::mutex> lock(mutex_);
    *cookie = next_++;
    entries_[*cookie] = Entry{held, riid};
    return S_OK;
  }
  [[nodiscard]] HRESULT RevokeInterfaceFromGlobal(DWORD cookie) override {
    IUnknown* held = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = entries_.find(cookie);
      if (it == entries_.end()) return E_INVALIDARG;
      held = it->second.object;
      entries_.erase(it);
    }
    // Released after the lock is dropped: this may be the last reference, and a destructor that
    // revokes another cookie would block on mutex_.
    held->Release();
    return S_OK;
  }
  [[nodiscard]] HRESULT GetInterfaceFromGlobal(DWORD cookie, REFIID riid, void** ppv) override {
    if (!ppv) return E_INVALIDARG;
    *ppv = nullptr;
    IUnknown* held = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = entries_.find(cookie);
      if (it == entries_.end()) return E_INVALIDARG;
      held = it->second.object;
      // Taken under the lock, so a revocation on another thread cannot drop the last reference
      // before the QueryInterface below.
      held->AddRef();
    }
    HRESULT hr = held->QueryInterface(riid, ppv);
    held->Release();
    return hr;
  }

 private:
  struct Entry {
    IUnknown* object;
    IID iid;
  };
  std::mutex mutex_;
  std::map<DWORD, Entry> entries_;
  DWORD next_ = 0x100;
};

GlobalInterfaceTable& Git() {
  static GlobalInterfaceTable* git = new GlobalInterfaceTable;
  return *git;
}

// A class object over a platform class.
class BuiltinFactory final : public CComHandout<IClassFactory> {
 public:
  BuiltinFactory(ComClassProvider create, const CLSID& clsid) : create_(create), clsid_(clsid) {}
  [[nodiscard]] HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // The outer object is passed on unchecked; whether aggregation is allowed is up to the
    // provider, as CreateGit shows by refusing it.
    return create_(clsid_, outer, riid, ppv);
  }
  [[nodiscard]] HRESULT LockServer(BOOL) override { return S_OK; }

 private:
  ComClassProvider create_;
  CLSID clsid_;
};

bool IsGit(REFCLSID clsid) { return clsid == CLSID_StdGlobalInterfaceTable; }
// Hands out the one table each time, so a cookie registered through one pointer is valid through
// another.
[[nodiscard]] HRESULT CreateGit(REFCLSID, IUnknown* outer, REFIID riid, void** ppv) {
  if (outer) return CLASS_E_NOAGGREGATION;
  return Git().QueryInterface(riid, ppv);
}

// Returns a copy, so the callbacks run without the lock and a provider registered meanwhile cannot
// invalidate the caller's loop. The interface table comes first and therefore wins over registered
// providers.
std::vector<Provider> Providers() {
  std::vector<Provider> all{{IsGit, CreateGit, nullptr}};
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  all.insert(all.end(), R().providers.begin(), R().providers.end());
  return all;
}

// With sub L"ProgID" the path is CLSID\{...}\ProgID; a null sub opens the class's own key. On
// success the caller must close the key.
LONG OpenClassKey(REFCLSID clsid, const wchar_t* sub, HKEY* key) {
  std::wstring path = L"CLSID\\" + ClsidText(clsid);
  if (sub) path += std::wstring(L"\\") + sub;
  return RegOpenKeyW(HKEY_CLASSES_ROOT, path.c_str(), key);
}

// Keeps an unreadable registry apart from an absent class; all other codes count as not
// registered.
[[nodiscard]] HRESULT RegistryFailure(LONG rc) {
  return rc == ERROR_REGISTRY_CORRUPT ? REGDB_E_READREGDB : REGDB_E_CLASSNOTREG;
}

[[nodiscard]] HRESULT LoadFailure(HRESULT hr, const std::string& message) {
  ComSetErrorInfo(hr, _com_util::FromUtf8(message).c_str());
  return hr;
}

}  // namespace

LONG RegOpenInprocServerKey(REFCLSID clsid, HKEY* key) { return OpenClassKey(clsid, L"InprocServer32", key); }

// No count is kept, so repeated calls also give S_OK and CoUninitialize has nothing to undo.
HRESULT CoInitialize(void*) { return S_OK; }
HRESULT CoInitializeEx(void*, DWORD) { return S_OK; }
void CoUninitialize() {}

HRESULT CoLoadServerModule(const char* path, void** handle, std::string* error) {
  std::string dummy;
  // Lets the failure paths below write a message without checking for null.
  if (!error) error = &dummy;
  if (!handle) return E_POINTER;
  *handle = nullptr;
  if (!path || path[0] != '/') {
    *error = std::string("module path '") + (path ? path : "") + "' is not an absolute path";
    return CO_E_DLLNOTFOUND;
  }
  // Held through dlopen, so two threads asking for the same path cannot both load it and overwrite
  // each other's entry.
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  auto it = R().modules.find(path);
  if (it != R().modules.end()) {
    *handle = it->second;
    return S_OK;
  }
  struct stat st {};
  // Tells a missing file (CO_E_DLLNOTFOUND) from one that dlopen refuses (CO_E_ERRORINDLL).
  if (stat(path, &st) != 0) {
    *error = std::string("module '") + path + "' not found";
    return CO_E_DLLNOTFOUND;
  }
  // Clears an older error, so the text read after a failure belongs to this dlopen.
  dlerror();
  // RTLD_NOW makes an unresolved symbol fail here instead of at its first call. RTLD_LOCAL keeps
  // the exports, which have the same names in each server, out of other libraries' symbol lookup.
  void* h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* why = dlerror();
    *error = std::string("module '") + path + "' does not load: " + (why ? why : "unknown reason");
    return CO_E_ERRORINDLL;
  }
  R().modules[path] = h;
  *handle = h;
  return S_OK;
}

// A null handle is stopped here because dlsym can take it for RTLD_DEFAULT and search the whole
// process.
void* CoGetServerProc(void* handle, const char* name) { return handle && name ? dlsym(handle, name) : nullptr; }

HRESULT CoCreateProviderFactory(ComClassProvider create, REFCLSID clsid, REFIID riid, void** ppv) {
  auto* factory = new BuiltinFactory(create, clsid);
  HRESULT hr = factory->QueryInterface(riid, ppv);
  // Gives up this function's reference, leaving the caller's from QueryInterface as the one that
  // keeps the factory alive.
  factory->Release();
  return hr;
}

void CoRegisterBuiltinClasses(ComClassKnown knows, ComClassProvider create, ComProgIdProvider progIds) {
  if (!knows || !create) return;
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  // Search follows registration order, so the earlier of two providers that know a class wins.
  R().providers.push_back(Provider{knows, create, progIds});
}

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* classObject, DWORD, DWORD, DWORD* cookie) {
  if (!classObject || !cookie) return E_INVALIDARG;
  classObject->AddRef();
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  *cookie = R().nextCookie++;
  R().classObjects[*cookie] = {clsid, classObject};
  return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
  IUnknown* object = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(R().mutex);
    auto it = R().classObjects.find(cookie);
    if (it == R().classObjects.end()) return E_INVALIDARG;
    object = it->second.second;
    R().classObjects.erase(it);
  }
  object->Release();
  return S_OK;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID riid, void** ppv) {
  if (!ppv) return E_INVALIDARG;
  *ppv = nullptr;
  IUnknown* registered = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(R().mutex);
    // The map is ordered by cookie, so of several registrations for a class the one with the
    // lowest cookie is used.
    for (auto& [cookie, entry] : R().classObjects) {
      if (entry.first == clsid) {
        registered = entry.second;
        registered->AddRef();
        break;
      }
    }
  }
  if (registered) {
    HRESULT hr = registered->QueryInterface(riid, ppv);
    registered->Release();
    return hr;
  }
  for (const Provider& p : Providers()) {
    if (!p.knows(clsid)) continue;
    // The first provider that knows the class decides: if it fails, neither later providers nor
    // the registry are tried.
    return CoCreateProviderFactory(p.create, clsid, riid, ppv);
  }
  // The context matters only from here on. CLSCTX_LOCAL_SERVER (0x4) has neither in-process bit
  // and stops; CLSCTX_ALL (0x17) has both and goes on.
  if (!(context & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER))) return REGDB_E_CLASSNOTREG;

  HKEY key = nullptr;
  LONG rc = RegOpenInprocServerKey(clsid, &key);
  if (rc != ERROR_SUCCESS) return RegistryFailure(rc);
  std::wstring path;
  rc = RegQueryString(key, nullptr, &path);
  RegCloseKey(key);
  // An empty path is treated as a missing one and ends as REGDB_E_CLASSNOTREG, while a corrupt
  // registry keeps its own code.
  if (rc != ERROR_SUCCESS || path.empty()) return RegistryFailure(rc == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : rc);

  std::string error;
  void* module = nullptr;
  HRESULT hr = CoLoadServerModule(_com_util::ToUtf8(path).c_str(), &module, &error);
  if (FAILED(hr)) return LoadFailure(hr, error);
  typedef HRESULT (*GetClassObjectFn)(REFCLSID, REFIID, void**);
  auto get = reinterpret_cast<GetClassObjectFn>(CoGetServerProc(module, "DllGetClassObject"));
  if (!get) return LoadFailure(CO_E_ERRORINDLL, "module '" + _com_util::ToUtf8(path) + "' has no DllGetClassObject");
  return get(clsid, riid, ppv);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(outer, riid, ppv);
  factory->Release();
  return hr;
}

void CoFreeUnusedLibraries() {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  typedef HRESULT (*CanUnloadFn)();
  for (auto it = R().modules.begin(); it != R().modules.end();) {
    // A server without DllCanUnloadNow stays loaded, since nothing tells whether its code is still
    // in use.
    auto can = reinterpret_cast<CanUnloadFn>(dlsym(it->second, "DllCanUnloadNow"));
    if (can && can() == S_OK) {
      dlclose(it->second);
      it = R().modules.erase(it);
    } else {
      ++it;
    }
  }
}

HRESULT CoDisconnectObject(IUnknown* object, DWORD) { return object ? S_OK : E_INVALIDARG; }

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid) {
  if (!clsid) return E_INVALIDARG;
  *clsid = CLSID_NULL;
  if (!progId || !*progId) return CO_E_CLASSSTRING;
  // A provider that declines may still have written to *clsid, so it is zeroed again after the
  // loop.
  for (const Provider& p : Providers())
    if (p.progIds && p.progIds(progId, clsid)) return S_OK;
  *clsid = CLSID_NULL;
  std::wstring name = progId;
  // The limit ends CurVer chains that loop, such as A to B to A. Eight names are opened at most,
  // so a CLSID is found after up to seven hops.
  for (int depth = 0; depth < 8; ++depth) {
    // A backslash would make the name a path to a deeper key. The check is inside the loop because
    // CurVer text becomes the next name.
    if (name.find(L'\\') != std::wstring::npos) return CO_E_CLASSSTRING;
    HKEY key = nullptr;
    LONG rc = RegOpenKeyW(HKEY_CLASSES_ROOT, name.c_str(), &key);
    if (rc == ERROR_REGISTRY_CORRUPT) return REGDB_E_READREGDB;
    if (rc != ERROR_SUCCESS) return CO_E_CLASSSTRING;
    HKEY sub = nullptr;
    std::wstring text;
    // Once a CLSID subkey opens it settles the result: an unreadable or malformed value fails
    // without trying CurVer.
    if (RegOpenKeyW(key, L"CLSID", &sub) == ERROR_SUCCESS) {
      rc = RegQueryString(sub, nullptr, &text);
      RegCloseKey(sub);
      RegCloseKey(key);
      if (rc != ERROR_SUCCESS) return CO_E_CLASSSTRING;
      // Parsed into a local, so a malformed text leaves *clsid zero.
      CLSID found{};
      if (FAILED(CLSIDFromString(text.c_str(), &found))) return CO_E_CLASSSTRING;
      *clsid = found;
      return S_OK;
    }
    // A version-independent ProgID names its current version.
    bool next = RegOpenKeyW(key, L"CurVer", &sub) == ERROR_SUCCESS;
    if (next) {
      next = RegQueryString(sub, nullptr, &text) == ERROR_SUCCESS && !text.empty();
      RegCloseKey(sub);
    }
    RegCloseKey(key);
    if (!next) return CO_E_CLASSSTRING;
    name = text;
  }
  return CO_E_CLASSSTRING;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId) {
  if (!progId) return E_INVALIDARG;
  *progId = nullptr;
  HKEY key = nullptr;
  LONG rc = OpenClassKey(clsid, L"ProgID", &key);
  if (rc != ERROR_SUCCESS) return RegistryFailure(rc);
  std::wstring text;
  rc = RegQueryString(key, nullptr, &text);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || text.empty()) return REGDB_E_CLASSNOTREG;
  // The extra character is the terminator, which the copy below includes: a ProgID of 10
  // characters takes 11.
  auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
  if (!out) return E_OUTOFMEMORY;
  std::wmemcpy(out, text.c_str(), text.size() + 1);
  *progId = out;
  return S_OK;
}

HRESULT OleRun(IUnknown* object) {
  if (!object) return E_INVALIDARG;
  IRunnableObject* runnable = nullptr;
  if (FAILED(object->QueryInterface(IID_IRunnableObject, reinterpret_cast<void**>(&runnable))) || !runnable)
    return S_OK;
  HRESULT hr = runnable->Run(nullptr);
  runnable->Release();
  return hr;
}
