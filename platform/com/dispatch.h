// Late binding: IDispatch and what its calls carry. Objects that have no type information answer
// GetTypeInfoCount with 0 and GetIDsOfNames / Invoke with the dispatch error codes; type information
// and type libraries: typelib.h.
#pragma once

#include "platform/com/com.h"

typedef LONG DISPID;
typedef DISPID MEMBERID;

constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_VALUE = 0;
constexpr DISPID DISPID_PROPERTYPUT = -3;
constexpr DISPID DISPID_NEWENUM = -4;

// An optional argument left out (VT_ERROR with this code, see vtMissing).
constexpr HRESULT DISP_E_PARAMNOTFOUND = HR(0x80020004);

constexpr WORD DISPATCH_METHOD = 0x1;
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;

constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;

struct DISPPARAMS {
  VARIANTARG* rgvarg;  // arguments in reverse order
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  void* pvReserved;
  HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
  SCODE scode;
};

struct ITypeInfo;

struct IDispatch : IUnknown {
  [[nodiscard]] virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  [[nodiscard]] virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
  [[nodiscard]] virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) = 0;
  [[nodiscard]] virtual HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                                       VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) = 0;
};
ESF_IID(IDispatch, "00020400-0000-0000-C000-000000000046");
typedef IDispatch* LPDISPATCH;

// ---- calling by name -------------------------------------------------------------------------------
// The locale of late-bound calls: the user's default.
LCID GetUserDefaultLCID();

// Calls the method name of object with DISPATCH_METHOD: no argument when arg is null, else that one
// argument; result (may be null) receives the method's value. The name is resolved with
// GetIDsOfNames (IID_NULL, one name, the user's default locale); a name the object does not know
// gives that failure and nothing is called. Exception information and argument errors are dropped.
[[nodiscard]] HRESULT DispCallByName(IDispatch* object, const wchar_t* name, VARIANT* arg = nullptr,
                                     VARIANT* result = nullptr);

struct IEnumVARIANT : IUnknown {
  [[nodiscard]] virtual HRESULT Next(ULONG count, VARIANT* items, ULONG* fetched) = 0;
  [[nodiscard]] virtual HRESULT Skip(ULONG count) = 0;
  [[nodiscard]] virtual HRESULT Reset() = 0;
  [[nodiscard]] virtual HRESULT Clone(IEnumVARIANT** out) = 0;
};
ESF_IID(IEnumVARIANT, "00020404-0000-0000-C000-000000000046");
