// A class object that lives for the whole test: its count is not kept and it is never deleted. Derive
// and give CreateInstance.
#pragma once

#include "platform/com/com.h"

namespace esf_test {

class StaticClassFactory : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *ppv = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

}  // namespace esf_test
