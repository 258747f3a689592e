// Core COM and OLE Automation types of the platform layer: the Windows values and layouts that the
// module and the host exchange. Implementations live in platform/com/*.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cwchar>

// ---- scalar types --------------------------------------------------------------------------------
typedef int32_t HRESULT;
typedef int32_t SCODE;
typedef uint32_t ULONG;
typedef int32_t LONG;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef int32_t INT;
typedef int BOOL;
typedef uint16_t USHORT;
typedef uint16_t WORD;
typedef int16_t SHORT;
typedef uint8_t BYTE;
typedef int8_t CHAR_I1;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef double DATE;
typedef short VARIANT_BOOL;
typedef wchar_t OLECHAR;
typedef OLECHAR* BSTR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
typedef wchar_t WCHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef unsigned short VARTYPE;
typedef uint32_t LCID;
typedef void* LPVOID;
typedef void* HMODULE;  // base address of a loaded image
typedef HMODULE HINSTANCE;
typedef void* HGLOBAL;
struct HWND__;
typedef HWND__* HWND;  // headless window handle (platform/mfc)
struct HMENU__;
typedef HMENU__* HMENU;
struct HACCEL__;
typedef HACCEL__* HACCEL;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// ---- HRESULT values ------------------------------------------------------------------------------
[[nodiscard]] constexpr HRESULT HR(uint32_t v) { return static_cast<HRESULT>(v); }
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = HR(0x80004001);
constexpr HRESULT E_NOINTERFACE = HR(0x80004002);
constexpr HRESULT E_POINTER = HR(0x80004003);
constexpr HRESULT E_ABORT = HR(0x80004004);
constexpr HRESULT E_FAIL = HR(0x80004005);
constexpr HRESULT E_UNEXPECTED = HR(0x8000FFFF);
constexpr HRESULT E_ACCESSDENIED = HR(0x80070005);
constexpr HRESULT E_HANDLE = HR(0x80070006);
constexpr HRESULT E_OUTOFMEMORY = HR(0x8007000E);
constexpr HRESULT E_INVALIDARG = HR(0x80070057);
constexpr HRESULT CLASS_E_NOAGGREGATION = HR(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = HR(0x80040111);
constexpr HRESULT REGDB_E_READREGDB = HR(0x80040150);
constexpr HRESULT REGDB_E_WRITEREGDB = HR(0x80040151);
constexpr HRESULT REGDB_E_KEYMISSING = HR(0x80040152);
constexpr HRESULT REGDB_E_CLASSNOTREG = HR(0x80040154);
constexpr HRESULT CO_E_CLASSSTRING = HR(0x800401F3);
constexpr HRESULT CO_E_DLLNOTFOUND = HR(0x800401F8);
constexpr HRESULT CO_E_ERRORINDLL = HR(0x800401F9);
constexpr HRESULT SELFREG_E_CLASS = HR(0x80040201);
constexpr HRESULT SELFREG_E_TYPELIB = HR(0x80040200);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = HR(0x80020003);
constexpr HRESULT DISP_E_TYPEMISMATCH = HR(0x80020005);
constexpr HRESULT DISP_E_UNKNOWNNAME = HR(0x80020006);
constexpr HRESULT DISP_E_BADVARTYPE = HR(0x80020008);
constexpr HRESULT DISP_E_EXCEPTION = HR(0x80020009);
constexpr HRESULT DISP_E_OVERFLOW = HR(0x8002000A);
constexpr HRESULT DISP_E_BADINDEX = HR(0x8002000B);
constexpr HRESULT DISP_E_ARRAYISLOCKED = HR(0x8002000D);
constexpr HRESULT STG_E_INVALIDFUNCTION = HR(0x80030001);
constexpr HRESULT STG_E_FILENOTFOUND = HR(0x80030002);
constexpr HRESULT STG_E_ACCESSDENIED = HR(0x80030005);
constexpr HRESULT STG_E_INVALIDPOINTER = HR(0x80030009);
constexpr HRESULT STG_E_MEDIUMFULL = HR(0x80030070);
constexpr HRESULT STG_E_READFAULT = HR(0x8003001E);
constexpr HRESULT STG_E_WRITEFAULT = HR(0x8003001D);

inline constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline constexpr bool FAILED(HRESULT hr) { return hr < 0; }
constexpr HRESULT HRESULT_FROM_WIN32(uint32_t x) {
  return static_cast<HRESULT>(x) <= 0 ? static_cast<HRESULT>(x) : static_cast<HRESULT>((x & 0xFFFF) | 0x80070000u);
}

// Name of a well-known HRESULT ("S_OK", "CLASS_E_NOAGGREGATION", ...), or null when it has none.
const char* HResultName(HRESULT hr);

// ---- GUID ----------------------------------------------------------------------------------------
struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

constexpr bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
constexpr bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
bool operator<(const GUID& a, const GUID& b);
inline bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
inline bool IsEqualIID(REFIID a, REFIID b) { return a == b; }
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return a == b; }

namespace esf_detail {
constexpr uint32_t HexDigit(char c) {
  return (c >= '0' && c <= '9')   ? uint32_t(c - '0')
         : (c >= 'a' && c <= 'f') ? uint32_t(c - 'a' + 10)
         : (c >= 'A' && c <= 'F') ? uint32_t(c - 'A' + 10)
                                  : throw "bad hex digit in GUID";
}
constexpr uint32_t Hex(const char* s, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v * 16 + HexDigit(s[i]);
  return v;
}
}  // namespace esf_detail

// A GUID from its text "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", with or without braces, at compile time.
constexpr GUID MakeGuid(const char* s) {
  if (s[0] == '{') ++s;
  GUID g{esf_detail::Hex(s, 8), uint16_t(esf_detail::Hex(s + 9, 4)), uint16_t(esf_detail::Hex(s + 14, 4)), {}};
  g.Data4[0] = uint8_t(esf_detail::Hex(s + 19, 2));
  g.Data4[1] = uint8_t(esf_detail::Hex(s + 21, 2));
  for (int i = 0; i < 6; ++i) g.Data4[2 + i] = uint8_t(esf_detail::Hex(s + 24 + 2 * i, 2));
  return g;
}

inline constexpr GUID GUID_NULL{};
inline constexpr GUID IID_NULL{};
inline constexpr GUID CLSID_NULL{};

// Interface ids by type: ESF_IID(IFoo, "...") after the interface's declaration, then __uuidof(IFoo).
template <class T>
struct esf_uuid_traits;
#define ESF_IID(Type, text)                       \
  template <>                                     \
  struct esf_uuid_traits<Type> {                  \
    static constexpr GUID value = MakeGuid(text); \
  };                                              \
  inline constexpr GUID IID_##Type = esf_uuid_traits<Type>::value
#define ESF_UUID_OF(Type) (esf_uuid_traits<std::remove_cv_t<std::remove_pointer_t<Type>>>::value)
#ifndef __uuidof
#define __uuidof(Type) ESF_UUID_OF(Type)
#endif

// "{XXXXXXXX-...}" (38 characters plus terminator); returns the characters written, 0 if cch is too small.
int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int cch);
[[nodiscard]] HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);  // CO_E_CLASSSTRING on bad text
[[nodiscard]] HRESULT IIDFromString(LPCOLESTR text, IID* iid);
// Parses "{...}" or bare text; false when the text is no GUID.
bool GuidFromText(const wchar_t* text, GUID* out);

// ---- IUnknown and friends ------------------------------------------------------------------------
#define STDMETHODCALLTYPE
#define STDMETHOD(name) [[nodiscard]] virtual HRESULT STDMETHODCALLTYPE name
#define STDMETHOD_(type, name) virtual type STDMETHODCALLTYPE name
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE

#include <type_traits>

struct IUnknown {
  [[nodiscard]] virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
};
ESF_IID(IUnknown, "00000000-0000-0000-C000-000000000046");
typedef IUnknown* LPUNKNOWN;

struct IClassFactory : IUnknown {
  [[nodiscard]] virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) = 0;
  [[nodiscard]] virtual HRESULT LockServer(BOOL lock) = 0;
};
ESF_IID(IClassFactory, "00000001-0000-0000-C000-000000000046");

struct IPersist : IUnknown {
  [[nodiscard]] virtual HRESULT GetClassID(CLSID* clsid) = 0;
};
ESF_IID(IPersist, "0000010C-0000-0000-C000-000000000046");

struct IOleWindow : IUnknown {
  [[nodiscard]] virtual HRESULT GetWindow(HWND* hwnd) = 0;
  [[nodiscard]] virtual HRESULT ContextSensitiveHelp(BOOL enterMode) = 0;
};
ESF_IID(IOleWindow, "00000114-0000-0000-C000-000000000046");

// ---- currency, dates -----------------------------------------------------------------------------
union CY {
  struct {
    uint32_t Lo;
    int32_t Hi;
  };
  LONGLONG int64;
};

struct SYSTEMTIME {
  WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};
// OLE dates: days since 1899-12-30, the fraction the time of day (negative days keep a positive time).
int SystemTimeToVariantTime(const SYSTEMTIME* st, DATE* date);  // TRUE/FALSE
int VariantTimeToSystemTime(DATE date, SYSTEMTIME* st);
// Convenience: DATE from calendar fields; false on an invalid date.
bool MakeOleDate(int year, int month, int day, int hour, int minute, int second, DATE* out);

// ---- SAFEARRAY, VARIANT --------------------------------------------------------------------------
enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_DECIMAL = 14,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_RECORD = 36,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0xFFF
};

struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};
struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  void* pvData;
  VARTYPE vt;  // element type (kept here; Windows keeps it before the descriptor)
  SAFEARRAYBOUND rgsabound[1];
};
typedef SAFEARRAY* LPSAFEARRAY;

struct IDispatch;
struct VARIANT {
  VARTYPE vt;
  WORD wReserved1, wReserved2, wReserved3;
  union {
    LONGLONG llVal;
    ULONGLONG ullVal;
    LONG lVal;
    ULONG ulVal;
    INT intVal;
    UINT uintVal;
    BYTE bVal;
    signed char cVal;
    SHORT iVal;
    USHORT uiVal;
    float fltVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    CY cyVal;
    DATE date;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    VARIANT* pvarVal;
    void* byref;
    struct {
      void* pvRecord;
      void* pRecInfo;
    } rec;
  };
};
typedef VARIANT VARIANTARG;
typedef VARIANT* LPVARIANT;

#define V_VT(v) ((v)->vt)
#define V_I4(v) ((v)->lVal)
#define V_BSTR(v) ((v)->bstrVal)
#define V_BOOL(v) ((v)->boolVal)
#define V_UNKNOWN(v) ((v)->punkVal)
#define V_DISPATCH(v) ((v)->pdispVal)
#define V_ARRAY(v) ((v)->parray)

// BSTR: length-prefixed wide text; SysStringLen counts characters.
BSTR SysAllocString(const OLECHAR* text);
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
BSTR SysAllocStringByteLen(const char* bytes, UINT length);
int SysReAllocString(BSTR* bstr, const OLECHAR* text);
int SysReAllocStringLen(BSTR* bstr, const OLECHAR* text, UINT length);
void SysFreeString(BSTR bstr);
UINT SysStringLen(BSTR bstr);
UINT SysStringByteLen(BSTR bstr);

void VariantInit(VARIANT* v);
HRESULT VariantClear(VARIANT* v);
[[nodiscard]] HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
// As VariantCopy, but a VT_BYREF source gives a copy of the value it refers to.
[[nodiscard]] HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src);
constexpr USHORT VARIANT_NOVALUEPROP = 0x01;
constexpr USHORT VARIANT_ALPHABOOL = 0x02;
constexpr USHORT VARIANT_LOCALBOOL = 0x10;
// Windows conversion rules for the types above; text is parsed and formatted with the invariant
// rules ('.' decimal separator, ISO dates), DISP_E_TYPEMISMATCH for text that is no number.
[[nodiscard]] HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt);
[[nodiscard]] HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* src, LCID lcid, USHORT flags, VARTYPE vt);

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements);
HRESULT SafeArrayDestroy(SAFEARRAY* psa);
[[nodiscard]] HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** out);
// A copy that shares the data of plain elements until either array is written through
// SafeArrayAccessData or SafeArrayPutElement (VariantCopy copies arrays so); elements that own
// something, and a locked array, are copied. Write pvData directly only into an array just created.
HRESULT SafeArrayShare(SAFEARRAY* psa, SAFEARRAY** out);
// A vector's new bounds: the elements that stay keep their values, new ones are zero (empty); E_INVALIDARG
// for an array of more dimensions, DISP_E_ARRAYISLOCKED for a locked one.
[[nodiscard]] HRESULT SafeArrayRedim(SAFEARRAY* psa, SAFEARRAYBOUND* bound);
[[nodiscard]] HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);
[[nodiscard]] HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT dim, LONG* bound);
[[nodiscard]] HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT dim, LONG* bound);
UINT SafeArrayGetDim(SAFEARRAY* psa);
[[nodiscard]] HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* vt);
// Element access copies in and out (a BSTR or interface element is copied / AddRef'd).
[[nodiscard]] HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* indices, void* out);
[[nodiscard]] HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* indices, void* value);

void* CoTaskMemAlloc(size_t size);
void CoTaskMemFree(void* p);

// ---- byte-array helpers (VT_ARRAY|VT_UI1) --------------------------------------------------------
// A VARIANT holding a one-dimensional byte array copied from data.
[[nodiscard]] HRESULT MakeByteArrayVariant(const void* data, size_t size, VARIANT* out);
// The bytes of a VT_ARRAY|VT_UI1 VARIANT; DISP_E_TYPEMISMATCH for any other type.
[[nodiscard]] HRESULT ReadByteArrayVariant(const VARIANT* v, const BYTE** data, size_t* size);
