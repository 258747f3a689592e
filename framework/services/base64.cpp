/*
 * Decodes Base64 text by collecting six bits per alphabet character and writing three bytes for
 * every four characters. Base64Decode wraps the buffer routine for callers that want a vector: it
 * allocates for the worst case, then cuts to the decoded size.
 */
#include "framework/services/base64.h"

#include <cstring>
#include <new>

namespace {

int AlphabetValue(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

bool Base64DecodeBuffer(const char* data, size_t length, BYTE* buffer, size_t* size) {
  if (!data || !size) return false;
  const size_t room = *size;
  size_t total = 0;
  bool complete = buffer != nullptr;
  const auto put = [&](BYTE b) {
    if (buffer && total < room)
      buffer[total] = b;
    else
      complete = false;
    // Counts bytes that did not fit as well, so the caller learns the size needed. A measuring
    // call therefore answers false with a valid *size.
    ++total;
  };
  unsigned acc = 0;
  int count = 0;
  for (size_t i = 0; i < length && data[i] != 0; ++i) {
    const int v = AlphabetValue(data[i]);
    if (v < 0) continue;
    acc = (acc << 6) | unsigned(v);
    if (++count == 4) {
      put(BYTE(acc >> 16));
      put(BYTE(acc >> 8));
      put(BYTE(acc));
      acc = 0;
      count = 0;
    }
  }
  // Two characters hold 12 bits, of which the low 4 are padding: "TQ" is 19 and 16, acc is 1232,
  // and 1232 >> 4 is 77, 'M'. Three hold 18 bits with 2 of padding.
  if (count == 2) {
    put(BYTE(acc >> 4));
  } else if (count == 3) {
    put(BYTE(acc >> 10));
    put(BYTE(acc >> 2));
  }
  *size = total;
  return complete;
}

[[nodiscard]] HRESULT Base64Decode(const char* text, std::vector<BYTE>* bytes) {
  if (!text || !*text || !bytes) return E_FAIL;
  const size_t length = std::strlen(text);
  try {
    bytes->assign(length, 0);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // Four characters never give more than three bytes: a buffer of the text's length always suffices.
  size_t size = bytes->size();
  if (!Base64DecodeBuffer(text, length, bytes->data(), &size)) return E_FAIL;
  bytes->resize(size);
  return S_OK;
}
