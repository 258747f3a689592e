// A printed PDF read back with pdftotext: its text, and its pages with each word's place, so that a test
// sees what a person sees on paper and where.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace pdftest {

inline std::string Command(const std::string& command) {
  std::string text;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return text;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) text.append(buffer, n);
  pclose(p);
  return text;
}

// The PDF's text, laid out as on the page; pages end in a form feed.
inline std::string Text(const std::string& path) { return Command("pdftotext -layout '" + path + "' - 2>&1"); }

// The text without any white space, so that a text the layout wraps still reads as one.
inline std::string Words(const std::string& path) {
  std::string words;
  for (char c : Command("pdftotext -raw '" + path + "' - 2>/dev/null"))
    if (!std::isspace(static_cast<unsigned char>(c))) words += c;
  return words;
}

struct Word {
  std::string text;
  double top, bottom;
};
struct Page {
  double height = 0;
  std::vector<Word> words;
};

inline std::vector<Page> Pages(const std::string& path) {
  std::vector<Page> pages;
  const std::string html = Command("pdftotext -bbox '" + path + "' - 2>/dev/null");
  static const std::regex item(
      "<page width=\"[0-9.]+\" height=\"([0-9.]+)\">|<word xMin=\"[0-9.]+\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" "
      "yMax=\"([0-9.]+)\">([^<]*)</word>");
  for (std::sregex_iterator it(html.begin(), html.end(), item), end; it != end; ++it) {
    if ((*it)[1].matched) {
      pages.push_back(Page{std::atof((*it)[1].str().c_str()), {}});
    } else if (!pages.empty()) {
      pages.back().words.push_back(
          Word{(*it)[4].str(), std::atof((*it)[2].str().c_str()), std::atof((*it)[3].str().c_str())});
    }
  }
  return pages;
}

// Every page ends in its foot "Strona i z n" (after the print date, when one is given), and no other word
// reaches down to the foot's line: nothing runs over it or past the bottom margin. The number of pages.
inline int ExpectPagesWithinMargins(const std::string& path, const std::string& printDate = "") {
  const std::vector<Page> pages = Pages(path);
  for (size_t i = 0; i < pages.size(); ++i) {
    const Page& page = pages[i];
    double footTop = page.height;
    for (const Word& w : page.words)
      if (w.text == "Strona") footTop = std::min(footTop, w.top);
    std::string foot;
    for (const Word& w : page.words)
      if (w.bottom > footTop - 1) foot += (foot.empty() ? "" : " ") + w.text;
    const std::string pageOf = "Strona " + std::to_string(i + 1) + " z " + std::to_string(pages.size());
    EXPECT_EQ(printDate.empty() ? pageOf : "Data wydruku: " + printDate + " " + pageOf, foot)
        << path << " page " << i + 1;
  }
  return static_cast<int>(pages.size());
}

}  // namespace pdftest
