// Signing, co-signing, reading and checking signatures through the connector, and choosing the
// certificate, as the sending object calls them.
#include <openssl/pem.h>
#include <openssl/pkcs12.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "connector/core/key_pairs.h"
#include "platform/com/connpoint.h"
#include "platform/mfc/ui_actions.h"
#include "tests/clock_pin.h"
#include "tests/connector/connector_fixture.h"
#include "tests/connector/outside_signing.h"
#include "tests/library_words.h"

namespace connector_test {
namespace {

constexpr HRESULT NTE_BAD_SIGNATURE = HR(0x80090006);

struct Signature {
  std::string id, name;
  DATE time;
};

std::vector<Signature> Signatures(IEsfConnector* c, const std::string& path) {
  SAFEARRAY* array = nullptr;
  std::vector<Signature> out;
  EXPECT_EQ(c->SignatureInfo(CComBSTR(path.c_str()), &array), S_OK);
  if (!array) return out;
  LONG upper = -1;
  EXPECT_EQ(S_OK, SafeArrayGetUBound(array, 1, &upper));
  for (LONG i = 0; i <= upper; ++i) {
    CComPtr<IUnknown> item;
    EXPECT_EQ(S_OK, SafeArrayGetElement(array, &i, &item));
    CComQIPtr<IEsfSignatureInfo> info(item);
    if (!info) continue;
    CComBSTR id, name;
    DATE time = 0;
    EXPECT_EQ(S_OK, info->get_SignatureId(&id));
    EXPECT_EQ(S_OK, info->get_SimpleName(&name));
    EXPECT_EQ(S_OK, info->get_SigningTime(&time));
    out.push_back(
        {_com_util::ToUtf8(id.m_str ? id.m_str : L""), _com_util::ToUtf8(name.m_str ? name.m_str : L""), time});
  }
  SafeArrayDestroy(array);
  return out;
}

DATE At(int y, int mo, int d, int h, int mi, int s) {
  DATE date = 0;
  MakeOleDate(y, mo, d, h, mi, s, &date);
  return date;
}

bool SameSecond(DATE a, DATE b) { return std::fabs(a - b) * 86400 < 0.5; }

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST_F(ConnectorTest, SignsAndCoSignsSoThatEverySignatureHolds) {
  ClockPin clock(At(2026, 3, 31, 14, 5, 9));
  const std::string statement = Statement("mikro.xml", "mikro.xml");
  const std::string signedFile = folder + "/signed.xml";
  std::filesystem::copy_file(statement, signedFile);

  ASSERT_EQ(Sign(signedFile, Pki().annaThumbprint, nullptr), S_OK) << log->Last();
  EXPECT_EQ(log->Last(), "Podpisano e-Sprawozdanie certyfikatem: Anna Nowak.");
  EXPECT_EQ(Validate(signedFile, statement), S_OK) << log->Last();
  const std::string once = ReadFile(signedFile);

  clock.Set(At(2026, 4, 1, 8, 0, 0));
  ASSERT_EQ(Sign(signedFile, Pki().janThumbprint, kJanPassword), S_OK) << log->Last();
  EXPECT_EQ(Validate(signedFile, statement), S_OK) << log->Last();
  // The co-signature follows the first, which stays where and as it was.
  EXPECT_EQ(ReadFile(signedFile).substr(0, once.rfind("</")), once.substr(0, once.rfind("</")));
  EXPECT_TRUE(ui.dialogs.empty());  // the PIN was given and the PEM key has no password
  // A signer signs once: signing again (a signing repeated after its answer was lost) is refused, the file
  // as it was.
  const std::string cosigned = ReadFile(signedFile);
  EXPECT_LT(Sign(signedFile, Pki().annaThumbprint, nullptr), 0);
  EXPECT_EQ(log->Last(), "e-Sprawozdanie jest już podpisane certyfikatem: Anna Nowak.");
  EXPECT_EQ(cosigned, ReadFile(signedFile));

  const std::vector<Signature> found = Signatures(Connector(), signedFile);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].id, "Signature-1");
  EXPECT_EQ(found[0].name, "Anna Nowak");
  EXPECT_TRUE(SameSecond(found[0].time, At(2026, 3, 31, 14, 5, 9)));
  EXPECT_EQ(found[1].id, "Signature-2");
  EXPECT_EQ(found[1].name, "Jan Kowalski");
  EXPECT_TRUE(SameSecond(found[1].time, At(2026, 4, 1, 8, 0, 0)));
  EXPECT_TRUE(Signatures(Connector(), statement).empty());
}

// A signature that digests the whole document less itself alone (the enveloped signature, in any spelling)
// digests every signature added after it: co-signing its file is refused, naming it, and the file stays as
// it was. One that leaves every signature out takes a co-signature, and both hold.
TEST_F(ConnectorTest, CoSignsOnlyWhereEveryEarlierSignatureStillHolds) {
  const std::string statement = Statement("mikro.xml", "mikro.xml");
  const std::string text = ReadFile(statement);
  const std::string ewa = IssueSigner("Ewa Kwalifikowana", {2048}, {});
  const std::string c14n = "<ds:Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>";
  const std::string filter2 = "http://www.w3.org/2002/06/xmldsig-filter2";
  const auto subtract = [&](const std::string& expression) {
    return "<ds:Transform Algorithm=\"" + filter2 + "\"><f:XPath xmlns:f=\"" + filter2 + "\" Filter=\"subtract\">" +
           expression + "</f:XPath></ds:Transform>" + c14n;
  };
  const std::string envelopedXPath =
      "<ds:Transform Algorithm=\"http://www.w3.org/TR/1999/REC-xpath-19991116\"><ds:XPath>count(ancestor-or-self::"
      "ds:Signature | here()/ancestor::ds:Signature[1]) &gt; count(ancestor-or-self::ds:Signature)</ds:XPath>"
      "</ds:Transform>" +
      c14n;
  const struct {
    const char* what;
    std::string transforms;
    bool cosigned;
  } cases[] = {
      {"the enveloped signature", kEnvelopedTransform, false},
      {"the enveloped signature in XPath 1.0", envelopedXPath, false},
      {"filter 2.0 subtracting its own signature", subtract("here()/ancestor::ds:Signature[1]"), false},
      {"as the applications write it", kCommonApplicationTransforms, true},
      {"filter 2.0 subtracting every signature", subtract("//ds:Signature"), true},
      {"the enveloped signature, then every signature subtracted", kEnvelopedTransform + subtract("//ds:Signature"),
       true},
  };
  const std::string file = folder + "/podpisany.xml";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OutsideSignature signature = CommonApplicationSignature("Podpis-1");
    signature.transforms = c.transforms;
    const std::string signedFile = SignedAtTheEnd(text, ewa, signature);
    WriteFile(file, signedFile);
    ASSERT_EQ(Validate(file, statement), S_OK) << log->Last();
    const HRESULT hr = Sign(file, Pki().janThumbprint, kJanPassword);
    if (!c.cosigned) {
      EXPECT_LT(hr, 0);
      EXPECT_EQ(log->Last(),
                "Nie można złożyć kolejnego podpisu: podpis Podpis-1 (Ewa Kwalifikowana) obejmuje cały dokument wraz z "
                "podpisami złożonymi po nim, więc nowy podpis by go unieważnił. Podpis otaczany (Enveloped) składa "
                "się jako ostatni.");
      EXPECT_TRUE(ReadFile(file) == signedFile) << "the file changed";
      continue;
    }
    ASSERT_EQ(hr, S_OK) << log->Last();
    EXPECT_EQ(Validate(file, statement), S_OK) << log->Last();
    EXPECT_EQ(Signatures(Connector(), file).size(), 2u);
  }
}

// Another implementation reads our signatures: xmlsec1's own verifier, on each of two.
TEST_F(ConnectorTest, SignaturesVerifyWithAnIndependentVerifier) {
  const std::string signedFile = Statement("mikro.xml", "signed.xml");
  ASSERT_EQ(Sign(signedFile, Pki().janThumbprint, kJanPassword), S_OK) << log->Last();
  ASSERT_EQ(Sign(signedFile, Pki().annaThumbprint, nullptr), S_OK) << log->Last();
  for (const char* id : {"Signature-1", "Signature-2"}) {
    std::string output;
    EXPECT_TRUE(VerifyWithXmlsec1(signedFile, Pki().caFile, id, &output)) << id << ": " << output;
  }
  // The verifier does look at the one it is given: a broken second signature fails it there only.
  std::string text = ReadFile(signedFile);
  text[text.rfind("<xades:SigningTime>2") + 19] = '1';
  WriteFile(signedFile, text);
  std::string output;
  EXPECT_TRUE(VerifyWithXmlsec1(signedFile, Pki().caFile, "Signature-1", &output)) << output;
  EXPECT_FALSE(VerifyWithXmlsec1(signedFile, Pki().caFile, "Signature-2", &output)) << output;
}

// What lies beside the statement's root (comments, a processing instruction) changes which nodes a
// signature's filter takes; each signature made holds for xmlsec1 and for the check, and covers the content.
TEST_F(ConnectorTest, SignsWhateverLiesBesideTheRoot) {
  const std::string text = ReadFile(Statement("mikro.xml", "mikro.xml"));
  const size_t prolog = text.find("?>") + 2;
  const struct {
    const char* what;
    std::string file;
  } cases[] = {
      {"the root alone", text},
      {"comments beside the root", text.substr(0, prolog) + "<!-- przed -->" + text.substr(prolog) + "<!-- po -->"},
      {"a processing instruction before the root",
       text.substr(0, prolog) + "<?xml-stylesheet type=\"text/xsl\" href=\"styl.xsl\"?>" + text.substr(prolog)},
  };
  const std::string statement = folder + "/statement.xml", signedFile = folder + "/signed.xml";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(statement, c.file);
    WriteFile(signedFile, c.file);
    ASSERT_EQ(Sign(signedFile, Pki().annaThumbprint, nullptr), S_OK) << log->Last();
    std::string output;
    EXPECT_TRUE(VerifyWithXmlsec1(signedFile, Pki().caFile, "Signature-1", &output)) << output;
    EXPECT_EQ(Validate(signedFile, statement), S_OK) << log->Last();
    WriteFile(signedFile, Replace(ReadFile(signedFile), "Żółty Dąb", "Żółty Dąc"));
    EXPECT_EQ(Validate(signedFile, statement), NTE_BAD_SIGNATURE);
  }
}

TEST_F(ConnectorTest, RefusesWhatWasChangedAfterSigningWithTheReason) {
  const std::string statement = Statement("mikro.xml", "mikro.xml");
  const std::string signedFile = folder + "/signed.xml";
  std::filesystem::copy_file(statement, signedFile);
  ASSERT_EQ(Sign(signedFile, Pki().janThumbprint, kJanPassword), S_OK) << log->Last();
  const std::string good = ReadFile(signedFile);

  const std::string broken = "Podpis Signature-1 (Jan Kowalski) jest nieprawidłowy";
  struct Case {
    const char* what;
    std::string text;
    std::string reason;
  } cases[] = {
      {"one byte of the content", Replace(good, "Żółty Dąb", "Żółty Dąc"), broken},
      // Both rules it breaks are said: the time, and the value that no longer holds over it.
      {"the signing time", Replace(good, "<xades:SigningTime>2", "<xades:SigningTime>1"),
       "Podpis Signature-1 (Jan Kowalski) podaje czas złożenia (SigningTime) spoza okresu ważności certyfikatu; jest "
       "nieprawidłowy: podpisane dane zostały zmienione."},
      {"the signature value",
       Replace(good, "<ds:SignatureValue Id=\"SignatureValue-1\">", "<ds:SignatureValue Id=\"SignatureValue-1\">AAAA"),
       broken},
      {"no signature left",
       Replace(
           good,
           good.substr(good.find("<ds:Signature "), good.find("</ds:Signature>") + 15 - good.find("<ds:Signature ")),
           ""),
       "Plik nie zawiera podpisów."},
      {"a document type declaration",
       Replace(good, "<tns:JednostkaMikro ", "<!DOCTYPE x [<!ENTITY e \"e\">]><tns:JednostkaMikro "),
       "Plik podpisany nie jest poprawnym dokumentem XML"},
      // What the parser refuses is said in Polish, with the line.
      {"an undeclared prefix", Replace(good, "<xades:SigningTime>", "<q:X/><xades:SigningTime>"),
       "Plik podpisany nie jest poprawnym dokumentem XML: prefiks przestrzeni nazw q elementu X nie jest "
       "zadeklarowany w wierszu "},
      {"an unknown entity", Replace(good, "Żółty Dąb", "&bogus;"),
       "Plik podpisany nie jest poprawnym dokumentem XML: nieznana encja &bogus; w elemencie "},
      {"a file cut short", good.substr(0, good.find("Żółty Dąb")),
       "Plik podpisany nie jest poprawnym dokumentem XML: plik urywa się przed końcem elementu "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(signedFile, c.text);
    log->lines.clear();
    EXPECT_LT(Validate(signedFile, statement), 0);
    EXPECT_EQ(log->Last().rfind(c.reason, 0), 0u) << log->Last();
    EXPECT_EQ("", esf_test::LibraryEnglish(log->Last())) << log->Last();
  }
}

// A statement held as bytes is signed, listed and checked as its file would be: the same signed bytes at
// the same moment, the same signatures, the same refusal of changed content.
TEST_F(ConnectorTest, SignsListsAndChecksAStatementHeldAsBytes) {
  ClockPin clock(At(2026, 3, 31, 14, 5, 9));
  const std::string statement = Statement("mikro.xml", "mikro.xml");
  const std::string signedFile = folder + "/signed.xml";
  std::filesystem::copy_file(statement, signedFile);
  ASSERT_EQ(Sign(signedFile, Pki().janThumbprint, kJanPassword), S_OK) << log->Last();
  const std::string signedText = ReadFile(signedFile);

  const auto bytes = [](const std::string& text) {
    _variant_t v;
    EXPECT_EQ(MakeByteArrayVariant(text.data(), text.size(), &v), S_OK);
    return v;
  };
  CComPtr<IEsfConnector> c = Connector();
  CComQIPtr<IEsfSignedData> data(c);
  ASSERT_TRUE(data);
  EXPECT_EQ(S_OK, c->SetCertificate(CComBSTR(_com_util::FromUtf8(Pki().janThumbprint).c_str()),
                                    CComBSTR(_com_util::FromUtf8(kJanPassword).c_str())));
  _variant_t signing = bytes(ReadFile(statement));
  ASSERT_EQ(data->SignData(&signing), S_OK) << log->Last();
  const BYTE* made = nullptr;
  size_t size = 0;
  ASSERT_EQ(ReadByteArrayVariant(&signing, &made, &size), S_OK);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(made), size), signedText);

  SAFEARRAY* listed = nullptr;
  ASSERT_EQ(data->SignatureInfoOfData(bytes(signedText), &listed), S_OK) << log->Last();
  EXPECT_EQ(listed->rgsabound[0].cElements, 1u);
  SafeArrayDestroy(listed);
  const _variant_t unsignedBytes = bytes(ReadFile(statement));
  EXPECT_EQ(data->ValidateSignedData(bytes(signedText), unsignedBytes), S_OK) << log->Last();
  EXPECT_EQ(data->ValidateSignedData(bytes(Replace(signedText, "Żółty Dąb", "Żółty Dąc")), unsignedBytes),
            NTE_BAD_SIGNATURE);
  EXPECT_EQ(log->Last().rfind("Podpis Signature-1 (Jan Kowalski) jest nieprawidłowy", 0), 0u) << log->Last();
  EXPECT_EQ(data->ValidateSignedData(_variant_t(L"<a/>"), unsignedBytes), E_INVALIDARG);

  // A co-signature over the signed bytes leaves the first one holding.
  CComPtr<IEsfConnector> second = Connector();
  CComQIPtr<IEsfSignedData> cosigning(second);
  EXPECT_EQ(S_OK, second->SetCertificate(CComBSTR(_com_util::FromUtf8(Pki().annaThumbprint).c_str()), nullptr));
  ASSERT_EQ(cosigning->SignData(&signing), S_OK) << log->Last();
  EXPECT_EQ(cosigning->ValidateSignedData(signing, unsignedBytes), S_OK) << log->Last();
  ASSERT_EQ(cosigning->SignatureInfoOfData(signing, &listed), S_OK) << log->Last();
  EXPECT_EQ(listed->rgsabound[0].cElements, 2u);
  SafeArrayDestroy(listed);
}

// The person reads which signature failed; the error information's source and the log line before
// the message name xmlsec's call and xmlsec's own reason.
TEST_F(ConnectorTest, AFailedVerificationNamesXmlsecsCallAndReason) {
  const std::string statement = Statement("mikro.xml", "mikro.xml");
  const std::string signedFile = folder + "/signed.xml";
  std::filesystem::copy_file(statement, signedFile);
  ASSERT_EQ(Sign(signedFile, Pki().annaThumbprint, nullptr), S_OK) << log->Last();
  WriteFile(signedFile, Replace(ReadFile(signedFile), "Żółty Dąb", "Żółty Dąc"));
  log->lines.clear();
  EXPECT_EQ(Validate(signedFile, statement), NTE_BAD_SIGNATURE);
  EXPECT_EQ(log->Last().rfind("Podpis Signature-1 (Anna Nowak) jest nieprawidłowy", 0), 0u) << log->Last();
  CComPtr<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  CComBSTR description, source;
  EXPECT_EQ(S_OK, info->GetDescription(&description));
  EXPECT_EQ(S_OK, info->GetSource(&source));
  EXPECT_EQ(_com_util::ToUtf8(description.m_str), log->Last());
  const std::string detail = _com_util::ToUtf8(source.m_str ? source.m_str : L"");
  EXPECT_EQ(detail.rfind("xmlSecDSigCtxVerify", 0), 0u) << detail;
  EXPECT_NE(detail.find("xmlSec", 20), std::string::npos) << detail;  // xmlsec's own report follows
  ASSERT_EQ(log->lines.size(), 2u);
  EXPECT_EQ(log->lines[0], detail);
}

TEST_F(ConnectorTest, RefusesAValidSignatureOverAnotherStatement) {
  const std::string statement = Statement("mikro.xml", "mikro.xml");
  const std::string other = Statement("mala.xml", "mala.xml");
  ASSERT_EQ(Sign(other, Pki().annaThumbprint, nullptr), S_OK) << log->Last();
  EXPECT_EQ(Validate(other, statement), NTE_BAD_SIGNATURE);
  EXPECT_EQ(log->Last(), "Podpisany plik zawiera inną treść niż e-Sprawozdanie.");
  // The error information says the same, for callers that read it.
  CComPtr<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  CComBSTR description;
  EXPECT_EQ(S_OK, info->GetDescription(&description));
  EXPECT_EQ(_com_util::ToUtf8(description.m_str), log->Last());
}

TEST_F(ConnectorTest, AFileLaidOutAnewBeforeSigningStillMatchesTheStatement) {
  const std::string statement = Statement("mikro.xml", "mikro.xml");
  const std::string signedFile = folder + "/signed.xml";
  WriteFile(signedFile, Replace(ReadFile(statement), "<tns:Naglowek>", "\n\n    <tns:Naglowek>"));
  ASSERT_EQ(Sign(signedFile, Pki().annaThumbprint, nullptr), S_OK);
  EXPECT_EQ(Validate(signedFile, statement), S_OK) << log->Last();
}

TEST_F(ConnectorTest, AsksTheKeyPasswordThroughTheUiAndKeepsItOutOfTheLog) {
  const std::string file = Statement("mikro.xml", "mikro.xml");
  ui.OnDialog(30002).SetText(1002, "zle").Ok();
  std::string secondPrompt;
  ui.OnDialog(30002)
      .Do([&](HWND dialog) { secondPrompt = UiText(UiFindControl(dialog, 1001)); })
      .SetText(1002, kJanPassword)
      .Ok();
  ASSERT_EQ(Sign(file, Pki().janThumbprint, nullptr), S_OK) << log->Last();
  EXPECT_TRUE(ui.errors.empty());
  EXPECT_EQ(ui.dialogs.size(), 2u);
  EXPECT_EQ(secondPrompt, "Nieprawidłowe hasło. Podaj hasło klucza z pliku jan.p12:");
  for (const std::string& line : log->lines) EXPECT_EQ(line.find(kJanPassword), std::string::npos);

  // Cancelled: nothing is signed and the log says why.
  const std::string before = ReadFile(file);
  ui.OnDialog(30002).Cancel();
  EXPECT_LT(Sign(file, Pki().janThumbprint, nullptr), 0);
  EXPECT_EQ(log->Last(), "Nie podano hasła klucza z pliku jan.p12.");
  EXPECT_EQ(ReadFile(file), before);
}

TEST_F(ConnectorTest, FailuresOfSigningNameTheirCause) {
  const std::string file = Statement("mikro.xml", "mikro.xml");
  EXPECT_EQ(Sign(file, "", nullptr), E_INVALIDARG);
  EXPECT_EQ(log->Last(), "Nie wybrano certyfikatu do podpisu.");
  EXPECT_LT(Sign(file, "00112233445566778899AABBCCDDEEFF00112233", "x"), 0);
  EXPECT_EQ(log->Last().rfind("Nie znaleziono certyfikatu 00112233445566778899AABBCCDDEEFF00112233", 0), 0u)
      << log->Last();
  WriteFile(folder + "/broken.xml", "<a><b></a>");
  EXPECT_LT(Sign(folder + "/broken.xml", Pki().annaThumbprint, nullptr), 0);
  EXPECT_EQ(log->Last().rfind("Plik e-Sprawozdania nie jest poprawnym dokumentem XML", 0), 0u) << log->Last();
  EXPECT_EQ(ReadFile(folder + "/broken.xml"), "<a><b></a>");
  // Nothing is left beside the file by a failed signing.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2);
}

// A library call that fails while the signature is built stops the signing, and the log names it: an
// issuer's name never stands empty in the signed properties, nor an Id unregistered.
TEST_F(ConnectorTest, ALibraryCallThatFailsWhileBuildingTheSignatureStopsIt) {
  const std::string file = Statement("mikro.xml", "mikro.xml");
  const std::string before = ReadFile(file);
  for (const char* call : {"X509_NAME_print_ex", "xmlSetProp", "xmlAddID", "xmlAddChild"}) {
    log->lines.clear();
    setenv("ESF_FAIL_AT", call, 1);
    const HRESULT hr = Sign(file, Pki().annaThumbprint, nullptr);
    unsetenv("ESF_FAIL_AT");
    EXPECT_LT(hr, 0) << call;
    EXPECT_EQ(log->Last(), "Nie udało się utworzyć podpisu.") << call;
    std::string all;
    for (const std::string& line : log->lines) all += line + "\n";
    EXPECT_NE(all.find(call), std::string::npos) << call << ": " << all;
    EXPECT_EQ(ReadFile(file), before) << call;
  }
  ASSERT_EQ(Sign(file, Pki().annaThumbprint, nullptr), S_OK) << log->Last();
}

TEST_F(ConnectorTest, SignsWithAKeyWhoseCertificateIsProtectedToo) {
  const std::string statement = Statement("mikro.xml", "mikro.xml");
  const std::string signedFile = folder + "/signed.xml";
  std::filesystem::copy_file(statement, signedFile);
  ASSERT_EQ(Sign(signedFile, Pki().piotrThumbprint, kPiotrPassword), S_OK) << log->Last();
  EXPECT_EQ(Validate(signedFile, statement), S_OK) << log->Last();
  EXPECT_EQ(Signatures(Connector(), signedFile).at(0).name, "Piotr Wiśniewski");
}

// Key files in the older PKCS#12 encryptions, as `openssl pkcs12 -export -legacy` and older exporters write
// them (RC2-40 for the certificate, 3DES for the key; or 3DES for both), open with their password and
// sign; a wrong password is said to be wrong, and asked again.
TEST_F(ConnectorTest, AKeyFileInALegacyEncryptionOpensWithItsPasswordAndSigns) {
  const std::string signer = IssueSigner("Ewa Dawna", {2048}, {});
  FILE* pem = std::fopen(signer.c_str(), "r");
  ASSERT_TRUE(pem);
  esf::connector::X509Ptr cert(PEM_read_X509(pem, nullptr, nullptr, nullptr));
  std::fclose(pem);
  ASSERT_TRUE(cert);
  const std::string thumbprint = esf::connector::Thumbprint(cert.get());
  const struct {
    const char* what;
    std::vector<std::string> options;
  } cases[] = {
      {"RC2-40 and 3DES", {"-legacy"}},
      {"3DES throughout", {"-certpbe", "PBE-SHA1-3DES", "-keypbe", "PBE-SHA1-3DES", "-macalg", "sha1"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string keys = folder + "/klucze-" + std::to_string(++n);
    std::filesystem::create_directory(keys);
    std::vector<std::string> args = {
        "openssl",          "pkcs12", "-export",          "-in", signer, "-inkey", signer, "-passout",
        "pass:Stare-Haslo", "-out",   keys + "/stary.p12"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    std::string output;
    ASSERT_EQ(0, connector_test::Run(args, &output)) << output;
    SetSetting(L"CertificateFolder", keys);
    const std::string file = Statement("mikro.xml", n == 1 ? "mikro-1.xml" : "mikro-2.xml");

    ui.OnDialog(30002).SetText(1002, "zle").Ok();
    ui.OnDialog(30002).SetText(1002, "Stare-Haslo").Ok();
    ASSERT_EQ(Sign(file, thumbprint, nullptr), S_OK) << log->Last();
    const std::vector<Signature> made = Signatures(Connector(), file);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].name, "Ewa Dawna");

    // The file known to hold the certificate now, its wrong password is named as such.
    ui.OnDialog(30002).SetText(1002, "zle").Ok();
    ui.OnDialog(30002).Cancel();
    EXPECT_LT(Sign(file, thumbprint, nullptr), 0);
    EXPECT_EQ(log->Last(), "Nieprawidłowe hasło klucza z pliku stary.p12.");
  }
}

// One PEM file as offices keep it: the signer's certificate, its authority and the key in any order, the key
// EC (P-256, P-384) or RSA, encrypted in the traditional form (Proc-Type and DEK-Info headers), as PKCS#8 or not
// at all. Each opens with its password and signs; the signature carries the authority and holds under the root.
// The text with each line ended by CR LF.
std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n' && (out.empty() || out.back() != '\r')) out += '\r';
    out += c;
  }
  return out;
}

TEST_F(ConnectorTest, APemKeyFileSignsWhateverTheOrderAndFormOfItsBlocks) {
  constexpr char kPassword[] = "Haslo-Biura";
  const struct {
    const char* what;
    SignerKey key;
  } keys[] = {{"EC P-256", {0, "P-256"}}, {"EC P-384", {0, "P-384"}}, {"RSA", {2048}}};
  const struct {
    const char* what;
    std::vector<std::string> options;
    const char* header;  // what the key's block starts with
  } forms[] = {
      {"traditional, encrypted",
       {"-traditional", "-aes256", "-passout", std::string("pass:") + kPassword},
       "PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\nDEK-Info: AES-256-CBC,"},
      {"PKCS#8, encrypted",
       {"-aes256", "-passout", std::string("pass:") + kPassword},
       "-----BEGIN ENCRYPTED PRIVATE KEY"},
      {"unencrypted", {}, "-----BEGIN PRIVATE KEY"},
  };
  enum Block { kCertificate, kAuthority, kKey };
  const std::vector<std::vector<Block>> orders = {{kCertificate, kAuthority, kKey}, {kCertificate, kKey, kAuthority},
                                                  {kAuthority, kCertificate, kKey}, {kAuthority, kKey, kCertificate},
                                                  {kKey, kCertificate, kAuthority}, {kKey, kAuthority, kCertificate}};
  const std::string statement = Statement("mikro.xml", "mikro.xml");
  int n = 0;
  for (const auto& k : keys) {
    const IssuedChain chain = IssueUnderAuthority("Urząd Pośredni", {true}, std::string("Biuro ") + k.what, {}, k.key);
    FILE* pem = std::fopen(chain.signerPem.c_str(), "r");
    ASSERT_TRUE(pem);
    esf::connector::X509Ptr cert(PEM_read_X509(pem, nullptr, nullptr, nullptr));
    std::fclose(pem);
    ASSERT_TRUE(cert);
    const std::string thumbprint = esf::connector::Thumbprint(cert.get());
    const std::string whole = ReadFile(chain.signerPem);
    const std::string certificate = whole.substr(0, whole.find("-----BEGIN PRIVATE KEY"));
    for (const auto& f : forms) {
      const std::string keyFile = folder + "/klucz-" + std::to_string(++n) + ".pem";
      std::vector<std::string> args = {"openssl", "pkey", "-in", chain.signerPem, "-out", keyFile};
      args.insert(args.end(), f.options.begin(), f.options.end());
      std::string output;
      ASSERT_EQ(0, connector_test::Run(args, &output)) << output;
      const std::string key = ReadFile(keyFile);
      ASSERT_NE(std::string::npos, key.find(f.header)) << key;
      for (const std::vector<Block>& order : orders) {
        const std::string keys = folder + "/klucze-" + std::to_string(++n);
        std::filesystem::create_directory(keys);
        std::string file, named;
        for (Block b : order) {
          file += b == kCertificate ? certificate : b == kAuthority ? ReadFile(chain.authorityCert) : key;
          named += b == kCertificate ? " certificate" : b == kAuthority ? " authority" : " key";
        }
        // A file kept on Windows ends its lines with CR LF: every other order is written so.
        if (n % 2) file = WithCrLf(file);
        WriteFile(keys + "/biuro.pem", file);
        SetSetting(L"CertificateFolder", keys);
        const std::string signedFile = keys + "/signed.xml";
        std::filesystem::copy_file(statement, signedFile);
        SCOPED_TRACE(std::string(k.what) + ", " + f.what + ":" + named + (n % 2 ? ", CR LF" : ""));
        const size_t asked = ui.dialogs.size();
        if (!f.options.empty()) ui.OnDialog(30002).SetText(1002, kPassword).Ok();
        const HRESULT hr = Sign(signedFile, thumbprint, nullptr);
        EXPECT_EQ(S_OK, hr) << log->Last();
        if (hr != S_OK) continue;
        EXPECT_EQ(f.options.empty() ? asked : asked + 1, ui.dialogs.size());
        // Trusted is the root alone: the signature holds only with the authority it carries.
        EXPECT_EQ(Validate(signedFile, statement), S_OK) << log->Last();
        EXPECT_EQ(Signatures(Connector(), signedFile).at(0).name, std::string("Biuro ") + k.what);
      }
    }
  }
}

// A PEM key file that holds, beside the signer's certificate and key, another signer's certificate and a key of
// no certificate it holds, signs with the pair whose key matches its certificate, wherever each block stands;
// with the signer's key encrypted too, the password is asked once.
TEST_F(ConnectorTest, APemKeyFileSignsWithItsMatchingPairWhateverElseItHolds) {
  constexpr char kPassword[] = "Haslo-Biura";
  const auto blocks = [](const std::string& pem) {
    const size_t key = pem.find("-----BEGIN PRIVATE KEY");
    return std::pair(pem.substr(0, key), pem.substr(key));
  };
  const std::string signerPem = IssueSigner("Biuro Właściwe", {}, {});
  const auto [certificate, plainKey] = blocks(ReadFile(signerPem));
  const std::string otherCertificate = blocks(ReadFile(Pki().strangerPem)).first;
  const std::string strayKey = blocks(ReadFile(IssueSigner("Klucz Bez Certyfikatu", {}, {}))).second;
  const std::string encryptedFile = folder + "/zaszyfrowany.pem";
  std::string output;
  ASSERT_EQ(0, connector_test::Run({"openssl", "pkey", "-in", signerPem, "-out", encryptedFile, "-aes256", "-passout",
                                    std::string("pass:") + kPassword},
                                   &output))
      << output;
  const std::string encryptedKey = ReadFile(encryptedFile);
  esf::connector::X509Ptr cert;
  {
    FILE* pem = std::fopen(signerPem.c_str(), "r");
    ASSERT_TRUE(pem);
    cert.reset(PEM_read_X509(pem, nullptr, nullptr, nullptr));
    std::fclose(pem);
  }
  ASSERT_TRUE(cert);
  const std::string thumbprint = esf::connector::Thumbprint(cert.get());
  const std::string statement = Statement("mikro.xml", "mikro.xml");
  std::vector<int> order = {0, 1, 2, 3};  // the signer's certificate, its key, the other's certificate, the stray key
  int n = 0;
  for (bool encrypted : {false, true}) {
    const std::string parts[] = {certificate, encrypted ? encryptedKey : plainKey, otherCertificate, strayKey};
    const char* names[] = {" certificate", " key", " other's certificate", " stray key"};
    std::sort(order.begin(), order.end());
    do {
      std::string file, named;
      for (int b : order) {
        file += parts[b];
        named += names[b];
      }
      const std::string keys = folder + "/klucze-" + std::to_string(++n);
      std::filesystem::create_directory(keys);
      WriteFile(keys + "/biuro.pem", file);
      SetSetting(L"CertificateFolder", keys);
      SCOPED_TRACE(std::string(encrypted ? "encrypted:" : "unencrypted:") + named);
      const std::string signedFile = keys + "/signed.xml";
      std::filesystem::copy_file(statement, signedFile);
      const size_t asked = ui.dialogs.size();
      if (encrypted) ui.OnDialog(30002).SetText(1002, kPassword).Ok();
      const HRESULT hr = Sign(signedFile, thumbprint, nullptr);
      EXPECT_EQ(S_OK, hr) << log->Last();
      if (hr != S_OK) continue;
      EXPECT_EQ(encrypted ? asked + 1 : asked, ui.dialogs.size());
      EXPECT_EQ(Validate(signedFile, statement), S_OK) << log->Last();
      EXPECT_EQ(Signatures(Connector(), signedFile).at(0).name, "Biuro Właściwe");
    } while (std::next_permutation(order.begin(), order.end()));
  }
  // A file whose keys match none of its certificates holds no pair.
  const std::string keys = folder + "/bez-pary";
  std::filesystem::create_directory(keys);
  WriteFile(keys + "/biuro.pem", certificate + strayKey + otherCertificate);
  SetSetting(L"CertificateFolder", keys);
  const std::string signedFile = keys + "/signed.xml";
  std::filesystem::copy_file(statement, signedFile);
  EXPECT_NE(S_OK, Sign(signedFile, thumbprint, nullptr));
  EXPECT_EQ("Klucz prywatny z pliku biuro.pem nie pasuje do certyfikatu.", log->Last());
}

// A PKCS#12 key file likewise: another signer's certificate and a key of no certificate it holds, in any order
// among the signer's own, leave its pair the one whose key matches its certificate.
TEST_F(ConnectorTest, APkcs12KeyFileSignsWithItsMatchingPairWhateverElseItHolds) {
  const auto read = [](const std::string& path, esf::connector::X509Ptr* cert, esf::connector::EvpKeyPtr* key) {
    FILE* pem = std::fopen(path.c_str(), "r");
    ASSERT_TRUE(pem);
    cert->reset(PEM_read_X509(pem, nullptr, nullptr, nullptr));
    if (key) key->reset(PEM_read_PrivateKey(pem, nullptr, nullptr, nullptr));
    std::fclose(pem);
    ASSERT_TRUE(*cert);
  };
  esf::connector::X509Ptr own, other, strayCert;
  esf::connector::EvpKeyPtr ownKey, strayKey;
  read(IssueSigner("Biuro Właściwe", {}, {}), &own, &ownKey);
  read(Pki().strangerPem, &other, nullptr);
  read(IssueSigner("Klucz Bez Certyfikatu", {}, {}), &strayCert, &strayKey);
  ASSERT_TRUE(ownKey && strayKey);
  const std::string thumbprint = esf::connector::Thumbprint(own.get());
  const std::string statement = Statement("mikro.xml", "mikro.xml");
  std::vector<int> order = {0, 1, 2, 3};  // the signer's certificate, its key, the other's certificate, the stray key
  int n = 0;
  do {
    // Unencrypted bags, no MAC: a file that opens without a password.
    STACK_OF(PKCS12_SAFEBAG)* bags = nullptr;
    std::string named;
    for (int b : order) {
      const bool added = b == 0   ? PKCS12_add_cert(&bags, own.get()) != nullptr
                         : b == 1 ? PKCS12_add_key(&bags, ownKey.get(), 0, 1, -1, nullptr) != nullptr
                         : b == 2 ? PKCS12_add_cert(&bags, other.get()) != nullptr
                                  : PKCS12_add_key(&bags, strayKey.get(), 0, 1, -1, nullptr) != nullptr;
      ASSERT_TRUE(added);
      named += b == 0 ? " certificate" : b == 1 ? " key" : b == 2 ? " other's certificate" : " stray key";
    }
    STACK_OF(PKCS7)* safes = nullptr;
    ASSERT_TRUE(PKCS12_add_safe(&safes, bags, -1, 0, nullptr));
    sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
    std::unique_ptr<PKCS12, decltype(&PKCS12_free)> p12(PKCS12_add_safes(safes, 0), &PKCS12_free);
    sk_PKCS7_pop_free(safes, PKCS7_free);
    ASSERT_TRUE(p12);
    unsigned char* der = nullptr;
    const int size = i2d_PKCS12(p12.get(), &der);
    ASSERT_GT(size, 0);
    const std::string keys = folder + "/klucze-" + std::to_string(++n);
    std::filesystem::create_directory(keys);
    WriteFile(keys + "/biuro.p12", std::string(reinterpret_cast<const char*>(der), size_t(size)));
    OPENSSL_free(der);
    SetSetting(L"CertificateFolder", keys);
    SCOPED_TRACE(named);
    const std::string signedFile = keys + "/signed.xml";
    std::filesystem::copy_file(statement, signedFile);
    const HRESULT hr = Sign(signedFile, thumbprint, nullptr);
    EXPECT_EQ(S_OK, hr) << log->Last();
    if (hr != S_OK) continue;
    EXPECT_EQ(Validate(signedFile, statement), S_OK) << log->Last();
    EXPECT_EQ(Signatures(Connector(), signedFile).at(0).name, "Biuro Właściwe");
  } while (std::next_permutation(order.begin(), order.end()));
}

}  // namespace
}  // namespace connector_test
