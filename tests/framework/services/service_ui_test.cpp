// The user-interface definitions of a list service, read from the host's ui_ tables (the statement
// list's module 1 that every host database carries, and modules the tests add), or built from the
// service's resource menu and its view's tool items.
#include "morfalon/rt_instance.h"
#include "tests/framework/services/service_fixture.h"

namespace {

using esf_test::ServiceFixture;
using esf_test::TestService;

// A null BSTR comes out as "(null)", so a comparison can tell an absent string from an empty one.
// The length is taken from the BSTR itself, not from the first zero character.
std::wstring W(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : std::wstring(L"(null)"); }

// Each step multiplies the hash so far by 33 and adds the next byte. For "abc" that is 97 * 33 +
// 98 = 3299, then 3299 * 33 + 99 = 108966. Eight times 'A' sums to 2856767505800, and taking 665 *
// 2^32 off leaves the 614253960 expected here. A null text and an empty one both hash to 0.
TEST(HashCommandName, IsTimesThirtyThreePlusEachSignedByte) {
  const struct {
    const char* text;
    LONG hash;
  } cases[] = {
      {nullptr, 0},
      {"", 0},
      {"abc", 108966},
      {"\xC5\x82", -59 * 33 - 126},  // bytes above 127 count as negative
      {"AAAAAAAA", 614253960},       // 65 * 33^7 alone is past 32 bits: wrapped
  };
  for (const auto& c : cases) EXPECT_EQ(c.hash, HashCommandName(c.text)) << (c.text ? c.text : "null");
}

class ServiceUi : public ServiceFixture {};

// The first getter loads all the definitions, so the context menus and shortcuts checked at the
// end are already with the service by then.
TEST_F(ServiceUi, TheModuleRowsGiveMenusToolsFiltersAndTheViewsContextMenusAndShortcuts) {
  TestService* service = MakeService(1);
  LONG count = 0;
  ASSERT_EQ(S_OK, service->GetFunctionCount(&count));
  ASSERT_EQ(6, count);
  // The getters lend out records: the tests read them through these pointers and release neither
  // the records nor their strings.
  tagErpFunctionData* f = nullptr;
  ASSERT_EQ(S_OK, service->GetFunction(0, &f));
  EXPECT_EQ(L"Sprawozdanie", W(f->bstrCaption));
  // A top-level heading has no operation and no parent. VKT_NO_INT says so because 0 is itself a
  // valid parent position, as the next record shows.
  EXPECT_EQ(VKT_NO_INT, f->lOperationType);
  EXPECT_EQ(VKT_NO_INT, f->lParentPos);
  EXPECT_EQ(nullptr, f->bstrStrId);
  ASSERT_EQ(S_OK, service->GetFunction(1, &f));
  // The string id is '#' followed by the command number, here the one that Insert sends in the
  // view.
  EXPECT_EQ(L"#13312", W(f->bstrStrId));
  EXPECT_EQ(1, f->lOperationType);
  EXPECT_EQ(0, f->lParentPos);
  EXPECT_EQ(0, f->bDropDown);
  EXPECT_EQ(1, f->bNoImmediateMenu);
  ASSERT_EQ(S_OK, service->GetFunction(4, &f));
  // Style 1 marks a separator, as it does for the records built from a resource menu.
  EXPECT_EQ(1, f->lStyle);
  // Positions run from 0 to count - 1, so with six records both 6 and -1 are refused.
  EXPECT_EQ(E_FAIL, service->GetFunction(6, &f));
  EXPECT_EQ(E_FAIL, service->GetFunction(-1, &f));

  ASSERT_EQ(S_OK, service->GetToolCount(&count));
  ASSERT_EQ(3, count);
  tagErpToolData* t = nullptr;
  ASSERT_EQ(S_OK, service->GetTool(2, &t));
  EXPECT_EQ(L"Usuń", W(t->bstrCaption));
  EXPECT_EQ(L"skin://#13344", W(t->bstrIconUrl));

  ASSERT_EQ(S_OK, service->GetFilterCount(&count));
  EXPECT_EQ(3, count);
  tagErpSvcFilterData* filter = nullptr;
  // GetFilter takes a position counted from 0, while SelectFilter takes a filter id. The record at
  // position 1 holds the SQL that SelectFilter(2) installs in the filter test.
  ASSERT_EQ(S_OK, service->GetFilter(1, &filter));
  EXPECT_EQ(L"Niezatwierdzone", W(filter->bstrName));
  EXPECT_EQ(L"sfn_Zatwierdzony = 0", W(filter->bstrSql));
  ASSERT_EQ(S_OK, service->GetAssocSvcCount(&count));
  EXPECT_EQ(1, count);

  CComBSTR title, subtitle, extra;
  ASSERT_EQ(S_OK, service->GetTitle(&title));
  EXPECT_EQ(L"Sprawozdania finansowe", W(title));
  ASSERT_EQ(S_OK, service->GetSubtitle(&subtitle));
  EXPECT_EQ(L"e-Sprawozdania", W(subtitle));
  ASSERT_EQ(S_OK, service->GetExtraText(&extra));
  // A text the module does not have is no error: the answer is S_OK with a null string.
  EXPECT_EQ(nullptr, extra.m_str);
  // The odd starting value makes the expected 0 prove that the getter wrote its result.
  LONG scheme = -9;
  ASSERT_EQ(S_OK, service->GetColorScheme(&scheme));
  EXPECT_EQ(0, scheme);

  // Context items take ids from 18432 in load order (separators none), shortcuts the ids after them.
  ASSERT_EQ(1u, service->contextMenus.size());
  const TestService::ContextMenu& menu = service->contextMenus[0];
  // The default command is the id of the first item, and Enter in the shortcut table sends the
  // same id. That shortcut reuses an item's id, so the three others take 18436 to 18438, right
  // after the four items' 18432 to 18435.
  EXPECT_EQ(18432, menu.defaultCommand);
  ASSERT_EQ(5u, menu.entries.size());
  EXPECT_EQ("Popraw\tEnter", menu.entries[0].text);
  EXPECT_EQ(18432u, menu.entries[0].id);
  EXPECT_EQ(18434u, menu.entries[2].id);
  EXPECT_TRUE(menu.entries[3].separator);
  EXPECT_EQ(18435u, menu.entries[4].id);
  ASSERT_EQ(4u, service->accelerators.size());
  const ACCEL expected[] = {
      {FVIRTKEY, 45, 18436}, {FVIRTKEY, 46, 18437}, {FVIRTKEY | FCONTROL, 80, 18438}, {FVIRTKEY, VK_RETURN, 18432}};
  // The fields are compared one at a time because ACCEL has no comparison operator.
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(expected[i].fVirt, service->accelerators[i].fVirt) << i;
    EXPECT_EQ(expected[i].key, service->accelerators[i].key) << i;
    EXPECT_EQ(expected[i].cmd, service->accelerators[i].cmd) << i;
  }
}

// Context items of module 2: parent positions 0, 0, 5, 5, 0 in sub-view 0, two default items there and
// one more in sub-view 1.
TEST_F(ServiceUi, ContextItemsNestByParentPositionAndTheFirstDefaultOfASubViewWins) {
  Exec(L"INSERT INTO ui_Modul (uim_Id, uim_Tytul) VALUES (2, 'Druga')");
  Exec(
      L"INSERT INTO ui_Funkcja (uif_IdModulu, uif_Worek, uif_Pozycja, uif_PozycjaOjca, uif_Napis, uif_TypOperacji, "
      L"uif_IdOperacji, uif_Podwidok, uif_Domyslna) VALUES "
      L"(2, 2, 1, 0, 'A', 1, 1, 0, 1), (2, 2, 2, 0, 'B', 1, 2, 0, 1), (2, 2, 3, 5, 'C', 1, 3, 0, 0), "
      L"(2, 2, 4, 5, 'D', 1, 4, 0, 0), (2, 2, 5, 0, 'E', 1, 5, 0, 0), (2, 2, 6, 0, 'F', 1, 1, 1, 1)");
  TestService* service = MakeService(2);
  // This has to be set before the first getter, because loading the definitions is what builds the
  // shortcuts.
  service->enterEdits = true;
  LONG count = 0;
  ASSERT_EQ(S_OK, service->GetFunctionCount(&count));
  // Installed from the last sub-view to the first.
  ASSERT_EQ(2u, service->contextMenus.size());
  EXPECT_EQ(1, service->contextMenus[0].subView);
  // Ids follow the load order and not the order of installation: F is the sixth row, so it has
  // 18432 + 5 even though its menu is installed first.
  EXPECT_EQ(18437, service->contextMenus[0].defaultCommand);
  const TestService::ContextMenu& menu = service->contextMenus[1];
  EXPECT_EQ(18432, menu.defaultCommand);
  ASSERT_EQ(5u, menu.entries.size());
  // B reads as id 0 because the recorder writes 0 for an item with a submenu. B still used up
  // 18433, which is why C starts at 18434. Both items flagged as default show "Enter" in their
  // text, but only A is the menu's default command.
  const struct {
    int level;
    const char* text;
    UINT id;
  } entries[] = {{0, "A\tEnter", 18432}, {0, "B\tEnter", 0}, {1, "C", 18434}, {1, "D", 18435}, {0, "E", 18436}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(entries[i].level, menu.entries[i].level) << i;
    EXPECT_EQ(entries[i].text, menu.entries[i].text) << i;
    EXPECT_EQ(entries[i].id, menu.entries[i].id) << i;
  }
  // The last sub-view's default is the service's; Enter edits in this view, so it is no shortcut.
  EXPECT_EQ(18437, service->DefaultContextCommand());
  EXPECT_TRUE(service->accelerators.empty());
}

// A host window that does not answer IErpFrame: the first getter answers the failure, later ones what
// was loaded (the steps after the failed ones still ran).
TEST_F(ServiceUi, AFailedLoadingIsAnsweredOnceAndNotRetried) {
  TestService* service = MakeService(1);
  // The instance stands in for the host window and has to be in place before the first getter,
  // since the loading is tried only once.
  service->hostWindowObject = static_cast<IVktInstance*>(host_.get());
  LONG count = -1;
  EXPECT_EQ(E_POINTER, service->GetFunctionCount(&count));
  // On failure the caller's variable is left as it was.
  EXPECT_EQ(-1, count);
  EXPECT_EQ(S_OK, service->GetFunctionCount(&count));
  // The module has six functions, so a count of 0 with S_OK shows that the failed step left an
  // empty list and was not run again.
  EXPECT_EQ(0, count);
  EXPECT_EQ(S_OK, service->GetFilterCount(&count));
  EXPECT_EQ(3, count);
  EXPECT_EQ(1u, service->contextMenus.size());
}

// The steps build on each other: each stage starts from the choice or the stored row that the one
// before it left.
TEST_F(ServiceUi, AFilterIsChosenAndRememberedPerUserAndModule) {
  TestService* service = MakeService(1);
  LONG count = 0;
  ASSERT_EQ(S_OK, service->GetFilterCount(&count));
  LONG selected = 0;
  ASSERT_EQ(S_OK, service->GetSelectedFilter(&selected));
  // VKT_NO_INT means that nothing was chosen, which differs from 0, the choice of no filter.
  EXPECT_EQ(VKT_NO_INT, selected);
  EXPECT_EQ(S_FALSE, service->SaveUserFilter());  // nothing chosen yet

  // An id that no filter has is reported as an error but still becomes the selected one. No SQL
  // goes to the view for it, so the list of texts checked below has two entries and not three.
  EXPECT_EQ(E_INVALIDARG, service->SelectFilter(99));
  EXPECT_EQ(S_OK, service->GetSelectedFilter(&selected));
  EXPECT_EQ(99, selected);
  ASSERT_EQ(S_OK, service->SelectFilter(2));
  // Id 0 takes the filter off by sending the view an empty text.
  ASSERT_EQ(S_OK, service->SelectFilter(0));
  EXPECT_EQ((std::vector<std::string>{"sfn_Zatwierdzony = 0", ""}), service->filterSql);

  ASSERT_EQ(S_OK, service->SelectFilter(3));
  ASSERT_EQ(S_OK, service->SaveUserFilter());
  ASSERT_EQ(S_OK, service->SelectFilter(2));
  ASSERT_EQ(S_OK, service->SaveUserFilter());
  // Saving 3 and then 2 leaves one row holding 2: the second save updates the user's row for this
  // module.
  EXPECT_EQ(1, Count(L"ui_FiltrModul"));
  EXPECT_EQ(2, LONG(Scalar(L"SELECT uiu_FilterId FROM ui_FiltrModul WHERE uiu_UserId = 1 AND uiu_ServiceId = 1")));

  // The next service of the module starts with the stored choice.
  service->filterSql.clear();
  ASSERT_EQ(S_OK, service->LoadUserFilter());
  EXPECT_EQ((std::vector<std::string>{"sfn_Zatwierdzony = 0"}), service->filterSql);

  // Without a stored choice a module that requires a filter takes its first one.
  Exec(L"DELETE FROM ui_FiltrModul");
  // The flag changes after the definitions were loaded, and LoadUserFilter still has to act on it.
  Exec(L"UPDATE ui_Modul SET uim_FiltrWymagany = 1 WHERE uim_Id = 1");
  service->filterSql.clear();
  ASSERT_EQ(S_OK, service->LoadUserFilter());
  LONG required = 0;
  EXPECT_EQ(S_OK, service->GetFilterRequired(&required));
  EXPECT_EQ(1, required);
  EXPECT_EQ((std::vector<std::string>{"sfn_Zatwierdzony = 1"}), service->filterSql);
}

TEST_F(ServiceUi, AStoredFilterChoiceWithAnIdThatIsNoIntegerIsNotOverwritten) {
  TestService* service = MakeService(1);
  Exec(L"CREATE TABLE ui_FiltrModul2 AS SELECT * FROM ui_FiltrModul");
  Exec(L"DROP TABLE ui_FiltrModul");
  // The table is made again with a text id column, so that a row with the id 'x' can be stored and
  // found for user 1 and service 1.
  Exec(L"CREATE TABLE ui_FiltrModul (uiu_Id NVARCHAR(10), uiu_UserId INT, uiu_ServiceId INT, uiu_FilterId INT)");
  Exec(L"INSERT INTO ui_FiltrModul VALUES ('x', 1, 1, 1)");
  // Choosing 0 counts as a choice, so the save goes on to the stored row and does not stop with
  // S_FALSE.
  ASSERT_EQ(S_OK, service->SelectFilter(0));
  EXPECT_EQ(E_UNEXPECTED, service->SaveUserFilter());
  // The row still holds filter 1; a save that went through would have written 0.
  EXPECT_EQ(1, LONG(Scalar(L"SELECT uiu_FilterId FROM ui_FiltrModul")));
}

// Builds a new menu on each call and hands it to the caller. The popup belongs to the menu bar
// once it is appended, so destroying the bar destroys both.
HMENU ResourceMenu() {
  HMENU menu = CreateMenu();
  HMENU file = CreatePopupMenu();
  // The record's caption is expected as plain "Dodaj": the '&' and the shortcut text after the tab
  // are dropped.
  AppendMenu(file, MF_STRING, 13312, "&Dodaj\tIns");
  AppendMenu(file, MF_SEPARATOR, 0, nullptr);
  AppendMenu(file, MF_STRING, 13344, "&Usuń");
  AppendMenu(menu, MF_POPUP, UINT_PTR(file), "&Lista");
  return menu;
}

// Module id 0: the records come from the resource menu and the view's tool items; nothing else.
TEST_F(ServiceUi, WithoutAModuleTheResourceMenuAndTheToolItemsGiveTheRecords) {
  TestService* service = MakeService(0);
  service->resourceMenu = ResourceMenu;
  service->toolItems = {{13312, 301, 0, 0, "Dodaj", 4}};
  LONG count = 0;
  ASSERT_EQ(S_OK, service->GetFunctionCount(&count));
  ASSERT_EQ(4, count);
  // The records run depth first: the popup, then its items with the popup's position 0 as their
  // parent. An item that opens a submenu has no command, and GetMenuItemID gives -1 for it, hence
  // "#-1". The separator has neither id, caption nor operation type.
  const struct {
    const wchar_t* strId;
    const wchar_t* caption;
    LONG type, parent, style;
  } functions[] = {{L"#-1", L"Lista", 1, VKT_NO_INT, 0},
                   {L"#13312", L"Dodaj", 1, 0, 0},
                   {L"(null)", L"(null)", VKT_NO_INT, 0, 1},
                   {L"#13344", L"Usuń", 1, 0, 0}};
  for (LONG i = 0; i < 4; ++i) {
    tagErpFunctionData* f = nullptr;
    ASSERT_EQ(S_OK, service->GetFunction(i, &f));
    EXPECT_EQ(functions[i].strId, W(f->bstrStrId)) << i;
    EXPECT_EQ(functions[i].caption, W(f->bstrCaption)) << i;
    EXPECT_EQ(functions[i].type, f->lOperationType) << i;
    EXPECT_EQ(functions[i].parent, f->lParentPos) << i;
    EXPECT_EQ(functions[i].style, f->lStyle) << i;
  }
  ASSERT_EQ(S_OK, service->GetToolCount(&count));
  // The one tool item gives two records, the second of style 1, the value a separator has among
  // the functions.
  ASSERT_EQ(2, count);
  tagErpToolData* t = nullptr;
  ASSERT_EQ(S_OK, service->GetTool(0, &t));
  EXPECT_EQ(L"skin://#301", W(t->bstrIconUrl));
  ASSERT_EQ(S_OK, service->GetTool(1, &t));
  EXPECT_EQ(1, t->lStyle);
  CComBSTR title;
  ASSERT_EQ(S_OK, service->GetTitle(&title));
  // With no module row to read, the title is the caption that TestView gives.
  EXPECT_EQ(L"Lista testowa", W(title));
  for (auto getter : {&TestService::GetFilterCount, &TestService::GetAssocSvcCount}) {
    ASSERT_EQ(S_OK, (service->*getter)(&count));
    EXPECT_EQ(0, count);
  }
  EXPECT_TRUE(service->contextMenus.empty());
}

}  // namespace

namespace {

TEST_F(ServiceUi, TheModuleIdSetsTheColourSchemeAndTheProgramFlag) {
  Exec(L"INSERT INTO ui_Modul (uim_Id, uim_SchematKolorow, uim_Program) VALUES (3, 5, 2), (4, 6, 1)");
  // Program value 2 sets the flag and 1 does not. No row was added for 500000, so its scheme is -1
  // and its flag 0. The colour scheme is read through a static call, and each case expects a
  // different one, so a value left by the case before would be noticed.
  const struct {
    LONG module;
    LONG scheme;
    LONG program;
  } cases[] = {{3, 5, 1}, {4, 6, 0}, {500000, -1, 0}};
  for (const auto& c : cases) {
    CComObject<TestService>* service = nullptr;
    ASSERT_EQ(S_OK, CComObject<TestService>::CreateInstance(&service));
    // CreateInstance hands the object out with a reference count of 0. This reference keeps it
    // alive until the Release at the end of the round.
    service->AddRef();
    EXPECT_EQ(S_OK, service->Init(host_->Factory(), _variant_t()));
    // Only Init has run: the module id takes effect without Create, and so without a view.
    EXPECT_EQ(S_OK, service->SetModuleId(c.module));
    EXPECT_EQ(c.scheme, CRtInstance::GetColorSchema()) << c.module;
    EXPECT_EQ(c.program, service->ProgramFlag()) << c.module;
    LONG id = 0;
    EXPECT_EQ(S_OK, service->GetModuleId(&id));
    EXPECT_EQ(c.module, id);
    service->Release();
  }
}

}  // namespace
