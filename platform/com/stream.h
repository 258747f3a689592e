// Memory streams: IStream over a global memory block (CreateStreamOnHGlobal) and the small set of
// global-memory functions that go with it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/com/com.h"

union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  };
  LONGLONG QuadPart;
};
union ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  };
  ULONGLONG QuadPart;
};
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

enum STREAM_SEEK : DWORD { STREAM_SEEK_SET = 0, STREAM_SEEK_CUR = 1, STREAM_SEEK_END = 2 };
enum STGTY : DWORD { STGTY_STORAGE = 1, STGTY_STREAM = 2, STGTY_LOCKBYTES = 3, STGTY_PROPERTY = 4 };
enum STATFLAG : DWORD { STATFLAG_DEFAULT = 0, STATFLAG_NONAME = 1 };

struct STATSTG {
  LPOLESTR pwcsName;  // memory streams have no name (null)
  DWORD type;
  ULARGE_INTEGER cbSize;
  FILETIME mtime;
  FILETIME ctime;
  FILETIME atime;
  DWORD grfMode;
  DWORD grfLocksSupported;
  CLSID clsid;
  DWORD grfStateBits;
  DWORD reserved;
};

struct ISequentialStream : IUnknown {
  [[nodiscard]] virtual HRESULT Read(void* data, ULONG count, ULONG* read) = 0;
  [[nodiscard]] virtual HRESULT Write(const void* data, ULONG count, ULONG* written) = 0;
};
ESF_IID(ISequentialStream, "0C733A30-2A1C-11CE-ADE5-00AA0044773D");

struct IStream : ISequentialStream {
  [[nodiscard]] virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) = 0;
  [[nodiscard]] virtual HRESULT SetSize(ULARGE_INTEGER size) = 0;
  [[nodiscard]] virtual HRESULT CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                                       ULARGE_INTEGER* written) = 0;
  [[nodiscard]] virtual HRESULT Commit(DWORD flags) = 0;
  [[nodiscard]] virtual HRESULT Revert() = 0;
  [[nodiscard]] virtual HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type) = 0;
  [[nodiscard]] virtual HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type) = 0;
  [[nodiscard]] virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
  [[nodiscard]] virtual HRESULT Clone(IStream** out) = 0;
};
ESF_IID(IStream, "0000000C-0000-0000-C000-000000000046");
typedef IStream* LPSTREAM;

// ---- global memory -------------------------------------------------------------------------------
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// A block of size bytes (always zero-filled here); null when out of memory.
HGLOBAL GlobalAlloc(UINT flags, size_t size);
void* GlobalLock(HGLOBAL block);  // the block's bytes
BOOL GlobalUnlock(HGLOBAL block);
size_t GlobalSize(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);  // null on success

// A stream over block (null: a new block owned by the stream). deleteOnRelease frees the block with
// the last stream over it. A stream over an existing block starts with the block's size.
[[nodiscard]] HRESULT CreateStreamOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, IStream** out);
// The block under a stream made by CreateStreamOnHGlobal; E_INVALIDARG for any other stream.
[[nodiscard]] HRESULT GetHGlobalFromStream(IStream* stream, HGLOBAL* block);

// ---- counted UTF-16LE text -------------------------------------------------------------------------
// Text as a 4-byte little-endian count N of UTF-16 code units, then 2*N bytes of UTF-16LE without
// terminator. Wide text is UTF-32 here, so characters outside the Basic Multilingual Plane travel as
// surrogate pairs; a count that promises more bytes than there are, or an unpaired surrogate, is refused
// rather than read past its end.
constexpr HRESULT STREAM_E_INVALID_TEXT = HRESULT_FROM_WIN32(13);  // ERROR_INVALID_DATA

// The count and the units of text. E_INVALIDARG for text UTF-16 cannot carry (a lone surrogate, a value
// above U+10FFFF) or longer than a 32-bit count allows.
[[nodiscard]] HRESULT EncodeCountedUtf16(const std::wstring& text, std::vector<BYTE>& bytes);
// The UTF-16 length of text; false for a code point UTF-16 cannot carry or a count beyond 32 bits.
bool Utf16Length(const std::wstring& text, uint32_t* units);
// Writes the count and the units of text (measured by Utf16Length) at p, 4 + 2 * units bytes.
void PutCountedUtf16(const std::wstring& text, uint32_t units, BYTE* p);
// The little-endian count at p.
uint32_t ReadUtf16Count(const BYTE* p);
// n UTF-16LE units to text; false on an unpaired surrogate (out unchanged then).
bool DecodeUtf16(const BYTE* p, size_t n, std::wstring& out);
// The same units to UTF-8, with the same checks.
bool DecodeUtf16ToUtf8(const BYTE* p, size_t n, std::string& out);
// The same appended to out; on a refusal out is left as it was.
bool AppendUtf16ToUtf8(const BYTE* p, size_t n, std::string& out);
// Writes the count and the units of text at the stream's position; nothing is written when
// EncodeCountedUtf16 refuses the text.
[[nodiscard]] HRESULT WriteStringToStream(IStream* stream, const std::wstring& text);
// Reads the count and, for N > 0, the N units into text; for N = 0 text keeps what it held.
// STREAM_E_INVALID_TEXT when fewer than 4 + 2*N bytes remain or the units are not valid UTF-16 (text is
// then unchanged and the stream position is not defined).
[[nodiscard]] HRESULT ReadStringFromStream(IStream* stream, std::wstring& text);
