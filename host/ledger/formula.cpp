/*
 * Turns formula text into signed terms and works out their value over one year's account totals.
 * Parsing is a single left-to-right walk that leaves either a complete list of terms or none, with
 * the character position in the message on failure. Evaluation collects the accounts each term's
 * patterns match, adds the chosen figure of each in 128 bits, and folds the signed term into the
 * sum, giving up as soon as a range check fails. It relies on patterns being non-empty, which
 * parsing guarantees.
 */
#include "host/ledger/formula.h"

#include <set>

#include "platform/base/text_util.h"

namespace esf::host::ledger {
namespace {

bool IsAccountChar(wchar_t c) {
  return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'-' || c == L'.' ||
         c == L'/' || c == L'_';
}

bool SameLetters(const std::wstring& a, const wchar_t* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    const wchar_t x = (a[i] >= L'a' && a[i] <= L'z') ? wchar_t(a[i] - 32) : a[i];
    const wchar_t y = (b[i] >= L'a' && b[i] <= L'z') ? wchar_t(b[i] - 32) : b[i];
    if (x != y) return false;
  }
  return i == a.size() && !b[i];
}

bool FigureOf(const std::wstring& name, Figure* out) {
  static const struct {
    const wchar_t* name;
    Figure figure;
  } kFigures[] = {{L"BO", Figure::kBO}, {L"BOWn", Figure::kBOWn}, {L"BOMa", Figure::kBOMa}, {L"Wn", Figure::kWn},
                  {L"Ma", Figure::kMa}, {L"S", Figure::kS},       {L"SWn", Figure::kSWn},   {L"SMa", Figure::kSMa}};
  for (const auto& f : kFigures)
    if (SameLetters(name, f.name)) {
      *out = f.figure;
      return true;
    }
  return false;
}

// Figures are taken wide: totals near the range of an amount added or subtracted never wrap.
using Wide = __int128;

// With opening 500 debit and 200 credit, turnover 100 debit and 700 credit, BO is 300 and S is 300
// + 100 - 700 = -300, so SWn gives 0 and SMa 300.
Wide FigureOf(Figure figure, const AccountTotals& a) {
  const Wide opening = Wide(a.openingDebit) - a.openingCredit;
  const Wide closing = opening + a.debit - a.credit;
  switch (figure) {
    case Figure::kBO:
      return opening;
    case Figure::kBOWn:
      return a.openingDebit;
    case Figure::kBOMa:
      return a.openingCredit;
    case Figure::kWn:
      return a.debit;
    case Figure::kMa:
      return a.credit;
    case Figure::kS:
      return closing;
    case Figure::kSWn:
      return closing > 0 ? closing : 0;
    case Figure::kSMa:
      return closing < 0 ? -closing : 0;
  }
  return 0;
}

}  // namespace

bool IsAccountNumber(const std::wstring& text) {
  if (text.empty() || text.size() > 30) return false;
  for (wchar_t c : text)
    if (!IsAccountChar(c)) return false;
  return true;
}

bool Formula::Parse(const std::wstring& text, Formula* out, std::wstring* error) {
  out->terms_.clear();
  size_t at = 0;
  auto skip = [&] {
    while (at < text.size() && IsBlank(text[at])) ++at;
  };
  auto fail = [&](const std::wstring& what) {
    *error = what + L" at character " + std::to_wstring(at + 1) + L" of \"" + text + L"\"";
    out->terms_.clear();
    return false;
  };
  skip();
  if (at == text.size()) return true;
  bool first = true;
  while (true) {
    skip();
    FormulaTerm term;
    if (at < text.size() && (text[at] == L'+' || text[at] == L'-')) {
      term.sign = text[at] == L'-' ? -1 : 1;
      ++at;
      skip();
    } else if (!first) {
      return fail(L"'+' or '-' expected");
    }
    first = false;
    // All letters in a row are taken before the lookup, so SWn is read whole and never as S
    // followed by leftovers.
    const size_t nameAt = at;
    while (at < text.size() && ((text[at] >= L'A' && text[at] <= L'Z') || (text[at] >= L'a' && text[at] <= L'z'))) ++at;
    const std::wstring name = text.substr(nameAt, at - nameAt);
    if (name.empty()) return fail(L"a function (BO, BOWn, BOMa, Wn, Ma, S, SWn, SMa) expected");
    if (!FigureOf(name, &term.figure)) {
      // Back to the start of the name, so the message points at it and not past its end.
      at = nameAt;
      return fail(L"unknown function '" + name + L"'");
    }
    skip();
    if (at >= text.size() || text[at] != L'(') return fail(L"'(' expected");
    ++at;
    while (true) {
      skip();
      const size_t patternAt = at;
      while (at < text.size() && IsAccountChar(text[at])) ++at;
      std::wstring pattern = text.substr(patternAt, at - patternAt);
      if (at < text.size() && text[at] == L'*') {
        pattern += L'*';
        ++at;
      } else if (pattern.empty()) {
        return fail(L"an account number or prefix expected");
      }
      // 31 leaves room for a 30-character prefix and its star.
      if (pattern.size() > 31) {
        at = patternAt;
        return fail(L"account number too long");
      }
      term.patterns.push_back(pattern);
      skip();
      if (at < text.size() && text[at] == L',') {
        ++at;
        continue;
      }
      if (at < text.size() && text[at] == L')') {
        ++at;
        break;
      }
      return fail(L"',' or ')' expected");
    }
    out->terms_.push_back(std::move(term));
    skip();
    // The loop succeeds only after a whole term, so a trailing sign as in "S(1)+" goes round again
    // and fails for want of a function.
    if (at == text.size()) return true;
  }
}

bool Formula::Evaluate(const YearTotals& year, Grosze* out) const {
  const auto inRange = [](Wide v) { return v >= -Wide(kMaxAmount) && v <= Wide(kMaxAmount); };
  Wide sum = 0;
  for (const FormulaTerm& term : terms_) {
    // Keyed by the address of the map entry, so an account matched by both "201-1" and "20*" is
    // added once.
    std::set<const YearTotals::value_type*> matched;
    for (const std::wstring& pattern : term.patterns) {
      if (pattern.back() == L'*') {
        const std::wstring prefix = pattern.substr(0, pattern.size() - 1);
        // For "20*" the walk starts at the first number not below "20" and stops at the first that
        // does not begin with it, such as "21". A lone star gives an empty prefix, which every
        // number begins with.
        for (auto it = year.lower_bound(prefix); it != year.end() && it->first.compare(0, prefix.size(), prefix) == 0;
             ++it)
          matched.insert(&*it);
      } else if (auto it = year.find(pattern); it != year.end()) {
        matched.insert(&*it);
      }
    }
    Wide value = 0;
    for (const YearTotals::value_type* account : matched) {
      if (account->second.beyondRange) return false;
      value += FigureOf(term.figure, account->second);
      if (!inRange(value)) return false;
    }
    sum += term.sign * value;
    if (!inRange(sum)) return false;
  }
  *out = Grosze(sum);
  return true;
}

}  // namespace esf::host::ledger
