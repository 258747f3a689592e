/*
 * Lets the host add entries to its own lookup tables through two COM classes, which a static
 * object registers when the program starts. The factory class turns a dictionary number into the
 * editor's class id and a VARIANT holding that number. The editor's New reads the VARIANT, finds
 * the dictionary and takes a database connection from its owner, so New has to succeed before
 * EditInDialog. EditInDialog then runs a modal window whose OK handler checks the name and inserts
 * the row. The dictionary descriptions are constant rows that editor and window only point to.
 */
#include "host/data/dictionary_service.h"

#include <cstring>
#include <string>

#include "host/data/sql_util.h"
#include "morfalon/service_factory.h"
#include "morfalon/vkt_interfaces.h"
#include "platform/atl/atlcom.h"
#include "platform/base/resource.h"
#include "platform/base/text_util.h"
#include "platform/com/errorinfo.h"
#include "platform/com/runtime.h"
#include "platform/com/typed_value.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/ui_driver.h"

namespace esf::host {
namespace {

// The editor of an entry of the host's dictionaries.
constexpr CLSID CLSID_HostDictionaryEntry = MakeGuid("6C1B2E4A-7D35-4F0B-9A61-2E8C5D47B913");

// The table and column names are pasted into SQL text as they stand, so they have to be plain
// identifiers fixed in the code.
struct Dictionary {
  LONG id;
  const char* title;
  const wchar_t* table;
  const wchar_t* name;  // the column of the entry's name
};
// The insert fills only the name column, so a table listed here has to accept a row that gives
// nothing else.
const Dictionary kDictionaries[] = {
    {1, "Województwa", L"sl_Wojewodztwo", L"woj_Nazwa"},
};

// The result points into the static array and stays valid as long as the program runs; an unknown
// number gives null.
const Dictionary* DictionaryOf(LONG id) {
  for (const Dictionary& d : kDictionaries)
    if (d.id == id) return &d;
  return nullptr;
}

// hr, with error information that says text.
[[nodiscard]] HRESULT Failure(HRESULT hr, const std::wstring& text) {
  CComPtr<ICreateErrorInfo> create;
  if (SUCCEEDED(CreateErrorInfo(&create))) {
    // An error object without its text still carries the code.
    (void)create->SetDescription(const_cast<LPOLESTR>(text.c_str()));
    // SetErrorInfo takes IErrorInfo, so the object just filled in is asked for that interface. If
    // no error object can be created, the caller still gets hr, only without a text.
    CComQIPtr<IErrorInfo> info(create.p);
    SetErrorInfo(0, info);
  }
  return hr;
}

[[nodiscard]] HRESULT NoDictionary(LONG id) {
  return Failure(E_INVALIDARG, L"Program nie ma słownika o numerze " + std::to_wstring(id) + L".");
}

class ServiceFactory final : public CComHandout<IFabrykaUslug> {
 public:
  // The services the host holds are its dictionaries, each only to add an entry to (GetDictionaryEditor).
  [[nodiscard]] HRESULT SelectService(LONG number) override {
    return DictionaryOf(number) ? S_OK
                                : Failure(E_INVALIDARG, L"Program nie ma usługi ani słownika o numerze " +
                                                            std::to_wstring(number) + L".");
  }
  // For dictionary 1 the caller gets the editor's class id and a VT_I4 context holding 1, the form
  // New expects. An unknown number leaves the class id at GUID_NULL and the context untouched.
  [[nodiscard]] HRESULT GetDictionaryEditor(LONG dictionary, IUnknown*, CLSID* editor, VARIANT* context) override {
    if (!editor || !context) return E_POINTER;
    *editor = GUID_NULL;
    if (!DictionaryOf(dictionary)) return NoDictionary(dictionary);
    *editor = CLSID_HostDictionaryEntry;
    // Frees whatever the caller's VARIANT held before it is overwritten, so the caller has to pass
    // an initialised one.
    VariantClear(context);
    context->vt = VT_I4;
    context->lVal = dictionary;
    return S_OK;
  }

 private:
  ~ServiceFactory() override = default;
};

// ---- the window of a new entry -------------------------------------------------------------------
const char kEntryTemplate[] =
    "DIALOG 32411\nSTYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU\nCAPTION \"Nowa pozycja słownika\"\n"
    "RECT 0 0 220 60\n"
    "CONTROL -1 Static \"Nazwa:\" SS_LEFT RECT 5 8 40 10\n"
    "CONTROL 100 Edit \"\" ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP RECT 50 6 165 12\n"
    "CONTROL 1 Button \"OK\" BS_DEFPUSHBUTTON | WS_TABSTOP RECT 110 40 50 14\n"
    "CONTROL 2 Button \"Anuluj\" WS_TABSTOP RECT 165 40 50 14\n";

// Only the address matters: it serves as a module handle that no other object in the process can
// share.
char g_anchor = 0;

// The static flag makes the registration run once, on first use. The entry is static too, so its
// address outlives the lambda.
HINSTANCE EntryTemplateModule() {
  static const bool registered = [] {
    static const ResourceEntry entry{L"DIALOG", HOST_DICTIONARY_DIALOG,
                                     reinterpret_cast<const unsigned char*>(kEntryTemplate),
                                     std::strlen(kEntryTemplate)};
    RegisterModuleResources(static_cast<HMODULE>(static_cast<void*>(&g_anchor)), &entry, 1);
    return true;
  }();
  (void)registered;
  return static_cast<HINSTANCE>(static_cast<void*>(&g_anchor));
}

// The name typed, stored as the dictionary's new entry when OK is pressed; a name missing or held already, or
// a write that fails, is said and the window stays open.
class CDictionaryEntryDlg : public CDialog {
 public:
  // Neither argument is copied: the row and the connection have to outlive the window.
  // EditInDialog meets this with a static row and a connection the editor holds while DoModal
  // runs.
  CDictionaryEntryDlg(const Dictionary& dictionary, _Connection* connection)
      : CDialog(HOST_DICTIONARY_DIALOG, nullptr), dictionary_(dictionary), connection_(connection) {
    // Has to be set before DoModal, since the template is registered under this handle.
    m_hResource = EntryTemplateModule();
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    SetWindowText((std::string("Nowa pozycja słownika: ") + dictionary_.title).c_str());
    return TRUE;
  }
  // The checks run from cheap to costly: blank name, length, duplicate, then the insert. Each
  // early return skips CDialog::OnOK, which is what keeps the window open.
  void OnOK() override {
    CString typed;
    GetDlgItem(HOST_DICTIONARY_NAME)->GetWindowText(typed);
    std::string name(static_cast<const char*>(typed));
    name.erase(0, name.find_first_not_of(" \t"));
    // For a name of blanks only, the line above has already emptied the string; find_last_not_of
    // then gives npos, npos + 1 wraps to 0, and erasing from 0 is harmless. "Opolskie " has its
    // last letter at 7, so erasing starts at 8.
    name.erase(name.find_last_not_of(" \t") + 1);
    if (name.empty()) {
      UiMessageBox("Podaj nazwę pozycji słownika.", dictionary_.title, MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    // Identifiers cannot be bound as parameters, so these are joined into the SQL; the typed name
    // goes in through the "?" instead.
    const std::wstring table = dictionary_.table, column = dictionary_.name;
    try {
      const std::wstring wide = _com_util::FromUtf8(name);
      // A name longer than its column is refused as the ledger refuses it, not cut nor stored past it.
      const long size = QueryRecords(connection_, L"SELECT " + column + L" FROM " + table + L" LIMIT 0")
                            ->GetFields()
                            ->GetItem(0L)
                            ->GetDefinedSize();
      // A size of zero or below is passed as 0, because a negative long cast to size_t would
      // become a huge limit.
      if (const TypedValue read = ReadTypedText(std::wstring_view(wide), TypedRule::Text(size > 0 ? size_t(size) : 0));
          !read.Taken()) {
        UiMessageBox("Nie zapisano pozycji słownika: " + read.why + " Skróć nazwę.", dictionary_.title,
                     MB_OK | MB_ICONEXCLAMATION);
        return;
      }
      const _variant_t text(wide.c_str());
      // "Mazowieckie" is the entry "mazowieckie" already, and "kujawsko  pomorskie" the entry "Kujawsko Pomorskie":
      // a name is held as a person reads it, in any case of its letters and runs of blanks.
      _variant_t held;
      // Names are compared by key here rather than in SQL, so the loop reads rows until one
      // matches. held doubles as the stop flag: it stays VT_EMPTY until then.
      const std::wstring key = NameKey(wide);
      for (_RecordsetPtr rs = QueryRecords(connection_, L"SELECT " + column + L" FROM " + table);
           held.vt == VT_EMPTY && !rs->GetadoEOF(); rs->MoveNext()) {
        const _variant_t name = rs->GetCollect(_variant_t(LONG(0)));
        // A null name in the table is not a VT_BSTR and is skipped. SysStringLen gives 0 for a
        // null string pointer, so the view is valid then too.
        if (name.vt == VT_BSTR && NameKey(std::wstring_view(name.bstrVal, SysStringLen(name.bstrVal))) == key)
          held = name;
      }
      if (held.vt != VT_EMPTY) {
        // Shows the stored spelling, not the typed one: typing "mazowieckie" when "Mazowieckie" is
        // held names the latter.
        UiMessageBox("Słownik ma już pozycję \"" + _com_util::ToUtf8(VariantText(held)) + "\".", dictionary_.title,
                     MB_OK | MB_ICONEXCLAMATION);
        return;
      }
      (void)ExecuteSql(connection_, L"INSERT INTO " + table + L" (" + column + L") VALUES (?)", {text});
    } catch (const _com_error& e) {
      // A database error from the size query, the scan or the insert ends up here; an empty
      // description is replaced by a general text.
      const _bstr_t why = e.Description();
      UiMessageBox("Nie zapisano pozycji słownika: " +
                       (why.length() ? _com_util::ToUtf8(static_cast<const wchar_t*>(why)) : "błąd bazy danych") + ".",
                   dictionary_.title, MB_OK | MB_ICONHAND);
      return;
    }
    // Reached only after the insert has gone through; it ends the modal loop with IDOK, which
    // EditInDialog reports as S_OK.
    CDialog::OnOK();
  }

 private:
  const Dictionary& dictionary_;
  _Connection* connection_;
};

// ---- the entry's editor --------------------------------------------------------------------------
class DictionaryEntry final : public CComHandout<IVktItem, ISlownikPozycja, IVktItemView, CComAlso<IPersist, IVktItem>,
                                                 CComAlso<IVktWnd, IVktItemView>, CComAlso<IOleWindow, IVktItemView>> {
 public:
  [[nodiscard]] HRESULT GetClassID(CLSID* clsid) override {
    return clsid ? (*clsid = CLSID_HostDictionaryEntry, S_OK) : E_POINTER;
  }
  // An unknown number also clears a dictionary chosen earlier, so the editor is unusable until a
  // valid one is set.
  [[nodiscard]] HRESULT SetSlownik(LONG dictionary) override {
    dictionary_ = DictionaryOf(dictionary);
    return dictionary_ ? S_OK : NoDictionary(dictionary);
  }
  // Whoever runs the host may add to its dictionaries.
  [[nodiscard]] HRESULT CanEdit() override { return S_OK; }
  // A dictionary already set through SetSlownik wins over the context. A context that is not VT_I4
  // is reported as number 0.
  [[nodiscard]] HRESULT New(IVktDataFactory* owner, VARIANT context) override {
    if (!owner) return E_POINTER;
    if (!dictionary_ && context.vt == VT_I4) dictionary_ = DictionaryOf(context.lVal);
    if (!dictionary_) return NoDictionary(context.vt == VT_I4 ? context.lVal : 0);
    CComPtr<IUnknown> unknown;
    if (const HRESULT hr = owner->GetConnection(&unknown); FAILED(hr)) return hr;
    connection_ = _ConnectionPtr(unknown.p);
    // The pointer is null when the owner's object does not offer the connection interface.
    return connection_ ? S_OK : E_NOINTERFACE;
  }
  // S_OK once the entry is stored, S_FALSE when the window was cancelled.
  [[nodiscard]] HRESULT EditInDialog(IVktWnd*, IUnknown*) override {
    if (!dictionary_ || !connection_) return E_UNEXPECTED;
    CDictionaryEntryDlg dialog(*dictionary_, connection_);
    const INT_PTR answer = dialog.DoModal();
    // DoModal gives -1 when the window could not be created, which must not be taken for a cancel.
    if (answer == -1) return E_FAIL;
    // S_FALSE passes SUCCEEDED, so a caller that needs to know whether a row was added has to
    // compare with S_OK.
    return answer == IDOK ? S_OK : S_FALSE;
  }

  // The rest of an item the host's dictionaries do not offer: an entry is only ever added.
  [[nodiscard]] HRESULT Load(IVktDataFactory*, VARIANT) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT NewFromSource(IVktDataFactory*, VARIANT) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT BeginEdit() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT EndEdit() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT Save() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT Validate() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT Delete(IVktDataFactory*, VARIANT) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT GetErrorCount(LONG* count) override { return count ? (*count = 0, S_OK) : E_POINTER; }
  // The error count is always 0, so no index can be valid.
  [[nodiscard]] HRESULT GetErrorText(LONG, BSTR*) override { return E_INVALIDARG; }
  [[nodiscard]] HRESULT CanDelete() override { return S_FALSE; }
  // This and the other setters that return S_OK accept the value and drop it, so a caller that
  // sets them as routine can go on.
  [[nodiscard]] HRESULT SetUseTransaction(LONG) override { return S_OK; }
  [[nodiscard]] HRESULT SetUseLock(LONG) override { return S_OK; }
  [[nodiscard]] HRESULT SetCheckRights(LONG) override { return S_OK; }
  [[nodiscard]] HRESULT SuppressRefresh() override { return S_OK; }
  [[nodiscard]] HRESULT SetUserTagA(LONG) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT GetUserTagA(LONG*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT SetUserTagB(LONG) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT GetUserTagB(LONG*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT SetUserTagC(LONG) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT GetUserTagC(LONG*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT Attach(IVktDataFactory*, VARIANT) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ClearRecordsets() override { return S_OK; }
  [[nodiscard]] HRESULT GetEditStateLong(LONG* state) override { return state ? (*state = 1, S_OK) : E_POINTER; }
  [[nodiscard]] HRESULT SetLastTriggerError(BSTR) override { return S_OK; }
  [[nodiscard]] HRESULT GetLastTriggerError(BSTR* text) override { return text ? (*text = nullptr, S_OK) : E_POINTER; }
  [[nodiscard]] HRESULT GetLogTypeId(LONG*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT GetItemId(LONG*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT WriteChangeLog(LONG) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT TakeSnapshot() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT SetExternalNotifyMode(LONG) override { return S_OK; }
  [[nodiscard]] HRESULT SetUserFlag(VARIANT_BOOL) override { return S_OK; }
  [[nodiscard]] HRESULT SetCallContext(LONG, BSTR, LONG) override { return S_OK; }
  // The dialog lives only inside EditInDialog, so there is no lasting window to hand out.
  [[nodiscard]] HRESULT GetWindow(HWND* window) override { return window ? (*window = nullptr, E_FAIL) : E_POINTER; }
  [[nodiscard]] HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ShowInDialog(IVktWnd*, IVktInstance*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT DeleteWithConfirmation(IVktWnd*, IVktInstance*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT PrintObject(IVktWnd*, IVktInstance*) override { return E_NOTIMPL; }

 private:
  ~DictionaryEntry() override = default;
  // Points into kDictionaries and is never freed; null until SetSlownik or New finds a row.
  const Dictionary* dictionary_ = nullptr;
  _ConnectionPtr connection_;
};

// CreateDictionaryObject builds the editor for every id but the factory's, so a class added here
// needs its own branch there.
bool KnowsDictionaryClass(REFCLSID clsid) {
  return clsid == CLSID_CoFabrykaUslug || clsid == CLSID_HostDictionaryEntry;
}

[[nodiscard]] HRESULT CreateDictionaryObject(REFCLSID clsid, IUnknown* outer, REFIID riid, void** ppv) {
  if (outer) return CLASS_E_NOAGGREGATION;
  // DictionaryEntry inherits IUnknown by several paths, so the cast goes through IVktItem to pick
  // one.
  IUnknown* object = clsid == CLSID_CoFabrykaUslug
                         ? static_cast<IUnknown*>(new ServiceFactory())
                         : static_cast<IUnknown*>(static_cast<IVktItem*>(new DictionaryEntry()));
  const HRESULT hr = object->QueryInterface(riid, ppv);
  // Drops the creating reference. After a successful query the caller's reference keeps the object
  // alive; after a failed one this destroys it.
  object->Release();
  return hr;
}

// The constructor of the object below does the registering during static initialisation, so no
// other code has to call it.
struct DictionaryClassRegistrar {
  DictionaryClassRegistrar() { CoRegisterBuiltinClasses(KnowsDictionaryClass, CreateDictionaryObject, nullptr); }
} dictionaryClassRegistrar;

}  // namespace
}  // namespace esf::host
