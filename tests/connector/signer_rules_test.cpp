// Every signature of a signed file is held to one table of rules, counter-signatures included: a XAdES
// counter-signature's value over the value it names, its algorithms, its signer's fitness and trust. A
// signer's certificate must be valid at the signing time the signature states, which is no matter of trust.
#include "tests/connector/connector_fixture.h"
#include "tests/connector/outside_signing.h"
#include "tests/connector/signature_listing.h"

namespace connector_test {
namespace {

constexpr HRESULT NTE_BAD_SIGNATURE = HR(0x80090006);
constexpr char kCountersigned[] = "Podpis-1 (Anna Nowak)";

// Each counter-signature is listed after the signature it counter-signs, marked as its counter-signature,
// with the verdict of its own check; one that breaks a rule keeps the file out, named; one whose signer
// is of another authority is said so, as any signer is. Podpis-1 holds whatever its counter-signature is.
TEST_F(ConnectorTest, HoldsCounterSignaturesToTheRulesOfEverySignature) {
  const std::string statement = Statement("mikro.xml", "mikro.xml");
  const std::string file = folder + "/podpisany.xml";
  for (const CounterSignatureCase& c : CounterSignatureCases(ReadFile(statement))) {
    SCOPED_TRACE(c.what);
    WriteFile(file, c.file);
    const std::vector<Listed> listed = Listing(Connector(), file);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].id, "Podpis-1");
    EXPECT_EQ(listed[0].problem, "");
    EXPECT_TRUE(listed[0].trusted);
    EXPECT_EQ(listed[0].counterSigns, "");
    EXPECT_EQ(listed[1].id, "Kontrasygnata-1");
    EXPECT_EQ(listed[1].name, c.signer);
    EXPECT_EQ(listed[1].counterSigns, kCountersigned);
    EXPECT_EQ(listed[1].problem.rfind(c.problem, 0), 0u) << listed[1].problem;
    EXPECT_EQ(listed[1].problem.empty(), c.problem.empty()) << listed[1].problem;
    EXPECT_EQ(listed[1].distrust.rfind(c.distrust, 0), 0u) << listed[1].distrust;
    EXPECT_EQ(listed[1].trusted, c.problem.empty() && c.distrust.empty());
    EXPECT_TRUE(listed[1].checked);
    log->lines.clear();
    EXPECT_EQ(Validate(file, statement), c.problem.empty() ? S_OK : NTE_BAD_SIGNATURE);
    const std::string label = "Kontrasygnata-1 (" + c.signer + ") kontrasygnujący podpis " + kCountersigned;
    if (!c.problem.empty()) {
      EXPECT_EQ(log->Last().rfind("Podpis " + label + " " + c.problem, 0), 0u) << log->Last();
    } else if (!c.distrust.empty()) {
      EXPECT_NE(log->Last().find(label), std::string::npos) << log->Last();
    }
  }
}

// Signed properties are a signature's own only when it names them by a reference of their type and they
// name it as their Target: properties that name another signature, or another signature's properties, sign
// nothing of it.
TEST_F(ConnectorTest, TakesOnlyTheSignedPropertiesBoundToTheirSignature) {
  const std::string statement = Statement("mikro.xml", "mikro.xml");
  const std::string file = folder + "/podpisany.xml";
  for (const Forgery& c : PropertiesBindingCases(ReadFile(statement))) {
    SCOPED_TRACE(c.what);
    WriteFile(file, c.file);
    const std::vector<Listed> listed = Listing(Connector(), file);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].problem, "");
    EXPECT_EQ(listed[1].problem, c.reason);
    log->lines.clear();
    EXPECT_EQ(Validate(file, statement), c.reason.empty() ? S_OK : NTE_BAD_SIGNATURE);
    if (!c.reason.empty()) {
      EXPECT_EQ(log->Last(), "Podpis Podpis-2 (Ewa Współpodpisująca) " + c.reason);
    }
  }
}

// A co-signature is not added to a file whose counter-signature does not hold: the file stays as it was.
// Over a genuine one it is.
TEST_F(ConnectorTest, DoesNotCoSignOverACounterSignatureThatDoesNotHold) {
  const std::string statement = Statement("mikro.xml", "mikro.xml");
  const std::string file = folder + "/podpisany.xml";
  for (const CounterSignatureCase& c : CounterSignatureCases(ReadFile(statement))) {
    if (!c.distrust.empty() && c.problem.empty()) continue;  // whom to trust is the reader's call
    SCOPED_TRACE(c.what);
    WriteFile(file, c.file);
    log->lines.clear();
    const HRESULT hr = Sign(file, Pki().janThumbprint, kJanPassword);
    if (c.problem.empty()) {
      EXPECT_EQ(hr, S_OK) << log->Last();
      EXPECT_EQ(Listing(Connector(), file).size(), 3u);
      EXPECT_EQ(Validate(file, statement), S_OK) << log->Last();
    } else {
      EXPECT_EQ(hr, E_FAIL);
      EXPECT_EQ(log->Last().rfind("Nie można złożyć kolejnego podpisu. Podpis Kontrasygnata-1 (" + c.signer +
                                      ") kontrasygnujący podpis " + kCountersigned + " " + c.problem,
                                  0),
                0u)
          << log->Last();
      EXPECT_EQ(ReadFile(file), c.file);
    }
  }
}

// A signer is judged at the signing time its signature states: valid then and ended since, the signature
// holds and the listing says that the certificate ended, and that the time is the signer's own word. A
// signing time outside the certificate's validity or ahead of now makes it invalid, as does a certificate not
// valid now of a signature that states no time. Whoever issued the certificate: its trust stays apart.
TEST_F(ConnectorTest, JudgesASignerAtTheSigningTimeItStates) {
  const std::string statement = Statement("mikro.xml", "mikro.xml");
  const std::string file = folder + "/podpisany.xml";
  CertificateUse ended, early;
  ended.validFrom = "2019-02-04";
  ended.validTo = "2021-02-03";
  early.validFromDays = 10;
  const std::string endedSigner = IssueSigner("Ewa Dawna", {}, ended);
  const std::string outside = "podaje czas złożenia (SigningTime) spoza okresu ważności certyfikatu.";
  const struct {
    const char* what;
    std::string signer, signingTime;
    std::string problem;  // "" for one that holds
    std::string validTo;  // of one that holds whose certificate ended since
  } cases[] = {
      {"ended after it signed", endedSigner, "2020-03-24T10:00:00Z", "", "2021-02-03"},
      {"signed after its end", endedSigner, "2021-06-01T10:00:00Z", outside, ""},
      {"signed before its start", endedSigner, "2019-01-10T10:00:00Z", outside, ""},
      {"not valid yet", IssueSigner("Ewa Wczesna", {}, early), SigningTimeIn(0), outside, ""},
      {"signed in the future", IssueSigner("Ewa Przyszła", {}, {}), SigningTimeIn(2),
       "podaje czas złożenia (SigningTime) z przyszłości.", ""},
      {"no signing time, ended", endedSigner, "",
       "nie podaje czasu złożenia (SigningTime); złożono certyfikatem, który utracił ważność 2021-02-03 (był ważny od "
       "2019-02-04).",
       ""},
      {"valid now", IssueSigner("Ewa Ważna", {}, {}), SigningTimeIn(-1), "", ""},
  };
  for (const char* authorities : {"tests'", "none"}) {
    SetSetting(L"SignerCaFile", std::string(authorities) == "none" ? std::string() : Pki().caFile);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", authorities: " + authorities);
      OutsideSignature signature;
      signature.signingTime = c.signingTime;
      WriteFile(file, SignedAtTheEnd(ReadFile(statement), c.signer, signature));
      const std::vector<Listed> listed = Listing(Connector(), file);
      ASSERT_EQ(listed.size(), 1u);
      EXPECT_EQ(listed[0].problem, c.problem);
      EXPECT_EQ(listed[0].validTo, c.validTo);
      EXPECT_EQ(listed[0].lapse, c.validTo.empty() ? "" : LapseOf(c.validTo));
      // The validity is no fault of the chain.
      EXPECT_EQ(listed[0].distrust.find("ważnoś"), std::string::npos) << listed[0].distrust;
      EXPECT_EQ(listed[0].distrust.empty(), std::string(authorities) != "none") << listed[0].distrust;
      log->lines.clear();
      EXPECT_EQ(Validate(file, statement), c.problem.empty() ? S_OK : NTE_BAD_SIGNATURE);
      if (!c.problem.empty()) {
        EXPECT_EQ(log->Last(), "Podpis Podpis-1 (" + listed[0].name + ") " + listed[0].problem);
      }
    }
  }
}

// A signature that gives no signing time lists none (not a date of 1899); one that carries no certificate
// cannot be checked, which is said, and keeps the file out; a reference to the whole document by
// "#xpointer(/)" with the enveloped transform is one to the whole document, as "" is.
TEST_F(ConnectorTest, ListsWhatCannotBeToldAsSuch) {
  const std::string statement = Statement("mikro.xml", "mikro.xml");
  const std::string text = ReadFile(statement);
  const std::string anna = Pki().keyFolder + "/anna.pem";
  const std::string file = folder + "/podpisany.xml";
  OutsideSignature noTime;
  noTime.signingTime = "";
  WriteFile(file, SignedAtTheEnd(text, anna, noTime));
  std::vector<Listed> listed = Listing(Connector(), file);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].time, 0.0);
  EXPECT_EQ(listed[0].problem, "nie podaje czasu złożenia (SigningTime).");

  const std::string genuine = SignedAtTheEnd(text, anna);
  WriteFile(file, ReplaceFirst(genuine, Cut(genuine, "ds:KeyInfo>", "ds:KeyInfo"), "<ds:KeyInfo/>"));
  listed = Listing(Connector(), file);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_FALSE(listed[0].checked);
  EXPECT_FALSE(listed[0].trusted);
  EXPECT_EQ(listed[0].problem, "nie może zostać sprawdzony: nie zawiera certyfikatu, którym go złożono.");
  EXPECT_EQ(Validate(file, statement), NTE_BAD_SIGNATURE);
  EXPECT_EQ(log->Last(), "Podpis Podpis-1 " + listed[0].problem);

  OutsideSignature whole;
  whole.uri = "#xpointer(/)";
  WriteFile(file, SignedAtTheEnd(text, anna, whole));
  std::string output;
  ASSERT_TRUE(VerifyWithXmlsec1(file, Pki().caFile, "Podpis-1", &output)) << output;
  listed = Listing(Connector(), file);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].problem, "");
  EXPECT_TRUE(listed[0].checked);
  EXPECT_EQ(Validate(file, statement), S_OK) << log->Last();
  // The same address with content changed after signing is still refused.
  WriteFile(file, WithChangedAmount(ReadFile(file)));
  EXPECT_EQ(Validate(file, statement), NTE_BAD_SIGNATURE);
}

}  // namespace
}  // namespace connector_test
