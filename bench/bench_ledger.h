// The chart and the ledger of the ledger benchmarks: a Jednostka inna balance sheet's positions, each leaf
// with a group of accounts of its own, and a ledger CSV of two fiscal years with that many postings.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "definitions/inna/inna.h"
#include "host/ledger/formula.h"

namespace bench {

using esf::host::ledger::Figure;

// Position ids of the tree that the chart treats apart: the liabilities side, the equity under it and
// the year's result, which the profit and loss accounts (4*, 7*) make up.
constexpr int32_t kLiabilities = 89, kEquity = 90, kNetResult = 100;

// One figure of a set of account prefixes, with its sign, as a position's formula holds it.
struct Term {
  int sign;
  Figure figure;
  std::vector<std::string> prefixes;
};

struct Position {
  int32_t id;
  int level;
  std::vector<Term> terms;  // the leaf's own term, or the merged terms of the leaves below
};

// The balance sheet's positions in tree order (user-row templates left out) and a chart of accounts
// whose groups each belong to one leaf position.
struct Book {
  std::vector<Position> positions;
  std::vector<std::string> accounts;
};

inline const char* FigureName(Figure f) {
  switch (f) {
    case Figure::kS:
      return "S";
    case Figure::kSWn:
      return "SWn";
    case Figure::kSMa:
      return "SMa";
    default:
      return "?";
  }
}

// Adds the leaf's term to a parent, in the parent's term of the same sign and figure.
inline void Merge(std::vector<Term>& into, const Term& term) {
  for (Term& t : into)
    if (t.sign == term.sign && t.figure == term.figure) {
      t.prefixes.insert(t.prefixes.end(), term.prefixes.begin(), term.prefixes.end());
      return;
    }
  into.push_back(term);
}

class ChartBuilder {
 public:
  Book Build() {
    const std::vector<XmlDefPozycja>& tree = BilansJednostkaInna12();
    for (int32_t id : FindPozycja(tree, 0)->m_children) Walk(tree, id, 1, false, false);
    for (int i = 0; i < 10; ++i) {
      book_.accounts.push_back("40" + std::to_string(i));
      book_.accounts.push_back("70" + std::to_string(i));
    }
    return std::move(book_);
  }

 private:
  // Returns the positions' terms so that every parent sums the leaves below it.
  std::vector<Term> Walk(const std::vector<XmlDefPozycja>& tree, int32_t id, int level, bool liabilities, bool equity) {
    const XmlDefPozycja* p = FindPozycja(tree, id);
    if (!p || p->m_bUserPosition) return {};
    liabilities = liabilities || id == kLiabilities;
    equity = equity || id == kEquity;
    const size_t at = book_.positions.size();
    book_.positions.push_back({id, level, {}});
    std::vector<Term> terms;
    for (int32_t child : p->m_children)
      for (const Term& t : Walk(tree, child, level + 1, liabilities, equity)) Merge(terms, t);
    if (terms.empty()) terms.push_back(Leaf(id, liabilities, equity));
    book_.positions[at].terms = terms;
    return terms;
  }

  // A group of accounts of its own, from 1 to 3 analytical accounts (receivables and payables 6).
  Term Leaf(int32_t id, bool liabilities, bool equity) {
    if (id == kNetResult) return {-1, Figure::kS, {"4*", "7*"}};
    int& side = liabilities ? liabilityLeaves_ : assetLeaves_;
    char group[16];
    std::snprintf(group, sizeof group, "%03d", liabilities ? 800 + side : 10 + side);
    const bool settlement = side % 3 == 2;
    const int count = settlement ? 6 : 1 + side * 7 % 3;
    for (int i = 1; i <= count; ++i) {
      char number[24];
      std::snprintf(number, sizeof number, "%s-%02d", group, i);
      book_.accounts.push_back(number);
    }
    ++side;
    // Liabilities stand on the credit side: their balances count negated, settlement ones as SMa.
    const std::vector<std::string> prefixes{std::string(group) + "*"};
    if (settlement && !equity) return {1, liabilities ? Figure::kSMa : Figure::kSWn, prefixes};
    return {liabilities ? -1 : 1, Figure::kS, prefixes};
  }

  Book book_;
  int assetLeaves_ = 0, liabilityLeaves_ = 0;
};

inline std::string FormulaText(const std::vector<Term>& terms) {
  std::string text;
  for (const Term& t : terms) {
    text += text.empty() ? (t.sign < 0 ? "-" : "") : (t.sign < 0 ? " - " : " + ");
    text += FigureName(t.figure);
    text += "(";
    for (size_t i = 0; i < t.prefixes.size(); ++i) text += (i ? ", " : "") + t.prefixes[i];
    text += ")";
  }
  return text;
}

// Two fiscal years with balanced opening balances and that many postings between random accounts.
inline std::string LedgerCsv(const Book& book, int postings) {
  std::string csv = "year;2024;2024-01-01;2024-12-31\nyear;2025;2025-01-01;2025-12-31;current\n";
  for (const std::string& a : book.accounts) csv += "account;" + a + ";Konto " + a + "\n";
  uint64_t x = 20250101;
  const auto next = [&x](uint64_t bound) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    return (x >> 33) % bound;
  };
  const auto amount = [](uint64_t grosze) {
    char text[32];
    std::snprintf(text, sizeof text, "%llu.%02llu", (unsigned long long)(grosze / 100),
                  (unsigned long long)(grosze % 100));
    return std::string(text);
  };
  // The first liabilities account is an equity one: it takes the difference that balances the openings.
  const auto equity =
      std::find_if(book.accounts.begin(), book.accounts.end(), [](const std::string& a) { return a[0] == '8'; });
  for (const char* year : {"2024", "2025"}) {
    int64_t balance = 0;
    for (auto a = book.accounts.begin(); a != book.accounts.end(); ++a) {
      if (a == equity || (*a)[0] == '4' || (*a)[0] == '7') continue;
      const uint64_t value = 100 + next(5000000);
      const bool onDebit = next(3) != 0;
      balance += onDebit ? int64_t(value) : -int64_t(value);
      csv += std::string("opening;") + year + ";" + *a + ";" + (onDebit ? amount(value) : "0") + ";" +
             (onDebit ? "0" : amount(value)) + "\n";
    }
    csv += std::string("opening;") + year + ";" + *equity + ";" + (balance < 0 ? amount(-balance) : "0") + ";" +
           (balance > 0 ? amount(balance) : "0") + "\n";
  }
  for (int i = 0; i < postings; ++i) {
    const size_t debit = next(book.accounts.size());
    size_t credit = next(book.accounts.size() - 1);
    if (credit >= debit) ++credit;
    char date[16];
    std::snprintf(date, sizeof date, "%d-%02d-%02d", i % 2 ? 2024 : 2025, int(1 + next(12)), int(1 + next(28)));
    csv += std::string("posting;") + date + ";" + book.accounts[debit] + ";" + book.accounts[credit] + ";" +
           amount(1 + next(2000000)) + ";Dokument " + std::to_string(i) + "\n";
  }
  csv += "statement;Bilans;201\n";
  for (const Position& p : book.positions)
    csv += "position;" + std::to_string(p.id) + ";" + std::to_string(p.level) + ";;" + FormulaText(p.terms) + "\n";
  return csv;
}

}  // namespace bench
