// Walking a definition: finding fields, spreading a change, the grid key and the select SQL with its
// filter, and the literals a computed filter is made of.
#include <gtest/gtest.h>

#include "platform/base/clock.h"
#include "tests/framework/factory/fo_fixture.h"

namespace fo_test {
namespace {

class Helpers : public ::testing::Test {
 protected:
  Helpers() : page1(AddPage(def, L"Ogólne")), page2(AddPage(def, L"Inne")) {
    a = AddField(def, page1, &log, FO_TEXT, L"A", L"kol_a");
    b = AddField(def, page1, &log, FO_LABEL, L"B");
    c = AddField(def, page2, &log, FO_TEXT, L"A", L"kol_c");  // same name as the first
    g1 = AddField(def, page2, &log, FO_SUBTYPE_GRID, L"Grid1");
    g2 = AddField(def, page2, &log, FO_SUBTYPE_GRID, L"Grid2");
    def.SubtypeGridFields = {g1, g2};
  }
  Log log;
  CFactoryObjectDefinition def;
  CFactoryObjectTabPage& page1;
  CFactoryObjectTabPage& page2;
  std::shared_ptr<FakeField> a, b, c, g1, g2;
  FakeEvents data{&log};
};

TEST_F(Helpers, FieldsAreFoundInPageOrderByExactNameOrColumn) {
  EXPECT_EQ(FindFieldByName(&def, L"A").get(), a.get());
  EXPECT_EQ(FindFieldByName(&def, L"a"), nullptr);
  EXPECT_EQ(FindFieldByColumn(&def, L"kol_c").get(), c.get());
  // Only a field without a column could match the empty column name.
  EXPECT_EQ(FindFieldByColumn(&def, L""), nullptr);
  // A field in no tab page is not searched.
  auto loose = std::make_shared<FakeField>(&log, &def, FO_TEXT, L"Luzem", L"kol_l");
  def.AllFields.push_back(loose);
  EXPECT_EQ(FindFieldByName(&def, L"Luzem"), nullptr);
}

TEST_F(Helpers, AChangeReachesTheOtherFieldsTheObjectAndOnlyTheAffectedGrids) {
  data.affectedGrid = "Grid2";
  BroadcastFieldChange(&def, &data, L"A");
  EXPECT_EQ(log, (Log{"changed B <- A", "changed Grid1 <- A", "changed Grid2 <- A", "begin change", "object changed A",
                      "refresh Grid2", "requery Grid2", "refresh Grid2"}));
  log.clear();
  BroadcastFieldChange(&def, &data, L"xOBIEKT_GLOWNYy");
  EXPECT_EQ(log.size(), 5u);  // every field told, nothing more
  EXPECT_EQ(log.back(), "changed Grid2 <- xOBIEKT_GLOWNYy");
  // Without object data the object cannot be told.
  EXPECT_THROW(BroadcastFieldChange(&def, nullptr, L"A"), _com_error);
}

TEST_F(Helpers, StatesReachAllFieldsAndTheGridKeyJoinsCodeAndName) {
  NotifyObjectState(&def, &data, 64);
  EXPECT_EQ(log.front(), "state A 64");
  EXPECT_EQ(log.size(), 5u);
  EXPECT_EQ(FormatGridConfigKey("KH", "Pozycje"), "FO.Grid.KH.Pozycje");
  EXPECT_EQ(FormatGridConfigKey("", "Pozycje"), "FO.Grid..Pozycje");
}

TEST_F(Helpers, SelectSqlGetsItsFilterOrOneEqualsOne) {
  const struct {
    const char* name;
    LONG mode;
    bool withData;
    std::wstring sql, filter, computed, expected;
  } cases[] = {
      {"computed", 0, true, L"SELECT 1 WHERE {filtr} AND {filtr}", L"x", L"a = 1", L"SELECT 1 WHERE a = 1 AND a = 1"},
      {"computed empty", 0, true, L"SELECT 1 WHERE {filtr}", L"x", L"", L"SELECT 1 WHERE 1 = 1"},
      {"unbound", 1, true, L"SELECT 1 WHERE {filtr}", L"x", L"a = 1", L"SELECT 1 WHERE 1 = 1"},
      {"no data", 0, false, L"SELECT 1 WHERE {filtr}", L"x", L"a = 1", L"SELECT 1 WHERE 1 = 1"},
      {"no placeholder", 0, true, L"SELECT 1", L"x", L"a = 1", L"SELECT 1"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    def.Mode = t.mode;
    a->sql = t.sql;
    a->filter = t.filter;
    a->computedFilter = t.computed;
    EXPECT_EQ(BuildSelectSql(a.get(), t.withData ? &data : nullptr), t.expected);
  }
  // A filter to compute by a field that cannot: no SQL at all rather than the raw filter text.
  SelectOnlyField raw(&def, FO_SELECT, L"Surowy", L"kol");
  raw.sql = L"SELECT 1 WHERE {filtr}";
  def.Mode = FO_MODE_ORDINARY;
  EXPECT_THROW(BuildSelectSql(&raw, &data), _com_error);
  EXPECT_EQ(BuildSelectSql(&raw, nullptr), L"SELECT 1 WHERE 1 = 1");
}

TEST(FactoryLiterals, ValuesBecomeLiteralsTheCodeForms) {
  EXPECT_EQ(SqlLiteral(_variant_t(L"O'Brien")), L"'O''Brien'");
  EXPECT_EQ(SqlLiteral(_variant_t(L"'; DROP TABLE x; --")), L"'''; DROP TABLE x; --'");
  EXPECT_EQ(SqlLiteral(_variant_t(-12L)), L"-12");
  EXPECT_EQ(SqlLiteral(_variant_t(2.5)), L"2.5");
  _variant_t date;
  date.vt = VT_DATE;
  date.date = EsfDate(2024, 2, 29);
  EXPECT_EQ(SqlLiteral(date), L"'2024-02-29 00:00:00'");
  _variant_t null;
  null.vt = VT_NULL;
  EXPECT_EQ(SqlLiteral(null), L"NULL");
  _variant_t unknown;
  unknown.vt = VT_UNKNOWN;
  unknown.punkVal = nullptr;
  EXPECT_THROW(SqlLiteral(unknown), _com_error);
}

}  // namespace
}  // namespace fo_test
