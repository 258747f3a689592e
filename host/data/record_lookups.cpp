/*
 * Serves the record pickers of fields as COM classes built into the host: type-ahead objects that
 * find records by the beginning of their text, and lookup objects that show a list window. Both
 * run a query, the kind's own from kKinds or one the caller gives, wrapped by RecordsCte so that
 * its columns have known names. ReadRecords runs it read-only on the factory's connection, and
 * RecordsOf turns the result into a disconnected recordset for the caller. Init has to come before
 * a search or Show, since it supplies the factory. CreateRecordObject picks the class and the kind
 * by CLSID.
 */
#include "host/data/record_lookups.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/data/sql_util.h"
#include "morfalon/pel_sense.h"
#include "morfalon/vkt_view.h"
#include "platform/ado/ado_bound.h"
#include "platform/atl/atlcom.h"
#include "platform/base/resource.h"
#include "platform/com/runtime.h"
#include "platform/mfc/dialog.h"

namespace esf::host {
namespace {

// The introduction's commune lookup: a lookup window only (its field keeps free text, so no type-ahead).
constexpr CLSID CLSID_GminaLookup = MakeGuid("42BCEF0B-35AA-4BAB-ADB5-18E5CF608701");

// One kind of record with the classes that serve it. The SQL must give the id as its first column
// and the text as its second, because RecordsCte names them by position.
struct RecordKind {
  const CLSID* trafnik;  // null: the kind has no type-ahead class
  const CLSID* lookup;
  const wchar_t* sql;
  const char* title;
};

// KindOf searches this table, and objects are made from its rows, so a new kind needs a row here
// and nothing more in this list of classes.
const RecordKind kKinds[] = {
    {&CLSID_CoKhTrafnik, &CLSID_CoKhLookup, L"SELECT kh_Id, kh_Nazwa FROM kh_Kontrahent ORDER BY kh_Nazwa",
     "Kontrahenci"},
    {&CLSID_CoTwTrafnik, &CLSID_CoTwLookup, L"SELECT tw_Id, tw_Nazwa FROM tw_Towar ORDER BY tw_Nazwa", "Towary"},
    {&CLSID_CoKontoTrafnik, &CLSID_CoKontoLookup, L"SELECT ks_Id, ks_Numer FROM ks_Konto ORDER BY ks_Numer", "Konta"},
    {&CLSID_CoPracTrafnik, &CLSID_CoPracLookupHVB, L"SELECT pr_Id, pr_Nazwa FROM pr_Pracownik ORDER BY pr_Nazwa",
     "Pracownicy"},
    {&CLSID_CoDokumentTrafnik, &CLSID_CoDokZQALookup,
     L"SELECT dok_Id, dok_NumerPelny FROM dok_Dokument ORDER BY dok_Id", "Dokumenty"},
    {nullptr, &CLSID_GminaLookup, L"SELECT gm_Id, gm_Nazwa FROM sl_Gmina ORDER BY gm_Nazwa", "Gminy"},
};

struct Record {
  LONG id;
  std::wstring text;
};

// The records of the SQL (a definition's, or the kind's own) under names of our own, whatever its columns are
// called: its first column as id, its second as tekst. A ';' that ends it is dropped, and the SQL ends a line of
// its own, so that a comment closing it comments out nothing of ours.
std::wstring RecordsCte(const std::wstring& sql) {
  // Blanks at the end are skipped to find a closing semicolon, which would otherwise end the
  // statement inside the parentheses.
  size_t end = sql.find_last_not_of(L" \t\r\n");
  // For a text of just ";" end is 0 and wraps round to npos, which the next line takes as an empty
  // query.
  if (end != std::wstring::npos && sql[end] == L';') --end;
  return L"WITH esf_rekord(id, tekst) AS (" + sql.substr(0, end == std::wstring::npos ? 0 : end + 1) + L"\n) ";
}

// The records that query (over RecordsCte) gives with values bound, on the factory's connection, which only
// reads: ids as whole numbers, texts as shown.
std::vector<Record> ReadRecords(IVktDataFactory* factory, const std::wstring& query,
                                const std::vector<_variant_t>& values = {}) {
  // Reached when an object is used before its Init; the caller gets E_POINTER as the result.
  if (!factory) _com_issue_error(E_POINTER);
  CComPtr<IUnknown> unknown;
  HRESULT hr = factory->GetConnection(&unknown);
  if (FAILED(hr)) _com_issue_error(hr);
  _ConnectionPtr connection;
  hr = unknown ? unknown->QueryInterface(IID__Connection, reinterpret_cast<void**>(&connection)) : E_POINTER;
  if (FAILED(hr)) _com_issue_error(hr);
  std::vector<Record> records;
  for (_RecordsetPtr rs = AdoReadOnlyQuery(connection, query, values); !rs->GetadoEOF(); rs->MoveNext()) {
    const _variant_t id = rs->GetCollect(_variant_t(0L));
    const _variant_t text = rs->GetCollect(_variant_t(1L));
    _variant_t shown;
    // A null cannot be changed to a string, so such a text is left as an empty variant instead of
    // failing the whole read.
    if (text.vt != VT_NULL && text.vt != VT_EMPTY) shown.ChangeType(VT_BSTR, &text);
    records.push_back({VariantToLong(id), VariantText(shown)});
  }
  return records;
}

// The records whose text begins with typed, in any case of its letters (A to Z and the Polish ones), at most
// limit of them (0: all), in the order of their folded texts. The prefix is a range of the folded texts, so that
// the index on the folded text column (every table of ours has one, folded by the same AdoFoldedSql) finds them
// without reading the others; no text begins with the highest character there is.
std::vector<Record> ReadRecordsStarting(IVktDataFactory* factory, const std::wstring& sql, const std::wstring& typed,
                                        LONG limit) {
  // The same expression serves the range and the order. SQLite uses an index on an expression only
  // when the query writes that expression as the index does.
  const std::wstring folded = AdoFoldedSql(L"tekst");
  std::wstring query = RecordsCte(sql) + L"SELECT id, tekst FROM esf_rekord";
  std::vector<_variant_t> values;
  // Nothing typed means no condition: the first records in order, up to the limit.
  if (!typed.empty()) {
    const std::wstring prefix = AdoFoldedText(typed);
    query += L" WHERE " + folded + L" >= ? AND " + folded + L" < ?";
    values.emplace_back(prefix.c_str());
    // For a folded prefix "ko" the range holds "ko" and "kowal" but not "kp". Being a range and
    // not a LIKE, it takes a typed % or _ literally. The cast needs a wchar_t wide enough for
    // 0x10FFFF.
    values.emplace_back((prefix + wchar_t(0x10FFFF)).c_str());
  }
  query += L" ORDER BY " + folded;
  // The limit is a number made into digits here, so it can be pasted; zero or a negative one adds
  // no LIMIT.
  if (limit > 0) query += L" LIMIT " + std::to_wstring(limit);
  return ReadRecords(factory, query, values);
}

// A disconnected recordset (ID, Nazwa) of the records.
_RecordsetPtr RecordsOf(const std::vector<Record>& records) {
  _RecordsetPtr rs;
  HRESULT hr = rs.CreateInstance(CLSID_AdoRecordset);
  if (FAILED(hr)) _com_issue_error(hr);
  FieldsPtr fields = rs->GetFields();
  // Fields can be appended only while the recordset is closed. Opening it afterwards without
  // source or connection makes it a recordset held in memory.
  fields->Append(L"ID", adInteger, 4, adFldIsNullable);
  fields->Append(L"Nazwa", adVarWChar, 250, adFldIsNullable);
  rs->Open(vtMissing, vtMissing, adOpenStatic, adLockBatchOptimistic, adCmdUnspecified);
  for (const Record& r : records) {
    rs->AddNew();
    rs->PutCollect(_variant_t(L"ID"), _variant_t(r.id));
    rs->PutCollect(_variant_t(L"Nazwa"), _variant_t(r.text.c_str()));
    rs->Update();
  }
  // After the additions the cursor is on the last record, so it is put back for the reader. An
  // empty recordset has no first row to move to.
  if (!records.empty()) rs->MoveFirst();
  return rs;
}

// QueryInterface adds the caller's reference, so the recordset outlives the temporary pointer it
// is passed in.
[[nodiscard]] HRESULT HandOut(_Recordset* rs, IDispatch** out) {
  if (!out) return E_POINTER;
  return rs->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
}

// The type-ahead object of one kind. Each search runs the query afresh; no records are kept
// between calls.
class TrafnikObject final : public CComHandout<IVktTrafnik> {
 public:
  explicit TrafnikObject(const RecordKind& kind) : CComHandout(0), sql_(kind.sql) {}
  [[nodiscard]] HRESULT Init(IVktDataFactory* factory, VARIANT source, LONG maxRows, IUnknown*) override {
    factory_ = factory;
    // A string that is not empty replaces the kind's whole query; any other source leaves the
    // query as it is.
    if (source.vt == VT_BSTR && SysStringLen(source.bstrVal)) sql_.assign(source.bstrVal, SysStringLen(source.bstrVal));
    maxRows_ = maxRows;
    return S_OK;
  }
  [[nodiscard]] HRESULT Find(BSTR typed, IDispatch** rows) override {
    try {
      const std::wstring wanted = typed ? std::wstring(typed, SysStringLen(typed)) : std::wstring();
      return HandOut(RecordsOf(ReadRecordsStarting(factory_, sql_, wanted, maxRows_)), rows);
    } catch (const _com_error& e) {
      return KeepErrorInfo(e);
    }
  }
  // An id that is not found gives an empty text and S_FALSE, so a caller can tell it from a record
  // whose text is empty, which gives S_OK.
  [[nodiscard]] HRESULT GetText(VARIANT id, BSTR* text) override {
    if (!text) return E_POINTER;
    *text = nullptr;
    try {
      const std::vector<Record> found =
          ReadRecords(factory_, RecordsCte(sql_) + L"SELECT id, tekst FROM esf_rekord WHERE id = ? LIMIT 1",
                      {_variant_t(VariantToLong(id))});
      if (!found.empty()) return (*text = SysAllocString(found[0].text.c_str())) ? S_OK : E_OUTOFMEMORY;
      *text = SysAllocString(L"");
      return S_FALSE;
    } catch (const _com_error& e) {
      // Exceptions end here, since callers of a COM method expect an HRESULT.
      return KeepErrorInfo(e);
    }
  }

 private:
  ~TrafnikObject() override = default;
  CComPtr<IVktDataFactory> factory_;
  std::wstring sql_;
  LONG maxRows_ = 0;
};

// ---- the lookup window ---------------------------------------------------------------------------
const char kLookupTemplate[] =
    "DIALOG 32410\nSTYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU\nRECT 0 0 220 180\n"
    "CONTROL 100 ListBox \"\" LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP RECT 5 5 210 145\n"
    "CONTROL 1 Button \"OK\" BS_DEFPUSHBUTTON | WS_TABSTOP RECT 110 158 50 14\n"
    "CONTROL 2 Button \"Anuluj\" WS_TABSTOP RECT 165 158 50 14\n";

// Its address serves as the module handle under which the dialog template is registered, distinct
// from that of any other object in the process.
char g_anchor = 0;

HINSTANCE LookupTemplateModule() {
  // The static initializer runs once, so repeated windows do not register the template again.
  static const bool registered = [] {
    static const ResourceEntry entry{L"DIALOG", HOST_LOOKUP_DIALOG,
                                     reinterpret_cast<const unsigned char*>(kLookupTemplate),
                                     std::strlen(kLookupTemplate)};
    RegisterModuleResources(static_cast<HMODULE>(static_cast<void*>(&g_anchor)), &entry, 1);
    return true;
  }();
  (void)registered;
  return static_cast<HINSTANCE>(static_cast<void*>(&g_anchor));
}

// Shows the records in a list and remembers the index picked. It keeps a reference to the caller's
// vector, which must therefore outlive the dialog.
class CRecordLookupDlg : public CDialog {
 public:
  CRecordLookupDlg(const std::vector<Record>& records, LONG selected, const std::string& title)
      : CDialog(HOST_LOOKUP_DIALOG, nullptr), records_(records), selected_(selected), title_(title) {
    // Has to be set before DoModal, which looks for the template in this module.
    m_hResource = LookupTemplateModule();
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    SetWindowText(title_.c_str());
    auto* list = static_cast<CListBox*>(GetDlgItem(HOST_LOOKUP_LIST));
    for (size_t i = 0; i < records_.size(); ++i) {
      // The list box has no LBS_SORT style, so positions in it equal indexes into records_. Chosen
      // depends on this; a sorted list would return the wrong record.
      list->AddString(_com_util::ToUtf8(records_[i].text).c_str());
      if (records_[i].id == selected_) list->SetCurSel(int(i));
    }
    return TRUE;
  }
  void OnOK() override {
    // Read while the list still exists, because Chosen is asked after the window has closed.
    // GetCurSel gives -1 when nothing is selected, the same as the starting value.
    chosen_ = static_cast<CListBox*>(GetDlgItem(HOST_LOOKUP_LIST))->GetCurSel();
    CDialog::OnOK();
  }
  // The index of the record chosen with OK; -1 without one.
  int Chosen() const { return chosen_; }

 private:
  const std::vector<Record>& records_;
  LONG selected_;
  std::string title_;
  int chosen_ = -1;
};

// The lookup window as an object. The caller gives the factory with Init, may change query, title
// and selection, calls Show, and then takes the result with GetRecordset or GetSelectedText. The
// result stays until the next Show.
class LookupObject final : public CComHandout<IVktLookup, CComAlso<IVktList, IVktLookup>, IVktView,
                                              CComAlso<IVktWnd, IVktView>, CComAlso<IOleWindow, IVktView>> {
 public:
  explicit LookupObject(const RecordKind& kind) : CComHandout(0), sql_(kind.sql), title_(kind.title) {}

  [[nodiscard]] HRESULT GetRecordset(IDispatch** recordset) override {
    if (!recordset) return E_POINTER;
    if (!chosen_) return *recordset = nullptr, S_FALSE;
    // Repeated calls hand out the same recordset, so their callers share one cursor.
    return HandOut(chosen_, recordset);
  }
  [[nodiscard]] HRESULT GetFlags(LONG* flags) override { return flags ? (*flags = 0, S_OK) : E_POINTER; }
  [[nodiscard]] HRESULT Init(IUnknown* owner, VARIANT) override {
    // Released first, so that a failed Init leaves no factory from before and the pointer is empty
    // when QueryInterface fills it.
    factory_.Release();
    if (!owner) return E_INVALIDARG;
    return owner->QueryInterface(IID_IVktDataFactory, reinterpret_cast<void**>(&factory_));
  }
  [[nodiscard]] HRESULT GetTitle(BSTR* title) override {
    if (!title) return E_POINTER;
    *title = SysAllocString(_com_util::FromUtf8(title_).c_str());
    return S_OK;
  }
  [[nodiscard]] HRESULT SetTitle(BSTR title) override {
    if (title && SysStringLen(title)) title_ = _com_util::ToUtf8(title);
    return S_OK;
  }
  [[nodiscard]] HRESULT SetOwner(IUnknown*, LONG) override { return S_OK; }
  [[nodiscard]] HRESULT Reserved7(LONG) override { return S_OK; }
  [[nodiscard]] HRESULT SetFilterText(BSTR text) override {
    // The text replaces the whole query and is not added to it as a condition. An empty or null
    // text keeps the present query.
    if (text && SysStringLen(text)) sql_.assign(text, SysStringLen(text));
    return S_OK;
  }
  [[nodiscard]] HRESULT GetSelectedText(BSTR* text) override {
    if (!text) return E_POINTER;
    *text = SysAllocString(chosenText_.c_str());
    return S_OK;
  }
  [[nodiscard]] HRESULT SetMultiSelect(VARIANT_BOOL) override { return S_OK; }
  [[nodiscard]] HRESULT SetSelection(VARIANT selection) override {
    // The id of the record to highlight when the window opens; an id not in the list highlights
    // nothing.
    selected_ = VariantToLong(selection);
    return S_OK;
  }
  [[nodiscard]] HRESULT SetHandler(IUnknown*) override { return S_OK; }
  [[nodiscard]] HRESULT GetCaption2(BSTR* caption) override { return caption ? (*caption = nullptr, S_OK) : E_POINTER; }
  [[nodiscard]] HRESULT SetCaption2(BSTR) override { return S_OK; }
  [[nodiscard]] HRESULT SetFlag2(VARIANT_BOOL) override { return S_OK; }
  [[nodiscard]] HRESULT SetLookupOption(LONG) override { return S_OK; }

  // The window exists only while Show runs its modal dialog, so there is no handle to give.
  [[nodiscard]] HRESULT GetWindow(HWND* window) override { return window ? (*window = nullptr, E_FAIL) : E_POINTER; }
  [[nodiscard]] HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT Show(IUnknown*) override {
    // The previous choice is dropped before anything can fail, so a cancelled or failed Show
    // leaves no old result behind.
    chosen_ = nullptr;
    chosenText_.clear();
    try {
      const std::vector<Record> records = ReadRecords(factory_, RecordsCte(sql_) + L"SELECT id, tekst FROM esf_rekord");
      CRecordLookupDlg dialog(records, selected_, title_);
      // Cancel and an OK without a selected line both count as no choice.
      if (dialog.DoModal() != IDOK || dialog.Chosen() < 0) return S_FALSE;
      const Record& record = records[size_t(dialog.Chosen())];
      chosen_ = RecordsOf({record});
      chosenText_ = record.text;
      return S_OK;
    } catch (const _com_error& e) {
      return KeepErrorInfo(e);
    }
  }

 private:
  ~LookupObject() override = default;
  CComPtr<IVktDataFactory> factory_;
  std::wstring sql_;
  std::string title_;
  LONG selected_ = 0;
  _RecordsetPtr chosen_;
  std::wstring chosenText_;
};

// The result points into kKinds, which objects may use for as long as the program runs. lookup is
// written only when the class is found.
const RecordKind* KindOf(REFCLSID clsid, bool* lookup) {
  for (const RecordKind& kind : kKinds) {
    if (kind.trafnik && clsid == *kind.trafnik) return *lookup = false, &kind;
    if (clsid == *kind.lookup) return *lookup = true, &kind;
  }
  return nullptr;
}

bool KnowsRecordClass(REFCLSID clsid) {
  bool lookup = false;
  return KindOf(clsid, &lookup) != nullptr;
}

[[nodiscard]] HRESULT CreateRecordObject(REFCLSID clsid, IUnknown* outer, REFIID riid, void** ppv) {
  if (outer) return CLASS_E_NOAGGREGATION;
  bool lookup = false;
  const RecordKind* kind = KindOf(clsid, &lookup);
  if (!kind) return CLASS_E_CLASSNOTAVAILABLE;
  // LookupObject reaches IUnknown through several interfaces, so the cast names one of them; a
  // direct cast would be ambiguous.
  IUnknown* object = lookup ? static_cast<IUnknown*>(static_cast<IVktLookup*>(new LookupObject(*kind)))
                            : static_cast<IUnknown*>(new TrafnikObject(*kind));
  // Both classes start with a reference count of 0. This reference keeps the object alive during
  // QueryInterface; the Release after it leaves the caller's alone, or destroys the object if the
  // interface was refused.
  object->AddRef();
  const HRESULT hr = object->QueryInterface(riid, ppv);
  object->Release();
  return hr;
}

// The static object registers the classes while the program starts, before main runs.
struct RecordClassRegistrar {
  RecordClassRegistrar() { CoRegisterBuiltinClasses(KnowsRecordClass, CreateRecordObject, nullptr); }
} recordClassRegistrar;

}  // namespace
}  // namespace esf::host
