// The look at start tags before a parser reads them: what counts as an attribute, and what is skipped.
#include "platform/msxml/start_tags.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds XML texts around runs of generated attributes and checks whether HasCrowdedStartTag
// reports a start tag holding more than kMaxAttributesPerTag of them. Attributes supplies the
// runs: two give ' a0="v" a1="v"', with distinct names and a leading blank so that a run can
// follow a tag name directly. The table then puts runs of the limit, or one more, into tags and
// into markup that is skipped.
std::string Attributes(size_t count, const char* value = "\"v\"") {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += " a" + std::to_string(i) + "=" + value;
  return text;
}

TEST(StartTags, OnlyAStartTagOfMoreThanTheLimitIsCrowded) {
  // Taken from the header, so the cases stay on the exact boundary when the constant changes.
  const size_t limit = esf_msxml::kMaxAttributesPerTag;
  const struct {
    const char* what;
    std::string text;
    bool crowded;
  } cases[] = {
      {"the limit on the root", "<r" + Attributes(limit) + "/>", false},
      {"one more on the root", "<r" + Attributes(limit + 1) + "/>", true},
      {"one more on an inner element", "<r><a/><b" + Attributes(limit + 1) + "></b></r>", true},
      {"'=' inside quoted values", "<r a=\"" + std::string(1000, '=') + "\" b='" + std::string(1000, '=') + "'/>",
       false},
      {"'>' inside a quoted value", "<r a=\">\"" + Attributes(limit + 1) + "/>", true},
      {"inside a comment", "<r><!--<a" + Attributes(limit + 1) + "/>--></r>", false},
      {"inside a CDATA section", "<r><![CDATA[<a" + Attributes(limit + 1) + "/>]]></r>", false},
      {"inside a processing instruction", "<?pi <a" + Attributes(limit + 1) + "?><r/>", false},
      {"inside a declaration", "<!DOCTYPE r [<!ENTITY e \"" + Attributes(limit + 1, "x") + "\">]><r/>", false},
      {"after a comment", "<r><!-- x --><a" + Attributes(limit + 1) + "/></r>", true},
      {"an unclosed comment", "<r><!--<a" + Attributes(limit + 1) + "/>", false},
      {"an unclosed tag", "<r" + Attributes(limit + 1), true},
      {"no tag", std::string(10000, '='), false},
      {"empty", "", false},
  };
  // An unclosed comment hides its run up to the end of the text, while a tag cut off before its
  // '>' still counts.
  for (const auto& c : cases) EXPECT_EQ(c.crowded, esf_msxml::HasCrowdedStartTag(c.text)) << c.what;
}

}  // namespace
