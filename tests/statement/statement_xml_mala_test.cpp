// Jednostka mała filings of both schema versions, in the kind's own format and with parts in the Jednostka
// inna format: import stores each part under its element type, and the statement built back from the
// stored parts is valid and holds the same content.
#include <gtest/gtest.h>

#include "tests/statement/statement_xml_fixture.h"

namespace {

using namespace esfxmltest;
using namespace StatementXml;

// The canonical text of each child of the document's root (header and parts), by namespace.
std::map<std::wstring, std::wstring> CanonicalParts(const std::wstring& xml) {
  const std::wstring all = CanonicalDocument(xml);
  std::map<std::wstring, std::wstring> parts;
  // Children of the root stand at depth 1: one blank of indentation, then the name.
  size_t start = std::wstring::npos;
  std::wstring name;
  size_t pos = 0;
  while (pos < all.size()) {
    const size_t end = all.find(L'\n', pos);
    const std::wstring line = all.substr(pos, end - pos);
    if (line.size() > 1 && line[0] == L' ' && line[1] != L' ' && line[1] != L'@' && line[1] != L'\'') {
      if (start != std::wstring::npos) parts[name] = all.substr(start, pos - start);
      start = pos;
      name = line;
    }
    pos = end == std::wstring::npos ? all.size() : end + 1;
  }
  if (start != std::wstring::npos) parts[name] = all.substr(start);
  return parts;
}

struct Filing {
  const char* file;
  long version;
  std::vector<std::pair<long, long>> rows;  // element type and part, in part order
  long chosen;
};

void PrintTo(const Filing& f, std::ostream* os) { *os << f.file; }

class MalaFiling : public ::testing::TestWithParam<Filing> {};

TEST_P(MalaFiling, ImportThenBuildKeepsTheContentAndIsValid) {
  const Filing& f = GetParam();
  const std::string original = ReadFile(DataPath(f.file));
  TempFile file(f.file, original);
  _RecordsetPtr header = NewHeader();
  _RecordsetPtr elements = NewElements();
  std::vector<std::string> asked;
  ImportHooks hooks;
  hooks.confirmInvalid = [&asked](const std::string& text) {
    asked.push_back(text);
    return false;
  };
  std::string error;
  // The filing itself is valid: nobody is asked.
  ASSERT_EQ(S_OK, ImportujPlik(file.path(), header, elements, hooks, &error))
      << error << (asked.empty() ? "" : asked[0]);

  EXPECT_EQ(Long(header, L"sfn_Typ"), TJ_MALA);
  EXPECT_EQ(Long(header, L"sfn_WersjaTechniczna"), f.version);
  EXPECT_EQ(Long(header, L"sfn_WybraneRodzaje"), f.chosen);
  ASSERT_EQ(elements->GetRecordCount(), long(f.rows.size()));
  elements->MoveFirst();
  for (const auto& [type, part] : f.rows) {
    EXPECT_EQ(Long(elements, L"sfe_IdWersja"), type);
    EXPECT_EQ(Long(elements, L"sfe_Rodzaj"), part);
    // The stored part is a document of its own that declares the kind's five namespaces.
    EXPECT_EQ(Parse(StoredText(elements)).begin()->second.get_child(L"<xmlattr>").size(), 5u);
    elements->MoveNext();
  }

  std::wstring built;
  ASSERT_EQ(S_OK, BuildXml(nullptr, header, elements, built, &error)) << error;
  EXPECT_EQ(S_OK, ValidateXml(header, built, error)) << error;
  const auto parts = CanonicalParts(W(original));
  EXPECT_EQ(parts.size(), f.rows.size() + 1);  // the header and every part
  EXPECT_EQ(CanonicalParts(built), parts);
}

INSTANTIATE_TEST_SUITE_P(
    All, MalaFiling,
    ::testing::Values(Filing{"mala_10e.xml", 1, {{8, 0}, {10, 1}, {13, 2}, {19, 5}}, 0x27},
                      Filing{"mala_12.xml", 2, {{39, 0}, {41, 1}, {43, 2}, {50, 5}}, 0x27},
                      Filing{"mala_10e_inna.xml", 1, {{9, 0}, {10, 1}, {14, 2}, {16, 3}, {18, 4}, {20, 5}}, 0x3F}),
    [](const auto& info) {
      std::string name = info.param.file;
      return name.substr(0, name.find('.'));
    });

}  // namespace
