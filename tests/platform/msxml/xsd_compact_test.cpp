// Schemas compiled without their annotations and blanks: what the scan leaves out, what it declines, and that the
// published schemas so compiled judge statements exactly as the whole ones do.
#include "platform/msxml/xsd_compact.h"

#include <gtest/gtest.h>

#include "platform/msxml/msxml_internal.h"
#include "platform/msxml/xsd_catalog.h"
#include "tests/platform/msxml/test_util.h"

using namespace msxml_test;

namespace {

// Checks CompactXsd on small texts with exact expected output, then on the schemas embedded in the
// module. For the second part WholeSchemas fills one cache with the resources as stored,
// AddXsdResources fills another from the same ids, and ValidateAgainst loads each document against
// both. Validation happens during the load, so verdict, reason and place arrive in one LoadResult
// and can be compared field by field.
TEST(CompactXsd, LeavesOutTheSchemaNamespacesAnnotationsAndBlanksAndNothingElse) {
  // The line break after the declaration is there to be dropped: the first case expects the root
  // to follow directly.
  const std::string head = "<?xml version=\"1.0\"?>\n<xsd:schema xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">";
  struct Case {
    const char* name;
    std::string text;
    const char* expected;  // null: declined
  };
  // An end tag inside a comment or CDATA section, or a '>' in a quoted value, must not end the
  // skipped annotation early. Whether an element is an annotation depends on the namespace its
  // prefix has at that tag: s:annotation stays where the tag itself rebinds s to urn:other. Text
  // such as ' x ' keeps its blanks because it is not blank throughout. The UTF-16 text is built
  // with its length, 4 characters of 2 bytes, since its zero bytes would otherwise end the
  // literal.
  const Case cases[] = {
      {"nested markup, comments, CDATA and quoted '>' inside",
       head + "<xsd:annotation><xsd:documentation>a &lt; b > c<!-- </xsd:annotation> --><![CDATA[</x>]]>"
              "<p:b xmlns:p=\"u\" t='>'/><i>x</i></xsd:documentation></xsd:annotation>"
              "<xsd:element name=\"E\"><xsd:annotation/></xsd:element></xsd:schema>",
       "<?xml version=\"1.0\"?><xsd:schema xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
       "<xsd:element name=\"E\"></xsd:element></xsd:schema>"},
      {"blanks between markup go, other text stays",
       " \r\n<s xmlns=\"urn:o\">\n\t<a t=\" x \"> \t</a>\n <!-- c --> x <b/>\n</s>\n",
       "<s xmlns=\"urn:o\"><a t=\" x \"></a><!-- c --> x <b/></s>"},
      {"any prefix, the default namespace, a rebinding on the tag itself",
       "<s:schema xmlns:s=\"http://www.w3.org/2001/XMLSchema\"><s:annotation>d</s:annotation>"
       "<annotation xmlns=\"http://www.w3.org/2001/XMLSchema\">d</annotation>"
       "<s:annotation xmlns:s=\"urn:other\">kept</s:annotation></s:schema>",
       "<s:schema xmlns:s=\"http://www.w3.org/2001/XMLSchema\">"
       "<s:annotation xmlns:s=\"urn:other\">kept</s:annotation></s:schema>"},
      {"a binding ends with its element",
       "<r xmlns:a=\"urn:o\"><b xmlns:a=\"http://www.w3.org/2001/XMLSchema\"><a:annotation/></b>"
       "<a:annotation>k</a:annotation></r>",
       "<r xmlns:a=\"urn:o\"><b xmlns:a=\"http://www.w3.org/2001/XMLSchema\"></b><a:annotation>k</a:annotation></r>"},
      {"a document type declaration", "<!DOCTYPE s [<!ENTITY e \"x\">]>" + head + "</xsd:schema>", nullptr},
      {"a namespace name with an entity",
       "<x:schema xmlns:x=\"http://www.w3.org/2001/XMLSchema&#x20;\"><x:annotation/></x:schema>", nullptr},
      {"an annotation left open", head + "<xsd:annotation><xsd:documentation>", nullptr},
      {"an unquoted attribute", head + "<xsd:element name=E/></xsd:schema>", nullptr},
      {"a comment left open", head + "<!-- </xsd:schema>", nullptr},
      {"UTF-16", std::string("<\0s\0/\0>\0", 8), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A marker, so that a declined text can be shown to leave the output string as it was.
    std::string out = "untouched";
    const bool done = CompactXsd(c.text, &out);
    EXPECT_EQ(done, c.expected != nullptr);
    EXPECT_EQ(out, c.expected ? c.expected : "untouched");
  }
}

// A cache of a definition's schemas as they are published, served whole.
CComPtr<IXMLDOMSchemaCollection> WholeSchemas(HMODULE module, const std::vector<unsigned>& ids) {
  CComPtr<IXMLDOMSchemaCollection> cache;
  EXPECT_EQ(S_OK, CreateXMLSchemaCache60(&cache));
  // Answers an address with the whole resource from the catalog, and false for an address the
  // catalog does not list. The module is captured by value because the cache is used after this
  // function has returned.
  EXPECT_EQ(S_OK, cache->put_locator([module](const std::string& address, const unsigned char** data, size_t* size) {
    const XsdCatalogEntry* entry = FindPublishedXsd(address);
    return entry && FindModuleResource(module, L"XSD", entry->resourceId, data, size);
  }));
  for (unsigned id : ids) {
    const unsigned char* data = nullptr;
    size_t size = 0;
    bool isSchema = false;
    std::string ns;
    EXPECT_TRUE(FindModuleResource(module, L"XSD", id, &data, &size));
    EXPECT_TRUE(esf_msxml::ReadSchemaRoot(data, size, &isSchema, &ns));
    // Schemas are added under their target namespace, so one without a namespace gets no entry of
    // its own.
    if (ns.empty()) continue;
    _variant_t bytes;
    EXPECT_EQ(MakeByteArrayVariant(data, size, &bytes), S_OK);
    EXPECT_EQ(cache->add(CComBSTR(_com_util::FromUtf8(ns).c_str()), bytes), S_OK);
  }
  return cache;
}

LoadResult ValidateAgainst(IXMLDOMSchemaCollection* cache, const std::wstring& text) {
  auto doc = NewDocument();
  // The schemas must be attached before the load, because with validateOnParse set the load itself
  // does the judging; a breach of the schema then shows as ok being false.
  EXPECT_EQ(doc->putref_schemas(_variant_t(static_cast<IDispatch*>(cache))), S_OK);
  EXPECT_EQ(S_OK, doc->put_validateOnParse(VARIANT_TRUE));
  return LoadText(doc.p, text);
}

TEST(CompactXsd, PublishedSchemasJudgeStatementsAsWhenWhole) {
  HMODULE module = ModuleWithResources();
  ASSERT_NE(module, nullptr);
  // What the module's locator serves is each schema in its compact form, less its annotations and blanks.
  const XsdLocator locator = ModuleXsdLocator(module);
  size_t count = 0;
  const XsdCatalogEntry* catalog = PublishedXsdCatalog(&count);
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(catalog[i].fileName);
    const unsigned char *whole = nullptr, *served = nullptr;
    size_t wholeSize = 0, servedSize = 0;
    ASSERT_TRUE(FindModuleResource(module, L"XSD", catalog[i].resourceId, &whole, &wholeSize));
    ASSERT_TRUE(locator(catalog[i].fileName, &served, &servedSize));
    std::string expected;
    // No schema in the catalog may be declined: a refusal ends the test here, before the served
    // bytes are compared with this compaction.
    ASSERT_TRUE(CompactXsd(std::string_view(reinterpret_cast<const char*>(whole), wholeSize), &expected));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(served), servedSize), expected);
    EXPECT_EQ(expected.find("<xsd:annotation"), std::string::npos);
    // A line break straight after a '>' would be layout that the scan should have dropped.
    EXPECT_EQ(expected.find(">\n"), std::string::npos);
  }

  // The largest set and an old one: the statement, and faults of value, order and presence, get the same
  // verdict, reason and place from both.
  const struct {
    const char* document;
    std::vector<unsigned> ids;
    const wchar_t* element;  // an element to spoil
  } sets[] = {{"inna_1-2.xml", {7012, 7013, 7010, 7009, 7014, 7037, 7036, 7041}, L"tns:P_1D"},
              {"mikro_1-0.xml", {7012, 7013, 7010, 7009, 7014, 7015, 7019, 7017, 7016, 7020}, L"tns:P_1D"}};
  for (const auto& set : sets) {
    SCOPED_TRACE(set.document);
    CComPtr<IXMLDOMSchemaCollection> whole = WholeSchemas(module, set.ids);
    CComPtr<IXMLDOMSchemaCollection> compact;
    EXPECT_EQ(S_OK, CreateXMLSchemaCache60(&compact));
    // AddXsdResources takes signed ids, so the list is copied into that type.
    std::vector<int32_t> ids(set.ids.begin(), set.ids.end());
    std::wstring error;
    ASSERT_EQ(AddXsdResources(compact, module, ids.data(), ids.size(), &error), S_OK) << _com_util::ToUtf8(error);

    const std::wstring text = _com_util::FromUtf8(DataFile(set.document));
    const std::wstring open = std::wstring(L"<") + set.element + L">";
    // The first occurrence is the one spoilt. Its offset serves all three edits below, since each
    // starts from its own untouched copy of the text.
    const size_t at = text.find(open);
    ASSERT_NE(at, std::wstring::npos);
    const size_t end = text.find(L"</" + std::wstring(set.element) + L">", at);
    ASSERT_NE(end, std::wstring::npos);
    // The end tag is one character longer than the start tag, for its slash: 10 for '<tns:P_1D>'
    // and 11 for the closing one. Hence open.size() + 1 past the start of the end tag.
    const std::wstring element = text.substr(at, end + open.size() + 1 - at);
    // Each copy gets a single fault: a value that does not fit the type, a required element left
    // out, or an undeclared element put in front.
    std::wstring badValue = text, missing = text, unexpected = text;
    badValue.replace(at, element.size(), open + L"ABC</" + set.element + L">");
    missing.erase(at, element.size());
    unexpected.insert(at, L"<tns:Nieznany>1</tns:Nieznany>");
    const std::wstring* const documents[] = {&text, &badValue, &missing, &unexpected};
    for (const std::wstring* document : documents) {
      const LoadResult a = ValidateAgainst(whole, *document), b = ValidateAgainst(compact, *document);
      // Compares addresses, not contents: only the unspoilt text may pass. Without this check, two
      // caches that both refused or both accepted everything would still agree.
      EXPECT_EQ(a.ok, document == &text);
      EXPECT_EQ(b.ok, a.ok);
      EXPECT_EQ(b.code, a.code);
      EXPECT_EQ(_com_util::ToUtf8(b.reason), _com_util::ToUtf8(a.reason));
      // Line and position refer to the judged document, so removing text from the schemas must not
      // shift them.
      EXPECT_EQ(b.line, a.line);
      EXPECT_EQ(b.linepos, a.linepos);
    }
  }
}

}  // namespace
