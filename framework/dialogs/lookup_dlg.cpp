#include "framework/dialogs/lookup_dlg.h"

#include "framework/objects/error_info.h"
#include "morfalon/rt_instance.h"
#include "platform/com/comdef.h"

namespace {
constexpr UINT kOwnFlagSet = 20160;
constexpr UINT kOwnFlagRemove = 20161;
constexpr UINT kOwnFlagsRefresh = 0x8011;
constexpr UINT kOwnFlagsColumn = 0x8032;
// The grid library's option that the lookup dialog switches on for its list.
constexpr int kLookupListOption = 1;

// The current row's key as a long; -1 without a row or for another kind of key.
LONG CurrentRowId(CBaseCnt& list) {
  if (!list.HasCurrentRow()) return -1;
  _variant_t id = list.GetCurrentID();
  if (id.vt != VT_I4 && id.vt != VT_I2 && id.vt != VT_INT) return -1;
  return LONG(id);
}
}  // namespace

IMPLEMENT_DYNAMIC(CVktLookupDlg, CVktDialog)

BEGIN_MESSAGE_MAP(CVktLookupDlg, CVktDialog)
ON_COMMAND_RANGE(kOwnFlagSet, kOwnFlagRemove, &CVktLookupDlg::OnOwnFlag)
ON_UPDATE_COMMAND_UI_RANGE(kOwnFlagSet, kOwnFlagRemove, &CVktLookupDlg::OnUpdateOwnFlag)
ON_MESSAGE(kOwnFlagsRefresh, &CVktLookupDlg::OnOwnFlagsRefresh)
ON_MESSAGE(kOwnFlagsColumn, &CVktLookupDlg::OnOwnFlagsColumn)
ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CVktLookupDlg::CVktLookupDlg(CComVktLookup* lookup, UINT templateId, CWnd* parent)
    : CVktDialog(templateId, parent), m_pLookup(lookup) {
  BindContainer(&m_list);
  m_list.SetOption(kLookupListOption, 1);
  if (m_pLookup) {
    IVktSkin* skin = nullptr;
    if (IUnknown* init = m_pLookup->GetInitObject())
      if (FAILED(init->QueryInterface(IID_IVktSkin, reinterpret_cast<void**>(&skin)))) skin = nullptr;
    SetSkin(skin);
    if (skin) skin->Release();
    SetSearchText(m_pLookup->GetTitleText().c_str());
    m_pLookup->m_pDialog = this;
  }
  SetForAllGrids(0);
}

CVktLookupDlg::~CVktLookupDlg() {
  if (m_pLookup && m_pLookup->m_pDialog == this) m_pLookup->m_pDialog = nullptr;
  if (m_hAccel) DestroyAcceleratorTable(m_hAccel);
  delete m_pOwnFlags;
  for (auto& p : m_queue) VariantClear(&p.context);
}

void CVktLookupDlg::ReportOwnerFailure(HRESULT hr) {
  CComPtr<IVktInstance> instance = CRtInstance::GetInstanceNoAssert();
  if (instance) {
    try {
      ReportComError(instance, m_hWnd, hr, nullptr, IID_NULL);
      return;
    } catch (_com_error&) {
      // The host could not show it: the tip below tells it at the dialog.
    }
  }
  CGetErrorInfo info(hr, nullptr, IID_NULL);
  TipMsgBox(m_hWnd, "Błąd", info.Description(), MB_ICONHAND);
}

HRESULT CVktLookupDlg::OnObjectChanged(REFCLSID clsid, tagRefreshType, VARIANT) {
  if (!m_hWnd) return S_OK;
  bool ours = clsid == CLSID_NULL;
  for (const CLSID& c : m_refreshClasses) ours = ours || c == clsid;
  if (ours) m_list.Refresh();
  return S_OK;
}

HRESULT CVktLookupDlg::OnLookupRefresh(REFCLSID clsid, tagRefreshType type, VARIANT context) {
  if (m_pLookup && m_pLookup->IsActive() && m_hWnd && IsWindowVisible()) {
    CWaitCursor wait;
    // A refresh that fails leaves the rows shown before; the next notice or refresh reads them again.
    (void)OnObjectChanged(clsid, type, context);
    m_bPending = false;
    return S_OK;
  }
  for (const auto& p : m_queue)
    if (p.clsid == clsid && p.type == type) {
      m_bPending = true;
      return S_OK;
    }
  PendingRefresh p{clsid, type, VARIANT{}};
  VariantInit(&p.context);
  const HRESULT hr = VariantCopy(&p.context, &context);
  if (FAILED(hr)) return hr;
  m_queue.push_back(p);
  m_bPending = true;
  return S_OK;
}

void CVktLookupDlg::FlushPendingRefreshes() {
  std::vector<PendingRefresh> queue;
  queue.swap(m_queue);
  if (m_bPending) {
    CWaitCursor wait;
    for (auto& p : queue) {
      if (!m_bPending) break;
      // As for a notice taken at once: a failed refresh leaves the rows shown before.
      (void)OnObjectChanged(p.clsid, p.type, p.context);
    }
    m_bPending = false;
  }
  for (auto& p : queue) VariantClear(&p.context);
}

bool CVktLookupDlg::TakeSelection() {
  if (!m_list.HasCurrentRow() || !m_pLookup) return false;
  // The lookup reads the row where the recordset stands: on the current row.
  ROWCOL row = 0, col = 0;
  m_list.GetGrid()->GetCurrentCell(&row, &col);
  _RecordsetPtr rs = m_list.GetRS();
  return rs && m_list.GetGrid()->MoveTo(row) && m_pLookup->TakeRow(rs);
}

BOOL CVktLookupDlg::PreTranslateMessage(MSG* pMsg) {
  if (m_hAccel && pMsg && TranslateAccelerator(m_hWnd, m_hAccel, pMsg)) return TRUE;
  return CVktDialog::PreTranslateMessage(pMsg);
}

void CVktLookupDlg::SubclassControls() {
  // A derived dialog calls this once its list is on its placeholder, so that the type-ahead selection
  // finds the rows.
  if (const std::vector<std::string>* columns = GetSelectColumns()) {
    m_list.SetSelectParams(*columns, 0, 0, 0);
    m_list.ShowSelectDlg(m_strSearchText.c_str());
  }
  if (m_pOwnFlags) m_pOwnFlags->SetupFlagColumn(&m_list);
}

BOOL CVktLookupDlg::OnInitDialog() {
  CVktDialog::OnInitDialog();
  if (m_pLookup && m_pLookup->GetCaller()) {
    SetDlgItemText(IDOK, "Wybierz");
    SetDlgItemText(IDCANCEL, "Zamknij");
  }
  if (m_strSearchText.empty() && m_list.m_hWnd) m_list.SetFocus();
  if (IVktLookupOwner* owner = m_pLookup ? m_pLookup->GetOwnerEvents() : nullptr) {
    HRESULT r = owner->OnDialogInit();
    if (r == 1) {
      EndDialog(IDCANCEL);
    } else if (FAILED(r)) {
      ReportOwnerFailure(r);
      EndDialog(IDCANCEL);
    }
  }
  return FALSE;
}

void CVktLookupDlg::OnOK() {
  bool caller = m_pLookup && m_pLookup->GetCaller();
  if (IVktLookupOwner* owner = m_pLookup ? m_pLookup->GetOwnerEvents() : nullptr) {
    LONG id = CurrentRowId(m_list);
    HRESULT r = owner->OnDialogCommand(caller ? 5 : 4, id);
    if (r == 1) return;
    if (FAILED(r)) {
      ReportOwnerFailure(r);
      return;
    }
  }
  UpdateData(TRUE);
  if (TakeSelection()) {
    if (!caller) EndDialog(IDOK);
    return;
  }
  HWND anchor = m_list.m_hWnd ? m_list.m_hWnd : m_hWnd;
  TipMsgBox(anchor, "Błąd", "Proszę wybrać pozycję z listy.", MB_ICONHAND);
}

void CVktLookupDlg::OnCancel() {
  if (IVktLookupOwner* owner = m_pLookup ? m_pLookup->GetOwnerEvents() : nullptr) {
    HRESULT r = owner->OnDialogCommand(m_pLookup->GetCaller() ? 6 : 3, -1);
    if (r == 1) return;
    if (FAILED(r)) {
      ReportOwnerFailure(r);
      return;
    }
  }
  EndDialog(IDCANCEL);
}

void CVktLookupDlg::OnRefreshDlg() {
  VARIANT empty;
  VariantInit(&empty);
  // A refresh that fails leaves the rows shown before; the person may ask again.
  (void)OnObjectChanged(CLSID_NULL, rhtRefresh, empty);
}

// Filters that cannot be read back are the defaults; filters that cannot be kept are asked for again: the
// list shows its rows either way.
void CVktLookupDlg::LoadCustomFiltersCfg() { (void)SetActiveFilters(m_pFiltersStream); }
void CVktLookupDlg::SaveCustomFiltersCfg() { (void)GetActiveFilters(m_pFiltersStream); }

void CVktLookupDlg::OnOwnFlag(UINT id) {
  if (!m_pOwnFlags) return;
  // Every failure of the change is told to the person by the flags themselves.
  if (id == kOwnFlagSet)
    (void)m_pOwnFlags->SetFlag(&m_list, m_hWnd);
  else
    (void)m_pOwnFlags->RemoveFlag(&m_list, m_hWnd);
  m_list.Refresh();
}

void CVktLookupDlg::OnUpdateOwnFlag(CCmdUI* ui) {
  // Without an own-flags object the flag commands are off.
  if (!m_pOwnFlags)
    ui->Enable(FALSE);
  else
    m_list.OnUpdateSvcCmds(ui, 0);
}

LRESULT CVktLookupDlg::OnOwnFlagsRefresh(WPARAM, LPARAM) {
  // The comment of the new current row's flag.
  if (m_pOwnFlags && m_list.GetGrid() && m_list.HasCurrentRow()) {
    ROWCOL row = 0, col = 0;
    m_list.GetGrid()->GetCurrentCell(&row, &col);
    m_pOwnFlags->ShowFlagTip(&m_list, row);
  }
  return 0;
}

LRESULT CVktLookupDlg::OnOwnFlagsColumn(WPARAM, LPARAM) {
  if (m_pOwnFlags && m_pOwnFlags->SetupFlagColumn(&m_list)) {
    const CMapCustGridCfg cfg = m_list.GetGridCfg();
    m_list.ApplyConfiguration(cfg);
  }
  return 0;
}

void CVktLookupDlg::OnShowWindow(BOOL show, UINT status) {
  CVktDialog::OnShowWindow(show, status);
  IVktLookupOwner* owner = m_pLookup ? m_pLookup->GetOwnerEvents() : nullptr;
  if (!owner) return;
  HRESULT r = show ? owner->OnDialogShown() : owner->OnDialogHidden();
  if (FAILED(r)) ReportOwnerFailure(r);
}
