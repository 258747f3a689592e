/*
 * Looks up what a definition's XSD schemas say of one element and tests typed text against it.
 * FindSchemaFacts parses a definition's schemas on its first request and keeps them, with the
 * outcome for each path asked, in static maps under one mutex; Read turns the path's prefixes into
 * namespaces and queries the parsed set. The checks work only on the facts they are given and
 * return the first problem found, or an empty string. CheckSchemaFacets does not call
 * CheckAsciiDigits, so a caller that wants both must call both.
 */
#include "statement/schema_facts.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/com/comdef.h"
#include "platform/msxml/xsd_facts.h"
#include "statement/xml_helpers.h"

namespace {

// The schemas of one definition, parsed once, with the facts read so far by path.
struct DefinitionSchemas {
  explicit DefinitionSchemas(const XmlDefSprawozdanie& def) : set(Texts(def)) {}
  static std::vector<std::string> Texts(const XmlDefSprawozdanie& def) {
    std::vector<std::string> texts;
    for (int32_t id : def.m_xsdResources) texts.push_back(_com_util::ToUtf8(LoadXsdResource(unsigned(id))));
    return texts;
  }
  esf_msxml::XsdSchemaSet set;
  std::map<std::wstring, std::unique_ptr<SchemaFacts>> facts;
};

// Turns the dotted path into namespace-qualified names and has the schema set walk them from the
// root element; null when the walk finds nothing.
std::unique_ptr<SchemaFacts> Read(const esf_msxml::XsdSchemaSet& s, const XmlDefSprawozdanie& def,
                                  const std::wstring& path) {
  std::map<std::wstring, std::wstring> uriOf;  // definition prefix -> namespace
  for (const auto& [uri, prefix] : def.Prefiksy()) uriOf[prefix] = uri;
  // A step whose prefix the definition does not list, or that has none while no empty prefix is
  // listed, gets an empty namespace.
  auto qname = [&](const std::wstring& step) {
    const size_t colon = step.find(L':');
    const std::wstring prefix = colon == std::wstring::npos ? std::wstring() : step.substr(0, colon);
    return esf_msxml::XsdName{uriOf.count(prefix) ? _com_util::ToUtf8(uriOf.at(prefix)) : std::string(),
                              _com_util::ToUtf8(colon == std::wstring::npos ? step : step.substr(colon + 1))};
  };
  std::vector<esf_msxml::XsdName> steps;
  size_t start = 0;
  // The bound is inclusive and the last step sets start past the end: "tns:A.tns:B" (11
  // characters) gives steps at 0 and 6, then start becomes 12 and the loop ends.
  while (start <= path.size()) {
    const size_t dot = path.find(L'.', start);
    steps.push_back(qname(path.substr(start, dot == std::wstring::npos ? std::wstring::npos : dot - start)));
    start = dot == std::wstring::npos ? path.size() + 1 : dot + 1;
  }
  auto facts = std::make_unique<SchemaFacts>();
  if (!s.FindElement(qname(def.m_strRootElement), steps, facts.get())) return nullptr;
  return facts;
}

std::wstring Collapsed(const std::wstring& text) {
  std::wstring out;
  bool blank = false;
  for (wchar_t c : text) {
    if (c == L' ' || c == L'\t' || c == L'\r' || c == L'\n') {
      // A run of blanks is only remembered here and written as one space before the next other
      // character, so leading and trailing blanks vanish: "  a \t b " becomes "a b".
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
  // The second half of a surrogate pair is not counted, so a character outside the basic plane
  // counts once, as the schema's length facets count it.
  for (wchar_t c : text) n += (c >= 0xDC00 && c <= 0xDFFF) ? 0 : 1;
  return n;
}

bool IsDecimalType(const std::string& builtin) {
  return builtin == "decimal" || builtin == "integer" || builtin == "int" || builtin == "long" ||
         builtin == "nonNegativeInteger" || builtin == "byte" || builtin == "short";
}

}  // namespace

const SchemaFacts* FindSchemaFacts(const XmlDefSprawozdanie& definition, const std::wstring& path) {
  static std::mutex lock;
  // Keyed by the definition's address, so a definition must stay in place, and its address must
  // not be reused for another, while the process runs.
  static std::map<const XmlDefSprawozdanie*, std::unique_ptr<DefinitionSchemas>> sets;
  std::lock_guard<std::mutex> hold(lock);
  std::unique_ptr<DefinitionSchemas>& schemas = sets[&definition];
  if (!schemas) schemas = std::make_unique<DefinitionSchemas>(definition);
  auto it = schemas->facts.find(path);
  // A null result is stored too, so an undeclared path is searched for once. Entries are never
  // erased and the facts sit behind unique_ptr, so the returned pointer stays valid after the lock
  // is released and as the maps grow.
  if (it == schemas->facts.end()) it = schemas->facts.emplace(path, Read(schemas->set, definition, path)).first;
  return it->second.get();
}

size_t SchemaMaxLength(const SchemaFacts* facts, size_t fallback) {
  if (!facts) return fallback;
  // An exact length is also the longest length, so it takes precedence over maxLength.
  if (facts->length > 0) return size_t(facts->length);
  return facts->maxLength > 0 ? size_t(facts->maxLength) : fallback;
}

std::string CheckAsciiDigits(const SchemaFacts& f, const std::wstring& text) {
  bool digits = false;
  for (const std::vector<std::string>& step : f.patterns)
    for (const std::string& p : step) digits = digits || p.find("\\d") != std::string::npos;
  // Types whose patterns never mention \d may hold any script's digits, so they are left alone.
  if (!digits) return std::string();
  for (wchar_t c : text) {
    if (static_cast<uint32_t>(c) < 0x80) continue;
    // A digit as the schemas' own patterns read one.
    const std::string one = _com_util::ToUtf8(std::wstring(1, c));
    if (esf_msxml::XsdPatternMatches("\\d", one))
      return "Wartość może zawierać tylko cyfry 0-9 (znak \"" + one + "\" jest cyfrą innego pisma).";
  }
  return std::string();
}

std::string CheckSchemaFacets(const SchemaFacts& f, const std::wstring& text) {
  if (!f.known) return std::string();
  // Every later test sees the collapsed value, so blanks around it neither count towards a length
  // nor break a pattern or a listed value.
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
    // For "-12.50" fraction is 2 and digits is 4: the sign and the point are not digits.
    const size_t fraction = dot == std::string::npos ? 0 : utf8.size() - dot - 1;
    size_t digits = 0;
    for (char c : utf8) digits += (c >= '0' && c <= '9') ? 1 : 0;
    // Zero is a real limit here, one that refuses "12.5"; a negative fractionDigits means no
    // limit.
    if (f.fractionDigits >= 0 && int(fraction) > f.fractionDigits)
      return "Kwota może mieć najwyżej " + std::to_string(f.fractionDigits) + " miejsca po przecinku.";
    if (f.totalDigits > 0 && int(digits) > f.totalDigits)
      return "Liczba może mieć najwyżej " + std::to_string(f.totalDigits) + " cyfr.";
    // Numbers cannot be compared as text the way dates are: "9" would sort after "10".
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
  // The value must match at least one pattern in every step: alternatives within a step are joined
  // by "or", the steps themselves by "and".
  for (const std::vector<std::string>& step : f.patterns) {
    bool any = false;
    for (const std::string& p : step) any = any || esf_msxml::XsdPatternMatches(p, utf8);
    if (!any) return "Wartość nie ma postaci wymaganej przez schemat.";
  }
  return std::string();
}
