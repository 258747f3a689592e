// The change log: the XML snapshot of an object's tables and its row in pel_Szpieg at the level the
// host sets for the object type (parameter 277).
#include "framework/objects/change_log.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "framework/objects/object_lock.h"
#include "platform/base/clock.h"
#include "tests/clock_pin.h"
#include "tests/framework/objects/change_log_host.h"
#include "tests/framework/objects/test_object.h"

namespace {

using esf_test::HostDbFixture;
using esf_test::Ref;
using esf_test::TestHost;
using esf_test::TestObject;
using esf_test::V;

// A default _variant_t is VT_EMPTY, which is a different type from the VT_NULL of a database null,
// so the type has to be set by hand.
_variant_t Null() {
  _variant_t v;
  v.vt = VT_NULL;
  return v;
}

// A recordset in memory with the fields "id" (integer) and "txt" (text) and the given rows.
_RecordsetPtr Rows(const std::vector<std::pair<_variant_t, _variant_t>>& rows) {
  _RecordsetPtr rs;
  EXPECT_EQ(S_OK, rs.CreateInstance(CLSID_AdoRecordset));
  rs->GetFields()->Append(L"id", adInteger, 4, adFldIsNullable);
  rs->GetFields()->Append(L"txt", adVarWChar, 2000, adFldIsNullable);
  // Opened with neither source nor connection: the fields appended above make up the whole
  // structure, and ADO takes new fields only while the recordset is closed.
  rs->Open(vtMissing, vtMissing, adOpenStatic, adLockBatchOptimistic, adCmdUnspecified);
  for (const auto& row : rows) {
    rs->AddNew();
    rs->PutCollect(L"id", row.first);
    rs->PutCollect(L"txt", row.second);
    rs->Update();
  }
  // The cursor stands on the last added row, so it is moved back to the first. An empty recordset
  // has no row to move to, and MoveFirst would fail on it.
  if (!rows.empty()) rs->MoveFirst();
  return rs;
}

// An object's tables, and its log face over them.
class Tables : public IPelSpyObjTables, public IPelSpyObj {
 public:
  // The position in this list is the table index the interface methods take. A pair may hold a
  // null recordset, for which GetTableRecordset returns null.
  std::vector<std::pair<std::wstring, _RecordsetPtr>> tables;
  IVktDataFactory* factory = nullptr;
  bool canLog = true;
  LONG type = 447, typeEx = 0, id = 12;

  LONG GetTableCount() override { return LONG(tables.size()); }
  std::wstring GetTableName(LONG i) override {
    return i >= 0 && i < GetTableCount() ? tables[size_t(i)].first : std::wstring();
  }
  IDispatch* GetTableRecordset(LONG i, LONG) override {
    if (i < 0 || i >= GetTableCount() || !tables[size_t(i)].second) return nullptr;
    _Recordset* rs = tables[size_t(i)].second;
    // The caller receives a reference of its own; tables keeps the one it holds.
    rs->AddRef();
    return rs;
  }
  IVktDataFactory* GetDataFactory() override {
    // factory is only borrowed from the host, so a reference is added for the caller, who releases
    // it.
    if (factory) factory->AddRef();
    return factory;
  }

  bool CanLog() override { return canLog; }
  LONG GetLogObjectId() override { return id; }
  LONG GetLogType() override { return type; }
  LONG GetLogTypeEx() override { return typeEx; }
  [[nodiscard]] HRESULT GetLogObjectName(std::wstring& text, LONG) override {
    text = L"Sprawozdanie 2019";
    return S_OK;
  }
  [[nodiscard]] HRESULT GetSnapshotXml(std::string& text, LONG level, LONG operation) override {
    // The snapshot is built from this same object through its IPelSpyObjTables face, so changing
    // tables changes what the log writes.
    text = BuildSnapshotXml(this, level, operation);
    return S_OK;
  }
};

// ---- the snapshot text ---------------------------------------------------------------------------
TEST(ChangeLogSnapshot, LayoutEscapingAndEmptyElements) {
  // Each table stands for one case. In t_A a text of blanks only becomes an empty element, while
  // blanks around other text are kept. t_B has no rows and is left out, and so is the nameless
  // table although it has a row. t_C shows that a row of nulls is still written, with empty
  // elements.
  Tables object;
  object.tables = {{L"t_A", Rows({{V(1), _variant_t(L"  \t ")}, {V(2), _variant_t(L" a<b&c> ")}})},
                   {L"t_B", Rows({})},
                   {L"", Rows({{V(5), Null()}})},
                   {L"t_C", Rows({{Null(), Null()}})}};
  const std::string v = GetProgramVersionText();
  EXPECT_EQ(
      "<?xml version=\"1.0\" encoding=\"iso-8859-2\"?>\r\n"
      "<tabele>\r\n"
      "\t<wersja>" +
          v +
          "</wersja>\r\n"
          "\t<t_A>\r\n"
          "\t\t<wiersz>\r\n"
          "\t\t\t<id>1</id>\r\n"
          "\t\t\t<txt/>\r\n"
          "\t\t</wiersz>\r\n"
          "\t\t<wiersz>\r\n"
          "\t\t\t<id>2</id>\r\n"
          "\t\t\t<txt> a&lt;b&amp;c&gt; </txt>\r\n"
          "\t\t</wiersz>\r\n"
          "\t</t_A>\r\n"
          "\t<t_C>\r\n"
          "\t\t<wiersz>\r\n"
          "\t\t\t<id/>\r\n"
          "\t\t\t<txt/>\r\n"
          "\t\t</wiersz>\r\n"
          "\t</t_C>\r\n"
          "</tabele>\r\n",
      BuildSnapshotXml(&object, 2, 0));
  // Level 1: the first table only.
  const std::string first = BuildSnapshotXml(&object, 1, 0);
  EXPECT_NE(std::string::npos, first.find("<t_A>"));
  EXPECT_EQ(std::string::npos, first.find("<t_C>"));
  // With an empty version text the comparison above would pass without showing that a version is
  // written.
  EXPECT_FALSE(v.empty());
}

// Building a snapshot walks through every row, yet the object may be in use at the time, so its
// cursors must come back. The four recordsets cover a middle row, past the end, before the
// beginning and no rows at all.
TEST(ChangeLogSnapshot, RecordsetsAreLeftWhereTheyStood) {
  Tables object;
  _RecordsetPtr five = Rows({{V(1), Null()}, {V(2), Null()}, {V(3), Null()}, {V(4), Null()}, {V(5), Null()}});
  _RecordsetPtr atEnd = Rows({{V(1), Null()}, {V(2), Null()}});
  _RecordsetPtr beforeFirst = Rows({{V(1), Null()}, {V(2), Null()}});
  _RecordsetPtr empty = Rows({});
  // Two steps on from the first row is the third, hence the position 3 expected below.
  five->Move(2);
  atEnd->MoveLast();
  atEnd->MoveNext();
  beforeFirst->MovePrevious();
  object.tables = {{L"a", five}, {L"b", atEnd}, {L"c", beforeFirst}, {L"d", empty}};
  const std::string text = BuildSnapshotXml(&object, 2, 0);
  EXPECT_EQ(3, five->GetAbsolutePosition());
  EXPECT_TRUE(atEnd->GetadoEOF());
  EXPECT_FALSE(atEnd->GetBOF());
  EXPECT_TRUE(beforeFirst->GetBOF());
  EXPECT_FALSE(beforeFirst->GetadoEOF());
  EXPECT_TRUE(empty->GetBOF() && empty->GetadoEOF());
  EXPECT_NE(std::string::npos, text.find("\t\t\t<id>5</id>\r\n"));  // all rows, whatever the position
}

// Empty and null variants both give an empty text, and a true value gives 1 although OLE stores it
// as -1.
TEST(ChangeLogSnapshot, ValueTexts) {
  VARIANT date;
  VariantInit(&date);
  date.vt = VT_DATE;
  // Half a day is 12:00 and 30 of the day's 86400 seconds make 12:00:30.
  date.date = EsfDate(2019, 9, 1) + 0.5 + 30.0 / 86400;
  CY cy;
  cy.int64 = -123456;  // -12.3456
  CY whole;
  // A CY counts ten-thousandths, so 50000 is 5, written without trailing zeros.
  whole.int64 = 50000;
  const std::vector<std::pair<_variant_t, std::string>> cases = {
      {_variant_t(), ""},
      {Null(), ""},
      {_variant_t(true), "1"},
      {_variant_t(false), "0"},
      {_variant_t(-17L), "-17"},
      {_variant_t(0.1), "0.1"},
      {_variant_t(1234.5), "1234.5"},
      {_variant_t(cy), "-12.3456"},
      {_variant_t(whole), "5"},
      {_variant_t(date), "2019-09-01 12:00:30"},
      {_variant_t(L"Zażółć"), "Zażółć"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.second, VariantToStr(c.first, 0, 1024)) << c.second;
  _variant_t bytes;
  const BYTE data[] = {0x00, 0xAB, 0x7F};
  (void)MakeByteArrayVariant(data, sizeof data, &bytes);
  // Two upper-case hex digits for each byte, leading zeros included.
  EXPECT_EQ("00AB7F", VariantToStr(bytes, 0, 1024));
  // The cut counts characters, not bytes.
  const std::wstring longText(1030, L'ż');
  const std::string cut = VariantToStr(_variant_t(longText), 0, 1024);
  // Each of these letters takes two bytes in UTF-8, so the 1024 kept characters are 2048 bytes; a
  // cut by bytes would keep only half of them.
  EXPECT_EQ(_com_util::ToUtf8(std::wstring(1024, L'ż')), cut);
}

TEST(ChangeLogSnapshot, TextIsStoredAsIso88592WithCharacterReferences) {
  // The Polish letters have single bytes in ISO-8859-2. The euro sign (U+20AC, decimal 8364) and
  // the Cyrillic letter (U+0416, decimal 1046) have none and become references. Markup passes
  // unchanged, so values must be escaped before this step.
  EXPECT_EQ("Za\xBF\xF3\xB3\xE6 &#8364; &#1046; <a>", ToIso88592("Zażółć € Ж <a>"));
  EXPECT_EQ("", ToIso88592(""));
}

// ---- the log writer ------------------------------------------------------------------------------
class ChangeLog : public HostDbFixture {
 protected:
  ClockPin clock_;
  void SetUp() override {
    HostDbFixture::SetUp();
    host_ = std::make_unique<TestHost>(db_.get());
    // Borrowed from host_, so object_.factory must not be used once TearDown has released the
    // host.
    object_.factory = host_->Factory();
    object_.tables = {{L"es_SprawozdanieFinNaglowek", Rows({{V(12), _variant_t(L"Sprawozdanie ąę €")}})},
                      {L"es_SprawozdanieFinElement", Rows({{V(1), Null()}, {V(2), _variant_t(L"x")}})}};
    // A quarter of a day is 06:00. The extra 0.4 of a second is there to show that the entry's
    // time drops the fraction.
    clock_.Set(EsfDate(2019, 9, 2) + 0.25 + 0.4 / 86400);  // 06:00:00.4
  }
  void TearDown() override {
    // The host was built on db_, so it goes before the base fixture is torn down.
    host_.reset();
    HostDbFixture::TearDown();
  }
  // Adds a row for sub-type 0 and does not replace one, so a test that changes a level already set
  // uses UPDATE.
  void Level(LONG type, LONG state) {
    Plain()->Execute(
        (L"INSERT INTO pel_SzpiegParametr VALUES (" + std::to_wstring(type) + L", 0, " + std::to_wstring(state) + L")")
            .c_str());
  }
  // The stored snapshot's bytes.
  std::string StoredXml() {
    _variant_t v = Scalar(L"SELECT pels_ObiektXml FROM pel_Szpieg ORDER BY pels_Id DESC LIMIT 1");
    const BYTE* data = nullptr;
    size_t size = 0;
    // A readable marker instead of an empty string, so that a failed read shows in the message of
    // the comparison.
    if (FAILED(ReadByteArrayVariant(&v, &data, &size))) return "<no bytes>";
    return std::string(reinterpret_cast<const char*>(data), size);
  }

  std::unique_ptr<TestHost> host_;
  Tables object_;
};

// One log object serves the whole test while the parameter rows and object_ change under it, so
// the level has to be looked up anew at each call. Level 0, or no row for the type and sub-type,
// writes nothing and still returns S_OK; level 1 takes the first table and level 2 takes both.
TEST_F(ChangeLog, LevelsFromTheHostsParameter) {
  CPelSpyLog log(&object_, host_.get());
  EXPECT_EQ(0, log.GetLogLevel());  // no row for the type
  EXPECT_EQ("", log.GetSnapshotXml(0));
  EXPECT_EQ(S_OK, log.Log(1));
  EXPECT_EQ(0, Count(L"pel_Szpieg"));
  Level(447, 0);
  Level(448, 2);
  // The row for type 448 already says 2, but only the object's own type counts.
  EXPECT_EQ(0, log.GetLogLevel());
  EXPECT_EQ(S_OK, log.Log(1));  // switched off: nothing written, no failure
  EXPECT_EQ(0, Count(L"pel_Szpieg"));
  Plain()->Execute(L"UPDATE pel_SzpiegParametr SET pelspt_Stan = 1 WHERE pelspt_Typ = 447");
  EXPECT_EQ(1, log.GetLogLevel());
  const std::string one = log.GetSnapshotXml(0);
  EXPECT_NE(std::string::npos, one.find("<es_SprawozdanieFinNaglowek>"));
  EXPECT_EQ(std::string::npos, one.find("<es_SprawozdanieFinElement>"));
  object_.typeEx = 3;  // another sub-type has no row
  EXPECT_EQ(0, log.GetLogLevel());
  object_.typeEx = 0;
  object_.type = 448;
  EXPECT_EQ(2, log.GetLogLevel());
  EXPECT_NE(std::string::npos, log.GetSnapshotXml(0).find("<es_SprawozdanieFinElement>"));
  // The level is still 2 here, so the empty snapshot comes from CanLog alone.
  object_.canLog = false;
  EXPECT_EQ("", log.GetSnapshotXml(0));
}

TEST_F(ChangeLog, TheEntryRecordsWhoWhenWhereAndTheSnapshot) {
  Level(447, 2);
  CPelSpyLog log(&object_, host_.get());
  EXPECT_FALSE(log.HasLogEntry());
  ASSERT_EQ(S_OK, log.Log(1));
  EXPECT_TRUE(log.HasLogEntry());
  _RecordsetPtr row = Plain()->Execute(L"SELECT * FROM pel_Szpieg");
  ASSERT_FALSE(row->GetadoEOF());
  EXPECT_EQ(447, static_cast<LONG>(row->GetCollect(L"pels_TypObiektu")));
  EXPECT_EQ(0, static_cast<LONG>(row->GetCollect(L"pels_TypObiektuEx")));
  EXPECT_EQ(12, static_cast<LONG>(row->GetCollect(L"pels_IdObiektu")));
  EXPECT_EQ(1, static_cast<LONG>(row->GetCollect(L"pels_TypOperacji")));
  EXPECT_EQ(std::wstring(L"Sprawozdanie 2019"),
            static_cast<const wchar_t*>(_bstr_t(row->GetCollect(L"pels_NazwaObiektu"))));
  const _variant_t when = row->GetCollect(L"pels_CzasOperacji");
  ASSERT_EQ(VT_R8, when.vt);
  // The pinned clock stood at 06:00:00.4, and the stored value is exactly 06:00:00.
  EXPECT_DOUBLE_EQ(EsfDate(2019, 9, 2) + 0.25, when.dblVal);  // to the second
  EXPECT_EQ(1, static_cast<LONG>(row->GetCollect(L"pels_IdUzytkownika")));
  EXPECT_EQ(std::wstring(L"Administrator"), static_cast<const wchar_t*>(_bstr_t(row->GetCollect(L"pels_Uzytkownik"))));
  EXPECT_EQ(VT_NULL, row->GetCollect(L"pels_PoziomUprawnienUzytkownik").vt);  // no permission-level user
  EXPECT_EQ(VT_NULL, row->GetCollect(L"pels_PoziomUprawnienIdUzytkownika").vt);
  EXPECT_EQ(PelGetComputerName(),
            std::wstring(static_cast<const wchar_t*>(_bstr_t(row->GetCollect(L"pels_Stanowisko")))));

  // The stored bytes are the ISO-8859-2 document they declare.
  const std::string xml = StoredXml();
  EXPECT_EQ(0u, xml.find("<?xml version=\"1.0\" encoding=\"iso-8859-2\"?>\r\n"));
  // The bytes B1 and EA are the two Polish letters in ISO-8859-2; the euro sign is stored as a
  // reference.
  EXPECT_NE(std::string::npos, xml.find("Sprawozdanie \xB1\xEA &#8364;"));
  // libxml2 decodes by the declared encoding and returns UTF-8. Finding the original text again
  // shows that the declaration and the bytes agree.
  xmlDocPtr doc = xmlReadMemory(xml.data(), int(xml.size()), "snapshot.xml", nullptr, XML_PARSE_NONET);
  ASSERT_NE(nullptr, doc);
  xmlChar* content = xmlNodeGetContent(xmlDocGetRootElement(doc));
  EXPECT_NE(std::string::npos, std::string(reinterpret_cast<char*>(content)).find("Sprawozdanie ąę €"));
  xmlFree(content);
  xmlFreeDoc(doc);
}

TEST_F(ChangeLog, PermissionLevelUserAndAGivenSnapshot) {
  Level(447, 2);
  Plain()->Execute(L"INSERT INTO pd_Uzytkownik (uz_Id, uz_Nazwa) VALUES (5, 'Kierownik')");
  // User 1, under whom the entries are written, now takes the permission level of user 5, so the
  // two columns that were null in the test before get that user's id and name.
  Plain()->Execute(L"UPDATE pd_Uzytkownik SET uz_IdPoziomuUprawnien = 5 WHERE uz_Id = 1");
  CPelSpyLog log(&object_, host_.get());
  // Unlike anything object_ would produce, as its tables have rows; finding it stored byte for
  // byte shows that a given snapshot is not rebuilt.
  const std::string given = "<?xml version=\"1.0\" encoding=\"iso-8859-2\"?>\r\n<tabele/>\r\n";
  ASSERT_EQ(S_OK, log.Log(0, &given));
  EXPECT_EQ(given, StoredXml());
  EXPECT_EQ(5, static_cast<LONG>(Scalar(L"SELECT pels_PoziomUprawnienIdUzytkownika FROM pel_Szpieg")));
  EXPECT_EQ(std::wstring(L"Kierownik"),
            static_cast<const wchar_t*>(_bstr_t(Scalar(L"SELECT pels_PoziomUprawnienUzytkownik FROM pel_Szpieg"))));
  // Nobody logged on: the user context fails and nothing is written.
  Plain()->Execute(L"UPDATE pd_Uzytkownik SET uz_Zalogowany = 0");
  EXPECT_TRUE(FAILED(log.Log(1)));
  // The one entry is from the first Log call.
  EXPECT_EQ(1, Count(L"pel_Szpieg"));
}

// The entry must vanish when the change it describes is rolled back. A log that committed by
// itself would leave a row behind and fail the last check.
TEST_F(ChangeLog, TheEntryGoesIntoTheCallersTransaction) {
  Level(447, 2);
  CPelSpyLog log(&object_, host_.get());
  Plain()->BeginTrans();
  ASSERT_EQ(S_OK, log.Log(2));
  EXPECT_TRUE(log.HasLogEntry());
  Plain()->RollbackTrans();
  EXPECT_EQ(0, Count(L"pel_Szpieg"));
}

// ---- over a business object ----------------------------------------------------------------------
TEST_F(ChangeLog, SnapshotAndNameOfALoadedObject) {
  // The name holds characters that XML must escape: the snapshot shows them escaped, while
  // ReadObjectName returns them as stored.
  Plain()->Execute(L"INSERT INTO es_SprawozdanieFinNaglowek (sfn_Id, sfn_Nazwa) VALUES (3, 'Bilans & RZiS <2019>')");
  Plain()->Execute(L"INSERT INTO es_SprawozdanieFinElement (sfe_IdNaglowka, sfe_Rodzaj) VALUES (3, 1), (3, 2)");
  Ref<TestObject> header(new TestObject());
  ASSERT_EQ(S_OK, header->Load(host_->Factory(), V(3)));
  IPelSpyObjTables* tables = static_cast<IPelSpyObjTables*>(header.p);
  const std::string text = BuildSnapshotXml(tables, 2, 0);
  EXPECT_NE(std::string::npos, text.find("\t\t\t<sfn_Nazwa>Bilans &amp; RZiS &lt;2019&gt;</sfn_Nazwa>\r\n"));
  EXPECT_NE(std::string::npos, text.find("\t\t\t<sfe_Rodzaj>2</sfe_Rodzaj>\r\n"));
  EXPECT_EQ(std::wstring(L"Bilans & RZiS <2019>"), ReadObjectName(tables, L"sfn_Nazwa", 0));
  // An SQL expression works as well as a plain column name.
  EXPECT_EQ(std::wstring(L"Bilans & RZiS <2019>"), ReadObjectName(tables, L"sfn_Nazwa + ''", 0));
  EXPECT_EQ(std::wstring(), ReadObjectName(tables, L"", 0));
  EXPECT_EQ(std::wstring(), ReadObjectName(tables, L"no_such_column", 0));  // a failure is no name
  EXPECT_EQ(std::wstring(), ReadObjectName(tables, L"sfn_Typ", 0));         // not text
}

}  // namespace
