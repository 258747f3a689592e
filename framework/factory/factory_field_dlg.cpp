#include "framework/factory/factory_field_dlg.h"

#include <cstring>

#include "framework/dialogs/property_dlg.h"
#include "framework/factory/factory_grid_dlg.h"
#include "framework/factory/factory_trafnik_dlg.h"
#include "framework/objects/owner_connection.h"
#include "morfalon/hook_supp.h"
#include "morfalon/rt_instance.h"
#include "platform/base/resource.h"
#include "platform/base/scope_exit.h"
#include "platform/com/runtime.h"

namespace {

struct NamedTemplate {
  const char* name;
  UINT id;
  const char* text;
};

// The layouts are ours: each field template holds the value control 1387 and, where a label is shown,
// the label control 1388 above it.
const NamedTemplate kTemplates[] = {
    {"IDD_FACTORY_OBJ_PAGE", 31000, "DIALOG 31000\nSTYLE DS_CONTROL | WS_CHILD\nRECT 0 0 300 200\n"},
    {"IDD_FACTORY_FIELD_EDIT", 31001,
     "DIALOG 31001\nSTYLE DS_CONTROL | WS_CHILD\nRECT 0 0 140 26\n"
     "CONTROL 1388 Static \"\" SS_LEFT RECT 0 0 140 10\n"
     "CONTROL 1387 Edit \"\" ES_AUTOHSCROLL | WS_TABSTOP RECT 0 12 140 13\n"},
    {"IDD_FACTORY_FIELD_CURRENCY", 31002,
     "DIALOG 31002\nSTYLE DS_CONTROL | WS_CHILD\nRECT 0 0 140 26\n"
     "CONTROL 1388 Static \"\" SS_LEFT RECT 0 0 140 10\n"
     "CONTROL 1387 Edit \"\" ES_AUTOHSCROLL | ES_RIGHT | WS_TABSTOP RECT 0 12 140 13\n"},
    {"IDD_FACTORY_FIELD_DATE", 31003,
     "DIALOG 31003\nSTYLE DS_CONTROL | WS_CHILD\nRECT 0 0 140 26\n"
     "CONTROL 1388 Static \"\" SS_LEFT RECT 0 0 140 10\n"
     "CONTROL 1387 Pel_dateedit \"\" WS_TABSTOP RECT 0 12 140 13\n"},
    {"IDD_FACTORY_FIELD_DATE_PARAM", 31004,
     "DIALOG 31004\nSTYLE DS_CONTROL | WS_CHILD\nRECT 0 0 140 26\n"
     "CONTROL 1388 Static \"\" SS_LEFT RECT 0 0 140 10\n"
     "CONTROL 1387 ComboBox \"\" CBS_DROPDOWNLIST | WS_TABSTOP RECT 0 12 140 60\n"},
    {"IDD_FACTORY_FIELD_SELECT", 31005,
     "DIALOG 31005\nSTYLE DS_CONTROL | WS_CHILD\nRECT 0 0 140 26\n"
     "CONTROL 1388 Static \"\" SS_LEFT RECT 0 0 140 10\n"
     "CONTROL 1387 ComboBox \"\" CBS_DROPDOWNLIST | WS_TABSTOP RECT 0 12 140 60\n"},
    {"IDD_FACTORY_FIELD_LABEL", 31006,
     "DIALOG 31006\nSTYLE DS_CONTROL | WS_CHILD\nRECT 0 0 140 12\n"
     "CONTROL 1387 Static \"\" SS_LEFT RECT 0 0 140 10\n"},
    {"IDD_FACTORY_FIELD_CHECK", 31007,
     "DIALOG 31007\nSTYLE DS_CONTROL | WS_CHILD\nRECT 0 0 140 12\n"
     "CONTROL 1387 Button \"\" BS_AUTOCHECKBOX | WS_TABSTOP RECT 0 0 140 10\n"},
    {"IDD_FACTORY_FIELD_LINK", 31008,
     "DIALOG 31008\nSTYLE DS_CONTROL | WS_CHILD\nRECT 0 0 140 12\n"
     "CONTROL 1387 Pel_hyperlink \"\" SS_NOTIFY | WS_TABSTOP RECT 0 0 140 10\n"},
    {"IDD_FACTORY_FIELD_BUTTON", 31009,
     "DIALOG 31009\nSTYLE DS_CONTROL | WS_CHILD\nRECT 0 0 140 16\n"
     "CONTROL 1387 Button \"\" WS_TABSTOP RECT 0 0 60 14\n"},
    {"IDD_FACTORY_FIELD_NUMBER", 31010,
     "DIALOG 31010\nSTYLE DS_CONTROL | WS_CHILD\nRECT 0 0 140 26\n"
     "CONTROL 1388 Pel_combohyperlink \"\" SS_NOTIFY RECT 0 0 140 10\n"
     "CONTROL 1389 Static \"\" SS_LEFT RECT 0 0 140 10\n"
     "CONTROL 1387 Edit \"\" ES_AUTOHSCROLL | WS_TABSTOP RECT 0 12 140 13\n"},
    {"IDD_FACTORY_FIELD_SLOWNIK", 31011,
     "DIALOG 31011\nSTYLE DS_CONTROL | WS_CHILD\nRECT 0 0 140 26\n"
     "CONTROL 1388 Static \"\" SS_LEFT RECT 0 0 140 10\n"
     "CONTROL 1387 ComboBox \"\" CBS_DROPDOWNLIST | WS_TABSTOP RECT 0 12 120 60\n"
     "CONTROL 1411 Button \"+\" WS_TABSTOP RECT 124 12 16 13\n"},
    {"IDD_FACTORY_FIELD_PERSONEL", 31012,
     "DIALOG 31012\nSTYLE DS_CONTROL | WS_CHILD\nRECT 0 0 140 26\n"
     "CONTROL 1388 Static \"\" SS_LEFT RECT 0 0 140 10\n"
     "CONTROL 1387 ComboBox \"\" CBS_DROPDOWNLIST | WS_TABSTOP RECT 0 12 140 60\n"},
    {"IDD_FACTORY_FIELD_GRID", 31013,
     "DIALOG 31013\nSTYLE DS_CONTROL | WS_CHILD\nRECT 0 0 280 100\n"
     "CONTROL 1388 Static \"\" SS_LEFT RECT 0 0 280 10\n"
     "CONTROL 1387 Static \"\" SS_BLACKFRAME RECT 0 12 280 88\n"},
    {"IDD_FACTORY_FIELD_GRID_EX", 31014,
     "DIALOG 31014\nSTYLE DS_CONTROL | WS_CHILD\nRECT 0 0 280 112\n"
     "CONTROL 1388 Static \"\" SS_LEFT RECT 0 0 280 10\n"
     "CONTROL 1387 Static \"\" SS_BLACKFRAME RECT 0 12 280 86\n"
     "CONTROL 1410 Pel_hyperlink \"Dodaj\" SS_NOTIFY | WS_TABSTOP RECT 0 100 40 10\n"
     "CONTROL 1405 Pel_hyperlink \"Zmień\" SS_NOTIFY | WS_TABSTOP RECT 45 100 40 10\n"
     "CONTROL 1406 Pel_hyperlink \"Usuń\" SS_NOTIFY | WS_TABSTOP RECT 90 100 40 10\n"},
    {"IDD_FACTORY_NUMBER_FORMAT", 31015,
     "DIALOG 31015\nSTYLE DS_CONTROL | WS_CHILD\nRECT 0 0 140 26\n"
     "CONTROL 1388 Static \"\" SS_LEFT RECT 0 0 140 10\n"
     "CONTROL 1387 ComboBox \"\" CBS_DROPDOWNLIST | WS_TABSTOP RECT 0 12 100 60\n"
     "CONTROL 30232 Pel_hyperlink \"Formaty\" SS_NOTIFY | WS_TABSTOP RECT 104 13 36 10\n"},
};

char g_templateAnchor = 0;

HINSTANCE TemplateAnchor() { return static_cast<HINSTANCE>(static_cast<void*>(&g_templateAnchor)); }

void RegisterTemplates() {
  static bool registered = [] {
    static std::vector<ResourceEntry> entries;
    for (const auto& t : kTemplates)
      entries.push_back(
          ResourceEntry{L"DIALOG", t.id, reinterpret_cast<const unsigned char*>(t.text), std::strlen(t.text)});
    RegisterModuleResources(TemplateAnchor(), entries.data(), entries.size());
    return true;
  }();
  (void)registered;
}

_variant_t ToText(const _variant_t& value) {
  if (value.vt == VT_NULL || value.vt == VT_EMPTY) return _variant_t(L"");
  _variant_t text;
  text.ChangeType(VT_BSTR, &value);
  return text;
}

std::wstring TextOf(const _variant_t& value) {
  _variant_t text = ToText(value);
  return text.bstrVal ? std::wstring(text.bstrVal, SysStringLen(text.bstrVal)) : std::wstring();
}

}  // namespace

HINSTANCE FactoryTemplateModule() {
  RegisterTemplates();
  return TemplateAnchor();
}

UINT FactoryTemplateId(const char* name) {
  if (!name) return 0;
  for (const auto& t : kTemplates)
    if (std::strcmp(t.name, name) == 0) return t.id;
  return 0;
}

// ---- the base ------------------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CFactoryObjectFieldBaseDlg, CVktDialog)

BEGIN_MESSAGE_MAP(CFactoryObjectFieldBaseDlg, CVktDialog)
ON_WM_CTLCOLOR()
ON_MESSAGE(FO_WM_RELOAD, &CFactoryObjectFieldBaseDlg::OnReloadMsg)
ON_MESSAGE(FO_WM_REQUERY, &CFactoryObjectFieldBaseDlg::OnRequeryMsg)
ON_MESSAGE(FO_WM_GET_CTRL_ID, &CFactoryObjectFieldBaseDlg::OnGetCtrlIdMsg)
END_MESSAGE_MAP()

CFactoryObjectFieldBaseDlg::CFactoryObjectFieldBaseDlg(const char* templateName, CWnd* parent)
    : CVktDialog(FactoryTemplateId(templateName), parent) {
  m_hResource = FactoryTemplateModule();
  static const int modified[] = {768, 1, 5};
  SetCtrlIdsForModified(modified, 3);
}

HBRUSH CFactoryObjectFieldBaseDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
  if (HBRUSH brush = VktPageCtlColor(dc, wnd, ctlColor)) return brush;
  return CVktDialog::OnCtlColor(dc, wnd, ctlColor);
}

LONG CFactoryObjectFieldBaseDlg::GetMode() {
  IFactoryObjectField* field = GetElement();
  CFactoryObjectDefinition* definition = field ? field->GetDefinition() : nullptr;
  return definition ? definition->Mode : FO_MODE_ORDINARY;
}

CComPtr<IFactoryObjectData> CFactoryObjectFieldBaseDlg::GetObjectData() {
  return QueryObjectInterface<IFactoryObjectData>(object_);
}

CComPtr<IFactoryObjectEvents> CFactoryObjectFieldBaseDlg::GetObjectEvents() {
  return QueryObjectInterface<IFactoryObjectEvents>(object_);
}

void CFactoryObjectFieldBaseDlg::MarkFaulty(const char* interfaceName) {
  (void)interfaceName;
  m_bFaulty = true;
  if (CWnd* value = GetDlgItem(GetValueCtrlId())) {
    value->SetWindowText("");
    value->EnableWindow(FALSE);
  }
}

BOOL CFactoryObjectFieldBaseDlg::OnInitDialog() {
  CWnd* parent = GetParent();
  (void)parent;
  CHookSupp::SetVisualStyle(CHookSupp::GetVisualStyle());
  IFactoryObjectField* field = GetElement();
  if (field && GetDlgItem(GetLabelCtrlId())) {
    SetDlgItemText(GetLabelCtrlId(), CString(GetLabelText().c_str()));
    if (field->IsRequired() && GetMode() != FO_MODE_PARAMETER) SetBold(GetLabelCtrlId());
  }
  CWnd* value = GetDlgItem(GetValueCtrlId());
  const LONG rows = field ? field->GetRowCount() : 1;
  if (value && rows >= 2) {
    const int grow = int(rows - 1) * GetLineHeight();
    CRect own;
    GetWindowRect(&own);
    SetWindowPos(nullptr, 0, 0, own.Width(), own.Height() + grow, SWP_NOMOVE | SWP_NOZORDER);
    CRect box;
    value->GetWindowRect(&box);
    value->SetWindowPos(nullptr, 0, 0, box.Width(), box.Height() + grow, SWP_NOMOVE | SWP_NOZORDER);
  }
  BOOL result = CVktDialog::OnInitDialog();
  if (m_bFaulty) MarkFaulty(nullptr);
  return result;
}

void CFactoryObjectFieldBaseDlg::AddFlexConstraints() {
  GetFlex().AddFlexConstraint(GetValueCtrlId(), FLX_EXPANDRIGHT | FLX_VERTICALLYFIXED);
}

std::wstring CFactoryObjectFieldBaseDlg::GetLabelText() {
  IFactoryObjectField* field = GetElement();
  return field ? field->GetLabel() : std::wstring();
}

void CFactoryObjectFieldBaseDlg::LoadControl(CVktDataExchange& dx, const _variant_t& value) {
  DLX_Text(dx, GetValueCtrlId(), TextOf(value));
}

void CFactoryObjectFieldBaseDlg::SaveControl(CVktDataExchange& dx, _variant_t& value) {
  std::wstring text;
  DSX_Text(dx, GetValueCtrlId(), text);
  const VARTYPE type = GetValueType();
  if (type == VT_BSTR) {
    value = _variant_t(text.c_str());
    return;
  }
  // A cleared amount or date is no value, not a conversion error.
  if (text.empty()) {
    value.Clear();
    value.vt = VT_NULL;
    return;
  }
  const _variant_t entered(text.c_str());
  _variant_t typed;
  typed.ChangeType(type, &entered);
  value = typed;
}

int CFactoryObjectFieldBaseDlg::GetLineHeight() {
  CWnd* value = GetDlgItem(GetValueCtrlId());
  CClientDC dc(value ? value : this);
  TEXTMETRIC tm{};
  dc.GetTextMetrics(&tm);
  return int(tm.tmHeight);
}

bool CFactoryObjectFieldBaseDlg::HasColumn() {
  IFactoryObjectField* field = GetElement();
  return field && !field->GetColumnName().empty();
}

void CFactoryObjectFieldBaseDlg::LoadValue() {
  if (!object_ || GetMode() == FO_MODE_UNBOUND || !HasColumn() || m_bFaulty) return;
  _RecordsetPtr rs = GetObjectRecordset();
  if (!rs) return;
  _variant_t value = rs->GetCollect(_variant_t(GetElement()->GetColumnName().c_str()));
  CVktDataExchange dx(GetErrorList(), this, GetTemplateID(), FALSE);
  LoadControl(dx, value);
  m_bValueLoaded = true;
}

void CFactoryObjectFieldBaseDlg::SaveValue() {
  if (!object_ || GetMode() == FO_MODE_UNBOUND || !HasColumn() || m_bFaulty) return;
  CVktDataExchange dx(GetErrorList(), this, GetTemplateID(), TRUE);
  _variant_t value;
  SaveControl(dx, value);
  _RecordsetPtr rs = GetObjectRecordset();
  if (rs) rs->PutCollect(_variant_t(GetElement()->GetColumnName().c_str()), value);
}

void CFactoryObjectFieldBaseDlg::ShowFieldError(const _com_error& e) {
  CComPtr<IVktInstance> host = CRtInstance::GetInstanceNoAssert();
  IFactoryObjectField* field = GetElement();
  if (!host) return;
  _bstr_t title(field ? field->GetLabel().c_str() : L"");
  _bstr_t text(ComErrorText(e).c_str());
  CWnd* value = GetDlgItem(GetValueCtrlId());
  host->ShowInfoTip(title, text, value ? value->m_hWnd : m_hWnd);
}

void CFactoryObjectFieldBaseDlg::Reload() {
  const ScopeExit done([this] { m_bReloading = false; });
  m_bReloading = true;
  LoadValue();
}

LRESULT CFactoryObjectFieldBaseDlg::OnReloadValue(WPARAM, LPARAM) {
  if (object_ && GetMode() != FO_MODE_UNBOUND) {
    try {
      Reload();
    } catch (const _com_error&) {
      // A message handler is no place for an error to leave; the control keeps what it shows.
    }
  }
  return 0;
}

LRESULT CFactoryObjectFieldBaseDlg::OnGetCtrlId(WPARAM, LPARAM lParam) {
  if (lParam == 0) return GetValueCtrlId();
  if (lParam == 1) return GetLabelCtrlId();
  return 0;
}

LRESULT CFactoryObjectFieldBaseDlg::OnRequery(WPARAM, LPARAM) { return 0; }

void CFactoryObjectFieldBaseDlg::OnValueChanged() {
  if (!m_bValueLoaded || !object_ || GetMode() == FO_MODE_UNBOUND || !HasColumn() || m_bReloading) return;
  IFactoryObjectField* field = GetElement();
  try {
    CVktDataExchange dx(GetErrorList(), this, GetTemplateID(), TRUE);
    _variant_t value;
    SaveControl(dx, value);
    _bstr_t name(field->GetName().c_str());
    CComPtr<IFactoryObjectEvents> events = GetObjectEvents();
    if (events) {
      VARIANT_BOOL allow = VARIANT_TRUE;
      HRESULT hr = events->BeforeFieldChange(name, value, &allow);
      if (FAILED(hr)) _com_issue_error(hr);
      if (allow == VARIANT_FALSE) {
        Reload();
        return;
      }
    }
    CComPtr<IFactoryObjectData> data = GetObjectData();
    HRESULT hr = field->PutValue(data, value);
    if (FAILED(hr)) _com_issue_error(hr);
    if (events) events->AfterFieldChange(name);
    BroadcastFieldChange(field->GetDefinition(), data, field->GetName());
  } catch (const _com_error& e) {
    // The value was not taken: the user is told, and the control shows the stored value again.
    ShowFieldError(e);
    try {
      Reload();
    } catch (const _com_error&) {
      // The failure was shown above; a field that cannot be read again keeps what it shows.
    }
  }
}

void CFactoryObjectFieldBaseDlg::NotifyStateChange() {
  IFactoryObjectField* field = GetElement();
  auto* notifier = dynamic_cast<IFieldChangeNotifier*>(field);
  if (!notifier) return;
  CComPtr<IFactoryObjectData> data = GetObjectData();
  if (m_bValueLoaded) notifier->OnValueLoaded(data);
  if (!object_) _com_issue_error(E_POINTER);
  LONG state = 0;
  if (SUCCEEDED(object_->GetEditStateLong(&state)))
    notifier->OnObjectState(data, state == 3 ? FO_STATE_EXISTING : FO_STATE_NEW);
}

_RecordsetPtr CFactoryObjectFieldBaseDlg::GetObjectRecordset() {
  try {
    return FactoryItemRecordset(object_);
  } catch (const _com_error&) {
    return nullptr;
  }
}

int CFactoryObjectFieldBaseDlg::GetObjectEditState() {
  if (!object_) return 0;
  LONG state = 0;
  return SUCCEEDED(object_->GetEditStateLong(&state)) ? int(state) : 0;
}

CVktDialog* CFactoryObjectFieldBaseDlg::GetOwnerDialog() {
  CWnd* page = GetParent();
  auto* pageDlg = dynamic_cast<CVktDialog*>(page);
  if (!pageDlg) return nullptr;
  return dynamic_cast<CVktDialog*>(page->GetParent());
}

namespace {
bool HostTurnsKeysOff() {
  CComPtr<IVktInstance> host = CRtInstance::GetInstanceNoAssert();
  if (!host) return false;
  CComPtr<IUnknown> keys;
  return SUCCEEDED(host->QueryInterface(IID_FoNoDialogKeys, reinterpret_cast<void**>(&keys))) && keys;
}
}  // namespace

BOOL CFactoryObjectFieldBaseDlg::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && (GetKeyState(VK_CONTROL) & 0x8000)) {
    if (!HostTurnsKeysOff())
      if (CVktDialog* owner = GetOwnerDialog())
        if (owner->HandleApply()) owner->EndDialog(IDOK);
    return TRUE;
  }
  return CVktDialog::PreTranslateMessage(msg);
}

void CFactoryObjectFieldBaseDlg::OnCancel() {
  if (HostTurnsKeysOff()) return;
  if (auto* owner = dynamic_cast<CVktObjectDlg*>(GetOwnerDialog())) owner->OnCancel();
}

void CFactoryObjectFieldBaseDlg::CreateInParent(CWnd* parent, int index) {
  Create(GetTemplateID(), parent);
  SetDlgCtrlID(FO_FIELD_ID_BASE + index);
  IFactoryObjectField* field = GetElement();
  if (auto* context = dynamic_cast<IFieldDialogContext*>(field)) context->SetWindow(m_hWnd);
  if (GetMode() == FO_MODE_COMPACT) {
    if (CComPtr<IFactoryObjectData> data = GetObjectData()) {
      _bstr_t name(field->GetName().c_str());
      HRESULT hr = data->RegisterFieldWindow(name, m_hWnd);
      if (FAILED(hr)) _com_issue_error(hr);
    }
  }
  ShowWindow(SW_SHOW);
}

void CFactoryObjectFieldBaseDlg::PlaceInPage(FactoryFieldLayout& layout) {
  const bool compact = GetMode() == FO_MODE_COMPACT;
  const int m = compact ? 1 : 5;
  const int g = compact ? 1 : 10;
  CRect client;
  GetParent()->GetClientRect(&client);
  const int W = client.Width();
  CRect own;
  GetWindowRect(&own);
  const int h = own.Height();
  const bool fullRow = GetElement() && GetElement()->IsFullRow();
  layout.Column = layout.NextColumn;
  if (fullRow) {
    layout.NextColumn = 0;
    if (layout.Column == 1) {
      layout.Top += layout.RowHeight;
      layout.Column = 0;
    }
  } else {
    layout.NextColumn = 1 - layout.NextColumn;
  }
  const int w = fullRow ? W - 2 * m : (W - g - 2 * m) / 2;
  MoveWindow(m + layout.Column * (w + g), layout.Top + m, w, h);
  if (fullRow) {
    if (h > 0) layout.Top += h;
    layout.RowHeight = h;
  } else if (layout.Column == 1) {
    layout.Top += std::max(h, layout.RowHeight);
    layout.RowHeight = h;
  } else {
    layout.RowHeight = h;
  }
}

// ---- single-value kinds --------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CFactoryObjectFieldEditDlg, CFactoryObjectFieldBaseDlg)
ON_EN_CHANGE(FO_IDC_VALUE, &CFactoryObjectFieldEditDlg::OnValueChangedMsg)
END_MESSAGE_MAP()
BEGIN_MESSAGE_MAP(CFactoryObjectFieldCurrencyDlg, CFactoryObjectFieldBaseDlg)
ON_EN_CHANGE(FO_IDC_VALUE, &CFactoryObjectFieldCurrencyDlg::OnValueChangedMsg)
END_MESSAGE_MAP()
BEGIN_MESSAGE_MAP(CFactoryObjectFieldDateDlg, CFactoryObjectFieldBaseDlg)
ON_EN_CHANGE(FO_IDC_VALUE, &CFactoryObjectFieldDateDlg::OnValueChangedMsg)
END_MESSAGE_MAP()
BEGIN_MESSAGE_MAP(CFactoryObjectFieldSelectDlg, CFactoryObjectFieldBaseDlg)
ON_CBN_SELENDOK(FO_IDC_VALUE, &CFactoryObjectFieldSelectDlg::OnValueChangedMsg)
END_MESSAGE_MAP()
BEGIN_MESSAGE_MAP(CFactoryObjectFieldCheckDlg, CFactoryObjectFieldBaseDlg)
ON_BN_CLICKED(FO_IDC_VALUE, &CFactoryObjectFieldCheckDlg::OnValueChangedMsg)
END_MESSAGE_MAP()
BEGIN_MESSAGE_MAP(CFactoryObjectFieldNumberDlg, CFactoryObjectFieldBaseDlg)
ON_EN_CHANGE(FO_IDC_VALUE, &CFactoryObjectFieldNumberDlg::OnValueChangedMsg)
END_MESSAGE_MAP()
BEGIN_MESSAGE_MAP(CFactoryObjectFieldNumberParamDlg, CFactoryObjectFieldComboDlg)
ON_CBN_SELCHANGE(FO_IDC_VALUE, &CFactoryObjectFieldNumberParamDlg::OnValueChangedMsg)
END_MESSAGE_MAP()

void CFactoryObjectFieldEditDlg::LoadControl(CVktDataExchange& dx, const _variant_t& value) {
  DLV_MaxChars(dx, FO_IDC_VALUE, int(GetElement()->GetMaxLength()));
  CFactoryObjectFieldBaseDlg::LoadControl(dx, value);
}

BOOL CFactoryObjectFieldCurrencyDlg::OnInitDialog() {
  static char empty[] = "";
  SendDlgItemMessage(FO_IDC_VALUE, WM_APP + 3, WPARAM(GetElement() ? GetElement()->GetMaxLength() : 0),
                     reinterpret_cast<LPARAM>(empty));
  return CFactoryObjectFieldBaseDlg::OnInitDialog();
}

void CFactoryObjectFieldComboDlg::LoadControl(CVktDataExchange& dx, const _variant_t& value) {
  _variant_t id;
  if (value.vt != VT_NULL && value.vt != VT_EMPTY) id.ChangeType(VT_I4, &value);
  DLX_CBIdent(dx, FO_IDC_VALUE, id.vt == VT_I4 ? id.lVal : -1);
}

void CFactoryObjectFieldComboDlg::SaveControl(CVktDataExchange& dx, _variant_t& value) {
  LONG id = -1;
  DSX_CBIdent(dx, FO_IDC_VALUE, id);
  CComboBox* combo = static_cast<CComboBox*>(GetDlgItem(FO_IDC_VALUE));
  if (combo && combo->GetCurSel() < 0) {
    value.Clear();
    value.vt = VT_NULL;
    return;
  }
  value = _variant_t(id);
}

BOOL CFactoryObjectFieldDateParamDlg::OnInitDialog() {
  // The default dates a parameter may take, by their numbers.
  static const VKT_CB_ENTRY kDefaults[] = {
      {0, "Brak"},          {1, "Dzisiaj"},    {2, "Początek miesiąca"}, {3, "Koniec miesiąca"},
      {4, "Początek roku"}, {5, "Koniec roku"}};
  CB_Fill(static_cast<CComboBox*>(GetDlgItem(FO_IDC_VALUE)), kDefaults, 6);
  return CFactoryObjectFieldBaseDlg::OnInitDialog();
}

namespace {

// The rows of a select SQL's result (id, text) appended to the list, each with its id as item data.
void AddSelectRows(CComboBox* combo, const std::wstring& sql) {
  _RecordsetPtr rows = OpenHostSelect(sql);
  for (; !rows->GetadoEOF(); rows->MoveNext()) {
    _variant_t id = rows->GetCollect(_variant_t(0L));
    _variant_t id4;
    id4.ChangeType(VT_I4, &id);
    CB_Add(combo, _com_util::ToUtf8(TextOf(rows->GetCollect(_variant_t(1L)))).c_str(), DWORD_PTR(id4.lVal));
  }
}

// The text of the record with the id when the SQL gives it exactly once.
bool LookupSelectText(const std::wstring& sql, LONG id, std::wstring& text) {
  try {
    _RecordsetPtr rs = OpenHostSelect(sql);
    std::wstring filter = std::wstring(static_cast<const wchar_t*>(rs->GetFields()->GetItem(0L)->GetName())) + L" = " +
                          std::to_wstring(id);
    rs->PutFilter(_variant_t(filter.c_str()));
    if (rs->GetRecordCount() != 1) return false;
    text = TextOf(rs->GetCollect(_variant_t(1L)));
    return true;
  } catch (const _com_error&) {
    return false;
  }
}

}  // namespace

void CFactoryObjectFieldSelectDlg::FillList(IFactoryObjectField* field, _Recordset* recordset) {
  auto* select = FieldAs<IFactoryObjectFieldSelect>(field, "IFactoryObjectFieldSelect");
  if (!select) {
    MarkFaulty("IFactoryObjectFieldSelect");
    return;
  }
  _variant_t value;
  std::wstring extra;
  CComPtr<IFactoryObjectData> data = GetObjectData();
  if (SelectFilterIsComputed(field, data) && !FieldAs<IFieldWithDynamicSqlCalc>(field, "IFieldWithDynamicSqlCalc")) {
    MarkFaulty("IFieldWithDynamicSqlCalc");
    return;
  }
  const std::wstring sql = BuildSelectSql(field, data);
  if (GetMode() != FO_MODE_UNBOUND) {
    if (!recordset) _com_issue_error(E_POINTER);
    value = recordset->GetCollect(_variant_t(field->GetColumnName().c_str()));
  }
  if (value.vt == VT_I4) {
    const std::wstring full = ReplaceFilterPlaceholder(select->GetSql(), L"");
    std::wstring text;
    if (LookupSelectText(full, value.lVal, text)) {
      extra = text;
      std::wstring shown;
      if (LookupSelectText(sql, value.lVal, shown)) extra.clear();
    }
  }
  CComboBox* combo = static_cast<CComboBox*>(GetDlgItem(FO_IDC_VALUE));
  CB_ResetContent(combo);
  AddSelectRows(combo, sql);
  if (value.vt == VT_I4) {
    if (!extra.empty()) CB_Add(combo, _com_util::ToUtf8(extra).c_str(), DWORD_PTR(value.lVal));
    CVktDataExchange dx(GetErrorList(), this, GetTemplateID(), FALSE);
    DLX_CBIdent(dx, FO_IDC_VALUE, value.lVal);
  }
}

BOOL CFactoryObjectFieldSelectDlg::OnInitDialog() {
  try {
    FillList(GetElement(), GetObjectRecordset());
  } catch (const _com_error& e) {
    // The field still shows, and the person learns why its list is empty.
    ShowFieldError(e);
  }
  return CFactoryObjectFieldBaseDlg::OnInitDialog();
}

LRESULT CFactoryObjectFieldSelectDlg::OnRequery(WPARAM, LPARAM) {
  try {
    FillList(GetElement(), GetObjectRecordset());
  } catch (const _com_error& e) {
    // A message handler: the list keeps what could be read of it, and the person learns why.
    ShowFieldError(e);
  }
  return 0;
}

std::wstring CFactoryObjectFieldLabelDlg::GetLabelText() {
  auto* label = FieldAs<IFactoryObjectFieldLabel>(GetElement(), "IFactoryObjectFieldLabel");
  if (!label) {
    m_bFaulty = true;
    return std::wstring();
  }
  return label->GetText();
}

void CFactoryObjectFieldCheckDlg::LoadControl(CVktDataExchange& dx, const _variant_t& value) {
  BOOL checked = FALSE;
  if (value.vt != VT_NULL && value.vt != VT_EMPTY) {
    _variant_t flag;
    flag.ChangeType(VT_BOOL, &value);
    checked = flag.boolVal != VARIANT_FALSE;
  }
  DLX_Check(dx, FO_IDC_VALUE, checked);
}

void CFactoryObjectFieldCheckDlg::SaveControl(CVktDataExchange& dx, _variant_t& value) {
  BOOL checked = FALSE;
  DSX_Check(dx, FO_IDC_VALUE, checked);
  value = _variant_t(bool(checked));
}

BOOL CFactoryObjectLinkBaseDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (header && header->idFrom == UINT_PTR(FO_IDC_VALUE) && header->code == VKT_NM_HYPERLINKCLICK) {
    OpenLink();
    if (result) *result = 0;
    return TRUE;
  }
  return CFactoryObjectFieldBaseDlg::OnNotify(wParam, lParam, result);
}

BOOL CFactoryObjectLinkBaseDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == FO_IDC_VALUE && HIWORD(wParam) == BN_CLICKED &&
      dynamic_cast<CFactoryObjectFieldButtonDlg*>(this)) {
    OpenLink();
    return TRUE;
  }
  return CFactoryObjectFieldBaseDlg::OnCommand(wParam, lParam);
}

BOOL CFactoryObjectLinkBaseDlg::OnInitDialog() {
  // Every interface is asked for, so that the log names all that the definition lacks. An unbound
  // definition only tells the object of the click.
  IFactoryObjectField* field = GetElement();
  if (field) {
    bool complete = FieldAs<IFactoryObjectFieldLink>(field, "IFactoryObjectFieldLink") != nullptr;
    if (GetMode() != FO_MODE_UNBOUND) {
      complete = FieldAs<IFactoryObjectFieldSelect>(field, "IFactoryObjectFieldSelect") && complete;
      complete = FieldAs<IFieldWithDynamicSqlCalc>(field, "IFieldWithDynamicSqlCalc") && complete;
      complete = FieldAs<ILinkClickedNotifier>(field, "ILinkClickedNotifier") && complete;
    }
    if (!complete) m_bFaulty = true;
  }
  return CFactoryObjectFieldBaseDlg::OnInitDialog();
}

void CFactoryObjectLinkBaseDlg::OpenLink() {
  IFactoryObjectField* field = GetElement();
  if (!field || m_bFaulty) return;
  try {
    _bstr_t name(field->GetName().c_str());
    CComPtr<IFactoryObjectEvents> events = GetObjectEvents();
    if (events) events->OnLinkClicked(name);
    if (GetMode() == FO_MODE_UNBOUND) return;
    if (!object_) _com_issue_error(E_POINTER);
    // Checked when the dialog was made: a field without them is disabled.
    auto* select = dynamic_cast<IFactoryObjectFieldSelect*>(field);
    auto* calc = dynamic_cast<IFieldWithDynamicSqlCalc*>(field);
    auto* notifier = dynamic_cast<ILinkClickedNotifier*>(field);
    if (!select || !calc || !notifier) return;
    CComPtr<IFactoryObjectData> data = GetObjectData();
    std::wstring link = select->GetSql();
    calc->CalcFilter(data, link);
    _bstr_t linkText(link.c_str());
    if (events) {
      VARIANT_BOOL allow = VARIANT_TRUE;
      HRESULT hr = events->BeforeOpenLink(name, linkText, &allow);
      if (FAILED(hr)) _com_issue_error(hr);
      if (allow == VARIANT_FALSE) {
        Reload();
        return;
      }
    }
    bool handled = false;
    notifier->OnLinkClicked(data, link, &handled);
    if (events) events->AfterOpenLink(name, linkText, handled ? 0 : 1);
  } catch (const _com_error&) {
    // A link that cannot be opened leaves the page as it was.
  }
}

BOOL CFactoryObjectFieldButtonDlg::OnInitDialog() {
  if (CWnd* button = GetDlgItem(FO_IDC_VALUE)) {
    CClientDC dc(this);
    CFont* font = GetFont();
    CFont* previous = font ? dc.SelectObject(font) : nullptr;
    CString label(GetElement() ? GetElement()->GetLabel().c_str() : L"");
    SIZE size = dc.GetTextExtent(label);
    if (previous) dc.SelectObject(previous);
    button->MoveWindow(0, 0, size.cx + 20, size.cy + 10);
  }
  return CFactoryObjectLinkBaseDlg::OnInitDialog();
}

void CFactoryObjectFieldButtonDlg::AddFlexConstraints() {
  GetFlex().AddFlexConstraint(FO_IDC_VALUE, FLX_HORIZONTALLYFIXED | FLX_VERTICALLYFIXED);
}

CFactoryObjectFieldNumberDlg::CFactoryObjectFieldNumberDlg(CWnd* parent)
    : CFactoryObjectFieldBaseDlg("IDD_FACTORY_FIELD_NUMBER", parent) {
  CComPtr<IUnknown> service;
  HRESULT hr =
      CoCreateInstance(CLSID_CoNumeracja, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&service));
  if (SUCCEEDED(hr)) hr = OleRun(service);
  if (SUCCEEDED(hr)) hr = service->QueryInterface(IID_INumeracja, reinterpret_cast<void**>(&m_numbering));
  // Without the service the field is a text field; a service that is there but fails is an error.
  if (FAILED(hr) && hr != E_NOINTERFACE && hr != REGDB_E_CLASSNOTREG) _com_issue_error(hr);
}

CFactoryObjectFieldNumberDlg::~CFactoryObjectFieldNumberDlg() {
  if (m_hMethods) DestroyMenu(m_hMethods);
}

BOOL CFactoryObjectFieldNumberDlg::OnInitDialog() {
  // An existing object keeps its number: the numbering methods are offered only to a new one.
  const bool isNew = GetObjectEditState() == 1;
  if (CWnd* methods = GetDlgItem(FO_IDC_LABEL)) {
    methods->ShowWindow(isNew ? SW_SHOW : SW_HIDE);
    if (isNew) {
      // Menu commands are the method numbers plus one: a command is never 0.
      m_hMethods = CreatePopupMenu();
      AppendMenu(m_hMethods, MF_STRING, FO_NUMBER_EDITED + 1, "Numer wpisany");
      AppendMenu(m_hMethods, MF_STRING, FO_NUMBER_AUTOMATIC + 1, "Numer automatyczny");
      AppendMenu(m_hMethods, MF_STRING, FO_NUMBER_PREDICTED + 1, "Pokaż przewidywany numer");
      methods->SendMessage(VKT_WM_LINKSETMENU, reinterpret_cast<WPARAM>(m_hMethods), 0);
    }
  }
  if (CWnd* plain = GetDlgItem(FO_IDC_LABEL_PLAIN)) plain->ShowWindow(isNew ? SW_HIDE : SW_SHOW);
  if (!isNew) m_nLabelId = FO_IDC_LABEL_PLAIN;
  return CFactoryObjectFieldBaseDlg::OnInitDialog();
}

void CFactoryObjectFieldNumberDlg::LoadControl(CVktDataExchange& dx, const _variant_t& value) {
  CComPtr<IFactoryObjectData> data = GetObjectData();
  if (!data) return;
  if (value.vt != VT_NULL) {
    CFactoryObjectFieldBaseDlg::LoadControl(dx, value);
  } else {
    LONG format = -1;
    if (FAILED(data->GetNumberingFormat(&format))) return;
    // Without the numbering service the field is a text field: no number is proposed, and the fields
    // after it on the page still load.
    _bstr_t number;
    if (m_numbering) m_numbering->GetAutomaticNumber(CRtInstance::GetDataFactory(), data, format, number.GetAddress());
    DLX_Text(dx, FO_IDC_VALUE, std::wstring(number.length() ? static_cast<const wchar_t*>(number) : L""));
  }
  if (GetObjectEditState() == 1) GetDlgItem(FO_IDC_VALUE)->EnableWindow(FALSE);
}

BOOL CFactoryObjectFieldNumberDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* nm = reinterpret_cast<VKT_NMHYPERLINK*>(lParam);
  if (nm && nm->hdr.idFrom == UINT_PTR(FO_IDC_LABEL) && nm->hdr.code == VKT_NM_LINKMENUCHOSEN) {
    if (nm->nCommand > 0) OnNumberMethodChosen(nm->nCommand - 1);
    if (result) *result = 0;
    return TRUE;
  }
  return CFactoryObjectFieldBaseDlg::OnNotify(wParam, lParam, result);
}

void CFactoryObjectFieldNumberDlg::OnNumberMethodChosen(UINT method) {
  try {
    CComPtr<IFactoryObjectData> data = GetObjectData();
    if (!data) return;
    LONG format = -1;
    if (FAILED(data->GetNumberingFormat(&format))) return;
    CWnd* value = GetDlgItem(FO_IDC_VALUE);
    CComPtr<IVktInstance> host = CRtInstance::GetInstanceNoAssert();
    if (format < 0) {
      if (method != FO_NUMBER_EDITED && host) {
        CFactoryObjectDefinition* definition = GetElement()->GetDefinition();
        _bstr_t title(definition ? definition->Title.c_str() : L"");
        _bstr_t text(L"Nie zdefiniowano formatu numeracji.");
        host->ShowInfoTip(title, text, value->m_hWnd);
      }
      return;
    }
    if (method > FO_NUMBER_PREDICTED) return;
    if (!m_numbering) _com_issue_error(E_POINTER);
    _bstr_t number;
    CComPtr<IVktDataFactory> factory = CRtInstance::GetDataFactory();
    if (method == FO_NUMBER_AUTOMATIC)
      m_numbering->GetAutomaticNumber(factory, data, format, number.GetAddress());
    else
      m_numbering->GetPredictedNumber(factory, data, format, number.GetAddress());
    const CString text(number.length() ? static_cast<const wchar_t*>(number) : L"");
    if (method == FO_NUMBER_PREDICTED) {
      if (host) {
        _bstr_t title(L"Przewidywany numer ");
        host->ShowInfoTip(title, number, value->m_hWnd);
      }
      value->EnableWindow(FALSE);
      return;
    }
    if (FAILED(data->SetNumberingMethod(method == FO_NUMBER_EDITED ? 0 : -1))) return;
    value->SetWindowText(text);
    value->EnableWindow(method == FO_NUMBER_EDITED);
    OnValueChanged();
  } catch (const _com_error&) {
    // A message handler: the numbering and the value stay as they were.
  }
}

BOOL CFactoryObjectFieldNumberParamDlg::OnInitDialog() {
  CFactoryObjectDefinition* definition = GetElement() ? GetElement()->GetDefinition() : nullptr;
  const LONG format = definition ? definition->NumberingFormat : -1;
  auto* list = static_cast<CComboBox*>(GetDlgItem(FO_IDC_VALUE));
  try {
    CB_ResetContent(list);
    AddSelectRows(list, L"SELECT fon_Id, fon_Nazwa FROM fo_FormatNumeracji ORDER BY fon_Nazwa, fon_Id");
  } catch (const _com_error& e) {
    // The field still shows, and the person learns why the list of formats is empty.
    ShowFieldError(e);
  }
  m_format = _variant_t(format);
  m_link.list = list ? list->m_hWnd : nullptr;
  m_link.editor = CLSID_FactoryNumberFormatEditor;
  m_link.format = &m_format;
  m_factory = CRtInstance::GetDataFactory();
  m_link.factory = m_factory;
  SendDlgItemMessage(FO_IDC_FORMAT_EDITOR, FO_WM_FORMAT_LINK, 0, reinterpret_cast<LPARAM>(&m_link));
  return CFactoryObjectFieldComboDlg::OnInitDialog();
}

void CFactoryObjectFieldNumberParamDlg::AddFlexConstraints() {
  GetFlex().AddFlexConstraint(FO_IDC_FORMAT_EDITOR, FLX_SHIFTRIGHT | FLX_VERTICALLYFIXED);
  CFactoryObjectFieldComboDlg::AddFlexConstraints();
}

BOOL CFactoryObjectFieldSlownikDlg::OnInitDialog() {
  const BOOL result = CFactoryObjectFieldSelectDlg::OnInitDialog();
  // Without its dictionary the field cannot add to it; the list itself still works.
  if (!FieldAs<IFactoryObjectFieldSlownik>(GetElement(), "IFactoryObjectFieldSlownik"))
    if (CWnd* add = GetDlgItem(FO_IDC_SLOWNIK_ADD)) add->EnableWindow(FALSE);
  return result;
}

void CFactoryObjectFieldSlownikDlg::AddFlexConstraints() {
  CFactoryObjectFieldSelectDlg::AddFlexConstraints();
  GetFlex().AddFlexConstraint(FO_IDC_SLOWNIK_ADD, FLX_SHIFTRIGHT | FLX_VERTICALLYFIXED);
}

BOOL CFactoryObjectFieldSlownikDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == FO_IDC_SLOWNIK_ADD && HIWORD(wParam) == BN_CLICKED) {
    OnAddDictionaryEntry();
    return TRUE;
  }
  return CFactoryObjectFieldSelectDlg::OnCommand(wParam, lParam);
}

namespace {
// A host class made and run, asked for the interface; a missing interface raises E_POINTER.
template <class T>
CComPtr<T> CreateRunning(REFCLSID clsid) {
  CComPtr<IUnknown> object;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object));
  if (SUCCEEDED(hr)) hr = OleRun(object);
  if (FAILED(hr)) _com_issue_error(hr);
  CComPtr<T> out = QueryObjectInterface<T>(object);
  if (!out) _com_issue_error(E_POINTER);
  return out;
}
}  // namespace

void CFactoryObjectFieldSlownikDlg::OnAddDictionaryEntry() {
  auto* dictionary = FieldAs<IFactoryObjectFieldSlownik>(GetElement(), "IFactoryObjectFieldSlownik");
  if (!dictionary) return;
  try {
    const LONG id = dictionary->GetSlownikId();
    CComPtr<IFabrykaUslug> services = CreateRunning<IFabrykaUslug>(CLSID_CoFabrykaUslug);
    CComPtr<IVktInstance> host = CRtInstance::GetInstanceNoAssert();
    services->PrepareService(id);
    CLSID editorClass = GUID_NULL;
    _variant_t context;
    services->GetDictionaryEditor(id, host, &editorClass, &context);
    CComPtr<IVktItem> editor = CreateRunning<IVktItem>(editorClass);
    if (CComPtr<ISlownikPozycja> entry = QueryObjectInterface<ISlownikPozycja>(editor)) {
      entry->SetSlownik(id);
      editor = QueryObjectInterface<IVktItem>(entry);
      if (!editor) _com_issue_error(E_POINTER);
    }
    if (editor->CanEdit() != S_OK || FAILED(editor->New(CRtInstance::GetDataFactory(), context))) {
      AfxMessageBox("Brak uprawnień do słownika.", MB_OK);
      return;
    }
    CComPtr<IVktItemView> view = QueryObjectInterface<IVktItemView>(editor);
    if (!view) _com_issue_error(E_POINTER);
    const HRESULT answer = view->EditInDialog(nullptr, host);
    FillList(GetElement(), GetObjectRecordset());
    // Only an entry the editor saved is the new one.
    if (answer == S_OK) {
      CComboBox* combo = static_cast<CComboBox*>(GetDlgItem(FO_IDC_VALUE));
      combo->SetCurSel(combo->GetCount() - 1);
    }
  } catch (const _com_error& e) {
    if (CComPtr<IVktInstance> host = CRtInstance::GetInstanceNoAssert()) {
      _bstr_t title(GetElement()->GetLabel().c_str());
      _bstr_t reason(ComErrorText(e).c_str());
      host->ShowInfoTip(title, reason, m_hWnd);
    }
  }
}

CFactoryObjectFieldPersonelDlg::CFactoryObjectFieldPersonelDlg(CWnd* parent)
    : CFactoryObjectFieldSelectDlg(parent, "IDD_FACTORY_FIELD_PERSONEL") {
  CComPtr<IVktInstance> host = CRtInstance::GetInstanceNoAssert();
  CComPtr<IVktUserContext> user = QueryObjectInterface<IVktUserContext>(host);
  if (!user) _com_issue_error(E_NOINTERFACE);
  HRESULT hr = user->GetUserId(&m_nUserId);
  if (FAILED(hr)) _com_issue_error(hr);
}

void CFactoryObjectFieldPersonelDlg::LoadControl(CVktDataExchange& dx, const _variant_t& value) {
  if (value.vt == VT_EMPTY || value.vt == VT_NULL)
    DLX_CBIdent(dx, FO_IDC_VALUE, m_nUserId);
  else
    CFactoryObjectFieldComboDlg::LoadControl(dx, value);
}

// ---- the factory ---------------------------------------------------------------------------------
std::shared_ptr<CFactoryObjectFieldBaseDlg> CreateFieldDialog(IFactoryObjectField* field) {
  if (!field) return nullptr;
  CFactoryObjectDefinition* definition = field->GetDefinition();
  const bool parameter = definition && definition->Mode == FO_MODE_PARAMETER;
  switch (field->GetKind()) {
    case FO_TEXT:
      return std::make_shared<CFactoryObjectFieldEditDlg>();
    case FO_AMOUNT:
    case FO_AMOUNT2:
      return std::make_shared<CFactoryObjectFieldCurrencyDlg>();
    case FO_DATE:
      if (parameter) return std::make_shared<CFactoryObjectFieldDateParamDlg>();
      return std::make_shared<CFactoryObjectFieldDateDlg>();
    case FO_SELECT:
      return std::make_shared<CFactoryObjectFieldSelectDlg>();
    case FO_LABEL:
    case FO_LABEL2:
      return std::make_shared<CFactoryObjectFieldLabelDlg>();
    case FO_CHECK:
      return std::make_shared<CFactoryObjectFieldCheckDlg>();
    case FO_LINK: {
      if (parameter) return std::make_shared<CFactoryObjectFieldLinkParamDlg>();
      // A field without its link interface gets a link dialog, which logs it and shows it disabled.
      auto* link = dynamic_cast<IFactoryObjectFieldLink*>(field);
      if (link && link->GetLinkStyle() == 1) return std::make_shared<CFactoryObjectFieldButtonDlg>();
      return std::make_shared<CFactoryObjectFieldLinkDlg>();
    }
    case FO_NUMBER:
      if (parameter) return std::make_shared<CFactoryObjectFieldNumberParamDlg>();
      return std::make_shared<CFactoryObjectFieldNumberDlg>();
    case FO_TRAFNIK_KH:
      return std::make_shared<CFactoryObjectFieldTrafnikKhDlg>();
    case FO_TRAFNIK_TW:
      return std::make_shared<CFactoryObjectFieldTrafnikTwDlg>();
    case FO_TRAFNIK_PK:
      return std::make_shared<CFactoryObjectFieldTrafnikPkDlg>();
    case FO_TRAFNIK_PR:
      return std::make_shared<CFactoryObjectFieldTrafnikPrDlg>();
    case FO_TRAFNIK_DOK:
      return std::make_shared<CFactoryObjectFieldTrafnikDokDlg>();
    case FO_GRID:
      return std::make_shared<CFactoryObjectFieldGridDlg>();
    case FO_EDIT_GRID:
      return std::make_shared<CFactoryObjectFieldEditGridDlg>();
    case FO_SUBTYPE_GRID:
      return std::make_shared<CFactoryObjectFieldSubtypeGridDlg>();
    case FO_SUBTYPE_EDIT_GRID:
      return std::make_shared<CFactoryObjectFieldSubtypeEditGridDlg>();
    case FO_SLOWNIK:
      return std::make_shared<CFactoryObjectFieldSlownikDlg>();
    case FO_PERSONEL:
      return std::make_shared<CFactoryObjectFieldPersonelDlg>();
    default:
      return nullptr;
  }
}
