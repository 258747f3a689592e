// The sending object's own operations: its new row, its log, the header it reads, and the operations
// that need no window beyond a question or a file dialog.
#include <sys/stat.h>

#include <cctype>

#include "platform/mfc/oledate.h"
#include "sending/sending_files.h"
#include "tests/sending/sending_fixture.h"

namespace sending_test {
namespace {

// The suite adds nothing to its base, so the helpers, driver_, clock_ and connector_ all come from
// SendingTest. gtest builds a new fixture object for each test, but the rows of a table inside one
// test share it: a clock setting or a connector answer made for one row still holds in the next
// unless it is set again.
class SendingObject : public SendingTest {};

TEST_F(SendingObject, NewRowTakesOnlyAFourByteHeaderIdAndStartsUnsigned) {
  const LONG header = InsertHeader(L"Sprawozdanie");
  // The short carries the header's own number and is still refused, so what counts is the
  // variant's type and not whether its value could be converted. The string "1" is refused the
  // same way.
  for (const _variant_t& context : {_variant_t(short(header)), _variant_t(L"1")}) {
    SendingRef s = Create();
    // A new object is made for each context, so a refused New cannot influence the next attempt.
    EXPECT_EQ(E_INVALIDARG, s.item->New(Owner(), context));
  }
  SendingRef s = NewSending(header);
  EXPECT_EQ("niepodpisane", s->GetStatusText());
  // The checks below look the row up by its header and not through the object, so the row has to
  // be saved first.
  EXPECT_EQ(S_OK, s.item->Save());
  EXPECT_EQ(0, Status(header));
  EXPECT_EQ(std::string(), _com_util::ToUtf8(Column(header, L"sfw_NrReferencyjny").bstrVal));
  EXPECT_EQ("Sprawozdanie", s->GetStatementName());
  EXPECT_EQ("01-01-2020 - 31-12-2020", s->GetPeriodText());
}

TEST_F(SendingObject, StatusTexts) {
  // Statuses 0 to 4 have a text of their own. The 7 covers a number outside the table, which gives
  // an empty text instead of failing.
  const std::pair<LONG, const char*> table[] = {
      {0, "niepodpisane"},          {1, "podpisane"}, {2, "wysłane bez potwierdzenia"},
      {3, "poświadczenie odbioru"}, {4, "odrzucone"}, {7, ""}};
  for (const auto& [status, text] : table) EXPECT_EQ(text, CCoSprawozdanieWysylka::StatusText(status)) << status;
}

// One row per line, all with the time of the call; only a CR that ends a line goes with its LF.
TEST_F(SendingObject, LogLinesSplitAtLineFeeds) {
  struct Case {
    std::string text;
    // The sfwl_Opis values expected for the new rows, in the order they were added, without rows
    // that were there before.
    std::vector<std::string> rows;
  };
  // A line longer than 1000 characters is cut, not wrapped: of these 1500 characters the first
  // 1000 are kept in one row and the other 500 start no second row.
  const std::string longLine(1500, 'x');
  // A line feed at the end opens no further row, so the first text gives two rows and not three,
  // while one at the start gives an empty row before "zero". An empty text adds no row at all.
  const Case cases[] = {
      {"pierwsza\r\ndruga\r\n", {"pierwsza", "druga"}},
      {"abc\ndef", {"abc", "def"}},
      {"\nzero", {"", "zero"}},
      {longLine, {std::string(1000, 'x')}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SendingRef s = NewSending(InsertHeader(L"Log"));
    // An earlier line makes sure the recordset is never empty when MoveFirst is called, and gives
    // the empty text something to leave in place as the last log text.
    ASSERT_EQ(S_OK, s->WriteLogText("wcześniej"));
    // This recordset is fetched before the call under test and counted again after it, so WriteLog
    // must add its rows to the recordset already open.
    _RecordsetPtr log = s->GetRecordset(1);
    const LONG before = log->GetRecordCount();
    // In an OLE date the fraction is the part of the day, so 0.75 is 18:00. The exact value is
    // compared for every new row, which fails if rows of one call get different times.
    clock_.Set(EsfDate(2021, 3, 15) + 0.75);
    EXPECT_EQ(S_OK, s->WriteLog(CComBSTR(_com_util::FromUtf8(c.text).c_str())));
    EXPECT_EQ(LONG(before + c.rows.size()), log->GetRecordCount()) << c.text.substr(0, 20);
    std::vector<std::string> rows;
    log->MoveFirst();
    // Skips the rows that were there before. For the empty text this lands on the end of the
    // recordset and the loop reads nothing, leaving rows empty as expected.
    log->Move(before);
    for (; !log->GetadoEOF(); log->MoveNext()) {
      const _variant_t line = log->GetCollect(_variant_t(L"sfwl_Opis"));
      // An empty line may come back as something other than a string, such as NULL; both forms
      // count as "" here.
      rows.push_back(line.vt == VT_BSTR ? _com_util::ToUtf8(line.bstrVal) : std::string());
      EXPECT_EQ(EsfDate(2021, 3, 15) + 0.75, _variant_t(log->GetCollect(_variant_t(L"sfwl_Data"))).date);
    }
    EXPECT_EQ(c.rows, rows);
    // The last log text is the whole text of the last call, not its last row: "abc\ndef" comes
    // back with its line feed, and the long line with all 1500 characters. A call with an empty
    // text leaves the earlier one.
    EXPECT_EQ(c.text.empty() ? "wcześniej" : c.text, s->GetLastLogText());
  }
}

TEST_F(SendingObject, DeleteLogLeavesTheLineThatRecordsIt) {
  const LONG header = InsertHeader(L"Log");
  SendingRef s = NewSending(header);
  ASSERT_EQ(S_OK, s->WriteLogText("a\nb"));
  // Answers are queued before the call that asks, because the box is answered while DeleteLog is
  // still running. No gives S_FALSE, and the log is then deleted by the second call.
  driver_.AnswerMessageBox(IDNO);
  EXPECT_EQ(S_FALSE, s->DeleteLog());
  driver_.AnswerMessageBox(IDYES);
  EXPECT_EQ(S_OK, s->DeleteLog());
  // Log reads by header, so the deletion is saved before the rows are compared. The two rows "a"
  // and "b" are gone and a single new one remains.
  EXPECT_EQ(S_OK, s->SaveAndReopen());
  EXPECT_EQ(std::vector<std::string>{"Usunięto wszystkie opisy operacji związanych z wysyłką elektroniczną."},
            Log(header));
  // Box 0 is the first question, the one answered with No.
  EXPECT_EQ("Czy na pewno usunąć wszystkie opisy operacji \nzwiązanych z wysyłką elektroniczną?",
            driver_.messageBoxes.at(0).text);
  EXPECT_EQ(UINT(MB_ICONQUESTION), driver_.messageBoxes.at(0).Icon());
}

// A statement deleted with its sending row takes the row and its log with it.
TEST_F(SendingObject, DeletingAHeaderDeletesItsSending) {
  const LONG header = InsertHeader(L"Do usunięcia");
  SendingRef s = NewSending(header);
  ASSERT_EQ(S_OK, s->WriteLogText("podpisano"));
  ASSERT_EQ(S_OK, s.item->Save());
  // The id is taken while the row still exists, since after the deletion it could no longer be
  // found through the header.
  const LONG id = SendingId(header);
  // Without this check the zero counts at the end would also pass if the log line had never
  // reached the table.
  ASSERT_EQ(1, CountWhere(L"es_WysylkaElektronicznaLog", L"sfwl_IdWysylki", id));
  // The sending object is let go before the header is deleted, so no open object of this test
  // still holds the row that is to disappear.
  s.item.Release();
  HeaderRef h = LoadHeader(header);
  EXPECT_EQ(S_OK, h.item->Delete(Owner(), esf_test::V(header)));
  EXPECT_EQ(0, CountWhere(L"es_WysylkaElektroniczna", L"sfw_Id", id));
  EXPECT_EQ(0, CountWhere(L"es_WysylkaElektronicznaLog", L"sfwl_IdWysylki", id));
}

TEST_F(SendingObject, FetchWithoutReferenceNumberAsksNothing) {
  SendingRef s = NewSending(InsertHeader(L"Bez numeru"));
  std::string text;
  EXPECT_EQ(S_FALSE, s->FetchUpo(text));
  EXPECT_EQ("Brak numeru referencyjnego.", text);
  // Not even a connector is made: the missing number is noticed before any contact with the
  // gateway.
  EXPECT_EQ(0, connector_.created);
}

// The receipt request's answer decides the status; a failure with a log line shows that line.
TEST_F(SendingObject, ReceiptAnswers) {
  struct Case {
    const char* status;
    bool withReceipt;
    LONG expected;
  };
  // The status is read as a number from the front of the text, so " 404 Not Found" counts as 404
  // despite the space and the words. A 200 without a receipt leaves the filing at 2, and with
  // "abc" even a receipt that came along is not stored.
  const Case cases[] = {
      {"200", true, 3}, {"200", false, 2}, {" 404 Not Found", false, 4}, {"302", false, 2}, {"abc", true, 2}};
  for (const Case& c : cases) {
    const LONG header = InsertHeader(L"UPO");
    SendingRef s = NewSending(header);
    // Puts a reference number in the row and brings it to status 2. Without the number FetchUpo
    // would return S_FALSE and never ask.
    ASSERT_EQ(S_OK, s->StoreSendResult(L"REF-1"));
    Connector().upoStatus = c.status;
    Connector().upoText = c.withReceipt ? Receipt("REF-1", "SprFinJednostkaInnaWZlotych") : "";
    std::string text;
    const HRESULT hr = s->FetchUpo(text);
    EXPECT_EQ(S_OK, hr) << c.status;
    EXPECT_EQ("", text);
    LONG status = -1;
    ASSERT_EQ(S_OK, s->GetFieldLong(L"sfw_Status", &status));
    EXPECT_EQ(c.expected, status) << c.status;
    EXPECT_EQ(c.expected == 3, s->HasFieldData(L"sfw_Upo"));
    if (c.expected == 3) {
      // The time is that of the fixture's clock, which this test does not set. A fetched receipt
      // reads "odebrane", an imported one "zaimportowane".
      EXPECT_EQ("odebrane 15-03-2021 godz. 12:00:00", s->GetUpoText());
    }
  }
}

// Only the gateway's word on the filing rejects it: an answer about the request (the gateway failing or
// busy) changes nothing, and no answer takes back a receipt held, as a gateway that lost its records does.
TEST_F(SendingObject, AReceiptHeldIsNeverTakenBackAndAFailedRequestRejectsNothing) {
  // The 404 is the telling row: without a receipt held it would set status 4, as in
  // ReceiptAnswers, but here the status must stay 3. The rows without a receipt must stay at the 2
  // that StoreSendResult set.
  const struct {
    const char* status;
    bool held;
  } cases[] = {{"404", true}, {"503", true}, {"200", true}, {"503", false}, {"429", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.status) + (c.held ? " held" : ""));
    SendingRef s = NewSending(InsertHeader(L"UPO"));
    ASSERT_EQ(S_OK, s->StoreSendResult(L"REF-1"));
    std::string text;
    if (c.held) {
      Connector().upoStatus = "200";
      // This receipt names no document, so it can still give way to a stronger one and the second
      // FetchUpo asks the gateway again. With a receipt naming the stored signed file the second
      // answer would never be requested.
      Connector().upoText = Receipt("REF-1", "SprFinJednostkaInnaWZlotych");
      ASSERT_EQ(S_OK, s->FetchUpo(text));
    }
    Connector().upoStatus = c.status;
    Connector().upoText = "";
    EXPECT_EQ(S_OK, s->FetchUpo(text));
    LONG status = -1;
    ASSERT_EQ(S_OK, s->GetFieldLong(L"sfw_Status", &status));
    EXPECT_EQ(c.held ? 3 : 2, status);
    EXPECT_EQ(c.held, s->HasFieldData(L"sfw_Upo"));
    // The std::string makes this a comparison of contents; two const char pointers would be
    // compared by address.
    if (c.held && c.status != std::string("200")) {
      EXPECT_NE(std::string::npos, text.find("Zapisane poświadczenie odbioru zostało zachowane.")) << text;
    }
    // The call returns S_OK although the request failed, so the text is the sign to the person
    // that something went wrong.
    if (!c.held) {
      EXPECT_FALSE(text.empty());
    }
  }
}

TEST_F(SendingObject, ReceiptThatIsNotXmlIsNotStored) {
  SendingRef s = NewSending(InsertHeader(L"UPO"));
  ASSERT_EQ(S_OK, s->StoreSendResult(L"REF-1"));
  // The element is never closed, so the text is not well-formed. The failure shows in the result
  // code while the text stays empty, unlike an import, which explains itself.
  Connector().upoText = "<Potwierdzenie>";
  std::string text;
  EXPECT_EQ(E_FAIL, s->FetchUpo(text));
  EXPECT_EQ("", text);
  EXPECT_FALSE(s->HasFieldData(L"sfw_Upo"));
}

// A receipt file brought by the person: checked against the statement before it is stored.
TEST_F(SendingObject, ImportedReceiptIsCheckedFirst) {
  const LONG header = ApprovedExample();
  const std::string kod = KodSprawozdania(header);
  struct Case {
    std::string content;
    std::string storedNumber;
    std::string text;
    HRESULT hr;
  };
  // The rows follow the import from its first check to its last: readable XML, the expected
  // elements, a number that is not empty, the form code of this statement, then the number already
  // stored. The row with a stored number carries the right code, so the number alone causes its
  // refusal. The document type declaration in the last row is answered like text that is not XML.
  const Case cases[] = {
      {"nie xml", "", "Błąd pliku z poświadczeniem odbioru.", E_FAIL},
      {"<a><NumerReferencyjny>1</NumerReferencyjny></a>", "", "Błąd odczytu z pliku poświadczenia odbioru.", E_POINTER},
      {"<Potwierdzenie><NumerReferencyjny>1</NumerReferencyjny></Potwierdzenie>", "",
       "Błąd odczytu z pliku poświadczenia odbioru.", E_POINTER},
      {Receipt("", kod), "", "Błąd odczytu z pliku poświadczenia odbioru.", E_FAIL},
      {Receipt("REF-9", "SprFinJednostkaMalaWZlotych"), "", "Kod formularza jest niezgodny z kodem sprawozdania.",
       E_FAIL},
      {Receipt("REF-9", kod), "REF-1", "Numer referencyjny importowanego poświadczenia jest różny od numeru wpisanego.",
       E_FAIL},
      {"<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><Potwierdzenie>&e;</Potwierdzenie>", "",
       "Błąd pliku z poświadczeniem odbioru.", E_FAIL},
  };
  for (const Case& c : cases) {
    SendingRef s = NewSending(header);
    if (!c.storedNumber.empty()) {
      ASSERT_EQ(S_OK, s->StoreSendResult(_com_util::FromUtf8(c.storedNumber)));
    }
    // Compared with its own earlier value and not with a fixed one, because the row that stores a
    // number first starts from another status than the rest.
    LONG before = 0;
    ASSERT_EQ(S_OK, s->GetFieldLong(L"sfw_Status", &before));
    WriteFile(Path("upo.xml"), c.content);
    driver_.AnswerFileDialog(Path("upo.xml"));
    std::string text;
    EXPECT_EQ(c.hr, s->ImportUpo(text)) << c.content;
    EXPECT_EQ(c.text, text);
    LONG after = 0;
    ASSERT_EQ(S_OK, s->GetFieldLong(L"sfw_Status", &after));
    EXPECT_EQ(before, after);
    EXPECT_FALSE(s->HasFieldData(L"sfw_Upo"));
  }

  // A receipt file past the cap of a receipt, or a pipe named as the file, is refused before it is read:
  // never read whole, never waited on.
  WriteFile(Path("duze.xml"), Receipt("REF-9", kod) + "<!--" + std::string(kMaxReceiptBytes, 'x') + "-->");
  // Nothing ever writes to this pipe, so an ordinary open for reading would block. A mistake here
  // shows as a test that hangs, not as one that fails.
  ASSERT_EQ(0, mkfifo(Path("potok").c_str(), 0600));
  for (const char* name : {"duze.xml", "potok"}) {
    SendingRef refused = NewSending(header);
    driver_.AnswerFileDialog(Path(name));
    std::string text;
    EXPECT_EQ(E_FAIL, refused->ImportUpo(text)) << name;
    EXPECT_EQ("Błąd pliku z poświadczeniem odbioru.", text) << name;
    EXPECT_FALSE(refused->HasFieldData(L"sfw_Upo")) << name;
  }

  // Without a number of its own the statement takes the receipt's, when it names the signed file stored.
  SendingRef s = NewSending(header);
  WriteFile(Path("f"), "podpisany A");
  ASSERT_EQ(S_OK, s->StoreSignedFile(Path("f")));
  // The digest is taken over the same text that was stored as the signed file, which ties this
  // receipt to the statement. No number is stored yet, so REF-9 can be adopted from the receipt.
  WriteFile(Path("upo_ok.xml"), Receipt("REF-9", kod, {FakeConnector::Digest("podpisany A")}));
  driver_.AnswerFileDialog(Path("upo_ok.xml"));
  std::string text;
  EXPECT_EQ(S_OK, s->ImportUpo(text));
  EXPECT_EQ("Zaimportowano dane poświadczenia odbioru z pliku upo_ok.xml", text);
  EXPECT_EQ("REF-9", s->GetReferenceNumber());
  EXPECT_EQ("zaimportowane 15-03-2021 godz. 12:00:00", s->GetUpoText());
  ASSERT_EQ(S_OK, s->SaveAndReopen());
  EXPECT_EQ(3, Status(header));
  // The import is logged before the number it brought. Storing the signed file leaves no line in
  // the log.
  EXPECT_EQ((std::vector<std::string>{"Zaimportowano dane poświadczenia odbioru z pliku upo_ok.xml",
                                      "Wprowadzono nr referencyjny z importowanego poświadczenia: REF-9"}),
            Log(header));

  // Exported as stored, and that file passes the checks again.
  driver_.AnswerFileDialog(Path("wyjscie.xml"));
  EXPECT_EQ(S_OK, s->ExportUpo(text));
  EXPECT_EQ(Bytes(header, L"sfw_Upo"), ReadFile(Path("wyjscie.xml")));
  // The name offered is made of a prefix, the statement's name and the year of its period.
  EXPECT_EQ("UPO_Sprawozdanie_2020", driver_.fileDialogs.back().fileName);
  // By now the statement holds a receipt, so a Yes is queued along with the file.
  driver_.AnswerMessageBox(IDYES);
  driver_.AnswerFileDialog(Path("wyjscie.xml"));
  EXPECT_EQ(S_OK, s->ImportUpo(text));
}

// A receipt is taken, imported or fetched, only when it acknowledges the signed file stored for the statement
// under the number stored: one naming another document or number is refused with the reason and changes
// nothing. A receipt that names no document is known by its number alone, the one the statement's sending stored.
TEST_F(SendingObject, AReceiptIsTakenOnlyForTheSignedFileItAcknowledges) {
  const LONG header = ApprovedHeader(L"Potwierdzenie");
  const std::string kod = KodSprawozdania(header);
  // "podpisany A" is what the cases below store as the signed file; "podpisany B" is stored
  // nowhere, so its digest always belongs to another document.
  const std::string own = FakeConnector::Digest("podpisany A"), another = FakeConnector::Digest("podpisany B");
  std::string upper = own;
  // The cast matters because toupper is undefined for a negative char.
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  const std::string foreign =
      "Poświadczenie odbioru dotyczy innego dokumentu niż podpisane e-Sprawozdanie zapisane dla tego sprawozdania.";
  const std::string unsignedOne =
      "Poświadczenie odbioru dotyczy podpisanego e-Sprawozdania, a dla tego sprawozdania nie zapisano podpisanego "
      "pliku.";
  const std::string notSha = "Skrót dokumentu w poświadczeniu odbioru nie jest skrótem SHA-256.";
  struct Case {
    const char* what;
    bool signedFile;
    std::string number;
    std::vector<std::string> digests;
    // The two ways differ for a receipt under another number, where import and fetch word the
    // refusal differently; in the other rows both texts agree.
    std::string imported, fetched;  // the refusal; "" when it is taken
  };
  // Digests are compared without regard to case or surrounding white space. A single foreign
  // digest is enough to refuse a receipt that also names the right file. Cut to 40 characters, the
  // digest is shorter than the 64 hexadecimal digits of a SHA-256, and it is refused as malformed
  // and not as another document's.
  const Case cases[] = {
      {"its own", true, "REF-1", {own}, "", ""},
      {"its own in capitals", true, "REF-1", {" " + upper + "\n"}, "", ""},
      {"naming no document", true, "REF-1", {}, "", ""},
      {"naming no document, for a statement not signed", false, "REF-1", {}, "", ""},
      {"another statement's", true, "REF-1", {another}, foreign, foreign},
      {"its own and another's", true, "REF-1", {own, another}, foreign, foreign},
      {"another number's",
       true,
       "REF-9",
       {own},
       "Numer referencyjny importowanego poświadczenia jest różny od numeru wpisanego.",
       "Poświadczenie odbioru dotyczy innego numeru referencyjnego (REF-9)."},
      {"another filing's, for a statement not signed", false, "REF-1", {another}, unsignedOne, unsignedOne},
      {"naming a digest of no SHA-256", true, "REF-1", {own.substr(0, 40)}, notSha, notSha},
      {"naming an empty digest", true, "REF-1", {""}, notSha, notSha},
  };
  for (const Case& c : cases) {
    for (const bool fetch : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (fetch ? ", fetched" : ", imported"));
      // Every run starts from a new sending, otherwise a receipt taken by the import would already
      // be held when the fetch is tried.
      SendingRef s = NewSending(header);
      if (c.signedFile) {
        WriteFile(Path("f"), "podpisany A");
        ASSERT_EQ(S_OK, s->StoreSignedFile(Path("f")));
      }
      ASSERT_EQ(S_OK, s->StoreSendResult(L"REF-1"));
      LONG before = 0, after = 0;
      ASSERT_EQ(S_OK, s->GetFieldLong(L"sfw_Status", &before));
      const LONG logBefore = s->GetRecordset(1)->GetRecordCount();
      const std::string receipt = Receipt(c.number, kod, c.digests);
      std::string text;
      // A value neither branch is expected to return, so a result that was never assigned cannot
      // pass.
      HRESULT hr = E_UNEXPECTED;
      if (fetch) {
        Connector().upoStatus = "200";
        Connector().upoText = receipt;
        hr = s->FetchUpo(text);
      } else {
        WriteFile(Path("upo.xml"), receipt);
        driver_.AnswerFileDialog(Path("upo.xml"));
        hr = s->ImportUpo(text);
      }
      const std::string& refusal = fetch ? c.fetched : c.imported;
      ASSERT_EQ(S_OK, s->GetFieldLong(L"sfw_Status", &after));
      if (refusal.empty()) {
        EXPECT_EQ(S_OK, hr);
        // A fetch that succeeds says nothing in its text and leaves its message in the log; an
        // import gives the same sentence in both places.
        EXPECT_EQ(fetch ? "" : "Zaimportowano dane poświadczenia odbioru z pliku upo.xml", text);
        EXPECT_EQ(3, after);
        EXPECT_TRUE(s->HasFieldData(L"sfw_Upo"));
        EXPECT_EQ(fetch ? "Pobrano poświadczenie odbioru dla numeru referencyjnego REF-1."
                        : "Zaimportowano dane poświadczenia odbioru z pliku upo.xml",
                  s->GetLastLogText());
        continue;
      }
      EXPECT_EQ(E_FAIL, hr);
      EXPECT_EQ(refusal, text);
      EXPECT_EQ(before, after);
      EXPECT_EQ("REF-1", s->GetReferenceNumber());
      EXPECT_FALSE(s->HasFieldData(L"sfw_Upo"));
      // A refusal leaves no trace in the log either; the reason is given in the text alone.
      EXPECT_EQ(logBefore, s->GetRecordset(1)->GetRecordCount());
    }
  }
}

// A receipt that names no document is taken only under the number this statement's own sending stored: never by
// a statement not sent, whether it was signed or not, nor under a number typed in by hand (over a sending's own
// too), though it is the number stored. One that names the signed file stored is taken under any number.
TEST_F(SendingObject, AReceiptNamingNoDocumentIsTakenOnlyUnderItsOwnSendingsNumber) {
  // Switches MFC to the component's module state until the end of the scope, so the dialog's
  // resources are looked up there.
  AFX_MANAGE_STATE(VktModuleState());  // the number's window
  const LONG header = ApprovedHeader(L"Bez skrótu");
  const std::string kod = KodSprawozdania(header), own = FakeConnector::Digest("podpisany A");
  const auto refusal = [](const std::string& number) {
    return "Poświadczenie odbioru nie wskazuje dokumentu, a tego sprawozdania nie wysłano pod numerem "
           "referencyjnym " +
           number + ".";
  };
  struct Case {
    const char* what;
    bool signedFile, sent;
    const char* typed;  // a number typed in after that, or none
    bool fetch, namesOwn;
    std::string refusal;  // "" when it is taken
  };
  // Two things let a receipt in: naming the stored signed file, or carrying the number that
  // StoreSendResult put there and nobody typed over. The row with REF-7 typed over REF-1 was sent,
  // yet it is refused, because the number now stored is no longer the sending's.
  const Case cases[] = {
      {"never signed, imported", false, false, nullptr, false, false, refusal("REF-7")},
      {"signed and unsent, imported", true, false, nullptr, false, false, refusal("REF-7")},
      {"never signed, its number typed, fetched", false, false, "REF-7", true, false, refusal("REF-7")},
      {"signed and unsent, its number typed, fetched", true, false, "REF-7", true, false, refusal("REF-7")},
      {"signed and unsent, its number typed, imported", true, false, "REF-7", false, false, refusal("REF-7")},
      {"sent, another number typed over, fetched", true, true, "REF-7", true, false, refusal("REF-7")},
      {"sent, fetched", true, true, nullptr, true, false, ""},
      {"sent, imported", true, true, nullptr, false, false, ""},
      {"signed and unsent, its number typed, naming the signed file, fetched", true, false, "REF-7", true, true, ""},
      {"signed and unsent, naming the signed file, imported", true, false, nullptr, false, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SendingRef s = NewSending(header);
    if (c.signedFile) {
      WriteFile(Path("f"), "podpisany A");
      ASSERT_EQ(S_OK, s->StoreSignedFile(Path("f")));
    }
    std::string text;
    if (c.sent) {
      ASSERT_EQ(S_OK, s->StoreSendResult(L"REF-1"));
    }
    if (c.typed) {
      // The script is queued before EnterReferenceNumber opens the window. Typing comes after the
      // sending step, so in the row with both, REF-7 replaces REF-1.
      driver_.OnDialog(CSprawozdanieNrRefDlg::IDD).SetText(CSprawozdanieNrRefDlg::IDC_NUMER, c.typed).Ok();
      ASSERT_EQ(S_OK, s->EnterReferenceNumber(text, nullptr));
    }
    // The receipt carries the number stored at this point, if there is one, so a refusal cannot
    // come from differing numbers. With nothing typed or sent it brings REF-7 to a statement that
    // has no number.
    const std::string number = c.typed ? c.typed : c.sent ? "REF-1" : "REF-7";
    const std::string receipt =
        Receipt(number, kod, c.namesOwn ? std::vector<std::string>{own} : std::vector<std::string>{});
    LONG before = 0, after = 0;
    ASSERT_EQ(S_OK, s->GetFieldLong(L"sfw_Status", &before));
    // Read after the typing. In the rows where nothing was typed or sent, this shows that a
    // refused import does not leave its REF-7 behind.
    const std::string storedBefore = s->GetReferenceNumber();
    HRESULT hr = E_UNEXPECTED;
    if (c.fetch) {
      Connector().upoStatus = "200";
      Connector().upoText = receipt;
      hr = s->FetchUpo(text);
    } else {
      WriteFile(Path("upo.xml"), receipt);
      driver_.AnswerFileDialog(Path("upo.xml"));
      hr = s->ImportUpo(text);
    }
    ExpectNoScriptErrors();
    ASSERT_EQ(S_OK, s->GetFieldLong(L"sfw_Status", &after));
    if (c.refusal.empty()) {
      EXPECT_EQ(S_OK, hr) << text;
      EXPECT_EQ(3, after);
      EXPECT_EQ(number, s->GetReferenceNumber());
      continue;
    }
    EXPECT_EQ(E_FAIL, hr);
    EXPECT_EQ(c.refusal, text);
    EXPECT_EQ(before, after);
    EXPECT_EQ(storedBefore, s->GetReferenceNumber());
    EXPECT_FALSE(s->HasFieldData(L"sfw_Upo"));
  }
}

// A receipt held is replaced by a fetched one only when that one is stronger: one that names the signed file over
// one that names none. A receipt held that names the signed file is not fetched again, as another fetch of it
// at the same time stored it; the receipt held stays, the log says no second fetch, and the window says why.
TEST_F(SendingObject, AReceiptHeldGivesWayOnlyToAStrongerOne) {
  const LONG header = ApprovedHeader(L"Mocniejsze");
  const std::string kod = KodSprawozdania(header), own = FakeConnector::Digest("podpisany A");
  const std::vector<std::string> none, named = {own};
  const std::string held = "Poświadczenie odbioru dla numeru referencyjnego REF-1 jest już zapisane.";
  // asked tells whether the gateway is contacted at all, replaced whether its answer takes the
  // place of the receipt held. The third row needs both: the gateway is asked, but an equally weak
  // receipt changes nothing.
  const struct {
    const char* what;
    std::vector<std::string> heldNames, fetchedNames;
    bool asked, replaced;
  } cases[] = {
      {"naming the file, fetched again", named, named, false, false},
      {"naming the file, a fetched one naming none", named, none, false, false},
      {"naming none, a fetched one naming none", none, none, true, false},
      {"naming none, a fetched one naming the file", none, named, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SendingRef s = NewSending(header);
    WriteFile(Path("f"), "podpisany A");
    ASSERT_EQ(S_OK, s->StoreSignedFile(Path("f")));
    ASSERT_EQ(S_OK, s->StoreSendResult(L"REF-1"));
    const std::string first = Receipt("REF-1", kod, c.heldNames);
    // Stores the held receipt directly, without a fetch, so it leaves no call on the connector.
    ASSERT_EQ(S_OK, s->StoreUpoText(_com_util::FromUtf8(first)));
    const std::string stored = s->GetUpoText();
    const _variant_t heldBytes = Column(header, L"sfw_Upo");
    const LONG logBefore = s->GetRecordset(1)->GetRecordCount();
    // Drops calls recorded for earlier rows, so a "GetUPO REF-1" found afterwards comes from this
    // fetch.
    Connector().calls.clear();
    Connector().upoStatus = "200";
    Connector().upoText = Receipt("REF-1", kod, c.fetchedNames);
    std::string text;
    const HRESULT hr = s->FetchUpo(text);
    EXPECT_EQ(c.asked,
              std::find(Connector().calls.begin(), Connector().calls.end(), "GetUPO REF-1") != Connector().calls.end());
    LONG status = 0;
    ASSERT_EQ(S_OK, s->GetFieldLong(L"sfw_Status", &status));
    EXPECT_EQ(3, status);
    _variant_t bytes;
    ASSERT_EQ(S_OK, s->GetFieldVariant(L"sfw_Upo", &bytes));
    const BYTE* data = nullptr;
    size_t size = 0;
    ASSERT_EQ(S_OK, ReadByteArrayVariant(&bytes, &data, &size));
    // The two receipts differ in whether they contain the digest, so searching the stored bytes
    // for it tells which one is held. The size is passed because the bytes need not end in a zero.
    const bool namesFile = std::string(reinterpret_cast<const char*>(data), size).find(own) != std::string::npos;
    if (c.replaced) {
      EXPECT_EQ(S_OK, hr) << text;
      EXPECT_TRUE(namesFile);
      EXPECT_EQ(logBefore + 1, s->GetRecordset(1)->GetRecordCount());
      continue;
    }
    // The result and text are the same whether the gateway was not asked or its receipt was no
    // stronger; the check of the calls above tells the two apart.
    EXPECT_EQ(S_FALSE, hr);
    EXPECT_EQ(held, text);
    EXPECT_EQ(!c.heldNames.empty(), namesFile);
    EXPECT_EQ(logBefore, s->GetRecordset(1)->GetRecordCount());
  }
}

TEST_F(SendingObject, DeletingTheSendingDataKeepsTheSignature) {
  const LONG header = ApprovedHeader(L"Wysłane");
  SendingRef s = NewSending(header);
  WriteFile(Path("f"), "podpisany");
  ASSERT_EQ(S_OK, s->StoreSignedFile(Path("f")));
  ASSERT_EQ(S_OK, s->StoreSendResult(L"REF-1"));
  ASSERT_EQ(S_OK, s->StoreArchive(Path("f")));
  // Stored directly, so the form code "X" is not compared with the statement's, as an import would
  // do.
  ASSERT_EQ(S_OK, s->StoreUpoText(_com_util::FromUtf8(Receipt("REF-1", "X"))));
  driver_.AnswerMessageBox(IDYES);
  EXPECT_EQ(S_OK, s->DeleteSendingData());
  ASSERT_EQ(S_OK, s->SaveAndReopen());
  EXPECT_EQ(1, Status(header));
  EXPECT_EQ("podpisany", Bytes(header, L"sfw_XMLPodpisany"));
  // These three lines are the whole log: the calls that stored the number, the archive and the
  // receipt wrote none. The status falls from 3 to 1 and not to 0, because the signed file is
  // kept.
  EXPECT_EQ((std::vector<std::string>{"Usunięto numer referencyjny.", "Usunięto poświadczenie odbioru.",
                                      "Usunięto archiwum wysyłki."}),
            Log(header));
  std::string text;
  EXPECT_EQ(S_FALSE, s->ExportArchive(text));
  EXPECT_EQ("Nie ma zapisanego archiwum wysyłki.", text);
}

TEST_F(SendingObject, ExportedFilesKeepWhatIsThereWhenTheyCannotBeWritten) {
  const LONG header = InsertHeader(L"Nazwa: z/ukośnikiem?");
  SendingRef s = NewSending(header);
  std::string text;
  EXPECT_EQ(ESF_E_NO_SIGNED_DATA, s.Api()->Eksportuj());
  EXPECT_EQ(ESF_E_NO_SIGNED_DATA, s->ExportSigned(text));
  EXPECT_EQ("Nie ma podpisanych danych sprawozdania.", text);
  WriteFile(Path("f"), "podpisany");
  ASSERT_EQ(S_OK, s->StoreSignedFile(Path("f")));
  EXPECT_EQ(S_FALSE, s.Api()->Eksportuj());  // cancelled
  // The name offered is made fit for a file: colon, space, slash and question mark each become an
  // underscore, and "ś" becomes "s".
  EXPECT_EQ("Nazwa__z_ukosnikiem_", driver_.fileDialogs.back().fileName);
  driver_.AnswerFileDialog(Path("brak/folderu/plik.xml"));
  EXPECT_EQ(ESF_E_SIGNED_NOT_WRITTEN, s->ExportSigned(text));
  // The reason the person can act on follows.
  EXPECT_EQ("Nie udało się zapisać podpisanego sprawozdania.\nNie można zapisać pliku " +
                Path("brak/folderu/plik.xml") + ": folder " + Path("brak/folderu") + " nie istnieje.",
            text);
  WriteFile(Path("istniejacy.xml"), "stary");
  // An unusual mode is set on purpose, so the check at the end can tell a file that kept its
  // permissions from one created anew with default ones.
  chmod(Path("istniejacy.xml").c_str(), 0640);
  driver_.AnswerFileDialog(Path("istniejacy.xml"));
  EXPECT_EQ(S_OK, s->ExportSigned(text));
  EXPECT_EQ("Wyeksportowano podpisane sprawozdanie do pliku istniejacy.xml", text);
  EXPECT_EQ("podpisany", ReadFile(Path("istniejacy.xml")));
  struct stat st {};
  stat(Path("istniejacy.xml").c_str(), &st);
  // The mask removes the file type bits from st_mode and leaves the permissions.
  EXPECT_EQ(0640u, st.st_mode & 0777);
}

}  // namespace
}  // namespace sending_test

namespace sending_test {
namespace {

// A new number typed over a stored receipt takes the receipt away, and the status back by what is left.
TEST_F(SendingObject, ReferenceNumberOverAReceipt) {
  AFX_MANAGE_STATE(VktModuleState());
  struct Case {
    bool package;
    int answer;
    HRESULT hr;
    LONG status;
  };
  // With the receipt gone, a stored archive still shows that the statement was sent and gives 2;
  // with the signed file alone it falls to 1. Answering No keeps the receipt and status 3.
  const Case cases[] = {{true, IDYES, S_OK, 2}, {false, IDYES, S_OK, 1}, {true, IDNO, S_FALSE, 3}};
  for (const Case& c : cases) {
    const LONG header = InsertHeader(L"Numer");
    SendingRef s = NewSending(header);
    WriteFile(Path("f"), "podpisany");
    ASSERT_EQ(S_OK, s->StoreSignedFile(Path("f")));
    ASSERT_EQ(S_OK, s->StoreSendResult(L"REF-1"));
    if (c.package) {
      ASSERT_EQ(S_OK, s->StoreArchive(Path("f")));
    }
    // Stored last, so each row starts from status 3 with a receipt that the new number would
    // invalidate.
    ASSERT_EQ(S_OK, s->StoreUpoText(_com_util::FromUtf8(Receipt("REF-1", "X"))));
    driver_.OnDialog(CSprawozdanieNrRefDlg::IDD).SetText(CSprawozdanieNrRefDlg::IDC_NUMER, "REF-2").Ok();
    driver_.AnswerMessageBox(c.answer);
    std::string text;
    EXPECT_EQ(c.hr, s->EnterReferenceNumber(text, nullptr));
    ExpectNoScriptErrors();
    LONG status = 0;
    ASSERT_EQ(S_OK, s->GetFieldLong(L"sfw_Status", &status));
    EXPECT_EQ(c.status, status);
    // The receipt goes exactly when the number is accepted; there is no outcome with REF-2 stored
    // beside the receipt for REF-1.
    EXPECT_EQ(c.hr == S_OK, !s->HasFieldData(L"sfw_Upo"));
    EXPECT_EQ(c.hr == S_OK ? "Wprowadzono nr referencyjny: REF-2" : "", text);
    EXPECT_EQ(UINT(MB_ICONQUESTION), driver_.messageBoxes.back().Icon());
  }
  // The same number again is nothing to do.
  SendingRef s = NewSending(InsertHeader(L"Ten sam"));
  ASSERT_EQ(S_OK, s->StoreSendResult(L"REF-1"));
  // Nothing is typed, so confirming returns what the window already shows, the stored REF-1. No
  // answer for a message box is queued, as there is no receipt to lose.
  driver_.OnDialog(CSprawozdanieNrRefDlg::IDD).Ok();
  std::string text;
  EXPECT_EQ(S_FALSE, s->EnterReferenceNumber(text, nullptr));
  EXPECT_EQ("", s->GetLastLogText());
}

}  // namespace
}  // namespace sending_test
