// The world of the lifecycle tests: a host instance over a test database (one identity answers
// IVktInstance and the host's data services) that records its broadcasts and tips, a business object
// of the header's shape whose hooks the test steers, and an observer that records what it is told.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "framework/objects/change_log.h"
#include "framework/objects/observer_events.h"
#include "platform/com/runtime.h"
#include "platform/mfc/ui_driver.h"
#include "tests/framework/objects/test_object.h"
#include "tests/static_class_factory.h"

namespace lifecycle_test {

using esf_test::Ref;

// LifecycleObject reports this id and the fixture registers classObject_ under it. The two must
// agree, or NewFromSource, which creates its source by class id, would not reach the RoadFactory.
inline constexpr CLSID kLifecycleClsid = MakeGuid("5B7E2C61-0A4D-4E8B-9F13-2C6D7A8B9E01");

// Acts as the outer object around the host's data services: it answers its own two interfaces and
// passes every other request to inner_. Its lifetime belongs to the fixture's unique_ptr, not to
// the reference count.
class RoadsHost final : public IVktInstance, public IPx2Instance {
 public:
  explicit RoadsHost(esf::host::HostDatabase* db) {
    IUnknown* inner = nullptr;
    // Passing this as the outer identity makes the services part of the host. The inner pointer is
    // kept as an owned reference, while services_ is only used for direct calls and is not
    // released separately.
    EXPECT_EQ(S_OK, esf::host::HostDataServices::Create(db, static_cast<IVktInstance*>(this), &inner, &services_));
    inner_ = inner;
  }
  ~RoadsHost() { inner_->Release(); }
  RoadsHost(const RoadsHost&) = delete;
  RoadsHost& operator=(const RoadsHost&) = delete;

  [[nodiscard]] HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // COM identity needs the same pointer for every IUnknown request. The cast goes through
    // IVktInstance because two bases each bring an IUnknown.
    if (riid == IID_IUnknown || riid == IID_IVktInstance) {
      *ppv = static_cast<IVktInstance*>(this);
      AddRef();
      return S_OK;
    }
    if (riid == IID_IPx2Instance) {
      // Refusing here, rather than falling through to inner_, makes the px2 flag alone decide
      // whether the interface is present.
      if (!px2) return E_NOINTERFACE;
      *ppv = static_cast<IPx2Instance*>(this);
      AddRef();
      return S_OK;
    }
    return inner_->QueryInterface(riid, ppv);
  }
  ULONG AddRef() override { return ++refs; }
  // Reaching zero deletes nothing; the count is only kept, starting from 1.
  ULONG Release() override { return --refs; }

  [[nodiscard]] HRESULT RightCheck(LONG right, BSTR* info) override { return services_->RightCheck(right, info); }
  [[nodiscard]] HRESULT RefreshAllServices(REFCLSID clsid, tagRefreshType kind, VARIANT context) override {
    // The _variant_t takes its own copy of the context, so a test can read the id after the
    // caller's VARIANT is gone.
    refreshes.push_back({clsid, kind, _variant_t(context)});
    return S_OK;
  }
  [[nodiscard]] HRESULT GetParam(LONG number, IUnknown** value) override { return services_->GetParam(number, value); }
  [[nodiscard]] HRESULT GetParamFromDb(LONG number, IUnknown** value) override {
    return services_->GetParamFromDb(number, value);
  }
  [[nodiscard]] HRESULT GetParamFromDbEx(LONG number, VARIANT context, VARIANT extra, IUnknown** value) override {
    return services_->GetParamFromDbEx(number, context, extra, value);
  }
  [[nodiscard]] HRESULT ShowInfoTip(BSTR, BSTR text, HWND window) override {
    tips.push_back({Text(text), window});
    return S_OK;
  }
  [[nodiscard]] HRESULT ShowInfoTipEx(BSTR title, BSTR text, BSTR, HWND window) override {
    return ShowInfoTip(title, text, window);
  }
  [[nodiscard]] HRESULT SetLastTriggerError(BSTR) override { return S_OK; }
  [[nodiscard]] HRESULT RightShowTip(LONG, HWND) override { return S_OK; }
  [[nodiscard]] HRESULT GetConfigNode(BSTR, IXMLDOMNode**) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT IsServiceBanned(BSTR) override { return S_FALSE; }
  [[nodiscard]] HRESULT ShowInfoObject(VARIANT, VARIANT, LONG) override { return E_NOTIMPL; }
  // The automation product (present when px2 is set) lets every flag change go on.
  [[nodiscard]] HRESULT BeforeFlagSet(LONG, LONG, VARIANT, VARIANT, VARIANT) override { return S_OK; }
  [[nodiscard]] HRESULT AfterFlagSet(LONG, LONG, VARIANT, VARIANT, VARIANT) override { return S_OK; }

  // The pointer is borrowed, so callers must not release it. If the query fails, the test records
  // a failure and gets null.
  IVktDataFactory* Factory() {
    IVktDataFactory* factory = nullptr;
    EXPECT_EQ(S_OK, QueryInterface(IID_IVktDataFactory, reinterpret_cast<void**>(&factory)));
    if (factory) factory->Release();  // the host outlives every use in a test
    return factory;
  }

  // A null BSTR is a valid empty string in COM, so it gives an empty result instead of being
  // passed to the conversion.
  static std::string Text(BSTR b) { return b ? _com_util::ToUtf8(b, SysStringLen(b)) : std::string(); }

  struct Refresh {
    CLSID clsid;
    tagRefreshType kind;
    _variant_t id;
  };
  struct Tip {
    std::string text;
    HWND window;
  };
  std::vector<Refresh> refreshes;
  std::vector<Tip> tips;
  bool px2 = false;
  ULONG refs = 1;

 private:
  esf::host::HostDataServices* services_ = nullptr;
  IUnknown* inner_ = nullptr;
};

// A header-shaped object (header row, element rows) whose hooks answer as the test says.
class LifecycleObject : public esf_test::TestObject {
 public:
  explicit LifecycleObject(VKT_RECORDSET_DESC* sets = esf_test::kHeaderSets, LONG count = 2) : TestObject(sets, count) {
    EXPECT_EQ(S_OK, SetCheckRights(1));
  }
  CLSID GetCLSID() override { return kLifecycleClsid; }

  // Validation: an empty name is refused; a taken name too.
  bool requireName = false;
  // Both checks run even when the first fails, so each can add to the error list, and the first
  // failure is the one returned. For a taken name such as O'Brien, RequireValue passes and the
  // E_FAIL comes from RequireUnique.
  [[nodiscard]] HRESULT ValidateObject() override {
    if (!requireName) return S_OK;
    HRESULT result = RequireValue(L"sfn_Nazwa", 600, 101, "Należy podać nazwę.", 0, E_FAIL);
    const HRESULT unique = RequireUnique(L"sfn_Nazwa", 600, 101, "Nazwa jest zajęta.", 0, true, E_FAIL);
    return FAILED(result) ? result : unique;
  }

  // Dialogs: the answer of ShowDialog, and what the test wants to see while it is up.
  LONG dialogAnswer = 1;
  std::function<void()> whileShown;
  std::vector<LONG> canShowModes;
  HRESULT canShowResult = S_OK;
  HRESULT canEditResult = S_OK;
  std::vector<LONG> closedAnswers;
  int dialogs = 0;
  [[nodiscard]] HRESULT CanShowDialog(LONG mode) override {
    canShowModes.push_back(mode);
    return canShowResult;
  }
  LONG ShowDialog(HWND) override {
    ++dialogs;
    // Runs before the answer is read, so the callback may still change dialogAnswer.
    if (whileShown) whileShown();
    return dialogAnswer;
  }
  void OnDialogClosed(LONG answer, HWND) override { closedAnswers.push_back(answer); }
  [[nodiscard]] HRESULT CanEdit() override { return canEditResult; }
  LONG operationState = 1;
  LONG GetOperationState(LONG_PTR) override { return operationState; }

  std::string name;
  std::string question;
  std::string GetObjectName() override { return name; }
  std::string GetDeleteQuestion() override { return question; }

  using CComVktObject::PrintObject;
  LONG printAnswer = 0;
  int prints = 0;
  // Overriding this overload alone would hide the base's PrintObject that takes a host, which the
  // tests call; the using declaration keeps it visible.
  LONG PrintObject(HWND) override {
    ++prints;
    return printAnswer;
  }

  [[nodiscard]] HRESULT OnAfterCopy(VARIANT sourceId) override {
    // Kept so a test can check which source the duplicate was told about.
    copiedFrom = _variant_t(sourceId);
    return S_OK;
  }
  _variant_t copiedFrom;

  _variant_t Field(const wchar_t* column, LONG set = 0) { return Set(set)->GetCollect(_variant_t(column)); }
  void Put(const wchar_t* column, const _variant_t& value, LONG set = 0) {
    Set(set)->PutCollect(_variant_t(column), value);
  }
  bool Locked() { return GetLock().IsLocked(); }
  // The id is VT_EMPTY until a new object is saved, and again after its first save fails; check vt
  // before converting it to a number.
  _variant_t Id() {
    _variant_t id;
    EXPECT_EQ(S_OK, GetId(&id));
    return id;
  }
};

// The class object that makes LifecycleObjects (the duplicate road creates its source by class id).
class RoadFactory : public esf_test::StaticClassFactory {
 public:
  [[nodiscard]] HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    LifecycleObject* object = new LifecycleObject(sets, count);
    ++made;
    const HRESULT hr = object->QueryInterface(riid, ppv);
    // Drops the creation reference. After a successful query the caller holds the only one left;
    // after a failed query this destroys the object.
    object->Release();
    return hr;
  }
  int made = 0;
  // Read at each CreateInstance, so a test sets sets and count together before duplicating, as
  // with kDispatchSets and 3.
  VKT_RECORDSET_DESC* sets = esf_test::kHeaderSets;
  LONG count = 2;
};

class Observer : public esf_test::ComFake<IStateChangeObserver> {
 public:
  [[nodiscard]] HRESULT OnSaved() override { return Event(VKT_ON_SAVED); }
  [[nodiscard]] HRESULT OnDeleted() override { return Event(VKT_ON_DELETED); }
  [[nodiscard]] HRESULT OnBeforeSave() override { return Event(VKT_ON_BEFORE_SAVE); }
  [[nodiscard]] HRESULT OnCommitted() override { return Event(VKT_ON_COMMITTED); }
  [[nodiscard]] HRESULT OnRolledBack() override { return Event(VKT_ON_ROLLED_BACK); }

  std::vector<LONG> events;
  // Tests put this back to -1 to let every event succeed.
  LONG failOn = -1;
  HRESULT failure = E_FAIL;
  std::function<void(LONG)> onEvent;

 private:
  HRESULT Event(VktObserverEvent event) {
    // Recorded before the answer is chosen, so the event that fails is in the list too: a save
    // failed at VKT_ON_SAVED still lists it, followed by VKT_ON_ROLLED_BACK.
    events.push_back(event);
    // Runs inside the operation being observed, so a callback can change the database within the
    // save's own transaction, which is how the failed commit is provoked.
    if (onEvent) onEvent(event);
    return event == failOn ? failure : S_OK;
  }
};

class LifecycleFixture : public esf_test::HostDbFixture {
 protected:
  void SetUp() override {
    esf_test::HostDbFixture::SetUp();
    host_ = std::make_unique<RoadsHost>(db_.get());
    // COM is given the address of a fixture member, so the registration has to be revoked before
    // the fixture is destroyed.
    ASSERT_EQ(S_OK, CoRegisterClassObject(kLifecycleClsid, &classObject_, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                          &cookie_));
  }
  void TearDown() override {
    CoRevokeClassObject(cookie_);
    // The host was built over db_, so it goes before the base fixture's teardown.
    host_.reset();
    esf_test::HostDbFixture::TearDown();
  }

  IVktDataFactory* Owner() { return host_->Factory(); }
  IVktInstance* Host() { return host_.get(); }

  // A stored header row with the given name; its id.
  LONG StoreHeader(const std::wstring& name) {
    // The name is spliced into the SQL text, so a quote must arrive doubled: O''Brien stores
    // O'Brien. The insert bypasses the business object, so no refresh is recorded.
    Plain()->Execute(
        (L"INSERT INTO es_SprawozdanieFinNaglowek (sfn_Nazwa, sfn_Typ) VALUES ('" + name + L"', 1)").c_str());
    return static_cast<LONG>(Scalar(L"SELECT MAX(sfn_Id) FROM es_SprawozdanieFinNaglowek"));
  }
  LONG Locks() { return Count(L"pel_blokada"); }
  LONG Headers() { return Count(L"es_SprawozdanieFinNaglowek"); }
  // The description of the thread's error information (empty when there is none).
  static std::string ErrorText() {
    IErrorInfo* info = nullptr;
    // GetErrorInfo hands over the thread's error object and clears it, so a second call gives an
    // empty string; keep the result if it is needed twice.
    if (GetErrorInfo(0, &info) != S_OK || !info) return std::string();
    BSTR text = nullptr;
    EXPECT_EQ(S_OK, info->GetDescription(&text));
    info->Release();
    const std::string out = RoadsHost::Text(text);
    SysFreeString(text);
    return out;
  }
  // Takes away every right of the logged-on user.
  void RevokeRights() { Plain()->Execute(L"UPDATE pd_Uzytkownik SET uz_Administrator = 0"); }

  std::unique_ptr<RoadsHost> host_;
  RoadFactory classObject_;
  DWORD cookie_ = 0;
};

}  // namespace lifecycle_test
