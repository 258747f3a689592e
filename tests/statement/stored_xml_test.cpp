// The stored form of a part's XML (4-byte count of UTF-16 units, UTF-16LE text) and the temporary XML
// file record.
#include "statement/stored_xml.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <vector>

#include "platform/com/comdef.h"
#include "platform/com/stream.h"
#include "statement/temp_xml_file.h"
#include "tests/statement/statement_xml_fixture.h"

namespace {

using namespace esfxmltest;

struct Stream {
  IStream* p = nullptr;
  Stream() { EXPECT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &p)); }
  explicit Stream(const std::vector<BYTE>& bytes) : Stream() {
    ULONG written = 0;
    if (!bytes.empty()) {
      EXPECT_EQ(S_OK, p->Write(bytes.data(), ULONG(bytes.size()), &written));
    }
    Rewind();
  }
  ~Stream() { p->Release(); }
  void Rewind() {
    LARGE_INTEGER zero{};
    EXPECT_EQ(S_OK, p->Seek(zero, STREAM_SEEK_SET, nullptr));
  }
  std::vector<BYTE> Bytes() {
    STATSTG st{};
    EXPECT_EQ(S_OK, p->Stat(&st, STATFLAG_NONAME));
    std::vector<BYTE> out(size_t(st.cbSize.QuadPart));
    Rewind();
    ULONG read = 0;
    if (!out.empty()) {
      EXPECT_EQ(S_OK, p->Read(out.data(), ULONG(out.size()), &read));
    }
    return out;
  }
};

TEST(StoredXml, AbcIsCountThenUtf16LittleEndian) {
  Stream s;
  ASSERT_EQ(S_OK, WriteStringToStream(s.p, L"abc"));
  const std::vector<BYTE> expected{0x03, 0, 0, 0, 0x61, 0, 0x62, 0, 0x63, 0};
  EXPECT_EQ(s.Bytes(), expected);
  s.Rewind();
  std::wstring text;
  ASSERT_EQ(S_OK, ReadStringFromStream(s.p, text));
  EXPECT_EQ(text, L"abc");

  std::vector<BYTE> bytes;
  ASSERT_EQ(S_OK, EncodeStoredXml(L"abc", bytes));
  EXPECT_EQ(bytes, expected);
}

// Wide text is UTF-32 here; the stored count is of UTF-16 units, a character beyond the BMP taking two.
TEST(StoredXml, CharactersBeyondTheBmpTravelAsSurrogatePairs) {
  const std::wstring text = L"\u017B\U0001D11E";  // Ż, musical G clef
  std::vector<BYTE> bytes;
  ASSERT_EQ(S_OK, EncodeStoredXml(text, bytes));
  const std::vector<BYTE> expected{0x03, 0, 0, 0, 0x7B, 0x01, 0x34, 0xD8, 0x1E, 0xDD};
  EXPECT_EQ(bytes, expected);
  std::wstring back;
  ASSERT_EQ(S_OK, DecodeStoredXml(bytes.data(), bytes.size(), back));
  EXPECT_EQ(back, text);
  std::string utf8;
  ASSERT_EQ(S_OK, DecodeStoredXml(bytes.data(), bytes.size(), utf8));
  EXPECT_EQ(utf8, "\xC5\xBB\xF0\x9D\x84\x9E");
  Stream s(bytes);
  back.clear();
  ASSERT_EQ(S_OK, ReadStringFromStream(s.p, back));
  EXPECT_EQ(back, text);
}

// The head of a value, for reading a part's root element: never half a surrogate pair.
TEST(StoredXml, HeadKeepsSurrogatePairsWhole) {
  std::vector<BYTE> bytes;
  ASSERT_EQ(S_OK, EncodeStoredXml(L"a\U0001D11Eb", bytes));
  std::wstring head;
  ASSERT_EQ(S_OK, DecodeStoredXmlHead(bytes.data(), bytes.size(), 2, head));
  EXPECT_EQ(head, L"a\U0001D11E");
  ASSERT_EQ(S_OK, DecodeStoredXmlHead(bytes.data(), bytes.size(), 1, head));
  EXPECT_EQ(head, L"a");
  ASSERT_EQ(S_OK, DecodeStoredXmlHead(bytes.data(), bytes.size(), 100, head));
  EXPECT_EQ(head, L"a\U0001D11Eb");
  EXPECT_EQ(ESF_E_STORED_XML_DAMAGED, DecodeStoredXmlHead(bytes.data(), bytes.size() - 1, 2, head));
}

// Long texts are converted a stretch at a time: a pair across a stretch's end, a stretch of three-byte
// characters (the most a stretch can give), appending after text already there, a fault far in.
TEST(StoredXml, LongTextsConvertAcrossStretches) {
  std::wstring text = std::wstring(1023, L'a') + L"\U0001D11E" + std::wstring(1023, L'\u20AC') + L"\U0001D11E" +
                      std::wstring(70, L'\u017B') + std::wstring(3000, L'z') + L"<\u00F3/>";
  std::vector<BYTE> bytes;
  ASSERT_EQ(S_OK, EncodeStoredXml(text, bytes));
  std::string utf8;
  ASSERT_EQ(S_OK, DecodeStoredXml(bytes.data(), bytes.size(), utf8));
  EXPECT_EQ(utf8, _com_util::ToUtf8(text));

  std::string appended = "head";
  ASSERT_TRUE(AppendUtf16ToUtf8(bytes.data() + 4, (bytes.size() - 4) / 2, appended));
  EXPECT_EQ(appended, "head" + _com_util::ToUtf8(text));

  bytes[4 + 2 * 4000 + 1] = 0xDC;  // a low surrogate alone, in the fourth stretch
  appended = "head";
  EXPECT_FALSE(AppendUtf16ToUtf8(bytes.data() + 4, (bytes.size() - 4) / 2, appended));
  EXPECT_EQ(appended, "head");
}

TEST(StoredXml, CountZeroLeavesTheTextAsItWas) {
  Stream s(std::vector<BYTE>{0, 0, 0, 0});
  std::wstring text = L"kept";
  ASSERT_EQ(S_OK, ReadStringFromStream(s.p, text));
  EXPECT_EQ(text, L"kept");
  Stream w;
  ASSERT_EQ(S_OK, WriteStringToStream(w.p, L""));
  EXPECT_EQ(w.Bytes(), (std::vector<BYTE>{0, 0, 0, 0}));
}

// A value that promises more than is stored, or whose units are no UTF-16, is refused and read no
// further than its end.
TEST(StoredXml, ShortOrDamagedValuesAreRefused) {
  const std::vector<std::vector<BYTE>> cases{
      {0x03},                                // shorter than the count
      {0x03, 0, 0},                          //
      {0x03, 0, 0, 0, 0x61, 0, 0x62, 0},     // count 3, two units
      {0x02, 0, 0, 0, 0x61, 0, 0x62},        // odd half unit
      {0xFF, 0xFF, 0xFF, 0xFF, 0x61, 0},     // a huge count
      {0x01, 0, 0, 0, 0x3D, 0xD8},           // high surrogate alone
      {0x02, 0, 0, 0, 0x3D, 0xD8, 0x61, 0},  // high surrogate before a letter
      {0x01, 0, 0, 0, 0x1E, 0xDD},           // low surrogate alone
  };
  for (const auto& bytes : cases) {
    SCOPED_TRACE(::testing::PrintToString(bytes));
    std::wstring text = L"kept";
    Stream s(bytes);
    EXPECT_EQ(ESF_E_STORED_XML_DAMAGED, ReadStringFromStream(s.p, text));
    EXPECT_EQ(text, L"kept");
    EXPECT_EQ(ESF_E_STORED_XML_DAMAGED, DecodeStoredXml(bytes.data(), bytes.size(), text));
    EXPECT_EQ(text, L"kept");
    std::string utf8 = "kept";
    EXPECT_EQ(ESF_E_STORED_XML_DAMAGED, DecodeStoredXml(bytes.data(), bytes.size(), utf8));
    EXPECT_EQ(utf8, "kept");
  }
  // A column holds one value: bytes after it are damage too. A stream may go on.
  const std::vector<BYTE> longer{0x01, 0, 0, 0, 0x61, 0, 0x62, 0};
  std::wstring text;
  EXPECT_EQ(ESF_E_STORED_XML_DAMAGED, DecodeStoredXml(longer.data(), longer.size(), text));
  Stream s(longer);
  EXPECT_EQ(S_OK, ReadStringFromStream(s.p, text));
  EXPECT_EQ(text, L"a");
  EXPECT_EQ(E_POINTER, ReadStringFromStream(nullptr, text));
}

TEST(StoredXml, TextUtf16CannotCarryIsNotWritten) {
  for (const wchar_t c : {wchar_t(0xD800), wchar_t(0xDFFF), wchar_t(0x110000)}) {
    Stream s;
    EXPECT_EQ(E_INVALIDARG, WriteStringToStream(s.p, std::wstring(L"a") + c));
    EXPECT_TRUE(s.Bytes().empty());
  }
}

TEST(StoredXml, ColumnOfTheCurrentRow) {
  _RecordsetPtr rs = NewElements();
  rs->AddNew();
  rs->Update();
  std::wstring text = L"x";
  ASSERT_EQ(S_OK, ReadStoredXml(rs, kStoredXmlColumn, text));  // NULL: no text
  EXPECT_EQ(text, L"");

  const std::wstring xml = L"<tns:Bilans xmlns:tns=\"urn:x\">Łąka \U0001F600</tns:Bilans>";
  ASSERT_EQ(S_OK, WriteStoredXml(rs, kStoredXmlColumn, xml));
  _variant_t raw = rs->GetCollect(L"sfe_XML");
  ASSERT_EQ(raw.vt, VT_ARRAY | VT_UI1);
  const BYTE* data = nullptr;
  size_t size = 0;
  ASSERT_EQ(S_OK, ReadByteArrayVariant(&raw, &data, &size));
  EXPECT_EQ(size, 4 + 2 * (xml.size() + 1));  // one character beyond the BMP
  ASSERT_EQ(S_OK, ReadStoredXml(rs, kStoredXmlColumn, text));
  EXPECT_EQ(text, xml);

  _variant_t cut;
  ASSERT_EQ(S_OK, MakeByteArrayVariant(data, 7, &cut));
  rs->PutCollect(L"sfe_XML", cut);
  EXPECT_EQ(ESF_E_STORED_XML_DAMAGED, ReadStoredXml(rs, kStoredXmlColumn, text));
  EXPECT_EQ(text, xml);
  EXPECT_EQ(adErrItemNotFound, ReadStoredXml(rs, L"sfe_Brak", text));
}

TEST(TempXmlFile, FreshOwnedFileGoesWithTheRecord) {
  std::string first, second;
  {
    CTempXmlFile a;
    CTempXmlFile b;
    first = a.m_strFileName;
    second = b.m_strFileName;
    EXPECT_TRUE(a.m_bOwned);
    EXPECT_NE(first, second);
    ASSERT_GE(first.size(), 4u);
    EXPECT_EQ(first.substr(first.size() - 4), ".xml");
    struct stat st {};
    ASSERT_EQ(0, stat(first.c_str(), &st));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    WriteFile(first, "<a/>");
  }
  struct stat st {};
  EXPECT_NE(0, stat(first.c_str(), &st));
  EXPECT_NE(0, stat(second.c_str(), &st));

  std::string kept;
  {
    CTempXmlFile c;
    c.m_bOwned = false;
    kept = c.m_strFileName;
  }
  EXPECT_EQ(0, stat(kept.c_str(), &st));
  std::remove(kept.c_str());
}

// A run's temporary files lie in a folder of its own, which goes with its last file. A folder of a run that
// ended (held by nobody) goes with the next run's first file, with what it holds; one another run holds stays.
TEST(TempXmlFile, ARunsFilesLieInItsOwnFolderAndAnEndedRunsAreRemoved) {
  char pattern[] = "/tmp/esf-temp-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(pattern));
  const std::string tmp = pattern;
  const char* was = std::getenv("TMPDIR");
  const std::string before = was ? was : "";
  setenv("TMPDIR", tmp.c_str(), 1);
  const auto names = [&] {
    std::set<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(tmp)) found.insert(e.path().filename().string());
    return found;
  };
  for (const char* other : {"esf_run_ended1", "esf_run_held01"}) {
    std::filesystem::create_directory(tmp + "/" + other);
    WriteFile(tmp + "/" + other + "/esf_abcdef.xml", "<kopia/>");
  }
  const int held = open((tmp + "/esf_run_held01").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_LE(0, held);
  ASSERT_EQ(0, flock(held, LOCK_EX));
  {
    CTempXmlFile a;
    ASSERT_TRUE(a.m_bOwned);
    const std::string folder = std::filesystem::path(a.m_strFileName).parent_path().filename().string();
    EXPECT_EQ(0u, folder.rfind("esf_run_", 0)) << a.m_strFileName;
    EXPECT_EQ((std::set<std::string>{folder, "esf_run_held01"}), names());
  }
  EXPECT_EQ(std::set<std::string>{"esf_run_held01"}, names());
  close(held);
  std::filesystem::remove_all(tmp);
  if (was)
    setenv("TMPDIR", before.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

}  // namespace
