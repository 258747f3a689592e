// A long text and the elements it is filed in: an element of the schemas' text type holds at most a piece's
// length and may repeat, so a longer text is cut into pieces, and what reads them joins them back.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The length of a piece, in characters, where the schemas set no other: the maximum of their text type.
inline constexpr size_t kLongTextPiece = 3500;

// What stands after a piece that another follows: nothing after a piece of the full length (the text goes on,
// even inside a word); a line break after a shorter one, which ends its paragraph, unless it ends with one.
const wchar_t* LongTextJoin(const std::wstring& piece, size_t limit = kLongTextPiece);

// The text that the pieces stand for, shown and printed.
std::wstring JoinLongText(const std::vector<std::wstring>& pieces, size_t limit = kLongTextPiece);

// The pieces a text is filed in, cut only where it passes limit characters, inside a word or between words;
// every character is filed, a line break typed in an edit (CR LF) as the document's line feed. The pieces of
// stored that the text still holds unchanged at its start and its end are kept as they are (another filer's
// shorter pieces too), and only what lies between them is cut anew: JoinLongText of the result is the text.
std::vector<std::wstring> CutLongText(const std::wstring& text, size_t limit = kLongTextPiece,
                                      const std::vector<std::wstring>& stored = {});
