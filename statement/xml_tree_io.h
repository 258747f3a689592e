// The wide property tree of an XML text, read and written without the library's stream interface (which
// copies a statement of megabytes character by character), and the edits the import makes to a part's
// subtree. Tree conventions as in statement/xml_helpers.h.
//
// A tree read from UTF-8 keeps an element's long text (an attachment's Base64, megabytes) where the parser
// left it: the element's data is then kLargeTextMark and the text's number in a LargeTexts list, and the
// writers copy the text from there once, into the form they write. The buffer parsed must outlive the tree's
// writing.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "statement/xml_helpers.h"

// An element whose children have this name is written as their markup, tags and all: each child's data
// refers to UTF-8 markup in the LargeTexts.
inline constexpr wchar_t kXmlRaw[] = L"<xmlraw>";

// No XML text holds this character, so a node's data that starts with it is a reference.
inline constexpr wchar_t kLargeTextMark = L'\x1';
typedef std::vector<std::string_view> LargeTexts;
// The long text a node's data refers to, or null.
const std::string_view* LargeText(const std::wstring& data, const LargeTexts& large);

// A text of markup held apart from the tree (a stored part's content, megabytes) that is written once: each run
// of it is given back to the system as soon as it is written, so that the text and the document written are not
// both whole in memory; the text reads as zeros after. A raw child whose data starts with the mark refers to
// one by its number in an ExternalTexts list.
inline constexpr wchar_t kExternalTextMark = L'\x2';
typedef std::vector<std::string_view> ExternalTexts;

// Parses text into tree; on failure the parser's reason (with the line) in why and tree unchanged.
// The in-place form consumes text.
[[nodiscard]] bool ParseXmlInPlace(std::wstring& text, wptree& tree, std::string& why);
[[nodiscard]] bool ParseXml(const std::wstring& text, wptree& tree, std::string& why);
// What the parsers above let by though no XML holds it, and approval and export refuse: a reference to an entity
// a part cannot define, to a character XML has no place for (NUL, a control, a surrogate, past Unicode), an
// ampersand that begins no reference, a control character written as itself. Comments, CDATA sections and
// processing instructions are text of their own. What was found and its line, in Polish words, or empty.
std::string NotInXml(std::string_view xml);
std::string NotInXml(std::wstring_view xml);
// What a person does about a stored part that holds such text: no window of the module edits it.
inline constexpr char kNotInXmlAdvice[] = "Usuń ten element i wylicz go ponownie.";
// What an XML reader does to the text before and while it parses, for a parser that leaves it out: line
// breaks made line feeds, tabs and line breaks written in attribute values made spaces. The parsers above
// do it themselves.
void NormalizeXmlForParse(std::wstring& text);
// Parses UTF-8 text (checked to be UTF-8 by the caller) in place; long element texts, and any that starts
// with the mark, are added to large and stay in text.
[[nodiscard]] bool ParseXmlInPlace(std::string& text, wptree& tree, LargeTexts& large, std::string& why);
// The same with every text of longFrom bytes or more left in text (from 1: every text but layout blanks), for
// a reader that decodes only the texts it uses.
[[nodiscard]] bool ParseXmlInPlace(std::string& text, wptree& tree, LargeTexts& large, std::string& why,
                                   size_t longFrom);

// A UTF-8 text (checked to be UTF-8 by the caller) parsed in place and read into trees in two steps: the
// head that tells what the document is, then the whole, as ParseXmlInPlace reads it. The text must outlive
// the reads and the trees' writing.
class ParsedXml {
 public:
  ParsedXml();
  ~ParsedXml();
  ParsedXml(const ParsedXml&) = delete;
  ParsedXml& operator=(const ParsedXml&) = delete;
  // On failure the parser's reason (with the line) in why.
  [[nodiscard]] bool Parse(std::string& text, std::string& why);
  // The root element with its attributes and, whole, its children whose local name is header.
  void ReadHead(const std::wstring& header, wptree& tree) const;
  void Read(wptree& tree, LargeTexts& large) const;
  // Lets the parsed nodes go; the trees read keep what they need (long texts stay in the text).
  void Clear();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Writes the tree as an XML document declared "utf-8", without layout whitespace: as UTF-8 into out
// (measured first, then written), or in the stored form of a part (stored_xml.h) as a byte array.
void WriteXml(const wptree& tree, const LargeTexts& large, std::string& out);
// The UTF-8 form with the external texts the tree refers to written in their places.
void WriteXml(const wptree& tree, const LargeTexts& large, const ExternalTexts& external, std::string& out);
// E_INVALIDARG when the text is longer than the stored form's count allows.
[[nodiscard]] HRESULT WriteXml(const wptree& tree, const LargeTexts& large, VARIANT* out);
// The UTF-8 text in a byte array, its last line ended as a file's is: measured first, then written straight
// into the array (a document runs to tens of megabytes). E_INVALIDARG when an array cannot hold it.
[[nodiscard]] HRESULT WriteXmlLine(const wptree& tree, const LargeTexts& large, VARIANT* out);
// The same with external texts, as WriteXml writes them.
[[nodiscard]] HRESULT WriteXmlLine(const wptree& tree, const LargeTexts& large, const ExternalTexts& external,
                                   VARIANT* out);

// A stored part's UTF-8 text as it can go into a document unparsed: its root element's start tag without the
// namespace declarations, which are answered apart, and the rest of the element through its end tag; the
// views point into the text. False when a parse and a rewrite would change or refuse anything: a
// declaration below the root, a comment, CDATA or processing instruction inside it, a reference XML does not
// predefine or one to a carriage return, a reference in an attribute value, text beside elements (blanks
// included), tags that do not match, content after the root element.
struct RawElement {
  std::string_view name;
  std::string startTag;   // "<name", its other attributes as written, ">" (or "/>")
  std::string_view rest;  // the content and the end tag
  std::vector<std::pair<std::string_view, std::string_view>> declarations;  // attribute name, value
  std::vector<std::string_view> attributes;  // the names of the start tag's other attributes
  std::set<std::string_view> prefixes;       // of the names ("" for an element without one)
};
bool ScanRawElement(std::string_view text, RawElement& out);

// A UTF-8 document as it stands: its root's start tag and each child of the root, scanned for what a stored
// part taken over without a tree needs. Offsets are into the text.
struct RawChild {
  std::string_view name;
  size_t start = 0, end = 0;                    // the child's markup
  bool empty = false;                           // its start tag closes it
  std::vector<std::string_view> attributes;     // of its start tag, each with the blank before it
  std::set<std::string_view> prefixes;          // of the names in it ("" for an element without one)
  std::vector<std::pair<size_t, size_t>> runs;  // its content without the blanks between elements
  // Nothing in it that a parse and a rewrite would change besides those blanks: no declaration, comment,
  // CDATA or processing instruction, no reference XML does not predefine, none to a carriage return and
  // none in an attribute value, no type named by a prefix in a value (xsi:type), no text beside elements.
  bool clean = true;
};
struct RawDocument {
  std::string_view rootName;
  size_t rootTagEnd = 0;  // past the root's start tag
  size_t rootEnd = 0;     // where the root's end tag starts
  std::vector<std::pair<std::string_view, std::string_view>> rootAttributes;
  bool rootReferences = false;  // a root attribute's value holds a reference
  std::vector<RawChild> children;
  size_t passedOver = 0;  // children read but not kept
};
// False when the text is not a document this scan reads (it is then parsed as usual). A child whose name
// keep (when given) refuses is read all the same, but not kept: a record of each child of a flood of them
// would take many times the file.
bool ScanRawDocument(std::string_view text, RawDocument& out,
                     const std::function<bool(std::string_view name)>& keep = nullptr);

// Where an element stands in a text: its start tag from start to tagEnd, its content to contentEnd, its end
// tag to end (all three tagEnd when its start tag closes it).
struct RawSpan {
  std::string_view name;
  size_t start = 0, tagEnd = 0, contentEnd = 0, end = 0;
};
// The span of the element whose start tag begins at start, in a text a scan has read (ScanRawDocument);
// child sees the span of each of its child elements, in order. False when the element cannot be read so.
[[nodiscard]] bool WalkRawElement(std::string_view text, size_t start, RawSpan& element,
                                  const std::function<void(const RawSpan&)>& child);

// The stored form (stored_xml.h) of the UTF-8 text the pieces make one after another.
[[nodiscard]] HRESULT WriteStoredXmlPieces(const std::vector<std::string_view>& pieces, VARIANT* out);

// Appends a child element with the text and answers it.
wptree& AppendChild(wptree& parent, const std::wstring& name, const std::wstring& text = std::wstring());
// The element's attribute node, made when it has none.
wptree& Attributes(wptree& element);

// The root element's start tag of an XML text as a document of its own ("<a:X xmlns:a='...'/>"), for
// reading the root's namespace declarations without parsing the whole text. Empty when there is none.
std::wstring RootStartTag(const std::wstring& text);

// Removes the XML signatures below element (whatever prefix binds their namespace), notes every prefix
// that the remaining element and attribute names use, and drops the blanks between child elements (the
// file's layout) of element and below: the stored parts hold content only.
void StripSignatures(wptree& element, const XmlNamespaceScope& scope, std::set<std::wstring>& used);
