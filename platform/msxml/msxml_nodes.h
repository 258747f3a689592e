// Inside the XML layer's DOM: the node lists and the node classes that every node and the document
// share. Only the DOM's sources include this.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/msxml/msxml_internal.h"

namespace esf_msxml {

// What the node classes ask of a libxml2 node (msxml_nodes.cpp).
std::string QualifiedName(xmlNodePtr node);
std::wstring NodeText(xmlNodePtr node);
// The node's markup appended to out; false when libxml2 cannot write it.
[[nodiscard]] bool DumpNode(xmlDocPtr doc, xmlNodePtr node, std::string* out);
DOMNodeType TypeOf(xmlNodePtr node);

class Document;
IXMLDOMNode* Wrap(Document* owner, const std::shared_ptr<Tree>& tree, xmlNodePtr node);
[[nodiscard]] HRESULT ReturnNode(Document* owner, const std::shared_ptr<Tree>& tree, xmlNodePtr node,
                                 IXMLDOMNode** out);
[[nodiscard]] HRESULT EvaluateXPath(Document* owner, const std::shared_ptr<Tree>& tree, xmlNodePtr context, BSTR query,
                                    std::vector<xmlNodePtr>* nodes);
void AddRefDocument(Document* document);
void ReleaseDocument(Document* document);
IXMLDOMDocument* AsDocumentInterface(Document* document);

// ---- node lists ----------------------------------------------------------------------------------
class NodeList final : public ComBase<IXMLDOMNodeList> {
 public:
  // The list is a snapshot: raw node pointers collected by the caller and never refreshed. They
  // stay allocated only because tree_ shares ownership of the tree they point into.
  NodeList(Document* owner, std::shared_ptr<Tree> tree, std::vector<xmlNodePtr> nodes)
      : owner_(owner), tree_(std::move(tree)), nodes_(std::move(nodes)) {
    // Paired with the release in the destructor, so the document object outlives the list.
    AddRefDocument(owner_);
  }
  ~NodeList() override { ReleaseDocument(owner_); }
  [[nodiscard]] HRESULT get_item(long index, IXMLDOMNode** node) override {
    if (!node) return E_POINTER;
    // With three nodes, index 2 gives the last one, while 3 and -1 give a null node and S_FALSE,
    // which is a success code: callers must not rely on FAILED to spot the end.
    if (index < 0 || size_t(index) >= nodes_.size()) {
      *node = nullptr;
      return S_FALSE;
    }
    return ReturnNode(owner_, tree_, nodes_[size_t(index)], node);
  }
  [[nodiscard]] HRESULT get_length(long* length) override {
    if (!length) return E_POINTER;
    *length = long(nodes_.size());
    return S_OK;
  }
  [[nodiscard]] HRESULT nextNode(IXMLDOMNode** node) override {
    if (!node) return E_POINTER;
    // At the end the cursor stays put, so further calls keep answering S_FALSE until reset.
    if (next_ >= nodes_.size()) {
      *node = nullptr;
      return S_FALSE;
    }
    // The cursor moves on before ReturnNode's result is known, so a failed call still uses up its
    // node.
    return ReturnNode(owner_, tree_, nodes_[next_++], node);
  }
  [[nodiscard]] HRESULT reset() override {
    next_ = 0;
    return S_OK;
  }

 private:
  Document* owner_;
  std::shared_ptr<Tree> tree_;
  std::vector<xmlNodePtr> nodes_;
  // Index of the node nextNode hands out next, from 0 up to the list's size. get_item neither
  // reads nor moves it.
  size_t next_ = 0;
};

class AttributeMap final : public ComBase<IXMLDOMNamedNodeMap> {
 public:
  // Unlike NodeList this holds no copy: every call walks the element's current property list. The
  // node must be an element, because properties belongs to elements; get_attributes checks that
  // before creating the map. Namespace declarations sit in libxml2's nsDef list, so they are
  // neither found nor counted here.
  AttributeMap(Document* owner, std::shared_ptr<Tree> tree, xmlNodePtr element)
      : owner_(owner), tree_(std::move(tree)), element_(element) {
    AddRefDocument(owner_);
  }
  ~AttributeMap() override { ReleaseDocument(owner_); }
  [[nodiscard]] HRESULT getNamedItem(BSTR name, IXMLDOMNode** node) override {
    if (!node) return E_POINTER;
    // The match is on the exact prefixed name, case included. The namespace address plays no part,
    // so the same attribute under another prefix is not found.
    std::string wanted = ToUtf8(name);
    for (xmlAttrPtr a = element_->properties; a; a = a->next)
      if (QualifiedName(reinterpret_cast<xmlNodePtr>(a)) == wanted)
        return ReturnNode(owner_, tree_, reinterpret_cast<xmlNodePtr>(a), node);
    *node = nullptr;
    return S_FALSE;
  }
  [[nodiscard]] HRESULT get_item(long index, IXMLDOMNode** node) override {
    if (!node) return E_POINTER;
    xmlAttrPtr a = element_->properties;
    // Attributes form a linked list, so each lookup walks from the start. A negative index skips
    // the loop and leaves a on the first attribute, which is why the sign is tested again below.
    for (long i = 0; a && i < index; ++i) a = a->next;
    if (index < 0 || !a) {
      *node = nullptr;
      return S_FALSE;
    }
    return ReturnNode(owner_, tree_, reinterpret_cast<xmlNodePtr>(a), node);
  }
  [[nodiscard]] HRESULT get_length(long* length) override {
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
  [[nodiscard]] HRESULT get_nodeName(BSTR* name) override {
    if (!name) return E_POINTER;
    xmlNodePtr n = Self();
    // A document object with no node behind it still has its fixed name.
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
      // Elements, attributes, processing instructions and the remaining kinds go by their own
      // name, with the prefix where there is one.
      default: {
        std::string q = QualifiedName(n);
        return ReturnBstr(FromUtf8(q.data(), q.size()), name);
      }
    }
  }
  [[nodiscard]] HRESULT get_nodeValue(VARIANT* value) override {
    if (!value) return E_POINTER;
    VariantInit(value);
    xmlNodePtr n = Self();
    // A missing node counts as a document, and so takes the default branch.
    switch (n ? n->type : XML_DOCUMENT_NODE) {
      case XML_ATTRIBUTE_NODE:
      case XML_TEXT_NODE:
      case XML_CDATA_SECTION_NODE:
      case XML_COMMENT_NODE:
      case XML_PI_NODE: {
        value->vt = VT_BSTR;
        return ReturnBstr(NodeText(n), &value->bstrVal);
      }
      // Elements, documents and other kinds have no value of their own: the answer is VT_NULL with
      // S_OK. An element's text comes from get_text.
      default:
        value->vt = VT_NULL;
        return S_OK;
    }
  }
  [[nodiscard]] HRESULT get_nodeType(DOMNodeType* type) override {
    if (!type) return E_POINTER;
    xmlNodePtr n = Self();
    *type = n ? TypeOf(n) : NODE_DOCUMENT;
    return S_OK;
  }
  [[nodiscard]] HRESULT get_parentNode(IXMLDOMNode** parent) override {
    if (!parent) return E_POINTER;
    xmlNodePtr n = Self();
    // libxml2 links an attribute to its element through parent, but in the DOM an attribute has no
    // parent, so null is passed on instead.
    return ReturnNode(owner_, tree_, n && n->type != XML_ATTRIBUTE_NODE ? n->parent : nullptr, parent);
  }
  // The children are collected at the time of the call. A node without children yields an empty
  // list object, not a null pointer.
  [[nodiscard]] HRESULT get_childNodes(IXMLDOMNodeList** children) override {
    if (!children) return E_POINTER;
    std::vector<xmlNodePtr> nodes;
    for (xmlNodePtr c = FirstChildOf(Self()); c; c = c->next) nodes.push_back(c);
    *children = new NodeList(owner_, tree_, std::move(nodes));
    return S_OK;
  }
  [[nodiscard]] HRESULT get_firstChild(IXMLDOMNode** child) override {
    if (!child) return E_POINTER;
    return ReturnNode(owner_, tree_, FirstChildOf(Self()), child);
  }
  [[nodiscard]] HRESULT get_lastChild(IXMLDOMNode** child) override {
    if (!child) return E_POINTER;
    xmlNodePtr n = Self();
    // FirstChildOf acts as the gate: for a missing node or an entity reference it gives null, and
    // last is then not read.
    return ReturnNode(owner_, tree_, FirstChildOf(n) ? n->last : nullptr, child);
  }
  [[nodiscard]] HRESULT get_previousSibling(IXMLDOMNode** sibling) override {
    if (!sibling) return E_POINTER;
    xmlNodePtr n = Self();
    // libxml2 chains an element's attributes through prev and next as well; HasSiblings keeps that
    // chain from showing up as DOM siblings.
    return ReturnNode(owner_, tree_, HasSiblings(n) ? n->prev : nullptr, sibling);
  }
  [[nodiscard]] HRESULT get_nextSibling(IXMLDOMNode** sibling) override {
    if (!sibling) return E_POINTER;
    xmlNodePtr n = Self();
    return ReturnNode(owner_, tree_, HasSiblings(n) ? n->next : nullptr, sibling);
  }
  [[nodiscard]] HRESULT get_attributes(IXMLDOMNamedNodeMap** attributes) override {
    if (!attributes) return E_POINTER;
    xmlNodePtr n = Self();
    // Only elements have an attribute map; one without attributes still gets a map, of length 0.
    if (!n || n->type != XML_ELEMENT_NODE) {
      *attributes = nullptr;
      return S_FALSE;
    }
    *attributes = new AttributeMap(owner_, tree_, n);
    return S_OK;
  }
  [[nodiscard]] HRESULT get_ownerDocument(IXMLDOMDocument** document) override {
    if (!document) return E_POINTER;
    // A document has no owner document. For other nodes the pointer from AsDocumentInterface is
    // stored as it comes, with no AddRef here, so the caller's reference has to come from that
    // helper.
    if (IsDocumentObject()) {
      *document = nullptr;
      return S_FALSE;
    }
    *document = AsDocumentInterface(owner_);
    return S_OK;
  }
  [[nodiscard]] HRESULT hasChildNodes(VARIANT_BOOL* has) override {
    if (!has) return E_POINTER;
    *has = FirstChildOf(Self()) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  [[nodiscard]] HRESULT get_text(BSTR* text) override {
    if (!text) return E_POINTER;
    xmlNodePtr n = Self();
    return ReturnBstr(n ? NodeText(n) : std::wstring(), text);
  }
  // A document is put together piece by piece: the declaration if the tree has one, then each
  // top-level child followed by CR LF, the last included. Any other node is dumped alone with no
  // line end added. If one piece fails, the whole answer is given up through CannotDump.
  [[nodiscard]] HRESULT get_xml(BSTR* xml) override {
    if (!xml) return E_POINTER;
    xmlNodePtr n = Self();
    if (!n) return ReturnBstr(std::wstring(), xml);
    std::string out;
    if (n->type == XML_DOCUMENT_NODE) {
      // The declaration is rebuilt from the version, "1.0" when none is stored, and from
      // standalone. It names no encoding, as the result is wide text. Only a standalone value of 1
      // is written, as "yes"; other values leave it out.
      if (tree_->hasDeclaration) {
        out = "<?xml version=\"";
        out += tree_->doc->version ? reinterpret_cast<const char*>(tree_->doc->version) : "1.0";
        out += tree_->doc->standalone == 1 ? "\" standalone=\"yes\"?>\r\n" : "\"?>\r\n";
      }
      for (xmlNodePtr c = n->children; c; c = c->next) {
        if (!DumpNode(tree_->doc, c, &out)) return CannotDump(xml);
        out += "\r\n";
      }
    } else if (!DumpNode(tree_->doc, n, &out)) {
      return CannotDump(xml);
    }
    return ReturnBstr(FromUtf8(out.data(), out.size()), xml);
  }
  // A node's markup that cannot be written is no markup: never a part of it taken for the whole.
  static HRESULT CannotDump(BSTR* xml) {
    *xml = nullptr;
    // The same code is returned whatever made the dump fail; the text is what tells this case from
    // others.
    return ComSetErrorInfo(E_OUTOFMEMORY, L"The node's markup cannot be written (xmlNodeDump).", IID_IXMLDOMNode);
  }
  [[nodiscard]] HRESULT get_namespaceURI(BSTR* uri) override {
    if (!uri) return E_POINTER;
    xmlNodePtr n = Self();
    // The type test comes before n->ns for the reason given in QualifiedName. Without a namespace
    // a null address is passed on.
    bool named = n && (n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE) && n->ns;
    return ReturnBstrUtf8(named ? n->ns->href : nullptr, uri);
  }
  [[nodiscard]] HRESULT get_prefix(BSTR* prefix) override {
    if (!prefix) return E_POINTER;
    xmlNodePtr n = Self();
    bool named = n && (n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE) && n->ns;
    return ReturnBstrUtf8(named ? n->ns->prefix : nullptr, prefix);
  }
  [[nodiscard]] HRESULT get_baseName(BSTR* name) override {
    if (!name) return E_POINTER;
    xmlNodePtr n = Self();
    // Only kinds with a real name pass. libxml2 gives text and comment nodes internal names, which
    // must not reach the caller as a base name.
    bool named = n && (n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE || n->type == XML_PI_NODE ||
                       n->type == XML_ENTITY_REF_NODE);
    return ReturnBstrUtf8(named ? n->name : nullptr, name);
  }
  // The query runs with this node as its context. The result is nulled first, so a failed
  // evaluation leaves no stale pointer; a query that matches nothing gives an empty list.
  [[nodiscard]] HRESULT selectNodes(BSTR query, IXMLDOMNodeList** result) override {
    if (!result) return E_POINTER;
    *result = nullptr;
    std::vector<xmlNodePtr> nodes;
    HRESULT hr = EvaluateXPath(owner_, tree_, Self(), query, &nodes);
    if (FAILED(hr)) return hr;
    *result = new NodeList(owner_, tree_, std::move(nodes));
    return S_OK;
  }
  [[nodiscard]] HRESULT selectSingleNode(BSTR query, IXMLDOMNode** result) override {
    if (!result) return E_POINTER;
    *result = nullptr;
    std::vector<xmlNodePtr> nodes;
    HRESULT hr = EvaluateXPath(owner_, tree_, Self(), query, &nodes);
    if (FAILED(hr)) return hr;
    // The whole query has been evaluated by now and all matches but the first are dropped, so this
    // costs as much as selectNodes.
    return ReturnNode(owner_, tree_, nodes.empty() ? nullptr : nodes.front(), result);
  }

 protected:
  // The document object is its own owner and holds no reference on itself.
  NodeImpl(Document* owner, std::shared_ptr<Tree> tree, xmlNodePtr node, bool isDocument = false)
      : owner_(owner), tree_(std::move(tree)), node_(node), isDocument_(isDocument) {
    if (!isDocument_) AddRefDocument(owner_);
  }
  ~NodeImpl() override {
    // Mirrors the constructor's test, so isDocument_ must keep its value for the object's whole
    // life or the reference count goes wrong.
    if (!isDocument_) ReleaseDocument(owner_);
  }
  bool IsDocumentObject() const { return isDocument_; }
  // Null means a document object with no node behind it; the methods above test for it before
  // reading the node.
  xmlNodePtr Self() const { return node_; }
  Document* owner_;
  std::shared_ptr<Tree> tree_;
  // Points into tree_ and is not owned, so it is valid only while tree_ holds that same tree.
  // Whatever changes one must change the other.
  xmlNodePtr node_;
  bool isDocument_;

 private:
  // Entity references and attributes keep their content to themselves here: an entity reference's
  // children belong to the declaration.
  static xmlNodePtr FirstChildOf(xmlNodePtr n) {
    if (!n || n->type == XML_ENTITY_REF_NODE) return nullptr;
    return n->children;
  }
  // Also false for null, so callers may read prev or next straight after a true answer.
  static bool HasSiblings(xmlNodePtr n) { return n && n->type != XML_ATTRIBUTE_NODE && n->type != XML_DOCUMENT_NODE; }
};

// Adds nothing to the shared methods; it serves nodes exposed through IXMLDOMNode alone.
class PlainNode final : public NodeImpl<IXMLDOMNode> {
 public:
  PlainNode(Document* owner, std::shared_ptr<Tree> tree, xmlNodePtr node) : NodeImpl(owner, std::move(tree), node) {}
};

// getAttribute reads nsDef and properties without testing the type or for null, so this class must
// be created only over an element.
class ElementNode final : public NodeImpl<IXMLDOMElement> {
 public:
  ElementNode(Document* owner, std::shared_ptr<Tree> tree, xmlNodePtr node) : NodeImpl(owner, std::move(tree), node) {}
  [[nodiscard]] HRESULT get_tagName(BSTR* name) override { return get_nodeName(name); }
  [[nodiscard]] HRESULT getAttribute(BSTR name, VARIANT* value) override {
    if (!value) return E_POINTER;
    VariantInit(value);
    // Set before the search, so a name that is not found leaves VT_NULL and returns S_FALSE.
    value->vt = VT_NULL;
    std::string wanted = ToUtf8(name);
    // libxml2 keeps namespace declarations apart from the attributes, so these names are looked up
    // in nsDef. "xmlns:ds" has 8 characters and substr(6) leaves "ds"; "xmlns" leaves "", which
    // matches the default declaration, whose prefix is null. Only declarations made on this very
    // element are seen, not those inherited from its ancestors.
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
      // Compared by prefixed name, as in AttributeMap::getNamedItem, so both find the same
      // attribute.
      if (QualifiedName(reinterpret_cast<xmlNodePtr>(a)) == wanted) {
        value->vt = VT_BSTR;
        return ReturnBstr(NodeText(reinterpret_cast<xmlNodePtr>(a)), &value->bstrVal);
      }
    }
    return S_FALSE;
  }
};

// Name and value go through the shared node methods. For an attribute get_nodeValue takes its text
// branch, so the value is a string even when empty, not VT_NULL.
class AttributeNode final : public NodeImpl<IXMLDOMAttribute> {
 public:
  AttributeNode(Document* owner, std::shared_ptr<Tree> tree, xmlNodePtr node)
      : NodeImpl(owner, std::move(tree), node) {}
  [[nodiscard]] HRESULT get_name(BSTR* name) override { return get_nodeName(name); }
  [[nodiscard]] HRESULT get_value(VARIANT* value) override { return get_nodeValue(value); }
};

}  // namespace esf_msxml
