/*
 * Each method switches to the module's MFC state for its own duration and then forwards to the ATL
 * class factory, except that CreateInstance calls the stored creator function itself.
 */
#include "framework/module/vkt_com_object.h"

HRESULT CVktComClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
  AFX_MANAGE_STATE(VktModuleState());
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // A factory without a creator function answers E_UNEXPECTED, with the out pointer already null.
  return m_pfnCreateInstance ? m_pfnCreateInstance(outer, riid, ppv) : E_UNEXPECTED;
}

HRESULT CVktComClassFactory::LockServer(BOOL lock) {
  AFX_MANAGE_STATE(VktModuleState());
  return CComClassFactory::LockServer(lock);
}

ULONG CVktComClassFactory::InternalAddRef() {
  AFX_MANAGE_STATE(VktModuleState());
  return CComClassFactory::InternalAddRef();
}

ULONG CVktComClassFactory::InternalRelease() {
  AFX_MANAGE_STATE(VktModuleState());
  return CComClassFactory::InternalRelease();
}

HRESULT CVktComClassFactory::_InternalQueryInterface(REFIID iid, void** ppv) {
  AFX_MANAGE_STATE(VktModuleState());
  return CComClassFactory::_InternalQueryInterface(iid, ppv);
}
