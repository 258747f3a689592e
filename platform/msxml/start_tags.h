// A look at an XML text's start tags before any parser reads it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace esf_msxml {

// The attributes a start tag of an outside document may carry: a statement's and a signature's elements
// carry a handful. A parser checks each new attribute against those before it, the schemas' checks too, so
// a tag of very many costs the square of their number.
inline constexpr size_t kMaxAttributesPerTag = 256;

// Whether a start tag of the text carries more than kMaxAttributesPerTag attributes, in one pass: such a
// text is refused before it is parsed, with CrowdedStartTagError of what names it ("Plik podpisany").
[[nodiscard]] bool HasCrowdedStartTag(std::string_view text);
std::string CrowdedStartTagError(const std::string& what);

}  // namespace esf_msxml
