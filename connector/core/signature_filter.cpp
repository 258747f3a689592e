#include "connector/core/signature_filter.h"

#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <xmlsec/nodeset.h>

#include <cctype>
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
  explicit Expression(std::string text) : text_(std::move(text)) {}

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
  std::string text_;
  size_t at_ = 0;
};

// The one element of the transform, when nothing but blank text and comments stands beside it.
xmlNodePtr OnlyParameter(xmlNodePtr transform) {
  xmlNodePtr parameter = nullptr;
  for (xmlNodePtr c = transform->children; c; c = c->next) {
    if (c->type == XML_COMMENT_NODE) continue;
    if (c->type == XML_TEXT_NODE) {
      for (const xmlChar* p = c->content; p && *p; ++p)
        if (!IsBlank(char(*p))) return nullptr;
      continue;
    }
    if (c->type != XML_ELEMENT_NODE || parameter) return nullptr;
    parameter = c;
  }
  return parameter;
}

// The parameter's text, when it holds text alone.
bool TextOf(xmlNodePtr parameter, std::string* text) {
  for (xmlNodePtr c = parameter->children; c; c = c->next)
    if (c->type != XML_TEXT_NODE && c->type != XML_CDATA_SECTION_NODE && c->type != XML_COMMENT_NODE) return false;
  *text = NodeText(parameter);
  return true;
}

bool NamesSignatureNamespace(xmlNodePtr parameter, const std::string& prefix) {
  xmlNsPtr ns = xmlSearchNs(parameter->doc, parameter, reinterpret_cast<const xmlChar*>(prefix.c_str()));
  return ns && ns->prefix && xmlStrEqual(ns->href, reinterpret_cast<const xmlChar*>(kDSigNs));
}

// ---- for xmlsec ----------------------------------------------------------------------------------
int ReadParameter(xmlSecTransformPtr, xmlNodePtr node, xmlSecTransformCtxPtr) {
  return TakesAwaySignatures(node) ? 0 : -1;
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

// The input less every ds:Signature with everything in it: one pass finds them, and a node's membership
// is told by its ancestors, as xmlsec's own enveloped-signature transform tells it.
int LeaveOutSignatures(xmlSecTransformPtr transform, int last, xmlSecTransformCtxPtr) {
  if (!last || transform->outNodes || !transform->hereNode) return -1;
  xmlDocPtr doc = transform->inNodes ? transform->inNodes->doc : transform->hereNode->doc;
  // What the signature names of its own document only.
  if (!doc || doc != transform->hereNode->doc) return -1;
  xmlNodeSetPtr signatures = xmlXPathNodeSetCreate(nullptr);
  if (!signatures) return -1;
  for (xmlNodePtr s : Signatures(doc))
    if (xmlXPathNodeSetAddUnique(signatures, s) < 0) {
      xmlXPathFreeNodeSet(signatures);
      return -1;
    }
  // A reference to the whole document gets the root element's tree without comments. When nothing but
  // comments lies beside that element, the input less the signatures is one set, every node but comments
  // and signatures, whose test walks up from a node once instead of once for each of two sets.
  if (WholeDocumentInput(transform->inNodes, doc)) {
    transform->outNodes = xmlSecNodeSetCreate(doc, signatures, xmlSecNodeSetTreeWithoutCommentsInvert);
    if (transform->outNodes) return 0;
    xmlXPathFreeNodeSet(signatures);
    return -1;
  }
  xmlSecNodeSetPtr rest = xmlSecNodeSetCreate(doc, signatures, xmlSecNodeSetTreeInvert);
  if (!rest) {
    xmlXPathFreeNodeSet(signatures);
    return -1;
  }
  transform->outNodes = xmlSecNodeSetAdd(transform->inNodes, rest, xmlSecNodeSetIntersection);
  if (!transform->outNodes) {
    xmlSecNodeSetDestroy(rest);
    return -1;
  }
  return 0;
}

xmlSecTransformKlass Klass(const char* name, const char* href) {
  return {sizeof(xmlSecTransformKlass),
          sizeof(xmlSecTransform),
          reinterpret_cast<const xmlChar*>(name),
          reinterpret_cast<const xmlChar*>(href),
          xmlSecTransformUsageDSigTransform,
          nullptr,
          nullptr,
          &ReadParameter,
          nullptr,
          nullptr,
          nullptr,
          nullptr,
          &xmlSecTransformDefaultGetDataType,
          nullptr,
          nullptr,
          &xmlSecTransformDefaultPushXml,
          &xmlSecTransformDefaultPopXml,
          &LeaveOutSignatures,
          nullptr,
          nullptr};
}

const xmlSecTransformKlass kFilter2Klass = Klass("signatures-filter2", kFilter2Uri);
const xmlSecTransformKlass kXPathKlass = Klass("signatures-xpath", kXPathUri);

}  // namespace

bool TakesAwaySignatures(xmlNodePtr transform) {
  const std::string algorithm = AttributeText(transform, "Algorithm");
  const bool filter2 = algorithm == kFilter2Uri;
  if (!filter2 && algorithm != kXPathUri) return false;
  xmlNodePtr parameter = OnlyParameter(transform);
  std::string text, prefix;
  if (!parameter || !IsElement(parameter, "XPath", filter2 ? kFilter2Uri : kDSigNs) || !TextOf(parameter, &text))
    return false;
  Expression expression(std::move(text));
  if (filter2) {
    // "subtract //ds:Signature": every signature's subtree out of the input.
    if (AttributeText(parameter, "Filter") != "subtract" || !expression.Take("//")) return false;
    if (!expression.TakeSignatureName(&prefix)) return false;
  } else {
    // "not(ancestor-or-self::ds:Signature)": every node that is no signature and lies in none.
    if (!expression.Take("not") || !expression.Take("(") || !expression.Take("ancestor-or-self") ||
        !expression.Take("::") || !expression.TakeSignatureName(&prefix) || !expression.Take(")"))
      return false;
  }
  return expression.AtEnd() && NamesSignatureNamespace(parameter, prefix);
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
