// BSTR strings and task memory.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/com/com.h"

// ---- task memory ----------------------------------------------------------------------------------
void* CoTaskMemAlloc(size_t size) { return std::malloc(size ? size : 1); }
void CoTaskMemFree(void* p) { std::free(p); }

// ---- BSTR -----------------------------------------------------------------------------------------
// Layout: a 4-byte byte count, then the characters and a terminating null character.
namespace {
constexpr size_t kPrefix = sizeof(uint32_t);

// The returned pointer is to the characters, just past the count, so the freeing and length
// functions step back kPrefix bytes to reach the block. Null data gives a zero-filled string for
// the caller to write into.
BSTR AllocBytes(const void* data, size_t bytes) {
  if (bytes > 0x7FFFFFF0u) return nullptr;
  // Two null characters rather than one keep the text terminated when the byte count is no
  // multiple of the character size: with a 4-byte OLECHAR and 5 bytes, bytes 5 to 12 are zeroed,
  // which covers the whole character at bytes 8 to 11.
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
  return reinterpret_cast<BSTR>(block + kPrefix);
}
}  // namespace

BSTR SysAllocString(const OLECHAR* text) { return text ? SysAllocStringLen(text, UINT(std::wcslen(text))) : nullptr; }
BSTR SysAllocStringLen(const OLECHAR* text, UINT length) { return AllocBytes(text, size_t(length) * sizeof(OLECHAR)); }
BSTR SysAllocStringByteLen(const char* bytes, UINT length) { return AllocBytes(bytes, length); }

void SysFreeString(BSTR bstr) {
  if (bstr) std::free(reinterpret_cast<char*>(bstr) - kPrefix);
}

UINT SysStringByteLen(BSTR bstr) {
  if (!bstr) return 0;
  uint32_t count;
  std::memcpy(&count, reinterpret_cast<char*>(bstr) - kPrefix, kPrefix);
  return count;
}
UINT SysStringLen(BSTR bstr) { return SysStringByteLen(bstr) / sizeof(OLECHAR); }

int SysReAllocStringLen(BSTR* bstr, const OLECHAR* text, UINT length) {
  if (!bstr) return FALSE;
  // The new string is made before the old one is freed, so text may point into *bstr, and a failed
  // allocation leaves *bstr as it was.
  BSTR fresh = SysAllocStringLen(text, length);
  if (!fresh) return FALSE;
  SysFreeString(*bstr);
  *bstr = fresh;
  return TRUE;
}
int SysReAllocString(BSTR* bstr, const OLECHAR* text) {
  return SysReAllocStringLen(bstr, text, text ? UINT(std::wcslen(text)) : 0);
}
