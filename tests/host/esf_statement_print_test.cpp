// The print command of esf: a readable PDF of a statement's header and of every part, whatever the statement
// holds, as a person prints it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "host/data/host_database.h"
#include "host/data/sql_util.h"
#include "printing/printouts.h"
#include "statement/stored_xml.h"
#include "tests/host/esf_command_fixture.h"
#include "tests/host/esf_statement_fixture.h"

namespace {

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
        db->Plain(), L"SELECT sfe_Id, sfe_IdWersja FROM es_SprawozdanieFinElement WHERE sfe_Rodzaj = ?",
        {_variant_t(part)});
    std::string stored;
    ASSERT_EQ(S_OK,
              ReadStoredXml(db->Plain(), esf::host::VariantToLong(row->GetCollect(_variant_t(L"sfe_Id"))), stored));
    const std::wstring xml = _com_util::FromUtf8(stored);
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
          std::string expected = NoSpace(v.bstrVal);
          // Amounts print with a decimal comma (their two decimals are in the file already).
          if (std::wstring(field).rfind(L"Kwota", 0) == 0) std::replace(expected.begin(), expected.end(), '.', ',');
          EXPECT_NE(std::string::npos, words.find(expected)) << part << ": " << _com_util::ToUtf8(v.bstrVal);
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

// The header of a signed statement whose signed data is damaged says so, with the connector's reason, where its
// signatures would stand: it is not printed as unsigned.
TEST_F(EsfStatementTest, TheHeaderOfDamagedSignedDataSaysItCannotBeRead) {
  const std::string source = dir_ + "/Sprawozdanie 2020.xml";
  Spit(source, Slurp(example_));
  ASSERT_EQ(0, Run({"import", source})) << err_.str();
  ASSERT_EQ(0, Run({"register", "--module", ESF_LIB_DIR "/libconnector.so"})) << err_.str();
  const struct {
    const char* what;
    const char* bytes;
  } damaged[] = {{"cut short", "<?xml version=\"1.0\"?><Sprawozdanie><ds:Signature"}, {"no XML", "\x01\x02 zepsute"}};
  int n = 0;
  for (const auto& d : damaged) {
    SCOPED_TRACE(d.what);
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(db_.c_str(), &db));
    sqlite3_stmt* put = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db,
                                            "INSERT OR REPLACE INTO es_WysylkaElektroniczna (sfw_Id, sfw_IdNaglowka, "
                                            "sfw_XMLPodpisany, sfw_Status) VALUES (1, 1, ?, 1)",
                                            -1, &put, nullptr));
    sqlite3_bind_blob(put, 1, d.bytes, int(std::strlen(d.bytes)), SQLITE_TRANSIENT);
    EXPECT_EQ(SQLITE_DONE, sqlite3_step(put));
    sqlite3_finalize(put);
    sqlite3_close(db);
    const std::string pdf = dir_ + "/uszkodzony-" + std::to_string(++n) + ".pdf";
    ASSERT_EQ(0, Run({"print", "1", "--out", pdf})) << err_.str();
    const std::string words = PdfWords(pdf);
    EXPECT_NE(std::string::npos, words.find("Podpisanedanesprawozdaniasąuszkodzoneiniemożnaodczytaćznichpodpisów:"))
        << words;
    EXPECT_EQ(std::string::npos, words.find("niezostałopodpisane")) << words;
    EXPECT_EQ("", err_.str());
  }
}

// An entity's name of any length (the window stores one past its schema's 2,000 characters, with a warning)
// heads every page of each part's printout cut to a few lines: the printout ends, its pages as many as without.
TEST_F(EsfStatementTest, EveryPartPrintsWhateverTheLengthOfTheEntitysName) {
  ASSERT_EQ(0, Run({"import", example_})) << err_.str();
  std::string name;
  for (int i = 0; name.size() < 20000; ++i) name += "Spółka" + std::to_string(i) + " ";
  name += std::string(20000, 'X');  // and a word longer than a line
  ASSERT_EQ(0, Run({"edit-part", "1", "0", "--dialog", "26246:set=13092=" + name + ",ok"})) << err_.str();
  for (LONG part : {0L, 1L, 2L, 5L}) {
    SCOPED_TRACE(part);
    const std::string pdf = dir_ + "/dluga" + std::to_string(part) + ".pdf";
    ASSERT_EQ(0, Run({"print", "1", "--part", std::to_string(part), "--out", pdf})) << err_.str();
    const std::string words = PdfWords(pdf);
    EXPECT_NE(std::string::npos, words.find("Spółka0Spółka1")) << words.substr(0, 500);
    // The head is cut: the name's end is on no page but where a part shows the name itself.
    if (part != 0) EXPECT_EQ(std::string::npos, words.find("XXXXXXXXXX")) << words.substr(0, 500);
  }
}

// The additional information in the Jednostka inna form, whose income-tax amounts the 1-0E schemas give in
// thousands, says so on paper in a micro entity's statement as in a small one's; the micro kind's own form
// names the kind.
TEST_F(EsfStatementTest, TheAdditionalInformationInThousandsSaysSoOnPaperInEveryKind) {
  const std::string data = std::string(ESF_SOURCE_DIR) + "/tests/statement/statement_xml_data/";
  const std::string mala = Slurp(data + "mala_10e_inna.xml"), mikro = Slurp(data + "mikro_10e.xml");
  const auto part = [](const std::string& xml, const std::string& element) {
    const size_t from = xml.find("<" + element + ">"), to = xml.find("</" + element + ">");
    return from == std::string::npos || to == std::string::npos ? std::string() : xml.substr(from, to - from);
  };
  const std::string inna = "tns:DodatkoweInformacjeIObjasnieniaJednostkaInna",
                    own = "tns:InformacjeUzupelniajaceDoBilansuJednostkaMikro";
  ASSERT_FALSE(part(mala, inna).empty());
  ASSERT_FALSE(part(mikro, own).empty());
  std::string mikroInThousands = mikro;
  mikroInThousands.replace(mikroInThousands.find("<" + own + ">"), part(mikro, own).size() + own.size() + 3,
                           part(mala, inna) + "</" + inna + ">");
  const struct {
    const char* file;
    std::string bytes;
    bool thousands;
    const char* kind;
  } cases[] = {
      {"mala.xml", mala, true, ""},
      {"mikro-tys.xml", mikroInThousands, true, ""},
      {"mikro.xml", mikro, false, "Jednostkamikro"},
  };
  int id = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Spit(dir_ + "/" + c.file, c.bytes);
    // A statement of 1-0E is kept in its version.
    ASSERT_EQ(0, Run({"import", dir_ + "/" + c.file, "--answer", "yes"})) << out_.str() << err_.str();
    const std::string pdf = dir_ + "/" + c.file + ".pdf";
    ASSERT_EQ(0, Run({"print", std::to_string(++id), "--part", "5", "--out", pdf})) << err_.str();
    const std::string words = PdfWords(pdf);
    EXPECT_EQ(c.thousands, words.find("(kwotywyrażonewtysiącach)") != std::string::npos) << words;
    EXPECT_NE(std::string::npos, words.find(c.kind)) << words;
  }
}

}  // namespace
