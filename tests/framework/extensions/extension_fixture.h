// The extension tests' world: the dialog fixture, a registry in memory with the test object's ProgID
// and the sample extension server registered, and the server's call log.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/com/registry.h"
#include "platform/com/runtime.h"
#include "tests/extension_libs/sample_extensions.h"
#include "tests/framework/dialogs/dialog_fixture.h"

namespace ext_test {

// Gives each extension test a registry in memory and a loaded sample server. RegisterClass writes
// the keys that lead from class to ProgID and back, using GuidText for the braced form. SetUp
// registers the classes before loading the server, then fetches the server's exported functions
// into the members that tests use to read and reset its log. TearDown checks that no sample object
// is still alive.
inline std::wstring GuidText(REFCLSID clsid) {
  // A GUID in braces takes 38 characters and the terminator one more, so 40 is enough.
  wchar_t text[40];
  StringFromGUID2(clsid, text, 40);
  return text;
}

// With an empty server only the two ProgID mappings are written, so the class can be named but has
// no server to load it from.
inline void RegisterClass(REFCLSID clsid, const std::wstring& progId, const std::string& server) {
  HKEY key = nullptr;
  const std::wstring base = L"CLSID\\" + GuidText(clsid);
  if (!server.empty()) {
    RegCreateKeyW(HKEY_CLASSES_ROOT, (base + L"\\InprocServer32").c_str(), &key);
    // The null name sets the key's default value. Widening byte by byte is right only for ASCII
    // paths.
    RegSetString(key, nullptr, std::wstring(server.begin(), server.end()));
    RegCloseKey(key);
  }
  RegCreateKeyW(HKEY_CLASSES_ROOT, (base + L"\\ProgID").c_str(), &key);
  RegSetString(key, nullptr, progId);
  RegCloseKey(key);
  RegCreateKeyW(HKEY_CLASSES_ROOT, (progId + L"\\CLSID").c_str(), &key);
  RegSetString(key, nullptr, GuidText(clsid));
  RegCloseKey(key);
}

class ExtensionFixture : public dlg_test::DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    RegistryUseMemory();
    const std::string server = std::string(ESF_LIB_DIR) + "/libsample_extensions.so";
    RegisterClass(dlg_test::kObjClsid, L"EsfTest.Obiekt.1", "");
    RegisterClass(sample_extensions::kController, L"EsfTest.SampleController.1", server);
    RegisterClass(sample_extensions::kNoDispatch, L"EsfTest.NoDispatch.1", server);
    RegisterClass(sample_extensions::kControl, L"EsfTest.SampleControl.1", server);
    void* handle = nullptr;
    std::string error;
    ASSERT_EQ(CoLoadServerModule(server.c_str(), &handle, &error), S_OK) << error;
    // The casts are unchecked: these types must match the signatures the server exports.
    log_ = reinterpret_cast<sample_extensions::LogFn>(CoGetServerProc(handle, "SampleExtensionLog"));
    reset_ = reinterpret_cast<sample_extensions::ResetFn>(CoGetServerProc(handle, "SampleExtensionReset"));
    activation_ =
        reinterpret_cast<sample_extensions::SetActivationFn>(CoGetServerProc(handle, "SampleExtensionSetActivation"));
    live_ = reinterpret_cast<sample_extensions::LiveObjectsFn>(CoGetServerProc(handle, "SampleExtensionLiveObjects"));
    // Stops here if an export was not found, before the pointers are called below.
    ASSERT_TRUE(log_ && reset_ && activation_ && live_);
    reset_();
    activation_(sample_extensions::kAnswerNothing);
  }
  void TearDown() override {
    // Runs after the test body's locals are destroyed, so references held by its dialogs no longer
    // count.
    EXPECT_EQ(live_(), 0) << "a sample object was not released";
    RegistryUseMemory();
    DialogFixture::TearDown();
  }
  std::string Calls() const { return log_(); }

  sample_extensions::LogFn log_ = nullptr;
  sample_extensions::ResetFn reset_ = nullptr;
  sample_extensions::SetActivationFn activation_ = nullptr;
  sample_extensions::LiveObjectsFn live_ = nullptr;
};

}  // namespace ext_test
