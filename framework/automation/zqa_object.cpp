#include "framework/automation/zqa_object.h"

#include "platform/com/runtime.h"

void IObjectImpl::LeaveHost() {
  // A host that will not let go keeps a pointer this object no longer answers to: it leaves all the same.
  if (CComPtr<ZQE::IObject> host = HostObject()) (void)host->Detach(GetObjectUnknown());
  m_pHost.Release();
}

CComPtr<ZQE::IObject> IObjectImpl::HostObject() {
  CComPtr<ZQE::IObject> host;
  // A host that is no IObject is no host object: the callers take a null one as none.
  if (m_pHost) (void)m_pHost.QueryInterface(&host);
  return host;
}

HRESULT IObjectImpl::SetHost(IUnknown* host) {
  m_pHost = host;
  return S_OK;
}

HRESULT IObjectImpl::Attach(IUnknown* object) {
  CComQIPtr<ZQE::IObject> other(object);
  if (!other) return E_NOINTERFACE;
  return other->SetHost(GetObjectUnknown());
}

HRESULT IObjectImpl::Detach(IUnknown* object) {
  CComQIPtr<ZQE::IObject> other(object);
  if (!other) return E_NOINTERFACE;
  return other->SetHost(nullptr);
}

HRESULT IObjectImpl::Close() {
  // As in LeaveHost: the object closes whatever its host answers.
  if (CComPtr<ZQE::IObject> host = HostObject()) (void)host->Detach(GetObjectUnknown());
  CoDisconnectObject(GetObjectUnknown(), 0);
  return S_OK;
}

HRESULT IObjectImpl::HostCall7(VARIANT value) {
  CComPtr<ZQE::IObject> host = HostObject();
  return host ? host->HostCall7(value) : E_POINTER;
}

HRESULT IObjectImpl::HostCall8(VARIANT value) {
  CComPtr<ZQE::IObject> host = HostObject();
  return host ? host->HostCall8(value) : E_POINTER;
}

HRESULT IObjectImpl::GetApplicationObject(IUnknown** object) {
  CComPtr<ZQE::IObject> host = HostObject();
  return host ? host->GetApplicationObject(object) : E_POINTER;
}

HRESULT IObjectImpl::GetHostInterface(ZQE::IObject** host) {
  if (!host) return E_POINTER;
  *host = nullptr;
  if (!m_pHost) return E_UNEXPECTED;
  return m_pHost->QueryInterface(__uuidof(ZQE::IObject), reinterpret_cast<void**>(host));
}

HRESULT IObjectImpl::GetId(VARIANT* id) {
  if (!id) return E_POINTER;
  VariantInit(id);
  id->vt = VT_I4;
  id->lVal = -1;
  return S_OK;
}

[[nodiscard]] HRESULT ZqaApplication(IObjectImpl& object, IDispatch** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  CComPtr<IUnknown> application;
  HRESULT hr = object.GetApplicationObject(&application);
  if (FAILED(hr)) return hr;
  if (!application) return E_POINTER;
  return application->QueryInterface(IID_ZQAApplication, reinterpret_cast<void**>(out));
}

[[nodiscard]] HRESULT ZqaParent(IUnknown* host, IDispatch** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!host) return E_UNEXPECTED;
  return host->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
}
