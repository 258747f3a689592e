// Helpers over the wide property tree of an e-statement document or of one element's XML: finding the
// statement definition and a part's subtree, translating namespace prefixes, reading values, the schema
// resources, and Base64 file contents. All are stateless and show nothing to the user.
//
// Tree conventions: an element's attributes are the children of its child "<xmlattr>"; the top node of a
// document has one child, the root element; a path is child names joined with full stops.
#pragma once

#include <boost/property_tree/ptree.hpp>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "definitions/xmldef.h"
#include "platform/com/com.h"
#include "statement/registry.h"

using boost::property_tree::wptree;

// The name of the child that holds an element's attributes.
inline constexpr wchar_t kXmlAttributes[] = L"<xmlattr>";
// Whether a child's name is that one: most names differ in length, and are told apart without a compare.
inline bool IsAttributeNode(const std::wstring& name) {
  return name.size() == std::size(kXmlAttributes) - 1 && name.compare(kXmlAttributes) == 0;
}
// The element's attribute node, or null (what element.find(kXmlAttributes) finds).
const wptree* FindAttributes(const wptree& element);
wptree* FindAttributes(wptree& element);

// Definition prefix -> the prefix a particular document uses for the same namespace. An empty document
// prefix stands for the default namespace (unprefixed names).
typedef std::map<std::wstring, std::wstring> XmlPrefixMap;

// ---- Document look-ups -------------------------------------------------------------------------------
// The statement definition of the document: the kind its root element names (its name in its namespace),
// in the version the header's KodSprawozdania gives (wersjaSchemy), whose kodSystemowy ("SFJINZ (1)")
// must be that kind's. Null, with the reason in why when asked, for any other document.
const XmlDefSprawozdanie* FindDefinitionOfDocument(const wptree& doc, std::string* why = nullptr);

// The subtree of the element type's part below the document's root element, or null. For parts 2 and 4
// (two variants under one element) the type's second record must exist below the found element too.
const wptree* FindElementSubtree(const wptree& doc, const XmlDefTypElementu* type, const XmlPrefixMap& prefixes);
wptree* FindElementSubtree(wptree& doc, const XmlDefTypElementu* type, const XmlPrefixMap& prefixes);

// Out parameters of type VARIANT* must point at an initialised VARIANT (VariantInit, or an owning wrapper
// such as AdoVariant); it is cleared first and belongs to the caller afterwards.

// The text at the dotted path below tree converted to vt, or VT_NULL when there is no such node.
// A text that does not convert fails with the conversion's HRESULT and leaves out VT_EMPTY.
[[nodiscard]] HRESULT GetValueAtPath(const std::wstring& path, const wptree& tree, VARTYPE vt, VARIANT* out);
// Appends, for every child named name of the node at the dotted path, its text converted to vt and back to
// text. A missing path leaves the list as it was. A conversion failure is returned; values appended before
// it stay.
[[nodiscard]] HRESULT CollectValuesByName(const std::wstring& name, const wptree& tree, const std::wstring& path,
                                          VARTYPE vt, std::vector<std::wstring>& values);

// ---- Prefixes and namespaces ------------------------------------------------------------------------
// out := every definition prefix mapped to itself, then, for each namespace declaration on the document's
// root element whose namespace the definition knows, that namespace's definition prefix mapped to the
// declared prefix ("xmlns" alone declares the default namespace, prefix ""). A namespace declared under
// several prefixes maps to the one the root's own name, attributes or children use, else to the first
// declared. No two definition prefixes map to one document prefix: a definition prefix the root does not
// declare, whose name the document binds to another namespace, maps to a fresh prefix.
void BuildPrefixMap(const XmlDefPrefiksy& namespaces, XmlPrefixMap& out, const wptree& doc);

// Prefix -> namespace of the declarations in scope; "" is the default namespace.
typedef std::map<std::wstring, std::wstring> XmlNamespaceScope;
// Adds the element's namespace declarations to scope; true when it makes any.
bool AddNamespaceScope(const wptree& element, XmlNamespaceScope& scope);
// Whether the element makes namespace declarations: an element that does not shares its parent's scope.
bool DeclaresNamespaces(const wptree& element);
// The same two given the element's attribute node (FindAttributes; null for none), when it is at hand.
bool AddNamespaceScope(const wptree* attributes, XmlNamespaceScope& scope);
bool DeclaresNamespaces(const wptree* attributes);
// The prefix of a qualified name ("" for none) and its local part.
std::wstring PrefixOfName(const std::wstring& name);
std::wstring LocalOfName(const std::wstring& name);

// Rewrites the document (the top node of a parsed tree) so that every namespace has one prefix: each element
// and prefixed attribute name is resolved in its own scope and renamed, every namespace declaration is
// removed, and the root element declares each namespace its names use, and each namespace of declare, once.
// A namespace takes the first of: its prefix in wishes (namespace -> prefix), the first prefix a name uses
// for it in document order, its prefix in declare, a fresh "nsN"; never a prefix another namespace has
// taken. A prefix of declare that no declaration in scope binds stands for declare's namespace. A name whose
// prefix nothing binds fails with that prefix in unbound, the tree unchanged.
bool UnifyNamespacePrefixes(wptree& doc, const std::vector<std::pair<std::wstring, std::wstring>>& wishes,
                            const XmlDefPrefiksy& declare, std::wstring* unbound);

// Every "key:" that begins a name step (at the start, or after a character that is not part of a name)
// rewritten to "value:" ("" when the value is empty). One pass: a replaced prefix is never rewritten again.
std::wstring ReplacePrefixes(const XmlPrefixMap& prefixes, const std::wstring& text);
// Every ":key" that ends a name step rewritten to ":value" ("" when the value is empty), as in "xmlns:jin".
std::wstring ReplaceXmlnsPrefixes(const XmlPrefixMap& prefixes, const std::wstring& text);

// Appends to the element one attribute "xmlns:<document prefix>" per namespace of the definition, valued
// with the namespace URI; the document prefix comes from prefixes (the definition prefix when missing).
void AddNamespaceDeclarations(wptree& element, const XmlDefPrefiksy& namespaces, const XmlPrefixMap& prefixes);

// ---- Schema resources and files ---------------------------------------------------------------------
// The module's "XSD" resource with that id as wide text (UTF-8); empty when there is no such resource.
std::wstring LoadXsdResource(unsigned id);

// Base64 of the bytes, a CR LF after every 76 characters of full groups, the padded remainder last.
std::wstring EncodeBase64Lines(const BYTE* data, size_t size);
// Base64 of a file cell's bytes (the field's value, VT_ARRAY|VT_UI1); empty for any other value or an empty
// array.
std::wstring EncodeFileContent(const VARIANT& value);

// Base64 text back to bytes: out becomes VT_ARRAY|VT_UI1, or VT_EMPTY for an empty text. Line breaks and
// blanks are skipped; padding may be left out. Any other character outside the alphabet, data after
// padding, more padding than the last group allows, or a dangling final character fails with E_INVALIDARG
// and leaves out VT_EMPTY: such text would give bytes other than the file's.
[[nodiscard]] HRESULT DecodeFileContent(const std::wstring& text, VARIANT* out);
