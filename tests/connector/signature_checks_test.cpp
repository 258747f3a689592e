// What the connector takes as a signed form of a statement: signatures made elsewhere that sign it
// whole, whatever their prefixes and layout; not forgeries that sign something else or nothing, and not
// a signer nobody vouches for without saying so.
#include <libxml/c14n.h>
#include <libxml/parser.h>

#include <ctime>
#include <regex>

#include "connector/core/signature_rules.h"
#include "connector/core/xml_meaning.h"
#include "connector/core/xml_signature_parts.h"
#include "tests/connector/connector_fixture.h"
#include "tests/connector/outside_signing.h"
#include "tests/connector/signature_listing.h"
#include "tests/processor_time.h"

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

// A file listed or checked again in the same command (the signatures window after signing, the check
// after the confirmation of an import) answers as when it is read afresh: the signer's trust under each
// setting of the authorities, and a changed file refused for the same reason after it was listed.
TEST_F(ConnectorTest, ReadingTheSameFileAgainAnswersAsAFreshRead) {
  const std::string statement = Statement("mikro.xml", "mikro.xml");
  const struct {
    std::string authorities;
    bool trusted;
  } cases[] = {{Pki().caFile, true}, {Pki().otherCaFile, false}, {"", false}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.authorities);
    SetSetting(L"SignerCaFile", c.authorities);
    const std::string file = folder + "/podpisany-" + std::to_string(++n) + ".xml";
    std::filesystem::copy_file(statement, file);
    // A signer the authorities set do not vouch for signs when the person says so.
    if (!c.trusted && !c.authorities.empty()) ui.AnswerMessageBox(IDYES);
    ASSERT_EQ(Sign(file, Pki().annaThumbprint, nullptr), S_OK) << log->Last();
    // The same document in other bytes is read afresh.
    const std::string other = file + ".inny.xml";
    WriteFile(other, ReadFile(file) + "\n");
    const std::vector<Listed> signedNow = Listing(Connector(), file), fresh = Listing(Connector(), other);
    ASSERT_EQ(signedNow.size(), 1u);
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(signedNow[0].trusted, c.trusted);
    EXPECT_EQ(fresh[0].trusted, c.trusted);
    EXPECT_EQ(signedNow[0].id, fresh[0].id);
    EXPECT_EQ(signedNow[0].name, "Anna Nowak");
    EXPECT_EQ(fresh[0].name, "Anna Nowak");
    EXPECT_EQ(Validate(file, statement), S_OK) << log->Last();

    WriteFile(other, ReplaceFirst(ReadFile(file), "Żółty Dąb", "Żółty Dąc"));
    log->lines.clear();
    const HRESULT before = Validate(other, statement);
    const std::string reason = log->Last();
    EXPECT_EQ(before, NTE_BAD_SIGNATURE);
    const std::vector<Listed> changed = Listing(Connector(), other);
    ASSERT_EQ(changed.size(), 1u);
    // The listing gives the verdict of the check: the changed file's signature fails, for the same reason.
    EXPECT_FALSE(changed[0].trusted);
    EXPECT_EQ("Podpis Signature-1 (Anna Nowak) " + changed[0].problem, reason);
    log->lines.clear();
    EXPECT_EQ(Validate(other, statement), before);
    EXPECT_EQ(log->Last(), reason);
  }
}

// Genuine signers leave the signatures out of what they sign by XPath in many spellings: the XPath 1.0
// expression not(ancestor-or-self::ds:Signature) of common qualified-signature applications, the enveloped
// form XML signatures themselves give, and the XPath filter 2.0 subtractions of every signature or of the
// one that holds the filter. Each, written as XPath allows it, is taken (xmlsec1 verifying the same
// signature by its own XPath engine) and digests the document less those signatures; every other
// expression is refused, with its reason, before anything is digested.
TEST_F(ConnectorTest, TakesEveryXPathFilterMeaningTheDocumentLessItsSignaturesAndNoOtherExpression) {
  const std::string statement = Statement("mikro.xml", "mikro.xml");
  const std::string text = ReadFile(statement);
  const std::string ewa = IssueSigner("Ewa Kwalifikowana", {2048}, {});
  const auto xpath = [](const std::string& parameters) {
    return "<ds:Transform Algorithm=\"http://www.w3.org/TR/1999/REC-xpath-19991116\">" + parameters +
           "</ds:Transform><ds:Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>";
  };
  const std::string filter2 = "http://www.w3.org/2002/06/xmldsig-filter2";
  const auto filter = [&](const std::string& parameters) {
    return "<ds:Transform Algorithm=\"" + filter2 + "\">" + parameters + "</ds:Transform>";
  };
  const auto step = [&](const char* kind, const std::string& expression) {
    return "<f:XPath xmlns:f=\"" + filter2 + "\" Filter=\"" + kind + "\">" + expression + "</f:XPath>";
  };
  const std::string expression = "<ds:XPath>not(ancestor-or-self::ds:Signature)</ds:XPath>";
  const std::string enveloped =
      "count(ancestor-or-self::dsig:Signature | here()/ancestor::dsig:Signature[1]) &gt; "
      "count(ancestor-or-self::dsig:Signature)";
  const std::string dsig = "xmlns:dsig=\"http://www.w3.org/2000/09/xmldsig#\"";
  struct Case {
    const char* what;
    std::string transforms;
    bool taken;
    std::string reason =
        "używa przekształcenia http://www.w3.org/TR/1999/REC-xpath-19991116 z wyrażeniem innym "
        "niż pominięcie podpisów";
    // What xmlsec1 signs when it does not read the transforms as XPath defines them: xmlsec1 1.2.37 takes
    // "/" for the document node alone, so it signs the same meaning written otherwise, and the transforms
    // are then put in its SignedInfo with the value made again by the openssl tool.
    std::string signedAs = std::string();
  };
  const std::string notFilter = "używa filtra XPath innego niż odjęcie podpisów (//ds:Signature).";
  const Case cases[] = {
      {"the enveloped signature in XPath 1.0", xpath("<ds:XPath " + dsig + ">" + enveloped + "</ds:XPath>"), true},
      {"the enveloped signature in XPath 1.0 with blanks",
       xpath("<ds:XPath " + dsig +
             ">\n count ( ancestor-or-self::dsig:Signature|here( )/ancestor::dsig:Signature[ 1 ]"
             " )&gt;count( ancestor-or-self::dsig:Signature )</ds:XPath>"),
       true},
      {"filter 2.0 subtracting /descendant::ds:Signature", filter(step("subtract", "/descendant::ds:Signature")), true},
      {"filter 2.0 subtracting here()/ancestor::ds:Signature[1]",
       filter(step("subtract", "here()/ancestor::ds:Signature[1]")), true},
      {"filter 2.0 intersecting / then subtracting //ds:Signature",
       filter(step("intersect", "/") + step("subtract", "//ds:Signature")), true, "",
       filter(step("subtract", "//ds:Signature"))},
      {"filter 2.0 subtracting the own signature then every one",
       filter(step("subtract", "here()/ancestor::ds:Signature[1]") + step("subtract", "//ds:Signature")), true},
      {"filter 2.0 subtracting then adding back the whole document",
       filter(step("subtract", "//ds:Signature") + step("union", "/")), false, notFilter + " Nie odejmuje podpisów."},
      {"filter 2.0 keeping the signatures alone", filter(step("intersect", "//ds:Signature")), false,
       notFilter + " Zostawia z dokumentu same podpisy."},
      {"filter 2.0 subtracting the whole document", filter(step("subtract", "/")), false,
       notFilter + " Odejmuje cały dokument."},
      {"filter 2.0 subtracting another element", filter(step("subtract", "//ds:SignedInfo")), false,
       notFilter + " Wyrażenie \"//ds:SignedInfo\" nie jest żadną z postaci"},
      {"filter 2.0 of another kind", filter(step("except", "//ds:Signature")), false,
       notFilter + " Rodzaj filtra \"except\""},
      {"as the applications write it", kCommonApplicationTransforms, true},
      {"blanks between the tokens", xpath("<ds:XPath>\n  not ( ancestor-or-self :: ds:Signature )\n</ds:XPath>"), true},
      {"another prefix for the signature namespace",
       xpath("<ds:XPath xmlns:podpis=\"http://www.w3.org/2000/09/xmldsig#\">not(ancestor-or-self::podpis:Signature)"
             "</ds:XPath>"),
       true},
      {"ancestors only", xpath("<ds:XPath>not(ancestor::ds:Signature)</ds:XPath>"), false},
      {"more besides", xpath("<ds:XPath>not(ancestor-or-self::ds:Signature) or true()</ds:XPath>"), false},
      {"a costly expression", xpath("<ds:XPath>count(//node()[count(//node()) &gt; 0]) &gt; 0</ds:XPath>"), false},
      {"a prefix of another namespace",
       xpath("<ds:XPath xmlns:x=\"urn:x\">not(ancestor-or-self::x:Signature)</ds:XPath>"), false},
      {"a prefix bound nowhere", xpath("<ds:XPath>not(ancestor-or-self::brak:Signature)</ds:XPath>"), false,
       "którego się nie przyjmuje. Prefiks \"brak\" wyrażenia nie oznacza przestrzeni nazw podpisu"},
      {"the enveloped form counting another element",
       xpath("<ds:XPath " + dsig +
             ">count(ancestor-or-self::dsig:Signature | here()/ancestor::dsig:Signature[2]) "
             "&gt; count(ancestor-or-self::dsig:Signature)</ds:XPath>"),
       false},
      {"another element of the namespace", xpath("<ds:XPath>not(ancestor-or-self::ds:SignedInfo)</ds:XPath>"), false},
      {"a blank inside the name", xpath("<ds:XPath>not(ancestor-or-self::ds :Signature)</ds:XPath>"), false},
      {"two expressions in one transform", xpath(expression + expression), false},
      {"an element inside the expression", xpath("<ds:XPath>not(ancestor-or-self::<ds:X/>ds:Signature)</ds:XPath>"),
       false},
      {"the expression outside the XPath element", xpath("not(ancestor-or-self::ds:Signature)"), false},
  };
  const std::string file = folder + "/podpisany.xml";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OutsideSignature signature = CommonApplicationSignature("Podpis-1");
    signature.transforms = c.transforms;
    log->lines.clear();
    if (!c.taken) {
      // Refused by its form: the template is never digested, so it need not be signed.
      WriteFile(file, WithTemplate(text, SignatureTemplate(signature, ewa)));
      EXPECT_EQ(Validate(file, statement), NTE_BAD_SIGNATURE);
      EXPECT_NE(log->Last().find(c.reason), std::string::npos) << log->Last();
      continue;
    }
    if (!c.signedAs.empty()) signature.transforms = c.signedAs;
    std::string signedFile = SignedAtTheEnd(text, ewa, signature);
    WriteFile(file, signedFile);
    std::string output;
    EXPECT_TRUE(VerifyWithXmlsec1(file, Pki().caFile, "Podpis-1", &output)) << output;
    if (!c.signedAs.empty()) {
      signedFile = Resigned(signedFile, ewa, c.signedAs, c.transforms);
      WriteFile(file, signedFile);
    }
    const std::vector<Listed> listed = Listing(Connector(), file);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_TRUE(listed[0].trusted) << listed[0].problem;
    EXPECT_EQ(Validate(file, statement), S_OK) << log->Last();
    // What it digested is the statement: an amount changed after signing breaks it.
    WriteFile(file, WithChangedAmount(signedFile));
    EXPECT_EQ(Validate(file, statement), NTE_BAD_SIGNATURE);
    EXPECT_NE(log->Last().find("jest nieprawidłowy: podpisane dane zostały zmienione"), std::string::npos)
        << log->Last();
  }
  // The form as xmlsec1 1.2.37 signs it digests the document node alone: it signs no statement, and an
  // amount changed after signing leaves xmlsec1's check holding. Read as XPath defines it, it is refused.
  OutsideSignature misread = CommonApplicationSignature("Podpis-1");
  misread.transforms = filter(step("intersect", "/") + step("subtract", "//ds:Signature"));
  WriteFile(file, WithChangedAmount(SignedAtTheEnd(text, ewa, misread)));
  std::string output;
  EXPECT_TRUE(VerifyWithXmlsec1(file, Pki().caFile, "Podpis-1", &output)) << output;
  EXPECT_EQ(Validate(file, statement), NTE_BAD_SIGNATURE);
  EXPECT_NE(log->Last().find("jest nieprawidłowy: podpisane dane zostały zmienione"), std::string::npos) << log->Last();
}

// Each transform of a reference works on the whole statement before its signer is judged: one repeated, or a
// second canonicalisation (which parses canonical text again), is refused by its form, before anything is
// digested, so that a small file cannot make its check cost many times the statement. A transform of each kind
// once, as every signer writes them, is taken (the filters above; the enveloped signature with a
// canonicalisation in the other tests).
TEST_F(ConnectorTest, RefusesAReferenceThatRepeatsATransformBeforeApplyingAny) {
  const std::string statement = Statement("mikro.xml", "mikro.xml");
  const std::string text = ReadFile(statement);
  const std::string ewa = IssueSigner("Ewa Kwalifikowana", {2048}, {});
  const auto transform = [](const char* uri) { return "<ds:Transform Algorithm=\"" + std::string(uri) + "\"/>"; };
  const char* c14n = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
  const char* exclusive = "http://www.w3.org/2001/10/xml-exc-c14n#";
  std::string manyTimes = kEnvelopedTransform;
  for (int i = 0; i < 2000; ++i) manyTimes += transform(c14n);
  const struct {
    const char* what;
    std::string transforms;
    std::string reason;
  } cases[] = {
      {"a canonicalisation 2,000 times", manyTimes,
       "powtarza w jednym odwołaniu (Reference) przekształcenie " + std::string(c14n)},
      {"the enveloped signature twice", std::string(kEnvelopedTransform) + kEnvelopedTransform + transform(c14n),
       "powtarza w jednym odwołaniu (Reference) przekształcenie http://www.w3.org/2000/09/xmldsig#enveloped-signature"},
      {"two canonicalisations of other kinds",
       std::string(kEnvelopedTransform) + transform(exclusive) + transform(c14n),
       "kanonikalizuje dane w jednym odwołaniu (Reference) więcej niż raz (" + std::string(c14n) + ")"},
  };
  const std::string file = folder + "/podpisany.xml";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OutsideSignature signature = CommonApplicationSignature("Podpis-1");
    signature.transforms = c.transforms;
    // Refused by its form: the template is never digested, so it need not be signed.
    WriteFile(file, WithTemplate(text, SignatureTemplate(signature, ewa)));
    EXPECT_EQ(Validate(file, statement), NTE_BAD_SIGNATURE);
    EXPECT_NE(log->Last().find(c.reason), std::string::npos) << log->Last();
    const std::vector<Listed> listed = Listing(Connector(), file);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_FALSE(listed[0].trusted);
    EXPECT_NE(listed[0].problem.find(c.reason), std::string::npos) << listed[0].problem;
  }
}

// What a signature carries besides its signed information is read by whoever looks for it: a second set of
// qualifying properties (a forged signing time a reader may take first), a signature hidden in an object
// (listed by nobody), content of another namespace in an object (an amount a reader may take). Each is
// refused, named in the listing and in the check; the objects genuine XAdES signers write are taken: a
// claimed role of any XML and a time-stamp in the unsigned properties (each signed one verified by xmlsec1).
TEST_F(ConnectorTest, RefusesWhatASignatureHidesInItsObjects) {
  const std::string statement = Statement("mikro.xml", "mikro.xml");
  const std::string text = ReadFile(statement);
  const std::string anna = Pki().keyFolder + "/anna.pem";
  const std::string genuine = SignedAtTheEnd(text, anna);
  const std::string object = "<ds:Object>";
  const auto inObject = [&](const std::string& content) { return ReplaceFirst(genuine, object, object + content); };
  OutsideSignature other;
  other.id = "Podpis-2";
  const std::string second = Cut(SignedAtTheEnd(text, Pki().strangerPem, other), "ds:Signature ", "ds:Signature");
  const std::string xades = "xmlns:xades=\"http://uri.etsi.org/01903/v1.3.2#\"";
  const auto role = [&](const std::string& content) {
    OutsideSignature s;
    s.signedSignatureProperties = "<xades:SignerRole><xades:ClaimedRoles><xades:ClaimedRole>" + content +
                                  "</xades:ClaimedRole></xades:ClaimedRoles></xades:SignerRole>";
    return SignedAtTheEnd(text, anna, s);
  };
  // A signature of Podpis-1's value outside a counter-signature, signed and verified by xmlsec1 (a genuine
  // counter-signature is a signature of its own: HoldsCounterSignaturesToTheRulesOfEverySignature).
  const auto outsideCounterSignature = [&] {
    const std::string signedFile = CounterSigned(text, anna, Pki().strangerPem, {}, false);
    const std::string checked = folder + "/kontrasygnata.xml";
    WriteFile(checked, signedFile);
    std::string output;
    EXPECT_TRUE(VerifyWithXmlsec1(checked, Pki().caFile, "Podpis-1", &output, {"SignatureValue"})) << output;
    EXPECT_TRUE(VerifyWithXmlsec1(checked, Pki().otherCaFile, "Kontrasygnata-1", &output, {"SignatureValue"}))
        << output;
    return signedFile;
  };
  const struct {
    const char* what;
    std::string file;
    std::string reason;  // "" for one that is taken
  } cases[] = {
      {"a claimed role of another namespace, signed",
       role("<r:Rola xmlns:r=\"urn:oasis:names:tc:SAML:2.0:assertion\">Prezes Zarządu</r:Rola>"), ""},
      {"a claimed role as text", role("Członek Zarządu"), ""},
      {"a signature hidden in a claimed role", role(second), "zawiera w sobie inny podpis (ds:Signature)."},
      {"a signature in the unsigned properties outside a counter-signature", outsideCounterSignature(),
       "zawiera w sobie inny podpis (ds:Signature)."},
      {"two sets of qualifying properties, the first forged",
       inObject("<xades:QualifyingProperties " + xades +
                " Target=\"#Podpis-1\"><xades:SignedProperties><xades:SignedSignatureProperties><xades:SigningTime>"
                "2020-01-01T10:00:00Z</xades:SigningTime></xades:SignedSignatureProperties></xades:SignedProperties>"
                "</xades:QualifyingProperties>"),
       "zawiera więcej niż jeden zestaw właściwości XAdES (QualifyingProperties)."},
      {"a signature hidden in an object", inObject(second), "zawiera w sobie inny podpis (ds:Signature)."},
      {"an amount without a namespace in an object", inObject("<KwotaA xmlns=\"\">999999999.99</KwotaA>"),
       "zawiera w obiekcie (ds:Object) element spoza podpisu i jego właściwości XAdES: KwotaA."},
      {"an element of another namespace in an object", inObject("<x:Dane xmlns:x=\"urn:x\">1</x:Dane>"),
       "zawiera w obiekcie (ds:Object) element spoza podpisu i jego właściwości XAdES: Dane (urn:x)."},
      {"an object of unsigned XAdES properties, as a time-stamping signer adds them",
       ReplaceFirst(genuine, "</xades:SignedProperties>",
                    "</xades:SignedProperties><xades:UnsignedProperties><xades:UnsignedSignatureProperties>"
                    "<xades:SignatureTimeStamp><ds:CanonicalizationMethod "
                    "Algorithm=\"http://www.w3.org/2001/10/xml-exc-c14n#\"/><xades:EncapsulatedTimeStamp>AAAA"
                    "</xades:EncapsulatedTimeStamp></xades:SignatureTimeStamp><xades141:TimeStampValidationData "
                    "xmlns:xades141=\"http://uri.etsi.org/01903/v1.4.1#\"/></xades:UnsignedSignatureProperties>"
                    "</xades:UnsignedProperties>"),
       ""},
  };
  const std::string file = folder + "/podpisany.xml";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(file, c.file);
    const std::vector<Listed> listed = Listing(Connector(), file);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].problem, c.reason);
    EXPECT_EQ(listed[0].trusted, c.reason.empty());
    log->lines.clear();
    EXPECT_EQ(Validate(file, statement), c.reason.empty() ? S_OK : NTE_BAD_SIGNATURE);
    if (!c.reason.empty()) {
      EXPECT_EQ(log->Last(), "Podpis Podpis-1 (Anna Nowak) " + c.reason);
    }
  }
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

// The listing gives each signature the verdict of the whole check: one whose signed properties were
// changed after signing is listed as failing, with the reason the check gives.
TEST_F(ConnectorTest, ListsEachSignatureWithTheVerdictOfTheWholeCheck) {
  const std::string statement = Statement("mikro.xml", "mikro.xml");
  const std::string genuine = SignedAtTheEnd(ReadFile(statement), Pki().keyFolder + "/anna.pem");
  const std::string file = folder + "/podpisany.xml";
  WriteFile(file, ReplaceFirst(genuine, "2024-03-05T10:00:00Z", "2024-03-04T10:00:00Z"));
  const std::vector<Listed> listed = Listing(Connector(), file);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_FALSE(listed[0].trusted);
  EXPECT_EQ(listed[0].problem, "jest nieprawidłowy: podpisane dane zostały zmienione.");
  EXPECT_EQ(Validate(file, statement), NTE_BAD_SIGNATURE);
  EXPECT_EQ(log->Last(), "Podpis Podpis-1 (Anna Nowak) " + listed[0].problem);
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

// Signing bytes lists the new signature as it ends, and a validation of signed bytes that held lists them,
// for the listing of those bytes that follows; that listing says what a fresh read of the same bytes says,
// whoever is trusted, and bytes changed after signing are read afresh, also after a failed validation.
TEST_F(ConnectorTest, TheListingAfterSigningOrAValidationIsThatOfAFreshRead) {
  const std::string statement = Statement("mikro.xml", "mikro.xml");
  const auto listing = [&](IEsfSignedData* data, const _variant_t& bytes) {
    SAFEARRAY* array = nullptr;
    EXPECT_EQ(data->SignatureInfoOfData(bytes, &array), S_OK) << log->Last();
    return Rows(array);
  };
  const auto same = [](const std::vector<Listed>& a, const std::vector<Listed>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].id, b[i].id);
      EXPECT_EQ(a[i].name, b[i].name);
      EXPECT_EQ(a[i].trusted, b[i].trusted);
      EXPECT_EQ(a[i].problem, b[i].problem);
      EXPECT_EQ(a[i].distrust, b[i].distrust);
      EXPECT_EQ(a[i].time, b[i].time);
    }
  };
  const struct {
    const char* what;
    std::string authorities;
    bool trusted;
  } cases[] = {
      {"a trusted signer", Pki().caFile, true},
      {"no trusted authorities", "", false},
      {"another authority trusted", Pki().otherCaFile, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetSetting(L"SignerCaFile", c.authorities);
    CComPtr<IEsfConnector> connector = Connector();
    CComQIPtr<IEsfSignedData> data(connector);
    ASSERT_TRUE(data);
    EXPECT_EQ(S_OK, connector->SetCertificate(CComBSTR(_com_util::FromUtf8(Pki().annaThumbprint).c_str()), nullptr));
    _variant_t bytes;
    const std::string text = ReadFile(statement);
    ASSERT_EQ(MakeByteArrayVariant(text.data(), text.size(), &bytes), S_OK);
    // A signer the authorities set do not vouch for signs when the person says so, each time.
    const bool asked = !c.trusted && !c.authorities.empty();
    if (asked) ui.AnswerMessageBox(IDYES);
    ASSERT_EQ(data->SignData(&bytes), S_OK) << log->Last();
    // The copy read back from storage, as the dialog lists it.
    const _variant_t stored(bytes);
    const std::vector<Listed> afterSigning = listing(data, stored);
    ASSERT_EQ(afterSigning.size(), 1u);
    EXPECT_EQ(afterSigning[0].name, "Anna Nowak");
    EXPECT_EQ(afterSigning[0].trusted, c.trusted);
    EXPECT_EQ(afterSigning[0].problem, "");
    CComPtr<IEsfConnector> fresh = Connector();
    same(afterSigning, listing(CComQIPtr<IEsfSignedData>(fresh), stored));
    _variant_t statementBytes;
    ASSERT_EQ(MakeByteArrayVariant(text.data(), text.size(), &statementBytes), S_OK);
    ASSERT_EQ(data->ValidateSignedData(stored, statementBytes), S_OK) << log->Last();
    same(listing(data, stored), listing(CComQIPtr<IEsfSignedData>(fresh), stored));

    // Changed after signing: the listing is that of the changed bytes.
    _variant_t resigned;
    ASSERT_EQ(MakeByteArrayVariant(text.data(), text.size(), &resigned), S_OK);
    if (asked) ui.AnswerMessageBox(IDYES);
    ASSERT_EQ(data->SignData(&resigned), S_OK) << log->Last();
    const BYTE* made = nullptr;
    size_t size = 0;
    ASSERT_EQ(ReadByteArrayVariant(&resigned, &made, &size), S_OK);
    const std::string changed =
        ReplaceFirst(std::string(reinterpret_cast<const char*>(made), size), "Żółty Dąb", "Żółty Dąc");
    _variant_t changedBytes;
    ASSERT_EQ(MakeByteArrayVariant(changed.data(), changed.size(), &changedBytes), S_OK);
    const std::vector<Listed> afterChange = listing(data, changedBytes);
    ASSERT_EQ(afterChange.size(), 1u);
    EXPECT_FALSE(afterChange[0].trusted);
    EXPECT_EQ(afterChange[0].problem, "jest nieprawidłowy: podpisane dane zostały zmienione.");
    // After a validation that held of other bytes, and after one of these that failed.
    ASSERT_EQ(data->ValidateSignedData(resigned, statementBytes), S_OK) << log->Last();
    same(listing(data, changedBytes), afterChange);
    EXPECT_EQ(data->ValidateSignedData(changedBytes, statementBytes), NTE_BAD_SIGNATURE);
    same(listing(data, changedBytes), afterChange);
  }
}

// A read of signed bytes whose every signature held leaves the check of the same bytes to compare the
// statement alone: it still refuses another statement, the read of other bytes or of a signature that does
// not hold leaves them to be checked whole, and each check says what a check without the read says.
TEST_F(ConnectorTest, AValidationAfterAReadOfTheSameBytesAnswersAsOneWithoutIt) {
  const std::string statement = Statement("mikro.xml", "mikro.xml");
  const std::string text = ReadFile(statement);
  const std::string genuine = SignedAtTheEnd(text, Pki().keyFolder + "/anna.pem");
  const std::string broken = ReplaceFirst(genuine, "2024-03-05T10:00:00Z", "2024-03-04T10:00:00Z");
  // A co-signature that holds after one that does not; a file with a signature twice.
  OutsideSignature second;
  second.id = "Podpis-2";
  const std::string cosigned =
      ReplaceFirst(SignedAtTheEnd(genuine, Pki().strangerPem, second), "2024-03-05T10:00:00Z", "2024-03-04T10:00:00Z");
  const size_t from = genuine.find("<ds:Signature "), to = genuine.find("</ds:Signature>") + 15;
  std::string copied = genuine;
  copied.insert(copied.rfind("</"), genuine.substr(from, to - from));
  const struct {
    const char* what;
    std::string read;  // "": none
    std::string checked, against;
    HRESULT answer;
    std::string says;
  } cases[] = {
      {"the statement", genuine, genuine, text, S_OK, "Podpisy e-Sprawozdania są prawidłowe."},
      {"another statement", genuine, genuine, WithChangedAmount(text), NTE_BAD_SIGNATURE,
       "Podpisany plik zawiera inną treść niż e-Sprawozdanie."},
      {"bytes changed since the read", genuine, broken, text, NTE_BAD_SIGNATURE,
       "Podpis Podpis-1 (Anna Nowak) jest nieprawidłowy: podpisane dane zostały zmienione."},
      {"a signature that does not hold", broken, broken, text, NTE_BAD_SIGNATURE,
       "Podpis Podpis-1 (Anna Nowak) jest nieprawidłowy: podpisane dane zostały zmienione."},
      {"one of two that does not hold", cosigned, cosigned, text, NTE_BAD_SIGNATURE,
       "Podpis Podpis-1 (Anna Nowak) jest nieprawidłowy: podpisane dane zostały zmienione."},
      {"a signature given twice", copied, copied, text, NTE_BAD_SIGNATURE,
       "Podpis Podpis-1 (Anna Nowak) jest kopią podpisu Podpis-1 (Anna Nowak): kopia podpisu nie jest kolejnym "
       "podpisem."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool read : {false, true}) {
      SCOPED_TRACE(read ? "after a read" : "alone");
      CComPtr<IEsfConnector> connector = Connector();
      CComQIPtr<IEsfSignedData> data(connector);
      ASSERT_TRUE(data);
      if (read) {
        const std::vector<Listed> listed = ListingOf(data, c.read);
        ASSERT_FALSE(listed.empty());
        EXPECT_EQ(listed[0].problem.empty(), c.read == genuine);
      }
      EXPECT_EQ(data->ValidateSignedData(Bytes(c.checked), Bytes(c.against)), c.answer);
      EXPECT_EQ(log->Last(), c.says);
    }
  }
}

// A signed file is compared with the statement by what the two say, whether or not the file was read just
// before (taking in a signed file reads it, then checks it): the statement as the signed document less its
// signatures writes it, and every other form of the same statement, are taken; any other statement is not.
TEST_F(ConnectorTest, ComparesASignedFileWithTheStatementByWhatItSaysWhetherOrNotItWasRead) {
  const auto text = [](const _variant_t& v) {
    const BYTE* data = nullptr;
    size_t size = 0;
    EXPECT_EQ(ReadByteArrayVariant(&v, &data, &size), S_OK);
    return std::string(reinterpret_cast<const char*>(data), size);
  };
  const std::string taken = "Podpisy e-Sprawozdania są prawidłowe.";
  const std::string other = "Podpisany plik zawiera inną treść niż e-Sprawozdanie.";
  for (const char* fixture :
       {"mikro.xml", "jednostka-mikro-1-0E-2018.xml", "jednostka-mala-1-2-2022.xml", "jednostka-inna-1-2-2022.xml"}) {
    SCOPED_TRACE(fixture);
    const std::string filed = ReadFile(Statement(fixture, fixture));
    CComPtr<IEsfConnector> signer = Connector();
    CComQIPtr<IEsfSignedData> signing(signer);
    ASSERT_TRUE(signing);
    EXPECT_EQ(S_OK, signer->SetCertificate(CComBSTR(_com_util::FromUtf8(Pki().annaThumbprint).c_str()), nullptr));
    _variant_t made = Bytes(filed);
    ASSERT_EQ(signing->SignData(&made), S_OK) << log->Last();
    const std::string signedText = text(made);
    // The signed document less its signature, as the signer wrote it.
    const size_t from = signedText.find("<ds:Signature "), to = signedText.find("</ds:Signature>") + 15;
    ASSERT_NE(from, std::string::npos);
    const std::string written = signedText.substr(0, from) + signedText.substr(to);
    std::vector<StatementForm> cases = StatementForms(written);
    cases.insert(cases.begin(),
                 {{"as the signed file less its signature writes it", written, true}, {"as filed", filed, true}});
    for (const StatementForm& c : cases) {
      SCOPED_TRACE(c.what);
      for (const bool read : {false, true}) {
        SCOPED_TRACE(read ? "after a read" : "alone");
        CComQIPtr<IEsfSignedData> data(Connector());
        ASSERT_TRUE(data);
        // As a new process starts: nothing kept of the check before, which was of the same signed bytes (a
        // read of other bytes lets it go).
        EXPECT_TRUE(ListingOf(data, filed).empty());
        if (read) {
          EXPECT_EQ(ListingOf(data, signedText).size(), 1u);
        }
        EXPECT_EQ(data->ValidateSignedData(Bytes(signedText), Bytes(c.text)), c.same ? S_OK : NTE_BAD_SIGNATURE);
        EXPECT_EQ(log->Last(), c.same ? taken : other);
      }
    }
  }
}

// A statement carries a few signatures: a file of more is refused, by the listing and by the check,
// before any of them is looked at, and at once however many it holds.
TEST_F(ConnectorTest, RefusesMoreSignaturesThanAStatementCarriesBeforeCheckingAny) {
  const std::string statement = Statement("mikro.xml", "mikro.xml");
  const std::string genuine = SignedAtTheEnd(ReadFile(statement), Pki().keyFolder + "/anna.pem");
  const std::string file = folder + "/podpisany.xml";
  for (const size_t count : {size_t(101), size_t(16000)}) {
    SCOPED_TRACE(count);
    std::string more;
    for (size_t i = 1; i < count; ++i) more += MinimalSignature(i);
    WriteFile(file, ReplaceFirst(genuine, "</tns:JednostkaMikro>", more + "</tns:JednostkaMikro>"));
    const std::string reason = "Plik zawiera zbyt wiele podpisów (" + std::to_string(count) +
                               "): e-Sprawozdanie może mieć najwyżej 100 podpisów.";
    const double start = esf_test::ProcessProcessorSeconds();
    SAFEARRAY* array = nullptr;
    EXPECT_EQ(Connector()->SignatureInfo(CComBSTR(file.c_str()), &array), E_FAIL);
    EXPECT_EQ(log->Last(), reason);
    EXPECT_EQ(Validate(file, statement), NTE_BAD_SIGNATURE);
    EXPECT_EQ(log->Last(), reason);
    const double took = esf_test::ProcessProcessorSeconds() - start;
    RecordProperty("processor ms: " + std::to_string(count) + " signatures", int(took * 1000));
    // With the address sanitizer: reading and parsing 16,000 signatures twice takes a few seconds.
    EXPECT_LT(took, 10.0);
  }
}

// A start tag of very many attributes costs the parser the square of their number: a signed file with one
// is refused before it is parsed, by the listing and the check, at once; a tag of as many as a genuine
// file's, and attributes written inside comments or CDATA, are no such tag.
TEST_F(ConnectorTest, RefusesAStartTagOfTooManyAttributesBeforeParsing) {
  const std::string statement = Statement("mikro.xml", "mikro.xml");
  const std::string genuine = SignedAtTheEnd(ReadFile(statement), Pki().keyFolder + "/anna.pem");
  const auto attributes = [](size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += " a" + std::to_string(i) + "=\"x>\"";
    return text;
  };
  const std::string file = folder + "/podpisany.xml";
  const std::string reason = "Plik podpisany nie jest przyjmowany: jeden z jego elementów ma więcej niż 256 atrybutów.";
  const struct {
    const char* what;
    std::string file;
    bool refused;
  } cases[] = {
      {"257 attributes on the root",
       ReplaceFirst(genuine, "<tns:JednostkaMikro", "<tns:JednostkaMikro" + attributes(257)), true},
      {"100,000 attributes on the root",
       ReplaceFirst(genuine, "<tns:JednostkaMikro", "<tns:JednostkaMikro" + attributes(100000)), true},
      {"250 attributes on the root",
       ReplaceFirst(genuine, "<tns:JednostkaMikro", "<tns:JednostkaMikro" + attributes(250)), false},
      {"many in a comment and in CDATA",
       ReplaceFirst(genuine, "</tns:JednostkaMikro>", "<!-- <x" + attributes(300) + "/> --></tns:JednostkaMikro>"),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(file, c.file);
    log->lines.clear();
    const double start = esf_test::ProcessProcessorSeconds();
    SAFEARRAY* array = nullptr;
    const HRESULT listed = Connector()->SignatureInfo(CComBSTR(file.c_str()), &array);
    const std::vector<Listed> rows = Rows(array);
    const HRESULT checked = Validate(file, statement);
    const double took = esf_test::ProcessProcessorSeconds() - start;
    if (c.refused) {
      EXPECT_EQ(listed, E_FAIL);
      EXPECT_EQ(checked, NTE_BAD_SIGNATURE);
      EXPECT_EQ(log->Last(), reason);
      // With the address sanitizer: the file is read and scanned, never parsed.
      EXPECT_LT(took, 5.0);
      continue;
    }
    EXPECT_EQ(listed, S_OK);
    ASSERT_EQ(rows.size(), 1u);
    // Attributes added after signing change what was signed; a comment does not.
    EXPECT_EQ(rows[0].problem.empty(), std::string(c.what).find("comment") != std::string::npos) << rows[0].problem;
    EXPECT_NE(log->Last(), reason);
  }
}

// ---- the comparison by meaning -------------------------------------------------------------------
// A part of a document canonicalises as the canonicaliser's walk of the whole document makes it, whatever
// lies beside it: what it inherits (namespaces, xml: attributes) shows, its neighbours do not, and the
// document is left as it was.
TEST(CanonicalPart, IsThatOfTheWholeDocumentsWalk) {
  const std::string text =
      "<?xml version='1.0'?><!-- przed --><r xmlns='urn:r' xmlns:a='urn:a' xml:lang='pl' a:k='1'>"
      "<a:przed x='1'>tekst<a:g/></a:przed>\n<s xmlns:b='urn:b'><b:c Id='p' xml:space='preserve'>"
      "<b:d a:w='2'> t </b:d><!-- k --><e/></b:c></s>\n<po>&amp;</po></r>";
  xmlDocPtr doc = xmlReadMemory(text.data(), int(text.size()), nullptr, nullptr, 0);
  ASSERT_TRUE(doc);
  xmlNodePtr root = xmlDocGetRootElement(doc);
  xmlNodePtr s = root->children->next->next;
  xmlNodePtr part = xmlFirstElementChild(s);
  ASSERT_STREQ(reinterpret_cast<const char*>(part->name), "c");
  const auto walked = [&](xmlNodePtr node, int mode, bool comments) {
    xmlOutputBufferPtr out = xmlAllocOutputBuffer(nullptr);
    const auto below = [](void* top, xmlNodePtr n, xmlNodePtr parent) {
      for (xmlNodePtr a = n->type == XML_NAMESPACE_DECL ? parent : n; a; a = a->parent)
        if (a == top) return 1;
      return 0;
    };
    std::string made;
    if (xmlC14NExecute(doc, below, node, mode, nullptr, comments, out) >= 0)
      made.assign(reinterpret_cast<const char*>(xmlOutputBufferGetContent(out)), xmlOutputBufferGetSize(out));
    xmlOutputBufferClose(out);
    return made;
  };
  const std::string whole = esf::connector::Serialise(doc);
  for (xmlNodePtr node : {part, s, root, xmlFirstElementChild(part)})
    for (int mode : {XML_C14N_1_0, XML_C14N_1_1, XML_C14N_EXCLUSIVE_1_0})
      for (bool comments : {false, true}) {
        SCOPED_TRACE(std::string(reinterpret_cast<const char*>(node->name)) + " " + std::to_string(mode) +
                     (comments ? " with comments" : ""));
        const std::string expected = walked(node, mode, comments);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(esf::connector::Canonical(node, mode, comments), expected);
        EXPECT_EQ(esf::connector::Serialise(doc), whole);
      }
  xmlFreeDoc(doc);
}

// A document is written as the library's memory dump writes it, byte for byte, whatever it declares and
// holds, and whatever size it was guessed to take.
TEST(SerialisedDocument, IsTheLibrarysMemoryDump) {
  const std::string attachment(300 * 1024, 'Q');
  std::string utf16 = "\xff\xfe";
  for (const char c : std::string("<?xml version='1.0' encoding='UTF-16'?><r a='1'>tekst</r>")) utf16 += {c, '\0'};
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"UTF-8 with Polish letters in text and attributes",
       "<?xml version='1.0' encoding='UTF-8'?><r xmlns='urn:r' a='Żółć &amp; \"x\"'>Dąb &lt; &#13; ]]&gt;</r>"},
      {"no declaration", "<r xmlns:d='urn:d'><d:p Id='p'>zażółć</d:p></r>"},
      {"ISO-8859-2", std::string("<?xml version='1.0' encoding='ISO-8859-2'?><r a='\xb1'>\xb3\xf3"
                                 "d\xbc</r>")},
      {"windows-1250", std::string("<?xml version='1.0' encoding='windows-1250'?><r>\xb9\x9c\xe6 &#x20AC;</r>")},
      {"UTF-16", utf16},
      {"comments, PI, CDATA and a document type around the root",
       "<?xml version='1.0'?>\n<!DOCTYPE r [<!ENTITY e 'encja'>]>\n<!-- przed --><?pi dane?>\n"
       "<r>&e;<![CDATA[<nie znacznik>]]><e/>\n  <f x='1'\ty='&#9;'/></r>\n<!-- po -->"},
      {"standalone, larger than the guess", "<?xml version='1.0' standalone='yes'?><r><z>" + attachment + "</z></r>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    xmlDocPtr doc = xmlReadMemory(c.text.data(), int(c.text.size()), nullptr, nullptr, 0);
    ASSERT_TRUE(doc);
    xmlChar* dumped = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc, &dumped, &size, doc->encoding ? reinterpret_cast<const char*>(doc->encoding) : "UTF-8");
    ASSERT_TRUE(dumped);
    const std::string expected(reinterpret_cast<const char*>(dumped), size_t(size));
    xmlFree(dumped);
    for (const size_t hint : {size_t(0), size_t(16), expected.size(), 2 * expected.size()})
      EXPECT_EQ(esf::connector::Serialise(doc, hint), expected) << hint;
    xmlFreeDoc(doc);
  }
}

TEST(SameMeaning, ComparesNamesAttributesAndTextNotHowTheyAreWritten) {
  const char* a = "<a xmlns='urn:a' xmlns:x='urn:x' x:k='1' l='2'><b>tekst</b><c/></a>";
  struct Case {
    const char* what;
    const char* other;
    bool layout;  // layout between elements ignored
    bool same;
  } cases[] = {
      {"other prefixes and declarations",
       "<p:a xmlns:p='urn:a' xmlns:y='urn:x' l='2' y:k='1'><p:b>tekst</p:b><p:c/></p:a>", false, true},
      {"layout between elements", "<a xmlns='urn:a' xmlns:x='urn:x' x:k='1' l='2'>\n  <b>tekst</b>\n  <c/>\n</a>", true,
       true},
      {"layout counted", "<a xmlns='urn:a' xmlns:x='urn:x' x:k='1' l='2'>\n  <b>tekst</b>\n  <c/>\n</a>", false, false},
      {"text in pieces, with a comment and CDATA",
       "<a xmlns='urn:a' xmlns:x='urn:x' x:k='1' l='2'><b>te<!-- -->k<![CDATA[st]]></b><c/></a>", false, true},
      {"a blank value is a value", "<a xmlns='urn:a' xmlns:x='urn:x' x:k='1' l='2'><b>tekst</b><c> </c></a>", true,
       false},
      {"another text", "<a xmlns='urn:a' xmlns:x='urn:x' x:k='1' l='2'><b>tekst.</b><c/></a>", true, false},
      {"another attribute value", "<a xmlns='urn:a' xmlns:x='urn:x' x:k='1' l='3'><b>tekst</b><c/></a>", true, false},
      {"an attribute in another namespace", "<a xmlns='urn:a' xmlns:x='urn:y' x:k='1' l='2'><b>tekst</b><c/></a>", true,
       false},
      {"the same prefix for another namespace", "<a xmlns='urn:b' xmlns:x='urn:x' x:k='1' l='2'><b>tekst</b><c/></a>",
       true, false},
      {"one element more", "<a xmlns='urn:a' xmlns:x='urn:x' x:k='1' l='2'><b>tekst</b><c/><c/></a>", true, false},
      {"one attribute more", "<a xmlns='urn:a' xmlns:x='urn:x' x:k='1' l='2' m='3'><b>tekst</b><c/></a>", true, false},
      {"an attribute of another name", "<a xmlns='urn:a' xmlns:x='urn:x' x:k='1' m='2'><b>tekst</b><c/></a>", true,
       false},
  };
  xmlDocPtr left = xmlReadMemory(a, int(strlen(a)), nullptr, nullptr, 0);
  ASSERT_NE(left, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    xmlDocPtr right = xmlReadMemory(c.other, int(strlen(c.other)), nullptr, nullptr, 0);
    ASSERT_NE(right, nullptr);
    esf::connector::MeaningOptions options;
    options.ignoreLayout = c.layout;
    EXPECT_EQ(esf::connector::SameMeaning(xmlDocGetRootElement(left), xmlDocGetRootElement(right), options), c.same);
    EXPECT_EQ(esf::connector::SameMeaning(xmlDocGetRootElement(right), xmlDocGetRootElement(left), options), c.same);
    xmlFreeDoc(right);
  }
  xmlFreeDoc(left);

  // An element left out goes with everything below it, and the text on either side of it is one text.
  const char* cut = "<a xmlns='urn:a' xmlns:x='urn:x' x:k='1' l='2'><b>te<s>x<b/></s>kst</b><c/><s/></a>";
  xmlDocPtr withCut = xmlReadMemory(cut, int(strlen(cut)), nullptr, nullptr, 0);
  left = xmlReadMemory(a, int(strlen(a)), nullptr, nullptr, 0);
  ASSERT_NE(withCut, nullptr);
  esf::connector::MeaningOptions options;
  options.leaveOut = [](xmlNodePtr n) { return xmlStrEqual(n->name, BAD_CAST "s") != 0; };
  EXPECT_TRUE(esf::connector::SameMeaning(xmlDocGetRootElement(left), xmlDocGetRootElement(withCut), options));
  options.leaveOut = nullptr;
  EXPECT_FALSE(esf::connector::SameMeaning(xmlDocGetRootElement(left), xmlDocGetRootElement(withCut), options));
  xmlFreeDoc(withCut);
  xmlFreeDoc(left);
}

// A text's digest is that of its meaning, however it lies in the tree: in pieces around a comment and in CDATA,
// or whole; long or short; and the pieces of two texts do not run into each other.
TEST(MeaningDigest, IsTheSameForATextInPiecesAndWhole) {
  const std::string lengthy(100 * 1024, 'x');
  const auto digest = [](const std::string& text) {
    xmlDocPtr doc = xmlReadMemory(text.data(), int(text.size()), nullptr, nullptr, XML_PARSE_HUGE);
    std::string d = doc ? esf::connector::MeaningDigest(xmlDocGetRootElement(doc)) : std::string();
    xmlFreeDoc(doc);
    return d;
  };
  const struct {
    std::string a, b;
    bool same;
  } cases[] = {
      {"<a><b>te<!-- -->k<![CDATA[st]]></b></a>", "<a><b>tekst</b></a>", true},
      {"<a><b>" + lengthy + "<!-- -->y<![CDATA[" + lengthy + "]]></b></a>",
       "<a><b>" + lengthy + "y" + lengthy + "</b></a>", true},
      {"<a><b>" + lengthy + "<!-- -->y</b></a>", "<a><b>" + lengthy + "</b></a>", false},
      {"<a><b>ab</b><b>c</b></a>", "<a><b>a</b><b>bc</b></a>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a.substr(0, 40));
    const std::string a = digest(c.a), b = digest(c.b);
    ASSERT_EQ(32u, a.size());
    EXPECT_EQ(c.same, a == b);
  }
}

// A digest that did not take some of an element's fields is none: a digest of part of a signature's
// signed information could be another's, and the two be taken for one signature.
TEST(MeaningDigest, IsNoneWhenTheDigestRefusesAField) {
  const char* text = "<a xmlns='urn:a' k='1'><b>tekst</b><c/></a>";
  xmlDocPtr doc = xmlReadMemory(text, int(strlen(text)), nullptr, nullptr, 0);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(32u, esf::connector::MeaningDigest(xmlDocGetRootElement(doc)).size());
  setenv("ESF_FAIL_AT", "EVP_DigestUpdate", 1);
  EXPECT_EQ("", esf::connector::MeaningDigest(xmlDocGetRootElement(doc)));
  unsetenv("ESF_FAIL_AT");
  xmlFreeDoc(doc);
}

}  // namespace
}  // namespace connector_test
