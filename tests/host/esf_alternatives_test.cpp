// Every alternative of every choice that a statement of each kind and version may hold (a part in another
// kind's layout, a variant of an account, the end of a limited duration as a date or a description, NIP or
// KRS, the micro account's net result F or G), each in the smallest filing the published schemas take, with
// the users' own positions the schemas give a place, named with blanks around them or blanks alone, and notes
// described so: imported with esf into a database whose dictionaries spell every value of the filing in the
// other case, every part's window opened with every page shown and OK'd unchanged, approved and exported. The
// export says what the filing said, element for element, each value spelled as filed.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "statement/registry.h"
#include "statement/statement_xml.h"
#include "tests/host/esf_command_fixture.h"
#include "tests/host/filed_spelling.h"
#include "tests/host/schema_alternatives.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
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
  generator.WithUserItems();
  std::vector<alternatives::Case> cases = generator.Cases(mainNs, root);
  ASSERT_GT(cases.size(), 1u);
  const std::string approved = std::to_string(d.year + 1) + "-03-31";
  std::set<std::string> spelled;
  int n = 0;
  for (alternatives::Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.text = filed::WithBlanks(c.text);
    ASSERT_NO_FATAL_FAILURE(filed::SpellOtherwise(db_, c.text, spelled));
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
      // Confirmed untouched, the window stores nothing new (nothing changed), or the same content written anew.
      const int status = Run({"edit-part", id, part, "--dialog", steps + "ok"});
      ASSERT_TRUE(status == 0 || err_.str().find("confirmed with every value as it was stored") != std::string::npos)
          << out_.str() << err_.str();
    }
    ASSERT_EQ(0, Run({"approve", id, "--date", approved, "--answer", "yes"})) << out_.str() << err_.str();
    const std::string exported = dir_ + "/eksport" + id + ".xml";
    ASSERT_EQ(0, Run({"export", id, exported})) << out_.str() << err_.str();
    const std::string filing = filed::Canonical(c.text), back = filed::Canonical(Slurp(exported));
    EXPECT_TRUE(filing == back) << filed::FirstDifference(filing, back);
  }
}

INSTANTIATE_TEST_SUITE_P(Definitions, EsfAlternativesTest, ::testing::ValuesIn(kDefinitions),
                         [](const ::testing::TestParamInfo<Definition>& p) { return std::string(p.param.name); });

}  // namespace
