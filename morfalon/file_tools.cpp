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
  std::string out;
  out.reserve(name.size());
  // UTF-8 keeps every byte below 0x80 for its ASCII character, so bytes can be tested one by one.
  for (char c : name)
    out += (static_cast<unsigned char>(c) < 32 || c == 127 || std::string("\\/:*?\"<>|").find(c) != std::string::npos)
               ? '_'
               : c;
  while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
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
