/*
 * Runs the standard list commands of a grid view on business objects and updates the grid when
 * objects change. Each command goes through Operate, which has PrepareItem turn the command id
 * into an entry and create that entry's object; the steps passed in then either make a new object
 * (NewAndEdit) or load an existing one (LoadedObjectCall) and call its view. The classes and
 * contexts must be set with SetClass before a command can find them. Change notices arrive
 * separately through OnObjectChanged, which uses the same class table to choose between updating
 * one row and refreshing the whole grid.
 */
#include "framework/services/grid_operations.h"

#include "framework/objects/error_info.h"
#include "framework/services/service_host.h"
#include "framework/services/service_object.h"
#include "framework/services/service_view.h"
#include "platform/com/runtime.h"

namespace {

constexpr char kRowOutsideFilter[] = "Pozycja nie będzie widoczna przy aktualnym filtrze.";

// Fails in two ways: an object that cannot be created or run raises, which Operate reports to the
// user, while an object without IVktItem gives a plain E_FAIL that is returned without a message.
[[nodiscard]] HRESULT CreateItem(REFCLSID clsid, CComPtr<IVktItem>& item) {
  CComPtr<IUnknown> unknown;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&unknown.p));
  if (FAILED(hr)) _com_issue_error(hr);
  // A server that supports running objects must be in the running state before its interfaces are
  // used; for other objects OleRun does nothing and succeeds.
  hr = OleRun(unknown);
  if (FAILED(hr)) _com_issue_error(hr);
  if (FAILED(unknown->QueryInterface(IID_IVktItem, reinterpret_cast<void**>(&item.p)))) return E_FAIL;
  return S_OK;
}

}  // namespace

// The instance is held by reference count, but service and grid are plain pointers that must
// outlive the helper. Either may be null: dialogs then get no owner, and change notices are
// ignored.
CVktGridViewCommOpHelper::CVktGridViewCommOpHelper(IVktInstance* instance, CComVktService* service, CBaseCnt* grid)
    : m_pInstance(instance), m_pService(service), m_pGrid(grid) {
  for (CLSID& c : m_classes) c = CLSID_NULL;
  for (_variant_t& v : m_contexts) v = LONG(0);
}

void CVktGridViewCommOpHelper::SetClass(int entry, REFCLSID clsid, const VARIANT& context) {
  if (entry < 0 || entry >= VKT_CLASS_ENTRIES) return;
  m_classes[entry] = clsid;
  m_contexts[entry] = context;
}

// Replaces the earlier list and copies the class ids, so the caller's array is not needed
// afterwards. Null entries are skipped.
void CVktGridViewCommOpHelper::SetRefreshClasses(const CLSID* const* classes, int count) {
  m_refreshClasses.clear();
  for (int i = 0; i < count; ++i)
    if (classes[i]) m_refreshClasses.push_back(*classes[i]);
}

bool CVktGridViewCommOpHelper::IsRefreshClass(REFCLSID clsid) {
  for (const CLSID& c : m_classes)
    if (c == clsid) return true;
  return false;
}

void CVktGridViewCommOpHelper::ReportError(HWND window, HRESULT hr, IUnknown* source, REFIID iid) {
  ReportComError(m_pInstance, window, hr, source, iid);
}

void CVktGridViewCommOpHelper::ReportError(HWND window, const _com_error& error) {
  // The information went with the exception; put back on the thread, it is what the report reads.
  CComPtr<IErrorInfo> info;
  // ErrorInfo() returns a pointer that already carries a reference for the caller; Attach takes it
  // over without adding another, which would leak.
  info.Attach(error.ErrorInfo());
  SetErrorInfo(0, info);
  ReportComError(m_pInstance, window, error.Error(), nullptr, IID_NULL);
}

void CVktGridViewCommOpHelper::ShowNotice(HWND window, const char* text) {
  // The text goes in as an argument, so a percent sign in it is not read as a format.
  ShowInfoTipFormat(m_pInstance, window, "%s", text);
}

IVktWnd* CVktGridViewCommOpHelper::OwnerWindow() {
  // The cast selects the service's view interface. No reference is added, so the result is for
  // passing on within a call, not for keeping.
  return m_pService ? static_cast<IVktServiceView*>(m_pService) : nullptr;
}

// A null out means the caller does not want the id. Otherwise out must be an initialized VARIANT,
// since it is cleared first; an item without IVktData leaves it untouched.
void CVktGridViewCommOpHelper::ReadId(IVktItem* item, VARIANT* out) {
  if (!out) return;
  CComPtr<IVktData> data;
  if (SUCCEEDED(item->QueryInterface(IID_IVktData, reinterpret_cast<void**>(&data.p)))) {
    VariantClear(out);
    // An object that cannot tell its id leaves out empty: the caller then has no new row to go to.
    (void)data->GetId(out);
  }
}

HRESULT CVktGridViewCommOpHelper::PrepareItem(UINT id, UINT base, CComPtr<IVktItem>& item,
                                              CComPtr<IVktDataFactory>& factory, int* entry) {
  // Entries run from 0 to 15: base + 3 selects entry 3, base + 16 is refused.
  if (id < base || id >= base + VKT_CLASS_ENTRIES) return E_INVALIDARG;
  *entry = int(id - base);
  // An entry that names no class has nothing to make: the command ends without a message, answering what
  // making it would.
  if (m_classes[*entry] == CLSID_NULL) return REGDB_E_CLASSNOTREG;
  if (!m_pInstance) return E_POINTER;
  HRESULT hr = m_pInstance->QueryInterface(IID_IVktDataFactory, reinterpret_cast<void**>(&factory.p));
  if (FAILED(hr)) return hr;
  hr = CreateItem(m_classes[*entry], item);
  if (FAILED(hr)) return hr;
  // The override gets the stored context itself, not a copy, so a change it makes also holds for
  // later commands of this entry.
  hr = PrepareContext(item, &m_contexts[*entry]);
  // Positive answers become S_OK, so the caller sees either a failure or S_OK.
  return hr < 0 ? hr : S_OK;
}

HRESULT CVktGridViewCommOpHelper::NewAndEdit(IVktItem* item, IVktDataFactory* factory, const VARIANT& arg,
                                             bool fromSource, bool* edited) {
  *edited = false;
  HRESULT hr = fromSource ? item->NewFromSource(factory, arg) : item->New(factory, arg);
  if (FAILED(hr)) {
    ReportError(GridWindow(), hr, item, IID_IVktItem);
    return hr;
  }
  // Another success code, such as S_FALSE, means there is nothing to edit: no dialog and no
  // message, and edited stays false.
  if (hr != S_OK) return hr;
  CComPtr<IVktItemView> view;
  hr = item->QueryInterface(IID_IVktItemView, reinterpret_cast<void**>(&view.p));
  if (SUCCEEDED(hr)) hr = view->EditInDialog(OwnerWindow(), m_pInstance);
  *edited = true;
  // The chain's answer is a request, not a failure.
  if (FAILED(hr) && hr != VKT_S_DIALOG_CHAIN_NEXT) ReportError(GridWindow(), hr, item, IID_IVktItemView);
  // With edited true this can still be a failure, of the view lookup or of the dialog, so callers
  // test both before they read an id.
  return hr;
}

HRESULT CVktGridViewCommOpHelper::AddObject(UINT id, VARIANT* newId) {
  return NewObject(id, VKT_ID_ADD, _variant_t(), false, newId);
}

HRESULT CVktGridViewCommOpHelper::DuplicateObject(const VARIANT& sourceId, UINT id, VARIANT* newId) {
  return NewObject(id, VKT_ID_DUPLICATE, sourceId, true, newId);
}

// Failures come back by two routes. A code returned by PrepareItem or steps is passed on as it is,
// so steps must report its own; a raised COM error is reported here once and turned into its code.
// The item and the factory live until steps returns.
template <class Steps>
HRESULT CVktGridViewCommOpHelper::Operate(UINT id, UINT base, Steps steps) {
  CWaitCursor wait;
  try {
    CComPtr<IVktItem> item;
    CComPtr<IVktDataFactory> factory;
    int k = 0;
    const HRESULT hr = PrepareItem(id, base, item, factory, &k);
    if (FAILED(hr)) return hr;
    return steps(item, factory, k, wait);
  } catch (const _com_error& e) {
    // A class that cannot be made or run, and any error raised on the way: the steps told nobody.
    ReportError(GridWindow(), e);
    return e.Error();
  }
}

HRESULT CVktGridViewCommOpHelper::NewObject(UINT id, UINT base, const VARIANT& sourceId, bool fromSource,
                                            VARIANT* newId) {
  return Operate(id, base, [&](CComPtr<IVktItem>& item, IVktDataFactory* factory, int k, CWaitCursor&) {
    bool edited = false;
    // A duplicate is made from the source's id, a new object from the context stored for the
    // entry, which PrepareContext may just have changed.
    const HRESULT hr = NewAndEdit(item, factory, fromSource ? sourceId : m_contexts[k], fromSource, &edited);
    if (edited && SUCCEEDED(hr)) ReadId(item, newId);
    return hr;
  });
}

// Follows one link of a chain at most. With id VKT_ID_ADD + 2, entry 2's object is edited first;
// if its dialog answers VKT_S_DIALOG_CHAIN_NEXT, an object of entry 3's class follows. Entry 15
// has no successor. chain must point to an initialized VARIANT, because it carries the id from the
// first object to the second.
HRESULT CVktGridViewCommOpHelper::AddObjectChained(UINT id, VARIANT* chain) {
  return Operate(id, VKT_ID_ADD, [&](CComPtr<IVktItem>& item, IVktDataFactory* factory, int k, CWaitCursor&) {
    bool edited = false;
    HRESULT hr = NewAndEdit(item, factory, m_contexts[k], false, &edited);
    if (hr == VKT_S_DIALOG_CHAIN_NEXT && k + 1 < VKT_CLASS_ENTRIES) {
      // The first object's id is the next object's creation context.
      ReadId(item, chain);
      // CreateItem writes straight into the raw pointer, so the first object has to be released
      // here or its reference would be lost.
      item.Release();
      hr = CreateItem(m_classes[k + 1], item);
      if (FAILED(hr)) return hr;
      // The second object takes the id in chain instead of m_contexts[k + 1], and PrepareContext
      // is not asked about it.
      hr = NewAndEdit(item, factory, *chain, false, &edited);
    }
    if (hr >= 0) ReadId(item, chain);
    return hr;
  });
}

template <class Call>
HRESULT CVktGridViewCommOpHelper::LoadedObjectCall(const VARIANT& objectId, UINT id, UINT base, Call call,
                                                   bool restoreCursor) {
  return Operate(id, base, [&](CComPtr<IVktItem>& item, IVktDataFactory* factory, int, CWaitCursor& wait) {
    HRESULT hr = item->Load(factory, objectId);
    if (FAILED(hr)) {
      ReportError(GridWindow(), hr, item, IID_IVktItem);
      return hr;
    }
    // A load that succeeds with another code than S_OK ends the command quietly, before the view
    // is called.
    if (hr != S_OK) return hr;
    CComPtr<IVktItemView> view;
    hr = item->QueryInterface(IID_IVktItemView, reinterpret_cast<void**>(&view.p));
    if (SUCCEEDED(hr)) hr = call(view.p);
    // Covers both a missing view interface and a failed view call. Editing names IVktItem as the
    // source of the error, the other commands IVktItemView.
    if (FAILED(hr)) ReportError(GridWindow(), hr, item, base == VKT_ID_EDIT ? IID_IVktItem : IID_IVktItemView);
    // A dialog or message box may have changed the cursor; this brings the wait cursor back until
    // Operate ends. PrintObject is the caller that asks for no restoring.
    if (restoreCursor) wait.Restore();
    return hr;
  });
}

HRESULT CVktGridViewCommOpHelper::EditObject(const VARIANT& objectId, UINT id) {
  return LoadedObjectCall(
      objectId, id, VKT_ID_EDIT, [&](IVktItemView* v) { return v->EditInDialog(OwnerWindow(), m_pInstance); }, true);
}

HRESULT CVktGridViewCommOpHelper::DeleteObject(const VARIANT& objectId, UINT id) {
  return LoadedObjectCall(
      objectId, id, VKT_ID_DELETE,
      [&](IVktItemView* v) { return v->DeleteWithConfirmation(OwnerWindow(), m_pInstance); }, true);
}

HRESULT CVktGridViewCommOpHelper::ShowObject(const VARIANT& objectId, UINT id) {
  return LoadedObjectCall(
      objectId, id, VKT_ID_SHOW, [&](IVktItemView* v) { return v->ShowInDialog(OwnerWindow(), m_pInstance); }, true);
}

HRESULT CVktGridViewCommOpHelper::PrintObject(const VARIANT& objectId, UINT id) {
  return LoadedObjectCall(
      objectId, id, VKT_ID_PRINT, [&](IVktItemView* v) { return v->PrintObject(OwnerWindow(), m_pInstance); }, false);
}

int CVktGridViewCommOpHelper::OnObjectChanged(REFCLSID clsid, tagRefreshType type, const VARIANT& context) {
  try {
    // An inactive service ignores the notice altogether; nothing is stored for later.
    if (!m_pService || !m_pService->IsActive() || !m_pGrid) return 0;
    if (IsRefreshClass(clsid)) {
      BOOL shown = TRUE;
      CBaseGrid* grid = m_pGrid->GetGrid();
      // The notice's context is the id of the changed row, handed to the grid for the single-row
      // updates below.
      const _variant_t id(context);
      switch (type) {
        case rhtRefresh:
          m_pGrid->RefreshGrid();
          break;
        case rhtPostAdd:
          // The grid's answer tells whether the row is visible after the change; without an inner
          // grid it counts as not shown. A plain refresh leaves shown at TRUE and so never leads
          // to the notice.
          shown = grid ? grid->PostAdd(id) : FALSE;
          break;
        case rhtPostEdit:
          shown = grid ? grid->PostEdit(id) : FALSE;
          break;
        case rhtPostDelete:
          shown = grid ? grid->PostDel(id) : FALSE;
          break;
        default:
          // An unknown kind of change leaves the grid as it is.
          return 0;
      }
      // The host is asked last, when the row is not shown and the helper's own switch is off.
      if (!shown && !m_bNoticeSuppressed && !IsNoticeSuppressedByHost()) ShowNotice(GridWindow(), kRowOutsideFilter);
    } else if (clsid == CLSID_NULL ||
               std::find(m_refreshClasses.begin(), m_refreshClasses.end(), clsid) != m_refreshClasses.end()) {
      // Objects of these classes are not rows of this list, so there is no single row to update
      // and the type of change does not matter.
      m_pGrid->RefreshGrid();
    }
  } catch (...) {
    // A notification of a change: the grid shows the change at its next refresh.
  }
  return 0;
}

bool CVktGridViewCommOpHelper::IsNoticeSuppressedByHost() {
  CComPtr<IVktNoticeSwitch> sw;
  // A missing instance, a host without the switch and a failed query all count as not suppressed,
  // so the notice appears unless the host clearly turns it off.
  if (!m_pInstance || FAILED(m_pInstance->QueryInterface(IID_IVktNoticeSwitch, reinterpret_cast<void**>(&sw.p))))
    return false;
  LONG on = 0;
  return SUCCEEDED(sw->GetListNoticeSuppressed(&on)) && on != 0;
}
