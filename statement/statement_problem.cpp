#include "statement/statement_problem.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/com/comdef.h"

namespace {

std::string_view LocalName(std::string_view qualified) {
  const size_t colon = qualified.find(':');
  return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

// The local name of the element a schema error names: "Element '{namespace}P_1E': ..." gives "P_1E".
std::string ReportedElement(const std::string& reported) {
  const size_t start = reported.find("Element '");
  if (start == std::string::npos) return std::string();
  const size_t end = reported.find('\'', start + 9);
  if (end == std::string::npos) return std::string();
  std::string name = reported.substr(start + 9, end - start - 9);
  if (const size_t brace = name.find('}'); brace != std::string::npos) name = name.substr(brace + 1);
  return std::string(LocalName(name));
}

std::string Between(const std::string& text, const std::string& from, const std::string& to) {
  const size_t start = text.find(from);
  if (start == std::string::npos) return std::string();
  const size_t end = text.find(to, start + from.size());
  return end == std::string::npos ? std::string() : text.substr(start + from.size(), end - start - from.size());
}

// The names libxml2 lists as expected, without their namespaces.
std::string ExpectedNames(const std::string& reported) {
  std::string list = Between(reported, "Expected is ( ", " )");
  if (list.empty()) list = Between(reported, "Expected is one of ( ", " )");
  std::string out;
  for (size_t at = 0; at < list.size();) {
    size_t comma = list.find(", ", at);
    if (comma == std::string::npos) comma = list.size();
    std::string name = list.substr(at, comma - at);
    if (const size_t brace = name.find('}'); brace != std::string::npos) name = name.substr(brace + 1);
    out += (out.empty() ? "" : ", ") + name;
    at = comma + 2;
  }
  return out;
}

std::string Reason(const std::string& reported) {
  if (const size_t at = reported.find("invalid Char value "); at != std::string::npos) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04lX", std::strtoul(reported.c_str() + at + 19, nullptr, 10));
    return std::string("tekst zawiera znak ") + code + ", którego nie można zapisać w pliku XML";
  }
  const struct {
    const char* facet;
    const char* reason;
  } facets[] = {
      {"[facet 'pattern']", "wartość nie ma postaci wymaganej przez schemat"},
      {"[facet 'minLength']", "tekst jest za krótki"},
      {"[facet 'maxLength']", "tekst jest za długi"},
      {"[facet 'length']", "wartość ma inną liczbę znaków, niż wymaga schemat"},
      {"[facet 'enumeration']", "wartość spoza listy wartości dozwolonych przez schemat"},
      {"[facet 'minInclusive']", "wartość jest mniejsza, niż dopuszcza schemat"},
      {"[facet 'maxInclusive']", "wartość jest większa, niż dopuszcza schemat"},
      {"[facet 'totalDigits']", "liczba ma za dużo cyfr"},
      {"[facet 'fractionDigits']", "liczba ma za dużo miejsc po przecinku"},
  };
  // A value outside a list is named: the list itself (the PKD codes: hundreds) tells the person nothing.
  if (reported.find("[facet 'enumeration']") != std::string::npos) {
    const std::string value = Between(reported, "The value '", "' is not");
    if (!value.empty()) return "wartość \"" + value + "\" spoza listy wartości dozwolonych przez schemat";
  }
  for (const auto& f : facets)
    if (reported.find(f.facet) != std::string::npos) return f.reason;
  if (reported.find("Missing child element") != std::string::npos)
    return "brakuje wymaganego elementu " + ExpectedNames(reported);
  if (reported.find("This element is not expected") != std::string::npos) {
    const std::string expected = ExpectedNames(reported);
    return expected.empty() ? "element nie jest dozwolony w tym miejscu"
                            : "element nie jest dozwolony w tym miejscu (oczekiwany: " + expected + ")";
  }
  if (reported.find("is not a valid value") != std::string::npos) return "niepoprawna wartość";
  return "dane niezgodne ze schematem";
}

}  // namespace

std::vector<std::string> ElementPathAt(std::string_view xml, long line, long column, std::string_view localName) {
  // The stretch of text to read: up to the place, or to the end of its line when the column is unknown.
  size_t end = 0;
  for (long l = 1; l < line && end < xml.size(); ++l) {
    end = xml.find('\n', end);
    end = end == std::string_view::npos ? xml.size() : end + 1;
  }
  const size_t lineStart = end;
  if (column > 0) {
    // libxml2 counts the characters of the line from 1: the place is after column - 1 of them.
    for (long n = 1; n < column && end < xml.size() && xml[end] != '\n'; ++n) {
      ++end;
      while (end < xml.size() && (static_cast<unsigned char>(xml[end]) & 0xC0) == 0x80) ++end;
    }
  } else {
    end = xml.find('\n', lineStart);
    if (end == std::string_view::npos) end = xml.size();
  }
  std::vector<std::string> open, named;
  const auto isNamed = [&](const std::string& name) { return !localName.empty() && LocalName(name) == localName; };
  for (size_t at = xml.find('<'); at != std::string_view::npos && at < end; at = xml.find('<', at + 1)) {
    const std::string_view rest = xml.substr(at);
    if (rest.rfind("<!--", 0) == 0) {
      at = xml.find("-->", at);
      if (at == std::string_view::npos) break;
      continue;
    }
    if (rest.rfind("<![CDATA[", 0) == 0) {
      at = xml.find("]]>", at);
      if (at == std::string_view::npos) break;
      continue;
    }
    if (rest.size() < 2 || rest[1] == '?' || rest[1] == '!') continue;
    const size_t close = xml.find('>', at);
    if (close == std::string_view::npos) break;
    if (rest[1] == '/') {
      // An element's value and content are checked at its end tag: the place just after it names it.
      if (!open.empty() && column > 0 && isNamed(open.back())) named = open;
      if (!open.empty()) open.pop_back();
      continue;
    }
    size_t nameEnd = at + 1;
    while (nameEnd < close && xml[nameEnd] != ' ' && xml[nameEnd] != '\t' && xml[nameEnd] != '\r' &&
           xml[nameEnd] != '\n' && xml[nameEnd] != '/' && xml[nameEnd] != '>')
      ++nameEnd;
    open.emplace_back(xml.substr(at + 1, nameEnd - at - 1));
    if (isNamed(open.back()) && (column > 0 || at >= lineStart)) named = open;
    if (xml[close - 1] == '/') open.pop_back();
  }
  return named.empty() ? open : named;
}

std::string DescribeStatementProblem(const XmlDefSprawozdanie& definition, std::string_view xml,
                                     const std::string& reported, long line, long column) {
  if (line <= 0) return reported;
  const std::vector<std::string> path = ElementPathAt(xml, line, column, ReportedElement(reported));
  std::string where;
  if (path.size() >= 2) {
    // The part by its element, the child of the statement's root.
    for (const XmlDefCzesc& part : definition.m_parts) {
      for (int32_t index : part.m_allowedTypes) {
        const XmlDefTypElementu* type = GetElementType(index);
        if (!type || type->Root().empty()) continue;
        if (LocalName(_com_util::ToUtf8(type->Root().front().m_strElement)) != LocalName(path[1])) continue;
        where = "Część \"" + GetPartName(type->m_nPart) + "\"";
        break;
      }
      if (!where.empty()) break;
    }
    if (where.empty()) where = "Element " + std::string(LocalName(path[1]));
    std::string below;
    for (size_t i = 2; i < path.size(); ++i) below += (below.empty() ? "" : "/") + std::string(LocalName(path[i]));
    if (!below.empty()) where += ", element " + below;
  } else if (path.size() == 1) {
    where = "Dokument sprawozdania";
  }
  if (where.empty()) return reported;
  std::string detail = reported;
  while (!detail.empty() && (detail.back() == '\n' || detail.back() == ' ')) detail.pop_back();
  // The validator's own words stay, but not the list it recites (the PKD codes fill pages).
  const std::string set = "is not an element of the set {";
  if (const size_t open = detail.find(set); open != std::string::npos)
    if (const size_t close = detail.find('}', open + set.size()); close != std::string::npos)
      detail.replace(open + set.size(), close - open - set.size(), "…");
  return where + ": " + Reason(reported) + ".\n(" + detail + ")";
}
