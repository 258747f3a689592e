/*
 * Forwards calls to the host instance: the functions taking an instance answer E_POINTER for null
 * and otherwise return the host's own HRESULT unchanged.
 */
#include "framework/objects/host_calls.h"

CComPtr<IVktInstance> VktQueryInstance(IUnknown* from) {
  CComPtr<IVktInstance> instance;
  // An object that is no host leaves instance null, which is the answer for it.
  if (from) (void)from->QueryInterface(IID_IVktInstance, reinterpret_cast<void**>(&instance));
  return instance;
}

[[nodiscard]] HRESULT VktRightCheck(IVktInstance* instance, LONG right, std::wstring* info) {
  // Cleared before the null check, so a reused string never keeps an earlier call's text.
  if (info) info->clear();
  if (!instance) return E_POINTER;
  BSTR text = nullptr;
  const HRESULT hr = instance->RightCheck(right, &text);
  // Copied whatever hr says, by the BSTR's stored length; the free below accepts null.
  if (info && text) *info = std::wstring(text, SysStringLen(text));
  SysFreeString(text);
  return hr;
}

[[nodiscard]] HRESULT VktRefreshAllServices(IVktInstance* instance, REFCLSID clsid, LONG kind, const VARIANT& id) {
  if (!instance) return E_POINTER;
  return instance->RefreshAllServices(clsid, static_cast<tagRefreshType>(kind), id);
}

[[nodiscard]] HRESULT VktSetLastTriggerError(IVktInstance* instance, BSTR text) {
  if (!instance) return E_POINTER;
  return instance->SetLastTriggerError(text);
}
