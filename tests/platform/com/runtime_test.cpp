/*
 * Exercises class lookup and activation: program ids resolved through registry keys,
 * CoCreateInstance going to a library path from the registry or to a class object the process
 * registered, then the global interface table and the names of result codes. Tests on the
 * ComRuntime fixture begin with an empty registry, so they write the keys they rely on first.
 * Factory hands out Runnable objects through CoCreateInstance, while the table test creates a
 * Runnable directly. Where a server cannot be used, both the HRESULT and the text left in the
 * thread's error info are checked.
 */
#include <gtest/gtest.h>

#include "platform/atl/atlcom.h"
#include "tests/platform/com/test_util.h"

namespace {

// The registry keys below spell this GUID out as text, so the two forms must change together.
constexpr CLSID kClass = MakeGuid("0BDB2A51-9E4E-4C52-8F4E-2B4D43E2A001");

// Registering again replaces the path, because RegCreateKeyW opens a key that already exists; the
// loop over unusable servers depends on this. A failed ASSERT leaves just this helper, not the
// calling test.
void RegisterServer(const wchar_t* clsidText, const std::wstring& path) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyW(HKEY_CLASSES_ROOT, (std::wstring(L"CLSID\\") + clsidText + L"\\InprocServer32").c_str(), &k),
            ERROR_SUCCESS);
  RegSetString(k, nullptr, path);
  RegCloseKey(k);
}

// GetErrorInfo takes the error object off the thread, so call this once, right after the failure
// it should describe. With no error object the result is "", which fails a search for any expected
// message.
std::string Description() {
  CComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, &info) != S_OK) return "";
  CComBSTR d;
  EXPECT_EQ(S_OK, info->GetDescription(&d));
  return d.ToUtf8();
}

class Runnable : public CComObjectRootEx<CComSingleThreadModel>, public IRunnableObject {
 public:
  BEGIN_COM_MAP(Runnable)
  COM_INTERFACE_ENTRY(IRunnableObject)
  END_COM_MAP()
  [[nodiscard]] HRESULT GetRunningClass(CLSID*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT Run(void*) override {
    ++runs;
    return S_OK;
  }
  // Derived from the count, so it is FALSE until Run has been called once.
  BOOL IsRunning() override { return runs > 0; }
  [[nodiscard]] HRESULT LockRunning(BOOL, BOOL) override { return S_OK; }
  [[nodiscard]] HRESULT SetContainedObject(BOOL) override { return S_OK; }
  int runs = 0;
};

class Factory : public CComObjectRootEx<CComSingleThreadModel>, public IClassFactory {
 public:
  BEGIN_COM_MAP(Factory)
  COM_INTERFACE_ENTRY(IClassFactory)
  END_COM_MAP()
  [[nodiscard]] HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    CComObject<Runnable>* r = nullptr;
    EXPECT_EQ(S_OK, CComObject<Runnable>::CreateInstance(&r));
    // CComObject creates the object with a count of zero. This reference keeps it alive during
    // QueryInterface; the Release below then leaves the caller's reference alone, or destroys the
    // object if the interface was refused.
    r->AddRef();
    HRESULT hr = r->QueryInterface(riid, ppv);
    r->Release();
    return hr;
  }
  [[nodiscard]] HRESULT LockServer(BOOL) override { return S_OK; }
};

using ComRuntime = MemoryRegistryTest;

}  // namespace

TEST_F(ComRuntime, ProgIdsFollowCurVerAndFailWithAZeroId) {
  HKEY k = nullptr;
  RegCreateKeyW(HKEY_CLASSES_ROOT, L"My.Class.1\\CLSID", &k);
  RegSetString(k, nullptr, L"{0BDB2A51-9E4E-4C52-8F4E-2B4D43E2A001}");
  RegCloseKey(k);
  RegCreateKeyW(HKEY_CLASSES_ROOT, L"My.Class\\CurVer", &k);
  RegSetString(k, nullptr, L"My.Class.1");
  RegCloseKey(k);
  RegCreateKeyW(HKEY_CLASSES_ROOT, L"Loop\\CurVer", &k);  // names itself
  RegSetString(k, nullptr, L"Loop");
  RegCloseKey(k);
  RegCreateKeyW(HKEY_CLASSES_ROOT, L"Bad\\CLSID", &k);
  RegSetString(k, nullptr, L"not a guid");
  RegCloseKey(k);

  CLSID c;
  EXPECT_EQ(CLSIDFromProgID(L"My.Class", &c), S_OK);
  EXPECT_EQ(c, kClass);
  // In order: no key at all, a CurVer chain that would never end, a CLSID value that does not
  // parse, an empty name, and a name with a backslash that would reach into a subkey.
  for (const wchar_t* name : {L"No.Such.Class", L"Loop", L"Bad", L"", L"CLSID\\x"}) {
    SCOPED_TRACE(_com_util::ToUtf8(name));
    // Set to a real id again so that CLSID_NULL afterwards proves the failing call wrote it.
    c = kClass;
    EXPECT_EQ(CLSIDFromProgID(name, &c), CO_E_CLASSSTRING);
    EXPECT_EQ(c, CLSID_NULL);
  }

  // The library does not exist, yet the reverse lookup below succeeds: it needs the registry
  // entries, not a loadable server.
  RegisterServer(L"{0BDB2A51-9E4E-4C52-8F4E-2B4D43E2A001}", L"/nowhere/x.so");
  RegCreateKeyW(HKEY_CLASSES_ROOT, L"CLSID\\{0BDB2A51-9E4E-4C52-8F4E-2B4D43E2A001}\\ProgID", &k);
  RegSetString(k, nullptr, L"My.Class.1");
  RegCloseKey(k);
  LPOLESTR progId = nullptr;
  ASSERT_EQ(ProgIDFromCLSID(kClass, &progId), S_OK);
  EXPECT_STREQ(progId, L"My.Class.1");
  // The returned string belongs to the caller and comes from the task allocator.
  CoTaskMemFree(progId);
  EXPECT_EQ(ProgIDFromCLSID(CLSID_NULL, &progId), REGDB_E_CLASSNOTREG);
}

TEST_F(ComRuntime, ServersThatCannotBeUsedAreReportedWithTheirPath) {
  // A non-null start value shows that a failed creation clears the output pointer.
  IUnknown* p = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&p)),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(p, nullptr);

  ScratchDir dir;
  // This file exists but cannot be loaded, which must give a different code from the file that is
  // missing.
  WriteFile(dir / "text.so", "not a library");
  struct Case {
    std::wstring path;
    HRESULT hr;
    std::string message;
  } cases[] = {
      {_com_util::FromUtf8(dir / "missing.so"), CO_E_DLLNOTFOUND, "not found"},
      {L"libplatform.so", CO_E_DLLNOTFOUND, "not an absolute path"},  // never searched for
      {_com_util::FromUtf8(dir / "text.so"), CO_E_ERRORINDLL, "does not load"},
      {_com_util::FromUtf8(std::string(ESF_LIB_DIR) + "/libmorfalon.so"), CO_E_ERRORINDLL, "no DllGetClassObject"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(_com_util::ToUtf8(c.path));
    RegisterServer(L"{0BDB2A51-9E4E-4C52-8F4E-2B4D43E2A001}", c.path);
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&p)), c.hr);
    std::string d = Description();
    EXPECT_NE(d.find(c.message), std::string::npos) << d;
    EXPECT_NE(d.find(_com_util::ToUtf8(c.path)), std::string::npos) << d;
  }
  // Only in-process servers exist here.
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, reinterpret_cast<void**>(&p)),
            REGDB_E_CLASSNOTREG);
}

TEST_F(ComRuntime, ClassObjectsOfTheProcessComeFirst) {
  CComObject<Factory>* f = nullptr;
  EXPECT_EQ(S_OK, CComObject<Factory>::CreateInstance(&f));
  DWORD cookie = 0;
  // No registry key is written here, so creation can succeed only through this registration. It
  // also holds the sole lasting reference to the factory, so f must not be used after the revoke.
  ASSERT_EQ(CoRegisterClassObject(kClass, f->GetUnknown(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
  CComPtr<IRunnableObject> r;
  ASSERT_EQ(r.CoCreateInstance(kClass), S_OK);
  EXPECT_EQ(OleRun(r), S_OK);
  EXPECT_TRUE(r->IsRunning());
  IUnknown* agg = nullptr;
  CComPtr<IUnknown> outer(r.p);
  // A non-null outer object travels through to Factory::CreateInstance, whose refusal comes back
  // unchanged.
  EXPECT_EQ(CoCreateInstance(kClass, outer, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&agg)),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
  // A cookie is good for one revoke; the second finds no entry.
  EXPECT_EQ(CoRevokeClassObject(cookie), E_INVALIDARG);
  // The smart pointer must be empty before it is used to create again.
  r.Release();
  EXPECT_EQ(r.CoCreateInstance(kClass), REGDB_E_CLASSNOTREG);
}

TEST(GlobalInterfaceTable, KeepsAReferenceUntilRevoked) {
  CComPtr<IGlobalInterfaceTable> git;
  ASSERT_EQ(git.CoCreateInstance(CLSID_StdGlobalInterfaceTable), S_OK);
  CComPtr<IGlobalInterfaceTable> again;
  ASSERT_EQ(again.CoCreateInstance(CLSID_StdGlobalInterfaceTable), S_OK);
  EXPECT_EQ(git.p, again.p);  // one table per process

  CComObject<Runnable>* obj = nullptr;
  EXPECT_EQ(S_OK, CComObject<Runnable>::CreateInstance(&obj));
  // The test's own reference: the count goes to 1 here, 2 on registration, and back to 1 at the
  // Release below.
  obj->AddRef();
  DWORD cookie = 0;
  ASSERT_EQ(git->RegisterInterfaceInGlobal(obj->GetUnknown(), IID_IRunnableObject, &cookie), S_OK);
  EXPECT_EQ(obj->Release(), 1u);  // the table's reference keeps it
  CComPtr<IRunnableObject> back;
  ASSERT_EQ(git->GetInterfaceFromGlobal(cookie, IID_IRunnableObject, reinterpret_cast<void**>(&back)), S_OK);
  CComPtr<IStream> wrong;
  // A live cookie with an unsupported interface gives E_NOINTERFACE; a revoked cookie gives
  // E_INVALIDARG, as checked further down.
  EXPECT_EQ(git->GetInterfaceFromGlobal(cookie, IID_IStream, reinterpret_cast<void**>(&wrong)), E_NOINTERFACE);
  back.Release();
  EXPECT_EQ(git->RevokeInterfaceFromGlobal(cookie), S_OK);  // the last reference: the object goes
  EXPECT_EQ(git->GetInterfaceFromGlobal(cookie, IID_IUnknown, reinterpret_cast<void**>(&back)), E_INVALIDARG);
  EXPECT_EQ(git->RevokeInterfaceFromGlobal(cookie), E_INVALIDARG);
  EXPECT_EQ(git->RegisterInterfaceInGlobal(nullptr, IID_IUnknown, &cookie), E_INVALIDARG);
}

TEST(HResultName, NamesTheKnownCodes) {
  EXPECT_STREQ(HResultName(S_OK), "S_OK");
  EXPECT_STREQ(HResultName(CLASS_E_NOAGGREGATION), "CLASS_E_NOAGGREGATION");
  EXPECT_STREQ(HResultName(REGDB_E_CLASSNOTREG), "REGDB_E_CLASSNOTREG");
  // An unknown code gives a null pointer, not a placeholder text, so callers have to test for it.
  EXPECT_EQ(HResultName(HR(0x80041234)), nullptr);
}
