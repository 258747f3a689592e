// A document the parser or the schemas refuse is refused in Polish, naming what is wrong, the element and the
// line, the same whether the tree is built first or the bytes are checked in one pass.
#include <gtest/gtest.h>

#include <string>

#include "tests/library_words.h"
#include "tests/platform/msxml/test_util.h"

using namespace msxml_test;

namespace {

// Each child of R carries its own type or facet, so a case can break one rule while the rest stays
// valid. H is optional and comes last: a valid statement may leave it out, and it is the one
// element still expected after G. The attribute w has a fixed value and is optional, so only a
// document that writes it can break it.
const char kSchema[] =
    "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' targetNamespace='urn:v' xmlns='urn:v'"
    " elementFormDefault='qualified'><xs:element name='R'><xs:complexType><xs:sequence>"
    "<xs:element name='A' type='xs:decimal'/>"
    "<xs:element name='B'><xs:simpleType><xs:restriction base='xs:string'><xs:enumeration value='x'/>"
    "<xs:enumeration value='y'/></xs:restriction></xs:simpleType></xs:element>"
    "<xs:element name='C'><xs:simpleType><xs:restriction base='xs:string'><xs:pattern value='\\d{2}'/>"
    "</xs:restriction></xs:simpleType></xs:element>"
    "<xs:element name='D'><xs:simpleType><xs:restriction base='xs:string'><xs:maxLength value='3'/>"
    "<xs:minLength value='2'/></xs:restriction></xs:simpleType></xs:element>"
    "<xs:element name='E'><xs:simpleType><xs:restriction base='xs:decimal'><xs:totalDigits value='4'/>"
    "<xs:fractionDigits value='2'/><xs:minInclusive value='0'/></xs:restriction></xs:simpleType></xs:element>"
    "<xs:element name='F' type='xs:date'/>"
    "<xs:element name='G'><xs:simpleType><xs:restriction base='xs:string'><xs:length value='2'/>"
    "</xs:restriction></xs:simpleType></xs:element>"
    "<xs:element name='H' minOccurs='0'><xs:complexType><xs:sequence><xs:element name='I' type='xs:string'/>"
    "</xs:sequence><xs:attribute name='k' type='xs:int' use='required'/></xs:complexType></xs:element>"
    "</xs:sequence><xs:attribute name='w' fixed='1-2'/></xs:complexType></xs:element></xs:schema>";

// The children of a valid R in the order of the sequence, each within its facets: 1.5 has two
// digits of the four allowed and one decimal of the two. The optional H is left out, and cases
// that need it append it after G.
const std::string kValid = "<A>1</A><B>x</B><C>12</C><D>ab</D><E>1.5</E><F>2020-01-01</F><G>ab</G>";

// The statement R of the schema, its children on the second line.
std::string Statement(const std::string& children) { return "<R xmlns='urn:v'>\n" + children + "\n</R>"; }

std::string With(const std::string& from, const std::string& to) {
  std::string text = kValid;
  text.replace(text.find(from), from.size(), to);
  return Statement(text);
}

CComPtr<IXMLDOMSchemaCollection> Schemas() {
  CComPtr<IXMLDOMSchemaCollection> cache;
  EXPECT_EQ(S_OK, CreateXMLSchemaCache60(&cache));
  // The size passed below is one less than sizeof, because the array's closing NUL is no part of
  // the schema text.
  VARIANT v;
  (void)MakeByteArrayVariant(kSchema, sizeof kSchema - 1, &v);
  EXPECT_EQ(S_OK, cache->add(CComBSTR(L"urn:v"), v));
  VariantClear(&v);
  return cache;
}

struct Refusal {
  std::wstring reason;
  long line = 0;
};

// The VARIANT only borrows the cache pointer, with no reference added, so it is not cleared here:
// clearing would release a reference it does not own.
CComPtr<IXMLDOMDocument2> WithSchemas(IXMLDOMSchemaCollection* cache) {
  auto doc = NewDocument();
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_UNKNOWN;
  v.punkVal = cache;
  EXPECT_EQ(S_OK, doc->putref_schemas(v));
  return doc;
}

// Copies the text and the line out of the error object, so the result outlives it and both routes
// can be compared as plain values.
Refusal Of(IXMLDOMParseError* error) {
  Refusal r;
  CComBSTR reason;
  EXPECT_EQ(S_OK, error->get_reason(&reason));
  r.reason = reason.ToWString();
  EXPECT_EQ(S_OK, error->get_line(&r.line));
  return r;
}

// The tree loaded, then validated.
Refusal WithTree(IXMLDOMSchemaCollection* cache, const std::string& bytes) {
  auto doc = WithSchemas(cache);
  VARIANT_BOOL loaded = VARIANT_FALSE;
  (void)LoadXmlBytes(doc.p, bytes.data(), bytes.size(), &loaded);
  CComPtr<IXMLDOMParseError> error;
  // A document that is not well-formed never reaches validation, and its reason is the document's
  // own parse error. One that loads must then be refused by the schemas, which validate reports
  // with S_FALSE and an error of its own.
  if (!loaded) {
    EXPECT_EQ(S_OK, doc->get_parseError(&error));
  } else {
    EXPECT_EQ(S_FALSE, doc->validate(&error));
  }
  return error ? Of(error) : Refusal{};
}

// The bytes checked in one pass.
Refusal InOnePass(IXMLDOMSchemaCollection* cache, const std::string& bytes) {
  auto doc = WithSchemas(cache);
  VARIANT_BOOL loaded = VARIANT_FALSE;
  CComPtr<IXMLDOMParseError> error;
  // One call does what loading and validating do in WithTree. The loaded flag tells which stage
  // refused the bytes, so the result code is checked only when they were well-formed.
  const HRESULT validity = ValidateXmlBytes(doc.p, bytes.data(), bytes.size(), &loaded, &error);
  if (!loaded) {
    // Emptied first, since the call above may have left an error object here and the one wanted
    // now is the document's own.
    error.Release();
    EXPECT_EQ(S_OK, doc->get_parseError(&error));
  } else {
    EXPECT_EQ(S_FALSE, validity);
  }
  return error ? Of(error) : Refusal{};
}

TEST(MsxmlReasons, EachClassOfBadInputIsNamedInPolish) {
  const struct {
    const char* name;
    std::string bytes;
    std::wstring reason;
    long line;
  } cases[] = {
      // Not well-formed.
      {"undeclared prefix", "<R xmlns='urn:v'>\n<ds:Sig/></R>",
       L"prefiks przestrzeni nazw ds elementu Sig nie jest zadeklarowany", 2},
      {"undeclared prefix of an attribute", "<R xmlns='urn:v'>\n<A b:c='1'/></R>",
       L"prefiks przestrzeni nazw b atrybutu c elementu A nie jest zadeklarowany", 2},
      {"unknown entity", Statement("<A>&bogus;</A>"), L"nieznana encja &bogus; w elemencie A", 2},
      {"character reference to no character", Statement("<A>&#0;</A>"),
       L"tekst zawiera znak U+0000, którego nie można zapisać w pliku XML", 2},
      {"control character", Statement("<A>\x01</A>"),
       L"tekst zawiera znak U+0001, którego nie można zapisać w pliku XML", 2},
      {"bare ampersand", Statement("<A>a & b</A>"),
       L"znak & nie rozpoczyna poprawnej encji (tekst zapisuje go jako &amp;) w elemencie A", 2},
      {"end tag of another element", Statement("<A></B>"),
       L"znacznik końcowy </B> nie pasuje do elementu A otwartego w wierszu 2", 2},
      {"cut short", "<R xmlns='urn:v'>\n<A>1", L"plik urywa się przed końcem elementu A", 2},
      {"empty", "", L"plik jest pusty", 1},
      {"no markup", "to nie XML", L"plik nie zawiera znaczników XML", 1},
      {"two roots", "<R xmlns='urn:v'/>\n<R/>", L"po końcu elementu głównego są jeszcze inne dane", 2},
      {"bytes that are no UTF-8", Statement("<A>\xB3\xF3</A>"),
       L"tekst nie jest zapisany w UTF-8 ani w kodowaniu podanym w deklaracji XML w elemencie A", 2},
      {"unknown encoding", "<?xml version='1.0' encoding='nieznane'?><R/>",
       L"nieobsługiwane kodowanie nieznane podane w deklaracji XML", 1},
      {"attribute twice", "<R xmlns='urn:v' a='1' a='2'/>", L"atrybut a występuje dwa razy", 1},
      {"attribute unquoted", "<R xmlns='urn:v' a=1/>", L"wartość atrybutu nie jest ujęta w cudzysłów", 1},
      // Refused by the schemas.
      {"not a decimal", With("<A>1</A>", "<A>1,5</A>"),
       L"element A: wartość \"1,5\" nie jest poprawną liczbą dziesiętną", 2},
      {"not in the list", With("<B>x</B>", "<B>z</B>"),
       L"element B: wartość \"z\" spoza listy wartości dozwolonych przez schemat", 2},
      {"pattern", With("<C>12</C>", "<C>1</C>"), L"element C: wartość \"1\" nie ma postaci wymaganej przez schemat", 2},
      {"too long", With("<D>ab</D>", "<D>abcd</D>"), L"element D: tekst jest za długi (długość 4, najwięcej 3)", 2},
      {"too short", With("<D>ab</D>", "<D>a</D>"), L"element D: tekst jest za krótki (długość 1, najmniej 2)", 2},
      {"other length", With("<G>ab</G>", "<G>abc</G>"), L"element G: wartość ma długość 3, a schemat wymaga 2", 2},
      {"too many digits", With("<E>1.5</E>", "<E>12345</E>"), L"element E: liczba 12345 ma za dużo cyfr (najwięcej 4)",
       2},
      {"too many decimals", With("<E>1.5</E>", "<E>1.555</E>"),
       L"element E: liczba 1.555 ma za dużo miejsc po przecinku (najwięcej 2)", 2},
      {"below the least", With("<E>1.5</E>", "<E>-1</E>"),
       L"element E: wartość -1 jest mniejsza, niż dopuszcza schemat (najmniej 0)", 2},
      {"not a date", With("<F>2020-01-01</F>", "<F>2020-13-01</F>"),
       L"element F: wartość \"2020-13-01\" nie jest poprawną datą (RRRR-MM-DD)", 2},
      {"missing child", "<R xmlns='urn:v'></R>", L"element R: brakuje wymaganego elementu A", 1},
      {"child missing between", With("<B>x</B>", ""),
       L"element C: element nie jest dozwolony w tym miejscu (oczekiwany: B)", 2},
      {"unknown child", Statement(kValid + "<Z/>"),
       L"element Z: element nie jest dozwolony w tym miejscu (oczekiwany: H)", 2},
      {"required attribute", Statement(kValid + "<H><I/></H>"), L"element H: brakuje wymaganego atrybutu k", 2},
      {"attribute not allowed", Statement(kValid + "<H k='1' q='2'><I/></H>"),
       L"element H, atrybut q: atrybut nie jest dozwolony", 2},
      {"text among elements", Statement(kValid + "<H k='1'>t<I/></H>"),
       L"element H: element może zawierać tylko elementy, bez tekstu", 2},
      {"a fixed value of another", "<R xmlns='urn:v' w='1-0'>" + kValid + "</R>",
       L"element R, atrybut w: wartość różni się od wartości stałej, którą wymaga schemat", 1},
      {"an attribute's value not of its type", Statement(kValid + "<H k='x'><I/></H>"),
       L"element H, atrybut k: wartość \"x\" nie jest poprawną liczbą całkowitą", 2},
      {"foreign root", "<Q xmlns='urn:v'/>", L"element Q: schematy formularza nie przewidują takiego elementu głównego",
       1},
  };
  // One cache serves every case and both routes, so differing answers cannot come from differing
  // schemas.
  const CComPtr<IXMLDOMSchemaCollection> cache = Schemas();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both routes run on the same bytes and are held to the same text and line, which is what
    // keeps them in step.
    for (const Refusal& r : {WithTree(cache, c.bytes), InOnePass(cache, c.bytes)}) {
      EXPECT_EQ(r.reason, c.reason);
      EXPECT_EQ(r.line, c.line);
      // An empty answer means no library wording was found. As the reason was just compared with
      // the expected text, this also catches English that slipped into the table itself.
      EXPECT_EQ(esf_test::LibraryEnglish(_com_util::ToUtf8(r.reason)), "");
    }
  }
}

// The flag itself: libxml2's words are caught, a Polish reason passes.
TEST(MsxmlReasons, LibraryEnglishIsTold) {
  // The answer is the fragment that gave the text away, not a flag, so a failing comparison shows
  // which words came through.
  EXPECT_EQ(esf_test::LibraryEnglish("Namespace prefix ds on Sig is not defined"), "not defined");
  EXPECT_EQ(esf_test::LibraryEnglish("Element '{t}P_1': Missing child element(s). Expected is ( {t}P_1D )."),
            "Element '");
  // A Polish reason may hold "element" and quoted values. Only the library's form, a capital
  // "Element" followed by a space and an apostrophe, is matched in the example above.
  EXPECT_EQ(esf_test::LibraryEnglish("Część \"Bilans\", element Aktywa/KwotaA: wartość \"x\" nie jest liczbą."), "");
}

}  // namespace
