// VARIANT: ownership, copies and conversions between the automation types.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <limits>
#include <new>
#include <string>

#include "platform/base/text_util.h"
#include "platform/com/com.h"
#include "platform/com/variant_util.h"

// Overwrites the storage without releasing anything, so it is for new memory or for a VARIANT
// whose contents have moved elsewhere. On one that still owns a string, array or interface it
// would leak them; that is VariantClear's job.
void VariantInit(VARIANT* v) {
  if (!v) return;
  std::memset(v, 0, sizeof(VARIANT));
  v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* v) {
  if (!v) return E_INVALIDARG;
  // The reference test comes first because a by-reference VARIANT only borrows its target:
  // VT_BYREF | VT_BSTR must not free the string it points at.
  if (v->vt & VT_BYREF) {
    VariantInit(v);
    return S_OK;
  }
  if (v->vt & VT_ARRAY) {
    HRESULT hr = SafeArrayDestroy(v->parray);
    // On failure v keeps its type and array pointer, so the caller still holds the array and can
    // try again.
    if (FAILED(hr)) return hr;
  } else {
    switch (v->vt) {
      case VT_BSTR:
        SysFreeString(v->bstrVal);
        break;
      case VT_UNKNOWN:
      case VT_DISPATCH:
        // Both kinds can be released through punkVal because IDispatch derives from IUnknown and
        // the pointers share the union.
        if (v->punkVal) v->punkVal->Release();
        break;
      default:
        break;
    }
  }
  VariantInit(v);
  return S_OK;
}

// Builds the copy completely in tmp and touches dest only afterwards, so a failed allocation
// leaves dest as it was. A by-reference source is copied as the same reference, with no copy of
// its target.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
  if (!dest || !src) return E_INVALIDARG;
  if (dest == src) return S_OK;
  VARIANT tmp;
  VariantInit(&tmp);
  tmp = *src;
  if (!(src->vt & VT_BYREF)) {
    if (src->vt & VT_ARRAY) {
      HRESULT hr = SafeArrayShare(src->parray, &tmp.parray);
      if (FAILED(hr)) return hr;
    } else if (src->vt == VT_BSTR) {
      // The length comes from SysStringLen, not from a terminator, so embedded null characters
      // survive. A null BSTR stays null and is therefore not mistaken for a failed allocation.
      tmp.bstrVal = src->bstrVal ? SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal)) : nullptr;
      if (src->bstrVal && !tmp.bstrVal) return E_OUTOFMEMORY;
    } else if (src->vt == VT_UNKNOWN || src->vt == VT_DISPATCH) {
      if (src->punkVal) src->punkVal->AddRef();
    }
  }
  // dest is released only after tmp holds its own share, which matters when clearing dest could
  // drop the last hold on something src uses. If dest cannot be cleared, tmp's share is given
  // back.
  HRESULT hr = VariantClear(dest);
  if (FAILED(hr)) {
    VariantClear(&tmp);
    return hr;
  }
  *dest = tmp;
  return S_OK;
}

// Follows a reference and gives dest a value of its own. A plain source goes straight to
// VariantCopy. A reference to a VARIANT takes one more call, which may resolve an inner reference
// such as VT_I4 | VT_BYREF; the refusal below keeps the recursion from going deeper.
HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src) {
  if (!dest || !src) return E_INVALIDARG;
  if (!(src->vt & VT_BYREF)) return VariantCopy(dest, src);
  if (!src->byref) return E_INVALIDARG;
  const VARTYPE vt = VARTYPE(src->vt & ~VT_BYREF);
  if (vt == VT_VARIANT) {
    // A reference to a VARIANT that refers on again is not a value.
    if (src->pvarVal->vt == (VT_VARIANT | VT_BYREF)) return E_INVALIDARG;
    return VariantCopyInd(dest, src->pvarVal);
  }
  VARIANT value;
  VariantInit(&value);
  value.vt = vt;
  // A record by reference stays refused: its value is two pointers, not a plain value.
  const size_t size = vt & VT_ARRAY ? sizeof(SAFEARRAY*) : vt == VT_RECORD ? 0 : VariantTypeSize(vt);
  // Size 0 also catches VT_BYREF joined to a kind without a fixed size, such as VT_EMPTY or
  // VT_NULL.
  if (!size) return DISP_E_BADVARTYPE;
  // The union members share one address, so copying to llVal fills whichever member vt names. The
  // size is at most 8 here, since VT_VARIANT and VT_RECORD were dealt with above; a VT_I2 copies 2
  // bytes and leaves the rest zero.
  std::memcpy(&value.llVal, src->byref, size);
  // value borrows what src refers to; VariantCopy makes dest its own copy.
  return VariantCopy(dest, &value);
}

namespace {
// Integer source value (unsigned 64-bit sources beyond int64 are handled as double).
[[nodiscard]] bool ReadInteger(const VARIANT& v, long long* out) {
  switch (v.vt) {
    case VT_I1:
      *out = v.cVal;
      return true;
    case VT_I2:
      *out = v.iVal;
      return true;
    case VT_I4:
    case VT_INT:
    // An SCODE is read as its plain number here, although IsIntegerType does not count VT_ERROR as
    // an integer kind.
    case VT_ERROR:
      *out = v.lVal;
      return true;
    case VT_I8:
      *out = v.llVal;
      return true;
    case VT_UI1:
      *out = v.bVal;
      return true;
    case VT_UI2:
      *out = v.uiVal;
      return true;
    case VT_UI4:
    case VT_UINT:
      *out = v.ulVal;
      return true;
    case VT_UI8:
      // Returning false sends values from 2^63 up to the callers' own VT_UI8 branches: ReadDouble
      // makes them a double and ToText prints them exactly.
      if (v.ullVal > ULONGLONG(std::numeric_limits<long long>::max())) return false;
      *out = (long long)v.ullVal;
      return true;
    case VT_BOOL:
      *out = v.boolVal ? -1 : 0;
      return true;
    default:
      return false;
  }
}

[[nodiscard]] HRESULT ParseNumber(const wchar_t* text, UINT len, double* out) {
  std::wstring s = Trim(std::wstring(text ? text : L"", text ? len : 0));
  if (s.empty()) return DISP_E_TYPEMISMATCH;
  // wcstod alone would also take "inf", "nan" and hexadecimal such as "0x10"; limiting the
  // characters first turns these into a type mismatch.
  for (wchar_t c : s)
    if (!(std::iswdigit(c) || c == L'.' || c == L'-' || c == L'+' || c == L'e' || c == L'E'))
      return DISP_E_TYPEMISMATCH;
  // wcstod sets errno only on a range error and never resets it, so an ERANGE left by an earlier
  // call would otherwise be read as this one's.
  errno = 0;
  wchar_t* end = nullptr;
  const double d = std::wcstod(s.c_str(), &end);
  // The whole text must be used up: "1-2" passes the character test, but parsing stops at the
  // minus sign and it is refused.
  if (!end || *end != L'\0') return DISP_E_TYPEMISMATCH;
  // ERANGE also reports underflow. "1e400" becomes infinite and overflows, while "1e-400" is
  // accepted as the tiny or zero result.
  if (errno == ERANGE && std::isinf(d)) return DISP_E_OVERFLOW;
  *out = d;
  return S_OK;
}

// Exact decimal text to a currency value (scaled by 10 000), rounding half to even past 4 decimals.
[[nodiscard]] HRESULT ParseCurrency(const wchar_t* text, UINT len, LONGLONG* out) {
  std::wstring s = Trim(std::wstring(text ? text : L"", text ? len : 0));
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == L'-' || s[i] == L'+')) neg = s[i++] == L'-';
  __int128 value = 0;
  int decimals = 0;
  bool digits = false, dot = false;
  // roundDigit is the fifth decimal, or -1 when there is none; sticky says whether a nonzero digit
  // follows it. Together they tell an exact half from something just above it, however long the
  // text is.
  int roundDigit = -1;
  bool sticky = false;
  for (; i < s.size(); ++i) {
    const wchar_t c = s[i];
    if (c == L'.' && !dot) {
      dot = true;
      continue;
    }
    // Stops at the first character that is not part of a plain decimal, a second point included.
    // The position left in i tells the code after the loop that text remains.
    if (!std::iswdigit(c)) break;
    digits = true;
    if (dot && decimals >= 4) {
      if (roundDigit < 0)
        roundDigit = int(c - L'0');
      else if (c != L'0')
        sticky = true;
      continue;
    }
    value = value * 10 + (c - L'0');
    if (dot) ++decimals;
    // Tested at each digit so the 128-bit value cannot wrap on long input. The limit is
    // deliberately loose; the exact range test comes after padding, rounding and sign.
    if (value > (__int128)std::numeric_limits<long long>::max() * 10) return DISP_E_OVERFLOW;
  }
  if (!digits) return DISP_E_TYPEMISMATCH;
  // Leftover text is parsed again from the start as a double. "1.5e3" gives 1500 and is stored as
  // 15000000, while "12abc" is refused by ParseNumber.
  if (i != s.size()) {
    double d;
    HRESULT hr = ParseNumber(text, len, &d);  // exponent forms
    if (FAILED(hr)) return hr;
    const double scaled = std::nearbyint(d * 10000.0);
    // The bound is 2^63 as a double, and casting anything at or beyond it to LONGLONG would be
    // undefined. The negated comparison refuses a NaN too.
    if (!(std::fabs(scaled) < 9.2233720368547758e18)) return DISP_E_OVERFLOW;
    *out = (LONGLONG)scaled;
    return S_OK;
  }
  // Brings short fractions to four decimals: "1.5" arrives as 15 with one decimal and becomes
  // 15000.
  while (decimals < 4) {
    value *= 10;
    ++decimals;
  }
  // Rounds the magnitude, before the sign is applied, so negative amounts mirror positive ones.
  // "1.23455" has value 12345 and an exact half, and goes to the even 12346; "1.23445" stays
  // 12344; "1.234451" is above the half and becomes 12345.
  if (roundDigit > 5 || (roundDigit == 5 && (sticky || (value & 1)))) value += 1;
  if (neg) value = -value;
  if (value > std::numeric_limits<long long>::max() || value < std::numeric_limits<long long>::min())
    return DISP_E_OVERFLOW;
  *out = (LONGLONG)value;
  return S_OK;
}

[[nodiscard]] HRESULT ParseDate(const wchar_t* text, UINT len, DATE* out) {
  std::wstring s = Trim(std::wstring(text ? text : L"", text ? len : 0));
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
  wchar_t sep = 0;
  // Fields that are not matched keep their 0, so a date alone means midnight and a time without
  // seconds gets second 0.
  int n = swscanf(s.c_str(), L"%4d-%2d-%2d%lc%2d:%2d:%2d", &y, &mo, &d, &sep, &h, &mi, &se);
  if (n < 3) return DISP_E_TYPEMISMATCH;
  if (n > 3 && sep != L' ' && sep != L'T') return DISP_E_TYPEMISMATCH;
  // Counts 4 and 5 mean that a separator came without a full hour and minute. Only 3 (date), 6
  // (with hour and minute) and 7 (with seconds) are left.
  if (n == 4 || n == 5) return DISP_E_TYPEMISMATCH;
  if (!MakeOleDate(y, mo, d, h, mi, se, out)) return DISP_E_TYPEMISMATCH;
  return S_OK;
}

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
  // Negating in unsigned arithmetic also works for the smallest LONGLONG, whose magnitude does not
  // fit a signed one.
  unsigned long long a = neg ? 0ull - (unsigned long long)v : (unsigned long long)v;
  std::wstring s = std::to_wstring(a / 10000);
  unsigned frac = unsigned(a % 10000);
  if (frac) {
    wchar_t buf[8];
    // The padding keeps zeros after the point: 10005 has the fraction 5, written "0005", and gives
    // "1.0005". For 12500 the trailing zeros are then dropped, giving "1.25".
    swprintf(buf, 8, L"%04u", frac);
    std::wstring f(buf);
    while (!f.empty() && f.back() == L'0') f.pop_back();
    s += L"." + f;
  }
  return neg ? L"-" + s : s;
}

std::wstring FormatDate(DATE date) {
  SYSTEMTIME st;
  // The empty text marks a date that cannot be split into calendar parts; ToText turns it into
  // DISP_E_OVERFLOW.
  if (!VariantTimeToSystemTime(date, &st)) return L"";
  wchar_t buf[32];
  if (st.wHour || st.wMinute || st.wSecond)
    swprintf(buf, 32, L"%04u-%02u-%02u %02u:%02u:%02u", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
  else
    swprintf(buf, 32, L"%04u-%02u-%02u", st.wYear, st.wMonth, st.wDay);
  return buf;
}

bool EqualsNoCase(const std::wstring& a, const wchar_t* b) {
  if (a.size() != std::wcslen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

// Source value as a double; false when it is no number.
[[nodiscard]] HRESULT ReadDouble(const VARIANT& v, double* out) {
  long long i;
  if (ReadInteger(v, &i)) {
    *out = double(i);
    return S_OK;
  }
  switch (v.vt) {
    // An empty value counts as 0, whereas VT_NULL falls to the default and is a type mismatch.
    case VT_EMPTY:
      *out = 0;
      return S_OK;
    case VT_R4:
      *out = v.fltVal;
      return S_OK;
    case VT_R8:
      *out = v.dblVal;
      return S_OK;
    case VT_DATE:
      *out = v.date;
      return S_OK;
    case VT_CY:
      *out = double(v.cyVal.int64) / 10000.0;
      return S_OK;
    // Reached only for values above the signed 64-bit maximum; smaller ones were already read by
    // ReadInteger.
    case VT_UI8:
      *out = double(v.ullVal);
      return S_OK;
    case VT_BSTR:
      return ParseNumber(v.bstrVal, SysStringLen(v.bstrVal), out);
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

template <class T>
[[nodiscard]] HRESULT FromDouble(double d, T* out) {
  // A NaN fails both comparisons of the range test below and would slip through to the cast, so it
  // is refused here.
  if (std::isnan(d)) return DISP_E_OVERFLOW;
  const double r = std::nearbyint(d);  // banker's rounding in the default mode
  // The range is tested after rounding: for a BYTE, 255.4 becomes 255 and fits, while 255.5
  // becomes 256 and overflows.
  if (r < double(std::numeric_limits<T>::min()) || r > double(std::numeric_limits<T>::max())) return DISP_E_OVERFLOW;
  if constexpr (sizeof(T) == 8) {
    // The signed 64-bit maximum rounds up to 2^63 as a double, so the test above lets exactly 2^63
    // pass; this one stops it.
    if (r >= 9.2233720368547758e18 && std::numeric_limits<T>::is_signed) return DISP_E_OVERFLOW;
  }
  *out = T(r);
  return S_OK;
}

// Integer sources are range-checked as integers and never pass through a double, which would lose
// digits above 2^53. Booleans and currency have rules of their own; what remains goes through
// ReadDouble and FromDouble.
template <class T>
[[nodiscard]] HRESULT ToIntegral(const VARIANT& src, T* out) {
  long long i;
  if (src.vt != VT_BOOL && ReadInteger(src, &i)) {
    if constexpr (std::numeric_limits<T>::is_signed) {
      if (i < (long long)std::numeric_limits<T>::min() || i > (long long)std::numeric_limits<T>::max())
        return DISP_E_OVERFLOW;
    } else {
      if (i < 0 || (unsigned long long)i > (unsigned long long)std::numeric_limits<T>::max()) return DISP_E_OVERFLOW;
    }
    *out = T(i);
    return S_OK;
  }
  if (src.vt == VT_BOOL) {
    // True counts as -1, which an unsigned target cannot hold, so it overflows; false converts to
    // 0 for every target.
    if (!std::numeric_limits<T>::is_signed && src.boolVal) return DISP_E_OVERFLOW;
    *out = T(src.boolVal ? -1 : 0);
    return S_OK;
  }
  if (src.vt == VT_CY) {
    // Currency rounds half to even at the integer.
    const long long q = src.cyVal.int64 / 10000, r = src.cyVal.int64 % 10000;
    long long v = q;
    // Division truncates toward zero and r carries the source's sign, hence one test for each
    // direction. 2.5 gives q 2 and stays 2, 3.5 gives q 3 and becomes 4, and -3.5 becomes -4.
    if (r > 5000 || (r == 5000 && (q & 1))) ++v;
    if (r < -5000 || (r == -5000 && (q & 1))) --v;
    // The rounded amount goes round again as a VT_I8, so the integer branch above does the range
    // check for T.
    VARIANT t;
    VariantInit(&t);
    t.vt = VT_I8;
    t.llVal = v;
    return ToIntegral(t, out);
  }
  double d;
  HRESULT hr = ReadDouble(src, &d);
  if (FAILED(hr)) return hr;
  return FromDouble(d, out);
}
[[nodiscard]] HRESULT ToReal4(const VARIANT& src, float* out) {
  double d;
  HRESULT hr = ReadDouble(src, &d);
  if (FAILED(hr)) return hr;
  // Checked before the cast because a double beyond the float range, such as 1e39, has no float to
  // become.
  if (std::fabs(d) > std::numeric_limits<float>::max()) return DISP_E_OVERFLOW;
  *out = float(d);
  return S_OK;
}

// Text is a date first and a serial number only when it is no date.
[[nodiscard]] HRESULT ToDate(const VARIANT& src, DATE* out) {
  HRESULT hr = S_OK;
  if (src.vt == VT_BSTR) {
    hr = ParseDate(src.bstrVal, SysStringLen(src.bstrVal), out);
    if (FAILED(hr)) {
      double d;
      // Makes a text such as "45000.5" usable as a serial number once ParseDate has refused it. If
      // both readings fail, the date's error is the one returned.
      if (SUCCEEDED(ParseNumber(src.bstrVal, SysStringLen(src.bstrVal), &d))) {
        *out = d;
        hr = S_OK;
      }
    }
  } else if (src.vt == VT_BOOL) {
    *out = src.boolVal ? -1.0 : 0.0;
  } else {
    hr = ReadDouble(src, out);
  }
  // Both bounds are exclusive, so 2958465.75 passes and 2958466 does not. The negated form also
  // refuses a NaN, which fails either comparison.
  if (SUCCEEDED(hr) && !(*out > -657435.0 && *out < 2958466.0)) return DISP_E_OVERFLOW;
  return hr;
}

// Currency is an integer count of ten-thousandths; integers scale exactly, not through a double.
[[nodiscard]] HRESULT ToCurrency(const VARIANT& src, LONGLONG* out) {
  if (src.vt == VT_BSTR) return ParseCurrency(src.bstrVal, SysStringLen(src.bstrVal), out);
  long long i;
  if (src.vt != VT_BOOL && IsIntegerType(src.vt) && ReadInteger(src, &i)) {
    // The limit is the 64-bit maximum divided by 10000 and cut to an integer, so the
    // multiplication below cannot overflow.
    if (i > 922337203685477LL || i < -922337203685477LL) return DISP_E_OVERFLOW;
    *out = i * 10000;
    return S_OK;
  }
  double d;
  HRESULT hr = ReadDouble(src, &d);
  if (FAILED(hr)) return hr;
  const double scaled = std::nearbyint(d * 10000.0);
  if (!(std::fabs(scaled) < 9.2233720368547758e18)) return DISP_E_OVERFLOW;
  *out = (long long)scaled;
  return S_OK;
}

[[nodiscard]] HRESULT ToBool(const VARIANT& src, VARIANT_BOOL* out) {
  if (src.vt == VT_CY) {
    *out = src.cyVal.int64 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  // Starts at 0 because *out is written even when the conversion fails; it is then false, and hr
  // carries the error.
  double d = 0;
  HRESULT hr;
  if (src.vt == VT_BSTR) {
    std::wstring s = Trim(std::wstring(src.bstrVal ? src.bstrVal : L"", SysStringLen(src.bstrVal)));
    if (EqualsNoCase(s, L"true") || EqualsNoCase(s, L"#true#")) {
      *out = VARIANT_TRUE;
      return S_OK;
    }
    if (EqualsNoCase(s, L"false") || EqualsNoCase(s, L"#false#")) {
      *out = VARIANT_FALSE;
      return S_OK;
    }
    // Text that is none of the words must be a number: "0" is false, "0.5" is true and "yes" is a
    // type mismatch.
    hr = ParseNumber(s.c_str(), UINT(s.size()), &d);
  } else {
    hr = ReadDouble(src, &d);
  }
  *out = d != 0 ? VARIANT_TRUE : VARIANT_FALSE;
  return hr;
}

// Gives the caller a new BSTR to free. An empty source yields an allocated string of length 0, not
// a null one. VT_BOOL has to be tested before ReadInteger, which accepts it too and would ignore
// the flags.
[[nodiscard]] HRESULT ToText(const VARIANT& src, USHORT flags, BSTR* out) {
  std::wstring s;
  long long i;
  if (src.vt == VT_EMPTY) {
  } else if (src.vt == VT_BOOL) {
    if (flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL))
      s = src.boolVal ? L"True" : L"False";
    else
      s = src.boolVal ? L"-1" : L"0";
  } else if (ReadInteger(src, &i)) {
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
    if (s.empty()) return DISP_E_OVERFLOW;
  } else {
    return DISP_E_TYPEMISMATCH;
  }
  *out = SysAllocStringLen(s.data(), UINT(s.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

// Goes through QueryInterface even for a wanted kind the source may already have, so the result
// holds its own reference. A null interface converts to null.
[[nodiscard]] HRESULT ToInterface(const VARIANT& src, VARTYPE vt, IUnknown** out) {
  if (src.vt != VT_UNKNOWN && src.vt != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
  *out = nullptr;
  if (!src.punkVal) return S_OK;
  if (vt == VT_UNKNOWN) return src.punkVal->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(out));
  static constexpr GUID kIDispatch = MakeGuid("00020400-0000-0000-C000-000000000046");
  HRESULT hr = src.punkVal->QueryInterface(kIDispatch, reinterpret_cast<void**>(out));
  // An object without IDispatch is reported as a type mismatch, like any other value that does not
  // convert; other errors pass unchanged.
  return hr == E_NOINTERFACE ? DISP_E_TYPEMISMATCH : hr;
}

// One scalar conversion between two different kinds; src is neither null nor an array.
[[nodiscard]] HRESULT ConvertScalar(const VARIANT& src, USHORT flags, VARTYPE vt, VARIANT* out) {
  switch (vt) {
    case VT_I1: {
      // Converting through a signed char fixes the range at -128 to 127, whatever the declared
      // type of cVal.
      signed char c = 0;
      HRESULT hr = ToIntegral(src, &c);
      out->cVal = c;
      return hr;
    }
    case VT_I2:
      return ToIntegral(src, &out->iVal);
    case VT_I4:
    case VT_INT:
      return ToIntegral(src, &out->lVal);
    case VT_I8:
      return ToIntegral(src, &out->llVal);
    case VT_UI1:
      return ToIntegral(src, &out->bVal);
    case VT_UI2:
      return ToIntegral(src, &out->uiVal);
    case VT_UI4:
    case VT_UINT:
      return ToIntegral(src, &out->ulVal);
    case VT_UI8:
      return ToIntegral(src, &out->ullVal);
    case VT_R4:
      return ToReal4(src, &out->fltVal);
    case VT_R8:
      return ReadDouble(src, &out->dblVal);
    case VT_DATE:
      return ToDate(src, &out->date);
    case VT_CY:
      return ToCurrency(src, &out->cyVal.int64);
    case VT_BOOL:
      return ToBool(src, &out->boolVal);
    case VT_BSTR:
      return ToText(src, flags, &out->bstrVal);
    case VT_UNKNOWN:
    case VT_DISPATCH:
      return ToInterface(src, vt, &out->punkVal);
    default:
      return DISP_E_BADVARTYPE;
  }
}
}  // namespace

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

  if (src.vt == vt) {
    out = src;
    // out has taken over what src owned, so src is emptied without a release; otherwise the
    // VariantClear below would free the result's string, array or interface.
    VariantInit(&src);
  } else if (vt == VT_EMPTY) {
  } else if (src.vt == VT_NULL || vt == VT_NULL) {
    // Null converts to no other kind except VT_EMPTY, handled above, and only an empty value
    // becomes null.
    hr = (vt == VT_NULL && src.vt == VT_EMPTY) ? S_OK : DISP_E_TYPEMISMATCH;
  } else if ((src.vt & VT_ARRAY) || (vt & VT_ARRAY)) {
    hr = DISP_E_TYPEMISMATCH;
  } else {
    hr = ConvertScalar(src, flags, vt, &out);
  }
  VariantClear(&src);
  // A failed conversion returns before dest is touched, so the caller keeps the old value.
  if (FAILED(hr)) return hr;
  VariantClear(dest);
  *dest = out;
  return S_OK;
}

// The locale has no effect: numbers and dates are converted the same way for every LCID.
HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* src, LCID, USHORT flags, VARTYPE vt) {
  return VariantChangeType(dest, src, flags, vt);
}
