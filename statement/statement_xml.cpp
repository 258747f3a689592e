// Building the document and validating it against the definition's schemas; reading a document file is in
// statement_xml_import.cpp, writing one to a file in statement_xml_files.cpp.
#include "statement/statement_xml.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "framework/objects/error_info.h"
#include "platform/ado/ado.h"
#include "platform/base/clock.h"
#include "platform/base/fault_point.h"
#include "platform/base/resource.h"
#include "platform/com/comdef.h"
#include "platform/msxml/xsd_catalog.h"
#include "statement/row_fields.h"
#include "statement/stored_xml.h"
#include "statement/xml_document.h"
#include "statement/xml_tree_io.h"

namespace StatementXml {
namespace {

const wchar_t kXsiNamespace[] = L"http://www.w3.org/2001/XMLSchema-instance";

// Anchors the module's own handle for resource look-ups.
const char kModuleAnchor = 0;

std::wstring FormatDate(DATE date) {
  SYSTEMTIME st{};
  VariantTimeToSystemTime(date, &st);
  wchar_t buf[16];
  std::swprintf(buf, 16, L"%04u-%02u-%02u", unsigned(st.wYear), unsigned(st.wMonth), unsigned(st.wDay));
  return buf;
}

// ---- the main schema's namespace declarations, per definition --------------------------------------
typedef std::vector<std::pair<std::wstring, std::wstring>> Declarations;

[[nodiscard]] HRESULT MainSchemaDeclarations(const XmlDefSprawozdanie& def, const Declarations** out,
                                             std::string* errorText) {
  static std::mutex lock;
  static std::map<std::pair<int32_t, int32_t>, Declarations> cache;
  std::lock_guard<std::mutex> guard(lock);
  const auto key = std::make_pair(def.m_nKind, def.m_nVersion);
  auto it = cache.find(key);
  if (it == cache.end()) {
    if (def.m_xsdResources.empty()) return Fail(E_FAIL, "Definicja e-sprawozdania nie ma schematu.", errorText);
    const std::wstring text = LoadXsdResource(unsigned(def.m_xsdResources.back()));
    wptree schema;
    std::string why;
    if (text.empty() || !ParseXml(text, schema, why)) {
      return Fail(E_FAIL, "Nie można odczytać schematu XSD " + std::to_string(def.m_xsdResources.back()) + ": " + why,
                  errorText);
    }
    Declarations decls;
    auto attrs = schema.get_child_optional(wptree::path_type(L"xsd:schema.<xmlattr>", L'.'));
    if (attrs) {
      for (const auto& a : *attrs)
        if (a.first.compare(0, 5, L"xmlns") == 0) decls.emplace_back(a.first, a.second.data());
    }
    it = cache.emplace(key, std::move(decls)).first;
  }
  *out = &it->second;
  return S_OK;
}

// ---- schema sets, per definition -----------------------------------------------------------------------
struct SchemaSetCache {
  std::mutex lock;
  std::map<std::pair<int32_t, int32_t>, CComPtr<IXMLDOMSchemaCollection>> sets;
};

SchemaSetCache& SchemaSets() {
  static SchemaSetCache cache;
  return cache;
}

// The set built from the resources loaded as documents: slower, but a resource that does not load is
// named with the parser's position.
[[nodiscard]] HRESULT BuildSchemaSetFromDocuments(HMODULE module, const std::vector<int32_t>& resourceIds,
                                                  IXMLDOMSchemaCollection** set, std::string* errorText) {
  CComPtr<IXMLDOMSchemaCollection> cache;
  HRESULT hr = CreateXMLSchemaCache60(&cache);
  if (FAILED(hr)) return hr;
  hr = cache->put_locator(ModuleXsdLocator(module));
  if (FAILED(hr)) return hr;
  for (int32_t id : resourceIds) {
    CComPtr<IXMLDOMDocument2> schema;
    hr = NewDocument(schema, false);
    if (FAILED(hr)) return hr;
    const unsigned char* data = nullptr;
    size_t size = 0;
    if (id < 0 || !FindModuleResource(module, L"XSD", unsigned(id), &data, &size)) size = 0;
    _variant_t bytes;
    hr = MakeByteArrayVariant(size ? data : reinterpret_cast<const unsigned char*>(""), size, &bytes);
    if (FAILED(hr)) return hr;
    VARIANT_BOOL loaded = VARIANT_FALSE;
    if (FAILED(schema->load(bytes, &loaded)) || !loaded) {
      long line = 0, position = 0;
      std::string reason;
      CComPtr<IXMLDOMParseError> error;
      if (SUCCEEDED(schema->get_parseError(&error)) && error) reason = ParseErrorText(error, &line, &position);
      // The resource is named as the original resource table names it, whichever resource it was.
      return Fail(ESF_E_XML_INVALID,
                  "Błąd w strukturze zasobu XMLDEF_XSD:XSD_JEDNOSTKA_INNA_ZLOTE_V1_0 \n" + reason +
                      "Linia : " + std::to_string(line) + "; Pozycja : " + std::to_string(position) + "\n",
                  errorText);
    }
    // A schema without a target namespace has nothing to add to the set.
    CComPtr<IXMLDOMNode> tns;
    if (FAILED(schema->selectSingleNode(CComBSTR(L"//@targetNamespace"), &tns)) || !tns) continue;
    CComBSTR uri;
    if (FAILED(tns->get_text(&uri)) || uri.Length() == 0) continue;
    hr = cache->add(uri, _variant_t(static_cast<IDispatch*>(schema)));
    if (FAILED(hr))
      return Fail(ESF_E_XML_INVALID, "Schemat XSD " + std::to_string(id) + " nie daje się dodać.", errorText);
  }
  CComBSTR why;
  hr = cache->compile(&why);
  if (FAILED(hr)) {
    return Fail(ESF_E_XML_INVALID,
                "Schematy XSD e-sprawozdania są niespójne: " + _com_util::ToUtf8(why.m_str, why.Length()), errorText);
  }
  *set = cache.Detach();
  return S_OK;
}

}  // namespace

// The set is compiled from the resource bytes as they are; a set that does not build so is built again
// from documents to say why.
[[nodiscard]] HRESULT BuildSchemaSet(HMODULE module, const std::vector<int32_t>& resourceIds,
                                     IXMLDOMSchemaCollection** set, std::string* errorText) {
  if (!set) return E_POINTER;
  *set = nullptr;
  // A form's compiled schemas take megabytes for as long as they are kept: the pages the connections keep
  // of what they read make room for them first.
  AdoReleaseCachedPages();
  CComPtr<IXMLDOMSchemaCollection> cache;
  HRESULT hr = CreateXMLSchemaCache60(&cache);
  if (FAILED(hr)) return hr;
  hr = AddXsdResources(cache, module, resourceIds.data(), resourceIds.size(), nullptr);
  if (SUCCEEDED(hr)) hr = cache->compile(nullptr);
  if (FAILED(hr)) return hr == E_OUTOFMEMORY ? hr : BuildSchemaSetFromDocuments(module, resourceIds, set, errorText);
  *set = cache.Detach();
  return S_OK;
}

[[nodiscard]] HRESULT GetSchemaSet(const XmlDefSprawozdanie& definition, IXMLDOMSchemaCollection** set,
                                   std::string* errorText) {
  if (!set) return E_POINTER;
  *set = nullptr;
  SchemaSetCache& cache = SchemaSets();
  std::lock_guard<std::mutex> guard(cache.lock);
  const auto key = std::make_pair(definition.m_nKind, definition.m_nVersion);
  auto it = cache.sets.find(key);
  if (it == cache.sets.end()) {
    EsfFaultPoint("schemas:compiling");
    CComPtr<IXMLDOMSchemaCollection> built;
    HRESULT hr = BuildSchemaSet(ModuleHandleOf(&kModuleAnchor), definition.m_xsdResources, &built, errorText);
    if (FAILED(hr)) return hr;
    it = cache.sets.emplace(key, std::move(built)).first;
  }
  return it->second.CopyTo(set);
}

bool SchemaSetKept(const XmlDefSprawozdanie& definition) {
  SchemaSetCache& cache = SchemaSets();
  std::lock_guard<std::mutex> guard(cache.lock);
  return cache.sets.count(std::make_pair(definition.m_nKind, definition.m_nVersion)) > 0;
}

TransientSchemaSets::TransientSchemaSets() {
  SchemaSetCache& cache = SchemaSets();
  std::lock_guard<std::mutex> guard(cache.lock);
  for (const auto& entry : cache.sets) kept_.push_back(entry.first);
}

TransientSchemaSets::~TransientSchemaSets() {
  SchemaSetCache& cache = SchemaSets();
  std::lock_guard<std::mutex> guard(cache.lock);
  // Whoever still holds a dropped set keeps it alive; only the cache's hold goes.
  for (auto it = cache.sets.begin(); it != cache.sets.end();)
    it = std::find(kept_.begin(), kept_.end(), it->first) == kept_.end() ? cache.sets.erase(it) : std::next(it);
}

// ---- validation ------------------------------------------------------------------------------------------
namespace {
// Validates as the document is loaded; load loads it into the document given.
template <class Load>
[[nodiscard]] HRESULT Validate(const XmlDefSprawozdanie& definition, std::string& errorText, Load load) {
  errorText.clear();
  CComPtr<IXMLDOMSchemaCollection> set;
  HRESULT hr = GetSchemaSet(definition, &set, &errorText);
  if (FAILED(hr)) return hr;
  CComPtr<IXMLDOMDocument2> doc;
  hr = NewDocument(doc, true);
  if (FAILED(hr)) return hr;
  hr = doc->putref_schemas(_variant_t(static_cast<IDispatch*>(set)));
  if (FAILED(hr)) return hr;
  std::string why;
  if (load(doc, why)) return S_OK;
  return Fail(ESF_E_XML_INVALID, why, &errorText);
}

template <class Text>
[[nodiscard]] HRESULT ValidateOfHeader(_Recordset* header, const Text& xml, std::string& errorText) {
  errorText.clear();
  long kind = 0, version = 0;
  HRESULT hr = RowFields::GetLong(header, L"sfn_Typ", kind);
  if (SUCCEEDED(hr)) hr = RowFields::GetLong(header, L"sfn_WersjaTechniczna", version);
  if (FAILED(hr)) return hr;
  const XmlDefSprawozdanie* def = FindDefinition(int32_t(kind), int32_t(version));
  if (!def) return ESF_E_XML_INVALID;
  return ValidateXml(*def, xml, errorText);
}
}  // namespace

[[nodiscard]] HRESULT ValidateXml(const XmlDefSprawozdanie& definition, const std::wstring& xml,
                                  std::string& errorText) {
  return Validate(definition, errorText,
                  [&](IXMLDOMDocument2* doc, std::string& why) { return LoadText(doc, xml, why); });
}

// In one pass that keeps no tree (a statement runs to tens of megabytes): the parser's and the validator's
// reasons are those a validating load gives.
[[nodiscard]] HRESULT ValidateXml(const XmlDefSprawozdanie& definition, std::string_view xml, std::string& errorText,
                                  long* line, long* column) {
  return Validate(definition, errorText, [&](IXMLDOMDocument2* doc, std::string& why) {
    HRESULT validity = S_OK;
    std::string invalid;
    if (!ValidateBytes(doc, xml, validity, invalid, why, line, column, line, column)) return false;
    why = std::move(invalid);
    return validity == S_OK;
  });
}

[[nodiscard]] HRESULT ValidateXml(_Recordset* header, const std::wstring& xml, std::string& errorText) {
  return ValidateOfHeader(header, xml, errorText);
}

[[nodiscard]] HRESULT ValidateXml(_Recordset* header, std::string_view xml, std::string& errorText) {
  return ValidateOfHeader(header, xml, errorText);
}

// ---- building ----------------------------------------------------------------------------------------------
namespace {

void AppendRaw(wptree& parent, std::string_view markup, LargeTexts& large) {
  AppendChild(parent, kXmlRaw, kLargeTextMark + std::to_wstring(large.size()));
  large.push_back(markup);
}

// The last of the texts, a stored part, put under the document's root as it stands when it is written
// under the root's declarations: parsed and written again it would give the same markup, through a tree of
// the whole part. False, with nothing added, when the part needs that: other prefixes, declarations below
// its element, an attribute the root also has. The part's content stays where it was read, the one copy of
// it, and is handed on from there as the document is written.
[[nodiscard]] bool SpliceStoredPart(std::list<std::string>& texts, const wptree& rootAttrs, wptree& root,
                                    LargeTexts& large, ExternalTexts& external) {
  const auto part = std::prev(texts.end());
  RawElement raw;
  if (!ScanRawElement(*part, raw)) return false;
  for (const auto& [name, value] : raw.declarations) {
    auto same = rootAttrs.find(_com_util::FromUtf8(std::string(name)));
    if (same == rootAttrs.not_found() || same->second.data() != _com_util::FromUtf8(std::string(value))) return false;
  }
  for (std::string_view name : raw.attributes)
    if (rootAttrs.find(_com_util::FromUtf8(std::string(name))) != rootAttrs.not_found()) return false;
  // Every prefix bound by the part itself (to what the root binds it to): a part that leaves some undeclared
  // has them bound by the tree, to the definition's namespaces.
  for (std::string_view prefix : raw.prefixes) {
    if (prefix == "xml") continue;
    const std::string declaration = "xmlns:" + std::string(prefix);
    if (prefix.empty() || std::none_of(raw.declarations.begin(), raw.declarations.end(),
                                       [&](const auto& d) { return d.first == declaration; }))
      return false;
  }
  // Under the element's name, as a parsed part would stand, so that a later part of that name replaces it.
  const std::wstring name = _com_util::FromUtf8(std::string(raw.name));
  auto existing = root.find(name);
  wptree& target = existing != root.not_found() ? existing->second : AppendChild(root, name);
  target.clear();
  target.data().clear();
  const std::string_view rest = raw.rest;
  texts.push_back(std::move(raw.startTag));
  AppendRaw(target, texts.back(), large);
  if (!rest.empty()) {
    AppendChild(target, kXmlRaw, kExternalTextMark + std::to_wstring(external.size()));
    external.push_back(rest);
  }
  return true;
}

// Building the document: each step does one job, in the order the build does them, on what the steps before
// it found.

// The document being built, handed from step to step. The views of large and of external point into
// partTexts.
struct DocumentBuild {
  DocumentBuild(_Recordset* header, _Recordset* elements, const PartReader& readPart, std::string* errorText)
      : header(header), elements(elements), readPart(readPart), errorText(errorText) {}

  _Recordset* header;
  _Recordset* elements;
  const PartReader& readPart;
  std::string* errorText;
  const XmlDefSprawozdanie* def = nullptr;
  XmlPrefixMap prefixes;
  // The text of the row the element set stands on, kept for when the row is also a chosen part, as UTF-8,
  // which is half the stored value: a stored part can be megabytes.
  _variant_t currentMark;
  std::string currentText;
  HRESULT currentRead = E_FAIL;
  wptree out;
  wptree* root = nullptr;
  wptree* rootAttrs = nullptr;
  std::vector<std::pair<std::wstring, std::wstring>> rootNamespaces;
  std::list<std::string> partTexts;  // the parts' texts; their long texts stay there until written
  LargeTexts large;
  ExternalTexts external;

  std::wstring Name(const std::wstring& n) const { return ReplacePrefixes(prefixes, n); }
};

[[nodiscard]] HRESULT FindDefinitionOfHeader(DocumentBuild& b) {
  long kind = 0, version = 0;
  HRESULT hr = RowFields::GetLong(b.header, L"sfn_Typ", kind);
  if (SUCCEEDED(hr)) hr = RowFields::GetLong(b.header, L"sfn_WersjaTechniczna", version);
  if (FAILED(hr)) return hr;
  b.def = FindDefinition(int32_t(kind), int32_t(version));
  if (!b.def) {
    return Fail(
        E_FAIL,
        "Brak definicji e-sprawozdania dla typu " + std::to_string(kind) + " i wersji " + std::to_string(version) + ".",
        b.errorText);
  }
  return S_OK;
}

// The document's prefixes follow the element row the set stands on: its root element's declarations.
void PrefixesOfCurrentRow(DocumentBuild& b) {
  _Recordset* elements = b.elements;
  wptree rootTag;
  VARIANT_BOOL eof = VARIANT_TRUE, bof = VARIANT_TRUE;
  // A set that cannot tell where it stands counts as standing on no row, as eof and bof start: the
  // prefixes are then the definition's own.
  (void)elements->get_EOF(&eof);
  (void)elements->get_BOF(&bof);
  _variant_t currentValue;
  const BYTE* data = nullptr;
  size_t size = 0;
  if (!eof && !bof && b.readPart) {
    // A row that cannot be marked is not known again later: its text is then read anew, not reused.
    (void)elements->get_Bookmark(&b.currentMark);
    b.currentRead = b.readPart(elements, b.currentText);
    if (SUCCEEDED(b.currentRead)) {
      // The root element is in the text's head; the whole text is looked at only when it is not.
      const std::string& text = b.currentText;
      size_t cut = std::min<size_t>(text.size(), 48 * 1024);
      while (cut < text.size() && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
      std::string why;
      std::wstring tag = RootStartTag(_com_util::FromUtf8(text.substr(0, cut)));
      if (tag.empty() && cut < text.size()) tag = RootStartTag(_com_util::FromUtf8(text));
      // A root tag that does not parse declares nothing: the definition's own prefixes are used.
      if (!tag.empty()) (void)ParseXml(tag, rootTag, why);
    }
  } else if (!eof && !bof && SUCCEEDED(RowFields::Get(elements, kStoredXmlColumn, &currentValue)) &&
             SUCCEEDED(ReadByteArrayVariant(&currentValue, &data, &size))) {
    (void)elements->get_Bookmark(&b.currentMark);  // as above: an unmarked row is read anew
    b.currentRead = DecodeStoredXml(data, size, b.currentText);
    std::wstring head;
    std::string why;
    std::wstring tag;
    if (SUCCEEDED(DecodeStoredXmlHead(data, size, 16 * 1024, head))) tag = RootStartTag(head);
    if (tag.empty() && SUCCEEDED(DecodeStoredXml(data, size, head))) tag = RootStartTag(head);
    // As above: a root tag that does not parse declares nothing, and the definition's prefixes are used.
    if (!tag.empty()) (void)ParseXml(tag, rootTag, why);
  }
  BuildPrefixMap(b.def->Prefiksy(), b.prefixes, rootTag);
}

// The root element and its declarations. Each namespace is declared once: the definition's under the
// document's prefixes (by namespace, not by the schema's spelling), the schema's others and xsi under their
// own names unless already taken.
[[nodiscard]] HRESULT DeclareRoot(DocumentBuild& b) {
  const XmlDefSprawozdanie& def = *b.def;
  const XmlDefPrefiksy& namespaces = def.Prefiksy();
  const Declarations* declarations = nullptr;
  HRESULT hr = MainSchemaDeclarations(def, &declarations, b.errorText);
  if (FAILED(hr)) return hr;

  b.root = &AppendChild(b.out, b.Name(def.m_strRootElement));
  wptree& rootAttrs = *(b.rootAttrs = &AppendChild(*b.root, kXmlAttributes));
  std::set<std::wstring> taken;
  for (const auto& p : b.prefixes) taken.insert(p.second);
  auto declare = [&](const std::wstring& ns, const std::wstring& prefix) {
    b.rootNamespaces.emplace_back(ns, prefix);
    AppendChild(rootAttrs, prefix.empty() ? std::wstring(L"xmlns") : L"xmlns:" + prefix, ns);
  };
  std::set<std::wstring> declaredDefinition;
  for (const auto& d : *declarations) {
    auto known = namespaces.find(d.second);
    if (known != namespaces.end()) {
      auto p = b.prefixes.find(known->second);
      if (p != b.prefixes.end() && declaredDefinition.insert(d.second).second) declare(d.second, p->second);
    } else {
      const std::wstring prefix = d.first == L"xmlns" ? std::wstring() : d.first.substr(6);
      if (taken.insert(prefix).second) declare(d.second, prefix);
    }
  }
  for (const auto& ns : namespaces) {
    auto p = b.prefixes.find(ns.second);
    if (p != b.prefixes.end() && declaredDefinition.insert(ns.first).second) declare(ns.first, p->second);
  }
  if (def.m_nKind >= TJ_INNA && def.m_nKind <= TJ_OP) {
    std::wstring xsi = L"xsi";
    for (unsigned n = 1; taken.count(xsi); ++n) xsi = L"xsi" + std::to_wstring(n);
    taken.insert(xsi);
    declare(kXsiNamespace, xsi);
    AppendChild(rootAttrs, xsi + L":schemaLocation", def.m_strSchemaLocation);
  }
  return S_OK;
}

[[nodiscard]] HRESULT AppendHeader(DocumentBuild& b, const DATE* approvalDate) {
  DATE approval = 0, from = 0, to = 0;
  bool isNull = false;
  HRESULT hr = S_OK;
  if (approvalDate) {
    approval = *approvalDate;
  } else {
    hr = RowFields::GetDate(b.header, L"sfn_DataZatwierdzenia", approval, isNull);
    if (FAILED(hr)) return hr;
    // Not approved yet: the document is prepared today.
    if (isNull) approval = EsfToday();
  }
  hr = RowFields::GetDate(b.header, L"sfn_OkresOd", from, isNull);
  if (FAILED(hr)) return hr;
  if (isNull) return Fail(E_FAIL, "Nie podano początku okresu sprawozdawczego.", b.errorText);
  hr = RowFields::GetDate(b.header, L"sfn_OkresDo", to, isNull);
  if (FAILED(hr)) return hr;
  if (isNull) return Fail(E_FAIL, "Nie podano końca okresu sprawozdawczego.", b.errorText);

  const XmlDefSprawozdanie& def = *b.def;
  wptree& naglowek = AppendChild(*b.root, b.Name(L"tns:Naglowek"));
  AppendChild(naglowek, b.Name(L"dtsf:OkresOd"), FormatDate(from));
  AppendChild(naglowek, b.Name(L"dtsf:OkresDo"), FormatDate(to));
  AppendChild(naglowek, b.Name(L"dtsf:DataSporzadzenia"), FormatDate(approval));
  wptree& kod = AppendChild(naglowek, b.Name(def.m_strPrefix + L":KodSprawozdania"), def.m_strKodSprawozdania);
  wptree& kodAttrs = AppendChild(kod, kXmlAttributes);
  AppendChild(kodAttrs, L"kodSystemowy", def.KodSystemowyAttribute());
  AppendChild(kodAttrs, L"wersjaSchemy", def.m_strWersjaSchemy);
  AppendChild(naglowek, b.Name(def.m_strPrefix + L":WariantSprawozdania"), std::to_wstring(def.m_nSystemCodeNumber));
  return S_OK;
}

// Puts the element set on the part's row; found is false when the set holds none of an allowed type.
[[nodiscard]] HRESULT MoveToPartRow(_Recordset* elements, const XmlDefCzesc& part, bool& found) {
  found = false;
  HRESULT hr = elements->raw_MoveFirst();
  if (FAILED(hr)) return hr;
  VARIANT_BOOL eof = VARIANT_TRUE;
  hr = elements->get_EOF(&eof);
  if (FAILED(hr)) return hr;
  if (eof) return S_OK;
  hr = elements->raw_Find(CComBSTR(L"sfe_Rodzaj = " + std::to_wstring(part.m_nPart)), 0, adSearchForward, vtMissing);
  if (FAILED(hr)) return hr;
  hr = elements->get_EOF(&eof);
  if (FAILED(hr)) return hr;
  if (eof) return S_OK;

  long typeIndex = -1;
  hr = RowFields::GetLong(elements, L"sfe_IdWersja", typeIndex);
  if (FAILED(hr)) return hr;
  bool allowed = false;
  for (int32_t t : part.m_allowedTypes) allowed = allowed || t == typeIndex;
  found = allowed && GetElementType(int32_t(typeIndex));
  return S_OK;
}

// The stored text of the part's row: the current row's, read already, is taken over.
[[nodiscard]] HRESULT ReadPartText(DocumentBuild& b, std::string& stored) {
  _variant_t mark;
  if (b.currentMark.vt == VT_R8 && SUCCEEDED(b.elements->get_Bookmark(&mark)) && mark.vt == VT_R8 &&
      mark.dblVal == b.currentMark.dblVal) {
    stored.swap(b.currentText);
    b.currentMark.Clear();
    return b.currentRead;
  }
  return b.readPart ? b.readPart(b.elements, stored) : ReadStoredXml(b.elements, kStoredXmlColumn, stored);
}

// Puts the last of the parts' texts under the root, in place of a part of the same element. A part written
// under other prefixes than the document's gets the document's; any other namespace its content uses stays
// declared on it.
[[nodiscard]] HRESULT MergePart(DocumentBuild& b, const std::string& partName) {
  wptree& root = *b.root;
  const wptree& rootAttrs = *b.rootAttrs;
  if (SpliceStoredPart(b.partTexts, rootAttrs, root, b.large, b.external)) return S_OK;
  wptree partTree;
  std::string why;
  if (!ParseXmlInPlace(b.partTexts.back(), partTree, b.large, why)) {
    return Fail(ESF_E_XML_INVALID, "Zapisany XML elementu \"" + partName + "\" nie jest poprawny: " + why, b.errorText);
  }
  if (partTree.empty()) return S_OK;

  std::wstring unbound;
  if (!UnifyNamespacePrefixes(partTree, b.rootNamespaces, b.def->Prefiksy(), &unbound)) {
    return Fail(ESF_E_XML_INVALID,
                "Zapisany XML elementu \"" + partName + "\" nie jest poprawny: prefiks \"" +
                    _com_util::ToUtf8(unbound) + "\" nie jest zadeklarowany.",
                b.errorText);
  }
  wptree& element = partTree.begin()->second;
  const std::wstring elementName = partTree.begin()->first;
  auto attrs = element.find(kXmlAttributes);
  if (attrs != element.not_found()) {
    wptree& list = attrs->second;
    for (auto a = list.begin(); a != list.end();) {
      auto same = rootAttrs.find(a->first);
      a = same != rootAttrs.not_found() && same->second.data() == a->second.data() ? list.erase(a) : std::next(a);
    }
    if (list.empty()) element.erase(kXmlAttributes);
  }
  auto existing = root.find(elementName);
  wptree& target = existing != root.not_found() ? existing->second : AppendChild(root, elementName);
  target.swap(element);
  return S_OK;
}

// The chosen parts, in the definition's order, each from its element row.
[[nodiscard]] HRESULT AppendParts(DocumentBuild& b) {
  long chosen = 0;
  HRESULT hr = RowFields::GetLong(b.header, L"sfn_WybraneRodzaje", chosen);
  if (FAILED(hr)) return hr;
  for (const XmlDefCzesc& part : b.def->m_parts) {
    if (part.m_nPart < 0 || part.m_nPart > 30 || !(chosen & (1L << part.m_nPart))) continue;
    bool found = false;
    hr = MoveToPartRow(b.elements, part, found);
    if (FAILED(hr)) return hr;
    if (!found) continue;

    std::string stored;
    hr = ReadPartText(b, stored);
    const std::string partName = GetPartName(part.m_nPart);
    if (hr == ESF_E_STORED_XML_DAMAGED) {
      return Fail(ESF_E_XML_INVALID, "Zapisany XML elementu \"" + partName + "\" jest uszkodzony.", b.errorText);
    }
    if (FAILED(hr)) return hr;
    if (stored.empty()) continue;
    b.partTexts.push_back(std::move(stored));
    hr = MergePart(b, partName);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace

[[nodiscard]] HRESULT BuildXml(const DATE* approvalDate, _Recordset* header, _Recordset* elements, std::wstring& xml,
                               std::string* errorText) {
  std::string text;
  HRESULT hr = BuildXml(approvalDate, header, elements, text, errorText);
  if (SUCCEEDED(hr)) xml = _com_util::FromUtf8(text);
  return hr;
}

namespace {

// The document's pieces as built: under the root its declarations, then the header, then each part's element
// once (a later part of the same element takes the earlier one's place).
[[maybe_unused]] bool PiecesInOrder(const DocumentBuild& b) {
  std::set<std::wstring> seen;
  size_t n = 0;
  for (const auto& [name, child] : *b.root) {
    const std::wstring expected = n == 0 ? kXmlAttributes : n == 1 ? b.Name(L"tns:Naglowek") : std::wstring();
    if ((!expected.empty() && name != expected) || !seen.insert(name).second) return false;
    ++n;
  }
  return n >= 2;
}

[[nodiscard]] HRESULT Build(const DATE* approvalDate, _Recordset* header, _Recordset* elements, std::string* errorText,
                            const PartReader& readPart,
                            const std::function<HRESULT(const DocumentBuild& built)>& write) {
  if (!header || !elements) return E_POINTER;
  return VktComCall([&]() -> HRESULT {
    DocumentBuild b(header, elements, readPart, errorText);
    HRESULT hr = FindDefinitionOfHeader(b);
    if (FAILED(hr)) return hr;
    PrefixesOfCurrentRow(b);
    hr = DeclareRoot(b);
    if (SUCCEEDED(hr)) hr = AppendHeader(b, approvalDate);
    if (SUCCEEDED(hr)) hr = AppendParts(b);
    if (FAILED(hr)) return hr;
    assert(PiecesInOrder(b));  // declarations, the header, then each part's element once
    return write(b);
  });
}

}  // namespace

[[nodiscard]] HRESULT BuildXml(const DATE* approvalDate, _Recordset* header, _Recordset* elements, std::string& xml,
                               std::string* errorText, const PartReader& readPart) {
  return Build(approvalDate, header, elements, errorText, readPart, [&](const DocumentBuild& b) {
    WriteXml(b.out, b.large, b.external, xml);
    return S_OK;
  });
}

[[nodiscard]] HRESULT BuildXmlLine(const DATE* approvalDate, _Recordset* header, _Recordset* elements, VARIANT* bytes,
                                   std::string* errorText, const PartReader& readPart) {
  if (!bytes) return E_POINTER;
  return Build(approvalDate, header, elements, errorText, readPart,
               [&](const DocumentBuild& b) { return WriteXmlLine(b.out, b.large, b.external, bytes); });
}

}  // namespace StatementXml
