// Filings made from the published schemas (resources/xsd/) for every alternative of every choice a statement of
// one kind and version may hold: each the smallest document the schemas take that holds the alternative, the
// elements above it that the schemas make optional included. Values come from the simple types (an
// enumeration's first value, a fixed value, a sample of the types a pattern describes, else a value of the base
// type: the tests check each filing against the schemas).
//
// Header-only, for the tests. Needs libxml2.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tools/xsdtables/xsdtables.h"

namespace alternatives {

using xsdtables::Attr;
inline bool Is(const xmlNode* node, const char* local) { return xsdtables::IsXsd(node, local); }
inline std::vector<xmlNode*> Kids(const xmlNode* node) { return xsdtables::ElementChildren(node); }

inline std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

// One alternative: the choice's members picked on the way to it, the optional elements above it taken.
struct Selection {
  std::map<const xmlNode*, size_t> picks;
  std::set<const xmlNode*> taken;
};

struct Case {
  std::string name;  // the elements down to the alternative, "/" between them
  std::string text;  // the filing
};

class Generator {
 public:
  // The schemas of one version ("v1-0" or "v1-2") in folder; prefixes names every namespace the filings use;
  // year is the year the statement covers.
  Generator(const std::string& folder, const std::string& version, std::map<std::string, std::string> prefixes,
            int year)
      : prefixes_(std::move(prefixes)), year_(year) {
    std::vector<std::string> files = {"ElementarneTypyDanych_v4-0E.xsd", "StrukturyDanych_v4-0E.xsd",
                                      "KodyKrajow_v4-1E.xsd", "KodyPKD_v2-0E.xsd", "KodyUrzedowSkarbowych_v4-0E.xsd"};
    for (const char* stem :
         {"StrukturyDanychSprFin_", "JednostkaInnaStrukturyDanychSprFin_", "JednostkaInnaWZlotych(1)_",
          "JednostkaMalaStrukturyDanychSprFin_", "JednostkaMalaWZlotych(1)_", "JednostkaMikroStrukturyDanychSprFin_",
          "JednostkaMikroWZlotych(1)_", "JednostkaOpStrukturyDanychSprFin_", "JednostkaOpWZlotych(1)_"})
      files.push_back(std::string(stem) + version + ".xsd");
    for (const std::string& f : files) {
      xmlDocPtr doc = xmlReadFile((folder + "/" + f).c_str(), nullptr, XML_PARSE_NONET);
      if (!doc) throw std::runtime_error("cannot read schema " + f);
      docs_.emplace_back(doc, &xmlFreeDoc);
      xmlNodePtr root = xmlDocGetRootElement(doc);
      byNs_.emplace(Attr(root, "targetNamespace"), root);
    }
  }

  // Filings from now on hold a user's own position (with a sub-position) wherever the schemas give one a place.
  void WithUserItems() { userItems_ = true; }

  // The filing that holds the first alternative of every choice, and one for each other alternative reachable
  // from the root element (each document once).
  std::vector<Case> Cases(const std::string& ns, const std::string& root) {
    xmlNodePtr decl = Global(ns, "element", root);
    if (!decl) throw std::runtime_error("no element " + root);
    std::vector<Case> out;
    std::set<std::string> seen;
    const auto add = [&](const std::string& name, const Selection& s) {
      std::string text = Filing(decl, ns, s);
      if (seen.insert(text).second) out.push_back({name, std::move(text)});
    };
    add(root, Selection{});
    Selection path;
    std::vector<const xmlNode*> types;
    Walk(decl, ns, root, path, types, add);
    return out;
  }

  // The filing of the root element with the alternatives and optional elements of the selection.
  std::string Filing(xmlNodePtr decl, const std::string& ns, const Selection& s) {
    std::string body = Element(decl, ns, s);
    std::string declarations;
    for (const auto& [uri, prefix] : prefixes_) declarations += " xmlns:" + prefix + "=\"" + uri + "\"";
    const size_t end = body.find_first_of(" >");
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body.substr(0, end) + declarations + body.substr(end) +
           "\n";
  }

 private:
  using Add = std::function<void(const std::string&, const Selection&)>;

  xmlNodePtr Global(const std::string& ns, const char* kind, const std::string& name) const {
    auto [b, e] = byNs_.equal_range(ns);
    for (auto it = b; it != e; ++it)
      for (xmlNodePtr c : Kids(it->second))
        if (Is(c, kind) && Attr(c, "name") == name) return c;
    return nullptr;
  }

  static std::pair<std::string, std::string> Resolve(xmlNodePtr node, const std::string& qname) {
    return xsdtables::ResolveQName(node, qname);
  }

  static std::string TargetNs(xmlNodePtr node) { return Attr(xmlDocGetRootElement(node->doc), "targetNamespace"); }

  // The element declaration a reference stands for, with its namespace.
  std::pair<xmlNodePtr, std::string> Declaration(xmlNodePtr decl, const std::string& ns) const {
    const std::string ref = Attr(decl, "ref");
    if (ref.empty()) return {decl, ns};
    auto [rns, rname] = Resolve(decl, ref);
    xmlNodePtr global = Global(rns, "element", rname);
    if (!global) throw std::runtime_error("no element " + ref);
    return {global, rns};
  }

  // The complex type of a declaration (named or its own), or null for a simple one.
  xmlNodePtr ComplexTypeOf(xmlNodePtr decl) const {
    for (xmlNodePtr c : Kids(decl))
      if (Is(c, "complexType")) return c;
    const std::string type = Attr(decl, "type");
    if (type.empty()) return nullptr;
    auto [tns, tname] = Resolve(decl, type);
    return Global(tns, "complexType", tname);
  }

  // ---- the walk over every choice --------------------------------------------------------------------
  void Walk(xmlNodePtr decl, const std::string& ns, const std::string& name, Selection& path,
            std::vector<const xmlNode*>& types, const Add& add) {
    auto [d, dns] = Declaration(decl, ns);
    const std::string local = Attr(d, "name");
    // User items repeat the position types; they hold no choice of their own.
    if (local.rfind("PozycjaUszczegolawiajaca", 0) == 0 || local == "Podpozycja") return;
    xmlNodePtr ct = ComplexTypeOf(d);
    if (!ct) return;
    for (const xmlNode* t : types)
      if (t == ct) return;
    types.push_back(ct);
    const bool optional = Attr(decl, "minOccurs") == "0";
    if (optional) path.taken.insert(decl);
    WalkContent(ct, name, path, types, add);
    if (optional) path.taken.erase(decl);
    types.pop_back();
  }

  void WalkContent(xmlNodePtr node, const std::string& name, Selection& path, std::vector<const xmlNode*>& types,
                   const Add& add) {
    for (xmlNodePtr c : Kids(node)) {
      if (Is(c, "element")) {
        auto [d, dns] = Declaration(c, TargetNs(c));
        Walk(c, TargetNs(c), name + "/" + Attr(d, "name"), path, types, add);
      } else if (Is(c, "choice")) {
        const std::vector<xmlNode*> members = Members(c);
        for (size_t k = 0; k < members.size(); ++k) {
          path.picks[c] = k;
          add(name + "/" + MemberName(members[k]), path);
          xmlNodePtr m = members[k];
          if (Is(m, "element"))
            Walk(m, TargetNs(m), name + "/" + MemberName(m), path, types, add);
          else
            WalkContent(m, name, path, types, add);
        }
        path.picks.erase(c);
      } else if (Is(c, "extension")) {
        auto [bns, bname] = Resolve(c, Attr(c, "base"));
        if (xmlNodePtr base = Global(bns, "complexType", bname)) WalkContent(base, name, path, types, add);
        WalkContent(c, name, path, types, add);
      } else if (Is(c, "sequence") || Is(c, "complexContent")) {
        WalkContent(c, name, path, types, add);
      }
    }
  }

  static std::vector<xmlNode*> Members(xmlNodePtr choice) {
    std::vector<xmlNode*> out;
    for (xmlNodePtr m : Kids(choice))
      if (!Is(m, "annotation")) out.push_back(m);
    return out;
  }
  std::string MemberName(xmlNodePtr member) const {
    if (Is(member, "element")) return Attr(Declaration(member, TargetNs(member)).first, "name");
    std::string names;
    for (xmlNodePtr e : Kids(member))
      if (Is(e, "element")) names += (names.empty() ? "" : "+") + Attr(e, "name");
    return names;
  }
  // ---- writing ------------------------------------------------------------------------------------------
  std::string Prefixed(const std::string& ns, const std::string& local) const {
    auto it = prefixes_.find(ns);
    if (it == prefixes_.end()) throw std::runtime_error("no prefix for " + ns);
    return it->second + ":" + local;
  }

  std::string Element(xmlNodePtr decl, const std::string& ns, const Selection& s) {
    auto [d, dns] = Declaration(decl, ns);
    const std::string name = Prefixed(dns, Attr(d, "name"));
    std::string attributes, content, text;
    const std::string fixed = Attr(d, "fixed");
    if (xmlNodePtr ct = ComplexTypeOf(d)) {
      Body(ct, Attr(d, "name"), s, attributes, content, text);
    } else {
      xmlNodePtr simple = nullptr;
      for (xmlNodePtr c : Kids(d))
        if (Is(c, "simpleType")) simple = c;
      text = simple ? Sample(simple, Attr(d, "name")) : Sample(d, Attr(d, "type"), Attr(d, "name"));
    }
    if (!fixed.empty()) text = fixed;
    if (content.empty() && text.empty()) return "<" + name + attributes + "/>";
    return "<" + name + attributes + ">" + content + Escaped(text) + "</" + name + ">";
  }

  void Body(xmlNodePtr node, const std::string& element, const Selection& s, std::string& attributes,
            std::string& content, std::string& text) {
    for (xmlNodePtr c : Kids(node)) {
      if (Is(c, "attribute")) {
        if (Attr(c, "use") != "required") continue;
        std::string value = Attr(c, "fixed");
        if (value.empty()) value = Attr(c, "default");
        if (value.empty()) value = Sample(c, Attr(c, "type"), Attr(c, "name"));
        attributes += " " + Attr(c, "name") + "=\"" + Escaped(value) + "\"";
      } else if (Is(c, "sequence") || Is(c, "choice") || Is(c, "element")) {
        content += Particle(c, s);
      } else if (Is(c, "complexContent")) {
        Body(c, element, s, attributes, content, text);
      } else if (Is(c, "simpleContent")) {
        for (xmlNodePtr x : Kids(c)) {
          if (!Is(x, "extension") && !Is(x, "restriction")) continue;
          text = Sample(x, Attr(x, "base"), element);
          Body(x, element, s, attributes, content, text);
        }
      } else if (Is(c, "extension")) {
        auto [bns, bname] = Resolve(c, Attr(c, "base"));
        if (xmlNodePtr base = Global(bns, "complexType", bname)) Body(base, element, s, attributes, content, text);
        Body(c, element, s, attributes, content, text);
      }
    }
  }

  std::string Particle(xmlNodePtr p, const Selection& s) {
    if (Is(p, "element")) {
      if (Attr(p, "minOccurs") == "0" && !s.taken.count(p)) {
        // A user's own position where the schemas give it a place, and one of its sub-positions.
        if (!userItems_ || userDepth_ >= 2 || !IsUserItem(p)) return {};
        ++userDepth_;
        std::string item = Element(p, TargetNs(p), s);
        --userDepth_;
        return item;
      }
      return Element(p, TargetNs(p), s);
    }
    std::string out;
    if (Is(p, "sequence")) {
      for (xmlNodePtr c : Kids(p))
        if (!Is(c, "annotation")) out += Particle(c, s);
    } else if (Is(p, "choice")) {
      auto it = s.picks.find(p);
      if (it == s.picks.end() && Attr(p, "minOccurs") == "0") return {};
      xmlNodePtr member = Members(p)[it == s.picks.end() ? 0 : it->second];
      // A member element is written even where it may be left out: it is what the choice holds.
      out = Is(member, "element") ? Element(member, TargetNs(member), s) : Particle(member, s);
    }
    return out;
  }

  // A value of the simple type named by the attribute value type (in the scope of node), for element.
  std::string Sample(xmlNodePtr node, const std::string& type, const std::string& element) {
    if (type.empty()) return "Tekst";
    auto [tns, tname] = Resolve(node, type);
    if (tns == xsdtables::kXsdNs) return Builtin(tname, element);
    if (auto known = kPatterns.find(tname); known != kPatterns.end()) return known->second;
    xmlNodePtr simple = Global(tns, "simpleType", tname);
    if (!simple) throw std::runtime_error("no simple type " + type);
    return Sample(simple, element);
  }

  // A value of a simple type node.
  std::string Sample(xmlNodePtr simple, const std::string& element) {
    for (xmlNodePtr c : Kids(simple)) {
      if (Is(c, "union")) {
        const std::string members = Attr(c, "memberTypes");
        if (!members.empty()) return Sample(c, members.substr(0, members.find(' ')), element);
        for (xmlNodePtr m : Kids(c))
          if (Is(m, "simpleType")) return Sample(m, element);
      }
      if (!Is(c, "restriction")) continue;
      size_t minLength = 0;
      for (xmlNodePtr f : Kids(c)) {
        if (Is(f, "enumeration")) return Attr(f, "value");
        if (Is(f, "minLength") || Is(f, "length")) minLength = std::stoul(Attr(f, "value"));
      }
      std::string value;
      bool nested = false;
      for (xmlNodePtr f : Kids(c))
        if (Is(f, "simpleType")) {
          value = Sample(f, element);
          nested = true;
        }
      if (!nested) value = Sample(c, Attr(c, "base"), element);
      while (value.size() < minLength) value += "x";
      return value;
    }
    throw std::runtime_error("cannot make a value of " + Attr(simple, "name"));
  }

  std::string Builtin(const std::string& type, const std::string& element) const {
    const std::string y = std::to_string(year_);
    if (type == "date") {
      if (element == "DataSporzadzenia") return std::to_string(year_ + 1) + "-03-31";
      if (element == "OkresOd" || element == "DataOd") return y + "-01-01";
      return y + "-12-31";
    }
    if (type == "boolean") return "true";
    if (type == "decimal") return "1234.56";
    if (type == "integer" || type == "int" || type == "long" || type == "short" || type == "byte" ||
        type.find("Integer") != std::string::npos)
      return "1";
    if (type == "gYear") return y;
    if (type == "base64Binary") return "VGVrc3Q=";
    return "Tekst";
  }

  // Samples of the types whose values a pattern describes.
  inline static const std::map<std::string, std::string> kPatterns = {
      {"TNrNIP", "5261040828"},  {"TNrKRS", "0000012345"}, {"TKodPocztowy", "80-001"},
      {"TNrREGON", "123456785"}, {"TKodKraju", "PL"},
  };

  // Whether the element declares a user's own position (a name of its choosing, with amounts or a description).
  bool IsUserItem(xmlNodePtr decl) const {
    const std::string type = Attr(Declaration(decl, TargetNs(decl)).first, "type");
    if (type.empty()) return false;
    const std::string name = Resolve(decl, type).second;
    return name == "TKwotyPozycjiSprawozdania" || name == "TKwotyPozycjiSprawozdaniaTys" ||
           name == "TPozycjaUzytkownika";
  }

  std::map<std::string, std::string> prefixes_;
  int year_;
  bool userItems_ = false;
  int userDepth_ = 0;
  std::vector<std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)>> docs_;
  std::multimap<std::string, xmlNodePtr> byNs_;
};

}  // namespace alternatives
