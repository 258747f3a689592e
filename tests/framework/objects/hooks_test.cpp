// The services around the roads: state-change observers, the change log and trace written by the
// roads, the host's per-object-type handler, named parameters, the default print template, the XML
// serializer hooks, texts by key and the comparison with the stored row.
#include "framework/objects/object_types.h"
#include "morfalon/process_state.h"
#include "morfalon/rt_instance.h"
#include "platform/msxml/msxml.h"
#include "tests/framework/objects/lifecycle_fixture.h"
#include "tests/static_class_factory.h"

namespace {

using esf_test::Ref;
using lifecycle_test::LifecycleFixture;
using lifecycle_test::LifecycleObject;
using lifecycle_test::Observer;

// Adds to the lifecycle fixture a way to set the logging level of an object type and to read the
// change log back with plain SQL, so that the tests judge logging by the stored rows and not by
// what the object says of itself.
class Hooks : public LifecycleFixture {
 protected:
  // Inserts a row and replaces none, so call it once for a type in a test, before the object under
  // test does its work. The type must equal the one later given to SetLogType.
  void Level(LONG type, LONG level) {
    Plain()->Execute((L"INSERT INTO pel_SzpiegParametr (pelspt_Typ, pelspt_TypEx, pelspt_Stan) VALUES (" +
                      std::to_wstring(type) + L", 0, " + std::to_wstring(level) + L")")
                         .c_str());
  }
  // The entries of the operation whose snapshot holds the text.
  LONG Snapshots(const std::wstring& text, LONG operation) {
    // The text goes straight into the LIKE pattern: a quote in it would end the SQL literal, and a
    // percent sign or underscore acts as a wildcard. An underscore still matches itself, so an
    // element such as <sfn_Nazwa> is found.
    return static_cast<LONG>(Scalar(L"SELECT COUNT(*) FROM pel_Szpieg WHERE pels_TypOperacji = " +
                                    std::to_wstring(operation) + L" AND CAST(pels_ObiektXml AS TEXT) LIKE '%" + text +
                                    L"%'"));
  }
  // The operations logged for an object, in order.
  std::vector<LONG> Logged(LONG id) {
    std::vector<LONG> operations;
    // Ordering by rowid gives the order of insertion, which the comparisons with vectors such as
    // {0, 1, 2} depend on.
    _RecordsetPtr rs = Plain()->Execute(
        (L"SELECT pels_TypOperacji FROM pel_Szpieg WHERE pels_IdObiektu = " + std::to_wstring(id) + L" ORDER BY rowid")
            .c_str());
    for (; !rs->GetadoEOF(); rs->MoveNext()) operations.push_back(static_cast<LONG>(rs->GetCollect(_variant_t(0L))));
    return operations;
  }
};

// ---- observers -----------------------------------------------------------------------------------
TEST_F(Hooks, ObserversAreToldOnceEachAndAFailureBeforeSavingStopsTheSave) {
  Ref<LifecycleObject> o(new LifecycleObject());
  Observer first, second;
  ASSERT_EQ(S_OK, o->Advise(&first));
  ASSERT_EQ(S_OK, o->Advise(&first));
  ASSERT_EQ(S_OK, o->Advise(&second));
  ASSERT_EQ(S_OK, o->Advise(nullptr));
  // One reference is the test's own and one the object's. The repeated Advise answered S_OK
  // without taking another, so an observer advised twice is still told once.
  EXPECT_EQ(2u, first.References());
  Observer stranger;
  // Taking off an observer that was never advised counts as success, so cleanup code need not know
  // whether Advise was reached.
  EXPECT_EQ(S_OK, o->Unadvise(&stranger));

  ASSERT_EQ(S_OK, o->New(Owner(), _variant_t()));
  // The first observer in the walk fails, which lets the checks below tell a walk that was cut
  // short from one that reached both observers.
  first.failOn = VKT_ON_BEFORE_SAVE;
  first.failure = HR(0x80040E2F);
  EXPECT_EQ(HR(0x80040E2F), o->Save());  // returned as it came
  EXPECT_EQ((std::vector<LONG>{VKT_ON_BEFORE_SAVE, VKT_ON_ROLLED_BACK}), first.events);
  // The walk before saving ends at the first failure, so the second observer hears nothing of it.
  // The rollback walk is a separate one and reaches both.
  EXPECT_EQ((std::vector<LONG>{VKT_ON_ROLLED_BACK}), second.events);  // never told of the save
  EXPECT_EQ(0, Headers());

  // Without a transaction the save goes on.
  first.events.clear();
  // The events are cleared but failOn stays set, so the next save meets the same failure before
  // saving and the vectors hold that save alone.
  second.events.clear();
  EXPECT_EQ(S_OK, o->SetUseTransaction(0));
  ASSERT_EQ(S_OK, o->Save());
  // Here the failure before saving does not stop the save, and the committed event is sent even
  // though the object was told to use no transaction.
  EXPECT_EQ((std::vector<LONG>{VKT_ON_BEFORE_SAVE, VKT_ON_SAVED, VKT_ON_COMMITTED}), first.events);
  EXPECT_EQ((std::vector<LONG>{VKT_ON_SAVED, VKT_ON_COMMITTED}), second.events);  // the failure still ends that walk
  EXPECT_EQ(1, Headers());

  // The observers were declared after the object, so they are destroyed before it. Taken off here,
  // they leave the object no pointer to a dead observer; the count of 1 shows that its reference
  // was given back.
  EXPECT_EQ(S_OK, o->Unadvise(&first));
  EXPECT_EQ(1u, first.References());
  EXPECT_EQ(S_OK, o->Unadvise(&second));
}

// ---- change log and trace ------------------------------------------------------------------------
TEST_F(Hooks, SavesAndDeletesAreLoggedAtTheHostsLevel) {
  // At this level the new object, its edit and its delete each leave an entry, with the operations
  // 0, 1 and 2 in that order.
  Level(447, 2);
  Ref<LifecycleObject> o(new LifecycleObject());
  EXPECT_EQ(S_OK, o->SetLogType(447));
  ASSERT_EQ(S_OK, o->New(Owner(), _variant_t()));
  o->Put(L"sfn_Nazwa", _variant_t(L"Logowane"));
  ASSERT_EQ(S_OK, o->Save());
  const LONG id = static_cast<LONG>(o->Id());
  EXPECT_EQ((std::vector<LONG>{0}), Logged(id));
  // The entry carries the object's state as XML, one element for a column, so the name put before
  // the save can be looked up in it.
  EXPECT_EQ(1, Snapshots(L"<sfn_Nazwa>Logowane</sfn_Nazwa>", 0));

  // A second object reads the stored header, so the edit is logged for the same id by an object
  // that did not create the row.
  Ref<LifecycleObject> e(new LifecycleObject());
  EXPECT_EQ(S_OK, e->SetLogType(447));
  ASSERT_EQ(S_OK, e->Load(Owner(), _variant_t(id)));
  ASSERT_EQ(S_OK, e->BeginEdit());
  ASSERT_EQ(S_OK, e->Save());
  ASSERT_EQ(S_OK, e->EndEdit());
  EXPECT_EQ((std::vector<LONG>{0, 1}), Logged(id));

  // A failed save takes its entry with it.
  Observer failing;
  // This observer fails after the row and its log entry were written but before the commit, so the
  // entry can vanish only by the rollback. The log must still read {0, 1} afterwards.
  failing.failOn = VKT_ON_SAVED;
  ASSERT_EQ(S_OK, e->BeginEdit());
  ASSERT_EQ(S_OK, e->Advise(&failing));
  EXPECT_TRUE(FAILED(e->Save()));
  EXPECT_EQ((std::vector<LONG>{0, 1}), Logged(id));
  // Without this the observer would fail the later work of the same object as well, and would be
  // destroyed while still advised.
  EXPECT_EQ(S_OK, e->Unadvise(&failing));
  ASSERT_EQ(S_OK, e->EndEdit());

  // The load is traced; the delete is logged and the traces go.
  EXPECT_FALSE(CPelTrace::GetTraces(447, id).empty());
  ASSERT_EQ(S_OK, e->Delete(Owner(), _variant_t(id)));
  EXPECT_EQ((std::vector<LONG>{0, 1, 2}), Logged(id));
  EXPECT_TRUE(CPelTrace::GetTraces(447, id).empty());
}

TEST_F(Hooks, ADeletedObjectNeverLoggedHasItsStateAsReadOnRecord) {
  Level(447, 1);
  const LONG id = StoreHeader(L"Stare");
  Ref<LifecycleObject> o(new LifecycleObject());
  EXPECT_EQ(S_OK, o->SetLogType(447));
  ASSERT_EQ(S_OK, o->Load(Owner(), _variant_t(id)));
  ASSERT_EQ(S_OK, o->Delete(Owner(), _variant_t(id)));
  // The log held nothing for this header, so the delete leaves two entries: 0 with the state as it
  // was read, then 2 for the delete itself. Without the first, the log would not show what was
  // deleted.
  EXPECT_EQ((std::vector<LONG>{0, 2}), Logged(id));
  EXPECT_EQ(1, Snapshots(L"<sfn_Nazwa>Stare</sfn_Nazwa>", 0));
}

TEST_F(Hooks, NothingIsLoggedForATypeTheHostDoesNotLog) {
  // There is a parameter row for the type, but its level is 0. This is a different case from the
  // untyped object below, which has no type to look up.
  Level(447, 0);
  Ref<LifecycleObject> o(new LifecycleObject());
  EXPECT_EQ(S_OK, o->SetLogType(447));
  ASSERT_EQ(S_OK, o->New(Owner(), _variant_t()));
  ASSERT_EQ(S_OK, o->Save());
  ASSERT_EQ(S_OK, o->Delete(Owner(), o->Id()));
  Ref<LifecycleObject> untyped(new LifecycleObject());  // no log type: nothing asked, nothing written
  ASSERT_EQ(S_OK, untyped->New(Owner(), _variant_t()));
  ASSERT_EQ(S_OK, untyped->Save());
  // The count covers the whole table and not one id, so it speaks for both the typed and the
  // untyped object.
  EXPECT_EQ(0, Count(L"pel_Szpieg"));
  EXPECT_TRUE(CPelTrace::GetTraces(0, static_cast<LONG>(untyped->Id())).empty());
}

// ---- the default own flag ------------------------------------------------------------------------
TEST_F(Hooks, TheDefaultFlagIsSetWithTheSaveAndRemovedWithTheDelete) {
  // Flag 5 is marked as the default of group 10. The object is given the same group below, and the
  // flag is expected to follow from that alone.
  Plain()->Execute(
      L"INSERT INTO fl__Flagi (flg_Id, flg_IdGrupy, flg_Numer, flg_Text, flg_Domyslna) VALUES (5, 10, 1, 'Pilne', 1)");
  Ref<LifecycleObject> o(new LifecycleObject());
  ASSERT_EQ(S_OK, o->SetAutoFlagGroup(10));
  ASSERT_EQ(S_OK, o->New(Owner(), _variant_t()));
  Observer failing;
  failing.failOn = VKT_ON_SAVED;
  ASSERT_EQ(S_OK, o->Advise(&failing));
  EXPECT_TRUE(FAILED(o->Save()));
  // The flag is written inside the save's transaction. Written outside it, a value would be left
  // behind for an object that was never stored.
  EXPECT_EQ(0, Count(L"fl_Wartosc"));  // gone with the failed save
  EXPECT_EQ(S_OK, o->Unadvise(&failing));

  // After the failed save the same object can be saved again without another New, and this time
  // the flag stays.
  ASSERT_EQ(S_OK, o->Save());
  const LONG id = static_cast<LONG>(o->Id());
  // The object was given no log type, and its flag value is found under object type 0.
  EXPECT_EQ(_variant_t(5L),
            Scalar(L"SELECT flw_IdFlagi FROM fl_Wartosc WHERE flw_IdGrupyFlag = 10 AND flw_TypObiektu = 0 "
                   L"AND flw_IdObiektu = " +
                   std::to_wstring(id)));
  ASSERT_EQ(S_OK, o->Delete(Owner(), _variant_t(id)));
  EXPECT_EQ(0, Count(L"fl_Wartosc"));
}

// ---- the host's per-object-type handler ----------------------------------------------------------
struct Handler : esf_test::ComFake<IObslugaPdm> {
  // Notes the call before answering, so a notice that is answered with a refusal is counted as
  // well.
  [[nodiscard]] HRESULT Notify(LONG type, LONG subType, LONG objectId, LONG mode, VARIANT_BOOL flag) override {
    calls.push_back({type, subType, objectId, mode, flag});
    return answer;
  }
  struct Call {
    LONG type, subType, objectId, mode;
    VARIANT_BOOL flag;
  };
  std::vector<Call> calls;
  HRESULT answer = S_OK;
};

// Hands out the test's one handler instead of a new object. QueryInterface adds a reference for
// each caller, which is why the test can check at the end that they were all given back.
struct HandlerFactory : esf_test::StaticClassFactory {
  Handler* handler = nullptr;
  [[nodiscard]] HRESULT CreateInstance(IUnknown*, REFIID riid, void** ppv) override {
    return handler->QueryInterface(riid, ppv);
  }
};

// The host as the process's instance, in ERP mode with document management on.
class HandlerNotices : public Hooks {
 protected:
  void SetUp() override {
    Hooks::SetUp();
    // The host is reached through the global interface table: the process state holds a cookie and
    // no pointer. The base SetUp must have run first, because Host() and Plain() are used here.
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_ALL, IID_IGlobalInterfaceTable,
                                     reinterpret_cast<void**>(&git_)));
    ASSERT_EQ(S_OK, git_->RegisterInterfaceInGlobal(Host(), IID_IVktInstance, &cookie_));
    VxlGetProcessState()->m_dwInstanceCookie = cookie_;
    CRtInstance::SetERP(true);
    // An UPDATE adds no row, so this relies on the fixture's database already having one in
    // sy_Parametr.
    Plain()->Execute(L"UPDATE sy_Parametr SET syp_PdmType = 1");
    // The factory uses this pointer without a check, so it is set before the class is registered
    // and anyone can ask for an instance.
    factory_.handler = &handler_;
    ASSERT_EQ(S_OK, CoRegisterClassObject(CLSID_CoObslugaPdm, &factory_, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                          &registration_));
  }
  void TearDown() override {
    // The class registration, the ERP switch and the cookie belong to the process, and would reach
    // the tests that follow if left set. The cookie is cleared from the process state before it is
    // revoked, so that the state does not name a dead entry.
    CoRevokeClassObject(registration_);
    CRtInstance::SetERP(false);
    VxlGetProcessState()->m_dwInstanceCookie = 0;
    EXPECT_EQ(S_OK, git_->RevokeInterfaceFromGlobal(cookie_));
    git_->Release();
    Hooks::TearDown();
  }
  IGlobalInterfaceTable* git_ = nullptr;
  DWORD cookie_ = 0;
  DWORD registration_ = 0;
  Handler handler_;
  HandlerFactory factory_;
};

TEST_F(HandlerNotices, WritesAndDeletesAreToldAndALockedHandlerStopsTheSave) {
  Ref<LifecycleObject> o(new LifecycleObject());
  EXPECT_EQ(S_OK, o->SetLogType(-2));  // a host object type that takes part in document management
  ASSERT_EQ(S_OK, o->New(Owner(), _variant_t()));
  ASSERT_EQ(S_OK, o->Save());
  const LONG id = static_cast<LONG>(o->Id());
  // An assertion and not an expectation, since the lines below index into the vector. A write is
  // told with mode 0, the delete further down with mode 1.
  ASSERT_EQ(1u, handler_.calls.size());
  EXPECT_EQ(-2, handler_.calls[0].type);
  EXPECT_EQ(0, handler_.calls[0].subType);
  EXPECT_EQ(id, handler_.calls[0].objectId);
  EXPECT_EQ(0, handler_.calls[0].mode);
  EXPECT_EQ(VARIANT_FALSE, handler_.calls[0].flag);

  // The handler's "locked" is the framework's own code, and the save goes back.
  ASSERT_EQ(S_OK, o->BeginEdit());
  o->Put(L"sfn_Nazwa", _variant_t(L"Zmiana"));
  handler_.answer = VKT_E_OBJECTLOCKED;
  EXPECT_EQ(VKT_E_HANDLERLOCKED, o->Save());
  // The name was never set before the first save, so NULL is the stored value from before the
  // refused one. Had the save gone through, Zmiana would be here.
  EXPECT_EQ(VT_NULL, Scalar(L"SELECT sfn_Nazwa FROM es_SprawozdanieFinNaglowek").vt);
  handler_.answer = S_OK;
  ASSERT_EQ(S_OK, o->EndEdit());

  // Switched off by the caller: not told.
  EXPECT_EQ(S_OK, o->SetExternalNotifyMode(2));
  ASSERT_EQ(S_OK, o->BeginEdit());
  ASSERT_EQ(S_OK, o->Save());
  ASSERT_EQ(S_OK, o->EndEdit());
  // One call came from the first save and one from the refused save. The save in mode 2 added
  // none.
  EXPECT_EQ(2u, handler_.calls.size());
  EXPECT_EQ(S_OK, o->SetExternalNotifyMode(1));
  ASSERT_EQ(S_OK, o->Delete(Owner(), _variant_t(id)));
  ASSERT_EQ(3u, handler_.calls.size());
  EXPECT_EQ(1, handler_.calls[2].mode);
  // Only the test's own reference is left: after each notice the handler was released.
  EXPECT_EQ(1u, handler_.References());
}

// ---- object parameters ---------------------------------------------------------------------------
VKT_RECORDSET_DESC kParameterSets[] = {
    {0, VKT_SET_MAIN, 0, L"Header", L"es_SprawozdanieFinNaglowek", L"sfn_Id", L"", L"*", L"", 0, 0},
    {1, VKT_SET_DETAIL, 0, L"Atrybut", L"t_Atrybut", L"zqa_Id", L"zqa_IdNaglowka", L"*", L"", 0, 1},
};

class ParameterObject : public LifecycleObject {
 public:
  // The 2 is the number of entries in kParameterSets and must grow with it. Set 1 of that table
  // holds the parameters used by the test.
  ParameterObject() : LifecycleObject(kParameterSets, 2) {}
  using CComVktObject::GetParameter;
  using CComVktObject::SetParameter;
  // VariantClear frees whatever the variant held before its type is overwritten. A null log type
  // is a state of its own, in which the parameter calls answer E_NOTIMPL.
  void NullLogType() {
    VariantClear(&logType_);
    logType_.vt = VT_NULL;
  }
};

TEST_F(Hooks, ParametersAreRowsOfADetailSet) {
  Plain()->Execute(
      L"CREATE TABLE t_Atrybut (zqa_Id INTEGER PRIMARY KEY AUTOINCREMENT, zqa_IdNaglowka INT, zqa_idObiektuZq INT, "
      L"zqa_Nazwa NVARCHAR(100), zqa_Wartosc NVARCHAR(1000))");
  Ref<ParameterObject> o(new ParameterObject());
  EXPECT_EQ(S_OK, o->SetLogType(447));
  ASSERT_EQ(S_OK, o->New(Owner(), _variant_t()));
  _variant_t value;
  EXPECT_EQ(VKT_E_PARAMETERNOTFOUND, o->GetParameter(1, L"Kolor", &value));
  _variant_t null;
  null.vt = VT_NULL;
  EXPECT_TRUE(FAILED(o->SetParameter(1, L"Kolor", null)));  // nothing to convert, no row
  EXPECT_EQ(0, o->Set(1)->GetRecordCount());

  ASSERT_EQ(S_OK, o->SetParameter(1, L"Kolor", _variant_t(5L)));
  // The apostrophe is deliberate: the name has to be found again by the lookup, which would fail
  // if the quote ended a string in its condition.
  ASSERT_EQ(S_OK, o->SetParameter(1, L"Pani O'Hara", _variant_t(L"tak")));
  ASSERT_EQ(S_OK, o->GetParameter(1, L"Kolor", &value));
  // The number 5 comes back as the text 5, so a caller must not expect the type it passed in.
  EXPECT_EQ(_variant_t(L"5"), value);
  ASSERT_EQ(S_OK, o->SetParameter(1, L"Kolor", _variant_t(L"7")));
  ASSERT_EQ(S_OK, o->GetParameter(1, L"Kolor", &value));
  EXPECT_EQ(_variant_t(L"7"), value);
  ASSERT_EQ(S_OK, o->GetParameter(1, L"Pani O'Hara", &value));
  EXPECT_EQ(_variant_t(L"tak"), value);
  // Two names were used and Kolor was set twice: a second value overwrites the row and adds no
  // other.
  EXPECT_EQ(2, o->Set(1)->GetRecordCount());

  ASSERT_EQ(S_OK, o->Save());
  // The row carries the object's log type and the header's key, and the key is known only once the
  // header is stored.
  EXPECT_EQ(_variant_t(447L), Scalar(L"SELECT zqa_idObiektuZq FROM t_Atrybut WHERE zqa_Nazwa = 'Kolor'"));
  EXPECT_EQ(o->Id(), Scalar(L"SELECT zqa_IdNaglowka FROM t_Atrybut WHERE zqa_Nazwa = 'Kolor'"));

  ASSERT_EQ(S_OK, o->SetParameter(1, L"Kolor", null));  // deletes the row
  EXPECT_EQ(VKT_E_PARAMETERNOTFOUND, o->GetParameter(1, L"Kolor", &value));
  o->NullLogType();
  EXPECT_EQ(E_NOTIMPL, o->GetParameter(1, L"Pani O'Hara", &value));
  EXPECT_EQ(E_NOTIMPL, o->SetParameter(1, L"Pani O'Hara", _variant_t(1L)));
}

// ---- the default print template ------------------------------------------------------------------
class PrintObject : public esf_test::ComFake<IWydruk> {
 public:
  // Fills in 42 even when the answer is a failure, so a caller that looked at the value without
  // checking the result would be found out.
  [[nodiscard]] HRESULT GetDefaultTemplate(LONG type, LONG* templateId) override {
    asked.push_back(type);
    *templateId = 42;
    return answer;
  }
  [[nodiscard]] HRESULT SetReportType(LONG) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT SelectTemplate(LONG, LONG) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT SetPrinter(BSTR) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT SetCopies(LONG) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT PrintDirect() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT AddDataSource(_Recordset*, BSTR, BSTR) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT SetParameter(BSTR, VARIANT) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT SetOwner(IVktDataFactory*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT Print() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT SetPrintedObject(IVktItem*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT SetPrintDate(DATE) override { return E_NOTIMPL; }
  std::vector<LONG> asked;
  HRESULT answer = S_OK;
};

struct PrintFactory : esf_test::StaticClassFactory {
  PrintObject* object = nullptr;
  [[nodiscard]] HRESULT CreateInstance(IUnknown*, REFIID riid, void** ppv) override {
    return object->QueryInterface(riid, ppv);
  }
};

TEST_F(Hooks, DefaultPrintTemplatePrefersThisComputer) {
  Ref<LifecycleObject> bare(new LifecycleObject());
  LONG found = -1;
  // The -1 put in beforehand must turn into 0: the method writes its result even when it has
  // nothing to offer.
  EXPECT_EQ(S_FALSE, bare->GetDefaultPrintTemplate(0, &found));  // no owner needed to say no
  EXPECT_EQ(0, found);
  EXPECT_EQ(S_FALSE, bare->GetDefaultPrintTemplateId(&found));  // no print type set
  EXPECT_EQ(E_INVALIDARG, bare->GetDefaultPrintTemplate(7, nullptr));

  Ref<LifecycleObject> o(new LifecycleObject());
  ASSERT_EQ(S_OK, o->New(Owner(), _variant_t()));
  EXPECT_EQ(S_OK, o->SetPrintTemplateType(7));
  EXPECT_EQ(S_FALSE, o->GetDefaultPrintTemplateId(&found));
  Plain()->Execute(L"INSERT INTO wy_Wzorzec (wzw_Id, wzw_Typ) VALUES (11, 7), (12, 7)");
  Plain()->Execute(L"INSERT INTO wy_WzDomyslny (wzd_Typ, wzd_WzorzecId, wzd_NazwaKomputera) VALUES (7, 11, '')");
  ASSERT_EQ(S_OK, o->GetDefaultPrintTemplateId(&found));
  EXPECT_EQ(11, found);
  const std::wstring computer = PelGetComputerName();
  _CommandPtr insert;
  ASSERT_EQ(S_OK, insert.CreateInstance(CLSID_AdoCommand));
  // The computer's name is bound as a parameter, so the insert works whatever characters the name
  // contains.
  insert->PutRefActiveConnection(Plain());
  insert->PutCommandText(L"INSERT INTO wy_WzDomyslny (wzd_Typ, wzd_WzorzecId, wzd_NazwaKomputera) VALUES (7, 12, ?)");
  insert->GetParameters()->Append(
      insert->CreateParameter(L"", adVarWChar, adParamInput, 50, _variant_t(computer.c_str())));
  insert->Execute(nullptr, nullptr, adCmdText);
  ASSERT_EQ(S_OK, o->GetDefaultPrintTemplateId(&found));
  // Two defaults now exist for type 7, and the one naming this computer goes before the general
  // one: 12 instead of 11.
  EXPECT_EQ(computer.empty() ? 11 : 12, found);
  Plain()->Execute(
      L"INSERT INTO wy_WzDomyslny (wzd_Typ, wzd_WzorzecId, wzd_NazwaKomputera) VALUES (7, 13, 'INNY-KOMPUTER')");
  ASSERT_EQ(S_OK, o->GetDefaultPrintTemplateId(&found));
  EXPECT_EQ(computer.empty() ? 11 : 12, found);

  // With the automation product: the host's print object answers; without it, only templates that
  // exist count.
  host_->px2 = true;
  // The default row of this computer stays but points to a template that is gone, so the choice
  // falls back from 12 to 11. The print object cannot be created yet, as its class is not
  // registered.
  Plain()->Execute(L"DELETE FROM wy_Wzorzec WHERE wzw_Id = 12");
  ASSERT_EQ(S_OK, o->GetDefaultPrintTemplateId(&found));
  EXPECT_EQ(11, found);
  PrintObject print;
  PrintFactory factory;
  factory.object = &print;
  DWORD registration = 0;
  ASSERT_EQ(S_OK,
            CoRegisterClassObject(CLSID_CoWydruk, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &registration));
  ASSERT_EQ(S_OK, o->GetDefaultPrintTemplateId(&found));
  EXPECT_EQ(42, found);
  print.answer = E_FAIL;
  ASSERT_EQ(S_OK, o->GetDefaultPrintTemplateId(&found));
  // When the print object fails, its 42 is dropped and the answer comes from the tables again,
  // with 11 and S_OK.
  EXPECT_EQ(11, found);
  EXPECT_EQ((std::vector<LONG>{7, 7}), print.asked);
  EXPECT_EQ(1u, print.References());
  // The factory lives on the stack, so its registration has to end before this test returns.
  CoRevokeClassObject(registration);
}

// ---- serializer hooks ----------------------------------------------------------------------------
class XmlObject : public LifecycleObject {
 public:
  // Records only whether an element arrived, which is what the test needs, then goes on to the
  // base hook.
  [[nodiscard]] HRESULT XmlElementHook1(IUnknown* element) override {
    elements.push_back(element != nullptr);
    return CComVktObject::XmlElementHook1(element);
  }
  [[nodiscard]] HRESULT XmlElementHook4(IUnknown* element, LONG value) override {
    values.push_back(value);
    return CComVktObject::XmlElementHook4(element, value);
  }
  // The base hook runs, but its answer is replaced by the one set in the test, which decides
  // between S_OK and S_FALSE.
  bool XmlDocumentHook2(IUnknown* document) override {
    documents.push_back(document != nullptr);
    CComVktObject::XmlDocumentHook2(document);
    return documentAnswer;
  }
  std::vector<bool> elements, documents;
  std::vector<LONG> values;
  bool documentAnswer = true;
};

// A node whose every query fails.
struct BrokenNode : IUnknown {
  [[nodiscard]] HRESULT QueryInterface(REFIID, void** ppv) override {
    *ppv = nullptr;
    // This is not E_NOINTERFACE on purpose. A node that merely lacks the interface is passed to
    // the hook as null, while any other failure has to come back to the caller.
    return E_UNEXPECTED;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
};

TEST_F(Hooks, SerializerHooksGetTheElementOrTheDocument) {
  IXMLDOMDocument2* document = nullptr;
  ASSERT_EQ(S_OK, CreateDOMDocument60(&document));
  VARIANT_BOOL loaded = VARIANT_FALSE;
  ASSERT_EQ(S_OK, document->loadXML(_bstr_t(L"<a><b/></a>"), &loaded));
  IXMLDOMElement* root = nullptr;
  ASSERT_EQ(S_OK, document->get_documentElement(&root));

  Ref<XmlObject> o(new XmlObject());
  EXPECT_EQ(S_OK, o->OnXmlElement1(root));
  EXPECT_EQ(S_OK, o->OnXmlElement1(document));  // a document is no element
  EXPECT_EQ(S_OK, o->OnXmlElement1(nullptr));
  // The hook is called in all three cases. The document is not an element and so arrives as null,
  // just like the null pointer.
  EXPECT_EQ((std::vector<bool>{true, false, false}), o->elements);
  EXPECT_EQ(S_OK, o->OnXmlElement4(root, 9));
  EXPECT_EQ((std::vector<LONG>{9}), o->values);
  EXPECT_EQ(S_OK, o->OnXmlDocument2(document));
  o->documentAnswer = false;
  EXPECT_EQ(S_FALSE, o->OnXmlDocument2(document));
  // The root element is not a document, so the hook gets null, and the S_FALSE is still its own
  // scripted answer.
  EXPECT_EQ(S_FALSE, o->OnXmlDocument2(root));
  EXPECT_EQ((std::vector<bool>{true, true, false}), o->documents);
  BrokenNode broken;
  EXPECT_EQ(E_UNEXPECTED, o->OnXmlElement2(&broken));
  EXPECT_EQ(E_UNEXPECTED, o->OnXmlDocument1(&broken));

  root->Release();
  document->Release();
}

// ---- texts, tables and the stored row ------------------------------------------------------------
class TextObject : public LifecycleObject {
 public:
  // Reads the key as a long without checking its type, so it must be a VT_I4 variant, as the ids
  // in this test are.
  [[nodiscard]] HRESULT GetTextSql(VARIANT key, BSTR* sql) override {
    *sql = SysAllocString(
        (L"SELECT sfn_Nazwa FROM es_SprawozdanieFinNaglowek WHERE sfn_Id = " + std::to_wstring(key.lVal)).c_str());
    return S_OK;
  }
};

TEST_F(Hooks, TextsTablesAndTheStoredRow) {
  const LONG id = StoreHeader(L"Tekst");
  Ref<TextObject> t(new TextObject());
  BSTR text = nullptr;
  // The lookup needs a connection, so a missing owner is refused as a bad argument.
  EXPECT_EQ(E_INVALIDARG, t->GetTextForKey(_variant_t(id), nullptr, &text));
  ASSERT_EQ(S_OK, t->GetTextForKey(_variant_t(id), Owner(), &text));
  EXPECT_EQ(std::wstring(L"Tekst"), std::wstring(text));
  SysFreeString(text);
  ASSERT_EQ(S_OK, t->GetTextForKey(_variant_t(id + 1), Owner(), &text));
  // A key without a row is a success with a null text. The pointer freed above has been
  // overwritten, so it is not freed twice.
  EXPECT_EQ(nullptr, text);
  Ref<LifecycleObject> plain(new LifecycleObject());
  ASSERT_EQ(S_OK, plain->GetTextForKey(_variant_t(id), Owner(), &text));  // no SQL, no text
  EXPECT_EQ(nullptr, text);
  EXPECT_EQ(E_NOTIMPL, plain->GetText(0, &text));

  // A plain cast that takes no reference, so this pointer must not be released and is good only
  // while the object lives.
  IPelSpyObjTables* tables = static_cast<IPelSpyObjTables*>(plain.p);
  EXPECT_EQ(2, tables->GetTableCount());
  EXPECT_EQ(std::wstring(L"es_SprawozdanieFinElement"), tables->GetTableName(1));
  // With two tables the valid indexes are 0 and 1. Index 2 is answered with an empty name and a
  // null recordset, not with an error.
  EXPECT_EQ(std::wstring(), tables->GetTableName(2));
  EXPECT_EQ(nullptr, tables->GetTableRecordset(2, 0));

  // The stored row agrees with a freshly read one until a column of it changes.
  ASSERT_EQ(S_OK, plain->Load(Owner(), _variant_t(id)));
  EXPECT_EQ(S_OK, plain->CompareStoredRow(0, nullptr));
  EXPECT_EQ(S_OK, plain->CompareStoredRow(0, L"sfn_Id"));
  plain->Put(L"sfn_Nazwa", _variant_t(L"Inny tekst"));
  // Put changed the row held by the object and nothing was saved, so it now differs from the one
  // in the database.
  EXPECT_EQ(S_FALSE, plain->CompareStoredRow(0, nullptr));
  // The second argument names columns, and text that is more than that is refused as a bad
  // argument.
  EXPECT_EQ(E_INVALIDARG, plain->CompareStoredRow(0, L"sfn_Id; DROP TABLE x"));
}

}  // namespace
