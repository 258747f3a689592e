// Reads the published structure schemas (resources/xsd/) and derives from them what the definition tables
// copy by rule: element trees of a part, position trees with their ids, labels and children lists. The
// tests compare the typed tables with what this derives; the tables themselves never read the schemas.
//
// Header-only, so that any test program can use it without a build target of its own. Needs libxml2.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "definitions/xmldef.h"
#include "platform/com/comdef.h"

namespace xsdtables {

inline const char kXsdNs[] = "http://www.w3.org/2001/XMLSchema";

using _com_util::FromUtf8;
using _com_util::ToUtf8;

inline std::string Attr(const xmlNode* node, const char* name) {
  xmlChar* v = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (!v) return {};
  std::string s(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return s;
}

inline bool IsXsd(const xmlNode* node, const char* local) {
  return node && node->type == XML_ELEMENT_NODE && node->ns &&
         xmlStrEqual(node->ns->href, reinterpret_cast<const xmlChar*>(kXsdNs)) &&
         xmlStrEqual(node->name, reinterpret_cast<const xmlChar*>(local));
}

// Resolves a QName attribute value in the scope of the node that carries it: {namespace, local name}.
inline std::pair<std::string, std::string> ResolveQName(const xmlNode* node, const std::string& qname) {
  const size_t colon = qname.find(':');
  const std::string prefix = colon == std::string::npos ? std::string() : qname.substr(0, colon);
  const std::string local = colon == std::string::npos ? qname : qname.substr(colon + 1);
  xmlNsPtr ns = xmlSearchNs(node->doc, const_cast<xmlNode*>(node),
                            prefix.empty() ? nullptr : reinterpret_cast<const xmlChar*>(prefix.c_str()));
  return {ns ? reinterpret_cast<const char*>(ns->href) : std::string(), local};
}

// The element children of a node, in document order.
inline std::vector<xmlNode*> ElementChildren(const xmlNode* node) {
  std::vector<xmlNode*> out;
  for (xmlNode* c = node ? node->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) out.push_back(c);
  return out;
}

// The first xsd:documentation of a declaration, verbatim; none when it has no documentation.
inline std::optional<std::wstring> DocumentationOf(const xmlNode* node) {
  for (xmlNode* a : ElementChildren(node))
    if (IsXsd(a, "annotation"))
      for (xmlNode* d : ElementChildren(a))
        if (IsXsd(d, "documentation")) {
          xmlChar* t = xmlNodeGetContent(d);
          std::wstring s = t ? FromUtf8(reinterpret_cast<const char*>(t)) : std::wstring();
          xmlFree(t);
          return s;
        }
  return std::nullopt;
}

// One schema file, read without network access, for rules that walk a single file's declarations.
class SchemaDoc {
 public:
  explicit SchemaDoc(const std::string& path) : doc_(xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET)) {}
  ~SchemaDoc() { xmlFreeDoc(doc_); }
  SchemaDoc(const SchemaDoc&) = delete;
  SchemaDoc& operator=(const SchemaDoc&) = delete;

  bool ok() const { return doc_ != nullptr; }
  xmlNode* root() const { return xmlDocGetRootElement(doc_); }

  // A top-level declaration of the kind ("complexType", "element") with that name, or null.
  xmlNode* Global(const char* kind, const std::string& name) const {
    for (xmlNode* n : ElementChildren(root()))
      if (IsXsd(n, kind) && Attr(n, "name") == name) return n;
    return nullptr;
  }

 private:
  xmlDocPtr doc_;
};

// One element declaration met while walking a content model.
struct Decl {
  xmlNodePtr node = nullptr;
  std::string ns;               // namespace of the declared element (the declaring schema's target namespace)
  std::string name;             // local name
  std::string typeNs;           // resolved type, empty for an anonymous type
  std::string typeName;         //
  bool optional = false;        // minOccurs="0"
  bool inChoice = false;        // a member of a choice
  xmlNodePtr choice = nullptr;  // the choice it is a member of
  std::optional<std::wstring> documentation;  // first xsd:documentation of the declaration, verbatim
};

// The schemas of one version: every file of the folder whose name carries no version, plus those whose
// name carries `version` ("v1-0" or "v1-2"). Both versions declare the same namespaces, so they are never
// mixed in one set.
class SchemaSet {
 public:
  SchemaSet(const std::string& folder, const std::string& version) {
    static const char* const kFiles[] = {"ElementarneTypyDanych_v4-0E.xsd", "StrukturyDanych_v4-0E.xsd",
                                         "KodyKrajow_v4-1E.xsd", "KodyPKD_v2-0E.xsd",
                                         "KodyUrzedowSkarbowych_v4-0E.xsd"};
    std::vector<std::string> files(std::begin(kFiles), std::end(kFiles));
    for (const char* stem :
         {"StrukturyDanychSprFin_", "JednostkaInnaStrukturyDanychSprFin_", "JednostkaInnaWZlotych(1)_",
          "JednostkaMalaStrukturyDanychSprFin_", "JednostkaMalaWZlotych(1)_", "JednostkaMikroStrukturyDanychSprFin_",
          "JednostkaMikroWZlotych(1)_", "JednostkaOpStrukturyDanychSprFin_", "JednostkaOpWZlotych(1)_"})
      files.push_back(std::string(stem) + version + ".xsd");
    for (const auto& f : files) {
      const std::string path = folder + "/" + f;
      xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
      if (!doc) throw std::runtime_error("cannot read schema " + path);
      docs_.emplace_back(doc, &xmlFreeDoc);
      xmlNodePtr root = xmlDocGetRootElement(doc);
      byNs_.emplace(Attr(root, "targetNamespace"), root);
    }
  }

  // A named complex type of a namespace, or null.
  xmlNodePtr ComplexType(const std::string& ns, const std::string& name) const {
    return Global(ns, "complexType", name);
  }

  // The first declaration of an element with this name anywhere in the schemas of the namespace.
  std::optional<Decl> FindElement(const std::string& ns, const std::string& name) const {
    auto [b, e] = byNs_.equal_range(ns);
    for (auto it = b; it != e; ++it)
      if (xmlNodePtr n = FindDeep(it->second, name)) return MakeDecl(n, ns, nullptr);
    return std::nullopt;
  }

  // The element declarations of a content model in schema order: of a declaration's own anonymous or
  // named type, or of a complex type node. withBase takes the base type's content first, as an instance
  // holds it; without it only what the declaration itself spells out is taken.
  std::vector<Decl> Content(const Decl& d, bool withBase) const {
    if (!d.typeName.empty()) {
      xmlNodePtr ct = ComplexType(d.typeNs, d.typeName);
      return ct ? Content(ct, d.typeNs, withBase) : std::vector<Decl>{};
    }
    return Content(d.node, d.ns, withBase);
  }
  std::vector<Decl> Content(xmlNodePtr node, const std::string& ns, bool withBase) const {
    std::vector<Decl> out;
    Collect(node, ns, withBase, nullptr, out);
    return out;
  }

  std::optional<std::wstring> Documentation(xmlNodePtr node) const { return DocumentationOf(node); }

  // Documentation of the element `element` declared (at any depth) inside the named complex type.
  std::optional<std::wstring> ElementDocumentation(const std::string& typeNs, const std::string& typeName,
                                                   const std::string& element) const {
    xmlNodePtr ct = ComplexType(typeNs, typeName);
    if (!ct) return std::nullopt;
    xmlNodePtr n = FindDeep(ct, element);
    return n ? Documentation(n) : std::nullopt;
  }

 private:
  xmlNodePtr Global(const std::string& ns, const char* kind, const std::string& name) const {
    auto [b, e] = byNs_.equal_range(ns);
    for (auto it = b; it != e; ++it)
      for (xmlNodePtr c = it->second->children; c; c = c->next)
        if (IsXsd(c, kind) && Attr(c, "name") == name) return c;
    return nullptr;
  }

  static xmlNodePtr FindDeep(xmlNodePtr node, const std::string& name) {
    for (xmlNodePtr c = node->children; c; c = c->next) {
      if (c->type != XML_ELEMENT_NODE) continue;
      if (IsXsd(c, "element") && Attr(c, "name") == name) return c;
      if (xmlNodePtr f = FindDeep(c, name)) return f;
    }
    return nullptr;
  }

  static std::pair<std::string, std::string> Resolve(xmlNodePtr node, const std::string& qname) {
    return ResolveQName(node, qname);
  }

  Decl MakeDecl(xmlNodePtr n, const std::string& ns, xmlNodePtr choice) const {
    Decl d;
    d.node = n;
    d.ns = ns;
    d.name = Attr(n, "name");
    const std::string type = Attr(n, "type");
    if (!type.empty()) std::tie(d.typeNs, d.typeName) = Resolve(n, type);
    d.optional = Attr(n, "minOccurs") == "0";
    d.inChoice = choice != nullptr;
    d.choice = choice;
    d.documentation = Documentation(n);
    return d;
  }

  void Collect(xmlNodePtr node, const std::string& ns, bool withBase, xmlNodePtr choice, std::vector<Decl>& out) const {
    for (xmlNodePtr c = node->children; c; c = c->next) {
      if (c->type != XML_ELEMENT_NODE) continue;
      if (IsXsd(c, "element")) {
        out.push_back(MakeDecl(c, ns, choice));
      } else if (IsXsd(c, "choice")) {
        Collect(c, ns, withBase, c, out);
      } else if (IsXsd(c, "sequence") || IsXsd(c, "complexType") || IsXsd(c, "complexContent")) {
        Collect(c, ns, withBase, choice, out);
      } else if (IsXsd(c, "extension")) {
        if (withBase) {
          auto [bns, bname] = Resolve(c, Attr(c, "base"));
          if (xmlNodePtr base = ComplexType(bns, bname)) Collect(base, bns, withBase, choice, out);
        }
        Collect(c, ns, withBase, choice, out);
      }
    }
  }

  std::vector<std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)>> docs_;
  std::multimap<std::string, xmlNodePtr> byNs_;
};

// ---- Element trees (the introduction's rule) ----

struct ElementRecord {
  int level;
  std::string ns;
  std::string name;
  bool required;     // no minOccurs="0" and not a member of a choice
  bool hasChildren;  // the declaration's type has element content
};

// The declarations of `element` (of namespace ns) depth first in document order, the element itself at
// level 1; a declaration whose type is one of stopTypes ("nsURI localName" pairs) is listed but not
// entered.
inline std::vector<ElementRecord> ReadElementTree(const SchemaSet& set, const std::string& ns,
                                                  const std::string& element,
                                                  const std::vector<std::pair<std::string, std::string>>& stopTypes) {
  std::vector<ElementRecord> out;
  auto root = set.FindElement(ns, element);
  if (!root) throw std::runtime_error("no element " + element);
  auto walk = [&](auto&& self, const Decl& d, int level) -> void {
    const size_t at = out.size();
    out.push_back({level, d.ns, d.name, !d.optional && !d.inChoice, false});
    for (const auto& st : stopTypes)
      if (st.first == d.typeNs && st.second == d.typeName) return;
    for (const Decl& c : set.Content(d, true)) {
      out[at].hasChildren = true;
      self(self, c, level + 1);
    }
  };
  walk(walk, *root, 1);
  return out;
}

// ---- Position trees (the financial tables' rule) ----

inline constexpr char kLeafTypeNs[] =
    "http://www.mf.gov.pl/schematy/SF/DefinicjeTypySprawozdaniaFinansowe/2018/07/09/"
    "DefinicjeTypySprawozdaniaFinansowe/";
inline constexpr char kLeafType[] = "TPozycjaSprawozdania";
inline constexpr char kUserSlot[] = "PozycjaUszczegolawiajaca";

struct SchemaPosition {
  int id;
  std::string name;
  std::optional<std::wstring> documentation;
  bool mandatory;
  std::vector<int32_t> children;  // position ids and user-row ids (1001 + slot number)
  int alternativeOf = 0;          // the first member of the choice it is a later member of
};

struct SchemaPositionTree {
  std::optional<std::wstring> typeDocumentation;
  std::vector<int32_t> top;                 // the type's own content
  std::map<int, SchemaPosition> positions;  // by id
};

// Numbers the element declarations of the complex type depth first in document order, 1 upwards, the
// places for user items left out; a place PozycjaUszczegolawiajaca_N stands in a children list as
// 1001 + N, and a leaf of type dtsf:TPozycjaSprawozdania has the single child 1001. A later member of a
// choice is the alternative of its first member.
inline SchemaPositionTree ReadPositionTree(const SchemaSet& set, const std::string& typeNs,
                                           const std::string& typeName) {
  xmlNodePtr ct = set.ComplexType(typeNs, typeName);
  if (!ct) throw std::runtime_error("no complex type " + typeName);
  SchemaPositionTree tree;
  tree.typeDocumentation = set.Documentation(ct);
  int next = 0;
  std::map<xmlNodePtr, int> firstOfChoice;
  auto children = [&](auto&& self, const std::vector<Decl>& content) -> std::vector<int32_t> {
    std::vector<int32_t> list;
    for (const Decl& d : content) {
      if (d.name.rfind(kUserSlot, 0) == 0) {
        const std::string rest = d.name.substr(sizeof(kUserSlot) - 1);
        if (rest.size() < 2 || rest[0] != '_') throw std::runtime_error("unexpected user place " + d.name);
        list.push_back(1001 + std::stoi(rest.substr(1)));
        continue;
      }
      const int id = ++next;
      list.push_back(id);
      SchemaPosition p{id, d.name, d.documentation, !d.optional, {}, 0};
      if (d.choice) {
        auto [first, added] = firstOfChoice.emplace(d.choice, id);
        if (!added) p.alternativeOf = first->second;
      }
      if (d.typeNs == kLeafTypeNs && d.typeName == kLeafType)
        p.children = {1001};
      else
        p.children = self(self, set.Content(d, false));
      tree.positions.emplace(id, std::move(p));
    }
    return list;
  };
  tree.top = children(children, set.Content(ct, typeNs, false));
  return tree;
}

// The table that the rule gives for a position tree: the root record (id 0, mandatory, children =
// `rootChildren`), the positions `from`..`to` in ascending id, then the user rows 1000, 1001 and
// 1001 + N up to the largest place number used. Labels are the documentation texts verbatim (empty where
// a declaration has none); the caller applies the stated exceptions.
inline std::vector<XmlDefPozycja> DerivePositionTable(const SchemaPositionTree& tree, int from, int to,
                                                      const std::vector<int32_t>& rootChildren,
                                                      const std::wstring& rootLabel, const std::wstring& rootElement,
                                                      const std::wstring& prefix) {
  std::vector<XmlDefPozycja> out;
  out.emplace_back(0, 1, rootLabel, rootElement, true, 255, false, false, true, rootChildren);
  int32_t maxUser = 1001;
  for (int32_t c : rootChildren) maxUser = std::max(maxUser, c >= 1000 ? c : 0);
  for (const auto& [id, p] : tree.positions) {
    if (id < from || id > to) continue;
    out.emplace_back(id, 1, p.documentation.value_or(L""), prefix + FromUtf8(p.name), p.mandatory, 255, false, false,
                     true, p.children);
    out.back().m_nAlternativeOf = p.alternativeOf;
    for (int32_t c : p.children) maxUser = std::max(maxUser, c >= 1000 ? c : 0);
  }
  const std::wstring label = L"Pozycja użytkownika";
  out.emplace_back(1000, 1, label, L"dtsf:Podpozycja", false, 255, true, true, true, std::vector<int32_t>{1000});
  out.emplace_back(1001, 1, label, L"dtsf:PozycjaUszczegolawiajaca", false, 255, true, true, true,
                   std::vector<int32_t>{1000});
  for (int32_t id = 1002; id <= maxUser; ++id)
    out.emplace_back(id, 1, label, prefix + L"PozycjaUszczegolawiajaca_" + std::to_wstring(id - 1001), false, 255, true,
                     true, true, std::vector<int32_t>{1000});
  return out;
}

}  // namespace xsdtables
