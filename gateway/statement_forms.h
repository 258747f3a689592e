// The published forms the gateway files: a statement is of one when, less its signatures, it satisfies that
// form's schemas (the published ones, embedded into the gateway under the module's resource ids).
#pragma once

#include <string>

namespace esf::gateway {

// Whether the statement (its signatures taken away) satisfies the schemas of a published form; false with
// the reason when it satisfies none. formCode is then read from the statement that was validated.
bool CheckPublishedForm(const std::string& statement, std::string* formCode, std::string* error);

}  // namespace esf::gateway
