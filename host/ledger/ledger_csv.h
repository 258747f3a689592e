// Loading the host's books and statement definitions from a CSV file (UTF-8, fields separated by ';',
// a field may be quoted with '"' and a quote doubled inside). Blank lines and lines whose first
// character is '#' are skipped. The first field of a line names the record:
//
//   year;NAME;FROM;TO[;current]            a fiscal year (dates YYYY-MM-DD); "current" makes it the year
//                                          the host works in. A year of that name that exists already
//                                          must have the same dates (it is then only named).
//   account;NUMBER;NAME                    an account of the chart (letters, digits, - . / _)
//   opening;YEAR;ACCOUNT;DEBIT;CREDIT      an account's opening balance in the year named YEAR
//   posting;DATE;DEBIT_ACCOUNT;CREDIT_ACCOUNT;AMOUNT[;DESCRIPTION]
//                                          the amount to the debit of one account and the credit of the
//                                          other, in the fiscal year that holds DATE
//   statement;NAME[;TYPE]                  a host statement definition; TYPE the element type code it
//                                          computes (101 to 604), if any
//   position;IDXMLDEF;LEVEL;TITLE;FORMULA  the next position of the last statement: the position id of
//                                          the module's tables (empty: a user row, TITLE required), its
//                                          level (1 at the top, at most one deeper than the position
//                                          before) and its formula (host/ledger/formula.h)
//   voivodeship;NAME                       a row of the voivodeship dictionary
//   commune;NAME;DISTRICT;VOIVODESHIP      a commune of a district (powiat) in a voivodeship named before
//   country;CODE;NAME                      a country by its two-letter code (PL: addresses in Poland)
//   pkd;CODE;DESCRIPTION                   a PKD code
//   company;NAME;NIP;COUNTRY;VOIVODESHIP;DISTRICT;COMMUNE;TOWN;STREET;NUMBER;POSTAL_CODE[;FLAT]
//                                          the company whose statements these are (one only), its
//                                          address by the dictionary rows named (COUNTRY a code)
//   numbering;NAME;PATTERN                 a numbering format of definable objects: PATTERN with "{nr}"
//                                          where the format's counter goes and "{rok}" for the year
//   object;CODE;TITLE[;SUBTYPE_ID[;NUMBERING]]
//                                          a definable object's definition (a code not used before); a
//                                          subtype's definition (the fields of its positions) carries
//                                          its subtype id, one definition per subtype; NUMBERING the
//                                          name of the numbering format its new objects are numbered by
//   tab;NAME                               the next tab page of the last object definition
//   field;NAME;KIND;LABEL[;COLUMN[;SQL[;ID[;required]]]]
//                                          the next field of the last tab: KIND 0 to 20, LABEL (the text
//                                          itself for a label, kinds 5 and 6); COLUMN the value column,
//                                          of fo_Obiekt (of fo_Pozycja for a subtype's definition), that
//                                          holds the kind's values, for every kind with a value; SQL the
//                                          SELECT of (id, text) rows of a pick list, lookup, dictionary,
//                                          person or list (kinds 4, 10 to 14, 18 to 20; "{filtr}" in it
//                                          is the object's condition), a link's address (kind 8), an
//                                          editable grid's rows on other objects (kind 15, optional); ID
//                                          the subtype of a subtype grid (16, 17) or the dictionary of a
//                                          dictionary field (19, optional); "required": a value needed
//                                          (its label shown in bold)
// A dictionary row whose key (name; commune and district; code) the database holds is only named.
//
// Amounts as a field takes them: at most two decimals after '.' or ',', blanks or no-break spaces between
// the digits (1 234,50), 15 digits, 14 of them before the mark; opening balances not negative, postings
// not zero (a negative posting reverses). Dates YYYY-MM-DD (or DD.MM.YYYY), from 0100-01-01. Records may refer to what
// earlier lines of the file, or the database, hold. Every line is checked; any error and nothing is stored (one
// transaction). A field's SQL is stored as the definition's own and run only by the object's window.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "platform/ado/ado.h"
#include "platform/base/parse_number.h"

namespace esf::host::ledger {

struct LedgerLoadCounts {
  int years = 0, accounts = 0, openings = 0, postings = 0, statements = 0, positions = 0, dictionaryRows = 0,
      companies = 0, definitions = 0, tabs = 0, fields = 0;
};

// The text, or the database NULL when it is empty.
_variant_t TextOrNull(const std::wstring& text);
// The id of the row the connection inserted last.
LONG LastId(_Connection* connection);

// The errors name their line ("line 12: ..."); at most kMaxLedgerErrors are listed.
constexpr size_t kMaxLedgerErrors = 100;

// The file a load reads, known by the SHA-256 of its content (lower-case hex): a file loaded already is
// refused unless it is asked for again. The load records it with what it stores.
struct LedgerFile {
  std::string digest, name;
  bool again = false;
};

// Loads the records read from in, line by line, on connection in one transaction. False, with the errors
// and nothing stored, when a line is refused, the stream fails or the database does, or the file (when
// given) was loaded already and is not asked for again.
[[nodiscard]] bool LoadLedgerCsv(_Connection* connection, std::istream& in, LedgerLoadCounts* counts,
                                 std::vector<std::string>* errors, const LedgerFile* file = nullptr);
// The same for the records of text.
[[nodiscard]] bool LoadLedgerCsv(_Connection* connection, const std::string& text, LedgerLoadCounts* counts,
                                 std::vector<std::string>* errors);

}  // namespace esf::host::ledger
