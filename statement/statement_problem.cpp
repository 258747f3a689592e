/*
 * Turns a reported line and column into a message naming the part and element at fault.
 * ElementPathAt scans the raw text for tags with a stack of open elements, building no tree, so it
 * also works on text that does not parse; DescribeStatementProblem matches the path's second name
 * to a part of the definition and puts the place before the reason.
 */
#include "statement/statement_problem.h"

#include <vector>

#include "platform/com/comdef.h"
#include "platform/msxml/xml_reasons.h"

namespace {

std::string_view LocalName(std::string_view qualified) {
  const size_t colon = qualified.find(':');
  return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

}  // namespace

std::vector<std::string> ElementPathAt(std::string_view xml, long line, long column, std::string_view localName) {
  // The stretch of text to read: up to the place, or to the end of its line when the column is unknown.
  size_t end = 0;
  // Leaves end at the first byte of the line, or at the end of the text when it has fewer lines.
  for (long l = 1; l < line && end < xml.size(); ++l) {
    end = xml.find('\n', end);
    end = end == std::string_view::npos ? xml.size() : end + 1;
  }
  const size_t lineStart = end;
  if (column > 0) {
    // libxml2 counts the characters of the line from 1: the place is after column - 1 of them.
    for (long n = 1; n < column && end < xml.size() && xml[end] != '\n'; ++n) {
      // Steps over whole UTF-8 characters, since columns count characters and offsets count bytes:
      // for column 3 in "ąb<", end moves 3 bytes, to the "<".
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
      // Jumps to the comment's end so that tags written inside it are not taken for elements;
      // CDATA below is treated likewise.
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
      // A stray end tag in malformed text must not pop an empty stack.
      if (!open.empty()) open.pop_back();
      continue;
    }
    size_t nameEnd = at + 1;
    while (nameEnd < close && xml[nameEnd] != ' ' && xml[nameEnd] != '\t' && xml[nameEnd] != '\r' &&
           xml[nameEnd] != '\n' && xml[nameEnd] != '/' && xml[nameEnd] != '>')
      ++nameEnd;
    open.emplace_back(xml.substr(at + 1, nameEnd - at - 1));
    // Copies the whole stack, so a later match replaces an earlier one. Without a column, only
    // tags starting on the reported line count.
    if (isNamed(open.back()) && (column > 0 || at >= lineStart)) named = open;
    // Popped after the copy above, so an empty element can still be the one named.
    if (xml[close - 1] == '/') open.pop_back();
  }
  // With no match by name, the answer is the chain of elements still open at the place.
  return named.empty() ? open : named;
}

std::string DescribeStatementProblem(const XmlDefSprawozdanie& definition, std::string_view xml,
                                     const std::string& reported, long line, long column) {
  if (line <= 0) return reported;
  const std::vector<std::string> path = ElementPathAt(xml, line, column, esf_msxml::ReasonElement(reported));
  std::string where;
  if (path.size() >= 2) {
    // The part by its element, the child of the statement's root.
    for (const XmlDefCzesc& part : definition.m_parts) {
      for (int32_t index : part.m_allowedTypes) {
        const XmlDefTypElementu* type = GetElementType(index);
        if (!type || type->Root().empty()) continue;
        // Prefixes are ignored on both sides, as the document's may differ from the definition's.
        if (LocalName(_com_util::ToUtf8(type->Root().front().m_strElement)) != LocalName(path[1])) continue;
        where = "Część \"" + GetPartName(type->m_nPart) + "\"";
        break;
      }
      if (!where.empty()) break;
    }
    if (where.empty()) where = "Element " + std::string(LocalName(path[1]));
    std::string below;
    // The root and the part are left out: a path of r, tns:W, tns:P_1, tns:P_1E gives "P_1/P_1E".
    for (size_t i = 2; i < path.size(); ++i) below += (below.empty() ? "" : "/") + std::string(LocalName(path[i]));
    if (!below.empty()) where += ", element " + below;
  } else if (path.size() == 1) {
    where = "Dokument sprawozdania";
  }
  // No element was open at the place, so the line number is the only guide left.
  if (where.empty()) return reported + " (wiersz " + std::to_string(line) + ")";
  return where + ": " + esf_msxml::ReasonWithoutElement(reported) + ".";
}
