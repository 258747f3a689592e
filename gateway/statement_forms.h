// The published forms the gateway files: a statement is of one when, less its signatures, it satisfies that
// form's schemas (the published ones, embedded into the gateway under the module's resource ids).
#pragma once

#include <string>

namespace esf::gateway {

// Whether the statement (its signatures taken away) satisfies the schemas of a published form; false with
// the reason when it satisfies none. formCode, when given, is then the form code of that form, the one its
// schemas fix. The statement is checked as it is read, without a tree, each form's validation ending at its
// first error; with signedStatement, its XML-DSig signatures are left out as they are read. unchecked, when
// given, says whether a form it satisfies none of could not be checked at all (its schemas not made).
[[nodiscard]] bool CheckPublishedForm(const std::string& statement, std::string* formCode, std::string* error,
                                      bool signedStatement = false, bool* unchecked = nullptr);

}  // namespace esf::gateway
