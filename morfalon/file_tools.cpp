#include "morfalon/file_tools.h"

#include <filesystem>
#include <system_error>

#include "platform/com/comdef.h"

namespace FileTools {

std::string FileNameFromPath(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ClearFileName(const std::string& name) {
  // What a statement's schemas take in a file name, and nothing else: the Polish letters become their base
  // letters, every other character outside a-z, A-Z, 0-9, "_", "." and "-" (a blank, a colon, a slash) "_".
  static const std::wstring polish = L"ąćęłńóśźżĄĆĘŁŃÓŚŹŻ";
  static const char base[] = "acelnoszzACELNOSZZ";
  std::wstring wide = _com_util::FromUtf8(name);
  // Trailing dots and blanks go first (so "." and ".." give an empty name).
  while (!wide.empty() && (wide.back() == L'.' || wide.back() == L' ')) wide.pop_back();
  std::string out;
  out.reserve(wide.size());
  for (wchar_t c : wide) {
    if ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_' || c == L'.' ||
        c == L'-')
      out += char(c);
    else if (const size_t at = polish.find(c); at != std::wstring::npos)
      out += base[at];
    else
      out += '_';
  }
  return out;
}

std::string FileNameLeft(const std::string& name, size_t maxChars) {
  const std::wstring wide = _com_util::FromUtf8(name);
  if (wide.size() <= maxChars) return name;
  const size_t dot = wide.rfind(L'.');
  if (dot != std::wstring::npos && dot > 0 && wide.size() - dot < maxChars) {
    const std::wstring extension = wide.substr(dot);
    return _com_util::ToUtf8(wide.substr(0, maxChars - extension.size()) + extension);
  }
  return _com_util::ToUtf8(wide.substr(0, maxChars));
}

bool IsFileEmpty(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p(path);
  if (!std::filesystem::is_regular_file(p, ec) || ec) return false;
  const auto size = std::filesystem::file_size(p, ec);
  return !ec && size == 0;
}

size_t CharCount(const std::string& text) { return _com_util::FromUtf8(text).size(); }

}  // namespace FileTools
