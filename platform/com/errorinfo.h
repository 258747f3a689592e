// COM error information: the error object a failing method leaves for its caller, one per thread.
#pragma once

#include "platform/com/com.h"

struct IErrorInfo : IUnknown {
  [[nodiscard]] virtual HRESULT GetGUID(GUID* guid) = 0;
  [[nodiscard]] virtual HRESULT GetSource(BSTR* source) = 0;
  [[nodiscard]] virtual HRESULT GetDescription(BSTR* description) = 0;
  [[nodiscard]] virtual HRESULT GetHelpFile(BSTR* helpFile) = 0;
  [[nodiscard]] virtual HRESULT GetHelpContext(DWORD* helpContext) = 0;
};
ESF_IID(IErrorInfo, "1CF2B120-547D-101B-8E65-08002B2BD119");

struct ICreateErrorInfo : IUnknown {
  [[nodiscard]] virtual HRESULT SetGUID(REFGUID guid) = 0;
  [[nodiscard]] virtual HRESULT SetSource(LPOLESTR source) = 0;
  [[nodiscard]] virtual HRESULT SetDescription(LPOLESTR description) = 0;
  [[nodiscard]] virtual HRESULT SetHelpFile(LPOLESTR helpFile) = 0;
  [[nodiscard]] virtual HRESULT SetHelpContext(DWORD helpContext) = 0;
};
ESF_IID(ICreateErrorInfo, "22F03340-547D-101B-8E65-08002B2BD119");

struct ISupportErrorInfo : IUnknown {
  [[nodiscard]] virtual HRESULT InterfaceSupportsErrorInfo(REFIID riid) = 0;
};
ESF_IID(ISupportErrorInfo, "DF0B3D60-548F-101B-8E65-08002B2BD119");

// A new, empty error object (answers ICreateErrorInfo and IErrorInfo).
[[nodiscard]] HRESULT CreateErrorInfo(ICreateErrorInfo** out);
// Replaces the thread's error object (null clears it); the thread keeps a reference. reserved must be 0.
HRESULT SetErrorInfo(DWORD reserved, IErrorInfo* info);
// Takes the thread's error object and clears it: S_OK with the object, S_FALSE (and null) when none.
HRESULT GetErrorInfo(DWORD reserved, IErrorInfo** info);
