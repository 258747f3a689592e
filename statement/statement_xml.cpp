#include "statement/statement_xml.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <boost/property_tree/detail/rapidxml.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <utility>

#include "platform/ado/ado.h"
#include "platform/com/clock.h"
#include "platform/com/comdef.h"
#include "platform/com/resource.h"
#include "platform/mfc/app.h"
#include "platform/mfc/filedlg.h"
#include "platform/msxml/xsd_catalog.h"
#include "statement/stored_xml.h"
#include "statement/xml_helpers.h"

namespace StatementXml {
namespace {

namespace pt = boost::property_tree;

const wchar_t kAttr[] = L"<xmlattr>";
const wchar_t kXsiNamespace[] = L"http://www.w3.org/2001/XMLSchema-instance";
const wchar_t kDsigNamespace[] = L"http://www.w3.org/2000/09/xmldsig#";
const char kXmlFilter[] = "Pliki typu XML (*.xml)|*.xml||";
// Longest statement name the module writes (sfn_Nazwa).
constexpr size_t kMaxNameLength = 50;

// Anchors the module's own handle for resource look-ups.
const char kModuleAnchor = 0;

// ---- small COM helpers ---------------------------------------------------------------------------
struct Var : VARIANT {
  Var() { VariantInit(this); }
  ~Var() { VariantClear(this); }
  Var(const Var&) = delete;
  Var& operator=(const Var&) = delete;
};

template <class T>
struct ComRef {
  T* p = nullptr;
  ComRef() = default;
  ~ComRef() {
    if (p) p->Release();
  }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  T* operator->() const { return p; }
  T** operator&() { return &p; }
};

struct Bstr {
  BSTR b;
  explicit Bstr(const std::wstring& text) : b(SysAllocStringLen(text.data(), UINT(text.size()))) {}
  ~Bstr() { SysFreeString(b); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
};

std::string Narrow(const std::wstring& text) { return _com_util::ToUtf8(text); }
std::wstring Widen(const std::string& text) { return _com_util::FromUtf8(text); }

// Answers hr with a text for the user: in errorText and as the thread's error information.
HRESULT Fail(HRESULT hr, const std::string& text, std::string* errorText) {
  if (errorText) *errorText = text;
  ComSetErrorInfo(hr, Widen(text).c_str());
  return hr;
}

// ---- fields of the current row ---------------------------------------------------------------------
HRESULT GetField(_Recordset* rs, const wchar_t* column, FieldPtr& field) {
  if (!rs) return E_POINTER;
  FieldsPtr fields;
  HRESULT hr = rs->get_Fields(&fields);
  if (FAILED(hr)) return hr;
  Var name;
  name.vt = VT_BSTR;
  name.bstrVal = SysAllocString(column);
  return fields->get_Item(name, &field);
}

HRESULT GetValue(_Recordset* rs, const wchar_t* column, VARIANT* value) {
  FieldPtr field;
  HRESULT hr = GetField(rs, column, field);
  return FAILED(hr) ? hr : field->get_Value(value);
}

HRESULT PutValue(_Recordset* rs, const wchar_t* column, const VARIANT& value) {
  FieldPtr field;
  HRESULT hr = GetField(rs, column, field);
  return FAILED(hr) ? hr : field->put_Value(value);
}

HRESULT PutLong(_Recordset* rs, const wchar_t* column, long value) {
  Var v;
  v.vt = VT_I4;
  v.lVal = value;
  return PutValue(rs, column, v);
}

HRESULT PutBool(_Recordset* rs, const wchar_t* column, bool value) {
  Var v;
  v.vt = VT_BOOL;
  v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return PutValue(rs, column, v);
}

HRESULT PutText(_Recordset* rs, const wchar_t* column, const std::wstring& value) {
  Var v;
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocStringLen(value.data(), UINT(value.size()));
  return PutValue(rs, column, v);
}

// An integer column; NULL reads as 0 (an unset kind or version finds no definition).
HRESULT GetLong(_Recordset* rs, const wchar_t* column, long& out) {
  Var v;
  HRESULT hr = GetValue(rs, column, &v);
  if (FAILED(hr)) return hr;
  if (v.vt == VT_NULL || v.vt == VT_EMPTY) {
    out = 0;
    return S_OK;
  }
  Var n;
  hr = VariantChangeType(&n, &v, 0, VT_I4);
  if (FAILED(hr)) return hr;
  out = n.lVal;
  return S_OK;
}

HRESULT GetDate(_Recordset* rs, const wchar_t* column, DATE& out, bool& isNull) {
  Var v;
  HRESULT hr = GetValue(rs, column, &v);
  if (FAILED(hr)) return hr;
  isNull = v.vt == VT_NULL || v.vt == VT_EMPTY;
  if (isNull) return S_OK;
  Var d;
  hr = VariantChangeType(&d, &v, 0, VT_DATE);
  if (FAILED(hr)) return hr;
  out = d.date;
  return S_OK;
}

HRESULT GetText(_Recordset* rs, const wchar_t* column, std::wstring& out) {
  Var v;
  HRESULT hr = GetValue(rs, column, &v);
  if (FAILED(hr)) return hr;
  if (v.vt == VT_NULL || v.vt == VT_EMPTY) {
    out.clear();
    return S_OK;
  }
  Var s;
  hr = VariantChangeType(&s, &v, 0, VT_BSTR);
  if (FAILED(hr)) return hr;
  out.assign(s.bstrVal ? s.bstrVal : L"", SysStringLen(s.bstrVal));
  return S_OK;
}

std::wstring FormatDate(DATE date) {
  SYSTEMTIME st{};
  VariantTimeToSystemTime(date, &st);
  wchar_t buf[16];
  std::swprintf(buf, 16, L"%04u-%02u-%02u", unsigned(st.wYear), unsigned(st.wMonth), unsigned(st.wDay));
  return buf;
}

// ---- property trees ----------------------------------------------------------------------------------
// The property-tree library's node reader, except that an element's text is assigned rather than appended
// to a temporary copy: the texts of attachments run to megabytes.
void ReadNode(pt::detail::rapidxml::xml_node<wchar_t>* node, wptree& parent) {
  namespace rx = pt::detail::rapidxml;
  switch (node->type()) {
    case rx::node_element: {
      wptree& element = parent.push_back(wptree::value_type(node->name(), wptree()))->second;
      if (node->first_attribute()) {
        wptree& attrs = element.push_back(wptree::value_type(kAttr, wptree()))->second;
        for (rx::xml_attribute<wchar_t>* a = node->first_attribute(); a; a = a->next_attribute())
          attrs.push_back(wptree::value_type(a->name(), wptree()))->second.data().assign(a->value(), a->value_size());
      }
      for (rx::xml_node<wchar_t>* child = node->first_node(); child; child = child->next_sibling())
        ReadNode(child, element);
      break;
    }
    case rx::node_data:
    case rx::node_cdata:
      if (parent.data().empty())
        parent.data().assign(node->value(), node->value_size());
      else
        parent.data().append(node->value(), node->value_size());
      break;
    default:  // comments, declarations, processing instructions: no content
      break;
  }
}

// Parses text in place (it is consumed) with the property-tree library's parser; the stream interface
// would copy a statement of megabytes twice and character by character.
bool ParseXmlInPlace(std::wstring& text, wptree& tree, std::string& why) {
  namespace rx = pt::detail::rapidxml;
  text.push_back(L'\0');
  try {
    rx::xml_document<wchar_t> doc;
    doc.parse<0>(text.data());
    wptree local;
    // Comments are no content; kept, one would stand before the root element.
    for (rx::xml_node<wchar_t>* child = doc.first_node(); child; child = child->next_sibling()) ReadNode(child, local);
    tree.swap(local);
    return true;
  } catch (const rx::parse_error& e) {
    const wchar_t* where = e.where<wchar_t>();
    const long line = where ? long(std::count(static_cast<const wchar_t*>(text.data()), where, L'\n')) + 1 : 0;
    why = std::string(e.what()) + " (linia " + std::to_string(line) + ")";
  } catch (const std::exception& e) {
    why = e.what();
  }
  return false;
}

// Roughly the length of the tree written out, to reserve its text at once.
size_t WrittenSize(const wptree& tree) {
  size_t n = tree.data().size() + tree.data().size() / 16;
  for (const auto& child : tree) n += 2 * child.first.size() + 8 + WrittenSize(child.second);
  return n;
}

bool ParseXml(const std::wstring& text, wptree& tree, std::string& why) {
  std::wstring copy(text);
  return ParseXmlInPlace(copy, tree, why);
}

// Text with the characters XML reserves as entities, appended in runs; a text of spaces only starts with
// a character reference, so that a reader keeps it. This is the property-tree writer's format, which
// stored parts and exported files have, without its copy of every text.
void AppendEscaped(std::wstring& out, const std::wstring& text) {
  if (text.empty()) return;
  if (text.find_first_not_of(L' ') == std::wstring::npos) {
    out += L"&#32;";
    out.append(text.size() - 1, L' ');
    return;
  }
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    const wchar_t* entity = c == L'<'    ? L"&lt;"
                            : c == L'>'  ? L"&gt;"
                            : c == L'&'  ? L"&amp;"
                            : c == L'"'  ? L"&quot;"
                            : c == L'\'' ? L"&apos;"
                                         : nullptr;
    if (!entity) continue;
    out.append(text, run, i - run);
    out += entity;
    run = i + 1;
  }
  out.append(text, run, std::wstring::npos);
}

// An element of the tree (the document itself when root): attributes from its first attribute node,
// its text, then comments, texts and elements in order; no layout whitespace.
void AppendElement(std::wstring& out, const std::wstring& name, const wptree& element, bool root) {
  static const std::wstring kComment = L"<xmlcomment>", kText = L"<xmltext>";
  bool attributesOnly = element.data().empty();
  for (const auto& child : element)
    if (child.first != kAttr) {
      attributesOnly = false;
      break;
    }
  if (element.data().empty() && element.empty()) {
    if (!root) out.append(L"<").append(name).append(L"/>");
    return;
  }
  if (!root) {
    out.append(L"<").append(name);
    auto attributes = element.find(kAttr);
    if (attributes != element.not_found())
      for (const auto& a : attributes->second) {
        out.append(L" ").append(a.first).append(L"=\"");
        AppendEscaped(out, a.second.data());
        out += L'"';
      }
    out += attributesOnly ? L"/>" : L">";
  }
  AppendEscaped(out, element.data());
  for (const auto& child : element) {
    if (child.first == kAttr) continue;
    if (child.first == kComment)
      out.append(L"<!--").append(child.second.data()).append(L"-->");
    else if (child.first == kText)
      AppendEscaped(out, child.second.data());
    else
      AppendElement(out, child.first, child.second, false);
  }
  if (!root && !attributesOnly) out.append(L"</").append(name).append(L">");
}

// Writes the tree as an XML document declared "utf-8" into out; sizeHint reserves room for it.
void WriteXml(const wptree& tree, std::wstring& out, size_t sizeHint) {
  out.clear();
  out.reserve(sizeHint + 4096);
  out += L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  AppendElement(out, std::wstring(), tree, true);
}

wptree& AppendChild(wptree& parent, const std::wstring& name, const std::wstring& text = std::wstring()) {
  return parent.push_back(wptree::value_type(name, wptree(text)))->second;
}

wptree& Attributes(wptree& element) {
  auto it = element.find(kAttr);
  return it != element.not_found() ? it->second : AppendChild(element, kAttr);
}

// The root element's start tag of an XML text as a document of its own ("<a:X xmlns:a='...'/>"), for
// reading the root's namespace declarations without parsing the whole text. Empty when there is none.
std::wstring RootStartTag(const std::wstring& text) {
  size_t i = 0;
  while (true) {
    i = text.find(L'<', i);
    if (i == std::wstring::npos || i + 1 >= text.size()) return std::wstring();
    if (text.compare(i, 4, L"<!--") == 0) {
      i = text.find(L"-->", i + 4);
      if (i == std::wstring::npos) return std::wstring();
      i += 3;
    } else if (text[i + 1] == L'?' || text[i + 1] == L'!') {
      i = text.find(L'>', i);
      if (i == std::wstring::npos) return std::wstring();
    } else {
      break;
    }
  }
  wchar_t quote = 0;
  for (size_t j = i + 1; j < text.size(); ++j) {
    const wchar_t c = text[j];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == L'"' || c == L'\'') {
      quote = c;
    } else if (c == L'>') {
      size_t end = j;
      if (text[end - 1] == L'/') --end;
      return text.substr(i, end - i) + L"/>";
    }
  }
  return std::wstring();
}

// Removes the XML signatures below element (whatever prefix binds their namespace) and notes every
// prefix that the remaining element and attribute names use.
void StripSignatures(wptree& element, const XmlNamespaceScope& scope, std::set<std::wstring>& used) {
  for (auto it = element.begin(); it != element.end();) {
    const std::wstring& name = it->first;
    if (name == kAttr) {
      for (const auto& a : it->second) {
        const std::wstring prefix = PrefixOfName(a.first);
        if (!prefix.empty() && prefix != L"xmlns") used.insert(prefix);
      }
      ++it;
      continue;
    }
    if (!name.empty() && name[0] == L'<') {  // comments and the like
      ++it;
      continue;
    }
    XmlNamespaceScope own;
    const XmlNamespaceScope* childScope = &scope;
    if (it->second.find(kAttr) != it->second.not_found()) {
      own = scope;
      if (AddNamespaceScope(it->second, own)) childScope = &own;
    }
    const std::wstring prefix = PrefixOfName(name);
    auto ns = childScope->find(prefix);
    if (LocalOfName(name) == L"Signature" && ns != childScope->end() && ns->second == kDsigNamespace) {
      it = element.erase(it);
      continue;
    }
    used.insert(prefix);
    StripSignatures(it->second, *childScope, used);
    ++it;
  }
}

// Drops the blanks between child elements (the file's layout): the stored parts hold content only.
void DropLayoutBlanks(wptree& element) {
  bool children = false;
  for (auto& child : element) {
    if (child.first == kAttr) continue;
    children = true;
    DropLayoutBlanks(child.second);
  }
  std::wstring& text = element.data();
  if (children && !text.empty() && text.find_first_not_of(L" \t\r\n") == std::wstring::npos) text.clear();
}

// ---- the main schema's namespace declarations, per definition --------------------------------------
typedef std::vector<std::pair<std::wstring, std::wstring>> Declarations;

HRESULT MainSchemaDeclarations(const XmlDefSprawozdanie& def, const Declarations** out, std::string* errorText) {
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
  std::map<std::pair<int32_t, int32_t>, IXMLDOMSchemaCollection*> sets;
  ~SchemaSetCache() {
    for (auto& s : sets) s.second->Release();
  }
};

SchemaSetCache& SchemaSets() {
  static SchemaSetCache cache;
  return cache;
}

std::string ParseErrorText(IXMLDOMParseError* error, long* line, long* position) {
  BSTR reason = nullptr;
  error->get_reason(&reason);
  std::string text = Narrow(reason ? std::wstring(reason, SysStringLen(reason)) : std::wstring());
  SysFreeString(reason);
  if (line) error->get_line(line);
  if (position) error->get_linepos(position);
  return text;
}

HRESULT NewDocument(ComRef<IXMLDOMDocument2>& doc, bool validateOnParse) {
  HRESULT hr = CreateDOMDocument60(&doc);
  if (FAILED(hr)) return hr;
  doc->put_async(VARIANT_FALSE);
  doc->put_validateOnParse(validateOnParse ? VARIANT_TRUE : VARIANT_FALSE);
  doc->put_resolveExternals(VARIANT_FALSE);
  return S_OK;
}

// Loads text into doc; on failure the parser's reason (and where) in why.
bool LoadText(IXMLDOMDocument2* doc, const std::wstring& text, std::string& why, long* line = nullptr,
              long* position = nullptr) {
  Bstr b(text);
  VARIANT_BOOL ok = VARIANT_FALSE;
  HRESULT hr = doc->loadXML(b.b, &ok);
  if (SUCCEEDED(hr) && ok) return true;
  ComRef<IXMLDOMParseError> error;
  if (SUCCEEDED(doc->get_parseError(&error)) && error.p) why = ParseErrorText(error.p, line, position);
  if (why.empty()) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "błąd 0x%08X", unsigned(hr));
    why = buf;
  }
  return false;
}

// ---- reading the import file -------------------------------------------------------------------------
// Strict UTF-8: a malformed sequence is not silently replaced, so the stored parts hold exactly the file's
// characters or nothing.
bool DecodeUtf8(const unsigned char* p, size_t n, std::wstring& out, size_t* bad) {
  std::wstring text;
  text.reserve(n + 1);  // and the terminator of the in-place parse
  text.resize(n);
  wchar_t* w = text.data();
  size_t i = (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) ? 3 : 0;
  while (i < n) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      *w++ = b;
      ++i;
      continue;
    }
    const int extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 0;
    static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    uint32_t cp = extra == 1 ? (b & 0x1Fu) : extra == 2 ? (b & 0x0Fu) : (b & 0x07u);
    bool ok = extra > 0 && i + extra < n;
    for (int k = 1; ok && k <= extra; ++k) {
      ok = (p[i + k] & 0xC0) == 0x80;
      cp = (cp << 6) | (p[i + k] & 0x3Fu);
    }
    ok = ok && cp >= kMin[extra] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    if (!ok) {
      *bad = i;
      return false;
    }
    *w++ = static_cast<wchar_t>(cp);
    i += extra + 1;
  }
  text.resize(size_t(w - text.data()));
  out.swap(text);
  return true;
}

HRESULT ReadImportFile(const std::string& path, std::string& bytes, std::wstring& text, std::string* errorText) {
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
  if (uint64_t(st.st_size) > kMaxImportFileBytes) {
    return Fail(ESF_E_IMPORT_FILE,
                "Plik \"" + path + "\" jest za duży (" +
                    std::to_string((uint64_t(st.st_size) + 1024 * 1024 - 1) / (1024 * 1024)) +
                    " MB); największy plik e-sprawozdania, jaki można zaimportować, ma " +
                    std::to_string(kMaxImportFileBytes / (1024 * 1024)) + " MB.",
                errorText);
  }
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
  if (!DecodeUtf8(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), text, &bad)) {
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
  std::wstring name = Widen(path);
  const size_t slash = name.find_last_of(L"/\\");
  if (slash != std::wstring::npos) name.erase(0, slash + 1);
  const size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos) name.erase(dot);
  if (name.size() > kMaxNameLength) name.resize(kMaxNameLength);
  return name;
}

// A statement name made usable as a file name: characters that no file name may hold become '_'.
std::string CleanFileName(const std::wstring& name) {
  std::wstring out;
  for (wchar_t c : name) out += (c < 32 || std::wstring(L"\\/:*?\"<>|").find(c) != std::wstring::npos) ? L'_' : c;
  while (!out.empty() && (out.back() == L'.' || out.back() == L' ')) out.pop_back();
  return Narrow(out);
}

// One part found in an imported document.
struct ImportedPart {
  int32_t part;
  int32_t typeIndex;
  std::wstring xml;
};

}  // namespace

// ---- schema sets -------------------------------------------------------------------------------------
namespace {
// The set built from the resources loaded as documents: slower, but a resource that does not load is
// named with the parser's position.
HRESULT BuildSchemaSetFromDocuments(HMODULE module, const std::vector<int32_t>& resourceIds,
                                    IXMLDOMSchemaCollection** set, std::string* errorText) {
  ComRef<IXMLDOMSchemaCollection> cache;
  HRESULT hr = CreateXMLSchemaCache60(&cache);
  if (FAILED(hr)) return hr;
  hr = cache->put_locator(ModuleXsdLocator(module));
  if (FAILED(hr)) return hr;
  for (int32_t id : resourceIds) {
    ComRef<IXMLDOMDocument2> schema;
    hr = NewDocument(schema, false);
    if (FAILED(hr)) return hr;
    const unsigned char* data = nullptr;
    size_t size = 0;
    if (id < 0 || !FindModuleResource(module, L"XSD", unsigned(id), &data, &size)) size = 0;
    Var bytes;
    hr = MakeByteArrayVariant(size ? data : reinterpret_cast<const unsigned char*>(""), size, &bytes);
    if (FAILED(hr)) return hr;
    VARIANT_BOOL loaded = VARIANT_FALSE;
    schema->load(bytes, &loaded);
    if (!loaded) {
      long line = 0, position = 0;
      std::string reason;
      ComRef<IXMLDOMParseError> error;
      if (SUCCEEDED(schema->get_parseError(&error)) && error.p) reason = ParseErrorText(error.p, &line, &position);
      // The resource is named as the original resource table names it, whichever resource it was.
      return Fail(ESF_E_XML_INVALID,
                  "Błąd w strukturze zasobu XMLDEF_XSD:XSD_JEDNOSTKA_INNA_ZLOTE_V1_0 \n" + reason +
                      "Linia : " + std::to_string(line) + "; Pozycja : " + std::to_string(position) + "\n",
                  errorText);
    }
    ComRef<IXMLDOMNode> tns;
    Bstr query(L"//@targetNamespace");
    schema->selectSingleNode(query.b, &tns);
    if (!tns.p) continue;
    BSTR ns = nullptr;
    tns->get_text(&ns);
    const std::wstring uri = ns ? std::wstring(ns, SysStringLen(ns)) : std::wstring();
    SysFreeString(ns);
    if (uri.empty()) continue;
    Var doc;
    doc.vt = VT_DISPATCH;
    doc.pdispVal = schema.p;
    schema.p->AddRef();
    Bstr nsText(uri);
    hr = cache->add(nsText.b, doc);
    if (FAILED(hr))
      return Fail(ESF_E_XML_INVALID, "Schemat XSD " + std::to_string(id) + " nie daje się dodać.", errorText);
  }
  BSTR reason = nullptr;
  hr = cache->compile(&reason);
  const std::wstring why = reason ? std::wstring(reason, SysStringLen(reason)) : std::wstring();
  SysFreeString(reason);
  if (FAILED(hr)) return Fail(ESF_E_XML_INVALID, "Schematy XSD e-sprawozdania są niespójne: " + Narrow(why), errorText);
  *set = cache.p;
  cache.p = nullptr;
  return S_OK;
}
}  // namespace

// The set is compiled from the resource bytes as they are; a set that does not build so is built again
// from documents to say why.
HRESULT BuildSchemaSet(HMODULE module, const std::vector<int32_t>& resourceIds, IXMLDOMSchemaCollection** set,
                       std::string* errorText) {
  if (!set) return E_POINTER;
  *set = nullptr;
  ComRef<IXMLDOMSchemaCollection> cache;
  HRESULT hr = CreateXMLSchemaCache60(&cache);
  if (FAILED(hr)) return hr;
  hr = AddXsdResources(cache.p, module, resourceIds.data(), resourceIds.size(), nullptr);
  if (SUCCEEDED(hr)) hr = cache->compile(nullptr);
  if (FAILED(hr)) return hr == E_OUTOFMEMORY ? hr : BuildSchemaSetFromDocuments(module, resourceIds, set, errorText);
  *set = cache.p;
  cache.p = nullptr;
  return S_OK;
}

HRESULT GetSchemaSet(const XmlDefSprawozdanie& definition, IXMLDOMSchemaCollection** set, std::string* errorText) {
  if (!set) return E_POINTER;
  *set = nullptr;
  SchemaSetCache& cache = SchemaSets();
  std::lock_guard<std::mutex> guard(cache.lock);
  const auto key = std::make_pair(definition.m_nKind, definition.m_nVersion);
  auto it = cache.sets.find(key);
  if (it == cache.sets.end()) {
    IXMLDOMSchemaCollection* built = nullptr;
    HRESULT hr = BuildSchemaSet(ModuleHandleOf(&kModuleAnchor), definition.m_xsdResources, &built, errorText);
    if (FAILED(hr)) return hr;
    it = cache.sets.emplace(key, built).first;
  }
  *set = it->second;
  (*set)->AddRef();
  return S_OK;
}

// ---- validation ------------------------------------------------------------------------------------------
HRESULT ValidateXml(const XmlDefSprawozdanie& definition, const std::wstring& xml, std::string& errorText) {
  errorText.clear();
  ComRef<IXMLDOMSchemaCollection> set;
  HRESULT hr = GetSchemaSet(definition, &set, &errorText);
  if (FAILED(hr)) return hr;
  ComRef<IXMLDOMDocument2> doc;
  hr = NewDocument(doc, true);
  if (FAILED(hr)) return hr;
  Var schemas;
  schemas.vt = VT_DISPATCH;
  schemas.pdispVal = set.p;
  set.p->AddRef();
  hr = doc->putref_schemas(schemas);
  if (FAILED(hr)) return hr;
  std::string why;
  if (LoadText(doc.p, xml, why)) return S_OK;
  return Fail(ESF_E_XML_INVALID, why, &errorText);
}

HRESULT ValidateXml(_Recordset* header, const std::wstring& xml, std::string& errorText) {
  errorText.clear();
  long kind = 0, version = 0;
  HRESULT hr = GetLong(header, L"sfn_Typ", kind);
  if (SUCCEEDED(hr)) hr = GetLong(header, L"sfn_WersjaTechniczna", version);
  if (FAILED(hr)) return hr;
  const XmlDefSprawozdanie* def = FindDefinition(int32_t(kind), int32_t(version));
  if (!def) return ESF_E_XML_INVALID;
  return ValidateXml(*def, xml, errorText);
}

// ---- building ----------------------------------------------------------------------------------------------
HRESULT BuildXml(const DATE* approvalDate, _Recordset* header, _Recordset* elements, std::wstring& xml,
                 std::string* errorText) {
  if (!header || !elements) return E_POINTER;
  try {
    long kind = 0, version = 0;
    HRESULT hr = GetLong(header, L"sfn_Typ", kind);
    if (SUCCEEDED(hr)) hr = GetLong(header, L"sfn_WersjaTechniczna", version);
    if (FAILED(hr)) return hr;
    const XmlDefSprawozdanie* def = FindDefinition(int32_t(kind), int32_t(version));
    if (!def) {
      return Fail(E_FAIL,
                  "Brak definicji e-sprawozdania dla typu " + std::to_string(kind) + " i wersji " +
                      std::to_string(version) + ".",
                  errorText);
    }
    const XmlDefPrefiksy& namespaces = def->Prefiksy();

    // The document's prefixes follow the element row the set stands on: its root element's declarations.
    XmlPrefixMap prefixes;
    // The row's value is kept for when the row is also a chosen part: a stored part can be megabytes.
    Var currentValue, currentMark;
    {
      wptree rootTag;
      VARIANT_BOOL eof = VARIANT_TRUE, bof = VARIANT_TRUE;
      elements->get_EOF(&eof);
      elements->get_BOF(&bof);
      const BYTE* data = nullptr;
      size_t size = 0;
      if (!eof && !bof && SUCCEEDED(GetValue(elements, kStoredXmlColumn, &currentValue)) &&
          SUCCEEDED(ReadByteArrayVariant(&currentValue, &data, &size))) {
        elements->get_Bookmark(&currentMark);
        std::wstring head;
        std::string why;
        std::wstring tag;
        if (SUCCEEDED(DecodeStoredXmlHead(data, size, 16 * 1024, head))) tag = RootStartTag(head);
        if (tag.empty() && SUCCEEDED(DecodeStoredXml(data, size, head))) tag = RootStartTag(head);
        if (!tag.empty()) ParseXml(tag, rootTag, why);
      }
      BuildPrefixMap(namespaces, prefixes, rootTag);
    }

    const Declarations* declarations = nullptr;
    hr = MainSchemaDeclarations(*def, &declarations, errorText);
    if (FAILED(hr)) return hr;

    wptree out;
    wptree& root = AppendChild(out, ReplacePrefixes(prefixes, def->m_strRootElement));
    wptree& rootAttrs = AppendChild(root, kAttr);
    // Each namespace is declared once: the definition's under the document's prefixes (by namespace, not by
    // the schema's spelling), the schema's others and xsi under their own names unless already taken.
    std::vector<std::pair<std::wstring, std::wstring>> rootNamespaces;
    std::set<std::wstring> taken;
    for (const auto& p : prefixes) taken.insert(p.second);
    auto declare = [&](const std::wstring& ns, const std::wstring& prefix) {
      rootNamespaces.emplace_back(ns, prefix);
      AppendChild(rootAttrs, prefix.empty() ? std::wstring(L"xmlns") : L"xmlns:" + prefix, ns);
    };
    std::set<std::wstring> declaredDefinition;
    for (const auto& d : *declarations) {
      auto known = namespaces.find(d.second);
      if (known != namespaces.end()) {
        auto p = prefixes.find(known->second);
        if (p != prefixes.end() && declaredDefinition.insert(d.second).second) declare(d.second, p->second);
      } else {
        const std::wstring prefix = d.first == L"xmlns" ? std::wstring() : d.first.substr(6);
        if (taken.insert(prefix).second) declare(d.second, prefix);
      }
    }
    for (const auto& ns : namespaces) {
      auto p = prefixes.find(ns.second);
      if (p != prefixes.end() && declaredDefinition.insert(ns.first).second) declare(ns.first, p->second);
    }
    if (def->m_nKind >= TJ_INNA && def->m_nKind <= TJ_OP) {
      std::wstring xsi = L"xsi";
      for (unsigned n = 1; taken.count(xsi); ++n) xsi = L"xsi" + std::to_wstring(n);
      taken.insert(xsi);
      declare(kXsiNamespace, xsi);
      AppendChild(rootAttrs, xsi + L":schemaLocation", def->m_strSchemaLocation);
    }

    // Header.
    DATE approval = 0, from = 0, to = 0;
    bool isNull = false;
    if (approvalDate) {
      approval = *approvalDate;
    } else {
      hr = GetDate(header, L"sfn_DataZatwierdzenia", approval, isNull);
      if (FAILED(hr)) return hr;
      // Not approved yet: the document is prepared today.
      if (isNull) approval = EsfToday();
    }
    hr = GetDate(header, L"sfn_OkresOd", from, isNull);
    if (FAILED(hr)) return hr;
    if (isNull) return Fail(E_FAIL, "Nie podano początku okresu sprawozdawczego.", errorText);
    hr = GetDate(header, L"sfn_OkresDo", to, isNull);
    if (FAILED(hr)) return hr;
    if (isNull) return Fail(E_FAIL, "Nie podano końca okresu sprawozdawczego.", errorText);

    auto name = [&prefixes](const std::wstring& n) { return ReplacePrefixes(prefixes, n); };
    wptree& naglowek = AppendChild(root, name(L"tns:Naglowek"));
    AppendChild(naglowek, name(L"dtsf:OkresOd"), FormatDate(from));
    AppendChild(naglowek, name(L"dtsf:OkresDo"), FormatDate(to));
    AppendChild(naglowek, name(L"dtsf:DataSporzadzenia"), FormatDate(approval));
    wptree& kod = AppendChild(naglowek, name(def->m_strPrefix + L":KodSprawozdania"), def->m_strKodSprawozdania);
    wptree& kodAttrs = AppendChild(kod, kAttr);
    AppendChild(kodAttrs, L"kodSystemowy", def->KodSystemowyAttribute());
    AppendChild(kodAttrs, L"wersjaSchemy", def->m_strWersjaSchemy);
    AppendChild(naglowek, name(def->m_strPrefix + L":WariantSprawozdania"), std::to_wstring(def->m_nSystemCodeNumber));

    // Parts.
    size_t sizeHint = 0;
    long chosen = 0;
    hr = GetLong(header, L"sfn_WybraneRodzaje", chosen);
    if (FAILED(hr)) return hr;
    for (const XmlDefCzesc& part : def->m_parts) {
      if (part.m_nPart < 0 || part.m_nPart > 30 || !(chosen & (1L << part.m_nPart))) continue;
      hr = elements->raw_MoveFirst();
      if (FAILED(hr)) return hr;
      VARIANT_BOOL eof = VARIANT_TRUE;
      elements->get_EOF(&eof);
      if (eof) continue;
      Bstr criteria(L"sfe_Rodzaj = " + std::to_wstring(part.m_nPart));
      hr = elements->raw_Find(criteria.b, 0, adSearchForward, vtMissing);
      if (FAILED(hr)) return hr;
      elements->get_EOF(&eof);
      if (eof) continue;

      long typeIndex = -1;
      hr = GetLong(elements, L"sfe_IdWersja", typeIndex);
      if (FAILED(hr)) return hr;
      bool allowed = false;
      for (int32_t t : part.m_allowedTypes) allowed = allowed || t == typeIndex;
      if (!allowed || !GetElementType(int32_t(typeIndex))) continue;

      std::wstring stored;
      Var mark;
      const BYTE* data = nullptr;
      size_t size = 0;
      if (currentMark.vt == VT_R8 && SUCCEEDED(elements->get_Bookmark(&mark)) && mark.vt == VT_R8 &&
          mark.dblVal == currentMark.dblVal && SUCCEEDED(ReadByteArrayVariant(&currentValue, &data, &size)))
        hr = DecodeStoredXml(data, size, stored);
      else
        hr = ReadStoredXml(elements, kStoredXmlColumn, stored);
      const std::string partName = GetPartName(part.m_nPart);
      if (hr == ESF_E_STORED_XML_DAMAGED) {
        return Fail(ESF_E_XML_INVALID, "Zapisany XML elementu \"" + partName + "\" jest uszkodzony.", errorText);
      }
      if (FAILED(hr)) return hr;
      if (stored.empty()) continue;
      wptree partTree;
      std::string why;
      sizeHint += stored.size();
      if (!ParseXmlInPlace(stored, partTree, why)) {
        return Fail(ESF_E_XML_INVALID, "Zapisany XML elementu \"" + partName + "\" nie jest poprawny: " + why,
                    errorText);
      }
      if (partTree.empty()) continue;

      // A part written under other prefixes than the document's gets the document's; any other namespace
      // its content uses stays declared on it.
      std::wstring unbound;
      if (!UnifyNamespacePrefixes(partTree, rootNamespaces, namespaces, &unbound)) {
        return Fail(ESF_E_XML_INVALID,
                    "Zapisany XML elementu \"" + partName + "\" nie jest poprawny: prefiks \"" + Narrow(unbound) +
                        "\" nie jest zadeklarowany.",
                    errorText);
      }
      wptree& element = partTree.begin()->second;
      const std::wstring elementName = partTree.begin()->first;
      auto attrs = element.find(kAttr);
      if (attrs != element.not_found()) {
        wptree& list = attrs->second;
        for (auto a = list.begin(); a != list.end();) {
          auto same = rootAttrs.find(a->first);
          a = same != rootAttrs.not_found() && same->second.data() == a->second.data() ? list.erase(a) : std::next(a);
        }
        if (list.empty()) element.erase(kAttr);
      }
      auto existing = root.find(elementName);
      wptree& target = existing != root.not_found() ? existing->second : AppendChild(root, elementName);
      target.swap(element);
    }

    WriteXml(out, xml, sizeHint);
    return S_OK;
  } catch (const _com_error& e) {
    return e.Error();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::exception& e) {
    return Fail(E_FAIL, e.what(), errorText);
  }
}

// ---- files -------------------------------------------------------------------------------------------------
namespace {
HRESULT BuildDom(_Recordset* header, _Recordset* elements, ComRef<IXMLDOMDocument2>& doc, std::string* errorText) {
  std::wstring xml;
  HRESULT hr = BuildXml(nullptr, header, elements, xml, errorText);
  if (FAILED(hr)) return hr;
  hr = NewDocument(doc, false);
  if (FAILED(hr)) return hr;
  std::string why;
  if (!LoadText(doc.p, xml, why)) return Fail(ESF_E_XML_INVALID, why, errorText);
  return S_OK;
}

HRESULT SaveDom(IXMLDOMDocument2* doc, const std::wstring& path) {
  Var destination;
  destination.vt = VT_BSTR;
  destination.bstrVal = SysAllocStringLen(path.data(), UINT(path.size()));
  return doc->save(destination);
}
}  // namespace

HRESULT GenerujPlik(_Recordset* header, _Recordset* elements, const std::wstring& path, std::string* errorText) {
  ComRef<IXMLDOMDocument2> doc;
  HRESULT hr = BuildDom(header, elements, doc, errorText);
  if (FAILED(hr)) return hr;
  return SaveDom(doc.p, path);
}

HRESULT Eksportuj(_Recordset* header, _Recordset* elements, std::string* errorText) {
  ComRef<IXMLDOMDocument2> doc;
  HRESULT hr = BuildDom(header, elements, doc, errorText);
  if (FAILED(hr)) return hr;
  std::wstring name;
  hr = GetText(header, L"sfn_Nazwa", name);
  if (FAILED(hr)) return hr;
  const std::string fileName = CleanFileName(name);
  CFileDialog dialog(FALSE, "xml", fileName.c_str(), OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLESIZING,
                     kXmlFilter);
  if (dialog.DoModal() != IDOK) return S_FALSE;
  hr = SaveDom(doc.p, Widen(dialog.GetPathName().str()));
  if (FAILED(hr)) return hr;
  return PutBool(header, L"sfn_Wyeksportowany", true);
}

// ---- import ------------------------------------------------------------------------------------------------
HRESULT ImportujPlik(const std::string& path, _Recordset* header, _Recordset* elements, const ImportHooks& hooks,
                     std::string* errorText) {
  if (!header || !elements) return E_POINTER;
  try {
    // Everything is read and checked before the first field is written.
    std::string bytes;
    std::wstring text;
    HRESULT hr = ReadImportFile(path, bytes, text, errorText);
    if (FAILED(hr)) return hr;

    // Well-formed, no DTD, no entities: the XML layer refuses the rest before anything is looked at.
    // The file is read as UTF-8 whatever it declares; the bytes go to the parser as they are when the
    // declaration agrees, which spares converting the text back.
    ComRef<IXMLDOMDocument2> dom;
    hr = NewDocument(dom, false);
    if (FAILED(hr)) return hr;
    std::string why;
    long line = 0, position = 0;
    bool loaded = false;
    const std::string encoding = DeclaredEncoding(bytes);
    if (encoding.empty() || encoding == "utf-8" || encoding == "utf8") {
      Var source;
      hr = MakeByteArrayVariant(bytes.data(), bytes.size(), &source);
      if (FAILED(hr)) return hr;
      VARIANT_BOOL ok = VARIANT_FALSE;
      loaded = SUCCEEDED(dom->load(source, &ok)) && ok;
      ComRef<IXMLDOMParseError> error;
      if (!loaded && SUCCEEDED(dom->get_parseError(&error)) && error.p) why = ParseErrorText(error.p, &line, &position);
    } else {
      loaded = LoadText(dom.p, text, why, &line, &position);
    }
    std::string().swap(bytes);
    if (!loaded) {
      return Fail(ESF_E_IMPORT_FILE,
                  "Plik \"" + path + "\" nie jest poprawnym dokumentem XML: " + why + " (linia " +
                      std::to_string(line) + ", pozycja " + std::to_string(position) + ").",
                  errorText);
    }
    wptree doc;
    if (!ParseXmlInPlace(text, doc, why) || doc.empty()) {
      return Fail(ESF_E_IMPORT_FILE, "Plik \"" + path + "\" nie jest poprawnym dokumentem XML: " + why, errorText);
    }
    text.clear();
    text.shrink_to_fit();

    const XmlDefSprawozdanie* def = FindDefinitionOfDocument(doc);
    if (!def) {
      return Fail(ESF_E_IMPORT_FILE,
                  "Plik \"" + path +
                      "\" nie jest e-sprawozdaniem finansowym znanego rodzaju (nagłówek nie wskazuje znanego "
                      "kodu systemowego i wersji schematu).",
                  errorText);
    }
    const XmlDefPrefiksy& namespaces = def->Prefiksy();
    // Names are looked up by prefix from here on: each namespace gets one prefix, declared on the root, whatever
    // spelling the file used (aliases, the default namespace, declarations on inner elements).
    std::wstring unbound;
    if (!UnifyNamespacePrefixes(doc, {}, namespaces, &unbound)) {
      return Fail(ESF_E_IMPORT_FILE,
                  "Plik \"" + path + "\" nie jest poprawnym dokumentem XML: prefiks \"" + Narrow(unbound) +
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
      for (int32_t index : part.m_allowedTypes) {
        const XmlDefTypElementu* type = GetElementType(index);
        if (!type || !type->m_pRoot || type->Root().empty()) {
          // A kind whose part tables are not built yet, not a damaged definition.
          return Fail(ESF_E_IMPORT_DEFINITION,
                      "Rodzaj sprawozdania \"" + Narrow(def->m_strKodSprawozdania) + "\" (wersja schematu " +
                          Narrow(def->m_strWersjaSchemy) + ") nie jest obsługiwany w tej wersji programu: część \"" +
                          GetPartName(part.m_nPart) + "\" nie ma jeszcze definicji.",
                      errorText);
        }
        if (wptree* subtree = FindElementSubtree(doc, type, prefixes)) {
          found.push_back(Found{part.m_nPart, index, type, subtree});
          break;
        }
      }
    }

    // Header values.
    Var from, to, prepared;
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
      if (f.part != RE_WPROWADZENIE) continue;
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
    long mask = 0;
    XmlNamespaceScope rootScope;
    AddNamespaceScope(docRoot, rootScope);
    for (const Found& f : found) {
      wptree partDoc;
      wptree& element = AppendChild(partDoc, name(f.type->Root()[0].m_strElement));
      element.swap(*f.subtree);
      XmlNamespaceScope scope = rootScope;
      AddNamespaceScope(element, scope);
      std::set<std::wstring> used;
      used.insert(PrefixOfName(name(f.type->Root()[0].m_strElement)));
      StripSignatures(element, scope, used);
      DropLayoutBlanks(element);

      // Declarations the element already makes under a name about to be declared would be doubled.
      std::set<std::wstring> adding;
      for (const auto& ns : namespaces) {
        auto p = prefixes.find(ns.second);
        const std::wstring prefix = p == prefixes.end() ? ns.second : p->second;
        adding.insert(prefix.empty() ? std::wstring(L"xmlns") : L"xmlns:" + prefix);
      }
      auto attrs = element.find(kAttr);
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
      parts.push_back(ImportedPart{f.part, f.typeIndex, std::wstring()});
      WriteXml(partDoc, parts.back().xml, WrittenSize(partDoc));
      mask |= 1L << f.part;
    }

    // The schemas: an invalid file is imported only when the user says so.
    std::string validationError;
    {
      ComRef<IXMLDOMSchemaCollection> set;
      hr = GetSchemaSet(*def, &set, &validationError);
      if (SUCCEEDED(hr)) {
        Var schemas;
        schemas.vt = VT_DISPATCH;
        schemas.pdispVal = set.p;
        set.p->AddRef();
        hr = dom->putref_schemas(schemas);
        ComRef<IXMLDOMParseError> error;
        if (SUCCEEDED(hr)) hr = dom->validate(&error);
        if (hr == S_FALSE && error.p) validationError = ParseErrorText(error.p, nullptr, nullptr);
        if (hr != S_OK && validationError.empty()) validationError = "Nie można sprawdzić pliku ze schematem.";
      }
    }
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

    // Writing.
    hr = PutBool(header, L"sfn_Importowany", true);
    if (SUCCEEDED(hr)) hr = PutLong(header, L"sfn_Typ", def->m_nKind);
    if (SUCCEEDED(hr)) hr = PutLong(header, L"sfn_Wariant", def->m_nSystemCodeNumber);
    if (SUCCEEDED(hr)) hr = PutLong(header, L"sfn_WersjaTechniczna", def->m_nVersion);
    if (SUCCEEDED(hr)) hr = PutText(header, L"sfn_WersjaSchemy", def->m_strWersjaSchemy);
    if (SUCCEEDED(hr)) hr = PutText(header, L"sfn_Nazwa", StatementNameFromPath(path));
    if (SUCCEEDED(hr)) hr = PutValue(header, L"sfn_OkresOd", from);
    if (SUCCEEDED(hr)) hr = PutValue(header, L"sfn_OkresDo", to);
    if (SUCCEEDED(hr)) hr = PutValue(header, L"sfn_DataZatwierdzenia", prepared);
    if (SUCCEEDED(hr)) hr = PutLong(header, L"sfn_MiejsceSkladania", place);
    if (FAILED(hr)) return hr;
    for (const ImportedPart& part : parts) {
      hr = hooks.addElementRow ? hooks.addElementRow(elements) : elements->raw_AddNew(vtMissing, vtMissing);
      if (SUCCEEDED(hr)) hr = elements->raw_MoveLast();
      if (SUCCEEDED(hr)) hr = PutLong(elements, L"sfe_IdWersja", part.typeIndex);
      if (SUCCEEDED(hr)) hr = PutLong(elements, L"sfe_Rodzaj", part.part);
      if (SUCCEEDED(hr)) {
        Var null;
        null.vt = VT_NULL;
        hr = PutValue(elements, L"sfe_IdSprawozdania", null);
      }
      if (SUCCEEDED(hr)) hr = PutBool(elements, L"sfe_Zatwierdzony", false);
      if (SUCCEEDED(hr)) hr = WriteStoredXml(elements, kStoredXmlColumn, part.xml);
      if (FAILED(hr)) return hr;
    }
    return PutLong(header, L"sfn_WybraneRodzaje", mask);
  } catch (const _com_error& e) {
    return e.Error();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::exception& e) {
    return Fail(E_FAIL, e.what(), errorText);
  }
}

HRESULT Importuj(_Recordset* header, _Recordset* elements, const ImportHooks& hooks, std::string* errorText) {
  CFileDialog dialog(TRUE, "xml", nullptr, OFN_ENABLESIZING, kXmlFilter);
  if (dialog.DoModal() != IDOK) return S_FALSE;
  return ImportujPlik(dialog.GetPathName().str(), header, elements, hooks, errorText);
}

}  // namespace StatementXml
