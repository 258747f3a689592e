// Definable objects for the tests: fields whose every answer the test sets, an object with a one-row
// main recordset, script events and object data that record what they are told, and a host whose
// connection reaches a small database of pick-list rows.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/automation/zqa_interfaces.h"
#include "framework/factory/factory_field_dlg.h"
#include "framework/factory/factory_grid_cells.h"
#include "framework/factory/factory_helpers.h"
#include "framework/factory/factory_object.h"
#include "framework/factory/factory_pages.h"
#include "host/data/host_database.h"
#include "host/host_instance.h"
#include "morfalon/process_state.h"
#include "morfalon/rt_instance.h"
#include "tests/framework/dialogs/dialog_fixture.h"

namespace fo_test {

using Log = std::vector<std::string>;
// Log entries are UTF-8 strings while names and values arrive as wide text; converting at this one
// point lets the tests compare the log with plain literals.
inline std::string U8(const std::wstring& text) { return _com_util::ToUtf8(text); }

// A field of any kind: it offers the common interfaces and those of its kind (or all, for helpers).
class FakeField : public IFactoryObjectField,
                  public IFieldDialogContext,
                  public IFieldChangeNotifier,
                  public IFactoryObjectFieldSelect,
                  public IFieldWithDynamicSqlCalc,
                  public IFactoryObjectFieldLabel,
                  public IFactoryObjectFieldLink,
                  public ILinkClickedNotifier,
                  public IFactoryObjectFieldSlownik,
                  public IFactoryObjectFieldSubtypeGrid,
                  public IFieldGridColumnContext {
 public:
  // The definition is held as a raw pointer because AddField puts the field into lists the
  // definition owns; a shared pointer back would keep both alive for good. A null log is allowed.
  FakeField(Log* log, CFactoryObjectDefinition* definition, LONG kind, std::wstring name, std::wstring column = L"")
      : log_(log), definition_(definition), kind_(kind), name_(std::move(name)), column_(std::move(column)) {}

  CFactoryObjectDefinition* GetDefinition() override { return definition_; }
  LONG GetKind() override { return kind_; }
  std::wstring GetName() override { return name_; }
  // An empty label falls back to the name with a colon, so the field "kwota" answers "kwota:"
  // until a test sets label.
  std::wstring GetLabel() override { return label.empty() ? name_ + L":" : label; }
  std::wstring GetColumnCaption() override { return name_; }
  bool IsRequired() override { return required; }
  bool IsVisible() override { return visible; }
  bool IsFullRow() override { return fullRow; }
  LONG GetGridDisplay() override { return 0; }
  LONG GetRowCount() override { return rows; }
  std::wstring GetColumnName() override { return column_; }
  LONG GetMaxLength() override { return 40; }
  bool IsReadOnly() override { return readOnly; }
  // Nothing is stored: the value goes to the log as text, for example "put rodzaj 5", and the test
  // chooses the result. A refused put leaves its entry too, because the log is written before
  // putResult is returned.
  [[nodiscard]] HRESULT PutValue(IFactoryObjectData*, const _variant_t& value) override {
    _variant_t text;
    // A null has no conversion to VT_BSTR and ChangeType would throw, so it gets a word of its own
    // in the log.
    if (value.vt == VT_NULL)
      text = L"null";
    else
      text.ChangeType(VT_BSTR, &value);
    Add("put " + U8(name_) + " " + U8(text.bstrVal));
    return putResult;
  }

  // The parameter hides the member of the same name, hence the explicit this.
  void SetWindow(HWND window) override { this->window = window; }
  void SetPageIndex(int index) override { pageIndex = index; }
  void RefreshWindow() override { Add("refresh " + U8(name_)); }

  // The arrow points from the field that changed to the one being told: "changed nazwa <- kwota"
  // means nazwa heard about kwota.
  void OnFieldChanged(IFactoryObjectData*, const std::wstring& changed) override {
    Add("changed " + U8(name_) + " <- " + U8(changed));
  }
  // The flags are written in decimal, so a state with the bit 0x40 reads "state Lista 64" in an
  // expectation.
  void OnObjectState(IFactoryObjectData*, LONG flags) override {
    Add("state " + U8(name_) + " " + std::to_string(flags));
  }
  void OnValueLoaded(IFactoryObjectData*) override { Add("loaded " + U8(name_)); }

  // The mark shows whether the query text was asked for at all. It is not lowered here, so a test
  // that checks twice has to reset it.
  std::wstring GetSql() override {
    sqlAsked = true;
    return sql;
  }
  std::wstring GetFilter() override { return filter; }
  // The computed filter is a separate answer and is not derived from filter: whatever the caller
  // passed in text is overwritten, with an empty string if the test set nothing.
  void CalcFilter(IFactoryObjectData*, std::wstring& text) override { text = computedFilter; }
  std::wstring GetText() override { return L"Tekst etykiety"; }
  LONG GetLinkStyle() override { return linkStyle; }
  // The link is logged before the answer is given, so an attempt shows up even when handlesLink is
  // false and the caller has to open the link another way.
  void OnLinkClicked(IFactoryObjectData*, std::wstring link, bool* handled) override {
    Add("open " + U8(link));
    *handled = handlesLink;
  }
  LONG GetSlownikId() override { return 12; }
  // A null recordset is the default answer; FakeGridField overrides this with a real one.
  _RecordsetPtr GetRecordset() override { return nullptr; }
  void AfterPositionChange() override {}
  CFactoryObjectDefinition* GetSubtypeDefinition() override { return nullptr; }
  [[nodiscard]] HRESULT Requery(IFactoryObjectData*) override {
    Add("requery " + U8(name_));
    return S_OK;
  }
  CGXControl* CreateCellControl(CGXGridCore* grid) override { return CreateFieldCellControl(this, grid); }
  void OnCellStored(CGXGridCore*, const std::wstring& text) override { Add("stored " + U8(name_) + " " + U8(text)); }

  std::wstring label;
  // By default a field is optional, visible and editable, so a test sets just the property it is
  // about.
  bool required = false, visible = true, fullRow = false, readOnly = false, sqlAsked = false;
  LONG rows = 1;
  LONG linkStyle = 0;
  bool handlesLink = true;
  HRESULT putResult = S_OK;
  std::wstring sql, filter, computedFilter;
  HWND window = nullptr;
  // Stays -1 until SetPageIndex is called, which tells "never placed on a page" from page 0.
  int pageIndex = -1;

 private:
  void Add(std::string text) {
    // Without a log the text is dropped, so helpers that need a field but no record of calls can
    // pass null.
    if (log_) log_->push_back(std::move(text));
  }
  Log* log_;
  CFactoryObjectDefinition* definition_;
  LONG kind_;
  std::wstring name_;
  std::wstring column_;
};

// A field that offers only the common interfaces, whatever kind it says it is.
class BareField : public IFactoryObjectField, public IFieldDialogContext, public IFieldChangeNotifier {
 public:
  // The kind is taken as given and no interface of that kind is implemented, so a cast to one
  // yields null. That lets a test see how the framework copes with a field that promises more than
  // it offers.
  BareField(CFactoryObjectDefinition* definition, LONG kind, std::wstring name, std::wstring column)
      : definition_(definition), kind_(kind), name_(std::move(name)), column_(std::move(column)) {}
  CFactoryObjectDefinition* GetDefinition() override { return definition_; }
  LONG GetKind() override { return kind_; }
  std::wstring GetName() override { return name_; }
  std::wstring GetLabel() override { return name_; }
  std::wstring GetColumnCaption() override { return name_; }
  bool IsRequired() override { return false; }
  bool IsVisible() override { return true; }
  bool IsFullRow() override { return false; }
  LONG GetGridDisplay() override { return 0; }
  LONG GetRowCount() override { return 1; }
  std::wstring GetColumnName() override { return column_; }
  LONG GetMaxLength() override { return 0; }
  bool IsReadOnly() override { return false; }
  // Takes any value and forgets it; unlike FakeField, this class records nothing.
  [[nodiscard]] HRESULT PutValue(IFactoryObjectData*, const _variant_t&) override { return S_OK; }
  void SetWindow(HWND) override {}
  void SetPageIndex(int) override {}
  void RefreshWindow() override {}
  void OnFieldChanged(IFactoryObjectData*, const std::wstring&) override {}
  void OnObjectState(IFactoryObjectData*, LONG) override {}
  void OnValueLoaded(IFactoryObjectData*) override {}

 private:
  CFactoryObjectDefinition* definition_;
  LONG kind_;
  std::wstring name_;
  std::wstring column_;
};

// A field with its select interface whose filter (with a column mark) it cannot compute.
class SelectOnlyField : public BareField, public IFactoryObjectFieldSelect {
 public:
  using BareField::BareField;
  std::wstring GetSql() override { return sql; }
  // The mark :aktywny needs a value from another column, and this class has no CalcFilter to put
  // one in, so the filter can be read but not completed.
  std::wstring GetFilter() override { return L"r_Aktywny = :aktywny"; }
  std::wstring sql;
};

// Script events and object data of the definable object; they record the calls.
class FakeEvents : public IFactoryObjectEvents, public IFactoryObjectData {
 public:
  explicit FakeEvents(Log* log) : log_(log) {}
  // The object's data sets are reached through the object data, as the host's object answers.
  [[nodiscard]] HRESULT QueryInterface(REFIID riid, void** ppv) override {
    // Data sets are the one interface handed on, and only when a test has set object. Any other
    // request is refused, even one for IUnknown, so this object cannot be used for COM identity
    // checks.
    if (object && riid == IID_IVktDataSet) return object->QueryInterface(riid, ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // Borrowed without a reference: the test keeps the target alive. While it is null, requests for
  // data sets are refused as well.
  IUnknown* object = nullptr;
  // The counts are constants because the object is a member of FakeFoObject and lives exactly as
  // long as that does; no Release may lead a caller to believe it was the last.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }

// The class can be created only if each pure virtual slot has a body. The slots these tests do not
// use get one that answers E_NOTIMPL.
#define FO_RESERVED(name) \
  [[nodiscard]] HRESULT name() override { return E_NOTIMPL; }
  FO_RESERVED(ReservedEv0)
  FO_RESERVED(ReservedEv1)
  FO_RESERVED(ReservedEv2)
  [[nodiscard]] HRESULT BeforeFieldChange(BSTR name, VARIANT value, VARIANT_BOOL* allow) override {
    // The conversion writes to a variant of its own, so the caller's value keeps its type. As in
    // FakeField, a null is logged as "null" because it cannot become a string.
    _variant_t text;
    const _variant_t v(value);
    if (v.vt == VT_NULL)
      text = L"null";
    else
      text.ChangeType(VT_BSTR, &v);
    // Logged before the answer, so a refused change still leaves its "before" entry; the absence
    // of a following "after" is what shows the refusal.
    Add("before " + Text(name) + " " + U8(text.bstrVal));
    *allow = refuseChange ? VARIANT_FALSE : VARIANT_TRUE;
    // Refusal travels in the allow flag, not in the result, so the call succeeds either way.
    return S_OK;
  }
  [[nodiscard]] HRESULT AfterFieldChange(BSTR name) override { return Add("after " + Text(name)); }
  [[nodiscard]] HRESULT OnLinkClicked(BSTR name) override { return Add("link " + Text(name)); }
  // Both variants have to carry a BSTR, because bstrVal is read without a look at the type.
  [[nodiscard]] HRESULT BeforeNewRowCellChange(BSTR n, VARIANT field, VARIANT text, VARIANT_BOOL* a) override {
    return Hook("before new cell " + Text(n) + " " + Text(field.bstrVal) + " " + Text(text.bstrVal), a);
  }
  [[nodiscard]] HRESULT AfterNewRowCellChange(BSTR n, LONG row) override {
    return Add("after new cell " + Text(n) + " " + std::to_string(row));
  }
  // The entry lists grid, row, field and new text, so typing "b" into nazwa in row 1 of Lista
  // gives "before cell Lista 1 nazwa b".
  [[nodiscard]] HRESULT BeforeRowCellChange(BSTR n, LONG row, VARIANT field, VARIANT text, VARIANT_BOOL* a) override {
    return Hook(
        "before cell " + Text(n) + " " + std::to_string(row) + " " + Text(field.bstrVal) + " " + Text(text.bstrVal), a);
  }
  [[nodiscard]] HRESULT AfterRowCellChange(BSTR n, LONG row) override {
    return Add("after cell " + Text(n) + " " + std::to_string(row));
  }
  [[nodiscard]] HRESULT BeforeDeleteRow(BSTR, LONG, VARIANT_BOOL*) override { return S_OK; }
  [[nodiscard]] HRESULT AfterDeleteRow(BSTR, LONG) override { return S_OK; }
  // The subtype is taken from the position before the hook answers, so it is known even when the
  // addition is refused.
  [[nodiscard]] HRESULT BeforeAddPosition(BSTR n, IDispatch* position, VARIANT_BOOL* a) override {
    SeePosition(position);
    return Hook("before add " + Text(n), a);
  }
  [[nodiscard]] HRESULT AfterAddPosition(BSTR n, LONG row) override {
    return Add("after add " + Text(n) + " " + std::to_string(row));
  }
  [[nodiscard]] HRESULT BeforeEditPosition(BSTR n, LONG row, IDispatch* position, VARIANT_BOOL* a) override {
    SeePosition(position);
    return Hook("before edit " + Text(n) + " " + std::to_string(row), a);
  }
  [[nodiscard]] HRESULT AfterEditPosition(BSTR n, LONG row) override {
    return Add("after edit " + Text(n) + " " + std::to_string(row));
  }
  // No position object comes with a deletion, so positionSubtype keeps the value from the last add
  // or edit.
  [[nodiscard]] HRESULT BeforeDeletePosition(BSTR n, LONG row, VARIANT_BOOL* a) override {
    return Hook("before delete " + Text(n) + " " + std::to_string(row), a);
  }
  [[nodiscard]] HRESULT AfterDeletePosition(BSTR n, LONG row) override {
    return Add("after delete " + Text(n) + " " + std::to_string(row));
  }
  [[nodiscard]] HRESULT OnContextMenuCommand(BSTR n, BSTR entry) override {
    return Add("menu " + Text(n) + " " + Text(entry));
  }
  [[nodiscard]] HRESULT OnPageActivate(LONG page) override { return Add("activate " + std::to_string(page)); }
  [[nodiscard]] HRESULT OnPageDeactivate(LONG page) override { return Add("deactivate " + std::to_string(page)); }
  [[nodiscard]] HRESULT OnPageLoaded(LONG page) override { return Add("page loaded " + std::to_string(page)); }
  // Links have a refusal flag of their own, so a test can forbid opening a link while field
  // changes still pass.
  [[nodiscard]] HRESULT BeforeOpenLink(BSTR name, BSTR link, VARIANT_BOOL* allow) override {
    Add("before link " + Text(name) + " " + Text(link));
    *allow = refuseLink ? VARIANT_FALSE : VARIANT_TRUE;
    return S_OK;
  }
  // The link text is left out of the entry; the number tells whether the link went unhandled.
  [[nodiscard]] HRESULT AfterOpenLink(BSTR name, BSTR, LONG notHandled) override {
    return Add("after link " + Text(name) + " " + std::to_string(notHandled));
  }

  FO_RESERVED(ReservedDt0)
  FO_RESERVED(ReservedDt1)
  FO_RESERVED(ReservedDt2)
  FO_RESERVED(ReservedDt3)
  FO_RESERVED(ReservedDt4)
  FO_RESERVED(ReservedDt5)
  [[nodiscard]] HRESULT CreateLinkedObject(LONG, IUnknown*, IUnknown**) override { return E_NOTIMPL; }
  // Answers whatever the test set, -1 unless changed, and does not log the question.
  [[nodiscard]] HRESULT GetNumberingFormat(LONG* format) override {
    *format = numberingFormat;
    return S_OK;
  }
  [[nodiscard]] HRESULT SetNumberingMethod(LONG method) override {
    return Add("numbering method " + std::to_string(method));
  }
  FO_RESERVED(ReservedDt9)
  FO_RESERVED(ReservedDt10)
  FO_RESERVED(ReservedDt11)
  [[nodiscard]] HRESULT RegisterGridRecordset(BSTR, IUnknown*) override { return S_OK; }
  FO_RESERVED(ReservedDt13)
  FO_RESERVED(ReservedDt14)
  [[nodiscard]] HRESULT GetOwner(IUnknown**) override { return E_NOTIMPL; }
  FO_RESERVED(ReservedDt16)
  FO_RESERVED(ReservedDt17)
  [[nodiscard]] HRESULT SetStandalone(VARIANT_BOOL) override { return S_OK; }
  FO_RESERVED(ReservedDt19)
  FO_RESERVED(ReservedDt20)
  FO_RESERVED(ReservedDt21)
  FO_RESERVED(ReservedDt22)
  FO_RESERVED(ReservedDt23)
  [[nodiscard]] HRESULT FieldChanged(BSTR name) override { return Add("object changed " + Text(name)); }
  FO_RESERVED(ReservedDt25)
  FO_RESERVED(ReservedDt26)
  FO_RESERVED(ReservedDt27)
  [[nodiscard]] HRESULT IsGridAffected(BSTR name, VARIANT_BOOL* affected) override {
    *affected = Text(name) == affectedGrid ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  // Logged so that a test can check that the change is opened before the before and after events
  // of the field.
  [[nodiscard]] HRESULT BeginFieldChange() override { return Add("begin change"); }
  [[nodiscard]] HRESULT RegisterFieldWindow(BSTR name, HWND) override { return Add("window " + Text(name)); }
  [[nodiscard]] HRESULT SetChangeMode(LONG) override { return S_OK; }
#undef FO_RESERVED

  bool refuseChange = false;
  bool refuseLink = false;
  LONG numberingFormat = -1;
  bool refusePositions = false;  // position hooks answer a value other than VARIANT_TRUE
  HRESULT hookResult = S_OK;     // what the before-hooks of positions and cells return
  std::string affectedGrid;
  // The subtype of the last position object handed to a position hook.
  LONG positionSubtype = 0;

 private:
  // The query fails quietly for null or for a dispatch of another kind; positionSubtype then keeps
  // its earlier value.
  void SeePosition(IDispatch* position) {
    CComQIPtr<ZQA::ObiektDefiniowalnyPozycja> object(position);
    if (object) {
      EXPECT_EQ(S_OK, object->get_SubtypeId(&positionSubtype));
    }
  }
  // A null BSTR is a valid empty string and must not reach the wstring constructor. Taking the
  // length from SysStringLen keeps characters after an embedded zero.
  static std::string Text(BSTR text) { return text ? U8(std::wstring(text, SysStringLen(text))) : std::string(); }
  // Unlike the one in FakeField, this needs a log. It returns S_OK so that a hook can record and
  // answer in one statement.
  HRESULT Add(std::string text) {
    log_->push_back(std::move(text));
    return S_OK;
  }
  // A refusal is given as 0x1234, neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0): code that
  // merely tests for non-zero would take it as consent, so the tests catch anything but a
  // comparison with VARIANT_TRUE.
  HRESULT Hook(std::string text, VARIANT_BOOL* allow) {
    *allow = refusePositions ? VARIANT_BOOL(0x1234) : VARIANT_TRUE;
    Add(std::move(text));
    // The result is independent of the flag, so a hook can fail while allowing, or succeed while
    // refusing.
    return hookResult;
  }
  Log* log_;
};

// One main set at position 0; the count given to SetDescriptors and the index given to
// PutRecordset in FakeFoObject have to agree with this table.
inline VKT_RECORDSET_DESC kFoSets[] = {
    {0, VKT_SET_MAIN, 0, L"Obiekt", L"fo_Obiekt", L"id", L"", L"*", L"", 0, 0},
};

// A definable object with one row: id, nazwa (text), kwota (amount), data (date), rodzaj (pick
// list), aktywny (check box), numer (number), domyslna (default date), adres (link parameter), osoba
// (personnel), slownik (dictionary).
class FakeFoObject : public CComVktObjectFO {
 public:
  // The owner and the set descriptions are put in place before the recordset, because PutRecordset
  // names its target by the index of a described set.
  FakeFoObject(dlg_test::FakeHost* host, Log* log) : events(log) {
    editState_ = 2;
    SetOwner(host);
    EXPECT_EQ(S_OK, SetDescriptors(kFoSets, 1));
    _RecordsetPtr rs;
    EXPECT_EQ(S_OK, rs.CreateInstance(CLSID_AdoRecordset));
    FieldsPtr fields = rs->GetFields();
    // Columns have to be appended while the recordset is closed; ADO does not accept new ones
    // after Open. All are nullable, so a row may leave them unset.
    fields->Append(L"id", adInteger, 4, adFldIsNullable);
    fields->Append(L"nazwa", adVarWChar, 40, adFldIsNullable);
    fields->Append(L"kwota", adCurrency, 8, adFldIsNullable);
    fields->Append(L"data", adDate, -1, adFldIsNullable);
    fields->Append(L"rodzaj", adInteger, 4, adFldIsNullable);
    fields->Append(L"aktywny", adBoolean, 2, adFldIsNullable);
    fields->Append(L"numer", adVarWChar, 20, adFldIsNullable);
    fields->Append(L"domyslna", adInteger, 4, adFldIsNullable);
    fields->Append(L"adres", adVarWChar, 80, adFldIsNullable);
    fields->Append(L"osoba", adInteger, 4, adFldIsNullable);
    fields->Append(L"slownik", adInteger, 4, adFldIsNullable);
    // Opened with neither source nor connection, the recordset lives in memory alone and no test
    // needs a table fo_Obiekt.
    rs->Open(vtMissing, vtMissing, adOpenStatic, adLockBatchOptimistic, adCmdUnspecified);
    rs->AddNew();
    // Only the key gets a value. The other columns stay null, so a test that needs a kwota or a
    // data writes it itself.
    rs->PutCollect(_variant_t(L"id"), _variant_t(7L));
    rs->Update();
    EXPECT_EQ(S_OK, PutRecordset(0, rs));
    // Kept so that a test can read or alter the recordset directly, without going through the
    // object.
    main = rs;
  }
  // The two script interfaces come from the events member. They are handed out without AddRef,
  // which is harmless because its count is fixed. With withEvents off, the request goes to the
  // framework like any other.
  [[nodiscard]] HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IFactoryObjectEvents && withEvents) {
      *ppv = static_cast<IFactoryObjectEvents*>(&events);
      return S_OK;
    }
    if (riid == IID_IFactoryObjectData && withEvents) {
      *ppv = static_cast<IFactoryObjectData*>(&events);
      return S_OK;
    }
    return QueryFrameworkInterface(riid, ppv);
  }
  ULONG AddRef() override { return ++refs_; }
  // The count is kept but reaching zero deletes nothing, so the object can be a local variable, as
  // it is in the grid tests. It has to outlive the dialogs opened on it.
  ULONG Release() override { return --refs_; }
  CLSID GetCLSID() override { return dlg_test::kObjClsid; }
  void SetEditState(LONG state) { editState_ = state; }

  // A definition with its tab pages, listed for this object.
  CFactoryObjectDefinition& AddDefinition(LONG mode = FO_MODE_ORDINARY) {
    auto definition = std::make_shared<CFactoryObjectDefinition>();
    definition->Mode = mode;
    definition->Code = L"KH";
    definition->Title = L"Kontrahent";
    GetDefinitions()->emplace_back(definition, static_cast<IVktItem*>(this));
    return *definition;
  }

  FakeEvents events;
  // Switch off before the framework asks for the interfaces, to test an object without script
  // events.
  bool withEvents = true;
  _RecordsetPtr main;

 private:
  ULONG refs_ = 1;
};

// A field of the kind on a new tab page of the definition, kept by the definition.
inline std::shared_ptr<FakeField> AddField(CFactoryObjectDefinition& definition, CFactoryObjectTabPage& page, Log* log,
                                           LONG kind, std::wstring name, std::wstring column = L"") {
  // The same field goes into two lists: the page's, from which it is shown, and the definition's,
  // which covers all pages. Leaving one out would make the field known to half of the code.
  auto field = std::make_shared<FakeField>(log, &definition, kind, std::move(name), std::move(column));
  page.Fields.push_back(field);
  definition.AllFields.push_back(field);
  return field;
}

// Pages are held by shared pointer, so the returned reference survives later additions even when
// the vector moves its elements.
inline CFactoryObjectTabPage& AddPage(CFactoryObjectDefinition& definition, std::wstring caption) {
  auto page = std::make_shared<CFactoryObjectTabPage>();
  page->Caption = std::move(caption);
  page->Definition = &definition;
  definition.TabPages.push_back(page);
  return *page;
}

// A host whose connection reaches a database with the pick-list table sl_Rodzaj (1 Hurt, 2 Detal,
// 3 O'Brien, the last one inactive); its logged-on user has the id 2.
class ConnectedHost : public dlg_test::FakeHost, public IVktUserContext {
 public:
  // The user context is answered here, with the cast choosing the right base pointer; other
  // requests go on to the base host.
  [[nodiscard]] HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid != IID_IVktUserContext) return dlg_test::FakeHost::QueryInterface(riid, ppv);
    *ppv = static_cast<IVktUserContext*>(this);
    AddRef();
    return S_OK;
  }
  // Both bases declare AddRef and Release. Overriding them here sends calls through either
  // interface to the one count in FakeHost.
  ULONG AddRef() override { return dlg_test::FakeHost::AddRef(); }
  ULONG Release() override { return dlg_test::FakeHost::Release(); }
#define FO_RESERVED(name) \
  [[nodiscard]] HRESULT name() override { return E_NOTIMPL; }
  FO_RESERVED(ReservedUc03)
  FO_RESERVED(ReservedUc04)
  FO_RESERVED(ReservedUc05)
  FO_RESERVED(ReservedUc06)
  FO_RESERVED(ReservedUc07)
  FO_RESERVED(ReservedUc08)
  FO_RESERVED(ReservedUc09)
  FO_RESERVED(ReservedUc10)
  FO_RESERVED(ReservedUc11)
  FO_RESERVED(ReservedUc12)
  FO_RESERVED(ReservedUc13)
  FO_RESERVED(ReservedUc14)
  FO_RESERVED(ReservedUc15)
  FO_RESERVED(ReservedUc16)
  FO_RESERVED(ReservedUc17)
  FO_RESERVED(ReservedUc18)
  FO_RESERVED(ReservedUc19)
  FO_RESERVED(ReservedUc20)
#undef FO_RESERVED
  [[nodiscard]] HRESULT GetUserName(BSTR* name) override {
    *name = SysAllocString(L"Detal");
    // The name equals the text of pick-list row 2, and userId is 2 as well. The caller frees the
    // string.
    return S_OK;
  }
  [[nodiscard]] HRESULT GetUserId(LONG* id) override {
    *id = userId;
    return S_OK;
  }
  // There is an id but no name for this user; a null BSTR counts as empty text.
  [[nodiscard]] HRESULT GetPermissionUserName(BSTR* name) override {
    *name = nullptr;
    return S_OK;
  }
  [[nodiscard]] HRESULT GetPermissionUserId(LONG* id) override {
    *id = userId;
    return S_OK;
  }
  LONG userId = 2;

  // The process id in the file name keeps test processes that run side by side apart. Within one
  // process the name repeats, so two of these hosts must not be alive together: the second would
  // remove the first one's file.
  ConnectedHost() {
    path_ = std::filesystem::temp_directory_path() / ("esf-fo-" + std::to_string(getpid()) + ".db");
    std::filesystem::remove(path_);
    EXPECT_EQ(S_OK, connection.CreateInstance(CLSID_AdoConnection));
    connection->Open(_bstr_t((L"Data Source=" + path_.wstring() + L";Create=yes").c_str()));
    connection->Execute(L"CREATE TABLE sl_Rodzaj (r_Id INT, r_Nazwa NVARCHAR(40), r_Aktywny BIT)");
    // The doubled quote is SQL's way to write one, so the stored text is O'Brien, which shows
    // whether texts are quoted properly. A filter on active rows leaves 1 and 2.
    connection->Execute(L"INSERT INTO sl_Rodzaj VALUES (1, 'Hurt', 1), (2, 'Detal', 1), (3, 'O''Brien', 0)");
  }
  // The connection is closed and released before the file goes. The error code overload of remove
  // is used because an exception must not leave a destructor.
  ~ConnectedHost() {
    connection->Close();
    connection = nullptr;
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
  // The caller receives a reference of its own and must release it; the host keeps its connection.
  [[nodiscard]] HRESULT GetConnection(IUnknown** out) override {
    *out = static_cast<IDispatch*>(connection);
    (*out)->AddRef();
    return S_OK;
  }
  _ConnectionPtr connection;

 private:
  std::filesystem::path path_;
};

// A host registered as the process's instance, in ERP mode, for the life of the scope.
class ErpInstanceScope {
 public:
  // The global interface table gives a cookie for the host, and the process state carries that
  // cookie. ERP mode comes last, so when it is on the instance can already be found.
  explicit ErpInstanceScope(IUnknown* host) {
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_ALL, IID_IGlobalInterfaceTable,
                                     reinterpret_cast<void**>(&git_)));
    EXPECT_EQ(S_OK, git_->RegisterInterfaceInGlobal(host, IID_IVktInstance, &cookie_));
    VxlGetProcessState()->m_dwInstanceCookie = cookie_;
    CRtInstance::SetERP(true);
  }
  // Undone in reverse, so no cookie in the process state refers to a revoked entry. The values go
  // back to false and 0, not to what they were before, so scopes must not be nested.
  ~ErpInstanceScope() {
    CRtInstance::SetERP(false);
    VxlGetProcessState()->m_dwInstanceCookie = 0;
    EXPECT_EQ(S_OK, git_->RevokeInterfaceFromGlobal(cookie_));
    git_->Release();
  }
  // A copy would revoke the cookie and release the table a second time.
  ErpInstanceScope(const ErpInstanceScope&) = delete;
  ErpInstanceScope& operator=(const ErpInstanceScope&) = delete;

 private:
  IGlobalInterfaceTable* git_ = nullptr;
  DWORD cookie_ = 0;
};

// The dialog fixture over a fresh host database in a file of its own (named to tell the tests' files apart),
// with a host on it as the process's instance, in ERP mode; the files go at the end.
class HostFileFixture : public dlg_test::DialogFixture {
 protected:
  explicit HostFileFixture(std::string name) : name_(std::move(name)) {}
  // Each step needs the one before it: file, database, host, registration. A failed ASSERT ends
  // the set-up with the later members null, and TearDown, which still runs, copes with that.
  void SetUp() override {
    DialogFixture::SetUp();
    file_ = std::filesystem::temp_directory_path() / (name_ + "-" + std::to_string(getpid()) + ".db");
    // A file left by an earlier run that had the same process id must go first, so that the
    // database starts fresh.
    std::filesystem::remove(file_);
    ASSERT_EQ(S_OK, esf::host::CreateHostDatabase(file_.wstring()));
    std::wstring message;
    ASSERT_EQ(S_OK, esf::host::HostDatabase::Open(file_.wstring(), &db_, &message)) << U8(message);
    ASSERT_EQ(S_OK, esf::host::HostInstance::Create(db_.get(), &host_));
    instance_ = std::make_unique<ErpInstanceScope>(host_->GetUnknown());
  }
  // The registration goes before the host it refers to, the host before the database it was
  // created on, and the files last, once nothing has them open.
  void TearDown() override {
    instance_.reset();
    host_.reset();
    db_.reset();
    std::error_code ec;
    // SQLite may keep a write-ahead log and a shared-memory file beside the database. Any of the
    // three may be absent, so errors are ignored.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file_.string() + suffix, ec);
    DialogFixture::TearDown();
  }
  // Borrowed from db_, so it is not to be used after TearDown.
  _Connection* Plain() { return db_->Plain(); }

  std::filesystem::path file_;
  std::unique_ptr<esf::host::HostDatabase> db_;
  std::unique_ptr<esf::host::HostInstance> host_;
  std::unique_ptr<ErpInstanceScope> instance_;

 private:
  std::string name_;
};

// The dialog fixture with the connected host as the process's instance, in ERP mode.
class FoFixture : public dlg_test::DialogFixture {
 protected:
  // The order of these members matters: connected is built before instance registers it and
  // destroyed after instance has revoked it. Both exist before SetUp runs. The cast picks one of
  // the host's several paths to IUnknown.
  ConnectedHost connected;
  ErpInstanceScope instance{static_cast<IVktInstance*>(&connected)};
  Log log;
};

}  // namespace fo_test
