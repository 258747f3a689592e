// Schema resources, the schema cache and validation of statements of every kind and version.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

#include "platform/msxml/xsd_catalog.h"
#include "tests/platform/msxml/test_util.h"
#include "tests/processor_time.h"

using namespace msxml_test;

namespace {

// The statement definitions: kind and version, their test document and their schema resources
// (main schema last).
struct Definition {
  // Used only in failure messages and traces; the document and the schema set are matched by their
  // index in the list.
  const char* name;
  const char* document;
  // Resource identifiers in the order they are handed to AddXsdResources.
  std::vector<int32_t> xsd;
};

// Built on the first call and then shared. The position of an entry matters: caches_ is indexed in
// parallel, and tests take caches_[4] for inna 1-2, so inserting or reordering entries means
// changing those indexes too.
const std::vector<Definition>& Definitions() {
  static const std::vector<Definition> all = {
      {"inna 1-0E", "inna_1-0.xml", {7012, 7013, 7010, 7009, 7014, 7015, 7016, 7006}},
      {"mala 1-0E", "mala_1-0.xml", {7012, 7013, 7010, 7009, 7014, 7015, 7017, 7016, 7018}},
      {"mikro 1-0E", "mikro_1-0.xml", {7012, 7013, 7010, 7009, 7014, 7015, 7019, 7017, 7016, 7020}},
      {"op 1-0E", "op_1-0.xml", {7012, 7013, 7010, 7009, 7014, 7015, 7021, 7016, 7022}},
      {"inna 1-2", "inna_1-2.xml", {7012, 7013, 7010, 7009, 7014, 7037, 7036, 7041}},
      {"mala 1-2", "mala_1-2.xml", {7012, 7013, 7010, 7009, 7014, 7037, 7035, 7036, 7040}},
      {"mikro 1-2", "mikro_1-2.xml", {7012, 7013, 7010, 7009, 7014, 7037, 7034, 7035, 7036, 7039}},
      {"op 1-2", "op_1-2.xml", {7012, 7013, 7010, 7009, 7014, 7037, 7033, 7036, 7038}},
  };
  return all;
}

CComPtr<IXMLDOMSchemaCollection> NewCache() {
  CComPtr<IXMLDOMSchemaCollection> c;
  EXPECT_EQ(S_OK, CreateXMLSchemaCache60(&c));
  return c;
}

// Loads text with validation against the cache.
LoadResult Validate(IXMLDOMSchemaCollection* cache, const std::wstring& text, bool ignoreSignatures = false) {
  // Validation happens inside the load, so the one LoadResult carries either a parse error or a
  // schema error, told apart by its code. No compile is needed beforehand: a set not yet compiled
  // is compiled when it is first used.
  auto doc = NewDocument();
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_DISPATCH;
  v.pdispVal = cache;
  EXPECT_EQ(doc->putref_schemas(v), S_OK);
  EXPECT_EQ(S_OK, doc->put_async(VARIANT_FALSE));
  EXPECT_EQ(S_OK, doc->put_validateOnParse(VARIANT_TRUE));
  EXPECT_EQ(S_OK, doc->put_resolveExternals(VARIANT_FALSE));
  // Has to be set before LoadText, because the load already validates.
  if (ignoreSignatures) {
    EXPECT_EQ(SetBoolProperty(doc.p, L"IgnoreSignatures", true), S_OK);
  }
  return LoadText(doc.p, text);
}

TEST(MsxmlSchemaResources, EmbeddedSchemasAreThePublishedFilesByteForByte) {
  HMODULE module = ModuleWithResources();
  ASSERT_NE(module, nullptr);
  size_t count = 0;
  const XsdCatalogEntry* catalog = PublishedXsdCatalog(&count);
  ASSERT_EQ(count, 23u);

  // resources.list names the same file for every id.
  std::map<unsigned, std::string> listed;
  std::istringstream list(ReadFile(std::string(ESF_SOURCE_DIR) + "/resources/resources.list"));
  // A line such as "XSD 7013 xsd/KodyKrajow_v4-1E.xsd" gives the identifier 7013 and the bare file
  // name. The name is matched lazily, so blanks at the end of the line stay out of it.
  std::regex line(R"(^XSD\s+(\d+)\s+xsd/(.+?)\s*$)");
  for (std::string text; std::getline(list, text);) {
    std::smatch m;
    // Lines of other resource types do not match and are skipped. A repeated identifier would
    // overwrite its entry, and the count below would then fall short of 23.
    if (std::regex_match(text, m, line)) listed[unsigned(std::stoul(m[1]))] = m[2];
  }
  EXPECT_EQ(listed.size(), 23u);

  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(catalog[i].fileName);
    // An identifier missing from the list yields an empty string here, which fails the comparison.
    EXPECT_EQ(listed[catalog[i].resourceId], catalog[i].fileName);
    const unsigned char* data = nullptr;
    size_t size = 0;
    ASSERT_TRUE(FindModuleResource(module, L"XSD", catalog[i].resourceId, &data, &size));
    std::string file = ReadFile(std::string(ESF_SOURCE_DIR) + "/resources/xsd/" + catalog[i].fileName);
    // Without this check, a file read as empty would compare equal to an empty resource.
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), file);
  }
}

TEST(MsxmlSchemaResources, OnlyPublishedAddressesAndBareNamesResolve) {
  struct Case {
    const char* address;
    unsigned id;  // 0: refused
  };
  // The first group shows what is tolerated: a host in capitals, parentheses written as %28 and
  // %29, and a file name with no folder. The refused ones mostly end in a published file name,
  // which shows that the name alone is not enough once a folder, host or scheme comes with it.
  const Case cases[] = {
      {"http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2016/01/25/eD/DefinicjeTypy/StrukturyDanych_v4-0E.xsd", 7009},
      {"http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2018/02/01/eD/KodyPKD/KodyPKD_v2-0E.xsd", 7014},
      {"https://www.mf.gov.pl/documents/764034/6464789/StrukturyDanychSprFin_v1-0.xsd", 7015},
      {"https://www.gov.pl/documents/2034621/2182793/JednostkaInnaStrukturyDanychSprFin_v1-2.xsd", 7036},
      {"https://www.gov.pl/documents/2034621/2182793/JednostkaInnaWZlotych%281%29_v1-2.xsd", 7041},
      {"HTTP://WWW.MF.GOV.PL/documents/764034/6464789/JednostkaOpWZlotych(1)_v1-0.xsd", 7022},
      {"KodyKrajow_v4-1E.xsd", 7013},
      {"https://www.gov.pl/documents/2034621/2182793/StrukturyDanychSprFin_v1-0.xsd", 0},  // wrong folder
      {"https://evil.example/documents/2034621/2182793/StrukturyDanychSprFin_v1-2.xsd", 0},
      {"file:///work/resources/xsd/KodyKrajow_v4-1E.xsd", 0},
      {"../xsd/KodyKrajow_v4-1E.xsd", 0},
      {"/etc/passwd", 0},
      {"Unknown.xsd", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const XsdCatalogEntry* e = FindPublishedXsd(c.address);
    // A null entry is turned into 0, so found and refused addresses share one expectation.
    EXPECT_EQ(e ? e->resourceId : 0u, c.id);
  }
}

// Every schema family compiles into its own cache once for the whole suite.
class MsxmlStatementSchemas : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    HMODULE module = ModuleWithResources();
    ASSERT_NE(module, nullptr);
    const auto& defs = Definitions();
    // Sized before any thread starts: each build then writes only its own element, and the vector
    // never moves under the others.
    caches_.assign(defs.size(), nullptr);
    // An ASSERT inside the lambda would leave only the lambda, so failures are kept by index and
    // asserted after the threads have ended, where they stop the suite's set-up.
    std::vector<std::string> errors(defs.size());
    auto build = [&](size_t i) {
      EXPECT_EQ(S_OK, CreateXMLSchemaCache60(&caches_[i]));
      std::wstring error;
      CComBSTR reason;
      // Adding and compiling fail separately and report through different strings, so each is
      // turned into the same errors entry. Compilation is attempted only after every resource was
      // added.
      if (FAILED(AddXsdResources(caches_[i], module, defs[i].xsd.data(), defs[i].xsd.size(), &error)))
        errors[i] = _com_util::ToUtf8(error);
      else if (FAILED(caches_[i]->compile(&reason)))
        errors[i] = _com_util::ToUtf8(reason.ToWString());
    };
    // The first set on this thread (libxml2 sets up its built-in types once), the others side by side.
    build(0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < 4; ++t)
      threads.emplace_back([&, t] {
        // Each thread takes every fourth set after the first: with eight sets, thread 0 builds 1
        // and 5, thread 1 builds 2 and 6, thread 2 builds 3 and 7, thread 3 builds 4. No index is
        // built twice.
        for (size_t i = 1 + t; i < defs.size(); i += 4) build(i);
      });
    // Joined before errors is read, and before the locals captured by reference go out of scope.
    for (std::thread& t : threads) t.join();
    for (size_t i = 0; i < defs.size(); ++i) ASSERT_EQ(errors[i], "") << defs[i].name;
  }
  static void TearDownTestSuite() {
    // These are plain pointers, each owning the reference its creation returned, so they are
    // released by hand. An entry stays null if its cache could not be created.
    for (IXMLDOMSchemaCollection* c : caches_)
      if (c) c->Release();
    caches_.clear();
  }
  static std::vector<IXMLDOMSchemaCollection*> caches_;
};
std::vector<IXMLDOMSchemaCollection*> MsxmlStatementSchemas::caches_;

TEST_F(MsxmlStatementSchemas, EachStatementValidatesOnlyAgainstItsOwnKindAndVersion) {
  const auto& defs = Definitions();
  // Every document meets every set: 64 loads, of which only the eight with equal indexes may
  // succeed.
  for (size_t doc = 0; doc < defs.size(); ++doc) {
    std::wstring text = _com_util::FromUtf8(DataFile(defs[doc].document));
    for (size_t schema = 0; schema < defs.size(); ++schema) {
      SCOPED_TRACE(std::string(defs[doc].document) + " against " + defs[schema].name);
      LoadResult r = Validate(caches_[schema], text);
      if (doc == schema) {
        EXPECT_TRUE(r.ok) << _com_util::ToUtf8(r.reason);
        EXPECT_EQ(r.code, 0);
      } else {
        EXPECT_FALSE(r.ok);
        // The code shows that the schemas refused the document, rather than the parser or the size
        // cap.
        EXPECT_EQ(r.code, XML_E_SCHEMA_INVALID);
        EXPECT_FALSE(r.reason.empty());
      }
    }
  }
}

TEST_F(MsxmlStatementSchemas, InvalidContentIsReportedWithItsLine) {
  std::wstring text = _com_util::FromUtf8(DataFile("inna_1-2.xml"));
  // A tax number of letters, on a line of its own.
  size_t at = text.find(L"<tns:P_1D>5260250274</tns:P_1D>");
  ASSERT_NE(at, std::wstring::npos);
  // 31 is the length of the element searched for: 10 for the start tag, 10 digits and 11 for the
  // end tag.
  text.replace(at, 31, L"\n\n<tns:P_1D>ABC</tns:P_1D>\n");
  long expectedLine = long(std::count(text.begin(), text.begin() + long(at), L'\n')) + 3;
  LoadResult r = Validate(caches_[4], text);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.code, XML_E_SCHEMA_INVALID);
  EXPECT_EQ(r.line, expectedLine);
  EXPECT_NE(r.reason.find(L"P_1D"), std::wstring::npos) << _com_util::ToUtf8(r.reason);
}

TEST_F(MsxmlStatementSchemas, SignaturesAreLeftOutOnlyWhenAsked) {
  std::wstring text = _com_util::FromUtf8(DataFile("inna_1-2.xml"));
  const std::wstring signature =
      L"<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"s1\"><ds:SignedInfo/>"
      L"<ds:SignatureValue>AAAA</ds:SignatureValue></ds:Signature>";
  // Searching from the end finds the root's closing tag, so the two signatures become the last
  // children of the root.
  size_t end = text.rfind(L"</tns:JednostkaInna>");
  ASSERT_NE(end, std::wstring::npos);
  text.insert(end, signature + signature);

  // The same text fails and then passes with only the flag changed, so the signatures are the sole
  // reason for the refusal.
  EXPECT_FALSE(Validate(caches_[4], text).ok);
  EXPECT_TRUE(Validate(caches_[4], text, true).ok);

  // The document keeps its signatures after validating without them.
  auto doc = NewDocument();
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_DISPATCH;
  v.pdispVal = caches_[4];
  EXPECT_EQ(S_OK, doc->putref_schemas(v));
  // Off, so that the load succeeds without judging the signatures and validate can be called on
  // its own below.
  EXPECT_EQ(S_OK, doc->put_validateOnParse(VARIANT_FALSE));
  ASSERT_TRUE(LoadText(doc.p, text).ok);
  ASSERT_EQ(SetBoolProperty(doc.p, L"IgnoreSignatures", true), S_OK);
  CComPtr<IXMLDOMParseError> error;
  EXPECT_EQ(doc->validate(&error), S_OK);
  // XPath knows the prefix ds only through this property; the declaration inside the document does
  // not serve the query.
  ASSERT_EQ(SetTextProperty(doc.p, L"SelectionNamespaces", L"xmlns:ds='http://www.w3.org/2000/09/xmldsig#'"), S_OK);
  CComPtr<IXMLDOMNodeList> signatures;
  ASSERT_EQ(doc->selectNodes(CComBSTR(L"/*/ds:Signature"), &signatures), S_OK);
  long n = 0;
  EXPECT_EQ(S_OK, signatures->get_length(&n));
  EXPECT_EQ(n, 2);
  CComPtr<IXMLDOMNode> last;
  // Besides the count, the place is checked: the last element child of the root is still a
  // signature.
  EXPECT_EQ(S_OK, doc->selectSingleNode(CComBSTR(L"/*/*[last()]"), &last));
  CComBSTR name;
  EXPECT_EQ(S_OK, last->get_nodeName(&name));
  EXPECT_EQ(name.ToWString(), L"ds:Signature");

  // The flag is taken into account at each validate, not fixed at load: turned off, the same tree
  // is refused again.
  ASSERT_EQ(SetBoolProperty(doc.p, L"IgnoreSignatures", false), S_OK);
  EXPECT_EQ(doc->validate(&error), S_FALSE);
}

const char kSmallSchema[] =
    "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' targetNamespace='urn:t' xmlns:t='urn:t'"
    " elementFormDefault='qualified'>%IMPORT%<xs:element name='r' type='xs:int'/></xs:schema>";

// Puts the import where XSD requires it, ahead of the element declarations; 8 is the length of the
// placeholder. An empty string gives a schema that stands alone.
std::string SmallSchema(const std::string& import) {
  std::string s = kSmallSchema;
  s.replace(s.find("%IMPORT%"), 8, import);
  return s;
}

HRESULT AddBytes(IXMLDOMSchemaCollection* cache, const wchar_t* ns, const std::string& bytes) {
  VARIANT v;
  (void)MakeByteArrayVariant(bytes.data(), bytes.size(), &v);
  // The result is kept while the VARIANT is cleared, so the array is freed whether or not the add
  // succeeded.
  HRESULT hr = cache->add(CComBSTR(ns), v);
  VariantClear(&v);
  return hr;
}

TEST(MsxmlSchemaCache, AddChecksTheNamespaceAndReplacesByNamespace) {
  auto cache = NewCache();
  // Three refusals at the add itself: a namespace other than the schema's target, a well-formed
  // document that is no schema, and bytes that are not well-formed. The valid add after them shows
  // that they leave the cache usable.
  EXPECT_EQ(AddBytes(cache.p, L"urn:other", SmallSchema("")), E_FAIL);
  EXPECT_EQ(AddBytes(cache.p, L"urn:t", "<notaschema/>"), E_FAIL);
  EXPECT_EQ(AddBytes(cache.p, L"urn:t", "<broken"), E_FAIL);
  ASSERT_EQ(AddBytes(cache.p, L"urn:t", SmallSchema("")), S_OK);
  EXPECT_TRUE(Validate(cache.p, L"<r xmlns='urn:t'>12</r>").ok);
  EXPECT_FALSE(Validate(cache.p, L"<r xmlns='urn:t'>x</r>").ok);

  // The same namespace again replaces the schema; the set is compiled anew.
  std::string text = SmallSchema("");
  // The type is widened so that the content "x", refused a moment ago, becomes valid. That shows
  // the new schema in force, and the length of 1 shows it took the place of the old one.
  text.replace(text.find("xs:int"), 6, "xs:string");
  ASSERT_EQ(AddBytes(cache.p, L"urn:t", text), S_OK);
  long length = 0;
  EXPECT_EQ(S_OK, cache->get_length(&length));
  EXPECT_EQ(length, 1);
  EXPECT_TRUE(Validate(cache.p, L"<r xmlns='urn:t'>x</r>").ok);

  EXPECT_EQ(cache->remove(CComBSTR(L"urn:t")), S_OK);
  // With the only schema removed, the failure is about the set itself, hence a code other than the
  // one for invalid content.
  LoadResult r = Validate(cache.p, L"<r xmlns='urn:t'>x</r>");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.code, XML_E_SCHEMA_SET);
}

TEST(MsxmlSchemaCache, ImportsOutsideTheLocatorAreRefusedWithoutFetching) {
  HMODULE module = ModuleWithResources();
  ASSERT_NE(module, nullptr);
  Tripwire server;
  ASSERT_NE(server.port(), 0);
  const std::string refused[] = {
      "file:///etc/passwd",
      "http://127.0.0.1:" + std::to_string(server.port()) + "/x.xsd",
      "../resources/xsd/KodyKrajow_v4-1E.xsd",
  };
  for (const std::string& address : refused) {
    SCOPED_TRACE(address);
    // A new cache for each address, so no earlier schema or compilation affects the outcome.
    auto cache = NewCache();
    EXPECT_EQ(S_OK, cache->put_locator(ModuleXsdLocator(module)));
    // The add succeeds even with a refused address, because imports are resolved only when the set
    // is compiled.
    ASSERT_EQ(
        AddBytes(cache.p, L"urn:t", SmallSchema("<xs:import namespace='urn:u' schemaLocation='" + address + "'/>")),
        S_OK);
    // Nothing uses the import, so the set may compile without it; either way nothing is fetched. A fetch would
    // wait on the server, which costs no processor time: the clock bounds that wait, far above what any load
    // adds, and the processor time bounds the work.
    const double processor = esf_test::ProcessProcessorSeconds();
    const auto start = std::chrono::steady_clock::now();
    CComBSTR reason;
    HRESULT hr = cache->compile(&reason);
    EXPECT_LT(esf_test::ProcessProcessorSeconds() - processor, 2.0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    if (FAILED(hr)) {
      EXPECT_NE(reason.ToWString().find(L"refused schema address"), std::wstring::npos)
          << _com_util::ToUtf8(reason.ToWString());
    }
  }

  // A schema whose types come from a refused import does not compile, and says which address.
  const std::string address = "http://127.0.0.1:" + std::to_string(server.port()) + "/u.xsd";
  auto cache = NewCache();
  EXPECT_EQ(S_OK, cache->put_locator(ModuleXsdLocator(module)));
  // Here the element's type u:T can come only from the import, so unlike in the loop above the
  // compilation has to fail.
  std::string schema =
      "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' targetNamespace='urn:t' xmlns:u='urn:u'>"
      "<xs:import namespace='urn:u' schemaLocation='" +
      address +
      "'/>"
      "<xs:element name='r' type='u:T'/></xs:schema>";
  ASSERT_EQ(AddBytes(cache.p, L"urn:t", schema), S_OK);
  CComBSTR reason;
  EXPECT_EQ(cache->compile(&reason), XML_E_SCHEMA_SET);
  EXPECT_NE(reason.ToWString().find(_com_util::FromUtf8(address)), std::wstring::npos)
      << _com_util::ToUtf8(reason.ToWString());
  // Checked last, so it covers the loop as well as the final compilation.
  EXPECT_FALSE(server.Touched());
}

TEST(MsxmlSchemaCache, MainSchemaAloneNeedsTheLocatorForItsImports) {
  HMODULE module = ModuleWithResources();
  ASSERT_NE(module, nullptr);
  const unsigned char* data = nullptr;
  size_t size = 0;
  // 7041 is the main schema of inna 1-2, the last entry in that definition's list. It is added
  // without the schemas it imports.
  ASSERT_TRUE(FindModuleResource(module, L"XSD", 7041, &data, &size));
  std::string main(reinterpret_cast<const char*>(data), size);
  const wchar_t* ns =
      L"http://www.mf.gov.pl/schematy/SF/DefinicjeTypySprawozdaniaFinansowe/2018/07/09/JednostkaInnaWZlotych";

  // No locator is set, so the add passes but the compilation cannot resolve even the published
  // addresses.
  auto bare = NewCache();
  ASSERT_EQ(AddBytes(bare.p, ns, main), S_OK);
  CComBSTR reason;
  EXPECT_EQ(bare->compile(&reason), XML_E_SCHEMA_SET);
  EXPECT_NE(reason.ToWString().find(L"refused schema address"), std::wstring::npos);

  // With the module's locator the published addresses resolve to the embedded schemas. The schema
  // is given as a loaded document this time.
  auto located = NewCache();
  EXPECT_EQ(S_OK, located->put_locator(ModuleXsdLocator(module)));
  auto schema = NewDocument();
  ASSERT_TRUE(LoadBytes(schema.p, main).ok);
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_DISPATCH;
  v.pdispVal = schema.p;
  // The namespace check applies to a schema given as a document too. The refused add leaves the
  // document usable, as the next line adds it again.
  EXPECT_EQ(located->add(CComBSTR(L"urn:wrong"), v), E_FAIL);
  ASSERT_EQ(located->add(CComBSTR(ns), v), S_OK);
  EXPECT_TRUE(Validate(located.p, _com_util::FromUtf8(DataFile("inna_1-2.xml"))).ok);
  // The older version of the same statement is still refused, so the located set really validates
  // instead of accepting whatever loads.
  EXPECT_FALSE(Validate(located.p, _com_util::FromUtf8(DataFile("inna_1-0.xml"))).ok);
}

TEST(MsxmlSchemaCache, ValidateNeedsDocumentAndSchemas) {
  auto doc = NewDocument();
  CComPtr<IXMLDOMParseError> error;
  // Nothing has been loaded yet; an empty document counts as not valid rather than as a failed
  // call.
  EXPECT_EQ(doc->validate(&error), S_FALSE);
  ASSERT_TRUE(LoadText(doc.p, L"<r xmlns='urn:t'>1</r>").ok);
  EXPECT_EQ(doc->validate(&error), S_FALSE);
  long code = 0;
  EXPECT_EQ(S_OK, error->get_errorCode(&code));
  // Told apart from invalid content: the document is well-formed but has no schemas to be checked
  // against.
  EXPECT_EQ(code, XML_E_NO_SCHEMA);

  auto cache = NewCache();
  ASSERT_EQ(AddBytes(cache.p, L"urn:t", SmallSchema("")), S_OK);
  VARIANT v;
  VariantInit(&v);
  // The cache is accepted as VT_UNKNOWN here and as VT_DISPATCH in Validate.
  v.vt = VT_UNKNOWN;
  v.punkVal = cache.p;
  ASSERT_EQ(doc->putref_schemas(v), S_OK);
  EXPECT_EQ(doc->validate(&error), S_OK);
  // A successful validate also hands out an error object, with code 0, so a caller may read the
  // code without looking at the result first.
  EXPECT_EQ(S_OK, error->get_errorCode(&code));
  EXPECT_EQ(code, 0);

  // A foreign object is no schema cache.
  v.punkVal = doc.p;
  // The document is a valid COM object, so the refusal rests on what the object is and not on the
  // type of the VARIANT.
  EXPECT_EQ(doc->putref_schemas(v), E_INVALIDARG);
}

}  // namespace
