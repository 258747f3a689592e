// What every automation object of the module shares: the tie to a host object of the automation
// product (ZQE::IObject), the common _ZQA members, and IDispatch through the product's registered type
// library. Without that library the dispatch calls fail with the loader's error; vtable calls work.
#pragma once

#include "framework/extensions/zqa_interfaces.h"
#include "platform/atl/atlbase.h"

class IObjectImpl : public ZQE::IObject {
 public:
  virtual ~IObjectImpl() = default;

  HRESULT SetHost(IUnknown* host) override;
  HRESULT Attach(IUnknown* object) override;
  HRESULT Detach(IUnknown* object) override;
  // Without a host the host call is skipped.
  HRESULT Close() override;
  HRESULT HostCall7(VARIANT value) override;
  HRESULT HostCall8(VARIANT value) override;
  HRESULT GetApplicationObject(IUnknown** object) override;
  HRESULT GetHostInterface(ZQE::IObject** host) override;
  HRESULT Reserved11(VARIANT, VARIANT) override { return E_NOTIMPL; }
  HRESULT GetId(VARIANT* id) override;
  HRESULT Reserved13(VARIANT) override { return E_NOTIMPL; }

 protected:
  // This object as the host sees it.
  virtual IUnknown* GetObjectUnknown() = 0;
  CComPtr<ZQE::IObject> HostObject();
  // Lets the host detach this object and drops it; the destructor of the whole object calls it.
  void LeaveHost();

  CComPtr<IUnknown> m_pHost;
};

// IDispatch of an automation object over interface T, from the product's type library.
template <class T>
class ZqaDispatchImpl : public T {
 public:
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID lcid, ITypeInfo** info) override {
    if (!info) return E_POINTER;
    *info = nullptr;
    return LoadTypeLibrary(lcid);
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID lcid, DISPID*) override { return LoadTypeLibrary(lcid); }
  HRESULT Invoke(DISPID, REFIID, LCID lcid, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return LoadTypeLibrary(lcid);
  }

 private:
  static HRESULT LoadTypeLibrary(LCID lcid) {
    ITypeLib* lib = nullptr;
    HRESULT hr = LoadRegTypeLib(LIBID_ZQA, 1, 0, lcid, &lib);
    // No type-library format is read on this platform: a library that loaded would still give no names.
    return FAILED(hr) ? hr : DISP_E_UNKNOWNNAME;
  }
};

// _ZQA members and IDispatch of an automation object over interface T.
template <class T>
class ZQAImpl : public ZqaDispatchImpl<T> {
 public:
  HRESULT get_Name(BSTR* out) override { return Text(kZqaObjectName, out); }
  HRESULT get_Description(BSTR* out) override { return Text(kZqaObjectDescription, out); }
  HRESULT get_Reserved(long* out) override {
    if (!out) return E_POINTER;
    *out = 0;
    return S_OK;
  }

 private:
  static HRESULT Text(const wchar_t* text, BSTR* out) {
    if (!out) return E_POINTER;
    *out = SysAllocString(text);
    return *out ? S_OK : E_OUTOFMEMORY;
  }
};

// get_Application and get_Parent through the host.
HRESULT ZqaApplication(IObjectImpl& object, IDispatch** out);
HRESULT ZqaParent(IUnknown* host, IDispatch** out);
