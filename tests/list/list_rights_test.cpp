// The user rights of the statement list: each right refused alone (every other one held) stops every
// command it guards, in the list and in the sending window, with the host's words for that right.
#include "tests/list_rights.h"

#include <set>

#include "host/esf_cli.h"
#include "tests/list/list_sending_fixture.h"

namespace list_test {
namespace {

constexpr LONG kFirstRight = kFirstListRight, kLastRight = kLastListRight;

class ListRights : public ListWithSendingClasses {
 protected:
  // The logged-on user holds every right of the list but this one.
  void HoldAllBut(LONG refused) {
    for (const std::wstring& sql : HoldAllListRightsBut(refused)) Exec(sql);
  }
  // The tips and messages shown since the last call.
  std::string Shown() {
    std::string shown;
    for (const std::string& tip : Tips()) shown += tip + "\n";
    for (size_t i = boxesSeen_; i < driver_.messageBoxes.size(); ++i) shown += driver_.messageBoxes[i].text + "\n";
    boxesSeen_ = driver_.messageBoxes.size();
    return shown;
  }
  static std::string Refusal(LONG right) { return "Brak uprawnienia nr " + std::to_string(right) + " "; }
  LONG Count(const wchar_t* table) { return Value(std::wstring(L"SELECT COUNT(*) + 0 * ? FROM ") + table, 0); }

  size_t boxesSeen_ = 0;
};

TEST_F(ListRights, EachRightRefusedAloneStopsTheCommandsItGuards) {
  // Statement 1 is approved and filed electronically, with its balance sheet computed and approved and
  // its profit and loss account not computed; statement 2 is neither approved nor computed.
  const LONG approved = InsertHeader(L"Zatwierdzone", 0x06, true, 1);
  InsertElement(approved, 1, true);
  InsertHeader(L"Robocze", 0x06, false, 1);
  const LONG kNoLink = 0;
  const struct {
    LONG right;
    UINT command;  // 0: opening the list
    ROWCOL statement, part;
    int link;  // a link of the sending window clicked after the command opened it
  } cases[] = {
      {5300, 0, 0, 0, kNoLink},      // the list itself
      {5301, 13312, 1, 1, kNoLink},  // define
      {5302, 13328, 2, 1, kNoLink},  // edit the statement
      {5303, 13344, 2, 1, kNoLink},  // delete the statement
      {5304, 13376, 1, 1, kNoLink},  // show the statement
      {5305, 16583, 2, 1, kNoLink},  // approve
      {5306, 16584, 1, 1, kNoLink},  // withdraw the approval
      {5307, 16580, 1, 1, kNoLink},  // export
      {5307, 16581, 1, 1, kNoLink},  // export signed
      {5308, 13315, 1, 2, kNoLink},  // compute a part
      {5308, 16574, 1, 2, kNoLink},  // compute the current part
      {5309, 16575, 1, 1, kNoLink},  // edit an element
      {5310, 16576, 1, 1, kNoLink},  // delete an element
      {5311, 16577, 1, 1, kNoLink},  // show an element
      {5312, 16578, 1, 1, kNoLink},  // approve an element
      {5313, 16579, 1, 1, kNoLink},  // withdraw an element's approval
      {5314, 16585, 1, 1, kNoLink},  // the signatures window
      {5314, 16591, 1, 1, 3021},     // "Podpisz" in the sending window
      {5315, 16591, 1, 1, kNoLink},  // the sending window
      {5316, 16582, 1, 1, kNoLink},  // import
      {5317, 16592, 1, 1, kNoLink},  // print an element
      {5317, 16593, 1, 1, kNoLink},  // print the statement
  };
  std::set<LONG> covered;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "right " << c.right << ", command " << c.command);
    covered.insert(c.right);
    HoldAllBut(c.right);
    list_.Release();
    frame_->CloseAll();
    Shown();
    driver_.dialogs.clear();
    if (c.command == 0) {
      // The host learns of the refusal, with the host's words in the error information.
      SetErrorInfo(0, nullptr);
      EXPECT_TRUE(FAILED(frame_->ActivateServiceCLSID(CLSID_CoSprawozdaniaFinansoweSvc, _variant_t())));
      CComPtr<IUnknown> active;
      EXPECT_EQ(S_OK, frame_->GetActiveService(&active));
      EXPECT_FALSE(active);
      const std::string error = ErrorDescription();
      EXPECT_NE(std::string::npos, error.find(Refusal(c.right))) << error;
      continue;
    }
    const CSprawozdaniaFinansoweSvcView* view = Open();
    ASSERT_NE(nullptr, view);
    ASSERT_TRUE(SelectRow(View()->GetUpperContainer(), c.statement));
    ASSERT_TRUE(SelectRow(View()->GetLowerContainer(), c.part));
    const LONG headers = Count(L"es_SprawozdanieFinNaglowek"), elements = Count(L"es_SprawozdanieFinElement");
    // Whatever a command opens anyway is closed again.
    driver_.OnDialog(CSprawozdanieHelpDlg::IDD).Ok();
    if (c.link) driver_.OnDialog(CSprawozdanieWysylkaDlg::IDD).Click(c.link).Cancel();
    Run(c.command);
    const std::string shown = Shown();
    EXPECT_NE(std::string::npos, shown.find(Refusal(c.right))) << shown;
    EXPECT_EQ(headers, Count(L"es_SprawozdanieFinNaglowek"));
    EXPECT_EQ(elements, Count(L"es_SprawozdanieFinElement"));
    EXPECT_EQ(0, Value(L"SELECT COUNT(*) FROM es_WysylkaElektroniczna WHERE sfw_Status <> ?", 0));
    for (const auto& dialog : driver_.dialogs) {
      // Only the sending window opens, and only to be refused at its link.
      EXPECT_TRUE(c.link && dialog.templateId == unsigned(CSprawozdanieWysylkaDlg::IDD)) << dialog.templateId;
    }
  }
  for (LONG right = kFirstRight; right <= kLastRight; ++right) EXPECT_TRUE(covered.count(right)) << right;

  // Holding them all, the list opens and the commands are not refused for a right.
  HoldAllBut(0);
  list_.Release();
  frame_->CloseAll();
  ASSERT_NE(nullptr, Open());
  ASSERT_TRUE(SelectRow(View()->GetUpperContainer(), 1));
  Shown();
  for (UINT command : {16580u, 16577u, 16593u}) {
    Run(command);
    const std::string shown = Shown();
    EXPECT_EQ(std::string::npos, shown.find("Brak uprawnienia")) << command << ": " << shown;
  }
}

}  // namespace
}  // namespace list_test
