// A few A4 pages drawn with cairo and pango into PDF bytes: headings, paragraphs, label-value lines and
// tables that break across pages (repeating their header), with the page number and print date at the
// foot of every page. Text is UTF-8.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace esf::host::print {

struct PdfColumn {
  std::string title;
  double width;     // share of the text width; the shares of a table add up to 1
  bool alignRight;  // amounts
};

struct PdfRow {
  std::vector<std::string> cells;
  double indent = 0;  // points before the first cell's text
  bool bold = false;
};

class PdfCanvas {
 public:
  // footer: the text at the left of every page's foot (the print date, or empty).
  explicit PdfCanvas(std::string footer);
  ~PdfCanvas();
  PdfCanvas(const PdfCanvas&) = delete;
  PdfCanvas& operator=(const PdfCanvas&) = delete;

  void Heading(const std::string& text, double size);
  void Paragraph(const std::string& text, double size = 10, bool italic = false);
  // "label: value" with the label in bold; the value wraps under itself.
  void LabelValue(const std::string& label, const std::string& value);
  void Table(const std::vector<PdfColumn>& columns, const std::vector<PdfRow>& rows);
  void Space(double points);
  // Starts a new page unless the current one is still empty.
  void NewPage();

  // Ends the document; the PDF's bytes, or false with the reason.
  bool Finish(std::string* pdf, std::string* error);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace esf::host::print
