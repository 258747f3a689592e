// The object-details window of an object dialog: the object's sets and rows, field by field.
#include <algorithm>

#include "framework/dialogs/object_details_dlg.h"
#include "framework/dialogs/object_dlg.h"
#include "framework/module/rt_base.h"
#include "platform/mfc/ui_actions.h"
#include "platform/mfc/ui_driver.h"
#include "tests/framework/objects/test_object.h"

namespace {

using esf_test::HostDbFixture;
using esf_test::Ref;
using esf_test::TestObject;

// Saves one object, opens its details window under a scripted driver and compares the listed lines
// with what was stored. The driver's script copies the list's items while the dialog is open and
// then cancels it, so the checks work on a copy that outlives the window.
class ObjectDetails : public HostDbFixture {};

TEST_F(ObjectDetails, ShowsEverySetOfTheObjectWithItsFieldsAndChangesNothing) {
  Ref<TestObject> header(new TestObject());
  ASSERT_EQ(S_OK, header->New(factory_, _variant_t()));
  header->Set(0)->PutCollect(_variant_t(L"sfn_Nazwa"), _variant_t(L"Roczne 2024"));
  ASSERT_EQ(S_OK, header->Save());

  AFX_MANAGE_STATE(VktModuleState());  // as inside the module's own dialog
  CScriptedUiDriver driver;
  // The scope and the script must be in place before ShowObjectDetails, which opens the dialog
  // that the script reads and closes.
  CUiDriverScope scope(&driver);
  std::vector<std::string> lines;
  driver.OnDialog(CObjDetailsDlg::IDD)
      .Do([&](HWND dialog) { lines = UiDescribe(UiFindControl(dialog, CObjDetailsDlg::IDC_LIST)).items; })
      .Cancel();
  CVktObjectDlg dlg(header.p, UINT(600), nullptr);
  dlg.ShowObjectDetails();
  EXPECT_TRUE(driver.errors.empty()) << driver.errors.front();
  ASSERT_EQ(1u, driver.dialogs.size());
  EXPECT_EQ("Szczegóły obiektu", driver.dialogs[0].caption);

  auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  EXPECT_TRUE(has("    sfn_Nazwa = Roczne 2024"));
  EXPECT_TRUE(has("  Wiersz 1"));
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(std::string::npos, lines[0].find("(es_SprawozdanieFinNaglowek)"));
  // Save wrote one header row; still counting 1 here shows that the window added none.
  EXPECT_EQ(1, Count(L"es_SprawozdanieFinNaglowek"));

  // Without an object there is nothing to show.
  CVktObjectDlg empty(nullptr, UINT(600), nullptr);
  empty.ShowObjectDetails();
  // The count stays at the 1 of the first call, so the null object opened no second dialog.
  EXPECT_EQ(1u, driver.dialogs.size());
}

}  // namespace
