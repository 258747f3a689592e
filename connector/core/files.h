// Whole-file reads and writes of the connector: bounded reads, and writes that replace a file only once
// the new content is complete, through a fresh owner-only file beside it.
#pragma once

#include <string>

namespace esf::connector {

// Reads a regular file whole; false with a reason when it cannot be read or exceeds maxBytes.
bool ReadWholeFile(const std::string& path, size_t maxBytes, std::string* data, std::string* error);
// Writes data to a new file beside path (created exclusively, mode 0600), then renames it over path; the
// new file is removed on every failure, so path is either the old file or the whole new one.
bool ReplaceFile(const std::string& path, const std::string& data, std::string* error);
// The file name without its folder.
std::string BaseName(const std::string& path);

}  // namespace esf::connector
