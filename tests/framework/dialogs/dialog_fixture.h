// A small world for the object dialogs: dialog templates of a pretend module, a host whose tips go to
// the UI driver as the real host's do, and a business object whose validation and save the test steers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/dialogs/object_dlg.h"
#include "framework/dialogs/property_dlg.h"
#include "morfalon/vkt_controls.h"
#include "platform/com/comdef.h"
#include "platform/mfc/mfc.h"
#include "tests/com_fake.h"
#include "tests/platform/mfc/test_util.h"

namespace dlg_test {

// The ids must match TestObjectDlg, which opens template 600 and exchanges control 101. Controls 1
// and 2 are the standard OK and Cancel ids, and -1 marks a label nobody looks up.
inline const char* kObjectDlg = R"(DIALOG 600
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Dane obiektu"
RECT 0 0 200 120
CONTROL 101 Edit "" ES_AUTOHSCROLL | WS_TABSTOP
CONTROL 102 ComboBox "" CBS_DROPDOWNLIST | WS_TABSTOP
CONTROL 103 Button "Aktywny" BS_AUTOCHECKBOX | WS_TABSTOP
CONTROL -1 Static "Nazwa:" SS_LEFT
CONTROL 1 Button "OK" BS_DEFPUSHBUTTON | WS_TABSTOP
CONTROL 2 Button "Anuluj" WS_TABSTOP
)";

// Frame 1100 is the control TestPropertyDlg passes to its base class. It lies within the rectangle
// of the tab control: 10..290 by 25..165 inside 5..295 by 5..175.
inline const char* kPropertyDlg = R"(DIALOG 610
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Obiekt z zakładkami"
RECT 0 0 300 200
CONTROL 12320 SysTabControl32 "" WS_TABSTOP RECT 5 5 290 170
CONTROL 1100 Static "" SS_BLACKFRAME RECT 10 25 280 140
CONTROL 1 Button "OK" BS_DEFPUSHBUTTON | WS_TABSTOP RECT 190 180 50 14
CONTROL 2 Button "Anuluj" WS_TABSTOP RECT 245 180 50 14
)";

// Keeps tab control 12320 and frame 1100 of template 610 and adds a list box, so TestPropertyDlg
// can run on it when given 611. Here the frame has the same rectangle as the tab control.
inline const char* kTabListDlg = R"(DIALOG 611
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Obiekt z listą stron"
RECT 0 0 300 200
CONTROL 1000 ListBox "" LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | WS_TABSTOP RECT 5 5 80 170
CONTROL 12320 SysTabControl32 "" RECT 90 5 200 170
CONTROL 1100 Static "" SS_BLACKFRAME RECT 90 5 200 170
CONTROL 1 Button "OK" BS_DEFPUSHBUTTON | WS_TABSTOP RECT 190 180 50 14
CONTROL 2 Button "Anuluj" WS_TABSTOP RECT 245 180 50 14
)";

// Pages: 620 "Ogólne" (201), 621 "Adres" (301, 302), 622 "Uwagi" (401).
inline const char* kPage620 = R"(DIALOG 620
STYLE DS_CONTROL | WS_POPUP | WS_CAPTION
CAPTION "Ogólne"
CONTROL 201 Edit "" WS_TABSTOP
)";
// The only page with two controls; 302 is a date field, so this page mixes control classes.
inline const char* kPage621 = R"(DIALOG 621
STYLE DS_CONTROL | WS_POPUP | WS_CAPTION
CAPTION "Adres"
CONTROL 301 Edit "" WS_TABSTOP
CONTROL 302 Pel_dateedit "" WS_TABSTOP
)";
// The caption of a page template names the page, and the control ids differ from page to page, so
// an id alone tells which page it is on.
inline const char* kPage622 = R"(DIALOG 622
STYLE DS_CONTROL | WS_POPUP | WS_CAPTION
CAPTION "Uwagi"
CONTROL 401 Edit "" ES_MULTILINE | WS_TABSTOP
)";

inline const char* kLookupDlg = R"(DIALOG 630
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Wybierz pozycję"
RECT 0 0 250 160
CONTROL 700 pel_gridcnt "" WS_TABSTOP RECT 5 5 240 130
CONTROL 1 Button "OK" BS_DEFPUSHBUTTON | WS_TABSTOP RECT 140 140 50 14
CONTROL 2 Button "Anuluj" WS_TABSTOP RECT 195 140 50 14
)";

// The host: its information tips reach the UI driver; everything else answers quietly.
class FakeHost : public IVktInstance, public IVktDataFactory, public IVktText, public IPx2Instance {
 public:
  // Each base brings its own IUnknown, so the casts choose the pointer explicitly, and IUnknown is
  // answered through the same base as IVktInstance to keep one identity. IPx2Instance is refused
  // until a test sets px2. The output is cleared first, so a refusal leaves it null.
  [[nodiscard]] HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IVktInstance)
      *ppv = static_cast<IVktInstance*>(this);
    else if (riid == IID_IVktDataFactory)
      *ppv = static_cast<IVktDataFactory*>(this);
    else if (riid == IID_IVktText)
      *ppv = static_cast<IVktText*>(this);
    else if (riid == IID_IPx2Instance && px2)
      *ppv = static_cast<IPx2Instance*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  // Never deletes: the host is a plain member of the fixture. The public count starts at 1, so a
  // test can see whether references were given back.
  ULONG Release() override { return --refs; }

  // Grants the right and leaves the text output unwritten.
  [[nodiscard]] HRESULT RightCheck(LONG, BSTR*) override { return S_OK; }
  [[nodiscard]] HRESULT RefreshAllServices(REFCLSID, tagRefreshType, VARIANT) override { return S_OK; }
  [[nodiscard]] HRESULT GetParam(LONG, IUnknown**) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT GetParamFromDb(LONG, IUnknown**) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT GetParamFromDbEx(LONG, VARIANT, VARIANT, IUnknown**) override { return E_NOTIMPL; }
  // Has no trigger text to pass, so the tip ends up with an empty extra; ShowInfoTipEx fills it.
  [[nodiscard]] HRESULT ShowInfoTip(BSTR title, BSTR text, HWND window) override {
    return Tip(title, text, nullptr, window);
  }
  [[nodiscard]] HRESULT ShowInfoTipEx(BSTR title, BSTR text, BSTR trigger, HWND window) override {
    return Tip(title, text, trigger, window);
  }
  [[nodiscard]] HRESULT SetLastTriggerError(BSTR) override { return S_OK; }
  [[nodiscard]] HRESULT RightShowTip(LONG, HWND) override { return S_OK; }
  [[nodiscard]] HRESULT GetConfigNode(BSTR, IXMLDOMNode**) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT IsServiceBanned(BSTR) override { return S_FALSE; }
  [[nodiscard]] HRESULT ShowInfoObject(VARIANT, VARIANT, LONG) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT BeforeFlagSet(LONG, LONG, VARIANT, VARIANT, VARIANT) override { return S_OK; }
  [[nodiscard]] HRESULT AfterFlagSet(LONG, LONG, VARIANT, VARIANT, VARIANT) override { return S_OK; }

  // Loading and saving through the host is refused; FakeObject overrides Save and so does not
  // depend on these.
  [[nodiscard]] HRESULT New(IVktDataSetup*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT Load(IVktDataSetup*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT SaveNew(IVktDataSetup*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT SaveEdited(IVktDataSetup*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT Delete(IVktDataSetup*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT NotifyRollback(IVktDataSetup*) override { return S_OK; }
  [[nodiscard]] HRESULT OpenRecordset(IVktDataSetup*, LONG) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT GetConnection(IUnknown**) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT GetSecondConnection(IUnknown**) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT GetConnectionEx(LONG, IUnknown**) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT GetReadConnection(IUnknown**) override { return E_NOTIMPL; }

  // Gives the same text for every id, in a new string that the caller has to free.
  [[nodiscard]] HRESULT GetText(LONG, BSTR* text) override {
    *text = SysAllocString(L"Kalvero");
    return S_OK;
  }
  [[nodiscard]] HRESULT GetTextForKey(VARIANT, IVktDataFactory*, BSTR*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT GetTextSql(VARIANT, BSTR*) override { return E_NOTIMPL; }

  ULONG refs = 1;
  bool px2 = false;  // the automation product is installed

 private:
  // Both tip calls end here. A null BSTR is a legal empty string, so each is replaced by L""
  // before the conversion. UiShowTip brings the tip to the driver in scope, where
  // DialogFixture::Tips finds it.
  HRESULT Tip(BSTR title, BSTR text, BSTR trigger, HWND window) {
    UiTip tip;
    tip.kind = UiTipKind::Info;
    tip.anchor = window;
    tip.title = CString(title ? title : L"").str();
    tip.text = CString(text ? text : L"").str();
    tip.extra = CString(trigger ? trigger : L"").str();
    UiShowTip(tip);
    return S_OK;
  }
};

inline constexpr CLSID kObjClsid = MakeGuid("7A0C1E2B-3D4F-4A5B-9C6D-7E8F9A0B1C2D");

// A business object: the test sets its state, its validation errors and the result of its save.
class FakeObject : public CComVktObject, public IVktParameterItem {
 public:
  // Sets the edit state directly, without loading anything. The host is passed on as a bare
  // pointer and has to outlive the object.
  FakeObject(LONG state, FakeHost* host) {
    editState_ = state;
    SetOwner(host);
  }
  [[nodiscard]] HRESULT QueryInterface(REFIID riid, void** ppv) override { return QueryFrameworkInterface(riid, ppv); }
  ULONG AddRef() override { return ++refs_; }
  // Does not delete at zero, so the test that declares the object owns it and must keep it until
  // the dialog is done.
  ULONG Release() override { return --refs_; }
  CLSID GetCLSID() override { return kObjClsid; }

  // One message for one control. The template id tells the page: 621 with control 301 points at
  // the edit field of "Adres".
  struct Error {
    UINT templateId;
    INT control;
    std::string text;
  };
  std::vector<Error> validationErrors;
  // Independent of the list above: errors can be reported while the result is S_OK, or the result
  // can fail with no error listed.
  HRESULT validateResult = S_OK;
  HRESULT saveResult = S_OK;
  std::wstring saveErrorText = L"Zapis nie powiódł się.";
  std::wstring triggerText;
  std::string caption;
  IVktDialogEventsSink* sink = nullptr;
  int validations = 0;
  int saves = 0;

  // The errors are added again on each call, so validations tells how often the dialog asked.
  [[nodiscard]] HRESULT ValidateObject() override {
    ++validations;
    for (auto& e : validationErrors) AddError(e.templateId, e.control, e.text, E_FAIL);
    return validateResult;
  }
  // Counts failed attempts too. A success code is passed through as it is, so a test can also try
  // S_FALSE.
  [[nodiscard]] HRESULT Save() override {
    ++saves;
    if (FAILED(saveResult)) {
      // The trigger text goes first and the error information last, so that no other call comes
      // between setting the error and returning it.
      if (!triggerText.empty()) {
        _bstr_t text(triggerText.c_str());
        EXPECT_EQ(S_OK, SetLastTriggerError(text));
      }
      return ComSetErrorInfo(saveResult, saveErrorText.c_str(), IID_IVktItem);
    }
    return saveResult;
  }
  // Null unless a test sets one; the object does not own the sink.
  IVktDialogEventsSink* GetDialogEventsSink() override { return sink; }
  [[nodiscard]] HRESULT GetCaption(BSTR* text) override {
    // S_FALSE with the output unwritten means there is no caption, so a caller has to look at the
    // result before it uses the text.
    if (caption.empty()) return S_FALSE;
    *text = CString(caption.c_str()).AllocSysString();
    return S_OK;
  }

 private:
  ULONG refs_ = 1;
};

// A dialog-events sink that records the calls and answers as told.
class FakeSink : public esf_test::ComFake<IVktDialogEventsSink> {
 public:
  // The only answer whose result code can be changed as well as its state, which lets a test fail
  // the opening.
  [[nodiscard]] HRESULT OnDialogInit(LONG* state) override { return Answer("init", state, initState, initResult); }
  [[nodiscard]] HRESULT OnDialogShown(LONG* state) override { return Answer("shown", state, 1, S_OK); }
  [[nodiscard]] HRESULT OnDialogClosing(LONG reason, LONG* state) override {
    // The reason becomes part of the entry, so closing with reason 2 is logged as "closing 2".
    return Answer("closing " + std::to_string(reason), state, closingState, S_OK);
  }
  [[nodiscard]] HRESULT OnDialogHidden(LONG* state) override { return Answer("hidden", state, 1, S_OK); }

  std::vector<std::string> calls;
  LONG initState = 1;
  HRESULT initResult = S_OK;
  LONG closingState = 1;

 private:
  // Looks at the incoming state before overwriting it. Callers are expected to pass 1; any other
  // value marks the entry, as in "init (state not 1)", so comparing the list of calls checks the
  // states too. The pointer must not be null.
  HRESULT Answer(const std::string& call, LONG* state, LONG answer, HRESULT hr) {
    calls.push_back(call + (*state == 1 ? "" : " (state not 1)"));
    *state = answer;
    return hr;
  }
};

// The object dialog of the tests: control 101 holds the object's name, 102 its kind, 103 a flag.
class TestObjectDlg : public CVktObjectDlg {
 public:
  // Sets the resource module before the dialog opens, so that template 600 is looked up there.
  TestObjectDlg(CComVktObject* object, HMODULE module) : CVktObjectDlg(object, 600u, nullptr) { m_hResource = module; }
  std::string name = "Pierwszy";
  std::string savedName;
  void OnLoadData(CVktDataExchange& dx) override { DLX_Text(dx, 101, CString(name.c_str())); }
  // Reads into savedName and leaves name alone, so a test can compare what was loaded with what
  // was typed.
  void OnSaveData(CVktDataExchange& dx) override {
    CString s;
    DSX_Text(dx, 101, s);
    savedName = s.str();
  }
};

class TestPage : public CVktObjectPropertyPage {
 public:
  TestPage(CComVktObject* object, UINT templateId, HMODULE module) : CVktObjectPropertyPage(object, templateId) {
    m_hResource = module;
  }
  // FALSE makes the page refuse to be left, the way a page with bad input would.
  BOOL allowLeave = TRUE;
  // Only counted: the page exchanges no data, so the numbers show when the dialog asked it to load
  // or save.
  int loads = 0, saves = 0;
  BOOL OnKillActive() override { return allowLeave; }
  void OnLoadData(CVktDataExchange&) override { ++loads; }
  void OnSaveData(CVktDataExchange&) override { ++saves; }
};

class TestPropertyDlg : public CVktObjectPropertyDlg {
 public:
  // The pages are members and exist by the time the body adds them. The order of adding gives the
  // indices: 0 for 620, 1 for 621, 2 for 622.
  TestPropertyDlg(CComVktObject* object, HMODULE module, UINT templateId = 610)
      : CVktObjectPropertyDlg(object, templateId, nullptr, 0, 1100),
        p0(object, 620, module),
        p1(object, 621, module),
        p2(object, 622, module) {
    m_hResource = module;
    AddPage(&p0);
    AddPage(&p1);
    AddPage(&p2);
  }
  BOOL allowChange = TRUE;
  std::vector<std::pair<int, int>> changes;
  BOOL CanChangePage(int) override { return allowChange; }
  // Records the move, then lets the base class do its own work. Going from the first page to the
  // second adds {0, 1}.
  void OnPageChanged(int oldIndex, int newIndex) override {
    changes.emplace_back(oldIndex, newIndex);
    CVktObjectPropertyDlg::OnPageChanged(oldIndex, newIndex);
  }
  TestPage p0, p1, p2;
};

class DialogFixture : public ::testing::Test {
 protected:
  // Registers every template before a test opens a dialog. Each number must equal the one after
  // DIALOG in its text.
  void SetUp() override {
    res.Dialog(600, kObjectDlg)
        .Dialog(610, kPropertyDlg)
        .Dialog(611, kTabListDlg)
        .Dialog(620, kPage620)
        .Dialog(621, kPage621)
        .Dialog(622, kPage622)
        .Dialog(630, kLookupDlg);
  }
  // Key states set by one test would otherwise still be down in the next.
  void TearDown() override { ReleaseAllKeys(); }

  // The tips shown, of one kind.
  std::vector<UiTip> Tips(UiTipKind kind) const {
    std::vector<UiTip> out;
    for (auto& t : driver.tips)
      if (t.kind == kind) out.push_back(t);
    return out;
  }

  TestResources res;
  FakeHost host;
  // Declared before scope, which takes its address: members are destroyed in reverse, so the scope
  // ends while the driver still exists.
  CScriptedUiDriver driver;
  CUiDriverScope scope{&driver};
};

}  // namespace dlg_test
