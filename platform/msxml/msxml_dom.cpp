// DOMDocument60 over libxml2 trees: loading, validating and saving a document, its own methods, and the
// node objects handed out for its tree.
#include <fcntl.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/base/fault_point.h"
#include "platform/base/text_util.h"
#include "platform/base/whole_file.h"
#include "platform/com/comdef.h"
#include "platform/com/stream.h"
#include "platform/msxml/msxml_internal.h"
#include "platform/msxml/msxml_nodes.h"

namespace esf_msxml {
namespace {

// ValidateTree compares this URI together with the local name "Signature", so a signature is
// recognised whatever prefix the document gives it.
const char kXmlDsigNamespace[] = "http://www.w3.org/2000/09/xmldsig#";

// Converts through VariantChangeType, so whatever that turns into VT_BOOL is accepted. On failure
// *out is untouched and the caller refuses the value. The local variant needs no clearing, as a
// boolean owns nothing.
bool IsTrue(const VARIANT& v, bool* out) {
  VARIANT b;
  VariantInit(&b);
  if (FAILED(VariantChangeType(&b, &v, 0, VT_BOOL))) return false;
  *out = b.boolVal != VARIANT_FALSE;
  return true;
}

// "xmlns:a='uri' xmlns:b="uri"" as prefix/URI pairs; false when the text is not of that form.
[[nodiscard]] bool ParseSelectionNamespaces(const std::string& text,
                                            std::vector<std::pair<std::string, std::string>>* out) {
  out->clear();
  size_t i = 0;
  auto skip = [&] {
    while (i < text.size() && std::strchr(" \t\r\n", text[i])) ++i;
  };
  // One turn reads one declaration. For xmlns:a='u' the prefix starts at 6, the equals sign is at
  // 7, the opening quote at 8, the URI at 9 and the closing quote at 10, so i ends at 11, the
  // text's length, and the next turn returns true. On false, *out may hold the pairs read so far.
  for (;;) {
    skip();
    if (i == text.size()) return true;
    if (text.compare(i, 5, "xmlns") != 0) return false;
    i += 5;
    std::string prefix;
    if (i < text.size() && text[i] == ':') {
      size_t start = ++i;
      while (i < text.size() && !std::strchr(" \t\r\n=", text[i])) ++i;
      prefix = text.substr(start, i - start);
      // "xmlns:='u'" is refused here, whereas "xmlns='u'" has no colon, skips this block and goes
      // on with an empty prefix.
      if (prefix.empty()) return false;
    }
    skip();
    if (i == text.size() || text[i] != '=') return false;
    ++i;
    skip();
    if (i == text.size() || (text[i] != '\'' && text[i] != '"')) return false;
    char quote = text[i++];
    // The URI ends at the next quote of the same kind, so the other kind may occur inside it. Its
    // text is taken as it stands, without expanding character references.
    size_t end = text.find(quote, i);
    if (end == std::string::npos) return false;
    // A default namespace cannot be used by XPath 1.0 names; it is accepted and has no effect.
    if (!prefix.empty()) out->emplace_back(prefix, text.substr(i, end - i));
    i = end + 1;
  }
}

}  // namespace

// ---- parse error ---------------------------------------------------------------------------------
class ParseErrorObject final : public ComBase<IXMLDOMParseError> {
 public:
  // Holds its own copy of the record, so an error object already handed out keeps its details when
  // the document is loaded or validated again.
  explicit ParseErrorObject(ErrorRecord record) : record_(std::move(record)) {}
  [[nodiscard]] HRESULT get_errorCode(long* code) override { return Put(code, record_.code); }
  [[nodiscard]] HRESULT get_url(BSTR* url) override { return ReturnBstr(record_.url, url); }
  [[nodiscard]] HRESULT get_reason(BSTR* reason) override { return ReturnBstr(record_.reason, reason); }
  [[nodiscard]] HRESULT get_srcText(BSTR* text) override { return ReturnBstr(std::wstring(), text); }
  [[nodiscard]] HRESULT get_line(long* line) override { return Put(line, record_.line); }
  [[nodiscard]] HRESULT get_linepos(long* position) override { return Put(position, record_.linepos); }
  [[nodiscard]] HRESULT get_filepos(long* position) override { return Put(position, 0); }

 private:
  [[nodiscard]] static HRESULT Put(long* out, long value) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
  }
  ErrorRecord record_;
};

// ---- the document --------------------------------------------------------------------------------
class Document final : public NodeImpl<IXMLDOMDocument2, CComAlso<IXMLDOMDocument, IXMLDOMDocument2>> {
 public:
  // Starts with an empty Tree, not a null pointer. The methods read tree_->doc without testing
  // tree_ first, so tree_ must stay non-null for the document's whole life; a null doc inside it
  // means there is no content.
  Document() : NodeImpl(this, std::make_shared<Tree>(), nullptr, true) {}
  ~Document() override {
    if (schemas_) schemas_->Release();
  }

  // The layer finds its own document behind an interface pointer by this id.
  void* QueryMore(REFIID iid) override { return iid == IID_EsfMsxmlDocument ? this : nullptr; }

  [[nodiscard]] HRESULT get_documentElement(IXMLDOMElement** element) override {
    if (!element) return E_POINTER;
    *element = nullptr;
    // A null result covers both a document with nothing loaded and a tree without a root. The
    // element gets the shared tree as well as this document, so that it can outlast a later load
    // that replaces tree_.
    xmlNodePtr root = tree_->doc ? xmlDocGetRootElement(tree_->doc) : nullptr;
    if (!root) return S_FALSE;
    *element = new ElementNode(this, tree_, root);
    return S_OK;
  }
  [[nodiscard]] HRESULT get_async(VARIANT_BOOL* value) override { return GetFlag(async_, value); }
  [[nodiscard]] HRESULT put_async(VARIANT_BOOL value) override { return SetFlag(&async_, value); }
  [[nodiscard]] HRESULT get_validateOnParse(VARIANT_BOOL* value) override { return GetFlag(validateOnParse_, value); }
  [[nodiscard]] HRESULT put_validateOnParse(VARIANT_BOOL value) override { return SetFlag(&validateOnParse_, value); }
  [[nodiscard]] HRESULT get_resolveExternals(VARIANT_BOOL* value) override { return GetFlag(resolveExternals_, value); }
  [[nodiscard]] HRESULT put_resolveExternals(VARIANT_BOOL value) override { return SetFlag(&resolveExternals_, value); }
  [[nodiscard]] HRESULT get_preserveWhiteSpace(VARIANT_BOOL* value) override {
    return GetFlag(options_.preserveWhiteSpace, value);
  }
  [[nodiscard]] HRESULT put_preserveWhiteSpace(VARIANT_BOOL value) override {
    return SetFlag(&options_.preserveWhiteSpace, value);
  }
  [[nodiscard]] HRESULT get_parseError(IXMLDOMParseError** error) override {
    if (!error) return E_POINTER;
    *error = new ParseErrorObject(error_);
    return S_OK;
  }
  [[nodiscard]] HRESULT get_url(BSTR* url) override { return ReturnBstr(url_, url); }

  [[nodiscard]] HRESULT load(VARIANT source, VARIANT_BOOL* success) override {
    if (success) *success = VARIANT_FALSE;
    ParseSource input;
    std::string path;
    // Each accepted source fills one form of ParseSource, and LoadFrom does the rest. A wrong
    // variant type returns E_INVALIDARG before anything is replaced, so the current content and
    // parseError survive it, unlike a refused path, which empties the document through Fail.
    if (source.vt == VT_BSTR) {
      path = ToUtf8(source.bstrVal);
      // Only local files: an address is never fetched.
      if (path.empty() || path.find("://") != std::string::npos)
        return Fail(XML_E_IO, L"Only local files are loaded.", success);
      // input.path borrows the buffer of the local string, which therefore has to live, unchanged,
      // until LoadFrom returns.
      input.path = path.c_str();
    } else if (source.vt == (VT_ARRAY | VT_UI1)) {
      const BYTE* data = nullptr;
      size_t size = 0;
      if (FAILED(ReadByteArrayVariant(&source, &data, &size))) return E_INVALIDARG;
      input.bytes = data;
      input.size = size;
      // A null data pointer is swapped for a pointer to an empty string while size is left alone,
      // so that input.bytes is non-null for a byte source.
      if (!data) input.bytes = reinterpret_cast<const unsigned char*>("");
    } else {
      return E_INVALIDARG;
    }
    return LoadFrom(input, success, path);
  }
  // The byte form of load() for callers that hold a plain buffer. Null data is read as an empty
  // block, whatever size says.
  [[nodiscard]] HRESULT LoadBytes(const void* data, size_t size, VARIANT_BOOL* success, bool utf8 = false) {
    if (success) *success = VARIANT_FALSE;
    ParseSource input;
    input.bytes = data ? static_cast<const unsigned char*>(data) : reinterpret_cast<const unsigned char*>("");
    input.size = data ? size : 0;
    input.utf8 = utf8;
    return LoadFrom(input, success, std::string());
  }
  // LoadBytes and then validate(), in one pass that keeps no tree; the document is left empty.
  [[nodiscard]] HRESULT CheckBytes(const void* data, size_t size, VARIANT_BOOL* success, IXMLDOMParseError** error,
                                   bool utf8) {
    if (success) *success = VARIANT_FALSE;
    if (error) *error = nullptr;
    // Entities to expand need the tree; signatures are left out as they are read.
    if (!options_.prohibitDTD) {
      HRESULT hr = LoadBytes(data, size, success, utf8);
      // Validation runs only after a successful load. After a failed one it would find no document
      // and overwrite the parse error in error_ with "There is no document to validate."
      if (hr == S_OK) hr = validate(error);
      // The tree is dropped only now because validate() needs it. Install leaves error_ alone, so
      // the details of the load or the validation can still be read from parseError.
      Install(std::make_shared<Tree>());
      return hr;
    }
    ParseSource input;
    input.bytes = data ? static_cast<const unsigned char*>(data) : reinterpret_cast<const unsigned char*>("");
    input.size = data ? size : 0;
    input.utf8 = utf8;
    // Lets go of the previous tree before reading, so that the old content and the new input need
    // not be in memory together, unless node objects still hold that tree.
    Install(std::make_shared<Tree>());
    ErrorRecord invalid;
    std::shared_ptr<CompiledSchema> compiled;
    // A missing or uncompilable schema set does not end the call. The reason is kept in invalid
    // and the bytes are still read, so that a document that is not well-formed is reported as
    // such, with *success false, ahead of any trouble with the schemas.
    if (!schemas_) {
      invalid.code = XML_E_NO_SCHEMA;
      invalid.reason = L"No schema is given to validate against.";
    } else if (SchemaCache* cache = SchemaCacheFromUnknown(schemas_)) {
      std::string reason;
      compiled = GetCompiledSchema(cache, &reason);
      // The cache reference can go at once, because compiled shares ownership of the schema and
      // keeps it for the check below.
      ReleaseSchemaCache(cache);
      if (!compiled) {
        invalid.code = XML_E_SCHEMA_SET;
        std::string text = "The schemas do not compile: " + reason;
        invalid.reason = FromUtf8(text.data(), text.size());
      }
    }
    // Two records keep two outcomes apart: record says why the bytes could not be read, found says
    // why readable bytes break the schemas.
    ErrorRecord record, found;
    bool valid = false;
    if (!CheckXml(input, options_, compiled.get(), &record, &valid, &found, ignoreSignatures_)) {
      error_ = record;
      return S_FALSE;
    }
    if (success) *success = VARIANT_TRUE;
    if (valid) {
      error_ = ErrorRecord{};
      return S_OK;
    }
    // The checker's finding counts only if there was a schema to check against; otherwise the
    // reason set above, no schemas or a failed compile, is the one to report.
    if (compiled) invalid = found;
    error_ = invalid;
    // On this path *error is filled only for an invalid document. It stays null after a valid
    // check or a failed read, so a caller must test it before use.
    if (error) *error = new ParseErrorObject(invalid);
    return S_FALSE;
  }
  [[nodiscard]] HRESULT loadXML(BSTR text, VARIANT_BOOL* success) override {
    if (success) *success = VARIANT_FALSE;
    ParseSource input;
    // A null BSTR stands for the empty string, so it goes through the parser and fails or succeeds
    // as empty text does.
    input.text = text ? text : L"";
    return LoadFrom(input, success, std::string());
  }
  [[nodiscard]] HRESULT save(VARIANT destination) override {
    ISequentialStream* stream = nullptr;
    // IDispatch derives from IUnknown and both pointers share the variant's union, so punkVal
    // serves for either type. From here on a non-null stream means a stream destination, and a
    // null one a path.
    if ((destination.vt == VT_UNKNOWN || destination.vt == VT_DISPATCH) && destination.punkVal) {
      if (FAILED(destination.punkVal->QueryInterface(IID_ISequentialStream, reinterpret_cast<void**>(&stream))))
        return E_INVALIDARG;
    } else if (destination.vt != VT_BSTR || !destination.bstrVal || !*destination.bstrVal) {
      return E_INVALIDARG;
    }
    if (!tree_->doc) {
      // The reference from QueryInterface is ours and has to be given back on this early return as
      // well.
      if (stream) stream->Release();
      return ComSetErrorInfo(E_FAIL, L"The document is empty.", IID_IXMLDOMDocument);
    }
    if (!stream) return SaveTo(ToUtf8(destination.bstrVal));
    HRESULT hr = SaveToStream(stream);
    stream->Release();
    return hr;
  }

  [[nodiscard]] HRESULT putref_schemas(VARIANT schemas) override {
    IXMLDOMSchemaCollection* collection = nullptr;
    if (schemas.vt == VT_UNKNOWN || schemas.vt == VT_DISPATCH) {
      if (!schemas.punkVal) return E_INVALIDARG;
      // Used purely as a test that the object is a schema collection of this layer, since
      // ValidateTree needs the cache behind it. The reference it yields is released straight away;
      // the one kept comes from QueryInterface below.
      SchemaCache* cache = SchemaCacheFromUnknown(schemas.punkVal);
      if (!cache) return E_INVALIDARG;
      ReleaseSchemaCache(cache);
      if (FAILED(schemas.punkVal->QueryInterface(IID_IXMLDOMSchemaCollection, reinterpret_cast<void**>(&collection))))
        return E_INVALIDARG;
    } else if (schemas.vt != VT_EMPTY && schemas.vt != VT_NULL) {
      return E_INVALIDARG;
    }
    // The new reference is already held when the old one is released, so setting the same
    // collection again cannot destroy it. For VT_EMPTY and VT_NULL collection is still null, which
    // clears the schemas.
    if (schemas_) schemas_->Release();
    schemas_ = collection;
    return S_OK;
  }
  [[nodiscard]] HRESULT get_schemas(VARIANT* schemas) override {
    if (!schemas) return E_POINTER;
    VariantInit(schemas);
    if (!schemas_) {
      schemas->vt = VT_NULL;
      return S_OK;
    }
    schemas->vt = VT_DISPATCH;
    schemas->pdispVal = schemas_;
    // The variant carries a reference of its own, which the caller releases by clearing it.
    schemas_->AddRef();
    return S_OK;
  }
  [[nodiscard]] HRESULT validate(IXMLDOMParseError** error) override {
    if (error) *error = nullptr;
    ErrorRecord record;
    bool valid = false;
    if (!tree_->doc) {
      record.code = XML_E_NOT_WELL_FORMED;
      record.reason = L"There is no document to validate.";
    } else if (!schemas_) {
      record.code = XML_E_NO_SCHEMA;
      record.reason = L"No schema is given to validate against.";
    } else {
      valid = ValidateTree(tree_->doc, &record);
    }
    // The record replaces error_ whatever the outcome, so a valid check also wipes an earlier load
    // or validation error. The caller gets an error object in both cases; the return value tells
    // them apart.
    error_ = record;
    if (error) *error = new ParseErrorObject(record);
    return valid ? S_OK : S_FALSE;
  }
  [[nodiscard]] HRESULT setProperty(BSTR name, VARIANT value) override {
    // Property names are compared exactly, including case. The load limits and the DTD switch take
    // effect at the next load, while the selection namespaces apply to the next query, even one
    // started from a node handed out earlier, because EvaluateXPath asks the document for them
    // each time.
    std::string key = ToUtf8(name);
    bool flag = false;
    if (key == "SelectionLanguage") {
      if (value.vt != VT_BSTR || ToUtf8(value.bstrVal) != "XPath") return E_INVALIDARG;
      return S_OK;
    }
    if (key == "SelectionNamespaces") {
      if (value.vt != VT_BSTR) return E_INVALIDARG;
      // Parsed into a local list, so that a malformed text leaves the former namespaces and their
      // text in force.
      std::vector<std::pair<std::string, std::string>> parsed;
      std::string text = ToUtf8(value.bstrVal);
      if (!ParseSelectionNamespaces(text, &parsed))
        return ComSetErrorInfo(E_INVALIDARG, L"SelectionNamespaces must read xmlns:prefix='uri' ...",
                               IID_IXMLDOMDocument2);
      selectionNamespacesText_ = value.bstrVal ? value.bstrVal : L"";
      selectionNamespaces_ = std::move(parsed);
      return S_OK;
    }
    if (key == "ProhibitDTD") {
      if (!IsTrue(value, &flag)) return E_INVALIDARG;
      options_.prohibitDTD = flag;
      return S_OK;
    }
    if (key == "IgnoreSignatures") {
      if (!IsTrue(value, &flag)) return E_INVALIDARG;
      ignoreSignatures_ = flag;
      return S_OK;
    }
    if (key == "MaxXMLSize") {
      VARIANT n;
      VariantInit(&n);
      // Numbers held in other variant types are converted first. Negative sizes are refused, and 0
      // passes as "no cap".
      if (FAILED(VariantChangeType(&n, &value, 0, VT_I4)) || n.lVal < 0) return E_INVALIDARG;
      options_.maxKB = n.lVal;
      return S_OK;
    }
    return E_INVALIDARG;
  }
  [[nodiscard]] HRESULT getProperty(BSTR name, VARIANT* value) override {
    if (!value) return E_POINTER;
    VariantInit(value);
    std::string key = ToUtf8(name);
    if (key == "SelectionLanguage" || key == "SelectionNamespaces") {
      value->vt = VT_BSTR;
      return ReturnBstr(key == "SelectionLanguage" ? std::wstring(L"XPath") : selectionNamespacesText_,
                        &value->bstrVal);
    }
    if (key == "ProhibitDTD" || key == "IgnoreSignatures") {
      value->vt = VT_BOOL;
      value->boolVal = (key == "ProhibitDTD" ? options_.prohibitDTD : ignoreSignatures_) ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    }
    if (key == "MaxXMLSize") {
      value->vt = VT_I4;
      value->lVal = LONG(options_.maxKB);
      return S_OK;
    }
    return E_INVALIDARG;
  }

  const std::vector<std::pair<std::string, std::string>>& SelectionNamespaces() const { return selectionNamespaces_; }
  const std::shared_ptr<Tree>& CurrentTree() const { return tree_; }

 private:
  // VARIANT_TRUE is -1, not 1, so a bool has to be mapped rather than cast. SetFlag takes the
  // reverse way and counts any value other than VARIANT_FALSE as true, so a caller's 1 works too.
  [[nodiscard]] static HRESULT GetFlag(bool flag, VARIANT_BOOL* value) {
    if (!value) return E_POINTER;
    *value = flag ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  [[nodiscard]] static HRESULT SetFlag(bool* flag, VARIANT_BOOL value) {
    *flag = value != VARIANT_FALSE;
    return S_OK;
  }

  // For input refused before parsing. It leaves the same state as a failed load, an empty document
  // with error_ set, and returns S_FALSE because load() reports unusable documents through
  // parseError, not through a failing HRESULT.
  [[nodiscard]] HRESULT Fail(long code, const wchar_t* reason, VARIANT_BOOL* success) {
    Install(std::make_shared<Tree>());
    error_ = ErrorRecord{};
    error_.code = code;
    error_.reason = reason;
    if (success) *success = VARIANT_FALSE;
    return S_FALSE;
  }

  // The one place where tree_ is replaced after construction. node_ must change with it, or the
  // inherited node methods would work on a tree that may be gone. The cast relies on xmlDoc and
  // xmlNode beginning with the same fields, type, children and siblings among them. The tree
  // passed in must not be null.
  void Install(std::shared_ptr<Tree> tree) {
    tree_ = std::move(tree);
    node_ = reinterpret_cast<xmlNodePtr>(tree_->doc);
  }

  // Callers set *success to VARIANT_FALSE beforehand; here it is written only on success. The old
  // content stays in place while the new input is parsed and validated, and is then replaced
  // either by the new tree or by an empty one.
  [[nodiscard]] HRESULT LoadFrom(const ParseSource& input, VARIANT_BOOL* success, const std::string& path) {
    ErrorRecord record;
    std::shared_ptr<Tree> tree = ParseXml(input, options_, &record);
    // A document that breaks its schemas counts as not loaded: its tree is dropped and record
    // holds the finding. Without schemas, or with validateOnParse off, being well-formed is
    // enough.
    if (tree && validateOnParse_ && schemas_ && !ValidateTree(tree->doc, &record)) tree.reset();
    if (!tree) {
      Install(std::make_shared<Tree>());
      error_ = record;
      return S_FALSE;
    }
    Install(std::move(tree));
    error_ = ErrorRecord{};
    url_ = FromUtf8(path.data(), path.size());
    if (success) *success = VARIANT_TRUE;
    return S_OK;
  }

  // Validation against the schema set; XML-DSig signatures are taken out for its duration when asked.
  [[nodiscard]] bool ValidateTree(xmlDocPtr doc, ErrorRecord* record) {
    // Both callers check first that schemas_ is set. The compiled schema is shared, so the cache
    // reference can be released before validation starts.
    SchemaCache* cache = SchemaCacheFromUnknown(schemas_);
    if (!cache) return false;
    std::string reason;
    std::shared_ptr<CompiledSchema> compiled = GetCompiledSchema(cache, &reason);
    ReleaseSchemaCache(cache);
    if (!compiled) {
      record->code = XML_E_SCHEMA_SET;
      std::string text = "The schemas do not compile: " + reason;
      record->reason = FromUtf8(text.data(), text.size());
      return false;
    }
    // Remembers where a signature stood: its parent and the sibling that followed it at the moment
    // it was unlinked.
    struct Taken {
      xmlNodePtr node, parent, next;
    };
    std::vector<Taken> taken;
    if (ignoreSignatures_) {
      xmlNodePtr root = xmlDocGetRootElement(doc);
      std::vector<xmlNodePtr> found;
      // An explicit stack of sibling lists takes the place of recursion. The walk starts below the
      // root, so a root that is itself a signature stays, and it does not descend into a signature
      // it has found, so nested ones move along with the outer one.
      std::vector<xmlNodePtr> stack;
      if (root) stack.push_back(root->children);
      while (!stack.empty()) {
        xmlNodePtr n = stack.back();
        stack.pop_back();
        for (; n; n = n->next) {
          if (n->type != XML_ELEMENT_NODE) continue;
          if (n->ns && xmlStrEqual(n->ns->href, BAD_CAST kXmlDsigNamespace) &&
              xmlStrEqual(n->name, BAD_CAST "Signature")) {
            found.push_back(n);
          } else if (n->children) {
            stack.push_back(n->children);
          }
        }
      }
      // Unlinking waits until the walk is over, since it clears the node's next pointer, which the
      // walk follows. The nodes are detached, not freed, so pointers held by node objects stay
      // good.
      for (xmlNodePtr n : found) {
        taken.push_back({n, n->parent, n->next});
        xmlUnlinkNode(n);
      }
    }
    // From the first unlink until the loop below has finished the tree is incomplete, so no return
    // may be added in between.
    bool valid = ValidateAgainst(*compiled, doc, record);
    // The signatures go back where they were. Neither call refuses an element put back beside or under
    // the nodes it was taken from (an element is never merged like text): a failure is a broken tree,
    // asserted, and told as the check's failure rather than a document quietly short of a signature.
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
      const xmlNodePtr placed = it->next ? xmlAddPrevSibling(it->next, it->node) : xmlAddChild(it->parent, it->node);
      assert(placed == it->node);
      if (placed != it->node) {
        xmlFreeNode(it->node);
        record->code = E_FAIL;
        record->reason = L"The document's signature could not be put back after its check.";
        valid = false;
      }
    }
    return valid;
  }

  // The bytes a file save writes, into a stream.
  [[nodiscard]] HRESULT SaveToStream(ISequentialStream* stream) {
    // Passes libxml2's output on to the stream. A short write counts as a failure even if the
    // stream reports success, and -1 tells libxml2 so. Close does nothing because the caller of
    // SaveToStream owns the stream.
    struct Sink {
      ISequentialStream* stream;
      HRESULT hr = S_OK;
      static int Write(void* context, const char* data, int size) {
        auto* sink = static_cast<Sink*>(context);
        ULONG written = 0;
        sink->hr = sink->stream->Write(data, ULONG(size), &written);
        return SUCCEEDED(sink->hr) && written == ULONG(size) ? size : -1;
      }
      static int Close(void*) { return 0; }
    } sink{stream};
    const char* encoding = tree_->declaredEncoding.empty() ? "UTF-8" : tree_->declaredEncoding.c_str();
    ErrorSink errors;
    LibxmlScope scope(&errors, nullptr);
    xmlSaveCtxtPtr save =
        xmlSaveToIO(Sink::Write, Sink::Close, &sink, encoding, tree_->hasDeclaration ? 0 : XML_SAVE_NO_DECL);
    long rc = -1;
    if (save) {
      rc = xmlSaveDoc(save, tree_->doc);
      // Closing flushes what is still buffered and frees the context, so it must run even after
      // xmlSaveDoc has failed; its own failure also counts.
      rc = xmlSaveClose(save) < 0 ? -1 : rc;
    }
    if (rc < 0 || FAILED(sink.hr)) {
      std::string text = errors.has ? "The document cannot be saved: " + errors.message
                                    : std::string("The document cannot be written to the stream.");
      // A failing code from the stream is passed on as it is. A short write or an error inside
      // libxml2 leaves sink.hr successful, so STG_E_WRITEFAULT stands in for it.
      return ComSetErrorInfo(FAILED(sink.hr) ? sink.hr : STG_E_WRITEFAULT, FromUtf8(text.data(), text.size()).c_str(),
                             IID_IXMLDOMDocument);
    }
    return S_OK;
  }

  [[nodiscard]] HRESULT SaveTo(const std::string& path) {
    // Written whole beside the target and put over it, so that a failed or killed save leaves the old
    // file and nothing more.
    WholeFile file;
    // A file saved over keeps its rights (an owner-only temporary file stays the owner's alone).
    struct stat target {};
    // When a file is being replaced, the new one is opened with 0600, so its contents are not open
    // to others before the old mode is applied. The mask 07777 keeps the permission bits of
    // st_mode and drops the file type.
    const bool replacing = ::stat(path.c_str(), &target) == 0;
    if (const int opened = file.Open(path, replacing ? 0600 : 0666); opened != 0) {
      std::string text = CannotSaveText(path, opened);
      return ComSetErrorInfo(STG_E_ACCESSDENIED, FromUtf8(text.data(), text.size()).c_str(), IID_IXMLDOMDocument);
    }
    int cause = replacing ? file.SetMode(target.st_mode & 07777) : 0;
    const char* encoding = tree_->declaredEncoding.empty() ? "UTF-8" : tree_->declaredEncoding.c_str();
    int options = tree_->hasDeclaration ? 0 : XML_SAVE_NO_DECL;
    ErrorSink sink;
    long written = -1;
    if (cause == 0) {
      LibxmlScope scope(&sink, nullptr);
      // libxml2 hands a file its bytes some 4000 at a time: they are gathered here and written in long runs.
      static constexpr size_t kRun = 1 << 20;
      struct Gathered {
        WholeFile* file = nullptr;
        std::string bytes;
        int failed = 0;
        // The first write error sticks in failed. Later calls write nothing more and only empty
        // the buffer, so the cause reported in the end is the original one.
        bool Flush() {
          if (failed == 0) failed = file->Write(bytes.data(), bytes.size());
          bytes.clear();
          return failed == 0;
        }
        static int Write(void* context, const char* data, int size) {
          auto* self = static_cast<Gathered*>(context);
          self->bytes.append(data, size_t(size));
          return self->bytes.size() < kRun || self->Flush() ? size : -1;
        }
        // Writes the last run, shorter than kRun. Its failure surfaces through xmlSaveClose, which
        // is why the save's outcome is not known until the context is closed.
        static int Close(void* context) { return static_cast<Gathered*>(context)->Flush() ? 0 : -1; }
      } gathered;
      gathered.file = &file;
      // A run is flushed once it reaches kRun, so the buffer can overshoot by part of one write.
      // The extra 8192 bytes leave room for a write of some 4000 without reallocating.
      gathered.bytes.reserve(kRun + 8192);
      xmlSaveCtxtPtr save = xmlSaveToIO(Gathered::Write, Gathered::Close, &gathered, encoding, options);
      if (save) {
        long rc = xmlSaveDoc(save, tree_->doc);
        long closed = xmlSaveClose(save);
        written = (rc < 0 || closed < 0) ? -1 : closed;
      }
      // Stays 0 when the file took all it was given and libxml2 itself failed; the message below
      // is then built from the library's reason, if there is one.
      if (written < 0) cause = gathered.failed;
    }
    bool ok = cause == 0 && written >= 0;
    if (ok) {
      // Reached only after the whole document has been written and flushed, since this step puts
      // the new file in the old one's place.
      cause = file.Commit(true);
      ok = cause == 0;
    }
    if (!ok) {
      // The system's cause is named as such (a full disk, a file-size limit): the user can act on it, unlike
      // the library's bare write fault.
      std::string text = cause != 0 || !sink.has ? CannotSaveText(path, cause, encoding)
                                                 : "Nie można zapisać dokumentu: " + sink.reason + ".";
      return ComSetErrorInfo(STG_E_WRITEFAULT, FromUtf8(text.data(), text.size()).c_str(), IID_IXMLDOMDocument);
    }
    return S_OK;
  }

  bool async_ = true;
  bool validateOnParse_ = true;
  bool resolveExternals_ = false;
  bool ignoreSignatures_ = false;
  ParseOptions options_;
  // Kept beside the parsed pairs because getProperty gives back the text exactly as it was set,
  // including a default namespace that the pairs leave out.
  std::wstring selectionNamespacesText_;
  std::vector<std::pair<std::string, std::string>> selectionNamespaces_;
  // An owned reference, or null when no schemas are set: taken in putref_schemas, released there
  // on replacement and in the destructor.
  IXMLDOMSchemaCollection* schemas_ = nullptr;
  ErrorRecord error_;
  std::wstring url_;
};

void AddRefDocument(Document* document) { document->AddRef(); }
void ReleaseDocument(Document* document) { document->Release(); }
// Returns a new reference, which the caller must release.
IXMLDOMDocument* AsDocumentInterface(Document* document) {
  document->AddRef();
  return document;
}

// Makes a new object on each call for elements, attributes and other nodes, so two wrappers of one
// node are different pointers. The document node gives the owner itself while it still holds this
// tree; after another load the owner stands for other content, and a plain node over the old tree
// is returned instead.
IXMLDOMNode* Wrap(Document* owner, const std::shared_ptr<Tree>& tree, xmlNodePtr node) {
  if (!node) return nullptr;
  switch (node->type) {
    case XML_DOCUMENT_NODE:
      if (owner->CurrentTree() == tree) {
        owner->AddRef();
        return owner;
      }
      return new PlainNode(owner, tree, node);
    case XML_ELEMENT_NODE:
      return new ElementNode(owner, tree, node);
    case XML_ATTRIBUTE_NODE:
      return new AttributeNode(owner, tree, node);
    case XML_NAMESPACE_DECL:
      // libxml2 keeps a namespace declaration in an xmlNs, which lacks the layout of xmlNode, so
      // no node object may be built on it.
      return nullptr;
    default:
      return new PlainNode(owner, tree, node);
  }
}

[[nodiscard]] HRESULT ReturnNode(Document* owner, const std::shared_ptr<Tree>& tree, xmlNodePtr node,
                                 IXMLDOMNode** out) {
  *out = Wrap(owner, tree, node);
  return *out ? S_OK : S_FALSE;
}

// The nodes returned are bare pointers into the tree, valid as long as the caller holds that tree.
// An empty document selects nothing and is no error, though an empty expression is refused first.
[[nodiscard]] HRESULT EvaluateXPath(Document* owner, const std::shared_ptr<Tree>& tree, xmlNodePtr context, BSTR query,
                                    std::vector<xmlNodePtr>* nodes) {
  nodes->clear();
  std::string expression = ToUtf8(query);
  if (expression.empty()) return ComSetErrorInfo(E_INVALIDARG, L"The XPath expression is empty.", IID_IXMLDOMNode);
  if (!tree->doc) return S_OK;
  ErrorSink sink;
  LibxmlScope scope(&sink, nullptr);
  xmlXPathContextPtr xpath = xmlXPathNewContext(tree->doc);
  if (!xpath) return E_OUTOFMEMORY;
  xpath->node = context ? context : reinterpret_cast<xmlNodePtr>(tree->doc);
  for (const auto& ns : owner->SelectionNamespaces())
    // A prefix left unbound would make the expression select nothing, or fail for another reason.
    if (EsfFailsAt("xmlXPathRegisterNs") ||
        xmlXPathRegisterNs(xpath, BAD_CAST ns.first.c_str(), BAD_CAST ns.second.c_str()) != 0) {
      xmlXPathFreeContext(xpath);
      std::string text = "The selection namespace " + ns.first + "=\"" + ns.second + "\" cannot be bound.";
      return ComSetErrorInfo(E_FAIL, FromUtf8(text.data(), text.size()).c_str(), IID_IXMLDOMNode);
    }
  xmlXPathObjectPtr result = xmlXPathEvalExpression(BAD_CAST expression.c_str(), xpath);
  HRESULT hr = S_OK;
  if (!result) {
    std::string text = "XPath expression \"" + expression + "\" fails: " + (sink.has ? sink.message : "invalid");
    hr = ComSetErrorInfo(E_FAIL, FromUtf8(text.data(), text.size()).c_str(), IID_IXMLDOMNode);
  } else if (result->type != XPATH_NODESET) {
    std::string text = "XPath expression \"" + expression + "\" does not select nodes.";
    hr = ComSetErrorInfo(E_FAIL, FromUtf8(text.data(), text.size()).c_str(), IID_IXMLDOMNode);
  } else if (result->nodesetval) {
    for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
      xmlNodePtr n = result->nodesetval->nodeTab[i];
      // Namespace nodes in a result are copies that belong to the node set and are freed with it
      // below, so keeping their pointers would leave them dangling. The other nodes belong to the
      // document.
      if (n && n->type != XML_NAMESPACE_DECL) nodes->push_back(n);
    }
  }
  if (result) xmlXPathFreeObject(result);
  xmlXPathFreeContext(xpath);
  return hr;
}

// *keep receives a share of the tree, so the returned pointer stays valid after the document is
// released or loads something else. Null means either a foreign object or an empty document.
xmlDocPtr DocumentTreeOf(IUnknown* unknown, std::shared_ptr<Tree>* keep) {
  void* p = nullptr;
  if (!unknown || FAILED(unknown->QueryInterface(IID_EsfMsxmlDocument, &p)) || !p) return nullptr;
  auto* document = static_cast<Document*>(p);
  *keep = document->CurrentTree();
  document->Release();
  return (*keep)->doc;
}

}  // namespace esf_msxml

[[nodiscard]] HRESULT LoadXmlBytes(IXMLDOMDocument* document, const void* data, size_t size, VARIANT_BOOL* success) {
  void* p = nullptr;
  if (!document || FAILED(document->QueryInterface(esf_msxml::IID_EsfMsxmlDocument, &p)) || !p) return E_INVALIDARG;
  // QueryMore hands out this as a Document pointer through void*, so the cast back must name
  // exactly that type. An object from elsewhere does not know the private id and was refused
  // above.
  auto* own = static_cast<esf_msxml::Document*>(p);
  const HRESULT hr = own->LoadBytes(data, size, success);
  own->Release();
  return hr;
}

[[nodiscard]] HRESULT ValidateXmlBytes(IXMLDOMDocument2* document, const void* data, size_t size, VARIANT_BOOL* success,
                                       IXMLDOMParseError** error, bool asUtf8) {
  void* p = nullptr;
  if (!document || FAILED(document->QueryInterface(esf_msxml::IID_EsfMsxmlDocument, &p)) || !p) return E_INVALIDARG;
  auto* own = static_cast<esf_msxml::Document*>(p);
  const HRESULT hr = own->CheckBytes(data, size, success, error, asUtf8);
  own->Release();
  return hr;
}

HRESULT CreateDOMDocument60(IXMLDOMDocument2** document) {
  if (!document) return E_POINTER;
  *document = new esf_msxml::Document();
  return S_OK;
}
