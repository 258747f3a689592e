// The common list operations: the six command families choose the object class by their distance from
// the family's base, drive the object through its item and dialog calls, chain an add to the next
// class, and keep the upper list in step with change notices.
#include "tests/framework/services/recording_item.h"
#include "tests/framework/services/service_fixture.h"

namespace {

using esf_test::ItemScript;
using esf_test::kRecordingItemClsid;
using esf_test::kRecordingItemClsid2;
using esf_test::RecordingClasses;
using esf_test::ServiceFixture;
using esf_test::TestService;

constexpr const char kNotice[] = "Pozycja nie będzie widoczna przy aktualnym filtrze.";

class GridOperations : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    service = MakeService(1);
    ShowWindow(service->View()->m_hWnd, SW_SHOW);
    ops = &service->View()->GetCommOps();
    ops->SetClass(0, kRecordingItemClsid, _variant_t(LONG(7)));
    ops->SetClass(1, kRecordingItemClsid2);
  }
  ItemScript& Script() { return classes.script; }

  RecordingClasses classes;
  TestService* service = nullptr;
  CVktGridViewCommOpHelper* ops = nullptr;
};

TEST_F(GridOperations, EachFamilyDrivesTheObjectOfItsEntry) {
  const _variant_t id(LONG(2));
  const struct {
    const char* what;
    std::function<HRESULT(CVktGridViewCommOpHelper*)> run;
    HRESULT result;
    std::vector<std::string> log;
  } cases[] = {
      {"add",
       [](auto* o) {
         _variant_t n;
         return o->AddObject(13312, &n);
       },
       S_OK,
       {"A New 7", "A EditInDialog"}},
      {"add B",
       [](auto* o) {
         _variant_t n;
         return o->AddObject(13313, &n);
       },
       S_OK,
       {"B New 0", "B EditInDialog"}},
      {"edit", [&](auto* o) { return o->EditObject(id, 13328); }, S_OK, {"A Load 2", "A EditInDialog"}},
      {"delete", [&](auto* o) { return o->DeleteObject(id, 13345); }, S_OK, {"B Load 2", "B DeleteWithConfirmation"}},
      {"print", [&](auto* o) { return o->PrintObject(id, 13360); }, S_OK, {"A Load 2", "A PrintObject"}},
      {"show", [&](auto* o) { return o->ShowObject(id, 13376); }, S_OK, {"A Load 2", "A ShowInDialog"}},
      {"duplicate",
       [&](auto* o) {
         _variant_t n;
         return o->DuplicateObject(id, 13392, &n);
       },
       S_OK,
       {"A NewFromSource 2", "A EditInDialog"}},
      {"outside the family", [&](auto* o) { return o->EditObject(id, 13344); }, E_INVALIDARG, {}},
  };
  for (const auto& c : cases) {
    Script().log.clear();
    EXPECT_EQ(c.result, c.run(ops)) << c.what;
    EXPECT_EQ(c.log, Script().log) << c.what;
  }
  EXPECT_TRUE(driver_.tips.empty());
  // An empty entry makes nothing: answered, and the command ends without a message.
  EXPECT_EQ(REGDB_E_CLASSNOTREG, ops->EditObject(id, 13330));
  EXPECT_TRUE(driver_.tips.empty());
  EXPECT_TRUE(driver_.messageBoxes.empty());
  // An entry whose class cannot be made is told, not only answered.
  ops->SetClass(2, CLSID{0x5eb1c0de, 0x0001, 0x0002, {3, 4, 5, 6, 7, 8, 9, 10}}, _variant_t(LONG(0)));
  EXPECT_EQ(REGDB_E_CLASSNOTREG, ops->EditObject(id, 13330));
  EXPECT_EQ(1u, driver_.tips.size());
  EXPECT_EQ(0, AfxWaitCursorDepth());
}

TEST_F(GridOperations, TheNewObjectsIdComesBackAndFailuresAreReportedOrStopQuietly) {
  _variant_t newId;
  ASSERT_EQ(S_OK, ops->AddObject(13312, &newId));
  EXPECT_EQ(LONG(100), LONG(newId));

  // A failing New is reported; S_FALSE ends quietly without a dialog.
  Script().log.clear();
  Script().newResult = E_ACCESSDENIED;
  EXPECT_EQ(E_ACCESSDENIED, ops->AddObject(13312, &newId));
  EXPECT_EQ(1u, driver_.tips.size());
  Script().newResult = S_FALSE;
  EXPECT_EQ(S_FALSE, ops->AddObject(13312, &newId));
  EXPECT_EQ((std::vector<std::string>{"A New 7", "A New 7"}), Script().log);

  // A Load that finds nothing opens no dialog; a failing dialog is reported and answered.
  Script().log.clear();
  Script().loadResult = S_FALSE;
  EXPECT_EQ(S_FALSE, ops->EditObject(_variant_t(LONG(9)), 13328));
  EXPECT_EQ(std::vector<std::string>{"A Load 9"}, Script().log);
  Script().loadResult = S_OK;
  Script().dialogResults = {E_FAIL};
  EXPECT_EQ(E_FAIL, ops->ShowObject(_variant_t(LONG(9)), 13376));
  EXPECT_EQ(2u, driver_.tips.size());
  // A new object's failing dialog is reported as an edited one's is.
  Script().newResult = S_OK;
  Script().dialogResults = {E_FAIL};
  EXPECT_EQ(E_FAIL, ops->AddObject(13312, &newId));
  EXPECT_EQ(3u, driver_.tips.size());
}

TEST_F(GridOperations, AChainedAddGivesTheFirstObjectsIdToTheNextClass) {
  _variant_t chain;
  Script().dialogResults = {VKT_S_DIALOG_CHAIN_NEXT, S_OK};
  ASSERT_EQ(S_OK, ops->AddObjectChained(13312, &chain));
  EXPECT_EQ((std::vector<std::string>{"A New 7", "A EditInDialog", "B New 100", "B EditInDialog"}), Script().log);
  EXPECT_EQ(LONG(101), LONG(chain));  // the last object edited

  // Without the chain's answer only the first object is made.
  Script().log.clear();
  ASSERT_EQ(S_OK, ops->AddObjectChained(13312, &chain));
  EXPECT_EQ((std::vector<std::string>{"A New 7", "A EditInDialog"}), Script().log);
}

TEST_F(GridOperations, ChangeNoticesKeepTheListInStepAndNoteARowOutsideTheFilter) {
  CListCntEx& upper = service->View()->GetUpperContainer();
  auto rows = [&] { return upper.GetGrid()->GetRecordCountFromRecordset(); };
  service->where = "tp_Kwota < 100";
  service->View()->RefreshGrids();

  Exec(L"INSERT INTO tst_Pozycja (tp_Id, tp_Nazwa, tp_Kwota) VALUES (4, 'Czwarta', 40)");
  ASSERT_EQ(S_OK, service->Refresh(kRecordingItemClsid, rhtPostAdd, _variant_t(LONG(4))));
  EXPECT_EQ(4, rows());
  EXPECT_EQ(LONG(4), LONG(upper.GetCurrentID()));
  EXPECT_TRUE(driver_.tips.empty());

  // A row the list's condition leaves out: the notice at the list.
  Exec(L"INSERT INTO tst_Pozycja (tp_Id, tp_Nazwa, tp_Kwota) VALUES (5, 'Duża', 500)");
  ASSERT_EQ(S_OK, service->Refresh(kRecordingItemClsid2, rhtPostAdd, _variant_t(LONG(5))));
  ASSERT_EQ(1u, driver_.tips.size());
  EXPECT_EQ(kNotice, driver_.tips[0].text);
  ops->SetNoticeSuppressed(true);
  ASSERT_EQ(S_OK, service->Refresh(kRecordingItemClsid2, rhtPostEdit, _variant_t(LONG(5))));
  EXPECT_EQ(1u, driver_.tips.size());

  // After printing nothing changes; another class changes nothing until it is a refresh class.
  Exec(L"DELETE FROM tst_Pozycja WHERE tp_Id = 4");
  const CLSID other = MakeGuid("66DDAD66-2DBF-4347-BD04-9A6067C0DA91");
  ASSERT_EQ(S_OK, service->Refresh(kRecordingItemClsid, rhtPostPrint, _variant_t(LONG(4))));
  ASSERT_EQ(S_OK, service->Refresh(other, rhtPostDelete, _variant_t(LONG(4))));
  EXPECT_EQ(4, rows());
  const CLSID* refreshClasses[] = {&other};
  ops->SetRefreshClasses(refreshClasses, 1);
  ASSERT_EQ(S_OK, service->Refresh(other, rhtPostDelete, _variant_t(LONG(4))));
  EXPECT_EQ(3, rows());
  // An all-zero class refreshes the whole list.
  Exec(L"DELETE FROM tst_Pozycja WHERE tp_Id = 3");
  ASSERT_EQ(S_OK, service->Refresh(CLSID_NULL, rhtRefresh, _variant_t()));
  EXPECT_EQ(2, rows());
}

}  // namespace
