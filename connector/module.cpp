// The connector's entry points and object map.
#include "connector/module.h"

#include "connector/chooser.h"
#include "connector/connector.h"
#include "platform/base/resource.h"

namespace esf::connector {
namespace {
// Constructed before attach, whose priority number 1002 is higher, and destroyed after it, so the
// module object exists for both Init and Term.
CComModule theConnectorModule __attribute__((init_priority(1000)));
}  // namespace

HINSTANCE ConnectorInstance() { return ModuleHandleOf(&theConnectorModule); }

}  // namespace esf::connector

using esf::connector::CCoEsfConnector;
using esf::connector::CCoWyborCertyfikatu;
using esf::connector::CCoWyborCertyfikatuSink;

BEGIN_OBJECT_MAP(ConnectorObjectMap)
OBJECT_ENTRY(CLSID_CoEsfConnector, CCoEsfConnector)
OBJECT_ENTRY(CLSID_CoWyborCertyfikatu, CCoWyborCertyfikatu)
OBJECT_ENTRY(CLSID_CoWyborCertyfikatuSink, CCoWyborCertyfikatuSink)
END_OBJECT_MAP()

namespace {
// The object map opens when the image is loaded and closes when it is unloaded.
struct ModuleAttach {
  ModuleAttach() { _pAtlModule->Init(ConnectorObjectMap, esf::connector::ConnectorInstance()); }
  ~ModuleAttach() { _pAtlModule->Term(); }
} attach __attribute__((init_priority(1002)));
}  // namespace

// C linkage keeps each name unmangled, so a loader can look it up as written; default visibility
// exports it even from a build that hides symbols.
#define CONNECTOR_EXPORT extern "C" __attribute__((visibility("default")))

// S_FALSE keeps the image loaded: while the lock count is above zero, a caller may still run code
// in it.
CONNECTOR_EXPORT HRESULT DllCanUnloadNow() { return _pAtlModule->GetLockCount() == 0 ? S_OK : S_FALSE; }

CONNECTOR_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  return _pAtlModule->GetClassObject(clsid, riid, ppv);
}

// FALSE leaves a type library out of the registration, and DllUnregisterServer matches it.
CONNECTOR_EXPORT HRESULT DllRegisterServer() { return _pAtlModule->RegisterServer(FALSE); }

CONNECTOR_EXPORT HRESULT DllUnregisterServer() { return _pAtlModule->UnregisterServer(FALSE); }
