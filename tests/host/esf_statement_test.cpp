// The statement commands of esf: import, list, approve and export of a statement, as a person runs them
// (import, approval and export through the statement list's commands), and its parts as they are stored.
#include "host/esf_statement.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "host/data/host_database.h"
#include "host/data/sql_util.h"
#include "host/esf_cli.h"
#include "platform/base/clock.h"
#include "platform/com/registry.h"
#include "platform/com/variant_util.h"
#include "printing/printouts.h"
#include "statement/registry.h"
#include "statement/statement_xml.h"
#include "statement/stored_xml.h"
#include "tests/host/data/element_rows.h"
#include "tests/host/esf_command_fixture.h"
#include "tests/host/esf_statement_fixture.h"

namespace {

TEST_F(EsfStatementTest, ImportApproveExportRoundTrip) {
  const std::string source = dir_ + "/Sprawozdanie 2020.xml";
  Spit(source, Slurp(example_));
  ASSERT_EQ(0, Run({"import", source})) << out_.str() << err_.str();
  EXPECT_TRUE(Said("Plik został poprawnie zaimportowany.")) << out_.str();

  ASSERT_EQ(0, Run({"list"})) << err_.str();
  EXPECT_EQ(
      "id\tname\tkind\tversion\tperiod\tapproved\tparts\tcomputed\tfiled\tsending\n"
      "1\tSprawozdanie 2020\tJednostka inna\t1-2\t2020-01-01..2020-12-31\tno\t0,1,2,5\t0,1,2,5\tKRS\t-\n",
      out_.str());

  // The list asks whether to approve the parts too; No changes nothing.
  EXPECT_EQ(1, Run({"approve", "1", "--date", "2021-04-12"}));
  EXPECT_TRUE(Said("Nie można zatwierdzić e-Sprawozdania, jeżeli jego elementy są niezatwierdzone.")) << out_.str();
  ASSERT_EQ(0, Run({"approve", "1", "--date", "2021-04-12", "--answer", "yes"})) << out_.str() << err_.str();
  EXPECT_TRUE(Said("e-Sprawozdanie zostało zatwierdzone.")) << out_.str();
  ASSERT_EQ(0, Run({"list"}));
  EXPECT_NE(std::string::npos, out_.str().find("\tyes 2021-04-12\t0,1,2,5\t")) << out_.str();
  // An approved statement is not approved again.
  EXPECT_EQ(1, Run({"approve", "1", "--date", "2021-05-01", "--answer", "yes"}));
  EXPECT_EQ("esf: the list does not offer approve for statement 1 now: it is approved already\n", err_.str());

  const std::string exported = dir_ + "/eksport.xml";
  ASSERT_EQ(0, Run({"export", "1", exported})) << out_.str() << err_.str();
  EXPECT_TRUE(Said("dialog 26258 ")) << out_.str();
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

// The approval names the element a schema error is about where the validator read it, not the last element of
// that name: the public filing's statement stands on one line after its first long text, and its additional
// information holds a user position named as the balance sheet's user row is.
TEST_F(EsfStatementTest, TheApprovalNamesThePartAndElementAnErrorIsAbout) {
  ASSERT_EQ(
      0, Run({"import", std::string(ESF_TEST_DATA) + "/print/filings/jednostka-inna-1-2-2022.xml", "--answer", "yes"}))
      << err_.str();
  const std::string title(251, 'T');
  ASSERT_EQ(0, Run({"edit-part", "1", "1", "--dialog",
                    "26246:cell=26001=84:1,menu=26001=16587,cell=26001=85:1,type=26001=" + title +
                        ",cell=26001=85:3,type=26001=100,key=enter,ok"}))
      << out_.str() << err_.str();
  EXPECT_EQ(1, Run({"approve", "1", "--date", "2023-03-31", "--answer", "yes"}));
  const std::string out = out_.str();
  EXPECT_NE(std::string::npos, out.find("Część \"Bilans\", element Aktywa/")) << out;
  EXPECT_NE(std::string::npos, out.find("/NazwaPozycji: tekst jest za długi (długość 251, najwięcej 250).")) << out;
  EXPECT_EQ(std::string::npos, out.find("P_ID_9/PozycjaUzytkownika/NazwaPozycji")) << out;
}

// A PKD code the schema's list lacks is named by the approval, at its element: the filing's own code is not.
TEST_F(EsfStatementTest, TheApprovalNamesAPkdCodeOutsideTheSchemasList) {
  std::string filing = Slurp(std::string(ESF_TEST_DATA) + "/print/filings/jednostka-inna-1-2-2022.xml");
  const std::string genuine = "<dtsf:KodPKD>4120Z</dtsf:KodPKD>";
  ASSERT_NE(std::string::npos, filing.find(genuine));
  filing.insert(filing.find(genuine) + genuine.size(), "<dtsf:KodPKD>74.12Z</dtsf:KodPKD>");
  const std::string source = dir_ + "/Pkd.xml";
  Spit(source, filing);
  ASSERT_EQ(0, Run({"import", source, "--answer", "yes"})) << out_.str() << err_.str();
  EXPECT_EQ(1, Run({"approve", "1", "--date", "2023-03-31", "--answer", "yes"}));
  const std::string out = out_.str();
  EXPECT_NE(std::string::npos,
            out.find("Część \"Wprowadzenie\", element P_1/P_1C/KodPKD: wartość \"74.12Z\" spoza listy wartości "
                     "dozwolonych przez schemat."))
      << out;
  EXPECT_EQ(std::string::npos, out.find("4120Z")) << out;
}

// A required amount that held a value and is cleared (emptied, blanks typed, "clear the cell") is said at its
// cell, in 1-2 and 1-0E and in the tax note's values (also in thousands), and no zero nobody typed is stored for it,
// also when the part is reopened and confirmed again.
TEST_F(EsfStatementTest, AClearedRequiredAmountIsSaidAtItsCell) {
  const std::string inna12 = std::string(ESF_SOURCE_DIR) + "/examples/jednostka-inna-1-2.xml";
  const std::string inna10e = std::string(ESF_SOURCE_DIR) + "/tests/statement/statement_xml_data/inna_10e.xml";
  const std::string publicInna = std::string(ESF_TEST_DATA) + "/print/filings/jednostka-inna-1-2-2022.xml";
  const std::string kwotaA = "Pole w kolumnie 'Kwota na dzień kończący bieżący rok obrotowy' nie może być puste.";
  const std::string kwotaB = "Pole w kolumnie 'Kwota na dzień kończący poprzedni rok obrotowy' nie może być puste.";
  const std::string value = "Pole w kolumnie 'Wartość' nie może być puste.";
  const std::string mala10eInna = std::string(ESF_SOURCE_DIR) + "/tests/statement/statement_xml_data/mala_10e_inna.xml";
  const std::string thousands = "Pole w kolumnie 'Wartość łączna w tys.' nie może być puste.";
  const std::string taxPage = "select=1000=1,key=tab,";
  const struct {
    const char* name;
    std::string file, part, steps, message, stored, gone;
  } cases[] = {
      {"1-2, emptied", inna12, "1", "cell=26001=1:3,type=26001=,key=enter,", kwotaA, "<jin:Aktywa><dtsf:KwotaB>",
       "<jin:Aktywa><dtsf:KwotaA>0.00"},
      {"1-2, blanks", inna12, "1", "cell=26001=1:3,type=26001=   ,key=enter,", kwotaA, "<jin:Aktywa><dtsf:KwotaB>",
       "<jin:Aktywa><dtsf:KwotaA>0.00"},
      {"1-2, clear the cell", inna12, "1", "cell=26001=1:4,menu=26001=16590,", kwotaB,
       "<dtsf:KwotaA>2480.75</dtsf:KwotaA></jin:Aktywa>", "<dtsf:KwotaB>0.00</dtsf:KwotaB></jin:Aktywa>"},
      {"1-0E, clear the cell", inna10e, "1", "cell=26001=1:3,menu=26001=16590,", kwotaA, "Aktywa><dtsf:KwotaB>90",
       "<dtsf:KwotaA>0.00</dtsf:KwotaA><dtsf:KwotaB>90"},
      {"tax note, clear the cell", publicInna, "5", taxPage + "cell=26237/26001=103:3,menu=26237/26001=16590,", value,
       "<dtsf:P_ID_10><dtsf:RB/>", "<dtsf:P_ID_10><dtsf:RB>0"},
      {"tax note in thousands, clear the cell", mala10eInna, "5",
       taxPage + "cell=26237/26001=6:4,menu=26237/26001=16590,", thousands, "<dtsf:P_ID_2><dtsf:Kwota><dtsf:RB/>",
       "<dtsf:P_ID_2><dtsf:Kwota><dtsf:RB><dtsf:KwotaA>0<"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    db_ = dir_ + "/cleared" + std::to_string(++n) + ".db";
    ASSERT_EQ(0, Run({"init"}));
    ASSERT_EQ(0, Run({"import", c.file, "--answer", "yes"})) << err_.str();
    // Cleared, then reopened and confirmed as it shows: the cell stays empty and is said again each time.
    for (const std::string& steps : {c.steps + "ok", c.part == "5" ? taxPage + "ok" : std::string("ok")}) {
      SCOPED_TRACE(steps);
      // Confirmed as it shows, the window stores nothing new: nothing changed.
      const bool cleared = steps == c.steps + "ok";
      ASSERT_EQ(cleared ? 0 : 1, Run({"edit-part", "1", c.part, "--dialog", "26246:" + steps}))
          << out_.str() << err_.str();
      EXPECT_NE(std::string::npos, out_.str().find("error tip at 26001 [Błąd]: " + c.message)) << out_.str();
      std::unique_ptr<esf::host::HostDatabase> db;
      ASSERT_EQ(S_OK, esf::host::HostDatabase::Open(_com_util::FromUtf8(db_), &db));
      _RecordsetPtr row =
          esf::host::QueryRecords(db->Plain(), L"SELECT sfe_Id FROM es_SprawozdanieFinElement WHERE sfe_Rodzaj = ?",
                                  {_variant_t(std::stol(c.part))});
      std::string stored;
      ASSERT_EQ(S_OK,
                ReadStoredXml(db->Plain(), esf::host::VariantToLong(row->GetCollect(_variant_t(L"sfe_Id"))), stored));
      EXPECT_NE(std::string::npos, stored.find(c.stored)) << stored.substr(0, 600);
      EXPECT_EQ(std::string::npos, stored.find(c.gone));
    }
  }
}

// A public filing, each time written as an XML reader takes it in another way that is valid for the schemas,
// is imported, approved and exported saying what the file says: a type named under a prefix of the file's
// own (the prefix bound where the export names the type), a carriage return written as a reference, a tab
// in the header's attribute that the reader's normalisation makes a space.
TEST_F(EsfStatementTest, WhatAnImportedFileSaysIsWhatItsExportSays) {
  const std::string filing = Slurp(std::string(ESF_TEST_DATA) + "/print/filings/jednostka-inna-1-2-2022.xml");
  const std::string dtsf =
      "http://www.mf.gov.pl/schematy/SF/DefinicjeTypySprawozdaniaFinansowe/2018/07/09/"
      "DefinicjeTypySprawozdaniaFinansowe/";
  const auto replaced = [&](const std::string& what, const std::string& with) {
    std::string text = filing;
    const size_t at = text.find(what);
    EXPECT_NE(std::string::npos, at) << what;
    return at == std::string::npos ? text : text.replace(at, what.size(), with);
  };
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> exported;  // what the export holds
  } cases[] = {
      {"type named under an alias",
       replaced("<dtsf:KwotyPozycji>", "<dtsf:KwotyPozycji xsi:type=\"zz:TKwotyPozycji\">")
           .replace(filing.find("xmlns:tns="), 0, "xmlns:zz=\"" + dtsf + "\" "),
       {"<dtsf:KwotyPozycji xsi:type=\"dtsf:TKwotyPozycji\">", "xmlns:dtsf=\"" + dtsf + "\""}},
      {"carriage return by reference",
       replaced("<tns:P_7A>", "<tns:P_7A>Pierwsza&#13;druga "),
       {"Pierwsza&#13;druga "}},
      {"tab in the header's attribute",
       replaced("kodSystemowy=\"SFJINZ (1)\"", "kodSystemowy=\"SFJINZ\t(1)\""),
       {"kodSystemowy=\"SFJINZ (1)\""}},
  };
  const XmlDefSprawozdanie& def = *FindDefinition(TJ_INNA, ESF_WERSJA_1_2);
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = dir_ + "/wariant" + std::to_string(++n) + ".xml";
    Spit(source, c.text);
    std::string why;
    ASSERT_EQ(S_OK, StatementXml::ValidateXml(def, _com_util::FromUtf8(c.text), why)) << why;
    ASSERT_EQ(0, Run({"import", source})) << out_.str() << err_.str();
    const std::string id = std::to_string(n);
    ASSERT_EQ(0, Run({"approve", id, "--date", "2023-06-30", "--answer", "yes"})) << out_.str() << err_.str();
    const std::string exported = dir_ + "/eksport" + id + ".xml";
    ASSERT_EQ(0, Run({"export", id, exported})) << out_.str() << err_.str();
    const std::string text = Slurp(exported);
    EXPECT_EQ(S_OK, StatementXml::ValidateXml(def, _com_util::FromUtf8(text), why)) << why;
    for (const std::string& part : c.exported) EXPECT_NE(std::string::npos, text.find(part)) << part;
  }
}

// The export of a statement that is not approved is the list's refusal: no notice about signing first,
// no file.
TEST_F(EsfStatementTest, AnUnapprovedStatementIsNotExported) {
  ASSERT_EQ(0, Run({"import", example_})) << out_.str() << err_.str();
  const std::string file = dir_ + "/eksport.xml";
  EXPECT_EQ(1, Run({"export", "1", file}));
  EXPECT_TRUE(Said("tip [e-Sprawozdania finansowe.]: Plik nie jest zatwierdzony.\n")) << out_.str();
  EXPECT_TRUE(Said("export: nothing changed")) << out_.str();
  EXPECT_FALSE(Said("dialog 26258 ")) << out_.str();
  EXPECT_FALSE(std::filesystem::exists(file));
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
      {"fails the schemas", invalid, "Czy mimo to chesz kontynuować import? -> no"},
  };
  const std::string file = dir_ + "/plik.xml";
  for (const Case& c : cases) {
    Spit(file, c.bytes);
    EXPECT_EQ(1, Run({"import", file})) << c.name;
    EXPECT_TRUE(Said(c.said)) << c.name << ": " << out_.str();
  }
  EXPECT_EQ(1, Run({"import", dir_ + "/brak.xml"}));
  EXPECT_EQ("0 headers, 0 elements, ", Stored());

  // Told to, the invalid file is taken as it is; then the same name is refused.
  ASSERT_EQ(0, Run({"import", file, "--answer", "yes"})) << out_.str() << err_.str();
  EXPECT_EQ(1, Run({"import", file, "--answer", "yes"}));
  EXPECT_TRUE(Said("Proszę podać unikatową nazwę pliku!")) << out_.str();
  // ... and it is not approved.
  EXPECT_EQ(1, Run({"approve", "1", "--date", "2021-04-12", "--answer", "yes"}));
  EXPECT_TRUE(Said("Błąd walidacji xml'a")) << out_.str();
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
  EXPECT_EQ("esf: there is no statement 7\n", err_.str());
  EXPECT_EQ("1 headers, 4 elements, plik:0", Stored());
}

// Each element of the header missing, empty, malformed or reversed, imported with the validation question
// answered yes: refused with its reason and nothing stored, or stored within reach of the list, which
// shows it and deletes it.
TEST_F(EsfStatementTest, EveryHeaderElementIsRefusedWithItsReasonOrStoredWithinReach) {
  const std::string example = Slurp(example_);
  const auto edited = [&](const std::string& from, const std::string& to) {
    std::string text = example;
    const size_t at = text.find(from);
    EXPECT_NE(std::string::npos, at) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  const std::string od = "<dtsf:OkresOd>2020-01-01</dtsf:OkresOd>", to = "<dtsf:OkresDo>2020-12-31</dtsf:OkresDo>",
                    made = "<dtsf:DataSporzadzenia>2021-03-31</dtsf:DataSporzadzenia>",
                    code = "kodSystemowy=\"SFJINZ (1)\"", version = "wersjaSchemy=\"1-2\"",
                    variant = "<jin:WariantSprawozdania>1</jin:WariantSprawozdania>";
  const size_t kod = example.find("<jin:KodSprawozdania");
  const std::string kodElement = example.substr(kod, example.find("</jin:KodSprawozdania>") + 22 - kod);
  struct Case {
    const char* name;
    std::string bytes;
    const char* refused;  // null: stored within reach
  } cases[] = {
      {"OkresOd missing", edited(od, ""), "nie podaje początku okresu sprawozdania (OkresOd)"},
      {"OkresOd empty", edited(od, "<dtsf:OkresOd></dtsf:OkresOd>"), "zawiera niepoprawną datę"},
      {"OkresOd blank", edited(od, "<dtsf:OkresOd> </dtsf:OkresOd>"), "zawiera niepoprawną datę"},
      {"OkresOd malformed", edited(od, "<dtsf:OkresOd>2020-13-01</dtsf:OkresOd>"), "zawiera niepoprawną datę"},
      {"OkresOd reversed", edited(od, "<dtsf:OkresOd>2021-01-01</dtsf:OkresOd>"), "przed swoim początkiem"},
      {"OkresDo missing", edited(to, ""), "nie podaje końca okresu sprawozdania (OkresDo)"},
      {"OkresDo empty", edited(to, "<dtsf:OkresDo/>"), "zawiera niepoprawną datę"},
      {"OkresDo malformed", edited(to, "<dtsf:OkresDo>31.12.2020x</dtsf:OkresDo>"), "zawiera niepoprawną datę"},
      {"OkresDo reversed", edited(to, "<dtsf:OkresDo>2019-12-31</dtsf:OkresDo>"), "przed swoim początkiem"},
      {"DataSporzadzenia missing", edited(made, ""), nullptr},
      {"DataSporzadzenia empty", edited(made, "<dtsf:DataSporzadzenia/>"), "zawiera niepoprawną datę"},
      {"DataSporzadzenia malformed", edited(made, "<dtsf:DataSporzadzenia>wczoraj</dtsf:DataSporzadzenia>"),
       "zawiera niepoprawną datę"},
      {"KodSprawozdania missing", edited(kodElement, ""), "nagłówek nie podaje kodu sprawozdania"},
      {"kodSystemowy missing", edited(code, ""), "kod systemowy \"\" w nagłówku nie odpowiada"},
      {"kodSystemowy empty", edited(code, "kodSystemowy=\"\""), "kod systemowy \"\" w nagłówku nie odpowiada"},
      {"kodSystemowy malformed", edited(code, "kodSystemowy=\"SFJINZ (x)\""), "kod systemowy \"SFJINZ (x)\""},
      {"kodSystemowy of another kind", edited(code, "kodSystemowy=\"SFJMIZ (1)\""),
       "kod systemowy \"SFJMIZ (1)\" w nagłówku nie odpowiada elementowi głównemu JednostkaInna (SFJINZ (1))"},
      {"wersjaSchemy missing", edited(version, ""), "wersja schematu \"\" w nagłówku nie jest znaną wersją"},
      {"wersjaSchemy empty", edited(version, "wersjaSchemy=\"\""), "wersja schematu \"\""},
      {"wersjaSchemy malformed", edited(version, "wersjaSchemy=\"1-9\""), "wersja schematu \"1-9\""},
      {"wersjaSchemy of the other version", edited(version, "wersjaSchemy=\"1-0E\""), nullptr},
      {"WariantSprawozdania missing", edited(variant, ""), nullptr},
      {"WariantSprawozdania empty", edited(variant, "<jin:WariantSprawozdania/>"), nullptr},
      {"WariantSprawozdania malformed", edited(variant, "<jin:WariantSprawozdania>x</jin:WariantSprawozdania>"),
       nullptr},
  };
  const std::string file = dir_ + "/naglowek.xml";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Spit(file, c.bytes);
    std::vector<std::string> import{"import", file, "--answer", "yes"};
    // A 1-0E statement made today is asked about once more.
    if (c.bytes.find("wersjaSchemy=\"1-0E\"") != std::string::npos) import.insert(import.end(), {"--answer", "yes"});
    const int rc = Run(import);
    if (c.refused) {
      EXPECT_EQ(1, rc);
      EXPECT_TRUE(Said(c.refused)) << out_.str();
      EXPECT_EQ("0 headers, 0 elements, ", Stored());
      continue;
    }
    ASSERT_EQ(0, rc) << out_.str() << err_.str();
    ASSERT_EQ(0, Run({"list"}));
    EXPECT_NE(std::string::npos, out_.str().find("\t2020-01-01..2020-12-31\t")) << out_.str();
    const std::string rows = out_.str().substr(out_.str().find('\n') + 1);
    const std::string id = rows.substr(0, rows.find('\t'));
    EXPECT_EQ(0, Run({"delete", id, "--answer", "yes", "--answer", "yes"})) << out_.str() << err_.str();
    EXPECT_EQ("0 headers, 0 elements, ", Stored());
  }
}

// A name on the command line is the file used: no extension is added, so no other file is read or
// replaced, and the messages name that file.
TEST_F(EsfStatementTest, FileNamesAreUsedAsGiven) {
  const std::string example = Slurp(example_);
  Spit(dir_ + "/noext", example);
  ASSERT_EQ(0, Run({"import", dir_ + "/noext"})) << out_.str() << err_.str();

  // "sample" is not a statement, "sample.xml" is: the one named is read.
  Spit(dir_ + "/sample", "to nie jest XML");
  Spit(dir_ + "/sample.xml", example);
  EXPECT_EQ(1, Run({"import", dir_ + "/sample"}));
  EXPECT_TRUE(Said("\"" + dir_ + "/sample\" nie jest poprawnym")) << out_.str();
  std::filesystem::create_directory(dir_ + "/adir");
  EXPECT_EQ(1, Run({"import", dir_ + "/adir"}));
  EXPECT_TRUE(Said(dir_ + "/adir\" nie jest plikiem (importowany jest zwykły plik do 100 MB)")) << out_.str();
  EXPECT_FALSE(Said("adir.xml")) << out_.str();

  ASSERT_EQ(0, Run({"approve", "1", "--date", "2021-04-12", "--answer", "yes"})) << out_.str();
  Spit(dir_ + "/keep.xml", "moje notatki");
  ASSERT_EQ(0, Run({"export", "1", dir_ + "/keep"})) << out_.str() << err_.str();
  EXPECT_TRUE(Said("save file (noext): " + dir_ + "/keep\n")) << out_.str();
  EXPECT_NE(std::string::npos, Slurp(dir_ + "/keep").find("<tns:Naglowek>"));
  EXPECT_EQ("moje notatki", Slurp(dir_ + "/keep.xml"));
  // Whatever the name, an existing file stays as it was.
  for (const char* name : {"keep", "keep.xml", "adir"}) {
    const std::string before = Slurp(dir_ + "/" + name);
    EXPECT_EQ(1, Run({"export", "1", dir_ + "/" + name})) << name;
    EXPECT_TRUE(Said(dir_ + "/" + name + " exists; it is not replaced; cancelled")) << out_.str();
    EXPECT_EQ(0u, err_.str().rfind("esf: " + dir_ + "/" + name + " exists; it is not replaced\n", 0)) << err_.str();
    EXPECT_EQ(before, Slurp(dir_ + "/" + name)) << name;
  }
  EXPECT_EQ("1 headers, 4 elements, noext:1", Stored());
}

// Refusals say in words what is wrong and what to do, without bare error codes.
TEST_F(EsfStatementTest, RefusalsSayWhatAndWhy) {
  const std::string example = Slurp(example_);
  Spit(dir_ + "/dwa.xml", example);
  ASSERT_EQ(0, Run({"import", dir_ + "/dwa.xml"})) << out_.str() << err_.str();
  ASSERT_EQ(0, Run({"approve", "1", "--date", "2021-04-12", "--answer", "yes"})) << out_.str();

  auto statement = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"--registry", registry_, "--db", db_});
    return args;
  };
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      // The module's messages speak Polish, the system's below it included.
      {"missing folder", statement({"export", "1", dir_ + "/brak/e.xml"}),
       "Nie można zapisać pliku " + dir_ + "/brak/e.xml: folder " + dir_ + "/brak nie istnieje."},
      {"not a folder", statement({"export", "1", dir_ + "/dwa.xml/e.xml"}),
       "Nie można zapisać pliku " + dir_ + "/dwa.xml/e.xml: " + dir_ + "/dwa.xml nie jest folderem."},
      {"no such statement to print", statement({"print", "99", "--out", dir_ + "/p.pdf"}),
       "esf: there is no statement 99\n"},
      {"a folder for a ledger", statement({"ledger", dir_}),
       "esf: cannot read '" + dir_ + "': it is a folder (a ledger file is a regular file of at most 256 MiB)\n"},
      // One hint a situation, whichever command meets it, with the options given.
      {"before register",
       {"--registry", dir_ + "/pusty", "--db", db_, "import", dir_ + "/dwa.xml"},
       "esf: the module is not registered in " + dir_ + "/pusty (run `esf --registry " + dir_ +
           "/pusty register` first)\n"},
      {"before register, printing",
       {"--registry", dir_ + "/pusty", "--db", db_, "print", "1", "--out", dir_ + "/p.pdf"},
       "(run `esf --registry " + dir_ + "/pusty register` first)\n"},
      {"before init",
       {"--registry", registry_, "--db", dir_ + "/brak.db", "list"},
       "esf: run `esf --db " + dir_ + "/brak.db init` to create it\n"},
      {"before init, importing",
       {"--registry", registry_, "--db", dir_ + "/brak.db", "import", dir_ + "/dwa.xml"},
       "esf: run `esf --db " + dir_ + "/brak.db init` to create it\n"},
      {"a file that is not there", statement({"import", dir_ + "/trzy.xml"}),
       "esf: cannot read " + dir_ + "/trzy.xml: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    out_.str("");
    err_.str("");
    EXPECT_EQ(1, EsfRun(c.args, out_, err_)) << c.name;
    const std::string said = out_.str() + err_.str();
    EXPECT_NE(std::string::npos, said.find(c.said)) << c.name << ": " << said;
    EXPECT_EQ(std::string::npos, said.find("REGDB_")) << c.name << ": " << said;
    EXPECT_EQ(std::string::npos, said.find("STG_E_")) << c.name << ": " << said;
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/brak.db"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/pusty"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/brak"));
  EXPECT_EQ("1 headers, 4 elements, dwa:1", Stored());
}

// What the XML parser says is passed on with the file's name.
TEST_F(EsfStatementTest, ParseErrorsGiveTheParsersReason) {
  for (const std::string& bytes : {std::string(), Slurp(example_).substr(0, 500), std::string("hello world\n")}) {
    Spit(dir_ + "/zly.xml", bytes);
    EXPECT_EQ(1, Run({"import", dir_ + "/zly.xml"}));
    const std::string said = "\"" + dir_ + "/zly.xml\" nie jest poprawnym dokumentem XML: ";
    const size_t at = out_.str().find(said);
    ASSERT_NE(std::string::npos, at) << out_.str();
    EXPECT_NE('(', out_.str()[at + said.size()]) << "no reason: " << out_.str();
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
}  // namespace

// A database of the schema that kept each part in its element row is upgraded when it is opened: every
// part is in its pieces byte for byte (a large one in several, a text as text, none as none), and the
// statement exports to the same file as before.
TEST_F(EsfStatementTest, PartsKeptInTheirRowsAreMovedIntoPiecesByteForByte) {
  ASSERT_EQ(0, Run({"import", example_})) << out_.str() << err_.str();
  ASSERT_EQ(0, Run({"approve", "1", "--date", "2021-04-12", "--answer", "yes"})) << out_.str() << err_.str();
  const std::string before = dir_ + "/przed.xml", after = dir_ + "/po.xml";
  ASSERT_EQ(0, Run({"export", "1", before})) << out_.str() << err_.str();

  const auto bytesOf = [](const _variant_t& value) {
    const BYTE* data = nullptr;
    size_t size = 0;
    EXPECT_EQ(S_OK, ReadByteArrayVariant(&value, &data, &size));
    return std::vector<BYTE>(data, data + size);
  };
  std::map<LONG, std::vector<BYTE>> parts;
  {
    std::unique_ptr<esf::host::HostDatabase> db;
    ASSERT_EQ(S_OK, esf::host::HostDatabase::Open(_com_util::FromUtf8(db_), &db));
    _RecordsetPtr ids = esf::host::QueryRecords(db->Plain(), L"SELECT sfe_Id FROM es_SprawozdanieFinElement");
    for (; !ids->GetadoEOF(); ids->MoveNext()) {
      const LONG id = esf::host::VariantToLong(ids->GetCollect(_variant_t(0L)));
      _variant_t value;
      ASSERT_EQ(S_OK, AdoReadPieces(db->Plain(), kStoredPartPieces, id, &value));
      parts[id] = bytesOf(value);
    }
  }
  ASSERT_EQ(4u, parts.size());
  std::vector<BYTE> large(2 * kStoredPartPieces.pieceSize + 12345);
  for (size_t i = 0; i < large.size(); ++i) large[i] = BYTE(i * 31 + 7);

  // Back to the older schema, each part in its row.
  sqlite3* raw = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(db_.c_str(), &raw));
  const auto exec = [raw](const std::string& sql) {
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr)) << sqlite3_errmsg(raw);
  };
  exec("ALTER TABLE es_SprawozdanieFinElement ADD COLUMN sfe_XML VARBINARY NULL;");
  const auto putRow = [raw](const char* sql, const std::vector<BYTE>& bytes, LONG id) {
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(raw, sql, -1, &st, nullptr));
    sqlite3_bind_blob64(st, 1, bytes.empty() ? static_cast<const void*>("") : bytes.data(), bytes.size(),
                        SQLITE_STATIC);
    if (id) sqlite3_bind_int(st, 2, id);
    EXPECT_EQ(SQLITE_DONE, sqlite3_step(st));
    sqlite3_finalize(st);
  };
  for (const auto& [id, bytes] : parts)
    putRow("UPDATE es_SprawozdanieFinElement SET sfe_XML = ? WHERE sfe_Id = ?", bytes, id);
  const char* other = "INSERT INTO es_SprawozdanieFinElement (sfe_IdNaglowka, sfe_XML) VALUES (99, ?)";
  putRow(other, large, 0);
  putRow(other, {}, 0);
  exec(
      "INSERT INTO es_SprawozdanieFinElement (sfe_IdNaglowka, sfe_XML) VALUES (99, 'tekst'), (99, NULL);"
      "DROP TRIGGER es_SprawozdanieFinElement_Xml; DROP TABLE es_SprawozdanieFinElementXml;"
      "DROP TABLE ks_WczytanyPlik; ALTER TABLE fo_FormatNumeracji DROP COLUMN fon_Licznik;"
      "ALTER TABLE es_WysylkaElektroniczna DROP COLUMN sfw_PaczkaWysylana; ALTER TABLE pel_blokada DROP COLUMN "
      "leaseend; ALTER TABLE es_SprawozdanieFinNaglowek DROP COLUMN sfn_SkrotZatwierdzony; PRAGMA user_version=9;");
  sqlite3_close(raw);

  ASSERT_EQ(0, Run({"export", "1", after})) << out_.str() << err_.str();
  EXPECT_EQ(Slurp(before), Slurp(after));
  std::unique_ptr<esf::host::HostDatabase> db;
  ASSERT_EQ(S_OK, esf::host::HostDatabase::Open(_com_util::FromUtf8(db_), &db));
  for (const auto& [id, bytes] : parts) {
    _variant_t value;
    ASSERT_EQ(S_OK, AdoReadPieces(db->Plain(), kStoredPartPieces, id, &value));
    EXPECT_TRUE(bytes == bytesOf(value)) << id;
  }
  const LONG first = parts.rbegin()->first + 1;
  _variant_t value;
  ASSERT_EQ(S_OK, AdoReadPieces(db->Plain(), kStoredPartPieces, first, &value));
  EXPECT_TRUE(large == bytesOf(value));
  EXPECT_EQ(3, esf::host::VariantToLong(esf::host::QueryValue(
                   db->Plain(), L"SELECT COUNT(*) FROM es_SprawozdanieFinElementXml WHERE sfex_IdElementu = ?",
                   {_variant_t(first)})));
  ASSERT_EQ(S_OK, AdoReadPieces(db->Plain(), kStoredPartPieces, first + 1, &value));
  EXPECT_TRUE(bytesOf(value).empty());
  ASSERT_EQ(S_OK, AdoReadPieces(db->Plain(), kStoredPartPieces, first + 2, &value));
  EXPECT_EQ(_variant_t(L"tekst"), value);
  ASSERT_EQ(S_OK, AdoReadPieces(db->Plain(), kStoredPartPieces, first + 3, &value));
  EXPECT_EQ(VT_NULL, value.vt);
}

// An imported part of several pieces reads back as the file gave it, through the pieces and as the data
// factory reads it, also where a character outside the Basic Multilingual Plane is cut between two pieces.
TEST_F(EsfStatementTest, ALargePartIsStoredInPiecesAndReadBackWhole) {
  // Runs of a four-byte character with a two-byte one between them, placed so that the first piece's end
  // cuts a pair (checked below).
  std::string text = "x";
  while (text.size() < kStoredPartPieces.pieceSize + 100000) {
    for (int i = 0; i < 1001; ++i) text += "\xF0\x9F\x98\x80";
    text += "\xC4\x85";
  }
  std::string file = Slurp(example_);
  const std::string opis = "Informacja dodatkowa do sprawozdania za 2020 rok";
  ASSERT_NE(std::string::npos, file.find(opis));
  file.replace(file.find(opis), opis.size(), text);
  const std::string source = dir_ + "/duze.xml";
  Spit(source, file);
  ASSERT_EQ(0, Run({"import", source, "--answer", "yes"})) << out_.str() << err_.str();

  std::unique_ptr<esf::host::HostDatabase> db;
  ASSERT_EQ(S_OK, esf::host::HostDatabase::Open(_com_util::FromUtf8(db_), &db));
  const LONG id = esf::host::VariantToLong(esf::host::QueryValue(
      db->Plain(), L"SELECT MAX(sfex_IdElementu) FROM es_SprawozdanieFinElementXml WHERE sfex_Numer = 1"));
  // A pair of surrogates is cut by a piece's end.
  bool cut = false;
  ASSERT_EQ(S_OK, AdoReadPieces(db->Plain(), kStoredPartPieces, id, [&](const BYTE* data, size_t size, size_t) {
              cut = cut || (size >= 2 && data[size - 1] >= 0xD8 && data[size - 1] <= 0xDB);
              return true;
            }));
  EXPECT_TRUE(cut);
  std::string stored;
  ASSERT_EQ(S_OK, ReadStoredXml(db->Plain(), id, stored));
  EXPECT_NE(std::string::npos, stored.find(">" + text + "<"));
  _RecordsetPtr row = esf_test::ElementRowsWithParts(db->Plain(), L"sfe_Id = ?", {_variant_t(id)});
  std::wstring held;
  ASSERT_EQ(S_OK, ReadStoredXml(row, kStoredXmlColumn, held));
  EXPECT_EQ(_com_util::FromUtf8(stored), held);
}
