#include <gtest/gtest.h>

#include <cstring>

#include "platform/atl/atlbase.h"

namespace {
LARGE_INTEGER Li(LONGLONG v) {
  LARGE_INTEGER l;
  l.QuadPart = v;
  return l;
}
ULONGLONG Pos(IStream* s) {
  ULARGE_INTEGER p{};
  EXPECT_EQ(S_OK, s->Seek(Li(0), STREAM_SEEK_CUR, &p));
  return p.QuadPart;
}
}  // namespace

TEST(MemoryStream, WriteSeekReadStat) {
  CComPtr<IStream> s;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
  ULONG n = 0;
  ASSERT_EQ(s->Write("abcdef", 6, &n), S_OK);
  EXPECT_EQ(n, 6u);
  STATSTG st;
  ASSERT_EQ(s->Stat(&st, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(st.cbSize.QuadPart, 6u);
  EXPECT_EQ(st.type, DWORD(STGTY_STREAM));

  ULARGE_INTEGER p{};
  ASSERT_EQ(s->Seek(Li(-4), STREAM_SEEK_END, &p), S_OK);
  EXPECT_EQ(p.QuadPart, 2u);
  char buf[8] = {};
  ASSERT_EQ(s->Read(buf, 8, &n), S_OK);  // a short read at the end is no error
  EXPECT_EQ(n, 4u);
  EXPECT_STREQ(buf, "cdef");
  EXPECT_EQ(s->Read(buf, 8, &n), S_OK);
  EXPECT_EQ(n, 0u);

  EXPECT_EQ(s->Seek(Li(-1), STREAM_SEEK_SET, &p), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(Pos(s), 6u);  // a refused seek leaves the position
  EXPECT_EQ(s->Seek(Li(0), 7, nullptr), STG_E_INVALIDFUNCTION);
}

TEST(MemoryStream, GapsAndShrinkingReadAsZeros) {
  CComPtr<IStream> s;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
  EXPECT_EQ(S_OK, s->Write("xyz", 3, nullptr));
  EXPECT_EQ(S_OK, s->Seek(Li(6), STREAM_SEEK_SET, nullptr));
  EXPECT_EQ(S_OK, s->Write("!", 1, nullptr));
  ULARGE_INTEGER size;
  size.QuadPart = 2;
  ASSERT_EQ(s->SetSize(size), S_OK);
  size.QuadPart = 5;
  ASSERT_EQ(s->SetSize(size), S_OK);
  EXPECT_EQ(S_OK, s->Seek(Li(0), STREAM_SEEK_SET, nullptr));
  char buf[5];
  ULONG n = 0;
  EXPECT_EQ(S_OK, s->Read(buf, 5, &n));
  ASSERT_EQ(n, 5u);
  EXPECT_EQ(std::memcmp(buf, "xy\0\0\0", 5), 0);
}

TEST(MemoryStream, ClonesShareBytesNotPosition) {
  CComPtr<IStream> s;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
  EXPECT_EQ(S_OK, s->Write("1234", 4, nullptr));
  CComPtr<IStream> c;
  ASSERT_EQ(s->Clone(&c), S_OK);
  EXPECT_EQ(Pos(c), 4u);
  EXPECT_EQ(S_OK, c->Seek(Li(0), STREAM_SEEK_SET, nullptr));
  EXPECT_EQ(S_OK, c->Write("9", 1, nullptr));
  s.Release();  // the bytes live on with the clone
  EXPECT_EQ(S_OK, c->Seek(Li(0), STREAM_SEEK_SET, nullptr));
  char buf[4];
  EXPECT_EQ(S_OK, c->Read(buf, 4, nullptr));
  EXPECT_EQ(std::memcmp(buf, "9234", 4), 0);

  CComPtr<IStream> target;
  EXPECT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &target));
  EXPECT_EQ(S_OK, c->Seek(Li(1), STREAM_SEEK_SET, nullptr));
  ULARGE_INTEGER all, read, written;
  all.QuadPart = 100;
  ASSERT_EQ(c->CopyTo(target, all, &read, &written), S_OK);
  EXPECT_EQ(read.QuadPart, 3u);
  EXPECT_EQ(written.QuadPart, 3u);
}

TEST(MemoryStream, OverAnExistingBlockKeptByTheCaller) {
  HGLOBAL block = GlobalAlloc(GHND, 3);
  std::memcpy(GlobalLock(block), "abc", 3);
  GlobalUnlock(block);
  {
    CComPtr<IStream> s;
    ASSERT_EQ(CreateStreamOnHGlobal(block, FALSE, &s), S_OK);
    STATSTG st;
    EXPECT_EQ(S_OK, s->Stat(&st, STATFLAG_NONAME));
    EXPECT_EQ(st.cbSize.QuadPart, 3u);
    HGLOBAL back = nullptr;
    ASSERT_EQ(GetHGlobalFromStream(s, &back), S_OK);
    EXPECT_EQ(back, block);
    EXPECT_EQ(S_OK, s->Seek(Li(0), STREAM_SEEK_END, nullptr));
    EXPECT_EQ(S_OK, s->Write("d", 1, nullptr));
  }
  ASSERT_EQ(GlobalSize(block), 4u);  // the stream's writes stay in the block after it is gone
  EXPECT_EQ(std::memcmp(GlobalLock(block), "abcd", 4), 0);
  GlobalFree(block);
}

// Long texts are taken in blocks of plain characters: a pair or a damaged unit anywhere, also at a
// block's edge, reads and writes as it does alone.
TEST(CountedUtf16, PairsAndDamageAtEveryPlaceOfALongText) {
  const wchar_t pair = wchar_t(0x1F600);  // two units
  for (size_t at : {size_t(0), size_t(62), size_t(63), size_t(64), size_t(127), size_t(128), size_t(199)}) {
    SCOPED_TRACE(at);
    std::wstring text(200, L'a');
    text[at] = pair;
    std::vector<BYTE> bytes;
    ASSERT_EQ(EncodeCountedUtf16(text, bytes), S_OK);
    ASSERT_EQ(ReadUtf16Count(bytes.data()), 201u);
    EXPECT_EQ(bytes[4 + 2 * at], 0x3D);  // high surrogate D83D, little-endian
    EXPECT_EQ(bytes[4 + 2 * at + 1], 0xD8);
    EXPECT_EQ(bytes[4 + 2 * at + 2], 0x00);  // low surrogate DE00
    EXPECT_EQ(bytes[4 + 2 * at + 3], 0xDE);
    std::wstring back;
    ASSERT_TRUE(DecodeUtf16(bytes.data() + 4, 201, back));
    EXPECT_EQ(back, text);

    // A lone high surrogate, then a lone low one, at the same place.
    std::vector<BYTE> damaged(bytes.begin() + 4, bytes.end());
    damaged[2 * at + 2] = 'a';
    damaged[2 * at + 3] = 0;
    back = L"kept";
    EXPECT_FALSE(DecodeUtf16(damaged.data(), 201, back));
    EXPECT_EQ(back, L"kept");
    damaged[2 * at] = 0x00;
    damaged[2 * at + 1] = 0xDE;
    EXPECT_FALSE(DecodeUtf16(damaged.data(), 201, back));

    // UTF-16 cannot carry a lone surrogate or a value beyond U+10FFFF.
    text[at] = wchar_t(0xDC00);
    EXPECT_EQ(EncodeCountedUtf16(text, bytes), E_INVALIDARG);
    text[at] = wchar_t(0x110000);
    EXPECT_EQ(EncodeCountedUtf16(text, bytes), E_INVALIDARG);
  }
}
