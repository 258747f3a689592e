/*
 * Registers the type library of the image this code is linked into, found by a local constant's
 * address.
 */
#include "host/automation/automation_typelib.h"

#include "platform/atl/atlcom.h"
#include "platform/base/resource.h"

namespace esf::host {

namespace {
const int kInThisImage = 0;
}  // namespace

[[nodiscard]] HRESULT RegisterAutomationTypeLib() { return AtlRegisterTypeLib(ModuleHandleOf(&kInThisImage), nullptr); }

}  // namespace esf::host
