// Whole files in and out of the sending object's blob columns.
#pragma once

#include <string>

#include "platform/com/comdef.h"

// The bytes of a file as VT_ARRAY|VT_UI1 (empty for an empty file); E_FAIL when it cannot be read whole.
[[nodiscard]] HRESULT ReadFileToSafeArray(const std::string& path, _variant_t& bytes);
// Writes the bytes to path through a file beside it that takes its place only once written whole, so
// that a failed write leaves what was there; the file keeps the rights of the one it replaces (a new
// file is the owner's to read and write, readable by others).
[[nodiscard]] HRESULT WriteBytesToFile(const std::string& path, const BYTE* data, size_t size);
// WriteBytesToFile of a VT_ARRAY|VT_UI1 variant; E_FAIL for any other.
[[nodiscard]] HRESULT WriteVariantToFile(const _variant_t& bytes, const std::string& path);
// A save's failure in words: the step's own text, then why the chosen file's folder cannot take it when
// that is the reason.
std::string SaveFailureText(const std::string& text, const std::string& chosen);
