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
      {"zażółćgęśl.txt", 10, "zazolc.txt"},
      // What the statement's schemas take in an attachment's name: the Polish letters as their base letters,
      // a blank or any other character as "_".
      {"/home/anna/Sprawozdanie zarządu.pdf", 55, "Sprawozdanie_zarzadu.pdf"},
      {"ŁÓDŹ ŻÓŁW ĄĆĘŃŚ.pdf", 55, "LODZ_ZOLW_ACENS.pdf"},
      {"résumé (kopia) #2.pdf", 55, "r_sum___kopia___2.pdf"},
      {"a-b_c.d", 55, "a-b_c.d"},
      {"\u043e\u0442\u0447\u0451\u0442.txt", 55, "_____.txt"},
      {"emoji \U0001F600.pdf", 55, "emoji__.pdf"},
      // A name of 60 characters is cut to 55, its extension kept.
      {"Informacja dodatkowa do sprawozdania finansowego za 2025.pdf", 55,
       "Informacja_dodatkowa_do_sprawozdania_finansowego_za.pdf"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FileTools::FileNameLeft(FileTools::ClearFileName(FileTools::FileNameFromPath(c.path)), c.max), c.expected)
        << c.path;
  EXPECT_EQ(FileTools::CharCount("zażółć"), 6u);
  EXPECT_FALSE(FileTools::IsFileEmpty("/nonexistent/file"));
}

}  // namespace
