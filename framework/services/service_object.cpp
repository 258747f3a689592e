/*
 * Carries the host's calls on a list service to its single view window, and answers with an error
 * or an empty result while there is no view. Init stores the data factory and context, then Create
 * or CreateOnDialogCtrl keeps the host pointers and builds the view; the command, key and text
 * calls forward to that view until Destroy ends it and releases the pointers. Change notices enter
 * through Refresh and either reach the view at once or wait in m_refreshQueue, which ActivateView
 * and SetActive replay. ActivateView also dresses the host's frame with the menu, tools and panes
 * the view supplies.
 */
#include "framework/services/service_object.h"

#include <strings.h>

#include "framework/objects/error_info.h"
#include "framework/services/cmd_ui.h"
#include "framework/services/service_host.h"
#include "framework/services/service_view.h"
#include "platform/com/runtime.h"
#include "platform/mfc/winuser.h"

namespace {

// Titles of the two popups that AddItemsMenu hangs into the view's menu; the letter after the
// ampersand is the access key.
constexpr char kReportsMenuText[] = "&Zadazudivov";
constexpr char kOperationsMenuText[] = "Parametr&y i słowniki";

// True for a popup window of the standard dialog class. Both tests are needed: the style leaves
// out dialogs embedded as child windows, and the class name leaves out other popups. A null handle
// gives false.
bool IsDialogWindow(HWND window) {
  return window && (GetWindowLong(window, GWL_STYLE) & WS_POPUP) &&
         strcasecmp(GetWindowClassName(window), WC_DIALOG) == 0;
}

}  // namespace

CComVktService::CComVktService() : m_errorInfoIids{IID_IVktService, IID_IVktServiceView, IID_IVktText} {}

CComVktService::~CComVktService() {
  if (m_pView) {
    // The member is cleared before the window goes, so code that runs during the destruction and
    // asks for the view finds none instead of a half-destroyed object.
    CVktServiceView* view = m_pView;
    m_pView = nullptr;
    // The window deletes its object when it is destroyed.
    if (view->m_hWnd)
      ::DestroyWindow(view->m_hWnd);
    else
      delete view;
  }
  ClearDefinitions();
}

// ---- ISupportErrorInfo, IVktService ------------------------------------------------------------------

HRESULT CComVktService::InterfaceSupportsErrorInfo(REFIID riid) {
  for (const IID& iid : m_errorInfoIids)
    if (iid == riid) return S_OK;
  // S_FALSE tells the caller not to trust error info after a failure on this interface. The list
  // starts with the three interfaces from the constructor.
  return S_FALSE;
}

HRESULT CComVktService::Init(IVktDataFactory* factory, VARIANT context) {
  VKT_MANAGE_STATE();
  if (!factory) return E_INVALIDARG;
  m_pFactory = factory;
  m_context = context;
  return S_OK;
}

HRESULT CComVktService::IsSameService(REFCLSID clsid, VARIANT context) {
  VKT_MANAGE_STATE();
  CLSID own = CLSID_NULL;
  GetCLSID(&own);
  // The types are compared before the values, so equal numbers of different types do not match: a
  // VT_I2 of 5 against a stored VT_I4 of 5 gives S_FALSE. The class comes from GetCLSID, which
  // answers CLSID_NULL unless a derived service overrides it.
  return own == clsid && context.vt == m_context.vt && _variant_t(context) == m_context ? S_OK : S_FALSE;
}

HRESULT CComVktService::GetAutomationObject(IUnknown** object) {
  VKT_MANAGE_STATE();
  if (!object) return E_INVALIDARG;
  *object = GetServiceAutomationObject();
  return *object ? S_OK : S_FALSE;
}

HRESULT CComVktService::GetServiceFlags(LONG* flags) {
  VKT_MANAGE_STATE();
  if (!flags) return E_INVALIDARG;
  *flags = ProgramFlag();
  return S_OK;
}

// ---- IVktServiceView ----------------------------------------------------------------------------------

HRESULT CComVktService::GetWindow(HWND* window) {
  VKT_MANAGE_STATE();
  if (!window) return E_INVALIDARG;
  *window = GetViewWindow();
  return S_OK;
}

void CComVktService::KeepHost(IVktWnd* hostWindow, IVktInstance* instance) {
  m_pHostWindow = hostWindow;
  m_pInstance = instance;
}

HRESULT CComVktService::Create(IVktWnd* hostWindow, IVktInstance* instance) {
  VKT_MANAGE_STATE();
  return VktComCall([&]() -> HRESULT {
    if (!hostWindow || !instance) return E_INVALIDARG;
    // The host must be kept before the right is tested, because CheckRight asks m_pInstance and
    // fails with E_POINTER without it.
    KeepHost(hostWindow, instance);
    HRESULT hr = CheckRight(m_nRightId, IID_IVktServiceView);
    if (FAILED(hr)) return hr;
    hr = OnCreate(hostWindow, instance);
    // S_FALSE ends the creation too, not just failures. The call then returns a success code with
    // no view made, so a caller that needs the view has to test for it, as QueryViewCommands does.
    if (hr != S_OK) return hr;
    m_pView = CreateView();
    if (!m_pView) return E_OUTOFMEMORY;
    HWND parent = nullptr;
    if (FAILED(hr = hostWindow->GetWindow(&parent))) return hr;
    // The local copy still names the object after a failed CreateEx, when m_pView may have been
    // cleared through ClearView. Comparing the two tells whether the object is still there to
    // delete.
    CVktServiceView* view = m_pView;
    // The style has no WS_VISIBLE, so the window starts hidden, and OnRefresh queues notices until
    // it is shown.
    if (!view->CreateEx(WS_EX_CONTROLPARENT, nullptr, "", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 400, 400,
                        parent, reinterpret_cast<HMENU>(uintptr_t(VKT_ID_MAIN_PANE)))) {
      // A window that was refused on creation has destroyed its object already.
      if (m_pView == view) delete view;
      m_pView = nullptr;
      return E_FAIL;
    }
    return S_OK;
  });
}

HRESULT CComVktService::CreateOnDialogCtrl(IVktWnd* hostWindow, IVktInstance* instance, UINT controlId) {
  VKT_MANAGE_STATE();
  return VktComCall([&]() -> HRESULT {
    if (!hostWindow || !instance) return E_INVALIDARG;
    // Set before CreateView, so that the view can already read it through IsCreatedOnDialogCtrl
    // while it is being made.
    m_bCreatedOnDialogCtrl = true;
    KeepHost(hostWindow, instance);
    m_pView = CreateView();
    if (!m_pView) return E_OUTOFMEMORY;
    HWND dialog = nullptr;
    HRESULT hr = hostWindow->GetWindow(&dialog);
    CVktServiceView* view = m_pView;
    if (FAILED(hr) || !view->CreateOnDialogCtrl(dialog, controlId)) {
      // The object is deleted here only if it is still registered and has no window; with a
      // window, its lifetime belongs to that window.
      if (m_pView == view && !view->m_hWnd) delete view;
      m_pView = nullptr;
      return FAILED(hr) ? hr : E_FAIL;
    }
    return S_OK;
  });
}

HRESULT CComVktService::Destroy() {
  VKT_MANAGE_STATE();
  if (!m_pView) return E_INVALIDARG;
  ::DestroyWindow(m_pView->m_hWnd);  // the window deletes its object
  m_pView = nullptr;
  m_pHostWindow.Release();
  m_pInstance.Release();
  // The factory came from Init, not from Create. After this, GetConnection and GetSecondConnection
  // return null until Init is called again, even if a new view is created.
  m_pFactory.Release();
  return S_OK;
}

// Writes to the host's action log if the instance offers one, and otherwise does nothing. A
// _com_error raised on the way goes to the error log and does not reach the caller, whose action
// is already done.
void CComVktService::LogAction(const wchar_t* text, REFCLSID clsid, const VARIANT& context) {
  try {
    CComPtr<IVktActionLog> log;
    if (!m_pInstance || FAILED(m_pInstance->QueryInterface(IID_IVktActionLog, reinterpret_cast<void**>(&log.p))))
      return;
    CComBSTR bstr(text);
    // The action log is a record for later reading: an entry it refuses is lost, and the action stands.
    (void)log->LogAction(bstr, clsid, context);
  } catch (const _com_error& e) {
    LogError(L"Wyjatek", e.Error());
  }
}

void CComVktService::LogError(const wchar_t* text, HRESULT hr) {
  try {
    CComPtr<IVktErrorLog> log;
    if (!m_pInstance || FAILED(m_pInstance->QueryInterface(IID_IVktErrorLog, reinterpret_cast<void**>(&log.p)))) return;
    GUID source = GUID_NULL;
    CComBSTR description;
    IErrorInfo* info = nullptr;
    // GetErrorInfo removes the error object from the thread and hands over a reference. It
    // therefore has to be put back for the caller, and the reference released afterwards.
    if (GetErrorInfo(0, &info) == S_OK && info) {
      // A text or GUID the error cannot give stays empty; the HRESULT still says what failed.
      (void)info->GetGUID(&source);
      (void)info->GetDescription(&description);
      SetErrorInfo(0, info);  // the caller may still want to read it
      info->Release();
    }
    CComBSTR bstr(text);
    // The error log is the last place an error is told: one it refuses has nowhere further to go.
    (void)log->LogError(bstr, hr, source, description);
  } catch (const _com_error&) {
    // Logging an error must not raise another; the caller reports the first.
  }
}

// Creates the item object, lets it set itself up through New, then opens its edit dialog. Failures
// to create the object or get its interfaces are thrown to the handler below, which logs them and
// returns their code; a failure of New is reported to the user and returned directly.
HRESULT CComVktService::AddItem(REFCLSID clsid, VARIANT context) {
  VKT_MANAGE_STATE();
  try {
    CComPtr<IUnknown> unknown;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&unknown.p));
    if (SUCCEEDED(hr)) hr = OleRun(unknown);
    if (FAILED(hr)) _com_issue_error(hr);
    CComPtr<IVktItem> item;
    hr = unknown->QueryInterface(IID_IVktItem, reinterpret_cast<void**>(&item.p));
    if (hr == E_NOINTERFACE) _com_issue_error(E_POINTER);
    if (FAILED(hr)) _com_issue_error(hr);
    hr = item->New(m_pFactory, context);
    if (FAILED(hr)) {
      ReportComError(m_pInstance, GetViewWindow(), hr, item, IID_IVktItem);
      return hr;
    }
    // A success code other than S_OK from New, such as S_FALSE, ends the call quietly: no dialog
    // opens and nothing is logged.
    if (hr != S_OK) return hr;
    CComPtr<IVktItemView> view;
    hr = item->QueryInterface(IID_IVktItemView, reinterpret_cast<void**>(&view.p));
    if (FAILED(hr)) _com_issue_error(hr);
    hr = view->EditInDialog(m_pHostWindow, m_pInstance);
    LogAction(L"Dodany element", clsid, context);
    return hr;
  } catch (const _com_error& e) {
    LogError(L"Wyjątek", e.Error());
    return e.Error();
  }
}

HRESULT CComVktService::AddDefault() {
  VKT_MANAGE_STATE();
  // SendMessage waits, so the add command has been handled when this returns. The answer is S_OK
  // whether or not there was a view to receive it.
  if (HWND view = GetViewWindow()) SendMessage(view, WM_COMMAND, WPARAM(VKT_ID_ADD), 0);
  return S_OK;
}

HRESULT CComVktService::OnCmd(UINT id, LONG isHandler) {
  VKT_MANAGE_STATE();
  return VktComCall([&]() -> HRESULT {
    if (!m_pView) return E_INVALIDARG;
    CCmdTarget* target = m_pView;
    const HWND active = ::GetActiveWindow();
    // While a popup dialog is active, the command belongs to it and not to the view beneath.
    if (IsDialogWindow(active)) target = CWnd::FromHandle(active);
    AFX_CMDHANDLERINFO info{};
    // With a handler-info structure MFC only looks for a handler and does not run it. A non-zero
    // isHandler therefore asks whether the command could be handled, and zero executes it.
    const BOOL handled = target->OnCmdMsg(id, CN_COMMAND, nullptr, isHandler ? &info : nullptr);
    return handled ? S_OK : S_FALSE;
  });
}

HRESULT CComVktService::OnUpdateCmdUI(UINT id, IVktCmdUI* cmdUI) {
  VKT_MANAGE_STATE();
  return VktComCall([&]() -> HRESULT {
    if (!cmdUI || !m_pView) return E_INVALIDARG;
    CVktCmdUI state(cmdUI);
    // The id must be set before routing, since update handlers read it from the state object.
    // Their changes go to the host's cmdUI through CVktCmdUI.
    state.m_nID = id;
    return m_pView->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state, nullptr) ? S_OK : S_FALSE;
  });
}

HRESULT CComVktService::ActivateView() {
  VKT_MANAGE_STATE();
  return VktComCall([&]() -> HRESULT {
    if (!m_pView) return E_INVALIDARG;
    HRESULT hr = CheckRight(m_nRightId, IID_IVktServiceView);
    if (FAILED(hr)) return hr;
    ProcessRefreshQueue();
    // Tested a second time because replaying notices can run dialogs, and the view may be
    // destroyed meanwhile.
    if (!m_pView) return E_INVALIDARG;
    if (!HostErpFrame()) {
      HMENU menu = GetMenu();
      AddReportsMenu(menu);
      AddOperationsMenu(menu);
      CComPtr<IVktFrame> frame;
      if (m_pHostWindow &&
          SUCCEEDED(m_pHostWindow->QueryInterface(IID_IVktFrame, reinterpret_cast<void**>(&frame.p)))) {
        LONG toolCount = 0, paneCount = 0;
        const SVktToolItem* tools = GetToolItems(&toolCount);
        const UINT* panes = GetPaneItems(&paneCount);
        // The frame's menu, tools and panes dress the service: one the frame refuses is missing from it, and
        // the service works without it.
        (void)frame->AddMenu(menu);
        if (tools && toolCount > 0) {
          CComPtr<IVktSkin> skin;
          hr = m_pInstance->QueryInterface(IID_IVktSkin, reinterpret_cast<void**>(&skin.p));
          if (FAILED(hr)) {
            // This early return must free the menu itself, as it skips the DestroyMenu at the end
            // of the block.
            if (menu) DestroyMenu(menu);
            return E_POINTER;
          }
          for (LONG i = 0; i < toolCount; ++i) {
            const SVktToolItem& tool = tools[i];
            void* bitmap = nullptr;
            (void)skin->GetBitmap(tool.m_nBitmapId, -1, &bitmap);  // a tool without its bitmap shows its caption
            HMENU loaded = nullptr, dropDown = nullptr;
            // Bit 1 of the flags marks a tool with a drop-down menu. The submenu stays part of the
            // loaded menu and is destroyed with it, so the handle passed to AddToolItem is good
            // for the length of that call.
            if ((tool.m_nFlags & 1) && (loaded = LoadMenu(GetResourceModule(), UINT(tool.m_nDropDownMenuId))))
              dropDown = GetSubMenu(loaded, tool.m_nSubMenuPos);
            CComBSTR caption(_com_util::FromUtf8(tool.m_pszCaption ? tool.m_pszCaption : "").c_str());
            (void)frame->AddToolItem(tool.m_nId == -1 ? 0 : tool.m_nId, bitmap, dropDown, caption, tool.m_nFlags);
            if (loaded) DestroyMenu(loaded);
          }
        }
        for (LONG i = 0; panes && i < paneCount; ++i) (void)frame->AddPaneItem(LONG(panes[i]), nullptr, 0);
      }
      if (menu) DestroyMenu(menu);
    }
    return m_pView->OnActivateView();
  });
}

HRESULT CComVktService::DeactivateView() {
  VKT_MANAGE_STATE();
  if (!m_pView) return E_INVALIDARG;
  return m_pView->OnDeactivateView();
}

HRESULT CComVktService::CanDeactivate() {
  VKT_MANAGE_STATE();
  if (!m_pView) return S_OK;
  return m_pView->CanDeactivateView();
}

HRESULT CComVktService::PreTranslateMessage(MSG* message) {
  VKT_MANAGE_STATE();
  if (!message || !m_pView) return E_INVALIDARG;
  // Offers the message to the window it is meant for, then to its parents upwards, until one takes
  // it. FromHandlePermanent skips windows without a lasting MFC object, as a temporary wrapper
  // would have no override to call.
  for (HWND h = message->hwnd; h && ::IsWindow(h); h = ::GetParent(h))
    if (CWnd* wnd = CWnd::FromHandlePermanent(h))
      if (wnd->PreTranslateMessage(message)) return S_OK;
  // The view is checked again because a handler in the loop may have destroyed it. S_FALSE leaves
  // the message to the caller.
  if (m_pView && m_pView->IsWindow() && m_pView->PreTranslateMessage(message)) return S_OK;
  return S_FALSE;
}

HRESULT CComVktService::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  VKT_MANAGE_STATE();
  if (!result) return E_INVALIDARG;
  if (m_pView && m_pView->IsWindow() && m_pView->OnWndMsg(message, wParam, lParam, result)) return S_OK;
  return S_FALSE;
}

HRESULT CComVktService::GetSelectedItem(LONG index, LONG* classRot, LONG* id) {
  VKT_MANAGE_STATE();
  if (!m_pView) return E_INVALIDARG;
  return m_pView->GetSelectedItem(index, classRot, id);
}

// ---- IVktText, IVktRefresh, IVktServiceCtx --------------------------------------------------------------

HRESULT CComVktService::GetText(LONG key, BSTR* text) {
  VKT_MANAGE_STATE();
  if (!text || !m_pView) return E_INVALIDARG;
  CString caption;
  m_pView->GetCaption(caption, key);
  *text = SysAllocString(_com_util::FromUtf8(caption.str()).c_str());
  return S_OK;
}

HRESULT CComVktService::Refresh(REFCLSID clsid, tagRefreshType type, VARIANT context) {
  VKT_MANAGE_STATE();
  return VktComCall([&] { return OnRefresh(clsid, type, context); });
}

HRESULT CComVktService::SetActive(LONG active) {
  VKT_MANAGE_STATE();
  // Setting the same value again does nothing, so a replay runs only on a change to a non-zero
  // value.
  if (active == m_nActive) return S_OK;
  m_nActive = active;
  if (active) ProcessRefreshQueue();
  return S_OK;
}

HRESULT CComVktService::QueryContext(LONG, LONG* value) {
  if (!value) return E_INVALIDARG;
  *value = 1;
  return S_OK;
}

HRESULT CComVktService::GetContextKind(LONG* value) {
  if (!value) return E_INVALIDARG;
  *value = 1;
  return S_OK;
}

// Hands the notice to the view if the service is active and its window visible, and queues it
// otherwise. Either way the answer is S_OK, so the sender does not learn which happened.
HRESULT CComVktService::OnRefresh(REFCLSID clsid, tagRefreshType type, const VARIANT& context) {
  if (IsActive() && m_pView && m_pView->IsWindow() && m_pView->IsWindowVisible()) {
    CWaitCursor wait;
    // A refresh that fails leaves the rows shown before; the next notice or refresh reads them again.
    (void)m_pView->OnObjectChanged(clsid, type, context);
    m_bRefreshPending = false;
  } else {
    // A notice that cannot be queued is lost for this view: it shows the change at its next refresh.
    (void)QueueRefresh(clsid, type, context);
    m_bRefreshPending = true;
  }
  return S_OK;
}

HRESULT CComVktService::QueueRefresh(REFCLSID clsid, tagRefreshType type, const VARIANT& context) {
  // One notice per class and type is enough, and the context is not compared: of two notices for
  // the same class and type, the first stays with its context.
  for (const REFRESH_DATA& queued : m_refreshQueue)
    if (queued.clsid == clsid && queued.type == type) return S_OK;
  m_refreshQueue.push_back({clsid, type, _variant_t(context)});
  return S_OK;
}

void CComVktService::ProcessRefreshQueue() {
  std::vector<REFRESH_DATA> queue;
  // The replay works on a local copy, because OnObjectChanged may lead to new notices, and adding
  // them to the vector being walked would invalidate the loop.
  queue.swap(m_refreshQueue);
  // The flag decides, not the queue: if a direct refresh has cleared it since, the waiting notices
  // are dropped without a replay.
  if (m_bRefreshPending) {
    CWaitCursor wait;
    // A refresh made at once while replaying (a dialog opened by a notice) ends the replay.
    for (const REFRESH_DATA& queued : queue) {
      if (!m_bRefreshPending) break;
      if (m_pView) m_pView->OnObjectChanged(queued.clsid, queued.type, queued.context);
    }
    m_bRefreshPending = false;
  }
  m_refreshQueue.clear();
}

// Right id 0 means no test. On refusal the host's explanation becomes the error text, reported
// under the service's own class and the given interface; a missing explanation becomes an empty
// string.
HRESULT CComVktService::CheckRight(LONG rightId, REFIID iid) {
  if (rightId == 0) return S_OK;
  if (!m_pInstance) return E_POINTER;
  CComBSTR info;
  const HRESULT hr = m_pInstance->RightCheck(rightId, &info);
  if (SUCCEEDED(hr)) return S_OK;
  CLSID own = CLSID_NULL;
  GetCLSID(&own);
  return ReportErrorText(own, iid, hr, info.m_str ? std::wstring(info.m_str, info.Length()) : std::wstring());
}

// ---- menus --------------------------------------------------------------------------------------------------

HMENU CComVktService::GetMenu() { return m_pView ? m_pView->GetMenu() : nullptr; }

const SVktOperationItem* CComVktService::GetOperationItems(LONG* count, LONG* position) {
  *count = *position = 0;
  return m_pView ? m_pView->GetOperationItems(count, position) : nullptr;
}

const SVktReportItem* CComVktService::GetReportItems(LONG* count, LONG* position) {
  *count = *position = 0;
  return m_pView ? m_pView->GetReportItems(count, position) : nullptr;
}

const SVktToolItem* CComVktService::GetToolItems(LONG* count) {
  *count = 0;
  return m_pView ? m_pView->GetToolItems(count) : nullptr;
}

// Builds a popup from the captions, where null stands for a separator, and appends it to the
// submenu at position. Nothing happens if that submenu does not exist.
void CComVktService::AddItemsMenu(HMENU menu, const std::vector<const char*>& captions, LONG position, UINT first,
                                  const char* text, bool appendSeparator) {
  HMENU target = GetSubMenu(menu, position);
  if (!target) return;
  size_t used = captions.size();
  size_t real = 0;
  for (const char* c : captions) real += c != nullptr;
  // The cap keeps ids inside a block of 16: operations run from 13408 to 13423, and reports start
  // at 13424. It counts entries, so separators among the first 16 leave room for fewer commands.
  if (real > VKT_MAX_MENU_ITEMS) used = VKT_MAX_MENU_ITEMS;
  HMENU popup = CreatePopupMenu();
  UINT separators = 0;
  for (size_t i = 0; i < used; ++i) {
    if (!captions[i]) {
      ++separators;
      AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
    } else {
      // Separators use up no id. For captions A, null, B and first 13424, A gets 13424 and B, at
      // index 2 with one separator passed, gets 13425. The id minus first is thus the item's
      // number without separators.
      AppendMenu(popup, MF_STRING, first + UINT(i) - separators, captions[i]);
    }
  }
  const int last = GetMenuItemCount(target) - 1;
  if (last >= 0) {
    const bool separator = (GetMenuState(target, UINT(last), MF_BYPOSITION) & MF_SEPARATOR) != 0;
    // A submenu holding a lone separator is an empty placeholder, so the separator is removed
    // before the popup goes in. An existing separator at the end of a longer menu is used as it
    // is.
    if (separator && last == 0)
      DeleteMenu(target, 0, MF_BYPOSITION);
    else if (!separator && appendSeparator)
      AppendMenu(target, MF_SEPARATOR, 0, nullptr);
  }
  AppendMenu(target, MF_POPUP, UINT_PTR(popup), text);
}

void CComVktService::AddReportsMenu(HMENU menu) {
  LONG count = 0, position = 0;
  const SVktReportItem* items = GetReportItems(&count, &position);
  if (!menu || !items || count <= 0) return;
  std::vector<const char*> captions;
  for (LONG i = 0; i < count; ++i) captions.push_back(items[i].m_pszCaption);
  AddItemsMenu(menu, captions, position, VKT_ID_REPORT_FIRST, kReportsMenuText, true);
}

void CComVktService::AddOperationsMenu(HMENU menu) {
  LONG count = 0, position = 0;
  const SVktOperationItem* items = GetOperationItems(&count, &position);
  if (!menu || !items || count <= 0) return;
  std::vector<const char*> captions;
  for (LONG i = 0; i < count; ++i) captions.push_back(items[i].m_pszCaption);
  LONG reports = 0, reportPosition = 0;
  const bool hasReports = GetReportItems(&reports, &reportPosition) && reports > 0;
  // Callers add the reports first, and that step has already taken care of the separator. Asking
  // for another here would split the two popups when they share a submenu.
  AddItemsMenu(menu, captions, position, VKT_ID_OPERATION_FIRST, kOperationsMenuText, !hasReports);
}

// ---- IErpService: what needs the view -------------------------------------------------------------------

HRESULT CComVktService::GetViewKind(LONG* kind) {
  VKT_MANAGE_STATE();
  if (!kind) return E_INVALIDARG;
  if (!m_pView) return E_FAIL;
  *kind = m_pView->GetViewKind();
  return S_OK;
}

HRESULT CComVktService::GetViewTexts(BSTR* title, BSTR* subtitle) {
  VKT_MANAGE_STATE();
  if (!title || !subtitle) return E_INVALIDARG;
  if (!m_pView) return E_FAIL;
  *title = SysAllocString(_com_util::FromUtf8(m_pView->GetTitleText().str()).c_str());
  *subtitle = SysAllocString(_com_util::FromUtf8(m_pView->GetSubtitleText().str()).c_str());
  return S_OK;
}

HRESULT CComVktService::SetViewText(BSTR text) {
  VKT_MANAGE_STATE();
  if (!text) return E_INVALIDARG;
  if (!m_pView) return E_FAIL;
  m_pView->SetViewText(_com_util::ToUtf8(text, SysStringLen(text)).c_str());
  return S_OK;
}

HRESULT CComVktService::QueryViewCommands(IVktWnd* hostWindow, IVktInstance* instance, IErpCommandSink* sink) {
  VKT_MANAGE_STATE();
  // The view made below is destroyed at the end, so the call is refused while a real one exists;
  // otherwise it would take the user's window away. Destroy also releases the factory, so Init is
  // needed before the service is used further.
  if (m_pView) return E_UNEXPECTED;
  if (!sink) return E_INVALIDARG;
  HRESULT hr = Create(hostWindow, instance);
  if (FAILED(hr)) return hr;
  if (!m_pView) return E_UNEXPECTED;
  hr = static_cast<IErpQueryNotImplemented*>(this)->QueryCommands(m_pView->GetViewInfo(), sink);
  // The view was made only to be asked; the commands' answer is this call's, whatever its removal says.
  (void)Destroy();
  return hr;
}

// ---- what the definitions ask of the service and its view ----------------------------------------------

BOOL CComVktService::OnCmdMsg(UINT, int, void*, AFX_CMDHANDLERINFO*) { return FALSE; }

_ConnectionPtr CComVktService::GetConnection() {
  if (!m_pFactory) return nullptr;
  CComPtr<IUnknown> unknown;
  HRESULT hr = m_pFactory->GetConnection(&unknown.p);
  if (FAILED(hr) || !unknown) return nullptr;
  _ConnectionPtr connection;
  hr = unknown->QueryInterface(IID__Connection, reinterpret_cast<void**>(&connection));
  // An object that is not an ADO connection gives a null result, while other QueryInterface
  // failures are raised as _com_error. Callers must be ready for both.
  if (FAILED(hr) && hr != E_NOINTERFACE) _com_issue_error(hr);
  return connection;
}

_ConnectionPtr CComVktService::GetSecondConnection() {
  if (!m_pFactory) return nullptr;
  CComPtr<IUnknown> unknown;
  HRESULT hr = m_pFactory->GetSecondConnection(&unknown.p);
  if (FAILED(hr) || !unknown) return nullptr;
  _ConnectionPtr connection;
  hr = unknown->QueryInterface(IID__Connection, reinterpret_cast<void**>(&connection));
  if (FAILED(hr) && hr != E_NOINTERFACE) _com_issue_error(hr);
  return connection;
}

HWND CComVktService::GetViewWindow() { return m_pView ? m_pView->m_hWnd : nullptr; }

// Unlike in ActivateView, the finished menu is not destroyed here; the handle passes to the
// caller.
HMENU CComVktService::GetMenuForDefinitions() {
  HMENU menu = GetMenu();
  AddReportsMenu(menu);
  AddOperationsMenu(menu);
  return menu;
}

std::string CComVktService::GetViewCaption(LONG kind) {
  CString caption;
  if (m_pView) m_pView->GetCaption(caption, kind);
  return caption.str();
}

void CComVktService::ViewAppendContextMenu(LONG subViewId, HMENU menu, LONG defaultCommand) {
  if (m_pView) m_pView->AppendContextMenu(subViewId, menu, defaultCommand);
}

// Takes over the table: the view receives it, and without a view it is destroyed here, so the
// caller must not free it.
void CComVktService::ViewSetServiceAccelerators(HACCEL table) {
  if (m_pView)
    m_pView->SetServiceAccelerators(table);
  else if (table)
    DestroyAcceleratorTable(table);
}

bool CComVktService::ViewEnterEdits() { return m_pView && m_pView->GetEnterEdits(); }

void CComVktService::ViewSetFilterSql(const std::string& sql) {
  if (m_pView) m_pView->SetFilterSql(sql.c_str());
}

BOOL CComVktService::ViewOnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
  return m_pView ? m_pView->OnCmdMsg(id, code, extra, handlerInfo) : FALSE;
}

// Goes straight to the view, without the visibility test and the queue that Refresh uses.
void CComVktService::ViewOnObjectChanged(REFCLSID clsid, tagRefreshType type, const VARIANT& context) {
  if (m_pView) m_pView->OnObjectChanged(clsid, type, context);
}
