// The README's commands, run as a newcomer runs them: copied from the README as it stands, so that a
// command that no longer works there fails here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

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

}  // namespace
