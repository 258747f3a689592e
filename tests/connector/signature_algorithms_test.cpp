// The rules a signature keeps to count: a signer's certificate fit for signing documents, strong algorithms
// as the rule table gives them, row by row, and a signing time that is a time within the certificate's validity.
#include <ctime>

#include "connector/core/signature_rules.h"
#include "connector/core/xml_signature_parts.h"
#include "tests/connector/connector_fixture.h"
#include "tests/connector/outside_signing.h"
#include "tests/connector/signature_listing.h"

namespace connector_test {
namespace {

constexpr HRESULT NTE_BAD_SIGNATURE = HR(0x80090006);

// A signature counts only when a signer's certificate made it with strong algorithms at a time the
// certificate was valid. Each certificate of the tests' authority that breaks one rule, and each weak
// algorithm, signed with xmlsec1 over the statement: listed as not trusted with the rule it breaks, and
// refused by the check with the same words; the certificates and algorithms that keep the rules pass.
TEST_F(ConnectorTest, TakesOnlyASignersCertificateWithStrongAlgorithmsAtItsTime) {
  const std::string statement = Statement("mikro.xml", "mikro.xml");
  const std::string text = ReadFile(statement);
  const std::string more = "http://www.w3.org/2001/04/xmldsig-more#";
  OutsideSignature rsa, sha1, sha1Digests, md5, dsa, hmac, early, late, ahead, ec384, exclusive, c14n11,
      sha1Certificate;
  rsa.signatureMethod = more + "rsa-sha256";
  sha1 = sha1Digests = md5 = rsa;
  sha1.signatureMethod = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
  sha1.digestMethod = sha1Digests.digestMethod = "http://www.w3.org/2000/09/xmldsig#sha1";
  md5.digestMethod = more + "md5";
  sha1Certificate.certDigestMethod = "http://www.w3.org/2000/09/xmldsig#sha1";
  dsa.signatureMethod = "http://www.w3.org/2000/09/xmldsig#dsa-sha1";
  hmac.signatureMethod = "http://www.w3.org/2000/09/xmldsig#hmac-sha1";
  early.signingTime = "1999-06-01T10:00:00Z";
  late.signingTime = "2099-06-01T10:00:00Z";
  char tomorrow[32];
  const time_t inADay = time(nullptr) + 24 * 3600;
  struct tm utc {};
  gmtime_r(&inADay, &utc);
  std::strftime(tomorrow, sizeof tomorrow, "%Y-%m-%dT%H:%M:%SZ", &utc);
  ahead.signingTime = tomorrow;
  exclusive.canonicalization = "http://www.w3.org/2001/10/xml-exc-c14n#WithComments";
  c14n11.canonicalization = "http://www.w3.org/2006/12/xml-c14n11";
  ec384.signatureMethod = more + "ecdsa-sha384";
  ec384.digestMethod = more + "sha384";

  CertificateUse encipher, authority, tls, client, mail;
  encipher.keyUsage = "critical,keyEncipherment";
  authority.ca = true;
  tls.keyUsage = client.keyUsage = "critical,digitalSignature";
  tls.extendedKeyUsage = "serverAuth";
  client.extendedKeyUsage = "serverAuth,clientAuth";
  mail.extendedKeyUsage = "emailProtection";
  const std::string gateway = folder + "/bramka.pem";
  WriteFile(gateway, ReadFile(Pki().serverCert) + ReadFile(Pki().serverKey));
  const std::string rsaSigner = IssueSigner("Jan Rsa", {2048}, {});
  const std::string anna = Pki().keyFolder + "/anna.pem";
  struct Case {
    const char* what;
    std::string keyPem;
    OutsideSignature signature;
    std::string reason;  // "" for a signature that keeps every rule
    bool sign = true;    // false: the template as it is, refused before its value is looked at
  };
  const Case cases[] = {
      {"key usage keyEncipherment only",
       IssueSigner("Klucz Szyfrujący", {}, encipher),
       {},
       "złożono certyfikatem, którego klucz nie służy do podpisu"},
      {"an authority's certificate",
       IssueSigner("Urząd Podpisujący", {}, authority),
       {},
       "złożono certyfikatem urzędu certyfikacji"},
      {"a TLS server's certificate",
       IssueSigner("Serwer Tls", {}, tls),
       {},
       "złożono certyfikatem przeznaczonym do innych celów niż podpisywanie dokumentów"},
      {"a TLS client's and server's certificate",
       IssueSigner("Klient Tls", {}, client),
       {},
       "złożono certyfikatem przeznaczonym do innych celów niż podpisywanie dokumentów"},
      {"the gateway's own key", gateway, {}, "złożono certyfikatem przeznaczonym do innych celów"},
      {"RSA of 1024 bits", IssueSigner("Klucz 1024", {1024}, {}), rsa,
       "złożono kluczem RSA o długości 1024 bitów (wymagane co najmniej 2048)."},
      {"RSA of 512 bits", IssueSigner("Klucz 512", {512}, {}), rsa, "złożono kluczem RSA o długości 512 bitów"},
      {"EC of 224 bits", IssueSigner("Klucz P-224", {0, "P-224"}, {}), {}, "złożono kluczem EC o długości 224 bitów"},
      {"RSA-SHA1 with SHA-1 digests", rsaSigner, sha1, "złożono algorytmem RSA-SHA1, którego się nie przyjmuje"},
      {"SHA-1 digests", rsaSigner, sha1Digests, "używa funkcji skrótu SHA1, której się nie przyjmuje"},
      {"MD5 digests", rsaSigner, md5, "używa funkcji skrótu MD5, której się nie przyjmuje"},
      {"a SHA-1 digest of the certificate", anna, sha1Certificate, ""},
      {"DSA", anna, dsa, "złożono algorytmem DSA-SHA1, którego się nie przyjmuje", false},
      {"HMAC", anna, hmac, "złożono algorytmem HMAC-SHA1, którego się nie przyjmuje", false},
      {"signed in 1999", anna, early, "podaje czas złożenia (SigningTime) spoza okresu ważności certyfikatu."},
      {"signed in 2099", anna, late, "podaje czas złożenia (SigningTime) spoza okresu ważności certyfikatu."},
      {"signed tomorrow", anna, ahead, "podaje czas złożenia (SigningTime) z przyszłości."},
      {"a signer's RSA key of 2048 bits", rsaSigner, rsa, ""},
      {"a signer's certificate for e-mail protection", IssueSigner("Pocztowy Podpis", {}, mail), {}, ""},
      {"ECDSA with SHA-384 on P-384", IssueSigner("Klucz P-384", {0, "P-384"}, {}), ec384, ""},
      // The value is checked over the SignedInfo as each canonicalisation makes it, as xmlsec1 made it.
      {"an exclusive canonicalisation with comments", anna, exclusive, ""},
      {"canonical XML 1.1", anna, c14n11, ""},
  };
  const std::string file = folder + "/podpisany.xml";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(file, c.sign ? SignedAtTheEnd(text, c.keyPem, c.signature)
                           : WithTemplate(text, SignatureTemplate(c.signature, c.keyPem)));
    const std::vector<Listed> listed = Listing(Connector(), file);
    ASSERT_EQ(listed.size(), 1u);
    log->lines.clear();
    if (c.reason.empty()) {
      EXPECT_TRUE(listed[0].trusted) << listed[0].problem;
      EXPECT_EQ(listed[0].problem, "");
      EXPECT_EQ(Validate(file, statement), S_OK) << log->Last();
      continue;
    }
    EXPECT_FALSE(listed[0].trusted);
    EXPECT_EQ(listed[0].problem.rfind(c.reason, 0), 0u) << listed[0].problem;
    EXPECT_EQ(Validate(file, statement), NTE_BAD_SIGNATURE);
    EXPECT_NE(log->Last().find(" " + c.reason), std::string::npos) << log->Last();
  }
}

// The rule table, row by row: each algorithm at its place in a signature over the statement, taken or
// refused as the table says, a refusal with the table's reason. Each taken one is made by xmlsec1 and
// verified by it; RSA-PSS, which this xmlsec1 cannot make, is made by the openssl tool over the SignedInfo
// of an RSA signature that xmlsec1 made and verified (so its references hold) and verified by that tool.
TEST_F(ConnectorTest, EachRowOfTheRuleTableTakesOrRefusesItsAlgorithmWithItsReason) {
  using esf::connector::AlgorithmPlace;
  const std::string statement = Statement("mikro.xml", "mikro.xml");
  const std::string text = ReadFile(statement);
  const std::string anna = Pki().keyFolder + "/anna.pem";
  const std::string rsaSigner = IssueSigner("Jan Rsa", {2048}, {});
  const std::string file = folder + "/podpisany.xml";
  size_t taken = 0, refused = 0;
  for (const esf::connector::AlgorithmRule& rule : esf::connector::AlgorithmRules()) {
    const std::string uri = rule.uri;
    SCOPED_TRACE(uri);
    OutsideSignature s;
    std::string key = anna;
    switch (rule.place) {
      case AlgorithmPlace::kCanonicalization:
        s.canonicalization = uri;
        break;
      case AlgorithmPlace::kSignatureMethod:
        s.signatureMethod = uri;
        if (uri.find("rsa") != std::string::npos) key = rsaSigner;
        // Made as RSA with the same hash first, then its value made again under RSA-PSS.
        if (rule.pss)
          s.signatureMethod = "http://www.w3.org/2001/04/xmldsig-more#rsa-" + uri.substr(uri.find('#') + 1, 6);
        break;
      case AlgorithmPlace::kDigestMethod:
        s.digestMethod = uri;
        break;
      case AlgorithmPlace::kCertDigest:
        s.certDigestMethod = uri;
        break;
      case AlgorithmPlace::kTransform:
        if (uri == "http://www.w3.org/2002/06/xmldsig-filter2")
          s.transforms = "<ds:Transform Algorithm=\"" + uri + "\"><f:XPath xmlns:f=\"" + uri +
                         "\" Filter=\"subtract\">//ds:Signature</f:XPath></ds:Transform>";
        else if (uri == "http://www.w3.org/TR/1999/REC-xpath-19991116")
          s.transforms = kCommonApplicationTransforms;
        else if (uri != "http://www.w3.org/2000/09/xmldsig#enveloped-signature")
          s.transforms = std::string(kEnvelopedTransform) + "<ds:Transform Algorithm=\"" + uri + "\"/>";
        break;
    }
    log->lines.clear();
    if (!rule.taken) {
      ++refused;
      // Refused by its form: the template is never digested, so it need not be signed.
      WriteFile(file, WithTemplate(text, SignatureTemplate(s, key)));
      const std::vector<Listed> listed = Listing(Connector(), file);
      ASSERT_EQ(listed.size(), 1u);
      EXPECT_FALSE(listed[0].trusted);
      EXPECT_NE(listed[0].problem.find(rule.why), std::string::npos) << listed[0].problem;
      EXPECT_EQ(Validate(file, statement), NTE_BAD_SIGNATURE);
      // The template names no certificate, so no signer.
      EXPECT_EQ(log->Last(), "Podpis Podpis-1 " + listed[0].problem);
      continue;
    }
    ++taken;
    std::string signedFile = SignedAtTheEnd(text, key, s);
    WriteFile(file, signedFile);
    std::string output;
    ASSERT_TRUE(VerifyWithXmlsec1(file, Pki().caFile, "Podpis-1", &output)) << output;
    if (rule.pss) {
      signedFile = ResignedWithRsaPss(signedFile, key, uri);
      ASSERT_FALSE(signedFile.empty());
      WriteFile(file, signedFile);
    }
    const std::vector<Listed> listed = Listing(Connector(), file);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].problem, "");
    EXPECT_TRUE(listed[0].trusted);
    EXPECT_EQ(Validate(file, statement), S_OK) << log->Last();
    // What was taken holds the statement: an amount changed after signing breaks it.
    WriteFile(file, WithChangedAmount(signedFile));
    EXPECT_EQ(Validate(file, statement), NTE_BAD_SIGNATURE);
    EXPECT_NE(log->Last().find("jest nieprawidłowy: podpisane dane zostały zmienione"), std::string::npos)
        << log->Last();
  }
  EXPECT_GT(taken, 20u);
  EXPECT_GT(refused, 10u);
}

// A signing time is an xs:dateTime or none: a day past its month's end, a field out of its range or
// anything after the zone is refused, not normalised into another time.
TEST(SigningTime, IsReadAsAnXsDateTimeOrNotAtAll) {
  const struct {
    const char* text;
    time_t utc;  // -1: no time
  } cases[] = {
      {"2024-03-05T10:00:00Z", 1709632800},
      {"2024-03-05T10:00:00.250Z", 1709632800},
      {"2024-03-05T11:30:00+01:30", 1709632800},
      {"2024-03-05T08:00:00-02:00", 1709632800},
      {"\n  2024-03-05T10:00:00Z  ", 1709632800},
      {"2024-02-29T00:00:00Z", 1709164800},
      {"2024-03-04T24:00:00Z", 1709596800},
      {"2026-11-45T10:00:00Z", -1},
      {"2023-02-29T10:00:00Z", -1},
      {"2024-04-31T10:00:00Z", -1},
      {"2024-13-01T10:00:00Z", -1},
      {"2024-00-10T10:00:00Z", -1},
      {"2024-03-05T25:00:00Z", -1},
      {"2024-03-05T24:00:01Z", -1},
      {"2024-03-05T10:60:00Z", -1},
      {"2024-03-05T10:00:60Z", -1},
      {"2024-03-05T10:00:00Zjunk", -1},
      {"2024-03-05T10:00:00+15:00", -1},
      {"2024-03-05T10:00:00+01", -1},
      {"2024-03-05T10:00:00.Z", -1},
      {"2024-03-05 10:00:00Z", -1},
      {"2024-3-5T10:00:00Z", -1},
      {"+2024-03-05T10:00:00Z", -1},
      {"0000-03-05T10:00:00Z", -1},
      {"", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    time_t moment = 0;
    const bool read = esf::connector::MomentOf(c.text, &moment);
    EXPECT_EQ(read, c.utc != -1);
    if (read) {
      EXPECT_EQ(moment, c.utc);
    }
  }
}

// The signing time is read as signed: one that is no xs:dateTime is refused by the listing and the check.
TEST_F(ConnectorTest, RefusesASigningTimeThatIsNoTime) {
  const std::string statement = Statement("mikro.xml", "mikro.xml");
  const std::string file = folder + "/podpisany.xml";
  for (const char* time : {"2024-02-30T10:00:00Z", "2024-03-05T10:00:00Zjunk"}) {
    SCOPED_TRACE(time);
    OutsideSignature signature;
    signature.signingTime = time;
    WriteFile(file, SignedAtTheEnd(ReadFile(statement), Pki().keyFolder + "/anna.pem", signature));
    const std::string reason =
        std::string("podaje czas złożenia (SigningTime), który nie jest poprawną datą i godziną: ") + time + ".";
    const std::vector<Listed> listed = Listing(Connector(), file);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].problem, reason);
    EXPECT_EQ(Validate(file, statement), NTE_BAD_SIGNATURE);
    EXPECT_EQ(log->Last(), "Podpis Podpis-1 (Anna Nowak) " + reason);
  }
}

}  // namespace
}  // namespace connector_test
