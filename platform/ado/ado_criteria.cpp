// Criteria of Find and Filter, and the keys of Sort, evaluated on the rows in memory.
#include <cmath>
#include <cwctype>

#include "platform/ado/ado_internal.h"

namespace ado {
namespace {

// Turns criteria and sort texts into objects that work on rows in memory. Parser descends from Or
// through And and Factor to Compare and Value, sharing one read position and one first error, and
// builds a tree whose leaves are Comparison nodes joined by Junction nodes. Field names are
// resolved to column indexes while parsing, so a tree or sort key fits only rows with the same
// column layout. Matching and CompareValues share the conversion helpers, for which dates,
// currency and booleans count as numeric. NULL and EMPTY are handled before any conversion.
bool IsNumericVt(VARTYPE vt) {
  switch (vt) {
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_INT:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UI8:
    case VT_UINT:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_BOOL:
      return true;
    default:
      return false;
  }
}

// Currency is a 64-bit integer scaled by 10000, so a stored 125000 gives 12.5. Other types go
// through VariantChangeType, and a text succeeds only if it reads as a number. On failure out is
// left untouched and the result is false. A VT_R8 owns no memory, so r needs no clearing.
bool ToDouble(const VARIANT& v, double* out) {
  if (v.vt == VT_CY) {
    *out = double(v.cyVal.int64) / 10000.0;
    return true;
  }
  VARIANT r;
  VariantInit(&r);
  if (FAILED(VariantChangeType(&r, &v, 0, VT_R8))) return false;
  *out = r.dblVal;
  return true;
}

// A value that does not convert yields an empty string, which callers cannot tell from a real
// empty text. The converted BSTR is copied first and then freed by VariantClear.
std::wstring ToText(const VARIANT& v) {
  if (v.vt == VT_BSTR) return FromBstr(v.bstrVal);
  VARIANT r;
  VariantInit(&r);
  if (FAILED(VariantChangeType(&r, &v, 0, VT_BSTR))) return std::wstring();
  std::wstring s = FromBstr(r.bstrVal);
  VariantClear(&r);
  return s;
}

// Compares character by character in lower case; when one text is a prefix of the other the
// shorter comes first, so "ab" sorts before "ABC".
int CompareTextNoCase(const std::wstring& a, const std::wstring& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const wint_t x = std::towlower(a[i]), y = std::towlower(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// '*' and '%' stand for any run of characters; case is ignored.
bool LikeMatch(const wchar_t* s, const wchar_t* p) {
  while (*p) {
    if (*p == L'*' || *p == L'%') {
      while (*p == L'*' || *p == L'%') ++p;
      // A wildcard at the end accepts whatever is left, including nothing.
      if (!*p) return true;
      // Tries the rest of the pattern at each remaining position. For "abcb" against "a*b", the
      // tries at "bcb" and "cb" fail and the one at "b" succeeds. The empty end of the text needs
      // no try, because the pattern now begins with an ordinary character.
      for (; *s; ++s)
        if (LikeMatch(s, p)) return true;
      return false;
    }
    if (!*s || std::towlower(*s) != std::towlower(*p)) return false;
    ++s;
    ++p;
  }
  // The pattern has to cover the whole text: "ab" does not match "abc" without a wildcard.
  return !*s;
}

enum class Op { Eq, Ne, Lt, Gt, Le, Ge, Like };

// kind tells which of the other members is meaningful; with Null none of them is.
struct Literal {
  enum Kind { Null, Number, Text, Date } kind = Null;
  double number = 0;
  std::wstring text;
  DATE date = 0;
};

// A leaf of the tree: one column against one literal. The row must hold more than field_ values,
// since the index is used as it stands.
class Comparison : public Criteria {
 public:
  Comparison(int field, Op op, Literal value) : field_(field), op_(op), value_(std::move(value)) {}
  bool Match(const Row& row) const override {
    const VARIANT& v = row.values[size_t(field_)];
    const bool isNull = v.vt == VT_NULL || v.vt == VT_EMPTY;
    // Against NULL, = and <> act as tests for a missing value; any other operator matches nothing.
    if (value_.kind == Literal::Null) {
      if (op_ == Op::Eq) return isNull;
      if (op_ == Op::Ne) return !isNull;
      return false;
    }
    // A missing value matches no literal other than NULL, not even with <>: rows where x is NULL
    // are left out by x <> 5.
    if (isNull) return false;
    // LIKE works on the text form of any type, so the integer 42 matches '4*'.
    if (op_ == Op::Like) return LikeMatch(ToText(v).c_str(), value_.text.c_str());
    int c;
    switch (value_.kind) {
      case Literal::Number: {
        // VARIANT_TRUE is -1, so comparing it as a plain number would make flag = 1 miss every
        // true value.
        if (v.vt == VT_BOOL) {
          // A boolean equals any non-zero number when true.
          const bool b = v.boolVal != 0, l = value_.number != 0;
          c = b == l ? 0 : (b ? 1 : -1);
          break;
        }
        double d;
        // A value that is not a number satisfies no operator here, <> included.
        if (!ToDouble(v, &d)) return false;
        c = d < value_.number ? -1 : (d > value_.number ? 1 : 0);
        break;
      }
      // A DATE is a count of days with the time as its fraction, and the fraction takes part: a
      // value of 100.5 is greater than a literal of 100 and not equal to it.
      case Literal::Date: {
        double d;
        if (v.vt == VT_DATE) {
          d = v.date;
        } else {
          VARIANT r;
          VariantInit(&r);
          if (FAILED(VariantChangeType(&r, &v, 0, VT_DATE))) return false;
          d = r.date;
        }
        c = d < value_.date ? -1 : (d > value_.date ? 1 : 0);
        break;
      }
      // For a column that is not text, the literal is converted towards the column: to a date for
      // VT_DATE, otherwise to a number. An integer 12 therefore equals '012', which a comparison
      // as texts would deny.
      default: {  // text
        if (v.vt == VT_BSTR) {
          c = CompareTextNoCase(FromBstr(v.bstrVal), value_.text);
          break;
        }
        VARIANT lit, conv;
        VariantInit(&lit);
        VariantInit(&conv);
        lit.vt = VT_BSTR;
        lit.bstrVal = MakeBstr(value_.text);
        const VARTYPE want = v.vt == VT_DATE ? VT_DATE : VT_R8;
        // Types outside IsNumericVt, such as byte arrays, take E_FAIL and so match nothing. lit is
        // freed right below, before the result is tested, so no return leaks it.
        const HRESULT hr = IsNumericVt(v.vt) ? VariantChangeType(&conv, &lit, 0, want) : E_FAIL;
        VariantClear(&lit);
        if (FAILED(hr)) return false;
        double d, l;
        if (want == VT_DATE) {
          d = v.date;
          l = conv.date;
        } else if (v.vt == VT_BOOL) {
          // Both sides are reduced to 0 or 1, the same treatment as for a number literal.
          d = v.boolVal != 0;
          l = conv.dblVal != 0;
        } else {
          if (!ToDouble(v, &d)) return false;
          l = conv.dblVal;
        }
        c = d < l ? -1 : (d > l ? 1 : 0);
        break;
      }
    }
    switch (op_) {
      case Op::Eq:
        return c == 0;
      case Op::Ne:
        return c != 0;
      case Op::Lt:
        return c < 0;
      case Op::Gt:
        return c > 0;
      case Op::Le:
        return c <= 0;
      case Op::Ge:
        return c >= 0;
      default:
        return false;
    }
  }

 private:
  int field_;
  Op op_;
  Literal value_;
};

// Owns its two children and evaluates the right one only if the left one has not settled the
// result.
class Junction : public Criteria {
 public:
  Junction(bool any, std::unique_ptr<Criteria> a, std::unique_ptr<Criteria> b)
      : any_(any), a_(std::move(a)), b_(std::move(b)) {}
  bool Match(const Row& row) const override {
    return any_ ? (a_->Match(row) || b_->Match(row)) : (a_->Match(row) && b_->Match(row));
  }

 private:
  bool any_;
  std::unique_ptr<Criteria> a_, b_;
};

// Recursive descent in which AND binds tighter than OR: a=1 OR b=2 AND c=3 reads as a=1 OR (b=2
// AND c=3). A null pointer from any step means failure, with the reason kept in error_. An
// instance is meant for one Run, since the position is not reset.
class Parser {
 public:
  Parser(const std::wstring& text, const RowStore& store) : s_(text), store_(store) {}

  // Text left after a complete expression is an error, so "a = 1 )" is refused at the bracket. An
  // empty text fails as well, because Compare expects a field name. error and hr are written only
  // on failure.
  std::unique_ptr<Criteria> Run(std::wstring* error, HRESULT* hr) {
    std::unique_ptr<Criteria> c = Or();
    Skip();
    if (c && i_ < s_.size()) c = Bad(L"unexpected text at \"" + s_.substr(i_) + L"\"");
    if (!c) {
      *error = error_;
      *hr = hr_;
    }
    return c;
  }

 private:
  // Keeps the first reason and ignores later ones, so the report names the place where parsing
  // went wrong first. It returns null, which lets callers report and leave in one statement.
  std::unique_ptr<Criteria> Bad(const std::wstring& why, HRESULT hr = adErrInvalidArgument) {
    if (error_.empty()) {
      error_ = why;
      hr_ = hr;
    }
    return nullptr;
  }
  void Skip() {
    while (i_ < s_.size() && std::iswspace(s_[i_])) ++i_;
  }
  // Matches whole words regardless of case: OR is not found in "ORDER". Leading blanks stay
  // consumed even when the word does not match.
  bool Keyword(const wchar_t* word) {
    Skip();
    const size_t n = std::wcslen(word);
    if (i_ + n > s_.size() || !EqualNoCase(s_.substr(i_, n), word)) return false;
    if (i_ + n < s_.size() && (std::iswalnum(s_[i_ + n]) || s_[i_ + n] == L'_')) return false;
    i_ += n;
    return true;
  }
  std::unique_ptr<Criteria> Or() {
    std::unique_ptr<Criteria> left = And();
    while (left && Keyword(L"OR")) {
      std::unique_ptr<Criteria> right = And();
      if (!right) return nullptr;
      left = std::make_unique<Junction>(true, std::move(left), std::move(right));
    }
    return left;
  }
  std::unique_ptr<Criteria> And() {
    std::unique_ptr<Criteria> left = Factor();
    while (left && Keyword(L"AND")) {
      std::unique_ptr<Criteria> right = Factor();
      if (!right) return nullptr;
      left = std::make_unique<Junction>(false, std::move(left), std::move(right));
    }
    return left;
  }
  // A bracket starts again at Or, the loosest level, which is how it overrides the precedence.
  std::unique_ptr<Criteria> Factor() {
    Skip();
    if (i_ < s_.size() && s_[i_] == L'(') {
      ++i_;
      std::unique_ptr<Criteria> inner = Or();
      Skip();
      if (!inner) return nullptr;
      if (i_ >= s_.size() || s_[i_] != L')') return Bad(L"missing ')'");
      ++i_;
      return inner;
    }
    return Compare();
  }
  std::unique_ptr<Criteria> Compare() {
    Skip();
    std::wstring name;
    // Brackets allow names with blanks or other special characters. The name ends at the first
    // ']', and there is no way to escape one.
    if (i_ < s_.size() && s_[i_] == L'[') {
      const size_t close = s_.find(L']', i_);
      if (close == std::wstring::npos) return Bad(L"missing ']'");
      name = s_.substr(i_ + 1, close - i_ - 1);
      i_ = close + 1;
    } else {
      const size_t start = i_;
      while (i_ < s_.size() && (std::iswalnum(s_[i_]) || s_[i_] == L'_' || s_[i_] == L'@' || s_[i_] == L'#' ||
                                s_[i_] == L'$' || s_[i_] > 127))
        ++i_;
      name = s_.substr(start, i_ - start);
    }
    if (name.empty()) return Bad(L"a field name is expected");
    const int field = store_.Find(name);
    if (field < 0) return Bad(L"no field \"" + name + L"\"", adErrItemNotFound);
    Skip();
    Op op;
    auto take = [&](const wchar_t* t) {
      const size_t n = std::wcslen(t);
      if (s_.compare(i_, n, t) != 0) return false;
      i_ += n;
      return true;
    };
    // The two-character operators come first; otherwise "<=" would be taken as "<" and the "="
    // left over as a bad value.
    if (take(L"<="))
      op = Op::Le;
    else if (take(L">="))
      op = Op::Ge;
    else if (take(L"<>") || take(L"!="))
      op = Op::Ne;
    else if (take(L"="))
      op = Op::Eq;
    else if (take(L"<"))
      op = Op::Lt;
    else if (take(L">"))
      op = Op::Gt;
    else if (Keyword(L"LIKE"))
      op = Op::Like;
    else
      return Bad(L"a comparison is expected after \"" + name + L"\"");
    Literal lit;
    if (!Value(&lit)) return nullptr;
    // Match reads the literal's text for LIKE without looking at its kind, so other kinds have to
    // be refused here.
    if (op == Op::Like && lit.kind != Literal::Text) return Bad(L"LIKE needs a quoted text");
    return std::make_unique<Comparison>(field, op, std::move(lit));
  }
  bool Value(Literal* lit) {
    Skip();
    if (i_ >= s_.size()) return Bad(L"a value is expected"), false;
    const wchar_t c = s_[i_];
    if (c == L'\'' || c == L'"') {
      ++i_;
      std::wstring text;
      while (true) {
        if (i_ >= s_.size()) return Bad(L"unterminated text"), false;
        if (s_[i_] == c) {
          // A doubled quote stands for one quote of the same sort: 'it''s' gives it's. The other
          // sort of quote needs no doubling.
          if (i_ + 1 < s_.size() && s_[i_ + 1] == c) {
            text += c;
            i_ += 2;
            continue;
          }
          ++i_;
          break;
        }
        text += s_[i_++];
      }
      lit->kind = Literal::Text;
      lit->text = std::move(text);
      return true;
    }
    if (c == L'#') {
      const size_t close = s_.find(L'#', i_ + 1);
      if (close == std::wstring::npos) return Bad(L"unterminated date"), false;
      VARIANT t, d;
      VariantInit(&t);
      VariantInit(&d);
      t.vt = VT_BSTR;
      // The text between the # signs is read by VariantChangeType, so the accepted date formats
      // are those of the user's locale.
      t.bstrVal = MakeBstr(s_.substr(i_ + 1, close - i_ - 1));
      const HRESULT hr = VariantChangeType(&d, &t, 0, VT_DATE);
      VariantClear(&t);
      if (FAILED(hr)) return Bad(L"not a date: " + s_.substr(i_, close - i_ + 1)), false;
      lit->kind = Literal::Date;
      lit->date = d.date;
      i_ = close + 1;
      return true;
    }
    if (Keyword(L"NULL")) {
      lit->kind = Literal::Null;
      return true;
    }
    const size_t start = i_;
    if (c == L'-' || c == L'+') ++i_;
    // A sign is part of the number only right after an exponent letter: 1e-5 is read whole, while
    // 1-5 stops after the 1. Looking one character back stays inside the text, because a sign in
    // first place was already stepped over above.
    while (i_ < s_.size() && (std::iswdigit(s_[i_]) || s_[i_] == L'.' || s_[i_] == L'e' || s_[i_] == L'E' ||
                              ((s_[i_] == L'-' || s_[i_] == L'+') && (s_[i_ - 1] == L'e' || s_[i_ - 1] == L'E'))))
      ++i_;
    const std::wstring number = s_.substr(start, i_ - start);
    wchar_t* end = nullptr;
    const double d = number.empty() ? 0 : std::wcstod(number.c_str(), &end);
    // The loop above accepts shapes that are not numbers, so wcstod has to consume every
    // character: 1.2.3 fails on its second point. A value too large for a double, such as 1e999,
    // becomes infinite and is refused too.
    if (number.empty() || !end || *end || !std::isfinite(d))
      return Bad(L"a value is expected at \"" + s_.substr(start) + L"\""), false;
    lit->kind = Literal::Number;
    lit->number = d;
    return true;
  }

  // Both are references, so the text and the store must outlive the parser. The tree it returns
  // keeps only indexes and literals and refers to neither.
  const std::wstring& s_;
  const RowStore& store_;
  size_t i_ = 0;
  std::wstring error_;
  HRESULT hr_ = adErrInvalidArgument;
};

}  // namespace

std::unique_ptr<Criteria> Criteria::Parse(const std::wstring& text, const RowStore& store, std::wstring* error,
                                          HRESULT* hr) {
  return Parser(text, store).Run(error, hr);
}

// Reads a list such as "Name DESC, [Order Date]", where ascending is the default. A blank text is
// valid and gives no keys. After a failure keys may still hold the entries read before the bad
// one.
[[nodiscard]] bool ParseSort(const std::wstring& text, const RowStore& store, std::vector<SortKey>* keys,
                             std::wstring* error) {
  keys->clear();
  size_t i = 0;
  // The test includes i == size so that a trailing comma is noticed: for "a," the second pass
  // starts at 2, finds an empty part and reports it.
  while (i <= text.size()) {
    size_t comma = text.find(L',', i);
    if (comma == std::wstring::npos) comma = text.size();
    std::wstring part = Trim(text.substr(i, comma - i));
    i = comma + 1;
    if (part.empty()) {
      if (comma == text.size() && keys->empty() && Trim(text).empty()) break;
      *error = L"an empty sort key";
      return false;
    }
    bool desc = false;
    // Only the last word can be a direction. If it is neither ASC nor DESC it stays part of the
    // name, so Order Date is found even without brackets.
    const size_t blank = part.find_last_of(L" \t");
    if (blank != std::wstring::npos) {
      const std::wstring dir = part.substr(blank + 1);
      if (EqualNoCase(dir, L"DESC") || EqualNoCase(dir, L"ASC")) {
        desc = EqualNoCase(dir, L"DESC");
        part = Trim(part.substr(0, blank));
      }
    }
    // Brackets come off after the direction, as in "[a] DESC" they enclose only the name.
    if (part.size() >= 2 && part.front() == L'[' && part.back() == L']') part = part.substr(1, part.size() - 2);
    const int field = store.Find(part);
    if (field < 0) {
      *error = L"no field \"" + part + L"\"";
      return false;
    }
    keys->push_back({field, desc});
    if (comma == text.size()) break;
  }
  return true;
}

// Missing values equal each other and come before all others, and numbers come before values that
// are not numeric. The result is negative, zero or positive.
int CompareValues(const VARIANT& a, const VARIANT& b) {
  const bool an = a.vt == VT_NULL || a.vt == VT_EMPTY, bn = b.vt == VT_NULL || b.vt == VT_EMPTY;
  if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
  // Integers are compared as 64-bit values, because a double cannot tell apart neighbours beyond
  // 2^53, such as 9007199254740992 and 9007199254740993.
  if ((a.vt == VT_I4 || a.vt == VT_I8) && (b.vt == VT_I4 || b.vt == VT_I8)) {
    const LONGLONG x = a.vt == VT_I4 ? a.lVal : a.llVal, y = b.vt == VT_I4 ? b.lVal : b.llVal;
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  const bool anum = IsNumericVt(a.vt), bnum = IsNumericVt(b.vt);
  if (anum && bnum) {
    double x = 0, y = 0;
    ToDouble(a, &x);
    ToDouble(b, &y);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  if (anum != bnum) return anum ? -1 : 1;
  return CompareTextNoCase(ToText(a), ToText(b));
}

}  // namespace ado
