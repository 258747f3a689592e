// The text form of a type library, read by the loader and by type-library registration alike.
//
//   # comment
//   name VestranoLib
//   libid {D8EBBABC-2568-49CB-9DB0-C53C6F7319B5}
//   version 1.0
//   lcid 0
//   helpstring Vestrano 1.0 Type Library
//   interface Grid {731B9171-EB18-4AD6-A6CD-D2D1F3EFF235} : _ZQA
//     12 method GetValue(long Row, VARIANT Column) : VARIANT
//     13 propget CurrentRow() : long
//     20 propput Caption(optional VARIANT Index, BSTR Value)
//
// An interface's base is IUnknown, IDispatch or an interface declared above it; its members follow it in
// vtable order, each with its dispatch id, kind (method, propget, propput, propputref), parameters and
// the type of its retval, the last parameter of the vtable call. Types: short, long, double, DATE,
// CURRENCY, BSTR, VARIANT_BOOL, VARIANT, IUnknown, IDispatch and the library's own interfaces.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/com/dispatch.h"

struct TypeLibParam {
  std::wstring name;
  VARTYPE vt = VT_EMPTY;
  int iface = -1;  // the library's interface a VT_UNKNOWN / VT_DISPATCH value is of, or -1
  bool optional = false;
};

struct TypeLibMember {
  DISPID id = 0;
  WORD kind = DISPATCH_METHOD;  // one of DISPATCH_METHOD, _PROPERTYGET, _PROPERTYPUT, _PROPERTYPUTREF
  std::wstring name;
  std::vector<TypeLibParam> params;
  bool hasResult = false;
  TypeLibParam result;
  UINT slot = 0;  // in the vtable, IUnknown's three first
};

struct TypeLibInterface {
  std::wstring name;
  IID iid{};
  bool dispatch = false;               // derived from IDispatch
  std::vector<TypeLibMember> members;  // the bases' members first
};

struct TypeLibText {
  std::wstring name, helpString;
  GUID libid{};
  WORD major = 0, minor = 0;
  LCID lcid = 0;
  std::vector<TypeLibInterface> interfaces;
};

// False with the reason (naming the line) in error when the text is not a whole library.
[[nodiscard]] bool ParseTypeLibText(std::wstring_view text, TypeLibText* lib, std::wstring* error);
