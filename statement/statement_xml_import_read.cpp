// Reading an imported e-statement document: its scan, its head and kind, its schemas, its tree and its parts.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

#include "framework/objects/error_info.h"
#include "platform/base/text_util.h"
#include "statement/statement_xml_import_internal.h"

namespace StatementXml {
namespace {

bool IsDeclarationName(std::string_view name) { return name == "xmlns" || name.substr(0, 6) == "xmlns:"; }

std::string_view LocalOf(std::string_view name) {
  const size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool SameLocalName(std::string_view a, std::string_view b) { return LocalOf(a) == LocalOf(b); }

const wchar_t kDsigNamespace[] = L"http://www.w3.org/2000/09/xmldsig#";

// The root's namespace declarations (prefix to namespace) when the document is written as the schemas are:
// each namespace declared once, on the root, under the definition's own prefix, no default namespace. Its
// names then keep their prefixes through the unification, and a clean part's text can be stored as it stands.
bool RootAsWritten(const RawDocument& raw, const XmlDefPrefiksy& namespaces,
                   std::map<std::string_view, std::wstring>& bound) {
  bound.clear();
  if (raw.rootReferences) return false;
  std::set<std::wstring> seen;
  for (const auto& [name, value] : raw.rootAttributes) {
    if (!IsDeclarationName(name)) continue;
    if (name == "xmlns") return false;
    const std::wstring uri = _com_util::FromUtf8(std::string(value));
    const std::wstring prefix = _com_util::FromUtf8(std::string(name.substr(6)));
    if (!seen.insert(uri).second) return false;
    auto known = namespaces.find(uri);
    if (known != namespaces.end() && known->second != prefix) return false;
    for (const auto& d : namespaces)
      if (d.second == prefix && d.first != uri) return false;
    bound[name.substr(6)] = uri;
  }
  return true;
}

// A part taken as it stands: clean, every prefix bound on the root, no signature in it. A name without a
// prefix is in no namespace there (a clean part declares none, and the root no default one), as it is in
// the part stored: taken so, elements an invalid file adds cost no tree.
bool TakesAsWritten(const RawChild& child, const std::map<std::string_view, std::wstring>& bound) {
  if (!child.clean) return false;
  for (std::string_view prefix : child.prefixes) {
    if (prefix == "xml" || prefix.empty()) continue;
    auto it = bound.find(prefix);
    if (it == bound.end() || it->second == kDsigNamespace) return false;
  }
  return true;
}

}  // namespace

// The stored form of a part taken as it stands: its element with the definition's namespaces declared (and
// any other the part uses, as the root declares it), its content without the layout between elements.
[[nodiscard]] HRESULT StoreAsWritten(const std::string& text, const RawChild& child, const XmlDefPrefiksy& namespaces,
                                     const std::map<std::string_view, std::wstring>& bound, VARIANT* stored) {
  std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<" + std::string(child.name);
  std::set<std::string> adding;
  std::string declarations;
  for (const auto& ns : namespaces) {
    const std::string prefix = _com_util::ToUtf8(ns.second);
    adding.insert(prefix);
    declarations += " xmlns:" + prefix + "=\"" + _com_util::ToUtf8(ns.first) + "\"";
  }
  for (const auto& [prefix, uri] : bound)
    if (child.prefixes.count(prefix) && !adding.count(std::string(prefix)))
      declarations += " xmlns:" + std::string(prefix) + "=\"" + _com_util::ToUtf8(uri) + "\"";
  std::vector<std::string_view> pieces{head};
  for (std::string_view attribute : child.attributes) pieces.push_back(attribute);
  pieces.push_back(declarations);
  const std::string tail = "</" + std::string(child.name) + ">";
  if (child.runs.empty()) {
    pieces.push_back("/>");
  } else {
    pieces.push_back(">");
    for (const auto& [from, to] : child.runs) pieces.push_back(std::string_view(text).substr(from, to - from));
    pieces.push_back(tail);
  }
  return WriteStoredXmlPieces(pieces, stored);
}

namespace {

// A kind whose part tables are not built yet, not a damaged definition.
[[nodiscard]] HRESULT Unsupported(const Import& in, const XmlDefCzesc& part) {
  return Fail(ESF_E_IMPORT_DEFINITION,
              "Rodzaj sprawozdania \"" + _com_util::ToUtf8(in.def->m_strKodSprawozdania) + "\" (wersja schematu " +
                  _com_util::ToUtf8(in.def->m_strWersjaSchemy) +
                  ") nie jest obsługiwany w tej wersji programu: część \"" + GetPartName(part.m_nPart) +
                  "\" nie ma jeszcze definicji.",
              in.errorText);
}

bool IsDefined(const XmlDefTypElementu* type) { return type && type->m_root && !type->Root().empty(); }

[[nodiscard]] HRESULT NotWellFormed(const Import& in, const std::string& why, long line, long position) {
  return in.NotXml(why + " (linia " + std::to_string(line) + ", pozycja " + std::to_string(position) + ").");
}

// Elements a tree of the import may hold. Each takes some hundreds of bytes there, and a statement's tree (its
// introduction, the parts not taken as they stand) holds some thousands; a flood of elements in an invalid
// file would take gigabytes and minutes.
constexpr size_t kMaxTreeElements = 500000;

// The elements of text (its start tags), counted past limit at most: comments, CDATA sections and
// processing instructions are passed over.
size_t CountElements(std::string_view text, size_t limit) {
  size_t count = 0;
  const auto past = [&](size_t from, std::string_view end) {
    const size_t at = text.find(end, from);
    return at == std::string_view::npos ? text.size() : at + end.size();
  };
  for (size_t at = text.find('<'); at != std::string_view::npos && count <= limit; at = text.find('<', at)) {
    const std::string_view tag = text.substr(at);
    if (tag.starts_with("<!--"))
      at = past(at + 4, "-->");
    else if (tag.starts_with("<![CDATA["))
      at = past(at + 9, "]]>");
    else if (tag.starts_with("<?"))
      at = past(at + 2, "?>");
    else if (++at < text.size() && text[at] != '/' && text[at] != '!')
      ++count;
  }
  return count;
}

}  // namespace

// Refuses text whose tree would hold more elements than the import builds trees of, before any is built.
[[nodiscard]] HRESULT CheckTreeSize(const Import& in, std::string_view text) {
  if (CountElements(text, kMaxTreeElements) <= kMaxTreeElements) return S_OK;
  return Fail(ESF_E_IMPORT_FILE,
              "Plik \"" + in.path + "\" ma zbyt wiele elementów poza częściami przyjmowanymi bez zmian (ponad " +
                  std::to_string(kMaxTreeElements) +
                  "): ich odczyt zająłby więcej pamięci i czasu, niż import na to przeznacza.",
              in.errorText);
}

namespace {

// The local names of the root's children the import reads: the header and the part elements of every kind.
const std::set<std::string, std::less<>>& NamesRead() {
  static const std::set<std::string, std::less<>> names = [] {
    std::set<std::string, std::less<>> read{"Naglowek"};
    for (const XmlDefTypElementu& type : XmlDefTypyElementow())
      if (IsDefined(&type)) read.insert(std::string(LocalOf(_com_util::ToUtf8(type.Root()[0].m_strElement))));
    return read;
  }();
  return names;
}

// Children of the root of one local name the scan keeps: a valid document has one, and the import reads
// the first of each name that it finds.
constexpr size_t kChildrenKept = 4;

}  // namespace

// Well-formed, no DTD, no entities: the XML layer refuses the rest before anything is looked at. The file is
// UTF-8, read so under any name it declares (ReadImportFile), and the parser reads it so. A document the
// scan reads is parsed with its schemas once its kind is known (CheckAgainstSchemas), without a tree: the
// tree would be the most of the import's time and memory. Any other is loaded here, its bytes as they are
// when the declaration names UTF-8, as text otherwise.
[[nodiscard]] HRESULT LoadDocument(Import& in) {
  HRESULT hr = NewDocument(in.dom, false);
  if (FAILED(hr)) return hr;
  // Only the children the import reads are kept, and only the first few of a name: however many an invalid
  // file holds (a million unknown elements, the header over and over), its records and its tree stay small.
  std::map<std::string_view, size_t> kept;
  in.scanned = ScanRawDocument(in.bytes, in.raw, [&](std::string_view name) {
    const std::string_view local = LocalOf(name);
    return NamesRead().count(local) && ++kept[local] <= kChildrenKept;
  });
  if (in.scanned) return S_OK;
  // Read whole into trees from here on.
  if (const HRESULT hr = CheckTreeSize(in, in.bytes); FAILED(hr)) return hr;
  std::string why;
  long line = 0, position = 0;
  bool loaded = false;
  const std::string encoding = XmlDeclaredEncoding(in.bytes);
  if (encoding.empty() || encoding == "utf-8" || encoding == "utf8") {
    loaded = LoadBytes(in.dom, in.bytes, why, &line, &position);
  } else {
    const size_t bom = in.bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    loaded = LoadText(in.dom, _com_util::FromUtf8(in.bytes.data() + bom, in.bytes.size() - bom), why, &line, &position);
  }
  if (!loaded) return NotWellFormed(in, why, line, position);
  return S_OK;
}

namespace {

// The header's dates, by local name.
constexpr std::string_view kHeaderDates[] = {"OkresOd", "OkresDo", "DataSporzadzenia"};

bool IsHeaderDate(std::string_view local) {
  return std::find(std::begin(kHeaderDates), std::end(kHeaderDates), local) != std::end(kHeaderDates);
}

// Elements of one date's local name a head keeps: a valid header has one.
constexpr size_t kHeadDates = 4;

// A header as its head holds it: what tells the kind (the first element whose name holds KodSprawozdania,
// by its start tag alone) and the first kHeadDates elements of each date's local name, each with its own
// text, nested elements left out: as much as a head needs, however much an invalid file puts in the header.
// A header the walk cannot read goes whole. datesWhole is cleared when a date's element is left out.
void AppendHead(const std::string& text, const RawChild& header, std::string& head, bool& datesWhole) {
  RawSpan span;
  std::string inside;
  bool code = false;
  std::map<std::string_view, size_t> dates;  // by local name, the elements kept
  const auto part = [&](const RawSpan& c) {
    if (!code && c.name.find("KodSprawozdania") != std::string_view::npos) {
      code = true;
      inside.append(text, c.start, c.tagEnd - c.start - (c.end == c.tagEnd ? 0 : 1));
      if (c.end != c.tagEnd) inside += "/>";
    } else if (IsHeaderDate(LocalOf(c.name))) {
      // A comment stands where a nested element was, for the text around it to stay apart.
      std::string own;
      RawSpan date;
      size_t from = c.start;
      const bool read =
          ++dates[LocalOf(c.name)] <= kHeadDates && WalkRawElement(text, c.start, date, [&](const RawSpan& nested) {
            own.append(text, from, nested.start - from);
            own += "<!---->";
            from = nested.end;
          });
      if (!read) {
        datesWhole = false;
        return;
      }
      own.append(text, from, c.end - from);
      inside += own;
    }
  };
  if (!WalkRawElement(text, header.start, span, part)) {
    head.append(text, header.start, header.end - header.start);
    return;
  }
  head.append(text, span.start, span.tagEnd - span.start);
  head += inside;
  head.append(text, span.contentEnd, span.end - span.contentEnd);
}

// The root's start tag as the trees read it: its namespace declarations, which tell the names below it. Its
// other attributes (a schema location) say nothing the import keeps, and one of megabytes would be read into
// every tree.
std::string RootStartTag(const Import& in) {
  std::string tag = "<" + std::string(in.raw.rootName);
  for (const auto& [name, value] : in.raw.rootAttributes) {
    if (!IsDeclarationName(name)) continue;
    const char quote = value.find('"') == std::string_view::npos ? '"' : '\'';
    tag.append(" ").append(name).append("=").append(1, quote).append(value).append(1, quote);
  }
  return tag + ">";
}

}  // namespace

// The kind of statement comes from the document's head, read before the whole tree is built. A document the
// scan reads gives its head from a copy, the file's text staying as it is for the parts taken as they stand.
[[nodiscard]] HRESULT ReadDefinition(Import& in) {
  if (in.scanned) {
    in.headText = RootStartTag(in);
    for (const RawChild& c : in.raw.children)
      if (LocalOf(c.name) == "Naglowek") AppendHead(in.bytes, c, in.headText, in.headTellsDates);
    in.headText += "</" + std::string(in.raw.rootName) + ">";
  }
  std::string why;
  if (!in.parsed.Parse(in.scanned ? in.headText : in.bytes, why)) return in.NotXml(why);
  in.parsed.ReadHead(L"Naglowek", in.doc);
  std::string unknown;
  in.def = FindDefinitionOfDocument(in.doc, &unknown);
  if (!in.def) {
    return Fail(ESF_E_IMPORT_FILE,
                "Plik \"" + in.path + "\" nie jest e-sprawozdaniem finansowym znanego rodzaju: " + unknown + ".",
                in.errorText);
  }
  return S_OK;
}

// Where in the file the schemas refused it.
std::string WithLine(const std::string& invalid, long line) {
  return invalid.empty() || line <= 0 ? invalid : invalid + " (linia " + std::to_string(line) + ")";
}

// A scanned file's parse: with its schemas when they are set on the document, only for its form otherwise.
[[nodiscard]] HRESULT ParseStreamed(Import& in, HRESULT& validity, std::string& invalid) {
  std::string why;
  long line = 0, position = 0, invalidLine = 0;
  if (!ValidateBytes(in.dom, in.bytes, validity, invalid, why, &line, &position, &invalidLine, nullptr, true))
    return NotWellFormed(in, why, line, position);
  invalid = WithLine(invalid, invalidLine);
  return S_OK;
}

// The file is checked against its schemas before the whole tree is built, and the parsed document let go:
// the two together would be the most of an import's memory. The answer to an invalid file is asked for once
// everything else is known to be right.
[[nodiscard]] HRESULT CheckAgainstSchemas(Import& in) {
  CComPtr<IXMLDOMSchemaCollection> set;
  HRESULT hr = GetSchemaSet(*in.def, &set, &in.validationError);
  if (SUCCEEDED(hr)) hr = in.dom->putref_schemas(_variant_t(static_cast<IDispatch*>(set)));
  if (in.scanned) {
    // Not well-formed comes first, whether the schemas can be had or not.
    std::string invalid;
    HRESULT validity = S_OK;
    const HRESULT parsed = ParseStreamed(in, validity, invalid);
    if (FAILED(parsed)) return parsed;
    if (SUCCEEDED(hr)) {
      hr = validity;
      in.validationError = invalid;
    }
  } else if (SUCCEEDED(hr)) {
    CComPtr<IXMLDOMParseError> error;
    hr = in.dom->validate(&error);
    long line = 0;
    if (hr == S_FALSE && error) in.validationError = WithLine(ParseErrorText(error, &line, nullptr), line);
  }
  if (set && hr != S_OK && in.validationError.empty()) in.validationError = "Nie można sprawdzić pliku ze schematem.";
  in.dom.Release();
  return S_OK;
}

// The parts taken as they stand, by part: the first allowed type whose element the root holds, when that
// element qualifies. The introduction goes through the tree, which the place of filing is read from.
[[nodiscard]] HRESULT FindPartsAsWritten(Import& in) {
  if (!in.scanned || !RootAsWritten(in.raw, in.def->Prefiksy(), in.bound)) return S_OK;
  for (const XmlDefCzesc& part : in.def->m_parts) {
    for (int32_t index : part.m_allowedTypes) {
      const XmlDefTypElementu* type = GetElementType(index);
      if (!IsDefined(type)) return Unsupported(in, part);
      // Found by the local name: one written under another prefix (an alias, a default namespace of its
      // own) is the tree's to find, and the whole part is then left to it.
      const std::string element = _com_util::ToUtf8(type->Root()[0].m_strElement);
      const RawChild* child = nullptr;
      for (const RawChild& c : in.raw.children)
        if (SameLocalName(c.name, element)) {
          child = &c;
          break;
        }
      if (!child) continue;
      bool mine = child->name == element;
      if (mine && (type->m_nPart == RE_RZIS || type->m_nPart == RE_PRZEPLYWY) && type->Root().size() > 1) {
        const std::string variant = _com_util::ToUtf8(type->Root()[1].m_strElement);
        std::string_view named;
        RawSpan span;
        // A walk that fails finds no variant: the part is then the tree's.
        (void)WalkRawElement(in.bytes, child->start, span, [&](const RawSpan& c) {
          if (named.empty() && SameLocalName(c.name, variant)) named = c.name;
        });
        if (named.empty()) continue;
        mine = named == variant;
      }
      if (mine && part.m_nPart != RE_WPROWADZENIE && TakesAsWritten(*child, in.bound))
        in.asWritten[part.m_nPart] = {index, child};
      break;
    }
  }
  return S_OK;
}

// Attributes of the root the trees leave out from which the rest is read from a copy, not the file's text.
constexpr size_t kLongRootTag = 64 * 1024;

// What the rest of the document is read into the tree from: a copy without the parts taken as they stand,
// the children the scan passed over and the root's long attributes, or the file's text itself. The tree's
// long texts (attachments) stay in that text until the parts are written.
void CopyRest(Import& in) {
  const std::string root = in.scanned ? RootStartTag(in) : std::string();
  if (!in.asWritten.empty() || in.raw.passedOver || root.size() + kLongRootTag < in.raw.rootTagEnd) {
    std::set<const RawChild*> taken;
    for (const auto& a : in.asWritten) taken.insert(a.second.second);
    // Its room taken once: grown as it is written, the copy of a part of megabytes would hold twice its size.
    const std::string end = "</" + std::string(in.raw.rootName) + ">";
    size_t size = root.size() + end.size();
    for (const RawChild& c : in.raw.children)
      if (!taken.count(&c)) size += c.end - c.start;
    in.restText.reserve(size);
    in.restText = root;
    for (const RawChild& c : in.raw.children)
      if (!taken.count(&c)) in.restText.append(in.bytes, c.start, c.end - c.start);
    in.restText += end;
  }
}

// The rest of the document is read into the tree, from the copy CopyRest made or from the file's text.
[[nodiscard]] HRESULT ReadRest(Import& in) {
  if (in.scanned) {
    in.parsed.Clear();
    std::string why;
    if (!in.parsed.Parse(in.restText.empty() ? in.bytes : in.restText, why)) return in.NotXml(why);
  }
  in.parsed.Read(in.doc, in.large);
  in.parsed.Clear();
  return S_OK;
}

// Names are looked up by prefix from here on: each namespace gets one prefix, declared on the root, whatever
// spelling the file used (aliases, the default namespace, declarations on inner elements).
[[nodiscard]] HRESULT UnifyPrefixes(Import& in) {
  const XmlDefPrefiksy& namespaces = in.def->Prefiksy();
  std::wstring unbound;
  if (!UnifyNamespacePrefixes(in.doc, {}, namespaces, &unbound))
    return in.NotXml("prefiks \"" + _com_util::ToUtf8(unbound) + "\" nie jest zadeklarowany.");
  BuildPrefixMap(namespaces, in.prefixes, in.doc);
  return S_OK;
}

// The parts the document holds: the first allowed element type of each part found in it.
[[nodiscard]] HRESULT FindParts(Import& in) {
  for (const XmlDefCzesc& part : in.def->m_parts) {
    if (in.asWritten.count(part.m_nPart)) {
      in.found.push_back(Found{part.m_nPart, in.asWritten[part.m_nPart].first, nullptr, nullptr});
      continue;
    }
    for (int32_t index : part.m_allowedTypes) {
      const XmlDefTypElementu* type = GetElementType(index);
      if (!IsDefined(type)) return Unsupported(in, part);
      if (wptree* subtree = FindElementSubtree(in.doc, type, in.prefixes)) {
        in.found.push_back(Found{part.m_nPart, index, type, subtree});
        break;
      }
    }
  }
  return S_OK;
}

[[nodiscard]] HRESULT ReadHeaderValues(Import& in) {
  wptree& docRoot = in.doc.begin()->second;
  _variant_t* values[] = {&in.from, &in.to, &in.prepared};
  HRESULT hr = S_OK;
  for (size_t i = 0; i < std::size(kHeaderDates) && SUCCEEDED(hr); ++i)
    hr = GetValueAtPath(in.Name(L"tns:Naglowek.dtsf:" + _com_util::FromUtf8(std::string(kHeaderDates[i]))), docRoot,
                        VT_DATE, values[i]);
  if (FAILED(hr))
    return Fail(ESF_E_IMPORT_FILE, "Nagłówek pliku \"" + in.path + "\" zawiera niepoprawną datę.", in.errorText);
  // The list shows, changes and deletes a statement by its period: one without it would be stored out of
  // reach of every command.
  for (const auto& [value, local] : {std::pair{&in.from, "OkresOd"}, std::pair{&in.to, "OkresDo"}})
    if (value->vt != VT_DATE)
      return Fail(ESF_E_IMPORT_FILE,
                  "Nagłówek pliku \"" + in.path + "\" nie podaje " +
                      (local == std::string_view("OkresOd") ? "początku" : "końca") + " okresu sprawozdania (" + local +
                      "). Uzupełnij okres w pliku.",
                  in.errorText);
  // The schemas take a period that ends before it starts; the list shows no statement over one, so nothing
  // could reach it once imported.
  if (in.from.vt == VT_DATE && in.to.vt == VT_DATE && in.to.date < in.from.date) {
    const auto text = [&](const char* local) {
      _variant_t v;
      const HRESULT read =
          GetValueAtPath(in.Name(L"tns:Naglowek.dtsf:" + _com_util::FromUtf8(local)), docRoot, VT_BSTR, &v);
      return SUCCEEDED(read) && v.vt == VT_BSTR ? Trim(_com_util::ToUtf8(v.bstrVal)) : std::string();
    };
    return Fail(ESF_E_IMPORT_FILE,
                "Okres sprawozdania w nagłówku pliku \"" + in.path + "\" kończy się (" + text("OkresDo") +
                    ") przed swoim początkiem (" + text("OkresOd") + "). Popraw daty okresu w pliku.",
                in.errorText);
  }
  return hr;
}

}  // namespace StatementXml
