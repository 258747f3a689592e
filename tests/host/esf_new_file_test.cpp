// Two commands writing one new file name at once: exactly one says done, and the file under the name is
// the one that command wrote; the other is refused in the words said of a file that was there before it
// was asked. Once with one process held just after its file was chosen while the other writes the name,
// and round after round of two processes sharing one processor, so that the scheduler cuts into them at
// arbitrary points, as on a busy machine.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/host/esf_command_fixture.h"
#include "tests/host/esf_rows.h"

namespace {

std::string Slurp(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A command writing the file NAME, and how to tell its file: the bytes it writes, or their first ones.
struct Writer {
  const char* name;
  std::vector<std::string> args;  // "NAME" stands for the file
  std::string bytes;              // exactly these (an export), or starting so (a printout)
  bool whole;
};

class EsfNewFileTest : public EsfCommandTest {
 protected:
  void SetUp() override {
    EsfCommandTest::SetUp();
    if (HasFatalFailure()) return;
    // Two approved statements whose exports differ.
    const std::string example = Slurp(std::string(ESF_SOURCE_DIR) + "/examples/jednostka-inna-1-2.xml");
    const std::string entity = "<dtsf:NazwaFirmy>";
    ASSERT_NE(std::string::npos, example.find(entity));
    std::string other = example;
    other.insert(other.find(entity) + entity.size(), "Druga ");
    const std::pair<const char*, const std::string&> files[] = {{"pierwsze", example}, {"drugie", other}};
    for (const auto& [name, text] : files) {
      const std::string file = dir_ + "/" + name + ".xml";
      std::ofstream(file, std::ios::binary) << text;
      ASSERT_EQ(0, Run({"import", file})) << out_.str() << err_.str();
    }
    // The books' current year the statements' own, so that the list shows them.
    const std::string year = dir_ + "/rok.csv";
    std::ofstream(year) << "year;2020;2020-01-01;2020-12-31;current\n";
    ASSERT_EQ(0, Run({"ledger", year})) << err_.str();
    for (const char* id : {"1", "2"})
      ASSERT_EQ(0, Run({"approve", id, "--date", "2021-03-31", "--answer", "yes"})) << out_.str() << err_.str();
    // Statement 2 signed: the signed document as stored.
    ASSERT_NO_FATAL_FAILURE(ExecSql(db_,
                                    "INSERT INTO es_WysylkaElektroniczna (sfw_IdNaglowka, sfw_XMLPodpisany, "
                                    "sfw_Status) VALUES (2, CAST('<podpisany/>' AS BLOB), 1)"));
    writers_ = {{"export 1", {"export", "1", "NAME"}, "", true},
                {"export 2", {"export", "2", "NAME"}, "", true},
                {"print 1", {"print", "1", "--out", "NAME"}, "%PDF", false},
                {"export-signed 2", {"export-signed", "2", "NAME"}, "", true},
                {"the list's export of its first row",
                 {"service", "Kalvero.SprawozdaniaFinansoweSvc", "steps=cell=59648=1:1", "command=16580", "--dialog",
                  "26258:ok", "--file", "NAME"},
                 "",
                 true}};
    // What each export writes, by itself under a name of its own.
    for (Writer& w : writers_) {
      if (!w.whole) continue;
      const std::string own = dir_ + "/" + std::to_string(&w - writers_.data()) + "-alone.xml";
      ASSERT_EQ(0, Run(With(w, own))) << out_.str() << err_.str();
      w.bytes = Slurp(own);
      ASSERT_FALSE(w.bytes.empty());
    }
    // Every pair below writes files that differ: the file tells which of the two wrote it.
    ASSERT_NE(writers_[0].bytes, writers_[1].bytes);
    ASSERT_EQ(writers_[4].bytes, writers_[0].bytes) << "the list's first row is statement 1";
  }

  static std::vector<std::string> With(const Writer& w, const std::string& file) {
    std::vector<std::string> args = w.args;
    for (std::string& a : args)
      if (a == "NAME") a = file;
    return args;
  }

  // Whether the file under name is what w writes.
  static bool IsFileOf(const Writer& w, const std::string& name) {
    const std::string bytes = Slurp(name);
    return w.whole ? bytes == w.bytes : bytes.rfind(w.bytes, 0) == 0;
  }

  // One done, the file its own, the other refused as over a file that is there.
  void ExpectOneWrote(const Writer* writers[2], const int codes[2], const std::string said[2],
                      const std::string& name) {
    ASSERT_EQ(1, (codes[0] == 0) + (codes[1] == 0)) << said[0] << "\n----\n" << said[1];
    const int winner = codes[0] == 0 ? 0 : 1, loser = 1 - winner;
    EXPECT_EQ(1, codes[loser]) << said[loser];
    EXPECT_TRUE(IsFileOf(*writers[winner], name)) << writers[winner]->name << " said done:\n" << said[winner];
    EXPECT_NE(std::string::npos, said[loser].find(name + " exists; it is not replaced\n")) << said[loser];
  }

  std::vector<Writer> writers_;
};

// The other process writes the name after this one's file was chosen and before it is written: this one is
// refused and the other's file stays, whichever command each is.
TEST_F(EsfNewFileTest, ANameTakenAfterItWasChosenIsNotReplaced) {
  const std::pair<size_t, size_t> pairs[] = {{1, 0}, {2, 0}, {1, 2}, {3, 2}, {0, 3}, {4, 1}, {2, 4}};
  for (const auto& [held, other] : pairs) {
    SCOPED_TRACE(std::string(writers_[held].name) + " held, " + writers_[other].name + " at work");
    const std::string name = dir_ + "/wspolny-" + std::to_string(held) + std::to_string(other) + ".xml";
    const std::string output = dir_ + "/held.out";
    const pid_t pid = Spawn(With(writers_[held], name), output, [] { setenv("ESF_HOLD_AT", "file:chosen", 1); });
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, WUNTRACED));
    ASSERT_TRUE(WIFSTOPPED(status)) << Slurp(output);
    const int code = Run(With(writers_[other], name));
    const std::string said = out_.str() + err_.str();
    kill(pid, SIGCONT);
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    const Writer* writers[2] = {&writers_[held], &writers_[other]};
    const int codes[2] = {WIFEXITED(status) ? WEXITSTATUS(status) : -1, code};
    const std::string saids[2] = {Slurp(output), said};
    ExpectOneWrote(writers, codes, saids, name);
    EXPECT_EQ(0, codes[1]);
  }
}

TEST_F(EsfNewFileTest, TwoProcessesOntoOneNewNameRoundAfterRound) {
  // The processor the rounds share: the first one this test may run on.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(0, sched_getaffinity(0, sizeof allowed, &allowed));
  int cpu = 0;
  while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &allowed)) ++cpu;
  const std::pair<size_t, size_t> pairs[] = {{0, 1}, {1, 2}, {3, 0}, {4, 1}};
  for (int round = 0; round < 8; ++round) {
    const auto& [a, b] = pairs[round % std::size(pairs)];
    SCOPED_TRACE("round " + std::to_string(round) + ": " + writers_[a].name + " and " + writers_[b].name);
    const std::string name = dir_ + "/runda-" + std::to_string(round) + ".xml";
    const Writer* writers[2] = {&writers_[a], &writers_[b]};
    pid_t pids[2];
    std::string outputs[2];
    for (int i = 0; i < 2; ++i) {
      outputs[i] = dir_ + "/runda-" + std::to_string(round) + "-" + std::to_string(i) + ".out";
      pids[i] = Spawn(With(*writers[i], name), outputs[i], [cpu] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        sched_setaffinity(0, sizeof one, &one);
      });
    }
    int codes[2];
    std::string said[2];
    for (int i = 0; i < 2; ++i) {
      int status = 0;
      ASSERT_EQ(pids[i], waitpid(pids[i], &status, 0));
      codes[i] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      said[i] = Slurp(outputs[i]);
    }
    ExpectOneWrote(writers, codes, said, name);
  }
}

// A step the notice window before an export cannot take stops the command before it writes: no file, nothing
// stored, the step named, exit 1. Run again as it should be, the command writes its file: the name is free.
TEST_F(EsfNewFileTest, AStepTheNoticeCannotTakeStopsTheExportBeforeItWrites) {
  for (size_t w : {size_t(0), size_t(3), size_t(4)}) {
    SCOPED_TRACE(writers_[w].name);
    const std::string name = dir_ + "/po-kroku-" + std::to_string(w) + ".xml";
    std::vector<std::string> args = With(writers_[w], name);
    const auto notice = std::find(args.begin(), args.end(), "26258:ok");
    if (notice != args.end())
      *notice = "26258:click=9999,ok";
    else
      args.insert(args.end(), {"--dialog", "26258:click=9999,ok"});
    const Rows before = ReadRows(db_, kLayout);
    EXPECT_EQ(1, Run(args)) << out_.str() << err_.str();
    EXPECT_NE(std::string::npos, err_.str().find("dialog 26258: no control 9999")) << err_.str();
    EXPECT_FALSE(std::filesystem::exists(name));
    EXPECT_EQ("", Difference(before, ReadRows(db_, kLayout)));
    ASSERT_EQ(0, Run(With(writers_[w], name))) << out_.str() << err_.str();
    EXPECT_TRUE(IsFileOf(writers_[w], name));
  }
}

// A writer killed at any point of its file's write leaves no stand-in for good: the next write in that folder
// removes it, and keeps the file of a write that is under way.
TEST_F(EsfNewFileTest, AStandInOfAKilledWriterIsRemovedByTheNextWriterInItsFolder) {
  const std::string folder = dir_ + "/out";
  std::filesystem::create_directory(folder);
  const auto standIns = [&] {
    std::string names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().filename().string().find(".~") != std::string::npos)
        names += entry.path().filename().string() + " ";
    return names;
  };
  int left = 0;
  for (const char* point : {"file:opened", "file:written", "file:named", "file:linking", "file:linked"}) {
    SCOPED_TRACE(point);
    const std::string output = dir_ + "/killed.out";
    const pid_t pid =
        Spawn(With(writers_[0], folder + "/zabity.xml"), output, [point] { setenv("ESF_KILL_AT", point, 1); });
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status)) << Slurp(output);
    if (!standIns().empty()) ++left;
    ASSERT_EQ(0, Run(With(writers_[1], folder + "/nastepny.xml"))) << out_.str() << err_.str();
    EXPECT_EQ("", standIns());
    EXPECT_TRUE(IsFileOf(writers_[1], folder + "/nastepny.xml"));
    std::filesystem::remove(folder + "/nastepny.xml");
    std::filesystem::remove(folder + "/zabity.xml");
  }
  EXPECT_LE(2, left) << "no kill left a stand-in to remove";

  // A stand-in whose process lives, and one whose writer holds its file, stay.
  const std::string live = folder + "/zywy.xml.~" + std::to_string(getpid()) + "-1";
  const std::string held = folder + "/trzymany.xml.~999999999-1";
  std::ofstream(live) << "w toku";
  std::ofstream(held) << "w toku";
  const int fd = open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_LE(0, fd);
  ASSERT_EQ(0, flock(fd, LOCK_EX));
  ASSERT_EQ(0, Run(With(writers_[1], folder + "/nastepny.xml"))) << out_.str() << err_.str();
  EXPECT_TRUE(std::filesystem::exists(live));
  EXPECT_TRUE(std::filesystem::exists(held));
  close(fd);
}

}  // namespace
