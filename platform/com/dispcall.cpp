// DispCallFunc: a call through a vtable slot whose signature is known only at run time. libffi builds
// the call for the machine's calling convention, as the hand-written thunks of other platforms do.
#include <ffi.h>

#include <cassert>
#include <vector>

#include "platform/com/typelib.h"

namespace {

// VARIANT passed by value: four 16-bit words and a 16-byte union with 8-byte alignment.
ffi_type* VariantType() {
  static ffi_type* type = [] {
    static ffi_type* elements[] = {&ffi_type_uint16, &ffi_type_uint16, &ffi_type_uint16, &ffi_type_uint16,
                                   &ffi_type_uint64, &ffi_type_uint64, nullptr};
    static ffi_type t{0, 0, FFI_TYPE_STRUCT, elements};
    ffi_get_struct_offsets(FFI_DEFAULT_ABI, &t, nullptr);
    assert(t.size == sizeof(VARIANT) && t.alignment == alignof(VARIANT));
    return &t;
  }();
  return type;
}

ffi_type* CurrencyType() {
  static ffi_type* type = [] {
    static ffi_type* elements[] = {&ffi_type_sint64, nullptr};
    static ffi_type t{0, 0, FFI_TYPE_STRUCT, elements};
    ffi_get_struct_offsets(FFI_DEFAULT_ABI, &t, nullptr);
    assert(t.size == sizeof(CY));
    return &t;
  }();
  return type;
}

// The argument's type and where its value is; false for a type that cannot be passed.
bool Argument(VARTYPE vt, VARIANTARG* arg, ffi_type** type, void** value) {
  if (vt & (VT_BYREF | VT_ARRAY)) {
    *type = &ffi_type_pointer;
    *value = &arg->byref;
    return true;
  }
  switch (vt) {
    case VT_I1:
      *type = &ffi_type_sint8;
      break;
    case VT_UI1:
      *type = &ffi_type_uint8;
      break;
    case VT_I2:
    case VT_BOOL:
      *type = &ffi_type_sint16;
      break;
    case VT_UI2:
      *type = &ffi_type_uint16;
      break;
    case VT_I4:
    case VT_INT:
    case VT_ERROR:
      *type = &ffi_type_sint32;
      break;
    case VT_UI4:
    case VT_UINT:
      *type = &ffi_type_uint32;
      break;
    case VT_I8:
      *type = &ffi_type_sint64;
      break;
    case VT_UI8:
      *type = &ffi_type_uint64;
      break;
    case VT_R4:
      *type = &ffi_type_float;
      break;
    case VT_R8:
    case VT_DATE:
      *type = &ffi_type_double;
      break;
    case VT_CY:
      *type = CurrencyType();
      break;
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH:
      *type = &ffi_type_pointer;
      break;
    case VT_VARIANT:
      *type = VariantType();
      *value = arg;
      return true;
    default:
      return false;
  }
  *value = &arg->llVal;  // every member of the union starts there
  return true;
}

}  // namespace

HRESULT DispCallFunc(void* instance, ULONG_PTR vtableOffset, CALLCONV, VARTYPE returnType, UINT count, VARTYPE* types,
                     VARIANTARG** args, VARIANT* result) {
  if (!result || (count && (!types || !args))) return E_INVALIDARG;
  ffi_type* rtype = nullptr;
  switch (returnType) {
    case VT_EMPTY:
      rtype = &ffi_type_void;
      break;
    case VT_I4:
    case VT_INT:
    case VT_ERROR:
      rtype = &ffi_type_sint32;
      break;
    case VT_UI4:
    case VT_UINT:
      rtype = &ffi_type_uint32;
      break;
    default:
      return DISP_E_BADVARTYPE;
  }
  std::vector<ffi_type*> argTypes;
  std::vector<void*> argValues;
  if (instance) {
    argTypes.push_back(&ffi_type_pointer);
    argValues.push_back(&instance);
  }
  for (UINT i = 0; i < count; ++i) {
    ffi_type* type = nullptr;
    void* value = nullptr;
    if (!args[i] || !Argument(types[i], args[i], &type, &value)) return DISP_E_BADVARTYPE;
    argTypes.push_back(type);
    argValues.push_back(value);
  }
  ffi_cif cif;
  if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, unsigned(argTypes.size()), rtype, argTypes.data()) != FFI_OK)
    return E_INVALIDARG;
  void* function = instance ? (*static_cast<void***>(instance))[vtableOffset / sizeof(void*)]
                            : reinterpret_cast<void*>(vtableOffset);
  if (!function) return E_POINTER;
  ffi_arg value = 0;  // small integer results come back widened to a whole register
  ffi_call(&cif, FFI_FN(function), &value, argValues.data());
  VariantInit(result);
  if (returnType != VT_EMPTY) {
    result->vt = returnType;
    result->lVal = LONG(value);
  }
  return S_OK;
}
