// The module's ATL module object and its application object.
#pragma once

#include "framework/module/vkt_svc_app.h"
#include "platform/atl/atlcom.h"

// The ATL module of the module: its lock count is MFC's object count, so that ATL objects, class
// objects, server locks and MFC objects are counted in one place.
class CVestranoModule : public CComModule {
 public:
  CVestranoModule();
  ~CVestranoModule() override;

  LONG Lock() override;
  LONG Unlock() override;
  LONG GetLockCount() override;
  // MODULE is the module's path; APPID is the empty text for every class script.
  void AddCommonRGSReplacements(std::vector<std::pair<std::wstring, std::wstring>>& map) override;

  // The process's Global Interface Table, created on first use and kept until the module goes;
  // hands out a reference.
  [[nodiscard]] HRESULT GetGlobalInterfaceTable(IGlobalInterfaceTable** out);

  // The AppID script, run with the module's AppID.
  [[nodiscard]] HRESULT UpdateRegistryAppId(BOOL doRegister);
  [[nodiscard]] HRESULT DllRegisterServer();
  [[nodiscard]] HRESULT DllUnregisterServer();

 private:
  IGlobalInterfaceTable* m_pGIT = nullptr;
};

class CVestranoApp : public CVktSvcApp {
 public:
  // Registers MFC's class factories, then runs the framework's start-up; TRUE whatever it gave.
  BOOL InitInstance() override;
};

extern CVestranoModule theModule;
extern CVestranoApp theApp;
