// The ATL stand-in, second half: object roots with their thread models, table-driven QueryInterface
// (interface maps), the object wrappers (CComObject, CComObjectCached, CComAggObject), creators,
// class factories, coclasses, the object map, the module and its registrar.
//
// Each loaded image (the module, the host, a test program) has its own module object: _pAtlModule
// is hidden, so that the objects of an image lock the module of that image only.
#pragma once

#include <atomic>
#include <cassert>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/atl/atlbase.h"

typedef ULONG_PTR DWORD_PTR;

class CComModule;
typedef CComModule CAtlModule;

// The module object of this image (set by the module's constructor; null in an image without one).
inline CComModule* _pAtlModule __attribute__((visibility("hidden"))) = nullptr;
static inline CComModule* _AtlImageModule() { return _pAtlModule; }

// The module an object of class T locks: T::_AtlObjectModule() when the class names it (a non-inline
// function of the class's own image, so that the answer does not depend on which image's copy of an
// inline template runs), else this image's.
template <class T>
static inline CComModule* _AtlModuleOf() {
  if constexpr (requires { T::_AtlObjectModule(); })
    return T::_AtlObjectModule();
  else
    return _AtlImageModule();
}

// ---- interface maps ------------------------------------------------------------------------------
typedef HRESULT (*_ATL_CREATORARGFUNC)(void* pThis, REFIID riid, void** ppv, DWORD_PTR dw);
typedef HRESULT(_ATL_CREATORFUNC)(void* pv, REFIID riid, void** ppv);

struct _ATL_INTMAP_ENTRY {
  const IID* piid;              // null: a blind entry (chain, blind function)
  void* (*pCast)(void* pThis);  // a plain entry: the interface inside the object
  _ATL_CREATORARGFUNC pFunc;    // any other entry
  DWORD_PTR dw;
};

template <class I, class T>
void* _AtlCastTo(void* pThis) {
  return static_cast<I*>(static_cast<T*>(pThis));
}
template <class I, class Via, class T>
void* _AtlCastVia(void* pThis) {
  return static_cast<I*>(static_cast<Via*>(static_cast<T*>(pThis)));
}
template <class Base, class T>
HRESULT _AtlChain(void* pThis, REFIID riid, void** ppv, DWORD_PTR);

#define BEGIN_COM_MAP(x)                                                                \
 public:                                                                                \
  typedef x _ComMapClass;                                                               \
  IUnknown* GetUnknown() { return static_cast<IUnknown*>(_GetEntries()->pCast(this)); } \
  [[nodiscard]] HRESULT _InternalQueryInterface(REFIID iid, void** ppvObject) {         \
    return this->InternalQueryInterface(this, _GetEntries(), iid, ppvObject);           \
  }                                                                                     \
  static const _ATL_INTMAP_ENTRY* _GetEntries() {                                       \
    static const _ATL_INTMAP_ENTRY _entries[] = {
#define COM_INTERFACE_ENTRY(x) {&__uuidof(x), &_AtlCastTo<x, _ComMapClass>, nullptr, 0},
#define COM_INTERFACE_ENTRY_IID(iid, x) {&iid, &_AtlCastTo<x, _ComMapClass>, nullptr, 0},
#define COM_INTERFACE_ENTRY2(x, x2) {&__uuidof(x), &_AtlCastVia<x, x2, _ComMapClass>, nullptr, 0},
#define COM_INTERFACE_ENTRY2_IID(iid, x, x2) {&iid, &_AtlCastVia<x, x2, _ComMapClass>, nullptr, 0},
#define COM_INTERFACE_ENTRY_FUNC(iid, dw, func) {&iid, nullptr, func, dw},
#define COM_INTERFACE_ENTRY_FUNC_BLIND(dw, func) {nullptr, nullptr, func, dw},
#define COM_INTERFACE_ENTRY_NOINTERFACE(x) {&__uuidof(x), nullptr, &CComObjectRootBase::_NoInterface, 0},
#define COM_INTERFACE_ENTRY_CHAIN(classname) {nullptr, nullptr, &_AtlChain<classname, _ComMapClass>, 0},
#define END_COM_MAP()              \
  { nullptr, nullptr, nullptr, 0 } \
  }                                \
  ;                                \
  return _entries;                 \
  }                                \
  virtual ULONG AddRef() = 0;      \
  virtual ULONG Release() = 0;     \
  [[nodiscard]] virtual HRESULT QueryInterface(REFIID, void**) = 0;

// ---- object roots --------------------------------------------------------------------------------
struct _ATL_CATMAP_ENTRY;

class CComObjectRootBase {
 public:
  CComObjectRootBase() : m_dwRef(0) {}
  HRESULT FinalConstruct() { return S_OK; }
  void FinalRelease() {}
  HRESULT _AtlInitialConstruct() { return S_OK; }
  HRESULT _AtlFinalConstruct() { return S_OK; }
  void _AtlFinalRelease() {}
  void InternalFinalConstructAddRef() {}
  void InternalFinalConstructRelease() {}
  void SetVoid(void*) {}
  static void ObjectMain(bool) {}
  static const _ATL_CATMAP_ENTRY* GetCategoryMap() { return nullptr; }
  // Only cached class objects lock a module through CComObjectCached; see CComClassFactory.
  CComModule* _AtlCachedModule() const { return nullptr; }

  [[nodiscard]] static HRESULT InternalQueryInterface(void* pThis, const _ATL_INTMAP_ENTRY* entries, REFIID iid,
                                                      void** ppv);
  static HRESULT _NoInterface(void*, REFIID, void**, DWORD_PTR) { return E_NOINTERFACE; }

  ULONG OuterAddRef() { return m_pOuterUnknown->AddRef(); }
  ULONG OuterRelease() { return m_pOuterUnknown->Release(); }
  HRESULT OuterQueryInterface(REFIID iid, void** ppv) { return m_pOuterUnknown->QueryInterface(iid, ppv); }

  union {
    LONG m_dwRef;
    IUnknown* m_pOuterUnknown;  // when contained in an aggregate
  };
};

template <class ThreadModel>
class CComObjectRootEx : public CComObjectRootBase {
 public:
  typedef ThreadModel _ThreadModel;
  typedef typename ThreadModel::AutoCriticalSection _CritSec;
  ULONG InternalAddRef() { return ThreadModel::Increment(&m_dwRef); }
  ULONG InternalRelease() {
    assert(m_dwRef != 0);  // a count reaches 0 once: its object is gone, or was never handed out
    return ThreadModel::Decrement(&m_dwRef);
  }
  void Lock() { m_critsec.Lock(); }
  void Unlock() { m_critsec.Unlock(); }

 private:
  _CritSec m_critsec;
};
typedef CComObjectRootEx<CComObjectThreadModel> CComObjectRoot;

template <class Base, class T>
HRESULT _AtlChain(void* pThis, REFIID riid, void** ppv, DWORD_PTR) {
  Base* base = static_cast<Base*>(static_cast<T*>(pThis));
  return CComObjectRootBase::InternalQueryInterface(base, Base::_GetEntries(), riid, ppv);
}

// Keeps an object alive while FinalConstruct hands out and drops references to it; whatever it handed
// out it has taken back by the end, so that its creator starts from a count of 0.
#define DECLARE_PROTECT_FINAL_CONSTRUCT()                   \
  void InternalFinalConstructAddRef() { InternalAddRef(); } \
  void InternalFinalConstructRelease() {                    \
    [[maybe_unused]] const ULONG left = InternalRelease();  \
    assert(left == 0);                                      \
  }

// ---- object wrappers -----------------------------------------------------------------------------
// A created object: the count is the base's; the module stays locked while the object lives.
template <class Base>
class CComObject : public Base {
 public:
  typedef Base _BaseClass;
  explicit CComObject(void* = nullptr) {
    if (CComModule* m = _AtlModuleOf<Base>()) ModuleLock(m);
  }
  virtual ~CComObject() {
    this->m_dwRef = -(INT32_MAX / 2);  // no further count can reach 0 while it goes
    this->FinalRelease();
    if (CComModule* m = _AtlModuleOf<Base>()) ModuleUnlock(m);
  }
  ULONG AddRef() override { return this->InternalAddRef(); }
  ULONG Release() override {
    ULONG l = this->InternalRelease();
    if (l == 0) delete this;
    return l;
  }
  [[nodiscard]] HRESULT QueryInterface(REFIID iid, void** ppv) override {
    return this->_InternalQueryInterface(iid, ppv);
  }
  template <class Q>
  [[nodiscard]] HRESULT QueryInterface(Q** pp) {
    return QueryInterface(__uuidof(Q), reinterpret_cast<void**>(pp));
  }
  // A new object with a count of 0 (FinalConstruct run); null and the failure on error.
  [[nodiscard]] static HRESULT CreateInstance(CComObject<Base>** pp);

  static void ModuleLock(CComModule* m);
  static void ModuleUnlock(CComModule* m);
};

// An object that does not lock the module (objects inside the module's own machinery).
template <class Base>
class CComObjectNoLock : public Base {
 public:
  typedef Base _BaseClass;
  explicit CComObjectNoLock(void* = nullptr) {}
  virtual ~CComObjectNoLock() {
    this->m_dwRef = -(INT32_MAX / 2);  // no further count can reach 0 while it goes
    this->FinalRelease();
  }
  ULONG AddRef() override { return this->InternalAddRef(); }
  ULONG Release() override {
    ULONG l = this->InternalRelease();
    if (l == 0) delete this;
    return l;
  }
  [[nodiscard]] HRESULT QueryInterface(REFIID iid, void** ppv) override {
    return this->_InternalQueryInterface(iid, ppv);
  }
};

// A class object kept by the object map: the map's own reference does not lock the module, every
// further one does (the count goes 1 -> 2 -> 1).
template <class Base>
class CComObjectCached : public Base {
 public:
  typedef Base _BaseClass;
  explicit CComObjectCached(void* = nullptr) {}
  virtual ~CComObjectCached() {
    this->m_dwRef = -(INT32_MAX / 2);  // no further count can reach 0 while it goes
    this->FinalRelease();
  }
  ULONG AddRef() override {
    m_csCached.Lock();
    ULONG l = this->InternalAddRef();
    if (l == 2)
      if (CComModule* m = this->_AtlCachedModule()) CComObject<Base>::ModuleLock(m);
    m_csCached.Unlock();
    return l;
  }
  ULONG Release() override {
    m_csCached.Lock();
    ULONG l = this->InternalRelease();
    CComModule* m = this->_AtlCachedModule();
    m_csCached.Unlock();
    if (l == 0)
      delete this;
    else if (l == 1 && m)
      CComObject<Base>::ModuleUnlock(m);
    return l;
  }
  [[nodiscard]] HRESULT QueryInterface(REFIID iid, void** ppv) override {
    return this->_InternalQueryInterface(iid, ppv);
  }

 private:
  CComGlobalsThreadModel::AutoCriticalSection m_csCached;
};

// The part of an aggregate that the outer object reaches: its IUnknown is the outer object's.
template <class Base>
class CComContainedObject : public Base {
 public:
  typedef Base _BaseClass;
  explicit CComContainedObject(void* outer) { this->m_pOuterUnknown = static_cast<IUnknown*>(outer); }
  ULONG AddRef() override { return this->OuterAddRef(); }
  ULONG Release() override { return this->OuterRelease(); }
  [[nodiscard]] HRESULT QueryInterface(REFIID iid, void** ppv) override { return this->OuterQueryInterface(iid, ppv); }
  IUnknown* GetControllingUnknown() { return this->m_pOuterUnknown; }
};

// An object created inside an outer object: its own IUnknown (the non-delegating one) owns the count.
template <class contained>
class CComAggObject : public IUnknown, public CComObjectRootEx<typename contained::_ThreadModel::ThreadModelNoCS> {
 public:
  typedef contained _BaseClass;
  explicit CComAggObject(void* outer) : m_contained(outer) {
    if (CComModule* m = _AtlModuleOf<contained>()) CComObject<contained>::ModuleLock(m);
  }
  virtual ~CComAggObject() {
    this->m_dwRef = -(INT32_MAX / 2);  // no further count can reach 0 while it goes
    FinalRelease();
    if (CComModule* m = _AtlModuleOf<contained>()) CComObject<contained>::ModuleUnlock(m);
  }
  void SetVoid(void* pv) { m_contained.SetVoid(pv); }
  HRESULT FinalConstruct() { return m_contained.FinalConstruct(); }
  HRESULT _AtlFinalConstruct() { return m_contained._AtlFinalConstruct(); }
  void FinalRelease() { m_contained.FinalRelease(); }
  ULONG AddRef() override { return this->InternalAddRef(); }
  ULONG Release() override {
    ULONG l = this->InternalRelease();
    if (l == 0) delete this;
    return l;
  }
  [[nodiscard]] HRESULT QueryInterface(REFIID iid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (iid == IID_IUnknown) {
      *ppv = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    return m_contained._InternalQueryInterface(iid, ppv);
  }

  CComContainedObject<contained> m_contained;
};

// ---- objects only handed out ---------------------------------------------------------------------
// An interface that a handed-out object answers through a listed face derived from it:
// CComAlso<IDispatch, IFoo> answers IID_IDispatch with the object's IFoo.
template <class Interface, class Through>
struct CComAlso {};

// A face with an interface id is answered by it; an implementation class (no id of its own) only through
// CComAlso entries.
template <class Face>
struct _AtlHandoutFace {
  template <class T>
  static void* Answer(T* self, REFIID iid) {
    if constexpr (requires { esf_uuid_traits<Face>::value; })
      return iid == __uuidof(Face) ? static_cast<Face*>(self) : nullptr;
    else
      return nullptr;
  }
};
template <class Interface, class Through>
struct _AtlHandoutFace<CComAlso<Interface, Through>> {
  template <class T>
  static void* Answer(T* self, REFIID iid) {
    return iid == __uuidof(Interface) ? static_cast<Interface*>(static_cast<Through*>(self)) : nullptr;
  }
};

// The IUnknown of an object that is a COM object only to be handed out (made with new, never through a
// class object, locking no module). QueryInterface answers IUnknown and each of the faces, the first being
// the object's identity; the count starts at the creator's one reference (or at 0 for an object whose
// creator queries it first) and the object deletes itself when it reaches 0, unless its lifetime is held
// elsewhere (OnFinalRelease).
template <class Identity, class... Faces>
class CComHandout : public Identity, public Faces... {
 public:
  [[nodiscard]] HRESULT QueryInterface(REFIID iid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = iid == IID_IUnknown ? static_cast<IUnknown*>(static_cast<Identity*>(this))
                               : _AtlHandoutFace<Identity>::Answer(this, iid);
    if (!*ppv) (void)((*ppv = _AtlHandoutFace<Faces>::Answer(this, iid)) || ...);
    if (!*ppv) *ppv = QueryMore(iid);
    if (!*ppv) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    assert(refs_ > 0);  // a count reaches 0 once: its object is gone, or was never handed out
    const ULONG left = --refs_;
    if (left == 0) OnFinalRelease();
    return left;
  }

 protected:
  explicit CComHandout(ULONG references = 1) : refs_(references) {}
  virtual ~CComHandout() = default;
  CComHandout(const CComHandout&) = delete;
  CComHandout& operator=(const CComHandout&) = delete;
  // An interface the faces do not name (an identity of the layer's own, say): the object's pointer for
  // it, or null.
  virtual void* QueryMore(REFIID) { return nullptr; }
  // The last reference went.
  virtual void OnFinalRelease() { delete this; }
  // The references held now.
  ULONG References() const { return refs_; }

 private:
  std::atomic<ULONG> refs_;
};

// ---- creators ------------------------------------------------------------------------------------
template <class T1>
class CComCreator {
 public:
  [[nodiscard]] static HRESULT CreateInstance(void* pv, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    T1* p = new (std::nothrow) T1(pv);
    if (!p) return E_OUTOFMEMORY;
    p->SetVoid(pv);
    p->InternalFinalConstructAddRef();
    HRESULT hr = p->_AtlInitialConstruct();
    if (SUCCEEDED(hr)) hr = p->FinalConstruct();
    if (SUCCEEDED(hr)) hr = p->_AtlFinalConstruct();
    p->InternalFinalConstructRelease();
    if (hr == S_OK) hr = p->QueryInterface(riid, ppv);
    if (hr != S_OK) delete p;
    return hr;
  }
};

template <HRESULT hr>
class CComFailCreator {
 public:
  [[nodiscard]] static HRESULT CreateInstance(void*, REFIID, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    return hr;
  }
};

// T1 without an outer object, T2 with one.
template <class T1, class T2>
class CComCreator2 {
 public:
  [[nodiscard]] static HRESULT CreateInstance(void* pv, REFIID riid, void** ppv) {
    return pv == nullptr ? T1::CreateInstance(nullptr, riid, ppv) : T2::CreateInstance(pv, riid, ppv);
  }
};

template <class Base>
HRESULT CComObject<Base>::CreateInstance(CComObject<Base>** pp) {
  if (!pp) return E_POINTER;
  *pp = nullptr;
  auto* p = new (std::nothrow) CComObject<Base>();
  if (!p) return E_OUTOFMEMORY;
  p->SetVoid(nullptr);
  p->InternalFinalConstructAddRef();
  HRESULT hr = p->_AtlInitialConstruct();
  if (SUCCEEDED(hr)) hr = p->FinalConstruct();
  if (SUCCEEDED(hr)) hr = p->_AtlFinalConstruct();
  p->InternalFinalConstructRelease();
  if (FAILED(hr)) {
    delete p;
    return hr;
  }
  *pp = p;
  return hr;
}

// ---- class factories -----------------------------------------------------------------------------
// What the object map hands a class object's creator: the creator of the class's instances and the
// module the class object belongs to.
struct _ATL_CLASSFACTORY_INIT {
  _ATL_CREATORFUNC* pfnCreateInstance;
  CComModule* pModule;
};

class CComClassFactory : public IClassFactory, public CComObjectRootEx<CComGlobalsThreadModel> {
 public:
  BEGIN_COM_MAP(CComClassFactory)
  COM_INTERFACE_ENTRY(IClassFactory)
  END_COM_MAP()
  virtual ~CComClassFactory() = default;

  [[nodiscard]] HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!m_pfnCreateInstance) return E_UNEXPECTED;
    // An aggregate is created for its IUnknown only.
    if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
    return m_pfnCreateInstance(outer, riid, ppv);
  }
  [[nodiscard]] HRESULT LockServer(BOOL lock) override;
  void SetVoid(void* pv) {
    if (!pv) return;
    auto* init = static_cast<const _ATL_CLASSFACTORY_INIT*>(pv);
    m_pfnCreateInstance = init->pfnCreateInstance;
    m_pModule = init->pModule;
  }
  CComModule* _AtlCachedModule() const { return m_pModule; }

  _ATL_CREATORFUNC* m_pfnCreateInstance = nullptr;
  CComModule* m_pModule = nullptr;
};

#define DECLARE_CLASSFACTORY_EX(cf) typedef CComCreator<CComObjectCached<cf>> _ClassFactoryCreatorClass;
#define DECLARE_CLASSFACTORY() DECLARE_CLASSFACTORY_EX(CComClassFactory)
#define DECLARE_AGGREGATABLE(x) \
  typedef CComCreator2<CComCreator<CComObject<x>>, CComCreator<CComAggObject<x>>> _CreatorClass;
#define DECLARE_NOT_AGGREGATABLE(x) \
  typedef CComCreator2<CComCreator<CComObject<x>>, CComFailCreator<CLASS_E_NOAGGREGATION>> _CreatorClass;
#define DECLARE_ONLY_AGGREGATABLE(x) \
  typedef CComCreator2<CComFailCreator<E_FAIL>, CComCreator<CComAggObject<x>>> _CreatorClass;
#define DECLARE_NO_REGISTRY() \
  static HRESULT UpdateRegistry(BOOL) { return S_OK; }
#define DECLARE_REGISTRY_RESOURCEID(x)                                     \
  static HRESULT UpdateRegistry(BOOL bRegister) {                          \
    CComModule* m = _AtlImageModule();                                     \
    return m ? m->UpdateRegistryFromResource(x, bRegister) : E_UNEXPECTED; \
  }

template <class T, const CLSID* pclsid = &CLSID_NULL>
class CComCoClass {
 public:
  DECLARE_CLASSFACTORY()
  DECLARE_AGGREGATABLE(T)
  typedef T _CoClass;
  static const CLSID& GetObjectCLSID() { return *pclsid; }
  static LPCOLESTR GetObjectDescription() { return nullptr; }
  static HRESULT Error(LPCOLESTR description, REFIID iid = GUID_NULL, HRESULT hr = 0) {
    return AtlReportError(GetObjectCLSID(), description, iid, hr);
  }
  static HRESULT Error(const char* description, REFIID iid = GUID_NULL, HRESULT hr = 0) {
    return AtlReportError(GetObjectCLSID(), description, iid, hr);
  }
  template <class Q>
  [[nodiscard]] static HRESULT CreateInstance(IUnknown* outer, Q** pp) {
    return T::_CreatorClass::CreateInstance(outer, __uuidof(Q), reinterpret_cast<void**>(pp));
  }
  template <class Q>
  [[nodiscard]] static HRESULT CreateInstance(Q** pp) {
    return T::_CreatorClass::CreateInstance(nullptr, __uuidof(Q), reinterpret_cast<void**>(pp));
  }
};

template <const IID* piid>
class ISupportErrorInfoImpl : public ISupportErrorInfo {
 public:
  [[nodiscard]] HRESULT InterfaceSupportsErrorInfo(REFIID riid) override { return riid == *piid ? S_OK : S_FALSE; }
};

// ---- object map ----------------------------------------------------------------------------------
struct _ATL_OBJMAP_ENTRY {
  const CLSID* pclsid;
  HRESULT (*pfnUpdateRegistry)(BOOL bRegister);
  _ATL_CREATORFUNC* pfnGetClassObject;  // creates the class object; null: not creatable
  _ATL_CREATORFUNC* pfnCreateInstance;
  IUnknown* pCF;  // the cached class object
  DWORD dwRegister;
  LPCOLESTR (*pfnGetObjectDescription)();
  const _ATL_CATMAP_ENTRY* (*pfnGetCategoryMap)();
  void (*pfnObjectMain)(bool starting);
};

#define BEGIN_OBJECT_MAP(x) static _ATL_OBJMAP_ENTRY x[] = {
#define OBJECT_ENTRY(clsid, class)                    \
  {&clsid,                                            \
   class ::UpdateRegistry,                            \
   class ::_ClassFactoryCreatorClass::CreateInstance, \
   class ::_CreatorClass::CreateInstance,             \
   nullptr,                                           \
   0,                                                 \
   class ::GetObjectDescription,                      \
   class ::GetCategoryMap,                            \
   class ::ObjectMain},
#define OBJECT_ENTRY_NON_CREATEABLE(class)                                      \
  {&CLSID_NULL, class ::UpdateRegistry, nullptr,           nullptr, nullptr, 0, \
   nullptr,     class ::GetCategoryMap, class ::ObjectMain},
#define END_OBJECT_MAP()                                                        \
  { nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr } \
  }                                                                             \
  ;

// Replacement values for registry scripts, {null, null} at the end.
struct _ATL_REGMAP_ENTRY {
  LPCOLESTR szKey;
  LPCOLESTR szData;
};

// ---- the module ----------------------------------------------------------------------------------
class CComModule {
 public:
  // slot is this image's module pointer; the default names it from the constructing image.
  explicit CComModule(CComModule** slot = &_pAtlModule);
  virtual ~CComModule();
  CComModule(const CComModule&) = delete;
  CComModule& operator=(const CComModule&) = delete;

  HRESULT Init(_ATL_OBJMAP_ENTRY* objectMap, HINSTANCE instance, const GUID* libid = nullptr);
  // Releases the cached class objects and ends the object map.
  void Term();

  virtual LONG Lock();
  virtual LONG Unlock();
  virtual LONG GetLockCount();

  // The object map's class object for clsid (created once under the map's critical section).
  HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** ppv);
  // Runs every map entry's registration (or only clsid's), then the type library's when asked.
  HRESULT RegisterServer(BOOL registerTypeLib = FALSE, const CLSID* clsid = nullptr);
  HRESULT UnregisterServer(BOOL unregisterTypeLib = FALSE, const CLSID* clsid = nullptr);
  HRESULT RegisterTypeLib();
  HRESULT UnRegisterTypeLib();
  // Runs the module's "REGISTRY" resource id (register or unregister) with the common replacements and
  // the extra ones (which win).
  HRESULT UpdateRegistryFromResource(UINT resourceId, BOOL doRegister, const _ATL_REGMAP_ENTRY* extra = nullptr);
  // MODULE (the module's full path) and APPID (the empty text unless a module says otherwise).
  virtual void AddCommonRGSReplacements(std::vector<std::pair<std::wstring, std::wstring>>& map);

  HINSTANCE GetModuleInstance() const { return m_hInst; }
  HINSTANCE GetResourceInstance() const { return m_hInstResource; }
  // Full, resolved path of the module's file.
  std::wstring GetModulePath() const;
  bool IsInitialized() const { return m_pObjMap != nullptr; }

  _ATL_OBJMAP_ENTRY* m_pObjMap = nullptr;
  HINSTANCE m_hInst = nullptr;
  HINSTANCE m_hInstResource = nullptr;
  const GUID* m_plibid = nullptr;
  LONG m_nLockCnt = 0;
  CComCriticalSection m_csObjMap;

 private:
  CComModule** m_slot;
};

template <class Base>
void CComObject<Base>::ModuleLock(CComModule* m) {
  m->Lock();
}
template <class Base>
void CComObject<Base>::ModuleUnlock(CComModule* m) {
  m->Unlock();
}

inline HRESULT CComClassFactory::LockServer(BOOL lock) {
  if (m_pModule) {
    if (lock)
      m_pModule->Lock();
    else
      m_pModule->Unlock();
  }
  return S_OK;
}

// ---- registrar -----------------------------------------------------------------------------------
// Runs a registry script (the registrar's text form: HKCR/HKCU blocks of keys with "= s 'text'",
// "val name = s|d|b '...'", ForceRemove, NoRemove, Delete). %NAME% is replaced from the map (%% is a
// percent sign); a replacement inside a quoted text is quoted for it, so any value is safe. The whole
// script is read before anything is written. Errors: DISP_E_EXCEPTION for a bad script (with error
// information saying where), a registry failure as HRESULT_FROM_WIN32.
HRESULT AtlRunRegistryScript(const std::wstring& script,
                             const std::vector<std::pair<std::wstring, std::wstring>>& replacements, bool doRegister);
// The type library of a module: its "TYPELIB" resource (index null: 1) names the library, its LIBID
// and version; registration writes HKCR\TypeLib\{LIBID}\<version> for the module's path.
HRESULT AtlRegisterTypeLib(HINSTANCE module, LPCOLESTR index);
HRESULT AtlUnRegisterTypeLib(HINSTANCE module, LPCOLESTR index);
