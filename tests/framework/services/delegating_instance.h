// A host instance that answers as the real one: tests derive from it to give or withhold one interface.
#pragma once

#include "morfalon/vkt_host.h"

namespace esf_test {

// Forwards each host call to the wrapped instance with the same arguments and hands back its
// result, so a derived test class overrides just the call or interface it wants to change.
class DelegatingInstance : public IVktInstance {
 public:
  explicit DelegatingInstance(IVktInstance* inner) : inner_(inner) {}
  [[nodiscard]] HRESULT QueryInterface(REFIID riid, void** ppv) override {
    // These two are answered with this object, not the wrapped one; otherwise a caller asking for
    // IVktInstance would get the inner pointer and bypass a derived class's overrides. Other
    // interfaces come straight from the inner instance.
    if (riid == IID_IUnknown || riid == IID_IVktInstance) {
      *ppv = static_cast<IVktInstance*>(this);
      return S_OK;
    }
    return inner_->QueryInterface(riid, ppv);
  }
  // The constant counts mean references do not govern lifetime: whoever creates the object must
  // keep it alive while it is in use.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  [[nodiscard]] HRESULT RightCheck(LONG r, BSTR* i) override { return inner_->RightCheck(r, i); }
  [[nodiscard]] HRESULT RefreshAllServices(REFCLSID c, tagRefreshType k, VARIANT v) override {
    return inner_->RefreshAllServices(c, k, v);
  }
  [[nodiscard]] HRESULT GetParam(LONG n, IUnknown** v) override { return inner_->GetParam(n, v); }
  [[nodiscard]] HRESULT GetParamFromDb(LONG n, IUnknown** v) override { return inner_->GetParamFromDb(n, v); }
  [[nodiscard]] HRESULT GetParamFromDbEx(LONG n, VARIANT c, VARIANT e, IUnknown** v) override {
    return inner_->GetParamFromDbEx(n, c, e, v);
  }
  [[nodiscard]] HRESULT ShowInfoTip(BSTR t, BSTR x, HWND w) override { return inner_->ShowInfoTip(t, x, w); }
  [[nodiscard]] HRESULT ShowInfoTipEx(BSTR t, BSTR x, BSTR g, HWND w) override {
    return inner_->ShowInfoTipEx(t, x, g, w);
  }
  [[nodiscard]] HRESULT SetLastTriggerError(BSTR t) override { return inner_->SetLastTriggerError(t); }
  [[nodiscard]] HRESULT RightShowTip(LONG r, HWND w) override { return inner_->RightShowTip(r, w); }
  [[nodiscard]] HRESULT GetConfigNode(BSTR x, IXMLDOMNode** n) override { return inner_->GetConfigNode(x, n); }
  [[nodiscard]] HRESULT IsServiceBanned(BSTR p) override { return inner_->IsServiceBanned(p); }
  [[nodiscard]] HRESULT ShowInfoObject(VARIANT o, VARIANT c, LONG f) override {
    return inner_->ShowInfoObject(o, c, f);
  }

 protected:
  // Borrowed: no reference is taken or released here, so it must be non-null and outlive this
  // object.
  IVktInstance* inner_;
};

}  // namespace esf_test
