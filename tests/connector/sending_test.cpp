// Sending a package and fetching its receipt through the connector, against the loopback gateway.
#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "connector/core/gateway_protocol.h"
#include "connector/core/package.h"
#include "platform/base/clock.h"
#include "tests/connector/connector_fixture.h"
#include "tests/connector/outside_signing.h"
#include "tests/library_words.h"

namespace connector_test {
namespace {

struct Receipt {
  HRESULT hr;
  std::string status, description, upo;
};

class SendingTest : public ConnectorTest {
 protected:
  // A signed statement and its unsigned form in the test's folder.
  void SetUp() override {
    ConnectorTest::SetUp();
    statement = Statement("mikro.xml", "mikro.xml");
    signedFile = folder + "/signed.xml";
    std::filesystem::copy_file(statement, signedFile);
    ASSERT_EQ(Sign(signedFile, Pki().annaThumbprint, nullptr), S_OK) << log->Last();
    packageFile = folder + "/package.zip";
    WriteFile(packageFile, "");
  }

  void UseGateway(const GatewayProcess& gateway) {
    ASSERT_FALSE(gateway.url.empty()) << "the gateway did not start";
    SetSetting(L"GatewayUrl", gateway.url);
  }

  // SendFile through a new connector, after the attachments; the reference number or "".
  HRESULT Send(std::string* reference, const std::vector<std::pair<long, std::string>>& attachments = {}) {
    CComPtr<IEsfConnector> c = Connector();
    for (const auto& [type, path] : attachments) EXPECT_EQ(c->AddAttachment(type, CComBSTR(path.c_str())), S_OK);
    CComBSTR number, package(packageFile.c_str());
    const HRESULT hr = c->SendFile(CComBSTR(signedFile.c_str()), CComBSTR(statement.c_str()), &package.m_str, &number);
    EXPECT_EQ(_com_util::ToUtf8(package.m_str), packageFile);
    *reference = number.m_str ? _com_util::ToUtf8(number.m_str) : "";
    return hr;
  }

  Receipt Fetch(const std::string& reference) {
    EsfUPOResponse response{};
    Receipt r;
    r.hr = Connector()->GetUPO(CComBSTR(reference.c_str()), &response);
    auto take = [](BSTR& b) {
      std::string text = b ? _com_util::ToUtf8(b, SysStringLen(b)) : "<null>";
      SysFreeString(b);
      return text;
    };
    r.status = take(response.bstrStatus);
    r.description = take(response.bstrDescription);
    r.upo = take(response.bstrUPO);
    return r;
  }

  std::string statement, signedFile, packageFile;
};

// The gateway files a statement once: the same signed statement again gets the number it got the first time,
// and a sender that died mid-send learns that number by the package's digest without sending anything.
TEST_F(SendingTest, TheGatewayFilesAStatementOnceAndAnswersByItsDigest) {
  GatewayProcess gateway;
  UseGateway(gateway);
  CComPtr<IEsfConnector> c = Connector();
  CComQIPtr<IEsfSendingStatus> status(c);
  ASSERT_TRUE(status);
  CComBSTR digest;
  ASSERT_EQ(S_OK, status->PackageDigest(CComBSTR(signedFile.c_str()), &digest)) << log->Last();
  EXPECT_EQ(esf::connector::Sha256Hex(ReadFile(signedFile)), _com_util::ToUtf8(digest.m_str));

  CComBSTR none;
  EXPECT_EQ(S_FALSE, status->FindSending(digest, &none)) << log->Last();
  EXPECT_EQ(nullptr, none.m_str);
  std::string first, again;
  ASSERT_EQ(S_OK, Send(&first)) << log->Last();
  ASSERT_EQ(S_OK, Send(&again)) << log->Last();
  EXPECT_EQ(first, again);
  CComBSTR found;
  ASSERT_EQ(S_OK, status->FindSending(digest, &found)) << log->Last();
  EXPECT_EQ(first, _com_util::ToUtf8(found.m_str));
  // Numbers follow each other: the second send made no filing.
  ASSERT_EQ(0u, first.rfind("1-", 0)) << first;
  // Another statement is another filing.
  statement = Statement("mala.xml", "mala.xml");
  signedFile = folder + "/mala-signed.xml";
  std::filesystem::copy_file(statement, signedFile);
  ASSERT_EQ(Sign(signedFile, Pki().annaThumbprint, nullptr), S_OK) << log->Last();
  std::string other;
  ASSERT_EQ(S_OK, Send(&other)) << log->Last();
  EXPECT_EQ(0u, other.rfind("2-", 0)) << other;

  EXPECT_EQ(E_INVALIDARG, status->FindSending(CComBSTR(L"../upo/1"), &found));
}

// The gateway names the package it filed a statement with, and when: a package asked about by its statement's
// digest is the one filed only when it is that package (any, when the caller kept none); a package sent again
// that was filed before is dated when it was filed.
TEST_F(SendingTest, TheGatewayTellsWhichPackageItFiledAndWhen) {
  GatewayProcess gateway;
  UseGateway(gateway);
  CComPtr<IEsfConnector> c = Connector();
  CComQIPtr<IEsfSendingStatus> status(c);
  CComQIPtr<IEsfFiledPackage> filings(c);
  ASSERT_TRUE(status && filings);
  CComBSTR digest;
  ASSERT_EQ(S_OK, status->PackageDigest(CComBSTR(signedFile.c_str()), &digest)) << log->Last();
  // The same statement packed with a document: a package that was never sent.
  const std::string pdf = folder + "/uchwala.pdf", withDocument = folder + "/z-uchwala.zip";
  WriteFile(pdf, "%PDF-1.4 uchwała");
  WriteFile(withDocument, "");
  ASSERT_EQ(S_OK, c->AddAttachment(2, CComBSTR(pdf.c_str()))) << log->Last();
  ASSERT_EQ(S_OK, status->WritePackage(CComBSTR(signedFile.c_str()), CComBSTR(statement.c_str()),
                                       CComBSTR(withDocument.c_str())))
      << log->Last();
  const auto bytesOf = [](const std::string& path) {
    const std::string bytes = ReadFile(path);
    _variant_t v;
    EXPECT_EQ(S_OK, MakeByteArrayVariant(bytes.data(), bytes.size(), &v));
    return v;
  };
  const auto find = [&](const _variant_t& package, std::string* number, DATE* filed) {
    CComBSTR found;
    const HRESULT hr = filings->FindFiledPackage(digest, package, &found, filed);
    *number = found.m_str ? _com_util::ToUtf8(found.m_str) : "";
    return hr;
  };
  std::string number;
  DATE filed = 1;
  EXPECT_EQ(S_FALSE, find(_variant_t(), &number, &filed)) << log->Last();
  EXPECT_EQ("", number);
  EXPECT_EQ(0, filed);

  CComPtr<IEsfConnector> sender = Connector();
  CComBSTR sentPath(packageFile.c_str()), sentNumber;
  ASSERT_EQ(S_OK,
            sender->SendFile(CComBSTR(signedFile.c_str()), CComBSTR(statement.c_str()), &sentPath.m_str, &sentNumber))
      << log->Last();
  const std::string first = _com_util::ToUtf8(sentNumber.m_str);
  // Filed by this send: not before.
  CComQIPtr<IEsfFiledPackage> fresh(sender);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(S_FALSE, fresh->FiledBefore(&filed));
  EXPECT_EQ(0, filed);
  const struct {
    const char* what;
    _variant_t package;
    HRESULT hr;
    bool dated;
  } cases[] = {
      {"the package filed", bytesOf(packageFile), S_OK, true},
      {"another package of the statement", bytesOf(withDocument), S_FALSE, false},
      {"none kept", _variant_t(), S_OK, true},
  };
  DATE filedAt = 0;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(k.hr, find(k.package, &number, &filed)) << log->Last();
    EXPECT_EQ(first, number);
    EXPECT_EQ(k.dated, filed != 0);
    if (k.dated) filedAt = filed;
  }
  EXPECT_LT(std::fabs(filedAt - EsfNow()), 60.0 / 86400);

  // Sent again, the same package: the filing made before, at its time.
  CComPtr<IEsfConnector> again = Connector();
  CComBSTR path(packageFile.c_str()), reference;
  ASSERT_EQ(S_OK, again->SendFile(CComBSTR(signedFile.c_str()), CComBSTR(statement.c_str()), &path.m_str, &reference))
      << log->Last();
  EXPECT_EQ(first, _com_util::ToUtf8(reference.m_str));
  CComQIPtr<IEsfFiledPackage> before(again);
  ASSERT_TRUE(before);
  EXPECT_EQ(S_OK, before->FiledBefore(&filed));
  EXPECT_EQ(filedAt, filed);
}

TEST_F(SendingTest, SendsThePackageAndFetchesTheReceiptOfItsNumber) {
  GatewayProcess gateway;
  UseGateway(gateway);
  const std::string pdf = folder + "/Informacja dodatkowa.pdf";
  WriteFile(pdf, "%PDF-1.4 dodatkowe informacje");
  const std::string resolution = folder + "/uchwala.xml";
  WriteFile(resolution, "<Uchwala/>");

  std::string reference;
  ASSERT_EQ(Send(&reference, {{3, pdf}, {7, resolution}}), S_OK) << log->Last();
  EXPECT_TRUE(esf::connector::IsReferenceNumber(reference)) << reference;
  EXPECT_EQ(log->Last(), "Wysłano e-Sprawozdanie. Numer referencyjny: " + reference);

  // The package written for the caller is what was sent: the signed file and the documents, in order.
  esf::connector::Package package;
  std::string error;
  ASSERT_TRUE(esf::connector::ReadPackage(ReadFile(packageFile), &package, &error)) << error;
  EXPECT_EQ(package.statement, ReadFile(signedFile));
  ASSERT_EQ(package.attachments.size(), 2u);
  EXPECT_EQ(package.attachments[0].type, 3);
  EXPECT_EQ(package.attachments[0].name, "Informacja dodatkowa.pdf");
  EXPECT_EQ(package.attachments[0].bytes, ReadFile(pdf));
  EXPECT_EQ(package.attachments[1].type, 7);

  const Receipt receipt = Fetch(reference);
  ASSERT_EQ(receipt.hr, S_OK) << log->Last();
  EXPECT_EQ(receipt.status, "200");
  esf::connector::ReceiptIds ids;
  ASSERT_TRUE(esf::connector::ReadReceipt(receipt.upo, &ids, &error)) << error;
  EXPECT_EQ(ids.reference, reference);
  EXPECT_EQ(ids.formCode, "SprFinJednostkaMikroWZlotych");
  // It names the document it acknowledges: the signed statement, by its SHA-256.
  EXPECT_NE(
      receipt.upo.find("<SkrotDokumentu>" + esf::connector::Sha256Hex(ReadFile(signedFile)) + "</SkrotDokumentu>"),
      std::string::npos)
      << receipt.upo;
}

TEST_F(SendingTest, ReceiptAnswersOtherThanAReceiptStoreNothing) {
  struct Case {
    std::vector<std::string> options;
    int requests;  // the answer of the last one counts
    std::string status;
  } cases[] = {
      {{"--receipt-delay", "1"}, 1, "202"},
      {{"--receipt-delay", "1"}, 2, "200"},
      {{"--receipt-status", "422"}, 1, "422"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options[0] + " " + c.options[1] + " after " + std::to_string(c.requests));
    GatewayProcess gateway(c.options);
    UseGateway(gateway);
    std::string reference;
    ASSERT_EQ(Send(&reference), S_OK) << log->Last();
    Receipt receipt;
    for (int i = 0; i < c.requests; ++i) receipt = Fetch(reference);
    EXPECT_EQ(receipt.hr, S_OK) << log->Last();
    EXPECT_EQ(receipt.status, c.status);
    EXPECT_EQ(receipt.upo.empty(), c.status != "200");
  }
  GatewayProcess gateway;
  UseGateway(gateway);
  const Receipt unknown = Fetch("123-abc");
  EXPECT_EQ(unknown.hr, S_OK);
  EXPECT_EQ(unknown.status, "404");
  EXPECT_EQ(unknown.description, "Nieznany numer referencyjny.");
  EXPECT_EQ(log->Last(), "Bramka nie wydała poświadczenia odbioru (kod 404): Nieznany numer referencyjny.");
}

TEST_F(SendingTest, RefusesAReceiptForAnotherReferenceNumber) {
  GatewayProcess gateway({"--receipt-reference", "999-obcy"});
  UseGateway(gateway);
  std::string reference;
  ASSERT_EQ(Send(&reference), S_OK) << log->Last();
  const Receipt receipt = Fetch(reference);
  EXPECT_EQ(receipt.hr, E_FAIL);
  EXPECT_EQ(receipt.upo, "<null>");
  EXPECT_EQ(log->Last(), "Poświadczenie odbioru dotyczy innego numeru referencyjnego (999-obcy).");
}

TEST_F(SendingTest, FailedSendingsSayWhyAndAnswerNoNumber) {
  GatewayProcess refusing({"--refuse"});
  UseGateway(refusing);
  std::string reference;
  EXPECT_EQ(Send(&reference), E_FAIL);
  EXPECT_EQ(reference, "");
  EXPECT_EQ(log->Last(), "Bramka odrzuciła wysyłkę (kod 403): Bramka nie przyjmuje wysyłek.");

  // The gateway's certificate is checked: an authority that did not issue it is not trusted.
  GatewayProcess gateway;
  UseGateway(gateway);
  SetSetting(L"CaFile", Pki().otherCaFile);
  EXPECT_EQ(Send(&reference), E_FAIL);
  EXPECT_EQ(log->Last().rfind("Nie udało się połączyć z bramką " + gateway.url, 0), 0u) << log->Last();
  SetSetting(L"CaFile", Pki().caFile);

  // A signed file that is not the statement's is not sent at all.
  WriteFile(packageFile, "");
  const std::string current = ReadFile(statement);
  WriteFile(statement, ReadFile(std::string(ESF_TEST_DATA) + "/data/mala.xml"));
  EXPECT_EQ(Send(&reference), HR(0x80090006));
  EXPECT_EQ(log->Last(), "Podpisany plik zawiera inną treść niż e-Sprawozdanie.");
  EXPECT_EQ(ReadFile(packageFile), "");
  WriteFile(statement, current);

  SetSetting(L"GatewayUrl", "http://127.0.0.1:1/");
  EXPECT_EQ(Send(&reference), E_FAIL);
  EXPECT_EQ(log->Last(), "Adres bramki musi zaczynać się od https://: http://127.0.0.1:1/");
}

// A library call that fails while a package is made or sent stops the send with its name: an option of
// the request (the https-only rule, the peer's check), the answer's status, a digest or the package's
// size; nothing reaches the gateway, or nothing is taken from it.
TEST_F(SendingTest, ALibraryCallThatFailsStopsTheSendNamingIt) {
  GatewayProcess gateway;
  UseGateway(gateway);
  const struct {
    const char* call;
    const char* told;
  } kCases[] = {
      {"CURLOPT_PROTOCOLS_STR", "biblioteka odrzuciła CURLOPT_PROTOCOLS_STR"},
      {"CURLOPT_SSL_VERIFYPEER", "biblioteka odrzuciła CURLOPT_SSL_VERIFYPEER"},
      {"CURLOPT_POSTFIELDS", "biblioteka odrzuciła CURLOPT_POSTFIELDS"},
      {"curl_easy_getinfo", "Nie udało się odczytać odpowiedzi bramki"},
      {"EVP_Digest", "Nie można obliczyć skrótów plików paczki wysyłki."},
      {"zip_source_stat", "Nie udało się odczytać paczki wysyłki."},
  };
  for (const auto& c : kCases) {
    setenv("ESF_FAIL_AT", c.call, 1);
    std::string reference;
    const HRESULT hr = Send(&reference);
    unsetenv("ESF_FAIL_AT");
    EXPECT_EQ(E_FAIL, hr) << c.call;
    EXPECT_EQ("", reference) << c.call;
    EXPECT_NE(std::string::npos, log->Last().find(c.told)) << c.call << ": " << log->Last();
  }
  // Nothing was filed by those: the first send that goes gets the gateway's first number.
  std::string reference;
  ASSERT_EQ(S_OK, Send(&reference)) << log->Last();
  EXPECT_EQ(0u, reference.rfind("1-", 0)) << reference;
}

TEST_F(SendingTest, AnAttachmentTheConnectorCannotTakeIsRefusedNamingIt) {
  CComPtr<IEsfConnector> c = Connector();
  const std::string missing = folder + "/brak.pdf";
  EXPECT_LT(c->AddAttachment(3, CComBSTR(missing.c_str())), 0);
  EXPECT_EQ(log->Last().rfind("Nie można dołączyć dokumentu " + missing + ".", 0), 0u) << log->Last();
  WriteFile(folder + "/a.pdf", "x");
  EXPECT_EQ(c->AddAttachment(12, CComBSTR((folder + "/a.pdf").c_str())), E_INVALIDARG);
  EXPECT_EQ(log->Last(), "Nieznany typ dokumentu dodatkowego 12: " + folder + "/a.pdf.");
}

// ---- the gateway on its own ----------------------------------------------------------------------
size_t Collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// A request to the gateway's address plus path: a POST of body when given, else a GET; its status.
long Request(const std::string& url, const std::string& path, const std::string* body, std::string* answer) {
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, (url + path).c_str());
  curl_easy_setopt(curl, CURLOPT_CAINFO, Pki().caFile.c_str());
  if (body) {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(body->size()));
  }
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, answer);
  long status = 0;
  if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  return status;
}

long Post(const std::string& url, const std::string& body, std::string* answer) {
  return Request(url, "wysylka", &body, answer);
}

std::string Packed(const std::string& statement) {
  esf::connector::Package package;
  package.statement = statement;
  std::string zip, error;
  EXPECT_TRUE(esf::connector::WritePackage(package, &zip, &error)) << error;
  return zip;
}

TEST_F(SendingTest, GatewayRefusesPackagesItCannotTrust) {
  // The environment names the stranger's authority for the system's store: it counts for nothing.
  setenv("SSL_CERT_FILE", Pki().otherCaFile.c_str(), 1);
  GatewayProcess gateway;
  unsetenv("SSL_CERT_FILE");
  ASSERT_FALSE(gateway.url.empty());
  std::string tampered = ReadFile(signedFile);
  tampered.replace(tampered.find("Żółty Dąb"), 2, "Z");
  struct Case {
    std::string what;
    std::string body;
    long status;
    std::string reason;
  };
  std::vector<Case> cases = {
      {"tampered statement", Packed(tampered), 422, "Podpis Signature-1 (Anna Nowak) jest nieprawidłowy"},
      {"not a ZIP", "to nie jest paczka", 400, "Paczka nie jest poprawnym archiwum ZIP."},
  };
  // The statement is checked against the published forms before its signatures: a forgery that leaves it no
  // statement of a form is refused for that.
  const std::string noForm = "e-Sprawozdanie nie jest sprawozdaniem żadnego z opublikowanych formularzy: ";
  for (const Forgery& forgery : Forgeries(ReadFile(statement)))
    cases.push_back({forgery.what, Packed(forgery.file), 422, forgery.reason});
  const size_t forgeries = cases.size();
  // A signature that holds, by a signer of an authority the gateway is not told to trust.
  cases.push_back(
      {"a signer of another authority", Packed(SignedAtTheEnd(ReadFile(statement), Pki().strangerPem)), 422,
       "Podpis Podpis-1 (Obcy Podpisujący) złożono certyfikatem, którego wystawca nie jest zaufany: Inne CA "
       "nie należy do zaufanych wystawców certyfikatów podpisu."});
  // A signer of the trusted authority whose certificate expired after it signed: said so, not that its
  // issuer is unknown.
  CertificateUse expired;
  expired.validToDays = -1;
  cases.push_back({"an expired signer of the trusted authority",
                   Packed(SignedAtTheEnd(ReadFile(statement), IssueSigner("Ewa Dawna", {}, expired))), 422,
                   "Podpis Podpis-1 (Ewa Dawna) złożono certyfikatem, który utracił ważność "});
  // An Id longer than any signature may have, as import-signed refuses it: named by its start.
  OutsideSignature longId;
  longId.id = "P" + std::string(256, 'a');
  cases.push_back(
      {"an Id of 257 characters", Packed(SignedAtTheEnd(ReadFile(statement), Pki().keyFolder + "/anna.pem", longId)),
       422, "Podpis P" + std::string(255, 'a') + "… (Anna Nowak) ma identyfikator (Id) dłuższy niż 256 znaków."});
  // The gateway stands for the office, which judges a signer when the filing arrives: a certificate that ended
  // after it signed, which a reader of the statement takes, is refused.
  CertificateUse endedSince;
  endedSince.validFrom = "2019-02-04";
  endedSince.validTo = "2021-02-03";
  OutsideSignature archived;
  archived.signingTime = "2020-03-24T10:00:00Z";
  cases.push_back({"a signer whose certificate ended after it signed",
                   Packed(SignedAtTheEnd(ReadFile(statement), IssueSigner("Ewa Archiwalna", {}, endedSince), archived)),
                   422,
                   "Podpis Podpis-1 (Ewa Archiwalna) złożono certyfikatem, który utracił ważność 2021-02-03 (był ważny "
                   "od 2019-02-04)."});
  // One whose certificate is not valid yet: its signing time lies outside its validity too.
  CertificateUse early;
  early.validFromDays = 10;
  cases.push_back({"a signer of the trusted authority not valid yet",
                   Packed(SignedAtTheEnd(ReadFile(statement), IssueSigner("Ewa Wczesna", {}, early))), 422,
                   "Podpis Podpis-1 (Ewa Wczesna) podaje czas złożenia (SigningTime) spoza okresu ważności "
                   "certyfikatu; złożono certyfikatem, który jest ważny dopiero od "});
  // A signer of the trusted authority whose certificate breaks rules of its own and has expired: the refusal
  // says every one, what makes the signature invalid and then what keeps its signer from being trusted.
  CertificateUse faulty;
  faulty.keyUsage = "critical,keyEncipherment";
  faulty.validFromDays = -400;
  faulty.validToDays = -10;
  cases.push_back({"a signer's certificate that breaks several rules",
                   Packed(SignedAtTheEnd(ReadFile(statement), IssueSigner("Ewa Wielokrotna", {}, faulty))), 422,
                   "Podpis Podpis-1 (Ewa Wielokrotna) złożono certyfikatem, którego klucz nie służy do podpisu (brak "
                   "użycia digitalSignature i nonRepudiation); podaje czas złożenia (SigningTime) spoza okresu "
                   "ważności certyfikatu; złożono certyfikatem, który utracił ważność "});
  // Signatures of the trusted authority that a signer's certificate did not make, or weak algorithms did.
  const std::string own = folder + "/bramka.pem";
  WriteFile(own, ReadFile(Pki().serverCert) + ReadFile(Pki().serverKey));
  cases.push_back({"the gateway's own TLS key", Packed(SignedAtTheEnd(ReadFile(statement), own)), 422,
                   "Podpis Podpis-1 (127.0.0.1) złożono certyfikatem przeznaczonym do innych celów"});
  OutsideSignature sha1;
  sha1.digestMethod = "http://www.w3.org/2000/09/xmldsig#sha1";
  cases.push_back({"SHA-1 digests", Packed(SignedAtTheEnd(ReadFile(statement), Pki().keyFolder + "/anna.pem", sha1)),
                   422, "Podpis Podpis-1 (Anna Nowak) używa funkcji skrótu SHA1"});
  // Signed as they should be, but no statement of a published form.
  const std::string anna = Pki().keyFolder + "/anna.pem";
  const std::string foreign =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><x:Sprawozdanie xmlns:x=\"urn:x\"><x:Naglowek><x:KodSprawozdania>"
      "SprFinJednostkaMikroWZlotych</x:KodSprawozdania></x:Naglowek></x:Sprawozdanie>";
  cases.push_back({"a document of no published form", Packed(SignedAtTheEnd(foreign, anna)), 422, noForm});
  cases.push_back({"a statement its form's schemas refuse",
                   Packed(SignedAtTheEnd(ReplaceFirst(ReadFile(statement), ">100.00<", ">sto<"), anna)), 422, noForm});
  cases.push_back({"a statement not well-formed", Packed(ReplaceFirst(ReadFile(signedFile), "Żółty Dąb", "&bogus;")),
                   422, noForm + "nieznana encja &bogus; w elemencie NazwaFirmy"});
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    std::string body;
    EXPECT_EQ(Post(gateway.url, c.body, &body), c.status);
    esf::connector::GatewayAnswer answer;
    ASSERT_TRUE(esf::connector::ReadAnswer(body, &answer)) << body;
    const bool forgeryOfNoForm = i >= 2 && i < forgeries && answer.description.rfind(noForm, 0) == 0;
    if (!forgeryOfNoForm) {
      EXPECT_EQ(answer.description.rfind(c.reason, 0), 0u) << answer.description;
    }
    EXPECT_EQ("", esf_test::LibraryEnglish(answer.description)) << answer.description;
    EXPECT_EQ(answer.reference, "");
  }
  // The same signer's signature made elsewhere is taken.
  std::string body;
  EXPECT_EQ(Post(gateway.url, Packed(SignedAtTheEnd(ReadFile(statement), Pki().keyFolder + "/anna.pem")), &body), 201)
      << body;
}

// A signature stands after the statement's content and carries in its objects nothing but its own and
// XAdES elements: one that carries a form code is refused, and the receipt names the statement's form
// code. Before the content a signature is refused.
TEST_F(SendingTest, GatewayReadsTheFormCodeOfTheStatementNotOfASignature) {
  GatewayProcess gateway;
  UseGateway(gateway);
  const std::string good = ReadFile(signedFile);
  const std::string signature = Cut(good, "ds:Signature ", "ds:Signature");
  const std::string carrying = ReplaceFirst(
      signature, "</ds:Signature>",
      "<ds:Object><x:KodSprawozdania xmlns:x=\"urn:x\">Podrobiony</x:KodSprawozdania></ds:Object></ds:Signature>");
  std::string body;
  ASSERT_EQ(Post(gateway.url, Packed(ReplaceFirst(good, signature, carrying)), &body), 422) << body;
  esf::connector::GatewayAnswer answer;
  ASSERT_TRUE(esf::connector::ReadAnswer(body, &answer)) << body;
  EXPECT_NE(answer.description.find("zawiera w obiekcie (ds:Object) element spoza podpisu i jego właściwości XAdES: "
                                    "KodSprawozdania (urn:x)."),
            std::string::npos)
      << answer.description;
  body.clear();
  ASSERT_EQ(Post(gateway.url, Packed(good), &body), 201) << body;
  ASSERT_TRUE(esf::connector::ReadAnswer(body, &answer)) << body;
  const Receipt receipt = Fetch(answer.reference);
  esf::connector::ReceiptIds ids;
  std::string error;
  ASSERT_TRUE(esf::connector::ReadReceipt(receipt.upo, &ids, &error)) << error;
  EXPECT_EQ(ids.formCode, "SprFinJednostkaMikroWZlotych");

  const std::string moved =
      ReplaceFirst(ReplaceFirst(good, signature, ""), "<tns:Naglowek>", carrying + "<tns:Naglowek>");
  body.clear();
  EXPECT_EQ(Post(gateway.url, Packed(moved), &body), 422) << body;
  ASSERT_TRUE(esf::connector::ReadAnswer(body, &answer)) << body;
  EXPECT_NE(answer.description.find("leży przed treścią e-Sprawozdania"), std::string::npos) << answer.description;
}

// A package whose check does not end within the request's deadline is answered 503 and not filed: the
// sender that comes back later files it then.
TEST_F(SendingTest, GatewayAnswersACheckThatRunsOverLaterAndFilesNothing) {
  GatewayProcess gateway({"--request-timeout", "1"});
  UseGateway(gateway);
  // An attachment that takes milliseconds to inflate and digest: the check's millisecond has passed when
  // its package is read, however soon the gateway's loop would have seen it.
  esf::connector::Package package;
  package.statement = ReadFile(signedFile);
  package.attachments.push_back({3, "Informacja dodatkowa.pdf", std::string(size_t(32) << 20, '\0')});
  std::string zip, error;
  ASSERT_TRUE(esf::connector::WritePackage(package, &zip, &error)) << error;
  std::string body;
  EXPECT_EQ(Post(gateway.url, zip, &body), 503) << body;
  const std::string digest = esf::connector::Sha256Hex(ReadFile(signedFile));
  body.clear();
  EXPECT_EQ(Request(gateway.url, "stan/" + digest, nullptr, &body), 404) << body;
}

// A statement of more signatures than a statement carries is refused before any of them is checked, at
// once however many it holds: the gateway's check costs what the bytes cost, not the square of their
// signatures.
TEST_F(SendingTest, GatewayRefusesMoreSignaturesThanAStatementCarriesBeforeCheckingAny) {
  GatewayProcess gateway;
  UseGateway(gateway);
  for (const size_t count : {size_t(1000), size_t(16000)}) {
    SCOPED_TRACE(count);
    std::string more;
    for (size_t i = 1; i < count; ++i) more += MinimalSignature(i);
    const std::string package =
        Packed(ReplaceFirst(ReadFile(signedFile), "</tns:JednostkaMikro>", more + "</tns:JednostkaMikro>"));
    std::string body;
    const double before = gateway.ProcessorSeconds();
    EXPECT_EQ(Post(gateway.url, package, &body), 422) << body;
    // The processor time of the check, which the machine's other work does not stretch.
    const double took = gateway.ProcessorSeconds() - before;
    esf::connector::GatewayAnswer answer;
    ASSERT_TRUE(esf::connector::ReadAnswer(body, &answer)) << body;
    EXPECT_EQ(answer.description, "Plik zawiera zbyt wiele podpisów (" + std::to_string(count) +
                                      "): e-Sprawozdanie może mieć najwyżej 100 podpisów.");
    RecordProperty("processor ms: " + std::to_string(count) + " signatures", int(took * 1000));
    // With the address sanitizer: reading, parsing and counting 16,000 signatures takes about a second.
    EXPECT_LT(took, 10.0);
  }
}

// Packages made to cost the gateway much: a reference with an XPath 1.0 transform of cubic cost, and a
// value made with another key than that of the genuine signer's certificate in KeyInfo, over a statement
// grown to a few megabytes. Each is refused before anything is digested, also eight at once, while the
// gateway answers a status request at once; its time and peak memory stay within bounds.
TEST_F(SendingTest, GatewayRefusesCostlyPackagesBeforeTheirCost) {
  // Memory the address sanitizer keeps back from reuse would count as the gateway's own. A check has a minute
  // by the gateway's clock, twice its default: eight at once on a busy machine are refused for what they are,
  // not cut short into a 503.
  const std::unique_ptr<GatewayProcess> started = GatewayOwningItsMemory({"--request-timeout", "60000"});
  GatewayProcess& gateway = *started;
  ASSERT_FALSE(gateway.url.empty());
  const std::string anna = Pki().keyFolder + "/anna.pem";
  // The published forms' schemas are compiled at the first statement and kept: a genuine one first, so that
  // what follows is measured per package.
  std::string warm;
  EXPECT_EQ(Post(gateway.url, Packed(SignedAtTheEnd(ReadFile(statement), anna)), &warm), 201) << warm;
  const long before = gateway.MemoryKiB("VmRSS:");
  // The genuine signer's certificate, as her own signature carries it.
  const std::string genuine = SignedAtTheEnd(ReadFile(statement), anna);
  const std::string certificate = Cut(genuine, "ds:X509Certificate>", "ds:X509Certificate");
  const auto forged = [&](const std::string& document, const OutsideSignature& s) {
    std::string text = WithTemplate(document, SignatureTemplate(s, anna));
    text = ReplaceFirst(text, "<ds:X509Certificate/>", certificate);
    text = ReplaceFirst(text, "<ds:SignatureValue/>",
                        "<ds:SignatureValue>" + std::string(86, 'A') + "==</ds:SignatureValue>");
    for (size_t at; (at = text.find("<ds:DigestValue/>")) != std::string::npos;)
      text.replace(at, 17, "<ds:DigestValue>" + std::string(43, 'A') + "=</ds:DigestValue>");
    return Packed(text);
  };
  OutsideSignature cubic;
  cubic.transforms =
      "<ds:Transform Algorithm=\"http://www.w3.org/TR/1999/REC-xpath-19991116\"><ds:XPath>"
      "count(//node()[count(//node()[count(//node()) &gt; 0]) &gt; 0]) &gt; 0</ds:XPath></ds:Transform>";
  std::string grown = ReadFile(statement);
  std::string padding;
  for (int i = 0; i < 40000; ++i) padding += "<!-- " + std::string(80, 'x') + " -->\n";
  grown = ReplaceFirst(grown, "<tns:Naglowek>", padding + "<tns:Naglowek>");
  const struct {
    const char* what;
    std::string package;
    std::string reason;
  } cases[] = {
      {"an XPath 1.0 transform", forged(ReadFile(statement), cubic),
       "używa przekształcenia http://www.w3.org/TR/1999/REC-xpath-19991116"},
      {"another key's value over megabytes", forged(grown, OutsideSignature()),
       "jest nieprawidłowy: wartość podpisu nie zgadza się z podpisanymi danymi."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string body;
    // The gateway's processor time: a busy machine stretches the clock, not the work.
    const double start = gateway.ProcessorSeconds();
    EXPECT_EQ(Post(gateway.url, c.package, &body), 422);
    const auto took = std::chrono::milliseconds(std::lround((gateway.ProcessorSeconds() - start) * 1000));
    esf::connector::GatewayAnswer answer;
    ASSERT_TRUE(esf::connector::ReadAnswer(body, &answer)) << body;
    EXPECT_NE(answer.description.find(c.reason), std::string::npos) << answer.description;
    RecordProperty(std::string("processor ms: ") + c.what, int(took.count()));
    EXPECT_LT(took.count(), 3000) << c.what;
  }
  // A status request among eight such checks is answered while they go on, not after them: a busy machine
  // stretches the checks' seconds of work more than the request's moment. The clock bounds only a hang.
  std::vector<std::thread> attackers;
  std::atomic<int> answered{0};
  for (int i = 0; i < 8; ++i)
    attackers.emplace_back([&, i] {
      std::string body;
      EXPECT_EQ(Post(gateway.url, cases[i % 2].package, &body), 422);
      ++answered;
    });
  std::string body;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Request(gateway.url, "stan/" + std::string(64, '0'), nullptr, &body), 404);
  const int answeredBefore = answered;
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  for (std::thread& t : attackers) t.join();
  RecordProperty("ms: a status request among eight", int(took.count()));
  EXPECT_LT(answeredBefore, 8);
  EXPECT_LT(took, std::chrono::seconds(60));
  const long peak = gateway.MemoryKiB("VmHWM:");
  RecordProperty("KiB: peak memory over the start", int(peak - before));
  // Under the address sanitizer a statement of megabytes being checked holds about ten times its size.
  EXPECT_LT(peak - before, 160L * 1024) << before << " KiB at the start, " << peak << " KiB at the peak";
}

// The gateway files a statement whose counter-signature holds and whose counter-signer it trusts; any other
// it refuses, naming the counter-signature and why.
TEST_F(SendingTest, GatewayHoldsCounterSignaturesToTheRulesOfEverySignature) {
  GatewayProcess gateway;
  ASSERT_FALSE(gateway.url.empty());
  for (const CounterSignatureCase& c : CounterSignatureCases(ReadFile(statement))) {
    SCOPED_TRACE(c.what);
    std::string body;
    // The office judges a counter-signer, too, when the filing arrives.
    const std::string ended = c.endedSince ? "złożono certyfikatem, który utracił ważność 2024-12-31" : "";
    const bool holds = c.problem.empty() && c.distrust.empty() && ended.empty();
    EXPECT_EQ(Post(gateway.url, Packed(c.file), &body), holds ? 201 : 422);
    esf::connector::GatewayAnswer answer;
    ASSERT_TRUE(esf::connector::ReadAnswer(body, &answer)) << body;
    if (!holds) {
      EXPECT_EQ(answer.description.rfind("Podpis Kontrasygnata-1 (" + c.signer +
                                             ") kontrasygnujący podpis Podpis-1 (Anna Nowak) " +
                                             (c.problem.empty() ? ended + c.distrust : c.problem),
                                         0),
                0u)
          << answer.description;
      EXPECT_EQ(answer.reference, "");
    }
  }
}

// A signer's certificate changed where a reader decodes it (its key, its extensions, its names) is refused with
// its reason, and the gateway goes on answering: the genuine package after them is filed.
TEST_F(SendingTest, GatewayRefusesACertificateItCannotReadAndGoesOnAnswering) {
  GatewayProcess gateway;
  ASSERT_FALSE(gateway.url.empty());
  const std::string genuine = SignedAtTheEnd(ReadFile(statement), Pki().keyFolder + "/anna.pem");
  for (const Forgery& c : MutatedCertificates(genuine)) {
    SCOPED_TRACE(c.what);
    std::string body;
    EXPECT_EQ(Post(gateway.url, Packed(c.file), &body), 422) << body;
    esf::connector::GatewayAnswer answer;
    ASSERT_TRUE(esf::connector::ReadAnswer(body, &answer)) << body;
    EXPECT_EQ(answer.description.rfind("Podpis Podpis-1 ", 0), 0u) << answer.description;
    EXPECT_NE(answer.description.find(c.reason), std::string::npos) << answer.description;
    EXPECT_EQ(answer.reference, "");
  }
  std::string body;
  EXPECT_EQ(Post(gateway.url, Packed(genuine), &body), 201) << body;
}

// The gateway files a co-signature only with signed properties bound to it.
TEST_F(SendingTest, GatewayTakesOnlyTheSignedPropertiesBoundToTheirSignature) {
  GatewayProcess gateway;
  ASSERT_FALSE(gateway.url.empty());
  for (const Forgery& c : PropertiesBindingCases(ReadFile(statement))) {
    SCOPED_TRACE(c.what);
    std::string body;
    EXPECT_EQ(Post(gateway.url, Packed(c.file), &body), c.reason.empty() ? 201 : 422);
    esf::connector::GatewayAnswer answer;
    ASSERT_TRUE(esf::connector::ReadAnswer(body, &answer)) << body;
    if (!c.reason.empty()) {
      EXPECT_EQ(answer.description, "Podpis Podpis-2 (Ewa Współpodpisująca) " + c.reason);
    }
  }
}

// The gateway starts only with authorities for its signers that it can read.
TEST(Gateway, NeedsTheAuthoritiesOfItsSigners) {
  for (const std::vector<std::string>& options : {std::vector<std::string>{"--signer-ca", "/nonexistent/ca.pem"},
                                                  std::vector<std::string>{"--signer-ca", Pki().serverKey}}) {
    GatewayProcess gateway(options);
    EXPECT_TRUE(gateway.url.empty()) << gateway.url;
  }
}

}  // namespace
}  // namespace connector_test
