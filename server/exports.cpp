// The module's four entry points. Each runs inside the module's own MFC state.
#include "framework/objects/object_lock.h"
#include "server/module.h"

#define VESTRANO_EXPORT extern "C" __attribute__((visibility("default")))

VESTRANO_EXPORT HRESULT DllCanUnloadNow() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  // The thread that keeps the leases of lock rows runs the module's code.
  if (LockLeasesKept()) return S_FALSE;
  return AfxDllCanUnloadNow();
}

VESTRANO_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  HRESULT hr = theModule.GetClassObject(clsid, riid, ppv);
  if (hr == S_OK) return hr;
  return AfxDllGetClassObject(clsid, riid, ppv);
}

VESTRANO_EXPORT HRESULT DllRegisterServer() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return theModule.DllRegisterServer();
}

VESTRANO_EXPORT HRESULT DllUnregisterServer() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return theModule.DllUnregisterServer();
}
