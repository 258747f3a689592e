// The esf service command: a registered list service opened by its ProgID in the host frame, its
// window and grid rows written out, its commands run and asked about by id, steps on its lists.
#include <filesystem>
#include <sstream>

#include "host/esf_cli.h"
#include "platform/com/registry.h"
#include "tests/framework/services/service_fixture.h"

namespace {

using esf_test::ServiceFixture;

class EsfService : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    registry_ = (std::filesystem::path(_com_util::ToUtf8(path_)).parent_path() / "registry").string();
    std::string error;
    ASSERT_TRUE(RegistryUseFile(registry_, &error)) << error;
    RegisterTestService(L"Esf.UslugaTestowa.1");
    Exec(L"UPDATE ui_Modul SET uim_ProgId = 'Esf.UslugaTestowa.1' WHERE uim_Id = 1");
  }
  void TearDown() override {
    UnregisterTestService();
    RegistryUseMemory();
    ServiceFixture::TearDown();
  }
  int Run(std::vector<std::string> actions) {
    std::vector<std::string> args = {"--registry", registry_, "--db", _com_util::ToUtf8(path_), "service"};
    args.insert(args.end(), actions.begin(), actions.end());
    out_.str("");
    err_.str("");
    return EsfRun(args, out_, err_);
  }
  std::string registry_;
  std::ostringstream out_, err_;
};

TEST_F(EsfService, AServiceOpensByItsProgIdAndShowsItsListsAndRunsCommandsById) {
  // The test service's class entries name no class: its edit makes nothing and ends without a message, which
  // is no command done; nor is one the list does not handle.
  ASSERT_EQ(1, Run({"Esf.UslugaTestowa.1", "show", "state=13328", "steps=cell=59648=2:1", "state=13328",
                    "command=13328", "command=4343", "menu"}))
      << err_.str();
  EXPECT_EQ(
      "esf: command 13328: it did nothing: it stored nothing, wrote no file and opened no window\n"
      "esf: command 4343: the list has no command 4343\n",
      err_.str());
  const std::string out = out_.str();
  const char* expected[] = {
      "service Esf.UslugaTestowa.1 \"Sprawozdania finansowe\"",
      "Pierwsza",
      "Druga",
      "Trzecia",                // the upper list's rows
      "state 13328: disabled",  // no current row yet
      "state 13328: enabled",   // after the step chose one
      "command 13328: not done",
      "command 4343: not handled",
      "2\t#13328\tPopraw",
  };
  size_t at = 0;
  for (const char* e : expected) {
    const size_t found = out.find(e, at);
    ASSERT_NE(std::string::npos, found) << e << "\n" << out;
    at = found;
  }
}

TEST_F(EsfService, BadActionsAndUnknownClassesAreRefused) {
  const struct {
    std::vector<std::string> actions;
    int status;
    const char* message;
  } cases[] = {
      {{}, 2, "service needs the CLASS"},
      {{"Esf.UslugaTestowa.1", "command=x"}, 2, "command needs a number"},
      {{"Esf.UslugaTestowa.1", "steps=jump=1"}, 2, "unknown step jump"},
      {{"Esf.UslugaTestowa.1", "fly"}, 2, "unknown action 'fly'"},
      {{"Brak.Uslugi.1"}, 1, "no registered class 'Brak.Uslugi.1'"},
      {{"Esf.UslugaTestowa.1", "operation=99"}, 1, "no menu item 99"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.status, Run(c.actions)) << c.message;
    EXPECT_NE(std::string::npos, err_.str().find(c.message)) << err_.str();
  }
}

}  // namespace
