/*
 * Runs the framework's dialogs. On opening, OnInitDialog prepares the controls and LoadData fills
 * them through OnLoadData; on OK, HandleApply has SaveData read them back through OnSaveData, and
 * the dialog closes only if no error was collected and the update succeeded. The DLX_ helpers
 * write controls and the DSX_ helpers read them, through a CVktDataExchange that also takes errors
 * by control id. Loading text, lists and check boxes notes what was shown, so that a save can tell
 * an untouched control. Errors reach their controls as messages of the error display that
 * PrepareControls attached.
 */
#include "morfalon/vkt_dialog.h"

#include <cassert>
#include <cstring>
#include <iterator>

#include "morfalon/pel_help.h"
#include "morfalon/pel_stock.h"
#include "morfalon/vkt_messages.h"
#include "platform/base/scope_exit.h"
#include "platform/com/comdef.h"
#include "platform/mfc/ui_actions.h"

// ---- errors --------------------------------------------------------------------------------------
void CVktOwnErrorList::AddError(const CVktErrorEntry& entry) {
  // Keeps one entry per template and control, since a control shows a single tip. "A" followed by
  // "B" for the same control becomes "A", a blank line and "B"; another "A" is already contained
  // and adds nothing. Title, icon and window stay those of the first entry.
  for (auto& e : entries_) {
    if (e.nTemplateId == entry.nTemplateId && e.nCtrlId == entry.nCtrlId) {
      if (e.strText.find(entry.strText) == std::string::npos) e.strText += "\n\n" + entry.strText;
      return;
    }
  }
  entries_.push_back(entry);
}

// ---- data exchange -------------------------------------------------------------------------------
HWND CVktDataExchange::GetControl(int controlId) const {
  return m_pWnd && m_pWnd->m_hWnd ? ::GetDlgItem(m_pWnd->m_hWnd, controlId) : nullptr;
}

void CVktDataExchange::AddError(int controlId, const char* text) {
  // Without a list the error is dropped silently.
  if (!m_pErrors) return;
  CVktErrorEntry e;
  e.nCtrlId = controlId;
  // Only the low 16 bits are kept, the range of a numeric template id: 26299 stays 26299.
  e.nTemplateId = m_nTemplateId & 0xFFFF;
  e.strText = text ? text : "";
  e.hWnd = m_pWnd ? m_pWnd->m_hWnd : nullptr;
  e.bMark = 1;
  m_pErrors->AddError(e);
}

namespace {
CString ControlText(HWND h) {
  CString s;
  if (CWnd* w = CWnd::FromHandle(h)) w->GetWindowText(s);
  return s;
}
}  // namespace

namespace {
// What a control shows now, in the terms a load is compared by.
CVktDialog::LoadedControl Shown(HWND h) {
  // Text is taken from every control; the item only from combo boxes and the check state only from
  // buttons. The other fields keep their defaults and so compare equal later.
  CVktDialog::LoadedControl shown;
  shown.text = ControlText(h);
  const char* kind = GetBuiltInClassName(h);
  if (std::strcmp(kind, WC_COMBOBOX) == 0) {
    // By the chosen item's data, not its index: rows a list adds later move the indexes.
    const LRESULT i = ::SendMessage(h, CB_GETCURSEL, 0, 0);
    // -1 stands for no selection.
    shown.item = i < 0 ? -1 : ::SendMessage(h, CB_GETITEMDATA, WPARAM(i), 0);
  } else if (std::strcmp(kind, WC_BUTTON) == 0) {
    shown.check = ::SendMessage(h, BM_GETCHECK, 0, 0);
  }
  return shown;
}

// Null when the exchange's window is not a CVktDialog; loads are then not noted and DSX_Untouched
// answers false.
CVktDialog* ExchangeDialog(CVktDataExchange& dx) { return dynamic_cast<CVktDialog*>(dx.m_pWnd); }

// A load notes what the control shows; a value comes with DLX_Value.
void NoteLoaded(CVktDataExchange& dx, int id) {
  CVktDialog* dialog = ExchangeDialog(dx);
  HWND h = dx.GetControl(id);
  // Replaces the whole record, including a value noted earlier, so DLX_Value has to follow the
  // DLX_ call that fills the control.
  if (dialog && h) dialog->GetLoadedControls()[id] = Shown(h);
}
}  // namespace

void DLX_Value(CVktDataExchange& dx, int id, const _variant_t& value) {
  CVktDialog* dialog = ExchangeDialog(dx);
  HWND h = dx.GetControl(id);
  if (!dialog || !h) return;
  CVktDialog::LoadedControl& loaded = dialog->GetLoadedControls()[id];
  // Taken from the control as it is now, so the control must already show the value.
  loaded = Shown(h);
  loaded.hasValue = true;
  loaded.value = value;
}

// Gives back the value noted by DLX_Value if the control still shows what it showed then. This
// keeps what the display cannot hold: 1.234 shown as "1.23" and left alone is returned as 1.234,
// not 1.23. Text that was changed and then restored also counts as untouched.
bool DSX_Untouched(CVktDataExchange& dx, int id, _variant_t& value) {
  CVktDialog* dialog = ExchangeDialog(dx);
  HWND h = dx.GetControl(id);
  if (!dialog || !h) return false;
  const auto it = dialog->GetLoadedControls().find(id);
  if (it == dialog->GetLoadedControls().end() || !it->second.hasValue) return false;
  const CVktDialog::LoadedControl now = Shown(h);
  // All three must match. The item is compared as well because two rows may have the same text and
  // different data.
  if (!(now.text == it->second.text) || now.item != it->second.item || now.check != it->second.check) return false;
  value = it->second.value;
  return true;
}

void DLX_Text(CVktDataExchange& dx, int id, const CString& value) {
  ::SetWindowText(dx.GetControl(id), value);
  NoteLoaded(dx, id);
}
void DSX_Text(CVktDataExchange& dx, int id, CString& value) {
  // A missing control leaves value as the caller set it; the other DSX_ text readers do the same.
  if (HWND h = dx.GetControl(id)) value = ControlText(h);
}
void DLX_Text(CVktDataExchange& dx, int id, const std::wstring& value) { DLX_Text(dx, id, CString(value)); }
void DSX_Text(CVktDataExchange& dx, int id, std::wstring& value) {
  if (HWND h = dx.GetControl(id)) value = ControlText(h).Wide();
}

void DLX_CBIdent(CVktDataExchange& dx, int id, LONG value) {
  HWND h = dx.GetControl(id);
  if (!h) return;
  int n = int(::SendMessage(h, CB_GETCOUNT, 0, 0));
  // Stays -1 if no row carries the value, and selecting -1 clears the selection. Of several rows
  // with the same data the first is chosen.
  int found = -1;
  for (int i = 0; i < n && found < 0; ++i)
    if (LONG(::SendMessage(h, CB_GETITEMDATA, WPARAM(i), 0)) == value) found = i;
  ::SendMessage(h, CB_SETCURSEL, WPARAM(found), 0);
  NoteLoaded(dx, id);
}
void DSX_CBIdent(CVktDataExchange& dx, int id, LONG& value) {
  HWND h = dx.GetControl(id);
  if (!h) return;
  int i = int(::SendMessage(h, CB_GETCURSEL, 0, 0));
  // The row's number, not its index. No selection reads as -1, while a missing control leaves
  // value alone.
  value = i < 0 ? -1 : LONG(::SendMessage(h, CB_GETITEMDATA, WPARAM(i), 0));
}
void DLX_CBIndex(CVktDataExchange& dx, int id, int index) {
  ::SendMessage(dx.GetControl(id), CB_SETCURSEL, WPARAM(index), 0);
  NoteLoaded(dx, id);
}
void DSX_CBString(CVktDataExchange& dx, int id, CString& value) {
  if (HWND h = dx.GetControl(id)) value = ControlText(h);
}

namespace {
// The radio buttons of the group that starts at first.
std::vector<HWND> RadioGroup(HWND first) {
  // Walks the siblings in their window order up to the next one with WS_GROUP. The first is exempt
  // from that test, since it normally carries the style itself. Controls of other kinds in between
  // are passed over without ending the group.
  std::vector<HWND> out;
  for (HWND h = first; h; h = ::GetWindow(h, GW_HWNDNEXT)) {
    if (h != first && (::GetWindowLongPtr(h, GWL_STYLE) & WS_GROUP)) break;
    DWORD type = DWORD(::GetWindowLongPtr(h, GWL_STYLE)) & BS_TYPEMASK;
    if (std::strcmp(GetBuiltInClassName(h), WC_BUTTON) == 0 && (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON))
      out.push_back(h);
  }
  return out;
}
}  // namespace

void DLX_Radio(CVktDataExchange& dx, int id, int value) {
  std::vector<HWND> group = RadioGroup(dx.GetControl(id));
  // Sets every button, so the earlier choice is cleared too. In a group of three, value 1 checks
  // the second button; -1 or 3 leaves none checked.
  for (size_t i = 0; i < group.size(); ++i)
    ::SendMessage(group[i], BM_SETCHECK, int(i) == value ? BST_CHECKED : BST_UNCHECKED, 0);
}
void DSX_Radio(CVktDataExchange& dx, int id, int& value) {
  std::vector<HWND> group = RadioGroup(dx.GetControl(id));
  // Remains -1 when no button is checked or the group is empty.
  value = -1;
  for (size_t i = 0; i < group.size(); ++i)
    if (::SendMessage(group[i], BM_GETCHECK, 0, 0) == BST_CHECKED) value = int(i);
}
void DLX_Check(CVktDataExchange& dx, int id, BOOL value) {
  ::SendMessage(dx.GetControl(id), BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
  NoteLoaded(dx, id);
}
void DSX_Check(CVktDataExchange& dx, int id, BOOL& value) {
  // An indeterminate box counts as not checked.
  if (HWND h = dx.GetControl(id)) value = ::SendMessage(h, BM_GETCHECK, 0, 0) == BST_CHECKED ? TRUE : FALSE;
}
void DLV_MaxChars(CVktDataExchange& dx, int id, int maxChars) {
  HWND h = dx.GetControl(id);
  // Limits typing only and is set once on loading; a save neither checks nor shortens the text.
  if (!h || !dx.IsLoading()) return;
  ::SendMessage(h, std::strcmp(GetBuiltInClassName(h), WC_COMBOBOX) == 0 ? CB_LIMITTEXT : EM_LIMITTEXT,
                WPARAM(maxChars), 0);
}

int CB_Add(CComboBox* combo, const char* text, DWORD_PTR data) {
  if (!combo) return CB_ERR;
  int i = combo->AddString(text);
  // AddString answers the row's real position, which in a sorted list need not be the last, so the
  // data lands on the right row. A negative answer is an error and gets no data.
  if (i >= 0) combo->SetItemData(i, data);
  return i;
}
void CB_ResetContent(CComboBox* combo) {
  if (combo) combo->ResetContent();
}
void CB_Fill(CComboBox* combo, const VKT_CB_ENTRY* entries, int count) {
  for (int i = 0; entries && i < count; ++i) CB_Add(combo, entries[i].text, DWORD_PTR(entries[i].number));
}
void CB_FillTypSprawozdaniaFin(CComboBox* combo) {
  // The numbers become item data, so DSX_CBIdent reads "Jednostka mikro" back as 3 wherever the
  // row stands.
  static const VKT_CB_ENTRY kinds[] = {
      {1, "Jednostka inna"}, {2, "Jednostka mała"}, {3, "Jednostka mikro"}, {4, "Jednostka organizacji pozarządowych"}};
  CB_Fill(combo, kinds, int(std::size(kinds)));
}
int LB_Add(CListBox* list, const char* text, DWORD_PTR data) {
  if (!list) return LB_ERR;
  int i = list->AddString(text);
  if (i >= 0) list->SetItemData(i, data);
  return i;
}

// ---- CVktDialog ----------------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CVktDialog, CDialog)

BEGIN_MESSAGE_MAP(CVktDialog, CDialog)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_CTLCOLOR()
ON_WM_SHOWWINDOW()
ON_MESSAGE(UI_WM_READONLYREASON, &CVktDialog::OnReadOnlyReason)
END_MESSAGE_MAP()

CVktDialog::CVktDialog(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}
CVktDialog::CVktDialog(LPCTSTR templateName, CWnd* parent) : CDialog(templateName, parent) {}

CVktDialog::~CVktDialog() {
  // Gives back the reference that SetSkin took.
  if (m_pSkin) m_pSkin->Release();
  if (m_hPlexaMenu) ::DestroyMenu(m_hPlexaMenu);
}

void CVktDialog::SetSkin(IVktSkin* skin) {
  // The new skin is referenced before the old one is released; with the same skin passed again,
  // the other order could destroy it in between.
  if (skin) skin->AddRef();
  if (m_pSkin) m_pSkin->Release();
  m_pSkin = skin;
}

void CVktDialog::SetCtrlIdsForModified(const int* ids, int count) {
  // Replaces the earlier set, whereas AddCtrlIdForModified extends it.
  m_modifiedIds.clear();
  for (int i = 0; ids && i < count; ++i) m_modifiedIds.insert(ids[i]);
}
void CVktDialog::AddCtrlIdForModified(int id) { m_modifiedIds.insert(id); }

void CVktDialog::SetModified(BOOL modified) {
  // Reduced to TRUE or FALSE first, so that 2 after 1 is no change and OnModified is called only
  // on a real one.
  BOOL m = modified ? TRUE : FALSE;
  if (m == m_bModified) return;
  m_bModified = m;
  OnModified(m);
}

void CVktDialog::SetBold(int controlId) {
  // The font is shared by the whole process and stays with CPelStock; the control only borrows it.
  SendDlgItemMessage(controlId, WM_SETFONT, reinterpret_cast<WPARAM>(CPelStock::GetFont(1)), TRUE);
}
void CVktDialog::SetNormalFont(int controlId) {
  SendDlgItemMessage(controlId, WM_SETFONT, reinterpret_cast<WPARAM>(CPelStock::GetFont(0)), TRUE);
}
void CVktDialog::AddCtrlNoDisable(int id) { m_noDisable.insert(id); }

void CVktDialog::SetPlexaMenu(HMENU menu) {
  // The dialog owns the menu it is given and destroys the previous one, unless the same handle is
  // set again.
  if (m_hPlexaMenu && m_hPlexaMenu != menu) ::DestroyMenu(m_hPlexaMenu);
  m_hPlexaMenu = menu;
}

void CVktDialog::SetReadOnly(BOOL readOnly) {
  m_bReadOnly = readOnly ? TRUE : FALSE;
  // Before the window exists only the flag is kept, and OnInitDialog applies it later.
  if (m_hWnd) ApplyReadOnly();
}

// Edits turn read-only, so their text can still be selected and copied; buttons, combo boxes and
// list boxes are disabled. TRUE means the control's kind was dealt with, FALSE that it has no such
// state, as with statics and group boxes. Called with m_bReadOnly off, it makes the controls
// usable again.
BOOL CVktDialog::OnSetCtrlsReadOnly(HWND control, const char* className) {
  const char* kind = GetBuiltInClassName(control);
  // A grid container counts as dealt with but is not changed here.
  if (className && CString(className).CompareNoCase("pel_gridcnt") == 0) return TRUE;
  if (std::strcmp(kind, WC_EDIT) == 0) {
    ::SendMessage(control, EM_SETREADONLY, m_bReadOnly, 0);
    return TRUE;
  }
  if (std::strcmp(kind, WC_BUTTON) == 0) {
    if ((::GetWindowLongPtr(control, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX) return FALSE;
  } else if (std::strcmp(kind, WC_COMBOBOX) != 0 && std::strcmp(kind, WC_LISTBOX) != 0) {
    return FALSE;
  }
  ::EnableWindow(control, !m_bReadOnly);
  return TRUE;
}

void CVktDialog::ApplyReadOnly() {
  for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    int id = ::GetDlgCtrlID(c);
    // These stay usable so that a read-only dialog can still be closed and its help opened, along
    // with the controls named through AddCtrlNoDisable.
    if (id == IDOK || id == IDCANCEL || id == IDHELP || IsCtrlNoDisable(id)) continue;
    if (std::strcmp(GetBuiltInClassName(c), WC_DIALOG) == 0 && CWnd::FromHandlePermanent(c)) continue;  // pages
    OnSetCtrlsReadOnly(c, GetWindowClassName(c));
  }
}

void CVktDialog::PrepareControls() {
  // Child dialogs are left out, and a control already attached is not hooked twice.
  for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
    if (std::strcmp(GetBuiltInClassName(c), WC_DIALOG) != 0) VktAttachErrorDisplay(c);
}

// ---- errors shown ----------------------------------------------------------------------------------
void CVktDialog::ShowErrors() {
  if (!HasErrors()) return;
  int n = m_pErrors->GetCount();
  bool haveFirst = false;
  CVktErrorEntry first;
  for (int i = 0; i < n; ++i) {
    // Every error is sent to its control, but only the first with a control id gets the focus: for
    // ids 0, 3002 and 3001 that is 3002.
    CVktErrorEntry e = m_pErrors->GetError(i);
    SendErrorMsgToCtrl(e);
    if (!haveFirst && e.nCtrlId != 0) {
      first = e;
      haveFirst = true;
    }
  }
  if (haveFirst)
    IndicateErrorControl(first.nTemplateId, first.hWnd, first.nCtrlId);
  else
    IndicateErrorControl(0, m_hWnd, 0);
}

void CVktDialog::RemoveErrors() {
  // The controls forget the tips and marks of earlier errors; the list itself is the owner's.
  std::vector<HWND> stack{m_hWnd};
  // Visits all descendants, not just direct children, so controls inside pages are cleared too.
  // The stack replaces recursion.
  while (!stack.empty()) {
    HWND h = stack.back();
    stack.pop_back();
    for (HWND c = ::GetWindow(h, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
      VktClearControlError(c);
      stack.push_back(c);
    }
  }
  m_toolWndErrors.clear();
}

void CVktDialog::AddErrorsToToolWnd() {
  m_toolWndErrors.clear();
  for (int i = 0; i < m_pErrors->GetCount(); ++i) m_toolWndErrors.push_back(m_pErrors->GetError(i).strText);
}

namespace {
void SendTip(HWND control, const CVktErrorEntry& e) {
  // The tip only points into e. That suffices because SendMessage returns after the control has
  // copied the texts. The tip goes first, then its icon, then the request to show, since the
  // control shows only what it already holds.
  VKT_ERROR_TIP tip{e.strTitle.c_str(), e.strText.c_str(), e.nIcon};
  ::SendMessage(control, VKT_WM_SETERRORTIP, 0, reinterpret_cast<LPARAM>(&tip));
  ::SendMessage(control, VKT_WM_ERRORICON, e.nIcon == 32513 ? 0 : e.nIcon == 32515 ? 1 : 2, 0);
  ::SendMessage(control, VKT_WM_SHOWERRORTIP, 1, 0);
  if (e.bMark == 1) {
    // The message carries addresses, not values; both variables are read before the send returns.
    LONG a = 1, b = 1;
    ::SendMessage(control, VKT_WM_MARKERROR, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  }
}
}  // namespace

void CVktDialog::SendErrorMsgToCtrl(const CVktErrorEntry& e) {
  // An error with neither template nor control concerns the dialog as a whole and is told in a
  // message box.
  if (e.nTemplateId == 0 && e.nCtrlId == 0) {
    TipMsgBox(m_hWnd, e.strTitle.c_str(), e.strText.c_str(), MB_ICONHAND);
    return;
  }
  // The window is the one named in the error, else a dialog found by the error's template, else
  // this dialog.
  HWND window = e.hWnd;
  if (!window && e.nTemplateId != 0 && e.nTemplateId != GetTemplateID())
    window = FindDialogByTemplate(m_hWnd, e.nTemplateId);
  // Also catches a handle whose window has been destroyed since the error was recorded.
  if (!window || !::IsWindow(window)) window = m_hWnd;
  HWND control = ::GetDlgItem(window, e.nCtrlId);
  if (!control) {
    // An error for a control this window does not have is still told to the person.
    TipMsgBox(window, e.strTitle.c_str(), e.strText.c_str(), VktIconToMessageBoxFlag(e.nIcon));
    return;
  }
  SendTip(control, e);
}

void CVktDialog::IndicateErrorControl(UINT, HWND window, int controlId) {
  HWND w = window && ::IsWindow(window) ? window : m_hWnd;
  HWND control = ::GetDlgItem(w, controlId);
  if (!control) return;
  // Setting the focus would change nothing on a control that has it and is no use on a disabled
  // one, so these are asked to draw attention instead.
  if (::GetFocus() != control && ::IsWindowEnabled(control))
    ::SetFocus(control);
  else
    ::SendMessage(control, VKT_WM_ATTENTION, 1, 0);
}

// ---- data ----------------------------------------------------------------------------------------
BOOL CVktDialog::SaveData() {
  assert(!m_bLoading);  // the controls are read only once they have been filled
  // The dialog's own list holds the errors of this exchange only.
  if (m_pErrors == &m_ownErrors) m_ownErrors.RemoveAll();
  // The last argument tells the exchange its direction: TRUE reads the controls, FALSE in LoadData
  // fills them.
  CVktDataExchange dx(m_pErrors, this, GetTemplateID(), TRUE);
  OnSaveData(dx);
  // Errors found during the exchange do not alter this answer; HandleApply asks HasErrors for
  // them.
  return TRUE;
}

BOOL CVktDialog::LoadData() {
  // Puts the earlier value back even if OnLoadData throws, and a load inside another load does not
  // end the outer one's loading state.
  const ScopeExit restore([this, was = m_bLoading] { m_bLoading = was; });
  // While this is set, OnCommand does not take the notifications caused by filling the controls
  // for the user's edits.
  m_bLoading = TRUE;
  CVktDataExchange dx(m_pErrors, this, GetTemplateID(), FALSE);
  OnLoadData(dx);
  return TRUE;
}

// Goes from reading to updating and stops at the first obstacle: collected errors are shown,
// BeforeUpdate may refuse, and a failed OnUpdate gives FALSE. Any of these keeps OnOK from closing
// the dialog.
BOOL CVktDialog::HandleApply() {
  try {
    SaveData();
    if (HasErrors()) {
      ShowErrors();
      AddErrorsToToolWnd();
      return FALSE;
    }
    // A refusal here, like a failed HRESULT from OnUpdate, shows no message from this method; only
    // a thrown _com_error is reported below.
    if (!BeforeUpdate()) return FALSE;
    return SUCCEEDED(OnUpdate()) ? TRUE : FALSE;
  } catch (_com_error& e) {
    // The dialog stays open, and says why.
    const _bstr_t description = e.Description();
    // The error's own description is preferred; without one the text comes from its HRESULT.
    const std::string why =
        description.length() ? std::string(static_cast<const char*>(description)) : VktMessageText(e.Error());
    TipMsgBox(m_hWnd, "Błąd", why.c_str(), MB_ICONHAND);
    return FALSE;
  }
}

// ---- messages ------------------------------------------------------------------------------------
BOOL CVktDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!m_strHelpKey.IsEmpty()) {
    // The window's own page, else its help key's; the plug-in goes with the window.
    auto* help = new CPelHelpPlugin;
    if (!help->Init(m_hWnd, m_strHelpKey, CPelHelpPlugin::DefaultHelpFile, GetTemplateID(), m_hResource)) delete help;
  }
  // Comes before PrepareControls, so that the error display is placed over whatever procedure a
  // control has by then.
  SubclassControls();
  PrepareControls();
  AddFlexConstraints();
  // Runs once the constraints are added and before LoadData, so it works on the layout as the
  // template made it.
  m_flex.GetConstraintList().InitAll(m_hWnd);
  if (!LoadData()) ShowErrors();
  // Applied after loading, over the state that OnLoadData left the controls in.
  if (m_bReadOnly) ApplyReadOnly();
  // TRUE leaves it to the system to put the focus on the default control.
  return TRUE;
}

void CVktDialog::OnShowWindow(BOOL show, UINT status) {
  CDialog::OnShowWindow(show, status);
  if (show) ShowInfoPane();
}

void CVktDialog::ShowInfoPane() {
  // A page's information is its dialog's (a page is a child by the time it is shown).
  if (GetStyle() & WS_CHILD) return;
  const CString text = GetInfoText();
  // An existing pane is kept, so showing the dialog again does not create a second one.
  if (text.IsEmpty() || m_infoPane.m_hWnd) return;
  const CString title = GetInfoTitle();
  CRect client;
  GetClientRect(&client);
  // A pane that cannot be made leaves the dialog as it was: its read-only controls still tell why.
  (void)m_infoPane.Create(title.IsEmpty() ? text : title + ": " + text, WS_CHILD | WS_VISIBLE | SS_LEFT,
                          CRect(0, 0, client.Width(), 16), this, VKT_IDC_INFOPANE);
}

LRESULT CVktDialog::OnReadOnlyReason(WPARAM, LPARAM lParam) {
  // lParam is the address of the sender's std::string, so this works only within the process.
  // Answer 1 says the string was filled; 0 leaves it untouched.
  if (!m_bReadOnly || !lParam) return 0;
  const CString text = GetInfoText();
  if (text.IsEmpty()) return 0;
  *reinterpret_cast<std::string*>(lParam) = text.GetString();
  return 1;
}

void CVktDialog::OnOK() {
  // A failed apply returns before the base class can end the dialog.
  if (!HandleApply()) return;
  CDialog::OnOK();
}

void CVktDialog::OnCancel() { CDialog::OnCancel(); }

BOOL CVktDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT code = HIWORD(wParam);
  int id = LOWORD(wParam);
  // Counts only notifications from controls, which pass their handle in lParam. Menu commands have
  // 0 there and would otherwise look like BN_CLICKED, whose code is also 0.
  if (lParam && !m_bLoading && m_modifiedIds.count(id) &&
      (code == EN_CHANGE || code == CBN_SELCHANGE || code == BN_CLICKED))
    SetModified(TRUE);
  return CDialog::OnCommand(wParam, lParam);
}

int CVktDialog::OnCreate(LPCREATESTRUCT cs) { return CDialog::OnCreate(cs); }

void CVktDialog::OnDestroy() {
  CDialog::OnDestroy();
  if (m_hPlexaMenu) {
    ::DestroyMenu(m_hPlexaMenu);
    // Cleared so that the destructor does not destroy the menu a second time.
    m_hPlexaMenu = nullptr;
  }
}

void CVktDialog::OnSize(UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
  // Moves the children to fit the new client size, after the base class has handled the message.
  m_flex.GetConstraintList().Apply(m_hWnd, cx, cy);
}

HBRUSH CVktDialog::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
  // An m_nColorCtrl of 0 means no control is singled out. The brush belongs to the system and must
  // not be deleted.
  if (m_nColorCtrl && wnd && wnd->GetDlgCtrlID() == m_nColorCtrl) return GetSysColorBrush(COLOR_WINDOW);
  return CDialog::OnCtlColor(dc, wnd, ctlColor);
}
