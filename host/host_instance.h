// The host instance that the host hands to the module: IVktInstance of its own with the host's data
// services inside (data factory, user, fiscal year, texts), the host's configuration XML, the period
// context when the host works in periods, and the list of open services that hear every refresh
// notice. It registers itself where the module's framework looks for it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/data/data_factory.h"
#include "morfalon/vkt_host.h"
#include "morfalon/vkt_view.h"
#include "platform/atl/atlbase.h"
#include "platform/com/comdef.h"
#include "platform/msxml/msxml.h"

namespace esf::host {

// The configuration the host starts with: the associated services of the statement list.
extern const wchar_t kDefaultHostConfiguration[];

class HostInstance final : public IVktInstance, public IHostPeriod, public IVktSkin {
 public:
  [[nodiscard]] static HRESULT Create(HostDatabase* db, std::unique_ptr<HostInstance>* out);
  ~HostInstance();
  HostInstance(const HostInstance&) = delete;
  HostInstance& operator=(const HostInstance&) = delete;

  // ---- IUnknown: lives as long as its owner; references only keep track ------------------------
  [[nodiscard]] HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override { return --refs_; }
  IUnknown* GetUnknown() { return static_cast<IVktInstance*>(this); }

  // ---- IVktInstance ----------------------------------------------------------------------------
  [[nodiscard]] HRESULT RightCheck(LONG right, BSTR* info) override { return services_->RightCheck(right, info); }
  // Every registered service hears the notice, in the order they were registered; the notice is kept.
  [[nodiscard]] HRESULT RefreshAllServices(REFCLSID clsid, tagRefreshType kind, VARIANT context) override;
  [[nodiscard]] HRESULT GetParam(LONG number, IUnknown** value) override { return services_->GetParam(number, value); }
  [[nodiscard]] HRESULT GetParamFromDb(LONG number, IUnknown** value) override {
    return services_->GetParamFromDb(number, value);
  }
  [[nodiscard]] HRESULT GetParamFromDbEx(LONG number, VARIANT context, VARIANT extra, IUnknown** value) override {
    return services_->GetParamFromDbEx(number, context, extra, value);
  }
  [[nodiscard]] HRESULT ShowInfoTip(BSTR title, BSTR text, HWND window) override {
    return ShowInfoTipEx(title, text, nullptr, window);
  }
  [[nodiscard]] HRESULT ShowInfoTipEx(BSTR title, BSTR text, BSTR trigger, HWND window) override;
  [[nodiscard]] HRESULT SetLastTriggerError(BSTR) override { return S_OK; }
  // The refusal's text as the host's tip, titled with the host's text 0; nothing when the right is held.
  [[nodiscard]] HRESULT RightShowTip(LONG right, HWND window) override;
  // E_FAIL (and null) when the XPath finds nothing or is not valid.
  [[nodiscard]] HRESULT GetConfigNode(BSTR xpath, IXMLDOMNode** node) override;
  // Banned: a /cfg/banned/service element whose progid attribute is the ProgID.
  [[nodiscard]] HRESULT IsServiceBanned(BSTR progId) override;
  // A receipt (object 93, its DOM document the context) is shown as a document of the UI driver;
  // E_INVALIDARG for any other object or a context that is no document.
  [[nodiscard]] HRESULT ShowInfoObject(VARIANT object, VARIANT context, LONG flags) override;

  // ---- IHostPeriod (answered only after SetPeriod) ---------------------------------------------
  [[nodiscard]] HRESULT ReservedPd03() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedPd04() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedPd05() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedPd06() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedPd07() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedPd08() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedPd09() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedPd10() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT GetCurrentPeriodDates(DATE* first, DATE* last) override;

  // ---- IVktSkin: nothing is drawn, so every bitmap is the empty one ----------------------------
  [[nodiscard]] HRESULT GetBitmap(LONG bitmapId, LONG size, void** bitmap) override;

  // ---- the host's side -------------------------------------------------------------------------
  // Replaces the configuration document; false (the old one kept) when the text is no XML.
  bool SetConfiguration(const std::wstring& xml);
  // From now on the host works in periods: it answers the period context with these dates (and so
  // counts as a host of periods rather than of fiscal years).
  void SetPeriod(DATE first, DATE last);
  // A change the module announced through RefreshAllServices once it was stored: the object's class,
  // the kind of change and the object's id. What a command did is read from these, not from the rows.
  struct Notice {
    CLSID clsid;
    tagRefreshType kind;
    _variant_t id;
  };
  const std::vector<Notice>& Notices() const { return notices_; }
  // Services that hear refresh notices; a service is registered once and removed by identity.
  void RegisterService(IVktRefresh* service);
  void UnregisterService(IVktRefresh* service);
  size_t ServiceCount() const { return refreshTargets_.size(); }

  IVktDataFactory* Factory();
  HostDataServices* DataServices() const { return services_; }

 private:
  HostInstance() = default;
  HostDataServices* services_ = nullptr;
  IUnknown* inner_ = nullptr;
  CComPtr<IGlobalInterfaceTable> git_;
  DWORD cookie_ = 0;
  ULONG refs_ = 1;
  CComPtr<IXMLDOMDocument> config_;
  bool hasPeriod_ = false;
  DATE periodFirst_ = 0, periodLast_ = 0;
  std::vector<CComPtr<IVktRefresh>> refreshTargets_;
  std::vector<Notice> notices_;
};

}  // namespace esf::host
