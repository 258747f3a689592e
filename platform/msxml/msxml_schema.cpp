// XMLSchemaCache60: a set of schemas by namespace, compiled together into one libxml2 schema.
#include <libxml/xmlschemas.h>

#include <mutex>
#include <string_view>
#include <vector>

#include "platform/base/text_util.h"
#include "platform/com/comdef.h"
#include "platform/com/runtime.h"
#include "platform/msxml/msxml_internal.h"

namespace esf_msxml {

struct CompiledSchema {
  xmlSchemaPtr schema = nullptr;
  CompiledSchema() = default;
  CompiledSchema(const CompiledSchema&) = delete;
  CompiledSchema& operator=(const CompiledSchema&) = delete;
  ~CompiledSchema() {
    if (schema) xmlSchemaFree(schema);
  }
};

namespace {
const char kXsdNamespace[] = "http://www.w3.org/2001/XMLSchema";
// The added schemas are served to the compiler under these addresses; a relative reference inside
// one of them resolves to "esf-cache:///name", which is handed to the locator as the bare name.
const char kCacheBase[] = "esf-cache:///";

struct RootState {
  xmlParserCtxtPtr ctxt = nullptr;
  bool found = false;
  bool isSchema = false;
  std::string targetNamespace;
};

void OnRootElement(void* ctx, const xmlChar* localname, const xmlChar*, const xmlChar* uri, int, const xmlChar**,
                   int attributeCount, int, const xmlChar** attributes) {
  auto* state = static_cast<RootState*>(ctx);
  state->found = true;
  state->isSchema = uri && xmlStrEqual(uri, BAD_CAST kXsdNamespace) && xmlStrEqual(localname, BAD_CAST "schema");
  for (int i = 0; i < attributeCount; ++i) {
    const xmlChar** a = attributes + 5 * i;  // local name, prefix, URI, value, value end
    if (!a[2] && xmlStrEqual(a[0], BAD_CAST "targetNamespace"))
      state->targetNamespace.assign(reinterpret_cast<const char*>(a[3]), size_t(a[4] - a[3]));
  }
  xmlStopParser(state->ctxt);
}
}  // namespace

[[nodiscard]] bool ReadSchemaRoot(const unsigned char* data, size_t size, bool* isSchema,
                                  std::string* targetNamespace) {
  if (size < 4 || size > 0x7FFFFFFF) return false;
  ErrorSink sink;
  LibxmlScope scope(&sink, nullptr);
  xmlSAXHandler sax{};
  sax.initialized = XML_SAX2_MAGIC;
  sax.startElementNs = OnRootElement;
  RootState state;
  state.ctxt = xmlCreatePushParserCtxt(&sax, &state, reinterpret_cast<const char*>(data), 4, nullptr);
  if (!state.ctxt) return false;
  xmlCtxtUseOptions(state.ctxt, XML_PARSE_NONET);
  xmlParseChunk(state.ctxt, reinterpret_cast<const char*>(data) + 4, int(size - 4), 1);
  if (state.ctxt->myDoc) xmlFreeDoc(state.ctxt->myDoc);
  xmlFreeParserCtxt(state.ctxt);
  *isSchema = state.isSchema;
  *targetNamespace = state.targetNamespace;
  return state.found;
}

namespace {
// The target namespace of a schema document; false when its root is no xsd:schema.
bool SchemaNamespace(xmlDocPtr doc, std::string* ns) {
  xmlNodePtr root = doc ? xmlDocGetRootElement(doc) : nullptr;
  if (!root || !root->ns || !xmlStrEqual(root->ns->href, BAD_CAST kXsdNamespace) ||
      !xmlStrEqual(root->name, BAD_CAST "schema"))
    return false;
  xmlChar* tns = xmlGetNoNsProp(root, BAD_CAST "targetNamespace");
  *ns = tns ? reinterpret_cast<const char*>(tns) : "";
  xmlFree(tns);
  return true;
}
}  // namespace

class SchemaCache final : public ComBase<IXMLDOMSchemaCollection> {
 public:
  // The layer finds its own cache behind an interface pointer by this id.
  void* QueryMore(REFIID iid) override { return iid == IID_EsfMsxmlSchemaCache ? this : nullptr; }

  [[nodiscard]] HRESULT add(BSTR namespaceURI, VARIANT schema) override {
    std::string ns = ToUtf8(namespaceURI);
    std::string bytes;
    std::string declared;
    std::string_view located;
    XsdLocator source;
    bool isSchema = false;
    if (schema.vt == VT_UNKNOWN || schema.vt == VT_DISPATCH) {
      std::shared_ptr<Tree> keep;
      xmlDocPtr doc = DocumentTreeOf(schema.punkVal, &keep);
      if (!doc) return ComSetErrorInfo(E_INVALIDARG, L"The schema document is empty.", IID_IXMLDOMSchemaCollection);
      isSchema = SchemaNamespace(doc, &declared);
      if (isSchema) {
        xmlChar* text = nullptr;
        int size = 0;
        xmlDocDumpMemoryEnc(doc, &text, &size, "UTF-8");
        if (!text) return E_OUTOFMEMORY;
        bytes.assign(reinterpret_cast<const char*>(text), size_t(size));
        xmlFree(text);
      }
    } else {
      if (schema.vt == (VT_ARRAY | VT_UI1)) {
        const BYTE* data = nullptr;
        size_t size = 0;
        if (FAILED(ReadByteArrayVariant(&schema, &data, &size))) return E_INVALIDARG;
        bytes.assign(reinterpret_cast<const char*>(data), size);
      } else if (schema.vt == VT_BSTR) {
        std::string address = ToUtf8(schema.bstrVal);
        const unsigned char* data = nullptr;
        size_t size = 0;
        if (!locator_ || !locator_(address, &data, &size)) {
          std::string text = "The schema address is not among the known schemas: " + address;
          return ComSetErrorInfo(E_FAIL, FromUtf8(text.data(), text.size()).c_str(), IID_IXMLDOMSchemaCollection);
        }
        // The locator's schemas outlive it: the entry keeps the locator and reads them where they lie.
        located = std::string_view(reinterpret_cast<const char*>(data), size);
        source = locator_;
      } else {
        return E_INVALIDARG;
      }
      const std::string_view text = source ? located : std::string_view(bytes);
      // Only the root is read here; the whole schema is read when the set is compiled.
      if (!ReadSchemaRoot(reinterpret_cast<const unsigned char*>(text.data()), text.size(), &isSchema, &declared))
        return ComSetErrorInfo(E_FAIL, L"The schema has no root element.", IID_IXMLDOMSchemaCollection);
    }
    if (!isSchema) return ComSetErrorInfo(E_FAIL, L"The document is not an XML schema.", IID_IXMLDOMSchemaCollection);
    if (declared != ns) {
      std::string text = "The schema's targetNamespace \"" + declared + "\" differs from \"" + ns + "\".";
      return ComSetErrorInfo(E_FAIL, FromUtf8(text.data(), text.size()).c_str(), IID_IXMLDOMSchemaCollection);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    Invalidate();
    for (Entry& e : entries_) {
      if (e.ns == ns) {
        e = Entry{ns, std::move(bytes), located, std::move(source)};
        return S_OK;
      }
    }
    entries_.push_back(Entry{ns, std::move(bytes), located, std::move(source)});
    return S_OK;
  }
  [[nodiscard]] HRESULT remove(BSTR namespaceURI) override {
    std::string ns = ToUtf8(namespaceURI);
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->ns == ns) {
        entries_.erase(it);
        Invalidate();
        return S_OK;
      }
    }
    return S_FALSE;
  }
  [[nodiscard]] HRESULT get_length(long* length) override {
    if (!length) return E_POINTER;
    std::lock_guard<std::mutex> lock(mutex_);
    *length = long(entries_.size());
    return S_OK;
  }
  [[nodiscard]] HRESULT get_namespaceURI(long index, BSTR* uri) override {
    if (!uri) return E_POINTER;
    *uri = nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    if (index < 0 || size_t(index) >= entries_.size()) return E_INVALIDARG;
    const std::string& ns = entries_[size_t(index)].ns;
    return ReturnBstr(FromUtf8(ns.data(), ns.size()), uri);
  }
  [[nodiscard]] HRESULT put_locator(const XsdLocator& locator) override {
    std::lock_guard<std::mutex> lock(mutex_);
    locator_ = locator;
    Invalidate();
    return S_OK;
  }
  [[nodiscard]] HRESULT compile(BSTR* reason) override {
    if (reason) *reason = nullptr;
    std::string error;
    if (Compiled(&error)) return S_OK;
    // The set stays refused by its own code; a reason that cannot be allocated is left null.
    if (reason) (void)ReturnBstr(FromUtf8(error.data(), error.size()), reason);
    return XML_E_SCHEMA_SET;
  }

  // The compiled set, compiled at the first call after a change; null with the reason when it fails.
  std::shared_ptr<CompiledSchema> Compiled(std::string* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!upToDate_) {
      Compile();
      upToDate_ = true;
    }
    if (!compiled_ && error) *error = compileError_;
    return compiled_;
  }

 private:
  struct Entry {
    std::string ns;
    std::string owned;
    std::string_view located;  // the locator's bytes, when it gave them
    XsdLocator source;         // holds what located points into
    std::string_view Bytes() const { return source ? located : std::string_view(owned); }
  };

  void Invalidate() {
    upToDate_ = false;
    compiled_.reset();
    compileError_.clear();
  }

  bool Resolve(const std::string& address, const unsigned char** data, size_t* size) const {
    if (address.compare(0, sizeof(kCacheBase) - 1, kCacheBase) == 0) {
      std::string rest = address.substr(sizeof(kCacheBase) - 1);
      size_t digits = rest.find_first_not_of("0123456789");
      if (digits > 0 && digits != std::string::npos && rest.substr(digits) == ".xsd") {
        size_t index = std::stoul(rest.substr(0, digits));
        if (index < entries_.size()) {
          const std::string_view bytes = entries_[index].Bytes();
          *data = reinterpret_cast<const unsigned char*>(bytes.data());
          *size = bytes.size();
          return true;
        }
        return false;
      }
      return locator_ && locator_(rest, data, size);
    }
    return locator_ && locator_(address, data, size);
  }

  // One wrapper schema imports every namespace held (a schema without target namespace is included),
  // so that the compiled set knows them all; a namespace that several schemas import is read once.
  void Compile() {
    if (entries_.empty()) {
      compileError_ = "The schema cache holds no schema.";
      return;
    }
    std::string wrapper = std::string("<xsd:schema xmlns:xsd=\"") + kXsdNamespace + "\">";
    for (size_t i = 0; i < entries_.size(); ++i) {
      std::string location = kCacheBase + std::to_string(i) + ".xsd";
      if (entries_[i].ns.empty())
        wrapper += "<xsd:include schemaLocation=\"" + location + "\"/>";
      else
        wrapper += "<xsd:import namespace=\"" + XmlEscaped(entries_[i].ns, XmlEscape::kAttribute) +
                   "\" schemaLocation=\"" + location + "\"/>";
    }
    wrapper += "</xsd:schema>";

    XsdLocator resolver = [this](const std::string& address, const unsigned char** data, size_t* size) {
      return Resolve(address, data, size);
    };
    ErrorSink sink;
    LibxmlScope scope(&sink, &resolver);
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewMemParserCtxt(wrapper.data(), int(wrapper.size()));
    if (!parser) {
      compileError_ = "Out of memory.";
      return;
    }
    xmlSchemaSetParserStructuredErrors(parser, ErrorSink::Handler, &sink);
    xmlSchemaPtr schema = xmlSchemaParse(parser);
    xmlSchemaFreeParserCtxt(parser);
    if (!schema || sink.has) {
      if (schema) xmlSchemaFree(schema);
      compileError_ = sink.has ? sink.message : "The schemas do not compile.";
      if (!scope.FirstRefused().empty()) compileError_ += " (refused schema address: " + scope.FirstRefused() + ")";
      return;
    }
    compiled_ = std::make_shared<CompiledSchema>();
    compiled_->schema = schema;
  }

  std::mutex mutex_;
  std::vector<Entry> entries_;
  XsdLocator locator_;
  bool upToDate_ = false;
  std::shared_ptr<CompiledSchema> compiled_;
  std::string compileError_;
};

std::shared_ptr<CompiledSchema> GetCompiledSchema(SchemaCache* cache, std::string* error) {
  return cache->Compiled(error);
}

bool ValidateAgainst(const CompiledSchema& schema, xmlDocPtr doc, ErrorRecord* error) {
  ErrorSink sink;
  LibxmlScope scope(&sink, nullptr);
  xmlSchemaValidCtxtPtr validator = xmlSchemaNewValidCtxt(schema.schema);
  if (!validator) {
    error->code = E_OUTOFMEMORY;
    error->reason = L"Out of memory.";
    return false;
  }
  xmlSchemaSetValidStructuredErrors(validator, ErrorSink::Handler, &sink);
  int rc = xmlSchemaValidateDoc(validator, doc);
  xmlSchemaFreeValidCtxt(validator);
  if (rc == 0) return true;
  *error = sink.SchemaInvalid();
  return false;
}

ErrorRecord ErrorSink::SchemaInvalid() const {
  ErrorRecord record;
  record.code = XML_E_SCHEMA_INVALID;
  record.reason = has ? FromUtf8(reason.data(), reason.size()) : std::wstring(L"dokument nie jest zgodny ze schematem");
  record.line = line;
  record.linepos = column;
  return record;
}

xmlSchemaPtr SchemaOf(const CompiledSchema& schema) { return schema.schema; }

SchemaCache* SchemaCacheFromUnknown(IUnknown* unknown) {
  void* p = nullptr;
  if (!unknown || FAILED(unknown->QueryInterface(IID_EsfMsxmlSchemaCache, &p))) return nullptr;
  return static_cast<SchemaCache*>(p);
}

void ReleaseSchemaCache(SchemaCache* cache) { cache->Release(); }

}  // namespace esf_msxml

HRESULT CreateXMLSchemaCache60(IXMLDOMSchemaCollection** cache) {
  if (!cache) return E_POINTER;
  *cache = new esf_msxml::SchemaCache();
  return S_OK;
}

HRESULT MsxmlCreateInstance(REFCLSID clsid, IUnknown* outer, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  IUnknown* created = nullptr;
  if (clsid == CLSID_DOMDocument60) {
    IXMLDOMDocument2* document = nullptr;
    const HRESULT hr = CreateDOMDocument60(&document);
    if (FAILED(hr)) return hr;
    created = document;
  } else if (clsid == CLSID_XMLSchemaCache60) {
    IXMLDOMSchemaCollection* cache = nullptr;
    const HRESULT hr = CreateXMLSchemaCache60(&cache);
    if (FAILED(hr)) return hr;
    created = cache;
  } else {
    return CLASS_E_CLASSNOTAVAILABLE;
  }
  HRESULT hr = created->QueryInterface(iid, object);
  created->Release();
  return hr;
}

HRESULT MsxmlGetClassObject(REFCLSID clsid, REFIID iid, void** factory) {
  if (!factory) return E_POINTER;
  *factory = nullptr;
  if (clsid != CLSID_DOMDocument60 && clsid != CLSID_XMLSchemaCache60) return CLASS_E_CLASSNOTAVAILABLE;
  return CoCreateProviderFactory(MsxmlCreateInstance, clsid, iid, factory);
}
