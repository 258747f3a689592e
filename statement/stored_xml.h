// The stored form of a part's XML (column sfe_XML of an element row): a 4-byte little-endian count N of
// UTF-16 code units, then the text as 2*N bytes of UTF-16LE without terminator. N = 0 is no text.
//
// Wide text is UTF-32 on this platform, so every read and write converts; characters outside the Basic
// Multilingual Plane travel as surrogate pairs. A value whose count promises more bytes than are stored,
// or whose text holds an unpaired surrogate, is damaged and is refused rather than read past its end.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/com/stream.h"

struct _Recordset;

// A stored value that is too short for its count, or whose text is not valid UTF-16.
constexpr HRESULT ESF_E_STORED_XML_DAMAGED = HRESULT_FROM_WIN32(13);  // ERROR_INVALID_DATA
// The element column that holds the stored part.
inline constexpr wchar_t kStoredXmlColumn[] = L"sfe_XML";

// Writes N and the code units of text at the stream's position. E_INVALIDARG for text that UTF-16
// cannot carry (a lone surrogate, a value above U+10FFFF) or longer than a 32-bit count allows;
// nothing is written then.
HRESULT WriteStringToStream(IStream* stream, const std::wstring& text);
// Reads N and, for N > 0, the N code units into text; for N = 0 text keeps what it held.
// ESF_E_STORED_XML_DAMAGED when fewer than 4 + 2*N bytes remain or the units are not valid UTF-16
// (text is then unchanged and the stream position is not defined).
HRESULT ReadStringFromStream(IStream* stream, std::wstring& text);

// The same format over bytes in memory.
HRESULT EncodeStoredXml(const std::wstring& text, std::vector<BYTE>& bytes);
// An empty byte run stands for no text (text cleared); otherwise as ReadStringFromStream, except that
// bytes after the text are also refused: a column holds exactly one value.
HRESULT DecodeStoredXml(const BYTE* data, size_t size, std::wstring& text);

// The first units of a stored value (at most maxUnits, never half a surrogate pair), after the same checks
// of the count against the size; enough to read a part's root element without decoding its content.
HRESULT DecodeStoredXmlHead(const BYTE* data, size_t size, size_t maxUnits, std::wstring& text);

// The part's text from the column of the recordset's current row: NULL, an empty value and N = 0 give
// the empty text. Field errors are answered as their HRESULT.
HRESULT ReadStoredXml(_Recordset* recordset, const wchar_t* column, std::wstring& text);
// Writes text in the stored form into the column of the current row.
HRESULT WriteStoredXml(_Recordset* recordset, const wchar_t* column, const std::wstring& text);
