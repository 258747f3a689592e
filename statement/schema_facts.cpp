#include "statement/schema_facts.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlregexp.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "platform/com/comdef.h"
#include "statement/xml_helpers.h"

namespace {

constexpr char kXsdNs[] = "http://www.w3.org/2001/XMLSchema";

bool Is(const xmlNode* n, const char* local) {
  return n && n->type == XML_ELEMENT_NODE && n->ns && xmlStrEqual(n->ns->href, BAD_CAST kXsdNs) &&
         xmlStrEqual(n->name, BAD_CAST local);
}

std::string Attr(const xmlNode* n, const char* name) {
  xmlChar* v = xmlGetProp(n, BAD_CAST name);
  if (!v) return std::string();
  std::string s(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return s;
}

std::vector<xmlNode*> Kids(const xmlNode* n) {
  std::vector<xmlNode*> out;
  for (xmlNode* c = n ? n->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) out.push_back(c);
  return out;
}

struct QName {
  std::string ns, local;
};

// A QName written in the schema, with its prefix resolved where it is written.
QName Resolve(const xmlNode* at, const std::string& text) {
  const size_t colon = text.find(':');
  const std::string prefix = colon == std::string::npos ? std::string() : text.substr(0, colon);
  xmlNs* ns = xmlSearchNs(at->doc, const_cast<xmlNode*>(at), prefix.empty() ? nullptr : BAD_CAST prefix.c_str());
  return {ns ? reinterpret_cast<const char*>(ns->href) : std::string(),
          colon == std::string::npos ? text : text.substr(colon + 1)};
}

std::string TargetNamespace(const xmlNode* at) { return Attr(xmlDocGetRootElement(at->doc), "targetNamespace"); }

// The schemas of one definition, parsed once, with their global declarations by kind and name.
class SchemaSet {
 public:
  explicit SchemaSet(const XmlDefSprawozdanie& def) {
    for (int32_t id : def.m_xsdResources) {
      const std::string text = _com_util::ToUtf8(LoadXsdResource(unsigned(id)));
      xmlDoc* doc =
          xmlReadMemory(text.data(), int(text.size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOWARNING);
      if (!doc) continue;  // a resource that does not parse declares nothing: its elements are not found
      docs_.emplace_back(doc, &xmlFreeDoc);
      xmlNode* root = xmlDocGetRootElement(doc);
      const std::string ns = Attr(root, "targetNamespace");
      for (xmlNode* n : Kids(root))
        if (n->name) globals_[{reinterpret_cast<const char*>(n->name), ns, Attr(n, "name")}] = n;
    }
  }
  xmlNode* Global(const char* kind, const QName& name) const {
    auto it = globals_.find({kind, name.ns, name.local});
    return it == globals_.end() ? nullptr : it->second;
  }
  std::map<std::wstring, std::unique_ptr<SchemaFacts>> facts;

 private:
  std::vector<std::unique_ptr<xmlDoc, void (*)(xmlDoc*)>> docs_;
  std::map<std::tuple<std::string, std::string, std::string>, xmlNode*> globals_;
};

struct Found {
  xmlNode* decl = nullptr;
  bool optional = false;
};

bool FindInComplexType(const SchemaSet& s, const xmlNode* type, const QName& name, Found& out, int depth);

bool FindInParticle(const SchemaSet& s, xmlNode* p, const QName& name, bool optional, Found& out, int depth) {
  if (depth > 40) return false;
  optional = optional || Attr(p, "minOccurs") == "0";
  if (Is(p, "element")) {
    const std::string ref = Attr(p, "ref");
    if (!ref.empty()) {
      const QName target = Resolve(p, ref);
      if (target.ns != name.ns || target.local != name.local) return false;
      out = {s.Global("element", target), optional};
      return out.decl != nullptr;
    }
    if (Attr(p, "name") != name.local || TargetNamespace(p) != name.ns) return false;
    out = {p, optional};
    return true;
  }
  if (Is(p, "sequence") || Is(p, "choice") || Is(p, "all")) {
    const std::vector<xmlNode*> kids = Kids(p);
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

bool FindInComplexType(const SchemaSet& s, const xmlNode* type, const QName& name, Found& out, int depth) {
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
        for (xmlNode* p : Kids(d))
          if (FindInParticle(s, p, name, false, out, depth + 1)) return true;
      }
    }
  }
  return false;
}

const xmlNode* ComplexTypeOf(const SchemaSet& s, const xmlNode* decl) {
  const std::string type = Attr(decl, "type");
  if (!type.empty()) return s.Global("complexType", Resolve(decl, type));
  for (xmlNode* k : Kids(decl))
    if (Is(k, "complexType")) return k;
  return nullptr;
}

void SetMin(int& slot, const std::string& value) {
  const int v = std::atoi(value.c_str());
  if (slot < 0 || v < slot) slot = v;
}

void FromType(const SchemaSet& s, const xmlNode* at, const std::string& typeName, SchemaFacts& f, int depth);

// The facets of a simple type, the most derived step first: a later (base) step only narrows what is unset.
void FromSimpleType(const SchemaSet& s, const xmlNode* st, SchemaFacts& f, int depth) {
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
    if (!patterns.empty()) f.patterns.push_back(patterns);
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

void FromType(const SchemaSet& s, const xmlNode* at, const std::string& typeName, SchemaFacts& f, int depth) {
  if (depth > 40) return;
  const QName type = Resolve(at, typeName);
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

std::unique_ptr<SchemaFacts> Read(const SchemaSet& s, const XmlDefSprawozdanie& def, const std::wstring& path) {
  std::map<std::wstring, std::wstring> uriOf;  // definition prefix -> namespace
  for (const auto& [uri, prefix] : def.Prefiksy()) uriOf[prefix] = uri;
  auto qname = [&](const std::wstring& step) {
    const size_t colon = step.find(L':');
    const std::wstring prefix = colon == std::wstring::npos ? std::wstring() : step.substr(0, colon);
    return QName{uriOf.count(prefix) ? _com_util::ToUtf8(uriOf.at(prefix)) : std::string(),
                 _com_util::ToUtf8(colon == std::wstring::npos ? step : step.substr(colon + 1))};
  };
  const xmlNode* decl = s.Global("element", qname(def.m_strRootElement));
  Found found;
  size_t start = 0;
  while (decl && start <= path.size()) {
    const size_t dot = path.find(L'.', start);
    const std::wstring step = path.substr(start, dot == std::wstring::npos ? std::wstring::npos : dot - start);
    start = dot == std::wstring::npos ? path.size() + 1 : dot + 1;
    found = Found();
    if (!FindInComplexType(s, ComplexTypeOf(s, decl), qname(step), found, 0)) return nullptr;
    decl = found.decl;
  }
  if (!decl) return nullptr;
  auto facts = std::make_unique<SchemaFacts>();
  facts->optional = found.optional;
  const std::string type = Attr(decl, "type");
  if (!type.empty()) {
    FromType(s, decl, type, *facts, 0);
  } else {
    for (xmlNode* k : Kids(decl))
      if (Is(k, "simpleType")) FromSimpleType(s, k, *facts, 0);
  }
  return facts;
}

std::wstring Collapsed(const std::wstring& text) {
  std::wstring out;
  bool blank = false;
  for (wchar_t c : text) {
    if (c == L' ' || c == L'\t' || c == L'\r' || c == L'\n') {
      blank = !out.empty();
      continue;
    }
    if (blank) out += L' ';
    blank = false;
    out += c;
  }
  return out;
}

size_t Characters(const std::wstring& text) {
  size_t n = 0;
  for (wchar_t c : text) n += (c >= 0xDC00 && c <= 0xDFFF) ? 0 : 1;
  return n;
}

bool Matches(const std::string& pattern, const std::string& value) {
  xmlRegexp* re = xmlRegexpCompile(BAD_CAST pattern.c_str());
  if (!re) return true;  // a pattern this library cannot read refuses nothing here; the validation still checks
  const int r = xmlRegexpExec(re, BAD_CAST value.c_str());
  xmlRegFreeRegexp(re);
  return r != 0;
}

bool IsDecimalType(const std::string& builtin) {
  return builtin == "decimal" || builtin == "integer" || builtin == "int" || builtin == "long" ||
         builtin == "nonNegativeInteger" || builtin == "byte" || builtin == "short";
}

}  // namespace

const SchemaFacts* FindSchemaFacts(const XmlDefSprawozdanie& definition, const std::wstring& path) {
  static std::mutex lock;
  static std::map<const XmlDefSprawozdanie*, std::unique_ptr<SchemaSet>> sets;
  std::lock_guard<std::mutex> hold(lock);
  std::unique_ptr<SchemaSet>& set = sets[&definition];
  if (!set) set = std::make_unique<SchemaSet>(definition);
  auto it = set->facts.find(path);
  if (it == set->facts.end()) it = set->facts.emplace(path, Read(*set, definition, path)).first;
  return it->second.get();
}

size_t SchemaMaxLength(const SchemaFacts* facts, size_t fallback) {
  if (!facts) return fallback;
  if (facts->length > 0) return size_t(facts->length);
  return facts->maxLength > 0 ? size_t(facts->maxLength) : fallback;
}

std::string CheckSchemaFacets(const SchemaFacts& f, const std::wstring& text) {
  if (!f.known) return std::string();
  const std::wstring value = f.collapse ? Collapsed(text) : text;
  const std::string utf8 = _com_util::ToUtf8(value);
  const size_t n = Characters(value);
  if (f.builtin == "date") {
    // The schema's bounds are dates of the same lexical form: they compare as text.
    if (!f.minInclusive.empty() && !f.maxInclusive.empty() && (utf8 < f.minInclusive || utf8 > f.maxInclusive))
      return "Data musi być z przedziału od " + f.minInclusive + " do " + f.maxInclusive + ".";
    if (!f.minInclusive.empty() && utf8 < f.minInclusive)
      return "Data nie może być wcześniejsza niż " + f.minInclusive + ".";
    if (!f.maxInclusive.empty() && utf8 > f.maxInclusive)
      return "Data nie może być późniejsza niż " + f.maxInclusive + ".";
  }
  if (IsDecimalType(f.builtin)) {
    const size_t dot = utf8.find('.');
    const size_t fraction = dot == std::string::npos ? 0 : utf8.size() - dot - 1;
    size_t digits = 0;
    for (char c : utf8) digits += (c >= '0' && c <= '9') ? 1 : 0;
    if (f.fractionDigits >= 0 && int(fraction) > f.fractionDigits)
      return "Kwota może mieć najwyżej " + std::to_string(f.fractionDigits) + " miejsca po przecinku.";
    if (f.totalDigits > 0 && int(digits) > f.totalDigits)
      return "Liczba może mieć najwyżej " + std::to_string(f.totalDigits) + " cyfr.";
    const long double v = std::strtold(utf8.c_str(), nullptr);
    if (!f.minInclusive.empty() && v < std::strtold(f.minInclusive.c_str(), nullptr))
      return "Wartość nie może być mniejsza niż " + f.minInclusive + ".";
    if (!f.maxInclusive.empty() && v > std::strtold(f.maxInclusive.c_str(), nullptr))
      return "Wartość nie może być większa niż " + f.maxInclusive + ".";
  }
  if (f.length >= 0 && n != size_t(f.length))
    return "Wartość musi mieć dokładnie " + std::to_string(f.length) + " znaków (ma " + std::to_string(n) + ").";
  if (f.maxLength >= 0 && n > size_t(f.maxLength))
    return "Wartość może mieć najwyżej " + std::to_string(f.maxLength) + " znaków (ma " + std::to_string(n) + ").";
  if (f.minLength > 0 && n < size_t(f.minLength))
    return "Wartość musi mieć co najmniej " + std::to_string(f.minLength) + " znaków.";
  if (!f.enumeration.empty()) {
    bool listed = false;
    for (const std::wstring& e : f.enumeration) listed = listed || e == value;
    if (!listed) return "Wartość spoza listy wartości dozwolonych przez schemat.";
  }
  for (const std::vector<std::string>& step : f.patterns) {
    bool any = false;
    for (const std::string& p : step) any = any || Matches(p, utf8);
    if (!any) return "Wartość nie ma postaci wymaganej przez schemat.";
  }
  return std::string();
}
