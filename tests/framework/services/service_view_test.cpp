// The service view window: its standard shortcuts, the per-user view configuration in the host's
// vwcg_ table, the host's selection filter, the operation items, and the private pane message.
#include "framework/services/service_host.h"
#include "tests/framework/services/delegating_instance.h"
#include "tests/framework/services/recording_item.h"
#include "tests/framework/services/service_fixture.h"

namespace {

using esf_test::ServiceFixture;
using esf_test::TestService;

// The host instance with a selection provider: everything else goes to the real instance.
class SelectionHost : public esf_test::DelegatingInstance, public IVktSelectionProvider {
 public:
  explicit SelectionHost(IVktInstance* inner) : DelegatingInstance(inner) {}
  // The selection provider is answered here, and any other interface is left to the base class. No
  // reference is added, which fits the constant counts below.
  [[nodiscard]] HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IVktSelectionProvider) {
      *ppv = static_cast<IVktSelectionProvider*>(this);
      return S_OK;
    }
    return DelegatingInstance::QueryInterface(riid, ppv);
  }
  // The counts are constant because the object lives on the test's stack and must never delete
  // itself. It therefore has to outlive the service that was given its address.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }

  [[nodiscard]] HRESULT ReservedSp03() override { return S_OK; }
  // Makes a new string from the current selection on each call, so a test can change the selection
  // between two queries. The caller frees the string.
  [[nodiscard]] HRESULT GetSelectionText(BSTR* ids) override {
    *ids = SysAllocString(_com_util::FromUtf8(selection).c_str());
    return S_OK;
  }
  [[nodiscard]] HRESULT ReservedSp05() override { return S_OK; }
  [[nodiscard]] HRESULT ReservedSp06() override { return S_OK; }
  [[nodiscard]] HRESULT ReservedSp07() override { return S_OK; }
  [[nodiscard]] HRESULT ReservedSp08() override { return S_OK; }
  [[nodiscard]] HRESULT SetService(IUnknown* service) override {
    // Kept without a reference: the test only compares the address.
    attached = service;
    return S_OK;
  }
  std::string selection;
  IUnknown* attached = nullptr;
};

// A service that switches the host's selection filter on.
class SwitchedService : public TestService, public IVktSelectionFilterSwitch {
 public:
  // The map adds the switch and chains to CComVktService, so the service's own interfaces can
  // still be queried.
  BEGIN_COM_MAP(SwitchedService)
  COM_INTERFACE_ENTRY(IVktSelectionFilterSwitch)
  COM_INTERFACE_ENTRY_CHAIN(CComVktService)
  END_COM_MAP()
  [[nodiscard]] HRESULT ReservedSf03() override { return S_OK; }
  [[nodiscard]] HRESULT IsSelectionFilterOn(LONG* on) override {
    *on = 1;
    return S_OK;
  }
};

class ServiceView : public ServiceFixture {
 protected:
  // Counts all rows of the table, whatever their user, service or section, so a row added under a
  // wrong key would show up too.
  LONG CfgRows() {
    return LONG(
        Plain()->Execute(L"SELECT COUNT(*) FROM vwcg_KonfiguracjaWidoku")->GetFields()->GetItem(0L)->GetValue());
  }
};

TEST_F(ServiceView, TheStandardShortcutsFollowTheEnterRuleOfTheHost) {
  TestService* service = MakeService(1);
  HACCEL table = service->View()->GetStandardAccelerators();
  ASSERT_NE(nullptr, table);
  // Without a buffer CopyAcceleratorTable returns the number of entries; the second call fills the
  // vector sized by it.
  std::vector<ACCEL> entries(size_t(CopyAcceleratorTable(table, nullptr, 0)));
  CopyAcceleratorTable(table, entries.data(), int(entries.size()));
  // The order of the entries is checked as well. Insert and Ctrl+N share the add command, so six
  // entries lead to five commands.
  const struct {
    BYTE flags;
    WORD key, cmd;
  } expected[] = {{FVIRTKEY, VK_F3, 13376},     {FVIRTKEY, VK_DELETE, 13344}, {FVIRTKEY | FCONTROL, 'P', 13360},
                  {FVIRTKEY, VK_RETURN, 13328}, {FVIRTKEY, VK_INSERT, 13312}, {FVIRTKEY | FCONTROL, 'N', 13312}};
  ASSERT_EQ(6u, entries.size());  // a host of neither kind: Enter always edits
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(expected[i].flags, entries[i].fVirt) << i;
    EXPECT_EQ(expected[i].key, entries[i].key) << i;
    EXPECT_EQ(expected[i].cmd, entries[i].cmd) << i;
  }
  // F3 in the upper list shows its current row through the view's routing.
  SelectUpperRow(service, 1);
  // The key is addressed to the grid's window, as a real key press would be. S_OK means that the
  // service consumed it, and the recorded command shows where it went.
  MSG key{service->View()->GetUpperContainer().GetGrid()->m_hWnd, WM_KEYDOWN, VK_F3, 0, 0, {}};
  EXPECT_EQ(S_OK, service->PreTranslateMessage(&key));
  EXPECT_EQ(std::vector<LONG>{13376}, service->commands);
}

// The module's shortcuts (ui_SkrotModul: Insert adds, Delete deletes) come before the view's own.
TEST_F(ServiceView, TheModulesShortcutsReachTheirOperationsThroughTheView) {
  TestService* service = MakeService(1);
  LONG count = 0;
  ASSERT_EQ(S_OK, service->GetFunctionCount(&count));  // the definitions, shortcuts with them
  ASSERT_NE(nullptr, service->View()->GetServiceAccelerators());
  SelectUpperRow(service, 2);
  HWND grid = service->View()->GetUpperContainer().GetGrid()->m_hWnd;
  for (UINT key : {UINT(VK_INSERT), UINT(VK_DELETE)}) {
    MSG press{grid, WM_KEYDOWN, key, 0, 0, {}};
    EXPECT_EQ(S_OK, service->PreTranslateMessage(&press)) << key;
  }
  EXPECT_EQ((std::vector<LONG>{13312, 13344}), service->commands);
}

TEST_F(ServiceView, TheConfigurationRowIsAddedReadBackAndADamagedOneGivesTheDefaults) {
  TestService* service = MakeService(1);
  // No row yet: the defaults, version 1, no stored settings.
  EXPECT_EQ(1, service->View()->loadedVersion);
  EXPECT_FALSE(service->View()->loadedSettings);
  // The value has to be set before Destroy, which is what writes the configuration row.
  service->View()->nameFilter = "Dru";
  ASSERT_EQ(S_OK, service->Destroy());
  EXPECT_EQ(1, CfgRows());
  _RecordsetPtr row =
      Plain()->Execute(L"SELECT vwcg_Section, vwcg_User, vwcg_Service, length(vwcg_Data) FROM vwcg_KonfiguracjaWidoku");
  EXPECT_EQ(std::string("TestowaLista"), std::string(_bstr_t(row->GetFields()->GetItem(0L)->GetValue())));
  EXPECT_EQ(1, LONG(row->GetFields()->GetItem(1L)->GetValue()));
  EXPECT_EQ(1, LONG(row->GetFields()->GetItem(2L)->GetValue()));
  EXPECT_EQ(4 + 4 + 3, LONG(row->GetFields()->GetItem(3L)->GetValue()));  // version, length, "Dru"
  // The recordset is released so that no read is left open on the table when the view writes it
  // again.
  row = nullptr;

  // Opens the same service object again after Destroy. CreateView makes a new TestView, so the
  // loaded fields start from their defaults, and View() has to be asked again instead of keeping
  // an old pointer.
  auto reopen = [&] {
    EXPECT_EQ(S_OK, service->Init(host_->Factory(), _variant_t()));
    EXPECT_EQ(S_OK, service->Create(static_cast<IVktWnd*>(frame_.get()), static_cast<IVktInstance*>(host_.get())));
  };
  reopen();
  EXPECT_TRUE(service->View()->loadedSettings);
  EXPECT_EQ("Dru", service->View()->nameFilter);
  ASSERT_EQ(S_OK, service->Destroy());
  EXPECT_EQ(1, CfgRows());  // written over, not added

  // The data begins with a 4-byte little-endian version, so x'63000000' is version 99. In the
  // third case version 1 is followed by the length 0x2710 = 10000, which is over the 1000 that
  // TestView::LoadFiltersData accepts.
  const struct {
    const wchar_t* data;
    const char* why;
  } damaged[] = {
      {L"x'0100'", "shorter than its version"},
      {L"x'63000000'", "a version this view never wrote"},
      {L"x'0100000010270000'", "settings the view cannot read"},
      {L"'text'", "no bytes at all"},
  };
  for (const auto& d : damaged) {
    // The statement needs no WHERE, as the table was just shown to hold a single row. Each round
    // replaces the data that the Destroy of the round before wrote.
    Exec(std::wstring(L"UPDATE vwcg_KonfiguracjaWidoku SET vwcg_Data = ") + d.data);
    reopen();
    // Damaged settings must not keep the view from being made.
    ASSERT_NE(nullptr, service->GetView()) << d.why;
    EXPECT_EQ(1, service->View()->loadedVersion) << d.why;
    EXPECT_EQ("", service->View()->nameFilter) << d.why;
    ASSERT_EQ(S_OK, service->Destroy());
  }
}

TEST_F(ServiceView, TheSelectionFilterTakesOnlyAListOfIntegers) {
  SelectionHost host(static_cast<IVktInstance*>(host_.get()));
  CComObject<SwitchedService>* service = nullptr;
  ASSERT_EQ(S_OK, CComObject<SwitchedService>::CreateInstance(&service));
  // The object starts with a reference count of 0, and this pointer holds the first reference. It
  // is declared after the host, so it is released while the host still exists.
  CComPtr<IUnknown> held(service->GetUnknown());
  EXPECT_EQ(S_OK, service->Init(host_->Factory(), _variant_t()));
  ASSERT_EQ(S_OK, service->Create(static_cast<IVktWnd*>(frame_.get()), &host));
  // The class reaches IUnknown through several bases, so the cast names the path through
  // IVktService to make the addresses comparable.
  EXPECT_EQ(static_cast<IUnknown*>(static_cast<IVktService*>(service)), host.attached);

  // The ids become part of the SQL text, so one element that is no 32-bit decimal integer drops
  // the whole list and leaves the condition as it was. Blanks around a number are allowed and
  // removed. An existing condition is put in brackets, so that an OR inside it cannot reach past
  // the AND.
  const struct {
    const char* where;
    const char* ids;
    const char* result;
  } cases[] = {
      {"", "1,2,3", "pr_Id IN (1,2,3)"},
      {"a = 1", " 4 , -5", "(a = 1) AND pr_Id IN (4,-5)"},
      {"a = 1", "", "a = 1"},
      {"a = 1", "1) OR (1=1", "a = 1"},
      {"a = 1", "1,,2", "a = 1"},
      {"a = 1", "1;DELETE FROM tst_Pozycja", "a = 1"},
      {"a = 1", "0x10", "a = 1"},
      {"a = 1", "99999999999", "a = 1"},
  };
  for (const auto& c : cases) {
    host.selection = c.ids;
    CString where = c.where;
    service->GetView()->AppendSelectionFilter(where, nullptr);
    EXPECT_EQ(std::string(c.result), where.str()) << c.ids;
  }
  // The upper list's query takes it before the view's filter SQL.
  host.selection = "2";
  service->GetView()->SetFilterSql("tp_Kwota > 0");
  // Only the text of the query is looked at. The selection and the view's filter each stand in
  // their own brackets.
  const std::string query = service->View()->GetUpperContainer().BuildQuery().str();
  EXPECT_NE(std::string::npos, query.find("(pr_Id IN (2)) AND (tp_Kwota > 0)")) << query;
  EXPECT_EQ(S_OK, service->Destroy());
}

TEST_F(ServiceView, OperationItemsOpenTheirObjectAndAFailedLoadEndsThere) {
  esf_test::RecordingClasses classes;
  TestService* service = MakeService(1);
  // The middle entry has no name and a null class and takes no command: 13408 opens A and 13409
  // opens B, although B is the third element of the array.
  service->operationItems = {{"A", esf_test::kRecordingItemClsid, 0, {}, 1},
                             {nullptr, CLSID_NULL, 0, {}, 0},
                             {"B", esf_test::kRecordingItemClsid2, 0, {}, 1}};
  // The four calls run in a fixed order, and the first failure ends it. When BeginEdit fails,
  // neither the dialog nor EndEdit follows.
  const struct {
    UINT command;
    HRESULT load, begin;
    std::vector<std::string> log;
  } cases[] = {
      {13408, S_OK, S_OK, {"A Load", "A BeginEdit", "A EditInDialog", "A EndEdit"}},
      {13409, S_OK, S_OK, {"B Load", "B BeginEdit", "B EditInDialog", "B EndEdit"}},
      {13410, S_OK, S_OK, {}},  // past the items
      {13408, E_ACCESSDENIED, S_OK, {"A Load"}},
      {13408, S_OK, E_FAIL, {"A Load", "A BeginEdit"}},
  };
  for (const auto& c : cases) {
    classes.script.log.clear();
    classes.script.loadResult = c.load;
    classes.script.beginEditResult = c.begin;
    // The command counts as handled even when the item fails; the failure is shown to the user as
    // a tip.
    EXPECT_EQ(S_OK, service->OnCmd(c.command, 0));
    EXPECT_EQ(c.log, classes.script.log) << c.command;
  }
  // The two failures were reported at the view.
  EXPECT_EQ(2u, driver_.tips.size());

  // A right that is not held shows the host's tip and opens nothing.
  Exec(L"UPDATE pd_Uzytkownik SET uz_Administrator = 0 WHERE uz_Id = 1");
  classes.script.log.clear();
  classes.script.loadResult = S_OK;
  // The tips of the two failures are removed, so the single one expected below belongs to this
  // command.
  driver_.tips.clear();
  EXPECT_EQ(S_OK, service->OnCmd(13408, 0));
  EXPECT_TRUE(classes.script.log.empty());
  ASSERT_EQ(1u, driver_.tips.size());
  EXPECT_EQ("Brak uprawnienia nr 1440 do wykonania tej operacji.", driver_.tips[0].text);
}

TEST_F(ServiceView, OnlyThePanesDataMessageRefreshesAndTheViewIgnoresClose) {
  TestService* service = MakeService(1);
  HWND view = service->View()->m_hWnd;
  // The row is added behind the service's back. As long as nothing refreshes the grid it goes on
  // showing three rows while the table has four.
  Exec(L"INSERT INTO tst_Pozycja (tp_Id, tp_Nazwa, tp_Kwota) VALUES (4, 'Czwarta', 40)");
  CBaseGrid* grid = service->View()->GetUpperContainer().GetGrid();
  SendMessage(view, VKT_WM_PANE_DATA_CHANGED, 1, LPARAM(view));  // not from a pane
  SendMessage(view, VKT_WM_PANE_DATA_CHANGED, 0, 0);
  EXPECT_EQ(3, grid->GetRecordCountFromRecordset());
  // The default handling of WM_CLOSE would destroy the window.
  SendMessage(view, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(view));
  // The filter text of the view narrows the upper list at once.
  service->View()->SetFilterSql("tp_Kwota >= 30");
  // Rows 3 and 4, with 30 and 40, pass the filter. Finding both shows that the list was read
  // again, as the fourth row was not in the earlier recordset.
  EXPECT_EQ(2, grid->GetRecordCountFromRecordset());
}

}  // namespace
