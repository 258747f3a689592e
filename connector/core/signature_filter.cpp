#include "connector/core/signature_filter.h"

#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <xmlsec/nodeset.h>

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "connector/core/xml_signature_parts.h"

namespace esf::connector {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A name character of a prefix; bytes past ASCII are the letters of other scripts in UTF-8.
bool IsNameChar(char c, bool first) {
  const auto u = static_cast<unsigned char>(c);
  return std::isalpha(u) || c == '_' || u >= 0x80 || (!first && (std::isdigit(u) || c == '-' || c == '.'));
}

// The expression read token by token: whitespace may stand between tokens, never inside one.
class Expression {
 public:
  explicit Expression(const std::string& text) : text_(text) {}

  bool Take(std::string_view token) {
    Skip();
    if (text_.compare(at_, token.size(), token) != 0) return false;
    at_ += token.size();
    return true;
  }
  // A qualified name "prefix:Signature" as one token; its prefix in prefix.
  bool TakeSignatureName(std::string* prefix) {
    Skip();
    const size_t from = at_;
    while (at_ < text_.size() && IsNameChar(text_[at_], at_ == from)) ++at_;
    *prefix = text_.substr(from, at_ - from);
    return !prefix->empty() && text_.compare(at_, 10, ":Signature") == 0 && (at_ += 10, true);
  }
  bool AtEnd() {
    Skip();
    return at_ == text_.size();
  }

 private:
  void Skip() {
    while (at_ < text_.size() && IsBlank(text_[at_])) ++at_;
  }
  const std::string& text_;
  size_t at_ = 0;
};

// A form of an expression as its tokens; kName stands for "prefix:Signature" of any prefix.
constexpr std::string_view kName = "\x01";
using Form = std::initializer_list<std::string_view>;

// What an expression selects, among the few that mean the document or its signatures.
enum class Selects { kOther, kWholeDocument, kEverySignature, kOwnSignature };

struct KnownForm {
  Selects selects;
  Form form;
};

// The XPath filter 2.0 expressions, each selecting a node set whose subtrees the filter takes.
const KnownForm kFilter2Forms[] = {
    {Selects::kWholeDocument, {"/"}},
    {Selects::kEverySignature, {"//", kName}},
    {Selects::kEverySignature, {"/", "descendant", "::", kName}},
    {Selects::kEverySignature, {"/", "descendant-or-self", "::", kName}},
    {Selects::kEverySignature, {"/", "descendant-or-self", "::", "node", "(", ")", "/", kName}},
    {Selects::kEverySignature, {"/", "descendant-or-self", "::", "node", "(", ")", "/", "child", "::", kName}},
    {Selects::kOwnSignature, {"here", "(", ")", "/", "ancestor", "::", kName, "[", "1", "]"}},
    {Selects::kOwnSignature, {"here", "(", ")", "/", "ancestor-or-self", "::", kName, "[", "1", "]"}},
};

// The XPath 1.0 expressions, each true for the nodes a transform keeps: those in no signature, and those
// outside the signature that holds the transform (the enveloped signature as XML signatures define it).
const KnownForm kXPathForms[] = {
    {Selects::kEverySignature, {"not", "(", "ancestor-or-self", "::", kName, ")"}},
    {Selects::kOwnSignature, {"count", "(",        "ancestor-or-self",
                              "::",    kName,      "|",
                              "here",  "(",        ")",
                              "/",     "ancestor", "::",
                              kName,   "[",        "1",
                              "]",     ")",        ">",
                              "count", "(",        "ancestor-or-self",
                              "::",    kName,      ")"}},
};

// Whether the text is the form, whitespace aside; the prefixes it gives the signature's name in prefixes.
bool IsForm(const std::string& text, Form form, std::vector<std::string>* prefixes) {
  Expression expression(text);
  std::vector<std::string> found;
  for (std::string_view token : form) {
    std::string prefix;
    if (token == kName ? !expression.TakeSignatureName(&prefix) : !expression.Take(token)) return false;
    if (token == kName) found.push_back(std::move(prefix));
  }
  if (!expression.AtEnd()) return false;
  *prefixes = std::move(found);
  return true;
}

std::string Quoted(const std::string& text) {
  std::string shown;
  for (char c : text) shown += IsBlank(c) ? ' ' : c;
  return "\"" + (shown.size() > 100 ? shown.substr(0, 100) + "…" : shown) + "\"";
}

bool NamesSignatureNamespace(xmlNodePtr parameter, const std::string& prefix) {
  xmlNsPtr ns = xmlSearchNs(parameter->doc, parameter, reinterpret_cast<const xmlChar*>(prefix.c_str()));
  return ns && ns->prefix && xmlStrEqual(ns->href, reinterpret_cast<const xmlChar*>(kDSigNs));
}

// What the parameter's expression selects among the forms; kOther with why when it is none of them.
Selects Selection(xmlNodePtr parameter, const std::string& text, const KnownForm* forms, size_t count,
                  std::string* why) {
  for (size_t i = 0; i < count; ++i) {
    std::vector<std::string> prefixes;
    if (!IsForm(text, forms[i].form, &prefixes)) continue;
    for (const std::string& prefix : prefixes)
      if (!NamesSignatureNamespace(parameter, prefix)) {
        *why = "Prefiks \"" + prefix.substr(0, 40) + "\" wyrażenia nie oznacza przestrzeni nazw podpisu (" + kDSigNs +
               ").";
        return Selects::kOther;
      }
    return forms[i].selects;
  }
  *why = "Wyrażenie " + Quoted(text) + " nie jest żadną z postaci oznaczających dokument bez podpisów.";
  return Selects::kOther;
}

// The element children of the transform, when nothing but blank text and comments stands beside them.
bool ParameterElements(xmlNodePtr transform, std::vector<xmlNodePtr>* elements) {
  for (xmlNodePtr c = transform->children; c; c = c->next) {
    if (c->type == XML_COMMENT_NODE) continue;
    if (c->type == XML_TEXT_NODE) {
      for (const xmlChar* p = c->content; p && *p; ++p)
        if (!IsBlank(char(*p))) return false;
      continue;
    }
    if (c->type != XML_ELEMENT_NODE) return false;
    elements->push_back(c);
  }
  return true;
}

// The parameter's text, when it holds text alone.
bool TextOf(xmlNodePtr parameter, std::string* text) {
  for (xmlNodePtr c = parameter->children; c; c = c->next)
    if (c->type != XML_TEXT_NODE && c->type != XML_CDATA_SECTION_NODE && c->type != XML_COMMENT_NODE) return false;
  *text = NodeText(parameter);
  return true;
}

// The filter 2.0 transform: its expressions applied in turn to the whole document, each intersecting,
// subtracting or adding the subtrees of what it selects.
LeftOut Filter2LeftOut(const std::vector<xmlNodePtr>& parameters, std::string* why) {
  LeftOut left = LeftOut::kNothing;
  for (xmlNodePtr parameter : parameters) {
    std::string text;
    if (!IsElement(parameter, "XPath", kFilter2Uri) || !TextOf(parameter, &text)) {
      *why = "Filtr zawiera coś innego niż elementy XPath z samym tekstem wyrażenia.";
      return LeftOut::kNothing;
    }
    const Selects selects = Selection(parameter, text, kFilter2Forms, std::size(kFilter2Forms), why);
    if (selects == Selects::kOther) return LeftOut::kNothing;
    const std::string filter = AttributeText(parameter, "Filter");
    const bool signatures = selects != Selects::kWholeDocument;
    if (filter == "intersect" && !signatures) continue;
    if (filter == "subtract" && signatures) {
      left = selects == Selects::kEverySignature ? LeftOut::kEverySignature : std::max(left, LeftOut::kOwnSignature);
      continue;
    }
    if (filter == "union" && !signatures) {
      left = LeftOut::kNothing;
      continue;
    }
    *why = filter == "subtract"    ? "Odejmuje cały dokument."
           : filter == "intersect" ? "Zostawia z dokumentu same podpisy."
           : filter == "union"
               ? "Dodaje podpisy z powrotem."
               : "Rodzaj filtra " + Quoted(filter.substr(0, 40)) + " nie jest żadnym z: intersect, subtract, union.";
    return LeftOut::kNothing;
  }
  if (left == LeftOut::kNothing && why->empty()) *why = "Nie odejmuje podpisów.";
  return left;
}

// ---- evaluation ---------------------------------------------------------------------------------
thread_local const KnownSignatures* known = nullptr;

// What the transform keeps beyond xmlsec's own fields: the kind read from its parameter, and whether its
// input was the whole document with every signature it leaves out a child of the root.
struct FilterState {
  LeftOut kind;
  bool rootsChildren;
};

FilterState* StateOf(xmlSecTransformPtr transform) {
  return reinterpret_cast<FilterState*>(reinterpret_cast<unsigned char*>(transform) + sizeof(xmlSecTransform));
}

LeftOut* KindOf(xmlSecTransformPtr transform) { return &StateOf(transform)->kind; }

int Initialise(xmlSecTransformPtr transform) {
  *StateOf(transform) = FilterState{LeftOut::kNothing, false};
  return 0;
}

int ReadParameter(xmlSecTransformPtr transform, xmlNodePtr node, xmlSecTransformCtxPtr) {
  *KindOf(transform) = LeftOutBy(node);
  return *KindOf(transform) == LeftOut::kNothing ? -1 : 0;
}

// Whether the set is the root element's tree without comments in a document that holds nothing else but
// comments: every node of the document but its comments.
bool WholeDocumentInput(xmlSecNodeSetPtr in, xmlDocPtr doc) {
  xmlNodePtr root = xmlDocGetRootElement(doc);
  if (!in || !root || in->next != in || in->type != xmlSecNodeSetTreeWithoutComments || !in->nodes ||
      in->nodes->nodeNr != 1 || in->nodes->nodeTab[0] != root)
    return false;
  for (xmlNodePtr n = doc->children; n; n = n->next)
    if (n != root && n->type != XML_COMMENT_NODE) return false;
  return true;
}

// The document less the signatures, when every one of them is a child of the root and the root has fewer
// other children than there are signatures: the subtrees of those children, and the root itself with its
// attributes, namespaces and the text between its children. A node's membership is then told by walking
// up to one of the root's few other children, not by looking for each of its ancestors among all the
// signatures: the cost of each node does not grow with the number of signatures. Null otherwise.
xmlSecNodeSetPtr RootLessSignatures(xmlDocPtr doc, const std::vector<xmlNodePtr>& signatures, bool withoutComments) {
  xmlNodePtr root = xmlDocGetRootElement(doc);
  size_t elements = 0;
  for (xmlNodePtr s : signatures)
    if (s->parent != root) return nullptr;
  for (xmlNodePtr c = root->children; c; c = c->next) elements += c->type == XML_ELEMENT_NODE;
  if (elements - std::min(elements, signatures.size()) > signatures.size()) return nullptr;
  xmlNodeSetPtr content = xmlXPathNodeSetCreate(nullptr), top = xmlXPathNodeSetCreate(nullptr);
  bool ok = content && top && xmlXPathNodeSetAddUnique(top, reinterpret_cast<xmlNodePtr>(doc)) >= 0 &&
            xmlXPathNodeSetAddUnique(top, root) >= 0;
  for (xmlAttrPtr a = root->properties; ok && a; a = a->next)
    ok = xmlXPathNodeSetAddUnique(top, reinterpret_cast<xmlNodePtr>(a)) >= 0;
  for (xmlNsPtr ns = root->nsDef; ok && ns; ns = ns->next) ok = xmlXPathNodeSetAddNs(top, root, ns) >= 0;
  for (xmlNodePtr c = root->children; ok && c; c = c->next) {
    if (c->type == XML_ELEMENT_NODE) {
      if (!IsElement(c, "Signature", kDSigNs) || std::find(signatures.begin(), signatures.end(), c) == signatures.end())
        ok = xmlXPathNodeSetAddUnique(content, c) >= 0;
    } else if (!(withoutComments && c->type == XML_COMMENT_NODE)) {
      ok = xmlXPathNodeSetAddUnique(top, c) >= 0;
    }
  }
  xmlSecNodeSetPtr below =
      ok ? xmlSecNodeSetCreate(doc, content, withoutComments ? xmlSecNodeSetTreeWithoutComments : xmlSecNodeSetTree)
         : nullptr;
  if (!below) {
    xmlXPathFreeNodeSet(content);
    xmlXPathFreeNodeSet(top);
    return nullptr;
  }
  xmlSecNodeSetPtr beside = xmlSecNodeSetCreate(doc, top, xmlSecNodeSetNormal);
  if (!beside) {
    xmlXPathFreeNodeSet(top);
    xmlSecNodeSetDestroy(below);
    return nullptr;
  }
  return xmlSecNodeSetAdd(below, beside, xmlSecNodeSetUnion);
}

// The signatures' subtrees out of everything, a node's membership told by its ancestors.
xmlSecNodeSetPtr AllLessSubtrees(xmlDocPtr doc, const std::vector<xmlNodePtr>& signatures, bool withoutComments) {
  xmlNodeSetPtr set = xmlXPathNodeSetCreate(nullptr);
  if (!set) return nullptr;
  for (xmlNodePtr s : signatures)
    if (xmlXPathNodeSetAddUnique(set, s) < 0) {
      xmlXPathFreeNodeSet(set);
      return nullptr;
    }
  xmlSecNodeSetPtr out =
      xmlSecNodeSetCreate(doc, set, withoutComments ? xmlSecNodeSetTreeWithoutCommentsInvert : xmlSecNodeSetTreeInvert);
  if (!out) xmlXPathFreeNodeSet(set);
  return out;
}

// The signatures the transform leaves out, in document order; false when its own cannot be found.
bool LeftOutSignatures(xmlSecTransformPtr transform, xmlDocPtr doc, std::vector<xmlNodePtr>* found) {
  if (*KindOf(transform) == LeftOut::kOwnSignature) {
    xmlNodePtr own = transform->hereNode;
    while (own && !IsElement(own, "Signature", kDSigNs)) own = own->parent;
    if (!own) return false;
    found->push_back(own);
    return true;
  }
  if (*KindOf(transform) != LeftOut::kEverySignature) return false;
  const std::vector<xmlNodePtr>* known = KnownSignatures::Of(doc);
  *found = known ? *known : Signatures(doc);
  return true;
}

// The input less the signatures given, with everything in them, in one pass over the document.
int LeaveOutSignatures(xmlSecTransformPtr transform, int last, xmlSecTransformCtxPtr) {
  if (!last || transform->outNodes || !transform->hereNode) return -1;
  xmlDocPtr doc = transform->inNodes ? transform->inNodes->doc : transform->hereNode->doc;
  // What the signature names of its own document only.
  if (!doc || doc != transform->hereNode->doc || !xmlDocGetRootElement(doc)) return -1;
  std::vector<xmlNodePtr> signatures;
  if (!LeftOutSignatures(transform, doc, &signatures)) return -1;
  // A reference to the whole document gets the root element's tree without comments. When nothing but
  // comments lies beside that element, the input less the signatures is one set, every node but comments
  // and signatures, which need not be intersected with the input.
  const bool whole = WholeDocumentInput(transform->inNodes, doc);
  xmlNodePtr root = xmlDocGetRootElement(doc);
  StateOf(transform)->rootsChildren =
      whole && std::all_of(signatures.begin(), signatures.end(), [&](xmlNodePtr s) { return s->parent == root; });
  xmlSecNodeSetPtr rest = RootLessSignatures(doc, signatures, whole);
  if (!rest) rest = AllLessSubtrees(doc, signatures, whole);
  if (!rest) return -1;
  if (whole) {
    transform->outNodes = rest;
    return 0;
  }
  transform->outNodes = xmlSecNodeSetAddList(transform->inNodes, rest, xmlSecNodeSetIntersection);
  if (!transform->outNodes) {
    xmlSecNodeSetDestroy(rest);
    return -1;
  }
  return 0;
}

// As xmlsec pushes nodes through a transform. Where the input was the whole document and the signatures
// left out are the root's children, they are taken out of the tree while the transforms after this one read
// it, and put back where they stood after: what is left is then every node but comments, a set whose
// membership costs nothing, where the document less the signatures costs each node a walk up its ancestors.
int PushLeavingOut(xmlSecTransformPtr transform, xmlSecNodeSetPtr nodes, xmlSecTransformCtxPtr context) {
  if (transform->inNodes || transform->outNodes) return -1;
  transform->inNodes = nodes;
  if (xmlSecTransformExecute(transform, 1, context) < 0) return -1;
  if (!transform->next) return 0;
  xmlDocPtr doc = transform->outNodes->doc;
  std::vector<xmlNodePtr> signatures;
  xmlSecNodeSetPtr everything = nullptr;
  if (StateOf(transform)->rootsChildren && LeftOutSignatures(transform, doc, &signatures) &&
      (everything = xmlSecNodeSetCreate(doc, nullptr, xmlSecNodeSetTreeWithoutComments))) {
    xmlSecNodeSetDestroy(transform->outNodes);
    transform->outNodes = everything;
  } else {
    signatures.clear();
  }
  // Each signature with the node after it, which is back in the tree when it goes back.
  std::vector<std::pair<xmlNodePtr, xmlNodePtr>> lifted;
  for (xmlNodePtr s : signatures) {
    lifted.emplace_back(s, s->next);
    xmlUnlinkNode(s);
  }
  const int pushed = xmlSecTransformPushXml(transform->next, transform->outNodes, context);
  xmlNodePtr root = xmlDocGetRootElement(doc);
  for (auto it = lifted.rbegin(); it != lifted.rend(); ++it)
    // An element goes back beside nodes that never left: nothing to merge, so nothing can fail.
    (void)(it->second ? xmlAddPrevSibling(it->second, it->first) : xmlAddChild(root, it->first));
  return pushed < 0 ? -1 : 0;
}

xmlSecTransformKlass Klass(const char* name, const char* href) {
  return {sizeof(xmlSecTransformKlass),
          sizeof(xmlSecTransform) + sizeof(FilterState),
          reinterpret_cast<const xmlChar*>(name),
          reinterpret_cast<const xmlChar*>(href),
          xmlSecTransformUsageDSigTransform,
          &Initialise,
          nullptr,
          &ReadParameter,
          nullptr,
          nullptr,
          nullptr,
          nullptr,
          &xmlSecTransformDefaultGetDataType,
          nullptr,
          nullptr,
          &PushLeavingOut,
          &xmlSecTransformDefaultPopXml,
          &LeaveOutSignatures,
          nullptr,
          nullptr};
}

const xmlSecTransformKlass kFilter2Klass = Klass("signatures-filter2", kFilter2Uri);
const xmlSecTransformKlass kXPathKlass = Klass("signatures-xpath", kXPathUri);

}  // namespace

LeftOut LeftOutBy(xmlNodePtr transform, std::string* why) {
  std::string ignored;
  if (!why) why = &ignored;
  why->clear();
  const std::string algorithm = AttributeText(transform, "Algorithm");
  const bool filter2 = algorithm == kFilter2Uri;
  if (!filter2 && algorithm != kXPathUri) return LeftOut::kNothing;
  std::vector<xmlNodePtr> parameters;
  if (!ParameterElements(transform, &parameters) || parameters.empty()) {
    *why = "Przekształcenie zawiera coś innego niż elementy XPath.";
    return LeftOut::kNothing;
  }
  if (filter2) return Filter2LeftOut(parameters, why);
  std::string text;
  if (parameters.size() != 1 || !IsElement(parameters[0], "XPath", kDSigNs) || !TextOf(parameters[0], &text)) {
    *why = "Przekształcenie nie zawiera jednego elementu XPath z samym tekstem wyrażenia.";
    return LeftOut::kNothing;
  }
  switch (Selection(parameters[0], text, kXPathForms, std::size(kXPathForms), why)) {
    case Selects::kEverySignature:
      return LeftOut::kEverySignature;
    case Selects::kOwnSignature:
      return LeftOut::kOwnSignature;
    default:
      return LeftOut::kNothing;
  }
}

KnownSignatures::KnownSignatures(xmlDocPtr doc, const std::vector<xmlNodePtr>& signatures)
    : outer_(known), doc_(doc), signatures_(signatures) {
  known = this;
}

KnownSignatures::~KnownSignatures() { known = outer_; }

const std::vector<xmlNodePtr>* KnownSignatures::Of(xmlDocPtr doc) {
  for (const KnownSignatures* k = known; k; k = k->outer_)
    if (k->doc_ == doc) return &k->signatures_;
  return nullptr;
}

xmlSecTransformId SignaturesFilter2Id() { return &kFilter2Klass; }
xmlSecTransformId SignaturesXPathId() { return &kXPathKlass; }

bool InstallSignatureFilters() {
  xmlSecPtrListPtr ids = xmlSecTransformIdsGet();
  if (!ids) return false;
  const std::pair<xmlSecTransformId, xmlSecTransformId> replaced[] = {{xmlSecTransformXPath2Id, &kFilter2Klass},
                                                                      {xmlSecTransformXPathId, &kXPathKlass}};
  for (const auto& [theirs, ours] : replaced) {
    bool put = false;
    for (xmlSecSize i = 0; i < xmlSecPtrListGetSize(ids) && !put; ++i)
      if (xmlSecPtrListGetItem(ids, i) == theirs) {
        if (xmlSecPtrListSet(ids, const_cast<struct _xmlSecTransformKlass*>(ours), i) < 0) return false;
        put = true;
      }
    if (!put && xmlSecTransformIdsRegister(ours) < 0) return false;
  }
  return true;
}

}  // namespace esf::connector
