// The connection a business object's own queries run on: the one its owner, the data factory, hands out.
#pragma once

#include "morfalon/vkt_interfaces.h"
#include "platform/ado/ado.h"
#include "platform/atl/atlbase.h"

// The owner's connection as an ADO connection; null without an owner or when it hands out none.
_ConnectionPtr VktOwnerConnection(IVktDataFactory* owner);
// A connection handed out as IUnknown (hr: what handing it out returned) as an ADO connection; a failure
// raises its _com_error, and no connection raises E_POINTER.
_ConnectionPtr VktRequireConnection(HRESULT hr, IUnknown* unknown);
