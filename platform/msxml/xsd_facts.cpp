/*
 * Answers questions about schema elements by walking the parsed trees on demand. The constructor
 * parses the documents and indexes their global declarations; afterwards both are only read.
 * FindElement goes down one step at a time: ComplexTypeOf gives the type of the current element,
 * and FindInComplexType and FindInParticle search its content for the next one. FromType and
 * FromSimpleType then call each other along the derivation chain of the last element to gather its
 * facets. A depth limit of 40 ends circular definitions.
 */
#include "platform/msxml/xsd_facts.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlregexp.h>

#include <cstdlib>
#include <map>
#include <tuple>

#include "platform/com/comdef.h"

namespace esf_msxml {

// The parsed documents and their global declarations by kind, namespace and name.
struct XsdDeclarations {
  xmlNode* Global(const char* kind, const XsdName& name) const {
    auto it = globals.find({kind, name.ns, name.local});
    return it == globals.end() ? nullptr : it->second;
  }
  // Owns the trees that the raw node pointers in globals point into; a document must not be freed
  // while the index is in use.
  std::vector<std::unique_ptr<xmlDoc, void (*)(xmlDoc*)>> docs;
  std::map<std::tuple<std::string, std::string, std::string>, xmlNode*> globals;
};

// Impl is private to XsdSchemaSet, so the free functions below could not name it; they take this
// base instead.
struct XsdSchemaSet::Impl : XsdDeclarations {};

namespace {

constexpr char kXsdNs[] = "http://www.w3.org/2001/XMLSchema";

bool Is(const xmlNode* n, const char* local) {
  return n && n->type == XML_ELEMENT_NODE && n->ns && xmlStrEqual(n->ns->href, BAD_CAST kXsdNs) &&
         xmlStrEqual(n->name, BAD_CAST local);
}

// A missing attribute and an empty one both give "".
std::string Attr(const xmlNode* n, const char* name) {
  xmlChar* v = xmlGetProp(n, BAD_CAST name);
  if (!v) return std::string();
  std::string s(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return s;
}

// Null gives an empty list, so a reference to an undeclared group or type simply finds nothing.
std::vector<xmlNode*> Kids(const xmlNode* n) {
  std::vector<xmlNode*> out;
  for (xmlNode* c = n ? n->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) out.push_back(c);
  return out;
}

// A qualified name written in the schema, with its prefix resolved where it is written.
XsdName Resolve(const xmlNode* at, const std::string& text) {
  const size_t colon = text.find(':');
  const std::string prefix = colon == std::string::npos ? std::string() : text.substr(0, colon);
  // A null prefix asks for the default namespace. An unbound prefix gives an empty namespace,
  // which matches declarations of a schema without targetNamespace.
  xmlNs* ns = xmlSearchNs(at->doc, const_cast<xmlNode*>(at), prefix.empty() ? nullptr : BAD_CAST prefix.c_str());
  return {ns ? reinterpret_cast<const char*>(ns->href) : std::string(),
          colon == std::string::npos ? text : text.substr(colon + 1)};
}

std::string TargetNamespace(const xmlNode* at) { return Attr(xmlDocGetRootElement(at->doc), "targetNamespace"); }

// The flags describe the place where the element stands, not its declaration: for a ref, decl is
// the global element while minOccurs and maxOccurs are read from the referring particle.
struct Found {
  xmlNode* decl = nullptr;
  bool optional = false;
  bool repeats = false;
};

// Whether the particle's maxOccurs lets it stand more than once.
bool Repeats(const xmlNode* p) {
  const std::string max = Attr(p, "maxOccurs");
  // A missing maxOccurs reads as 0 here and so counts as not repeating, in line with its default
  // of 1.
  return max == "unbounded" || std::atoi(max.c_str()) > 1;
}

bool FindInComplexType(const XsdDeclarations& s, const xmlNode* type, const XsdName& name, Found& out, int depth);

bool FindInParticle(const XsdDeclarations& s, xmlNode* p, const XsdName& name, bool optional, Found& out, int depth) {
  if (depth > 40) return false;
  // Optionality is inherited downwards: a required element in a sequence with minOccurs 0 is still
  // optional.
  optional = optional || Attr(p, "minOccurs") == "0";
  if (Is(p, "element")) {
    const std::string ref = Attr(p, "ref");
    if (!ref.empty()) {
      const XsdName target = Resolve(p, ref);
      if (target.ns != name.ns || target.local != name.local) return false;
      out = {s.Global("element", target), optional, Repeats(p)};
      return out.decl != nullptr;
    }
    // A local element is taken to be in the target namespace of its document; form and
    // elementFormDefault are not read.
    if (Attr(p, "name") != name.local || TargetNamespace(p) != name.ns) return false;
    out = {p, optional, Repeats(p)};
    return true;
  }
  if (Is(p, "sequence") || Is(p, "choice") || Is(p, "all")) {
    const std::vector<xmlNode*> kids = Kids(p);
    // A choice of one member leaves no alternative, so it does not make that member optional.
    const bool choice = Is(p, "choice") && kids.size() > 1;
    for (xmlNode* k : kids)
      if (FindInParticle(s, k, name, optional || choice, out, depth + 1)) return true;
    return false;
  }
  if (Is(p, "group") && !Attr(p, "ref").empty()) {
    const xmlNode* group = s.Global("group", Resolve(p, Attr(p, "ref")));
    for (xmlNode* k : Kids(group))
      if (FindInParticle(s, k, name, optional, out, depth + 1)) return true;
  }
  return false;
}

bool FindInComplexType(const XsdDeclarations& s, const xmlNode* type, const XsdName& name, Found& out, int depth) {
  if (!type || depth > 40) return false;
  for (xmlNode* k : Kids(type)) {
    if (Is(k, "sequence") || Is(k, "choice") || Is(k, "all") || Is(k, "group")) {
      if (FindInParticle(s, k, name, false, out, depth + 1)) return true;
    } else if (Is(k, "complexContent")) {
      for (xmlNode* d : Kids(k)) {
        if (!Is(d, "extension") && !Is(d, "restriction")) continue;
        // An extension's content follows its base type's.
        if (Is(d, "extension") &&
            FindInComplexType(s, s.Global("complexType", Resolve(d, Attr(d, "base"))), name, out, depth + 1))
          return true;
        // For a restriction this is the whole search, since it restates the content it keeps from
        // its base. Attribute declarations among these children match nothing.
        for (xmlNode* p : Kids(d))
          if (FindInParticle(s, p, name, false, out, depth + 1)) return true;
      }
    }
  }
  return false;
}

const xmlNode* ComplexTypeOf(const XsdDeclarations& s, const xmlNode* decl) {
  const std::string type = Attr(decl, "type");
  if (!type.empty()) return s.Global("complexType", Resolve(decl, type));
  for (xmlNode* k : Kids(decl))
    if (Is(k, "complexType")) return k;
  return nullptr;
}

// A negative slot means unset. With maxLength 20 in the derived type and 100 in its base, the slot
// goes from -1 to 20 and stays there.
void SetMin(int& slot, const std::string& value) {
  const int v = std::atoi(value.c_str());
  if (slot < 0 || v < slot) slot = v;
}

void FromType(const XsdDeclarations& s, const xmlNode* at, const std::string& typeName, XsdElementFacts& f, int depth);

// The facets of a simple type, the most derived step first: a later (base) step only narrows what is unset.
void FromSimpleType(const XsdDeclarations& s, const xmlNode* st, XsdElementFacts& f, int depth) {
  for (xmlNode* r : Kids(st)) {
    if (Is(r, "union") || Is(r, "list")) return;  // not understood: f.known stays false
    if (!Is(r, "restriction")) continue;
    std::vector<std::string> patterns;
    std::vector<std::wstring> values;
    for (xmlNode* facet : Kids(r)) {
      const std::string v = Attr(facet, "value");
      if (Is(facet, "length")) f.length = std::atoi(v.c_str());
      if (Is(facet, "minLength") && f.minLength < 0) f.minLength = std::atoi(v.c_str());
      if (Is(facet, "maxLength")) SetMin(f.maxLength, v);
      if (Is(facet, "totalDigits")) SetMin(f.totalDigits, v);
      if (Is(facet, "fractionDigits")) SetMin(f.fractionDigits, v);
      if (Is(facet, "minInclusive") && f.minInclusive.empty()) f.minInclusive = v;
      if (Is(facet, "maxInclusive") && f.maxInclusive.empty()) f.maxInclusive = v;
      if (Is(facet, "whiteSpace") && v != "preserve") f.collapse = true;
      if (Is(facet, "pattern")) patterns.push_back(v);
      if (Is(facet, "enumeration")) values.push_back(_com_util::FromUtf8(v));
    }
    // Kept as one entry per step: two patterns here and one in the base give two entries, of sizes
    // 2 and 1.
    if (!patterns.empty()) f.patterns.push_back(patterns);
    // The most derived list wins, as it can only be a subset of the base's.
    if (!values.empty() && f.enumeration.empty()) f.enumeration = values;
    const std::string base = Attr(r, "base");
    if (!base.empty()) {
      FromType(s, r, base, f, depth + 1);
    } else {
      for (xmlNode* inner : Kids(r))
        if (Is(inner, "simpleType")) FromSimpleType(s, inner, f, depth + 1);
    }
  }
}

void FromType(const XsdDeclarations& s, const xmlNode* at, const std::string& typeName, XsdElementFacts& f, int depth) {
  // FromSimpleType passes depth on without testing it: a circle needs a named base, and named
  // bases come through here. When cut off, known stays false.
  if (depth > 40) return;
  const XsdName type = Resolve(at, typeName);
  if (type.ns == kXsdNs) {
    f.builtin = type.local;
    f.known = true;
    if (type.local == "token" || type.local == "normalizedString") f.collapse = true;
    return;
  }
  if (const xmlNode* st = s.Global("simpleType", type)) return FromSimpleType(s, st, f, depth);
  // A complex type of simple content: its base's facets.
  if (const xmlNode* ct = s.Global("complexType", type))
    for (xmlNode* k : Kids(ct))
      if (Is(k, "simpleContent"))
        for (xmlNode* d : Kids(k))
          if (!Attr(d, "base").empty()) FromType(s, d, Attr(d, "base"), f, depth + 1);
}

}  // namespace

XsdSchemaSet::XsdSchemaSet(const std::vector<std::string>& documents) : impl_(std::make_unique<Impl>()) {
  for (const std::string& text : documents) {
    xmlDoc* doc = xmlReadMemory(text.data(), int(text.size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOWARNING);
    if (!doc) continue;  // a document that does not parse declares nothing: its elements are not found
    impl_->docs.emplace_back(doc, &xmlFreeDoc);
    xmlNode* root = xmlDocGetRootElement(doc);
    const std::string ns = Attr(root, "targetNamespace");
    // Imports and includes are not followed: a declaration is found only if its document was in
    // the list. When two documents declare the same kind and name in one namespace, the later one
    // replaces the earlier.
    for (xmlNode* n : Kids(root))
      if (n->name) impl_->globals[{reinterpret_cast<const char*>(n->name), ns, Attr(n, "name")}] = n;
  }
}

// Defined here because unique_ptr needs the complete Impl to destroy it.
XsdSchemaSet::~XsdSchemaSet() = default;

bool XsdSchemaSet::Declares(const char* kind, const XsdName& name) const { return impl_->Global(kind, name); }

bool XsdSchemaSet::FindElement(const XsdName& root, const std::vector<XsdName>& steps, XsdElementFacts* out) const {
  const Impl& s = *impl_;
  const xmlNode* decl = s.Global("element", root);
  Found found;
  for (const XsdName& step : steps) {
    if (!decl) return false;
    // Reset per step, so the flags reported are those of the last step alone: a required child of
    // an optional parent is not optional. With no steps the root itself is described, with both
    // flags false.
    found = Found();
    if (!FindInComplexType(s, ComplexTypeOf(s, decl), step, found, 0)) return false;
    decl = found.decl;
  }
  if (!decl) return false;
  XsdElementFacts facts;
  facts.optional = found.optional;
  facts.repeats = found.repeats;
  const std::string type = Attr(decl, "type");
  if (!type.empty()) {
    FromType(s, decl, type, facts, 0);
  } else {
    for (xmlNode* k : Kids(decl))
      if (Is(k, "simpleType")) FromSimpleType(s, k, facts, 0);
  }
  *out = std::move(facts);
  return true;
}

bool XsdPatternMatches(const std::string& pattern, const std::string& value) {
  xmlRegexp* re = xmlRegexpCompile(BAD_CAST pattern.c_str());
  if (!re) return true;  // a pattern this library cannot read refuses nothing here; the validation still checks
  const int r = xmlRegexpExec(re, BAD_CAST value.c_str());
  xmlRegFreeRegexp(re);
  // A negative result is an error in the matcher and, like an unreadable pattern, refuses nothing.
  return r != 0;
}

}  // namespace esf_msxml
