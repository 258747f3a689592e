#include "platform/com/stream.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "platform/atl/atlcom.h"
#include "platform/com/comdef.h"

namespace {

struct GlobalBlock {
  std::vector<BYTE> bytes;
};

GlobalBlock* AsBlock(HGLOBAL h) { return static_cast<GlobalBlock*>(h); }

// Streams larger than this are refused; nothing in the system comes near it.
constexpr ULONGLONG kMaxStreamSize = 0x7FFFFFFFull;

struct StreamData {
  GlobalBlock* block;
  ULONGLONG size;
  bool deleteOnRelease;
  ~StreamData() {
    if (deleteOnRelease) GlobalFree(block);
  }
};

class MemoryStream final : public CComHandout<IStream, CComAlso<ISequentialStream, IStream>> {
 public:
  MemoryStream(std::shared_ptr<StreamData> data, ULONGLONG position) : data_(std::move(data)), position_(position) {}

  [[nodiscard]] HRESULT Read(void* data, ULONG count, ULONG* read) override {
    if (!data && count) return STG_E_INVALIDPOINTER;
    ULONG n = 0;
    if (position_ < data_->size) n = ULONG(std::min<ULONGLONG>(count, data_->size - position_));
    if (n) std::memcpy(data, data_->block->bytes.data() + position_, n);
    position_ += n;
    if (read) *read = n;
    return S_OK;
  }

  [[nodiscard]] HRESULT Write(const void* data, ULONG count, ULONG* written) override {
    if (written) *written = 0;
    if (!data && count) return STG_E_INVALIDPOINTER;
    if (!count) return S_OK;
    ULONGLONG end = position_ + count;
    if (end > kMaxStreamSize) return STG_E_MEDIUMFULL;
    if (end > data_->size) {
      HRESULT hr = Resize(end);
      if (FAILED(hr)) return hr;
    }
    std::memcpy(data_->block->bytes.data() + position_, data, count);
    position_ = end;
    if (written) *written = count;
    return S_OK;
  }

  [[nodiscard]] HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
    LONGLONG base;
    switch (origin) {
      case STREAM_SEEK_SET:
        base = 0;
        break;
      case STREAM_SEEK_CUR:
        base = LONGLONG(position_);
        break;
      case STREAM_SEEK_END:
        base = LONGLONG(data_->size);
        break;
      default:
        return STG_E_INVALIDFUNCTION;
    }
    if ((move.QuadPart < 0 && base + move.QuadPart < 0) ||
        (move.QuadPart > 0 && ULONGLONG(base) + ULONGLONG(move.QuadPart) > kMaxStreamSize))
      return STG_E_INVALIDFUNCTION;
    position_ = ULONGLONG(base + move.QuadPart);
    if (newPosition) newPosition->QuadPart = position_;
    return S_OK;
  }

  [[nodiscard]] HRESULT SetSize(ULARGE_INTEGER size) override {
    if (size.QuadPart > kMaxStreamSize) return STG_E_MEDIUMFULL;
    return Resize(size.QuadPart);
  }

  [[nodiscard]] HRESULT CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                               ULARGE_INTEGER* written) override {
    if (!target) return STG_E_INVALIDPOINTER;
    ULONGLONG n = 0;
    if (position_ < data_->size) n = std::min<ULONGLONG>(count.QuadPart, data_->size - position_);
    // Copy through a buffer: the target may be a clone over the same block.
    std::vector<BYTE> buffer(data_->block->bytes.begin() + position_, data_->block->bytes.begin() + position_ + n);
    position_ += n;
    ULONG done = 0;
    HRESULT hr = target->Write(buffer.data(), ULONG(n), &done);
    if (read) read->QuadPart = n;
    if (written) written->QuadPart = done;
    return hr;
  }

  [[nodiscard]] HRESULT Commit(DWORD) override { return S_OK; }
  [[nodiscard]] HRESULT Revert() override { return S_OK; }
  [[nodiscard]] HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  [[nodiscard]] HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }

  [[nodiscard]] HRESULT Stat(STATSTG* stat, DWORD) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    std::memset(stat, 0, sizeof *stat);
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = data_->size;
    stat->grfMode = 2;  // read-write
    return S_OK;
  }

  [[nodiscard]] HRESULT Clone(IStream** out) override {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = new (std::nothrow) MemoryStream(data_, position_);
    return *out ? S_OK : E_OUTOFMEMORY;
  }

  HGLOBAL Block() const { return data_->block; }

 private:
  [[nodiscard]] HRESULT Resize(ULONGLONG size) {
    try {
      if (size > data_->block->bytes.size()) data_->block->bytes.resize(size_t(size), 0);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    // Bytes past a shrink read back as zero when the stream grows again.
    if (size < data_->size) std::fill(data_->block->bytes.begin() + size, data_->block->bytes.begin() + data_->size, 0);
    data_->size = size;
    return S_OK;
  }

  std::shared_ptr<StreamData> data_;
  ULONGLONG position_;
};

}  // namespace

HGLOBAL GlobalAlloc(UINT, size_t size) {
  auto* block = new (std::nothrow) GlobalBlock;
  if (!block) return nullptr;
  try {
    block->bytes.resize(size, 0);
  } catch (const std::bad_alloc&) {
    delete block;
    return nullptr;
  }
  return block;
}

void* GlobalLock(HGLOBAL h) {
  if (!h) return nullptr;
  auto& bytes = AsBlock(h)->bytes;
  return bytes.empty() ? static_cast<void*>(&bytes) : bytes.data();
}

BOOL GlobalUnlock(HGLOBAL) { return FALSE; }  // FALSE: no lock left, as for an unlocked block

size_t GlobalSize(HGLOBAL h) { return h ? AsBlock(h)->bytes.size() : 0; }

HGLOBAL GlobalFree(HGLOBAL h) {
  delete AsBlock(h);
  return nullptr;
}

HRESULT CreateStreamOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, IStream** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  bool own = deleteOnRelease != FALSE;
  if (!block) {
    block = GlobalAlloc(GMEM_MOVEABLE, 0);
    if (!block) return E_OUTOFMEMORY;
  }
  auto data = std::shared_ptr<StreamData>(new (std::nothrow) StreamData{AsBlock(block), GlobalSize(block), own});
  if (!data) return E_OUTOFMEMORY;
  *out = new (std::nothrow) MemoryStream(std::move(data), 0);
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT GetHGlobalFromStream(IStream* stream, HGLOBAL* block) {
  if (!block) return E_INVALIDARG;
  *block = nullptr;
  auto* ms = dynamic_cast<MemoryStream*>(stream);
  if (!ms) return E_INVALIDARG;
  *block = ms->Block();
  return S_OK;
}

// ---- counted UTF-16LE text --------------------------------------------------------------------
// Texts run to megabytes: the loops take blocks without branches where a block is plain (no character
// beyond U+FFFF, no surrogate), so that the compiler can use vectors, and fall back to one character at a
// time only in a block that is not.
namespace {
constexpr size_t kBlock = 64;
bool IsSurrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
}  // namespace

// The UTF-16 length of text; false for a code point UTF-16 cannot carry or a count beyond 32 bits.
bool Utf16Length(const std::wstring& text, uint32_t* units) {
  size_t n = text.size();
  bool bad = false;
  for (wchar_t wc : text) {
    const uint32_t c = static_cast<uint32_t>(wc);
    bad |= IsSurrogate(c) | (c > 0x10FFFF);
    n += c >= 0x10000;
  }
  if (bad || n > std::numeric_limits<uint32_t>::max()) return false;
  *units = static_cast<uint32_t>(n);
  return true;
}

// Writes the count and the UTF-16LE units of text (checked by Utf16Length) at p.
void PutCountedUtf16(const std::wstring& text, uint32_t units, BYTE* p) {
  *p++ = BYTE(units);
  *p++ = BYTE(units >> 8);
  *p++ = BYTE(units >> 16);
  *p++ = BYTE(units >> 24);
  auto put = [&p](uint32_t u) {
    *p++ = BYTE(u & 0xFF);
    *p++ = BYTE(u >> 8);
  };
  const wchar_t* s = text.data();
  for (size_t i = 0, size = text.size(); i < size;) {
    const size_t end = std::min(size, i + kBlock);
    uint32_t all = 0;
    for (size_t k = i; k < end; ++k) all |= static_cast<uint32_t>(s[k]);
    if (all < 0x10000) {
      for (size_t k = 0; k < end - i; ++k) {
        const uint32_t c = static_cast<uint32_t>(s[i + k]);
        p[2 * k] = BYTE(c);
        p[2 * k + 1] = BYTE(c >> 8);
      }
      p += 2 * (end - i);
      i = end;
      continue;
    }
    for (; i < end; ++i) {
      uint32_t c = static_cast<uint32_t>(s[i]);
      if (c >= 0x10000) {
        c -= 0x10000;
        put(0xD800 + (c >> 10));
        put(0xDC00 + (c & 0x3FF));
      } else {
        put(c);
      }
    }
  }
}

// n UTF-16LE units to UTF-32; false on an unpaired surrogate.
bool DecodeUtf16(const BYTE* p, size_t n, std::wstring& out) {
  std::wstring text;
  // One more for the terminator an in-place parser appends.
  text.reserve(n + 1);
  text.resize(n);
  wchar_t* t = text.data();
  size_t w = 0;
  for (size_t i = 0; i < n;) {
    const size_t end = std::min(n, i + kBlock);
    bool plain = true;
    for (size_t k = i; k < end; ++k) plain &= !IsSurrogate(uint32_t(p[2 * k]) | (uint32_t(p[2 * k + 1]) << 8));
    if (plain) {
      for (size_t k = i; k < end; ++k)
        t[w + k - i] = static_cast<wchar_t>(uint32_t(p[2 * k]) | (uint32_t(p[2 * k + 1]) << 8));
      w += end - i;
      i = end;
      continue;
    }
    // One unit at a time; a pair may reach into the next block.
    for (; i < end; ++i) {
      const uint32_t u = uint32_t(p[2 * i]) | (uint32_t(p[2 * i + 1]) << 8);
      if (u >= 0xD800 && u <= 0xDBFF) {
        if (i + 1 >= n) return false;
        const uint32_t low = uint32_t(p[2 * i + 2]) | (uint32_t(p[2 * i + 3]) << 8);
        if (low < 0xDC00 || low > 0xDFFF) return false;
        t[w++] = static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        ++i;
      } else if (u >= 0xDC00 && u <= 0xDFFF) {
        return false;
      } else {
        t[w++] = static_cast<wchar_t>(u);
      }
    }
  }
  text.resize(w);
  out.swap(text);
  return true;
}

bool AppendUtf16ToUtf8(const BYTE* p, size_t n, std::string& out) {
  // One pass: converted into a stage on the stack, a stretch at a time, and appended from there. A byte a
  // unit is taken at once (most of a part is one byte a character), one more for the terminator an
  // in-place parser appends; text beyond that grows as appending does.
  const size_t start = out.size();
  if (out.capacity() < start + n + 1) out.reserve(std::max(start + n + 1, start ? 2 * out.capacity() : 0));
  constexpr size_t kStretch = 16 * kBlock;
  // Three bytes a unit at most: a pair takes four for its two, and may reach a unit past the stretch.
  char stage[3 * kStretch + 4];
  for (size_t i = 0; i < n;) {
    const size_t stop = std::min(n, i + kStretch);
    size_t w = 0;
    while (i < stop) {
      const size_t end = std::min(stop, i + kBlock);
      uint32_t all = 0;
      for (size_t k = i; k < end; ++k) all |= uint32_t(p[2 * k]) | (uint32_t(p[2 * k + 1]) << 8);
      if (all < 0x80) {
        for (size_t k = i; k < end; ++k) stage[w + k - i] = char(p[2 * k]);
        w += end - i;
        i = end;
        continue;
      }
      // One unit at a time; a pair may reach into the next block.
      for (; i < end; ++i) {
        uint32_t c = uint32_t(p[2 * i]) | (uint32_t(p[2 * i + 1]) << 8);
        const bool high = c >= 0xD800 && c <= 0xDBFF;
        const uint32_t low = high && i + 1 < n ? uint32_t(p[2 * i + 2]) | (uint32_t(p[2 * i + 3]) << 8) : 0;
        if ((high && (low < 0xDC00 || low > 0xDFFF)) || (c >= 0xDC00 && c <= 0xDFFF)) {
          out.resize(start);
          return false;
        }
        if (high) {
          c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
          ++i;
        }
        w += _com_util::PutUtf8(stage + w, static_cast<wchar_t>(c));
      }
    }
    out.append(stage, w);
  }
  return true;
}

bool DecodeUtf16ToUtf8(const BYTE* p, size_t n, std::string& out) {
  std::string text;
  if (!AppendUtf16ToUtf8(p, n, text)) return false;
  out.swap(text);
  return true;
}

uint32_t ReadUtf16Count(const BYTE* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

[[nodiscard]] HRESULT EncodeCountedUtf16(const std::wstring& text, std::vector<BYTE>& bytes) {
  uint32_t n = 0;
  if (!Utf16Length(text, &n)) return E_INVALIDARG;
  std::vector<BYTE> out(4 + 2 * size_t(n));
  PutCountedUtf16(text, n, out.data());
  bytes.swap(out);
  return S_OK;
}

HRESULT WriteStringToStream(IStream* stream, const std::wstring& text) {
  if (!stream) return E_POINTER;
  std::vector<BYTE> bytes;
  HRESULT hr = EncodeCountedUtf16(text, bytes);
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
  if (remaining < 4) return STREAM_E_INVALID_TEXT;

  BYTE head[4];
  ULONG read = 0;
  hr = stream->Read(head, 4, &read);
  if (FAILED(hr)) return hr;
  if (read != 4) return STREAM_E_INVALID_TEXT;
  const uint64_t n = ReadUtf16Count(head);
  if (2 * n > remaining - 4) return STREAM_E_INVALID_TEXT;
  if (n == 0) return S_OK;

  std::vector<BYTE> units(size_t(2 * n));
  if (units.size() > std::numeric_limits<ULONG>::max()) return STREAM_E_INVALID_TEXT;
  hr = stream->Read(units.data(), ULONG(units.size()), &read);
  if (FAILED(hr)) return hr;
  if (read != units.size()) return STREAM_E_INVALID_TEXT;
  return DecodeUtf16(units.data(), size_t(n), text) ? S_OK : STREAM_E_INVALID_TEXT;
}
