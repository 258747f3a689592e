/*
 * Checks how the current module state is chosen, and how applications, profile values and message
 * boxes depend on it. AFX_MANAGE_STATE switches the state until the end of its block, and calls
 * such as AfxGetApp and AfxMessageBox then work on that state. The application tests attach their
 * CWinApp to a state held by the fixture, so the process's own state gets no application. Message
 * boxes are answered by a scripted driver, or by a fixed default when none is installed.
 */
#include "platform/mfc/app.h"

#include <gtest/gtest.h>

#include "platform/mfc/ui_driver.h"
#include "tests/platform/com/test_util.h"

TEST(ModuleState, GuardSwitchesAndRestores) {
  AFX_MODULE_STATE* process = AfxGetModuleState();
  EXPECT_EQ(process, AfxGetAppModuleState());
  AFX_MODULE_STATE other;
  {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    EXPECT_EQ(AfxGetModuleState(), AfxGetStaticModuleState());
    {
      // Guards nest: leaving this block brings back the static module's state, not the process's.
      AFX_MANAGE_STATE(&other);
      EXPECT_EQ(AfxGetModuleState(), &other);
      AfxOleLockApp();  // counts in the current state
      EXPECT_EQ(other.m_nObjectCount, 1);
      // The answer follows the current state's object count: one lock gives S_FALSE, and releasing
      // it gives S_OK.
      EXPECT_EQ(AfxDllCanUnloadNow(), S_FALSE);
      AfxOleUnlockApp();
      EXPECT_EQ(AfxDllCanUnloadNow(), S_OK);
    }
    EXPECT_EQ(AfxGetModuleState(), AfxGetStaticModuleState());
  }
  EXPECT_EQ(AfxGetModuleState(), process);
  EXPECT_EQ(AfxGetStaticModuleState()->m_hCurrentInstanceHandle, ModuleHandleOf(AfxGetStaticModuleState()));
}

namespace {
class WinAppTest : public MemoryRegistryTest {
 protected:
  // Must outlive the application attached to it, whose destruction clears m_pCurrentWinApp here.
  // Locals of a test body are destroyed before the fixture, which keeps that order.
  AFX_MODULE_STATE state_;
};
}  // namespace

TEST_F(WinAppTest, ApplicationBelongsToItsModuleState) {
  // Held by pointer so that the test can destroy the application early and then inspect the state
  // it leaves behind.
  auto app = std::make_unique<CWinApp>("Probe", &state_);
  EXPECT_EQ(AfxGetApp(), nullptr);  // the process's state has no application
  {
    AFX_MANAGE_STATE(&state_);
    EXPECT_EQ(AfxGetApp(), app.get());
    EXPECT_STREQ(AfxGetAppName(), "Probe");
  }
  app.reset();
  EXPECT_EQ(state_.m_pCurrentWinApp, nullptr);
}

TEST_F(WinAppTest, ProfileLivesUnderTheRegistryKey) {
  CWinApp app("Probe", &state_);
  EXPECT_EQ(app.GetProfileInt("Sec", "N", 5), 5u);  // no registry key yet: defaults
  // Without a registry key a write has no place to go and is refused, while reads fall back to the
  // default.
  EXPECT_FALSE(app.WriteProfileInt("Sec", "N", 1));
  app.SetRegistryKey("Maker");
  EXPECT_EQ(app.GetProfileInt("Sec", "N", 5), 5u);
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, L"Software\\Maker"));  // reading creates nothing

  EXPECT_TRUE(app.WriteProfileInt("Sec", "N", 7));
  EXPECT_TRUE(app.WriteProfileString("Sec", "S", "zażółć"));
  EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, L"Software\\Maker\\Probe\\Sec"));
  EXPECT_EQ(app.GetProfileInt("Sec", "N", 5), 7u);
  EXPECT_EQ(app.GetProfileString("Sec", "S"), "zażółć");
  EXPECT_EQ(app.GetProfileInt("Sec", "S", 5), 5u);  // a text is no number

  // A null value deletes the entry; a null entry name, as below, deletes the whole section with
  // its key.
  EXPECT_TRUE(app.WriteProfileString("Sec", "S", nullptr));
  EXPECT_EQ(app.GetProfileString("Sec", "S", "gone"), "gone");
  EXPECT_TRUE(app.WriteProfileString("Sec", nullptr, nullptr));
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, L"Software\\Maker\\Probe\\Sec"));
}

TEST_F(WinAppTest, MessageBoxesGoThroughTheDriver) {
  CScriptedUiDriver driver;
  CUiDriverScope scope(&driver);
  CWinApp app("Probe", &state_);
  // The caption comes from the current state's application, so without this switch the boxes would
  // not be titled "Probe".
  AFX_MANAGE_STATE(&state_);
  struct Case {
    UINT type;
    // The icon expected once defaults are applied: a type that names no icon gets one from its
    // buttons, and an explicit MB_ICONHAND is kept.
    UINT icon;
  } cases[] = {{MB_OK, MB_ICONEXCLAMATION},
               {MB_YESNO, MB_ICONQUESTION},
               {MB_ABORTRETRYIGNORE, 0},
               {MB_OKCANCEL | MB_ICONHAND, MB_ICONHAND}};
  for (const Case& c : cases) AfxMessageBox("text", c.type);
  ASSERT_EQ(driver.messageBoxes.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(driver.messageBoxes[i].Icon(), cases[i].icon) << i;
    EXPECT_EQ(driver.messageBoxes[i].caption, "Probe");
  }

  // One queued answer serves one box, so the second identical question below gets the default.
  driver.AnswerMessageBox(IDYES);
  EXPECT_EQ(AfxMessageBox("Delete?", MB_YESNO), IDYES);
  EXPECT_EQ(AfxMessageBox("Delete?", MB_YESNO), IDNO);  // unanswered: the safe answer
}

TEST(UiSafeAnswer, UnansweredBoxesChangeNothing) {
  // An installed driver would take the boxes over, so the defaults can be tested only without one.
  ASSERT_EQ(UiGetDriver(), nullptr);
  EXPECT_EQ(UiMessageBox("t", "c", MB_OK), IDOK);
  EXPECT_EQ(UiMessageBox("t", "c", MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(UiMessageBox("t", "c", MB_YESNO), IDNO);
  EXPECT_EQ(UiMessageBox("t", "c", MB_YESNOCANCEL), IDCANCEL);
  // This set has neither Cancel nor No, so Abort is the answer that stops the action.
  EXPECT_EQ(UiMessageBox("t", "c", MB_ABORTRETRYIGNORE), IDABORT);
  EXPECT_EQ(UiMessageBox("t", "c", MB_RETRYCANCEL), IDCANCEL);
}
