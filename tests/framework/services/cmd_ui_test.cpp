// The command-UI adapter and the shortcut texts.
#include "framework/services/cmd_ui.h"

#include <gtest/gtest.h>

#include "platform/com/comdef.h"

namespace {

// The modifiers come out in the fixed order Shift, Ctrl, Alt, each joined by a plus sign, with the
// key's name or character last. A modifier key passed as the key itself gives just its name.
TEST(ShortcutText, Table) {
  struct Case {
    UINT key;
    // These fields follow the parameter order of FormatShortcutText, ctrl before shift, which
    // differs from the order in the text: {VK_F12, FALSE, TRUE, FALSE} reads "Shift+F12".
    BOOL ctrl, shift, alt;
    const char* text;
  };
  const Case cases[] = {
      {'S', TRUE, FALSE, FALSE, "Ctrl+S"},
      {'S', TRUE, TRUE, FALSE, "Shift+Ctrl+S"},  // Shift first
      {VK_F5, FALSE, FALSE, FALSE, "F5"},
      {VK_F12, FALSE, TRUE, FALSE, "Shift+F12"},
      {VK_DELETE, FALSE, FALSE, TRUE, "Alt+Delete"},
      {VK_INSERT, TRUE, TRUE, TRUE, "Shift+Ctrl+Alt+Insert"},
      {'A', FALSE, FALSE, FALSE, "A"},  // a key without a name alone is its character
      {'7', FALSE, FALSE, TRUE, "Alt+7"},
      {VK_CONTROL, FALSE, FALSE, FALSE, "Ctrl"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatShortcutText(c.key, c.ctrl, c.shift, c.alt), c.text) << c.text;
}

TEST(ShortcutText, KeyNames) {
  EXPECT_STREQ(GetKeyName(VK_SHIFT), "Shift");
  EXPECT_STREQ(GetKeyName(VK_MENU), "Alt");
  EXPECT_STREQ(GetKeyName(VK_F1), "F1");
  EXPECT_STREQ(GetKeyName(VK_F11), "F11");
  // Named function keys end at F12. A null result means "no name", which is why the table above
  // expects 'A' to appear as its own character.
  EXPECT_EQ(GetKeyName(VK_F12 + 1), nullptr);
  EXPECT_EQ(GetKeyName(VK_RETURN), nullptr);
  EXPECT_EQ(GetKeyName('A'), nullptr);
}

// The host's command-state object, recording what it is told.
struct HostCmdUI : IVktCmdUI {
  [[nodiscard]] HRESULT QueryInterface(REFIID riid, void** ppv) override {
    *ppv = (riid == IID_IUnknown || riid == IID_IVktCmdUI) ? this : nullptr;
    return *ppv ? S_OK : E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  // Nothing is deleted at zero, because the test keeps this object on the stack and reads the
  // count after the adapter is gone.
  ULONG Release() override { return --refs; }
  // The comma operator records the call first and then yields S_OK, so each entry holds the
  // operation and the value that reached the host.
  [[nodiscard]] HRESULT SetCheck(LONG on) override { return log.push_back("check " + std::to_string(on)), S_OK; }
  [[nodiscard]] HRESULT SetRadio(LONG on) override { return log.push_back("radio " + std::to_string(on)), S_OK; }
  [[nodiscard]] HRESULT Enable(LONG on) override { return log.push_back("enable " + std::to_string(on)), S_OK; }
  [[nodiscard]] HRESULT SetText(BSTR text) override { return log.push_back("text " + CString(text).str()), S_OK; }
  [[nodiscard]] HRESULT GetMenu(HMENU* menu) override { return *menu = nullptr, S_OK; }
  [[nodiscard]] HRESULT GetSubMenu(HMENU* menu) override { return *menu = nullptr, S_OK; }
  [[nodiscard]] HRESULT GetOther(HWND* window) override { return *window = nullptr, S_OK; }
  // This id must equal the one in Target's message map, since the test routes with the id the
  // adapter took from here.
  [[nodiscard]] HRESULT GetID(LONG* id) override { return *id = 16574, S_OK; }
  [[nodiscard]] HRESULT GetIndex(LONG* index) override { return *index = 3, S_OK; }
  ULONG refs = 1;
  std::vector<std::string> log;
};

class Target : public CCmdTarget {
 public:
  bool handled = true;

 protected:
  afx_msg void OnUpdateExport(CCmdUI* ui) {
    // Leaving before any state call keeps the second routing pass out of the host's log.
    if (!handled) return ui->ContinueRouting();
    ui->Enable(FALSE);
    ui->SetCheck(1);
    ui->SetRadio(TRUE);
    ui->SetText("Eksportuj…");
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Target, CCmdTarget)
ON_UPDATE_COMMAND_UI(16574, &Target::OnUpdateExport)
END_MESSAGE_MAP()

TEST(CmdUI, ForwardsTheUpdateRoutingToTheHost) {
  HostCmdUI host;
  Target target;
  {
    // The inner scope ends the adapter's life before the last count check: the count goes from 1
    // to 2 here and back to 1 at the closing brace.
    CVktCmdUI ui(&host);
    EXPECT_EQ(host.refs, 2u);
    EXPECT_EQ(ui.m_nID, 16574u);
    EXPECT_EQ(ui.m_nIndex, 3u);
    EXPECT_TRUE(target.OnCmdMsg(ui.m_nID, CN_UPDATE_COMMAND_UI, &ui, nullptr));
    EXPECT_TRUE(ui.m_bEnableChanged);
    target.handled = false;
    EXPECT_FALSE(target.OnCmdMsg(ui.m_nID, CN_UPDATE_COMMAND_UI, &ui, nullptr));  // routing goes on
  }
  EXPECT_EQ(host.refs, 1u);
  // Four entries prove that only the handled pass reached the host, in call order, with FALSE and
  // TRUE arriving as 0 and 1.
  EXPECT_EQ(host.log, (std::vector<std::string>{"enable 0", "check 1", "radio 1", "text Eksportuj…"}));
}

TEST(CmdUI, WithoutAHostEveryOperationRaisesEPointer) {
  CVktCmdUI ui(nullptr);
  // Turns a raised _com_error into its HRESULT. A call that raises nothing yields S_OK, so it
  // fails the comparison with E_POINTER.
  auto code = [](auto fn) {
    try {
      fn();
    } catch (_com_error& e) {
      return e.Error();
    }
    return S_OK;
  };
  EXPECT_EQ(code([&] { ui.Enable(TRUE); }), E_POINTER);
  EXPECT_EQ(code([&] { ui.SetCheck(1); }), E_POINTER);
  EXPECT_EQ(code([&] { ui.SetRadio(TRUE); }), E_POINTER);
  EXPECT_EQ(code([&] { ui.SetText("x"); }), E_POINTER);
}

}  // namespace
