/*
 * Keeps track of which module is current and serves the application object, its message boxes, its
 * registry profile and the OLE bookkeeping from that module's state. A thread's current state is
 * set by AfxSetModuleState and falls back to the process's state; the global functions here look
 * it up on each call, so the same call can give another answer under another guard. CWinApp and
 * COleObjectFactory instead enter themselves in the state passed to their constructors and leave
 * it in their destructors, so that state must outlive them.
 */
#include "platform/mfc/app.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/com/comdef.h"
#include "platform/mfc/ui_driver.h"

namespace {

// Null stands for the process's state. Being per thread, a guard on one thread leaves the others
// alone.
thread_local AFX_MODULE_STATE* t_current = nullptr;

std::string FileNameOf(HINSTANCE instance) {
  const char* name = instance ? ModuleFileName(instance) : "";
  if (name && *name) return name;
  char buf[PATH_MAX];
  // readlink writes no terminator, so the text is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

// "libvestrano.so" -> "vestrano": the name a module goes by.
std::string BaseName(const std::string& path) {
  // Traced for "/opt/libfoo.so.2": the part after the slash is "libfoo.so.2", without "lib" it is
  // "foo.so.2", and cutting at the first dot leaves "foo". A program called "library" keeps its
  // name because it has no ".so", and a leading dot is not cut, so the result does not become
  // empty there.
  std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  if (name.rfind("lib", 0) == 0 && name.size() > 3 && name.find(".so") != std::string::npos) name.erase(0, 3);
  size_t dot = name.find('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

char* Dup(const char* s) { return s ? strdup(s) : nullptr; }

}  // namespace

void AfxInitStaticModuleState(AFX_MODULE_STATE* state, HINSTANCE instance) {
  static std::mutex m;
  std::lock_guard<std::mutex> lock(m);
  // Tested again under the lock: a thread that waited here must not overwrite the handles, as
  // AfxSetResourceHandle may have changed one since.
  if (state->m_bInitialized) return;
  state->m_hCurrentInstanceHandle = instance;
  state->m_hCurrentResourceHandle = instance;
  // Any state other than the process's own counts as a DLL's.
  state->m_bDLL = state != AfxGetAppModuleState();
  state->m_bInitialized = true;
}

AFX_MODULE_STATE* AfxGetAppModuleState() {
  static AFX_MODULE_STATE state;  // constant-initialised, never destroyed
  return &state;
}

AFX_MODULE_STATE* AfxGetModuleState() { return t_current ? t_current : AfxGetAppModuleState(); }

AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* state) {
  // Returns the raw pointer, null included, so that handing it back restores the fallback too;
  // AfxGetModuleState would turn null into a fixed state.
  AFX_MODULE_STATE* previous = t_current;
  t_current = state;
  return previous;
}

CWinApp* AfxGetApp() { return AfxGetModuleState()->m_pCurrentWinApp; }
const char* AfxGetAppName() { return AfxGetModuleState()->m_lpszCurrentAppName; }
HINSTANCE AfxGetInstanceHandle() { return AfxGetModuleState()->m_hCurrentInstanceHandle; }
HINSTANCE AfxGetResourceHandle() { return AfxGetModuleState()->m_hCurrentResourceHandle; }
void AfxSetResourceHandle(HINSTANCE instance) { AfxGetModuleState()->m_hCurrentResourceHandle = instance; }

// ---- CWinApp -------------------------------------------------------------------------------------
CWinApp::CWinApp(const char* appName, AFX_MODULE_STATE* state) : m_pModuleState(state) {
  m_hInstance = state->m_hCurrentInstanceHandle;
  std::string exe = BaseName(FileNameOf(m_hInstance));
  m_pszExeName = Dup(exe.c_str());
  m_pszAppName = Dup(appName ? appName : exe.c_str());
  // The newest application object of a module replaces the one before. The state only borrows the
  // name, which this object owns.
  state->m_pCurrentWinApp = this;
  state->m_lpszCurrentAppName = m_pszAppName;
}

CWinApp::~CWinApp() {
  // Clears the state before the name it points to is freed, but only if no later application
  // object has taken the place.
  if (m_pModuleState->m_pCurrentWinApp == this) {
    m_pModuleState->m_pCurrentWinApp = nullptr;
    m_pModuleState->m_lpszCurrentAppName = nullptr;
  }
  free(const_cast<char*>(m_pszAppName));
  free(const_cast<char*>(m_pszExeName));
  free(const_cast<char*>(m_pszRegistryKey));
  free(const_cast<char*>(m_pszProfileName));
}

int CWinApp::ShowMessageBox(const char* prompt, const char* caption, UINT type, UINT promptId) {
  // The old context is put back afterwards, so a box opened while another is showing does not lose
  // the outer one's context. A promptId of 5 gives 0x30005; 0 keeps the context as it is.
  DWORD old = m_dwPromptContext;
  if (promptId) m_dwPromptContext = HID_BASE_PROMPT + promptId;
  int answer = UiMessageBox(prompt ? prompt : "", caption ? caption : "", type);
  m_dwPromptContext = old;
  return answer;
}

int CWinApp::DoMessageBox(const char* prompt, UINT type, UINT promptId) {
  // An icon the caller chose is kept. Types outside these four, such as MB_RETRYCANCEL, get none.
  if ((type & MB_ICONMASK) == 0) {
    switch (type & MB_TYPEMASK) {
      case MB_OK:
      case MB_OKCANCEL:
        type |= MB_ICONEXCLAMATION;
        break;
      case MB_YESNO:
      case MB_YESNOCANCEL:
        type |= MB_ICONQUESTION;
        break;
      default:
        break;
    }
  }
  return ShowMessageBox(prompt, m_pszAppName, type, promptId);
}

int AfxMessageBox(const char* text, UINT type, UINT helpId) {
  if (CWinApp* app = AfxGetApp()) return app->DoMessageBox(text, type, helpId);
  // Without an application object the caption is the program's full path, and no default icon is
  // added.
  return UiMessageBox(text ? text : "", FileNameOf(nullptr), type);
}

// Must run before the profile is used: until then reads give the defaults and writes of a value
// fail. The profile name is copied from the application name at this moment, so a later change of
// m_pszAppName does not move the profile.
void CWinApp::SetRegistryKey(const char* company) {
  free(const_cast<char*>(m_pszRegistryKey));
  m_pszRegistryKey = Dup(company);
  free(const_cast<char*>(m_pszProfileName));
  m_pszProfileName = Dup(m_pszAppName);
}

HKEY CWinApp::GetAppRegistryKey() {
  // An empty part would make a path that is not this application's own, so it is refused like a
  // missing one.
  if (!m_pszRegistryKey || !*m_pszRegistryKey || !m_pszProfileName || !*m_pszProfileName) return nullptr;
  std::wstring path =
      L"Software\\" + _com_util::FromUtf8(m_pszRegistryKey) + L"\\" + _com_util::FromUtf8(m_pszProfileName);
  HKEY key = nullptr;
  return RegCreateKeyW(HKEY_CURRENT_USER, path.c_str(), &key) == ERROR_SUCCESS ? key : nullptr;
}

HKEY CWinApp::GetSectionKey(const char* section) {
  if (!section) return nullptr;
  HKEY app = GetAppRegistryKey();
  if (!app) return nullptr;
  HKEY key = nullptr;
  LONG rc = RegCreateKeyW(app, _com_util::FromUtf8(section).c_str(), &key);
  // The section's handle stays valid on its own after its parent is closed.
  RegCloseKey(app);
  return rc == ERROR_SUCCESS ? key : nullptr;
}

namespace {
// Opens an existing section for reading: reads never create keys.
HKEY OpenSection(CWinApp* app, const char* section) {
  if (!section || !app->m_pszRegistryKey || !app->m_pszProfileName) return nullptr;
  std::wstring path = L"Software\\" + _com_util::FromUtf8(app->m_pszRegistryKey) + L"\\" +
                      _com_util::FromUtf8(app->m_pszProfileName) + L"\\" + _com_util::FromUtf8(section);
  HKEY key = nullptr;
  return RegOpenKeyW(HKEY_CURRENT_USER, path.c_str(), &key) == ERROR_SUCCESS ? key : nullptr;
}
}  // namespace

UINT CWinApp::GetProfileInt(const char* section, const char* entry, int defaultValue) {
  HKEY key = OpenSection(this, section);
  // A negative default comes back as its unsigned bits: -1 becomes 4294967295, and converting that
  // to int gives -1 again.
  if (!key) return UINT(defaultValue);
  DWORD value = 0;
  LONG rc = RegQueryDword(key, _com_util::FromUtf8(entry).c_str(), &value);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? UINT(value) : UINT(defaultValue);
}

CString CWinApp::GetProfileString(const char* section, const char* entry, const char* defaultValue) {
  HKEY key = OpenSection(this, section);
  std::wstring value;
  // A section that cannot be opened is treated like a missing entry, so both end in the default.
  LONG rc = key ? RegQueryString(key, _com_util::FromUtf8(entry).c_str(), &value) : ERROR_FILE_NOT_FOUND;
  if (key) RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return CString(defaultValue ? defaultValue : "");
  return CString(_com_util::ToUtf8(value));
}

BOOL CWinApp::WriteProfileInt(const char* section, const char* entry, int value) {
  if (!entry) return FALSE;
  HKEY key = GetSectionKey(section);
  if (!key) return FALSE;
  LONG rc = RegSetDword(key, _com_util::FromUtf8(entry).c_str(), DWORD(value));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

BOOL CWinApp::WriteProfileString(const char* section, const char* entry, const char* value) {
  if (!section) return FALSE;
  // The entry is tested before the value: with both null the whole section goes. A section that is
  // already absent counts as deleted.
  if (!entry) {
    HKEY app = GetAppRegistryKey();
    if (!app) return FALSE;
    LONG rc = RegDeleteTreeW(app, _com_util::FromUtf8(section).c_str());
    RegCloseKey(app);
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
  }
  if (!value) {
    // Opens rather than creates, so deleting an entry does not leave a new empty section behind.
    // When the section cannot be opened there is nothing to delete, which counts as success.
    HKEY key = OpenSection(this, section);
    if (!key) return TRUE;
    LONG rc = RegDeleteValueW(key, _com_util::FromUtf8(entry).c_str());
    RegCloseKey(key);
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
  }
  HKEY key = GetSectionKey(section);
  if (!key) return FALSE;
  LONG rc = RegSetString(key, _com_util::FromUtf8(entry).c_str(), _com_util::FromUtf8(value));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

// ---- OLE -----------------------------------------------------------------------------------------
void AfxOleLockApp() { __atomic_add_fetch(&AfxGetModuleState()->m_nObjectCount, 1, __ATOMIC_SEQ_CST); }
// Has to run under the same current module state as its AfxOleLockApp. Otherwise one module's
// count stays above 0 and AfxDllCanUnloadNow keeps answering S_FALSE for it.
void AfxOleUnlockApp() { __atomic_sub_fetch(&AfxGetModuleState()->m_nObjectCount, 1, __ATOMIC_SEQ_CST); }
LONG AfxOleGetObjectCount() { return __atomic_load_n(&AfxGetModuleState()->m_nObjectCount, __ATOMIC_SEQ_CST); }
BOOL AfxOleCanExitApp() { return AfxOleGetObjectCount() <= 0; }
HRESULT AfxDllCanUnloadNow() { return AfxOleGetObjectCount() <= 0 ? S_OK : S_FALSE; }
void AfxEnableControlContainer() { AfxGetModuleState()->m_bControlContainer = true; }

COleObjectFactory::COleObjectFactory(REFCLSID clsid, AFX_MODULE_STATE* state) : m_clsid(clsid), m_pState(state) {
  // Goes in at the head, so walks over the list meet the newest factory first.
  m_pNextFactory = state->m_pFactoryList;
  state->m_pFactoryList = this;
}

COleObjectFactory::~COleObjectFactory() {
  // p points at the link that leads to a factory, so the head and a later link are unhooked in the
  // same way.
  for (COleObjectFactory** p = &m_pState->m_pFactoryList; *p; p = &(*p)->m_pNextFactory) {
    if (*p == this) {
      *p = m_pNextFactory;
      break;
    }
  }
}

// The base class makes no objects; a derived factory overrides this to hand one out.
HRESULT COleObjectFactory::GetClassObject(REFIID, void** ppv) {
  if (ppv) *ppv = nullptr;
  return CLASS_E_CLASSNOTAVAILABLE;
}

BOOL COleObjectFactory::RegisterAll() {
  BOOL ok = TRUE;
  // Goes on after a failure so that the remaining factories still register; UpdateRegistryAll
  // stops at the first one that fails.
  for (COleObjectFactory* f = AfxGetModuleState()->m_pFactoryList; f; f = f->m_pNextFactory)
    if (!f->Register()) ok = FALSE;
  return ok;
}

BOOL COleObjectFactory::UpdateRegistryAll(BOOL doRegister) {
  for (COleObjectFactory* f = AfxGetModuleState()->m_pFactoryList; f; f = f->m_pNextFactory)
    if (!f->UpdateRegistry(doRegister)) return FALSE;
  return TRUE;
}

HRESULT AfxDllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // The first factory with the class id decides: if it fails, its error is returned and no later
  // one is tried.
  for (COleObjectFactory* f = AfxGetModuleState()->m_pFactoryList; f; f = f->m_pNextFactory)
    if (f->m_clsid == clsid) return f->GetClassObject(riid, ppv);
  return CLASS_E_CLASSNOTAVAILABLE;
}
