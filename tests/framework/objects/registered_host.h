// A host database with the test host registered as the process's host instance (the Global Interface
// Table cookie in the framework library's process state), as the host does when it loads the module.
#pragma once

#include <memory>

#include "morfalon/process_state.h"
#include "platform/com/runtime.h"
#include "tests/framework/objects/change_log_host.h"
#include "tests/framework/objects/test_object.h"

namespace esf_test {

class RegisteredHostFixture : public HostDbFixture {
 protected:
  void SetUp() override {
    HostDbFixture::SetUp();
    host_ = std::make_unique<TestHost>(db_.get());
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_ALL, IID_IGlobalInterfaceTable,
                                     reinterpret_cast<void**>(&git_)));
    ASSERT_EQ(S_OK,
              git_->RegisterInterfaceInGlobal(static_cast<IVktInstance*>(host_.get()), IID_IVktInstance, &cookie_));
    VxlGetProcessState()->m_dwInstanceCookie = cookie_;
  }
  void TearDown() override {
    VxlGetProcessState()->m_dwInstanceCookie = 0;
    if (git_) {
      EXPECT_EQ(S_OK, git_->RevokeInterfaceFromGlobal(cookie_));
      git_->Release();
      git_ = nullptr;
    }
    host_.reset();
    HostDbFixture::TearDown();
  }

  std::unique_ptr<TestHost> host_;
  IGlobalInterfaceTable* git_ = nullptr;
  DWORD cookie_ = 0;
};

}  // namespace esf_test
