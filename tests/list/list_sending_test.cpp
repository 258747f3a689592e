// The list's signing, sending and signed-export commands on the sending object, with a stand-in
// connector: the sending object's own behaviour is tested with it.
#include "tests/list/list_sending_fixture.h"

namespace list_test {
namespace {

// Runs the signatures (16585), sending (16591) and signed-export (16581) commands on one seeded
// statement and checks the windows or tips they show, the sending rows they leave and, where the
// statement was approved, that its lock was given back. Each test inserts its header before
// opening the list, so that row 1 is there to select, and queues the dialog answers before the
// command, which looks for them while it runs.
class ListSending : public ListWithSendingClasses {
 protected:
  LONG SendingRows(LONG header) {
    return Value(L"SELECT COUNT(*) FROM es_WysylkaElektroniczna WHERE sfw_IdNaglowka = ?", header);
  }
  // Whether the statement can be locked again, that is whether the command gave its lock back.
  bool Unlocked(LONG header) {
    // A header object of its own does the probing, so a lock still held by the command's object
    // makes BeginEdit return something other than S_OK.
    CComPtr<IVktItem> item;
    if (FAILED(CoCreateInstance(CLSID_CoSprawozdanieFinHeader, nullptr, CLSCTX_ALL, IID_IVktItem,
                                reinterpret_cast<void**>(&item))))
      return false;
    CComPtr<IVktDataFactory> factory;
    EXPECT_EQ(S_OK, host_->QueryInterface(IID_IVktDataFactory, reinterpret_cast<void**>(&factory)));
    if (item->Load(factory, _variant_t(header)) != S_OK || item->BeginEdit() != S_OK) return false;
    // Gives the probe's own lock back, or the next command of the same test would meet it.
    EXPECT_EQ(S_OK, item->EndEdit());
    return true;
  }
};

TEST_F(ListSending, SigningWithoutASendingRowStartsOneAndOpensTheSignatures) {
  const LONG header = InsertHeader(L"Sprawozdanie", 0x02, true);
  ASSERT_NE(nullptr, Open());
  ASSERT_TRUE(SelectRow(View()->GetUpperContainer(), 1));
  driver_.OnDialog(CSprawozdanieHelpDlg::IDD).Ok();
  // Posted messages are pumped while the window is still open, so work it posted to itself is done
  // before Cancel.
  driver_.OnDialog(CSprawozdaniePodpisDlg::IDD).Do([](HWND) { PumpPostedMessages(); }).Cancel();
  Run(16585);
  ASSERT_FALSE(driver_.dialogs.empty()) << ::testing::PrintToString(driver_.errors);
  EXPECT_EQ(CSprawozdaniePodpisDlg::IDD, int(driver_.dialogs[0].templateId));
  // A window closed without signing keeps no sending row.
  EXPECT_EQ(0, SendingRows(header));
  EXPECT_TRUE(driver_.errors.empty()) << driver_.errors.front();
  EXPECT_TRUE(Unlocked(header));

  // The electronic sending opens its own window on the statement.
  driver_.dialogs.clear();
  driver_.OnDialog(CSprawozdanieWysylkaDlg::IDD).Cancel();
  Run(16591);
  ASSERT_FALSE(driver_.dialogs.empty()) << ::testing::PrintToString(driver_.errors);
  EXPECT_EQ(CSprawozdanieWysylkaDlg::IDD, int(driver_.dialogs.back().templateId));
  EXPECT_TRUE(Unlocked(header));
  // Cancelling may leave one row here or none, but never a second one.
  EXPECT_LE(SendingRows(header), 1);
}

TEST_F(ListSending, SigningAndSendingNeedAnApprovedStatement) {
  const LONG header = InsertHeader(L"Sprawozdanie", 0x02, false);
  ASSERT_NE(nullptr, Open());
  ASSERT_TRUE(SelectRow(View()->GetUpperContainer(), 1));
  Tips();
  Run(16585);
  Run(16591);
  EXPECT_EQ((std::vector<std::string>{"e-Sprawozdanie nie zostało jeszcze zatwierdzone.",
                                      "e-Sprawozdanie nie zostało jeszcze zatwierdzone."}),
            Tips());
  EXPECT_TRUE(driver_.dialogs.empty());
  EXPECT_EQ(0, SendingRows(header));
}

TEST_F(ListSending, SignedExportWithoutSignedDataIsReported) {
  const LONG header = InsertHeader(L"Sprawozdanie", 0x02, true);
  // A row with only a header id and a status: a sending exists, but nothing signed is in it.
  Exec(L"INSERT INTO es_WysylkaElektroniczna (sfw_IdNaglowka, sfw_Status) VALUES (" + std::to_wstring(header) +
       L", 0)");
  ASSERT_NE(nullptr, Open());
  ASSERT_TRUE(SelectRow(View()->GetUpperContainer(), 1));
  driver_.OnDialog(CSprawozdanieHelpDlg::IDD).Ok();
  Tips();
  Run(16581);
  ASSERT_EQ(1u, driver_.dialogs.size());
  EXPECT_EQ(CSprawozdanieHelpDlg::IDD, int(driver_.dialogs[0].templateId));
  // The refusal comes before a target file is asked for.
  EXPECT_TRUE(driver_.fileDialogs.empty());
  EXPECT_EQ(std::vector<std::string>{"Nie ma podpisanych danych sprawozdania."}, Tips());
  EXPECT_EQ(0u, driver_.messageBoxes.size());
  EXPECT_TRUE(Unlocked(header));
}

}  // namespace
}  // namespace list_test
