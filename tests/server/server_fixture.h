// Helpers of the module's tests: its entry points, a registry in memory, a host instance in the
// Global Interface Table.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "morfalon/process_state.h"
#include "morfalon/vkt_host.h"
#include "platform/atl/atlcom.h"
#include "platform/com/ole.h"

extern "C" {
HRESULT DllCanUnloadNow();
HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv);
HRESULT DllRegisterServer();
HRESULT DllUnregisterServer();
}

// The image that carries the module's code in this program (the test program itself: the module's layers are
// linked in), and the name the application goes by there.
inline std::string ImagePath() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&DllRegisterServer), &info) || !info.dli_fname) return {};
  char* p = realpath(info.dli_fname, nullptr);
  std::string path = p ? p : "";
  std::free(p);
  return path;
}
inline std::string ImageName() {
  std::string name = ImagePath();
  return name.substr(name.rfind('/') + 1);
}

// The built module, loaded as a host loads it: only its exports are in reach.
struct LoadedModule {
  LoadedModule() { handle = dlopen(ESF_LIB_DIR "/libvestrano.so", RTLD_NOW | RTLD_LOCAL); }
  ~LoadedModule() {
    if (handle) dlclose(handle);
  }
  template <class F>
  F* Export(const char* name) {
    return reinterpret_cast<F*>(dlsym(handle, name));
  }
  void* handle = nullptr;
};

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override { RegistryUseMemory(); }
  void TearDown() override { RegistryUseMemory(); }
};

inline CComPtr<IClassFactory> ClassFactory(REFCLSID clsid) {
  CComPtr<IClassFactory> cf;
  EXPECT_EQ(DllGetClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&cf)), S_OK);
  return cf;
}

// Every key and value under a root, one line each, in the registry's order.
inline void DumpKey(HKEY key, const std::wstring& path, std::wstring& out) {
  std::vector<std::wstring> values, subkeys;
  RegListValues(key, &values);
  for (auto& v : values) {
    std::wstring text;
    DWORD d = 0;
    if (RegQueryString(key, v.c_str(), &text) == ERROR_SUCCESS)
      out += path + L" [" + v + L"]=" + text + L"\n";
    else if (RegQueryDword(key, v.c_str(), &d) == ERROR_SUCCESS)
      out += path + L" [" + v + L"]#" + std::to_wstring(d) + L"\n";
    else
      out += path + L" [" + v + L"]\n";
  }
  RegListSubkeys(key, &subkeys);
  for (auto& s : subkeys) {
    HKEY sub = nullptr;
    RegOpenKeyW(key, s.c_str(), &sub);
    out += path + L"\\" + s + L"\n";
    DumpKey(sub, path + L"\\" + s, out);
    RegCloseKey(sub);
  }
}
inline std::wstring Dump(HKEY root) {
  std::wstring out;
  DumpKey(root, L"", out);
  return out;
}

inline std::wstring RegText(const std::wstring& path, const wchar_t* name = nullptr) {
  HKEY k = nullptr;
  if (RegOpenKeyW(HKEY_CLASSES_ROOT, path.c_str(), &k) != ERROR_SUCCESS) return L"<no key>";
  std::wstring v;
  LONG rc = RegQueryString(k, name, &v);
  RegCloseKey(k);
  return rc == ERROR_SUCCESS ? v : L"<no value>";
}

// The host instance as the module's start-up code meets it: only queried for IVktText. Its
// IVktInstance entry is its bare IUnknown face, so that the fake does not follow every method the
// host instance gains; nothing here calls one. Registered in the Global Interface Table under the
// cookie the framework reads, for the life of a HostInGit.
struct IBareHostInstance : IUnknown {};
class FakeHost : public CComObjectRootEx<CComSingleThreadModel>, public IBareHostInstance, public IVktText {
 public:
  BEGIN_COM_MAP(FakeHost)
  COM_INTERFACE_ENTRY_IID(IID_IVktInstance, IBareHostInstance)
  COM_INTERFACE_ENTRY_FUNC(IID_IVktText, 0, TextFace)
  END_COM_MAP()

  static HRESULT TextFace(void* pThis, REFIID, void** ppv, DWORD_PTR) {
    auto* self = static_cast<FakeHost*>(pThis);
    if (FAILED(self->textAnswer)) return self->textAnswer;
    *ppv = static_cast<IVktText*>(self);
    self->AddRef();
    return S_OK;
  }
  [[nodiscard]] HRESULT GetText(LONG key, BSTR* text) override {
    lastKey = key;
    if (FAILED(getTextAnswer)) return getTextAnswer;
    *text = SysAllocString(caption.c_str());
    return S_OK;
  }
  [[nodiscard]] HRESULT GetTextForKey(VARIANT, IVktDataFactory*, BSTR*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT GetTextSql(VARIANT, BSTR*) override { return E_NOTIMPL; }

  std::wstring caption = L"Księgi";
  HRESULT textAnswer = S_OK;  // what QueryInterface for IVktText answers
  HRESULT getTextAnswer = S_OK;
  LONG lastKey = -1;
};

class HostInGit {
 public:
  HostInGit() {
    EXPECT_EQ(S_OK, CComObject<FakeHost>::CreateInstance(&host));
    host->AddRef();
    EXPECT_EQ(S_OK, git.CoCreateInstance(CLSID_StdGlobalInterfaceTable));
    EXPECT_EQ(S_OK, git->RegisterInterfaceInGlobal(host->GetUnknown(), IID_IVktInstance, &cookie));
    VxlGetProcessState()->m_dwInstanceCookie = cookie;
  }
  ~HostInGit() {
    VxlGetProcessState()->m_dwInstanceCookie = 0;
    EXPECT_EQ(S_OK, git->RevokeInterfaceFromGlobal(cookie));
    host->Release();
  }
  CComObject<FakeHost>* host = nullptr;

 private:
  CComPtr<IGlobalInterfaceTable> git;
  DWORD cookie = 0;
};
