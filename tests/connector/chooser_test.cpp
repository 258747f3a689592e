// The certificate chooser: what it lists and answers, and that the key file chosen is the one that signs, asked
// for its password once.
#include <filesystem>

#include "connector/core/key_pairs.h"
#include "platform/com/connpoint.h"
#include "platform/mfc/ui_actions.h"
#include "tests/connector/connector_fixture.h"
#include "tests/connector/outside_signing.h"
#include "tests/connector/signature_listing.h"
#include "tests/library_words.h"

namespace connector_test {
namespace {

CComPtr<IWyborCertyfikatu> Chooser() {
  CComPtr<IWyborCertyfikatu> chooser;
  EXPECT_EQ(CoCreateInstance(CLSID_CoWyborCertyfikatu, nullptr, CLSCTX_ALL, IID_IWyborCertyfikatu,
                             reinterpret_cast<void**>(&chooser)),
            S_OK);
  return chooser;
}

// What a choice of certificate that ends without one (E_ABORT) says in its error information.
std::string RefusedChoice(IWyborCertyfikatu* chooser) {
  CComBSTR id, unused;
  EXPECT_EQ(chooser->WybierzCertyfikat(&id, &unused), E_ABORT);
  CComPtr<IErrorInfo> info;
  CComBSTR description;
  if (GetErrorInfo(0, &info) != S_OK || !info || info->GetDescription(&description) != S_OK) {
    ADD_FAILURE() << "no error information";
    return std::string();
  }
  return _com_util::ToUtf8(description.m_str ? description.m_str : L"");
}

TEST_F(ConnectorTest, ChooserListsTheKeyPairsAndAnswersTheChosenOne) {
  std::vector<std::string> items;
  ui.OnDialog(30001).Do([&](HWND dialog) { items = UiItems(UiFindControl(dialog, 1000)); }).Select(1000, 0).Ok();
  CComPtr<IWyborCertyfikatu> chooser = Chooser();
  // The caller's sink is advised for the time of the choice.
  CComPtr<IUnknown> sink;
  ASSERT_EQ(CoCreateInstance(CLSID_CoWyborCertyfikatuSink, nullptr, CLSCTX_ALL, IID_IWyborCertyfikatuSink,
                             reinterpret_cast<void**>(&sink)),
            S_OK);
  DWORD cookie = 0;
  ASSERT_EQ(AtlAdvise(chooser, sink, IID_IWyborCertyfikatuEvents, &cookie), S_OK);
  CComBSTR id, unused;
  ASSERT_EQ(chooser->WybierzCertyfikat(&id, &unused), S_OK);
  EXPECT_EQ(AtlUnadvise(chooser, IID_IWyborCertyfikatuEvents, cookie), S_OK);
  EXPECT_EQ(_com_util::ToUtf8(id.m_str), Pki().annaThumbprint);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].rfind("Anna Nowak, wystawca: Testowe CA, ważny do ", 0), 0u) << items[0];
  EXPECT_EQ(items[1].rfind("Jan Kowalski, wystawca: Testowe CA", 0), 0u) << items[1];
  EXPECT_EQ(items[2], "piotr.p12 (certyfikat chroniony hasłem)");
}

TEST_F(ConnectorTest, ChooserOpensAProtectedFileToTellItsCertificate) {
  ui.OnDialog(30001).Select(1000, 2).Ok();
  ui.OnDialog(30002).SetText(1002, kPiotrPassword).Ok();
  CComBSTR id, unused;
  ASSERT_EQ(Chooser()->WybierzCertyfikat(&id, &unused), S_OK);
  EXPECT_EQ(_com_util::ToUtf8(id.m_str), Pki().piotrThumbprint);
}

// The password a person gave to choose a protected key is not asked again for the signing that follows:
// once per operation. The chosen pair serves that one signing only.
TEST_F(ConnectorTest, AKeyOpenedByTheChooserIsNotAskedForAgain) {
  const std::string file = Statement("mikro.xml", "mikro.xml");
  ui.OnDialog(30001).Select(1000, 2).Ok();
  ui.OnDialog(30002).SetText(1002, kPiotrPassword).Ok();
  CComBSTR id, unused;
  ASSERT_EQ(Chooser()->WybierzCertyfikat(&id, &unused), S_OK);
  ASSERT_EQ(Sign(file, _com_util::ToUtf8(id.m_str), nullptr), S_OK) << log->Last();
  EXPECT_EQ(ui.dialogs.size(), 2u);  // the chooser and one password
  EXPECT_TRUE(ui.errors.empty()) << ui.errors.front();
  EXPECT_EQ(Listing(Connector(), file).at(0).name, "Piotr Wiśniewski");

  // The next signing asks again: nothing of the first stays behind.
  ui.OnDialog(30002).Cancel();
  EXPECT_LT(Sign(file, _com_util::ToUtf8(id.m_str), nullptr), 0);
  EXPECT_EQ(ui.dialogs.size(), 3u);
  EXPECT_EQ(log->Last(), "Nie podano hasła klucza z pliku piotr.p12.");
}

// A wrong password, and then none: the answer says that the password was wrong.
TEST_F(ConnectorTest, AWrongPasswordIsNamedAsSuch) {
  const std::string file = Statement("mikro.xml", "mikro.xml");
  ui.OnDialog(30002).SetText(1002, "zle").Ok();
  ui.OnDialog(30002).Cancel();
  EXPECT_LT(Sign(file, Pki().janThumbprint, nullptr), 0);
  EXPECT_EQ(log->Last(), "Nieprawidłowe hasło klucza z pliku jan.p12.");

  ui.OnDialog(30001).Select(1000, 2).Ok();
  ui.OnDialog(30002).SetText(1002, "zle").Ok();
  ui.OnDialog(30002).Cancel();
  EXPECT_EQ(RefusedChoice(Chooser()), "Nieprawidłowe hasło klucza z pliku piotr.p12.");
}

// Two key files of one certificate, the first of them broken: its key does not decode, is another pair's, or opens
// with another password. The file chosen is the one that signs, asked for its own password once; the other is
// never opened.
TEST_F(ConnectorTest, TheKeyFileChosenSignsWhateverOtherFileHoldsItsCertificate) {
  const std::string signer = IssueSigner("Ewa Wybrana", {}, {});
  const std::string whole = ReadFile(signer);
  const size_t keyAt = whole.find("-----BEGIN PRIVATE KEY");
  ASSERT_NE(std::string::npos, keyAt);
  const std::string certificate = whole.substr(0, keyAt);
  const std::string other = ReadFile(IssueSigner("Klucz Innej Pary", {}, {}));
  const auto encrypted = [&](const std::string& password) {
    const std::string out = folder + "/klucz-" + password + ".pem";
    std::string output;
    EXPECT_EQ(0,
              connector_test::Run(
                  {"openssl", "pkey", "-in", signer, "-out", out, "-aes256", "-passout", "pass:" + password}, &output))
        << output;
    return ReadFile(out);
  };
  const std::string chosen = certificate + encrypted("dobre-haslo");
  const struct {
    const char* what;
    std::string first;
  } cases[] = {
      {"a key that does not decode", certificate + "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"},
      {"a key of another pair", certificate + other.substr(other.find("-----BEGIN PRIVATE KEY"))},
      {"another password", certificate + encrypted("inne-haslo")},
  };
  const std::string statement = Statement("mikro.xml", "mikro.xml");
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string keys = folder + "/klucze-" + std::to_string(++n);
    std::filesystem::create_directory(keys);
    WriteFile(keys + "/a-pierwszy.pem", c.first);
    WriteFile(keys + "/b-wybrany.pem", chosen);
    SetSetting(L"CertificateFolder", keys);
    const std::string signedFile = keys + "/signed.xml";
    std::filesystem::copy_file(statement, signedFile);
    std::vector<std::string> asked;
    ui.OnDialog(30001).Select(1000, 1).Ok();
    ui.OnDialog(30002)
        .Do([&](HWND dialog) { asked.push_back(UiText(UiFindControl(dialog, 1001))); })
        .SetText(1002, "dobre-haslo")
        .Ok();
    CComBSTR id, unused;
    ASSERT_EQ(S_OK, Chooser()->WybierzCertyfikat(&id, &unused));
    const std::string thumbprint = _com_util::ToUtf8(id.m_str);
    ASSERT_EQ(S_OK, Sign(signedFile, thumbprint, nullptr)) << log->Last();
    EXPECT_EQ(std::vector<std::string>{"Podaj hasło klucza z pliku b-wybrany.pem:"}, asked);
    EXPECT_EQ(S_OK, Validate(signedFile, statement)) << log->Last();
    EXPECT_EQ("Ewa Wybrana", Listing(Connector(), signedFile).at(0).name);
  }
}

// A key file that is no PKCS#12 any more (cut short, or text under its name) is listed by the chooser with
// OpenSSL's reason instead of left out without a word, and choosing it says that reason; the others are
// offered as before.
TEST_F(ConnectorTest, ADamagedKeyFileIsListedAndRefusedWithItsReason) {
  const std::string keys = folder + "/klucze";
  std::filesystem::create_directory(keys);
  std::filesystem::copy_file(Pki().keyFolder + "/piotr.p12", keys + "/piotr.p12");
  const std::string whole = ReadFile(keys + "/piotr.p12");
  WriteFile(keys + "/obciety.p12", whole.substr(0, whole.size() / 2));
  WriteFile(keys + "/tekst.pfx", "to nie jest plik PKCS#12");
  SetSetting(L"CertificateFolder", keys);
  for (int chosen : {0, 2}) {
    const std::string file = chosen == 0 ? "obciety.p12" : "tekst.pfx";
    SCOPED_TRACE(file);
    std::vector<std::string> items;
    ui.OnDialog(30001).Do([&](HWND dialog) { items = UiItems(UiFindControl(dialog, 1000)); }).Select(1000, chosen).Ok();
    const std::string said = RefusedChoice(Chooser());
    const std::string lead = "Plik " + file + " nie jest poprawnym plikiem PKCS#12: ";
    ASSERT_EQ(said.rfind(lead, 0), 0u) << said;
    const std::string reason = said.substr(lead.size(), said.size() - lead.size() - 1);
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ("", esf_test::LibraryEnglish(reason)) << reason;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[size_t(chosen)], file + " (plik uszkodzony: " + reason + ")");
    EXPECT_EQ(items[1], "piotr.p12 (certyfikat chroniony hasłem)");
  }
}

TEST_F(ConnectorTest, ChooserCancelledOrWithoutCertificatesFailsWithErrorInformation) {
  struct Case {
    const char* what;
    std::string keyFolder;
    HRESULT hr;
    std::string description;
  } cases[] = {
      {"cancelled", Pki().keyFolder, E_ABORT, "Nie wybrano certyfikatu."},
      {"empty folder", folder, E_FAIL, "W folderze " + folder + " nie ma certyfikatów do podpisu."},
      {"no setting", "", E_FAIL, "Nie wskazano folderu certyfikatów (ustawienie CertificateFolder)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetSetting(L"CertificateFolder", c.keyFolder);
    if (c.hr == E_ABORT) ui.OnDialog(30001).Cancel();
    CComPtr<IWyborCertyfikatu> chooser = Chooser();
    CComBSTR id, unused;
    EXPECT_EQ(chooser->WybierzCertyfikat(&id, &unused), c.hr);
    CComQIPtr<ISupportErrorInfo> support(chooser);
    ASSERT_TRUE(support);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IWyborCertyfikatu), S_OK);
    CComPtr<IErrorInfo> info;
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    CComBSTR description;
    EXPECT_EQ(S_OK, info->GetDescription(&description));
    EXPECT_EQ(_com_util::ToUtf8(description.m_str), c.description);
  }
}

}  // namespace
}  // namespace connector_test
