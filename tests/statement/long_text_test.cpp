// A long text is filed as typed, cut only where it passes a piece's length, and read back by the join rule:
// a piece of the full length goes on, a shorter one ends its paragraph. Pieces another filer wrote stay
// as long as the text still holds them.
#include "statement/long_text.h"

#include <gtest/gtest.h>

namespace {

std::wstring Repeat(const std::wstring& part, size_t times) {
  std::wstring out;
  for (size_t i = 0; i < times; ++i) out += part;
  return out;
}

std::vector<size_t> Sizes(const std::vector<std::wstring>& pieces) {
  std::vector<size_t> out;
  for (const std::wstring& p : pieces) out.push_back(p.size());
  return out;
}

// Every shape a typed text takes: each is filed whole, in pieces of 3500 but the last, and joins back to
// itself.
TEST(LongText, ATypedTextIsCutOnlyWhereItPassesAPiece) {
  const std::wstring words = Repeat(L"zasady wyceny ", 300);  // 4200 characters
  struct Case {
    const char* name;
    std::wstring text;
    std::vector<size_t> sizes;
  };
  const Case cases[] = {
      {"one short paragraph", L"Zasady A.", {9}},
      {"paragraphs with a blank line", L"Zasady A.\n\nZasady B, akapit drugi.", {34}},
      {"a leading blank paragraph", L"\n\nZasady A.", {11}},
      {"runs of blank lines", L"A\n\n\n\n\nB\n\n\n", {10}},
      {"a closing line break", L"Opis\n", {5}},
      {"exactly a piece", std::wstring(3500, L'x'), {3500}},
      {"one character over a piece", std::wstring(3501, L'x'), {3500, 1}},
      {"two pieces and one", std::wstring(7001, L'x'), {3500, 3500, 1}},
      {"a word longer than a piece", L"Opis " + std::wstring(3595, L'x'), {3500, 100}},
      {"cut inside a word", words, {3500, 700}},
      {"a line break at the cut", std::wstring(3499, L'x') + L"\n\ny", {3500, 2}},
      {"a character beyond the basic plane at the cut", std::wstring(3499, L'a') + L"\U0001F600b", {3500, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::wstring> pieces = CutLongText(c.text);
    EXPECT_EQ(Sizes(pieces), c.sizes);
    EXPECT_EQ(JoinLongText(pieces), c.text);
  }
  EXPECT_TRUE(CutLongText(L"").empty());
  // An edit's line break is the document's line feed.
  EXPECT_EQ(CutLongText(L"A\r\n\r\nB\r\nC"), (std::vector<std::wstring>{L"A\n\nB\nC"}));
  // A surrogate pair is one character: never cut, counted once.
  const std::wstring pair = std::wstring(3499, L'a') + wchar_t(0xD83D) + wchar_t(0xDE00) + L"b";
  EXPECT_EQ(Sizes(CutLongText(pair)), (std::vector<size_t>{3501, 1}));
  EXPECT_EQ(JoinLongText(CutLongText(pair)), pair);
}

// Pieces read back: the full length goes on (even inside a word), a shorter piece ends its paragraph unless
// it ends with a line break already.
TEST(LongText, PiecesJoinByTheirLength) {
  const std::wstring full = std::wstring(3497, L'a') + L"wyc";
  EXPECT_EQ(JoinLongText({full, L"enia"}), full + L"enia");
  EXPECT_EQ(JoinLongText({L"Zasady A.", L"Zasady B."}), L"Zasady A.\nZasady B.");
  EXPECT_EQ(JoinLongText({L"Spółka nie posiada:\n", L"- udziałów\n"}), L"Spółka nie posiada:\n- udziałów\n");
  EXPECT_EQ(JoinLongText({L"", L"b"}), L"\nb");
  EXPECT_EQ(JoinLongText({}), L"");
  // A schema of another length.
  EXPECT_EQ(JoinLongText({L"abc", L"de"}, 3), L"abcde");
}

// A text read from another filer's pieces: unchanged it keeps them; changed, the pieces it still holds at its
// start and end stay and only the rest is cut anew; what is filed always joins back to the text.
TEST(LongText, AnotherFilersPiecesStayWhileTheTextHoldsThem) {
  const std::vector<std::wstring> stored = {L"pierwszy\n", L"drugi", L"trzeci", L"czwarty"};
  const std::wstring shown = JoinLongText(stored);
  ASSERT_EQ(shown, L"pierwszy\ndrugi\ntrzeci\nczwarty");
  struct Case {
    const char* name;
    std::wstring text;
    std::vector<std::wstring> pieces;
  };
  const Case cases[] = {
      {"unchanged", shown, stored},
      {"one piece changed",
       L"pierwszy\ndrugi, poprawiony\ntrzeci\nczwarty",
       {L"pierwszy\n", L"drugi, poprawiony", L"trzeci", L"czwarty"}},
      {"a piece taken out", L"pierwszy\ntrzeci\nczwarty", {L"pierwszy\n", L"trzeci", L"czwarty"}},
      {"words added to the last", shown + L" i dalej", {L"pierwszy\n", L"drugi", L"trzeci", L"czwarty i dalej"}},
      {"a paragraph added at the end", shown + L"\npiąty", {L"pierwszy\n", L"drugi", L"trzeci", L"czwarty\npiąty"}},
      {"a line break added at the end", shown + L"\n", {L"pierwszy\n", L"drugi", L"trzeci", L"czwarty\n"}},
      {"the end taken out, its line break kept", L"pierwszy\ndrugi\n", {L"pierwszy\n", L"drugi\n"}},
      {"a paragraph put first", L"zero\n" + shown, {L"zero", L"pierwszy\n", L"drugi", L"trzeci", L"czwarty"}},
      {"two pieces glued", L"pierwszy\ndrugitrzeci\nczwarty", {L"pierwszy\n", L"drugitrzeci", L"czwarty"}},
      {"all replaced", L"nowy", {L"nowy"}},
      {"emptied", L"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::wstring> pieces = CutLongText(c.text, kLongTextPiece, stored);
    EXPECT_EQ(pieces, c.pieces);
    EXPECT_EQ(JoinLongText(pieces), c.text);
  }
  // A carriage return written by reference stays while the text is shown unchanged.
  const std::vector<std::wstring> withReturn = {L"a\r\nb", L"c"};
  EXPECT_EQ(CutLongText(JoinLongText(withReturn), kLongTextPiece, withReturn), withReturn);
  // Full pieces of one's own: a change in the last leaves the others as they were.
  const std::wstring own = std::wstring(3500, L'x') + std::wstring(3500, L'y') + L"z";
  const std::vector<std::wstring> ownPieces = CutLongText(own);
  const std::vector<std::wstring> changed = CutLongText(own + L"!", kLongTextPiece, ownPieces);
  EXPECT_EQ(Sizes(changed), (std::vector<size_t>{3500, 3500, 2}));
  EXPECT_EQ(JoinLongText(changed), own + L"!");
  // A character typed into the first of them cuts the rest anew, every piece full but the last.
  const std::wstring typedIn = L"!" + own;
  EXPECT_EQ(Sizes(CutLongText(typedIn, kLongTextPiece, ownPieces)), (std::vector<size_t>{3500, 3500, 2}));
  EXPECT_EQ(JoinLongText(CutLongText(typedIn, kLongTextPiece, ownPieces)), typedIn);
}

}  // namespace
