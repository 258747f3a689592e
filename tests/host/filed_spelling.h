// What a filing spells, kept to the letter: the document read as lines to compare one with another, the
// dictionaries of an office that spell the filing's values otherwise, and the filing with its users' own
// positions and notes named with blanks around them, or with blanks alone.
#pragma once

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/esf_rows.h"

namespace filed {

inline const char kXsi[] = "http://www.w3.org/2001/XMLSchema-instance";

inline std::string Local(const xmlNode* e) { return reinterpret_cast<const char*>(e->name); }

// The text of an element without element children.
inline std::string TextOf(const xmlNode* e) {
  std::string own;
  for (const xmlNode* c = e->children; c; c = c->next)
    if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) own += reinterpret_cast<const char*>(c->content);
  return own;
}

template <typename Visit>
void EachElement(xmlNodePtr e, const Visit& visit) {
  for (; e; e = e->next) {
    if (e->type != XML_ELEMENT_NODE) continue;
    visit(e);
    EachElement(e->children, visit);
  }
}

// The document as lines: each element by its namespace and local name with its attributes, and the text of an
// element without element children as it is spelled (white space between elements left out); the schemas'
// location left out.
inline std::string Canonical(const std::string& text) {
  xmlDocPtr doc = xmlReadMemory(text.data(), int(text.size()), nullptr, nullptr, XML_PARSE_NONET);
  if (!doc) return "not XML";
  std::string out;
  const auto walk = [&](auto&& self, xmlNodePtr e, int depth) -> void {
    out += std::string(size_t(depth) * 2, ' ') + "{" + (e->ns ? reinterpret_cast<const char*>(e->ns->href) : "") + "}" +
           Local(e);
    std::map<std::string, std::string> attributes;
    for (xmlAttrPtr a = e->properties; a; a = a->next) {
      // Where the schemas lie is the export's to say.
      if (a->ns && xmlStrEqual(a->ns->href, reinterpret_cast<const xmlChar*>(kXsi))) continue;
      xmlChar* v = xmlNodeListGetString(doc, a->children, 1);
      attributes[std::string(a->ns ? reinterpret_cast<const char*>(a->ns->href) : "") + " " +
                 reinterpret_cast<const char*>(a->name)] = v ? reinterpret_cast<const char*>(v) : "";
      xmlFree(v);
    }
    for (const auto& [name, value] : attributes) out += " @" + name + "=\"" + value + "\"";
    bool elements = false;
    for (xmlNodePtr c = e->children; c; c = c->next) elements = elements || c->type == XML_ELEMENT_NODE;
    if (!elements) out += " = \"" + TextOf(e) + "\"";
    out += "\n";
    for (xmlNodePtr c = e->children; c; c = c->next)
      if (c->type == XML_ELEMENT_NODE) self(self, c, depth + 1);
  };
  walk(walk, xmlDocGetRootElement(doc), 0);
  xmlFreeDoc(doc);
  return out;
}

// The first line where the two part, with the lines around it.
inline std::string FirstDifference(const std::string& a, const std::string& b) {
  const auto lines = [](const std::string& t) {
    std::vector<std::string> out;
    std::istringstream in(t);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  };
  const auto x = lines(a), y = lines(b);
  size_t i = 0;
  while (i < x.size() && i < y.size() && x[i] == y[i]) ++i;
  const auto around = [i](const std::vector<std::string>& v) {
    std::string out;
    for (size_t j = i > 2 ? i - 2 : 0; j < std::min(v.size(), i + 3); ++j) out += v[j].substr(0, 200) + "\n";
    return out;
  };
  return "line " + std::to_string(i) + "\nfiled:\n" + around(x) + "exported:\n" + around(y);
}

// The text with every letter in the other case, Polish letters included ("Dolnośląskie": "dOLNOŚLĄSKIE").
inline std::string OtherCase(const std::string& text) {
  static const std::vector<std::pair<std::string, std::string>> kPolish = {
      {"ą", "Ą"}, {"ć", "Ć"}, {"ę", "Ę"}, {"ł", "Ł"}, {"ń", "Ń"}, {"ó", "Ó"}, {"ś", "Ś"}, {"ź", "Ź"}, {"ż", "Ż"}};
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c >= 'a' && c <= 'z') {
      out += char(c - 'a' + 'A');
      ++i;
      continue;
    }
    if (c >= 'A' && c <= 'Z') {
      out += char(c - 'A' + 'a');
      ++i;
      continue;
    }
    bool swapped = false;
    for (const auto& [lower, upper] : kPolish) {
      for (const auto& [from, to] : {std::pair{&lower, &upper}, std::pair{&upper, &lower}})
        if (!swapped && text.compare(i, from->size(), *from) == 0) {
          out += *to;
          i += from->size();
          swapped = true;
        }
    }
    if (!swapped) out += text[i++];
  }
  return out;
}

// Rows for the host's dictionaries that spell each value the filing gives a dictionary field (voivodeships,
// communes with their districts, countries, PKD codes) in the other case, so that none is spelled as filed.
// Rows already given (by an earlier call with the same set) are not given again.
inline void SpellOtherwise(const std::string& database, const std::string& filing, std::set<std::string>& given) {
  xmlDocPtr doc = xmlReadMemory(filing.data(), int(filing.size()), nullptr, nullptr, XML_PARSE_NONET);
  ASSERT_NE(doc, nullptr);
  std::set<std::string> rows;
  const auto quoted = [](const std::string& value) {
    std::string out = "'";
    for (char c : value) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
  };
  EachElement(xmlDocGetRootElement(doc), [&](xmlNodePtr e) {
    const std::string name = Local(e), value = TextOf(e);
    if (value.empty()) return;
    const std::string other = quoted(OtherCase(value));
    if (name == "Wojewodztwo") rows.insert("INSERT INTO sl_Wojewodztwo (woj_Nazwa) VALUES (" + other + ")");
    if (name == "KodKraju")
      rows.insert("INSERT INTO sl_KrajPochodzenia (krp_Kod, krp_Nazwa) VALUES (" + other + ", " + other + ")");
    if (name == "KodPKD")
      rows.insert("INSERT INTO sl_KodPKD (pkd_Kod, pkd_Opis) VALUES (" + other + ", " + other + ")");
    if (name == "Gmina") {
      std::string district;
      for (xmlNodePtr s = e->parent->children; s; s = s->next)
        if (s->type == XML_ELEMENT_NODE && Local(s) == "Powiat") district = TextOf(s);
      rows.insert("INSERT INTO sl_Gmina (gm_Nazwa, gm_Powiat) VALUES (" + other + ", " + quoted(OtherCase(district)) +
                  ")");
    }
  });
  xmlFreeDoc(doc);
  for (const std::string& row : rows)
    if (given.insert(row).second) ExecSql(database, row.c_str());
}

// The filing with the names of the users' own positions and the notes' descriptions (an element's only Opis)
// taken in turn from blanks around a text and blanks alone.
inline std::string WithBlanks(const std::string& filing) {
  static const char* const kNames[] = {"  Wartość z odstępami  ", "\t\t", " \t "};
  static const char* const kNotes[] = {" ", "\t", "  Opis z odstępami  "};
  xmlDocPtr doc = xmlReadMemory(filing.data(), int(filing.size()), nullptr, nullptr, XML_PARSE_NONET);
  if (!doc) return filing;
  size_t names = 0, notes = 0;
  EachElement(xmlDocGetRootElement(doc), [&](xmlNodePtr e) {
    const std::string name = Local(e);
    if (name == "NazwaPozycji") {
      xmlNodeSetContent(e, reinterpret_cast<const xmlChar*>(kNames[names++ % std::size(kNames)]));
    } else if (name == "Opis") {
      int siblings = 0;
      for (xmlNodePtr s = e->parent->children; s; s = s->next)
        if (s->type == XML_ELEMENT_NODE && Local(s) == "Opis") ++siblings;
      if (siblings == 1) xmlNodeSetContent(e, reinterpret_cast<const xmlChar*>(kNotes[notes++ % std::size(kNotes)]));
    }
  });
  xmlChar* bytes = nullptr;
  int size = 0;
  xmlDocDumpMemoryEnc(doc, &bytes, &size, "UTF-8");
  std::string out(reinterpret_cast<const char*>(bytes), size_t(size));
  xmlFree(bytes);
  xmlFreeDoc(doc);
  return out;
}

}  // namespace filed
