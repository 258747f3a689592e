// The framework library's file and SQL-literal helpers: a file's bytes into a memory stream and back,
// and the SQL literal of a date.
#pragma once

#include <string>

#include "platform/com/stream.h"
#include "platform/mfc/oledate.h"

// A memory stream holding the bytes of the regular file at path, of at most maxBytes, positioned at its
// start. A file that is larger, or changes size while it is read, is not taken: STG_E_READFAULT; a
// missing file or one that is no regular file STG_E_FILENOTFOUND; an unreadable one STG_E_ACCESSDENIED.
[[nodiscard]] HRESULT StreamFromFile(const std::string& path, size_t maxBytes, IStream** stream);
// Writes the whole stream (from its start) to the file at path: to a new file beside it first, which
// then takes the place of whatever was there, so a failed write leaves the old file as it was.
[[nodiscard]] HRESULT StreamToFile(IStream* stream, const std::string& path);

// The SQL literal of a date as the database stores dates: 'YYYY-MM-DD HH:MM:SS'.
std::string SqlOkDate(const COleDateTime& date);
