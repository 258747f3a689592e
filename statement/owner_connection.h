// The connection a document object's own queries run on.
#pragma once

#include "morfalon/vkt_interfaces.h"
#include "platform/ado/ado.h"

// The owner's connection (inside its transaction, when one is open), else the host instance's.
_ConnectionPtr OwnerConnection(IVktDataFactory* owner);
