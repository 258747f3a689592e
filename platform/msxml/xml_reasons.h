// What libxml2 reports of a document it refused, said in Polish for a person: its own English stays in logs.
#pragma once

#include <string>

struct _xmlError;  // libxml2's xmlError; its users include libxml2 themselves

namespace esf_msxml {

// A parse error names what is wrong and, where libxml2 knows it, the element ("nieznana encja &x;");
// a schema error starts with the element it is about: "element NAME: why" (an attribute: "element NAME,
// atrybut A: why"). No line: each caller says where in its own terms. UTF-8.
std::string PolishXmlReason(const _xmlError& error);

// What a schema error says of a root element the schemas do not declare.
inline constexpr char kForeignRootReason[] = "schematy formularza nie przewidują takiego elementu głównego";

// The element a schema error's reason names ("" when it names none).
std::string ReasonElement(const std::string& reason);
// The reason without the element it names.
std::string ReasonWithoutElement(const std::string& reason);

}  // namespace esf_msxml
