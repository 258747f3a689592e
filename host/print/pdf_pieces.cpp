#include "host/print/pdf_pieces.h"

#include <pango/pango.h>

#include <algorithm>
#include <cstring>

namespace esf::host::print {

LineBoxes Lines(PangoLayout* layout) {
  LineBoxes boxes;
  PangoLayoutIter* it = pango_layout_get_iter(layout);
  do {
    int y0 = 0, y1 = 0;
    pango_layout_iter_get_line_yrange(it, &y0, &y1);
    boxes.top.push_back(static_cast<double>(y0) / PANGO_SCALE);
    boxes.bottom.push_back(static_cast<double>(y1) / PANGO_SCALE);
  } while (pango_layout_iter_next_line(it));
  pango_layout_iter_free(it);
  return boxes;
}

// A piece ends before the last line break in it, its lines then being the text's; otherwise its lines but
// the last two are the text's (each line breaks by what lies from its start to its end, and the last two may
// break inside a word the piece cuts). A piece of fewer lines is taken longer.
std::vector<TextPiece> Pieces(const std::string& text, size_t piece,
                              const std::function<PangoLayout*(size_t from, size_t to)>& layout,
                              const std::function<void(PangoLayout*)>& done, LineBoxes* lines) {
  std::vector<TextPiece> pieces;
  double at = lines->top.empty() ? 0 : lines->bottom.back();
  for (size_t start = 0, window = piece;;) {
    size_t end = std::min(start + window, text.size());
    while (end > start && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) --end;
    const bool last = end == text.size();
    size_t to = end, next = end;
    // Looked for in the piece only: a text without line breaks is not searched again for every piece.
    const void* found = last ? nullptr : memrchr(text.data() + start, '\n', end - start);
    if (found) {
      const size_t feed = static_cast<size_t>(static_cast<const char*>(found) - text.data());
      to = feed > start && text[feed - 1] == '\r' ? feed - 1 : feed;
      next = feed + 1;
    }
    PangoLayout* laid = layout(start, to);
    GSList* own = pango_layout_get_lines_readonly(laid);
    size_t keep = g_slist_length(own);
    if (!last && !found) {
      const PangoLayoutLine* after =
          keep >= 3 ? static_cast<PangoLayoutLine*>(g_slist_nth_data(own, keep - 2)) : nullptr;
      if (!after || after->start_index <= 0) {
        done(laid);
        window *= 2;
        continue;
      }
      keep -= 2;
      next = start + static_cast<size_t>(after->start_index);
    }
    const LineBoxes boxes = Lines(laid);
    done(laid);
    pieces.push_back({start, to, lines->top.size(), keep});
    for (size_t i = 0; i < keep; ++i) {
      lines->top.push_back(at + boxes.top[i]);
      lines->bottom.push_back(at + boxes.bottom[i]);
    }
    at += boxes.bottom[keep - 1];
    if (last) break;
    start = next;
    window = piece;
  }
  return pieces;
}

bool HasLongWord(const std::string& text, size_t longWord) {
  if (text.size() <= longWord) return false;
  size_t run = 0;
  for (const char c : text)
    if (c == ' ' || c == '\n' || c == '\t')
      run = 0;
    else if (++run > longWord)
      return true;
  return false;
}

// Each line breaks by what lies from its start up to its end, so that the lines of a piece but its last two
// are the whole text's.
std::string BrokenAtLines(const std::string& text, size_t piece,
                          const std::function<PangoLayout*(size_t from, size_t to)>& layout) {
  std::string out;
  size_t start = 0, at = 0;
  for (;;) {
    size_t end = std::min(start + piece, text.size());
    while (end > start && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) --end;
    const bool last = end == text.size();
    GSList* lines = pango_layout_get_lines_readonly(layout(start, end));
    const guint count = g_slist_length(lines), kept = last ? count : count - 2;
    // A piece of a line or two (a width of thousands of characters): the rest is wrapped as it is.
    if (!last && (count < 3 || static_cast<PangoLayoutLine*>(g_slist_nth_data(lines, kept))->start_index <= 0)) break;
    // Each line's start but the first, up to the start of the last but one (of the last piece: every one).
    guint i = 0;
    for (GSList* l = lines->next; l && ++i <= kept - (last ? 1 : 0); l = l->next) {
      const size_t next = start + static_cast<size_t>(static_cast<PangoLayoutLine*>(l->data)->start_index);
      if (next <= at) continue;
      out.append(text, at, next - at);
      if (text[next - 1] != '\n') out += "\u2028";
      at = next;
    }
    start = at;
    if (last) break;
  }
  out.append(text, at, std::string::npos);
  return out;
}

}  // namespace esf::host::print
