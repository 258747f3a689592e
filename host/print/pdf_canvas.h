// A4 pages drawn with cairo and pango into PDF bytes: headings, paragraphs, label-value lines and tables
// whose rows and texts break across pages line by line (a table repeats its header), under a running head
// (the entity and the balance-sheet date) and over a foot with the print date and "Strona X z Y". Text is
// UTF-8.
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

// What every page carries besides its content; an empty text prints nothing.
struct PdfPageFrame {
  std::string headLeft;   // the entity's name
  std::string headRight;  // the balance-sheet date, with its caption
  std::string footLeft;   // the print date, with its caption
};

class PdfCanvas {
 public:
  // compact: tighter spacing and type a tenth smaller, for a document that would otherwise leave a few lines on
  // a page of their own.
  explicit PdfCanvas(PdfPageFrame frame, bool compact = false);
  ~PdfCanvas();
  PdfCanvas(const PdfCanvas&) = delete;
  PdfCanvas& operator=(const PdfCanvas&) = delete;

  void Heading(const std::string& text, double size);
  void Paragraph(const std::string& text, double size = 10, bool italic = false);
  // "label: value" with the label in bold in its share of the width; the value wraps under itself.
  void LabelValue(const std::string& label, const std::string& value, double labelShare = 0.35);
  void Table(const std::vector<PdfColumn>& columns, const std::vector<PdfRow>& rows);
  void Space(double points);

  int Pages() const;
  // How much of the last page's text area is used, 0 to 1.
  double LastPageFill() const;

  // Ends the document: its pages drawn copies times, each copy numbered from 1; the PDF's bytes, or false
  // with the reason.
  [[nodiscard]] bool Finish(int copies, std::string* pdf, std::string* error);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace esf::host::print
