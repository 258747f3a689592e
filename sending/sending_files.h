// Whole files in and out of the sending object's blob columns.
#pragma once

#include <string>

#include "platform/com/comdef.h"

// The most a receipt file may hold: a receipt is a few kilobytes, and the gateway's answers are capped
// at a megabyte too.
constexpr size_t kMaxReceiptBytes = 1024 * 1024;
// The most a package archive may hold, as the connector builds and the gateway takes them.
constexpr size_t kMaxArchiveBytes = 512u * 1024 * 1024;

// The bytes of a regular file of at most maxBytes as VT_ARRAY|VT_UI1 (empty for an empty file); E_FAIL,
// with ReadWholeFile's reason in cause when given, when it cannot be read whole.
[[nodiscard]] HRESULT ReadFileToSafeArray(const std::string& path, size_t maxBytes, _variant_t& bytes,
                                          int* cause = nullptr);
// Writes the bytes to path through a file beside it that takes its place only once written whole, so
// that a failed write leaves what was there; the file keeps the rights of the one it replaces (a new
// file is the owner's to read and write, readable by others). The reason in why when given.
[[nodiscard]] HRESULT WriteBytesToFile(const std::string& path, const BYTE* data, size_t size,
                                       std::string* why = nullptr);
// WriteBytesToFile of a VT_ARRAY|VT_UI1 variant; E_FAIL for any other.
[[nodiscard]] HRESULT WriteVariantToFile(const _variant_t& bytes, const std::string& path, std::string* why = nullptr);
// A save's failure in words: the step's own text, then why the write failed (a full disk), else why the
// chosen file's folder cannot take it when that is the reason.
std::string SaveFailureText(const std::string& text, const std::string& chosen, const std::string& why = {});
