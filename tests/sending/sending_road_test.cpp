// The road through the windows as a person takes it: sign and co-sign in the signatures window, send
// and fetch the receipt in the sending window, with the refusals each step can meet.
#include "platform/mfc/app.h"
#include "platform/mfc/ui_actions.h"
#include "tests/sending/sending_fixture.h"

namespace sending_test {
namespace {

using Script = CScriptedUiDriver::DialogScript;

class SendingRoad : public SendingTest {
 protected:
  // The signatures window's script begins by answering the notice it posts to itself.
  Script& SignaturesWindow() {
    driver_.OnDialog(CSprawozdanieHelpDlg::IDD)
        .Do([](HWND notice) {
          EXPECT_EQ(CSprawozdanieHelpDlg::kNotice, UiText(GetDlgItem(notice, CSprawozdanieHelpDlg::IDC_TEXT)));
        })
        .Ok();
    return driver_.OnDialog(CSprawozdaniePodpisDlg::IDD).Do([](HWND) { PumpPostedMessages(); });
  }
  HRESULT OpenSignatures(SendingRef& s) { return s.Api()->Podpis(nullptr, host_.get()); }
  HRESULT OpenSending(SendingRef& s) { return s.item.p ? s->EditInDialog(nullptr, host_.get()) : E_POINTER; }
  static std::string Text(HWND dialog, int id) { return UiText(GetDlgItem(dialog, id)); }
  static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
  static bool Visible(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }
  // A statement signed once through the signatures window.
  SendingRef Signed(LONG header) {
    SendingRef s = NewSending(header);
    SignaturesWindow().Click(CSprawozdaniePodpisDlg::IDC_PODPISZ).Cancel();
    EXPECT_EQ(S_FALSE, OpenSignatures(s));
    return s;
  }
  // A statement signed, whose send stopped once its package was recorded: the gateway's answer never came.
  SendingRef RecordedSending(LONG header) {
    SendingRef s = Signed(header);
    Connector().upoStatus = "202";
    Connector().sendFailure = "-";
    driver_.OnDialog(CSprawozdanieWyslijDlg::IDD).Ok();
    driver_.OnDialog(CSprawozdanieWysylkaDlg::IDD).Click(CSprawozdanieWysylkaDlg::IDC_WYSLIJ).Cancel();
    EXPECT_EQ(S_FALSE, OpenSending(s));
    return s;
  }
};

TEST_F(SendingRoad, SignCoSignSendAndReceipt) {
  const LONG header = ApprovedExample();
  std::vector<LONG> statuses;

  // Sign.
  SendingRef s = NewSending(header);
  SignaturesWindow()
      .Do([](HWND d) { EXPECT_EQ("e-Sprawozdanie finansowe nie jest podpisane.", Text(d, 3004)); })
      .Click(CSprawozdaniePodpisDlg::IDC_PODPISZ)
      .Do([](HWND d) { EXPECT_EQ("e-Sprawozdanie finansowe jest podpisane.", Text(d, 3004)); })
      .Cancel();
  EXPECT_EQ(S_FALSE, OpenSignatures(s));
  ExpectNoScriptErrors();
  statuses.push_back(Status(header));
  // The statement handed to the connector was the owner's alone, and is gone.
  EXPECT_EQ(0600u, Connector().signMode);
  EXPECT_FALSE(std::filesystem::exists(Connector().signPath));
  const std::string unsignedStatement = Connector().signedInput;
  EXPECT_NE(std::string::npos, unsignedStatement.find("JednostkaInna"));
  EXPECT_EQ(unsignedStatement + "\n<!--SIG:Anna Kowalska-->", Bytes(header, L"sfw_XMLPodpisany"));

  // Co-sign: the stored file gets one more signature, the statement is not generated again.
  Chooser().answer = "Jan Nowak";
  SignaturesWindow().Click(CSprawozdaniePodpisDlg::IDC_PODPISZ).Cancel();
  EXPECT_EQ(S_FALSE, OpenSignatures(s));
  statuses.push_back(Status(header));
  EXPECT_EQ(unsignedStatement + "\n<!--SIG:Anna Kowalska-->", Connector().signedInput);
  _RecordsetPtr signatures;
  (void)s->GetSignaturesRecordset(signatures, true);
  ASSERT_EQ(2, signatures->GetRecordCount());
  signatures->MoveLast();
  EXPECT_EQ(L"Jan Nowak", std::wstring(_bstr_t(signatures->GetCollect(_variant_t(L"SimpleName")))));

  // Send with one additional document; the receipt comes at once.
  Connector().calls.clear();
  Connector().upoText = Receipt("REF-2021-0001", KodSprawozdania(header));
  WriteFile(Path("opinia_bieglego.pdf"), "%PDF");
  driver_.AnswerFileDialog(Path("opinia_bieglego.pdf"));
  driver_.OnDialog(CSprawozdanieWyslijDlg::IDD)
      .Select(CSprawozdanieWyslijDlg::IDC_TYP, 6)
      .Click(CSprawozdanieWyslijDlg::IDC_DODAJ)
      .Select(CSprawozdanieWyslijDlg::IDC_TYP, 0)
      .Ok();
  driver_.OnDialog(CSprawozdanieWysylkaDlg::IDD)
      .Do([&](HWND d) {
        EXPECT_EQ(CSprawozdanieWysylkaDlg::IDC_WYSLIJ, s->GetSendingWindow()->GetDefaultLink());
        EXPECT_EQ("podpisane", Text(d, CSprawozdanieWysylkaDlg::IDC_STATUS));
        EXPECT_FALSE(Visible(d, CSprawozdanieWysylkaDlg::IDC_POBIERZ_UPO));
      })
      .Click(CSprawozdanieWysylkaDlg::IDC_WYSLIJ)
      .Do([&](HWND d) {
        EXPECT_EQ(CSprawozdanieWysylkaDlg::IDC_POKAZ_UPO, s->GetSendingWindow()->GetDefaultLink());
        EXPECT_EQ("poświadczenie odbioru", Text(d, CSprawozdanieWysylkaDlg::IDC_STATUS));
        EXPECT_EQ("REF-2021-0001", Text(d, CSprawozdanieWysylkaDlg::IDC_NUMER));
        EXPECT_EQ("15-03-2021 godz. 12:00:00", Text(d, CSprawozdanieWysylkaDlg::IDC_WYSLANO));
        EXPECT_TRUE(Visible(d, CSprawozdanieWysylkaDlg::IDC_POKAZ_UPO));
        EXPECT_FALSE(Enabled(d, CSprawozdanieWysylkaDlg::IDC_WYSLIJ));
        EXPECT_FALSE(Visible(d, CSprawozdanieWysylkaDlg::IDC_OPERACJA));
      })
      .Cancel();
  EXPECT_EQ(S_FALSE, OpenSending(s));
  ExpectNoScriptErrors();
  statuses.push_back(Status(header));
  EXPECT_EQ(
      (std::vector<std::string>{"SetCertificate Jan Nowak", "SetLog", "AddAttachment 7 " + Path("opinia_bieglego.pdf"),
                                "WritePackage", "SendPackage", "SetLog", "GetUPO REF-2021-0001"}),
      Connector().calls);
  EXPECT_EQ(Bytes(header, L"sfw_XMLPodpisany"), Connector().sentSigned);
  EXPECT_EQ(unsignedStatement, Connector().sentUnsigned);
  EXPECT_EQ("PK\x03\x04 paczka", Bytes(header, L"sfw_PaczkaZip"));
  EXPECT_FALSE(std::filesystem::exists(Connector().packagePath));
  const std::string receipt = Bytes(header, L"sfw_Upo");
  EXPECT_NE(std::string::npos, receipt.find(Connector().upoText.substr(Connector().upoText.find("<Potwierdzenie"))));
  const std::vector<std::string> log = Log(header);
  EXPECT_NE(log.end(), std::find(log.begin(), log.end(), "Numer referencyjny wysyłki: REF-2021-0001"));

  // Export the package and the receipt from the window.
  driver_.AnswerFileDialog(Path("paczka.zip"));
  driver_.AnswerFileDialog(Path("upo.xml"));
  driver_.OnDialog(CSprawozdanieWysylkaDlg::IDD)
      .Click(CSprawozdanieWysylkaDlg::IDC_EKSPORTUJ_ARCHIWUM)
      .Click(CSprawozdanieWysylkaDlg::IDC_EKSPORTUJ_UPO)
      .Cancel();
  EXPECT_EQ(S_FALSE, OpenSending(s));
  ExpectNoScriptErrors();
  EXPECT_EQ("eSPR_Sprawozdanie_2020", driver_.fileDialogs.at(driver_.fileDialogs.size() - 2).fileName);
  EXPECT_EQ(Bytes(header, L"sfw_PaczkaZip"), ReadFile(Path("paczka.zip")));
  EXPECT_EQ(Bytes(header, L"sfw_Upo"), ReadFile(Path("upo.xml")));
  EXPECT_EQ("Wyeksportowano archiwum wysyłki do pliku paczka.zip",
            TipText(CSprawozdanieWysylkaDlg::IDC_EKSPORTUJ_ARCHIWUM));
  EXPECT_EQ((std::vector<LONG>{1, 1, 3}), statuses);
}

// The status a sending reaches by the receipt answer that follows it.
TEST_F(SendingRoad, StatusAfterSendingByReceiptAnswer) {
  enum Receipts { kNone, kOwn, kAnother };
  struct Case {
    const char* code;
    Receipts receipt;
    LONG status;
    int defaultLink;
    std::string tip;
  };
  const Case cases[] = {
      {"200", kOwn, 3, CSprawozdanieWysylkaDlg::IDC_POKAZ_UPO, ""},
      {"200", kNone, 2, CSprawozdanieWysylkaDlg::IDC_POBIERZ_UPO, ""},
      {"404", kNone, 4, CSprawozdanieWysylkaDlg::IDC_POBIERZ_UPO, ""},
      {"302", kNone, 2, CSprawozdanieWysylkaDlg::IDC_POBIERZ_UPO, ""},
      // A receipt of another document: the sending is stored, the receipt is not.
      {"200", kAnother, 2, CSprawozdanieWysylkaDlg::IDC_POBIERZ_UPO,
       "Poświadczenie odbioru dotyczy innego dokumentu niż podpisane e-Sprawozdanie zapisane dla tego "
       "sprawozdania."}};
  int n = 0;
  for (const Case& c : cases) {
    const LONG header = ApprovedExample("Sprawozdanie " + std::to_string(++n) + ".xml");
    SendingRef s = Signed(header);
    Connector().upoStatus = c.code;
    const std::vector<std::string> named = {
        FakeConnector::Digest(c.receipt == kOwn ? Bytes(header, L"sfw_XMLPodpisany") : "inny podpisany plik")};
    Connector().upoText = c.receipt == kNone ? "" : Receipt("REF-2021-0001", KodSprawozdania(header), named);
    driver_.OnDialog(CSprawozdanieWyslijDlg::IDD).Ok();
    int link = 0;
    driver_.OnDialog(CSprawozdanieWysylkaDlg::IDD)
        .Click(CSprawozdanieWysylkaDlg::IDC_WYSLIJ)
        .Do([&](HWND) { link = s->GetSendingWindow()->GetDefaultLink(); })
        .Cancel();
    EXPECT_EQ(S_FALSE, OpenSending(s));
    ExpectNoScriptErrors();
    EXPECT_EQ(c.status, Status(header)) << c.code;
    EXPECT_EQ(c.defaultLink, link) << c.code;
    EXPECT_EQ(c.tip, TipText(CSprawozdanieWysylkaDlg::IDC_WYSLIJ)) << c.code;
    EXPECT_EQ("PK\x03\x04 paczka", Bytes(header, L"sfw_PaczkaZip")) << c.code;
  }
}

// Each refusal shows why and stores nothing; the log keeps the reason.
TEST_F(SendingRoad, SendingRefusals) {
  struct Case {
    std::string sendFailure;
    std::string document;
    std::string chooserRefusal;
    std::string tip;
    bool sendFileCalled;
    std::string certificateRefusal;
  };
  const Case cases[] = {
      {"Bramka odrzuciła wysyłkę: 403.", "", "", "Bramka odrzuciła wysyłkę: 403.", true, ""},
      {"-", "", "", "Wysyłanie e-Sprawozdania nie powiodło się.", true, ""},
      {"", "nieczytelny_plik.pdf", "",
       "Nie udało się dołączyć do wysyłki dokumentu " + Path("nieczytelny_plik.pdf") + ".", false, ""},
      {"", "", "Nie wybrano certyfikatu.", "Nie wybrano certyfikatu.", false, ""},
      // A connector that cannot take the chosen certificate sends nothing with another.
      {"", "", "", "Nie można użyć wybranego certyfikatu.", false, "Nie można użyć wybranego certyfikatu."},
  };
  int n = 0;
  for (const Case& c : cases) {
    const LONG header = ApprovedExample("Sprawozdanie " + std::to_string(++n) + ".xml");
    SendingRef s = Signed(header);
    (void)s->WriteLogText("Wcześniejsza, niezwiązana linia.");
    Connector().calls.clear();
    Connector().sendFailure = c.sendFailure;
    Connector().certificateRefusal = c.certificateRefusal;
    Chooser().refusal = c.chooserRefusal;
    Script& documents = driver_.OnDialog(CSprawozdanieWyslijDlg::IDD);
    if (!c.document.empty()) {
      WriteFile(Path(c.document), "x");
      driver_.AnswerFileDialog(Path(c.document));
      documents.Click(CSprawozdanieWyslijDlg::IDC_DODAJ);
    }
    documents.Ok();
    driver_.OnDialog(CSprawozdanieWysylkaDlg::IDD).Click(CSprawozdanieWysylkaDlg::IDC_WYSLIJ).Cancel();
    EXPECT_EQ(S_FALSE, OpenSending(s));
    ExpectNoScriptErrors();
    EXPECT_EQ(c.tip, TipText(CSprawozdanieWysylkaDlg::IDC_WYSLIJ));
    EXPECT_EQ(1, Status(header));
    EXPECT_EQ(std::string(), Bytes(header, L"sfw_PaczkaZip"));
    EXPECT_EQ(c.sendFileCalled,
              std::find(Connector().calls.begin(), Connector().calls.end(), "SendPackage") != Connector().calls.end());
    if (c.sendFailure.size() > 1) {
      const std::vector<std::string> log = Log(header);
      EXPECT_NE(log.end(), std::find(log.begin(), log.end(), c.sendFailure));
    }
    Chooser().refusal.clear();
    Connector().sendFailure.clear();
    Connector().certificateRefusal.clear();
  }
}

// A send records its package before it sends it. A send that ended without storing an answer (here the
// gateway's refusal stands for a process that died) leaves that record, and the next send asks the gateway
// about it before it sends anything: a package the gateway holds is not sent again, its number is taken.
TEST_F(SendingRoad, ASendAsksTheGatewayAboutTheRecordedPackageFirst) {
  struct Case {
    std::string known, findFailure;
    bool sent;
    LONG status;
    std::string reference, tip;
    // The package kept neither in the database (a record of an older version) nor in this temporary folder:
    // the number is stored, and the send says what is missing instead of being done.
    bool lost = false;
  };
  const Case cases[] = {
      {"REF-ZNANY-1", "", false, 2, "REF-ZNANY-1", ""},
      {"", "", true, 2, "REF-2021-0001", ""},
      {"", "Bramka nie odpowiada.", false, 1, "", "Bramka nie odpowiada."},
      {"REF-ZNANY-2", "", false, 2, "REF-ZNANY-2",
       "Nie zachowało się archiwum wcześniejszej wysyłki. Numer referencyjny wysyłki: REF-ZNANY-2.", true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    const LONG header = ApprovedExample("Sprawozdanie " + std::to_string(++n) + ".xml");
    SendingRef s = RecordedSending(header);
    const _variant_t recorded = Column(header, L"sfw_SkrotWysylki");
    ASSERT_EQ(VT_BSTR, recorded.vt);
    EXPECT_EQ(FakeConnector::Digest(Bytes(header, L"sfw_XMLPodpisany")), _com_util::ToUtf8(recorded.bstrVal));
    EXPECT_EQ(1, Status(header));
    // The package is kept with the record, where a colleague's send finds it.
    EXPECT_EQ("PK\x03\x04 paczka", Bytes(header, L"sfw_PaczkaWysylana"));
    if (c.lost) {
      esf::host::ExecuteSql(Plain(), L"UPDATE es_WysylkaElektroniczna SET sfw_PaczkaWysylana = NULL", {});
      ASSERT_TRUE(std::filesystem::remove(Connector().packagePath));
      // Each send keeps its files apart: those an earlier case left go too.
      for (const auto& left : std::filesystem::directory_iterator(std::getenv("TMPDIR")))
        if (left.path().filename().string().rfind("esf_wysylka_", 0) == 0) std::filesystem::remove_all(left.path());
      s = LoadSending(SendingId(header));  // another workstation's
    }

    Connector().sendFailure.clear();
    Connector().calls.clear();
    driver_.tips.clear();
    Connector().known = c.known;
    Connector().findFailure = c.findFailure;
    if (c.sent) driver_.OnDialog(CSprawozdanieWyslijDlg::IDD).Ok();
    driver_.OnDialog(CSprawozdanieWysylkaDlg::IDD).Click(CSprawozdanieWysylkaDlg::IDC_WYSLIJ).Cancel();
    EXPECT_EQ(S_FALSE, OpenSending(s));
    const auto& calls = Connector().calls;
    const auto asked = std::find(calls.begin(), calls.end(), "FindSending " + _com_util::ToUtf8(recorded.bstrVal));
    const auto sent = std::find(calls.begin(), calls.end(), "SendPackage");
    EXPECT_NE(calls.end(), asked);
    EXPECT_EQ(c.sent, sent != calls.end());
    EXPECT_TRUE(asked < sent);
    EXPECT_EQ(c.status, Status(header));
    const _variant_t reference = Column(header, L"sfw_NrReferencyjny");
    EXPECT_EQ(c.reference, reference.vt == VT_BSTR ? _com_util::ToUtf8(reference.bstrVal) : std::string());
    // The record goes with the stored answer, and stays while the gateway could not be asked.
    EXPECT_EQ(c.status == 2 ? VT_NULL : VT_BSTR, Column(header, L"sfw_SkrotWysylki").vt);
    EXPECT_EQ(c.status == 2 ? "" : "PK\x03\x04 paczka", Bytes(header, L"sfw_PaczkaWysylana"));
    EXPECT_EQ(c.status == 2 && !c.lost ? "PK\x03\x04 paczka" : "", Bytes(header, L"sfw_PaczkaZip"));
    EXPECT_EQ(c.tip, TipText(CSprawozdanieWysylkaDlg::IDC_WYSLIJ));
    Connector().known.clear();
    Connector().findFailure.clear();
  }
}

// A sending recorded as on its way, its answer never stored, is settled with the gateway before the signed statement
// changes (signed again, its signatures removed): a package the gateway holds is the sending, and the change is
// refused; one it does not hold is let go, and the change is made; while the gateway cannot be asked nothing changes.
TEST_F(SendingRoad, ARecordedSendingIsSettledBeforeTheSignedStatementChanges) {
  const struct {
    bool remove;  // else sign again
    const char* known;
    const char* findFailure;
    LONG status;
    const char* reference;
    bool changed;
  } cases[] = {
      {false, "REF-ZNANY-1", "", 2, "REF-ZNANY-1", false},
      {true, "REF-ZNANY-2", "", 2, "REF-ZNANY-2", false},
      {false, "", "", 1, "", true},
      {true, "", "", 0, "", true},
      {false, "", "Bramka nie odpowiada.", 1, "", false},
      {true, "", "Bramka nie odpowiada.", 1, "", false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(n);
    const LONG header = ApprovedExample("Sprawozdanie " + std::to_string(++n) + ".xml");
    SendingRef s = RecordedSending(header);
    ASSERT_EQ(VT_BSTR, Column(header, L"sfw_SkrotWysylki").vt);
    const std::string signedBefore = Bytes(header, L"sfw_XMLPodpisany");

    Connector().sendFailure.clear();
    Connector().calls.clear();
    Connector().known = c.known;
    Connector().findFailure = c.findFailure;
    if (c.remove && c.changed) driver_.AnswerMessageBox(IDYES);
    const int link = c.remove ? CSprawozdaniePodpisDlg::IDC_USUN : CSprawozdaniePodpisDlg::IDC_PODPISZ;
    std::string tip;
    SignaturesWindow().Click(link).Do([&](HWND) { tip = TipText(link); }).Cancel();
    EXPECT_EQ(S_FALSE, OpenSignatures(s));
    ExpectNoScriptErrors();
    const auto& calls = Connector().calls;
    EXPECT_NE(calls.end(), std::find_if(calls.begin(), calls.end(),
                                        [](const std::string& call) { return call.rfind("FindSending ", 0) == 0; }));
    EXPECT_EQ(c.status, Status(header));
    const _variant_t reference = Column(header, L"sfw_NrReferencyjny");
    EXPECT_EQ(c.reference, reference.vt == VT_BSTR ? _com_util::ToUtf8(reference.bstrVal) : std::string());
    EXPECT_EQ(c.changed, signedBefore != Bytes(header, L"sfw_XMLPodpisany"));
    // Recorded still only while the gateway could not be asked.
    EXPECT_EQ(*c.findFailure ? VT_BSTR : VT_NULL, Column(header, L"sfw_SkrotWysylki").vt);
    if (*c.known) EXPECT_NE(std::string::npos, tip.find(c.known)) << tip;
    if (*c.findFailure) EXPECT_NE(std::string::npos, tip.find(c.findFailure)) << tip;
    Connector().known.clear();
    Connector().findFailure.clear();
  }
}

// A file signed elsewhere: its signatures are shown, and it is taken only when it signs this statement.
TEST_F(SendingRoad, ImportOfASignedFile) {
  const LONG header = ApprovedExample();
  SendingRef s = Signed(header);
  driver_.AnswerFileDialog(Path("podpisany.xml"));
  SignaturesWindow()
      .Click(CSprawozdaniePodpisDlg::IDC_EKSPORTUJ)
      .Click(CSprawozdaniePodpisDlg::IDC_EKSPORTUJ)  // cancelled: nothing to show
      .Cancel();
  EXPECT_EQ(S_FALSE, OpenSignatures(s));
  ASSERT_EQ(1u, driver_.tips.size());
  EXPECT_EQ("Wyeksportowano podpisane sprawozdanie do pliku podpisany.xml", driver_.tips.front().text);
  EXPECT_EQ("Eksportowanie podpisanego e-Sprawozdania", driver_.tips.front().title);
  const std::string good = ReadFile(Path("podpisany.xml"));
  ASSERT_EQ(Bytes(header, L"sfw_XMLPodpisany"), good);

  // Delete the signatures, then try a tampered file, one of another statement and the good one.
  std::string tampered = good;
  tampered[tampered.find("JednostkaInna") + 3] ^= 1;
  WriteFile(Path("zmieniony.xml"), tampered);
  // Another statement: the example again, drawn up on another day.
  const LONG other = ApprovedExample("Inne.xml");
  esf::host::ExecuteSql(Plain(),
                        L"UPDATE es_SprawozdanieFinNaglowek SET sfn_DataZatwierdzenia = '2021-01-05 00:00:00' WHERE "
                        L"sfn_Id = ?",
                        {_variant_t(other)});
  SendingRef foreign = Signed(other);
  WriteFile(Path("obcy.xml"), Bytes(other, L"sfw_XMLPodpisany"));
  WriteFile(Path("bez_podpisow.xml"), Connector().signedInput);

  driver_.AnswerMessageBox(IDYES);
  for (const char* file : {"bez_podpisow.xml", "zmieniony.xml", "obcy.xml", "podpisany.xml"})
    driver_.AnswerFileDialog(Path(file));
  for (int i = 0; i < 3; ++i)
    driver_.OnDialog(CSprawozdaniePodpisImportDlg::IDD)
        .Do([](HWND d) { EXPECT_EQ(0u, Text(d, 3004).find("Lista podpisów w pliku ")); })
        .Ok();
  std::vector<std::string> tips;
  auto tip = [&](HWND) { tips.push_back(TipText(CSprawozdaniePodpisDlg::IDC_IMPORTUJ)); };
  SignaturesWindow()
      .Click(CSprawozdaniePodpisDlg::IDC_USUN)
      .Do([](HWND d) { EXPECT_EQ("e-Sprawozdanie finansowe nie jest podpisane.", Text(d, 3004)); })
      .Click(CSprawozdaniePodpisDlg::IDC_IMPORTUJ)
      .Do(tip)
      .Click(CSprawozdaniePodpisDlg::IDC_IMPORTUJ)
      .Do(tip)
      .Click(CSprawozdaniePodpisDlg::IDC_IMPORTUJ)
      .Do(tip)
      .Do([&](HWND) { EXPECT_EQ(0, Status(header)); })
      .Click(CSprawozdaniePodpisDlg::IDC_IMPORTUJ)
      .Do([](HWND d) { EXPECT_EQ("e-Sprawozdanie finansowe jest podpisane.", Text(d, 3004)); })
      .Cancel();
  EXPECT_EQ(S_FALSE, OpenSignatures(s));
  ExpectNoScriptErrors();
  EXPECT_EQ(
      (std::vector<std::string>{"Wybrany plik nie zawiera podpisów.", "Podpisany plik nie odpowiada sprawozdaniu.",
                                "Podpisany plik nie odpowiada sprawozdaniu."}),
      tips);
  EXPECT_EQ(1, Status(header));
  EXPECT_EQ(good, Bytes(header, L"sfw_XMLPodpisany"));
  const std::vector<std::string> log = Log(header);
  EXPECT_NE(log.end(), std::find(log.begin(), log.end(), "Podpisany plik nie odpowiada sprawozdaniu."));
}

// A file that signs the statement as it stands is taken only when the statement satisfies its form's
// schemas: the file less its signatures says what the statement says, and one whose parts' XML the database
// lost says too little, though the approval kept the digest of what it validated. The statement is checked
// before the file is read: its signatures are not listed.
TEST_F(SendingRoad, ImportOfASignedFileOfAStatementItsSchemasRefuse) {
  const LONG header = ApprovedExample();
  EXPECT_EQ(VT_BSTR, esf::host::QueryValue(Plain(),
                                           L"SELECT sfn_SkrotZatwierdzony FROM es_SprawozdanieFinNaglowek WHERE "
                                           L"sfn_Id = ?",
                                           {_variant_t(header)})
                         .vt);
  SendingRef s = Signed(header);
  const std::string signedBytes = Bytes(header, L"sfw_XMLPodpisany");
  ASSERT_FALSE(signedBytes.empty());
  esf::host::ExecuteSql(Plain(), L"DELETE FROM es_SprawozdanieFinElementXml", {});
  WriteFile(Path("podpisany.xml"), signedBytes);
  driver_.AnswerMessageBox(IDYES);
  driver_.AnswerFileDialog(Path("podpisany.xml"));
  bool listed = false;
  driver_.OnDialog(CSprawozdaniePodpisImportDlg::IDD).Do([&](HWND) { listed = true; }).Ok();
  std::string tip;
  SignaturesWindow()
      .Click(CSprawozdaniePodpisDlg::IDC_IMPORTUJ)
      .Do([&](HWND) { tip = TipText(CSprawozdaniePodpisDlg::IDC_IMPORTUJ); })
      .Cancel();
  EXPECT_EQ(S_FALSE, OpenSignatures(s));
  ExpectNoScriptErrors();
  EXPECT_EQ(0u, tip.find("e-Sprawozdanie nie jest zgodne ze schematem swojego formularza: ")) << tip;
  EXPECT_FALSE(listed);
  EXPECT_EQ(signedBytes, Bytes(header, L"sfw_XMLPodpisany"));
}

// A statement its form's schemas refuse (an approved one whose parts the database lost) is not signed: the
// reason names what is missing, no key is asked for, and nothing is stored.
TEST_F(SendingRoad, AStatementItsSchemasRefuseIsNotSigned) {
  const LONG header = ApprovedHeader(L"Niepełne");
  std::string tip;
  SendingRef s = NewSending(header);
  SignaturesWindow()
      .Click(CSprawozdaniePodpisDlg::IDC_PODPISZ)
      .Do([&](HWND) { tip = TipText(CSprawozdaniePodpisDlg::IDC_PODPISZ); })
      .Cancel();
  EXPECT_EQ(S_FALSE, OpenSignatures(s));
  ExpectNoScriptErrors();
  EXPECT_EQ(0u, tip.find("e-Sprawozdanie nie jest zgodne ze schematem swojego formularza: ")) << tip;
  EXPECT_NE(std::string::npos, tip.find("brakuje wymaganego elementu WprowadzenieDoSprawozdaniaFinansowego")) << tip;
  EXPECT_EQ("", Bytes(header, L"sfw_XMLPodpisany"));
  EXPECT_EQ(0, Chooser().choices);
}

// A signed file is text as the import takes a statement's: one in another encoding, or whose UTF-8 bytes
// declare another, is refused with the import's words before its signatures are read, and nothing changes.
TEST_F(SendingRoad, ImportOfASignedFileNotInUtf8IsRefusedAsTheImportRefusesIt) {
  const LONG header = ApprovedExample();
  SendingRef s = Signed(header);
  const std::string good = Bytes(header, L"sfw_XMLPodpisany");
  // Its declaration, or one put first, names another encoding.
  std::string declared = good;
  const size_t end = declared.rfind("<?xml", 0) == 0 ? declared.find("?>") + 2 : 0;
  declared.replace(0, end, "<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?>");
  ASSERT_NE(std::string::npos, good.find("\xC3\xB3"));  // UTF-8 bytes that read otherwise in ISO-8859-2
  std::string utf16 = "\xFF\xFE";
  for (wchar_t c : _com_util::FromUtf8(good)) utf16 += {char(c & 0xFF), char((c >> 8) & 0xFF)};
  WriteFile(Path("iso.xml"), declared);
  WriteFile(Path("utf16.xml"), utf16);
  std::vector<std::string> tips;
  auto tip = [&](HWND) { tips.push_back(TipText(CSprawozdaniePodpisDlg::IDC_IMPORTUJ)); };
  for (const char* file : {"iso.xml", "utf16.xml"}) {
    driver_.AnswerMessageBox(IDYES);
    driver_.AnswerFileDialog(Path(file));
  }
  SignaturesWindow()
      .Click(CSprawozdaniePodpisDlg::IDC_IMPORTUJ)
      .Do(tip)
      .Click(CSprawozdaniePodpisDlg::IDC_IMPORTUJ)
      .Do(tip)
      .Cancel();
  EXPECT_EQ(S_FALSE, OpenSignatures(s));
  ASSERT_EQ(2u, tips.size());
  for (const std::string& t : tips)
    EXPECT_NE(std::string::npos, t.find("Importowane są tylko pliki w kodowaniu UTF-8.")) << t;
  EXPECT_NE(std::string::npos, tips[0].find("deklaruje kodowanie iso-8859-2")) << tips[0];
  EXPECT_EQ(good, Bytes(header, L"sfw_XMLPodpisany"));
}

// A file whose signatures hold but whose signer the connector does not vouch for: the confirmation shows
// it, and the file is taken only when the person says so after being told.
TEST_F(SendingRoad, ImportOfAFileByAnUntrustedSigner) {
  const LONG header = ApprovedExample();
  SendingRef s = Signed(header);
  const std::string file = Bytes(header, L"sfw_XMLPodpisany");
  WriteFile(Path("obcy.xml"), file);
  Connector().untrusted = {"Anna Kowalska"};

  driver_.AnswerMessageBox(IDYES);  // the signatures go
  driver_.AnswerMessageBox(IDNO);
  driver_.AnswerMessageBox(IDYES);
  for (int i = 0; i < 2; ++i) {
    driver_.AnswerFileDialog(Path("obcy.xml"));
    driver_.OnDialog(CSprawozdaniePodpisImportDlg::IDD)
        .Do([](HWND d) {
          const std::string shown = UiDump(d);
          EXPECT_NE(std::string::npos, shown.find("Podpis | Data | Zaufany")) << shown;
          EXPECT_NE(std::string::npos, shown.find("Anna Kowalska | ")) << shown;
          // Not trusted, and valid: the two apart.
          EXPECT_NE(std::string::npos, shown.find(" | Nie | Tak | \n")) << shown;
        })
        .Ok();
  }
  std::vector<LONG> statuses;
  SignaturesWindow()
      .Click(CSprawozdaniePodpisDlg::IDC_USUN)
      .Click(CSprawozdaniePodpisDlg::IDC_IMPORTUJ)
      .Do([&](HWND) { statuses.push_back(Status(header)); })
      .Click(CSprawozdaniePodpisDlg::IDC_IMPORTUJ)
      .Do([&](HWND) { statuses.push_back(Status(header)); })
      .Cancel();
  EXPECT_EQ(S_FALSE, OpenSignatures(s));
  ExpectNoScriptErrors();
  EXPECT_EQ((std::vector<LONG>{0, 1}), statuses);
  EXPECT_EQ(file, Bytes(header, L"sfw_XMLPodpisany"));
  ASSERT_EQ(3u, driver_.messageBoxes.size());
  for (size_t i : {1u, 2u}) {
    const auto& asked = driver_.messageBoxes[i];
    EXPECT_NE(std::string::npos, asked.text.find("ich certyfikatów nie potwierdzają zaufani wystawcy")) << asked.text;
    EXPECT_NE(std::string::npos, asked.text.find("\nAnna Kowalska\n")) << asked.text;
    EXPECT_EQ(UINT(MB_YESNO), asked.Buttons());
    EXPECT_EQ(UINT(MB_ICONWARNING), asked.Icon());
    EXPECT_EQ(UINT(MB_DEFBUTTON2), asked.type & MB_DEFMASK);
  }
}

// The file changes after the person saw its signatures: what is checked and stored is what was listed.
TEST_F(SendingRoad, ImportStoresTheBytesWhoseSignaturesWereListed) {
  const LONG header = ApprovedExample();
  SendingRef s = Signed(header);
  const std::string listed = Bytes(header, L"sfw_XMLPodpisany");
  WriteFile(Path("podpisany.xml"), listed);

  driver_.AnswerMessageBox(IDYES);  // the signatures go
  driver_.AnswerFileDialog(Path("podpisany.xml"));
  driver_.OnDialog(CSprawozdaniePodpisImportDlg::IDD)
      .Do([&](HWND) { WriteFile(Path("podpisany.xml"), listed + FakeConnector::kMark + "Ktoś Inny-->"); })
      .Ok();
  SignaturesWindow().Click(CSprawozdaniePodpisDlg::IDC_USUN).Click(CSprawozdaniePodpisDlg::IDC_IMPORTUJ).Cancel();
  EXPECT_EQ(S_FALSE, OpenSignatures(s));
  ExpectNoScriptErrors();
  EXPECT_EQ(1, Status(header));
  EXPECT_EQ(listed, Bytes(header, L"sfw_XMLPodpisany"));
}

// A reference number typed in by hand: the receipt links appear, and the signatures can no longer go.
TEST_F(SendingRoad, ReferenceNumberByHand) {
  const LONG header = ApprovedExample();
  SendingRef s = Signed(header);
  driver_.OnDialog(CSprawozdanieNrRefDlg::IDD).SetText(CSprawozdanieNrRefDlg::IDC_NUMER, "REF-RECZNY").Ok();
  driver_.OnDialog(CSprawozdanieNrRefDlg::IDD).Cancel();
  driver_.OnDialog(CSprawozdanieWysylkaDlg::IDD)
      .Do([](HWND d) { EXPECT_FALSE(Visible(d, CSprawozdanieWysylkaDlg::IDC_WPISZ_NUMER)); })
      .Click(CSprawozdanieWysylkaDlg::IDC_POSWIADCZENIE)
      .Click(CSprawozdanieWysylkaDlg::IDC_WPISZ_NUMER)
      .Do([&](HWND d) {
        EXPECT_EQ(CSprawozdanieWysylkaDlg::IDC_POBIERZ_UPO, s->GetSendingWindow()->GetDefaultLink());
        EXPECT_FALSE(Enabled(d, CSprawozdanieWysylkaDlg::IDC_WYSLIJ));
        EXPECT_TRUE(Enabled(d, CSprawozdanieWysylkaDlg::IDC_USUN_DANE));
        EXPECT_FALSE(Enabled(d, CSprawozdanieWysylkaDlg::IDC_EKSPORTUJ_ARCHIWUM));
      })
      .Click(CSprawozdanieWysylkaDlg::IDC_WPISZ_NUMER)
      .Cancel();
  EXPECT_EQ(S_FALSE, OpenSending(s));
  ExpectNoScriptErrors();
  EXPECT_EQ("Wprowadzono nr referencyjny: REF-RECZNY", TipText(CSprawozdanieWysylkaDlg::IDC_WPISZ_NUMER));
  EXPECT_EQ(1, Status(header));
  EXPECT_EQ("REF-RECZNY", _com_util::ToUtf8(Column(header, L"sfw_NrReferencyjny").bstrVal));

  // Filed under the number typed, it keeps the signatures it went with.
  SignaturesWindow()
      .Do([](HWND d) {
        EXPECT_EQ("e-Sprawozdanie finansowe jest wysłane.", Text(d, 3004));
        for (int id : {CSprawozdaniePodpisDlg::IDC_PODPISZ, CSprawozdaniePodpisDlg::IDC_USUN,
                       CSprawozdaniePodpisDlg::IDC_IMPORTUJ})
          EXPECT_FALSE(Enabled(d, id)) << id;
      })
      .Cancel();
  EXPECT_EQ(S_FALSE, OpenSignatures(s));
  ExpectNoScriptErrors();
  EXPECT_TRUE(driver_.messageBoxes.empty());
}

TEST_F(SendingRoad, NewRowWindowAndProgress) {
  const LONG header = ImportExample();
  SendingRef s = NewSending(header);
  ASSERT_EQ(S_OK, s->SaveAndReopen());
  AFX_MANAGE_STATE(VktModuleState());
  ASSERT_TRUE(AfxGetApp());
  AfxGetApp()->WriteProfileInt("eSprawozdania", "TestGate", 1);
  driver_.OnDialog(CSprawozdanieWysylkaDlg::IDD)
      .Do([&](HWND d) {
        EXPECT_EQ(CSprawozdanieWysylkaDlg::IDC_PODPISZ, s->GetSendingWindow()->GetDefaultLink());
        for (int id : {3020, 3029, 3031, 3032, 3027, 3028}) EXPECT_FALSE(Enabled(d, id)) << id;
        EXPECT_EQ("niepodpisane", Text(d, CSprawozdanieWysylkaDlg::IDC_STATUS));
        for (int id : {3016, 3018, 3017}) EXPECT_EQ("", Text(d, id)) << id;
        EXPECT_EQ("Sprawozdanie 2020", Text(d, CSprawozdanieWysylkaDlg::IDC_NAZWA));
        EXPECT_TRUE(Visible(d, CSprawozdanieWysylkaDlg::IDC_TEST_GATE));
        // The operation label and the bar follow the connector; a count above 16 bits fills the bar.
        EXPECT_EQ(S_OK, s->ShowOperation(CComBSTR(L"Wysyłanie...")));
        EXPECT_EQ(S_OK, s->BeginProgress(70000));
        EXPECT_EQ(S_OK, s->BeginProgress(10));
        const HWND bar = GetDlgItem(d, CSprawozdanieWysylkaDlg::IDC_POSTEP);
        EXPECT_EQ(65535, int(SendMessage(bar, PBM_GETRANGE, FALSE, 0)));
        EXPECT_TRUE(Visible(d, CSprawozdanieWysylkaDlg::IDC_POSTEP));
        EXPECT_EQ("Wysyłanie...", Text(d, CSprawozdanieWysylkaDlg::IDC_OPERACJA));
        EXPECT_EQ(S_OK, s->SetProgress(7));
        EXPECT_EQ(7, int(SendMessage(bar, PBM_GETPOS, 0, 0)));
        s->HideProgress();
        EXPECT_FALSE(Visible(d, CSprawozdanieWysylkaDlg::IDC_OPERACJA));
      })
      .Cancel();
  EXPECT_EQ(S_FALSE, OpenSending(s));
  ExpectNoScriptErrors();
  AfxGetApp()->WriteProfileInt("eSprawozdania", "TestGate", 0);
}

// A save that fails after an action is shown, and the window stays with what it holds.
TEST_F(SendingRoad, FailedSaveIsShown) {
  const LONG header = ImportExample();
  SendingRef s = NewSending(header);
  ASSERT_EQ(S_OK, s->SaveAndReopen());
  driver_.AnswerMessageBox(IDYES);
  driver_.OnDialog(CSprawozdanieWysylkaDlg::IDD)
      .Do([&](HWND) { Plain()->Execute(L"DROP TABLE es_WysylkaElektronicznaLog"); })
      .Click(CSprawozdanieWysylkaDlg::IDC_USUN_LOG)
      .Do([](HWND d) { EXPECT_EQ("niepodpisane", Text(d, CSprawozdanieWysylkaDlg::IDC_STATUS)); })
      .Cancel();
  EXPECT_EQ(S_FALSE, OpenSending(s));
  ExpectNoScriptErrors();
  ASSERT_FALSE(driver_.tips.empty());
  EXPECT_EQ("Błąd zapisu", driver_.tips.front().title);
  EXPECT_EQ(0u, driver_.tips.front().text.find("Nie udało się zapisać danych wysyłki."));
}

TEST_F(SendingRoad, DocumentNames) {
  const std::pair<std::string, bool> names[] = {
      {"a.pdf", true},
      {"ab.c", false},
      {std::string(100, 'a'), true},
      {std::string(101, 'a'), false},
      {"ma spacje.pdf", false},
      {"łąka.pdf", false},
      {"plik+1.pdf", false},
      {"plik(1).pdf", false},
      {"Opinia_2020-12.pdf", true},
  };
  for (const auto& [name, valid] : names) EXPECT_EQ(valid, CSprawozdanieWyslijDlg::IsValidDocumentName(name)) << name;
  const std::pair<const char*, bool> addresses[] = {{"https://example.org/pomoc", true},
                                                    {"http://example.org", true},
                                                    {"file:///etc/passwd", false},
                                                    {"https://x; rm -rf /", false},
                                                    {"", false}};
  for (const auto& [address, valid] : addresses) EXPECT_EQ(valid, IsHelpPageAddress(address)) << address;
  EXPECT_EQ(0u, ActionMessage(E_FAIL, "").find("Operacja nie powiodła się.\n"));
  EXPECT_EQ("tekst", ActionMessage(E_FAIL, "tekst"));
  EXPECT_EQ("", ActionMessage(S_FALSE, ""));
}

// The documents of a sending: chosen in their own window, ids never given twice in a run.
TEST_F(SendingRoad, DocumentsWindow) {
  AFX_MANAGE_STATE(VktModuleState());
  _RecordsetPtr documents;
  ASSERT_EQ(S_OK, CreateDocumentsRecordset(documents));
  for (LONG id : {1, 2, 5}) {
    documents->AddNew();
    documents->PutCollect(_variant_t(L"Id"), _variant_t(id));
    documents->Update();
  }
  WriteFile(Path("opinia.pdf"), "x");
  driver_.AnswerFileDialog(Path("opinia.pdf"));
  driver_.AnswerFileDialog(Path("zła nazwa.pdf"));
  int nextId = 0;
  CSprawozdanieWyslijDlg dialog(nullptr);
  dialog.m_rsDocuments = documents;
  driver_.OnDialog(CSprawozdanieWyslijDlg::IDD)
      .Do([&](HWND) { nextId = dialog.GetNextId(); })
      .Click(CSprawozdanieWyslijDlg::IDC_DODAJ)
      .Click(CSprawozdanieWyslijDlg::IDC_DODAJ)
      .Cancel();
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
  ExpectNoScriptErrors();
  EXPECT_EQ(6, nextId);
  EXPECT_EQ(4, documents->GetRecordCount());
  documents->MoveLast();
  EXPECT_EQ(6, _variant_t(documents->GetCollect(_variant_t(L"Id"))).lVal);
  EXPECT_EQ(1, _variant_t(documents->GetCollect(_variant_t(L"Typ"))).lVal);
  EXPECT_EQ("Plik nie został dodany", driver_.tips.back().title);
}

}  // namespace
}  // namespace sending_test

namespace sending_test {
namespace {

// Signing is guarded by its own right, the sending window by another.
TEST_F(SendingRoad, RightsOfTheTwoWindows) {
  const LONG header = InsertHeader(L"Prawa");
  esf::host::ExecuteSql(Plain(), L"UPDATE pd_Uzytkownik SET uz_Administrator = 0");
  esf::host::ExecuteSql(Plain(),
                        L"INSERT INTO pd_UzytkownikUprawnienie (uzu_IdUzytkownika, uzu_IdUprawnienia) "
                        L"SELECT uz_Id, 5315 FROM pd_Uzytkownik");
  SendingRef s = NewSending(header);
  EXPECT_TRUE(FAILED(s.Api()->Podpis(nullptr, host_.get())));
  EXPECT_TRUE(driver_.dialogs.empty());
  driver_.OnDialog(CSprawozdanieWysylkaDlg::IDD).Cancel();
  EXPECT_EQ(S_FALSE, s->EditInDialog(nullptr, host_.get()));
  ExpectNoScriptErrors();
  ASSERT_EQ(1u, driver_.dialogs.size());
  EXPECT_EQ("Wysyłka elektroniczna", driver_.dialogs.front().caption);
}

}  // namespace
}  // namespace sending_test

namespace sending_test {
namespace {

// "Podpisz" of the sending window opens the signatures window; once signed, "Wyślij" leads.
TEST_F(SendingRoad, SigningFromTheSendingWindow) {
  const LONG header = ApprovedExample();
  SendingRef s = NewSending(header);
  ASSERT_EQ(S_OK, s->SaveAndReopen());
  SignaturesWindow().Click(CSprawozdaniePodpisDlg::IDC_PODPISZ).Cancel();
  int before = 0, after = 0;
  driver_.OnDialog(CSprawozdanieWysylkaDlg::IDD)
      .Do([&](HWND) { before = s->GetSendingWindow()->GetDefaultLink(); })
      .Click(CSprawozdanieWysylkaDlg::IDC_PODPISZ)
      .Do([&](HWND d) {
        after = s->GetSendingWindow()->GetDefaultLink();
        EXPECT_EQ("podpisane", Text(d, CSprawozdanieWysylkaDlg::IDC_STATUS));
        EXPECT_TRUE(Enabled(d, CSprawozdanieWysylkaDlg::IDC_WYSLIJ));
      })
      .Cancel();
  EXPECT_EQ(S_FALSE, OpenSending(s));
  ExpectNoScriptErrors();
  EXPECT_EQ(CSprawozdanieWysylkaDlg::IDC_PODPISZ, before);
  EXPECT_EQ(CSprawozdanieWysylkaDlg::IDC_WYSLIJ, after);
  EXPECT_EQ(1, Status(header));
}

// A connector that cannot take the chosen certificate signs nothing, with that certificate or another.
TEST_F(SendingRoad, ACertificateTheConnectorRefusesSignsNothing) {
  const LONG header = ImportExample();
  SendingRef s = NewSending(header);
  Connector().certificateRefusal = "Nie można użyć wybranego certyfikatu.";
  SignaturesWindow().Click(CSprawozdaniePodpisDlg::IDC_PODPISZ).Cancel();
  EXPECT_EQ(S_FALSE, OpenSignatures(s));
  ExpectNoScriptErrors();
  const std::vector<std::string>& calls = Connector().calls;
  EXPECT_EQ(calls.end(), std::find(calls.begin(), calls.end(), "SignFile"));
  EXPECT_EQ(std::string(), Bytes(header, L"sfw_XMLPodpisany"));
}

}  // namespace
}  // namespace sending_test
