// The framework's application object of a service module: start-up and shut-down of the framework,
// the application profile under the maker's key, the module's message box and the host instance.
#pragma once

#include "framework/module/tracer.h"
#include "morfalon/vkt_host.h"
#include "platform/atl/atlbase.h"
#include "platform/mfc/app.h"

class CVktSvcApp : public CWinApp {
 public:
  explicit CVktSvcApp(const char* appName = nullptr, AFX_MODULE_STATE* state = AfxGetStaticModuleState());

  BOOL InitInstance() override;
  int ExitInstance() override;
  // The exclamation icon for OK, OK/Cancel, Yes/No/Cancel and Yes/No boxes without an icon; the host's
  // text 0 as caption (the application's name when the host has no texts).
  int DoMessageBox(const char* prompt, UINT type, UINT promptId) override;
  // The profile: HKEY_CURRENT_USER\Software\Pelkor\Pelkor ZQ\<application name>\1.0.
  virtual void SetRegistryKeys();
  // The host's IVktInstance from the Global Interface Table (null when the host registered none).
  // Raises a COM error E_POINTER when there is no table.
  CComPtr<IVktInstance> GetHostInstance();

  CString m_strRegistryKey;  // the maker's name, a backslash, the product line
  CString m_strProfileName;  // the application's name and "\1.0"
  TracerHook m_tracerHook = TracerHook::Absent;

 private:
  std::string Caption();
};
