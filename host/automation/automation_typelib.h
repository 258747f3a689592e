// The automation product's type library, which the host stands in for: its text is the host's
// "TYPELIB" resource 1, registered as any type library is.
#pragma once

#include "platform/com/com.h"

namespace esf::host {

// Registers the library for this host image in the registry in use.
[[nodiscard]] HRESULT RegisterAutomationTypeLib();

}  // namespace esf::host
