/*
 * Checks the helpers that identify a financial statement document, translate between its namespace
 * prefixes and the definition's, find subtrees and values in it, and carry file content as Base64.
 * Most tests parse a small XML string into a property tree, call one helper and compare its
 * result, its error text or the tree itself. The prefix map links several of them: BuildPrefixMap
 * fills it from the document's root, and the path, declaration and subtree helpers then read it,
 * so it must be rebuilt for each new document. The Base64 tests share a byte generator and
 * wrappers that move bytes in and out of variants.
 */
#include "statement/xml_helpers.h"

#include <gtest/gtest.h>

#include <boost/property_tree/xml_parser.hpp>
#include <sstream>

#include "definitions/inna/inna.h"
#include "platform/com/comdef.h"

namespace {

// The constants below are built from this one. Within one source file such globals are initialised
// in the order they are defined, so this one has to stay first.
const std::wstring kNsBase = L"http://www.mf.gov.pl/schematy/SF/DefinicjeTypySprawozdaniaFinansowe/2018/07/09/";
const std::wstring kNsTns = kNsBase + L"JednostkaInnaWZlotych";
const std::wstring kNsJin = kNsBase + L"JednostkaInnaStruktury";
// Namespaces are compared as plain strings, so the trailing slash is part of this name.
const std::wstring kNsDtsf = kNsBase + L"DefinicjeTypySprawozdaniaFinansowe/";

// The property tree knows nothing of namespaces: a prefix stays part of the key, as in
// "tns:Bilans", and xmlns declarations are ordinary entries under <xmlattr>. Without flags
// read_xml keeps blanks in texts. Malformed XML throws, which fails the calling test.
wptree Parse(const std::wstring& xml) {
  std::wistringstream in(xml);
  wptree tree;
  boost::property_tree::read_xml(in, tree);
  return tree;
}

// The children must use the prefix tns, since that is the only one bound here.
std::wstring Header(const std::wstring& kodChildren) {
  return L"<tns:JednostkaInna xmlns:tns=\"" + kNsTns + L"\"><tns:Naglowek>" + kodChildren +
         L"</tns:Naglowek></tns:JednostkaInna>";
}

// The kind is the root element's (its name in its namespace), the version the header's; a kodSystemowy
// of another kind than the root's, or one that does not read, is refused with its reason.
TEST(XmlHelpers, FindDefinitionOfDocumentTakesTheKindFromTheRootAndChecksTheHeaderCode) {
  // A null expected definition means the document must be refused, with why as a part of the
  // message. Where a definition is expected, why is the empty string.
  struct Case {
    std::wstring xml;
    const XmlDefSprawozdanie* expected;
    const char* why;
  };
  // Has to be a reference: the rows hold addresses of elements in this table and compare them with
  // the returned pointer, so a copy of the table would never match.
  const auto& defs = XmlDefSprawozdania();
  const std::wstring mikro = kNsBase + L"JednostkaMikroWZlotych",
                     op = kNsBase + L"JednostkaOrganizacjiPozarzadowejWZlotych";
  // The first two rows differ in the version alone and lead to entries 4 and 0, so kind and
  // version together select the entry. In the wrap-around row 4294967297 is 2^32 + 1, which a
  // 32-bit parse without an overflow check would read as 1 and accept.
  const Case cases[] = {
      {Header(L"<tns:KodSprawozdania kodSystemowy=\"SFJINZ (1)\" wersjaSchemy=\"1-2\">x</tns:KodSprawozdania>"),
       &defs[4], ""},
      {Header(L"<tns:KodSprawozdania kodSystemowy=\"SFJINZ (1)\" wersjaSchemy=\"1-0E\"/>"), &defs[0], ""},
      // No blank: no code.
      {Header(L"<tns:KodSprawozdania kodSystemowy=\"SFJINZ(1)\" wersjaSchemy=\"1-2\"/>"), nullptr,
       "kod systemowy \"SFJINZ(1)\" w nagłówku nie odpowiada elementowi głównemu JednostkaInna (SFJINZ (1))"},
      {Header(L"<tns:KodSprawozdania kodSystemowy=\"SFJINZ (2)\" wersjaSchemy=\"1-2\"/>"), nullptr, "kod systemowy"},
      // A number that only wraps around to 1.
      {Header(L"<tns:KodSprawozdania kodSystemowy=\"SFJINZ (4294967297)\" wersjaSchemy=\"1-2\"/>"), nullptr,
       "kod systemowy"},
      {Header(L"<tns:KodSprawozdania kodSystemowy=\"SFJINZ (1)\"/>"), nullptr,
       "wersja schematu \"\" w nagłówku nie jest znaną wersją JednostkaInna"},
      {Header(L"<tns:KodSprawozdania kodSystemowy=\"SFJINZ (1)\" wersjaSchemy=\"1-3\"/>"), nullptr, "wersja schematu"},
      {Header(L"<tns:KodSprawozdania wersjaSchemy=\"1-2\"/>"), nullptr, "kod systemowy \"\""},
      {Header(L"<tns:KodSprawozdania kodSystemowy=\"\" wersjaSchemy=\"1-2\"/>"), nullptr, "kod systemowy \"\""},
      {Header(L"<tns:Inny/>"), nullptr, "nagłówek nie podaje kodu sprawozdania"},
      // A code of another kind than the root's: its parts would be looked for as that kind's and lost.
      {Header(L"<tns:KodSprawozdania kodSystemowy=\"SFJMIZ (1)\" wersjaSchemy=\"1-2\"/>"), nullptr,
       "kod systemowy \"SFJMIZ (1)\" w nagłówku nie odpowiada elementowi głównemu JednostkaInna (SFJINZ (1))"},
      // The first child naming the code counts.
      {Header(L"<tns:KodSprawozdania kodSystemowy=\"SFJMAZ (1)\" wersjaSchemy=\"1-2\"/>"
              L"<tns:KodSprawozdania kodSystemowy=\"SFJINZ (1)\" wersjaSchemy=\"1-2\"/>"),
       nullptr, "SFJMAZ (1)"},
      // The document's own prefix, whatever it is, or the default namespace.
      {L"<a:JednostkaMikro xmlns:a=\"" + mikro +
           L"\"><a:Naglowek><a:KodSprawozdania kodSystemowy=\"SFJMIZ (1)\" "
           L"wersjaSchemy=\"1-0E\"/></a:Naglowek></a:JednostkaMikro>",
       &defs[2], ""},
      {L"<JednostkaOp xmlns=\"" + op +
           L"\"><Naglowek><KodSprawozdania kodSystemowy=\"SFJOPZ (1)\" "
           L"wersjaSchemy=\"1-2\"/></Naglowek></JednostkaOp>",
       &defs[7], ""},
      // A root of a known name in another namespace, or of another name, is no known kind.
      {L"<a:JednostkaMikro xmlns:a=\"u\"><a:Naglowek><a:KodSprawozdania kodSystemowy=\"SFJMIZ (1)\" "
       L"wersjaSchemy=\"1-0E\"/></a:Naglowek></a:JednostkaMikro>",
       nullptr, "element główny JednostkaMikro w przestrzeni nazw \"u\" nie jest sprawozdaniem znanego rodzaju"},
      {L"<tns:JednostkaDuza xmlns:tns=\"" + kNsTns + L"\"><tns:Naglowek/></tns:JednostkaDuza>", nullptr,
       "element główny JednostkaDuza"},
      // The header is found by namespace, under whatever prefix binds the root's.
      {L"<tns:JednostkaInna xmlns:tns=\"" + kNsTns + L"\" xmlns:b=\"" + kNsTns +
           L"\"><b:Naglowek><b:KodSprawozdania kodSystemowy=\"SFJINZ (1)\" wersjaSchemy=\"1-2\"/></b:Naglowek>"
           L"</tns:JednostkaInna>",
       &defs[4], ""},
      {L"<tns:JednostkaInna xmlns:tns=\"" + kNsTns + L"\"><b:Naglowek xmlns:b=\"" + kNsTns +
           L"\"><b:KodSprawozdania kodSystemowy=\"SFJINZ (1)\" wersjaSchemy=\"1-2\"/></b:Naglowek></tns:JednostkaInna>",
       &defs[4], ""},
      {L"<tns:JednostkaInna xmlns:tns=\"" + kNsTns +
           L"\" xmlns:b=\"v\"><b:Naglowek><b:KodSprawozdania "
           L"kodSystemowy=\"SFJINZ (1)\" wersjaSchemy=\"1-2\"/></b:Naglowek></tns:JednostkaInna>",
       nullptr, "brak nagłówka"},
  };
  for (const auto& c : cases) {
    // The loop uses EXPECT, so a failing row does not stop the later ones; the trace tells which
    // document it was.
    SCOPED_TRACE(_com_util::ToUtf8(c.xml));
    std::string why;
    EXPECT_EQ(FindDefinitionOfDocument(Parse(c.xml), &why), c.expected);
    // Searching for an empty string succeeds at position 0, so this line proves nothing for the
    // accepted rows. The check below covers them by demanding that no message was written.
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
    if (c.expected) {
      EXPECT_EQ(why, "");
    }
  }
  // The reason is optional, and a tree without a root element is refused rather than dereferenced.
  EXPECT_EQ(FindDefinitionOfDocument(wptree()), nullptr);
}

TEST(XmlHelpers, ReplacePrefixes) {
  // Keys are the definition's prefixes, values the document's. Here only jin differs, so
  // jin:Aktywa becomes ns1:Aktywa while the tns and dtsf names stay as they are.
  const XmlPrefixMap toNs1{{L"dtsf", L"dtsf"}, {L"jin", L"ns1"}, {L"tns", L"tns"}};
  struct Case {
    XmlPrefixMap map;
    const wchar_t* text;
    const wchar_t* expected;
  };
  // The text is a path of names joined by dots, and each name is looked up separately. Names
  // without a prefix, and prefixes the map lacks, pass through unchanged; an empty replacement
  // drops the colon along with the prefix.
  const Case cases[] = {
      {toNs1, L"jin:Aktywa.jin:Aktywa_A", L"ns1:Aktywa.ns1:Aktywa_A"},
      {toNs1, L"tns:Bilans", L"tns:Bilans"},
      {toNs1, L"Tytul", L"Tytul"},
      {toNs1, L"", L""},
      {toNs1, L"dtsf:KwotyPozycji.dtsf:KwotaA", L"dtsf:KwotyPozycji.dtsf:KwotaA"},
      // Only whole prefixes are rewritten (a plain text replacement of "jin:" would give "xns1:A").
      {toNs1, L"xjin:A.jinx:B", L"xjin:A.jinx:B"},
      // A document that swaps two prefixes: each name is rewritten once, by its own namespace (rewriting
      // for one entry after another would give "jin:RZiS.jin:RZiSKalk").
      {{{L"jin", L"tns"}, {L"tns", L"jin"}}, L"tns:RZiS.jin:RZiSKalk", L"jin:RZiS.tns:RZiSKalk"},
      {{{L"jin", L"tns"}, {L"tns", L"ns0"}}, L"jin:A", L"tns:A"},
      // The default namespace: no prefix at all.
      {{{L"tns", L""}, {L"jin", L"jin"}}, L"tns:Bilans.jin:Aktywa", L"Bilans.jin:Aktywa"},
      {{}, L"jin:A", L"jin:A"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReplacePrefixes(c.map, c.text), c.expected) << c.text;
}

TEST(XmlHelpers, ReplaceXmlnsPrefixes) {
  // The entries form a chain, tns to jin and jin to ns1, so a second pass over a rewritten name
  // would show up as xmlns:ns1 where xmlns:jin is expected.
  const XmlPrefixMap map{{L"jin", L"ns1"}, {L"tns", L"jin"}, {L"etd", L""}};
  EXPECT_EQ(ReplaceXmlnsPrefixes(map, L"xmlns:jin"), L"xmlns:ns1");
  EXPECT_EQ(ReplaceXmlnsPrefixes(map, L"xmlns:tns"), L"xmlns:jin");
  // The same rewriting works on a whole attribute path, not just on a bare attribute name.
  EXPECT_EQ(ReplaceXmlnsPrefixes(map, L"<xmlattr>.xmlns:jin"), L"<xmlattr>.xmlns:ns1");
  EXPECT_EQ(ReplaceXmlnsPrefixes(map, L"xmlns:jinx"), L"xmlns:jinx");
  // An empty document prefix stands for the default namespace, whose declaration is xmlns with no
  // colon after it.
  EXPECT_EQ(ReplaceXmlnsPrefixes(map, L"xmlns:etd"), L"xmlns");
  EXPECT_EQ(ReplaceXmlnsPrefixes(map, L"xmlns"), L"xmlns");
  // A name that merely contains a colon is no declaration and comes back untouched.
  EXPECT_EQ(ReplaceXmlnsPrefixes(map, L"a:"), L"a:");
}

TEST(XmlHelpers, BuildPrefixMapFollowsTheDocumentsDeclarations) {
  const XmlDefPrefiksy& ns = PrefiksyJednostkaInna();
  // The leftover entry must be gone after the call: the map is rebuilt, not added to.
  XmlPrefixMap map{{L"stale", L"x"}};

  // Two attributes are decoys. The one named other binds a namespace the definition does not have,
  // and schema holds the dtsf namespace but is no xmlns declaration, so dtsf and etd must keep the
  // definition's own prefixes.
  BuildPrefixMap(ns, map,
                 Parse(L"<ns0:JednostkaInna xmlns:ns0=\"" + kNsTns + L"\" xmlns:ns1=\"" + kNsJin +
                       L"\" xmlns:other=\"urn:x\" schema=\"" + kNsDtsf + L"\"/>"));
  EXPECT_EQ(map, (XmlPrefixMap{{L"dtsf", L"dtsf"}, {L"etd", L"etd"}, {L"jin", L"ns1"}, {L"tns", L"ns0"}}));

  // Of two declarations of one namespace the first wins unless the root's names use the other; the
  // default namespace has no prefix.
  BuildPrefixMap(
      ns, map,
      Parse(L"<JednostkaInna xmlns=\"" + kNsTns + L"\" xmlns:a=\"" + kNsJin + L"\" xmlns:b=\"" + kNsJin + L"\"/>"));
  EXPECT_EQ(map.at(L"tns"), L"");
  EXPECT_EQ(map.at(L"jin"), L"a");
  // Both orders of the same two declarations are tried. The root is named tns:JednostkaInna, so
  // tns has to win even when alias comes first.
  for (const std::wstring& decls : {L"xmlns:tns=\"" + kNsTns + L"\" xmlns:alias=\"" + kNsTns + L"\"",
                                    L"xmlns:alias=\"" + kNsTns + L"\" xmlns:tns=\"" + kNsTns + L"\""}) {
    BuildPrefixMap(ns, map, Parse(L"<tns:JednostkaInna " + decls + L"><tns:Naglowek/></tns:JednostkaInna>"));
    EXPECT_EQ(map.at(L"tns"), L"tns") << std::string(decls.begin(), decls.end());
  }
  // A definition prefix the document gives to another namespace is not used for its own.
  BuildPrefixMap(ns, map, Parse(L"<dtsf:JednostkaInna xmlns:dtsf=\"" + kNsTns + L"\" xmlns:ns1=\"urn:x\"/>"));
  // The document binds dtsf to the tns namespace, so tns maps to dtsf and the dtsf namespace needs
  // another prefix. ns1 is already bound to urn:x, which leaves ns2. The prefixes etd and jin are
  // free and stay.
  EXPECT_EQ(map, (XmlPrefixMap{{L"dtsf", L"ns2"}, {L"etd", L"etd"}, {L"jin", L"jin"}, {L"tns", L"dtsf"}}));

  // With no root to read, each definition prefix maps to itself, so paths written with the
  // definition's prefixes still work unchanged.
  BuildPrefixMap(ns, map, wptree());
  EXPECT_EQ(map, (XmlPrefixMap{{L"dtsf", L"dtsf"}, {L"etd", L"etd"}, {L"jin", L"jin"}, {L"tns", L"tns"}}));
  // The map has an entry for each of the four definition namespaces even when the root declares
  // none, which is why map.at can be used without a check.
  BuildPrefixMap(ns, map, Parse(L"<tns:JednostkaInna/>"));
  EXPECT_EQ(map.size(), 4u);
}

// One prefix per namespace, declared on the root only, whatever the spelling.
TEST(XmlHelpers, UnifyNamespacePrefixesResolvesEveryNameByNamespace) {
  const XmlDefPrefiksy& ns = PrefiksyJednostkaInna();
  struct Case {
    const char* name;
    std::wstring xml;
    // Pairs of a namespace and the prefix it should get, in that order; they take precedence over
    // the prefixes the document uses.
    std::vector<std::pair<std::wstring, std::wstring>> wishes;
    std::wstring expected;
  };
  // Namespaces no name uses follow in the definition's order.
  const std::wstring etd = L"xmlns:etd=\"http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2016/01/25/eD/DefinicjeTypy/\"";
  const std::wstring dtsf = L"xmlns:dtsf=\"" + kNsDtsf + L"\"";
  const std::wstring jin = L"xmlns:jin=\"" + kNsJin + L"\"";
  const std::wstring tns = L"xmlns:tns=\"" + kNsTns + L"\"";
  // In the row with prefixes bound again, the root claims tns. Then jin:B, bound to the dtsf
  // namespace, claims jin. For tns:C, bound to the jin namespace, both tns and jin are taken, so
  // it gets the generated ns1. The attribute jin:d follows its element's binding. Only etd is left
  // unused and is appended last, while the inner declarations disappear.
  const Case cases[] = {
      {"an alias declared last, unused",
       L"<tns:A " + tns + L" xmlns:x=\"" + kNsTns + L"\"><tns:B/></tns:A>",
       {},
       L"<tns:A " + tns + L" " + etd + L" " + dtsf + L" " + jin + L"><tns:B/></tns:A>"},
      {"an alias used below the root only",
       L"<tns:A " + tns + L" xmlns:x=\"" + kNsTns + L"\"><tns:B><x:C/></tns:B></tns:A>",
       {},
       L"<tns:A " + tns + L" " + etd + L" " + dtsf + L" " + jin + L"><tns:B><tns:C/></tns:B></tns:A>"},
      {"an alias declared first, unused",
       L"<tns:A xmlns:x=\"" + kNsTns + L"\" " + tns + L"><tns:B/></tns:A>",
       {},
       L"<tns:A " + tns + L" " + etd + L" " + dtsf + L" " + jin + L"><tns:B/></tns:A>"},
      // The names claim prefixes in document order: jin goes to the namespace it names first.
      {"prefixes bound again on an inner element, to other namespaces",
       L"<tns:A " + tns + L" " + jin + L"><jin:B xmlns:jin=\"" + kNsDtsf + L"\" xmlns:tns=\"" + kNsJin +
           L"\"><tns:C jin:d=\"1\"/></jin:B></tns:A>",
       {},
       L"<tns:A " + tns + L" xmlns:jin=\"" + kNsDtsf + L"\" xmlns:ns1=\"" + kNsJin + L"\" " + etd +
           L"><jin:B><ns1:C jin:d=\"1\"/></jin:B></tns:A>"},
      {"wishes first; a foreign namespace on a wished prefix moves; no namespace stays unprefixed",
       L"<a:A xmlns:a=\"" + kNsTns + L"\" xmlns:tns=\"urn:x\"><tns:B/><C xmlns=\"\"/></a:A>",
       {{kNsTns, L"tns"}},
       L"<tns:A " + tns + L" xmlns:ns1=\"urn:x\" " + etd + L" " + dtsf + L" " + jin + L"><ns1:B/><C/></tns:A>"},
      {"the default namespace",
       L"<A xmlns=\"" + kNsTns + L"\"><B " + jin + L"><jin:C/></B></A>",
       {},
       L"<A xmlns=\"" + kNsTns + L"\" " + jin + L" " + etd + L" " + dtsf + L"><B><jin:C/></B></A>"},
      {"undeclared definition prefixes",
       L"<tns:A><jin:B/></tns:A>",
       {},
       L"<tns:A " + tns + L" " + jin + L" " + etd + L" " + dtsf + L"><jin:B/></tns:A>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wptree doc = Parse(c.xml);
    std::wstring unbound;
    // ASSERT leaves the whole test, so a failure here also skips the remaining rows; the text of a
    // tree that was not unified would tell nothing.
    ASSERT_TRUE(UnifyNamespacePrefixes(doc, c.wishes, ns, &unbound));
    std::wostringstream out;
    boost::property_tree::write_xml(out, doc);
    const std::wstring text = out.str();
    // Skips the XML declaration that write_xml puts first: two characters for "?>" and one for the
    // line feed after it.
    EXPECT_EQ(text.substr(text.find(L"?>") + 3), c.expected);
  }
  // The prefix tns is undeclared too, but it is one of the definition's and gets its namespace
  // from there. The prefix q is known to neither, so the call must fail.
  wptree doc = Parse(L"<tns:A><q:B/></tns:A>");
  const wptree before = doc;
  std::wstring unbound;
  EXPECT_FALSE(UnifyNamespacePrefixes(doc, {}, ns, &unbound));
  EXPECT_EQ(unbound, L"q");
  // Failure is all or nothing: the tree equals the copy taken before, with no names renamed and no
  // declarations added.
  EXPECT_EQ(doc, before);
}

TEST(XmlHelpers, AddNamespaceDeclarationsAppendsOnePerNamespace) {
  wptree element;
  element.put(L"<xmlattr>.id", L"1");
  // The map deliberately lacks etd and dtsf, and its empty value for tns asks for a default
  // namespace declaration.
  AddNamespaceDeclarations(element, PrefiksyJednostkaInna(), XmlPrefixMap{{L"jin", L"ns1"}, {L"tns", L""}});
  const wptree& attrs = element.get_child(L"<xmlattr>");
  std::vector<std::pair<std::wstring, std::wstring>> got;
  // A property tree keeps its children in insertion order, so comparing the list checks the order
  // of the declarations and that the existing id stays first.
  for (const auto& a : attrs) got.emplace_back(a.first, a.second.data());
  // In namespace order, each under the document's prefix (the definition's own when the map lacks it).
  const std::vector<std::pair<std::wstring, std::wstring>> expected{
      {L"id", L"1"},
      {L"xmlns:etd", L"http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2016/01/25/eD/DefinicjeTypy/"},
      {L"xmlns:dtsf", kNsDtsf},
      {L"xmlns:ns1", kNsJin},
      {L"xmlns", kNsTns},
  };
  EXPECT_EQ(got, expected);

  AddNamespaceDeclarations(element, PrefiksyJednostkaInna(), XmlPrefixMap{});
  // The call appends without looking for existing declarations: the five attributes from above and
  // four more make 9. Replacing those of the same name, xmlns:etd and xmlns:dtsf, would have given
  // 7.
  EXPECT_EQ(element.get_child(L"<xmlattr>").size(), 9u);
}

// Only the prefix of the jin namespace varies, and the body has to use the one passed in.
std::wstring Document(const std::wstring& jinPrefix, const std::wstring& body) {
  return L"<tns:JednostkaInna xmlns:tns=\"" + kNsTns + L"\" xmlns:" + jinPrefix + L"=\"" + kNsJin + L"\">" + body +
         L"</tns:JednostkaInna>";
}

TEST(XmlHelpers, FindElementSubtreeTellsTheVariantsApart) {
  const XmlDefTypElementu* kalk = GetElementType(2);
  const XmlDefTypElementu* por = GetElementType(3);
  const XmlDefTypElementu* bilans = GetElementType(1);
  // A type with no records finds no subtree, so with empty tables the null expectations below
  // would hold without testing anything.
  ASSERT_GE(kalk->Root().size(), 2u);
  ASSERT_GE(por->Root().size(), 2u);
  XmlPrefixMap map;

  wptree doc = Parse(Document(L"ns1",
                              L"<tns:Bilans><ns1:Aktywa/></tns:Bilans>"
                              L"<tns:RZiS><ns1:RZiSPor><ns1:A/></ns1:RZiSPor></tns:RZiS>"));
  BuildPrefixMap(PrefiksyJednostkaInna(), map, doc);
  // Both variants sit under tns:RZiS and differ only in the child, RZiSKalk or RZiSPor, so finding
  // the container is not enough for a match.
  EXPECT_EQ(FindElementSubtree(doc, kalk, map), nullptr);
  const wptree* found = FindElementSubtree(doc, por, map);
  ASSERT_NE(found, nullptr);
  // Compares addresses: the result is the container RZiS, not the variant's own child, and it
  // points into the document instead of at a copy. It is therefore usable only while that node
  // exists.
  EXPECT_EQ(found, &doc.get_child(L"tns:JednostkaInna.tns:RZiS"));
  const wptree* b = FindElementSubtree(doc, bilans, map);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->count(L"ns1:Aktywa"), 1u);

  // Without the document's prefixes the variant's element is not seen.
  EXPECT_EQ(FindElementSubtree(doc, por, XmlPrefixMap{}), nullptr);

  wptree kalkDoc = Parse(Document(L"jin", L"<tns:RZiS><jin:RZiSKalk/></tns:RZiS>"));
  // This document uses jin itself. With the previous map, which turns jin into ns1, its RZiSKalk
  // would not be found.
  BuildPrefixMap(PrefiksyJednostkaInna(), map, kalkDoc);
  EXPECT_NE(FindElementSubtree(kalkDoc, kalk, map), nullptr);
  EXPECT_EQ(FindElementSubtree(kalkDoc, por, map), nullptr);
  // The writable overload finds the same node.
  wptree* writable = FindElementSubtree(kalkDoc, kalk, map);
  ASSERT_NE(writable, nullptr);
  // Writing through the returned pointer and reading the mark back by path from the document shows
  // that the caller edits the document itself.
  writable->put(L"<xmlattr>.seen", L"1");
  EXPECT_EQ(kalkDoc.get<std::wstring>(L"tns:JednostkaInna.tns:RZiS.<xmlattr>.seen"), L"1");

  EXPECT_EQ(FindElementSubtree(kalkDoc, bilans, map), nullptr);
  EXPECT_EQ(FindElementSubtree(kalkDoc, nullptr, map), nullptr);
  EXPECT_EQ(FindElementSubtree(wptree(), kalk, map), nullptr);
  // A type whose tables are not there yet has no records and so no subtree.
  const XmlDefTypElementu empty{2, 303, "x", []() -> const std::vector<XmlDef>& {
                                  // Static because the lambda returns a reference, which must stay
                                  // valid after the call.
                                  static const std::vector<XmlDef> none;
                                  return none;
                                }};
  EXPECT_EQ(FindElementSubtree(kalkDoc, &empty, map), nullptr);
}

TEST(XmlHelpers, GetValueAtPathConvertsOrAnswersNull) {
  const wptree tree = Parse(L"<r><a><b>2019-09-01</b><t>true</t><n>12.50</n><s> tekst </s><bad>jutro</bad></a></r>");
  // One variant is reused for all calls, so each call also has to replace a value of another type
  // left by the one before.
  _variant_t v;
  ASSERT_EQ(GetValueAtPath(L"r.a.b", tree, VT_BSTR, &v), S_OK);
  ASSERT_EQ(v.vt, VT_BSTR);
  EXPECT_STREQ(v.bstrVal, L"2019-09-01");
  ASSERT_EQ(GetValueAtPath(L"r.a.b", tree, VT_DATE, &v), S_OK);
  ASSERT_EQ(v.vt, VT_DATE);
  // VT_DATE counts days, with the time of day as the fraction, so a date without a time gives a
  // whole number.
  EXPECT_EQ(v.date, 43709.0);
  ASSERT_EQ(GetValueAtPath(L"r.a.t", tree, VT_BOOL, &v), S_OK);
  ASSERT_EQ(v.vt, VT_BOOL);
  // VARIANT_TRUE is -1, so a plain C++ true stored as 1 would fail here.
  EXPECT_EQ(v.boolVal, VARIANT_TRUE);
  ASSERT_EQ(GetValueAtPath(L"r.a.n", tree, VT_CY, &v), S_OK);
  ASSERT_EQ(v.vt, VT_CY);
  // VT_CY is an integer scaled by 10000: 12.50 * 10000 = 125000.
  EXPECT_EQ(v.cyVal.int64, 125000);
  ASSERT_EQ(GetValueAtPath(L"r.a.s", tree, VT_BSTR, &v), S_OK);
  EXPECT_STREQ(v.bstrVal, L" tekst ");

  // A missing node is no error: the call succeeds with VT_NULL, whether the last name is absent
  // or, as in the next call, one on the way to it.
  ASSERT_EQ(GetValueAtPath(L"r.a.missing", tree, VT_BSTR, &v), S_OK);
  EXPECT_EQ(v.vt, VT_NULL);
  ASSERT_EQ(GetValueAtPath(L"r.x.b", tree, VT_DATE, &v), S_OK);
  EXPECT_EQ(v.vt, VT_NULL);

  // Text that is present but does not convert fails and leaves VT_EMPTY, so the caller can tell it
  // from a missing value, which is VT_NULL.
  EXPECT_TRUE(FAILED(GetValueAtPath(L"r.a.bad", tree, VT_DATE, &v)));
  EXPECT_EQ(v.vt, VT_EMPTY);
  EXPECT_EQ(GetValueAtPath(L"r.a.b", tree, VT_BSTR, nullptr), E_POINTER);
}

TEST(XmlHelpers, CollectValuesByNameAppendsNamedChildrenInOrder) {
  const wptree tree = Parse(L"<r><p><k>01.11.Z</k><x>no</x><k>62.01.Z</k><k>2019-09-01</k></p></r>");
  // The existing entry shows that the call appends to the caller's list and does not clear it.
  std::vector<std::wstring> values{L"kept"};
  // The path names the parent, and its children called k are taken in document order; x between
  // them is skipped.
  EXPECT_EQ(CollectValuesByName(L"k", tree, L"r.p", VT_BSTR, values), S_OK);
  EXPECT_EQ(values, (std::vector<std::wstring>{L"kept", L"01.11.Z", L"62.01.Z", L"2019-09-01"}));

  // Neither a missing parent nor a parent without such children is an error; the list just keeps
  // its four entries.
  EXPECT_EQ(CollectValuesByName(L"k", tree, L"r.missing", VT_BSTR, values), S_OK);
  EXPECT_EQ(values.size(), 4u);
  EXPECT_EQ(CollectValuesByName(L"none", tree, L"r.p", VT_BSTR, values), S_OK);
  EXPECT_EQ(values.size(), 4u);
}

TEST(XmlHelpers, LoadXsdResourceDecodesUtf8) {
  const std::wstring xsd = LoadXsdResource(7006);
  ASSERT_FALSE(xsd.empty());
  // Position 0 also rules out a byte order mark left as a character in front of the declaration.
  EXPECT_EQ(xsd.find(L"<?xml"), 0u);
  EXPECT_NE(xsd.find(L"targetNamespace=\"" + kNsTns + L"\""), std::wstring::npos);
  // Polish text of the documentation arrives as characters, not as bytes.
  EXPECT_NE(xsd.find(L"ł"), std::wstring::npos);
  // U+FFFD is what a decoder puts in place of bytes it cannot read.
  EXPECT_EQ(xsd.find(L'\uFFFD'), std::wstring::npos);
  // An unknown resource number gives an empty string, so callers have to test for that.
  EXPECT_TRUE(LoadXsdResource(9999).empty());
  EXPECT_TRUE(LoadXsdResource(0).empty());
}

std::vector<BYTE> Bytes(size_t n) {
  std::vector<BYTE> v(n);
  // The cast keeps the value modulo 256, so the bytes start 11, 48, 85. As 37 is odd, any 256 in a
  // row hold each byte value once, and the 1000-byte round trip covers them all.
  for (size_t i = 0; i < n; ++i) v[i] = BYTE(i * 37 + 11);
  return v;
}

std::wstring Encode(const std::vector<BYTE>& bytes) {
  _variant_t v;
  // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void.
  EXPECT_EQ(MakeByteArrayVariant(bytes.data(), bytes.size(), &v), S_OK);
  return EncodeFileContent(v);
}

TEST(XmlHelpers, EncodeFileContentBreaksLinesAfter76Characters) {
  struct Case {
    size_t bytes;
    std::vector<size_t> lines;  // lengths of the lines between CR LF
  };
  // A full line is 57 bytes, since 57 / 3 * 4 = 76 characters, and the break follows even when
  // nothing comes after it. Thus 56 and 57 bytes both fill 76 characters, but only 57 adds a break
  // and an empty last line. For 200 bytes, three full lines take 171 and the other 29 make ten
  // groups, or 40 characters.
  const Case cases[] = {
      {1, {4}},      {2, {4}},      {3, {4}},           {56, {76}},         {57, {76, 0}},
      {58, {76, 4}}, {60, {76, 4}}, {114, {76, 76, 0}}, {115, {76, 76, 4}}, {200, {76, 76, 76, 40}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const std::wstring text = Encode(Bytes(c.bytes));
    std::vector<size_t> lines;
    size_t start = 0;
    for (size_t pos; (pos = text.find(L"\r\n", start)) != std::wstring::npos; start = pos + 2)
      lines.push_back(pos - start);
    // The rest after the last break counts as a line too, so a text ending in CR LF yields a final
    // 0.
    lines.push_back(text.size() - start);
    EXPECT_EQ(lines, c.lines);
    // Also catches a lone CR or LF, which the split above would miss in a text expected to be a
    // single line.
    EXPECT_EQ(text.find_first_of(L"\r\n", 0) == std::wstring::npos, c.lines.size() == 1);
  }
  EXPECT_EQ(Encode({'M', 'a', 'n'}), L"TWFu");
  EXPECT_EQ(Encode({'M', 'a'}), L"TWE=");
  EXPECT_EQ(Encode({'M'}), L"TQ==");
}

TEST(XmlHelpers, EncodeFileContentOfNoBytesIsEmpty) {
  EXPECT_EQ(Encode({}), L"");
  _variant_t empty;
  EXPECT_EQ(EncodeFileContent(empty), L"");
  _variant_t text(L"abc");
  EXPECT_EQ(EncodeFileContent(text), L"");
  _variant_t ints;
  // The type is set by hand to match the array created next. An array of integers is not file
  // content, even though it is an array.
  ints.vt = VT_ARRAY | VT_I4;
  ints.parray = SafeArrayCreateVector(VT_I4, 0, 2);
  EXPECT_EQ(EncodeFileContent(ints), L"");
}

std::vector<BYTE> Decoded(const VARIANT& v) {
  const BYTE* data = nullptr;
  size_t size = 0;
  // A failed read looks like an empty result, so the comparisons that use this helper all expect
  // at least one byte.
  if (FAILED(ReadByteArrayVariant(&v, &data, &size))) return {};
  return std::vector<BYTE>(data, data + size);
}

TEST(XmlHelpers, DecodeFileContentRoundTrips) {
  // The sizes lie on both sides of the three-byte group and of the 57-byte line. The encoded forms
  // of 57 and 114 bytes end in CR LF, which the decoder has to skip.
  for (size_t n : {1u, 2u, 3u, 56u, 57u, 58u, 114u, 115u, 1000u}) {
    SCOPED_TRACE(n);
    const std::vector<BYTE> bytes = Bytes(n);
    _variant_t v;
    ASSERT_EQ(DecodeFileContent(Encode(bytes), &v), S_OK);
    EXPECT_EQ(v.vt, VT_ARRAY | VT_UI1);
    EXPECT_EQ(Decoded(v), bytes);
  }
  struct Case {
    const wchar_t* text;
    std::vector<BYTE> bytes;
  };
  // Blanks and line breaks may stand anywhere, even inside a group. TWE without padding carries 18
  // bits: two bytes, with the last two bits dropped. A single = where two belong is accepted as
  // well.
  const Case cases[] = {
      {L"TWFu", {'M', 'a', 'n'}}, {L"TW\r\nFu", {'M', 'a', 'n'}},
      {L" TWE= ", {'M', 'a'}},    {L"TWE", {'M', 'a'}},  // padding may be left out
      {L"TQ==\n", {'M'}},         {L"TQ=", {'M'}},
  };
  for (const auto& c : cases) {
    _variant_t v;
    ASSERT_EQ(DecodeFileContent(c.text, &v), S_OK) << c.text;
    EXPECT_EQ(Decoded(v), c.bytes) << c.text;
  }
}

TEST(XmlHelpers, DecodeFileContentRefusesWhatIsNotBase64) {
  _variant_t v;
  // Text with no Base64 characters means no content, which is a success with VT_EMPTY and not an
  // empty array.
  ASSERT_EQ(DecodeFileContent(L"", &v), S_OK);
  EXPECT_EQ(v.vt, VT_EMPTY);
  ASSERT_EQ(DecodeFileContent(L"\r\n", &v), S_OK);
  EXPECT_EQ(v.vt, VT_EMPTY);

  const wchar_t* bad[] = {
      L"T",          // six bits: the text was cut
      L"TWFuT",      // the same after full groups
      L"TW*u",       // outside the alphabet
      L"TWF\u0141",  // 'Ł' would narrow to 'A'
      L"TQ==TWFu",   // data after padding
      L"T===",       // padding where a byte needs two characters
      L"TWFu=",      // padding after a full group
      L"====",
  };
  for (const wchar_t* text : bad) {
    // Narrowing serves the trace label only; the decoder gets the wide text.
    SCOPED_TRACE(std::string(text, text + std::wcslen(text)));
    ASSERT_EQ(MakeByteArrayVariant("x", 1, &v), S_OK);  // a previous value is not kept
    EXPECT_EQ(DecodeFileContent(text, &v), E_INVALIDARG);
    EXPECT_EQ(v.vt, VT_EMPTY);
  }
  EXPECT_EQ(DecodeFileContent(L"TWFu", nullptr), E_POINTER);
}

}  // namespace
