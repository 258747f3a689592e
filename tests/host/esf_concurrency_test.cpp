// Several people on one database: esf processes approving, exporting, printing, computing from the books
// and listing at once, round after round. After each round the database is whole, and what a command
// reported done is stored. The processes of a round share one processor, so that the scheduler cuts
// into their transactions at arbitrary points, as on a busy machine.
#include <sched.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/data/host_database.h"
#include "host/data/sql_util.h"
#include "tests/host/esf_command_fixture.h"

namespace {

const std::string kExamples = std::string(ESF_SOURCE_DIR) + "/examples/";
constexpr int kRounds = 3;

std::string Slurp(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One esf process of a round: its command, where its output goes, and how it ended.
struct Child {
  Child(std::string n, std::vector<std::string> a) : name(std::move(n)), args(std::move(a)) {}
  std::string name;
  std::vector<std::string> args;
  std::string output;
  pid_t pid = -1;
  int status = -1;  // the exit code; -1 when it did not exit on its own
};

class EsfConcurrencyTest : public EsfBooksFixture {
 protected:
  void SetUp() override {
    EsfBooksFixture::SetUp();
    if (HasFatalFailure()) return;
    // Statement 1 is approved: exported and printed in every round. Then per round one imported
    // statement to approve and one defined from the books to compute.
    for (int i = 0; i <= kRounds; ++i) {
      const std::string file = dir_ + "/sprawozdanie-" + std::to_string(i) + ".xml";
      std::filesystem::copy_file(kExamples + "jednostka-inna-1-2.xml", file);
      ASSERT_EQ(0, Run({"import", file})) << out_.str() << err_.str();
    }
    ASSERT_EQ(0, Run({"approve", "1", "--date", "2021-03-31", "--answer", "yes"})) << out_.str() << err_.str();
    for (int i = 1; i <= kRounds; ++i)
      ASSERT_EQ(0, Run({"define", "--dialog",
                        "7000:set=154=Z ksiąg " + std::to_string(i) + ",pick=3007=Jednostka inna,click=7046,ok"}))
          << out_.str() << err_.str();
    // The processor the rounds share: the first one this test may run on.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(0, sched_getaffinity(0, sizeof allowed, &allowed));
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &allowed)) {
        cpu_ = c;
        break;
      }
  }

  void Start(Child& child) {
    child.output = dir_ + "/" + child.name + ".out";
    child.pid = Spawn(child.args, child.output, [this] {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu_, &one);
      sched_setaffinity(0, sizeof one, &one);
    });
  }
  void Wait(Child& child) {
    int status = 0;
    if (child.pid > 0 && waitpid(child.pid, &status, 0) == child.pid && WIFEXITED(status))
      child.status = WEXITSTATUS(status);
  }

  LONG Number(const wchar_t* sql, LONG id) {
    std::unique_ptr<esf::host::HostDatabase> db;
    EXPECT_EQ(S_OK, esf::host::HostDatabase::Open(_com_util::FromUtf8(db_), &db));
    return db ? esf::host::VariantToLong(esf::host::QueryValue(db->Plain(), sql, {_variant_t(id)})) : -1;
  }

  int cpu_ = 0;
};

TEST_F(EsfConcurrencyTest, RoundsOfPeopleAtWorkLeaveAWholeDatabaseAndKeepWhatWasDone) {
  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string r = std::to_string(round);
    const LONG approved = 1 + round, computed = 1 + kRounds + round;
    const std::string exported = dir_ + "/eksport-" + r + ".xml", printed = dir_ + "/wydruk-" + r + ".pdf";
    std::vector<Child> children = {
        {"approve-" + r, {"approve", std::to_string(approved), "--date", "2021-03-31", "--answer", "yes"}},
        {"export-" + r, {"export", "1", exported}},
        {"compute-" + r,
         {"compute", std::to_string(computed), "1", "--dialog", "26235:pick=3008=Bilans - jednostka inna,ok",
          "--dialog", "26246:ok"}},
        {"print-" + r, {"print", "1", "--out", printed}},
        {"list-b-" + r, {"list"}},
    };
    for (Child& c : children) Start(c);
    // More people open the list while the others work: each one that closes the last connection of its
    // process may checkpoint the log the others still read.
    std::vector<Child> lists;
    for (int i = 0; i < 2; ++i)
      lists.emplace_back("list-" + std::to_string(i) + "-" + r, std::vector<std::string>{"list"});
    for (size_t i = 0; i < children.size(); ++i) {
      Wait(children[i]);
      if (i < lists.size()) Start(lists[i]);
    }
    for (Child& c : lists) Wait(c);
    children.insert(children.end(), lists.begin(), lists.end());

    ASSERT_EQ("ok\n", IntegrityCheck());
    for (const Child& c : children) {
      const std::string said = Slurp(c.output);
      // Done, or refused for a busy database with words that say so; never a crash or a bare number.
      EXPECT_TRUE(c.status == 0 || (c.status == 1 && said.find("Spróbuj ponownie.") != std::string::npos))
          << c.name << " ended with " << c.status << ":\n"
          << said;
      EXPECT_EQ(std::string::npos, said.find("0x80004005")) << c.name << ":\n" << said;
    }
    // What was reported done is stored, whole: the statement with every part.
    const bool approveDone = children[0].status == 0;
    EXPECT_EQ(approveDone ? 1 : 0,
              Number(L"SELECT CASE WHEN sfn_Zatwierdzony THEN 1 ELSE 0 END FROM es_SprawozdanieFinNaglowek "
                     L"WHERE sfn_Id = ?",
                     approved));
    if (approveDone) {
      EXPECT_EQ(0, Number(L"SELECT COUNT(*) FROM es_SprawozdanieFinElement WHERE sfe_IdNaglowka = ? AND NOT "
                          L"sfe_Zatwierdzony",
                          approved));
      EXPECT_EQ(4, Number(L"SELECT COUNT(*) FROM es_SprawozdanieFinElement WHERE sfe_IdNaglowka = ?", approved));
    }
    if (children[2].status == 0) {
      EXPECT_NE(std::string::npos, Slurp(exported).find("</tns:JednostkaInna>"));
    }
    if (children[3].status == 0) {
      EXPECT_EQ(1, Number(L"SELECT COUNT(*) FROM es_SprawozdanieFinElement WHERE sfe_IdNaglowka = ? AND "
                          L"sfe_Rodzaj = 1",
                          computed));
    }
    if (children[4].status == 0) {
      EXPECT_EQ(0u, Slurp(printed).rfind("%PDF", 0));
    }
    for (const Child& c : children)
      if (c.args[0] == "list" && c.status == 0) {
        EXPECT_NE(std::string::npos, Slurp(c.output).find("sprawozdanie-1\tJednostka inna")) << c.name;
      }
  }
}

}  // namespace
