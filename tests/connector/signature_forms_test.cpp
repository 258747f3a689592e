// What the form of a signed file may hold, refused before anything is digested or parsed where it would cost
// or hide: XPath filters other than leaving the signatures out, a transform repeated, what a signature hides in
// its objects, more signatures than a statement carries, and a start tag of too many attributes.
#include "tests/connector/connector_fixture.h"
#include "tests/connector/outside_signing.h"
#include "tests/connector/signature_listing.h"
#include "tests/processor_time.h"

namespace connector_test {
namespace {

constexpr HRESULT NTE_BAD_SIGNATURE = HR(0x80090006);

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

}  // namespace
}  // namespace connector_test
