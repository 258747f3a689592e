// Calls by name as a script's controller makes them: the name through GetIDsOfNames, then Invoke with
// the arguments in the caller's order (DISPPARAMS holds them reversed).
#pragma once

#include <string>
#include <vector>

#include "platform/com/comdef.h"
#include "platform/com/dispatch.h"

namespace esf_test {

struct DispatchAnswer {
  HRESULT hr = E_FAIL;
  _variant_t value;
  UINT argErr = ~0u;
  HRESULT scode = S_OK;  // the member's own failure behind DISP_E_EXCEPTION
  std::wstring description;
};

// flags: DISPATCH_METHOD, _PROPERTYGET or _PROPERTYPUT (the last argument is then the value, named
// DISPID_PROPERTYPUT as controllers pass it).
inline DispatchAnswer CallByName(IDispatch* object, const wchar_t* name, WORD flags,
                                 std::vector<_variant_t> args = {}) {
  DispatchAnswer answer;
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  answer.hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(answer.hr)) return answer;
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPID put = DISPID_PROPERTYPUT;
  const bool isPut = flags & DISPATCH_PROPERTYPUT;
  DISPPARAMS params{reversed.data(), isPut ? &put : nullptr, UINT(reversed.size()), isPut ? 1u : 0u};
  EXCEPINFO excep{};
  VARIANT result;
  VariantInit(&result);
  answer.hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &result, &excep, &answer.argErr);
  answer.value.Attach(result);
  answer.scode = excep.scode;
  if (excep.bstrDescription) answer.description = excep.bstrDescription;
  SysFreeString(excep.bstrSource);
  SysFreeString(excep.bstrDescription);
  SysFreeString(excep.bstrHelpFile);
  return answer;
}

}  // namespace esf_test
