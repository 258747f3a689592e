// The wide property tree of an XML text, read and written without the library's stream interface (which
// copies a statement of megabytes character by character), and the edits the import makes to a part's
// subtree. Tree conventions as in statement/xml_helpers.h.
#pragma once

#include <set>
#include <string>

#include "statement/xml_helpers.h"

// Parses text into tree; on failure the parser's reason (with the line) in why and tree unchanged.
// The in-place form consumes text.
bool ParseXmlInPlace(std::wstring& text, wptree& tree, std::string& why);
bool ParseXml(const std::wstring& text, wptree& tree, std::string& why);

// Writes the tree as an XML document declared "utf-8" into out, without layout whitespace; sizeHint
// reserves room for it.
void WriteXml(const wptree& tree, std::wstring& out, size_t sizeHint);
// Roughly the length of the tree written out, to reserve its text at once.
size_t WrittenSize(const wptree& tree);

// Appends a child element with the text and answers it.
wptree& AppendChild(wptree& parent, const std::wstring& name, const std::wstring& text = std::wstring());
// The element's attribute node, made when it has none.
wptree& Attributes(wptree& element);

// The root element's start tag of an XML text as a document of its own ("<a:X xmlns:a='...'/>"), for
// reading the root's namespace declarations without parsing the whole text. Empty when there is none.
std::wstring RootStartTag(const std::wstring& text);

// Removes the XML signatures below element (whatever prefix binds their namespace) and notes every
// prefix that the remaining element and attribute names use.
void StripSignatures(wptree& element, const XmlNamespaceScope& scope, std::set<std::wstring>& used);
// Drops the blanks between child elements (the file's layout): the stored parts hold content only.
void DropLayoutBlanks(wptree& element);
