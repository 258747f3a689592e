// A signed file or signed bytes read again, listed after signing or validated after a read: each answer is what
// a fresh read of the same bytes gives, and the listing gives each signature the verdict of the whole check.
#include "tests/connector/connector_fixture.h"
#include "tests/connector/outside_signing.h"
#include "tests/connector/signature_listing.h"

namespace connector_test {
namespace {

constexpr HRESULT NTE_BAD_SIGNATURE = HR(0x80090006);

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

}  // namespace
}  // namespace connector_test
