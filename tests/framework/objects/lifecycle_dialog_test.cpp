// The roads of IVktItemView: showing and editing an object in its dialog, deleting it after a
// question, printing it.
#include <functional>
#include <new>
#include <stdexcept>

#include "framework/dialogs/object_dlg.h"
#include "tests/framework/objects/lifecycle_fixture.h"
#include "tests/platform/mfc/test_util.h"

namespace {

using esf_test::Ref;
using lifecycle_test::LifecycleFixture;
using lifecycle_test::LifecycleObject;

// A window object of the host, the parent of the object's dialog.
class ParentWindow : public esf_test::ComFake<IVktWnd, CComAlso<IOleWindow, IVktWnd>> {
 public:
  // The handle is a constant with no window made for it. That is enough here, because the dialogs
  // are answered by the scripted driver.
  [[nodiscard]] HRESULT GetWindow(HWND* hwnd) override {
    *hwnd = reinterpret_cast<HWND>(0x4321);
    return S_OK;
  }
  [[nodiscard]] HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
};

class DialogLifecycle : public LifecycleFixture {
 protected:
  // The base SetUp comes first, since it provides the database the header is stored in.
  void SetUp() override {
    LifecycleFixture::SetUp();
    id_ = StoreHeader(L"Roczne");
  }
  // A stored header read into a new object.
  LifecycleObject* Loaded() {
    // The caller takes over the new object and must put it into a Ref at once, or it is leaked.
    LifecycleObject* o = new LifecycleObject();
    // An expectation and not an assertion, because the asserting macros return without a value and
    // do not compile in a function that returns one.
    EXPECT_EQ(S_OK, o->Load(Owner(), _variant_t(id_)));
    return o;
  }

  LONG id_ = 0;
  ParentWindow parent_;
  CScriptedUiDriver driver_;
  // Declared after the driver and so destroyed before it: the scope ends while the driver it
  // points to is still alive.
  CUiDriverScope scope_{&driver_};
};

TEST_F(DialogLifecycle, EditInDialogLocksForTheDialogAndAnswersByItsResult) {
  // An answer of 1 is success and 4 has a code of its own. The others, including the unknown 7,
  // count as not accepted and give S_FALSE.
  const struct {
    LONG answer;
    HRESULT result;
  } cases[] = {{1, S_OK}, {0, S_FALSE}, {2, S_FALSE}, {4, VKT_E_DIALOGANSWER4}, {7, S_FALSE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    Ref<LifecycleObject> o(Loaded());
    o->dialogAnswer = c.answer;
    bool lockedWhileShown = false;
    LONG stateWhileShown = -1;
    IVktWnd* parentWhileShown = nullptr;
    // Runs while the dialog is up. The values are only noted here and compared after the call,
    // when the lock, the state and the parent must all be back to what they were.
    o->whileShown = [&]() {
      lockedWhileShown = Locks() == 1;
      stateWhileShown = o->State();
      parentWhileShown = o->GetParentWnd();
    };
    EXPECT_EQ(c.result, o->EditInDialog(&parent_, Host()));
    EXPECT_TRUE(lockedWhileShown);
    EXPECT_EQ(VKT_EDIT_EDITING, stateWhileShown);
    EXPECT_EQ(&parent_, parentWhileShown);
    EXPECT_EQ(nullptr, o->GetParentWnd());
    // The parent was lent to the object for the dialog alone: its pointer is cleared and its
    // reference given back.
    EXPECT_EQ(1u, parent_.References());
    // Mode 0 asks to open for editing, mode 1 for showing only.
    EXPECT_EQ((std::vector<LONG>{0}), o->canShowModes);
    EXPECT_EQ((std::vector<LONG>{c.answer}), o->closedAnswers);
    EXPECT_EQ(0, Locks());
    EXPECT_EQ(VKT_EDIT_EXISTING, o->State());
  }
}

// Whatever the dialog throws stops at the boundary with its own code, and the lock is given back.
TEST_F(DialogLifecycle, EditInDialogAnswersAThrowByItsKindAndUnlocks) {
  // _com_issue_error throws a _com_error that carries its HRESULT, so that code comes back
  // unchanged. A runtime_error has none and becomes E_FAIL.
  const struct {
    std::function<void()> thrown;
    HRESULT result;
  } cases[] = {
      {[] { throw std::bad_alloc(); }, E_OUTOFMEMORY},
      {[] { _com_issue_error(E_ACCESSDENIED); }, E_ACCESSDENIED},
      {[] { throw std::runtime_error("zepsute"); }, E_FAIL},
  };
  for (const auto& c : cases) {
    Ref<LifecycleObject> o(Loaded());
    o->whileShown = c.thrown;
    EXPECT_EQ(c.result, o->EditInDialog(&parent_, Host()));
    EXPECT_EQ(0, Locks());
    EXPECT_EQ(VKT_EDIT_EXISTING, o->State());
  }
}

TEST_F(DialogLifecycle, EditInDialogOfANewObjectNeitherAsksNorLocks) {
  Ref<LifecycleObject> o(new LifecycleObject());
  ASSERT_EQ(S_OK, o->New(Owner(), _variant_t()));
  o->canEditResult = E_FAIL;  // not asked for a new object
  o->whileShown = [&]() { EXPECT_EQ(0, Locks()); };
  // A dialog may go without a parent window, but not without a host, as the last call of this test
  // shows.
  EXPECT_EQ(S_OK, o->EditInDialog(nullptr, Host()));
  EXPECT_EQ(1, o->dialogs);
  EXPECT_EQ(VKT_EDIT_NEW, o->State());
  EXPECT_EQ(E_INVALIDARG, o->EditInDialog(nullptr, nullptr));
}

TEST_F(DialogLifecycle, EditInDialogFollowsWhatTheObjectAllows) {
  // Only to be shown: the dialog opens for showing.
  Ref<LifecycleObject> shown(Loaded());
  // S_FALSE is a success code, so a test with FAILED alone would miss it. It turns the edit into a
  // showing, with mode 1 and no lock.
  shown->canEditResult = S_FALSE;
  shown->whileShown = [&]() { EXPECT_EQ(0, Locks()); };
  EXPECT_EQ(S_OK, shown->EditInDialog(&parent_, Host()));
  EXPECT_EQ((std::vector<LONG>{1}), shown->canShowModes);

  // Refused quietly still edits.
  Ref<LifecycleObject> quiet(Loaded());
  quiet->canEditResult = VKT_E_EDITREFUSEDQUIETLY;
  EXPECT_EQ(S_OK, quiet->EditInDialog(&parent_, Host()));
  EXPECT_EQ((std::vector<LONG>{0}), quiet->canShowModes);

  // Any other refusal is reported and opens nothing.
  Ref<LifecycleObject> refused(Loaded());
  refused->canEditResult = VKT_E_PERIODLOCKED;
  EXPECT_EQ(VKT_E_PERIODLOCKED, refused->EditInDialog(&parent_, Host()));
  // The refusal comes before the dialog, so not even a showing is offered, unlike in the S_FALSE
  // case.
  EXPECT_EQ(0, refused->dialogs);

  // A dialog that may not open gives its editing back.
  Ref<LifecycleObject> closed(Loaded());
  closed->canShowResult = E_ACCESSDENIED;
  EXPECT_EQ(E_ACCESSDENIED, closed->EditInDialog(&parent_, Host()));
  EXPECT_EQ(0, closed->dialogs);
  // By the time the dialog is refused editing has already begun, so the road has to end it itself
  // or the header would stay locked.
  EXPECT_EQ(0, Locks());
  EXPECT_EQ(VKT_EDIT_EXISTING, closed->State());
}

TEST_F(DialogLifecycle, ShowInDialogAsksForShowingOnly) {
  Ref<LifecycleObject> o(Loaded());
  o->dialogAnswer = 2;
  EXPECT_EQ(S_FALSE, o->ShowInDialog(&parent_, Host()));
  o->dialogAnswer = 1;
  EXPECT_EQ(S_OK, o->ShowInDialog(&parent_, Host()));
  // Both openings asked in mode 1, whatever the dialog answered later.
  EXPECT_EQ((std::vector<LONG>{1, 1}), o->canShowModes);
  EXPECT_EQ(0, Locks());
  o->canShowResult = E_ACCESSDENIED;
  EXPECT_EQ(E_ACCESSDENIED, o->ShowInDialog(&parent_, Host()));
  // Still the two earlier dialogs: the refused one was never opened.
  EXPECT_EQ(2, o->dialogs);
  EXPECT_EQ(E_INVALIDARG, o->ShowInDialog(&parent_, nullptr));
}

TEST_F(DialogLifecycle, DeleteWithConfirmationAsksFirst) {
  Ref<LifecycleObject> o(Loaded());
  // This answer serves the three questions up to the change to IDYES, and each of them must leave
  // the header in place.
  driver_.AnswerMessageBox(IDNO);
  EXPECT_EQ(S_FALSE, o->DeleteWithConfirmation(&parent_, Host()));
  ASSERT_EQ(1u, driver_.messageBoxes.size());
  EXPECT_EQ("Czy na pewno usunąć wybraną pozycję?", driver_.messageBoxes[0].text);
  // The second button is the default, so pressing Enter without reading does not delete.
  EXPECT_EQ(UINT(MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2), driver_.messageBoxes[0].type);
  EXPECT_EQ(1, Headers());
  EXPECT_EQ(0, Locks());
  EXPECT_EQ(VKT_EDIT_EXISTING, o->State());

  // The object's name, and its own question above all.
  o->name = "Roczne";
  EXPECT_EQ(S_FALSE, o->DeleteWithConfirmation(&parent_, Host()));
  o->question = "Usunąć sprawozdanie?";
  EXPECT_EQ(S_FALSE, o->DeleteWithConfirmation(&parent_, Host()));
  ASSERT_EQ(3u, driver_.messageBoxes.size());
  // The wording goes from general to particular: the name replaces the general phrase, and the
  // object's own question replaces the whole text.
  EXPECT_EQ("Czy na pewno usunąć Roczne?", driver_.messageBoxes[1].text);
  EXPECT_EQ("Usunąć sprawozdanie?", driver_.messageBoxes[2].text);

  driver_.AnswerMessageBox(IDYES);
  EXPECT_EQ(S_OK, o->DeleteWithConfirmation(&parent_, Host()));
  EXPECT_EQ(0, Headers());
  EXPECT_EQ(0, Locks());
  // The three refused deletes sent no refresh, so the single one here belongs to the delete that
  // was confirmed.
  ASSERT_EQ(1u, host_->refreshes.size());
  EXPECT_EQ(rhtPostDelete, host_->refreshes[0].kind);
  EXPECT_EQ(id_, static_cast<LONG>(host_->refreshes[0].id));
}

TEST_F(DialogLifecycle, AFailedDeleteAfterYesKeepsItsErrorThroughTheEndOfEditing) {
  Ref<LifecycleObject> o(Loaded());
  lifecycle_test::Observer observer;
  // The failure comes once the row has been deleted but before the commit, so the header must be
  // back afterwards.
  observer.failOn = VKT_ON_DELETED;
  ASSERT_EQ(S_OK, o->Advise(&observer));
  driver_.AnswerMessageBox(IDYES);
  EXPECT_EQ(HR(0x80040F20), o->DeleteWithConfirmation(&parent_, Host()));
  // Ending the edit runs after the failed delete and must not wipe or replace its error text,
  // which is what the user gets to see.
  EXPECT_NE(std::string::npos, ErrorText().find("Błąd usunięcia z bazy danych."));
  EXPECT_EQ(1, Headers());
  EXPECT_EQ(0, Locks());
  EXPECT_EQ(S_OK, o->Unadvise(&observer));
}

TEST_F(DialogLifecycle, PrintingBroadcastsWhenTheObjectPrinted) {
  Ref<LifecycleObject> o(Loaded());
  EXPECT_EQ(S_OK, o->SetLogType(447));
  EXPECT_EQ(S_OK, o->SuppressRefresh());  // printing broadcasts regardless
  // An answer of 2 means that nothing was printed, so there is S_FALSE and no broadcast, although
  // the print call itself was made and is counted below.
  o->printAnswer = 2;
  EXPECT_EQ(S_FALSE, o->PrintObject(&parent_, Host()));
  EXPECT_TRUE(host_->refreshes.empty());
  o->printAnswer = 1;
  EXPECT_EQ(S_OK, o->PrintObject(&parent_, Host()));
  ASSERT_EQ(1u, host_->refreshes.size());
  EXPECT_EQ(rhtPostPrint, host_->refreshes[0].kind);
  EXPECT_EQ(id_, static_cast<LONG>(host_->refreshes[0].id));
  EXPECT_EQ(2, o->prints);
  // Each print is in the object's trace.
  const std::vector<CPelTrace::Entry> traces = CPelTrace::GetTraces(447, id_);
  // Checked with an assertion, since back() on an empty vector is undefined.
  ASSERT_FALSE(traces.empty());
  EXPECT_EQ(vktEventPrinted, traces.back().event);
  EXPECT_EQ(E_INVALIDARG, o->PrintObject(&parent_, nullptr));
  CPelTrace().DeleteTraces(447, _variant_t(id_));
}

TEST_F(DialogLifecycle, AnOperationWhoseStateCannotBeToldIsBlockedAndShown) {
  Ref<LifecycleObject> o(Loaded());
  EXPECT_FALSE(o->IsOperationBlocked(0));
  // State 0 blocks the operation silently. State -1 further down blocks it too, but also shows the
  // user a tip.
  o->operationState = 0;
  EXPECT_TRUE(o->IsOperationBlocked(0));
  EXPECT_TRUE(host_->tips.empty());
  o->operationState = -1;
  EXPECT_TRUE(o->IsOperationBlocked(0));
  ASSERT_EQ(1u, host_->tips.size());
  EXPECT_EQ("Operacja jest niedostępna.", host_->tips[0].text);
}

// The road with the framework's object dialog: the header's name in control 101.
inline const char* kNameDlg = R"(DIALOG 600
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Sprawozdanie"
RECT 0 0 200 80
CONTROL 101 Edit "" ES_AUTOHSCROLL | WS_TABSTOP
CONTROL 1 Button "OK" BS_DEFPUSHBUTTON | WS_TABSTOP
CONTROL 2 Button "Anuluj" WS_TABSTOP
)";

// Holds the object by a plain pointer without a reference. That is enough because DialogObject
// creates the dialog on the stack inside its own call and so outlives it.
class NameDlg : public CVktObjectDlg {
 public:
  NameDlg(LifecycleObject* object, HMODULE module) : CVktObjectDlg(object, 600u, nullptr), object_(object) {
    m_hResource = module;
  }
  void OnLoadData(CVktDataExchange& dx) override {
    const _variant_t name = object_->Field(L"sfn_Nazwa");
    // A header without a name holds NULL and not a string, so the type is checked before bstrVal
    // is read and the field is shown empty.
    DLX_Text(dx, 101, name.vt == VT_BSTR ? std::wstring(name.bstrVal) : std::wstring());
  }
  void OnSaveData(CVktDataExchange& dx) override {
    std::wstring name;
    DSX_Text(dx, 101, name);
    // Put changes only the object's row in memory. The database is reached by the save that
    // follows OK.
    object_->Put(L"sfn_Nazwa", _variant_t(name.c_str()));
  }

 private:
  LifecycleObject* object_;
};

class DialogObject : public LifecycleObject {
 public:
  HMODULE module = nullptr;
  LONG ShowDialog(HWND) override {
    NameDlg dialog(this, module);
    // The result of DoModal is the answer the road judges: IDOK is 1 and gives S_OK, IDCANCEL is 2
    // and gives S_FALSE.
    return static_cast<LONG>(dialog.DoModal());
  }
};

TEST_F(DialogLifecycle, TheObjectDialogSavesUnderTheLockOfTheRoad) {
  TestResources resources;
  resources.Dialog(600, kNameDlg);
  Ref<DialogObject> o(new DialogObject());
  // The module must be set before the dialog is shown, as the template 600 is looked up in it.
  o->module = resources.Handle();
  o->requireName = true;
  ASSERT_EQ(S_OK, o->Load(Owner(), _variant_t(id_)));

  // An empty name keeps the dialog open and stores nothing; cancelled, the road answers S_FALSE.
  driver_.OnDialog(600).SetText(101, "").Ok().Do([&](HWND) { EXPECT_EQ(1, Locks()); }).Cancel();
  EXPECT_EQ(S_FALSE, o->EditInDialog(&parent_, Host()));
  EXPECT_EQ(_variant_t(L"Roczne"), Scalar(L"SELECT sfn_Nazwa FROM es_SprawozdanieFinNaglowek"));
  EXPECT_EQ(0, Locks());
  EXPECT_TRUE(host_->refreshes.empty());

  driver_.OnDialog(600).SetText(101, "Roczne 2024").Ok();
  EXPECT_EQ(S_OK, o->EditInDialog(&parent_, Host()));
  // Mistakes met by the scripted driver are collected in this list, so it is checked too, and the
  // first one is printed when there is any.
  EXPECT_TRUE(driver_.errors.empty()) << driver_.errors.front();
  EXPECT_EQ(_variant_t(L"Roczne 2024"), Scalar(L"SELECT sfn_Nazwa FROM es_SprawozdanieFinNaglowek"));
  EXPECT_EQ(0, Locks());
  EXPECT_EQ(VKT_EDIT_EXISTING, o->State());
  // One save gives one refresh. The cancelled dialog before it sent none.
  ASSERT_EQ(1u, host_->refreshes.size());
  EXPECT_EQ(rhtPostEdit, host_->refreshes[0].kind);
}

}  // namespace
