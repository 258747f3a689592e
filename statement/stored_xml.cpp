#include "statement/stored_xml.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/ado/ado.h"
#include "platform/base/large_block.h"
#include "platform/com/variant_util.h"
#include "statement/row_fields.h"

[[nodiscard]] HRESULT EncodeStoredXml(const std::wstring& text, std::vector<BYTE>& bytes) {
  return EncodeCountedUtf16(text, bytes);
}

namespace {
template <class Text, class Units>
[[nodiscard]] HRESULT Decode(const BYTE* data, size_t size, Text& text, Units decode) {
  if (size == 0) {
    text.clear();
    return S_OK;
  }
  if (!data) return E_POINTER;
  if (size < 4) return ESF_E_STORED_XML_DAMAGED;
  const uint64_t n = ReadUtf16Count(data);
  if (size - 4 != 2 * n) return ESF_E_STORED_XML_DAMAGED;
  if (n == 0) {
    text.clear();
    return S_OK;
  }
  return decode(data + 4, size_t(n), text) ? S_OK : ESF_E_STORED_XML_DAMAGED;
}
}  // namespace

[[nodiscard]] HRESULT DecodeStoredXml(const BYTE* data, size_t size, std::wstring& text) {
  return Decode(data, size, text, DecodeUtf16);
}

[[nodiscard]] HRESULT DecodeStoredXml(const BYTE* data, size_t size, std::string& text) {
  return Decode(data, size, text, DecodeUtf16ToUtf8);
}

[[nodiscard]] HRESULT DecodeStoredXmlHead(const BYTE* data, size_t size, size_t maxUnits, std::wstring& text) {
  if (size == 0) {
    text.clear();
    return S_OK;
  }
  if (!data) return E_POINTER;
  if (size < 4 || size - 4 != 2 * uint64_t(ReadUtf16Count(data))) return ESF_E_STORED_XML_DAMAGED;
  size_t n = std::min<size_t>(ReadUtf16Count(data), maxUnits);
  // A high surrogate at the cut keeps its pair.
  if (n > 0 && n < ReadUtf16Count(data)) {
    const uint32_t last = uint32_t(data[4 + 2 * (n - 1)]) | (uint32_t(data[4 + 2 * (n - 1) + 1]) << 8);
    if (last >= 0xD800 && last <= 0xDBFF) ++n;
  }
  return DecodeUtf16(data + 4, n, text) ? S_OK : ESF_E_STORED_XML_DAMAGED;
}

namespace {
template <class Text>
[[nodiscard]] HRESULT Read(_Recordset* recordset, const wchar_t* column, Text& text) {
  FieldPtr field;
  HRESULT hr = RowFields::Field(recordset, column, field);
  if (FAILED(hr)) return hr;
  _variant_t value;
  hr = field->get_Value(&value);
  if (FAILED(hr)) return hr;
  if (VariantIsNull(value)) {
    text.clear();
    return S_OK;
  }
  const BYTE* data = nullptr;
  size_t size = 0;
  hr = ReadByteArrayVariant(&value, &data, &size);
  // A value that holds no bytes (a number, a text) is the part's damage, as in its pieces.
  if (hr == DISP_E_TYPEMISMATCH) return ESF_E_STORED_XML_DAMAGED;
  if (FAILED(hr)) return hr;
  return DecodeStoredXml(data, size, text);
}
}  // namespace

[[nodiscard]] HRESULT ReadStoredXml(_Recordset* recordset, const wchar_t* column, std::wstring& text) {
  return Read(recordset, column, text);
}

[[nodiscard]] HRESULT ReadStoredXml(_Recordset* recordset, const wchar_t* column, std::string& text) {
  return Read(recordset, column, text);
}

namespace {
// The UTF-8 bytes of n UTF-16 units (a unit of a pair counts two), or three bytes a unit, the most they can
// take, when that is less than room.
size_t Utf8Bytes(const BYTE* data, size_t n, size_t room) {
  if (3 * n < room) return 3 * n;
  size_t bytes = n;
  for (size_t i = 0; i < n; ++i) {
    const unsigned u = unsigned(data[2 * i]) | (unsigned(data[2 * i + 1]) << 8);
    bytes += (u >= 0x80) + (u >= 0x800 && (u < 0xD800 || u > 0xDFFF));
  }
  return bytes;
}
}  // namespace

namespace {
// Reads the element's stored pieces in order: begin(units) with the value's count, then append(data, n) with
// the units of each piece, a surrogate pair never cut between two calls; append answers false to stop, the
// value then counting as damaged.
template <class Begin, class Append>
[[nodiscard]] HRESULT ReadStoredUnits(_Connection* connection, LONGLONG element, const AdoPiecedColumn& layout,
                                      Begin begin, Append append) {
  // A high surrogate at the end of a piece waits for its pair at the start of the next; the pieces are
  // decoded where they were read.
  BYTE held[4] = {};
  bool holding = false, first = true;
  uint64_t left = 0;
  HRESULT result = S_OK;
  const auto read = [&](const BYTE* data, size_t size, size_t total) {
    if (total == 0) return false;
    if (first) {  // the count
      first = false;
      if (total < 4 || size < 4 || total - 4 != 2 * uint64_t(ReadUtf16Count(data))) {
        result = ESF_E_STORED_XML_DAMAGED;
        return false;
      }
      left = ReadUtf16Count(data);
      begin(left);
      data += 4;
      size -= 4;
    }
    // Pieces of an even size after the count keep the units whole.
    bool ok = size % 2 == 0;
    if (ok && holding && size > 0) {
      held[2] = data[0];
      held[3] = data[1];
      ok = append(held, 2);
      holding = false;
      data += 2;
      size -= 2;
      left -= 2;
    }
    size_t whole = size / 2;
    if (ok && whole > 0 && left > whole) {
      const uint32_t last = uint32_t(data[2 * whole - 2]) | (uint32_t(data[2 * whole - 1]) << 8);
      if (last >= 0xD800 && last <= 0xDBFF) {
        held[0] = data[2 * whole - 2];
        held[1] = data[2 * whole - 1];
        holding = true;
        --whole;
      }
    }
    if (!ok || !append(data, whole)) {
      result = ESF_E_STORED_XML_DAMAGED;
      return false;
    }
    left -= whole;
    return true;
  };
  const HRESULT hr = AdoReadPieces(connection, layout, element, read);
  // A piece out of its place, or one that holds no bytes (a number, where a piece belongs), is the part's damage.
  const bool damaged = hr == ADO_E_PIECESDAMAGED || hr == DISP_E_TYPEMISMATCH;
  if (damaged) SetErrorInfo(0, nullptr);  // told as the part's damage
  if (FAILED(hr)) result = damaged ? ESF_E_STORED_XML_DAMAGED : hr;
  if (SUCCEEDED(result) && holding) result = ESF_E_STORED_XML_DAMAGED;
  return result;
}
}  // namespace

[[nodiscard]] HRESULT ReadStoredXml(_Connection* connection, LONGLONG element, std::string& text,
                                    const AdoPiecedColumn& layout) {
  text.clear();
  uint64_t units = 0, done = 0;
  const auto begin = [&](uint64_t count) {
    units = count;
    // A byte a unit and a sixteenth more: text of one byte a character (most of a part), with the odd letter of
    // two, is allocated once; room it does not use is never touched.
    text.reserve(size_t(units) + size_t(units) / 16 + 1);
    AdviseLargeBlock(text.data(), text.capacity());
  };
  const auto append = [&](const BYTE* data, size_t n) {
    // The first guess of a byte a unit falls short by the characters of more than one byte: the text grows to
    // what the units read so far foretell, not twice over (as a string's own growth would, reserve too), so that
    // a part of megabytes is not held in twice its size. Only a piece that does not fit makes it grow: one that
    // might not is measured first, as copying a grown text costs more than measuring a piece.
    const size_t most = text.size() + Utf8Bytes(data, n, text.capacity() - text.size()) + 1;
    if (most > text.capacity()) {
      const size_t foretold = done ? size_t(double(text.size()) * double(units) / double(done)) : 0;
      std::string grown;
      grown.reserve(std::max({most, foretold + foretold / 32, text.capacity() + text.capacity() / 16}));
      grown += text;
      text.swap(grown);
    }
    if (!AppendUtf16ToUtf8(data, n, text)) return false;
    done += n;
    return true;
  };
  const HRESULT result = ReadStoredUnits(connection, element, layout, begin, append);
  if (FAILED(result)) text.clear();
  return result;
}

[[nodiscard]] HRESULT WriteStoredXml(_Recordset* recordset, const wchar_t* column, const std::wstring& text) {
  uint32_t n = 0;
  if (!Utf16Length(text, &n)) return E_INVALIDARG;
  FieldPtr field;
  HRESULT hr = RowFields::Field(recordset, column, field);
  if (FAILED(hr)) return hr;
  // Encoded straight into the array the field takes: a part can be megabytes.
  const size_t size = 4 + 2 * size_t(n);
  if (size > std::numeric_limits<ULONG>::max()) return E_INVALIDARG;
  _variant_t value;
  value.parray = SafeArrayCreateVector(VT_UI1, 0, ULONG(size));
  if (!value.parray) return E_OUTOFMEMORY;
  value.vt = VT_ARRAY | VT_UI1;
  void* data = nullptr;
  hr = SafeArrayAccessData(value.parray, &data);
  if (FAILED(hr)) return hr;
  PutCountedUtf16(text, n, static_cast<BYTE*>(data));
  SafeArrayUnaccessData(value.parray);
  return field->put_Value(value);
}
