// A host for the service tests: a fresh host database with the host instance and its frame over it,
// the test service created by its class through the frame (or by hand), and a scripted UI driver.
#pragma once

#include "host/frame/host_frame.h"
#include "host/host_instance.h"
#include "platform/com/registry.h"
#include "platform/com/runtime.h"
#include "platform/mfc/ui_driver.h"
#include "tests/framework/objects/test_object.h"
#include "tests/framework/services/test_service.h"
#include "tests/static_class_factory.h"

namespace esf_test {

class TestServiceFactory : public StaticClassFactory {
 public:
  [[nodiscard]] HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    CComObject<TestService>* service = nullptr;
    HRESULT hr = CComObject<TestService>::CreateInstance(&service);
    if (FAILED(hr)) return hr;
    service->AddRef();
    hr = service->QueryInterface(riid, ppv);
    if (SUCCEEDED(hr)) last = service;
    service->Release();
    return hr;
  }
  TestService* last = nullptr;
};

class ServiceFixture : public HostDbFixture {
 protected:
  void SetUp() override {
    HostDbFixture::SetUp();
    ASSERT_EQ(S_OK, esf::host::HostInstance::Create(db_.get(), &host_));
    ASSERT_EQ(S_OK, esf::host::HostFrame::Create(host_.get(), true, &frame_));
    const std::wstring tables = kTestServiceTables;
    for (size_t start = 0, end; (end = tables.find(L';', start)) != std::wstring::npos; start = end + 1)
      Exec(tables.substr(start, end - start));
  }
  void TearDown() override {
    if (service_) {
      // A service whose view was never made has none to destroy.
      const HRESULT destroyed = service_->Destroy();
      EXPECT_TRUE(destroyed == S_OK || destroyed == E_INVALIDARG) << destroyed;
      service_->Release();
      service_ = nullptr;
    }
    frame_.reset();
    host_.reset();
    HostDbFixture::TearDown();
  }

  // Makes the test service of the module by hand, with a view (and the filter pane given) and the frame
  // as its host window.
  TestService* MakeService(LONG moduleId, TestFilterPane* filterPane = nullptr) {
    CComObject<TestService>* service = nullptr;
    EXPECT_EQ(S_OK, CComObject<TestService>::CreateInstance(&service));
    service->AddRef();
    service_ = service;
    service->filterPane = filterPane;
    EXPECT_EQ(S_OK, service->Init(host_->Factory(), _variant_t()));
    EXPECT_EQ(S_OK, service->SetModuleId(moduleId));
    EXPECT_EQ(S_OK, service->Create(static_cast<IVktWnd*>(frame_.get()), static_cast<IVktInstance*>(host_.get())));
    return service;
  }

  // Registers the test service's class under a ProgID, as a registered service of the host would be.
  void RegisterTestService(const wchar_t* progId) {
    ASSERT_EQ(S_OK,
              CoRegisterClassObject(kTestServiceClsid, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_));
    HKEY key = nullptr;
    ASSERT_EQ(0, RegCreateKeyW(HKEY_CLASSES_ROOT, L"CLSID\\{5D7E1C52-8A3B-4F60-9E21-0C4B7A6D3F18}\\ProgID", &key));
    RegSetString(key, nullptr, progId);
    RegCloseKey(key);
    ASSERT_EQ(0, RegCreateKeyW(HKEY_CLASSES_ROOT, (std::wstring(progId) + L"\\CLSID").c_str(), &key));
    RegSetString(key, nullptr, L"{5D7E1C52-8A3B-4F60-9E21-0C4B7A6D3F18}");
    RegCloseKey(key);
    progId_ = progId;
  }
  void UnregisterTestService() {
    if (cookie_) CoRevokeClassObject(cookie_);
    cookie_ = 0;
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L"CLSID\\{5D7E1C52-8A3B-4F60-9E21-0C4B7A6D3F18}");
    if (!progId_.empty()) RegDeleteTreeW(HKEY_CLASSES_ROOT, progId_.c_str());
    progId_.clear();
  }

  void Exec(const std::wstring& sql) { Plain()->Execute(sql.c_str()); }

  // Makes a row of the service's upper list current (1: the first).
  static void SelectUpperRow(TestService* service, ROWCOL row) {
    CBaseGrid* grid = service->View()->GetUpperContainer().GetGrid();
    ASSERT_TRUE(grid && grid->SelectRowCol(row + grid->GetHeaderRows(), 1));
  }

  CScriptedUiDriver driver_;
  CUiDriverScope scope_{&driver_};
  std::unique_ptr<esf::host::HostInstance> host_;
  std::unique_ptr<esf::host::HostFrame> frame_;
  TestService* service_ = nullptr;
  TestServiceFactory factory;
  DWORD cookie_ = 0;
  std::wstring progId_;
};

}  // namespace esf_test
