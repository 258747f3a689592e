// BSTR, VARIANT, SAFEARRAY, GUID text and OLE dates.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <limits>
#include <new>
#include <string>

#include "platform/com/com.h"

// ---- GUID -----------------------------------------------------------------------------------------
bool operator<(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }

// Writes the braced upper-case form and answers 39: 38 characters plus the terminating null. A
// smaller buffer is left untouched and the answer is 0.
int StringFromGUID2(REFGUID g, LPOLESTR buffer, int cch) {
  if (!buffer || cch < 39) return 0;
  swprintf(buffer, cch, L"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3, g.Data4[0],
           g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return 39;
}

// Accepts 36 characters in 8-4-4-4-12 groups, with both braces or with neither. Null text, another
// length or a stray character gives false and leaves out untouched. The two callers below refuse
// the form without braces themselves.
bool GuidFromText(const wchar_t* text, GUID* out) {
  if (!text || !out) return false;
  std::wstring s(text);
  if (s.size() == 38) {
    if (s.front() != L'{' || s.back() != L'}') return false;
    s = s.substr(1, 36);
  }
  if (s.size() != 36) return false;
  // Each position is checked before MakeGuid sees the text: dashes at 8, 13, 18 and 23,
  // hexadecimal digits elsewhere.
  for (size_t i = 0; i < 36; ++i) {
    const bool dash = (i == 8 || i == 13 || i == 18 || i == 23);
    if (dash ? s[i] != L'-' : !std::iswxdigit(s[i])) return false;
  }
  // After the loop the text holds just hex digits and dashes, so narrowing each character loses
  // nothing.
  std::string narrow(s.begin(), s.end());
  *out = MakeGuid(narrow.c_str());
  return true;
}

// Null or empty text is a success that yields CLSID_NULL, unlike IIDFromString, which refuses
// both.
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid) {
  if (!clsid) return E_INVALIDARG;
  if (!text || !*text) {
    *clsid = CLSID_NULL;
    return S_OK;
  }
  // GuidFromText also takes text without braces and has then already filled clsid, so the first
  // character is tested too and clsid is set back to CLSID_NULL on refusal.
  if (!GuidFromText(text, clsid) || text[0] != L'{') {
    *clsid = CLSID_NULL;
    return CO_E_CLASSSTRING;
  }
  return S_OK;
}

HRESULT IIDFromString(LPCOLESTR text, IID* iid) {
  if (!iid) return E_INVALIDARG;
  // GuidFromText runs first and rejects null, so text[0] is read only when text holds a whole
  // GUID.
  if (!GuidFromText(text, iid) || text[0] != L'{') {
    *iid = IID_NULL;
    return E_INVALIDARG;
  }
  return S_OK;
}

// ---- task memory ----------------------------------------------------------------------------------
void* CoTaskMemAlloc(size_t size) { return std::malloc(size ? size : 1); }
// Pairs with the malloc in CoTaskMemAlloc. A BSTR must not come here, because its pointer is not
// the start of its block.
void CoTaskMemFree(void* p) { std::free(p); }

// ---- BSTR -----------------------------------------------------------------------------------------
// Layout: a 4-byte byte count, then the characters and a terminating null character.
namespace {
// Distance from the start of the malloc block to the characters that a BSTR points at. Allocating,
// freeing and reading the length must agree on it.
constexpr size_t kPrefix = sizeof(uint32_t);

// Builds the block for the three allocators below. Null data gives zeroed characters of the asked
// size; null comes back when the size is too large or memory runs out.
BSTR AllocBytes(const void* data, size_t bytes) {
  // Keeps the byte count well inside the 32-bit prefix.
  if (bytes > 0x7FFFFFF0u) return nullptr;
  // The byte length need not be a multiple of the character size. Two characters' worth of zeros
  // still contain one whole, aligned null character when the last character is partial.
  const size_t total = kPrefix + bytes + sizeof(OLECHAR) * 2;
  char* block = static_cast<char*>(std::malloc(total));
  if (!block) return nullptr;
  const uint32_t count = static_cast<uint32_t>(bytes);
  std::memcpy(block, &count, kPrefix);
  if (data)
    std::memcpy(block + kPrefix, data, bytes);
  else
    std::memset(block + kPrefix, 0, bytes);
  std::memset(block + kPrefix + bytes, 0, sizeof(OLECHAR) * 2);
  // The caller gets the address of the characters, so the result reads as ordinary terminated text
  // while the count sits just before it.
  return reinterpret_cast<BSTR>(block + kPrefix);
}
}  // namespace

// Stops at the first null character, whereas the two allocators below take a length and keep nulls
// inside. Null text gives a null BSTR, not an empty one.
BSTR SysAllocString(const OLECHAR* text) { return text ? SysAllocStringLen(text, UINT(std::wcslen(text))) : nullptr; }
// Null text with a length gives that many null characters, a buffer the caller can fill.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length) { return AllocBytes(text, size_t(length) * sizeof(OLECHAR)); }
// Here length counts bytes, not characters.
BSTR SysAllocStringByteLen(const char* bytes, UINT length) { return AllocBytes(bytes, length); }

// Steps back over the prefix to the address malloc returned. Null is accepted; a pointer that did
// not come from AllocBytes would corrupt the heap.
void SysFreeString(BSTR bstr) {
  if (bstr) std::free(reinterpret_cast<char*>(bstr) - kPrefix);
}

// Reads the stored count, so it costs the same for any length and counts null characters inside.
// Null has length 0, the same as an empty string.
UINT SysStringByteLen(BSTR bstr) {
  if (!bstr) return 0;
  uint32_t count;
  std::memcpy(&count, reinterpret_cast<char*>(bstr) - kPrefix, kPrefix);
  return count;
}
// A trailing partial character from SysAllocStringByteLen is dropped by the division.
UINT SysStringLen(BSTR bstr) { return SysStringByteLen(bstr) / sizeof(OLECHAR); }

// On failure *bstr keeps its old string, since it is replaced only once the new one exists.
int SysReAllocStringLen(BSTR* bstr, const OLECHAR* text, UINT length) {
  if (!bstr) return FALSE;
  // Allocated before the old string is freed, so text may point into *bstr itself.
  BSTR fresh = SysAllocStringLen(text, length);
  if (!fresh) return FALSE;
  SysFreeString(*bstr);
  *bstr = fresh;
  return TRUE;
}
// Null text leaves an empty string in *bstr, not a null one.
int SysReAllocString(BSTR* bstr, const OLECHAR* text) {
  return SysReAllocStringLen(bstr, text, text ? UINT(std::wcslen(text)) : 0);
}

// ---- OLE dates -----------------------------------------------------------------------------------
namespace {
// Days from 1899-12-30 to the given civil date (proleptic Gregorian).
long DaysFromCivil(long y, unsigned m, unsigned d) {
  // Counts the year from March, so January and February belong to the year before and a leap day
  // falls at the year's end.
  y -= m <= 2;
  // An era is 400 years, or 146097 days. The adjustment by 399 makes the division round down for
  // negative years, which keeps yoe within 0 to 399.
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  // Day of the March-based year: 1 January has month index 10, so (153 * 10 + 2) / 5 = 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01 the era is 4 and doe 135080, so 584388 + 135080 - 719468 = 0.
  const long unixDays = era * 146097 + long(doe) - 719468;
  return unixDays + 25569;  // 1970-01-01 is OLE day 25569
}
// Inverse of DaysFromCivil, through the same March-based years. Day 25569 gives z = 719468, era 4,
// doe 135080, yoe 369, doy 306 and mp 10, which is 1 January 1970.
void CivilFromDays(long oleDays, long* y, unsigned* m, unsigned* d) {
  long z = oleDays - 25569 + 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  // Takes out the leap days passed so far before dividing by 365, so the last day of a leap year
  // does not spill into the next one.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = long(yoe) + era * 400 + (*m <= 2);
}
// Limits the year to 100 through 9999 and the day to the real length of the month: 1900-02-29 is
// refused, 2000-02-29 accepted. The month is tested first because it indexes kDays.
bool ValidCivil(int year, int month, int day) {
  if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}
}  // namespace

// Refuses out-of-range parts instead of carrying them over, so 24:00 or 31 April gives false and
// out is not written.
bool MakeOleDate(int year, int month, int day, int hour, int minute, int second, DATE* out) {
  if (!out || !ValidCivil(year, month, day) || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
      second > 59)
    return false;
  const double days = double(DaysFromCivil(year, unsigned(month), unsigned(day)));
  // 18:00:00 is 64800 / 86400 = 0.75. On 1899-12-30 that gives 0.75, and on 1899-12-29, day -1, it
  // gives -1.75.
  const double frac = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
  // Before day 0 the time still counts forward, so it is subtracted from the negative day number.
  *out = days >= 0 ? days + frac : days - frac;
  return true;
}

// The milliseconds and day of week in st are not used. A null date is refused by MakeOleDate.
int SystemTimeToVariantTime(const SYSTEMTIME* st, DATE* date) {
  if (!st) return FALSE;
  return MakeOleDate(st->wYear, st->wMonth, st->wDay, st->wHour, st->wMinute, st->wSecond, date) ? TRUE : FALSE;
}

int VariantTimeToSystemTime(DATE date, SYSTEMTIME* st) {
  // Written as a negated range test so that NaN, for which both comparisons are false, is refused
  // too.
  if (!st || !(date > -657435.0 && date < 2958466.0)) return FALSE;
  // The whole part is the day and the size of the fraction is the time, whatever the sign: -1.75
  // is day -1 at 18:00, and -0.5 means the same moment as 0.5.
  double whole = std::trunc(date);
  double frac = std::fabs(date - whole);
  // Most times have no exact binary fraction, so the seconds are rounded; truncating could show a
  // time one second early.
  long secs = std::lround(frac * 86400.0);
  if (secs >= 86400) {
    secs -= 86400;
    whole += date >= 0 ? 1 : -1;
  }
  long y;
  unsigned m, d;
  CivilFromDays(long(whole), &y, &m, &d);
  st->wYear = WORD(y);
  st->wMonth = WORD(m);
  st->wDay = WORD(d);
  // Adding 7 keeps the remainder of a negative day from going below zero: day -1 gives (-1 + 7 +
  // 6) % 7 = 5, a Friday.
  st->wDayOfWeek = WORD(((long(whole) % 7) + 7 + 6) % 7);  // 1899-12-30 was a Saturday
  st->wHour = WORD(secs / 3600);
  st->wMinute = WORD((secs / 60) % 60);
  st->wSecond = WORD(secs % 60);
  st->wMilliseconds = 0;
  return TRUE;
}

// ---- SAFEARRAY -----------------------------------------------------------------------------------
namespace {
// Bytes one element takes in pvData. The answer 0 marks a type that arrays cannot hold, and
// SafeArrayCreate relies on it to refuse such a type.
ULONG ElementSize(VARTYPE vt) {
  switch (vt) {
    case VT_I1:
    case VT_UI1:
      return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
      return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
      return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
      return 8;
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH:
      return sizeof(void*);
    case VT_VARIANT:
      return sizeof(VARIANT);
    case VT_RECORD:
      return sizeof(void*) * 2;
    default:
      return 0;
  }
}
// Product of all bounds, so one empty dimension makes the whole array empty.
size_t ElementCount(const SAFEARRAY* psa) {
  size_t n = 1;
  for (USHORT i = 0; i < psa->cDims; ++i) n *= psa->rgsabound[i].cElements;
  return n;
}
// Gives up what the elements own but leaves the stale pointers in place, so the data block must be
// freed or overwritten right after. Plain values need no work.
void ReleaseElements(SAFEARRAY* psa) {
  const size_t n = ElementCount(psa);
  for (size_t i = 0; i < n; ++i) {
    char* p = static_cast<char*>(psa->pvData) + i * psa->cbElements;
    switch (psa->vt) {
      case VT_BSTR:
        SysFreeString(*reinterpret_cast<BSTR*>(p));
        break;
      case VT_UNKNOWN:
      case VT_DISPATCH:
        if (*reinterpret_cast<IUnknown**>(p)) (*reinterpret_cast<IUnknown**>(p))->Release();
        break;
      case VT_VARIANT:
        VariantClear(reinterpret_cast<VARIANT*>(p));
        break;
      default:
        break;
    }
  }
}
}  // namespace

// Creates an unlocked array with zeroed elements, or returns null for an unsupported type, bad
// dimensions or lack of memory.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds) {
  const ULONG size = ElementSize(vt);
  // Zero dimensions must be refused before the header size is computed, as dims - 1 would wrap
  // around.
  if (!size || dims == 0 || !bounds || dims > 64) return nullptr;
  // The structure already has room for one bound, so only the further ones are added.
  const size_t header = sizeof(SAFEARRAY) + sizeof(SAFEARRAYBOUND) * (dims - 1);
  SAFEARRAY* psa = static_cast<SAFEARRAY*>(std::calloc(1, header));
  if (!psa) return nullptr;
  psa->cDims = USHORT(dims);
  psa->cbElements = size;
  psa->vt = vt;
  // Windows keeps the bounds in reverse order; callers here only read them through the API.
  for (UINT i = 0; i < dims; ++i) psa->rgsabound[i] = bounds[i];
  const size_t n = ElementCount(psa);
  // Zeroed memory means null strings, null interfaces and empty variants, so elements never set
  // can be released or overwritten like others. An empty array still gets one element's room,
  // because calloc may return null for zero bytes.
  psa->pvData = std::calloc(n ? n : 1, size);
  if (!psa->pvData) {
    std::free(psa);
    return nullptr;
  }
  return psa;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements) {
  SAFEARRAYBOUND b{elements, lowerBound};
  return SafeArrayCreate(vt, 1, &b);
}

// Refuses while an access is open, since the pointer given out by SafeArrayAccessData would
// dangle. Null counts as already destroyed.
HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
  if (!psa) return S_OK;
  if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
  ReleaseElements(psa);
  std::free(psa->pvData);
  std::free(psa);
  return S_OK;
}

// Makes a deep copy: strings are duplicated and interfaces gain a reference. A null array copies
// to null with success.
HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!psa) return S_OK;
  // The copy starts with a lock count of its own at zero, so copying a locked array gives an
  // unlocked one.
  SAFEARRAY* copy = SafeArrayCreate(psa->vt, psa->cDims, psa->rgsabound);
  if (!copy) return E_OUTOFMEMORY;
  const size_t n = ElementCount(psa);
  for (size_t i = 0; i < n; ++i) {
    const char* src = static_cast<const char*>(psa->pvData) + i * psa->cbElements;
    char* dst = static_cast<char*>(copy->pvData) + i * psa->cbElements;
    switch (psa->vt) {
      case VT_BSTR: {
        BSTR s = *reinterpret_cast<const BSTR*>(src);
        *reinterpret_cast<BSTR*>(dst) = s ? SysAllocStringLen(s, SysStringLen(s)) : nullptr;
        break;
      }
      case VT_UNKNOWN:
      case VT_DISPATCH: {
        IUnknown* u = *reinterpret_cast<IUnknown* const*>(src);
        if (u) u->AddRef();
        *reinterpret_cast<IUnknown**>(dst) = u;
        break;
      }
      case VT_VARIANT:
        // The zeroed destination reads as VT_EMPTY, so the clearing done inside VariantCopy has
        // nothing to release.
        VariantCopy(reinterpret_cast<VARIANT*>(dst), reinterpret_cast<const VARIANT*>(src));
        break;
      default:
        std::memcpy(dst, src, psa->cbElements);
    }
  }
  *out = copy;
  return S_OK;
}

// Hands out the array's own storage, not a copy, and raises the lock count. Each successful call
// needs one SafeArrayUnaccessData, or the array can no longer be destroyed.
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** data) {
  if (!psa || !data) return E_INVALIDARG;
  ++psa->cLocks;
  *data = psa->pvData;
  return S_OK;
}
HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  // A call without a matching access is reported instead of letting the count wrap below zero.
  if (!psa->cLocks) return E_UNEXPECTED;
  --psa->cLocks;
  return S_OK;
}
// Dimensions are numbered from 1 here, while rgsabound and the index arrays of the element
// functions start at 0.
HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT dim, LONG* bound) {
  if (!psa || !bound) return E_INVALIDARG;
  if (dim < 1 || dim > psa->cDims) return DISP_E_BADINDEX;
  *bound = psa->rgsabound[dim - 1].lLbound;
  return S_OK;
}
// The upper bound is inclusive: three elements from 0 give 2, and an empty dimension from 0 gives
// -1, one below its lower bound.
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT dim, LONG* bound) {
  if (!psa || !bound) return E_INVALIDARG;
  if (dim < 1 || dim > psa->cDims) return DISP_E_BADINDEX;
  *bound = psa->rgsabound[dim - 1].lLbound + LONG(psa->rgsabound[dim - 1].cElements) - 1;
  return S_OK;
}
UINT SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }
HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* vt) {
  if (!psa || !vt) return E_INVALIDARG;
  *vt = psa->vt;
  return S_OK;
}

namespace {
// Turns one index per dimension into an address; indices must hold cDims entries, each counted
// from its own lower bound. The first index varies fastest: with 2 by 3 elements from 0, indices 1
// and 2 give offset 1 + 2 * 2 = 5.
HRESULT ElementPointer(SAFEARRAY* psa, LONG* indices, char** out) {
  if (!psa || !indices) return E_INVALIDARG;
  size_t offset = 0, stride = 1;
  for (USHORT i = 0; i < psa->cDims; ++i) {
    const LONG rel = indices[i] - psa->rgsabound[i].lLbound;
    if (rel < 0 || ULONG(rel) >= psa->rgsabound[i].cElements) return DISP_E_BADINDEX;
    offset += size_t(rel) * stride;
    stride *= psa->rgsabound[i].cElements;
  }
  *out = static_cast<char*>(psa->pvData) + offset * psa->cbElements;
  return S_OK;
}
}  // namespace

// Gives the caller an element of its own: a string to free, an interface to release or a variant
// to clear. out must have room for the array's element type.
HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* indices, void* out) {
  char* p = nullptr;
  HRESULT hr = ElementPointer(psa, indices, &p);
  if (FAILED(hr)) return hr;
  if (!out) return E_INVALIDARG;
  switch (psa->vt) {
    case VT_BSTR: {
      BSTR s = *reinterpret_cast<BSTR*>(p);
      *static_cast<BSTR*>(out) = s ? SysAllocStringLen(s, SysStringLen(s)) : nullptr;
      return S_OK;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      IUnknown* u = *reinterpret_cast<IUnknown**>(p);
      if (u) u->AddRef();
      *static_cast<IUnknown**>(out) = u;
      return S_OK;
    }
    case VT_VARIANT:
      // Initialised, not cleared: out may be raw memory, and a value it already owns would be lost
      // without being released.
      VariantInit(static_cast<VARIANT*>(out));
      return VariantCopy(static_cast<VARIANT*>(out), reinterpret_cast<VARIANT*>(p));
    default:
      std::memcpy(out, p, psa->cbElements);
      return S_OK;
  }
}

// Strings and interfaces are passed as the pointer itself, other types as a pointer to the value.
// The array stores its own copy or reference, so the caller still owns what it passed.
HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* indices, void* value) {
  char* p = nullptr;
  HRESULT hr = ElementPointer(psa, indices, &p);
  if (FAILED(hr)) return hr;
  switch (psa->vt) {
    case VT_BSTR: {
      BSTR s = static_cast<BSTR>(value);
      // The copy is made before the old string is freed, so a failed allocation leaves the element
      // as it was.
      BSTR copy = s ? SysAllocStringLen(s, SysStringLen(s)) : nullptr;
      if (s && !copy) return E_OUTOFMEMORY;
      SysFreeString(*reinterpret_cast<BSTR*>(p));
      *reinterpret_cast<BSTR*>(p) = copy;
      return S_OK;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      IUnknown* u = static_cast<IUnknown*>(value);
      // The new reference is added before the old one is released, so storing the object already
      // in the slot cannot destroy it.
      if (u) u->AddRef();
      IUnknown*& slot = *reinterpret_cast<IUnknown**>(p);
      if (slot) slot->Release();
      slot = u;
      return S_OK;
    }
    case VT_VARIANT:
      return VariantCopy(reinterpret_cast<VARIANT*>(p), static_cast<VARIANT*>(value));
    default:
      if (!value) return E_INVALIDARG;
      std::memcpy(p, value, psa->cbElements);
      return S_OK;
  }
}

// Wraps a copy of the bytes in a one-dimensional VT_UI1 array from index 0. out is initialised
// without being cleared, so it must not own a value; VariantClear later frees the array.
HRESULT MakeByteArrayVariant(const void* data, size_t size, VARIANT* out) {
  if (!out) return E_POINTER;
  VariantInit(out);
  if (size > 0xFFFFFFFFu) return E_OUTOFMEMORY;
  SAFEARRAY* psa = SafeArrayCreateVector(VT_UI1, 0, ULONG(size));
  if (!psa) return E_OUTOFMEMORY;
  if (size) std::memcpy(psa->pvData, data, size);
  out->vt = VT_ARRAY | VT_UI1;
  out->parray = psa;
  return S_OK;
}

// Lends the bytes without copying or locking, so data holds only while v keeps its array. Other
// element types and arrays of several dimensions are refused.
HRESULT ReadByteArrayVariant(const VARIANT* v, const BYTE** data, size_t* size) {
  if (!v || !data || !size) return E_POINTER;
  if (v->vt != (VT_ARRAY | VT_UI1) || !v->parray || v->parray->cDims != 1) return DISP_E_TYPEMISMATCH;
  *data = static_cast<const BYTE*>(v->parray->pvData);
  *size = v->parray->rgsabound[0].cElements;
  return S_OK;
}

// ---- VARIANT -------------------------------------------------------------------------------------
void VariantInit(VARIANT* v) {
  if (!v) return;
  // Overwrites the variant without releasing anything, which makes it fit for raw memory or for a
  // value whose ownership has moved elsewhere.
  std::memset(v, 0, sizeof(VARIANT));
  v->vt = VT_EMPTY;
}

// Releases the owned value and leaves VT_EMPTY, so clearing twice does no harm.
HRESULT VariantClear(VARIANT* v) {
  if (!v) return E_INVALIDARG;
  // A by-reference variant only points at storage owned by someone else, so nothing is freed. This
  // is tested first because the array flag may be set along with it.
  if (v->vt & VT_BYREF) {
    VariantInit(v);
    return S_OK;
  }
  if (v->vt & VT_ARRAY) {
    HRESULT hr = SafeArrayDestroy(v->parray);
    // A locked array cannot be destroyed; v then still owns it and is left unchanged.
    if (FAILED(hr)) return hr;
  } else {
    switch (v->vt) {
      case VT_BSTR:
        SysFreeString(v->bstrVal);
        break;
      case VT_UNKNOWN:
      case VT_DISPATCH:
        if (v->punkVal) v->punkVal->Release();
        break;
      default:
        break;
    }
  }
  VariantInit(v);
  return S_OK;
}

// Builds the copy in tmp and replaces dest only at the end, so a failed copy leaves dest with its
// old value.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
  if (!dest || !src) return E_INVALIDARG;
  if (dest == src) return S_OK;
  VARIANT tmp;
  VariantInit(&tmp);
  // Copies the fields bit by bit, which is enough for plain values and by-reference pointers. The
  // branches below replace or add a reference to what the copy must own.
  tmp = *src;
  if (!(src->vt & VT_BYREF)) {
    if (src->vt & VT_ARRAY) {
      HRESULT hr = SafeArrayCopy(src->parray, &tmp.parray);
      if (FAILED(hr)) return hr;
    } else if (src->vt == VT_BSTR) {
      tmp.bstrVal = src->bstrVal ? SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal)) : nullptr;
      if (src->bstrVal && !tmp.bstrVal) return E_OUTOFMEMORY;
    } else if (src->vt == VT_UNKNOWN || src->vt == VT_DISPATCH) {
      if (src->punkVal) src->punkVal->AddRef();
    }
  }
  HRESULT hr = VariantClear(dest);
  if (FAILED(hr)) {
    // dest would not give up its value, so the duplicate made above is released here.
    VariantClear(&tmp);
    return hr;
  }
  *dest = tmp;
  return S_OK;
}

namespace {
// VT_BOOL is left out on purpose of the test: ReadInteger also accepts it, and the currency
// conversion uses this list to keep it apart.
bool IsInteger(VARTYPE vt) {
  switch (vt) {
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
    case VT_ERROR:
      return true;
    default:
      return false;
  }
}

// Integer source value (unsigned 64-bit sources beyond int64 are handled as double).
bool ReadInteger(const VARIANT& v, long long* out) {
  switch (v.vt) {
    case VT_I1: *out = v.cVal; return true;
    case VT_I2: *out = v.iVal; return true;
    case VT_I4: case VT_INT: case VT_ERROR: *out = v.lVal; return true;
    case VT_I8: *out = v.llVal; return true;
    case VT_UI1: *out = v.bVal; return true;
    case VT_UI2: *out = v.uiVal; return true;
    case VT_UI4: case VT_UINT: *out = v.ulVal; return true;
    case VT_UI8:
      if (v.ullVal > ULONGLONG(std::numeric_limits<long long>::max())) return false;
      *out = (long long)v.ullVal;
      return true;
    // True is -1 and not 1, which is why it becomes "-1" in text and -1.0 as a double.
    case VT_BOOL: *out = v.boolVal ? -1 : 0; return true;
    default: return false;
  }
}

std::wstring Trim(const std::wstring& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::iswspace(s[b])) ++b;
  while (e > b && std::iswspace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Takes the text by length, with null treated as empty. Blanks around the number are ignored;
// empty text is a type mismatch, not zero.
HRESULT ParseNumber(const wchar_t* text, UINT len, double* out) {
  std::wstring s = Trim(std::wstring(text ? text : L"", text ? len : 0));
  if (s.empty()) return DISP_E_TYPEMISMATCH;
  // wcstod would also accept "inf", "nan" and hexadecimal forms, so characters outside plain
  // decimal notation are refused first. A null character inside the text is refused as well.
  for (wchar_t c : s)
    if (!(std::iswdigit(c) || c == L'.' || c == L'-' || c == L'+' || c == L'e' || c == L'E'))
      return DISP_E_TYPEMISMATCH;
  // wcstod sets errno only on an error, so an old value must not be left to mislead the test
  // below.
  errno = 0;
  wchar_t* end = nullptr;
  const double d = std::wcstod(s.c_str(), &end);
  if (!end || *end != L'\0') return DISP_E_TYPEMISMATCH;
  // Only a result too large is an overflow; a number too close to zero may also raise ERANGE and
  // is accepted.
  if (errno == ERANGE && std::isinf(d)) return DISP_E_OVERFLOW;
  *out = d;
  return S_OK;
}

// Exact decimal text to a currency value (scaled by 10 000), rounding half to even past 4 decimals.
HRESULT ParseCurrency(const wchar_t* text, UINT len, LONGLONG* out) {
  std::wstring s = Trim(std::wstring(text ? text : L"", text ? len : 0));
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == L'-' || s[i] == L'+')) neg = s[i++] == L'-';
  __int128 value = 0;
  int decimals = 0;
  bool digits = false, dot = false;
  int roundDigit = -1;
  bool sticky = false;
  for (; i < s.size(); ++i) {
    const wchar_t c = s[i];
    if (c == L'.' && !dot) {
      dot = true;
      continue;
    }
    if (!std::iswdigit(c)) break;
    digits = true;
    // Past the fourth decimal only two facts matter for rounding: the fifth digit, and whether a
    // nonzero digit follows it.
    if (dot && decimals >= 4) {
      if (roundDigit < 0)
        roundDigit = int(c - L'0');
      else if (c != L'0')
        sticky = true;
      continue;
    }
    value = value * 10 + (c - L'0');
    if (dot) ++decimals;
    // Stops long digit strings before the 128-bit value itself can overflow; the exact range is
    // tested at the end, after scaling.
    if (value > (__int128)std::numeric_limits<long long>::max() * 10) return DISP_E_OVERFLOW;
  }
  if (!digits) return DISP_E_TYPEMISMATCH;
  // Text left over may be an exponent form such as "1e2", so the whole text goes through
  // ParseNumber, which rejects real garbage. These forms have only the precision of a double.
  if (i != s.size()) {
    double d;
    HRESULT hr = ParseNumber(text, len, &d);  // exponent forms
    if (FAILED(hr)) return hr;
    const double scaled = std::nearbyint(d * 10000.0);
    if (!(std::fabs(scaled) < 9.2233720368547758e18)) return DISP_E_OVERFLOW;
    *out = (LONGLONG)scaled;
    return S_OK;
  }
  while (decimals < 4) {
    value *= 10;
    ++decimals;
  }
  // "1.00005" stays at 10000 because 10000 is even, "1.00015" goes from 10001 to 10002, and
  // "1.000051" rounds up to 10001 because of the digit after the 5.
  if (roundDigit > 5 || (roundDigit == 5 && (sticky || (value & 1)))) value += 1;
  // The sign is applied after rounding, so negative amounts round like positive ones, and the
  // lowest 64-bit value can still be reached.
  if (neg) value = -value;
  if (value > std::numeric_limits<long long>::max() || value < std::numeric_limits<long long>::min())
    return DISP_E_OVERFLOW;
  *out = (LONGLONG)value;
  return S_OK;
}

// Reads year-month-day, optionally followed by a blank or T and a time whose seconds may be
// missing. A date that does not exist is a type mismatch, like malformed text.
HRESULT ParseDate(const wchar_t* text, UINT len, DATE* out) {
  std::wstring s = Trim(std::wstring(text ? text : L"", text ? len : 0));
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
  wchar_t sep = 0;
  int n = swscanf(s.c_str(), L"%4d-%2d-%2d%lc%2d:%2d:%2d", &y, &mo, &d, &sep, &h, &mi, &se);
  if (n < 3) return DISP_E_TYPEMISMATCH;
  if (n > 3 && sep != L' ' && sep != L'T') return DISP_E_TYPEMISMATCH;
  // Four fields mean a separator without a time and five an hour without minutes. Six are enough,
  // with the seconds staying 0.
  if (n == 4 || n == 5) return DISP_E_TYPEMISMATCH;
  if (!MakeOleDate(y, mo, d, h, mi, se, out)) return DISP_E_TYPEMISMATCH;
  return S_OK;
}

// Uses the fewest digits, from 15 up, that read back as the same double. 0.1 is done at 15 and
// prints as 0.1, while 0.1 + 0.2 needs all 17 and prints as 0.30000000000000004.
std::wstring FormatDouble(double d) {
  wchar_t buf[64];
  for (int prec = 15; prec <= 17; ++prec) {
    swprintf(buf, 64, L"%.*g", prec, d);
    if (std::wcstod(buf, nullptr) == d) break;
  }
  return buf;
}

std::wstring FormatCurrency(LONGLONG v) {
  const bool neg = v < 0;
  // Negated as an unsigned number, because the lowest 64-bit value has no positive signed
  // counterpart.
  unsigned long long a = neg ? 0ull - (unsigned long long)v : (unsigned long long)v;
  std::wstring s = std::to_wstring(a / 10000);
  unsigned frac = unsigned(a % 10000);
  if (frac) {
    wchar_t buf[8];
    // Padding to four digits keeps the place of small fractions: 12500 gives "2500" and then 1.25,
    // and -5 gives "0005" and then -0.0005.
    swprintf(buf, 8, L"%04u", frac);
    std::wstring f(buf);
    while (!f.empty() && f.back() == L'0') f.pop_back();
    s += L"." + f;
  }
  return neg ? L"-" + s : s;
}

// Empty text means the date is out of range; VariantChangeType turns that into an overflow. The
// time is left out at midnight, and ParseDate reads both forms back.
std::wstring FormatDate(DATE date) {
  SYSTEMTIME st;
  if (!VariantTimeToSystemTime(date, &st)) return L"";
  wchar_t buf[32];
  if (st.wHour || st.wMinute || st.wSecond)
    swprintf(buf, 32, L"%04u-%02u-%02u %02u:%02u:%02u", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
  else
    swprintf(buf, 32, L"%04u-%02u-%02u", st.wYear, st.wMonth, st.wDay);
  return buf;
}

// The lengths are compared first, so the loop can index both texts without running past either.
bool EqualsNoCase(const std::wstring& a, const wchar_t* b) {
  if (a.size() != std::wcslen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

// Source value as a double; false when it is no number.
HRESULT ReadDouble(const VARIANT& v, double* out) {
  long long i;
  // Covers the integer types and VT_BOOL, so only the rest is listed below. VT_UI8 gets that far
  // only when it exceeds the signed 64-bit range.
  if (ReadInteger(v, &i)) {
    *out = double(i);
    return S_OK;
  }
  switch (v.vt) {
    case VT_EMPTY: *out = 0; return S_OK;
    case VT_R4: *out = v.fltVal; return S_OK;
    case VT_R8: *out = v.dblVal; return S_OK;
    case VT_DATE: *out = v.date; return S_OK;
    case VT_CY: *out = double(v.cyVal.int64) / 10000.0; return S_OK;
    case VT_UI8: *out = double(v.ullVal); return S_OK;
    case VT_BSTR: return ParseNumber(v.bstrVal, SysStringLen(v.bstrVal), out);
    default: return DISP_E_TYPEMISMATCH;
  }
}

template <class T>
HRESULT FromDouble(double d, T* out) {
  // NaN would pass both range comparisons below, as each is false for it.
  if (std::isnan(d)) return DISP_E_OVERFLOW;
  const double r = std::nearbyint(d);  // banker's rounding in the default mode
  if (r < double(std::numeric_limits<T>::min()) || r > double(std::numeric_limits<T>::max())) return DISP_E_OVERFLOW;
  if constexpr (sizeof(T) == 8) {
    // The largest signed 64-bit value becomes 2^63 as a double, one more than the type holds. A
    // result of exactly 2^63 passes the comparison above and is caught here.
    if (r >= 9.2233720368547758e18 && std::numeric_limits<T>::is_signed) return DISP_E_OVERFLOW;
  }
  *out = T(r);
  return S_OK;
}

// Converts by source type: integers stay integers, so large 64-bit values keep every digit;
// booleans and currency have rules of their own; the rest goes through a double and is rounded.
template <class T>
HRESULT ToIntegral(const VARIANT& src, T* out) {
  long long i;
  if (src.vt != VT_BOOL && ReadInteger(src, &i)) {
    if constexpr (std::numeric_limits<T>::is_signed) {
      if (i < (long long)std::numeric_limits<T>::min() || i > (long long)std::numeric_limits<T>::max())
        return DISP_E_OVERFLOW;
    } else {
      // Negative values are refused before the cast to unsigned, which would turn them into huge
      // positive ones.
      if (i < 0 || (unsigned long long)i > (unsigned long long)std::numeric_limits<T>::max()) return DISP_E_OVERFLOW;
    }
    *out = T(i);
    return S_OK;
  }
  if (src.vt == VT_BOOL) {
    // True is -1, which an unsigned target cannot hold, so it overflows, while false converts to
    // 0.
    if (!std::numeric_limits<T>::is_signed && src.boolVal) return DISP_E_OVERFLOW;
    *out = T(src.boolVal ? -1 : 0);
    return S_OK;
  }
  if (src.vt == VT_CY) {
    // Currency rounds half to even at the integer.
    const long long q = src.cyVal.int64 / 10000, r = src.cyVal.int64 % 10000;
    long long v = q;
    if (r > 5000 || (r == 5000 && (q & 1))) ++v;
    if (r < -5000 || (r == -5000 && (q & 1))) --v;
    VARIANT t;
    VariantInit(&t);
    t.vt = VT_I8;
    t.llVal = v;
    // The rounded value goes through the integer path once more, so the range test for T exists in
    // one place.
    return ToIntegral(t, out);
  }
  double d;
  HRESULT hr = ReadDouble(src, &d);
  if (FAILED(hr)) return hr;
  return FromDouble(d, out);
}
}  // namespace

// Converts into out, and dest is replaced only on success; after a failure it still holds its old
// value. The order of the tests matters: same type first, then empty and null, then arrays, then
// the conversion by target type.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* srcIn, USHORT flags, VARTYPE vt) {
  if (!dest || !srcIn) return E_INVALIDARG;
  // Work on a copy so that dest may alias src.
  VARIANT src;
  VariantInit(&src);
  HRESULT hr = VariantCopy(&src, srcIn);
  if (FAILED(hr)) return hr;
  VARIANT out;
  VariantInit(&out);
  out.vt = vt;
  hr = S_OK;

  if (src.vt == vt) {
    // The copy already has the wanted type, so its ownership moves to out. Resetting src keeps the
    // VariantClear below from freeing it a second time.
    out = src;
    VariantInit(&src);
  } else if (vt == VT_EMPTY) {
    // Converting to VT_EMPTY succeeds for every source and drops the value.
    out.vt = VT_EMPTY;
  } else if (src.vt == VT_NULL || vt == VT_NULL) {
    // Null converts only to itself or to empty, both handled above, and only an empty source may
    // become null.
    hr = (vt == VT_NULL && src.vt == VT_EMPTY) ? S_OK : DISP_E_TYPEMISMATCH;
  } else if ((src.vt & VT_ARRAY) || (vt & VT_ARRAY)) {
    // An array of the same type was already taken over above; no conversion between array types or
    // to a single value exists.
    hr = DISP_E_TYPEMISMATCH;
  } else {
    switch (vt) {
      // Converted through a signed char, so the accepted range is -128 to 127.
      case VT_I1: { signed char c = 0; hr = ToIntegral(src, &c); out.cVal = c; break; }
      case VT_I2: hr = ToIntegral(src, &out.iVal); break;
      case VT_I4:
      case VT_INT: hr = ToIntegral(src, &out.lVal); break;
      case VT_I8: hr = ToIntegral(src, &out.llVal); break;
      case VT_UI1: hr = ToIntegral(src, &out.bVal); break;
      case VT_UI2: hr = ToIntegral(src, &out.uiVal); break;
      case VT_UI4:
      case VT_UINT: hr = ToIntegral(src, &out.ulVal); break;
      case VT_UI8: hr = ToIntegral(src, &out.ullVal); break;
      case VT_R4: {
        double d;
        hr = ReadDouble(src, &d);
        if (SUCCEEDED(hr)) {
          // An infinite source is refused here too, as it exceeds the largest float.
          if (std::fabs(d) > std::numeric_limits<float>::max()) hr = DISP_E_OVERFLOW;
          out.fltVal = float(d);
        }
        break;
      }
      case VT_R8: hr = ReadDouble(src, &out.dblVal); break;
      case VT_DATE:
        if (src.vt == VT_BSTR) {
          hr = ParseDate(src.bstrVal, SysStringLen(src.bstrVal), &out.date);
          // Text that is no date may still be a day number: "45000" fails in ParseDate and is
          // taken as day 45000.
          if (FAILED(hr)) {
            double d;
            if (SUCCEEDED(ParseNumber(src.bstrVal, SysStringLen(src.bstrVal), &d))) {
              out.date = d;
              hr = S_OK;
            }
          }
        } else if (src.vt == VT_BOOL) {
          out.date = src.boolVal ? -1.0 : 0.0;
        } else {
          hr = ReadDouble(src, &out.date);
        }
        // Same limits as in VariantTimeToSystemTime, negated for the same reason, so NaN is an
        // overflow as well.
        if (SUCCEEDED(hr) && !(out.date > -657435.0 && out.date < 2958466.0)) hr = DISP_E_OVERFLOW;
        break;
      case VT_CY: {
        long long i;
        if (src.vt == VT_BSTR) {
          hr = ParseCurrency(src.bstrVal, SysStringLen(src.bstrVal), &out.cyVal.int64);
        } else if (src.vt != VT_BOOL && IsInteger(src.vt) && ReadInteger(src, &i)) {
          if (i > 922337203685477LL || i < -922337203685477LL) hr = DISP_E_OVERFLOW;
          out.cyVal.int64 = i * 10000;
        } else {
          double d;
          hr = ReadDouble(src, &d);
          if (SUCCEEDED(hr)) {
            const double scaled = std::nearbyint(d * 10000.0);
            // NaN and infinity fail this test too, so the cast below runs only on a value that
            // fits.
            if (!(std::fabs(scaled) < 9.2233720368547758e18)) hr = DISP_E_OVERFLOW;
            else out.cyVal.int64 = (long long)scaled;
          }
        }
        break;
      }
      case VT_BOOL:
        if (src.vt == VT_BSTR) {
          std::wstring s = Trim(std::wstring(src.bstrVal ? src.bstrVal : L"", SysStringLen(src.bstrVal)));
          // The words are matched without regard to case and in either form; other text has to be
          // a number.
          if (EqualsNoCase(s, L"true") || EqualsNoCase(s, L"#true#")) {
            out.boolVal = VARIANT_TRUE;
          } else if (EqualsNoCase(s, L"false") || EqualsNoCase(s, L"#false#")) {
            out.boolVal = VARIANT_FALSE;
          } else {
            double d;
            hr = ParseNumber(s.c_str(), UINT(s.size()), &d);
            out.boolVal = d != 0 ? VARIANT_TRUE : VARIANT_FALSE;
          }
        } else if (src.vt == VT_CY) {
          out.boolVal = src.cyVal.int64 ? VARIANT_TRUE : VARIANT_FALSE;
        } else {
          double d;
          hr = ReadDouble(src, &d);
          out.boolVal = d != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        }
        break;
      case VT_BSTR: {
        std::wstring s;
        long long i;
        if (src.vt == VT_EMPTY) {
          s.clear();
        } else if (src.vt == VT_BOOL) {
          // The words appear only when a flag asks for them; otherwise true is the text of its
          // integer value, -1.
          if (flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL))
            s = src.boolVal ? L"True" : L"False";
          else
            s = src.boolVal ? L"-1" : L"0";
        } else if (ReadInteger(src, &i)) {
          // An error code arrives here as well and is written as a signed decimal number.
          s = std::to_wstring(i);
        } else if (src.vt == VT_UI8) {
          s = std::to_wstring(src.ullVal);
        } else if (src.vt == VT_R4) {
          s = FormatDouble(double(src.fltVal));
        } else if (src.vt == VT_R8) {
          s = FormatDouble(src.dblVal);
        } else if (src.vt == VT_CY) {
          s = FormatCurrency(src.cyVal.int64);
        } else if (src.vt == VT_DATE) {
          s = FormatDate(src.date);
          if (s.empty()) hr = DISP_E_OVERFLOW;
        } else {
          hr = DISP_E_TYPEMISMATCH;
        }
        if (SUCCEEDED(hr)) {
          // An empty source gives an empty string with storage of its own, not a null BSTR.
          out.bstrVal = SysAllocStringLen(s.data(), UINT(s.size()));
          if (!out.bstrVal) hr = E_OUTOFMEMORY;
        }
        break;
      }
      case VT_UNKNOWN:
      case VT_DISPATCH:
        if (src.vt == VT_UNKNOWN || src.vt == VT_DISPATCH) {
          // A null interface converts to a null one, as there is no object to ask.
          if (!src.punkVal) {
            out.punkVal = nullptr;
          } else if (vt == VT_UNKNOWN) {
            // QueryInterface returns a reference that out then owns, separate from the one src
            // gives up below.
            hr = src.punkVal->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&out.punkVal));
          } else {
            static constexpr GUID kIDispatch = MakeGuid("00020400-0000-0000-C000-000000000046");
            hr = src.punkVal->QueryInterface(kIDispatch, reinterpret_cast<void**>(&out.pdispVal));
            // An object without the interface is reported as a failed conversion; other errors
            // from it are passed on as they are.
            if (hr == E_NOINTERFACE) hr = DISP_E_TYPEMISMATCH;
          }
        } else {
          hr = DISP_E_TYPEMISMATCH;
        }
        break;
      default:
        hr = DISP_E_BADVARTYPE;
    }
  }
  VariantClear(&src);
  // On failure nothing in out needs freeing, so it is simply abandoned and dest is not touched.
  if (FAILED(hr)) {
    out.vt = VT_EMPTY;
    return hr;
  }
  VariantClear(dest);
  *dest = out;
  return S_OK;
}

// The locale is ignored, so the result is the same as that of VariantChangeType.
HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* src, LCID, USHORT flags, VARTYPE vt) {
  return VariantChangeType(dest, src, flags, vt);
}
