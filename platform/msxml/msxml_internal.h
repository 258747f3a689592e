// Shared internals of the XML layer: libxml2 set-up, the safe parser, conversions and the object
// helpers used by the DOM and schema-cache classes.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <atomic>
#include <cassert>
#include <cwchar>
#include <memory>
#include <string>

#include "platform/atl/atlcom.h"
#include "platform/com/comdef.h"
#include "platform/msxml/libxml_tree.h"
#include "platform/msxml/msxml.h"

namespace esf_msxml {

// ---- text ----------------------------------------------------------------------------------------
using _com_util::AppendUtf8;
using _com_util::FromUtf8;
using _com_util::ToUtf8;
// libxml2's text is unsigned UTF-8 bytes; null gives "".
inline std::wstring FromUtf8(const xmlChar* text) { return FromUtf8(reinterpret_cast<const char*>(text)); }
[[nodiscard]] HRESULT ReturnBstr(const std::wstring& text, BSTR* out);
[[nodiscard]] HRESULT ReturnBstrUtf8(const xmlChar* text, BSTR* out);

// ---- errors --------------------------------------------------------------------------------------
// One load's or validation's outcome, as parseError reports it.
struct ErrorRecord {
  long code = 0;
  std::wstring reason;
  std::wstring url;
  long line = 0;
  long linepos = 0;
};

// Collects the first error libxml2 reports (warnings are ignored).
struct ErrorSink {
  bool has = false;
  int code = 0;         // libxml2's error number
  std::string message;  // libxml2's own words, for a log
  std::string reason;   // the same said for a person (PolishXmlReason)
  int line = 0;
  int column = 0;
  static void Handler(void* sink, xmlErrorPtr error);
  // The record of a document the schemas refused, with the first error caught.
  ErrorRecord SchemaInvalid() const;
};

// While alive on a thread: libxml2 errors go to the sink and every external load is answered by
// the locator (null: refused). Loads outside such a scope go to libxml2's previous loader, so that
// other users of libxml2 in the process are not affected.
class LibxmlScope {
 public:
  LibxmlScope(ErrorSink* sink, const XsdLocator* locator);
  ~LibxmlScope();
  LibxmlScope(const LibxmlScope&) = delete;
  LibxmlScope& operator=(const LibxmlScope&) = delete;
  // The first address that was refused in this scope ("" when none).
  const std::string& FirstRefused() const { return refused_; }

 private:
  friend xmlParserInputPtr ScopedEntityLoader(const char* url, const char* id, xmlParserCtxtPtr ctxt);
  ErrorSink* sink_;
  const XsdLocator* locator_;
  std::string refused_;
  LibxmlScope* outer_;
  xmlStructuredErrorFunc savedHandler_;
  void* savedContext_;
};

// ---- parsed trees --------------------------------------------------------------------------------
struct ParseOptions {
  bool preserveWhiteSpace = false;
  bool prohibitDTD = true;
  long maxKB = kDefaultMaxXmlKB;  // 0: no cap
};

// Where the bytes come from: wide text (encoding declaration ignored), a byte block, or a file.
struct ParseSource {
  const wchar_t* text = nullptr;
  const unsigned char* bytes = nullptr;
  size_t size = 0;
  const char* path = nullptr;
  bool utf8 = false;  // the bytes are read as UTF-8, whatever encoding they declare (as text is)
};

// Parses safely (see msxml.h). On failure the tree is null and error describes why.
std::shared_ptr<Tree> ParseXml(const ParseSource& source, const ParseOptions& options, ErrorRecord* error);

// Parses as ParseXml does but keeps no tree (a statement runs to tens of megabytes) and, with a schema,
// validates the document against it as it is read. False with *error when the document does not parse;
// otherwise, with a schema, *valid says whether the document satisfies it, with the validator's first
// error in *invalid when it does not. With skipSignatures the XML-DSig signatures (ds:Signature and all in
// it) are left out of the validation, as a tree's validation takes them out.
struct CompiledSchema;
[[nodiscard]] bool CheckXml(const ParseSource& source, const ParseOptions& options, const CompiledSchema* schema,
                            ErrorRecord* error, bool* valid, ErrorRecord* invalid, bool skipSignatures = false);

// Reads no further than the root element: false when there is none; otherwise whether it is an
// xsd:schema, and its targetNamespace ("" when none).
[[nodiscard]] bool ReadSchemaRoot(const unsigned char* data, size_t size, bool* isSchema, std::string* targetNamespace);

// ---- objects -------------------------------------------------------------------------------------
// The IUnknown (over Base and IDispatch, and the further faces More) and the IDispatch stubs shared by
// every object of this layer.
template <class Base, class... More>
class ComBase : public CComHandout<Base, CComAlso<IDispatch, Base>, More...> {
 public:
  [[nodiscard]] HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  [[nodiscard]] HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  [[nodiscard]] HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID* ids) override {
    if (ids) *ids = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  [[nodiscard]] HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }

 protected:
  ComBase() = default;
};

// Identify this layer's own objects behind an interface pointer (QueryInterface hands out the
// object itself, with a reference).
inline constexpr IID IID_EsfMsxmlDocument = MakeGuid("6C1D3F52-8B0E-4E2A-9A47-3E5B1C7D2F90");
inline constexpr IID IID_EsfMsxmlSchemaCache = MakeGuid("6C1D3F53-8B0E-4E2A-9A47-3E5B1C7D2F90");

class SchemaCache;
class Document;

// The compiled schema set of a cache (null when it does not compile); error holds the reason then.
std::shared_ptr<CompiledSchema> GetCompiledSchema(SchemaCache* cache, std::string* error);
// Validates doc against a compiled set: true when valid, else the first error in *error.
[[nodiscard]] bool ValidateAgainst(const CompiledSchema& schema, xmlDocPtr doc, ErrorRecord* error);
xmlSchemaPtr SchemaOf(const CompiledSchema& schema);
SchemaCache* SchemaCacheFromUnknown(IUnknown* unknown);  // with a reference; null when foreign
void ReleaseSchemaCache(SchemaCache* cache);
xmlDocPtr DocumentTreeOf(IUnknown* unknown, std::shared_ptr<Tree>* keep);  // null when foreign or empty

}  // namespace esf_msxml
