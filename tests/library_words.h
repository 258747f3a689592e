// Whether a reason meant for a person still carries a library's English: the words libxml2, xmlsec,
// OpenSSL and SQLite put in their own messages, which a Polish sentence never holds.
#pragma once

#include <string>
#include <string_view>

namespace esf_test {

// The first such word in text ("" when none).
inline std::string LibraryEnglish(std::string_view text) {
  static constexpr std::string_view kWords[] = {
      "expected", "not defined", "Element '", "element '", "error",  "Error",     "failed",     "Failed",
      "invalid",  "Invalid",     "Missing",   "allowed",   "facet",  "Premature", "Entity",     "Namespace",
      "Opening",  "mismatch",    "Couldn't",  "Document",  "xmlSec", "libxml",    "is not ",    "the ",
      "The ",     " of ",        "value '",   "Start tag", "Char ",  "Input",     "Unsupported"};
  for (std::string_view word : kWords)
    if (text.find(word) != std::string_view::npos) return std::string(word);
  return std::string();
}

}  // namespace esf_test
