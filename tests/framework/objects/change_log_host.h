// A host instance for the change-log, own-flag and object-type tests: IVktInstance of its own with the
// host's data services aggregated (one identity answers IVktInstance, IVktDataFactory and
// IVktUserContext), and, when switched on, the automation product's IPx2Instance and a frame whose
// active view has a window. Notices and hook calls are recorded.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/data/data_factory.h"
#include "morfalon/vkt_host.h"
#include "platform/com/comdef.h"
#include "tests/com_fake.h"

namespace esf_test {

// Parameter and right calls go on to services_, notices collect in tips and flag hooks in hooks,
// while px2, frame, activeView and beforeAnswer are read at each call, so a test can switch them
// at any time. Release only counts and never deletes: the C++ owner ends the host's life, and no
// interface pointer taken from it may be used after that.
class TestHost final : public IVktInstance, public IPx2Instance, public IVktFrame {
 public:
  explicit TestHost(esf::host::HostDatabase* db) {
    IUnknown* inner = nullptr;
    // The host passes itself as the outer object of the aggregate. inner is the reference it keeps
    // and gives back in the destructor; services_ is held as a plain pointer and is not released.
    EXPECT_EQ(S_OK, esf::host::HostDataServices::Create(db, static_cast<IVktInstance*>(this), &inner, &services_));
    inner_ = inner;
    view_.host = this;
  }
  ~TestHost() { inner_->Release(); }
  // A copy would release inner_ a second time, and its view_.host would still point at the first
  // host.
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  [[nodiscard]] HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // COM identity needs one pointer for IUnknown, and the class inherits it through several
    // bases, so the IVktInstance one is always used.
    if (riid == IID_IUnknown || riid == IID_IVktInstance)
      *ppv = static_cast<IVktInstance*>(this);
    else if (riid == IID_IPx2Instance && px2)
      *ppv = static_cast<IPx2Instance*>(this);
    else if (riid == IID_IVktFrame && frame)
      *ppv = static_cast<IVktFrame*>(this);
    else
      return inner_->QueryInterface(riid, ppv);
    // Reached only for the host's own interfaces; a request passed to inner_ has already returned
    // with that call's result.
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }

  // ---- IVktInstance ----------------------------------------------------------------------------
  [[nodiscard]] HRESULT RightCheck(LONG right, BSTR* info) override { return services_->RightCheck(right, info); }
  [[nodiscard]] HRESULT RefreshAllServices(REFCLSID, tagRefreshType, VARIANT) override { return S_OK; }
  [[nodiscard]] HRESULT GetParam(LONG number, IUnknown** value) override {
    // Counted before the call is passed on, so a failed read counts too. The three parameter
    // methods share this counter.
    ++paramCalls;
    return services_->GetParam(number, value);
  }
  [[nodiscard]] HRESULT GetParamFromDb(LONG number, IUnknown** value) override {
    ++paramCalls;
    return services_->GetParamFromDb(number, value);
  }
  [[nodiscard]] HRESULT GetParamFromDbEx(LONG number, VARIANT context, VARIANT extra, IUnknown** value) override {
    ++paramCalls;
    return services_->GetParamFromDbEx(number, context, extra, value);
  }
  [[nodiscard]] HRESULT ShowInfoTip(BSTR title, BSTR text, HWND window) override {
    tips.push_back({Text(title), Text(text), window});
    return S_OK;
  }
  [[nodiscard]] HRESULT ShowInfoTipEx(BSTR title, BSTR text, BSTR, HWND window) override {
    // The third text is dropped, so both kinds of notice look the same in tips.
    return ShowInfoTip(title, text, window);
  }
  [[nodiscard]] HRESULT SetLastTriggerError(BSTR) override { return S_OK; }
  [[nodiscard]] HRESULT RightShowTip(LONG, HWND) override { return S_OK; }
  [[nodiscard]] HRESULT GetConfigNode(BSTR, IXMLDOMNode**) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT IsServiceBanned(BSTR) override { return S_FALSE; }
  [[nodiscard]] HRESULT ShowInfoObject(VARIANT, VARIANT, LONG) override { return E_NOTIMPL; }

  // ---- IPx2Instance ----------------------------------------------------------------------------
  struct HookCall {
    // True from BeforeFlagSet, false from AfterFlagSet. Both go into one list, so a test can check
    // their order.
    bool before;
    LONG group, objectId;
    _variant_t flagId, flagText, comment;
  };
  [[nodiscard]] HRESULT BeforeFlagSet(LONG group, LONG objectId, VARIANT flagId, VARIANT flagText,
                                      VARIANT comment) override {
    hooks.push_back({true, group, objectId, flagId, flagText, comment});
    // The call is recorded before it is answered, so a refused one is still in hooks.
    return beforeAnswer;
  }
  [[nodiscard]] HRESULT AfterFlagSet(LONG group, LONG objectId, VARIANT flagId, VARIANT flagText,
                                     VARIANT comment) override {
    hooks.push_back({false, group, objectId, flagId, flagText, comment});
    return S_OK;
  }

  // ---- IVktFrame -------------------------------------------------------------------------------
  [[nodiscard]] HRESULT AddMenu(HMENU) override { return S_OK; }
  [[nodiscard]] HRESULT AddToolItem(LONG, void*, HMENU, BSTR, LONG) override { return S_OK; }
  [[nodiscard]] HRESULT AddPaneItem(LONG, BSTR, LONG) override { return S_OK; }
  [[nodiscard]] HRESULT ActivateServiceCLSID(REFCLSID, VARIANT) override { return S_OK; }
  [[nodiscard]] HRESULT GetActiveService(IUnknown** view) override {
    if (!view) return E_POINTER;
    *view = activeView ? static_cast<IOleWindow*>(&view_) : nullptr;
    // With activeView off the call still succeeds but gives a null pointer; otherwise the caller
    // gets a reference of its own.
    if (*view) (*view)->AddRef();
    return S_OK;
  }

  IVktDataFactory* Factory() {
    IVktDataFactory* factory = nullptr;
    EXPECT_EQ(S_OK, QueryInterface(IID_IVktDataFactory, reinterpret_cast<void**>(&factory)));
    if (factory) factory->Release();  // the host outlives every use in a test
    return factory;
  }

  struct Tip {
    std::string title, text;
    HWND window;
  };
  // The length comes from the BSTR itself, so text after an embedded null character is kept; a
  // null BSTR gives an empty string.
  static std::string Text(BSTR b) { return b ? _com_util::ToUtf8(b, SysStringLen(b)) : std::string(); }

  bool px2 = false;
  bool frame = false;
  bool activeView = true;
  HWND viewWindow = reinterpret_cast<HWND>(0x1234);
  HRESULT beforeAnswer = S_OK;
  std::vector<Tip> tips;
  std::vector<HookCall> hooks;
  int paramCalls = 0;
  ULONG refs = 1;
  esf::host::HostDataServices* services_ = nullptr;

 private:
  struct View : esf_test::ComFake<IOleWindow> {
    TestHost* host = nullptr;
    [[nodiscard]] HRESULT GetWindow(HWND* hwnd) override {
      *hwnd = host->viewWindow;
      return S_OK;
    }
    [[nodiscard]] HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  };
  View view_;
  IUnknown* inner_ = nullptr;
};

}  // namespace esf_test
