#include "platform/com/dispatch.h"

#include <cwchar>

#include "platform/com/registry.h"

LCID GetUserDefaultLCID() { return LOCALE_USER_DEFAULT; }

HRESULT DispCallByName(IDispatch* object, const wchar_t* name, VARIANT* arg, VARIANT* result) {
  if (!object || !name) return E_POINTER;
  const LCID lcid = GetUserDefaultLCID();
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, lcid, &id);
  if (FAILED(hr)) return hr;
  DISPPARAMS params{arg, nullptr, arg ? 1u : 0u, 0};
  EXCEPINFO excep{};
  UINT argErr = 0;
  hr = object->Invoke(id, IID_NULL, lcid, DISPATCH_METHOD, &params, result, &excep, &argErr);
  SysFreeString(excep.bstrSource);
  SysFreeString(excep.bstrDescription);
  SysFreeString(excep.bstrHelpFile);
  return hr;
}

HRESULT LoadRegTypeLib(REFGUID libid, WORD major, WORD minor, LCID, ITypeLib** lib) {
  if (!lib) return E_POINTER;
  *lib = nullptr;
  wchar_t guid[40];
  StringFromGUID2(libid, guid, 40);
  wchar_t path[96];
  std::swprintf(path, 96, L"TypeLib\\%ls\\%x.%x", guid, unsigned(major), unsigned(minor));
  if (!RegKeyExists(HKEY_CLASSES_ROOT, path)) return TYPE_E_LIBNOTREGISTERED;
  return TYPE_E_CANTLOADLIBRARY;
}
