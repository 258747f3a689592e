#include "server/module.h"

#include <algorithm>
#include <cassert>
#include <iterator>

#include "framework/factory/factory_stored_class.h"
#include "framework/module/resource_ids.h"
#include "interfaces/module.h"
#include "server/coclasses.h"

namespace {
// The host stand-in's definable object in the object map: made by the class factory like the others,
// but with nothing to register (no registry script, no ProgID).
struct CFactoryStoredObjectClass {
  [[nodiscard]] static HRESULT UpdateRegistry(BOOL) { return S_OK; }
  DECLARE_CLASSFACTORY()
  struct _CreatorClass {
    static HRESULT CreateInstance(void* outer, REFIID riid, void** ppv) {
      return CreateFactoryStoredObject(static_cast<IUnknown*>(outer), riid, ppv);
    }
  };
  static LPCOLESTR GetObjectDescription() { return nullptr; }
  static const _ATL_CATMAP_ENTRY* GetCategoryMap() { return nullptr; }
  static void ObjectMain(bool) {}
};
}  // namespace

// The object map: the order of registration and of look-up.
BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_CoPkdLookup, CCoPkdLookup)
OBJECT_ENTRY(CLSID_CoSprawozdaniaFinansoweSvc, CCoSprawozdaniaFinansoweSvc)
OBJECT_ENTRY(CLSID_CoSprawozdanieFinElement, CCoSprawozdanieFinElement)
OBJECT_ENTRY(CLSID_CoSprawozdanieFinElementParam, CCoSprawozdanieFinElementParam)
OBJECT_ENTRY(CLSID_CoSprawozdanieFinHeader, CCoSprawozdanieFinHeader)
OBJECT_ENTRY(CLSID_CoSprawozdanieWysylka, CCoSprawozdanieWysylka)
OBJECT_ENTRY(CLSID_CoObiektDefiniowalny, CFactoryStoredObjectClass)
END_OBJECT_MAP()

// ---- CVestranoModule -----------------------------------------------------------------------------
CVestranoModule::CVestranoModule() = default;

CVestranoModule::~CVestranoModule() {
  if (m_pGIT) m_pGIT->Release();
  m_pGIT = nullptr;
}

LONG CVestranoModule::Lock() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  AfxOleLockApp();
  return AfxOleGetObjectCount();
}

LONG CVestranoModule::Unlock() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  AfxOleUnlockApp();
  const LONG count = AfxOleGetObjectCount();
  assert(count >= 0);  // every unlock gives back a lock that was taken
  return count;
}

LONG CVestranoModule::GetLockCount() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return AfxOleGetObjectCount();
}

void CVestranoModule::AddCommonRGSReplacements(std::vector<std::pair<std::wstring, std::wstring>>& map) {
  map.emplace_back(L"MODULE", GetModulePath());
  map.emplace_back(L"APPID", L"");
}

HRESULT CVestranoModule::GetGlobalInterfaceTable(IGlobalInterfaceTable** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!m_pGIT) {
    CComCritSecLock<CComCriticalSection> lock(m_csObjMap);
    if (!m_pGIT) {
      HRESULT hr = CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IGlobalInterfaceTable, reinterpret_cast<void**>(&m_pGIT));
      if (FAILED(hr)) return hr;
    }
  }
  m_pGIT->AddRef();
  *out = m_pGIT;
  return S_OK;
}

HRESULT CVestranoModule::UpdateRegistryAppId(BOOL doRegister) {
  wchar_t appId[40];
  StringFromGUID2(APPID_Vestrano, appId, 40);
  _ATL_REGMAP_ENTRY map[] = {{L"APPID", appId}, {nullptr, nullptr}};
  return UpdateRegistryFromResource(IDR_VESTRANO, doRegister, map);
}

HRESULT CVestranoModule::DllRegisterServer() {
  (void)UpdateRegistryAppId(TRUE);  // an in-process server runs without its AppID: the classes decide
  HRESULT hr = RegisterServer(TRUE);
  if (hr != S_OK) return hr;
  return COleObjectFactory::UpdateRegistryAll(TRUE) ? S_OK : SELFREG_E_CLASS;
}

HRESULT CVestranoModule::DllUnregisterServer() {
  (void)UpdateRegistryAppId(FALSE);  // an AppID left behind names no class: the classes decide
  HRESULT hr = UnregisterServer(TRUE);
  if (hr != S_OK) return hr;
  return COleObjectFactory::UpdateRegistryAll(FALSE) ? S_OK : SELFREG_E_CLASS;
}

// ---- CVestranoApp --------------------------------------------------------------------------------
BOOL CVestranoApp::InitInstance() {
  COleObjectFactory::RegisterAll();
  CVktSvcApp::InitInstance();
  return TRUE;
}

// ---- the module's life -----------------------------------------------------------------------------
// The module object first, then the application object, then the attach step: as the module's run-time
// start-up does before anything else of the module runs. Destruction goes the reverse way.
CVestranoModule theModule __attribute__((init_priority(1000)));
CVestranoApp theApp __attribute__((init_priority(1001)));

namespace {
// The DLL's attach and detach: the object map is opened and the application started when the module is
// loaded; the application ends and the map closes when it is unloaded.
struct ModuleAttach {
  ModuleAttach() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    // A class is looked up in the map by its first entry: each is there once.
    for (const _ATL_OBJMAP_ENTRY* e = ObjectMap; e->pclsid; ++e)
      assert(std::none_of(e + 1, std::cend(ObjectMap) - 1,
                          [e](const _ATL_OBJMAP_ENTRY& other) { return *other.pclsid == *e->pclsid; }));
    theModule.Init(ObjectMap, AfxGetInstanceHandle(), &LIBID_VestranoLib);
    theApp.InitInstance();
  }
  ~ModuleAttach() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    theApp.ExitInstance();
    theModule.Term();
  }
} attach __attribute__((init_priority(1002)));
}  // namespace
