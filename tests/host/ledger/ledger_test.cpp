// The host's books: formulas over account figures computed from a small ledger, the CSV loader's
// refusals (nothing stored), the esf ledger command, and the fiscal-year object.
#include <fstream>
#include <sstream>
#include <string_view>

#include "host/data/sql_util.h"
#include "host/esf_cli.h"
#include "host/ledger/formula.h"
#include "host/ledger/ledger_books.h"
#include "host/ledger/ledger_csv.h"
#include "morfalon/vkt_host.h"
#include "platform/base/clock.h"
#include "platform/com/variant_util.h"
#include "tests/framework/objects/test_object.h"

namespace {

using esf::host::ledger::ComputeStatement;
using esf::host::ledger::Formula;
using esf::host::ledger::LedgerLoadCounts;
using esf::host::ledger::LoadLedgerCsv;

// Two fiscal years far from today's. 2040: 100 opens at 500.00 debit, 201-1 at 40.00 debit and 30.00
// credit (kept as given), 800 at 510.00 credit. 2041 opens with 100 at 700.00; its postings move 100,
// 201-1 (which ends on the credit side), 202-1 (debit side) and 700.
const char kSmallLedger[] =
    "year;2040;2040-01-01;2040-12-31\n"
    "year;2041;2041-01-01;2041-12-31;current\n"
    "account;100;Kasa\n"
    "account;201-1;Odbiorca A\n"
    "account;202-1;Dostawca B\n"
    "account;700;Sprzedaż\n"
    "account;800;Kapitał\n"
    "opening;2040;100;500.00;0\n"
    "opening;2040;201-1;40,00;30\n"
    "opening;2040;800;0;510.00\n"
    "posting;2040-06-01;201-1;700;10.00\n"
    "opening;2041;100;700.00;0\n"
    "opening;2041;800;0;700.00\n"
    "posting;2041-02-01;100;201-1;250.50\n"
    "posting;2041-03-01;201-1;700;100.25\n"
    "posting;2041-04-01;202-1;100;80.00\n"
    "posting;2041-05-01;100;700;19.50\n"
    "posting;2041-12-31;700;100;-5.00;storno\n";

class Ledger : public esf_test::HostDbFixture {
 protected:
  // Loads csv, which must load whole; what it stored is counted in *counts when asked.
  void Load(const std::string& csv, LedgerLoadCounts* counts = nullptr) {
    LedgerLoadCounts own;
    std::vector<std::string> errors;
    ASSERT_TRUE(LoadLedgerCsv(Plain(), csv, counts ? counts : &own, &errors)) << (errors.empty() ? "" : errors.front());
  }
  LONG YearId(const wchar_t* name) {
    return esf::host::VariantToLong(
        esf::host::QueryValue(Plain(), L"SELECT robr_Id FROM pd_RokObrotowy WHERE robr_Nazwa = ?", {_variant_t(name)}));
  }
  LONG Statement(const wchar_t* name) {
    return esf::host::VariantToLong(
        esf::host::QueryValue(Plain(), L"SELECT sf_Id FROM sf_Sprawozdanie WHERE sf_Nazwa = ?", {_variant_t(name)}));
  }
};

std::string Day(const _variant_t& value) {
  SYSTEMTIME st{};
  VariantTimeToSystemTime(static_cast<double>(value), &st);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", st.wYear, st.wMonth, st.wDay);
  return text;
}

// Whole grosze of a currency value; -1 for NULL, so that "no amount" shows in the table.
int64_t Grosze(const _variant_t& v) { return v.vt == VT_CY ? v.cyVal.int64 / 100 : v.vt == VT_NULL ? -1 : -2; }

TEST_F(Ledger, FormulasOverAccountFiguresOfTheYearAndTheYearBefore) {
  const struct {
    const char* formula;
    int64_t current, previous;  // grosze; -1: no amount
  } cases[] = {
      {"BOWn(100)", 70000, 50000},
      {"BOMa(201-1)", 0, 3000},
      {"BO(201-1)", 0, 1000},
      {"Wn(100)", 27000, 0},
      {"Ma(100)", 7500, 0},  // 80.00 and the reversal -5.00
      {"Wn(201*)", 10025, 1000},
      {"S(100)", 89500, 50000},    // 700 + 250.50 + 19.50 - 80 - (-5)
      {"S(201-1)", -15025, 2000},  // 100.25 - 250.50: the credit side
      {"SWn(20*)", 8000, 2000},    // 202-1 on the debit side; 201-1 on the credit side counts nothing
      {"SMa(20*)", 15025, 0},
      {"SWn(201-1, 202-1)", 8000, 2000},
      {"SWn(20*, 201-1)", 8000, 2000},  // an account matched twice counts once
      {"-S(700)", 12475, 1000},         // 100.25 + 19.50 - (-5.00)
      {"s(100) - sma(20*) + bown(800)", 74475, 50000},
      {"S(*)", 0, 0},   // the books balance
      {"S(9*)", 0, 0},  // no account: nothing
      {"S(10)", 0, 0},  // an exact number, not a prefix
      {"", -1, -1},     // a position without amounts
  };
  std::string csv = std::string(kSmallLedger) + "statement;Cases\n";
  for (const auto& c : cases) csv += std::string("position;1;1;;\"") + c.formula + "\"\n";
  Load(csv);
  _RecordsetPtr rs;
  ASSERT_EQ(S_OK, ComputeStatement(Plain(), Statement(L"Cases"), YearId(L"2041"), &rs));
  ASSERT_EQ(LONG(std::size(cases)), rs->GetRecordCount());
  rs->MoveFirst();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.formula);
    EXPECT_EQ(c.current, Grosze(rs->GetCollect(L"W2")));
    EXPECT_EQ(c.previous, Grosze(rs->GetCollect(L"W1")));
    rs->MoveNext();
  }
  // The first year (the one a new database starts with) has no year before it: no amounts of the
  // previous year at all.
  const LONG first = esf::host::VariantToLong(Scalar(L"SELECT MIN(robr_Id) FROM pd_RokObrotowy"));
  ASSERT_EQ(S_OK, ComputeStatement(Plain(), Statement(L"Cases"), first, &rs));
  rs->MoveFirst();
  EXPECT_EQ(0, Grosze(rs->GetCollect(L"W2")));
  EXPECT_EQ(VT_NULL, rs->GetCollect(L"W1").vt);
}

// Sums past what an amount holds (922337203685477.58) are refused naming the position and the year, never
// wrapped: many large postings to one account, one account added by many terms, and the year before.
TEST_F(Ledger, ASumPastTheRangeOfAnAmountIsRefusedNamingItsPosition) {
  std::string postings;
  for (int i = 0; i < 93; ++i) postings += "posting;2041-03-01;201-1;700;9999999999999.99\n";
  // One account of a single large posting, added 140 times (a formula is at most 1000 characters).
  std::string many = "Wn(9)";
  for (int i = 1; i < 140; ++i) many += "+Wn(9)";
  std::string before;
  for (int i = 0; i < 93; ++i) before += "posting;2040-03-01;8;700;9999999999999.99\n";
  for (int i = 0; i < 92; ++i) before += "posting;2041-03-01;202-1;700;9999999999999.99\n";
  // Postings to one account whose sum passes even what 64 bits of grosze hold: the database sums them
  // without failing, and only the position that takes that account is refused.
  std::string beyond;
  for (int i = 0; i < 9300; ++i) beyond += "posting;2041-03-01;6;700;9999999999999.99\n";
  Load(std::string(kSmallLedger) + "account;6;Ogromne\naccount;8;Dawne\naccount;9;Duże\n" + postings + before + beyond +
       "statement;Beyond\nposition;1;1;;Wn(202-1)\nposition;2;1;;Ma(6) - Wn(6)\n" +
       "posting;2041-03-02;9;700;9999999999999.99\n" +
       "statement;Fits\nposition;1;1;;Wn(202-1)\n"
       "statement;Postings\nposition;1;1;;S(100)\nposition;2;1;;Wn(201-1)\n"
       "statement;Terms\nposition;1;1;;\"" +
       many +
       "\"\n"
       "statement;Before\nposition;1;1;;SWn(8)\n");
  _RecordsetPtr rs;
  // Within the range, however large its figures, a sum is exact.
  ASSERT_EQ(S_OK, ComputeStatement(Plain(), Statement(L"Fits"), YearId(L"2041"), &rs));
  rs->MoveFirst();
  EXPECT_EQ(int64_t(999999999999999) * 92 + 8000, Grosze(rs->GetCollect(L"W2")));
  const struct {
    const wchar_t* statement;
    const char* said;
  } cases[] = {
      {L"Postings", "Position 2 of the host statement definition \"Postings\": its amount for the fiscal year 2041"},
      {L"Terms", "Position 1 of the host statement definition \"Terms\": its amount for the fiscal year 2041"},
      {L"Before", "Position 1 of the host statement definition \"Before\": its amount for the fiscal year 2040"},
      {L"Beyond", "Position 2 of the host statement definition \"Beyond\": its amount for the fiscal year 2041"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    rs = nullptr;
    EXPECT_EQ(E_FAIL, ComputeStatement(Plain(), Statement(c.statement), YearId(L"2041"), &rs));
    const std::string why = ErrorDescription();
    EXPECT_NE(std::string::npos, why.find(c.said)) << why;
    EXPECT_NE(std::string::npos, why.find("leaves the range of an amount (at most 922337203685477.58 either way)."))
        << why;
    EXPECT_EQ(nullptr, rs.GetInterfacePtr());
  }
}

TEST_F(Ledger, TheSourceRowsCarryIdLevelAndUserRowTitles) {
  Load(std::string(kSmallLedger) +
       "statement;Tree;201\n"
       "position;1;1;Aktywa;S(100)\n"
       "position;2;2;;S(100)\n"
       "position;;3;Kasa główna;S(100)\n"
       "position;89;1;Pasywa;-S(800)\n");
  _RecordsetPtr rs;
  ASSERT_EQ(S_OK, ComputeStatement(Plain(), Statement(L"Tree"), YearId(L"2041"), &rs));
  const struct {
    VARTYPE idType;
    LONG id, level;
    const wchar_t* title;
  } rows[] = {
      {VT_I4, 1, 1, L"Aktywa"}, {VT_I4, 2, 2, nullptr}, {VT_NULL, 0, 3, L"Kasa główna"}, {VT_I4, 89, 1, L"Pasywa"}};
  rs->MoveFirst();
  for (const auto& r : rows) {
    const _variant_t id = rs->GetCollect(L"IdXmlDef");
    ASSERT_EQ(r.idType, id.vt);
    if (r.idType == VT_I4) {
      EXPECT_EQ(r.id, id.lVal);
    }
    EXPECT_EQ(_variant_t(r.level), rs->GetCollect(L"Level"));
    const _variant_t title = rs->GetCollect(L"E1");
    if (r.title) {
      EXPECT_EQ(std::wstring(r.title), std::wstring(title.bstrVal));
    } else {
      EXPECT_EQ(VT_NULL, title.vt);
    }
    rs->MoveNext();
  }
  EXPECT_TRUE(rs->GetadoEOF());
  EXPECT_EQ(1,
            esf::host::VariantToLong(esf::host::QueryValue(
                Plain(), L"SELECT COUNT(*) FROM sf_Sprawozdanie WHERE sf_Nazwa = 'Tree' AND sf_EsfTypZrodla = 201")));
}

TEST_F(Ledger, ComputingFailsClearlyWithoutDefinitionYearOrWithABadStoredFormula) {
  Load(std::string(kSmallLedger) + "statement;Good\nposition;1;1;;S(100)\n");
  _RecordsetPtr rs;
  EXPECT_EQ(E_INVALIDARG, ComputeStatement(Plain(), 999, YearId(L"2041"), &rs));
  EXPECT_NE(std::string::npos, ErrorDescription().find("no host statement definition 999"));
  EXPECT_EQ(E_FAIL, ComputeStatement(Plain(), Statement(L"Good"), 999, &rs));
  EXPECT_NE(std::string::npos, ErrorDescription().find("no fiscal year 999"));
  // A formula stored by other means than the loader is parsed again: never trusted, never SQL.
  esf::host::ExecuteSql(Plain(), L"UPDATE sf_Pozycja SET sfp_Formula = 'S(100); DROP TABLE ks_Konto'");
  EXPECT_EQ(E_FAIL, ComputeStatement(Plain(), Statement(L"Good"), YearId(L"2041"), &rs));
  EXPECT_NE(std::string::npos, ErrorDescription().find("Position 1 of the host statement definition \"Good\""));
  EXPECT_EQ(nullptr, rs.GetInterfacePtr());
  EXPECT_EQ(5, Count(L"ks_Konto"));
}

TEST(LedgerFormula, MalformedFormulasAreRefusedNamingThePlace) {
  const struct {
    const wchar_t* text;
    const wchar_t* error;
  } cases[] = {
      {L"S(100", L"',' or ')' expected at character 6"},
      {L"S(100) S(200)", L"'+' or '-' expected at character 8"},
      {L"X(100)", L"unknown function 'X' at character 1"},
      {L"S 100", L"'(' expected at character 3"},
      {L"S()", L"an account number or prefix expected at character 3"},
      {L"S(1*0)", L"',' or ')' expected at character 5"},
      {L"+", L"a function"},
      {L"S(100) +", L"a function"},
      {L"S(100'; --)", L"',' or ')' expected at character 6"},
      {L"1000", L"a function"},
  };
  for (const auto& c : cases) {
    Formula f;
    std::wstring error;
    EXPECT_FALSE(Formula::Parse(c.text, &f, &error)) << _com_util::ToUtf8(c.text);
    EXPECT_NE(std::wstring::npos, error.find(c.error)) << _com_util::ToUtf8(error);
    EXPECT_TRUE(f.Empty());
  }
}

// Each refused file: the line and the reason; the database keeps what it had.
TEST_F(Ledger, BadLinesAreRefusedWithTheirNumbersAndNothingIsStored) {
  Load(kSmallLedger);
  const struct {
    std::string_view csv;
    const char* error;
  } cases[] = {
      {"account;300;Materiały\nbogus;1\n", "line 2: unknown record 'bogus'"},
      {"account;300;Materiały\naccount;300;Znowu\n", "line 2: the account '300' exists already"},
      {"account;100;Kasa\n", "line 1: the account '100' exists already"},
      // Names and numbers as a person reads them: letter case and runs of blanks make no other one.
      {"account;K-1;Materiały\naccount;k-1;Znowu\n", "line 2: the account 'k-1' exists already"},
      {"statement;Bilans  roczny\nstatement;BILANS ROCZNY\n", "line 2: the statement 'BILANS ROCZNY' exists already"},
      {"account;30 0;X\n", "line 1: '30 0' is no account number"},
      {"account;300\n", "line 1: wrong number of fields (account;NUMBER;NAME)"},
      {"posting;2041-02-30;100;700;1.00\n", "line 1: there is no day '2041-02-30'"},
      {"posting;2039-12-31;100;700;1.00\n", "line 1: no fiscal year holds the date 2039-12-31"},
      {"posting;2041-02-01;100;999;1.00\n", "line 1: unknown account '999'"},
      {"posting;2041-02-01;100;100;1.00\n", "line 1: the debit and the credit account are the same"},
      {"posting;2041-02-01;100;700;1.005\n", "line 1: the amount '1.005' has more than two decimals"},
      {"posting;2041-02-01;100;700;0\n", "line 1: the amount is zero"},
      {"opening;2041;100;-1.00;0\n", "line 1: an opening amount is negative"},
      {"opening;2041;100;1.00;0\n", "line 1: the account '100' has an opening balance in '2041' already"},
      {"opening;2099;100;1.00;0\n", "line 1: unknown fiscal year '2099'"},
      {"year;2041;2041-01-01;2041-06-30\n", "line 1: the fiscal year '2041' exists with other dates"},
      {"year;X;2040-07-01;2041-06-30\n", "line 1: the year overlaps the fiscal year '2040'"},
      {"year;2050;2050-12-31;2050-01-01\n", "line 1: the year ends before it starts"},
      {"year;2050;2050-01-01;2050-12-31;now\n", "line 1: 'current' or nothing expected"},
      {"year;2050;2050-01-01;2050-12-31;current\nyear;2051;2051-01-01;2051-12-31;current\n",
       "line 2: a second year is marked current"},
      {"position;1;1;;S(100)\n", "line 1: a position before any statement"},
      {"statement;S\nposition;1;2;;S(100)\n", "line 2: the level is a number from 1 to 1"},
      {"statement;S\nposition;;1;;S(100)\n", "line 2: a user row needs a title"},
      {"statement;S\nposition;x;1;;S(100)\n", "line 2: the position id is a whole number"},
      {"statement;S\nposition;1;1;;S(100\n", "line 2: formula: ',' or ')' expected at character 6"},
      {"statement;S;999\n", "line 1: the type is an element type code from 101 to 604"},
      {"statement;S\nstatement;S\n", "line 2: the statement 'S' exists already"},
      {"statement;S;999\nposition;1;1;;S(100)\n", "line 2: the statement of this position was refused"},
      {"account;\"300;Mat\n", "line 1: a quoted field is not closed"},
      {"account;\"300\"x;Mat\n", "line 1: text after a quoted field"},
      // Text that is not UTF-8 (here code page 1250), cut short or overlong, and a NUL byte.
      {"account;300;Materia\xB3y\n", "line 1: bytes that are not UTF-8 at column 20"},
      {"account;300;Mat\naccount;301;Kasa \xC5\n", "line 2: bytes that are not UTF-8 at column 18"},
      {"account;300;\xC0\xAF\n", "line 1: bytes that are not UTF-8 at column 13"},
      {std::string_view("account;300;Mat\0eria\xC5\x82y\n", 24), "line 1: a NUL byte at column 16"},
      {std::string_view("account;300;Mat\n\0\n", 18), "line 2: a NUL byte at column 1"},
      // A good line after a bad one is not stored either.
      {"posting;2041-02-01;100;999;1.00\naccount;300;Materiały\n", "line 1: unknown account '999'"},
  };
  const LONG current = YearId(L"2041");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.csv));
    LedgerLoadCounts counts;
    std::vector<std::string> errors;
    EXPECT_FALSE(LoadLedgerCsv(Plain(), std::string(c.csv), &counts, &errors));
    std::string all;
    for (const std::string& e : errors) all += e + "\n";
    EXPECT_NE(std::string::npos, all.find(c.error)) << all;
    EXPECT_EQ(0, counts.accounts + counts.postings + counts.years + counts.statements);
    EXPECT_EQ(5, Count(L"ks_Konto"));
    EXPECT_EQ(6, Count(L"ks_Zapis"));
    EXPECT_EQ(5, Count(L"ks_BilansOtwarcia"));
    EXPECT_EQ(0, Count(L"sf_Sprawozdanie"));
    EXPECT_EQ(0, Count(L"sf_Pozycja"));
    EXPECT_EQ(_variant_t(current), Scalar(L"SELECT robr_Id FROM pd_RokObrotowy WHERE robr_Biezacy = 1"));
  }
  // Every bad line is named, up to the limit.
  std::string many;
  for (int i = 0; i < 150; ++i) many += "account;bad account;x\n";
  LedgerLoadCounts counts;
  std::vector<std::string> errors;
  EXPECT_FALSE(LoadLedgerCsv(Plain(), many, &counts, &errors));
  ASSERT_EQ(esf::host::ledger::kMaxLedgerErrors + 1, errors.size());
  EXPECT_NE(std::string::npos, errors[99].find("line 100:"));
  EXPECT_EQ("further errors are not listed", errors.back());
}

// An amount is taken in every form a field takes it, up to 15 digits, 14 of them before the mark, and a date
// from the year 100; what is refused is refused with its own reason.
TEST_F(Ledger, AmountsAndDatesAreTakenAsAFieldTakesThemOrRefusedWithTheirReason) {
  Load(
      "year;Dawny;0100-01-01;1899-12-31\n"
      "account;100;Kasa\n"
      "account;700;Sprzedaż\n");
  const struct {
    std::string amount;
    int64_t grosze;     // stored, when error is null
    const char* error;  // what the reason begins with
  } amounts[] = {
      {"1 234,50", 123450, nullptr},
      {"1\xC2\xA0"
       "234,50",
       123450, nullptr},  // a no-break space
      {"1\xE2\x80\xAF"
       "234.5",
       123450, nullptr},  // a narrow one
      {"-0,5", -50, nullptr},
      {"+12", 1200, nullptr},
      {"12 345 678 901 234", 1234567890123400, nullptr},
      {"-12345678901234.5", -1234567890123450, nullptr},
      {"0,10", 10, nullptr},
      {"123456789012345", 0, "the amount '123456789012345' has more than 14 digits before the decimal mark"},
      {"12345678901234.56", 0, "the amount '12345678901234.56' has more than 15 digits"},
      {"1,005", 0, "the amount '1,005' has more than two decimals"},
      {"1,2,3", 0, "'1,2,3' is no amount"},
      {"1e5", 0, "'1e5' is no amount"},
      {"-", 0, "'-' is no amount"},
      {"", 0, "an amount is empty"},
      {"0,00", 0, "the amount is zero"},
  };
  for (const auto& a : amounts) {
    SCOPED_TRACE(a.amount);
    const std::string csv = "posting;1899-06-30;100;700;" + a.amount + "\n";
    LedgerLoadCounts counts;
    std::vector<std::string> errors;
    const bool loaded = LoadLedgerCsv(Plain(), csv, &counts, &errors);
    if (a.error) {
      EXPECT_FALSE(loaded);
      ASSERT_FALSE(errors.empty());
      EXPECT_EQ(0u, errors.front().rfind(std::string("line 1: ") + a.error, 0)) << errors.front();
      continue;
    }
    ASSERT_TRUE(loaded) << (errors.empty() ? "" : errors.front());
    EXPECT_EQ(a.grosze, Grosze(Scalar(L"SELECT zap_Kwota FROM ks_Zapis ORDER BY zap_Id DESC LIMIT 1")));
  }
  const struct {
    const char* date;
    DATE stored;
    const char* error;
  } dates[] = {
      {"1899-12-31", EsfDate(1899, 12, 31), nullptr},
      {"0100-01-01", EsfDate(100, 1, 1), nullptr},
      {"1850-2-3", EsfDate(1850, 2, 3), nullptr},
      {"31.12.1899", EsfDate(1899, 12, 31), nullptr},
      {"0099-12-31", 0, "the date '0099-12-31' is before 0100-01-01"},
      {"1900-02-29", 0, "there is no day '1900-02-29'"},
      {"1899/12/31", 0, "'1899/12/31' is no date of the form YYYY-MM-DD"},
      {"", 0, "a date is empty"},
  };
  for (const auto& d : dates) {
    SCOPED_TRACE(d.date);
    const std::string csv = std::string("posting;") + d.date + ";100;700;1,00\n";
    LedgerLoadCounts counts;
    std::vector<std::string> errors;
    const bool loaded = LoadLedgerCsv(Plain(), csv, &counts, &errors);
    if (d.error) {
      EXPECT_FALSE(loaded);
      ASSERT_FALSE(errors.empty());
      EXPECT_EQ(0u, errors.front().rfind(std::string("line 1: ") + d.error, 0)) << errors.front();
      continue;
    }
    ASSERT_TRUE(loaded) << (errors.empty() ? "" : errors.front());
    EXPECT_EQ(d.stored, double(Scalar(L"SELECT zap_Data FROM ks_Zapis ORDER BY zap_Id DESC LIMIT 1")));
  }
}

// The file is loaded as it is read: a read that fails part of the way stores nothing, not even the lines
// before it.
TEST_F(Ledger, AFileWhoseReadingFailsStoresNothing) {
  Load(kSmallLedger);
  struct Failing : std::streambuf {
    std::string text = "account;300;Materiały\nposting;2041-02-01;100;300;1.00\n";
    Failing() { setg(text.data(), text.data(), text.data() + text.size()); }
    int_type underflow() override { throw std::ios_base::failure("the disk is gone"); }
  } buffer;
  std::istream in(&buffer);
  LedgerLoadCounts counts;
  std::vector<std::string> errors;
  EXPECT_FALSE(LoadLedgerCsv(Plain(), in, &counts, &errors));
  EXPECT_EQ(std::vector<std::string>{"the file cannot be read after line 2"}, errors);
  EXPECT_EQ(0, counts.accounts + counts.postings);
  EXPECT_EQ(5, Count(L"ks_Konto"));
  EXPECT_EQ(6, Count(L"ks_Zapis"));
}

TEST_F(Ledger, LoadingCountsRecordsNamesExistingYearsAndMovesTheCurrentYear) {
  const LONG today = esf::host::VariantToLong(Scalar(L"SELECT robr_Id FROM pd_RokObrotowy WHERE robr_Biezacy = 1"));
  ASSERT_LT(0, today);
  LedgerLoadCounts counts;
  // BOM, CRLF, comments, blank lines and quoted fields.
  const std::string csv = "\xEF\xBB\xBF# chart\r\n\r\n" + std::string(kSmallLedger) +
                          "account;\"300\";\"Materiały; \"\"A\"\"\"\r\n  # indented comment\n"
                          "statement;\"B; 1\";201\nposition;1;1;;S(300)\n";
  ASSERT_NO_FATAL_FAILURE(Load(csv, &counts));
  EXPECT_EQ(2, counts.years);
  EXPECT_EQ(6, counts.accounts);
  EXPECT_EQ(5, counts.openings);
  EXPECT_EQ(6, counts.postings);
  EXPECT_EQ(1, counts.statements);
  EXPECT_EQ(1, counts.positions);
  EXPECT_EQ(_variant_t(L"Materiały; \"A\""), Scalar(L"SELECT ks_Nazwa FROM ks_Konto WHERE ks_Numer = '300'"));
  EXPECT_EQ(_variant_t(YearId(L"2041")), Scalar(L"SELECT robr_Id FROM pd_RokObrotowy WHERE robr_Biezacy = 1"));
  EXPECT_EQ(1, Count(L"pd_RokObrotowy WHERE robr_Biezacy = 1"));
  // A year that exists with the same dates is named, not added, and may become current again.
  const _variant_t name = Scalar(L"SELECT robr_Nazwa FROM pd_RokObrotowy WHERE robr_Id = " + std::to_wstring(today));
  const _variant_t from = Scalar(L"SELECT robr_DataOd FROM pd_RokObrotowy WHERE robr_Id = " + std::to_wstring(today));
  const _variant_t to = Scalar(L"SELECT robr_DataDo FROM pd_RokObrotowy WHERE robr_Id = " + std::to_wstring(today));
  const std::string again = "year;" + std::string(_bstr_t(name)) + ";" + Day(from) + ";" + Day(to) + ";current\n";
  ASSERT_NO_FATAL_FAILURE(Load(again, &counts));
  EXPECT_EQ(0, counts.years);
  EXPECT_EQ(_variant_t(today), Scalar(L"SELECT robr_Id FROM pd_RokObrotowy WHERE robr_Biezacy = 1"));
}

const char kCompany[] =
    "voivodeship;małopolskie\n"
    "commune;Wieliczka;wielicki;małopolskie\n"
    "country;PL;Polska\n"
    "pkd;4690Z;Sprzedaż hurtowa niewyspecjalizowana\n"
    "company;Przykład sp. z o.o.;526-000-12-46;PL;małopolskie;wielicki;Wieliczka;Wieliczka;Polna;3;32-020\n";

TEST_F(Ledger, TheCompanyAndItsDictionaryRowsMakeTheAddressOfAnIntroduction) {
  LedgerLoadCounts counts;
  std::vector<std::string> errors;
  ASSERT_NO_FATAL_FAILURE(Load(kCompany, &counts));
  EXPECT_EQ(4, counts.dictionaryRows);
  EXPECT_EQ(1, counts.companies);
  // The address as the introduction of a new statement reads it.
  EXPECT_EQ(_variant_t(L"Przykład sp. z o.o.|Polna|3|32-020|Wieliczka|Wieliczka|wielicki|małopolskie"),
            Scalar(L"SELECT adr_NazwaPelna || '|' || adr_Ulica || '|' || adr_NrDomu || '|' || adr_Kod || '|' || "
                   L"adr_Miejscowosc || '|' || gm_Nazwa || '|' || gm_Powiat || '|' || woj_Nazwa FROM adr__Ewid "
                   L"JOIN sl_Panstwo ON pa_Id = adr_IdPanstwo AND pa_KodPanstwaUE = 'PL' JOIN sl_Wojewodztwo ON "
                   L"woj_Id = adr_IdWojewodztwo JOIN sl_Gmina ON gm_Id = adr_IdGminy AND gm_IdWojewodztwa = woj_Id "
                   L"WHERE adr_TypAdresu = 8 AND adr_IdObiektu = 1"));
  EXPECT_EQ(_variant_t(L"Sprzedaż hurtowa niewyspecjalizowana"),
            Scalar(L"SELECT pkd_Opis FROM sl_KodPKD WHERE pkd_Kod = '4690Z'"));
  // The country is offered by a foreign address too, whose list reads its own dictionary.
  EXPECT_EQ(_variant_t(L"PL|Polska"), Scalar(L"SELECT krp_Kod || '|' || krp_Nazwa FROM sl_KrajPochodzenia"));

  const struct {
    const char* csv;
    const char* error;
  } cases[] = {
      {"voivodeship;\n", "line 1: the voivodeship's name is empty"},
      {"commune;Niepołomice;wielicki;śląskie\n", "line 1: unknown voivodeship 'śląskie'"},
      {"commune;Niepołomice;;małopolskie\n", "line 1: the district is empty"},
      {"country;pl;Polska\n", "line 1: the country code is two capital letters"},
      {"pkd;;Bez kodu\n", "line 1: the PKD code is empty"},
      {"pkd;12345678901;X\n", "line 1: the PKD code longer than 10 characters"},
      {"company;Druga;1;PL;małopolskie;wielicki;Wieliczka;Wieliczka;Polna;3;32-020\n",
       "line 1: the company is defined already"},
      {"company;Druga;1;DE;małopolskie;krakowski;Wieliczka;Wieliczka;Polna;3;32-020\n", "line 1: unknown country 'DE'"},
      {"company;Druga;1;PL;małopolskie;krakowski;Wieliczka;Wieliczka;Polna;3;32-020\n",
       "line 1: unknown commune 'Wieliczka|krakowski'"},
      {"company;Druga;;PL;małopolskie;wielicki;Wieliczka;Wieliczka;Polna;3\n", "line 1: wrong number of fields"},
      // Dictionary rows before a refused line are not stored either.
      {"pkd;0111Z;Uprawa zbóż\nvoivodeship;śląskie\ncountry;PL;Polska\ncommune;X;;śląskie\n",
       "line 4: the district is empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.csv);
    EXPECT_FALSE(LoadLedgerCsv(Plain(), c.csv, &counts, &errors));
    std::string all;
    for (const std::string& e : errors) all += e + "\n";
    EXPECT_NE(std::string::npos, all.find(c.error)) << all;
    EXPECT_EQ(0, counts.dictionaryRows + counts.companies);
    EXPECT_EQ(1, Count(L"sl_Wojewodztwo"));
    EXPECT_EQ(1, Count(L"sl_Gmina"));
    EXPECT_EQ(1, Count(L"sl_Panstwo"));
    EXPECT_EQ(1, Count(L"sl_KodPKD"));
    EXPECT_EQ(1, Count(L"adr__Ewid"));
  }
  // Rows the dictionaries hold already are named, not added: the same file loads into a database whose
  // dictionaries came from elsewhere.
  ASSERT_NO_FATAL_FAILURE(
      Load("voivodeship;małopolskie\ncommune;Wieliczka;wielicki;małopolskie\ncountry;PL;Polska\npkd;4690Z;Inny opis\n",
           &counts));
  // So are rows spelled in other letter case: they are the same rows as a person reads them.
  ASSERT_NO_FATAL_FAILURE(
      Load("voivodeship;Małopolskie\ncommune;WIELICZKA;Wielicki;MAŁOPOLSKIE\npkd;4690z;Inny opis\n", &counts));
  EXPECT_EQ(0, counts.dictionaryRows);
  for (const wchar_t* table : {L"sl_Wojewodztwo", L"sl_Gmina", L"sl_Panstwo", L"sl_KrajPochodzenia", L"sl_KodPKD"})
    EXPECT_EQ(1, Count(table));
  EXPECT_EQ(_variant_t(L"Sprzedaż hurtowa niewyspecjalizowana"), Scalar(L"SELECT pkd_Opis FROM sl_KodPKD"));
}

// A definition with a required text, a label, a pick list and a subtype grid whose subtype's
// definition comes after it in the file.
const char kObjectDefinition[] =
    "object;K;Karta\n"
    "tab;Dane\n"
    "field;T;0;Tekst:;foo_Tekst;;;required\n"
    "field;L;5;Nagłówek\n"
    "field;W;4;Wybór:;foo_Wybor;\"SELECT uz_Id, uz_Nazwa FROM pd_Uzytkownik WHERE {filtr}\"\n"
    "field;P;16;Pozycje:;;;7\n"
    "object;K.7;Pozycja;7\n"
    "tab;Pozycja\n"
    "field;O;0;Opis:;fopz_Tekst\n";

TEST_F(Ledger, ObjectDefinitionsAreStoredAsTheirRecordsSayOrNotAtAll) {
  LedgerLoadCounts counts;
  std::vector<std::string> errors;
  ASSERT_NO_FATAL_FAILURE(Load(kObjectDefinition, &counts));
  EXPECT_EQ(2, counts.definitions);
  EXPECT_EQ(2, counts.tabs);
  EXPECT_EQ(5, counts.fields);
  EXPECT_EQ(_variant_t(L"K|Karta|0;K.7|Pozycja|7"),
            Scalar(L"SELECT group_concat(fod_Kod || '|' || fod_Tytul || '|' || fod_IdPodtypu, ';') FROM "
                   L"(SELECT * FROM fo_Definicja ORDER BY fod_Id)"));
  // Name, kind, page, order, label, label text, column, SQL, required, subtype: as the window reads them.
  EXPECT_EQ(_variant_t(L"T|0|Dane|1|Tekst:||foo_Tekst||1|0;L|5|Dane|2||Nagłówek|||0|0;"
                       L"W|4|Dane|3|Wybór:||foo_Wybor|SELECT uz_Id, uz_Nazwa FROM pd_Uzytkownik WHERE {filtr}|0|0;"
                       L"P|16|Dane|4|Pozycje:||||0|7;O|0|Pozycja|1|Opis:||fopz_Tekst||0|0"),
            Scalar(L"SELECT group_concat(fop_Nazwa || '|' || fop_Rodzaj || '|' || foz_Nazwa || '|' || fop_Lp || '|' || "
                   L"IFNULL(fop_Etykieta, '') || '|' || IFNULL(fop_Tekst, '') || '|' || IFNULL(fop_Kolumna, '') || '|' "
                   L"|| IFNULL(fop_Sql, '') || '|' || fop_Wymagane || '|' || fop_IdPodtypu, ';') FROM (SELECT * FROM "
                   L"fo_Pole JOIN fo_Zakladka ON foz_Id = fop_IdZakladki ORDER BY fop_Id)"));

  const struct {
    const char* csv;
    const char* error;
  } cases[] = {
      {"tab;Dane\n", "line 1: a tab before any object"},
      {"field;X;0;X:;foo_Tekst\n", "line 1: a field before any object"},
      {"object;N;Nowa\nfield;X;0;X:;foo_Tekst\n", "line 2: a field before any tab of its object"},
      {"object;K;Znowu\n", "line 1: the object definition 'K' exists already"},
      {"object;k;Znowu\n", "line 1: the object definition 'k' exists already"},
      {"numbering;Umowy;UM/{nr}\nnumbering;UMOWY;U{nr}\n", "line 2: the numbering format 'UMOWY' exists already"},
      {"object;N;N\ntab;D\nfield;Tytul;0;X:;foo_Tekst\nfield;tytul;1;Y:;foo_Kwota\n",
       "line 4: the object has a field 'tytul' already"},
      {"object;N;Nowa;7\n", "line 1: subtype 7 has a definition already"},
      {"object;;Bez kodu\n", "line 1: the code is 1 to 20 characters"},
      {"object;N;Nowa;x\n", "line 1: the subtype id is a whole number from 1"},
      {"object;N;Nowa;1;U;2\n", "line 1: wrong number of fields (object;CODE;TITLE[;SUBTYPE_ID[;NUMBERING]])"},
      {"object;N;Nowa;;Umowy\n", "line 1: no numbering format 'Umowy' is defined before"},
      {"numbering;Umowy;UM/\n", "line 1: the pattern has no place for the number ({nr})"},
      {"numbering;Umowy;UM/{nr}\nnumbering;Umowy;U{nr}\n", "line 2: the numbering format 'Umowy' exists already"},
      {"numbering;Umowy\n", "line 1: wrong number of fields (numbering;NAME;PATTERN)"},
      {"object;N;Nowa;x\ntab;Dane\n", "line 2: the object of this tab was refused"},
      {"object;N;N\ntab;D\nfield;X;21;X:\n", "line 3: the kind is a number from 0 to 20"},
      {"object;N;N\ntab;D\nfield;X;-1;X:\n", "line 3: the kind is a number from 0 to 20"},
      {"object;N;N\ntab;D\nfield;X;0;X:;foo_Nazwa\n", "line 3: 'foo_Nazwa' is not a value column of fo_Obiekt"},
      {"object;N;N\ntab;D\nfield;X;0;X:;foo_Tekst;;;\nfield;X;1;Y:;foo_Kwota\n",
       "line 4: the object has a field 'X' already"},
      // One column, one field: saved together, one field's value would be stored over the other's.
      {"object;N;N\ntab;D\nfield;X;0;X:;foo_Tekst\nfield;Y;0;Y:;foo_Tekst\n",
       "line 4: the column 'foo_Tekst' keeps the field 'X' already"},
      {"object;N;N;4\ntab;D\nfield;X;1;X:;fopz_Kwota\ntab;E\nfield;Y;2;Y:;fopz_Kwota\n",
       "line 5: the column 'fopz_Kwota' keeps the field 'X' already"},
      {"object;N;N\ntab;D\nfield;X;0;X:\n", "line 3: '' is not a value column of fo_Obiekt"},
      {"object;N;N\ntab;D\nfield;X;1;X:;foo_Tekst\n",
       "line 3: a field of kind 1 keeps an amount, 'foo_Tekst' holds a text"},
      {"object;N;N;3\ntab;D\nfield;X;0;X:;foo_Tekst\n",
       "line 3: 'foo_Tekst' is not a value column of fo_Pozycja (a subtype's positions)"},
      {"object;N;N\ntab;D\nfield;X;14;X:;foo_Tekst;SELECT 1, 'a'\n", "line 3: a field of kind 14 keeps no value"},
      {"object;N;N\ntab;D\nfield;X;10;X:;foo_Kontrahent\n", "line 3: a field of kind 10 needs a select"},
      {"object;N;N\ntab;D\nfield;X;4;X:;foo_Wybor;DELETE FROM ks_Konto WHERE {filtr}\n",
       "line 3: a field of kind 4 needs a select"},
      // The window runs a field's SQL whole: one read-only SELECT that compiles, nothing after it.
      {"object;N;N\ntab;D\nfield;X;4;X:;foo_Wybor;\"SELECT ks_Id, ks_Numer FROM ks_Konto; DELETE FROM ks_Zapis\"\n",
       "needs a select of (id, text) rows, one read-only SELECT"},
      {"object;N;N\ntab;D\nfield;X;10;X:;foo_Kontrahent;\"SELECT kh_Id, kh_Nazwa FROM kh_Kontrahent; SELECT 1\"\n",
       "needs a select of (id, text) rows, one read-only SELECT"},
      {"object;N;N\ntab;D\nfield;X;15;X:;;\"SELECT 1, 'a' WHERE {filtr};UPDATE ks_Konto SET ks_Nazwa = ''\"\n",
       "needs a select of (id, text) rows, one read-only SELECT"},
      {"object;N;N\ntab;D\nfield;X;14;X:;;SELECT x_Id, x_Nazwa FROM x_Brak\n",
       "line 3: a field of kind 14 needs a select of (id, text) rows, one read-only SELECT: w bazie danych nie ma "
       "tabeli "
       "x_Brak, której używa zapytanie; popraw zapytanie"},
      {"object;N;N\ntab;D\nfield;X;14;X:;;SELECT 1, 'a' FROM\n",
       "needs a select of (id, text) rows, one read-only SELECT"},
      {"object;N;N\ntab;D\nfield;X;0;X:;foo_Tekst;SELECT 1\n", "line 3: a field of kind 0 has no SQL"},
      {"object;N;N\ntab;D\nfield;X;8;Otwórz\n", "line 3: a link field needs its address"},
      {"object;N;N\ntab;D\nfield;X;5;\n", "line 3: a label field needs its text"},
      {"object;N;N\ntab;D\nfield;X;16;X:\n", "line 3: a subtype grid needs the id of its subtype"},
      {"object;N;N;4\ntab;D\nfield;X;17;X:;;;4\n", "line 3: a subtype grid cannot show the positions of its own"},
      {"object;N;N;4\ntab;D\nfield;X;9;X:;fopz_Tekst\n", "line 3: a number field (kind 9) belongs to an object"},
      {"object;N;N\ntab;D\nfield;X;3;X:;foo_Data;;5\n", "line 3: a field of kind 3 takes no id"},
      {"object;N;N\ntab;D\nfield;X;0;X:;foo_Tekst;;;tak\n", "line 3: 'required' or nothing expected"},
      {"object;N;N\ntab;D\nfield;X;15;X:;;;;required\n", "line 3: a field of kind 15 has no value to require"},
      // Checked only at the end of the file: a subtype grid whose subtype has no definition.
      {"object;N;N\ntab;D\nfield;X;16;X:;;;9\nobject;M;M\n", "line 3: subtype 9 has no definition"},
      // A good definition before a bad line is not stored either.
      {"object;N;N\ntab;D\nfield;X;0;X:;foo_Tekst\naccount;bad account;x\n", "line 4: 'bad account' is no account"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.csv);
    EXPECT_FALSE(LoadLedgerCsv(Plain(), c.csv, &counts, &errors));
    std::string all;
    for (const std::string& e : errors) all += e + "\n";
    EXPECT_NE(std::string::npos, all.find(c.error)) << all;
    EXPECT_EQ(0, counts.definitions + counts.tabs + counts.fields);
    EXPECT_EQ(2, Count(L"fo_Definicja"));
    EXPECT_EQ(2, Count(L"fo_Zakladka"));
    EXPECT_EQ(5, Count(L"fo_Pole"));
  }
}

// The forms genuine definitions give their selects: a filter, TOP, a closing semicolon, comments, a WITH.
TEST_F(Ledger, AFieldsSelectInTheFormsDefinitionsWriteLoads) {
  const char* const selects[] = {
      "SELECT uz_Id, uz_Nazwa FROM pd_Uzytkownik WHERE {filtr}",
      "SELECT TOP 10 ks_Id, ks_Numer FROM ks_Konto WHERE {filtr} ORDER BY ks_Numer;",
      "/* konta */ SELECT ks_Id, ks_Numer FROM ks_Konto; -- koniec",
      "WITH k AS (SELECT ks_Id, ks_Numer FROM ks_Konto) SELECT * FROM k",
  };
  int n = 0;
  for (const char* select : selects) {
    SCOPED_TRACE(select);
    const std::string sql = select;
    const std::string code = "S" + std::to_string(++n);
    ASSERT_NO_FATAL_FAILURE(Load("object;" + code + ";S\ntab;D\nfield;X;4;X:;foo_Wybor;\"" + sql + "\"\n"));
  }
  EXPECT_EQ(4, Count(L"fo_Pole"));
}

// A ledger saved with any system's line ends reads alike: each line is its own record, a comment only
// its line; a file of comments and blanks alone holds no books and is refused.
TEST_F(Ledger, LineEndsOfEverySystemReadAlikeAndAFileWithoutRecordsIsRefused) {
  int n = 0;
  for (const std::string end : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(testing::PrintToString(end));
    const std::string account = std::to_string(310 + 2 * n++);
    const std::string csv = "# plan kont" + end + end + "account;" + account + ";Materiały" + end + "  # wcięty" + end +
                            "account;" + account + "-1;\"Towary; \"\"A\"\"\"" + end;
    LedgerLoadCounts counts;
    ASSERT_NO_FATAL_FAILURE(Load(csv, &counts));
    EXPECT_EQ(2, counts.accounts);
    EXPECT_EQ(_variant_t(L"Towary; \"A\""),
              Scalar(L"SELECT ks_Nazwa FROM ks_Konto WHERE ks_Numer = '" + _com_util::FromUtf8(account) + L"-1'"));
    // A bad line is named by its number whatever ends the lines before it.
    std::vector<std::string> errors;
    EXPECT_FALSE(LoadLedgerCsv(Plain(), "# x" + end + "account;bad account;x" + end, &counts, &errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(0u, errors[0].find("line 2: ")) << errors[0];
  }
  EXPECT_EQ(6, Count(L"ks_Konto"));
  for (const char* empty : {"", "# komentarz\r# drugi\r", "# komentarz\n\n", "\r\n\r\n", "\xEF\xBB\xBF"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(empty)));
    LedgerLoadCounts counts;
    std::vector<std::string> errors;
    EXPECT_FALSE(LoadLedgerCsv(Plain(), empty, &counts, &errors));
    ASSERT_EQ(1u, errors.size());
    EXPECT_NE(std::string::npos, errors[0].find("the file holds no record")) << errors[0];
  }
}

TEST_F(Ledger, EsfLedgerLoadsAFileOrNamesItsBadLines) {
  const std::filesystem::path good = dir_ / "good.csv", bad = dir_ / "bad.csv";
  std::ofstream(good) << kSmallLedger;
  std::ofstream(bad) << "account;300;Materiały\nposting;2041-02-01;300;999;1.00\n";
  const std::string db = _com_util::ToUtf8(path_);
  db_.reset();  // esf opens the file itself
  std::ostringstream out, err;
  EXPECT_EQ(1, EsfRun({"--db", db, "ledger", bad.string()}, out, err));
  EXPECT_NE(std::string::npos, err.str().find("bad.csv: line 2: unknown account '999'")) << err.str();
  EXPECT_NE(std::string::npos, err.str().find("nothing was loaded")) << err.str();
  out.str("");
  err.str("");
  EXPECT_EQ(0, EsfRun({"--db", db, "ledger", good.string()}, out, err)) << err.str();
  EXPECT_NE(std::string::npos,
            out.str().find("2 fiscal years, 5 accounts, 5 opening balances, 6 postings, 0 statement definitions"))
      << out.str();
  EXPECT_EQ(2, EsfRun({"--db", db, "ledger"}, out, err));
  EXPECT_EQ(1, EsfRun({"--db", db, "ledger", (dir_ / "missing.csv").string()}, out, err));
  // The same postings again (a load run again after it was killed past its commit): refused, naming when
  // they were loaded, unless asked for once more. Under another name they are the same postings.
  const std::filesystem::path postings = dir_ / "zapisy.csv", copy = dir_ / "kopia.csv";
  std::ofstream(postings) << "posting;2041-05-01;100;700;12.00\nposting;2041-05-02;202-1;100;3.50\n";
  std::filesystem::copy_file(postings, copy);
  EXPECT_EQ(0, EsfRun({"--db", db, "ledger", postings.string()}, out, err)) << err.str();
  err.str("");
  EXPECT_EQ(1, EsfRun({"--db", db, "ledger", copy.string()}, out, err));
  EXPECT_NE(std::string::npos, err.str().find("kopia.csv: this file was loaded already on 20")) << err.str();
  EXPECT_NE(std::string::npos, err.str().find("(--again loads it once more)")) << err.str();
  // A file that yields no record (its lines ended by CR alone, the first a comment) is refused each time
  // it is given, never remembered as loaded.
  const std::filesystem::path comments = dir_ / "komentarze.csv";
  std::ofstream(comments) << "# zapisy maja\rposting;2041-05-03;100;700;1.00\r# koniec\r";
  std::ofstream(dir_ / "puste.csv") << "# nic\r# nic\r";
  for (int twice = 0; twice < 2; ++twice) {
    err.str("");
    EXPECT_EQ(1, EsfRun({"--db", db, "ledger", (dir_ / "puste.csv").string()}, out, err));
    EXPECT_NE(std::string::npos, err.str().find("puste.csv: the file holds no record")) << err.str();
  }
  EXPECT_EQ(0, EsfRun({"--db", db, "ledger", comments.string()}, out, err)) << err.str();
  EXPECT_NE(std::string::npos, out.str().find("1 postings")) << out.str();
  std::wstring message;
  ASSERT_EQ(S_OK, esf::host::HostDatabase::Open(path_, &db_, &message));
  EXPECT_EQ(5, Count(L"ks_Konto"));
  EXPECT_EQ(9, Count(L"ks_Zapis"));
  db_.reset();
  err.str("");
  EXPECT_EQ(0, EsfRun({"--db", db, "ledger", copy.string(), "--again"}, out, err)) << err.str();
  ASSERT_EQ(S_OK, esf::host::HostDatabase::Open(path_, &db_, &message));
  EXPECT_EQ(11, Count(L"ks_Zapis"));
}

TEST_F(Ledger, TheFiscalYearObjectLoadsThroughTheDataFactory) {
  Load(kSmallLedger);
  CComPtr<IVktItem> item;
  ASSERT_EQ(S_OK, item.CoCreateInstance(CLSID_CoRokObrotowy));
  CComQIPtr<IRokObrotowy> year(item);
  ASSERT_TRUE(year);
  BSTR name = nullptr;
  EXPECT_EQ(E_UNEXPECTED, year->get_Nazwa(&name));
  EXPECT_EQ(E_FAIL, item->Load(factory_, _variant_t(LONG(999))));
  EXPECT_NE(std::string::npos, ErrorDescription().find("There is no fiscal year 999."));
  EXPECT_EQ(E_INVALIDARG, item->Load(factory_, _variant_t(L"two")));
  ASSERT_EQ(S_OK, item->Load(factory_, _variant_t(YearId(L"2041"))));
  ASSERT_EQ(S_OK, year->get_Nazwa(&name));
  EXPECT_EQ(std::wstring(L"2041"), std::wstring(name));
  SysFreeString(name);
  DATE first = 0, last = 0;
  ASSERT_EQ(S_OK, year->get_DataOd(&first));
  ASSERT_EQ(S_OK, year->get_DataDo(&last));
  EXPECT_EQ(EsfDate(2041, 1, 1), first);
  EXPECT_EQ(EsfDate(2041, 12, 31), last);
  LONG id = 0;
  EXPECT_EQ(S_OK, item->GetItemId(&id));
  EXPECT_EQ(YearId(L"2041"), id);
}

}  // namespace
