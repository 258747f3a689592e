// A class object that lives for the whole test, never deleted. Derive and give CreateInstance.
#pragma once

#include "tests/com_fake.h"

namespace esf_test {

class StaticClassFactory : public ComFake<IClassFactory> {
 public:
  [[nodiscard]] HRESULT LockServer(BOOL) override { return S_OK; }
};

}  // namespace esf_test
