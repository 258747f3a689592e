// A statement file or a stored part the parser or the schemas refuse is refused in Polish on every road that
// reads it (import, approve, export), naming what is wrong and where, with no word of the XML library's.
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/host/esf_command_fixture.h"
#include "tests/host/esf_rows.h"
#include "tests/library_words.h"

namespace {

const std::string kExample = std::string(ESF_SOURCE_DIR) + "/examples/jednostka-inna-1-2.xml";

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

class EsfXmlReasonsTest : public EsfBooksFixture {
 protected:
  std::string FirstLine() const {
    const std::string said = err_.str();
    return said.substr(0, said.find('\n'));
  }
  // The module's reason on the first line: what follows esf's own "esf: COMMAND: ".
  void ExpectPolishReason(const std::string& command, const std::string& part) {
    const std::string first = FirstLine();
    const std::string lead = "esf: " + command + ": ";
    ASSERT_EQ(0u, first.rfind(lead, 0)) << err_.str();
    std::string reason = first.substr(lead.size());
    // A question esf answered for the person is quoted, esf's own words after it.
    if (reason.rfind('"', 0) == 0) reason = reason.substr(1, reason.rfind('"') - 1);
    EXPECT_NE(std::string::npos, reason.find(part)) << reason;
    EXPECT_EQ("", esf_test::LibraryEnglish(reason)) << reason;
  }
  // A part's stored XML (UTF-16 pieces) with one text put for another.
  void ReplaceInStoredParts(const std::string& from, const std::string& to) {
    const auto utf16 = [](const std::string& text) {
      std::string out;
      for (char c : text) out += std::string{c, '\0'};
      return out;
    };
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(db_.c_str(), &db));
    sqlite3_stmt* read = nullptr;
    ASSERT_EQ(SQLITE_OK,
              sqlite3_prepare_v2(db, "SELECT rowid, sfex_Dane FROM es_SprawozdanieFinElementXml", -1, &read, nullptr));
    std::vector<std::pair<sqlite3_int64, std::string>> changed;
    while (sqlite3_step(read) == SQLITE_ROW) {
      std::string bytes(static_cast<const char*>(sqlite3_column_blob(read, 1)), size_t(sqlite3_column_bytes(read, 1)));
      if (const size_t at = bytes.find(utf16(from)); at != std::string::npos) {
        bytes.replace(at, from.size() * 2, utf16(to));
        changed.emplace_back(sqlite3_column_int64(read, 0), bytes);
      }
    }
    sqlite3_finalize(read);
    ASSERT_EQ(1u, changed.size()) << from;
    sqlite3_stmt* write = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, "UPDATE es_SprawozdanieFinElementXml SET sfex_Dane = ? WHERE rowid = ?",
                                            -1, &write, nullptr));
    sqlite3_bind_blob(write, 1, changed[0].second.data(), int(changed[0].second.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(write, 2, changed[0].first);
    EXPECT_EQ(SQLITE_DONE, sqlite3_step(write));
    sqlite3_finalize(write);
    sqlite3_close(db);
  }
};

// Each class of file the parser or the schemas refuse, on the import: its Polish reason with the line, nothing
// stored.
TEST_F(EsfXmlReasonsTest, AnImportedFileIsRefusedInPolish) {
  const std::string example = Slurp(kExample);
  const std::string kOpis = "<dtsf:Opis>Informacja dodatkowa do sprawozdania za 2020 rok</dtsf:Opis>";
  const struct {
    const char* what;
    std::string text;
    std::string part;
    std::vector<std::string> answers = {};
  } cases[] = {
      {"an undeclared prefix", Replaced(example, kOpis, "<ds:Sig/>"),
       "nie jest poprawnym dokumentem XML: prefiks przestrzeni nazw ds elementu Sig nie jest zadeklarowany (linia"},
      {"an unknown entity", Replaced(example, kOpis, "<dtsf:Opis>&bogus;</dtsf:Opis>"),
       "nie jest poprawnym dokumentem XML: nieznana encja &bogus; w elemencie Opis (linia"},
      {"a file cut short", example.substr(0, example.size() / 2), "nie jest poprawnym dokumentem XML: plik urywa się"},
      {"bytes that are no UTF-8", Replaced(example, kOpis, "<dtsf:Opis>\xB3\xF3</dtsf:Opis>"),
       "nie jest tekstem w kodowaniu UTF-8 (bajt "},
      {"an element out of place", Replaced(example, "<tns:Bilans>", "<tns:Bilans><tns:Nieznany>1</tns:Nieznany>"),
       "Błąd walidacji xml'a: element Nieznany: element nie jest dozwolony w tym miejscu (oczekiwany: "},
  };
  // The list's first showing stores its layout.
  ASSERT_EQ(0, Run({"list"})) << err_.str();
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir_ + "/plik" + std::to_string(++n) + ".xml";
    std::ofstream(file, std::ios::binary) << c.text;
    const Rows before = ReadRows(db_, kLayout);
    std::vector<std::string> command = {"import", file};
    command.insert(command.end(), c.answers.begin(), c.answers.end());
    EXPECT_EQ(1, Run(command)) << out_.str() << err_.str();
    ExpectPolishReason("import", c.part);
    EXPECT_EQ("", Difference(before, ReadRows(db_, kLayout)));
  }
}

// The approval of a statement the schemas refuse names the element and why; of one whose stored part is no
// longer well-formed, the part.
TEST_F(EsfXmlReasonsTest, TheApprovalSaysInPolishWhyTheDocumentIsRefused) {
  const struct {
    const char* what;
    std::string from, to;  // in the stored parts ("": none)
    std::string date;
    std::string part;
  } cases[] = {
      {"a date the schemas refuse", "", "", "2100-01-01",
       "Element Naglowek, element DataSporzadzenia: wartość 2100-01-01 jest większa, niż dopuszcza schemat"},
      {"an unknown entity in a part", "Informacja dodatkowa", "&bogus;", "2021-03-31",
       "Zapisany XML elementu \"Dodatkowe informacje\" jest uszkodzony."},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    db_ = dir_ + "/czesc" + std::to_string(++n) + ".db";
    ASSERT_EQ(0, Run({"init"})) << err_.str();
    ASSERT_EQ(0, Run({"import", kExample})) << out_.str() << err_.str();
    if (!c.from.empty()) ReplaceInStoredParts(c.from, c.to);
    const Rows before = ReadRows(db_, kLayout);
    EXPECT_EQ(1, Run({"approve", "1", "--date", c.date, "--answer", "yes"})) << out_.str() << err_.str();
    ExpectPolishReason("approve", c.part);
    EXPECT_EQ("", Difference(before, ReadRows(db_, kLayout)));
  }
}

}  // namespace
