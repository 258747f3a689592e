// The module's help: the list's help menu item and F1, and the help button and F1 of a window, open the
// module's page for it in the browser, written to the help folder of the user's cache.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "morfalon/pel_help.h"
#include "platform/mfc/ui_actions.h"
#include "tests/list/list_fixture.h"

namespace list_test {
namespace {

class ListHelp : public ListFixture {
 protected:
  void SetUp() override {
    ListFixture::SetUp();
    cache_ = std::filesystem::temp_directory_path() / ("esf-help-" + std::to_string(getpid()));
    std::filesystem::remove_all(cache_);
    const char* old = std::getenv("XDG_CACHE_HOME");
    oldCache_ = old ? old : "";
    hadCache_ = old != nullptr;
    setenv("XDG_CACHE_HOME", cache_.c_str(), 1);
  }
  void TearDown() override {
    if (hadCache_)
      setenv("XDG_CACHE_HOME", oldCache_.c_str(), 1);
    else
      unsetenv("XDG_CACHE_HOME");
    std::filesystem::remove_all(cache_);
    ListFixture::TearDown();
  }
  // The page each address opened names, and that it was written with the text given.
  std::string Page(size_t index, const std::string& text) {
    if (index >= driver_.addresses.size()) return "(none)";
    const std::string& address = driver_.addresses[index];
    const std::string prefix = "file://" + (cache_ / CPelHelpPlugin::DefaultHelpFile).string() + "/";
    if (address.rfind(prefix, 0) != 0) return "(elsewhere) " + address;
    std::ifstream in(address.substr(7));
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (page.find(text) == std::string::npos) return "(without '" + text + "') " + address;
    return address.substr(prefix.size());
  }

  std::filesystem::path cache_;
  std::string oldCache_;
  bool hadCache_ = false;
};

TEST_F(ListHelp, TheMenuItemAndF1OpenTheListsPage) {
  ASSERT_NE(nullptr, Open());
  Run(ID_HELP);
  ASSERT_TRUE(UiPressKey(VK_F1, false, false, false, HeaderGrid()));
  ASSERT_EQ(2u, driver_.addresses.size());
  EXPECT_EQ("1.html", Page(0, "<h1>e-Sprawozdania finansowe</h1>"));
  EXPECT_EQ("1.html", Page(1, "<h1>e-Sprawozdania finansowe</h1>"));
  // Another key opens nothing.
  ASSERT_TRUE(UiPressKey(VK_F2, false, false, false, HeaderGrid()));
  EXPECT_EQ(2u, driver_.addresses.size());
}

TEST_F(ListHelp, AWindowsHelpButtonAndF1OpenItsOwnPage) {
  InsertHeader(L"Sprawozdanie");
  ASSERT_NE(nullptr, Open());
  ASSERT_TRUE(SelectRow(View()->GetUpperContainer(), 1));
  driver_.OnDialog(7000).Click(IDHELP).Key(VK_F1).Cancel();
  Run(13328);
  EXPECT_TRUE(driver_.errors.empty()) << ::testing::PrintToString(driver_.errors);
  ASSERT_EQ(2u, driver_.addresses.size());
  EXPECT_EQ("7000.html", Page(0, "<h1>Nagłówek e-Sprawozdania</h1>"));
  EXPECT_EQ("7000.html", Page(1, "<h1>Nagłówek e-Sprawozdania</h1>"));
}

TEST_F(ListHelp, WithoutAPlaceForThePagesNothingOpens) {
  setenv("XDG_CACHE_HOME", "relative", 1);
  const char* home = std::getenv("HOME");
  const std::string oldHome = home ? home : "";
  unsetenv("HOME");
  ASSERT_NE(nullptr, Open());
  Run(ID_HELP);
  if (home) setenv("HOME", oldHome.c_str(), 1);
  EXPECT_TRUE(driver_.addresses.empty());
}

}  // namespace
}  // namespace list_test
