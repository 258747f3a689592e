// The framework's calls into the host instance (IVktInstance), in one place.
#pragma once

#include <string>

#include "morfalon/vkt_interfaces.h"

// The object queried for IVktInstance; null (and E_NOINTERFACE) when it does not answer.
HRESULT VktQueryInstance(IUnknown* from, IVktInstance** instance);
void VktReleaseInstance(IVktInstance* instance);
// The host's answer on a right; on refusal info receives the host's text.
HRESULT VktRightCheck(IVktInstance* instance, LONG right, std::wstring* info);
HRESULT VktRefreshAllServices(IVktInstance* instance, REFCLSID clsid, LONG kind, const VARIANT& id);
HRESULT VktSetLastTriggerError(IVktInstance* instance, BSTR text);
