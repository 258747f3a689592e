#include "host/print/pdf_canvas.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdlib>

namespace esf::host::print {

namespace {

// A4 in points, with margins that leave room for the foot line.
constexpr double kPageWidth = 595.28;
constexpr double kPageHeight = 841.89;
constexpr double kMargin = 48;
constexpr double kFootHeight = 24;
constexpr double kTextWidth = kPageWidth - 2 * kMargin;
constexpr double kBottom = kPageHeight - kMargin - kFootHeight;
constexpr double kCellPad = 3;
constexpr char kFont[] = "DejaVu Sans";

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

struct PdfCanvas::Impl {
  std::string bytes;
  std::string footer;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  PangoFontMap* fonts = nullptr;
  PangoContext* context = nullptr;
  double y = kMargin;
  int page = 1;
  bool pageEmpty = true;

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

  static double Height(PangoLayout* layout) {
    int w = 0, h = 0;
    pango_layout_get_size(layout, &w, &h);
    return static_cast<double>(h) / PANGO_SCALE;
  }

  void Draw(PangoLayout* layout, double x, double top) {
    cairo_move_to(cr, x, top);
    pango_cairo_show_layout(cr, layout);
  }

  void Foot() {
    PangoLayout* left = Layout(footer, 8, false, false, kTextWidth / 2);
    Draw(left, kMargin, kPageHeight - kMargin - 10);
    g_object_unref(left);
    PangoLayout* right = Layout("Strona " + std::to_string(page), 8, false, false, kTextWidth / 2, true);
    Draw(right, kMargin + kTextWidth / 2, kPageHeight - kMargin - 10);
    g_object_unref(right);
  }

  void Break() {
    Foot();
    cairo_show_page(cr);
    ++page;
    y = kMargin;
    pageEmpty = true;
  }

  // Makes room for height points, on a new page when this one is full (a block taller than a page is
  // drawn from the top of one and runs off it rather than breaking forever).
  void Room(double height) {
    if (!pageEmpty && y + height > kBottom) Break();
    pageEmpty = false;
  }

  // The laid-out cells of one table row; its height is that of its tallest cell.
  struct LaidRow {
    std::vector<PangoLayout*> cells;
    std::vector<double> x;
    double height = 0;
    ~LaidRow() {
      for (PangoLayout* l : cells) g_object_unref(l);
    }
  };

  void Lay(const std::vector<PdfColumn>& columns, const PdfRow& row, bool header, LaidRow* out) {
    double x = kMargin;
    for (size_t i = 0; i < columns.size(); ++i) {
      const double indent = i == 0 ? row.indent : 0;
      const double width = columns[i].width * kTextWidth - 2 * kCellPad - indent;
      const std::string& text = i < row.cells.size() ? row.cells[i] : std::string();
      out->cells.push_back(
          Layout(text, header ? 8.5 : 9, header || row.bold, false, std::max(width, 10.0), columns[i].alignRight));
      out->x.push_back(x + kCellPad + indent);
      out->height = std::max(out->height, Height(out->cells.back()));
      x += columns[i].width * kTextWidth;
    }
    out->height += 2 * kCellPad;
  }

  void DrawRow(const LaidRow& row, bool header) {
    for (size_t i = 0; i < row.cells.size(); ++i) Draw(row.cells[i], row.x[i], y + kCellPad);
    y += row.height;
    cairo_set_line_width(cr, header ? 0.8 : 0.3);
    cairo_move_to(cr, kMargin, y);
    cairo_line_to(cr, kMargin + kTextWidth, y);
    cairo_stroke(cr);
    pageEmpty = false;
  }
};

PdfCanvas::PdfCanvas(std::string footer) : impl_(new Impl) {
  impl_->footer = std::move(footer);
  impl_->surface = cairo_pdf_surface_create_for_stream(Append, &impl_->bytes, kPageWidth, kPageHeight);
  impl_->cr = cairo_create(impl_->surface);
  // A font map of its own, dropped with the canvas, and sizes in points on the page.
  impl_->fonts = pango_cairo_font_map_new();
  impl_->context = pango_font_map_create_context(impl_->fonts);
  pango_cairo_update_context(impl_->cr, impl_->context);
  pango_cairo_context_set_resolution(impl_->context, 72);
}

PdfCanvas::~PdfCanvas() {
  g_object_unref(impl_->context);
  g_object_unref(impl_->fonts);
  if (impl_->cr) cairo_destroy(impl_->cr);
  if (impl_->surface) cairo_surface_destroy(impl_->surface);
}

void PdfCanvas::Heading(const std::string& text, double size) {
  PangoLayout* layout = impl_->Layout(text, size, true, false, kTextWidth);
  const double h = Impl::Height(layout);
  if (!impl_->pageEmpty) impl_->y += size * 0.6;
  impl_->Room(h + size);  // keeps a heading with at least a line of what follows
  impl_->Draw(layout, kMargin, impl_->y);
  g_object_unref(layout);
  impl_->y += h + size / 2;
}

void PdfCanvas::Paragraph(const std::string& text, double size, bool italic) {
  PangoLayout* layout = impl_->Layout(text, size, false, italic, kTextWidth);
  const double h = Impl::Height(layout);
  impl_->Room(h);
  impl_->Draw(layout, kMargin, impl_->y);
  g_object_unref(layout);
  impl_->y += h + 3;
}

void PdfCanvas::LabelValue(const std::string& label, const std::string& value) {
  const double labelWidth = kTextWidth * 0.35;
  PangoLayout* l = impl_->Layout(label, 10, true, false, labelWidth - 6);
  PangoLayout* v = impl_->Layout(value, 10, false, false, kTextWidth - labelWidth);
  const double h = std::max(Impl::Height(l), Impl::Height(v));
  impl_->Room(h);
  impl_->Draw(l, kMargin, impl_->y);
  impl_->Draw(v, kMargin + labelWidth, impl_->y);
  g_object_unref(l);
  g_object_unref(v);
  impl_->y += h + 3;
}

void PdfCanvas::Table(const std::vector<PdfColumn>& columns, const std::vector<PdfRow>& rows) {
  PdfRow titles;
  for (const PdfColumn& c : columns) titles.cells.push_back(c.title);
  Impl::LaidRow header;
  impl_->Lay(columns, titles, true, &header);
  impl_->Room(header.height * 2);
  impl_->DrawRow(header, true);
  for (const PdfRow& row : rows) {
    Impl::LaidRow laid;
    impl_->Lay(columns, row, false, &laid);
    // A row that does not fit starts the next page, under the header again.
    if (impl_->y + laid.height > kBottom) {
      impl_->Break();
      impl_->DrawRow(header, true);
    }
    impl_->DrawRow(laid, false);
  }
  impl_->y += 6;
}

void PdfCanvas::Space(double points) { impl_->y += points; }

void PdfCanvas::NewPage() {
  if (!impl_->pageEmpty) impl_->Break();
}

bool PdfCanvas::Finish(std::string* pdf, std::string* error) {
  impl_->Foot();
  cairo_show_page(impl_->cr);
  cairo_destroy(impl_->cr);
  impl_->cr = nullptr;
  cairo_surface_finish(impl_->surface);
  const cairo_status_t status = cairo_surface_status(impl_->surface);
  cairo_surface_destroy(impl_->surface);
  impl_->surface = nullptr;
  if (status != CAIRO_STATUS_SUCCESS) {
    *error = cairo_status_to_string(status);
    return false;
  }
  *pdf = std::move(impl_->bytes);
  return true;
}

}  // namespace esf::host::print
