/*
 * Builds signed XML files for tests by driving the xmlsec1 and openssl programs as child
 * processes, so the signatures come from outside the connector. A signature starts as a template
 * whose digests, value and certificate are empty; the template is put before the root's end tag,
 * and xmlsec1 fills it in and returns the file as a string. On top of that path stand the makers
 * of counter-signatures, co-signatures, re-signed files, forgeries and damaged certificates, which
 * pair a file with the Polish text expected for it. Text is edited either before signing, which
 * keeps the signature mathematically right, or after it, which may break it. Failures are reported
 * through EXPECT and mostly show as an empty string, so a caller goes on running after one.
 */
#include "tests/connector/outside_signing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <regex>

#include "connector/core/key_pairs.h"
#include "tests/connector/test_pki.h"
#include "tests/platform/com/test_util.h"

namespace connector_test {
namespace {

// The certificate's digest by the algorithm of the address (SHA-256 for one not known here).
std::string CertificateDigest(const std::string& keyPem, const std::string& method) {
  // A file that cannot be opened or holds no certificate leaves cert null, and the result is then
  // an empty string, which SignatureTemplate writes as an empty DigestValue.
  FILE* f = std::fopen(keyPem.c_str(), "r");
  esf::connector::X509Ptr cert(f ? PEM_read_X509(f, nullptr, nullptr, nullptr) : nullptr);
  if (f) std::fclose(f);
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  const EVP_MD* digest = method.ends_with("#sha1")     ? EVP_sha1()
                         : method.ends_with("#sha384") ? EVP_sha384()
                         : method.ends_with("#sha512") ? EVP_sha512()
                         : method.ends_with("#md5")    ? EVP_md5()
                                                       : EVP_sha256();
  if (!cert || !X509_digest(cert.get(), digest, md, &length)) return std::string();
  // Base64 takes four characters for three bytes or part of three, and EVP_EncodeBlock also writes
  // a closing NUL, hence the extra one. For SHA-256, 32 bytes give 4 * 11 + 1 = 45, and the resize
  // to the returned 44 drops the NUL.
  std::string text(4 * ((length + 2) / 3) + 1, '\0');
  text.resize(size_t(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), md, int(length))));
  return text;
}

}  // namespace

// The last "</" in the text is taken as the root's end tag, so the signature becomes the root's
// last child and a second call puts its signature after the first. The document must have an end
// tag: without one, end is npos and the second substr throws.
std::string WithTemplate(const std::string& document, const std::string& signatureTemplate) {
  const size_t end = document.rfind("</");
  return document.substr(0, end) + signatureTemplate + document.substr(end);
}

// Signs once with a template made from the same key. The path to a failure is the EXPECT message,
// which carries what xmlsec1 printed; the empty string is still returned.
std::string SignedAtTheEnd(const std::string& document, const std::string& keyPem, const OutsideSignature& signature) {
  std::string error;
  // No further Id attributes are passed, so signature.uri must be empty or point at an Id that
  // SignWithXmlsec1 registers by itself, that of a Signature or a SignedProperties.
  std::string signedFile =
      SignWithXmlsec1(WithTemplate(document, SignatureTemplate(signature, keyPem)), keyPem, signature.id, {}, &error);
  EXPECT_FALSE(signedFile.empty()) << error;
  return signedFile;
}

// Signs in two passes. The counter-signature's empty template already sits in the outer
// signature's unsigned properties during the first pass; the second pass fills it in. The order is
// fixed, since the counter-signature digests the outer SignatureValue, which exists only after the
// first pass.
std::string CounterSigned(const std::string& document, const std::string& keyPem, const std::string& counterPem,
                          OutsideSignature counter, bool inCounterSignature) {
  // A field still at its default counts as not chosen by the caller and gets a value that fits a
  // counter-signature. The two signatures need different Ids, because xmlsec1 picks the one to
  // sign by its Id.
  if (counter.id == OutsideSignature().id) counter.id = "Kontrasygnata-1";
  // This Id is what SignatureTemplate makes from the outer signature's Id and "-SV" when valueId
  // is set, so the two must change together.
  if (counter.uri.empty()) counter.uri = "#Podpis-1-SV";
  // The counter-signature refers to an element that does not contain it, so there is no enveloping
  // content to take out and canonicalization alone is enough.
  if (counter.transforms == kEnvelopedTransform)
    counter.transforms = "<ds:Transform Algorithm=\"http://www.w3.org/2001/10/xml-exc-c14n#\"/>";
  OutsideSignature outer;
  outer.valueId = true;
  // It leaves out every signature, so that a co-signature may follow.
  outer.transforms = kCommonApplicationTransforms;
  // With inCounterSignature false both strings are empty, and the signature stands directly among
  // the unsigned signature properties.
  const std::string place = inCounterSignature ? "<xades:CounterSignature>" : "";
  const std::string end = inCounterSignature ? "</xades:CounterSignature>" : "";
  outer.unsignedProperties = "<xades:UnsignedProperties><xades:UnsignedSignatureProperties>" + place +
                             SignatureTemplate(counter, counterPem) + end +
                             "</xades:UnsignedSignatureProperties></xades:UnsignedProperties>";
  const std::string once = SignedAtTheEnd(document, keyPem, outer);
  std::string error;
  // An attribute called Id is not an XML ID without a DTD, so xmlsec1 has to be told that
  // SignatureValue has one; otherwise the reference to "-SV" finds nothing.
  const std::string twice = SignWithXmlsec1(once, counterPem, counter.id, {"SignatureValue"}, &error);
  EXPECT_FALSE(twice.empty()) << error;
  return twice;
}

// Adds a counter-signature to a file that is already signed, in a single pass. The caller's uri
// and transforms are overwritten, but its id is kept and must differ from the Ids in the file. A
// whole UnsignedProperties element is inserted, so the signature with that value should not have
// one yet.
std::string CounterSignedLater(const std::string& signedFile, const std::string& valueId, const std::string& counterPem,
                               OutsideSignature counter) {
  counter.uri = "#" + valueId;
  counter.transforms = "<ds:Transform Algorithm=\"http://www.w3.org/2001/10/xml-exc-c14n#\"/>";
  const size_t value = signedFile.find("Id=\"" + valueId + "\"");
  // The search starts at the value, so it finds the end of the properties that follow it, not
  // those of an earlier signature. When the value is absent, value is npos, this search gives npos
  // too, and the one check below covers both cases.
  const size_t end = signedFile.find("</xades:QualifyingProperties>", value);
  EXPECT_NE(end, std::string::npos) << "no value " << valueId << " with XAdES properties after it";
  if (end == std::string::npos) return std::string();
  std::string document = signedFile;
  document.insert(end, "<xades:UnsignedProperties><xades:UnsignedSignatureProperties><xades:CounterSignature>" +
                           SignatureTemplate(counter, counterPem) +
                           "</xades:CounterSignature></xades:UnsignedSignatureProperties></xades:UnsignedProperties>");
  std::string error;
  const std::string counterSigned = SignWithXmlsec1(document, counterPem, counter.id, {"SignatureValue"}, &error);
  EXPECT_FALSE(counterSigned.empty()) << error;
  return counterSigned;
}

// Each row holds a name, the signed file, the counter-signer's name and expected texts, which stay
// empty where nothing is expected. The outer signature is Anna's throughout, so the rows differ by
// the counter-signature alone.
std::vector<CounterSignatureCase> CounterSignatureCases(const std::string& statement) {
  const std::string anna = Pki().keyFolder + "/anna.pem";
  const std::string ewa = IssueSigner("Ewa Kontrasygnująca", {}, {});
  const std::string genuine = CounterSigned(statement, anna, ewa);
  // One letter of the counter-signature's value, the second in the file (Podpis-1's has an Id), changed.
  std::string broken = genuine;
  // The search string ends in '>' straight after the name, so a SignatureValue with an Id does not
  // match. The twelfth character of the value becomes 'A', or 'B' if it was 'A', so the text
  // changes while its length and alphabet stay the same.
  const size_t value = broken.find('>', broken.find("<ds:SignatureValue>")) + 12;
  broken[value] = broken[value] == 'A' ? 'B' : 'A';
  // Both the signature's algorithm and the digests of its references are lowered here;
  // certDigestMethod keeps its default.
  OutsideSignature sha1;
  sha1.signatureMethod = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
  sha1.digestMethod = "http://www.w3.org/2000/09/xmldsig#sha1";
  OutsideSignature rsa;
  rsa.signatureMethod = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
  // Before and after its signing time (2024-03-05).
  CertificateUse endedBefore, endedAfter;
  // The first range ends in 2021, before the signing time, so that time falls outside the
  // certificate's validity. The second runs from January 2022 to the end of December 2024 and
  // contains it, so that certificate has lapsed since but was valid at the stated time.
  endedBefore.validFrom = "2019-02-04";
  endedBefore.validTo = "2021-02-03";
  endedAfter.validFrom = "2022-01-10";
  endedAfter.validTo = "2024-12-31";
  OutsideSignature properties;
  // A uri that is not empty is left alone by CounterSigned, so this counter-signature covers the
  // outer signature's SignedProperties in place of its value.
  properties.uri = "#Podpis-1-SP";
  const std::string untrusted = "złożono certyfikatem, którego wystawca nie jest zaufany: Inne CA";
  const std::string unknown = "nie pozwala ustalić, kto go złożył";
  return {
      {"genuine", genuine, "Ewa Kontrasygnująca", "", ""},
      {"its value changed", broken, "Ewa Kontrasygnująca",
       "jest nieprawidłowy: wartość podpisu nie zgadza się z podpisanymi danymi.", unknown},
      {"by a signer of another authority", CounterSigned(statement, anna, Pki().strangerPem), "Obcy Podpisujący", "",
       untrusted},
      {"by RSA-SHA1 and SHA-1 digests", CounterSigned(statement, anna, IssueSigner("Ewa Stara", {2048}, {}), sha1),
       "Ewa Stara", "złożono algorytmem RSA-SHA1, którego się nie przyjmuje", unknown},
      {"by an RSA key of 1024 bits", CounterSigned(statement, anna, IssueSigner("Ewa Krótka", {1024}, {}), rsa),
       "Ewa Krótka", "złożono kluczem RSA o długości 1024 bitów (wymagane co najmniej 2048).", ""},
      {"by a signer whose certificate ended before it signed",
       CounterSigned(statement, anna, IssueSigner("Ewa Dawna", {}, endedBefore)), "Ewa Dawna",
       "podaje czas złożenia (SigningTime) spoza okresu ważności certyfikatu", ""},
      {"by a signer whose certificate ended after it signed",
       CounterSigned(statement, anna, IssueSigner("Ewa Wygasła", {}, endedAfter)), "Ewa Wygasła", "", "", true},
      {"of the signed properties, not the value", CounterSigned(statement, anna, ewa, properties),
       "Ewa Kontrasygnująca", "nie obejmuje wartości podpisu, który kontrasygnuje (SignatureValue).", ""},
  };
}

// Gives the time that many days from now in UTC; a negative number lies in the past, so -1 is
// 86400 seconds ago. The text has 20 characters, as in 2024-03-05T12:00:00Z, and fits the buffer
// with its NUL.
std::string SigningTimeIn(long days) {
  const time_t at = time(nullptr) + days * 24 * 3600;
  struct tm utc {};
  gmtime_r(&at, &utc);
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// The date goes into the sentence as it is passed, so the caller must write it in the form the
// message uses.
std::string LapseOf(const std::string& validTo) {
  return "złożono certyfikatem, który utracił ważność " + validTo +
         ", po czasie złożenia podanym w podpisie; ten czas (SigningTime) podaje sam podpisujący, nie potwierdza go "
         "znacznik czasu.";
}

// Co-signs one signed statement in three ways. The first row is the control, where the replacement
// puts back the same text and no message is expected; the other two tie the second signature to
// the first one's properties.
std::vector<Forgery> PropertiesBindingCases(const std::string& statement) {
  OutsideSignature first = CommonApplicationSignature("Podpis-1");
  // CommonApplicationSignature sets an RSA method, so it is replaced by ECDSA to suit the keys
  // used here; second copies it from first.
  first.signatureMethod = "http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha256";
  const std::string once = SignedAtTheEnd(statement, Pki().keyFolder + "/anna.pem", first);
  const std::string ewa = IssueSigner("Ewa Współpodpisująca", {}, {});
  OutsideSignature second = first;
  second.id = "Podpis-2";
  // Its signed information is not Podpis-1's even where it names the same properties (that would be a copy).
  second.propertiesFirst = true;
  // The template is altered before it is signed, so xmlsec1 computes digests and value over the
  // altered text. The signature therefore holds mathematically and only its link to its properties
  // is wrong. ReplaceFirst also reports when the text to be replaced is not in the template.
  const auto cosigned = [&](const std::string& from, const std::string& to) {
    std::string error;
    const std::string signedFile = SignWithXmlsec1(
        WithTemplate(once, ReplaceFirst(SignatureTemplate(second, ewa), from, to)), ewa, "Podpis-2", {}, &error);
    EXPECT_FALSE(signedFile.empty()) << error;
    return signedFile;
  };
  const std::string unbound = "nie jest podpisem XAdES: nie podpisuje swoich właściwości (SignedProperties).";
  return {
      {"its own properties", cosigned("Target=\"#Podpis-2\"", "Target=\"#Podpis-2\""), ""},
      {"properties whose Target names another signature", cosigned("Target=\"#Podpis-2\"", "Target=\"#Podpis-1\""),
       unbound},
      {"a reference to another signature's properties", cosigned("URI=\"#Podpis-2-SP\"", "URI=\"#Podpis-1-SP\""),
       unbound},
  };
}

// Runs a program with its output (both streams) in output; its exit status, -1 when it did not run.
int Run(std::vector<std::string> args, std::string* output) {
  // args is the function's own copy, so these pointers into its strings stay valid until execvp,
  // which wants writable strings and a null pointer at the end.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  // Close-on-exec makes the child's original pipe ends vanish when the program starts. The copies
  // made by dup2 do not inherit the flag and stay open as its stdout and stderr.
  if (pipe2(out, O_CLOEXEC) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(out[1], STDERR_FILENO);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails. _exit skips the exit handlers and buffered output inherited
    // from the test process. The caller sees 127 for a program that cannot be started, while -1
    // means a failed pipe, fork or wait, or an end by a signal.
    _exit(127);
  }
  // The parent's copy of the write end must go first, or read would never see the end of the
  // output. Reading to the end before waitpid matters as well: a child that fills the pipe would
  // block, and both would wait for each other.
  close(out[1]);
  output->clear();
  char buffer[4096];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) output->append(buffer, size_t(n));
  close(out[0]);
  int status = 0;
  // The test for a failed fork comes first, because waitpid with -1 would wait for some other
  // child of the process.
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Changes the fields below and leaves the rest at their defaults. The method is an RSA one, so a
// caller with another kind of key has to replace it.
OutsideSignature CommonApplicationSignature(const std::string& id) {
  OutsideSignature s;
  s.id = id;
  s.transforms = kCommonApplicationTransforms;
  s.canonicalization = "http://www.w3.org/2001/10/xml-exc-c14n#";
  s.signatureMethod = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
  return s;
}

// Leaves DigestValue, SignatureValue and X509Certificate empty for xmlsec1 to fill. The other Ids
// derive from s.id: "Podpis-1" gives "Podpis-1-SP" for the signed properties and "Podpis-1-SV" for
// the value. Fields are joined in unescaped, so transforms and the property fields have to be
// well-formed XML using the ds and xades prefixes.
std::string SignatureTemplate(const OutsideSignature& s, const std::string& keyPem) {
  const std::string digest = "<ds:DigestMethod Algorithm=\"" + s.digestMethod + "\"/>";
  std::string t = "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"" + s.id +
                  "\"><ds:SignedInfo>"
                  "<ds:CanonicalizationMethod Algorithm=\"" +
                  s.canonicalization + "\"/><ds:SignatureMethod Algorithm=\"" + s.signatureMethod + "\"/>";
  const std::string document = "<ds:Reference URI=\"" + s.uri + "\"><ds:Transforms>" + s.transforms +
                               "</ds:Transforms>" + digest + "<ds:DigestValue/></ds:Reference>";
  // Without signed properties this reference is left out together with the Object it would point
  // to; a reference to a missing Id could not be signed.
  const std::string properties =
      !s.signedProperties ? std::string()
                          : "<ds:Reference Type=\"http://uri.etsi.org/01903#SignedProperties\" URI=\"#" + s.id +
                                "-SP\"><ds:Transforms><ds:Transform "
                                "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></ds:Transforms>" +
                                digest + "<ds:DigestValue/></ds:Reference>";
  // The order changes the SignedInfo and so the signature value, but not what is signed.
  // PropertiesBindingCases uses this to keep two signatures with the same references apart.
  t += s.propertiesFirst ? properties + document : document + properties;
  // Without valueId the tag has no attribute, and the searches for the exact text
  // "<ds:SignatureValue>" elsewhere in these tests depend on that.
  t += "</ds:SignedInfo><ds:SignatureValue" + (s.valueId ? " Id=\"" + s.id + "-SV\"" : std::string()) +
       "/><ds:KeyInfo><ds:X509Data><ds:X509Certificate/></ds:X509Data></ds:KeyInfo>";
  if (s.signedProperties) {
    t += "<ds:Object><xades:QualifyingProperties xmlns:xades=\"http://uri.etsi.org/01903/v1.3.2#\" Target=\"#" + s.id +
         "\"><xades:SignedProperties Id=\"" + s.id + "-SP\"><xades:SignedSignatureProperties><xades:SigningTime>" +
         s.signingTime + "</xades:SigningTime>";
    // This digest has to be computed here, before signing: it belongs to the signed properties,
    // and xmlsec1 fills only the XML Signature elements, not XAdES ones. That is why the template
    // needs the signer's PEM file.
    if (s.certDigest)
      t += "<xades:SigningCertificate><xades:Cert><xades:CertDigest><ds:DigestMethod Algorithm=\"" +
           s.certDigestMethod + "\"/><ds:DigestValue>" + CertificateDigest(keyPem, s.certDigestMethod) +
           "</ds:DigestValue></xades:CertDigest></xades:Cert></xades:SigningCertificate>";
    // The unsigned properties follow the end of SignedProperties, outside what the "-SP" reference
    // covers, so a counter-signature in them can be filled in later. They are written only when
    // signedProperties is set.
    t += s.signedSignatureProperties + "</xades:SignedSignatureProperties></xades:SignedProperties>" +
         s.unsignedProperties + "</xades:QualifyingProperties></ds:Object>";
  }
  return t + "</ds:Signature>";
}

// Writes the document to a scratch folder, has xmlsec1 sign the template with the given Id and
// reads the result back. On failure the result is empty and error holds the program's output.
// error must not be null, since Run clears and fills it.
std::string SignWithXmlsec1(const std::string& document, const std::string& keyPem, const std::string& signatureId,
                            const std::vector<std::string>& idAttributes, std::string* error) {
  ScratchDir scratch;
  const std::string in = scratch.path() + "/szablon.xml", out = scratch.path() + "/podpisany.xml";
  WriteFile(in, document);
  // The PEM file is named twice, first as the private key and then as the certificate that goes
  // with it, so it must contain both. The Id of Signature is registered because --node-id looks
  // the signature up by it.
  std::vector<std::string> args = {"xmlsec1",      "--sign",          "--privkey-pem", keyPem + "," + keyPem,
                                   "--id-attr:Id", "Signature",       "--node-id",     signatureId,
                                   "--id-attr:Id", "SignedProperties"};
  // Each further element name gets its own --id-attr pair, needed for references to elements other
  // than the two registered above.
  for (const std::string& element : idAttributes) args.insert(args.end(), {"--id-attr:Id", element});
  args.insert(args.end(), {"--output", out, in});
  if (Run(args, error) != 0) return std::string();
  return ReadFile(out);
}

// Checks the one signature with this Id against the authority in caFile. False also covers xmlsec1
// not running at all, so output is what tells a bad signature from a missing program.
bool VerifyWithXmlsec1(const std::string& path, const std::string& caFile, const std::string& signatureId,
                       std::string* output, const std::vector<std::string>& idAttributes) {
  std::vector<std::string> args = {"xmlsec1",          "--verify",     "--trusted-pem", caFile,      "--id-attr:Id",
                                   "SignedProperties", "--id-attr:Id", "Signature",     "--node-id", signatureId};
  for (const std::string& element : idAttributes) args.insert(args.end(), {"--id-attr:Id", element});
  args.push_back(path);
  return Run(args, output) == 0;
}

// The file must already be signed with RSA PKCS #1 v1.5 and the hash that pssUri names, because
// that method's address is the text to be replaced. A pssUri containing "sha384" looks for
// "rsa-sha384"; one naming neither sha384 nor sha512 falls back to sha256.
std::string ResignedWithRsaPss(const std::string& signedFile, const std::string& keyPem, const std::string& pssUri) {
  const std::string rsa = pssUri.find("sha384") != std::string::npos   ? "sha384"
                          : pssUri.find("sha512") != std::string::npos ? "sha512"
                                                                       : "sha256";
  return Resigned(signedFile, keyPem, "http://www.w3.org/2001/04/xmldsig-more#rsa-" + rsa, pssUri, true);
}

// Changes a piece of the signed file, then makes a new value over the changed SignedInfo with
// openssl; the digests of the references stay as they were. The text searches take the first
// signature and the tree walk starts from the root's last child, so the file should hold one
// signature, at the end of the root.
std::string Resigned(const std::string& signedFile, const std::string& keyPem, const std::string& from,
                     const std::string& to, bool pssValue) {
  const std::string method = signedFile.substr(signedFile.find("SignatureMethod Algorithm=\""));
  // The hash comes from the method as it was before the replacement. Comparing with the position
  // of '>' limits the search to this tag, and a hash that is not found gives npos, the largest
  // value, so the comparison is false.
  const std::string rsa = method.find("sha384") < method.find('>')   ? "sha384"
                          : method.find("sha512") < method.find('>') ? "sha512"
                                                                     : "sha256";
  // The replacement comes before canonicalization, because the method is part of the SignedInfo
  // and the new value has to cover the new text.
  std::string text = ReplaceFirst(signedFile, from, to);
  const bool exclusive =
      text.find("CanonicalizationMethod Algorithm=\"http://www.w3.org/2001/10/xml-exc-c14n#\"") != std::string::npos;
  // The SignedInfo as its canonical XML (1.0 or exclusive, without comments) makes it, in its place.
  xmlDocPtr doc = xmlReadMemory(text.data(), int(text.size()), nullptr, nullptr, 0);
  EXPECT_TRUE(doc);
  if (!doc) return std::string();
  xmlNodePtr info = nullptr;
  // Goes backwards through the root's children to the last element that has a child element, and
  // takes its first one, which in a signature is the SignedInfo.
  for (xmlNodePtr n = xmlDocGetRootElement(doc)->last; n && !info; n = n->prev)
    if (n->type == XML_ELEMENT_NODE) info = xmlFirstElementChild(n);
  std::string canonical;
  xmlOutputBufferPtr out = xmlAllocOutputBuffer(nullptr);
  // Tells libxml2 which nodes to write: the SignedInfo itself and whatever lies below it. A
  // namespace declaration is not a full node and has no parent of its own, so the walk upwards
  // begins at the element passed along with it.
  const auto below = [](void* top, xmlNodePtr n, xmlNodePtr parent) {
    for (xmlNodePtr a = n->type == XML_NAMESPACE_DECL ? parent : n; a; a = a->parent)
      if (a == top) return 1;
    return 0;
  };
  // The zero leaves comments out and the null means no list of inclusive prefixes. The content is
  // copied before the buffer is closed, as it belongs to the buffer.
  if (info && xmlC14NExecute(doc, below, info, exclusive ? XML_C14N_EXCLUSIVE_1_0 : XML_C14N_1_0, nullptr, 0, out) >= 0)
    canonical.assign(reinterpret_cast<const char*>(xmlOutputBufferGetContent(out)), xmlOutputBufferGetSize(out));
  xmlOutputBufferClose(out);
  xmlFreeDoc(doc);
  // Also catches a failed parse of the structure or a failed canonicalization, since an empty text
  // does not begin with this tag.
  EXPECT_EQ(canonical.rfind("<ds:SignedInfo", 0), 0u) << canonical;
  ScratchDir scratch;
  const std::string data = scratch.path() + "/signedinfo", value = scratch.path() + "/value";
  WriteFile(data, canonical);
  std::string output;
  // The salt is as long as the digest, 32 bytes for SHA-256. Without these options openssl pads
  // PKCS #1 v1.5 with an RSA key, which is what pssValue false gives whatever method the file
  // names.
  std::vector<std::string> pss = {"-sigopt", "rsa_padding_mode:pss", "-sigopt", "rsa_pss_saltlen:digest"};
  if (!pssValue) pss.clear();
  std::vector<std::string> sign = {"openssl", "dgst", "-" + rsa, "-sign", keyPem, "-out", value};
  sign.insert(sign.end(), pss.begin(), pss.end());
  sign.push_back(data);
  EXPECT_EQ(0, Run(sign, &output)) << output;
  // Checks the new value at once with the same key and padding, so a failure in openssl is not
  // mistaken later for a verdict on the file.
  std::vector<std::string> verify = {"openssl", "dgst", "-" + rsa, "-prverify", keyPem, "-signature", value};
  verify.insert(verify.end(), pss.begin(), pss.end());
  verify.push_back(data);
  EXPECT_EQ(0, Run(verify, &output)) << output;
  const std::string raw = ReadFile(value);
  // A 2048-bit RSA key gives 256 bytes, so 4 * 86 + 1 = 345 places, cut to 344 once the closing
  // NUL is dropped. EVP_EncodeBlock adds no line breaks.
  std::string base64(4 * ((raw.size() + 2) / 3) + 1, '\0');
  base64.resize(size_t(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()),
                                       reinterpret_cast<const unsigned char*>(raw.data()), int(raw.size()))));
  // The search text stops before '>' so that a tag with an Id matches as well; the next '>' then
  // ends the start tag.
  const size_t valueAt = text.find('>', text.find("<ds:SignatureValue")) + 1;
  text.replace(valueAt, text.find("</ds:SignatureValue>") - valueAt, base64);
  return raw.empty() ? std::string() : text;
}

// Gives the frame of a signature without a value or key. The number takes the digest's place, so
// calls with different n differ in their SignedInfo and are not copies of one another.
std::string MinimalSignature(size_t n) {
  return "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><ds:SignedInfo><ds:CanonicalizationMethod "
         "Algorithm=\"http://www.w3.org/2001/10/xml-exc-c14n#\"/><ds:SignatureMethod "
         "Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\"/><ds:Reference URI=\"\"><ds:DigestMethod "
         "Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><ds:DigestValue>" +
         std::to_string(n) + "</ds:DigestValue></ds:Reference></ds:SignedInfo></ds:Signature>";
}

// A text that is not found fails the test and is returned unchanged, so a case cannot quietly turn
// into the unaltered file.
std::string ReplaceFirst(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Returns the element from its start tag through the first matching end tag, so one nested in
// another of the same name would be cut too early. start may hold more than the name:
// "ds:Signature " with its blank does not match ds:SignatureMethod. If the start is absent, from
// is npos and the second search fails as well.
std::string Cut(const std::string& text, const std::string& start, const std::string& end) {
  const size_t from = text.find("<" + start);
  const size_t to = text.find("</" + end + ">", from);
  EXPECT_NE(to, std::string::npos) << start;
  return to == std::string::npos ? std::string() : text.substr(from, text.find('>', to) + 1 - from);
}

// Drops the XML declaration, which may stand only at the very start of a document, so the rest can
// be put inside another element. Comments between the declaration and the root stay; blanks after
// the last '>' go.
std::string RootOf(const std::string& statement) {
  size_t at = statement.find('<');
  if (statement.compare(at, 5, "<?xml") == 0) at = statement.find('<', statement.find("?>"));
  return statement.substr(at, statement.rfind('>') + 1 - at);
}

std::string WithChangedAmount(const std::string& statement) {
  const size_t at = statement.find("KwotaA>");
  EXPECT_NE(at, std::string::npos);
  if (at == std::string::npos) return statement;
  std::string changed = statement;
  // 7 is the length of "KwotaA>", so at + 7 is the first character of the amount. With
  // "KwotaA>12.50</" the next '<' is at + 12, and 12 - 7 = 5 characters are replaced. The prefix
  // is not part of the search, so it may be whatever the statement uses.
  changed.replace(at + 7, statement.find('<', at) - at - 7, "999999999.99");
  return changed;
}

// Makes variants of one statement by editing its text. The flag is true where the change touches
// only the way the XML is written and false where the content differs.
std::vector<StatementForm> StatementForms(const std::string& written) {
  // The first element of that name, from its start tag to its end tag.
  const auto element = [&](const std::string& name) {
    // The tag must have no attributes, as '>' is expected right after the name. The 3 added to the
    // name's length counts "</" and ">", so the second position lies just past the end tag.
    const size_t start = written.find("<" + name + ">");
    EXPECT_NE(start, std::string::npos) << name;
    return std::make_pair(start, written.find("</" + name + ">", start) + name.size() + 3);
  };
  const auto cut = [&](std::pair<size_t, size_t> span, const std::string& with) {
    return written.substr(0, span.first) + with + written.substr(span.second);
  };
  // The root's name, prefix included, is read from its end tag, the last one in the file; the 2
  // skips "</".
  const std::string root = written.substr(written.rfind("</") + 2, written.rfind('>') - written.rfind("</") - 2);
  // The root's last child: the last part.
  const size_t partEnd = written.rfind("</", written.rfind("</" + root + ">") - 1);
  const std::string partName = written.substr(partEnd + 2, written.find('>', partEnd) - partEnd - 2);
  // Searches back from the part's end tag for the nearest start tag of that name. The search text
  // has no '>', so attributes are allowed, but no element inside the part may have a name that
  // begins the same way.
  const std::pair<size_t, size_t> lastPart{written.rfind("<" + partName, partEnd - 1), written.find('>', partEnd) + 1};
  const std::string part = written.substr(lastPart.first, lastPart.second - lastPart.first);
  const auto name = element("dtsf:NazwaFirmy");
  const std::string nameText = written.substr(name.first, name.second - name.first);
  // The place of the name's first character, which must be ASCII since its char value is written
  // as the character reference: 'A' becomes "&#65;".
  const size_t letter = nameText.find('>') + 1;
  const size_t declared = written.find("encoding=\"") + 10;
  const std::string encoding = written.substr(declared, written.find('"', declared) - declared);
  // Swaps the case of the letters, so "UTF-8" becomes "utf-8"; the digit and the hyphen pass
  // through unchanged.
  std::string otherCase = encoding;
  for (char& c : otherCase)
    c = std::islower(static_cast<unsigned char>(c)) ? char(std::toupper(c)) : char(std::tolower(c));
  // The CDATA row turns the first '>' and then the first "</" of the name element into the
  // section's borders. The prefix row needs two replacements, because "xmlns:tns=" has no colon
  // after tns and the first pattern misses it. The schema row adds to an existing schemaLocation
  // or, if there is none, declares one on the root.
  return {
      {"laid out anew between elements", ReplaceFirst(written, "</tns:Naglowek>", "</tns:Naglowek>\n\n  "), true},
      {"a letter written as a character reference",
       cut(name, nameText.substr(0, letter) + "&#" + std::to_string(int(nameText[letter])) + ";" +
                     nameText.substr(letter + 1)),
       true},
      {"a text in a CDATA section", cut(name, ReplaceFirst(ReplaceFirst(nameText, ">", "><![CDATA["), "</", "]]></")),
       true},
      {"the encoding's name in other letters",
       ReplaceFirst(written, "encoding=\"" + encoding, "encoding=\"" + otherCase), true},
      {"its own namespace under another prefix",
       std::regex_replace(std::regex_replace(written, std::regex("tns:"), "sf:"), std::regex("xmlns:tns="),
                          "xmlns:sf="),
       true},
      {"another place for its schemas",
       written.find("schemaLocation=\"") != std::string::npos
           ? ReplaceFirst(written, "schemaLocation=\"", "schemaLocation=\"urn:x inny.xsd ")
           : ReplaceFirst(written, "<" + root + " ",
                          "<" + root + " xmlns:xsi9=\"http://www.w3.org/2001/XMLSchema-instance\" " +
                              "xsi9:schemaLocation=\"urn:x inny.xsd\" "),
       true},
      {"another amount", WithChangedAmount(written), false},
      {"another text", cut(name, ReplaceFirst(nameText, "</", ".</")), false},
      {"a blank added to a text", cut(name, ReplaceFirst(nameText, "</", " </")), false},
      {"another header",
       cut(element("dtsf:DataSporzadzenia"), "<dtsf:DataSporzadzenia>2001-01-01</dtsf:DataSporzadzenia>"), false},
      {"a part missing", cut(lastPart, ""), false},
      {"a part added", cut(lastPart, part + part), false},
  };
}

// Each row is a file and the message expected for it. Some are signed over a misleading structure
// and so hold mathematically; others are a genuine file rearranged after signing.
std::vector<Forgery> Forgeries(const std::string& statement) {
  const std::string anna = Pki().keyFolder + "/anna.pem";
  std::string error;
  const auto outside = [&](const OutsideSignature& s, const std::string& document,
                           const std::vector<std::string>& ids) {
    std::string signedFile =
        SignWithXmlsec1(WithTemplate(document, SignatureTemplate(s, anna)), anna, s.id, ids, &error);
    EXPECT_FALSE(signedFile.empty()) << error;
    return signedFile;
  };
  const std::string genuine = SignedAtTheEnd(statement, anna);
  const std::string signature = Cut(genuine, "ds:Signature ", "ds:Signature");
  // The copy is stripped of its declaration so that it can stand inside or beside other elements,
  // and its amount is changed so that it differs from what was signed.
  const std::string copy = WithChangedAmount(RootOf(statement));
  OutsideSignature nothing;
  nothing.transforms =
      "<ds:Transform Algorithm=\"http://www.w3.org/2002/06/xmldsig-filter2\"><dsig-xpath:XPath "
      "xmlns:dsig-xpath=\"http://www.w3.org/2002/06/xmldsig-filter2\" Filter=\"subtract\">/*/*</dsig-xpath:XPath>"
      "</ds:Transform>";
  OutsideSignature noProperties, noCertificate, atCopy;
  noProperties.signedProperties = false;
  noCertificate.certDigest = false;
  // The reference finds its element by Id, so the row that uses this passes "kopia" as an element
  // whose Id attribute has to be registered.
  atCopy.uri = "#kopia";
  const std::string valueAt = "<ds:SignatureValue>";
  std::string wrongValue = genuine;
  // A reference into wrongValue, so the assignment below changes the string itself: the
  // twenty-first character of the value, to a letter that differs from the present one.
  char& digit = wrongValue[wrongValue.find(valueAt) + valueAt.size() + 20];
  digit = digit == 'A' ? 'B' : 'A';
  const std::string signer = "Podpis Podpis-1 (Anna Nowak) ";
  // The genuine signature moved elsewhere: what it signs is the same, its place is not.
  const std::string unsignedGenuine = ReplaceFirst(genuine, signature, "");
  std::string inAmount = unsignedGenuine;
  inAmount.insert(inAmount.find("KwotaA>") + 7, signature);
  std::string beforeContent = unsignedGenuine;
  size_t root = 0;  // the first element's start tag, past the declaration and comments
  // Stops at the first '<' followed by a letter. In "<?xml ...?><!-- x --><a>" the '?' and the '!'
  // are passed over and the 'a' ends the search.
  while ((root = beforeContent.find('<', root)) != std::string::npos &&
         !std::isalpha(static_cast<unsigned char>(beforeContent[root + 1])))
    ++root;
  beforeContent.insert(beforeContent.find('>', root) + 1, signature);

  // In the row with a reference by Id, the copy is put before the root's end tag, after the real
  // content, so WithChangedAmount hits the statement's own amount and the signed copy stays
  // intact. In the row with the repeated signature, the Id changed is an attribute of Signature,
  // outside its SignedInfo, so the value still matches.
  return {
      {"a reference that subtracts everything below the root",
       WithChangedAmount(SignedAtTheEnd(statement, anna, nothing)),
       signer + "używa filtra XPath innego niż odjęcie podpisów (//ds:Signature)."},
      {"no signed properties", SignedAtTheEnd(statement, anna, noProperties),
       signer + "nie jest podpisem XAdES: nie podpisuje swoich właściwości (SignedProperties)."},
      {"signed properties without the certificate's digest", SignedAtTheEnd(statement, anna, noCertificate),
       signer + "nie wskazuje certyfikatu, którym go złożono (CertDigest)."},
      {"a changed copy of the statement in an object of the signature",
       ReplaceFirst(genuine, "</ds:Signature>", "<ds:Object>" + copy + "</ds:Object></ds:Signature>"),
       signer + "zawiera kopię treści e-Sprawozdania."},
      {"a changed copy of the statement beside the root", genuine + copy,
       "Plik podpisany nie jest poprawnym dokumentem XML"},
      {"a signature inside the text of an amount", inAmount, signer + "leży poza miejscem podpisów"},
      {"a signature before the statement's content", beforeContent, signer + "leży przed treścią e-Sprawozdania"},
      {"the signed root wrapped together with a changed copy", "<koperta>" + RootOf(genuine) + copy + "</koperta>",
       signer + "leży poza miejscem podpisów"},
      {"a reference by Id to a copy, and the statement changed",
       WithChangedAmount(outside(
           atCopy, WithTemplate(statement, "<kopia Id=\"kopia\">" + RootOf(statement) + "</kopia>"), {"kopia"})),
       signer + "nie obejmuje całej treści dokumentu."},
      {"the same signature twice, with another Id",
       ReplaceFirst(genuine, "</ds:Signature>",
                    "</ds:Signature>" + ReplaceFirst(signature, "Id=\"Podpis-1\"", "Id=\"Podpis-2\"")),
       "Podpis Podpis-2 (Anna Nowak) jest kopią podpisu Podpis-1 (Anna Nowak): kopia podpisu nie jest kolejnym "
       "podpisem."},
      {"a signature value that does not match the signed data", wrongValue,
       signer + "jest nieprawidłowy: wartość podpisu nie zgadza się z podpisanymi danymi."},
  };
}

// Takes the first certificate out of the signed file, damages its DER bytes and puts it back. Some
// patterns contain the beginnings of the signer's and the issuer's names, so the file must carry a
// certificate with those names, such as Anna's.
std::vector<Forgery> MutatedCertificates(const std::string& signedFile) {
  const std::string open = "<ds:X509Certificate>", close = "</ds:X509Certificate>";
  const size_t from = signedFile.find(open) + open.size(), to = signedFile.find(close, from);
  EXPECT_NE(signedFile.find(open), std::string::npos);
  std::string base64;
  // Line breaks inside the base64 are dropped, so that its length is a multiple of four and the
  // padding stands at the very end, as the next steps need.
  for (char c : signedFile.substr(from, to - from))
    if (!std::isspace(static_cast<unsigned char>(c))) base64 += c;
  std::string der(base64.size() / 4 * 3 + 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(der.data()),
                                reinterpret_cast<const unsigned char*>(base64.data()), int(base64.size()));
  // EVP_DecodeBlock counts padding as decoded zero bytes, so the '=' signs are taken off: eight
  // characters ending in "==" report 6 and hold 4 bytes. A failed decoding returns -1, which max
  // turns into 0.
  der.resize(size_t(std::max(n, 0)) - size_t(std::count(base64.end() - 2, base64.end(), '=')));
  const auto withCertificate = [&](const std::string& changed) {
    std::string text(4 * ((changed.size() + 2) / 3) + 1, '\0');
    text.resize(size_t(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                       reinterpret_cast<const unsigned char*>(changed.data()), int(changed.size()))));
    return signedFile.substr(0, from) + text + signedFile.substr(to);
  };
  // The byte at offset past the first occurrence of the pattern set to value.
  const auto mutated = [&](std::initializer_list<int> pattern, size_t offset, int value) {
    std::string bytes;
    for (int b : pattern) bytes += char(b);
    const size_t at = der.find(bytes);
    EXPECT_NE(at, std::string::npos) << "no such bytes in the certificate";
    std::string changed = der;
    if (at != std::string::npos) changed[at + offset] = char(value);
    return withCertificate(changed);
  };
  const std::string keyless = "złożono certyfikatem, którego klucza publicznego nie można odczytać (";
  const std::string unreadable = "zawiera certyfikat, którego nie można odczytać (";
  // The length is given because the pattern contains a zero byte, at which a plain C string would
  // end. The bit flipped below lies 20 bytes from the start of the match, past the four bytes
  // searched for.
  const size_t point = der.find(std::string("\x03\x42\x00\x04", 4));
  std::string offCurve = der;
  if (point != std::string::npos) offCurve[point + 20] = char(offCurve[point + 20] ^ 0x01);
  // Two rows share the message about extensions and three the one about an unreadable certificate;
  // the text stops at the opening bracket, leaving the detail after it open. The row without a
  // common name has an empty text, as no message is named for it.
  return {
      {"its EC point off its curve", withCertificate(offCurve), keyless},
      {"its key's algorithm unknown", mutated({0x06, 0x07, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x02, 0x01}, 8, 0x05),
       keyless},
      {"its key's curve unknown", mutated({0x06, 0x08, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07}, 9, 0x7F),
       keyless},
      {"its key usage no bit string", mutated({0x55, 0x1D, 0x0F, 0x01, 0x01, 0xFF, 0x04, 0x04, 0x03}, 8, 0x04),
       "złożono certyfikatem, którego rozszerzeń nie można odczytać"},
      {"its basic constraints no sequence", mutated({0x55, 0x1D, 0x13, 0x04, 0x02, 0x30, 0x00}, 5, 0x04),
       "złożono certyfikatem, którego rozszerzeń nie można odczytać"},
      {"its name in a string type that cannot hold it", mutated({0x0C, 0x0A, 'A', 'n', 'n', 'a'}, 0, 0x1C), unreadable},
      {"its issuer's name in a string type that cannot hold it", mutated({0x0C, 0x0A, 'T', 'e', 's', 't'}, 0, 0x1C),
       unreadable},
      {"its name without a common name", mutated({0x55, 0x04, 0x03, 0x0C, 0x0A, 'A', 'n', 'n', 'a'}, 2, 0x7F), ""},
      {"cut short", withCertificate(der.substr(0, der.size() / 2)), unreadable},
  };
}

}  // namespace connector_test
