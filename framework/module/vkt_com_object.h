// The COM wrapper of the module's framework classes and their class factory. A COM call may arrive
// from the host at any moment, so both enter the module's MFC state in every IUnknown and
// IClassFactory method before touching anything of the module.
#pragma once

#include "framework/module/rt_base.h"
#include "platform/atl/atlcom.h"
#include "platform/mfc/app.h"

template <class T>
class CVktComObject : public CComObject<T> {
 public:
  explicit CVktComObject(void* pv = nullptr) : CComObject<T>(pv) {}
  ULONG AddRef() override {
    AFX_MANAGE_STATE(VktModuleState());
    return CComObject<T>::AddRef();
  }
  ULONG Release() override {
    AFX_MANAGE_STATE(VktModuleState());
    return CComObject<T>::Release();
  }
  [[nodiscard]] HRESULT QueryInterface(REFIID iid, void** ppv) override {
    AFX_MANAGE_STATE(VktModuleState());
    return this->_InternalQueryInterface(iid, ppv);
  }
  template <class Q>
  [[nodiscard]] HRESULT QueryInterface(Q** pp) {
    return QueryInterface(__uuidof(Q), reinterpret_cast<void**>(pp));
  }
};

// Used as CComObjectCached<CVktComClassFactory>: the class object of a framework class.
class CVktComClassFactory : public CComClassFactory {
 public:
  [[nodiscard]] HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
  [[nodiscard]] HRESULT LockServer(BOOL lock) override;
  // The IUnknown methods of CComObjectCached reach these.
  ULONG InternalAddRef();
  ULONG InternalRelease();
  [[nodiscard]] HRESULT _InternalQueryInterface(REFIID iid, void** ppv);
};

// In a framework class: created as CVktComObject<x> by the cached CVktComClassFactory, never
// aggregated (CLASS_E_NOAGGREGATION), its count raised around FinalConstruct.
#define DECLARE_VKT_COMOBJECT(x)                                                                             \
  DECLARE_CLASSFACTORY_EX(CVktComClassFactory)                                                               \
  typedef CComCreator2<CComCreator<CVktComObject<x>>, CComFailCreator<CLASS_E_NOAGGREGATION>> _CreatorClass; \
  DECLARE_PROTECT_FINAL_CONSTRUCT()
