/*
 * Implements a stored object with its positions, over one main recordset and one detail recordset.
 * After a load, OnAfterLoad fetches the definition named by the main row and fills the grids.
 * GetPositions hands out one CFactoryStoredPositions per subtype, which filters the owner's detail
 * rows for a grid or makes a CFactoryStoredPosition, a detached one-row copy edited in its own
 * dialog. Positions hold a counted reference to the owner, while the per-subtype objects hold a
 * plain pointer that the owner's destructor clears.
 */
#include "framework/extensions/factory_stored_object.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "framework/dialogs/property_dlg.h"
#include "framework/extensions/factory_helpers.h"
#include "platform/com/resource.h"

namespace {

// The detail rows are tied to the object through fopz_IdObiektu, the column NewPosition fills with
// the owner's id.
VKT_RECORDSET_DESC kStoredSets[] = {
    {0, VKT_SET_MAIN, 0, L"Obiekt", L"fo_Obiekt", L"foo_Id", L"", L"*", L"", 0, 0},
    {1, VKT_SET_DETAIL, 0, L"Pozycja", L"fo_Pozycja", L"fopz_Id", L"fopz_IdObiektu", L"*", L"", 0, 1},
};

// The detail table again, here as the main set of a single position and without a link column,
// since the one row is handed in and not selected through an owner.
VKT_RECORDSET_DESC kPositionSets[] = {
    {0, VKT_SET_MAIN, 0, L"Pozycja", L"fo_Pozycja", L"fopz_Id", L"", L"*", L"", 0, 0},
};

// Control 1100 is the frame whose id CFactoryPositionDlg passes to its base class, so the two must
// change together. Ids 1 and 2 are IDOK and IDCANCEL.
const char kPositionTemplate[] =
    "DIALOG 31020\nSTYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU\nCAPTION \"Pozycja\"\nRECT 0 0 300 200\n"
    "CONTROL 12320 SysTabControl32 \"\" WS_TABSTOP RECT 5 5 290 170\n"
    "CONTROL 1100 Static \"\" SS_BLACKFRAME RECT 10 25 280 140\n"
    "CONTROL 1 Button \"OK\" BS_DEFPUSHBUTTON | WS_TABSTOP RECT 190 180 50 14\n"
    "CONTROL 2 Button \"Anuluj\" WS_TABSTOP RECT 245 180 50 14\n";

// Only the address matters: it is unique in the process and serves as the module handle under
// which the template is registered.
char g_templateAnchor = 0;

HINSTANCE PositionTemplateModule() {
  // The static initialiser registers the template once, on first use, however many dialogs are
  // opened. The entry and its text are static too and stay valid after the call.
  static const HINSTANCE module = [] {
    HINSTANCE anchor = static_cast<HINSTANCE>(static_cast<void*>(&g_templateAnchor));
    static const ResourceEntry entry{L"DIALOG", FO_IDD_POSITION,
                                     reinterpret_cast<const unsigned char*>(kPositionTemplate),
                                     std::strlen(kPositionTemplate)};
    RegisterModuleResources(anchor, &entry, 1);
    return anchor;
  }();
  return module;
}

// A one-row recordset of its own with the fields of rows and the values of their current row (none
// for an empty row).
_RecordsetPtr OwnRow(_Recordset* rows, bool copyValues) {
  _RecordsetPtr rs;
  HRESULT hr = rs.CreateInstance(CLSID_AdoRecordset);
  if (FAILED(hr)) _com_issue_error(hr);
  FieldsPtr from = rows->GetFields();
  const LONG count = from->GetCount();
  for (LONG i = 0; i < count; ++i) {
    FieldPtr field = from->GetItem(i);
    // Every field is made nullable, so that a new row can be posted before its values are known.
    rs->GetFields()->Append(field->GetName(), field->GetType(), field->GetDefinedSize(), adFldIsNullable);
  }
  // Fields can be appended only while the recordset is closed, so it is opened after the loop. It
  // has no source or connection and lives in memory, which is why edits to it do not reach the
  // owner's rows.
  rs->Open(vtMissing, vtMissing, adOpenStatic, adLockBatchOptimistic, adCmdUnspecified);
  rs->AddNew();
  // Copies from whatever row is current in rows, so the caller has to position it first.
  if (copyValues)
    for (LONG i = 0; i < count; ++i) rs->GetFields()->GetItem(i)->PutValue(from->GetItem(i)->GetValue());
  rs->Update();
  return rs;
}

// The dialog of a position item: the subtype's pages; OK keeps the values in the item, whose owner
// stores them.
class CFactoryPositionDlg : public CVktObjectPropertyDlg {
 public:
  CFactoryPositionDlg(CComVktObject* position, CWnd* parent)
      : CVktObjectPropertyDlg(position, FO_IDD_POSITION, parent, 0, 1100) {
    // The template is registered under this handle, so the dialog must look for it there.
    m_hResource = PositionTemplateModule();
    m_bSaveOnApply = FALSE;
  }
};

}  // namespace

// ---- a position ----------------------------------------------------------------------------------
// A copy of one row of fo_Pozycja, edited in its own dialog over the subtype's pages.
class CFactoryStoredPosition final : public CComVktObjectFO, public CFactoryStoredData {
 public:
  // The counted reference keeps the owner alive as long as the position exists, even if the caller
  // has let the owner go.
  CFactoryStoredPosition(CFactoryStoredObject* owner, std::shared_ptr<CFactoryObjectDefinition> subtype,
                         _RecordsetPtr row)
      : owner_(static_cast<IFactoryObjectData*>(owner)) {
    SetDescriptors(kPositionSets, 1);
    SetCheckRights(0);
    editState_ = VKT_EDIT_EDITING;
    PutRecordset(0, row);
    GetDefinitions()->emplace_back(std::move(subtype), static_cast<IVktItem*>(this));
  }
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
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
  HRESULT CanEdit() override { return S_OK; }
  LONG ShowDialog(HWND parent) override {
    CFactoryPositionDlg dialog(this, parent ? CWnd::FromHandle(parent) : nullptr);
    // DoModal returns once the dialog has closed. Cancel and a dialog that could not be created
    // both give 0.
    return dialog.DoModal() == IDOK ? 1 : 0;
  }

  HRESULT GetNumberingFormat(LONG* format) override { return owner_->GetNumberingFormat(format); }
  HRESULT GetOwner(IUnknown** owner) override {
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
class CFactoryStoredPositions final : public IFactoryObjectPositions, public IFactoryPositionRows {
 public:
  CFactoryStoredPositions(CFactoryStoredObject* owner, LONG subtypeId) : owner_(owner), subtypeId_(subtypeId) {}
  // The owner is gone: every later call fails.
  void Detach() { owner_ = nullptr; }

  // Only IFactoryObjectPositions and IUnknown are answered. IFactoryPositionRows is reached as a
  // C++ base class, not through this call.
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IFactoryObjectPositions) return E_NOINTERFACE;
    *ppv = static_cast<IFactoryObjectPositions*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT ReservedPs0() override { return E_NOTIMPL; }
  HRESULT ReservedPs1() override { return E_NOTIMPL; }
  HRESULT ReservedPs2() override { return E_NOTIMPL; }

  HRESULT GetPosition(LONG id, IUnknown** position) override {
    if (!position) return E_POINTER;
    *position = nullptr;
    return Guarded([&] {
      // The clone has a current row of its own, so the search leaves the owner's cursor where it
      // was.
      _RecordsetPtr rows = owner_->PositionRows()->Clone();
      while (!rows->GetadoEOF() && long(rows->GetCollect(_variant_t(L"fopz_Id"))) != id) rows->MoveNext();
      // Raised inside the lambda, the error becomes the return value through Guarded.
      if (rows->GetadoEOF()) _com_issue_error(E_INVALIDARG);
      *position = MakePosition(OwnRow(rows, true));
    });
  }
  // The grid adds the position's row itself.
  HRESULT AddPosition(IUnknown* position) override { return position ? S_OK : E_POINTER; }
  // A new position of the subtype: the owner's next temporary id, linked to the owner.
  HRESULT NewPosition(IUnknown** position) override {
    if (!position) return E_POINTER;
    *position = nullptr;
    return Guarded([&] {
      _RecordsetPtr row = OwnRow(owner_->PositionRows(), false);
      LONG next = -1;
      HRESULT hr = owner_->GetNextNewId(&next);
      if (FAILED(hr)) _com_issue_error(hr);
      // The counter runs downwards: if it holds -1, this position gets -1 and the next one -2. It
      // is moved before the row is filled, so a later failure wastes an id but does not hand it
      // out twice.
      hr = owner_->PutNextNewId(next - 1);
      if (FAILED(hr)) _com_issue_error(hr);
      _variant_t ownerId;
      hr = owner_->GetId(&ownerId);
      if (FAILED(hr)) _com_issue_error(hr);
      row->PutCollect(_variant_t(L"fopz_Id"), _variant_t(next));
      row->PutCollect(_variant_t(L"fopz_IdObiektu"), ownerId);
      row->PutCollect(_variant_t(L"fopz_IdPodtypu"), _variant_t(subtypeId_));
      // The new row is not yet among the owner's rows. Until it is added there, a second new
      // position would get the same number.
      row->PutCollect(_variant_t(L"fopz_Lp"), _variant_t(LastNumber() + 1));
      row->Update();
      *position = MakePosition(row);
    });
  }
  HRESULT AttachRecordset(IUnknown*) override { return S_OK; }

  // The owner's rows of the subtype, through a cursor of their own that shares them: a row changed,
  // added or deleted through it is the owner's, and is stored with it.
  _RecordsetPtr GetRows() override {
    // Errors are raised here as _com_error and not returned, because this method does not go
    // through Guarded.
    if (!owner_) _com_issue_error(E_UNEXPECTED);
    _RecordsetPtr all = owner_->PositionRows();
    if (!all) _com_issue_error(E_POINTER);
    // A reloaded owner holds new rows.
    if (all.GetInterfacePtr() != source_.GetInterfacePtr() || !rows_) {
      // Holding the old recordset also keeps its address from being reused, so the pointer
      // comparison above can be relied on to notice a reload.
      source_ = all;
      rows_ = all->Clone();
    }
    // Filter and sort are set again on each call, as callers share this one cursor and may have
    // changed them. Subtype 3 gives "fopz_IdPodtypu = 3"; the id settles the order of rows with
    // equal numbers.
    rows_->PutFilter(_variant_t((L"fopz_IdPodtypu = " + std::to_wstring(subtypeId_)).c_str()));
    rows_->PutSort(L"fopz_Lp, fopz_Id");
    return rows_;
  }

 private:
  ~CFactoryStoredPositions() = default;
  // Runs fn and turns a _com_error into an HRESULT, so that it does not cross the COM interface. A
  // detached object answers E_UNEXPECTED before fn can touch the owner.
  template <class Fn>
  HRESULT Guarded(Fn fn) {
    if (!owner_) return E_UNEXPECTED;
    try {
      fn();
      return S_OK;
    } catch (const _com_error& e) {
      return e.Error();
    }
  }
  // The highest number of the subtype's positions, 0 without any.
  LONG LastNumber() {
    // The search covers the detail rows of all subtypes and passes over NULLs. Numbers 1, 2 and 5
    // give 5, so the next position gets 6 and gaps are not filled.
    LONG last = 0;
    _RecordsetPtr rows = owner_->PositionRows()->Clone();
    for (; !rows->GetadoEOF(); rows->MoveNext()) {
      const _variant_t subtype = rows->GetCollect(_variant_t(L"fopz_IdPodtypu"));
      const _variant_t number = rows->GetCollect(_variant_t(L"fopz_Lp"));
      if (subtype.vt != VT_NULL && long(subtype) == subtypeId_ && number.vt != VT_NULL)
        last = std::max(last, LONG(long(number)));
    }
    return last;
  }
  IUnknown* MakePosition(_RecordsetPtr row) {
    std::shared_ptr<CFactoryObjectDefinition> subtype = owner_->FindSubtype(subtypeId_);
    // The count of a new position starts at 1 and that reference passes to the caller, so there is
    // no AddRef here.
    auto* position = new (std::nothrow) CFactoryStoredPosition(owner_, std::move(subtype), std::move(row));
    if (!position) _com_issue_error(E_OUTOFMEMORY);
    return static_cast<IVktItem*>(position);
  }

  CFactoryStoredObject* owner_;  // the owner keeps this object, not the reverse
  LONG subtypeId_;
  _RecordsetPtr source_, rows_;
  ULONG refs_ = 1;
};

// ---- the object ----------------------------------------------------------------------------------
CFactoryStoredObject::CFactoryStoredObject() {
  SetDescriptors(kStoredSets, 2);
  SetCheckRights(0);
}

CFactoryStoredObject::~CFactoryStoredObject() {
  for (auto& [id, positions] : positions_) {
    // A grid or another caller may still hold a reference and outlive this object. Detaching first
    // makes its later calls fail instead of using a dead owner.
    positions->Detach();
    positions->Release();
  }
}

CFactoryStoredObject* CFactoryStoredObject::Create() { return new (std::nothrow) CFactoryStoredObject(); }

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
    definition_ = LoadFactoryDefinition(FactoryHostConnection(), definitionId);
    FactoryDefinitionList* definitions = GetDefinitions();
    // Cleared on each load, so that a reload does not leave the previous definition in the list.
    // An object without a definition still loads, with the list empty.
    definitions->clear();
    if (!definition_) return S_OK;
    definitions->emplace_back(definition_, static_cast<IVktItem*>(this));
    // The grids show what the loaded object's values select.
    for (const FactoryFieldPtr& field : definition_->AllFields)
      if (auto* grid = dynamic_cast<IFactoryObjectFieldGrid*>(field.get())) {
        // One grid that cannot be filled fails the whole load with its error.
        hr = grid->Requery(this);
        if (FAILED(hr)) return hr;
      }
    return S_OK;
  } catch (const _com_error& e) {
    return e.Error();
  }
}

HRESULT CFactoryStoredObject::GetNumberingFormat(LONG* format) {
  if (!format) return E_POINTER;
  *format = definition_ ? definition_->NumberingFormat : -1;
  return S_OK;
}

// An object that stands alone answers S_FALSE and null, where a position answers S_OK and its
// owner.
HRESULT CFactoryStoredObject::GetOwner(IUnknown** owner) {
  if (!owner) return E_POINTER;
  *owner = nullptr;
  return S_FALSE;
}

// The returned pointer refers to the subtype but shares the count of the whole definition. A
// position that holds it therefore keeps the definition alive even after a reload has replaced
// definition_.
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
  // The lookup inserts a null entry for a new subtype. If the allocation fails, the entry is
  // erased again, because the destructor calls through each pointer in the map.
  CFactoryStoredPositions*& kept = positions_[subtypeId];
  if (!kept) kept = new (std::nothrow) CFactoryStoredPositions(this, subtypeId);
  if (!kept) {
    positions_.erase(subtypeId);
    return E_OUTOFMEMORY;
  }
  // The map keeps the reference the object was created with; this one belongs to the caller.
  kept->AddRef();
  *positions = kept;
  return S_OK;
}
