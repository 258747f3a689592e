// A file written whole or not at all: a process killed while writing leaves nothing in the folder, a new
// file never replaces one that is there, a replacing one takes the old one's place, and a failure at any
// step of the writer leaves the target's name as it was. A file read whole is a regular file within its
// cap, read to its end.
#include "platform/base/whole_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace {

class WholeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp") + std::string("/whole-XXXXXX");
    dir_ = mkdtemp(tmpl.data());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) names.insert(entry.path().filename().string());
    return names;
  }
  static std::string Read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static int Write(const std::string& path, const std::string& bytes, bool replace) {
    WholeFile file;
    if (const int rc = file.Open(path, 0644); rc != 0) return rc;
    if (const int rc = file.Write(bytes.data(), bytes.size()); rc != 0) return rc;
    return file.Commit(replace);
  }
  std::string dir_;
};

TEST_F(WholeFileTest, AProcessKilledWhileWritingLeavesNothing) {
  const std::string path = dir_ + "/eksport.xml";
  const pid_t child = fork();
  if (child == 0) {
    WholeFile file;
    if (file.Open(path, 0644) == 0 && file.Write("<czesc", 6) == 0) raise(SIGKILL);
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(std::set<std::string>{}, Names());
  // Nor does a file dropped unfinished by its writer.
  {
    WholeFile file;
    ASSERT_EQ(0, file.Open(path, 0644));
    ASSERT_EQ(0, file.Write("<czesc", 6));
  }
  EXPECT_EQ(std::set<std::string>{}, Names());
}

TEST_F(WholeFileTest, ANewFileNeverReplacesOneThatIsThere) {
  const std::string path = dir_ + "/eksport.xml";
  ASSERT_EQ(0, Write(path, "pierwszy", false));
  EXPECT_EQ(EEXIST, Write(path, "drugi", false));
  EXPECT_EQ("pierwszy", Read(path));
  ASSERT_EQ(0, Write(path, "trzeci", true));
  EXPECT_EQ("trzeci", Read(path));
  EXPECT_EQ(std::set<std::string>{"eksport.xml"}, Names());
  // A folder that is not there: the reason, and nothing made.
  EXPECT_EQ(ENOENT, Write(dir_ + "/brak/eksport.xml", "x", false));
}

// A name chosen for a new file that another writer took meanwhile: the write is refused, and the file found
// there is not taken for this process's own.
TEST_F(WholeFileTest, AFileAnotherPutUnderANewNameIsNotTakenForOnesOwn) {
  const std::string taken = dir_ + "/wspolny.xml", mine = dir_ + "/moj.xml";
  WholeFileMustBeNew(taken);
  std::ofstream(taken) << "cudzy";
  EXPECT_EQ(EEXIST, Write(taken, "moj", true));
  EXPECT_EQ("cudzy", Read(taken));
  EXPECT_FALSE(WholeFileWasWritten(taken));
  WholeFileMustBeNew(mine);
  ASSERT_EQ(0, Write(mine, "moj", true));
  EXPECT_TRUE(WholeFileWasWritten(mine));
  // Put in place, then replaced under the name by another: what lies there is no longer this write.
  const std::string other = dir_ + "/cudzy.tmp";
  std::ofstream(other) << "cudzy";
  ASSERT_EQ(0, std::rename(other.c_str(), mine.c_str()));
  EXPECT_FALSE(WholeFileWasWritten(mine));
}

TEST_F(WholeFileTest, AFailureAtAnyStepLeavesTheTargetsNameAsItWas) {
  const std::string path = dir_ + "/eksport.xml";
  const std::string big(300 * 1024, 'x');
  // The steps of a run without a failure: two writes, the flush, the close, the link.
  auto writeTwice = [&](bool replace) {
    WholeFile file;
    int rc = file.Open(path, 0644);
    if (rc == 0) rc = file.Write(big.data(), big.size());
    if (rc == 0) rc = file.Write("<koniec/>", 9);
    return rc == 0 ? file.Commit(replace) : rc;
  };
  FailNthFileStep(0, 0);
  ASSERT_EQ(0, writeTwice(false));
  const long steps = CountedFileSteps();
  EXPECT_EQ(5, steps);
  ASSERT_TRUE(std::filesystem::remove(path));
  for (const bool replace : {false, true}) {
    for (const int error : {ENOSPC, EIO}) {
      for (long n = 1; n <= steps; ++n) {
        if (replace) {
          std::ofstream(path) << "stary";
        }
        FailNthFileStep(n, error);
        const int rc = writeTwice(replace);
        FailNthFileStep(0, 0);
        EXPECT_EQ(error, rc) << "step " << n << (replace ? ", replacing" : "");
        if (replace) {
          EXPECT_EQ("stary", Read(path)) << "step " << n;
          EXPECT_EQ(std::set<std::string>{"eksport.xml"}, Names()) << "step " << n;
        } else {
          EXPECT_EQ(std::set<std::string>{}, Names()) << "step " << n;
        }
      }
      std::filesystem::remove(path);
    }
  }
  // A write after a failed one writes nothing more: the commit tells the first failure.
  WholeFile file;
  ASSERT_EQ(0, file.Open(path, 0644));
  FailNthFileStep(1, ENOSPC);
  EXPECT_EQ(ENOSPC, file.Write("a", 1));
  EXPECT_EQ(ENOSPC, file.Write("b", 1));
  FailNthFileStep(0, 0);
  EXPECT_EQ(ENOSPC, file.Commit(true));
  EXPECT_EQ(std::set<std::string>{}, Names());
}

TEST_F(WholeFileTest, OnlyARegularFileWithinTheCapIsReadWhole) {
  std::ofstream(dir_ + "/pusty");
  std::ofstream(dir_ + "/plik") << "0123456789";
  ASSERT_EQ(0, mkfifo((dir_ + "/potok").c_str(), 0600));
  ASSERT_EQ(0, symlink((dir_ + "/plik").c_str(), (dir_ + "/dowiazanie").c_str()));
  struct Case {
    const char* name;
    size_t cap;
    int rc;
    const char* bytes;
  };
  const Case kCases[] = {
      {"plik", 10, 0, "0123456789"},
      {"dowiazanie", 10, 0, "0123456789"},  // a link to a regular file is read as the file
      {"pusty", 0, 0, ""},
      {"plik", 9, kFileTooLarge, ""},
      {"brak", 10, ENOENT, ""},
      {"", 10, kFileNotRegular, ""},       // the folder itself
      {"potok", 10, kFileNotRegular, ""},  // a pipe is not waited on
  };
  for (const Case& c : kCases) {
    std::string data = "poprzednie";
    EXPECT_EQ(c.rc, ReadWholeFile(dir_ + "/" + c.name, c.cap, &data)) << c.name;
    EXPECT_EQ(c.bytes, data) << c.name;
  }
  // A reader's check of the pieces stops the read.
  std::string data;
  EXPECT_EQ(kFileRefused, ReadWholeFile(dir_ + "/plik", 10, &data, [](const char*, size_t) { return false; }));
  // The words say what is wrong and name the file.
  EXPECT_NE(std::string::npos, WholeFileReadFailure("/a/plik", kFileTooLarge, 9).find("/a/plik"));
  EXPECT_NE(WholeFileReadFailure("/a/plik", kFileTooLarge, 9), WholeFileReadFailure("/a/plik", kFileNotRegular, 9));
  // A device or a pipe is refused with the cap it would have been read within.
  for (const int rc : {kFileTooLarge, kFileNotRegular})
    EXPECT_NE(std::string::npos, WholeFileReadFailure("/a/plik", rc, 64u * 1024 * 1024).find(" 64 MB")) << rc;
  EXPECT_NE(std::string::npos, WholeFileWriteFailure("/a/plik", ENOSPC).find("dysk jest pełny"));
  // A file missing, closed to the reader or past a path that is no folder is said in the module's words, not the
  // system's English.
  for (const auto& [rc, cause] : {std::pair<int, const char*>{ENOENT, ": plik nie istnieje."},
                                  std::pair<int, const char*>{EACCES, ": brak uprawnień do jego odczytu."},
                                  std::pair<int, const char*>{ENOTDIR, ": część jego ścieżki nie jest folderem."},
                                  std::pair<int, const char*>{EIO, "Nie można odczytać pliku /a/plik."}}) {
    const std::string said = WholeFileReadFailure("/a/plik", rc, 9);
    EXPECT_NE(std::string::npos, said.find(cause)) << said;
    EXPECT_EQ(std::string::npos, said.find(std::strerror(rc))) << said;
  }
  // Read without being read: what ReadWholeFile would answer.
  EXPECT_EQ(0, WholeFileReadable(dir_ + "/plik", 10));
  EXPECT_EQ(ENOENT, WholeFileReadable(dir_ + "/brak", 10));
  EXPECT_EQ(kFileNotRegular, WholeFileReadable(dir_, 10));
  EXPECT_EQ(kFileTooLarge, WholeFileReadable(dir_ + "/plik", 1));
}

}  // namespace
