/*
 * Loads semicolon-separated ledger records into a database inside one transaction, so a load is
 * either committed as a whole or rolled back. LoadLedgerCsv reads line by line, SplitLine cuts
 * each line into fields, and Loader::Take picks a handler by the first field. Handlers check a
 * record against in-memory maps, first filled from the database by ReadExisting, then insert the
 * row and add it to its map, so a record must come after those it refers to. Faults gather in one
 * capped error list while reading goes on; if that list is not empty at the end, the transaction
 * is undone and the counts are zeroed.
 */
#include "host/ledger/ledger_csv.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string_view>
#include <unordered_map>

#include "host/data/sql_util.h"
#include "host/ledger/formula.h"
#include "host/ledger/ledger_books.h"
#include "host/ledger/ledger_objects.h"
#include "platform/base/clock.h"
#include "platform/base/disk_reserve.h"
#include "platform/base/text_lines.h"
#include "platform/com/comdef.h"
#include "platform/com/typed_value.h"
#include "platform/com/variant_util.h"
#include "platform/mfc/oledate.h"

namespace esf::host::ledger {

// Optional texts go through here, so an empty field is stored as NULL and not as an empty string.
_variant_t TextOrNull(const std::wstring& text) { return text.empty() ? NullValue() : _variant_t(text.c_str()); }

// SQLite keeps this value per connection and overwrites it on the next insert, so it has to be
// read straight after the INSERT whose id is wanted.
LONG LastId(_Connection* connection) { return VariantToLong(QueryValue(connection, L"SELECT last_insert_rowid()")); }

namespace {

using _com_util::FromUtf8;
using _com_util::ToUtf8;

// An account's number as a person reads it (NameOrder): "k-1" is the account "K-1".
struct NameHash {
  // Hashes the NameKey form and not the raw text: names that SameNameKey calls equal must hash
  // alike, or a lookup would miss them. The two functors have to change together.
  size_t operator()(const std::wstring& name) const { return std::hash<std::wstring>()(NameKey(name)); }
};
struct SameNameKey {
  bool operator()(const std::wstring& a, const std::wstring& b) const { return NameKey(a) == NameKey(b); }
};

// Why the database refused a write: the database layer's own reason, which names the cause a person can act
// on (a lock, a read-only file, a full disk or a passed file-size limit) with what to do; the code's words only
// where it gave none.
std::string WhyRefused(const _com_error& e) {
  // The sources are tried from most to least specific: the error's own description, then the
  // file-size limit, then a text for a known code, and last the bare code.
  const _bstr_t description = e.Description();
  if (description.length()) return std::string(static_cast<const char*>(description));
  // A write past the process's file-size limit comes up as one that found the disk full.
  if (e.Error() == STG_E_MEDIUMFULL && PassedFileSizeLimit())
    return "a write passed this process's file-size limit of " + std::to_string(PassedFileSizeLimit()) +
           " bytes (ulimit -f); the disk has room";
  // Reached only when there is no description and the file-size limit does not explain the error,
  // so a full disk here means the disk itself.
  switch (e.Error()) {
    case DB_SEC_E_PERMISSIONDENIED:
      return "the database is read-only";
    case DB_E_ABORTLIMITREACHED:
      return "the database is locked by another program";
    case STG_E_MEDIUMFULL:
      return "the disk of the database is full";
    default: {
      // The longest text is "0x" plus eight hex digits and the end mark, 11 characters. The cast
      // to unsigned makes a negative HRESULT print as its bit pattern, for example 0x80004005.
      char code[16];
      std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(e.Error()));
      return std::string("error ") + code;
    }
  }
}

// Sets to to the UTF-8 text, in the storage it has: a line's fields are read into the same strings line after
// line.
void SetFromUtf8(std::wstring& to, std::string_view text) {
  // Pure ASCII is widened in place without a temporary string. The first byte of 0x80 or more
  // sends the whole text through FromUtf8 instead, since such a byte is only part of a character.
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) {
      to = FromUtf8(text);
      return;
    }
  // Correct only because the loop has shown that each byte is below 0x80, where the byte and the
  // wide character have the same value.
  to.assign(text.begin(), text.end());
}

// A line split into fields; false with the reason when a quote is left open or text follows one.
[[nodiscard]] bool SplitLine(std::string_view text, std::vector<std::wstring>* fields, std::string* error) {
  // Counts the fields filled for this line. The vector may still hold more strings from a longer
  // line before, so its size says nothing until the resize at the end.
  size_t count = 0;
  // Hands out the next field, reusing a string left from an earlier line where there is one. The
  // reference must be used at once, because a later emplace_back can move the strings.
  const auto next = [&]() -> std::wstring& {
    if (count == fields->size()) fields->emplace_back();
    return (*fields)[count++];
  };
  size_t at = 0;
  std::string quoted;
  // One field per turn. A line ending in a separator still gets a last turn, so "a;" gives two
  // fields, "a" and an empty one; a line thus has at least one field.
  while (true) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    // A quote opens a quoted field only as the first character after blanks. Inside an unquoted
    // field it is plain text: ab"c stays as it is.
    if (at < text.size() && text[at] == '"') {
      ++at;
      quoted.clear();
      while (true) {
        if (at >= text.size()) {
          *error = "a quoted field is not closed";
          return false;
        }
        if (text[at] == '"') {
          // A doubled quote stands for one quote character and does not end the field: "a ""b"""
          // is read as a "b". Separators and outer blanks inside the quotes are kept as well.
          if (at + 1 < text.size() && text[at + 1] == '"') {
            quoted += '"';
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        quoted += text[at++];
      }
      while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
      // After the closing quote and any blanks, only a separator or the end of the line may
      // follow.
      if (at < text.size() && text[at] != ';') {
        *error = "text after a quoted field";
        return false;
      }
      SetFromUtf8(next(), quoted);
    } else {
      // find gives npos when no separator is left, and min turns that into the end of the line, so
      // the last field needs no case of its own.
      const size_t end = std::min(text.find(';', at), text.size());
      std::string_view field = text.substr(at, end - at);
      while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.remove_suffix(1);
      SetFromUtf8(next(), field);
      at = end;
    }
    // Ends without stepping over a separator. The resize drops fields left over from a longer
    // line, which the handlers would otherwise count as part of this one.
    if (at >= text.size()) {
      fields->resize(count);
      return true;
    }
    ++at;  // the separator
  }
}

// A value of the file is read as a field takes it typed (platform/com/typed_value.h); what it refuses is said
// in the ledger's words, by what the text lacks.
bool NumberBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == 0x00A0 || c == 0x202F; }

// A date YYYY-MM-DD (or DD.MM.YYYY) from 0100-01-01 to 9999-12-31.
[[nodiscard]] bool ParseDate(const std::wstring& text, DATE* out, std::string* why) {
  // The typed reader decides alone whether the text is a date; the rest of the function only finds
  // words for a refusal. An empty text can count as taken, hence the separate test of v.empty.
  const TypedValue v = ReadTypedText(std::wstring_view(text), TypedRule::Of(TypedKind::Date).FromYear(100));
  if (v.Taken() && !v.empty) {
    *out = EsfDate(v.year, v.month, v.day);
    return true;
  }
  const std::string shown = "'" + _com_util::ToUtf8(text) + "'";
  // Static, so the pattern is compiled once and not for each bad date. It tests the form only:
  // 2023-02-30 matches it and is reported as a day that does not exist, while "soon" is reported
  // as having the wrong form.
  static const std::wregex form(L"[ \t]*([0-9]{4}-[0-9]{1,2}-[0-9]{1,2}|[0-9]{1,2}\\.[0-9]{1,2}\\.[0-9]{4})[ \t]*");
  if (v.empty)
    *why = "a date is empty";
  else if (ReadTypedText(std::wstring_view(text), TypedRule::Of(TypedKind::Date)).Taken())
    *why = "the date " + shown + " is before 0100-01-01";
  else if (std::regex_match(text, form))
    *why = "there is no day " + shown;
  else
    *why = shown + " is no date of the form YYYY-MM-DD";
  return false;
}

// An amount with at most two decimals after ',' or '.', blanks or no-break spaces between the digits, and 15
// digits, 14 of them before the mark (what the database's MONEY keeps exactly); whole grosze.
[[nodiscard]] bool ParseAmount(const std::wstring& text, Grosze* out, std::string* why) {
  // Two decimals, 14 digits before the mark and 15 in all are separate limits: 14 digits with one
  // decimal fit, 14 digits with two decimals make 16 and are refused.
  const TypedValue v = ReadTypedText(std::wstring_view(text), TypedRule::Amount(2, 14).InAll(15));
  if (v.Taken() && !v.empty) {
    *out = v.number / 100;  // ten-thousandths, two places at most
    return true;
  }
  const std::string shown = "'" + _com_util::ToUtf8(text) + "'";
  // From here on the text is taken apart only to name the reason. "1 234,567" loses its blank,
  // splits at the comma into "1234" and "567", and is reported as having more than two decimals.
  std::wstring s;
  for (wchar_t c : text)
    if (!NumberBlank(c)) s += c;
  const size_t sign = !s.empty() && (s[0] == L'-' || s[0] == L'+') ? 1 : 0;
  const size_t mark = s.find_first_of(L".,", sign);
  std::wstring whole = s.substr(sign, mark == std::wstring::npos ? std::wstring::npos : mark - sign);
  std::wstring fraction = mark == std::wstring::npos ? std::wstring() : s.substr(mark + 1);
  // An empty string passes this test too, which lets ",5" or "5," count as digits; the length test
  // in the next step refuses a text with no digit at all.
  const auto digits = [](const std::wstring& t) { return t.find_first_not_of(L"0123456789") == std::wstring::npos; };
  // Must be worked out before the zeros are trimmed: "0,00" has no digits left afterwards and
  // would look like no number.
  const bool number = digits(whole) && digits(fraction) && whole.size() + fraction.size() > 0;
  while (!whole.empty() && whole.front() == L'0') whole.erase(0, 1);
  while (!fraction.empty() && fraction.back() == L'0') fraction.pop_back();
  if (v.empty)
    *why = "an amount is empty";
  else if (!number)
    *why = shown + " is no amount (for example 1234.56, 1 234,56 or -0,5)";
  else if (fraction.size() > 2)
    *why = "the amount " + shown + " has more than two decimals";
  else if (whole.size() > 14)
    *why = "the amount " + shown + " has more than 14 digits before the decimal mark";
  else
    *why = "the amount " + shown + " has more than 15 digits";
  return false;
}

// DATE is a plain double, which a variant would by default take as VT_R8; setting vt by hand marks
// it as a date.
_variant_t Date(DATE date) {
  _variant_t v;
  v.vt = VT_DATE;
  v.date = date;
  return v;
}

// Holds the state of one load: the lookup maps, the statement and year being worked on, and the
// compiled inserts. The caller calls ReadExisting, then Take for each record, then Finish, all
// inside a transaction that the caller opens and ends. A handler that reports an error stores
// nothing for its record.
class Loader {
 public:
  // The callback lets the object definition records report through the same capped list, under the
  // line number they pass. It captures this, so the Loader must stay where it was built.
  Loader(_Connection* connection, LedgerLoadCounts* counts, std::vector<std::string>* errors)
      : cn_(connection),
        counts_(counts),
        errors_(errors),
        objects_(connection, [this](int line, const std::string& text) {
          line_ = line;
          Error(text);
        }) {}

  // Reads what the database holds already.
  void ReadExisting() {
    // The maps filled here answer the later checks for duplicates and unknown names without a
    // query per record. Each loop tests that the recordset is open before asking for its end.
    _RecordsetPtr rs = QueryRecords(cn_, L"SELECT ks_Id, ks_Numer FROM ks_Konto");
    for (; rs->GetState() == adStateOpen && !rs->GetadoEOF(); rs->MoveNext())
      accounts_[VariantText(rs->GetCollect(_variant_t(LONG(1))))] = VariantToLong(rs->GetCollect(_variant_t(LONG(0))));
    rs = QueryRecords(cn_, L"SELECT robr_Id, robr_Nazwa, robr_DataOd, robr_DataDo FROM pd_RokObrotowy");
    for (; rs->GetState() == adStateOpen && !rs->GetadoEOF(); rs->MoveNext())
      years_.push_back({VariantToLong(rs->GetCollect(_variant_t(LONG(0)))),
                        VariantText(rs->GetCollect(_variant_t(LONG(1)))),
                        static_cast<double>(rs->GetCollect(_variant_t(LONG(2)))),
                        static_cast<double>(rs->GetCollect(_variant_t(LONG(3))))});
    rs = QueryRecords(cn_, L"SELECT bo_IdRoku, bo_IdKonta FROM ks_BilansOtwarcia");
    for (; rs->GetState() == adStateOpen && !rs->GetadoEOF(); rs->MoveNext())
      openings_.insert(
          {VariantToLong(rs->GetCollect(_variant_t(LONG(0)))), VariantToLong(rs->GetCollect(_variant_t(LONG(1))))});
    rs = QueryRecords(cn_, L"SELECT sf_Nazwa FROM sf_Sprawozdanie");
    for (; rs->GetState() == adStateOpen && !rs->GetadoEOF(); rs->MoveNext())
      statements_.insert(VariantText(rs->GetCollect(_variant_t(LONG(0)))));
    ReadKeys(L"SELECT woj_Id, woj_Nazwa FROM sl_Wojewodztwo", &voivodeships_);
    // The key is built as name, bar, district, just as Commune and Company build it. IFNULL is
    // needed because joining text with NULL gives NULL, which would lose the name as well.
    ReadKeys(L"SELECT gm_Id, gm_Nazwa || '|' || IFNULL(gm_Powiat, '') FROM sl_Gmina", &communes_);
    // Countries are keyed by their code, not their name, since Company refers to them by code.
    ReadKeys(L"SELECT pa_Id, pa_KodPanstwaUE FROM sl_Panstwo", &countries_);
    ReadKeys(L"SELECT pkd_Id, pkd_Kod FROM sl_KodPKD", &pkds_);
    objects_.ReadExisting();
    // Type 8 of object 1 is the same address that Company inserts, so a database that has a
    // company refuses a second one.
    company_ = VariantToLong(QueryValue(cn_,
                                        L"SELECT COUNT(*) FROM adr__Ewid WHERE adr_TypAdresu = 8 AND "
                                        L"adr_IdObiektu = 1")) > 0;
  }

  // Checks one record and stores it when it is sound.
  void Take(int number, const std::vector<std::wstring>& f) {
    // Kept so that Error can name the line without each handler passing it on. Reading f[0] needs
    // no check, because SplitLine delivers at least one field.
    line_ = number;
    const std::wstring& kind = f[0];
    if (kind == L"year")
      Year(f);
    else if (kind == L"account")
      Account(f);
    else if (kind == L"opening")
      Opening(f);
    else if (kind == L"posting")
      Posting(f);
    else if (kind == L"statement")
      Statement(f);
    else if (kind == L"position")
      Position(f);
    else if (kind == L"voivodeship")
      Voivodeship(f);
    else if (kind == L"commune")
      Commune(f);
    else if (kind == L"country")
      Country(f);
    else if (kind == L"pkd")
      Pkd(f);
    else if (kind == L"company")
      Company(f);
    else if (kind == L"numbering")
      objects_.Numbering(number, f);
    else if (kind == L"object")
      objects_.Object(number, f);
    else if (kind == L"tab")
      objects_.Tab(number, f);
    else if (kind == L"field")
      objects_.Field(number, f);
    else
      Error("unknown record '" + ToUtf8(kind) +
            "' (year, account, opening, posting, statement, position, voivodeship, commune, country, pkd, company, "
            "numbering, object, tab or field expected)");
  }

  // Makes the year marked current the host's current year.
  void Finish() {
    // This step can still report errors through the callback, which is why Failed is asked after
    // it and before the current year is changed.
    objects_.Finish();
    counts_->definitions = objects_.definitions;
    counts_->tabs = objects_.tabs;
    counts_->fields = objects_.fields;
    if (Failed()) return;
    // Zero means that no record marked a year, and the database keeps the current year it had.
    // Otherwise one UPDATE sets the mark on this year and clears it on the others.
    if (current_)
      ExecuteSql(cn_, L"UPDATE pd_RokObrotowy SET robr_Biezacy = CASE WHEN robr_Id = ? THEN 1 ELSE 0 END",
                 {_variant_t(current_)});
  }

  void Error(const std::string& text) {
    // The list takes kMaxLedgerErrors messages and then one closing note. That extra entry is what
    // TooMany looks for; messages after it are dropped.
    if (errors_->size() < kMaxLedgerErrors)
      errors_->push_back("line " + std::to_string(line_) + ": " + text);
    else if (errors_->size() == kMaxLedgerErrors)
      errors_->push_back("further errors are not listed");
  }
  bool Failed() const { return !errors_->empty(); }
  bool TooMany() const { return errors_->size() > kMaxLedgerErrors; }

 private:
  struct YearRow {
    LONG id;
    std::wstring name;
    DATE first, last;
  };

  // The records a ledger holds by the thousand go in through a statement compiled once.
  template <size_t N>
  void Insert(AdoStatement& statement, const wchar_t* sql, const _variant_t (&values)[N]) {
    // The SQL text is used only on the first call for a statement object, so each object must be
    // passed the same text every time. N comes from the array, which must hold one value per
    // placeholder.
    if (!prepared_.count(&statement)) {
      AdoCheck(statement.Prepare(cn_, sql), nullptr, IID__Connection);
      prepared_.insert(&statement);
    }
    AdoCheck(statement.Run(values, N), nullptr, IID__Connection);
  }

  // The limits include the record's kind: "account;NUMBER;NAME" counts as three fields.
  [[nodiscard]] bool Fields(const std::vector<std::wstring>& f, size_t low, size_t high, const char* form) {
    if (f.size() >= low && f.size() <= high) return true;
    Error(std::string("wrong number of fields (") + form + ")");
    return false;
  }
  // Counts wchar_t units of the decoded text, not the UTF-8 bytes of the line.
  [[nodiscard]] bool Length(const std::wstring& text, size_t most, const char* what) {
    if (text.size() <= most) return true;
    Error(std::string(what) + " longer than " + std::to_string(most) + " characters");
    return false;
  }
  // The query must give the id in the first column and the key in the second.
  void ReadKeys(const wchar_t* sql, NameMap* keys) {
    _RecordsetPtr rs = QueryRecords(cn_, sql);
    for (; rs->GetState() == adStateOpen && !rs->GetadoEOF(); rs->MoveNext())
      (*keys)[VariantText(rs->GetCollect(_variant_t(LONG(1))))] = VariantToLong(rs->GetCollect(_variant_t(LONG(0))));
  }
  // False, with the error, when text is empty or too long.
  [[nodiscard]] bool Given(const std::wstring& text, size_t most, const char* what) {
    if (text.empty()) {
      Error(std::string(what) + " is empty");
      return false;
    }
    return Length(text, most, what);
  }
  // A dictionary row whose key is known already is only named: a database's dictionaries may hold it.
  static bool NewKey(const NameMap& keys, const std::wstring& key) { return !keys.count(key); }
  // Returns 0 for an unknown key after reporting it. Callers test for 0 later and not at once, so
  // that other faults of the same record are reported too.
  LONG FindKey(const NameMap& keys, const std::wstring& key, const char* what) {
    const auto it = keys.find(key);
    if (it != keys.end()) return it->second;
    Error("unknown " + std::string(what) + " '" + ToUtf8(key) + "'");
    return 0;
  }
  // The pointer leads into years_ and is good only until a year is added, since push_back can move
  // the rows.
  const YearRow* FindYear(const std::wstring& name) const {
    for (const YearRow& y : years_)
      if (NameKey(y.name) == NameKey(name)) return &y;
    return nullptr;
  }
  LONG FindAccount(const std::wstring& number) {
    const auto it = accounts_.find(number);
    if (it != accounts_.end()) return it->second;
    Error("unknown account '" + ToUtf8(number) + "'");
    return 0;
  }

  void Year(const std::vector<std::wstring>& f) {
    if (!Fields(f, 4, 5, "year;NAME;FROM;TO[;current]")) return;
    DATE first = 0, last = 0;
    // A bad name is only noted here, so that faults in the dates are still reported for the same
    // record.
    bool ok = Length(f[1], 50, "the year's name");
    if (f[1].empty()) {
      Error("the year has no name");
      ok = false;
    }
    std::string why;
    // The second date is not read when the first is refused, so why holds the reason for the one
    // that failed.
    if (!ParseDate(f[2], &first, &why) || !ParseDate(f[3], &last, &why)) {
      Error(why);
      return;
    }
    // Equal dates pass: a year of a single day is allowed.
    if (last < first) {
      Error("the year ends before it starts");
      return;
    }
    const bool current = f.size() == 5 && f[4] == L"current";
    if (f.size() == 5 && !current && !f[4].empty()) {
      Error("'current' or nothing expected after the dates");
      return;
    }
    if (!ok) return;
    LONG id = 0;
    // A year that is known with the same dates is no error: it is neither inserted nor counted,
    // but its record can still mark it as current.
    if (const YearRow* existing = FindYear(f[1])) {
      if (existing->first != first || existing->last != last) {
        Error("the fiscal year '" + ToUtf8(f[1]) + "' exists with other dates");
        return;
      }
      id = existing->id;
    } else {
      // Both ends belong to a year, so a year ending on 2023-12-31 and one starting that day
      // overlap, while a start on 2024-01-01 does not. Posting relies on this to find the one year
      // for a date.
      for (const YearRow& y : years_)
        if (first <= y.last && y.first <= last) {
          Error("the year overlaps the fiscal year '" + ToUtf8(y.name) + "'");
          return;
        }
      // The current mark is stored as 0 here; Finish sets it once the whole input has been
      // accepted.
      ExecuteSql(cn_,
                 L"INSERT INTO pd_RokObrotowy (robr_Nazwa, robr_DataOd, robr_DataDo, robr_Biezacy) "
                 L"VALUES (?, ?, ?, 0)",
                 {_variant_t(f[1].c_str()), Date(first), Date(last)});
      id = LastId(cn_);
      years_.push_back({id, f[1], first, last});
      ++counts_->years;
    }
    if (current) {
      // Marking the same year twice is accepted; only a different year is refused.
      if (current_ && current_ != id) {
        Error("a second year is marked current");
        return;
      }
      current_ = id;
    }
  }

  void Account(const std::vector<std::wstring>& f) {
    if (!Fields(f, 3, 3, "account;NUMBER;NAME")) return;
    if (!IsAccountNumber(f[1])) {
      Error("'" + ToUtf8(f[1]) + "' is no account number (up to 30 letters, digits, - . / _)");
      return;
    }
    if (!Length(f[2], 250, "the account's name")) return;
    // Unlike a year or a dictionary row, a known account is an error, even when it comes from the
    // database. The map compares by NameKey, so "k-1" repeats "K-1".
    if (accounts_.count(f[1])) {
      Error("the account '" + ToUtf8(f[1]) + "' exists already");
      return;
    }
    ExecuteSql(cn_, L"INSERT INTO ks_Konto (ks_Numer, ks_Nazwa) VALUES (?, ?)",
               {_variant_t(f[1].c_str()), TextOrNull(f[2])});
    // Added at once, so that openings and postings further down can refer to the account.
    accounts_[f[1]] = LastId(cn_);
    ++counts_->accounts;
  }

  void Opening(const std::vector<std::wstring>& f) {
    if (!Fields(f, 5, 5, "opening;YEAR;ACCOUNT;DEBIT;CREDIT")) return;
    const YearRow* year = FindYear(f[1]);
    // No return here: an unknown year, an unknown account and a bad amount can each be reported
    // for one record. The missing year or account stops it after the amounts are checked.
    if (!year) Error("unknown fiscal year '" + ToUtf8(f[1]) + "'");
    const LONG account = FindAccount(f[2]);
    Grosze debit = 0, credit = 0;
    std::string why;
    if (!ParseAmount(f[3], &debit, &why) || !ParseAmount(f[4], &credit, &why)) {
      Error(why);
      return;
    }
    if (debit < 0 || credit < 0) {
      Error("an opening amount is negative (the debit and the credit side are each 0 or more)");
      return;
    }
    if (!year || !account) return;
    // The insert both tests for a balance of this year and account and claims the pair. It comes
    // after the other checks, so a refused record does not block a later correct one.
    if (!openings_.insert({year->id, account}).second) {
      Error("the account '" + ToUtf8(f[2]) + "' has an opening balance in '" + ToUtf8(f[1]) + "' already");
      return;
    }
    const _variant_t values[] = {_variant_t(year->id), _variant_t(account), CurrencyValue(debit),
                                 CurrencyValue(credit)};
    Insert(openingInsert_, L"INSERT INTO ks_BilansOtwarcia (bo_IdRoku, bo_IdKonta, bo_Wn, bo_Ma) VALUES (?, ?, ?, ?)",
           values);
    ++counts_->openings;
  }

  void Posting(const std::vector<std::wstring>& f) {
    if (!Fields(f, 5, 6, "posting;DATE;DEBIT_ACCOUNT;CREDIT_ACCOUNT;AMOUNT[;DESCRIPTION]")) return;
    DATE date = 0;
    const YearRow* year = nullptr;
    std::string why;
    if (!ParseDate(f[1], &date, &why)) {
      Error(why);
    } else {
      // The first and the last day both belong to the year. Keeping a pointer is fine here, as
      // nothing is added to years_ before it is used.
      for (const YearRow& y : years_)
        if (y.first <= date && date <= y.last) year = &y;
      if (!year) Error("no fiscal year holds the date " + ToUtf8(f[1]));
    }
    const LONG debit = FindAccount(f[2]);
    const LONG credit = FindAccount(f[3]);
    Grosze amount = 0;
    if (!ParseAmount(f[4], &amount, &why)) {
      Error(why);
      return;
    }
    if (amount == 0) {
      Error("the amount is zero (a posting moves an amount; a negative one reverses)");
      return;
    }
    const std::wstring description = f.size() == 6 ? f[5] : std::wstring();
    // The description's length is tested last and is reported only when the year and both accounts
    // were found.
    if (!year || !debit || !credit || !Length(description, 250, "the description")) return;
    // Has to follow the test for missing accounts: two unknown accounts are both 0 and would be
    // reported as the same one.
    if (debit == credit) {
      Error("the debit and the credit account are the same");
      return;
    }
    const _variant_t values[] = {_variant_t(year->id),  Date(date),
                                 _variant_t(debit),     _variant_t(credit),
                                 CurrencyValue(amount), TextOrNull(description)};
    Insert(postingInsert_,
           L"INSERT INTO ks_Zapis (zap_IdRoku, zap_Data, zap_IdKontaWn, zap_IdKontaMa, zap_Kwota, zap_Opis) "
           L"VALUES (?, ?, ?, ?, ?, ?)",
           values);
    ++counts_->postings;
  }

  void Statement(const std::vector<std::wstring>& f) {
    statement_ = 0;  // positions after a refused statement are refused with it
    // Set for a refused statement as well, which lets Position tell a refused statement from none
    // at all.
    statementLine_ = line_;
    if (!Fields(f, 2, 3, "statement;NAME[;TYPE]")) return;
    if (f[1].empty()) {
      Error("the statement has no name");
      return;
    }
    if (!Length(f[1], 50, "the statement's name")) return;
    // Zero means that no type was given and is stored as NULL; it cannot clash with a real type,
    // as those start at 101.
    LONG type = 0;
    if (f.size() == 3 && !f[2].empty() && !ParseWholeNumber<LONG>(f[2], 101, 604, &type)) {
      Error("the type is an element type code from 101 to 604");
      return;
    }
    if (!statements_.insert(f[1]).second) {
      Error("the statement '" + ToUtf8(f[1]) + "' exists already");
      return;
    }
    ExecuteSql(cn_, L"INSERT INTO sf_Sprawozdanie (sf_Nazwa, sf_EsfTypZrodla) VALUES (?, ?)",
               {_variant_t(f[1].c_str()), type ? _variant_t(type) : NullValue()});
    statement_ = LastId(cn_);
    // Row numbers and depth start afresh for each statement. With the previous level at 0, its
    // first position can only have level 1.
    positionCount_ = 0;
    previousLevel_ = 0;
    ++counts_->statements;
  }

  void Position(const std::vector<std::wstring>& f) {
    if (!Fields(f, 5, 5, "position;IDXMLDEF;LEVEL;TITLE;FORMULA")) return;
    if (!statement_) {
      Error(statementLine_ ? "the statement of this position was refused" : "a position before any statement");
      return;
    }
    LONG id = 0, level = 0;
    // An empty id makes a user row, stored with a NULL id. Nothing else names such a row, so its
    // title becomes mandatory.
    const bool user = f[1].empty();
    bool ok = true;
    if (!user && !ParseWholeNumber<LONG>(f[1], 0, 999999, &id)) {
      Error("the position id is a whole number (or empty for a user row)");
      ok = false;
    }
    // A row may go one level deeper or back up by any number: after level 2, levels 1 to 3 are
    // accepted and 4 is refused.
    if (!ParseWholeNumber<LONG>(f[2], 1, 99, &level) || level > previousLevel_ + 1) {
      Error("the level is a number from 1 to " + std::to_string(previousLevel_ + 1) +
            " (at most one deeper than the position before)");
      ok = false;
    }
    if (user && f[3].empty()) {
      Error("a user row needs a title");
      ok = false;
    }
    // Length stands left of && so that it runs, and reports, even when ok is false already.
    ok = Length(f[3], 250, "the title") && ok;
    Formula formula;
    std::wstring why;
    // Parsed only to check the syntax; the parsed form is dropped and the text is stored as
    // written.
    if (!Formula::Parse(f[4], &formula, &why)) {
      Error("formula: " + ToUtf8(why));
      ok = false;
    }
    ok = Length(f[4], 1000, "the formula") && ok;
    if (!ok) return;
    // Moves on only for an accepted row, so the row after a refused one is measured against the
    // last accepted level.
    previousLevel_ = level;
    ExecuteSql(cn_,
               L"INSERT INTO sf_Pozycja (sfp_IdSprawozdania, sfp_Lp, sfp_IdXmlDef, sfp_Poziom, sfp_Nazwa, sfp_Formula) "
               L"VALUES (?, ?, ?, ?, ?, ?)",
               {_variant_t(statement_), _variant_t(LONG(++positionCount_)), user ? NullValue() : _variant_t(id),
                _variant_t(level), TextOrNull(f[3]), TextOrNull(f[4])});
    ++counts_->positions;
  }

  void Voivodeship(const std::vector<std::wstring>& f) {
    if (!Fields(f, 2, 2, "voivodeship;NAME")) return;
    // A known name ends the record without an error and without being counted, so a dictionary may
    // be listed again in a later load.
    if (!Given(f[1], 50, "the voivodeship's name") || !NewKey(voivodeships_, f[1])) return;
    ExecuteSql(cn_, L"INSERT INTO sl_Wojewodztwo (woj_Nazwa) VALUES (?)", {_variant_t(f[1].c_str())});
    voivodeships_[f[1]] = LastId(cn_);
    ++counts_->dictionaryRows;
  }

  void Commune(const std::vector<std::wstring>& f) {
    if (!Fields(f, 4, 4, "commune;NAME;DISTRICT;VOIVODESHIP")) return;
    bool ok = Given(f[1], 100, "the commune's name");
    ok = Given(f[2], 100, "the district") && ok;
    const LONG voivodeship = FindKey(voivodeships_, f[3], "voivodeship");
    // The district is part of the key, so communes of the same name in two districts are separate
    // rows.
    if (!ok || !voivodeship || !NewKey(communes_, f[1] + L"|" + f[2])) return;
    ExecuteSql(cn_, L"INSERT INTO sl_Gmina (gm_Nazwa, gm_Powiat, gm_IdWojewodztwa) VALUES (?, ?, ?)",
               {_variant_t(f[1].c_str()), _variant_t(f[2].c_str()), _variant_t(voivodeship)});
    communes_[f[1] + L"|" + f[2]] = LastId(cn_);
    ++counts_->dictionaryRows;
  }

  void Country(const std::vector<std::wstring>& f) {
    if (!Fields(f, 3, 3, "country;CODE;NAME")) return;
    if (f[1].size() != 2 || f[1][0] < L'A' || f[1][0] > L'Z' || f[1][1] < L'A' || f[1][1] > L'Z') {
      Error("the country code is two capital letters");
      return;
    }
    if (!Given(f[2], 100, "the country's name")) return;
    // The same countries make the list of a foreign address, which reads its own dictionary by code (also
    // for a country a database made before held already).
    ExecuteSql(cn_,
               L"INSERT INTO sl_KrajPochodzenia (krp_Kod, krp_Nazwa) SELECT ?, ? WHERE NOT EXISTS "
               L"(SELECT 1 FROM sl_KrajPochodzenia WHERE krp_Kod = ?)",
               {_variant_t(f[1].c_str()), _variant_t(f[2].c_str()), _variant_t(f[1].c_str())});
    // Tested only after the insert above, so that the address list gets the code even when this
    // dictionary has it. Only a new row here adds to the count.
    if (!NewKey(countries_, f[1])) return;
    ExecuteSql(cn_, L"INSERT INTO sl_Panstwo (pa_Nazwa, pa_KodPanstwaUE) VALUES (?, ?)",
               {_variant_t(f[2].c_str()), _variant_t(f[1].c_str())});
    countries_[f[1]] = LastId(cn_);
    ++counts_->dictionaryRows;
  }

  void Pkd(const std::vector<std::wstring>& f) {
    if (!Fields(f, 3, 3, "pkd;CODE;DESCRIPTION")) return;
    // The description of a known code is left as the database has it.
    if (!Given(f[1], 10, "the PKD code") || !Length(f[2], 500, "the description") || !NewKey(pkds_, f[1])) return;
    ExecuteSql(cn_, L"INSERT INTO sl_KodPKD (pkd_Kod, pkd_Opis) VALUES (?, ?)",
               {_variant_t(f[1].c_str()), TextOrNull(f[2])});
    pkds_[f[1]] = LastId(cn_);
    ++counts_->dictionaryRows;
  }

  void Company(const std::vector<std::wstring>& f) {
    if (!Fields(f, 11, 12,
                "company;NAME;NIP;COUNTRY;VOIVODESHIP;DISTRICT;COMMUNE;TOWN;STREET;NUMBER;POSTAL_CODE[;FLAT]"))
      return;
    bool ok = Given(f[1], 250, "the company's name");
    ok = Given(f[2], 20, "the NIP") && ok;
    const LONG country = FindKey(countries_, f[3], "country");
    const LONG voivodeship = FindKey(voivodeships_, f[4], "voivodeship");
    // The record gives the district before the commune, while the key is commune first: f[6] and
    // f[5] are swapped on purpose.
    const LONG commune = FindKey(communes_, f[6] + L"|" + f[5], "commune");
    ok = Given(f[7], 100, "the town") && ok;
    ok = Length(f[8], 100, "the street") && ok;
    ok = Given(f[9], 20, "the number") && ok;
    ok = Given(f[10], 10, "the postal code") && ok;
    const std::wstring flat = f.size() == 12 ? f[11] : std::wstring();
    ok = Length(flat, 20, "the flat") && ok;
    if (!ok || !country || !voivodeship || !commune) return;
    // Asked after the field checks, so a faulty second company is reported for its faults and not
    // as a repeat.
    if (company_) {
      Error("the company is defined already");
      return;
    }
    // The values below follow the column list and not the field order: the NIP (f[2]) comes before
    // the name (f[1]), and the town (f[7]) is passed twice, the second time as the post office.
    company_ = true;
    // The company is the address of type 8 of object 1; its post office is its town.
    ExecuteSql(cn_,
               L"INSERT INTO adr__Ewid (adr_TypAdresu, adr_IdObiektu, adr_NIP, adr_NazwaPelna, adr_Ulica, adr_NrDomu, "
               L"adr_NrLokalu, adr_Kod, adr_Miejscowosc, adr_Poczta, adr_IdPanstwo, adr_IdWojewodztwo, adr_IdGminy) "
               L"VALUES (8, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               {_variant_t(f[2].c_str()), _variant_t(f[1].c_str()), TextOrNull(f[8]), _variant_t(f[9].c_str()),
                TextOrNull(flat), _variant_t(f[10].c_str()), _variant_t(f[7].c_str()), _variant_t(f[7].c_str()),
                _variant_t(country), _variant_t(voivodeship), _variant_t(commune)});
    ++counts_->companies;
  }

  // The connection, the counts and the error list belong to the caller and must outlive the
  // Loader.
  _Connection* cn_;
  LedgerLoadCounts* counts_;
  std::vector<std::string>* errors_;
  int line_ = 0;
  // Maps number to id and ignores the differences that NameKey removes. A missing entry must be
  // tested with find or count, because operator[] would add it with id 0.
  std::unordered_map<std::wstring, LONG, NameHash, SameNameKey> accounts_;
  std::vector<YearRow> years_;
  // Pairs of year id and account id that have an opening balance, from the database or from this
  // load.
  std::set<std::pair<LONG, LONG>> openings_;
  NameSet statements_;
  // Id of the year marked current in this load, 0 while there is none.
  LONG current_ = 0;
  // Id of the statement that positions are added to; 0 before the first one and after a refused
  // one.
  LONG statement_ = 0;
  int statementLine_ = 0;
  LONG positionCount_ = 0;
  LONG previousLevel_ = 0;
  NameMap voivodeships_, communes_, countries_, pkds_;  // communes under NAME|DISTRICT
  bool company_ = false;
  // Declared after the error list and line_, which its callback uses, so they are set up before
  // it.
  ObjectDefinitionRecords objects_;
  AdoStatement postingInsert_, openingInsert_;
  // Tells by address which statements are compiled. That works because the statements are members
  // and keep their place as long as the Loader lives.
  std::set<const AdoStatement*> prepared_;
};

}  // namespace

// Returns true only after the commit. On false, errors holds at least one message, counts is zero
// and the rollback has been tried. Without file, nothing is checked for an earlier load and
// nothing is remembered about this one.
[[nodiscard]] bool LoadLedgerCsv(_Connection* connection, std::istream& in, LedgerLoadCounts* counts,
                                 std::vector<std::string>* errors, const LedgerFile* file) {
  *counts = LedgerLoadCounts();
  errors->clear();
  // The file is read a line at a time and each record stored as it comes, so that memory does not grow
  // with the file. Lines that do not split are reported alone: what follows such a line is not checked.
  std::vector<std::string> splitErrors;
  // refused is kept apart from the error list: a faulty record lets the next ones be checked,
  // whereas an error from the database stops the storing for good.
  bool inTransaction = false, refused = false;
  Loader loader(connection, counts, errors);
  const auto refuse = [&](const _com_error& e) {
    loader.Error("the database refused the record: " + WhyRefused(e));
    refused = true;
  };
  try {
    connection->BeginTrans();
    inTransaction = true;
    // Asked inside the load's transaction, so that two loads of one file at once do not both pass.
    if (file && !file->again) {
      // MAX gives one row even when the digest is unknown; its value is then NULL, which the test
      // below takes as not loaded before.
      const _variant_t loaded = QueryValue(connection, L"SELECT MAX(kwp_Data) FROM ks_WczytanyPlik WHERE kwp_Skrot = ?",
                                           {_variant_t(_com_util::FromUtf8(file->digest).c_str())});
      _variant_t day;
      if (loaded.vt != VT_NULL && loaded.vt != VT_EMPTY && SUCCEEDED(VariantChangeType(&day, &loaded, 0, VT_DATE))) {
        // Put into the list directly and not through the Loader, because this message concerns the
        // whole input and has no line number.
        errors->push_back("this file was loaded already on " +
                          COleDateTime(day.date).Format("%Y-%m-%d %H:%M:%S").str() + " (--again loads it once more)");
        connection->RollbackTrans();
        return false;
      }
    }
    loader.ReadExisting();
  } catch (const _com_error& e) {
    // Reading still goes on after this, since lines that do not split are to be found and reported
    // in any case.
    refuse(e);
  }
  StreamTextLines lines(in);
  std::string_view line;
  std::vector<std::wstring> fields;
  int number = 0, records = 0;
  while (lines.Next(&line)) {
    // A UTF-8 byte order mark can stand only at the very start; left in, it would become part of
    // the first record's kind. The number counts each line, comments and blanks too, so that
    // messages match what an editor shows.
    if (++number == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') continue;
    // Stays empty while the line is sound. A reason set by the byte checks keeps SplitLine from
    // running, so it is not overwritten.
    std::string why;
    // Stored as it stands, a NUL would cut the field short and a malformed byte become U+FFFD.
    size_t bad = line.find('\0');
    if (bad != std::string_view::npos)
      why = "a NUL byte at column " + std::to_string(bad + 1);
    else if (!_com_util::IsUtf8(line.data(), line.size(), &bad))
      why = "bytes that are not UTF-8 at column " + std::to_string(bad + 1);
    if (!why.empty() || !SplitLine(line, &fields, &why)) {
      if (splitErrors.size() < kMaxLedgerErrors) splitErrors.push_back("line " + std::to_string(number) + ": " + why);
      continue;
    }
    // Counts records that split, even those no longer stored, so the test for an input without
    // records is not misled by an earlier failure.
    ++records;
    // Once a line failed to split, the load will be rolled back and the record errors replaced, so
    // checking further records would gain nothing.
    if (!splitErrors.empty() || refused || loader.TooMany()) continue;  // the rest is only checked for splitting
    try {
      loader.Take(number, fields);
    } catch (const _com_error& e) {
      refuse(e);
    }
  }
  // A failed read outweighs all else: the split errors are cleared too, as they would otherwise
  // replace this message further down.
  if (in.bad()) {
    splitErrors.clear();
    errors->assign(1, "the file cannot be read after line " + std::to_string(number));
  }
  // A file of comments and blank lines only (or one whose line ends were not read as such) holds no books:
  // taken, it would be remembered as loaded and refused when it comes again.
  if (records == 0 && splitErrors.empty() && errors->empty() && !in.bad())
    errors->push_back("the file holds no record (" + std::to_string(number) + (number == 1 ? " line" : " lines") +
                      " of comments and blanks)");
  // Finish can write to the database and add errors, so it runs only when nothing was reported,
  // and the list is tested again after it.
  if (errors->empty() && splitErrors.empty()) {
    try {
      loader.Finish();
    } catch (const _com_error& e) {
      refuse(e);
    }
  }
  // The errors of records are given up here, because they were gathered only up to the first line
  // that did not split.
  if (!splitErrors.empty()) *errors = std::move(splitErrors);
  if (!errors->empty()) {
    // False when BeginTrans itself failed; there is then nothing to roll back.
    if (inTransaction) {
      try {
        connection->RollbackTrans();
      } catch (const _com_error&) {
        // The connection's own rollback on close undoes it then.
      }
    }
    *counts = LedgerLoadCounts();
    return false;
  }
  try {
    // Written in the same transaction as the records, so the digest is remembered only if they are
    // stored. The check at the start of a later load looks for this row.
    if (file)
      ExecuteSql(connection, L"INSERT INTO ks_WczytanyPlik (kwp_Skrot, kwp_Plik, kwp_Data) VALUES (?, ?, ?)",
                 {_variant_t(_com_util::FromUtf8(file->digest).c_str()), TextOrNull(_com_util::FromUtf8(file->name)),
                  _variant_t(EsfNow(), VT_DATE)});
    connection->CommitTrans();
  } catch (const _com_error& e) {
    // A commit can still fail after each record was accepted, for example on a lock, so this path
    // undoes the load and zeroes the counts as well.
    errors->push_back("the ledger could not be stored: " + WhyRefused(e));
    try {
      connection->RollbackTrans();
    } catch (const _com_error&) {
      // The connection's own rollback on close undoes it then.
    }
    *counts = LedgerLoadCounts();
    return false;
  }
  return true;
}

// For a text already in memory. It passes no file, so the same text can be loaded again without
// being stopped as a repeat, though its accounts or statements would then be refused as existing.
[[nodiscard]] bool LoadLedgerCsv(_Connection* connection, const std::string& text, LedgerLoadCounts* counts,
                                 std::vector<std::string>* errors) {
  std::istringstream in(text);
  return LoadLedgerCsv(connection, in, counts, errors);
}

}  // namespace esf::host::ledger
