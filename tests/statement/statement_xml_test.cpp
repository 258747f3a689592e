// Building, validating and writing the e-statement document from a header row and its element rows.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/base/resource.h"
#include "platform/com/variant_util.h"
#include "platform/mfc/filedlg.h"
#include "platform/mfc/ui_driver.h"
#include "tests/statement/statement_xml_fixture.h"

namespace {

using namespace esfxmltest;
using namespace StatementXml;

const std::wstring kNs = L"http://www.mf.gov.pl/schematy/SF/DefinicjeTypySprawozdaniaFinansowe/2018/07/09/";
const std::wstring kTns = kNs + L"JednostkaInnaWZlotych";
const std::wstring kJin = kNs + L"JednostkaInnaStruktury";
const std::wstring kDtsf = kNs + L"DefinicjeTypySprawozdaniaFinansowe/";
const std::wstring kEtd = L"http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2016/01/25/eD/DefinicjeTypy/";

// The parts of the sample 1-2 file, each as the element dialog stores it: its own root with the
// namespaces of the definition declared on it.
struct SampleParts {
  std::map<std::wstring, std::wstring> parts;  // root element name -> stored text

  SampleParts() {
    wptree doc = Parse(W(ReadFile(DataPath("inna_12.xml"))));
    for (auto& child : doc.begin()->second) {
      if (child.first == L"<xmlattr>" || child.first == L"tns:Naglowek") continue;
      wptree part;
      wptree& element = part.push_back(wptree::value_type(child.first, child.second))->second;
      XmlPrefixMap identity;
      BuildPrefixMap(PrefiksyOf(), identity, wptree());
      AddNamespaceDeclarations(element, PrefiksyOf(), identity);
      std::wostringstream out;
      boost::property_tree::write_xml(out, part);
      parts[child.first] = out.str();
    }
  }
  static const XmlDefPrefiksy& PrefiksyOf() { return FindDefinition(1, 2)->Prefiksy(); }
};

const SampleParts& Sample() {
  static SampleParts s;
  return s;
}

// A 1-2 Jednostka inna statement with the four parts of the sample file.
struct Statement {
  _RecordsetPtr header = InnaHeader(2, 0x27);  // parts 0, 1, 2, 5
  _RecordsetPtr elements = NewElements();
  Statement() {
    AddElement(elements, 31, 0, Sample().parts.at(L"tns:WprowadzenieDoSprawozdaniaFinansowego"));
    AddElement(elements, 32, 1, Sample().parts.at(L"tns:Bilans"));
    AddElement(elements, 34, 2, Sample().parts.at(L"tns:RZiS"));
    AddElement(elements, 38, 5, Sample().parts.at(L"tns:DodatkoweInformacjeIObjasnieniaJednostkaInna"));
  }
};

std::vector<std::wstring> ChildNames(const wptree& element) {
  std::vector<std::wstring> names;
  for (const auto& c : element) names.push_back(c.first);
  return names;
}

TEST(StatementXmlBuild, RootAndHeaderOfAJednostkaInnaDocument) {
  for (int version : {1, 2}) {
    SCOPED_TRACE(version);
    _RecordsetPtr header = InnaHeader(version, 0);
    _RecordsetPtr elements = NewElements();
    std::wstring xml;
    ASSERT_EQ(S_OK, BuildXml(nullptr, header, elements, xml));
    EXPECT_EQ(xml.rfind(L"<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u);
    wptree doc = Parse(xml);
    ASSERT_EQ(doc.size(), 1u);
    EXPECT_EQ(doc.begin()->first, L"tns:JednostkaInna");
    const wptree& root = doc.begin()->second;
    // Nothing chosen: the root and the header only.
    EXPECT_EQ(ChildNames(root), (std::vector<std::wstring>{L"<xmlattr>", L"tns:Naglowek"}));

    const wptree& attrs = root.get_child(L"<xmlattr>");
    EXPECT_EQ(ChildNames(attrs), (std::vector<std::wstring>{L"xmlns:xsd", L"xmlns:etd", L"xmlns:dtsf", L"xmlns:jin",
                                                            L"xmlns:tns", L"xmlns:xsi", L"xsi:schemaLocation"}));
    EXPECT_EQ(attrs.get<std::wstring>(L"xmlns:xsd"), L"http://www.w3.org/2001/XMLSchema");
    EXPECT_EQ(attrs.get<std::wstring>(L"xmlns:tns"), kTns);
    EXPECT_EQ(attrs.get<std::wstring>(L"xmlns:jin"), kJin);
    EXPECT_EQ(attrs.get<std::wstring>(L"xmlns:xsi"), L"http://www.w3.org/2001/XMLSchema-instance");
    EXPECT_EQ(attrs.get<std::wstring>(L"xsi:schemaLocation"), FindDefinition(1, version)->m_strSchemaLocation);

    const wptree& naglowek = root.get_child(L"tns:Naglowek");
    EXPECT_EQ(ChildNames(naglowek),
              (std::vector<std::wstring>{L"dtsf:OkresOd", L"dtsf:OkresDo", L"dtsf:DataSporzadzenia",
                                         L"jin:KodSprawozdania", L"jin:WariantSprawozdania"}));
    EXPECT_EQ(naglowek.get<std::wstring>(L"dtsf:OkresOd"), L"2020-01-01");
    EXPECT_EQ(naglowek.get<std::wstring>(L"dtsf:OkresDo"), L"2020-12-31");
    EXPECT_EQ(naglowek.get<std::wstring>(L"dtsf:DataSporzadzenia"), L"2021-03-31");
    const wptree& kod = naglowek.get_child(L"jin:KodSprawozdania");
    EXPECT_EQ(kod.data(), L"SprFinJednostkaInnaWZlotych");
    EXPECT_EQ(ChildNames(kod.get_child(L"<xmlattr>")), (std::vector<std::wstring>{L"kodSystemowy", L"wersjaSchemy"}));
    EXPECT_EQ(kod.get<std::wstring>(L"<xmlattr>.kodSystemowy"), L"SFJINZ (1)");
    EXPECT_EQ(kod.get<std::wstring>(L"<xmlattr>.wersjaSchemy"), version == 1 ? L"1-0E" : L"1-2");
    EXPECT_EQ(naglowek.get<std::wstring>(L"jin:WariantSprawozdania"), L"1");
  }
}

TEST(StatementXmlBuild, PreparationDate) {
  ClockPin clock(EsfDate(2022, 6, 15) + 0.75);
  _RecordsetPtr elements = NewElements();
  auto prepared = [&](_Recordset* header, const DATE* approval) {
    std::wstring xml;
    EXPECT_EQ(S_OK, BuildXml(approval, header, elements, xml));
    return Parse(xml).get<std::wstring>(L"tns:JednostkaInna.tns:Naglowek.dtsf:DataSporzadzenia");
  };
  _RecordsetPtr header = InnaHeader(2, 0);
  const DATE approval = EsfDate(2021, 4, 2);
  // The approval's date wins over the stored one; without it the stored one is used.
  EXPECT_EQ(prepared(header, &approval), L"2021-04-02");
  EXPECT_EQ(prepared(header, nullptr), L"2021-03-31");
  // Not approved yet: prepared today.
  _variant_t null;
  null.vt = VT_NULL;
  header->PutCollect(L"sfn_DataZatwierdzenia", null);
  EXPECT_EQ(prepared(header, nullptr), L"2022-06-15");
}

TEST(StatementXmlBuild, ChosenPartsWithStoredXmlBuildAValidDocument) {
  Statement s;
  std::wstring xml;
  ASSERT_EQ(S_OK, BuildXml(nullptr, s.header, s.elements, xml));
  wptree doc = Parse(xml);
  EXPECT_EQ(
      ChildNames(doc.begin()->second),
      (std::vector<std::wstring>{L"<xmlattr>", L"tns:Naglowek", L"tns:WprowadzenieDoSprawozdaniaFinansowego",
                                 L"tns:Bilans", L"tns:RZiS", L"tns:DodatkoweInformacjeIObjasnieniaJednostkaInna"}));
  // The parts carry no declarations of their own: the root declares them.
  EXPECT_FALSE(doc.get_child_optional(L"tns:JednostkaInna.tns:Bilans.<xmlattr>"));
  std::string error;
  EXPECT_EQ(S_OK, ValidateXml(s.header, xml, error)) << error;
  EXPECT_EQ(error, "");
  EXPECT_EQ(doc.get<std::wstring>(L"tns:JednostkaInna.tns:WprowadzenieDoSprawozdaniaFinansowego.tns:P_7.tns:P_7A"),
            L"Wycena w cenie nabycia; znak spoza BMP: \U0001D11E.");
}

// Parts in the wrong place are left out without an error: a chosen part without a row, a row of a type
// the part does not allow, an empty stored XML, a part that is not chosen.
TEST(StatementXmlBuild, PartsLeftOut) {
  struct Case {
    const char* name;
    long chosen;
    int type;
    int part;
    bool stored;
  };
  const Case cases[] = {
      {"chosen, no row", 0x02, 31, 0, true},
      {"type not allowed for the part", 0x02, 1, 1, true},  // a 1-0E balance sheet in a 1-2 statement
      {"type of another part", 0x02, 31, 1, true},
      {"empty stored XML", 0x02, 32, 1, false},
      {"not chosen", 0x01, 32, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    _RecordsetPtr header = InnaHeader(2, c.chosen);
    _RecordsetPtr elements = NewElements();
    AddElement(elements, c.type, c.part, c.stored ? Sample().parts.at(L"tns:Bilans") : L"");
    std::wstring xml;
    ASSERT_EQ(S_OK, BuildXml(nullptr, header, elements, xml));
    EXPECT_EQ(ChildNames(Parse(xml).begin()->second), (std::vector<std::wstring>{L"<xmlattr>", L"tns:Naglowek"}));
  }
}

TEST(StatementXmlBuild, StoredPartThatCannotBeReadIsAnError) {
  Statement s;
  s.elements->MoveFirst();
  s.elements->Find(L"sfe_Rodzaj = 1");
  std::string error;
  std::wstring xml = L"unchanged";
  // Not XML.
  ASSERT_EQ(S_OK, WriteStoredXml(s.elements, kStoredXmlColumn, L"<tns:Bilans><jin:Aktywa></tns:Bilans>"));
  EXPECT_EQ(ESF_E_XML_INVALID, BuildXml(nullptr, s.header, s.elements, xml, &error));
  EXPECT_NE(error.find("\"Bilans\""), std::string::npos) << error;
  // A prefix the part uses but binds nowhere (the document's root binds xsi, the part does not).
  s.elements->MoveFirst();
  s.elements->Find(L"sfe_Rodzaj = 1");
  const std::wstring jin = L"xmlns:jin=\"" + kJin + L"\"";
  ASSERT_EQ(S_OK, WriteStoredXml(s.elements, kStoredXmlColumn,
                                 L"<tns:Bilans xmlns:tns=\"" + kTns + L"\" " + jin +
                                     L"><jin:Aktywa xsi:nil=\"true\"/></tns:Bilans>"));
  error.clear();
  EXPECT_EQ(ESF_E_XML_INVALID, BuildXml(nullptr, s.header, s.elements, xml, &error));
  EXPECT_NE(error.find("\"xsi\""), std::string::npos) << error;
  // Damaged bytes.
  s.elements->MoveFirst();
  s.elements->Find(L"sfe_Rodzaj = 1");
  const BYTE cut[] = {0x10, 0, 0, 0, 0x3C, 0};
  _variant_t bytes;
  ASSERT_EQ(S_OK, MakeByteArrayVariant(cut, sizeof cut, &bytes));
  s.elements->PutCollect(L"sfe_XML", bytes);
  error.clear();
  EXPECT_EQ(ESF_E_XML_INVALID, BuildXml(nullptr, s.header, s.elements, xml, &error));
  EXPECT_NE(error.find("uszkodzony"), std::string::npos) << error;
  EXPECT_EQ(xml, L"unchanged");
}

// Parts stored under other prefixes than the document's (an imported part next to one computed anew)
// are written with the document's prefixes.
TEST(StatementXmlBuild, PartsUnderOtherPrefixesAreBroughtToTheDocumentsPrefixes) {
  // A balance sheet computed anew: definition prefixes and no declarations at all.
  wptree bilans = Parse(Sample().parts.at(L"tns:Bilans"));
  bilans.begin()->second.erase(L"<xmlattr>");
  std::wostringstream bare;
  boost::property_tree::write_xml(bare, bilans);
  // An imported profit and loss account that binds jin to "ns1".
  std::wstring renamed = Sample().parts.at(L"tns:RZiS");
  for (size_t i = 0; (i = renamed.find(L"jin:", i)) != std::wstring::npos;) renamed.replace(i, 4, L"ns1:");
  for (size_t i = 0; (i = renamed.find(L"xmlns:jin", i)) != std::wstring::npos;) renamed.replace(i, 9, L"xmlns:ns1");

  struct {
    _RecordsetPtr header = InnaHeader(2, 0x27);
    _RecordsetPtr elements = NewElements();
  } s;
  AddElement(s.elements, 31, 0, Sample().parts.at(L"tns:WprowadzenieDoSprawozdaniaFinansowego"));
  AddElement(s.elements, 32, 1, bare.str());
  AddElement(s.elements, 38, 5, Sample().parts.at(L"tns:DodatkoweInformacjeIObjasnieniaJednostkaInna"));
  AddElement(s.elements, 34, 2, renamed);  // the current row decides the document's prefixes

  std::wstring xml;
  ASSERT_EQ(S_OK, BuildXml(nullptr, s.header, s.elements, xml));
  wptree doc = Parse(xml);
  const wptree& root = doc.begin()->second;
  EXPECT_EQ(root.get<std::wstring>(L"<xmlattr>.xmlns:ns1"), kJin);
  EXPECT_FALSE(root.get_child_optional(L"<xmlattr>.xmlns:jin"));
  EXPECT_TRUE(root.get_child_optional(L"tns:Naglowek.ns1:KodSprawozdania"));
  EXPECT_TRUE(root.get_child_optional(L"tns:Bilans.ns1:Aktywa.dtsf:KwotaA"));
  EXPECT_TRUE(root.get_child_optional(L"tns:RZiS.ns1:RZiSPor.ns1:I"));
  std::string error;
  EXPECT_EQ(S_OK, ValidateXml(s.header, xml, error)) << error;
}

// The statement of the sample's four parts stored as the module writes them (no layout), with a comment in
// each when commented.
struct StoredStatement {
  _RecordsetPtr header = InnaHeader(2, 0x27);
  _RecordsetPtr elements = NewElements();
  explicit StoredStatement(bool commented) {
    const std::pair<int, int> rows[] = {{31, 0}, {32, 1}, {34, 2}, {38, 5}};
    const wchar_t* names[] = {L"tns:WprowadzenieDoSprawozdaniaFinansowego", L"tns:Bilans", L"tns:RZiS",
                              L"tns:DodatkoweInformacjeIObjasnieniaJednostkaInna"};
    for (size_t i = 0; i < 4; ++i) {
      std::wstring text;
      const std::wstring& laidOut = Sample().parts.at(names[i]);
      for (size_t c = 0; c < laidOut.size(); ++c) {
        text += laidOut[c];
        if (laidOut[c] != L'>') continue;
        const size_t next = laidOut.find_first_not_of(L" \t\r\n", c + 1);
        if (next != std::wstring::npos && laidOut[next] == L'<') c = next - 1;
      }
      if (commented) text.insert(text.rfind(L"</"), L"<!-- uwaga -->");
      AddElement(elements, rows[i].first, rows[i].second, text);
    }
  }
};

// A part stored under the document's declarations, as the module writes it (no layout), goes in as it
// stands; one with anything a parse would change (here a comment) is parsed and written again: the document
// is the same either way.
TEST(StatementXmlBuild, PartsTakenAsStoredGiveTheDocumentOfParsedParts) {
  const auto build = [](bool commented) {
    StoredStatement s(commented);
    std::wstring xml;
    EXPECT_EQ(S_OK, BuildXml(nullptr, s.header, s.elements, xml));
    return xml;
  };
  const std::wstring asStored = build(false), parsed = build(true);
  EXPECT_EQ(asStored, parsed);
  EXPECT_EQ(asStored.find(L"uwaga"), std::wstring::npos);
}

// Each part is read once, when the document takes it, and what goes in as it stands goes from the text read:
// the document is the one the parts' texts give, as text and as a file's bytes. A part that is damaged or cannot
// be read fails the document, which is not written.
TEST(StatementXmlBuild, EachPartIsReadOnceForTheDocument) {
  std::string held;
  {
    StoredStatement s(false);
    ASSERT_EQ(S_OK, BuildXml(nullptr, s.header, s.elements, held));
  }
  struct Case {
    const char* name;
    HRESULT read;  // what reading a part answers
    HRESULT expected;
    const char* said;
  };
  const Case cases[] = {
      {"read", S_OK, S_OK, ""},
      {"damaged", ESF_E_STORED_XML_DAMAGED, ESF_E_XML_INVALID, "jest uszkodzony"},
      {"not read", E_OUTOFMEMORY, E_OUTOFMEMORY, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<long, int> reads;  // by the element row's kind
    const PartReader read = [&](_Recordset* elements, std::string& text) {
      ++reads[VariantToLongOr(elements->GetCollect(L"sfe_Rodzaj"), -1)];
      return c.read == S_OK ? ReadStoredXml(elements, kStoredXmlColumn, text) : c.read;
    };
    for (const bool asBytes : {false, true}) {
      reads.clear();
      StoredStatement s(false);
      std::string text = "unchanged", error;
      _variant_t bytes;
      const HRESULT hr = asBytes ? BuildXmlLine(nullptr, s.header, s.elements, &bytes, &error, read)
                                 : BuildXml(nullptr, s.header, s.elements, text, &error, read);
      EXPECT_EQ(c.expected, hr) << asBytes;
      EXPECT_NE(std::string::npos, error.find(c.said)) << error;
      const BYTE* data = nullptr;
      size_t size = 0;
      if (!asBytes)
        EXPECT_EQ(c.expected == S_OK ? held : "unchanged", text);
      else if (c.expected == S_OK && SUCCEEDED(ReadByteArrayVariant(&bytes, &data, &size)))
        EXPECT_EQ(held + "\n", std::string(reinterpret_cast<const char*>(data), size));
      else
        EXPECT_EQ(VT_EMPTY, bytes.vt);
      if (c.expected != S_OK) continue;
      EXPECT_EQ(4u, reads.size()) << asBytes;
      for (const auto& [kind, times] : reads) EXPECT_EQ(1, times) << "part " << kind << " " << asBytes;
    }
  }
}

TEST(StatementXmlBuild, NoDefinitionForTheHeader) {
  _RecordsetPtr header = NewHeader();  // kind 0, version 0
  _RecordsetPtr elements = NewElements();
  std::wstring xml;
  std::string error;
  EXPECT_EQ(E_FAIL, BuildXml(nullptr, header, elements, xml, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(ESF_E_XML_INVALID, ValidateXml(header, L"<a/>", error));
  EXPECT_EQ(error, "");
}

TEST(StatementXmlValidate, ErrorTextIsTheParsersReason) {
  Statement s;
  s.header->PutCollect(L"sfn_WybraneRodzaje", _variant_t(0x25));  // no balance sheet
  std::wstring xml;
  ASSERT_EQ(S_OK, BuildXml(nullptr, s.header, s.elements, xml));
  std::string error;
  EXPECT_EQ(ESF_E_XML_INVALID, ValidateXml(s.header, xml, error));
  EXPECT_NE(error.find("Bilans"), std::string::npos) << error;
  EXPECT_EQ(ESF_E_XML_INVALID, ValidateXml(s.header, L"<nie xml", error));
  EXPECT_FALSE(error.empty());
  // The bytes are checked without a tree, with the reasons of the validating load.
  for (const std::wstring& text : {xml, std::wstring(L"<nie xml")}) {
    std::string byTree, byBytes;
    EXPECT_EQ(ESF_E_XML_INVALID, ValidateXml(s.header, text, byTree));
    EXPECT_EQ(ESF_E_XML_INVALID, ValidateXml(s.header, _com_util::ToUtf8(text), byBytes));
    EXPECT_EQ(byTree, byBytes);
  }
}

TEST(StatementXmlValidate, SchemaSetIsBuiltOncePerDefinition) {
  IXMLDOMSchemaCollection* first = nullptr;
  IXMLDOMSchemaCollection* second = nullptr;
  ASSERT_EQ(S_OK, GetSchemaSet(*FindDefinition(1, 2), &first));
  ASSERT_EQ(S_OK, GetSchemaSet(*FindDefinition(1, 2), &second));
  EXPECT_EQ(first, second);
  first->Release();
  second->Release();
}

// A command that checks one statement and goes on to other work drops the sets compiled meanwhile, and
// only those: a set kept before stays, and within the scope a set is compiled once. Which sets a process
// keeps is what ran in it before, so the check runs in a process of its own: the threadsafe style starts
// the program again with this test alone.
std::string TransientScopeProblem() {
  const XmlDefSprawozdanie& kept = *FindDefinition(1, 2);
  CComPtr<IXMLDOMSchemaCollection> before;
  if (GetSchemaSet(kept, &before) != S_OK) return "the kept set does not build";
  const XmlDefSprawozdanie* fresh = nullptr;
  for (int32_t kind = 1; kind <= 8 && !fresh; ++kind)
    for (int32_t version = 1; version <= 3 && !fresh; ++version)
      if (const XmlDefSprawozdanie* def = FindDefinition(kind, version); def && !SchemaSetKept(*def)) fresh = def;
  if (!fresh) return "every set is kept in a process that compiled one";
  {
    TransientSchemaSets scope;
    CComPtr<IXMLDOMSchemaCollection> first, second, again;
    if (GetSchemaSet(*fresh, &first) != S_OK || GetSchemaSet(*fresh, &second) != S_OK)
      return "the fresh set does not build";
    if (first != second) return "the fresh set is compiled twice within the scope";
    if (GetSchemaSet(kept, &again) != S_OK || before != again) return "the kept set is compiled again within the scope";
  }
  if (SchemaSetKept(*fresh)) return "the set compiled within the scope is kept past it";
  if (!SchemaSetKept(kept)) return "the set kept before the scope is dropped with it";
  return "";
}

TEST(StatementXmlValidate, SchemaSetsCompiledInATransientScopeAreNotKept) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::string problem = TransientScopeProblem();
        std::fputs(problem.c_str(), stderr);
        std::_Exit(problem.empty() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "^$");
}

// Whichever schema resource does not load, the text names the resource as the original table does.
TEST(StatementXmlValidate, SchemaResourceThatDoesNotLoad) {
  static const unsigned char broken[] = "<xsd:schema xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\n<xsd:element";
  static const char anchor = 0;
  const HMODULE module = reinterpret_cast<HMODULE>(const_cast<char*>(&anchor));
  const ResourceEntry entries[] = {{L"XSD", 9001, broken, sizeof broken - 1}};
  RegisterModuleResources(module, entries, 1);
  IXMLDOMSchemaCollection* set = nullptr;
  std::string error;
  EXPECT_EQ(ESF_E_XML_INVALID, BuildSchemaSet(module, {9001}, &set, &error));
  EXPECT_EQ(set, nullptr);
  const std::string head = "Błąd w strukturze zasobu XMLDEF_XSD:XSD_JEDNOSTKA_INNA_ZLOTE_V1_0 \n";
  EXPECT_EQ(error.rfind(head, 0), 0u) << error;
  EXPECT_NE(error.find("Linia : 2; Pozycja : "), std::string::npos) << error;
  EXPECT_EQ(error.back(), '\n');
  UnregisterModuleResources(module);
}

TEST(StatementXmlFiles, GenerujPlikWritesTheDocumentAsUtf8) {
  Statement s;
  TempFile file("generuj.xml", "");
  ASSERT_EQ(S_OK, GenerujPlik(s.header, s.elements, W(file.path())));
  const std::string bytes = ReadFile(file.path());
  EXPECT_EQ(bytes.rfind("<?xml", 0), 0u);
  EXPECT_NE(bytes.find("Żółta Łódź &amp; Syn"), std::string::npos);
  std::string error;
  EXPECT_EQ(S_OK, ValidateXml(s.header, W(bytes), error)) << error;
}

// Signing and the check of a signed file take the statement in memory as it is built: the document of the
// file, which a save of its text writes byte for byte.
TEST(StatementXmlFiles, TheBuiltTextIsTheDocumentOfTheFile) {
  Statement s;
  TempFile file("generuj.xml", ""), again("znowu.xml", "");
  ASSERT_EQ(S_OK, GenerujPlik(s.header, s.elements, W(file.path())));
  std::string xml;
  ASSERT_EQ(S_OK, BuildXml(nullptr, s.header, s.elements, xml));
  ASSERT_EQ(S_OK, GenerujPlik(xml, W(again.path())));
  EXPECT_EQ(ReadFile(file.path()), ReadFile(again.path()));
}

TEST(StatementXmlFiles, EksportujAsksForTheFileAndMarksTheHeader) {
  Statement s;
  s.header->PutCollect(L"sfn_Nazwa", _variant_t(L"Spr/2020: \"a\"?"));
  CScriptedUiDriver driver;
  CUiDriverScope scope(&driver);

  driver.AnswerFileDialog("");  // cancelled
  EXPECT_EQ(S_FALSE, Eksportuj(s.header, s.elements));
  EXPECT_FALSE(Bool(s.header, L"sfn_Wyeksportowany"));
  ASSERT_EQ(driver.fileDialogs.size(), 1u);
  const UiFileRequest& request = driver.fileDialogs[0];
  EXPECT_FALSE(request.open);
  EXPECT_EQ(request.defaultExt, "xml");
  EXPECT_EQ(request.fileName, "Spr_2020_ _a__");
  EXPECT_EQ(request.filter, "Pliki typu XML (*.xml)|*.xml||");
  EXPECT_EQ(request.flags, DWORD(OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLESIZING));

  TempFile file("eksport.xml", "");
  driver.AnswerFileDialog(file.path());
  EXPECT_EQ(S_OK, Eksportuj(s.header, s.elements));
  EXPECT_TRUE(Bool(s.header, L"sfn_Wyeksportowany"));
  std::string error;
  EXPECT_EQ(S_OK, ValidateXml(s.header, W(ReadFile(file.path())), error)) << error;
}

}  // namespace
