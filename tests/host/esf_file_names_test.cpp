// Every command that takes a file name refuses one the system cannot look up (longer than the file system
// takes, behind a symbolic link that loops, in a folder this user may not enter) with the system's cause:
// exit 1, nothing stored and nothing written, never an abort. Run as another user when root runs the tests,
// whom no folder's rights stop.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/host/esf_command_fixture.h"
#include "tests/host/esf_rows.h"

namespace {

using Command = std::vector<std::string>;
const std::string kExample = std::string(ESF_SOURCE_DIR) + "/examples/jednostka-inna-1-2.xml";
const char kList[] = "Kalvero.SprawozdaniaFinansoweSvc";

class EsfFileNamesTest : public EsfCommandTest {};

TEST_F(EsfFileNamesTest, ANameTheSystemCannotLookUpIsRefusedWithItsCause) {
  // Statement 1 approved and sent, its receipt held: every file command has something to write or take. Its
  // year is the books' current one, so that the list shows it to a process whose clock is not pinned.
  ASSERT_EQ(0, Run({"ledger", std::string(ESF_SOURCE_DIR) + "/examples/rok-2020.csv"})) << err_.str();
  ASSERT_EQ(0, Run({"import", kExample})) << err_.str();
  ASSERT_EQ(0, Run({"approve", "1", "--date", "2021-03-01", "--answer", "yes"})) << out_.str() << err_.str();
  ExecSql(db_,
          "INSERT INTO es_WysylkaElektroniczna (sfw_IdNaglowka, sfw_XMLPodpisany, sfw_Status, sfw_NrReferencyjny, "
          "sfw_Upo) VALUES (1, CAST('<podpisany/>' AS BLOB), 3, '1-abc', CAST('<Potwierdzenie/>' AS BLOB))");
  ExecSql(db_, "UPDATE es_SprawozdanieFinNaglowek SET sfn_MiejsceSkladania = 1");
  const std::string loop = dir_ + "/petla", closed = dir_ + "/zamkniety";
  ASSERT_EQ(0, symlink(loop.c_str(), loop.c_str()));
  std::filesystem::create_directory(closed);
  ASSERT_EQ(0, chmod(closed.c_str(), 0));
  const std::string lib = InstallForOthers();
  ASSERT_NE("", lib);
  for (const std::string& open : {dir_, registry_, db_}) ASSERT_EQ(0, chmod(open.c_str(), 0777));
  const bool root = getuid() == 0;
  const auto other = [root, lib] {
    setenv("LD_LIBRARY_PATH", lib.c_str(), 1);
    if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
  };
  const struct {
    const char* what;
    std::string name;
    const char* cause;
  } names[] = {
      {"a name too long", dir_ + "/" + std::string(300, 'x') + ".xml", "File name too long"},
      {"a link that loops", loop + "/plik.xml", "Too many levels of symbolic links"},
      {"a folder it may not enter", closed + "/plik.xml", "Permission denied"},
  };
  const Command commands[] = {
      {"export", "1", "NAME"},
      {"export-signed", "1", "NAME"},
      {"upo", "1", "--dialog", "3013:click=3032,close", "--file", "NAME"},
      {"upo", "1", "--dialog", "3013:click=3033,close", "--answer", "yes", "--file", "NAME"},
      {"service", kList, "steps=cell=59648=1:1", "command=16580", "--dialog", "26258:ok", "--file", "NAME"},
      {"print", "1", "--out", "NAME"},
      {"import", "NAME"},
      {"import-signed", "1", "NAME", "--dialog", "26259:ok", "--answer", "yes"},
      {"ledger", "NAME"},
  };
  const Rows before = ReadRows(db_, kLayout);
  for (const auto& n : names) {
    for (const Command& command : commands) {
      Command line = command;
      for (std::string& word : line)
        if (word == "NAME") word = n.name;
      SCOPED_TRACE(std::string(n.what) + ": " + command[0] + " " + command[1]);
      const std::string output = dir_ + "/output.txt";
      const pid_t pid = Spawn(line, output, other);
      int status = 0;
      ASSERT_EQ(pid, waitpid(pid, &status, 0));
      std::ifstream in(output);
      const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      ASSERT_TRUE(WIFEXITED(status)) << said;
      EXPECT_EQ(1, WEXITSTATUS(status)) << said;
      EXPECT_NE(std::string::npos, said.find(n.name)) << said;
      EXPECT_NE(std::string::npos, said.find(std::string(": ") + n.cause)) << said;
      EXPECT_EQ("", Difference(before, ReadRows(db_, kLayout)));
    }
  }
  (void)chmod(closed.c_str(), 0755);
  EXPECT_FALSE(std::filesystem::exists(closed + "/plik.xml"));
}

// A name whose bytes are no UTF-8 text cannot reach the module as it stands, which names files by their text: every
// command that hands a file's name to the module refuses it before anything runs, exit 1, nothing written or stored;
// the host's own commands take the name as it stands.
TEST_F(EsfFileNamesTest, ANameThatIsNoTextIsRefusedBeforeTheModuleWritesAnotherOrTakesItAsIs) {
  ASSERT_EQ(0, Run({"ledger", std::string(ESF_SOURCE_DIR) + "/examples/rok-2020.csv"})) << err_.str();
  ASSERT_EQ(0, Run({"import", kExample})) << err_.str();
  ASSERT_EQ(0, Run({"approve", "1", "--date", "2021-03-01", "--answer", "yes"})) << out_.str() << err_.str();
  const std::string folder = dir_ + "/pliki";
  std::filesystem::create_directory(folder);
  const std::string name = folder + "/a\xff\xfe" + "b.xml";
  const Command refused[] = {
      {"export", "1", name},
      {"export", "1", "--file", name},
      {"service", kList, "steps=cell=59648=1:1", "command=16580", "--dialog", "26258:ok", "--file", name},
      {"import", name},
      {"object", "new", "KARTA", "--file", name},
  };
  const Rows before = ReadRows(db_, kLayout);
  for (const Command& command : refused) {
    SCOPED_TRACE(command[0] + " " + command[1]);
    EXPECT_EQ(1, Run(command)) << out_.str() << err_.str();
    EXPECT_NE(std::string::npos, err_.str().find("the file name given is not UTF-8 text (from its byte "))
        << err_.str();
    EXPECT_EQ("", Difference(before, ReadRows(db_, kLayout)));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
  }
  // The host writes a printout under the very name.
  EXPECT_EQ(0, Run({"print", "1", "--out", folder + "/p\xff.pdf"})) << err_.str();
  EXPECT_TRUE(std::filesystem::exists(folder + "/p\xff.pdf"));
}

}  // namespace
