/*
 * Runs the window of a list service: it adopts the title and filter panes, lays them out, routes
 * commands and keys, opens operations and reports, and keeps the layout in the database.
 * OnCreateView attaches the host's selection, reads the stored configuration, adopts the panes and
 * builds the shortcut table, in that order. OnDestroy stores the configuration while the child
 * windows still exist, and PostNcDestroy then tells the service and frees the object. Commands
 * pass from the view's message map to the service and then to the panes. A pane's data, the host's
 * selection and the filter text reach the lists through RefreshGrids.
 */
#include "framework/services/service_view.h"

#include <cerrno>
#include <cstdlib>

#include "framework/module/rt_base.h"
#include "framework/objects/error_info.h"
#include "framework/services/service_host.h"
#include "morfalon/pel_help.h"
#include "morfalon/vkt_controls.h"
#include "platform/com/runtime.h"
#include "platform/mfc/winuser.h"

IMPLEMENT_DYNAMIC(CVktServiceView, CWnd)

namespace {

constexpr char kViewClass[] = "pel_svcwindow";
constexpr char kSqlReportProgId[] = "Zadazudivov.ZestawienieSql.1";
// Bounds for the walk in CViewInfo::GetCommands: the view's own map plus ten base maps, and 256
// entries in each.
constexpr int kMaxBaseMaps = 10;
constexpr int kMaxMapEntries = 256;

// The ids of a selection list when it is a comma-separated list of integers, joined by ","; empty for
// anything else, which then limits nothing.
std::string ValidSelectionIds(const std::string& text) {
  // The result is rebuilt from the parsed numbers, not copied from the input: "7, 007,-3" gives
  // "7,7,-3".
  std::string out;
  size_t start = 0;
  // The test is <= so that the part after a last comma is looked at too: in "1," the second turn
  // starts at 2, the size of the text, finds an empty item and refuses the whole list.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    std::string item = text.substr(start, comma - start);
    const size_t first = item.find_first_not_of(' ');
    const size_t last = item.find_last_not_of(' ');
    item = first == std::string::npos ? std::string() : item.substr(first, last - first + 1);
    // One empty item spoils the whole list, so an empty text and "1,,2" both give an empty result.
    if (item.empty()) return std::string();
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(item.c_str(), &end, 10);
    // A nonzero *end means characters were left over, as in "12a" or a lone "-". errno catches
    // what does not fit 64 bits, the two comparisons what does not fit a 32-bit LONG, and a
    // leading plus sign is refused although strtoll takes it.
    if (*end || errno || value < LONG(0x80000000) || value > 0x7FFFFFFF || item[0] == '+') return std::string();
    if (!out.empty()) out += ",";
    out += std::to_string(value);
    start = comma + 1;
  }
  return out;
}

// The bytes of a stream from its start.
std::vector<BYTE> StreamBytes(IStream* stream) {
  std::vector<BYTE> bytes;
  LARGE_INTEGER zero{};
  // The stream is read from its start wherever its position stands, and is left at its end. A
  // failed seek gives no bytes, and a read that fails midway gives the bytes read before it.
  if (FAILED(stream->Seek(zero, STREAM_SEEK_SET, nullptr))) return bytes;
  BYTE buffer[4096];
  ULONG read = 0;
  while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &read)) && read > 0)
    bytes.insert(bytes.end(), buffer, buffer + read);
  return bytes;
}

// Finds the item behind a menu command id. Ids count up from first over the items that have a
// caption; an item without one is a separator and uses up no id. With A, separator, B and first =
// 100, A is 100 and B is 101: at i = 2 one separator has been passed, so 100 + (2 - 1) matches.
// Gives null for an id outside the range or past the last item.
template <class Item>
const Item* MatchMenuItem(const Item* items, LONG count, UINT id, UINT first) {
  if (id < first || id >= first + VKT_MAX_MENU_ITEMS) return nullptr;
  LONG separators = 0;
  for (LONG i = 0; items && i < count; ++i) {
    if (!items[i].m_pszCaption) {
      ++separators;
      continue;
    }
    if (first + UINT(i - separators) == id) return &items[i];
  }
  return nullptr;
}

}  // namespace

// A memory stream holding the field's bytes, positioned at its start; null for a field without bytes.
CComPtr<IStream> StreamFromRs(_Recordset* rs, const wchar_t* field) {
  // The field access raises _com_error when it fails, so callers need a try block; a value that is
  // not a byte array gives a null stream instead.
  const _variant_t value = rs->GetFields()->GetItem(field)->GetValue();
  const BYTE* data = nullptr;
  size_t size = 0;
  if (FAILED(ReadByteArrayVariant(&value, &data, &size))) return nullptr;
  CComPtr<IStream> stream;
  // TRUE makes the stream own its memory block, which goes with the last reference.
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream.p))) return nullptr;
  ULONG written = 0;
  if (size && (FAILED(stream->Write(data, ULONG(size), &written)) || written != size)) return nullptr;
  LARGE_INTEGER zero{};
  // Writing left the position at the end; without this a reader would get no bytes.
  if (FAILED(stream->Seek(zero, STREAM_SEEK_SET, nullptr))) return nullptr;
  return stream;
}

// Stores the whole stream, wherever its position stands, in the field of the current row. The row
// is not saved here: the caller calls Update. Failures leave as _com_error.
void StreamToRs(_Recordset* rs, const wchar_t* field, IStream* stream) {
  const std::vector<BYTE> bytes = StreamBytes(stream);
  _variant_t value;
  if (FAILED(MakeByteArrayVariant(bytes.data(), bytes.size(), &value))) _com_issue_error(E_OUTOFMEMORY);
  rs->GetFields()->GetItem(field)->PutValue(value);
}

// Selects the one layout kept for a section, user and service. A null or empty section gives an
// empty text, which OpenViewCfg takes as a view that keeps no configuration.
std::wstring MakeSQLForViewCfg(const char* section, LONG userId, LONG moduleId) {
  if (!section || !*section) return std::wstring();
  std::string quoted;
  for (const char* p = section; *p; ++p) {
    // A quote is doubled so that it stays inside the SQL literal: a'b becomes 'a''b'.
    if (*p == '\'') quoted += '\'';
    quoted += *p;
  }
  return _com_util::FromUtf8(
      "SELECT vwcg_Id, vwcg_Section, vwcg_User, vwcg_Service, vwcg_Data, vwcg_FiltersData FROM vwcg_KonfiguracjaWidoku "
      "WHERE vwcg_Section = '" +
      quoted + "' AND vwcg_User = " + std::to_string(userId) + " AND vwcg_Service = " + std::to_string(moduleId));
}

// The ranges that end in + 15 take sixteen ids each, with the id passed on to the handler. An
// ON_COMMAND line for a single id also shows up in CViewInfo::GetCommands, while the ranges do
// not.
BEGIN_MESSAGE_MAP(CVktServiceView, CWnd)
ON_WM_CREATE()
ON_WM_CONTEXTMENU()
ON_WM_SIZE()
ON_UPDATE_COMMAND_UI_RANGE(VKT_FIRST_SERVICE_COMMAND, VKT_LAST_SERVICE_COMMAND,
                           &CVktServiceView::OnUpdateServiceCommand)
ON_COMMAND_RANGE(VKT_FIRST_SERVICE_COMMAND, VKT_LAST_SERVICE_COMMAND, &CVktServiceView::OnServiceCommand)
ON_COMMAND_RANGE(VKT_ID_ADD, VKT_ID_ADD + 15, &CVktServiceView::OnAddRange)
ON_COMMAND_RANGE(VKT_ID_DELETE, VKT_ID_DELETE + 15, &CVktServiceView::OnDeleteRange)
ON_COMMAND_RANGE(VKT_ID_EDIT, VKT_ID_EDIT + 15, &CVktServiceView::OnEditRange)
ON_COMMAND_RANGE(VKT_ID_SHOW, VKT_ID_SHOW + 15, &CVktServiceView::OnShowRange)
ON_COMMAND_RANGE(VKT_ID_PRINT, VKT_ID_PRINT + 15, &CVktServiceView::OnPrintRange)
ON_COMMAND_RANGE(VKT_ID_DUPLICATE, VKT_ID_DUPLICATE + 15, &CVktServiceView::OnDuplicateRange)
ON_COMMAND(VKT_ID_SELECT_ALL, &CVktServiceView::OnSelectAllCmd)
ON_COMMAND(VKT_ID_FIND, &CVktServiceView::OnFindCmd)
ON_COMMAND(VKT_ID_FILTER, &CVktServiceView::OnFilterCmd)
ON_COMMAND(VKT_ID_DEFAULT_FILTERS, &CVktServiceView::OnDefaultFiltersCmd)
ON_COMMAND(VKT_ID_REFRESH_LIST, &CVktServiceView::OnRefreshListCmd)
ON_MESSAGE(WM_SYSCOLORCHANGE, &CVktServiceView::OnSysColorChange)
ON_WM_SETFOCUS()
ON_MESSAGE(WM_CTLCOLORSTATIC, &CVktServiceView::OnCtlColorStatic)
ON_MESSAGE(VKT_WM_PANE_DATA_CHANGED, &CVktServiceView::OnPaneDataChanged)
ON_WM_DESTROY()
ON_WM_CLOSE()
ON_COMMAND_RANGE(VKT_ID_OPERATION_FIRST, VKT_ID_OPERATION_FIRST + VKT_MAX_MENU_ITEMS - 1,
                 &CVktServiceView::OnOperationItem)
ON_COMMAND_RANGE(VKT_ID_REPORT_FIRST, VKT_ID_REPORT_FIRST + VKT_MAX_MENU_ITEMS - 1, &CVktServiceView::OnReportItem)
END_MESSAGE_MAP()

CVktServiceView::CVktServiceView(CComVktService* service, IVktWnd* parentWindow, IVktInstance* instance)
    : m_pParentWindow(parentWindow), m_pInstance(instance), m_pService(service) {}

// The view owns its three shortcut tables, and any of them may be null.
CVktServiceView::~CVktServiceView() {
  for (HACCEL table : {m_hExtraAccel, m_hServiceAccel, m_hStandardAccel})
    if (table) DestroyAcceleratorTable(table);
  // The service may already hold another view, so its pointer is cleared just when it still points
  // here.
  if (m_pService && m_pService->GetView() == this) m_pService->ClearView();
}

// The id of the pane that fills what the other panes leave. On a dialog control it is the view's
// own control id, which needs the window; before that, and in a frame, it is the main pane's id.
UINT CVktServiceView::GetPaneId() const {
  return m_pService && m_pService->IsCreatedOnDialogCtrl() && m_hWnd ? UINT(GetDlgCtrlID()) : VKT_ID_MAIN_PANE;
}

// The view takes ownership of the table and destroys the one it held. Null leaves the view without
// service shortcuts.
void CVktServiceView::SetServiceAccelerators(HACCEL table) {
  if (m_hServiceAccel) DestroyAcceleratorTable(m_hServiceAccel);
  m_hServiceAccel = table;
}

// ---- creation ----------------------------------------------------------------------------------------

BOOL CVktServiceView::PreCreateWindow(CREATESTRUCT& cs) {
  VktRegisterControlClasses();  // the library registers the class once
  cs.lpszClass = kViewClass;
  // Clipping keeps the view from painting over its panes and over neighbouring windows.
  cs.style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  return TRUE;
}

// Puts the view in the place of a control drawn in the dialog template, with the same rectangle
// and id, so that the dialog finds the view under that id afterwards. A view that already has a
// window is left as it is and counts as success; a missing dialog or control gives FALSE.
BOOL CVktServiceView::CreateOnDialogCtrl(HWND dialog, UINT controlId) {
  if (m_hWnd) return TRUE;
  if (!dialog) return FALSE;
  HWND placeholder = ::GetDlgItem(dialog, int(controlId));
  if (!placeholder) return FALSE;
  // The rectangle comes in screen coordinates, and a child window is placed in its parent's client
  // coordinates, so both corners are converted.
  RECT rect{};
  ::GetWindowRect(placeholder, &rect);
  ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  if (!CreateEx(WS_EX_CONTROLPARENT, nullptr, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, rect.left,
                rect.top, rect.right - rect.left, rect.bottom - rect.top, dialog,
                reinterpret_cast<HMENU>(uintptr_t(controlId))))
    return FALSE;
  // The loop body is empty because waiting mouse and keyboard messages of the thread are to be
  // dropped, not dispatched. After it the view is placed right behind the placeholder in the
  // z-order, which is also the dialog's tab order. That has to happen before the placeholder is
  // destroyed, as its place is lost then.
  MSG pending;
  while (::PeekMessage(&pending, nullptr, 0, 0, PM_REMOVE | PM_QS_INPUT)) {
  }
  ::SetWindowPos(m_hWnd, placeholder, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
  ::DestroyWindow(placeholder);
  return TRUE;
}

int CVktServiceView::OnCreate(LPCREATESTRUCT cs) { return OnCreateView(cs); }

// Returning -1 makes the creation of the window fail. A derived view that replaces this method has
// to keep the order of the steps.
int CVktServiceView::OnCreateView(LPCREATESTRUCT createStruct) {
  if (CWnd::OnCreate(createStruct) == -1) return -1;
  if (!m_strHelpTopic.IsEmpty()) {
    auto* help = new CPelHelpPlugin;
    // A plugin whose Init fails is deleted at once; one that succeeds is left alive for the
    // window.
    if (!help->Init(m_hWnd, m_strHelpTopic, CPelHelpPlugin::DefaultHelpFile)) delete help;
  }
  AttachSelectionProvider();
  // The configuration is read before the panes are adopted, so code that restores settings cannot
  // count on the title or filter pane being in place.
  if (!LoadViewCfg()) return -1;
  if (!CreateChildWindows(createStruct)) return -1;
  if (!m_bNoStandardAccel) BuildStandardAccelerators();
  return 0;
}

// Builds the table of keys that every view offers unless m_bNoStandardAccel is set. The keys stand
// for the first id of each command range, such as VKT_ID_EDIT for Enter.
void CVktServiceView::BuildStandardAccelerators() {
  std::vector<ACCEL> entries = {{FVIRTKEY, VK_F3, WORD(VKT_ID_SHOW)},
                                {FVIRTKEY, VK_DELETE, WORD(VKT_ID_DELETE)},
                                {FVIRTKEY | FCONTROL, 'P', WORD(VKT_ID_PRINT)}};
  // Enter edits by default. In a host that answers one of the two interfaces below, m_bEnterEdits
  // decides instead.
  bool enter = true;
  CComPtr<IUnknown> probe;
  // The interface is asked for as a sign of the kind of host and is not used further. The || stops
  // at the first success, so probe holds at most one reference.
  if (m_pInstance &&
      (SUCCEEDED(m_pInstance->QueryInterface(IID_IPx2Instance, reinterpret_cast<void**>(&probe.p))) ||
       SUCCEEDED(m_pInstance->QueryInterface(IID_IVktExtensionHost, reinterpret_cast<void**>(&probe.p)))))
    enter = m_bEnterEdits != 0;
  if (enter) entries.push_back({FVIRTKEY, VK_RETURN, WORD(VKT_ID_EDIT)});
  if (!m_bNoAddShortcuts) {
    entries.push_back({FVIRTKEY, VK_INSERT, WORD(VKT_ID_ADD)});
    entries.push_back({FVIRTKEY | FCONTROL, 'N', WORD(VKT_ID_ADD)});
  }
  // A repeated call replaces the table, so the one built before is destroyed first.
  if (m_hStandardAccel) DestroyAcceleratorTable(m_hStandardAccel);
  m_hStandardAccel = CreateAcceleratorTable(entries.data(), int(entries.size()));
}

// Turns a window that may have been made as a popup with a caption into a child pane. The frame is
// recalculated because the caption goes, and WS_EX_CONTROLPARENT lets Tab reach the controls
// inside. The id is what the layout and GetDlgItem find the pane by, and the m_children entry is
// what lets OnCmdMsg reach it.
void CVktServiceView::AdoptPane(CWnd* pane, UINT id) {
  pane->ModifyStyle(WS_POPUP | WS_CAPTION, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, SWP_FRAMECHANGED);
  pane->ModifyStyleEx(0, WS_EX_CONTROLPARENT);
  pane->SetDlgCtrlID(int(id));
  m_children.push_back(pane);
}

// Adopts the title pane, unless the host answers IVktSuppressTitle, and the filter pane. Either
// may be missing. The main pane is not made here.
BOOL CVktServiceView::CreateChildWindows(LPCREATESTRUCT) {
  CComPtr<IUnknown> suppress;
  if (!m_pInstance ||
      FAILED(m_pInstance->QueryInterface(IID_IVktSuppressTitle, reinterpret_cast<void**>(&suppress.p)))) {
    if (CWnd* title = GetTitleWnd()) AdoptPane(title, VKT_ID_TITLE_PANE);
  }
  // The filter window is registered in both roles before it is adopted.
  if (CWnd* filter = GetFilterWnd()) {
    SetFilterWnd(filter);
    SetStandardFilterWnd(filter);
    AdoptPane(filter, VKT_ID_FILTER_PANE);
  }
  return TRUE;
}

void CVktServiceView::RecalcLayout() {
  CRect client;
  GetClientRect(&client);
  // A minimised window has an empty client area and is not laid out. An unchanged size is skipped
  // too, so a pane added or resized on its own moves at the next change of size, unless
  // m_lastLayout is reset.
  if (client.IsRectEmpty() || EqualRect(&client, &m_lastLayout)) return;
  CRect area = client;
  area.DeflateRect(m_nBorder, m_nBorder);
  // Panes that dock at an edge take their share first, and the window with the id from GetPaneId
  // gets the rest. With a border of 4, a client area of 200 by 100 leaves 192 by 92 to share.
  RepositionBars(0, 0xFFFF, GetPaneId(), 0, nullptr, &area, TRUE);
  m_lastLayout = client;
}

void CVktServiceView::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  RecalcLayout();
}

// The last call a window object gets, so the view must have been made with new. The service is
// told first, while the view is still whole.
void CVktServiceView::PostNcDestroy() {
  CComVktService* service = m_pService;
  if (service) {
    service->OnViewDestroyed();
    // OnViewDestroyed may already have changed the service's view, hence the comparison.
    if (service->GetView() == this) service->ClearView();
  }
  // No member may be touched after this line.
  delete this;
}

void CVktServiceView::OnDestroy() {
  // Has to come before the base call and inside WM_DESTROY, while the panes and grids still have
  // windows to read the settings from.
  SaveViewCfg();
  CWnd::OnDestroy();
}

// ---- routing ---------------------------------------------------------------------------------------

BOOL CVktServiceView::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
  // The first that handles the command ends the search: the view's own map, the service, the pane
  // with the focus, then the other panes in the order they were adopted. A handler in the view
  // therefore hides one for the same id in the service.
  if (CWnd::OnCmdMsg(id, code, extra, handlerInfo)) return TRUE;
  if (m_pService && m_pService->OnCmdMsg(id, code, extra, handlerInfo)) return TRUE;
  CWnd* focused = nullptr;
  // Climbs from the focused window to the direct child of the view that contains it. With the
  // focus in an edit field of the filter pane this ends at the filter pane; with the focus outside
  // the view it finds nothing.
  for (HWND h = ::GetFocus(); h && h != m_hWnd; h = ::GetParent(h)) {
    if (::GetParent(h) == m_hWnd) {
      focused = CWnd::FromHandlePermanent(h);
      break;
    }
  }
  if (focused && focused->OnCmdMsg(id, code, extra, handlerInfo)) return TRUE;
  // The focused pane has had its turn above and is skipped.
  for (CWnd* child : m_children)
    if (child != focused && child->OnCmdMsg(id, code, extra, handlerInfo)) return TRUE;
  return FALSE;
}

BOOL CVktServiceView::PreTranslateMessage(MSG* message) {
  // Reached from the host's own loop too, not only through the service: a command a key stands for runs
  // in the module's state, as the same command chosen does.
  AFX_MANAGE_STATE(VktModuleState());
  // The service's own shortcuts come first, so a key they define wins over the same key in the
  // tables tried next.
  if (message->message >= WM_KEYFIRST && message->message <= WM_KEYLAST && m_hServiceAccel &&
      TranslateAccelerator(m_hWnd, m_hServiceAccel, message))
    return TRUE;
  if (TranslateViewAccelerators(message)) return TRUE;
  return CWnd::PreTranslateMessage(message);
}

BOOL CVktServiceView::TranslateViewAccelerators(MSG* message) {
  if (message->message < WM_KEYFIRST || message->message > WM_KEYLAST) return FALSE;
  // The extra table goes before the standard one and can give a standard key another meaning.
  for (HACCEL table : {m_hExtraAccel, m_hStandardAccel})
    if (table && TranslateAccelerator(m_hWnd, table, message)) return TRUE;
  return FALSE;
}

// A context-menu or shortcut id has no state of its own. It is exchanged for the command it stands
// for, and that command's handlers are asked with the same state object.
void CVktServiceView::OnUpdateServiceCommand(CCmdUI* cmdUI) {
  const UINT saved = cmdUI->m_nID;
  LONG id = LONG(saved);
  if (m_pService && m_pService->ResolveCommand(&id)) {
    cmdUI->m_nID = UINT(id);
    OnCmdMsg(UINT(id), CN_UPDATE_COMMAND_UI, cmdUI, nullptr);
    // The caller goes on using the object for the menu item it started with, so the id is put
    // back.
    cmdUI->m_nID = saved;
  }
}

void CVktServiceView::OnServiceCommand(UINT id) {
  if (!m_pService) return;
  const HRESULT hr = m_pService->ExecuteCommand(LONG(id));
  // A blocked operation has said so itself; any other failure would pass unseen.
  if (FAILED(hr) && hr != VKT_E_OPERATIONBLOCKED) ReportComError(m_pInstance, m_hWnd, hr, nullptr, IID_NULL);
}

// Windows sends this message to top-level windows, so the view hands it down to its panes and the
// controls in them.
LRESULT CVktServiceView::OnSysColorChange(WPARAM wParam, LPARAM lParam) {
  Default();
  SendMessageToDescendants(WM_SYSCOLORCHANGE, wParam, lParam, TRUE);
  return 0;
}

// The view itself has nothing to type into and passes the focus on to its main pane, if there is
// one.
void CVktServiceView::OnSetFocus(CWnd* oldWnd) {
  CWnd::OnSetFocus(oldWnd);
  if (CWnd* pane = GetDlgItem(int(GetPaneId()))) pane->SetFocus();
}

LRESULT CVktServiceView::OnCtlColorStatic(WPARAM wParam, LPARAM) {
  // The default handling comes first, because it may set the colours of the device context itself.
  // Its brush is returned, and the text background alone is changed.
  const LRESULT result = Default();
  CDC::FromHandle(reinterpret_cast<HDC>(wParam))->SetBkColor(GetSysColor(COLOR_WINDOW));
  return result;
}

LRESULT CVktServiceView::OnPaneDataChanged(WPARAM wParam, LPARAM lParam) {
  // The notice counts with wParam 1 and the sender's window handle in lParam. A notice from a
  // window other than the filter or title pane refreshes nothing.
  if (wParam != 1 || !lParam) return 0;
  const HWND sender = reinterpret_cast<HWND>(lParam);
  CWnd* filter = GetDlgItem(int(VKT_ID_FILTER_PANE));
  CWnd* title = GetDlgItem(int(VKT_ID_TITLE_PANE));
  if ((filter && filter->m_hWnd == sender) || (title && title->m_hWnd == sender)) RefreshGrids();
  return 0;
}

// ---- context menu -----------------------------------------------------------------------------------

HMENU CVktServiceView::GetContextMenu(int* subMenuIndex) {
  *subMenuIndex = 0;
  // The menu passes to the caller: OnContextMenu destroys it on each way out.
  return m_pService ? m_pService->GetMenu() : nullptr;
}

void CVktServiceView::OnContextMenu(CWnd*, CPoint point) {
  // A right click comes in the host's state; the service's menu is a resource of the module.
  AFX_MANAGE_STATE(VktModuleState());
  int index = 0;
  HMENU menu = GetContextMenu(&index);
  if (!menu) return;
  HMENU sub = ::GetSubMenu(menu, index);
  if (!sub) {
    DestroyMenu(menu);
    return;
  }
  CComPtr<IVktPopupMenuHook> hook;
  if (m_pParentWindow &&
      SUCCEEDED(m_pParentWindow->QueryInterface(IID_IVktPopupMenuHook, reinterpret_cast<void**>(&hook.p))))
    (void)hook->OnPopupMenu(sub);  // the hook's chance to change the menu: a refusal leaves it as it is
  HWND owner = nullptr;
  // A parent that cannot name its window leaves the menu without an owner: it is shown all the same.
  if (m_pParentWindow) (void)m_pParentWindow->GetWindow(&owner);
  // A coordinate of -1 is how Windows marks a menu asked for by the keyboard; it then opens at the
  // top left corner of the view.
  if (point.x == -1 || point.y == -1) {
    point = CPoint(0, 0);
    ClientToScreen(&point);
  }
  ::TrackPopupMenu(sub, TPM_RIGHTBUTTON, point.x, point.y, 0, owner, nullptr);
  // Destroys the submenu shown with it. A chosen command has by then been sent on to the owner,
  // the parent's window, and not to this view directly.
  DestroyMenu(menu);
}

// ---- operation and report items ------------------------------------------------------------------------

bool CVktServiceView::CheckRightWithTip(LONG right) {
  // Without a host no right can be confirmed. Callers lean on this: after a true result
  // m_pInstance is not null.
  if (!m_pInstance) return false;
  CComBSTR info;
  const HRESULT hr = m_pInstance->RightCheck(right, &info);
  if (SUCCEEDED(hr)) return true;
  // A right refused comes with the host's text; a check that could not be made (the database failed) is
  // shown by its cause, not passed over in silence or shown as a refusal.
  // The tip is itself the report: one the host cannot show has nowhere further to go.
  if (info.Length())
    (void)m_pInstance->RightShowTip(right, m_hWnd);
  else
    ReportComError(m_pInstance, m_hWnd, hr, nullptr, IID_NULL);
  return false;
}

// Finds the item by its place in the service's list, since the id carries nothing else, and opens
// it as an object in a dialog or as a service in a view.
void CVktServiceView::OnOperationItem(UINT id) {
  if (!m_pService) return;
  LONG count = 0, position = 0;
  const SVktOperationItem* items = m_pService->GetOperationItems(&count, &position);
  const SVktOperationItem* item = MatchMenuItem(items, count, id, VKT_ID_OPERATION_FIRST);
  if (!item) return;
  if (item->m_bObject)
    OpenOperationObject(item->m_clsid, item->m_context);
  else
    OpenOperationService(item->m_clsid, item->m_context);
}

void CVktServiceView::OpenOperationObject(REFCLSID clsid, const VARIANT& context) {
  LONG right = 0;
  // Each kind of host has a right of its own for this operation. A kind that is not listed is
  // asked about with right 0, and the host's answer decides.
  switch (GetHostApplicationKind(m_pInstance)) {
    case 1:
      right = 1427;
      break;
    case 2:
      right = 1428;
      break;
    case 4:
      right = 1429;
      break;
    case 8:
      right = 1430;
      break;
    case 32:
      right = 1440;
      break;
    case 64:
      right = 1451;
      break;
    case 2048:
      right = 7003;
      break;
    default:
      break;
  }
  if (!CheckRightWithTip(right)) return;
  CComPtr<IUnknown> unknown;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&unknown.p))) ||
      FAILED(OleRun(unknown)))
    return;
  CComPtr<IVktItem> item;
  if (FAILED(unknown->QueryInterface(IID_IVktItem, reinterpret_cast<void**>(&item.p)))) return;
  // Messages belong to the main pane if there is one, otherwise to the view.
  CWnd* pane = GetDlgItem(int(GetPaneId()));
  const HWND owner = pane ? pane->m_hWnd : m_hWnd;
  auto report = [&](HRESULT hr) { ReportComError(m_pInstance, owner, hr, item, IID_IVktItem); };
  CComPtr<IVktDataFactory> factory;
  // Without a factory Load below fails with E_POINTER, and that is reported.
  (void)m_pInstance->QueryInterface(IID_IVktDataFactory, reinterpret_cast<void**>(&factory.p));
  // An object that did not load is not edited: no dialog, and no end of an edit that never began.
  HRESULT hr = item->Load(factory, context);
  if (FAILED(hr)) return (void)report(hr);
  hr = item->BeginEdit();
  if (FAILED(hr)) return (void)report(hr);
  CComPtr<IVktItemView> view;
  hr = item->QueryInterface(IID_IVktItemView, reinterpret_cast<void**>(&view.p));
  if (SUCCEEDED(hr)) hr = view->EditInDialog(m_pParentWindow, m_pInstance);
  if (FAILED(hr)) report(hr);
  // From a successful BeginEdit on, the edit is closed even when the dialog failed, so both
  // failures can be reported one after the other.
  if (const HRESULT ended = item->EndEdit(); FAILED(ended)) report(ended);
}

// The class id is not used: the service is picked from the common service factory by the number in
// context.
void CVktServiceView::OpenOperationService(REFCLSID, const VARIANT& context) {
  LONG right = 0;
  switch (GetHostApplicationKind(m_pInstance)) {
    case 1:
    case 8:
      right = 1431;
      break;
    case 2:
      right = 1432;
      break;
    case 4:
      right = 1433;
      break;
    case 32:
      right = 1441;
      break;
    case 64:
      right = 1446;
      break;
    case 2048:
      right = 7002;
      break;
    default:
      break;
  }
  if (!CheckRightWithTip(right)) return;
  CComPtr<IUnknown> unknown;
  if (FAILED(CoCreateInstance(CLSID_CoFabrykaUslug, nullptr, CLSCTX_ALL, IID_IUnknown,
                              reinterpret_cast<void**>(&unknown.p))) ||
      FAILED(OleRun(unknown)))
    return;
  CComPtr<IFabrykaUslug> factory;
  if (FAILED(unknown->QueryInterface(IID_IFabrykaUslug, reinterpret_cast<void**>(&factory.p)))) return;
  _variant_t number;
  // A text such as "17" is converted to 17; a context that does not convert selects service 0.
  if (FAILED(VariantChangeType(&number, &context, 0, VT_I4))) number = LONG(0);
  // A service that cannot be chosen is not shown: the failure is reported below as a failed showing is.
  HRESULT hr = factory->SelectService(number.lVal);
  CComPtr<IVktView> view;
  // Each step runs if the one before succeeded, so hr holds the first failure and there is a
  // single report.
  if (SUCCEEDED(hr)) hr = factory->QueryInterface(IID_IVktView, reinterpret_cast<void**>(&view.p));
  if (SUCCEEDED(hr)) hr = view->Show(m_pParentWindow);
  CWnd* pane = GetDlgItem(int(GetPaneId()));
  if (FAILED(hr)) ReportComError(m_pInstance, pane ? pane->m_hWnd : m_hWnd, hr, factory, IID_IFabrykaUslug);
}

void CVktServiceView::OnReportItem(UINT id) {
  if (!m_pService) return;
  LONG count = 0, position = 0;
  const SVktReportItem* items = m_pService->GetReportItems(&count, &position);
  const SVktReportItem* item = MatchMenuItem(items, count, id, VKT_ID_REPORT_FIRST);
  if (!item) return;
  LONG right = 0;
  switch (GetHostApplicationKind(m_pInstance)) {
    case 1:
      right = 1421;
      break;
    case 2:
      right = 1422;
      break;
    case 4:
      right = 1423;
      break;
    case 32:
      right = 1443;
      break;
    case 64:
      right = 1444;
      break;
    default:
      break;
  }
  if (!CheckRightWithTip(right)) return;
  CComPtr<IVktFrame> frame;
  if (!m_pParentWindow || FAILED(m_pParentWindow->QueryInterface(IID_IVktFrame, reinterpret_cast<void**>(&frame.p))))
    return;
  // A report number goes before a class id: it opens the SQL report service with the number as its
  // parameter. An item with number 0 opens its own class without a parameter, and one with neither
  // does nothing.
  if (item->m_nReportId) {
    CLSID report;
    if (FAILED(CLSIDFromProgID(_com_util::FromUtf8(kSqlReportProgId).c_str(), &report))) return;
    if (const HRESULT hr = frame->ActivateServiceCLSID(report, _variant_t(item->m_nReportId)); FAILED(hr))
      ReportComError(m_pInstance, m_hWnd, hr, nullptr, IID_NULL);
  } else if (item->m_pClsid) {
    if (const HRESULT hr = frame->ActivateServiceCLSID(*item->m_pClsid, _variant_t()); FAILED(hr))
      ReportComError(m_pInstance, m_hWnd, hr, nullptr, IID_NULL);
  }
}

// ---- change notices and the selection filter -------------------------------------------------------

int CVktServiceView::OnActivateView() {
  // The provider belongs to the host and is given a service, so a view that becomes active hands
  // over its own again.
  AttachSelectionProvider();
  return 0;
}

int CVktServiceView::OnObjectChanged(REFCLSID clsid, tagRefreshType, const VARIANT&) {
  // With the selection filter off the selection does not limit the lists, and reading them again
  // would change nothing.
  if (clsid == IID_IVktSelectionProvider && IsSelectionFilterOn()) RefreshGrids();
  return 0;
}

void CVktServiceView::SetFilterSql(const char* sql) {
  // Null counts as no filter. The grids are refreshed even when the text has not changed.
  m_strFilterSql = sql ? sql : "";
  RefreshGrids();
}

void CVktServiceView::AttachSelectionProvider() {
  try {
    CComPtr<IVktSelectionProvider> provider;
    if (!m_pInstance || !m_pService ||
        FAILED(m_pInstance->QueryInterface(IID_IVktSelectionProvider, reinterpret_cast<void**>(&provider.p))))
      return;
    // A provider that refuses the service gives the view no selection, as when there is none.
    (void)provider->SetService(static_cast<IVktService*>(m_pService));
  } catch (const _com_error&) {
    // Without the selection provider the view works without the host's selection.
  }
}

// A service that does not answer the switch interface, or fails to tell, counts as having the
// filter off.
BOOL CVktServiceView::IsSelectionFilterOn() {
  if (!m_pService) return FALSE;
  CComPtr<IVktSelectionFilterSwitch> sw;
  if (FAILED(static_cast<IVktService*>(m_pService)
                 ->QueryInterface(IID_IVktSelectionFilterSwitch, reinterpret_cast<void**>(&sw.p))))
    return FALSE;
  LONG on = 0;
  return SUCCEEDED(sw->IsSelectionFilterOn(&on)) && on != 0;
}

// Limits a condition to the rows selected in the host. With the condition "a = 1", no key column
// and the selection "3, 4" the result is "(a = 1) AND pr_Id IN (3,4)". Whenever there is no usable
// list, the condition stays as it was.
void CVktServiceView::AppendSelectionFilter(CString& where, const char* keyColumn) {
  if (!IsSelectionFilterOn() || !m_pInstance) return;
  CComPtr<IVktSelectionProvider> provider;
  if (FAILED(m_pInstance->QueryInterface(IID_IVktSelectionProvider, reinterpret_cast<void**>(&provider.p)))) return;
  CComBSTR text;
  if (FAILED(provider->GetSelectionText(&text))) return;
  // The list reaches the SQL text, so only a plain list of integers is taken.
  const std::string ids = ValidSelectionIds(text.ToUtf8());
  if (ids.empty()) return;
  const std::string key = keyColumn && *keyColumn ? keyColumn : "pr_Id";
  if (where.IsEmpty())
    where = key + " IN (" + ids + ")";
  else
    where = "(" + where.str() + ") AND " + key + " IN (" + ids + ")";
}

// ---- view configuration ------------------------------------------------------------------------------

BOOL CVktServiceView::LoadFiltersData(IStream* stream, LONG) {
  // The reference passes to this method, so an override has to release the stream as well. It may
  // be null, which asks for the defaults.
  if (stream) stream->Release();
  return TRUE;
}

BOOL CVktServiceView::SaveFiltersData(IStream* stream) {
  if (stream) stream->Release();
  // FALSE tells SaveViewCfg to store nothing, so a view that does not override this keeps no
  // layout row.
  return FALSE;
}

HRESULT CVktServiceView::OpenViewCfg(_Recordset** out, bool forUpdate) {
  *out = nullptr;
  // S_FALSE means the view keeps no configuration, for want of a service or a section name. S_OK
  // comes with an open recordset, which may have no rows.
  if (!m_pService) return S_FALSE;
  LONG module = 0;
  HRESULT hr = m_pService->GetModuleId(&module);
  if (FAILED(hr)) return hr;
  LONG user = 0;
  (void)CurrentUserId(m_pInstance, &user);  // without a user the shared layout (user 0) is read
  const std::wstring sql = MakeSQLForViewCfg(m_strCfgSection, user, module);
  if (sql.empty()) return S_FALSE;
  _ConnectionPtr connection = m_pService->GetConnection();
  if (!connection) return E_FAIL;
  _RecordsetPtr rs;
  hr = rs.CreateInstance(CLSID_AdoRecordset);
  if (FAILED(hr)) return hr;
  rs->PutCursorLocation(adUseClient);
  // Open raises _com_error on failure, which both callers catch. Reading needs one pass without
  // locks; saving needs a recordset that takes AddNew and Update.
  rs->Open(_variant_t(sql.c_str()), _variant_t(static_cast<IDispatch*>(connection.GetInterfacePtr())),
           forUpdate ? adOpenKeyset : adOpenForwardOnly, forUpdate ? adLockOptimistic : adLockReadOnly, adCmdText);
  *out = rs.Detach();
  return S_OK;
}

BOOL CVktServiceView::LoadViewCfg() {
  try {
    _RecordsetPtr rs;
    HRESULT hr = OpenViewCfg(&rs, false);
    if (FAILED(hr)) return FALSE;
    // Nothing is stored for such a view, and LoadFiltersData is not called at all.
    if (hr == S_FALSE) return TRUE;
    CComPtr<IStream> data, filters;
    LONG version = m_nCfgVersion;
    // Both flags together mean no row. The streams then stay null, and LoadFiltersData gets null
    // with the current version.
    if (!(rs->GetBOF() && rs->GetadoEOF())) {
      data = StreamFromRs(rs, L"vwcg_Data");
      filters = StreamFromRs(rs, L"vwcg_FiltersData");
      LONG stored = 0;
      ULONG read = 0;
      // A row too short for its version, or of a version this view does not write, is no configuration.
      if (data && SUCCEEDED(data->Read(&stored, sizeof stored, &read)) && read == sizeof stored && stored >= 1 &&
          stored <= m_nCfgVersion) {
        // With m_nCfgVersion 3 a stored 2 is accepted, while 0 and 4 are refused. The stream now
        // stands behind the version number, where LoadFiltersData goes on reading.
        version = stored;
      } else {
        // Both parts were written together, so the grid filters go when the data is not usable.
        data.Release();
        filters.Release();
      }
    }
    // The streams are copies in memory and outlive the recordset.
    rs->Close();
    RestoreGridFilters(filters);
    // Detach gives the reference away, as LoadFiltersData releases the stream.
    if (LoadFiltersData(data.Detach(), version)) return TRUE;
    // Settings the derived view cannot read are dropped for its defaults.
    return LoadFiltersData(nullptr, m_nCfgVersion);
  } catch (const _com_error&) {
    // The view opens with its defaults, as for a person who never stored a layout; the stored one is kept.
    return FALSE;
  }
}

void CVktServiceView::SaveViewCfg() {
  try {
    // The chosen filter is a row of its own: one that cannot be stored leaves the row stored before, and
    // the layout below is stored all the same.
    if (m_pService) (void)m_pService->SaveUserFilter();
    CComPtr<IStream> data, filters;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &data.p)) ||
        FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &filters.p)))
      return;
    SaveGridFilters(filters);
    ULONG written = 0;
    // The version has to be the first thing in the stream, because LoadViewCfg reads it before
    // anything else.
    if (FAILED(data->Write(&m_nCfgVersion, sizeof m_nCfgVersion, &written)) || written != sizeof m_nCfgVersion) return;
    // SaveFiltersData releases what it is given, so it gets a second reference; the first is still
    // needed for StreamToRs below.
    if (!SaveFiltersData(CComPtr<IStream>(data).Detach())) return;
    _RecordsetPtr rs;
    // S_FALSE ends here as well: there is no section to store under.
    if (OpenViewCfg(&rs, true) != S_OK) return;
    if (rs->GetBOF() && rs->GetadoEOF()) {
      LONG module = 0, user = 0;
      if (const HRESULT hr = m_pService->GetModuleId(&module); FAILED(hr)) _com_issue_error(hr);
      // Without a user the layout is stored as the shared one (user 0), the one OpenViewCfg reads then.
      (void)CurrentUserId(m_pInstance, &user);
      // The new row gets the same section, user and service that OpenViewCfg selects by, so the
      // next opening finds it.
      rs->AddNew();
      rs->GetFields()->GetItem(L"vwcg_Section")->PutValue(_variant_t(m_strCfgSection.GetString()));
      rs->GetFields()->GetItem(L"vwcg_User")->PutValue(_variant_t(user));
      rs->GetFields()->GetItem(L"vwcg_Service")->PutValue(_variant_t(module));
    } else {
      rs->MoveFirst();
    }
    StreamToRs(rs, L"vwcg_Data", data);
    StreamToRs(rs, L"vwcg_FiltersData", filters);
    rs->Update();
    rs->Close();
  } catch (const _com_error&) {
    // The view's layout is not remembered: the next opening shows the one stored before.
  }
}

// ---- IErpViewInfo ---------------------------------------------------------------------------------------

HRESULT CVktServiceView::CViewInfo::GetCommands(CSet<CCmdInfo>* commands) {
  // Lists the view's commands by walking its message map and then the maps of its base classes.
  if (!commands) return E_POINTER;
  commands->RemoveAll();
  const AFX_MSGMAP* map = m_pView->GetMessageMap();
  for (int level = 0; map && level <= kMaxBaseMaps; ++level) {
    for (int i = 0; i < kMaxMapEntries && map->lpEntries[i].nSig != AfxSig_end; ++i) {
      const AFX_MSGMAP_ENTRY& e = map->lpEntries[i];
      // Takes plain commands with a single id. Entries for a range have a different last id, and
      // the entries that update a command's state have another code, so both are left out.
      if (e.nMessage == WM_COMMAND && e.nCode == 0 && e.nID == e.nLastID) {
        CCmdInfo info;
        info.m_nId = LONG(e.nID);
        commands->Add(info);
      }
    }
    // The outermost base map has no further one, and null ends the loop.
    map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr;
  }
  return S_OK;
}
