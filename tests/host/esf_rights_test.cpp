// Every esf command that acts on statements runs the list's command and asks for its right: with that right
// alone refused, the command is refused with the host's words and writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/data/host_database.h"
#include "host/data/sql_util.h"
#include "tests/host/esf_command_fixture.h"
#include "tests/list_rights.h"

namespace {

// Runs each command that acts on statements with one right refused and compares the database
// before and after. The fixture rewrites the user's rights through its own connection and turns
// the statements' tables into one string, so a single comparison shows whether anything was
// stored. The test builds two statements, then for each case refuses the right, takes the
// snapshot, runs the command and checks exit code, message, tables and output file. A last pass
// with no right refused shows that the same kind of command then succeeds.
class EsfRightsTest : public EsfCommandTest {
 protected:
  void Sql(const std::wstring& sql) {
    std::unique_ptr<esf::host::HostDatabase> db;
    // A failed open leaves only this helper, since ASSERT returns from the function it stands in;
    // the calling test goes on with the failure recorded.
    ASSERT_EQ(S_OK, esf::host::HostDatabase::Open(_com_util::FromUtf8(db_), &db));
    esf::host::ExecuteSql(db->Plain(), sql);
  }
  // The logged-on user holds every right of the list but this one.
  void HoldAllBut(LONG refused) {
    for (const std::wstring& sql : HoldAllListRightsBut(refused)) Sql(sql);
  }
  // Every row of the statements' tables, as text.
  std::string Stored() {
    std::unique_ptr<esf::host::HostDatabase> db;
    EXPECT_EQ(S_OK, esf::host::HostDatabase::Open(_com_util::FromUtf8(db_), &db));
    std::string text;
    for (const wchar_t* table : {L"es_SprawozdanieFinNaglowek", L"es_SprawozdanieFinElement",
                                 L"es_SprawozdanieFinElementXml", L"es_WysylkaElektroniczna"}) {
      _RecordsetPtr rows = esf::host::QueryRecords(db->Plain(), std::wstring(L"SELECT * FROM ") + table);
      FieldsPtr fields = rows->GetFields();
      for (; !rows->GetadoEOF(); rows->MoveNext()) {
        // The LONG index picks a field by position, so the snapshot needs no column names.
        for (LONG i = 0; i < fields->GetCount(); ++i) {
          _variant_t value = fields->GetItem(_variant_t(i))->GetValue();
          // NULL adds no text but keeps its separator: the values 1, NULL, 5 read as 1, separator,
          // separator, 5, separator. NULL and an empty string therefore look alike here.
          if (value.vt != VT_NULL && SUCCEEDED(VariantChangeType(&value, &value, 0, VT_BSTR)))
            text += _com_util::ToUtf8(value.bstrVal);
          text += '\x1f';
        }
        text += '\n';
      }
    }
    return text;
  }
};

TEST_F(EsfRightsTest, EachRightRefusedAloneStopsItsCommandWithNothingWritten) {
  // Statement 1 approved and filed with the tax administration (signed for the send, the last case);
  // statement 2 neither.
  const std::string example = std::string(ESF_SOURCE_DIR) + "/examples/jednostka-inna-1-2.xml";
  const std::string second = dir_ + "/drugie.xml", signedFile = dir_ + "/podpisane.xml";
  std::filesystem::copy_file(example, second);
  std::ofstream(signedFile) << "<podpisany/>";
  ASSERT_EQ(0, Run({"import", example})) << out_.str() << err_.str();
  ASSERT_EQ(0, Run({"import", second})) << out_.str() << err_.str();
  ASSERT_EQ(0, Run({"approve", "1", "--date", "2021-03-01", "--answer", "yes"})) << out_.str() << err_.str();
  Sql(L"UPDATE es_SprawozdanieFinNaglowek SET sfn_MiejsceSkladania = 1 WHERE sfn_Id = 1");
  const std::string out = dir_ + "/wynik";
  // A right may guard several commands and a command may need several rights: print stands under
  // both 5300 and 5317.
  const struct {
    LONG right;
    std::vector<std::string> command;
  } cases[] = {
      {5300, {"list"}},
      {5300, {"print", "1", "--out", out}},
      {5301, {"define", "--dialog", "7000:ok"}},
      {5302, {"edit", "2", "--dialog", "7000:set=154=Inna nazwa,ok"}},
      {5303, {"delete", "2", "--answer", "yes", "--answer", "yes"}},
      {5305, {"approve", "2", "--date", "2021-03-01", "--answer", "yes"}},
      {5306, {"withdraw", "1"}},
      {5307, {"export", "1", out}},
      {5307, {"export-signed", "1", out}},
      {5308, {"compute", "2", "1"}},
      {5314, {"sign", "1"}},
      {5314, {"import-signed", "1", signedFile, "--dialog", "26259:ok", "--answer", "yes"}},
      {5316, {"import", example}},
      {5317, {"print", "1", "--out", out}},
      {5317, {"print", "1", "--part", "1", "--out", out}},
      {5315, {"send", "1", "--dialog", "26254:ok"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "right " << c.right << ": " << ::testing::PrintToString(c.command));
    HoldAllBut(c.right);
    // The row is added before the snapshot, so it doesn't count as a change, and it stays in the
    // table, which is why send comes last.
    if (c.command[0] == "send")
      Sql(L"INSERT INTO es_WysylkaElektroniczna (sfw_IdNaglowka, sfw_XMLPodpisany, sfw_Status) VALUES (1, "
          L"CAST('<podpisany/>' AS BLOB), 1)");
    const std::string before = Stored();
    EXPECT_EQ(1, Run(c.command));
    const std::string said = out_.str() + err_.str();
    // The space after the number keeps 5300 from matching a longer number that begins with it.
    EXPECT_NE(std::string::npos, said.find("Brak uprawnienia nr " + std::to_string(c.right) + " ")) << said;
    EXPECT_EQ(before, Stored());
    // The cases share this path, so a file left by one would fail the later ones too.
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  // Holding them all, the same commands are not refused for a right.
  HoldAllBut(0);
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"list"}, {"print", "1", "--part", "1", "--out", out}}) {
    EXPECT_EQ(0, Run(command)) << err_.str();
    EXPECT_EQ(std::string::npos, (out_.str() + err_.str()).find("Brak uprawnienia")) << err_.str();
  }
  // Print does create the file once allowed, which gives the absence checked above its meaning.
  EXPECT_TRUE(std::filesystem::exists(out));
}

}  // namespace
