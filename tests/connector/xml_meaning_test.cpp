// The comparison by meaning under the signature checks: a part canonicalised as the whole document's walk makes
// it, a document serialised as the library's memory dump, two trees compared by what they say, and the digest
// of what an element says.
#include "connector/core/xml_meaning.h"

#include <gtest/gtest.h>
#include <libxml/c14n.h>
#include <libxml/parser.h>

#include <cstdlib>
#include <cstring>

#include "connector/core/signature_rules.h"
#include "connector/core/xml_signature_parts.h"

namespace connector_test {
namespace {

// A part of a document canonicalises as the canonicaliser's walk of the whole document makes it, whatever
// lies beside it: what it inherits (namespaces, xml: attributes) shows, its neighbours do not, and the
// document is left as it was.
TEST(CanonicalPart, IsThatOfTheWholeDocumentsWalk) {
  const std::string text =
      "<?xml version='1.0'?><!-- przed --><r xmlns='urn:r' xmlns:a='urn:a' xml:lang='pl' a:k='1'>"
      "<a:przed x='1'>tekst<a:g/></a:przed>\n<s xmlns:b='urn:b'><b:c Id='p' xml:space='preserve'>"
      "<b:d a:w='2'> t </b:d><!-- k --><e/></b:c></s>\n<po>&amp;</po></r>";
  xmlDocPtr doc = xmlReadMemory(text.data(), int(text.size()), nullptr, nullptr, 0);
  ASSERT_TRUE(doc);
  xmlNodePtr root = xmlDocGetRootElement(doc);
  xmlNodePtr s = root->children->next->next;
  xmlNodePtr part = xmlFirstElementChild(s);
  ASSERT_STREQ(reinterpret_cast<const char*>(part->name), "c");
  const auto walked = [&](xmlNodePtr node, int mode, bool comments) {
    xmlOutputBufferPtr out = xmlAllocOutputBuffer(nullptr);
    const auto below = [](void* top, xmlNodePtr n, xmlNodePtr parent) {
      for (xmlNodePtr a = n->type == XML_NAMESPACE_DECL ? parent : n; a; a = a->parent)
        if (a == top) return 1;
      return 0;
    };
    std::string made;
    if (xmlC14NExecute(doc, below, node, mode, nullptr, comments, out) >= 0)
      made.assign(reinterpret_cast<const char*>(xmlOutputBufferGetContent(out)), xmlOutputBufferGetSize(out));
    xmlOutputBufferClose(out);
    return made;
  };
  const std::string whole = esf::connector::Serialise(doc);
  for (xmlNodePtr node : {part, s, root, xmlFirstElementChild(part)})
    for (int mode : {XML_C14N_1_0, XML_C14N_1_1, XML_C14N_EXCLUSIVE_1_0})
      for (bool comments : {false, true}) {
        SCOPED_TRACE(std::string(reinterpret_cast<const char*>(node->name)) + " " + std::to_string(mode) +
                     (comments ? " with comments" : ""));
        const std::string expected = walked(node, mode, comments);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(esf::connector::Canonical(node, mode, comments), expected);
        EXPECT_EQ(esf::connector::Serialise(doc), whole);
      }
  xmlFreeDoc(doc);
}

// A document is written as the library's memory dump writes it, byte for byte, whatever it declares and
// holds, and whatever size it was guessed to take.
TEST(SerialisedDocument, IsTheLibrarysMemoryDump) {
  const std::string attachment(300 * 1024, 'Q');
  std::string utf16 = "\xff\xfe";
  for (const char c : std::string("<?xml version='1.0' encoding='UTF-16'?><r a='1'>tekst</r>")) utf16 += {c, '\0'};
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"UTF-8 with Polish letters in text and attributes",
       "<?xml version='1.0' encoding='UTF-8'?><r xmlns='urn:r' a='Żółć &amp; \"x\"'>Dąb &lt; &#13; ]]&gt;</r>"},
      {"no declaration", "<r xmlns:d='urn:d'><d:p Id='p'>zażółć</d:p></r>"},
      {"ISO-8859-2", std::string("<?xml version='1.0' encoding='ISO-8859-2'?><r a='\xb1'>\xb3\xf3"
                                 "d\xbc</r>")},
      {"windows-1250", std::string("<?xml version='1.0' encoding='windows-1250'?><r>\xb9\x9c\xe6 &#x20AC;</r>")},
      {"UTF-16", utf16},
      {"comments, PI, CDATA and a document type around the root",
       "<?xml version='1.0'?>\n<!DOCTYPE r [<!ENTITY e 'encja'>]>\n<!-- przed --><?pi dane?>\n"
       "<r>&e;<![CDATA[<nie znacznik>]]><e/>\n  <f x='1'\ty='&#9;'/></r>\n<!-- po -->"},
      {"standalone, larger than the guess", "<?xml version='1.0' standalone='yes'?><r><z>" + attachment + "</z></r>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    xmlDocPtr doc = xmlReadMemory(c.text.data(), int(c.text.size()), nullptr, nullptr, 0);
    ASSERT_TRUE(doc);
    xmlChar* dumped = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc, &dumped, &size, doc->encoding ? reinterpret_cast<const char*>(doc->encoding) : "UTF-8");
    ASSERT_TRUE(dumped);
    const std::string expected(reinterpret_cast<const char*>(dumped), size_t(size));
    xmlFree(dumped);
    for (const size_t hint : {size_t(0), size_t(16), expected.size(), 2 * expected.size()})
      EXPECT_EQ(esf::connector::Serialise(doc, hint), expected) << hint;
    xmlFreeDoc(doc);
  }
}

TEST(SameMeaning, ComparesNamesAttributesAndTextNotHowTheyAreWritten) {
  const char* a = "<a xmlns='urn:a' xmlns:x='urn:x' x:k='1' l='2'><b>tekst</b><c/></a>";
  struct Case {
    const char* what;
    const char* other;
    bool layout;  // layout between elements ignored
    bool same;
  } cases[] = {
      {"other prefixes and declarations",
       "<p:a xmlns:p='urn:a' xmlns:y='urn:x' l='2' y:k='1'><p:b>tekst</p:b><p:c/></p:a>", false, true},
      {"layout between elements", "<a xmlns='urn:a' xmlns:x='urn:x' x:k='1' l='2'>\n  <b>tekst</b>\n  <c/>\n</a>", true,
       true},
      {"layout counted", "<a xmlns='urn:a' xmlns:x='urn:x' x:k='1' l='2'>\n  <b>tekst</b>\n  <c/>\n</a>", false, false},
      {"text in pieces, with a comment and CDATA",
       "<a xmlns='urn:a' xmlns:x='urn:x' x:k='1' l='2'><b>te<!-- -->k<![CDATA[st]]></b><c/></a>", false, true},
      {"a blank value is a value", "<a xmlns='urn:a' xmlns:x='urn:x' x:k='1' l='2'><b>tekst</b><c> </c></a>", true,
       false},
      {"another text", "<a xmlns='urn:a' xmlns:x='urn:x' x:k='1' l='2'><b>tekst.</b><c/></a>", true, false},
      {"another attribute value", "<a xmlns='urn:a' xmlns:x='urn:x' x:k='1' l='3'><b>tekst</b><c/></a>", true, false},
      {"an attribute in another namespace", "<a xmlns='urn:a' xmlns:x='urn:y' x:k='1' l='2'><b>tekst</b><c/></a>", true,
       false},
      {"the same prefix for another namespace", "<a xmlns='urn:b' xmlns:x='urn:x' x:k='1' l='2'><b>tekst</b><c/></a>",
       true, false},
      {"one element more", "<a xmlns='urn:a' xmlns:x='urn:x' x:k='1' l='2'><b>tekst</b><c/><c/></a>", true, false},
      {"one attribute more", "<a xmlns='urn:a' xmlns:x='urn:x' x:k='1' l='2' m='3'><b>tekst</b><c/></a>", true, false},
      {"an attribute of another name", "<a xmlns='urn:a' xmlns:x='urn:x' x:k='1' m='2'><b>tekst</b><c/></a>", true,
       false},
  };
  xmlDocPtr left = xmlReadMemory(a, int(strlen(a)), nullptr, nullptr, 0);
  ASSERT_NE(left, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    xmlDocPtr right = xmlReadMemory(c.other, int(strlen(c.other)), nullptr, nullptr, 0);
    ASSERT_NE(right, nullptr);
    esf::connector::MeaningOptions options;
    options.ignoreLayout = c.layout;
    EXPECT_EQ(esf::connector::SameMeaning(xmlDocGetRootElement(left), xmlDocGetRootElement(right), options), c.same);
    EXPECT_EQ(esf::connector::SameMeaning(xmlDocGetRootElement(right), xmlDocGetRootElement(left), options), c.same);
    xmlFreeDoc(right);
  }
  xmlFreeDoc(left);

  // An element left out goes with everything below it, and the text on either side of it is one text.
  const char* cut = "<a xmlns='urn:a' xmlns:x='urn:x' x:k='1' l='2'><b>te<s>x<b/></s>kst</b><c/><s/></a>";
  xmlDocPtr withCut = xmlReadMemory(cut, int(strlen(cut)), nullptr, nullptr, 0);
  left = xmlReadMemory(a, int(strlen(a)), nullptr, nullptr, 0);
  ASSERT_NE(withCut, nullptr);
  esf::connector::MeaningOptions options;
  options.leaveOut = [](xmlNodePtr n) { return xmlStrEqual(n->name, BAD_CAST "s") != 0; };
  EXPECT_TRUE(esf::connector::SameMeaning(xmlDocGetRootElement(left), xmlDocGetRootElement(withCut), options));
  options.leaveOut = nullptr;
  EXPECT_FALSE(esf::connector::SameMeaning(xmlDocGetRootElement(left), xmlDocGetRootElement(withCut), options));
  xmlFreeDoc(withCut);
  xmlFreeDoc(left);
}

// A text's digest is that of its meaning, however it lies in the tree: in pieces around a comment and in CDATA,
// or whole; long or short; and the pieces of two texts do not run into each other.
TEST(MeaningDigest, IsTheSameForATextInPiecesAndWhole) {
  const std::string lengthy(100 * 1024, 'x');
  const auto digest = [](const std::string& text) {
    xmlDocPtr doc = xmlReadMemory(text.data(), int(text.size()), nullptr, nullptr, XML_PARSE_HUGE);
    std::string d = doc ? esf::connector::MeaningDigest(xmlDocGetRootElement(doc)) : std::string();
    xmlFreeDoc(doc);
    return d;
  };
  const struct {
    std::string a, b;
    bool same;
  } cases[] = {
      {"<a><b>te<!-- -->k<![CDATA[st]]></b></a>", "<a><b>tekst</b></a>", true},
      {"<a><b>" + lengthy + "<!-- -->y<![CDATA[" + lengthy + "]]></b></a>",
       "<a><b>" + lengthy + "y" + lengthy + "</b></a>", true},
      {"<a><b>" + lengthy + "<!-- -->y</b></a>", "<a><b>" + lengthy + "</b></a>", false},
      {"<a><b>ab</b><b>c</b></a>", "<a><b>a</b><b>bc</b></a>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a.substr(0, 40));
    const std::string a = digest(c.a), b = digest(c.b);
    ASSERT_EQ(32u, a.size());
    EXPECT_EQ(c.same, a == b);
  }
}

// A digest that did not take some of an element's fields is none: a digest of part of a signature's
// signed information could be another's, and the two be taken for one signature.
TEST(MeaningDigest, IsNoneWhenTheDigestRefusesAField) {
  const char* text = "<a xmlns='urn:a' k='1'><b>tekst</b><c/></a>";
  xmlDocPtr doc = xmlReadMemory(text, int(strlen(text)), nullptr, nullptr, 0);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(32u, esf::connector::MeaningDigest(xmlDocGetRootElement(doc)).size());
  setenv("ESF_FAIL_AT", "EVP_DigestUpdate", 1);
  EXPECT_EQ("", esf::connector::MeaningDigest(xmlDocGetRootElement(doc)));
  unsetenv("ESF_FAIL_AT");
  xmlFreeDoc(doc);
}

}  // namespace
}  // namespace connector_test
