#include "platform/msxml/start_tags.h"

namespace esf_msxml {

// Each tag's attributes counted by their '=' outside quoted values; comments, CDATA sections, processing
// instructions and declarations skipped whole.
bool HasCrowdedStartTag(std::string_view text) {
  const auto skipPast = [&](size_t from, std::string_view end) {
    const size_t at = text.find(end, from);
    return at == std::string_view::npos ? text.size() : at + end.size();
  };
  for (size_t at = text.find('<'); at < text.size(); at = text.find('<', at)) {
    const std::string_view rest = text.substr(at);
    if (rest.starts_with("<!--")) {
      at = skipPast(at + 4, "-->");
    } else if (rest.starts_with("<![CDATA[")) {
      at = skipPast(at + 9, "]]>");
    } else if (rest.starts_with("<?")) {
      at = skipPast(at + 2, "?>");
    } else if (rest.starts_with("<!") || rest.starts_with("</")) {
      at = skipPast(at + 2, ">");
    } else {
      size_t attributes = 0;
      char quote = 0;
      for (++at; at < text.size() && (quote || text[at] != '>'); ++at) {
        const char c = text[at];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '=' && ++attributes > kMaxAttributesPerTag) {
          return true;
        }
      }
    }
  }
  return false;
}

std::string CrowdedStartTagError(const std::string& what) {
  return what + " nie jest przyjmowany: jeden z jego elementów ma więcej niż " + std::to_string(kMaxAttributesPerTag) +
         " atrybutów.";
}

}  // namespace esf_msxml
