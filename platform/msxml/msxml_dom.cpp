// DOMDocument60 and its nodes over libxml2 trees.
#include <fcntl.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/base/text_util.h"
#include "platform/base/whole_file.h"
#include "platform/com/comdef.h"
#include "platform/com/stream.h"
#include "platform/msxml/msxml_internal.h"

namespace esf_msxml {
namespace {

const char kXmlDsigNamespace[] = "http://www.w3.org/2000/09/xmldsig#";

// Why a file cannot be saved, in the words of the system the module runs on (Polish, as its own messages),
// naming what the person can act on.
std::string CannotSave(const std::string& path, int cause, const char* encoding = nullptr) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string head = "Nie można zapisać pliku " + path;
  switch (cause) {
    case 0:
      return head + (encoding ? std::string(" w kodowaniu ") + encoding : std::string()) + ".";
    case ENOENT:
      return head + ": folder " + folder + " nie istnieje.";
    case ENOTDIR:
      return head + ": " + folder + " nie jest folderem.";
    case EACCES:
    case EPERM:
      return head + ": brak uprawnień do zapisu w folderze " + folder + ".";
    case EROFS:
      return head + ": dysk jest tylko do odczytu.";
    case ENOSPC:
    case EDQUOT:
      return head + ": dysk jest pełny.";
    default:
      return head + " (" + std::strerror(cause) + ").";
  }
}

bool IsTrue(const VARIANT& v, bool* out) {
  VARIANT b;
  VariantInit(&b);
  if (FAILED(VariantChangeType(&b, &v, 0, VT_BOOL))) return false;
  *out = b.boolVal != VARIANT_FALSE;
  return true;
}

std::string QualifiedName(xmlNodePtr node) {
  std::string name = node->name ? reinterpret_cast<const char*>(node->name) : "";
  if ((node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE) && node->ns && node->ns->prefix)
    return std::string(reinterpret_cast<const char*>(node->ns->prefix)) + ":" + name;
  return name;
}

std::wstring NodeText(xmlNodePtr node) {
  xmlChar* content = xmlNodeGetContent(node);
  std::wstring text = FromUtf8(content);
  xmlFree(content);
  return text;
}

std::string DumpNode(xmlDocPtr doc, xmlNodePtr node) {
  if (node->type == XML_ATTRIBUTE_NODE) {
    std::string out = QualifiedName(node) + "=\"";
    xmlChar* value = xmlNodeGetContent(node);
    if (value) AppendXmlEscaped(out, reinterpret_cast<const char*>(value), XmlEscape::kAttribute);
    xmlFree(value);
    return out + "\"";
  }
  xmlBufferPtr buffer = xmlBufferCreate();
  if (!buffer) return std::string();
  xmlNodeDump(buffer, doc, node, 0, 0);
  std::string out(reinterpret_cast<const char*>(xmlBufferContent(buffer)), size_t(xmlBufferLength(buffer)));
  xmlBufferFree(buffer);
  return out;
}

DOMNodeType TypeOf(xmlNodePtr node) {
  switch (node->type) {
    case XML_ELEMENT_NODE:
      return NODE_ELEMENT;
    case XML_ATTRIBUTE_NODE:
      return NODE_ATTRIBUTE;
    case XML_TEXT_NODE:
      return NODE_TEXT;
    case XML_CDATA_SECTION_NODE:
      return NODE_CDATA_SECTION;
    case XML_ENTITY_REF_NODE:
      return NODE_ENTITY_REFERENCE;
    case XML_ENTITY_DECL:
    case XML_ENTITY_NODE:
      return NODE_ENTITY;
    case XML_PI_NODE:
      return NODE_PROCESSING_INSTRUCTION;
    case XML_COMMENT_NODE:
      return NODE_COMMENT;
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
      return NODE_DOCUMENT;
    case XML_DTD_NODE:
    case XML_DOCUMENT_TYPE_NODE:
      return NODE_DOCUMENT_TYPE;
    case XML_DOCUMENT_FRAG_NODE:
      return NODE_DOCUMENT_FRAGMENT;
    case XML_NOTATION_NODE:
      return NODE_NOTATION;
    default:
      return NODE_INVALID;
  }
}

// "xmlns:a='uri' xmlns:b="uri"" as prefix/URI pairs; false when the text is not of that form.
bool ParseSelectionNamespaces(const std::string& text, std::vector<std::pair<std::string, std::string>>* out) {
  out->clear();
  size_t i = 0;
  auto skip = [&] {
    while (i < text.size() && std::strchr(" \t\r\n", text[i])) ++i;
  };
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
      if (prefix.empty()) return false;
    }
    skip();
    if (i == text.size() || text[i] != '=') return false;
    ++i;
    skip();
    if (i == text.size() || (text[i] != '\'' && text[i] != '"')) return false;
    char quote = text[i++];
    size_t end = text.find(quote, i);
    if (end == std::string::npos) return false;
    // A default namespace cannot be used by XPath 1.0 names; it is accepted and has no effect.
    if (!prefix.empty()) out->emplace_back(prefix, text.substr(i, end - i));
    i = end + 1;
  }
}

}  // namespace

class Document;
IXMLDOMNode* Wrap(Document* owner, const std::shared_ptr<Tree>& tree, xmlNodePtr node);
[[nodiscard]] HRESULT ReturnNode(Document* owner, const std::shared_ptr<Tree>& tree, xmlNodePtr node,
                                 IXMLDOMNode** out);
[[nodiscard]] HRESULT EvaluateXPath(Document* owner, const std::shared_ptr<Tree>& tree, xmlNodePtr context, BSTR query,
                                    std::vector<xmlNodePtr>* nodes);
void AddRefDocument(Document* document);
void ReleaseDocument(Document* document);
IXMLDOMDocument* AsDocumentInterface(Document* document);

// ---- parse error ---------------------------------------------------------------------------------
class ParseErrorObject final : public ComBase<IXMLDOMParseError> {
 public:
  explicit ParseErrorObject(ErrorRecord record) : record_(std::move(record)) {}
  HRESULT get_errorCode(long* code) override { return Put(code, record_.code); }
  HRESULT get_url(BSTR* url) override { return ReturnBstr(record_.url, url); }
  HRESULT get_reason(BSTR* reason) override { return ReturnBstr(record_.reason, reason); }
  HRESULT get_srcText(BSTR* text) override { return ReturnBstr(std::wstring(), text); }
  HRESULT get_line(long* line) override { return Put(line, record_.line); }
  HRESULT get_linepos(long* position) override { return Put(position, record_.linepos); }
  HRESULT get_filepos(long* position) override { return Put(position, 0); }

 private:
  [[nodiscard]] static HRESULT Put(long* out, long value) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
  }
  ErrorRecord record_;
};

// ---- node lists ----------------------------------------------------------------------------------
class NodeList final : public ComBase<IXMLDOMNodeList> {
 public:
  NodeList(Document* owner, std::shared_ptr<Tree> tree, std::vector<xmlNodePtr> nodes)
      : owner_(owner), tree_(std::move(tree)), nodes_(std::move(nodes)) {
    AddRefDocument(owner_);
  }
  ~NodeList() override { ReleaseDocument(owner_); }
  HRESULT get_item(long index, IXMLDOMNode** node) override {
    if (!node) return E_POINTER;
    if (index < 0 || size_t(index) >= nodes_.size()) {
      *node = nullptr;
      return S_FALSE;
    }
    return ReturnNode(owner_, tree_, nodes_[size_t(index)], node);
  }
  HRESULT get_length(long* length) override {
    if (!length) return E_POINTER;
    *length = long(nodes_.size());
    return S_OK;
  }
  HRESULT nextNode(IXMLDOMNode** node) override {
    if (!node) return E_POINTER;
    if (next_ >= nodes_.size()) {
      *node = nullptr;
      return S_FALSE;
    }
    return ReturnNode(owner_, tree_, nodes_[next_++], node);
  }
  HRESULT reset() override {
    next_ = 0;
    return S_OK;
  }

 private:
  Document* owner_;
  std::shared_ptr<Tree> tree_;
  std::vector<xmlNodePtr> nodes_;
  size_t next_ = 0;
};

class AttributeMap final : public ComBase<IXMLDOMNamedNodeMap> {
 public:
  AttributeMap(Document* owner, std::shared_ptr<Tree> tree, xmlNodePtr element)
      : owner_(owner), tree_(std::move(tree)), element_(element) {
    AddRefDocument(owner_);
  }
  ~AttributeMap() override { ReleaseDocument(owner_); }
  HRESULT getNamedItem(BSTR name, IXMLDOMNode** node) override {
    if (!node) return E_POINTER;
    std::string wanted = ToUtf8(name);
    for (xmlAttrPtr a = element_->properties; a; a = a->next)
      if (QualifiedName(reinterpret_cast<xmlNodePtr>(a)) == wanted)
        return ReturnNode(owner_, tree_, reinterpret_cast<xmlNodePtr>(a), node);
    *node = nullptr;
    return S_FALSE;
  }
  HRESULT get_item(long index, IXMLDOMNode** node) override {
    if (!node) return E_POINTER;
    xmlAttrPtr a = element_->properties;
    for (long i = 0; a && i < index; ++i) a = a->next;
    if (index < 0 || !a) {
      *node = nullptr;
      return S_FALSE;
    }
    return ReturnNode(owner_, tree_, reinterpret_cast<xmlNodePtr>(a), node);
  }
  HRESULT get_length(long* length) override {
    if (!length) return E_POINTER;
    long n = 0;
    for (xmlAttrPtr a = element_->properties; a; a = a->next) ++n;
    *length = n;
    return S_OK;
  }

 private:
  Document* owner_;
  std::shared_ptr<Tree> tree_;
  xmlNodePtr element_;
};

// ---- nodes ---------------------------------------------------------------------------------------
// The node methods shared by every node class and the document. A node keeps its document object
// and its tree alive.
template <class I, class... More>
class NodeImpl : public ComBase<I, CComAlso<IXMLDOMNode, I>, More...> {
 public:
  HRESULT get_nodeName(BSTR* name) override {
    if (!name) return E_POINTER;
    xmlNodePtr n = Self();
    if (!n) return ReturnBstr(L"#document", name);
    switch (n->type) {
      case XML_TEXT_NODE:
        return ReturnBstr(L"#text", name);
      case XML_CDATA_SECTION_NODE:
        return ReturnBstr(L"#cdata-section", name);
      case XML_COMMENT_NODE:
        return ReturnBstr(L"#comment", name);
      case XML_DOCUMENT_NODE:
      case XML_HTML_DOCUMENT_NODE:
        return ReturnBstr(L"#document", name);
      case XML_DOCUMENT_FRAG_NODE:
        return ReturnBstr(L"#document-fragment", name);
      default: {
        std::string q = QualifiedName(n);
        return ReturnBstr(FromUtf8(q.data(), q.size()), name);
      }
    }
  }
  HRESULT get_nodeValue(VARIANT* value) override {
    if (!value) return E_POINTER;
    VariantInit(value);
    xmlNodePtr n = Self();
    switch (n ? n->type : XML_DOCUMENT_NODE) {
      case XML_ATTRIBUTE_NODE:
      case XML_TEXT_NODE:
      case XML_CDATA_SECTION_NODE:
      case XML_COMMENT_NODE:
      case XML_PI_NODE: {
        value->vt = VT_BSTR;
        return ReturnBstr(NodeText(n), &value->bstrVal);
      }
      default:
        value->vt = VT_NULL;
        return S_OK;
    }
  }
  HRESULT get_nodeType(DOMNodeType* type) override {
    if (!type) return E_POINTER;
    xmlNodePtr n = Self();
    *type = n ? TypeOf(n) : NODE_DOCUMENT;
    return S_OK;
  }
  HRESULT get_parentNode(IXMLDOMNode** parent) override {
    if (!parent) return E_POINTER;
    xmlNodePtr n = Self();
    return ReturnNode(owner_, tree_, n && n->type != XML_ATTRIBUTE_NODE ? n->parent : nullptr, parent);
  }
  HRESULT get_childNodes(IXMLDOMNodeList** children) override {
    if (!children) return E_POINTER;
    std::vector<xmlNodePtr> nodes;
    for (xmlNodePtr c = FirstChildOf(Self()); c; c = c->next) nodes.push_back(c);
    *children = new NodeList(owner_, tree_, std::move(nodes));
    return S_OK;
  }
  HRESULT get_firstChild(IXMLDOMNode** child) override {
    if (!child) return E_POINTER;
    return ReturnNode(owner_, tree_, FirstChildOf(Self()), child);
  }
  HRESULT get_lastChild(IXMLDOMNode** child) override {
    if (!child) return E_POINTER;
    xmlNodePtr n = Self();
    return ReturnNode(owner_, tree_, FirstChildOf(n) ? n->last : nullptr, child);
  }
  HRESULT get_previousSibling(IXMLDOMNode** sibling) override {
    if (!sibling) return E_POINTER;
    xmlNodePtr n = Self();
    return ReturnNode(owner_, tree_, HasSiblings(n) ? n->prev : nullptr, sibling);
  }
  HRESULT get_nextSibling(IXMLDOMNode** sibling) override {
    if (!sibling) return E_POINTER;
    xmlNodePtr n = Self();
    return ReturnNode(owner_, tree_, HasSiblings(n) ? n->next : nullptr, sibling);
  }
  HRESULT get_attributes(IXMLDOMNamedNodeMap** attributes) override {
    if (!attributes) return E_POINTER;
    xmlNodePtr n = Self();
    if (!n || n->type != XML_ELEMENT_NODE) {
      *attributes = nullptr;
      return S_FALSE;
    }
    *attributes = new AttributeMap(owner_, tree_, n);
    return S_OK;
  }
  HRESULT get_ownerDocument(IXMLDOMDocument** document) override {
    if (!document) return E_POINTER;
    if (IsDocumentObject()) {
      *document = nullptr;
      return S_FALSE;
    }
    *document = AsDocumentInterface(owner_);
    return S_OK;
  }
  HRESULT hasChildNodes(VARIANT_BOOL* has) override {
    if (!has) return E_POINTER;
    *has = FirstChildOf(Self()) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT get_text(BSTR* text) override {
    if (!text) return E_POINTER;
    xmlNodePtr n = Self();
    return ReturnBstr(n ? NodeText(n) : std::wstring(), text);
  }
  HRESULT get_xml(BSTR* xml) override {
    if (!xml) return E_POINTER;
    xmlNodePtr n = Self();
    if (!n) return ReturnBstr(std::wstring(), xml);
    std::string out;
    if (n->type == XML_DOCUMENT_NODE) {
      if (tree_->hasDeclaration) {
        out = "<?xml version=\"";
        out += tree_->doc->version ? reinterpret_cast<const char*>(tree_->doc->version) : "1.0";
        out += tree_->doc->standalone == 1 ? "\" standalone=\"yes\"?>\r\n" : "\"?>\r\n";
      }
      for (xmlNodePtr c = n->children; c; c = c->next) out += DumpNode(tree_->doc, c) + "\r\n";
    } else {
      out = DumpNode(tree_->doc, n);
    }
    return ReturnBstr(FromUtf8(out.data(), out.size()), xml);
  }
  HRESULT get_namespaceURI(BSTR* uri) override {
    if (!uri) return E_POINTER;
    xmlNodePtr n = Self();
    bool named = n && (n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE) && n->ns;
    return ReturnBstrUtf8(named ? n->ns->href : nullptr, uri);
  }
  HRESULT get_prefix(BSTR* prefix) override {
    if (!prefix) return E_POINTER;
    xmlNodePtr n = Self();
    bool named = n && (n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE) && n->ns;
    return ReturnBstrUtf8(named ? n->ns->prefix : nullptr, prefix);
  }
  HRESULT get_baseName(BSTR* name) override {
    if (!name) return E_POINTER;
    xmlNodePtr n = Self();
    bool named = n && (n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE || n->type == XML_PI_NODE ||
                       n->type == XML_ENTITY_REF_NODE);
    return ReturnBstrUtf8(named ? n->name : nullptr, name);
  }
  HRESULT selectNodes(BSTR query, IXMLDOMNodeList** result) override {
    if (!result) return E_POINTER;
    *result = nullptr;
    std::vector<xmlNodePtr> nodes;
    HRESULT hr = EvaluateXPath(owner_, tree_, Self(), query, &nodes);
    if (FAILED(hr)) return hr;
    *result = new NodeList(owner_, tree_, std::move(nodes));
    return S_OK;
  }
  HRESULT selectSingleNode(BSTR query, IXMLDOMNode** result) override {
    if (!result) return E_POINTER;
    *result = nullptr;
    std::vector<xmlNodePtr> nodes;
    HRESULT hr = EvaluateXPath(owner_, tree_, Self(), query, &nodes);
    if (FAILED(hr)) return hr;
    return ReturnNode(owner_, tree_, nodes.empty() ? nullptr : nodes.front(), result);
  }

 protected:
  // The document object is its own owner and holds no reference on itself.
  NodeImpl(Document* owner, std::shared_ptr<Tree> tree, xmlNodePtr node, bool isDocument = false)
      : owner_(owner), tree_(std::move(tree)), node_(node), isDocument_(isDocument) {
    if (!isDocument_) AddRefDocument(owner_);
  }
  ~NodeImpl() override {
    if (!isDocument_) ReleaseDocument(owner_);
  }
  bool IsDocumentObject() const { return isDocument_; }
  xmlNodePtr Self() const { return node_; }
  Document* owner_;
  std::shared_ptr<Tree> tree_;
  xmlNodePtr node_;
  bool isDocument_;

 private:
  // Entity references and attributes keep their content to themselves here: an entity reference's
  // children belong to the declaration.
  static xmlNodePtr FirstChildOf(xmlNodePtr n) {
    if (!n || n->type == XML_ENTITY_REF_NODE) return nullptr;
    return n->children;
  }
  static bool HasSiblings(xmlNodePtr n) { return n && n->type != XML_ATTRIBUTE_NODE && n->type != XML_DOCUMENT_NODE; }
};

class PlainNode final : public NodeImpl<IXMLDOMNode> {
 public:
  PlainNode(Document* owner, std::shared_ptr<Tree> tree, xmlNodePtr node) : NodeImpl(owner, std::move(tree), node) {}
};

class ElementNode final : public NodeImpl<IXMLDOMElement> {
 public:
  ElementNode(Document* owner, std::shared_ptr<Tree> tree, xmlNodePtr node) : NodeImpl(owner, std::move(tree), node) {}
  HRESULT get_tagName(BSTR* name) override { return get_nodeName(name); }
  HRESULT getAttribute(BSTR name, VARIANT* value) override {
    if (!value) return E_POINTER;
    VariantInit(value);
    value->vt = VT_NULL;
    std::string wanted = ToUtf8(name);
    if (wanted == "xmlns" || wanted.compare(0, 6, "xmlns:") == 0) {
      std::string prefix = wanted.size() > 6 ? wanted.substr(6) : std::string();
      for (xmlNsPtr ns = node_->nsDef; ns; ns = ns->next) {
        std::string p = ns->prefix ? reinterpret_cast<const char*>(ns->prefix) : "";
        if (p == prefix) {
          value->vt = VT_BSTR;
          return ReturnBstrUtf8(ns->href, &value->bstrVal);
        }
      }
      return S_FALSE;
    }
    for (xmlAttrPtr a = node_->properties; a; a = a->next) {
      if (QualifiedName(reinterpret_cast<xmlNodePtr>(a)) == wanted) {
        value->vt = VT_BSTR;
        return ReturnBstr(NodeText(reinterpret_cast<xmlNodePtr>(a)), &value->bstrVal);
      }
    }
    return S_FALSE;
  }
};

class AttributeNode final : public NodeImpl<IXMLDOMAttribute> {
 public:
  AttributeNode(Document* owner, std::shared_ptr<Tree> tree, xmlNodePtr node)
      : NodeImpl(owner, std::move(tree), node) {}
  HRESULT get_name(BSTR* name) override { return get_nodeName(name); }
  HRESULT get_value(VARIANT* value) override { return get_nodeValue(value); }
};

// ---- the document --------------------------------------------------------------------------------
class Document final : public NodeImpl<IXMLDOMDocument2, CComAlso<IXMLDOMDocument, IXMLDOMDocument2>> {
 public:
  Document() : NodeImpl(this, std::make_shared<Tree>(), nullptr, true) {}
  ~Document() override {
    if (schemas_) schemas_->Release();
  }

  // The layer finds its own document behind an interface pointer by this id.
  void* QueryMore(REFIID iid) override { return iid == IID_EsfMsxmlDocument ? this : nullptr; }

  HRESULT get_documentElement(IXMLDOMElement** element) override {
    if (!element) return E_POINTER;
    *element = nullptr;
    xmlNodePtr root = tree_->doc ? xmlDocGetRootElement(tree_->doc) : nullptr;
    if (!root) return S_FALSE;
    *element = new ElementNode(this, tree_, root);
    return S_OK;
  }
  HRESULT get_async(VARIANT_BOOL* value) override { return GetFlag(async_, value); }
  HRESULT put_async(VARIANT_BOOL value) override { return SetFlag(&async_, value); }
  HRESULT get_validateOnParse(VARIANT_BOOL* value) override { return GetFlag(validateOnParse_, value); }
  HRESULT put_validateOnParse(VARIANT_BOOL value) override { return SetFlag(&validateOnParse_, value); }
  HRESULT get_resolveExternals(VARIANT_BOOL* value) override { return GetFlag(resolveExternals_, value); }
  HRESULT put_resolveExternals(VARIANT_BOOL value) override { return SetFlag(&resolveExternals_, value); }
  HRESULT get_preserveWhiteSpace(VARIANT_BOOL* value) override { return GetFlag(options_.preserveWhiteSpace, value); }
  HRESULT put_preserveWhiteSpace(VARIANT_BOOL value) override { return SetFlag(&options_.preserveWhiteSpace, value); }
  HRESULT get_parseError(IXMLDOMParseError** error) override {
    if (!error) return E_POINTER;
    *error = new ParseErrorObject(error_);
    return S_OK;
  }
  HRESULT get_url(BSTR* url) override { return ReturnBstr(url_, url); }

  HRESULT load(VARIANT source, VARIANT_BOOL* success) override {
    if (success) *success = VARIANT_FALSE;
    ParseSource input;
    std::string path;
    if (source.vt == VT_BSTR) {
      path = ToUtf8(source.bstrVal);
      // Only local files: an address is never fetched.
      if (path.empty() || path.find("://") != std::string::npos)
        return Fail(XML_E_IO, L"Only local files are loaded.", success);
      input.path = path.c_str();
    } else if (source.vt == (VT_ARRAY | VT_UI1)) {
      const BYTE* data = nullptr;
      size_t size = 0;
      if (FAILED(ReadByteArrayVariant(&source, &data, &size))) return E_INVALIDARG;
      input.bytes = data;
      input.size = size;
      if (!data) input.bytes = reinterpret_cast<const unsigned char*>("");
    } else {
      return E_INVALIDARG;
    }
    return LoadFrom(input, success, path);
  }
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
      if (hr == S_OK) hr = validate(error);
      Install(std::make_shared<Tree>());
      return hr;
    }
    ParseSource input;
    input.bytes = data ? static_cast<const unsigned char*>(data) : reinterpret_cast<const unsigned char*>("");
    input.size = data ? size : 0;
    input.utf8 = utf8;
    Install(std::make_shared<Tree>());
    ErrorRecord invalid;
    std::shared_ptr<CompiledSchema> compiled;
    if (!schemas_) {
      invalid.code = XML_E_NO_SCHEMA;
      invalid.reason = L"No schema is given to validate against.";
    } else if (SchemaCache* cache = SchemaCacheFromUnknown(schemas_)) {
      std::string reason;
      compiled = GetCompiledSchema(cache, &reason);
      ReleaseSchemaCache(cache);
      if (!compiled) {
        invalid.code = XML_E_SCHEMA_SET;
        std::string text = "The schemas do not compile: " + reason;
        invalid.reason = FromUtf8(text.data(), text.size());
      }
    }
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
    if (compiled) invalid = found;
    error_ = invalid;
    if (error) *error = new ParseErrorObject(invalid);
    return S_FALSE;
  }
  HRESULT loadXML(BSTR text, VARIANT_BOOL* success) override {
    if (success) *success = VARIANT_FALSE;
    ParseSource input;
    input.text = text ? text : L"";
    return LoadFrom(input, success, std::string());
  }
  HRESULT save(VARIANT destination) override {
    ISequentialStream* stream = nullptr;
    if ((destination.vt == VT_UNKNOWN || destination.vt == VT_DISPATCH) && destination.punkVal) {
      if (FAILED(destination.punkVal->QueryInterface(IID_ISequentialStream, reinterpret_cast<void**>(&stream))))
        return E_INVALIDARG;
    } else if (destination.vt != VT_BSTR || !destination.bstrVal || !*destination.bstrVal) {
      return E_INVALIDARG;
    }
    if (!tree_->doc) {
      if (stream) stream->Release();
      return ComSetErrorInfo(E_FAIL, L"The document is empty.", IID_IXMLDOMDocument);
    }
    if (!stream) return SaveTo(ToUtf8(destination.bstrVal));
    HRESULT hr = SaveToStream(stream);
    stream->Release();
    return hr;
  }

  HRESULT putref_schemas(VARIANT schemas) override {
    IXMLDOMSchemaCollection* collection = nullptr;
    if (schemas.vt == VT_UNKNOWN || schemas.vt == VT_DISPATCH) {
      if (!schemas.punkVal) return E_INVALIDARG;
      SchemaCache* cache = SchemaCacheFromUnknown(schemas.punkVal);
      if (!cache) return E_INVALIDARG;
      ReleaseSchemaCache(cache);
      if (FAILED(schemas.punkVal->QueryInterface(IID_IXMLDOMSchemaCollection, reinterpret_cast<void**>(&collection))))
        return E_INVALIDARG;
    } else if (schemas.vt != VT_EMPTY && schemas.vt != VT_NULL) {
      return E_INVALIDARG;
    }
    if (schemas_) schemas_->Release();
    schemas_ = collection;
    return S_OK;
  }
  HRESULT get_schemas(VARIANT* schemas) override {
    if (!schemas) return E_POINTER;
    VariantInit(schemas);
    if (!schemas_) {
      schemas->vt = VT_NULL;
      return S_OK;
    }
    schemas->vt = VT_DISPATCH;
    schemas->pdispVal = schemas_;
    schemas_->AddRef();
    return S_OK;
  }
  HRESULT validate(IXMLDOMParseError** error) override {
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
    error_ = record;
    if (error) *error = new ParseErrorObject(record);
    return valid ? S_OK : S_FALSE;
  }
  HRESULT setProperty(BSTR name, VARIANT value) override {
    std::string key = ToUtf8(name);
    bool flag = false;
    if (key == "SelectionLanguage") {
      if (value.vt != VT_BSTR || ToUtf8(value.bstrVal) != "XPath") return E_INVALIDARG;
      return S_OK;
    }
    if (key == "SelectionNamespaces") {
      if (value.vt != VT_BSTR) return E_INVALIDARG;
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
      if (FAILED(VariantChangeType(&n, &value, 0, VT_I4)) || n.lVal < 0) return E_INVALIDARG;
      options_.maxKB = n.lVal;
      return S_OK;
    }
    return E_INVALIDARG;
  }
  HRESULT getProperty(BSTR name, VARIANT* value) override {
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
  [[nodiscard]] static HRESULT GetFlag(bool flag, VARIANT_BOOL* value) {
    if (!value) return E_POINTER;
    *value = flag ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  [[nodiscard]] static HRESULT SetFlag(bool* flag, VARIANT_BOOL value) {
    *flag = value != VARIANT_FALSE;
    return S_OK;
  }

  [[nodiscard]] HRESULT Fail(long code, const wchar_t* reason, VARIANT_BOOL* success) {
    Install(std::make_shared<Tree>());
    error_ = ErrorRecord{};
    error_.code = code;
    error_.reason = reason;
    if (success) *success = VARIANT_FALSE;
    return S_FALSE;
  }

  void Install(std::shared_ptr<Tree> tree) {
    tree_ = std::move(tree);
    node_ = reinterpret_cast<xmlNodePtr>(tree_->doc);
  }

  [[nodiscard]] HRESULT LoadFrom(const ParseSource& input, VARIANT_BOOL* success, const std::string& path) {
    ErrorRecord record;
    std::shared_ptr<Tree> tree = ParseXml(input, options_, &record);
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
  bool ValidateTree(xmlDocPtr doc, ErrorRecord* record) {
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
    struct Taken {
      xmlNodePtr node, parent, next;
    };
    std::vector<Taken> taken;
    if (ignoreSignatures_) {
      xmlNodePtr root = xmlDocGetRootElement(doc);
      std::vector<xmlNodePtr> found;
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
      for (xmlNodePtr n : found) {
        taken.push_back({n, n->parent, n->next});
        xmlUnlinkNode(n);
      }
    }
    bool valid = ValidateAgainst(*compiled, doc, record);
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
      if (it->next)
        xmlAddPrevSibling(it->next, it->node);
      else
        xmlAddChild(it->parent, it->node);
    }
    return valid;
  }

  // The bytes a file save writes, into a stream.
  [[nodiscard]] HRESULT SaveToStream(ISequentialStream* stream) {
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
      rc = xmlSaveClose(save) < 0 ? -1 : rc;
    }
    if (rc < 0 || FAILED(sink.hr)) {
      std::string text = errors.has ? "The document cannot be saved: " + errors.message
                                    : std::string("The document cannot be written to the stream.");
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
    const bool replacing = ::stat(path.c_str(), &target) == 0;
    if (const int opened = file.Open(path, replacing ? 0600 : 0666); opened != 0) {
      std::string text = CannotSave(path, opened);
      return ComSetErrorInfo(STG_E_ACCESSDENIED, FromUtf8(text.data(), text.size()).c_str(), IID_IXMLDOMDocument);
    }
    const int fd = file.Descriptor();
    if (replacing) ::fchmod(fd, target.st_mode & 07777);
    const char* encoding = tree_->declaredEncoding.empty() ? "UTF-8" : tree_->declaredEncoding.c_str();
    int options = tree_->hasDeclaration ? 0 : XML_SAVE_NO_DECL;
    ErrorSink sink;
    long written = -1;
    int cause = 0;
    {
      LibxmlScope scope(&sink, nullptr);
      // libxml2 hands a file its bytes some 4000 at a time, a write each: they are gathered here and
      // written by libxml2's own file writer in long runs, which names a failure as it always does.
      static constexpr size_t kRun = 1 << 20;
      struct Gathered {
        xmlOutputWriteCallback fileWrite = nullptr;
        void* fd = nullptr;
        std::string bytes;
        int failed = 0;
        bool Flush() {
          for (size_t at = 0; at < bytes.size();) {
            const size_t run = std::min<size_t>(bytes.size() - at, 1 << 30);
            errno = 0;
            const int n = fileWrite(fd, bytes.data() + at, int(run));
            if (n <= 0) {
              failed = errno ? errno : EIO;
              return false;
            }
            at += size_t(n);
          }
          bytes.clear();
          return true;
        }
        static int Write(void* context, const char* data, int size) {
          auto* self = static_cast<Gathered*>(context);
          self->bytes.append(data, size_t(size));
          return self->bytes.size() < kRun || self->Flush() ? size : -1;
        }
        static int Close(void* context) { return static_cast<Gathered*>(context)->Flush() ? 0 : -1; }
      } gathered;
      xmlOutputBufferPtr fileWriter = xmlOutputBufferCreateFd(fd, nullptr);
      if (fileWriter) {
        gathered.fileWrite = fileWriter->writecallback;
        gathered.fd = fileWriter->context;
        gathered.bytes.reserve(kRun + 8192);
        xmlSaveCtxtPtr save =
            gathered.fileWrite ? xmlSaveToIO(Gathered::Write, Gathered::Close, &gathered, encoding, options) : nullptr;
        if (save) {
          long rc = xmlSaveDoc(save, tree_->doc);
          long closed = xmlSaveClose(save);
          written = (rc < 0 || closed < 0) ? -1 : closed;
        }
        xmlOutputBufferClose(fileWriter);  // leaves the descriptor open, as it was given
      }
      if (written < 0) cause = gathered.failed ? gathered.failed : errno;
    }
    bool ok = written >= 0 && ::fsync(fd) == 0;
    if (!ok && cause == 0) cause = errno;
    if (ok) {
      cause = file.Commit(true);
      ok = cause == 0;
    }
    if (!ok) {
      // A full disk is named as such: the user can act on it, unlike a bare write fault.
      std::string text = cause == ENOSPC || !sink.has ? CannotSave(path, cause, encoding)
                                                      : "Nie można zapisać dokumentu: " + sink.message;
      return ComSetErrorInfo(STG_E_WRITEFAULT, FromUtf8(text.data(), text.size()).c_str(), IID_IXMLDOMDocument);
    }
    return S_OK;
  }

  bool async_ = true;
  bool validateOnParse_ = true;
  bool resolveExternals_ = false;
  bool ignoreSignatures_ = false;
  ParseOptions options_;
  std::wstring selectionNamespacesText_;
  std::vector<std::pair<std::string, std::string>> selectionNamespaces_;
  IXMLDOMSchemaCollection* schemas_ = nullptr;
  ErrorRecord error_;
  std::wstring url_;
};

void AddRefDocument(Document* document) { document->AddRef(); }
void ReleaseDocument(Document* document) { document->Release(); }
IXMLDOMDocument* AsDocumentInterface(Document* document) {
  document->AddRef();
  return document;
}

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
    xmlXPathRegisterNs(xpath, BAD_CAST ns.first.c_str(), BAD_CAST ns.second.c_str());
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
      if (n && n->type != XML_NAMESPACE_DECL) nodes->push_back(n);
    }
  }
  if (result) xmlXPathFreeObject(result);
  xmlXPathFreeContext(xpath);
  return hr;
}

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
