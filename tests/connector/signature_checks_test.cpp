// What the connector takes as a signed form of a statement: signatures made elsewhere that sign it
// whole, whatever their prefixes and layout; not forgeries that sign something else or nothing, and not
// a signer nobody vouches for without saying so.
#include <cstdlib>
#include <regex>

#include "tests/connector/connector_fixture.h"
#include "tests/connector/outside_signing.h"
#include "tests/connector/signature_listing.h"

namespace connector_test {
namespace {

constexpr HRESULT NTE_BAD_SIGNATURE = HR(0x80090006);

TEST_F(ConnectorTest, RefusesFilesThatDoNotSignTheStatementWithTheReason) {
  const std::string statement = Statement("mikro.xml", "mikro.xml");
  const std::string file = folder + "/podpisany.xml";
  for (const Forgery& forgery : Forgeries(ReadFile(statement))) {
    SCOPED_TRACE(forgery.what);
    WriteFile(file, forgery.file);
    log->lines.clear();
    EXPECT_EQ(Validate(file, statement), NTE_BAD_SIGNATURE);
    EXPECT_EQ(log->Last().rfind(forgery.reason, 0), 0u) << log->Last();
    // A copy of a signature is one person's one signature.
    if (std::string(forgery.what).find("twice") != std::string::npos) {
      const std::vector<Listed> listed = Listing(Connector(), file);
      ASSERT_EQ(listed.size(), 1u);
      EXPECT_EQ(listed[0].id, "Podpis-1");
      EXPECT_EQ(listed[0].name, "Anna Nowak");
    }
  }
}

// The statement written with another prefix for its own namespace and without the layout between
// elements, then signed by xmlsec1 as another signer's software would: the same statement.
TEST_F(ConnectorTest, TakesASignatureMadeElsewhereOverTheSameStatementWrittenOtherwise) {
  const std::string statement = Statement("mikro.xml", "mikro.xml");
  std::string written = std::regex_replace(ReadFile(statement), std::regex(">\\s+<"), "><");
  written = std::regex_replace(written, std::regex("tns:"), "sf:");
  written = std::regex_replace(written, std::regex("xmlns:tns="), "xmlns:sf=");
  const std::string anna = Pki().keyFolder + "/anna.pem";
  std::string error;
  const std::string outside =
      SignWithXmlsec1(ReplaceFirst(written, "</sf:JednostkaMikro>",
                                   SignatureTemplate(OutsideSignature(), anna) + "</sf:JednostkaMikro>"),
                      anna, "Podpis-1", {}, &error);
  ASSERT_FALSE(outside.empty()) << error;
  const std::string file = folder + "/podpisany.xml";
  WriteFile(file, outside);
  std::string output;
  EXPECT_TRUE(VerifyWithXmlsec1(file, Pki().caFile, "Podpis-1", &output)) << output;

  EXPECT_EQ(Validate(file, statement), S_OK) << log->Last();
  EXPECT_EQ(log->Last(), "Podpisy e-Sprawozdania są prawidłowe.");
  const std::vector<Listed> listed = Listing(Connector(), file);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].name, "Anna Nowak");
  EXPECT_TRUE(listed[0].trusted);

  // One amount of difference is another statement.
  WriteFile(statement, WithChangedAmount(ReadFile(statement)));
  EXPECT_EQ(Validate(file, statement), NTE_BAD_SIGNATURE);
  EXPECT_EQ(log->Last(), "Podpisany plik zawiera inną treść niż e-Sprawozdanie.");
}

// A signature that holds, by a signer whose authority the connector is not told to trust: taken, and
// said to be so, in the listing and in the check.
TEST_F(ConnectorTest, TellsASignerOutsideTheTrustedAuthorities) {
  const std::string statement = Statement("mikro.xml", "mikro.xml");
  const std::string file = folder + "/podpisany.xml";
  std::filesystem::copy_file(statement, file);
  ASSERT_EQ(Sign(file, Pki().annaThumbprint, nullptr), S_OK) << log->Last();
  std::string error;
  const std::string cosigned =
      SignWithXmlsec1(ReplaceFirst(ReadFile(file), "</tns:JednostkaMikro>",
                                   SignatureTemplate(OutsideSignature(), Pki().strangerPem) + "</tns:JednostkaMikro>"),
                      Pki().strangerPem, "Podpis-1", {}, &error);
  ASSERT_FALSE(cosigned.empty()) << error;
  WriteFile(file, cosigned);

  const std::vector<Listed> listed = Listing(Connector(), file);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].name, "Anna Nowak");
  EXPECT_TRUE(listed[0].trusted);
  EXPECT_EQ(listed[1].name, "Obcy Podpisujący");
  EXPECT_FALSE(listed[1].trusted);
  EXPECT_EQ(Validate(file, statement), S_OK) << log->Last();
  EXPECT_EQ(log->Last(),
            "Podpisy obejmują treść e-Sprawozdania, ale wystawca certyfikatu nie jest zaufany: Podpis-1 (Obcy "
            "Podpisujący).");

  // Without trusted authorities nobody is trusted; an authorities file that cannot be read is a failure.
  SetSetting(L"SignerCaFile", "");
  EXPECT_FALSE(Listing(Connector(), file).at(0).trusted);
  EXPECT_EQ(Validate(file, statement), S_OK) << log->Last();
  EXPECT_NE(log->Last().find(": Signature-1 (Anna Nowak), Podpis-1"), std::string::npos) << log->Last();
  SetSetting(L"SignerCaFile", folder + "/brak.pem");
  EXPECT_EQ(Validate(file, statement), NTE_BAD_SIGNATURE);
  EXPECT_EQ(log->Last().rfind("Nie można odczytać zaufanych wystawców certyfikatów podpisu z pliku " + folder, 0), 0u)
      << log->Last();
}

// Trust comes from the authorities of SignerCaFile alone: an environment that names another authority for
// the system's store changes nothing.
TEST_F(ConnectorTest, TrustsTheConfiguredAuthoritiesAloneWhateverTheEnvironmentNames) {
  const std::string statement = Statement("mikro.xml", "mikro.xml");
  // Authorities of a content not checked before in this process.
  const std::string authorities = folder + "/zaufani.pem";
  WriteFile(authorities, ReadFile(Pki().caFile) + "\n");
  SetSetting(L"SignerCaFile", authorities);
  setenv("SSL_CERT_FILE", Pki().otherCaFile.c_str(), 1);
  setenv("SSL_CERT_DIR", Pki().folder.c_str(), 1);
  const std::string file = folder + "/podpisany.xml";
  WriteFile(file, SignedAtTheEnd(ReadFile(statement), Pki().strangerPem));
  const std::vector<Listed> listed = Listing(Connector(), file);
  const HRESULT checked = Validate(file, statement);
  unsetenv("SSL_CERT_FILE");
  unsetenv("SSL_CERT_DIR");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].name, "Obcy Podpisujący");
  EXPECT_FALSE(listed[0].trusted);
  EXPECT_EQ(checked, S_OK);
  EXPECT_NE(log->Last().find("wystawca certyfikatu nie jest zaufany: Podpis-1 (Obcy Podpisujący)"), std::string::npos)
      << log->Last();
}

// A signer is trusted when the configured authorities vouch for the certificate now and for signing
// documents: every certificate of its chain valid, the chain whole, and no authority of it limited by its
// extended key usage to other purposes. An untrusted signer is told with the reason.
TEST_F(ConnectorTest, TellsWhyASignerIsNotTrusted) {
  const std::string statement = Statement("mikro.xml", "mikro.xml");
  const std::string text = ReadFile(statement);
  CertificateUse authority, tls, mail, early, notAuthority, unknownExtension, noneBelow;
  authority.ca = tls.ca = mail.ca = early.ca = noneBelow.ca = true;
  noneBelow.pathLength = 0;
  tls.extendedKeyUsage = "serverAuth";
  mail.extendedKeyUsage = "emailProtection";
  early.validFromDays = 30;
  notAuthority.keyUsage = "critical,keyCertSign,cRLSign";
  unknownExtension = authority;
  unknownExtension.unknownCriticalExtension = true;
  const struct {
    const char* what;
    IssuedChain chain;
    std::string distrust;  // "" for a trusted signer
  } cases[] = {
      {"an authority of the tests' authority", IssueUnderAuthority("Pośrednie CA", authority, "Ewa Ufna"), ""},
      {"an authority for e-mail protection", IssueUnderAuthority("Pocztowe CA", mail, "Ewa Pocztowa"), ""},
      {"an authority for TLS servers only", IssueUnderAuthority("Serwerowe CA", tls, "Ewa Serwerowa"),
       "złożono certyfikatem wystawionym przez urząd Serwerowe CA, który nie wystawia certyfikatów do podpisywania "
       "dokumentów (rozszerzone użycie klucza)."},
      {"an authority not valid yet", IssueUnderAuthority("Przyszłe CA", early, "Ewa Wczesna"),
       "złożono certyfikatem, którego wystawca (Przyszłe CA) jest ważny dopiero od "},
      {"an end certificate as an authority", IssueUnderAuthority("Nie CA", notAuthority, "Ewa Pomylona"),
       "złożono certyfikatem wystawionym przez Nie CA, który nie jest urzędem certyfikacji (brak rozszerzenia "
       "basicConstraints CA)."},
      {"an authority with a critical extension nobody knows",
       IssueUnderAuthority("Nieznane CA", unknownExtension, "Ewa Nieznana"),
       "złożono certyfikatem, którego łańcuch zawiera certyfikat Nieznane CA z krytycznym rozszerzeniem, którego się "
       "nie rozpoznaje."},
      // Three levels: an authority that may have none below it issues one that issues the signer.
      {"an authority below one of path length 0",
       IssueUnderAuthorities({{"Ostatnie CA", noneBelow}, {"Zbędne CA", authority}}, "Ewa Daleka"),
       "złożono certyfikatem, którego łańcuch jest dłuższy, niż pozwala ograniczenie długości ścieżki "
       "(pathLenConstraint) urzędu Ostatnie CA."},
      {"a signer right below an authority of path length 0",
       IssueUnderAuthority("Ostatnie CA", noneBelow, "Ewa Bliska"), ""},
  };
  const std::string file = folder + "/podpisany.xml";
  const std::string authorities = folder + "/zaufani.pem";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(authorities, ReadFile(Pki().caFile) + ReadFile(c.chain.authorityCert));
    SetSetting(L"SignerCaFile", authorities);
    WriteFile(file, SignedAtTheEnd(text, c.chain.signerPem));
    const std::vector<Listed> listed = Listing(Connector(), file);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].problem, "");
    EXPECT_EQ(listed[0].trusted, c.distrust.empty());
    EXPECT_EQ(listed[0].distrust.rfind(c.distrust, 0), 0u) << listed[0].distrust;
    EXPECT_EQ(listed[0].distrust.empty(), c.distrust.empty()) << listed[0].distrust;
  }
  // An authority the file does not give, and no authorities at all.
  WriteFile(file, SignedAtTheEnd(text, Pki().strangerPem));
  SetSetting(L"SignerCaFile", Pki().caFile);
  EXPECT_EQ(Listing(Connector(), file).at(0).distrust,
            "złożono certyfikatem, którego wystawca nie jest zaufany: Inne CA nie należy do zaufanych wystawców "
            "certyfikatów podpisu.");
  SetSetting(L"SignerCaFile", "");
  EXPECT_EQ(Listing(Connector(), file).at(0).distrust,
            "złożono certyfikatem, którego wystawca nie jest zaufany: nie wskazano zaufanych wystawców certyfikatów "
            "podpisu.");
}

// A signer's certificate that breaks several rules at once is told with every one of them, its validity and
// its trust apart: a key not for signing and a signing time outside the certificate's validity make it
// invalid; an issuer not among the trusted authorities leaves it untrusted. (Where a signer must be trusted,
// the refusal says both: the gateway's check, with the packages it cannot trust.)
TEST_F(ConnectorTest, TellsEveryRuleASignerBreaksNotOnlyTheFirst) {
  const std::string statement = Statement("mikro.xml", "mikro.xml");
  CertificateUse use;
  use.keyUsage = "critical,keyEncipherment";
  use.validFromDays = -400;
  use.validToDays = -10;
  const std::string signer = IssueSigner("Ewa Wielokrotna", {}, use);
  const std::string file = folder + "/podpisany.xml";
  WriteFile(file, SignedAtTheEnd(ReadFile(statement), signer));
  SetSetting(L"SignerCaFile", Pki().otherCaFile);

  const std::vector<Listed> listed = Listing(Connector(), file);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_FALSE(listed[0].trusted);
  const std::regex problem(
      "złożono certyfikatem, którego klucz nie służy do podpisu \\(brak użycia digitalSignature i nonRepudiation\\); "
      "podaje czas złożenia \\(SigningTime\\) spoza okresu ważności certyfikatu\\.");
  EXPECT_TRUE(std::regex_match(listed[0].problem, problem)) << listed[0].problem;
  EXPECT_EQ(listed[0].distrust,
            "złożono certyfikatem, którego wystawca nie jest zaufany: Testowe CA nie należy do zaufanych wystawców "
            "certyfikatów podpisu.");
  EXPECT_EQ(Validate(file, statement), NTE_BAD_SIGNATURE);
  EXPECT_EQ(log->Last(), "Podpis Podpis-1 (Ewa Wielokrotna) " + listed[0].problem);
}

// The statement is set aside while the parts of a signature are canonicalised, and is whole again for the
// document's reference, whichever reference comes first: a genuine file is taken and said to say what the
// statement says, and a change to the signed properties, to the statement or to the signed information is
// found in either order.
TEST_F(ConnectorTest, ChecksEveryReferenceWhicheverComesFirst) {
  const std::string statement = Statement("mikro.xml", "mikro.xml");
  const std::string anna = Pki().keyFolder + "/anna.pem";
  const std::string file = folder + "/podpisany.xml";
  for (const bool propertiesFirst : {false, true}) {
    SCOPED_TRACE(propertiesFirst ? "properties first" : "document first");
    OutsideSignature signature;
    signature.propertiesFirst = propertiesFirst;
    const std::string genuine = SignedAtTheEnd(ReadFile(statement), anna, signature);
    ASSERT_FALSE(genuine.empty());
    WriteFile(file, genuine);
    std::string output;
    EXPECT_TRUE(VerifyWithXmlsec1(file, Pki().caFile, "Podpis-1", &output)) << output;
    EXPECT_EQ(Validate(file, statement), S_OK) << log->Last();
    const std::vector<Listed> listed = Listing(Connector(), file);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_TRUE(listed[0].trusted);
    EXPECT_EQ(listed[0].problem, "");
    const struct {
      const char* what;
      std::string file;
      std::string reason;
    } changes[] = {
        {"signing time", ReplaceFirst(genuine, "2024-03-05T10:00:00Z", "2024-03-04T10:00:00Z"),
         "Podpis Podpis-1 (Anna Nowak) jest nieprawidłowy: podpisane dane zostały zmienione."},
        {"amount", WithChangedAmount(genuine),
         "Podpis Podpis-1 (Anna Nowak) jest nieprawidłowy: podpisane dane zostały zmienione."},
        {"signed information", ReplaceFirst(genuine, "<ds:Reference ", "<ds:Reference Id=\"r\" "), ""},
    };
    for (const auto& change : changes) {
      SCOPED_TRACE(change.what);
      ASSERT_NE(change.file, genuine);
      WriteFile(file, change.file);
      EXPECT_EQ(Validate(file, statement), NTE_BAD_SIGNATURE);
      if (!change.reason.empty()) {
        EXPECT_EQ(log->Last(), change.reason);
      }
      const std::vector<Listed> again = Listing(Connector(), file);
      ASSERT_EQ(again.size(), 1u);
      EXPECT_NE(again[0].problem, "");
    }
  }
}

}  // namespace
}  // namespace connector_test
