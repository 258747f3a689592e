// The header's print methods against a recording print object and a stand-in connector (both registered
// as class objects, so they take the place of the host's print object and of the outside connector):
// what is handed over, in which order, and what the methods answer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "host/esf_cli.h"
#include "platform/com/variant_util.h"
#include "printing/printouts.h"
#include "statement/stored_xml.h"
#include "tests/statement/header_fixture.h"

namespace {

using stmt_test::StatementTest;

// A null BSTR reads as an empty text, so in the recorded calls a null argument and an empty one
// look the same. The length comes from the BSTR itself, not from a terminating zero.
std::string Utf8(BSTR s) { return s ? _com_util::ToUtf8(s, SysStringLen(s)) : std::string(); }

// The print object: remembers every call and the recordsets it is handed.
class RecordingPrint : public esf_test::ComFake<IWydruk> {
 public:
  // Not logged, unlike the other calls: a printout that asked for the default template would get
  // E_NOTIMPL and leave no trace in calls.
  [[nodiscard]] HRESULT GetDefaultTemplate(LONG, LONG*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT SetReportType(LONG type) override { return Log("SetReportType " + std::to_string(type)); }
  [[nodiscard]] HRESULT SelectTemplate(LONG t, LONG id) override {
    return Log("SelectTemplate " + std::to_string(t) + " " + std::to_string(id));
  }
  [[nodiscard]] HRESULT SetPrinter(BSTR printer) override { return Log("SetPrinter " + Utf8(printer)); }
  [[nodiscard]] HRESULT SetCopies(LONG copies) override { return Log("SetCopies " + std::to_string(copies)); }
  [[nodiscard]] HRESULT PrintDirect() override { return Log("PrintDirect"); }
  // The recordset is kept before the call is logged, so it is there even when failOn refuses the
  // call. The map holds a counted reference, which lets a test read the rows after the print
  // method has returned; a second source of the same name replaces the first.
  [[nodiscard]] HRESULT AddDataSource(_Recordset* rs, BSTR name, BSTR subreport) override {
    sources[Utf8(name)] = rs;
    return Log("AddDataSource " + Utf8(name) + " '" + Utf8(subreport) + "'");
  }
  // Just texts are written out. A value of another type is logged as '', the same as an empty
  // text.
  [[nodiscard]] HRESULT SetParameter(BSTR name, VARIANT value) override {
    return Log("SetParameter " + Utf8(name) + " '" + Utf8(value.vt == VT_BSTR ? value.bstrVal : nullptr) + "'");
  }
  [[nodiscard]] HRESULT SetOwner(IVktDataFactory* owner) override { return Log(owner ? "SetOwner" : "SetOwner null"); }
  [[nodiscard]] HRESULT Print() override { return Log("Print"); }
  [[nodiscard]] HRESULT SetPrintedObject(IVktItem* item) override {
    return Log(item ? "SetPrintedObject" : "SetPrintedObject null");
  }
  // std::to_string writes a double with six decimals, so the date 45000 is logged as
  // "45000.000000", the form the expected lists must use.
  [[nodiscard]] HRESULT SetPrintDate(DATE date) override { return Log("SetPrintDate " + std::to_string(date)); }

  // The call is recorded before it is refused, so a refused call is the last entry of calls when
  // the caller stops there. rfind with position 0 tests the start of the text alone: failOn
  // "Print" refuses "Print" and "PrintDirect" but lets "SetPrintedObject" pass.
  HRESULT Log(const std::string& call) {
    calls.push_back(call);
    return !failOn.empty() && call.rfind(failOn, 0) == 0 ? E_FAIL : S_OK;
  }
  std::vector<std::string> calls;
  std::string failOn;  // the start of the call the object refuses
  std::map<std::string, _RecordsetPtr> sources;
};

// Hands out its one print object at each creation instead of a new one, so a test inspects the
// very object the printout used. Calls and sources therefore pile up over several printouts until
// the test clears them.
class PrintFactory : public esf_test::StaticClassFactory {
 public:
  [[nodiscard]] HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    // Counted before anything can fail, so created tells how often a print object was asked for,
    // not how many were given.
    ++created;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (refuse) return (*ppv = nullptr, E_OUTOFMEMORY);
    return print.QueryInterface(riid, ppv);
  }
  RecordingPrint print;
  int created = 0;
  bool refuse = false;
};

// A signature with a fixed name and time. The name can be changed by a test before printing; each
// getter allocates a fresh BSTR, which the caller has to free.
class Signature : public esf_test::ComFake<IEsfSignatureInfo> {
 public:
  Signature(const wchar_t* name, DATE time) : name(name), time_(time) {}
  [[nodiscard]] HRESULT get_SignatureId(BSTR* id) override { return (*id = SysAllocString(L"id"), S_OK); }
  [[nodiscard]] HRESULT get_SimpleName(BSTR* out) override { return (*out = SysAllocString(name.c_str()), S_OK); }
  [[nodiscard]] HRESULT get_SigningTime(DATE* time) override { return (*time = time_, S_OK); }

  std::wstring name;

 private:
  DATE time_;
};

// An object that is no signature.
class Other : public esf_test::ComFake<IUnknown> {};

// The connector: answers two signatures around an object that is none, and notes the file it read.
class FakeConnector : public esf_test::ComFake<IEsfConnector> {
 public:
  [[nodiscard]] HRESULT SetCertificate(BSTR, BSTR) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT SetLog(IJpkConnectorLog*) override { return (++setLogs, S_OK); }
  [[nodiscard]] HRESULT SignFile(BSTR) override { return E_NOTIMPL; }
  // Path, permissions and content are noted first, before a refusal can end the call, because the
  // tests expect the file to be gone once the printout returns. With a refusal set, the reason
  // travels as COM error information and no array is made.
  [[nodiscard]] HRESULT SignatureInfo(BSTR path, SAFEARRAY** out) override {
    file = Utf8(path);
    struct stat st {};
    // Just the permission bits are kept, so they compare directly with 0600; a mode of 0 also
    // stands for a file that could not be found.
    mode = stat(file.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
    content = stmt_test::ReadFile(file);
    if (!refusal.empty()) return ComSetErrorInfo(E_FAIL, refusal.c_str(), IID_IEsfConnector);
    *out = SafeArrayCreateVector(VT_UNKNOWN, 0, 3);
    IUnknown** items = nullptr;
    EXPECT_EQ(S_OK, SafeArrayAccessData(*out, reinterpret_cast<void**>(&items)));
    IUnknown* all[] = {&first, &other, &second};
    // The array owns a reference to each of its elements and releases them when it is destroyed.
    // Without AddRef that release would take away references the members of this connector never
    // gave out.
    for (int i = 0; i < 3; ++i) (items[i] = all[i])->AddRef();
    // Ends the lock taken by SafeArrayAccessData; a locked array cannot be destroyed by the
    // caller.
    SafeArrayUnaccessData(*out);
    return S_OK;
  }
  [[nodiscard]] HRESULT ValidateSigned(BSTR, BSTR) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT AddAttachment(long, BSTR) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT SendFile(BSTR, BSTR, BSTR*, BSTR*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT GetUPO(BSTR, EsfUPOResponse*) override { return E_NOTIMPL; }

  // A DATE counts days from 30 December 1899 with the time as the fraction: 45300.5 is 2024-01-09
  // 12:00 and 45301.25 is 2024-01-10 06:00, the texts the header test expects.
  Signature first{L"Anna Kowalska", 45300.5}, second{L"Jan Żółkiewski", 45301.25};
  Other other;
  std::string file, content;
  std::wstring refusal;  // what the connector says of a file it cannot read; "" when it reads it
  unsigned mode = 0;
  int setLogs = 0;
};

// Gives the same connector each time, so its notes on the file can be read after the printout. The
// count shows whether the printout asked for a connector at all.
class ConnectorFactory : public esf_test::StaticClassFactory {
 public:
  [[nodiscard]] HRESULT CreateInstance(IUnknown*, REFIID riid, void** ppv) override {
    ++created;
    return connector.QueryInterface(riid, ppv);
  }
  FakeConnector connector;
  int created = 0;
};

// Puts both factories in the class table for the length of one test, so code that creates the
// print object or the connector by CLSID gets the recording ones. The factories are members of the
// fixture: they have to be revoked before it is destroyed, or the table would keep pointers to
// dead objects.
class PrintoutTest : public StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    ASSERT_EQ(S_OK, CoRegisterClassObject(CLSID_CoWydruk, &printFactory_, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                          &printCookie_));
    ASSERT_EQ(S_OK, CoRegisterClassObject(CLSID_CoEsfConnector, &connectorFactory_, CLSCTX_INPROC_SERVER,
                                          REGCLS_MULTIPLEUSE, &connectorCookie_));
  }
  void TearDown() override {
    CoRevokeClassObject(printCookie_);
    CoRevokeClassObject(connectorCookie_);
    // The print object lives as long as the fixture, so without this its recordsets would be
    // released only after the base class has taken down its own environment.
    printFactory_.print.sources.clear();
    StatementTest::TearDown();
  }
  // Stores the bytes as they are, without parsing them, so a test can also put a damaged document
  // in place of the signed file.
  void InsertSigned(LONG header, const std::string& bytes) {
    _variant_t blob;
    ASSERT_EQ(S_OK, MakeByteArrayVariant(bytes.data(), bytes.size(), &blob));
    esf::host::ExecuteSql(Plain(),
                          L"INSERT INTO es_WysylkaElektroniczna (sfw_IdNaglowka, sfw_Status, sfw_XMLPodpisany) "
                          L"VALUES (?, 2, ?)",
                          {_variant_t(header), blob});
  }
  // Turns a recordset into one map per row, from field name to text, so whole rows compare at once
  // and an additional or lacking field shows as a difference. A null recordset gives no rows, as
  // an empty one does: asking sources for a name never handed over ends here too.
  static std::vector<std::map<std::string, std::string>> Rows(_Recordset* rs) {
    std::vector<std::map<std::string, std::string>> rows;
    // An empty recordset stands at BOF and EOF at once, and MoveFirst would fail on it.
    if (!rs || (rs->GetBOF() && rs->GetadoEOF())) return rows;
    FieldsPtr fields = rs->GetFields();
    for (rs->MoveFirst(); !rs->GetadoEOF(); rs->MoveNext()) {
      auto& row = rows.emplace_back();
      for (LONG i = 0; i < fields->GetCount(); ++i) {
        FieldPtr f = fields->GetItem(_variant_t(i));
        _variant_t v = f->GetValue(), text;
        // Nulls become "<null>", and dates get a fixed format so that the expected text does not
        // hang on regional settings. Other values are converted into the separate variant text,
        // which keeps the BSTR alive while it is copied.
        row[_com_util::ToUtf8(std::wstring(f->GetName()))] = VariantIsNull(v) ? "<null>"
                                                             : v.vt == VT_DATE
                                                                 ? COleDateTime(v.date).Format("%Y-%m-%d %H:%M").str()
                                                                 : (text.ChangeType(VT_BSTR, &v), Utf8(text.bstrVal));
      }
    }
    return rows;
  }
  std::string LastError() { return ErrorDescription(); }

  PrintFactory printFactory_;
  ConnectorFactory connectorFactory_;
  // These two are shorthands into the factories. Members are initialised in the order of their
  // declaration, so they have to stay below the factories they refer to.
  RecordingPrint& print_ = printFactory_.print;
  FakeConnector& connector_ = connectorFactory_.connector;

 private:
  DWORD printCookie_ = 0, connectorCookie_ = 0;
};

TEST_F(PrintoutTest, HeaderPrintoutHandsOverTitleDataAndSignatures) {
  const LONG id = InsertHeader(L"Sprawozdanie", TJ_INNA, ESF_WERSJA_1_2);
  InsertSigned(id, "<podpisany/>");
  // A name longer than the field's usual size prints whole.
  const std::wstring longName = L"Jan Żółkiewski" + std::wstring(300, L'x');
  connector_.second.name = longName;
  auto h = LoadHeader(id);
  // A header printout that succeeds answers S_FALSE, while DrukujElement answers S_OK for one that
  // succeeds. A check with SUCCEEDED would not tell the two apart, so the exact value is compared.
  EXPECT_EQ(S_FALSE, h.Api()->DrukujNaglowek());
  EXPECT_EQ((std::vector<std::string>{"SetOwner", "SetReportType 436", "AddDataSource SF ''",
                                      "AddDataSource Podpisy 'Subreport1'", "SetPrintedObject", "Print"}),
            print_.calls);
  EXPECT_EQ((std::vector<std::map<std::string, std::string>>{{{"sfn_OkresOd", "2020-01-01"},
                                                              {"sfn_OkresDo", "2020-12-31"},
                                                              {"sfn_DataZatwierdzenia", "<null>"},
                                                              {"sf_KodSpr", "SprFinJednostkaInnaWZlotych"},
                                                              {"sf_KodSys", "SFJINZ"},
                                                              {"sfn_WersjaSchemy", "1-2"},
                                                              {"sfn_Wariant", "1"}}}),
            Rows(print_.sources["SF"]));
  // The connector's order; the object that is no signature is skipped.
  EXPECT_EQ((std::vector<std::map<std::string, std::string>>{
                {{"SimpleName", "Anna Kowalska"}, {"SigningTime", "2024-01-09 12:00"}},
                {{"SimpleName", _com_util::ToUtf8(longName)}, {"SigningTime", "2024-01-10 06:00"}}}),
            Rows(print_.sources["Podpisy"]));
  // The signed file as stored, readable by its owner alone while the connector reads it, gone afterwards;
  // the printout hands the connector no log.
  EXPECT_EQ("<podpisany/>", connector_.content);
  EXPECT_EQ(0600u, connector_.mode);
  struct stat st {};
  // A failing stat shows that the temporary file was removed.
  EXPECT_NE(0, stat(connector_.file.c_str(), &st));
  EXPECT_EQ(0, connector_.setLogs);
}

TEST_F(PrintoutTest, HeaderPrintoutWithoutSignedFileOrApprovedKeepsGoing) {
  const LONG id = InsertHeader(L"Zatwierdzone", TJ_MALA, ESF_WERSJA_1_0E, EsfDate(2020, 12, 31), true);
  esf::host::ExecuteSql(Plain(), L"UPDATE es_SprawozdanieFinNaglowek SET sfn_DataZatwierdzenia = ? WHERE sfn_Id = ?",
                        {_variant_t(EsfDate(2021, 3, 1), VT_DATE), _variant_t(id)});
  // Loaded after the UPDATE, so that the printed row shows the approval date just written.
  auto h = LoadHeader(id);
  EXPECT_EQ(S_FALSE, h.Api()->DrukujNaglowek());
  const auto sf = Rows(print_.sources["SF"]);
  ASSERT_EQ(1u, sf.size());
  EXPECT_EQ("2021-03-01", sf[0].at("sfn_DataZatwierdzenia"));
  EXPECT_EQ("1-0E", sf[0].at("sfn_WersjaSchemy"));
  EXPECT_TRUE(Rows(print_.sources["Podpisy"]).empty());
  // No signed file was inserted, so the connector is not even created; the signatures source just
  // has no rows.
  EXPECT_EQ(0, connectorFactory_.created);
}

// A signed file whose signatures cannot be read prints no signatures, and says why in place of them: not
// that the statement is not signed.
TEST_F(PrintoutTest, SignedDataThatCannotBeReadIsSaidSoInPlaceOfTheSignatures) {
  const LONG id = InsertHeader(L"Uszkodzone", TJ_INNA, ESF_WERSJA_1_2);
  InsertSigned(id, "<podpisany");
  connector_.refusal = L"Plik nie jest poprawnym dokumentem XML.";
  auto h = LoadHeader(id);
  EXPECT_EQ(S_FALSE, h.Api()->DrukujNaglowek());
  // The empty signatures source is still handed over. The parameter follows it, made of a fixed
  // sentence and the connector's own reason, and the printout goes on to Print.
  EXPECT_EQ((std::vector<std::string>{"SetOwner", "SetReportType 436", "AddDataSource SF ''",
                                      "AddDataSource Podpisy 'Subreport1'",
                                      "SetParameter PodpisyNieodczytane 'Podpisane dane sprawozdania są uszkodzone i "
                                      "nie można odczytać z nich podpisów: Plik nie jest poprawnym dokumentem XML.'",
                                      "SetPrintedObject", "Print"}),
            print_.calls);
  EXPECT_TRUE(Rows(print_.sources["Podpisy"]).empty());
}

TEST_F(PrintoutTest, FailuresAnswerEFailWithTheirReason) {
  auto unknownKind = LoadHeader(InsertHeader(L"Nieznany", 9, ESF_WERSJA_1_2, EsfDate(2020, 12, 31), false, 2));
  // Clears the error information of the thread, so that the text read below can only come from the
  // call under test and not from an earlier one.
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(E_FAIL, unknownKind.Api()->DrukujNaglowek());
  EXPECT_NE(std::string::npos, LastError().find("definicji e-Sprawozdania"));
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(E_FAIL, unknownKind.Api()->DrukujElement(1, 0, 1, 0, 0, nullptr, 0));
  EXPECT_NE(std::string::npos, LastError().find("definicji e-Sprawozdania"));

  printFactory_.refuse = true;
  auto h = LoadHeader(InsertHeader(L"Bez wydruku"));
  SetErrorInfo(0, nullptr);
  // The factory's E_OUTOFMEMORY does not reach the caller: the answer is E_FAIL with a text of its
  // own.
  EXPECT_EQ(E_FAIL, h.Api()->DrukujNaglowek());
  EXPECT_EQ("Nie można utworzyć obiektu wydruku.", LastError());
}

// A step the print object refuses stops the printout there, and the answer says it was not made.
TEST_F(PrintoutTest, AStepThePrintObjectRefusesStopsThePrintout) {
  auto h = LoadHeader(InsertHeader(L"Odmowa"));
  // Each entry is the start of a recorded call. "AddDataSource Podpisy" lets "AddDataSource SF"
  // through first, so the stop is tested at the second source. One header object serves all
  // rounds, which also shows that a refused printout leaves it usable.
  for (const char* step : {"SetOwner", "SetReportType", "AddDataSource Podpisy", "SetPrintedObject", "Print"}) {
    SCOPED_TRACE(step);
    print_.calls.clear();
    print_.failOn = step;
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(E_FAIL, h.Api()->DrukujNaglowek());
    EXPECT_EQ(0u, LastError().find("Nie można przygotować wydruku."));
    ASSERT_FALSE(print_.calls.empty());
    EXPECT_EQ(0u, print_.calls.back().find(step));  // nothing after it
  }
}

class ElementPrintoutTest : public PrintoutTest {
 protected:
  // The example statement, imported and saved; its header loaded.
  HeaderRef Example() {
    const LONG id = ImportExample();
    return LoadHeader(id);
  }
  // Replaces the XML of a part directly in the database, encoded as stored but not checked, so
  // that damaged text can get there. The part must already have its row, since its sfe_Id is
  // looked up and no row is added. A header loaded earlier is not refreshed; the tests load it
  // again afterwards.
  void StoreXml(LONG header, LONG part, const std::wstring& xml) {
    _RecordsetPtr rs = esf::host::QueryRecords(
        Plain(), L"SELECT sfe_Id FROM es_SprawozdanieFinElement WHERE sfe_IdNaglowka = ? AND sfe_Rodzaj = ?",
        {_variant_t(header), _variant_t(part)});
    std::vector<BYTE> bytes;
    ASSERT_EQ(S_OK, EncodeStoredXml(xml, bytes));
    _variant_t blob;
    ASSERT_EQ(S_OK, MakeByteArrayVariant(bytes.data(), bytes.size(), &blob));
    ASSERT_EQ(S_OK, AdoWritePieces(Plain(), kStoredPartPieces, LONG(rs->GetCollect(_variant_t(L"sfe_Id"))), blob));
  }
};

TEST_F(ElementPrintoutTest, BatchPrintoutSetsTemplatePrinterCopiesAndDateBeforePrintingDirectly) {
  auto h = Example();
  // The second argument, 1, chooses the batch way that ends in PrintDirect; with 0 the other tests
  // see Print. Then come 3 copies, the template pair 7 and 8, the printer and the date, each found
  // again in its own call below.
  EXPECT_EQ(S_OK, h.Api()->DrukujElement(RE_BILANS, 1, 3, 7, 8, CComBSTR(L"bilans.pdf"), 45000));
  EXPECT_EQ(
      (std::vector<std::string>{"SetOwner", "SetReportType 438", "AddDataSource SF_main ''",
                                "SetParameter Ustawa 'Bilans'", "SetParameter Informacje ''",
                                "SetParameter Jednostka 'Przykładowa Spółka Handlowa & Partnerzy Sp. z o.o.'",
                                "SetParameter DzienBilansowy '2020-12-31'", "SelectTemplate 7 8",
                                "SetPrinter bilans.pdf", "SetCopies 3", "SetPrintDate 45000.000000", "PrintDirect"}),
      print_.calls);
  const auto rows = Rows(print_.sources["SF_main"]);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ("Aktywa razem", rows.front().at("Nazwa"));
}

TEST_F(ElementPrintoutTest, AStepThePrintObjectRefusesStopsThePrintout) {
  auto h = Example();
  for (const char* step : {"SetReportType", "SetParameter Jednostka", "SelectTemplate", "PrintDirect"}) {
    SCOPED_TRACE(step);
    print_.calls.clear();
    // "SetParameter Jednostka" refuses the third parameter while Ustawa and Informacje still pass,
    // so a refusal in the middle of a run of like calls is covered too.
    print_.failOn = step;
    EXPECT_TRUE(FAILED(h.Api()->DrukujElement(RE_BILANS, 1, 3, 7, 8, CComBSTR(L"bilans.pdf"), 45000)));
    ASSERT_FALSE(print_.calls.empty());
    EXPECT_EQ(0u, print_.calls.back().find(step));  // nothing after it
  }
}

TEST_F(ElementPrintoutTest, EveryPartOfTheExampleWithItsReportType) {
  auto h = Example();
  LONG chosen = 0;
  ASSERT_EQ(S_OK, h->GetFieldLong(L"sfn_WybraneRodzaje", &chosen));
  // 0x27 is 100111 in binary: four bits set, matching the four parts printed below.
  EXPECT_EQ(0x27, chosen);  // neither changes in equity nor cash flow
  const std::pair<LONG, std::string> parts[] = {{RE_WPROWADZENIE, "SetReportType 437"},
                                                {RE_BILANS, "SetReportType 438"},
                                                {RE_RZIS, "SetReportType 438"},
                                                {RE_DODATKOWE_INFORMACJE, "SetReportType 439"}};
  for (const auto& [part, type] : parts) {
    print_.calls.clear();
    // Emptied for each part; otherwise SF_main of the balance sheet could stand in for rows the
    // next part failed to hand over.
    print_.sources.clear();
    EXPECT_EQ(S_OK, h.Api()->DrukujElement(part, 0, 1, 0, 0, nullptr, 0)) << part << LastError();
    ASSERT_GE(print_.calls.size(), 2u) << part;
    // SetOwner is the first call, so the report type is at index 1; the size check above guards
    // this access.
    EXPECT_EQ(type, print_.calls[1]);
    EXPECT_EQ("Print", print_.calls.back());
    // The example's additional information holds descriptions and no income tax.
    EXPECT_FALSE(Rows(print_.sources[part == RE_DODATKOWE_INFORMACJE ? "SF_opis" : "SF_main"]).empty()) << part;
  }
}

TEST_F(ElementPrintoutTest, NothingToPrintAndDamagedElements) {
  auto h = Example();
  LONG id = 0;
  ASSERT_EQ(S_OK, h->GetFieldLong(L"sfn_Id", &id));
  // A part the statement does not hold: S_OK, and no print object is made.
  esf::host::ExecuteSql(Plain(), L"UPDATE es_SprawozdanieFinNaglowek SET sfn_WybraneRodzaje = 2 WHERE sfn_Id = ?",
                        {_variant_t(id)});
  auto onlyBilans = LoadHeader(id);
  EXPECT_EQ(S_OK, onlyBilans.Api()->DrukujElement(RE_RZIS, 0, 1, 0, 0, nullptr, 0));
  // Counts attempts as well, so 0 proves that the printout ended before asking for a print object.
  EXPECT_EQ(0, printFactory_.created);
  // Another part's damaged XML does not stop this part; the part's own damaged XML fails with its reason.
  // A damaged introduction leaves only the entity's name out of the part's printout, and says nothing.
  StoreXml(id, RE_WPROWADZENIE, L"<zepsuty");
  auto damaged = LoadHeader(id);
  print_.calls.clear();
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(S_OK, damaged.Api()->DrukujElement(RE_BILANS, 0, 1, 0, 0, nullptr, 0)) << LastError();
  EXPECT_EQ("", LastError());
  // Compared with the batch printout, Jednostka is missing, since the entity's name comes from the
  // introduction. The balance sheet date is still there, and no template, printer, copies or print
  // date is set.
  EXPECT_EQ((std::vector<std::string>{"SetOwner", "SetReportType 438", "AddDataSource SF_main ''",
                                      "SetParameter Ustawa 'Bilans'", "SetParameter Informacje ''",
                                      "SetParameter DzienBilansowy '2020-12-31'", "Print"}),
            print_.calls);
  StoreXml(id, RE_BILANS, L"<zepsuty");
  auto broken = LoadHeader(id);
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(E_FAIL, broken.Api()->DrukujElement(RE_BILANS, 0, 1, 0, 0, nullptr, 0));
  EXPECT_NE(std::string::npos, LastError().find("Zapisany XML elementu \"Bilans\" nie jest poprawny")) << LastError();
}

}  // namespace
