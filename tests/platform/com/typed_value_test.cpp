// A field's value from what was typed or filed: taken as the value the text names, in the forms an
// accountant types, or refused with its reason; never cut, rounded or wrapped to fit.
#include "platform/com/typed_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

std::wstring W(const char* utf8) { return _com_util::FromUtf8(utf8); }

TEST(TypedValue, AnAmountIsTakenAsTypedOrRefused) {
  const TypedRule zloty = TypedRule::Amount(2, 14), thousands = TypedRule::Amount(0, 14);
  const struct {
    const char* typed;
    const char* zloty;      // the document's text when taken in złoty, or the start of the reason
    const char* thousands;  // the same in thousands
  } cases[] = {
      {"1200,50", "1200.50", "Kwota nie może mieć części ułamkowej."},
      {"1 200,50", "1200.50", "Kwota nie może mieć części ułamkowej."},
      {"1\xC2\xA0"
       "234",
       "1234.00", "1234"},  // a no-break space copied with the amount
      {"-0,5", "-0.50", "Kwota nie może mieć części ułamkowej."},
      {"1.5", "1.50", "Kwota nie może mieć części ułamkowej."},
      {"+7", "7.00", "7"},
      {"-0", "0.00", "0"},
      {" 12 ", "12.00", "12"},
      {"1234,00", "1234.00", "1234"},
      {"0,129", "Kwota może mieć najwyżej 2", "Kwota nie może"},
      {"0,00001", "Kwota może mieć najwyżej 2", "Kwota nie może"},
      {"99999999999999,99", "99999999999999.99", "Kwota nie może"},
      {"-99999999999999", "-99999999999999.00", "-99999999999999"},
      {"100000000000000", "Kwota może mieć najwyżej 14 cyfr", "Kwota może mieć najwyżej 14 cyfr"},
      {"99999999999999999999", "Kwota może mieć najwyżej 14 cyfr", "Kwota może mieć najwyżej 14 cyfr"},
      {"-9223372036854775809", "Kwota może mieć najwyżej 14 cyfr", "Kwota może mieć najwyżej 14 cyfr"},
      {"abc", "Wpisz kwotę, np. 1234,56.", "Wpisz kwotę bez części ułamkowej"},
      {"1e20", "Wpisz kwotę", "Wpisz kwotę"},
      {"NaN", "Wpisz kwotę", "Wpisz kwotę"},
      {"1,234.5", "Wpisz kwotę", "Wpisz kwotę"},
      {"-", "Wpisz kwotę", "Wpisz kwotę"},
      {"12-", "Wpisz kwotę", "Wpisz kwotę"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    for (const auto& [rule, expected] : {std::pair{zloty, c.zloty}, std::pair{thousands, c.thousands}}) {
      const TypedValue v = ReadTypedText(std::string_view(c.typed), rule);
      const bool refusal = std::string(expected).rfind("K", 0) == 0 || std::string(expected).rfind("W", 0) == 0;
      if (refusal) {
        EXPECT_EQ(v.why.rfind(expected, 0), 0u) << v.why;
        EXPECT_EQ(v.Variant().vt, VT_NULL);
      } else {
        EXPECT_EQ(v.why, "");
        EXPECT_EQ(v.XmlText(), W(expected));
        EXPECT_EQ(v.Variant().vt, VT_CY);
      }
    }
  }
  // Nothing typed is empty; where a value is required, refused.
  EXPECT_TRUE(ReadTypedText(std::string_view("  "), zloty).empty);
  EXPECT_EQ(ReadTypedText(std::string_view(""), zloty).XmlText(), L"");
  EXPECT_EQ(ReadTypedText(std::string_view(" "), TypedRule::Amount().Required()).why, "Pole nie może być puste.");
}

// A rule that bounds the digits in all (a definable object's amount: what the database holds exactly with a
// fraction) takes every amount of 15 digits with up to 4 places and refuses one more in one wording, typed or
// held by a cell.
TEST(TypedValue, AnAmountBoundInAllDigitsIsRefusedInOneWording) {
  const TypedRule rule = TypedRule::Amount(4, 14).InAll(15);
  const std::string past = "Kwota może mieć najwyżej 15 cyfr, w tym najwyżej 14 przed przecinkiem.";
  const struct {
    const char* typed;
    const char* taken;  // the document's text, or "" when refused as past the digits
  } cases[] = {
      {"99999999999,9999", "99999999999.9999"},
      {"-99999999999,9999", "-99999999999.9999"},
      {"999999999999,999", "999999999999.999"},
      {"9999999999999,99", "9999999999999.99"},
      {"99999999999999,9", "99999999999999.90"},
      {"99999999999999", "99999999999999.00"},
      {"0,0001", "0.0001"},
      {"000099999999999,99990", "99999999999.9999"},
      {"100000000000,0001", ""},
      {"10000000000000,01", ""},
      {"99999999999999,99", ""},
      {"100000000000000", ""},
      {"999999999999999", ""},
      {"922337203685477", ""},
      {"922337203685477,58", ""},
      {"-9223372036854775809", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const TypedValue v = ReadTypedText(std::string_view(c.typed), rule);
    EXPECT_EQ(v.why, *c.taken ? "" : past);
    if (*c.taken) EXPECT_EQ(v.XmlText(), W(c.taken));
    // The value held by a cell is judged the same.
    if (*c.taken) EXPECT_EQ(ReadTypedVariant(v.Variant(), rule).why, "");
  }
  CY cy;
  cy.int64 = 100000000000000100;  // 10000000000000.01
  EXPECT_EQ(ReadTypedVariant(_variant_t(cy), rule).why, past);
  // Places past four keep their own reason.
  EXPECT_EQ(ReadTypedText(std::string_view("1,00001"), rule).why, "Kwota może mieć najwyżej 4 miejsca po przecinku.");
}

TEST(TypedValue, AValueACellHoldsIsCheckedAsItIs) {
  const TypedRule thousands = TypedRule::Amount(0, 14);
  CY cy;
  cy.int64 = 12345000;  // 1234.5
  EXPECT_EQ(ReadTypedVariant(_variant_t(cy), TypedRule::Amount()).XmlText(), L"1234.50");
  EXPECT_FALSE(ReadTypedVariant(_variant_t(cy), thousands).Taken());
  EXPECT_EQ(ReadTypedVariant(_variant_t(1234.0), thousands).XmlText(), L"1234");
  EXPECT_EQ(ReadTypedVariant(_variant_t(-1234.0), thousands).XmlText(), L"-1234");
  EXPECT_EQ(ReadTypedVariant(_variant_t(1e20), thousands).why, "Kwota może mieć najwyżej 14 cyfr przed przecinkiem.");
  for (double past : {1e20, -1e20, 9.3e14, std::nan(""), HUGE_VAL, 1.5}) {
    SCOPED_TRACE(past);
    EXPECT_FALSE(ReadTypedVariant(_variant_t(past), thousands).Taken());
  }
  // A double is taken when four places give it back whole (0.1 + 0.2 is 0.3); a finer fraction is refused as
  // typed places are, never rounded away.
  const TypedRule currency = TypedRule::Amount(4, 15);
  EXPECT_EQ(ReadTypedVariant(_variant_t(0.1 + 0.2), TypedRule::Amount()).XmlText(), L"0.30");
  EXPECT_EQ(ReadTypedVariant(_variant_t(-1234.5678), currency).XmlText(), L"-1234.5678");
  for (double finer : {0.00001, 1234.56789, -0.00005})
    EXPECT_EQ(ReadTypedVariant(_variant_t(finer), currency).why, "Kwota może mieć najwyżej 4 miejsca po przecinku.");
  EXPECT_EQ(ReadTypedVariant(_variant_t(1234.00001), thousands).why, "Kwota nie może mieć części ułamkowej.");
  EXPECT_EQ(ReadTypedVariant(_variant_t(7LL), thousands).XmlText(), L"7");
  EXPECT_FALSE(ReadTypedVariant(_variant_t(1000000000000000LL), thousands).Taken());
  _variant_t null;
  null.vt = VT_NULL;
  EXPECT_TRUE(ReadTypedVariant(null, thousands).empty);
  EXPECT_EQ(ReadTypedVariant(_variant_t(L"1 234"), thousands).XmlText(), L"1234");
}

TEST(TypedValue, AWholeNumberADateAFlagAndAText) {
  const TypedRule year = TypedRule::WholeNumber(-999, 999);
  EXPECT_EQ(ReadTypedText(std::string_view("1 2"), year).XmlText(), L"12");
  EXPECT_EQ(ReadTypedText(std::string_view("-999"), year).Variant().vt, VT_I8);
  EXPECT_EQ(ReadTypedText(std::string_view("1000"), year).why, "Wpisz liczbę całkowitą od -999 do 999.");
  EXPECT_EQ(ReadTypedText(std::string_view("1,5"), year).why.rfind("Liczba nie może mieć części ułamkowej.", 0), 0u);
  EXPECT_FALSE(ReadTypedText(std::string_view("-9223372036854775809"), TypedRule::WholeNumber()).Taken());
  EXPECT_FALSE(ReadTypedText(std::string_view("1e3"), year).Taken());

  const TypedRule date = TypedRule::Of(TypedKind::Date);
  EXPECT_EQ(ReadTypedText(std::string_view("2024-02-29"), date).XmlText(), L"2024-02-29");
  EXPECT_EQ(ReadTypedText(std::string_view("31.12.2025"), date).XmlText(), L"2025-12-31");
  EXPECT_EQ(ReadTypedText(std::string_view("2025-02-30"), date).why.rfind("Nie ma takiego dnia: 2025-02-30.", 0), 0u);
  EXPECT_EQ(ReadTypedText(std::string_view("2025-13-01"), date).why.rfind("Nie ma takiego dnia", 0), 0u);
  for (const char* bad : {"2025/01/01", "20250101", "abc", "2025-01-01x", "1.5"})
    EXPECT_EQ(ReadTypedText(std::string_view(bad), date).why, "Niepoprawna data. Wpisz datę w postaci RRRR-MM-DD.")
        << bad;
  EXPECT_EQ(ReadTypedText(std::string_view("2025-03-31"), date).Variant().vt, VT_DATE);
  // A rule from a first year refuses the days before it, however written.
  const TypedRule fromYear100 = TypedRule::Of(TypedKind::Date).FromYear(100);
  for (const char* early : {"0099-12-31", "01.01.0099", "0001-01-01", "0050-01-01"})
    EXPECT_EQ(ReadTypedText(std::string_view(early), fromYear100).why, "Data musi być od 0100-01-01 do 9999-12-31.")
        << early;
  for (const char* day : {"0100-01-01", "9999-12-31"}) {
    const TypedValue v = ReadTypedText(std::string_view(day), fromYear100);
    EXPECT_EQ(v.Variant().vt, VT_DATE) << day;
    EXPECT_EQ(ReadTypedVariant(v.Variant(), fromYear100).XmlText(), W(day));
  }
  EXPECT_EQ(ReadTypedVariant(ReadTypedText(std::string_view("2025-03-31"), date).Variant(), date).XmlText(),
            L"2025-03-31");

  const TypedRule flag = TypedRule::Of(TypedKind::Flag);
  EXPECT_EQ(ReadTypedText(std::string_view("Tak"), flag).XmlText(), L"true");
  EXPECT_EQ(ReadTypedText(std::string_view("0"), flag).XmlText(), L"false");
  EXPECT_EQ(ReadTypedText(std::string_view("może"), flag).why, "Wpisz tak albo nie.");
  EXPECT_EQ(ReadTypedVariant(_variant_t(true), flag).XmlText(), L"true");

  // A text is kept whole, blanks included; its length is counted in characters.
  const TypedRule name = TypedRule::Text(5);
  EXPECT_EQ(ReadTypedText(std::string_view("  ą b "), TypedRule::Text()).XmlText(), W("  ą b "));
  EXPECT_EQ(ReadTypedText(std::string_view("żółty"), name).XmlText(), W("żółty"));
  EXPECT_EQ(ReadTypedText(std::string_view("żółtko"), name).why, "Tekst może mieć najwyżej 5 znaków, a ma 6.");
  EXPECT_EQ(ReadTypedText(std::string_view(""), TypedRule::Text().Required()).why, "Pole nie może być puste.");
  EXPECT_TRUE(ReadTypedText(std::string_view(" "), TypedRule::Text().Required()).Taken());
}

}  // namespace
