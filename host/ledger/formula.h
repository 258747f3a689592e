// The formulas of host statement positions: sums and differences of account figures, each figure one
// function over a list of account patterns, evaluated in C++ over the year's per-account totals (the
// formula text never reaches SQL).
//
//   formula  = [sign] term { sign term }        sign = "+" | "-"
//   term     = function "(" pattern { "," pattern } ")"
//   function = BO | BOWn | BOMa | Wn | Ma | S | SWn | SMa     (letter case does not matter)
//   pattern  = an account number ("201-1"), or a prefix ending in "*" ("20*"; "*" alone: every account)
//
// For each account a pattern matches (an account matched twice counts once): BOWn and BOMa its opening
// balance on the debit and credit side, BO = BOWn - BOMa; Wn and Ma the year's debit and credit
// turnover; S = BO + Wn - Ma its closing balance; SWn the closing balance when it is on the debit side
// (else 0), SMa the closing balance on the credit side as a positive amount (else 0).
// Example: "SWn(20*) + SWn(24*) - SMa(29*)".
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace esf::host::ledger {

// Amounts are whole grosze (hundredths of the currency unit).
using Grosze = int64_t;

// The largest amount the currency value holds, in grosze: 922,337,203,685,477.58.
inline constexpr Grosze kMaxAmount = INT64_MAX / 100;

// One account's figures in one fiscal year.
struct AccountTotals {
  Grosze openingDebit = 0, openingCredit = 0;
  Grosze debit = 0, credit = 0;
  // A sum of its postings or balances past what a whole number of grosze holds: any figure of it is too.
  bool beyondRange = false;
};
// By account number; std::map keeps numbers sorted, so a prefix is a contiguous range.
using YearTotals = std::map<std::wstring, AccountTotals>;

enum class Figure { kBO, kBOWn, kBOMa, kWn, kMa, kS, kSWn, kSMa };

struct FormulaTerm {
  int sign = 1;
  Figure figure = Figure::kS;
  std::vector<std::wstring> patterns;  // a trailing '*' makes a prefix
};

class Formula {
 public:
  // Parses text; false with the reason (naming the character position, from 1) in *error. An empty or
  // blank text is the empty formula: a position without amounts.
  [[nodiscard]] static bool Parse(const std::wstring& text, Formula* out, std::wstring* error);

  bool Empty() const { return terms_.empty(); }
  const std::vector<FormulaTerm>& Terms() const { return terms_; }
  // The formula's value over one year's totals; false when it, or a figure it adds, leaves the range of an
  // amount (kMaxAmount), *out then untouched.
  [[nodiscard]] bool Evaluate(const YearTotals& year, Grosze* out) const;

 private:
  std::vector<FormulaTerm> terms_;
};

// True for a text that may stand as an account number: letters, digits, '-', '.', '/' and '_', at most
// 30 characters.
bool IsAccountNumber(const std::wstring& text);

}  // namespace esf::host::ledger
