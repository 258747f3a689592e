// The README's commands, run as a newcomer runs them: copied from the README as it stands, so that a
// command that no longer works there fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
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

// The lines of the first code block after `marker` in the README.
std::vector<std::string> BlockAfter(const std::string& readme, const std::string& marker) {
  std::vector<std::string> lines;
  const size_t at = readme.find(marker);
  if (at == std::string::npos) return lines;
  const size_t open = readme.find("```\n", at), close = readme.find("\n```", open + 4);
  if (open == std::string::npos || close == std::string::npos) return lines;
  const std::string block = readme.substr(open + 4, close - open - 4) + "\n";
  std::string line;
  for (size_t i = 0; i < block.size(); ++i) {
    // A backslash at the end of a line goes on with the next.
    if (block[i] == '\\' && i + 1 < block.size() && block[i + 1] == '\n') {
      line += "\\\n";
      ++i;
    } else if (block[i] == '\n') {
      if (!line.empty()) lines.push_back(line);
      line.clear();
    } else {
      line += block[i];
    }
  }
  return lines;
}

// Runs the README's esf lines from the repository's folder, as a newcomer types them: each must end well
// and say nothing on the error output.
class EsfReadmeBlocks : public EsfCommandTest {
 protected:
  void RunLines(const std::vector<std::string>& lines) {
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(ESF_SOURCE_DIR);
    for (const std::string& line : lines) {
      SCOPED_TRACE(line);
      std::vector<std::string> words = Words(line);
      ASSERT_FALSE(words.empty());
      ASSERT_EQ("esf", words[0]);
      words.erase(words.begin());
      EXPECT_EQ(0, Run(words)) << out_.str() << err_.str();
      EXPECT_EQ("", err_.str());
      EXPECT_EQ(std::string::npos, out_.str().find("cannot ")) << out_.str();
    }
    std::filesystem::current_path(cwd);
  }
};

// How a computed part is changed: its approval withdrawn, the part changed in its window, approved again.
TEST_F(EsfReadmeBlocks, AComputedPartIsChangedAsTheReadmeSays) {
  const std::vector<std::string> lines = BlockAfter(Readme(), "its balance sheet's total assets changed");
  ASSERT_EQ(6u, lines.size());
  RunLines(lines);
  ASSERT_EQ(0, Run({"export", "1", dir_ + "/po-zmianie.xml"})) << err_.str();
  std::ifstream in(dir_ + "/po-zmianie.xml");
  const std::string text(std::istreambuf_iterator<char>(in), {});
  EXPECT_NE(std::string::npos, text.find(">2500.75<")) << text.substr(0, 2000);
}

// The README's road from the books, a newcomer's first statement: each line runs clean as written, and the
// statement ends approved with the parts the lines chose and computed.
TEST_F(EsfReadmeBlocks, AStatementFromTheBooksRunsAsWritten) {
  const std::vector<std::string> lines = BlockAfter(Readme(), "its parts computed and the statement approved:");
  ASSERT_EQ(9u, lines.size());
  RunLines(lines);
  ASSERT_EQ(0, Run({"list"})) << err_.str();
  EXPECT_TRUE(
      Said("\tSprawozdanie 2025\tJednostka inna\t1-2\t2025-01-01..2025-12-31\tyes 2026-03-20\t0,1,2,4,5\t"
           "0,1,2,4,5\tKAS\t-\n"))
      << out_.str();
  // The windows the lines name are the ones `esf help` lists, with the steps the lines take.
  ASSERT_EQ(0, Run({"help", "26244"})) << err_.str();
  EXPECT_TRUE(Said("  146\ttext \"&Opis:\": set=146=TEXT\n")) << out_.str();
}

// The service's actions as the README shows them, on a new database, the README's own lines loading the
// example statement and its year.
TEST_F(EsfReadmeBlocks, TheServiceExamplesRunClean) {
  std::vector<std::string> lines = BlockAfter(Readme(), "with its second page, the PKD codes:");
  ASSERT_EQ(8u, lines.size());
  // `edit` shows the window and cancels it: nothing changes, exit 1.
  const auto edit = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l == "esf edit 1"; });
  ASSERT_NE(lines.end(), edit);
  const std::vector<std::string> first(lines.begin(), edit);
  RunLines(first);
  ASSERT_EQ(1, Run({"edit", "1"}));
  EXPECT_TRUE(Said("Button id=7045 \"&KRS - Krajowy Rejestr Sądowy\" disabled checked")) << out_.str();
  RunLines(std::vector<std::string>(edit + 1, lines.end()));
  EXPECT_TRUE(Said("dialog 26246 \"Element e-Sprawozdania\" after the steps")) << out_.str();
}

}  // namespace
