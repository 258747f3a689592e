// The one reader of a field's value: a text typed into a field or cell, filed in a document, or a value a
// recordset's cell holds, turned into the value the field keeps, or refused with its reason in Polish, as
// the person reads it. An amount is read in the forms an accountant types: the decimal comma or the full
// stop, blanks between the digits (1 234,50), a sign; never in another spelling (1e20, NaN), and never cut
// or rounded to fit. A text is kept as it is: blanks around it are its content.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

#include "platform/com/comdef.h"

enum class TypedKind : unsigned char {
  Amount,       // decimal, in ten-thousandths (a currency value's unit)
  WholeNumber,  // whole, within low..high
  Date,         // a calendar day: YYYY-MM-DD or DD.MM.YYYY
  Text,         // kept as given
  Flag,         // true/false, 1/0, tak/nie
};

struct TypedRule {
  TypedKind kind = TypedKind::Text;
  // Amount: places after the decimal mark at most (0: a whole amount, as one in thousands), and digits
  // before it at most (the schemas' amounts: 16 digits, 2 of them after the mark).
  int decimals = 2;
  int wholeDigits = 14;
  // Amount: digits in all at most, before and after the mark (0: no bound but those two).
  int digits = 0;
  // Date: the first year taken.
  int firstYear = 1;
  // WholeNumber: its bounds.
  long long low = std::numeric_limits<long long>::min();
  long long high = std::numeric_limits<long long>::max();
  // Text: characters at most; 0 takes any length.
  size_t maxLength = 0;
  // An empty value is refused ("Pole nie może być puste."); otherwise it is taken as empty.
  bool required = false;

  static TypedRule Amount(int decimals = 2, int wholeDigits = 14) {
    TypedRule r;
    r.kind = TypedKind::Amount;
    r.decimals = decimals;
    r.wholeDigits = wholeDigits;
    return r;
  }
  static TypedRule WholeNumber(long long low = std::numeric_limits<long long>::min(),
                               long long high = std::numeric_limits<long long>::max()) {
    TypedRule r;
    r.kind = TypedKind::WholeNumber;
    r.low = low;
    r.high = high;
    return r;
  }
  static TypedRule Text(size_t maxLength = 0) {
    TypedRule r;
    r.kind = TypedKind::Text;
    r.maxLength = maxLength;
    return r;
  }
  static TypedRule Of(TypedKind kind) {
    TypedRule r;
    r.kind = kind;
    return r;
  }
  TypedRule& InAll(int n) {
    digits = n;
    return *this;
  }
  TypedRule& FromYear(int year) {
    firstYear = year;
    return *this;
  }
  TypedRule& Required(bool on = true) {
    required = on;
    return *this;
  }
};

struct TypedValue {
  TypedKind kind = TypedKind::Text;
  std::string why;                   // empty: taken; otherwise why not (Polish, one sentence or two)
  bool empty = true;                 // nothing given: no text, or only blanks where the kind is no text
  long long number = 0;              // Amount: in ten-thousandths; WholeNumber: the number
  int decimals = 2;                  // Amount: the places its text is written with at least
  int year = 0, month = 0, day = 0;  // Date
  bool flag = false;                 // Flag
  std::wstring text;                 // Text: as given

  bool Taken() const { return why.empty(); }
  // The value in the documents' form: an amount with a full stop and its places (at least two where it may
  // have a fraction, "1200.50"; none in a whole amount), a whole number in digits, a date YYYY-MM-DD, a flag
  // "true"/"false", a text as it is. Empty or refused: "".
  std::wstring XmlText() const;
  // The value as a field stores it: VT_CY, VT_I8, VT_DATE, VT_BSTR, VT_BOOL. Empty or refused: VT_NULL.
  _variant_t Variant() const;
};

// Reads text by the rule.
[[nodiscard]] TypedValue ReadTypedText(std::wstring_view text, const TypedRule& rule);
[[nodiscard]] TypedValue ReadTypedText(std::string_view utf8, const TypedRule& rule);
// Reads a value a cell or field holds: a text is read as typed; a number, currency value, date or flag is
// checked against the rule as it is (a double that holds no whole amount, or one past the bounds, is
// refused, never cut). VT_EMPTY and VT_NULL are empty.
[[nodiscard]] TypedValue ReadTypedVariant(const VARIANT& value, const TypedRule& rule);
