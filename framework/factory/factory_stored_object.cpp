#include "framework/factory/factory_stored_object.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "framework/dialogs/property_dlg.h"
#include "framework/factory/factory_field_dlg.h"
#include "framework/factory/factory_helpers.h"
#include "framework/factory/factory_stored_class.h"
#include "framework/objects/owner_connection.h"
#include "framework/objects/pel_message.h"
#include "morfalon/numbering_formats.h"
#include "platform/ado/ado.h"
#include "platform/ado/ado_bound.h"
#include "platform/atl/atlcom.h"
#include "platform/base/resource.h"
#include "platform/com/variant_util.h"

namespace {

VKT_RECORDSET_DESC kStoredSets[] = {
    {0, VKT_SET_MAIN, 0, L"Obiekt", L"fo_Obiekt", L"foo_Id", L"", L"*", L"", 0, 0},
    {1, VKT_SET_DETAIL, 0, L"Pozycja", L"fo_Pozycja", L"fopz_Id", L"fopz_IdObiektu", L"*", L"", 0, 1},
    {2, VKT_SET_DETAIL, 0, L"Wiersz", L"fo_Wiersz", L"fow_Id", L"fow_IdObiektu", L"*", L"", 0, 1},
};
constexpr LONG kGridRowSet = 2;

VKT_RECORDSET_DESC kPositionSets[] = {
    {0, VKT_SET_MAIN, 0, L"Pozycja", L"fo_Pozycja", L"fopz_Id", L"", L"*", L"", 0, 0},
};

const char kPositionTemplate[] =
    "DIALOG 31020\nSTYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU\nCAPTION \"Pozycja\"\nRECT 0 0 300 200\n"
    "CONTROL 12320 SysTabControl32 \"\" WS_TABSTOP RECT 5 5 290 170\n"
    "CONTROL 1100 Static \"\" SS_BLACKFRAME RECT 10 25 280 140\n"
    "CONTROL 1 Button \"OK\" BS_DEFPUSHBUTTON | WS_TABSTOP RECT 190 180 50 14\n"
    "CONTROL 2 Button \"Anuluj\" WS_TABSTOP RECT 245 180 50 14\n";

const char kObjectTemplate[] =
    "DIALOG 31021\nSTYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU\nCAPTION \"Obiekt\"\nRECT 0 0 420 300\n"
    "CONTROL 12320 SysTabControl32 \"\" WS_TABSTOP RECT 5 5 410 270\n"
    "CONTROL 1100 Static \"\" SS_BLACKFRAME RECT 10 25 400 240\n"
    "CONTROL 1 Button \"OK\" BS_DEFPUSHBUTTON | WS_TABSTOP RECT 310 280 50 14\n"
    "CONTROL 2 Button \"Anuluj\" WS_TABSTOP RECT 365 280 50 14\n";

char g_templateAnchor = 0;

HINSTANCE StoredTemplateModule() {
  static const HINSTANCE module = [] {
    HINSTANCE anchor = static_cast<HINSTANCE>(static_cast<void*>(&g_templateAnchor));
    static const ResourceEntry entries[] = {
        {L"DIALOG", FO_IDD_POSITION, reinterpret_cast<const unsigned char*>(kPositionTemplate),
         std::strlen(kPositionTemplate)},
        {L"DIALOG", FO_IDD_OBJECT, reinterpret_cast<const unsigned char*>(kObjectTemplate),
         std::strlen(kObjectTemplate)},
    };
    RegisterModuleResources(anchor, entries, 2);
    return anchor;
  }();
  return module;
}

// A one-row recordset of its own with the fields of rows and the values of their current row (none
// for an empty row).
_RecordsetPtr OwnRow(_Recordset* rows, bool copyValues) {
  FieldsPtr from = rows->GetFields();
  const LONG count = from->GetCount();
  // A value its field's type would change or refuse (left by an older version, or by SQL) is held as it was
  // read, in a field of any type: the position shows it, and gives it back unchanged when nobody changes it.
  std::vector<bool> asRead(size_t(count), false);
  for (int attempt = 0;; ++attempt) {
    _RecordsetPtr rs;
    HRESULT hr = rs.CreateInstance(CLSID_AdoRecordset);
    if (FAILED(hr)) _com_issue_error(hr);
    for (LONG i = 0; i < count; ++i) {
      FieldPtr field = from->GetItem(i);
      rs->GetFields()->Append(field->GetName(), asRead[size_t(i)] ? adVariant : field->GetType(),
                              field->GetDefinedSize(), adFldIsNullable);
    }
    rs->Open(vtMissing, vtMissing, adOpenStatic, adLockBatchOptimistic, adCmdUnspecified);
    rs->AddNew();
    bool again = false;
    for (LONG i = 0; copyValues && i < count; ++i) {
      const _variant_t value = from->GetItem(i)->GetValue();
      FieldPtr field = rs->GetFields()->GetItem(i);
      if (SUCCEEDED(field->put_Value(value)) && VariantEqual(field->GetValue(), value)) continue;
      if (asRead[size_t(i)]) _com_issue_error(E_FAIL);  // a field of any type takes any value
      asRead[size_t(i)] = again = true;
    }
    if (again && attempt == 0) continue;
    rs->Update();
    return rs;
  }
}

// The dialog of a position item: the subtype's pages; OK keeps the values in the item, whose owner
// stores them.
class CFactoryPositionDlg : public CVktObjectPropertyDlg {
 public:
  CFactoryPositionDlg(CComVktObject* position, CWnd* parent)
      : CVktObjectPropertyDlg(position, FO_IDD_POSITION, parent, 0, 1100) {
    m_hResource = StoredTemplateModule();
    m_bSaveOnApply = FALSE;
  }
};

// The dialog of the object: the pages of its definition under the definition's title; OK stores it.
class CFactoryObjectDlg : public CVktObjectPropertyDlg {
 public:
  CFactoryObjectDlg(CComVktObject* object, std::wstring title, CWnd* parent)
      : CVktObjectPropertyDlg(object, FO_IDD_OBJECT, parent, 0, 1100), title_(std::move(title)) {
    m_hResource = StoredTemplateModule();
  }
  BOOL OnInitDialog() override {
    const BOOL result = CVktObjectPropertyDlg::OnInitDialog();
    if (!title_.empty()) SetWindowText(_com_util::ToUtf8(title_).c_str());
    // The dialog has no pages of its own: the definition's first page is the one shown.
    if (!GetTab().GetActivePage() && GetTab().GetPageCount() > 0) GetTab().SetActivePage(0);
    return result;
  }

 private:
  std::wstring title_;
};

// The highest number among the rows of rows whose column numbered holds the value, 0 without any.
LONG LastNumberOf(_Recordset* rows, const wchar_t* column, LONG value, const wchar_t* numbered) {
  LONG last = 0;
  _RecordsetPtr all = rows->Clone();
  for (; !all->GetadoEOF(); all->MoveNext()) {
    const _variant_t owner = all->GetCollect(_variant_t(column));
    const _variant_t number = all->GetCollect(_variant_t(numbered));
    if (owner.vt != VT_NULL && long(owner) == value && number.vt != VT_NULL) last = std::max(last, LONG(long(number)));
  }
  return last;
}

// The object's number: its first number field that has a column; null when it has none.
IFactoryObjectField* ObjectNumberField(const CFactoryObjectDefinition& definition) {
  for (const FactoryFieldPtr& field : definition.AllFields)
    if (field->GetKind() == FO_NUMBER && !field->GetColumnName().empty()) return field.get();
  return nullptr;
}

// The control of the field's window on its page: a page numbers the windows of the fields it shows in
// their order. 0 when no page shows the field.
INT FieldControlId(const CFactoryObjectDefinition& definition, const IFactoryObjectField* field) {
  for (const auto& page : definition.TabPages) {
    INT shown = 0;
    for (const FactoryFieldPtr& each : page->Fields) {
      if (!each->IsVisible()) continue;
      if (each.get() == field) return FO_FIELD_ID_BASE + shown;
      ++shown;
    }
  }
  return 0;
}

// A number typed that another object took meanwhile (the window's check came before it was stored).
constexpr HRESULT ESF_E_NUMBER_HELD = HR(0x800418E0);

}  // namespace

// ---- a position ----------------------------------------------------------------------------------
// A copy of one row of fo_Pozycja, edited in its own dialog over the subtype's pages.
class CFactoryStoredPosition final : public CComVktObjectFO, public CFactoryStoredData {
 public:
  CFactoryStoredPosition(CFactoryStoredObject* owner, std::shared_ptr<CFactoryObjectDefinition> subtype,
                         _RecordsetPtr row)
      : owner_(static_cast<IFactoryObjectData*>(owner)) {
    // Setters of the object's own fields, which take any value; PutRecordset refuses only a set outside
    // the descriptors, and set 0 is inside them.
    (void)SetDescriptors(kPositionSets, 1);
    (void)SetCheckRights(0);
    editState_ = VKT_EDIT_EDITING;
    [[maybe_unused]] const HRESULT put = PutRecordset(0, row);
    assert(SUCCEEDED(put));
    GetDefinitions()->emplace_back(std::move(subtype), static_cast<IVktItem*>(this));
  }
  [[nodiscard]] HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IFactoryObjectData) {
      *ppv = static_cast<IFactoryObjectData*>(this);
      AddRef();
      return S_OK;
    }
    return QueryFrameworkInterface(riid, ppv);
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  CLSID GetCLSID() override { return CLSID_FactoryStoredPosition; }
  // A position is edited as part of its owner, which holds the lock and the rights.
  [[nodiscard]] HRESULT CanEdit() override { return S_OK; }
  LONG ShowDialog(HWND parent) override {
    CFactoryPositionDlg dialog(this, parent ? CWnd::FromHandle(parent) : nullptr);
    return dialog.DoModal() == IDOK ? 1 : 0;
  }

  [[nodiscard]] HRESULT GetNumberingFormat(LONG* format) override { return owner_->GetNumberingFormat(format); }
  [[nodiscard]] HRESULT GetOwner(IUnknown** owner) override {
    if (!owner) return E_POINTER;
    *owner = owner_;
    (*owner)->AddRef();
    return S_OK;
  }

 private:
  ~CFactoryStoredPosition() override = default;
  CComPtr<IFactoryObjectData> owner_;
  ULONG refs_ = 1;
};

// ---- the positions of a subtype ------------------------------------------------------------------
class CFactoryStoredPositions final : public CComHandout<IFactoryObjectPositions>, public IFactoryPositionRows {
 public:
  CFactoryStoredPositions(CFactoryStoredObject* owner, LONG subtypeId) : owner_(owner), subtypeId_(subtypeId) {}
  // The owner is gone: every later call fails.
  void Detach() { owner_ = nullptr; }

  [[nodiscard]] HRESULT ReservedPs0() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedPs1() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedPs2() override { return E_NOTIMPL; }

  [[nodiscard]] HRESULT GetPosition(LONG id, IUnknown** position) override {
    if (!position) return E_POINTER;
    *position = nullptr;
    return Guarded([&] {
      _RecordsetPtr rows = owner_->PositionRows()->Clone();
      while (!rows->GetadoEOF() && long(rows->GetCollect(_variant_t(L"fopz_Id"))) != id) rows->MoveNext();
      if (rows->GetadoEOF()) _com_issue_error(E_INVALIDARG);
      *position = MakePosition(OwnRow(rows, true));
    });
  }
  // The grid adds the position's row itself.
  [[nodiscard]] HRESULT AddPosition(IUnknown* position) override { return position ? S_OK : E_POINTER; }
  // A new position of the subtype: the owner's next temporary id, linked to the owner.
  [[nodiscard]] HRESULT NewPosition(IUnknown** position) override {
    if (!position) return E_POINTER;
    *position = nullptr;
    return Guarded([&] {
      _RecordsetPtr row = OwnRow(owner_->PositionRows(), false);
      LONG next = -1;
      HRESULT hr = owner_->GetNextNewId(&next);
      if (FAILED(hr)) _com_issue_error(hr);
      hr = owner_->PutNextNewId(next - 1);
      if (FAILED(hr)) _com_issue_error(hr);
      row->PutCollect(_variant_t(L"fopz_Id"), _variant_t(next));
      // A new owner has no id yet: the position takes its temporary key, and the stored one with it.
      row->PutCollect(_variant_t(L"fopz_IdObiektu"), owner_->MainKey());
      row->PutCollect(_variant_t(L"fopz_IdPodtypu"), _variant_t(subtypeId_));
      row->PutCollect(_variant_t(L"fopz_Lp"),
                      _variant_t(LastNumberOf(owner_->PositionRows(), L"fopz_IdPodtypu", subtypeId_, L"fopz_Lp") + 1));
      row->Update();
      *position = MakePosition(row);
    });
  }
  [[nodiscard]] HRESULT AttachRecordset(IUnknown*) override { return S_OK; }

  // The owner's rows of the subtype, through a cursor of their own that shares them: a row changed,
  // added or deleted through it is the owner's, and is stored with it.
  _RecordsetPtr GetRows() override {
    if (!owner_) _com_issue_error(E_UNEXPECTED);
    _RecordsetPtr all = owner_->PositionRows();
    if (!all) _com_issue_error(E_POINTER);
    // A reloaded owner holds new rows.
    if (all.GetInterfacePtr() != source_.GetInterfacePtr() || !rows_) {
      source_ = all;
      rows_ = all->Clone();
    }
    rows_->PutFilter(_variant_t((L"fopz_IdPodtypu = " + std::to_wstring(subtypeId_)).c_str()));
    rows_->PutSort(L"fopz_Lp, fopz_Id");
    return rows_;
  }

 private:
  ~CFactoryStoredPositions() override = default;
  template <class Fn>
  [[nodiscard]] HRESULT Guarded(Fn fn) {
    if (!owner_) return E_UNEXPECTED;
    try {
      fn();
      return S_OK;
    } catch (const _com_error& e) {
      return e.Error();
    }
  }
  IUnknown* MakePosition(_RecordsetPtr row) {
    std::shared_ptr<CFactoryObjectDefinition> subtype = owner_->FindSubtype(subtypeId_);
    auto* position = new (std::nothrow) CFactoryStoredPosition(owner_, std::move(subtype), std::move(row));
    if (!position) _com_issue_error(E_OUTOFMEMORY);
    return static_cast<IVktItem*>(position);
  }

  CFactoryStoredObject* owner_;  // the owner keeps this object, not the reverse
  LONG subtypeId_;
  _RecordsetPtr source_, rows_;
};

// ---- the object ----------------------------------------------------------------------------------
CFactoryStoredObject::CFactoryStoredObject() {
  // Setters of the object's own fields, which take any value.
  (void)SetDescriptors(kStoredSets, 3);
  (void)SetCheckRights(0);
  // The module stays loaded while an object it handed out lives, as for its other classes.
  if (CComModule* module = VktAtlModule()) module->Lock();
}

CFactoryStoredObject::~CFactoryStoredObject() {
  if (CComModule* module = VktAtlModule()) module->Unlock();
  for (auto& [id, positions] : positions_) {
    positions->Detach();
    positions->Release();
  }
}

CFactoryStoredObject* CFactoryStoredObject::Create() { return new (std::nothrow) CFactoryStoredObject(); }

[[nodiscard]] HRESULT CreateFactoryStoredObject(IUnknown* outer, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  CFactoryStoredObject* object = CFactoryStoredObject::Create();
  if (!object) return E_OUTOFMEMORY;
  const HRESULT hr = object->QueryInterface(riid, ppv);
  object->Release();
  return hr;
}

HRESULT CFactoryStoredObject::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IFactoryObjectData) {
    *ppv = static_cast<IFactoryObjectData*>(this);
  } else if (riid == IID_IFactoryObjectSubtypes) {
    *ppv = static_cast<IFactoryObjectSubtypes*>(this);
  } else {
    return QueryFrameworkInterface(riid, ppv);
  }
  AddRef();
  return S_OK;
}

ULONG CFactoryStoredObject::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT CFactoryStoredObject::OnAfterLoad(VARIANT) {
  try {
    LONG definitionId = 0;
    HRESULT hr = GetFieldLong(L"foo_IdDefinicji", &definitionId);
    if (FAILED(hr)) return hr;
    return TakeDefinition(LoadFactoryDefinition(FactoryHostConnection(), definitionId));
  } catch (const _com_error& e) {
    return e.Error();
  }
}

HRESULT CFactoryStoredObject::InitNewRecord(VARIANT context) {
  try {
    const _variant_t given(context);
    std::shared_ptr<CFactoryObjectDefinition> definition;
    std::string named;
    if (given.vt == VT_BSTR) {
      const std::wstring code(given.bstrVal ? given.bstrVal : L"", given.bstrVal ? SysStringLen(given.bstrVal) : 0);
      named = "o kodzie \"" + _com_util::ToUtf8(code) + "\"";
      if (!code.empty()) definition = LoadFactoryDefinition(FactoryHostConnection(), code);
    } else {
      _variant_t number;
      if (given.vt == VT_EMPTY || given.vt == VT_NULL || FAILED(VariantChangeType(&number, &given, 0, VT_I4)))
        return ReportErrorText(GetCLSID(), IID_IVktItem, E_INVALIDARG,
                               L"Nowy obiekt definiowalny wymaga identyfikatora albo kodu swojej definicji.");
      named = "o identyfikatorze " + std::to_string(number.lVal);
      definition = LoadFactoryDefinition(FactoryHostConnection(), LONG(number.lVal));
    }
    // A subtype's definition holds the fields of positions, not of an object.
    if (!definition || definition->SubtypeId != 0)
      return ReportErrorText(GetCLSID(), IID_IVktItem, E_INVALIDARG,
                             _com_util::FromUtf8("Nie ma definicji obiektu " + named + "."));
    const HRESULT hr = SetFieldValue(L"foo_IdDefinicji", _variant_t(definition->Id));
    if (FAILED(hr)) return hr;
    return TakeDefinition(std::move(definition));
  } catch (const _com_error& e) {
    return e.Error();
  }
}

HRESULT CFactoryStoredObject::TakeDefinition(std::shared_ptr<CFactoryObjectDefinition> definition) {
  definition_ = std::move(definition);
  FactoryDefinitionList* definitions = GetDefinitions();
  definitions->clear();
  if (!definition_) return S_OK;
  definitions->emplace_back(definition_, static_cast<IVktItem*>(this));
  // The grids show what the object's values select, and the rows it keeps.
  for (const FactoryFieldPtr& field : definition_->AllFields)
    if (auto* grid = dynamic_cast<IFactoryObjectFieldGrid*>(field.get())) {
      const HRESULT hr = grid->Requery(this);
      // A list past its query's bound (an office's chart of accounts with their names) is refused with the
      // bound, whether the object is new or stored: never said as a database busy with another.
      if (hr == DB_E_ABORTLIMITREACHED && AdoLastLimitMet(FactoryHostConnection()) != AdoLimitMet::none)
        return VKT_E_QUERYBOUND;
      if (FAILED(hr)) return hr;
    }
  return S_OK;
}

LONG CFactoryStoredObject::ShowDialog(HWND parent) {
  CFactoryObjectDlg dialog(this, definition_ ? definition_->Title : std::wstring(),
                           parent ? CWnd::FromHandle(parent) : nullptr);
  return dialog.DoModal() == IDOK ? 1 : 0;
}

_variant_t CFactoryStoredObject::MainKey() {
  _RecordsetPtr main = GetRecordset(0);
  if (!main) _com_issue_error(E_POINTER);
  return main->GetCollect(_variant_t(L"foo_Id"));
}

_RecordsetPtr CFactoryStoredObject::GetGridRows(LONG fieldId) {
  _RecordsetPtr all = GetRecordset(kGridRowSet);
  if (!all) _com_issue_error(E_POINTER);
  _RecordsetPtr rows = all->Clone();
  rows->PutFilter(_variant_t((L"fow_IdPola = " + std::to_wstring(fieldId)).c_str()));
  rows->PutSort(L"fow_Lp, fow_Id");
  return rows;
}

void CFactoryStoredObject::LinkGridRow(LONG fieldId, _Recordset* rows) {
  if (!rows) _com_issue_error(E_POINTER);
  LONG next = -1;
  HRESULT hr = GetNextNewId(&next);
  if (FAILED(hr)) _com_issue_error(hr);
  hr = PutNextNewId(next - 1);
  if (FAILED(hr)) _com_issue_error(hr);
  rows->PutCollect(_variant_t(L"fow_Id"), _variant_t(next));
  rows->PutCollect(_variant_t(L"fow_IdObiektu"), MainKey());
  rows->PutCollect(_variant_t(L"fow_IdPola"), _variant_t(fieldId));
  rows->PutCollect(_variant_t(L"fow_Lp"),
                   _variant_t(LastNumberOf(GetRecordset(kGridRowSet), L"fow_IdPola", fieldId, L"fow_Lp") + 1));
}

HRESULT CFactoryStoredObject::GetNumberingFormat(LONG* format) {
  if (!format) return E_POINTER;
  *format = definition_ ? definition_->NumberingFormat : -1;
  return S_OK;
}

HRESULT CFactoryStoredObject::SetNumberingMethod(LONG method) {
  numberingMethod_ = method;
  return S_OK;
}

std::wstring CFactoryStoredObject::TypedNumberHeld(_Connection* connection, IFactoryObjectField* field) {
  const std::wstring column = field->GetColumnName();
  _variant_t value;
  HRESULT hr = GetFieldVariant(column, &value);
  if (FAILED(hr)) _com_issue_error(hr);
  if (value.vt != VT_BSTR || SysStringLen(value.bstrVal) == 0) return L"";
  const std::wstring number(value.bstrVal, SysStringLen(value.bstrVal));
  LONG self = 0;
  if (GetEditState() != VKT_EDIT_NEW) {
    hr = GetFieldLong(L"foo_Id", &self);
    if (FAILED(hr)) _com_issue_error(hr);
    _RecordsetPtr stored = AdoBoundQuery(connection, L"SELECT * FROM fo_Obiekt WHERE foo_Id = ?", {_variant_t(self)});
    if (!stored->GetadoEOF()) {
      const _variant_t was = stored->GetCollect(_variant_t(column.c_str()));
      if (was.vt == VT_BSTR && number == std::wstring(was.bstrVal, SysStringLen(was.bstrVal))) return L"";
    }
  }
  return FactoryNumberHeld(connection, definition_->NumberingFormat, definition_->Id, column, number, self) ? number
                                                                                                            : L"";
}

HRESULT CFactoryStoredObject::ValidateObject() {
  HRESULT hr = CComVktObjectFO::ValidateObject();
  IFactoryObjectField* field = definition_ ? ObjectNumberField(*definition_) : nullptr;
  // A number the save takes itself is checked there.
  if (!field || (GetEditState() == VKT_EDIT_NEW && numberingMethod_ == -1 && definition_->NumberingFormat >= 0))
    return hr;
  try {
    const std::wstring held = TypedNumberHeld(VktOwnerConnection(CComVktObject::GetOwner()), field);
    if (held.empty()) return hr;
    const INT control = FieldControlId(*definition_, field);
    AddError(control ? FactoryTemplateId("IDD_FACTORY_OBJ_PAGE") : 0, control,
             _com_util::ToUtf8(L"Numer " + held + L" ma już inny obiekt: wpisz inny albo wybierz numer automatyczny."),
             E_FAIL);
    return E_FAIL;
  } catch (const _com_error& e) {
    return e.Error();
  }
}

HRESULT CFactoryStoredObject::OnSaveWriting() {
  IFactoryObjectField* field = definition_ ? ObjectNumberField(*definition_) : nullptr;
  if (!field) return S_OK;
  try {
    _ConnectionPtr connection = VktOwnerConnection(CComVktObject::GetOwner());
    if (GetEditState() == VKT_EDIT_NEW && numberingMethod_ == -1 && definition_->NumberingFormat >= 0) {
      std::wstring number;
      const HRESULT hr = TakeFactoryNumber(connection, definition_->NumberingFormat, &number);
      // A format that is gone leaves the number as the field has it.
      if (hr != S_FALSE) return FAILED(hr) ? hr : SetFieldText(field->GetColumnName(), number);
    }
    // Checked again where the row is written: another workstation may have stored the number since the
    // window checked it.
    return TypedNumberHeld(connection, field).empty() ? S_OK : ESF_E_NUMBER_HELD;
  } catch (const _com_error& e) {
    return e.Error();  // the save rolls back and reports it
  }
}

HRESULT CFactoryStoredObject::GetOwner(IUnknown** owner) {
  if (!owner) return E_POINTER;
  *owner = nullptr;
  return S_FALSE;
}

std::shared_ptr<CFactoryObjectDefinition> CFactoryStoredObject::FindSubtype(LONG subtypeId) {
  if (!definition_) return nullptr;
  for (const FactoryFieldPtr& field : definition_->SubtypeGridFields)
    if (auto* grid = dynamic_cast<IFactoryObjectFieldSubtypeGrid*>(field.get()))
      if (CFactoryObjectDefinition* subtype = grid->GetSubtypeDefinition())
        if (subtype->SubtypeId == subtypeId) return std::shared_ptr<CFactoryObjectDefinition>(definition_, subtype);
  return nullptr;
}

HRESULT CFactoryStoredObject::GetPositions(LONG subtypeId, IFactoryObjectPositions** positions) {
  if (!positions) return E_POINTER;
  *positions = nullptr;
  CFactoryStoredPositions*& kept = positions_[subtypeId];
  if (!kept) kept = new (std::nothrow) CFactoryStoredPositions(this, subtypeId);
  if (!kept) {
    positions_.erase(subtypeId);
    return E_OUTOFMEMORY;
  }
  kept->AddRef();
  *positions = kept;
  return S_OK;
}
