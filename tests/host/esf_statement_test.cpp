// The statement commands of esf: import, list, approve and export of a statement, as a person runs them.
#include "host/esf_statement.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/data/host_database.h"
#include "host/data/sql_util.h"
#include "host/esf_cli.h"
#include "platform/com/clock.h"
#include "platform/com/registry.h"
#include "printing/printouts.h"
#include "statement/registry.h"
#include "statement/statement_xml.h"
#include "statement/stored_xml.h"
#include "tests/clock_pin.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Spit(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

class EsfStatementTest : public ::testing::Test {
 protected:
  ClockPin clock_;
  void SetUp() override {
    // Memory-backed storage where there is one: the database's commits then wait on no disk.
    std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string tmpl = base + "/esf-stmt-XXXXXX";
    dir_ = mkdtemp(tmpl.data());
    registry_ = dir_ + "/registry";
    db_ = dir_ + "/host.db";
    example_ = std::string(ESF_SOURCE_DIR) + "/examples/jednostka-inna-1-2.xml";
    clock_.Set(EsfDate(2021, 3, 15) + 0.5);
    std::vector<std::string> reg = {"--registry", registry_, "register", "--module", ESF_LIB_DIR "/libvestrano.so"};
    ASSERT_EQ(0, EsfMain(reg, out_, err_)) << err_.str();
    std::vector<std::string> init = {"init", "--db", db_};
    ASSERT_EQ(0, EsfMain(init, out_, err_)) << err_.str();
  }
  void TearDown() override {
    RegistryUseMemory();
    std::filesystem::remove_all(dir_);
  }
  int Run(std::vector<std::string> command) {
    out_.str("");
    err_.str("");
    std::vector<std::string> args = {"--registry", registry_, "--db", db_};
    args.insert(args.end(), command.begin(), command.end());
    return EsfStatementMain(args, out_, err_);
  }
  // Everything the database holds of statements.
  std::string Stored() {
    std::unique_ptr<esf::host::HostDatabase> db;
    EXPECT_EQ(S_OK, esf::host::HostDatabase::Open(_com_util::FromUtf8(db_), &db));
    if (!db) return "";
    _variant_t v = esf::host::QueryValue(
        db->Plain(),
        L"SELECT (SELECT COUNT(*) FROM es_SprawozdanieFinNaglowek) || ' headers, ' || (SELECT COUNT(*) FROM "
        L"es_SprawozdanieFinElement) || ' elements, ' || IFNULL((SELECT GROUP_CONCAT(sfn_Nazwa || ':' || "
        L"sfn_Zatwierdzony, ';') FROM es_SprawozdanieFinNaglowek), '')");
    return _com_util::ToUtf8(v.bstrVal);
  }

  std::string dir_, registry_, db_, example_;
  std::ostringstream out_, err_;
};

TEST_F(EsfStatementTest, ImportApproveExportRoundTrip) {
  const std::string source = dir_ + "/Sprawozdanie 2020.xml";
  Spit(source, Slurp(example_));
  ASSERT_EQ(0, Run({"import", source})) << err_.str();
  EXPECT_EQ("1\n", out_.str());

  ASSERT_EQ(0, Run({"list"})) << err_.str();
  EXPECT_EQ(
      "id\tname\tkind\tversion\tperiod\tapproved\tparts\n"
      "1\tSprawozdanie 2020\tJednostka inna\t1-2\t2020-01-01..2020-12-31\tno\t0,1,2,5\n",
      out_.str());

  ASSERT_EQ(0, Run({"approve", "1", "--date", "2021-04-12"})) << err_.str();
  ASSERT_EQ(0, Run({"list"}));
  EXPECT_NE(std::string::npos, out_.str().find("\tyes 2021-04-12\t0,1,2,5\n")) << out_.str();
  // An approved statement is not approved again.
  EXPECT_EQ(1, Run({"approve", "1", "--date", "2021-05-01"}));
  EXPECT_NE(std::string::npos, err_.str().find("approved already")) << err_.str();

  const std::string exported = dir_ + "/eksport.xml";
  ASSERT_EQ(0, Run({"export", "1", exported})) << err_.str();
  const std::string text = Slurp(exported);
  std::string why;
  EXPECT_EQ(S_OK, StatementXml::ValidateXml(*FindDefinition(TJ_INNA, ESF_WERSJA_1_2), _com_util::FromUtf8(text), why))
      << why;
  EXPECT_NE(std::string::npos, text.find("<dtsf:DataSporzadzenia>2021-04-12</dtsf:DataSporzadzenia>"));
  EXPECT_NE(std::string::npos, text.find("<dtsf:KwotaA>2480.75</dtsf:KwotaA>"));

  // An existing file is never replaced.
  Spit(exported, "moje notatki");
  EXPECT_EQ(1, Run({"export", "1", exported}));
  EXPECT_EQ("moje notatki", Slurp(exported));
  EXPECT_EQ("1 headers, 4 elements, Sprawozdanie 2020:1", Stored());
}

TEST_F(EsfStatementTest, BadInputChangesNothing) {
  const std::string example = Slurp(example_);
  std::string unknownKind = example;
  unknownKind.replace(unknownKind.find("SFJINZ (1)"), 10, "SFJXYZ (1)");
  std::string invalid = example;
  invalid.replace(invalid.find("<dtsf:KwotaA>2480.75</dtsf:KwotaA>"), 34, "<dtsf:KwotaA>dużo</dtsf:KwotaA>");
  struct Case {
    const char* name;
    std::string bytes;
    const char* said;
  } cases[] = {
      {"not XML", "<tns:JednostkaInna><tns:Naglowek>", "nie jest poprawnym dokumentem XML"},
      {"unknown kind", unknownKind, "nie jest e-sprawozdaniem finansowym znanego rodzaju"},
      {"fails the schemas", invalid, "answered No"},
  };
  const std::string file = dir_ + "/plik.xml";
  for (const Case& c : cases) {
    Spit(file, c.bytes);
    EXPECT_EQ(1, Run({"import", file})) << c.name;
    EXPECT_NE(std::string::npos, err_.str().find(c.said)) << c.name << ": " << err_.str();
  }
  EXPECT_EQ(1, Run({"import", dir_ + "/brak.xml"}));
  EXPECT_EQ("0 headers, 0 elements, ", Stored());

  // Told to, the invalid file is taken as it is; then the same name is taken.
  ASSERT_EQ(0, Run({"import", file, "--yes"})) << err_.str();
  EXPECT_EQ(1, Run({"import", file, "--yes"}));
  EXPECT_NE(std::string::npos, err_.str().find("Proszę podać unikatową nazwę pliku!"));
  // ... and it is not approved.
  EXPECT_EQ(1, Run({"approve", "1", "--date", "2021-04-12"}));
  EXPECT_NE(std::string::npos, err_.str().find("Błąd walidacji xml'a")) << err_.str();
  EXPECT_EQ(std::string::npos, err_.str().find("0x800418AC")) << err_.str();
  EXPECT_EQ("1 headers, 4 elements, plik:0", Stored());

  for (std::vector<std::string> usage : {std::vector<std::string>{"import"},
                                         {"export", "1"},
                                         {"export", "x", "f.xml"},
                                         {"approve", "1"},
                                         {"approve", "1", "--date", "12.04.2021"},
                                         {"approve", "1", "--date", "2021-02-30"},
                                         {"list", "extra"}})
    EXPECT_EQ(2, Run(usage)) << usage[0];
  EXPECT_EQ(1, Run({"export", "7", dir_ + "/x.xml"}));
  EXPECT_EQ("1 headers, 4 elements, plik:0", Stored());
}

// A name on the command line is the file used: no extension is added, so no other file is read or
// replaced, and the messages name that file.
TEST_F(EsfStatementTest, FileNamesAreUsedAsGiven) {
  const std::string example = Slurp(example_);
  Spit(dir_ + "/noext", example);
  ASSERT_EQ(0, Run({"import", dir_ + "/noext"})) << err_.str();

  // "sample" is not a statement, "sample.xml" is: the one named is read.
  Spit(dir_ + "/sample", "to nie jest XML");
  Spit(dir_ + "/sample.xml", example);
  EXPECT_EQ(1, Run({"import", dir_ + "/sample"}));
  EXPECT_NE(std::string::npos, err_.str().find("\"" + dir_ + "/sample\" nie jest poprawnym")) << err_.str();
  std::filesystem::create_directory(dir_ + "/adir");
  EXPECT_EQ(1, Run({"import", dir_ + "/adir"}));
  EXPECT_NE(std::string::npos, err_.str().find(dir_ + "/adir\" nie jest plikiem")) << err_.str();
  EXPECT_EQ(std::string::npos, err_.str().find("adir.xml")) << err_.str();

  Spit(dir_ + "/keep.xml", "moje notatki");
  ASSERT_EQ(0, Run({"export", "1", dir_ + "/keep"})) << err_.str();
  EXPECT_EQ("exported statement 1 to " + dir_ + "/keep\n", out_.str());
  EXPECT_NE(std::string::npos, Slurp(dir_ + "/keep").find("<tns:Naglowek>"));
  EXPECT_EQ("moje notatki", Slurp(dir_ + "/keep.xml"));
  // Whatever the name, an existing file stays as it was.
  for (const char* name : {"keep", "keep.xml", "adir"}) {
    const std::string before = Slurp(dir_ + "/" + name);
    EXPECT_EQ(1, Run({"export", "1", dir_ + "/" + name})) << name;
    EXPECT_NE(std::string::npos, err_.str().find(dir_ + "/" + name + " exists; it is not replaced")) << err_.str();
    EXPECT_EQ(before, Slurp(dir_ + "/" + name)) << name;
  }
  EXPECT_EQ("1 headers, 4 elements, noext:0", Stored());
}

// Refusals say in words what is wrong and what to do, without bare error codes.
TEST_F(EsfStatementTest, RefusalsSayWhatAndWhy) {
  const std::string example = Slurp(example_);
  std::string invalid = example;
  invalid.replace(invalid.find("<dtsf:KwotaA>2480.75</dtsf:KwotaA>"), 34, "<dtsf:KwotaA>dużo</dtsf:KwotaA>");
  Spit(dir_ + "/niepoprawny.xml", invalid);
  Spit(dir_ + "/dwa.xml", example);
  ASSERT_EQ(0, Run({"import", dir_ + "/dwa.xml"})) << err_.str();
  std::filesystem::create_directory(dir_ + "/inny");
  Spit(dir_ + "/inny/dwa.xml", example);

  auto statement = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"--registry", registry_, "--db", db_});
    return args;
  };
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {"needs --yes", statement({"import", dir_ + "/niepoprawny.xml"}), "was not imported (give --yes"},
      {"name taken", statement({"import", dir_ + "/inny/dwa.xml"}), "a statement named \"dwa\" exists already"},
      {"missing folder", statement({"export", "1", dir_ + "/brak/e.xml"}),
       "cannot write " + dir_ + "/brak/e.xml: the folder " + dir_ + "/brak: No such file or directory"},
      {"not a folder", statement({"export", "1", dir_ + "/dwa.xml/e.xml"}), "Not a directory"},
      {"before register",
       {"--registry", dir_ + "/pusty", "--db", db_, "import", dir_ + "/dwa.xml"},
       "run `esf register` first"},
      {"before init",
       {"--registry", registry_, "--db", dir_ + "/brak.db", "list"},
       "run `esf --db " + dir_ + "/brak.db init` to create it"},
  };
  for (const Case& c : cases) {
    out_.str("");
    err_.str("");
    EXPECT_EQ(1, EsfRun(c.args, out_, err_)) << c.name;
    EXPECT_NE(std::string::npos, err_.str().find(c.said)) << c.name << ": " << err_.str();
    EXPECT_EQ(std::string::npos, err_.str().find("REGDB_")) << c.name << ": " << err_.str();
    EXPECT_EQ(std::string::npos, err_.str().find("STG_E_")) << c.name << ": " << err_.str();
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/brak.db"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/pusty"));
  EXPECT_EQ("1 headers, 4 elements, dwa:0", Stored());
}

// What the XML parser says is passed on with the file's name.
TEST_F(EsfStatementTest, ParseErrorsGiveTheParsersReason) {
  for (const std::string& bytes : {std::string(), Slurp(example_).substr(0, 500), std::string("hello world\n")}) {
    Spit(dir_ + "/zly.xml", bytes);
    EXPECT_EQ(1, Run({"import", dir_ + "/zly.xml"}));
    const std::string said = "\"" + dir_ + "/zly.xml\" nie jest poprawnym dokumentem XML: ";
    const size_t at = err_.str().find(said);
    ASSERT_NE(std::string::npos, at) << err_.str();
    EXPECT_NE('(', err_.str()[at + said.size()]) << "no reason: " << err_.str();
  }
}

TEST_F(EsfStatementTest, OtherCommandsAreLeftToEsf) {
  std::vector<std::string> args = {"--db", "x.db", "init"};
  EXPECT_EQ(-1, EsfStatementMain(args, out_, err_));
  EXPECT_EQ((std::vector<std::string>{"init", "--db", "x.db"}), args);
  args = {"--registry", "r", "classes"};
  EXPECT_EQ(-1, EsfStatementMain(args, out_, err_));
  EXPECT_EQ((std::vector<std::string>{"--registry", "r", "classes"}), args);
}

// ---- print ----

// The PDF's text without any white space, so that a label the layout wraps still reads as one.
std::string PdfWords(const std::string& path) {
  std::string text;
  FILE* p = popen(("pdftotext -raw '" + path + "' - 2>/dev/null").c_str(), "r");
  if (!p) return text;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) text.append(buffer, n);
  pclose(p);
  std::string words;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) words += c;
  return words;
}

std::string NoSpace(const std::wstring& text) {
  std::string words;
  for (char c : _com_util::ToUtf8(text))
    if (!std::isspace(static_cast<unsigned char>(c))) words += c;
  return words;
}

TEST_F(EsfStatementTest, PrintWritesAReadablePdfOfTheHeaderAndOfEveryPart) {
  const std::string source = dir_ + "/Sprawozdanie 2020.xml";
  Spit(source, Slurp(example_));
  ASSERT_EQ(0, Run({"import", source})) << err_.str();

  const std::string header = dir_ + "/naglowek.pdf";
  ASSERT_EQ(0, Run({"print", "1", "--out", header})) << err_.str();
  EXPECT_EQ("printed statement 1 to " + header + "\n", out_.str());
  const std::string title = PdfWords(header);
  EXPECT_NE(std::string::npos, title.find("Sprawozdanie2020")) << title;
  EXPECT_NE(std::string::npos, title.find("2020-01-01–2020-12-31")) << title;

  // Every row the part hands over reads in its PDF: names (en dashes and all) and amounts.
  std::unique_ptr<esf::host::HostDatabase> db;
  ASSERT_EQ(S_OK, esf::host::HostDatabase::Open(_com_util::FromUtf8(db_), &db));
  const XmlDefSprawozdanie& def = *FindDefinition(TJ_INNA, ESF_WERSJA_1_2);
  int rowsRead = 0;
  for (LONG part : {0L, 1L, 2L, 5L}) {
    const std::string pdf = dir_ + "/czesc" + std::to_string(part) + ".pdf";
    ASSERT_EQ(0, Run({"print", "1", "--part", std::to_string(part), "--out", pdf})) << err_.str();
    _RecordsetPtr row = esf::host::QueryRecords(
        db->Plain(), L"SELECT sfe_IdWersja, sfe_XML FROM es_SprawozdanieFinElement WHERE sfe_Rodzaj = ?",
        {_variant_t(part)});
    std::wstring xml;
    ASSERT_EQ(S_OK, ReadStoredXml(row, kStoredXmlColumn, xml));
    ElementPrintout printout;
    ASSERT_EQ(S_OK,
              BuildElementPrintout(
                  def, part, *GetElementType(esf::host::VariantToLong(row->GetCollect(_variant_t(L"sfe_IdWersja")))),
                  xml, printout));
    const std::string words = PdfWords(pdf);
    for (const ElementPrintout::Source& s : printout.sources) {
      _RecordsetPtr rs = s.recordset;
      if (rs->GetBOF() && rs->GetadoEOF()) continue;
      for (rs->MoveFirst(); !rs->GetadoEOF(); rs->MoveNext())
        for (const wchar_t* field : {L"Nazwa", L"KwotaA", L"KwotaB", L"NazwaFirmy", L"NIP", L"Opis", L"NazwaPozycji"}) {
          FieldPtr f;
          try {
            f = rs->GetFields()->GetItem(_variant_t(field));
          } catch (const _com_error&) {
            continue;
          }
          const _variant_t v = f->GetValue();
          if (v.vt != VT_BSTR || SysStringLen(v.bstrVal) == 0) continue;
          ++rowsRead;
          EXPECT_NE(std::string::npos, words.find(NoSpace(v.bstrVal))) << part << ": " << _com_util::ToUtf8(v.bstrVal);
        }
    }
  }
  EXPECT_GT(rowsRead, 10);

  // Nothing of a part the statement lacks; an existing file is never replaced.
  EXPECT_EQ(1, Run({"print", "1", "--part", "3", "--out", dir_ + "/czesc3.pdf"}));
  EXPECT_NE(std::string::npos, err_.str().find("has no part 3")) << err_.str();
  Spit(header, "moje");
  EXPECT_EQ(1, Run({"print", "1", "--out", header}));
  EXPECT_EQ("moje", Slurp(header));
  EXPECT_EQ(2, Run({"print", "1", "--part", "7", "--out", header}));
}

}  // namespace
