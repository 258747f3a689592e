// Type libraries: loading a registered one, and calling a dual interface by name through its type
// information (names, dispatch ids, argument conversion, the call through the object's vtable).
#pragma once

#include "platform/com/dispatch.h"

constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = HR(0x8002802B);
constexpr HRESULT TYPE_E_LIBNOTREGISTERED = HR(0x8002801D);
constexpr HRESULT TYPE_E_CANTLOADLIBRARY = HR(0x80029C4A);
constexpr HRESULT DISP_E_UNKNOWNINTERFACE = HR(0x80020001);
constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = HR(0x8002000F);
constexpr HRESULT DISP_E_BADPARAMCOUNT = HR(0x8002000E);

// The type information of one interface of a library.
struct ITypeInfo : IUnknown {
  // names[0] is a member's name, names[1..] the names of its parameters (their ids are their positions);
  // letter case does not matter. An unknown name gives DISPID_UNKNOWN in its place and DISP_E_UNKNOWNNAME.
  [[nodiscard]] virtual HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) = 0;
  // Calls the member of instance (a pointer to this interface) as IDispatch::Invoke would: arguments
  // checked and converted to the declared types, optional ones filled in, the value given back. A
  // member that fails gives DISP_E_EXCEPTION with its HRESULT and error text in excepInfo.
  [[nodiscard]] virtual HRESULT Invoke(void* instance, MEMBERID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                                       EXCEPINFO* excepInfo, UINT* argErr) = 0;
};

struct ITypeLib : IUnknown {
  virtual UINT GetTypeInfoCount() = 0;
  [[nodiscard]] virtual HRESULT GetTypeInfo(UINT index, ITypeInfo** info) = 0;
  // TYPE_E_ELEMENTNOTFOUND when the library declares no such interface.
  [[nodiscard]] virtual HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) = 0;
};

// The library in file: the "TYPELIB" resource 1 of an image loaded in this process with that path, or
// else a text type library file. TYPE_E_CANTLOADLIBRARY, with the reason as error info, when it is
// missing or damaged.
[[nodiscard]] HRESULT LoadTypeLib(LPCOLESTR file, ITypeLib** lib);

// A registered type library (HKCR\TypeLib\{libid}\major.minor\lcid\win32, lcid 0 when the locale's own
// is not there): the exact version, else the highest minor version of that major one.
// TYPE_E_LIBNOTREGISTERED when no such version is registered; TYPE_E_CANTLOADLIBRARY when its file does
// not load or holds another library.
[[nodiscard]] HRESULT LoadRegTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, ITypeLib** lib);

// Calls the function at vtableOffset bytes into instance's vtable (or, without an instance, the function
// whose address vtableOffset is) with count arguments of the given types, one calling convention here.
// Return types: VT_EMPTY (none), VT_I4, VT_UI4, VT_INT, VT_UINT, VT_ERROR (an HRESULT).
enum CALLCONV { CC_CDECL = 1, CC_STDCALL = 4 };
[[nodiscard]] HRESULT DispCallFunc(void* instance, ULONG_PTR vtableOffset, CALLCONV cc, VARTYPE returnType, UINT count,
                                   VARTYPE* types, VARIANTARG** args, VARIANT* result);
