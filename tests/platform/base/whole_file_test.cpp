// A file written whole or not at all: a process killed while writing leaves nothing in the folder, a new
// file never replaces one that is there, and a replacing one takes the old one's place.
#include "platform/base/whole_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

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
    if (::write(file.Descriptor(), bytes.data(), bytes.size()) != ssize_t(bytes.size())) return errno;
    return file.Commit(replace);
  }
  std::string dir_;
};

TEST_F(WholeFileTest, AProcessKilledWhileWritingLeavesNothing) {
  const std::string path = dir_ + "/eksport.xml";
  const pid_t child = fork();
  if (child == 0) {
    WholeFile file;
    if (file.Open(path, 0644) == 0 && ::write(file.Descriptor(), "<czesc", 6) == 6) raise(SIGKILL);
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
    ASSERT_EQ(6, ::write(file.Descriptor(), "<czesc", 6));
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

}  // namespace
