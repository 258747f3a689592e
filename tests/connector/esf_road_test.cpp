// The road a person takes in esf to sign and take in signed statements through the statement list's windows,
// with the connector and the loopback gateway, as separate processes.
#include "tests/connector/esf_road_fixture.h"

namespace connector_test {
namespace {

// A public filing signed elsewhere by a signer of the trusted authority is taken in as it is, although its
// layout, namespace declarations and schema location differ from the statement's own export; no forgery
// of it is, and a signer nobody vouches for is taken only when the person says so.
TEST_F(EsfRoadTest, ImportSignedTakesAFilingSignedElsewhereAndNoForgery) {
  Settings("https://127.0.0.1:1/");
  const std::string filing = ApprovedFiling();
  ASSERT_FALSE(HasFailure()) << output_;
  const auto signedBy = [&](const std::string& keyPem) { return SignedAtTheEnd(filing, keyPem); };
  const std::string file = dir_ + "/podpisany.xml";
  const std::vector<std::string> confirmed = {"import-signed", "1", file, "--dialog", "26259:ok"};
  std::vector<Forgery> refused = Forgeries(filing);
  // Signatures that hold, of the trusted authority, by what is no signer's certificate or with weak
  // algorithms: the window says which rule each breaks.
  const std::string gateway = dir_ + "/bramka.pem";
  WriteFile(gateway, ReadFile(Pki().serverCert) + ReadFile(Pki().serverKey));
  refused.push_back({"the gateway's TLS key", signedBy(gateway),
                     "złożono certyfikatem przeznaczonym do innych celów niż podpisywanie dokumentów"});
  OutsideSignature sha1;
  sha1.digestMethod = "http://www.w3.org/2000/09/xmldsig#sha1";
  refused.push_back({"SHA-1 digests", SignedAtTheEnd(filing, Pki().keyFolder + "/anna.pem", sha1),
                     "używa funkcji skrótu SHA1, której się nie przyjmuje"});
  for (const Forgery& forgery : refused) {
    SCOPED_TRACE(forgery.what);
    WriteFile(file, forgery.file);
    std::vector<std::string> command = confirmed;
    command.insert(command.end(), {"--answer", "yes"});
    EXPECT_EQ(1, Esf(command)) << output_;
    EXPECT_NE(output_.find(forgery.reason), std::string::npos) << output_;
    EXPECT_EQ("", Sending());
  }

  // A signer of another authority: shown so, and asked about; not taken unless the person agrees.
  WriteFile(file, signedBy(Pki().strangerPem));
  EXPECT_EQ(1, Esf(confirmed)) << output_;
  EXPECT_NE(output_.find("Obcy Podpisujący | "), std::string::npos) << output_;
  // Valid, and not trusted: the two apart, and the question tells why the signer is not trusted.
  EXPECT_NE(output_.find(" | Nie | Tak | złożono certyfikatem, którego wystawca nie jest zaufany: Inne CA nie należy "
                         "do zaufanych wystawców certyfikatów podpisu.\n"),
            std::string::npos)
      << output_;
  EXPECT_NE(output_.find("ale ich certyfikatów nie potwierdzają zaufani wystawcy, więc nie wiadomo, kto je złożył:\n"
                         "Obcy Podpisujący: złożono certyfikatem, którego wystawca nie jest zaufany"),
            std::string::npos)
      << output_;
  EXPECT_EQ("", Sending());

  const std::string genuine = signedBy(Pki().keyFolder + "/anna.pem");
  WriteFile(file, genuine);
  std::string output;
  ASSERT_TRUE(VerifyWithXmlsec1(file, Pki().caFile, "Podpis-1", &output)) << output;
  ASSERT_EQ(0, Esf(confirmed)) << output_;
  EXPECT_NE(output_.find("Anna Nowak | "), std::string::npos) << output_;
  EXPECT_EQ(output_.find("nie jest zaufany"), std::string::npos) << output_;
  EXPECT_EQ("1 ", Sending());
  EXPECT_EQ(genuine, StoredSigned());
}

// A file whose signer's certificate was changed where a reader decodes it (its key, its extensions, its names)
// is shown with the reason and refused: esf ends with its answer, and nothing is stored.
TEST_F(EsfRoadTest, ImportSignedRefusesACertificateItCannotReadWithItsReason) {
  Settings("https://127.0.0.1:1/");
  const std::string filing = ApprovedFiling();
  ASSERT_FALSE(HasFailure()) << output_;
  const std::string file = dir_ + "/podpisany.xml";
  for (const Forgery& c : MutatedCertificates(SignedAtTheEnd(filing, Pki().keyFolder + "/anna.pem"))) {
    SCOPED_TRACE(c.what);
    WriteFile(file, c.file);
    EXPECT_EQ(1, Esf({"import-signed", "1", file, "--dialog", "26259:ok"})) << output_;
    // Neither trusted nor valid, with the reason.
    EXPECT_NE(output_.find(" | Nie | Nie | Ważność: " + c.reason), std::string::npos) << output_;
    EXPECT_EQ("", Sending());
  }
}

// A statement signed here is counter-signed elsewhere by naming its signature's value by its Id, as XAdES
// counter-signers do; import-signed takes the counter-signed file and the gateway files it.
TEST_F(EsfRoadTest, ASignatureMadeHereIsCounterSignedElsewhereAndTakenAtBothEnds) {
  GatewayProcess gateway;
  ASSERT_FALSE(gateway.url.empty());
  Settings(gateway.url);
  ASSERT_NO_FATAL_FAILURE(ApprovedExampleToFile());
  ASSERT_EQ(0, Esf({"sign", "1", "--dialog", "30001:select=1000=0,ok"})) << output_;
  const std::string signedHere = StoredSigned();
  // Each part of the signature carries its Id, as XAdES signers write them.
  for (const char* id : {"\"Signature-1\"", "<ds:SignedInfo Id=\"SignedInfo-1\"", "<ds:Reference Id=\"Reference-1-1\"",
                         "<ds:Reference Id=\"Reference-1-2\"", "<ds:SignatureValue Id=\"SignatureValue-1\"",
                         "<ds:KeyInfo Id=\"KeyInfo-1\"", "<ds:Object Id=\"Object-1\"", "\"SignedProperties-1\""})
    EXPECT_NE(signedHere.find(id), std::string::npos) << id << "\n" << signedHere;
  OutsideSignature counter;
  counter.id = "Kontrasygnata-1";
  const std::string file = dir_ + "/kontrasygnowany.xml";
  WriteFile(file,
            CounterSignedLater(signedHere, "SignatureValue-1", IssueSigner("Ewa Kontrasygnująca", {}, {}), counter));
  std::string output;
  EXPECT_TRUE(VerifyWithXmlsec1(file, Pki().caFile, "Kontrasygnata-1", &output, {"SignatureValue"})) << output;
  ASSERT_EQ(0, Esf({"import-signed", "1", file, "--dialog", "26259:ok", "--answer", "yes"})) << output_;
  EXPECT_NE(output_.find("2: Ewa Kontrasygnująca – kontrasygnata podpisu Signature-1 (Anna Nowak) | "),
            std::string::npos)
      << output_;
  EXPECT_EQ(output_.find(" | Nie | "), std::string::npos) << output_;
  EXPECT_EQ(ReadFile(file), StoredSigned());
  ASSERT_EQ(0, Esf({"send", "1", "--dialog", "26254:ok", "--dialog", "30001:select=1000=0,ok"})) << output_;
  EXPECT_EQ(" 1-", Sending().substr(1, 3)) << Sending();
}

// A signed file is taken in when it signs what the statement says, however it is written, and refused with
// the comparison's reason when it signs another statement, which leaves the stored signed file as it was.
TEST_F(EsfRoadTest, ImportSignedTakesTheStatementHoweverWrittenAndNoOtherStatement) {
  Settings("https://127.0.0.1:1/");
  const std::string filing = ApprovedFiling();
  ASSERT_FALSE(HasFailure()) << output_;
  const std::string exported = dir_ + "/eksport.xml";
  ASSERT_EQ(0, Esf({"export", "1", exported})) << output_;
  std::vector<StatementForm> cases = StatementForms(ReadFile(exported));
  cases.insert(cases.begin(), {{"as esf writes it", ReadFile(exported), true}, {"as filed", filing, true}});
  const std::string file = dir_ + "/podpisany.xml";
  for (const StatementForm& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string signedFile = SignedAtTheEnd(c.text, Pki().keyFolder + "/anna.pem");
    WriteFile(file, signedFile);
    const std::string before = StoredSigned();
    EXPECT_EQ(c.same ? 0 : 1, Esf({"import-signed", "1", file, "--dialog", "26259:ok", "--answer", "yes"})) << output_;
    EXPECT_EQ(c.same ? signedFile : before, StoredSigned());
    if (!c.same) {
      EXPECT_NE(output_.find("Podpisany plik zawiera inną treść niż e-Sprawozdanie."), std::string::npos) << output_;
    }
  }
}

// A statement signed as common qualified-signature applications sign it (the document less its signatures
// by an XPath 1.0 expression, RSA-SHA256, exclusive canonicalisation, XAdES signed properties), with a
// co-signature of the same kind beside it, is taken in by import-signed and filed by the gateway.
TEST_F(EsfRoadTest, ImportSignedTakesTheSignaturesOfCommonSigningApplications) {
  GatewayProcess gateway;
  ASSERT_FALSE(gateway.url.empty());
  Settings(gateway.url);
  const std::string filing = ApprovedFiling();
  ASSERT_FALSE(HasFailure()) << output_;
  FiledElectronically();
  OutsideSignature cosignature = CommonApplicationSignature("Podpis-2");
  cosignature.signatureMethod = "http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha256";
  const std::string file = dir_ + "/podpisany.xml";
  WriteFile(file, SignedAtTheEnd(SignedAtTheEnd(filing, IssueSigner("Ewa Kwalifikowana", {2048}, {}),
                                                CommonApplicationSignature("Podpis-1")),
                                 Pki().keyFolder + "/anna.pem", cosignature));
  std::string output;
  for (const char* id : {"Podpis-1", "Podpis-2"})
    ASSERT_TRUE(VerifyWithXmlsec1(file, Pki().caFile, id, &output)) << output;

  ASSERT_EQ(0, Esf({"import-signed", "1", file, "--dialog", "26259:ok"})) << output_;
  EXPECT_NE(output_.find("Ewa Kwalifikowana | "), std::string::npos) << output_;
  EXPECT_NE(output_.find("Anna Nowak | "), std::string::npos) << output_;
  EXPECT_EQ(output_.find(" | Nie | "), std::string::npos) << output_;
  EXPECT_EQ(ReadFile(file), StoredSigned());
  ASSERT_EQ(0, Esf({"send", "1", "--dialog", "26254:ok", "--dialog", "30001:select=1000=0,ok"})) << output_;
  // Filed under the gateway's first reference number (its receipt fetched at once, too).
  EXPECT_EQ(" 1-", Sending().substr(1, 3)) << Sending();
}

// The confirmation window shows the verdict of the whole check before the person confirms: a signature
// whose signed properties were changed after signing is shown failing, with the reason.
TEST_F(EsfRoadTest, TheImportWindowShowsTheVerdictOfTheWholeCheck) {
  Settings("https://127.0.0.1:1/");
  const std::string filing = ApprovedFiling();
  ASSERT_FALSE(HasFailure()) << output_;
  const std::string file = dir_ + "/podpisany.xml";
  WriteFile(file, ReplaceFirst(SignedAtTheEnd(filing, Pki().keyFolder + "/anna.pem"), "2024-03-05T10:00:00Z",
                               "2024-03-04T10:00:00Z"));
  EXPECT_EQ(1, Esf({"import-signed", "1", file})) << output_;
  EXPECT_NE(output_.find("Anna Nowak | "), std::string::npos) << output_;
  // Broken, by a trusted signer: the two apart.
  EXPECT_NE(output_.find(" | Tak | Nie | jest nieprawidłowy: podpisane dane zostały zmienione."), std::string::npos)
      << output_;
  EXPECT_EQ("", Sending());
}

// A signed file whose namespace is a relative reference cannot be put in canonical form: libxml2's words for
// it reach the output inside esf's own lines, never as lines of their own.
TEST_F(EsfRoadTest, ASignedFileWithARelativeNamespaceIsRefusedInEsfsOwnLines) {
  Settings("https://127.0.0.1:1/");
  const std::string filing = ApprovedFiling();
  ASSERT_FALSE(HasFailure()) << output_;
  const std::string file = dir_ + "/podpisany.xml";
  const std::string namespaceUri = "\"http://www.mf.gov.pl/schematy/SF/DefinicjeTypySprawozdaniaFinansowe/";
  const std::string signedFile = SignedAtTheEnd(filing, Pki().keyFolder + "/anna.pem");
  ASSERT_NE(signedFile.find(namespaceUri), std::string::npos);
  std::string relative = signedFile;
  for (size_t at; (at = relative.find(namespaceUri)) != std::string::npos;)
    relative.replace(at, namespaceUri.size(), "\"SF/");
  WriteFile(file, relative);
  EXPECT_EQ(1, Esf({"import-signed", "1", file, "--dialog", "26259:ok", "--answer", "yes"})) << output_;
  EXPECT_EQ("", Sending());
  // libxml2's reason said in esf's line, and no line of libxml2's own.
  EXPECT_NE(output_.find("\nesf: import-signed: Podpis Podpis-1 (Anna Nowak) jest uszkodzony: jego podpisanych "
                         "informacji nie można zapisać w postaci kanonicznej (przestrzeń nazw ma adres względny).\n"),
            std::string::npos)
      << output_;
  const std::string lines = "\n" + output_;
  for (const char* raw : {"\nC14N", "\nRelative", "\nnamespace", "\nerror", "\nInternal"})
    EXPECT_EQ(std::string::npos, lines.find(raw)) << raw << "\n" << output_;
  EXPECT_EQ(std::string::npos, output_.find("1899-12-30")) << output_;
}

// The import window lists every signature of a signed file as the import holds it: a counter-signature has
// a row of its own, marked as counter-signing the signature it names, and one that does not hold keeps the
// file out, named, whatever the person answers; only a valid one whose signer's issuer is not configured is
// asked about.
TEST_F(EsfRoadTest, ImportSignedHoldsCounterSignaturesToTheRulesOfEverySignature) {
  Settings("https://127.0.0.1:1/");
  const std::string filing = ApprovedFiling();
  ASSERT_FALSE(HasFailure()) << output_;
  const std::string file = dir_ + "/podpisany.xml";
  // Yes to replacing what is stored, and to a signer nobody vouches for.
  const std::vector<std::string> confirmed = {"import-signed", "1",   file,       "--dialog", "26259:ok",
                                              "--answer",      "yes", "--answer", "yes"};
  std::string stored;
  for (const CounterSignatureCase& c : CounterSignatureCases(filing)) {
    SCOPED_TRACE(c.what);
    WriteFile(file, c.file);
    const bool holds = c.problem.empty();
    EXPECT_EQ(holds ? 0 : 1, Esf(confirmed)) << output_;
    EXPECT_NE(output_.find(c.signer + " – kontrasygnata podpisu Podpis-1 (Anna Nowak) | 2024-03-05 "),
              std::string::npos)
        << output_;
    // Podpis-1 holds whatever its counter-signature is.
    EXPECT_TRUE(
        std::regex_search(output_, std::regex("\n +1: Anna Nowak \\| 2024-03-05 [0-9:]+ \\| Tak \\| Tak \\| \n")))
        << output_;
    EXPECT_EQ(output_.find("nie potwierdzają zaufani wystawcy") != std::string::npos, holds && !c.distrust.empty())
        << output_;
    if (holds) {
      stored = c.file;
    } else {
      EXPECT_NE(output_.find("Podpis Kontrasygnata-1 (" + c.signer + ") kontrasygnujący podpis Podpis-1 (Anna Nowak) " +
                             c.problem),
                std::string::npos)
          << output_;
    }
    EXPECT_EQ(stored, StoredSigned());
  }
}

// A signer is judged at the signing time its signature states: a qualified signature of a public filing made
// while its certificate was valid is taken once that certificate has ended, and the person is told in one line
// when it ended and that the time is the signer's own word ("Ważny" names the end). One signed after its
// certificate's end, before its start or in the future, and one that states no time, are invalid, and the file
// is refused without the question of trust; one without a certificate is shown as one that cannot be checked.
TEST_F(EsfRoadTest, ImportSignedJudgesASignerAtItsSigningTime) {
  Settings("https://127.0.0.1:1/");
  const std::string filing = ApprovedFiling();
  ASSERT_FALSE(HasFailure()) << output_;
  const std::string file = dir_ + "/podpisany.xml";
  const std::vector<std::string> confirmed = {"import-signed", "1", file, "--dialog", "26259:ok", "--answer", "yes"};
  CertificateUse ended, early;
  ended.validFrom = "2019-02-04";
  ended.validTo = "2021-02-03";
  early.validFromDays = 10;
  const std::string dawna = IssueSigner("Ewa Dawna", {2048}, ended);
  const auto signedAt = [&](const std::string& signer, const std::string& time) {
    OutsideSignature signature = CommonApplicationSignature("Podpis-1");
    signature.signingTime = time;
    return SignedAtTheEnd(filing, signer, signature);
  };
  const std::string anna = Pki().keyFolder + "/anna.pem";
  const std::string genuine = SignedAtTheEnd(filing, anna);
  const std::string outside = "podaje czas złożenia (SigningTime) spoza okresu ważności certyfikatu.";
  // A validity whose start is no date (month 13): that is the cause, not the signing time.
  CertificateUse garbled;
  garbled.rawValidFrom = "251301000000Z";
  const std::string unreadable =
      "złożono certyfikatem, którego okresu ważności nie można odczytać: data początku ważności zapisana w nim nie "
      "jest poprawną datą.";
  const struct {
    const char* what;
    std::string file;
    bool taken;
    std::string row;  // a part of its row, "*" for the signing time's hour
  } cases[] = {
      {"ended after it signed", signedAt(dawna, "2020-03-24T10:00:00Z"), true,
       "Ewa Dawna | 2020-03-24 * | Tak | Tak (certyfikat ważny do 2021-02-03) | " + LapseOf("2021-02-03")},
      {"signed after its end", signedAt(dawna, "2021-06-01T10:00:00Z"), false,
       "Ewa Dawna | 2021-06-01 * | Tak | Nie | " + outside},
      {"signed before its start", signedAt(dawna, "2019-01-10T10:00:00Z"), false,
       "Ewa Dawna | 2019-01-10 * | Tak | Nie | " + outside},
      {"signed in the future", signedAt(IssueSigner("Ewa Przyszła", {2048}, {}), SigningTimeIn(2)), false,
       " | Tak | Nie | podaje czas złożenia (SigningTime) z przyszłości."},
      {"a signer not valid yet", SignedAtTheEnd(filing, IssueSigner("Ewa Wczesna", {}, early)), false,
       "Ewa Wczesna | 2024-03-05 * | Tak | Nie | " + outside},
      {"no signing time, ended", signedAt(dawna, ""), false,
       "Ewa Dawna |  | Tak | Nie | nie podaje czasu złożenia (SigningTime); złożono certyfikatem, który utracił "
       "ważność 2021-02-03 (był ważny od 2019-02-04)."},
      {"no certificate", ReplaceFirst(genuine, Cut(genuine, "ds:KeyInfo>", "ds:KeyInfo"), "<ds:KeyInfo/>"), false,
       " | 2024-03-05 * | Nie |  | Ważność: nie może zostać sprawdzony: nie zawiera certyfikatu, którym go "
       "złożono."},
      {"a signer whose validity cannot be read", SignedAtTheEnd(filing, IssueSigner("Ewa Nieczytelna", {}, garbled)),
       false, "Ewa Nieczytelna | 2024-03-05 * | Tak | Nie | " + unreadable},
      {"a valid signer", SignedAtTheEnd(filing, IssueSigner("Ewa Ważna", {}, {})), true,
       "Ewa Ważna | 2024-03-05 * | Tak | Tak | \n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(file, c.file);
    const std::string before = StoredSigned();
    EXPECT_EQ(c.taken ? 0 : 1, Esf(confirmed)) << output_;
    EXPECT_EQ(output_.find("nie potwierdzają zaufani wystawcy"), std::string::npos) << output_;
    const size_t hour = c.row.find('*');
    const std::string start = c.row.substr(0, hour), rest = hour == std::string::npos ? "" : c.row.substr(hour + 1);
    const size_t at = output_.find(start);
    ASSERT_NE(at, std::string::npos) << output_;
    EXPECT_NE(output_.find(rest, at + start.size()), std::string::npos) << output_;
    EXPECT_EQ(output_.find("1899"), std::string::npos) << output_;
    EXPECT_EQ(c.taken ? c.file : before, StoredSigned());
    // The one line of a signature taken on its signing time, and none for any other.
    const std::string notice = "(information): Podpis Podpis-1 (Ewa Dawna) " + LapseOf("2021-02-03") + " -> ";
    EXPECT_EQ(output_.find(notice) != std::string::npos, c.row.find("Tak (certyfikat") != std::string::npos) << output_;
  }
}

// A key whose signature its readers would refuse signs nothing: esf sign refuses it up front by the rules that
// judge signatures on import, with the reason on the error output, and stores nothing.
TEST_F(EsfRoadTest, SignRefusesAnUnfitKeyAndStoresNothing) {
  Settings("https://127.0.0.1:1/");
  ApprovedFiling();
  ASSERT_FALSE(HasFailure()) << output_;
  CertificateUse expired, early, authority, encipherment, garbled;
  garbled.rawValidTo = "2A0101000000Z";
  expired.validToDays = -1;
  early.validFromDays = 10;
  authority.ca = true;
  encipherment.keyUsage = "critical,keyEncipherment";
  const std::string refused = ": nie zostałby przyjęty podpis, który złożono ";
  const struct {
    const char* what;
    std::string pem;
    std::string reason;  // "" for a key that signs
  } cases[] = {
      {"ended", IssueSigner("Ewa Dawna", {}, expired), "Ewa Dawna" + refused + "certyfikatem, który utracił ważność "},
      {"not valid yet", IssueSigner("Ewa Wczesna", {}, early),
       "Ewa Wczesna" + refused + "certyfikatem, który jest ważny dopiero od "},
      {"an authority's", IssueSigner("Urząd Podpisujący", {}, authority),
       "Urząd Podpisujący" + refused +
           "certyfikatem urzędu certyfikacji, a nie certyfikatem osoby podpisującej; "
           "złożono certyfikatem, którego klucz nie służy do podpisu"},
      {"a key usage without signing", IssueSigner("Ewa Szyfrująca", {}, encipherment),
       "Ewa Szyfrująca" + refused + "certyfikatem, którego klucz nie służy do podpisu"},
      {"RSA of 1024 bits", IssueSigner("Ewa Krótka", {1024}, {}),
       "Ewa Krótka" + refused + "kluczem RSA o długości 1024 bitów (wymagane co najmniej 2048)."},
      {"a validity that cannot be read", IssueSigner("Ewa Nieczytelna", {}, garbled),
       "Ewa Nieczytelna" + refused +
           "certyfikatem, którego okresu ważności nie można odczytać: data końca ważności zapisana w nim nie jest "
           "poprawną datą."},
      {"fit", IssueSigner("Ewa Ważna", {}, {}), ""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.what);
    const std::string keys = dir_ + "/klucze-" + std::to_string(i);
    std::filesystem::create_directory(keys);
    std::filesystem::copy_file(c.pem, keys + "/klucz.pem");
    ASSERT_EQ(0, RunEsf({"--registry", registry_, "setting", "CertificateFolder", keys}, &output_)) << output_;
    std::string said;
    const int status = connector_test::Run({"sh", "-c",
                                            std::string(ESF_BIN_DIR) + "/esf --registry '" + registry_ + "' --db '" +
                                                db_ + "' sign 1 --dialog 30001:select=1000=0,ok 2>&1 >/dev/null"},
                                           &said);
    if (c.reason.empty()) {
      EXPECT_EQ(0, status) << said;
      EXPECT_NE("", StoredSigned());
    } else {
      EXPECT_EQ(1, status) << said;
      EXPECT_NE(said.find("esf: sign: Nie można podpisać e-Sprawozdania certyfikatem " + c.reason), std::string::npos)
          << said;
      EXPECT_EQ("", StoredSigned());
      EXPECT_EQ("", Sending());
    }
  }
}

// A key whose signer the authorities of SignerCaFile do not vouch for (another authority's, or one under an
// intermediate its key file does not give) signs only when the person says so, asked before anything is
// stored: unanswered, esf says why on its error output and nothing is signed.
TEST_F(EsfRoadTest, SignAsksBeforeASignatureItsReadersWouldNotTrust) {
  Settings("https://127.0.0.1:1/");
  ApprovedFiling();
  ASSERT_FALSE(HasFailure()) << output_;
  const IssuedChain chain = IssueUnderAuthority("Urząd Pośredni", CertificateUse{.ca = true}, "Ewa Pośrednia");
  const std::string distrust =
      " nie byłby zaufany dla odbiorcy ufającego wystawcom z ustawienia SignerCaFile, bo "
      "złożono certyfikatem, którego wystawca nie jest zaufany: ";
  const struct {
    const char* what;
    std::string pem;
    std::string reason;  // "" for a signer the authorities vouch for
  } cases[] = {
      {"a signer of another authority", ReadFile(Pki().strangerPem), "Obcy Podpisujący" + distrust + "Inne CA "},
      {"a signer under an intermediate its key file lacks", ReadFile(chain.signerPem),
       "Ewa Pośrednia" + distrust + "Urząd Pośredni "},
      {"the same signer with its intermediate", ReadFile(chain.signerPem) + ReadFile(chain.authorityCert), ""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.what);
    const std::string keys = dir_ + "/klucze-" + std::to_string(i);
    std::filesystem::create_directory(keys);
    WriteFile(keys + "/klucz.pem", c.pem);
    ASSERT_EQ(0, RunEsf({"--registry", registry_, "setting", "CertificateFolder", keys}, &output_)) << output_;
    const std::string before = Sending();
    std::string said;
    const std::string sign = std::string(ESF_BIN_DIR) + "/esf --registry '" + registry_ + "' --db '" + db_ +
                             "' sign 1 --dialog 30001:select=1000=0,ok";
    const int status = connector_test::Run({"sh", "-c", sign + " 2>&1 >/dev/null"}, &said);
    if (c.reason.empty()) {
      EXPECT_EQ(0, status) << said;
      EXPECT_EQ("", said);
    } else {
      EXPECT_EQ(1, status) << said;
      EXPECT_NE(said.find("esf: sign: Nie podpisano e-Sprawozdania: podpis certyfikatem " + c.reason),
                std::string::npos)
          << said;
      EXPECT_EQ("", StoredSigned());
      EXPECT_EQ(before, Sending());
      // Said yes to, it signs.
      ASSERT_EQ(0, Esf({"sign", "1", "--dialog", "30001:select=1000=0,ok", "--answer", "yes"})) << output_;
      EXPECT_NE(output_.find("Bramka odrzuci e-Sprawozdanie wysłane z takim podpisem. Czy mimo to podpisać? -> yes"),
                std::string::npos)
          << output_;
    }
    EXPECT_NE("", StoredSigned());
    ASSERT_EQ(0, Esf({"sign", "1", "--dialog", "7028:click=3036,close", "--answer", "yes"})) << output_;
    EXPECT_EQ("", StoredSigned());
  }
}

// A qualified signer's certificate is issued by an intermediate authority, which its key file holds beside it:
// a signature made with it carries that authority, so that with the root alone configured its signer is
// trusted, and it is co-signed, sent and filed; with the intermediate alone configured, the signers under it
// are trusted and filed as well.
TEST_F(EsfRoadTest, ASignerUnderAnIntermediateIsTrustedUnderTheRootOrTheIntermediate) {
  CertificateUse intermediate;
  intermediate.ca = true;
  const IssuedChain chain = IssueUnderAuthority("Kwalifikowane CA", intermediate, "Ewa Kwalifikowana");
  const std::string keys = dir_ + "/klucze";
  std::filesystem::create_directory(keys);
  WriteChainPkcs12(chain, keys + "/a-ewa.p12");
  std::filesystem::copy_file(Pki().keyFolder + "/anna.pem", keys + "/b-anna.pem");
  for (const bool rootOnly : {true, false}) {
    SCOPED_TRACE(rootOnly ? "the root configured" : "the intermediate configured");
    const std::string authorities = rootOnly ? Pki().caFile : chain.authorityCert;
    GatewayProcess gateway({"--signer-ca", authorities});
    ASSERT_FALSE(gateway.url.empty());
    std::filesystem::remove(db_);
    Settings(gateway.url);
    for (const auto& [name, value] :
         {std::pair<std::string, std::string>{"CertificateFolder", keys}, {"SignerCaFile", authorities}})
      ASSERT_EQ(0, RunEsf({"--registry", registry_, "setting", name, value}, &output_)) << output_;
    ApprovedFiling();
    ASSERT_FALSE(HasFailure()) << output_;
    FiledElectronically();
    ASSERT_EQ(0, Esf({"sign", "1", "--dialog", "30001:select=1000=0,ok"})) << output_;
    // Its signature carries the signer's certificate, then the intermediate's.
    const std::string stored = StoredSigned();
    const size_t first = stored.find("<ds:X509Certificate>");
    ASSERT_NE(first, std::string::npos) << stored;
    EXPECT_NE(stored.find("<ds:X509Certificate>", first + 1), std::string::npos) << stored;
    // Anna is the root's: co-signed where the root is configured.
    if (rootOnly) {
      ASSERT_EQ(0, Esf({"sign", "1", "--dialog", "30001:select=1000=1,ok"})) << output_;
    }
    // The signatures window, only looked at.
    Esf({"sign", "1", "--dialog", "7028:close"});
    EXPECT_NE(output_.find("Ewa Kwalifikowana | "), std::string::npos) << output_;
    EXPECT_EQ(output_.find(" | Nie | "), std::string::npos) << output_;
    EXPECT_EQ(output_.find("nie jest zaufany"), std::string::npos) << output_;
    ASSERT_EQ(0, Esf({"send", "1", "--dialog", "26254:ok", "--dialog", "30001:select=1000=0,ok"})) << output_;
    // Filed under the gateway's first reference number.
    EXPECT_EQ(" 1-", Sending().substr(1, 3)) << Sending();
  }
}

// A signature's Id is held to one limit by import-signed and the gateway: 256 characters are
// taken in, shown and filed; one more is refused with the limit named (the gateway's refusal is the sending
// tests').
TEST_F(EsfRoadTest, ImportSignedAndTheGatewayTakeTheSameIds) {
  GatewayProcess gateway;
  ASSERT_FALSE(gateway.url.empty());
  Settings(gateway.url);
  const std::string filing = ApprovedFiling();
  ASSERT_FALSE(HasFailure()) << output_;
  FiledElectronically();
  const std::string file = dir_ + "/podpisany.xml";
  const std::string id = "P" + std::string(256, 'a');  // 257 characters
  OutsideSignature tooLong;
  tooLong.id = id;
  WriteFile(file, SignedAtTheEnd(filing, Pki().keyFolder + "/anna.pem", tooLong));
  EXPECT_EQ(1, Esf({"import-signed", "1", file, "--dialog", "26259:ok", "--answer", "yes"})) << output_;
  EXPECT_NE(output_.find(") ma identyfikator (Id) dłuższy niż 256 znaków."), std::string::npos) << output_;
  EXPECT_EQ("", StoredSigned());
  OutsideSignature longest;
  longest.id = id.substr(0, 256);
  WriteFile(file, SignedAtTheEnd(filing, Pki().keyFolder + "/anna.pem", longest));
  ASSERT_EQ(0, Esf({"import-signed", "1", file, "--dialog", "26259:ok"})) << output_;
  EXPECT_EQ(ReadFile(file), StoredSigned());
  ASSERT_EQ(0, Esf({"send", "1", "--dialog", "26254:ok", "--dialog", "30001:select=1000=0,ok"})) << output_;
  EXPECT_EQ(" 1-", Sending().substr(1, 3)) << Sending();
}

}  // namespace
}  // namespace connector_test
