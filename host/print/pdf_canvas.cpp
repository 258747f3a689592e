#include "host/print/pdf_canvas.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <functional>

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

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// The lines of a laid-out text: their tops and bottoms in points from the layout's top.
struct LineBoxes {
  std::vector<double> top, bottom;
};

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

}  // namespace

struct PdfCanvas::Impl {
  // Lines first to end - 1 of a layout, the first one's top at (x, y).
  struct Text {
    PangoLayout* layout;
    int first, end;
    double x, y;
  };
  struct Rule {
    double y, width;
  };
  struct Page {
    std::vector<Text> texts;
    std::vector<Rule> rules;
    double used = 0;  // the lowest point of its content
  };
  // A text being flowed: its layout, where it stands across and the first line not yet placed.
  struct Cell {
    PangoLayout* layout;
    double x;
    LineBoxes lines;
    size_t next = 0;
  };

  std::string bytes;
  PdfPageFrame frame;
  double spacing = 1;    // the scale of every gap and padding
  double textScale = 1;  // the scale of the content's type (not of the running head and foot)
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  PangoFontMap* fonts = nullptr;
  PangoContext* context = nullptr;
  std::vector<Page> pages;
  double top = kMargin;  // below the running head
  double y = kMargin;
  bool pageEmpty = true;

  ~Impl() {
    // The layouts go before the context they were made in.
    for (Page& p : pages)
      for (Text& t : p.texts) g_object_unref(t.layout);
    g_object_unref(context);
    g_object_unref(fonts);
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
  }

  // A page that a break started and nothing followed.
  bool TrailingEmpty() const { return pages.size() > 1 && pages.back().texts.empty() && pages.back().rules.empty(); }

  // A layout of the text in the font size, wrapped at width points (0: no wrapping).
  PangoLayout* Layout(const std::string& text, double size, bool bold, bool italic, double width,
                      bool alignRight = false) {
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* font = pango_font_description_from_string(kFont);
    pango_font_description_set_size(font, static_cast<int>(size * PANGO_SCALE));
    if (bold) pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
    if (italic) pango_font_description_set_style(font, PANGO_STYLE_ITALIC);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    if (width > 0) {
      pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
      pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    if (alignRight) pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    return layout;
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
    g_object_unref(left);
    g_object_unref(right);
    return h + 10;
  }

  Page& Current() {
    if (pages.empty()) pages.emplace_back();
    return pages.back();
  }

  void Place(PangoLayout* layout, int first, int end, double x, double at) {
    g_object_ref(layout);
    Current().texts.push_back(Text{layout, first, end, x, at});
  }

  void AddRule(double at, double width) { Current().rules.push_back(Rule{at, width}); }

  void Break() {
    Current().used = y;
    pages.emplace_back();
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
      if (rest <= room) {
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
      if (end > c.next) Place(c.layout, static_cast<int>(c.next), static_cast<int>(end), c.x, y + pad);
      c.next = end;
    }
    y += height + 2 * pad;
    pageEmpty = false;
  }

  Cell MakeCell(PangoLayout* layout, double x) { return Cell{layout, x, Lines(layout)}; }

  // The laid-out cells of one table row.
  std::vector<Cell> Lay(const std::vector<PdfColumn>& columns, const PdfRow& row, bool header) {
    std::vector<Cell> cells;
    const double pad = 3 * spacing;
    double x = kMargin;
    for (size_t i = 0; i < columns.size(); ++i) {
      const double indent = i == 0 ? row.indent : 0;
      const double width = columns[i].width * kTextWidth - 2 * pad - indent;
      const std::string& text = i < row.cells.size() ? row.cells[i] : std::string();
      cells.push_back(MakeCell(
          Body(text, header ? 8.5 : 9, header || row.bold, false, std::max(width, 10.0), columns[i].alignRight),
          x + pad + indent));
      x += columns[i].width * kTextWidth;
    }
    return cells;
  }

  static void Release(std::vector<Cell>& cells) {
    for (Cell& c : cells) g_object_unref(c.layout);
    cells.clear();
  }

  // Draws lines first to end - 1 of a layout with the first one's top at (x, at).
  void Show(const Text& t) {
    PangoLayoutIter* it = pango_layout_get_iter(t.layout);
    int index = 0;
    double firstTop = 0;
    do {
      if (index >= t.first && index < t.end) {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(it, nullptr, &logical);
        if (index == t.first) firstTop = static_cast<double>(logical.y) / PANGO_SCALE;
        const double baseline = static_cast<double>(pango_layout_iter_get_baseline(it)) / PANGO_SCALE;
        cairo_move_to(cr, t.x + static_cast<double>(logical.x) / PANGO_SCALE, t.y + baseline - firstTop);
        pango_cairo_show_layout_line(cr, pango_layout_iter_get_line_readonly(it));
      }
      ++index;
    } while (index < t.end && pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
  }

  void ShowWhole(PangoLayout* layout, double x, double at) {
    Show(Text{layout, 0, pango_layout_get_line_count(layout), x, at});
  }

  void Frame(int page, int total) {
    if (!frame.headLeft.empty() || !frame.headRight.empty()) {
      PangoLayout* left = Layout(frame.headLeft, kFrameSize, true, false, kTextWidth * 0.68);
      PangoLayout* right = Layout(frame.headRight, kFrameSize, false, false, kTextWidth * 0.3, true);
      ShowWhole(left, kMargin, kMargin);
      ShowWhole(right, kMargin + kTextWidth * 0.7, kMargin);
      g_object_unref(left);
      g_object_unref(right);
      cairo_set_line_width(cr, 0.5);
      cairo_move_to(cr, kMargin, top - 5);
      cairo_line_to(cr, kMargin + kTextWidth, top - 5);
      cairo_stroke(cr);
    }
    const double foot = kPageHeight - kMargin - kFrameSize - 2;
    PangoLayout* left = Layout(frame.footLeft, kFrameSize, false, false, kTextWidth / 2);
    ShowWhole(left, kMargin, foot);
    g_object_unref(left);
    PangoLayout* right = Layout("Strona " + std::to_string(page) + " z " + std::to_string(total), kFrameSize, false,
                                false, kTextWidth / 2, true);
    ShowWhole(right, kMargin + kTextWidth / 2, foot);
    g_object_unref(right);
  }
};

PdfCanvas::PdfCanvas(PdfPageFrame frame, bool compact) : impl_(new Impl) {
  impl_->frame = std::move(frame);
  impl_->spacing = compact ? 0.4 : 1;
  impl_->textScale = compact ? 0.9 : 1;
  impl_->surface = cairo_pdf_surface_create_for_stream(Append, &impl_->bytes, kPageWidth, kPageHeight);
  impl_->cr = cairo_create(impl_->surface);
  // A font map of its own, dropped with the canvas, and sizes in points on the page.
  impl_->fonts = pango_cairo_font_map_new();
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
  Impl::Release(cells);
}

void PdfCanvas::Paragraph(const std::string& text, double size, bool italic) {
  Impl& d = *impl_;
  std::vector<Impl::Cell> cells{d.MakeCell(d.Body(text, size, false, italic, kTextWidth), kMargin)};
  d.Flow(cells, 0, 0, nullptr);
  d.y += 3 * d.spacing;
  Impl::Release(cells);
}

void PdfCanvas::LabelValue(const std::string& label, const std::string& value, double labelShare) {
  Impl& d = *impl_;
  const double labelWidth = kTextWidth * labelShare;
  std::vector<Impl::Cell> cells{
      d.MakeCell(d.Body(label, 10, true, false, labelWidth - 6), kMargin),
      d.MakeCell(d.Body(value, 10, false, false, kTextWidth - labelWidth), kMargin + labelWidth)};
  d.Flow(cells, 0, 0, nullptr);
  d.y += 3 * d.spacing;
  Impl::Release(cells);
}

void PdfCanvas::Table(const std::vector<PdfColumn>& columns, const std::vector<PdfRow>& rows) {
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
  for (const PdfRow& row : rows) {
    std::vector<Impl::Cell> cells = d.Lay(columns, row, false);
    d.Flow(cells, pad, 0.3, drawHeader);
    Impl::Release(cells);
  }
  Impl::Release(header);
  d.y += 6 * d.spacing;
}

void PdfCanvas::Space(double points) { impl_->y += points * impl_->spacing; }

int PdfCanvas::Pages() const {
  const size_t n = impl_->pages.size() - (impl_->TrailingEmpty() ? 1 : 0);
  return static_cast<int>(std::max<size_t>(n, 1));
}

double PdfCanvas::LastPageFill() const {
  const Impl& d = *impl_;
  const double used = d.TrailingEmpty() ? d.pages[d.pages.size() - 2].used : d.y;
  return (used - d.top) / (kBottom - d.top);
}

bool PdfCanvas::Finish(int copies, std::string* pdf, std::string* error) {
  Impl& d = *impl_;
  d.Current();
  if (d.TrailingEmpty()) d.pages.pop_back();
  const int total = static_cast<int>(d.pages.size());
  for (int copy = 0; copy < std::max(copies, 1); ++copy)
    for (int p = 0; p < total; ++p) {
      const Impl::Page& page = d.pages[static_cast<size_t>(p)];
      for (const Impl::Text& t : page.texts) d.Show(t);
      for (const Impl::Rule& r : page.rules) {
        cairo_set_line_width(d.cr, r.width);
        cairo_move_to(d.cr, kMargin, r.y);
        cairo_line_to(d.cr, kMargin + kTextWidth, r.y);
        cairo_stroke(d.cr);
      }
      d.Frame(p + 1, total);
      cairo_show_page(d.cr);
    }
  cairo_destroy(d.cr);
  d.cr = nullptr;
  cairo_surface_finish(d.surface);
  const cairo_status_t status = cairo_surface_status(d.surface);
  cairo_surface_destroy(d.surface);
  d.surface = nullptr;
  if (status != CAIRO_STATUS_SUCCESS) {
    *error = cairo_status_to_string(status);
    return false;
  }
  *pdf = std::move(d.bytes);
  return true;
}

}  // namespace esf::host::print
