/*
 * Turns what a user typed, or a VARIANT from elsewhere, into a TypedValue checked against a
 * TypedRule, and writes an accepted value out again as XML text or as a VARIANT. ReadTypedText
 * picks a reader by the rule's kind; ReadTypedVariant checks values that already match the kind
 * directly and sends the rest through text. A reader returns its TypedValue untouched for blank
 * input, filled in on success, or through Refused with a Polish message for the user. Finish runs
 * after the readers and decides whether a blank is acceptable. Amounts are whole numbers of
 * ten-thousandths throughout, so no binary fraction is ever stored.
 */
#include "platform/com/typed_value.h"

#include <cmath>
#include <cstdio>
#include <cwchar>

#include "platform/base/parse_number.h"

namespace {

// 1234.56 is held as 12345600, the same scale as the int64 inside a CY, so the two are exchanged
// without conversion.
constexpr long long kScale = 10000;  // a currency value's places
constexpr const char* kEmptyRefused = "Pole nie może być puste.";

// Blanks an accountant puts between the digits of a number, or around it: the space, the tab, the no-break
// spaces a copied amount carries.
bool NumberBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == 0x00A0 || c == 0x202F; }

// Blanks go wherever they stand, not only at the ends: "1 234,56" becomes "1234,56" and "- 5"
// becomes "-5".
std::wstring WithoutBlanks(std::wstring_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (wchar_t c : text)
    if (!NumberBlank(c)) out += c;
  return out;
}

// Takes a copy, so kind and decimals survive in the refused value while number and text are wiped.
// Clearing empty matters: Finish replaces the reason only of a value marked empty, so the specific
// message given here stays.
TypedValue Refused(TypedValue v, std::string why) {
  v.why = std::move(why);
  v.empty = false;
  v.number = 0;
  v.text.clear();
  return v;
}

// Held to 1..15 whatever the rule says. With four places that makes at most 19 digits, which an
// unsigned 64-bit magnitude can hold; a higher cap would let ReadAmount overflow.
int WholeDigits(const TypedRule& rule) {
  return rule.wholeDigits < 1 ? 1 : rule.wholeDigits > 15 ? 15 : rule.wholeDigits;
}

// Held to 0..4, because a fifth place does not exist in ten-thousandths.
int Places(const TypedRule& rule) { return rule.decimals < 0 ? 0 : rule.decimals > 4 ? 4 : rule.decimals; }

std::string TooManyPlaces(const TypedRule& rule) {
  const int decimals = Places(rule);
  return decimals == 0 ? std::string("Kwota nie może mieć części ułamkowej.")
                       : "Kwota może mieć najwyżej " + std::to_string(decimals) + " miejsca po przecinku.";
}

std::string TooManyDigits(int digits) {
  return "Kwota może mieć najwyżej " + std::to_string(digits) + " cyfr przed przecinkiem.";
}

// A rule that bounds the digits in all says both bounds at once, whichever was passed.
std::string TooManyDigits(const TypedRule& rule, int digits) {
  // A bound of zero or less means that the rule sets none on the digits in all; PastDigitsInAll
  // reads it the same way.
  if (rule.digits <= 0) return TooManyDigits(digits);
  return "Kwota może mieć najwyżej " + std::to_string(rule.digits) + " cyfr, w tym najwyżej " +
         std::to_string(WholeDigits(rule)) + " przed przecinkiem.";
}

// Digits before the mark (without leading zeros) and after it (without trailing zeros) past the rule's
// bound in all.
bool PastDigitsInAll(const TypedRule& rule, size_t whole, size_t places) {
  return rule.digits > 0 && whole + places > size_t(rule.digits);
}

std::string AmountExample(int decimals) {
  return decimals == 0 ? "Wpisz kwotę bez części ułamkowej, np. 1234." : "Wpisz kwotę, np. 1234,56.";
}

// Checks a currency value (in ten-thousandths) against the rule's places and digits.
TypedValue CheckAmount(TypedValue v, long long scaled, const TypedRule& rule) {
  const int decimals = Places(rule);
  // Negated as unsigned, because the lowest long long has no positive counterpart and negating it
  // signed would overflow.
  const unsigned long long magnitude =
      scaled < 0 ? 0ull - static_cast<unsigned long long>(scaled) : static_cast<unsigned long long>(scaled);
  // The step is the smallest amount the rule can express: two places give 100, so 1234.567
  // (12345670) leaves 70 and is refused rather than rounded.
  unsigned long long step = 1;
  for (int i = decimals; i < 4; ++i) step *= 10;
  if (magnitude % step != 0) return Refused(v, TooManyPlaces(rule));
  unsigned long long limit = 1;  // 10^wholeDigits, whole units
  const int digits = WholeDigits(rule);
  for (int i = 0; i < digits; ++i) limit *= 10;
  if (magnitude / kScale >= limit) return Refused(v, TooManyDigits(rule, digits));
  // Counts significant digits for the bound in all: 1234.50 is 12345000, which gives four whole
  // digits and, after three trailing zeros are dropped, one place. The test of places ends the
  // loop for a zero fraction, where f % 10 stays 0 forever.
  size_t whole = 0, places = 4;
  for (unsigned long long w = magnitude / kScale; w; w /= 10) ++whole;
  for (unsigned long long f = magnitude % kScale; places && f % 10 == 0; f /= 10) --places;
  if (PastDigitsInAll(rule, whole, places)) return Refused(v, TooManyDigits(rule, digits));
  v.number = scaled;
  // Stores the clamped count over the rule's raw one, since XmlText later chooses its trailing
  // zeros by it.
  v.decimals = decimals;
  v.empty = false;
  return v;
}

// Accepts an optional sign, digits, and at most one mark, a point or a comma, with digits after
// it. There is no thousands mark: "1,234" is 1.234, and "1,234.56" is refused.
TypedValue ReadAmount(TypedValue v, std::wstring_view typed, const TypedRule& rule) {
  const std::wstring s = WithoutBlanks(typed);
  if (s.empty()) return v;
  size_t at = 0;
  const bool negative = s[0] == L'-';
  if (s[0] == L'-' || s[0] == L'+') at = 1;
  // Both are views into s, so s must stay alive and unchanged until the digits have been summed.
  std::wstring_view whole, fraction;
  const size_t wholeStart = at;
  while (at < s.size() && s[at] >= L'0' && s[at] <= L'9') ++at;
  whole = std::wstring_view(s).substr(wholeStart, at - wholeStart);
  if (at < s.size() && (s[at] == L'.' || s[at] == L',')) {
    const size_t fractionStart = ++at;
    while (at < s.size() && s[at] >= L'0' && s[at] <= L'9') ++at;
    fraction = std::wstring_view(s).substr(fractionStart, at - fractionStart);
  }
  // Anything left over, such as a letter or a second mark, fails the first test. The second
  // refuses a bare sign or mark, while ",5" and "5," pass with digits on one side only.
  if (at != s.size() || whole.size() + fraction.size() == 0) return Refused(v, AmountExample(rule.decimals));
  while (!whole.empty() && whole.front() == L'0') whole.remove_prefix(1);
  while (!fraction.empty() && fraction.back() == L'0') fraction.remove_suffix(1);
  const int digits = WholeDigits(rule);
  // Zeros that carry no value are already gone, so "000123" counts as three digits and "1,50000"
  // as one place.
  if (whole.size() > size_t(digits)) return Refused(v, TooManyDigits(rule, digits));
  // Only places that cannot be stored at all are refused here; the rule's own, possibly tighter,
  // limit is applied by CheckAmount.
  if (fraction.size() > 4) return Refused(v, TooManyPlaces(rule));
  unsigned long long magnitude = 0;  // at most 15 digits and 4 places: within 64 bits
  for (wchar_t c : whole) magnitude = magnitude * 10 + unsigned(c - L'0');
  // Missing places are filled with zeros to reach the scale: "12,5" goes from 12 to 125000.
  for (size_t i = 0; i < 4; ++i) magnitude = magnitude * 10 + (i < fraction.size() ? unsigned(fraction[i] - L'0') : 0u);
  // Fifteen whole digits may pass what a currency value holds.
  if (magnitude > (negative ? 9223372036854775808ull : 9223372036854775807ull))
    return Refused(v, TooManyDigits(rule, digits - 1));
  // Subtracting one before the cast lets a magnitude of 2^63 reach the lowest long long without
  // overflow: 5 becomes -4 and then -5. Zero is taken apart because 0 - 1 would wrap, so "-0" ends
  // as plain 0.
  const long long scaled =
      negative ? (magnitude == 0 ? 0 : -static_cast<long long>(magnitude - 1) - 1) : static_cast<long long>(magnitude);
  return CheckAmount(v, scaled, rule);
}

std::string RangeText(const TypedRule& rule) {
  return "Wpisz liczbę całkowitą od " + std::to_string(rule.low) + " do " + std::to_string(rule.high) + ".";
}

// Both ends of the range are allowed.
TypedValue CheckWhole(TypedValue v, long long n, const TypedRule& rule) {
  if (n < rule.low || n > rule.high) return Refused(v, RangeText(rule));
  v.number = n;
  v.empty = false;
  return v;
}

TypedValue ReadWhole(TypedValue v, std::wstring_view typed, const TypedRule& rule) {
  std::wstring s = WithoutBlanks(typed);
  if (s.empty()) return v;
  if (s[0] == L'+') s.erase(0, 1);
  long long n = 0;
  // The parse is given the full 64-bit range on purpose: a number that merely breaks the rule is
  // left to CheckWhole, which names the rule's bounds.
  if (ParseWholeNumber<long long>(std::wstring_view(s), std::numeric_limits<long long>::min(),
                                  std::numeric_limits<long long>::max(), &n))
    return CheckWhole(v, n, rule);
  // Input that failed but is made of nothing except digits, minus signs and marks, such as "12,5",
  // is told about the fraction; "12a" gets the range alone.
  if (s.find_first_not_of(L"-0123456789.,") == std::wstring::npos && s.find_first_of(L".,") != std::wstring::npos)
    return Refused(v, "Liczba nie może mieć części ułamkowej. " + RangeText(rule));
  return Refused(v, RangeText(rule));
}

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must already be 1..12, since it indexes the table; ReadDate tests it first in the same
// condition.
int DaysIn(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && LeapYear(y) ? 29 : days[m - 1];
}

// n digits (from min to max of them) at s[at], at moved past them.
bool Digits(std::wstring_view s, size_t& at, size_t min, size_t max, int& out) {
  // The cap on digits keeps out from overflowing. On failure at may already have moved, so a
  // caller trying another form has to reset it.
  size_t n = 0;
  out = 0;
  while (at < s.size() && n < max && s[at] >= L'0' && s[at] <= L'9') out = out * 10 + int(s[at++] - L'0'), ++n;
  return n >= min;
}

TypedValue ReadDate(TypedValue v, std::wstring_view typed, const TypedRule& rule) {
  while (!typed.empty() && NumberBlank(typed.front())) typed.remove_prefix(1);
  while (!typed.empty() && NumberBlank(typed.back())) typed.remove_suffix(1);
  if (typed.empty()) return v;
  int y = 0, m = 0, d = 0;
  size_t at = 0;
  bool form = false;
  // Four digits and a dash choose the year-first form; anything else is tried as day.month.year.
  // Blanks are trimmed only at the ends, so "2024 - 01 - 05" is refused.
  if (Digits(typed, at, 4, 4, y) && at < typed.size() && typed[at] == L'-') {
    ++at;
    form = Digits(typed, at, 1, 2, m) && at < typed.size() && typed[at++] == L'-' && Digits(typed, at, 1, 2, d);
  } else {
    // "12.03.2024" has already moved at past the 12 while looking for a year, so reading starts
    // over.
    at = 0;
    form = Digits(typed, at, 1, 2, d) && at < typed.size() && typed[at++] == L'.' && Digits(typed, at, 1, 2, m) &&
           at < typed.size() && typed[at++] == L'.' && Digits(typed, at, 4, 4, y);
  }
  // The whole text must be used up, so a date followed by a time is refused.
  if (!form || at != typed.size()) return Refused(v, "Niepoprawna data. Wpisz datę w postaci RRRR-MM-DD.");
  // The order of the tests protects DaysIn from a month outside its table. 2023-02-29 has the
  // right form and is refused here, with the typed text quoted back.
  if (y < 1 || m < 1 || m > 12 || d < 1 || d > DaysIn(y, m))
    return Refused(
        v, "Nie ma takiego dnia: " + _com_util::ToUtf8(std::wstring(typed)) + ". Wpisz datę w postaci RRRR-MM-DD.");
  if (y < rule.firstYear) {
    char first[16];
    std::snprintf(first, sizeof first, "%04d-01-01", rule.firstYear);
    return Refused(v, std::string("Data musi być od ") + first + " do 9999-12-31.");
  }
  v.year = y, v.month = m, v.day = d;
  v.empty = false;
  return v;
}

TypedValue ReadFlag(TypedValue v, std::wstring_view typed) {
  while (!typed.empty() && NumberBlank(typed.front())) typed.remove_prefix(1);
  while (!typed.empty() && NumberBlank(typed.back())) typed.remove_suffix(1);
  if (typed.empty()) return v;
  // Lowering only A to Z is enough, as the accepted words are plain ASCII, and it does not depend
  // on the locale.
  std::wstring lower(typed);
  for (wchar_t& c : lower)
    if (c >= L'A' && c <= L'Z') c = wchar_t(c - L'A' + L'a');
  if (lower == L"true" || lower == L"1" || lower == L"tak") {
    v.flag = true;
  } else if (lower == L"false" || lower == L"0" || lower == L"nie") {
    v.flag = false;
  } else {
    return Refused(v, "Wpisz tak albo nie.");
  }
  v.empty = false;
  return v;
}

// Unlike the other readers, this one keeps blanks: a single space is a text of one character, not
// an empty field.
TypedValue ReadText(TypedValue v, std::wstring_view typed, const TypedRule& rule) {
  if (typed.empty()) return v;
  // A maximum of zero means no limit.
  if (rule.maxLength && typed.size() > rule.maxLength)
    return Refused(v, "Tekst może mieć najwyżej " + std::to_string(rule.maxLength) + " znaków, a ma " +
                          std::to_string(typed.size()) + ".");
  v.text.assign(typed);
  v.empty = false;
  return v;
}

// The one place where required is enforced. The value stays marked empty and only gains a reason.
TypedValue Finish(TypedValue v, const TypedRule& rule) {
  if (v.Taken() && v.empty && rule.required) v.why = kEmptyRefused;
  return v;
}

}  // namespace

TypedValue ReadTypedText(std::wstring_view text, const TypedRule& rule) {
  // Kind and decimals are set before any reader runs, so blank and refused values carry them too.
  TypedValue v;
  v.kind = rule.kind;
  v.decimals = rule.decimals;
  switch (rule.kind) {
    case TypedKind::Amount:
      return Finish(ReadAmount(v, text, rule), rule);
    case TypedKind::WholeNumber:
      return Finish(ReadWhole(v, text, rule), rule);
    case TypedKind::Date:
      return Finish(ReadDate(v, text, rule), rule);
    case TypedKind::Flag:
      return Finish(ReadFlag(v, text), rule);
    case TypedKind::Text:
      break;
  }
  return Finish(ReadText(v, text, rule), rule);
}

TypedValue ReadTypedText(std::string_view utf8, const TypedRule& rule) {
  // The converted text lives until the end of this statement, which is long enough because
  // ReadText copies what it keeps.
  return ReadTypedText(std::wstring_view(_com_util::FromUtf8(utf8)), rule);
}

TypedValue ReadTypedVariant(const VARIANT& value, const TypedRule& rule) {
  TypedValue v;
  v.kind = rule.kind;
  v.decimals = rule.decimals;
  if (value.vt == VT_EMPTY || value.vt == VT_NULL) return Finish(v, rule);
  // The length comes from the BSTR itself, so embedded null characters are kept; a null BSTR is an
  // empty text.
  if (value.vt == VT_BSTR)
    return ReadTypedText(
        value.bstrVal ? std::wstring_view(value.bstrVal, SysStringLen(value.bstrVal)) : std::wstring_view(), rule);
  const bool number = value.vt == VT_CY || value.vt == VT_R8 || value.vt == VT_R4 || value.vt == VT_I1 ||
                      value.vt == VT_I2 || value.vt == VT_I4 || value.vt == VT_I8 || value.vt == VT_INT ||
                      value.vt == VT_UI1 || value.vt == VT_UI2 || value.vt == VT_UI4 || value.vt == VT_UI8 ||
                      value.vt == VT_UINT;
  // A number under a rule of another kind skips this branch and is read as text further down, so
  // an integer 1 can answer a Flag as "1".
  if (number && (rule.kind == TypedKind::Amount || rule.kind == TypedKind::WholeNumber)) {
    if (value.vt == VT_CY) {
      // A CY already holds ten-thousandths and goes straight to the check.
      if (rule.kind == TypedKind::Amount) return Finish(CheckAmount(v, value.cyVal.int64, rule), rule);
      // 12.5 is 125000 and leaves 5000, so it is refused; 120000 passes on as 12.
      if (value.cyVal.int64 % kScale != 0) return Refused(v, RangeText(rule));
      return Finish(CheckWhole(v, value.cyVal.int64 / kScale, rule), rule);
    }
    if (value.vt == VT_R8 || value.vt == VT_R4) {
      const double d = value.vt == VT_R8 ? value.dblVal : double(value.fltVal);
      // Written out in its places, a double is read as the text it would be typed as; one past every
      // amount (or no number at all) is refused by what it is.
      if (!std::isfinite(d))
        return Refused(v, rule.kind == TypedKind::Amount ? AmountExample(rule.decimals) : RangeText(rule));
      // Besides refusing hopeless sizes early, this bounds the printed text to 18 digits, a sign,
      // a mark and four places, well within buf.
      if (std::fabs(d) >= 1e18)
        return Refused(v, rule.kind == TypedKind::Amount ? TooManyDigits(rule, WholeDigits(rule)) : RangeText(rule));
      wchar_t buf[64];
      // 0.1 + 0.2 prints as 0.3000, about 5.6e-17 away from the double and inside the tolerance of
      // roughly 2.7e-16. 0.00001 prints as 0.0000 and misses by its whole value.
      std::swprintf(buf, 64, L"%.4f", d);
      // Four places hold the double whole when they give it back to its last bits (0.1 + 0.2 is 0.3); a
      // finer fraction (0.00001) is refused as typed places are, never rounded away.
      if (std::fabs(std::wcstod(buf, nullptr) - d) > std::fabs(d) * 4 * std::numeric_limits<double>::epsilon())
        return Refused(v, rule.kind == TypedKind::Amount ? TooManyPlaces(rule) : RangeText(rule));
      return ReadTypedText(std::wstring_view(buf), rule);
    }
    // Such a value does not fit the signed 64-bit type that the conversion below targets.
    if (value.vt == VT_UI8 && value.ullVal > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
      return Refused(v, rule.kind == TypedKind::Amount ? AmountExample(rule.decimals) : RangeText(rule));
    _variant_t wide;
    if (FAILED(VariantChangeType(&wide, &value, 0, VT_I8))) return Refused(v, "Niepoprawna wartość.");
    const long long n = wide.llVal;
    if (rule.kind == TypedKind::WholeNumber) return Finish(CheckWhole(v, n, rule), rule);
    // Must come before the multiplication by kScale, where signed overflow would be undefined. The
    // largest whole amount that passes is 922337203685477.
    if (n > std::numeric_limits<long long>::max() / kScale || n < std::numeric_limits<long long>::min() / kScale)
      return Refused(v, TooManyDigits(rule, WholeDigits(rule)));
    return Finish(CheckAmount(v, n * kScale, rule), rule);
  }
  if (value.vt == VT_BOOL && rule.kind == TypedKind::Flag) {
    // VARIANT_TRUE is -1, so the test is against VARIANT_FALSE and not against 1.
    v.flag = value.boolVal != VARIANT_FALSE;
    v.empty = false;
    return v;
  }
  if (value.vt == VT_DATE && rule.kind == TypedKind::Date) {
    SYSTEMTIME st{};
    if (!VariantTimeToSystemTime(value.date, &st)) return Refused(v, "Niepoprawna data.");
    // Only the calendar day is taken; a time of day in the DATE is dropped.
    v.year = st.wYear, v.month = st.wMonth, v.day = st.wDay;
    v.empty = false;
    return v;
  }
  // Another kind: read as the text it would be shown as.
  _variant_t text;
  if (FAILED(VariantChangeType(&text, &value, 0, VT_BSTR))) return Refused(v, "Niepoprawna wartość.");
  // The view points into text, which owns the string and outlives the call.
  return ReadTypedText(std::wstring_view(text.bstrVal, SysStringLen(text.bstrVal)), rule);
}

std::wstring TypedValue::XmlText() const {
  if (!Taken() || empty) return std::wstring();
  wchar_t buf[64];
  switch (kind) {
    case TypedKind::Amount: {
      const bool negative = number < 0;
      const unsigned long long a =
          negative ? 0ull - static_cast<unsigned long long>(number) : static_cast<unsigned long long>(number);
      // The sign is written separately because -0.5 has a whole part of 0, which would lose it.
      // Building from integers also keeps the mark a point in any locale: -5000 gives "-0.5000".
      std::swprintf(buf, 64, L"%ls%llu.%04llu", negative ? L"-" : L"", a / kScale, a % kScale);
      std::wstring s(buf);
      // Places beyond the least the field shows are written only when they are not zero.
      const size_t least = decimals <= 0 ? 0 : decimals >= 2 ? 2 : size_t(decimals);
      // With two decimals 12345000 goes from "1234.5000" to "1234.50", and 12345678 keeps all four
      // places. With none, 12340000 shrinks to "1234." and then loses the mark.
      const size_t mark = s.find(L'.');
      while (s.size() > mark + 1 + least && s.back() == L'0') s.pop_back();
      if (s.back() == L'.') s.pop_back();
      return s;
    }
    case TypedKind::WholeNumber:
      return std::to_wstring(number);
    case TypedKind::Date:
      std::swprintf(buf, 64, L"%04d-%02d-%02d", year, month, day);
      return buf;
    case TypedKind::Flag:
      return flag ? L"true" : L"false";
    case TypedKind::Text:
      break;
  }
  return text;
}

_variant_t TypedValue::Variant() const {
  _variant_t out;
  if (!Taken() || empty) {
    // ReadTypedVariant takes VT_NULL as no value, so an empty value survives the round trip.
    out.vt = VT_NULL;
    return out;
  }
  switch (kind) {
    case TypedKind::Amount: {
      CY cy;
      cy.int64 = number;
      return _variant_t(cy);
    }
    case TypedKind::WholeNumber:
      return _variant_t(number);
    case TypedKind::Date: {
      SYSTEMTIME st{};
      st.wYear = WORD(year), st.wMonth = WORD(month), st.wDay = WORD(day);
      DATE date = 0;
      if (!SystemTimeToVariantTime(&st, &date)) {
        out.vt = VT_NULL;
        return out;
      }
      // DATE is a plain double, so without the explicit type the result would be a VT_R8 number.
      return _variant_t(date, VT_DATE);
    }
    case TypedKind::Flag:
      return _variant_t(flag);
    case TypedKind::Text:
      break;
  }
  return _variant_t(text);
}
