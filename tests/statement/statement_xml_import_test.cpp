// Importing an e-statement file into a header row and new element rows, and building it back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "platform/mfc/filedlg.h"
#include "platform/mfc/ui_driver.h"
#include "platform/msxml/msxml.h"
#include "tests/statement/statement_xml_fixture.h"

namespace {

using namespace esfxmltest;
using namespace StatementXml;

const std::string kSignature =
    "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"s1\"><ds:SignedInfo>"
    "<ds:CanonicalizationMethod Algorithm=\"http://www.w3.org/2001/10/xml-exc-c14n#\"/></ds:SignedInfo>"
    "<ds:SignatureValue>AAAA</ds:SignatureValue></ds:Signature>";

// A header being created and its (empty) element set.
struct Target {
  _RecordsetPtr header = NewHeader();
  _RecordsetPtr elements = NewElements();
  std::vector<std::wstring> Snap() {
    std::vector<std::wstring> all = Snapshot(header);
    for (auto& v : Snapshot(elements)) all.push_back(v);
    all.push_back(std::to_wstring(elements->GetRecordCount()));
    return all;
  }
};

ImportHooks Answer(bool yes, std::vector<std::string>* asked = nullptr) {
  ImportHooks hooks;
  hooks.confirmInvalid = [yes, asked](const std::string& text) {
    if (asked) asked->push_back(text);
    return yes;
  };
  return hooks;
}

// The canonical text of each child of the document's root (header and parts), by namespace.
std::map<std::wstring, std::wstring> CanonicalParts(const std::wstring& xml) {
  wptree doc = Parse(xml);
  std::map<std::wstring, std::wstring> scope;
  const wptree& root = doc.begin()->second;
  for (const auto& a : root.get_child(L"<xmlattr>")) {
    if (a.first == L"xmlns") scope[L""] = a.second.data();
    if (a.first.rfind(L"xmlns:", 0) == 0) scope[a.first.substr(6)] = a.second.data();
  }
  std::map<std::wstring, std::wstring> parts;
  for (const auto& child : root) {
    if (child.first == L"<xmlattr>") continue;
    wptree single;
    single.push_back(child);
    std::wstring text;
    Canonical(single, scope, text);
    parts[text.substr(0, text.find(L'\n'))] = text;
  }
  return parts;
}

std::wstring BuildBack(const Target& t) {
  std::wstring xml;
  EXPECT_EQ(S_OK, BuildXml(nullptr, t.header, t.elements, xml));
  std::string error;
  EXPECT_EQ(S_OK, ValidateXml(t.header, xml, error)) << error;
  return xml;
}

// Import then build: the same header values and the same parts, element for element.
TEST(StatementXmlImport, RoundTripOfA12Document) {
  const std::string original = ReadFile(DataPath("inna_12.xml"));
  TempFile file("Sprawozdanie Żółta Łódź 2020.xml", original);
  Target t;
  std::vector<std::string> asked;
  ASSERT_EQ(S_OK, ImportujPlik(file.path(), t.header, t.elements, Answer(false, &asked)));
  EXPECT_TRUE(asked.empty());

  EXPECT_TRUE(Bool(t.header, L"sfn_Importowany"));
  EXPECT_EQ(Long(t.header, L"sfn_Typ"), 1);
  EXPECT_EQ(Long(t.header, L"sfn_Wariant"), 1);
  EXPECT_EQ(Long(t.header, L"sfn_WersjaTechniczna"), 2);
  EXPECT_EQ(Text(t.header, L"sfn_WersjaSchemy"), L"1-2");
  EXPECT_EQ(Text(t.header, L"sfn_Nazwa"), L"Sprawozdanie Żółta Łódź 2020");
  EXPECT_EQ(Date(t.header, L"sfn_OkresOd"), EsfDate(2020, 1, 1));
  EXPECT_EQ(Date(t.header, L"sfn_OkresDo"), EsfDate(2020, 12, 31));
  EXPECT_EQ(Date(t.header, L"sfn_DataZatwierdzenia"), EsfDate(2021, 3, 31));
  EXPECT_EQ(Long(t.header, L"sfn_MiejsceSkladania"), 0);  // P_1E holds the KRS number
  EXPECT_EQ(Long(t.header, L"sfn_WybraneRodzaje"), 0x27);
  EXPECT_FALSE(Bool(t.header, L"sfn_Zatwierdzony"));

  ASSERT_EQ(t.elements->GetRecordCount(), 4);
  const std::vector<std::pair<long, long>> rows{{31, 0}, {32, 1}, {34, 2}, {38, 5}};
  t.elements->MoveFirst();
  for (const auto& [type, part] : rows) {
    EXPECT_EQ(Long(t.elements, L"sfe_IdWersja"), type);
    EXPECT_EQ(Long(t.elements, L"sfe_Rodzaj"), part);
    EXPECT_EQ(Value(t.elements, L"sfe_IdSprawozdania").vt, VT_NULL);
    EXPECT_FALSE(Bool(t.elements, L"sfe_Zatwierdzony"));
    // Each stored part is a document of its own that declares the definition's namespaces.
    const wptree stored = Parse(StoredText(t.elements));
    EXPECT_EQ(stored.begin()->second.get_child(L"<xmlattr>").size(), 4u);
    t.elements->MoveNext();
  }

  const std::wstring built = BuildBack(t);
  EXPECT_EQ(CanonicalParts(built), CanonicalParts(W(original)));
}

// A 1-0E file under other prefixes (the main namespace as default, "sf" for the structures): the parts
// keep the file's prefixes and the built document uses them too.
TEST(StatementXmlImport, RoundTripOfA10EDocumentUnderItsOwnPrefixes) {
  const std::string original = ReadFile(DataPath("inna_10e.xml"));
  TempFile file("inna_10e.xml", original);
  Target t;
  ASSERT_EQ(S_OK, ImportujPlik(file.path(), t.header, t.elements, Answer(false)));
  EXPECT_EQ(Long(t.header, L"sfn_WersjaTechniczna"), 1);
  EXPECT_EQ(Text(t.header, L"sfn_WersjaSchemy"), L"1-0E");
  EXPECT_EQ(Long(t.header, L"sfn_MiejsceSkladania"), 1);  // P_1D holds the NIP
  EXPECT_EQ(Long(t.header, L"sfn_WybraneRodzaje"), 0x27);
  t.elements->MoveFirst();
  t.elements->Find(L"sfe_Rodzaj = 2");
  EXPECT_EQ(Long(t.elements, L"sfe_IdWersja"), 2);  // the cost-of-sales variant
  EXPECT_EQ(Parse(StoredText(t.elements)).begin()->first, L"RZiS");

  const std::wstring built = BuildBack(t);
  const wptree doc = Parse(built);
  EXPECT_EQ(doc.begin()->first, L"JednostkaInna");
  EXPECT_TRUE(doc.get_child_optional(L"JednostkaInna.Naglowek.sf:KodSprawozdania"));
  EXPECT_EQ(CanonicalParts(built), CanonicalParts(W(original)));
}

// Parts of a file written as the schemas have it are stored from the file's text as it stands; the same
// file with an unused default namespace on its root goes through the tree. Both give the same statement,
// part for part, on every sample filing, laid out or not.
TEST(StatementXmlImport, PartsTakenAsWrittenGiveTheStatementOfTheTree) {
  for (const char* name : {"inna_10e.xml", "inna_12.xml", "mala_10e.xml", "mala_10e_inna.xml", "mala_12.xml",
                           "mikro_10e.xml", "mikro_12.xml", "op_10e.xml", "op_12.xml"}) {
    SCOPED_TRACE(name);
    const std::string original = ReadFile(DataPath(name));
    std::string laidOut;  // a line break and an indent between all elements
    for (size_t i = 0; i < original.size(); ++i) {
      laidOut += original[i];
      if (original[i] == '>' && i + 1 < original.size() && original[i + 1] == '<') laidOut += "\r\n\t ";
    }
    for (const std::string& text : {original, laidOut}) {
      const auto import = [&](const std::string& content) {
        TempFile file("sample.xml", content);
        Target t;
        EXPECT_EQ(S_OK, ImportujPlik(file.path(), t.header, t.elements, Answer(false)));
        return std::make_pair(Snapshot(t.header), CanonicalParts(BuildBack(t)));
      };
      std::string throughTree = text;
      const size_t root = throughTree.find('<', throughTree.find("?>"));
      throughTree.insert(throughTree.find_first_of(" >", root), " xmlns=\"urn:nothing\"");
      const auto asWritten = import(text), parsed = import(throughTree);
      EXPECT_EQ(asWritten.second, parsed.second);
      EXPECT_EQ(asWritten.second, CanonicalParts(W(original)));
      EXPECT_EQ(asWritten.first, parsed.first);
    }
  }
}

// A part whose first allowed element is written under a prefix of its own (an alias, a default namespace)
// is found by the tree, ahead of a later allowed element written as the schemas have it: both ways pick
// the same element type.
TEST(StatementXmlImport, PartUnderAnotherPrefixIsFoundAheadOfALaterType) {
  const std::string mala = ReadFile(DataPath("mala_12.xml"));
  const std::string ns =
      "\"http://www.mf.gov.pl/schematy/SF/DefinicjeTypySprawozdaniaFinansowe/2018/07/09/"
      "JednostkaMalaWZlotych\"";
  const std::string later = "<tns:BilansJednostkaInna><jin:Aktywa/></tns:BilansJednostkaInna>";
  for (const std::string& open :
       {"<m:BilansJednostkaMala xmlns:m=" + ns + ">", "<BilansJednostkaMala xmlns=" + ns + ">"}) {
    SCOPED_TRACE(open);
    std::string text = mala;
    const std::string name = open.substr(1, open.find(' ') - 1);
    ReplaceAll(text, "<tns:BilansJednostkaMala>", open);
    ReplaceAll(text, "</tns:BilansJednostkaMala>", "</" + name + ">" + later);
    const auto types = [](const std::string& content) {
      TempFile file("alias.xml", content);
      Target t;
      EXPECT_EQ(S_OK, ImportujPlik(file.path(), t.header, t.elements, Answer(true)));
      std::vector<long> out;
      for (t.elements->MoveFirst(); !t.elements->GetadoEOF(); t.elements->MoveNext())
        out.push_back(Long(t.elements, L"sfe_IdWersja"));
      return out;
    };
    std::string throughTree = text;
    const size_t root = throughTree.find('<', throughTree.find("?>"));
    throughTree.insert(throughTree.find_first_of(" >", root), " xmlns=\"urn:nothing\"");
    EXPECT_EQ(types(text), types(throughTree));
  }
}

// The text between the start tag of the first element named name and the end of its end tag.
std::pair<size_t, size_t> ElementSpan(const std::string& xml, const std::string& name) {
  const size_t start = xml.find("<" + name + ">");
  const std::string close = "</" + name + ">";
  return {start, xml.find(close, start) + close.size() - start};
}

// Within part, each "from:" name becomes "to:" and the other way round.
std::string SwapPrefixes(std::string part, const std::string& a, const std::string& b) {
  ReplaceAll(part, a + ":", "\x01:");
  ReplaceAll(part, b + ":", a + ":");
  ReplaceAll(part, "\x01:", b + ":");
  return part;
}

// Valid spellings of one statement's namespaces all import the same statement, which builds back into a valid
// document that imports again: aliases first or last (also under the names the built document gives xsi and
// xsd), the default namespace, swapped prefixes, and declarations on inner elements.
TEST(StatementXmlImport, AnySpellingOfThePrefixesImportsTheSameStatement) {
  const std::string original = ReadFile(DataPath("inna_12.xml"));
  const std::string kT =
      "\"http://www.mf.gov.pl/schematy/SF/DefinicjeTypySprawozdaniaFinansowe/2018/07/09/JednostkaInnaWZlotych\"";
  const std::string kJ =
      "\"http://www.mf.gov.pl/schematy/SF/DefinicjeTypySprawozdaniaFinansowe/2018/07/09/JednostkaInnaStruktury\"";
  const std::string kD =
      "\"http://www.mf.gov.pl/schematy/SF/DefinicjeTypySprawozdaniaFinansowe/2018/07/09/"
      "DefinicjeTypySprawozdaniaFinansowe/\"";
  const size_t rootEnd = original.find('>', original.find("<tns:JednostkaInna"));
  auto rootDeclaring = [&](const std::string& declaration, bool first) {
    std::string bytes = original;
    bytes.insert(first ? original.find("<tns:JednostkaInna") + 18 : rootEnd, " " + declaration);
    return bytes;
  };
  auto inPart = [&](const std::string& name, const std::function<std::string(std::string)>& change) {
    std::string bytes = original;
    const auto [at, size] = ElementSpan(bytes, name);
    bytes.replace(at, size, change(bytes.substr(at, size)));
    return bytes;
  };
  std::string defaultNamespace = original;
  ReplaceAll(defaultNamespace, "<tns:", "<");
  ReplaceAll(defaultNamespace, "</tns:", "</");
  ReplaceAll(defaultNamespace, "xmlns:tns=", "xmlns=");
  std::string swapped = SwapPrefixes(original, "tns", "jin");
  ReplaceAll(swapped, "xmlns:tns=", "xmlns:\x01=");
  ReplaceAll(swapped, "xmlns:jin=", "xmlns:tns=");
  ReplaceAll(swapped, "xmlns:\x01=", "xmlns:jin=");
  std::string onChildren = original;
  ReplaceAll(onChildren, " xmlns:dtsf=" + kD, "");
  for (const char* child : {"Naglowek", "WprowadzenieDoSprawozdaniaFinansowego", "Bilans", "RZiS",
                            "DodatkoweInformacjeIObjasnieniaJednostkaInna"})
    ReplaceAll(onChildren, std::string("  <tns:") + child + ">",
               std::string("  <tns:") + child + " xmlns:dtsf=" + kD + ">");

  // The main namespace under the names the built document gives xsi and the schema's own namespace.
  auto renamed = [&](const std::string& prefix) {
    std::string bytes = original;
    ReplaceAll(bytes, "tns:", prefix + ":");
    ReplaceAll(bytes, "xmlns:tns=", "xmlns:" + prefix + "=");
    return bytes;
  };
  const std::pair<const char*, std::string> spellings[] = {
      {"the main namespace under xsi", renamed("xsi")},
      {"the main namespace under xsd", renamed("xsd")},
      {"an alias of the main namespace last", rootDeclaring("xmlns:alias=" + kT, false)},
      {"an alias of the main namespace first", rootDeclaring("xmlns:alias=" + kT, true)},
      {"an alias of the structures last", rootDeclaring("xmlns:s=" + kJ, false)},
      {"an alias named xsi", rootDeclaring("xmlns:xsi=" + kT, false)},
      {"an alias named xsd", rootDeclaring("xmlns:xsd=" + kJ, false)},
      {"the main namespace as the default one", defaultNamespace},
      {"tns and jin swapped", swapped},
      {"dtsf declared on the root's children only", onChildren},
      {"jin and dtsf swapped inside one part",
       inPart("tns:Bilans",
              [&](std::string part) {
                part = SwapPrefixes(part, "jin", "dtsf");
                ReplaceAll(part, "<tns:Bilans>", "<tns:Bilans xmlns:jin=" + kD + " xmlns:dtsf=" + kJ + ">");
                return part;
              })},
      {"a part under an alias declared on it", inPart("tns:RZiS",
                                                      [&](std::string part) {
                                                        ReplaceAll(part, "tns:", "r:");
                                                        ReplaceAll(part, "<r:RZiS>", "<r:RZiS xmlns:r=" + kT + ">");
                                                        return part;
                                                      })},
      {"the header under an alias declared on it", inPart("tns:Naglowek",
                                                          [&](std::string part) {
                                                            ReplaceAll(part, "tns:", "h:");
                                                            ReplaceAll(part, "<h:Naglowek>",
                                                                       "<h:Naglowek xmlns:h=" + kT + ">");
                                                            return part;
                                                          })},
  };

  Target reference;
  {
    TempFile file("pisownia.xml", original);
    ASSERT_EQ(S_OK, ImportujPlik(file.path(), reference.header, reference.elements, Answer(false)));
  }
  const auto expected = CanonicalParts(W(original));
  for (const auto& [name, spelt] : spellings) {
    SCOPED_TRACE(name);
    // A spelling that fails stops only its own checks (a lambda does not capture a structured binding in C++17).
    [&, &bytes = spelt] {
      ASSERT_NE(bytes, original);
      std::string error;
      ASSERT_EQ(S_OK, ValidateXml(*FindDefinition(1, 2), W(bytes), error)) << error;
      TempFile file("pisownia.xml", bytes);
      Target t;
      std::vector<std::string> asked;
      ASSERT_EQ(S_OK, ImportujPlik(file.path(), t.header, t.elements, Answer(false, &asked)));
      EXPECT_TRUE(asked.empty());
      EXPECT_EQ(Snapshot(t.header), Snapshot(reference.header));
      ASSERT_EQ(t.elements->GetRecordCount(), reference.elements->GetRecordCount());
      for (t.elements->MoveFirst(), reference.elements->MoveFirst(); !t.elements->GetadoEOF();
           t.elements->MoveNext(), reference.elements->MoveNext()) {
        EXPECT_EQ(Long(t.elements, L"sfe_IdWersja"), Long(reference.elements, L"sfe_IdWersja"));
        EXPECT_EQ(CanonicalDocument(StoredText(t.elements)), CanonicalDocument(StoredText(reference.elements)));
      }
      t.elements->MoveFirst();
      const std::wstring built = BuildBack(t);
      EXPECT_EQ(CanonicalParts(built), expected);

      // The exported file is a statement of its own again.
      TempFile exported("wyeksportowany.xml", "");
      ASSERT_EQ(S_OK, GenerujPlik(t.header, t.elements, W(exported.path()), &error)) << error;
      Target again;
      asked.clear();
      EXPECT_EQ(S_OK, ImportujPlik(exported.path(), again.header, again.elements, Answer(false, &asked)));
      EXPECT_TRUE(asked.empty());
      EXPECT_EQ(again.elements->GetRecordCount(), reference.elements->GetRecordCount());
    }();
  }
}

// Filings of the micro and organisation kinds, in their own forms and in borrowed ones: the element types
// found, the header's kind, version, parts and place of filing, and the same parts built back.
TEST(StatementXmlImport, RoundTripOfMikroAndOrganisationFilings) {
  struct Case {
    const char* file;
    long kind;
    long version;
    std::vector<std::pair<long, long>> rows;  // element type, part
    long parts;
    long place;
  };
  const Case cases[] = {
      {"mikro_10e.xml", 3, 1, {{21, 0}, {22, 1}, {23, 2}, {24, 5}}, 0x27, 0},
      {"mikro_12.xml", 3, 2, {{52, 0}, {53, 1}, {54, 2}, {55, 5}}, 0x27, 0},
      {"op_10e.xml", 4, 1, {{25, 0}, {26, 1}, {27, 2}, {5, 4}, {29, 5}}, 0x37, 1},
      {"op_12.xml", 4, 2, {{61, 0}, {57, 1}, {58, 2}, {37, 4}, {59, 5}}, 0x37, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string original = ReadFile(DataPath(c.file));
    TempFile file(c.file, original);
    Target t;
    std::vector<std::string> asked;
    ASSERT_EQ(S_OK, ImportujPlik(file.path(), t.header, t.elements, Answer(false, &asked)));
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(Long(t.header, L"sfn_Typ"), c.kind);
    EXPECT_EQ(Long(t.header, L"sfn_WersjaTechniczna"), c.version);
    EXPECT_EQ(Long(t.header, L"sfn_WybraneRodzaje"), c.parts);
    EXPECT_EQ(Long(t.header, L"sfn_MiejsceSkladania"), c.place);
    ASSERT_EQ(t.elements->GetRecordCount(), static_cast<long>(c.rows.size()));
    t.elements->MoveFirst();
    for (const auto& [type, part] : c.rows) {
      EXPECT_EQ(Long(t.elements, L"sfe_IdWersja"), type);
      EXPECT_EQ(Long(t.elements, L"sfe_Rodzaj"), part);
      t.elements->MoveNext();
    }
    EXPECT_EQ(CanonicalParts(BuildBack(t)), CanonicalParts(W(original)));
  }
}

TEST(StatementXmlImport, PlaceOfFiling) {
  struct Case {
    const char* name;
    const char* file;
    std::string from, to;
    long place;
  };
  const Case cases[] = {
      {"1-2 with KRS", "inna_12.xml", "", "", 0},
      {"1-2 without KRS", "inna_12.xml", "      <tns:P_1E>0000012345</tns:P_1E>\n", "", 1},
      {"1-2 with an empty KRS", "inna_12.xml", "<tns:P_1E>0000012345</tns:P_1E>", "<tns:P_1E/>", 1},
      {"1-0E by NIP", "inna_10e.xml", "", "", 1},
      {"1-0E by KRS", "inna_10e.xml", "<dtsf:NIP>5261040828</dtsf:NIP>", "<dtsf:KRS>0000012345</dtsf:KRS>", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = ReadFile(DataPath(c.file));
    if (!c.from.empty()) ReplaceAll(bytes, c.from, c.to);
    TempFile file("miejsce.xml", bytes);
    Target t;
    ASSERT_EQ(S_OK, ImportujPlik(file.path(), t.header, t.elements, Answer(true)));
    EXPECT_EQ(Long(t.header, L"sfn_MiejsceSkladania"), c.place);
  }
}

TEST(StatementXmlImport, HeaderNameIsTheFirst50CharactersOfTheFileTitle) {
  const std::string title = "Ż" + std::string(59, 'n');  // 60 characters, the first of two bytes
  TempFile file(title + ".xml", ReadFile(DataPath("inna_12.xml")));
  Target t;
  ASSERT_EQ(S_OK, ImportujPlik(file.path(), t.header, t.elements));
  EXPECT_EQ(Text(t.header, L"sfn_Nazwa"), L"Ż" + std::wstring(49, L'n'));
}

// A signed filing: the schemas do not allow the signature, so the user is asked; the stored parts
// carry no signature, and the statement built from them is valid.
TEST(StatementXmlImport, SignedFiling) {
  std::string bytes = ReadFile(DataPath("inna_12.xml"));
  // One signature where filings have it, one hidden inside a part under another prefix.
  ReplaceAll(bytes, "</tns:JednostkaInna>", kSignature + "\n</tns:JednostkaInna>");
  std::string inner = kSignature;
  ReplaceAll(inner, "ds:", "podpis:");
  ReplaceAll(inner, "xmlns:ds", "xmlns:podpis");
  ReplaceAll(bytes, "</jin:Aktywa>", "</jin:Aktywa>" + inner);
  TempFile file("podpisany.xml", bytes);

  Target declined;
  const auto before = declined.Snap();
  std::vector<std::string> asked;
  EXPECT_EQ(S_FALSE, ImportujPlik(file.path(), declined.header, declined.elements, Answer(false, &asked)));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("Signature"), std::string::npos) << asked[0];
  EXPECT_EQ(declined.Snap(), before);

  Target t;
  ASSERT_EQ(S_OK, ImportujPlik(file.path(), t.header, t.elements, Answer(true)));
  ASSERT_EQ(t.elements->GetRecordCount(), 4);
  for (t.elements->MoveFirst(); !t.elements->GetadoEOF(); t.elements->MoveNext())
    EXPECT_EQ(StoredText(t.elements).find(L"Signature"), std::wstring::npos);
  const std::wstring built = BuildBack(t);
  EXPECT_EQ(CanonicalParts(built), CanonicalParts(W(ReadFile(DataPath("inna_12.xml")))));
}

// A stored part is a document of its own: every prefix it uses is declared once on its root, also one the
// file binds on its root to a namespace outside the definition, and also when the part's element in the
// file declares the definition's namespaces itself.
TEST(StatementXmlImport, StoredPartsDeclareEveryPrefixTheyUseOnce) {
  std::string bytes = ReadFile(DataPath("inna_12.xml"));
  ReplaceAll(bytes, "<tns:JednostkaInna ", "<tns:JednostkaInna xmlns:x=\"urn:dodatek\" ");
  ReplaceAll(bytes, "<jin:Aktywa>", "<jin:Aktywa x:uwaga=\"1\">");
  ReplaceAll(bytes, "<tns:RZiS>",
             "<tns:RZiS xmlns:jin=\"http://www.mf.gov.pl/schematy/SF/DefinicjeTypySprawozdaniaFinansowe/2018/07/09/"
             "JednostkaInnaStruktury\">");
  TempFile file("deklaracje.xml", bytes);
  Target t;
  std::vector<std::string> asked;
  ASSERT_EQ(S_OK, ImportujPlik(file.path(), t.header, t.elements, Answer(true, &asked)));
  EXPECT_EQ(asked.size(), 1u);  // x:uwaga is no attribute of the schema
  for (t.elements->MoveFirst(); !t.elements->GetadoEOF(); t.elements->MoveNext()) {
    const std::wstring stored = StoredText(t.elements);
    IXMLDOMDocument2* dom = nullptr;
    ASSERT_EQ(S_OK, CreateDOMDocument60(&dom));
    BSTR text = SysAllocStringLen(stored.data(), UINT(stored.size()));
    VARIANT_BOOL ok = VARIANT_FALSE;
    EXPECT_EQ(S_OK, dom->loadXML(text, &ok));
    SysFreeString(text);
    dom->Release();
    EXPECT_TRUE(ok) << N(stored);
    const wptree part = Parse(stored);
    const wptree& attrs = part.begin()->second.get_child(L"<xmlattr>");
    EXPECT_EQ(attrs.count(L"xmlns:jin"), 1u);
    EXPECT_EQ(attrs.count(L"xmlns:x"), Long(t.elements, L"sfe_Rodzaj") == 1 ? 1u : 0u);
  }
  // What was taken in with the user's consent exports too, with the outside namespace declared.
  TempFile exported("deklaracje-eksport.xml", "");
  std::string error;
  t.elements->MoveFirst();
  ASSERT_EQ(S_OK, GenerujPlik(t.header, t.elements, W(exported.path()), &error)) << error;
  const std::string written = ReadFile(exported.path());
  EXPECT_NE(written.find("x:uwaga=\"1\""), std::string::npos);
  EXPECT_NE(written.find("xmlns:x=\"urn:dodatek\""), std::string::npos);
}

TEST(StatementXmlImport, InvalidFileAsksWithThePartsQuestion) {
  std::string bytes = ReadFile(DataPath("inna_12.xml"));
  ReplaceAll(bytes, "<tns:P_4>false</tns:P_4>", "<tns:P_4>może</tns:P_4>");
  TempFile file("niepoprawny.xml", bytes);
  CScriptedUiDriver driver;
  CUiDriverScope scope(&driver);

  Target t;
  const auto before = t.Snap();
  driver.AnswerMessageBox(IDNO);
  EXPECT_EQ(S_FALSE, ImportujPlik(file.path(), t.header, t.elements));
  ASSERT_EQ(driver.messageBoxes.size(), 1u);
  const auto& box = driver.messageBoxes[0];
  EXPECT_EQ(box.text.rfind("Błąd walidacji xml'a:\n", 0), 0u) << box.text;
  EXPECT_NE(box.text.find("P_4"), std::string::npos) << box.text;
  const std::string tail = "\n\nCzy mimo to chesz kontynuować import?";
  EXPECT_EQ(box.text.substr(box.text.size() - tail.size()), tail);
  EXPECT_EQ(box.Buttons(), UINT(MB_YESNO));
  EXPECT_EQ(box.Icon(), UINT(MB_ICONWARNING));
  EXPECT_EQ(box.type & MB_DEFMASK, UINT(MB_DEFBUTTON2));
  EXPECT_EQ(t.Snap(), before);

  driver.AnswerMessageBox(IDYES);
  EXPECT_EQ(S_OK, ImportujPlik(file.path(), t.header, t.elements));
  EXPECT_EQ(t.elements->GetRecordCount(), 4);
}

// Bad input is refused with a clear text and changes nothing.
TEST(StatementXmlImport, BadInputIsRefusedAndChangesNothing) {
  std::string unknownKind = ReadFile(DataPath("inna_12.xml"));
  ReplaceAll(unknownKind, "SFJINZ (1)", "SFXXXZ (1)");
  std::string unknownVersion = ReadFile(DataPath("inna_12.xml"));
  ReplaceAll(unknownVersion, "wersjaSchemy=\"1-2\"", "wersjaSchemy=\"1-3\"");
  std::string badDate = ReadFile(DataPath("inna_12.xml"));
  ReplaceAll(badDate, "<dtsf:OkresOd>2020-01-01</dtsf:OkresOd>", "<dtsf:OkresOd>pierwszy</dtsf:OkresOd>");
  std::string withEntity = ReadFile(DataPath("inna_12.xml"));
  ReplaceAll(withEntity, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tns:JednostkaInna [<!ENTITY x SYSTEM "
             "\"file:///etc/passwd\">]>\n");
  ReplaceAll(withEntity, "<dtsf:Opis>Informacja dodatkowa</dtsf:Opis>", "<dtsf:Opis>&x;</dtsf:Opis>");
  // Malformed inside a part only, with a head that names a known kind or none: the parser's words first.
  std::string undefinedEntity = ReadFile(DataPath("inna_12.xml"));
  ReplaceAll(undefinedEntity, "<dtsf:Opis>Informacja dodatkowa</dtsf:Opis>", "<dtsf:Opis>&bogus;</dtsf:Opis>");
  std::string unknownKindMalformed = undefinedEntity;
  ReplaceAll(unknownKindMalformed, "SFJINZ (1)", "SFXXXZ (1)");
  struct Case {
    const char* name;
    std::string bytes;
    HRESULT hr;
    const char* reason = nullptr;  // what the text must carry
  };
  const Case cases[] = {
      {"not XML", "to nie jest XML", ESF_E_IMPORT_FILE, "plik nie zawiera znaczników XML (linia 1"},
      {"cut short", ReadFile(DataPath("inna_12.xml")).substr(0, 2000), ESF_E_IMPORT_FILE,
       "znacznik elementu d nie jest zamknięty znakiem > (linia 41"},
      {"cut short after a tag", ReadFile(DataPath("inna_12.xml")).substr(0, 1000), ESF_E_IMPORT_FILE,
       "plik urywa się przed końcem elementu NazwaFirmy (linia 13"},
      {"empty", "", ESF_E_IMPORT_FILE, "plik jest pusty"},
      {"blanks only", "\xEF\xBB\xBF \n", ESF_E_IMPORT_FILE, "plik jest pusty"},
      {"not UTF-8", "<?xml version=\"1.0\"?><a>\xB3\xF3\xBF</a>", ESF_E_IMPORT_FILE},
      // A surrogate written as UTF-8, and a sequence cut at the end after a run of ASCII.
      {"lone surrogate", "<?xml version=\"1.0\"?><a>\xED\xA0\x80</a>", ESF_E_IMPORT_FILE, "(bajt 24)"},
      {"cut sequence", "<?xml version=\"1.0\"?><a>abcdefgh</a>\xC5", ESF_E_IMPORT_FILE, "(bajt 36)"},
      // Read a megabyte at a time: a character across that boundary is whole, the byte after it is not.
      {"not UTF-8 past a megabyte", std::string((1 << 20) - 1, 'a') + "\xC5\xBC\xFF", ESF_E_IMPORT_FILE,
       "(bajt 1048577)"},
      {"external entity", withEntity, ESF_E_IMPORT_FILE},
      {"internal DTD", "<!DOCTYPE a [<!ENTITY l \"lol\"><!ENTITY l2 \"&l;&l;&l;\">]><a>&l2;</a>", ESF_E_IMPORT_FILE},
      {"undefined entity in a part", undefinedEntity, ESF_E_IMPORT_FILE,
       "nieznana encja &bogus; w elemencie Opis (linia 79"},
      {"unknown kind, malformed", unknownKindMalformed, ESF_E_IMPORT_FILE, "nieznana encja &bogus;"},
      {"unknown kind", unknownKind, ESF_E_IMPORT_FILE},
      {"unknown version", unknownVersion, ESF_E_IMPORT_FILE},
      {"another document", "<a:Faktura xmlns:a=\"urn:x\"><a:Naglowek/></a:Faktura>", ESF_E_IMPORT_FILE},
      {"date that is no date", badDate, ESF_E_IMPORT_FILE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFile file("zly.xml", c.bytes);
    Target t;
    const auto before = t.Snap();
    std::string error;
    bool asked = false;
    ImportHooks hooks;
    hooks.confirmInvalid = [&asked](const std::string&) { return asked = true; };
    EXPECT_EQ(c.hr, ImportujPlik(file.path(), t.header, t.elements, hooks, &error));
    EXPECT_FALSE(error.empty());
    if (c.reason) {
      EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    EXPECT_FALSE(asked);
    EXPECT_EQ(t.Snap(), before);
  }
  Target t;
  std::string error;
  EXPECT_EQ(ESF_E_IMPORT_FILE, ImportujPlik(::testing::TempDir() + "brak.xml", t.header, t.elements, {}, &error));
  EXPECT_NE(error.find("brak.xml"), std::string::npos);
  EXPECT_EQ(ESF_E_IMPORT_FILE, ImportujPlik(::testing::TempDir(), t.header, t.elements, {}, &error));
}

// An amount the schemas take but the currency value cannot hold (18 digits allow more than ±922337203685477.58)
// refuses the import, naming the amount and its element, whether the part is read into the tree or taken as
// written; the range's own ends are taken, and a text of digits is no amount.
TEST(StatementXmlImport, AnAmountPastTheCurrencysRangeIsRefusedNamingIt) {
  struct Case {
    const char* name;
    const char* file;
    const char* from;
    const char* to;
    const char* said;  // null: imported
    bool yes = false;  // the schemas' question answered Yes (a number they refuse in its spelling)
  };
  const Case cases[] = {
      {"balance sheet", "inna_12.xml", "<dtsf:KwotaA>1500.00</dtsf:KwotaA>",
       "<dtsf:KwotaA>922337203685477.59</dtsf:KwotaA>",
       "kwotę 922337203685477.59 (element tns:Bilans.jin:Aktywa.dtsf:KwotaA)"},
      {"below the range", "inna_12.xml", "<dtsf:KwotaA>1500.00</dtsf:KwotaA>",
       "<dtsf:KwotaA>-9999999999999999.99</dtsf:KwotaA>", "kwotę -9999999999999999.99 (element tns:Bilans."},
      {"tax table", "mikro_12.xml", "<dtsf:RB>5.00</dtsf:RB>", "<dtsf:RB>1000000000000000</dtsf:RB>",
       "kwotę 1000000000000000 (element tns:InformacjeUzupelniajaceDoBilansuJednostkaMikro."
       "tns:InformacjaDodatkowaDotyczacaPodatkuDochodowego.dtsf:P_ID_1.dtsf:RB)"},
      {"the top of the range", "inna_12.xml", "<dtsf:KwotaA>1500.00</dtsf:KwotaA>",
       "<dtsf:KwotaA>922337203685477.58</dtsf:KwotaA>", nullptr},
      {"the bottom of the range", "inna_12.xml", "<dtsf:KwotaA>1500.00</dtsf:KwotaA>",
       "<dtsf:KwotaA>-922337203685477.58</dtsf:KwotaA>", nullptr},
      {"digits in a text", "inna_12.xml", "<dtsf:Opis>Informacja dodatkowa</dtsf:Opis>",
       "<dtsf:Opis>12345678901234567890</dtsf:Opis>", nullptr},
      // Past the range in another spelling, as the digits are.
      {"an exponent", "inna_12.xml", "<dtsf:KwotaA>1500.00</dtsf:KwotaA>", "<dtsf:KwotaA>1e20</dtsf:KwotaA>",
       "kwotę 1e20 (element tns:Bilans.jin:Aktywa.dtsf:KwotaA)", true},
      {"a negative exponent", "inna_12.xml", "<dtsf:KwotaA>1500.00</dtsf:KwotaA>", "<dtsf:KwotaA>-1e20</dtsf:KwotaA>",
       "kwotę -1e20 (element tns:Bilans.jin:Aktywa.dtsf:KwotaA)", true},
      {"an exponent of fifteen digits", "mikro_12.xml", "<dtsf:RB>5.00</dtsf:RB>", "<dtsf:RB>9.3e14</dtsf:RB>",
       "kwotę 9.3e14 (element tns:InformacjeUzupelniajaceDoBilansuJednostkaMikro.", true},
      {"not a number", "inna_12.xml", "<dtsf:KwotaA>1500.00</dtsf:KwotaA>", "<dtsf:KwotaA>NaN</dtsf:KwotaA>",
       "kwotę NaN (element tns:Bilans.jin:Aktywa.dtsf:KwotaA)", true},
      {"infinity", "inna_12.xml", "<dtsf:KwotaA>1500.00</dtsf:KwotaA>", "<dtsf:KwotaA>-INF</dtsf:KwotaA>",
       "kwotę -INF (element", true},
      {"a fraction finer than four places", "inna_12.xml", "<dtsf:KwotaA>1500.00</dtsf:KwotaA>",
       "<dtsf:KwotaA>0.00001</dtsf:KwotaA>", "kwotę 0.00001 (element tns:Bilans.jin:Aktywa.dtsf:KwotaA)", true},
      {"the same in an exponent", "inna_12.xml", "<dtsf:KwotaA>1500.00</dtsf:KwotaA>",
       "<dtsf:KwotaA>1E-5</dtsf:KwotaA>", "kwotę 1E-5 (element tns:Bilans.jin:Aktywa.dtsf:KwotaA)", true},
      {"an exponent the currency holds", "inna_12.xml", "<dtsf:KwotaA>1500.00</dtsf:KwotaA>",
       "<dtsf:KwotaA>1.5e3</dtsf:KwotaA>", nullptr, true},
  };
  for (const Case& c : cases) {
    std::string text = ReadFile(DataPath(c.file));
    ASSERT_NE(std::string::npos, text.find(c.from)) << c.name;
    text.replace(text.find(c.from), std::strlen(c.from), c.to);
    // As written, and through the tree (a default namespace on the root keeps every part from being taken so).
    std::string throughTree = text;
    const size_t root = throughTree.find('<', throughTree.find("?>"));
    throughTree.insert(throughTree.find_first_of(" >", root), " xmlns=\"urn:nothing\"");
    for (const std::string& bytes : {text, throughTree}) {
      SCOPED_TRACE(std::string(c.name) + (&bytes == &text ? ", as written" : ", through the tree"));
      TempFile file("kwoty.xml", bytes);
      Target t;
      const auto before = t.Snap();
      std::string error;
      const HRESULT hr = ImportujPlik(file.path(), t.header, t.elements, Answer(c.yes), &error);
      if (!c.said) {
        EXPECT_EQ(S_OK, hr) << error;
        continue;
      }
      EXPECT_EQ(ESF_E_IMPORT_FILE, hr);
      EXPECT_NE(std::string::npos, error.find(c.said)) << error;
      EXPECT_NE(std::string::npos, error.find("Plik nie został zaimportowany.")) << error;
      EXPECT_EQ(t.Snap(), before);
    }
  }
}

// The file with the namespace of prefix spelled otherwise: as the default namespace (to empty) or under
// another prefix. The names and the declaration change, the document the schemas read does not.
std::string Respelled(std::string text, const std::string& prefix, const std::string& to) {
  ReplaceAll(text, "<" + prefix + ":", to.empty() ? "<" : "<" + to + ":");
  ReplaceAll(text, "</" + prefix + ":", to.empty() ? "</" : "</" + to + ":");
  ReplaceAll(text, "xmlns:" + prefix + "=", to.empty() ? "xmlns=" : "xmlns:" + to + "=");
  return text;
}

// The range is checked as the schemas read the file: whatever prefix, or none, each namespace is written
// with, an amount past the range is refused naming its element, and the range's top is imported.
TEST(StatementXmlImport, TheRangeHoldsInEverySpellingOfTheNamespaces) {
  const struct {
    const char* name;
    const char* prefix;
    const char* to;
  } spellings[] = {
      {"as the schemas write it", "tns", "tns"},
      {"the statement's namespace as the default", "tns", ""},
      {"the statement's namespace under another prefix", "tns", "sf"},
      {"the amounts' namespace as the default", "dtsf", ""},
      {"the amounts' namespace under another prefix", "dtsf", "k"},
      {"the structures' namespace as the default", "jin", ""},
  };
  const struct {
    const char* amount;
    bool refused;
  } amounts[] = {
      {"922337203685477.58", false},
      {"-922337203685477.58", false},
      {"922337203685477.59", true},
      {"9999999999999999.99", true},
  };
  const std::string original = ReadFile(DataPath("inna_12.xml"));
  for (const auto& s : spellings) {
    for (const auto& a : amounts) {
      SCOPED_TRACE(std::string(s.name) + ", " + a.amount);
      std::string text = original;
      const std::string from = "<dtsf:KwotaA>1500.00</dtsf:KwotaA>";
      ASSERT_NE(std::string::npos, text.find(from));
      text.replace(text.find(from), from.size(), std::string("<dtsf:KwotaA>") + a.amount + "</dtsf:KwotaA>");
      TempFile file("przestrzenie.xml", Respelled(text, s.prefix, s.to));
      Target t;
      const auto before = t.Snap();
      std::string error;
      const HRESULT hr = ImportujPlik(file.path(), t.header, t.elements, Answer(false), &error);
      if (!a.refused) {
        EXPECT_EQ(S_OK, hr) << error;
        continue;
      }
      EXPECT_EQ(ESF_E_IMPORT_FILE, hr);
      EXPECT_NE(std::string::npos,
                error.find(std::string("kwotę ") + a.amount + " (element tns:Bilans.jin:Aktywa.dtsf:KwotaA)"))
          << error;
      EXPECT_EQ(t.Snap(), before);
    }
  }
}

// An attachment whose Base64 text passes libxml2's 10 MB text limit imports without a question, is stored
// and exports whole, and the exported file validates.
TEST(StatementXmlImport, AttachmentOverTenMillionCharactersTravelsWhole) {
  std::string base64;
  base64.reserve(10'000'080);
  while (base64.size() < 10'000'080) base64 += "QUJD";
  std::string bytes = ReadFile(DataPath("inna_12.xml"));
  ReplaceAll(bytes, "WmHFvMOzxYLEhyBnxJnFm2zEhSBqYcW6xYQ=", base64);
  TempFile file("zalacznik.xml", bytes);
  Target t;
  std::vector<std::string> asked;
  ASSERT_EQ(S_OK, ImportujPlik(file.path(), t.header, t.elements, Answer(false, &asked)));
  EXPECT_TRUE(asked.empty()) << (asked.empty() ? "" : asked[0]);

  TempFile exported("zalacznik-eksport.xml", "");
  std::string error;
  t.elements->MoveFirst();
  ASSERT_EQ(S_OK, GenerujPlik(t.header, t.elements, W(exported.path()), &error)) << error;
  const std::string written = ReadFile(exported.path());
  EXPECT_NE(written.find(">" + base64 + "<"), std::string::npos);
  EXPECT_EQ(S_OK, ValidateXml(*FindDefinition(1, 2), W(written), error)) << error;
}

TEST(StatementXmlImport, FileOverTheSizeCapIsRefusedUnread) {
  TempFile file("ogromny.xml", "");
  const int fd = open(file.path().c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(0, ftruncate(fd, off_t(kMaxImportFileBytes + 1)));  // sparse: nothing is written
  close(fd);
  Target t;
  const auto before = t.Snap();
  std::string error;
  EXPECT_EQ(ESF_E_IMPORT_FILE, ImportujPlik(file.path(), t.header, t.elements, {}, &error));
  EXPECT_NE(error.find("za duży"), std::string::npos) << error;
  EXPECT_EQ(t.Snap(), before);
}

TEST(StatementXmlImport, DetailRowsComeFromTheCallersOperation) {
  TempFile file("wiersze.xml", ReadFile(DataPath("inna_12.xml")));
  Target t;
  int next = -1;
  ImportHooks hooks;
  hooks.addElementRow = [&next](_Recordset* rs) {
    HRESULT hr = rs->raw_AddNew(vtMissing, vtMissing);
    if (SUCCEEDED(hr)) rs->PutCollect(L"sfe_Id", _variant_t(next--));
    return hr;
  };
  ASSERT_EQ(S_OK, ImportujPlik(file.path(), t.header, t.elements, hooks));
  EXPECT_EQ(next, -5);
  t.elements->MoveLast();
  EXPECT_EQ(Long(t.elements, L"sfe_Id"), -4);
  EXPECT_EQ(Long(t.elements, L"sfe_Rodzaj"), 5);

  Target failing;
  hooks.addElementRow = [](_Recordset*) { return E_OUTOFMEMORY; };
  EXPECT_EQ(E_OUTOFMEMORY, ImportujPlik(file.path(), failing.header, failing.elements, hooks));
}

TEST(StatementXmlImport, ImportujAsksForTheFile) {
  TempFile file("z dialogu.xml", ReadFile(DataPath("inna_12.xml")));
  CScriptedUiDriver driver;
  CUiDriverScope scope(&driver);
  Target t;
  driver.AnswerFileDialog("");
  EXPECT_EQ(S_FALSE, Importuj(t.header, t.elements));
  EXPECT_EQ(t.elements->GetRecordCount(), 0);
  ASSERT_EQ(driver.fileDialogs.size(), 1u);
  EXPECT_TRUE(driver.fileDialogs[0].open);
  EXPECT_EQ(driver.fileDialogs[0].defaultExt, "xml");
  EXPECT_EQ(driver.fileDialogs[0].fileName, "");
  EXPECT_EQ(driver.fileDialogs[0].filter, "Pliki typu XML (*.xml)|*.xml||");
  EXPECT_EQ(driver.fileDialogs[0].flags, DWORD(OFN_ENABLESIZING));

  driver.AnswerFileDialog(file.path());
  EXPECT_EQ(S_OK, Importuj(t.header, t.elements));
  EXPECT_EQ(Text(t.header, L"sfn_Nazwa"), L"z dialogu");
  EXPECT_EQ(t.elements->GetRecordCount(), 4);
}

}  // namespace
