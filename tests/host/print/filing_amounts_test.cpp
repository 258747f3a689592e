// Every amount row of every printed part, against the statement's own amounts read from its file with
// libxml2, past the print definitions: the public filings (filings/README.md) and a Jednostka mała 1-0E
// statement whose income-tax positions hold, besides their "Kwota", user positions and "Pozostale" of other
// amounts. A row shows the amounts of the element it stands for: a position its own, or its "Kwota" where
// the schema puts the position's amount there; a user position those of its "Kwoty".
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/data/host_database.h"
#include "tests/host/esf_command_fixture.h"
#include "tests/host/print/pdf_reading.h"
#include "tests/host/print/printed_parts.h"
#include "tests/printing/recordset_rows.h"

namespace {

using printtest::Cell;
using printtest::Row;
using printtest::Rows;
typedef std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> Document;

std::string Local(const xmlNode* n) { return reinterpret_cast<const char*>(n->name); }

std::vector<const xmlNode*> Elements(const xmlNode* n) {
  std::vector<const xmlNode*> out;
  for (const xmlNode* c = n ? n->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) out.push_back(c);
  return out;
}

// The last child of that name, as the last of two amounts is the one shown.
const xmlNode* Child(const xmlNode* n, const std::string& name) {
  const xmlNode* found = nullptr;
  for (const xmlNode* c : Elements(n))
    if (Local(c) == name) found = c;
  return found;
}

std::string Text(const xmlNode* n) {
  xmlChar* content = xmlNodeGetContent(n);
  std::string text = content ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return text;
}

Cell TextOf(const xmlNode* n) { return n ? Cell(Text(n)) : Cell(); }

const xmlNode* Find(const xmlNode* n, const std::string& name) {
  if (Local(n) == name) return n;
  for (const xmlNode* c : Elements(n))
    if (const xmlNode* found = Find(c, name)) return found;
  return nullptr;
}

// ---- the filing's amounts, by the schema's shapes ----

// Financial tables: the element holding a row's amounts, in document order, with the user's own name of a
// user position.
void AmountHolders(const xmlNode* n, std::vector<std::pair<const xmlNode*, Cell>>& holders) {
  for (const xmlNode* c : Elements(n)) {
    // A user position's amounts are its row's, found with it.
    if (Local(c) == "KwotyPozycji") continue;
    if (const xmlNode* own = Child(c, "KwotyPozycji"))
      holders.push_back({own, TextOf(Child(c, "NazwaPozycji"))});
    else if (Child(c, "KwotaA"))
      holders.push_back({c, Cell()});
    AmountHolders(c, holders);
  }
}

Row PositionAmounts(const xmlNode* holder) {
  Row row;
  for (const char* field : {"KwotaA", "KwotaB", "KwotaB1"}) row[field] = TextOf(Child(holder, field)).value_or("");
  return row;
}

// Income tax: a year's amount (RB or RP) is the year's element's text, or its amounts A to C, directly or
// in its "Kwota"; a user position's legal basis stands in its current year.
void YearAmounts(const xmlNode* year, const std::string& whole, const std::string& prefix, Row& row) {
  row[whole] = Cell();
  for (const char* part : {"KwotaA", "KwotaB", "KwotaC"}) row[prefix + part] = Cell();
  if (!year) return;
  if (Elements(year).empty()) {
    row[whole] = Text(year);
    return;
  }
  const xmlNode* kwota = Child(year, "Kwota");
  for (const char* part : {"KwotaA", "KwotaB", "KwotaC"})
    row[prefix + part] = TextOf(Child(kwota ? kwota : year, part));
}

Row TaxAmounts(const xmlNode* holder) {
  Row row;
  YearAmounts(Child(holder, "RB"), "RokBiezacy", "RB", row);
  YearAmounts(Child(holder, "RP"), "RokPoprzedni", "RP", row);
  const xmlNode* basis = Child(Child(holder, "RB"), "PodstawaPrawna");
  const std::pair<const char*, const char*> parts[] = {
      {"Art", "Artykul"}, {"Ust", "Ustep"}, {"Pkt", "Punkt"}, {"Lit", "Litera"}};
  for (const auto& [element, field] : parts) row[field] = basis ? TextOf(Child(basis, element)) : Cell();
  return row;
}

// The rows of the income-tax positions: a lettered position with the amounts of its "Kwota" (or its own),
// then its "Kwota", its user positions with their sub-positions and its "Pozostale", each with its own.
void TaxRows(const xmlNode* n, std::vector<std::pair<Row, Cell>>& rows) {
  for (const xmlNode* c : Elements(n)) {
    const std::string name = Local(c);
    if (name.rfind("P_ID_", 0) == 0) {
      const xmlNode* kwota = Child(c, "Kwota");
      rows.push_back({TaxAmounts(kwota ? kwota : c), Cell()});
    } else if (name == "Kwota" || name == "Pozostale") {
      rows.push_back({TaxAmounts(c), Cell()});
    } else if (name == "PozycjaUzytkownika" || name == "Podpozycja") {
      rows.push_back({TaxAmounts(Child(c, "Kwoty")), TextOf(Child(c, "NazwaPozycji"))});
    }
    // The amounts of a user position are its row's, never rows of their own.
    if (name != "Kwoty") TaxRows(c, rows);
  }
}

// ---- the printout's rows ----

std::string Trimmed(const Cell& name) {
  const std::string text = name.value_or("");
  const size_t from = text.find_first_not_of(' ');
  return from == std::string::npos ? "" : text.substr(from);
}

std::string Shown(const Row& row) {
  std::ostringstream text;
  for (const auto& [field, value] : row) text << field << "=" << (value ? "\"" + *value + "\"" : "Null") << " ";
  return text.str();
}

// The part's element of the filing: the root's child whose name starts as the part's do.
const xmlNode* PartElement(const xmlNode* root, LONG part) {
  static const char* const starts[] = {"", "Bilans", "RZiS", "ZestZmian", "RachPrzeplywow", "DodatkoweInformacje"};
  if (part < 1 || part > 5) return nullptr;
  for (const xmlNode* c : Elements(root))
    if (Local(c).rfind(starts[part], 0) == 0) return c;
  return nullptr;
}

// A financial table's rows with amounts (headings aside), one per element holding amounts, in order. The
// number of rows compared.
int CompareTable(const xmlNode* element, const Rows& printed) {
  Rows amounts;
  std::vector<Cell> names;
  for (const Row& row : printed)
    if (!row.at("KwotaA")->empty() || !row.at("KwotaB")->empty() || !row.at("KwotaB1")->empty()) {
      amounts.push_back({{"KwotaA", row.at("KwotaA")}, {"KwotaB", row.at("KwotaB")}, {"KwotaB1", row.at("KwotaB1")}});
      names.push_back(row.at("Nazwa"));
    }
  std::vector<std::pair<const xmlNode*, Cell>> holders;
  AmountHolders(element, holders);
  std::string listed;
  for (size_t i = 0; i < std::max(holders.size(), amounts.size()); ++i)
    listed += "\n" +
              (i < holders.size() ? Local(holders[i].first) + " " + Shown(PositionAmounts(holders[i].first)) : "") +
              " | " + (i < amounts.size() ? Trimmed(names[i]) + " " + Shown(amounts[i]) : "");
  EXPECT_EQ(holders.size(), amounts.size()) << listed;
  int compared = 0;
  for (size_t i = 0; i < holders.size() && i < amounts.size(); ++i, ++compared) {
    EXPECT_EQ(PositionAmounts(holders[i].first), amounts[i]) << "row " << i << ": " << Trimmed(names[i]);
    if (holders[i].second) {
      EXPECT_EQ(*holders[i].second, Trimmed(names[i])) << "row " << i;
    }
  }
  return compared;
}

// The income-tax rows, every field but the name, and the user's own names.
int CompareTax(const xmlNode* tax, const Rows& printed) {
  std::vector<std::pair<Row, Cell>> expected;
  TaxRows(tax, expected);
  EXPECT_EQ(expected.size(), printed.size());
  int compared = 0;
  for (size_t i = 0; i < expected.size() && i < printed.size(); ++i, ++compared) {
    Row row = printed[i];
    const std::string name = Trimmed(row["NazwaPola"]);
    row.erase("NazwaPola");
    EXPECT_EQ(expected[i].first, row) << "row " << i << " " << name << "\nfile:    " << Shown(expected[i].first)
                                      << "\nprinted: " << Shown(row);
    if (expected[i].second) {
      EXPECT_EQ(*expected[i].second, name) << "row " << i;
    }
  }
  return compared;
}

class FilingAmountsTest : public EsfCommandTest {
 protected:
  // Imports the file as statement header, and compares every amount row of each of its parts' printouts
  // with the file's amounts. The number of rows compared.
  int CompareEveryPart(const std::string& path, LONG header) {
    EXPECT_EQ(0, Run({"import", path, "--answer", "yes"})) << out_.str() << err_.str();
    const Document document(xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET), xmlFreeDoc);
    EXPECT_TRUE(document) << path;
    std::unique_ptr<esf::host::HostDatabase> db;
    EXPECT_EQ(S_OK, esf::host::HostDatabase::Open(_com_util::FromUtf8(db_), &db));
    if (!document || !db) return 0;
    const xmlNode* root = xmlDocGetRootElement(document.get());
    int compared = 0;
    printtest::ForEachPrintedPart(*db, header, [&](LONG part, const ElementPrintout& printout) {
      Rows printed;
      for (const ElementPrintout::Source& s : printout.sources)
        if (s.name == L"SF_main") printed = printtest::ReadRows(s.recordset);
      const xmlNode* element = PartElement(root, part);
      if (printed.empty() || !element) return;
      if (printed.front().count("KwotaA")) {
        compared += CompareTable(element, printed);
      } else if (const xmlNode* tax = Find(element, "InformacjaDodatkowaDotyczacaPodatkuDochodowego")) {
        compared += CompareTax(tax, printed);
      }
    });
    return compared;
  }
};

TEST_F(FilingAmountsTest, EveryAmountRowOfThePublicFilingsShowsItsElementsAmounts) {
  const char* const filings[] = {"jednostka-inna-1-2-2022.xml", "jednostka-mala-1-2-2022.xml",
                                 "jednostka-mikro-1-0E-2018.xml"};
  int compared = 0;
  for (size_t f = 0; f < std::size(filings); ++f) {
    SCOPED_TRACE(filings[f]);
    compared += CompareEveryPart(std::string(ESF_TEST_DATA) + "/print/filings/" + filings[f], LONG(f + 1));
  }
  EXPECT_GT(compared, 200);
}

// The lettered rows B, D, E and G show their "Kwota", never the "Pozostale" written after it, on paper too.
TEST_F(FilingAmountsTest, AnIncomeTaxPositionShowsItsKwotaNotTheElementsAfterIt) {
  const std::string file = std::string(ESF_TEST_DATA) + "/print/mala-1-0E-podatek.xml";
  EXPECT_GT(CompareEveryPart(file, 1), 20);
  const std::string pdf = dir_ + "/podatek.pdf";
  ASSERT_EQ(0, Run({"print", "1", "--part", "5", "--out", pdf})) << err_.str();
  const std::string words = pdftest::Words(pdf);
  const std::pair<const char*, const char*> rows[] = {
      {"B.Przychodyzwolnionezopodatkowania", "41250,0038900,50"},
      {"D.Przychodypodlegająceopodatkowaniawrokubieżącym,ujętewksięgachrachunkowychlatubiegłychwtym:",
       "23069281,6117628332,42"},
      {"E.Kosztyniestanowiącekosztówuzyskaniaprzychodów", "312418,77"},
      {"G.Kosztyuznawanezakosztyuzyskaniaprzychodówwrokubieżącymujętewksięgachlatubiegłych,wtym:", "145932,1899870,66"},
  };
  for (const auto& [label, amounts] : rows) {
    const size_t at = words.find(label);
    ASSERT_NE(std::string::npos, at) << label << "\n" << words;
    EXPECT_EQ(std::string(amounts), words.substr(at + std::strlen(label), std::strlen(amounts))) << label;
  }
}

}  // namespace
