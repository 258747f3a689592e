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
