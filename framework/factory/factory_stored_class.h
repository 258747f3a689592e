// The host's definable object as a class of the module's class factory. It is kept out of the
// registry, so that the module registers what it always did; the host stand-in reaches it through the
// module's DllGetClassObject.
#pragma once

#include "platform/com/comdef.h"

// Makes a new definable object and answers its interface riid (one reference). No aggregation.
[[nodiscard]] HRESULT CreateFactoryStoredObject(IUnknown* outer, REFIID riid, void** ppv);
