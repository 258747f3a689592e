// Text put into the connector's own small XML documents (manifests, gateway answers, receipts).
#pragma once

#include <string>

namespace esf::connector {

// The text escaped for element content and double-quoted attribute values.
inline std::string EscapeXml(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace esf::connector
