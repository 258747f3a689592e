// The host's accounting lock date and the approval-date dialog.
#include "statement/lock_date.h"

#include "platform/mfc/ui_actions.h"
#include "tests/statement/header_fixture.h"

namespace {

using stmt_test::StatementTest;

// The fixture adds nothing of its own: host_, driver_, SetLockDate and Plain come from
// StatementTest.
class LockDateTest : public StatementTest {};

// The check compares whole DATE values, day and fraction, and locks a date less than or equal to
// the lock. With the lock at midnight of 2019-12-31, midnight that day is locked but +0.25 (06:00)
// passes; with the lock at +0.5 (noon), midnight is locked.
TEST_F(LockDateTest, DatesOnOrBeforeTheLockDateAreLocked) {
  struct Case {
    const char* name;
    // A Null variant stands for no lock date, and then even 1990-01-01 passes.
    _variant_t lock;
    DATE date;
    HRESULT expected;
  } cases[] = {
      {"no lock date", StatementTest::Null(), EsfDate(1990, 1, 1), S_OK},
      {"the lock date itself", _variant_t(EsfDate(2019, 12, 31), VT_DATE), EsfDate(2019, 12, 31), ESF_E_PERIOD_LOCKED},
      {"before it", _variant_t(EsfDate(2019, 12, 31), VT_DATE), EsfDate(2019, 6, 30), ESF_E_PERIOD_LOCKED},
      {"the day after", _variant_t(EsfDate(2019, 12, 31), VT_DATE), EsfDate(2020, 1, 1), S_OK},
      {"earlier on the lock day", _variant_t(EsfDate(2019, 12, 31) + 0.5, VT_DATE), EsfDate(2019, 12, 31),
       ESF_E_PERIOD_LOCKED},
      {"later on the lock day", _variant_t(EsfDate(2019, 12, 31), VT_DATE), EsfDate(2019, 12, 31) + 0.25, S_OK},
  };
  for (const Case& c : cases) {
    SetLockDate(c.lock);
    EXPECT_EQ(c.expected, CheckLockDate(host_.get(), ESF_LOCK_DATE_CONTEXT, c.date)) << c.name;
  }
}

TEST_F(LockDateTest, AskingTheHost) {
  EXPECT_EQ(E_POINTER, CheckLockDate(nullptr, ESF_LOCK_DATE_CONTEXT, EsfDate(2020, 1, 1)));

  // A host without a fiscal year ends in E_FAIL before a parameter is read. The empty call list
  // proves that, and it also lets the list compared below start from nothing.
  host_->offerFiscalYear = false;
  EXPECT_EQ(E_FAIL, CheckLockDate(host_.get(), ESF_LOCK_DATE_CONTEXT, EsfDate(2020, 1, 1)));
  EXPECT_TRUE(host_->paramCalls.empty());
  host_->offerFiscalYear = true;

  // The ERP host is asked with the context values; the other with the parameter number only.
  CRtInstance::SetERP(true);
  EXPECT_EQ(S_OK, CheckLockDate(host_.get(), ESF_LOCK_DATE_CONTEXT, EsfDate(2020, 1, 1)));
  CRtInstance::SetERP(false);
  EXPECT_EQ(S_OK, CheckLockDate(host_.get(), ESF_LOCK_DATE_CONTEXT, EsfDate(2020, 1, 1)));
  // The order follows the calls: the ERP branch ran first, then the plain one. The list is
  // compared whole, so a second read in either branch would fail here.
  EXPECT_EQ((std::vector<std::wstring>{L"GetParamFromDbEx 240 -999 0", L"GetParam 240"}), host_->paramCalls);

  // A host parameter that cannot be read is not taken for "nothing locked".
  Plain()->Execute(L"DROP TABLE bl_Blokada");
  // ERP was last set to false, so the read that fails here is the one by parameter number.
  EXPECT_TRUE(FAILED(CheckLockDate(host_.get(), ESF_LOCK_DATE_CONTEXT, EsfDate(2020, 1, 1))));
}

TEST_F(LockDateTest, ApprovalDateDialog) {
  // MFC looks up dialog resources through the current module state, so it must be switched before
  // the dialog is built; it switches back when the scope ends.
  AFX_MANAGE_STATE(VktModuleState());
  // The first row expects exactly this value from a dialog built later, which holds only while the
  // clock stands still. An unset dialog is expected to show 2021-03-15.
  const DATE constructed = EsfNow();
  struct Case {
    const char* name;
    bool preset;
    const char* typed;  // null: the date is left as shown
    bool ok;
    INT_PTR answer;
    DATE date;
  } cases[] = {
      {"confirmed as shown", false, nullptr, true, IDOK, constructed},
      {"preset and confirmed", true, nullptr, true, IDOK, EsfDate(2021, 3, 31)},
      {"a date entered", true, "2021-04-02", true, IDOK, EsfDate(2021, 4, 2)},
      {"cancelled", true, "2021-04-02", false, IDCANCEL, EsfDate(2021, 3, 31)},
  };
  for (const Case& c : cases) {
    CDataZatwierdzeniaDlg dialog;
    EXPECT_STREQ("CDataZatwierdzeniaDlg", dialog.GetRuntimeClass()->m_lpszClassName);
    if (c.preset) dialog.m_dtData = COleDateTime(EsfDate(2021, 3, 31));
    std::string shown, caption;
    // Steps are queued before DoModal, which blocks until the dialog closes. This one runs ahead
    // of any typing, so it captures the date as first shown; it writes to locals by reference,
    // which must outlive DoModal.
    auto& script = driver_.OnDialog(CDataZatwierdzeniaDlg::IDD).Do([&](HWND dlg) {
      shown = UiText(UiFindControl(dlg, CDataZatwierdzeniaDlg::IDC_DATA));
      caption = UiText(dlg);
    });
    if (c.typed) script.SetText(CDataZatwierdzeniaDlg::IDC_DATA, c.typed);
    if (c.ok)
      script.Ok();
    else
      script.Cancel();
    EXPECT_EQ(c.answer, dialog.DoModal()) << c.name;
    // In the cancelled row 2021-04-02 was typed, yet the member keeps 2021-03-31: Cancel does not
    // carry the edit back.
    EXPECT_EQ(c.date, DATE(dialog.m_dtData)) << c.name;
    EXPECT_EQ(c.preset ? "2021-03-31" : "2021-03-15", shown) << c.name;
    EXPECT_EQ("Data sporządzenia", caption);
  }
  // The streamed part is evaluated only when the expectation fails, so front() is not reached on
  // an empty list.
  EXPECT_TRUE(driver_.errors.empty()) << driver_.errors.front();
}

TEST_F(LockDateTest, ApprovalDateDialogRefusesAnInvalidDate) {
  AFX_MANAGE_STATE(VktModuleState());
  CDataZatwierdzeniaDlg dialog;
  dialog.m_dtData = COleDateTime(EsfDate(2021, 3, 31));
  bool stayedOpen = false;
  // February has no 31st, so Ok must leave the dialog open; the closing Cancel is what ends
  // DoModal, hence IDCANCEL below.
  driver_.OnDialog(CDataZatwierdzeniaDlg::IDD)
      .SetText(CDataZatwierdzeniaDlg::IDC_DATA, "31.02.2021")
      .Ok()
      .Do([&](HWND dlg) { stayedOpen = UiIsModalOpen(dlg); })
      .Cancel();
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(EsfDate(2021, 3, 31), DATE(dialog.m_dtData));
}

// A statement is approved once its period is over: a date before the period's end is refused, naming it.
TEST_F(LockDateTest, ApprovalDateDialogRefusesADateBeforeThePeriodEnds) {
  AFX_MANAGE_STATE(VktModuleState());
  // One date lies before the period starts, the other a single day before it ends. The end day
  // itself, typed next, is accepted.
  for (const char* typed : {"2021-01-01", "2022-12-30"}) {
    SCOPED_TRACE(typed);
    CDataZatwierdzeniaDlg dialog;
    dialog.m_dtPeriodFrom = COleDateTime(EsfDate(2022, 1, 1));
    dialog.m_dtPeriodTo = COleDateTime(EsfDate(2022, 12, 31));
    bool stayedOpen = false;
    // Without this the second pass could find the tip left by the first and pass wrongly.
    driver_.tips.clear();
    driver_.OnDialog(CDataZatwierdzeniaDlg::IDD)
        .SetText(CDataZatwierdzeniaDlg::IDC_DATA, typed)
        .Ok()
        .Do([&](HWND dlg) { stayedOpen = UiIsModalOpen(dlg); })
        .SetText(CDataZatwierdzeniaDlg::IDC_DATA, "2022-12-31")
        .Ok();
    EXPECT_EQ(IDOK, dialog.DoModal());
    EXPECT_TRUE(stayedOpen);
    const UiTip* tip = driver_.TipAt(CDataZatwierdzeniaDlg::IDC_DATA);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->text,
              "Sprawozdanie nie może zostać zatwierdzone przed końcem okresu, który obejmuje (2022-01-01 - "
              "2022-12-31).");
    EXPECT_EQ(EsfDate(2022, 12, 31), DATE(dialog.m_dtData));
  }
}

}  // namespace
