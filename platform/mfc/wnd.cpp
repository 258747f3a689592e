// CCmdTarget, CCmdUI and CWnd: message maps, command routing and the window objects.
#include "platform/mfc/wnd.h"

#include <memory>
#include <unordered_map>

#include "platform/base/parse_number.h"
#include "platform/base/scope_exit.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/ui_actions.h"
#include "platform/mfc/ui_driver.h"
#include "platform/mfc/window_impl.h"

using namespace mfc_impl;

namespace {
// The object waiting for its window on this thread. AfxHookWindowCreate sets it, and the next
// CreationHook on the same thread takes it and clears it.
thread_local CWnd* t_wndInit = nullptr;
// The message this thread is handling now. AfxWndProc fills it and Default() reads it, so a
// handler can pass on its message without having the raw parameters.
thread_local MSG t_lastMsg{};
// Depth count shared by Begin/EndWaitCursor and CWaitCursor. Unlike the two variables above it is
// one count for the whole process, not one per thread.
int g_waitCursor = 0;

// Wrappers handed out by FromHandle for windows without an object of their own, one per handle and
// owned by this map. The map is allocated once and never deleted, so it can still be used while
// static objects are being destroyed.
std::unordered_map<HWND, std::unique_ptr<CWnd>>& Temps() {
  static auto* temps = new std::unordered_map<HWND, std::unique_ptr<CWnd>>;
  return *temps;
}

// Commands and notifications must match the code exactly and the id by inclusive range: an entry
// with nID 100 and nLastID 110 accepts 105 and 110 but not 111. For other messages code and id are
// ignored, and the entry must carry the plain message signature.
bool Matches(const AFX_MSGMAP_ENTRY& e, UINT nMsg, UINT nCode, UINT nID) {
  if (e.nMessage != nMsg) return false;
  if (nMsg == WM_COMMAND || nMsg == WM_NOTIFY) return e.nCode == nCode && nID >= e.nID && nID <= e.nLastID;
  return e.nSig == AfxSig_msg;
}
}  // namespace

namespace mfc_impl {
void CreationHook(HWND hwnd) {
  CWnd* w = t_wndInit;
  if (!w) return;
  // Cleared before anything else happens, so that a second window created during this creation is
  // not bound to the same object.
  t_wndInit = nullptr;
  HWND__* r = Rec(hwnd);
  w->m_hWnd = hwnd;
  r->wnd = w;
  // The procedure the window had so far is kept as the object's fallback, which
  // CWnd::DefWindowProc calls for messages the object does not handle. It must be saved before
  // AfxWndProc takes its place.
  w->m_pfnSuper = r->proc;
  r->proc = &AfxWndProc;
}

// Drops the temporary wrapper of a window. Pointers obtained earlier from FromHandle for this
// handle dangle afterwards, unless they point to a permanent object.
void FreeHook(HWND hwnd) {
  auto& t = Temps();
  auto it = t.find(hwnd);
  if (it != t.end()) {
    // With the handle cleared, the wrapper's destructor skips its window check and leaves the real
    // window alone.
    it->second->m_hWnd = nullptr;
    t.erase(it);
  }
}
}  // namespace mfc_impl

void AfxHookWindowCreate(CWnd* wnd) { t_wndInit = wnd; }
// TRUE means the object was still waiting, so no window took it between hook and unhook. Clearing
// it here keeps a failed creation from binding the object to some later window.
BOOL AfxUnhookWindowCreate() {
  bool was = t_wndInit != nullptr;
  t_wndInit = nullptr;
  return was ? TRUE : FALSE;
}

LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* w = CWnd::FromHandlePermanent(hwnd);
  // A window can keep this procedure after Detach has removed its object; its messages then go to
  // the procedure of its class.
  if (!w) return CallWindowProc(GetClassWndProc(hwnd), hwnd, message, wParam, lParam);
  // Messages nest: a handler may send another message before it calls Default(). Putting the saved
  // message back on every way out, exceptions included, makes Default() in the outer handler see
  // its own message again.
  const ScopeExit restore([saved = t_lastMsg] { t_lastMsg = saved; });
  t_lastMsg = MSG{hwnd, message, wParam, lParam, 0, POINT{0, 0}};
  try {
    return w->WindowProc(message, wParam, lParam);
  } catch (CException* e) {
    // As MFC does: a framework exception escaping a handler is reported, not propagated.
    e->ReportError();
    // MFC exceptions are thrown as pointers and freed through Delete(). The sender of the message
    // gets 0 as its result.
    e->Delete();
    return 0;
  }
}

// Offers a message to the target window's object, then to the objects of its parents, until one
// takes it. This is how a dialog sees keys meant for its controls.
BOOL AfxPreTranslateMessage(MSG* msg) {
  if (!msg) return FALSE;
  for (HWND h = msg->hwnd; h && IsWindow(h);) {
    if (CWnd* w = CWnd::FromHandlePermanent(h))
      if (w->PreTranslateMessage(msg)) return TRUE;
    // A handler may have destroyed the window even though it answered FALSE, so it is checked
    // again before its style is read. The climb ends at the first window that is not a child, so a
    // popup's messages do not reach its owner.
    if (!IsWindow(h) || !(GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD)) break;
    h = GetParent(h);
  }
  return FALSE;
}

// ---- CCmdTarget ----------------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  // The root map holds just the end marker and has no base getter, which is what ends the walk in
  // FindMessageEntry.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}
const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Searches from the most derived class towards the root and returns the first match, so an entry
// in a derived class hides one for the same message in its base. Within a map, the earlier entry
// wins.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(const AFX_MSGMAP* map, UINT nMsg, UINT nCode, UINT nID) {
  for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e && e->nSig != AfxSig_end; ++e)
      if (Matches(*e, nMsg, nCode, nID)) return e;
  }
  return nullptr;
}

// Runs the handler of an entry and answers whether the command counts as handled; FALSE lets the
// caller go on to another target. The entry's signature decides how that answer is found.
BOOL CCmdTarget::DispatchCmdMsg(CCmdTarget* target, UINT nID, int nCode, const AFX_MSGMAP_ENTRY* entry, void* pExtra) {
  AFX_MSGCALL call{0, 0, 0, nID, nCode, pExtra};
  switch (entry->nSig) {
    case AfxSig_cmdui: {
      auto* ui = static_cast<CCmdUI*>(pExtra);
      // An update handler declines by setting this flag to TRUE. It is cleared beforehand so that
      // a plain handler counts as handled, and cleared again afterwards so that a refusal does not
      // carry over to the next target.
      ui->m_bContinueRouting = FALSE;
      entry->pfn(target, call);
      BOOL handled = !ui->m_bContinueRouting;
      ui->m_bContinueRouting = FALSE;
      return handled;
    }
    // The extended forms decide for themselves: a handler returning FALSE leaves the command
    // unhandled although it has run.
    case AfxSig_cmdex:
    case AfxSig_notifyex:
      return entry->pfn(target, call) ? TRUE : FALSE;
    default:
      entry->pfn(target, call);
      return TRUE;
  }
}

// Looks up a command, notification or update request in this object's own map. Routing to further
// targets is left to overrides.
BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  UINT nMsg = WM_COMMAND;
  UINT code = UINT(nCode);
  // For notifications nCode packs two values: WM_NOTIFY in the high word and the 16-bit
  // notification code in the low word, as OnNotify builds it. The update code is tested first
  // because it is looked up whole, not split.
  if (nCode != CN_UPDATE_COMMAND_UI && HIWORD(UINT(nCode)) == WM_NOTIFY) {
    nMsg = WM_NOTIFY;
    code = LOWORD(UINT(nCode));
  } else if (nCode != CN_UPDATE_COMMAND_UI) {
    code = LOWORD(UINT(nCode));
  }
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(GetMessageMap(), nMsg, code, nID);
  if (!e) return FALSE;
  // With pHandlerInfo the call is a query: it reports who would handle the command and does not
  // run the handler. DoUpdate relies on this.
  if (pHandlerInfo) {
    pHandlerInfo->pTarget = this;
    pHandlerInfo->pEntry = e;
    return TRUE;
  }
  return DispatchCmdMsg(this, nID, nCode, e, pExtra);
}

void CCmdTarget::BeginWaitCursor() { ++g_waitCursor; }
void CCmdTarget::EndWaitCursor() {
  // The count stops at zero, so an extra End call does not make a later Begin ineffective.
  if (g_waitCursor > 0) --g_waitCursor;
}
void CCmdTarget::RestoreWaitCursor() {}
int AfxWaitCursorDepth() { return g_waitCursor; }
CWaitCursor::CWaitCursor() { ++g_waitCursor; }
CWaitCursor::~CWaitCursor() {
  if (g_waitCursor > 0) --g_waitCursor;
}

// ---- CCmdUI --------------------------------------------------------------------------------------
void CCmdUI::Enable(BOOL on) {
  // A menu takes precedence over a control. Items are addressed by position, so m_nIndex must be
  // the item's place in this menu, not its command id.
  if (m_pMenu && m_pMenu->m_hMenu) {
    ::EnableMenuItem(m_pMenu->m_hMenu, m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
  } else if (m_pOther) {
    m_pOther->EnableWindow(on);
  }
  // Set even when there is no menu or control, because DoUpdate reads it to learn that a handler
  // has already decided the state.
  m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int check) {
  if (m_pMenu && m_pMenu->m_hMenu) {
    ::CheckMenuItem(m_pMenu->m_hMenu, m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
  } else if (m_pOther) {
    m_pOther->SendMessage(BM_SETCHECK, WPARAM(check));
  }
}

// A radio item gets the same mark as a checked one; unmarking the other items of the group is up
// to the caller.
void CCmdUI::SetRadio(BOOL on) { SetCheck(on ? 1 : 0); }

void CCmdUI::SetText(LPCTSTR text) {
  if (m_pMenu && m_pMenu->m_hMenu) {
    // ModifyMenu replaces the flags together with the text, so the grayed, disabled and checked
    // bits are read first and passed back in. Without them a new text would enable and uncheck the
    // item.
    UINT state = ::GetMenuState(m_pMenu->m_hMenu, m_nIndex, MF_BYPOSITION);
    ::ModifyMenu(m_pMenu->m_hMenu, m_nIndex,
                 MF_BYPOSITION | MF_STRING | (state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)), m_nID, text);
  } else if (m_pOther) {
    m_pOther->SetWindowText(text);
  }
}

// Asks the target to update this item and, if nobody does and the caller wants it, disables a
// command that has no handler.
BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler) {
  // Id 0, as separators have, and a missing target leave nothing to ask, and this counts as
  // handled.
  if (m_nID == 0 || !target) return TRUE;
  m_bEnableChanged = FALSE;
  BOOL handled = target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
  if (!handled && disableIfNoHandler && !m_bEnableChanged) {
    AFX_CMDHANDLERINFO info{nullptr, nullptr};
    // Queries for a command handler without running it. A command that has a handler but no update
    // handler therefore stays as it is, and just one with neither is disabled.
    if (!target->OnCmdMsg(m_nID, CN_COMMAND, this, &info)) Enable(FALSE);
  }
  return handled;
}

// ---- CWnd ----------------------------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
ON_WM_NCDESTROY()
ON_WM_DRAWITEM()
END_MESSAGE_MAP()

CWnd::~CWnd() {
  // Temporary wrappers fail this test, so deleting one does not destroy the window it stands for.
  // By the time this runs the derived parts are gone, so virtual calls made during the destruction
  // reach CWnd's versions; a derived class that needs its own PostNcDestroy must destroy its
  // window earlier.
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
    // A window still alive when its object goes: destroy it as MFC does.
    DestroyWindow();
  }
}

// Answers just the object bound by creation, Attach or subclassing, and null for a window without
// one. Unlike FromHandle it creates nothing.
CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
  HWND__* r = Rec(hwnd);
  return r ? r->wnd : nullptr;
}

// Answers the permanent object if there is one, else a temporary wrapper. The caller does not own
// the result and should not keep it, since FreeHook can delete a wrapper.
CWnd* CWnd::FromHandle(HWND hwnd) {
  if (!Rec(hwnd)) return nullptr;
  if (CWnd* w = FromHandlePermanent(hwnd)) return w;
  // Indexing inserts an empty slot for a new handle, which is filled below. Later calls find it
  // filled and return the same wrapper.
  auto& t = Temps()[hwnd];
  if (!t) {
    // The temporary object is of the control's own class, so that MFC's usual cast of GetDlgItem to
    // CComboBox* and the like is sound.
    switch (KindOf(hwnd)) {
      case Kind::Static:
        t = std::make_unique<CStatic>();
        break;
      case Kind::Edit:
        t = std::make_unique<CEdit>();
        break;
      case Kind::Button:
        t = std::make_unique<CButton>();
        break;
      case Kind::ComboBox:
        t = std::make_unique<CComboBox>();
        break;
      case Kind::ListBox:
        t = std::make_unique<CListBox>();
        break;
      case Kind::Tab:
        t = std::make_unique<CTabCtrl>();
        break;
      case Kind::Progress:
        t = std::make_unique<CProgressCtrl>();
        break;
      default:
        t = std::make_unique<CWnd>();
        break;
    }
    t->m_hWnd = hwnd;
  }
  return t.get();
}

BOOL CWnd::Attach(HWND hwnd) {
  HWND__* r = Rec(hwnd);
  // One window has at most one permanent object and one object at most one window; a call that
  // would break this on either side is refused and changes nothing.
  if (!r || r->wnd || m_hWnd) return FALSE;
  // The temporary wrapper goes before the permanent object is recorded, so that two objects do not
  // stand for the same window. The window procedure is not changed here: routing messages to the
  // map takes SubclassWindow.
  FreeHook(hwnd);
  r->wnd = this;
  m_hWnd = hwnd;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND h = m_hWnd;
  // The link is cleared only if it points to this object, so detaching a temporary wrapper leaves
  // a permanent object in place.
  if (HWND__* r = Rec(h))
    if (r->wnd == this) r->wnd = nullptr;
  m_hWnd = nullptr;
  return h;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
  if (!Attach(hwnd)) return FALSE;
  // Runs with m_hWnd already valid but before messages are redirected, so an override can adjust
  // the window while its old procedure still answers directly.
  PreSubclassWindow();
  m_pfnSuper =
      reinterpret_cast<WNDPROC>(::SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  if (!parent) return FALSE;
  HWND c = ::GetDlgItem(parent->m_hWnd, int(id));
  return c ? SubclassWindow(c) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
  // The old procedure must be put back before Detach clears m_hWnd, which is needed to reach the
  // window.
  if (m_pfnSuper) ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  return Detach();
}

// Makes a child window. The id travels in the menu argument, as Windows expects for children, and
// the rectangle becomes position and size: (10, 20, 110, 50) gives x 10, y 20, width 100 and
// height 30.
BOOL CWnd::Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id, void*) {
  return CreateEx(0, className, windowName, style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr, reinterpret_cast<HMENU>(uintptr_t(id)),
                  nullptr);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y, int cx, int cy,
                    HWND parent, HMENU menuOrId, LPVOID param) {
  // The values are gathered in a structure so that PreCreateWindow can change them; the creation
  // below reads them from there and no longer from the arguments.
  CREATESTRUCT cs{param, nullptr, menuOrId, parent, cy, cx, y, x, LONG(style), windowName, className, exStyle};
  if (!PreCreateWindow(cs)) {
    // No window will exist to send WM_NCDESTROY, so the final notification is made here. An
    // override may delete the object in it, hence no member is touched afterwards.
    PostNcDestroy();
    return FALSE;
  }
  // Hooked immediately before creation so that CreationHook binds this object while the window is
  // being made, and early messages such as WM_CREATE can reach its handlers.
  AfxHookWindowCreate(this);
  HWND h = ::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, DWORD(cs.style), cs.x, cs.y, cs.cx, cs.cy,
                            cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  AfxUnhookWindowCreate();
  return h ? TRUE : FALSE;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                    UINT id, LPVOID param) {
  return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr, reinterpret_cast<HMENU>(uintptr_t(id)),
                  param);
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  HWND h = m_hWnd;
  BOOL ok = ::DestroyWindow(h);
  // A temporary or detached object drops its handle too.
  if (m_hWnd == h && !::IsWindow(h)) m_hWnd = nullptr;
  return ok;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }
void CWnd::PreSubclassWindow() {}
void CWnd::PostNcDestroy() {}
void CWnd::DoDataExchange(CDataExchange*) {}

// The object's handlers come first; whatever they leave goes to the previous procedure or the
// system default through DefWindowProc.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

// Commands and notifications take their own routes through OnCommand and OnNotify; other messages
// are looked up in the map. FALSE means unhandled and leaves *pResult untouched.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  LRESULT result = 0;
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam)) return FALSE;
    if (pResult) *pResult = 1;
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    auto* nm = reinterpret_cast<NMHDR*>(lParam);
    if (!nm || !OnNotify(wParam, lParam, &result)) return FALSE;
    if (pResult) *pResult = result;
    return TRUE;
  }
  UINT lookup = message;
  int ctlType = 0;
  // The seven colour messages share one map entry, and the offset from the first tells the handler
  // the control type: WM_CTLCOLORMSGBOX gives 0, WM_CTLCOLOREDIT 1 and WM_CTLCOLORSTATIC 6.
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
    lookup = WM_CTLCOLOR;
    ctlType = int(message - WM_CTLCOLORMSGBOX);
  }
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(GetMessageMap(), lookup, 0, 0);
  if (!e) return FALSE;
  AFX_MSGCALL call{message, wParam, lParam, 0, ctlType, nullptr};
  result = e->pfn(this, call);
  if (pResult) *pResult = result;
  return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A window that was hooked or subclassed must go on to its former procedure. Calling the system
  // default directly would lose the behaviour of a built-in control.
  if (m_pfnSuper) return ::CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// A null lParam marks a menu item or accelerator; otherwise it is the handle of the control that
// sent the notification, and the code is in the high word of wParam.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT nID = LOWORD(wParam);
  auto ctrl = reinterpret_cast<HWND>(lParam);
  int nCode = HIWORD(wParam);
  if (!ctrl) {
    if (nID == 0) return FALSE;
    // A menu item or accelerator: a disabled command is swallowed.
    CTestCmdUI state;
    state.m_nID = nID;
    // The update handler is run against a stand-alone state object, so the enabled state is
    // current even if the menu was not refreshed. Returning TRUE for a disabled command also keeps
    // it from default processing.
    OnCmdMsg(nID, CN_UPDATE_COMMAND_UI, &state, nullptr);
    if (!state.m_bEnabled) return TRUE;
    nCode = CN_COMMAND;
  } else {
    if (CWnd* child = FromHandlePermanent(ctrl)) {
      LRESULT r = 0;
      // The control's own object may deal with its notification before the parent's map is
      // searched. The comparison with this avoids reflecting a message to the window that is
      // already handling it.
      if (child != this && child->OnChildNotify(WM_COMMAND, wParam, lParam, &r)) return TRUE;
    }
    // Checked after the reflection, so that a control without an id can still handle its own
    // notifications although no map entry is looked up for it.
    if (nID == 0) return FALSE;
  }
  return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

// Reflects to the sending control first, then searches the map. The header must not be null, which
// OnWndMsg checks before calling.
BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
  auto* nm = reinterpret_cast<NMHDR*>(lParam);
  if (CWnd* child = FromHandlePermanent(nm->hwndFrom))
    if (child != this && child->OnChildNotify(WM_NOTIFY, WPARAM(nm->idFrom), lParam, pResult)) return TRUE;
  AFX_NOTIFY notify{pResult, nm};
  // Packs code and message for OnCmdMsg to split again. NM_CLICK, which is -2, becomes 0xFFFE in
  // the low word with WM_NOTIFY, 0x4E, above it: 0x004EFFFE. The handler writes its answer through
  // notify.pResult.
  return OnCmdMsg(UINT(nm->idFrom), int(MAKELONG(WORD(nm->code), WM_NOTIFY)), &notify, nullptr);
}

BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) { return FALSE; }

BOOL CWnd::ContinueModal() { return m_bContinueModal ? TRUE : FALSE; }
// Records the result and lowers the flag; it does not destroy or hide the window. RunModalLoop
// returns the recorded value.
void CWnd::EndModalLoop(int result) {
  m_nModalResult = result;
  m_bContinueModal = false;
}

// Instead of pumping messages in a loop, it hands the window to the UI driver once and then
// settles the result.
int CWnd::RunModalLoop(DWORD) {
  m_bInModalLoop = true;
  // EndModalLoop may have been called before the loop starts, for example during dialog
  // initialisation; the driver is then not run.
  if (ContinueModal()) UiRunModal(m_hWnd);
  // Messages posted while the driver ran are delivered before the result is judged, since one of
  // them may still end the loop with a proper result.
  PumpPostedMessages();
  if (ContinueModal()) {
    // The driver left the window open: nobody can answer it any more.
    EndModalLoop(-1);
  }
  m_bInModalLoop = false;
  return m_nModalResult;
}

// TRUE moves data from the controls to the members, FALSE the other way. Failed validation arrives
// as a CUserException and turns into FALSE; exceptions of other types pass through to the caller.
BOOL CWnd::UpdateData(BOOL saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (CUserException* e) {
    e->Delete();
    return FALSE;
  }
  return TRUE;
}

// Passes on the current message with its original parameters, so changes a handler made to its own
// arguments have no effect here.
LRESULT CWnd::Default() {
  const MSG* m = GetCurrentMessage();
  return DefWindowProc(m->message, m->wParam, m->lParam);
}

// Points to this thread's live record, so its contents change when another message is handled;
// copy it to keep it.
const MSG* CWnd::GetCurrentMessage() { return &t_lastMsg; }

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendMessage(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::PostMessage(m_hWnd, message, wParam, lParam);
}
void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL deep) {
  for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c;) {
    // The next sibling is fetched before sending, because a handler may destroy the child and its
    // place in the list with it.
    HWND next = ::GetWindow(c, GW_HWNDNEXT);
    ::SendMessage(c, message, wParam, lParam);
    // The child is checked again since the message may have destroyed it. FromHandle supplies a
    // wrapper for children without an object, so the descent does not stop at them.
    if (deep && ::IsWindow(c)) FromHandle(c)->SendMessageToDescendants(message, wParam, lParam, deep);
    c = next;
  }
}

void CWnd::SetWindowText(LPCTSTR text) { ::SetWindowText(m_hWnd, text); }
int CWnd::GetWindowText(LPTSTR buffer, int max) const { return ::GetWindowText(m_hWnd, buffer, max); }
// The buffer has one character more than the text for the terminating zero, and is then cut to
// what was copied: for "abc" n is 3, the buffer 4 and the result 3 characters long.
void CWnd::GetWindowText(CString& text) const {
  int n = ::GetWindowTextLength(m_hWnd);
  std::string s(size_t(n) + 1, '\0');
  int got = ::GetWindowText(m_hWnd, s.data(), n + 1);
  s.resize(size_t(got < 0 ? 0 : got));
  text = s;
}
CString CWnd::GetWindowTextString() const {
  CString s;
  GetWindowText(s);
  return s;
}
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLength(m_hWnd); }

int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
// Returns the previous id.
int CWnd::SetDlgCtrlID(int id) { return int(::SetWindowLongPtr(m_hWnd, GWLP_ID, id)); }
// Null if there is no such control. The result may be a temporary wrapper, so it is meant for
// immediate use.
CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
void CWnd::GetDlgItem(int id, HWND* out) const {
  if (out) *out = ::GetDlgItem(m_hWnd, id);
}
// With onlyPermanent a window that is found but has no object of its own gives null, just like a
// missing one.
CWnd* CWnd::GetDescendantWindow(int id, BOOL onlyPermanent) const {
  HWND h = FindDescendant(m_hWnd, id);
  if (!h) return nullptr;
  return onlyPermanent ? FromHandlePermanent(h) : FromHandle(h);
}
void CWnd::SetDlgItemText(int id, LPCTSTR text) { ::SetDlgItemText(m_hWnd, id, text); }
int CWnd::GetDlgItemText(int id, CString& text) const {
  // Emptied first, so that a missing control yields an empty text and length 0 rather than the
  // caller's old contents.
  text.Empty();
  if (CWnd* c = GetDlgItem(id)) c->GetWindowText(text);
  return text.GetLength();
}
void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned) {
  CString s;
  // The same bits print differently: 0xFFFFFFFF is written as -1 when signed and as 4294967295
  // when not.
  if (isSigned)
    s.Format("%d", int(value));
  else
    s.Format("%u", value);
  SetDlgItemText(id, s);
}
// 0 is both a valid value and the answer on failure, so callers that care must pass ok.
UINT CWnd::GetDlgItemInt(int id, BOOL* ok, BOOL isSigned) const {
  CString s;
  GetDlgItemText(id, s);
  s.Trim();
  // A number past what the field holds is no number for it, not one wrapped to fit.
  const std::string_view text(s.GetString(), size_t(s.GetLength()));
  int number = 0;
  UINT value = 0;
  const bool good = isSigned ? ParseWholeNumber<int>(text, &number) : ParseWholeNumber<UINT>(text, &value);
  if (ok) *ok = good ? TRUE : FALSE;
  if (!good) return 0;
  // A negative number is returned as its unsigned bit pattern: "-5" gives 4294967291, and
  // converting that back to int gives -5.
  return isSigned ? UINT(number) : value;
}
void CWnd::CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
UINT CWnd::IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
void CWnd::CheckRadioButton(int first, int last, int check) { ::CheckRadioButton(m_hWnd, first, last, check); }
// Tries the ids in ascending order, both ends included, and returns the first one checked; 0 means
// none is.
int CWnd::GetCheckedRadioButton(int first, int last) const {
  for (int id = first; id <= last; ++id)
    if (::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED) return id;
  return 0;
}
LRESULT CWnd::SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendDlgItemMessage(m_hWnd, id, message, wParam, lParam);
}
CWnd* CWnd::GetNextDlgTabItem(CWnd* control, BOOL previous) const {
  return FromHandle(::GetNextDlgTabItem(m_hWnd, control ? control->m_hWnd : nullptr, previous));
}
CWnd* CWnd::GetNextDlgGroupItem(CWnd* control, BOOL previous) const {
  return FromHandle(::GetNextDlgGroupItem(m_hWnd, control ? control->m_hWnd : nullptr, previous));
}

BOOL CWnd::ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
CWnd* CWnd::GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }
DWORD CWnd::GetStyle() const { return DWORD(::GetWindowLongPtr(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return DWORD(::GetWindowLongPtr(m_hWnd, GWL_EXSTYLE)); }
// Bits are removed before others are added, so a bit given in both ends up set: 0x5 with 0x1
// removed and 0x3 added becomes 0x7.
BOOL CWnd::ModifyStyle(HWND hwnd, DWORD remove, DWORD add, UINT flags) {
  DWORD style = DWORD(::GetWindowLongPtr(hwnd, GWL_STYLE));
  DWORD next = (style & ~remove) | add;
  // FALSE says that the style was already as wanted, not that something failed.
  if (style == next) return FALSE;
  ::SetWindowLongPtr(hwnd, GWL_STYLE, LONG_PTR(next));
  // The zero position and size are ignored because of the fixed flags. The caller's flags,
  // typically SWP_FRAMECHANGED, decide what happens beyond that; with flags 0 this step is
  // skipped.
  if (flags) ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
  return TRUE;
}
BOOL CWnd::ModifyStyleEx(HWND hwnd, DWORD remove, DWORD add, UINT flags) {
  DWORD style = DWORD(::GetWindowLongPtr(hwnd, GWL_EXSTYLE));
  DWORD next = (style & ~remove) | add;
  if (style == next) return FALSE;
  ::SetWindowLongPtr(hwnd, GWL_EXSTYLE, LONG_PTR(next));
  if (flags) ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
  return TRUE;
}
BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) { return ModifyStyle(m_hWnd, remove, add, flags); }
BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) { return ModifyStyleEx(m_hWnd, remove, add, flags); }
BOOL CWnd::IsChild(const CWnd* wnd) const { return wnd ? ::IsChild(m_hWnd, wnd->m_hWnd) : FALSE; }
void CWnd::SetRedraw(BOOL redraw) { SendMessage(WM_SETREDRAW, WPARAM(redraw)); }

CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
// Returns the former parent, not the new one; null as newParent is passed on as a null handle.
CWnd* CWnd::SetParent(CWnd* newParent) {
  return FromHandle(::SetParent(m_hWnd, newParent ? newParent->m_hWnd : nullptr));
}
CWnd* CWnd::GetOwner() const {
  HWND__* r = Rec(m_hWnd);
  if (!r) return nullptr;
  // An owner set by SetOwner takes precedence; without one, the parent serves as owner. Passing
  // null to SetOwner restores this fallback.
  return FromHandle(r->owner ? r->owner : ::GetParent(m_hWnd));
}
void CWnd::SetOwner(CWnd* owner) {
  if (HWND__* r = Rec(m_hWnd)) r->owner = owner ? owner->m_hWnd : nullptr;
}
CWnd* CWnd::GetTopLevelParent() const { return FromHandle(GetAncestorTopLevel(m_hWnd)); }
CWnd* CWnd::GetWindow(UINT cmd) const { return FromHandle(::GetWindow(m_hWnd, cmd)); }
CWnd* CWnd::GetNextWindow(UINT cmd) const { return FromHandle(::GetWindow(m_hWnd, cmd)); }
CWnd* CWnd::GetTopWindow() const { return FromHandle(::GetTopWindow(m_hWnd)); }
CWnd* CWnd::GetSafeOwner(CWnd* parent, HWND* top) {
  // Without a given parent the active window is used. Either is then raised to its top-level
  // window, so that a modal dialog is not owned by a mere child control.
  HWND h = parent ? parent->m_hWnd : ::GetActiveWindow();
  h = h ? GetAncestorTopLevel(h) : nullptr;
  if (top) *top = h;
  return FromHandle(h);
}
CString CWnd::GetClassNameOf(HWND hwnd) { return CString(GetWindowClassName(hwnd)); }

void CWnd::GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
void CWnd::GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
void CWnd::MoveWindow(int x, int y, int cx, int cy, BOOL repaint) { ::MoveWindow(m_hWnd, x, y, cx, cy, repaint); }
void CWnd::MoveWindow(LPCRECT rect, BOOL repaint) {
  if (rect) ::MoveWindow(m_hWnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}
BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
  // A null insertAfter means the top of the order, so callers who want to keep the order must pass
  // SWP_NOZORDER.
  HWND after = insertAfter ? insertAfter->m_hWnd : HWND_TOP;
  return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, flags);
}
void CWnd::ScreenToClient(LPPOINT pt) const { ::ScreenToClient(m_hWnd, pt); }
// Converts the two corners as separate points. The casts rely on left and top, and right and
// bottom, lying next to each other in RECT as x and y do in POINT.
void CWnd::ScreenToClient(LPRECT rect) const {
  ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&rect->left));
  ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&rect->right));
}
void CWnd::ClientToScreen(LPPOINT pt) const { ::ClientToScreen(m_hWnd, pt); }
void CWnd::ClientToScreen(LPRECT rect) const {
  ::ClientToScreen(m_hWnd, reinterpret_cast<POINT*>(&rect->left));
  ::ClientToScreen(m_hWnd, reinterpret_cast<POINT*>(&rect->right));
}
// The rectangle is treated as an array of two points. A null target means screen coordinates.
void CWnd::MapWindowPoints(CWnd* to, LPRECT rect) const {
  ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : nullptr, reinterpret_cast<POINT*>(rect), 2);
}
void CWnd::MapWindowPoints(CWnd* to, LPPOINT points, UINT count) const {
  ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : nullptr, points, count);
}
// Centres over the given window, else over the parent, else on the screen. The size is left alone.
void CWnd::CenterWindow(CWnd* alternateOwner) {
  RECT me{}, ref{};
  GetWindowRect(&me);
  HWND owner = alternateOwner ? alternateOwner->m_hWnd : ::GetParent(m_hWnd);
  if (owner)
    ::GetWindowRect(owner, &ref);
  else
    ref = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  int w = me.right - me.left, h = me.bottom - me.top;
  // The midpoint less half the size, in one division: a reference from 100 to 900 and a width of
  // 200 give (1000 - 200) / 2 = 400, so the window spans 400 to 600.
  POINT p{(ref.left + ref.right - w) / 2, (ref.top + ref.bottom - h) / 2};
  // So far the point is in screen coordinates, but a child is placed relative to its parent's
  // client area.
  if (GetStyle() & WS_CHILD) ::ScreenToClient(::GetParent(m_hWnd), &p);
  ::SetWindowPos(m_hWnd, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
void CWnd::Invalidate(BOOL erase) { ::InvalidateRect(m_hWnd, nullptr, erase); }
void CWnd::InvalidateRect(LPCRECT rect, BOOL erase) { ::InvalidateRect(m_hWnd, rect, erase); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
BOOL CWnd::RedrawWindow(LPCRECT rect, void*, UINT flags) { return ::RedrawWindow(m_hWnd, rect, nullptr, flags); }

// Lets the control bars among the children take their space from the client area one after
// another, then gives the remainder to the idLeft window or reports it.
void CWnd::RepositionBars(UINT idFirst, UINT idLast, UINT idLeft, UINT, LPRECT rectParam, LPCRECT rectClient,
                          BOOL stretch) {
  AFX_SIZEPARENTPARAMS layout{};
  layout.bStretch = stretch;
  if (rectClient)
    layout.rect = *rectClient;
  else
    GetClientRect(&layout.rect);
  // Moves are collected in one batch, which the bars can reach through layout, and applied
  // together at the end.
  layout.hDWP = ::BeginDeferWindowPos(8);
  HWND leftOver = nullptr;
  for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    UINT id = UINT(::GetDlgCtrlID(c));
    // Tested before the range, so the window for the remaining space is not asked for a bar's
    // share even if its id lies between idFirst and idLast.
    if (id == idLeft) {
      leftOver = c;
    } else if (id >= idFirst && id <= idLast) {
      ::SendMessage(c, WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout));
    }
  }
  // With rectParam the caller just gets the remaining rectangle and the idLeft window is not
  // moved.
  if (rectParam) {
    *rectParam = layout.rect;
  } else if (leftOver) {
    ::DeferWindowPos(layout.hDWP, leftOver, nullptr, layout.rect.left, layout.rect.top,
                     layout.rect.right - layout.rect.left, layout.rect.bottom - layout.rect.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ::EndDeferWindowPos(layout.hDWP);
}

CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
BOOL CWnd::SetMenu(CMenu* menu) { return ::SetMenu(m_hWnd, menu ? menu->m_hMenu : nullptr); }
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, void* proc) { return ::SetTimer(m_hWnd, id, elapse, proc); }
BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
void CWnd::SetFont(CFont* font, BOOL redraw) {
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->m_hObject : nullptr), redraw);
}
CFont* CWnd::GetFont() const { return CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT))); }
int CWnd::MessageBox(LPCTSTR text, LPCTSTR caption, UINT type) { return ::MessageBox(m_hWnd, text, caption, type); }

// Like the other basic handlers below, this one answers with Default(), so an override that calls
// the base version gets the standard processing of the original message, whatever arguments it
// passes.
int CWnd::OnCreate(LPCREATESTRUCT) { return int(Default()); }
BOOL CWnd::OnNcCreate(LPCREATESTRUCT) { return BOOL(Default()); }
void CWnd::OnDestroy() { Default(); }
// Last message of a window: the ties between window and object are undone here, in an order that
// matters.
void CWnd::OnNcDestroy() {
  // Comes first, while m_hWnd and the former procedure are still in place; without them the
  // message could not be passed on.
  Default();
  HWND h = m_hWnd;
  if (HWND__* r = Rec(h)) {
    // The window gets its former procedure back, so that later messages do not come to AfxWndProc
    // for an object that may be gone.
    if (m_pfnSuper) r->proc = m_pfnSuper;
  }
  m_pfnSuper = nullptr;
  Detach();
  // Must stay the last statement: an override commonly deletes the object here.
  PostNcDestroy();
}
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return BOOL(Default()); }
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
UINT CWnd::OnGetDlgCode() { return UINT(Default()); }
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT dis) {
  // Owner-drawn children draw themselves (MFC's reflection of WM_DRAWITEM).
  if (dis)
    if (CWnd* child = FromHandlePermanent(dis->hwndItem)) {
      LRESULT r = 0;
      // FALSE from the child means it did not draw, and the message then goes on to the default
      // processing.
      if (child->OnChildNotify(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(dis), &r)) return;
    }
  Default();
}
void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return BOOL(Default()); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
BOOL CWnd::OnHelpInfo(void*) { return BOOL(Default()); }
