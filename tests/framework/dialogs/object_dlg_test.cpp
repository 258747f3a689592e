// The object dialog over a business object: read-only display, the apply road (validation, save,
// failures), errors at controls and the dialog-events sink.
#include "platform/com/connpoint.h"
#include "tests/framework/dialogs/dialog_fixture.h"

namespace dlg_test {
namespace {

using ObjectDlg = DialogFixture;

TEST_F(ObjectDlg, ExistingObjectOpensReadOnlyAndClosesWithoutSaving) {
  FakeObject obj(3, &host);
  TestObjectDlg dlg(&obj, res.Handle());
  // The states are copied while the dialog is open, because its controls are gone once DoModal
  // returns.
  UiControlState name, kind, ok;
  driver.OnDialog(600)
      .Do([&](HWND h) {
        name = UiDescribe(UiFindControl(h, 101));
        kind = UiDescribe(UiFindControl(h, 102));
        ok = UiDescribe(UiFindControl(h, IDOK));
      })
      .Ok();
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(driver.errors.empty()) << driver.errors.front();
  EXPECT_TRUE(name.readOnly);
  EXPECT_EQ(name.text, "Pierwszy");
  // The name field is made read-only while control 102 is disabled. OK stays enabled, as it is a
  // way to close the dialog.
  EXPECT_FALSE(kind.enabled);
  EXPECT_TRUE(ok.enabled);
  EXPECT_EQ(obj.validations, 0);
  EXPECT_EQ(obj.saves, 0);
  EXPECT_TRUE(driver.tips.empty());
}

TEST_F(ObjectDlg, NewObjectIsValidatedAndSavedOnOk) {
  FakeObject obj(1, &host);
  TestObjectDlg dlg(&obj, res.Handle());
  driver.OnDialog(600).SetText(101, "Drugi").Ok();
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.savedName, "Drugi");
  EXPECT_EQ(obj.validations, 1);
  EXPECT_EQ(obj.saves, 1);
  EXPECT_EQ(obj.GetObjectWindow(), nullptr);  // cleared when the window went

  // Without save on apply OK succeeds and nothing is written.
  TestObjectDlg quiet(&obj, res.Handle());
  // The same object is used again, so its count of saves carries on from the first dialog and must
  // stay at 1.
  quiet.m_bSaveOnApply = FALSE;
  driver.OnDialog(600).Ok();
  EXPECT_EQ(quiet.DoModal(), IDOK);
  EXPECT_EQ(obj.saves, 1);
}

TEST_F(ObjectDlg, FailedSaveShowsTheFailureAndKeepsTheDialogOpen) {
  struct Case {
    std::wstring trigger;
    std::string extra;
  };
  for (const Case& c : {Case{L"", ""}, Case{L"Wyzwalacz odmówił zapisu.", "Wyzwalacz odmówił zapisu."}}) {
    // Tips pile up in the driver, and each pass expects to find exactly one.
    driver.tips.clear();
    FakeObject obj(2, &host);
    // Any value with the top bit set is a failed HRESULT.
    obj.saveResult = HR(0x80040F20);
    obj.triggerText = c.trigger;
    TestObjectDlg dlg(&obj, res.Handle());
    bool openAfterOk = false;
    HWND dialog = nullptr;
    // OK fails to save and leaves the dialog up, so the script needs a Cancel to end it.
    driver.OnDialog(600)
        .Ok()
        .Do([&](HWND h) {
          openAfterOk = UiIsModalOpen(h);
          // Kept only to compare with the tip's anchor; the window no longer exists by then.
          dialog = h;
        })
        .Cancel();
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(openAfterOk);
    EXPECT_EQ(obj.saves, 1);
    std::vector<UiTip> tips = Tips(UiTipKind::Info);
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_EQ(tips[0].title, "Błąd");
    EXPECT_EQ(tips[0].text, "Zapis nie powiódł się.");
    // The trigger's text goes into the extra part and leaves the main message unchanged. Without a
    // trigger text the extra part is empty.
    EXPECT_EQ(tips[0].extra, c.extra);
    EXPECT_EQ(tips[0].anchor, dialog);
  }
}

TEST_F(ObjectDlg, ValidationErrorsAppearAtTheirControlsAndBlockTheSave) {
  FakeObject obj(1, &host);
  // Three errors at two controls: the two for 101 are joined into one entry, so the dialog lists
  // two.
  obj.validationErrors = {{0, 101, "Podaj nazwę."}, {0, 101, "Nazwa jest za krótka."}, {0, 103, "Zaznacz."}};
  TestObjectDlg dlg(&obj, res.Handle());
  VktControlErrorState nameState;
  int focusedId = 0;
  driver.OnDialog(600)
      .Ok()
      .Do([&](HWND h) {
        nameState = VktGetControlErrorState(UiFindControl(h, 101));
        focusedId = GetDlgCtrlID(GetFocus());
        EXPECT_EQ(dlg.GetToolWndErrors().size(), 2u);
      })
      .Ok()  // the list starts empty at each validation: the same two entries again
      .Do([&](HWND) { obj.validationErrors.clear(); })
      .Ok();
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(driver.errors.empty()) << driver.errors.front();
  // Each of the three OKs validates, but only the last, after the errors were cleared, gets as far
  // as saving.
  EXPECT_EQ(obj.validations, 3);
  EXPECT_EQ(obj.saves, 1);
  EXPECT_TRUE(nameState.marked);
  // Messages for one control keep their order and are parted by an empty line.
  EXPECT_EQ(nameState.text, "Podaj nazwę.\n\nNazwa jest za krótka.");
  EXPECT_EQ(nameState.iconKind, 0);
  // The focus goes to the control of the first error.
  EXPECT_EQ(focusedId, 101);
  std::vector<UiTip> tips = Tips(UiTipKind::ControlError);
  // Two refused OKs with two entries each give 4 tips; the third OK adds none.
  ASSERT_EQ(tips.size(), 4u);
  EXPECT_EQ(tips[0].anchorId, 101);
  EXPECT_EQ(tips[0].title, "Błąd");
  EXPECT_EQ(tips[0].icon, UINT(MB_ICONHAND));
  EXPECT_EQ(tips[0].dialogId, 600u);
  EXPECT_EQ(tips[1].anchorId, 103);
}

TEST_F(ObjectDlg, ErrorWithoutControlIsATipBoxAndFailedValidationIsTold) {
  FakeObject obj(1, &host);
  // Control 0 means the error belongs to no control, so there is nothing to mark and it is shown
  // as a tip box.
  obj.validationErrors = {{0, 0, "Obiekt jest niespójny."}};
  TestObjectDlg dlg(&obj, res.Handle());
  driver.OnDialog(600).Ok().Cancel();
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  std::vector<UiTip> boxes = Tips(UiTipKind::TipBox);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Obiekt jest niespójny.");
  EXPECT_EQ(boxes[0].icon, UINT(MB_ICONHAND));
  EXPECT_TRUE(Tips(UiTipKind::ControlError).empty());

  // A validation that fails without an entry does not leave the person guessing.
  driver.tips.clear();
  obj.validationErrors.clear();
  // The failure is only in the result and its error text, while the error list stays empty. The
  // dialog must then show an Info tip and still not save.
  obj.validateResult = ComSetErrorInfo(HR(0x80040F20), L"Obiekt jest zablokowany.", IID_IVktItem);
  TestObjectDlg again(&obj, res.Handle());
  driver.OnDialog(600).Ok().Cancel();
  EXPECT_EQ(again.DoModal(), IDCANCEL);
  EXPECT_EQ(obj.saves, 0);
  EXPECT_EQ(Tips(UiTipKind::Info).size(), 1u);
}

TEST_F(ObjectDlg, SinkSeesInitShownClosingAndHidden) {
  FakeObject obj(2, &host);
  FakeSink sink;
  obj.sink = &sink;
  TestObjectDlg dlg(&obj, res.Handle());
  driver.OnDialog(600).Ok();
  EXPECT_EQ(dlg.DoModal(), IDOK);
  // OK is told as reason 1. "hidden" arrives twice for one showing, so a sink must not count on
  // hearing it once.
  EXPECT_EQ(sink.calls, (std::vector<std::string>{"init", "shown", "closing 1", "hidden", "hidden"}));

  // A sink that refuses at initialisation closes the dialog before it is seen.
  sink.calls.clear();
  sink.initState = 2;
  TestObjectDlg refused(&obj, res.Handle());
  // No steps are queued for this dialog, so the count of dialogs seen by the driver must not grow.
  size_t opened = driver.dialogs.size();
  EXPECT_EQ(refused.DoModal(), IDCANCEL);
  EXPECT_EQ(driver.dialogs.size(), opened);
  // Still the single save from the first dialog; refused dialogs add nothing.
  EXPECT_EQ(obj.saves, 1);

  // A sink that refuses OK keeps the dialog open; Cancel (reason 3) then closes it.
  sink.initState = 1;
  sink.closingState = 2;
  TestObjectDlg kept(&obj, res.Handle());
  bool open = false;
  driver.OnDialog(600)
      .Ok()
      .Do([&](HWND h) {
        open = UiIsModalOpen(h);
        // The sink gives way before the next step, so that Cancel is able to close the dialog.
        sink.closingState = 1;
      })
      .Cancel();
  EXPECT_EQ(kept.DoModal(), IDCANCEL);
  EXPECT_TRUE(open);
  EXPECT_EQ(obj.saves, 1);  // the sink is asked before anything is saved

  // A failing sink at initialisation is told and closes the dialog.
  sink.initResult = E_FAIL;
  // Here the call itself fails, whereas above it succeeded and refused through its state.
  TestObjectDlg failing(&obj, res.Handle());
  EXPECT_EQ(failing.DoModal(), IDCANCEL);
  EXPECT_FALSE(driver.tips.empty());
}

TEST_F(ObjectDlg, CaptionComesFromTheObjectWhenItNamesItself) {
  FakeObject obj(3, &host);
  TestObjectDlg plain(&obj, res.Handle());
  std::string caption;
  // Read inside the dialog, since the window and its caption are gone after DoModal.
  driver.OnDialog(600).Do([&](HWND h) { caption = UiText(h); }).Cancel();
  plain.DoModal();
  EXPECT_EQ(caption, "Dane obiektu");

  // Until this is set, the dialog shows its own caption.
  obj.caption = "Sprawozdanie 2019";
  TestObjectDlg named(&obj, res.Handle());
  driver.OnDialog(600).Do([&](HWND h) { caption = UiText(h); }).Cancel();
  named.DoModal();
  EXPECT_EQ(caption, "Sprawozdanie 2019");
}

// A source with one connection point, counting its advices.
struct Source : IConnectionPointContainer, IConnectionPoint {
  // Answers only for IUnknown and the container. Both bases derive from IUnknown, so the cast must
  // name one, and using the same one for both requests keeps a single identity. The connection
  // point itself is reached through FindConnectionPoint.
  [[nodiscard]] HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IConnectionPointContainer) {
      *ppv = static_cast<IConnectionPointContainer*>(this);
      ++refs;
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // Counting only, as the source lives on the test's stack. It starts at 1 for the test itself.
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  [[nodiscard]] HRESULT EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
  // The returned pointer carries a reference that the caller has to give back.
  [[nodiscard]] HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override {
    if (riid != IID_IVktDialogEventsSink) return HR(0x80040200);  // CONNECT_E_NOCONNECTION
    *point = this;
    ++refs;
    return S_OK;
  }
  [[nodiscard]] HRESULT GetConnectionInterface(IID*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT GetConnectionPointContainer(IConnectionPointContainer**) override { return E_NOTIMPL; }
  // The cookie is the number of sinks so far, so the first is 1 and 0 is never handed out.
  [[nodiscard]] HRESULT Advise(IUnknown* sink, DWORD* cookie) override {
    sinks.push_back(sink);
    *cookie = DWORD(sinks.size());
    return S_OK;
  }
  // Notes the cookie and leaves the list of sinks alone, so later cookies stay distinct.
  [[nodiscard]] HRESULT Unadvise(DWORD cookie) override {
    unadvised.push_back(cookie);
    return S_OK;
  }
  [[nodiscard]] HRESULT EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }
  ULONG refs = 1;
  std::vector<IUnknown*> sinks;
  std::vector<DWORD> unadvised;
};

TEST(SinkAdvise, AdvisesForItsLifeAndHoldsTheSource) {
  Source source;
  FakeSink sink;
  {
    // The source has two IUnknown bases, so the conversion has to go through one of them.
    IUnknown* unknown = static_cast<IConnectionPointContainer*>(&source);
    CVktSinkAdvise advice(unknown, &sink, IID_IVktDialogEventsSink);
    EXPECT_TRUE(advice.IsAdvised());
    EXPECT_EQ(advice.GetCookie(), 1u);
    // The test's own reference and one held by the advice make 2; whatever else was taken while
    // connecting has been given back.
    EXPECT_EQ(source.refs, 2u);
    // Its destructor has no connection to end, which is why only cookie 1 is found among the
    // unadvised ones below.
    CVktSinkAdvise none(unknown, &sink, IID_IVktItem);  // no such connection point
    EXPECT_FALSE(none.IsAdvised());
  }
  // Leaving the block destroyed the advice, which must both disconnect and release the source.
  EXPECT_EQ(source.unadvised, (std::vector<DWORD>{1}));
  EXPECT_EQ(source.refs, 1u);
}

}  // namespace
}  // namespace dlg_test
