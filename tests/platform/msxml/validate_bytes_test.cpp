// Loading and validating bytes in one pass without a tree answers as loading them and validating the tree.
#include <gtest/gtest.h>

#include <string>

#include "tests/platform/msxml/test_util.h"

using namespace msxml_test;

namespace {

// Sends the same bytes through two routes, a load followed by validate() on the tree and a single
// ValidateXmlBytes call, and compares the answers. Schemas turns schema text into a cache,
// WithSchemas attaches it to a fresh document, WithTree and InOnePass each take one route, and Of
// folds either result into an Outcome. The schema here asks for one or more int n, then t elements
// of at most 300000 characters, then at most one Base64 b, in that order.
const char kSchema[] =
    "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' targetNamespace='urn:v' xmlns:v='urn:v'"
    " elementFormDefault='qualified'><xs:element name='r'><xs:complexType><xs:sequence>"
    "<xs:element name='n' type='xs:int' maxOccurs='unbounded'/>"
    "<xs:element name='t' minOccurs='0' maxOccurs='unbounded'><xs:simpleType><xs:restriction base='xs:string'>"
    "<xs:maxLength value='300000'/></xs:restriction></xs:simpleType></xs:element>"
    "<xs:element name='b' type='xs:base64Binary' minOccurs='0'/>"
    "</xs:sequence></xs:complexType></xs:element></xs:schema>";

CComPtr<IXMLDOMSchemaCollection> Schemas(const std::string& schema) {
  CComPtr<IXMLDOMSchemaCollection> cache;
  EXPECT_EQ(S_OK, CreateXMLSchemaCache60(&cache));
  VARIANT v;
  (void)MakeByteArrayVariant(schema.data(), schema.size(), &v);
  // The namespace given here has to be the schema's targetNamespace, urn:v, under which the
  // documents' root is looked up.
  EXPECT_EQ(S_OK, cache->add(CComBSTR(L"urn:v"), v));
  VariantClear(&v);
  return cache;
}

CComPtr<IXMLDOMDocument2> WithSchemas(IXMLDOMSchemaCollection* cache) {
  auto doc = NewDocument();
  // With validation on parse switched off, a load judges only the form, and the schema verdict
  // comes from the later step alone.
  EXPECT_EQ(S_OK, doc->put_validateOnParse(VARIANT_FALSE));
  if (cache) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_UNKNOWN;
    // The variant borrows the caller's pointer without taking a reference. It is not cleared
    // afterwards, because that would release a reference it never took.
    v.punkVal = cache;
    EXPECT_EQ(S_OK, doc->putref_schemas(v));
  }
  return doc;
}

// What either way answers: loaded or not (with the parser's error), then valid or not (with the validator's).
struct Outcome {
  bool loaded = false;
  long code = 0;
  std::wstring reason;
  long line = 0;
  // S_OK for valid and S_FALSE for invalid. It is S_OK as well when the bytes did not load, so it
  // means something only together with loaded.
  HRESULT validity = S_OK;
};

// The document's parse error is read only after a failed load. After a successful one the figures
// come from the validator's error object, and without such an object they keep their defaults.
Outcome Of(IXMLDOMDocument2* doc, bool loaded, HRESULT validity, IXMLDOMParseError* error) {
  Outcome o;
  o.loaded = loaded;
  o.validity = validity;
  if (!loaded) {
    LoadResult r = ErrorOf(doc);
    o.code = r.code;
    o.reason = r.reason;
    o.line = r.line;
  } else if (error) {
    CComBSTR reason;
    EXPECT_EQ(S_OK, error->get_errorCode(&o.code));
    EXPECT_EQ(S_OK, error->get_reason(&reason));
    o.reason = reason.ToWString();
    EXPECT_EQ(S_OK, error->get_line(&o.line));
  }
  return o;
}

Outcome WithTree(IXMLDOMSchemaCollection* cache, const std::string& bytes) {
  auto doc = WithSchemas(cache);
  VARIANT_BOOL loaded = VARIANT_FALSE;
  (void)LoadXmlBytes(doc.p, bytes.data(), bytes.size(), &loaded);
  CComPtr<IXMLDOMParseError> error;
  // A document that did not load is not validated; S_OK stands in, as it does in InOnePass, so
  // that the two outcomes compare equal.
  const HRESULT validity = loaded ? doc->validate(&error) : S_OK;
  return Of(doc.p, loaded != VARIANT_FALSE, validity, error);
}

Outcome InOnePass(IXMLDOMSchemaCollection* cache, const std::string& bytes) {
  auto doc = WithSchemas(cache);
  VARIANT_BOOL loaded = VARIANT_FALSE;
  CComPtr<IXMLDOMParseError> error;
  HRESULT validity = ValidateXmlBytes(doc.p, bytes.data(), bytes.size(), &loaded, &error);
  // ValidateXmlBytes may answer something else for bytes that do not load, so the verdict is
  // levelled to what WithTree reports.
  if (!loaded) validity = S_OK;
  Outcome o = Of(doc.p, loaded != VARIANT_FALSE, validity, error);
  // Nothing of the document is kept.
  CComPtr<IXMLDOMElement> root;
  // S_OK would mean that the pass had left a root element behind in the document.
  EXPECT_NE(S_OK, doc->get_documentElement(&root));
  return o;
}

std::string Repeat(const std::string& piece, size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// The declaration with its line break takes 39 characters and the root's start tag 21, so the case
// cut at 60 characters ends just after the root was opened.
std::string Document(const std::string& content) {
  return "<?xml version='1.0' encoding='UTF-8'?>\n<v:r xmlns:v='urn:v'>" + content + "</v:r>";
}

TEST(MsxmlValidateBytes, OnePassAnswersAsTheTreeDoes) {
  auto cache = Schemas(kSchema);
  struct Case {
    const char* name;
    std::string bytes;
    bool loaded;
    HRESULT validity;
  };
  // Texts longer than a chunk fed at a time, and texts outside ASCII that the parser hands on a few hundred
  // characters at a time: the validator must see each whole.
  const std::string polish = Repeat("\xC5\xBC", 300000), ascii = Repeat("A", 300000);
  // The two-byte character repeated 300000 times is 600000 bytes but exactly maxLength characters,
  // so one more character makes it invalid: lengths count characters, not bytes. QUJD is a whole
  // Base64 group, and the '!' in the last group of the spoilt text lies outside the alphabet. With
  // the root counted, 256 nested t make 257 levels, which still load and fail only against the
  // schema; one level more and the load itself fails.
  const Case cases[] = {
      {"valid", Document("<v:n>1</v:n><v:t>abc</v:t>"), true, S_OK},
      {"layout between elements", Document("\n  <v:n>1</v:n>\n  <v:n>2</v:n>\n"), true, S_OK},
      // Blanks the tree leaves out as layout, and those it keeps as text.
      {"blank before a comment in a value", Document("<v:n> <!--c-->1</v:n><v:t> <?p?>x</v:t>"), true, S_OK},
      {"blanks around a comment among elements", Document("<v:n>1</v:n>\n <!--c--> \n<v:t>a</v:t>"), true, S_OK},
      {"blank after text in a value", Document("<v:n>1 <!--c--></v:n>"), true, S_FALSE},
      {"blank as a reference", Document("<v:n>&#32;<!--c-->1</v:n>"), true, S_FALSE},
      {"blank before CDATA", Document("<v:n> <![CDATA[1]]></v:n>"), true, S_OK},
      {"blank kept with xml:space", Document("<v:n xml:space='preserve'> <!--c-->1</v:n>"), true, S_FALSE},
      {"value of pieces", Document("<v:n>&#49;<!--c--><![CDATA[2]]>3</v:n>"), true, S_OK},
      {"not an int", Document("<v:n>x</v:n>"), true, S_FALSE},
      {"missing child", Document(""), true, S_FALSE},
      {"unexpected child", Document("<v:t>a</v:t>"), true, S_FALSE},
      {"text among elements", Document("x<v:n>1</v:n>"), true, S_FALSE},
      {"another root", "<x/>", true, S_FALSE},
      {"long text outside ASCII at its limit", Document("<v:n>1</v:n><v:t>" + polish + "</v:t>"), true, S_OK},
      {"long text outside ASCII past it", Document("<v:n>1</v:n><v:t>" + polish + "\xC3\xB3</v:t>"), true, S_FALSE},
      {"long ASCII text past its limit", Document("<v:n>1</v:n><v:t>" + ascii + "B</v:t>"), true, S_FALSE},
      {"long Base64", Document("<v:n>1</v:n><v:b>" + Repeat("QUJD", 200000) + "</v:b>"), true, S_OK},
      {"long Base64 spoilt at its end", Document("<v:n>1</v:n><v:b>" + Repeat("QUJD", 200000) + "Q!==</v:b>"), true,
       S_FALSE},
      {"not well-formed", Document("<v:n>1</v:t>"), false, S_OK},
      {"cut short", Document("<v:n>1</v:n>").substr(0, 60), false, S_OK},
      // The parser's depth holds while the validator reads along, wherever the nesting stands.
      {"deeper than the parser reads", Document("<v:n>1</v:n>" + Repeat("<v:t>", 257) + Repeat("</v:t>", 257)), false,
       S_OK},
      {"as deep as the parser reads", Document("<v:n>1</v:n>" + Repeat("<v:t>", 256) + Repeat("</v:t>", 256)), true,
       S_FALSE},
      {"DTD", "<!DOCTYPE r [<!ENTITY e 'x'>]><v:r xmlns:v='urn:v'><v:n>&e;</v:n></v:r>", false, S_OK},
      {"empty", "", false, S_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The table pins the one-pass answer, and the tree's answer must equal it, so a change that
    // moved both routes alike would still be noticed.
    const Outcome tree = WithTree(cache.p, c.bytes), pass = InOnePass(cache.p, c.bytes);
    EXPECT_EQ(c.loaded, pass.loaded);
    EXPECT_EQ(c.validity, pass.validity) << _com_util::ToUtf8(pass.reason);
    EXPECT_EQ(tree.loaded, pass.loaded);
    EXPECT_EQ(tree.validity, pass.validity);
    EXPECT_EQ(tree.code, pass.code);
    EXPECT_EQ(tree.reason, pass.reason);
    // Lines have to agree only for parser errors; for validation errors code and reason are
    // compared, not the line.
    if (!c.loaded) {
      EXPECT_EQ(tree.line, pass.line);
    }
  }
}

// Read as UTF-8, bytes are what they are whatever their declaration names, as loaded text is.
TEST(MsxmlValidateBytes, AsUtf8TheDeclaredEncodingIsNotRead) {
  auto cache = Schemas(kSchema);
  const std::string bytes = "<?xml version='1.0' encoding='x-nieznane'?>\n<v:r xmlns:v='urn:v'><v:n>1</v:n></v:r>";
  // As declared, the unknown encoding name makes the load fail; read as UTF-8, the same bytes load
  // and are valid.
  for (bool asUtf8 : {false, true}) {
    SCOPED_TRACE(asUtf8 ? "as UTF-8" : "as declared");
    auto doc = WithSchemas(cache.p);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    CComPtr<IXMLDOMParseError> error;
    const HRESULT validity = ValidateXmlBytes(doc.p, bytes.data(), bytes.size(), &loaded, &error, asUtf8);
    EXPECT_EQ(asUtf8, loaded != VARIANT_FALSE);
    // The raw return value is checked here, without InOnePass's levelling, so the failed load
    // shows as S_FALSE.
    EXPECT_EQ(asUtf8 ? S_OK : S_FALSE, validity);
  }
}

// Without schemas, or with schemas that do not compile, the bytes are still parsed: not well-formed comes
// first, and a well-formed document gets validate()'s answer.
TEST(MsxmlValidateBytes, WithoutUsableSchemasTheFormIsStillChecked) {
  // The bad text leaves n open when the root's end tag arrives, so it fails on form whatever the
  // schemas are.
  const std::string good = Document("<v:n>1</v:n>"), bad = Document("<v:n>1");
  CComPtr<IXMLDOMSchemaCollection> broken;
  EXPECT_EQ(S_OK, CreateXMLSchemaCache60(&broken));
  // The root's type x:T lives in an imported schema that nothing here supplies. Adding this schema
  // still succeeds, as asserted below; the set fails only once a document is validated against it.
  const std::string importing =
      "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' targetNamespace='urn:v'>"
      "<xs:import namespace='urn:x' schemaLocation='x.xsd'/><xs:element name='r' type='x:T' xmlns:x='urn:x'/>"
      "</xs:schema>";
  VARIANT v;
  (void)MakeByteArrayVariant(importing.data(), importing.size(), &v);
  ASSERT_EQ(S_OK, broken->add(CComBSTR(L"urn:v"), v));
  VariantClear(&v);
  // The null pointer comes first and makes WithSchemas attach nothing; the cast gives the list a
  // single element type.
  for (IXMLDOMSchemaCollection* cache : {static_cast<IXMLDOMSchemaCollection*>(nullptr), broken.p}) {
    SCOPED_TRACE(cache ? "not compiling" : "none");
    const Outcome ok = InOnePass(cache, good), notXml = InOnePass(cache, bad);
    EXPECT_TRUE(ok.loaded);
    EXPECT_EQ(S_FALSE, ok.validity);
    // Both situations answer S_FALSE, so only the code tells a schema set that does not compile
    // from no schemas at all.
    EXPECT_EQ(cache ? XML_E_SCHEMA_SET : XML_E_NO_SCHEMA, ok.code);
    EXPECT_FALSE(notXml.loaded);
    EXPECT_EQ(XML_E_NOT_WELL_FORMED, notXml.code);
  }
}

}  // namespace
