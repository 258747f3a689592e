// The README's commands, run as a newcomer runs them: copied from the README as it stands, so that a
// command that no longer works there fails here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/host/esf_command_fixture.h"

namespace {

std::string Readme() {
  std::ifstream in(std::string(ESF_SOURCE_DIR) + "/README.md");
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The schema check of an export, for every kind and version of the README's table, on public filings of
// that kind and version, run from the repository's folder as the README says.
TEST(EsfReadme, TheSchemaCheckOfAnExportRunsAsWritten) {
  const std::string readme = Readme();
  std::smatch command;
  ASSERT_TRUE(std::regex_search(readme, command, std::regex("\n(XML_CATALOG_FILES=[^\n]*)\\\\\n *([^\n]*)\n")));
  const std::string line = command[1].str() + command[2].str();
  const std::string example = "JednostkaInnaWZlotych(1)_v1-2.xsd", file = "sprawozdanie.xml";
  ASSERT_NE(std::string::npos, line.find(example)) << line;
  ASSERT_NE(std::string::npos, line.find(file)) << line;

  const std::regex row(
      "\\| Jednostka ([^|]*) \\| `(Jednostka(\\w+)WZlotych\\(1\\)_v1-0\\.xsd)` \\| "
      "`(Jednostka\\w+WZlotych\\(1\\)_v1-2\\.xsd)` \\|");
  int rows = 0;
  for (auto it = std::sregex_iterator(readme.begin(), readme.end(), row); it != std::sregex_iterator(); ++it) {
    ++rows;
    std::string kind = (*it)[3].str();
    for (char& c : kind) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& [schema, version] : {std::pair((*it)[2].str(), "10e"), std::pair((*it)[4].str(), "12")}) {
      std::string run = line;
      run.replace(run.find(example), example.size(), schema);
      run.replace(run.find(file), file.size(),
                  std::string(ESF_SOURCE_DIR) + "/tests/statement/statement_xml_data/" + kind + "_" + version + ".xml");
      SCOPED_TRACE(run);
      EXPECT_EQ(0, std::system(("cd '" + std::string(ESF_SOURCE_DIR) + "' && " + run + " 2>/dev/null").c_str()));
    }
  }
  EXPECT_EQ(4, rows);
}

// The words of a command line as a shell splits them: spaces between words, double quotes around a word
// that holds spaces, a backslash at the end of a line going on with the next, # starting a comment.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, any = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (!quoted && c == '\\' && i + 1 < line.size() && line[i + 1] == '\n') {
      ++i;
    } else if (!quoted && (c == ' ' || c == '\n')) {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else if (!quoted && c == '#') {
      break;
    } else {
      word += c;
      any = true;
    }
  }
  if (any) words.push_back(word);
  return words;
}

class EsfReadmeCommands : public EsfCommandTest {};

// The README's way to see a part without a printout or an export: the part's window, written out with its
// fields, over a list that shows the statement.
TEST_F(EsfReadmeCommands, APartIsSeenInItsWindowAsTheReadmeSays) {
  const std::string file = dir_ + "/rok.csv";
  std::ofstream(file) << "year;2020;2020-01-01;2020-12-31;current\n";
  ASSERT_EQ(0, Run({"ledger", file})) << err_.str();
  ASSERT_EQ(0, Run({"import", std::string(ESF_SOURCE_DIR) + "/examples/jednostka-inna-1-2.xml"})) << err_.str();

  const std::string readme = Readme();
  std::smatch block;
  ASSERT_TRUE(std::regex_search(readme, block, std::regex("\nesf (service [^\n]*command=16577 \\\\\n[^\n]*)\n")));
  std::vector<std::string> words = Words(block[1].str());
  ASSERT_EQ(0, Run(words)) << err_.str();
  EXPECT_TRUE(Said("dialog 26246 \"Element e-Sprawozdania\" after the steps")) << out_.str();
  EXPECT_TRUE(Said("  #32770 id=26245 \"Kody PKD\"\n")) << out_.str();
  EXPECT_TRUE(Said(" 1: 4690Z | ")) << out_.str();
  EXPECT_EQ(std::string::npos, out_.str().find("cannot ")) << out_.str();
  EXPECT_EQ("", err_.str());

  ASSERT_EQ(1, Run({"edit", "1"}));
  EXPECT_TRUE(Said("Edit id=154 \"jednostka-inna-1-2\"")) << out_.str();
}

}  // namespace
