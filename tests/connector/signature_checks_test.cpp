// What the connector takes as a signed form of a statement: signatures made elsewhere that sign it
// whole, whatever their prefixes and layout; not forgeries that sign something else or nothing, and not
// a signer nobody vouches for without saying so.
#include <libxml/parser.h>

#include <regex>

#include "connector/core/xml_meaning.h"
#include "tests/connector/connector_fixture.h"
#include "tests/connector/outside_signing.h"

namespace connector_test {
namespace {

constexpr HRESULT NTE_BAD_SIGNATURE = HR(0x80090006);

struct Listed {
  std::string id, name;
  bool trusted;
  std::string problem;
};

std::vector<Listed> Listing(IEsfConnector* c, const std::string& path) {
  SAFEARRAY* array = nullptr;
  std::vector<Listed> out;
  EXPECT_EQ(c->SignatureInfo(CComBSTR(path.c_str()), &array), S_OK);
  LONG upper = -1;
  if (array) SafeArrayGetUBound(array, 1, &upper);
  for (LONG i = 0; i <= upper; ++i) {
    CComPtr<IUnknown> item;
    SafeArrayGetElement(array, &i, &item);
    CComQIPtr<IEsfSignatureInfo> info(item);
    CComQIPtr<IEsfSignatureTrust> trust(item);
    CComQIPtr<IEsfSignatureProblem> rules(item);
    if (!info || !trust || !rules) continue;
    CComBSTR id, name, problem;
    VARIANT_BOOL trusted = VARIANT_FALSE;
    info->get_SignatureId(&id);
    info->get_SimpleName(&name);
    trust->get_Trusted(&trusted);
    rules->get_Problem(&problem);
    out.push_back({_com_util::ToUtf8(id.m_str ? id.m_str : L""), _com_util::ToUtf8(name.m_str ? name.m_str : L""),
                   trusted == VARIANT_TRUE, _com_util::ToUtf8(problem.m_str ? problem.m_str : L"")});
  }
  if (array) SafeArrayDestroy(array);
  return out;
}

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
      {"a SHA-1 digest of the certificate", anna, sha1Certificate,
       "używa funkcji skrótu SHA1 w skrócie certyfikatu (CertDigest)"},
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
    EXPECT_EQ(changed[0].trusted, c.trusted);  // the listing tells who signed; the check, whether it holds
    log->lines.clear();
    EXPECT_EQ(Validate(other, statement), before);
    EXPECT_EQ(log->Last(), reason);
  }
}

// ---- the comparison by meaning -------------------------------------------------------------------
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

}  // namespace
}  // namespace connector_test
