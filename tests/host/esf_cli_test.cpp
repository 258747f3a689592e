/*
 * Drives the esf command line inside the test process, through EsfMain and EsfRun, and checks the
 * exit status, the text on both streams and the files left behind. The expected statuses follow
 * one scheme: 0 for success, 1 when a well-formed command cannot do its work, 2 for bad usage.
 * EsfTest supplies a temporary folder and the two streams; its Run helpers empty the streams
 * first, while tests that call EsfRun directly clear them by hand where an exact match matters.
 * The working folder and the environment belong to the whole process, so tests that change them
 * must put them back.
 */
#include "host/esf_cli.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/com/registry.h"

namespace {

// Reads a whole file byte for byte. A file that cannot be opened gives "" just as an empty one
// does, so two equal results do not by themselves prove that the file exists.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// GoogleTest builds a new object of this class for each test, so each one starts with its own
// empty folder and shares no registry file with another.
class EsfTest : public ::testing::Test {
 protected:
  EsfTest() {
    // mkdtemp overwrites the six X characters in place, so the template has to be a writable array
    // and not a pointer to a literal.
    char tmpl[] = "/tmp/esf-cli-XXXXXX";
    dir_ = mkdtemp(tmpl);
    // Only the path is set here; neither the file nor its folder conf is made. Tests can therefore
    // check that refused commands create nothing, and those that need conf beforehand create it
    // themselves.
    registry_ = dir_ + "/conf/registry";
  }
  ~EsfTest() override {
    RegistryUseMemory();
    std::filesystem::remove_all(dir_);
  }
  int Run(std::vector<std::string> args) {
    // Emptied before the command, so that after the call both streams hold the text of this one
    // run and can be compared whole.
    out_.str("");
    err_.str("");
    return EsfMain(args, out_, err_);
  }
  // Puts the registry option before the command and the extra arguments after it: "register" with
  // Module() becomes --registry FILE register --module PATH.
  int RunWithRegistry(const std::string& command, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--registry", registry_, command};
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(args);
  }
  // ESF_LIB_DIR is a string literal from the build, joined to the file name at compile time.
  std::vector<std::string> Module() { return {"--module", ESF_LIB_DIR "/libvestrano.so"}; }

  std::string dir_, registry_;
  std::ostringstream out_, err_;
};

}  // namespace

// Walks one registry file through its life: absent, registered, registered again, unregistered,
// unregistered again. Each step relies on the state the step before it left.
TEST_F(EsfTest, RegisterThenCreateEveryClass) {
  ASSERT_EQ(RunWithRegistry("classes"), 1);  // nothing registered yet
  EXPECT_NE(out_.str().find("Kalvero.PkdLookup - not registered\n"), std::string::npos) << out_.str();
  EXPECT_EQ("esf: the module is not registered in " + registry_ + " (run `esf --registry " + registry_ +
                " register` first)\n",
            err_.str());
  EXPECT_FALSE(std::filesystem::exists(registry_));  // reading writes nothing

  ASSERT_EQ(RunWithRegistry("register", Module()), 0) << err_.str();
  EXPECT_NE(out_.str().find("registered "), std::string::npos);
  // Kept to compare with the file after the second registration, which must not add, reorder or
  // duplicate anything.
  const std::string file = Slurp(registry_);
  EXPECT_NE(file.find("\"Kalvero.SprawozdanieFinHeader.1\""), std::string::npos);
  // The automation product that esf stands in for registers its type library with it.
  EXPECT_NE(file.find("{F1E91071-83CC-4766-90BA-E038B005ACE5}"), std::string::npos);

  ASSERT_EQ(RunWithRegistry("classes"), 0) << out_.str();
  // Compared whole, so the order of the classes, their identifiers and the absence of further
  // lines are all fixed. The names stand here without the ".1" that the registry file also
  // carries.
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
  // rfind with position 0 can match only at the very start, so a result of 0 means "begins with".
  // The same idiom is used throughout these tests.
  EXPECT_EQ(0u, out_.str().rfind("unregistered ", 0)) << out_.str();
  ASSERT_EQ(RunWithRegistry("classes"), 1);
  EXPECT_EQ(Slurp(registry_).find("Kalvero"), std::string::npos);
  // Once more: there is nothing left to remove, and it is said so.
  const std::string without = Slurp(registry_);
  // Status 0 here shows that the registry file outlived the first unregister: a registry file that
  // does not exist makes the command return 1, as UnregisterOfAMissingRegistryMakesNoFile expects.
  ASSERT_EQ(RunWithRegistry("unregister", Module()), 0) << err_.str();
  EXPECT_EQ(0u, out_.str().rfind("nothing to unregister: the classes of ", 0)) << out_.str();
  EXPECT_EQ(without, Slurp(registry_));
}

// A registry or a database named where there is a folder, or in a folder that is not there, is said to
// be so, naming the folder.
TEST_F(EsfTest, AFolderWhereAFileGoesIsNamed) {
  // Makes a folder at the very path that is then given as the registry file.
  std::filesystem::create_directories(dir_ + "/conf");
  EXPECT_EQ(Run({"--registry", dir_ + "/conf", "register"}), 1);
  EXPECT_EQ("esf: the registry " + dir_ + "/conf is a folder: give a registry file (--registry FILE)\n", err_.str());
  EXPECT_EQ(Run({"--db", dir_ + "/brak/esf.db", "init"}), 1);
  EXPECT_EQ("esf: cannot create the database " + dir_ + "/brak/esf.db: the folder " + dir_ +
                "/brak does not exist (mkdir -p " + dir_ + "/brak makes it)\n",
            err_.str());
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the next command looks at it.
  std::ofstream(dir_ + "/plik") << "x";
  // A parent that exists but is a plain file gets its own message, without the mkdir hint, since
  // mkdir -p could not make a folder there.
  EXPECT_EQ(Run({"--db", dir_ + "/plik/esf.db", "init"}), 1);
  EXPECT_EQ("esf: cannot create the database " + dir_ + "/plik/esf.db: the folder " + dir_ + "/plik is not a folder\n",
            err_.str());
  // A command on a database there names the missing folder too, not an init that would fail.
  {
    out_.str("");
    err_.str("");
    EXPECT_EQ(EsfRun({"--db", dir_ + "/brak/esf.db", "list"}, out_, err_), 1);
    EXPECT_EQ("esf: the database " + dir_ + "/brak/esf.db cannot be there: its folder " + dir_ +
                  "/brak does not exist (mkdir -p " + dir_ + "/brak makes it; then `esf --db " + dir_ +
                  "/brak/esf.db init` creates the database)\n",
              err_.str());
  }
  // The failed init and the failed list must both leave the missing folder missing; the mkdir
  // command is only suggested to the user.
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/brak"));
}

// `esf help WINDOW` lists the controls of the window's template, each with the steps that reach it; a number
// that is no window of the module is refused.
TEST_F(EsfTest, HelpOfAWindowListsItsControls) {
  ASSERT_EQ(Run({"help", "26234"}), 0) << err_.str();
  // The leading newline and two spaces tie each number to the start of a line, so 154 cannot match
  // inside a longer number. Entries that also end in a newline fix the whole line; the grid entry
  // ends at a comma because more steps follow.
  for (const char* line : {"window 26234 \"Podstawowe\"", "\n  154\ttext \"&Nazwa:\": set=154=TEXT\n",
                           "\n  3007\tdrop-down list \"&Typ:\": pick=3007=ITEM, select=3007=INDEX\n",
                           "\n  7046\tradio button \"K&AS - Krajowa Administracja Skarbowa\": click=7046\n",
                           "\n  26001\tgrid \"&Elementy e-Sprawozdania\": cell=26001=ROW:COL,"})
    EXPECT_NE(out_.str().find(line), std::string::npos) << line << "\n" << out_.str();
  ASSERT_EQ(Run({"help", "26244"}), 0) << err_.str();
  EXPECT_NE(out_.str().find("\n  7025\tfile name \"&Plik:\": set=7025=PATH\n"), std::string::npos) << out_.str();
  EXPECT_NE(out_.str().find("\n  1\tbutton \"OK\": ok (or click=1)\n"), std::string::npos) << out_.str();
  EXPECT_EQ(Run({"help", "99"}), 1);
  EXPECT_EQ(0u, err_.str().rfind("esf: help 99: no window 99 in the module or the connector", 0)) << err_.str();
  // Every window of the module, whatever the letter case its template spells a control's class in: each control
  // a person acts on is listed with the steps that reach it (a date in the approval window, a link of the
  // signatures window).
  const std::regex control("  [0-9]+\t([^\"]*?)( \"[^\"]*\")?( \\(hidden until shown\\))?(: .+)?");
  // Counted so that the check after the loop can tell a full pass from one that found hardly any
  // templates.
  size_t windows = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(ESF_SOURCE_DIR) + "/resources/dialogs")) {
    // The template files are named by window number, so the stem is what the help command takes as
    // its argument.
    const std::string window = entry.path().stem().string();
    SCOPED_TRACE(window);
    ASSERT_EQ(Run({"help", window}), 0) << err_.str();
    ++windows;
    std::istringstream lines(out_.str());
    for (std::string line; std::getline(lines, line);) {
      std::smatch m;
      // Lines of controls start with two spaces and a digit; the window's heading and other text
      // are passed over.
      if (line.rfind("  ", 0) != 0 || line.size() < 3 || line[2] < '0' || line[2] > '9') continue;
      // The pattern must cover the whole line. For the line of control 3007 above, group 1 is
      // "drop-down list", group 2 the quoted caption with its leading space, group 3 is unmatched
      // as the control is not hidden, and group 4 is ": pick=3007=ITEM, select=3007=INDEX".
      ASSERT_TRUE(std::regex_match(line, m, control)) << line;
      // A progress bar and read-only text offer nothing to act on, so they may be listed without
      // steps.
      if (m[1] == "msctls_progress32" || m[1] == "text, read-only") continue;
      // Group 4 holds the steps; without it the control would be listed but a script's author
      // would not learn how to reach it.
      EXPECT_TRUE(m[4].matched) << line;
    }
  }
  // A lower bound and not an exact count, so that windows can be added freely, while an almost
  // empty folder cannot make the loop pass unnoticed.
  EXPECT_GE(windows, 40u);
  ASSERT_EQ(Run({"help", "26255"}), 0) << err_.str();
  EXPECT_NE(out_.str().find(": set=3010=YYYY-MM-DD\n"), std::string::npos) << out_.str();
  ASSERT_EQ(Run({"help", "7028"}), 0) << err_.str();
  EXPECT_NE(out_.str().find("\n  3021\tlink \"Złóż podpis kwalifikowany\": click=3021\n"), std::string::npos)
      << out_.str();
}

TEST_F(EsfTest, DamagedRegistryIsNamedAndLeftAlone) {
  // An output stream creates a file but not its folder, so conf has to exist before the damaged
  // registry is written.
  std::filesystem::create_directories(dir_ + "/conf");
  const std::string damaged = "esf-registry 1\nkey HKCR \"unterminated\n";
  std::ofstream(registry_) << damaged;
  for (const char* command : {"register", "classes", "unregister"}) {
    SCOPED_TRACE(command);
    // Not bad usage: the command line was right, the file is not.
    EXPECT_EQ(RunWithRegistry(command, std::string(command) == "classes" ? std::vector<std::string>{} : Module()), 1);
    EXPECT_NE(err_.str().find(registry_), std::string::npos) << err_.str();
    EXPECT_NE(err_.str().find("line 2"), std::string::npos) << err_.str();
    // Byte for byte the same after each command, so a registry that cannot be read is not
    // overwritten with a fresh or partial one.
    EXPECT_EQ(Slurp(registry_), damaged);
  }
}

// The three modules fail at successive stages: the file is not there, the file is no library, and
// the library loads but lacks the entry point that registers it.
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
    // Looks for the part from the last slash on, such as "/fake.so", so the test does not depend
    // on how the message spells the folder.
    EXPECT_NE(err_.str().find(c.module.substr(c.module.rfind('/'))), std::string::npos) << err_.str();
  }
  EXPECT_FALSE(std::filesystem::exists(registry_));  // failed runs wrote nothing
}

TEST_F(EsfTest, HelpVersionAndUsageErrors) {
  // An empty out or err is a check too: that stream must then be exactly empty. Text that is given
  // need only occur somewhere in the stream.
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* out;  // in the output, or empty when nothing is written there
    const char* err;  // in the error output, or empty when nothing is written there
  } cases[] = {
      {{}, 2, "", "esf: no command given\n"},
      {{"help"}, 0, "usage: esf", ""},
      {{"-h"}, 0, "usage: esf", ""},
      {{"--help"}, 0, "usage: esf", ""},
      {{"import", "--help"}, 0, "usage: esf", ""},
      {{"help", "import"}, 0, "usage: esf [--registry FILE] [--db FILE] import ...\n", ""},
      {{"help", "frob"}, 2, "", "esf: 'frob' is no command of esf\n"},
      {{"help", "import", "frob"}, 2, "", "unexpected argument 'frob' for help"},
      {{"print", "2", "--out"}, 2, "", "--out needs a FILE"},
      {{"print", "2", "--part"}, 2, "", "--part needs a PART (a number 0 to 5)"},
      {{"approve", "1", "--date"}, 2, "", "--date needs a date YYYY-MM-DD"},
      {{"list", "--db"}, 2, "", "--db needs a FILE"},
      {{"import", "a.xml", "--answer"}, 2, "", "--answer needs a value"},
      {{"--version"}, 0, "esf 1.0\n", ""},
      {{"frobnicate"}, 2, "", "unknown command 'frobnicate'"},
      {{"--frobnicate"}, 2, "", "unknown option '--frobnicate'"},
      {{"--registry"}, 2, "", "--registry needs a FILE"},
      {{"--db"}, 2, "", "--db needs a FILE"},
      {{"init", "--db"}, 2, "", "--db needs a FILE"},
      {{"register", "--module"}, 2, "", "--module needs a PATH"},
      {{"import"}, 2, "", "import needs the FILE"},
      {{"export"}, 2, "", "export needs the ID of a statement"},
      {{"export", "1"}, 2, "", "export needs the FILE"},
      {{"export", "x", "f.xml"}, 2, "", "export needs the ID of a statement (a number from 1)"},
      {{"approve", "1"}, 2, "", "approve needs --date YYYY-MM-DD"},
      {{"list", "extra"}, 2, "", "unexpected argument 'extra' for list"},
      {{"approve", "1", "--date", "2021-02-30"}, 2, "", "'2021-02-30' is no day of the calendar"},
      {{"approve", "1", "--date", "2021-2-3"}, 2, "", "'2021-2-3' is no date of the form YYYY-MM-DD"},
      {{"import", "a.xml", "--dialog", "3001:ok"}, 2, "", "--dialog 3001:ok: no window 3001 opens in this command"},
      {{"object", "new", "UMOWA", "--dialog", "7000:ok"}, 2, "", "no window 7000 opens in this command"},
  };
  for (const Case& c : cases) {
    // Labels a failure with the first two arguments at most. The empty command line needs its own
    // label, as there is no args[0] to read.
    const std::string line = c.args.empty() ? "(nothing)" : c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
    SCOPED_TRACE(line);
    out_.str("");
    err_.str("");
    EXPECT_EQ(EsfRun(c.args, out_, err_), c.status);
    if (*c.out)
      EXPECT_NE(out_.str().find(c.out), std::string::npos) << out_.str();
    else
      EXPECT_EQ(out_.str(), "");
    if (*c.err)
      EXPECT_NE(err_.str().find(c.err), std::string::npos) << err_.str();
    else
      EXPECT_EQ(err_.str(), "");
    // Bad usage: its reason, and where the usage is, on two lines that stay on screen.
    if (c.status == 2) {
      const std::string said = err_.str();
      // Two newlines mean one line for the reason and one for the pointer to the help, so a usage
      // error never prints the full help text.
      EXPECT_EQ(2, std::count(said.begin(), said.end(), '\n')) << said;
      EXPECT_TRUE(said.ends_with("\nesf: `esf help` shows every command and option\n")) << said;
    }
  }
  // A command's help is its own few lines, the service's too.
  for (const auto& [command, line] : std::vector<std::pair<std::string, std::string>>{
           {"import", "import FILE | export ID FILE"},
           {"withdraw", "define | compute ID PART | edit ID | withdraw ID"},
           {"edit-part", "edit-part ID PART | withdraw-part ID PART"},
           {"service", "service CLASS [ACTION...]"},
           {"print", "print ID [--part N] --out FILE.pdf"},
           {"list", "list "},
           {"register", "register [--module PATH]"},
           {"setting", "setting [NAME [VALUE]]"},
           {"ledger", "ledger CSV [--again]"},
           {"object", "object new CODE"}}) {
    SCOPED_TRACE(command);
    out_.str("");
    err_.str("");
    ASSERT_EQ(EsfRun({command, "--help"}, out_, err_), 0) << err_.str();
    const std::string help = out_.str();
    // The help must open with the command's own name, even where its lines come from a group
    // shared with others, as "import" and "export" do.
    EXPECT_EQ(0u, help.rfind("usage: esf [--registry FILE] [--db FILE] " + command + " ...\n", 0)) << help;
    EXPECT_NE(help.find(line), std::string::npos) << help;
    // At most 15 lines, which keeps a command's help from growing into the whole text.
    EXPECT_LT(std::count(help.begin(), help.end(), '\n'), 16) << help;
    EXPECT_EQ("", err_.str());
  }
  // The whole text names the statement commands as well.
  ASSERT_EQ(EsfRun({"help"}, out_, err_), 0);
  EXPECT_NE(out_.str().find("import FILE | export ID FILE"), std::string::npos) << out_.str();
  // ... and every step of a dialog script.
  for (const char* step : {"set=CTRL=TEXT", "pick=CTRL=TEXT", "select=CTRL=INDEX", "check=CTRL", "uncheck=CTRL",
                           "click=CTRL", "cell=GRID=ROW:COL", "rows=GRID=ROW[+ROW...]", "type=GRID=TEXT",
                           "key=", "ok | cancel | close", "--dialog-file ID:FILE", "setting [NAME [VALUE]]"})
    EXPECT_NE(out_.str().find(step), std::string::npos) << step;
}

// The connector's settings are set by name, checked when they are set, and kept in the registry file
// where the connector reads them; paths as absolute ones.
TEST_F(EsfTest, SettingsOfTheConnectorAreSetByName) {
  // Puts the global options and the word "setting" before the arguments: no arguments lists the
  // settings, a name and a value set one. The vector is taken by value, so inserting does not
  // touch the caller's table.
  const auto setting = [&](std::vector<std::string> args) {
    out_.str("");
    err_.str("");
    args.insert(args.begin(), {"--registry", registry_, "--db", dir_ + "/esf.db", "setting"});
    return EsfRun(args, out_, err_);
  };
  std::filesystem::create_directories(dir_ + "/klucze");
  std::filesystem::copy_file(ESF_SOURCE_DIR "/tests/host/esf_authority.pem", dir_ + "/ca.pem");
  // Files that are no authorities: a statement, a certificate's first line alone, nothing.
  std::ofstream(dir_ + "/sample.xml") << "<?xml version=\"1.0\"?><Sprawozdanie/>\n";
  // A file that breaks off after the opening line counts as an unreadable certificate, unlike
  // sample.xml and the empty file, which hold none at all.
  std::ofstream(dir_ + "/urwany.pem") << "-----BEGIN CERTIFICATE-----\n";
  std::ofstream(dir_ + "/pusty.pem") << "";
  // An authority and then one that is broken: the second would be left out unsaid.
  std::ofstream(dir_ + "/zepsuty.pem") << Slurp(ESF_SOURCE_DIR "/tests/host/esf_authority.pem")
                                       << "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n";
  // This first setting also has to create the registry file and its folder, since nothing has been
  // registered yet.
  ASSERT_EQ(0, setting({"CertificateFolder", dir_ + "/klucze"})) << err_.str();
  EXPECT_EQ("CertificateFolder\t" + dir_ + "/klucze\n", out_.str());
  const std::string cwd = std::filesystem::current_path();
  // The relative name ca.pem is given from inside the test's folder; the listing further down must
  // show it as an absolute path, so that it still holds when esf later runs elsewhere.
  std::filesystem::current_path(dir_);
  // EXPECT and not ASSERT: a fatal failure would return at once and leave the process in a folder
  // that is about to be removed.
  EXPECT_EQ(0, setting({"CaFile", "ca.pem"})) << err_.str();
  std::filesystem::current_path(cwd);
  ASSERT_EQ(0, setting({"GatewayUrl", "https://127.0.0.1:8443/"})) << err_.str();
  ASSERT_EQ(0, setting({}));
  // The listing has a fixed order, not the order of setting: GatewayUrl was set last but stands
  // second. A setting with no value, here SignerCaFile, is listed with nothing after the tab.
  EXPECT_EQ("CertificateFolder\t" + dir_ + "/klucze\nGatewayUrl\thttps://127.0.0.1:8443/\nCaFile\t" + dir_ +
                "/ca.pem\nSignerCaFile\t\n",
            out_.str());
  EXPECT_NE(Slurp(registry_).find("EsfConnector"), std::string::npos);

  // Refused values change nothing.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string said;
  } refused[] = {
      {{"GatewayUrl", "http://127.0.0.1/"}, 1, "esf: GatewayUrl: 'http://127.0.0.1/' is no gateway address: it does"},
      {{"CertificateFolder", dir_ + "/ca.pem"}, 1, "esf: CertificateFolder: " + dir_ + "/ca.pem is not a folder\n"},
      {{"CaFile", dir_ + "/brak.pem"}, 1, "esf: CaFile: " + dir_ + "/brak.pem: No such file or directory\n"},
      {{"CaFile", dir_ + "/sample.xml"},
       1,
       "esf: CaFile: " + dir_ + "/sample.xml holds no certificate in PEM form (-----BEGIN CERTIFICATE-----)\n"},
      {{"SignerCaFile", dir_ + "/urwany.pem"},
       1,
       "esf: SignerCaFile: " + dir_ + "/urwany.pem holds a certificate that cannot be read: "},
      {{"CaFile", dir_ + "/zepsuty.pem"},
       1,
       "esf: CaFile: " + dir_ + "/zepsuty.pem holds a certificate that cannot be read: "},
      {{"SignerCaFile", dir_ + "/pusty.pem"}, 1, "esf: SignerCaFile: " + dir_ + "/pusty.pem holds no certificate"},
      {{"Haslo", "x"}, 2, "esf: no setting 'Haslo' (CertificateFolder, GatewayUrl, CaFile or SignerCaFile)\n"},
      {{"CaFile", "a", "b"}, 2, "esf: unexpected argument 'b' for setting\n"},
  };
  // One copy taken before the loop and compared after it covers all the refused rows together.
  const std::string before = Slurp(registry_);
  for (const auto& r : refused) {
    EXPECT_EQ(r.status, setting(r.args)) << r.args[0];
    EXPECT_EQ(0u, err_.str().rfind(r.said, 0)) << err_.str();
  }
  EXPECT_EQ(before, Slurp(registry_));
  // An empty value removes it.
  ASSERT_EQ(0, setting({"CaFile", ""}));
  // A removed setting is echoed like any other, with an empty value after the tab.
  EXPECT_EQ("CaFile\t\n", out_.str());
  // A global --db before other commands is taken and left alone.
  EXPECT_EQ(0, EsfRun({"--registry", registry_, "--db", dir_ + "/esf.db", "register", "--module",
                       ESF_LIB_DIR "/libvestrano.so"},
                      out_, err_))
      << err_.str();
}

// A gateway address is checked when it is set, as a request will use it: a table of the forms refused and
// taken.
TEST_F(EsfTest, AGatewayAddressIsCheckedWhenItIsSet) {
  // The refused ports include 0 and 65536, the nearest values outside the range 1 to 65535, and
  // one with a letter among its digits. A missing port is fine, but a colon with nothing after it
  // is not.
  const struct {
    const char* url;
    const char* why;  // empty: taken
  } cases[] = {
      {"https://127.0.0.1:8443/", ""},
      {"https://127.0.0.1/", ""},
      {"https://bramka.example.pl/api/", ""},
      {"https://[::1]:8443/", ""},
      {"https://exa mple/", "it holds a space or a control character"},
      {"https://127.0.0.1:/", "its port is empty"},
      {"https://127.0.0.1:0/", "'0' is no port (1 to 65535)"},
      {"https://127.0.0.1:65536/", "'65536' is no port (1 to 65535)"},
      {"https://127.0.0.1:84a3/", "'84a3' is no port (1 to 65535)"},
      {"https:///wysylka", "it names no host"},
      {"https://", "it names no host"},
      {"https://jan@127.0.0.1/", "it names a user (@)"},
      {"https://127.0.0.1/?a=1", "it holds a query or a fragment (? or #)"},
      {"https://bramka_1.pl/", "'bramka_1.pl' is no host name or address"},
      {"https://[::1/", "its [IPv6 address] is not closed"},
      {"ftp://127.0.0.1/", "it does not start with https://"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    out_.str("");
    err_.str("");
    const int status = EsfRun({"--registry", registry_, "setting", "GatewayUrl", c.url}, out_, err_);
    if (!*c.why) {
      EXPECT_EQ(0, status) << err_.str();
      // A taken address is echoed exactly as typed, with no slash, port or letter case altered.
      EXPECT_EQ(std::string("GatewayUrl\t") + c.url + "\n", out_.str());
    } else {
      EXPECT_EQ(1, status);
      // The message is compared whole: the address as given, the single reason from the table,
      // then the form that is wanted.
      EXPECT_EQ(std::string("esf: GatewayUrl: '") + c.url + "' is no gateway address: " + c.why +
                    " (https://HOST[:PORT][/PATH])\n",
                err_.str());
    }
  }
}

// The global options are taken wherever they stand on the line.
TEST_F(EsfTest, GlobalOptionsAreTakenAnywhere) {
  const std::string db = dir_ + "/esf.db";
  // The registry option comes after the command here, so this preparation already depends on the
  // behaviour under test.
  ASSERT_EQ(EsfRun({"register", "--module", ESF_LIB_DIR "/libvestrano.so", "--registry", registry_}, out_, err_), 0)
      << err_.str();
  ASSERT_EQ(EsfRun({"init", "--db", db}, out_, err_), 0) << err_.str();
  // The options stand after the command, before it, and on both sides of it; the second line also
  // uses the form --name=value.
  for (const std::vector<std::string>& line :
       {std::vector<std::string>{"list", "--db", db, "--registry", registry_},
        std::vector<std::string>{"--registry=" + registry_, "list", "--db=" + db},
        std::vector<std::string>{"--db", db, "list", "--registry", registry_}}) {
    out_.str("");
    err_.str("");
    EXPECT_EQ(EsfRun(line, out_, err_), 0) << err_.str();
    // The heading is printed even though the new database holds no statements, so its presence
    // shows that list opened the database and ran.
    EXPECT_EQ(0u, out_.str().rfind("id\tname\t", 0)) << out_.str();
  }
  out_.str("");
  // Status 0 needs the classes registered above to be found, which shows that the option after
  // "classes" chose that registry.
  EXPECT_EQ(EsfRun({"classes", "--registry", registry_}, out_, err_), 0) << out_.str();
}

TEST_F(EsfTest, UnregisterOfAMissingRegistryMakesNoFile) {
  EXPECT_EQ(RunWithRegistry("unregister", Module()), 1) << err_.str();
  EXPECT_EQ("esf: unregister: the registry " + registry_ +
                " does not exist, so nothing is registered there: name the registry file the module was registered "
                "in (--registry FILE)\n",
            err_.str());
  EXPECT_FALSE(std::filesystem::exists(registry_));
  // The folder is checked as well as the file, since conf does not exist at the start and could be
  // left behind on its own.
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/conf"));
}

// Without a home there is no per-user database: nothing is made in the folder esf runs in.
TEST_F(EsfTest, InitWithoutDbOrHomeRefuses) {
  const char* home = getenv("HOME");
  const char* data = getenv("XDG_DATA_HOME");
  // Copied at once, because the pointers from getenv may no longer be valid after setenv or
  // unsetenv. Later the pointers serve only to tell an unset variable from an empty one.
  const std::string savedHome = home ? home : "", savedData = data ? data : "";
  const std::filesystem::path cwd = std::filesystem::current_path();
  // Moves into the empty test folder, so that anything wrongly created by a relative path would
  // land where the checks below look for it.
  std::filesystem::current_path(dir_);
  // Unset so that HOME alone decides; a value from the surrounding environment could otherwise
  // supply a place for the database.
  unsetenv("XDG_DATA_HOME");
  // An empty HOME and a relative one are treated alike: neither names a fixed place, and a
  // relative one would put the database under whatever folder esf runs in.
  for (const char* value : {"", "relative"}) {
    SCOPED_TRACE(value);
    setenv("HOME", value, 1);
    // The checks in this loop are not fatal, so the working folder and the variables are restored
    // below even when one fails.
    EXPECT_EQ(Run({"init"}), 1);
    EXPECT_NE(err_.str().find("give --db FILE"), std::string::npos) << err_.str();
    EXPECT_EQ(EsfRun({"list"}, out_, err_), 1);
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/esf")) << "made in the working folder";
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/relative"));
  // Has to come before the fixture's destructor, which removes the folder the process is standing
  // in.
  std::filesystem::current_path(cwd);
  if (home)
    setenv("HOME", savedHome.c_str(), 1);
  else
    unsetenv("HOME");
  // No else is needed: if the variable was not set at the start, the unsetenv above has already
  // left it that way.
  if (data) setenv("XDG_DATA_HOME", savedData.c_str(), 1);
}

// Checks computed paths only, so it needs no folder of its own and does without the fixture.
TEST(EsfDefaults, RegistryPerUserAndModuleBesideTheProgram) {
  const char* xdg = getenv("XDG_CONFIG_HOME");
  std::string saved = xdg ? xdg : "";
  // A made-up absolute path; the expected result is this value followed by /esf/registry.
  setenv("XDG_CONFIG_HOME", "/home/u/.cfg", 1);
  EXPECT_EQ(EsfDefaultRegistryPath(), "/home/u/.cfg/esf/registry");
  if (xdg)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  const std::string module = EsfDefaultModulePath();
  // Only the end is compared, since the front depends on where the running program lies. From a
  // bin folder, "/../lib" leads to the lib folder next to it.
  EXPECT_TRUE(module.ends_with("/../lib/libvestrano.so")) << module;
}
