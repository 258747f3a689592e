// Calls by name and registered type libraries.
#include "platform/com/dispatch.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "platform/com/registry.h"
#include "platform/com/typelib.h"

namespace {

// Knows one method, "Policz", which answers its argument's count of calls.
class Counter : public IDispatch {
 public:
  // Refusing each interface, IDispatch included, means the tests pass only while DispCallByName
  // works through the pointer it is given.
  [[nodiscard]] HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The counts are fixed because the test keeps the object on its stack: no Release may delete it,
  // so none reports zero.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  [[nodiscard]] HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  [[nodiscard]] HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override {
    seenLcid = lcid;
    // A failure here leaves ids unset, so the caller must stop before Invoke.
    if (riid != IID_NULL || count != 1 || std::wcscmp(names[0], L"Policz") != 0) return DISP_E_UNKNOWNNAME;
    ids[0] = 7;
    return S_OK;
  }
  [[nodiscard]] HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                               UINT*) override {
    // Counted before the id and flags are checked, so even a refused call shows in the total.
    ++calls;
    args = params->cArgs;
    if (id != 7 || flags != DISPATCH_METHOD) return DISP_E_MEMBERNOTFOUND;
    if (result) {
      result->vt = VT_I4;
      result->lVal = calls;
    }
    return S_OK;
  }
  int calls = 0;
  // Starts at a count no test passes, so a call with zero arguments differs from no call at all.
  UINT args = 99;
  LCID seenLcid = 0;
};

TEST(Dispatch, CallsByNameWithNoneOrOneArgument) {
  Counter counter;
  EXPECT_EQ(DispCallByName(&counter, L"Policz"), S_OK);
  EXPECT_EQ(counter.args, 0u);
  EXPECT_EQ(counter.seenLcid, GetUserDefaultLCID());
  VARIANT arg;
  VariantInit(&arg);
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(DispCallByName(&counter, L"Policz", &arg, &result), S_OK);
  EXPECT_EQ(counter.args, 1u);
  // The first call already raised the count to 1, so this one answers 2.
  EXPECT_EQ(result.lVal, 2);
  EXPECT_EQ(DispCallByName(&counter, L"Brak"), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(counter.calls, 2);  // an unknown name calls nothing
  EXPECT_EQ(DispCallByName(nullptr, L"Policz"), E_POINTER);
}

TEST(Dispatch, TypeLibrariesAreFoundOnlyWhenRegistered) {
  RegistryUseMemory();
  const GUID lib = MakeGuid("F1E91071-83CC-4766-90BA-E038B005ACE5");
  // A junk pointer, never dereferenced, shows that a failed load writes null over it.
  ITypeLib* loaded = reinterpret_cast<ITypeLib*>(1);
  EXPECT_EQ(LoadRegTypeLib(lib, 1, 0, 0, &loaded), TYPE_E_LIBNOTREGISTERED);
  EXPECT_EQ(loaded, nullptr);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyW(HKEY_CLASSES_ROOT, L"TypeLib\\{F1E91071-83CC-4766-90BA-E038B005ACE5}\\1.0", &key),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // The version key alone, with no library named under it, moves the failure from lookup to
  // loading. Version 2 has no key, so it still counts as not registered.
  EXPECT_EQ(LoadRegTypeLib(lib, 1, 0, 0, &loaded), TYPE_E_CANTLOADLIBRARY);
  EXPECT_EQ(LoadRegTypeLib(lib, 2, 0, 0, &loaded), TYPE_E_LIBNOTREGISTERED);
  RegistryUseMemory();
}

}  // namespace
