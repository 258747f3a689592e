// What a person types into the introduction of the example statement is kept or refused at its field,
// never lost: a text that is no date leaves the stored date, a value the schemas refuse is stored and said
// at its field, a required text left empty where the schema may go without it writes no element.
#include "tests/editing/element_dialog_fixture.h"

namespace edit_test {
namespace {

constexpr int32_t kPageIdent = 26260, kPageDates = 26238, kPagePolicies = 26261;
constexpr int kNip = 7054, kKrs = 7055, kPeriodFrom = 7012, kPeriodTo = 7013, kPoliciesOther = 7020;
constexpr int kLimited = 7010, kLimitedFrom = 16639, kLimitedToRadio = 7029, kLimitedTo = 16640;

class TypedValues : public ElementDialogTest {
 protected:
  // Opens the introduction with every page shown, types text into the control of the page, confirms. A
  // text the field refuses keeps the window open on OK, storing nothing of it: it is then cancelled.
  void Type(int32_t page, int control, const std::string& text, bool refused = false) {
    driver_.tips.clear();
    const HRESULT hr = Edit(
        ElementOfPart(0),
        [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
          for (const auto& p : dlg.GetPages()) ShowPage(dlg, h, int32_t(p->GetTemplateID()));
          if (control) {
            ASSERT_TRUE(UiSetText(UiFindControl(ShowPage(dlg, h, page)->m_hWnd, control), text));
          }
          if (refused) {
            ::SendMessage(h, WM_COMMAND, IDOK, 0);
            EXPECT_TRUE(UiIsModalOpen(h));
          }
        },
        !refused);
    EXPECT_EQ(refused ? S_FALSE : S_OK, hr);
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
  const std::string form = "Wpisz datę w postaci RRRR-MM-DD.";
  for (const auto& [typed, tip] :
       {std::pair<std::string, std::string>{"2021-13-45", "Nie ma takiego dnia: 2021-13-45. " + form},
        {"2025-02-29", "Nie ma takiego dnia: 2025-02-29. " + form},
        {"abc", "Niepoprawna data. " + form},
        {"31.12", "Niepoprawna data. " + form}}) {
    SCOPED_TRACE(typed);
    Type(kPageDates, kPeriodFrom, typed, true);
    const std::wstring after = StoredXmlOf(ElementOfPart(0));
    EXPECT_NE(after.find(L"<dtsf:DataOd>2020-01-01</dtsf:DataOd>"), std::wstring::npos) << _com_util::ToUtf8(after);
    EXPECT_EQ(after.find(L"1899-12-30"), std::wstring::npos);
    EXPECT_EQ(TipAt(kPeriodFrom), tip);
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

// The NIP and the KRS number take the digits 0-9 only: the schemas' \d takes a digit of any script, no
// registry does. Refused at the field, which keeps what was stored.
TEST_F(TypedValues, AnIdentifierTakesAsciiDigitsOnly) {
  const struct {
    int control;
    const char* typed;
    const wchar_t* stored;
    const char* digit;
  } cases[] = {
      {kNip,
       "12345632\xEF\xBC\x91"
       "8",
       L"<tns:P_1D>5261040828</tns:P_1D>", "\xEF\xBC\x91"},                                       // fullwidth 1
      {kNip, "1234563\xD9\xA2\xD9\xA1\xD9\xA8", L"<tns:P_1D>5261040828</tns:P_1D>", "\xD9\xA2"},  // Arabic-Indic
      {kKrs, "0000123\xDB\xB4\xDB\xB5\xDB\xB6", L"<tns:P_1E>0000054321</tns:P_1E>", "\xDB\xB4"},  // Persian
      {kKrs, "0000123\xE0\xA5\xAA\xE0\xA5\xAB\xE0\xA5\xAC", L"<tns:P_1E>0000054321</tns:P_1E>",
       "\xE0\xA5\xAA"},  // Devanagari
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Type(kPageIdent, c.control, c.typed, true);
    EXPECT_NE(StoredXmlOf(ElementOfPart(0)).find(c.stored), std::wstring::npos);
    EXPECT_EQ(TipAt(c.control),
              std::string("Wartość może zawierać tylko cyfry 0-9 (znak \"") + c.digit + "\" jest cyfrą innego pisma).");
  }
  // ASCII digits are taken as they are.
  Type(kPageIdent, kKrs, "0000123456");
  EXPECT_NE(StoredXmlOf(ElementOfPart(0)).find(L"<tns:P_1E>0000123456</tns:P_1E>"), std::wstring::npos);
  EXPECT_EQ(TipAt(kKrs), "<none>");
}

// A cleared date is no date: the 1899-12-30 of an empty date edit is never written, and a date its element
// must hold, emptied, refuses the OK at its field with nothing stored; typed, that date is a date outside the
// schema's range.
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

  const std::wstring before = StoredXmlOf(ElementOfPart(0));
  for (const int control : {kPeriodFrom, kPeriodTo, kLimitedFrom}) {
    SCOPED_TRACE(control);
    Type(kPageDates, control, "", true);
    EXPECT_EQ(TipAt(control), "Pole nie może być puste.");
    EXPECT_EQ(StoredXmlOf(ElementOfPart(0)), before);
  }

  Type(kPageDates, kPeriodTo, "1899-12-30");
  EXPECT_EQ(TipAt(kPeriodTo), "Data musi być z przedziału od 1995-01-01 do 2099-12-31.");
}

// The limited duration ticked with neither of its dates: refused at its start, nothing stored, so that the
// box is never shown ticked while the part holds no duration (or clear while the person ticked it).
TEST_F(TypedValues, ALimitedDurationWithoutItsStartIsRefused) {
  const std::wstring before = StoredXmlOf(ElementOfPart(0));
  ASSERT_EQ(before.find(L"<tns:P_2>"), std::wstring::npos);
  driver_.tips.clear();
  EXPECT_EQ(S_FALSE, Edit(
                         ElementOfPart(0),
                         [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
                           FillPolicies(dlg, h);
                           HWND d = ShowPage(dlg, h, kPageDates)->m_hWnd;
                           ASSERT_TRUE(UiSetCheck(UiFindControl(d, kLimited), true));
                           ::SendMessage(h, WM_COMMAND, IDOK, 0);
                           EXPECT_TRUE(UiIsModalOpen(h));
                         },
                         false));
  EXPECT_EQ(TipAt(kLimitedFrom), "Pole nie może być puste.");
  EXPECT_EQ(StoredXmlOf(ElementOfPart(0)), before);
}

// Every date takes the years a date field of a definable object takes: one before the year 100 is refused
// at its field. One stored so (by an older version, or by SQL) is shown as stored and kept while nobody
// changes it.
TEST_F(TypedValues, ADateBeforeTheYear100IsRefusedTypedAndKeptStored) {
  const std::wstring before = StoredXmlOf(ElementOfPart(0));
  for (const char* typed : {"0099-12-31", "0001-01-01", "31.12.0050"}) {
    SCOPED_TRACE(typed);
    Type(kPageDates, kPeriodFrom, typed, true);
    EXPECT_EQ(TipAt(kPeriodFrom), "Data musi być od 0100-01-01 do 9999-12-31.");
    EXPECT_EQ(StoredXmlOf(ElementOfPart(0)), before);
  }
  Type(kPageDates, kPeriodFrom, "0100-01-01");
  EXPECT_NE(StoredXmlOf(ElementOfPart(0)).find(L"<dtsf:DataOd>0100-01-01</dtsf:DataOd>"), std::wstring::npos);

  std::wstring early = before;
  const size_t at = early.find(L"<dtsf:DataOd>2020-01-01</dtsf:DataOd>");
  ASSERT_NE(at, std::wstring::npos);
  early.replace(at, 37, L"<dtsf:DataOd>0050-01-01</dtsf:DataOd>");
  const LONG type = esf::host::VariantToLong(esf::host::QueryValue(
      Plain(), L"SELECT sfe_IdWersja FROM es_SprawozdanieFinElement WHERE sfe_Id = ?", {_variant_t(ElementOfPart(0))}));
  const LONG element = ReplaceStoredPart(type, early);
  std::string shown;
  EXPECT_EQ(S_OK, Edit(element, [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
              for (const auto& p : dlg.GetPages()) ShowPage(dlg, h, int32_t(p->GetTemplateID()));
              shown = UiText(UiFindControl(ShowPage(dlg, h, kPageDates)->m_hWnd, kPeriodFrom));
              ASSERT_TRUE(UiSetText(UiFindControl(ShowPage(dlg, h, kPageIdent)->m_hWnd, 13092), "Inna nazwa"));
            }));
  EXPECT_EQ(shown, "0050-01-01");
  const std::wstring after = StoredXmlOf(element);
  EXPECT_NE(after.find(L"<dtsf:DataOd>0050-01-01</dtsf:DataOd>"), std::wstring::npos) << _com_util::ToUtf8(after);
  EXPECT_NE(after.find(L"Inna nazwa"), std::wstring::npos);
}

// A character XML cannot hold is refused at the field that took it, which keeps what was stored (or nothing,
// where it held nothing).
TEST_F(TypedValues, ACharacterXmlCannotHoldIsRefusedAtItsField) {
  const struct {
    int32_t page;
    int control;
    std::wstring stored;  // a text of the element that must stay
  } cases[] = {
      {kPageIdent, 13092, L"Przykładowa Spółka Handlowa &amp; Partnerzy Sp. z o.o."},
      {kPagePolicies, 7017, L"<tns:P_7A>"},
      // An optional field that held nothing (the flat's number) says so as well.
      {kPageIdent, 16597, L"<dtsf:NrDomu>1</dtsf:NrDomu>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    Type(c.page, c.control, "Nowy\x01tekst", true);
    const std::wstring after = StoredXmlOf(ElementOfPart(0));
    EXPECT_NE(after.find(c.stored), std::wstring::npos);
    EXPECT_EQ(after.find(L"Nowy"), std::wstring::npos);
    EXPECT_EQ(TipAt(c.control), "Tekst zawiera znak U+0001, którego nie można zapisać w pliku XML. Usuń go.");
  }
  ExpectStatementValidates();
}

// A period that would end before it starts is refused at the date typed, and nothing of the window is
// stored: the period keeps the dates it was stored with, and a limited duration stored without an end gets
// none.
TEST_F(TypedValues, AnEndDateBeforeItsStartIsRefusedAtTheDateTyped) {
  const std::wstring before = StoredXmlOf(ElementOfPart(0));
  Type(kPageDates, kPeriodTo, "2019-12-31", true);
  EXPECT_EQ(TipAt(kPeriodTo), "Data końcowa nie może być wcześniejsza niż data początkowa (2020-01-01).");
  EXPECT_EQ(StoredXmlOf(ElementOfPart(0)), before);
  Type(kPageDates, kPeriodFrom, "2021-01-01", true);
  EXPECT_EQ(TipAt(kPeriodFrom), "Data początkowa nie może być późniejsza niż data końcowa (2020-12-31).");
  EXPECT_EQ(StoredXmlOf(ElementOfPart(0)), before);

  driver_.tips.clear();
  EXPECT_EQ(S_FALSE, Edit(
                         ElementOfPart(0),
                         [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
                           FillPolicies(dlg, h);
                           HWND d = ShowPage(dlg, h, kPageDates)->m_hWnd;
                           ASSERT_TRUE(UiSetCheck(UiFindControl(d, kLimited), true));
                           ASSERT_TRUE(UiSetText(UiFindControl(d, kLimitedFrom), "2019-01-01"));
                           ASSERT_TRUE(UiClick(UiFindControl(d, kLimitedToRadio)));
                           ASSERT_TRUE(UiSetText(UiFindControl(d, kLimitedTo), "2018-01-01"));
                           ::SendMessage(h, WM_COMMAND, IDOK, 0);
                           EXPECT_TRUE(UiIsModalOpen(h));
                         },
                         false));
  EXPECT_EQ(TipAt(kLimitedTo), "Data końcowa nie może być wcześniejsza niż data początkowa (2019-01-01).");
  EXPECT_EQ(StoredXmlOf(ElementOfPart(0)), before);

  Type(kPageDates, kPeriodTo, "2020-01-01");
  EXPECT_EQ(TipAt(kPeriodTo), "<none>");
  EXPECT_NE(StoredXmlOf(ElementOfPart(0)).find(L"<dtsf:DataDo>2020-01-01</dtsf:DataDo>"), std::wstring::npos);
}

}  // namespace
}  // namespace edit_test
