// The file-name helpers: the last part of a path, cleaning, and cutting to a length in characters.
#include "morfalon/file_tools.h"

#include <gtest/gtest.h>

namespace {

TEST(FileTools, NamesFromPathsCleanedAndCut) {
  struct Case {
    const char* path;
    size_t max;
    const char* expected;  // FileNameLeft(ClearFileName(FileNameFromPath(path)), max)
  } cases[] = {
      {"/home/anna/bilans.pdf", 55, "bilans.pdf"},
      {"C:\\Dokumenty\\bilans.pdf", 55, "bilans.pdf"},
      {"../../etc/passwd", 55, "passwd"},
      {"..", 55, ""},
      {"raport:\"2020\"?.xml", 55, "raport__2020__.xml"},
      {"tab\there.txt ..", 55, "tab_here.txt"},
      {"abcdefghij.pdf", 8, "abcd.pdf"},
      {"abc.verylongextension", 8, "abc.very"},
      {"zażółćgęśl.txt", 10, "zażółć.txt"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FileTools::FileNameLeft(FileTools::ClearFileName(FileTools::FileNameFromPath(c.path)), c.max), c.expected)
        << c.path;
  EXPECT_EQ(FileTools::CharCount("zażółć"), 6u);
  EXPECT_FALSE(FileTools::IsFileEmpty("/nonexistent/file"));
}

}  // namespace
