// Every alternative of every choice that a statement of each kind and version may hold (a part in another
// kind's layout, a variant of an account, the end of a limited duration as a date or a description, NIP or
// KRS, the micro account's net result F or G), each in the smallest filing the published schemas take:
// imported with esf, every part's window opened with every page shown and OK'd unchanged, approved and
// exported. The export says what the filing said, element for element, each value spelled as filed.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sqlite3.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "statement/registry.h"
#include "statement/statement_xml.h"
#include "tests/host/esf_command_fixture.h"
#include "tests/host/schema_alternatives.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

const char kXsi[] = "http://www.w3.org/2001/XMLSchema-instance";

// The document as lines: each element by its namespace and local name with its attributes, and the text of an
// element without element children as it is spelled (white space between elements left out); the schemas'
// location left out.
std::string Canonical(const std::string& text) {
  xmlDocPtr doc = xmlReadMemory(text.data(), int(text.size()), nullptr, nullptr, XML_PARSE_NONET);
  if (!doc) return "not XML";
  std::string out;
  const auto walk = [&](auto&& self, xmlNodePtr e, int depth) -> void {
    out += std::string(size_t(depth) * 2, ' ') + "{" + (e->ns ? reinterpret_cast<const char*>(e->ns->href) : "") + "}" +
           reinterpret_cast<const char*>(e->name);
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
    std::string own;
    for (xmlNodePtr c = e->children; c; c = c->next) {
      if (c->type == XML_ELEMENT_NODE) elements = true;
      if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE)
        own += reinterpret_cast<const char*>(c->content);
    }
    if (!elements) out += " = \"" + own + "\"";
    out += "\n";
    for (xmlNodePtr c = e->children; c; c = c->next)
      if (c->type == XML_ELEMENT_NODE) self(self, c, depth + 1);
  };
  walk(walk, xmlDocGetRootElement(doc), 0);
  xmlFreeDoc(doc);
  return out;
}

// The first line where the two part, with the lines around it.
std::string FirstDifference(const std::string& a, const std::string& b) {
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

struct Definition {
  const char* name;
  int32_t kind;
  int32_t version;
  const char* schemas;  // the version in the schemas' file names
  int year;             // the year the statements cover
};

void PrintTo(const Definition& d, std::ostream* os) { *os << d.name; }

const Definition kDefinitions[] = {
    {"inna_10e", TJ_INNA, ESF_WERSJA_1_0E, "v1-0", 2018},   {"inna_12", TJ_INNA, ESF_WERSJA_1_2, "v1-2", 2024},
    {"mala_10e", TJ_MALA, ESF_WERSJA_1_0E, "v1-0", 2018},   {"mala_12", TJ_MALA, ESF_WERSJA_1_2, "v1-2", 2024},
    {"mikro_10e", TJ_MIKRO, ESF_WERSJA_1_0E, "v1-0", 2018}, {"mikro_12", TJ_MIKRO, ESF_WERSJA_1_2, "v1-2", 2024},
    {"op_10e", TJ_OP, ESF_WERSJA_1_0E, "v1-0", 2018},       {"op_12", TJ_OP, ESF_WERSJA_1_2, "v1-2", 2024},
};

class EsfAlternativesTest : public EsfCommandTest, public ::testing::WithParamInterface<Definition> {
 protected:
  DATE Today() const override { return EsfDate(2025, 6, 30); }

  // The parts statement id holds, as the list shows them.
  std::vector<std::string> PartsOf(const std::string& id) {
    EXPECT_EQ(0, Run({"list"})) << err_.str();
    std::istringstream in(out_.str());
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> columns;
      std::istringstream cells(line);
      for (std::string cell; std::getline(cells, cell, '\t');) columns.push_back(cell);
      if (columns.size() < 7 || columns[0] != id) continue;
      std::vector<std::string> parts;
      std::istringstream list(columns[6]);
      for (std::string part; std::getline(list, part, ',');) parts.push_back(part);
      return parts;
    }
    return {};
  }

  // The element type of the statement's part, as stored.
  int TypeOf(const std::string& id, const std::string& part) {
    sqlite3* db = nullptr;
    sqlite3_stmt* query = nullptr;
    int type = -1;
    if (sqlite3_open_v2(db_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db,
                           "SELECT sfe_IdWersja FROM es_SprawozdanieFinElement WHERE sfe_IdNaglowka = ?1 AND "
                           "sfe_Rodzaj = ?2",
                           -1, &query, nullptr) == SQLITE_OK) {
      sqlite3_bind_int(query, 1, std::stoi(id));
      sqlite3_bind_int(query, 2, std::stoi(part));
      if (sqlite3_step(query) == SQLITE_ROW) type = sqlite3_column_int(query, 0);
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    return type;
  }

  // The pages of the part's window: the items of its list 1000, as the window shows them on opening (the same
  // for every part of an element type).
  int PagesOf(const std::string& id, const std::string& part) {
    const int type = TypeOf(id, part);
    if (auto known = pages_.find(type); known != pages_.end()) return known->second;
    EXPECT_EQ(1, Run({"edit-part", id, part, "--dialog", "26246:cancel"})) << out_.str() << err_.str();
    static const std::regex item("^ +[*+]* ?[0-9]+: .*");
    std::istringstream in(out_.str());
    int pages = 0;
    bool inList = false;
    for (std::string line; std::getline(in, line);) {
      if (line.find("ListBox id=1000 ") != std::string::npos) {
        inList = true;
        continue;
      }
      if (!inList) continue;
      if (!std::regex_match(line, item)) break;
      ++pages;
    }
    return pages_[type] = pages;
  }

  std::map<int, int> pages_;
};

TEST_P(EsfAlternativesTest, EveryAlternativeComesBackAsFiledFromUntouchedWindows) {
  const Definition& d = GetParam();
  const XmlDefSprawozdanie* def = FindDefinition(d.kind, d.version);
  ASSERT_NE(def, nullptr);
  std::map<std::string, std::string> prefixes;
  std::string mainNs;
  for (const auto& [uri, prefix] : def->Prefiksy()) {
    prefixes[_com_util::ToUtf8(uri)] = _com_util::ToUtf8(prefix);
    if (prefix == L"tns") mainNs = _com_util::ToUtf8(uri);
  }
  const std::string root = _com_util::ToUtf8(def->m_strRootElement.substr(def->m_strRootElement.find(L':') + 1));
  alternatives::Generator generator(std::string(ESF_SOURCE_DIR) + "/resources/xsd", d.schemas, prefixes, d.year);
  const std::vector<alternatives::Case> cases = generator.Cases(mainNs, root);
  ASSERT_GT(cases.size(), 1u);
  const std::string approved = std::to_string(d.year + 1) + "-03-31";
  int n = 0;
  for (const alternatives::Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    ASSERT_EQ(S_OK, StatementXml::ValidateXml(*def, _com_util::FromUtf8(c.text), why)) << why << "\n" << c.text;
    const std::string id = std::to_string(++n);
    const std::string source = dir_ + "/alternatywa" + id + ".xml";
    std::ofstream(source, std::ios::binary) << c.text;
    std::vector<std::string> import = {"import", source};
    if (d.version == ESF_WERSJA_1_0E) import.insert(import.end(), {"--answer", "yes"});
    ASSERT_EQ(0, Run(import)) << out_.str() << err_.str();
    for (const std::string& part : PartsOf(id)) {
      SCOPED_TRACE("part " + part);
      std::string steps = "26246:";
      // A window of one page shows no list.
      const int pages = PagesOf(id, part);
      for (int page = pages > 1 ? pages - 1 : -1; page >= 0; --page)
        steps += "select=1000=" + std::to_string(page) + ",";
      ASSERT_EQ(0, Run({"edit-part", id, part, "--dialog", steps + "ok"})) << out_.str() << err_.str();
    }
    ASSERT_EQ(0, Run({"approve", id, "--date", approved, "--answer", "yes"})) << out_.str() << err_.str();
    const std::string exported = dir_ + "/eksport" + id + ".xml";
    ASSERT_EQ(0, Run({"export", id, exported})) << out_.str() << err_.str();
    const std::string filed = Canonical(c.text), back = Canonical(Slurp(exported));
    EXPECT_TRUE(filed == back) << FirstDifference(filed, back);
  }
}

INSTANTIATE_TEST_SUITE_P(Definitions, EsfAlternativesTest, ::testing::ValuesIn(kDefinitions),
                         [](const ::testing::TestParamInfo<Definition>& p) { return std::string(p.param.name); });

}  // namespace
