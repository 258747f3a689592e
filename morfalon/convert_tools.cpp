/*
 * Converts between typed variants and XML text. CS2V picks the conversion by the type the caller
 * wants and CV2S by the type the value has; cases they do not spell out go to VariantChangeType,
 * whose failures both throw as _com_error. VtDefValue and HasDefaultValue are a pair, one making a
 * type's default and the other recognising it. The functions share no state.
 */
#include "morfalon/convert_tools.h"

#include <cwchar>
#include <cwctype>

#include "platform/base/text_util.h"

namespace {

// The amount counts ten-thousandths: 125000 prints as "12.5000" and loses zeros until the point is
// third from the end, giving "12.50", while 12345 stays "1.2345".
std::wstring AmountText(LONGLONG scaled) {
  const bool negative = scaled < 0;
  // Negating in unsigned arithmetic also works for the smallest LONGLONG, whose positive
  // counterpart does not fit the signed type.
  const unsigned long long a = negative ? 0ull - static_cast<unsigned long long>(scaled) : scaled;
  wchar_t buf[48];
  std::swprintf(buf, 48, L"%ls%llu.%04llu", negative ? L"-" : L"", a / 10000, a % 10000);
  std::wstring s(buf);
  // The schemas' amounts carry two decimals; further ones only when they are not zero.
  while (s.size() > 3 && s.back() == L'0' && s[s.size() - 3] != L'.') s.pop_back();
  return s;
}

}  // namespace

namespace ConvertTools {

_variant_t CS2V(const std::wstring& text, VARTYPE vt) {
  _variant_t out;
  if (vt == VT_BSTR) return _variant_t(text);
  if (vt == VT_EMPTY) return out;
  if (vt == VT_NULL || IsBlankText(text)) {
    out.vt = VT_NULL;
    return out;
  }
  const _variant_t source(text);
  const HRESULT hr = VariantChangeType(&out, &source, 0, vt);
  if (FAILED(hr)) _com_issue_error(hr);
  return out;
}

std::wstring CV2S(const VARIANT& value) {
  switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL:
      return std::wstring();
    case VT_BSTR:
      // The stored length is used, so a text with embedded null characters is kept whole; a null
      // BSTR counts as an empty text.
      return value.bstrVal ? std::wstring(value.bstrVal, SysStringLen(value.bstrVal)) : std::wstring();
    case VT_BOOL:
      return value.boolVal ? L"true" : L"false";
    case VT_CY:
      return AmountText(value.cyVal.int64);
    case VT_DATE: {
      SYSTEMTIME st{};
      // Only the day is written below; a time of day in the value is dropped.
      if (!VariantTimeToSystemTime(value.date, &st)) _com_issue_error(DISP_E_OVERFLOW);
      wchar_t buf[16];
      std::swprintf(buf, 16, L"%04u-%02u-%02u", unsigned(st.wYear), unsigned(st.wMonth), unsigned(st.wDay));
      return buf;
    }
    default: {
      _variant_t text;
      const HRESULT hr = VariantChangeType(&text, &value, 0, VT_BSTR);
      if (FAILED(hr)) _com_issue_error(hr);
      return std::wstring(text.bstrVal, SysStringLen(text.bstrVal));
    }
  }
}

_variant_t VtDefValue(VARTYPE vt) {
  _variant_t out;
  switch (vt) {
    case VT_BSTR:
      return _variant_t(L"");
    case VT_BOOL:
      return _variant_t(false);
    case VT_DATE:
      return _variant_t(0.0, VT_DATE);
    case VT_CY: {
      CY zero;
      zero.int64 = 0;
      return _variant_t(zero);
    }
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_R4:
    case VT_R8: {
      const _variant_t zero(0);
      if (FAILED(VariantChangeType(&out, &zero, 0, vt))) out.vt = VT_NULL;
      return out;
    }
    default:
      out.vt = VT_NULL;
      return out;
  }
}

bool HasDefaultValue(const VARIANT& value) {
  switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL:
      return true;
    case VT_BSTR:
      return !value.bstrVal || IsBlankText(std::wstring_view(value.bstrVal, SysStringLen(value.bstrVal)));
    case VT_BOOL:
      return value.boolVal == VARIANT_FALSE;
    case VT_CY:
      return value.cyVal.int64 == 0;
    case VT_DATE:
      return value.date == 0;
    default: {
      // Any number: zero is its default; what is no number has none.
      _variant_t n;
      // A value that cannot become a number fails the conversion and so counts as not default.
      return SUCCEEDED(VariantChangeType(&n, &value, 0, VT_R8)) && n.dblVal == 0;
    }
  }
}

}  // namespace ConvertTools
