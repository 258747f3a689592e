/*
 * Checks how error details travel beside an HRESULT: SetErrorInfo leaves an object in a slot of
 * the calling thread, and GetErrorInfo hands it over and empties the slot. _com_issue_errorex
 * turns the pair into a _com_error, but takes the object only if the source says it supports the
 * interface that failed. Since the slot outlives a test, one that leaves an object untaken has to
 * clear it.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/atl/atlbase.h"
#include "tests/com_fake.h"

namespace {

// ICreateErrorInfo fills the object and IErrorInfo reads it, so the finished object is queried for
// its reading side. The returned pointer holds its own reference and outlives both locals.
CComPtr<IErrorInfo> MakeError(const wchar_t* description) {
  CComPtr<ICreateErrorInfo> create;
  EXPECT_EQ(CreateErrorInfo(&create), S_OK);
  EXPECT_EQ(S_OK, create->SetDescription(const_cast<LPOLESTR>(description)));
  EXPECT_EQ(S_OK, create->SetSource(const_cast<LPOLESTR>(L"Test.Source")));
  CComQIPtr<IErrorInfo> info(create.p);
  return CComPtr<IErrorInfo>(info.p);
}

// An object whose ISupportErrorInfo answers S_OK for one interface only.
struct Supporter : esf_test::ComFake<ISupportErrorInfo> {
  // Has to be set before the object is passed to _com_issue_errorex, since the answer depends on
  // it.
  IID supported;
  [[nodiscard]] HRESULT InterfaceSupportsErrorInfo(REFIID riid) override { return riid == supported ? S_OK : S_FALSE; }
};

}  // namespace

TEST(ErrorInfo, TakenOnceAndKeptPerThread) {
  // The temporary pointer is gone after this statement, so the slot must hold a reference of its
  // own.
  SetErrorInfo(0, MakeError(L"first"));
  std::thread([] {
    IErrorInfo* other = nullptr;
    EXPECT_EQ(GetErrorInfo(0, &other), S_FALSE);  // another thread sees nothing
    EXPECT_EQ(other, nullptr);
  }).join();

  CComPtr<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  CComBSTR text;
  EXPECT_EQ(S_OK, info->GetDescription(&text));
  EXPECT_EQ(text, L"first");
  IErrorInfo* again = nullptr;
  EXPECT_EQ(GetErrorInfo(0, &again), S_FALSE);  // taking it clears the slot
  EXPECT_EQ(GetErrorInfo(0, nullptr), E_INVALIDARG);
}

TEST(ErrorInfo, ComErrorCarriesInformationOnlyWhenTheSourceSupportsIt) {
  Supporter source;
  source.supported = IID_IStream;

  SetErrorInfo(0, MakeError(L"stream broke"));
  try {
    _com_issue_errorex(E_FAIL, &source, IID_IStream);
    FAIL();
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), E_FAIL);
    EXPECT_STREQ(static_cast<const char*>(e.Description()), "stream broke");
    EXPECT_STREQ(e.ErrorMessage(), "stream broke");
  }

  SetErrorInfo(0, MakeError(L"stale"));
  try {
    _com_issue_errorex(E_POINTER, &source, IID_IDispatch);  // not supported: the stale text is not taken
    FAIL();
  } catch (const _com_error& e) {
    EXPECT_EQ(e.ErrorInfo(), nullptr);
    EXPECT_STREQ(e.ErrorMessage(), "E_POINTER");
  }
  // The stale object is still in the slot, and a later test on this thread would find it.
  SetErrorInfo(0, nullptr);
  // Back to the one reference it began with: raising the errors released whatever it acquired.
  EXPECT_EQ(source.References(), 1u);
}

TEST(ErrorInfo, ComSetErrorInfoFillsTheThreadsObject) {
  EXPECT_EQ(ComSetErrorInfo(E_INVALIDARG, L"zła wartość", IID_IStream, L"Src"), E_INVALIDARG);
  CComPtr<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  GUID g;
  EXPECT_EQ(S_OK, info->GetGUID(&g));
  EXPECT_EQ(g, IID_IStream);
  CComBSTR source, text;
  EXPECT_EQ(S_OK, info->GetSource(&source));
  EXPECT_EQ(S_OK, info->GetDescription(&text));
  EXPECT_EQ(source, L"Src");
  EXPECT_EQ(text.ToUtf8(), "zła wartość");
}
