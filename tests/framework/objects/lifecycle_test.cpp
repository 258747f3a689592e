// A business object's lifecycle: new, stored, read, edited under its lock, deleted;
// what a failed save leaves behind; rights on every road; the broadcasts after saving and deleting;
// validation; duplicating.
#include "tests/framework/objects/lifecycle_fixture.h"

namespace {

using esf_test::Ref;
using lifecycle_test::LifecycleFixture;
using lifecycle_test::LifecycleObject;
using lifecycle_test::Observer;

constexpr HRESULT kDbFailure = HR(0x80040F20);      // the framework's code of a database failure
constexpr HRESULT kDbConcurrency = HR(0x80040F1A);  // changed or deleted by another user since it was read

class Lifecycle : public LifecycleFixture {
 protected:
  // A header stored through the roads; its id.
  LONG SaveNewHeader(const wchar_t* name) {
    Ref<LifecycleObject> o(new LifecycleObject());
    EXPECT_EQ(S_OK, o->New(Owner(), _variant_t()));
    o->Put(L"sfn_Nazwa", _variant_t(name));
    EXPECT_EQ(S_OK, o->Save());
    return static_cast<LONG>(o->Id());
  }
  LONG Level() {
    LONG level = -1;
    EXPECT_EQ(S_OK, Plain()->get_TransactionLevel(&level));
    return level;
  }
  _variant_t StoredName(LONG id) {
    return Scalar(L"SELECT sfn_Nazwa FROM es_SprawozdanieFinNaglowek WHERE sfn_Id = " + std::to_wstring(id));
  }
};

TEST_F(Lifecycle, NewIsStoredOnceThenEditedUnderItsLockAndDeleted) {
  Ref<LifecycleObject> o(new LifecycleObject());
  ASSERT_EQ(S_OK, o->New(Owner(), _variant_t()));
  EXPECT_EQ(VKT_EDIT_NEW, o->State());
  EXPECT_EQ(VT_EMPTY, o->Id().vt);
  EXPECT_EQ(S_FALSE, o->BeginEdit());  // a new object takes no lock
  EXPECT_FALSE(o->Locked());
  o->Put(L"sfn_Nazwa", _variant_t(L"Roczne"));
  ASSERT_EQ(S_OK, o->Validate());
  ASSERT_EQ(S_OK, o->Save());
  EXPECT_EQ(VKT_EDIT_EXISTING, o->State());
  const LONG id = static_cast<LONG>(o->Id());
  EXPECT_GT(id, 0);
  ASSERT_EQ(1u, host_->refreshes.size());
  EXPECT_EQ(lifecycle_test::kLifecycleClsid, host_->refreshes[0].clsid);
  EXPECT_EQ(rhtPostAdd, host_->refreshes[0].kind);
  EXPECT_EQ(id, static_cast<LONG>(host_->refreshes[0].id));

  // Stored and not begun: a second save is refused with the save message and stores nothing.
  EXPECT_EQ(kDbFailure, o->Save());
  EXPECT_NE(std::string::npos, ErrorText().find("Błąd zapisu do bazy danych."));
  EXPECT_EQ(1, Headers());
  EXPECT_EQ(1u, host_->refreshes.size());

  Ref<LifecycleObject> e(new LifecycleObject());
  ASSERT_EQ(S_OK, e->Load(Owner(), _variant_t(id)));
  EXPECT_EQ(VKT_EDIT_EXISTING, e->State());
  ASSERT_EQ(S_OK, e->BeginEdit());
  EXPECT_EQ(VKT_EDIT_EDITING, e->State());
  EXPECT_EQ(1, Locks());
  EXPECT_EQ(S_OK, e->BeginEdit());  // held already: no second row
  EXPECT_EQ(1, Locks());

  // Someone else cannot begin editing it meanwhile.
  Ref<LifecycleObject> other(new LifecycleObject());
  ASSERT_EQ(S_OK, other->Load(Owner(), _variant_t(id)));
  EXPECT_EQ(VKT_E_OBJECTLOCKED, other->BeginEdit());
  EXPECT_NE(std::string::npos, ErrorText().find("Obiekt jest edytowany przez innego użytkownika."));
  EXPECT_EQ(VKT_EDIT_EXISTING, other->State());

  e->Put(L"sfn_Nazwa", _variant_t(L"Roczne 2024"));
  ASSERT_EQ(S_OK, e->Save());
  EXPECT_EQ(VKT_EDIT_EDITING, e->State());  // an edited object keeps its lock until EndEdit
  EXPECT_TRUE(e->Locked());
  EXPECT_EQ(_variant_t(L"Roczne 2024"), StoredName(id));
  ASSERT_EQ(2u, host_->refreshes.size());
  EXPECT_EQ(rhtPostEdit, host_->refreshes[1].kind);
  EXPECT_EQ(id, static_cast<LONG>(host_->refreshes[1].id));
  ASSERT_EQ(S_OK, e->EndEdit());
  EXPECT_EQ(VKT_EDIT_EXISTING, e->State());
  EXPECT_EQ(0, Locks());

  // Delete takes the lock for itself and gives it back; it deletes only what its object read, so the
  // object read before the rename is read again.
  EXPECT_EQ(kDbConcurrency, other->Delete(Owner(), _variant_t(id)));
  EXPECT_EQ(1, Headers());
  EXPECT_EQ(0, Locks());
  ASSERT_EQ(S_OK, other->Load(Owner(), _variant_t(id)));
  ASSERT_EQ(S_OK, other->Delete(Owner(), _variant_t(id)));
  EXPECT_EQ(0, Headers());
  EXPECT_EQ(0, Locks());
  EXPECT_EQ(VKT_EDIT_EXISTING, other->State());
  ASSERT_EQ(3u, host_->refreshes.size());
  EXPECT_EQ(rhtPostDelete, host_->refreshes[2].kind);
  EXPECT_EQ(id, static_cast<LONG>(host_->refreshes[2].id));
}

TEST_F(Lifecycle, AFailedLoadKeepsTheIdAndTheExistingState) {
  Ref<LifecycleObject> o(new LifecycleObject());
  EXPECT_EQ(VKT_E_NOCURRENTRECORD, o->Load(Owner(), _variant_t(404L)));
  EXPECT_NE(std::string::npos, ErrorText().find("Błąd odczytu z bazy danych."));
  EXPECT_EQ(VKT_EDIT_EXISTING, o->State());
  EXPECT_EQ(404, static_cast<LONG>(o->Id()));
  EXPECT_EQ(Owner(), o->GetOwner());
}

TEST_F(Lifecycle, SuppressedRefreshBroadcastsNothing) {
  Ref<LifecycleObject> o(new LifecycleObject());
  ASSERT_EQ(S_OK, o->SuppressRefresh());
  ASSERT_EQ(S_OK, o->New(Owner(), _variant_t()));
  ASSERT_EQ(S_OK, o->Save());
  ASSERT_EQ(S_OK, o->Delete(Owner(), o->Id()));
  EXPECT_TRUE(host_->refreshes.empty());
}

// A save or delete inside a caller's transaction, in a transaction of its own or in the caller's, announces
// nothing: the caller's commit may yet fail, and then nothing was stored (the caller announces what it
// committed). Outside one, each announces as before.
TEST_F(Lifecycle, ChangesInsideACallersTransactionAreNotAnnounced) {
  const LONG kept = SaveNewHeader(L"Zostaje");
  host_->refreshes.clear();
  for (const LONG own : {1L, 0L}) {
    SCOPED_TRACE(own ? "in a transaction of its own" : "in the caller's");
    LONG level = 0;
    ASSERT_EQ(S_OK, Plain()->raw_BeginTrans(&level));
    Ref<LifecycleObject> made(new LifecycleObject()), gone(new LifecycleObject());
    ASSERT_EQ(S_OK, made->SetUseTransaction(own));
    ASSERT_EQ(S_OK, made->New(Owner(), _variant_t()));
    made->Put(L"sfn_Nazwa", _variant_t(L"Nowe"));
    ASSERT_EQ(S_OK, made->Save());
    ASSERT_EQ(S_OK, gone->SetUseTransaction(own));
    ASSERT_EQ(S_OK, gone->Load(Owner(), _variant_t(kept)));
    ASSERT_EQ(S_OK, gone->Delete(Owner(), _variant_t(kept)));
    EXPECT_EQ(level, Level());
    EXPECT_TRUE(host_->refreshes.empty());
    ASSERT_EQ(S_OK, Plain()->raw_RollbackTrans());
    EXPECT_EQ(1, Headers());
    EXPECT_EQ(_variant_t(L"Zostaje"), StoredName(kept));
  }
  // Outside a transaction, its commit is the change's.
  Ref<LifecycleObject> gone(new LifecycleObject());
  ASSERT_EQ(S_OK, gone->SetUseTransaction(0));
  ASSERT_EQ(S_OK, gone->Load(Owner(), _variant_t(kept)));
  ASSERT_EQ(S_OK, gone->Delete(Owner(), _variant_t(kept)));
  ASSERT_EQ(1u, host_->refreshes.size());
  EXPECT_EQ(rhtPostDelete, host_->refreshes[0].kind);
}

// A save that fails after the factory wrote the rows: the transaction goes, and the object is what it
// was before the save, so that a second attempt stores it once.
TEST_F(Lifecycle, FailedSaveLeavesTheObjectAndTheDatabaseAsTheyWere) {
  Ref<LifecycleObject> o(new LifecycleObject());
  Observer observer;
  ASSERT_EQ(S_OK, o->Advise(&observer));
  ASSERT_EQ(S_OK, o->New(Owner(), _variant_t()));
  o->Put(L"sfn_Nazwa", _variant_t(L"Nowe"));
  ASSERT_EQ(S_OK, o->AddDetailRow(1));
  observer.failOn = VKT_ON_SAVED;  // the rows are written by then

  EXPECT_EQ(kDbFailure, o->Save());
  EXPECT_NE(std::string::npos, ErrorText().find("Błąd zapisu do bazy danych."));
  EXPECT_EQ((std::vector<LONG>{VKT_ON_BEFORE_SAVE, VKT_ON_SAVED, VKT_ON_ROLLED_BACK}), observer.events);
  EXPECT_EQ(0, Headers());
  EXPECT_EQ(0, Count(L"es_SprawozdanieFinElement"));
  EXPECT_EQ(VKT_EDIT_NEW, o->State());
  EXPECT_EQ(VT_EMPTY, o->Id().vt);
  EXPECT_EQ(-1, static_cast<LONG>(o->Field(L"sfn_Id")));
  EXPECT_EQ(-1, static_cast<LONG>(o->Field(L"sfe_IdNaglowka", 1)));
  EXPECT_TRUE(host_->refreshes.empty());

  observer.failOn = -1;
  ASSERT_EQ(S_OK, o->Save());
  EXPECT_EQ(1, Headers());
  EXPECT_EQ(1, Count(L"es_SprawozdanieFinElement"));
  const LONG id = static_cast<LONG>(o->Id());
  EXPECT_EQ(_variant_t(id), Scalar(L"SELECT sfe_IdNaglowka FROM es_SprawozdanieFinElement"));

  // An edited object keeps its state, its lock and its changes; the stored row keeps its own.
  Ref<LifecycleObject> e(new LifecycleObject());
  ASSERT_EQ(S_OK, e->Load(Owner(), _variant_t(id)));
  ASSERT_EQ(S_OK, e->BeginEdit());
  ASSERT_EQ(S_OK, e->Advise(&observer));
  e->Put(L"sfn_Nazwa", _variant_t(L"Zmienione"));
  observer.failOn = VKT_ON_SAVED;
  EXPECT_EQ(kDbFailure, e->Save());
  EXPECT_EQ(VKT_EDIT_EDITING, e->State());
  EXPECT_TRUE(e->Locked());
  EXPECT_EQ(_variant_t(L"Nowe"), StoredName(id));
  EXPECT_EQ(_variant_t(L"Zmienione"), e->Field(L"sfn_Nazwa"));
  EXPECT_EQ(1u, host_->refreshes.size());
  EXPECT_EQ(S_OK, e->Unadvise(&observer));
  EXPECT_EQ(S_OK, o->Unadvise(&observer));
  EXPECT_EQ(S_OK, e->EndEdit());
}

// The commit itself fails (a deferred constraint broken inside the save): the transaction is rolled
// back before the failure reaches the caller, and nothing of the save stays.
TEST_F(Lifecycle, FailedCommitIsRolledBackBeforeTheFailureIsReported) {
  Plain()->Execute(L"PRAGMA foreign_keys = ON");
  Plain()->Execute(L"CREATE TABLE t_Rodzic (id INTEGER PRIMARY KEY)");
  Plain()->Execute(
      L"CREATE TABLE t_Dziecko (id INTEGER PRIMARY KEY, rodzic INT REFERENCES t_Rodzic(id) DEFERRABLE INITIALLY "
      L"DEFERRED)");
  Ref<LifecycleObject> o(new LifecycleObject());
  Observer observer;
  LONG levelAtRollback = -1;
  observer.onEvent = [&](LONG event) {
    if (event == VKT_ON_SAVED) Plain()->Execute(L"INSERT INTO t_Dziecko (id, rodzic) VALUES (1, 99)");
    if (event == VKT_ON_ROLLED_BACK) levelAtRollback = Level();
  };
  ASSERT_EQ(S_OK, o->Advise(&observer));
  ASSERT_EQ(S_OK, o->New(Owner(), _variant_t()));

  const HRESULT hr = o->Save();
  EXPECT_TRUE(FAILED(hr));
  EXPECT_NE(std::string::npos, ErrorText().find("Błąd zapisu do bazy danych."));
  EXPECT_EQ((std::vector<LONG>{VKT_ON_BEFORE_SAVE, VKT_ON_SAVED, VKT_ON_ROLLED_BACK}), observer.events);
  EXPECT_EQ(0, levelAtRollback);
  EXPECT_EQ(0, Level());
  EXPECT_EQ(0, Headers());
  EXPECT_EQ(0, Count(L"t_Dziecko"));
  EXPECT_EQ(VKT_EDIT_NEW, o->State());
  EXPECT_TRUE(host_->refreshes.empty());
  EXPECT_EQ(S_OK, o->Unadvise(&observer));
}

TEST_F(Lifecycle, FailedDeleteKeepsTheRowAndEndsTheEditingItBegan) {
  const LONG id = SaveNewHeader(L"Do usunięcia");
  Ref<LifecycleObject> o(new LifecycleObject());
  Observer observer;
  ASSERT_EQ(S_OK, o->Advise(&observer));
  observer.failOn = VKT_ON_DELETED;  // after the factory deleted the rows
  observer.failure = VKT_E_QUIETFAILURE;
  EXPECT_EQ(E_FAIL, o->Delete(Owner(), _variant_t(id)));
  EXPECT_EQ(1, Headers());
  EXPECT_EQ(0, Locks());
  EXPECT_EQ(VKT_EDIT_EXISTING, o->State());
  EXPECT_EQ(1u, host_->refreshes.size());  // only the add of SaveNewHeader

  observer.failure = E_FAIL;
  EXPECT_EQ(kDbFailure, o->Delete(Owner(), _variant_t(id)));
  EXPECT_NE(std::string::npos, ErrorText().find("Błąd usunięcia z bazy danych."));
  EXPECT_EQ(1, Headers());
  EXPECT_EQ(S_OK, o->Unadvise(&observer));
}

// Every road asks for its right; a refusal comes back with the host's code and text, and the road
// does nothing else.
TEST_F(Lifecycle, ARefusedRightStopsEveryRoad) {
  const LONG id = SaveNewHeader(L"Chronione");
  RevokeRights();
  CScriptedUiDriver driver;
  CUiDriverScope scope(&driver);
  struct Case {
    const char* road;
    LONG right;
    std::function<HRESULT(LifecycleObject*)> run;
  };
  const std::vector<Case> cases = {
      {"New", 5301, [&](LifecycleObject* o) { return o->New(Owner(), _variant_t()); }},
      {"NewFromSource", 5301, [&](LifecycleObject* o) { return o->NewFromSource(Owner(), _variant_t(id)); }},
      {"BeginEdit", 5302,
       [&](LifecycleObject* o) {
         EXPECT_EQ(S_OK, o->Load(Owner(), _variant_t(id)));
         return o->BeginEdit();
       }},
      {"Attach", 5302, [&](LifecycleObject* o) { return o->Attach(Owner(), _variant_t(id)); }},
      {"Delete", 5303, [&](LifecycleObject* o) { return o->Delete(Owner(), _variant_t(id)); }},
      {"ShowInDialog", 5304, [&](LifecycleObject* o) { return o->ShowInDialog(nullptr, Host()); }},
      {"EditInDialog", 5302,
       [&](LifecycleObject* o) {
         EXPECT_EQ(S_OK, o->Load(Owner(), _variant_t(id)));
         return o->EditInDialog(nullptr, Host());
       }},
      {"DeleteWithConfirmation", 5303, [&](LifecycleObject* o) { return o->DeleteWithConfirmation(nullptr, Host()); }},
      {"PrintObject", 5305, [&](LifecycleObject* o) { return o->PrintObject(nullptr, Host()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.road);
    Ref<LifecycleObject> o(new LifecycleObject());
    EXPECT_EQ(S_OK, o->SetRightIds(5301, 5302, 5303, 5304, 5305));
    o->printAnswer = 1;
    EXPECT_EQ(esf::host::HOST_E_NORIGHT, c.run(o));
    EXPECT_EQ("Brak uprawnienia nr " + std::to_string(c.right) + " do wykonania tej operacji.", ErrorText());
    EXPECT_NE(VKT_EDIT_NEW, o->State());
    EXPECT_FALSE(o->Locked());
    EXPECT_EQ(0, o->dialogs);
    EXPECT_EQ(0, o->prints);
  }
  EXPECT_EQ(1, Headers());
  EXPECT_EQ(0, Locks());
  EXPECT_EQ(0, classObject_.made);
  EXPECT_TRUE(driver.messageBoxes.empty());
  EXPECT_EQ(1u, host_->refreshes.size());

  // Held rights, or rights not enforced, let the road go on.
  Plain()->Execute(L"INSERT INTO pd_UzytkownikUprawnienie (uzu_IdUzytkownika, uzu_IdUprawnienia) VALUES (1, 5301)");
  Ref<LifecycleObject> allowed(new LifecycleObject());
  EXPECT_EQ(S_OK, allowed->SetRightIds(5301, 5302, 5303, 5304, 5305));
  EXPECT_EQ(S_OK, allowed->New(Owner(), _variant_t()));
  Ref<LifecycleObject> unchecked(new LifecycleObject());
  EXPECT_EQ(S_OK, unchecked->SetRightIds(5301, 5302, 5303, 5304, 5305));
  EXPECT_EQ(S_OK, unchecked->SetCheckRights(0));
  EXPECT_EQ(S_OK, unchecked->Load(Owner(), _variant_t(id)));
  EXPECT_EQ(S_OK, unchecked->BeginEdit());
  EXPECT_EQ(S_OK, unchecked->EndEdit());
}

// Each operation of the rights asks the right id at its place among the five; there is no sixth.
TEST_F(Lifecycle, ARightOperationAsksItsOwnRightId) {
  RevokeRights();
  const struct {
    LONG operation;
    LONG right;
  } cases[] = {
      {vktRightAdd, 5301}, {vktRightEdit, 5302}, {vktRightDelete, 5303}, {vktRightView, 5304}, {vktRightPrint, 5305}};
  Ref<LifecycleObject> o(new LifecycleObject());
  EXPECT_EQ(S_OK, o->SetRightIds(5301, 5302, 5303, 5304, 5305));
  IVktInstance* instance = Host();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operation);
    EXPECT_EQ(esf::host::HOST_E_NORIGHT, o->CheckRight(instance, c.operation, 0));
    EXPECT_EQ("Brak uprawnienia nr " + std::to_string(c.right) + " do wykonania tej operacji.", ErrorText());
  }
  EXPECT_EQ(E_INVALIDARG, o->CheckRight(instance, vktRightOperations, 0));
  EXPECT_EQ(E_INVALIDARG, o->CheckRight(instance, -1, 0));
}

TEST_F(Lifecycle, ValidationStartsFromAnEmptyListAndChecksUniquenessWithBoundValues) {
  const LONG taken = StoreHeader(L"O''Brien");
  Ref<LifecycleObject> o(new LifecycleObject());
  o->requireName = true;
  ASSERT_EQ(S_OK, o->New(Owner(), _variant_t()));
  EXPECT_EQ(E_FAIL, o->Validate());
  LONG count = 0;
  EXPECT_EQ(S_OK, o->GetErrorCount(&count));
  EXPECT_EQ(1, count);
  EXPECT_EQ(E_FAIL, o->GetFirstFailure());
  EXPECT_EQ("Należy podać nazwę.", o->GetErrorList()->GetAt(0).strText);
  EXPECT_EQ(101, o->GetErrorList()->GetAt(0).nCtrlId);
  EXPECT_EQ(600u, o->GetErrorList()->GetAt(0).nTemplateId);

  // Corrected: nothing of the first attempt stays.
  o->Put(L"sfn_Nazwa", _variant_t(L"Inne"));
  EXPECT_EQ(S_OK, o->Validate());
  EXPECT_EQ(S_OK, o->GetErrorCount(&count));
  EXPECT_EQ(0, count);
  EXPECT_EQ(S_OK, o->GetFirstFailure());

  // A name stored elsewhere is taken; the value is compared as it is, quote and all.
  o->Put(L"sfn_Nazwa", _variant_t(L"O'Brien"));
  EXPECT_EQ(E_FAIL, o->Validate());
  EXPECT_EQ(S_OK, o->GetErrorCount(&count));
  ASSERT_EQ(1, count);
  EXPECT_EQ("Nazwa jest zajęta.", o->GetErrorList()->GetAt(0).strText);
  o->Put(L"sfn_Nazwa", _variant_t(L"x' OR '1'='1"));
  EXPECT_EQ(S_OK, o->Validate());

  // An object does not collide with its own stored row.
  Ref<LifecycleObject> own(new LifecycleObject());
  own->requireName = true;
  ASSERT_EQ(S_OK, own->Load(Owner(), _variant_t(taken)));
  EXPECT_EQ(S_OK, own->Validate());
}

TEST_F(Lifecycle, DuplicateCopiesTheRowsUnderNewTemporaryKeys) {
  const LONG source = StoreHeader(L"Źródło");
  for (int kind : {1, 3})
    Plain()->Execute((L"INSERT INTO es_SprawozdanieFinElement (sfe_IdNaglowka, sfe_Rodzaj) VALUES (" +
                      std::to_wstring(source) + L", " + std::to_wstring(kind) + L")")
                         .c_str());
  Ref<LifecycleObject> copy(new LifecycleObject());
  ASSERT_EQ(S_OK, copy->NewFromSource(Owner(), _variant_t(source)));
  EXPECT_EQ(1, classObject_.made);
  EXPECT_EQ(VKT_EDIT_NEW, copy->State());
  EXPECT_EQ(VT_EMPTY, copy->Id().vt);
  EXPECT_EQ(source, static_cast<LONG>(copy->copiedFrom));
  EXPECT_EQ(_variant_t(L"Źródło"), copy->Field(L"sfn_Nazwa"));
  EXPECT_EQ(1, static_cast<LONG>(copy->Field(L"sfn_Typ")));
  EXPECT_EQ(-1, static_cast<LONG>(copy->Field(L"sfn_Id")));
  _RecordsetPtr elements = copy->Set(1);
  ASSERT_EQ(2, elements->GetRecordCount());
  elements->MoveFirst();
  for (LONG expected : {-2, -3}) {
    EXPECT_EQ(expected, static_cast<LONG>(elements->GetCollect(_variant_t(L"sfe_Id"))));
    EXPECT_EQ(-1, static_cast<LONG>(elements->GetCollect(_variant_t(L"sfe_IdNaglowka"))));
    elements->MoveNext();
  }

  ASSERT_EQ(S_OK, copy->Save());
  const LONG id = static_cast<LONG>(copy->Id());
  EXPECT_NE(source, id);
  EXPECT_EQ(2, static_cast<LONG>(Scalar(L"SELECT COUNT(*) FROM es_SprawozdanieFinElement WHERE sfe_IdNaglowka = " +
                                        std::to_wstring(id))));
  EXPECT_EQ(2, static_cast<LONG>(Scalar(L"SELECT COUNT(*) FROM es_SprawozdanieFinElement WHERE sfe_IdNaglowka = " +
                                        std::to_wstring(source))));
}

// Rows two levels down follow the copies of their own parents, not the last parent row copied.
VKT_RECORDSET_DESC kDispatchSets[] = {
    {0, VKT_SET_MAIN, 0, L"Header", L"es_SprawozdanieFinNaglowek", L"sfn_Id", L"", L"*", L"", 0, 0},
    {1, VKT_SET_DETAIL, 0, L"Wysylka", L"es_WysylkaElektroniczna", L"sfw_Id", L"sfw_IdNaglowka", L"*", L"", 0, 1},
    {2, VKT_SET_DETAIL, 1, L"WysylkaLog", L"es_WysylkaElektronicznaLog", L"sfwl_Id", L"sfwl_IdWysylki", L"*", L"", 0,
     1},
};

TEST_F(Lifecycle, DuplicateRelinksDeeperRowsToTheCopiesOfTheirParents) {
  classObject_.sets = kDispatchSets;
  classObject_.count = 3;
  const LONG source = StoreHeader(L"Wysłane");
  for (const wchar_t* reference : {L"A", L"B"}) {
    Plain()->Execute((L"INSERT INTO es_WysylkaElektroniczna (sfw_IdNaglowka, sfw_NrReferencyjny) VALUES (" +
                      std::to_wstring(source) + L", '" + reference + L"')")
                         .c_str());
    Plain()->Execute((L"INSERT INTO es_WysylkaElektronicznaLog (sfwl_IdWysylki, sfwl_Opis) VALUES ((SELECT MAX(sfw_Id) "
                      L"FROM es_WysylkaElektroniczna), 'log " +
                      std::wstring(reference) + L"')")
                         .c_str());
  }
  Ref<LifecycleObject> copy(new LifecycleObject(kDispatchSets, 3));
  ASSERT_EQ(S_OK, copy->NewFromSource(Owner(), _variant_t(source)));
  ASSERT_EQ(S_OK, copy->Save());
  const std::wstring header = std::to_wstring(static_cast<LONG>(copy->Id()));
  for (const wchar_t* reference : {L"A", L"B"}) {
    SCOPED_TRACE(_com_util::ToUtf8(reference));
    EXPECT_EQ(_variant_t((std::wstring(L"log ") + reference).c_str()),
              Scalar(L"SELECT sfwl_Opis FROM es_WysylkaElektronicznaLog JOIN es_WysylkaElektroniczna ON sfw_Id = "
                     L"sfwl_IdWysylki WHERE sfw_IdNaglowka = " +
                     header + L" AND sfw_NrReferencyjny = '" + reference + L"'"));
  }
  EXPECT_EQ(4, Count(L"es_WysylkaElektronicznaLog"));
}

}  // namespace
