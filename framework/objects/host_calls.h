// The framework's calls into the host instance (IVktInstance), in one place.
#pragma once

#include <string>

#include "morfalon/vkt_interfaces.h"
#include "platform/atl/atlbase.h"

// The object queried for IVktInstance; null when there is none or it does not answer.
CComPtr<IVktInstance> VktQueryInstance(IUnknown* from);
// The host's answer on a right; on refusal info receives the host's text.
[[nodiscard]] HRESULT VktRightCheck(IVktInstance* instance, LONG right, std::wstring* info);
[[nodiscard]] HRESULT VktRefreshAllServices(IVktInstance* instance, REFCLSID clsid, LONG kind, const VARIANT& id);
[[nodiscard]] HRESULT VktSetLastTriggerError(IVktInstance* instance, BSTR text);
