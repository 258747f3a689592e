// Two people on one statement, without luck: one esf process is held at a named point (ESF_HOLD_AT)
// while another runs to its end, then let go. Each command either stores its change and says done, or
// stores nothing and exits 1 saying why; and a killed approval leaves the statement as it was.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/data/host_database.h"
#include "host/data/sql_util.h"
#include "tests/host/esf_command_fixture.h"

namespace {

const char kChanged[] = "Dane zostały zmienione lub usunięte przez innego użytkownika.";

class EsfInterleavingTest : public EsfCommandTest {
 protected:
  DATE Today() const override { return EsfDate(2026, 3, 20); }

  // Statement 1, imported from the example file: four parts, none approved.
  void ImportStatement() {
    const std::string file = dir_ + "/roczne.xml";
    std::filesystem::copy_file(std::string(ESF_SOURCE_DIR) + "/examples/jednostka-inna-1-2.xml", file);
    ASSERT_EQ(0, Run({"import", file})) << out_.str() << err_.str();
  }

  // esf in a process of its own with the environment variable set; it runs until it stops at its point
  // (true) or ends (false, its exit code kept).
  bool Start(const std::vector<std::string>& command, const char* variable, const std::string& point) {
    output_ = dir_ + "/held.out";
    pid_ = Spawn(command, output_, [&] { setenv(variable, point.c_str(), 1); });
    int status = 0;
    if (waitpid(pid_, &status, WUNTRACED) != pid_) return false;
    if (WIFSTOPPED(status)) return true;
    code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
    return false;
  }
  // Lets the held process go on; its exit code (-1 when it did not exit on its own).
  int Finish() {
    if (pid_ <= 0) return code_;
    kill(pid_, SIGCONT);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Said() const {
    std::ifstream in(output_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Name, approval and the parts' approvals of statement 1.
  std::string Statement() {
    std::unique_ptr<esf::host::HostDatabase> db;
    EXPECT_EQ(S_OK, esf::host::HostDatabase::Open(_com_util::FromUtf8(db_), &db));
    if (!db) return "";
    const _variant_t v = esf::host::QueryValue(
        db->Plain(),
        L"SELECT sfn_Nazwa || ' ' || CASE WHEN sfn_Zatwierdzony THEN 'approved ' || sfn_DataZatwierdzenia ELSE "
        L"'not approved' END || ' parts ' || (SELECT group_concat(sfe_Rodzaj || CASE WHEN sfe_Zatwierdzony THEN "
        L"'+' ELSE '-' END, ',') FROM (SELECT * FROM es_SprawozdanieFinElement WHERE sfe_IdNaglowka = sfn_Id "
        L"ORDER BY sfe_Rodzaj)) FROM es_SprawozdanieFinNaglowek WHERE sfn_Id = 1");
    return v.vt == VT_BSTR ? _com_util::ToUtf8(v.bstrVal) : "";
  }

  std::string output_;
  pid_t pid_ = -1;
  int code_ = -1;
};

const std::vector<std::string> kRename = {"edit", "1", "--dialog", "7000:set=154=N9,ok"};
const std::vector<std::string> kApprove = {"approve", "1", "--date", "2023-06-30", "--answer", "yes"};

// The statement renamed and approved at once, each read before the other stored: the one stored second is
// refused with nothing of it written, and says so.
TEST_F(EsfInterleavingTest, RenameAndApprovalOfOneStatementNeverBothSayDone) {
  struct Case {
    const char* name;
    const std::vector<std::string>& held;
    const std::vector<std::string>& other;
    const char* stored;
  };
  const Case cases[] = {
      {"rename read first", kRename, kApprove, "roczne approved 2023-06-30 00:00:00 parts 0+,1+,2+,5+"},
      {"approval read first", kApprove, kRename, "N9 not approved parts 0-,1-,2-,5-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_ + "/roczne.xml");
    db_ = dir_ + "/" + std::string(c.held[0]) + ".db";
    ASSERT_EQ(0, Run({"init"})) << err_.str();
    ImportStatement();
    ASSERT_TRUE(Start(c.held, "ESF_HOLD_AT", "object:loaded")) << Said();
    EXPECT_EQ(0, Run(c.other)) << out_.str() << err_.str();
    EXPECT_EQ(1, Finish()) << Said();
    EXPECT_NE(std::string::npos, Said().find(kChanged)) << Said();
    EXPECT_EQ(c.stored, Statement());
  }
}

// A statement deleted while it is approved, read before the approval was stored: the delete is refused and
// the approved statement stays.
TEST_F(EsfInterleavingTest, ADeleteReadBeforeAnApprovalDeletesNothing) {
  ImportStatement();
  ASSERT_TRUE(Start({"delete", "1", "--answer", "yes"}, "ESF_HOLD_AT", "object:loaded")) << Said();
  EXPECT_EQ(0, Run(kApprove)) << out_.str() << err_.str();
  EXPECT_EQ(1, Finish()) << Said();
  EXPECT_NE(std::string::npos, Said().find(kChanged)) << Said();
  EXPECT_EQ("roczne approved 2023-06-30 00:00:00 parts 0+,1+,2+,5+", Statement());
}

// A statement made from the books, its balance sheet computed while its header is edited: the computation waits
// for the edit, which stores the header; then the part is computed.
TEST_F(EsfInterleavingTest, APartIsComputedOnlyOnceItsStatementsEditEnded) {
  LoadExampleBooks();
  ASSERT_EQ(0, Run({"define", "--dialog", "7000:set=154=Z ksiąg,pick=3007=Jednostka inna,click=7046,ok"}))
      << out_.str() << err_.str();
  const std::vector<std::string> compute = {
      "compute", "1", "1", "--dialog", "26235:pick=3008=Bilans - jednostka inna,ok", "--dialog", "26246:ok"};
  ASSERT_TRUE(Start(kRename, "ESF_HOLD_AT", "object:saving")) << Said();
  EXPECT_EQ(1, Run(compute)) << out_.str() << err_.str();
  EXPECT_NE(std::string::npos, err_.str().find("e-Sprawozdanie tego elementu jest zablokowane.")) << err_.str();
  EXPECT_EQ(0, Finish()) << Said();
  EXPECT_EQ(0, Run(compute)) << out_.str() << err_.str();
  EXPECT_EQ("N9 not approved parts 1-", Statement());
}

// An approval killed after it stored a part's approval, or before it stored the statement's, leaves the
// statement as it was; the next approval is done.
TEST_F(EsfInterleavingTest, AKilledApprovalLeavesTheStatementAsItWas) {
  ImportStatement();
  for (const char* point : {"object:saving@2", "object:saving@5"}) {
    SCOPED_TRACE(point);
    EXPECT_FALSE(Start(kApprove, "ESF_KILL_AT", point));
    EXPECT_EQ(-1, code_) << Said();
    EXPECT_EQ("roczne not approved parts 0-,1-,2-,5-", Statement());
  }
  EXPECT_EQ(0, Run(kApprove)) << out_.str() << err_.str();
  EXPECT_EQ("roczne approved 2023-06-30 00:00:00 parts 0+,1+,2+,5+", Statement());
}

}  // namespace
