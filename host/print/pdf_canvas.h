// A4 pages drawn with cairo and pango into PDF bytes: headings, paragraphs, label-value lines and tables
// whose rows and texts break across pages line by line (a table repeats its header), under a running head
// (the entity and the balance-sheet date) and over a foot with the print date and "Strona X z Y". Text is
// UTF-8. A document is laid out twice: once by a canvas that only measures, which counts the pages and
// keeps nothing, then by one that draws each page as soon as it is full and names the count in its foot.
// Neither holds more than the page being laid out.
#pragma once

#include <cstdint>
#include <functional>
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

// The work a canvas has done, for tests of how it grows with the content: the bytes handed to the layout
// engine, the most of them in one layout, and the lines stepped over to reach the lines drawn.
struct PdfWork {
  uint64_t bytes = 0;
  size_t longest = 0;
  uint64_t steps = 0;
};

// Takes the PDF's bytes as they are made; false stops the document.
typedef std::function<bool(const char* data, size_t size)> PdfSink;

class PdfCanvas {
 public:
  // A canvas that measures: it lays out and counts the pages, drawing nothing. compact: tighter spacing and
  // type a tenth smaller, for a document that would otherwise leave a few lines on a page of their own.
  // estimate: a short text of plain characters that surely takes one line is measured by the advances of
  // its characters, not laid out; the count is then to be checked against the pages drawn.
  explicit PdfCanvas(PdfPageFrame frame, bool compact = false, bool estimate = false);
  // A canvas that draws into sink, each page once it is full; pages is the count its foot names, as a
  // measuring canvas of the same frame and compactness found it for the same content.
  PdfCanvas(PdfPageFrame frame, bool compact, int pages, PdfSink sink);
  ~PdfCanvas();
  PdfCanvas(const PdfCanvas&) = delete;
  PdfCanvas& operator=(const PdfCanvas&) = delete;

  void Heading(const std::string& text, double size);
  void Paragraph(const std::string& text, double size = 10, bool italic = false);
  // "label: value" with the label in bold in its share of the width; the value wraps under itself.
  void LabelValue(const std::string& label, const std::string& value, double labelShare = 0.35);
  void Table(const std::vector<PdfColumn>& columns, const std::vector<PdfRow>& rows);
  // The same with its rows made one at a time, row(i) for i from 0 to count - 1, so that a long table is
  // never held whole.
  void Table(const std::vector<PdfColumn>& columns, size_t count, const std::function<PdfRow(size_t)>& row);
  void Space(double points);

  int Pages() const;
  PdfWork Work() const;
  // How much of the last page's text area is used, 0 to 1.
  double LastPageFill() const;

  // A drawing canvas: ends the copy drawn so far; what follows is a copy of its own, numbered from 1.
  void EndCopy();
  // A drawing canvas: ends the document (and its last copy); false with the reason when it could not be made
  // or the sink refused it.
  [[nodiscard]] bool Finish(std::string* error);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace esf::host::print
