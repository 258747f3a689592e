// XML DOM documents, XPath selection and XSD validation in the shape of the Windows XML services
// (DOMDocument60, XMLSchemaCache60), built on libxml2.
//
// What this layer guarantees whatever the caller sets:
// - Nothing is ever fetched: no network, no external DTD, no external entity. A document type
//   declaration is refused (property "ProhibitDTD", on by default). With it switched off, an internal
//   subset is kept, but a DOCTYPE that names an outside document is still refused, entity loops and
//   "billion laughs" fail on libxml2's own limits, and references to internal entities are replaced
//   once at load within a budget of 10 MB of replacement text (reading text or XPath never expands
//   anything later); a reference to an external entity fails the load.
// - Inputs are capped ("MaxXMLSize", in KB; default kDefaultMaxXmlKB) and read in chunks, so that a
//   huge file costs no more memory than its tree; libxml2's own limits (depth 256, 10 MB per text
//   node) stay in force because XML_PARSE_HUGE is never used.
// - Schemas reach each other only through an XsdLocator (see xsd_catalog.h for the module's
//   published schemas): an xsd:import or xsd:include address that the locator does not know is refused.
// The objects derive from IDispatch as on Windows, but carry no type information: late-bound calls
// answer DISP_E_UNKNOWNNAME. They are single-threaded like every object of the module.
#pragma once

#include <functional>
#include <string>

#include "platform/com/com.h"
#include "platform/com/dispatch.h"

// The deepest nesting of elements any reader of a document takes (libxml2's own limit for documents that
// are not huge): whatever walks a document's tree recursively never meets a deeper one.
inline constexpr int kXmlMaxDepth = 256;
inline constexpr char kXmlTooDeepText[] = "dokument ma więcej niż 256 poziomów zagnieżdżonych elementów";

enum DOMNodeType {
  NODE_INVALID = 0,
  NODE_ELEMENT = 1,
  NODE_ATTRIBUTE = 2,
  NODE_TEXT = 3,
  NODE_CDATA_SECTION = 4,
  NODE_ENTITY_REFERENCE = 5,
  NODE_ENTITY = 6,
  NODE_PROCESSING_INSTRUCTION = 7,
  NODE_COMMENT = 8,
  NODE_DOCUMENT = 9,
  NODE_DOCUMENT_TYPE = 10,
  NODE_DOCUMENT_FRAGMENT = 11,
  NODE_NOTATION = 12
};

// parseError().errorCode values. The module only tells 0 (no error) from the rest.
constexpr HRESULT XML_E_NOT_WELL_FORMED = HR(0xC00CE500);  // not well-formed, or a refused construct
constexpr HRESULT XML_E_TOO_LARGE = HR(0xC00CE501);        // larger than MaxXMLSize
constexpr HRESULT XML_E_IO = HR(0xC00CE502);               // the file cannot be read
constexpr HRESULT XML_E_SCHEMA_INVALID = HR(0xC00CE014);   // the document does not satisfy the schemas
constexpr HRESULT XML_E_SCHEMA_SET = HR(0xC00CE015);       // the schema set does not compile
constexpr HRESULT XML_E_NO_SCHEMA = HR(0xC00CE016);        // validate() without schemas

// Default input cap: 256 MB. setProperty("MaxXMLSize", KB) changes it; 0 lifts it.
constexpr long kDefaultMaxXmlKB = 256 * 1024;

// Resolves a schema address (the schemaLocation of an xsd:import / xsd:include, or a text given to
// IXMLDOMSchemaCollection::add) to schema bytes. Returns false to refuse the address. The bytes must
// stay valid for the life of the schema cache that uses the locator (resources of a loaded module do).
using XsdLocator = std::function<bool(const std::string& address, const unsigned char** data, size_t* size)>;

struct IXMLDOMDocument;
struct IXMLDOMNodeList;
struct IXMLDOMNamedNodeMap;
struct IXMLDOMElement;

struct IXMLDOMNode : IDispatch {
  [[nodiscard]] virtual HRESULT get_nodeName(BSTR* name) = 0;
  [[nodiscard]] virtual HRESULT get_nodeValue(VARIANT* value) = 0;  // VT_NULL for elements and documents
  [[nodiscard]] virtual HRESULT get_nodeType(DOMNodeType* type) = 0;
  [[nodiscard]] virtual HRESULT get_parentNode(IXMLDOMNode** parent) = 0;  // S_FALSE and null when none
  [[nodiscard]] virtual HRESULT get_childNodes(IXMLDOMNodeList** children) = 0;
  [[nodiscard]] virtual HRESULT get_firstChild(IXMLDOMNode** child) = 0;  // S_FALSE and null when none
  [[nodiscard]] virtual HRESULT get_lastChild(IXMLDOMNode** child) = 0;
  [[nodiscard]] virtual HRESULT get_previousSibling(IXMLDOMNode** sibling) = 0;
  [[nodiscard]] virtual HRESULT get_nextSibling(IXMLDOMNode** sibling) = 0;
  [[nodiscard]] virtual HRESULT get_attributes(
      IXMLDOMNamedNodeMap** attributes) = 0;  // S_FALSE and null for non-elements
  [[nodiscard]] virtual HRESULT get_ownerDocument(IXMLDOMDocument** document) = 0;
  [[nodiscard]] virtual HRESULT hasChildNodes(VARIANT_BOOL* has) = 0;
  [[nodiscard]] virtual HRESULT get_text(BSTR* text) = 0;  // the concatenated text of the node and its descendants
  [[nodiscard]] virtual HRESULT get_xml(BSTR* xml) = 0;    // the node's markup
  [[nodiscard]] virtual HRESULT get_namespaceURI(BSTR* uri) = 0;
  [[nodiscard]] virtual HRESULT get_prefix(BSTR* prefix) = 0;
  [[nodiscard]] virtual HRESULT get_baseName(BSTR* name) = 0;  // local name
  // XPath 1.0 from this node; prefixes come from the document's "SelectionNamespaces".
  [[nodiscard]] virtual HRESULT selectNodes(BSTR query, IXMLDOMNodeList** result) = 0;
  [[nodiscard]] virtual HRESULT selectSingleNode(BSTR query, IXMLDOMNode** result) = 0;  // S_FALSE and null: no match
};
ESF_IID(IXMLDOMNode, "2933BF80-7B36-11D2-B20E-00C04F983E60");

struct IXMLDOMNodeList : IDispatch {
  [[nodiscard]] virtual HRESULT get_item(long index, IXMLDOMNode** node) = 0;  // S_FALSE and null outside 0..length-1
  [[nodiscard]] virtual HRESULT get_length(long* length) = 0;
  [[nodiscard]] virtual HRESULT nextNode(IXMLDOMNode** node) = 0;  // S_FALSE and null at the end
  [[nodiscard]] virtual HRESULT reset() = 0;
};
ESF_IID(IXMLDOMNodeList, "2933BF82-7B36-11D2-B20E-00C04F983E60");

struct IXMLDOMNamedNodeMap : IDispatch {
  [[nodiscard]] virtual HRESULT getNamedItem(BSTR name, IXMLDOMNode** node) = 0;  // qualified name as written
  [[nodiscard]] virtual HRESULT get_item(long index, IXMLDOMNode** node) = 0;
  [[nodiscard]] virtual HRESULT get_length(long* length) = 0;
};
ESF_IID(IXMLDOMNamedNodeMap, "2933BF83-7B36-11D2-B20E-00C04F983E60");

struct IXMLDOMElement : IXMLDOMNode {
  [[nodiscard]] virtual HRESULT get_tagName(BSTR* name) = 0;
  // The attribute's value as VT_BSTR; S_FALSE and VT_NULL when the element has no such attribute.
  // "xmlns" and "xmlns:p" read namespace declarations.
  [[nodiscard]] virtual HRESULT getAttribute(BSTR name, VARIANT* value) = 0;
};
ESF_IID(IXMLDOMElement, "2933BF86-7B36-11D2-B20E-00C04F983E60");

struct IXMLDOMAttribute : IXMLDOMNode {
  [[nodiscard]] virtual HRESULT get_name(BSTR* name) = 0;
  [[nodiscard]] virtual HRESULT get_value(VARIANT* value) = 0;
};
ESF_IID(IXMLDOMAttribute, "2933BF85-7B36-11D2-B20E-00C04F983E60");

struct IXMLDOMParseError : IDispatch {
  [[nodiscard]] virtual HRESULT get_errorCode(long* code) = 0;  // 0 when the last load or validation succeeded
  [[nodiscard]] virtual HRESULT get_url(BSTR* url) = 0;
  [[nodiscard]] virtual HRESULT get_reason(BSTR* reason) = 0;
  [[nodiscard]] virtual HRESULT get_srcText(BSTR* text) = 0;      // the offending line, when known
  [[nodiscard]] virtual HRESULT get_line(long* line) = 0;         // 1-based; 0 when unknown
  [[nodiscard]] virtual HRESULT get_linepos(long* position) = 0;  // 1-based column; 0 when unknown
  [[nodiscard]] virtual HRESULT get_filepos(long* position) = 0;  // not tracked: always 0
};
ESF_IID(IXMLDOMParseError, "3EFAA426-272F-11D2-836F-0000F87A7782");

struct IXMLDOMDocument : IXMLDOMNode {
  [[nodiscard]] virtual HRESULT get_documentElement(IXMLDOMElement** element) = 0;  // S_FALSE and null when empty
  // Loading is always synchronous; the flag is kept for callers that set it.
  [[nodiscard]] virtual HRESULT get_async(VARIANT_BOOL* value) = 0;
  [[nodiscard]] virtual HRESULT put_async(VARIANT_BOOL value) = 0;
  // On (default): a load validates against the schemas given with putref_schemas, when there are any.
  [[nodiscard]] virtual HRESULT get_validateOnParse(VARIANT_BOOL* value) = 0;
  [[nodiscard]] virtual HRESULT put_validateOnParse(VARIANT_BOOL value) = 0;
  // Kept for callers that set it; nothing outside is ever resolved, whatever its value.
  [[nodiscard]] virtual HRESULT get_resolveExternals(VARIANT_BOOL* value) = 0;
  [[nodiscard]] virtual HRESULT put_resolveExternals(VARIANT_BOOL value) = 0;
  // Off (default): whitespace-only text between elements is dropped at load.
  [[nodiscard]] virtual HRESULT get_preserveWhiteSpace(VARIANT_BOOL* value) = 0;
  [[nodiscard]] virtual HRESULT put_preserveWhiteSpace(VARIANT_BOOL value) = 0;
  [[nodiscard]] virtual HRESULT get_parseError(IXMLDOMParseError** error) = 0;
  [[nodiscard]] virtual HRESULT get_url(BSTR* url) = 0;  // the path of the last load from a file
  // source: VT_BSTR a local file path (no URLs), or VT_ARRAY|VT_UI1 the document's bytes (the encoding
  // is detected and declared as usual). S_OK and VARIANT_TRUE when loaded; S_FALSE and VARIANT_FALSE
  // with parseError set when not (the document is then empty).
  [[nodiscard]] virtual HRESULT load(VARIANT source, VARIANT_BOOL* success) = 0;
  // Wide text; an encoding declaration in it is ignored for reading and kept for save.
  [[nodiscard]] virtual HRESULT loadXML(BSTR text, VARIANT_BOOL* success) = 0;
  // destination: VT_BSTR path, or an IStream (VT_UNKNOWN). Written in the declared encoding (UTF-8
  // when none); a file is replaced only once the whole document has been written.
  [[nodiscard]] virtual HRESULT save(VARIANT destination) = 0;
};
ESF_IID(IXMLDOMDocument, "2933BF81-7B36-11D2-B20E-00C04F983E60");

struct IXMLDOMSchemaCollection : IDispatch {
  // Adds (or, for a namespace already held, replaces) the schema of a namespace. schema: a document
  // of this layer (VT_UNKNOWN / VT_DISPATCH) whose root is an xsd:schema with that targetNamespace
  // (empty namespace: no targetNamespace), its bytes (VT_ARRAY|VT_UI1), or an address the locator
  // resolves (VT_BSTR). E_FAIL (with error info) when it is no xsd:schema of that namespace.
  // The set is compiled when a document is first validated against it (or by compile()): one schema
  // imports every namespace held, so validation uses them all; a namespace that several schemas
  // import is read once, from the first source reached.
  [[nodiscard]] virtual HRESULT add(BSTR namespaceURI, VARIANT schema) = 0;
  [[nodiscard]] virtual HRESULT remove(BSTR namespaceURI) = 0;  // S_FALSE when not held
  [[nodiscard]] virtual HRESULT get_length(long* length) = 0;
  [[nodiscard]] virtual HRESULT get_namespaceURI(long index, BSTR* uri) = 0;
  // Where xsd:import / xsd:include addresses inside the schemas resolve; without one every such
  // address is refused.
  [[nodiscard]] virtual HRESULT put_locator(const XsdLocator& locator) = 0;
  // Compiles the set now: S_OK, or XML_E_SCHEMA_SET with the compiler's first error in *reason
  // (optional).
  [[nodiscard]] virtual HRESULT compile(BSTR* reason) = 0;
};
ESF_IID(IXMLDOMSchemaCollection, "373984C8-B845-449B-91E7-45AC83036ADE");

struct IXMLDOMDocument2 : IXMLDOMDocument {
  // VT_DISPATCH / VT_UNKNOWN holding an IXMLDOMSchemaCollection of this layer; VT_EMPTY / VT_NULL clears.
  [[nodiscard]] virtual HRESULT putref_schemas(VARIANT schemas) = 0;
  [[nodiscard]] virtual HRESULT get_schemas(VARIANT* schemas) = 0;  // VT_DISPATCH, or VT_NULL when none
  // Validates the loaded document against its schemas: S_OK valid, S_FALSE invalid (details in
  // *error and parseError).
  [[nodiscard]] virtual HRESULT validate(IXMLDOMParseError** error) = 0;
  // Properties: "SelectionLanguage" ("XPath" only), "SelectionNamespaces" ("xmlns:p='uri' ..."),
  // "ProhibitDTD" (bool, default true), "MaxXMLSize" (KB, default kDefaultMaxXmlKB, 0 none),
  // "IgnoreSignatures" (bool, default false: when true, XML-DSig Signature elements are left out of
  // schema validation; the document keeps them).
  [[nodiscard]] virtual HRESULT setProperty(BSTR name, VARIANT value) = 0;
  [[nodiscard]] virtual HRESULT getProperty(BSTR name, VARIANT* value) = 0;
};
ESF_IID(IXMLDOMDocument2, "2933BF95-7B36-11D2-B20E-00C04F983E60");

inline constexpr CLSID CLSID_DOMDocument60 = MakeGuid("88D96A05-F192-11D4-A65F-0040963251E5");
inline constexpr CLSID CLSID_XMLSchemaCache60 = MakeGuid("88D96A07-F192-11D4-A65F-0040963251E5");

// Loads bytes into a document of this layer as load() does from VT_ARRAY|VT_UI1, without first copying
// them into an array (a statement runs to tens of megabytes). E_INVALIDARG for another document.
[[nodiscard]] HRESULT LoadXmlBytes(IXMLDOMDocument* document, const void* data, size_t size, VARIANT_BOOL* success);
// Loads bytes as LoadXmlBytes does and validates the document against its schemas as validate() does, in
// one pass that keeps no tree (a statement's tree would be the most of an import's memory); the document
// is left empty. *success as from load(); once loaded, S_OK when valid, S_FALSE when not, with the details
// in *error as validate() gives them. With asUtf8 the bytes are read as UTF-8 whatever encoding they
// declare, as loadXML() reads text. E_INVALIDARG for another document.
[[nodiscard]] HRESULT ValidateXmlBytes(IXMLDOMDocument2* document, const void* data, size_t size, VARIANT_BOOL* success,
                                       IXMLDOMParseError** error, bool asUtf8 = false);
// New objects with one reference.
[[nodiscard]] HRESULT CreateDOMDocument60(IXMLDOMDocument2** document);
[[nodiscard]] HRESULT CreateXMLSchemaCache60(IXMLDOMSchemaCollection** cache);
// For the COM layer: the classes above by CLSID (ProgIDs "Msxml2.DOMDocument.6.0",
// "Msxml2.XMLSchemaCache.6.0"). CLASS_E_CLASSNOTAVAILABLE for any other class.
[[nodiscard]] HRESULT MsxmlCreateInstance(REFCLSID clsid, IUnknown* outer, REFIID iid, void** object);
[[nodiscard]] HRESULT MsxmlGetClassObject(REFCLSID clsid, REFIID iid, void** factory);
