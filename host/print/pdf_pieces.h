// The lines of a laid-out text, and the pieces of a long one. Pango lays out a paragraph in time growing with
// the square of its length and places a long text's lines in units that overflow: a text of more than a
// piece is laid out a piece at a time, once to find its lines and again, piece by piece, as they are drawn.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Pango's layout, named here so that the host's headers need none of pango's.
typedef struct _PangoLayout PangoLayout;

namespace esf::host::print {

// The lines of a laid-out text: their tops and bottoms in points from the layout's top.
struct LineBoxes {
  std::vector<double> top, bottom;
};

LineBoxes Lines(PangoLayout* layout);

// Bytes from to to of a text, laid out alone: its first count lines are the text's lines from first on.
struct TextPiece {
  size_t from, to, first, count;
};

// The pieces of text, of about piece bytes each, each laid out by layout(from, to) and handed back to done;
// their lines are added to lines, one below the other.
std::vector<TextPiece> Pieces(const std::string& text, size_t piece,
                              const std::function<PangoLayout*(size_t from, size_t to)>& layout,
                              const std::function<void(PangoLayout*)>& done, LineBoxes* lines);

// Whether the text holds a run of more than longWord characters without a space: pango wraps such a word in
// time growing with the square of its length.
bool HasLongWord(const std::string& text, size_t longWord);

// The text with a line separator where its wrapping breaks it, found by layout(from, to) of a piece of it
// at a time (each of about piece bytes). A layout of the text so broken sets lines that each fit, in time
// growing with the text, and none of them with a hyphen pango would add inside a word.
std::string BrokenAtLines(const std::string& text, size_t piece,
                          const std::function<PangoLayout*(size_t from, size_t to)>& layout);
}  // namespace esf::host::print
