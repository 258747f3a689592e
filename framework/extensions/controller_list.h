// Controller lists: outside COM components that an object dialog starts when it opens. The list of a
// class of business object is the file "<ProgID>.xml" in the maker's folder "Pelkor/Pelkor ZQ" of the
// common application data folder, which on this platform is the folder the setting
// ESF_COMMON_APPDATA names (absolute paths only; unset: no lists). Each child element of
// "/Form/Controlers" names a controller by ProgID or "{CLSID}"; it is created in-process from a class
// of our registry and called by name: "Inicjuj"(the object's automation object).
#pragma once

#include <string>

#include "platform/com/dispatch.h"

class CComVktObject;
class CVktObjectPropertyDlg;

// The setting that names the common application data folder.
constexpr const char* kCommonAppDataVariable = "ESF_COMMON_APPDATA";

class CVktObjectDialogServer {
 public:
  virtual ~CVktObjectDialogServer() = default;
};

class CZqObjectDialogServer : public CVktObjectDialogServer {
 public:
  CZqObjectDialogServer(CVktObjectPropertyDlg* dialog, CComVktObject* object) : dialog_(dialog), object_(object) {}
  // Starts the controllers of the object's class list. Failures are logged; the dialog opens anyway.
  void LoadControllers();
  // Calls "Inicjuj" of controller with object (a VT_DISPATCH, null allowed).
  [[nodiscard]] static HRESULT InitController(IDispatch* controller, IDispatch* object);
  CVktObjectPropertyDlg* GetDialog() const { return dialog_; }

 private:
  CVktObjectPropertyDlg* dialog_;
  CComVktObject* object_;
};

// The controller configuration of one object dialog: loads the list at construction.
class CVktObjectPropertyConfig {
 public:
  CVktObjectPropertyConfig(CVktObjectPropertyDlg* dialog, CComVktObject* object);
  ~CVktObjectPropertyConfig();
  CVktObjectPropertyConfig(const CVktObjectPropertyConfig&) = delete;
  CVktObjectPropertyConfig& operator=(const CVktObjectPropertyConfig&) = delete;

 private:
  CZqObjectDialogServer* server_;
};

// The configured common application data folder, without a trailing slash (empty when it is not set
// or not absolute).
std::string ControllerListRoot();
// The controller list file of a class (empty without the setting or a ProgID for the class).
std::string ControllerListPath(REFCLSID clsid);
// Whether the controller list at path, inside the folder root, may be read: the list is a regular file
// and every folder from root down to it a folder, none of them a symbolic link, each owned by root or
// by the user the process runs as and writable by neither the group nor others. why receives the
// reason when not ("missing" when the list does not exist).
[[nodiscard]] bool IsTrustedControllerList(const std::string& root, const std::string& path, std::string* why);
