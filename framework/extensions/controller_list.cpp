#include "framework/extensions/controller_list.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "framework/objects/vkt_object.h"
#include "platform/atl/atlbase.h"
#include "platform/com/comdef.h"
#include "platform/com/registry.h"
#include "platform/com/runtime.h"
#include "platform/msxml/msxml.h"

namespace {

void LogControllers(const std::string& text) { std::clog << "esf: controller list: " << text << '\n'; }

std::string HrText(HRESULT hr) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08X", unsigned(hr));
  return buffer;
}

// The controller's class: "{...}" is a class id, anything else a ProgID. Only classes our registry
// knows are found, so nothing else can be created.
[[nodiscard]] HRESULT ControllerClass(BSTR identity, CLSID* clsid) {
  if (identity && identity[0] == L'{') return CLSIDFromString(identity, clsid);
  return CLSIDFromProgID(identity, clsid);
}

[[nodiscard]] HRESULT CreateController(REFCLSID clsid, IDispatch** controller) {
  *controller = nullptr;
  // The platform's own classes are not controllers: only servers registered in our registry are.
  wchar_t guid[40];
  StringFromGUID2(clsid, guid, 40);
  if (!RegKeyExists(HKEY_CLASSES_ROOT, (std::wstring(L"CLSID\\") + guid + L"\\InprocServer32").c_str()))
    return REGDB_E_CLASSNOTREG;
  CComPtr<IUnknown> unknown;
  // In-process only: a controller runs inside the dialog's process as a server of our registry.
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&unknown));
  if (SUCCEEDED(hr)) hr = OleRun(unknown);
  if (FAILED(hr)) return hr;
  // A controller without IDispatch is skipped, not a failure of the list.
  if (FAILED(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(controller)))) *controller = nullptr;
  return S_OK;
}

}  // namespace

std::string ControllerListRoot() {
  const char* folder = std::getenv(kCommonAppDataVariable);
  if (!folder || folder[0] != '/') return {};
  std::string root = folder;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

std::string ControllerListPath(REFCLSID clsid) {
  const std::string root = ControllerListRoot();
  if (root.empty()) return {};
  LPOLESTR progId = nullptr;
  if (FAILED(ProgIDFromCLSID(clsid, &progId)) || !progId) return {};
  std::string name = _com_util::ToUtf8(progId);
  CoTaskMemFree(progId);
  // A ProgID is a registry name; one that could leave the folder names no list.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return {};
  return (root == "/" ? std::string() : root) + "/Pelkor/Pelkor ZQ/" + name + ".xml";
}

namespace {

// What makes one entry of the way to a list untrusted; empty when nothing does. Asked of the entry
// itself: a symbolic link is refused, not followed, since whoever may change it chooses the list.
std::string UntrustedEntry(const std::string& path, bool folder) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return "missing";
  if (S_ISLNK(st.st_mode)) return "a symbolic link";
  if (folder && !S_ISDIR(st.st_mode)) return "not a folder";
  if (!folder && !S_ISREG(st.st_mode)) return "not a regular file";
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return "writable by group or others";
  if (st.st_uid != 0 && st.st_uid != geteuid()) return "owned by another user";
  return {};
}

}  // namespace

bool IsTrustedControllerList(const std::string& root, const std::string& path, std::string* why) {
  const std::string base = root == "/" ? std::string() : root;
  if (root.empty() || path.compare(0, base.size() + 1, base + "/") != 0) {
    if (why) *why = "outside the configured folder";
    return false;
  }
  // The list and every folder from the configured one down to it: anyone who may change one of them
  // chooses the controllers.
  std::string reason;
  size_t end = base.size();
  for (;;) {
    const std::string entry = end ? path.substr(0, end) : std::string("/");
    const bool folder = end < path.size();
    reason = UntrustedEntry(entry, folder);
    if (!reason.empty()) {
      if (why) *why = reason == "missing" ? reason : entry + " is " + reason;
      return false;
    }
    if (!folder) return true;
    end = path.find('/', end + 1);
    if (end == std::string::npos) end = path.size();
  }
}

HRESULT CZqObjectDialogServer::InitController(IDispatch* controller, IDispatch* object) {
  if (!controller) return E_POINTER;
  VARIANT arg;
  VariantInit(&arg);
  arg.vt = VT_DISPATCH;
  arg.pdispVal = object;
  if (object) object->AddRef();
  HRESULT hr = DispCallByName(controller, L"Inicjuj", &arg);
  VariantClear(&arg);
  return hr;
}

void CZqObjectDialogServer::LoadControllers() {
  if (!object_) return;
  const std::string path = ControllerListPath(object_->GetCLSID());
  if (path.empty()) return;
  std::string why;
  if (!IsTrustedControllerList(ControllerListRoot(), path, &why)) {
    if (why != "missing") LogControllers(path + " ignored: " + why);
    return;
  }
  CComPtr<IUnknown> unknown;
  CComPtr<IXMLDOMDocument> document;
  if (FAILED(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IUnknown,
                              reinterpret_cast<void**>(&unknown))) ||
      FAILED(OleRun(unknown)) || FAILED(unknown.QueryInterface(&document))) {
    LogControllers("no XML document object");
    return;
  }
  // A document that will not load at once fails the load below, which says so.
  (void)document->put_async(VARIANT_FALSE);
  VARIANT_BOOL loaded = VARIANT_FALSE;
  long errorCode = 0;
  CComPtr<IXMLDOMParseError> parseError;
  if (FAILED(document->load(_variant_t(_com_util::FromUtf8(path).c_str()), &loaded)) || loaded != VARIANT_TRUE ||
      FAILED(document->get_parseError(&parseError)) || !parseError || FAILED(parseError->get_errorCode(&errorCode)) ||
      errorCode != 0) {
    LogControllers(path + " does not load");
    return;
  }
  CComPtr<IXMLDOMNode> list, child;
  if (document->selectSingleNode(_bstr_t(L"/Form/Controlers"), &list) != S_OK || !list) return;
  if (list->get_firstChild(&child) != S_OK) return;
  CComPtr<IDispatch> automation;
  automation.Attach(object_->GetControllerObject());
  // The first failure ends the list: a child that is no element, without "ProgId", or whose class
  // cannot be created. Controllers started before it stay started.
  while (child) {
    CComQIPtr<IXMLDOMElement> element(child.p);
    if (!element) {
      LogControllers(path + ": a child that is not an element ends the list");
      return;
    }
    _variant_t identity;
    if (element->getAttribute(_bstr_t(L"ProgId"), &identity) != S_OK || identity.vt != VT_BSTR) {
      LogControllers(path + ": a controller without \"ProgId\" ends the list");
      return;
    }
    CLSID clsid{};
    CComPtr<IDispatch> controller;
    HRESULT hr = ControllerClass(identity.bstrVal, &clsid);
    if (SUCCEEDED(hr)) hr = CreateController(clsid, &controller);
    if (FAILED(hr)) {
      LogControllers(path + ": controller \"" + _com_util::ToUtf8(identity.bstrVal) + "\" not created (" + HrText(hr) +
                     "); the rest of the list is skipped");
      return;
    }
    if (controller) {
      hr = InitController(controller, automation);
      if (FAILED(hr))
        LogControllers(path + ": controller \"" + _com_util::ToUtf8(identity.bstrVal) + "\" not initialised (" +
                       HrText(hr) + ")");
    }
    controller.Release();  // a controller that wants to live on keeps its own references
    CComPtr<IXMLDOMNode> next;
    if (FAILED(child->get_nextSibling(&next))) return;
    child = next;
  }
}

CVktObjectPropertyConfig::CVktObjectPropertyConfig(CVktObjectPropertyDlg* dialog, CComVktObject* object)
    : server_(new CZqObjectDialogServer(dialog, object)) {
  server_->LoadControllers();
}

CVktObjectPropertyConfig::~CVktObjectPropertyConfig() { delete server_; }
