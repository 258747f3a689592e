// The COM fake of the tests: an object that a test keeps (on the stack, in a fixture) and hands out as a
// COM object. Its IUnknown is the ATL layer's for objects only handed out: it answers the faces, counts
// the references from the test's own one, and shows the count; the last release leaves it be.
#pragma once

#include "platform/atl/atlcom.h"

namespace esf_test {

template <class Identity, class... Faces>
class ComFake : public CComHandout<Identity, Faces...> {
 public:
  ComFake() = default;
  ~ComFake() override = default;
  using CComHandout<Identity, Faces...>::References;

 protected:
  void OnFinalRelease() override {}
};

}  // namespace esf_test
