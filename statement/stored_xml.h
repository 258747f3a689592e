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

#include "interfaces/stored_parts.h"
#include "platform/com/com.h"
#include "platform/com/stream.h"

struct _Connection;
struct _Recordset;

// A stored value that is too short for its count, or whose text is not valid UTF-16.
constexpr HRESULT ESF_E_STORED_XML_DAMAGED = STREAM_E_INVALID_TEXT;
// The element column that holds the stored part.
inline constexpr wchar_t kStoredXmlColumn[] = L"sfe_XML";

// The format of WriteStringToStream (platform/com/stream.h) over bytes in memory.
[[nodiscard]] HRESULT EncodeStoredXml(const std::wstring& text, std::vector<BYTE>& bytes);
// An empty byte run stands for no text (text cleared); otherwise as ReadStringFromStream, except that
// bytes after the text are also refused: a column holds exactly one value.
[[nodiscard]] HRESULT DecodeStoredXml(const BYTE* data, size_t size, std::wstring& text);
// The same as UTF-8, for the writers that write UTF-8.
[[nodiscard]] HRESULT DecodeStoredXml(const BYTE* data, size_t size, std::string& text);

// The first units of a stored value (at most maxUnits, never half a surrogate pair), after the same checks
// of the count against the size; enough to read a part's root element without decoding its content.
[[nodiscard]] HRESULT DecodeStoredXmlHead(const BYTE* data, size_t size, size_t maxUnits, std::wstring& text);

// The part's text from the column of the recordset's current row: NULL, an empty value and N = 0 give
// the empty text. Field errors are answered as their HRESULT.
[[nodiscard]] HRESULT ReadStoredXml(_Recordset* recordset, const wchar_t* column, std::wstring& text);
[[nodiscard]] HRESULT ReadStoredXml(_Recordset* recordset, const wchar_t* column, std::string& text);
// The same from the stored pieces of the element with that id (interfaces/stored_parts.h), read a piece at
// a time: the value is not in memory whole besides the text. No pieces give the empty text; a value that
// is not bytes is DISP_E_TYPEMISMATCH, pieces that do not make a value are damaged. After any failure the
// text is empty.
[[nodiscard]] HRESULT ReadStoredXml(_Connection* connection, LONGLONG element, std::string& text,
                                    const AdoPiecedColumn& layout = kStoredPartPieces);
// Writes text in the stored form into the column of the current row.
[[nodiscard]] HRESULT WriteStoredXml(_Recordset* recordset, const wchar_t* column, const std::wstring& text);
