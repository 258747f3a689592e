// The COM run time of the process: creating objects by class id (class objects registered in the
// process, the platform's own classes, then in-process servers found through the registry and loaded
// with dlopen), ProgIDs, running objects, and the Global Interface Table. One apartment, one thread
// model: nothing is marshalled.
#pragma once

#include <string>

#include "platform/com/com.h"

enum CLSCTX : DWORD {
  CLSCTX_INPROC_SERVER = 0x1,
  CLSCTX_INPROC_HANDLER = 0x2,
  CLSCTX_LOCAL_SERVER = 0x4,
  CLSCTX_REMOTE_SERVER = 0x10,
  CLSCTX_SERVER = 0x15,
  CLSCTX_ALL = 0x17,
};
constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr DWORD REGCLS_SINGLEUSE = 0;
constexpr DWORD REGCLS_MULTIPLEUSE = 1;

HRESULT CoInitialize(void* reserved);
HRESULT CoInitializeEx(void* reserved, DWORD flags);
void CoUninitialize();

// Creates an object: the class object for clsid, then its CreateInstance(outer, riid, ppv).
// Unknown class: REGDB_E_CLASSNOTREG. A server that cannot be loaded: CO_E_DLLNOTFOUND (no such file)
// or CO_E_ERRORINDLL, with error information naming the file and the reason.
[[nodiscard]] HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** ppv);
[[nodiscard]] HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* serverInfo, REFIID riid, void** ppv);
// Class objects of the process itself, found before the registry.
[[nodiscard]] HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* classObject, DWORD context, DWORD flags,
                                            DWORD* cookie);
HRESULT CoRevokeClassObject(DWORD cookie);
// Unloads the servers whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();
// Objects here have no outside connections; kept for callers that cut them.
HRESULT CoDisconnectObject(IUnknown* object, DWORD reserved);

// ProgID -> CLSID through HKCR\<ProgID>\CLSID, following CurVer for a version-independent ProgID.
// A failure (CO_E_CLASSSTRING for an unknown ProgID) leaves *clsid zero.
[[nodiscard]] HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);
// The registered ProgID of a class (free with CoTaskMemFree); REGDB_E_CLASSNOTREG when it has none.
[[nodiscard]] HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId);

struct IRunnableObject : IUnknown {
  [[nodiscard]] virtual HRESULT GetRunningClass(CLSID* clsid) = 0;
  [[nodiscard]] virtual HRESULT Run(void* bindContext) = 0;
  virtual BOOL IsRunning() = 0;
  [[nodiscard]] virtual HRESULT LockRunning(BOOL lock, BOOL lastUnlockCloses) = 0;
  [[nodiscard]] virtual HRESULT SetContainedObject(BOOL contained) = 0;
};
ESF_IID(IRunnableObject, "00000126-0000-0000-C000-000000000046");
// Puts an object into the running state (IRunnableObject::Run when it has it; S_OK otherwise).
HRESULT OleRun(IUnknown* object);

// ---- in-process servers --------------------------------------------------------------------------
// Loads a server by its absolute path (once per process; later calls give the same handle). Never
// searches the library path. False with a message naming the file when it does not load.
[[nodiscard]] HRESULT CoLoadServerModule(const char* path, void** handle, std::string* error);
// An export of a loaded server, or null.
void* CoGetServerProc(void* handle, const char* name);

// Classes built into the platform (ADO, the Global Interface Table, ...), found before the registry:
// knows tells whether a class is the provider's, create makes one, progIds (may be null) maps the
// provider's ProgIDs.
typedef bool (*ComClassKnown)(REFCLSID clsid);
typedef HRESULT (*ComClassProvider)(REFCLSID clsid, IUnknown* outer, REFIID riid, void** ppv);
typedef bool (*ComProgIdProvider)(LPCOLESTR progId, CLSID* clsid);
void CoRegisterBuiltinClasses(ComClassKnown knows, ComClassProvider create, ComProgIdProvider progIds);
// A class object for one class of a provider: its CreateInstance hands the class id to create.
[[nodiscard]] HRESULT CoCreateProviderFactory(ComClassProvider create, REFCLSID clsid, REFIID riid, void** ppv);

// ---- Global Interface Table ----------------------------------------------------------------------
// Process-wide table of interfaces by cookie. The table keeps a reference until the cookie is revoked.
struct IGlobalInterfaceTable : IUnknown {
  [[nodiscard]] virtual HRESULT RegisterInterfaceInGlobal(IUnknown* object, REFIID riid, DWORD* cookie) = 0;
  [[nodiscard]] virtual HRESULT RevokeInterfaceFromGlobal(DWORD cookie) = 0;
  [[nodiscard]] virtual HRESULT GetInterfaceFromGlobal(DWORD cookie, REFIID riid, void** ppv) = 0;
};
ESF_IID(IGlobalInterfaceTable, "00000146-0000-0000-C000-000000000046");
inline constexpr CLSID CLSID_StdGlobalInterfaceTable = MakeGuid("00000323-0000-0000-C000-000000000046");
