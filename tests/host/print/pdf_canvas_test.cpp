// The PDF canvas's count of pages: a canvas that estimates the height of short plain texts finds every
// text as high as one that lays each out, whatever the text (lengths about the width of its column,
// Polish letters, characters of other faces or none, line breaks, invisible ones, amounts of other digits),
// and a canvas that draws gives each page as it is full and names the count found, and sets a text it has set
// before as it set it the first time, however many texts it has kept.
#include "host/print/pdf_canvas.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/print/pdf_reading.h"

namespace {

using esf::host::print::PdfCanvas;
using esf::host::print::PdfColumn;
using esf::host::print::PdfPageFrame;
using esf::host::print::PdfRow;

const std::vector<PdfColumn> kColumns = {
    {"Pozycja", 0.4, false}, {"Rok bieżący", 0.18, true}, {"Rok poprzedni", 0.18, true}, {"Podstawa", 0.24, false}};

// Texts of every length up to a few lines of the widest column, and the kinds a one-line estimate must
// leave to the layout.
std::vector<std::string> Texts() {
  const std::string polish = "Zażółć gęślą jaźń – „podatek” 1 234,56 € ŻÓŁW ";
  std::vector<std::string> texts{"",
                                 " ",
                                 "a\nb",
                                 "tab\there",
                                 "e\u0301\u0301\u0301",
                                 "miękki\u00adłącznik",
                                 "\u4e2d\u6587 \u05e2\u05d1\u05e8\u05d9\u05ea",
                                 "\U0001F600 uśmiech",
                                 "zero\u200bwidth",
                                 "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
                                 "iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii"};
  // Amounts of one form with other digits, their captions wrapping in the amounts' columns.
  for (const char* digits : {"123 456,78", "111 111,11", "987 654,32", "-40 000,07"}) {
    texts.push_back(std::string("z zysków kapitałowych: ") + digits);
    texts.push_back(std::string(digits) + "\nz innych źródeł przychodów: " + digits);
  }
  // Whole characters only: a cut through one would be no text.
  std::string grown;
  for (size_t n = 0, at = 0; n < 140; ++n) {
    do grown += polish[at++ % polish.size()];
    while ((static_cast<unsigned char>(polish[at % polish.size()]) & 0xc0) == 0x80);
    texts.push_back(grown);
  }
  return texts;
}

// The same content on a canvas: table rows with each text in each column (bold and not), paragraphs and
// label-value lines.
void Content(PdfCanvas& c) {
  const std::vector<std::string> texts = Texts();
  c.Heading("Dodatkowe informacje", 16);
  c.Table(kColumns, texts.size() * 2, [&](size_t i) {
    const std::string& t = texts[i / 2];
    size_t half = t.size() / 2;
    while (half > 0 && (static_cast<unsigned char>(t[half]) & 0xc0) == 0x80) --half;
    PdfRow row{{t, t.substr(0, half), t, t}};
    row.bold = i % 2 == 1;
    row.indent = static_cast<double>(i % 4) * 6;
    return row;
  });
  for (const std::string& t : texts) {
    c.Paragraph(t);
    c.Paragraph(t, 10, true);
    c.LabelValue(t, t);
  }
}

TEST(PdfCanvasTest, AnEstimatingCanvasMeasuresAsOneThatLaysOutEveryText) {
  for (const bool compact : {false, true}) {
    SCOPED_TRACE(compact ? "compact" : "regular");
    PdfCanvas exact(PdfPageFrame{"Spółka", "Dzień bilansowy: 2023-12-31", ""}, compact, false);
    PdfCanvas estimated(PdfPageFrame{"Spółka", "Dzień bilansowy: 2023-12-31", ""}, compact, true);
    Content(exact);
    Content(estimated);
    EXPECT_GT(exact.Pages(), 5);
    EXPECT_EQ(exact.Pages(), estimated.Pages());
    // Where the last page's content ends: a text measured a point higher or lower anywhere moves it.
    EXPECT_DOUBLE_EQ(exact.LastPageFill(), estimated.LastPageFill());
  }
}

TEST(PdfCanvasTest, ADrawingCanvasGivesEachPageAsItIsFullAndNamesTheCount) {
  PdfCanvas measure(PdfPageFrame{"Spółka", "", "Data wydruku: 2024-01-02"}, false, true);
  Content(measure);
  const int pages = measure.Pages();
  std::string pdf;
  PdfCanvas draw(PdfPageFrame{"Spółka", "", "Data wydruku: 2024-01-02"}, false, pages,
                 [&](const char* data, size_t size) {
                   pdf.append(data, size);
                   return true;
                 });
  Content(draw);
  EXPECT_EQ(draw.Pages(), pages);
  // The pages before the last are in the PDF before the document ends: their content, then their objects.
  const size_t beforeEnd = pdf.size();
  EXPECT_GT(beforeEnd, size_t(pages - 1) * 1000);
  draw.EndCopy();
  std::string error;
  ASSERT_TRUE(draw.Finish(&error)) << error;
  EXPECT_EQ(pdf.compare(0, 5, "%PDF-"), 0);
  EXPECT_GT(pdf.size(), beforeEnd);

  // A sink that refuses the bytes ends the document with a failure.
  PdfCanvas refused(PdfPageFrame{}, false, 1, [](const char*, size_t) { return false; });
  refused.Paragraph("tekst");
  refused.EndCopy();
  EXPECT_FALSE(refused.Finish(&error));
}

TEST(PdfCanvasTest, RepeatedTextsPrintAsTheFirstTimeHoweverManyTextsWereKept) {
  // Rows with a name of their own, an amount whose caption wraps in its column and a legal basis of a few
  // kinds: more texts than the canvas keeps, so that what it kept is let go and set again several times.
  constexpr size_t kRows = 2500;
  const auto row = [](size_t i) {
    return PdfRow{{"Pozycja " + std::to_string(i), "1 234,56\nz zysków kapitałowych: " + std::to_string(i % 3) + ",00",
                   "art. 15 ust. " + std::to_string(i % 5), i % 2 ? "" : "Opis"}};
  };
  const PdfPageFrame frame{"Spółka", "Dzień bilansowy: 2023-12-31", "Data wydruku: 2024-01-02"};
  PdfCanvas measure(frame, false, true);
  measure.Table(kColumns, kRows, row);
  const std::string path = testing::TempDir() + "/kept-" + std::to_string(getpid()) + ".pdf";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  PdfCanvas draw(frame, false, measure.Pages(), [&](const char* data, size_t size) {
    out.write(data, static_cast<std::streamsize>(size));
    return true;
  });
  draw.Table(kColumns, kRows, row);
  EXPECT_EQ(draw.Pages(), measure.Pages());
  draw.EndCopy();
  std::string error;
  ASSERT_TRUE(draw.Finish(&error)) << error;
  out.close();

  // Every page is numbered as it should be; every row's name stands once, in order, and its amount and
  // legal basis as often as they were given, each set whole.
  EXPECT_EQ(pdftest::ExpectPagesWithinMargins(path, "2024-01-02"), measure.Pages());
  const std::string text = pdftest::Text(path);
  const auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t from = 0; (from = text.find(what, from)) != std::string::npos; from += what.size()) ++n;
    return n;
  };
  size_t next = 0;
  static const std::regex name("Pozycja ([0-9]+)");
  for (std::sregex_iterator it(text.begin(), text.end(), name), end; it != end; ++it, ++next)
    ASSERT_EQ((*it)[1].str(), std::to_string(next));
  EXPECT_EQ(next, kRows);
  EXPECT_EQ(count("kapitałowych:"), kRows);
  EXPECT_EQ(count("1 234,56"), kRows);
  for (size_t k = 0; k < 5; ++k) EXPECT_EQ(count("art. 15 ust. " + std::to_string(k)), kRows / 5) << k;
  if (!HasFailure()) std::remove(path.c_str());
}

// Every amount the schema allows (eighteen digits, or sixteen and two decimals, negative too) prints on one line
// of its column, in plain and bold rows, in the narrowest columns of the printouts, compact or not; and so does
// one after the caption of a part of an income-tax amount.
TEST(PdfCanvasTest, EveryAmountPrintsOnOneLineOfItsColumn) {
  const std::string nbsp = "\u00a0";
  const auto grouped = [&](const std::string& digits) {
    std::string out;
    for (size_t k = 0; k < digits.size(); ++k) out += (k > 0 && (digits.size() - k) % 3 == 0 ? nbsp : "") + digits[k];
    return out;
  };
  const std::vector<std::string> amounts = {
      "-" + grouped(std::string(18, '9')) + ",00", "-" + grouped(std::string(16, '8')) + ",88",
      grouped(std::string(13, '9')) + ",90", "-" + grouped("4444444444444") + ",44"};
  const std::vector<PdfColumn> restated = {{"Pozycja", 0.49, false},
                                           {"Rok bieżący", 0.17, true},
                                           {"Rok poprzedni", 0.17, true},
                                           {"Przekształcone", 0.17, true}};
  for (const bool compact : {false, true}) {
    SCOPED_TRACE(compact ? "compact" : "regular");
    const auto content = [&](PdfCanvas& c) {
      c.Table(restated, amounts.size() * 2, [&](size_t i) {
        PdfRow row{
            {"Pozycja", amounts[i / 2], amounts[(i / 2 + 1) % amounts.size()], amounts[(i / 2 + 2) % amounts.size()]}};
        row.bold = i % 2 == 1;
        return row;
      });
      c.Table(kColumns, amounts.size(), [&](size_t i) {
        return PdfRow{{"Pozycja", amounts[i] + "\nz zysków kapitałowych: " + amounts[i], amounts[i], "art. 15"}};
      });
    };
    PdfCanvas measure(PdfPageFrame{"Spółka", "", ""}, compact, true);
    content(measure);
    const std::string path = testing::TempDir() + "/amounts-" + std::to_string(getpid()) + ".pdf";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    PdfCanvas draw(PdfPageFrame{"Spółka", "", ""}, compact, measure.Pages(), [&](const char* data, size_t size) {
      out.write(data, static_cast<std::streamsize>(size));
      return true;
    });
    content(draw);
    EXPECT_EQ(draw.Pages(), measure.Pages());
    draw.EndCopy();
    std::string error;
    ASSERT_TRUE(draw.Finish(&error)) << error;
    out.close();
    // Each line of the page as drawn, the columns apart: an amount is whole on one of them as often as it was set.
    std::string text = pdftest::Command("pdftotext -raw '" + path + "' - 2>&1");
    for (size_t at; (at = text.find(nbsp)) != std::string::npos;) text.replace(at, nbsp.size(), " ");
    for (size_t i = 0; i < amounts.size(); ++i) {
      std::string amount = amounts[i];
      for (size_t at; (at = amount.find(nbsp)) != std::string::npos;) amount.replace(at, nbsp.size(), " ");
      size_t whole = 0;
      for (size_t from = 0; (from = text.find(amount, from)) != std::string::npos; from += amount.size()) ++whole;
      EXPECT_EQ(whole, 6u + 3u) << amount << "\n" << text;
    }
    if (!HasFailure()) std::remove(path.c_str());
  }
}

// A text of about size bytes of one shape: paragraphs of many lines, short lines, lines ended by line
// separators or by CR LF, one word.
std::string Shaped(int shape, size_t size) {
  std::string text;
  for (size_t i = 0; text.size() < size; ++i) {
    if (shape == 0)
      for (int w = 0; w < 200; ++w) text += w == 199 ? "zasady\n" : "zasady rachunkowości ";
    else if (shape == 1)
      text += "Linia " + std::to_string(i) + "\n";
    else if (shape == 2)
      text += "Linia " + std::to_string(i) + "\u2028";
    else if (shape == 3)
      text += "Linia " + std::to_string(i) + "\r\n";
    else
      text += char('a' + i % 26);
  }
  return text;
}

// A PDF sink that keeps nothing.
bool Discard(const char*, size_t) { return true; }

// A long text, whatever its shape, costs work growing as its length: twice the text hands the layout engine
// about twice the bytes, never more than a few lines' worth in one layout, and drawing walks to each line
// once, in a canvas that measures and in one that draws.
TEST(PdfCanvasTest, ALongTextOfAnyShapeCostsWorkGrowingAsItsLength) {
  for (int shape = 0; shape < 5; ++shape) {
    SCOPED_TRACE("shape " + std::to_string(shape));
    esf::host::print::PdfWork work[2];
    for (int k = 0; k < 2; ++k) {
      const std::string text = Shaped(shape, size_t(60000) << k);
      PdfCanvas measure(PdfPageFrame{"Spółka", "", ""}, false, true);
      measure.LabelValue("Zasady (polityka) rachunkowości", text);
      PdfCanvas draw(PdfPageFrame{"Spółka", "", ""}, false, measure.Pages(), Discard);
      draw.LabelValue("Zasady (polityka) rachunkowości", text);
      EXPECT_EQ(draw.Pages(), measure.Pages());
      EXPECT_LT(10, draw.Pages());
      work[k] = {measure.Work().bytes + draw.Work().bytes, std::max(measure.Work().longest, draw.Work().longest),
                 draw.Work().steps};
      EXPECT_LE(work[k].longest, 16384u);
    }
    const double bytes = double(work[1].bytes) / double(work[0].bytes);
    EXPECT_GT(bytes, 1.6);
    EXPECT_LT(bytes, 2.4);
    EXPECT_LE(work[1].steps, 2.4 * double(work[0].steps) + 100);
  }
}

// A text of more lines than one layout can place (their heights past the range of its units) prints every
// one of them, in order, on the pages counted.
TEST(PdfCanvasTest, EveryLineOfATextOfHundredsOfThousandsOfLinesIsDrawn) {
  constexpr size_t kLines = 190000;
  std::string text;
  for (size_t i = 0; i < kLines; ++i) text += (i ? "\u2028L" : "L") + std::to_string(i);
  const PdfPageFrame frame{"Spółka", "", "Data wydruku: 2024-01-02"};
  PdfCanvas measure(frame, false, true);
  measure.LabelValue("Zasady (polityka) rachunkowości", text);
  const std::string path = testing::TempDir() + "/lines-" + std::to_string(getpid()) + ".pdf";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  PdfCanvas draw(frame, false, measure.Pages(), [&](const char* data, size_t size) {
    out.write(data, static_cast<std::streamsize>(size));
    return true;
  });
  draw.LabelValue("Zasady (polityka) rachunkowości", text);
  EXPECT_EQ(draw.Pages(), measure.Pages());
  draw.EndCopy();
  std::string error;
  ASSERT_TRUE(draw.Finish(&error)) << error;
  out.close();
  const std::string drawn = pdftest::Command("pdftotext '" + path + "' - 2>&1");
  size_t next = 0;
  static const std::regex line("L([0-9]+)");
  for (std::sregex_iterator it(drawn.begin(), drawn.end(), line), end; it != end && next < kLines; ++it, ++next)
    ASSERT_EQ((*it)[1].str(), std::to_string(next));
  EXPECT_EQ(next, kLines);
  if (!HasFailure()) std::remove(path.c_str());
}

// A word of tens of thousands of characters without a space is set whole: every character of it is drawn,
// in order, on as many pages as the measuring canvas counted.
TEST(PdfCanvasTest, ALongWordIsDrawnWhole) {
  std::string word;
  for (size_t i = 0; i < 40000; ++i) word += char('a' + i % 26);
  word.replace(20000, 2, "ż");  // a character of two bytes where a piece of the text may end

  // Drawn: its lines hold the word's characters in order, and nothing else.
  PdfCanvas measure(PdfPageFrame{"Spółka", "", ""});
  measure.Paragraph(word);
  const std::string path = testing::TempDir() + "/word-" + std::to_string(getpid()) + ".pdf";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  PdfCanvas draw(PdfPageFrame{"Spółka", "", ""}, false, measure.Pages(), [&](const char* data, size_t size) {
    out.write(data, static_cast<std::streamsize>(size));
    return true;
  });
  draw.Paragraph(word);
  EXPECT_EQ(draw.Pages(), measure.Pages());
  EXPECT_LT(5, draw.Pages());
  draw.EndCopy();
  std::string error;
  ASSERT_TRUE(draw.Finish(&error)) << error;
  out.close();
  std::string drawn;
  std::istringstream lines(pdftest::Command("pdftotext '" + path + "' - 2>&1"));
  static const std::regex ofTheWord("([a-z]|ż)+");
  for (std::string line; std::getline(lines, line);)
    if (std::regex_match(line, ofTheWord)) drawn += line;
  EXPECT_EQ(word, drawn);
  if (!HasFailure()) std::remove(path.c_str());
}

}  // namespace
