// Signatures made outside the connector, as another signer or a forger would make them: XAdES templates
// signed by xmlsec1 with a key of the tests' authorities, the connector's own signatures bent by hand,
// and xmlsec1's verifier as the independent judge.
#pragma once

#include <string>
#include <vector>

namespace connector_test {

// Runs a program with its output (both streams) in output; its exit status, -1 when it did not run.
int Run(std::vector<std::string> args, std::string* output);

inline constexpr char kEnvelopedTransform[] =
    "<ds:Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>";

// The reference transforms that common qualified-signature applications write: the document less its
// signatures by an XPath 1.0 expression, then canonical XML.
inline constexpr char kCommonApplicationTransforms[] =
    "<ds:Transform Algorithm=\"http://www.w3.org/TR/1999/REC-xpath-19991116\"><ds:XPath "
    "xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\">not(ancestor-or-self::ds:Signature)</ds:XPath></ds:Transform>"
    "<ds:Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>";

struct OutsideSignature {
  std::string id = "Podpis-1";
  std::string uri;                               // the document reference's URI
  std::string transforms = kEnvelopedTransform;  // its ds:Transform elements
  bool signedProperties = true;                  // a reference to, and an object with, xades:SignedProperties
  bool certDigest = true;                        // the properties name the signer's certificate by its digest
  std::string canonicalization = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";  // of the SignedInfo
  std::string signatureMethod = "http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha256";
  std::string digestMethod = "http://www.w3.org/2001/04/xmlenc#sha256";      // of the references
  std::string certDigestMethod = "http://www.w3.org/2001/04/xmlenc#sha256";  // and its value
  std::string signingTime = "2024-03-05T10:00:00Z";
  std::string signedSignatureProperties;  // after the signing certificate, in the signed signature properties
  std::string unsignedProperties;         // after the signed properties
  bool valueId = false;                   // the SignatureValue has the Id id + "-SV"
  bool propertiesFirst = false;           // the reference to the signed properties before the document's
};

// The document signed at its end (signature Podpis-1 by keyPem, its value's Id "Podpis-1-SV", its reference
// leaving out every signature), with a XAdES
// counter-signature of that value in its unsigned signature properties, by counterPem, as counter says (its
// Id and URI, when left as they are, are Kontrasygnata-1 and that value's): both signed by xmlsec1. Outside a
// xades:CounterSignature when inCounterSignature is false. "" (and a failed expectation) when it cannot be.
std::string CounterSigned(const std::string& document, const std::string& keyPem, const std::string& counterPem,
                          OutsideSignature counter = OutsideSignature(), bool inCounterSignature = true);

// The signed file with a XAdES counter-signature, by counterPem, of the SignatureValue whose Id is valueId, added
// to the unsigned properties of that value's signature (written with the prefix xades) and signed by xmlsec1;
// the counter-signature's Id and transforms are those of counter, its URI names the value.
std::string CounterSignedLater(const std::string& signedFile, const std::string& valueId, const std::string& counterPem,
                               OutsideSignature counter);

// A counter-signature of Podpis-1 (Anna Nowak of the tests' authority) over a statement, by Kontrasygnata-1:
// its file, the start of the rule it breaks ("" for one that holds) and of why its signer is not trusted
// ("" for a signer the tests' authority vouches for).
struct CounterSignatureCase {
  const char* what;
  std::string file;
  std::string signer;  // the counter-signer's name
  std::string problem;
  std::string distrust;
  bool endedSince = false;  // its certificate ended after it signed (2024-12-31): valid on its signing time alone
};
// The genuine one, one whose value was changed, one whose signer is of another authority, one by RSA-SHA1
// and SHA-1 digests, one by an RSA key of 1024 bits, one by a signer whose certificate ended before it signed
// and one whose certificate ended after (which holds), and one that signs the signed
// properties instead of the value.
std::vector<CounterSignatureCase> CounterSignatureCases(const std::string& statement);

// A signature as common qualified-signature applications make it: the document by the reference above,
// RSA-SHA256, exclusive canonicalisation of the SignedInfo, and the XAdES signed properties.
OutsideSignature CommonApplicationSignature(const std::string& id);

// The ds:Signature template for the signer whose certificate and EC key are in keyPem.
std::string SignatureTemplate(const OutsideSignature& signature, const std::string& keyPem);
// The document with its template of that Id signed by xmlsec1 with the key; idAttributes name the
// elements whose Id attributes references may point at (besides SignedProperties). "" with xmlsec1's
// words in error when it fails.
std::string SignWithXmlsec1(const std::string& document, const std::string& keyPem, const std::string& signatureId,
                            const std::vector<std::string>& idAttributes, std::string* error);
// The document with the signature's template as its root's last child, signed by xmlsec1 with the key
// (certificate and key in PEM); "" (and a failed expectation with xmlsec1's words) when it cannot be.
std::string SignedAtTheEnd(const std::string& document, const std::string& keyPem,
                           const OutsideSignature& signature = OutsideSignature());
// The document with the signature's template as its root's last child, unsigned.
std::string WithTemplate(const std::string& document, const std::string& signatureTemplate);
// The signed file with the value of its signature Podpis-1 made again by the openssl tool over its SignedInfo
// (canonical XML 1.0 by libxml2), under the RSA-PSS method of the address in place of the RSA one: xmlsec1
// here makes no RSA-PSS. The openssl tool verifies the value it made; "" (and a failed expectation with
// its words) when it cannot.
std::string ResignedWithRsaPss(const std::string& signedFile, const std::string& keyPem, const std::string& pssUri);
// The signed file with from replaced by to in its signature Podpis-1's SignedInfo and the value made again by
// the openssl tool with the RSA key (PKCS#1 v1.5, or PSS), which verifies it.
std::string Resigned(const std::string& signedFile, const std::string& keyPem, const std::string& from,
                     const std::string& to, bool pssValue = false);
// xmlsec1 --verify of the signature with the Id, trusting the authorities of caFile.
bool VerifyWithXmlsec1(const std::string& path, const std::string& caFile, const std::string& signatureId,
                       std::string* output, const std::vector<std::string>& idAttributes = {});

// A signature of signed information alone, as many as one likes: no value, no key, nothing it signs; each n
// gives another (none is a copy of another).
std::string MinimalSignature(size_t n);

// The moment days from now (negative: ago) as a signing time is written (UTC).
std::string SigningTimeIn(long days);
// The lapse a reader tells of a signature whose certificate ended on the day given, after it was signed.
std::string LapseOf(const std::string& validTo);

// The text with the first occurrence of from replaced (which must be there).
std::string ReplaceFirst(std::string text, const std::string& from, const std::string& to);
// The element of the text that starts at the first "<" + start and ends with the first "</" + end.
std::string Cut(const std::string& text, const std::string& start, const std::string& end);
// The statement's root element, without the XML declaration.
std::string RootOf(const std::string& statement);
// The statement with its first KwotaA set to 999999999.99.
std::string WithChangedAmount(const std::string& statement);

// The statement written otherwise, and other statements one difference away from it, each with whether a
// signed file of it says what the statement says: made from the statement as written, whose company name
// starts with a letter of ASCII.
struct StatementForm {
  const char* what;
  std::string text;
  bool same;
};
std::vector<StatementForm> StatementForms(const std::string& statement);

// One way of passing off a file that does not sign the statement: the file, and the start of the reason
// for which it is refused.
struct Forgery {
  const char* what;
  std::string file;
  std::string reason;
};
// Forgeries of the unsigned statement, each signed (by xmlsec1, signature Podpis-1) by Anna Nowak of the
// tests' authority.
std::vector<Forgery> Forgeries(const std::string& statement);

// The file signed by Anna Nowak (EC P-256) with the certificate of its KeyInfo changed where a reader decodes
// it: its key, the key's algorithm, its extensions, its names, its end; each with the reason its refusal
// gives ("" for a certificate that only its authority no longer vouches for).
std::vector<Forgery> MutatedCertificates(const std::string& signedFile);

// Signatures of the statement whose signed properties are bound, or not, to them: Podpis-1 by Anna Nowak, and
// a co-signature Podpis-2 by a signer of the tests' authority, genuine (reason "") or with properties whose
// Target names another signature, or a properties reference to Podpis-1's properties; the reason starts what
// follows "Podpis Podpis-2 (signer) ".
std::vector<Forgery> PropertiesBindingCases(const std::string& statement);

}  // namespace connector_test
