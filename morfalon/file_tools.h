// FileTools: the framework library's file-name helpers. Paths and names are UTF-8; lengths count
// characters (code points).
#pragma once

#include <string>

namespace FileTools {

// The last part of a path (after the last '/' or '\'); the path itself when it has none.
std::string FileNameFromPath(const std::string& path);
// The text made a file name that a statement's schemas take: trailing dots and blanks go (so "." and ".."
// give an empty name), the Polish letters become their base letters (ą a, Ł L), and every other character
// but a-z, A-Z, 0-9, "_", "." and "-" becomes "_".
std::string ClearFileName(const std::string& name);
// The name cut to at most maxChars characters; the extension (from the last '.') is kept when the
// rest of the name leaves room for a character before it.
std::string FileNameLeft(const std::string& name, size_t maxChars);
// True for an existing regular file of no bytes; false otherwise (also when it cannot be found).
bool IsFileEmpty(const std::string& path);
// The number of characters of a UTF-8 text.
size_t CharCount(const std::string& text);

}  // namespace FileTools
