/*
 * Starts and stops the framework around the MFC application object and gives the module its
 * profile names, message box and access to the host. InitInstance tries the tracing hook first and
 * sets the profile before MFC's own start-up; ExitInstance ends the grid before MFC's shut-down.
 * DoMessageBox gets its title from Caption, which asks the host that GetHostInstance fetches.
 */
#include "framework/module/vkt_svc_app.h"

#include <cstdlib>
#include <cstring>

#include "morfalon/hook_supp.h"
#include "morfalon/process_state.h"

CVktSvcApp::CVktSvcApp(const char* appName, AFX_MODULE_STATE* state)
    : CWinApp(appName, state), m_strRegistryKey(CString("Pelkor") + "\\" + "Pelkor ZQ") {}

BOOL CVktSvcApp::InitInstance() {
  m_tracerHook = HookTracingLibrary(m_hInstance, std::getenv(kTracerPathVariable));
  SetRegistryKeys();
  CHookSupp::InitCtrlsDll();
  BOOL result = CWinApp::InitInstance();
  CHookSupp::InitGrid(2);
  AfxEnableControlContainer();
  return result;
}

int CVktSvcApp::ExitInstance() {
  CHookSupp::TerminateGrid();
  return CWinApp::ExitInstance();
}

void CVktSvcApp::SetRegistryKeys() {
  const char* name = AfxGetModuleState()->m_lpszCurrentAppName;
  m_strProfileName = CString(name ? name : m_pszAppName) + "\\1.0";
  // Both profile strings are released with free, so each replacement has to be a heap copy from
  // strdup.
  free(const_cast<char*>(m_pszRegistryKey));
  m_pszRegistryKey = strdup(m_strRegistryKey.GetString());
  free(const_cast<char*>(m_pszProfileName));
  m_pszProfileName = strdup(m_strProfileName.GetString());
}

CComPtr<IVktInstance> CVktSvcApp::GetHostInstance() {
  CComPtr<IUnknown> unknown;
  if (SUCCEEDED(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_ALL, IID_IUnknown,
                                 reinterpret_cast<void**>(&unknown))))
    OleRun(unknown);
  CComQIPtr<IGlobalInterfaceTable> git(unknown.p);
  if (!git) _com_issue_error(E_POINTER);
  CComPtr<IVktInstance> instance;
  if (FAILED(git->GetInterfaceFromGlobal(VxlGetProcessState()->m_dwInstanceCookie, IID_IVktInstance,
                                         reinterpret_cast<void**>(&instance))))
    instance.Release();
  return instance;
}

std::string CVktSvcApp::Caption() {
  CComPtr<IVktInstance> host = GetHostInstance();
  if (host) {
    CComPtr<IVktText> text;
    HRESULT hr = host->QueryInterface(IID_IVktText, reinterpret_cast<void**>(&text));
    if (SUCCEEDED(hr) && text) {
      CComBSTR caption;
      if (SUCCEEDED(text->GetText(0, &caption))) return caption.ToUtf8();
    } else if (hr != E_NOINTERFACE) {
      // E_NOINTERFACE is the one failure of this query that falls back to the application's name;
      // another failure is raised.
      _com_issue_error(hr);
    }
  }
  return m_pszAppName ? m_pszAppName : "";
}

int CVktSvcApp::DoMessageBox(const char* prompt, UINT type, UINT promptId) {
  // A caller's own icon is kept. MB_YESNO alone gains the exclamation icon, while MB_RETRYCANCEL
  // alone stays without one.
  if ((type & MB_ICONMASK) == 0) {
    switch (type & MB_TYPEMASK) {
      case MB_OK:
      case MB_OKCANCEL:
      case MB_YESNOCANCEL:
      case MB_YESNO:
        type |= MB_ICONEXCLAMATION;
        break;
      default:
        break;
    }
  }
  std::string caption = Caption();
  return ShowMessageBox(prompt, caption.c_str(), type, promptId);
}
