#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/esf_cli.h"
#include "platform/com/registry.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class EsfTest : public ::testing::Test {
 protected:
  EsfTest() {
    char tmpl[] = "/tmp/esf-cli-XXXXXX";
    dir_ = mkdtemp(tmpl);
    registry_ = dir_ + "/conf/registry";
  }
  ~EsfTest() override {
    RegistryUseMemory();
    std::filesystem::remove_all(dir_);
  }
  int Run(std::vector<std::string> args) {
    out_.str("");
    err_.str("");
    return EsfMain(args, out_, err_);
  }
  int RunWithRegistry(const std::string& command, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--registry", registry_, command};
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(args);
  }
  std::vector<std::string> Module() { return {"--module", ESF_LIB_DIR "/libvestrano.so"}; }

  std::string dir_, registry_;
  std::ostringstream out_, err_;
};

}  // namespace

TEST_F(EsfTest, RegisterThenCreateEveryClass) {
  ASSERT_EQ(RunWithRegistry("classes"), 1);  // nothing registered yet
  EXPECT_NE(out_.str().find("Kalvero.PkdLookup - CO_E_CLASSSTRING"), std::string::npos) << out_.str();
  EXPECT_FALSE(std::filesystem::exists(registry_));  // reading writes nothing

  ASSERT_EQ(RunWithRegistry("register", Module()), 0) << err_.str();
  EXPECT_NE(out_.str().find("registered "), std::string::npos);
  const std::string file = Slurp(registry_);
  EXPECT_NE(file.find("\"Kalvero.SprawozdanieFinHeader.1\""), std::string::npos);

  ASSERT_EQ(RunWithRegistry("classes"), 0) << out_.str();
  EXPECT_EQ(out_.str(),
            "Kalvero.PkdLookup {E94DF5AE-376C-465B-852F-FBC1115808A3} S_OK\n"
            "Kalvero.SprawozdaniaFinansoweSvc {1FFFDF3F-7D7C-4ACF-82FF-7E29CEAE0EC4} S_OK\n"
            "Kalvero.SprawozdanieFinElement {DD6CCC6A-E6AF-4874-828C-E6732F702F56} S_OK\n"
            "Kalvero.SprawozdanieFinElementParam {9AF00A77-97A2-41D2-9F39-6474D2B8B61D} S_OK\n"
            "Kalvero.SprawozdanieFinHeader {1F202F96-0A52-4591-8760-F3BAF48FEEDC} S_OK\n"
            "Kalvero.SprawozdanieWysylka {F2AC7CC3-BC25-4649-BDF8-0CBECFB833B6} S_OK\n");

  ASSERT_EQ(RunWithRegistry("register", Module()), 0);
  EXPECT_EQ(Slurp(registry_), file);  // twice: the same file

  ASSERT_EQ(RunWithRegistry("unregister", Module()), 0) << err_.str();
  ASSERT_EQ(RunWithRegistry("classes"), 1);
  EXPECT_EQ(Slurp(registry_).find("Kalvero"), std::string::npos);
}

TEST_F(EsfTest, DamagedRegistryIsNamedAndLeftAlone) {
  std::filesystem::create_directories(dir_ + "/conf");
  const std::string damaged = "esf-registry 1\nkey HKCR \"unterminated\n";
  std::ofstream(registry_) << damaged;
  for (const char* command : {"register", "classes", "unregister"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(RunWithRegistry(command, std::string(command) == "classes" ? std::vector<std::string>{} : Module()), 2);
    EXPECT_NE(err_.str().find(registry_), std::string::npos) << err_.str();
    EXPECT_NE(err_.str().find("line 2"), std::string::npos) << err_.str();
    EXPECT_EQ(Slurp(registry_), damaged);
  }
}

TEST_F(EsfTest, AModuleThatDoesNotLoadIsNamed) {
  std::filesystem::create_directories(dir_ + "/lib");
  std::ofstream(dir_ + "/lib/fake.so") << "not a library";
  struct Case {
    std::string module;
    std::string message;
  } cases[] = {
      {dir_ + "/lib/missing.so", "not found"},
      {dir_ + "/lib/fake.so", "does not load"},
      {ESF_LIB_DIR "/libmorfalon.so", "has no DllRegisterServer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    EXPECT_EQ(RunWithRegistry("register", {"--module", c.module}), 1);
    EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
    EXPECT_NE(err_.str().find(c.module.substr(c.module.rfind('/'))), std::string::npos) << err_.str();
  }
  EXPECT_FALSE(std::filesystem::exists(registry_));  // failed runs wrote nothing
}

TEST_F(EsfTest, UsageErrors) {
  EXPECT_EQ(Run({}), 2);
  EXPECT_EQ(Run({"frobnicate"}), 2);
  EXPECT_NE(err_.str().find("unknown command 'frobnicate'"), std::string::npos);
  EXPECT_EQ(Run({"--registry"}), 2);
  EXPECT_EQ(Run({"classes", "--registry", registry_}), 2);  // global options come first
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_NE(out_.str().find("usage: esf"), std::string::npos);
}

TEST(EsfDefaults, RegistryPerUserAndModuleBesideTheProgram) {
  const char* xdg = getenv("XDG_CONFIG_HOME");
  std::string saved = xdg ? xdg : "";
  setenv("XDG_CONFIG_HOME", "/home/u/.cfg", 1);
  EXPECT_EQ(EsfDefaultRegistryPath(), "/home/u/.cfg/esf/registry");
  if (xdg) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
  const std::string module = EsfDefaultModulePath();
  EXPECT_TRUE(module.ends_with("/../lib/libvestrano.so")) << module;
}
