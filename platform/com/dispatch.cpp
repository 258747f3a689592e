/*
 * Makes a late-bound call in two steps: the name becomes a DISPID, then Invoke runs it under the
 * same locale.
 */
#include "platform/com/dispatch.h"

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
  // The caller of Invoke owns these strings; excep starts zeroed, so those left unset are null,
  // which SysFreeString ignores.
  SysFreeString(excep.bstrSource);
  SysFreeString(excep.bstrDescription);
  SysFreeString(excep.bstrHelpFile);
  return hr;
}
