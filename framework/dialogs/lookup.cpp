/*
 * Keeps the rows picked in a list dialog in an in-memory ADO recordset and runs that dialog for a
 * host through COM interfaces. Init stores the owner and context and prepares the recordset; Show
 * empties it, asks the owner's events, opens the derived class's dialog and reports how it ended.
 * Meanwhile the dialog hands picked rows to TakeRow, which finds or adds the row with that ID and
 * has the derived class fill it. The lookup and its dialog point at each other, and each clears
 * the other's pointer when destroyed.
 */
#include "framework/dialogs/lookup.h"

#include <cstdio>

#include "framework/dialogs/lookup_dlg.h"
#include "platform/com/comdef.h"
#include "platform/com/variant_util.h"

namespace {
// The slot owns one reference to what it holds. AddRef comes before Release because value may
// already be in the slot, and releasing its last reference first would destroy it. A null value
// just empties the slot.
template <class T>
void Replace(T*& slot, T* value) {
  if (value) value->AddRef();
  if (slot) slot->Release();
  slot = value;
}

[[nodiscard]] HRESULT CopyOut(const std::string& text, BSTR* out) {
  if (!out) return E_INVALIDARG;
  *out = _com_util::ConvertStringToBSTR(text.c_str());
  return S_OK;
}

std::string FromBstr(BSTR b) { return b ? _com_util::ToUtf8(b, SysStringLen(b)) : std::string(); }
}  // namespace

CComVktLookup::CComVktLookup() {
  // Both must be initialized before anything else, since VariantClear later reads their type to
  // decide what to free.
  VariantInit(&m_vContext);
  VariantInit(&m_vSelection);
  // Made again where first needed, and a failure told there, when it cannot be made now.
  (void)AdoCreateInstance(CLSID_AdoRecordset, IID__Recordset, reinterpret_cast<void**>(&m_pRecordset));
}

CComVktLookup::~CComVktLookup() {
  // The dialog tests its m_pLookup before use, so clearing it lets the dialog outlive the lookup.
  if (m_pDialog) m_pDialog->m_pLookup = nullptr;
  Replace<IUnknown>(m_pOwner, nullptr);
  Replace<IVktLookupSelectionSite>(m_pSite, nullptr);
  Replace<IVktInstance>(m_pInstance, nullptr);
  Replace<IVktLookupHandler>(m_pHandler, nullptr);
  Replace<IUnknown>(m_pOwnerHooks, nullptr);
  Replace<IVktLookupOwner>(m_pOwnerEvents, nullptr);
  Replace<IUnknown>(m_pCaller, nullptr);
  VariantClear(&m_vContext);
  VariantClear(&m_vSelection);
  SysFreeString(m_bstrFilterText);
}

void CComVktLookup::SetCaller(IUnknown* caller) { Replace(m_pCaller, caller); }

void CComVktLookup::CreateRecordset() {
  if (!m_pRecordset) {
    HRESULT hr = AdoCreateInstance(CLSID_AdoRecordset, IID__Recordset, reinterpret_cast<void**>(&m_pRecordset));
    if (FAILED(hr)) _com_issue_error(hr);
  }
  // An open recordset is kept with its rows, so repeated calls do no harm. Fields can be appended
  // only while it is closed, which is why ID, Nazwa and the derived class's columns all come
  // before Open.
  if (m_pRecordset->GetState() == adStateOpen) return;
  FieldsPtr fields = m_pRecordset->GetFields();
  fields->Append(L"ID", adInteger, 4, adFldUpdatable);
  fields->Append(L"Nazwa", adVarChar, 256, adFldUpdatable);
  AddColumns();
  m_pRecordset->Open(vtMissing, vtMissing, adOpenStatic, adLockBatchOptimistic, adCmdUnspecified);
}

// Leaves the recordset on the row with this ID, or on a new row that still awaits Update or
// CancelUpdate. Picking the same ID twice therefore reuses its row instead of adding a second one.
void CComVktLookup::FindRow(const VARIANT& id) {
  const LONG key = VariantToLongChecked(id);
  char criterion[32];
  std::snprintf(criterion, sizeof criterion, "ID=%ld", static_cast<long>(key));
  // BOF and EOF together mean an empty recordset, where MoveFirst would raise an error; EOF then
  // leads straight to the new row below.
  if (!(m_pRecordset->GetBOF() && m_pRecordset->GetadoEOF())) {
    // Find searches from the current row onward, so without this step earlier rows would be
    // missed.
    m_pRecordset->MoveFirst();
    m_pRecordset->Find(criterion, 0, adSearchForward);
  }
  if (m_pRecordset->GetadoEOF()) {
    m_pRecordset->AddNew();
    m_pRecordset->PutCollect(L"ID", _variant_t(key));
    m_pRecordset->PutCollect(L"Nazwa", _variant_t(L""));
  }
}

void CComVktLookup::SelectValue(const VARIANT& value) {
  FindRow(value);
  VARIANT copy;
  VariantInit(&copy);
  // Without memory for the copy nothing is selected, rather than an empty value.
  if (FAILED(VariantCopy(&copy, &value))) return;
  // The hook gets a copy, so a derived class can change the value without touching the caller's.
  OnValueSelected(&copy);
  VariantClear(&copy);
}

// TRUE means the row was handled, even if FillRow refused it; the dialog may then close. FALSE
// means no source or an ADO error, and the dialog asks the user to pick an item.
BOOL CComVktLookup::TakeRow(_Recordset* source) {
  try {
    if (!source) return FALSE;
    // The key is taken by position: the first column of the source must hold it, whatever its
    // name.
    _variant_t id = source->GetFields()->GetItem(_variant_t(0L))->GetValue();
    // Must come before TakeSelection, which writes into the row that FindRow makes current.
    FindRow(id);
    TakeSelection(source);
    if (FillRow(source)) {
      m_pRecordset->Update();
      // A notice to the object's own handler: the step is done, and what the handler answers changes nothing here.
      if (m_pSite) (void)m_pSite->OnRowTaken(m_pRecordset);
    } else {
      // Drops what TakeSelection wrote: a row just added disappears, and an existing one gets its
      // former values back.
      m_pRecordset->CancelUpdate();
    }
    return TRUE;
  } catch (_com_error&) {
    // The row being taken must not stay half-made.
    try {
      // The error may have come before any edit began, for example while reading the source, so
      // there may be nothing to cancel.
      if (m_pRecordset && m_pRecordset->GetEditMode() != adEditNone) m_pRecordset->CancelUpdate();
    } catch (_com_error&) {
      // The row is left to the recordset's own state; taking it already failed, which FALSE says.
    }
    return FALSE;
  }
}

// ---- IVktLookup ----------------------------------------------------------------------------------
HRESULT CComVktLookup::GetRecordset(IDispatch** recordset) {
  VKT_MANAGE_STATE();
  if (!recordset) return E_INVALIDARG;
  *recordset = m_pRecordset;
  if (*recordset) (*recordset)->AddRef();
  return S_OK;
}

HRESULT CComVktLookup::GetFlags(LONG* flags) {
  VKT_MANAGE_STATE();
  if (!flags) return E_INVALIDARG;
  *flags = 0;
  return S_OK;
}

HRESULT CComVktLookup::Init(IUnknown* owner, VARIANT context) {
  VKT_MANAGE_STATE();
  if (!owner) return E_INVALIDARG;
  try {
    Replace(m_pOwner, owner);
    IVktInstance* instance = nullptr;
    if (FAILED(owner->QueryInterface(IID_IVktInstance, reinterpret_cast<void**>(&instance)))) instance = nullptr;
    Replace<IVktInstance>(m_pInstance, nullptr);
    // QueryInterface already added the reference, so the pointer is stored directly; passing it
    // through Replace would add a second one that nobody releases. SetOwner, SetHandler and Show
    // do the same.
    m_pInstance = instance;
    VariantClear(&m_vContext);
    const HRESULT hr = VariantCopy(&m_vContext, &context);
    if (FAILED(hr)) return hr;
    CreateRecordset();
  } catch (_com_error&) {
    // The rows are made again when they are first asked for (GetRecordset).
  }
  return S_OK;
}

HRESULT CComVktLookup::GetTitle(BSTR* title) {
  VKT_MANAGE_STATE();
  return CopyOut(m_strTitle, title);
}

HRESULT CComVktLookup::SetTitle(BSTR title) {
  VKT_MANAGE_STATE();
  m_strTitle = FromBstr(title);
  return S_OK;
}

// Hooks without IVktLookupOwner are kept, but no events are sent to them. The value is handed back
// to the owner in OnBeforeShow.
HRESULT CComVktLookup::SetOwner(IUnknown* hooks, LONG value) {
  VKT_MANAGE_STATE();
  Replace(m_pOwnerHooks, hooks);
  IVktLookupOwner* events = nullptr;
  if (hooks && FAILED(hooks->QueryInterface(IID_IVktLookupOwner, reinterpret_cast<void**>(&events)))) events = nullptr;
  Replace<IVktLookupOwner>(m_pOwnerEvents, nullptr);
  m_pOwnerEvents = events;
  m_nOwnerValue = value;
  return S_OK;
}

HRESULT CComVktLookup::Reserved7(LONG) {
  VKT_MANAGE_STATE();
  return S_OK;
}

HRESULT CComVktLookup::SetFilterText(BSTR text) {
  VKT_MANAGE_STATE();
  BSTR copy = nullptr;
  if (text) {
    // The copy is made before the old text is freed, so running out of memory leaves the former
    // filter in place.
    copy = SysAllocStringLen(text, SysStringLen(text));
    if (!copy) return E_OUTOFMEMORY;
  }
  SysFreeString(m_bstrFilterText);
  m_bstrFilterText = copy;
  return S_OK;
}

HRESULT CComVktLookup::GetSelectedText(BSTR* text) {
  VKT_MANAGE_STATE();
  if (!text) return E_INVALIDARG;
  *text = m_bstrFilterText ? SysAllocStringLen(m_bstrFilterText, SysStringLen(m_bstrFilterText)) : nullptr;
  return S_OK;
}

HRESULT CComVktLookup::SetMultiSelect(VARIANT_BOOL on) {
  VKT_MANAGE_STATE();
  // VARIANT_TRUE is -1, so a caller passing 1 switches this off.
  m_bMultiSelect = on == VARIANT_TRUE ? 1 : 0;
  return S_OK;
}

HRESULT CComVktLookup::SetSelection(VARIANT selection) {
  VKT_MANAGE_STATE();
  VariantClear(&m_vSelection);
  return VariantCopy(&m_vSelection, &selection);
}

HRESULT CComVktLookup::SetHandler(IUnknown* handler) {
  VKT_MANAGE_STATE();
  IVktLookupHandler* h = nullptr;
  if (handler && FAILED(handler->QueryInterface(IID_IVktLookupHandler, reinterpret_cast<void**>(&h)))) h = nullptr;
  Replace<IVktLookupHandler>(m_pHandler, nullptr);
  m_pHandler = h;
  return S_OK;
}

HRESULT CComVktLookup::GetCaption2(BSTR* caption) {
  VKT_MANAGE_STATE();
  return CopyOut(m_strCaption2, caption);
}

HRESULT CComVktLookup::SetCaption2(BSTR caption) {
  VKT_MANAGE_STATE();
  m_strCaption2 = FromBstr(caption);
  return S_OK;
}

HRESULT CComVktLookup::SetFlag2(VARIANT_BOOL on) {
  VKT_MANAGE_STATE();
  m_bFlag2 = on == VARIANT_TRUE ? 1 : 0;
  return S_OK;
}

HRESULT CComVktLookup::SetLookupOption(LONG option) {
  VKT_MANAGE_STATE();
  m_nLookupOption = option;
  return S_OK;
}

// ---- IVktView ------------------------------------------------------------------------------------
HRESULT CComVktLookup::GetWindow(HWND* hwnd) {
  VKT_MANAGE_STATE();
  if (!hwnd) return E_INVALIDARG;
  *hwnd = m_pDialog ? m_pDialog->m_hWnd : nullptr;
  return S_OK;
}

HRESULT CComVktLookup::ContextSensitiveHelp(BOOL) {
  VKT_MANAGE_STATE();
  return E_NOTIMPL;
}

// Returns S_OK only when the dialog ended with IDOK, S_FALSE when it ended otherwise or the owner
// declined the showing, and an error code when a step failed.
HRESULT CComVktLookup::Show(IUnknown* owner) {
  VKT_MANAGE_STATE();
  try {
    // Each showing starts with no picked rows.
    if (!m_pRecordset || m_pRecordset->GetState() != adStateOpen) CreateRecordset();
    while (m_pRecordset->GetRecordCount() > 0) {
      // A deleted row stays current until the recordset moves, so each pass moves first.
      m_pRecordset->MoveFirst();
      m_pRecordset->Delete(adAffectCurrent);
    }
  } catch (_com_error& e) {
    return e.Error();
  }
  IVktLookupSelectionSite* site = nullptr;
  HWND parent = nullptr;
  if (owner) {
    if (FAILED(owner->QueryInterface(IID_IVktLookupSelectionSite, reinterpret_cast<void**>(&site)))) site = nullptr;
    IOleWindow* window = nullptr;
    if (SUCCEEDED(owner->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&window))) && window) {
      // An owner that cannot name its window leaves parent null: the list opens without one.
      (void)window->GetWindow(&parent);
      window->Release();
    }
  }
  Replace<IVktLookupSelectionSite>(m_pSite, nullptr);
  m_pSite = site;
  // The site is held for one showing only, while TakeRow may notify it; every return from here on
  // must release it.
  auto releaseSite = [this] { Replace<IVktLookupSelectionSite>(m_pSite, nullptr); };

  if (m_pOwnerEvents) {
    HRESULT hr = m_pOwnerEvents->OnBeforeShow(m_nOwnerValue);
    // The value 1 is S_FALSE: the owner declines, the dialog never opens and OnAfterShow is not
    // called.
    if (FAILED(hr) || hr == 1) {
      releaseSite();
      return hr;
    }
  }
  INT_PTR result = 0;
  try {
    result = ShowDialog(parent);
  } catch (_com_error& e) {
    releaseSite();
    return e.Error();
  }
  if (m_pOwnerEvents) {
    HRESULT hr = m_pOwnerEvents->OnAfterShow();
    // A failure here replaces the dialog's result, even after the user confirmed with OK.
    if (FAILED(hr)) {
      releaseSite();
      return hr;
    }
  }
  releaseSite();
  return result == IDOK ? S_OK : S_FALSE;
}

// ---- IVktRefresh ---------------------------------------------------------------------------------
HRESULT CComVktLookup::Refresh(REFCLSID clsid, tagRefreshType type, VARIANT context) {
  VKT_MANAGE_STATE();
  // Without a dialog the notice is dropped; an existing dialog that is inactive or hidden queues
  // it instead.
  if (!m_pDialog) return S_OK;
  try {
    return m_pDialog->OnLookupRefresh(clsid, type, context);
  } catch (_com_error& e) {
    return e.Error();
  }
}

HRESULT CComVktLookup::SetActive(LONG active) {
  VKT_MANAGE_STATE();
  try {
    if (active == m_nActive) return S_OK;
    // Set before the flush, so a notice arriving meanwhile already finds the lookup in its new
    // state.
    m_nActive = active;
    if (active && m_pDialog) m_pDialog->FlushPendingRefreshes();
    return S_OK;
  } catch (_com_error& e) {
    return e.Error();
  }
}

HRESULT CComVktLookup::InterfaceSupportsErrorInfo(REFIID riid) {
  VKT_MANAGE_STATE();
  return (riid == IID_IVktLookup || riid == IID_IVktView || riid == IID_IVktList) ? S_OK : S_FALSE;
}
