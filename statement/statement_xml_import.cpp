// Reading an e-statement document file into a header row and new element rows.
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "framework/objects/error_info.h"
#include "platform/base/text_util.h"
#include "platform/mfc/app.h"
#include "platform/msxml/start_tags.h"
#include "statement/row_fields.h"
#include "statement/schema_facts.h"
#include "statement/statement_xml_import_internal.h"

namespace StatementXml {
namespace {

// Longest statement name the module writes (sfn_Nazwa).
constexpr size_t kMaxNameLength = 50;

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

// An invalid file is imported only when the user says so.
bool ConfirmInvalid(const std::string& validationError, const ImportHooks& hooks) {
  if (hooks.confirmInvalid) return hooks.confirmInvalid(validationError);
  const std::string question =
      "Błąd walidacji xml'a:\n" + validationError + "\n\nCzy mimo to chesz kontynuować import?";
  return AfxMessageBox(question.c_str(), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

// A file the schemas refuse is asked about before its whole is read into a tree, that tree being the most
// of an import's time and memory (and a hostile file's flood of elements all of it); a date of its header
// that the whole tree would refuse is refused first, as it always was.
[[nodiscard]] HRESULT AskBeforeTheTree(Import& in, const ImportHooks& hooks, bool& asked) {
  if (!in.scanned || in.validationError.empty()) return S_OK;
  HRESULT hr = UnifyPrefixes(in);
  // A date the head may not hold is left to the whole tree.
  if (SUCCEEDED(hr) && in.headTellsDates) hr = ReadHeaderValues(in);
  if (FAILED(hr)) return hr;
  asked = true;
  return ConfirmInvalid(in.validationError, hooks) ? S_OK : S_FALSE;
}

// The place of filing follows the introduction's identifier, found through its definition: in 1-0E the NIP
// is chosen instead of the KRS number, from 1-2 on the KRS number stands beside the NIP when the unit has one.
void FindPlaceOfFiling(Import& in) {
  const bool byNip = in.def->m_nVersion == ESF_WERSJA_1_0E;
  in.place = byNip ? 0 : 1;
  for (const Found& f : in.found) {
    if (f.part != RE_WPROWADZENIE || !f.subtree) continue;
    std::vector<std::wstring> names;  // the node's element and its ancestors', the part's element first
    for (const XmlDef& d : f.type->Root()) {
      names.resize(static_cast<size_t>(std::max(d.m_nLevel - 1, 0)));
      names.push_back(d.m_strElement);
      if (d.m_strHostField != (byNip ? L"adr_NIP" : L"Krs") || names.size() < 2) continue;
      std::wstring below;
      for (size_t i = 1; i < names.size(); ++i) below += (i > 1 ? L"." : L"") + names[i];
      auto id = f.subtree->get_optional<std::wstring>(wptree::path_type(in.Name(below), L'.'));
      if (id && !id->empty()) in.place = byNip ? 1 : 0;
    }
  }
}

// A part's document: the part's element, moved out of the document's tree, with the definition's namespaces
// declared on it.
void PartDocument(const Import& in, const Found& f, const XmlNamespaceScope& rootScope, wptree& partDoc) {
  const XmlDefPrefiksy& namespaces = in.def->Prefiksy();
  wptree& element = AppendChild(partDoc, in.Name(f.type->Root()[0].m_strElement));
  element.swap(*f.subtree);
  XmlNamespaceScope scope = rootScope;
  AddNamespaceScope(element, scope);
  std::set<std::wstring> used;
  used.insert(PrefixOfName(in.Name(f.type->Root()[0].m_strElement)));
  StripSignatures(element, scope, used);

  // Declarations the element already makes under a name about to be declared would be doubled.
  std::set<std::wstring> adding;
  for (const auto& ns : namespaces) {
    auto p = in.prefixes.find(ns.second);
    const std::wstring prefix = p == in.prefixes.end() ? ns.second : p->second;
    adding.insert(prefix.empty() ? std::wstring(L"xmlns") : L"xmlns:" + prefix);
  }
  auto attrs = element.find(kXmlAttributes);
  if (attrs != element.not_found()) {
    for (auto a = attrs->second.begin(); a != attrs->second.end();)
      a = adding.count(a->first) ? attrs->second.erase(a) : std::next(a);
  }
  AddNamespaceDeclarations(element, namespaces, in.prefixes);
  // Other prefixes bound on the document root (xsi, a second name of a namespace) that the part uses.
  wptree& partAttrs = Attributes(element);
  for (const auto& s : rootScope) {
    const std::wstring attr = s.first.empty() ? std::wstring(L"xmlns") : L"xmlns:" + s.first;
    if (!used.count(s.first) || adding.count(attr)) continue;
    if (partAttrs.find(attr) == partAttrs.not_found()) AppendChild(partAttrs, attr, s.second);
  }
}

// The parts to store, each under its type's element with the definition's namespaces declared, and the mask
// of the parts chosen.
void CollectParts(Import& in) {
  in.parts.reserve(in.found.size());  // a tree moved with the vector would be copied
  XmlNamespaceScope rootScope;
  AddNamespaceScope(in.doc.begin()->second, rootScope);
  for (const Found& f : in.found) {
    if (!f.subtree) {
      in.parts.push_back(ImportedPart{f.part, f.typeIndex, wptree(), in.asWritten[f.part].second, _variant_t()});
      in.mask |= 1L << f.part;
      continue;
    }
    wptree partDoc;
    PartDocument(in, f, rootScope, partDoc);
    in.parts.push_back(ImportedPart{f.part, f.typeIndex, wptree(), nullptr, _variant_t()});
    in.parts.back().tree.swap(partDoc);
    in.mask |= 1L << f.part;
  }
}

// Whether the text (its sign taken off) names a number in another spelling than digits with a full stop
// (1e20, 9.3E14, NaN, INF, 1e-5) that no currency value holds whole: such a number is past the range, or
// finer than its places, as its digits would be.
template <typename Ch>
bool PastCurrencyOtherwise(std::basic_string_view<Ch> text) {
  std::string ascii;
  for (Ch c : text) {
    if (c < Ch(0x21) || c > Ch(0x7E)) return false;
    ascii += char(c);
  }
  double value = 0;
  const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  if (end != ascii.data() + ascii.size() || ascii.empty()) return false;
  if (error == std::errc::result_out_of_range) return true;
  if (error != std::errc()) return false;
  if (!std::isfinite(value) || std::fabs(value) >= 922337203685477.5807) return true;
  // A fraction finer than four places (1e-5), as its digits would be.
  const double scaled = value * 10000;
  return std::fabs(scaled - std::round(scaled)) > 1e-9 * std::fmax(1.0, std::fabs(scaled));
}

// Whether the text is a number the currency value the amounts are kept in cannot hold whole: past
// ±922337203685477.5807, or with a fraction finer than four places. A text that is no number is not one.
template <typename Ch>
bool PastCurrency(std::basic_string_view<Ch> text) {
  const auto blank = [](Ch c) { return c == Ch(' ') || c == Ch('\t') || c == Ch('\r') || c == Ch('\n'); };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == Ch('-') || text.front() == Ch('+'))) {
    negative = text.front() == Ch('-');
    text.remove_prefix(1);
  }
  const size_t mark = text.find(Ch('.'));
  std::basic_string_view<Ch> whole = text.substr(0, mark), fraction;
  if (mark != std::basic_string_view<Ch>::npos) fraction = text.substr(mark + 1);
  if (whole.empty() && fraction.empty()) return false;
  for (std::basic_string_view<Ch> part : {whole, fraction})
    for (Ch c : part)
      if (c < Ch('0') || c > Ch('9')) return PastCurrencyOtherwise(text);
  while (!whole.empty() && whole.front() == Ch('0')) whole.remove_prefix(1);
  if (whole.size() > 15) return true;
  for (size_t i = 4; i < fraction.size(); ++i)
    if (fraction[i] != Ch('0')) return true;
  unsigned long long scaled = 0;  // at most 15 digits and 4 places: below 10^19, within 64 bits
  for (Ch c : whole) scaled = scaled * 10 + unsigned(c - Ch('0'));
  for (size_t i = 0; i < 4; ++i) scaled = scaled * 10 + (i < fraction.size() ? unsigned(fraction[i] - Ch('0')) : 0u);
  return scaled > (negative ? 9223372036854775808ull : 9223372036854775807ull);
}

// Whether the schemas give the element at path (steps below the statement's root, definition prefixes) a
// numeric type: a text of another type is no amount, whatever its digits.
bool IsNumberElement(const Import& in, const std::wstring& path) {
  const SchemaFacts* facts = FindSchemaFacts(*in.def, path);
  if (!facts) return false;
  const std::string& b = facts->builtin;
  return b == "decimal" || b == "integer" || b == "long" || b == "int" || b == "nonNegativeInteger";
}

[[nodiscard]] HRESULT RefuseAmount(const Import& in, const std::wstring& text, const std::wstring& path) {
  return Fail(ESF_E_IMPORT_FILE,
              "Plik \"" + in.path + "\" zawiera kwotę " + Trim(_com_util::ToUtf8(text)) + " (element " +
                  _com_util::ToUtf8(path) +
                  "), której program nie może przechować w całości: kwota może wynosić od -922337203685477.58 do "
                  "922337203685477.58 i mieć najwyżej 4 miejsca po przecinku. Plik nie został zaimportowany.",
              in.errorText);
}

// The first number of a part's tree past what an amount is kept in, by the element's path.
bool FindPastCurrency(const Import& in, const wptree& node, const std::wstring& path,
                      const std::map<std::wstring, std::wstring>& definitionPrefix, std::wstring& text,
                      std::wstring& where) {
  bool leaf = true;
  for (const auto& child : node) {
    if (IsAttributeNode(child.first)) continue;
    leaf = false;
    // A name without a prefix is in the default namespace, as the file may write the statement's own.
    std::wstring name = child.first;
    const size_t colon = name.find(L':');
    auto it = definitionPrefix.find(colon == std::wstring::npos ? std::wstring() : name.substr(0, colon));
    if (it != definitionPrefix.end())
      name = it->second + (colon == std::wstring::npos ? L":" + name : name.substr(colon));
    if (FindPastCurrency(in, child.second, path.empty() ? name : path + L"." + name, definitionPrefix, text, where))
      return true;
  }
  if (!leaf || !PastCurrency(std::wstring_view(node.data())) || !IsNumberElement(in, path)) return false;
  text = node.data();
  where = path;
  return true;
}

// The same in a part taken as it stands, read tag by tag from the file's text (a clean part: elements and
// their texts only); its names carry the definition's prefixes.
bool FindPastCurrency(const Import& in, const RawChild& child, std::wstring& text, std::wstring& where) {
  const std::string_view bytes(in.bytes);
  std::vector<std::string_view> open;
  size_t at = child.start;
  while (at < child.end) {
    const size_t lt = bytes.find('<', at);
    if (lt == std::string_view::npos || lt >= child.end) break;
    if (lt > at && !open.empty() && PastCurrency(bytes.substr(at, lt - at))) {
      std::wstring path;
      for (std::string_view name : open) path += (path.empty() ? L"" : L".") + _com_util::FromUtf8(std::string(name));
      if (IsNumberElement(in, path)) {
        text = _com_util::FromUtf8(std::string(bytes.substr(at, lt - at)));
        where = path;
        return true;
      }
    }
    size_t gt = lt + 1;
    for (char quote = 0; gt < child.end; ++gt) {
      const char c = bytes[gt];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        break;
      }
    }
    if (gt >= child.end) break;
    if (bytes[lt + 1] == '/') {
      if (!open.empty()) open.pop_back();
    } else if (bytes[lt + 1] != '?' && bytes[lt + 1] != '!' && bytes[gt - 1] != '/') {
      size_t end = lt + 1;
      while (end < gt && bytes[end] != '/' && !std::isspace(static_cast<unsigned char>(bytes[end]))) ++end;
      open.push_back(bytes.substr(lt + 1, end - lt - 1));
    }
    at = gt + 1;
  }
  return false;
}

// An amount is taken whole or not at all: a number of the file that the currency value cannot hold refuses
// the import, named, before anything is stored (the part's window would show it empty, and save it so).
[[nodiscard]] HRESULT CheckAmountsFit(const Import& in) {
  std::map<std::wstring, std::wstring> definitionPrefix;  // document prefix -> definition prefix
  for (const auto& [definition, document] : in.prefixes) definitionPrefix[document] = definition;
  std::wstring text, where;
  for (const ImportedPart& part : in.parts) {
    const bool past = part.raw ? FindPastCurrency(in, *part.raw, text, where)
                               : FindPastCurrency(in, part.tree, std::wstring(), definitionPrefix, text, where);
    if (past) return RefuseAmount(in, text, where);
  }
  return S_OK;
}

// The parts in their stored form; the file's text is let go after, an attachment being the most of it. The
// parts taken as they stand go first: a tree read from a copy of the rest no longer needs the file's text
// then, and a part of the tree whose text is megabytes (a name of them) is stored without it beside.
[[nodiscard]] HRESULT StoreParts(Import& in) {
  for (ImportedPart& part : in.parts) {
    const HRESULT hr =
        part.raw ? StoreAsWritten(in.bytes, *part.raw, in.def->Prefiksy(), in.bound, &part.stored) : S_OK;
    if (FAILED(hr)) return hr;
  }
  if (!in.restText.empty()) std::string().swap(in.bytes);
  for (ImportedPart& part : in.parts) {
    const HRESULT hr = part.raw ? S_OK : WriteXml(part.tree, in.large, &part.stored);
    if (FAILED(hr)) return hr;
    part.tree.clear();
  }
  in.large.clear();
  std::string().swap(in.restText);
  std::string().swap(in.bytes);
  return S_OK;
}

[[nodiscard]] HRESULT WriteHeader(const Import& in, _Recordset* header) {
  const XmlDefSprawozdanie& def = *in.def;
  HRESULT hr = RowFields::PutBool(header, L"sfn_Importowany", true);
  if (SUCCEEDED(hr)) hr = RowFields::PutLong(header, L"sfn_Typ", def.m_nKind);
  if (SUCCEEDED(hr)) hr = RowFields::PutLong(header, L"sfn_Wariant", def.m_nSystemCodeNumber);
  if (SUCCEEDED(hr)) hr = RowFields::PutLong(header, L"sfn_WersjaTechniczna", def.m_nVersion);
  if (SUCCEEDED(hr)) hr = RowFields::PutText(header, L"sfn_WersjaSchemy", def.m_strWersjaSchemy);
  if (SUCCEEDED(hr)) hr = RowFields::PutText(header, L"sfn_Nazwa", StatementNameFromPath(in.path));
  if (SUCCEEDED(hr)) hr = RowFields::Put(header, L"sfn_OkresOd", in.from);
  if (SUCCEEDED(hr)) hr = RowFields::Put(header, L"sfn_OkresDo", in.to);
  if (SUCCEEDED(hr)) hr = RowFields::Put(header, L"sfn_DataZatwierdzenia", in.prepared);
  if (SUCCEEDED(hr)) hr = RowFields::PutLong(header, L"sfn_MiejsceSkladania", in.place);
  return hr;
}

// One new element row per part; each stored value is let go once its row holds it.
[[nodiscard]] HRESULT WriteElements(Import& in, _Recordset* elements, const ImportHooks& hooks) {
  for (ImportedPart& part : in.parts) {
    HRESULT hr = hooks.addElementRow ? hooks.addElementRow(elements) : elements->raw_AddNew(vtMissing, vtMissing);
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
  return S_OK;
}

}  // namespace

[[nodiscard]] HRESULT ImportujPlik(const std::string& path, _Recordset* header, _Recordset* elements,
                                   const ImportHooks& hooks, std::string* errorText) {
  if (!header || !elements) return E_POINTER;
  return VktComCall([&]() -> HRESULT {
    Import in(path, errorText);
    HRESULT hr = ReadImportFile(path, in.bytes, errorText);
    // Before the scan, the parser or the schemas read a tag, each of which costs the square of its attributes.
    if (SUCCEEDED(hr) && esf_msxml::HasCrowdedStartTag(in.bytes))
      hr = Fail(ESF_E_IMPORT_FILE, esf_msxml::CrowdedStartTagError("Plik \"" + path + "\""), errorText);
    if (SUCCEEDED(hr)) hr = LoadDocument(in);
    if (SUCCEEDED(hr)) {
      hr = ReadDefinition(in);
      // A file that is no XML is answered so before its head is looked at, scanned or not.
      if (FAILED(hr) && in.scanned) {
        HRESULT validity = S_OK;
        std::string invalid;
        const HRESULT parsed = ParseStreamed(in, validity, invalid);
        if (FAILED(parsed)) hr = parsed;
      }
    }
    if (SUCCEEDED(hr)) hr = CheckAgainstSchemas(in);
    if (FAILED(hr)) return hr;
    hr = FindPartsAsWritten(in);
    // The tree's size is known before the question: a file too large for it is refused whatever the answer.
    if (SUCCEEDED(hr) && in.scanned) {
      CopyRest(in);
      hr = CheckTreeSize(in, in.restText.empty() ? in.bytes : in.restText);
    }
    bool asked = false;
    if (SUCCEEDED(hr)) hr = AskBeforeTheTree(in, hooks, asked);
    if (hr != S_OK) return hr;
    hr = ReadRest(in);
    if (SUCCEEDED(hr)) hr = UnifyPrefixes(in);
    if (SUCCEEDED(hr)) hr = FindParts(in);
    if (SUCCEEDED(hr)) hr = ReadHeaderValues(in);
    if (FAILED(hr)) return hr;
    FindPlaceOfFiling(in);
    CollectParts(in);
    hr = CheckAmountsFit(in);
    if (FAILED(hr)) return hr;
    if (!asked && !in.validationError.empty() && !ConfirmInvalid(in.validationError, hooks)) return S_FALSE;

    hr = StoreParts(in);
    // Everything is read and checked: the first field is written only now.
    if (SUCCEEDED(hr)) hr = WriteHeader(in, header);
    if (SUCCEEDED(hr)) hr = WriteElements(in, elements, hooks);
    if (FAILED(hr)) return hr;
    return RowFields::PutLong(header, L"sfn_WybraneRodzaje", in.mask);
  });
}

}  // namespace StatementXml
