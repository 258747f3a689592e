// The module's own dialog templates: embedded at build time, read by id, captions for tab items.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "framework/dialogs/property_dlg.h"

namespace {

HMODULE Module() { return ModuleHandleOf(reinterpret_cast<const void*>(&LoadDialogCaption)); }

TEST(ModuleDialogs, EveryEmbeddedTemplateParses) {
  // Every DIALOG line of the module's resource list names a template that loads under its id.
  std::ifstream list(std::string(ESF_SOURCE_DIR) + "/resources/resources.list");
  ASSERT_TRUE(list) << "resources.list";
  std::string line;
  int templates = 0;
  while (std::getline(list, line)) {
    std::istringstream words(line);
    std::string type, path;
    unsigned id = 0;
    if (!(words >> type >> id >> path) || type != "DIALOG") continue;
    ++templates;
    DlgTemplate t;
    std::string error;
    std::ifstream file(std::string(ESF_SOURCE_DIR) + "/resources/" + path);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_TRUE(ParseDialogTemplate(text.str(), t, &error)) << path << ": " << error;
    EXPECT_EQ(t.id, id) << path;
    EXPECT_TRUE(LoadDialogTemplate(Module(), id, t)) << path;
  }
  EXPECT_GT(templates, 0);
}

TEST(ModuleDialogs, LoadDialogCaption) {
  EXPECT_EQ(LoadDialogCaption(Module(), MAKEINTRESOURCE(16861)), "Kody Polskiej Klasyfikacji Działalności");
  EXPECT_EQ(LoadDialogCaption(Module(), MAKEINTRESOURCE(4711)), "");  // no such template
  EXPECT_EQ(LoadDialogCaption(Module(), "NAMED"), "");                // templates are addressed by id
  EXPECT_EQ(LoadDialogCaption(nullptr, MAKEINTRESOURCE(16861)), "");  // another module's resources
}

}  // namespace
