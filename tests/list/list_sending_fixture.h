// A list whose sending classes (with the stand-in connector) are registered for each test.
#pragma once

#include "tests/list/list_fixture.h"
#include "tests/sending/sending_fixture.h"

namespace list_test {

class ListWithSendingClasses : public ListFixture {
 protected:
  void SetUp() override {
    ListFixture::SetUp();
    classes_.Register();
  }
  void TearDown() override {
    classes_.Revoke();
    ListFixture::TearDown();
  }

  sending_test::SendingClasses classes_;
};

}  // namespace list_test
