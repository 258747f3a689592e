// The framework's Base64 decoder (RFC 4648 alphabet): what the service and the element XML functions
// decode with. Characters outside the alphabet (the fill character, line breaks, blanks) are skipped.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/com/com.h"

// Decodes data up to length bytes or the first zero byte. Groups of four, three or two alphabet
// characters give three, two or one byte; a single character left over gives none. Bytes are written
// while they fit *size; a null buffer only measures. On return *size is the number of decoded bytes;
// the answer is true when all of them were written. Null data or size: false.
bool Base64DecodeBuffer(const char* data, size_t length, BYTE* buffer, size_t* size);
// The decoded bytes of text: E_FAIL for an empty text or a failed decoding, E_OUTOFMEMORY.
[[nodiscard]] HRESULT Base64Decode(const char* text, std::vector<BYTE>* bytes);
