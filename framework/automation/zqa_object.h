// What every automation object of the module shares: the tie to a host object of the automation
// product (ZQE::IObject), the common _ZQA members, and IDispatch through the product's registered type
// library. Without that library the dispatch calls fail with the loader's error; vtable calls work.
#pragma once

#include "framework/automation/zqa_interfaces.h"
#include "platform/atl/atlbase.h"
#include "platform/com/typelib.h"

class IObjectImpl : public ZQE::IObject {
 public:
  virtual ~IObjectImpl() = default;

  [[nodiscard]] HRESULT SetHost(IUnknown* host) override;
  [[nodiscard]] HRESULT Attach(IUnknown* object) override;
  [[nodiscard]] HRESULT Detach(IUnknown* object) override;
  // Without a host the host call is skipped.
  [[nodiscard]] HRESULT Close() override;
  [[nodiscard]] HRESULT HostCall7(VARIANT value) override;
  [[nodiscard]] HRESULT HostCall8(VARIANT value) override;
  [[nodiscard]] HRESULT GetApplicationObject(IUnknown** object) override;
  [[nodiscard]] HRESULT GetHostInterface(ZQE::IObject** host) override;
  [[nodiscard]] HRESULT Reserved11(VARIANT, VARIANT) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT GetId(VARIANT* id) override;
  [[nodiscard]] HRESULT Reserved13(VARIANT) override { return E_NOTIMPL; }

 protected:
  // This object as the host sees it.
  virtual IUnknown* GetObjectUnknown() = 0;
  CComPtr<ZQE::IObject> HostObject();
  // Lets the host detach this object and drops it; the destructor of the whole object calls it.
  void LeaveHost();

  CComPtr<IUnknown> m_pHost;
};

// IDispatch of an automation object over interface T, through T's type information in the product's
// registered type library, loaded on the first call that needs it. Without that library the dispatch
// calls fail with the loader's error, and the next call tries again.
template <class T>
class ZqaDispatchImpl : public T {
 public:
  [[nodiscard]] HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  [[nodiscard]] HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    HRESULT hr = LoadTypeInfo(lcid);
    if (FAILED(hr)) return hr;
    *info = m_typeInfo;
    (*info)->AddRef();
    return S_OK;
  }
  [[nodiscard]] HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    HRESULT hr = LoadTypeInfo(lcid);
    return FAILED(hr) ? hr : m_typeInfo->GetIDsOfNames(names, count, ids);
  }
  [[nodiscard]] HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                               EXCEPINFO* excepInfo, UINT* argErr) override {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    HRESULT hr = LoadTypeInfo(lcid);
    if (FAILED(hr)) return hr;
    return m_typeInfo->Invoke(static_cast<T*>(this), id, flags, params, result, excepInfo, argErr);
  }

 private:
  [[nodiscard]] HRESULT LoadTypeInfo(LCID lcid) {
    if (m_typeInfo) return S_OK;
    CComPtr<ITypeLib> lib;
    HRESULT hr = LoadRegTypeLib(LIBID_ZQA, 1, 0, lcid, &lib);
    if (FAILED(hr)) return hr;
    return lib->GetTypeInfoOfGuid(__uuidof(T), &m_typeInfo);
  }

  CComPtr<ITypeInfo> m_typeInfo;
};

// _ZQA members and IDispatch of an automation object over interface T.
template <class T>
class ZQAImpl : public ZqaDispatchImpl<T> {
 public:
  [[nodiscard]] HRESULT get_Name(BSTR* out) override { return Text(kZqaObjectName, out); }
  [[nodiscard]] HRESULT get_Description(BSTR* out) override { return Text(kZqaObjectDescription, out); }
  [[nodiscard]] HRESULT get_Reserved(LONG* out) override {
    if (!out) return E_POINTER;
    *out = 0;
    return S_OK;
  }

 private:
  [[nodiscard]] static HRESULT Text(const wchar_t* text, BSTR* out) {
    if (!out) return E_POINTER;
    *out = SysAllocString(text);
    return *out ? S_OK : E_OUTOFMEMORY;
  }
};

// get_Application and get_Parent through the host.
[[nodiscard]] HRESULT ZqaApplication(IObjectImpl& object, IDispatch** out);
[[nodiscard]] HRESULT ZqaParent(IUnknown* host, IDispatch** out);
