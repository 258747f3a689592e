/*
 * Checks what AfxMessageBox passes to the user-interface driver: text, caption, icon, buttons and
 * the help context in force meanwhile. A scripted driver, installed for the life of a
 * CUiDriverScope, records the calls and supplies the answers. The caption depends on whether a
 * host is registered in the Global Interface Table and on how it answers.
 */
#include "platform/mfc/ui_driver.h"
#include "server/module.h"
#include "tests/server/server_fixture.h"

namespace {

class MessageBoxTest : public ::testing::Test {
 protected:
  int Show(const char* text, UINT type, UINT promptId = 0) {
    // Outside a module call no application is current, so the module's state is made current until
    // this function returns.
    AFX_MANAGE_STATE(theApp.m_pModuleState);
    return AfxMessageBox(text, type, promptId);
  }
  // Needs at least one box already recorded, since back() on an empty vector is undefined.
  const CScriptedUiDriver::MessageBoxCall& Last() { return driver_.messageBoxes.back(); }
  CScriptedUiDriver driver_;
  // Declared after driver_, so it is destroyed first and the driver outlives its installation.
  CUiDriverScope scope_{&driver_};
};

}  // namespace

TEST_F(MessageBoxTest, TypesWithoutAnIconGetTheExclamationMark) {
  struct Case {
    UINT type;
    UINT icon;
  } cases[] = {
      {MB_OK, MB_ICONEXCLAMATION},
      {MB_OKCANCEL, MB_ICONEXCLAMATION},
      {MB_YESNOCANCEL, MB_ICONEXCLAMATION},
      {MB_YESNO, MB_ICONEXCLAMATION},  // not the question mark
      {MB_ABORTRETRYIGNORE, 0},
      {MB_RETRYCANCEL, 0},
      {MB_YESNO | MB_ICONQUESTION, MB_ICONQUESTION},
  };
  for (const Case& c : cases) {
    Show("Usunąć?", c.type);
    EXPECT_EQ(Last().Icon(), c.icon) << c.type;
    // The mask strips the icon bits: MB_YESNO | MB_ICONQUESTION is 0x24 and leaves 4, which is
    // MB_YESNO.
    EXPECT_EQ(Last().Buttons(), c.type & MB_TYPEMASK);
    EXPECT_EQ(Last().text, "Usunąć?");
  }
}

TEST_F(MessageBoxTest, CaptionIsTheHostsTextZero) {
  HostInGit host;
  driver_.AnswerMessageBox(IDYES);
  EXPECT_EQ(Show("x", MB_YESNO), IDYES);
  EXPECT_EQ(Last().caption, "Księgi");
  // lastKey starts at -1, so 0 shows that GetText was really called, and with that key.
  EXPECT_EQ(host.host->lastKey, 0);

  host.host->getTextAnswer = E_FAIL;  // no text: the application's name
  Show("x", MB_OK);
  EXPECT_EQ(Last().caption, ImageName());

  host.host->getTextAnswer = S_OK;
  host.host->textAnswer = E_NOINTERFACE;  // a host without texts
  Show("x", MB_OK);
  EXPECT_EQ(Last().caption, ImageName());

  host.host->textAnswer = E_ACCESSDENIED;  // any other refusal is raised
  // Counted beforehand to show that the exception comes before any box is put up.
  size_t shown = driver_.messageBoxes.size();
  try {
    Show("x", MB_OK);
    FAIL();
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), E_ACCESSDENIED);
  }
  EXPECT_EQ(driver_.messageBoxes.size(), shown);
}

TEST_F(MessageBoxTest, WithoutAHostTheApplicationsName) {
  Show("x", MB_OK);
  EXPECT_EQ(Last().caption, ImageName());
}

namespace {
// Reads the application's help context while the box is up.
class ContextDriver : public CScriptedUiDriver {
 public:
  int MessageBox(const std::string& text, const std::string& caption, UINT type) override {
    // Has to be read during the call, because the context is back to 0 once AfxMessageBox returns.
    context = theApp.m_dwPromptContext;
    return CScriptedUiDriver::MessageBox(text, caption, type);
  }
  DWORD context = 0;
};
}  // namespace

TEST(MessageBoxHelp, PromptIdSetsTheHelpContextForTheBoxOnly) {
  ContextDriver driver;
  CUiDriverScope scope(&driver);
  AFX_MANAGE_STATE(theApp.m_pModuleState);
  AfxMessageBox("x", MB_OK, 12);
  // The prompt id is added to a base of 0x30000, so 12 gives 0x3000C.
  EXPECT_EQ(driver.context, 0x30000u + 12);
  EXPECT_EQ(theApp.m_dwPromptContext, 0u);
}
