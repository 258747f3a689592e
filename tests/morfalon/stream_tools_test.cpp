/*
 * Checks that a file survives a trip through a stream byte for byte, then checks two text helpers
 * for SQL dates and month names. The fixture gives a test a scratch folder and removes it
 * afterwards. The stream tests count the folder's entries at the end, so a leftover partial file
 * fails them just as wrong contents would.
 */
#include "morfalon/stream_tools.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "morfalon/period_dlg.h"
#include "platform/atl/atlbase.h"

namespace {

class StreamTools : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("esf-stream-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static void Write(const std::string& path, const std::string& bytes) {
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // the next read. Binary mode keeps the bytes untranslated.
    std::ofstream(path, std::ios::binary) << bytes;
  }

  std::filesystem::path dir_;
};

TEST_F(StreamTools, AFileGoesThroughAStreamWholeAndReplacesTheOldOne) {
  // The explicit length 11 keeps the zero byte after PK; without it the string would end there.
  const std::string bytes("PK\0\x01\xff tekst", 11);
  Write(Path("a.bin"), bytes);
  Write(Path("b.bin"), "stara zawartość, dłuższa niż nowa");
  CComPtr<IStream> stream;
  ASSERT_EQ(S_OK, StreamFromFile(Path("a.bin"), 1 << 20, &stream));
  ASSERT_EQ(S_OK, StreamToFile(stream, Path("b.bin")));
  EXPECT_EQ(bytes, Read(Path("b.bin")));
  // The stream is written from its start whatever its position.
  ASSERT_EQ(S_OK, StreamToFile(stream, Path("c.bin")));
  EXPECT_EQ(bytes, Read(Path("c.bin")));
  // Just a.bin, b.bin and c.bin: replacing b.bin must leave no helper file beside it.
  EXPECT_EQ(3, std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()));

  CComPtr<IStream> empty;
  Write(Path("empty"), "");
  ASSERT_EQ(S_OK, StreamFromFile(Path("empty"), 1 << 20, &empty));
  ASSERT_EQ(S_OK, StreamToFile(empty, Path("b.bin")));
  EXPECT_EQ("", Read(Path("b.bin")));
}

TEST_F(StreamTools, FailuresLeaveNothingBehind) {
  CComPtr<IStream> stream;
  EXPECT_EQ(HRESULT(0x80030002), StreamFromFile(Path("brak"), 1 << 20, &stream));   // STG_E_FILENOTFOUND
  EXPECT_EQ(HRESULT(0x80030002), StreamFromFile(dir_.string(), 1 << 20, &stream));  // a folder is no file
  // The pointer must still be null here, because CComPtr expects that when its address is passed
  // again below.
  EXPECT_EQ(nullptr, stream.p);
  Write(Path("a.bin"), "abc");
  ASSERT_EQ(S_OK, StreamFromFile(Path("a.bin"), 1 << 20, &stream));
  EXPECT_TRUE(FAILED(StreamToFile(stream, Path("brak/b.bin"))));
  // A folder in the file's place stays as it was.
  std::filesystem::create_directory(Path("zajety"));
  EXPECT_TRUE(FAILED(StreamToFile(stream, Path("zajety"))));
  EXPECT_TRUE(std::filesystem::is_directory(Path("zajety")));
  // What remains is a.bin and the folder zajety.
  EXPECT_EQ(2, std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()));
}

TEST(LibraryTexts, DatesAndMonths) {
  EXPECT_EQ("'2020-02-29 00:00:00'", SqlOkDate(COleDateTime(2020, 2, 29, 0, 0, 0)));
  EXPECT_EQ("'2021-12-31 23:59:58'", SqlOkDate(COleDateTime(2021, 12, 31, 23, 59, 58)));
  EXPECT_STREQ("Styczeń", NazwaMiesiaca(1, 21));
  EXPECT_STREQ("Październik", NazwaMiesiaca(10, 21));
  EXPECT_STREQ("Grudzień", NazwaMiesiaca(12, 21));
  // Months count from 1, and a number outside 1 to 12 gives an empty string, not a null pointer.
  EXPECT_STREQ("", NazwaMiesiaca(0, 21));
  EXPECT_STREQ("", NazwaMiesiaca(13, 21));
}

}  // namespace
