#include "platform/msxml/start_tags.h"

#include <cstring>

namespace esf_msxml {

// Each tag's attributes counted by their '=' outside quoted values; comments, CDATA sections, processing
// instructions and declarations skipped whole. Plain pointers and memchr: every import and every signed file
// passes here, and a statement of a million elements is a million tags.
bool HasCrowdedStartTag(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  const auto startsWith = [&](const char* at, std::string_view what) {
    return size_t(end - at) >= what.size() && std::memcmp(at, what.data(), what.size()) == 0;
  };
  const auto skipPast = [&](const char* from, std::string_view what) {
    const std::string_view rest(from, size_t(end - from));
    const size_t at = rest.find(what);
    return at == std::string_view::npos ? end : from + at + what.size();
  };
  while ((p = static_cast<const char*>(std::memchr(p, '<', size_t(end - p)))) != nullptr) {
    // Most tags are start tags: the rest are told by their second character alone.
    const char second = p + 1 < end ? p[1] : '\0';
    if (second == '!' && startsWith(p, "<!--")) {
      p = skipPast(p + 4, "-->");
    } else if (second == '!' && startsWith(p, "<![CDATA[")) {
      p = skipPast(p + 9, "]]>");
    } else if (second == '?') {
      p = skipPast(p + 2, "?>");
    } else if (second == '!' || second == '/') {
      p = skipPast(p + 2, ">");
    } else {
      size_t attributes = 0;
      char quote = 0;
      for (++p; p < end && (quote || *p != '>'); ++p) {
        const char c = *p;
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '=' && ++attributes > kMaxAttributesPerTag) {
          return true;
        }
      }
    }
    if (p >= end) break;
  }
  return false;
}

std::string CrowdedStartTagError(const std::string& what) {
  return what + " nie jest przyjmowany: jeden z jego elementów ma więcej niż " + std::to_string(kMaxAttributesPerTag) +
         " atrybutów.";
}

}  // namespace esf_msxml
