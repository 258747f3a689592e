/*
 * Implements interface lookup through a COM map, the setting of COM error information, and a
 * module object that serves and registers the classes of an object map. Init must come before
 * class-object and registration calls, which return E_UNEXPECTED while there is no map. A class
 * factory is made on first request, cached in its map entry and released by Term, which the
 * destructor also runs. Registry scripts come from the module's resources and are expanded with a
 * list of replacements before they run.
 */
#include <climits>
#include <cstdlib>

#include "platform/atl/atlcom.h"
#include "platform/base/resource.h"
#include "platform/com/variant_util.h"

// Walks the map in order and returns the first interface that answers. The cast branches add the
// caller's reference here; an entry with pFunc gets no AddRef here, so its function must supply
// the reference itself.
HRESULT CComObjectRootBase::InternalQueryInterface(void* pThis, const _ATL_INTMAP_ENTRY* entries, REFIID iid,
                                                   void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!pThis || !entries) return E_NOINTERFACE;
  // The first entry is the object's identity.
  if (iid == IID_IUnknown && entries->pCast) {
    auto* unk = static_cast<IUnknown*>(entries->pCast(pThis));
    unk->AddRef();
    *ppv = unk;
    return S_OK;
  }
  // The end marker has both pointers null; testing pCast alone would stop at the first entry that
  // works through pFunc.
  for (const _ATL_INTMAP_ENTRY* e = entries; e->pCast || e->pFunc; ++e) {
    // An entry without an IID is tried for whatever interface is asked.
    bool blind = e->piid == nullptr;
    if (!blind && *e->piid != iid) continue;
    if (e->pCast) {
      auto* unk = static_cast<IUnknown*>(e->pCast(pThis));
      unk->AddRef();
      *ppv = unk;
      return S_OK;
    }
    HRESULT hr = e->pFunc(pThis, iid, ppv, e->dw);
    if (hr == S_OK) return S_OK;
    // A failure from an entry for exactly this IID is final, while a blind entry's failure lets
    // the search go on. A success code other than S_OK, such as S_FALSE, also moves on to the next
    // entry.
    if (!blind && FAILED(hr)) return hr;
  }
  return E_NOINTERFACE;
}

bool CComVariant::operator==(const VARIANT& v) const noexcept { return VariantEqual(*this, v); }

HRESULT AtlSetErrorInfo(REFCLSID clsid, LPCOLESTR description, DWORD helpId, LPCOLESTR helpFile, REFIID iid, HRESULT hr,
                        HINSTANCE) {
  // A zero hr would report success to the caller although an error is being set.
  if (hr == 0) hr = DISP_E_EXCEPTION;
  CComPtr<ICreateErrorInfo> create;
  if (FAILED(CreateErrorInfo(&create))) return hr;
  // Each Set* fails only when its text cannot be copied: that field stays empty and the error, which the
  // HRESULT returned below carries anyway, keeps the others.
  (void)create->SetGUID(iid);
  LPOLESTR progId = nullptr;
  // ProgIDFromCLSID allocates the string, so it is freed here after use. A class without a ProgID
  // just leaves the source unset.
  if (SUCCEEDED(ProgIDFromCLSID(clsid, &progId))) {
    (void)create->SetSource(progId);
    CoTaskMemFree(progId);
  }
  (void)create->SetDescription(const_cast<LPOLESTR>(description ? description : L""));
  // The help file is recorded only along with a nonzero context; with helpId 0, helpFile is
  // ignored.
  if (helpId) {
    (void)create->SetHelpContext(helpId);
    if (helpFile) (void)create->SetHelpFile(const_cast<LPOLESTR>(helpFile));
  }
  // SetErrorInfo takes the IErrorInfo side of the same object and keeps its own reference, so both
  // smart pointers may release theirs on return.
  CComQIPtr<IErrorInfo> info(create.p);
  if (info) SetErrorInfo(0, info);
  return hr;
}

// ---- the module ----------------------------------------------------------------------------------
CComModule::CComModule(CComModule** slot) : m_slot(slot) {
  if (m_slot) *m_slot = this;
}

CComModule::~CComModule() {
  // After an explicit Term this does nothing, because the map pointer is already null.
  Term();
  // The slot is cleared only while it still points here, so a module that has since taken it over
  // stays published.
  if (m_slot && *m_slot == this) *m_slot = nullptr;
}

HRESULT CComModule::Init(_ATL_OBJMAP_ENTRY* objectMap, HINSTANCE instance, const GUID* libid) {
  m_pObjMap = objectMap;
  m_hInst = m_hInstResource = instance;
  m_plibid = libid;
  HRESULT hr = m_csObjMap.Init();
  if (FAILED(hr)) return hr;
  // A null map is accepted, and a null pclsid ends the list. Term makes the matching call with
  // false.
  for (_ATL_OBJMAP_ENTRY* e = m_pObjMap; e && e->pclsid; ++e)
    if (e->pfnObjectMain) e->pfnObjectMain(true);
  return S_OK;
}

void CComModule::Term() {
  if (!m_pObjMap) return;
  for (_ATL_OBJMAP_ENTRY* e = m_pObjMap; e->pclsid; ++e) {
    if (e->pCF) {
      IUnknown* cf = e->pCF;
      // The entry is cleared before Release, so code that runs during the release cannot find the
      // factory being given up.
      e->pCF = nullptr;
      cf->Release();
    }
    if (e->pfnObjectMain) e->pfnObjectMain(false);
  }
  m_pObjMap = nullptr;
  m_csObjMap.Term();
}

LONG CComModule::Lock() { return LONG(CComGlobalsThreadModel::Increment(&m_nLockCnt)); }
LONG CComModule::Unlock() { return LONG(CComGlobalsThreadModel::Decrement(&m_nLockCnt)); }
// Other threads may change the count meanwhile, so a plain read would be a data race.
LONG CComModule::GetLockCount() { return __atomic_load_n(&m_nLockCnt, __ATOMIC_SEQ_CST); }

HRESULT CComModule::GetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  // This test comes before ppv is touched, so with E_UNEXPECTED the caller's pointer keeps its old
  // value.
  if (!m_pObjMap) return E_UNEXPECTED;
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  _ATL_OBJMAP_ENTRY* entry = nullptr;
  for (_ATL_OBJMAP_ENTRY* e = m_pObjMap; e->pclsid; ++e) {
    if (e->pfnGetClassObject && *e->pclsid == clsid) {
      entry = e;
      break;
    }
  }
  if (!entry) return CLASS_E_CLASSNOTAVAILABLE;
  if (!entry->pCF) {
    CComCritSecLock<CComCriticalSection> lock(m_csObjMap);
    // Tested again under the lock, since another thread may have made the factory while this one
    // waited. Otherwise the second factory would overwrite the first and leak its reference.
    if (!entry->pCF) {
      _ATL_CLASSFACTORY_INIT init{entry->pfnCreateInstance, this};
      IUnknown* cf = nullptr;
      HRESULT hr = entry->pfnGetClassObject(&init, IID_IUnknown, reinterpret_cast<void**>(&cf));
      if (FAILED(hr)) return hr;
      // The entry takes over the reference just received, and Term releases it. After a failure
      // pCF stays null, so the next request tries again.
      entry->pCF = cf;
    }
  }
  HRESULT hr = entry->pCF->QueryInterface(riid, ppv);
  // Success with a null pointer becomes an error, so a caller that checks only hr does not use
  // null.
  if (!*ppv && !FAILED(hr)) hr = CLASS_E_CLASSNOTAVAILABLE;
  return hr;
}

namespace {
// Category maps are not used by this system; only their absence registers.
[[nodiscard]] HRESULT RegisterCategories(const _ATL_CATMAP_ENTRY* map) { return map ? E_NOTIMPL : S_OK; }
}  // namespace

HRESULT CComModule::RegisterServer(BOOL registerTypeLib, const CLSID* clsid) {
  if (!m_pObjMap) return E_UNEXPECTED;
  HRESULT hr = S_OK;
  // A null clsid selects every entry. The first failure ends the loop, and entries registered
  // before it are not rolled back.
  for (_ATL_OBJMAP_ENTRY* e = m_pObjMap; e->pclsid && SUCCEEDED(hr); ++e) {
    if (clsid && *clsid != *e->pclsid) continue;
    hr = e->pfnUpdateRegistry(TRUE);
    if (SUCCEEDED(hr)) hr = RegisterCategories(e->pfnGetCategoryMap ? e->pfnGetCategoryMap() : nullptr);
  }
  if (SUCCEEDED(hr) && registerTypeLib) hr = RegisterTypeLib();
  return hr;
}

HRESULT CComModule::UnregisterServer(BOOL unregisterTypeLib, const CLSID* clsid) {
  if (!m_pObjMap) return E_UNEXPECTED;
  HRESULT hr = S_OK;
  for (_ATL_OBJMAP_ENTRY* e = m_pObjMap; e->pclsid && SUCCEEDED(hr); ++e) {
    if (clsid && *clsid != *e->pclsid) continue;
    // Categories come first here, the reverse of RegisterServer: an entry with a category map
    // stops with E_NOTIMPL before its registry data is removed.
    hr = RegisterCategories(e->pfnGetCategoryMap ? e->pfnGetCategoryMap() : nullptr);
    if (SUCCEEDED(hr)) hr = e->pfnUpdateRegistry(FALSE);
  }
  if (SUCCEEDED(hr) && unregisterTypeLib) hr = UnRegisterTypeLib();
  return hr;
}

HRESULT CComModule::RegisterTypeLib() { return AtlRegisterTypeLib(m_hInstResource, nullptr); }
HRESULT CComModule::UnRegisterTypeLib() { return AtlUnRegisterTypeLib(m_hInstResource, nullptr); }

std::wstring CComModule::GetModulePath() const {
  const char* name = ModuleFileName(m_hInst);
  if (!name || !*name) return L"";
  // With a null buffer realpath allocates the result, hence the free below, which accepts null. If
  // the path cannot be resolved, the name is used as it stands.
  char* resolved = realpath(name, nullptr);
  std::wstring path = _com_util::FromUtf8(resolved ? resolved : name);
  std::free(resolved);
  return path;
}

void CComModule::AddCommonRGSReplacements(std::vector<std::pair<std::wstring, std::wstring>>& map) {
  map.emplace_back(L"MODULE", GetModulePath());
  map.emplace_back(L"APPID", L"");
}

HRESULT CComModule::UpdateRegistryFromResource(UINT resourceId, BOOL doRegister, const _ATL_REGMAP_ENTRY* extra) {
  const unsigned char* data = nullptr;
  size_t size = 0;
  if (!FindModuleResource(m_hInstResource, L"REGISTRY", resourceId, &data, &size))
    return HRESULT_FROM_WIN32(1814);  // ERROR_RESOURCE_NAME_NOT_FOUND
  std::vector<std::pair<std::wstring, std::wstring>> map;
  for (const _ATL_REGMAP_ENTRY* e = extra; e && e->szKey; ++e) map.emplace_back(e->szKey, e->szData ? e->szData : L"");
  AddCommonRGSReplacements(map);  // after the extra ones: the first match wins
  // The size is passed on, so the conversion does not depend on a terminating zero in the
  // resource.
  std::wstring script = _com_util::FromUtf8(reinterpret_cast<const char*>(data), size);
  // The same script serves both directions, and any nonzero doRegister means registering.
  return AtlRunRegistryScript(script, map, doRegister != FALSE);
}
