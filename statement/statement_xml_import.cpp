// Reading an e-statement document file into a header row and new element rows.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

#include "framework/objects/error_info.h"
#include "platform/ado/ado.h"
#include "platform/com/comdef.h"
#include "platform/mfc/app.h"
#include "statement/row_fields.h"
#include "statement/statement_xml.h"
#include "statement/stored_xml.h"
#include "statement/xml_document.h"
#include "statement/xml_tree_io.h"

namespace StatementXml {
namespace {

// Longest statement name the module writes (sfn_Nazwa).
constexpr size_t kMaxNameLength = 50;

HRESULT TooLarge(const std::string& path, uint64_t size, std::string* errorText) {
  return Fail(ESF_E_IMPORT_FILE,
              "Plik \"" + path + "\" jest za duży (" + std::to_string((size + 1024 * 1024 - 1) / (1024 * 1024)) +
                  " MB); największy plik e-sprawozdania, jaki można zaimportować, ma " +
                  std::to_string(kMaxImportFileBytes / (1024 * 1024)) + " MB.",
              errorText);
}

HRESULT ReadImportFile(const std::string& path, std::string& bytes, std::string* errorText) {
  // Non-blocking, so that a pipe or a device named as the file cannot hold the import up.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Fail(ESF_E_IMPORT_FILE, "Nie można otworzyć pliku \"" + path + "\".", errorText);
  struct FdCloser {
    int fd;
    ~FdCloser() { close(fd); }
  } closer{fd};
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    return Fail(ESF_E_IMPORT_FILE, "\"" + path + "\" nie jest plikiem.", errorText);
  if (uint64_t(st.st_size) > kMaxImportFileBytes) return TooLarge(path, uint64_t(st.st_size), errorText);
  // One more for the terminator of the in-place parse.
  bytes.reserve(size_t(st.st_size) + 1);
  bytes.resize(size_t(st.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) return Fail(ESF_E_IMPORT_FILE, "Nie można odczytać pliku \"" + path + "\".", errorText);
    if (n == 0) break;
    done += size_t(n);
  }
  // The file may not grow past the cap while it is read either.
  char more;
  if (done == bytes.size() && read(fd, &more, 1) > 0)
    return Fail(ESF_E_IMPORT_FILE, "Plik \"" + path + "\" zmienił się w trakcie odczytu.", errorText);
  bytes.resize(done);
  size_t bad = 0;
  // Strict, so that the stored parts hold exactly the file's characters or nothing.
  if (!_com_util::IsUtf8(bytes.data(), bytes.size(), &bad)) {
    return Fail(ESF_E_IMPORT_FILE,
                "Plik \"" + path + "\" nie jest tekstem w kodowaniu UTF-8 (bajt " + std::to_string(bad) + ").",
                errorText);
  }
  return S_OK;
}

// The encoding named by the text's XML declaration, lower case; empty when it names none.
std::string DeclaredEncoding(const std::string& bytes) {
  size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  if (bytes.compare(start, 5, "<?xml") != 0) return std::string();
  const size_t end = bytes.find("?>", start);
  const size_t at = bytes.find("encoding", start);
  if (end == std::string::npos || at == std::string::npos || at > end) return std::string();
  size_t q = bytes.find_first_of("\"'", at);
  if (q == std::string::npos || q > end) return std::string();
  const size_t close = bytes.find(bytes[q], q + 1);
  if (close == std::string::npos || close > end) return std::string();
  std::string name = bytes.substr(q + 1, close - q - 1);
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// The file's name without folder and extension, cut to the length of a statement name.
std::wstring StatementNameFromPath(const std::string& path) {
  std::wstring name = _com_util::FromUtf8(path);
  const size_t slash = name.find_last_of(L"/\\");
  if (slash != std::wstring::npos) name.erase(0, slash + 1);
  const size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos) name.erase(dot);
  if (name.size() > kMaxNameLength) name.resize(kMaxNameLength);
  return name;
}

// One part found in an imported document.
struct ImportedPart {
  int32_t part;
  int32_t typeIndex;
  wptree tree;                    // the part's document
  const RawChild* raw = nullptr;  // or its element in the file's text, taken as it stands
  _variant_t stored;              // and its stored form
};

bool IsDeclarationName(std::string_view name) { return name == "xmlns" || name.substr(0, 6) == "xmlns:"; }

bool SameLocalName(std::string_view a, std::string_view b) {
  const auto local = [](std::string_view n) {
    const size_t colon = n.find(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
  };
  return local(a) == local(b);
}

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

// A part taken as it stands: clean, every prefix bound on the root, no signature in it.
bool TakesAsWritten(const RawChild& child, const std::map<std::string_view, std::wstring>& bound) {
  if (!child.clean) return false;
  for (std::string_view prefix : child.prefixes) {
    if (prefix == "xml") continue;
    auto it = bound.find(prefix);
    if (prefix.empty() || it == bound.end() || it->second == kDsigNamespace) return false;
  }
  return true;
}

// The stored form of a part taken as it stands: its element with the definition's namespaces declared (and
// any other the part uses, as the root declares it), its content without the layout between elements.
HRESULT StoreAsWritten(const std::string& text, const RawChild& child, const XmlDefPrefiksy& namespaces,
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

}  // namespace

HRESULT CheckImportFileSize(const std::string& path, std::string* errorText) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0)
    return Fail(ESF_E_IMPORT_FILE, "Nie można otworzyć pliku \"" + path + "\".", errorText);
  if (!S_ISREG(st.st_mode)) return Fail(ESF_E_IMPORT_FILE, "\"" + path + "\" nie jest plikiem.", errorText);
  if (uint64_t(st.st_size) > kMaxImportFileBytes) return TooLarge(path, uint64_t(st.st_size), errorText);
  return S_OK;
}

HRESULT ImportujPlik(const std::string& path, _Recordset* header, _Recordset* elements, const ImportHooks& hooks,
                     std::string* errorText) {
  if (!header || !elements) return E_POINTER;
  return VktComCall([&]() -> HRESULT {
    // Everything is read and checked before the first field is written.
    std::string bytes;
    HRESULT hr = ReadImportFile(path, bytes, errorText);
    if (FAILED(hr)) return hr;

    // Well-formed, no DTD, no entities: the XML layer refuses the rest before anything is looked at.
    // The file is read as UTF-8 whatever it declares; the bytes go to the parser as they are when the
    // declaration agrees, and as text otherwise.
    CComPtr<IXMLDOMDocument2> dom;
    hr = NewDocument(dom, false);
    if (FAILED(hr)) return hr;
    std::string why;
    long line = 0, position = 0;
    bool loaded = false;
    const std::string encoding = DeclaredEncoding(bytes);
    if (encoding.empty() || encoding == "utf-8" || encoding == "utf8") {
      loaded = LoadBytes(dom, bytes, why, &line, &position);
    } else {
      const size_t bom = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
      loaded = LoadText(dom, _com_util::FromUtf8(bytes.data() + bom, bytes.size() - bom), why, &line, &position);
    }
    if (!loaded) {
      return Fail(ESF_E_IMPORT_FILE,
                  "Plik \"" + path + "\" nie jest poprawnym dokumentem XML: " + why + " (linia " +
                      std::to_string(line) + ", pozycja " + std::to_string(position) + ").",
                  errorText);
    }
    // The kind of statement comes from the document's head, and the file is checked against its schemas before
    // the whole tree is built: the parsed document is let go first, the two together being the most of an
    // import's memory. The answer to an invalid file is asked for once everything else is known to be right.
    // A document the scan reads gives its head from a copy, the file's text staying as it is for the parts
    // taken as they stand.
    RawDocument raw;
    const bool scanned = ScanRawDocument(bytes, raw);
    std::string headText;
    if (scanned) {
      headText.assign(bytes, 0, raw.rootTagEnd);
      for (const RawChild& c : raw.children)
        if (LocalOfName(_com_util::FromUtf8(std::string(c.name))) == L"Naglowek")
          headText.append(bytes, c.start, c.end - c.start);
      headText += "</" + std::string(raw.rootName) + ">";
    }
    ParsedXml parsed;
    if (!parsed.Parse(scanned ? headText : bytes, why)) {
      return Fail(ESF_E_IMPORT_FILE, "Plik \"" + path + "\" nie jest poprawnym dokumentem XML: " + why, errorText);
    }
    wptree doc;
    parsed.ReadHead(L"Naglowek", doc);
    const XmlDefSprawozdanie* def = doc.empty() ? nullptr : FindDefinitionOfDocument(doc);
    if (!def) {
      return Fail(ESF_E_IMPORT_FILE,
                  "Plik \"" + path +
                      "\" nie jest e-sprawozdaniem finansowym znanego rodzaju (nagłówek nie wskazuje znanego "
                      "kodu systemowego i wersji schematu).",
                  errorText);
    }
    std::string validationError;
    {
      CComPtr<IXMLDOMSchemaCollection> set;
      hr = GetSchemaSet(*def, &set, &validationError);
      if (SUCCEEDED(hr)) {
        hr = dom->putref_schemas(_variant_t(static_cast<IDispatch*>(set)));
        CComPtr<IXMLDOMParseError> error;
        if (SUCCEEDED(hr)) hr = dom->validate(&error);
        if (hr == S_FALSE && error) validationError = ParseErrorText(error, nullptr, nullptr);
        if (hr != S_OK && validationError.empty()) validationError = "Nie można sprawdzić pliku ze schematem.";
      }
    }
    dom.Release();

    const XmlDefPrefiksy& namespaces = def->Prefiksy();
    const auto unsupported = [&](const XmlDefCzesc& part) {
      // A kind whose part tables are not built yet, not a damaged definition.
      return Fail(ESF_E_IMPORT_DEFINITION,
                  "Rodzaj sprawozdania \"" + _com_util::ToUtf8(def->m_strKodSprawozdania) + "\" (wersja schematu " +
                      _com_util::ToUtf8(def->m_strWersjaSchemy) +
                      ") nie jest obsługiwany w tej wersji programu: część \"" + GetPartName(part.m_nPart) +
                      "\" nie ma jeszcze definicji.",
                  errorText);
    };
    const auto defined = [](const XmlDefTypElementu* type) { return type && type->m_pRoot && !type->Root().empty(); };

    // The parts taken as they stand, by part: the first allowed type whose element the root holds, when that
    // element qualifies. The introduction goes through the tree, which the place of filing is read from.
    std::map<int32_t, std::pair<int32_t, const RawChild*>> asWritten;
    std::map<std::string_view, std::wstring> bound;
    if (scanned && RootAsWritten(raw, namespaces, bound)) {
      for (const XmlDefCzesc& part : def->m_parts) {
        for (int32_t index : part.m_allowedTypes) {
          const XmlDefTypElementu* type = GetElementType(index);
          if (!defined(type)) return unsupported(part);
          // Found by the local name: one written under another prefix (an alias, a default namespace of its
          // own) is the tree's to find, and the whole part is then left to it.
          const std::string element = _com_util::ToUtf8(type->Root()[0].m_strElement);
          const RawChild* child = nullptr;
          for (const RawChild& c : raw.children)
            if (SameLocalName(c.name, element)) {
              child = &c;
              break;
            }
          if (!child) continue;
          bool mine = child->name == element;
          if (mine && (type->m_nPart == RE_RZIS || type->m_nPart == RE_PRZEPLYWY) && type->Root().size() > 1) {
            const std::string variant = _com_util::ToUtf8(type->Root()[1].m_strElement);
            auto named = std::find_if(child->childNames.begin(), child->childNames.end(),
                                      [&](std::string_view n) { return SameLocalName(n, variant); });
            if (named == child->childNames.end()) continue;
            mine = *named == variant;
          }
          if (mine && part.m_nPart != RE_WPROWADZENIE && TakesAsWritten(*child, bound))
            asWritten[part.m_nPart] = {index, child};
          break;
        }
      }
    }
    // The rest of the document is read into the tree: from a copy without those parts, or the file's text
    // itself. The tree's long texts (attachments) stay in that text until the parts are written.
    std::string restText;
    if (!asWritten.empty()) {
      std::set<const RawChild*> taken;
      for (const auto& a : asWritten) taken.insert(a.second.second);
      restText.assign(bytes, 0, raw.rootTagEnd);
      for (const RawChild& c : raw.children)
        if (!taken.count(&c)) restText.append(bytes, c.start, c.end - c.start);
      restText += "</" + std::string(raw.rootName) + ">";
    }
    if (scanned) {
      parsed.Clear();
      if (!parsed.Parse(asWritten.empty() ? bytes : restText, why)) {
        return Fail(ESF_E_IMPORT_FILE, "Plik \"" + path + "\" nie jest poprawnym dokumentem XML: " + why, errorText);
      }
    }
    LargeTexts large;
    parsed.Read(doc, large);
    parsed.Clear();

    // Names are looked up by prefix from here on: each namespace gets one prefix, declared on the root, whatever
    // spelling the file used (aliases, the default namespace, declarations on inner elements).
    std::wstring unbound;
    if (!UnifyNamespacePrefixes(doc, {}, namespaces, &unbound)) {
      return Fail(ESF_E_IMPORT_FILE,
                  "Plik \"" + path + "\" nie jest poprawnym dokumentem XML: prefiks \"" + _com_util::ToUtf8(unbound) +
                      "\" nie jest zadeklarowany.",
                  errorText);
    }
    XmlPrefixMap prefixes;
    BuildPrefixMap(namespaces, prefixes, doc);
    wptree& docRoot = doc.begin()->second;
    auto name = [&prefixes](const std::wstring& n) { return ReplacePrefixes(prefixes, n); };

    // The parts the document holds: the first allowed element type of each part found in it.
    struct Found {
      int32_t part;
      int32_t typeIndex;
      const XmlDefTypElementu* type;
      wptree* subtree;
    };
    std::vector<Found> found;
    for (const XmlDefCzesc& part : def->m_parts) {
      if (asWritten.count(part.m_nPart)) {
        found.push_back(Found{part.m_nPart, asWritten[part.m_nPart].first, nullptr, nullptr});
        continue;
      }
      for (int32_t index : part.m_allowedTypes) {
        const XmlDefTypElementu* type = GetElementType(index);
        if (!defined(type)) return unsupported(part);
        if (wptree* subtree = FindElementSubtree(doc, type, prefixes)) {
          found.push_back(Found{part.m_nPart, index, type, subtree});
          break;
        }
      }
    }

    // Header values.
    _variant_t from, to, prepared;
    hr = GetValueAtPath(name(L"tns:Naglowek.dtsf:OkresOd"), docRoot, VT_DATE, &from);
    if (SUCCEEDED(hr)) hr = GetValueAtPath(name(L"tns:Naglowek.dtsf:OkresDo"), docRoot, VT_DATE, &to);
    if (SUCCEEDED(hr)) hr = GetValueAtPath(name(L"tns:Naglowek.dtsf:DataSporzadzenia"), docRoot, VT_DATE, &prepared);
    if (FAILED(hr))
      return Fail(ESF_E_IMPORT_FILE, "Nagłówek pliku \"" + path + "\" zawiera niepoprawną datę.", errorText);

    // The place of filing follows the introduction's identifier, found through its definition: in 1-0E the
    // NIP is chosen instead of the KRS number, from 1-2 on the KRS number stands beside the NIP when the
    // unit has one.
    const bool byNip = def->m_nVersion == ESF_WERSJA_1_0E;
    long place = byNip ? 0 : 1;
    for (const Found& f : found) {
      if (f.part != RE_WPROWADZENIE || !f.subtree) continue;
      std::vector<std::wstring> names;  // the node's element and its ancestors', the part's element first
      for (const XmlDef& d : f.type->Root()) {
        names.resize(static_cast<size_t>(std::max(d.m_nLevel - 1, 0)));
        names.push_back(d.m_strElement);
        if (d.m_strHostField != (byNip ? L"adr_NIP" : L"Krs") || names.size() < 2) continue;
        std::wstring below;
        for (size_t i = 1; i < names.size(); ++i) below += (i > 1 ? L"." : L"") + names[i];
        auto id = f.subtree->get_optional<std::wstring>(wptree::path_type(name(below), L'.'));
        if (id && !id->empty()) place = byNip ? 1 : 0;
      }
    }

    // The stored parts: each under the type's element with the definition's namespaces declared.
    std::vector<ImportedPart> parts;
    parts.reserve(found.size());  // a tree moved with the vector would be copied
    long mask = 0;
    XmlNamespaceScope rootScope;
    AddNamespaceScope(docRoot, rootScope);
    for (const Found& f : found) {
      if (!f.subtree) {
        parts.push_back(ImportedPart{f.part, f.typeIndex, wptree(), asWritten[f.part].second, _variant_t()});
        mask |= 1L << f.part;
        continue;
      }
      wptree partDoc;
      wptree& element = AppendChild(partDoc, name(f.type->Root()[0].m_strElement));
      element.swap(*f.subtree);
      XmlNamespaceScope scope = rootScope;
      AddNamespaceScope(element, scope);
      std::set<std::wstring> used;
      used.insert(PrefixOfName(name(f.type->Root()[0].m_strElement)));
      StripSignatures(element, scope, used);

      // Declarations the element already makes under a name about to be declared would be doubled.
      std::set<std::wstring> adding;
      for (const auto& ns : namespaces) {
        auto p = prefixes.find(ns.second);
        const std::wstring prefix = p == prefixes.end() ? ns.second : p->second;
        adding.insert(prefix.empty() ? std::wstring(L"xmlns") : L"xmlns:" + prefix);
      }
      auto attrs = element.find(kXmlAttributes);
      if (attrs != element.not_found()) {
        for (auto a = attrs->second.begin(); a != attrs->second.end();)
          a = adding.count(a->first) ? attrs->second.erase(a) : std::next(a);
      }
      AddNamespaceDeclarations(element, namespaces, prefixes);
      // Other prefixes bound on the document root (xsi, a second name of a namespace) that the part uses.
      wptree& partAttrs = Attributes(element);
      for (const auto& s : rootScope) {
        const std::wstring attr = s.first.empty() ? std::wstring(L"xmlns") : L"xmlns:" + s.first;
        if (!used.count(s.first) || adding.count(attr)) continue;
        if (partAttrs.find(attr) == partAttrs.not_found()) AppendChild(partAttrs, attr, s.second);
      }
      parts.push_back(ImportedPart{f.part, f.typeIndex, wptree(), nullptr, _variant_t()});
      parts.back().tree.swap(partDoc);
      mask |= 1L << f.part;
    }

    // An invalid file is imported only when the user says so.
    if (!validationError.empty()) {
      bool go = false;
      if (hooks.confirmInvalid) {
        go = hooks.confirmInvalid(validationError);
      } else {
        const std::string question =
            "Błąd walidacji xml'a:\n" + validationError + "\n\nCzy mimo to chesz kontynuować import?";
        go = AfxMessageBox(question.c_str(), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
      }
      if (!go) return S_FALSE;
    }
    // The parts in their stored form; the file's text is let go after, an attachment being the most of it.
    for (ImportedPart& part : parts) {
      hr = part.raw ? StoreAsWritten(bytes, *part.raw, namespaces, bound, &part.stored)
                    : WriteXml(part.tree, large, &part.stored);
      if (FAILED(hr)) return hr;
      part.tree.clear();
    }
    large.clear();
    std::string().swap(restText);
    std::string().swap(bytes);

    // Writing.
    hr = RowFields::PutBool(header, L"sfn_Importowany", true);
    if (SUCCEEDED(hr)) hr = RowFields::PutLong(header, L"sfn_Typ", def->m_nKind);
    if (SUCCEEDED(hr)) hr = RowFields::PutLong(header, L"sfn_Wariant", def->m_nSystemCodeNumber);
    if (SUCCEEDED(hr)) hr = RowFields::PutLong(header, L"sfn_WersjaTechniczna", def->m_nVersion);
    if (SUCCEEDED(hr)) hr = RowFields::PutText(header, L"sfn_WersjaSchemy", def->m_strWersjaSchemy);
    if (SUCCEEDED(hr)) hr = RowFields::PutText(header, L"sfn_Nazwa", StatementNameFromPath(path));
    if (SUCCEEDED(hr)) hr = RowFields::Put(header, L"sfn_OkresOd", from);
    if (SUCCEEDED(hr)) hr = RowFields::Put(header, L"sfn_OkresDo", to);
    if (SUCCEEDED(hr)) hr = RowFields::Put(header, L"sfn_DataZatwierdzenia", prepared);
    if (SUCCEEDED(hr)) hr = RowFields::PutLong(header, L"sfn_MiejsceSkladania", place);
    if (FAILED(hr)) return hr;
    for (ImportedPart& part : parts) {
      hr = hooks.addElementRow ? hooks.addElementRow(elements) : elements->raw_AddNew(vtMissing, vtMissing);
      if (SUCCEEDED(hr)) hr = elements->raw_MoveLast();
      if (SUCCEEDED(hr)) hr = RowFields::PutLong(elements, L"sfe_IdWersja", part.typeIndex);
      if (SUCCEEDED(hr)) hr = RowFields::PutLong(elements, L"sfe_Rodzaj", part.part);
      if (SUCCEEDED(hr)) {
        _variant_t null;
        null.vt = VT_NULL;
        hr = RowFields::Put(elements, L"sfe_IdSprawozdania", null);
      }
      if (SUCCEEDED(hr)) hr = RowFields::PutBool(elements, L"sfe_Zatwierdzony", false);
      if (SUCCEEDED(hr)) hr = RowFields::Put(elements, kStoredXmlColumn, part.stored);
      if (FAILED(hr)) return hr;
      part.stored.Clear();
    }
    return RowFields::PutLong(header, L"sfn_WybraneRodzaje", mask);
  });
}

}  // namespace StatementXml
