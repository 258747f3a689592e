// Controller lists: which entries start a controller, which end the list, and which files are never
// read.
#include "framework/extensions/controller_list.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/framework/extensions/extension_fixture.h"

namespace ext_test {
namespace {

// These tests write an XML list below a temporary folder, open the object's property dialog and
// compare what the sample server recorded with what the list should start. SetUp points the folder
// setting at that tree, WriteList fills the list with chosen permissions, and OpenDialog runs the
// dialog, keeps its stderr in logged_ and returns the server's calls. The call log grows until
// reset_() is called, so the table tests clear it before each case. Whether anything was logged
// tells a refused list or failed entry from one that is passed over silently.
class ControllerList : public ExtensionFixture {
 protected:
  void SetUp() override {
    ExtensionFixture::SetUp();
    root_ = std::filesystem::temp_directory_path() / ("esf_ctl_" + std::to_string(getpid()));
    std::filesystem::create_directories(root_ / "Pelkor" / "Pelkor ZQ");
    // Whatever the umask: the folders of a list that is read are writable by their owner only.
    for (const auto& folder : {root_, root_ / "Pelkor", root_ / "Pelkor" / "Pelkor ZQ"}) chmod(folder.c_str(), 0755);
    setenv(kCommonAppDataVariable, root_.c_str(), 1);
  }
  // The environment belongs to the whole process, so the setting is taken back before the next
  // test runs.
  void TearDown() override {
    unsetenv(kCommonAppDataVariable);
    std::filesystem::remove_all(root_);
    ExtensionFixture::TearDown();
  }
  std::string ListPath() const { return (root_ / "Pelkor" / "Pelkor ZQ" / "EsfTest.Obiekt.1.xml").string(); }
  void WriteList(const std::string& text, mode_t mode = 0644) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // mode is set. An existing list is truncated, which lets the cases reuse one path. The chmod
    // is needed because the umask decides the mode of a new file.
    std::ofstream(ListPath()) << text;
    chmod(ListPath().c_str(), mode);
  }
  // Opens the object's property dialog, as a user would, and cancels it; the log says what was called.
  std::string OpenDialog() {
    // Each call gets its own object, because a second dialog on the same object would start no
    // controller.
    dlg_test::FakeObject obj(2, &host);
    dlg_test::TestPropertyDlg dlg(&obj, res.Handle());
    // The answer is queued first, since DoModal returns only once the dialog has closed.
    driver.OnDialog(610).Cancel();
    testing::internal::CaptureStderr();
    dlg.DoModal();
    logged_ = testing::internal::GetCapturedStderr();
    return Calls();
  }
  std::filesystem::path root_;
  std::string logged_;
};

TEST_F(ControllerList, PathFollowsTheSettingAndTheRegisteredProgId) {
  EXPECT_EQ(ControllerListPath(dlg_test::kObjClsid), ListPath());
  EXPECT_EQ(ControllerListPath(MakeGuid("00000000-0000-0000-0000-0000000000AB")), "");  // no ProgID
  // A relative folder yields no path at all, just as an unset variable does below.
  setenv(kCommonAppDataVariable, "relative/folder", 1);
  EXPECT_EQ(ControllerListPath(dlg_test::kObjClsid), "");
  unsetenv(kCommonAppDataVariable);
  EXPECT_EQ(ControllerListPath(dlg_test::kObjClsid), "");
}

TEST_F(ControllerList, EntriesStartControllersUntilTheFirstFailure) {
  struct Case {
    const char* name;
    const char* children;
    const char* calls;
    bool logged;
  };
  // In the case with three entries, the first one logs a single "Inicjuj(null)", the second fails,
  // and the third is never tried, so one call and a message are expected. An object without
  // IDispatch differs: it is passed over in silence and the entry after it still starts.
  const Case cases[] = {
      {"two by ProgID, any element name",
       R"(<A ProgId="EsfTest.SampleController.1"/><B ProgId="EsfTest.SampleController.1"/>)",
       "Inicjuj(null)\nInicjuj(null)\n", false},
      {"by CLSID in braces", R"(<X ProgId="{5A3C0001-6D1E-4C55-9E0B-7D2F10A0C001}"/>)", "Inicjuj(null)\n", false},
      {"an unregistered second of three starts the first only",
       R"(<C ProgId="EsfTest.SampleController.1"/><C ProgId="Brak.Takiej.1"/><C ProgId="EsfTest.SampleController.1"/>)",
       "Inicjuj(null)\n", true},
      {"a comment first starts nothing", R"(<!-- off --><C ProgId="EsfTest.SampleController.1"/>)", "", true},
      {"a child without ProgId ends the list", R"(<C/><C ProgId="EsfTest.SampleController.1"/>)", "", true},
      {"an object without IDispatch is skipped",
       R"(<C ProgId="EsfTest.NoDispatch.1"/><C ProgId="EsfTest.SampleController.1"/>)", "Inicjuj(null)\n", false},
      {"a platform class is not a controller",
       R"(<C ProgId="{88D96A05-F192-11D4-A65F-0040963251E5}"/><C ProgId="EsfTest.SampleController.1"/>)", "", true},
      {"a path as ProgID creates nothing", R"(<C ProgId="../../etc/passwd"/>)", "", true},
      {"a malformed CLSID creates nothing", R"(<C ProgId="{5A3C0001}"/>)", "", true},
  };
  for (const Case& c : cases) {
    reset_();
    // The element name has to be "Controlers" with one l; the next test shows that the double l
    // starts nothing.
    WriteList(std::string("<Form><Controlers>") + c.children + "</Controlers></Form>");
    EXPECT_EQ(OpenDialog(), c.calls) << c.name;
    EXPECT_EQ(!logged_.empty(), c.logged) << c.name << ": " << logged_;
  }
}

TEST_F(ControllerList, FilesThatAreNotListsStartNothing) {
  struct Case {
    const char* name;
    const char* text;
    mode_t mode;
    bool logged;
  };
  // Well-formed files with other element names are ignored without a message, while unparsable
  // text, an outside entity or loose permissions are reported. Mode 0664 sets the group's write
  // bit (020) and 0646 that of others (002); either one is enough to refuse the list.
  const Case cases[] = {
      {"document element not Form",
       R"(<Forma><Controlers><C ProgId="EsfTest.SampleController.1"/></Controlers></Forma>)", 0644, false},
      {"Controllers with a double l",
       R"(<Form><Controllers><C ProgId="EsfTest.SampleController.1"/></Controllers></Form>)", 0644, false},
      {"not well-formed", R"(<Form><Controlers><C ProgId="EsfTest.SampleController.1"></Controlers>)", 0644, true},
      {"an outside entity",
       R"(<!DOCTYPE Form [<!ENTITY x SYSTEM "file:///etc/passwd">]><Form><Controlers><C ProgId="&x;"/></Controlers></Form>)",
       0644, true},
      {"writable by the group", R"(<Form><Controlers><C ProgId="EsfTest.SampleController.1"/></Controlers></Form>)",
       0664, true},
      {"writable by others", R"(<Form><Controlers><C ProgId="EsfTest.SampleController.1"/></Controlers></Form>)", 0646,
       true},
  };
  for (const Case& c : cases) {
    reset_();
    WriteList(c.text, c.mode);
    EXPECT_EQ(OpenDialog(), "") << c.name;
    EXPECT_EQ(!logged_.empty(), c.logged) << c.name << ": " << logged_;
  }
  // The last case's list is still on disk and must go before the absent list can be tried.
  std::filesystem::remove(ListPath());
  EXPECT_EQ(OpenDialog(), "");
  EXPECT_EQ(logged_, "");  // no list is no failure
}

// A list that anyone but its user could have chosen is not read: one reached through a symbolic link (of
// the list or of a folder on the way), or one in a folder that the group or others may write.
TEST_F(ControllerList, AListOthersCouldChooseIsNotRead) {
  const char* list = R"(<Form><Controlers><C ProgId="EsfTest.SampleController.1"/></Controlers></Form>)";
  const std::filesystem::path zq = root_ / "Pelkor" / "Pelkor ZQ", elsewhere = root_ / "elsewhere";
  // Each case spoils exactly one thing, and the reason is the part of the message that names it.
  // The last reason is only the start of the root folder's name, because the process id follows
  // it.
  const struct {
    const char* name;
    std::function<void()> arrange;
    const char* reason;
  } cases[] = {
      {"the list is a link",
       [&] {
         std::ofstream(elsewhere / "list.xml") << list;
         // The target's mode and its folder's mode are both acceptable, so only the link can cause
         // the refusal.
         chmod((elsewhere / "list.xml").c_str(), 0644);
         std::filesystem::create_symlink(elsewhere / "list.xml", ListPath());
       },
       "EsfTest.Obiekt.1.xml is a symbolic link"},
      {"a folder on the way is a link",
       [&] {
         // A link cannot be created where a folder stands, so the real one is removed first.
         // WriteList then writes through the link, and the list lands in the other folder.
         std::filesystem::remove_all(zq);
         std::filesystem::create_symlink(elsewhere, zq);
         WriteList(list);
       },
       "Pelkor ZQ is a symbolic link"},
      {"the list's folder is writable by the group",
       [&] {
         WriteList(list);
         chmod(zq.c_str(), 0775);
       },
       "Pelkor ZQ is writable by group or others"},
      {"a folder on the way is writable by others",
       [&] {
         WriteList(list);
         chmod((root_ / "Pelkor").c_str(), 0757);
       },
       "Pelkor is writable by group or others"},
      {"the configured folder is writable by others",
       [&] {
         WriteList(list);
         chmod(root_.c_str(), 0777);
       },
       "esf_ctl_"},
  };
  for (const auto& c : cases) {
    reset_();
    std::filesystem::create_directories(elsewhere);
    chmod(elsewhere.c_str(), 0755);
    c.arrange();
    EXPECT_EQ(OpenDialog(), "") << c.name;
    EXPECT_NE(std::string::npos, logged_.find(c.reason)) << c.name << ": " << logged_;
    // Back to sound folders without a list.
    chmod(root_.c_str(), 0755);
    chmod((root_ / "Pelkor").c_str(), 0755);
    // If this is a link, remove_all deletes the link and not its target, so the other folder is
    // removed separately. Both the modes and the folder must be restored here, or one case's fault
    // would also refuse the next case's list.
    std::filesystem::remove_all(zq);
    std::filesystem::remove_all(elsewhere);
    std::filesystem::create_directories(zq);
    chmod(zq.c_str(), 0755);
  }
  // The same list in sound folders starts its controller.
  reset_();
  WriteList(list);
  // This is the counterpart to the cases above: the same text does start a controller, so their
  // empty logs come from the links and modes.
  EXPECT_NE(OpenDialog(), "");
}

TEST_F(ControllerList, ASecondDialogOnTheSameObjectStartsNoController) {
  WriteList(R"(<Form><Controlers><C ProgId="EsfTest.SampleController.1"/></Controlers></Form>)");
  dlg_test::FakeObject obj(2, &host);
  dlg_test::TestPropertyDlg first(&obj, res.Handle());
  dlg_test::TestPropertyDlg second(&obj, res.Handle());
  std::string insideSecond;
  // The second dialog is opened from inside the first, while the first still holds its controller.
  // Its own answer is queued just before its DoModal, which blocks in turn.
  driver.OnDialog(610)
      .Do([&](HWND) {
        EXPECT_EQ(Calls(), "Inicjuj(null)\n");
        driver.OnDialog(610).Do([&](HWND) { insideSecond = Calls(); }).Cancel();
        second.DoModal();
      })
      .Cancel();
  first.DoModal();
  // One line means the second dialog added no call. Had its action never run, the string would be
  // empty and this check would fail too.
  EXPECT_EQ(insideSecond, "Inicjuj(null)\n");
  EXPECT_EQ(second.GetConfig(), nullptr);
}

}  // namespace
}  // namespace ext_test
