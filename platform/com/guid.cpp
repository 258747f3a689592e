// GUIDs and their registry text form.
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>

#include "platform/com/com.h"

// A consistent order over the raw bytes, not that of the text form: on a little-endian machine
// Data1 0x100 sorts before 0x001.
bool operator<(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }

int StringFromGUID2(REFGUID g, LPOLESTR buffer, int cch) {
  // 38 characters of text plus the terminator.
  if (!buffer || cch < 39) return 0;
  swprintf(buffer, cch, L"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3, g.Data4[0],
           g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return 39;
}

bool GuidFromText(const wchar_t* text, GUID* out) {
  if (!text || !out) return false;
  std::wstring s(text);
  // 38 characters is the braced form, cut to the 36 inside; a bare 36 is accepted as it stands.
  if (s.size() == 38) {
    if (s.front() != L'{' || s.back() != L'}') return false;
    s = s.substr(1, 36);
  }
  if (s.size() != 36) return false;
  for (size_t i = 0; i < 36; ++i) {
    const bool dash = (i == 8 || i == 13 || i == 18 || i == 23);
    if (dash ? s[i] != L'-' : !std::iswxdigit(s[i])) return false;
  }
  std::string narrow(s.begin(), s.end());
  *out = MakeGuid(narrow.c_str());
  return true;
}

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid) {
  if (!clsid) return E_INVALIDARG;
  if (!text || !*text) {
    *clsid = CLSID_NULL;
    return S_OK;
  }
  // GuidFromText also accepts the bare form and has by then written clsid, so the brace test must
  // reset it.
  if (!GuidFromText(text, clsid) || text[0] != L'{') {
    *clsid = CLSID_NULL;
    return CO_E_CLASSSTRING;
  }
  return S_OK;
}

HRESULT IIDFromString(LPCOLESTR text, IID* iid) {
  if (!iid) return E_INVALIDARG;
  if (!GuidFromText(text, iid) || text[0] != L'{') {
    *iid = IID_NULL;
    return E_INVALIDARG;
  }
  return S_OK;
}
