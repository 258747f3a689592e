// The object's error list and the framework's reporting: merging, the first failure, the database
// code table and the COM error information that a report leaves.
#include "framework/objects/error_info.h"

#include <functional>
#include <new>
#include <stdexcept>
#include <vector>

#include "morfalon/vkt_messages.h"
#include "platform/com/registry.h"
#include "tests/com_fake.h"
#include "tests/framework/objects/test_object.h"

namespace {

using esf_test::Ref;
using esf_test::TestObject;

std::wstring TakeDescription(GUID* guid = nullptr, std::wstring* source = nullptr) {
  IErrorInfo* info = nullptr;
  // With no error set, GetErrorInfo answers S_FALSE, which SUCCEEDED would let through; hence the
  // comparison with S_OK.
  if (GetErrorInfo(0, &info) != S_OK || !info) return L"<none>";
  BSTR text = nullptr;
  EXPECT_EQ(S_OK, info->GetDescription(&text));
  std::wstring out = text ? text : L"";
  SysFreeString(text);
  if (guid) {
    EXPECT_EQ(S_OK, info->GetGUID(guid));
  }
  if (source) {
    // The getters hand over BSTRs that the caller must free, and either may be null for an empty
    // text.
    BSTR s = nullptr;
    EXPECT_EQ(S_OK, info->GetSource(&s));
    *source = s ? s : L"";
    SysFreeString(s);
  }
  info->Release();
  return out;
}

// Entries are keyed by template and control together. Five calls leave three entries: the first
// three merge, another template makes the second, and another control makes the third.
TEST(ObjectErrors, EntriesOfOneControlMergeAndTheFirstFailureStays) {
  Ref<TestObject> object(new TestObject());
  object->AddError(26234, 154, "Należy podać nazwę.", HR(0x80040F20));
  object->AddError(26234, 154, "Nazwa jest zajęta.", HR(0x80040F1C));
  // The same text for the same control is not appended again, so the merged entry holds it once.
  object->AddError(26234, 154, "Nazwa jest zajęta.", HR(0x80040F1C));
  object->AddError(26235, 154, "Inna strona.", S_FALSE);
  // The template id is cut to 16 bits: 0x10000 + 26234 is stored as 26234. Control 155 still keeps
  // it apart from the first entry.
  object->AddError(0x10000 + 26234, 155, "Szablon liczony na 16 bitach.", S_OK);
  LONG count = 0;
  EXPECT_EQ(S_OK, object->GetErrorCount(&count));
  ASSERT_EQ(3, count);
  const VKT_OBJECT_ERROR_INFO& first = object->GetErrorList()->GetAt(0);
  EXPECT_EQ("Należy podać nazwę.\n\nNazwa jest zajęta.", first.strText);
  EXPECT_EQ(1, first.bMark);
  EXPECT_EQ("Błąd", first.strTitle);
  EXPECT_EQ(32513, first.nIcon);
  EXPECT_EQ(26234u, object->GetErrorList()->GetAt(2).nTemplateId);
  // The first failing code wins. The later 0x80040F1C does not replace it, and S_FALSE and S_OK
  // are no failures.
  EXPECT_EQ(HR(0x80040F20), object->GetFirstFailure());

  BSTR text = nullptr;
  EXPECT_EQ(S_OK, object->GetErrorText(1, &text));
  EXPECT_EQ(std::wstring(L"Inna strona."), std::wstring(text));
  SysFreeString(text);
  // The three entries have indexes 0 to 2, so 3 is the first one out of range.
  EXPECT_EQ(E_INVALIDARG, object->GetErrorText(3, &text));

  // Validate starts from an empty list and no failure.
  EXPECT_EQ(S_OK, object->Validate());
  EXPECT_EQ(0, object->GetErrorList()->GetSize());
  EXPECT_EQ(S_OK, object->GetFirstFailure());
  // A pointer that is not null shows that the call clears its output when the list is empty. That
  // case answers S_FALSE, not the E_INVALIDARG of a bad index in a filled list.
  text = reinterpret_cast<BSTR>(1);
  EXPECT_EQ(S_FALSE, object->GetErrorText(0, &text));
  EXPECT_EQ(nullptr, text);
}

// Runs the copy constructor and then the assignment. Each entry needs a BSTR of its own, since two
// entries sharing one would both refer to memory that either could free.
TEST(ObjectErrors, AnEntryCopiesItsValue) {
  VKT_OBJECT_ERROR_INFO entry;
  entry.vValue.vt = VT_BSTR;
  entry.vValue.bstrVal = SysAllocString(L"strona");
  VKT_OBJECT_ERROR_INFO copy(entry);
  VKT_OBJECT_ERROR_INFO assigned;
  assigned = copy;
  ASSERT_EQ(VT_BSTR, assigned.vValue.vt);
  EXPECT_NE(entry.vValue.bstrVal, assigned.vValue.bstrVal);
  EXPECT_EQ(std::wstring(L"strona"), std::wstring(assigned.vValue.bstrVal));
}

TEST(ReportDbError, TranslatesDatabaseCodesAndPassesOthersThrough) {
  // The last field tells whether the call replaces the thread's error. It does not follow from the
  // code changing: 0x80040E14 becomes 0x80040F34 and is reported, 0x80040E09 keeps its value and
  // is reported too, while 0x80070005 comes back unchanged and leaves the earlier error alone.
  struct Case {
    uint32_t in;
    uint32_t out;
    bool reported;
  } cases[] = {
      {0x00000000, 0x00000000, false}, {0x00000001, 0x00000001, false}, {0x80040E09, 0x80040E09, true},
      {0x80040E14, 0x80040F34, true},  {0x80040E21, 0x80040F1B, true},  {0x80040E2F, 0x80040F1C, true},
      {0x80040E31, 0x80040F1E, true},  {0x80040E38, 0x80040F1A, true},  {0x80040E97, 0x80040F1F, true},
      {0x800A0BCD, 0x80040F2F, true},  {0x80041195, 0x80041195, false}, {0x80041826, 0x80041826, false},
      {0x80070005, 0x80070005, false}, {0x80040F19, 0x80040F19, true},  {0x800418AE, 0x800418AE, true},
      {0x800A0E7A, 0x800A0E7A, false}, {0x80004005, 0x80040F20, true},  {0x8007000E, 0x80040F20, true},
  };
  for (const Case& c : cases) {
    SetErrorInfo(0, nullptr);
    // The marker shows whether the call touched the error: it survives where nothing is reported
    // and is replaced by the new description elsewhere.
    ComSetErrorInfo(HR(0x12345678), L"earlier");
    const HRESULT hr = ReportDbError(esf_test::kTestClsid, IID_IVktItem, HR(c.in), "Błąd zapisu do bazy danych.");
    EXPECT_EQ(HR(c.out), hr) << std::hex << c.in;
    // Only the start of a reported text is compared, because the words for the code may follow the
    // given context.
    const std::wstring text = TakeDescription();
    if (c.reported)
      EXPECT_EQ(0u, text.find(L"Błąd zapisu do bazy danych.")) << std::hex << c.in;
    else
      EXPECT_EQ(L"earlier", text) << std::hex << c.in;
  }
}

// The report looks up the source by class id in the registry, so the ProgID has to be registered
// before ReportError runs, under the same class id.
TEST(ReportError, SetsTheInterfaceTheClassProgIdAndTheFormattedText) {
  RegistryUseMemory();
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS,
            RegCreateKeyW(HKEY_CLASSES_ROOT, L"CLSID\\{1F202F96-0A52-4591-8760-F3BAF48FEEDC}\\ProgID", &key));
  RegSetString(key, nullptr, L"Kalvero.SprawozdanieFinHeader.1");
  RegCloseKey(key);

  // The code comes back as given, which lets a caller report and return in one statement.
  EXPECT_EQ(HR(0x80040F19),
            ReportError(esf_test::kTestClsid, IID_IVktItem, HR(0x80040F19), "UNIQUE constraint failed"));
  GUID guid{};
  std::wstring source;
  const std::wstring text = TakeDescription(&guid, &source);
  EXPECT_EQ(IID_IVktItem, guid);
  EXPECT_EQ(L"Kalvero.SprawozdanieFinHeader.1", source);
  EXPECT_EQ(L"UNIQUE constraint failed\nObiekt jest edytowany przez innego użytkownika.", text);
  // Removes the class key again so that later tests do not find this ProgID.
  RegDeleteTreeW(HKEY_CLASSES_ROOT, L"CLSID\\{1F202F96-0A52-4591-8760-F3BAF48FEEDC}");
}

TEST(MessageTable, ArgumentsGoInOrderAndUnknownCodesStillGiveAText) {
  EXPECT_TRUE(IsPelError(HR(0x80040F1F)));
  EXPECT_TRUE(IsPelError(HR(0x80040F41)));
  EXPECT_FALSE(IsPelError(E_FAIL));
  // Without arguments the message stands alone; with one, the argument comes first on a line of
  // its own. A code missing from the table still gives a text that names it in hexadecimal.
  EXPECT_EQ("Upłynął czas oczekiwania na blokadę.", CPelSmartMessage::FormatMessage(HR(0x80040F1F), 0, 0, {}));
  const std::string unknown = CPelSmartMessage::FormatMessage(HR(0x80049999), 0, 0, {"Kontekst"});
  EXPECT_EQ(0u, unknown.find("Kontekst\n"));
  EXPECT_NE(std::string::npos, unknown.find("(kod 0x80049999)"));
  // The system's codes that reach a message are said in words, and stay no framework error.
  for (const HRESULT code :
       {E_FAIL, E_OUTOFMEMORY, E_ACCESSDENIED, E_INVALIDARG, DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW}) {
    const std::string said = CPelSmartMessage::FormatMessage(code, 0, 0, {"Kontekst"});
    EXPECT_EQ(0u, said.find("Kontekst\n")) << said;
    EXPECT_EQ(std::string::npos, said.find("0x")) << said;
    EXPECT_FALSE(IsPelError(code)) << said;
  }
}

// An object that answers the first and the fourth host-application interface.
struct HostLike : IUnknown {
  // Both interfaces are answered with the same pointer and everything else is refused, even
  // IID_IUnknown. That also makes the object a valid "not an item" for ReportComError below.
  [[nodiscard]] HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == MakeGuid("696DCC40-452E-4E32-8A05-AE73AFC75F1E") ||
        riid == MakeGuid("C8838AC8-22BB-4BB1-9D10-CC33BA3D754B")) {
      *ppv = this;
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // The count is constant because the object lives on the stack; a Release by the called code must
  // not destroy it.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
};

// Each body runs inside VktComCall, which turns what it throws into a result code. The description
// left on the thread is checked as well, since the caller across the boundary sees nothing else.
TEST(VktComCall, NothingThrownCrossesTheBoundaryAndEveryFailureLeavesItsDescription) {
  struct Case {
    const char* name;
    std::function<HRESULT()> body;
    HRESULT expected;
    std::wstring description;
  } cases[] = {
      {"a result passes", [] { return S_FALSE; }, S_FALSE, L"<none>"},
      {"a COM error keeps its error object",
       []() -> HRESULT {
         // The error object is set before the throw, so its own text must survive instead of
         // giving way to the general words for E_ACCESSDENIED.
         ComSetErrorInfo(E_ACCESSDENIED, L"Odmowa.");
         _com_issue_error(E_ACCESSDENIED);
       },
       E_ACCESSDENIED, L"Odmowa."},
      // Without words of its own a failure is said in the words of its code, never by the code's name.
      {"a bare COM error", []() -> HRESULT { throw _com_error(E_INVALIDARG); }, E_INVALIDARG,
       _com_util::FromUtf8(VktMessageText(E_INVALIDARG))},
      {"an allocation failure", []() -> HRESULT { throw std::bad_alloc(); }, E_OUTOFMEMORY,
       L"Zabrakło pamięci. Zamknij inne programy i spróbuj ponownie."},
      {"a standard exception gives its text", []() -> HRESULT { throw std::runtime_error("Zły stan obiektu."); },
       E_FAIL, L"Zły stan obiektu."},
      {"anything else", []() -> HRESULT { throw 42; }, E_FAIL, _com_util::FromUtf8(VktMessageText(E_FAIL))},
  };
  for (const Case& c : cases) {
    // Clears what the previous case left, so a description found afterwards comes from this call,
    // and a body that merely returns S_FALSE leaves none.
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(c.expected, VktComCall(c.body)) << c.name;
    const std::wstring description = TakeDescription();
    EXPECT_EQ(c.description, description) << c.name;
    EXPECT_EQ(std::wstring::npos, description.find(L"E_")) << c.name;
  }
}

TEST(HostApplicationKind, TheFirstAnsweredInterfaceDecides) {
  HostLike host;
  // The object answers two of the interfaces asked for; the result 1 shows that the earlier one
  // settles the kind. A null host gives 0.
  EXPECT_EQ(1, GetHostApplicationKind(&host));
  EXPECT_EQ(0, GetHostApplicationKind(nullptr));
}

}  // namespace

namespace {

// A host instance that records its tips.
struct TipHost : esf_test::ComFake<IVktInstance, IVktText> {
  [[nodiscard]] HRESULT RightCheck(LONG, BSTR*) override { return S_OK; }
  [[nodiscard]] HRESULT RefreshAllServices(REFCLSID, tagRefreshType, VARIANT) override { return S_OK; }
  [[nodiscard]] HRESULT GetParam(LONG, IUnknown**) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT GetParamFromDb(LONG, IUnknown**) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT GetParamFromDbEx(LONG, VARIANT, VARIANT, IUnknown**) override { return E_NOTIMPL; }
  // Records title and text joined by one bar, while ShowInfoTipEx below adds the trigger after a
  // second bar. The entries thus show which of the two methods was called.
  [[nodiscard]] HRESULT ShowInfoTip(BSTR title, BSTR text, HWND) override {
    tips.push_back(std::wstring(title ? title : L"") + L"|" + (text ? text : L""));
    return S_OK;
  }
  [[nodiscard]] HRESULT ShowInfoTipEx(BSTR title, BSTR text, BSTR trigger, HWND) override {
    tips.push_back(std::wstring(title ? title : L"") + L"|" + (text ? text : L"") + L"|" + (trigger ? trigger : L""));
    return S_OK;
  }
  [[nodiscard]] HRESULT SetLastTriggerError(BSTR) override { return S_OK; }
  [[nodiscard]] HRESULT RightShowTip(LONG, HWND) override { return S_OK; }
  [[nodiscard]] HRESULT GetConfigNode(BSTR, IXMLDOMNode**) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT IsServiceBanned(BSTR) override { return S_FALSE; }
  [[nodiscard]] HRESULT ShowInfoObject(VARIANT, VARIANT, LONG) override { return E_NOTIMPL; }
  // Answers "Host" for every number, and this text appears as the title of the recorded tips. The
  // caller owns the returned string.
  [[nodiscard]] HRESULT GetText(LONG, BSTR* text) override {
    *text = SysAllocString(L"Host");
    return S_OK;
  }
  [[nodiscard]] HRESULT GetTextForKey(VARIANT, IVktDataFactory*, BSTR*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT GetTextSql(VARIANT, BSTR*) override { return E_NOTIMPL; }
  std::vector<std::wstring> tips;
};

// Three reports and one formatted tip give four entries in call order. Only the item that has a
// trigger text leads to the three-part form.
TEST(ReportComError, ShowsTheErrorAsATipWithTheTriggerTextOfAnItem) {
  TipHost host;
  esf_test::Ref<esf_test::TestObject> item(new esf_test::TestObject());
  HostLike notAnItem;

  // The tip's text comes from the thread's error, so it is set anew before each report.
  ComSetErrorInfo(E_FAIL, L"Nie wyszło.");
  EXPECT_EQ(E_FAIL, ReportComError(&host, nullptr, E_FAIL, &notAnItem, IID_IVktItem));
  ComSetErrorInfo(E_FAIL, L"Bez wyzwalacza.");
  EXPECT_EQ(E_FAIL, ReportComError(&host, nullptr, E_FAIL, item->GetObjectUnknown(), IID_IVktItem));
  BSTR trigger = SysAllocString(L"Wyzwalacz odmówił.");
  EXPECT_EQ(S_OK, item->SetLastTriggerError(trigger));
  // The item must have kept its own copy, as the string is freed before the next report shows it.
  SysFreeString(trigger);
  ComSetErrorInfo(E_FAIL, L"Z wyzwalaczem.");
  EXPECT_EQ(E_FAIL, ReportComError(&host, nullptr, E_FAIL, item->GetObjectUnknown(), IID_IVktItem));
  ShowInfoTipFormat(&host, nullptr, "Usunięto %d z %d.", 2, 3);
  EXPECT_EQ((std::vector<std::wstring>{L"Host|Nie wyszło.", L"Host|Bez wyzwalacza.",
                                       L"Host|Z wyzwalaczem.|Wyzwalacz odmówił.", L"Host|Usunięto 2 z 3."}),
            host.tips);
  // With no host to show a tip, the failure is raised as _com_error instead of being returned.
  EXPECT_THROW(ReportComError(nullptr, nullptr, E_FAIL, nullptr, IID_IVktItem), _com_error);
}

}  // namespace
