// DOM documents: loading, parse errors, node walk, XPath, saving.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "platform/com/runtime.h"
#include "platform/com/stream.h"
#include "tests/platform/msxml/test_util.h"

using namespace msxml_test;
namespace fs = std::filesystem;

namespace {

// A directory of its own for one test, removed with all its contents when the object goes out of
// scope, also when an assertion ends the test early.
struct TempDir {
  fs::path path;
  TempDir() {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/esf_msxml_XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() {
    // The overload that takes an error code does not throw for a file system error, which a
    // destructor must not let out.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string File(const std::string& name) const { return (path / name).string(); }
};

// One malformed text and the error it should give. A line of 0 means that the place and the
// wording of the reason are not checked, just that there is a reason.
struct BadInput {
  const wchar_t* text;
  long line;
  const wchar_t* reasonPart;
};

TEST(MsxmlDocument, ParseErrorsCarryReasonLineAndPosition) {
  const BadInput cases[] = {
      {L"<a><b></a>", 1, L"znacznik końcowy </a> nie pasuje do elementu b otwartego w wierszu 1"},
      {L"<a>\n  <b>\n  </c>\n</a>", 3, L"znacznik końcowy </c> nie pasuje do elementu b otwartego w wierszu 2"},
      {L"<a x='1' x='2'/>", 1, L"atrybut x występuje dwa razy"},
      {L"<a xmlns:p='urn:p'><q:b/></a>", 1, L"prefiks przestrzeni nazw q elementu b nie jest zadeklarowany"},
      {L"<a>&undefined;</a>", 1, L"nieznana encja &undefined; w elemencie a"},
      {L"", 0, L""},
      {L"<?xml version='1.0'?>\n<!-- no root -->", 0, L""},
  };
  for (const BadInput& c : cases) {
    // Narrowing character by character is enough here because the inputs are plain ASCII.
    SCOPED_TRACE(testing::Message() << "input: " << std::string(c.text, c.text + std::wcslen(c.text)).c_str());
    auto doc = NewDocument();
    LoadResult r = LoadText(doc.p, c.text);
    EXPECT_FALSE(r.ok);
    // S_FALSE counts as success for SUCCEEDED, so a caller that tests the result that way would
    // miss the failure.
    EXPECT_EQ(r.hr, S_FALSE);
    EXPECT_EQ(r.code, XML_E_NOT_WELL_FORMED);
    EXPECT_FALSE(r.reason.empty());
    if (c.line) {
      EXPECT_EQ(r.line, c.line);
      EXPECT_GT(r.linepos, 0);
      EXPECT_NE(r.reason.find(c.reasonPart), std::wstring::npos) << _com_util::ToUtf8(r.reason);
    }
    CComPtr<IXMLDOMElement> root;
    // A failed load leaves no partial tree: there is no root, which is again told by S_FALSE and a
    // null pointer.
    EXPECT_EQ(doc->get_documentElement(&root), S_FALSE);
    EXPECT_FALSE(root);
  }
}

TEST(MsxmlDocument, SuccessfulLoadClearsThePreviousError) {
  // Both loads use one document, since what is tested is that the second resets the error left by
  // the first.
  auto doc = NewDocument();
  EXPECT_FALSE(LoadText(doc.p, L"<a>").ok);
  LoadResult r = LoadText(doc.p, L"<a/>");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.hr, S_OK);
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.reason.empty());
}

TEST(MsxmlDocument, LoadsTextBytesAndFilesInTheirEncodings) {
  const std::wstring expected = L"Zażółć gęślą jaźń";
  auto doc = NewDocument();

  // Wide text: the declared encoding is only a label.
  ASSERT_TRUE(LoadText(doc.p, L"<?xml version='1.0' encoding='windows-1250'?><a>" + expected + L"</a>").ok);
  EXPECT_EQ(SelectText(doc.p, L"/a"), expected);

  // Bytes in a declared single-byte encoding.
  std::string cp1250 =
      "<?xml version=\"1.0\" encoding=\"windows-1250\"?><a>Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1</a>";
  // No byte-order mark here, so the declaration is the one clue to the encoding; \xB3 must become
  // ł.
  ASSERT_TRUE(LoadBytes(doc.p, cp1250).ok);
  EXPECT_EQ(SelectText(doc.p, L"/a"), expected);

  // UTF-16 with a byte-order mark.
  std::string utf16 = "\xFF\xFE";
  // Low byte first, to agree with the mark FF FE. All the characters used fit in one 16-bit unit,
  // so no surrogate pairs are needed.
  for (wchar_t c : L"<a>" + expected + L"</a>") {
    utf16 += char(c & 0xFF);
    utf16 += char(c >> 8);
  }
  ASSERT_TRUE(LoadBytes(doc.p, utf16).ok);
  EXPECT_EQ(SelectText(doc.p, L"/a"), expected);

  TempDir dir;
  std::string path = dir.File("doc.xml");
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the file is loaded.
  std::ofstream(path, std::ios::binary)
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85 "
         "ja\xC5\xBA\xC5\x84</a>";
  ASSERT_TRUE(LoadPath(doc.p, path).ok);
  EXPECT_EQ(SelectText(doc.p, L"/a"), expected);
  CComBSTR url;
  EXPECT_EQ(S_OK, doc->get_url(&url));
  // The url is the path as it was given, not rewritten as a file address.
  EXPECT_EQ(url.ToWString(), _com_util::FromUtf8(path));
}

TEST(MsxmlDocument, RefusesAddressesAndFilesThatCannotBeReadWithoutWaiting) {
  TempDir dir;
  std::string fifo = dir.File("pipe.xml");
  // Nobody opens this pipe for writing, so an ordinary blocking open for reading would hang here
  // for good.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  auto doc = NewDocument();
  // A pipe, a missing file, a directory and a network address: all four must give the same I/O
  // error.
  for (const std::string& source :
       {fifo, dir.File("missing.xml"), dir.path.string(), std::string("http://127.0.0.1:9/a.xml")}) {
    SCOPED_TRACE(source);
    // Processor time, which a busy machine does not stretch, bounds the work; a wait for a writer or an
    // answer costs none of it, so the clock bounds that, far above what any load adds.
    const std::clock_t processor = std::clock();
    const auto start = std::chrono::steady_clock::now();
    LoadResult r = LoadPath(doc.p, source);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.code, XML_E_IO);
    EXPECT_LT(double(std::clock() - processor) / CLOCKS_PER_SEC, 2.0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  }
}

TEST(MsxmlDocument, NodeWalkNamesTypesAndAttributes) {
  auto doc = NewDocument();
  ASSERT_TRUE(LoadText(doc.p,
                       L"<Form xmlns:x='urn:x'>\n"
                       L"  <Controlers>\n"
                       L"    <Controler ProgId='A.One' x:flag='1'/>\n"
                       L"    <!-- skipped -->\n"
                       L"    <Controler ProgId='{00000000-0000-0000-0000-000000000001}'/>\n"
                       L"  </Controlers>\n"
                       L"</Form>")
                  .ok);
  CComPtr<IXMLDOMNode> list;
  ASSERT_EQ(doc->selectSingleNode(CComBSTR(L"/Form/Controlers"), &list), S_OK);
  // The controller-list walk: first child, then next siblings until there is none.
  std::vector<std::wstring> seen;
  // A plain pointer, as in code that walks the list by hand: each node got must be released
  // exactly once.
  IXMLDOMNode* node = nullptr;
  EXPECT_EQ(S_OK, list->get_firstChild(&node));
  while (node) {
    DOMNodeType type = NODE_INVALID;
    EXPECT_EQ(S_OK, node->get_nodeType(&type));
    CComBSTR name;
    EXPECT_EQ(S_OK, node->get_nodeName(&name));
    std::wstring entry = name.ToWString();
    CComPtr<IXMLDOMElement> element;
    // Asking for the element interface is how elements are told from other nodes; the comment in
    // the list refuses it.
    if (SUCCEEDED(node->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(&element)))) {
      EXPECT_EQ(type, NODE_ELEMENT);
      VARIANT v;
      EXPECT_EQ(element->getAttribute(CComBSTR(L"ProgId"), &v), S_OK);
      EXPECT_EQ(v.vt, VT_BSTR);
      if (v.vt == VT_BSTR) entry += L"=" + std::wstring(v.bstrVal);
      VariantClear(&v);
      // A missing attribute is not an error: the result is S_FALSE and the variant is VT_NULL,
      // which needs no clearing.
      EXPECT_EQ(element->getAttribute(CComBSTR(L"Missing"), &v), S_FALSE);
      EXPECT_EQ(v.vt, VT_NULL);
    } else {
      EXPECT_EQ(type, NODE_COMMENT);
    }
    seen.push_back(entry);
    IXMLDOMNode* next = nullptr;
    const HRESULT hr = node->get_nextSibling(&next);
    EXPECT_EQ(hr, next ? S_OK : S_FALSE);  // S_FALSE after the last
    // Released after its sibling has been fetched, because the call for the next node is made on
    // this one.
    node->Release();
    node = next;
  }
  // The line breaks and indentation between the elements do not appear, but the comment does.
  EXPECT_EQ(seen, (std::vector<std::wstring>{L"Controler=A.One", L"#comment",
                                             L"Controler={00000000-0000-0000-0000-000000000001}"}));

  CComPtr<IXMLDOMNode> first;
  ASSERT_EQ(doc->selectSingleNode(CComBSTR(L"//Controler"), &first), S_OK);
  CComPtr<IXMLDOMNamedNodeMap> attributes;
  ASSERT_EQ(first->get_attributes(&attributes), S_OK);
  long count = 0;
  EXPECT_EQ(S_OK, attributes->get_length(&count));
  // ProgId and x:flag of the first Controler; the second one has a single attribute.
  EXPECT_EQ(count, 2);
  CComPtr<IXMLDOMNode> flag;
  // The map is searched by the qualified name, prefix included, while the node gives the namespace
  // and the local name apart.
  ASSERT_EQ(attributes->getNamedItem(CComBSTR(L"x:flag"), &flag), S_OK);
  CComBSTR ns, base, value;
  EXPECT_EQ(S_OK, flag->get_namespaceURI(&ns));
  EXPECT_EQ(S_OK, flag->get_baseName(&base));
  EXPECT_EQ(S_OK, flag->get_text(&value));
  EXPECT_EQ(ns.ToWString(), L"urn:x");
  EXPECT_EQ(base.ToWString(), L"flag");
  EXPECT_EQ(value.ToWString(), L"1");

  CComPtr<IXMLDOMElement> root;
  ASSERT_EQ(doc->get_documentElement(&root), S_OK);
  VARIANT decl;
  // The XML tree keeps namespace declarations apart from attributes in libxml2, yet getAttribute
  // must find them by their written name.
  EXPECT_EQ(root->getAttribute(CComBSTR(L"xmlns:x"), &decl), S_OK);
  EXPECT_EQ(std::wstring(decl.bstrVal), L"urn:x");
  VariantClear(&decl);
}

TEST(MsxmlDocument, WhitespaceOnlyTextIsDroppedUnlessPreserved) {
  const wchar_t* text = L"<a>\n  <b> x </b>\n</a>";
  // With false the first child of a is the element b; with true it is the text made of the line
  // break and two spaces before it.
  for (bool preserve : {false, true}) {
    auto doc = NewDocument();
    EXPECT_EQ(S_OK, doc->put_preserveWhiteSpace(preserve ? VARIANT_TRUE : VARIANT_FALSE));
    ASSERT_TRUE(LoadText(doc.p, text).ok);
    CComPtr<IXMLDOMElement> root;
    EXPECT_EQ(S_OK, doc->get_documentElement(&root));
    CComPtr<IXMLDOMNode> first;
    EXPECT_EQ(S_OK, root->get_firstChild(&first));
    DOMNodeType type = NODE_INVALID;
    EXPECT_EQ(S_OK, first->get_nodeType(&type));
    EXPECT_EQ(type, preserve ? NODE_TEXT : NODE_ELEMENT);
    // The spaces around x stay in both rounds: text is dropped just when it is nothing but
    // whitespace.
    EXPECT_EQ(SelectText(doc.p, L"/a/b"), L" x ");
  }
}

TEST(MsxmlDocument, XPathWithSelectionNamespacesAndLocalNames) {
  auto doc = NewDocument();
  ASSERT_TRUE(LoadText(doc.p,
                       L"<u:Potwierdzenie xmlns:u='urn:upo' xmlns:v='urn:other'>"
                       L"<u:Dane><u:NumerReferencyjny>REF-1</u:NumerReferencyjny></u:Dane>"
                       L"<v:KodFormularza>SF</v:KodFormularza></u:Potwierdzenie>")
                  .ok);
  CComPtr<IXMLDOMNode> upo;
  ASSERT_EQ(doc->selectSingleNode(CComBSTR(L"//*[local-name()='Potwierdzenie']"), &upo), S_OK);
  // The leading dot keeps the search below the node; a path that starts with // would begin at the
  // root of the document.
  EXPECT_EQ(SelectText(upo.p, L".//*[local-name()='NumerReferencyjny']"), L"REF-1");
  EXPECT_EQ(SelectText(upo.p, L".//*[local-name()='KodFormularza']"), L"SF");
  EXPECT_EQ(SelectText(upo.p, L".//*[local-name()='Brak']"), L"<none>");

  // Prefixes of the query are the document's SelectionNamespaces, not the document's own.
  EXPECT_EQ(SelectText(doc.p, L"//p:NumerReferencyjny"), L"<error>");
  // Either kind of quote may enclose a namespace. The prefixes p and q are the query's own and
  // differ from u and v in the document.
  ASSERT_EQ(SetTextProperty(doc.p, L"SelectionNamespaces", L"xmlns:p='urn:upo' xmlns:q=\"urn:other\""), S_OK);
  EXPECT_EQ(SelectText(doc.p, L"//p:NumerReferencyjny"), L"REF-1");
  EXPECT_EQ(SelectText(doc.p, L"/p:Potwierdzenie/q:KodFormularza"), L"SF");
  EXPECT_EQ(SetTextProperty(doc.p, L"SelectionNamespaces", L"prefix=urn"), E_INVALIDARG);

  CComPtr<IXMLDOMNodeList> all;
  ASSERT_EQ(doc->selectNodes(CComBSTR(L"//*"), &all), S_OK);
  long n = 0;
  EXPECT_EQ(S_OK, all->get_length(&n));
  // Potwierdzenie, Dane, NumerReferencyjny and KodFormularza. Indexes run from 0, so asking for
  // item 4 is one past the end and gives S_FALSE.
  EXPECT_EQ(n, 4);
  CComPtr<IXMLDOMNode> item;
  EXPECT_EQ(all->get_item(4, &item), S_FALSE);

  // An expression that is not XPath, or selects no nodes, fails.
  CComPtr<IXMLDOMNodeList> none;
  EXPECT_EQ(doc->selectNodes(CComBSTR(L"//*["), &none), E_FAIL);
  // A valid expression, but its value is a number and not a set of nodes.
  EXPECT_EQ(doc->selectNodes(CComBSTR(L"count(//*)"), &none), E_FAIL);
}

TEST(MsxmlDocument, NodesOutliveTheirDocumentAndItsNextLoad) {
  CComPtr<IXMLDOMNode> kept;
  {
    auto doc = NewDocument();
    ASSERT_TRUE(LoadText(doc.p, L"<a><b>old</b></a>").ok);
    ASSERT_EQ(doc->selectSingleNode(CComBSTR(L"/a/b"), &kept), S_OK);
    // Replaces the tree that kept belongs to; the end of the block then drops the test's own
    // reference to the document. The node must survive both.
    ASSERT_TRUE(LoadText(doc.p, L"<c/>").ok);
  }
  CComBSTR text;
  EXPECT_EQ(S_OK, kept->get_text(&text));
  EXPECT_EQ(text.ToWString(), L"old");
  CComPtr<IXMLDOMDocument> owner;
  // The document object is still reachable through the node, and it shows its latest load: root c,
  // not the old tree that holds b.
  ASSERT_EQ(kept->get_ownerDocument(&owner), S_OK);
  CComPtr<IXMLDOMElement> root;
  EXPECT_EQ(S_OK, owner->get_documentElement(&root));
  CComBSTR name;
  EXPECT_EQ(S_OK, root->get_nodeName(&name));
  EXPECT_EQ(name.ToWString(), L"c");
}

TEST(MsxmlDocument, XmlPropertyGivesTheMarkup) {
  auto doc = NewDocument();
  ASSERT_TRUE(LoadText(doc.p, L"<?xml version=\"1.0\" encoding=\"utf-8\"?><a x=\"1&amp;2\"><b>t</b></a>").ok);
  CComBSTR xml;
  EXPECT_EQ(S_OK, doc->get_xml(&xml));
  // The encoding is left out of the declaration, since this string is wide text and not bytes.
  // Lines end in \r\n here, unlike the \n of a saved file.
  EXPECT_EQ(xml.ToWString(), L"<?xml version=\"1.0\"?>\r\n<a x=\"1&amp;2\"><b>t</b></a>\r\n");
  CComPtr<IXMLDOMNode> attr;
  EXPECT_EQ(S_OK, doc->selectSingleNode(CComBSTR(L"/a/@x"), &attr));
  EXPECT_EQ(S_OK, attr->get_xml(&xml));
  // An attribute gives its name and quoted value, with the ampersand escaped again.
  EXPECT_EQ(xml.ToWString(), L"x=\"1&amp;2\"");
}

// A markup libxml2 cannot write, or a selection prefix it cannot bind, is a failure told as such: never
// an empty markup nor an expression quietly selecting nothing.
TEST(MsxmlDocument, ALibraryCallThatFailsIsToldNotAnswered) {
  auto doc = NewDocument();
  ASSERT_TRUE(LoadText(doc.p, L"<u:a xmlns:u='urn:upo'><u:b>t</u:b></u:a>").ok);
  ASSERT_EQ(SetTextProperty(doc.p, L"SelectionNamespaces", L"xmlns:p='urn:upo'"), S_OK);
  // ESF_FAIL_AT names the library call that is to fail. It is changed between the two steps so
  // that each meets its own failure.
  setenv("ESF_FAIL_AT", "xmlNodeDump", 1);
  CComBSTR xml;
  const HRESULT dumped = doc->get_xml(&xml);
  setenv("ESF_FAIL_AT", "xmlXPathRegisterNs", 1);
  CComPtr<IXMLDOMNodeList> found;
  const HRESULT selected = doc->selectNodes(CComBSTR(L"//p:b"), &found);
  // Cleared before the checks, as the variable holds for the whole process and the last query must
  // run undisturbed.
  unsetenv("ESF_FAIL_AT");
  EXPECT_TRUE(FAILED(dumped));
  // On failure the caller gets a null string, so it cannot mistake the result for empty markup.
  EXPECT_EQ(nullptr, xml.m_str);
  EXPECT_EQ(E_FAIL, selected);
  // The failure leaves no mark on the document: the same query works once the library call does.
  EXPECT_EQ(SelectText(doc.p, L"//p:b"), L"t");
}

TEST(MsxmlDocument, SaveWritesTheDeclaredEncoding) {
  TempDir dir;
  auto doc = NewDocument();
  VARIANT path;
  VariantInit(&path);
  path.vt = VT_BSTR;

  ASSERT_TRUE(LoadText(doc.p, L"<?xml version=\"1.0\" encoding=\"windows-1250\"?><a>ł€</a>").ok);
  // The variant owns this string, and VariantClear frees it and resets the type to VT_EMPTY. That
  // is why vt is set again before each later save.
  path.bstrVal = SysAllocString(_com_util::FromUtf8(dir.File("cp1250.xml")).c_str());
  ASSERT_EQ(doc->save(path), S_OK);
  VariantClear(&path);
  // ł and € take one byte each, \xB3 and \x80, so the text really was converted and not just
  // labelled.
  EXPECT_EQ(ReadFile(dir.File("cp1250.xml")), "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<a>\xB3\x80</a>\n");

  ASSERT_TRUE(LoadText(doc.p, L"<?xml version=\"1.0\" encoding=\"utf-8\"?><a>ł</a>").ok);
  path.vt = VT_BSTR;
  path.bstrVal = SysAllocString(_com_util::FromUtf8(dir.File("utf8.xml")).c_str());
  ASSERT_EQ(doc->save(path), S_OK);
  VariantClear(&path);
  EXPECT_EQ(ReadFile(dir.File("utf8.xml")), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<a>\xC5\x82</a>\n");

  // Bytes keep their declared encoding too.
  std::string cp1250 = "<?xml version=\"1.0\" encoding=\"windows-1250\" standalone=\"yes\"?>\n<a>\xB3</a>\n";
  ASSERT_TRUE(LoadBytes(doc.p, cp1250).ok);
  path.vt = VT_BSTR;
  path.bstrVal = SysAllocString(_com_util::FromUtf8(dir.File("bytes.xml")).c_str());
  ASSERT_EQ(doc->save(path), S_OK);
  VariantClear(&path);
  // Loaded and saved without a change the file is the same byte for byte, standalone included.
  EXPECT_EQ(ReadFile(dir.File("bytes.xml")), cp1250);

  // Without a declaration the file is UTF-8 without one.
  ASSERT_TRUE(LoadText(doc.p, L"<a>ł</a>").ok);
  path.vt = VT_BSTR;
  path.bstrVal = SysAllocString(_com_util::FromUtf8(dir.File("plain.xml")).c_str());
  ASSERT_EQ(doc->save(path), S_OK);
  VariantClear(&path);
  EXPECT_EQ(ReadFile(dir.File("plain.xml")), "<a>\xC5\x82</a>\n");
}

// What the document's save writes into a stream in memory.
static void SaveIntoStream(IXMLDOMDocument* doc, std::string* bytes) {
  IStream* stream = nullptr;
  // TRUE ties the memory block to the stream: the last Release frees it, so the bytes must be
  // copied out before.
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  VARIANT destination;
  VariantInit(&destination);
  // An interface pointer in the variant, in place of a string, is what sends the save to a stream
  // and not to a path.
  destination.vt = VT_UNKNOWN;
  destination.punkVal = stream;
  // The result is kept and asserted at the end, because an assertion here would return before the
  // stream is released.
  const HRESULT saved = doc->save(destination);
  STATSTG stat{};
  EXPECT_EQ(S_OK, stream->Stat(&stat, STATFLAG_NONAME));
  HGLOBAL block = nullptr;
  const HRESULT got = GetHGlobalFromStream(stream, &block);
  if (SUCCEEDED(got)) {
    // The length comes from Stat, since the memory block may be larger than what was written.
    bytes->assign(static_cast<const char*>(GlobalLock(block)), size_t(stat.cbSize.QuadPart));
    GlobalUnlock(block);
  }
  stream->Release();
  ASSERT_EQ(saved, S_OK);
  ASSERT_EQ(got, S_OK);
}

TEST(MsxmlDocument, SaveIntoAStreamWritesTheFileBytes) {
  auto doc = NewDocument();
  ASSERT_TRUE(LoadText(doc.p, L"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>ł</a>").ok);
  std::string bytes;
  // A fatal failure inside a helper returns from the helper alone; this wrapper ends the test as
  // well.
  ASSERT_NO_FATAL_FAILURE(SaveIntoStream(doc.p, &bytes));
  EXPECT_EQ(bytes, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>\xC5\x82</a>\n");
}

// A file is written in long runs: one of several megabytes, in runs and a tail, has the stream's bytes.
TEST(MsxmlDocument, SavedLongFileHasTheStreamsBytes) {
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?><a>";
  // The filler grows by one character per element, so the elements have no common length that
  // could line up with the size of a run. The two-byte ł and the entity may then fall across a
  // boundary.
  for (int i = 0; text.size() < 3 * 1024 * 1024 + 777; ++i)
    text += "<b n=\"" + std::to_string(i) + "\">\xC5\x82 &amp; " + std::string(i % 5000, 'x') + "</b>";
  text += "</a>";
  auto doc = NewDocument();
  ASSERT_TRUE(LoadBytes(doc.p, text).ok);
  std::string streamed;
  ASSERT_NO_FATAL_FAILURE(SaveIntoStream(doc.p, &streamed));

  TempDir dir;
  VARIANT path;
  VariantInit(&path);
  path.vt = VT_BSTR;
  path.bstrVal = SysAllocString(_com_util::FromUtf8(dir.File("long.xml")).c_str());
  ASSERT_EQ(doc->save(path), S_OK);
  VariantClear(&path);
  const std::string saved = ReadFile(dir.File("long.xml"));
  EXPECT_GT(saved.size(), size_t(3 * 1024 * 1024));
  // Compared with == inside EXPECT_TRUE so that a mismatch prints two sizes and not megabytes of
  // text.
  EXPECT_TRUE(saved == streamed) << saved.size() << " bytes against " << streamed.size();
}

TEST(MsxmlDocument, FailedSaveKeepsTheExistingFile) {
  TempDir dir;
  std::string target = dir.File("keep.xml");
  std::ofstream(target) << "old";
  auto doc = NewDocument();
  // An encoding no converter knows: the text loads, but cannot be written in it.
  ASSERT_TRUE(LoadText(doc.p, L"<?xml version=\"1.0\" encoding=\"x-no-such-encoding\"?><a/>").ok);
  VARIANT path;
  VariantInit(&path);
  path.vt = VT_BSTR;
  path.bstrVal = SysAllocString(_com_util::FromUtf8(target).c_str());
  EXPECT_TRUE(FAILED(doc->save(path)));
  VariantClear(&path);
  // The old content must survive, so the target may not be truncated before the conversion is
  // known to work.
  EXPECT_EQ(ReadFile(target), "old");
  // keep.xml is the sole entry: a failed save leaves no temporary file beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);

  path.vt = VT_BSTR;
  // Here the document can be written and the folder is what is missing; the save has to fail, not
  // create it.
  path.bstrVal = SysAllocString(_com_util::FromUtf8(dir.File("no/such/folder/a.xml")).c_str());
  ASSERT_TRUE(LoadText(doc.p, L"<a/>").ok);
  EXPECT_TRUE(FAILED(doc->save(path)));
  VariantClear(&path);
}

TEST(MsxmlDocument, CreatedByClassIdAndProgId) {
  CLSID clsid = CLSID_NULL;
  ASSERT_EQ(CLSIDFromProgID(L"Msxml2.DOMDocument.6.0", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_DOMDocument60);
  ASSERT_EQ(CLSIDFromProgID(L"Msxml2.XMLSchemaCache.6.0", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_XMLSchemaCache60);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(
      CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&unknown)),
      S_OK);
  EXPECT_EQ(OleRun(unknown), S_OK);
  IXMLDOMDocument* doc = nullptr;
  ASSERT_EQ(unknown->QueryInterface(IID_IXMLDOMDocument, reinterpret_cast<void**>(&doc)), S_OK);
  // QueryInterface gave doc a reference of its own, so the first pointer can go while the object
  // lives on.
  unknown->Release();
  VARIANT_BOOL ok = VARIANT_FALSE;
  EXPECT_EQ(doc->loadXML(CComBSTR(L"<a/>"), &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  doc->Release();
}

TEST(MsxmlDocument, CreatedThroughTheClassFactory) {
  IClassFactory* factory = nullptr;
  ASSERT_EQ(MsxmlGetClassObject(CLSID_DOMDocument60, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  IXMLDOMDocument* doc = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IXMLDOMDocument, reinterpret_cast<void**>(&doc)), S_OK);
  // The object does not depend on its factory, which is released before the document is used.
  factory->Release();
  IXMLDOMDocument2* doc2 = nullptr;
  EXPECT_EQ(doc->QueryInterface(IID_IXMLDOMDocument2, reinterpret_cast<void**>(&doc2)), S_OK);
  IDispatch* dispatch = nullptr;
  EXPECT_EQ(doc->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
  // Each successful QueryInterface added a reference, so there are three to release, one for each
  // pointer.
  dispatch->Release();
  doc2->Release();
  doc->Release();
  void* other = nullptr;
  // An unknown class is refused with the standard COM code for it, not with a general failure.
  EXPECT_EQ(MsxmlCreateInstance(CLSID_NULL, nullptr, IID_IUnknown, &other), CLASS_E_CLASSNOTAVAILABLE);
}

}  // namespace
