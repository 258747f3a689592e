#include "framework/dialogs/object_dlg.h"

#include "framework/dialogs/object_details_dlg.h"
#include "framework/objects/error_info.h"
#include "morfalon/grid_cnt.h"
#include "morfalon/rt_instance.h"
#include "platform/atl/atlbase.h"
#include "platform/com/comdef.h"
#include "platform/com/connpoint.h"

namespace {
enum SinkEvent { kInit, kShown, kClosing, kHidden };

// The framework's message table behind the library's error texts.
struct MessageTextRegistrar {
  MessageTextRegistrar() {
    VktSetMessageTextProvider([](HRESULT code) { return CPelSmartMessage::FormatMessage(code, 0, 0, {}); });
  }
} messageTextRegistrar;

}  // namespace

// ---- the object's error list ---------------------------------------------------------------------
CVktErrorEntry CVktObjectErrorList::GetError(int index) const {
  const VKT_OBJECT_ERROR_INFO& e = list_->GetAt(index);
  CVktErrorEntry out;
  out.nCtrlId = e.nCtrlId;
  out.nTemplateId = e.nTemplateId;
  out.strText = e.strText;
  out.hWnd = e.hWnd;
  out.strTitle = e.strTitle;
  out.nIcon = e.nIcon;
  out.bMark = e.bMark;
  if (e.vValue.vt == VT_I4) {
    out.bHasPageIndex = true;
    out.nPageIndex = e.vValue.lVal;
  }
  return out;
}

void CVktObjectErrorList::AddError(const CVktErrorEntry& entry) {
  if (!list_) return;
  VKT_OBJECT_ERROR_INFO e;
  e.nCtrlId = entry.nCtrlId;
  e.nTemplateId = entry.nTemplateId & 0xFFFF;
  e.strText = entry.strText;
  e.hWnd = entry.hWnd;
  e.strTitle = entry.strTitle;
  e.nIcon = INT(entry.nIcon);
  e.bMark = INT(entry.bMark);
  if (entry.bHasPageIndex) {
    e.vValue.vt = VT_I4;
    e.vValue.lVal = entry.nPageIndex;
  }
  if (list_->Merge(e) < 0) list_->Add(e);
}

// ---- CVktObjectDlg -------------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CVktObjectDlg, CVktDialog)

BEGIN_MESSAGE_MAP(CVktObjectDlg, CVktDialog)
ON_WM_NCCREATE()
ON_WM_CONTEXTMENU()
ON_WM_SHOWWINDOW()
ON_WM_DESTROY()
ON_WM_SIZE()
END_MESSAGE_MAP()

CVktObjectDlg::CVktObjectDlg(CComVktObject* object, LPCTSTR templateName, CWnd* parent)
    : CVktDialog(templateName, parent) {
  SetObject(object);
}

CVktObjectDlg::CVktObjectDlg(CComVktObject* object, UINT templateId, CWnd* parent) : CVktDialog(templateId, parent) {
  SetObject(object);
}

CVktObjectDlg::~CVktObjectDlg() = default;

void CVktObjectDlg::SetObject(CComVktObject* object) {
  m_pObject = object;
  if (!object) {
    SetErrorList(nullptr);
    return;
  }
  // Errors the object adds appear in the dialog.
  m_objectErrors.Attach(object->GetErrorList());
  SetErrorList(&m_objectErrors);
  LONG state = object->GetEditState();
  SetReadOnly(state != VKT_EDIT_NEW && state != VKT_EDIT_EDITING);
  CComPtr<IVktSkin> skin;
  if (const CComPtr<IVktInstance> instance = object->GetInstance())
    // A host without a skin leaves skin null: the dialog draws in its own colours.
    (void)instance->QueryInterface(IID_IVktSkin, reinterpret_cast<void**>(&skin));
  SetSkin(skin);
}

HRESULT CVktObjectDlg::ValidateObject() {
  if (!m_pObject) return S_OK;
  return static_cast<IVktItem*>(m_pObject)->Validate();
}

void CVktObjectDlg::ReportFailure(HRESULT code) {
  CComPtr<IVktInstance> instance = CRtInstance::GetInstanceNoAssert();
  if (instance) {
    try {
      ReportComError(instance, m_hWnd, code, nullptr, IID_NULL);
      return;
    } catch (_com_error&) {
      // The host could not show it: the tip below tells it at the dialog.
    }
  }
  // Without the host's tips the failure is still told, at the dialog.
  CGetErrorInfo info(code, nullptr, IID_NULL);
  TipMsgBox(m_hWnd, "Błąd", info.Description(), MB_ICONHAND);
}

void CVktObjectDlg::ShowObjectError(HRESULT code) {
  if (!m_pObject) return;
  IVktItem* item = m_pObject;
  BSTR triggerBstr = nullptr;
  // An object that cannot give its trigger's error leaves it null: the tip then has no trigger line.
  (void)item->GetLastTriggerError(&triggerBstr);
  std::string trigger = _com_util::ToUtf8(triggerBstr, SysStringLen(triggerBstr));
  SysFreeString(triggerBstr);
  CGetErrorInfo info(code, item, IID_IVktItem);
  CComPtr<IVktInstance> instance;
  if (IVktDataFactory* factory = m_pObject->GetDataFactory()) {
    // A factory that is no host leaves instance null: the error is shown at the dialog below.
    (void)factory->QueryInterface(IID_IVktInstance, reinterpret_cast<void**>(&instance));
    factory->Release();
  }
  if (!instance) {
    TipMsgBox(m_hWnd, "Błąd", info.Description(), MB_ICONHAND);
    return;
  }
  _bstr_t title("Błąd");
  _bstr_t text(info.Description().GetString());
  if (!trigger.empty())
    // The tip is itself the report: one the host cannot show has nowhere further to go.
    (void)instance->ShowInfoTipEx(title, text, _bstr_t(trigger.c_str()), m_hWnd);
  else
    (void)instance->ShowInfoTip(title, text, m_hWnd);
}

void CVktObjectDlg::ShowObjectDetails() {
  if (!m_pObject) return;
  CObjTestRsSource source(static_cast<IVktDataSetup*>(m_pObject));
  CObjDetailsDlg details(m_pObject->GetInstance(), &source, this);
  details.DoModal();
}

BOOL CVktObjectDlg::GetObjectCaption(CString& caption) {
  auto* item = dynamic_cast<IVktParameterItem*>(m_pObject);
  if (!item) return FALSE;
  try {
    BSTR b = nullptr;
    HRESULT hr = item->GetCaption(&b);
    std::string text = _com_util::ToUtf8(b, SysStringLen(b));
    SysFreeString(b);
    if (hr != S_OK) return FALSE;
    caption = text;
    return TRUE;
  } catch (_com_error&) {
    // No caption: the window keeps the title of its template, which names the object's kind; nothing is
    // decided by it.
    return FALSE;
  }
}

void CVktObjectDlg::ClearComboEditSel() {
  for (int i = 0; m_pComboIds && i < m_nComboCount; ++i)
    if (HWND c = ::GetDlgItem(m_hWnd, m_pComboIds[i])) ::SendMessage(c, CB_SETEDITSEL, 0, -1);
}

void CVktObjectDlg::OnSize(UINT type, int cx, int cy) {
  CVktDialog::OnSize(type, cx, cy);
  ClearComboEditSel();
}

HRESULT CVktObjectDlg::NotifySink(int event, LONG reason, LONG* state) {
  *state = 1;
  if (!m_bTopLevel || !m_pObject) return S_OK;
  IVktDialogEventsSink* sink = m_pObject->GetDialogEventsSink();
  if (!sink) return S_OK;
  HRESULT hr = S_OK;
  switch (event) {
    case kInit:
      hr = sink->OnDialogInit(state);
      break;
    case kShown:
      hr = sink->OnDialogShown(state);
      break;
    case kClosing:
      hr = sink->OnDialogClosing(reason, state);
      break;
    default:
      hr = sink->OnDialogHidden(state);
      break;
  }
  if (FAILED(hr)) ReportFailure(hr);
  return hr;
}

BOOL CVktObjectDlg::OnNcCreate(LPCREATESTRUCT cs) {
  if (!(cs->style & WS_POPUP)) {
    m_bTopLevel = FALSE;
  } else if (CWnd* parent = CWnd::FromHandlePermanent(cs->hwndParent)) {
    if (parent->IsKindOf(RUNTIME_CLASS(CVktObjectDlg)) && static_cast<CVktObjectDlg*>(parent)->m_pObject == m_pObject)
      m_bTopLevel = FALSE;
  }
  if (!CVktDialog::OnNcCreate(cs)) return FALSE;
  m_hCreated = m_hWnd;
  if (m_pObject) {
    // The object's window is its top-level dialog; a page takes it only when there is none.
    if (m_bTopLevel || !m_pObject->GetObjectWindow()) m_pObject->SetObjectWindow(m_hWnd);
    HMENU menu = nullptr;
    if (m_bTopLevel && m_pObject->GetPlexaMenu(&menu) == S_OK) SetPlexaMenu(menu);
  }
  return TRUE;
}

void CVktObjectDlg::PostNcDestroy() {
  if (m_pObject && m_pObject->GetObjectWindow() == m_hCreated) m_pObject->SetObjectWindow(nullptr);
  m_hCreated = nullptr;
  CVktDialog::PostNcDestroy();
}

BOOL CVktObjectDlg::OnInitDialog() {
  if (HMENU menu = m_pObject ? m_pObject->GetObjectMenu() : nullptr) {
    ::SetMenu(m_hWnd, menu);
    CRect r;
    GetWindowRect(&r);
    SetWindowPos(nullptr, 0, 0, r.Width(), r.Height() + GetSystemMetrics(SM_CYMENU),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  CVktDialog::OnInitDialog();
  if (m_hWnd) {
    CString caption;
    if (GetObjectCaption(caption)) SetWindowText(caption);
  }
  LONG state = 1;
  HRESULT hr = NotifySink(kInit, 0, &state);
  if (FAILED(hr) || state == 2) EndDialog(IDCANCEL);
  return TRUE;
}

void CVktObjectDlg::OnShowWindow(BOOL show, UINT status) {
  CVktDialog::OnShowWindow(show, status);
  if (show) ClearComboEditSel();
  LONG state = 1;
  (void)NotifySink(show ? kShown : kHidden, 0, &state);  // its failure is shown as a tip already
}

void CVktObjectDlg::OnDestroy() {
  CVktDialog::OnDestroy();
  LONG state = 1;
  (void)NotifySink(kHidden, 0, &state);  // its failure is shown as a tip already
}

void CVktObjectDlg::OnContextMenu(CWnd*, CPoint pos) {
  HMENU menu = m_pObject ? m_pObject->GetObjectMenu() : nullptr;
  if (HMENU sub = menu ? ::GetSubMenu(menu, 0) : nullptr)
    ::TrackPopupMenu(sub, TPM_RIGHTBUTTON, pos.x, pos.y, 0, m_hWnd, nullptr);
}

BOOL CVktObjectDlg::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (m_pObject && m_pObject->OnObjectCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CVktDialog::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CVktObjectDlg::PreTranslateMessage(MSG* pMsg) {
  if (m_pObject && m_pObject->IsOperationBlocked(reinterpret_cast<LONG_PTR>(pMsg))) return TRUE;
  return CVktDialog::PreTranslateMessage(pMsg);
}

BOOL CVktObjectDlg::OnSetCtrlsReadOnly(HWND control, const char* className) {
  BOOL handled = CVktDialog::OnSetCtrlsReadOnly(control, className);
  const bool grid = className && CString(className).CompareNoCase("pel_gridcnt") == 0;
  // A grid of an object that cannot be edited takes no typing either: what it showed would be dropped on
  // OK without a word. A grid made read-only for its own reasons stays so.
  if (handled && grid && IsReadOnly())
    if (auto* container = dynamic_cast<CBaseCnt*>(CWnd::FromHandlePermanent(control));
        container && container->GetGrid())
      container->GetGrid()->SetReadOnly(TRUE);
  if (handled && m_pObject && grid) m_pObject->OnGridControlReadOnly(control);
  return handled;
}

void CVktObjectDlg::OnPlexaMenu(UINT command) {
  if (!m_pObject || m_pObject->OnPlexaMenuCommand(command)) return;
  if (const CComPtr<IVktInstance> instance = m_pObject->GetInstance()) {
    try {
      ReportComError(instance, m_hWnd, VKT_E_OPERATIONBLOCKED, nullptr, IID_NULL);
    } catch (_com_error&) {
      // Reporting that the command is blocked failed too; the command does nothing, which is what it says.
    }
  } else {
    TipMsgBox(m_hWnd, "Błąd", VktMessageText(VKT_E_OPERATIONBLOCKED).c_str(), MB_ICONHAND);
  }
}

void CVktObjectDlg::OnOK() {
  if (m_pObject) m_pObject->OnBeforeDialogOK();
  LONG state = 1;
  if (FAILED(NotifySink(kClosing, 1, &state)) || state == 2) return;
  CVktDialog::OnOK();
}

void CVktObjectDlg::OnCancel() {
  LONG state = 1;
  if (FAILED(NotifySink(kClosing, 3, &state)) || state == 2) return;
  CVktDialog::OnCancel();
}

BOOL CVktObjectDlg::ApplyObject(const std::function<void()>& afterSave, bool removeErrorsAfterValidation) {
  if (!m_pObject) return TRUE;
  LONG state = m_pObject->GetEditState();
  if (state == VKT_EDIT_NONE || state == VKT_EDIT_EXISTING) return TRUE;  // read-only: nothing is saved
  try {
    SaveData();
  } catch (_com_error& e) {
    ShowObjectError(VktComErrorResult(e));
    return FALSE;
  }
  try {
    if (afterSave) afterSave();
    bool show = false;
    if (m_bDataOnly) {
      if (!HasErrors()) return TRUE;
      show = true;
    } else {
      HRESULT hr = ValidateObject();
      if (removeErrorsAfterValidation) RemoveErrors();
      if (HasErrors()) {
        show = true;
      } else if (FAILED(hr)) {
        // A validation that fails without an entry still tells the person why.
        ShowObjectError(hr);
        return FALSE;
      }
    }
    if (show) {
      ShowErrors();
      AddErrorsToToolWnd();
      return FALSE;
    }
    if (!BeforeUpdate()) return FALSE;
    HRESULT hr = OnUpdate();
    if (SUCCEEDED(hr)) return TRUE;
    ShowObjectError(hr);
    return FALSE;
  } catch (_com_error& e) {
    ShowObjectError(VktComErrorResult(e));
    return FALSE;
  }
}

BOOL CVktObjectDlg::HandleApply() { return ApplyObject(nullptr, false); }

HRESULT CVktObjectDlg::OnUpdate() {
  if (!m_pObject) return S_OK;
  if (!m_bSaveOnApply) return S_FALSE;
  CWaitCursor wait;
  return static_cast<IVktItem*>(m_pObject)->Save();
}

CString CVktObjectDlg::GetInfoTitle() { return m_pObject ? CString(m_pObject->GetInfoTitle()) : CString(); }
CString CVktObjectDlg::GetInfoText() { return m_pObject ? CString(m_pObject->GetInfoText()) : CString(); }
LONG CVktObjectDlg::GetInfoType() { return m_pObject ? m_pObject->GetInfoType() : 64; }

// ---- CVktSinkAdvise ------------------------------------------------------------------------------
CVktSinkAdvise::CVktSinkAdvise(IUnknown* source, IUnknown* sink, REFIID iid) : m_pSource(source), m_iid(iid) {
  if (m_pSource) m_pSource->AddRef();
  m_bAdvised = m_pSource && SUCCEEDED(AtlAdvise(m_pSource, sink, iid, &m_dwCookie));
}

CVktSinkAdvise::~CVktSinkAdvise() {
  if (m_bAdvised) AtlUnadvise(m_pSource, m_iid, m_dwCookie);
  if (m_pSource) m_pSource->Release();
}
