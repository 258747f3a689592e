/*
 * Creates dialogs from template resources, runs them modally or modeless, and moves values between
 * their controls and variables. Modal and modeless creation meet in CreateDialogWindow;
 * WM_INITDIALOG then leads to OnInitDialog, which loads the controls, and OnOK reads them back
 * before it ends the dialog. The DDX functions take their direction from m_bSaveAndValidate: set
 * means control to variable. Each one prepares its control first, because Fail and DDV_MaxChars
 * act on the control prepared last.
 */
#include "platform/mfc/dialog.h"

#include <cstdlib>

#include "platform/base/parse_number.h"
#include "platform/mfc/app.h"
#include "platform/mfc/window_impl.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, &CDialog::OnOkCommand)
ON_COMMAND(IDCANCEL, &CDialog::OnCancelCommand)
ON_MESSAGE(WM_INITDIALOG, &CDialog::HandleInitDialog)
END_MESSAGE_MAP()

CDialog::CDialog() = default;
CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_lpszTemplateName(MAKEINTRESOURCE(templateId)),
      m_nIDTemplate(templateId),
      m_nIDHelp(templateId),
      m_pParentWnd(parent) {}
CDialog::CDialog(LPCTSTR templateName, CWnd* parent) : m_lpszTemplateName(templateName), m_pParentWnd(parent) {
  // A numeric id may travel inside the pointer. A real name leaves the id at 0, so the
  // LoadTemplate below refuses it and DoModal answers -1.
  if (IS_INTRESOURCE(templateName)) m_nIDTemplate = m_nIDHelp = UINT(reinterpret_cast<uintptr_t>(templateName));
}
CDialog::~CDialog() = default;

bool CDialog::LoadTemplate(DlgTemplate& out) const {
  // Templates are addressed by numeric id; a name that is no id names nothing.
  if (!m_nIDTemplate) return false;
  HINSTANCE module = m_hResource ? m_hResource : AfxGetResourceHandle();
  return LoadDialogTemplate(module, m_nIDTemplate, out);
}

BOOL CDialog::CreateDialogWindow(const DlgTemplate& dlg, HWND parent, HINSTANCE instance) {
  if (m_hWnd) return FALSE;
  // As in MFC, the hook ties the new window to this object while it is being created, so messages
  // sent during creation already reach this class. It has to be removed right afterwards, on
  // failure too, or it would be left in place for the next window.
  AfxHookWindowCreate(this);
  HWND h = CreateDialogFromTemplate(dlg, parent, instance ? instance : AfxGetResourceHandle(), 0);
  AfxUnhookWindowCreate();
  return h ? TRUE : FALSE;
}

BOOL CDialog::CreateIndirect(const DlgTemplate& dlg, CWnd* parent, HINSTANCE instance) {
  // A null parent keeps the one given to the constructor.
  if (parent) m_pParentWnd = parent;
  return CreateDialogWindow(dlg, m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr, instance);
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  m_nIDTemplate = templateId;
  m_lpszTemplateName = MAKEINTRESOURCE(templateId);
  // A help id that was set earlier survives; the template id is just the default.
  if (!m_nIDHelp) m_nIDHelp = templateId;
  DlgTemplate t;
  if (!LoadTemplate(t)) return FALSE;
  return CreateIndirect(t, parent);
}

BOOL CDialog::Create(LPCTSTR templateName, CWnd* parent) {
  if (!IS_INTRESOURCE(templateName)) return FALSE;
  return Create(UINT(reinterpret_cast<uintptr_t>(templateName)), parent);
}

INT_PTR CDialog::DoModal() {
  DlgTemplate t;
  if (!LoadTemplate(t)) return -1;
  HWND parent = m_pParentWnd ? m_pParentWnd->m_hWnd : ::GetActiveWindow();
  HWND owner = parent ? GetAncestorTopLevel(parent) : nullptr;
  // The owner cannot be used while the dialog is up.
  bool reenable = owner && ::IsWindowEnabled(owner);
  // The owner is disabled, and later enabled, only if it was enabled before. A dialog opened over
  // an owner that is already disabled must not unlock it on closing.
  if (reenable) ::EnableWindow(owner, FALSE);

  // Both are set before the window exists, because OnInitDialog may call EndDialog during
  // creation.
  m_nModalResult = -1;
  m_bContinueModal = true;
  if (CreateDialogWindow(t, owner, nullptr)) {
    // False when the dialog was ended during its initialisation; the loop is then skipped and the
    // result given to EndDialog stands.
    if (ContinueModal() && m_hWnd) {
      ShowWindow(SW_SHOWNORMAL);
      RunModalLoop();
    }
    if (m_hWnd) ShowWindow(SW_HIDE);
  } else if (m_bContinueModal) {
    m_nModalResult = -1;
  }
  // The owner is enabled before it is activated and before the dialog is destroyed, since under
  // Win32 a disabled window should not receive the activation. Handlers may have destroyed the
  // owner meanwhile, hence the IsWindow tests.
  if (reenable && ::IsWindow(owner)) ::EnableWindow(owner, TRUE);
  if (owner && ::IsWindow(owner)) ::SetActiveWindow(owner);
  if (m_hWnd) DestroyWindow();
  m_bContinueModal = false;
  return m_nModalResult;
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

BOOL CDialog::OnInitDialog() {
  // An override that does not call this method must call UpdateData(FALSE) itself if its controls
  // are to show the variables.
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // When the exchange fails, the dialog stays open so that the user can correct the entry.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int result) {
  if (m_bContinueModal) {
    EndModalLoop(result);
  } else {
    // Without a modal loop the window is hidden but not destroyed; whoever created the dialog
    // still has to destroy it.
    m_nModalResult = result;
    if (m_hWnd) ShowWindow(SW_HIDE);
  }
}

BOOL CDialog::ContinueModal() { return CWnd::ContinueModal(); }

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  if (CWnd::PreTranslateMessage(pMsg)) return TRUE;
  // Messages outside this range get FALSE and take the ordinary route. Those handed to
  // IsDialogMessage are dispatched there when it answers TRUE, so they must not be dispatched
  // again.
  if (!pMsg || pMsg->message < WM_KEYDOWN || pMsg->message > 0x0109) return FALSE;
  return ::IsDialogMessage(m_hWnd, pMsg);
}

void CDialog::NextDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
void CDialog::GotoDlgCtrl(CWnd* control) {
  // The last argument, 1, says that WPARAM is a window handle; with 0, as in the two methods
  // above, it gives the direction.
  if (control) ::SendMessage(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control->m_hWnd), 1);
}
void CDialog::SetDefID(UINT id) { ::SendMessage(m_hWnd, DM_SETDEFID, id, 0); }
DWORD CDialog::GetDefID() const { return DWORD(::SendMessage(m_hWnd, DM_GETDEFID, 0, 0)); }
void CDialog::MapDialogRect(LPRECT rect) const {
  if (rect) *rect = DialogUnitsToPixels(*rect);
}

// ---- data exchange -------------------------------------------------------------------------------
HWND CDataExchange::PrepareCtrl(int id) {
  HWND h = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
  m_idLastControl = h;
  // Cleared for each control, so that Fail does not send a text selection to something that is no
  // edit field.
  m_bEditLastControl = FALSE;
  return h;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
  HWND h = PrepareCtrl(id);
  // Must follow PrepareCtrl, which resets the flag.
  m_bEditLastControl = TRUE;
  return h;
}

// Telling the user is left to the caller, before this call. The exception is thrown by pointer, as
// is usual in MFC, and skips the rest of the exchange, so variables not yet reached keep their old
// values.
void CDataExchange::Fail() {
  if (m_idLastControl && ::IsWindow(m_idLastControl)) {
    ::SetFocus(m_idLastControl);
    if (m_bEditLastControl) ::SendMessage(m_idLastControl, EM_SETSEL, 0, -1);
  }
  throw new CUserException;
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
  // The exchange runs many times in the life of a dialog, but a control is attached once.
  if (control.m_hWnd) return;
  HWND h = pDX->PrepareCtrl(id);
  if (!h || !control.SubclassWindow(h)) AfxThrowNotSupportedException();
}

void DDX_Text(CDataExchange* pDX, int id, CString& value) {
  HWND h = pDX->PrepareEditCtrl(id);
  if (pDX->m_bSaveAndValidate) {
    CWnd::FromHandle(h) ? CWnd::FromHandle(h)->GetWindowText(value) : value.Empty();
  } else {
    ::SetWindowText(h, value);
  }
}

void DDX_Text(CDataExchange* pDX, int id, int& value) {
  HWND h = pDX->PrepareEditCtrl(id);
  if (pDX->m_bSaveAndValidate) {
    CString s;
    if (CWnd* w = CWnd::FromHandle(h)) w->GetWindowText(s);
    s.Trim();
    int number = 0;
    // Parsing goes into a local number; since Fail does not return, value is untouched by a bad
    // entry.
    if (!ParseWholeNumber<int>(std::string_view(s.GetString(), size_t(s.GetLength())), &number)) {
      AfxMessageBox("Wprowadź liczbę całkowitą.", MB_ICONEXCLAMATION);
      pDX->Fail();
    }
    value = number;
  } else {
    CString s;
    s.Format("%d", value);
    ::SetWindowText(h, s);
  }
}

// The states are 0, 1 and 2; a value outside them is shown as 0.
void DDX_Check(CDataExchange* pDX, int id, int& value) {
  HWND h = pDX->PrepareCtrl(id);
  if (pDX->m_bSaveAndValidate)
    value = int(::SendMessage(h, BM_GETCHECK, 0, 0));
  else
    ::SendMessage(h, BM_SETCHECK, WPARAM(value < 0 || value > 2 ? 0 : value), 0);
}

// value is the zero-based place of the checked button in its group, or -1 for none. Siblings that
// are not radio buttons are passed over without being counted, so with a label between two buttons
// the second is still 1.
void DDX_Radio(CDataExchange* pDX, int id, int& value) {
  HWND first = pDX->PrepareCtrl(id);
  if (pDX->m_bSaveAndValidate) value = -1;
  int index = 0;
  for (HWND h = first; h; h = ::GetWindow(h, GW_HWNDNEXT)) {
    // The first button normally carries WS_GROUP itself, so the test starts with the one after it.
    if (h != first && (::GetWindowLongPtr(h, GWL_STYLE) & WS_GROUP)) break;
    DWORD type = DWORD(::GetWindowLongPtr(h, GWL_STYLE)) & BS_TYPEMASK;
    if (mfc_impl::KindOf(h) != mfc_impl::Kind::Button || (type != BS_RADIOBUTTON && type != BS_AUTORADIOBUTTON))
      continue;
    if (pDX->m_bSaveAndValidate) {
      if (::SendMessage(h, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
    } else {
      ::SendMessage(h, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    ++index;
  }
}

void DDX_CBIndex(CDataExchange* pDX, int id, int& index) {
  HWND h = pDX->PrepareCtrl(id);
  if (pDX->m_bSaveAndValidate)
    index = int(::SendMessage(h, CB_GETCURSEL, 0, 0));
  else
    ::SendMessage(h, CB_SETCURSEL, WPARAM(index), 0);
}

// Loading first looks for a list entry that begins with value, searching from the top, and writes
// the text directly if there is none.
void DDX_CBString(CDataExchange* pDX, int id, CString& value) {
  HWND h = pDX->PrepareCtrl(id);
  if (pDX->m_bSaveAndValidate) {
    if (CWnd* w = CWnd::FromHandle(h)) w->GetWindowText(value);
  } else if (::SendMessage(h, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(value.GetString())) == CB_ERR) {
    ::SetWindowText(h, value);
  }
}

void DDX_LBIndex(CDataExchange* pDX, int id, int& index) {
  HWND h = pDX->PrepareCtrl(id);
  if (pDX->m_bSaveAndValidate)
    index = int(::SendMessage(h, LB_GETCURSEL, 0, 0));
  else
    ::SendMessage(h, LB_SETCURSEL, WPARAM(index), 0);
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int maxChars) {
  if (pDX->m_bSaveAndValidate) {
    // The limit counts wide characters, not UTF-8 bytes: "żółw" counts as 4 although it takes 7
    // bytes. Call this right after the DDX_Text of the same control, whose handle it uses for the
    // limit and for the failure.
    if (CStringW(value).GetLength() > maxChars) {
      CString msg;
      msg.Format("Wprowadź nie więcej niż %d znaków.", maxChars);
      AfxMessageBox(msg, MB_ICONEXCLAMATION);
      pDX->Fail();
    }
  } else if (pDX->m_idLastControl && pDX->m_bEditLastControl) {
    ::SendMessage(pDX->m_idLastControl, EM_LIMITTEXT, WPARAM(maxChars), 0);
  }
}
