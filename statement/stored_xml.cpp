#include "statement/stored_xml.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/ado/ado.h"

namespace {

bool IsSurrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The UTF-16 length of text; false for a code point UTF-16 cannot carry or a count beyond 32 bits.
bool Utf16Length(const std::wstring& text, uint32_t* units) {
  size_t n = 0;
  for (wchar_t wc : text) {
    const uint32_t c = static_cast<uint32_t>(wc);
    if (IsSurrogate(c) || c > 0x10FFFF) return false;
    n += c >= 0x10000 ? 2 : 1;
  }
  if (n > std::numeric_limits<uint32_t>::max()) return false;
  *units = static_cast<uint32_t>(n);
  return true;
}

// Writes the count and the UTF-16LE units of text (checked by Utf16Length) at p.
void PutStored(const std::wstring& text, uint32_t units, BYTE* p) {
  *p++ = BYTE(units);
  *p++ = BYTE(units >> 8);
  *p++ = BYTE(units >> 16);
  *p++ = BYTE(units >> 24);
  auto put = [&p](uint32_t u) {
    *p++ = BYTE(u & 0xFF);
    *p++ = BYTE(u >> 8);
  };
  for (wchar_t wc : text) {
    uint32_t c = static_cast<uint32_t>(wc);
    if (c >= 0x10000) {
      c -= 0x10000;
      put(0xD800 + (c >> 10));
      put(0xDC00 + (c & 0x3FF));
    } else {
      put(c);
    }
  }
}

// n UTF-16LE units to UTF-32; false on an unpaired surrogate.
bool DecodeUtf16(const BYTE* p, size_t n, std::wstring& out) {
  std::wstring text;
  // One more for the terminator an in-place parser appends.
  text.reserve(n + 1);
  text.resize(n);
  size_t w = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t u = uint32_t(p[2 * i]) | (uint32_t(p[2 * i + 1]) << 8);
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 >= n) return false;
      const uint32_t low = uint32_t(p[2 * i + 2]) | (uint32_t(p[2 * i + 3]) << 8);
      if (low < 0xDC00 || low > 0xDFFF) return false;
      text[w++] = static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
      ++i;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return false;
    } else {
      text[w++] = static_cast<wchar_t>(u);
    }
  }
  text.resize(w);
  out.swap(text);
  return true;
}

uint32_t ReadCount(const BYTE* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

struct Var : VARIANT {
  Var() { VariantInit(this); }
  ~Var() { VariantClear(this); }
  Var(const Var&) = delete;
  Var& operator=(const Var&) = delete;
};

HRESULT GetField(_Recordset* recordset, const wchar_t* column, FieldPtr& field) {
  if (!recordset || !column) return E_POINTER;
  FieldsPtr fields;
  HRESULT hr = recordset->get_Fields(&fields);
  if (FAILED(hr)) return hr;
  Var name;
  name.vt = VT_BSTR;
  name.bstrVal = SysAllocString(column);
  return fields->get_Item(name, &field);
}

}  // namespace

HRESULT EncodeStoredXml(const std::wstring& text, std::vector<BYTE>& bytes) {
  uint32_t n = 0;
  if (!Utf16Length(text, &n)) return E_INVALIDARG;
  std::vector<BYTE> out(4 + 2 * size_t(n));
  PutStored(text, n, out.data());
  bytes.swap(out);
  return S_OK;
}

HRESULT DecodeStoredXml(const BYTE* data, size_t size, std::wstring& text) {
  if (size == 0) {
    text.clear();
    return S_OK;
  }
  if (!data) return E_POINTER;
  if (size < 4) return ESF_E_STORED_XML_DAMAGED;
  const uint64_t n = ReadCount(data);
  if (size - 4 != 2 * n) return ESF_E_STORED_XML_DAMAGED;
  if (n == 0) {
    text.clear();
    return S_OK;
  }
  return DecodeUtf16(data + 4, size_t(n), text) ? S_OK : ESF_E_STORED_XML_DAMAGED;
}

HRESULT DecodeStoredXmlHead(const BYTE* data, size_t size, size_t maxUnits, std::wstring& text) {
  if (size == 0) {
    text.clear();
    return S_OK;
  }
  if (!data) return E_POINTER;
  if (size < 4 || size - 4 != 2 * uint64_t(ReadCount(data))) return ESF_E_STORED_XML_DAMAGED;
  size_t n = std::min<size_t>(ReadCount(data), maxUnits);
  // A high surrogate at the cut keeps its pair.
  if (n > 0 && n < ReadCount(data)) {
    const uint32_t last = uint32_t(data[4 + 2 * (n - 1)]) | (uint32_t(data[4 + 2 * (n - 1) + 1]) << 8);
    if (last >= 0xD800 && last <= 0xDBFF) ++n;
  }
  return DecodeUtf16(data + 4, n, text) ? S_OK : ESF_E_STORED_XML_DAMAGED;
}

HRESULT WriteStringToStream(IStream* stream, const std::wstring& text) {
  if (!stream) return E_POINTER;
  std::vector<BYTE> bytes;
  HRESULT hr = EncodeStoredXml(text, bytes);
  if (FAILED(hr)) return hr;
  if (bytes.size() > std::numeric_limits<ULONG>::max()) return E_INVALIDARG;
  ULONG written = 0;
  hr = stream->Write(bytes.data(), ULONG(bytes.size()), &written);
  if (FAILED(hr)) return hr;
  return written == bytes.size() ? S_OK : STG_E_MEDIUMFULL;
}

HRESULT ReadStringFromStream(IStream* stream, std::wstring& text) {
  if (!stream) return E_POINTER;
  // What is left after the current position bounds what the count may promise.
  STATSTG stat{};
  HRESULT hr = stream->Stat(&stat, STATFLAG_NONAME);
  if (FAILED(hr)) return hr;
  LARGE_INTEGER zero{};
  ULARGE_INTEGER position{};
  hr = stream->Seek(zero, STREAM_SEEK_CUR, &position);
  if (FAILED(hr)) return hr;
  const uint64_t remaining = stat.cbSize.QuadPart > position.QuadPart ? stat.cbSize.QuadPart - position.QuadPart : 0;
  if (remaining < 4) return ESF_E_STORED_XML_DAMAGED;

  BYTE head[4];
  ULONG read = 0;
  hr = stream->Read(head, 4, &read);
  if (FAILED(hr)) return hr;
  if (read != 4) return ESF_E_STORED_XML_DAMAGED;
  const uint64_t n = ReadCount(head);
  if (2 * n > remaining - 4) return ESF_E_STORED_XML_DAMAGED;
  if (n == 0) return S_OK;

  std::vector<BYTE> units(size_t(2 * n));
  if (units.size() > std::numeric_limits<ULONG>::max()) return ESF_E_STORED_XML_DAMAGED;
  hr = stream->Read(units.data(), ULONG(units.size()), &read);
  if (FAILED(hr)) return hr;
  if (read != units.size()) return ESF_E_STORED_XML_DAMAGED;
  return DecodeUtf16(units.data(), size_t(n), text) ? S_OK : ESF_E_STORED_XML_DAMAGED;
}

HRESULT ReadStoredXml(_Recordset* recordset, const wchar_t* column, std::wstring& text) {
  FieldPtr field;
  HRESULT hr = GetField(recordset, column, field);
  if (FAILED(hr)) return hr;
  Var value;
  hr = field->get_Value(&value);
  if (FAILED(hr)) return hr;
  if (value.vt == VT_NULL || value.vt == VT_EMPTY) {
    text.clear();
    return S_OK;
  }
  const BYTE* data = nullptr;
  size_t size = 0;
  hr = ReadByteArrayVariant(&value, &data, &size);
  if (FAILED(hr)) return hr;
  return DecodeStoredXml(data, size, text);
}

HRESULT WriteStoredXml(_Recordset* recordset, const wchar_t* column, const std::wstring& text) {
  uint32_t n = 0;
  if (!Utf16Length(text, &n)) return E_INVALIDARG;
  FieldPtr field;
  HRESULT hr = GetField(recordset, column, field);
  if (FAILED(hr)) return hr;
  // Encoded straight into the array the field takes: a part can be megabytes.
  const size_t size = 4 + 2 * size_t(n);
  if (size > std::numeric_limits<ULONG>::max()) return E_INVALIDARG;
  Var value;
  value.parray = SafeArrayCreateVector(VT_UI1, 0, ULONG(size));
  if (!value.parray) return E_OUTOFMEMORY;
  value.vt = VT_ARRAY | VT_UI1;
  void* data = nullptr;
  hr = SafeArrayAccessData(value.parray, &data);
  if (FAILED(hr)) return hr;
  PutStored(text, n, static_cast<BYTE*>(data));
  SafeArrayUnaccessData(value.parray);
  return field->put_Value(value);
}
