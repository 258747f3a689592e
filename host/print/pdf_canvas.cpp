#include "host/print/pdf_canvas.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "host/print/pdf_pieces.h"

namespace esf::host::print {

namespace {

// A4 in points.
constexpr double kPageWidth = 595.28;
constexpr double kPageHeight = 841.89;
constexpr double kMargin = 42;
constexpr double kTextWidth = kPageWidth - 2 * kMargin;
constexpr double kFrameSize = 8;  // the running head and the foot
constexpr double kFootHeight = 20;
constexpr double kBottom = kPageHeight - kMargin - kFootHeight;
// A block this short moves whole to the next page rather than leaving a few lines behind.
constexpr double kKeepWhole = 40;
constexpr char kFont[] = "DejaVu Sans";

// The running head is repeated on every page: a text longer than a few of its lines is cut there, so that
// whatever its length the head leaves the page its room.
constexpr size_t kHeadText = 240;

std::string HeadText(const std::string& text) {
  if (text.size() <= kHeadText) return text;
  size_t cut = kHeadText;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) --cut;
  return text.substr(0, cut) + "\u2026";
}

// The sink's closure: the sink, and whether it refused bytes.
struct Output {
  PdfSink sink;
  bool refused = false;
};

cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length) {
  Output* out = static_cast<Output*>(closure);
  if (!out->sink) return CAIRO_STATUS_SUCCESS;  // a measuring canvas's surface writes nowhere
  if (!out->refused && !out->sink(reinterpret_cast<const char*>(data), length)) out->refused = true;
  return out->refused ? CAIRO_STATUS_WRITE_ERROR : CAIRO_STATUS_SUCCESS;
}

}  // namespace

struct PdfCanvas::Impl {
  // A text of more than a piece, laid out a piece at a time, and again as its lines are drawn.
  struct LongText {
    std::string text;
    double size;
    bool bold, italic;
    double width;
    bool alignRight;
    std::vector<TextPiece> pieces;
  };

  // A text being flowed: its layout, where it stands across and the first line not yet placed. A kept
  // layout belongs to the canvas's store of repeated texts and is not given back with the cell.
  struct Cell {
    PangoLayout* layout;
    double x;
    LineBoxes lines;
    size_t next = 0;
    bool kept = false;
    // A long text, laid out a piece at a time: layout is then the piece being drawn.
    std::shared_ptr<const LongText> longText = nullptr;
    size_t piece = 0;                 // the piece of a long text that layout holds
    PangoLayoutIter* line = nullptr;  // on the line of layout drawn last, so that drawing walks on
    int lineIndex = 0;
  };

  Output output;
  PdfPageFrame frame;
  double spacing = 1;    // the scale of every gap and padding
  double textScale = 1;  // the scale of the content's type (not of the running head and foot)
  int total = 0;         // the page count the foot names; 0: a canvas that measures and draws nothing
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  PangoFontMap* fonts = nullptr;
  PangoContext* context = nullptr;
  std::vector<PangoLayout*> spare;  // layouts done with, to be used again
  // The fonts by size (in Pango units), weight and slant.
  std::map<std::tuple<int, bool, bool>, PangoFontDescription*> fontsBy;
  // A measuring canvas that may take a short text for one line without laying it out (estimate), with
  // what it learnt of each font.
  bool estimate = false;
  struct Metrics {
    PangoFont* face = nullptr;                  // the face that sets a plain text of the font; null: none alone
    int line = 0, empty = 0;                    // the height of one line, and of an empty text, in Pango units
    std::unordered_map<uint32_t, int> advance;  // by character, in Pango units; -1: not set by the face
    int evenDigits = -1;                        // the face sets every digit in one advance (1) or not (0)
  };
  std::map<std::tuple<int, bool, bool>, Metrics> metrics;
  // The lines of paragraphs measured by their layouts, by text, font and width.
  static constexpr size_t kRemembered = 4096, kRememberedText = 256;
  std::unordered_map<std::string, LineBoxes> measured;
  // Layouts of the short texts of the content and the frame, with their lines, by text, font, width and
  // alignment: the captions, legal bases and names that repeat row after row are shaped twice, not in every
  // row. Emptied between blocks once full, so that it stays small and no cell still placing lines loses its
  // layout.
  struct Kept {
    PangoLayout* layout;
    LineBoxes lines;
  };
  static constexpr size_t kKept = 1024, kKeptText = 256;
  // A word longer than this is wrapped a piece of this many bytes at a time. A text longer than a piece is
  // laid out kPiece bytes at a time: pango shapes a piece again for each of its lines.
  static constexpr size_t kLongWord = 512, kWrapPiece = 2048, kPiece = 512;
  std::unordered_map<std::string, Kept> kept;
  // The texts set once so far: a text is kept the second time it is set, so that texts of their own (names,
  // amounts) are laid out as before and do not crowd out the ones that repeat.
  std::unordered_set<std::string> seen;
  int pages = 1;            // pages begun in this copy
  bool content = false;     // the current page holds a text or a rule
  double previousUsed = 0;  // the lowest point of the page before the current one
  double top = kMargin;     // below the running head
  double y = kMargin;
  bool pageEmpty = true;
  PdfWork work;

  ~Impl() {
    // The layouts go before the context they were made in.
    for (PangoLayout* layout : spare) g_object_unref(layout);
    for (auto& [key, k] : kept) g_object_unref(k.layout);
    for (auto& [key, font] : fontsBy) pango_font_description_free(font);
    for (auto& [key, m] : metrics)
      if (m.face) g_object_unref(m.face);
    g_object_unref(context);
    g_object_unref(fonts);
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
  }

  bool Drawing() const { return total > 0; }

  // A page that a break started and nothing followed.
  bool TrailingEmpty() const { return pages > 1 && !content; }

  // A layout of the text in the font size, wrapped at width points (0: no wrapping).
  PangoLayout* Layout(const std::string& text, double size, bool bold, bool italic, double width,
                      bool alignRight = false) {
    PangoLayout* layout = spare.empty() ? pango_layout_new(context) : spare.back();
    if (!spare.empty()) spare.pop_back();
    pango_layout_set_font_description(layout, Font(size, bold, italic));
    pango_layout_set_width(layout, width > 0 ? static_cast<int>(width * PANGO_SCALE) : -1);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(layout, alignRight ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
    if (width > 0 && HasLongWord(text, kLongWord)) {
      const std::string broken = BrokenAtLines(text, kWrapPiece, [&](size_t from, size_t to) {
        SetText(layout, text.data() + from, to - from);
        return layout;
      });
      SetText(layout, broken.data(), broken.size());
    } else {
      SetText(layout, text.data(), text.size());
    }
    return layout;
  }

  void SetText(PangoLayout* layout, const char* text, size_t size) {
    pango_layout_set_text(layout, text, static_cast<int>(size));
    work.bytes += size;
    work.longest = std::max(work.longest, size);
  }

  static std::string Key(std::string_view text, double size, bool bold, bool italic, double width,
                         bool alignRight = false) {
    return std::string(text) + '\0' + std::to_string(static_cast<int>(size * PANGO_SCALE)) + (bold ? "b" : "") +
           (italic ? "i" : "") + (alignRight ? "r" : "") + '/' + std::to_string(static_cast<int>(width * PANGO_SCALE));
  }

  // The layout of a short text as Layout makes it, kept from the second time the same text is set the same
  // way; null the first time and for a long text.
  const Kept* KeptLayout(const std::string& text, double size, bool bold, bool italic, double width,
                         bool alignRight = false) {
    if (text.size() > kKeptText) return nullptr;
    std::string key = Key(text, size, bold, italic, width, alignRight);
    auto found = kept.find(key);
    if (found != kept.end()) return &found->second;
    if (seen.insert(key).second) return nullptr;
    PangoLayout* layout = Layout(text, size, bold, italic, width, alignRight);
    return &kept.emplace(std::move(key), Kept{layout, Lines(layout)}).first->second;
  }

  // Before a block is laid out, when no cell holds a kept layout: a full store starts again.
  void TrimKept() {
    if (seen.size() >= 4 * kKept) seen.clear();
    if (kept.size() < kKept) return;
    for (auto& [key, k] : kept) g_object_unref(k.layout);
    kept.clear();
  }

  PangoFontDescription* Font(double size, bool bold, bool italic) {
    PangoFontDescription*& font = fontsBy[{static_cast<int>(size * PANGO_SCALE), bold, italic}];
    if (!font) {
      font = pango_font_description_from_string(kFont);
      pango_font_description_set_size(font, static_cast<int>(size * PANGO_SCALE));
      if (bold) pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
      if (italic) pango_font_description_set_style(font, PANGO_STYLE_ITALIC);
    }
    return font;
  }

  // The face of a layout of one line set in one face; null otherwise.
  static PangoFont* OnlyFace(PangoLayout* layout) {
    if (pango_layout_get_line_count(layout) != 1) return nullptr;
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
    if (!line || !line->runs || line->runs->next) return nullptr;
    return static_cast<PangoGlyphItem*>(line->runs->data)->item->analysis.font;
  }

  static int Units(PangoLayout* layout, bool width) {
    int w = 0, h = 0;
    pango_layout_get_size(layout, &w, &h);
    return width ? w : h;
  }

  Metrics& MetricsOf(double size, bool bold, bool italic) {
    auto [it, made] = metrics.try_emplace({static_cast<int>(size * PANGO_SCALE), bold, italic});
    Metrics& m = it->second;
    if (made) {
      PangoLayout* probe = Layout("x", size, bold, italic, 0);
      m.face = OnlyFace(probe);
      if (m.face) g_object_ref(m.face);
      m.line = Units(probe, false);
      pango_layout_set_text(probe, "", 0);
      m.empty = Units(probe, false);
      Done(probe);
    }
    return m;
  }

  // A character's advance in the font, when the font's own face sets it alone on a line of the usual
  // height; -1 otherwise.
  int Advance(Metrics& m, uint32_t c, double size, bool bold, bool italic) {
    auto [it, made] = m.advance.try_emplace(c, -1);
    if (!made) return it->second;
    char utf8[4];
    const int n = g_unichar_to_utf8(c, utf8);
    PangoLayout* probe = Layout(std::string(utf8, static_cast<size_t>(n)), size, bold, italic, 0);
    if (OnlyFace(probe) == m.face && Units(probe, false) == m.line) it->second = Units(probe, true);
    Done(probe);
    return it->second;
  }

  // Characters whose advance alone sets them: letters of the Latin alphabets, digits, punctuation, spaces
  // (no control, combining or invisible character, nothing written right to left, no soft hyphen).
  static bool Plain(uint32_t c) {
    return (c >= 0x20 && c < 0x7f) || (c >= 0xa0 && c < 0x250 && c != 0xad) || (c >= 0x2010 && c <= 0x2027) ||
           (c >= 0x2030 && c <= 0x205e) || c == 0x20ac;
  }

  // The height in points of a text that surely takes one line of the width: its characters plain, each set
  // by the font's face, and their advances with room for kerning and rounding each within the width; -1
  // when that is not sure, and the text has to be laid out to be measured.
  double OneLine(std::string_view text, double size, bool bold, bool italic, double width) {
    Metrics& m = MetricsOf(size, bold, italic);
    if (!m.face) return -1;
    if (text.empty()) return static_cast<double>(m.empty) / PANGO_SCALE;
    int64_t total = 0;
    size_t count = 0;
    for (const char *p = text.data(), *end = text.data() + text.size(); p < end; p = g_utf8_next_char(p)) {
      const gunichar c = g_utf8_get_char_validated(p, end - p);
      if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2) || !Plain(c)) return -1;
      const int advance = Advance(m, c, size, bold, italic);
      if (advance < 0) return -1;
      total += advance;
      ++count;
      if (static_cast<double>(total) / PANGO_SCALE > width) return -1;
    }
    const double slack = static_cast<double>(count) * (1 + 0.1 * size);
    return static_cast<double>(total) / PANGO_SCALE + slack <= width ? static_cast<double>(m.line) / PANGO_SCALE : -1;
  }

  bool EvenDigits(double size, bool bold, bool italic) {
    Metrics& m = MetricsOf(size, bold, italic);
    if (m.evenDigits < 0) {
      const int zero = m.face ? Advance(m, '0', size, bold, italic) : -1;
      m.evenDigits = zero >= 0;
      for (uint32_t c = '1'; c <= '9' && m.evenDigits; ++c) m.evenDigits = Advance(m, c, size, bold, italic) == zero;
    }
    return m.evenDigits == 1;
  }

  static std::string Digitless(std::string_view text) {
    std::string out(text);
    for (char& c : out)
      if (c >= '0' && c <= '9') c = '0';
    return out;
  }

  // The layout of bytes from to to of a long text, the same when it is measured and when it is drawn.
  PangoLayout* PieceLayout(const LongText& t, size_t from, size_t to) {
    PangoLayout* layout = Layout(std::string(), t.size, t.bold, t.italic, t.width, t.alignRight);
    SetText(layout, t.text.data() + from, to - from);
    return layout;
  }

  Cell LongCell(const std::string& text, double size, bool bold, bool italic, double width, double x, bool alignRight) {
    auto t = std::make_shared<LongText>(LongText{text, size, bold, italic, width, alignRight, {}});
    Cell cell{nullptr, x, {}};
    t->pieces = Pieces(
        text, kPiece, [&](size_t from, size_t to) { return PieceLayout(*t, from, to); },
        [&](PangoLayout* layout) { Done(layout); }, &cell.lines);
    cell.longText = std::move(t);
    return cell;
  }

  // A cell of the page's content in the document's text scale: laid out, or by a canvas that may estimate,
  // measured a paragraph (a piece between line breaks) at a time without a layout where that is sure.
  Cell BodyCell(const std::string& text, double size, bool bold, bool italic, double width, double x,
                bool alignRight = false) {
    if (text.size() > kWrapPiece) return LongCell(text, size * textScale, bold, italic, width, x, alignRight);
    if (estimate && text.find_first_of(std::string("\r\0", 2)) == std::string::npos) {
      Cell cell{nullptr, x, {}};
      double at = 0;
      for (size_t from = 0;;) {
        const size_t end = std::min(text.find('\n', from), text.size());
        at = Paragraph(std::string_view(text).substr(from, end - from), size * textScale, bold, italic, width, at,
                       &cell.lines);
        if (end == text.size()) break;
        from = end + 1;
      }
      return cell;
    }
    if (const Kept* k = KeptLayout(text, size * textScale, bold, italic, width, alignRight))
      return Cell{k->layout, x, k->lines, 0, true};
    return MakeCell(Body(text, size, bold, italic, width, alignRight), x);
  }

  // The lines of one paragraph of a text from at down, added to lines; where it ends. A short plain one
  // surely takes one line; any other is laid out, or measured as the same paragraph in the same font and
  // width was before (the captions and labels that repeat through a document).
  double Paragraph(std::string_view text, double size, bool bold, bool italic, double width, double at,
                   LineBoxes* lines) {
    const double one = OneLine(text, size, bold, italic, width);
    if (one >= 0) {
      lines->top.push_back(at);
      lines->bottom.push_back(at + one);
      return at + one;
    }
    // Texts that differ only in their digits wrap alike where every digit takes the same room: the amounts
    // of row after row are measured once. Should kerning say otherwise, the pages drawn show the miscount.
    const std::string key =
        Key(EvenDigits(size, bold, italic) ? Digitless(text) : std::string(text), size, bold, italic, width);
    const auto add = [&](const LineBoxes& own) {
      for (size_t i = 0; i < own.top.size(); ++i) {
        lines->top.push_back(at + own.top[i]);
        lines->bottom.push_back(at + own.bottom[i]);
      }
      return at + own.bottom.back();
    };
    auto found = measured.find(key);
    if (found != measured.end()) return add(found->second);
    PangoLayout* layout = Layout(std::string(text), size, bold, italic, width);
    LineBoxes own = Lines(layout);
    Done(layout);
    const double end = add(own);
    // What is remembered is bounded: a document of many long texts gives each its own layout.
    if (text.size() <= kRememberedText && measured.size() < kRemembered) measured.emplace(key, std::move(own));
    return end;
  }

  // A layout of the page's content, in the document's text scale.
  PangoLayout* Body(const std::string& text, double size, bool bold, bool italic, double width,
                    bool alignRight = false) {
    return Layout(text, size * textScale, bold, italic, width, alignRight);
  }

  static double Height(PangoLayout* layout) {
    int w = 0, h = 0;
    pango_layout_get_size(layout, &w, &h);
    return static_cast<double>(h) / PANGO_SCALE;
  }

  // The running head's height: the entity's name may take several lines.
  double HeadHeight() {
    if (frame.headLeft.empty() && frame.headRight.empty()) return 0;
    PangoLayout* left = Layout(frame.headLeft, kFrameSize, true, false, kTextWidth * 0.68);
    PangoLayout* right = Layout(frame.headRight, kFrameSize, false, false, kTextWidth * 0.3, true);
    const double h = std::max(Height(left), Height(right));
    Done(left);
    Done(right);
    return h + 10;
  }

  // A layout no longer needed, kept for the next text.
  void Done(PangoLayout* layout) {
    if (layout) spare.push_back(layout);
  }

  // Lines first to end - 1 of a layout with the first one's top at (x, at): drawn at once by a canvas that
  // draws.
  void Place(Cell& cell, size_t first, size_t end, double at) {
    content = true;
    if (Drawing()) Show(cell, first, end, at);
  }

  void AddRule(double at, double width) {
    content = true;
    if (!Drawing()) return;
    cairo_set_line_width(cr, width);
    cairo_move_to(cr, kMargin, at);
    cairo_line_to(cr, kMargin + kTextWidth, at);
    cairo_stroke(cr);
  }

  // Ends the current page: framed and given to the PDF by a canvas that draws.
  void EndPage() {
    if (!Drawing()) return;
    Frame(pages, total);
    cairo_show_page(cr);
  }

  void Break() {
    EndPage();
    previousUsed = y;
    ++pages;
    content = false;
    y = top;
    pageEmpty = true;
  }

  // Keeps height points together: on a new page when they do not fit on this one.
  void Keep(double height) {
    if (!pageEmpty && y + height > kBottom) Break();
  }

  // Places cells side by side as one block padded by pad above and below. What does not fit goes on the next
  // page line by line (after restart, which repeats a table's header there); a short block moves whole.
  void Flow(std::vector<Cell>& cells, double pad, double ruleWidth, const std::function<void()>& restart) {
    bool moved = false;  // a block moves to a new page once; there it is split if need be
    for (;;) {
      double rest = 0;
      for (const Cell& c : cells)
        if (c.next < c.lines.top.size()) rest = std::max(rest, c.lines.bottom.back() - c.lines.top[c.next]);
      const double room = kBottom - y - 2 * pad;
      // Nothing left to place ends the block wherever the page stands.
      if (rest <= room || rest <= 0) {
        Put(cells, nullptr, pad, rest);
        if (ruleWidth > 0) AddRule(y, ruleWidth);
        return;
      }
      // The lines of each cell that fit here.
      std::vector<size_t> take(cells.size(), 0);
      size_t most = 0;
      for (size_t i = 0; i < cells.size(); ++i) {
        const Cell& c = cells[i];
        for (size_t k = c.next; k < c.lines.top.size() && c.lines.bottom[k] - c.lines.top[c.next] <= room; ++k)
          ++take[i];
        most = std::max(most, take[i]);
      }
      if (!moved && !pageEmpty && (rest <= kKeepWhole || most < 2)) {
        moved = true;
        Break();
        if (restart) restart();
        continue;
      }
      // A line taller than a whole page still goes somewhere rather than being lost.
      if (most == 0)
        for (size_t i = 0; i < cells.size(); ++i) take[i] = cells[i].next < cells[i].lines.top.size() ? 1 : 0;
      double height = 0;
      for (size_t i = 0; i < cells.size(); ++i)
        if (take[i])
          height =
              std::max(height, cells[i].lines.bottom[cells[i].next + take[i] - 1] - cells[i].lines.top[cells[i].next]);
      Put(cells, &take, pad, height);
      Break();
      if (restart) restart();
    }
  }

  // Places take[i] lines of cell i (without take: all that are left) and moves down by the block.
  void Put(std::vector<Cell>& cells, const std::vector<size_t>* take, double pad, double height) {
    for (size_t i = 0; i < cells.size(); ++i) {
      Cell& c = cells[i];
      const size_t end = take ? c.next + (*take)[i] : c.lines.top.size();
      if (end > c.next) Place(c, c.next, end, y + pad);
      c.next = end;
    }
    y += height + 2 * pad;
    pageEmpty = false;
  }

  Cell MakeCell(PangoLayout* layout, double x) { return Cell{layout, x, Lines(layout)}; }

  // The size of an amount column's text: each of its words (an amount, its thousands held together by
  // no-break spaces) on one line, in smaller type, down to half the size, where one does not fit the column.
  // In quarter points, so that a table's amounts share a few fonts; tried, as type is not set in proportion.
  double FitSize(const std::string& text, double size, bool bold, double width) {
    if (text.size() > kKeptText) return size;
    const auto widest = [&](double in) {
      double most = 0;
      for (size_t from = 0; from < text.size();) {
        const size_t end = std::min(text.find_first_of(" \n\t", from), text.size());
        const std::string_view word = std::string_view(text).substr(from, end - from);
        from = end + 1;
        if (word.empty() || OneLine(word, in, bold, false, width) >= 0) continue;
        PangoLayout* layout = Layout(std::string(word), in, bold, false, 0);
        most = std::max(most, static_cast<double>(Units(layout, true)) / PANGO_SCALE);
        Done(layout);
      }
      return most;
    };
    const double most = widest(size);
    if (most <= width || most > 2 * width) return size;
    double fit = std::floor(size * width / most * 4) / 4;
    while (fit > size / 2 && widest(fit) > width) fit -= 0.25;
    return fit;
  }

  // The laid-out cells of one table row.
  std::vector<Cell> Lay(const std::vector<PdfColumn>& columns, const PdfRow& row, bool header) {
    if (!header) TrimKept();
    std::vector<Cell> cells;
    const double pad = 3 * spacing;
    double x = kMargin;
    for (size_t i = 0; i < columns.size(); ++i) {
      const double indent = i == 0 ? row.indent : 0;
      const double width = columns[i].width * kTextWidth - 2 * pad - indent;
      const std::string& text = i < row.cells.size() ? row.cells[i] : std::string();
      if (header)
        cells.push_back(
            MakeCell(Body(text, 8.5, true, false, std::max(width, 10.0), columns[i].alignRight), x + pad + indent));
      else if (columns[i].alignRight)
        cells.push_back(BodyCell(text, FitSize(text, 9 * textScale, row.bold, std::max(width, 10.0)) / textScale,
                                 row.bold, false, std::max(width, 10.0), x + pad + indent, true));
      else
        cells.push_back(BodyCell(text, 9, row.bold, false, std::max(width, 10.0), x + pad + indent));
      x += columns[i].width * kTextWidth;
    }
    return cells;
  }

  void Release(std::vector<Cell>& cells) {
    for (Cell& c : cells) {
      if (c.line) pango_layout_iter_free(c.line);
      if (!c.kept) Done(c.layout);
    }
    cells.clear();
  }

  // The cell's layout iterator on its line k, k not before the line it stands on: a long text's piece
  // holding the line is laid out when the drawing reaches it.
  PangoLayoutIter* LineOf(Cell& c, size_t k) {
    size_t local = k;
    if (c.longText) {
      const std::vector<TextPiece>& pieces = c.longText->pieces;
      size_t p = c.piece;
      while (k >= pieces[p].first + pieces[p].count) ++p;
      if (!c.layout || p != c.piece) {
        if (c.line) pango_layout_iter_free(c.line);
        c.line = nullptr;
        Done(c.layout);
        c.layout = PieceLayout(*c.longText, pieces[p].from, pieces[p].to);
        c.piece = p;
      }
      local = k - pieces[p].first;
    }
    if (!c.line || c.lineIndex > static_cast<int>(local)) {
      if (c.line) pango_layout_iter_free(c.line);
      c.line = pango_layout_get_iter(c.layout);
      c.lineIndex = 0;
    }
    for (; c.lineIndex < static_cast<int>(local) && pango_layout_iter_next_line(c.line); ++work.steps) ++c.lineIndex;
    return c.line;
  }

  // Draws lines first to end - 1 of a cell with the first one's top at at.
  void Show(Cell& c, size_t first, size_t end, double at) {
    for (size_t k = first; k < end; ++k) {
      PangoLayoutIter* it = LineOf(c, k);
      PangoRectangle logical;
      pango_layout_iter_get_line_extents(it, nullptr, &logical);
      int top = 0, bottom = 0;
      pango_layout_iter_get_line_yrange(it, &top, &bottom);
      const double baseline = static_cast<double>(pango_layout_iter_get_baseline(it) - top) / PANGO_SCALE;
      cairo_move_to(cr, c.x + static_cast<double>(logical.x) / PANGO_SCALE,
                    at + c.lines.top[k] - c.lines.top[first] + baseline);
      pango_cairo_show_layout_line(cr, pango_layout_iter_get_line_readonly(it));
    }
  }

  void ShowWhole(PangoLayout* layout, double x, double at) {
    Cell whole{layout, x, Lines(layout)};
    Show(whole, 0, whole.lines.top.size(), at);
    if (whole.line) pango_layout_iter_free(whole.line);
  }

  void Frame(int page, int total) {
    if (!frame.headLeft.empty() || !frame.headRight.empty()) {
      ShowFrameText(frame.headLeft, true, kTextWidth * 0.68, false, kMargin, kMargin);
      ShowFrameText(frame.headRight, false, kTextWidth * 0.3, true, kMargin + kTextWidth * 0.7, kMargin);
      cairo_set_line_width(cr, 0.5);
      cairo_move_to(cr, kMargin, top - 5);
      cairo_line_to(cr, kMargin + kTextWidth, top - 5);
      cairo_stroke(cr);
    }
    const double foot = kPageHeight - kMargin - kFrameSize - 2;
    ShowFrameText(frame.footLeft, false, kTextWidth / 2, false, kMargin, foot);
    // The page number changes from page to page: it is not kept.
    ShowFrameText("Strona " + std::to_string(page) + " z " + std::to_string(total), false, kTextWidth / 2, true,
                  kMargin + kTextWidth / 2, foot, false);
  }

  // A text of the running head or the foot.
  void ShowFrameText(const std::string& text, bool bold, double width, bool alignRight, double x, double at,
                     bool keep = true) {
    if (const Kept* k = keep ? KeptLayout(text, kFrameSize, bold, false, width, alignRight) : nullptr) {
      ShowWhole(k->layout, x, at);
      return;
    }
    PangoLayout* layout = Layout(text, kFrameSize, bold, false, width, alignRight);
    ShowWhole(layout, x, at);
    Done(layout);
  }
};

PdfCanvas::PdfCanvas(PdfPageFrame frame, bool compact, bool estimate)
    : PdfCanvas(std::move(frame), compact, 0, nullptr) {
  impl_->estimate = estimate;
}

PdfCanvas::PdfCanvas(PdfPageFrame frame, bool compact, int pages, PdfSink sink) : impl_(new Impl) {
  impl_->frame = std::move(frame);
  impl_->frame.headLeft = HeadText(impl_->frame.headLeft);
  impl_->frame.headRight = HeadText(impl_->frame.headRight);
  impl_->spacing = compact ? 0.4 : 1;
  impl_->textScale = compact ? 0.9 : 1;
  impl_->total = std::max(pages, 0);
  impl_->output.sink = std::move(sink);
  // A canvas that measures has a PDF surface too, writing nowhere: its texts are measured as they are drawn.
  impl_->surface = cairo_pdf_surface_create_for_stream(Write, &impl_->output, kPageWidth, kPageHeight);
  impl_->cr = cairo_create(impl_->surface);
  // The thread's font map, shared by every canvas: it matches each font and size once (a match runs
  // fontconfig's sort of the system's fonts, in threads of their own), where a map of the canvas's own
  // matched them again for the measuring canvas and again for the drawing one. Sizes in points on the page.
  impl_->fonts = PANGO_FONT_MAP(g_object_ref(pango_cairo_font_map_get_default()));
  impl_->context = pango_font_map_create_context(impl_->fonts);
  pango_cairo_update_context(impl_->cr, impl_->context);
  pango_cairo_context_set_resolution(impl_->context, 72);
  impl_->top = impl_->y = kMargin + impl_->HeadHeight();
}

PdfCanvas::~PdfCanvas() = default;

void PdfCanvas::Heading(const std::string& text, double size) {
  Impl& d = *impl_;
  if (!d.pageEmpty) d.y += size * 0.6 * d.spacing;
  std::vector<Impl::Cell> cells{d.MakeCell(d.Body(text, size, true, false, kTextWidth), kMargin)};
  // A heading stays with a few lines of what follows it.
  d.Keep(Impl::Height(cells[0].layout) + 3 * size);
  d.Flow(cells, 0, 0, nullptr);
  d.y += size / 2 * d.spacing;
  d.Release(cells);
}

void PdfCanvas::Paragraph(const std::string& text, double size, bool italic) {
  Impl& d = *impl_;
  d.TrimKept();
  std::vector<Impl::Cell> cells{d.BodyCell(text, size, false, italic, kTextWidth, kMargin)};
  d.Flow(cells, 0, 0, nullptr);
  d.y += 3 * d.spacing;
  d.Release(cells);
}

void PdfCanvas::LabelValue(const std::string& label, const std::string& value, double labelShare) {
  Impl& d = *impl_;
  const double labelWidth = kTextWidth * labelShare;
  d.TrimKept();
  std::vector<Impl::Cell> cells{d.BodyCell(label, 10, true, false, labelWidth - 6, kMargin),
                                d.BodyCell(value, 10, false, false, kTextWidth - labelWidth, kMargin + labelWidth)};
  d.Flow(cells, 0, 0, nullptr);
  d.y += 3 * d.spacing;
  d.Release(cells);
}

void PdfCanvas::Table(const std::vector<PdfColumn>& columns, const std::vector<PdfRow>& rows) {
  Table(columns, rows.size(), [&](size_t i) { return rows[i]; });
}

void PdfCanvas::Table(const std::vector<PdfColumn>& columns, size_t count, const std::function<PdfRow(size_t)>& row) {
  Impl& d = *impl_;
  const double pad = 3 * d.spacing;
  PdfRow titles;
  for (const PdfColumn& c : columns) titles.cells.push_back(c.title);
  std::vector<Impl::Cell> header = d.Lay(columns, titles, true);
  double headerHeight = 0;
  for (const Impl::Cell& c : header) headerHeight = std::max(headerHeight, Impl::Height(c.layout));
  const auto drawHeader = [&] {
    for (Impl::Cell& c : header) c.next = 0;
    d.Put(header, nullptr, pad, headerHeight);
    d.AddRule(d.y, 0.8);
  };
  // The header stays with the first row.
  d.Keep(2 * (headerHeight + 2 * pad));
  drawHeader();
  for (size_t i = 0; i < count; ++i) {
    std::vector<Impl::Cell> cells = d.Lay(columns, row(i), false);
    d.Flow(cells, pad, 0.3, drawHeader);
    d.Release(cells);
  }
  d.Release(header);
  d.y += 6 * d.spacing;
}

void PdfCanvas::Space(double points) { impl_->y += points * impl_->spacing; }

PdfWork PdfCanvas::Work() const { return impl_->work; }

int PdfCanvas::Pages() const { return impl_->pages - (impl_->TrailingEmpty() ? 1 : 0); }

double PdfCanvas::LastPageFill() const {
  const Impl& d = *impl_;
  const double used = d.TrailingEmpty() ? d.previousUsed : d.y;
  return (used - d.top) / (kBottom - d.top);
}

void PdfCanvas::EndCopy() {
  Impl& d = *impl_;
  if (!d.TrailingEmpty()) d.EndPage();
  d.pages = 1;
  d.content = false;
  d.previousUsed = 0;
  d.y = d.top;
  d.pageEmpty = true;
}

bool PdfCanvas::Finish(std::string* error) {
  Impl& d = *impl_;
  cairo_destroy(d.cr);
  d.cr = nullptr;
  cairo_surface_finish(d.surface);
  const cairo_status_t status = cairo_surface_status(d.surface);
  cairo_surface_destroy(d.surface);
  d.surface = nullptr;
  if (status != CAIRO_STATUS_SUCCESS) {
    *error = d.output.refused ? "the PDF could not be written" : cairo_status_to_string(status);
    return false;
  }
  return true;
}

}  // namespace esf::host::print
