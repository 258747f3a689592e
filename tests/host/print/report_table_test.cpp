// A data source read for a printout: every row's texts in one string with each cell's end, read back by
// field name as they were added, a Null cell apart from an empty text, whatever the texts' lengths.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/print/report.h"

namespace {

using esf::host::print::ReportTable;
typedef std::vector<std::optional<std::string>> Cells;  // nullopt: Null

ReportTable Table(const std::vector<std::string>& fields, const std::vector<Cells>& rows) {
  ReportTable table(fields);
  for (const Cells& row : rows) {
    table.AddRow();
    for (const std::optional<std::string>& cell : row) EXPECT_TRUE(table.AddValue(cell ? &*cell : nullptr));
  }
  table.ShrinkToFit();
  return table;
}

// What a row gives for each field, and the fields that are not Null in order.
std::vector<std::string> Values(ReportTable::Row row, const std::vector<std::string>& fields) {
  std::vector<std::string> values;
  for (const std::string& field : fields) values.push_back(row.Value(field));
  return values;
}
std::vector<std::pair<std::string, std::string>> Present(ReportTable::Row row) {
  std::vector<std::pair<std::string, std::string>> present;
  row.ForEach([&](const std::string& field, std::string_view text) { present.emplace_back(field, text); });
  return present;
}

TEST(ReportTable, EachCellReadsBackAsAddedAndNullIsApartFromEmpty) {
  const std::vector<std::string> fields{"Nazwa", "KwotaA", "KwotaB", "Opis"};
  const std::string longText(70000, 'x');
  const std::vector<Cells> rows{
      {"Pozycja użytkownika", "123456.78", std::nullopt, ""},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"", "", "", ""},
      {longText, std::nullopt, "ąęł€😀", longText + "y"},
      {"a", "b", "c", "d"},
  };
  const ReportTable table = Table(fields, rows);
  ASSERT_EQ(rows.size(), table.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    std::vector<std::string> expected;
    std::vector<std::pair<std::string, std::string>> present;
    for (size_t f = 0; f < fields.size(); ++f) {
      expected.push_back(rows[r][f].value_or(""));
      if (rows[r][f]) present.emplace_back(fields[f], *rows[r][f]);
    }
    EXPECT_EQ(expected, Values(table[r], fields)) << r;
    EXPECT_EQ(present, Present(table[r])) << r;
    EXPECT_EQ("", table[r].Value("Brak")) << r;
  }
  EXPECT_EQ("Pozycja użytkownika", table.front().Value("Nazwa"));
}

TEST(ReportTable, OfTwoFieldsOfOneNameTheLastNotNullIsRead) {
  const ReportTable table = Table({"a", "b", "a"}, {{"pierwszy", "b", "drugi"}, {"pierwszy", "b", std::nullopt}});
  EXPECT_EQ("drugi", table[0].Value("a"));
  EXPECT_EQ("pierwszy", table[1].Value("a"));
}

TEST(ReportTable, EmptyTablesAndRowsOfNoFields) {
  const ReportTable none;
  EXPECT_TRUE(none.empty());
  EXPECT_EQ("", ReportTable::Row().Value("a"));
  EXPECT_TRUE(Present(ReportTable::Row()).empty());
  const ReportTable noFields = Table({}, {{}, {}});
  EXPECT_EQ(2u, noFields.size());
  EXPECT_EQ("", noFields[1].Value("a"));
  EXPECT_TRUE(Present(noFields[1]).empty());
}

}  // namespace
