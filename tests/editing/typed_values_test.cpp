// What a person types into the introduction of the example statement is kept or refused at its field,
// never lost: a text that is no date leaves the stored date, a value the schemas refuse is stored and said
// at its field, a required text left empty where the schema may go without it writes no element.
#include "tests/editing/element_dialog_fixture.h"

namespace edit_test {
namespace {

constexpr int32_t kPageIdent = 26260, kPageDates = 26238, kPagePolicies = 26261;
constexpr int kNip = 7054, kPeriodFrom = 7012, kPeriodTo = 7013, kPoliciesOther = 7020;
constexpr int kLimited = 7010, kLimitedFrom = 16639, kLimitedToRadio = 7029, kLimitedTo = 16640;

class TypedValues : public ElementDialogTest {
 protected:
  // Opens the introduction with every page shown, types text into the control of the page, confirms.
  void Type(int32_t page, int control, const std::string& text) {
    driver_.tips.clear();
    EXPECT_EQ(S_OK, Edit(ElementOfPart(0), [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
                for (const auto& p : dlg.GetPages()) ShowPage(dlg, h, int32_t(p->GetTemplateID()));
                if (control) {
                  ASSERT_TRUE(UiSetText(UiFindControl(ShowPage(dlg, h, page)->m_hWnd, control), text));
                }
              }));
  }
  std::string TipAt(int control) const {
    const UiTip* tip = driver_.TipAt(control);
    return tip ? tip->text : std::string("<none>");
  }
};

// The example leaves out the accounting policies' P_7D ("pozostałe"), which schema 1-2 allows:
// confirmed untouched, the field says nothing and the statement stays valid.
TEST_F(TypedValues, AnEmptyOptionalTextWritesNoElementAndNoTip) {
  const std::wstring before = StoredXmlOf(ElementOfPart(0));
  ASSERT_EQ(before.find(L"P_7D"), std::wstring::npos);
  Type(kPagePolicies, 0, "");
  EXPECT_EQ(StoredXmlOf(ElementOfPart(0)).find(L"P_7D"), std::wstring::npos);
  EXPECT_EQ(TipAt(kPoliciesOther), "<none>");
  ExpectStatementValidates();
}

TEST_F(TypedValues, ATextThatIsNoDateLeavesTheStoredDate) {
  for (const char* typed : {"2021-13-45", "abc", "31.12"}) {
    SCOPED_TRACE(typed);
    Type(kPageDates, kPeriodFrom, typed);
    const std::wstring after = StoredXmlOf(ElementOfPart(0));
    EXPECT_NE(after.find(L"<dtsf:DataOd>2020-01-01</dtsf:DataOd>"), std::wstring::npos) << _com_util::ToUtf8(after);
    EXPECT_EQ(after.find(L"1899-12-30"), std::wstring::npos);
    EXPECT_EQ(TipAt(kPeriodFrom), "Niepoprawna data. Wpisz datę w postaci RRRR-MM-DD.");
  }
}

// A value outside the schema's facets is stored as typed (approval refuses it) and said at its field.
TEST_F(TypedValues, AValueTheSchemaRefusesIsSaidAtItsField) {
  struct Case {
    int32_t page;
    int control;
    std::string typed;
    std::wstring stored;
    std::string tip;
  };
  const Case cases[] = {
      {kPageIdent, kNip, "123", L"<tns:P_1D>123</tns:P_1D>", "Wartość nie ma postaci wymaganej przez schemat."},
      {kPageDates, kPeriodFrom, "1990-01-01", L"<dtsf:DataOd>1990-01-01</dtsf:DataOd>",
       "Data musi być z przedziału od 1995-01-01 do 2099-12-31."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Type(c.page, c.control, c.typed);
    EXPECT_NE(StoredXmlOf(ElementOfPart(0)).find(c.stored), std::wstring::npos);
    EXPECT_EQ(TipAt(c.control), c.tip);
  }
}

// A cleared date is no date: the required end of the period keeps its stored date, and the 1899-12-30 of
// an empty date edit is never written; typed, that date is a date outside the schema's range.
TEST_F(TypedValues, AClearedDateIsEmptyNeverTheZeroDate) {
  // The limited duration's end date, switched on by its radio and left empty: left out, and said.
  driver_.tips.clear();
  EXPECT_EQ(S_OK, Edit(ElementOfPart(0), [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
              FillPolicies(dlg, h);
              HWND d = ShowPage(dlg, h, kPageDates)->m_hWnd;
              ASSERT_TRUE(UiSetCheck(UiFindControl(d, kLimited), true));
              ASSERT_TRUE(UiSetText(UiFindControl(d, kLimitedFrom), "2020-01-01"));
              ASSERT_TRUE(UiClick(UiFindControl(d, kLimitedToRadio)));
            }));
  std::wstring after = StoredXmlOf(ElementOfPart(0));
  EXPECT_NE(after.find(L"<tns:P_2><dtsf:DataOd>2020-01-01</dtsf:DataOd></tns:P_2>"), std::wstring::npos)
      << _com_util::ToUtf8(after);
  EXPECT_EQ(after.find(L"1899-12-30"), std::wstring::npos);
  EXPECT_EQ(TipAt(kLimitedTo), "Pole nie może być puste.");

  // The required end of the period keeps its stored date.
  Type(kPageDates, kPeriodTo, "");
  after = StoredXmlOf(ElementOfPart(0));
  EXPECT_NE(after.find(L"<dtsf:DataDo>2020-12-31</dtsf:DataDo>"), std::wstring::npos) << _com_util::ToUtf8(after);
  EXPECT_EQ(after.find(L"1899-12-30"), std::wstring::npos);
  EXPECT_EQ(TipAt(kPeriodTo), "Pole nie może być puste.");

  Type(kPageDates, kPeriodTo, "1899-12-30");
  EXPECT_EQ(TipAt(kPeriodTo), "Data musi być z przedziału od 1995-01-01 do 2099-12-31.");
}

// A character XML cannot hold is refused at the field that took it, which keeps what was stored.
TEST_F(TypedValues, ACharacterXmlCannotHoldIsRefusedAtItsField) {
  const struct {
    int32_t page;
    int control;
    std::wstring stored;  // a text of the element that must stay
  } cases[] = {
      {kPageIdent, 13092, L"Przykładowa Spółka Handlowa &amp; Partnerzy Sp. z o.o."},
      {kPagePolicies, 7017, L"<tns:P_7A>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    Type(c.page, c.control, "Nowy\x01tekst");
    const std::wstring after = StoredXmlOf(ElementOfPart(0));
    EXPECT_NE(after.find(c.stored), std::wstring::npos);
    EXPECT_EQ(after.find(L"Nowy"), std::wstring::npos);
    EXPECT_EQ(TipAt(c.control), "Tekst zawiera znak U+0001, którego nie można zapisać w pliku XML. Usuń go.");
  }
  ExpectStatementValidates();
}

TEST_F(TypedValues, AnEndDateBeforeItsStartIsSaidAtTheEnd) {
  Type(kPageDates, kPeriodTo, "2019-12-31");
  EXPECT_EQ(TipAt(kPeriodTo), "Data końcowa nie może być wcześniejsza niż data początkowa (2020-01-01).");
  Type(kPageDates, kPeriodTo, "2020-01-01");
  EXPECT_EQ(TipAt(kPeriodTo), "<none>");
}

}  // namespace
}  // namespace edit_test
