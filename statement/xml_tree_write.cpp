// Writing a tree as XML: UTF-8 text, or the stored form (UTF-16LE in a byte array), with the long texts it
// refers to written from where the reader left them.
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <type_traits>

#include "platform/base/large_block.h"
#include "platform/base/text_util.h"
#include "platform/com/comdef.h"
#include "statement/xml_tree_io.h"

namespace {

// The external text a raw child's data refers to, or null.
const std::string_view* ExternalTextOf(const std::wstring& data, const ExternalTexts* external) {
  if (!external || data.empty() || data[0] != kExternalTextMark) return nullptr;
  const size_t index = std::wcstoul(data.c_str() + 1, nullptr, 10);
  return index < external->size() ? &(*external)[index] : nullptr;
}

// Hands an external text on a run at a time, each run's pages given back once it is handed on.
template <class Put>
void HandOn(std::string_view text, Put put) {
  constexpr size_t kRun = size_t(1) << 20;
  for (size_t at = 0; at < text.size(); at += kRun) {
    const std::string_view run = text.substr(at, kRun);
    put(run);
    GiveBackPagesOf(run.data(), run.size());
  }
}

// Where the writers put what they write: wide pieces (names, texts of the tree) and UTF-8 runs (long texts).
// Wide text becomes UTF-8 as the platform converts it everywhere (a character no encoding carries becomes
// U+FFFD): its bytes counted first, then written.
struct Utf8Count {
  size_t bytes = 0;
  const ExternalTexts* external = nullptr;
  void Wide(const wchar_t* p, size_t n) {
    char scratch[4];
    for (const wchar_t* end = p + n; p < end; ++p) bytes += uint32_t(*p) < 0x80 ? 1 : _com_util::PutUtf8(scratch, *p);
  }
  void Utf8(const char*, size_t n) { bytes += n; }
  void External(const std::wstring& data) {
    if (const std::string_view* text = ExternalTextOf(data, external)) bytes += text->size();
  }
};

// Writes them at p (room counted by Utf8Count).
struct Utf8Put {
  char* p;
  const ExternalTexts* external = nullptr;
  void Wide(const wchar_t* s, size_t n) {
    char* to = p;  // local: the bytes written could alias the member
    for (const wchar_t* end = s + n; s < end; ++s) {
      if (uint32_t(*s) < 0x80)
        *to++ = char(*s);
      else
        to += _com_util::PutUtf8(to, *s);
    }
    p = to;
  }
  void Utf8(const char* text, size_t n) {
    std::memcpy(p, text, n);
    p += n;
  }
  void External(const std::wstring& data) {
    if (const std::string_view* text = ExternalTextOf(data, external))
      HandOn(*text, [&](std::string_view run) { Utf8(run.data(), run.size()); });
  }
};

// Appends them to a string with room reserved for them (counted by Utf8Count): its room is not written before
// what goes there, which would bring a document's size of pages in beside the texts still to be written.
struct Utf8Append {
  std::string& out;
  const ExternalTexts* external = nullptr;
  void Wide(const wchar_t* s, size_t n) {
    char run[256];
    size_t used = 0;
    for (const wchar_t* end = s + n; s < end; ++s) {
      if (used + 4 > sizeof run) {
        out.append(run, used);
        used = 0;
      }
      if (uint32_t(*s) < 0x80)
        run[used++] = char(*s);
      else
        used += _com_util::PutUtf8(run + used, *s);
    }
    out.append(run, used);
  }
  void Utf8(const char* text, size_t n) { out.append(text, n); }
  void External(const std::wstring& data) {
    if (const std::string_view* text = ExternalTextOf(data, external))
      HandOn(*text, [&](std::string_view run) { out.append(run); });
  }
};

// Counts the UTF-16 units of what is written; bad for a character UTF-16 cannot carry.
struct Utf16Count {
  uint64_t units = 0;
  bool bad = false;
  void Wide(const wchar_t* p, size_t n) {
    units += n;
    uint32_t all = 0;
    for (size_t i = 0; i < n; ++i) all |= uint32_t(p[i]);
    if (all < 0xD800) return;
    for (const wchar_t* end = p + n; p < end; ++p) {
      const uint32_t c = uint32_t(*p);
      bad |= (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF;
      units += c >= 0x10000;
    }
  }
  // Valid UTF-8: a unit per sequence, two for a four-byte one.
  void Utf8(const char* p, size_t n) {
    uint64_t sum = 0;  // local: the text's bytes could alias a member
    size_t i = 0;
#if defined(__SSE2__)
// Inlined for an entity reference (a literal of a few bytes) GCC 12 warns of a sixteen-byte load that
// the loop's bound never lets run.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
    // A Base64 attachment is ASCII throughout: a unit a byte, sixteen bytes at a time.
    for (; i + 16 <= n; i += 16) {
      if (!_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)))) {
        sum += 16;
        continue;
      }
      for (size_t k = i; k < i + 16; ++k) sum += Units(static_cast<unsigned char>(p[k]));
    }
#pragma GCC diagnostic pop
#endif
    for (; i < n; ++i) sum += Units(static_cast<unsigned char>(p[i]));
    units += sum;
  }
  // The stored form is written from what the tree holds only.
  void External(const std::wstring& data) { bad |= !data.empty() && data[0] == kExternalTextMark; }

 private:
  static unsigned Units(unsigned char b) { return ((b & 0xC0) != 0x80) + (b >= 0xF0); }
};

// Writes UTF-16LE units at p (room counted by Utf16Count).
struct Utf16Put {
  BYTE* p;
  void Unit(uint32_t u) {
    p[0] = BYTE(u);
    p[1] = BYTE(u >> 8);
    p += 2;
  }
  void Char(uint32_t c) {
    if (c >= 0x10000) {
      c -= 0x10000;
      Unit(0xD800 + (c >> 10));
      Unit(0xDC00 + (c & 0x3FF));
    } else {
      Unit(c);
    }
  }
  void Wide(const wchar_t* s, size_t n) {
    uint32_t all = 0;
    for (size_t i = 0; i < n; ++i) all |= uint32_t(s[i]);
    if (all >= 0x10000) {
      for (size_t i = 0; i < n; ++i) Char(uint32_t(s[i]));
      return;
    }
    for (size_t i = 0; i < n; ++i) {
      p[2 * i] = BYTE(s[i]);
      p[2 * i + 1] = BYTE(uint32_t(s[i]) >> 8);
    }
    p += 2 * n;
  }
  void Utf8(const char* text, size_t n) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    BYTE* to = p;  // local: the bytes written could alias the member
    size_t i = 0;
    while (i < n) {
      // Runs of ASCII, the whole of a Base64 text: sixteen bytes widened at a time.
#if defined(__SSE2__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
      const __m128i zero = _mm_setzero_si128();
      for (; i + 16 <= n; i += 16, to += 32) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        if (_mm_movemask_epi8(bytes)) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), _mm_unpackhi_epi8(bytes, zero));
      }
#pragma GCC diagnostic pop
#endif
      for (; i < n && s[i] < 0x80; ++i, to += 2) {
        to[0] = s[i];
        to[1] = 0;
      }
      if (i == n) break;
      const unsigned char b = s[i];
      const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
      uint32_t c = b & (0x3F >> extra);
      for (int k = 1; k <= extra; ++k) c = (c << 6) | (s[i + k] & 0x3Fu);
      p = to;
      Char(c);
      to = p;
      i += size_t(extra) + 1;
    }
    p = to;
  }
  void External(const std::wstring&) {}  // refused when counted
};

// The writer escapes every predefined entity, as the property-tree writer did: stored parts and exported
// files have that form.
constexpr XmlEscape kTreeEscape = XmlEscape::kEveryEntity;

template <class Ch>
constexpr bool IsReserved(Ch c) {
  return XmlReference(uint32_t(std::make_unsigned_t<Ch>(c)), kTreeEscape) != nullptr;
}

// The scanners below look for these six bytes: the rule must reserve exactly them.
static_assert([] {
  for (uint32_t c = 0; c < 0x100; ++c)
    if ((XmlReference(c, kTreeEscape) != nullptr) !=
        (c == '<' || c == '>' || c == '&' || c == '"' || c == '\'' || c == '\r'))
      return false;
  return true;
}());

#if defined(__SSE2__)
// The position of the next character XML reserves from i on, or size. UTF-8 text, the whole of a Base64
// attachment, is passed over sixteen bytes at a time.
size_t NextReserved(const char* text, size_t i, size_t size) {
  const __m128i lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>'), amp = _mm_set1_epi8('&'), quot = _mm_set1_epi8('"'),
                apos = _mm_set1_epi8('\''), cr = _mm_set1_epi8('\r');
  for (; i + 16 <= size; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, gt)),
                                                  _mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, quot))),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, apos), _mm_cmpeq_epi8(v, cr)));
    if (const int mask = _mm_movemask_epi8(hit)) return i + size_t(__builtin_ctz(unsigned(mask)));
  }
  while (i < size && !IsReserved(text[i])) ++i;
  return i;
}
#else
// Bytes of the word equal to b (each such byte's high bit set).
uint64_t BytesEqual(uint64_t word, unsigned char b) {
  const uint64_t x = word ^ (0x0101010101010101ull * b);
  return (x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull;
}

// The position of the next character XML reserves from i on, or size. UTF-8 text, the whole of a Base64
// attachment, is passed over eight bytes at a time.
size_t NextReserved(const char* text, size_t i, size_t size) {
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, text + i, 8);
    if (BytesEqual(word, '<') | BytesEqual(word, '>') | BytesEqual(word, '&') | BytesEqual(word, '"') |
        BytesEqual(word, '\'') | BytesEqual(word, '\r'))
      break;
  }
  while (i < size && !IsReserved(text[i])) ++i;
  return i;
}
#endif

size_t NextReserved(const wchar_t* text, size_t i, size_t size) {
  while (i < size && !IsReserved(text[i])) ++i;
  return i;
}

// Text with the characters XML reserves as entities, written in runs; a text of spaces only starts with
// a character reference, so that a reader keeps it. This is the property-tree writer's format, which
// stored parts and exported files have, without its copy of every text.
template <class Out, class Ch>
void PutEscaped(Out& out, const Ch* text, size_t size) {
  if (size == 0) return;
  if (std::basic_string_view<Ch>(text, size).find_first_not_of(Ch(' ')) == std::basic_string_view<Ch>::npos) {
    out.Wide(L"&#32;", 5);
    for (size_t i = 1; i < size; ++i) out.Wide(L" ", 1);
    return;
  }
  size_t run = 0;
  for (size_t i = NextReserved(text, 0, size); i < size; i = NextReserved(text, i + 1, size)) {
    const char* reference = XmlReference(uint32_t(std::make_unsigned_t<Ch>(text[i])), kTreeEscape);
    if constexpr (sizeof(Ch) == 1)
      out.Utf8(text + run, i - run);
    else
      out.Wide(text + run, i - run);
    out.Utf8(reference, std::strlen(reference));
    run = i + 1;
  }
  if constexpr (sizeof(Ch) == 1)
    out.Utf8(text + run, size - run);
  else
    out.Wide(text + run, size - run);
}

template <class Out>
void PutText(Out& out, const std::wstring& data, const LargeTexts& large) {
  if (const std::string_view* text = LargeText(data, large))
    PutEscaped(out, text->data(), text->size());
  else
    PutEscaped(out, data.data(), data.size());
}

template <class Out, size_t N>
void Put(Out& out, const wchar_t (&text)[N]) {
  out.Wide(text, N - 1);
}
template <class Out>
void Put(Out& out, const std::wstring& text) {
  out.Wide(text.data(), text.size());
}

// An attribute's value: a tab or line feed in it (a reference put it there) by reference too, which a
// reader's normalisation would otherwise turn into a space.
template <class Out>
void PutAttributeValue(Out& out, const std::wstring& value) {
  size_t run = 0;
  for (size_t i = value.find_first_of(L"\t\n"); i != std::wstring::npos; i = value.find_first_of(L"\t\n", i + 1)) {
    PutEscaped(out, value.data() + run, i - run);
    if (value[i] == L'\t')
      out.Wide(L"&#9;", 4);
    else
      out.Wide(L"&#10;", 5);
    run = i + 1;
  }
  PutEscaped(out, value.data() + run, value.size() - run);
}

// An element of the tree (the document itself when root): attributes from its first attribute node,
// its text, then comments, texts and elements in order; no layout whitespace.
template <class Out>
void PutElement(Out& out, const std::wstring& name, const wptree& element, bool root, const LargeTexts& large) {
  static const std::wstring kComment = L"<xmlcomment>", kText = L"<xmltext>", kRaw = kXmlRaw;
  // An element kept as markup is that markup, its tags included.
  if (!root && element.data().empty() && !element.empty() && element.front().first == kRaw) {
    for (const auto& child : element)
      if (const std::string_view* text = LargeText(child.second.data(), large))
        out.Utf8(text->data(), text->size());
      else
        out.External(child.second.data());
    return;
  }
  bool attributesOnly = element.data().empty();
  // An element has one attribute node, mostly its first child: found on the way, it needs no look-up.
  const wptree* attributes = nullptr;
  for (const auto& child : element) {
    if (!IsAttributeNode(child.first)) {
      attributesOnly = false;
      break;
    }
    if (!attributes) attributes = &child.second;
  }
  if (!attributes && !attributesOnly) attributes = FindAttributes(element);
  if (element.data().empty() && element.empty()) {
    if (!root) {
      Put(out, L"<");
      Put(out, name);
      Put(out, L"/>");
    }
    return;
  }
  if (!root) {
    Put(out, L"<");
    Put(out, name);
    if (attributes)
      for (const auto& a : *attributes) {
        Put(out, L" ");
        Put(out, a.first);
        Put(out, L"=\"");
        // An attribute's value is never a reference.
        PutAttributeValue(out, a.second.data());
        Put(out, L"\"");
      }
    if (attributesOnly)
      Put(out, L"/>");
    else
      Put(out, L">");
  }
  PutText(out, element.data(), large);
  for (const auto& child : element) {
    // The tree's own names start with '<', element names never do.
    if (child.first.empty() || child.first[0] != L'<') {
      PutElement(out, child.first, child.second, false, large);
    } else if (IsAttributeNode(child.first)) {
      continue;
    } else if (child.first == kComment) {
      Put(out, L"<!--");
      Put(out, child.second.data());
      Put(out, L"-->");
    } else if (child.first == kText) {
      PutText(out, child.second.data(), large);
    } else {
      PutElement(out, child.first, child.second, false, large);
    }
  }
  if (!root && !attributesOnly) {
    Put(out, L"</");
    Put(out, name);
    Put(out, L">");
  }
}

template <class Out>
void PutDocument(Out& out, const wptree& tree, const LargeTexts& large) {
  Put(out, L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");
  PutElement(out, std::wstring(), tree, true, large);
}

}  // namespace

void WriteXml(const wptree& tree, const LargeTexts& large, std::string& out) {
  WriteXml(tree, large, ExternalTexts(), out);
}

void WriteXml(const wptree& tree, const LargeTexts& large, const ExternalTexts& external, std::string& out) {
  Utf8Count count{0, &external};
  PutDocument(count, tree, large);
  std::string written;
  written.reserve(count.bytes);
  Utf8Append put{written, &external};
  PutDocument(put, tree, large);
  out.swap(written);
}

namespace {

// A byte array of size, locked for writing: the caller unlocks it, or destroys it on failure.
[[nodiscard]] HRESULT NewAccessedBytes(size_t size, SAFEARRAY** array, BYTE** bytes) {
  *array = SafeArrayCreateVector(VT_UI1, 0, ULONG(size));
  if (!*array) return E_OUTOFMEMORY;
  void* data = nullptr;
  const HRESULT hr = SafeArrayAccessData(*array, &data);
  if (FAILED(hr)) {
    SafeArrayDestroy(*array);
    *array = nullptr;
    return hr;
  }
  *bytes = static_cast<BYTE*>(data);
  return S_OK;
}

// The stored form of what emit writes into a sink: measured first, then written straight into the array
// the field takes, since a part can be megabytes.
template <class Emit>
[[nodiscard]] HRESULT WriteStoredForm(Emit emit, VARIANT* out) {
  if (!out) return E_POINTER;
  VariantClear(out);
  Utf16Count count;
  emit(count);
  if (count.bad || count.units > std::numeric_limits<uint32_t>::max() ||
      4 + 2 * count.units > std::numeric_limits<ULONG>::max())
    return E_INVALIDARG;
  const uint32_t units = uint32_t(count.units);
  SAFEARRAY* array = nullptr;
  BYTE* p = nullptr;
  const HRESULT hr = NewAccessedBytes(4 + 2 * size_t(units), &array, &p);
  if (FAILED(hr)) return hr;
  for (int i = 0; i < 4; ++i) p[i] = BYTE(units >> (8 * i));
  Utf16Put put{p + 4};
  emit(put);
  SafeArrayUnaccessData(array);
  out->vt = VT_ARRAY | VT_UI1;
  out->parray = array;
  return S_OK;
}

}  // namespace

[[nodiscard]] HRESULT WriteXml(const wptree& tree, const LargeTexts& large, VARIANT* out) {
  return WriteStoredForm([&](auto& sink) { PutDocument(sink, tree, large); }, out);
}

[[nodiscard]] HRESULT WriteXmlLine(const wptree& tree, const LargeTexts& large, VARIANT* out) {
  return WriteXmlLine(tree, large, ExternalTexts(), out);
}

[[nodiscard]] HRESULT WriteXmlLine(const wptree& tree, const LargeTexts& large, const ExternalTexts& external,
                                   VARIANT* out) {
  if (!out) return E_POINTER;
  VariantClear(out);
  Utf8Count count{0, &external};
  PutDocument(count, tree, large);
  if (count.bytes >= std::numeric_limits<ULONG>::max()) return E_INVALIDARG;
  SAFEARRAY* array = nullptr;
  BYTE* p = nullptr;
  const HRESULT hr = NewAccessedBytes(count.bytes + 1, &array, &p);
  if (FAILED(hr)) return hr;
  Utf8Put put{reinterpret_cast<char*>(p), &external};
  PutDocument(put, tree, large);
  *put.p = '\n';
  SafeArrayUnaccessData(array);
  out->vt = VT_ARRAY | VT_UI1;
  out->parray = array;
  return S_OK;
}

[[nodiscard]] HRESULT WriteStoredXmlPieces(const std::vector<std::string_view>& pieces, VARIANT* out) {
  const auto emit = [&](auto& sink) {
    for (std::string_view piece : pieces) sink.Utf8(piece.data(), piece.size());
  };
  if (!out) return E_POINTER;
  // Written in one pass (the pieces run to tens of megabytes): into room for the most UTF-16 the text can
  // take, two bytes a byte, then cut to what it took. Room past the count's reach is counted first.
  size_t bytes = 0;
  for (std::string_view piece : pieces) bytes += piece.size();
  if (bytes > (std::numeric_limits<ULONG>::max() - 4) / 2) return WriteStoredForm(emit, out);
  VariantClear(out);
  SAFEARRAY* array = nullptr;
  BYTE* p = nullptr;
  HRESULT hr = NewAccessedBytes(4 + 2 * bytes, &array, &p);
  if (FAILED(hr)) return hr;
  Utf16Put put{p + 4};
  emit(put);
  const uint32_t units = uint32_t((put.p - (p + 4)) / 2);
  for (int i = 0; i < 4; ++i) p[i] = BYTE(units >> (8 * i));
  SafeArrayUnaccessData(array);
  SAFEARRAYBOUND written{ULONG(4 + 2 * size_t(units)), 0};
  hr = SafeArrayRedim(array, &written);
  if (FAILED(hr)) {
    SafeArrayDestroy(array);
    return hr;
  }
  out->vt = VT_ARRAY | VT_UI1;
  out->parray = array;
  return S_OK;
}
