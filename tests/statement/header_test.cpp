// The statement header object: new headers and their validation, the edit and delete guards,
// approval and withdrawal, the delete with its elements and dispatch, duplicating, and the document
// round trip through the objects.
#include <filesystem>

#include "platform/mfc/filedlg.h"
#include "statement/header_print.h"
#include "statement/statement_xml.h"
#include "statement/stored_xml.h"
#include "tests/clock_pin.h"
#include "tests/statement/header_fixture.h"

namespace {

using stmt_test::StatementTest;

// GetErrorInfo takes the error object away from the thread, so a second call without a new error
// gives an empty string. Tests clear the thread's error first to be sure that the text comes from
// the call they check.
std::string ErrorDescription() {
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) != S_OK || !info) return "";
  BSTR text = nullptr;
  EXPECT_EQ(S_OK, info->GetDescription(&text));
  std::string out = _com_util::ToUtf8(text ? text : L"");
  SysFreeString(text);
  info->Release();
  return out;
}

class HeaderTest : public StatementTest {
 protected:
  // Everything the database holds of one header, its elements and its dispatch.
  std::wstring Stored(LONG header) {
    // Builds one line per query, so a single comparison shows the header and all that hangs on it.
    // A header reads as name|approved|date|parts, for example "Do usunięcia|0|-|3".
    std::wstring out;
    for (const wchar_t* sql :
         {L"SELECT sfn_Nazwa || '|' || sfn_Zatwierdzony || '|' || IFNULL(sfn_DataZatwierdzenia, '-') || '|' || "
          L"sfn_WybraneRodzaje FROM es_SprawozdanieFinNaglowek WHERE sfn_Id = ?",
          L"SELECT COUNT(*) || ' elements' FROM es_SprawozdanieFinElement WHERE sfe_IdNaglowka = ?",
          L"SELECT COUNT(*) || ' dispatches' FROM es_WysylkaElektroniczna WHERE sfw_IdNaglowka = ?",
          L"SELECT COUNT(*) || ' log rows' FROM es_WysylkaElektronicznaLog JOIN es_WysylkaElektroniczna ON "
          L"sfwl_IdWysylki "
          L"= sfw_Id WHERE sfw_IdNaglowka = ?"}) {
      _variant_t v = esf::host::QueryValue(Plain(), sql, {_variant_t(header)});
      out += (v.vt == VT_BSTR ? std::wstring(v.bstrVal) : L"<none>") + L"\n";
    }
    return out;
  }
  LONG Headers() { return Count(L"es_SprawozdanieFinNaglowek"); }
};

TEST_F(HeaderTest, ANewHeaderTakesTheCurrentFiscalYear) {
  auto h = NewHeader();
  LONG state = 0;
  EXPECT_EQ(S_OK, h.item->GetEditStateLong(&state));
  EXPECT_EQ(VKT_EDIT_NEW, state);
  // The -1 values cannot be mistaken for the zeros expected below, so a getter that leaves its
  // argument alone is noticed.
  LONG year = 0, kind = -1, parts = -1, place = -1;
  EXPECT_EQ(S_OK, h->GetFieldLong(L"sfn_IdRoku", &year));
  EXPECT_EQ(S_OK, h->GetFieldLong(L"sfn_Typ", &kind));
  EXPECT_EQ(S_OK, h->GetFieldLong(L"sfn_WybraneRodzaje", &parts));
  EXPECT_EQ(S_OK, h->GetFieldLong(L"sfn_MiejsceSkladania", &place));
  EXPECT_GT(year, 0);
  EXPECT_EQ(0, kind);
  EXPECT_EQ(0, parts);
  EXPECT_EQ(0, place);
  VARIANT from, approvedOn;
  EXPECT_EQ(S_OK, h.Api()->get_OkresOd(&from));
  EXPECT_EQ(VT_DATE, from.vt);
  // The comma expression initialises the variant before its address is passed, all within the one
  // argument.
  EXPECT_EQ(S_OK, h->GetFieldVariant(L"sfn_DataZatwierdzenia", &(VariantInit(&approvedOn), approvedOn)));
  EXPECT_EQ(VT_NULL, approvedOn.vt);
  BSTR code = nullptr;
  // The type is still 0, and such a header has no statement code to give. A null out pointer is
  // told apart by a code of its own.
  EXPECT_EQ(E_FAIL, h.Api()->get_KodSprawozdania(&code));
  EXPECT_EQ(E_INVALIDARG, h.Api()->get_KodSprawozdania(nullptr));

  // Without the host's fiscal year a header cannot be made.
  host_->offerFiscalYear = false;
  auto none = MakeHeader();
  VARIANT empty;
  VariantInit(&empty);
  // Making the object succeeds without the fiscal year; it is New that needs it and fails.
  EXPECT_EQ(E_FAIL, none.item->New(Owner(), empty));
}

TEST_F(HeaderTest, RequiredFieldsCountZeroAsAValue) {
  auto h = NewHeader();
  EXPECT_EQ(E_FAIL, h.item->Validate());
  // The type is 0 here, yet only the name is reported: a number is missing when it is null, not
  // when it is zero.
  EXPECT_EQ((std::vector<std::string>{"Należy podać nazwę."}), Errors(h.item));
  // The entry also names the page and the control of the field, which is how an error is tied to
  // its place in the window.
  const auto& entry = h->GetErrorList()->GetAt(0);
  EXPECT_EQ(ESF_HEADER_PAGE, entry.nTemplateId);
  EXPECT_EQ(ESF_IDC_NAZWA, entry.nCtrlId);

  _variant_t null = StatementTest::Null();
  ASSERT_EQ(S_OK, h->SetFieldText(L"sfn_Nazwa", L"Sprawozdanie"));
  ASSERT_EQ(S_OK, h->SetFieldValue(L"sfn_Typ", null));
  ASSERT_EQ(S_OK, h->SetFieldValue(L"sfn_WersjaTechniczna", null));
  EXPECT_EQ(E_FAIL, h.item->Validate());
  // One pass reports both missing fields, in this order, and the earlier complaint about the name
  // is gone: each validation starts its list anew.
  EXPECT_EQ((std::vector<std::string>{"Należy podać typ.", "Należy podać wersję."}), Errors(h.item));

  // The name is unique among headers.
  InsertHeader(L"Zajęta nazwa");
  // Type and version get values again so that the taken name is the one thing left to refuse.
  // Version 2 is the current one on the pinned date, so no question comes up either.
  ASSERT_EQ(S_OK, h->SetFieldValue(L"sfn_Typ", _variant_t(LONG(1))));
  ASSERT_EQ(S_OK, h->SetFieldValue(L"sfn_WersjaTechniczna", _variant_t(LONG(2))));
  ASSERT_EQ(S_OK, h->SetFieldText(L"sfn_Nazwa", L"Zajęta nazwa"));
  EXPECT_EQ(E_FAIL, h.item->Validate());
  EXPECT_EQ((std::vector<std::string>{"Proszę podać unikatową nazwę pliku!"}), Errors(h.item));
}

// Names are told apart as a person reads them, against names stored in any form (kept as they were stored): blanks
// around a name, runs of blanks and letter case, Polish letters too, make no second name, and blanks are no name.
TEST_F(HeaderTest, NamesThatReadAlikeAreOneName) {
  InsertHeader(L"Zajęta  Nazwa ");
  // A second stored name, with Polish capitals and small letters, which serves a case in the table
  // and the check of a statement against its own row at the end.
  const LONG own = InsertHeader(L"Łąka");
  const struct {
    const char* what;
    const wchar_t* name;
    const char* error;  // nullptr: taken
  } cases[] = {
      {"blanks only", L" \t ", "Należy podać nazwę."},
      {"empty", L"", "Należy podać nazwę."},
      {"the stored form", L"Zajęta  Nazwa ", "Proszę podać unikatową nazwę pliku!"},
      {"blanks around and single", L"  Zajęta Nazwa", "Proszę podać unikatową nazwę pliku!"},
      {"a run of blanks inside", L"Zajęta \t Nazwa", "Proszę podać unikatową nazwę pliku!"},
      {"letter case, Polish letters too", L"ZAJĘTA nazwa", "Proszę podać unikatową nazwę pliku!"},
      {"another Polish capital", L"łĄKA", "Proszę podać unikatową nazwę pliku!"},
      {"another name", L"Zajęta Nazwa 2", nullptr},
      {"blanks that part words", L"ZajętaNazwa", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh header that is validated but not saved, so the names accepted here do
    // not become taken for the cases after them.
    auto h = NewHeader();
    ASSERT_EQ(S_OK, h->SetFieldText(L"sfn_Nazwa", c.name));
    EXPECT_EQ(c.error ? E_FAIL : S_OK, h.item->Validate());
    EXPECT_EQ(c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{}, Errors(h.item));
  }
  // A statement's own name, written otherwise, is no other's.
  auto h = LoadHeader(own);
  ASSERT_EQ(S_OK, h.item->BeginEdit());
  // Differs from the stored "Łąka" in letter case alone, which would be refused for another
  // header; the comparison has to leave out the row being edited.
  ASSERT_EQ(S_OK, h->SetFieldText(L"sfn_Nazwa", L"ŁĄKA"));
  EXPECT_EQ(S_OK, h.item->Validate());
  EXPECT_EQ(S_OK, h.item->EndEdit());
}

TEST_F(HeaderTest, ANewHeaderOfAnOlderVersionAsksFirst) {
  auto h = NewHeader();
  ASSERT_EQ(S_OK, h->SetFieldText(L"sfn_Nazwa", L"Stara wersja"));
  ASSERT_EQ(S_OK, h->SetFieldValue(L"sfn_Typ", _variant_t(LONG(1))));
  ASSERT_EQ(S_OK, h->SetFieldValue(L"sfn_WersjaTechniczna", _variant_t(LONG(1))));
  // Answers are queued before the call that asks, since the message box is raised inside Validate.
  driver_.AnswerMessageBox(IDNO);
  EXPECT_EQ(E_FAIL, h.item->Validate());
  ASSERT_EQ(1u, driver_.messageBoxes.size());
  EXPECT_EQ(
      "UWAGA! Dla e-Sprawozdań finansowych sporządzonych od dnia 01.09.2019 roku obowiązują struktury w wersji 1-2. "
      "Czy kontynuować sporządzenie e-Sprawozdania na wersji 1-0E?",
      driver_.messageBoxes[0].text);
  // MB_DEFBUTTON2 makes No the default, so pressing Enter without reading does not go on with the
  // outdated version.
  EXPECT_EQ(UINT(MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2), driver_.messageBoxes[0].type);
  // The question comes again on the next validation: the earlier No is not remembered, and this
  // time Yes lets the header through to the save.
  driver_.AnswerMessageBox(IDYES);
  EXPECT_EQ(S_OK, h.item->Validate());
  ASSERT_EQ(S_OK, h.item->Save());

  // Before 1 September 2019 the newer version is the one asked about; an existing header never is.
  ClockPin clock(EsfDate(2019, 5, 1));
  // On 1 May 2019 version 1-0E is the current one, so this passes with no answer queued.
  EXPECT_EQ(S_OK, h->CheckVersionDate(ESF_WERSJA_1_0E));
  driver_.AnswerMessageBox(IDYES);
  EXPECT_EQ(S_OK, h->CheckVersionDate(ESF_WERSJA_1_2));
  EXPECT_EQ(
      "UWAGA! Dla e-Sprawozdań finansowych sporządzonych przed dniem 01.09.2019 roku obowiązują struktury w wersji "
      "1-0E. Czy kontynuować sporządzenie e-Sprawozdania na wersji 1-2?",
      driver_.messageBoxes.back().text);
  // The count is compared with itself because earlier steps have already shown boxes; it must not
  // grow during the next validation.
  const size_t asked = driver_.messageBoxes.size();
  EXPECT_EQ(S_OK, h.item->Validate());
  EXPECT_EQ(asked, driver_.messageBoxes.size());
}

TEST_F(HeaderTest, EditAndDeleteGuards) {
  // The lock date itself belongs to the locked time: a period ending on 31 December 2020 is
  // refused, one ending on 31 December 2021 is open. Where a statement is both locked and
  // approved, the lock is the reason given, for the edit and for the delete.
  SetLockDate(_variant_t(EsfDate(2020, 12, 31), VT_DATE));
  struct Case {
    const char* name;
    DATE periodEnd;
    bool approved;
    HRESULT canEdit;
    std::string info;
    HRESULT canDelete;
  } cases[] = {
      {"open", EsfDate(2021, 12, 31), false, S_OK, "", S_OK},
      {"approved", EsfDate(2021, 12, 31), true, S_FALSE, "Dokument jest zatwierdzony, nie można go edytować.",
       ESF_E_HEADER_APPROVED},
      {"ends on the lock date", EsfDate(2020, 12, 31), false, S_FALSE,
       "Dokument jest z okresu zablokowanego, nie można go edytować.", ESF_E_PERIOD_LOCKED},
      {"locked and approved", EsfDate(2020, 6, 30), true, S_FALSE,
       "Dokument jest z okresu zablokowanego, nie można go edytować.", ESF_E_PERIOD_LOCKED},
  };
  int n = 0;
  for (const Case& c : cases) {
    auto h = LoadHeader(InsertHeader(L"Strażnik " + std::to_wstring(n++), 1, 2, c.periodEnd, c.approved));
    // A refused edit is S_FALSE, which is a success code, so callers must compare with S_OK and
    // not use SUCCEEDED. The delete guard answers with failure codes instead.
    EXPECT_EQ(c.canEdit, h.item->CanEdit()) << c.name;
    // CanEdit leaves its reason in the object, so the text, title and type are read after it and
    // before CanDelete runs.
    EXPECT_EQ(c.info, h->GetInfoText()) << c.name;
    if (!c.info.empty()) {
      EXPECT_EQ("Ostrzeżenie", h->GetInfoTitle()) << c.name;
      EXPECT_EQ(48, h->GetInfoType()) << c.name;
    }
    EXPECT_EQ(c.canDelete, h.item->CanDelete()) << c.name;
  }
}

TEST_F(HeaderTest, ALockDateThatCannotBeReadIsAFailureNotALockedPeriod) {
  auto h = LoadHeader(InsertHeader(L"Bez blokady", 1, 2, EsfDate(2021, 12, 31), false));
  // The lock date is reached through the host's fiscal year, so without that interface the guard
  // cannot tell whether the period is open.
  host_->offerFiscalYear = false;
  EXPECT_EQ(E_FAIL, h.item->CanEdit());
  host_->offerFiscalYear = true;
  // The second way to fail: the host answers, but the table with the lock date is gone.
  Plain()->Execute(L"DROP TABLE bl_Blokada");
  const HRESULT unread = h.item->CanEdit();
  // FAILED is the point of the check: S_FALSE would mean "locked" and is not a failure code. The
  // empty text below likewise shows that no reason for a lock was made up.
  EXPECT_TRUE(FAILED(unread)) << std::hex << unread;
  EXPECT_EQ("", h->GetInfoText());
}

TEST_F(HeaderTest, ApprovingAndWithdrawing) {
  const LONG id = ImportExample();
  auto h = LoadHeader(id);
  ASSERT_EQ(S_OK, h.item->BeginEdit());

  // Cancelled: nothing changes.
  driver_.OnDialog(26255).Cancel();
  // Cancelling the date dialog has its own code, which tells a change of mind from an error.
  EXPECT_EQ(ESF_E_APPROVAL_CANCELLED, h.Api()->put_StatusZatwierdzenia(VARIANT_TRUE));
  // Starts as true so that a getter that does not write its argument fails the check.
  VARIANT_BOOL approved = VARIANT_TRUE;
  EXPECT_EQ(S_OK, h.Api()->get_StatusZatwierdzenia(&approved));
  EXPECT_EQ(VARIANT_FALSE, approved);

  // The dialog shows the stored date; the date confirmed becomes the document's date.
  std::string shown;
  // The script's steps run in order, so `shown` holds the date the dialog opened with, before
  // SetText replaces it. That is the 2021-03-31 of the imported example.
  driver_.OnDialog(26255)
      .Do([&](HWND dlg) { shown = UiText(UiFindControl(dlg, CDataZatwierdzeniaDlg::IDC_DATA)); })
      .SetText(CDataZatwierdzeniaDlg::IDC_DATA, "2021-04-12")
      .Ok();
  EXPECT_EQ(S_OK, h.Api()->put_StatusZatwierdzenia(VARIANT_TRUE));
  EXPECT_EQ("2021-03-31", shown);
  // Approval changes the object; it reaches the database with the save, which is why the stored
  // row is compared after it.
  EXPECT_EQ(S_OK, h.item->Validate());
  EXPECT_EQ(S_OK, h.item->Save());
  EXPECT_EQ(S_OK, h.item->EndEdit());
  // 39 is 0x27, or 32 + 4 + 2 + 1: four bits set for the parts chosen, matching the four elements.
  EXPECT_EQ(L"Sprawozdanie 2020|1|2021-04-12 00:00:00|39\n4 elements\n0 dispatches\n0 log rows\n", Stored(id));
  std::string xml;
  ASSERT_EQ(S_OK, CCoSprawozdanieFinHeader::BuildXml(nullptr, h.get(), xml));
  // The document carries the date confirmed in the dialog in place of the imported one.
  EXPECT_NE(std::string::npos, xml.find("<dtsf:DataSporzadzenia>2021-04-12</dtsf:DataSporzadzenia>"));

  // An approved statement is shown, not edited, and is not deleted.
  EXPECT_EQ(S_FALSE, h.item->CanEdit());
  EXPECT_EQ(ESF_E_HEADER_APPROVED, h.item->Delete(Owner(), esf_test::V(id)));

  // Withdrawn while its dispatch is not signed: the date stays.
  const LONG dispatch = InsertDispatch(id, 0);
  // An approved statement can still be opened with BeginEdit although CanEdit answers S_FALSE; the
  // withdrawal needs this.
  ASSERT_EQ(S_OK, h.item->BeginEdit());
  EXPECT_EQ(S_OK, h.Api()->put_StatusZatwierdzenia(VARIANT_FALSE));
  EXPECT_EQ(S_OK, h.Api()->get_StatusZatwierdzenia(&approved));
  EXPECT_EQ(VARIANT_FALSE, approved);
  VARIANT date;
  VariantInit(&date);
  EXPECT_EQ(S_OK, h->GetFieldVariant(L"sfn_DataZatwierdzenia", &date));
  // Withdrawing clears the approval mark and keeps its date, so the date alone does not tell
  // whether a statement is approved.
  EXPECT_EQ(EsfDate(2021, 4, 12), date.date);

  // Signed or sent: neither withdrawn nor saved unapproved.
  esf::host::ExecuteSql(Plain(), L"UPDATE es_WysylkaElektroniczna SET sfw_Status = 2 WHERE sfw_Id = ?",
                        {_variant_t(dispatch)});
  // The status was changed by SQL after the object had been loaded and used, so this refusal
  // depends on the dispatch being read from the database at the time of the call.
  EXPECT_EQ(ESF_E_DISPATCH_STARTED, h.Api()->put_StatusZatwierdzenia(VARIANT_FALSE));
  // The object is still unapproved from the withdrawal above, and the dispatch has been signed
  // since. The validation has to catch this too, or the save would store an unapproved statement
  // behind a signed dispatch.
  EXPECT_EQ(ESF_E_DISPATCH_STARTED, h.item->Validate());
  EXPECT_EQ((std::vector<std::string>{
                "Nie można zapisać niezatwierdzonego e-Sprawozdania, które zostało już podpisane lub wysłane."}),
            Errors(h.item));
  EXPECT_EQ(S_OK, h.item->EndEdit());
  // The edit ended without a save, so the row still holds the approval and its date.
  EXPECT_EQ(L"Sprawozdanie 2020|1|2021-04-12 00:00:00|39\n4 elements\n1 dispatches\n1 log rows\n", Stored(id));
}

TEST_F(HeaderTest, TheDocumentIsBuiltFromTheObjectsPartsOnlyWhenTheObjectHoldsThem) {
  const LONG id = ImportExample();
  auto h = LoadHeader(id);
  std::string stored;
  ASSERT_EQ(S_OK, CCoSprawozdanieFinHeader::BuildXml(nullptr, h.get(), stored));
  // Read for the document alone: the object does not keep the parts for the validation and the save.
  LONG loaded = 1;
  // Starts at 1 so that the 0 has to be written by the call.
  EXPECT_EQ(S_OK, h->IsRecordsetLoaded(1, &loaded));
  EXPECT_EQ(0, loaded);

  // Rows the object holds count as it holds them: the same document, then one without a part dropped in
  // memory only.
  _RecordsetPtr elements = h->GetRecordset(1);
  // Asking for the recordset loads the parts into the object. From here on BuildXml takes them
  // from memory and not from the database.
  ASSERT_TRUE(elements);
  std::string held;
  ASSERT_EQ(S_OK, CCoSprawozdanieFinHeader::BuildXml(nullptr, h.get(), held));
  EXPECT_EQ(stored, held);
  std::wstring part;
  elements->MoveFirst();
  ASSERT_EQ(S_OK, ReadStoredXml(elements, kStoredXmlColumn, part));
  // Steps over a declaration or comment to the first real element: in "<?xml ...?><a:b c>" it
  // skips "<?" and stops at "<a:b".
  size_t at = part.find(L'<');
  while (at != std::wstring::npos && (part[at + 1] == L'?' || part[at + 1] == L'!')) at = part.find(L'<', at + 1);
  ASSERT_NE(std::wstring::npos, at);
  // Cut from the "<" up to the first blank or ">", so "<a:b c>" gives "<a:b". With ">" added it
  // finds the tag as it stands in the whole document.
  const std::string root = _com_util::ToUtf8(part.substr(at, part.find_first_of(L" >", at) - at));
  ASSERT_NE(std::string::npos, stored.find(root + ">")) << root;
  // Removes the current row from the object's recordset and leaves the database as it was; the
  // part must vanish from the document all the same.
  elements->Delete(adAffectCurrent);
  ASSERT_EQ(S_OK, CCoSprawozdanieFinHeader::BuildXml(nullptr, h.get(), held));
  EXPECT_EQ(std::string::npos, held.find(root + ">")) << root;

  // A part with no value, or a damaged one, reads the same both ways.
  const BYTE damaged[] = {3, 0, 0, 0};
  _variant_t null, tooShort, text(L"tekst");
  null.vt = VT_NULL;
  ASSERT_EQ(S_OK, MakeByteArrayVariant(damaged, sizeof damaged, &tooShort));
  const LONG first = esf::host::VariantToLong(esf::host::QueryValue(
      Plain(), L"SELECT MIN(sfe_Id) FROM es_SprawozdanieFinElement WHERE sfe_IdNaglowka = ?", {_variant_t(id)}));
  for (const _variant_t* value : {&null, &tooShort, &text}) {
    ASSERT_EQ(S_OK, AdoWritePieces(Plain(), kStoredPartPieces, first, *value));
    std::string alone, own;
    // A new header for each value, so that the first build finds no parts in memory and reads the
    // database.
    auto fresh = LoadHeader(id);
    const HRESULT readAlone = CCoSprawozdanieFinHeader::BuildXml(nullptr, fresh.get(), alone);
    // Called for its effect alone: it loads the parts, and the second build then goes the other
    // way. Result and text must agree between the two, also where both fail.
    fresh->GetRecordset(1);
    EXPECT_EQ(readAlone, CCoSprawozdanieFinHeader::BuildXml(nullptr, fresh.get(), own)) << value;
    EXPECT_EQ(own, alone) << value;
  }
}

// A part read from its pieces one at a time is the text the whole value gives, also with a pair of
// surrogates across two pieces and with characters of many bytes throughout; a damaged value is refused
// whichever piece shows it, and so is a chain of pieces with one missing.
TEST_F(HeaderTest, PartsReadFromTheirPiecesOneAtATime) {
  // Makes the stored form: the number of UTF-16 units in four bytes, lowest first, then each unit
  // in two, low byte first. The letter 'a' with count 1 becomes 01 00 00 00 61 00. The count is
  // passed apart from the units so that a wrong one can be made.
  const auto stored = [](const std::vector<uint16_t>& units, uint32_t count) {
    std::vector<BYTE> bytes{BYTE(count), BYTE(count >> 8), BYTE(count >> 16), BYTE(count >> 24)};
    for (uint16_t u : units) bytes.insert(bytes.end(), {BYTE(u), BYTE(u >> 8)});
    return bytes;
  };
  // Eleven units, so 26 bytes with the count. The surrogate pair takes bytes 12 to 15: pieces of 4
  // bytes keep it together, pieces of 14 cut it in the middle.
  const std::vector<uint16_t> text{'<', 'a', '>', 0x141, 0xD83D, 0xDE00, 'z', '<', '/', 'a', '>'};
  // Mostly characters of two, three and four bytes: the text outgrows its first guess of a byte a unit.
  std::vector<uint16_t> wide;
  // Each round adds five units that take 2 + 3 + 4 + 1 = 10 bytes in UTF-8, so the 60 units become
  // 120 bytes, twice the first guess.
  for (int i = 0; i < 12; ++i) wide.insert(wide.end(), {0x17C, 0x20AC, 0xD83D, 0xDE00, 'a'});
  const std::vector<std::vector<BYTE>> values{
      stored(text, uint32_t(text.size())),
      stored(wide, uint32_t(wide.size())),
      stored({}, 0),
      {},
      stored(text, uint32_t(text.size() + 1)),  // a count beyond the units
      stored({'a', 0xD83D}, 2),                 // a high surrogate at the end
      stored({'a', 0xDE00, 'b'}, 3),            // a low surrogate alone
  };
  // A copy, so that the piece size can be varied without touching the layout the module itself
  // uses.
  AdoPiecedColumn layout = kStoredPartPieces;
  for (const std::vector<BYTE>& value : values) {
    _variant_t bytes;
    ASSERT_EQ(S_OK, MakeByteArrayVariant(value.data(), value.size(), &bytes));
    const LONG row = InsertElement(0, 0, 0);
    std::string whole;
    // Decoding the value in one go sets the measure: the reading by pieces must give the same code
    // and, on success, the same text.
    const HRESULT expected = DecodeStoredXml(value.data(), value.size(), whole);
    // Sizes grow from 4 bytes until one piece holds the whole value. They stay even, so a cut can
    // part a surrogate pair but not the two bytes of a unit.
    for (layout.pieceSize = 4; layout.pieceSize <= value.size() + 4; layout.pieceSize += 2) {
      ASSERT_EQ(S_OK, AdoWritePieces(Plain(), layout, row, bytes));
      // The old content must be gone after a failure, so the string starts with text that would
      // show if it were left.
      std::string read = "kept";
      EXPECT_EQ(expected, ReadStoredXml(Plain(), row, read, layout)) << row << " " << layout.pieceSize;
      EXPECT_EQ(SUCCEEDED(expected) ? whole : std::string(), read) << row << " " << layout.pieceSize;
    }
  }
  // A long value of characters of two bytes and one pair of surrogates, in pieces of any size, reads as the
  // whole.
  for (const size_t pair : {size_t(16 * 1024 - 1), size_t(16 * 1024)}) {
    std::vector<uint16_t> units(40 * 1024, 0x17C);
    // The pair starts either on the last unit before the 16 * 1024 mark or exactly on it, so in
    // the first case it lies across that mark.
    units[pair] = 0xD83D;
    units[pair + 1] = 0xDE00;
    const std::vector<BYTE> value = stored(units, uint32_t(units.size()));
    _variant_t bytes;
    ASSERT_EQ(S_OK, MakeByteArrayVariant(value.data(), value.size(), &bytes));
    std::string whole;
    ASSERT_EQ(S_OK, DecodeStoredXml(value.data(), value.size(), whole));
    const LONG row = InsertElement(0, 0, 0);
    // One piece of 1 MiB holds all 81,924 bytes, and 6000 bytes make 14 pieces. The last size ends
    // the first piece right before the pair: four bytes of count and two for each unit ahead of
    // it.
    for (const size_t piece : {size_t(1) << 20, size_t(6000), size_t(2 * pair + 4)}) {
      layout.pieceSize = piece;
      ASSERT_EQ(S_OK, AdoWritePieces(Plain(), layout, row, bytes));
      std::string read;
      EXPECT_EQ(S_OK, ReadStoredXml(Plain(), row, read, layout)) << pair << " " << piece;
      EXPECT_EQ(whole, read) << pair << " " << piece;
    }
  }
  // The first value in pieces of 4 bytes, one of them gone, or a number out of its place.
  const LONG row = InsertElement(0, 0, 0);
  _variant_t bytes;
  ASSERT_EQ(S_OK, MakeByteArrayVariant(values[0].data(), values[0].size(), &bytes));
  // The 26 bytes make seven pieces, numbered 0 to 6, the last holding two bytes.
  layout.pieceSize = 4;
  for (const wchar_t* damage :
       {L"DELETE FROM es_SprawozdanieFinElementXml WHERE sfex_IdElementu = ? AND sfex_Numer = 2",
        L"DELETE FROM es_SprawozdanieFinElementXml WHERE sfex_IdElementu = ? AND sfex_Numer = 0",
        L"UPDATE es_SprawozdanieFinElementXml SET sfex_Numer = 9 WHERE sfex_IdElementu = ? AND "
        L"sfex_Numer = 1"}) {
    // Written anew in each turn, so each damage meets a complete chain: a piece missing inside,
    // the first one missing, or number 1 moved to 9, which leaves a gap.
    ASSERT_EQ(S_OK, AdoWritePieces(Plain(), layout, row, bytes));
    esf::host::ExecuteSql(Plain(), damage, {_variant_t(row)});
    std::string read = "kept";
    // No layout is passed, so the reader uses the default one though the pieces were written at 4
    // bytes. The gap in the numbers gives the damage away, not the size of the pieces.
    EXPECT_EQ(ESF_E_STORED_XML_DAMAGED, ReadStoredXml(Plain(), row, read)) << damage;
    EXPECT_EQ(std::string(), read);
    _variant_t whole;
    // The reader of the whole value must refuse the same chains, with its own code.
    EXPECT_EQ(ADO_E_PIECESDAMAGED, AdoReadPieces(Plain(), kStoredPartPieces, row, &whole)) << damage;
  }
}

TEST_F(HeaderTest, AnInvalidDocumentIsNotApproved) {
  // Parts chosen but never computed: the document lacks its mandatory parts.
  const LONG id = InsertHeader(L"Niepełne: 2020/1", 1, 2, EsfDate(2020, 12, 31), false, 0x27);
  const std::string target = (dir_ / "analiza.xml").string();
  // The file exists beforehand, so the check of its content below also shows that it was replaced.
  stmt_test::WriteFile(target, "poprzednia analiza");
  // The first round declines to save the faulty document, the second accepts and names a file.
  // Approval is refused in both.
  for (bool save : {false, true}) {
    auto h = LoadHeader(id);
    driver_.OnDialog(26255).Ok();
    driver_.AnswerMessageBox(save ? IDYES : IDNO);
    if (save) driver_.AnswerFileDialog(target);
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(ESF_E_XML_INVALID, h.Api()->put_StatusZatwierdzenia(VARIANT_TRUE));
    // rfind with position 0 can match at the start alone, so a result of 0 means "begins with".
    EXPECT_EQ(0u, ErrorDescription().rfind("Błąd walidacji xml'a:\n", 0));
    const auto& box = driver_.messageBoxes.back();
    EXPECT_EQ(0u, box.text.rfind("Błąd walidacji xml'a:\n", 0));
    EXPECT_NE(std::string::npos,
              box.text.find("\n\nCzy zapisać niepoprawne e-sprawozdanie finansowe na dysku w celu dalszej analizy?"));
    VARIANT_BOOL approved = VARIANT_TRUE;
    EXPECT_EQ(S_OK, h.Api()->get_StatusZatwierdzenia(&approved));
    EXPECT_EQ(VARIANT_FALSE, approved);
  }
  // One request over both rounds: after a No the user is not asked for a file.
  ASSERT_EQ(1u, driver_.fileDialogs.size());
  const UiFileRequest& request = driver_.fileDialogs[0];
  EXPECT_FALSE(request.open);
  // The suggested name is made fit for a file: in "Niepełne: 2020/1" the ł becomes l, and the
  // colon, the blank and the slash each become an underscore, hence two in a row.
  EXPECT_EQ("Niepelne__2020_1", request.fileName);
  EXPECT_EQ("xml", request.defaultExt);
  EXPECT_EQ("Pliki typu XML (*.xml)|*.xml||", request.filter);
  // Asked before a file is replaced, as the export asks.
  EXPECT_TRUE(request.flags & OFN_OVERWRITEPROMPT);
  const std::string written = stmt_test::ReadFile(target);
  EXPECT_NE(std::string::npos, written.find("<tns:Naglowek>"));
  // Two refused approvals leave the row as it was inserted; 39 is the 0x27 given above.
  EXPECT_EQ(L"Niepełne: 2020/1|0|-|39\n0 elements\n0 dispatches\n0 log rows\n", Stored(id));
}

// Filed with KRS, a statement whose introduction lost its KRS number is refused, as its window says; a
// statement whose schemas fail is refused naming the part and the element.
TEST_F(HeaderTest, TheApprovalRefusesWhatTheWindowsDemand) {
  const LONG id = ImportExample();
  const LONG intro = esf::host::VariantToLong(esf::host::QueryValue(
      Plain(), L"SELECT sfe_Id FROM es_SprawozdanieFinElement WHERE sfe_IdNaglowka = ? AND sfe_Rodzaj = 0",
      {_variant_t(id)}));
  // Changes the stored introduction past the objects: decodes it, replaces the first match and
  // writes it back in pieces. An ASSERT in here leaves the lambda, not the test, and marks the
  // test as failed.
  auto rewrite = [&](const std::string& from, const std::string& to) {
    std::string stored;
    ASSERT_EQ(S_OK, ReadStoredXml(Plain(), intro, stored));
    const size_t at = stored.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    stored.replace(at, from.size(), to);
    std::vector<BYTE> bytes;
    ASSERT_EQ(S_OK, EncodeStoredXml(_com_util::FromUtf8(stored), bytes));
    _variant_t value;
    ASSERT_EQ(S_OK, MakeByteArrayVariant(bytes.data(), ULONG(bytes.size()), &value));
    ASSERT_EQ(S_OK, AdoWritePieces(Plain(), kStoredPartPieces, intro, value));
  };
  // Tries to approve a freshly loaded header, so each call sees the last rewrite, and returns the
  // error text. The No declines the offer to save the faulty document.
  auto refusal = [&]() {
    auto h = LoadHeader(id);
    driver_.OnDialog(26255).Ok();
    driver_.AnswerMessageBox(IDNO);
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(ESF_E_XML_INVALID, h.Api()->put_StatusZatwierdzenia(VARIANT_TRUE));
    VARIANT_BOOL approved = VARIANT_TRUE;
    EXPECT_EQ(S_OK, h.Api()->get_StatusZatwierdzenia(&approved));
    EXPECT_EQ(VARIANT_FALSE, approved);
    return ErrorDescription();
  };
  rewrite("<tns:P_1E>0000054321</tns:P_1E>", "");
  EXPECT_NE(refusal().find("Dla wybranego miejsca składania e-Sprawozdania należy wypełnić numer KRS"),
            std::string::npos);
  // Works on the text the first rewrite left, which has no P_1E any more. The number is there
  // again but faulty, so the refusal now comes from the schemas and names part and element.
  rewrite("<tns:P_1D>", "<tns:P_1E>123</tns:P_1E><tns:P_1D>");
  EXPECT_NE(refusal().find("Część \"Wprowadzenie\", element P_1/"), std::string::npos) << ErrorDescription();
}

TEST_F(HeaderTest, DeleteTakesElementsAndDispatchOrNothing) {
  const LONG id = InsertHeader(L"Do usunięcia", 1, 2, EsfDate(2021, 12, 31), false, 0x3);
  const LONG elements[] = {InsertElement(id, 31, 0), InsertElement(id, 32, 1)};
  InsertDispatch(id, 0);
  const LONG other = InsertHeader(L"Zostaje");
  const LONG kept = InsertElement(other, 31, 0);
  // Parts of three pieces each: the elements take theirs with them, the other statement's stay.
  AdoPiecedColumn small = kStoredPartPieces;
  // The value below is 12 bytes, a count of 4 and the letters a to d, so pieces of 4 bytes make
  // three of them for each element.
  small.pieceSize = 4;
  const BYTE part[] = {4, 0, 0, 0, 'a', 0, 'b', 0, 'c', 0, 'd', 0};
  _variant_t bytes;
  ASSERT_EQ(S_OK, MakeByteArrayVariant(part, sizeof part, &bytes));
  for (LONG e : {elements[0], elements[1], kept}) ASSERT_EQ(S_OK, AdoWritePieces(Plain(), small, e, bytes));
  const std::wstring before = Stored(id);

  {
    auto h = LoadHeader(id);
    EXPECT_EQ("Usunięcie e-Sprawozdania spowoduje usunięcie wygenerowanych elementów. Czy kontynuować?",
              h->GetDeleteQuestion());
    // The dispatch refuses: the header, its elements and the dispatch all stay.
    stmt_test::FakeDispatch::canDelete = E_ACCESSDENIED;
    // The dispatch's refusal must undo or prevent the whole delete; the stored text is the same as
    // before, and all nine pieces (three elements of three) are still there.
    EXPECT_TRUE(FAILED(h.item->Delete(Owner(), esf_test::V(id))));
    EXPECT_EQ(before, Stored(id));
    EXPECT_EQ(9, Count(L"es_SprawozdanieFinElementXml"));
  }
  {
    stmt_test::FakeDispatch::canDelete = S_OK;
    // Loaded again after the refusal, so the second delete does not lean on anything the failed
    // one left in the object.
    auto h = LoadHeader(id);
    EXPECT_EQ(S_OK, h.item->Delete(Owner(), esf_test::V(id)));
    EXPECT_EQ(L"<none>\n0 elements\n0 dispatches\n0 log rows\n", Stored(id));
    EXPECT_EQ(rhtPostDelete, host_->refreshes.back());
  }
  EXPECT_EQ(1, CountWhere(L"es_SprawozdanieFinElement", L"sfe_IdNaglowka", other));
  // Six of the nine pieces went with the two elements; the next check shows that the three left
  // belong to the other statement.
  EXPECT_EQ(3, Count(L"es_SprawozdanieFinElementXml"));
  EXPECT_EQ(3, CountWhere(L"es_SprawozdanieFinElementXml", L"sfex_IdElementu", kept));
  // A statement without elements has nothing generated to warn about, so it gives no question of
  // its own.
  EXPECT_EQ("", LoadHeader(InsertHeader(L"Bez elementów"))->GetDeleteQuestion());

  // A locked period refuses the delete with the lock's code and no text.
  SetLockDate(_variant_t(EsfDate(2021, 12, 31), VT_DATE));
  // The other statement's period ends on 31 December 2020, well inside the lock that now reaches
  // to the end of 2021.
  EXPECT_EQ(ESF_E_PERIOD_LOCKED, LoadHeader(other).item->Delete(Owner(), esf_test::V(other)));
  EXPECT_EQ(1, CountWhere(L"es_SprawozdanieFinNaglowek", L"sfn_Id", other));
}

TEST_F(HeaderTest, DuplicateKeepsThePartsAndDropsTheApproval) {
  // Sixty letters are more than a copy's name can take along with its suffix, so the copy has to
  // shorten it.
  const std::wstring longName(60, L'Ż');
  const LONG id = InsertHeader(longName, 1, 2, EsfDate(2020, 12, 31), true, 0x3);
  esf::host::ExecuteSql(Plain(),
                        L"UPDATE es_SprawozdanieFinNaglowek SET sfn_DataZatwierdzenia = ?, "
                        L"sfn_Wyeksportowany = 1 WHERE sfn_Id = ?",
                        {_variant_t(EsfDate(2021, 3, 31), VT_DATE), _variant_t(id)});
  // Both elements are approved in the source, so the check below can show that the copies are not.
  InsertElement(id, 31, 0, true);
  InsertElement(id, 32, 1, true);

  auto copy = MakeHeader();
  EXPECT_FALSE(copy->IsCopy());
  ASSERT_EQ(S_OK, copy.item->NewFromSource(Owner(), esf_test::V(id)));
  EXPECT_TRUE(copy->IsCopy());
  std::wstring name;
  EXPECT_EQ(S_OK, copy->GetFieldStringW(L"sfn_Nazwa", &name));
  // 47 letters and the three characters of "(1)" make 50: the name is cut to make room for the
  // suffix, not the other way round.
  EXPECT_EQ(longName.substr(0, 47) + L"(1)", name);
  ASSERT_EQ(S_OK, copy.item->Validate());  // 1-2 is today's version: nothing asked
  ASSERT_EQ(S_OK, copy.item->Save());
  LONG copied = 0;
  ASSERT_EQ(S_OK, copy->GetFieldLong(L"sfn_Id", &copied));
  // Approval and date are gone and both parts have come along. The dispatch count is 0, as a copy
  // has not been sent anywhere.
  EXPECT_EQ(longName.substr(0, 47) + L"(1)|0|-|3\n2 elements\n0 dispatches\n0 log rows\n", Stored(copied));
  EXPECT_EQ(0, esf::host::VariantToLong(esf::host::QueryValue(
                   Plain(),
                   L"SELECT COUNT(*) FROM es_SprawozdanieFinElement WHERE sfe_IdNaglowka = ? AND sfe_Zatwierdzony <> 0",
                   {_variant_t(copied)})));

  // The copy of the copy does not grow.
  auto again = MakeHeader();
  ASSERT_EQ(S_OK, again.item->NewFromSource(Owner(), esf_test::V(copied)));
  EXPECT_EQ(S_OK, again->GetFieldStringW(L"sfn_Nazwa", &name));
  // The name already ends in "(1)" and is kept at 50 characters, with no second suffix added. This
  // copy is not saved; its name is the same as that of the stored one.
  EXPECT_EQ(longName.substr(0, 47) + L"(1)", name);
}

TEST_F(HeaderTest, ImportThenExportThroughTheObjects) {
  const LONG id = ImportExample("Przykład 2020.xml");
  EXPECT_EQ(rhtPostAdd, host_->refreshes.back());
  auto h = LoadHeader(id);
  BSTR code = nullptr, name = nullptr;
  EXPECT_EQ(S_OK, h.Api()->get_KodSprawozdania(&code));
  EXPECT_EQ(S_OK, h.Api()->get_Nazwa(&name));
  EXPECT_EQ(std::wstring(L"SprFinJednostkaInnaWZlotych"), code);
  EXPECT_EQ(std::wstring(L"Przykład 2020"), name);
  SysFreeString(code);
  SysFreeString(name);

  // The export marks the header as exported, and the mark is stored by the save below, so the
  // export runs inside an edit.
  ASSERT_EQ(S_OK, h.item->BeginEdit());
  const std::string exported = (dir_ / "eksport.xml").string();
  driver_.AnswerFileDialog(exported);
  ASSERT_EQ(S_OK, h.Api()->Eksportuj());
  // The export suggests the name as it stands, with its Polish letter and blank, unlike the saving
  // of a faulty document.
  EXPECT_EQ("Przykład 2020", driver_.fileDialogs.back().fileName);
  ASSERT_EQ(S_OK, h.item->Validate());
  ASSERT_EQ(S_OK, h.item->Save());
  ASSERT_EQ(S_OK, h.item->EndEdit());
  EXPECT_NE(0, esf::host::VariantToLong(esf::host::QueryValue(
                   Plain(), L"SELECT sfn_Wyeksportowany FROM es_SprawozdanieFinNaglowek WHERE sfn_Id = ?",
                   {_variant_t(id)})));

  // The exported file is a valid statement holding what was imported.
  const std::wstring text = _com_util::FromUtf8(stmt_test::ReadFile(exported));
  std::string why;
  EXPECT_EQ(S_OK, StatementXml::ValidateXml(*FindDefinition(TJ_INNA, ESF_WERSJA_1_2), text, why)) << why;
  // Samples of the imported content: a name whose ampersand must stay escaped, an amount, the
  // document's date and the attached file's name.
  for (const wchar_t* kept :
       {L"Przykładowa Spółka Handlowa &amp; Partnerzy Sp. z o.o.", L"<dtsf:KwotaA>2480.75</dtsf:KwotaA>",
        L"<dtsf:DataSporzadzenia>2021-03-31</dtsf:DataSporzadzenia>", L"informacja-dodatkowa.txt"})
    EXPECT_NE(std::wstring::npos, text.find(kept)) << _com_util::ToUtf8(kept);

  // GenerujPlik writes the same document where it is told to.
  const std::string generated = (dir_ / "generated.xml").string();
  EXPECT_EQ(S_OK, h.Api()->GenerujPlik(CComBSTR(_com_util::FromUtf8(generated).c_str())));
  EXPECT_EQ(stmt_test::ReadFile(exported), stmt_test::ReadFile(generated));
  // And the bytes a signer is given are those of the file.
  _variant_t bytes;
  // The cast picks the interface that hands out the bytes; the result has to match the exported
  // file byte for byte, or a signature would cover something other than the file.
  ASSERT_EQ(S_OK, static_cast<ISprawozdanieFinDane*>(h.get())->GenerujDane(&bytes));
  const BYTE* data = nullptr;
  size_t size = 0;
  ASSERT_EQ(S_OK, ReadByteArrayVariant(&bytes, &data, &size));
  EXPECT_EQ(stmt_test::ReadFile(exported), std::string(reinterpret_cast<const char*>(data), size));
}

TEST_F(HeaderTest, BadImportsChangeNothing) {
  std::string valid = stmt_test::ExampleStatement();
  std::string unknownKind = valid;
  // Replaces the ten characters "SFJINZ (1)" with as many, so the file stays well-formed and
  // differs in its kind alone.
  unknownKind.replace(unknownKind.find("SFJINZ (1)"), 10, "SFJXYZ (1)");
  std::string invalid = valid;
  // 34 is the length of the whole element: 13 for the opening tag, 7 for the amount, 14 for the
  // closing one. A word where an amount belongs breaks the schema, not the XML.
  invalid.replace(invalid.find("<dtsf:KwotaA>2480.75</dtsf:KwotaA>"), 34, "<dtsf:KwotaA>dużo</dtsf:KwotaA>");
  struct Case {
    const char* name;
    std::string bytes;
    HRESULT expected;
  } cases[] = {
      {"not XML", "<tns:JednostkaInna><tns:Naglowek>", ESF_E_IMPORT_FILE},
      {"unknown kind", unknownKind, ESF_E_IMPORT_FILE},
      {"invalid, the user declines", invalid, S_FALSE},
  };
  const LONG headers = Headers();
  for (const Case& c : cases) {
    const std::string path = (dir_ / "zly.xml").string();
    stmt_test::WriteFile(path, c.bytes);
    auto h = NewHeader();
    driver_.AnswerFileDialog(path);
    driver_.AnswerMessageBox(IDNO);
    // Declining an invalid file gives S_FALSE, as the user's choice is not an error; a file that
    // cannot be understood gives a failure code.
    EXPECT_EQ(c.expected, h.Api()->Importuj()) << c.name;
  }
  // A header from New gets its row with the save, so neither the new headers nor the failed
  // imports may change the counts.
  EXPECT_EQ(headers, Headers());
  EXPECT_EQ(0, Count(L"es_SprawozdanieFinElement"));
}

TEST_F(HeaderTest, WithoutThePrintingLayerThePrintMethodsRefuse) {
  // The printing layer installs its entries when the module is loaded.
  const HeaderPrintouts* installed = InstalledHeaderPrintouts();
  ASSERT_NE(nullptr, installed);
  InstallHeaderPrintouts(nullptr);
  auto h = LoadHeader(InsertHeader(L"Druk"));
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(E_NOTIMPL, h.Api()->DrukujNaglowek());
  EXPECT_EQ("Drukowanie e-Sprawozdań nie jest dostępne w tej wersji programu.", ErrorDescription());
  EXPECT_EQ(E_NOTIMPL, h.Api()->DrukujElement(1, 0, 1, 0, 0, nullptr, 0));
  InstallHeaderPrintouts(installed);
  // With the entries back, printing through the object works again, here without a parent window.
  EXPECT_EQ(1, h->PrintObject(HWND(nullptr)));
}

}  // namespace
