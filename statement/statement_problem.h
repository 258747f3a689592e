// Where a statement that the parser or the schemas refused goes wrong, said to the person who approves
// it: the part, the element in it and the reason, from the place and the reason the XML layer reported.
#pragma once

#include <string>
#include <string_view>

#include "statement/registry.h"

// The element at the reported place of the statement's text (line from 1; column from 1 in characters, as
// libxml2 counts them, 0 when unknown): qualified names from the root down, as the text writes them. With a
// name and a column, the element of that local name whose start or end tag ends last before the place wins
// (the schemas report an element where its start or its end tag was read); with a name alone, the last one
// opened on the line.
std::vector<std::string> ElementPathAt(std::string_view xml, long line, long column, std::string_view localName);

// "Część "Wprowadzenie", element P_1/P_1E: wartość "12" nie ma postaci wymaganej przez schemat."; the
// reported reason as it is when the place cannot be told.
std::string DescribeStatementProblem(const XmlDefSprawozdanie& definition, std::string_view xml,
                                     const std::string& reported, long line, long column);
