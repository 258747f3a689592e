// The host's rights, parameters, user and fiscal year from its tables, through a host instance that
// aggregates the data services (one COM identity answers IVktInstance and the data interfaces).
#include <sstream>
#include <vector>

#include "host/esf_cli.h"
#include "platform/base/clock.h"
#include "tests/framework/objects/test_object.h"

namespace {

using esf::host::HostDataServices;
using esf_test::HostDbFixture;
using esf_test::Ref;
using esf_test::TestObject;
using esf_test::V;

// A host instance as the stand-in host builds one: IVktInstance of its own, the data services inside.
class TestInstance : public IVktInstance {
 public:
  // The instance passes itself as the outer object and gets back two pointers: the inner IUnknown,
  // which it owns, and services_, which it only borrows for forwarding. The member initializers
  // have already run, so refs_ is 1 if Create touches the outer count.
  explicit TestInstance(esf::host::HostDatabase* db) {
    IUnknown* inner = nullptr;
    EXPECT_EQ(S_OK, HostDataServices::Create(db, this, &inner, &services_));
    inner_ = inner;
  }
  // Releasing the inner object ends the life of services_ too, so nothing may call the forwarding
  // methods after this.
  ~TestInstance() { inner_->Release(); }
  // IUnknown must be answered here and not by the inner object, because COM compares identities by
  // that pointer. Other interfaces come from inner_, whose own QueryInterface must not delegate
  // back to this one, or the two would call each other without end.
  [[nodiscard]] HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IVktInstance) {
      *ppv = static_cast<IVktInstance*>(this);
      AddRef();
      return S_OK;
    }
    return inner_->QueryInterface(riid, ppv);
  }
  ULONG AddRef() override { return ++refs_; }
  // Reaching zero deletes nothing, since the tests keep the instance on the stack. The count
  // serves only to show whether references balance.
  ULONG Release() override { return --refs_; }

  [[nodiscard]] HRESULT RightCheck(LONG right, BSTR* info) override { return services_->RightCheck(right, info); }
  [[nodiscard]] HRESULT RefreshAllServices(REFCLSID clsid, tagRefreshType kind, VARIANT context) override {
    // A context that is not a VT_I4 is recorded as -1, so a broadcast with the wrong kind of id
    // still appears in the list and fails the comparison there.
    refreshes.push_back({clsid, kind, context.vt == VT_I4 ? context.lVal : -1});
    return S_OK;
  }
  [[nodiscard]] HRESULT GetParam(LONG number, IUnknown** value) override { return services_->GetParam(number, value); }
  [[nodiscard]] HRESULT GetParamFromDb(LONG number, IUnknown** value) override {
    return services_->GetParamFromDb(number, value);
  }
  [[nodiscard]] HRESULT GetParamFromDbEx(LONG number, VARIANT context, VARIANT extra, IUnknown** value) override {
    return services_->GetParamFromDbEx(number, context, extra, value);
  }
  [[nodiscard]] HRESULT ShowInfoTip(BSTR, BSTR, HWND) override { return S_OK; }
  [[nodiscard]] HRESULT ShowInfoTipEx(BSTR, BSTR, BSTR, HWND) override { return S_OK; }
  [[nodiscard]] HRESULT SetLastTriggerError(BSTR) override { return S_OK; }
  [[nodiscard]] HRESULT RightShowTip(LONG, HWND) override { return S_OK; }
  [[nodiscard]] HRESULT GetConfigNode(BSTR, IXMLDOMNode**) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT IsServiceBanned(BSTR) override { return S_FALSE; }
  [[nodiscard]] HRESULT ShowInfoObject(VARIANT, VARIANT, LONG) override { return E_NOTIMPL; }

  // Returns a borrowed pointer: the caller must not release it, and it is good only while the
  // instance lives.
  IVktDataFactory* Factory() {
    IVktDataFactory* factory = nullptr;
    EXPECT_EQ(S_OK, QueryInterface(IID_IVktDataFactory, reinterpret_cast<void**>(&factory)));
    factory->Release();  // the instance outlives the test's use of it
    return factory;
  }

  struct Refresh {
    CLSID clsid;
    tagRefreshType kind;
    LONG id;
  };
  // Kept in the order of the calls, which the broadcast test relies on when it reads entries by
  // index.
  std::vector<Refresh> refreshes;
  HostDataServices* services_ = nullptr;
  // Starts at 1 for the test's own hold on the instance. A balanced test ends at 1 again.
  ULONG refs_ = 1;

 private:
  IUnknown* inner_ = nullptr;
};

class HostServices : public HostDbFixture {
 protected:
  // Clears the flag on the existing users before adding the new one as logged on, so that
  // CurrentUser finds a single row.
  void LogOn(const wchar_t* name, bool admin) {
    Plain()->Execute(L"UPDATE pd_Uzytkownik SET uz_Zalogowany = 0");
    Plain()->Execute((L"INSERT INTO pd_Uzytkownik (uz_Nazwa, uz_Administrator, uz_Zalogowany, uz_IdPoziomuUprawnien) "
                      L"VALUES ('" +
                      std::wstring(name) + L"', " + (admin ? L"1" : L"0") + L", 1, 1)")
                         .c_str());
  }
  LONG CurrentUser() { return static_cast<LONG>(Scalar(L"SELECT uz_Id FROM pd_Uzytkownik WHERE uz_Zalogowany = 1")); }
  // The right goes to whoever is logged on at this moment, so LogOn has to come first.
  void Grant(LONG right) {
    Plain()->Execute((L"INSERT INTO pd_UzytkownikUprawnienie VALUES (" + std::to_wstring(CurrentUser()) + L", " +
                      std::to_wstring(right) + L")")
                         .c_str());
  }
};

// Walks the identity both ways: from a data interface to IUnknown and to IVktInstance, and from
// the instance to IUnknown. Both IUnknown pointers must be equal, as COM requires of one object.
TEST_F(HostServices, OneIdentityAnswersTheInstanceAndTheDataInterfaces) {
  TestInstance instance(db_.get());
  IUnknown* a = nullptr;
  IUnknown* b = nullptr;
  IHostFiscalYear* year = nullptr;
  ASSERT_EQ(S_OK, instance.Factory()->QueryInterface(IID_IHostFiscalYear, reinterpret_cast<void**>(&year)));
  ASSERT_EQ(S_OK, year->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a)));
  ASSERT_EQ(S_OK, instance.QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b)));
  EXPECT_EQ(a, b);
  IVktInstance* back = nullptr;
  ASSERT_EQ(S_OK, year->QueryInterface(IID_IVktInstance, reinterpret_cast<void**>(&back)));
  EXPECT_EQ(static_cast<IVktInstance*>(&instance), back);
  back->Release();
  a->Release();
  b->Release();
  year->Release();
  // The references held in year, a, b and back were each released once, so the count is back at
  // its initial 1. A higher number means that a reference leaked.
  EXPECT_EQ(1u, instance.refs_);
}

TEST_F(HostServices, RightsComeFromTheUsersTable) {
  TestInstance instance(db_.get());
  BSTR info = nullptr;
  // No right was granted to this user, so success here comes from being an administrator, and info
  // stays null with nothing to free.
  EXPECT_EQ(S_OK, instance.RightCheck(5302, &info));  // the first user is an administrator
  EXPECT_EQ(nullptr, info);

  LogOn(L"Księgowa", false);
  Grant(5301);
  EXPECT_EQ(S_OK, instance.RightCheck(5301, &info));
  // 5301 is the only right granted, so 5303 is refused. The refusal allocates the text in info,
  // and the caller frees it.
  EXPECT_EQ(esf::host::HOST_E_NORIGHT, instance.RightCheck(5303, &info));
  ASSERT_NE(nullptr, info);
  EXPECT_EQ(std::wstring(L"Brak uprawnienia nr 5303 do wykonania tej operacji."), std::wstring(info));
  SysFreeString(info);

  // An object with rights enforced asks the host, and a refusal carries the host's text.
  Ref<TestObject> header(new TestObject());
  EXPECT_EQ(S_OK, header->SetCheckRights(1));
  // Only the first of these ids is granted to the user. Adding therefore succeeds, while BeginEdit
  // is refused with a text that names 5302, the second id.
  EXPECT_EQ(S_OK, header->SetRightIds(5301, 5302, 5303, 5304, 0));
  ASSERT_EQ(S_OK, header->New(instance.Factory(), _variant_t()));
  ASSERT_EQ(S_OK, header->Save());
  _variant_t id;
  EXPECT_EQ(S_OK, header->GetId(&id));
  ASSERT_EQ(S_OK, header->Load(instance.Factory(), id));
  EXPECT_EQ(esf::host::HOST_E_NORIGHT, header->BeginEdit());
  IErrorInfo* error = nullptr;
  // GetErrorInfo hands over the thread's error object and clears it, so it has to be read before
  // another failing call replaces it. It returns S_FALSE when there is none, which the assertion
  // would catch.
  ASSERT_EQ(S_OK, GetErrorInfo(0, &error));
  BSTR text = nullptr;
  EXPECT_EQ(S_OK, error->GetDescription(&text));
  EXPECT_EQ(std::wstring(L"Brak uprawnienia nr 5302 do wykonania tej operacji."), std::wstring(text));
  SysFreeString(text);
  error->Release();
  EXPECT_EQ(esf::host::HOST_E_NORIGHT, header->Delete(instance.Factory(), id));
  // The refusals must leave nothing behind: the saved row survives the refused Delete, and the
  // refused BeginEdit leaves no lock row.
  EXPECT_EQ(1, Count(L"es_SprawozdanieFinNaglowek"));
  EXPECT_EQ(0, Count(L"pel_blokada"));
}

TEST_F(HostServices, SavesAndDeletesBroadcastTheirChange) {
  TestInstance instance(db_.get());
  Ref<TestObject> header(new TestObject());
  ASSERT_EQ(S_OK, header->New(instance.Factory(), _variant_t()));
  ASSERT_EQ(S_OK, header->Save());
  _variant_t id;
  EXPECT_EQ(S_OK, header->GetId(&id));
  ASSERT_EQ(S_OK, header->Load(instance.Factory(), id));
  ASSERT_EQ(S_OK, header->BeginEdit());
  ASSERT_EQ(S_OK, header->Save());
  ASSERT_EQ(S_OK, header->EndEdit());
  ASSERT_EQ(S_OK, header->Delete(instance.Factory(), id));
  // Two saves and one delete give three entries. Load, BeginEdit and EndEdit must add none. The
  // size is asserted first because the lines below index the vector.
  ASSERT_EQ(3u, instance.refreshes.size());
  EXPECT_EQ(rhtPostAdd, instance.refreshes[0].kind);
  EXPECT_EQ(rhtPostEdit, instance.refreshes[1].kind);
  EXPECT_EQ(rhtPostDelete, instance.refreshes[2].kind);
  for (const auto& r : instance.refreshes) {
    EXPECT_EQ(esf_test::kTestClsid, r.clsid);
    EXPECT_EQ(id.lVal, r.id);
  }

  Ref<TestObject> quiet(new TestObject());
  // Suppression is set before New and Save, so the count below stays at the 3 entries from the
  // first object.
  EXPECT_EQ(S_OK, quiet->SuppressRefresh());
  ASSERT_EQ(S_OK, quiet->New(instance.Factory(), _variant_t()));
  ASSERT_EQ(S_OK, quiet->Save());
  EXPECT_EQ(3u, instance.refreshes.size());
}

TEST_F(HostServices, ParametersUserAndFiscalYearComeFromTheHostTables) {
  // The date set here is what the VT_DATE check further down reads; a null column would come back
  // as VT_NULL.
  Plain()->Execute(L"UPDATE bl_Blokada SET bl_BlokadaKlv = '2019-03-31 00:00:00'");
  Plain()->Execute(L"INSERT INTO pel_SzpiegParametr VALUES (447, 0, 2)");
  Plain()->Execute(L"UPDATE sy_Parametr SET syp_PdmType = 1");
  // Pairs a parameter number with a column that its recordset must carry. Only the presence of the
  // column is tested, not its value.
  struct Case {
    LONG number;
    const wchar_t* field;
  } cases[] = {
      {240, L"bl_BlokadaKlv"}, {277, L"pelspt_Stan"}, {716, L"syp_PdmType"}, {6, L"uz_RodzajInfoOWierszachListy"}};
  for (const Case& c : cases) {
    IUnknown* value = nullptr;
    ASSERT_EQ(S_OK, services_->GetParam(c.number, &value)) << c.number;
    // The smart pointer queries for the recordset interface and takes a reference of its own, so
    // the raw one can be released at once. It is null if the object is no recordset, hence the
    // check that follows.
    _RecordsetPtr rs(value);
    value->Release();
    ASSERT_TRUE(rs) << c.number;
    ASSERT_FALSE(rs->GetadoEOF()) << c.number;
    // GetCollect throws when the recordset has no column of that name.
    EXPECT_NO_THROW(rs->GetCollect(_variant_t(c.field))) << c.number;
  }
  IUnknown* value = nullptr;
  // A number the host does not know is an error, not an empty recordset.
  EXPECT_EQ(E_INVALIDARG, services_->GetParam(1234, &value));
  ASSERT_EQ(S_OK, services_->GetParamFromDbEx(240, V(-999), V(0), &value));
  _RecordsetPtr lockDate(value);
  value->Release();
  EXPECT_EQ(VT_DATE, lockDate->GetCollect(_variant_t(L"bl_BlokadaKlv")).vt);

  IVktUserContext* user = nullptr;
  ASSERT_EQ(S_OK, factory_->QueryInterface(IID_IVktUserContext, reinterpret_cast<void**>(&user)));
  LONG id = 0;
  BSTR name = nullptr;
  EXPECT_EQ(S_OK, user->GetUserId(&id));
  EXPECT_EQ(1, id);
  EXPECT_EQ(S_OK, user->GetUserName(&name));
  EXPECT_EQ(std::wstring(L"Administrator"), std::wstring(name));
  SysFreeString(name);
  // After SysFreeString, name still holds the old non-null address, so the null expected below can
  // only have been written by this call.
  EXPECT_EQ(S_OK, user->GetPermissionUserName(&name));
  EXPECT_EQ(nullptr, name);
  user->Release();

  IHostFiscalYear* year = nullptr;
  ASSERT_EQ(S_OK, factory_->QueryInterface(IID_IHostFiscalYear, reinterpret_cast<void**>(&year)));
  LONG yearId = 0;
  DATE first = 0, last = 0;
  EXPECT_EQ(S_OK, year->GetCurrentYearId(&yearId));
  EXPECT_GT(yearId, 0);
  EXPECT_EQ(S_OK, year->GetCurrentYearDates(&first, &last));
  // The expected bounds are built from the program's own clock: for a today of 30 June 2025 they
  // are 1 January and 31 December 2025.
  SYSTEMTIME today{};
  VariantTimeToSystemTime(EsfToday(), &today);
  EXPECT_EQ(EsfDate(today.wYear, 1, 1), first);
  EXPECT_EQ(EsfDate(today.wYear, 12, 31), last);
  // The same year object answered with an id a moment ago. Failing now shows that it reads the
  // table on each call and does not fall back on an earlier year.
  Plain()->Execute(L"UPDATE pd_RokObrotowy SET robr_Biezacy = 0");
  EXPECT_EQ(E_FAIL, year->GetCurrentYearId(&yearId));
  year->Release();
}

TEST(EsfInit, MakesADatabaseOnceAndRefusesToOverwrite) {
  // The process id keeps test runs going on at the same time from sharing a file. A leftover from
  // an earlier process with that id is removed first, as init would refuse to overwrite it.
  const std::filesystem::path file = esf_test::TempDir() / ("esf-d-init-" + std::to_string(getpid()) + ".db");
  std::filesystem::remove(file);
  std::ostringstream out, err;
  EXPECT_EQ(0, EsfMain({"init", "--db", file.string()}, out, err)) << err.str();
  EXPECT_EQ(S_OK, esf::host::CheckHostDatabase(file.wstring()));
  // The second run also covers the --db=file spelling. It must exit with 1 and name the existing
  // file in its error text.
  EXPECT_EQ(1, EsfMain({"init", "--db=" + file.string()}, out, err));
  EXPECT_NE(std::string::npos, err.str().find(file.string()));
  std::filesystem::remove(file);
}

}  // namespace

namespace {

using esf_test::HostDbFixture;

class HostProcedures : public HostDbFixture {
 protected:
  // Runs a stored procedure on the plain connection, so it takes part in a transaction the test
  // has open there. It returns void because ASSERT_EQ needs that, and a failed assertion leaves
  // only this helper, not the test.
  void Call(const wchar_t* name, std::initializer_list<std::pair<const wchar_t*, _variant_t>> values) {
    _CommandPtr command;
    ASSERT_EQ(S_OK, command.CreateInstance(CLSID_AdoCommand));
    command->PutRefActiveConnection(Plain());
    command->PutCommandText(name);
    command->PutCommandType(adCmdStoredProc);
    // Strings go as adVarWChar and other values as 4-byte integers. The extra 1 in the size keeps
    // it above zero for an empty string, since ADO rejects a variable-length parameter of size 0;
    // "Pierwszy" gets 9.
    for (const auto& v : values)
      command->GetParameters()->Append(
          command->CreateParameter(v.first, v.second.vt == VT_BSTR ? adVarWChar : adInteger, adParamInput,
                                   v.second.vt == VT_BSTR ? LONG(SysStringLen(v.second.bstrVal)) + 1 : 4, v.second));
    command->Execute(nullptr, nullptr, LONG(adCmdStoredProc) | LONG(adExecuteNoRecords));
  }
};

TEST_F(HostProcedures, FlagProceduresSetAppendAndRemoveAFlagOnTheCallersConnection) {
  // The procedures have to work inside a transaction that the caller began, and the rollback at
  // the end undoes their writes.
  Plain()->BeginTrans();
  Call(L"spFlaguj", {{L"@IdGrupyFlag", _variant_t(3)},
                     {L"@IdUzytkownika", _variant_t(1)},
                     {L"@IdObiektu", _variant_t(10)},
                     {L"@IdFlagi", _variant_t(5)},
                     {L"@Komentarz", _variant_t(L"Pierwszy")}});
  Call(L"spDopiszKomentarz", {{L"@IdGrupyFlag", _variant_t(3)},
                              {L"@TypObiektu", _variant_t(0)},
                              {L"@IdObiektu", _variant_t(10)},
                              {L"@Komentarz", _variant_t(std::wstring(1200, L'x'))},
                              {L"@IdUzytkownika", _variant_t(1)},
                              {L"@IdFlagi", _variant_t(5)}});
  EXPECT_EQ(5, static_cast<LONG>(Scalar(L"SELECT flw_IdFlagi FROM fl_Wartosc WHERE flw_IdObiektu = 10")));
  // There is no WHERE clause here: the query counts on the appended comment having gone into the
  // existing row, not into a second one.
  const std::wstring comment(static_cast<_bstr_t>(Scalar(L"SELECT flw_Komentarz FROM fl_Wartosc")));
  // "Pierwszy" has 8 characters and the appended text 1200. Of the 1208 together, the first 1000
  // are kept: the old comment and 992 of the new characters, joined without a separator.
  EXPECT_EQ(1000u, comment.size());
  EXPECT_EQ(0u, comment.find(L"Pierwszyxxx"));
  Call(L"spZdejmijFlage",
       {{L"@IdGrupyFlag", _variant_t(3)}, {L"@IdUzytkownika", _variant_t(1)}, {L"@IdObiektu", _variant_t(10)}});
  // Removing the flag deletes the row along with its comment, instead of leaving one with an empty
  // flag.
  EXPECT_EQ(0, Count(L"fl_Wartosc"));
  Plain()->RollbackTrans();
}

}  // namespace
