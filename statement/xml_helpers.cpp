#include "statement/xml_helpers.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <limits>
#include <set>

#include "framework/services/base64.h"
#include "platform/base/parse_number.h"
#include "platform/base/resource.h"
#include "platform/base/text_util.h"
#include "platform/com/comdef.h"
#include "platform/com/variant_util.h"

namespace {

// Characters that continue a name step; anything else (start, '.', '/', '@', blanks ...) begins a new one.
bool IsNameChar(wchar_t c) {
  return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_' || c == L'-' ||
         c >= 0x80;
}

// The node at a dotted path below tree, or null.
template <class Tree>
Tree* FindPath(Tree& tree, const std::wstring& path) {
  auto found = tree.get_child_optional(wptree::path_type(path, L'.'));
  return found ? &*found : nullptr;
}

// Child by exact name (no path splitting), or null.
template <class Tree>
Tree* FindChild(Tree& tree, const std::wstring& name) {
  auto it = tree.find(name);
  return it == tree.not_found() ? nullptr : &it->second;
}

// The text of a node as a value of type vt, in the forms the published schemas use (ISO dates, "true" and
// "false", '.' as decimal separator).
[[nodiscard]] HRESULT ConvertText(const std::wstring& text, VARTYPE vt, VARIANT* out) {
  VariantClear(out);
  if (vt == VT_EMPTY) return S_OK;
  if (vt == VT_NULL) {
    out->vt = VT_NULL;
    return S_OK;
  }
  _variant_t src;
  src.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (!src.bstrVal) return E_OUTOFMEMORY;
  src.vt = VT_BSTR;
  HRESULT hr = vt == VT_BSTR ? VariantCopy(out, &src) : VariantChangeType(out, &src, 0, vt);
  if (FAILED(hr)) VariantClear(out);
  return hr;
}

[[nodiscard]] HRESULT ToText(const VARIANT& value, std::wstring& text) {
  if (value.vt == VT_BSTR) {
    text.assign(value.bstrVal ? value.bstrVal : L"", SysStringLen(value.bstrVal));
    return S_OK;
  }
  if (VariantIsNull(value)) {
    text.clear();
    return S_OK;
  }
  _variant_t s;
  HRESULT hr = VariantChangeType(&s, &value, 0, VT_BSTR);
  if (FAILED(hr)) return hr;
  text.assign(s.bstrVal ? s.bstrVal : L"", SysStringLen(s.bstrVal));
  return S_OK;
}

template <class Tree>
Tree* FindSubtree(Tree& doc, const XmlDefTypElementu* type, const XmlPrefixMap& prefixes) {
  if (!type || !type->m_root || type->Root().empty() || doc.empty()) return nullptr;
  Tree& root = doc.begin()->second;
  const auto& defs = type->Root();
  Tree* found = FindPath(root, ReplacePrefixes(prefixes, defs[0].m_strElement));
  if (!found) return nullptr;
  // The two variants of the profit and loss account and of the cash flow share their element; the
  // variant's own element one level down tells them apart.
  if ((type->m_nPart == RE_RZIS || type->m_nPart == RE_PRZEPLYWY) && defs.size() > 1) {
    if (!FindPath(*found, ReplacePrefixes(prefixes, defs[1].m_strElement))) return nullptr;
  }
  return found;
}

template <class Tree>
Tree* FindAttributesOf(Tree& element) {
  static const std::wstring kKey(kXmlAttributes);
  // Element names (letters, '_', characters past ASCII) sort after it: attributes are then the element's first
  // child by name, and anything else is looked up.
  auto first = element.ordered_begin();
  if (first == element.not_found()) return nullptr;
  if (first->first == kKey) return &first->second;
  if (first->first.compare(kKey) > 0) return nullptr;
  return FindChild(element, kKey);
}

// ---- Namespaces --------------------------------------------------------------------------------------
const wchar_t kXmlNamespace[] = L"http://www.w3.org/XML/1998/namespace";

// Element names; the others are the tree's own ("<xmlattr>", "<xmlcomment>").
bool IsElementName(const std::wstring& name) { return !name.empty() && name[0] != L'<'; }

// The namespace a prefix binds in scope; empty when none ("" unbound is no namespace).
const std::wstring& ResolvePrefix(const XmlNamespaceScope& scope, const std::wstring& prefix) {
  static const std::wstring xml(kXmlNamespace), none;
  if (prefix == L"xml") return xml;
  auto it = scope.find(prefix);
  return it == scope.end() ? none : it->second;
}

// "ns1", "ns2", ...: the first that is in neither set.
std::wstring FreshPrefix(const std::set<std::wstring>& taken, const std::set<std::wstring>& alsoTaken) {
  for (unsigned n = 1;; ++n) {
    std::wstring prefix = L"ns" + std::to_wstring(n);
    if (!taken.count(prefix) && !alsoTaken.count(prefix)) return prefix;
  }
}

// What the names of a document use: each namespace with the prefixes it is written with, in document order.
const wchar_t kXsiNamespace[] = L"http://www.w3.org/2001/XMLSchema-instance";

// The prefix of a qualified name an attribute's value holds, the one attribute of a statement whose value
// names a type by its namespace (xsi:type); null for any other attribute or a value without a prefix.
const std::wstring* ValuePrefixOf(const std::wstring& attribute, const std::wstring& value,
                                  const XmlNamespaceScope& scope, std::wstring& prefix) {
  if (LocalOfName(attribute) != L"type" || ResolvePrefix(scope, PrefixOfName(attribute)) != kXsiNamespace)
    return nullptr;
  prefix = PrefixOfName(Trim(value));
  return prefix.empty() ? nullptr : &prefix;
}

struct NamespaceUse {
  std::vector<std::pair<std::wstring, std::wstring>> claims;  // namespace, prefix; each pair once
  std::set<std::pair<std::wstring, std::wstring>> claimed;
  void Claim(const std::wstring& ns, const std::wstring& prefix) {
    auto pair = std::make_pair(ns, prefix);
    if (!claimed.count(pair)) {
      claimed.insert(pair);
      claims.push_back(std::move(pair));
    }
  }
  std::set<std::wstring> ofAttributes;  // namespaces of prefixed attributes
  bool noNamespace = false;             // an element outside every namespace
  // Below the root element: whether an element declares namespaces or has an empty attribute node, what the
  // rewrite changes there besides names.
  bool changesBelowRoot = false;
  int depth = 0;
};

// The prefix of the last element name handled: the names of a document mostly repeat the prefix before
// them, and handling one again costs copies and map look-ups. Valid while the scope it was met in is the
// scope in force, so it is forgotten when an element with its own declarations is entered or left.
struct LastPrefix {
  bool known = false;
  std::wstring prefix;
  bool Is(const std::wstring& name) const {
    const size_t colon = name.find(L':');
    const size_t length = colon == std::wstring::npos ? 0 : colon;
    return known && prefix.size() == length && name.compare(0, length, prefix) == 0;
  }
  void Set(const std::wstring& name) {
    prefix = PrefixOfName(name);
    known = true;
  }
};

bool CollectNamespaceUse(const wptree& parent, const XmlNamespaceScope& scope, NamespaceUse& use, std::wstring* unbound,
                         LastPrefix& last) {
  for (const auto& child : parent) {
    if (!IsElementName(child.first)) continue;
    XmlNamespaceScope own;
    const XmlNamespaceScope* childScope = &scope;
    const wptree* attrs = FindAttributes(child.second);
    const bool declares = DeclaresNamespaces(attrs);
    if (declares) {
      own = scope;
      if (AddNamespaceScope(attrs, own)) childScope = &own;
      last.known = false;
    }
    if (!last.Is(child.first)) {
      const std::wstring prefix = PrefixOfName(child.first);
      const std::wstring& ns = ResolvePrefix(*childScope, prefix);
      if (ns.empty() && !prefix.empty()) {
        if (unbound) *unbound = prefix;
        return false;
      }
      if (ns.empty())
        use.noNamespace = true;
      else
        use.Claim(ns, prefix);
      last.Set(child.first);
    }
    if (attrs) {
      if (use.depth > 0 && (attrs->empty() || declares)) use.changesBelowRoot = true;
      for (const auto& a : *attrs) {
        const std::wstring attrPrefix = PrefixOfName(a.first);
        if (attrPrefix.empty() || attrPrefix == L"xmlns") continue;
        const std::wstring& attrNs = ResolvePrefix(*childScope, attrPrefix);
        if (attrNs.empty()) {
          if (unbound) *unbound = attrPrefix;
          return false;
        }
        use.Claim(attrNs, attrPrefix);
        use.ofAttributes.insert(attrNs);
        // A type named in the value keeps its namespace declared (a prefix nothing binds there is the
        // schema check's to find).
        std::wstring valuePrefix;
        if (ValuePrefixOf(a.first, a.second.data(), *childScope, valuePrefix)) {
          const std::wstring& valueNs = ResolvePrefix(*childScope, valuePrefix);
          if (!valueNs.empty()) use.Claim(valueNs, valuePrefix);
        }
      }
    }
    ++use.depth;
    if (!CollectNamespaceUse(child.second, *childScope, use, unbound, last)) return false;
    --use.depth;
    if (childScope == &own) last.known = false;
  }
  return true;
}

// The name under its namespace's new prefix; empty when that is the prefix it has.
std::wstring Renamed(const std::wstring& name, const std::wstring& prefix, const std::wstring& ns,
                     const std::map<std::wstring, std::wstring>& prefixOf) {
  const std::wstring& target = prefixOf.at(ns);
  if (target == prefix) return std::wstring();
  const std::wstring local = LocalOfName(name);
  return target.empty() ? local : target + L':' + local;
}

// Renames by prefixOf (namespace -> prefix) below parent and removes the namespace declarations there; with
// descend false, on parent's children only.
void RenameByNamespace(wptree& parent, const XmlNamespaceScope& scope,
                       const std::map<std::wstring, std::wstring>& prefixOf, LastPrefix& kept, bool descend) {
  for (auto it = parent.begin(); it != parent.end();) {
    if (!IsElementName(it->first)) {
      ++it;
      continue;
    }
    wptree& element = it->second;
    XmlNamespaceScope own;
    const XmlNamespaceScope* childScope = &scope;
    wptree* attrs = FindAttributes(element);
    if (DeclaresNamespaces(attrs)) {
      own = scope;
      if (AddNamespaceScope(attrs, own)) childScope = &own;
      kept.known = false;
    }
    if (descend) RenameByNamespace(element, *childScope, prefixOf, kept, true);
    if (childScope == &own) kept.known = false;
    if (attrs) {
      wptree& list = *attrs;
      for (auto a = list.begin(); a != list.end();) {
        const std::wstring prefix = PrefixOfName(a->first);
        if (a->first == L"xmlns" || prefix == L"xmlns") {
          a = list.erase(a);
          continue;
        }
        std::wstring valuePrefix;
        if (!prefix.empty() && ValuePrefixOf(a->first, a->second.data(), *childScope, valuePrefix)) {
          const std::wstring& valueNs = ResolvePrefix(*childScope, valuePrefix);
          const std::wstring value = Trim(a->second.data());
          const std::wstring renamed = valueNs.empty() || !prefixOf.count(valueNs)
                                           ? std::wstring()
                                           : Renamed(value, valuePrefix, valueNs, prefixOf);
          if (!renamed.empty()) a->second.data() = renamed;
        }
        const std::wstring name =
            prefix.empty() ? std::wstring() : Renamed(a->first, prefix, ResolvePrefix(*childScope, prefix), prefixOf);
        if (name.empty()) {
          ++a;
          continue;
        }
        auto pos = list.insert(a, wptree::value_type(name, wptree()));
        pos->second.swap(a->second);
        a = list.erase(a);
      }
      if (list.empty()) element.erase(kXmlAttributes);
    }
    // A name whose prefix the one before kept, in the same scope, keeps it too.
    if (kept.Is(it->first)) {
      ++it;
      continue;
    }
    const std::wstring prefix = PrefixOfName(it->first);
    const std::wstring& ns = ResolvePrefix(*childScope, prefix);
    const std::wstring name = ns.empty() ? std::wstring() : Renamed(it->first, prefix, ns, prefixOf);
    if (name.empty()) {
      if (childScope == &scope) kept.Set(it->first);
      ++it;
      continue;
    }
    auto pos = parent.insert(it, wptree::value_type(name, wptree()));
    pos->second.swap(element);
    it = parent.erase(it);
  }
}

// ---- Base64 ------------------------------------------------------------------------------------------
const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(wchar_t c) {
  if (c >= L'A' && c <= L'Z') return c - L'A';
  if (c >= L'a' && c <= L'z') return c - L'a' + 26;
  if (c >= L'0' && c <= L'9') return c - L'0' + 52;
  if (c == L'+') return 62;
  if (c == L'/') return 63;
  return -1;
}

bool IsBase64Blank(wchar_t c) { return c == L'\r' || c == L'\n' || c == L' ' || c == L'\t'; }

// Anchors the module's own handle for resource look-ups.
const char kModuleAnchor = 0;

}  // namespace

// ---- Document look-ups -------------------------------------------------------------------------------
const XmlDefSprawozdanie* FindDefinitionOfDocument(const wptree& doc, std::string* why) {
  const auto refuse = [why](const std::string& reason) -> const XmlDefSprawozdanie* {
    if (why) *why = reason;
    return nullptr;
  };
  if (doc.empty()) return refuse("plik nie ma elementu głównego");
  const std::wstring& rootName = doc.begin()->first;
  const wptree& root = doc.begin()->second;
  // The kind is the root element's, by its name in its namespace: what the parts below it are read by.
  XmlNamespaceScope scope;
  AddNamespaceScope(root, scope);
  const std::wstring& rootNamespace = ResolvePrefix(scope, PrefixOfName(rootName));
  std::vector<const XmlDefSprawozdanie*> ofKind;
  for (const auto& d : XmlDefSprawozdania()) {
    const auto ns = std::find_if(d.Prefiksy().begin(), d.Prefiksy().end(),
                                 [&](const auto& entry) { return entry.second == PrefixOfName(d.m_strRootElement); });
    if (LocalOfName(d.m_strRootElement) == LocalOfName(rootName) && ns != d.Prefiksy().end() &&
        ns->first == rootNamespace)
      ofKind.push_back(&d);
  }
  const std::string rootText = _com_util::ToUtf8(LocalOfName(rootName));
  if (ofKind.empty())
    return refuse("element główny " + rootText + " w przestrzeni nazw \"" + _com_util::ToUtf8(rootNamespace) +
                  "\" nie jest sprawozdaniem znanego rodzaju");
  // The header is the root's child of that name in the root's namespace, under whatever prefix binds it.
  const wptree* naglowek = nullptr;
  for (const auto& child : root) {
    if (LocalOfName(child.first) != L"Naglowek" || !IsElementName(child.first)) continue;
    XmlNamespaceScope own = scope;
    AddNamespaceScope(child.second, own);
    if (ResolvePrefix(own, PrefixOfName(child.first)) == rootNamespace) {
      naglowek = &child.second;
      break;
    }
  }
  if (!naglowek) return refuse("brak nagłówka (Naglowek)");
  const wptree* kod = nullptr;
  for (const auto& child : *naglowek) {
    if (child.first.find(L"KodSprawozdania") != std::wstring::npos) {
      kod = &child.second;
      break;
    }
  }
  if (!kod) return refuse("nagłówek nie podaje kodu sprawozdania (KodSprawozdania)");

  // The version is the header's; its code must name the root's kind, or the parts would be read as
  // another kind's and lost.
  const std::wstring version = kod->get(L"<xmlattr>.wersjaSchemy", std::wstring());
  const XmlDefSprawozdanie* def = nullptr;
  for (const XmlDefSprawozdanie* d : ofKind)
    if (d->m_strWersjaSchemy == version) def = d;
  if (!def)
    return refuse("wersja schematu \"" + _com_util::ToUtf8(version) + "\" w nagłówku nie jest znaną wersją " +
                  rootText);
  const std::wstring code = kod->get(L"<xmlattr>.kodSystemowy", std::wstring());
  const size_t blank = code.find(L" (");
  int32_t number = 0;
  const bool read =
      blank != std::wstring::npos && code.back() == L')' &&
      ParseWholeNumber<int32_t>(std::wstring_view(code).substr(blank + 2, code.size() - blank - 3),
                                std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), &number);
  if (!read || code.substr(0, blank) != def->m_strKodSystemowy || number != def->m_nSystemCodeNumber)
    return refuse("kod systemowy \"" + _com_util::ToUtf8(code) + "\" w nagłówku nie odpowiada elementowi głównemu " +
                  rootText + " (" + _com_util::ToUtf8(def->KodSystemowyAttribute()) + ")");
  return def;
}

const wptree* FindElementSubtree(const wptree& doc, const XmlDefTypElementu* type, const XmlPrefixMap& prefixes) {
  return FindSubtree(doc, type, prefixes);
}

wptree* FindElementSubtree(wptree& doc, const XmlDefTypElementu* type, const XmlPrefixMap& prefixes) {
  return FindSubtree(doc, type, prefixes);
}

[[nodiscard]] HRESULT GetValueAtPath(const std::wstring& path, const wptree& tree, VARTYPE vt, VARIANT* out) {
  if (!out) return E_POINTER;
  VariantClear(out);
  const wptree* node = FindPath(tree, path);
  if (!node) {
    out->vt = VT_NULL;
    return S_OK;
  }
  return ConvertText(node->data(), vt, out);
}

[[nodiscard]] HRESULT CollectValuesByName(const std::wstring& name, const wptree& tree, const std::wstring& path,
                                          VARTYPE vt, std::vector<std::wstring>& values) {
  const wptree* node = FindPath(tree, path);
  if (!node) return S_OK;
  for (const auto& child : *node) {
    if (child.first != name) continue;
    _variant_t value;
    HRESULT hr = ConvertText(child.second.data(), vt, &value);
    if (FAILED(hr)) return hr;
    std::wstring text;
    hr = ToText(value, text);
    if (FAILED(hr)) return hr;
    values.push_back(std::move(text));
  }
  return S_OK;
}

// ---- Prefixes and namespaces ------------------------------------------------------------------------
void BuildPrefixMap(const XmlDefPrefiksy& namespaces, XmlPrefixMap& out, const wptree& doc) {
  out.clear();
  for (const auto& entry : namespaces) out[entry.second] = entry.second;
  if (doc.empty()) return;
  const wptree& root = doc.begin()->second;
  const wptree* attrs = FindChild(root, kXmlAttributes);
  if (!attrs) return;
  // The prefixes the root's own names use tell which of two declarations of one namespace the document
  // writes in.
  std::set<std::wstring> used{PrefixOfName(doc.begin()->first)};
  for (const auto& child : root) {
    if (IsElementName(child.first)) used.insert(PrefixOfName(child.first));
  }
  for (const auto& attr : *attrs) used.insert(PrefixOfName(attr.first));
  std::set<std::wstring> declared, mapped;
  for (const auto& attr : *attrs) {
    // Only namespace declarations bind prefixes; any other attribute whose value happens to be a namespace
    // URI (a schema location, a code) is not one.
    std::wstring docPrefix;
    if (attr.first == L"xmlns")
      docPrefix.clear();
    else if (attr.first.compare(0, 6, L"xmlns:") == 0)
      docPrefix = attr.first.substr(6);
    else
      continue;
    declared.insert(docPrefix);
    auto ns = namespaces.find(attr.second.data());
    if (ns == namespaces.end()) continue;
    const bool first = mapped.insert(ns->second).second;
    if (first || (used.count(docPrefix) && !used.count(out[ns->second]))) out[ns->second] = docPrefix;
  }
  // A definition prefix left to itself must not name what the document binds to another namespace.
  std::set<std::wstring> taken;
  for (const auto& entry : out) {
    if (mapped.count(entry.first)) taken.insert(entry.second);
  }
  for (auto& entry : out) {
    if (mapped.count(entry.first) || (!taken.count(entry.second) && !declared.count(entry.second))) {
      taken.insert(entry.second);
      continue;
    }
    entry.second = FreshPrefix(taken, declared);
    taken.insert(entry.second);
  }
}

std::wstring ReplacePrefixes(const XmlPrefixMap& prefixes, const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (!IsNameChar(text[i]) || (i > 0 && IsNameChar(text[i - 1]))) {
      out += text[i++];
      continue;
    }
    size_t end = i;
    while (end < text.size() && IsNameChar(text[end])) ++end;
    if (end < text.size() && text[end] == L':') {
      auto it = prefixes.find(text.substr(i, end - i));
      if (it != prefixes.end()) {
        if (!it->second.empty()) out += it->second + L':';
        i = end + 1;
        continue;
      }
    }
    out.append(text, i, end - i);
    i = end;
  }
  return out;
}

std::wstring ReplaceXmlnsPrefixes(const XmlPrefixMap& prefixes, const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != L':') {
      out += text[i++];
      continue;
    }
    size_t end = i + 1;
    while (end < text.size() && IsNameChar(text[end])) ++end;
    auto it = prefixes.find(text.substr(i + 1, end - i - 1));
    if (end > i + 1 && it != prefixes.end()) {
      if (!it->second.empty()) out += L':' + it->second;
    } else {
      out.append(text, i, end - i);
    }
    i = end;
  }
  return out;
}

void AddNamespaceDeclarations(wptree& element, const XmlDefPrefiksy& namespaces, const XmlPrefixMap& prefixes) {
  for (const auto& entry : namespaces) {
    auto it = prefixes.find(entry.second);
    const std::wstring& docPrefix = it == prefixes.end() ? entry.second : it->second;
    const std::wstring name = docPrefix.empty() ? std::wstring(L"xmlns") : L"xmlns:" + docPrefix;
    // Steps are added one by one so that a full stop never splits the attribute's name.
    wptree* attrs = FindAttributes(element);
    if (!attrs) attrs = &element.push_back(wptree::value_type(kXmlAttributes, wptree()))->second;
    attrs->push_back(wptree::value_type(name, wptree(entry.first)));
  }
}

const wptree* FindAttributes(const wptree& element) { return FindAttributesOf(element); }
wptree* FindAttributes(wptree& element) { return FindAttributesOf(element); }

bool AddNamespaceScope(const wptree& element, XmlNamespaceScope& scope) {
  return AddNamespaceScope(FindAttributes(element), scope);
}

bool AddNamespaceScope(const wptree* attrs, XmlNamespaceScope& scope) {
  if (!attrs) return false;
  bool any = false;
  for (const auto& a : *attrs) {
    if (a.first == L"xmlns") {
      scope[std::wstring()] = a.second.data();
      any = true;
    } else if (a.first.compare(0, 6, L"xmlns:") == 0) {
      scope[a.first.substr(6)] = a.second.data();
      any = true;
    }
  }
  return any;
}

bool DeclaresNamespaces(const wptree& element) { return DeclaresNamespaces(FindAttributes(element)); }

bool DeclaresNamespaces(const wptree* attrs) {
  if (!attrs) return false;
  for (const auto& a : *attrs)
    if (a.first.compare(0, 5, L"xmlns") == 0 && (a.first.size() == 5 || a.first[5] == L':')) return true;
  return false;
}

std::wstring PrefixOfName(const std::wstring& name) {
  const size_t colon = name.find(L':');
  return colon == std::wstring::npos ? std::wstring() : name.substr(0, colon);
}

std::wstring LocalOfName(const std::wstring& name) {
  const size_t colon = name.find(L':');
  return colon == std::wstring::npos ? name : name.substr(colon + 1);
}

bool UnifyNamespacePrefixes(wptree& doc, const std::vector<std::pair<std::wstring, std::wstring>>& wishes,
                            const XmlDefPrefiksy& declare, std::wstring* unbound) {
  if (doc.empty()) return true;
  // Parts the module writes itself may leave the definition's own prefixes undeclared.
  XmlNamespaceScope outer;
  for (const auto& d : declare) outer[d.second] = d.first;
  NamespaceUse use;
  LastPrefix last;
  if (!CollectNamespaceUse(doc, outer, use, unbound, last)) return false;

  std::map<std::wstring, std::wstring> prefixOf{{kXmlNamespace, L"xml"}};
  std::set<std::wstring> taken{L"xml", L"xmlns"};
  // Unprefixed element names outside every namespace keep the default namespace empty.
  if (use.noNamespace) taken.insert(std::wstring());
  std::vector<std::wstring> order;  // the namespaces to declare, in the order they were first met
  auto take = [&](const std::wstring& ns, const std::wstring& prefix) {
    if (prefixOf.count(ns) || taken.count(prefix) || (prefix.empty() && use.ofAttributes.count(ns))) return;
    prefixOf[ns] = prefix;
    taken.insert(prefix);
  };
  std::set<std::wstring> needed;
  auto need = [&](const std::wstring& ns) {
    if (ns != kXmlNamespace && needed.insert(ns).second) order.push_back(ns);
  };
  for (const auto& c : use.claims) need(c.first);
  for (const auto& d : declare) need(d.first);
  for (const auto& w : wishes) {
    if (needed.count(w.first)) take(w.first, w.second);
  }
  for (const auto& c : use.claims) take(c.first, c.second);
  for (const auto& d : declare) take(d.first, d.second);
  for (const std::wstring& ns : order) {
    if (!prefixOf.count(ns)) take(ns, FreshPrefix(taken, {}));
  }

  // Where every name keeps its prefix and only the root declares namespaces, nothing below the root changes.
  bool renames = false;
  for (const auto& c : use.claims) renames = renames || prefixOf.at(c.first) != c.second;
  LastPrefix kept;
  RenameByNamespace(doc, outer, prefixOf, kept, renames || use.changesBelowRoot);
  wptree& root = doc.begin()->second;
  auto attrs = root.find(kXmlAttributes);
  wptree& list =
      attrs != root.not_found() ? attrs->second : root.push_front(wptree::value_type(kXmlAttributes, wptree()))->second;
  auto at = list.begin();
  for (const std::wstring& ns : order) {
    const std::wstring& prefix = prefixOf.at(ns);
    at = std::next(list.insert(at, wptree::value_type(prefix.empty() ? L"xmlns" : L"xmlns:" + prefix, wptree(ns))));
  }
  return true;
}

// ---- Schema resources and files ---------------------------------------------------------------------
std::wstring LoadXsdResource(unsigned id) {
  const unsigned char* data = nullptr;
  size_t size = 0;
  if (!FindModuleResource(ModuleHandleOf(&kModuleAnchor), L"XSD", id, &data, &size) || !data) return std::wstring();
  // A byte-order mark is not part of the text.
  const size_t bom = size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF ? 3 : 0;
  return _com_util::FromUtf8(reinterpret_cast<const char*>(data) + bom, size - bom);
}

std::wstring EncodeBase64Lines(const BYTE* data, size_t size) {
  std::wstring out;
  if (!data || size == 0) return out;
  const size_t groups = size / 3;
  out.reserve((size + 2) / 3 * 4 + (groups / 19 + 1) * 2);
  for (size_t g = 0; g < groups; ++g) {
    const uint32_t v = (uint32_t(data[3 * g]) << 16) | (uint32_t(data[3 * g + 1]) << 8) | data[3 * g + 2];
    out += wchar_t(kBase64[(v >> 18) & 63]);
    out += wchar_t(kBase64[(v >> 12) & 63]);
    out += wchar_t(kBase64[(v >> 6) & 63]);
    out += wchar_t(kBase64[v & 63]);
    // A line of 19 groups (76 characters) ends with CR LF, the last full line included.
    if ((g + 1) % 19 == 0) out += L"\r\n";
  }
  const size_t rest = size % 3;
  if (rest) {
    uint32_t v = uint32_t(data[3 * groups]) << 16;
    if (rest == 2) v |= uint32_t(data[3 * groups + 1]) << 8;
    out += wchar_t(kBase64[(v >> 18) & 63]);
    out += wchar_t(kBase64[(v >> 12) & 63]);
    out += rest == 2 ? wchar_t(kBase64[(v >> 6) & 63]) : L'=';
    out += L'=';
  }
  return out;
}

std::wstring EncodeFileContent(const VARIANT& value) {
  const BYTE* data = nullptr;
  size_t size = 0;
  if (!(value.vt & VT_ARRAY) || FAILED(ReadByteArrayVariant(&value, &data, &size))) return std::wstring();
  return EncodeBase64Lines(data, size);
}

[[nodiscard]] HRESULT DecodeFileContent(const std::wstring& text, VARIANT* out) {
  if (!out) return E_POINTER;
  VariantClear(out);
  if (text.empty()) return S_OK;
  // The framework's decoder skips whatever is not in the alphabet; a file's content is checked first, so
  // that text which is not Base64 is refused instead of decoded into bytes other than the file's.
  std::string alphabet;
  alphabet.reserve(text.size());
  int count = 0;    // alphabet characters in the current group
  int padding = 0;  // '=' seen; only blanks and more '=' may follow
  for (wchar_t c : text) {
    if (IsBase64Blank(c)) continue;
    if (c == L'=') {
      ++padding;
      continue;
    }
    if (Base64Value(c) < 0 || padding) return E_INVALIDARG;
    alphabet += char(c);
    count = (count + 1) % 4;
  }
  // Six bits make no byte: the text was cut. Padding beyond what the last group needs is not Base64 either.
  if (count == 1) return E_INVALIDARG;
  if (padding && (count == 0 || count + padding > 4)) return E_INVALIDARG;
  if (alphabet.empty()) return S_OK;
  std::vector<BYTE> bytes;
  const HRESULT hr = Base64Decode(alphabet.c_str(), &bytes);
  if (FAILED(hr)) return hr;
  if (bytes.empty()) return S_OK;
  return MakeByteArrayVariant(bytes.data(), bytes.size(), out);
}
