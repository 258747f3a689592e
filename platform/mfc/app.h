// The application side of the headless MFC: module states and their guard, the application object
// (CWinApp) with its start-up, shut-down, message box and registry profile, OLE's object count and
// the (empty) list of MFC class factories.
//
// Each loaded image has its own static module state (AfxGetStaticModuleState, hidden per image);
// AFX_MANAGE_STATE makes it the current one (AfxGetModuleState) for a scope. An image's application
// object belongs to the image's static state.
#pragma once

#include <string>

#include "platform/base/resource.h"
#include "platform/com/registry.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/winuser.h"

class CWinApp;
class CWnd;
class COleObjectFactory;

struct AFX_MODULE_STATE {
  CWinApp* m_pCurrentWinApp = nullptr;
  HINSTANCE m_hCurrentInstanceHandle = nullptr;
  HINSTANCE m_hCurrentResourceHandle = nullptr;
  const char* m_lpszCurrentAppName = nullptr;
  bool m_bDLL = false;
  bool m_bInitialized = false;
  LONG m_nObjectCount = 0;                      // OLE objects and locks of the module (AfxOleLockApp)
  COleObjectFactory* m_pFactoryList = nullptr;  // MFC class factories of the module
  bool m_bControlContainer = false;             // AfxEnableControlContainer was called
};

// The static module state of this image.
inline AFX_MODULE_STATE _afxStaticModuleState __attribute__((visibility("hidden")));
void AfxInitStaticModuleState(AFX_MODULE_STATE* state, HINSTANCE instance);
static inline AFX_MODULE_STATE* AfxGetStaticModuleState() {
  AFX_MODULE_STATE* s = &_afxStaticModuleState;
  if (!s->m_bInitialized) AfxInitStaticModuleState(s, ModuleHandleOf(s));
  return s;
}

// The current module state of the thread: the one a guard set, else the process's (the host's).
AFX_MODULE_STATE* AfxGetModuleState();
// The process's own state (the host program's).
AFX_MODULE_STATE* AfxGetAppModuleState();
// Makes state current (null: the process's); returns the previous one.
AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* state);

class AFX_MAINTAIN_STATE2 {
 public:
  explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* state) : previous_(AfxSetModuleState(state)) {}
  ~AFX_MAINTAIN_STATE2() { AfxSetModuleState(previous_); }
  AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2&) = delete;
  AFX_MAINTAIN_STATE2& operator=(const AFX_MAINTAIN_STATE2&) = delete;

 private:
  AFX_MODULE_STATE* previous_;
};
#define AFX_MANAGE_STATE(p) AFX_MAINTAIN_STATE2 _ctlState(p);

CWinApp* AfxGetApp();
const char* AfxGetAppName();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE instance);

// ---- the application object ----------------------------------------------------------------------
constexpr DWORD HID_BASE_PROMPT = 0x30000;

class CWinApp {
 public:
  // appName null: the module's file name without "lib" and extension. state: the image's static state.
  explicit CWinApp(const char* appName = nullptr, AFX_MODULE_STATE* state = AfxGetStaticModuleState());
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  virtual BOOL InitInstance() { return TRUE; }
  virtual int ExitInstance() { return 0; }
  // Shows a message box for AfxMessageBox: the default icon (exclamation for OK types, question mark
  // for Yes/No types) and the application's name as caption; promptId sets the help context.
  virtual int DoMessageBox(const char* prompt, UINT type, UINT promptId);

  // Profile in HKEY_CURRENT_USER\Software\<registry key>\<profile name>\<section>.
  void SetRegistryKey(const char* company);
  UINT GetProfileInt(const char* section, const char* entry, int defaultValue);
  CString GetProfileString(const char* section, const char* entry, const char* defaultValue = nullptr);
  BOOL WriteProfileInt(const char* section, const char* entry, int value);
  // A null value deletes the entry; a null entry deletes the section.
  BOOL WriteProfileString(const char* section, const char* entry, const char* value);
  // Open keys (the caller closes them); null without a registry key or on failure.
  HKEY GetAppRegistryKey();
  HKEY GetSectionKey(const char* section);

  // Owned texts (strdup / free), as MFC keeps them.
  const char* m_pszAppName = nullptr;
  const char* m_pszExeName = nullptr;
  const char* m_pszRegistryKey = nullptr;
  const char* m_pszProfileName = nullptr;
  HINSTANCE m_hInstance = nullptr;
  CWnd* m_pMainWnd = nullptr;
  DWORD m_dwPromptContext = 0;
  AFX_MODULE_STATE* m_pModuleState;

 protected:
  // Shows the box through the UI driver with the help context of promptId set for its duration.
  int ShowMessageBox(const char* prompt, const char* caption, UINT type, UINT promptId);
};

// AfxMessageBox goes to the current application's DoMessageBox (the UI driver directly without one).
int AfxMessageBox(const char* text, UINT type = MB_OK, UINT helpId = 0);

// ---- OLE ---------------------------------------------------------------------------------------
// MFC's object count of the current module: objects and server locks.
void AfxOleLockApp();
void AfxOleUnlockApp();
BOOL AfxOleCanExitApp();
LONG AfxOleGetObjectCount();
// S_OK when the current module's object count is 0 or less, else S_FALSE.
HRESULT AfxDllCanUnloadNow();
void AfxEnableControlContainer();

// MFC's class factories. This system defines none; the list and its operations exist because the
// module's entry points consult them.
class COleObjectFactory {
 public:
  explicit COleObjectFactory(REFCLSID clsid, AFX_MODULE_STATE* state = AfxGetStaticModuleState());
  virtual ~COleObjectFactory();
  COleObjectFactory(const COleObjectFactory&) = delete;
  COleObjectFactory& operator=(const COleObjectFactory&) = delete;

  virtual BOOL Register() { return TRUE; }
  virtual BOOL UpdateRegistry(BOOL) { return TRUE; }
  [[nodiscard]] virtual HRESULT GetClassObject(REFIID riid, void** ppv);
  // Over the current module's factories.
  static BOOL RegisterAll();
  static BOOL UpdateRegistryAll(BOOL doRegister = TRUE);

  CLSID m_clsid;
  COleObjectFactory* m_pNextFactory = nullptr;

 private:
  AFX_MODULE_STATE* m_pState;
};
// The class object of one of the current module's MFC factories; CLASS_E_CLASSNOTAVAILABLE otherwise.
HRESULT AfxDllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv);
