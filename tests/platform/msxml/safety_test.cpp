// Hostile input: nothing is fetched, entity bombs and oversized input fail fast.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "tests/platform/msxml/test_util.h"
#include "tests/processor_time.h"

using namespace msxml_test;
namespace fs = std::filesystem;

namespace {

constexpr char kMarker[] = "SECRET-MARKER-7731";

class MsxmlSafety : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/esf_msxml_safety_XXXXXX";
    dir_ = mkdtemp(tmpl);
    std::ofstream(File("secret.txt")) << kMarker;
    std::ofstream(File("evil.dtd")) << "<!ENTITY leak \"" << kMarker << "\">";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string File(const std::string& name) const { return (dir_ / name).string(); }
  std::wstring Url(const std::string& name) const { return _com_util::FromUtf8("file://" + File(name)); }

  // Loads with the DTD prohibited (the default) and allowed; both must finish fast and never show
  // the marker. Fast is in processor time, which an expansion spends and a busy machine does not stretch; a
  // wait for an outside address costs none of it, so the clock bounds that, far above what any load adds.
  std::vector<LoadResult> LoadBoth(const std::wstring& text) {
    std::vector<LoadResult> results;
    for (bool prohibit : {true, false}) {
      auto doc = NewDocument();
      EXPECT_EQ(SetBoolProperty(doc.p, L"ProhibitDTD", prohibit), S_OK);
      const double processor = esf_test::ProcessProcessorSeconds();
      const auto start = std::chrono::steady_clock::now();
      results.push_back(LoadText(doc.p, text));
      EXPECT_LT(esf_test::ProcessProcessorSeconds() - processor, 2.0);
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
      CComBSTR xml;
      EXPECT_EQ(S_OK, doc->get_xml(&xml));
      CComBSTR all;
      EXPECT_EQ(S_OK, doc->get_text(&all));
      EXPECT_EQ(xml.ToWString().find(_com_util::FromUtf8(kMarker)), std::wstring::npos);
      EXPECT_EQ(all.ToWString().find(_com_util::FromUtf8(kMarker)), std::wstring::npos);
    }
    return results;
  }

  fs::path dir_;
};

TEST_F(MsxmlSafety, DoctypeIsProhibitedByDefault) {
  auto results = LoadBoth(L"<!DOCTYPE a [<!ELEMENT a (#PCDATA)>]><a>x</a>");
  EXPECT_FALSE(results[0].ok);
  EXPECT_EQ(results[0].reason, L"dokument zawiera deklarację typu dokumentu (DOCTYPE), której plik nie może mieć");
  EXPECT_EQ(results[0].line, 1);
  // Allowed, an internal subset that names nothing outside is kept.
  EXPECT_TRUE(results[1].ok);
}

TEST_F(MsxmlSafety, AllowedInternalEntitiesAreReplacedOnce) {
  auto doc = NewDocument();
  ASSERT_EQ(SetBoolProperty(doc.p, L"ProhibitDTD", false), S_OK);
  ASSERT_TRUE(LoadText(doc.p,
                       L"<!DOCTYPE a [<!ENTITY who \"świat\"><!ENTITY el \"<b>&who;</b>\">]>"
                       L"<a t=\"&who;!\">&el;&who;</a>")
                  .ok);
  EXPECT_EQ(SelectText(doc.p, L"/a/b"), L"świat");
  EXPECT_EQ(SelectText(doc.p, L"/a"), L"światświat");
  EXPECT_EQ(SelectText(doc.p, L"/a/@t"), L"świat!");
}

TEST_F(MsxmlSafety, ExternalDtdIsRefused) {
  Tripwire server;
  ASSERT_NE(server.port(), 0);
  for (const std::wstring& id : {Url("evil.dtd"), server.Url(L"/evil.dtd")}) {
    auto results = LoadBoth(L"<!DOCTYPE a SYSTEM \"" + id + L"\"><a>&leak;</a>");
    for (const LoadResult& r : results) {
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.code, XML_E_NOT_WELL_FORMED);
    }
    EXPECT_NE(results[1].reason.find(L"dokumentu zewnętrznego"), std::wstring::npos);
  }
  EXPECT_FALSE(server.Touched());
}

TEST_F(MsxmlSafety, ExternalEntitiesAreNeverRead) {
  Tripwire server;
  ASSERT_NE(server.port(), 0);
  const std::wstring texts[] = {
      L"<!DOCTYPE a [<!ENTITY x SYSTEM \"" + Url("secret.txt") + L"\">]><a>&x;</a>",
      L"<!DOCTYPE a [<!ENTITY x SYSTEM \"" + server.Url(L"/secret.txt") + L"\">]><a>&x;</a>",
      L"<!DOCTYPE a [<!ENTITY % p SYSTEM \"" + Url("evil.dtd") + L"\"> %p;]><a>&leak;</a>",
      L"<!DOCTYPE a [<!ENTITY % p SYSTEM \"" + server.Url(L"/evil.dtd") + L"\"> %p;]><a>&leak;</a>",
      L"<!DOCTYPE a [<!ENTITY x SYSTEM \"" + Url("secret.txt") + L"\">]><a b='&x;'/>",
  };
  for (const std::wstring& text : texts) {
    SCOPED_TRACE(std::string(text.begin(), text.end()));
    auto results = LoadBoth(text);
    EXPECT_FALSE(results[0].ok);
    // With the DTD allowed the document may load or not; the checks of LoadBoth are what matters.
  }
  EXPECT_FALSE(server.Touched());
}

TEST_F(MsxmlSafety, EntityExpansionBombsFailFast) {
  std::wstring lol = L"<!DOCTYPE lolz [<!ENTITY lol \"lol\">";
  lol += L"<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">";
  for (int i = 2; i <= 9; ++i) {
    std::wstring prev = L"&lol" + std::to_wstring(i - 1) + L";";
    std::wstring ten;
    for (int k = 0; k < 10; ++k) ten += prev;
    lol += L"<!ENTITY lol" + std::to_wstring(i) + L" \"" + ten + L"\">";
  }
  lol += L"]><lolz>&lol9;</lolz>";
  auto results = LoadBoth(lol);
  EXPECT_FALSE(results[0].ok);
  EXPECT_FALSE(results[1].ok);

  std::wstring quadratic = L"<!DOCTYPE a [<!ENTITY big \"" + std::wstring(100000, L'x') + L"\">]><a>";
  for (int i = 0; i < 20000; ++i) quadratic += L"&big;";
  quadratic += L"</a>";
  results = LoadBoth(quadratic);
  EXPECT_FALSE(results[0].ok);
  EXPECT_FALSE(results[1].ok);
}

TEST_F(MsxmlSafety, InputLargerThanTheCapIsRefusedBeforeItIsRead) {
  // A sparse file of 300 MB: refused by its size under the default cap, without reading it.
  std::string big = File("big.xml");
  { std::ofstream(big) << "<a>"; }
  fs::resize_file(big, 300ull * 1024 * 1024);
  auto doc = NewDocument();
  // Reading it would cost seconds of the processor, in the reads as in the parse.
  const double processor = esf_test::ProcessProcessorSeconds();
  LoadResult r = LoadPath(doc.p, big);
  EXPECT_LT(esf_test::ProcessProcessorSeconds() - processor, 1.0);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.code, XML_E_TOO_LARGE);

  // The cap counts every kind of input.
  VARIANT kb;
  VariantInit(&kb);
  kb.vt = VT_I4;
  kb.lVal = 1;
  ASSERT_EQ(SetProperty(doc.p, L"MaxXMLSize", kb), S_OK);
  std::wstring text = L"<a>" + std::wstring(2000, L'x') + L"</a>";
  EXPECT_EQ(LoadText(doc.p, text).code, XML_E_TOO_LARGE);
  EXPECT_EQ(LoadBytes(doc.p, std::string(text.begin(), text.end())).code, XML_E_TOO_LARGE);
  kb.lVal = 0;  // no cap
  ASSERT_EQ(SetProperty(doc.p, L"MaxXMLSize", kb), S_OK);
  EXPECT_TRUE(LoadText(doc.p, text).ok);
}

// A text over libxml2's 10 MB limit (an attachment of 7.5 MB) loads whole while the size cap bounds the
// document; with the cap lifted it is refused with the parser's reason, never cut short.
TEST_F(MsxmlSafety, LongTextLoadsWholeUnderTheCapAndIsNeverCut) {
  const size_t length = 10'000'000 + 77;
  const std::string bytes = "<a>" + std::string(length, 'Q') + "</a>";
  auto doc = NewDocument();
  LoadResult r = LoadBytes(doc.p, bytes);
  ASSERT_TRUE(r.ok) << _com_util::ToUtf8(r.reason);
  CComBSTR text;
  ASSERT_EQ(doc->get_text(&text), S_OK);
  EXPECT_EQ(text.ToWString().size(), length);

  VARIANT kb;
  VariantInit(&kb);
  kb.vt = VT_I4;
  kb.lVal = 0;
  ASSERT_EQ(SetProperty(doc.p, L"MaxXMLSize", kb), S_OK);
  r = LoadBytes(doc.p, bytes);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.reason.find(L"tekst jest za długi w elemencie"), std::wstring::npos) << _com_util::ToUtf8(r.reason);
}

TEST_F(MsxmlSafety, ExcessiveNestingIsRefused) {
  std::wstring deep;
  for (int i = 0; i < 5000; ++i) deep += L"<a>";
  for (int i = 0; i < 5000; ++i) deep += L"</a>";
  auto doc = NewDocument();
  LoadResult r = LoadText(doc.p, deep);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.reason, _com_util::FromUtf8(kXmlTooDeepText));
}

}  // namespace
