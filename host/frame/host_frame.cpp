/*
 * Implements the window that hosts services: opening one creates its COM object, initializes it
 * and has it make a view, and activating one swaps which view is visible. open_ owns the
 * references, while active_ is a bare pointer to one of its entries, so methods walk open_ and
 * compare COM identity to reach the active service's interfaces. The menu, tool, pane and
 * definition lists describe the active service and are emptied on activation. Window commands pass
 * through CommandState and RunCommand to the active view; operations and filters go through its
 * IErpService.
 */
#include "host/frame/host_frame.h"

#include <algorithm>

#include "host/data/sql_util.h"
#include "platform/atl/atlcom.h"
#include "platform/com/comdef.h"
#include "platform/com/runtime.h"
#include "platform/mfc/app.h"
#include "platform/mfc/wnd.h"

namespace esf::host {
namespace {

constexpr char kFrameClass[] = "esf_frame";

// The length comes from SysStringLen, so text with an embedded null character is copied whole; a
// null BSTR becomes an empty string.
std::wstring Wide(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : std::wstring(); }

// Walks the menu depth first, a popup's entry ahead of its children, so order and level together
// describe the tree: File holding Open and Close, then Help, gives levels 0, 1, 1, 0. A failed
// GetMenuItemCount returns -1 and adds nothing.
void FlattenMenu(HMENU menu, int level, std::vector<FrameMenuEntry>* out) {
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    FrameMenuEntry entry;
    entry.level = level;
    const UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION);
    entry.separator = state != UINT(-1) && (state & MF_SEPARATOR);
    char text[257] = {};
    // The buffer is zeroed and one longer than the 256 passed, so the text ends in a null even
    // when a long caption is cut.
    GetMenuString(menu, UINT(i), text, 256, MF_BYPOSITION);
    entry.text = text;
    HMENU sub = GetSubMenu(menu, i);
    entry.popup = sub != nullptr;
    // GetMenuItemID returns -1 for an item that opens a submenu; a popup gets 0 instead, an id
    // RouteCommand turns away.
    entry.id = sub ? 0 : GetMenuItemID(menu, i);
    out->push_back(entry);
    if (sub) FlattenMenu(sub, level + 1, out);
  }
}

// The host's command-state object for one question: what the handler said.
class CommandStateObject final : public CComHandout<IVktCmdUI> {
 public:
  explicit CommandStateObject(UINT id) : id_(id) {}
  ~CommandStateObject() override = default;
  // Lives on its caller's stack, for the one question.
  void OnFinalRelease() override {}
  // Accepted and dropped, since CommandState reads back nothing but the enabled flag; S_OK keeps a
  // handler that sets a check mark from seeing a failure.
  [[nodiscard]] HRESULT SetCheck(LONG) override { return S_OK; }
  [[nodiscard]] HRESULT SetRadio(LONG) override { return S_OK; }
  [[nodiscard]] HRESULT Enable(LONG on) override {
    enabled = on != 0;
    return S_OK;
  }
  [[nodiscard]] HRESULT SetText(BSTR) override { return S_OK; }
  // The question is asked for a bare command id with no menu item behind it, so the handler gets
  // S_OK and a null handle.
  [[nodiscard]] HRESULT GetMenu(HMENU* menu) override { return menu ? (*menu = nullptr, S_OK) : E_POINTER; }
  [[nodiscard]] HRESULT GetSubMenu(HMENU* menu) override { return menu ? (*menu = nullptr, S_OK) : E_POINTER; }
  [[nodiscard]] HRESULT GetOther(HWND* window) override { return window ? (*window = nullptr, S_OK) : E_POINTER; }
  [[nodiscard]] HRESULT GetID(LONG* id) override { return id ? (*id = LONG(id_), S_OK) : E_POINTER; }
  [[nodiscard]] HRESULT GetIndex(LONG* index) override { return index ? (*index = 0, S_OK) : E_POINTER; }
  // Starts true, so a handler that answers without calling Enable leaves the command enabled.
  bool enabled = true;

 private:
  UINT id_;
};

// The host program's application object: the process's own, else one made for the process's life.
CWinApp* HostApplication() {
  AFX_MODULE_STATE* state = AfxGetAppModuleState();
  // The static initializer runs once, at the first call, so at most one application object is made
  // here, and none if the module state already has one.
  static CWinApp* const made = state->m_pCurrentWinApp ? nullptr : new CWinApp(nullptr, state);
  (void)made;
  return state->m_pCurrentWinApp;
}

}  // namespace

// frame_ is a plain back pointer: HostFrame owns this object through wnd_, so the frame is there
// as long as the window object is.
class HostFrame::Window final : public CWnd {
 public:
  explicit Window(HostFrame* frame) : frame_(frame) {}

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    // A control's notice is for the control's own parent.
    if (lParam && HIWORD(wParam) != 0) return CWnd::OnCommand(wParam, lParam);
    // A menu item (lParam 0) gets here, and so does a control notice with code 0 such as
    // BN_CLICKED; EN_CHANGE (0x0300) took the branch above. The low word is the command id, and a
    // command nobody took falls back to the base class.
    return frame_->RouteCommand(LOWORD(wParam)) ? TRUE : CWnd::OnCommand(wParam, lParam);
  }

 private:
  HostFrame* frame_;
};

HostFrame::HostFrame(HostInstance* host, bool erpFrame)
    : host_(host), erpFrame_(erpFrame), wnd_(std::make_unique<Window>(this)) {}

// out is written once the window exists. On failure the caller's pointer stays as it was and the
// local unique_ptr destroys the half-made frame.
HRESULT HostFrame::Create(HostInstance* host, bool erpFrame, std::unique_ptr<HostFrame>* out) {
  if (!host || !out) return E_POINTER;
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = kFrameClass;
  RegisterClass(&wc);  // FALSE once it exists: the first registration stays
  std::unique_ptr<HostFrame> frame(new HostFrame(host, erpFrame));
  if (!frame->wnd_->CreateEx(0, kFrameClass, "esf", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 800, 600,
                             nullptr, nullptr))
    return E_FAIL;
  frame->window_ = frame->wnd_->m_hWnd;
  // The first frame is the main window, as long as it lives.
  if (CWinApp* app = HostApplication(); app && !app->m_pMainWnd) app->m_pMainWnd = frame->wnd_.get();
  *out = std::move(frame);
  return S_OK;
}

HostFrame::~HostFrame() {
  // Services close first, while the parent window of their views still exists.
  CloseAll();
  // Cleared only if it is this frame's window, as another frame may be the main one; otherwise the
  // application would keep a pointer to a destroyed object.
  if (CWinApp* app = AfxGetAppModuleState()->m_pCurrentWinApp; app && app->m_pMainWnd == wnd_.get())
    app->m_pMainWnd = nullptr;
  // The handle is null when CreateEx failed in Create.
  if (wnd_->m_hWnd) wnd_->DestroyWindow();
}

HRESULT HostFrame::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  IUnknown* answer = nullptr;
  // COM identity needs the same IUnknown pointer for each request, so IUnknown is tied to the
  // IVktWnd base. A service can tell the two kinds of frame apart by asking for IErpFrame, which
  // is refused unless the frame was created with erpFrame.
  if (riid == IID_IUnknown || riid == IID_IVktWnd || riid == IID_IOleWindow)
    answer = static_cast<IVktWnd*>(this);
  else if (riid == IID_IVktFrame)
    answer = static_cast<IVktFrame*>(this);
  else if (riid == IID_IErpFrame && erpFrame_)
    answer = static_cast<IErpFrame*>(this);
  if (!answer) return E_NOINTERFACE;
  answer->AddRef();
  *ppv = answer;
  return S_OK;
}

HRESULT HostFrame::GetWindow(HWND* window) {
  if (!window) return E_POINTER;
  *window = window_;
  return S_OK;
}

// ---- what the active service puts into the frame ---------------------------------------------------

HRESULT HostFrame::AddMenu(HMENU menu) {
  // A new menu replaces the earlier one, and a null menu just empties the list. The entries are
  // copies, so they do not depend on the HMENU afterwards.
  menu_.clear();
  if (menu) FlattenMenu(menu, 0, &menu_);
  return S_OK;
}

// Appends without looking for a duplicate id. The bitmap is ignored, and of the drop-down menu
// only its presence is kept.
HRESULT HostFrame::AddToolItem(LONG id, void*, HMENU dropDown, BSTR text, LONG style) {
  tools_.push_back({id, _com_util::BstrToUtf8(text), style, dropDown != nullptr});
  return S_OK;
}

HRESULT HostFrame::AddPaneItem(LONG id, BSTR text, LONG style) {
  panes_.push_back({id, _com_util::BstrToUtf8(text), style});
  return S_OK;
}

void HostFrame::ClearShown() {
  menu_.clear();
  tools_.clear();
  panes_.clear();
  erpMenu_.clear();
  erpTools_.clear();
  erpAssoc_.clear();
  erpFilters_.clear();
  title_.clear();
}

// Appends to the lists, so ClearShown has to run first. A failed count skips its list, and an item
// that fails or comes back null is left out: of three functions with the second failing, those at
// 0 and 2 are kept. Strings are copied, so the entries do not depend on the service's records.
void HostFrame::ReadDefinitions(IErpService* service) {
  LONG count = 0;
  if (SUCCEEDED(service->GetFunctionCount(&count)))
    for (LONG i = 0; i < count; ++i) {
      tagErpFunctionData* f = nullptr;
      if (SUCCEEDED(service->GetFunction(i, &f)) && f)
        erpMenu_.push_back({f->lOperationType, f->lOperationId, Wide(f->bstrStrId), Wide(f->bstrCaption),
                            Wide(f->bstrParam), f->lParentPos, f->lStyle});
    }
  if (SUCCEEDED(service->GetToolCount(&count)))
    for (LONG i = 0; i < count; ++i) {
      tagErpToolData* t = nullptr;
      if (SUCCEEDED(service->GetTool(i, &t)) && t)
        erpTools_.push_back({t->lOperationType, t->lOperationId, Wide(t->bstrStrId), Wide(t->bstrCaption),
                             Wide(t->bstrParam), t->lParentPos, t->lStyle});
    }
  if (SUCCEEDED(service->GetAssocSvcCount(&count)))
    for (LONG i = 0; i < count; ++i) {
      tagErpAssocSvcData* a = nullptr;
      // The string id, parameter and parent have no source in this record; they are filled with
      // empty strings and 0 to fit FrameOperation.
      if (SUCCEEDED(service->GetAssocSvc(i, &a)) && a)
        erpAssoc_.push_back(
            {a->lType, a->lObjectId, std::wstring(), Wide(a->bstrCaption), std::wstring(), 0, a->lStyle});
    }
  if (SUCCEEDED(service->GetFilterCount(&count)))
    for (LONG i = 0; i < count; ++i) {
      tagErpSvcFilterData* f = nullptr;
      if (SUCCEEDED(service->GetFilter(i, &f)) && f)
        erpFilters_.push_back({f->lFilterId, Wide(f->bstrName), Wide(f->bstrSql)});
    }
  CComBSTR title;
  if (SUCCEEDED(service->GetTitle(&title))) title_ = Wide(title);
}

// ---- opening and activating services -----------------------------------------------------------------

HRESULT HostFrame::ModuleOfClass(REFCLSID clsid, LONG* module) {
  *module = 0;
  LPOLESTR progId = nullptr;
  // Without a ProgID there is nothing to look up in ui_Modul, which counts as having no module
  // rather than as an error.
  if (FAILED(ProgIDFromCLSID(clsid, &progId)) || !progId) return S_FALSE;
  const std::wstring name(progId);
  // ProgIDFromCLSID hands over ownership of the string. It is freed as soon as name holds a copy,
  // because the query below may throw.
  CoTaskMemFree(progId);
  try {
    *module =
        VariantToLong(QueryValue(host_->DataServices()->Database()->Plain(),
                                 L"SELECT uim_Id FROM ui_Modul WHERE uim_ProgId = ?", {_variant_t(name.c_str())}));
    return *module > 0 ? S_OK : S_FALSE;
  } catch (const _com_error& e) {
    // The exception becomes an HRESULT here, so Open can stop on it like on any other failed step.
    return KeepErrorInfo(e);
  }
}

// The steps build on each other: the service gets its data factory and context in Init, then its
// module id, and only then creates its view, which can therefore rely on both. The first failing
// required step ends the opening.
HRESULT HostFrame::Open(REFCLSID clsid, VARIANT context, OpenService* out) {
  CComPtr<IUnknown> unknown;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&unknown.p));
  if (FAILED(hr)) return hr;
  hr = OleRun(unknown);
  if (FAILED(hr)) return hr;
  OpenService s;
  s.unknown = unknown;
  // Both this interface and the view interface are required; a class lacking either cannot be
  // opened here.
  hr = unknown->QueryInterface(IID_IVktService, reinterpret_cast<void**>(&s.service.p));
  if (SUCCEEDED(hr)) hr = unknown->QueryInterface(IID_IVktServiceView, reinterpret_cast<void**>(&s.view.p));
  if (FAILED(hr)) return hr;
  // A service without IVktRefresh hears no change notices: s.refresh stays null and it is not registered.
  (void)unknown->QueryInterface(IID_IVktRefresh, reinterpret_cast<void**>(&s.refresh.p));
  hr = s.service->Init(host_->Factory(), context);
  if (FAILED(hr)) return hr;
  CComPtr<IErpService> erp;
  if (SUCCEEDED(unknown->QueryInterface(IID_IErpService, reinterpret_cast<void**>(&erp.p)))) {
    // A module read wrongly would keep the window's settings under another module's key.
    LONG module = 0;
    hr = ModuleOfClass(clsid, &module);
    if (FAILED(hr)) return hr;
    // ModuleOfClass answers S_FALSE for a class without a module, which is no failure: module
    // stays 0 and the service opens without this call.
    if (module > 0 && FAILED(hr = erp->SetModuleId(module))) return hr;
  }
  hr = s.view->Create(static_cast<IVktWnd*>(this), static_cast<IVktInstance*>(host_));
  if (FAILED(hr)) return hr;
  // Registered last, so a service whose view could not be created does not enter the host's
  // refresh list.
  if (s.refresh) host_->RegisterService(s.refresh);
  *out = s;
  return S_OK;
}

// The service must already be in open_, because active_ holds no reference and the other methods
// search open_ for it. Activating the service that is already active skips the step-aside loop but
// still clears and refills what the frame shows.
HRESULT HostFrame::Activate(OpenService& service) {
  if (active_ && !service.unknown.IsEqualObject(active_)) {
    for (OpenService& other : open_) {
      if (!other.unknown.IsEqualObject(active_)) continue;
      // The frame shows one service at a time: the other steps aside whatever it answers.
      (void)other.view->DeactivateView();
      ShowView(other, false);
      if (other.refresh) (void)other.refresh->SetActive(0);
    }
  }
  // Sits between the old service's deactivation and the new one's activation, so that whatever the
  // new service adds during ActivateView stays.
  ClearShown();
  active_ = service.unknown;
  ShowView(service, true);
  HRESULT hr = service.view->ActivateView();
  // The view's own activation, above, is what the caller hears of; the flag only lets notices through.
  if (service.refresh) (void)service.refresh->SetActive(1);
  // Runs even when ActivateView failed, whose result is still returned. A service without
  // IErpService leaves the definition lists empty.
  if (erpFrame_) {
    CComPtr<IErpService> erp;
    if (SUCCEEDED(service.unknown->QueryInterface(IID_IErpService, reinterpret_cast<void**>(&erp.p))))
      ReadDefinitions(erp);
  }
  return hr;
}

// The active service's view fills the frame's client area; the others are hidden.
void HostFrame::ShowView(OpenService& service, bool show) {
  HWND view = nullptr;
  if (FAILED(service.view->GetWindow(&view)) || !view) return;
  if (show) {
    RECT client{};
    GetClientRect(window_, &client);
    // Client coordinates start at 0,0, so right and bottom are the width and height: a client area
    // of 780 by 560 gives exactly those values. The view is sized before it is shown.
    SetWindowPos(view, nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ShowWindow(view, show ? SW_SHOW : SW_HIDE);
}

HRESULT HostFrame::ActivateServiceCLSID(REFCLSID clsid, VARIANT context) {
  // The comparison is with S_OK itself, since S_FALSE would pass a SUCCEEDED test and bring up the
  // wrong service.
  for (OpenService& s : open_)
    if (s.service->IsSameService(clsid, context) == S_OK) return Activate(s);
  OpenService opened;
  HRESULT hr = Open(clsid, context, &opened);
  if (FAILED(hr)) {
    // The opening's failure is the answer; the view made for it goes whatever its removal says.
    if (opened.view) (void)opened.view->Destroy();
    return hr;
  }
  // Stored before activation, and Activate is given the stored element: active_ relies on the
  // reference open_ holds.
  open_.push_back(opened);
  return Activate(open_.back());
}

// Having no active service is S_OK with null, so the caller must test the pointer; a non-null one
// carries a reference to release.
HRESULT HostFrame::GetActiveService(IUnknown** view) {
  if (!view) return E_POINTER;
  *view = active_;
  if (active_) active_->AddRef();
  return S_OK;
}

void HostFrame::CloseService(IUnknown* service) {
  auto it =
      std::find_if(open_.begin(), open_.end(), [&](const OpenService& s) { return s.unknown.IsEqualObject(service); });
  // A service that is not open is ignored, so closing one twice does nothing the second time.
  if (it == open_.end()) return;
  // The copy keeps the object alive after the erase, so service and active_ stay valid for the
  // calls below. Being out of open_ already, the service cannot be found by a command or second
  // close arriving while it shuts down.
  OpenService closing = *it;
  open_.erase(it);
  if (closing.unknown.IsEqualObject(active_)) {
    // A closing service goes whatever it answers: the frame forgets it either way.
    (void)closing.view->DeactivateView();
    // No other service moves up in its place; until the next activation RunCommand answers E_FAIL.
    active_ = nullptr;
    ClearShown();
  }
  // Comes before Destroy, so a refresh round started from then on does not reach a service whose
  // view is gone.
  if (closing.refresh) host_->UnregisterService(closing.refresh);
  (void)closing.view->Destroy();  // as above: the frame forgets it either way
}

void HostFrame::CloseAll() {
  while (!open_.empty()) CloseService(open_.back().unknown);
}

// ---- commands and operations ---------------------------------------------------------------------------

HRESULT HostFrame::RunCommand(UINT id) {
  for (OpenService& s : open_) {
    if (!s.unknown.IsEqualObject(active_)) continue;
    // The view's answer is passed on unchanged, so S_FALSE reaches RouteCommand as not handled.
    if (id != ID_HELP) return s.view->OnCmd(id, 0);
    // The frame's help menu item asks the active service's window for help, as F1 there would.
    HWND window = nullptr;
    const HRESULT hr = s.view->GetWindow(&window);
    if (FAILED(hr)) return hr;
    SendMessage(window, WM_HELP, 0, 0);
    return S_OK;
  }
  return E_FAIL;
}

bool HostFrame::RouteCommand(UINT id) {
  if (!active_ || !id) return false;
  bool enabled = true, handled = false;
  // A disabled command counts as taken, which keeps Window from passing it to the base class. If
  // the query fails or nobody answered it, the command is still tried below.
  if (SUCCEEDED(CommandState(id, &enabled, &handled)) && handled && !enabled) return true;
  // The service tells of its own failures; what it answers is whether it had a handler.
  return RunCommand(id) == S_OK;
}

HRESULT HostFrame::CommandState(UINT id, bool* enabled, bool* handled) {
  // Without an active service both outputs keep the caller's values and the result is E_FAIL.
  if (!enabled || !handled) return E_POINTER;
  for (OpenService& s : open_) {
    if (!s.unknown.IsEqualObject(active_)) continue;
    CommandStateObject state(id);
    // S_OK alone means that a handler answered; S_FALSE gives handled false, yet the method itself
    // returns S_OK.
    const HRESULT hr = s.view->OnUpdateCmdUI(id, &state);
    *handled = hr == S_OK;
    *enabled = state.enabled;
    return FAILED(hr) ? hr : S_OK;
  }
  return E_FAIL;
}

HRESULT HostFrame::RunOperation(const FrameOperation& operation) {
  if (!active_) return E_FAIL;
  CComPtr<IErpService> erp;
  HRESULT hr = active_->QueryInterface(IID_IErpService, reinterpret_cast<void**>(&erp.p));
  if (FAILED(hr)) return hr;
  CComBSTR name(operation.strId.c_str());
  CComBSTR param;
  if (!operation.param.empty()) param = operation.param.c_str();
  // An empty id or parameter goes out as a null BSTR: param stays null unless assigned, while name
  // is allocated even for empty text and so is swapped for nullptr.
  return erp->ExecuteOperation(operation.type, operation.id, operation.strId.empty() ? nullptr : name.m_str, param);
}

// The service's choice counts only if erpFilters_ lists it: with filters 3 and 7, a choice of 7
// gives 7 and a choice of 9 gives 0. ReadDefinitions fills that list, so a frame created without
// erpFrame reports 0.
HRESULT HostFrame::SelectedFilter(LONG* id) {
  if (!id) return E_POINTER;
  *id = 0;
  if (!active_) return E_FAIL;
  CComPtr<IErpService> erp;
  HRESULT hr = active_->QueryInterface(IID_IErpService, reinterpret_cast<void**>(&erp.p));
  LONG chosen = 0;
  if (SUCCEEDED(hr)) hr = erp->GetSelectedFilter(&chosen);
  if (FAILED(hr)) return hr;
  // None chosen yet is no filter either.
  if (std::any_of(erpFilters_.begin(), erpFilters_.end(), [&](const FrameFilter& f) { return f.id == chosen; }))
    *id = chosen;
  return S_OK;
}

HRESULT HostFrame::SelectFilter(LONG id) {
  if (!active_) return E_FAIL;
  CComPtr<IErpService> erp;
  HRESULT hr = active_->QueryInterface(IID_IErpService, reinterpret_cast<void**>(&erp.p));
  // The id goes to the service as it is, without a look at erpFilters_; the service's answer is
  // the result.
  return SUCCEEDED(hr) ? erp->SelectFilter(id) : hr;
}

HRESULT HostFrame::GetSchemeOverride(IUnknown** override) {
  if (!override) return E_POINTER;
  *override = nullptr;
  // S_FALSE passes a SUCCEEDED test, so a caller has to look at the null pointer to see that there
  // is no override.
  return S_FALSE;
}

HRESULT HostFrame::ExecuteOperation(LONG, LONG, BSTR, BSTR) { return E_NOTIMPL; }

}  // namespace esf::host
